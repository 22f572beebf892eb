// The vector editor's Corner and Pencil tools through the view's window: a drag from an
// anchor gives it a rounding of the dragged radius, a click repeats it, a press on the
// rounding circle grabs the corner, parametric shapes are converted first; the Pencil
// records a stroke (Shift keeps it on a line) and fits it into an outline.

#include "VectorEditorFixture.h"

#include "ui/views/DravSceneViewVector.h"

#include "extrude/ObjectX.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/InputProfile2.h"
#include "objects/Profile.h"

#include "platform/win/WindowInput.h"
#include "platform/win/Win32Windows.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace viewtest;

namespace {

class VectorEditorTools : public VectorEditorFixture {
protected:
    // A closed square of the Pen from (-50, -50) to (50, 50).
    void DrawSquare() {
        DrawWithPen({{100, 150}, {200, 150}, {200, 50}, {100, 50}, {100, 150}});
        ASSERT_EQ(view->EditedOutline()->closed, 1);
    }
    void Corner(int32_t subTool) { view->SetEditorTool(DravSceneViewVector::kToolCorner, subTool); }
    InputProfile2& Outlines() { return *view->EditedObject()->ShapeProfile()->Outline(); }
    // The anchors of the outline at a scene position (the closing anchor and its twin too).
    std::vector<CurvePoint*> AnchorsAt(double x, double y) {
        std::vector<CurvePoint*> out;
        for (CompositeCurve2& outline : Outlines().outlines)
            for (Curve2& curve : outline.curves)
                for (int32_t i = 0; i < curve.PointCount(); ++i)
                    if (CurvePoint& p = curve.PointAt(i); p.IsAnchor() && std::fabs(p.x - x) < 1e-6 && std::fabs(p.y - y) < 1e-6) out.push_back(&p);
        return out;
    }
    // Press, a move to every point (each delivered), release; Shift held from step shiftFrom.
    void Gesture(const std::vector<std::pair<int, int>>& path, size_t shiftFrom = 0) {
        int sx = 0, sy = 0;
        view->GetScreenPosition(sx, sy);
        DefaultHeadlessUIServices().AdvanceTickCount(1000);
        SimulateMouse(MouseAction::Move, sx + path[0].first, sy + path[0].second);
        SimulateMouse(MouseAction::LeftDown, sx + path[0].first, sy + path[0].second);
        Pump();
        for (size_t i = 1; i < path.size(); ++i) {
            if (shiftFrom != 0 && i == shiftFrom) SetKeyStateDown(VK_SHIFT, true);
            SimulateMouse(MouseAction::Move, sx + path[i].first, sy + path[i].second);
            Pump();
        }
        strokeAtRelease = view->PencilStroke();
        SimulateMouse(MouseAction::LeftUp, sx + path.back().first, sy + path.back().second);
        Pump();
        if (shiftFrom != 0) SetKeyStateDown(VK_SHIFT, false);
    }
    Point2Array strokeAtRelease;
};

TEST_F(VectorEditorTools, CornerDragSetsTheRadiusAndAClickRepeatsIt) {
    DrawSquare();
    Corner(DravSceneViewVector::kSubToolRoundCorner);
    // Dragged 40 pixels out from the top-right anchor: a rounding of 40 on it and its handles.
    Gesture({{200, 50}, {210, 50}, {225, 50}, {240, 50}});
    for (CurvePoint* p : AnchorsAt(50, 50)) {
        EXPECT_EQ(p->pCornerType, CurvePoint::ROUND);
        EXPECT_DOUBLE_EQ(p->pCornerRadius, 40.0);
    }
    EXPECT_TRUE(Outlines().PointModification());
    // A click on another anchor gives it the same treatment.
    Click(*view, 100, 50);
    for (CurvePoint* p : AnchorsAt(-50, 50)) {
        EXPECT_EQ(p->pCornerType, CurvePoint::ROUND);
        EXPECT_DOUBLE_EQ(p->pCornerRadius, 40.0);
    }
    // Out and back to within 5 pixels takes the treatment off.
    Gesture({{100, 150}, {120, 150}, {140, 150}, {103, 150}});
    for (CurvePoint* p : AnchorsAt(-50, -50)) {
        EXPECT_EQ(p->pCornerType, CurvePoint::NONE);
        EXPECT_EQ(p->pCornerRadius, 0.0);
    }
}

TEST_F(VectorEditorTools, PressOnTheRoundingCircleGrabsTheCorner) {
    struct Case {
        const char* name;
        int x;        // press at (x, 50), the anchor at pixel (200, 50) rounded by 40
        int16_t type; // the anchor's treatment after a Point Bevel click there
    };
    const Case cases[] = {
        {"2 pixels outside the circle", 242, CurvePoint::BEVEL},
        {"4 pixels outside the circle", 244, CurvePoint::ROUND},
    };
    for (const Case& c : cases) {
        DrawSquare();
        Corner(DravSceneViewVector::kSubToolRoundCorner);
        Gesture({{200, 50}, {220, 50}, {240, 50}});
        ASSERT_EQ(AnchorsAt(50, 50)[0]->pCornerType, CurvePoint::ROUND) << c.name;
        Corner(DravSceneViewVector::kSubToolBevelCorner);
        Click(*view, c.x, 50);
        EXPECT_EQ(AnchorsAt(50, 50)[0]->pCornerType, c.type) << c.name;
        EXPECT_DOUBLE_EQ(AnchorsAt(50, 50)[0]->pCornerRadius, 40.0) << c.name;
    }
}

TEST_F(VectorEditorTools, DeleteKeyTakesCornersOff) {
    DrawSquare();
    Corner(DravSceneViewVector::kSubToolRoundCorner2);
    Gesture({{200, 50}, {220, 50}, {230, 50}});
    ASSERT_EQ(AnchorsAt(50, 50)[0]->pCornerType, CurvePoint::ROUND2);
    SimulateKeyStroke(VK_DELETE);
    Pump();
    ASSERT_NE(view->EditedObject(), nullptr);
    for (CurvePoint* p : AnchorsAt(50, 50)) {
        EXPECT_EQ(p->pCornerType, CurvePoint::NONE);
        EXPECT_EQ(p->pCornerRadius, 0.0);
    }
    EXPECT_EQ(Outlines().outlines.Count(), 1);
}

TEST_F(VectorEditorTools, CornerOnAParametricShapeOffersToConvertIt) {
    struct Case {
        int answer;
        bool converted;
    };
    SetAlertsSuppressed(false);
    for (const Case c : {Case{2, false}, Case{1, true}}) {
        view->DeselectAll();
        view->SetEditorTool(DravSceneViewVector::kToolShape, DravSceneViewVector::kSubToolSquare + 6);  // star
        Drag(*view, 100, 50, 200, 150);
        ASSERT_EQ(Outlines().outlines[0].shapeType, CompositeCurve2::STAR);
        Corner(DravSceneViewVector::kSubToolRoundCorner);
        const size_t alerts = DefaultHeadlessUIServices().Alerts().size();
        DefaultHeadlessUIServices().QueueAlertAnswer(c.answer);
        Click(*view, 150, 50);  // the star's top point
        ASSERT_EQ(DefaultHeadlessUIServices().Alerts().size(), alerts + 1);
        EXPECT_NE(DefaultHeadlessUIServices().Alerts().back().message.find("convert it to outlines"),
                  std::string::npos);
        EXPECT_EQ(Outlines().outlines[0].shapeType == CompositeCurve2::CUSTOM, c.converted) << c.answer;
    }
    SetAlertsSuppressed(true);
}

TEST_F(VectorEditorTools, PencilStrokeBecomesAnOutlineOfANewObject) {
    for (int tightness : {1, 50, 100}) {
        view->DeselectAll();
        view->SetEditorTool(DravSceneViewVector::kToolPencil, DravSceneViewVector::kSubToolPencil);
        view->SetPencilTightness(tightness);
        std::vector<std::pair<int, int>> path;
        for (int i = 0; i <= 40; ++i) {
            const double t = i / 40.0;
            path.push_back({50 + 5 * i, static_cast<int>(std::lround(100 - 50 * std::sin(t * M_PI)))});
        }
        Gesture(path);
        ASSERT_NE(view->EditedObject(), nullptr) << tightness;
        ASSERT_EQ(Outlines().outlines.Count(), 1) << tightness;
        const std::vector<Point2> points = Points(Outlines().outlines[0]);
        ASSERT_GE(points.size(), 2u) << tightness;
        // The fitted curve runs from the stroke's start to its end through its top.
        EXPECT_NEAR(points.front().x, -100.0, 1.0) << tightness;
        EXPECT_NEAR(points.back().x, 100.0, 1.0) << tightness;
        EXPECT_NEAR(points.back().y, 0.0, 1.0) << tightness;
        double top = -1e9;
        for (const Point2& p : points) top = std::max(top, p.y);
        EXPECT_GT(top, 40.0) << tightness;
        EXPECT_TRUE(view->BoxShown()) << tightness;
        EXPECT_EQ(view->PencilStroke().Count(), 0) << tightness;
    }
}

TEST_F(VectorEditorTools, PencilShiftKeepsTheStrokeOnALine) {
    view->SetEditorTool(DravSceneViewVector::kToolPencil, DravSceneViewVector::kSubToolPencil);
    // Shift goes down at the fourth point (100, 110): the rest keeps that point's height.
    Gesture({{50, 100}, {70, 105}, {90, 108}, {100, 110}, {130, 118}, {160, 104}, {200, 112}}, 4);
    ASSERT_GE(strokeAtRelease.Count(), 7);
    const Point2 anchor = SceneAt(100, 110);
    bool afterAnchor = false;
    for (int32_t i = 0; i < strokeAtRelease.Count(); ++i) {
        const Point2& p = strokeAtRelease[i];
        if (afterAnchor) {
            EXPECT_DOUBLE_EQ(p.y, anchor.y) << i;
        }
        if (p.x == anchor.x && p.y == anchor.y) afterAnchor = true;
    }
    EXPECT_TRUE(afterAnchor);
    EXPECT_DOUBLE_EQ(strokeAtRelease.Last().x, SceneAt(200, 112).x);
}

TEST_F(VectorEditorTools, PencilClickSelectsAPointAndAStrokeOnAHandleScales) {
    DrawSquare();
    view->SetEditorTool(DravSceneViewVector::kToolPencil, DravSceneViewVector::kSubToolPencil);
    Click(*view, 200, 50);
    ASSERT_NE(view->HitPoint(), nullptr);
    EXPECT_NE(view->HitPoint()->selected, 0);
    EXPECT_EQ(Outlines().outlines.Count(), 1);
    // The whole square selected with its box: a stroke from the top-right corner handle
    // scales it instead of drawing.
    view->SetEditorTool(DravSceneViewVector::kToolArrow, DravSceneViewVector::kSubToolObjectSelect);
    Click(*view, 150, 150);
    ASSERT_TRUE(view->BoxShown());
    view->SetEditorTool(DravSceneViewVector::kToolPencil, DravSceneViewVector::kSubToolPencil);
    ASSERT_TRUE(view->BoxShown());
    Gesture({{200, 50}, {210, 40}, {225, 25}});
    EXPECT_EQ(Outlines().outlines.Count(), 1);
    EXPECT_EQ(AnchorsAt(75, 75).size() + AnchorsAt(-50, -50).size(), 3u);  // scaled about the far corner
}

TEST_F(VectorEditorTools, HeldCtrlLendsASelectionToolWhileThePointerIsOverTheView) {
    using V = DravSceneViewVector;
    struct Case {
        const char* name;
        int32_t tool, subTool;
        bool shift;
        int32_t heldTool, heldSubTool;
    };
    const Case cases[] = {
        {"pen", V::kToolPen, V::kSubToolBezierPen, false, V::kToolArrow, V::kSubToolPointSelect},
        {"pencil", V::kToolPencil, V::kSubToolPencil, false, V::kToolArrow, V::kSubToolPointSelect},
        {"pencil with shift", V::kToolPencil, V::kSubToolPencil, true, V::kToolArrow, V::kSubToolPathSelect},
        {"corner", V::kToolCorner, V::kSubToolRoundCorner, false, V::kToolArrow, V::kSubToolPointSelect},
        {"shape", V::kToolShape, V::kSubToolSquare, false, V::kToolArrow, V::kSubToolPointSelect},
        {"shape with shift", V::kToolShape, V::kSubToolGear, true, V::kToolPen, V::kSubToolSubtractPoint},
        {"text", V::kToolText, V::kSubToolTextBlock, false, V::kToolArrow, V::kSubToolPointSelect},
        {"object selection", V::kToolArrow, V::kSubToolObjectSelect, false, V::kToolArrow, V::kSubToolPointSelect},
        {"path selection with shift", V::kToolArrow, V::kSubToolPathSelect, true, V::kToolPen,
         V::kSubToolSubtractPoint},
    };
    int sx = 0, sy = 0;
    view->GetScreenPosition(sx, sy);
    SimulateMouse(MouseAction::Move, sx + 20, sy + 20);
    SetKeyboardFocusTo(view.get());
    for (const Case& c : cases) {
        view->SetEditorTool(c.tool, c.subTool);
        SetKeyStateDown(VK_CONTROL, true);
        if (c.shift) SetKeyStateDown(VK_SHIFT, true);
        view->OnIdle();
        EXPECT_EQ(view->GetEditorTool(), c.heldTool) << c.name;
        EXPECT_EQ(view->GetEditorSubTool(), c.heldSubTool) << c.name;
        SetKeyStateDown(VK_SHIFT, false);
        view->OnIdle();
        EXPECT_TRUE(view->GetEditorTool() != c.tool || view->GetEditorSubTool() != c.subTool)
            << c.name << ": Shift alone does not end it";
        SetKeyStateDown(VK_CONTROL, false);
        view->OnIdle();
        EXPECT_EQ(view->GetEditorTool(), c.tool) << c.name;
        EXPECT_EQ(view->GetEditorSubTool(), c.subTool) << c.name;
    }
    // With the pointer off the view, Ctrl lends nothing.
    view->SetEditorTool(V::kToolPen, V::kSubToolBezierPen);
    SimulateMouse(MouseAction::Move, sx - 5, sy - 5);
    SetKeyStateDown(VK_CONTROL, true);
    view->OnIdle();
    SetKeyStateDown(VK_CONTROL, false);
    EXPECT_EQ(view->GetEditorTool(), V::kToolPen);
}

// Shift swaps the Pen's Add and Subtract Point; Alt lends Convert Point to the Pen, the
// Pencil and Point Selection; Ctrl with Shift lends the Pen's Subtract Point. Each key
// going up brings the tool back, and a tool's remembered sub-tool stays.
TEST_F(VectorEditorTools, HeldShiftAltAndCtrlSwitchThePenSubTools) {
    using V = DravSceneViewVector;
    struct Case {
        const char* name;
        int32_t tool, subTool;
        int key, secondKey;
        int32_t heldTool, heldSubTool;
    };
    const Case cases[] = {
        {"Shift on Add Point", V::kToolPen, V::kSubToolAddPoint, VK_SHIFT, 0, V::kToolPen, V::kSubToolSubtractPoint},
        {"Shift on Subtract Point", V::kToolPen, V::kSubToolSubtractPoint, VK_SHIFT, 0, V::kToolPen,
         V::kSubToolAddPoint},
        {"Shift on the Bezier Pen", V::kToolPen, V::kSubToolBezierPen, VK_SHIFT, 0, V::kToolPen, V::kSubToolBezierPen},
        {"Alt on the Pen", V::kToolPen, V::kSubToolBezierPen, VK_MENU, 0, V::kToolPen, V::kSubToolConvertPoint},
        {"Alt on the Pencil", V::kToolPencil, V::kSubToolPencil, VK_MENU, 0, V::kToolPen, V::kSubToolConvertPoint},
        {"Alt on Point Selection", V::kToolArrow, V::kSubToolPointSelect, VK_MENU, 0, V::kToolPen,
         V::kSubToolConvertPoint},
        {"Alt on Path Selection", V::kToolArrow, V::kSubToolPathSelect, VK_MENU, 0, V::kToolArrow,
         V::kSubToolPathSelect},
        {"Ctrl and Shift on the Pen", V::kToolPen, V::kSubToolBezierPen, VK_CONTROL, VK_SHIFT, V::kToolPen,
         V::kSubToolSubtractPoint},
    };
    int sx = 0, sy = 0;
    view->GetScreenPosition(sx, sy);
    SimulateMouse(MouseAction::Move, sx + 20, sy + 20);
    SetKeyboardFocusTo(view.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->SetEditorTool(c.tool, c.subTool);
        SetKeyStateDown(c.key, true);
        view->OnIdle();
        if (c.secondKey != 0) {
            SetKeyStateDown(c.secondKey, true);
            view->OnIdle();
        }
        EXPECT_EQ(view->GetEditorTool(), c.heldTool);
        EXPECT_EQ(view->GetEditorSubTool(), c.heldSubTool);
        if (c.secondKey != 0) SetKeyStateDown(c.secondKey, false);
        SetKeyStateDown(c.key, false);
        view->OnIdle();
        EXPECT_EQ(view->GetEditorTool(), c.tool);
        EXPECT_EQ(view->GetEditorSubTool(), c.subTool);
    }
    // Alt+Delete keeps the lent tool until Alt goes up.
    view->SetEditorTool(V::kToolPen, V::kSubToolBezierPen);
    SetKeyStateDown(VK_MENU, true);
    view->OnIdle();
    SimulateKeyStroke(VK_DELETE);
    Pump();
    SetKeyStateDown(VK_MENU, false);
    view->OnIdle();
    EXPECT_EQ(view->GetEditorSubTool(), V::kSubToolBezierPen);
    // The lent tool leaves the remembered sub-tools alone: v brings back Path Selection.
    view->SetEditorTool(V::kToolPen, V::kSubToolBezierPen);
    SimulateKeyStroke('V');
    Pump();
    EXPECT_EQ(view->GetEditorSubTool(), V::kSubToolPathSelect);
}

TEST_F(VectorEditorTools, LetterKeysChooseAndCycleTheTools) {
    using V = DravSceneViewVector;
    struct Case {
        int32_t tool, subTool;  // before the key
        int key;
        int32_t expectedTool, expectedSubTool;
    };
    const Case cases[] = {
        {V::kToolPen, V::kSubToolBezierPen, 'a', V::kToolArrow, V::kSubToolPointSelect},
        {V::kToolPen, V::kSubToolBezierPen, 'N', V::kToolPencil, V::kSubToolPencil},
        {V::kToolPen, V::kSubToolBezierPen, 'o', V::kToolArrow, V::kSubToolPathSelect},
        {V::kToolArrow, V::kSubToolObjectSelect, 'v', V::kToolArrow, V::kSubToolPathSelect},
        {V::kToolArrow, V::kSubToolPointSelect, 'v', V::kToolArrow, V::kSubToolObjectSelect},
        {V::kToolCorner, V::kSubToolRoundCorner2, 'c', V::kToolCorner, V::kSubToolBevelCorner},
        {V::kToolShape, 60, 's', V::kToolShape, V::kSubToolGear},
        {V::kToolShape, V::kSubToolGear, 's', V::kToolShape, V::kSubToolSquare},
        {V::kToolArrow, V::kSubToolPathSelect, 'p', V::kToolPen, V::kSubToolBezierPen},
        // Away from a tool, its key brings it back with the sub-tool it had last (the
        // shape tool's gear from the case above).
        {V::kToolPen, V::kSubToolBezierPen, 's', V::kToolShape, V::kSubToolSquare},
        {V::kToolShape, 55, 'v', V::kToolArrow, V::kSubToolPathSelect},
        // Upper-case C, S and V are not the tools' keys.
        {V::kToolPen, V::kSubToolBezierPen, 'S', V::kToolPen, V::kSubToolBezierPen},
        // p walks the pen's sub-tools in the shelf's order.
        {V::kToolPen, V::kSubToolBezierPen, 'p', V::kToolPen, V::kSubToolAutoPen},
        {V::kToolPen, V::kSubToolAutoPen, 'p', V::kToolPen, V::kSubToolAddPoint},
        {V::kToolPen, V::kSubToolAddPoint, 'p', V::kToolPen, V::kSubToolSubtractPoint},
        {V::kToolPen, V::kSubToolSubtractPoint, 'p', V::kToolPen, V::kSubToolConvertPoint},
        {V::kToolPen, V::kSubToolConvertPoint, 'p', V::kToolPen, V::kSubToolBezierPen},
        // t the Text tool; the camera tools the drawing panel offers (Dolly, Zoom, Hand for
        // Track); Roll is not offered.
        {V::kToolPen, V::kSubToolBezierPen, 't', 18, 62},
        {V::kToolPen, V::kSubToolBezierPen, 'd', 8, -1},
        {V::kToolPen, V::kSubToolBezierPen, 'Z', 9, -1},
        {V::kToolPen, V::kSubToolBezierPen, 'm', 7, -1},
        {V::kToolPen, V::kSubToolBezierPen, 'r', V::kToolPen, V::kSubToolBezierPen},
    };
    SetKeyboardFocusTo(view.get());
    for (const Case& c : cases) {
        view->SetEditorTool(c.tool, c.subTool);
        // Keys arrive as their characters: an upper-case letter with Shift held.
        const bool upper = std::isupper(c.key) != 0;
        if (upper) SetKeyStateDown(VK_SHIFT, true);
        SimulateKeyStroke(std::toupper(c.key));
        Pump();
        if (upper) SetKeyStateDown(VK_SHIFT, false);
        EXPECT_EQ(view->GetEditorTool(), c.expectedTool) << char(c.key);
        EXPECT_EQ(view->GetEditorSubTool(), c.expectedSubTool) << char(c.key);
    }
}

}  // namespace
