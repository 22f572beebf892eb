/*
 * Exercises the profile base class, its ports and its flattening settings through a small concrete
 * profile held in a scene. An outline set on the profile port is turned into polygons by the
 * flattening ports, and the bounds ports reduce those polygons to a box. Asking a port for its
 * value drives this chain, so the fixture tests set an outline first and then read geometry,
 * bounds or stamps. Small builders make square and open outlines whose areas and extents can be
 * worked out by hand. The expected values come from that arithmetic or, in one test, from
 * flattening a separate copy with the same switches.
 */
#include "objects/Profile.h"

#include "scene/SceneX.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"
#include "geometry2d/Shape2DB.h"
#include "mesh/PackedObjDB.h"
#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

/// The smallest concrete profile: the seven ports of every profile, bound as the concrete
/// profiles bind them, with fixed flattening settings per level.
class TestProfile : public Profile {
public:
    // The order in the body matters: the ports are registered by name and previewSettings is
    // filled in before BindPorts runs, because BindPorts looks ports up by name and passes
    // previewSettings on.
    TestProfile(SceneX& scene, const char* name)
        : Profile(scene, name),
          profilePort(*this, "Profile"),
          preview2DFlat(*this, "Preview2DFlattenedProfile"),
          previewFlat(*this, "PreviewFlattenedProfile"),
          renderFlat(*this, "RenderFlattenedProfile"),
          preview2DBounds(*this, "Preview2DBounds"),
          previewBounds(*this, "PreviewBounds"),
          renderBounds(*this, "RenderBounds") {
        OutputPort* ports[] = {&profilePort, &preview2DFlat, &previewFlat, &renderFlat,
                               &preview2DBounds, &previewBounds, &renderBounds};
        for (OutputPort* port : ports) AddNamedPort(port, port->Name().CStr());
        previewSettings.tolerance = 0.1;
        previewSettings.angle = 30;
        BindPorts();
    }

    int WriteBody(CommandIO& stream) override { return SceneMember::WriteBody(stream); }
    // The function-local static gives one empty table shared by the TestProfile instances, and the
    // returned pointer does not depend on the lifetime of a profile.
    NameTable* CommandTable() const override {
        static NameTable table;
        return &table;
    }
    const char* ClassName() const override { return "TestProfile"; }
    void MarkChanged() override { SetChanged(true); }
    // Wires the chain by name: the three flattening ports read "Profile", and each bounds port
    // reads the flattening port of its own level. The strings must match the names given to the
    // ports in the constructor.
    void BindPorts() override {
        preview2DFlat.profileInput.Resolve(*this, "Profile");
        previewFlat.profileInput.Resolve(*this, "Profile");
        renderFlat.profileInput.Resolve(*this, "Profile");
        preview2DBounds.flattenedInput.Resolve(*this, "Preview2DFlattenedProfile");
        previewBounds.flattenedInput.Resolve(*this, "PreviewFlattenedProfile");
        renderBounds.flattenedInput.Resolve(*this, "RenderFlattenedProfile");
        // The preview bounds are the one input here that demands settings, so Bounds2D works on a
        // flattening with tolerance 0.1 and angle 30.
        previewBounds.flattenedInput.SetRequiredSettings(previewSettings);
    }

