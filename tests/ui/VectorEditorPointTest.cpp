// The vector editor's point level through the view's window: Point Selection picks an
// anchor with its handles and drags it (snapping to the axes and the origin), smooth and
// broken handles, a press on the first anchor turns an open outline round, the rubber band
// selects anchors, and Delete removes points, paths or the whole object.

#include "VectorEditorFixture.h"

#include "ui/views/DravSceneViewVector.h"

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "extrude/ObjectX.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/InputProfile2.h"
#include "objects/Profile.h"
#include "scene/SceneX.h"

#include "platform/win/WindowInput.h"
#include "platform/win/Win32Windows.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

class VectorEditorPoint : public VectorEditorFixture {
protected:
    // A closed square of the Pen from (-50, -50) to (50, 50), then Point Selection with
    // nothing selected.
    void DrawSquare() {
        DrawWithPen({{100, 150}, {200, 150}, {200, 50}, {100, 50}, {100, 150}});
        ASSERT_EQ(view->EditedOutline()->closed, 1);
        PointTool();
        Click(*view, 20, 190);
    }
    // An open Pen line through the given x pixels at pixel height 150 (scene y -50).
    void DrawLine(std::initializer_list<int> xs) {
        view->DeselectAll();
        view->SetEditorTool(DravSceneViewVector::kToolPen, DravSceneViewVector::kSubToolBezierPen);
        for (int x : xs) Click(*view, x, 150);
        PointTool();
    }
    void PointTool() {
        view->SetEditorTool(DravSceneViewVector::kToolArrow, DravSceneViewVector::kSubToolPointSelect);
    }
    InputProfile2& Outlines() { return *view->EditedObject()->ShapeProfile()->Outline(); }
    static void Key(int key, int modifier = 0) {
        if (modifier != 0) SetKeyStateDown(modifier, true);
        SimulateKeyStroke(key);
        Pump();
        if (modifier != 0) SetKeyStateDown(modifier, false);
    }
    // Every anchor of the outline (the closing anchor of a closed outline once).
    static std::vector<Point2> Anchors(const CompositeCurve2& outline) {
        std::vector<Point2> out;
        for (const Curve2& curve : outline.curves)
            for (int32_t i = 0; i < curve.PointCount(); ++i) {
                const CurvePoint& p = curve.PointAt(i);
                if (!p.IsAnchor()) continue;
                if (!out.empty() && std::fabs(out.back().x - p.x) < 1e-9 && std::fabs(out.back().y - p.y) < 1e-9)
                    continue;
                out.push_back({p.x, p.y});
            }
        if (outline.closed != 0 && out.size() > 1 && std::fabs(out.front().x - out.back().x) < 1e-9 &&
            std::fabs(out.front().y - out.back().y) < 1e-9)
            out.pop_back();
        return out;
    }
    static void ExpectAnchors(const CompositeCurve2& outline, const std::vector<Point2>& expected, const char* what) {
        const std::vector<Point2> got = Anchors(outline);
        ASSERT_EQ(got.size(), expected.size()) << what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, expected[i].x, 1e-9) << what << " anchor " << i;
            EXPECT_NEAR(got[i].y, expected[i].y, 1e-9) << what << " anchor " << i;
        }
    }
};

