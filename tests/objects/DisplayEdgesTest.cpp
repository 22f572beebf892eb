/*
 * Checks which edges of a mesh ExtractDisplayEdges puts into a DisplayEdgeSet as its visible
 * outline. Each test builds a mesh, gives the projected point of every vertex under the same
 * number, extracts, and then asks the set about single edges. The expectations rest on two rules:
 * elements that face away add nothing, and an edge run in opposite directions by two facing
 * elements cancels out. Vertices at nearly the same position count as one, so split corners do not
 * open seams. A set can be extracted into again and then starts empty.
 */
#include "objects/DisplayEdges.h"

#include "mesh/PackedObjDB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

struct Edge {
    int32_t a, b;
};

/// A mesh of vertices and polygons, and the projected points (x, y, 0) of its vertices:
/// the view looks down -z, so counter-clockwise in x-y faces the viewer.
struct FlatMesh {
    PackedObjDB mesh;
    std::vector<Float3> points;

    // Faces go in as polygons whatever their corner count, so the case of lines and points really
    // passes polygons of two corners and of one corner. The point list stays parallel to the
    // vertices, entry i belonging to vertex i.
    FlatMesh(const std::vector<Point3>& vertices, const std::vector<std::vector<int32_t>>& faces) {
        for (const Point3& p : vertices) {
            const Float3 f{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
            (void)mesh.AddPackedVertex(f, Float2{}, Float3{});
            points.push_back(f);
        }
        for (const auto& face : faces)
            (void)mesh.AddFaceDirect(kMeshPolygon, 0, static_cast<int32_t>(face.size()), face.data(), -1);
    }
};

TEST(DisplayEdges, OutlinesOfSmallMeshes) {
    struct Case {
        const char* name;
        std::vector<Point3> vertices;
        std::vector<std::vector<int32_t>> faces;
        std::vector<Edge> in;
        std::vector<Edge> out;
    };
    const std::vector<Point3> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // In the case of two front triangles, 0-1-2 runs the diagonal from 2 to 0 and 0-2-3 runs it
    // from 0 to 2, so it cancels and the square's border remains. A back triangle on the other
    // side cancels nothing, which leaves 0-2 as a silhouette. Among the welding cases, copies 5e-5
    // apart merge and copies 2e-4 apart do not, so the tolerance lies between them.
    const Case kCases[] = {
        {"front triangle", square, {{0, 1, 2}}, {{0, 1}, {1, 2}, {2, 0}}, {}},
        {"back triangle", square, {{0, 2, 1}}, {}, {{0, 1}, {1, 2}, {2, 0}}},
        {"two front triangles share an edge",
         square,
         {{0, 1, 2}, {0, 2, 3}},
         {{0, 1}, {1, 2}, {2, 3}, {3, 0}},
         {{0, 2}}},
        {"front quad keeps its border, not its diagonal",
         square,
         {{0, 1, 2, 3}},
         {{0, 1}, {1, 2}, {2, 3}, {3, 0}},
         {{0, 2}, {1, 3}}},
        {"front and back triangle: silhouette edges of the front one",
         square,
         {{0, 1, 2}, {0, 3, 2}},
         {{0, 1}, {1, 2}, {0, 2}},
         {{2, 3}, {3, 0}}},
        // A fold: both triangles lie on the same side of 0-1 and both run it 0 -> 1.
        {"inconsistent winding keeps the shared edge",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.5, 2, 0}},
         {{0, 1, 2}, {0, 1, 3}},
         {{0, 1}, {1, 2}, {2, 0}, {1, 3}, {3, 0}},
         {}},
        {"lines and points add nothing", square, {{0, 1}, {2}}, {}, {{0, 1}}},
        {"corner outside the points is skipped", square, {{0, 1, 7}}, {}, {{0, 1}}},
        {"split copies at one position are welded",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}},
         {{0, 1, 2}, {3, 4, 5}},
         {{0, 1}, {1, 2}, {4, 5}, {5, 3}},
         {{0, 2}, {3, 4}, {0, 4}}},
        {"5e-5 apart weld",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.00005, 0, 0}, {1.00005, 1, 0}, {0, 1, 0}},
         {{0, 1, 2}, {3, 4, 5}},
         {{0, 1}},
         {{0, 2}, {3, 4}}},
        // Three copies of corner A whose x order (5, 0, 3) differs from their index order:
        // all must share one representative, or the diagonal A-C shows as a seam.
        {"near copies in mixed order share one representative",
         {{1e-5, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2e-5, 0, 0}, {0, 1, 0}, {0, 0, 0}},
         {{5, 1, 2}, {3, 2, 4}},
         {{5, 1}, {1, 2}, {2, 4}, {4, 3}},
         {{5, 2}, {3, 2}, {0, 2}}},
        {"2e-4 apart stay apart",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.0002, 0, 0}, {1.0002, 1, 0}, {0, 1, 0}},
         {{0, 1, 2}, {3, 4, 5}},
         {{0, 2}, {3, 4}},
         {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FlatMesh m(c.vertices, c.faces);
        DisplayEdgeSet edges;
        EXPECT_EQ(ExtractDisplayEdges(edges, m.mesh, m.points), 0);
        for (const Edge& e : c.in) {
            EXPECT_TRUE(edges.ContainsEdge(e.a, e.b)) << e.a << "-" << e.b;
            EXPECT_TRUE(edges.ContainsEdge(e.b, e.a)) << e.b << "-" << e.a;
        }
        for (const Edge& e : c.out) EXPECT_FALSE(edges.ContainsEdge(e.a, e.b)) << e.a << "-" << e.b;
    }
}