    uint32_t OutlineStamp() override { return profilePort.Stamp(); }
    // Hands out the address of the outline inside the port, not a copy, so a caller that needs a
    // snapshot must copy it.
    InputProfile2* Outline() override { return &profilePort.outline; }
    // Leaves segmentMode at its default, so the request goes by tolerance and angle. The
    // previewFlat port serves both this method and FlattenedBySegments.
    ProfileGeometry* FlattenedByTolerance(bool applyPointModifications, bool applyMirror, bool runUpward,
                                          double tolerance, double angle, uint32_t* outStamp) override {
        FlattenedProfileSettings s;
        s.applyPointModifications = applyPointModifications;
        s.applyMirror = applyMirror;
        s.runUpward = runUpward;
        s.tolerance = tolerance;
        s.angle = angle;
        auto* geometry = static_cast<ProfileGeometry*>(previewFlat.GetValueWith(s));
        // The stamp is read after GetValueWith so that it reflects the evaluation that produced
        // the returned geometry. Callers that don't need it pass null.
        if (outStamp != nullptr) *outStamp = previewFlat.Stamp();
        return geometry;
    }
    // Setting segmentMode to 1 selects flattening by segment count; tolerance and runUpward keep
    // their defaults because this signature has no argument for them.
    ProfileGeometry* FlattenedBySegments(bool applyPointModifications, bool applyMirror, int32_t segmentCount,
                                         double angle, bool segmentOption, uint32_t* outStamp) override {
        FlattenedProfileSettings s;
        s.applyPointModifications = applyPointModifications;
        s.applyMirror = applyMirror;
        s.segmentMode = 1;
        s.segmentCount = segmentCount;
        s.angle = angle;
        s.segmentOption = segmentOption;
        auto* geometry = static_cast<ProfileGeometry*>(previewFlat.GetValueWith(s));
        if (outStamp != nullptr) *outStamp = previewFlat.Stamp();
        return geometry;
    }
    // Overwrites the caller's box in either case: with the computed bounds, or with a default
    // PolygonBox when the port yields null. Nothing from the old contents is merged in.
    PolygonBox& Bounds2D(PolygonBox& out) override {
        const auto* box = static_cast<PolygonBox*>(previewBounds.Get());
        out = box != nullptr ? *box : PolygonBox{};
        return out;
    }
    // Mode 2 picks the 2D preview port, 1 the render port, and any other value the preview port.
    // The settings are previewSettings in each case, also for the render port.
    ProfileGeometry* FlattenedForMode(int mode) override {
        FlattenedProfilePort& port = mode == 2 ? preview2DFlat : (mode == 1 ? renderFlat : previewFlat);
        return static_cast<ProfileGeometry*>(port.GetValueWith(previewSettings));
    }

    ProfilePort profilePort;
    FlattenedProfilePort preview2DFlat;
    FlattenedProfilePort previewFlat;
    FlattenedProfilePort renderFlat;
    BoundsPort preview2DBounds;
    BoundsPort previewBounds;
    BoundsPort renderBounds;
    FlattenedProfileSettings previewSettings;
};

Curve2 LinearCurve(Point2 a, Point2 b) {
    Curve2 curve;
    curve.type = Curve2::Linear;
    curve.points.Append(CurvePoint::FromPoint(a));
    curve.points.Append(CurvePoint::FromPoint(b));
    // The length depends on the points, so it is updated once both are in place.
    curve.UpdateLength();
    return curve;
}

// A closed square of four straight curves, counter-clockwise from (x, y).
CompositeCurve2 Square(double x, double y, double side) {
    // The first corner is repeated at the end so that the fourth curve closes the square.
    // Square(1, 2, 4) runs (1,2), (5,2), (5,6), (1,6) and back to (1,2).
    const Point2 corners[] = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
    CompositeCurve2 outline;
    for (int i = 0; i < 4; ++i) outline.curves.Append(LinearCurve(corners[i], corners[i + 1]));
    outline.UpdateAttachments();
    return outline;
}

// Joins neighbouring points with straight curves, so n points give n - 1 curves.
CompositeCurve2 OpenPath(std::vector<Point2> points) {
    CompositeCurve2 outline;
    // Writing i + 1 < size() instead of i < size() - 1 keeps an empty vector from wrapping the
    // unsigned size; zero or one point gives an outline without curves.
    for (size_t i = 0; i + 1 < points.size(); ++i) outline.curves.Append(LinearCurve(points[i], points[i + 1]));
    outline.UpdateAttachments();
    return outline;
}

InputProfile2 ProfileOf(std::vector<CompositeCurve2> outlines) {
    InputProfile2 profile;
    for (const CompositeCurve2& outline : outlines) profile.outlines.Append(outline);
    return profile;
}

class ProfileFixture : public ::testing::Test {
protected:
    ProfileFixture() : profile(new TestProfile(scene, "face")) {}  // the scene owns it

    // Declared before the pointer, so the scene is already constructed when the initialiser of
    // profile passes it on.
    SceneX scene;
    TestProfile* profile;
};

// ---------------------------------------------------------------------------------------

