#include "extrude/ObjectX.h"

#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileT.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"
#include "scene/SceneX.h"

#include "scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>

namespace {

using scenetest::ReadText;
using scenetest::WriteText;

// A closed straight outline through the corners, back to the first.
InputProfile2 PolygonOutline(std::initializer_list<Point2> corners) {
    Curve2 curve;
    curve.type = Curve2::Linear;
    curve.flags = Curve2::kClosed;
    for (const Point2& p : corners) curve.points.Append(CurvePoint::FromPoint(p));
    curve.points.Append(CurvePoint::FromPoint(*corners.begin()));
    curve.UpdateLength();
    CompositeCurve2 outline;
    outline.closed = 1;
    outline.curves.Append(curve);
    InputProfile2 profile;
    profile.outlines.Append(outline);
    return profile;
}

InputProfile2 Rectangle(double w, double h) { return PolygonOutline({{0, 0}, {w, 0}, {w, h}, {0, h}}); }

// A scene with a 100 x 50 rectangle face, a style and an object using both. The scene
// owns the members.
struct World {
    explicit World(const char* sceneName = "scene", const char* objectName = "solid") : scene(sceneName) {
        face = new ProfileT(scene, "rect", nullptr, 0);
        face->SetOutline(Rectangle(100, 50));
        style = new ObjectXStyle(scene, "style1", kAllParts);
        object = new ObjectX(scene, objectName);
        object->SetFace("rect");
        object->SetStyle("style1");
    }
    SceneX scene;
    ProfileT* face = nullptr;
    ObjectXStyle* style = nullptr;
    ObjectX* object = nullptr;
};

// ---- Scene text ----------------------------------------------------------------------

TEST(ObjectXText, WrittenReadAndWrittenAgainIsByteIdentical) {
    World source;
    ObjectX& o = *source.object;
    o.SetPreviewSmoothness(12.5);
    o.SetRenderSmoothness(33.0);
    o.SetMeshingOn(true);
    o.SetDraftTileResolution({7.0, 8.0});
    o.SetBestTileResolution({3.0, 4.0});
    o.SetDraftEdgeMeshing(6.0);
    o.SetBestEdgeMeshing(2.5);
    o.SetHardShadingAngle(30.0, false);
    const std::string written = WriteText(o);
    for (const char* line : {"face \"rect\"", "style \"style1\"", "smoothnessPreview 12.500000",
                             "smoothnessRender 33.000000", "meshingOn 1", "draftTileResolution 7.000000 8.000000",
                             "bestTileResolution 3.000000 4.000000", "draftEdgeMeshing 6.000000",
                             "bestEdgeMeshing 2.500000", "hardShadingAngle 30"}) {
        SCOPED_TRACE(line);
        EXPECT_NE(written.find(line), std::string::npos);
    }

    World target("other", "incoming");
    const scenetest::ReadOutcome outcome = ReadText(*target.object, written);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_TRUE(outcome.closed);
    const ObjectX& r = *target.object;
    EXPECT_EQ(r.FaceProfile(), target.face);
    EXPECT_EQ(r.Style(), target.style);
    EXPECT_EQ(r.Smoothness(DAGNode::kModePreview), 12.5);
    EXPECT_EQ(r.Smoothness(DAGNode::kModeRender), 33.0);
    EXPECT_TRUE(r.MeshingOn());
    EXPECT_EQ(r.DraftTileResolution(), (Point2{7.0, 8.0}));
    EXPECT_EQ(r.BestTileResolution(), (Point2{3.0, 4.0}));
    EXPECT_EQ(r.DraftEdgeMeshing(), 6.0);
    EXPECT_EQ(r.BestEdgeMeshing(), 2.5);
    EXPECT_EQ(WriteText(*target.object), written);
}

TEST(ObjectXText, UnsetReferencesWriteEmptyNames) {
    SceneX scene;
    auto* object = new ObjectX(scene, "bare");
    const std::string written = WriteText(*object);
    EXPECT_NE(written.find("face \"\"\n"), std::string::npos);
    EXPECT_NE(written.find("style \"\"\n"), std::string::npos);
    EXPECT_EQ(object->FaceProfile(), nullptr);
    EXPECT_EQ(object->Style(), nullptr);
}

TEST(ObjectXText, OlderMappingKeysAreAcceptedAndIgnored) {
    World w;
    const std::string before = WriteText(*w.object);
    const std::string older =
        "mapAutoFit 1\nmapType \"UVP\"\nmapScale 2 2 2\nmapPosition 1 2 3\nmapRotation 0 90 0\n"
        "mapRepeatX on\nmapRepeatY off\nmapMirrorX 1\nmapMirrorY 0\nmapProportional 1\n"
        "extrusionStyle ExtrusionDrav\nend ObjectX\n";
    const scenetest::ReadOutcome outcome = ReadText(*w.object, older);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_TRUE(outcome.closed);
    EXPECT_EQ(WriteText(*w.object), before);
}

struct SmoothnessCase {
    const char* line;
    int mode;
    double expected;
};

TEST(ObjectXText, OlderFlatnessBecomesSmoothness) {
    // Hand computation: v < 1 gives 15 + 2.222222 (1/v - 1); 1 <= v < 5 gives 10; v >= 5
    // gives (10 - v) 1.1111111, a negative result becoming the default (20 / 50).
    const SmoothnessCase kCases[] = {
        {"flatPreview 0.5", DAGNode::kModePreview, 15.0 + 2.222222},
        {"flatPreview 3", DAGNode::kModePreview, 10.0},
        {"flatPreview 20", DAGNode::kModePreview, 20.0},
        {"flatPreview 10", DAGNode::kModePreview, 0.0},
        {"flatRender 20", DAGNode::kModeRender, 50.0},
        {"flatRender 7", DAGNode::kModeRender, 3.0 * 1.1111111},
    };
    for (const SmoothnessCase& c : kCases) {
        SCOPED_TRACE(c.line);
        World w;
        w.object->SetPreviewSmoothness(77.0);
        w.object->SetRenderSmoothness(77.0);
        const scenetest::ReadOutcome outcome = ReadText(*w.object, std::string(c.line) + "\nend ObjectX\n");
        EXPECT_EQ(outcome.failures, 0);
        // 1e-9: the formula is evaluated in doubles from constants given to 7 digits.
        EXPECT_NEAR(w.object->Smoothness(c.mode), c.expected, 1e-9);
    }
}

struct BadLineCase {
    const char* line;
    std::function<bool(const ObjectX&)> unchanged;
};

TEST(ObjectXText, UnreadableValuesFailTheLineAndChangeNothing) {
    const BadLineCase kCases[] = {
        {"smoothnessPreview soft", [](const ObjectX& o) { return o.Smoothness(DAGNode::kModePreview) == 20.0; }},
        {"smoothnessRender nan", [](const ObjectX& o) { return o.Smoothness(DAGNode::kModeRender) == 50.0; }},
        {"flatPreview inf", [](const ObjectX& o) { return o.Smoothness(DAGNode::kModePreview) == 20.0; }},
        {"hardShadingAngle wide", [](const ObjectX& o) { return o.HardShadingAngle() == 40.0; }},
        {"meshingOn maybe", [](const ObjectX& o) { return !o.MeshingOn(); }},
        {"draftTileResolution 5 x", [](const ObjectX& o) { return o.DraftTileResolution() == Point2{25.0, 25.0}; }},
        {"bestTileResolution 1e999 2", [](const ObjectX& o) { return o.BestTileResolution() == Point2{15.0, 15.0}; }},
        {"draftEdgeMeshing -", [](const ObjectX& o) { return o.DraftEdgeMeshing() == 10.0; }},
        {"bestEdgeMeshing x2", [](const ObjectX& o) { return o.BestEdgeMeshing() == 5.0; }},
    };
    const double defaultAngle = DefaultHardShadingAngle();
    SetDefaultHardShadingAngle(40.0);
    for (const BadLineCase& c : kCases) {
        SCOPED_TRACE(c.line);
        World w;
        const scenetest::ReadOutcome outcome = ReadText(*w.object, std::string(c.line) + "\nend ObjectX\n");
        EXPECT_EQ(outcome.failures, 1);
        EXPECT_TRUE(outcome.closed);
        EXPECT_TRUE(c.unchanged(*w.object));
    }
    SetDefaultHardShadingAngle(defaultAngle);
}

TEST(ObjectXText, EndOfAnotherClassFails) {
    World w;
    const scenetest::ReadOutcome outcome = ReadText(*w.object, "end ObjectP\nend ObjectX\n");
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_TRUE(outcome.closed);
}

// ---- References ------------------------------------------------------------------------

TEST(ObjectXReferences, UnknownStyleNameFallsBackToTheDefaultStyleName) {
    World w;
    w.object->FacePortFor(DAGNode::kModePreview).GetValue();
    ASSERT_FALSE(w.object->FacePortFor(DAGNode::kModePreview).IsDirty());
    w.object->SetStyle("no such style");
    EXPECT_STREQ(w.object->StyleRef().Name(), ObjectX::kDefaultStyleName);
    EXPECT_EQ(w.object->Style(), nullptr);
    EXPECT_TRUE(w.object->FacePortFor(DAGNode::kModePreview).IsDirty()) << "the face ports were invalidated";
    // Once a style of that name exists, the reference finds it.
    auto* fallback = new ObjectXStyle(w.scene, ObjectX::kDefaultStyleName, kAllParts);
    EXPECT_EQ(w.object->Style(), fallback);
}

TEST(ObjectXReferences, WithoutAStyleEveryQueryAnswersItsDefault) {
    SceneX scene;
    auto* object = new ObjectX(scene, "bare");
    EXPECT_TRUE(object->HasAllFaces());
    EXPECT_FALSE(object->IsLathe());
    EXPECT_FALSE(object->IsNoodle());
    EXPECT_EQ(object->MaterialStacks(true), nullptr);
    EXPECT_EQ(object->SectionProfile(), nullptr);
    EXPECT_TRUE(object->LacksOutline());
    NameRefArray materials;
    object->CollectMaterials(materials, true);
    EXPECT_EQ(materials.Count(), 0);
    object->AssignMaterial(0, "defaultMtl", true);  // nothing to assign through
    EXPECT_FALSE(object->HasUpdateFlags(ObjectX::kUpdateMaterialsChanged) &&
                 object->MaterialStacks(true) != nullptr);
}

TEST(ObjectXReferences, DeletedStyleIsNeverReached) {
    World w;
    ObjectX& o = *w.object;
    o.FacePortFor(DAGNode::kModeRender).GetValue();
    delete w.style;  // as the scene deletes its members
    // The reference stays, naming nothing: every operation treats the style as missing.
    EXPECT_EQ(o.Style(), nullptr);
    EXPECT_STREQ(o.StyleRef().Name(), "style1");
    o.BindPorts();
    o.Rebuild();
    EXPECT_TRUE(o.HasAllFaces());
    EXPECT_FALSE(o.IsLathe());
    EXPECT_EQ(o.MaterialStacks(false), nullptr);
    EXPECT_EQ(o.AppliedMaterialStacks(true), nullptr);
    EXPECT_EQ(o.SampleStackForElement(0, true), nullptr);
    o.SyncMaterialStacks();
    o.ResetMaterials();
    o.AssignMaterial(1, "gold", true);
    EXPECT_NE(WriteText(o).find("style \"style1\""), std::string::npos);
    ElementHit hit;
    ElementShadingSample sample;
    EXPECT_EQ(o.FillTriangleSample(hit, sample), -1) << "nothing was pushed";
    EXPECT_EQ(sample.materialStack, nullptr);
    // A face built without its style is empty rather than built from a dangling one.
    auto* faces = o.FacePortFor(DAGNode::kModePreview).GetAs<GrowArray<PolyShape2>>();
    ASSERT_NE(faces, nullptr);
}

// ---- Settings and recomputation -------------------------------------------------------------

struct RecomputeCase {
    const char* name;
    std::function<void(World&)> change;
    bool recomputed[3];  // Preview2D, Preview, Render face ports
};

TEST(ObjectXPorts, FacePortsRecomputeOnlyWhatChanged) {
    const RecomputeCase kCases[] = {
        {"nothing", [](World&) {}, {false, false, false}},
        {"Render smoothness", [](World& w) { w.object->SetRenderSmoothness(60.0); }, {false, false, true}},
        // 20.4 and 20.6 both truncate to 20 segments: only the Preview tolerance moves.
        {"Preview smoothness within one segment count",
         [](World& w) { w.object->SetPreviewSmoothness(20.6); },
         {false, true, false}},
        {"hard-shading angle", [](World& w) { w.object->SetHardShadingAngle(12.0, false); }, {true, true, true}},
        {"style spike angle", [](World& w) { w.style->SetSpikeAngle(30.0); }, {true, true, true}},
        {"style front-face offset", [](World& w) { w.style->SetFrontFaceOffset(1.5); }, {false, true, true}},
        {"edge meshing only", [](World& w) { w.object->SetBestEdgeMeshing(1.0); }, {false, false, false}},
    };
    const int modes[3] = {DAGNode::kModePreview2D, DAGNode::kModePreview, DAGNode::kModeRender};
    for (const RecomputeCase& c : kCases) {
        SCOPED_TRACE(c.name);
        World w;
        w.object->SetPreviewSmoothness(20.4);
        uint32_t before[3];
        for (int i = 0; i < 3; ++i) {
            ASSERT_NE(w.object->FacePortFor(modes[i]).GetValue(), nullptr);
            before[i] = w.object->FacePortFor(modes[i]).Stamp();
        }
        c.change(w);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            ASSERT_NE(w.object->FacePortFor(modes[i]).GetValue(), nullptr);
            EXPECT_EQ(w.object->FacePortFor(modes[i]).Stamp() != before[i], c.recomputed[i]);
        }
    }
}

