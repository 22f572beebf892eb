#include "mesh/MeshSlicer.h"

#include "geometry2d/GeometryHelpers.h"
#include "mesh/PackedObjDB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <tuple>
#include <vector>

namespace {

using Corners = std::vector<Point3>;

/// Adds a polygon whose corners are fresh packed vertices.
void AddPolygon(PackedObjDB& mesh, const Corners& corners, int32_t part = 0, int32_t extra = -1) {
    std::vector<int32_t> indices;
    for (const Point3& p : corners)
        indices.push_back(mesh.AddPackedVertex(Float3{float(p.x), float(p.y), float(p.z)}, Float2{},
                                               Float3{0.0f, 0.0f, 1.0f}));
    mesh.AddFaceDirect(kMeshPolygon, part, int32_t(indices.size()), indices.data(), extra);
}

/// An axis-aligned box with outward-wound quads (counter-clockwise seen from outside).
void AddBox(PackedObjDB& mesh, Point3 lo, Point3 hi) {
    const auto P = [&](int x, int y, int z) {
        return Point3{x ? hi.x : lo.x, y ? hi.y : lo.y, z ? hi.z : lo.z};
    };
    AddPolygon(mesh, {P(0, 0, 0), P(0, 1, 0), P(1, 1, 0), P(1, 0, 0)});  // z = lo, normal -z
    AddPolygon(mesh, {P(0, 0, 1), P(1, 0, 1), P(1, 1, 1), P(0, 1, 1)});  // z = hi, normal +z
    AddPolygon(mesh, {P(0, 0, 0), P(1, 0, 0), P(1, 0, 1), P(0, 0, 1)});  // y = lo, normal -y
    AddPolygon(mesh, {P(0, 1, 0), P(0, 1, 1), P(1, 1, 1), P(1, 1, 0)});  // y = hi, normal +y
    AddPolygon(mesh, {P(0, 0, 0), P(0, 0, 1), P(0, 1, 1), P(0, 1, 0)});  // x = lo, normal -x
    AddPolygon(mesh, {P(1, 0, 0), P(1, 1, 0), P(1, 1, 1), P(1, 0, 1)});  // x = hi, normal +x
}

Point3 PositionOf(const PackedObjDB& mesh, int32_t packed) {
    const PackedVertex& v = mesh.vertices[packed];
    return Point3{v.px, v.py, v.pz};
}

/// Enclosed volume by the divergence theorem: the sum over fan triangles of
/// p0 · (p1 × p2) / 6. Positive for a closed mesh wound outward.
double SignedVolume(const PackedObjDB& mesh) {
    double volume = 0.0;
    for (const PackedFace& face : mesh.faces) {
        for (int32_t k = 1; k + 1 < face.count; ++k) {
            const Point3 a = PositionOf(mesh, mesh.indices[face.first]);
            const Point3 b = PositionOf(mesh, mesh.indices[face.first + k]);
            const Point3 c = PositionOf(mesh, mesh.indices[face.first + k + 1]);
            volume += Dot(a, Cross(b, c)) / 6.0;
        }
    }
    return volume;
}

/// True when every directed edge of non-zero length is matched by the opposite edge of
/// another element (positions compared after rounding to 1e-4): the surface is closed and
/// consistently wound.
bool IsClosed(const PackedObjDB& mesh) {
    using Key = std::tuple<long, long, long>;
    const auto key = [](const Point3& p) {
        return Key{std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)};
    };
    std::map<std::pair<Key, Key>, int> balance;
    for (const PackedFace& face : mesh.faces) {
        for (int32_t k = 0; k < face.count; ++k) {
            const Key a = key(PositionOf(mesh, mesh.indices[face.first + k]));
            const Key b = key(PositionOf(mesh, mesh.indices[face.first + (k + 1) % face.count]));
            if (a == b) continue;
            if (a < b)
                ++balance[{a, b}];
            else
                --balance[{b, a}];
        }
    }
    for (const auto& entry : balance) {
        if (entry.second != 0) return false;
    }
    return !balance.empty();
}

PlaneEquation Plane(Point3 normal, Point3 through) {
    NormalizePoint3(normal, normal);
    return PlaneEquation{normal.x, normal.y, normal.z, -Dot(normal, through)};
}

const PackedFace* FindCutFace(const PackedObjDB& mesh) {
    for (const PackedFace& face : mesh.faces) {
        if (face.sliceFlag != 0) return &face;
    }
    return nullptr;
}

}  // namespace

