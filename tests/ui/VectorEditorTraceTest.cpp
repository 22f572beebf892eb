// The vector editor's trace image: selected and placed with the transform box by the
// Selection tool, never while locked or hidden, let go by other selections, deleted with
// the Delete key, and mapped onto the selected vector objects by Transfer Background.

#include "VectorEditorFixture.h"

#include "ui/dialogs/DravTransformDialog.h"
#include "ui/views/DravSceneViewVector.h"

#include "extrude/ObjectX.h"
#include "materials/ImageFile.h"
#include "materials/ImageMap.h"
#include "materials/MaterialStack.h"
#include "materials/MaterialX.h"
#include "materials/ShaderImage.h"
#include "render/ImageBuffer.h"
#include "scene/Light.h"
#include "scene/UndoHistory.h"

#include "platform/win/WindowPresentation.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

class VectorEditorTrace : public VectorEditorFixture {
protected:
    // A 40 by 30 picture fitted to 200 by 150 units about the origin: view pixels 50..250
    // by 25..175.
    std::string SetFittedImage(bool locked = false, bool shown = true) {
        const std::string path = dir.File("trace.png");
        if (!std::filesystem::exists(path)) {
            // Four coloured quarters, so that the picture's placement shows.
            ImageBuffer image(40, 30, kPixelFloat);
            for (int32_t y = 0; y < 30; ++y)
                for (int32_t x = 0; x < 40; ++x)
                    image.SetPixel(x, y, FloatColor{x < 20 ? 0.9f : 0.2f, y < 15 ? 0.8f : 0.3f, 0.5f, 1.0f});
            EXPECT_EQ(image.SaveToFile(path.c_str(), false), 0);
        }
        view->SetBackgroundImage(path.c_str(), nullptr, shown, locked, true);
        return path;
    }
    void SelectionTool() {
        view->SetEditorTool(DravSceneViewVector::kToolArrow, DravSceneViewVector::kSubToolObjectSelect);
    }
    // The image's corner of its own frame (signs of x and y) in the scene.
    Point3 ImageCorner(double sx, double sy) const {
        NodeTransform placement = view->TraceImageTransform();
        Point3 out;
        TransformPoint3(out, placement.GetMatrix(), Point3{sx * 20.0, sy * 15.0, 0.0});
        return out;
    }
    static void Key(int key) {
        SimulateKeyStroke(key);
        Pump();
    }
};

// A press of the Selection tool inside the image selects it and frames it with the box; an
// inside drag moves it and a corner drag scales it from the opposite corner.
TEST_F(VectorEditorTrace, TheSelectionToolSelectsMovesAndScalesTheImage) {
    SetFittedImage();
    SelectionTool();
    Click(*view, 150, 100);
    ASSERT_TRUE(view->TraceImageSelected());
    ASSERT_TRUE(view->BoxShown());
    EXPECT_NEAR(view->BoxCorners()[3].x, 20.0, 1e-9) << "the box is the image's own rectangle";
    EXPECT_NEAR(view->BoxCorners()[3].y, 15.0, 1e-9);
    EXPECT_NEAR(view->BoxTransform().m[0][0], 5.0, 1e-9) << "placed by the image's transform";

    Drag(*view, 180, 110, 200, 100);  // beside the pivot
    NodeTransform moved = view->TraceImageTransform();
    EXPECT_NEAR(moved.GetTranslate().x, 20.0, 1e-6);
    EXPECT_NEAR(moved.GetTranslate().y, 10.0, 1e-6);
    EXPECT_NEAR(moved.GetScale().x, 5.0, 1e-6);
    EXPECT_TRUE(view->TraceImageSelected());

    // The top-right corner now lies at scene (120, 85), pixel (270, 15).
    Drag(*view, 270, 15, 290, 5);
    const Point3 topRight = ImageCorner(1, 1), bottomLeft = ImageCorner(-1, -1);
    EXPECT_NEAR(topRight.x, 140.0, 1e-6);
    EXPECT_NEAR(topRight.y, 95.0, 1e-6);
    EXPECT_NEAR(bottomLeft.x, -80.0, 1e-6) << "the opposite corner stays";
    EXPECT_NEAR(bottomLeft.y, -65.0, 1e-6);
    NodeTransform after = view->TraceImageTransform();
    EXPECT_NEAR(after.GetTranslate().z, 0.0, 1e-9);

    // The screenshot: the moved and scaled picture in its box.
    qvEvent paint;
    view->Draw(paint);
    EXPECT_TRUE(
        SaveWindowScreenshot(view->GetNativeHandle(), OutputFolder() + "/vector-editor-trace-image.png"));
}

