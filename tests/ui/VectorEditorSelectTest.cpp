// The vector editor's transform box and Selection tool through the view's window: the hit
// test finds every handle, box drags move, scale and turn the outline's points from where
// they were at the press, and the Shape tool's drags give the expected outlines.

#include "VectorEditorFixture.h"

#include "ui/views/DravSceneViewVector.h"

#include "extrude/ObjectX.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "scene/BoundingBox.h"
#include "toolkit/qvEvent.h"

#include "platform/win/WindowPresentation.h"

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
    ObjectX* object = view->EditedObject();
    Click(*view, 260, 180);  // nothing under the press
    EXPECT_FALSE(view->BoxShown());
    EXPECT_TRUE(view->SelectedOutlines().empty());
    Click(*view, 200, 50);  // an anchor selects its outline
    ASSERT_EQ(view->SelectedOutlines().size(), 1u);
    EXPECT_EQ(view->SelectedOutlines()[0], view->EditedOutline());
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
                          {"empty space keeps the object", 150, 190, right}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Click(*view, c.x, c.y);
        EXPECT_EQ(view->EditedObject(), c.edited);
        ASSERT_EQ(Scene().SelectionCount(), 1);
        EXPECT_EQ(Scene().GetSelected(0), c.edited);
    }
    EXPECT_TRUE(view->SelectedOutlines().empty()) << "the press on empty space let go of the outline";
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
