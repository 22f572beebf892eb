// The vector editor's transform box and Selection tool through the view's window: the hit
// test finds every handle, box drags move, scale and turn the outline's points from where
// they were at the press, and the Shape tool's drags give the expected outlines.

#include "VectorEditorFixture.h"

#include "ui/views/DravSceneViewVector.h"

#include "extrude/ObjectX.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/InputProfile2.h"
#include "objects/Profile.h"
#include "scene/BoundingBox.h"
#include "toolkit/qvEvent.h"

#include "platform/win/WindowPresentation.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace viewtest;

namespace {

using VectorEditorSelect = VectorEditorFixture;

TEST_F(VectorEditorSelect, HitTestFindsEveryPartOfTheBox) {
    DrawSquare();
    ASSERT_TRUE(view->BoxShown());
    struct Case {
        int x, y, kind;
    };
    const Case cases[] = {
        {100, 50, 1},  {103, 53, 1},  {200, 50, 2},  {100, 150, 3}, {200, 150, 4},  // corners
        {150, 50, 5},  {200, 100, 6}, {100, 100, 7}, {150, 150, 8},                 // edges
        {130, 120, 9}, {150, 100, 10}, {150, 30, 11},                               // inside, pivot, turn
        {95, 44, 0},   {260, 180, 0}, {150, 12, 0},                                 // outside
    };
    for (const Case& c : cases) {
        view->EditorHitTest(qvPoint(c.x, c.y));
        EXPECT_EQ(view->HitKind(), c.kind) << c.x << "," << c.y;
    }
    // A corner on an anchor: the hit holds both the outline point and the handle.
    view->EditorHitTest(qvPoint(100, 150));
    EXPECT_EQ(view->HitKind(), 3);
    EXPECT_NE(view->HitOutline(), nullptr);
}

TEST_F(VectorEditorSelect, BoxDragsMoveScaleAndTurnTheOutline) {
    using Map = std::function<Point2(Point2)>;
    struct Case {
        const char* name;
        int x0, y0, x1, y1, key;
        Map expected;
    };
    const double r = std::sqrt(0.5);
    const Case cases[] = {
        {"move", 130, 120, 160, 90, 0, [](Point2 p) { return Point2{p.x + 30, p.y + 30}; }},
        {"corner", 200, 150, 240, 190, 0,
         [](Point2 p) { return Point2{-50 + (p.x + 50) * 1.4, 50 + (p.y - 50) * 1.4}; }},
        {"corner about pivot", 200, 150, 240, 190, VK_MENU, [](Point2 p) { return Point2{p.x * 1.4, p.y * 1.4}; }},
        {"corner keeps proportions", 200, 150, 250, 170, VK_SHIFT,
         [](Point2 p) { return Point2{-50 + (p.x + 50) * 1.5, 50 + (p.y - 50) * 1.5}; }},
        {"edge", 200, 100, 250, 130, 0, [](Point2 p) { return Point2{-50 + (p.x + 50) * 1.5, p.y}; }},
        {"edge ignores shift", 200, 100, 250, 130, VK_SHIFT,
         [](Point2 p) { return Point2{-50 + (p.x + 50) * 1.5, p.y}; }},
        {"turn", 150, 30, 80, 100, 0, [](Point2 p) { return Point2{-p.y, p.x}; }},
        {"turn snapped", 150, 30, 115, 39, VK_SHIFT,
         [r](Point2 p) { return Point2{(p.x - p.y) * r, (p.x + p.y) * r}; }},
        {"pivot", 150, 100, 170, 100, 0, [](Point2 p) { return p; }},
    };
    for (const Case& c : cases) {
        DrawSquare();
        CompositeCurve2* outline = view->EditedOutline();
        const std::vector<Point2> before = Points(*outline);
        Drag(*view, c.x0, c.y0, c.x1, c.y1, c.key);
        const std::vector<Point2> after = Points(*outline);
        ASSERT_EQ(after.size(), before.size()) << c.name;
        for (size_t i = 0; i < before.size(); ++i) {
            const Point2 want = c.expected(before[i]);
            EXPECT_NEAR(after[i].x, want.x, 1e-4) << c.name << " point " << i;
            EXPECT_NEAR(after[i].y, want.y, 1e-4) << c.name << " point " << i;
        }
    }
    // The pivot drag moved only the pivot.
    EXPECT_NEAR(view->Pivot().x, 20.0, 1e-9);
    EXPECT_NEAR(view->Pivot().y, 0.0, 1e-9);
}

TEST_F(VectorEditorSelect, NudgesMoveTheSelectionAndItsPivot) {
    struct Case {
        int32_t direction;
        bool shift, alt;
        Point2 offset;
        bool pivotMoves;
    };
    const Case cases[] = {
        {0, false, false, {-1, 0}, true}, {1, true, false, {10, 0}, true},
        {2, false, true, {0, 0.1}, false}, {3, false, false, {0, -1}, true},
    };
    for (const Case& c : cases) {
        DrawSquare();
        CompositeCurve2* outline = view->EditedOutline();
        const std::vector<Point2> before = Points(*outline);
        view->TransformSelection(c.direction, c.shift, c.alt);
        const std::vector<Point2> after = Points(*outline);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_NEAR(after[i].x, before[i].x + c.offset.x, 1e-9) << c.direction;
            EXPECT_NEAR(after[i].y, before[i].y + c.offset.y, 1e-9) << c.direction;
        }
        EXPECT_NEAR(view->Pivot().x, c.pivotMoves ? c.offset.x : 0.0, 1e-9) << c.direction;
        EXPECT_NEAR(view->Pivot().y, c.pivotMoves ? c.offset.y : 0.0, 1e-9) << c.direction;
    }
}

