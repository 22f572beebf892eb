/*
 * Tests picking through the camera and the step that turns a pixel into a view position. The
 * fixture tests place cubes in front of a camera at z = 100, pick at a pixel, and check which
 * object, part or hit point comes back. Later ones keep the cube in the line of sight and hide it
 * by flags, an empty candidate list or installed hooks, so a null or farther result comes from
 * that filter. The PixelToViewPosition tests need no scene, just an output size, a view size and a
 * camera aspect.
 */
#include "objects/ScenePicking.h"

#include "scene/Camera.h"
#include "scene/CameraX.h"
#include "scene/SceneX.h"
#include "scene/UndoHooks.h"

#include "foundation/NameTable.h"
#include "objects/ObjectP.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// The default lens (35 film width, 50 focal length) sees 0.35 units across per unit of
// distance on either side of the centre. A camera at z = 100 looking down -z meets the
// front of a 20-unit cube at distance 90, where pixel u sits (u - 0.5) * 2 * 0.35 * 90
// from the axis: u 0.5 hits the centre, u 0.95 lies 28.35 to the right and misses.
class ScenePickingTest : public ::testing::Test {
protected:
    void SetUp() override {
        camera = new CameraX(scene, "Camera");
        camera->SetMode(CameraMode::Transform);
        camera->GetLocalTransform().SetTranslate({0, 0, 100});
        state.outputWidth = 101;
        state.outputHeight = 101;
    }

    // The cube is centred on the given point, so its front face lies at z + size / 2: size 4 at z
    // 30 has its front at 32, a distance of 68 from the camera.
    ObjectP* Cube(const char* name, double size, const Point3& at) {
        ObjectP* cube = CreateCubePrimitive(scene, name, size, size, size);
        cube->GetLocalTransform().SetTranslate(at);
        return cube;
    }

    // In a view 101 pixels wide the last pixel is 100, so pixel u * 100 maps back to u. Row 50 is
    // the vertical centre.
    Object* PickAtU(double u) { return PickObjectAt(state, *camera, 101, 101, u * 100, 50, FitAspect::No); }

    SceneX scene;
    CameraX* camera = nullptr;
    // Tests may change this freely, since gtest builds a new fixture for each test.
    PickViewState state;
};

TEST_F(ScenePickingTest, CubeIsPickedAndMissedBesideIt) {
    ObjectP* cube = Cube("Cube", 20, {0, 0, 0});
    struct Case {
        const char* name;
        double u;
        bool hit;
    };
    const Case kCases[] = {
        {"centre", 0.5, true},      {"inside the right edge", 0.65, true}, {"beside it", 0.95, false},
        {"left of it", 0.1, false}, {"inside the left edge", 0.36, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PickAtU(c.u), c.hit ? cube : nullptr);
    }
}

TEST_F(ScenePickingTest, HitReportsTheFrontFaceAndItsPart) {
    Cube("Cube", 20, {0, 0, 0});
    PickHit hit;
    // Asserted, because the fields of hit mean something only after a hit.
    ASSERT_TRUE(PickAt(state, *camera, 101, 101, 50, 50, hit, FitAspect::No));
    // The segment runs from the near clip (0.1) to the far clip (30000) in front of the
    // camera: the front face at distance 90 lies (90 - 0.1) / (30000 - 0.1) along it.
    EXPECT_NEAR(hit.distance, 89.9 / 29999.9, 1e-9);
    EXPECT_NEAR(hit.point.z, 10.0, 1e-6);
    Object* object = nullptr;
    EXPECT_EQ(PickPartAt(state, *camera, 101, 101, 50, 50, nullptr, &object), 0) << "the +z side is part 0";
    EXPECT_NE(object, nullptr);
    // The miss comes second on purpose: object still holds the cube from the hit above, so the
    // null check proves that a miss clears it. A miss is -1 because 0 is a valid part.
    EXPECT_EQ(PickPartAt(state, *camera, 101, 101, 95, 50, nullptr, &object), -1);
    EXPECT_EQ(object, nullptr);
}

TEST_F(ScenePickingTest, NearerObjectWinsAndFirstOfEqualHits) {
    ObjectP* far = Cube("Far", 20, {0, 0, 0});
    ObjectP* near = Cube("Near", 4, {0, 0, 30});
    EXPECT_EQ(PickAtU(0.5), near);
    // Moves the small cube inside Far, where it can no longer be in front. Far and Twin then
    // coincide, both with their front at distance 90.
    near->GetLocalTransform().SetTranslate({0, 0, 0});
    ObjectP* twin = Cube("Twin", 20, {0, 0, 0});
    struct Case {
        const char* name;
        std::initializer_list<ObjectP*> order;
        ObjectP* expected;
    };
    // Far was created before Twin, so the reversed list shows that candidate order breaks the tie,
    // not creation order.
    const Case kCases[] = {{"far first", {far, twin}, far}, {"twin first", {twin, far}, twin}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        NameRefArray candidates;
        for (ObjectP* object : c.order) candidates.Append(object->GetNameRef());
        EXPECT_EQ(PickObjectAt(state, *camera, 101, 101, 50, 50, FitAspect::No, &candidates), c.expected);
    }
}