// Buckets are made when a facing element first adds an edge, so a set without edges has none.
// Lookups may be given numbers that no vertex has, here 3, -1 and 1 << 30, and must answer false
// for them.
TEST(DisplayEdges, BucketsAppearAtTheFirstToggleAndStrayNumbersReadAsNoEdge) {
    FlatMesh back({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 2, 1}});
    DisplayEdgeSet edges;
    EXPECT_EQ(edges.BucketCount(), 0);
    (void)ExtractDisplayEdges(edges, back.mesh, back.points);
    EXPECT_EQ(edges.BucketCount(), 0);
    EXPECT_FALSE(edges.ContainsEdge(0, 1));

    FlatMesh front({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}});
    (void)ExtractDisplayEdges(edges, front.mesh, front.points);
    EXPECT_EQ(edges.BucketCount(), DisplayEdgeSet::kDefaultBucketCount);
    EXPECT_TRUE(edges.ContainsEdge(0, 1));
    EXPECT_FALSE(edges.ContainsEdge(0, 3));
    EXPECT_FALSE(edges.ContainsEdge(-1, 0));
    EXPECT_FALSE(edges.ContainsEdge(1 << 30, 0));
    // A rebuild starts from nothing.
    (void)ExtractDisplayEdges(edges, back.mesh, back.points);
    EXPECT_FALSE(edges.ContainsEdge(0, 1));
}

// An element may have up to 4096 corners; one more and it is left out whole. The shorter polygon
// leaves out the last ring point, so its closing edge is 4095 to 0. Neighbours on the ring are 2 ·
// pi / 4097 = 0.0015 apart, too far to be welded.
TEST(DisplayEdges, ElementOf4097CornersAddsNothing) {
    std::vector<Point3> ring;
    for (int i = 0; i < 4097; ++i) {
        const double a = 2.0 * M_PI * i / 4097;
        ring.push_back({std::cos(a), std::sin(a), 0});
    }
    std::vector<int32_t> all(4097);
    for (int i = 0; i < 4097; ++i) all[i] = i;
    FlatMesh big(ring, {all});
    DisplayEdgeSet edges;
    (void)ExtractDisplayEdges(edges, big.mesh, big.points);
    EXPECT_FALSE(edges.ContainsEdge(0, 1));

    FlatMesh fits(std::vector<Point3>(ring.begin(), ring.begin() + 4096),
                  {std::vector<int32_t>(all.begin(), all.begin() + 4096)});
    (void)ExtractDisplayEdges(edges, fits.mesh, fits.points);
    EXPECT_TRUE(edges.ContainsEdge(0, 1));
    EXPECT_TRUE(edges.ContainsEdge(4095, 0));
    EXPECT_FALSE(edges.ContainsEdge(0, 2));
}

