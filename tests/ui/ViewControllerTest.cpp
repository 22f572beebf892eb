// The scene view's controller driven through a view with scripted mouse and keys: picking in
// every corner, object moves by the screen distance at their depth, rotate and scale drags
// with the Shift constraint, the drag list, and what a release writes.

#include "ViewTestSupport.h"

#include "ui/views/SceneViewController.h"

#include "materials/MaterialX.h"
#include "scene/NodeTransform.h"

#include "platform/win/Win32Windows.h"

#include <cmath>
#include <string>

using namespace viewtest;

namespace {

constexpr int kW = 200;
constexpr int kH = 150;

class ViewController : public ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        FrontCamera("|CamFront", true, 400.0);
        // The orthographic front view spans x -200..200 and y -150..150: a cube reaches past
        // each corner of the view, one sits in the middle.
        Cube("CornerTL", 80, {-180, 130, 0});
        Cube("CornerTR", 80, {180, 130, 0});
        Cube("CornerBL", 80, {-180, -130, 0});
        Cube("CornerBR", 80, {180, -130, 0});
        centre = Cube("Centre", 60, {0, 0, 0});
        view = std::make_unique<DravSceneView>(qvRect(20, 20, 20 + kW, 20 + kH), top.get(), 1, "|CamFront", false);
        view->SetCameraByName(&Scene(), "|CamFront");
        view->GetController().SetMode(ControllerMode::Object);
    }
    void TearDown() override {
        view.reset();
        ViewFixture::TearDown();
    }
    std::string Selected() {
        return Scene().SelectionCount() == 1 ? Scene().GetSelected(0)->GetName() : std::to_string(Scene().SelectionCount());
    }

    ObjectP* centre = nullptr;
    std::unique_ptr<DravSceneView> view;
};

TEST_F(ViewController, AClickPicksTheObjectUnderItInEveryCorner) {
    view->GetController().SetTool(ControllerTool::Track);
    struct Case {
        int x, y;
        const char* expected;  // "0": nothing selected
    };
    const Case cases[] = {
        {0, 0, "CornerTL"},         {kW - 1, 0, "CornerTR"},         {0, kH - 1, "CornerBL"},
        {kW - 1, kH - 1, "CornerBR"}, {kW / 2, kH / 2, "Centre"},     {kW / 2, kH / 4, "0"},
    };
    for (const Case& c : cases) {
        Click(*view, c.x, c.y);
        EXPECT_EQ(Selected(), c.expected) << c.x << "," << c.y;
    }
    // A click moves nothing and pushes no undo snapshot.
    EXPECT_EQ(centre->GetLocalTransform().GetTranslate().x, 0.0);
}

TEST_F(ViewController, ATrackDragMovesThePickedObjectByTheScreenDistance) {
    view->GetController().SetTool(ControllerTool::Track);
    Click(*view, kW / 2, kH / 2);
    ASSERT_EQ(Selected(), "Centre");
    // 400 units across 200 pixels: 2 units a pixel, y up.
    Drag(*view, kW / 2, kH / 2, kW / 2 + 30, kH / 2 - 20);
    const Point3 moved = centre->GetWorldMatrix().Translation();
    EXPECT_NEAR(moved.x, 60.0, 1e-6);
    EXPECT_NEAR(moved.y, 40.0, 1e-6);
    EXPECT_NEAR(moved.z, 0.0, 1e-6);

    // Back to the press point: the start translate exactly.
    SceneViewController& c = view->GetController();
    c.MouseDown(100, 75, false, false, false);
    c.MouseDrag(150, 30, false, false, false, false, false);
    c.MouseDrag(100, 75, false, false, false, false, false);
    c.MouseUp(false, nullptr, false);
    EXPECT_EQ(centre->GetLocalTransform().GetTranslate().x, 60.0);
    EXPECT_EQ(centre->GetLocalTransform().GetTranslate().y, 40.0);
}

TEST_F(ViewController, ShiftConstrainsDragsToTheNearestScreenAxis) {
    SceneViewController& c = view->GetController();
    Scene().MakePrimarySelection(centre);
    struct Case {
        ControllerTool tool;
        bool ctrl;
        double dx, dy;
        Point3 expectedMove;  // for moves
    };
    // Track: (30, 4) keeps the horizontal part; an exact diagonal takes the earlier axis (x).
    const Case moves[] = {
        {ControllerTool::Track, false, 30, 4, {60, 0, 0}},
        {ControllerTool::Track, false, 10, 10, {20, 0, 0}},
        {ControllerTool::Track, false, -3, -25, {0, 50, 0}},
    };
    for (const Case& m : moves) {
        centre->GetLocalTransform().SetTranslate({0, 0, 0});
        c.SetTool(m.tool);
        c.MouseDown(100, 75, true, m.ctrl, false);
        c.MouseDrag(100 + m.dx, 75 + m.dy, true, m.ctrl, false, false, false);
        c.MouseUp(false, nullptr, false);
        const Point3 t = centre->GetLocalTransform().GetTranslate();
        EXPECT_NEAR(t.x, m.expectedMove.x, 1e-6) << m.dx << "," << m.dy;
        EXPECT_NEAR(t.y, m.expectedMove.y, 1e-6) << m.dx << "," << m.dy;
    }

    // Rotate with Shift: a mostly horizontal drag turns about the world y axis only.
    centre->GetLocalTransform().SetTranslate({0, 0, 0});
    c.SetTool(ControllerTool::Tumble);
    c.MouseDown(100, 75, true, false, false);
    c.MouseDrag(140, 70, true, false, false, false, false);
    c.MouseUp(false, nullptr, false);
    const Matrix4& turned = centre->GetWorldMatrix();
    EXPECT_NEAR(turned.m[1][1], 1.0, 1e-9);  // the y axis stays put
    // 40 px of 200: X = 40, angle 40 × 0.015 = 0.6 radians about y.
    EXPECT_NEAR(std::atan2(-turned.m[0][2], turned.m[0][0]), 0.6, 1e-9);

    // Scale with Shift and Ctrl: uniform, horizontal motion only; half the width gives e.
    const Point3 before = centre->GetLocalTransform().GetScale();
    c.SetTool(ControllerTool::Scale);
    c.MouseDown(100, 75, true, true, false);
    c.MouseDrag(150, 60, true, true, false, false, false);
    c.MouseUp(false, nullptr, false);
    const Matrix4& scaled = centre->GetWorldMatrix();
    for (int axis = 0; axis < 3; ++axis) {
        const Point3 row = scaled.Row(axis);
        const double length = std::sqrt(Dot(row, row));
        // Shift picks the horizontal direction (50 px, stretched by the view's aspect):
        // a = 2 × 50 × (200 / 150) / 200.
        EXPECT_NEAR(length / before.x, std::exp(2.0 * 50.0 * (200.0 / 150.0) / 200.0), 1e-6) << axis;
    }
}

