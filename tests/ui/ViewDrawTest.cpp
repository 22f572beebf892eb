// What the views draw: the multi-view's layouts and its screenshot with 3D text, a selection
// box, the floor grid and the light glyphs; the OpenGL window picture against the software
// renderer's; the header strip's lens menu fed from scene files; the paint guards.

#include "ViewTestSupport.h"

#include "ui/views/DravMultiSceneView.h"
#include "ui/views/DravSceneViewTopMenu.h"
#include "ui/controls/ThumbnailPicture.h"

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimElementCache.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "effects/FlagCluster.h"
#include "effects/qvSpringSystem.h"
#include "scene/NodeTransform.h"
#include "materials/ImageFile.h"
#include "materials/ImageMap.h"
#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "render/gl/GLSLProgram.h"
#include "render/gl/GLViewText.h"
#include "scene/LightX.h"
#include "scene/BoundingBox.h"
#include "foundation/FloatColor.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPicture.h"

#include "platform/UIServices.h"
#include "platform/win/WindowPresentation.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

class ViewDraw : public ViewFixture {
protected:
    Object* Text(const char* text) {
        Object* object = app->GetObjectManager()->MakeTextObjects(text, "DejaVu Sans", 72.0);
        EXPECT_NE(object, nullptr);
        return object;
    }
};

TEST_F(ViewDraw, MultiViewSwitchesLayouts) {
    DravMultiSceneView multi(qvRect(0, 0, 600, 440), top.get(), 7);
    multi.AddStandardViews(false);
    ASSERT_EQ(multi.ViewCount(), 4);
    struct Case {
        int32_t layout;
        int32_t shown;
        qvRect first;  // view 0's frame
    };
    // Dividers at x 297 and y 217 (split 0.5 less the half width 3); views sit 27 pixels
    // below their cell's top, under the header strip.
    const Case cases[] = {
        {1, 1, qvRect(0, 27, 600, 440)},
        {2, 2, qvRect(0, 27, 600, 217)},
        {3, 2, qvRect(0, 27, 297, 440)},
        {4, 4, qvRect(0, 27, 297, 217)},
        {5, 1, qvRect(0, 0, 600, 440)},
    };
    for (const Case& c : cases) {
        multi.SetLayout(c.layout, true);
        EXPECT_EQ(multi.GetLayout(), c.layout);
        int32_t shown = 0;
        for (int32_t i = 0; i < multi.ViewCount(); ++i) shown += multi.GetView(i)->IsHidden() ? 0 : 1;
        EXPECT_EQ(shown, c.shown) << c.layout;
        qvRect frame;
        multi.GetView(0)->GetFrame(frame);
        EXPECT_EQ(frame.GetLeft(), c.first.GetLeft()) << c.layout;
        EXPECT_EQ(frame.GetTop(), c.first.GetTop()) << c.layout;
        EXPECT_EQ(frame.GetRight(), c.first.GetRight()) << c.layout;
        EXPECT_EQ(frame.GetBottom(), c.first.GetBottom()) << c.layout;
    }
    // The last view of layout 4 starts after both dividers; the strips name their cameras.
    multi.SetLayout(4, true);
    qvRect last;
    multi.GetView(3)->GetFrame(last);
    EXPECT_EQ(last.GetLeft(), 304);
    EXPECT_EQ(last.GetTop(), 224 + 27);
    EXPECT_STREQ(multi.GetView(3)->GetTopMenu()->GetCameraName(), "|CamTop");

    // Dragging the vertical divider moves the split; a container with one view refuses four.
    qvEvent press;
    press.position = qvPoint(300, 100);
    multi.OnMouseDown(press);
    qvEvent move;
    move.position = qvPoint(420, 100);
    multi.OnMouseMove(move);
    multi.OnMouseUp(move);
    EXPECT_NEAR(multi.GetHorizontalSplit(), 0.7, 0.01);
    DravMultiSceneView single(qvRect(0, 0, 100, 100), top.get(), 8);
    single.AddView(new DravSceneView(qvRect(0, 0, 10, 10), &single, 1, "dflt_cam", false), false);
    single.SetLayout(4, true);
    EXPECT_EQ(single.GetLayout(), 1);
}

