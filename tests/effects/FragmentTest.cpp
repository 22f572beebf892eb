/*
 * Tests how a mesh is cut into fragments and how the settings for it are read and written.
 * FragmentationParams holds three passes of cuts, and SliceIntoFragments applies the active ones
 * to a mesh and fills an array with the pieces. The tests judge the pieces by geometry and not by
 * their exact faces: each one must be closed, and their volumes must add up to the volume of the
 * whole. The helpers at the top build a cube and measure boxes, volumes and closedness for that
 * purpose.
 */
#include "effects/FragmentationParams.h"

#include "managers/DravObjectManager.h"
#include "objects/ObjectP.h"
#include "scene/BoundingBox.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "mesh/PackedObjDB.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <functional>

using tolbtest::ReadText;
using tolbtest::WriteText;

namespace {

// A cube from (0, 0, 0) to (size, size, size): six quadrilaterals facing out.
PackedObjDB UnitCube(double size = 1.0) {
    PackedObjDB mesh;
    // Corner i takes x from bit 0, y from bit 1 and z from bit 2: corner 5, binary 101, is (size,
    // 0, size). The face table below counts on this numbering.
    for (int i = 0; i < 8; ++i)
        mesh.AddVertex(Point3{double(i & 1), double((i >> 1) & 1), double((i >> 2) & 1)} * size);
    // The corner order decides which way a face points. Face {0, 2, 3, 1} at z = 0 turns so that
    // its normal is -z, out of the cube; a reversed row would spoil both Volume and IsClosed.
    const int32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& face : faces) mesh.AddFace(0, 0, 4, face, 0, nullptr, 0, nullptr, -1);
    return mesh;
}

// A mesh without vertices leaves the box empty, a case that Slice has to handle.
BoundingBox BoxOf(const PackedObjDB& mesh) {
    BoundingBox box;
    for (int32_t i = 0; i < mesh.VertexCount(); ++i) box.AddPoint(mesh.Vertex(i));
    return box;
}

// Signed volume by the divergence theorem over the fans of every polygon (outward faces
// give a positive volume).
double Volume(const PackedObjDB& mesh) {
    // Each fan triangle adds the signed volume of the tetrahedron it forms with the origin, a . (b
    // x c) / 6. For the unit cube, the three faces through the origin add 0 and the other three
    // add 2 x 1/6 each, which makes 1.
    double volume = 0.0;
    for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
        const PackedFace& face = mesh.faces[f];
        if (face.kind != 0) continue;
        const Point3 a = mesh.Vertex(mesh.indices[face.first]);
        // A polygon of n corners gives n - 2 triangles, all sharing its first corner; fewer than
        // three corners give none. Because the areas are signed, the fan is also right for a flat
        // polygon that is not convex.
        for (int k = 1; k + 1 < face.count; ++k) {
            const Point3 b = mesh.Vertex(mesh.indices[face.first + k]);
            const Point3 c = mesh.Vertex(mesh.indices[face.first + k + 1]);
            volume += (a.x * (b.y * c.z - b.z * c.y) + a.y * (b.z * c.x - b.x * c.z) + a.z * (b.x * c.y - b.y * c.x)) / 6.0;
        }
    }
    return volume;
}

// Closed: the area vectors of a closed surface sum to zero (a hole leaves its own area
// vector over), whatever T-junctions its polygons meet in. relative is measured against
// the total area.
bool IsClosed(const PackedObjDB& mesh, double relative) {
    // The sum keeps direction and total does not. A unit cube without one face leaves a sum of
    // length 1 against a total of 5, a ratio of 0.2, far above the 1e-6 the tests allow.
    Point3 sum;
    double total = 0.0;
    for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
        const PackedFace& face = mesh.faces[f];
        if (face.kind != 0) continue;
        const Point3 a = mesh.Vertex(mesh.indices[face.first]);
        for (int k = 1; k + 1 < face.count; ++k) {
            const Point3 b = mesh.Vertex(mesh.indices[face.first + k]) - a;
            const Point3 c = mesh.Vertex(mesh.indices[face.first + k + 1]) - a;
            const Point3 area{(b.y * c.z - b.z * c.y) / 2, (b.z * c.x - b.x * c.z) / 2, (b.x * c.y - b.y * c.x) / 2};
            sum = sum + area;
            total += std::sqrt(area.x * area.x + area.y * area.y + area.z * area.z);
        }
    }
    // A mesh without any area does not count as closed, so an empty piece fails the test instead
    // of passing with 0 <= 0.
    return total > 0.0 && std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z) <= relative * total;
}