// The picture is drawn in the plane it is placed in: a camera whose far clip ends a little
// behind that plane still shows it, quarter by quarter where the fitted image lies.
TEST_F(VectorEditorTrace, TheImageShowsWhereItIsPlacedWhateverTheCamerasFarClip) {
    SetFittedImage();
    for (const double farClip : {5000.0, 1200.0}) {
        SCOPED_TRACE(farClip);
        Scene().FindCamera<Camera>("|CamFront")->SetClip(1.0, farClip);  // the camera is 1000 units away
        view->MarkDirty();
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        ASSERT_TRUE(CaptureWindowPixels(view->GetNativeHandle(), pixels, width, height));
        ASSERT_EQ(width, kW);
        // Quarter centres of the picture (view pixels 50..250 by 25..175).
        auto at = [&](int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; };
        auto red = [](uint32_t p) { return int((p >> 16) & 0xff); };
        auto green = [](uint32_t p) { return int((p >> 8) & 0xff); };
        const uint32_t topLeft = at(100, 62), topRight = at(200, 62), bottomLeft = at(100, 137),
                       bottomRight = at(200, 137);
        EXPECT_GT(red(topLeft) - red(topRight), 100) << std::hex << topLeft << " " << topRight;
        EXPECT_GT(red(bottomLeft) - red(bottomRight), 100) << std::hex << bottomLeft << " " << bottomRight;
        EXPECT_GT(std::abs(green(topLeft) - green(bottomLeft)), 60) << std::hex << topLeft << " " << bottomLeft;
        if (farClip == 1200.0) {
            EXPECT_TRUE(SaveWindowScreenshot(view->GetNativeHandle(),
                                             OutputFolder() + "/vector-editor-trace-image-short-clip.png"));
        }
    }
}

// A material showing the trace image, copied within the scene as the material panel copies
// its base: the image map it carries is copied beside the view's own, which keeps its name.
TEST_F(VectorEditorTrace, ACopiedMaterialLeavesTheTraceImagesMapToTheView) {
    SetFittedImage();
    const std::string mapName = view->GetRenderState().backgroundImageMap.Name();
    ASSERT_EQ(mapName.rfind('|', 0), 0u) << mapName;
    ImageMap* background = Scene().FindImageMap(mapName.c_str());
    ASSERT_NE(background, nullptr);
    auto* pattern = new MaterialX(Scene(), "Pattern");  // the scene owns both materials
    pattern->SetChannelMap(0, mapName.c_str(), 0.0, true, true);
    const int32_t maps = Scene().ImageMapCount();
    auto* copy = new MaterialX(Scene(), "Pattern Copy", *pattern);
    EXPECT_EQ(Scene().ImageMapCount(), maps + 1) << "the map's copy is the scene's";
    EXPECT_EQ(Scene().FindImageMap(mapName.c_str()), background);
    EXPECT_EQ(view->GetRenderState().backgroundImageMap.Value(), background);
    PointerArray shaders;
    copy->CollectImageShaders(shaders);
    ASSERT_EQ(shaders.Count(), 1);
    const char* copiedName = static_cast<ShaderImage*>(shaders[0])->ImageMapRef().Name();
    EXPECT_NE(std::string(copiedName), mapName);
    EXPECT_NE(Scene().FindImageMap(copiedName), nullptr);
}

TEST_F(VectorEditorTrace, ALockedOrHiddenImageIsNeverSelected) {
    struct Case {
        const char* name;
        bool shown, locked, selectable;
    };
    const Case cases[] = {
        {"shown", true, false, true}, {"locked", true, true, false}, {"hidden", false, false, false}};
    SelectionTool();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->DeselectAll();
        SetFittedImage(c.locked, c.shown);
        Click(*view, 150, 100);
        EXPECT_EQ(view->TraceImageSelected(), c.selectable);
        EXPECT_EQ(view->BoxShown(), c.selectable);
    }
    // Locking the selected image lets go of it.
    view->DeselectAll();
    SetFittedImage();
    Click(*view, 150, 100);
    ASSERT_TRUE(view->TraceImageSelected());
    SetFittedImage(true);
    EXPECT_FALSE(view->TraceImageSelected());
    EXPECT_FALSE(view->BoxShown());
}

