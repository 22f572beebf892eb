/*
 * Tests the editing operations of Profile: splitting, joining, selecting, measuring, picking and
 * adding points on 2D outlines. EditProfile supplies the overrides Profile needs, with real
 * flattening ports behind them, and the ProfileEditing fixture holds one such profile in its own
 * scene. A test builds outlines with the small curve helpers, stores them through Set, calls an
 * operation and then reads the live outline back through Outlines and PointAt. Many checks compare
 * addresses, because the operations hand out pointers into that live outline. changeCount shows
 * whether an operation reported a change, and forcedGeometry replaces the flattened shape that
 * picking works on.
 */
#include "objects/Profile.h"

#include "foundation/CommandIO.h"
#include "foundation/Matrix4.h"
#include "foundation/NameTable.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"
#include "scene/SceneX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

/// A concrete profile for the editing tests: the seven ports bound as the concrete
/// profiles bind them, the Preview2D level flattening as the Illustrator profile's does
/// (tolerance 0.1, angle 30, corner treatments, box corners), and a change notice that
/// counts its calls and makes the outline count as changed.
class EditProfile : public Profile {
public:
    // The members are constructed in the order of their declaration, each under the name by which
    // BindPorts later looks it up. The two lists of names have to match.
    EditProfile(SceneX& scene, const char* name)
        : Profile(scene, name),
          profilePort(*this, "Profile"),
          preview2DFlat(*this, "Preview2DFlattenedProfile"),
          previewFlat(*this, "PreviewFlattenedProfile"),
          renderFlat(*this, "RenderFlattenedProfile"),
          preview2DBounds(*this, "Preview2DBounds"),
          previewBounds(*this, "PreviewBounds"),
          renderBounds(*this, "RenderBounds") {
        OutputPort* ports[] = {&profilePort,     &preview2DFlat, &previewFlat, &renderFlat,
                               &preview2DBounds, &previewBounds, &renderBounds};
        // Registers all ports before the BindPorts call at the end of the constructor, since the
        // inputs there are resolved by these names.
        for (OutputPort* port : ports) AddNamedPort(port, port->Name().CStr());
        levelSettings.tolerance = 0.1;
        levelSettings.angle = 30;
        levelSettings.applyPointModifications = true;
        levelSettings.boundingCorners = true;
        // During construction a virtual call reaches the version of the class being constructed,
        // so this runs EditProfile's own BindPorts even if a further class were to override it.
        BindPorts();
    }

    // Goes straight to SceneMember's version instead of the one of the direct base class.
    int WriteBody(CommandIO& stream) override { return SceneMember::WriteBody(stream); }
    NameTable* CommandTable() const override {
        // One table shared by all instances, created on the first call. No commands are entered
        // here.
        static NameTable table;
        return &table;
    }
    const char* ClassName() const override { return "EditProfile"; }
    void MarkChanged() override { SetChanged(true); }
    // Builds the evaluation chain: the outline feeds three flattened ports, one per level, and
    // each of those feeds the bounds port of the same level.
    void BindPorts() override {
        preview2DFlat.profileInput.Resolve(*this, "Profile");
        previewFlat.profileInput.Resolve(*this, "Profile");
        renderFlat.profileInput.Resolve(*this, "Profile");
        preview2DBounds.flattenedInput.Resolve(*this, "Preview2DFlattenedProfile");
        previewBounds.flattenedInput.Resolve(*this, "PreviewFlattenedProfile");
        renderBounds.flattenedInput.Resolve(*this, "RenderFlattenedProfile");
    }

    // Counts first, then lets the base class react, and finally gives the outline port a new
    // stamp. OutlineStamp reads that same stamp, so code that compares stamps can tell that the
    // outline differs. The caller receives the base class's result.
    bool OutlineChanged() override {
        ++changeCount;
        const bool result = Profile::OutlineChanged();
        profilePort.TakeNewStamp();
        return result;
    }
    uint32_t OutlineStamp() override { return profilePort.Stamp(); }
    // Gives out the port's own outline, not a copy. Edits made through this pointer, by Profile or
    // by a test, act on the data that is flattened.
    InputProfile2* Outline() override { return &profilePort.outline; }
    ProfileGeometry* FlattenedByTolerance(bool applyPointModifications, bool applyMirror, bool runUpward,
                                          double tolerance, double angle, uint32_t* outStamp) override {
        if (forcedGeometry != nullptr) return forcedGeometry;
        // Fills in only the five values passed as arguments; the other settings, such as
        // boundingCorners, keep their defaults here, unlike in levelSettings.
        FlattenedProfileSettings s;
        s.applyPointModifications = applyPointModifications;
        s.applyMirror = applyMirror;
        s.runUpward = runUpward;
        s.tolerance = tolerance;
        s.angle = angle;
        auto* geometry = static_cast<ProfileGeometry*>(previewFlat.GetValueWith(s));
        // Read after the evaluation, so that the stamp belongs to the geometry being returned.
        if (outStamp != nullptr) *outStamp = previewFlat.Stamp();
        return geometry;
    }
    // Flattening by a segment count is not provided, so a caller gets null whatever it asks for.
    ProfileGeometry* FlattenedBySegments(bool, bool, int32_t, double, bool, uint32_t*) override {
        return nullptr;
    }
    PolygonBox& Bounds2D(PolygonBox& out) override {
        out = PolygonBox{};
        return out;
    }
    ProfileGeometry* FlattenedForMode(int mode) override {
        if (forcedGeometry != nullptr) return forcedGeometry;
        // Mode 2 selects the Preview2D port, mode 1 the Render port, and any other value falls
        // back to Preview. All three are evaluated with the same levelSettings, so the modes
        // differ only in the port used.
        FlattenedProfilePort& port = mode == 2 ? preview2DFlat : (mode == 1 ? renderFlat : previewFlat);
        return static_cast<ProfileGeometry*>(port.GetValueWith(levelSettings));
    }

