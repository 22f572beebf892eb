// The vector editor strokes every shown object's shape outline in the colour of its
// selection, over the faces that the view's shading draws, or alone when the view draws
// without shading.

#include "VectorEditorFixture.h"

#include "geometry2d/InputProfile2.h"
#include "objects/Profile.h"
#include "toolkit/qvEvent.h"

#include "platform/win/WindowPresentation.h"

#include <string>

using namespace viewtest;

namespace {

class VectorEditorOutline : public VectorEditorFixture {};

constexpr uint32_t kUnselectedOutline = 0x00FF00;
constexpr uint32_t kSelectedOutline = 0xFF00FF;

}  // namespace

TEST_F(VectorEditorOutline, ShapesAreStrokedByTheirSelectionAndDrawnFlatWithoutShading) {
    DrawSquare();
    ShowDrawnObjects();
    ObjectX* object = view->EditedObject();
    ASSERT_NE(object, nullptr);
    CompositeCurve2& outline = object->ShapeProfile()->Outline()->outlines[0];
    ViewRenderState& state = view->GetRenderState();
    state.showEditorGrid = false;
    state.overlayColors[6] = StateColor{0.0f, 1.0f, 0.0f, 1.0f};  // outlines of unselected objects
    state.overlayColors[7] = StateColor{1.0f, 0.0f, 1.0f, 1.0f};  // selected outlines, first selected object
    state.overlayColors[8] = StateColor{1.0f, 0.0f, 1.0f, 1.0f};  // and of the other selected objects
    struct Case {
        const char* name;
        bool objectSelected, outlineSelected;
        int32_t shading;
        uint32_t colour;   // of the square's left edge
        bool facesShown;   // the inside of the square differs from the background
    };
    const Case cases[] = {
        {"selected object and outline, shaded", true, true, 2, kSelectedOutline, true},
        {"selected object, outline not selected", true, false, 2, kUnselectedOutline, true},
        {"unselected object", false, true, 2, kUnselectedOutline, true},
        {"without shading the faces are left out", true, true, 0, kSelectedOutline, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene().ClearSelection(false);
        if (c.objectSelected) Scene().AddToSelection(object, false, false, false);
        outline.selected = c.outlineSelected ? 1 : 0;
        state.shadingMode = c.shading;
        state.showVectorFrame = false;
        qvEvent paint;
        view->Draw(paint);
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        ASSERT_TRUE(CaptureWindowPixels(view->GetNativeHandle(), pixels, w, h));
        ASSERT_EQ(w, kW);
        if (c.objectSelected && c.outlineSelected && c.shading == 0)
            EXPECT_TRUE(SaveWindowScreenshot(view->GetNativeHandle(), OutputFolder() + "/vector-editor-flat.png"));
        auto at = [&](int x, int y) { return pixels[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF; };
        // The square's left edge runs at x = 100 from y = 50 to 150.
        int32_t stroked = 0, other = 0;
        for (int y = 60; y <= 140; ++y)
            for (int x = 98; x <= 102; ++x) {
                stroked += at(x, y) == c.colour ? 1 : 0;
                other += at(x, y) == (c.colour ^ kSelectedOutline ^ kUnselectedOutline) ? 1 : 0;
            }
        EXPECT_GE(stroked, 70) << "the whole edge in its colour";
        EXPECT_EQ(other, 0);
        const uint32_t background = at(260, 180);
        int32_t covered = 0;
        for (int y = 70; y <= 130; ++y)
            for (int x = 120; x <= 180; ++x) covered += at(x, y) != background ? 1 : 0;
        if (c.facesShown)
            EXPECT_GT(covered, 3000) << "the faces show through";
        else
            EXPECT_EQ(covered, 0) << "nothing but the outline";
    }
}
