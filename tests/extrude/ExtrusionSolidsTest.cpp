// End-to-end checks of extruded solids: a face profile, a style and an extruded object in
// one scene, pulled through the object's ports, and the resulting mesh measured as a solid
// (closedness, orientation, volume, dimensions) against hand computation.

#include "extrude/ObjectX.h"

#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileT.h"

#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"
#include "mesh/PackedObjDB.h"
#include "scene/DAGNode.h"
#include "scene/SceneX.h"

#include "support/SceneTextStream.h"

#include "GlyphSolidChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>


namespace {

using extrudetest::AnalyzeSolid;
using extrudetest::SolidReport;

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

InputProfile2 Outlines(std::initializer_list<CompositeCurve2> loops) {
    InputProfile2 profile;
    for (const CompositeCurve2& loop : loops) profile.outlines.Append(loop);
    return profile;
}

const std::vector<Point2> kRect100x50 = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
// Bevel cross-sections: x outward, y from the front (0) to the back (100), in hundredths
// of the depth.
const std::vector<Point2> kFlatSides = {{0, 0}, {0, 100}};
const std::vector<Point2> kChamfer45 = {{0, 0}, {10, 10}, {10, 90}, {0, 100}};

// A scene holding a face profile, a bevel profile used for the perimeter and the holes,
// a style and one extruded object. The scene owns the members.
struct Solid {
    Solid(const InputProfile2& faceOutline, const std::vector<Point2>& section, double depth)
        : scene("solids") {
        face = new ProfileT(scene, "face", nullptr, 0);
        face->SetOutline(faceOutline);
        bevel = new ProfileT(scene, "bevel", nullptr, 0);
        bevel->SetOutline(Outlines({StraightOutline(section, false)}));
        style = new ObjectXStyle(scene, "style1", kAllParts);
        style->SetPerimProfile("bevel");
        style->SetDepth(depth);
        object = new ObjectX(scene, "solid");
        object->SetFace("face");
        object->SetStyle("style1");
    }
    SceneX scene;
    ProfileT* face = nullptr;
    ProfileT* bevel = nullptr;
    ObjectXStyle* style = nullptr;
    ObjectX* object = nullptr;
};

struct Box {
    double lo[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                    std::numeric_limits<double>::max()};
    double hi[3] = {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest(),
                    std::numeric_limits<double>::lowest()};
    void Add(const PackedVertex& v) {
        const double p[3] = {v.px, v.py, v.pz};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    }
    double Size(int axis) const { return hi[axis] - lo[axis]; }
};

// The box of the vertices used by faces.
Box FaceVertexBox(const PackedObjDB& mesh) {
    Box box;
    for (const PackedFace& face : mesh.faces)
        for (int32_t k = 0; k < face.count; ++k) box.Add(mesh.vertices[mesh.indices[face.first + k]]);
    return box;
}

// The box of the faces lying wholly in the plane z = height.
Box PlaneFaceBox(const PackedObjDB& mesh, double height) {
    Box box;
    for (const PackedFace& face : mesh.faces) {
        bool inPlane = true;
        for (int32_t k = 0; k < face.count; ++k)
            inPlane = inPlane && std::fabs(mesh.vertices[mesh.indices[face.first + k]].pz - height) < 1e-5;
        if (!inPlane) continue;
        for (int32_t k = 0; k < face.count; ++k) box.Add(mesh.vertices[mesh.indices[face.first + k]]);
    }
    return box;
}

// Volume of the solid swept from a w x h rectangle whose outline is offset by t(z):
// a mitred offset of a rectangle by s is a (w + 2s) x (h + 2s) rectangle, so a slab of
// constant offset s and thickness dz holds (w + 2s)(h + 2s) dz, and a linear ramp of s
// from 0 to c over a thickness c holds the integral of (w + 2s)(h + 2s) ds from 0 to c.
double RampVolume(double w, double h, double c) {
    return w * h * c + (w + h) * c * c + 4.0 / 3.0 * c * c * c;
}

// ---- Prisms ----------------------------------------------------------------------------

struct PrismCase {
    const char* name;
    int mode;
    std::vector<std::vector<Point2>> loops;
    double depth;
    // Hand computation, with every face loop pushed 0.03 away from the material.
    double width, height, volume;
    int eulerCharacteristic;
};

TEST(ExtrusionSolids, PrismsAreClosedSolidsOfTheFaceSizeAndVolume) {
    const std::vector<Point2> hole = {{20, 15}, {80, 15}, {80, 35}, {20, 35}};
    const PrismCase kCases[] = {
        {"rectangle, Preview",
         DAGNode::kModePreview,
         {kRect100x50},
         8.0,
         100.06,
         50.06,
         100.06 * 50.06 * 8.0,
         2},
        {"rectangle, Render",
         DAGNode::kModeRender,
         {kRect100x50},
         8.0,
         100.06,
         50.06,
         100.06 * 50.06 * 8.0,
         2},
        {"rectangle, depth 3",
         DAGNode::kModePreview,
         {kRect100x50},
         3.0,
         100.06,
         50.06,
         100.06 * 50.06 * 3.0,
         2},
        // The hole shrinks by 0.03 on every side: 59.94 x 19.94.
        {"frame, Preview",
         DAGNode::kModePreview,
         {kRect100x50, hole},
         8.0,
         100.06,
         50.06,
         (100.06 * 50.06 - 59.94 * 19.94) * 8.0,
         0},
        {"frame, Render",
         DAGNode::kModeRender,
         {kRect100x50, hole},
         8.0,
         100.06,
         50.06,
         (100.06 * 50.06 - 59.94 * 19.94) * 8.0,
         0},
    };
    for (const PrismCase& c : kCases) {
        SCOPED_TRACE(c.name);
        InputProfile2 face;
        for (const auto& loop : c.loops) face.outlines.Append(StraightOutline(loop, true));
        Solid s(face, kFlatSides, c.depth);
        const PackedObjDB* mesh = s.object->MeshForMode(c.mode);
        ASSERT_NE(mesh, nullptr);
        ASSERT_GT(mesh->faces.Count(), 0);
        // 1e-4: corners meet exactly; the tolerance only absorbs float rounding.
        const SolidReport report = AnalyzeSolid(*mesh, 1e-4);
        EXPECT_TRUE(report.IsClosedAndOriented()) << report.Describe();
        EXPECT_EQ(report.EulerCharacteristic(), c.eulerCharacteristic) << report.Describe();
        // 0.05: coordinates up to 100 in floats (about 4e-6 each) over a 4e4 volume.
        EXPECT_NEAR(report.volume, c.volume, 0.05);
        const Box box = FaceVertexBox(*mesh);
        EXPECT_NEAR(box.Size(0), c.width, 1e-4);
        EXPECT_NEAR(box.Size(1), c.height, 1e-4);
        EXPECT_NEAR(box.lo[0], -0.03, 1e-4);
        EXPECT_NEAR(box.lo[1], -0.03, 1e-4);
        EXPECT_NEAR(box.lo[2], -c.depth / 2, 1e-5);
        EXPECT_NEAR(box.hi[2], c.depth / 2, 1e-5);
    }
}

// Faces whose loops meet awkwardly: the cap covers the face outline exactly, every cap
// polygon faces out of the solid, and the walls close on the caps.
TEST(ExtrusionSolids, AwkwardFacesGiveCleanCapsAndWalls) {
    struct Case {
        const char* name;
        std::vector<std::vector<Point2>> loops;
    };
    const Case kCases[] = {
        // A thorn: the outer contour runs along x = 1 below and above the bowl, the
        // counter along x = 1 between.
        {"thorn",
         {{{0, -3}, {1, -3}, {1, 0}, {4, 0}, {4, 5}, {1, 5}, {1, 8}, {0, 8}}, {{1, 1}, {3, 1}, {3, 4}, {1, 4}}}},
        // Four squares around an empty one, touching only at their corners: grown by the
        // face offset they overlap there and make one ring.
        {"squares touching at corners",
         {{{1, 0}, {2, 0}, {2, 1}, {1, 1}}, {{0, 1}, {1, 1}, {1, 2}, {0, 2}}, {{2, 1}, {3, 1}, {3, 2}, {2, 2}},
          {{1, 2}, {2, 2}, {2, 3}, {1, 3}}}},
        // A '4' drawn with a thin sliver contour along its diagonal that pokes out of the
        // outer contour at both ends.
        {"four with a sliver along its diagonal",
         {{{5, 0}, {7, 0}, {7, 2}, {8, 2}, {8, 3}, {7, 3}, {7, 9}, {5, 9}, {0, 3}, {0, 2}, {5, 2}},
          {{2, 3}, {5, 6.6}, {5, 3}},
          {{-0.05, 2.9}, {0.1, 2.85}, {5.15, 9.05}, {5, 9.1}}}},
        // Points closer than the weld tolerance along the edges and at a corner.
        {"near-duplicate points",
         {{{0, 0}, {5, 0}, {5.0004, 0.0002}, {10, 0}, {10, 10}, {10.0003, 10.0004}, {0, 10}, {0, 0.0005}}}},
        // A thin wedge in the outline where a bar meets a bowl at an acute angle.
        {"thin wedge", {{{0, 0}, {10, 0}, {10, 10}, {2, 10}, {9, 9.9}, {0, 8}}}},
        // A bold eth: the bar's lower arm meets the bowl in a notch whose sides are
        // flattened curves.
        {"eth",
         {{{3.1104, 5.112}, {2.7432, 5.3568}, {2.7432, 5.3568}, {2.1168, 4.9824}, {2.1168, 4.9824}, {2.0088, 5.0328}, {1.7928, 5.1552}, {1.3824, 5.3352}, {1.3824, 5.3352}, {0.9, 4.9968}, {0.9, 4.9968}, {1.548, 4.6512}, {1.548, 4.6512}, {1.044, 4.3344}, {1.044, 4.3344}, {1.3464, 4.068}, {1.3464, 4.068}, {1.9008, 4.3992}, {1.9008, 4.3992}, {2.033, 4.3145}, {2.1565, 4.2184}, {2.2725, 4.1103}, {2.3819, 3.9896}, {2.4856, 3.8557}, {2.5848, 3.708}, {2.5848, 3.708}, {2.3429, 3.7915}, {2.1523, 3.8333}, {2.0636, 3.8422}, {1.9728, 3.8448}, {1.8176, 3.8371}, {1.6624, 3.8141}, {1.5084, 3.7764}, {1.3568, 3.7243}, {1.2088, 3.6581}, {1.0656, 3.5784}, {0.9346, 3.4926}, {0.8153, 3.3972}, {0.7076, 3.2921}, {0.6115, 3.1773}, {0.5268, 3.0529}, {0.4536, 2.9187}, {0.3918, 2.7748}, {0.3413, 2.6211}, {0.3022, 2.4576}, {0.2743, 2.2842}, {0.2576, 2.1011}, {0.252, 1.908}, {0.2669, 1.595}, {0.3109, 1.3044}, {0.3833, 1.0373}, {0.4832, 0.7944}, {0.6098, 0.5768}, {0.7623, 0.3852}, {0.9398, 0.2207}, {1.1416, 0.084}, {1.3668, -0.0239}, {1.6145, -0.102}, {1.884, -0.1496}, {2.1744, -0.1656}, {2.4758, -0.1472}, {2.7589, -0.0928}, {2.8929, -0.0525}, {3.0213, -0.0036}, {3.1439, 0.0537}, {3.2603, 0.1192}, {3.3702, 0.1928}, {3.4732, 0.2744}, {3.5692, 0.3638}, {3.6576, 0.4608}, {3.7926, 0.6536}, {3.9027, 0.8659}, {3.9879, 1.0989}, {4.0485, 1.3541}, {4.0848, 1.633}, {4.0968, 1.9368}, {4.0864, 2.2292}, {4.0549, 2.5093}, {4.0021, 2.7776}, {3.9275, 3.0347}, {3.8308, 3.281}, {3.7116, 3.5172}, {3.5696, 3.7438}, {3.4045, 3.9613}, {3.2159, 4.1704}, {3.0035, 4.3715}, {2.7668, 4.5652}, {2.5056, 4.752}, {2.5056, 4.752}, {3.1104, 5.112}},
          {{2.1744, 3.0888}, {2.3087, 3.079}, {2.4341, 3.0501}, {2.55, 3.0026}, {2.656, 2.9373}, {2.7515, 2.8548}, {2.8359, 2.7558}, {2.9088, 2.6409}, {2.9696, 2.5107}, {3.0178, 2.3659}, {3.0529, 2.2071}, {3.0743, 2.0351}, {3.0816, 1.8504}, {3.0742, 1.6755}, {3.0524, 1.5113}, {3.0168, 1.3588}, {2.968, 1.2187}, {2.9066, 1.0919}, {2.8332, 0.9792}, {2.7484, 0.8815}, {2.6528, 0.7997}, {2.547, 0.7346}, {2.4316, 0.6871}, {2.3072, 0.6579}, {2.1744, 0.648}, {2.0401, 0.6578}, {1.9147, 0.6867}, {1.7988, 0.734}, {1.6928, 0.7989}, {1.5973, 0.8809}, {1.5129, 0.9792}, {1.44, 1.0931}, {1.3792, 1.2219}, {1.331, 1.3649}, {1.2959, 1.5213}, {1.2745, 1.6906}, {1.2672, 1.872}, {1.2745, 2.0502}, {1.2959, 2.2171}, {1.331, 2.372}, {1.3792, 2.5139}, {1.44, 2.6421}, {1.5129, 2.7558}, {1.5973, 2.8542}, {1.6928, 2.9365}, {1.7988, 3.002}, {1.9147, 3.0497}, {2.0401, 3.0789}, {2.1744, 3.0888}}}},
    };
    for (const Case& c : kCases) {
        for (int mode : {DAGNode::kModePreview, DAGNode::kModeRender}) {
            SCOPED_TRACE(std::string(c.name) + (mode == DAGNode::kModeRender ? ", Render" : ", Preview"));
            InputProfile2 face;
            for (const auto& loop : c.loops) face.outlines.Append(StraightOutline(loop, true));
            face.Scale(10.0, 10.0);  // about a letter's size at 72 points
            Solid s(face, kFlatSides, 2.0);
            const PackedObjDB* mesh = s.object->MeshForMode(mode);
            ASSERT_NE(mesh, nullptr);
            const SolidReport report = AnalyzeSolid(*mesh, 1e-3);
            EXPECT_TRUE(report.IsClosedAndOriented()) << report.Describe();
            const double area = extrudetest::MeasureFaceOutline(*s.object, mode).area;
            EXPECT_GT(area, 0.0);
            for (const double facing : {1.0, -1.0}) {
                SCOPED_TRACE(facing > 0 ? "front" : "back");
                const extrudetest::CapCover cap = extrudetest::MeasureCap(*mesh, facing, facing);
                EXPECT_NEAR(cap.signedArea, area, 1e-4 * area);
                EXPECT_LT(cap.reversedArea, 1e-6);
            }
        }
    }
}

// ---- Shading of hard corners ------------------------------------------------------------

TEST(ExtrusionSolids, SideWallsOfAHardCorneredPrismAreShadedFlat) {
    // Corners turning by more than the hard-shading angle are doubled in the face outline
    // so that the walls meeting there keep their own normals: every vertex of a flat side
    // wall of a box then carries that wall's normal, not an average over the corner.
    Solid s(Outlines({StraightOutline(kRect100x50, true)}), kFlatSides, 8.0);
    s.object->SetHardShadingAngle(40.0, false);
    const PackedObjDB* mesh = s.object->MeshForMode(DAGNode::kModePreview);
    ASSERT_NE(mesh, nullptr);
    int walls = 0;
    for (const PackedFace& face : mesh->faces) {
        // Newell normal of the polygon.
        double nx = 0.0, ny = 0.0, nz = 0.0;
        for (int32_t k = 0; k < face.count; ++k) {
            const PackedVertex& a = mesh->vertices[mesh->indices[face.first + k]];
            const PackedVertex& b = mesh->vertices[mesh->indices[face.first + (k + 1) % face.count]];
            nx += (double(a.py) - b.py) * (double(a.pz) + b.pz);
            ny += (double(a.pz) - b.pz) * (double(a.px) + b.px);
            nz += (double(a.px) - b.px) * (double(a.py) + b.py);
        }
        const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (!(length > 0.0) || std::fabs(nz) > 1e-6 * length) continue;  // caps
        ++walls;
        for (int32_t k = 0; k < face.count; ++k) {
            const PackedVertex& v = mesh->vertices[mesh->indices[face.first + k]];
            // 1e-5: unit normals stored as floats.
            EXPECT_NEAR(v.nx, nx / length, 1e-5)
                << "wall vertex at (" << v.px << ", " << v.py << ", " << v.pz << ")";
            EXPECT_NEAR(v.ny, ny / length, 1e-5)
                << "wall vertex at (" << v.px << ", " << v.py << ", " << v.pz << ")";
            EXPECT_NEAR(v.nz, 0.0, 1e-5);
        }
    }
    EXPECT_EQ(walls, 4);
}

// ---- Chamfer ----------------------------------------------------------------------------

struct ChamferCase {
    const char* name;
    double frontFaceOffset;
    // The front face (z = +4) and the silhouette: the bevel pushes the outline 0.8 out
    // (10 hundredths of the depth 8) over the first and last 0.8 of the depth.
    double faceWidth, faceHeight, outerWidth, outerHeight;
};

TEST(ExtrusionSolids, ChamferOf45DegreesInsetsTheFrontFaceFromTheSilhouette) {
    const double depth = 8.0, c = 0.8;
    const ChamferCase kCases[] = {
        // Offsets of at most 0.03 in size become +0.03.
        {"face offset 0", 0.0, 100.06, 50.06, 101.66, 51.66},
        // The face shrinks by 0.8 so that the chamfer brings the silhouette back to the
        // drawn 100 x 50.
        {"face offset -0.8", -0.8, 98.4, 48.4, 100.0, 50.0},
    };
    for (const ChamferCase& k : kCases) {
        SCOPED_TRACE(k.name);
        Solid s(Outlines({StraightOutline(kRect100x50, true)}), kChamfer45, depth);
        s.style->SetFrontFaceOffset(k.frontFaceOffset);
        const PackedObjDB* mesh = s.object->MeshForMode(DAGNode::kModePreview);
        ASSERT_NE(mesh, nullptr);
        const SolidReport report = AnalyzeSolid(*mesh, 1e-4);
        EXPECT_TRUE(report.IsClosedAndOriented()) << report.Describe();
        EXPECT_EQ(report.EulerCharacteristic(), 2) << report.Describe();

        const Box front = PlaneFaceBox(*mesh, depth / 2);
        EXPECT_NEAR(front.Size(0), k.faceWidth, 1e-4);
        EXPECT_NEAR(front.Size(1), k.faceHeight, 1e-4);
        const Box back = PlaneFaceBox(*mesh, -depth / 2);
        EXPECT_NEAR(back.Size(0), k.faceWidth, 1e-4);
        EXPECT_NEAR(back.Size(1), k.faceHeight, 1e-4);
        const Box outer = FaceVertexBox(*mesh);
        EXPECT_NEAR(outer.Size(0), k.outerWidth, 1e-4);
        EXPECT_NEAR(outer.Size(1), k.outerHeight, 1e-4);
        EXPECT_NEAR(outer.Size(2), depth, 1e-5);

        // Two ramps of 0.8 and the straight middle of 6.4 at the full offset.
        const double w = k.faceWidth, h = k.faceHeight;
        const double volume = 2.0 * RampVolume(w, h, c) + (w + 2 * c) * (h + 2 * c) * (depth - 2 * c);
        // 0.05: float coordinates, as for the prisms.
        EXPECT_NEAR(report.volume, volume, 0.05);
    }
}

// A 100 x 50 frame around a 60 x 20 hole whose loop starts at a hard corner. After the
// face push the outline is W x H and the hole w x h; a chamfer moves both by s, from 0 to
// c over the first and last c of the depth.
struct ChamferedFrame {
    static constexpr double kDepth = 8.0, c = 0.8, W = 100.06, H = 50.06, w = 59.94, h = 19.94;
    static constexpr double kMiddle = kDepth - 2 * c;