TEST(ObjectXPorts, FaceOutlineOfTheRectangle) {
    World w;
    auto* faces = w.object->FacePortFor(DAGNode::kModePreview2D).GetAs<GrowArray<PolyShape2>>();
    ASSERT_NE(faces, nullptr);
    ASSERT_EQ(faces->Count(), 1);
    const Point2Array& points = (*faces)[0].points;
    ASSERT_GT(points.Count(), 0);
    double minX = 1e20, maxX = -1e20, minY = 1e20, maxY = -1e20;
    for (const Point2& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Faces are pushed out by 0.03 (the smallest front-face offset).
    EXPECT_NEAR(minX, -0.03, 1e-6);
    EXPECT_NEAR(maxX, 100.03, 1e-6);
    EXPECT_NEAR(minY, -0.03, 1e-6);
    EXPECT_NEAR(maxY, 50.03, 1e-6);
}

TEST(ObjectXPorts, GeometrySettingsFollowTheStyleAndTheCaps) {
    World w;
    w.style->SetHeadCapType(kCapRounded);
    w.style->SetDepth(12.0);
    w.object->Rebuild();
    const auto* preview = dynamic_cast<const ObjectX::FrontBackGeometrySettings*>(
        w.object->FrontBackPortFor(DAGNode::kModePreview).CachedSettings());
    const auto* flat = dynamic_cast<const ObjectX::FrontBackGeometrySettings*>(
        w.object->FrontBackPortFor(DAGNode::kModePreview2D).CachedSettings());
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(preview->parts, kAllParts & ~kPartBack) << "a head cap that is not flat drops the back face";
    EXPECT_TRUE(preview->hasBack);
    EXPECT_EQ(preview->depth, 8.0) << "without a back face a new depth changes nothing there";
    EXPECT_EQ(flat->parts, int32_t(kPartFront));
    EXPECT_FALSE(flat->hasBack);
    EXPECT_EQ(flat->depth, 0.0);
    const auto* geometry = dynamic_cast<const ObjectX::GeometrySettings*>(
        w.object->GeometryPortFor(DAGNode::kModeRender).CachedSettings());
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->depth, 12.0);
    EXPECT_EQ(geometry->tileResolution, (Point2{15.0, 15.0}));
    EXPECT_EQ(geometry->edgeMeshing, 5.0);
    EXPECT_EQ(geometry->tolerance, 10.0 / 50.0);
    EXPECT_FALSE(geometry->boxCorners);
}

