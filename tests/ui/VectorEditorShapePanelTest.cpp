// The shape-parameter panel of the vector editor through the view's window: a Star drawn
// with the Shape tool stays parametric and shows its four gauges; dragging a knob changes
// that parameter of the shape alone (clamped to the gauge), the title strip moves the panel
// within its limits, and the convert check box turns the shape into a plain outline only
// when released on it. A screenshot shows the star with its panel.

#include "VectorEditorFixture.h"

#include "ui/views/DravSceneViewVector.h"

#include "extrude/ObjectX.h"
#include "geometry2d/CompositeCurve2.h"
#include "render/ShapePanelLayout.h"
#include "render/ViewRenderState.h"
#include "scene/UndoHistory.h"
#include "toolkit/qvEvent.h"

#include "platform/win/WindowPresentation.h"

#include <cmath>
#include <string>
#include <tuple>
#include <utility>

using namespace viewtest;

namespace {

using V = DravSceneViewVector;

class VectorEditorShapePanel : public VectorEditorFixture {
protected:
    // A star dragged from pixel (40, 60) to (100, 20): its panel fits in the view.
    CompositeCurve2& DrawStar() {
        view->DeselectAll();
        view->SetEditorTool(V::kToolShape, V::kSubToolSquare + 6);
        Drag(*view, 40, 60, 100, 20);
        EXPECT_EQ(view->SelectedOutlines().size(), 1u);
        return *view->SelectedOutlines().at(0);
    }
    // The view pixel of gauge k's knob at a value (k one past the last gauge: the check box row).
    std::pair<int, int> Knob(int32_t k, double value) {
        const Point3 p = ShapePanelSliderPosition(k, view->GetRenderState(), value, 1.0);
        return PixelAt(p.x, p.y);
    }
    std::pair<int, int> ConvertBox() {
        const ShapePanelBox box = ShapePanelConvertButton(view->GetRenderState(), 1.0);
        return PixelAt((box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2);
    }
};

TEST_F(VectorEditorShapePanel, StarShowsItsGaugesAndAKnobDragChangesOneParameter) {
    CompositeCurve2& star = DrawStar();
    ASSERT_EQ(star.shapeType, CompositeCurve2::STAR) << "a star stays parametric after the drag";
    ASSERT_TRUE(view->ShapePanelOpen());
    const double start[4] = {(5.0 - 3.0) / 35.0, 0.0, 0.0, 0.6666667};
    for (int32_t k = 1; k <= 4; ++k) EXPECT_NEAR(view->ShapeSliderValue(k), start[k - 1], 1e-6) << k;

    struct Case {
        const char* name;
        int32_t gauge;
        int dx;         // pixels dragged from the knob
        double value;   // the gauge's value after the drag
    };
    const Case cases[] = {
        {"points", 1, 30, start[0] + 30.0 / 150.0},
        {"tip roundness", 2, 45, 0.3},
        {"valley depth past the end", 4, 60, 1.0},
        {"valley depth back below zero", 4, -190, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double before[4];
        for (int32_t k = 1; k <= 4; ++k) before[k - 1] = view->ShapeSliderValue(k);
        const auto [x, y] = Knob(c.gauge, before[c.gauge - 1]);
        Drag(*view, x, y, x + c.dx, y);
        EXPECT_NEAR(view->ShapeSliderValue(c.gauge), c.value, 1e-6);
        double now[4];
        ByteString labels[4];
        star.GetShapeSliders(now[0], labels[0], now[1], labels[1], now[2], labels[2], now[3], labels[3]);
        for (int32_t k = 1; k <= 4; ++k)
            EXPECT_NEAR(now[k - 1], k == c.gauge ? c.value : before[k - 1], 1e-6) << "the shape's gauge " << k;
        EXPECT_EQ(star.shapeType, CompositeCurve2::STAR);
    }
    EXPECT_NEAR(star.p1, 12.0, 1e-6) << "0.2571 of the way from 3 to 38 points";
    EXPECT_EQ(std::string(view->GetRenderState().dimensionLabels[0].label.CStr()), "Number of Sides");
    // The shape keeps its place and size.
    EXPECT_NEAR(star.shapeX, -80.0, 1e-9);
    EXPECT_NEAR(star.shapeY, 60.0, 1e-9);
    EXPECT_NEAR(star.shapeWidth, 60.0, 1e-9);
}

TEST_F(VectorEditorShapePanel, AKnobDragAfterABoxDragKeepsTheShapeWhereItWasMoved) {
    CompositeCurve2& star = DrawStar();
    Drag(*view, 55, 45, 85, 65);  // inside the box, off the pivot: 30 right, 20 down
    EXPECT_NEAR(star.shapeX, -50.0, 1e-9);
    EXPECT_NEAR(star.shapeY, 40.0, 1e-9);
    const Bounds moved = BoundsOf(star);
    const auto [x, y] = Knob(3, view->ShapeSliderValue(3));
    Drag(*view, x, y, x + 30, y);  // rounder valleys: the same star at the same place
    EXPECT_NEAR(view->ShapeSliderValue(3), 0.2, 1e-6);
    const Bounds regenerated = BoundsOf(star);
    EXPECT_NEAR(regenerated.minX, moved.minX, 1.0);
    EXPECT_NEAR(regenerated.maxX, moved.maxX, 1.0);
    EXPECT_NEAR(regenerated.maxY, moved.maxY, 1.0);
}

TEST_F(VectorEditorShapePanel, TitleStripMovesThePanelWithinItsLimits) {
    DrawStar();
    ViewRenderState& state = view->GetRenderState();
    ShapePanelBox title, panel, body;
    ShapePanelAreas(state, 1.0, title, panel, body);
    const auto [x, y] = PixelAt(title.minX + 20, (title.minY + title.maxY) / 2);
    view->EditorHitTest(qvPoint(x, y));
    EXPECT_EQ(view->HitKind(), V::kHitPanel);
    const int32_t outlines = int32_t(view->SelectedOutlines().size());
    Drag(*view, x, y, x + 120, y + 60);  // 120 right, 60 down
    EXPECT_EQ(state.dimensionOffsetX, 100);
    EXPECT_EQ(state.dimensionOffsetY, -50);
    EXPECT_EQ(int32_t(view->SelectedOutlines().size()), outlines) << "the selection stays";
    Drag(*view, x + 100, y + 50, x + 60, y + 50);  // the strip moved: back 40 pixels to the left
    EXPECT_EQ(state.dimensionOffsetX, 60);
    EXPECT_EQ(state.dimensionOffsetY, -50);
}

TEST_F(VectorEditorShapePanel, ConvertBoxTurnsTheShapeIntoAnOutlineOnlyWhenReleasedOnIt) {
    CompositeCurve2& star = DrawStar();
    auto& ui = DefaultHeadlessUIServices();
    // Sliding off the box before the release converts nothing.
    auto [x, y] = ConvertBox();
    int beeps = ui.BeepCount();
    const int32_t top = Scene().GetUndoHistory().Top();
    Drag(*view, x, y, x - 40, y + 10);
    EXPECT_EQ(star.shapeType, CompositeCurve2::STAR);
    EXPECT_EQ(ui.BeepCount(), beeps);
    EXPECT_FALSE(view->GetRenderState().convertButtonFilled);
    EXPECT_EQ(Scene().GetUndoHistory().Top(), top) << "nothing changed, nothing to undo";
    // A click on it converts, with a beep and one undo step; the panel goes.
    std::tie(x, y) = ConvertBox();
    Click(*view, x, y);
    EXPECT_EQ(star.shapeType, CompositeCurve2::CUSTOM);
    EXPECT_EQ(ui.BeepCount(), beeps + 1);
    EXPECT_EQ(Scene().GetUndoHistory().Top(), top + 1);
    EXPECT_FALSE(view->ShapePanelOpen());
    EXPECT_TRUE(view->BoxShown());
}

// Moving the panel, or a press on its empty part, changes nothing to undo at any level of
// the Selection tool; a knob drag records its one step.
TEST_F(VectorEditorShapePanel, OnlyAKnobDragRecordsAnUndoStepAtEveryLevel) {
    CompositeCurve2& star = DrawStar();
    const CurvePoint& tip = star.curves[0].PointAt(0);
    const auto [tipX, tipY] = PixelAt(tip.x, tip.y);
    ShapePanelBox title, panel, body;
    ShapePanelAreas(view->GetRenderState(), 1.0, title, panel, body);
    const auto [titleX, titleY] = PixelAt(title.minX + 20, (title.minY + title.maxY) / 2);
    const auto [restX, restY] = PixelAt(panel.maxX - 2, panel.minY + 2);
    struct Case {
        const char* name;
        int32_t subTool;
    };
    const Case levels[] = {{"object level", V::kSubToolObjectSelect},
                           {"outline level", V::kSubToolPathSelect},
                           {"point level", V::kSubToolPointSelect}};
    for (const Case& level : levels) {
        SCOPED_TRACE(level.name);
        view->SetEditorTool(V::kToolArrow, level.subTool);
        Click(*view, tipX, tipY);  // the star, by a point of it
        view->SelectAll();         // at the point level, every point: the box and the panel
        ASSERT_TRUE(view->ShapePanelOpen());
        const int32_t top = Scene().GetUndoHistory().Top();
        view->EditorHitTest(qvPoint(titleX, titleY));
        EXPECT_EQ(view->HitKind(), V::kHitPanel);
        Drag(*view, titleX, titleY, titleX + 5, titleY);
        Drag(*view, titleX + 5, titleY, titleX, titleY);  // and back, for the next level
        view->EditorHitTest(qvPoint(restX, restY));
        EXPECT_EQ(view->HitKind(), V::kHitPanelRest);
        Click(*view, restX, restY);
        EXPECT_EQ(Scene().GetUndoHistory().Top(), top) << "the panel moved, the outlines did not";
        const auto [x, y] = Knob(3, view->ShapeSliderValue(3));
        Drag(*view, x, y, x + 6, y);
        EXPECT_EQ(Scene().GetUndoHistory().Top(), top + 1) << "a knob drag changes the shape";
    }
}

TEST_F(VectorEditorShapePanel, ScreenshotOfAStarWithItsPanel) {
    CompositeCurve2& star = DrawStar();
    const auto [x, y] = Knob(4, view->ShapeSliderValue(4));
    Drag(*view, x, y, x - 40, y);  // a shallower valley
    EXPECT_EQ(star.shapeType, CompositeCurve2::STAR);
    qvEvent paint;
    view->Draw(paint);
    EXPECT_TRUE(SaveWindowScreenshot(view->GetNativeHandle(), OutputFolder() + "/vector-editor-star-panel.png"));
}

}  // namespace