// At the point level a parametric shape moves as a whole: a Shift-press on one of its
// anchors, beside an anchor of a drawn outline, selects every point of the shape, and a box
// drag moves all of them with the shape's centre while the drawn outline moves only its
// selected anchor.
TEST_F(VectorEditorPoint, AParametricShapeIsSelectedWholeAtThePointLevel) {
    DrawSquare();
    CompositeCurve2 star;
    star.shapeType = CompositeCurve2::STAR;
    star.p1 = 5, star.p2 = 0.6666667;
    star.shapeX = 100.0, star.shapeY = 50.0, star.shapeWidth = 60.0, star.shapeHeight = 40.0;
    star.closed = 1;
    star.RebuildShape();
    Outlines().outlines.Append(star);
    const CompositeCurve2& square = Outlines().outlines[0];
    const CompositeCurve2& shape = Outlines().outlines[1];
    const Point2 tip = Anchors(shape).at(0);

    Click(*view, 100, 150);  // the square's anchor at (-50, -50)
    const auto [tipX, tipY] = PixelAt(tip.x, tip.y);
    SetKeyStateDown(VK_SHIFT, true);
    Click(*view, tipX, tipY);
    SetKeyStateDown(VK_SHIFT, false);
    for (const Curve2& curve : shape.curves)
        for (int32_t i = 0; i < curve.PointCount(); ++i) EXPECT_NE(curve.PointAt(i).selected, 0) << "star point " << i;
    ASSERT_TRUE(view->BoxShown());

    const std::vector<Point2> squareBefore = Points(square), starBefore = Points(shape);
    Drag(*view, 150, 100, 160, 95);  // inside the box on no point: 10 right, 5 up
    const std::vector<Point2> squareAfter = Points(square), starAfter = Points(shape);
    ASSERT_EQ(starAfter.size(), starBefore.size());
    for (size_t i = 0; i < starBefore.size(); ++i) {
        EXPECT_NEAR(starAfter[i].x, starBefore[i].x + 10.0, 1e-9) << "star point " << i;
        EXPECT_NEAR(starAfter[i].y, starBefore[i].y + 5.0, 1e-9) << "star point " << i;
    }
    EXPECT_NEAR(shape.shapeX, 110.0, 1e-9);
    EXPECT_NEAR(shape.shapeY, 55.0, 1e-9);
    ASSERT_EQ(squareAfter.size(), squareBefore.size());
    for (size_t i = 0; i < squareBefore.size(); ++i) {
        const bool picked = std::fabs(squareBefore[i].x + 50.0) < 1e-9 && std::fabs(squareBefore[i].y + 50.0) < 1e-9;
        EXPECT_NEAR(squareAfter[i].x, squareBefore[i].x + (picked ? 10.0 : 0.0), 1e-9) << "square point " << i;
        EXPECT_NEAR(squareAfter[i].y, squareBefore[i].y + (picked ? 5.0 : 0.0), 1e-9) << "square point " << i;
    }
}

TEST_F(VectorEditorPoint, DraggedAnchorSnapsToTheOriginAndTheAxes) {
    struct Case {
        const char* name;
        int x, y;       // where the top-right anchor (pixel 200, 50) is dropped
        Point2 landed;  // scene units
    };
    const Case cases[] = {
        {"3 pixels from the origin", 153, 97, {0, 0}},
        {"3 pixels above the x axis", 250, 97, {100, 0}},
        {"3 pixels left of the y axis", 147, 20, {0, 80}},
        {"free", 250, 70, {100, 30}},
    };
    for (const Case& c : cases) {
        DrawSquare();
        Drag(*view, 200, 50, c.x, c.y);
        ExpectAnchors(*view->EditedOutline(), {{-50, -50}, {50, -50}, c.landed, {-50, 50}}, c.name);
        // The anchor took its coincident neighbour and handles, and nothing else.
        EXPECT_EQ(view->SelectedPoints().size(), 1u) << c.name;
    }
}

TEST_F(VectorEditorPoint, PressOnTheFirstAnchorTurnsAnOpenOutlineRound) {
    DrawLine({50, 150, 250});
    Click(*view, 50, 150);
    ExpectAnchors(*view->EditedOutline(), {{100, -50}, {0, -50}, {-100, -50}}, "reversed");
    ASSERT_NE(view->HitPoint(), nullptr);
    EXPECT_EQ(view->HitPoint()->x, -100.0);
    // The Pen goes on from the clicked end.
    view->SetEditorTool(DravSceneViewVector::kToolPen, DravSceneViewVector::kSubToolBezierPen);
    Click(*view, 50, 50);
    ExpectAnchors(*view->EditedOutline(), {{100, -50}, {0, -50}, {-100, -50}, {-100, 50}}, "continued");
    // A press on the last anchor changes nothing.
    PointTool();
    Click(*view, 50, 50);
    ExpectAnchors(*view->EditedOutline(), {{100, -50}, {0, -50}, {-100, -50}, {-100, 50}}, "last anchor");
}