// Only the first pass is left on, so the number of pieces follows from slices alone: n cuts give n
// + 1 pieces.
FragmentationParams OnePass(int slices) {
    FragmentationParams params;
    params.enabled = true;
    params.passes[0].numSlices = slices;
    params.passes[1].enabled = false;
    params.passes[2].enabled = false;
    return params;
}

PackedObjDBArray Slice(FragmentationParams& params, const PackedObjDB& mesh) {
    PackedObjDBArray pieces{10};
    const BoundingBox box = BoxOf(mesh);
    // An empty box has no centre, so the origin is passed for it.
    params.SliceIntoFragments(mesh, pieces, box.IsEmpty() ? Point3{} : box.Center(), box);
    return pieces;
}

}  // namespace

TEST(FragmentationRecord, ActivityFollowsThePasses) {
    FragmentationParams params;
    EXPECT_FALSE(params.IsActive());
    params.enabled = true;
    EXPECT_TRUE(params.IsActive());
    // A pass counts when it is enabled and has at least one slice. Here the first loses its slices
    // and the second its switch, while the third is off by default, so nothing is left to cut
    // until it is turned on.
    params.passes[0].numSlices = 0;
    params.passes[1].enabled = false;
    EXPECT_FALSE(params.IsActive());
    params.passes[2].enabled = true;
    EXPECT_TRUE(params.IsActive());
}

TEST(FragmentationRecord, WriteReadWriteIsIdenticalAndPassesReplaceTheDefaults) {
    FragmentationParams source;
    source.enabled = true;
    source.style = FragmentationParams::kRadial;
    source.divisionType = FragmentationParams::kDivisionBrick;
    source.sliceIncrease = -2;
    source.centerOffset = Point3{0.5, 1, -2};
    source.passes[0].positionOffsetStyle = ChopParams::kOffsetAlternating;
    source.passes[1].rotationOffsetSeed = 4000000000u;
    source.passes[2].numSlices = 7;
    // The defaults and a changed record go through the same steps. The first comes from new and is
    // deleted at the end of its round; source is a local and must not be.
    for (FragmentationParams* record : {new FragmentationParams(), &source}) {
        const std::string text = WriteText(*record);
        FragmentationParams read;
        const tolbtest::ReadOutcome outcome = ReadText(read, text);
        EXPECT_EQ(outcome.failures, 0);
        EXPECT_TRUE(outcome.closed);
        // The passes read from the text take the place of the three that a new record already has;
        // adding them at the end would give six.
        EXPECT_EQ(read.passes.size(), 3u);
        EXPECT_EQ(WriteText(read), text);
        if (record != &source) delete record;
    }
}