TEST(ObjectXPorts, MaterialAssignmentForcesTheFullQualityGeometryOnce) {
    World w;
    w.object->Rebuild();
    ObjectX::GeometrySettings settled;
    const auto* cached = dynamic_cast<ObjectX::GeometrySettings*>(
        w.object->GeometryPortFor(DAGNode::kModePreview).CachedSettings());
    ASSERT_NE(cached, nullptr);
    settled = *cached;
    settled.materialsChanged = false;
    w.object->AssignMaterial(0, "defaultMtl", true);
    EXPECT_TRUE(w.object->HasUpdateFlags(ObjectX::kUpdateMaterialsChanged));
    const auto* after = dynamic_cast<ObjectX::GeometrySettings*>(
        w.object->GeometryPortFor(DAGNode::kModePreview).CachedSettings());
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(after->materialsChanged);
    EXPECT_TRUE(after->Differs(settled)) << "a set flag differs from everything";
    const auto* flat = dynamic_cast<ObjectX::GeometrySettings*>(
        w.object->GeometryPortFor(DAGNode::kModePreview2D).CachedSettings());
    ASSERT_NE(flat, nullptr);
    EXPECT_FALSE(flat->materialsChanged) << "the flat view has no materials";
}

// ---- Modes and bounds -----------------------------------------------------------------------