TEST_F(ScenePickingTest, HiddenUndrawableAndInactiveObjectsAreNeverPicked) {
    struct Case {
        const char* name;
        void (*hide)(ObjectP&);
    };
    const Case kCases[] = {
        {"hidden", [](ObjectP& o) { o.SetVisible(false); }},
        {"suppressed", [](ObjectP& o) { o.SetFlags(DAGNode::kFlagSuppressed, true); }},
        {"whole of its fragments", [](ObjectP& o) { o.SetStateFlags(Object::kStateHasFragments, true); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A scene per case keeps the flags set by one case from reaching the next.
        SceneX local;
        auto* view = new CameraX(local, "Camera");
        view->SetMode(CameraMode::Transform);
        view->GetLocalTransform().SetTranslate({0, 0, 100});
        // Left pickable, this cube would win at distance 68 against 90, so getting back shows that
        // the pick passes through it.
        ObjectP* front = CreateCubePrimitive(local, "Front", 4, 4, 4);
        front->GetLocalTransform().SetTranslate({0, 0, 30});
        ObjectP* back = CreateCubePrimitive(local, "Back", 20, 20, 20);
        c.hide(*front);
        EXPECT_EQ(PickObjectAt(state, *view, 101, 101, 50, 50, FitAspect::No), back);
    }
}

TEST_F(ScenePickingTest, OwnListLimitsTheCandidates) {
    Cube("Cube", 20, {0, 0, 0});
    NameRefArray none;
    state.useOwnList = true;
    // An empty list means no candidates, not no limit. The state keeps a pointer, so the list must
    // live until the pick is done.
    state.objectList = &none;
    EXPECT_EQ(PickAtU(0.5), nullptr);
}

class HidingHooks : public UndoHooks {
public:
    bool HasTrackManager() const override { return true; }
    bool IsObjectDisplayed(const Object&) override { return false; }
};

TEST_F(ScenePickingTest, TrackManagerCanHideObjects) {
    Cube("Cube", 20, {0, 0, 0});
    HidingHooks hooks;
    // The hooks are a local object, so the previous ones must be back before it is destroyed. The
    // check in between is an EXPECT, which lets a failing test still reach the restore.
    UndoHooks* previous = UndoHooks::Install(&hooks);
    EXPECT_EQ(PickAtU(0.5), nullptr);
    UndoHooks::Install(previous);
}

TEST(PixelToViewPosition, MapsPixelsIntoThePicture) {
    struct Case {
        const char* name;
        double cameraAspect;
        double outputWidth;
        bool flat;
        double px, py;
        bool ok;
        // Expected values may leave 0..1: with aspect 2 over ratio 1, v = 1.0 becomes 0.5 + 0.5 *
        // 2 = 1.5. They are not read when ok is false.
        double u, v;
    };
    // View 101 x 51: u = x / 100, v = y / 50. Output 100 x 100 (ratio 1).
    const Case kCases[] = {
        {"left bottom", 1.0, 100, false, 0, 0, true, 0.0, 0.0},
        {"right edge is exactly 1", 1.0, 100, false, 100, 50, true, 1.0, 1.0},
        {"centre", 1.0, 100, false, 50, 25, true, 0.5, 0.5},
        // Aspect 2 over ratio 1: positions move toward the centre by the factor 2.
        {"wider camera", 2.0, 100, false, 75, 50, true, 1.0, 1.5},
        {"wider camera, flat view", 2.0, 100, true, 75, 50, true, 0.75, 1.0},
        {"narrower camera", 0.5, 100, false, 75, 50, true, 0.75, 1.0},
        {"no output", 1.0, 0, false, 50, 25, false, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PickViewState state;
        state.outputWidth = c.outputWidth;
        state.outputHeight = 100;
        state.flatView = c.flat;
        ViewPosition position;
        ASSERT_EQ(PixelToViewPosition(state, c.cameraAspect, 101, 51, c.px, c.py, position), c.ok);
        if (!c.ok) continue;
        EXPECT_DOUBLE_EQ(position.u, c.u);
        EXPECT_DOUBLE_EQ(position.v, c.v);
    }
}

TEST(PixelToViewPosition, RefusesViewsWithoutExtent) {
    PickViewState state;
    state.outputWidth = 10;
    state.outputHeight = 10;
    ViewPosition position;
    // A width of 1 would make the divisor of u, width - 1, zero. Each call spoils one dimension
    // and keeps the other at 10.
    EXPECT_FALSE(PixelToViewPosition(state, 1.0, 1, 10, 0, 0, position));
    EXPECT_FALSE(PixelToViewPosition(state, 1.0, 10, 0, 0, 0, position));
}

}  // namespace