    ProfilePort profilePort;
    FlattenedProfilePort preview2DFlat;
    FlattenedProfilePort previewFlat;
    FlattenedProfilePort renderFlat;
    BoundsPort preview2DBounds;
    BoundsPort previewBounds;
    BoundsPort renderBounds;
    FlattenedProfileSettings levelSettings;
    /// When set, every flattening answers this geometry instead of the ports' values.
    ProfileGeometry* forcedGeometry = nullptr;
    // Raised only by OutlineChanged. An operation that finds nothing to do is expected to leave it
    // alone, which the tests check by calling such operations twice.
    int changeCount = 0;
};

CurvePoint Pt(double x, double y, int16_t type = CurvePoint::ANCHOR) {
    CurvePoint p = CurvePoint::FromPoint({x, y});
    p.pType = type;
    return p;
}

// One curve may carry a whole polyline, so n points give n - 1 straight pieces within a single
// curve. The length is updated once all points are in, as it depends on them.
Curve2 Linear(std::vector<Point2> points) {
    Curve2 curve;
    curve.type = Curve2::Linear;
    for (const Point2& p : points) curve.points.Append(CurvePoint::FromPoint(p));
    curve.UpdateLength();
    return curve;
}

// A Bezier segment: anchor, handle, handle, anchor.
Curve2 Bezier(Point2 a, Point2 h1, Point2 h2, Point2 b) {
    // Both inner points are marked HANDLE_FIXED, while the outer ones use Pt's default type,
    // ANCHOR. The picking tests refer to these as points 0 to 3 of the curve.
    Curve2 curve;
    curve.type = Curve2::Bezier;
    curve.points.Append(Pt(a.x, a.y));
    curve.points.Append(Pt(h1.x, h1.y, CurvePoint::HANDLE_FIXED));
    curve.points.Append(Pt(h2.x, h2.y, CurvePoint::HANDLE_FIXED));
    curve.points.Append(Pt(b.x, b.y));
    curve.UpdateLength();
    return curve;
}

// Attachments are updated after the last curve is appended, because they describe how neighbouring
// curves meet. CUSTOM is the default shape type; tests pass RECT to get a parametric outline,
// which several operations skip on request.
CompositeCurve2 OutlineOf(std::vector<Curve2> curves, int32_t shapeType = CompositeCurve2::CUSTOM) {
    CompositeCurve2 outline;
    for (const Curve2& curve : curves) outline.curves.Append(curve);
    outline.UpdateAttachments();
    outline.shapeType = shapeType;
    return outline;
}

// A closed square of four straight curves, counter-clockwise from (x, y).
CompositeCurve2 Square(double x, double y, double side, int32_t shapeType = CompositeCurve2::CUSTOM) {
    // The first corner is listed again at the end so that the fourth edge closes the square. Every
    // corner is therefore stored twice, as the end of one curve and the start of the next, which
    // makes eight points in all.
    const Point2 c[] = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
    return OutlineOf({Linear({c[0], c[1]}), Linear({c[1], c[2]}), Linear({c[2], c[3]}), Linear({c[3], c[4]})},
                     shapeType);
}

// A closed polygon as one Linear curve through the corners and back to the first.
CompositeCurve2 Polygon(std::vector<Point2> corners) {
    // Works on the by-value parameter, so the caller's list is not changed. Without the repeated
    // corner the path would stay open.
    corners.push_back(corners.front());
    return OutlineOf({Linear(corners)});
}

// The closed outline of two Bezier arcs: (0,0) up and over to (10,0), then under and back.
CompositeCurve2 Lens() {
    return OutlineOf({Bezier({0, 0}, {0, 5}, {10, 5}, {10, 0}), Bezier({10, 0}, {10, -5}, {0, -5}, {0, 0})});
}

class ProfileEditing : public ::testing::Test {
protected:
    ProfileEditing() : profile(new EditProfile(scene, "face")) {}  // the scene owns it

    // Replaces the complete outline without going through OutlineChanged, so changeCount still
    // counts only the operations under test. Pointers obtained from PointAt before the call should
    // not be used after it.
    void Set(std::vector<CompositeCurve2> outlines) {
        InputProfile2 outline;
        for (const CompositeCurve2& o : outlines) outline.outlines.Append(o);
        profile->profilePort.SetOutline(outline);
    }
    CompositeCurve2Array& Outlines() { return profile->Outline()->outlines; }
    // Returns a reference into the live outline, so tests can both set flags through it and
    // compare its address with the pointers the picking methods return.
    CurvePoint& PointAt(int outline, int curve, int point) {
        return Outlines()[outline].curves[curve].PointAt(point);
    }
    // Counts stored points, not corners: a selected corner shared by two curves adds 2.
    int SelectedPointCount() {
        int n = 0;
        for (CompositeCurve2& o : Outlines())
            for (Curve2& c : o.curves)
                for (int32_t j = 0; j < c.PointCount(); ++j) n += c.PointAt(j).selected != 0;
        return n;
    }

    // Has to be declared before profile, because members are initialised in declaration order and
    // the profile's initialiser already passes the scene on.
    SceneX scene;
    EditProfile* profile;
};

// ---- Whole-outline operations ------------------------------------------------------------

TEST_F(ProfileEditing, SplitAtBreaksGivesEachRunItsOwnOutline) {
    // Outline A: three pieces with gaps between them (two breaks); outline B: two pieces.
    CompositeCurve2 a =
        OutlineOf({Linear({{0, 0}, {1, 0}}), Linear({{5, 0}, {6, 0}}), Linear({{9, 0}, {10, 0}})});
    CompositeCurve2 b = OutlineOf({Linear({{0, 5}, {1, 5}}), Linear({{3, 5}, {4, 5}})});
    Set({a, b});
    EXPECT_TRUE(profile->SplitAtBreaks());
    ASSERT_EQ(Outlines().Count(), 5);
    // The originals keep their first runs; the runs split off follow in order.
    const double startX[] = {0, 0, 5, 9, 3};
    // Read as pairs with startX: (0, 0) and (0, 5) are the first runs, (5, 0) and (9, 0) come from
    // A, and (3, 5) comes from B. New outlines are appended, so the indices of the existing ones
    // stay valid.
    const double startY[] = {0, 5, 0, 0, 5};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(Outlines()[i].curves.Count(), 1);
        EXPECT_EQ(PointAt(i, 0, 0).x, startX[i]);
        EXPECT_EQ(PointAt(i, 0, 0).y, startY[i]);
    }
    EXPECT_EQ(profile->changeCount, 1);

    // Nothing left to split: no change and no notice.
    EXPECT_FALSE(profile->SplitAtBreaks());
    EXPECT_EQ(Outlines().Count(), 5);
    EXPECT_EQ(profile->changeCount, 1);
}

