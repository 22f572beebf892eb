/*
 * Runs the flattening port's Compute directly on a small profile that lives in a scene. The
 * profile chains three ports: the outline port feeds the flattening port, and the flattening port
 * feeds the bounds port. Each test puts an outline into the first port, calls Compute with
 * settings, then reads the port's result as a ProfileGeometry. The result stays in the port
 * between calls, so a test that computes repeatedly has to consider what the last run left there.
 */
#include "objects/Profile.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"
#include "scene/SceneX.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The smallest concrete profile: an outline port and one flattening port linked to it.
class FlatProfile : public Profile {
public:
    FlatProfile(SceneX& scene, const char* name)
        : Profile(scene, name),
          profilePort(*this, "Profile"),
          flat(*this, "PreviewFlattenedProfile"),
          bounds(*this, "PreviewBounds") {
        OutputPort* ports[] = {&profilePort, &flat, &bounds};
        for (OutputPort* port : ports) AddNamedPort(port, port->Name().CStr());
        // Comes after the loop because the links are resolved by port name, and the names are
        // registered there.
        BindPorts();
    }

    int WriteBody(CommandIO& stream) override { return SceneMember::WriteBody(stream); }
    NameTable* CommandTable() const override {
        static NameTable table;
        return &table;
    }
    const char* ClassName() const override { return "FlatProfile"; }
    void MarkChanged() override { SetChanged(true); }
    void BindPorts() override {
        flat.profileInput.Resolve(*this, "Profile");
        bounds.flattenedInput.Resolve(*this, "PreviewFlattenedProfile");
    }
    uint32_t OutlineStamp() override { return profilePort.Stamp(); }
    InputProfile2* Outline() override { return &profilePort.outline; }
    // The tests reach the flattening through flat.Compute and flat.Result, so this lookup and the
    // two like it below return null.
    ProfileGeometry* FlattenedByTolerance(bool, bool, bool, double, double, uint32_t*) override {
        return nullptr;
    }
    ProfileGeometry* FlattenedBySegments(bool, bool, int32_t, double, bool, uint32_t*) override {
        return nullptr;
    }
    PolygonBox& Bounds2D(PolygonBox& out) override { return out; }
    ProfileGeometry* FlattenedForMode(int) override { return nullptr; }

    ProfilePort profilePort;
    FlattenedProfilePort flat;
    BoundsPort bounds;
};

// Settings of a class the flattening port cannot read.
class OtherSettings : public Settings {
public:
    bool Differs(const Settings&) const override { return true; }
    std::unique_ptr<Settings> Clone() const override { return std::make_unique<OtherSettings>(*this); }
    double payload[32] = {};
};

// Stores the type unchecked, which lets a test build a curve of an unknown type. The length is
// updated last, once the points it depends on are in place.
Curve2 CurveOf(int16_t type, std::vector<Point2> points) {
    Curve2 curve;
    curve.type = type;
    for (const Point2& p : points) curve.points.Append(CurvePoint::FromPoint(p));
    curve.UpdateLength();
    return curve;
}

// The fifth corner repeats the first, so four curves c[i] to c[i + 1] close the loop: Square(0, 0,
// 1) ends with the edge (0, 1) to (0, 0).
CompositeCurve2 Square(double x, double y, double side) {
    const Point2 c[] = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
    CompositeCurve2 outline;
    for (int i = 0; i < 4; ++i) outline.curves.Append(CurveOf(Curve2::Linear, {c[i], c[i + 1]}));
    outline.closed = 1;
    outline.UpdateAttachments();
    return outline;
}

// Keeps the order given; the error case relies on its sound square coming before the broken
// outline.
InputProfile2 ProfileOf(std::vector<CompositeCurve2> outlines) {
    InputProfile2 profile;
    for (const CompositeCurve2& outline : outlines) profile.outlines.Append(outline);
    return profile;
}

Profile::FlattenedProfileSettings Adaptive() {
    Profile::FlattenedProfileSettings s;
    s.tolerance = 0.1;
    s.angle = 30;
    return s;
}

class FlattenedProfile : public ::testing::Test {
protected:
    FlattenedProfile() : profile(new FlatProfile(scene, "face")) {}  // the scene owns it

