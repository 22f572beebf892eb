/*
 * Checks the geometry helpers for angles, planes, segments, rotations, sorted lists and
 * comparators against values that can be worked out by hand. Most tests run a table of cases, with
 * ordinary input next to the borders where a result changes or input is refused. Plane builders
 * that return a status give -1 for input without a usable normal, while the packed-face builder
 * reports the same by a zero plane. Output variables are often preset to values the helper must
 * overwrite, so a result that was never written shows up.
 */
#include "geometry2d/GeometryHelpers.h"

#include "mesh/PackedFacePlane.h"
#include "mesh/PackedObjDB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

TEST(GeometryHelpers, NormalizeAngleDegrees)
{
    struct Case {
        double angle;
        double expected;
    };
    // Results lie in the half-open range from 0 to 360. The case -1e-20 tests its upper border:
    // adding 360 rounds to exactly 360.0 in double precision, which must become 0. Infinity and
    // NaN have no remainder and are defined to give 0.
    const Case cases[] = {{-30, 330}, {360, 0}, {720.5, 0.5}, {0, 0}, {-720, 0}, {359.5, 359.5}, {-1e-20, 0},
                          // Angles from scene text may be huge; stepping by 360 would never end.
                          {1e300, std::fmod(1e300, 360.0)}, {-1e18, 360.0 - std::fmod(1e18, 360.0)},
                          {std::numeric_limits<double>::infinity(), 0}, {std::nan(""), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        const double result = NormalizeAngleDegrees(c.angle);
        EXPECT_GE(result, 0.0);
        EXPECT_LT(result, 360.0);
        EXPECT_NEAR(result, c.expected, 1e-9);
    }
}

TEST(GeometryHelpers, AnglesAndBearings)
{
    struct SweepCase {
        double angle, from, to, sweep;
        bool inside;
    };
    // The sign of sweep gives the direction of travel. From 350 to 20 with 1 the sweep passes
    // through 0 and contains 10; with -1 it goes down the long way round and does not. The ends
    // count as inside.
    const SweepCase sweeps[] = {
        {10, 350, 20, 1, true},      {10, 350, 20, -1, false},   {340, 350, 20, 1, false},
        {90, 0, 90, 1, true},        {45, 90, 0, -1, true},      {200, 0, 90, 1, false},
        {20.0005, 350, 20, -1, true},  // within 0.001 of an end
        {359.9995, 0, 90, 1, true},    // within 0.001 of the start, across 0
    };
    for (const SweepCase& c : sweeps) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(AngleInSweep(c.angle, c.from, c.to, c.sweep), c.inside);
    }
    struct BearingCase {
        Point2 point;
        double bearing;
    };
    // Bearings start at +y and grow clockwise, so +x is 90, unlike the usual angle measured from
    // +x.
    const BearingCase bearings[] = {{{0, 1}, 0}, {{1, 0}, 90}, {{0, -1}, 180}, {{-1, 0}, 270}, {{1, 1}, 45}, {{-1, 1}, 315}};
    for (const BearingCase& c : bearings) {
        SCOPED_TRACE(c.bearing);
        // Both points are shifted by (5, -2) so that a helper that ignored its second argument,
        // the point the bearing is taken from, would fail.
        EXPECT_NEAR(BearingDegrees(Point2{c.point.x + 5, c.point.y - 2}, Point2{5, -2}), c.bearing, 1e-5);
    }
}