/// A UV sphere with poles on y, built as a textured mesh: the seam column and every pole
/// corner are separate packed vertices at shared positions.
TEST(DisplayEdges, SphereSeenAlongAnAxisOutlinesItsEquator) {
    constexpr int kRings = 8, kSegments = 16;
    PackedObjDB mesh;
    // Each ring has 17 vertices for 16 segments: column 16 repeats the positions of column 0 with
    // u = 1, and in the pole rings all 17 share one position.
    auto id = [](int i, int j) { return i * (kSegments + 1) + j; };
    std::vector<Point3> positions;
    for (int i = 0; i <= kRings; ++i) {
        const double theta = M_PI * i / kRings;
        for (int j = 0; j <= kSegments; ++j) {
            const double phi = 2.0 * M_PI * j / kSegments;
            const Point3 p{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            positions.push_back(p);
            (void)mesh.AddVertex(p);
            (void)mesh.AddTexCoord({static_cast<double>(j) / kSegments, static_cast<double>(i) / kRings, 0});
        }
    }
    auto addTriangle = [&](int32_t a, int32_t b, int32_t c) {
        // Wound outwards: the normal points away from the centre.
        const Point3 n = Cross(positions[b] - positions[a], positions[c] - positions[a]);
        // The sum of the corners points outwards from the centre at the origin, so a negative
        // product means the triangle is wound inwards and two corners are swapped.
        if (Dot(n, positions[a] + positions[b] + positions[c]) < 0) std::swap(b, c);
        const int32_t v[3] = {a, b, c};
        ASSERT_GE(mesh.AddFace(kMeshPolygon, 0, 3, v, 3, v, 0, nullptr, -1), 0);
    };
    for (int i = 0; i < kRings; ++i) {
        for (int j = 0; j < kSegments; ++j) {
            if (i > 0) addTriangle(id(i, j), id(i + 1, j), id(i, j + 1));
            if (i + 1 < kRings) addTriangle(id(i + 1, j), id(i + 1, j + 1), id(i, j + 1));
        }
    }
    mesh.ClearSources();

    // Seen from +y looking down: screen right is +x, screen up is -z.
    std::vector<Float3> points;
    // The change of axes is a rotation and not a mirror image, so the outward winding survives and
    // the upper half is the one facing the viewer.
    for (int32_t v = 0; v < mesh.VertexCount(); ++v) {
        const Point3 p = mesh.Vertex(v);
        points.push_back({static_cast<float>(p.x), static_cast<float>(-p.z), static_cast<float>(p.y)});
    }
    DisplayEdgeSet edges;
    ASSERT_EQ(ExtractDisplayEdges(edges, mesh, points), 0);

    // Every edge of every triangle is outline exactly when both ends lie on the equator.
    int outline = 0, equatorEdges = 0;
    std::vector<int32_t> v(kMaxFaceCorners), t(kMaxFaceCorners), n(kMaxFaceCorners);
    for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
        int32_t kind, part, c, nt, nn;
        mesh.GetFace(f, kind, part, c, v.data(), nt, t.data(), nn, n.data());
        for (int k = 0; k < c; ++k) {
            const int32_t a = v[k], b = v[(k + 1) % c];
            const bool onEquator = std::fabs(mesh.Vertex(a).y) < 1e-6 && std::fabs(mesh.Vertex(b).y) < 1e-6;
            SCOPED_TRACE(testing::Message() << "face " << f << " edge " << a << "-" << b);
            EXPECT_EQ(edges.ContainsEdge(a, b), onEquator);
            outline += edges.ContainsEdge(a, b);
            equatorEdges += onEquator;
        }
    }
    // Each equator edge borders one triangle above and one below.
    EXPECT_EQ(equatorEdges, 2 * kSegments);
    EXPECT_EQ(outline, 2 * kSegments);
}

}  // namespace