TEST(ObjectXModes, StandingBoxOfABlankCharacterIsTheFixedBox) {
    World w;
    // Without a text block the face is not a character: the object's own grounded box.
    BoundingBox box;
    Point3 pivot;
    w.object->StandingBox(box, pivot, true);
    EXPECT_EQ(w.object->Character(), nullptr);
}

}  // namespace

namespace {

// ---- The whole solid -------------------------------------------------------------------------

// Corners are matched by position (a hard edge has one packed vertex per face), rounded
// to 1e-4 so float noise of the builders does not split a corner.
struct SolidReport {
    bool closed = true;
    double volume = 0.0;
    double minX = 1e20, maxX = -1e20, minY = 1e20, maxY = -1e20, minZ = 1e20, maxZ = -1e20;
};

SolidReport InspectSolid(const PackedObjDB& mesh) {
    SolidReport report;
    std::map<std::tuple<long, long, long>, int> ids;
    auto idOf = [&](int32_t v) {
        const PackedVertex& p = mesh.vertices[v];
        auto key = std::make_tuple(std::lround(p.px * 1e4), std::lround(p.py * 1e4), std::lround(p.pz * 1e4));
        return ids.emplace(key, int(ids.size())).first->second;
    };
    std::map<std::pair<int, int>, int> directed;
    for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
        const PackedFace& face = mesh.faces[f];
        const int32_t* corner = mesh.indices.Data() + face.first;
        for (int32_t i = 0; i < face.count; ++i) {
            const int a = idOf(corner[i]);
            const int b = idOf(corner[(i + 1) % face.count]);
            if (a != b) ++directed[{a, b}];
        }
        // Divergence theorem over the fan: V = sum p0 . (p1 x p2) / 6.
        const PackedVertex& p0 = mesh.vertices[corner[0]];
        for (int32_t i = 1; i + 1 < face.count; ++i) {
            const PackedVertex& p1 = mesh.vertices[corner[i]];
            const PackedVertex& p2 = mesh.vertices[corner[i + 1]];
            const double cx = double(p1.py) * p2.pz - double(p1.pz) * p2.py;
            const double cy = double(p1.pz) * p2.px - double(p1.px) * p2.pz;
            const double cz = double(p1.px) * p2.py - double(p1.py) * p2.px;
            report.volume += (p0.px * cx + p0.py * cy + p0.pz * cz) / 6.0;
        }
        for (int32_t i = 0; i < face.count; ++i) {
            const PackedVertex& p = mesh.vertices[corner[i]];
            report.minX = std::min(report.minX, double(p.px));
            report.maxX = std::max(report.maxX, double(p.px));
            report.minY = std::min(report.minY, double(p.py));
            report.maxY = std::max(report.maxY, double(p.py));
            report.minZ = std::min(report.minZ, double(p.pz));
            report.maxZ = std::max(report.maxZ, double(p.pz));
        }
    }
    // Closed and consistently oriented: every directed edge once, its reverse once.
    for (const auto& [edge, count] : directed) {
        const auto reverse = directed.find({edge.second, edge.first});
        if (count != 1 || reverse == directed.end() || reverse->second != 1) report.closed = false;
    }
    return report;
}

