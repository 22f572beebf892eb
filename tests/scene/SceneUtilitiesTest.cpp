/*
 * Checks the centre and box computed over a list of objects, and which profile classes are told to
 * rebuild their outlines. Both tests run a table of cases with a scope trace naming the failing
 * row. The first builds a fresh scene per case, so objects and names from one case can't affect
 * the next. The second puts its profiles in a single scene and makes one refresh call, then reads
 * the counter that each stub profile keeps.
 */
#include "objects/SceneUtilities.h"

#include "scene/SceneX.h"
#include "objects/ObjectP.h"
#include "objects/Profile.h"
#include "foundation/NameTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Placed {
    double width, height, depth;  // 0 x 0 x 0 stands for a null
    Point3 at;
};

TEST(SceneUtilities, ComputeNodesCenter) {
    struct Case {
        const char* name;
        std::vector<Placed> objects;
        Point3 center;
        BoundingBox box;
    };
    // The expected centre is the middle of the joined box, not the mean of the positions. With a
    // unit cube at 0 and a null at x = 10, the box runs from -0.5 to 10, so the centre is 4.75,
    // where averaging the two places would give 5.
    const Case cases[] = {
        {"two unit cubes", {{1, 1, 1, {0, 0, 0}}, {1, 1, 1, {4, 0, 0}}}, {2, 0, 0}, {-0.5, 4.5, -0.5, 0.5, -0.5, 0.5}},
        {"one box", {{2, 4, 6, {1, 2, 3}}}, {1, 2, 3}, {0, 2, 0, 4, 0, 6}},
        {"a null counts by its place", {{1, 1, 1, {0, 0, 0}}, {0, 0, 0, {10, 0, 0}}}, {4.75, 0, 0},
         {-0.5, 10, -0.5, 0.5, -0.5, 0.5}},
        {"no objects", {}, {0, 0, 0}, BoundingBox{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        std::vector<Object*> objects;
        int n = 0;
        for (const Placed& p : c.objects) {
            const std::string name = "Obj" + std::to_string(n++);
            // Only the width decides between a null and a cube, so a row with zero width and other
            // sizes set would still make a null.
            ObjectP* object = p.width == 0 ? CreateNullPrimitive(scene, name.c_str(), 0)
                                           : CreateCubePrimitive(scene, name.c_str(), p.width, p.height, p.depth);
            object->GetLocalTransform().SetTranslate(p.at);
            objects.push_back(object);
        }
        objects.push_back(nullptr);  // a hole in the list is skipped
        BoundingBox box;
        box.minX = 123;  // must be overwritten, also for an empty list
        const Point3 center = ComputeNodesCenter(objects, &box);
        EXPECT_NEAR(center.x, c.center.x, 1e-6);
        EXPECT_NEAR(center.y, c.center.y, 1e-6);
        EXPECT_NEAR(center.z, c.center.z, 1e-6);
        EXPECT_NEAR(box.minX, c.box.minX, 1e-6);
        EXPECT_NEAR(box.maxX, c.box.maxX, 1e-6);
        EXPECT_NEAR(box.minY, c.box.minY, 1e-6);
        EXPECT_NEAR(box.maxY, c.box.maxY, 1e-6);
        EXPECT_NEAR(box.minZ, c.box.minZ, 1e-6);
        EXPECT_NEAR(box.maxZ, c.box.maxZ, 1e-6);
        // Without an out box the centre is the same.
        const Point3 again = ComputeNodesCenter(objects);
        EXPECT_EQ(again.x, center.x);
    }
}

/// A profile that only records that it was told its outline changed, under the class
/// name it is given.
class CountingProfile : public Profile {
public:
    // The class name pointer is kept, not copied, so the string must outlive the profile. The
    // string literals used below do.
    CountingProfile(SceneX& scene, const char* name, const char* className)
        : Profile(scene, name), className(className) {}

    int WriteBody(CommandIO& stream) override { return SceneMember::WriteBody(stream); }
    NameTable* CommandTable() const override {
        static NameTable table;
        return &table;
    }
    const char* ClassName() const override { return className; }
    void MarkChanged() override { SetChanged(true); }
    void BindPorts() override {}
    uint32_t OutlineStamp() override { return 0; }
    // Counts the notice and returns false. The counter is the only effect the test reads.
    bool OutlineChanged() override {
        ++outlineChanges;
        return false;
    }
    InputProfile2* Outline() override { return nullptr; }
    ProfileGeometry* FlattenedByTolerance(bool, bool, bool, double, double, uint32_t*) override { return nullptr; }
    ProfileGeometry* FlattenedBySegments(bool, bool, int32_t, double, bool, uint32_t*) override { return nullptr; }
    PolygonBox& Bounds2D(PolygonBox& out) override { return out; }
    ProfileGeometry* FlattenedForMode(int) override { return nullptr; }

    const char* className;
    int outlineChanges = 0;
};

TEST(SceneUtilities, RefreshProfileOutlinesByClass) {
    struct Case {
        const char* className;
        int expected;
    };
    // Only the outline, lathe and text profiles rebuild from their outline.
    const Case cases[] = {{"ProfileI", 1}, {"ProfileL", 1}, {"ProfileT", 1}, {"ProfileM", 0}, {"ProfileIX", 0}};
    SceneX scene;
    std::vector<CountingProfile*> profiles;
    for (const Case& c : cases) profiles.push_back(new CountingProfile(scene, c.className, c.className));  // owned by the scene
    // Stops the test if construction did not list each profile in the scene, since the refresh is
    // given nothing but the scene.
    ASSERT_EQ(scene.ProfileCount(), int32_t(std::size(cases)));
    RefreshProfileOutlines(scene);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].className);
        EXPECT_EQ(profiles[i]->outlineChanges, cases[i].expected);
    }
}

}  // namespace