TEST(GeometryHelpers, Planes)
{
    PlaneEquation plane;
    // Points on the plane satisfy ax + by + cz + d = 0, so z = 2 with normal (0, 0, 1) has d = -2.
    ASSERT_EQ(PlaneFromThreePoints(plane, Point3{0, 0, 2}, Point3{1, 0, 2}, Point3{0, 1, 2}), 0);
    EXPECT_DOUBLE_EQ(plane.c, 1.0);
    EXPECT_DOUBLE_EQ(plane.d, -2.0);
    // Points on one line have no normal. The plane is cleared as well as refused: d still held -2
    // from the call before and must now be 0.
    EXPECT_EQ(PlaneFromThreePoints(plane, Point3{0, 0, 0}, Point3{1, 1, 1}, Point3{2, 2, 2}), -1);
    EXPECT_EQ(plane.a, 0.0);
    EXPECT_EQ(plane.d, 0.0);

    // A square in the plane x + y + z = 3, counterclockwise seen from +normal.
    GrowArray<Point3> square;
    // u and v are unit vectors, perpendicular to each other, and their cross product is (1, 1, 1)
    // / sqrt(3). The corners are therefore centre + u, + v, - u and - v.
    const Point3 centre{1, 1, 1};
    const Point3 u{1 / std::sqrt(2.0), -1 / std::sqrt(2.0), 0};
    const Point3 v{1 / std::sqrt(6.0), 1 / std::sqrt(6.0), -2 / std::sqrt(6.0)};
    for (int i = 0; i < 4; ++i) {
        const double angle = kPi / 2 * i;
        square.Append(centre + u * std::cos(angle) + v * std::sin(angle));
    }
    ASSERT_EQ(PlaneFromPolygon(plane, square), 0);
    const double k = 1 / std::sqrt(3.0);
    // Either orientation is accepted, but the four coefficients must flip together or they would
    // describe a different plane.
    const double sign = plane.a > 0 ? 1.0 : -1.0;
    EXPECT_NEAR(plane.a, sign * k, 1e-12);
    EXPECT_NEAR(plane.b, sign * k, 1e-12);
    EXPECT_NEAR(plane.c, sign * k, 1e-12);
    EXPECT_NEAR(plane.d, -sign * 3 * k, 1e-12);
    square.Resize(2);
    EXPECT_EQ(PlaneFromPolygon(plane, square), -1);

    // The distance term is scaled with the normal: (0, 3, 4) has length 5, so b = 3 / 5 and d = 10
    // / 5.
    ASSERT_EQ(PlaneFromNormal(plane, Point3{0, 3, 4}, 10), 0);
    EXPECT_DOUBLE_EQ(plane.b, 0.6);
    EXPECT_DOUBLE_EQ(plane.d, 2.0);
    EXPECT_EQ(PlaneFromCoefficients(plane, 0, 0, 0, 1), -1);
}