TEST_F(ProfileEditing, StartAtBreaksRotatesAChainStoredFromItsMiddle) {
    // The stored order is 5 to 10, then 0 to 5. The gap lies between the first and second curve,
    // while the end of the last one meets the start of the first, so rotating by one gives a chain
    // from 0 to 10 with no gap inside.
    Set({OutlineOf({Linear({{5, 0}, {10, 0}}), Linear({{0, 0}, {5, 0}})}), Square(20, 0, 5)});
    EXPECT_TRUE(profile->StartAtBreaks());
    EXPECT_EQ(PointAt(0, 0, 0).x, 0.0);
    EXPECT_EQ(PointAt(0, 1, 0).x, 5.0);
    EXPECT_EQ(PointAt(1, 0, 0).x, 20.0);  // no break: unchanged
    EXPECT_EQ(profile->changeCount, 1);
}

TEST_F(ProfileEditing, DropDegenerateEndCurvesRemovesPenStubs) {
    // A curve of only two points, a handle and an anchor almost on top of each other. It stands
    // before the real curve, whose start continues from the stub's anchor.
    Curve2 stub;
    stub.type = Curve2::Bezier;
    stub.points.Append(Pt(0, 0, CurvePoint::HANDLE_FIXED));
    stub.points.Append(Pt(0, 0.01));  // squared distance 1e-4, below 0.001
    Set({OutlineOf({stub, Bezier({0, 0.01}, {0, 5}, {10, 5}, {10, 0})}), Lens()});
    EXPECT_TRUE(profile->DropDegenerateEndCurves());
    EXPECT_EQ(Outlines()[0].curves.Count(), 1);
    // The lens has no such stub and must keep both of its curves, even though the same call
    // changed the other outline.
    EXPECT_EQ(Outlines()[1].curves.Count(), 2);
    EXPECT_EQ(profile->changeCount, 1);
    EXPECT_FALSE(profile->DropDegenerateEndCurves());
    EXPECT_EQ(profile->changeCount, 1);
}

TEST_F(ProfileEditing, SetAutoHandleTurnsLinearCurvesIntoBezier) {
    Set({Square(0, 0, 10)});
    profile->SetAutoHandle(true);
    EXPECT_TRUE(profile->Outline()->AutoHandle());
    ASSERT_EQ(Outlines()[0].curves.Count(), 4);
    for (const Curve2& curve : Outlines()[0].curves) {
        EXPECT_EQ(curve.type, Curve2::Bezier);
        // A straight curve has 2 points and a Bezier segment needs 4, so two handles were added to
        // each edge while the number of curves stayed the same.
        EXPECT_EQ(curve.PointCount(), 4);
    }
    profile->SetAutoHandle(false);
    EXPECT_FALSE(profile->Outline()->AutoHandle());
}

TEST_F(ProfileEditing, ApplyMatrixAndRunUpward) {
    // Stored running downwards, from y = 10 to y = 0. The call reverses the order of the points
    // and does not move them, so point 0 then has y = 0.
    Set({OutlineOf({Linear({{0, 10}, {0, 0}})})});
    profile->MakeRunUpward();
    EXPECT_EQ(PointAt(0, 0, 0).y, 0.0);
    EXPECT_EQ(PointAt(0, 0, 1).y, 10.0);
    Matrix4 move;
    move.SetTranslation(3, 4, 0);
    profile->ApplyMatrix(move, false, false);
    EXPECT_DOUBLE_EQ(PointAt(0, 0, 0).x, 3.0);
    // The move by (3, 4) is applied to the reversed path, so its upper end goes from y = 10 to 14.
    EXPECT_DOUBLE_EQ(PointAt(0, 0, 1).y, 14.0);
}

TEST_F(ProfileEditing, JoinEndPointsJoinsTwoOpenPaths) {
    Set({OutlineOf({Linear({{0, 0}, {5, 0}})}), OutlineOf({Linear({{5, 0}, {5, 5}})})});
    // Passes the end of the first path and the start of the second, which both lie at (5, 0). The
    // pointers refer to stored points, and joining rearranges that storage, so they are fetched
    // just for this call.
    EXPECT_TRUE(profile->JoinEndPoints(&PointAt(0, 0, 1), &PointAt(1, 0, 0)));
    EXPECT_EQ(Outlines().Count(), 1);
    EXPECT_FALSE(profile->JoinEndPoints(nullptr, nullptr));
}

// ---- Selection -----------------------------------------------------------------------------

TEST_F(ProfileEditing, SelectionQueries) {
    Set({Square(0, 0, 10), Square(20, 0, 10, CompositeCurve2::RECT)});
    EXPECT_FALSE(profile->HasSelection());
    EXPECT_FALSE(profile->AllSelected());

    PointerArray points;
    // Selects the RECT outline as a whole. It adds no individual points to the list, so the next
    // call succeeds with a count of 0.
    Outlines()[1].selected = 1;
    EXPECT_TRUE(profile->SelectPoints(points, true));  // the parametric one only: no points
    EXPECT_EQ(points.Count(), 0);
    // The custom square has no selected point yet, so one selected outline out of two is not
    // enough.
    EXPECT_FALSE(profile->AllSelected());
    EXPECT_TRUE(profile->SelectPoints(points, false));
    EXPECT_EQ(points.Count(), 8);  // the custom square's eight points
    EXPECT_TRUE(profile->HasSelection());
    EXPECT_TRUE(profile->AllSelected());

    PointerArray anchors, partners, outlines;
    EXPECT_TRUE(profile->CollectSelection(anchors, partners, outlines));
    EXPECT_EQ(outlines.Count(), 2);
    EXPECT_GT(anchors.Count(), 0);

    EXPECT_TRUE(profile->ContainsOutline(&Outlines()[1]));
    // Equal to no stored outline by address: membership is about identity in the profile's array,
    // so a separate object is refused, and so is null.
    CompositeCurve2 stranger;
    EXPECT_FALSE(profile->ContainsOutline(&stranger));
    EXPECT_FALSE(profile->ContainsOutline(nullptr));

    profile->ClearPointSelection();
    EXPECT_EQ(SelectedPointCount(), 0);
    EXPECT_FALSE(profile->AllSelected());
}