TEST_F(ViewController, ScaleAxisModesFollowTheModifiers) {
    SceneViewController& c = view->GetController();
    Scene().MakePrimarySelection(centre);
    c.SetTool(ControllerTool::Scale);
    struct Case {
        bool shift, ctrl;
        double dx, dy;
        Point3 factor;
    };
    const double e2 = std::exp(2.0);
    const Case cases[] = {
        {false, false, 0, -kH, {1, e2, 1}},     // up by the full height: e squared in y
        {false, true, 40, -kH, {1, 1, e2}},     // Ctrl: only z, from vertical motion
        {false, false, kW / 2.0, 0, {std::exp(1.0), 1, 1}},
    };
    for (const Case& k : cases) {
        centre->GetLocalTransform().SetScale({1, 1, 1});
        centre->GetLocalTransform().SetRotate({0, 0, 0});
        c.MouseDown(100, 75, k.shift, k.ctrl, false);
        c.MouseDrag(100 + k.dx, 75 + k.dy, k.shift, k.ctrl, false, false, false);
        c.MouseUp(false, nullptr, false);
        const Matrix4& m = centre->GetWorldMatrix();
        EXPECT_NEAR(std::sqrt(Dot(m.Row(0), m.Row(0))), k.factor.x, 1e-6);
        EXPECT_NEAR(std::sqrt(Dot(m.Row(1), m.Row(1))), k.factor.y, 1e-6);
        EXPECT_NEAR(std::sqrt(Dot(m.Row(2), m.Row(2))), k.factor.z, 1e-6);
    }
}

TEST_F(ViewController, DragsActOnlyOnHierarchyNodesOfTheSelection) {
    // A selected material carries no transform: the press leaves it out of the drag list,
    // and a roll along object axes turns the cube alone.
    auto* material = new MaterialX(Scene(), "shiny");
    Scene().MakePrimarySelection(centre);
    Scene().AddToSelection(material, false, false, false);
    SceneViewController& c = view->GetController();
    c.SetDragUsingObjectAxes(true);
    c.SetTool(ControllerTool::Roll);
    c.MouseDown(100, 75, false, false, false);
    for (SceneMember* m : c.DragList()) EXPECT_TRUE(IsHierarchyNodeKind(m)) << m->GetName();
    c.MouseDrag(160, 75, false, false, false, false, false);
    c.MouseUp(false, nullptr, false);
    EXPECT_GT(std::fabs(centre->GetLocalTransform().GetRotate().z), 1.0);
    c.SetDragUsingObjectAxes(false);
}

TEST_F(ViewController, AMarqueeSelectsWhatItCovers) {
    view->GetController().SetTool(ControllerTool::Select);
    struct Case {
        int x0, y0, x1, y1;
        bool shift;
        int32_t count;  // selected after the gesture
    };
    const Case cases[] = {
        {0, 0, kW - 1, 40, false, 2},        // the two upper corners
        {kW / 2, kH / 2, kW / 2, kH / 2, true, 3},  // a click-sized marquee adds the centre
        {60, 60, 80, 70, false, 0},           // empty space clears the selection
    };
    for (const Case& c : cases) {
        SceneViewController& controller = view->GetController();
        controller.MouseDown(c.x0, c.y0, c.shift, false, false);
        EXPECT_EQ(controller.MouseDrag(c.x1, c.y1, c.shift, false, false, false, false), 1);
        controller.MouseUp(false, nullptr, false);
        EXPECT_EQ(Scene().SelectionCount(), c.count) << c.x0 << "," << c.y0;
    }
}

TEST_F(ViewController, ArrowKeysNudgeTheSelection) {
    view->GetController().SetTool(ControllerTool::Track);
    Click(*view, kW / 2, kH / 2);  // selects the cube and gives the view the focus
    ASSERT_EQ(Selected(), "Centre");
    SimulateKeyStroke(VK_RIGHT);
    SimulateKeyStroke(VK_UP);
    Pump();
    EXPECT_NEAR(centre->GetLocalTransform().GetTranslate().x, 1.0, 1e-9);
    EXPECT_NEAR(centre->GetLocalTransform().GetTranslate().y, 1.0, 1e-9);
    // The Select tool does not nudge; it answers its own number.
    view->GetController().SetTool(ControllerTool::Select);
    EXPECT_EQ(view->GetController().Nudge(1, false, false), 5);
}

}  // namespace