TEST_F(VectorEditorPoint, RubberBandSelectsAnchorsThatTheBoxAndArrowsMove) {
    DrawSquare();
    EXPECT_FALSE(view->BoxShown());
    // A band around the top edge takes its two anchors.
    Drag(*view, 90, 40, 210, 60);
    EXPECT_TRUE(view->BoxShown());
    const Point3* corners = view->BoxCorners();
    EXPECT_NEAR(corners[0].x, -50, 1e-9);
    EXPECT_NEAR(corners[3].x, 50, 1e-9);
    EXPECT_NEAR(corners[0].y, 50, 2.0 + 1e-9);
    // Shift+Up moves only the selected anchors ten units up.
    Key(VK_UP, VK_SHIFT);
    ExpectAnchors(*view->EditedOutline(), {{-50, -50}, {50, -50}, {50, 60}, {-50, 60}}, "nudged");
    // A band on empty space drops the selection and the box.
    Drag(*view, 5, 5, 40, 30);
    EXPECT_FALSE(view->BoxShown());
    Click(*view, 200, 150);  // one anchor: no box
    EXPECT_FALSE(view->BoxShown());
}

TEST_F(VectorEditorPoint, SmoothHandlesStayInLineAndAltBreaksThem) {
    struct Case {
        const char* name;
        int modifier;
        bool inLine;
    };
    const Case cases[] = {{"smooth", 0, true}, {"Alt breaks", VK_MENU, false}};
    for (const Case& c : cases) {
        // A circle of radius 50 about the origin, made plain by its release.
        view->DeselectAll();
        view->SetEditorTool(DravSceneViewVector::kToolShape, DravSceneViewVector::kSubToolSquare + 3);
        Drag(*view, 100, 50, 200, 150);
        PointTool();
        Click(*view, 20, 190);
        CompositeCurve2& circle = Outlines().outlines[0];
        // The handle above the anchor at (50, 0) and the one below it.
        CurvePoint* above = nullptr;
        CurvePoint* below = nullptr;
        for (Curve2& curve : circle.curves)
            for (int32_t i = 0; i < curve.PointCount(); ++i) {
                CurvePoint& p = curve.PointAt(i);
                if (p.IsAnchor() || std::fabs(p.x - 50) > 1e-6) continue;
                (p.y > 0 ? above : below) = &p;
            }
        ASSERT_NE(above, nullptr) << c.name;
        ASSERT_NE(below, nullptr) << c.name;
        ASSERT_EQ(above->pType, CurvePoint::HANDLE_FIXED) << c.name;
        const Point2 belowAtPress{below->x, below->y};
        const double belowLength = std::hypot(below->x - 50, below->y);
        const auto [px, py] = PixelAt(above->x, above->y);
        Drag(*view, px, py, px + 20, py, c.modifier);
        EXPECT_NEAR(above->x, 70.0, 1.0) << c.name;
        if (c.inLine) {
            // The other handle turned to the far side of the anchor and kept its length.
            const double cross = (above->x - 50) * below->y - above->y * (below->x - 50);
            EXPECT_NEAR(cross, 0.0, 1e-6) << c.name;
            EXPECT_LT(below->x, 50.0) << c.name;
            EXPECT_NEAR(std::hypot(below->x - 50, below->y), belowLength, 1e-6) << c.name;
        } else {
            EXPECT_EQ(above->pType, CurvePoint::HANDLE_BROKEN) << c.name;
            EXPECT_EQ(below->x, belowAtPress.x) << c.name;
            EXPECT_EQ(below->y, belowAtPress.y) << c.name;
        }
    }
}