// ---- Measuring and picking ----------------------------------------------------------------

TEST_F(ProfileEditing, PointBounds) {
    struct Case {
        const char* name;
        bool anchorsOnly;
        // The values are listed as minX, maxX, minY, maxY, so {0, 10, -5, 5} spans 10 units in
        // both directions.
        PolygonBox box;
    };
    // The lens's handles reach y = 5 and y = -5; its anchors lie on y = 0.
    const Case cases[] = {
        {"all points", false, {0, 10, -5, 5}},
        {"anchors only", true, {0, 10, 0, 0}},
    };
    Set({Lens()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonBox box;
        profile->PointBounds(box, c.anchorsOnly);
        EXPECT_EQ(box.minX, c.box.minX);
        EXPECT_EQ(box.maxX, c.box.maxX);
        EXPECT_EQ(box.minY, c.box.minY);
        EXPECT_EQ(box.maxY, c.box.maxY);
    }
    Set({});
    PolygonBox empty;
    profile->PointBounds(empty, false);
    // With no points the box stays inverted, minimum above maximum. Callers can recognise an empty
    // result by that, and it can still be merged with other boxes.
    EXPECT_EQ(empty.minX, 1e20);
    EXPECT_EQ(empty.maxX, -1e20);
}

TEST_F(ProfileEditing, PickOutline) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        bool parametricToo;
        Point2 p;
        double tolerance;
        int32_t index;
        double fraction;
    };
    // Outline 0: square 0..10 (perimeter 40, walked from (0, 0) counter-clockwise).
    // Outline 1: parametric square 20..30.
    const Case cases[] = {
        {"bottom edge", false, {5, 0.3}, 0.5, 0, 5.0 / 40},
        {"right edge", false, {10.2, 5}, 0.5, 0, 15.0 / 40},
        {"left edge near the end", false, {0, 2}, 0.5, 0, 38.0 / 40},
        {"start of the outline, tolerance 0", false, {0, 0}, 0.0, 0, 0.0},
        {"just off the edge, tolerance 0", false, {5, 0.001}, 0.0, -1, -1.0},
        {"inside, beyond the tolerance", false, {5, 5}, 1.0, -1, -1.0},
        {"parametric outline refused", false, {25, 30}, 0.5, -1, -1.0},
        {"parametric outline taken", true, {25, 30}, 0.5, 1, 25.0 / 40},
        {"NaN point", true, {nan, nan}, 1.0, -1, -1.0},
        {"NaN tolerance", true, {5, 0}, nan, -1, -1.0},
    };
    Set({Square(0, 0, 10), Square(20, 20, 10, CompositeCurve2::RECT)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompositeCurve2* picked = nullptr;
        // Both outputs start at 7, a value no case expects, so the comparisons also prove that
        // they are written on a miss, when -1, -1 and null are expected.
        int32_t index = 7;
        double fraction = 7;
        EXPECT_EQ(profile->PickOutline(c.parametricToo, c.p, c.tolerance, picked, index, fraction),
                  c.index >= 0);
        EXPECT_EQ(index, c.index);
        EXPECT_NEAR(fraction, c.fraction, 1e-9);  // sums of a few exact lengths
        EXPECT_EQ(picked, c.index >= 0 ? &Outlines()[c.index] : nullptr);
    }
}