TEST_F(ViewDraw, FourViewsOfTextWithSelectionGridAndLightGlyphs) {
    Object* text = Text("Tolb");
    ASSERT_NE(text, nullptr);
    // The text rests over 0..29, glides right over 30..59 and rests again over 60..89: the
    // views show the glide's motion path.
    DravTrackManager& tracks = *app->GetTrackManager();
    const int32_t row = tracks.TrackCount() - 1;
    ASSERT_EQ(tracks.InsertPose(row, 60, 89, -1, false), 0);
    tracks.GoToFrame(60, true, false, true);
    NodeTransform& place = text->GetLocalTransform();
    place.SetTranslate(place.GetTranslate() + Point3{150.0, 60.0, 0.0});
    ASSERT_EQ(tracks.StoreTransformsAtCurrentPose(false, true, true, nullptr, nullptr, false), 0);
    ASSERT_EQ(tracks.InsertTransition(row, 30, 59, nullptr), 0);
    tracks.RebuildTracks();
    tracks.GoToFrame(0, true, false, true);
    Scene().MakePrimarySelection(text);
    // One view of a custom front camera at the text, with every aid on.
    DravMultiSceneView multi(qvRect(0, 0, 480, 360), top.get(), 7);
    multi.AddStandardViews(true);
    multi.SetLayout(4, true);
    for (int32_t i = 0; i < 4; ++i) {
        DravSceneView* view = multi.GetView(i);
        view->SelectStandardCamera(i == 0 ? 1 : i == 1 ? 2 : i == 2 ? 4 : 8);
        ViewRenderState& state = view->GetRenderState();
        state.showEditAids = true;
        state.showFloorGrid = true;
        state.showLightIcons = true;
        state.showSelection = true;
        view->SetBorderShown(true);
        // The main camera's view names the selection, the others their camera.
        if (i == 0) {
            state.showSelectionName = true;
            state.memberList.Append(text->GetNameRef());
        } else {
            state.showViewTitle = true;
            state.viewTitle = ByteString(DravSceneView::kStandardCameraTitles[i == 1 ? 1 : i == 2 ? 3 : 7]);
        }
    }
    // Frame the text in the free cameras and the side views.
    for (const char* name : {"dflt_cam", "|CamAlt1", "|CamFront", "|CamTop"}) {
        Camera* camera = Scene().FindCamera<Camera>(name);
        ASSERT_NE(camera, nullptr);
        std::vector<DAGNode*> nodes{text};
        camera->FrameObjects(nodes, 0.3, true, false);
    }
    std::vector<std::vector<uint32_t>> pictures;
    for (int32_t i = 0; i < 4; ++i) {
        DravSceneView* view = multi.GetView(i);
        qvEvent paint;
        view->Draw(paint);
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        ASSERT_TRUE(CaptureWindowPixels(view->GetNativeHandle(), pixels, w, h));
        pictures.push_back(pixels);
    }
    // The paths were recorded once, stepping the scene, which is back at its frame.
    EXPECT_EQ(tracks.GetCurrentFrame(), 0.0);
    AnimTrack* track = tracks.GetTrack(row);
    ASSERT_NE(track, nullptr);
    size_t traced = 0;
    for (int32_t i = 0; i < track->SegmentCount(); ++i)
        for (const auto& element : track->GetSegment(i)->GetElementCaches()) traced += element->TraceList().size();
    EXPECT_GE(traced, 90u);
    const std::string path = OutputFolder() + "/multi-view.png";
    ASSERT_TRUE(SaveWindowScreenshot(multi.GetNativeHandle(), path));
    // Every view shows more than its background: the letters, the box, grid or glyphs.
    for (size_t i = 0; i < pictures.size(); ++i) {
        int32_t colours = 0;
        const uint32_t first = pictures[i][40];
        for (uint32_t p : pictures[i]) colours += (p & 0xFFFFFF) != (first & 0xFFFFFF) ? 1 : 0;
        EXPECT_GT(colours, 200) << i;
    }
    // The text line in each view's top left corner is dark grey on the light background.
    for (size_t i = 0; i < pictures.size(); ++i) {
        qvRect local;
        multi.GetView(int32_t(i))->GetLocalBounds(local);
        int32_t dark = 0;
        for (int y = 6; y < 20; ++y)
            for (int x = 6; x < 60; ++x) {
                const uint32_t p = pictures[i][size_t(y * local.GetWidth() + x)];
                dark += ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60 ? 1 : 0;
            }
        EXPECT_GT(dark, 15) << i;
    }
}

}  // namespace

namespace {

TEST_F(ViewDraw, TheWindowPictureMatchesTheSoftwareRenderInSilhouette) {
    Object* text = Text("Tb");
    ASSERT_NE(text, nullptr);
    Scene().ClearSelection(false);
    constexpr int kW = 160;
    constexpr int kH = 120;
    DravSceneView view(qvRect(10, 10, 10 + kW, 10 + kH), top.get(), 1, "|CamAlt1", true);
    view.SetCameraByName(&Scene(), "|CamAlt1");
    view.SetBorderShown(false);
    view.ClearOverlayFlags(false);
    // Look straight at the letters from a distance where they fill about 60 % of the width.
    const BoundingBox box = text->DrawnTreeBounds(DAGNode::kModePreview, false);
    ASSERT_FALSE(box.IsEmpty());
    const Point3 centre{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, (box.minZ + box.maxZ) / 2};
    Camera& camera = FrontCamera("|CamAlt1", false);
    const double distance = (box.maxX - box.minX) / 0.6 * camera.GetLens() / camera.GetAperture();
    camera.SetEye(centre + Point3{0, 0, distance});
    camera.SetTarget(centre);
    qvEvent paint;
    view.Draw(paint);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(CaptureWindowPixels(view.GetNativeHandle(), pixels, w, h));
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
    ASSERT_TRUE(SaveWindowScreenshot(view.GetNativeHandle(), OutputFolder() + "/view-gl.png"));

    // The same frame through the software renderer, from the state the view draws with.
    DravSceneRenderer& renderer = Manager().GetRenderer();
    ViewRenderState soft = view.GetRenderState();
    renderer.PrepareCleanViewState(soft, kW, kH);
    soft.renderMode = 1;
    soft.outputWidth = kW;
    soft.outputHeight = kH;
    soft.unpremultiplyResult = false;
    soft.renderShadows = false;
    soft.antiAliasLevel = 1;
    std::unique_ptr<ImageBuffer> reference = renderer.RenderSceneToImage(Scene(), soft);
    ASSERT_NE(reference, nullptr);
    ASSERT_EQ(reference->GetWidth(), kW);

    const uint32_t background = pixels[0] & 0xFFFFFF;
    auto differs = [background](uint32_t p) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((p >> shift) & 0xFF) - int((background >> shift) & 0xFF)) > 12) return true;
        return false;
    };
    int32_t both = 0, either = 0, softCount = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const bool inGL = differs(pixels[size_t(y) * kW + x]);
            const bool inSoft = reference->GetPixel(x, y).alpha > 0.5f;
            both += inGL && inSoft;
            either += inGL || inSoft;
            softCount += inSoft;
        }
    }
    ASSERT_GT(softCount, 500);
    const double iou = either > 0 ? double(both) / either : 0.0;
    RecordProperty("iou", std::to_string(iou));
    EXPECT_GE(iou, 0.98);
}