TEST(ProfileBase, PolygonArea) {
    Shape2DB shape;
    const Point2 points[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 5}};
    for (const Point2& p : points) shape.AddVertex(p);
    struct Case {
        const char* name;
        std::vector<int32_t> indices;
        double area;
    };
    // Both windings of the square expect 4, so the area carries no sign. Fewer than three corners,
    // or an index such as 9 where only 0 to 4 exist, give zero rather than an error.
    const Case cases[] = {
        {"square counter-clockwise", {0, 1, 2, 3}, 4.0},
        {"square clockwise", {3, 2, 1, 0}, 4.0},
        {"triangle", {0, 1, 4}, 5.0},  // base 2, height 5
        {"two corners", {0, 1}, 0.0},
        {"index past the vertices", {0, 1, 9}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntArray indices;
        for (int32_t i : c.indices) indices.Append(i);
        EXPECT_DOUBLE_EQ(PolygonArea(indices, shape), c.area);
    }
}

TEST(ProfileBase, FlattenedSettingsDiffer) {
    using S = Profile::FlattenedProfileSettings;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*change)(S&);
        bool differs;
    };
    const Case cases[] = {
        {"equal", [](S&) {}, false},
        {"tolerance", [](S& s) { s.tolerance = 0.2; }, true},
        {"angle", [](S& s) { s.angle = 31; }, true},
        {"point modifications", [](S& s) { s.applyPointModifications = true; }, true},
        {"mirror", [](S& s) { s.applyMirror = true; }, true},
        {"run upward", [](S& s) { s.runUpward = true; }, true},
        {"minimum area", [](S& s) { s.minimumArea = 1; }, true},
        {"segment mode", [](S& s) { s.segmentMode = 1; }, true},
        {"segment count", [](S& s) { s.segmentCount = 8; }, true},
        {"segment option only", [](S& s) { s.segmentOption = true; }, true},
        {"bounding corners", [](S& s) { s.boundingCorners = true; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S a;
        a.tolerance = 0.1;
        a.angle = 30;
        // Starting b as a copy of a means the single change made by the row is the only difference
        // between them. The comparison is then checked in both directions.
        S b = a;
        c.change(b);
        EXPECT_EQ(a.Differs(b), c.differs);
        EXPECT_EQ(b.Differs(a), c.differs);
        EXPECT_FALSE(b.Clone()->Differs(b));
    }
    // NaN is unequal to itself, so settings holding one differ even from themselves and from their
    // own clone.
    S withNan;
    withNan.tolerance = nan;
    EXPECT_TRUE(withNan.Differs(withNan));
    EXPECT_TRUE(withNan.Clone()->Differs(withNan));
}

TEST_F(ProfileFixture, GeometryCopiesItsMesh) {
    ProfileGeometry geometry;
    geometry.AddVertex(Point2{1, 2});
    geometry.mesh = std::make_unique<PackedObjDB>();
    geometry.mesh->AddPackedVertex(Float3{1, 2, 3}, Float2{}, Float3{});
    ProfileGeometry copy(geometry);
    ASSERT_NE(copy.mesh, nullptr);
    // The mesh is held by a unique pointer, so a copied geometry has to own a mesh of its own with
    // the same contents.
    EXPECT_NE(copy.mesh.get(), geometry.mesh.get());
    EXPECT_EQ(copy.mesh->VertexCount(), 1);
    EXPECT_EQ(copy.VertexCount(), 1);
}

TEST_F(ProfileFixture, BoundsOfAnEmptyOutlineAreEmpty) {
    EXPECT_EQ(profile->GetKind(), kKindProfile);
    EXPECT_EQ(profile->ProfileCode(), Profile::kDefaultProfileCode);
    // Starts as a zero box so that the checks prove Bounds2D replaced it. An empty box has its
    // minimum at 1e20 and its maximum at -1e20, a state no real extent can have.
    PolygonBox box{0, 0, 0, 0};
    profile->Bounds2D(box);
    EXPECT_EQ(box.minX, 1e20);
    EXPECT_EQ(box.maxX, -1e20);
    EXPECT_EQ(box.minY, 1e20);
    EXPECT_EQ(box.maxY, -1e20);
}

TEST_F(ProfileFixture, BoundsPortWithoutSourceFailsAndStaysEmpty) {
    // This port is never bound to a flattening port, so its input has no source.
    Profile::BoundsPort loose(*profile, "LooseBounds");
    // Stale bounds are planted first, to show that a failed Get resets the box as well as
    // returning null.
    loose.box = PolygonBox{0, 1, 0, 1};
    EXPECT_EQ(loose.Get(), nullptr);
    EXPECT_EQ(loose.box.minX, 1e20);
    EXPECT_EQ(loose.box.maxY, -1e20);
}

TEST_F(ProfileFixture, BoundsFollowTheOutline) {
    // The squares cover x 1 to 5, y 2 to 6 and x -3 to -2, y 0 to 1, so together they span -3 to 5
    // and 0 to 6.
    profile->profilePort.SetOutline(ProfileOf({Square(1, 2, 4), Square(-3, 0, 1)}));
    PolygonBox box;
    profile->Bounds2D(box);
    EXPECT_DOUBLE_EQ(box.minX, -3);
    EXPECT_DOUBLE_EQ(box.maxX, 5);
    EXPECT_DOUBLE_EQ(box.minY, 0);
    EXPECT_DOUBLE_EQ(box.maxY, 6);

    // A new outline makes the flattening and its bounds recompute.
    const uint32_t before = profile->OutlineStamp();
    // The new square lies inside the old bounds, so the box has to shrink; a result merely widened
    // from the previous one would still start at -3.
    profile->profilePort.SetOutline(ProfileOf({Square(0, 0, 2)}));
    EXPECT_GT(profile->OutlineStamp(), before);
    profile->Bounds2D(box);
    EXPECT_DOUBLE_EQ(box.minX, 0);
    EXPECT_DOUBLE_EQ(box.maxX, 2);
}

// The port flattens a profile it need not change where it stands and copies it otherwise;
// either way its polygons are those of a copy flattened with the same switches, and the
// profile's own outlines stay as they were.
TEST_F(ProfileFixture, FlatteningMatchesACopyAndLeavesTheProfileAlone) {
    using S = Profile::FlattenedProfileSettings;
    struct Case {
        const char* name;
        void (*change)(S&);
    };
    const Case cases[] = {
        {"adaptive", [](S&) {}},
        {"adaptive, run upward", [](S& s) { s.runUpward = true; }},
        {"adaptive, point modifications", [](S& s) { s.applyPointModifications = true; }},
        {"adaptive, mirror", [](S& s) { s.applyMirror = true; }},
        {"by segments", [](S& s) { s.segmentMode = 1; }},
        {"by segments, mirror", [](S& s) { s.segmentMode = 1, s.applyMirror = true; }},
    };
    // The open path falls from y 4 to y 0, which gives runUpward something to turn. The
    // modification and mirror fields are set for the rows that switch those steps on.
    InputProfile2 outline = ProfileOf({Square(0, 0, 2), OpenPath({{5, 4}, {6, 2}, {5, 0}})});
    outline.pointModification = 1;
    outline.mirror = 1;
    profile->profilePort.SetOutline(outline);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S s;
        s.tolerance = 0.1;
        s.angle = 30;
        s.segmentCount = 4;
        // Runs after the common values are set, so a row states only what it changes. The adaptive
        // rows carry segmentCount too, but FlattenAdaptive does not take it.
        c.change(s);
        const auto* got = static_cast<ProfileGeometry*>(profile->previewFlat.GetValueWith(s));
        ASSERT_NE(got, nullptr);

        // A fresh copy is made for each row because MakeRunUpward changes the profile it is called
        // on, and it has to run before the flattening.
        InputProfile2 copy(outline);
        if (s.runUpward) copy.MakeRunUpward();
        Shape2DB want;
        const int result =
            s.segmentMode == 1
                ? copy.FlattenBySegments(s.applyPointModifications, s.applyMirror, s.segmentCount, s.angle,
                                         s.segmentOption, want)
                : copy.FlattenAdaptive(s.applyPointModifications, s.applyMirror, s.tolerance, s.angle, want);
        ASSERT_EQ(result, 0);
        // The counts are asserted before the loops so that the indices stay valid for both shapes.
        // Coordinates are compared exactly, without a tolerance.
        ASSERT_EQ(got->VertexCount(), want.VertexCount());
        for (int32_t i = 0; i < want.VertexCount(); ++i) {
            EXPECT_EQ(got->Vertex(i).x, want.Vertex(i).x);
            EXPECT_EQ(got->Vertex(i).y, want.Vertex(i).y);
        }
        ASSERT_EQ(got->PolygonCount(), want.PolygonCount());
        for (int32_t i = 0; i < want.PolygonCount(); ++i) {
            EXPECT_EQ(got->Polygon(i).part, want.Polygon(i).part);
            EXPECT_TRUE(got->Polygon(i).vertexIndices.Equals(want.Polygon(i).vertexIndices));
        }
        // Checked after each row, so a row that altered the stored outline is named by its trace.
        EXPECT_TRUE(profile->Outline()->Equals(outline));
    }
}