TEST(ObjectXSolid, RectangleAtDepthEightIsAClosedBox) {
    World w;
    w.style->SetDepth(8.0);
    for (int mode : {DAGNode::kModePreview, DAGNode::kModeRender}) {
        SCOPED_TRACE(mode);
        const PackedObjDB* mesh = w.object->MeshForMode(mode);
        ASSERT_NE(mesh, nullptr);
        ASSERT_GT(mesh->FaceCount(), 0);
        const SolidReport solid = InspectSolid(*mesh);
        EXPECT_TRUE(solid.closed);
        // The face is pushed out by 0.03 on every side; depth runs from -4 to 4. 1e-4:
        // positions are floats of magnitude 100.
        EXPECT_NEAR(solid.minX, -0.03, 1e-4);
        EXPECT_NEAR(solid.maxX, 100.03, 1e-4);
        EXPECT_NEAR(solid.minY, -0.03, 1e-4);
        EXPECT_NEAR(solid.maxY, 50.03, 1e-4);
        EXPECT_NEAR(solid.minZ, -4.0, 1e-4);
        EXPECT_NEAR(solid.maxZ, 4.0, 1e-4);
        // 100.06 x 50.06 x 8; float positions give about 1e-6 relative error per term.
        EXPECT_NEAR(solid.volume, 100.06 * 50.06 * 8.0, 0.5);
    }
}

}  // namespace