// A view drawn straight into its window casts the shadows the draft program is asked for:
// the letters darken the floor under them only with shadows on.
TEST_F(ViewDraw, TheWindowPictureCastsShadowsWhenAskedTo) {
    Object* text = Text("Tb");
    ASSERT_NE(text, nullptr);
    Scene().ClearSelection(false);
    const BoundingBox box = text->DrawnTreeBounds(DAGNode::kModePreview, false);
    ASSERT_FALSE(box.IsEmpty());
    ObjectP* floor = CreateFloorPrimitive(Scene(), "Floor", 3000, 3000, 0);
    floor->GetLocalTransform().SetTranslate({0, box.minY - 0.5, 0});
    LightX* sun = nullptr;
    for (int32_t i = 0; i < Scene().LightCount() && sun == nullptr; ++i) {
        auto* light = dynamic_cast<LightX*>(Scene().GetLight(i));
        if (light != nullptr && light->GetLightType() == LightType::Directional && light->IsVisibleWithParents())
            sun = light;
    }
    ASSERT_NE(sun, nullptr);
    sun->SetCastsShadow(true);
    constexpr int kW = 200;
    constexpr int kH = 150;
    DravSceneView view(qvRect(10, 10, 10 + kW, 10 + kH), top.get(), 1, "|CamAlt1", true);
    view.SetCameraByName(&Scene(), "|CamAlt1");
    view.SetBorderShown(false);
    view.ClearOverlayFlags(false);
    Camera& camera = FrontCamera("|CamAlt1", false);
    const Point3 centre{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, 0};
    const double span = box.maxX - box.minX;
    camera.SetEye(centre + Point3{-0.25 * span, 0.6 * span, 1.6 * span});
    camera.SetTarget(centre);
    struct ShadowSwitch {
        bool saved = GLSL().draftGLShaderShadows;
        ShadowSwitch() { GLSL().draftGLShaderShadows = true; }
        ~ShadowSwitch() { GLSL().draftGLShaderShadows = saved; }
    } draftShadows;
    // The views take their shadows from the renderer's settings.
    ViewRenderState& settings = Manager().GetRenderer().state;
    settings.shadowMapSize = 1024;
    settings.noViewShadows = false;
    std::vector<uint32_t> pictures[2];
    for (const bool shadows : {false, true}) {
        settings.renderShadows = shadows;
        qvEvent paint;
        view.Draw(paint);
        int w = 0, h = 0;
        ASSERT_TRUE(CaptureWindowPixels(view.GetNativeHandle(), pictures[shadows], w, h));
        ASSERT_EQ(w, kW);
        if (shadows) {
            ASSERT_TRUE(SaveWindowScreenshot(view.GetNativeHandle(), OutputFolder() + "/view-gl-shadows.png"));
        }
    }
    auto luminance = [](uint32_t p) { return 0.299 * ((p >> 16) & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.114 * (p & 0xFF); };
    int32_t darkened = 0, lightened = 0;
    for (size_t i = 0; i < pictures[0].size(); ++i) {
        const double change = luminance(pictures[1][i]) - luminance(pictures[0][i]);
        darkened += change < -20.0 ? 1 : 0;
        lightened += change > 20.0 ? 1 : 0;
    }
    RecordProperty("darkened", std::to_string(darkened));
    EXPECT_GT(darkened, 300) << "the letters' shadows on the floor";
    EXPECT_EQ(lightened, 0);
}

// The editors' grid and the floor grid lie under the objects: a cube in front of a front
// orthographic camera hides the grid lines behind it, which show all around it.
TEST_F(ViewDraw, TheGridsLieUnderTheObjects) {
    Cube("Block", 100.0, Point3{0, 0, 0});
    Scene().ClearSelection(false);
    constexpr int kW = 200;
    constexpr int kH = 200;
    DravSceneView view(qvRect(10, 10, 10 + kW, 10 + kH), top.get(), 1, "|CamFront", true);
    view.SetCameraByName(&Scene(), "|CamFront");
    view.SetBorderShown(false);
    view.ClearOverlayFlags(false);
    FrontCamera("|CamFront", true, 200.0);  // one unit a pixel, the cube over pixels 50..150
    ViewRenderState& state = view.GetRenderState();
    state.showEditorGrid = true;
    state.editorGridSpacing = 10.0;
    state.editorGridAlpha = 1.0;
    state.gridLineColor = StateColor{0.0f, 1.0f, 0.0f, 1.0f};
    state.gridAxesColor = StateColor{0.0f, 1.0f, 0.0f, 1.0f};
    qvEvent paint;
    view.Draw(paint);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(CaptureWindowPixels(view.GetNativeHandle(), pixels, w, h));
    ASSERT_TRUE(SaveWindowScreenshot(view.GetNativeHandle(), OutputFolder() + "/view-grid-under-cube.png"));
    auto green = [](uint32_t p) { return ((p >> 8) & 0xFF) > 0xC0 && ((p >> 16) & 0xFF) < 0x40 && (p & 0xFF) < 0x40; };
    int32_t inside = 0, outside = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool onCube = x >= 55 && x < 145 && y >= 55 && y < 145;
            const bool clear = x < 45 || x >= 155 || y < 45 || y >= 155;
            if (!green(pixels[size_t(y) * kW + x])) continue;
            inside += onCube ? 1 : 0;
            outside += clear ? 1 : 0;
        }
    EXPECT_EQ(inside, 0) << "grid lines over the cube";
    EXPECT_GT(outside, 1000) << "the grid around it";
}