// The innermost outline containing the point is wanted, together with the distance to where a ray
// towards +x leaves it. From (5, 15) the ray also crosses the hole at x = 10 and x = 20, but the
// answer is the outer square, 30 - 5 = 25 away. The later rows aim the ray exactly at corners,
// where one crossing could be counted twice or missed.
TEST_F(ProfileEditing, OutlineAroundPoint) {
    struct Case {
        const char* name;
        std::vector<CompositeCurve2> outlines;
        Point2 p;
        int32_t index;
        double distance;
    };
    const CompositeCurve2 outer = Square(0, 0, 30);
    const CompositeCurve2 hole = Square(10, 10, 10);
    const Case cases[] = {
        {"inside the hole", {outer, hole}, {15, 15}, 1, 5},
        {"between outer and hole", {outer, hole}, {5, 15}, 0, 25},
        {"outside everything", {outer, hole}, {40, 15}, -1, -1},
        // The ray runs through the tip (10, 0), where the outline only touches its line.
        {"diamond, ray through the touching tip",
         {Polygon({{0, -10}, {10, 0}, {0, 10}, {-10, 0}})},
         {-5, 0},
         0,
         15},
        // The ray runs through (10, 5), a corner the outline passes straight on from.
        {"ray through a passing vertex",
         {Polygon({{0, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}})},
         {5, 5},
         0,
         5},
        // A horizontal edge on the ray's line but behind the point.
        {"horizontal edge behind the point",
         {Polygon({{0, 0}, {10, 0}, {10, 10}, {2, 10}, {2, 5}, {0, 5}})},
         {5, 5},
         0,
         5},
        // The ray only touches the triangle's lowest corner, so the point lies outside.
        {"ray touching a corner from outside", {Polygon({{-10, 10}, {0, 0}, {10, 10}})}, {-20, 0}, -1, -1},
        {"no outlines", {}, {0, 0}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set(c.outlines);
        double distance = 7;
        CompositeCurve2* found = profile->OutlineAroundPoint(c.p, distance);
        // Compares addresses, so the result must be the profile's own outline and not an equal
        // one.
        EXPECT_EQ(found, c.index >= 0 ? &Outlines()[c.index] : nullptr);
        EXPECT_NEAR(distance, c.distance, 1e-9);
    }
}

// A hit requires the outline itself to cross the rectangle. The fraction belongs to the end of the
// crossed piece, not to the crossing: the rectangle around (10, 5) touches the right edge, which
// ends after 20 of 40 units, so 20 / 40 is expected and not 15 / 40.
TEST_F(ProfileEditing, SelectOutlinesInRect) {
    struct Case {
        const char* name;
        bool parametricToo;
        Point2 low, high;
        bool firstOnly;
        std::vector<int32_t> indices;
        double fraction;
    };
    // Outline 0: square 0..10; outline 1: parametric square 20..30; outline 2: an open U
    // from (40, 10) down to y = 0 and up to (50, 10), whose walk closes across its top.
    const Case cases[] = {
        {"right edge of the square", false, {9, 4}, {11, 6}, false, {0}, 20.0 / 40},
        {"empty space", false, {13, 13}, {17, 17}, false, {}, -1},
        {"across both squares, parametric refused", false, {-5, 4}, {35, 6}, false, {0}, 20.0 / 40},
        {"across both squares", true, {-5, 4}, {35, 6}, false, {0, 1}, 20.0 / 40},
        {"across both squares, first only", true, {-5, 4}, {35, 6}, true, {0}, 20.0 / 40},
        {"the open outline's bottom",
         false,
         {44, -1},
         {46, 1},
         false,
         {2},
         30.0 / 40},  // its walk starts with the closing chord
        {"only the open outline's closing chord", false, {44, 9}, {46, 11}, false, {}, -1},
    };
    // The walk around the open U starts with the chord across its top, 10 units, then goes down 10
    // and along the bottom 10, which gives 30 / 40 for the bottom. The chord counts towards the
    // length but cannot be hit itself.
    Set({Square(0, 0, 10), Square(20, 0, 10, CompositeCurve2::RECT),
         OutlineOf({Linear({{40, 10}, {40, 0}, {50, 0}, {50, 10}})})});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointerArray outlines;
        IntArray indices;
        // Starts at a value no row expects, so a miss has to write -1 actively.
        double fraction = 7;
        EXPECT_EQ(profile->SelectOutlinesInRect(c.parametricToo, c.low, c.high, outlines, indices, &fraction,
                                                c.firstOnly),
                  !c.indices.empty());
        ASSERT_EQ(indices.Count(), int32_t(c.indices.size()));
        ASSERT_EQ(outlines.Count(), int32_t(c.indices.size()));
        for (size_t i = 0; i < c.indices.size(); ++i) {
            EXPECT_EQ(indices[int32_t(i)], c.indices[i]);
            EXPECT_EQ(outlines[int32_t(i)], &Outlines()[c.indices[i]]);
        }
        EXPECT_NEAR(fraction, c.fraction, 1e-9);
    }
    int32_t index = 7;
    // The rectangle crosses both squares, and the one stored first wins. On a miss the index
    // becomes -1 and the result null.
    EXPECT_EQ(profile->FirstOutlineInRect(true, {-5, 4}, {35, 6}, index), &Outlines()[0]);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(profile->FirstOutlineInRect(true, {13, 13}, {17, 17}, index), nullptr);
    EXPECT_EQ(index, -1);
}

TEST_F(ProfileEditing, PickingBeyondIntegerRange) {
    // Picking truncates to 32-bit integers. A square far right must not be taken for one
    // far left (both ends folding onto the same integer) by a rectangle on the other side.
    Set({Square(3e9, 0, 10)});
    // 3e9 exceeds the largest 32-bit integer, 2147483647, so these coordinates need care before
    // they are truncated. The rectangle lies at about -3e9, some six billion units from the
    // square.
    const Point2 low{-3e9 - 20, -1};
    const Point2 high{-3e9 + 20, 11};
    PointerArray outlines;
    IntArray indices;
    // The fraction output is optional; null is passed when it is not needed.
    EXPECT_FALSE(profile->SelectOutlinesInRect(true, low, high, outlines, indices, nullptr, false));
    CurvePoint* inserted = nullptr;
    EXPECT_FALSE(profile->InsertPointAtPick({-3e9, 5}, low, high, false, false, inserted, false));
    // The refused insertion must not leave a split edge behind, so the square still has its four
    // curves.
    EXPECT_EQ(Outlines()[0].curves.Count(), 4);
    // Near the square itself the rectangle still finds it.
    EXPECT_TRUE(
        profile->SelectOutlinesInRect(true, {3e9 + 4, -1}, {3e9 + 6, 1}, outlines, indices, nullptr, false));
}