TEST_F(VectorEditorPoint, DeleteJoinsOrBreaksAtDeletedPoints) {
    struct Case {
        const char* name;
        int modifier;
        std::vector<std::vector<Point2>> outlines;
    };
    const Case cases[] = {
        {"Delete joins the neighbours", 0, {{{-100, -50}, {-50, -50}, {50, -50}, {100, -50}}}},
        {"Alt+Delete breaks the line", VK_MENU, {{{-100, -50}, {-50, -50}}, {{50, -50}, {100, -50}}}},
    };
    for (const Case& c : cases) {
        DrawLine({50, 100, 150, 200, 250});
        Click(*view, 150, 150);
        Key(VK_DELETE, c.modifier);
        ASSERT_NE(view->EditedObject(), nullptr) << c.name;
        ASSERT_EQ(Outlines().outlines.Count(), static_cast<int32_t>(c.outlines.size())) << c.name;
        for (size_t i = 0; i < c.outlines.size(); ++i) ExpectAnchors(Outlines().outlines[i], c.outlines[i], c.name);
    }
}

TEST_F(VectorEditorPoint, DeletingEveryPointDeletesTheObject) {
    DrawSquare();
    ObjectX* object = view->EditedObject();
    SceneX& scene = Scene();
    const std::string name = object->GetName();
    ASSERT_NE(scene.FindMember(name.c_str()), nullptr);
    Drag(*view, 90, 40, 210, 160);  // every anchor
    Key(VK_BACK);
    EXPECT_EQ(view->EditedObject(), nullptr);
    EXPECT_EQ(scene.FindMember(name.c_str()), nullptr);
    EXPECT_FALSE(view->BoxShown());
}

TEST_F(VectorEditorPoint, DeleteAtThePathLevelRemovesTheSelectedPath) {
    // Two squares in one object: a second outline drawn with the Shape tool.
    DrawWithPen({{100, 150}, {200, 150}, {200, 50}, {100, 50}, {100, 150}});
    view->SetEditorTool(DravSceneViewVector::kToolShape, DravSceneViewVector::kSubToolSquare);
    Drag(*view, 230, 20, 280, 70);
    ASSERT_EQ(Outlines().outlines.Count(), 2);
    view->SetEditorTool(DravSceneViewVector::kToolArrow, DravSceneViewVector::kSubToolPathSelect);
    Click(*view, 200, 100);  // the first square's right edge
    Key(VK_DELETE);
    ASSERT_NE(view->EditedObject(), nullptr);
    ASSERT_EQ(Outlines().outlines.Count(), 1);
    EXPECT_NEAR(Anchors(Outlines().outlines[0])[0].x, 80.0, 1e-9);
}

TEST_F(VectorEditorPoint, DroppedEndAnchorClosesOrJoinsOnlyWhenAccepted) {
    struct Case {
        const char* name;
        bool twoLines;
        int answer;  // 1 close or join, 2 decline
        int outlines;
        int closed;
    };
    const Case cases[] = {
        {"close declined", false, 2, 1, 0},
        {"close accepted", false, 1, 1, 1},
        {"join declined", true, 2, 2, 0},
        {"join accepted", true, 1, 1, 0},
    };
    SetAlertsSuppressed(false);
    for (const Case& c : cases) {
        DrawLine({50, 150, 250});  // (-100, -50) .. (100, -50)
        view->SetEditorTool(DravSceneViewVector::kToolPen, DravSceneViewVector::kSubToolBezierPen);
        Click(*view, 250, 40);     // and on up to (100, 60)
        if (c.twoLines) {
            // A second open line in the same object, from (-100, 80) to (0, 80), by paste.
            PointTool();
            Click(*view, 150, 150);
            app->DoEditCommand(2005);
            app->DoEditCommand(2006);
            ASSERT_EQ(Outlines().outlines.Count(), 2) << c.name;
            CompositeCurve2& copy = Outlines().outlines[1];
            copy.Translate(0.0, 130.0);
            copy.UpdateAttachments();
        }
        PointTool();
        const size_t alerts = DefaultHeadlessUIServices().Alerts().size();
        DefaultHeadlessUIServices().QueueAlertAnswer(c.answer);
        // The end at (100, 60) onto (-100, -50), the first anchor (or the copy's start at (-100, 80)).
        Drag(*view, 250, 40, 50, c.twoLines ? 20 : 150);
        ASSERT_EQ(DefaultHeadlessUIServices().Alerts().size(), alerts + 1) << c.name;
        const std::string& message = DefaultHeadlessUIServices().Alerts().back().message;
        EXPECT_NE(message.find(c.twoLines ? "join these curves" : "close this curve"), std::string::npos) << c.name;
        EXPECT_EQ(Outlines().outlines.Count(), c.outlines) << c.name;
        EXPECT_EQ(Outlines().outlines[0].closed & 1, c.closed) << c.name;
    }
    SetAlertsSuppressed(true);
}