TEST_F(VectorEditorSelect, PressesSelectAndDeselectOutlines) {
    DrawSquare();
    ShowDrawnObjects();
    ObjectX* object = view->EditedObject();
    Click(*view, 260, 180);  // nothing under the press
    EXPECT_FALSE(view->BoxShown());
    EXPECT_TRUE(view->SelectedOutlines().empty());
    Click(*view, 200, 50);  // an anchor selects its outline
    ASSERT_EQ(view->SelectedOutlines().size(), 1u);
    EXPECT_EQ(view->SelectedOutlines()[0], &object->ShapeProfile()->Outline()->outlines[0]);
    EXPECT_TRUE(view->BoxShown());
    EXPECT_EQ(view->EditedObject(), object);

    // The screenshot: the square turned by 30 degrees in its turned box, then moved.
    Drag(*view, 150, 30, static_cast<int>(150 - 70 * std::sin(M_PI / 6)),
         static_cast<int>(100 - 70 * std::cos(M_PI / 6)));
    Drag(*view, 140, 110, 120, 120);
    qvEvent paint;
    view->Draw(paint);
    EXPECT_TRUE(SaveWindowScreenshot(view->GetNativeHandle(), OutputFolder() + "/vector-editor-box.png"));
}

// Among the vector objects the view shows, a press on another one's outline or point makes
// it the edited object and the scene's selection.
TEST_F(VectorEditorSelect, APressOnAnotherShownObjectEditsIt) {
    DrawWithPen({{30, 150}, {100, 150}, {100, 80}, {30, 80}, {30, 150}});
    ObjectX* left = view->EditedObject();
    DrawWithPen({{200, 150}, {270, 150}, {270, 80}, {200, 80}, {200, 150}});
    ObjectX* right = view->EditedObject();
    ASSERT_NE(left, right);
    view->SetShownMembers({left, right}, false);
    view->SetEditorTool(DravSceneViewVector::kToolArrow, DravSceneViewVector::kSubToolPathSelect);
    struct Case {
        const char* name;
        int x, y;
        ObjectX* edited;
    };
    const Case cases[] = {{"the left square's edge", 65, 150, left},
                          {"the right square's corner", 270, 80, right},
                          {"empty space drops the whole selection", 150, 190, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Click(*view, c.x, c.y);
        EXPECT_EQ(view->EditedObject(), c.edited);
        ASSERT_EQ(Scene().SelectionCount(), c.edited != nullptr ? 1 : 0);
        if (c.edited != nullptr) {
            EXPECT_EQ(Scene().GetSelected(0), c.edited);
        }
    }
    EXPECT_TRUE(view->SelectedOutlines().empty()) << "the press on empty space let go of the outline";
    EXPECT_FALSE(view->BoxShown());
}

// Objects selected in the scene (as the object list selects them) take part in the edit:
// at the object level with all their outlines, at the path level with all of them when none
// is flagged. Objects whose profiles share an angle get one box turned by it, and a turn of
// the box at the object level gives the profiles their new angle.
TEST_F(VectorEditorSelect, TheSceneSelectionTakesPartUnderOneBoxTurnedByItsAngle) {
    DrawWithPen({{30, 150}, {100, 150}, {100, 80}, {30, 80}, {30, 150}});
    ObjectX* left = view->EditedObject();
    DrawWithPen({{200, 150}, {270, 150}, {270, 80}, {200, 80}, {200, 150}});
    ObjectX* right = view->EditedObject();
    ShowDrawnObjects();
    const auto selectBoth = [&] {
        view->DeselectAll();
        Scene().AddToSelection(left, false, false, false);
        Scene().AddToSelection(right, false, false, false);
        view->RebuildSelectionBox(true);
    };
    const auto boxAngle = [&] {
        return std::atan2(view->BoxTransform().m[0][1], view->BoxTransform().m[0][0]) * 180.0 / M_PI;
    };
    for (int32_t level : {DravSceneViewVector::kSubToolObjectSelect, DravSceneViewVector::kSubToolPathSelect}) {
        SCOPED_TRACE(level);
        view->SetEditorTool(DravSceneViewVector::kToolArrow, level);
        selectBoth();
        EXPECT_EQ(view->SelectedOutlines().size(), 2u);
        ASSERT_TRUE(view->BoxShown());
        EXPECT_NEAR(view->BoxCorners()[0].x, -120.0, 1e-9);
        EXPECT_NEAR(view->BoxCorners()[1].x, 120.0, 1e-9);
        EXPECT_NEAR(boxAngle(), 0.0, 1e-9);
    }
    // A shared angle turns the box, which then hugs the outlines in its own frame; angles
    // that differ give an upright box.
    view->SetEditorTool(DravSceneViewVector::kToolArrow, DravSceneViewVector::kSubToolObjectSelect);
    struct Case {
        double leftAngle, rightAngle, box;
    };
    for (const Case c : {Case{30.0, 30.0, 30.0}, Case{30.0, 10.0, 0.0}}) {
        SCOPED_TRACE(c.rightAngle);
        left->ShapeProfile()->Outline()->rotAngle = c.leftAngle;
        right->ShapeProfile()->Outline()->rotAngle = c.rightAngle;
        selectBoth();
        EXPECT_NEAR(boxAngle(), c.box, 1e-9);
        Matrix4 inverse;
        inverse.AssignInverse(view->BoxTransform());
        double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
        for (const CompositeCurve2* outline : view->SelectedOutlines())
            for (const Point2& p : Points(*outline)) {
                Point3 local;
                TransformPoint3(local, inverse, Point3{p.x, p.y, 0.0});
                minX = std::min(minX, local.x), maxX = std::max(maxX, local.x);
                minY = std::min(minY, local.y), maxY = std::max(maxY, local.y);
            }
        EXPECT_NEAR(minX, view->BoxCorners()[0].x, 1e-6);
        EXPECT_NEAR(maxX, view->BoxCorners()[1].x, 1e-6);
        EXPECT_NEAR(minY, view->BoxCorners()[0].y, 1e-6);
        EXPECT_NEAR(maxY, view->BoxCorners()[2].y, 1e-6);
    }
    // Upright again, the rotation handle (20 pixels above the top edge's middle) turns both
    // by 90 degrees about the pivot: the profiles take the angle and the box stays turned.
    left->ShapeProfile()->Outline()->rotAngle = 0.0;
    right->ShapeProfile()->Outline()->rotAngle = 0.0;
    selectBoth();
    EXPECT_NEAR(view->Pivot().y, -15.0, 1e-9);
    Drag(*view, 150, 60, 105, 115);
    EXPECT_TRUE(left->IsSelected());
    EXPECT_TRUE(right->IsSelected());
    // (A turn by dragging carries the rounding of its degree factor.)
    EXPECT_NEAR(left->ShapeProfile()->Outline()->rotAngle, 90.0, 1e-4);
    EXPECT_NEAR(right->ShapeProfile()->Outline()->rotAngle, 90.0, 1e-4);
    EXPECT_NEAR(Points(left->ShapeProfile()->Outline()->outlines[0])[0].x, 35.0, 1e-4) << "(-120, -50) about (0, -15)";
    view->RebuildSelectionBox(true);
    EXPECT_NEAR(boxAngle(), 90.0, 1e-4);

    // The screenshot: both squares turned by numbers to 120 degrees, in their shared box.
    const Point3 pivot = view->Pivot();
    const double r = 30.0 * M_PI / 180.0;
    Matrix4 turn;
    turn.SetIdentity();
    turn.m[0][0] = std::cos(r), turn.m[0][1] = std::sin(r);
    turn.m[1][0] = -std::sin(r), turn.m[1][1] = std::cos(r);
    turn.m[3][0] = pivot.x - pivot.x * std::cos(r) + pivot.y * std::sin(r);
    turn.m[3][1] = pivot.y - pivot.x * std::sin(r) - pivot.y * std::cos(r);
    view->TransformSelection(-1, false, false, &turn, 30.0, 1.0, 1.0);
    EXPECT_NEAR(left->ShapeProfile()->Outline()->rotAngle, 120.0, 1e-4);
    view->RebuildSelectionBox(true);
    EXPECT_NEAR(boxAngle(), 120.0, 1e-4);
    qvEvent paint;
    view->Draw(paint);
    EXPECT_TRUE(SaveWindowScreenshot(view->GetNativeHandle(), OutputFolder() + "/vector-editor-turned-box.png"));
}

// A single parametric shape at the path and point levels is boxed by its own rectangle
// (centre and size from its parameters) turned by its angle about its centre, wherever its
// points lie: a star's valleys and a polygon's flat sides fall short of the rectangle.
TEST_F(VectorEditorSelect, ASingleParametricShapeIsBoxedByItsOwnRectangle) {
    view->DeselectAll();
    view->SetEditorTool(DravSceneViewVector::kToolShape, 59);
    Drag(*view, 150, 100, 110, 70);
    ASSERT_EQ(view->SelectedOutlines().size(), 1u);
    CompositeCurve2& shape = *view->SelectedOutlines()[0];
    struct Case {
        const char* name;
        int32_t type;
        double p1, p2, p3, p4;
    };
    const Case shapes[] = {
        {"rectangle", CompositeCurve2::RECT, 0, 0, 0, 0},
        {"rounded rectangle", CompositeCurve2::ROUND_RECT, 0.3, 0, 0, 0},
        {"ellipse", CompositeCurve2::ELLIPSE, 0, 0, 0, 0},
        {"pentagon", CompositeCurve2::POLY, 5, 0, 0, 0},
        {"five-point star", CompositeCurve2::STAR, 5, 0.6666667, 0, 0},
        {"plus", CompositeCurve2::PLUS, 0.6666667, 0.6666667, 0.5, 0.5},
        {"gear", CompositeCurve2::GEAR, 7, 0.4, 0.75, 0.25},
    };
    for (int32_t level : {DravSceneViewVector::kSubToolPathSelect, DravSceneViewVector::kSubToolPointSelect})
        for (const Case& c : shapes)
            for (double angle : {0.0, 30.0, -115.0}) {
                SCOPED_TRACE(testing::Message() << c.name << " at " << angle << " degrees, sub-tool " << level);
                shape.shapeType = c.type;
                shape.p1 = c.p1, shape.p2 = c.p2, shape.p3 = c.p3, shape.p4 = c.p4;
                shape.shapeX = 12.0, shape.shapeY = -7.0, shape.shapeWidth = 60.0, shape.shapeHeight = 36.0;
                shape.rotAngle = angle;
                shape.RebuildShape();
                view->SetEditorTool(DravSceneViewVector::kToolArrow, level);
                view->RebuildSelectionBox(true);
                ASSERT_TRUE(view->BoxShown());
                const Point3* corners = view->BoxCorners();
                const Matrix4& box = view->BoxTransform();
                // The box's own frame is the shape's: the centre maps to (12, -7), the frame
                // is turned by the shape's angle, and the corners lie 30 by 18 from the centre.
                Point3 centre;
                TransformPoint3(centre, box, Point3{(corners[0].x + corners[1].x) / 2, (corners[0].y + corners[2].y) / 2, 0.0});
                EXPECT_NEAR(centre.x, 12.0, 1e-9);
                EXPECT_NEAR(centre.y, -7.0, 1e-9);
                EXPECT_NEAR(corners[1].x - corners[0].x, 60.0, 1e-9);
                EXPECT_NEAR(corners[2].y - corners[0].y, 36.0, 1e-9);
                EXPECT_NEAR(std::atan2(box.m[0][1], box.m[0][0]) * 180.0 / M_PI, angle, 1e-9);
                EXPECT_NEAR(view->Pivot().x, 12.0, 1e-9);
                EXPECT_NEAR(view->Pivot().y, -7.0, 1e-9);
                // Every anchor lies within the box.
                Matrix4 inverse;
                inverse.AssignInverse(box);
                for (const Curve2& curve : shape.curves)
                    for (int32_t i = 0; i < curve.PointCount(); ++i) {
                        if (!curve.PointAt(i).IsAnchor()) continue;
                        Point3 local;
                        TransformPoint3(local, inverse, Point3{curve.PointAt(i).x, curve.PointAt(i).y, 0.0});
                        EXPECT_GE(local.x, corners[0].x - 1e-6);
                        EXPECT_LE(local.x, corners[1].x + 1e-6);
                        EXPECT_GE(local.y, corners[0].y - 1e-6);
                        EXPECT_LE(local.y, corners[2].y + 1e-6);
                    }
            }
    // The screenshot: a five-point star turned by 30 degrees in its own box.
    shape.shapeType = CompositeCurve2::STAR;
    shape.p1 = 5, shape.p2 = 0.6666667, shape.p3 = shape.p4 = 0;
    shape.shapeWidth = 120.0, shape.shapeHeight = 90.0, shape.rotAngle = 30.0;
    shape.RebuildShape();
    view->SetEditorTool(DravSceneViewVector::kToolArrow, DravSceneViewVector::kSubToolPathSelect);
    view->RebuildSelectionBox(true);
    qvEvent paint;
    view->Draw(paint);
    EXPECT_TRUE(SaveWindowScreenshot(view->GetNativeHandle(), OutputFolder() + "/vector-editor-shape-box.png"));
}

// A scale handle of a turned shape's box sizes the shape in its own frame: the right edge
// of a star turned by -90 degrees (its x axis pointing down the screen) dragged 15 units
// further widens it, its left edge staying where it was.
TEST_F(VectorEditorSelect, AScaleHandleSizesATurnedShapeInItsOwnFrame) {
    view->DeselectAll();
    view->SetEditorTool(DravSceneViewVector::kToolShape, 59);
    Drag(*view, 150, 100, 110, 70);
    ASSERT_EQ(view->SelectedOutlines().size(), 1u);
    CompositeCurve2& shape = *view->SelectedOutlines()[0];
    shape.shapeX = -60.0, shape.shapeY = -7.0, shape.shapeWidth = 60.0, shape.shapeHeight = 36.0;
    shape.rotAngle = -90.0;
    shape.RebuildShape();
    view->SetEditorTool(DravSceneViewVector::kToolArrow, DravSceneViewVector::kSubToolPathSelect);
    view->RebuildSelectionBox(true);
    // The right edge's middle lies 30 along the shape's x axis, below the centre; each drag
    // takes it 15 further, and the second one starts from the box the first one grew.
    struct Step {
        double edgeY, width, centreY;
    };
    for (const Step step : {Step{-37.0, 75.0, -14.5}, Step{-52.0, 90.0, -22.0}}) {
        SCOPED_TRACE(step.width);
        const auto [x, y] = PixelAt(-60.0, step.edgeY);
        view->EditorHitTest(qvPoint(x, y));
        ASSERT_EQ(view->HitKind(), 6);
        Drag(*view, x, y, x, y + 15);
        EXPECT_NEAR(shape.shapeWidth, step.width, 1e-9);
        EXPECT_NEAR(shape.shapeHeight, 36.0, 1e-9);
        EXPECT_NEAR(shape.shapeX, -60.0, 1e-9);
        EXPECT_NEAR(shape.shapeY, step.centreY, 1e-9) << "the left edge stays";
        EXPECT_NEAR(shape.rotAngle, -90.0, 1e-9);
    }
}

TEST_F(VectorEditorSelect, ShapeDragsGiveTheirOutlines) {
    struct Case {
        const char* name;
        int32_t subTool;
        std::vector<int> keys;
        Bounds bounds;
        int32_t typeAfter;  // CUSTOM once converted
    };
    // Every drag runs from scene (0, 0) to (-40, 30).
    const Case cases[] = {
        {"rectangle", 54, {}, {-40, 0, 0, 30}, CompositeCurve2::CUSTOM},
        {"rectangle from its centre", 54, {VK_MENU}, {-40, -30, 40, 30}, CompositeCurve2::CUSTOM},
        {"doubled, corner kept", 54, {VK_MENU, VK_CONTROL}, {-80, 0, 0, 60}, CompositeCurve2::CUSTOM},
        {"square", 53, {}, {-40, 0, 0, 40}, CompositeCurve2::CUSTOM},
        {"ellipse with shift", 57, {VK_SHIFT}, {-40, 0, 0, 40}, CompositeCurve2::CUSTOM},
        {"circle", 56, {}, {-40, 0, 0, 40}, CompositeCurve2::CUSTOM},
        {"polygon", 58, {}, {-40, 0, 0, 30}, CompositeCurve2::POLY},
        {"star", 59, {}, {-40, 0, 0, 30}, CompositeCurve2::STAR},
    };
    for (const Case& c : cases) {
        view->DeselectAll();
        view->SetEditorTool(DravSceneViewVector::kToolShape, c.subTool);
        for (int key : c.keys) SetKeyStateDown(key, true);
        Drag(*view, 150, 100, 110, 70);
        for (int key : c.keys) SetKeyStateDown(key, false);
        const std::vector<CompositeCurve2*> outlines = view->SelectedOutlines();
        ASSERT_EQ(outlines.size(), 1u) << c.name;
        const CompositeCurve2& shape = *outlines[0];
        EXPECT_EQ(shape.shapeType, c.typeAfter) << c.name;
        EXPECT_EQ(shape.closed, 1) << c.name;
        const Bounds b = BoundsOf(shape);
        // Polygons and stars keep their rectangle as parameters and lie within it.
        const bool inside = c.typeAfter != CompositeCurve2::CUSTOM;
        const double tolerance = 1e-6;
        if (inside) {
            EXPECT_GE(b.minX, c.bounds.minX - tolerance) << c.name;
            EXPECT_LE(b.maxX, c.bounds.maxX + tolerance) << c.name;
            EXPECT_GE(b.minY, c.bounds.minY - tolerance) << c.name;
            EXPECT_LE(b.maxY, c.bounds.maxY + tolerance) << c.name;
            EXPECT_GT(b.maxX - b.minX, 30.0) << c.name;
            EXPECT_NEAR(shape.shapeWidth, 40.0, 1e-9) << c.name;
            EXPECT_NEAR(shape.shapeHeight, 30.0, 1e-9) << c.name;
            EXPECT_NEAR(shape.shapeX, -20.0, 1e-9) << c.name;
            EXPECT_NEAR(shape.shapeY, 15.0, 1e-9) << c.name;
        } else {
            EXPECT_NEAR(b.minX, c.bounds.minX, tolerance) << c.name;
            EXPECT_NEAR(b.maxX, c.bounds.maxX, tolerance) << c.name;
            EXPECT_NEAR(b.minY, c.bounds.minY, tolerance) << c.name;
            EXPECT_NEAR(b.maxY, c.bounds.maxY, tolerance) << c.name;
        }
        EXPECT_TRUE(view->BoxShown()) << c.name;
    }
    // The last star's object extrudes it.
    ASSERT_NE(view->EditedObject(), nullptr);
    EXPECT_FALSE(view->EditedObject()->WorldBoundingBox(DAGNode::kModePreview).IsEmpty());
}

}  // namespace