TEST(SliceByPlane, CappedHalvesOfACubeAreClosedAndKeepTheVolume) {
    struct Case {
        const char* name;
        PlaneEquation plane;
        double frontVolume;  // by hand: the part of the unit cube with signed distance >= 0
    };
    const Case cases[] = {
        {"x = 0.5", Plane({1, 0, 0}, {0.5, 0.5, 0.5}), 0.5},
        {"z = 0.3", Plane({0, 0, 1}, {0, 0, 0.3}), 0.7},
        {"-y through 0.25", Plane({0, -1, 0}, {0, 0.25, 0}), 0.25},
        // Symmetric about the cube's centre: a hexagonal cap, halves of equal volume.
        {"(1,1,1) through the centre", Plane({1, 1, 1}, {0.5, 0.5, 0.5}), 0.5},
        // Cuts off the prism over the triangle x + y <= 0.5: volume 0.5 * 0.5 * 0.5.
        {"x + y = 0.5", Plane({-1, -1, 0}, {0.25, 0.25, 0}), 0.125},
        {"tilted off-centre", Plane({0.3, -0.2, 1.0}, {0.4, 0.6, 0.55}), -1.0},
        // Through the corners (1,0,0), (0,1,0), (0,0,1): the corner tetrahedron, 1/6. Three
        // faces touch the plane at one corner only.
        {"through three corners", Plane({-1, -1, -1}, {1.0 / 3, 1.0 / 3, 1.0 / 3}), 1.0 / 6},
    };
    PackedObjDB cube;
    AddBox(cube, {0, 0, 0}, {1, 1, 1});
    ASSERT_NEAR(SignedVolume(cube), 1.0, 1e-12);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedObjDB front;
        PackedObjDB back;
        EXPECT_EQ(SliceByPlane(cube, true, 7, c.plane, front, back), 1);
        EXPECT_TRUE(IsClosed(front));
        EXPECT_TRUE(IsClosed(back));
        const double vf = SignedVolume(front);
        const double vb = SignedVolume(back);
        EXPECT_GT(vf, 0.0);
        EXPECT_GT(vb, 0.0);
        // Positions are single precision, so the halves' volumes carry float rounding.
        EXPECT_NEAR(vf + vb, 1.0, 1e-6);
        if (c.frontVolume >= 0.0) {
            EXPECT_NEAR(vf, c.frontVolume, 1e-6);
        }
        const PackedFace* cap = FindCutFace(front);
        ASSERT_NE(cap, nullptr);
        EXPECT_EQ(cap->part, 7);
        EXPECT_EQ(cap->extra, -1);
        EXPECT_EQ(cap->sliceFlag2, 0);
    }
}

TEST(SliceByPlane, UnitCubeAtHalfHasSixElementsPerHalf) {
    PackedObjDB cube;
    AddBox(cube, {0, 0, 0}, {1, 1, 1});
    PackedObjDB front;
    PackedObjDB back;
    ASSERT_EQ(SliceByPlane(cube, true, 3, Plane({1, 0, 0}, {0.5, 0, 0}), front, back), 1);
    for (const PackedObjDB* half : {&front, &back}) {
        ASSERT_EQ(half->faces.Count(), 6);
        const PackedFace* cap = FindCutFace(*half);
        ASSERT_NE(cap, nullptr);
        EXPECT_EQ(cap->count, 5);  // four corners and the repeated closing point
        EXPECT_EQ(cap->part, 3);
        EXPECT_EQ(cap->basePart, 3);
        EXPECT_EQ(cap->sliceFlag, 1);
        EXPECT_EQ(cap->sliceFlag2, 0);
        // Nothing is shared: every corner has its own packed vertex.
        EXPECT_EQ(half->vertices.Count(), half->indices.Count());
    }
    // The caps face out of their halves: -x for the front (x >= 0.5), +x for the back.
    const PackedFace* frontCap = FindCutFace(front);
    const PackedFace* backCap = FindCutFace(back);
    EXPECT_FLOAT_EQ(front.vertices[front.indices[frontCap->first]].nx, -1.0f);
    EXPECT_FLOAT_EQ(back.vertices[back.indices[backCap->first]].nx, 1.0f);
    for (int32_t k = 0; k < frontCap->count; ++k)
        EXPECT_FLOAT_EQ(front.vertices[front.indices[frontCap->first + k]].px, 0.5f);
}

TEST(SliceByPlane, WithoutCapsTheHalvesStayOpen) {
    PackedObjDB cube;
    AddBox(cube, {0, 0, 0}, {1, 1, 1});
    PackedObjDB front;
    PackedObjDB back;
    ASSERT_EQ(SliceByPlane(cube, false, 3, Plane({1, 0, 0}, {0.5, 0, 0}), front, back), 1);
    EXPECT_EQ(front.faces.Count(), 5);
    EXPECT_EQ(back.faces.Count(), 5);
    EXPECT_EQ(FindCutFace(front), nullptr);
    EXPECT_FALSE(IsClosed(front));
    EXPECT_FALSE(IsClosed(back));
}

