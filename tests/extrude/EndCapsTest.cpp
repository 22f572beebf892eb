/*
 * Checks the end caps of an extruded or turned solid at two levels: the 2D cap profile for each
 * cap type, and the finished mesh. The mesh tests build a regular polygon as the face, run it
 * through the cap builder and measure the result by vertex positions, vertex normals, edge pairing
 * and enclosed volume. Where caps must fit a turned side, the side is swept first and both caps
 * are then built into the same mesh, because closedness and volume mean something only for the
 * complete solid. The last test covers input that must yield no cap at all.
 */
#include "extrude/EndCaps.h"

#include "extrude/ObjectXStyle.h"
#include "extrude/SidesAndBevels.h"

#include "mesh/PackedObjDB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <tuple>
#include <vector>

namespace {

struct Vec {
    double x, y, z;
};
Vec CrossV(const Vec& a, const Vec& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec PositionOf(const PackedObjDB& mesh, int32_t i) {
    const PackedVertex& v = mesh.vertices[i];
    return {v.px, v.py, v.pz};
}

// What the mesh check reports. An empty mesh keeps these starting values, so closed is true with
// volume 0; the tests therefore compare the volume as well.
struct SolidCheck {
    bool closed = true;
    double volume = 0.0;
    // Counts face corners, not faces: a quad turned the wrong way adds 4.
    int32_t normalsAgainstFaces = 0;
};

// Edges matched by position (rings keep their own vertices); volume by the divergence
// theorem; vertex normals compared with their face's Newell normal.
SolidCheck CheckSolid(const PackedObjDB& mesh) {
    std::map<std::tuple<long, long, long>, int> ids;
    // Gives each distinct position a number. Coordinates are rounded to a thousandth, so 100.0004
    // and 100.0 both become 100000 and share one number. Without this, the seam between a side and
    // its cap, which have separate vertices, would look open. emplace leaves an existing entry
    // alone and returns it, so a position keeps its first number.
    auto id = [&](int32_t vertex) {
        const Vec p = PositionOf(mesh, vertex);
        const auto key = std::make_tuple(std::lround(p.x * 1e3), std::lround(p.y * 1e3), std::lround(p.z * 1e3));
        return ids.emplace(key, static_cast<int>(ids.size())).first->second;
    };
    // Counts directed edges, so that winding matters: two neighbouring faces with the same
    // orientation walk their shared edge in opposite directions.
    std::map<std::pair<int, int>, int> edges;
    SolidCheck check;
    for (const PackedFace& face : mesh.faces) {
        std::vector<int32_t> c;
        for (int32_t k = 0; k < face.count; ++k) c.push_back(mesh.indices[face.first + k]);
        Vec normal{0, 0, 0};
        for (size_t k = 0; k < c.size(); ++k) {
            ++edges[{id(c[k]), id(c[(k + 1) % c.size()])}];
            const Vec a = PositionOf(mesh, c[k]), b = PositionOf(mesh, c[(k + 1) % c.size()]);
            // The Newell sums use every edge, so the normal also holds for quads that are not
            // quite flat or have two corners in one place. It is not normalized, as only the sign
            // of the dot product is used.
            normal.x += (a.y - b.y) * (a.z + b.z);
            normal.y += (a.z - b.z) * (a.x + b.x);
            normal.z += (a.x - b.x) * (a.y + b.y);
        }
        for (int32_t corner : c) {
            const PackedVertex& v = mesh.vertices[corner];
            // Zero counts as a failure too, so a face without area or a vertex with a zero normal
            // is reported.
            if (Dot(normal, Vec{v.nx, v.ny, v.nz}) <= 0.0) ++check.normalsAgainstFaces;
        }
        const Vec p0 = PositionOf(mesh, c[0]);
        // Fans the face into triangles from its first corner and adds the signed tetrahedron each
        // forms with the origin. Parts outside the solid cancel, so the sum is the enclosed volume
        // only if the mesh is closed, and positive only if faces wind outward.
        for (size_t k = 1; k + 1 < c.size(); ++k)
            check.volume += Dot(p0, CrossV(PositionOf(mesh, c[k]), PositionOf(mesh, c[k + 1]))) / 6.0;
    }
    for (const auto& [edge, count] : edges) {
        const auto reverse = edges.find({edge.second, edge.first});
        // Each directed edge must occur once and its reverse once. A hole leaves an edge without a
        // reverse, a doubled face gives a count of 2, and a flipped face breaks both.
        if (count != 1 || reverse == edges.end() || reverse->second != 1) check.closed = false;
    }
    return check;
}

// Counter-clockwise polygon starting on the +x axis. The closing point is not repeated, so n sides
// give n points.
PolyShape2 MakeRegularFace(int32_t n, double radius) {
    Point2Array loop;
    for (int32_t i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        loop.Append(Point2{radius * std::cos(a), radius * std::sin(a)});
    }
    PolyShape2 face;
    face.AddLoop(loop);
    return face;
}

// Scales the cap across the axis only and then moves it along z. A cap's first ring has radius
// 100, so a radiusScale of 0.5 brings it to 50.
Matrix4 PlaceAt(double radiusScale, double z) {
    Matrix4 m;
    m.SetScale(radiusScale, radiusScale, 1.0);
    m.m[3][2] = z;
    return m;
}

// The rows pin down how scale acts per type. For the pointed cap at 0.5 the profile still ends at
// x = 1 and zScale carries the 0.5, while the beveled cap keeps zScale at 1 and ends at x = 0.5. A
// beveled scale of 1.5 ends at 1, and one of -2 ends at 0.
TEST(EndCaps, CapSections) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        int32_t type;
        double scale;
        bool built;
        std::vector<Point2> first;  // leading points
        Point2 last;
        int32_t count;
        double zScale;
        double tangentScale;
    } cases[] = {
        {"beveled 150", kCapBeveled, 1.5, true, {{0, 1}, {1, 0}}, {1, 0}, 2, 1.0, 1.0},
        {"beveled 50", kCapBeveled, 0.5, true, {{0, 1}, {0.5, 0.5}, {0.5, 0.5}}, {0.5, 0}, 4, 1.0, 1.0},
        {"pointed 50", kCapPointed, 0.5, true, {{0, 1}}, {1, 0}, 2, 0.5, 0.5},
        {"rounded 100", kCapRounded, 1.0, true, {{0, 1}, {0.05, 1}}, {1, 0}, 22, 1.0, 1.0},
        {"rounded 50", kCapRounded, 0.5, true, {{0, 1}, {0.025, 1}}, {0.5, 0}, 24, 1.0, 0.5},
        {"domed 80", kCapDomed, 0.8, true, {{0, 1}, {0.05, 1}}, {1, 0}, 22, 0.8, 0.8},
        {"notched head", kCapNotchedHead, 0.5, true, {{0, 1}}, {1, 0}, 2, 0.5, 0.5},
        {"notched tail", kCapNotchedTail, 0.5, true, {{0, 1}, {1, 1}}, {0, 0}, 3, 0.5, 0.5},
        {"NaN scale", kCapPointed, nan, true, {{0, 1}}, {1, 0}, 2, 0.0, 0.0},
        {"negative scale", kCapBeveled, -2.0, true, {{0, 1}, {0, 1}, {0, 1}}, {0, 0}, 4, 1.0, 1.0},
        {"flat", kCapFlat, 0.5, false, {}, {}, 0, 0, 0},
        {"none", kCapNone, 0.5, false, {}, {}, 0, 0, 0},
        {"unknown", 99, 0.5, false, {}, {}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BevelSection section;
        // Starts at -1, a value no row expects, so an output left unwritten fails the comparison.
        double zScale = -1.0, tangentScale = -1.0;
        ASSERT_EQ(BuildCapSection(c.type, c.scale, section, zScale, tangentScale), c.built);
        ASSERT_EQ(section.Count(), c.count);
        // Refused types must leave the section empty, as the count check has just shown, so there
        // is no last point to read below.
        if (!c.built) continue;
        EXPECT_DOUBLE_EQ(zScale, c.zScale);
        EXPECT_DOUBLE_EQ(tangentScale, c.tangentScale);
        for (size_t k = 0; k < c.first.size(); ++k) {
            EXPECT_NEAR(section.points[k].x, c.first[k].x, 1e-12) << k;
            EXPECT_NEAR(section.points[k].y, c.first[k].y, 1e-12) << k;
        }
        EXPECT_NEAR(section.points.Last().x, c.last.x, 1e-12);
        EXPECT_NEAR(section.points.Last().y, c.last.y, 1e-12);
        EXPECT_DOUBLE_EQ(section.v[0], 0.0);
        EXPECT_DOUBLE_EQ(section.v.Last(), 1.0);
        for (int32_t material : section.materials) EXPECT_EQ(material, 0);
    }
}

TEST(EndCaps, PointedHeadIsAConeOfHalfTheFaceSizeTimesTheScale) {
    // A circle of diameter 40: H = 20, scale 50 %: the cone is 10 long, toward -z.
    const PolyShape2 face = MakeRegularFace(32, 20.0);
    CapParams params;
    params.end = CapEnd::Head;
    params.capType = kCapPointed;
    params.scale = 0.5;
    PackedObjDB mesh;
    ASSERT_TRUE(BuildCapMesh(face, params, mesh));
    // Two rings of 33: the 32 face points plus the first one again to close the ring. The tip is a
    // full ring too, with all its vertices in one place.
    ASSERT_EQ(mesh.vertices.Count(), 2 * 33);
    // The first ring is the face scaled to span 200 at z = 0; the last is the tip.
    EXPECT_NEAR(PositionOf(mesh, 0).x, 100.0, 1e-4);
    EXPECT_NEAR(PositionOf(mesh, 0).z, 0.0, 1e-6);
    for (int32_t j = 33; j < 66; ++j) {
        EXPECT_NEAR(PositionOf(mesh, j).x, 0.0, 1e-4);
        EXPECT_NEAR(PositionOf(mesh, j).y, 0.0, 1e-4);
        EXPECT_NEAR(PositionOf(mesh, j).z, -10.0, 1e-5);
    }
    EXPECT_EQ(mesh.faces.Count(), 32);
    EXPECT_EQ(CheckSolid(mesh).normalsAgainstFaces, 0);

    // The tail is the mirror image along z.
    params.end = CapEnd::Tail;
    PackedObjDB tail;
    ASSERT_TRUE(BuildCapMesh(face, params, tail));
    // Vertex 0 lies at the tip here, while for the head it lay on the base.
    EXPECT_NEAR(PositionOf(tail, 0).z, 10.0, 1e-5);
    EXPECT_EQ(CheckSolid(tail).normalsAgainstFaces, 0);
}

TEST(EndCaps, CapsCloseALatheOfARectangle) {
    // The rectangle 0 <= r <= 50, 0 <= z <= 100 turned about the axis: its outer side is
    // the open perimeter path, the caps close both ends flat (pointed caps of scale 0).
    const int32_t sides = 64;
    const PolyShape2 face = MakeRegularFace(sides, 1.0);
    const double radius = 50.0, height = 100.0;

    PackedObjDB mesh;
    SweepLoop loop;
    Point2Array points;
    // The sweep outline gets radius 100, matching the span of 200 to which the cap builder scales
    // the unit face.
    for (const Point2& p : face.points) points.Append(Point2{p.x * 100.0, p.y * 100.0});
    ASSERT_EQ(PrepareSweepLoop(points.Data(), points.Count(), false, loop), 0);
    BevelSection section;
    section.Append(Point2{radius, 0.0}, 1.0, 0);
    section.Append(Point2{radius, height}, 0.0, 0);
    SweepParams params;
    params.lathe = true;
    SweepScratch scratch;
    ASSERT_TRUE(SweepSection(loop, section, params, scratch, mesh));

    for (CapEnd end : {CapEnd::Head, CapEnd::Tail}) {
        CapParams cap;
        cap.end = end;
        cap.capType = kCapPointed;
        cap.scale = 0.0;
        cap.capMatrix = PlaceAt(radius / 100.0, end == CapEnd::Head ? 0.0 : height);
        // Adds to the mesh that already holds the side, so that the rims can pair up in the edge
        // check.
        ASSERT_TRUE(BuildCapMesh(face, cap, mesh));
    }

    // Pappus: volume = 2 pi * (centroid distance r / 2) * (area r * h) for a round face;
    // the face is a regular polygon, so scale by its area over the circle's.
    const double polygonToCircle = 0.5 * sides * std::sin(2.0 * M_PI / sides) / M_PI;
    const double expected = 2.0 * M_PI * (radius / 2.0) * (radius * height) * polygonToCircle;
    const SolidCheck check = CheckSolid(mesh);
    EXPECT_TRUE(check.closed);
    EXPECT_NEAR(check.volume, expected, expected * 1e-5);
    EXPECT_EQ(check.normalsAgainstFaces, 0);
}

TEST(EndCaps, HalfRevolutionStaysClosed) {
    // The same cylinder turned from 0 to 180 degrees: the cut ends close through the
    // axis, the caps are cut alike, and the solid holds half the volume.
    const int32_t sides = 64;
    const PolyShape2 face = MakeRegularFace(sides, 1.0);
    const double radius = 50.0, height = 100.0;
    PackedObjDB mesh;
    SweepLoop loop;
    Point2Array points;
    for (const Point2& p : face.points) points.Append(Point2{p.x * 100.0, p.y * 100.0});
    ASSERT_EQ(PrepareSweepLoop(points.Data(), points.Count(), false, loop), 0);
    BevelSection section;
    section.Append(Point2{radius, 0.0}, 1.0, 0);
    section.Append(Point2{radius, height}, 0.0, 0);
    SweepParams params;
    params.lathe = true;
    params.angleStart = 0.0;
    params.angleEnd = 180.0;
    SweepScratch scratch;
    ASSERT_TRUE(SweepSection(loop, section, params, scratch, mesh));
    for (CapEnd end : {CapEnd::Head, CapEnd::Tail}) {
        CapParams cap;
        cap.end = end;
        cap.capType = kCapPointed;
        cap.scale = 0.0;
        cap.angleStart = 0.0;
        // The caps need the same angle range as the side, or the edges along the cut would find no
        // partners.
        cap.angleEnd = 180.0;
        cap.capMatrix = PlaceAt(radius / 100.0, end == CapEnd::Head ? 0.0 : height);
        ASSERT_TRUE(BuildCapMesh(face, cap, mesh));
    }
    // With 64 sides, corners fall exactly on the +y and -y axes, so the cut passes through corners
    // and halves the polygon evenly.
    const double polygonArea = 0.5 * sides * std::sin(2.0 * M_PI / sides) * radius * radius;
    const SolidCheck check = CheckSolid(mesh);
    EXPECT_TRUE(check.closed);
    EXPECT_NEAR(check.volume, 0.5 * polygonArea * height, 1e-3 * polygonArea * height);
    // Everything lies on the +x side of the cut (angles 0 .. 180 run from +y over +x).
    for (const PackedVertex& v : mesh.vertices) EXPECT_GE(v.px, -1e-3);
}

TEST(EndCaps, EmptiedRingEndsTheCap) {
    const PolyShape2 face = MakeRegularFace(12, 10.0);
    CapParams params;
    params.capType = kCapDomed;
    // An empty angle range leaves nothing of the ring, so the builder returns false and adds no
    // faces.
    params.angleStart = params.angleEnd = 90.0;
    PackedObjDB mesh;
    EXPECT_FALSE(BuildCapMesh(face, params, mesh));
    EXPECT_EQ(mesh.faces.Count(), 0);
    params.capType = kCapFlat;
    // The range is now 90 to 360 degrees and no longer empty, so this refusal comes from the flat
    // type alone.
    params.angleEnd = 360.0;
    EXPECT_FALSE(BuildCapMesh(face, params, mesh));
    EXPECT_EQ(mesh.vertices.Count(), 0);
}

}  // namespace