// A selected null that carries something gets the large axis cross at its origin, in the
// highlight colour when its parent is selected too; a top-level null only when every object
// is marked.
TEST_F(ViewDraw, SelectedNullsCarryAxisCrosses) {
    Cube("Block", 20.0, Point3{-60, -60, 0});  // makes the top-level "Holder"
    ObjectP* inner = CreateNullPrimitive(Scene(), "Inner", 0);
    inner->SetParentByName("Holder");
    inner->GetLocalTransform().SetTranslate(Point3{30, 20, 0});
    ObjectP* carried = CreateCubePrimitive(Scene(), "Carried", 10.0, 10.0, 10.0);
    carried->SetParentByName("Inner");
    carried->GetLocalTransform().SetTranslate(Point3{-100, -100, 0});
    constexpr int kW = 200;
    DravSceneView view(qvRect(10, 10, 10 + kW, 10 + kW), top.get(), 1, "|CamFront", true);
    view.SetCameraByName(&Scene(), "|CamFront");
    view.SetBorderShown(false);
    view.ClearOverlayFlags(false);
    FrontCamera("|CamFront", true, 200.0);  // one unit a pixel, the origin at pixel (100, 100)
    ViewRenderState& state = view.GetRenderState();
    state.showEditAids = true;
    state.showNullMarkers = true;
    state.colorD = StateColor{1.0f, 0.0f, 1.0f, 1.0f};
    state.colorA = StateColor{0.0f, 1.0f, 1.0f, 1.0f};
    struct Case {
        const char* name;
        std::vector<const char*> selected;
        bool markAll;
        int x, y;          // where a cross is looked for
        uint32_t colour;   // 0: none there
    };
    const Case cases[] = {
        {"inner null", {"Inner"}, false, 130, 80, 0xFF00FF},
        {"inner null with its parent", {"Holder", "Inner"}, false, 130, 80, 0x00FFFF},
        {"top-level null", {"Holder"}, false, 100, 100, 0},
        {"top-level null, every object marked", {"Holder"}, true, 100, 100, 0xFF00FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene().ClearSelection(false);
        for (const char* name : c.selected) Scene().AddToSelection(Scene().FindObject(name), false, false, false);
        state.markAllObjects = c.markAll;
        qvEvent paint;
        view.Draw(paint);
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        ASSERT_TRUE(CaptureWindowPixels(view.GetNativeHandle(), pixels, w, h));
        if (c.markAll) {
            ASSERT_TRUE(SaveWindowScreenshot(view.GetNativeHandle(), OutputFolder() + "/view-null-cross.png"));
        }
        int32_t cross = 0, marked = 0;
        for (int y = c.y - 12; y <= c.y + 12; ++y)
            for (int x = c.x - 12; x <= c.x + 12; ++x) {
                const uint32_t p = pixels[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF;
                cross += c.colour != 0 && p == c.colour ? 1 : 0;
                marked += p == 0xFF00FF || p == 0x00FFFF ? 1 : 0;
            }
        if (c.colour != 0) {
            EXPECT_GE(cross, 30) << "both arms of the cross";
        } else {
            EXPECT_EQ(marked, 0);
        }
    }
}

// The main camera's glyph and the wind arrow show only while switched on: the glyph in the
// highlight colour where the camera stands, the arrow along the wind through the origin.
TEST_F(ViewDraw, TheMainCamerasGlyphAndTheWindArrowFollowTheirSwitches) {
    Camera* main = Scene().FindCamera<Camera>("dflt_cam");
    ASSERT_NE(main, nullptr);
    main->SetMode(CameraMode::LookAt);
    main->SetEye({60, 0, 100});
    main->SetTarget({60, 0, 0});
    main->SetRoll(0.0);
    constexpr int kW = 200;
    DravSceneView view(qvRect(10, 10, 10 + kW, 10 + kW), top.get(), 1, "|CamFront", true);
    view.SetCameraByName(&Scene(), "|CamFront");
    view.SetBorderShown(false);
    view.ClearOverlayFlags(false);
    FrontCamera("|CamFront", true, 200.0);  // one unit a pixel, the origin at pixel (100, 100)
    ViewRenderState& state = view.GetRenderState();
    state.highlightColor = StateColor{1.0f, 0.0f, 0.0f, 1.0f};
    state.windDirection = Point3{1.0, 0.0, 0.0};
    struct Case {
        const char* name;
        bool camera, wind;
    };
    const Case cases[] = {{"neither", false, false}, {"the main camera", true, false}, {"the wind", false, true}};
    std::vector<uint32_t> plain;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.showDefaultCamera = c.camera;
        state.showWind = c.wind;
        qvEvent paint;
        view.Draw(paint);
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        ASSERT_TRUE(CaptureWindowPixels(view.GetNativeHandle(), pixels, w, h));
        if (plain.empty()) plain = pixels;
        // Red glyph lines around the camera's place (pixel 160, 100); changed pixels along
        // the arrow's row between x -50 and 50, away from the glyph.
        int32_t red = 0, arrow = 0;
        for (int y = 80; y <= 130; ++y)
            for (int x = 140; x <= 180; ++x) red += (pixels[size_t(y) * w + x] & 0xFFFFFF) == 0xFF0000 ? 1 : 0;
        for (int y = 96; y <= 104; ++y)
            for (int x = 52; x <= 130; ++x) arrow += pixels[size_t(y) * w + x] != plain[size_t(y) * w + x] ? 1 : 0;
        EXPECT_EQ(red > 40, c.camera) << red;
        EXPECT_EQ(arrow > 60, c.wind) << arrow;
        if (c.camera || c.wind) {
            const std::string name = c.camera ? "/view-main-camera-glyph.png" : "/view-wind-arrow.png";
            ASSERT_TRUE(SaveWindowScreenshot(view.GetNativeHandle(), OutputFolder() + name));
        }
    }
}

// The point cloud's points joined in pairs: yellow, or each pair in its points' own colour
// when every point has one; an odd last point draws nothing.
// A selected flag shows its cloth's particles, the pinned ones blue, and its springs in the
// first selection's colour; unselected it shows neither.
TEST_F(ViewDraw, ASelectedFlagShowsItsParticlesAndSprings) {
    ASSERT_EQ(app->GetObjectManager()->CreateFlagObject(nullptr, true, true, 10.0, nullptr), 0);
    auto* flag = dynamic_cast<FlagCluster*>(Scene().FindObject("Flag.1"));
    ASSERT_NE(flag, nullptr);
    flag->Refresh(0);
    const qvSpringSystem* cloth = flag->SpringSystem();
    ASSERT_NE(cloth, nullptr);
    ASSERT_GT(cloth->particles.Count(), 4);
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    int32_t pinned = 0;
    for (const qvParticle& p : cloth->particles) {
        minX = std::min(minX, p.position.x), maxX = std::max(maxX, p.position.x);
        minY = std::min(minY, p.position.y), maxY = std::max(maxY, p.position.y);
        pinned += p.locked != 0 ? 1 : 0;
    }
    ASSERT_GT(pinned, 0);
    constexpr int kW = 240;
    DravSceneView view(qvRect(10, 10, 10 + kW, 10 + kW), top.get(), 1, "|CamFront", true);
    view.SetCameraByName(&Scene(), "|CamFront");
    view.SetBorderShown(false);
    view.ClearOverlayFlags(false);
    Camera& camera = FrontCamera("|CamFront", true, 1.3 * std::max(maxX - minX, maxY - minY));
    const Point3 centre{(minX + maxX) / 2, (minY + maxY) / 2, 0};
    camera.SetEye(centre + Point3{0, 0, 1000});
    camera.SetTarget(centre);
    ViewRenderState& state = view.GetRenderState();
    state.showEditAids = true;
    state.colorD = StateColor{1.0f, 1.0f, 0.0f, 1.0f};
    state.primarySelectedColor = StateColor{1.0f, 0.0f, 1.0f, 1.0f};
    for (const bool selected : {true, false}) {
        SCOPED_TRACE(selected ? "selected" : "not selected");
        Scene().ClearSelection(false);
        if (selected) Scene().AddToSelection(flag, false, false, false);
        qvEvent paint;
        view.Draw(paint);
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        ASSERT_TRUE(CaptureWindowPixels(view.GetNativeHandle(), pixels, w, h));
        if (selected) {
            ASSERT_TRUE(SaveWindowScreenshot(view.GetNativeHandle(), OutputFolder() + "/view-flag-springs.png"));
        }
        int32_t blue = 0, free = 0, springs = 0;
        for (const uint32_t p : pixels) {
            blue += (p & 0xFFFFFF) == 0x0000FF ? 1 : 0;
            free += (p & 0xFFFFFF) == 0xFFFF00 ? 1 : 0;
            springs += (p & 0xFFFFFF) == 0xFF00FF ? 1 : 0;
        }
        if (selected) {
            EXPECT_GE(blue, pinned) << "a point at each pinned particle";
            EXPECT_GT(free, pinned);
            EXPECT_GT(springs, 2000) << "the springs fill the cloth, beyond its selection box";
        } else {
            EXPECT_EQ(blue + free, 0);
        }
    }
}

TEST_F(ViewDraw, ThePointCloudJoinsItsPointsInPairs) {
    constexpr int kW = 200;
    DravSceneView view(qvRect(10, 10, 10 + kW, 10 + kW), top.get(), 1, "|CamFront", true);
    view.SetCameraByName(&Scene(), "|CamFront");
    view.SetBorderShown(false);
    view.ClearOverlayFlags(false);
    FrontCamera("|CamFront", true, 200.0);  // one unit a pixel, the origin at pixel (100, 100)
    ViewRenderState& state = view.GetRenderState();
    state.showEditAids = true;  // the interactive overlays, the point cloud among them
    // Two horizontal segments at y 40 and -40, and a lone point.
    for (const Point3& p : {Point3{-50, 40, 0}, Point3{50, 40, 0}, Point3{-50, -40, 0}, Point3{50, -40, 0},
                            Point3{0, 0, 0}})
        state.cloudPoints.Append(p);
    struct Case {
        const char* name;
        bool ownColours;
        uint32_t top, bottom;
    };
    const Case cases[] = {{"yellow", false, 0xFFFF00, 0xFFFF00}, {"own colours", true, 0xFF00FF, 0x00FFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.cloudColors.Resize(0);
        if (c.ownColours)
            for (int i = 0; i < 5; ++i)
                state.cloudColors.Append(i < 2 ? StateColor{1, 0, 1, 1} : StateColor{0, 1, 1, 1});
        qvEvent paint;
        view.Draw(paint);
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        ASSERT_TRUE(CaptureWindowPixels(view.GetNativeHandle(), pixels, w, h));
        auto count = [&](int y, uint32_t colour) {
            int32_t n = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int x = 60; x <= 140; ++x) n += (pixels[size_t(y + dy) * w + x] & 0xFFFFFF) == colour ? 1 : 0;
            return n;
        };
        if (c.ownColours) {
            ASSERT_TRUE(SaveWindowScreenshot(view.GetNativeHandle(), OutputFolder() + "/view-point-cloud.png"));
        }
        EXPECT_GE(count(60, c.top), 80);
        EXPECT_GE(count(140, c.bottom), 80);
        int32_t lone = 0;
        for (int y = 95; y <= 105; ++y)
            for (int x = 95; x <= 105; ++x) {
                const uint32_t p = pixels[size_t(y) * w + x] & 0xFFFFFF;
                lone += p == c.top || p == c.bottom ? 1 : 0;
            }
        EXPECT_EQ(lone, 0);
    }
}

TEST_F(ViewDraw, LensMenuReadsSceneTextSafely) {
    DravSceneView view(qvRect(0, 30, 200, 180), top.get(), 1, "dflt_cam", false);
    auto* strip = new DravSceneViewTopMenu(qvRect(0, 0, 400, 27), top.get(), "dflt_cam", &view);
    view.SetTopMenu(strip);
    struct Case {
        const char* lens;
        int32_t selected;  // the value the menu then shows
    };
    // Numbers outside the menu (from damaged or foreign files) leave it as it was.
    const Case cases[] = {
        {"0", 10503}, {"3", 10506}, {"6", 10509}, {"99", 10509}, {"-4", 10509},
        {"2", 10505}, {"7", 10505}, {"#35", 10505}, {"abc", 10503},
    };
    for (const Case& c : cases) {
        strip->UpdateLensMenu(c.lens);
        EXPECT_EQ(strip->LensMenu()->GetSelectedValue(), c.selected) << c.lens;
    }
    // A lens text longer than the camera keeps is cut, not overrun, when the strip reads it.
    Camera* camera = Scene().FindCamera<Camera>("dflt_cam");
    camera->SetLensType("123456789012345678");
    strip->SelectCamera(1);
    EXPECT_EQ(strip->LensMenu()->GetSelectedValue(), 10503);  // "1234567" is no preset
    camera->SetLensType("4");
    camera->SetLens(85.0);
    strip->SelectCamera(1);
    EXPECT_EQ(strip->LensMenu()->GetSelectedValue(), 10507);
    // A preset number beside a focal length of the camera's own (a file that framed its
    // text by the lens) shows that length, as the lens dialog does.
    camera->SetLensType("3");
    camera->SetLens(37.52887);
    strip->SelectCamera(1);
    EXPECT_EQ(strip->LensMenu()->GetSelectedValue(), DravSceneViewTopMenu::kLensOther);
    EXPECT_EQ(strip->LensMenu()->LabelText(), "37 mm");
    // Side views offer only the camera menu.
    strip->SelectCamera(4);
    EXPECT_TRUE(strip->LensMenu()->IsHidden());
    EXPECT_STREQ(strip->GetCameraName(), "|CamFront");
}

/// A view whose renderer stand-in asks for another paint every time.
class InsistentView : public DravSceneView {
public:
    using DravSceneView::DravSceneView;
    int calls = 0;

protected:
    int DrawScene(SceneX&, ViewRenderState& working, int32_t, int32_t) override {
        ++calls;
        working.drawPending = true;
        return 0;
    }
};

TEST_F(ViewDraw, PaintsRetryOnceAndHonourTheDrawingSwitch) {
    InsistentView view(qvRect(0, 0, 100, 80), top.get(), 1, "dflt_cam", false);
    qvEvent paint;
    view.Draw(paint);
    EXPECT_EQ(view.calls, 2);  // the first paint and one retry, not more
    view.SetDrawingEnabled(false);
    view.Draw(paint);
    EXPECT_EQ(view.calls, 2);  // only the background
}

TEST_F(ViewDraw, ViewGeometryHelpers) {
    struct Case {
        int x, y;
        double angle;
    };
    const qvRect rect(0, 0, 100, 100);
    const Case cases[] = {{50, 0, 0.0}, {100, 50, 90.0}, {50, 100, 180.0}, {0, 50, 270.0}, {50, 50, 90.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(DravSceneView::AngleOfPoints(qvPoint(c.x, c.y), rect), c.angle, 1e-4) << c.x << "," << c.y;

    // Orthographic view: the top left pixel is the visible rectangle's top left corner, and
    // the mapping goes back; a perspective camera maps to the origin.
    FrontCamera("|CamFront", true, 400.0);
    DravSceneView view(qvRect(0, 0, 200, 100), top.get(), 1, "|CamFront", false);
    view.SetCameraByName(&Scene(), "|CamFront");
    double units = 0.0;
    const Point3 corner = view.ScreenToScene(qvPoint(0, 0), &units);
    EXPECT_NEAR(corner.x, -200.0, 1e-9);
    EXPECT_NEAR(corner.y, 100.0, 1e-9);
    EXPECT_NEAR(units, 2.0, 1e-12);
    const qvPoint back = view.SceneToScreen(Point3{20.0, -40.0, 0.0}, nullptr);
    EXPECT_EQ(back.x, 110);
    EXPECT_EQ(back.y, 70);
    FrontCamera("|CamFront", false);
    EXPECT_EQ(view.ScreenToScene(qvPoint(3, 4), nullptr).x, 0.0);

    // Colour schemes 0 and 4 take the default colours but keep their number.
    for (int32_t scheme : {0, 4}) {
        view.SetColorScheme(scheme);
        EXPECT_EQ(view.GetColorScheme(), scheme);
        EXPECT_FLOAT_EQ(view.GetRenderState().backgroundColor.red, 0.63f);
    }
    const float colour[4] = {0.2f, 0.3f, 0.4f, 0.3f};
    view.SetBackgroundColor(colour);
    float read[4];
    view.GetBackgroundColor(read);
    EXPECT_EQ(read[3], 1.0f);
    EXPECT_NEAR(view.GetRenderState().backgroundOpacity, 0.3, 1e-6);

    // A missing camera shows one notice and leaves nothing bound to fail later.
    view.SetCameraByName(&Scene(), "no such camera");
    EXPECT_EQ(view.FindCamera(), nullptr);
    qvEvent paint;
    view.Draw(paint);
}

}  // namespace

namespace {

TEST_F(ViewDraw, AViewWithoutOpenGLShowsTheDraftPicture) {
    FrontCamera("|CamFront", true, 400.0);
    Cube("Box", 150, {0, 0, 0});
    DravSceneView view(qvRect(0, 0, 120, 90), top.get(), 1, "|CamFront", false);
    view.SetCameraByName(&Scene(), "|CamFront");
    view.SetBorderShown(false);
    view.ClearOverlayFlags(false);
    qvEvent paint;
    view.Draw(paint);
    EXPECT_EQ(view.DrawCount(), 1);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(CaptureWindowPixels(view.GetNativeHandle(), pixels, w, h));
    ASSERT_EQ(w, 120);
    // The box covers the middle, the background the corner.
    EXPECT_NE(pixels[size_t(45) * 120 + 60] & 0xFFFFFF, pixels[size_t(2) * 120 + 2] & 0xFFFFFF);
}

}  // namespace

namespace {

// The main camera's view shows the background image chosen for its camera behind the
// objects; choosing no image removes the camera's image map.
TEST_F(ViewDraw, TheMainCameraViewShowsItsBackgroundImage) {
    ImageBuffer red(32, 24, kPixelFloat);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) red.SetPixel(x, y, FloatColor{0.9f, 0.1f, 0.1f, 1.0f});
    const std::string path = dir.File("backdrop.png");
    ASSERT_EQ(red.SaveToFile(path.c_str(), false), 0);

    constexpr int kW = 160;
    constexpr int kH = 120;
    DravSceneView view(qvRect(10, 10, 10 + kW, 10 + kH), top.get(), 1, "dflt_cam", true);
    view.SelectStandardCamera(1);
    view.SetBorderShown(false);
    qvPicture chosen(path.c_str(), ImageFile::kThumbnailWidth, ImageFile::kThumbnailHeight);
    ASSERT_TRUE(chosen.HasPixels());
    view.SetBackgroundImage(path.c_str(), &chosen, true, false, false);
    ASSERT_NE(view.GetBackgroundImagePath(), nullptr);
    EXPECT_EQ(std::string(view.GetBackgroundImagePath()), path);
    EXPECT_EQ(view.GetRenderState().backgroundMediaWidth, 32);
    ASSERT_NE(Scene().FindImageMap("dflt_cam_BKGDIMG"), nullptr);
    // The map keeps the chosen picture's pixels as its thumbnail, which draws as it came.
    const std::unique_ptr<qvPicture> thumbnail =
        PictureOfThumbnail(Scene().FindImageMap("dflt_cam_BKGDIMG")->GetThumbnail());
    ASSERT_NE(thumbnail, nullptr);
    ASSERT_EQ(thumbnail->GetWidth(), chosen.GetWidth());
    ASSERT_EQ(thumbnail->GetHeight(), chosen.GetHeight());
    for (int32_t y = 0; y < chosen.GetHeight(); ++y)
        EXPECT_EQ(std::memcmp(thumbnail->PixelAddress(0, y), chosen.PixelAddress(0, y), size_t(chosen.GetWidth()) * 3u), 0)
            << y;

    struct Case {
        bool shown;
        bool redCentre;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        view.SetBackgroundImage(path.c_str(), nullptr, c.shown, false, false);
        qvEvent paint;
        view.Draw(paint);
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        ASSERT_TRUE(CaptureWindowPixels(view.GetNativeHandle(), pixels, w, h));
        if (c.shown) {
            ASSERT_TRUE(SaveWindowScreenshot(view.GetNativeHandle(), OutputFolder() + "/view-backdrop.png"));
        }
        const uint32_t p = pixels[size_t(kH / 2) * kW + 8];
        const bool red = ((p >> 16) & 0xFF) > 0xA0 && ((p >> 8) & 0xFF) < 0x60;
        EXPECT_EQ(red, c.redCentre) << std::hex << p;
    }
    // The same image again keeps its map; no image removes it.
    ImageMap* map = Scene().FindImageMap("dflt_cam_BKGDIMG");
    view.SetBackgroundImage(path.c_str(), nullptr, true, false, false);
    EXPECT_EQ(Scene().FindImageMap("dflt_cam_BKGDIMG"), map);
    view.SetBackgroundImage("", nullptr, false, false, false);
    EXPECT_EQ(Scene().FindImageMap("dflt_cam_BKGDIMG"), nullptr);
    EXPECT_EQ(view.GetBackgroundImagePath(), nullptr);
}

}  // namespace

namespace {

// The main line of the view text: the HUD message first, then the view's title, then the
// name of the selection among the view's members.
TEST_F(ViewDraw, TheViewTextNamesWhatItShouldInOrder) {
    ObjectP* a = Cube("A", 10, {0, 0, 0});
    ObjectP* b = Cube("B", 10, {20, 0, 0});
    ObjectP* c = Cube("C", 10, {40, 0, 0});
    ObjectP* child = CreateCubePrimitive(Scene(), "Child", 5, 5, 5);
    child->SetParentByName("A");
    ViewRenderState state;
    for (SceneMember* member : std::initializer_list<SceneMember*>{a, b, c, child}) state.memberList.Append(member->GetNameRef());
    struct Case {
        const char* hud;
        bool title, selectionName;
        std::vector<SceneMember*> selected;
        const char* line;
    };
    const Case cases[] = {
        {"Busy", true, true, {a}, "Busy"},
        {"", true, true, {a}, "Front View"},
        {"", false, true, {b}, "B"},
        {"", false, true, {a, child}, "A"},  // a child of a selected parent is not counted apart
        {"", false, true, {a, b, c}, "multiple selected (3)"},
        {"", false, true, {a, child, c}, "multiple selected (3)"},
        {"", false, false, {a, b}, ""},
        {"", false, true, {}, ""},
    };
    for (const Case& k : cases) {
        Scene().ClearSelection(false);
        for (SceneMember* member : k.selected) Scene().AddToSelection(member, false, false, false);
        state.hudMessage = ByteString(k.hud);
        state.showViewTitle = k.title;
        state.viewTitle = ByteString("Front View");
        state.showSelectionName = k.selectionName;
        char line[64];
        ViewTextMainLine(state, line, sizeof line);
        EXPECT_STREQ(line, k.line) << k.hud << k.title << k.selectionName << k.selected.size();
    }
}

/// Headless services whose clock moves a second at every look.
class SlowClock : public HeadlessUIServices {
public:
    std::uint32_t TickCount() override { return ticks += 1000; }

private:
    std::uint32_t ticks = 10000;
};

/// A view whose renderer stand-in draws nothing: what the view prepares is what is tested.
class QuietView : public DravSceneView {
public:
    using DravSceneView::DravSceneView;

protected:
    int DrawScene(SceneX&, ViewRenderState&, int32_t, int32_t) override { return 0; }
};

// Motion paths are recorded once per segment while a style shows them: style 4 records
// nothing, style 5 only the first element of each segment, and the scene ends at its frame.
TEST_F(ViewDraw, MotionPathsAreRecordedByTheirStyle) {
    Object* text = Text("Go");
    ASSERT_NE(text, nullptr);
    DravTrackManager& tracks = *app->GetTrackManager();
    const int32_t row = GlideOnLastTrack(tracks, *text, 3);
    ASSERT_GE(row, 0);
    AnimTrack* track = tracks.GetTrack(row);
    ASSERT_NE(track, nullptr);
    auto traced = [track] {
        std::vector<size_t> counts;
        for (int32_t i = 0; i < track->SegmentCount(); ++i)
            for (const auto& element : track->GetSegment(i)->GetElementCaches())
                counts.push_back(element->TraceList().size());
        return counts;
    };
    auto clear = [track] {
        for (int32_t i = 0; i < track->SegmentCount(); ++i) track->GetSegment(i)->ClearTraces();
    };
    QuietView view(qvRect(0, 0, 120, 90), top.get(), 1, "dflt_cam", false);
    view.SelectStandardCamera(1);
    view.GetRenderState().showEditAids = true;
    struct Case {
        int32_t style;
        size_t least, most;  // elements with a path, over all segments
    };
    const size_t elements = traced().size();
    const size_t segments = size_t(track->SegmentCount());
    ASSERT_GT(elements, segments) << "the text block and its letters";
    for (const Case c : {Case{4, 0, 0}, Case{5, segments, segments}, Case{3, segments + 1, elements}}) {
        clear();
        view.GetRenderState().motionPathStyle = c.style;
        qvEvent paint;
        view.Draw(paint);
        size_t withPath = 0;
        for (size_t n : traced()) withPath += n > 0 ? 1 : 0;
        EXPECT_GE(withPath, c.least) << c.style;
        EXPECT_LE(withPath, c.most) << c.style;
        EXPECT_EQ(tracks.GetCurrentFrame(), 3.0) << c.style;
    }
    // A second paint finds the paths and records nothing again.
    const std::vector<size_t> before = traced();
    qvEvent paint;
    view.Draw(paint);
    EXPECT_EQ(traced(), before);

    // On a slow clock the question to hide the paths comes once; Escape held after the
    // first second stops the generation, clears its paths and hides them.
    SlowClock slow;
    SetUIServices(&slow);
    SetAlertsSuppressed(false);
    slow.QueueAlertAnswer(2);  // "No": keep them
    for (int pass = 0; pass < 2; ++pass) {
        clear();
        view.Draw(paint);
    }
    EXPECT_EQ(slow.Alerts().size(), 1u) << "asked once";
    EXPECT_EQ(view.GetRenderState().motionPathStyle, 3);
    clear();
    SetKeyStateDown(VK_ESCAPE, true);
    view.Draw(paint);
    SetKeyStateDown(VK_ESCAPE, false);
    size_t left = 0;
    for (size_t n : traced()) left += n;
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(view.GetRenderState().motionPathStyle, 4);
    EXPECT_EQ(Manager().GetRenderer().state.motionPathStyle, 4);
    EXPECT_EQ(tracks.GetCurrentFrame(), 3.0);
    SetAlertsSuppressed(true);
    SetUIServices(nullptr);
}

}  // namespace