    // Declared before the profile pointer, since members are initialised in that order and the
    // constructor passes the scene to the new profile.
    SceneX scene;
    FlatProfile* profile;
};

TEST_F(FlattenedProfile, ComputeReportsWhatItCouldNotDo) {
    // A curve of a type the flattening does not know stops it after the first outline.
    CompositeCurve2 broken;
    broken.curves.Append(CurveOf(7, {{0, 0}, {5, 5}}));
    struct Case {
        const char* name;
        InputProfile2 outline;
        bool foreignSettings;
        bool expected;
        // A value of -1 means the result is not looked at.
        int32_t polygons;
    };
    const Case cases[] = {
        {"sound outline", ProfileOf({Square(0, 0, 1)}), false, true, 1},
        {"flattening error keeps what was written", ProfileOf({Square(0, 0, 1), broken}), false, false, 1},
        {"settings of another class", ProfileOf({Square(0, 0, 1)}), true, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        profile->profilePort.SetOutline(c.outline);
        // Without this, the one polygon left by the first case could pass for the one the second
        // case expects.
        profile->flat.ClearResult();
        Profile::FlattenedProfileSettings adaptive = Adaptive();
        OtherSettings other;
        // The cast gives both arms of the conditional a common type, as the two settings classes
        // are related only through Settings.
        Settings* settings = c.foreignSettings ? static_cast<Settings*>(&other) : &adaptive;
        EXPECT_EQ(profile->flat.Compute(settings), c.expected);
        if (c.polygons >= 0) {
            EXPECT_EQ(static_cast<ProfileGeometry*>(profile->flat.Result())->PolygonCount(), c.polygons);
        }
    }
}

TEST_F(FlattenedProfile, InputBoundToAPortThatHoldsNoOutlineFails) {
    profile->profilePort.SetOutline(ProfileOf({Square(0, 0, 1)}));
    // A scene file may bind the link to any port; the bounds port's value is a box.
    profile->flat.profileInput.Resolve(*profile, "PreviewBounds");
    Profile::FlattenedProfileSettings s = Adaptive();
    EXPECT_FALSE(profile->flat.Compute(&s));
    // Even after the failure the result must be a geometry that can be read, with no polygons in
    // it.
    EXPECT_EQ(static_cast<ProfileGeometry*>(profile->flat.Result())->PolygonCount(), 0);
}

TEST_F(FlattenedProfile, PolygonLengthLeavesOutTheClosingEdge) {
    struct Case {
        const char* name;
        std::vector<Point2> path;
        double expectedLength;
    };
    // The closing edges (5 and about 10.44) must not be counted.
    const Case cases[] = {
        {"one segment", {{0, 0}, {3, 4}}, 5.0},
        {"two segments", {{0, 0}, {3, 4}, {3, 10}}, 11.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompositeCurve2 path;
        // n points give n - 1 curves, and writing k + 1 on the left avoids an unsigned wrap if the
        // path were empty.
        for (size_t k = 0; k + 1 < c.path.size(); ++k)
            path.curves.Append(CurveOf(Curve2::Linear, {c.path[k], c.path[k + 1]}));
        path.UpdateAttachments();
        profile->profilePort.SetOutline(ProfileOf({path}));
        Profile::FlattenedProfileSettings s = Adaptive();
        // The path turns from about 53.1 degrees to 90, a bend of about 36.9, which is over the 30
        // set by Adaptive and under 100.
        s.angle = 100;  // the bend shares one vertex
        // Stops the test here on failure, as the lines below index polygon 0.
        ASSERT_TRUE(profile->flat.Compute(&s));
        ASSERT_EQ(static_cast<ProfileGeometry*>(profile->flat.Result())->PolygonCount(), 1);
        EXPECT_EQ(static_cast<ProfileGeometry*>(profile->flat.Result())->Polygon(0).vertexIndices.Count(),
                  static_cast<int32_t>(c.path.size()));
        EXPECT_DOUBLE_EQ(static_cast<ProfileGeometry*>(profile->flat.Result())->Polygon(0).length, c.expectedLength);
    }
}

}  // namespace