TEST(GeometryHelpers, PlaneFromPackedFace)
{
    // A unit square at z = 2 listed counterclockwise seen from +z through the index list,
    // with an unrelated vertex first so that the indices matter.
    std::vector<PackedVertex> vertices(5, PackedVertex{});
    // The corners go to vertices 1 to 4. Vertex 0 lies at z = 50, so indices read one too low
    // would give a visibly different plane.
    const float corners[4][3] = {{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}};
    for (int i = 0; i < 4; ++i) {
        vertices[i + 1].px = corners[i][0];
        vertices[i + 1].py = corners[i][1];
        vertices[i + 1].pz = corners[i][2];
    }
    vertices[0].pz = 50;
    struct Case {
        const char* name;
        std::vector<int32_t> indices;
        double c;  // expected normal z; 0 for the zero plane
        double d;
    };
    // Reversing the order negates both c and d, which is the same plane facing the other way. With
    // five vertices, index 5 is the first one out of range.
    const Case kCases[] = {
        {"counterclockwise", {1, 2, 3, 4}, 1.0, -2.0},
        {"clockwise", {4, 3, 2, 1}, -1.0, 2.0},
        {"two indices", {1, 2}, 0.0, 0.0},
        {"index past the vertices", {1, 2, 5}, 0.0, 0.0},
        {"negative index", {1, -1, 3}, 0.0, 0.0},
        {"all on one line", {1, 2, 2}, 0.0, 0.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const PlaneEquation plane = PlaneFromPackedFace(vertices.data(), int32_t(vertices.size()),
                                                        c.indices.data(), int32_t(c.indices.size()));
        EXPECT_NEAR(plane.a, 0.0, 1e-12);
        EXPECT_NEAR(plane.b, 0.0, 1e-12);
        EXPECT_NEAR(plane.c, c.c, 1e-12);
        EXPECT_NEAR(plane.d, c.d, 1e-12);
    }
}

TEST(GeometryHelpers, SegmentAgainstPlane)
{
    const PlaneEquation plane{0, 0, 1, -1};  // z = 1
    struct Case {
        const char* name;
        Float3 p0, p1;
        bool result;
        float t;
        bool startOn, endOn;
    };
    // In the crossing case the ends lie at signed distances -1 and 3, so t = 1 / (1 + 3) = 0.25. A
    // segment that merely ends on the plane returns false yet still sets t and endOn, so a caller
    // must look at endOn too. One lying in the plane returns true with t = 0.
    const Case cases[] = {
        {"crossing", {0, 0, 0}, {0, 0, 4}, true, 0.25f, false, false},
        {"missing", {0, 0, 2}, {0, 0, 4}, false, 0, false, false},
        {"ending on the plane", {0, 0, 0}, {2, 0, 1}, false, 1.0f, false, true},
        {"lying in the plane", {0, 0, 1}, {5, 5, 1}, true, 0.0f, true, true},
        {"parallel off the plane", {0, 0, 3}, {5, 0, 3}, false, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Float3 point{};
        float t = -1;
        // The flags start as true so that the cases expecting false prove they are written.
        bool side = false, startOn = true, endOn = true;
        EXPECT_EQ(IntersectSegmentWithPlane(plane, c.p0, c.p1, point, t, side, startOn, endOn), c.result);
        EXPECT_EQ(startOn, c.startOn);
        EXPECT_EQ(endOn, c.endOn);
        // Without a crossing or an end on the plane, t and the point are not compared; the 0 in
        // those rows is a filler.
        if (c.result || c.endOn) {
            EXPECT_FLOAT_EQ(t, c.t);
            EXPECT_NEAR(point.z, 1.0f, 1e-6);
        }
    }
}

TEST(GeometryHelpers, Rotations)
{
    // A quaternion holds the half angle, so 60 degrees uses sin and cos of 30 degrees.
    const Quaternion q{0, 0, std::sin(kPi / 6), std::cos(kPi / 6)};  // 60 degrees about z
    const Quaternion back = QuaternionFromMatrix3(QuaternionToMatrix3(q));
    EXPECT_NEAR(back.x, q.x, 1e-12);
    EXPECT_NEAR(back.y, q.y, 1e-12);
    EXPECT_NEAR(back.z, q.z, 1e-12);
    EXPECT_NEAR(back.w, q.w, 1e-12);

    const Point3 turned = RotateByQuaternion(Point3{1, 0, 0}, q);
    EXPECT_NEAR(turned.x, 0.5, 1e-12);
    EXPECT_NEAR(turned.y, std::sqrt(3.0) / 2, 1e-12);

    // Matrices whose trace is small take the other branches of the conversion.
    const Quaternion others[] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0.5, 0.5, 0.5, 0.5}};
    for (const Quaternion& o : others) {
        const Quaternion r = QuaternionFromMatrix3(QuaternionToMatrix3(o));
        // q and -q are the same rotation, and the conversion may return either, so the size of the
        // dot product is compared instead of the components.
        const double dot = r.x * o.x + r.y * o.y + r.z * o.z + r.w * o.w;
        EXPECT_NEAR(std::fabs(dot), 1.0, 1e-12);
    }

    // The vector's length, about 0.97, is the angle in radians. It is below pi, so the way back
    // has one shortest answer and must return the same vector.
    const Point3 vector{0.3, -0.2, 0.9};
    const Point3 roundTrip = QuaternionToRotationVector(QuaternionFromRotationVector(vector));
    EXPECT_NEAR(roundTrip.x, vector.x, 1e-12);
    EXPECT_NEAR(roundTrip.y, vector.y, 1e-12);
    EXPECT_NEAR(roundTrip.z, vector.z, 1e-12);
    // A zero vector has no axis to normalise; a division by its length would give NaN, which fails
    // the comparison.
    const Point3 zero = QuaternionToRotationVector(QuaternionFromRotationVector(Point3{0, 0, 0}));
    EXPECT_EQ(zero.x, 0.0);

    // The middle argument is the axis. In the second call the part of (0, -1, 5) along the axis is
    // ignored, and the angle comes back as 3/2 pi rather than -1/2 pi.
    EXPECT_NEAR(SignedAngleAboutAxis(Point3{1, 0, 0}, Point3{0, 0, 1}, Point3{0, 1, 0}), kPi / 2, 1e-12);
    EXPECT_NEAR(SignedAngleAboutAxis(Point3{1, 0, 0}, Point3{0, 0, 1}, Point3{0, -1, 5}), 3 * kPi / 2, 1e-12);
}

