// The Pen's sub-tools through the vector editor's window: Add Point splits the path under
// the press, Subtract Point removes the anchor under it, Convert Point drags a smooth pair of
// handles out of a corner (a click leaves the corner), and the Auto-Curve Pen draws an
// outline whose handles follow its anchors, asking before it goes on with a Bezier outline.

#include "VectorEditorFixture.h"

#include "ui/views/DravSceneViewVector.h"

#include "extrude/ObjectX.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/InputProfile2.h"
#include "objects/Profile.h"
#include "scene/UndoHistory.h"

#include <cmath>
#include <vector>

using namespace viewtest;

namespace {

using V = DravSceneViewVector;

class VectorEditorPenTools : public VectorEditorFixture {
protected:
    // An open Pen line through the given x pixels at pixel height 150 (scene y -50).
    void DrawLine(std::initializer_list<int> xs) {
        view->DeselectAll();
        view->SetEditorTool(V::kToolPen, V::kSubToolBezierPen);
        for (int x : xs) Click(*view, x, 150);
    }
    InputProfile2& Outlines() { return *view->EditedObject()->ShapeProfile()->Outline(); }
    // The anchors of the first outline, each once.
    std::vector<Point2> Anchors() {
        std::vector<Point2> out;
        for (const Curve2& curve : Outlines().outlines[0].curves)
            for (int32_t i = 0; i < curve.PointCount(); ++i) {
                const CurvePoint& p = curve.PointAt(i);
                if (!p.IsAnchor()) continue;
                if (out.empty() || std::hypot(out.back().x - p.x, out.back().y - p.y) > 1e-9)
                    out.push_back(p.XY());
            }
        return out;
    }
    // The handles lying around the anchor at (x, y).
    std::vector<const CurvePoint*> HandlesOf(double x, double y) {
        std::vector<const CurvePoint*> out;
        for (const Curve2& curve : Outlines().outlines[0].curves) {
            for (int32_t i = 0; i < curve.PointCount(); ++i) {
                const CurvePoint& p = curve.PointAt(i);
                if (p.IsAnchor() || curve.type != Curve2::Bezier) continue;
                // Handle 1 belongs to the curve's first anchor, handle 2 to its last.
                const CurvePoint& owner = curve.PointAt(i == 1 ? 0 : curve.PointCount() - 1);
                if (std::hypot(owner.x - x, owner.y - y) < 1e-9) out.push_back(&p);
            }
        }
        return out;
    }
};

TEST_F(VectorEditorPenTools, AddPointSplitsThePathAndMovesPoints) {
    DrawLine({50, 250});  // (-100, -50) .. (100, -50)
    view->SetEditorTool(V::kToolPen, V::kSubToolAddPoint);
    Click(*view, 150, 150);
    std::vector<Point2> anchors = Anchors();
    ASSERT_EQ(anchors.size(), 3u);
    EXPECT_NEAR(anchors[1].x, 0.0, 1e-6);
    EXPECT_NEAR(anchors[1].y, -50.0, 1e-6);
    // On a point the press takes it for the drag.
    Drag(*view, 250, 150, 250, 120);
    anchors = Anchors();
    ASSERT_EQ(anchors.size(), 3u);
    EXPECT_NEAR(anchors[2].x, 100.0, 1e-6);
    EXPECT_NEAR(anchors[2].y, -20.0, 1e-6);
    // Off the path nothing is added.
    Click(*view, 150, 60);
    EXPECT_EQ(Anchors().size(), 3u);
}

TEST_F(VectorEditorPenTools, SubtractPointRemovesTheAnchorAndKeepsTheOpenEndSelected) {
    DrawLine({50, 150, 250});
    view->SetEditorTool(V::kToolPen, V::kSubToolSubtractPoint);
    Click(*view, 150, 150);
    const std::vector<Point2> anchors = Anchors();
    ASSERT_EQ(anchors.size(), 2u);
    EXPECT_NEAR(anchors[0].x, -100.0, 1e-9);
    EXPECT_NEAR(anchors[1].x, 100.0, 1e-9);
    EXPECT_NE(Outlines().outlines[0].LastAnchor()->selected, 0) << "drawing goes on from the open end";
    const int beeps = DefaultHeadlessUIServices().BeepCount();
    Click(*view, 150, 60);
    EXPECT_EQ(DefaultHeadlessUIServices().BeepCount(), beeps + 1) << "nothing under the press";
    EXPECT_EQ(Anchors().size(), 2u);
}

// Dragging 40 pixels right from a corner anchor pulls its outgoing handle there and mirrors
// the incoming one; a drag under 5 pixels leaves a corner.
TEST_F(VectorEditorPenTools, ConvertPointDragsOutASmoothPairOfHandles) {
    struct Case {
        const char* name;
        int dragX;
        double outX, inX;  // scene x of the outgoing and incoming handle (anchor at 0)
    };
    const Case cases[] = {{"drag 40 pixels", 40, 40.0, -40.0}, {"a click", 3, 0.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawLine({50, 150, 250});
        view->SetEditorTool(V::kToolPen, V::kSubToolConvertPoint);
        Drag(*view, 150, 150, 150 + c.dragX, 150);
        std::vector<const CurvePoint*> handles = HandlesOf(0.0, -50.0);
        ASSERT_EQ(handles.size(), 2u);
        // The incoming handle ends the first segment, the outgoing one starts the second.
        EXPECT_NEAR(handles[0]->x, c.inX, 1e-6);
        EXPECT_NEAR(handles[1]->x, c.outX, 1e-6);
        EXPECT_NEAR(handles[1]->y, -50.0, 1e-6);
        EXPECT_EQ(handles[1]->pType, CurvePoint::HANDLE_FIXED);
        EXPECT_EQ(Anchors().size(), 3u);
    }
    // Convert Point on a handle breaks the pair: the other handle stays.
    view->SetEditorTool(V::kToolPen, V::kSubToolConvertPoint);
    Drag(*view, 150, 150, 190, 150);
    Drag(*view, 190, 150, 190, 110);
    std::vector<const CurvePoint*> handles = HandlesOf(0.0, -50.0);
    ASSERT_EQ(handles.size(), 2u);
    EXPECT_NEAR(handles[1]->y, -10.0, 1e-6);
    EXPECT_EQ(handles[1]->pType, CurvePoint::HANDLE_BROKEN);
    EXPECT_NEAR(handles[0]->x, -40.0, 1e-6);
    EXPECT_NEAR(handles[0]->y, -50.0, 1e-6);
}

TEST_F(VectorEditorPenTools, TheAutoCurvePenDrawsACurveThroughItsAnchors) {
    view->DeselectAll();
    view->SetEditorTool(V::kToolPen, V::kSubToolAutoPen);
    const int clicks[][2] = {{50, 150}, {250, 150}, {150, 30}, {50, 150}};
    for (const auto& c : clicks) Click(*view, c[0], c[1]);
    ASSERT_TRUE(Outlines().AutoHandle());
    CompositeCurve2& outline = Outlines().outlines[0];
    EXPECT_EQ(outline.closed, 1);
    EXPECT_EQ(outline.curves.Count(), 3) << "one segment per side";
    // The handles follow the anchors: the top anchor's pair is level, off the anchor.
    std::vector<const CurvePoint*> top = HandlesOf(0.0, 70.0);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_GT(std::fabs(top[0]->x), 1.0);
    EXPECT_NEAR(top[0]->y, 70.0, 1e-6);
    EXPECT_NEAR(top[1]->y, 70.0, 1e-6);
}

// Going on with an outline of the other kind asks first; the press adds no anchor.
TEST_F(VectorEditorPenTools, APenOfTheOtherCurveKindAsksBeforeConverting) {
    struct Case {
        const char* name;
        int32_t answer;
        bool autoCurve;   // the outline's kind afterwards
        int32_t subTool;  // the pen afterwards
        int32_t undoSteps;
    };
    const Case cases[] = {{"Yes", 1, true, V::kSubToolAutoPen, 1}, {"No", 2, false, V::kSubToolBezierPen, 0}};
    SetAlertsSuppressed(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawLine({50, 250});
        view->SetEditorTool(V::kToolPen, V::kSubToolAutoPen);
        DefaultHeadlessUIServices().QueueAlertAnswer(c.answer);
        const size_t alerts = DefaultHeadlessUIServices().Alerts().size();
        const int32_t undo = Scene().GetUndoHistory().Top();
        Click(*view, 150, 60);
        EXPECT_EQ(DefaultHeadlessUIServices().Alerts().size(), alerts + 1);
        EXPECT_EQ(Outlines().AutoHandle(), c.autoCurve);
        EXPECT_EQ(view->GetEditorSubTool(), c.subTool);
        EXPECT_EQ(Scene().GetUndoHistory().Top() - undo, c.undoSteps);
        EXPECT_EQ(Anchors().size(), 2u);
    }
    SetAlertsSuppressed(true);
}

}  // namespace
