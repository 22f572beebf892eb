/*
 * Checks the splitting of mesh faces into convex pieces. A source mesh with one face under test is
 * run through the function into an empty target, whose faces are then compared with the source or
 * measured. Convex faces must arrive with the same index lists, non-convex ones as convex pieces
 * with the same winding and the same total area, and unusable ones must vanish without disturbing
 * the faces after them. Small geometric helpers supply area, normal and convexity independently of
 * the function under test.
 */
#include "mesh/FaceTriangulation.h"

#include "RecordingMesh.h"
#include "mesh/ObjDB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Loop = std::vector<Point3>;

/// A source mesh with one face over the given corners (vertex i is corner i), optionally
/// with one texture coordinate and one normal per corner.
RecordingMesh OneFace(const Loop& corners, bool withTex = false, bool withNormals = false, int32_t part = 4) {
    RecordingMesh mesh;
    std::vector<int32_t> v;
    std::vector<int32_t> t;
    std::vector<int32_t> n;
    for (const Point3& p : corners) {
        // Position, texture coordinate and normal are added in step, so in a fresh mesh corner i
        // has index i in every list that is filled. The tests rely on this when they compare
        // attribute indices directly with vertex indices.
        v.push_back(mesh.AddVertex(p));
        if (withTex) t.push_back(mesh.AddTexCoord({p.x / 10, p.y / 10, 0}));
        if (withNormals) n.push_back(mesh.AddNormal({0, 0, 1}));
    }
    // The extra value 11 is there to be lost: the tests expect -1 on the faces in the target.
    mesh.AddFace(kMeshPolygon, part, int32_t(v.size()), v.data(), int32_t(t.size()), t.data(),
                 int32_t(n.size()), n.data(), 11);
    return mesh;
}

// Half the length of the summed cross products is the area, also for non-convex flat polygons,
// since the parts outside the outline cancel. For the L-hexagon the terms are 0, 2, 1, 1, 2 and 0,
// so the sum is 6 and the area 3.
double PolygonArea(const std::vector<Point3>& p) {
    Point3 sum;
    for (size_t k = 0; k < p.size(); ++k) sum = sum + Cross(p[k], p[(k + 1) % p.size()]);
    return std::sqrt(Dot(sum, sum)) / 2.0;
}

std::vector<Point3> Positions(const RecordingMesh& mesh, const RecordingMesh::Face& face) {
    std::vector<Point3> out;
    // The checked access throws on an index outside the position list, so a bad piece fails the
    // test instead of reading past the end.
    for (const int32_t i : face.vertices) out.push_back(mesh.positions.at(size_t(i)));
    return out;
}

// The direction follows the winding and the length is twice the area. It is not normalised,
// because the callers only need the sign of products with it.
Point3 NewellNormal(const std::vector<Point3>& p) {
    Point3 normal;
    for (size_t k = 0; k < p.size(); ++k) normal = normal + Cross(p[k], p[(k + 1) % p.size()]);
    return normal;
}

/// Convex and wound like the face it came from: no corner turns against the face's
/// normal (kernel pieces may keep straight corners).
bool IsConvexAbout(const std::vector<Point3>& p, const Point3& faceNormal) {
    // Rejects a piece wound against its face, and also one without area.
    if (Dot(NewellNormal(p), faceNormal) <= 0.0) return false;
    for (size_t k = 0; k < p.size(); ++k) {
        // Adding the size before subtracting 1 keeps the unsigned index from wrapping below zero
        // at k = 0.
        const Point3 a = p[(k + p.size() - 1) % p.size()];
        const Point3 b = p[k];
        const Point3 c = p[(k + 1) % p.size()];
        // A straight corner gives a cross product of 0 and passes; the small negative margin
        // absorbs rounding.
        if (Dot(Cross(b - a, c - b), faceNormal) < -1e-12) return false;
    }
    return true;
}

/// Strictly convex about the polygon's own Newell normal.
bool IsStrictlyConvex(const std::vector<Point3>& p) {
    const Point3 normal = NewellNormal(p);
    for (size_t k = 0; k < p.size(); ++k) {
        const Point3 a = p[(k + p.size() - 1) % p.size()];
        const Point3 b = p[k];
        const Point3 c = p[(k + 1) % p.size()];
        // Written as a negated comparison so that a NaN fails as well as a straight or reflex
        // corner.
        if (!(Dot(Cross(b - a, c - b), normal) > 0.0)) return false;
    }
    return true;
}

// A 2 x 2 square without its upper right unit square, so the area is 4 - 1 = 3 and the only reflex
// corner is (1, 1).
const Loop kLHexagon{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};

}  // namespace