TEST(GeometryHelpers, DistanceToSegment)
{
    struct Case {
        Point2 p, a, b;
        double distance, t;
    };
    // Past either end t is clamped and the distance is taken to that end: (7, 4) is 5 away from
    // (4, 0). In the short case an ordinary projection would clamp to t = 1 and give about 4.99
    // instead of 5.
    const Case cases[] = {
        {{2, 3}, {0, 0}, {4, 0}, 3, 0.5},
        {{-3, 4}, {0, 0}, {4, 0}, 5, 0},
        {{7, 4}, {0, 0}, {4, 0}, 5, 1},
        {{3, 4}, {0, 0}, {0.01, 0}, 5, 0},  // shorter than sqrt(0.001): the start point
    };
    for (const Case& c : cases) {
        double t = -1;
        EXPECT_NEAR(DistanceToSegment2(c.p, c.a, c.b, &t), c.distance, 1e-12);
        EXPECT_DOUBLE_EQ(t, c.t);
    }
}

TEST(GeometryHelpers, SortedInsertionAndComparators)
{
    struct Node {
        double key;
        int id;
        Node* next;
    };
    // The list links these nodes in place through next, so the vector must not grow while the list
    // is in use.
    std::vector<Node> nodes = {{2.0, 0, nullptr}, {1.0, 1, nullptr}, {2.0, 2, nullptr}, {0.5, 3, nullptr}, {3.0, 4, nullptr}};
    Node* head = nullptr;
    for (Node& node : nodes)
        InsertSortedByKey(head, &node, &Node::key);
    std::vector<int> order;
    for (Node* n = head; n; n = n->next)
        order.push_back(n->id);
    EXPECT_EQ(order, (std::vector<int>{3, 1, 0, 2, 4}));  // equal keys keep insertion order

    // Keys sort by the third argument of Set, then by the second. The three keys with 1.0 have
    // second arguments 2, 0 and 1, so the tie is settled without relying on qsort, which does not
    // keep the order of equal elements.
    std::vector<SortKey> keys(4);
    keys[0].Set(0, 2, 1.0);
    keys[1].Set(1, 0, 1.0);
    keys[2].Set(2, 1, 0.0);
    keys[3].Set(3, 1, 1.0);
    std::qsort(keys.data(), keys.size(), sizeof(SortKey), CompareSortKeys);
    EXPECT_EQ(keys[0].tag1, 2);
    EXPECT_EQ(keys[1].tag1, 1);
    EXPECT_EQ(keys[2].tag1, 3);
    EXPECT_EQ(keys[3].tag1, 0);

    const double small[4] = {0, 1, 0, 1};
    const double large[4] = {-1, 1, 0, 3};
    EXPECT_LT(CompareBoxAreas(small, large), 0);
    EXPECT_GT(CompareBoxAreas(large, small), 0);
    EXPECT_EQ(CompareBoxAreas(small, small), 0);

    // The first values tie, so 5 against 7 decides. The middle values 9 and 0 would give the
    // opposite sign if they were compared.
    const int32_t a[3] = {1, 9, 5};
    const int32_t b[3] = {1, 0, 7};
    EXPECT_LT(CompareFirstAndThirdInts(a, b), 0);
    EXPECT_EQ(CompareFirstInts(a, b), 0);
    IntPair pair{0, 0};
    pair.Assign(IntPair{4, 5});
    EXPECT_EQ(pair.second, 5);
}