TEST_F(VectorEditorPoint, DoubleClicksDeleteOrInsertAnchors) {
    struct Case {
        const char* name;
        int x, y;
        std::vector<Point2> anchors;  // in any order of the line
    };
    const Case cases[] = {
        {"the line's end: no change", 50, 150, {{-100, -50}, {0, -50}, {100, -50}}},
        {"a middle anchor goes", 150, 150, {{-100, -50}, {100, -50}}},
        {"the path gains an anchor", 100, 150, {{-100, -50}, {-50, -50}, {0, -50}, {100, -50}}},
        {"empty space: no change", 100, 110, {{-100, -50}, {0, -50}, {100, -50}}},
    };
    for (const Case& c : cases) {
        DrawLine({50, 150, 250});
        DoubleClick(c.x, c.y);
        ASSERT_NE(view->EditedObject(), nullptr) << c.name;
        ASSERT_EQ(Outlines().outlines.Count(), 1) << c.name;
        std::vector<Point2> got = Anchors(Outlines().outlines[0]);
        std::sort(got.begin(), got.end(), [](const Point2& a, const Point2& b) { return a.x < b.x; });
        ASSERT_EQ(got.size(), c.anchors.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, c.anchors[i].x, 1e-6) << c.name << " " << i;
            EXPECT_NEAR(got[i].y, c.anchors[i].y, 1e-6) << c.name << " " << i;
        }
    }
}

TEST_F(VectorEditorPoint, PenDoubleClickOnTheLastAnchorClosesTheOutline) {
    DrawWithPen({{50, 150}, {250, 150}, {150, 50}});
    ASSERT_EQ(view->EditedOutline()->closed, 0);
    DoubleClick(150, 50);
    EXPECT_EQ(view->EditedOutline()->closed, 1);
    ExpectAnchors(*view->EditedOutline(), {{-100, -50}, {100, -50}, {0, 50}}, "closed");
}

TEST_F(VectorEditorPoint, EditMenuCopiesCutsAndPastesPaths) {
    DrawSquare();
    view->SetEditorTool(DravSceneViewVector::kToolArrow, DravSceneViewVector::kSubToolPathSelect);
    Click(*view, 200, 100);
    ASSERT_TRUE(view->CanCopy());
    app->DoEditCommand(2005);  // Copy
    EXPECT_TRUE(view->CanPaste());
    app->DoEditCommand(2006);  // Paste: a second square, the selection
    ASSERT_EQ(Outlines().outlines.Count(), 2);
    EXPECT_EQ(Outlines().outlines[0].selected, 0);
    EXPECT_EQ(Outlines().outlines[1].selected, 1);
    ExpectAnchors(Outlines().outlines[1], {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}}, "pasted");
    app->DoEditCommand(2004);  // Cut takes the pasted one away again
    ASSERT_NE(view->EditedObject(), nullptr);
    EXPECT_EQ(Outlines().outlines.Count(), 1);
    // The object stays selected, and a selected object with no path flagged takes part with
    // all its paths: Duplicate copies the one left.
    app->DoEditCommand(2014);
    EXPECT_EQ(Outlines().outlines.Count(), 2);
}

}  // namespace