TEST(FragmentationRecord, ReadingTable) {
    struct Case {
        const char* text;
        std::function<bool(const FragmentationParams&)> holds;
    };
    // Each text is the inside of a block, and the loop adds the end line. Words have to match
    // exactly: lower-case global gives kLocal, and the unknown Hollow gives kSolid. SliceIncrease
    // is held between -64 and 64.
    const Case cases[] = {
        {"GlobLoc global", [](const FragmentationParams& p) { return p.globLoc == FragmentationParams::kLocal; }},
        {"ShellSolid Hollow", [](const FragmentationParams& p) { return p.shellSolid == FragmentationParams::kSolid; }},
        {"ShellSolid Shell", [](const FragmentationParams& p) { return p.shellSolid == FragmentationParams::kShell; }},
        {"DivisionType Recursive",
         [](const FragmentationParams& p) { return p.divisionType == FragmentationParams::kDivisionRecursive; }},
        {"SliceIncrease 2000000000", [](const FragmentationParams& p) { return p.sliceIncrease == 64; }},
        {"SliceIncrease -99999", [](const FragmentationParams& p) { return p.sliceIncrease == -64; }},
        {"Style Linear begin ChopParams PositionOffsetStyle Wavy NumSlices 100000 end ChopParams",
         [](const FragmentationParams& p) {
             // One block replaces only the first pass; the second keeps its default turn of 90 and
             // the third stays off. The unknown word Wavy means no offset, and 100000 slices are
             // cut down to kMaxSlices.
             return p.passes.size() == 3 && p.passes[0].positionOffsetStyle == ChopParams::kOffsetNone &&
                    p.passes[0].numSlices == ChopParams::kMaxSlices && p.passes[1].direction.z == 90.0 &&
                    !p.passes[2].enabled;
         }},
        {"Style Linear begin ChopParams NumSlices -5 end ChopParams begin ChopParams end ChopParams "
         "begin ChopParams end ChopParams begin ChopParams NumSlices 9 end ChopParams",
         [](const FragmentationParams& p) {
             // -5 slices are raised to 0. The fourth block is read without a failure but dropped:
             // the third pass still has its 3 slices and not 9.
             return p.passes.size() == 3 && p.passes[0].numSlices == 0 && p.passes[2].numSlices == 3;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FragmentationParams params;
        const tolbtest::ReadOutcome outcome = ReadText(params, std::string(c.text) + " end FragmentationParams\n");
        EXPECT_EQ(outcome.failures, 0);
        EXPECT_TRUE(c.holds(params));
    }
}

TEST(FragmentSlicer, LinearSlabsOfAUnitCube) {
    // Three cuts share the cube into four slabs of 1 / 4 = 0.25 along x.
    FragmentationParams params = OnePass(3);
    const PackedObjDBArray pieces = Slice(params, UnitCube());
    ASSERT_EQ(pieces.Count(), 4);
    double total = 0.0;
    for (int32_t i = 0; i < pieces.Count(); ++i) {
        SCOPED_TRACE(i);
        const BoundingBox box = BoxOf(pieces[i]);
        // Pieces come in order along x, so slab i starts at 0.25 x i; slab 2, for example, reaches
        // from 0.5 to 0.75.
        EXPECT_NEAR(box.minX, 0.25 * i, 1e-7);
        EXPECT_NEAR(box.maxX - box.minX, 0.25, 1e-7);
        EXPECT_TRUE(IsClosed(pieces[i], 1e-6));
        total += Volume(pieces[i]);
    }
    EXPECT_NEAR(total, 1.0, 1e-9);
}

TEST(FragmentSlicer, EveryStyleGivesClosedPiecesThatFillTheWhole) {
    struct Case {
        const char* name;
        int32_t style;
        int32_t division;
        int32_t rotationStyle;
        int32_t positionStyle;
        size_t minimumPieces;
    };
    // The last number is a lower bound, since shifted or turned cuts can leave more pieces. Two
    // passes with three cuts each make 4 x 4 = 16; the brick pattern has to give more than that
    // plain grid.
    const Case cases[] = {
        {"linear, two passes", FragmentationParams::kLinear, FragmentationParams::kDivisionNormal, 1, 1, 16},
        {"brick", FragmentationParams::kLinear, FragmentationParams::kDivisionBrick, 1, 1, 18},
        {"recursive, turned and moved", FragmentationParams::kLinear, FragmentationParams::kDivisionRecursive, 4, 2, 8},
        {"random offsets", FragmentationParams::kLinear, FragmentationParams::kDivisionNormal, 3, 3, 8},
        {"radial", FragmentationParams::kRadial, FragmentationParams::kDivisionNormal, 1, 1, 4},
        {"random style", FragmentationParams::kRandom, FragmentationParams::kDivisionNormal, 1, 1, 4},
    };
    // The mesh slicer merges cut points closer than about 0.03 units, so turned cuts are
    // checked on a cube of scene size (100 units), as objects are.
    const PackedObjDB cube = UnitCube(100.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FragmentationParams params;
        params.enabled = true;
        params.style = c.style;
        params.divisionType = c.division;
        // The styles go to the first pass only, and the second cuts with its defaults. The amounts
        // 0.1 and 10 are set for every row, so the style numbers are what tells the rows apart.
        params.passes[0].rotationOffsetStyle = c.rotationStyle;
        params.passes[0].positionOffsetStyle = c.positionStyle;
        params.passes[0].positionOffset = 0.1;
        params.passes[0].rotationOffset = 10;
        if (c.style == FragmentationParams::kRadial) params.passes[0].numSlices = 2;
        const PackedObjDBArray pieces = Slice(params, cube);
        EXPECT_GE(size_t(pieces.Count()), c.minimumPieces);
        double total = 0.0;
        for (int32_t i = 0; i < pieces.Count(); ++i) {
            // Both checks are needed: a closed piece can still be too small or overlap another,
            // and a correct total says nothing about a hole in a single piece.
            EXPECT_TRUE(IsClosed(pieces[i], 1e-6)) << "piece " << i;
            total += Volume(pieces[i]);
        }
        // Float positions near 100: the volumes agree to a few float steps.
        EXPECT_NEAR(total, 1e6, 1.0);
    }
}

TEST(FragmentSlicer, NothingToCutGivesOneCopy) {
    struct Case {
        const char* name;
        PackedObjDB mesh;
        bool disabled;
        double skip;
    };
    // The rows reach the same result in different ways: no pass to run, passes whose cuts are all
    // left out by a skip of 1.0, and a mesh with nothing in it. The caller still gets one piece,
    // never an empty array.
    Case cases[] = {
        {"all passes disabled", UnitCube(), true, 0.0},
        {"every cut skipped", UnitCube(), false, 1.0},
        {"empty mesh", PackedObjDB(), false, 0.0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        FragmentationParams params = OnePass(3);
        params.passes[0].enabled = !c.disabled;
        params.passes[0].sliceSkip = c.skip;
        const PackedObjDBArray pieces = Slice(params, c.mesh);
        ASSERT_EQ(pieces.Count(), 1);
        EXPECT_EQ(pieces[0].VertexCount(), c.mesh.VertexCount());
    }
}

TEST(FragmentSlicer, TheSamePatternEveryTimeAndAnotherForTheNextObject) {
    FragmentationParams params = OnePass(5);
    params.passes[0].positionOffsetStyle = ChopParams::kOffsetRandom;
    const PackedObjDB cube = UnitCube();
    // The far side of the first piece along x is where the first cut fell, so this one number
    // shows whether the random offsets changed.
    auto firstCut = [&](int objectNumber) {
        PackedObjDBArray pieces{10};
        params.SliceIntoFragments(cube, pieces, Point3{0.5, 0.5, 0.5}, BoxOf(cube), 0, 0, objectNumber);
        return BoxOf(pieces[0]).maxX;
    };
    // Both calls use the same params, so equal results also show that a run leaves nothing behind
    // that shifts the next one. The object number is what varies the pattern.
    EXPECT_EQ(firstCut(1), firstCut(1));
    EXPECT_NE(firstCut(1), firstCut(2));
}

TEST(FragmentSlicer, AnExtrudedLetterBreaksIntoClosedPieces) {
    std::unique_ptr<SceneX> scene = NewDefaultScene("Fracture", false);
    DravObjectManager manager;
    manager.SetScene(scene.get());
    ASSERT_NE(manager.MakeTextObjects("B", "DejaVu Sans", 72.0), nullptr);
    const PackedObjDB* letter = nullptr;
    for (int32_t i = 0; i < scene->ObjectCount() && letter == nullptr; ++i) {
        // The letter is found as the first object with vertices, since the default scene may hold
        // others without a mesh. The pointer is borrowed from that object and is used while the
        // scene is alive.
        const PackedObjDB* mesh = scene->GetObject(i)->MeshForMode(DAGNode::kModePreview);
        if (mesh != nullptr && mesh->VertexCount() > 0) letter = mesh;
    }
    ASSERT_NE(letter, nullptr);
    const double tolerance = 1e-6;
    // The uncut letter is checked first; if it had a hole of its own, the checks on its pieces
    // would say nothing about the slicer.
    ASSERT_TRUE(IsClosed(*letter, tolerance));
    const double whole = Volume(*letter);
    ASSERT_GT(whole, 0.0);

    FragmentationParams params;
    params.enabled = true;
    params.passes[0].numSlices = 4;
    params.passes[1].numSlices = 3;
    params.divisionType = FragmentationParams::kDivisionRecursive;
    const PackedObjDBArray pieces = Slice(params, *letter);
    // Four cuts make 5 slabs, and three cuts through each make 4 parts: 5 x 4 = 20. The third pass
    // is off by default and adds nothing.
    EXPECT_EQ(pieces.Count(), 20);
    double total = 0.0;
    for (int32_t i = 0; i < pieces.Count(); ++i) {
        EXPECT_TRUE(IsClosed(pieces[i], tolerance)) << "piece " << i;
        total += Volume(pieces[i]);
    }
    // Positions are floats of values near 50: the volumes agree to a few float steps.
    EXPECT_NEAR(total, whole, whole * 1e-5);
    // The scene belongs to the unique_ptr above. The manager, declared later, is destroyed first,
    // so it lets go of the scene before that.
    manager.SetScene(nullptr);
}