TEST(SliceByPlane, PlaneMissingTheMeshLeavesOneHalfEmpty) {
    struct Case {
        const char* name;
        PlaneEquation plane;
        bool allInFront;
    };
    const Case cases[] = {
        {"plane beyond, mesh behind", Plane({1, 0, 0}, {2, 0, 0}), false},
        {"plane before, mesh in front", Plane({1, 0, 0}, {-1, 0, 0}), true},
    };
    PackedObjDB cube;
    AddBox(cube, {0, 0, 0}, {1, 1, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedObjDB front;
        PackedObjDB back;
        EXPECT_EQ(SliceByPlane(cube, true, 0, c.plane, front, back), 0);
        const PackedObjDB& full = c.allInFront ? front : back;
        const PackedObjDB& empty = c.allInFront ? back : front;
        EXPECT_EQ(full.faces.Count(), 6);
        EXPECT_EQ(empty.faces.Count(), 0);
        EXPECT_EQ(empty.vertices.Count(), 0);
        EXPECT_NEAR(SignedVolume(full), 1.0, 1e-9);
    }
}

TEST(SliceByPlane, ElementsTouchingThePlaneGoWholeToOneSide) {
    struct Case {
        const char* name;
        Corners polygon;
        int frontFaces;
        int backFaces;
        int frontCorners;  // corners of the element in front (or behind when frontFaces is 0)
    };
    const PlaneEquation zPlane = Plane({0, 0, 1}, {0, 0, 0});
    const Case cases[] = {
        {"quad in the plane", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 0, 1, 4},
        {"triangle with an edge in the plane, apex in front", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, 1, 0, 3},
        {"triangle with an edge in the plane, apex behind", {{0, 0, 0}, {1, 0, 0}, {0, 0, -1}}, 0, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedObjDB mesh;
        AddPolygon(mesh, c.polygon, 4, 99);
        PackedObjDB front;
        PackedObjDB back;
        EXPECT_EQ(SliceByPlane(mesh, false, 0, zPlane, front, back), 1);
        ASSERT_EQ(front.faces.Count(), c.frontFaces);
        ASSERT_EQ(back.faces.Count(), c.backFaces);
        const PackedFace& face = c.frontFaces ? front.faces[0] : back.faces[0];
        EXPECT_EQ(face.count, c.frontCorners);
        EXPECT_EQ(face.part, 4);
        EXPECT_EQ(face.extra, 99);
    }
}

TEST(SliceByPlane, ShortEdgeLosesItsStartCornerInBothHalves) {
    // Corners 1 and 2 are 0.01 apart (squared 1e-4, below the 0.001 limit).
    PackedObjDB mesh;
    AddPolygon(mesh, {{0, 0, 0}, {1, 0, 0}, {1.01, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    PackedObjDB front;
    PackedObjDB back;
    ASSERT_EQ(SliceByPlane(mesh, false, 0, Plane({0, 1, 0}, {0, 0.5, 0}), front, back), 1);
    ASSERT_EQ(front.faces.Count(), 1);
    ASSERT_EQ(back.faces.Count(), 1);
    // Back (y <= 0.5): (0,0), (1.01,0) and the two crossings; (1, 0), where the short
    // edge starts, is gone.
    EXPECT_EQ(back.faces[0].count, 4);
    EXPECT_EQ(front.faces[0].count, 4);
    for (const PackedVertex& v : back.vertices) EXPECT_FALSE(v.px == 1.0f && v.py == 0.0f);
}

TEST(SliceByPlane, TwoIslandsShareOneCapWithBothLoops) {
    PackedObjDB mesh;
    AddBox(mesh, {0, 0, 0}, {1, 1, 1});
    AddBox(mesh, {3, 0, 0}, {4, 2, 1});
    PackedObjDB front;
    PackedObjDB back;
    ASSERT_EQ(SliceByPlane(mesh, true, 2, Plane({0, 0, 1}, {0, 0, 0.5}), front, back), 1);
    for (const PackedObjDB* half : {&front, &back}) {
        const PackedFace* cap = FindCutFace(*half);
        ASSERT_NE(cap, nullptr);
        EXPECT_EQ(cap->count, 10);  // two loops of four corners, each closed by a repeat
        EXPECT_EQ(cap->sliceFlag2, 1);
        EXPECT_TRUE(IsClosed(*half));
    }
    // Volumes 1 + 2, cut in the middle.
    EXPECT_NEAR(SignedVolume(front), 1.5, 1e-6);
    EXPECT_NEAR(SignedVolume(back), 1.5, 1e-6);
}

TEST(FinishCutFaces, TurnsCutFacesOutwardAndMapsThemPlanar) {
    struct Case {
        const char* name;
        Corners square;
    };
    // A square cut face at z = 0 over 0..2 x 0..2, and a loose vertex below it, so the
    // mesh's middle lies below the face and outward is +z.
    const Case cases[] = {
        {"wound outward", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}},
        {"wound inward", {{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedObjDB mesh;
        AddPolygon(mesh, c.square);
        mesh.faces[0].sliceFlag = 1;
        mesh.AddPackedVertex(Float3{1, 1, -4}, Float2{}, Float3{});
        FinishCutFaces(mesh);
        const PackedFace& face = mesh.faces[0];
        std::vector<Point3> positions;
        for (int32_t k = 0; k < 4; ++k) {
            const PackedVertex& v = mesh.vertices[mesh.indices[face.first + k]];
            positions.push_back({v.px, v.py, v.pz});
            EXPECT_FLOAT_EQ(v.nz, 1.0f);
            EXPECT_FLOAT_EQ(v.u, v.px / 2.0f);
            EXPECT_FLOAT_EQ(v.v, v.py / 2.0f);
        }
        // Counter-clockwise about +z now.
        const Point3 n = Cross(positions[1] - positions[0], positions[2] - positions[0]);
        EXPECT_GT(n.z, 0.0);
    }
}

TEST(SliceByPlane, BadElementsAreLeftOutWithoutHarm) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Point3> circle5000;
    for (int k = 0; k < 5000; ++k) {
        const double a = 2.0 * M_PI * k / 5000.0;
        circle5000.push_back({std::cos(a), std::sin(a), 0.0});
    }
    struct Case {
        const char* name;
        Corners polygon;
    };
    const Case cases[] = {
        {"no corners", {}},
        {"one corner", {{0.2, 0, 0}}},
        {"two corners", {{0.2, 0, 0}, {0.8, 0, 0}}},
        {"5000 corners", circle5000},
        {"NaN coordinate", {{0, 0, 0}, {nan, 1, 0}, {1, 1, 0}}},
        {"all corners coincide", {{0.5, 0.5, 0}, {0.5, 0.5, 0}, {0.5, 0.5, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedObjDB mesh;
        AddPolygon(mesh, c.polygon);
        PackedObjDB front;
        PackedObjDB back;
        SliceByPlane(mesh, true, 0, Plane({1, 0, 0}, {0.5, 0, 0}), front, back);
        // Whatever came out is made of valid, finite corners.
        for (const PackedObjDB* half : {&front, &back}) {
            for (const PackedFace& face : half->faces) {
                ASSERT_LE(face.first + face.count, half->indices.Count());
                for (int32_t k = 0; k < face.count; ++k) {
                    const PackedVertex& v = half->vertices[half->indices[face.first + k]];
                    EXPECT_TRUE(std::isfinite(v.px) && std::isfinite(v.py) && std::isfinite(v.pz));
                }
            }
        }
        if (c.polygon.size() > 4096 || c.polygon.size() == 3) {
            EXPECT_EQ(front.faces.Count() + back.faces.Count(), 0);
        }
    }
}

TEST(SliceByPlane, SlicingAHalfAgainKeepsEveryPieceClosed) {
    // Fracture slices fragments again and again; earlier caps are split like any element
    // and must keep facing out of their piece.
    struct Case {
        const char* name;
        PlaneEquation first;
        PlaneEquation second;
    };
    const Case cases[] = {
        {"x then y", Plane({1, 0, 0}, {0.5, 0, 0}), Plane({0, 1, 0}, {0, 0.5, 0})},
        {"corner prism then z", Plane({-1, -1, 0}, {0.25, 0.25, 0}), Plane({0, 0, 1}, {0, 0, 0.5})},
        {"diagonal then its mirror", Plane({1, 1, 1}, {0.5, 0.5, 0.5}), Plane({1, -1, 1}, {0.5, 0.5, 0.5})},
    };
    PackedObjDB cube;
    AddBox(cube, {0, 0, 0}, {1, 1, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedObjDB front;
        PackedObjDB back;
        SliceByPlane(cube, true, 1, c.first, front, back);
        double total = 0.0;
        for (const PackedObjDB* half : {&front, &back}) {
            PackedObjDB a;
            PackedObjDB b;
            SliceByPlane(*half, true, 1, c.second, a, b);
            for (const PackedObjDB* piece : {&a, &b}) {
                if (piece->faces.IsEmpty()) continue;
                EXPECT_TRUE(IsClosed(*piece));
                const double volume = SignedVolume(*piece);
                EXPECT_GT(volume, 0.0);
                total += volume;
            }
        }
        EXPECT_NEAR(total, 1.0, 1e-6);
    }
}
