#include "extrude/SidesAndBevels.h"

#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileProperty.h"
#include "extrude/ProfileT.h"

#include "scene/DAGNode.h"
#include "scene/SceneX.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"
#include "mesh/PackedObjDB.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <cmath>
#include <limits>
#include <map>
#include <tuple>
#include <vector>

namespace {

struct Vec {
    double x, y, z;
};
Vec Sub(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec CrossV(const Vec& a, const Vec& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec PositionOf(const PackedObjDB& mesh, int32_t i) {
    const PackedVertex& v = mesh.vertices[i];
    return {v.px, v.py, v.pz};
}

std::vector<int32_t> Corners(const PackedObjDB& mesh, const PackedFace& face) {
    std::vector<int32_t> out;
    for (int32_t k = 0; k < face.count; ++k) out.push_back(mesh.indices[face.first + k]);
    return out;
}

// Newell normal of a face (not normalised).
Vec FaceNormal(const PackedObjDB& mesh, const PackedFace& face) {
    Vec n{0, 0, 0};
    const std::vector<int32_t> c = Corners(mesh, face);
    for (size_t k = 0; k < c.size(); ++k) {
        const Vec a = PositionOf(mesh, c[k]), b = PositionOf(mesh, c[(k + 1) % c.size()]);
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

struct SolidCheck {
    bool closed = true;  // every directed edge met once, its reverse once
    double volume = 0.0;
};

// Corners are matched by position, since the front/back faces and the rings keep separate
// vertices; the volume comes from the divergence theorem over fan triangles.
SolidCheck CheckSolid(const PackedObjDB& mesh) {
    std::map<std::tuple<long, long, long>, int> ids;
    auto id = [&](int32_t vertex) {
        const Vec p = PositionOf(mesh, vertex);
        const auto key = std::make_tuple(std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4));
        return ids.emplace(key, static_cast<int>(ids.size())).first->second;
    };
    std::map<std::pair<int, int>, int> edges;
    SolidCheck check;
    for (const PackedFace& face : mesh.faces) {
        const std::vector<int32_t> c = Corners(mesh, face);
        for (size_t k = 0; k < c.size(); ++k) ++edges[{id(c[k]), id(c[(k + 1) % c.size()])}];
        const Vec p0 = PositionOf(mesh, c[0]);
        for (size_t k = 1; k + 1 < c.size(); ++k)
            check.volume += Dot(p0, CrossV(PositionOf(mesh, c[k]), PositionOf(mesh, c[k + 1]))) / 6.0;
    }
    for (const auto& [edge, count] : edges) {
        const auto reverse = edges.find({edge.second, edge.first});
        if (count != 1 || reverse == edges.end() || reverse->second != 1) check.closed = false;
    }
    return check;
}

// A flat face at height z over the points (counter-clockwise seen from +z when up).
void AddCap(PackedObjDB& mesh, const std::vector<Point2>& loop, double z, bool up) {
    std::vector<int32_t> corners;
    for (const Point2& p : loop)
        corners.push_back(mesh.AddPackedVertex(Float3{float(p.x), float(p.y), float(z)}, Float2{},
                                               Float3{0, 0, up ? 1.0f : -1.0f}));
    if (!up) std::reverse(corners.begin(), corners.end());
    mesh.AddPolygonDirect(static_cast<int32_t>(corners.size()), corners.data(), 0, 0, -1);
}

BevelSection MakeSection(const std::vector<Point2>& points) {
    BevelSection section;
    double total = 0.0;
    std::vector<double> lengths{0.0};
    for (size_t k = 1; k < points.size(); ++k) {
        total += std::hypot(points[k].x - points[k - 1].x, points[k].y - points[k - 1].y);
        lengths.push_back(total);
    }
    for (size_t k = 0; k < points.size(); ++k) section.Append(points[k], 1.0 - lengths[k] / total, 2);
    return section;
}

const std::vector<Point2> kRectangle = {{0, 0}, {4, 0}, {4, 2}, {0, 2}};

TEST(SidesAndBevels, SidesCloseTheSolidBetweenFrontAndBack) {
    const double depth = 3.0;
    // Chamfer of 0.1 depth at both ends: the outline grows by 0.3 between them.
    // Frustum by the prismoid formula: h / 6 * (A1 + 4 Am + A2), h = 0.3.
    const double chamferFrustum = 0.3 / 6.0 * (4 * 2 + 4 * 4.3 * 2.3 + 4.6 * 2.6);
    const struct {
        const char* name;
        std::vector<Point2> section;
        int32_t mitre;
        int32_t rings;
        double volume;
    } cases[] = {
        {"straight fast", {{0, 0}, {0, 1}}, 0, 2, 4 * 2 * depth},
        {"straight complex", {{0, 0}, {0, 1}}, 1, 2, 4 * 2 * depth},
        {"chamfer fast", {{0, 0}, {0.1, 0.1}, {0.1, 0.9}, {0, 1}}, 0, 4,
         2 * chamferFrustum + 4.6 * 2.6 * (depth - 0.6)},
        {"chamfer complex", {{0, 0}, {0.1, 0.1}, {0.1, 0.9}, {0, 1}}, 1, 4,
         2 * chamferFrustum + 4.6 * 2.6 * (depth - 0.6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PackedObjDB mesh;
        AddCap(mesh, kRectangle, depth / 2, true);
        AddCap(mesh, kRectangle, -depth / 2, false);
        SweepLoop loop;
        ASSERT_EQ(PrepareSweepLoop(kRectangle.data(), 4, false, loop), 0);
        SweepParams params;
        params.depth = depth;
        params.mitreMethod = c.mitre;
        SweepScratch scratch;
        const int32_t before = mesh.vertices.Count();
        ASSERT_TRUE(SweepSection(loop, MakeSection(c.section), params, scratch, mesh));

        // One ring of five vertices (the loop closed explicitly) per section point and
        // four quads between consecutive rings.
        EXPECT_EQ(mesh.vertices.Count() - before, 5 * c.rings);
        EXPECT_EQ(mesh.faces.Count(), 2 + 4 * (c.rings - 1));
        for (int32_t f = 2; f < mesh.faces.Count(); ++f) {
            EXPECT_EQ(mesh.faces[f].count, 4);
            EXPECT_EQ(mesh.faces[f].part, 2);
        }
        const SolidCheck check = CheckSolid(mesh);
        EXPECT_TRUE(check.closed);
        EXPECT_NEAR(check.volume, c.volume, 1e-4);

        // Vertex normals lean the same way as the faces they belong to.
        for (int32_t f = 2; f < mesh.faces.Count(); ++f) {
            const Vec n = FaceNormal(mesh, mesh.faces[f]);
            for (int32_t corner : Corners(mesh, mesh.faces[f])) {
                const PackedVertex& v = mesh.vertices[corner];
                EXPECT_GT(Dot(n, Vec{v.nx, v.ny, v.nz}), 0.0) << "face " << f;
            }
        }
    }
}

TEST(SidesAndBevels, ChamferRingIsTheOutlineOffsetByTheChamferWidth) {
    // 45 degrees: 0.1 of the depth outward over 0.1 of the depth back.
    const double depth = 3.0;
    for (int32_t mitre : {0, 1}) {
        SCOPED_TRACE(mitre);
        PackedObjDB mesh;
        SweepLoop loop;
        ASSERT_EQ(PrepareSweepLoop(kRectangle.data(), 4, false, loop), 0);
        SweepParams params;
        params.depth = depth;
        params.mitreMethod = mitre;
        params.xScale = 2.0;  // doubles the outward push: 0.6
        SweepScratch scratch;
        ASSERT_TRUE(SweepSection(loop, MakeSection({{0, 0}, {0.1, 0.1}, {0.1, 1}}), params, scratch, mesh));
        const Vec expected[] = {{-0.6, -0.6, 1.2}, {4.6, -0.6, 1.2}, {4.6, 2.6, 1.2}, {-0.6, 2.6, 1.2},
                                {-0.6, -0.6, 1.2}};
        for (int j = 0; j < 5; ++j) {
            const Vec p = PositionOf(mesh, 5 + j);
            EXPECT_NEAR(p.x, expected[j].x, 1e-5) << j;
            EXPECT_NEAR(p.y, expected[j].y, 1e-5) << j;
            EXPECT_NEAR(p.z, expected[j].z, 1e-5) << j;
        }
        // The first ring is the face loop at the front.
        EXPECT_NEAR(PositionOf(mesh, 1).x, 4.0, 1e-6);
        EXPECT_NEAR(PositionOf(mesh, 1).z, 1.5, 1e-6);
    }
}

TEST(SidesAndBevels, HoleLoopsRunBackwardAndFaceIntoTheHole) {
    // A clockwise hole, as the face outline orients it.
    const std::vector<Point2> hole = {{1, 1}, {1, 3}, {3, 3}, {3, 1}};
    SweepLoop loop;
    ASSERT_EQ(PrepareSweepLoop(hole.data(), 4, true, loop), 0);
    ASSERT_EQ(loop.Count(), 5);
    EXPECT_DOUBLE_EQ(loop.u[0], 1.0);
    EXPECT_DOUBLE_EQ(loop.u[2], 0.5);
    EXPECT_DOUBLE_EQ(loop.u[4], 0.0);

    PackedObjDB mesh;
    SweepParams params;
    params.depth = 1.0;
    SweepScratch scratch;
    ASSERT_TRUE(SweepSection(loop, MakeSection({{0, 0}, {0, 1}}), params, scratch, mesh));
    ASSERT_EQ(mesh.faces.Count(), 4);
    for (const PackedFace& face : mesh.faces) {
        const Vec n = FaceNormal(mesh, face);
        Vec middle{0, 0, 0};
        for (int32_t corner : Corners(mesh, face)) {
            const Vec p = PositionOf(mesh, corner);
            middle = {middle.x + p.x / 4, middle.y + p.y / 4, 0};
        }
        EXPECT_GT(Dot(n, Sub(Vec{2, 2, 0}, middle)), 0.0);
    }
}

TEST(SidesAndBevels, EqualBuildAnglesBuildNothing) {
    SweepLoop loop;
    ASSERT_EQ(PrepareSweepLoop(kRectangle.data(), 4, false, loop), 0);
    PackedObjDB mesh;
    SweepParams params;
    params.depth = 1.0;
    params.angleStart = params.angleEnd = 45.0;
    SweepScratch scratch;
    EXPECT_FALSE(SweepSection(loop, MakeSection({{0, 0}, {0, 1}}), params, scratch, mesh));
    EXPECT_EQ(mesh.vertices.Count(), 0);
    EXPECT_EQ(mesh.faces.Count(), 0);
}

TEST(SidesAndBevels, BadLoopsAreRefusedOrCleaned) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        std::vector<Point2> loop;
        int result;
        int32_t points;  // including the closing point
    } cases[] = {
        {"empty", {}, -1, 0},
        {"one point", {{1, 1}}, -1, 0},
        {"all coincident", {{1, 1}, {1, 1}, {1, 1}}, -1, 0},
        {"NaN", {{0, 0}, {4, nan}, {4, 2}}, -1, 0},
        // A point twice in a row is a doubled hard corner (its two copies carry the normals
        // of their own walls), so it is kept, also across the loop's end; (0, 0) here runs
        // three times round the end, and its third copy, which has no edge, is dropped.
        {"doubled corner kept, third copy dropped",
         {{0, 0}, {0, 0}, {4, 0}, {4, 2}, {4, 2}, {0, 2}, {0, 0}},
         0,
         7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SweepLoop loop;
        EXPECT_EQ(PrepareSweepLoop(c.loop.data(), static_cast<int32_t>(c.loop.size()), false, loop), c.result);
        EXPECT_EQ(loop.Count(), c.points);
        if (c.result != 0) continue;
        PackedObjDB mesh;
        SweepParams params;
        params.depth = 1.0;
        SweepScratch scratch;
        SweepSection(loop, MakeSection({{0, 0}, {0, 1}}), params, scratch, mesh);
        EXPECT_EQ(mesh.faces.Count(), 4);
        for (const PackedVertex& v : mesh.vertices) {
            EXPECT_TRUE(std::isfinite(v.nx) && std::isfinite(v.ny) && std::isfinite(v.nz));
            EXPECT_TRUE(std::isfinite(v.u) && std::isfinite(v.v));
        }
    }
}

TEST(SidesAndBevels, WallsOfADoubledCornerKeepTheirOwnNormals) {
    // The face outline passes every hard corner twice. The straight walls swept along such
    // a loop keep their own face normal at both ends, wherever the loop starts; an average
    // over a corner such as (-0.707, -0.707, 0) would shade the box round.
    const struct {
        const char* name;
        std::vector<Point2> loop;
        bool hole;
    } cases[] = {
        {"start corner's copy at the end",
         {{0, 0}, {4, 0}, {4, 0}, {4, 2}, {4, 2}, {0, 2}, {0, 2}, {0, 0}},
         false},
        {"start corner doubled at the start",
         {{0, 0}, {0, 0}, {4, 0}, {4, 0}, {4, 2}, {4, 2}, {0, 2}, {0, 2}},
         false},
        {"hole, clockwise", {{0, 0}, {0, 2}, {0, 2}, {4, 2}, {4, 2}, {4, 0}, {4, 0}, {0, 0}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SweepLoop loop;
        ASSERT_EQ(PrepareSweepLoop(c.loop.data(), static_cast<int32_t>(c.loop.size()), c.hole, loop), 0);
        PackedObjDB mesh;
        SweepParams params;
        params.depth = 1.0;
        SweepScratch scratch;
        ASSERT_TRUE(SweepSection(loop, MakeSection({{0, 0}, {0, 1}}), params, scratch, mesh));
        ASSERT_EQ(mesh.faces.Count(), 4);
        std::map<std::pair<long, long>, int> cornerVertices;
        for (const PackedFace& face : mesh.faces) {
            const Vec n = FaceNormal(mesh, face);
            const double length = std::sqrt(Dot(n, n));
            ASSERT_GT(length, 0.0);
            // The walls of a hole face into it, the outer walls away from the face.
            const Vec mid = PositionOf(mesh, Corners(mesh, face)[0]);
            const double outward = (mid.x - 2.0) * n.x + (mid.y - 1.0) * n.y;
            EXPECT_EQ(outward > 0.0, !c.hole);
            for (int32_t corner : Corners(mesh, face)) {
                const PackedVertex& v = mesh.vertices[corner];
                SCOPED_TRACE(testing::Message()
                             << "vertex at (" << v.px << ", " << v.py << ", " << v.pz << ")");
                // 1e-6: unit normals stored as floats.
                EXPECT_NEAR(v.nx, n.x / length, 1e-6);
                EXPECT_NEAR(v.ny, n.y / length, 1e-6);
                EXPECT_NEAR(v.nz, 0.0, 1e-6);
                ++cornerVertices[{std::lround(v.px), std::lround(v.py)}];
            }
        }
        // Each of the four corners is met by two walls, each with its own two vertices.
        ASSERT_EQ(cornerVertices.size(), 4u);
        for (const auto& [corner, count] : cornerVertices) EXPECT_EQ(count, 4);
    }
}

TEST(SidesAndBevels, SeamOfAClosedSectionSharesTheFirstRing) {
    // A closed square section swept along the rectangle: a hollow frame around it. The
    // last ring coincides with the first; the seam turns by 90 degrees, so its cosine
    // (0) keeps separate vertices, and the solid still closes by position.
    SweepLoop loop;
    ASSERT_EQ(PrepareSweepLoop(kRectangle.data(), 4, false, loop), 0);
    PackedObjDB mesh;
    SweepParams params;
    params.depth = 1.0;
    SweepScratch scratch;
    ASSERT_TRUE(SweepSection(loop, MakeSection({{0, 0}, {0, 1}, {0.5, 1}, {0.5, 0}, {0, 0}}), params, scratch, mesh));
    EXPECT_EQ(mesh.faces.Count(), 16);
    const SolidCheck check = CheckSolid(mesh);
    EXPECT_TRUE(check.closed);
    // The frame: outer rectangle 5 x 3 minus the 4 x 2 face, 1 deep. The closed section
    // runs clockwise in (x, y), which turns the frame inside out.
    EXPECT_NEAR(std::fabs(check.volume), 5 * 3 - 4 * 2, 1e-4);
    // The last ring's quads reuse no vertex of the first ring (cosine 0 < 0.75).
    const PackedFace& last = mesh.faces.Last();
    for (int32_t corner : Corners(mesh, last)) EXPECT_GE(corner, 5);
}

TEST(SidesAndBevels, SmoothSeamReusesTheFirstRing) {
    // A round closed section (a tube around the loop): the seam hardly turns, so the last
    // quads close onto the first ring's vertices.
    std::vector<Point2> round;
    for (int k = 0; k <= 24; ++k) {
        const double a = 2.0 * M_PI * k / 24;
        round.push_back({0.2 + 0.1 * std::cos(a), 0.5 + 0.1 * std::sin(a)});
    }
    round.back() = round.front();
    SweepLoop loop;
    ASSERT_EQ(PrepareSweepLoop(kRectangle.data(), 4, false, loop), 0);
    PackedObjDB mesh;
    SweepParams params;
    params.depth = 1.0;
    SweepScratch scratch;
    ASSERT_TRUE(SweepSection(loop, MakeSection(round), params, scratch, mesh));
    EXPECT_EQ(mesh.vertices.Count(), 25 * 5);
    EXPECT_EQ(mesh.faces.Count(), 24 * 4);
    const PackedFace& last = mesh.faces.Last();
    const std::vector<int32_t> corners = Corners(mesh, last);
    EXPECT_TRUE(std::any_of(corners.begin(), corners.end(), [](int32_t c) { return c < 5; }));
    // No face uses the last ring, which duplicates the first.
    for (const PackedFace& face : mesh.faces)
        for (int32_t corner : Corners(mesh, face)) EXPECT_LT(corner, 24 * 5);
    EXPECT_TRUE(CheckSolid(mesh).closed);
}

// ---- Through the extruded object ------------------------------------------------------

CompositeCurve2 StraightOutline(const std::vector<Point2>& points, bool closed) {
    Curve2 curve;
    curve.type = Curve2::Linear;
    if (closed) curve.flags = Curve2::kClosed;
    for (const Point2& p : points) curve.points.Append(CurvePoint::FromPoint(p));
    if (closed) curve.points.Append(CurvePoint::FromPoint(points.front()));
    curve.UpdateLength();
    CompositeCurve2 outline;
    outline.closed = closed ? 1 : 0;
    outline.curves.Append(curve);
    return outline;
}

// A 100 x 50 face with a 20 x 10 counter, swept with flat sides for both loops.
struct CounterWorld {
    CounterWorld() : scene("scene") {
        InputProfile2 faceOutline;
        faceOutline.outlines.Append(StraightOutline({{0, 0}, {100, 0}, {100, 50}, {0, 50}}, true));
        faceOutline.outlines.Append(StraightOutline({{40, 20}, {60, 20}, {60, 30}, {40, 30}}, true));
        auto* face = new ProfileT(scene, "counter", nullptr, 0);
        face->SetOutline(faceOutline);
        InputProfile2 sideOutline;
        sideOutline.outlines.Append(StraightOutline({{0, 0}, {0, 100}}, false));
        auto* sides = new ProfileT(scene, "flat sides", nullptr, 0);
        sides->SetOutline(sideOutline);
        style = new ObjectXStyle(scene, "style1", kAllParts);
        style->SetTrackProfile(false);
        style->SetTrackProperties(false);
        style->SetPerimProfile("flat sides");
        style->SetHoleProfile("flat sides");
        style->SetDepth(8.0);
        object = new ObjectX(scene, "solid");
        object->SetFace("counter");
        object->SetStyle("style1");
    }
    SceneX scene;
    ObjectXStyle* style = nullptr;
    ObjectX* object = nullptr;
};

TEST(SidesAndBevelsObject, FaceWithACounterIsAClosedSolid) {
    CounterWorld w;
    const PackedObjDB* mesh = w.object->MeshForMode(DAGNode::kModePreview);
    ASSERT_NE(mesh, nullptr);
    const SolidCheck check = CheckSolid(*mesh);
    EXPECT_TRUE(check.closed);
    // The face outline is pushed 0.03 away from the material: the outer rectangle grows,
    // the counter shrinks.
    EXPECT_NEAR(check.volume, (100.06 * 50.06 - 19.94 * 9.94) * 8.0, 0.5);
}

TEST(SidesAndBevelsObject, HoleSectionBeyondItsIntervalsStopsTheBuild) {
    CounterWorld w;
    MaterialIntervalRow shortRow(0);
    shortRow.intervals[0].end = 0.5;
    w.style->SetHolePropertyRows(0, shortRow);
    tolbtest::DiagnosticCapture diagnostics;
    testing::internal::CaptureStdout();
    const PackedObjDB* mesh = w.object->MeshForMode(DAGNode::kModePreview);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::string& out = diagnostics.Text();
    EXPECT_NE(out.find("bad hole path.\n"), std::string::npos);
    ASSERT_NE(mesh, nullptr);
    // The counter got no walls, so the solid is open there.
    EXPECT_FALSE(CheckSolid(*mesh).closed);
}

TEST(SidesAndBevelsObject, LatheWithPointedCapsOfScaleZeroIsACylinder) {
    SceneX scene("scene");
    const int sides = 64;
    std::vector<Point2> circle;
    for (int i = 0; i < sides; ++i)
        circle.push_back({3.0 * std::cos(2.0 * M_PI * i / sides), 3.0 * std::sin(2.0 * M_PI * i / sides)});
    InputProfile2 faceOutline;
    faceOutline.outlines.Append(StraightOutline(circle, true));
    auto* face = new ProfileT(scene, "disc", nullptr, 0);
    face->SetOutline(faceOutline);
    InputProfile2 pathOutline;
    pathOutline.outlines.Append(StraightOutline({{50, 0}, {50, 100}}, false));
    auto* path = new ProfileT(scene, "path", nullptr, 0);
    path->SetOutline(pathOutline);
    auto* style = new ObjectXStyle(scene, "style1", kAllParts);
    style->SetExtrusionStyle(kExtrusionLathe);
    style->SetPerimProfile("path");
    style->SetHeadCapType(kCapPointed);
    style->SetHeadCapScale(0.0);
    style->SetTailCapType(kCapPointed);
    style->SetTailCapScale(0.0);
    auto* object = new ObjectX(scene, "lathe");
    object->SetFace("disc");
    object->SetStyle("style1");
    object->Rebuild();

    const PackedObjDB* mesh = object->MeshForMode(DAGNode::kModePreview);
    ASSERT_NE(mesh, nullptr);
    const SolidCheck check = CheckSolid(*mesh);
    EXPECT_TRUE(check.closed);
    // The face is scaled to span 200; the path's radius 50 makes rings of half that size.
    const double polygonArea = 0.5 * sides * 100.0 * 100.0 * std::sin(2.0 * M_PI / sides);
    EXPECT_NEAR(check.volume, polygonArea * 0.25 * 100.0, 1.0);
}

}  // namespace