    // The volume of the solid of a width by height rectangle whose outline shrinks with
    // mitred corners through the chamfers (the integral of (w - 2s)(h - 2s)).
    static double ShrinkingVolume(double width, double height) {
        return 2.0 * (width * height * c - (width + height) * c * c + 4.0 / 3.0 * c * c * c) +
               (width - 2 * c) * (height - 2 * c) * kMiddle;
    }
    // The same growing with mitred corners (the integral of (w + 2s)(h + 2s)).
    static double GrowingVolume(double width, double height) {
        return 2.0 * RampVolume(width, height, c) + (width + 2 * c) * (height + 2 * c) * kMiddle;
    }

    explicit ChamferedFrame(const std::vector<Point2>& section)
        : solid(Outlines({StraightOutline(kRect100x50, true),
                          StraightOutline({{20, 15}, {80, 15}, {80, 35}, {20, 35}}, true)}),
                section, kDepth) {}

    // Closed around the hole, of the expected volume, in both quality levels.
    void Check(double expectedVolume) {
        for (int mode : {DAGNode::kModePreview, DAGNode::kModeRender}) {
            SCOPED_TRACE(mode == DAGNode::kModePreview ? "Preview" : "Render");
            const PackedObjDB* mesh = solid.object->MeshForMode(mode);
            ASSERT_NE(mesh, nullptr);
            const SolidReport report = AnalyzeSolid(*mesh, 1e-4);
            EXPECT_TRUE(report.IsClosedAndOriented()) << report.Describe();
            EXPECT_EQ(report.EulerCharacteristic(), 0) << report.Describe();
            // 1: corners pulled back from a crossing are found by a bisection to a
            // thousandth of the searched segment (up to 0.06 along a 60 long edge), which
            // leaves such a corner a sliver off the mitre; a wall missing a face, or a
            // corner cut differently from the others (2.2 each), is off by more.
            EXPECT_NEAR(report.volume, expectedVolume, 1.0);
        }
    }