TEST(TriangulateMeshFaces, ConvexFacesAreCopiedUnchanged) {
    struct Case {
        const char* name;
        Loop corners;
    };
    const Case cases[] = {
        {"triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
        {"convex quad", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}},
        {"convex quad wound the other way", {{0, 1, 0}, {2, 1, 0}, {2, 0, 0}, {0, 0, 0}}},
        {"tilted pentagon", {{0, 0, 0}, {1, 0, 1}, {1.5, 1, 1.5}, {0.5, 2, 0.5}, {-0.5, 1, -0.5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both attributes are switched on so that the copy of all three index lists can be
        // compared.
        const RecordingMesh source = OneFace(c.corners, true, true);
        RecordingMesh target;
        EXPECT_EQ(TriangulateMeshFaces(source, target), 0);
        EXPECT_EQ(target.positions.size(), source.positions.size());
        EXPECT_EQ(target.texCoords.size(), source.texCoords.size());
        EXPECT_EQ(target.normals.size(), source.normals.size());
        ASSERT_EQ(target.faces.size(), 1u);
        // Confirms the premise of the row itself: a non-convex outline added to this table by
        // mistake would be reported here.
        EXPECT_TRUE(IsStrictlyConvex(c.corners));
        EXPECT_EQ(target.faces[0].vertices, source.faces[0].vertices);
        EXPECT_EQ(target.faces[0].texCoords, source.faces[0].texCoords);
        EXPECT_EQ(target.faces[0].normals, source.faces[0].normals);
        EXPECT_EQ(target.faces[0].part, 4);
        EXPECT_EQ(target.faces[0].extra, -1);
    }
}

TEST(TriangulateMeshFaces, NonConvexFacesBecomeConvexPiecesOfEqualArea) {
    std::vector<Point3> comb;  // a comb of three teeth: area 5 (base 5 x 1) + 3 teeth of 1
    comb = {{0, 0, 0}, {5, 0, 0}, {5, 2, 0}, {4, 2, 0}, {4, 1, 0}, {3, 1, 0},
            {3, 2, 0}, {2, 2, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    // A star of 4000 corners on radii 100 and 50: 4000 triangles about the centre, each
    // of area 100 · 50 · sin(2π / 4000) / 2.
    Loop star;
    for (int k = 0; k < 4000; ++k) {
        const double a = 2.0 * M_PI * k / 4000;
        // Odd corners sit on the inner radius and are therefore reflex, so half of the 4000
        // corners force a split.
        const double r = k % 2 ? 50.0 : 100.0;
        star.push_back({r * std::cos(a), r * std::sin(a), 0});
    }
    // This comes to about 15,708.
    const double starArea = 4000 * 100.0 * 50.0 * std::sin(2.0 * M_PI / 4000) / 2.0;
    struct Case {
        const char* name;
        Loop corners;
        double area;  // by hand
        bool withTex;
        bool withNormals;
    };
    // The quad with three collinear corners is really a triangle of base 2 and height 1, hence
    // area 1. The clockwise L has its normal along -z, and its pieces must keep that direction.
    // The L in the plane x = 1 shows that the split does not depend on the face lying in the xy
    // plane.
    const Case cases[] = {
        {"L-shaped hexagon", kLHexagon, 3.0, false, false},
        {"L-shaped hexagon, clockwise", {kLHexagon.rbegin(), kLHexagon.rend()}, 3.0, false, false},
        {"quad with three collinear corners",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}},
         1.0,
         false,
         false},
        {"comb", comb, 8.0, true, true},
        {"L-hexagon with texture coordinates only", kLHexagon, 3.0, true, false},
        {"L-hexagon standing in the plane x = 1",
         {{1, 0, 0}, {1, 2, 0}, {1, 2, 1}, {1, 1, 1}, {1, 1, 2}, {1, 0, 2}},
         3.0,
         false,
         true},
        {"star of 4000 corners", star, starArea, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordingMesh source = OneFace(c.corners, c.withTex, c.withNormals, 6);
        RecordingMesh target;
        EXPECT_EQ(TriangulateMeshFaces(source, target), 0);
        // The number of pieces is not fixed, because a polygon can be split into convex pieces in
        // more than one way. Convexity and total area decide instead.
        ASSERT_GE(target.faces.size(), 1u);
        double area = 0.0;
        for (const RecordingMesh::Face& face : target.faces) {
            EXPECT_EQ(face.kind, kMeshPolygon);
            EXPECT_EQ(face.part, 6);
            EXPECT_EQ(face.extra, -1);
            ASSERT_GE(face.vertices.size(), 3u);
            const std::vector<Point3> piece = Positions(target, face);
            // Comparing with the normal of the whole face, and not with that of the piece, is what
            // catches reversed winding.
            EXPECT_TRUE(IsConvexAbout(piece, NewellNormal(c.corners)));
            area += PolygonArea(piece);
            // In these sources vertex, texture and normal i all belong to corner i.
            EXPECT_EQ(face.texCoords.size(), c.withTex ? face.vertices.size() : 0u);
            EXPECT_EQ(face.normals.size(), c.withNormals ? face.vertices.size() : 0u);
            if (c.withTex) {
                EXPECT_EQ(face.texCoords, face.vertices);
            }
            if (c.withNormals) {
                EXPECT_EQ(face.normals, face.vertices);
            }
        }
        // The tolerance is relative, so the star and the small shapes are held to the same
        // precision.
        EXPECT_NEAR(area, c.area, 1e-9 * c.area);
    }
}

TEST(TriangulateMeshFaces, DegenerateAndMalformedFacesAreDropped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Loop many;
    for (int k = 0; k < 5000; ++k) {
        const double a = 2.0 * M_PI * k / 5000.0;
        many.push_back({std::cos(a), std::sin(a), 0});
    }
    struct Case {
        const char* name;
        Loop corners;
        std::vector<int32_t> indices;  // empty: corner i is vertex i
        int expectedResult;
    };
    // Both kinds of bad face are dropped, but the result differs. Faces with too few corners or no
    // area give 0, while a coordinate that is not finite or an index outside the vertex list gives
    // -1.
    const Case cases[] = {
        {"no corners", {}, {}, 0},
        {"one corner", {{0, 0, 0}}, {}, 0},
        {"two corners", {{0, 0, 0}, {1, 0, 0}}, {}, 0},
        {"collinear corners", {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, {}, 0},
        {"all corners equal", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {}, 0},
        // More than a mesh hands out: read as a face without corners.
        {"5000 corners", many, {}, 0},
        {"NaN coordinate", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {nan, 1, 0}, {1, 2, 0}, {0, 2, 0}}, {}, -1},
        {"infinite coordinate", {{0, 0, 0}, {2, 0, 0}, {HUGE_VAL, 1, 0}}, {}, -1},
        {"vertex index past the list", kLHexagon, {0, 1, 2, 3, 4, 99}, -1},
        {"negative vertex index", kLHexagon, {0, 1, -3, 3, 4, 5}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingMesh source;
        for (const Point3& p : c.corners) source.AddVertex(p);
        std::vector<int32_t> indices = c.indices;
        // The row without corners leaves the list empty here too, so it really adds a face with no
        // indices.
        if (indices.empty()) {
            for (size_t k = 0; k < c.corners.size(); ++k) indices.push_back(int32_t(k));
        }
        source.AddPolygon(indices);
        // A good face after the bad one is still copied.
        const int32_t a = source.AddVertex({0, 0, 5});
        // These vertices are appended after the corners of the row, so the L-hexagon cases end
        // with 9 vertices and index 99 is still out of range.
        const int32_t b = source.AddVertex({1, 0, 5});
        const int32_t d = source.AddVertex({0, 1, 5});
        source.AddPolygon({a, b, d}, 2);
        RecordingMesh target;
        // A result of -1 reports that a face was bad, not that the work stopped: the triangle of
        // part 2 must be in the target either way.
        EXPECT_EQ(TriangulateMeshFaces(source, target), c.expectedResult);
        ASSERT_EQ(target.faces.size(), 1u);
        EXPECT_EQ(target.faces[0].part, 2);
    }
}

TEST(TriangulateMeshFaces, WritesIntoAnObjDB) {
    const RecordingMesh source = OneFace(kLHexagon, false, false, 1);
    ObjDB target;
    ASSERT_EQ(TriangulateMeshFaces(source, target), 0);
    // The split reuses the six corners and adds no points of its own.
    EXPECT_EQ(target.VertexCount(), 6);
    // At least two, because an outline with a reflex corner cannot be a single convex piece.
    ASSERT_GE(target.FaceCount(), 2);
    double area = 0.0;
    for (int32_t f = 0; f < target.FaceCount(); ++f) {
        const ObjDBFace* face = target.FaceAt(f);
        std::vector<Point3> piece;
        for (int32_t k = 0; k < face->count; ++k) piece.push_back(target.Vertex(face->vertexList[k]));
        area += PolygonArea(piece);
    }
    EXPECT_NEAR(area, 3.0, 1e-9);
}