TEST_F(ProfileEditing, FlatteningTagsNamingNoOutline) {
    // Polygons whose tags name no outline of the profile (tag 0 gives index -1, tag 9
    // index 8): they are never picked, split or counted.
    struct Case {
        const char* name;
        int32_t tag;
    };
    // An index is the tag minus one, so the valid tag here is 1 alone. The last row tests the
    // arithmetic itself: one less than INT32_MIN does not fit into 32 bits.
    const Case cases[] = {{"tag 0", 0}, {"tag past the outlines", 9}, {"most negative tag", INT32_MIN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The real square lies at 100 to 110, far from the polygon at 0 to 10 and from the picks
        // below, so any hit could only come from the wrongly tagged polygon.
        Set({Square(100, 100, 10)});
        ProfileGeometry geometry;
        const Point2 corners[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
        int32_t indices[5];
        for (int i = 0; i < 5; ++i) indices[i] = geometry.AddVertex(corners[i]);
        geometry.AddPolygon(0, c.tag, 5, indices, 0, nullptr, 0, nullptr);
        // From here on every flattening returns this local object, which the profile does not own.
        profile->forcedGeometry = &geometry;

        CompositeCurve2* outline = nullptr;
        int32_t index = 0;
        double value = 0;
        EXPECT_FALSE(profile->PickOutline(true, {5, 0}, 1.0, outline, index, value));
        CurvePoint* inserted = nullptr;
        EXPECT_FALSE(profile->InsertPointAtPick({5, 0}, {4, -1}, {6, 1}, false, false, inserted, false));
        PointerArray outlines;
        IntArray found;
        EXPECT_FALSE(profile->SelectOutlinesInRect(true, {4, -1}, {6, 1}, outlines, found, &value, false));
        // Above the range the index is capped at the last outline; below it there is none.
        CompositeCurve2* around = profile->OutlineAroundPoint({5, 5}, value);
        EXPECT_EQ(around, c.tag != 0 ? &Outlines()[0] : nullptr);
        EXPECT_EQ(Outlines()[0].curves.Count(), 4);
        // Must be reset before geometry goes out of scope at the end of the loop body; otherwise
        // the next flattening would return a dangling pointer.
        profile->forcedGeometry = nullptr;
    }
}

TEST_F(ProfileEditing, InsertPointAtPick) {
    Set({Square(0, 0, 10), Square(20, 0, 10)});
    // Selects a point that has nothing to do with the insertion, to show below that inserting
    // clears the point selection and selects the outline instead.
    PointAt(0, 2, 0).selected = 1;
    CurvePoint* inserted = nullptr;
    ASSERT_TRUE(profile->InsertPointAtPick({5, 0}, {4, -1}, {6, 1}, false, false, inserted, false));
    ASSERT_NE(inserted, nullptr);
    EXPECT_DOUBLE_EQ(inserted->x, 5.0);
    EXPECT_DOUBLE_EQ(inserted->y, 0.0);
    // Four edges become five because the bottom one is replaced by the pieces 0 to 5 and 5 to 10.
    EXPECT_EQ(Outlines()[0].curves.Count(), 5);  // the bottom edge split in two
    EXPECT_EQ(Outlines()[0].selected, 1);
    EXPECT_EQ(SelectedPointCount(), 0);
    EXPECT_EQ(profile->changeCount, 1);

    // The second square's top edge, picked by a square of half-size 1.
    ASSERT_TRUE(profile->InsertPointNear({25, 10}, 1, false, true, inserted, false));
    ASSERT_NE(inserted, nullptr);
    EXPECT_DOUBLE_EQ(inserted->x, 25.0);
    EXPECT_EQ(Outlines()[1].curves.Count(), 5);

    // A rectangle that crosses nothing changes nothing.
    EXPECT_FALSE(profile->InsertPointAtPick({15, 5}, {14, 4}, {16, 6}, false, false, inserted, false));
    // The pointer is reset to null on a miss, so the point from the previous insertion cannot be
    // mistaken for a new one. The change count stays at 2, one for each successful insertion.
    EXPECT_EQ(inserted, nullptr);
    EXPECT_EQ(profile->changeCount, 2);
}

TEST_F(ProfileEditing, PickPoint) {
    struct Case {
        const char* name;
        bool skipHandles, skipSelected;
        Point2 low, high;
        // Each as (curve, point) of outline 0, or -1 for none.
        int point[2], anchor[2], partner[2], incoming[2], outgoing[2];
        bool outlineOnly;  // no point, but the outline crosses the rectangle
    };
    // The lens: curve 0 = (0,0) (0,5) (10,5) (10,0); curve 1 = (10,0) (10,-5) (0,-5) (0,0).
    const Case cases[] = {
        {"end anchor of curve 0",
         false,
         false,
         {9.5, -0.5},
         {10.5, 0.5},
         {0, 3},
         {0, 3},
         {1, 0},
         {0, 2},
         {1, 1},
         false},
        {"outgoing handle of the first anchor",
         false,
         false,
         {-0.5, 4.5},
         {0.5, 5.5},
         {0, 1},
         {0, 0},
         {1, 3},
         {1, 2},
         {0, 1},
         false},
        {"incoming handle of the last anchor",
         false,
         false,
         {-0.5, -5.5},
         {0.5, -4.5},
         {1, 2},
         {1, 3},
         {0, 0},
         {1, 2},
         {0, 1},
         false},
        {"handles skipped, curve elsewhere",
         true,
         false,
         {-0.5, 4.5},
         {0.5, 5.5},
         {-1, -1},
         {-1, -1},
         {-1, -1},
         {-1, -1},
         {-1, -1},
         false},
        {"handles skipped, curve crosses",
         true,
         false,
         {4, 3},
         {6, 4},
         {-1, -1},
         {-1, -1},
         {-1, -1},
         {-1, -1},
         {-1, -1},
         true},
        {"selected twin skipped",
         false,
         true,
         {9.5, -0.5},
         {10.5, 0.5},
         {1, 0},
         {1, 0},
         {0, 3},
         {0, 2},
         {1, 1},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set({Lens()});
        // Set in every case, but only the last row asks to skip selected points. There the twin
        // (1, 0) at the same position is returned, and (0, 3) becomes its partner.
        PointAt(0, 0, 3).selected = 1;
        // Left uninitialised on purpose of the checks below: PickPoint has to write all of these
        // outputs, also when nothing is hit.
        CurvePoint *point, *anchor, *partner, *incoming, *outgoing;
        CompositeCurve2* outline;
        const bool expectHit = c.point[0] >= 0 || c.outlineOnly;
        EXPECT_EQ(profile->PickPoint(false, c.skipHandles, c.low, c.high, point, anchor, partner, incoming,
                                     outgoing, outline, c.skipSelected),
                  expectHit);
        // Turns a (curve, point) pair into the address of the stored point, or into null for -1,
        // so one comparison covers both hits and misses.
        auto at = [&](const int(&ref)[2]) { return ref[0] < 0 ? nullptr : &PointAt(0, ref[0], ref[1]); };
        EXPECT_EQ(point, at(c.point));
        EXPECT_EQ(anchor, at(c.anchor));
        EXPECT_EQ(partner, at(c.partner));
        EXPECT_EQ(incoming, at(c.incoming));
        EXPECT_EQ(outgoing, at(c.outgoing));
        EXPECT_EQ(outline, expectHit ? &Outlines()[0] : nullptr);
    }
}

TEST_F(ProfileEditing, PickPointPrefersSelectedOutlinesAndKeepsRound2HandlesOut) {
    // Two identical outlines lie on top of each other. By order alone the first would be hit, so
    // getting outline 1 shows that the selected one takes precedence.
    Set({Lens(), Lens()});
    Outlines()[1].selected = 1;
    PointAt(1, 0, 0).pCornerType = CurvePoint::ROUND2;
    CurvePoint *point, *anchor, *partner, *incoming, *outgoing;
    CompositeCurve2* outline;
    ASSERT_TRUE(profile->PickPoint(false, false, {-0.5, -0.5}, {0.5, 0.5}, point, anchor, partner, incoming,
                                   outgoing, outline, false));
    EXPECT_EQ(outline, &Outlines()[1]);
    EXPECT_EQ(point, &PointAt(1, 0, 0));
    EXPECT_EQ(partner, &PointAt(1, 1, 3));
    // The corner is marked ROUND2, and for it neither handle is reported although both exist in
    // the curve. The partner is still found.
    EXPECT_EQ(incoming, nullptr);
    EXPECT_EQ(outgoing, nullptr);
}

TEST_F(ProfileEditing, PickPointOnAHandleWithoutItsAnchor) {
    // A three-point Bezier curve read from a file: its point 2 is a handle whose anchor
    // (point 3) does not exist.
    Curve2 odd;
    // Built by hand, since the Bezier helper only makes complete four-point curves.
    odd.type = Curve2::Bezier;
    odd.points.Append(Pt(0, 0));
    odd.points.Append(Pt(0, 5, CurvePoint::HANDLE_FIXED));
    odd.points.Append(Pt(10, 5, CurvePoint::HANDLE_FIXED));
    Set({OutlineOf({odd})});
    CurvePoint *point, *anchor, *partner, *incoming, *outgoing;
    CompositeCurve2* outline;
    ASSERT_TRUE(profile->PickPoint(false, false, {9.5, 4.5}, {10.5, 5.5}, point, anchor, partner, incoming,
                                   outgoing, outline, false));
    EXPECT_EQ(point, &PointAt(0, 0, 2));
    // The pick itself succeeds on the handle. Its anchor would be at index 3 of a curve with three
    // points, so anchor and partner have to come back as null instead of pointing past the end.
    EXPECT_EQ(anchor, nullptr);
    EXPECT_EQ(partner, nullptr);
}

TEST_F(ProfileEditing, SelectPointsInRectOnStraightOutlines) {
    struct Case {
        const char* name;
        Point2 low, high;
        // Without toggle the hits replace the earlier selection. With toggle they are flipped and
        // all other points keep their state, so starting from (0, 0) and (10, 10), toggling (10,
        // 0) ends with six selected points, two for each corner.
        bool value, toggle;
        // Index of the outline that was hit, or -1. Crossing just an edge is a hit with result 0:
        // the outline becomes selected but none of its points do.
        int32_t result;
        // Selected points after the call, as (curve, point) of outline 0.
        std::vector<std::pair<int, int>> selected;
    };
    // Before each call: (0, 0) (curve 0 point 0 and curve 3 point 1) and (10, 10) (curve 1
    // point 1 and curve 2 point 0) are selected.
    const Case cases[] = {
        {"select the corner (10, 0)", {9, -1}, {11, 1}, true, false, 0, {{0, 1}, {1, 0}}},
        {"toggle (0, 0) off, keep the others", {-1, -1}, {1, 1}, true, true, 0, {{1, 1}, {2, 0}}},
        {"toggle (10, 0) on",
         {9, -1},
         {11, 1},
         true,
         true,
         0,
         {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {3, 1}}},
        {"only an edge: the outline", {4, -1}, {6, 1}, true, false, 0, {}},
        {"nothing", {13, 13}, {17, 17}, true, false, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set({Square(0, 0, 10)});
        // The first element is written as std::pair so that the loop can deduce its element type;
        // the plain braces after it are converted to that type.
        for (auto [curve, point] : {std::pair{0, 0}, {3, 1}, {1, 1}, {2, 0}})
            PointAt(0, curve, point).selected = 1;
        PointerArray members, points;
        EXPECT_EQ(profile->SelectPointsInRect(members, points, c.low, c.high, c.value, c.toggle), c.result);
        EXPECT_EQ(members.Count(), c.result >= 0 ? 1 : 0);
        // Together with the loop below this fixes the exact set: the expected points are selected
        // and the total leaves room for no others.
        EXPECT_EQ(SelectedPointCount(), int(c.selected.size()));
        for (auto [curve, point] : c.selected) EXPECT_EQ(PointAt(0, curve, point).selected, 1);
        // The list returned covers the complete selection after the call, including points that
        // were selected before and lie outside the rectangle.
        EXPECT_EQ(points.Count(), int32_t(c.selected.size()));
        if (c.result >= 0) {
            EXPECT_EQ(Outlines()[0].selected, 1);
        }
    }
}

TEST_F(ProfileEditing, SelectPointsInRectTakesHandlesAlong) {
    Set({Lens()});
    PointerArray members, points;
    // The rectangle contains only the corner at (10, 0); the two handles at y = 5 and y = -5 are
    // far outside it and are selected because they belong to its anchors.
    EXPECT_EQ(profile->SelectPointsInRect(members, points, {9.5, -0.5}, {10.5, 0.5}, true, false), 0);
    // The anchor (10, 0) and its twin, with the handle before and the handle after.
    EXPECT_EQ(SelectedPointCount(), 4);
    EXPECT_EQ(PointAt(0, 0, 3).selected, 1);
    EXPECT_EQ(PointAt(0, 0, 2).selected, 1);
    EXPECT_EQ(PointAt(0, 1, 0).selected, 1);
    EXPECT_EQ(PointAt(0, 1, 1).selected, 1);
    EXPECT_EQ(points.Count(), 4);
    EXPECT_EQ(points[0], &PointAt(0, 0, 3));  // the first point found comes first
}

TEST_F(ProfileEditing, AddPoint) {
    struct Case {
        const char* name;
        Point2 p;
        bool snap;
        Point2 expected;
    };
    // Snapping keeps the distance from the previous point and turns the direction to the nearest
    // multiple of 45 degrees. (10, 1) is sqrt(101), about 10.05, away at almost 6 degrees, so it
    // lands at (10.05, 0). (-4, -5) turns to the diagonal, and its length sqrt(41) splits into two
    // equal parts of sqrt(41 / 2), about 4.53.
    const double r = std::sqrt(101.0);
    // The open path ends at (0, 0).
    const Case cases[] = {
        {"snap to the right", {10, 1}, true, {r, 0}},
        {"snap upward", {-1, 10}, true, {0, r}},
        {"already on a diagonal", {3, 3}, true, {3, 3}},
        {"snap down-left", {-4, -5}, true, {-std::sqrt(41.0 / 2), -std::sqrt(41.0 / 2)}},
        {"too near to snap", {0.007, 0.007}, true, {0.007, 0.007}},
        {"no snap", {10, 1}, false, {10, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompositeCurve2 path = OutlineOf({Linear({{-10, 0}, {0, 0}})});
        // The selected path decides where the point goes. It is stored second, behind an
        // unselected square, so appending to the first outline would be noticed.
        path.selected = 1;
        Set({Square(20, 20, 5), path});
        // The optional output must receive the snapped position, not the one passed in; 7 is
        // expected nowhere.
        Point2 out{7, 7};
        ASSERT_TRUE(profile->AddPoint(c.p, false, false, c.snap, &out));
        const CurvePoint* last = Outlines()[1].LastPoint();
        ASSERT_NE(last, nullptr);
        EXPECT_NEAR(last->x, c.expected.x, 1e-9);  // a rotation by multiples of 45 degrees
        EXPECT_NEAR(last->y, c.expected.y, 1e-9);
        EXPECT_NEAR(out.x, c.expected.x, 1e-9);
        EXPECT_NEAR(out.y, c.expected.y, 1e-9);
    }
}

TEST_F(ProfileEditing, AddPointStartsOrRefuses) {
    Set({});
    // With no outlines at all, the call starts one and selects it, so that further points can
    // follow. Snapping is requested, but there is no previous point to measure from, and x stays
    // 3.
    ASSERT_TRUE(profile->AddPoint({3, 4}, false, false, true));
    ASSERT_EQ(Outlines().Count(), 1);
    EXPECT_EQ(Outlines()[0].selected, 1);
    ASSERT_EQ(Outlines()[0].curves.Count(), 1);
    ASSERT_EQ(Outlines()[0].curves[0].PointCount(), 1);
    EXPECT_EQ(PointAt(0, 0, 0).x, 3.0);

    Set({OutlineOf({Linear({{0, 0}, {5, 0}})})});
    EXPECT_FALSE(profile->AddPoint({3, 4}, false, false, false));  // nothing selected

    // A closed outline has no free end to extend, so the call is refused even though the outline
    // is selected, and no curve is added.
    CompositeCurve2 closed = Square(0, 0, 5);
    closed.selected = 1;
    Set({closed});
    EXPECT_FALSE(profile->AddPoint({3, 4}, false, false, false));
    EXPECT_EQ(Outlines()[0].curves.Count(), 4);
}

// ---- Degenerate outlines ------------------------------------------------------------------

TEST_F(ProfileEditing, DegenerateOutlinesNeverCrash) {
    // Return values are ignored here; the test passes if every call comes back. The calls share
    // one profile per case, so later ones work on whatever the earlier ones left, and adding a
    // point comes last.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Curve2 empty;
    empty.type = Curve2::Bezier;
    Curve2 onePoint = Linear({{1, 1}});
    struct Case {
        const char* name;
        std::vector<CompositeCurve2> outlines;
        Point2 low, high;
    };
    // The rows go from no outline through outlines lacking curves or points to extreme numbers.
    // 1e19 is beyond even 64-bit integers, whose limit is about 9.2e18, and comparisons with NaN
    // are false, so a range check written as a rejection would let it through.
    const Case cases[] = {
        {"no outlines", {}, {-1, -1}, {1, 1}},
        {"outline without curves", {CompositeCurve2()}, {-1, -1}, {1, 1}},
        {"curve without points", {OutlineOf({empty})}, {-1, -1}, {1, 1}},
        {"one point", {OutlineOf({onePoint})}, {0, 0}, {2, 2}},
        {"NaN rectangle", {Square(0, 0, 10)}, {nan, nan}, {nan, nan}},
        // Integer picking truncates coordinates; these lie far outside 32 bits.
        {"huge coordinates", {Square(1e300, -1e300, 1e299)}, {-1e300, -1e300}, {1e300, 1e300}},
        {"huge rectangle", {Square(0, 0, 10)}, {-1e19, -1e19}, {1e19, 1e19}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set(c.outlines);
        CompositeCurve2* outline = nullptr;
        CurvePoint *point, *anchor, *partner, *incoming, *outgoing;
        int32_t index = 0;
        double value = 0;
        PointerArray outlines, points, anchors, partners, members;
        IntArray indices;
        PolygonBox box;
        profile->PointBounds(box, true);
        profile->PickOutline(true, c.low, 1.0, outline, index, value);
        profile->InsertPointAtPick(c.low, c.low, c.high, false, false, point, false);
        profile->SelectOutlinesInRect(true, c.low, c.high, outlines, indices, &value, false);
        profile->OutlineAroundPoint(c.low, value);
        profile->PickPoint(true, false, c.low, c.high, point, anchor, partner, incoming, outgoing, outline,
                           false);
        profile->SelectPointsInRect(members, points, c.low, c.high, true, true);
        profile->SplitAtBreaks();
        profile->StartAtBreaks();
        profile->DropDegenerateEndCurves();
        profile->SelectPoints(points, false);
        profile->CollectSelection(anchors, partners, outlines);
        profile->AddPoint(c.high, false, false, true);
    }
}

}  // namespace