TEST_F(VectorEditorTrace, OtherSelectionsAndDrawingToolsLetGoOfTheImage) {
    DrawSquare();  // -50..50 on the image, then Path Selection
    ShowDrawnObjects();
    SetFittedImage();
    struct Case {
        const char* name;
        int x, y;      // a press after selecting the image at (150, 100)
        int32_t tool;  // the tool of that press
        bool outline;  // the press leaves an outline selected
    };
    const Case cases[] = {{"empty space beside the image", 20, 100, DravSceneViewVector::kToolArrow, false},
                          {"an anchor of the square", 100, 150, DravSceneViewVector::kToolArrow, true},
                          {"a Pen press", 20, 100, DravSceneViewVector::kToolPen, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionTool();
        Click(*view, 20, 100);  // lets go of everything
        Click(*view, 150, 100);
        ASSERT_TRUE(view->TraceImageSelected());
        view->SetEditorTool(c.tool, c.tool == DravSceneViewVector::kToolPen
                                        ? DravSceneViewVector::kSubToolBezierPen
                                        : DravSceneViewVector::kSubToolObjectSelect);
        Click(*view, c.x, c.y);
        EXPECT_FALSE(view->TraceImageSelected());
        EXPECT_EQ(!view->SelectedOutlines().empty(), c.outline);
    }
}

TEST_F(VectorEditorTrace, DeleteRemovesTheSelectedImage) {
    SetFittedImage();
    SelectionTool();
    Click(*view, 150, 100);
    ASSERT_TRUE(view->TraceImageSelected());
    const int32_t maps = Scene().ImageMapCount();
    Key(VK_DELETE);
    EXPECT_FALSE(view->TraceImageSelected());
    EXPECT_FALSE(view->BoxShown());
    const char* path = view->GetBackgroundImagePath();
    EXPECT_TRUE(path == nullptr || path[0] == '\0');
    EXPECT_EQ(Scene().ImageMapCount(), maps - 1);
    NodeTransform placement = view->TraceImageTransform();
    EXPECT_EQ(placement.GetScale().x, 1.0) << "the placement is reset";
    int32_t w = -1, h = -1;
    EXPECT_FALSE(view->GetBackgroundImageSize(w, h));
    EXPECT_EQ(w, 0);
    Click(*view, 150, 100);
    EXPECT_FALSE(view->TraceImageSelected()) << "nothing is left to select";
}

// Each selected vector object gets a material, an image file and an image map of its own,
// named from their ".1" forms, and a planar front map placed where the image lies.
TEST_F(VectorEditorTrace, TransferBackgroundMapsTheImageOntoEachSelectedObject) {
    DrawSquare();
    ObjectX* first = view->EditedObject();
    DrawSquare();
    ObjectX* second = view->EditedObject();
    ASSERT_NE(first, second);
    auto selectBoth = [&] {
        Scene().ClearSelection(false);
        Scene().AddToSelection(first, false, false, false);
        Scene().AddToSelection(second, false, false, false);
    };
    selectBoth();
    const int32_t materials = Scene().MaterialCount();
    int32_t w = -1, h = -1;
    EXPECT_FALSE(view->GetBackgroundImageSize(w, h));
    EXPECT_FALSE(view->TransferBackground()) << "no image";
    EXPECT_EQ(Scene().MaterialCount(), materials);

    const std::string path = SetFittedImage();
    ASSERT_TRUE(view->GetBackgroundImageSize(w, h));
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    SelectionTool();
    view->DeselectAll();
    Click(*view, 150, 100);
    Drag(*view, 180, 110, 200, 100);  // the image moves by (20, 10)
    selectBoth();
    Scene().ClearSelection(false);
    EXPECT_FALSE(view->TransferBackground()) << "no selection";
    selectBoth();
    const int32_t maps = Scene().ImageMapCount(), files = Scene().ImageFileCount();
    ASSERT_TRUE(view->TransferBackground());
    EXPECT_EQ(Scene().MaterialCount(), materials + 2);
    EXPECT_EQ(Scene().ImageMapCount(), maps + 2);
    EXPECT_EQ(Scene().ImageFileCount(), files + 2);
    ObjectX* objects[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string n = std::to_string(i + 1);
        auto* material = Scene().FindMaterial<MaterialX>(("Trace Material." + n).c_str());
        auto* map = Scene().FindImageMap(("Trace ImageMap." + n).c_str());
        ASSERT_NE(material, nullptr);
        ASSERT_NE(map, nullptr);
        ASSERT_NE(map->GetImageFile(), nullptr);
        EXPECT_STREQ(map->GetImageFile()->GetName(), ("Trace ImageFile." + n).c_str());
        EXPECT_STREQ(map->GetImagePath(), path.c_str());
        PointerArray shaders;
        material->CollectImageShaders(shaders);
        ASSERT_GE(shaders.Count(), 1);
        EXPECT_STREQ(static_cast<ShaderImage*>(shaders[0])->ImageMapRef().Name(), map->GetName());

        MaterialStack* stack = objects[i]->MaterialStackAt(0, true);
        ASSERT_NE(stack, nullptr);
        const MaterialStackItem& item = *stack->FirstItem();
        EXPECT_STREQ(item.MaterialName(), material->GetName());
        EXPECT_EQ(item.mappingStyle, kMappingPlanarZ);
        EXPECT_EQ(item.tilingStyle, kTilingNone);
        EXPECT_TRUE(item.applySpread);
        EXPECT_EQ(item.applyWidth, 40.0);
        EXPECT_EQ(item.applyHeight, 30.0);
        NodeTransform placed = item.mapTransform;
        EXPECT_NEAR(placed.GetTranslate().x, 50.0, 1e-6) << "20 units of a 40-pixel image";
        EXPECT_NEAR(placed.GetTranslate().y, 100.0 / 3.0, 1e-6);
        EXPECT_NEAR(placed.GetScale().x, 5.0, 1e-6);
        const MaterialStack* applied = objects[i]->AppliedMaterialStackAt(0, true);
        ASSERT_NE(applied, nullptr);
        EXPECT_TRUE(applied->FirstItem()->Equals(item)) << "the second stack is a copy of the first";
    }

    // Again on one object: its trace material is the pattern, and only its own new map is made.
    Scene().ClearSelection(false);
    Scene().AddToSelection(first, false, false, false);
    ASSERT_TRUE(view->TransferBackground());
    EXPECT_EQ(Scene().MaterialCount(), materials + 3);
    EXPECT_EQ(Scene().ImageMapCount(), maps + 3);
    EXPECT_STREQ(first->MaterialStackAt(0, true)->FirstItem()->MaterialName(), "Trace Material.3");

    // Only other members selected: no material changes, but the step is recorded.
    Scene().ClearSelection(false);
    Light* light = Scene().GetLight(0);
    ASSERT_NE(light, nullptr);
    Scene().AddToSelection(light, false, false, false);
    const int32_t undoTop = Scene().GetUndoHistory().Top();
    EXPECT_TRUE(view->TransferBackground());
    EXPECT_EQ(Scene().MaterialCount(), materials + 3);
    EXPECT_EQ(Scene().GetUndoHistory().Top(), undoTop + 1);
}

// With no vector object edited a double click of the Selection tool acts on nothing: on
// empty space at every level, and on the box of the selected trace image, which opens no
// Transform dialog and leaves the image where it was.
TEST_F(VectorEditorTrace, WithNoObjectEditedADoubleClickActsOnNothing) {
    using V = DravSceneViewVector;
    bool opened = false;
    QueueTransformDialogScript([&](DravTransformDialog&) { opened = true; });
    const int32_t top = Scene().GetUndoHistory().Top();
    const int32_t objects = Scene().ObjectCount();
    for (int32_t level : {V::kSubToolObjectSelect, V::kSubToolPathSelect, V::kSubToolPointSelect}) {
        SCOPED_TRACE(level);
        view->SetEditorTool(V::kToolArrow, level);
        DoubleClick(150, 100, true);
        EXPECT_EQ(view->EditedObject(), nullptr);
        EXPECT_FALSE(view->BoxShown());
    }
    SetFittedImage();
    for (int32_t level : {V::kSubToolObjectSelect, V::kSubToolPathSelect}) {
        SCOPED_TRACE(level);
        view->SetEditorTool(V::kToolArrow, level);
        Click(*view, 180, 110);
        ASSERT_TRUE(view->TraceImageSelected());
        NodeTransform placed = view->TraceImageTransform();
        const Point3 before = placed.GetTranslate();
        DoubleClick(180, 110, true);  // inside the box
        DoubleClick(150, 100, true);  // on its pivot
        NodeTransform now = view->TraceImageTransform();
        const Point3 after = now.GetTranslate();
        EXPECT_NEAR(after.x, before.x, 1e-9);
        EXPECT_NEAR(after.y, before.y, 1e-9);
        EXPECT_EQ(view->EditedObject(), nullptr);
    }
    EXPECT_FALSE(opened);
    EXPECT_EQ(Scene().GetUndoHistory().Top(), top);
    EXPECT_EQ(Scene().ObjectCount(), objects);
    ClearTransformDialogScripts();
}

}  // namespace