    Solid solid;
};

TEST(ExtrusionSolids, OutwardChamferedFrameIsClosedAroundItsHole) {
    using F = ChamferedFrame;
    // The outline grows with mitred corners; the hole shrinks with mitred corners (the
    // integral of (w - 2s)(h - 2s)).
    const double outer = F::GrowingVolume(F::W, F::H);
    const double inner = F::ShrinkingVolume(F::w, F::h);
    ChamferedFrame frame(kChamfer45);
    frame.Check(outer - inner);
}

TEST(ExtrusionSolids, InwardChamferedFrameCutsEveryHoleCornerAlike) {
    using F = ChamferedFrame;
    // The outline shrinks with mitred corners. The hole grows; its hard corners, whose two
    // copies move apart along their own edges, are cut straight from one copy to the
    // other, each losing a right triangle of legs s (the integral of (w + 2s)(h + 2s) -
    // 2 s^2).
    const double outer = F::ShrinkingVolume(F::W, F::H);
    const double inner = 2.0 * (RampVolume(F::w, F::h, F::c) - 2.0 / 3.0 * F::c * F::c * F::c) +
                         ((F::w + 2 * F::c) * (F::h + 2 * F::c) - 2 * F::c * F::c) * F::kMiddle;
    ChamferedFrame frame({{0, 0}, {-10, 10}, {-10, 90}, {0, 100}});
    frame.Check(outer - inner);
}

TEST(ExtrusionSolids, InwardChamferedFrameWithoutHardCornersMitresEveryHoleCornerAlike) {
    using F = ChamferedFrame;
    // A hard-shading angle above the corners' 90 degree turn leaves them single, so the
    // offset mitres them all, the hole's start corner (repeated by the ring's closing
    // point) as much as the others (the integral of (w + 2s)(h + 2s)).
    const double outer = F::ShrinkingVolume(F::W, F::H);
    const double inner = F::GrowingVolume(F::w, F::h);
    ChamferedFrame frame({{0, 0}, {-10, 10}, {-10, 90}, {0, 100}});
    frame.solid.object->SetHardShadingAngle(100.0, false);
    frame.Check(outer - inner);
}

// Sharp corners under a bevel that moves the walls out by 1.2 (the default style's).
TEST(ExtrusionSolids, SharpCornersUnderAWideBevelStayClosedSolids) {
    struct Case {
        const char* name;
        std::vector<std::vector<Point2>> loops;
    };
    const Case kCases[] = {
        // The hole between two spikes of a star glyph: a thin triangle whose sharp corners
        // the face outline doubles, inset by a little less than its inradius. Its offset
        // ring keeps three corners, so its walls do not lie on each other.
        {"thin hole",
         {{{0, 0}, {60, 0}, {60, 60}, {0, 60}}, {{45.046, 8.923}, {29.857, 23.971}, {37.204, 21.215}}}},
        // An italic V: the notch between its arms is a sharp corner between short pieces
        // of flattened curves; the arms' offsets close it above the notch.
        {"italic V",
         {{{16.8156, -0.03}, {23.8177, -0.03}, {53.6664, 49.5652}, {46.2836, 49.5652}, {25.8840, 14.6749},
           {24.1435, 11.4575}, {22.6492, 8.6624}, {21.2514, 6.0030}, {20.8774, 8.7229}, {20.4906, 11.5180},
           {20.0335, 14.6653}, {13.0676, 49.5652}, {6.1855, 49.5652}}}},
    };
    for (const Case& c : kCases) {
        for (int mode : {DAGNode::kModePreview, DAGNode::kModeRender}) {
            SCOPED_TRACE(std::string(c.name) + (mode == DAGNode::kModeRender ? ", Render" : ", Preview"));
            InputProfile2 face;
            for (const auto& loop : c.loops) face.outlines.Append(StraightOutline(loop, true));
            Solid s(face, {{0, 0}, {15, 15}, {15, 85}, {0, 100}}, 8.0);
            const PackedObjDB* mesh = s.object->MeshForMode(mode);
            ASSERT_NE(mesh, nullptr);
            const SolidReport report = AnalyzeSolid(*mesh, 1e-3);
            EXPECT_TRUE(report.IsClosedAndOriented()) << report.Describe();
        }
    }
}

// Loops of one face closer together than twice what the bevel moves the walls out (1.2):
// each loop's walls stop before the midline between them instead of passing through the
// other loop's.
TEST(ExtrusionSolids, LoopsCloserThanTwiceTheBevelKeepTheirWallsApart) {
    struct Case {
        const char* name;
        std::vector<std::vector<Point2>> loops;
    };
    const Case kCases[] = {
        // An i: the dot 1 above the stem.
        {"dot over a stem", {{{0, 0}, {10, 0}, {10, 40}, {0, 40}}, {{0, 41}, {10, 41}, {10, 51}, {0, 51}}}},
        // A letter in a ring, 1 from the hole's side: the hole shrinks as the letter grows.
        {"letter in a ring",
         {{{0, 0}, {60, 0}, {60, 60}, {0, 60}}, {{10, 10}, {10, 50}, {50, 50}, {50, 10}}, {{11, 20}, {40, 20}, {40, 40}, {11, 40}}}},
        // An accent whose corner touches the letter's.
        {"touching corners", {{{0, 0}, {20, 0}, {20, 30}, {0, 30}}, {{20, 30}, {30, 30}, {30, 36}, {20, 36}}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        InputProfile2 face;
        for (const auto& loop : c.loops) face.outlines.Append(StraightOutline(loop, true));
        Solid s(face, {{0, 0}, {15, 15}, {15, 85}, {0, 100}}, 8.0);
        const PackedObjDB* mesh = s.object->MeshForMode(DAGNode::kModeRender);
        ASSERT_NE(mesh, nullptr);
        const SolidReport report = AnalyzeSolid(*mesh, 1e-3);
        EXPECT_TRUE(report.IsClosedAndOriented()) << report.Describe();
        EXPECT_FALSE(extrudetest::WallsCross(*mesh, 1e-4));
    }
}

// ---- Lathe ------------------------------------------------------------------------------

// The radius of the open path (x against y) at the height y, linear between its points.
double PathRadiusAt(const std::vector<Point2>& path, double y) {
    for (size_t k = 1; k < path.size(); ++k) {
        const Point2& a = path[k - 1];
        const Point2& b = path[k];
        if (y < std::min(a.y, b.y) - 1e-4 || y > std::max(a.y, b.y) + 1e-4) continue;
        if (b.y == a.y) return std::max(a.x, b.x);
        return a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
    }
    return std::numeric_limits<double>::quiet_NaN();
}

TEST(ExtrusionSolids, LatheIsASurfaceOfRevolutionOfThePathsRadius) {
    // A regular 64-gon around the origin: its box is square, so the lathe's scaling to a
    // span of 200 puts every corner at radius 100, and a ring of the path point (x, y) at
    // radius x and height y.
    constexpr int kSides = 64;
    std::vector<Point2> polygon;
    for (int i = 0; i < kSides; ++i)
        polygon.push_back({3.0 * std::cos(2.0 * M_PI * i / kSides), 3.0 * std::sin(2.0 * M_PI * i / kSides)});
    const std::vector<Point2> path = {{50, 0}, {80, 30}, {40, 60}, {60, 100}};

    SceneX scene("lathe");
    auto* disc = new ProfileT(scene, "disc", nullptr, 0);
    disc->SetOutline(Outlines({StraightOutline(polygon, true)}));
    auto* vase = new ProfileT(scene, "vase", nullptr, 0);
    vase->SetOutline(Outlines({StraightOutline(path, false)}));
    auto* style = new ObjectXStyle(scene, "style1", kAllParts);
    style->SetExtrusionStyle(kExtrusionLathe);
    style->SetPerimProfile("vase");
    auto* object = new ObjectX(scene, "lathe");
    object->SetFace("disc");
    object->SetStyle("style1");

    for (int mode : {DAGNode::kModePreview, DAGNode::kModeRender}) {
        SCOPED_TRACE(mode == DAGNode::kModePreview ? "Preview" : "Render");
        const PackedObjDB* mesh = object->MeshForMode(mode);
        ASSERT_NE(mesh, nullptr);
        ASSERT_GT(mesh->faces.Count(), 0);
        int checked = 0;
        for (const PackedFace& face : mesh->faces) {
            for (int32_t k = 0; k < face.count; ++k) {
                const PackedVertex& v = mesh->vertices[mesh->indices[face.first + k]];
                const double expected = PathRadiusAt(path, v.pz);
                ASSERT_FALSE(std::isnan(expected)) << "vertex at height " << v.pz << " outside the path";
                // 1e-3: corners at radius up to 80 in floats, after a scale by 100 / 3.03.
                EXPECT_NEAR(std::hypot(v.px, v.py), expected, 1e-3) << "at height " << v.pz;
                ++checked;
            }
        }
        EXPECT_GT(checked, 0);
        const SolidReport report = AnalyzeSolid(*mesh, 1e-3);
        EXPECT_TRUE(report.IsClosedAndOriented()) << report.Describe();
        EXPECT_EQ(report.EulerCharacteristic(), 2) << report.Describe();
        // Stacked frustums of the polygon, whose area scales with the square of the
        // radius: h / 3 (A0 + sqrt(A0 A1) + A1) per segment.
        const double unitArea = 0.5 * kSides * std::sin(2.0 * M_PI / kSides);
        double volume = 0.0;
        for (size_t k = 1; k < path.size(); ++k) {
            const double r0 = path[k - 1].x, r1 = path[k].x;
            volume += (path[k].y - path[k - 1].y) / 3.0 * unitArea * (r0 * r0 + r0 * r1 + r1 * r1);
        }
        // 1 part in 1e5: float coordinates over a volume of about 1.2e6.
        EXPECT_NEAR(report.volume, volume, volume * 1e-5);
    }
}

// ---- Style round trip --------------------------------------------------------------------

void ExpectSameMesh(const PackedObjDB& a, const PackedObjDB& b) {
    ASSERT_EQ(a.vertices.Count(), b.vertices.Count());
    ASSERT_EQ(a.faces.Count(), b.faces.Count());
    ASSERT_EQ(a.indices.Count(), b.indices.Count());
    for (int32_t i = 0; i < a.vertices.Count(); ++i) {
        const PackedVertex& p = a.vertices[i];
        const PackedVertex& q = b.vertices[i];
        const float pv[8] = {p.u, p.v, p.nx, p.ny, p.nz, p.px, p.py, p.pz};
        const float qv[8] = {q.u, q.v, q.nx, q.ny, q.nz, q.px, q.py, q.pz};
        for (int k = 0; k < 8; ++k) ASSERT_EQ(pv[k], qv[k]) << "vertex " << i << " field " << k;
    }
    for (int32_t i = 0; i < a.indices.Count(); ++i) ASSERT_EQ(a.indices[i], b.indices[i]) << "index " << i;
    for (int32_t i = 0; i < a.faces.Count(); ++i) {
        EXPECT_EQ(a.faces[i].count, b.faces[i].count);
        EXPECT_EQ(a.faces[i].first, b.faces[i].first);
        EXPECT_EQ(a.faces[i].part, b.faces[i].part);
    }
}

TEST(ExtrusionSolids, StyleWrittenAndReadBackBuildsTheSameMesh) {
    const std::vector<Point2> hole = {{20, 15}, {80, 15}, {80, 35}, {20, 35}};
    const InputProfile2 face = Outlines({StraightOutline(kRect100x50, true), StraightOutline(hole, true)});
    // Values that the text carries with "%f" exactly.
    Solid source(face, kChamfer45, 12.0);
    source.style->SetPerimXScale(1.5);
    source.style->SetFrontFaceOffset(0.25);
    source.style->SetMitreMethod(1);
    source.style->SetBackMtlIdx(2);
    const std::string text = tolbtest::WriteText(*source.style);

    // The same scene with a style at its defaults, which then reads the text. The style
    // already bears the name, so its "name" line is left out (a name taken by any member,
    // itself included, would be made unique).
    Solid target(face, kFlatSides, 8.0);
    target.bevel->SetOutline(Outlines({StraightOutline(kChamfer45, false)}));
    const std::string nameLine = " name \"style1\"\n";
    std::string body = text;
    ASSERT_NE(body.find(nameLine), std::string::npos);
    body.erase(body.find(nameLine), nameLine.size());
    const tolbtest::ReadOutcome outcome = tolbtest::ReadText(*target.style, body);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_TRUE(outcome.closed);
    EXPECT_EQ(tolbtest::WriteText(*target.style), text);

    for (int mode : {DAGNode::kModePreview, DAGNode::kModeRender}) {
        SCOPED_TRACE(mode == DAGNode::kModePreview ? "Preview" : "Render");
        const PackedObjDB* built = source.object->MeshForMode(mode);
        const PackedObjDB* reread = target.object->MeshForMode(mode);
        ASSERT_NE(built, nullptr);
        ASSERT_NE(reread, nullptr);
        ASSERT_GT(built->faces.Count(), 0);
        ExpectSameMesh(*built, *reread);
        EXPECT_TRUE(AnalyzeSolid(*reread, 1e-4).IsClosedAndOriented())
            << AnalyzeSolid(*reread, 1e-4).Describe();
    }
}

// The scene text lists objects before the profiles and styles they extrude: a whole scene
// read back must still bind its objects to them.
TEST(ExtrusionSolids, SceneWrittenAndReadBackExtrudesTheSameMesh) {
    Solid source(Outlines({StraightOutline(kRect100x50, true)}), kChamfer45, 10.0);
    source.scene.SetWriteAll(true);
    const std::string text = tolbtest::WriteText(source.scene);
    SceneX target;
    ASSERT_EQ(tolbtest::ReadBlockInto(text, target), 0);
    ObjectX* object = dynamic_cast<ObjectX*>(target.FindMember("solid"));
    ASSERT_NE(object, nullptr);
    const PackedObjDB* built = source.object->MeshForMode(DAGNode::kModePreview);
    const PackedObjDB* reread = object->MeshForMode(DAGNode::kModePreview);
    ASSERT_NE(built, nullptr);
    ASSERT_NE(reread, nullptr);
    ASSERT_GT(built->faces.Count(), 0);
    ExpectSameMesh(*built, *reread);
}

// ---- The checks themselves ----------------------------------------------------------------

using Corner = std::array<double, 3>;

// Each polygon with vertices of its own, as the extrusion lays its walls down.
PackedObjDB MeshOfPolygons(const std::vector<std::vector<Corner>>& polygons) {
    PackedObjDB mesh;
    for (const std::vector<Corner>& polygon : polygons) {
        std::vector<int32_t> corners;
        for (const Corner& c : polygon)
            corners.push_back(mesh.AddPackedVertex(Float3{float(c[0]), float(c[1]), float(c[2])}, Float2{}, Float3{}));
        mesh.AddPolygonDirect(int32_t(corners.size()), corners.data(), 0, 0, -1);
    }
    return mesh;
}

// A wall standing from z0 to z1 along the segment from (x0, y0) to (x1, y1).
std::vector<Corner> Wall(double x0, double y0, double x1, double y1, double z0 = 0.0, double z1 = 5.0) {
    return {{x0, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y0, z1}};
}

// Pairs of walls passing through each other, among a field of short walls standing apart
// (so that the pairs lie in cells of their own, far from the first): each pair of polygons
// counts once, however many of their triangles cross, and polygons that share a corner or
// have more than four corners are not compared.
TEST(SolidChecks, WallsPassingThroughEachOtherCountOncePerPair) {
    struct Case {
        const char* name;
        std::vector<std::vector<Corner>> walls;
        int64_t pairs;
    };
    const Case cases[] = {
        {"an X", {Wall(30, 30, 40, 40), Wall(30, 40, 40, 30, 1, 4)}, 1},
        {"two quads crossing through both their triangles", {Wall(35, 30, 35, 40, 0, 10), Wall(30, 35, 40, 35, 2, 8)}, 1},
        {"a long wall and three short ones across it",
         {Wall(0, 20, 60, 20), Wall(10, 18, 10, 22, 1, 4), Wall(30, 18, 30, 22, 1, 4), Wall(55, 18, 55, 22, 1, 4)}, 3},
        {"a crossing above the other wall", {Wall(30, 30, 40, 40), Wall(30, 40, 40, 30, 6, 9)}, 0},
        {"walls meeting at a corner", {Wall(30, 30, 40, 30), Wall(40, 30, 40, 40)}, 0},
        {"a wall ending on another's side", {Wall(30, 30, 40, 30), Wall(35, 30, 35, 40)}, 0},
        {"parallel walls", {Wall(30, 30, 40, 30), Wall(30, 30.01, 40, 30.01)}, 0},
        {"a cap of five corners through a wall",
         {Wall(30, 30, 40, 40, -5, 5), {{30, 35, 0}, {35, 30, 0}, {40, 35, 0}, {38, 40, 0}, {32, 40, 0}}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<Corner>> polygons;
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j) polygons.push_back(Wall(i * 8.0, 50.0 + j * 8.0, i * 8.0 + 2.0, 50.0 + j * 8.0));
        polygons.insert(polygons.end(), c.walls.begin(), c.walls.end());
        const PackedObjDB mesh = MeshOfPolygons(polygons);
        EXPECT_EQ(extrudetest::CrossingWallPairs(mesh, 1e-4, INT64_MAX), c.pairs);
        EXPECT_EQ(extrudetest::WallsCross(mesh, 1e-4), c.pairs > 0);
        EXPECT_EQ(extrudetest::CrossingWallPairs(mesh, 1e-4, 2), std::min<int64_t>(c.pairs, 2));
    }
}

// A unit cube of six quads, each with its own corners, changed one way or another: the weld
// joins corners within the tolerance in every coordinate, however the cells of that size
// split them, and no further.
TEST(SolidChecks, CubeIsMeasuredThroughTheWeld) {
    const Corner p[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    struct Case {
        const char* name;
        Corner moved;    ///< how far the first quad's corner at (1, 1, 0) moves
        bool turnFirst;  ///< the first quad runs the other way round
        bool dropLast;
        int32_t open, flipped, vertices, components, negative;
    };
    constexpr double kTolerance = 1e-3;
    const Case cases[] = {
        {"closed", {0, 0, 0}, false, false, 0, 0, 8, 1, 0},
        {"a corner moved within the tolerance", {-0.0009, -0.0004, 0.0009}, false, false, 0, 0, 8, 1, 0},
        {"a corner moved just past it", {0, 0, -0.0012}, false, false, 4, 0, 9, 1, 0},
        {"a face turned round", {0, 0, 0}, true, false, 0, 4, 8, 1, 0},
        {"a face missing", {0, 0, 0}, false, true, 4, 0, 8, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<Corner>> polygons;
        for (int q = 0; q < (c.dropLast ? 5 : 6); ++q) {
            std::vector<Corner> quad;
            for (int k = 0; k < 4; ++k) {
                Corner corner = p[quads[q][k]];
                // Just past a cell's edge, so that a corner moved back by less than the
                // tolerance lies in the cell before.
                for (int a = 0; a < 3; ++a) corner[a] = corner[a] * 1.0005;
                if (q == 0 && quads[q][k] == 2)
                    for (int a = 0; a < 3; ++a) corner[a] += c.moved[a];
                quad.push_back(corner);
            }
            if (q == 0 && c.turnFirst) std::reverse(quad.begin(), quad.end());
            polygons.push_back(quad);
        }
        const SolidReport report = AnalyzeSolid(MeshOfPolygons(polygons), kTolerance);
        SCOPED_TRACE(report.Describe());
        EXPECT_EQ(report.openEdges, c.open);
        EXPECT_EQ(report.flippedEdges, c.flipped);
        EXPECT_EQ(report.vertices, c.vertices);
        EXPECT_EQ(report.components, c.components);
        EXPECT_EQ(report.negativeComponents, c.negative);
        EXPECT_EQ(report.crowdedEdges, 0);
        EXPECT_EQ(report.IsClosedAndOriented(), c.open == 0 && c.flipped == 0);
    }
}

}  // namespace

// ---- The solid check, shared with GlyphExtrusionTest.cpp ---------------------------------

namespace extrudetest {

static double Square(double v) { return v * v; }

// Union-find over welded vertices.
static int32_t Root(std::vector<int32_t>& parent, int32_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

// A grid of cubes of the weld tolerance's side: each cell lists vertices (by index) in it.
using WeldCell = std::array<int64_t, 3>;
using WeldGrid = std::map<WeldCell, std::vector<int32_t>>;

// The cell a vertex falls in; corners that are not numbers share one cell of their own.
static WeldCell WeldCellOf(const PackedVertex& v, double weldTolerance) {
    if (!std::isfinite(v.px) || !std::isfinite(v.py) || !std::isfinite(v.pz))
        return WeldCell{INT64_MAX / 4, INT64_MAX / 4, INT64_MAX / 4};
    return WeldCell{int64_t(std::floor(v.px / weldTolerance)), int64_t(std::floor(v.py / weldTolerance)),
                    int64_t(std::floor(v.pz / weldTolerance))};
}

// Calls `near(j)` for each vertex j the grid holds around `cell` that lies within the
// tolerance of `v` in every coordinate.
template <class Near>
static void ForEachWeldNeighbour(const PackedObjDB& mesh, const WeldGrid& grid, const WeldCell& cell,
                                 const PackedVertex& v, double weldTolerance, Near near) {
    for (int64_t dx = -1; dx <= 1; ++dx)
        for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dz = -1; dz <= 1; ++dz) {
                const auto found = grid.find({cell[0] + dx, cell[1] + dy, cell[2] + dz});
                if (found == grid.end()) continue;
                for (int32_t j : found->second) {
                    const PackedVertex& w = mesh.vertices[j];
                    if (std::fabs(v.px - w.px) <= weldTolerance && std::fabs(v.py - w.py) <= weldTolerance &&
                        std::fabs(v.pz - w.pz) <= weldTolerance)
                        near(j);
                }
            }
}

std::string SolidReport::Describe() const {
    std::ostringstream out;
    out << faces << " faces, " << vertices << " welded vertices, " << edges << " edges, chi "
        << EulerCharacteristic() << ", " << components << " components, volume " << volume << "; "
        << openEdges << " open edges, " << flippedEdges << " edges used twice in one direction, "
        << crowdedEdges << " edges of more than two faces, " << zeroAreaFaces << " polygons without area, "
        << nonFiniteVertices << " polygons with corners that are not numbers, " << negativeComponents
        << " components of negative volume";
    if (!firstProblem.empty()) out << "; first: " << firstProblem;
    return out.str();
}

SolidReport AnalyzeSolid(const PackedObjDB& mesh, double weldTolerance) {
    SolidReport report;
    const int32_t n = mesh.vertices.Count();
    // Weld: vertices whose coordinates all differ by at most the tolerance join one class
    // (transitively). Each vertex joins the earlier ones of the 27 cells of that size
    // about its own, cell by cell, each cell's vertices in turn: that order picks the
    // class's representative, which the problems below are reported at. The candidates
    // come from the vertices sorted along x, where those within the tolerance of each
    // other lie in a short run. Corners that are not numbers join nothing (reported below).
    std::vector<int32_t> parent(static_cast<size_t>(n));
    std::iota(parent.begin(), parent.end(), 0);
    std::vector<std::array<int64_t, 3>> cells(static_cast<size_t>(n));
    std::vector<int32_t> alongX;
    alongX.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const PackedVertex& v = mesh.vertices[i];
        if (!std::isfinite(v.px) || !std::isfinite(v.py) || !std::isfinite(v.pz)) continue;
        cells[size_t(i)] = {int64_t(std::floor(v.px / weldTolerance)), int64_t(std::floor(v.py / weldTolerance)),
                            int64_t(std::floor(v.pz / weldTolerance))};
        alongX.push_back(i);
    }
    std::sort(alongX.begin(), alongX.end(), [&](int32_t a, int32_t b) {
        const float xa = mesh.vertices[a].px, xb = mesh.vertices[b].px;
        return xa < xb || (xa == xb && a < b);
    });
    struct Join {
        int32_t later;    ///< the vertex that joins
        int32_t cell;     ///< where the earlier one's cell lies about the later one's, 0..26
        int32_t earlier;
        bool operator<(const Join& o) const {
            return later != o.later ? later < o.later : cell != o.cell ? cell < o.cell : earlier < o.earlier;
        }
    };
    std::vector<Join> joins;
    for (size_t a = 0; a < alongX.size(); ++a) {
        const PackedVertex& v = mesh.vertices[alongX[a]];
        for (size_t b = a + 1; b < alongX.size(); ++b) {
            const PackedVertex& w = mesh.vertices[alongX[b]];
            if (!(std::fabs(v.px - w.px) <= weldTolerance)) break;
            if (!(std::fabs(v.py - w.py) <= weldTolerance && std::fabs(v.pz - w.pz) <= weldTolerance)) continue;
            const int32_t later = std::max(alongX[a], alongX[b]), earlier = std::min(alongX[a], alongX[b]);
            const std::array<int64_t, 3>& from = cells[size_t(later)];
            const std::array<int64_t, 3>& to = cells[size_t(earlier)];
            int32_t cell = 0;
            bool adjacent = true;
            for (int k = 0; k < 3; ++k) {
                const int64_t d = to[size_t(k)] - from[size_t(k)];
                adjacent = adjacent && d >= -1 && d <= 1;
                cell = cell * 3 + int32_t(d + 1);
            }
            if (adjacent) joins.push_back({later, cell, earlier});
        }
    }
    std::sort(joins.begin(), joins.end());
    for (const Join& join : joins) parent[size_t(Root(parent, join.later))] = Root(parent, join.earlier);

    // Directed edge uses between welded vertices; polygons lose repeated corners first.
    struct EdgeUse {
        int32_t lo, hi;
        int32_t way;  ///< 0: lo->hi, 1: hi->lo
        bool operator<(const EdgeUse& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
    };
    std::vector<EdgeUse> edgeUses;
    std::vector<std::vector<int32_t>> polygons;
    std::vector<uint8_t> usedVertices(static_cast<size_t>(n), 0);
    for (const PackedFace& face : mesh.faces) {
        std::vector<int32_t> corners;
        for (int32_t k = 0; k < face.count; ++k) {
            const int32_t id = Root(parent, mesh.indices[face.first + k]);
            if (corners.empty() || corners.back() != id) corners.push_back(id);
        }
        while (corners.size() > 1 && corners.back() == corners.front()) corners.pop_back();
        if (corners.size() < 3) {
            // Collapsed to a line or a point: a polygon without area all the same, and a
            // tool that welds as this check does sees its edges on top of its neighbours'
            // (edges of four faces).
            if (face.count >= 3) {
                ++report.zeroAreaFaces;
                if (report.firstProblem.empty()) {
                    const PackedVertex& v = mesh.vertices[mesh.indices[face.first]];
                    std::ostringstream out;
                    out << "polygon collapsed to a line at (" << v.px << ", " << v.py << ", " << v.pz << ")";
                    report.firstProblem = out.str();
                }
            }
            continue;
        }
        ++report.faces;
        // Area (half the Newell normal's length) against the longest side: a polygon
        // narrower than the weld tolerance has corners that lie on its neighbours' edges
        // without being welded to their ends.
        double nx = 0.0, ny = 0.0, nz = 0.0, longest = 0.0;
        bool finite = true;
        for (size_t k = 0; k < corners.size(); ++k) {
            const PackedVertex& a = mesh.vertices[corners[k]];
            const PackedVertex& b = mesh.vertices[corners[(k + 1) % corners.size()]];
            finite = finite && std::isfinite(a.px) && std::isfinite(a.py) && std::isfinite(a.pz) &&
                     std::isfinite(a.nx) && std::isfinite(a.ny) && std::isfinite(a.nz);
            nx += (double(a.py) - b.py) * (double(a.pz) + b.pz);
            ny += (double(a.pz) - b.pz) * (double(a.px) + b.px);
            nz += (double(a.px) - b.px) * (double(a.py) + b.py);
            longest = std::max(longest, std::sqrt(Square(double(b.px) - a.px) + Square(double(b.py) - a.py) +
                                                  Square(double(b.pz) - a.pz)));
        }
        if (!finite) {
            ++report.nonFiniteVertices;
            if (report.firstProblem.empty()) report.firstProblem = "corner that is not a number";
        } else if (0.5 * std::sqrt(nx * nx + ny * ny + nz * nz) < 0.5 * weldTolerance * longest) {
            ++report.zeroAreaFaces;
            if (report.firstProblem.empty()) {
                const PackedVertex& v = mesh.vertices[corners[0]];
                std::ostringstream out;
                out << "polygon without area at (" << v.px << ", " << v.py << ", " << v.pz << ")";
                report.firstProblem = out.str();
            }
        }
        for (size_t k = 0; k < corners.size(); ++k) {
            const int32_t a = corners[k], b = corners[(k + 1) % corners.size()];
            usedVertices[size_t(a)] = 1;
            edgeUses.push_back({std::min(a, b), std::max(a, b), a < b ? 0 : 1});
        }
        // Divergence theorem over the polygon's fan triangles, at the vertices' own
        // positions.
        const PackedVertex& p0 = mesh.vertices[mesh.indices[face.first]];
        double faceVolume = 0.0;
        for (int32_t k = 1; k + 1 < face.count; ++k) {
            const PackedVertex& p1 = mesh.vertices[mesh.indices[face.first + k]];
            const PackedVertex& p2 = mesh.vertices[mesh.indices[face.first + k + 1]];
            const double cx = double(p1.py) * p2.pz - double(p1.pz) * p2.py;
            const double cy = double(p1.pz) * p2.px - double(p1.px) * p2.pz;
            const double cz = double(p1.px) * p2.py - double(p1.py) * p2.px;
            faceVolume += (p0.px * cx + p0.py * cy + p0.pz * cz) / 6.0;
        }
        report.volume += faceVolume;
        polygons.push_back(std::move(corners));
        report.faceVolumes.push_back(faceVolume);
    }
    report.vertices = int32_t(std::count(usedVertices.begin(), usedVertices.end(), uint8_t(1)));
    // Each edge's uses together, the edges in order of their ends.
    std::stable_sort(edgeUses.begin(), edgeUses.end());
    auto where = [&](int32_t id) {
        const PackedVertex& v = mesh.vertices[id];
        std::ostringstream out;
        out << "(" << v.px << ", " << v.py << ", " << v.pz << ")";
        return out.str();
    };
    for (size_t e = 0; e < edgeUses.size();) {
        const std::pair<int32_t, int32_t> edge{edgeUses[e].lo, edgeUses[e].hi};
        std::array<int32_t, 2> count{0, 0};
        for (; e < edgeUses.size() && edgeUses[e].lo == edge.first && edgeUses[e].hi == edge.second; ++e)
            ++count[size_t(edgeUses[e].way)];
        ++report.edges;
        const char* problem = nullptr;
        if (count[0] + count[1] == 1) {
            ++report.openEdges;
            problem = "open edge";
        } else if (count[0] + count[1] > 2) {
            ++report.crowdedEdges;
            problem = "edge of more than two faces";
        } else if (count[0] != 1) {
            ++report.flippedEdges;
            problem = "edge used twice in one direction";
        }
        if (problem != nullptr && report.firstProblem.empty())
            report.firstProblem = std::string(problem) + " " + where(edge.first) + " - " + where(edge.second);
    }

    // Components: faces joined through shared welded vertices; each must enclose a positive
    // volume on its own, so that no separate piece is turned inside out.
    std::vector<int32_t> faceParent(polygons.size());
    std::iota(faceParent.begin(), faceParent.end(), 0);
    std::vector<int32_t> firstFaceOfVertex(static_cast<size_t>(n), -1);
    for (size_t f = 0; f < polygons.size(); ++f) {
        for (int32_t id : polygons[f]) {
            int32_t& first = firstFaceOfVertex[size_t(id)];
            if (first < 0)
                first = int32_t(f);
            else
                faceParent[size_t(Root(faceParent, int32_t(f)))] = Root(faceParent, first);
        }
    }
    // Each piece's volume, summed in the order of its faces; the pieces in order of their
    // first faces' roots.
    std::vector<double> componentVolumes(polygons.size(), 0.0);
    std::vector<uint8_t> isComponent(polygons.size(), 0);
    for (size_t f = 0; f < polygons.size(); ++f) {
        const size_t root = size_t(Root(faceParent, int32_t(f)));
        componentVolumes[root] += report.faceVolumes[f];
        isComponent[root] = 1;
    }
    for (size_t component = 0; component < polygons.size(); ++component) {
        if (isComponent[component] == 0) continue;
        ++report.components;
        const double volume = componentVolumes[component];
        if (volume > 0.0) continue;
        ++report.negativeComponents;
        if (report.firstProblem.empty()) {
            std::ostringstream out;
            out << "piece of volume " << volume << " at " << where(polygons[size_t(component)][0]);
            report.firstProblem = out.str();
        }
    }
    return report;
}

std::string SolidProblems(const PackedObjDB& mesh, double weldTolerance, double& outVolume) {
    const SolidReport report = AnalyzeSolid(mesh, weldTolerance);
    outVolume = report.volume;
    return report.IsClosedAndOriented() ? std::string() : report.Describe();
}

int32_t PairwiseWeldOpenEdges(const PackedObjDB& mesh, double weldTolerance) {
    // Each vertex joins the first earlier one that stands for a place and lies within the
    // tolerance of it in every coordinate, or stands for a place of its own: a weld that
    // never joins two places through a third.
    const int32_t n = mesh.vertices.Count();
    std::vector<int32_t> place(static_cast<size_t>(n));
    WeldGrid leaders;
    for (int32_t i = 0; i < n; ++i) {
        const PackedVertex& v = mesh.vertices[i];
        const WeldCell c = WeldCellOf(v, weldTolerance);
        int32_t found = -1;
        ForEachWeldNeighbour(mesh, leaders, c, v, weldTolerance, [&](int32_t j) {
            if (found < 0 || j < found) found = j;
        });
        if (found < 0) {
            found = i;
            leaders[c].push_back(i);
        }
        place[size_t(i)] = found;
    }
    std::map<std::pair<int32_t, int32_t>, int32_t> balance;  // (lo, hi): uses lo->hi minus hi->lo
    for (const PackedFace& face : mesh.faces) {
        std::vector<int32_t> corners;
        for (int32_t k = 0; k < face.count; ++k) {
            const int32_t id = place[size_t(mesh.indices[face.first + k])];
            if (corners.empty() || corners.back() != id) corners.push_back(id);
        }
        while (corners.size() > 1 && corners.back() == corners.front()) corners.pop_back();
        if (corners.size() < 3) continue;
        for (size_t k = 0; k < corners.size(); ++k) {
            const int32_t a = corners[k], b = corners[(k + 1) % corners.size()];
            balance[{std::min(a, b), std::max(a, b)}] += a < b ? 1 : -1;
        }
    }
    int32_t open = 0;
    for (const auto& [edge, uses] : balance) open += uses != 0;
    return open;
}

// Each pair of triangles whose boxes meet is looked at once, through a grid over x and y.
int64_t CrossingWallPairs(const PackedObjDB& mesh, double tolerance, int64_t limit) {
    struct Triangle {
        double p[3][3];
        double lo[3], hi[3];  ///< the box, grown by the tolerance
        int32_t face;
    };
    std::vector<Triangle> triangles;
    for (int32_t f = 0; f < mesh.faces.Count(); ++f) {
        const PackedFace& face = mesh.faces[f];
        // Walls and bevels are quads and triangles; the front and back faces, many-cornered
        // and possibly not convex, would fan into triangles outside themselves.
        if (face.count > 4) continue;
        for (int32_t k = 1; k + 1 < face.count; ++k) {
            Triangle t{};
            t.face = f;
            const int32_t corners[3] = {0, k, k + 1};
            for (int c = 0; c < 3; ++c) {
                const PackedVertex& v = mesh.vertices[mesh.indices[face.first + corners[c]]];
                t.p[c][0] = v.px, t.p[c][1] = v.py, t.p[c][2] = v.pz;
            }
            for (int a = 0; a < 3; ++a) {
                t.lo[a] = std::min({t.p[0][a], t.p[1][a], t.p[2][a]}) - tolerance;
                t.hi[a] = std::max({t.p[0][a], t.p[1][a], t.p[2][a]}) + tolerance;
            }
            triangles.push_back(t);
        }
    }
    if (triangles.size() < 2) return 0;
    // The volume of the tetrahedron abcd, six times over and signed.
    const auto volume = [](const double* a, const double* b, const double* c, const double* d) {
        const double u0 = b[0] - a[0], u1 = b[1] - a[1], u2 = b[2] - a[2];
        const double v0 = c[0] - a[0], v1 = c[1] - a[1], v2 = c[2] - a[2];
        const double w0 = d[0] - a[0], w1 = d[1] - a[1], w2 = d[2] - a[2];
        return u0 * (v1 * w2 - v2 * w1) - u1 * (v0 * w2 - v2 * w0) + u2 * (v0 * w1 - v1 * w0);
    };
    // Whether the edge from corner e of s to the next runs through the inside of t: its
    // ends strictly on either side of t's plane (sides[], their volumes over t) and the line
    // strictly inside all three edges. eps scales with the sizes cubed.
    const auto pierces = [&](const Triangle& s, int e, const double* sides, const Triangle& t, double eps) {
        const double sp = sides[e], sq = sides[(e + 1) % 3];
        if (!((sp > eps && sq < -eps) || (sp < -eps && sq > eps))) return false;
        const double* p = s.p[e];
        const double* q = s.p[(e + 1) % 3];
        const double e0 = volume(p, q, t.p[0], t.p[1]);
        const double e1 = volume(p, q, t.p[1], t.p[2]);
        const double e2 = volume(p, q, t.p[2], t.p[0]);
        return (e0 > eps && e1 > eps && e2 > eps) || (e0 < -eps && e1 < -eps && e2 < -eps);
    };
    // A quad is two triangles: a pair of polygons counts once.
    std::set<std::pair<int32_t, int32_t>> pairs;
    // Two triangles whose boxes meet, compared once: whether they share a corner, then
    // whether either one has corners on both sides of the other's plane, then the edges.
    const auto compare = [&](const Triangle& a, const Triangle& b) {
        if (a.face == b.face) return false;
        // Neighbours in the mesh, the most of the pairs, share a corner.
        for (const double* p : a.p)
            for (const double* q : b.p)
                if (std::fabs(p[0] - q[0]) <= tolerance && std::fabs(p[1] - q[1]) <= tolerance &&
                    std::fabs(p[2] - q[2]) <= tolerance)
                    return false;
        const std::pair<int32_t, int32_t> key{std::min(a.face, b.face), std::max(a.face, b.face)};
        if (pairs.count(key) != 0) return false;
        double size = 0.0;
        for (int k = 0; k < 3; ++k) size = std::max({size, a.hi[k] - a.lo[k], b.hi[k] - b.lo[k]});
        const double eps = 1e-9 * size * size * size;
        double aSides[3], bSides[3];
        bool mayCross = false;
        for (int c = 0; c < 3; ++c) {
            aSides[c] = volume(b.p[0], b.p[1], b.p[2], a.p[c]);
            bSides[c] = volume(a.p[0], a.p[1], a.p[2], b.p[c]);
        }
        for (int e = 0; e < 3 && !mayCross; ++e) {
            const double* sides[2] = {aSides, bSides};
            for (const double* s : sides) {
                const double sp = s[e], sq = s[(e + 1) % 3];
                mayCross = mayCross || (sp > eps && sq < -eps) || (sp < -eps && sq > eps);
            }
        }
        if (!mayCross) return false;
        for (int e = 0; e < 3; ++e) {
            if (!pierces(a, e, aSides, b, eps) && !pierces(b, e, bSides, a, eps)) continue;
            pairs.insert(key);
            return int64_t(pairs.size()) >= limit;
        }
        return false;
    };
    // A grid over x and y (walls stand along z: over x and y their boxes are small): each
    // triangle is listed in every cell its box meets, and a pair of triangles is compared
    // in the cell that holds the low corner of where their boxes meet.
    double lo[2] = {triangles[0].lo[0], triangles[0].lo[1]}, hi[2] = {triangles[0].hi[0], triangles[0].hi[1]};
    double extent = 0.0;
    bool finite = true;
    for (const Triangle& t : triangles)
        for (int a = 0; a < 3; ++a) {
            finite = finite && std::isfinite(t.lo[a]) && std::isfinite(t.hi[a]);
            if (a == 2) continue;
            lo[a] = std::min(lo[a], t.lo[a]);
            hi[a] = std::max(hi[a], t.hi[a]);
            extent += t.hi[a] - t.lo[a];
        }
    if (!finite) {
        // Corners that are not numbers: every pair whose boxes meet.
        for (size_t i = 0; i < triangles.size(); ++i)
            for (size_t j = i + 1; j < triangles.size(); ++j) {
                const Triangle &a = triangles[i], &b = triangles[j];
                bool meet = true;
                for (int k = 0; k < 3; ++k) meet = meet && !(b.lo[k] > a.hi[k] || a.lo[k] > b.hi[k]);
                if (meet && compare(a, b)) return limit;
            }
        return int64_t(pairs.size());
    }
    // Cells of twice the mean side of the triangles' boxes, at most 512 a side.
    constexpr int32_t kMostCells = 512;
    const double cell = std::max({extent / double(triangles.size()), (hi[0] - lo[0]) / kMostCells,
                                  (hi[1] - lo[1]) / kMostCells, 1e-9});
    const auto cellOf = [&](double v, int a) {
        return std::min(kMostCells - 1, std::max(0, int32_t((v - lo[a]) / cell)));
    };
    const int32_t columns = cellOf(hi[0], 0) + 1, rows = cellOf(hi[1], 1) + 1;
    // The cells' lists one after the other: cell c's triangles are listed[start[c] .. start[c + 1]).
    std::vector<int32_t> start(size_t(columns) * size_t(rows) + 1, 0), next, listed;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
            listed.resize(size_t(start.back()));
            next.assign(start.begin(), start.end() - 1);
        }
        for (size_t i = 0; i < triangles.size(); ++i) {
            const Triangle& t = triangles[i];
            for (int32_t y = cellOf(t.lo[1], 1); y <= cellOf(t.hi[1], 1); ++y)
                for (int32_t x = cellOf(t.lo[0], 0); x <= cellOf(t.hi[0], 0); ++x) {
                    const size_t c = size_t(y) * size_t(columns) + size_t(x);
                    if (pass == 0)
                        ++start[c + 1];
                    else
                        listed[size_t(next[c]++)] = int32_t(i);
                }
        }
    }
    // Each cell's triangles in order of their boxes' low z: the bevel's rings stand in
    // layers over one another there.
    for (size_t c = 0; c + 1 < start.size(); ++c)
        std::sort(listed.begin() + start[c], listed.begin() + start[c + 1], [&](int32_t a, int32_t b) {
            const double za = triangles[size_t(a)].lo[2], zb = triangles[size_t(b)].lo[2];
            return za < zb || (za == zb && a < b);
        });
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < columns; ++x) {
            const size_t c = size_t(y) * size_t(columns) + size_t(x);
            for (int32_t i = start[c]; i < start[c + 1]; ++i) {
                const Triangle& a = triangles[size_t(listed[size_t(i)])];
                for (int32_t j = i + 1; j < start[c + 1]; ++j) {
                    const Triangle& b = triangles[size_t(listed[size_t(j)])];
                    if (b.lo[2] > a.hi[2]) break;
                    if (b.lo[0] > a.hi[0] || a.lo[0] > b.hi[0] || b.lo[1] > a.hi[1] || a.lo[1] > b.hi[1])
                        continue;
                    if (cellOf(std::max(a.lo[0], b.lo[0]), 0) != x || cellOf(std::max(a.lo[1], b.lo[1]), 1) != y)
                        continue;
                    if (compare(a, b)) return limit;
                }
            }
        }
    return int64_t(pairs.size());
}

int32_t CrowdedEdgeCount(const PackedObjDB& mesh, double weldTolerance) {
    return AnalyzeSolid(mesh, weldTolerance).crowdedEdges;
}

}  // namespace extrudetest