TEST_F(ProfileFixture, MinimumAreaDropsSmallPolygonsInAdaptiveModeOnly) {
    // The areas are 0.25 and 4, so a minimum of 1 drops the first square. The survivor keeps part
    // 2, which shows that parts are not renumbered after the drop.
    profile->profilePort.SetOutline(ProfileOf({Square(0, 0, 0.5), Square(5, 5, 2)}));
    Profile::FlattenedProfileSettings s;
    s.tolerance = 0.1;
    s.angle = 30;
    s.minimumArea = 1;
    auto* geometry = static_cast<ProfileGeometry*>(profile->renderFlat.GetValueWith(s));
    ASSERT_NE(geometry, nullptr);
    ASSERT_EQ(geometry->PolygonCount(), 1);
    EXPECT_EQ(geometry->Polygon(0).part, 2);  // the second outline survives
    EXPECT_DOUBLE_EQ(PolygonArea(geometry->Polygon(0).vertexIndices, *geometry), 4.0);

    // minimumArea is still 1 here, yet both squares are expected back.
    s.segmentMode = 1;
    s.segmentCount = 2;
    geometry = static_cast<ProfileGeometry*>(profile->renderFlat.GetValueWith(s));
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->PolygonCount(), 2);
}

TEST_F(ProfileFixture, BoxCornersWidenAFlatOutline) {
    struct Case {
        const char* name;
        std::vector<Point2> path;
        Point2 low;
        Point2 high;
    };
    // The line has no height: its box of x 1 to 7 and y 3 to 3 grows by 2 on each side, to (-1,1)
    // and (9,5). The second path has extent in both directions, so its corners are the plain
    // bounds.
    const Case cases[] = {
        {"horizontal line", {{1, 3}, {4, 3}, {7, 3}}, {-1, 1}, {9, 5}},
        {"area", {{1, 3}, {4, 6}, {7, 3}}, {1, 3}, {7, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        profile->profilePort.SetOutline(ProfileOf({OpenPath(c.path)}));
        Profile::FlattenedProfileSettings s;
        s.tolerance = 0.1;
        s.angle = 30;
        s.boundingCorners = true;
        auto* geometry = static_cast<ProfileGeometry*>(profile->renderFlat.GetValueWith(s));
        ASSERT_NE(geometry, nullptr);
        const int32_t n = geometry->VertexCount();
        ASSERT_GE(n, 2);
        // The box corners are the last two vertices, low before high; the assertion above keeps n
        // - 2 from going negative.
        EXPECT_EQ(geometry->Vertex(n - 2), c.low);
        EXPECT_EQ(geometry->Vertex(n - 1), c.high);
    }
}

TEST_F(ProfileFixture, RunUpwardTurnsADownwardPath) {
    // The path starts at y 10 and ends at y 0, so once turned its first polygon vertex must be
    // (0,0).
    profile->profilePort.SetOutline(ProfileOf({OpenPath({{0, 10}, {0, 0}})}));
    ProfileGeometry* geometry = profile->FlattenedByTolerance(false, false, true, 0.1, 30, nullptr);
    ASSERT_NE(geometry, nullptr);
    ASSERT_EQ(geometry->PolygonCount(), 1);
    const Shape2Polygon& polygon = geometry->Polygon(0);
    ASSERT_GE(polygon.vertexIndices.Count(), 2);
    EXPECT_EQ(geometry->Vertex(polygon.vertexIndices[0]), (Point2{0, 0}));
    // The profile's own outline is not turned.
    EXPECT_EQ(profile->Outline()->outlines[0].curves[0].PointAt(0).y, 10.0);
}

TEST_F(ProfileFixture, OutlineChangedWithoutAutoHandlesChangesNothing) {
    profile->profilePort.SetOutline(ProfileOf({Square(0, 0, 2)}));
    // A real copy is needed, since Outline() points at the live outline and would otherwise be
    // compared with itself.
    const InputProfile2 before(*profile->Outline());
    const uint32_t stamp = profile->OutlineStamp();
    EXPECT_FALSE(profile->OutlineChanged());
    EXPECT_TRUE(profile->Outline()->Equals(before));
    // An unchanged stamp matters as much as unchanged curves, because BoundsFollowTheOutline
    // relies on the stamp rising when a new outline is set.
    EXPECT_EQ(profile->OutlineStamp(), stamp);
}

} // namespace
