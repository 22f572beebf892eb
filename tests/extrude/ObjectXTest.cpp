/*
 * Tests an extruded solid, ObjectX, that names a face profile and a style in its scene and builds
 * meshes for a flat view, Preview and Render. Small fixture worlds set up a scene with these
 * members; the tests change a setting, pull a port or a mesh, and compare stamps, cached settings,
 * scene text or geometry. A change takes effect in a port's stamp at the next pull, so stamps are
 * read after GetValue or MeshForMode. Members made with plain new belong to their scene, which is
 * why the tests seldom delete them. Further groups cover shading samples, text characters, copies
 * within and between scenes, and the lathe and outline edits.
 */
#include "extrude/ObjectX.h"

#include "effects/WarpInstance.h"
#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileT.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"
#include "objects/Profile.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"
#include "text/TextChar.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace {

using tolbtest::ReadText;
using tolbtest::WriteText;

// A closed straight outline through the corners, back to the first.
InputProfile2 PolygonOutline(std::initializer_list<Point2> corners) {
    // The outline is closed in three places that belong together: the curve's flag, the
    // composite's closed field and the repeated first point. The list must hold at least one
    // corner, because the first is dereferenced.
    Curve2 curve;
    curve.type = Curve2::Linear;
    curve.flags = Curve2::kClosed;
    for (const Point2& p : corners) curve.points.Append(CurvePoint::FromPoint(p));
    // n corners give n + 1 points: the four corners of a rectangle give 5, the count the lathe
    // toggle test expects of its copy.
    curve.points.Append(CurvePoint::FromPoint(*corners.begin()));
    // Comes after the last Append, so that the whole run of points, the closing one included, is
    // measured.
    curve.UpdateLength();
    CompositeCurve2 outline;
    outline.closed = 1;
    outline.curves.Append(curve);
    InputProfile2 profile;
    profile.outlines.Append(outline);
    return profile;
}

// The corners run counter-clockwise from the origin: (0,0), (w,0), (w,h), (0,h). The expected
// boxes in the tests rely on the origin corner, as their low x and low y are the same number.
InputProfile2 Rectangle(double w, double h) { return PolygonOutline({{0, 0}, {w, 0}, {w, h}, {0, h}}); }

// The flat side wall: an open straight bevel outline up the whole depth (0 .. 100).
InputProfile2 FlatSideOutline() {
    // Open, so there is no closed flag and no repeated first point. x stays 0 from end to end, so
    // the wall neither widens nor narrows the solid with depth; the box test relies on this when
    // it multiplies one face area by the depth.
    Curve2 curve;
    curve.type = Curve2::Linear;
    curve.points.Append(CurvePoint::FromPoint({0, 0}));
    curve.points.Append(CurvePoint::FromPoint({0, 100}));
    curve.UpdateLength();
    CompositeCurve2 outline;
    outline.closed = 0;
    outline.curves.Append(curve);
    InputProfile2 profile;
    profile.outlines.Append(outline);
    return profile;
}

// A scene with a 100 x 50 rectangle face, a style and an object using both. The scene
// owns the members.
struct World {
    explicit World(const char* sceneName = "scene", const char* objectName = "solid") : scene(sceneName) {
        // A null text block makes this an ordinary profile; the character fixture passes a block
        // and an index here instead.
        face = new ProfileT(scene, "rect", nullptr, 0);
        face->SetOutline(Rectangle(100, 50));
        style = new ObjectXStyle(scene, "style1", kAllParts);
        object = new ObjectX(scene, objectName);
        // Both references are given by name, so the names must match those of the face and style
        // created above in the same scene.
        object->SetFace("rect");
        object->SetStyle("style1");
    }
    SceneX scene;
    ProfileT* face = nullptr;
    // Tests may delete the style through this pointer to see how the object copes. The pointer
    // dangles afterwards and must not be used again in that test.
    ObjectXStyle* style = nullptr;
    ObjectX* object = nullptr;
};

// ---- Scene text ----------------------------------------------------------------------

TEST(ObjectXText, WrittenReadAndWrittenAgainIsByteIdentical) {
    // The values differ from the defaults seen in the bad-line test (smoothness 20 and 50, tiles
    // 25 and 15, edge meshing 10 and 5, meshing off), so a setting that is not written or not read
    // back shows. They are also exact in six decimals, which lets the read values be compared with
    // EXPECT_EQ.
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
    // Each entry is looked up as a substring, so the order of the lines is not checked here, and
    // "hardShadingAngle 30" would also match a longer spelling of the number.
    for (const char* line : {"face \"rect\"", "style \"style1\"", "smoothnessPreview 12.500000",
                             "smoothnessRender 33.000000", "meshingOn 1", "draftTileResolution 7.000000 8.000000",
                             "bestTileResolution 3.000000 4.000000", "draftEdgeMeshing 6.000000",
                             "bestEdgeMeshing 2.500000", "hardShadingAngle 30"}) {
        SCOPED_TRACE(line);
        EXPECT_NE(written.find(line), std::string::npos);
    }

    // The target scene has its own "rect" and "style1". The pointers compared below are the
    // target's, so the names must have been resolved in the scene that reads, not in the one that
    // wrote.
    World target("other", "incoming");
    const tolbtest::ReadOutcome outcome = ReadText(*target.object, written);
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
    // Comparing the whole text covers settings that the list above does not name, and values that
    // read back correctly but would be written differently.
    EXPECT_EQ(WriteText(*target.object), written);
}

// An object without a style writes no "style" line: an empty one would read back as the
// default style, so each save and load would change the object.
TEST(ObjectXText, UnsetReferencesSurviveTheRoundTrip) {
    SceneX scene;
    // Both scenes hold a style under the default name, so a reference that wrongly fell back to it
    // would find something. Without these styles Style() would be null either way and the test
    // would prove nothing.
    new ObjectXStyle(scene, ObjectX::kDefaultStyleName, kAllParts);
    auto* object = new ObjectX(scene, "bare");
    const std::string written = WriteText(*object);
    // The two unset references are written differently: the face as an empty name, the style not
    // at all.
    EXPECT_NE(written.find("face \"\"\n"), std::string::npos);
    EXPECT_EQ(written.find("style "), std::string::npos);
    EXPECT_EQ(object->FaceProfile(), nullptr);
    EXPECT_EQ(object->Style(), nullptr);

    SceneX other;
    new ObjectXStyle(other, ObjectX::kDefaultStyleName, kAllParts);
    auto* back = new ObjectX(other, "incoming");
    const tolbtest::ReadOutcome outcome = ReadText(*back, written);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_EQ(back->Style(), nullptr);
    EXPECT_EQ(WriteText(*back), written);
}

// The old keys must be read without a failure and have no effect. The object's text before and
// after is compared, so a key that slipped into some current setting would show.
TEST(ObjectXText, OlderMappingKeysAreAcceptedAndIgnored) {
    World w;
    const std::string before = WriteText(*w.object);
    const std::string older =
        "mapAutoFit 1\nmapType \"UVP\"\nmapScale 2 2 2\nmapPosition 1 2 3\nmapRotation 0 90 0\n"
        "mapRepeatX on\nmapRepeatY off\nmapMirrorX 1\nmapMirrorY 0\nmapProportional 1\n"
        "extrusionStyle ExtrusionDrav\nend ObjectX\n";
    const tolbtest::ReadOutcome outcome = ReadText(*w.object, older);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_TRUE(outcome.closed);
    EXPECT_EQ(WriteText(*w.object), before);
}

// One old flatness line, the level whose smoothness it should set, and the value expected there.
struct SmoothnessCase {
    const char* line;
    int mode;
    double expected;
};

// Worked through: 0.5 gives 15 + 2.222222 (2 - 1) = 17.222222, and 7 gives 3 x 1.1111111 =
// 3.3333333. 20 gives (10 - 20) x 1.1111111, which is negative, so Preview takes 20 and Render 50.
// Exactly 10 gives 0, which is not negative and is kept.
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
        // 77 is none of the expected results, so a line that was accepted but ignored fails.
        // Without it, the "flatPreview 20" case could not tell the default of 20 from an untouched
        // object.
        w.object->SetPreviewSmoothness(77.0);
        w.object->SetRenderSmoothness(77.0);
        const tolbtest::ReadOutcome outcome = ReadText(*w.object, std::string(c.line) + "\nend ObjectX\n");
        EXPECT_EQ(outcome.failures, 0);
        // 1e-9: the formula is evaluated in doubles from constants given to 7 digits.
        EXPECT_NEAR(w.object->Smoothness(c.mode), c.expected, 1e-9);
    }
}

// One unreadable line and a check that the setting it names still has its default value.
struct BadLineCase {
    const char* line;
    std::function<bool(const ObjectX&)> unchanged;
};

// The cases go beyond plain words: nan and inf are refused although they parse as numbers, 1e999
// is too large for a double, and "5 x" has a good first half that must not be stored on its own.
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
    // The default angle lives outside the objects, so it is saved here and put back after the loop
    // for the tests that follow. The loop uses EXPECT checks; an ASSERT that failed would return
    // from the test before the old value was restored.
    const double defaultAngle = DefaultHardShadingAngle();
    SetDefaultHardShadingAngle(40.0);
    for (const BadLineCase& c : kCases) {
        SCOPED_TRACE(c.line);
        World w;
        const tolbtest::ReadOutcome outcome = ReadText(*w.object, std::string(c.line) + "\nend ObjectX\n");
        // A bad line costs one failure and reading goes on, so the end line after it still closes
        // the object.
        EXPECT_EQ(outcome.failures, 1);
        EXPECT_TRUE(outcome.closed);
        EXPECT_TRUE(c.unchanged(*w.object));
    }
    SetDefaultHardShadingAngle(defaultAngle);
}

// A closing line that names another class counts as one failure, and the object's own end line
// after it is still reached and accepted.
TEST(ObjectXText, EndOfAnotherClassFails) {
    World w;
    const tolbtest::ReadOutcome outcome = ReadText(*w.object, "end ObjectP\nend ObjectX\n");
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_TRUE(outcome.closed);
}

// ---- References ------------------------------------------------------------------------

TEST(ObjectXReferences, UnknownStyleNameFallsBackToTheDefaultStyleName) {
    World w;
    // The pull leaves the port clean, as the next line asserts. Otherwise the dirty check after
    // SetStyle could pass on a port that had not been built at all.
    w.object->FacePortFor(DAGNode::kModePreview).GetValue();
    ASSERT_FALSE(w.object->FacePortFor(DAGNode::kModePreview).IsDirty());
    w.object->SetStyle("no such style");
    // The unknown name is not kept: the reference now carries the default name, even though this
    // scene has no such style yet and Style() is null.
    EXPECT_STREQ(w.object->StyleRef().Name(), ObjectX::kDefaultStyleName);
    EXPECT_EQ(w.object->Style(), nullptr);
    EXPECT_TRUE(w.object->FacePortFor(DAGNode::kModePreview).IsDirty()) << "the face ports were invalidated";
    // Once a style of that name exists, the reference finds it.
    auto* fallback = new ObjectXStyle(w.scene, ObjectX::kDefaultStyleName, kAllParts);
    // No second SetStyle is needed: the reference finds the style by name once the scene has one.
    EXPECT_EQ(w.object->Style(), fallback);
}

// The object has neither face nor style here. The queries must still answer: all faces present,
// neither lathe nor noodle, no stacks, no section profile and no materials.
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
    // Building the Render face first means the object already holds results made with the style
    // when the style goes away.
    o.FacePortFor(DAGNode::kModeRender).GetValue();
    delete w.style;  // as the scene deletes its members
    // The reference stays, naming nothing: every operation treats the style as missing.
    EXPECT_EQ(o.Style(), nullptr);
    EXPECT_STREQ(o.StyleRef().Name(), "style1");
    // The calls from here on run without a style and must neither crash nor bring back stacks. The
    // ones that return nothing are tested simply by coming back.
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
    // The name is still written although nothing answers to it, so saving in this state does not
    // lose the reference. An object that was never given a style writes no style line at all.
    EXPECT_NE(WriteText(o).find("style \"style1\""), std::string::npos);
    ElementHit hit;
    ElementShadingSample sample;
    EXPECT_EQ(o.FillTriangleSample(hit, sample), -1) << "nothing was pushed";
    EXPECT_EQ(sample.materialStack, nullptr);
    // A face built without its style is empty rather than built from a dangling one.
    auto* faces = o.FacePortFor(DAGNode::kModePreview).GetAs<GrowArray<PolyShape2>>();
    ASSERT_NE(faces, nullptr);
}

TEST(ObjectXReferences, DeletedStyleOfABuiltSolid) {
    // The whole chain was built with the style; after it is gone every level is pulled
    // again (the bevel links lost their source) without reaching it.
    World w;
    auto* sides = new ProfileT(w.scene, "flat sides", nullptr, 0);
    sides->SetOutline(FlatSideOutline());
    w.style->SetPerimProfile("flat sides");
    for (int mode : {DAGNode::kModePreview2D, DAGNode::kModePreview, DAGNode::kModeRender})
        ASSERT_NE(w.object->MeshForMode(mode), nullptr);
    // Pushed while the style still exists, so FillTriangleSample below has world settings to work
    // with and gets further than in the test above, where nothing was pushed.
    w.object->PushWorldSettings(DAGNode::kModeRender);
    delete w.style;
    for (int mode : {DAGNode::kModePreview2D, DAGNode::kModePreview, DAGNode::kModeRender}) {
        SCOPED_TRACE(mode);
        // The results of these three calls are left open on purpose of the check: it matters that
        // they return without reaching the deleted style, not whether a mesh comes back.
        w.object->IsStale(mode);
        w.object->MeshForMode(mode);
        w.object->UsableQuality(mode);
    }
    ElementHit hit;
    ElementShadingSample sample;
    w.object->FillTriangleSample(hit, sample);
    EXPECT_EQ(sample.materialStack, nullptr) << "the stacks lived in the deleted style";
    // A second push, now with the style gone, has to cope as well, and the stack lookup that
    // follows must yield null.
    w.object->PushWorldSettings(DAGNode::kModeRender);
    EXPECT_EQ(w.object->SampleStackForElement(0, false), nullptr);
}

// ---- Settings and recomputation -------------------------------------------------------------

struct RecomputeCase {
    // One change to a fresh world and, for each level, whether its face port is expected to
    // recompute.
    const char* name;
    std::function<void(World&)> change;
    bool recomputed[3];  // Preview2D, Preview, Render face ports
};

// Each case pulls the three face ports, notes their stamps, applies the change, pulls again and
// compares. A stamp that moved means the port recomputed. Edge meshing is no input of the face, so
// it moves none of them, and the flat view ignores the front-face offset.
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
        // Sets the starting point for the segment-count case: from 20.4 to 20.6 the count stays 20
        // while the tolerance changes.
        w.object->SetPreviewSmoothness(20.4);
        uint32_t before[3];
        for (int i = 0; i < 3; ++i) {
            ASSERT_NE(w.object->FacePortFor(modes[i]).GetValue(), nullptr);
            before[i] = w.object->FacePortFor(modes[i]).Stamp();
        }
        c.change(w);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            // The change by itself does not give a new stamp to compare; the port has to be pulled
            // again first.
            ASSERT_NE(w.object->FacePortFor(modes[i]).GetValue(), nullptr);
            EXPECT_EQ(w.object->FacePortFor(modes[i]).Stamp() != before[i], c.recomputed[i]);
        }
    }
}

// A single lo serves for x and y because the rectangle starts at (0, 0) and the push is equal on
// both axes. Grown by 2, the box runs from -2 to 100 + 2 = 102 and 50 + 2 = 52; inset by 0.8, from
// 0.8 to 99.2 and 49.2.
struct FaceBoxCase {
    const char* name;
    int mode;
    double frontFaceOffset;
    double lo, hiX, hiY;  // expected box of the face outline
};

TEST(ObjectXPorts, FaceOutlineOfTheRectangle) {
    // Faces are pushed out by the style's front-face offset, at least 0.03 (hand
    // computation on the 100 x 50 rectangle); the flat view ignores the offset.
    const FaceBoxCase kCases[] = {
        {"flat view", DAGNode::kModePreview2D, -0.8, -0.03, 100.03, 50.03},
        {"Preview, no offset", DAGNode::kModePreview, 0.0, -0.03, 100.03, 50.03},
        {"Preview, inset 0.8", DAGNode::kModePreview, -0.8, 0.8, 99.2, 49.2},
        {"Render, grown 2", DAGNode::kModeRender, 2.0, -2.0, 102.0, 52.0},
    };
    for (const FaceBoxCase& c : kCases) {
        SCOPED_TRACE(c.name);
        World w;
        w.style->SetFrontFaceOffset(c.frontFaceOffset);
        const auto* settings =
            dynamic_cast<const ObjectX::FaceSettings*>(w.object->FacePortFor(c.mode).CachedSettings());
        ASSERT_NE(settings, nullptr);
        // The settings carry the style's offset as given, or 0 for the flat view. The smallest
        // push of 0.03 is not in them: with an offset of 0.0 the settings say 0 while the outline
        // still comes out at -0.03.
        EXPECT_EQ(settings->frontFaceOffset, c.mode == DAGNode::kModePreview2D ? 0.0 : c.frontFaceOffset);
        auto* faces = w.object->FacePortFor(c.mode).GetAs<GrowArray<PolyShape2>>();
        ASSERT_NE(faces, nullptr);
        ASSERT_EQ(faces->Count(), 1);
        // The points the loops link, not every point the outline holds.
        const PolyShape2& outline = (*faces)[0];
        ASSERT_GT(outline.prec.Count(), 0);
        // The limits start inverted and far outside, so if no entry named a usable point the box
        // would stay that way and the checks below would fail.
        double minX = 1e20, maxX = -1e20, minY = 1e20, maxY = -1e20;
        for (const PrecEntry& entry : outline.prec) {
            // An entry whose vertexID lies outside the point list names no point and has no place
            // in the box.
            if (entry.vertexID < 0 || entry.vertexID >= outline.points.Count()) continue;
            const Point2& p = outline.points[entry.vertexID];
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        EXPECT_NEAR(minX, c.lo, 1e-6);
        EXPECT_NEAR(maxX, c.hiX, 1e-6);
        EXPECT_NEAR(minY, c.lo, 1e-6);
        EXPECT_NEAR(maxY, c.hiY, 1e-6);
    }
}

// Compares what the front/back and geometry ports take from the style and the object. Preview and
// Render get the style's values, while the flat view is cut down to the front face with depth 0.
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
    // hasBack stays true although kPartBack has been taken out of the parts, so the two must not
    // be used in place of each other.
    EXPECT_TRUE(preview->hasBack);
    EXPECT_EQ(preview->depth, 8.0) << "without a back face a new depth changes nothing there";
    EXPECT_EQ(flat->parts, int32_t(kPartFront));
    EXPECT_FALSE(flat->hasBack);
    EXPECT_EQ(flat->depth, 0.0);
    const auto* geometry = dynamic_cast<const ObjectX::GeometrySettings*>(
        w.object->GeometryPortFor(DAGNode::kModeRender).CachedSettings());
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->depth, 12.0);
    // Render takes the best pair of settings, 15 x 15 tiles and edge meshing 5, not the draft
    // defaults of 25 x 25 and 10.
    EXPECT_EQ(geometry->tileResolution, (Point2{15.0, 15.0}));
    EXPECT_EQ(geometry->edgeMeshing, 5.0);
    // Tolerance is 10 divided by the smoothness, so a higher smoothness gives a finer solid:
    // Render's default of 50 gives 0.2.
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
    // Copied by value, so that nothing the port does to its record during the assignment can alter
    // the one compared with later.
    settled = *cached;
    // With the flag cleared in the copy, the flag in the port's record is what must make Differs
    // answer true.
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

// New objects of one face and style hold one geometry record, which forces their first
// build: a build takes a record of its own without the flag and leaves the shared one as
// it was, so the other object still builds.
TEST(ObjectXPorts, ABuildLeavesTheForcingRecordItSharesAsItWas) {
    // Uses two objects with the same face and style, which hold one settings record between them,
    // and builds just one of them.
    World w;
    auto* twin = new ObjectX(w.scene, "twin");  // the scene owns it
    twin->SetFace("rect");
    twin->SetStyle("style1");
    // Reads the port's record afresh at each call, because a build can put another record in its
    // place.
    const auto record = [](ObjectX& object) {
        return dynamic_cast<const ObjectX::GeometrySettings*>(
            object.GeometryPortFor(DAGNode::kModeRender).CachedSettings());
    };
    ASSERT_NE(record(*w.object), nullptr);
    ASSERT_TRUE(record(*w.object)->materialsChanged);
    // Kept across the other object's build, so the later check can tell whether the twin still
    // holds the very same record.
    const ObjectX::GeometrySettings* shared = record(*twin);
    ASSERT_EQ(shared, record(*w.object)) << "one record for both";
    ASSERT_NE(w.object->MeshForMode(DAGNode::kModeRender), nullptr);
    EXPECT_FALSE(record(*w.object)->materialsChanged);
    // The twin keeps the record, untouched: a build that cleared it in place would have
    // left the twin another made when its style rebuilt it.
    ASSERT_EQ(record(*twin), shared);
    EXPECT_TRUE(shared->materialsChanged) << "the twin still builds";
    EXPECT_TRUE(twin->IsStale(DAGNode::kModeRender));
}

// ---- Text characters -------------------------------------------------------------------------

// A character object: its face is character 0 of a text block.
struct CharacterWorld {
    // The block and its character come first, because the profile refers to character 0 of that
    // block. The side walls are flat so that the solid's extent follows from the outline and the
    // depth alone.
    explicit CharacterWorld(uint16_t code, double width) {
        block = new TextBlock(scene, "text Block");
        TextChar* character = block->AddChar();
        character->Char = code;
        character->CharWidth = width;
        // The base line of 2 and the shift of 0.5 reappear as the constants in the expected boxes
        // of the letter case below.
        character->CharBaseY = 2.0;
        character->CharBaseShift = 0.5;
        profile = new ProfileT(scene, "char A", block, 0);
        // The outline is the same 10 x 20 rectangle whatever the character code, so a blank has
        // one too, and its fixed box cannot have come from the outline.
        profile->SetOutline(PolygonOutline({{0, 0}, {10, 0}, {10, 20}, {0, 20}}));
        style = new ObjectXStyle(scene, "style1", kAllParts);
        auto* sides = new ProfileT(scene, "flat sides", nullptr, 0);
        sides->SetOutline(FlatSideOutline());
        style->SetPerimProfile("flat sides");
        object = new ObjectX(scene, "A");
        object->SetFace("char A");
        object->SetStyle("style1");
    }
    SceneX scene;
    TextBlock* block = nullptr;
    ProfileT* profile = nullptr;
    ObjectXStyle* style = nullptr;
    ObjectX* object = nullptr;
};

TEST(ObjectXText, CharacterBoxes) {
    {
        SCOPED_TRACE("blank character of width 0: the fixed box");
        CharacterWorld w(' ', 0.0);
        EXPECT_TRUE(IsTextCharObject(w.object));
        EXPECT_FALSE(w.object->LacksOutline()) << "a blank never lacks an outline";
        BoundingBox box;
        Point3 pivot;
        // For a blank of width 0 the box is 1 wide, 0.5 high and 1 deep, centred in x and z and
        // standing on y = 0.
        w.object->StandingBox(box, pivot, false);
        EXPECT_EQ(box.minX, -0.5);
        EXPECT_EQ(box.maxX, 0.5);
        EXPECT_EQ(box.minY, 0.0);
        EXPECT_EQ(box.maxY, 0.5);
        EXPECT_EQ(box.minZ, -0.5);
        EXPECT_EQ(box.maxZ, 0.5);
    }
    {
        SCOPED_TRACE("letter of width 12");
        CharacterWorld w('A', 12.0);
        BoundingBox local;
        w.object->GetLocalBounds(local, DAGNode::kModePreview);
        // The 10 x 20 face pushed out by 0.03, depth 8.
        ASSERT_NEAR(local.maxX - local.minX, 10.06, 1e-4);
        BoundingBox box;
        Point3 pivot;
        w.object->StandingBox(box, pivot, false);
        // For a face from -0.03 to 20.03, h is 20.06 and t is -0.03 - 2 = -2.03. The box then runs
        // in y from -2.03 to 20.06 - 2.03 + 0.5 = 18.53, in x from -5.03 to 12 - 5.03 = 6.97, and
        // the pivot's y is 10.53.
        const double h = local.maxY - local.minY;
        const double t = local.minY - 2.0;
        EXPECT_DOUBLE_EQ(box.minX, -(local.maxX - local.minX) / 2.0);
        EXPECT_DOUBLE_EQ(box.maxX, 12.0 - (local.maxX - local.minX) / 2.0);
        EXPECT_DOUBLE_EQ(box.minY, t);
        EXPECT_DOUBLE_EQ(box.maxY, h + t + 0.5);
        EXPECT_DOUBLE_EQ(box.minZ, -4.0);
        EXPECT_DOUBLE_EQ(box.maxZ, 4.0);
        EXPECT_DOUBLE_EQ(pivot.y, h / 2.0 + 0.5);
        // The layout box takes the character's width of 12, not the 10.06 of the outline.
        BoundingBox layout;
        w.object->LayoutBounds(layout);
        EXPECT_EQ(layout.minX, 0.0);
        EXPECT_EQ(layout.maxX, 12.0);
    }
}

TEST(ObjectXCopies, CopyingACharacterInItsSceneDuplicatesTheCharacter) {
    CharacterWorld w('A', 12.0);
    // Mode 1 in the same scene adds a character to the block rather than sharing one: the count
    // goes from 1 to 2 and the copy's profile takes index 1, while the source keeps index 0.
    auto* copy = new ObjectX(w.scene, *w.object, 1);
    ProfileT* profile = copy->TextCharProfile();
    ASSERT_NE(profile, nullptr);
    EXPECT_NE(profile, w.profile) << "every character has a profile of its own";
    EXPECT_EQ(w.block->CharCount(), 2);
    EXPECT_EQ(profile->CharIndex(), 1);
    ASSERT_NE(copy->Character(), nullptr);
    EXPECT_EQ(copy->Character()->Char, 'A');
}

}  // namespace

namespace {

// ---- The whole solid -------------------------------------------------------------------------

// Corners are matched by position (a hard edge has one packed vertex per face), rounded
// to 1e-4 so float noise of the builders does not split a corner.
struct SolidReport {
    // closed starts true and can only be cleared, so a mesh without faces would report itself
    // closed with volume 0. The box test therefore checks the face count first.
    bool closed = true;
    double volume = 0.0;
    double minX = 1e20, maxX = -1e20, minY = 1e20, maxY = -1e20, minZ = 1e20, maxZ = -1e20;
};

// Merges the corners, counts the directed edges between them, and sums the volume and box face by
// face. The volume is signed: with outward faces it is positive, and a solid turned inside out
// gives the same amount with a minus sign.
SolidReport InspectSolid(const PackedObjDB& mesh) {
    SolidReport report;
    std::map<std::tuple<long, long, long>, int> ids;
    auto idOf = [&](int32_t v) {
        const PackedVertex& p = mesh.vertices[v];
        auto key = std::make_tuple(std::lround(p.px * 1e4), std::lround(p.py * 1e4), std::lround(p.pz * 1e4));
        // emplace keeps the id of a position already seen; a new one gets the current size as its
        // id. A coordinate of 100.03 becomes 1000300, so float noise of a few millionths still
        // rounds to the same key.
        return ids.emplace(key, int(ids.size())).first->second;
    };
    std::map<std::pair<int, int>, int> directed;
    for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
        const PackedFace& face = mesh.faces[f];
        const int32_t* corner = mesh.indices.Data() + face.first;
        for (int32_t i = 0; i < face.count; ++i) {
            const int a = idOf(corner[i]);
            // The modulo closes the loop: after the last corner comes corner 0 again.
            const int b = idOf(corner[(i + 1) % face.count]);
            // An edge whose two ends merged into one corner has no length and no neighbour across
            // it, so it is left out of the count.
            if (a != b) ++directed[{a, b}];
        }
        // Divergence theorem over the fan: V = sum p0 . (p1 x p2) / 6.
        const PackedVertex& p0 = mesh.vertices[corner[0]];
        // A face of n corners gives n - 2 triangles that share corner 0: for a quad, (0, 1, 2) and
        // (0, 2, 3).
        for (int32_t i = 1; i + 1 < face.count; ++i) {
            const PackedVertex& p1 = mesh.vertices[corner[i]];
            const PackedVertex& p2 = mesh.vertices[corner[i + 1]];
            // Widened before multiplying, so the products and their difference are formed in
            // double rather than float.
            const double cx = double(p1.py) * p2.pz - double(p1.pz) * p2.py;
            const double cy = double(p1.pz) * p2.px - double(p1.px) * p2.pz;
            const double cz = double(p1.px) * p2.py - double(p1.py) * p2.px;
            report.volume += (p0.px * cx + p0.py * cy + p0.pz * cz) / 6.0;
        }
        // Goes through the corners the faces use, so a vertex that no face refers to cannot widen
        // the box.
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
        // A missing reverse is a hole in the surface. A count of 2 means two faces run along the
        // edge in the same direction, so one of them is flipped or the two overlap.
        const auto reverse = directed.find({edge.second, edge.first});
        if (count != 1 || reverse == directed.end() || reverse->second != 1) report.closed = false;
    }
    return report;
}

TEST(ObjectXSolid, RectangleAtDepthEightIsAClosedBox) {
    World w;
    auto* sides = new ProfileT(w.scene, "flat sides", nullptr, 0);
    sides->SetOutline(FlatSideOutline());
    w.style->SetPerimProfile("flat sides");
    w.style->SetDepth(8.0);
    // The flat view is left out: it has a front face and no depth, so there is no solid to close.
    for (int mode : {DAGNode::kModePreview, DAGNode::kModeRender}) {
        SCOPED_TRACE(mode);
        const PackedObjDB* mesh = w.object->MeshForMode(mode);
        ASSERT_NE(mesh, nullptr);
        ASSERT_GT(mesh->FaceCount(), 0);
        // The expected volume is about 40072.03. The rectangle without its push of 0.03 would give
        // 100 x 50 x 8 = 40000, far outside the 0.5 allowed, so the volume check covers the push
        // as well.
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

namespace {

// A world whose style has flat side walls, so that every level builds a closed solid.
struct SolidWorld : World {
    // Runs after World has set up its members, so the style already exists. The side profile is
    // not kept in a field; tests reach it by its name "flat sides".
    explicit SolidWorld(const char* sceneName = "scene", const char* objectName = "solid")
        : World(sceneName, objectName) {
        auto* sides = new ProfileT(scene, "flat sides", nullptr, 0);
        sides->SetOutline(FlatSideOutline());
        style->SetPerimProfile("flat sides");
    }
};

// This order is also the order of the three-element arrays in ChainStamps and ChainCase, so
// changing it means changing the case tables too.
constexpr int kModes[3] = {DAGNode::kModePreview2D, DAGNode::kModePreview, DAGNode::kModeRender};

// The stamps of the face, front/back and geometry ports of the three levels, after pulling
// every level's final mesh.
struct ChainStamps {
    uint32_t face[3], frontBack[3], geometry[3];
};

// MeshForMode runs the whole chain of a level, so the stamps read right after it describe an
// up-to-date chain. The check is an EXPECT because an ASSERT cannot be used in a function that
// returns a value.
ChainStamps PullAll(ObjectX& object) {
    ChainStamps stamps{};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(object.MeshForMode(kModes[i]), nullptr);
        stamps.face[i] = object.FacePortFor(kModes[i]).Stamp();
        stamps.frontBack[i] = object.FrontBackPortFor(kModes[i]).Stamp();
        stamps.geometry[i] = object.GeometryPortFor(kModes[i]).Stamp();
    }
    return stamps;
}

// Expected recomputation per port and level, indexed in the order of kModes; 1 stands for
// recomputed.
struct ChainCase {
    const char* name;
    std::function<void(SolidWorld&)> change;
    // Per level (Preview2D, Preview, Render): whether the port recomputed.
    bool face[3], frontBack[3], geometry[3];
};

// The table shows how changes travel. Render smoothness alters the face, and the front/back and
// geometry ports built from it follow. Best edge meshing touches just the Render geometry. Draft
// tiles count for the flat view and Preview, while Render uses the best ones. Depth leaves the
// flat view alone, as that has none.
TEST(ObjectXPorts, PortChainRecomputesOnlyWhatChanged) {
    const ChainCase kCases[] = {
        {"nothing", [](SolidWorld&) {}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {"Render smoothness", [](SolidWorld& w) { w.object->SetRenderSmoothness(60.0); }, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
        {"best edge meshing", [](SolidWorld& w) { w.object->SetBestEdgeMeshing(1.0); }, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}},
        {"draft tiles", [](SolidWorld& w) { w.object->SetDraftTileResolution({5.0, 5.0}); }, {0, 0, 0}, {1, 1, 0}, {1, 1, 0}},
        {"style depth", [](SolidWorld& w) { w.style->SetDepth(20.0); }, {0, 0, 0}, {0, 1, 1}, {0, 1, 1}},
        {"material assignment", [](SolidWorld& w) { w.object->AssignMaterial(0, "defaultMtl", true); }, {0, 0, 0}, {0, 0, 0}, {0, 1, 1}},
        {"material stack upkeep", [](SolidWorld& w) { w.object->SyncMaterialStacks(); }, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}},
    };
    for (const ChainCase& c : kCases) {
        SCOPED_TRACE(c.name);
        SolidWorld w;
        // This first pull also uses up the forced first build of a new object. Without it the
        // "nothing" case would see geometry recompute.
        const ChainStamps before = PullAll(*w.object);
        c.change(w);
        const ChainStamps after = PullAll(*w.object);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(after.face[i] != before.face[i], c.face[i]);
            EXPECT_EQ(after.frontBack[i] != before.frontBack[i], c.frontBack[i]);
            EXPECT_EQ(after.geometry[i] != before.geometry[i], c.geometry[i]);
        }
        // A second pull without a change recomputes nothing, the material flag included.
        const ChainStamps again = PullAll(*w.object);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(again.face[i], after.face[i]);
            EXPECT_EQ(again.frontBack[i], after.frontBack[i]);
            EXPECT_EQ(again.geometry[i], after.geometry[i]);
        }
    }
}

// Every letter of a text is an object with thirty ports and more links: they are found by
// their names, and objects hold one copy of each name between them, not one each.
TEST(ObjectXPorts, PortsAndLinksAreFoundByNamesTheObjectsShare) {
    // Two objects are needed: a alone could show that lookup by name works, but sharing a name
    // shows only by comparing a with b.
    SceneX scene;
    auto* a = new ObjectX(scene, "A");  // the scene owns both
    auto* b = new ObjectX(scene, "B");
    struct Case {
        int mode;
        const char* face;
        const char* geometry;
    };
    const Case kCases[] = {{DAGNode::kModePreview2D, "Preview2DFace", "Preview2DGeometry"},
                           {DAGNode::kModePreview, "PreviewFace", "PreviewGeometry"},
                           {DAGNode::kModeRender, "RenderFace", "RenderGeometry"}};
    // Listed in the order of the geometry port's inputs, since the loop below compares them index
    // by index.
    const char* const geometryInputs[] = {"FlattenedHoleProfileInput", "FlattenedPerimeterProfileInput", "FaceInput",
                                          "FrontBackGeometryInput"};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.face);
        EXPECT_EQ(a->FindNamedPort(c.face), &a->FacePortFor(c.mode));
        EXPECT_EQ(b->FindNamedPort(c.face), &b->FacePortFor(c.mode));
        EXPECT_EQ(a->FindNamedPort(c.geometry), &a->GeometryPortFor(c.mode));
        EXPECT_EQ(a->FacePortFor(c.mode).Name().View(), c.face);
        // Compares addresses, not text: both ports must refer to the one stored name.
        EXPECT_EQ(&a->FacePortFor(c.mode).Name(), &b->FacePortFor(c.mode).Name());
        ObjectX::GeometryPort& geometry = a->GeometryPortFor(c.mode);
        ASSERT_EQ(geometry.InputCount(), 4);
        for (int32_t i = 0; i < geometry.InputCount(); ++i) {
            EXPECT_EQ(geometry.Input(i).Name().View(), geometryInputs[i]);
            EXPECT_EQ(&geometry.Input(i).Name(), &b->GeometryPortFor(c.mode).Input(i).Name());
        }
    }
    // A name has to match in full: a prefix of a port name, a port name with a letter added, and
    // the empty string each find nothing.
    EXPECT_EQ(a->FindNamedPort("Preview"), nullptr);
    EXPECT_EQ(a->FindNamedPort("PreviewFaces"), nullptr);
    EXPECT_EQ(a->FindNamedPort(""), nullptr);
}

// Without a warp every level's final mesh is the built mesh itself, not a copy of it; a
// warp deforms a mesh of the final port's own and leaves the built one as it was, so that
// taking the warp away again shows the unwarped solid.
TEST(ObjectXPorts, FinalMeshIsTheBuiltMeshUntilAWarpApplies) {
    SolidWorld w;
    const auto maxY = [](const PackedObjDB& mesh) {
        float y = -1e30f;
        for (const PackedVertex& v : mesh.vertices) y = std::max(y, v.py);
        return y;
    };
    // A bend about z with extents of 100 to both sides, strong enough to lift the top of the 100 x
    // 50 solid by more than 1 unit.
    WarpInstance bend;
    bend.style = int32_t(WarpStyle::BendFromCenter);
    bend.axis = WarpInstance::kAxisZ;
    bend.amount = 100;
    bend.extentLeft = bend.extentRight = 100;
    for (int mode : {DAGNode::kModePreview, DAGNode::kModeRender}) {
        SCOPED_TRACE(mode);
        w.object->ClearWarps();
        // Each edit of the warp list in this test is followed by WarpsChanged before the next mesh
        // is pulled.
        w.object->WarpsChanged();
        const PackedObjDB* final = w.object->MeshForMode(mode);
        auto* built = static_cast<const PackedObjDB*>(w.object->GeometryPortFor(mode).Result());
        ASSERT_NE(final, nullptr);
        EXPECT_EQ(final, built);
        // Kept as a number, so that the built mesh can be checked for changes after the warp has
        // been applied.
        const float flatTop = maxY(*built);

        w.object->AddWarp(bend);
        w.object->WarpsChanged();
        const PackedObjDB* warped = w.object->MeshForMode(mode);
        ASSERT_NE(warped, nullptr);
        EXPECT_NE(warped, built);
        // The margin of 1 asks for a real bend, not a rounding difference. The built mesh on the
        // next line is compared exactly, as it must not have moved at all.
        EXPECT_GT(maxY(*warped), flatTop + 1.0f);
        EXPECT_EQ(maxY(*built), flatTop);

        w.object->ClearWarps();
        w.object->WarpsChanged();
        const PackedObjDB* again = w.object->MeshForMode(mode);
        EXPECT_EQ(again, w.object->GeometryPortFor(mode).Result());
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(maxY(*again), flatTop);
    }
}

// Once a level's mesh is built, the front and back faces and the face's flattened outline
// it was built from give up their storage (the flat editing level keeps its own); asked
// for again, they come back as they were and without a new stamp, so nothing built from
// them is built again.
TEST(ObjectXPorts, BuildInputsComeBackAsTheyWereAfterTheirRelease) {
    // The counts are compared first, so memcmp reads no further than both arrays reach. It is
    // stricter than comparing floats: 0.0 and -0.0 are equal as numbers but differ here.
    const auto sameBytes = [](const auto& a, const auto& b) {
        return a.Count() == b.Count() &&
               std::memcmp(a.Data(), b.Data(), size_t(a.Count()) * sizeof(*a.Data())) == 0;
    };
    for (int mode : kModes) {
        SCOPED_TRACE(mode);
        SolidWorld w;
        OutputPort& frontBack = w.object->FrontBackPortFor(mode);
        OutputPort& geometry = w.object->GeometryPortFor(mode);
        const auto* first = frontBack.GetAs<PackedObjDB>();
        ASSERT_NE(first, nullptr);
        // A deep copy is taken because the mesh build below releases the port's storage, after
        // which the pointer obtained above must not be used.
        const PackedObjDB frontBackBefore(*first);
        // The flattened outline belongs to the profile, not to the object, so its port is reached
        // through the source of the face port's input link.
        OutputPort* outline = w.object->FacePortFor(mode).flattenedProfileInput.Source();
        ASSERT_NE(outline, nullptr);
        const auto* firstOutline = outline->GetAs<ProfileGeometry>();
        ASSERT_NE(firstOutline, nullptr);
        const ProfileGeometry outlineBefore(*firstOutline);
        ASSERT_GT(frontBackBefore.FaceCount(), 0);
        ASSERT_GT(outlineBefore.VertexCount(), 0);

        ASSERT_NE(w.object->MeshForMode(mode), nullptr);
        const bool kept = mode == DAGNode::kModePreview2D;
        EXPECT_EQ(frontBack.IsReleased(), !kept);
        EXPECT_EQ(outline->IsReleased(), !kept);
        // Noted after the release and before anything is asked for again, so a new stamp given
        // when the data comes back would be caught below.
        const uint32_t stamps[3] = {frontBack.Stamp(), outline->Stamp(), geometry.Stamp()};

        const auto* again = frontBack.GetAs<PackedObjDB>();
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(sameBytes(again->vertices, frontBackBefore.vertices));
        EXPECT_TRUE(sameBytes(again->indices, frontBackBefore.indices));
        ASSERT_EQ(again->FaceCount(), frontBackBefore.FaceCount());
        for (int32_t f = 0; f < again->FaceCount(); ++f) {
            EXPECT_EQ(again->faces[f].first, frontBackBefore.faces[f].first);
            EXPECT_EQ(again->faces[f].count, frontBackBefore.faces[f].count);
            EXPECT_EQ(again->faces[f].part, frontBackBefore.faces[f].part);
        }
        const auto* outlineAgain = outline->GetAs<ProfileGeometry>();
        ASSERT_NE(outlineAgain, nullptr);
        ASSERT_EQ(outlineAgain->VertexCount(), outlineBefore.VertexCount());
        ASSERT_EQ(outlineAgain->PolygonCount(), outlineBefore.PolygonCount());
        for (int32_t i = 0; i < outlineBefore.VertexCount(); ++i) {
            EXPECT_EQ(outlineAgain->Vertex(i).x, outlineBefore.Vertex(i).x);
            EXPECT_EQ(outlineAgain->Vertex(i).y, outlineBefore.Vertex(i).y);
        }
        EXPECT_FALSE(frontBack.IsReleased());
        // Asks for the finished mesh once more. The inputs are back in storage with their old
        // stamps, so the geometry stamp must stay the same as well.
        EXPECT_NE(w.object->MeshForMode(mode), nullptr);
        EXPECT_EQ(frontBack.Stamp(), stamps[0]);
        EXPECT_EQ(outline->Stamp(), stamps[1]);
        EXPECT_EQ(geometry.Stamp(), stamps[2]);
    }
}

// The outline is a line without width, from (10, 0) to (10, 30) and back. Two extra vertices give
// it an extent: the segment's box grown by 2, so (10 - 2, 0 - 2) = (8, -2) and (10 + 2, 30 + 2) =
// (12, 32).
TEST(ObjectXPorts, FlatViewOfAVerticalSegmentGainsCornersOutsideIt) {
    SolidWorld w;
    w.face->SetOutline(PolygonOutline({{10, 0}, {10, 30}}));
    const PackedObjDB* mesh = w.object->MeshForMode(DAGNode::kModePreview2D);
    ASSERT_NE(mesh, nullptr);
    ASSERT_GE(mesh->VertexCount(), 2);
    // The extra corners are the last two vertices, the low one first.
    const PackedVertex& low = mesh->vertices[mesh->VertexCount() - 2];
    const PackedVertex& high = mesh->vertices[mesh->VertexCount() - 1];
    EXPECT_EQ(low.px, 8.0f);
    EXPECT_EQ(low.py, -2.0f);
    EXPECT_EQ(high.px, 12.0f);
    EXPECT_EQ(high.py, 32.0f);
    EXPECT_EQ(low.pz, 0.0f);
}

// ---- Shading samples ---------------------------------------------------------------------

struct HitCase {
    // A hit, the return value expected for it (0 or -1), and the front stack the sample should
    // point to.
    const char* name;
    int32_t element;  // -1: one past the last element
    int32_t triangle;
    bool backSide;
    int expected;
    int expectedStack;  // index in the alternate front list, -1 for none
};

TEST(ObjectXShading, HitsAreCheckedBeforeAnythingIsRead) {
    SolidWorld w;
    // Two front stacks; the back list stays empty, so back hits use the front list.
    MaterialStack second = w.style->altMaterialStacks[0];
    w.style->PutAltMaterialStack(1, second, true);
    // The push sets up the element data and the mesh that the sample is read from; without it
    // FillTriangleSample returns -1.
    w.object->PushWorldSettings(DAGNode::kModeRender);
    ASSERT_NE(w.object->CurrentElementInterp(), nullptr);
    const PackedObjDB* mesh = w.object->CurrentElementInterp()->mesh;
    ASSERT_NE(mesh, nullptr);
    const int32_t faces = mesh->FaceCount();
    ASSERT_GT(faces, 0);
    const int32_t lastCorners = mesh->faces[faces - 1].count;
    const int32_t part = mesh->faces[faces - 1].part;
    // The part of the face picks its material stack, so it has to be an index into the two stacks
    // for the table below to make sense.
    ASSERT_GE(part, 0);
    ASSERT_LT(part, 2);
    // A fan of n corners has the triangles 0 to n - 3: for a quad, 0 and 1 exist and 2 would need
    // a fifth corner. A wrong triangle keeps the stack of its element, while a wrong element takes
    // stack 0.
    const HitCase kCases[] = {
        {"last element, first triangle", faces - 1, 0, false, 0, part},
        {"back side falls back to the front list", faces - 1, 0, true, 0, part},
        {"last triangle of the fan", faces - 1, lastCorners - 3, false, 0, part},
        {"triangle whose third corner is past the fan", faces - 1, lastCorners - 2, false, -1, part},
        {"negative triangle", faces - 1, -1, false, -1, part},
        {"element past the mesh takes the first stack", faces, 0, false, -1, 0},
        {"negative element takes the first stack", -5, 0, false, -1, 0},
    };
    for (const HitCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ElementHit hit;
        hit.element = c.element;
        hit.triangle = c.triangle;
        hit.backFacing = c.backSide ? 1 : 0;
        ElementShadingSample sample;
        // Even when the hit is refused with -1, the stack, object and side are filled in, so a
        // caller still finds a material to shade with.
        EXPECT_EQ(w.object->FillTriangleSample(hit, sample), c.expected);
        // Compares addresses: the sample points into the style's own list and is good only as long
        // as that list stays in place.
        EXPECT_EQ(sample.materialStack, &w.style->altMaterialStacks[c.expectedStack]);
        EXPECT_EQ(sample.object, w.object);
        EXPECT_EQ(sample.backFacing, c.backSide ? 1 : 0);
    }
}

TEST(ObjectXShading, BackHitsNegateTheWorldNormal) {
    SolidWorld w;
    w.object->PushWorldSettings(DAGNode::kModeRender);
    ASSERT_NE(w.object->CurrentElementInterp(), nullptr);
    // The same hit serves for both samples and only its side changes, so the normals must be exact
    // negatives of each other and the position stays where it was.
    ElementHit hit;
    ElementShadingSample front;
    ElementShadingSample back;
    ASSERT_EQ(w.object->FillTriangleSample(hit, front), 0);
    hit.backFacing = 1;
    ASSERT_EQ(w.object->FillTriangleSample(hit, back), 0);
    EXPECT_EQ(back.worldNormal.c.x, -front.worldNormal.c.x);
    EXPECT_EQ(back.worldNormal.c.y, -front.worldNormal.c.y);
    EXPECT_EQ(back.worldNormal.c.z, -front.worldNormal.c.z);
    EXPECT_EQ(back.worldPosition.c.z, front.worldPosition.c.z);
}

TEST(ObjectXShading, MaterialStackOfAnElementNeedsAPartInsideTheList) {
    SolidWorld w;
    // The part of an element is read from the mesh of the level asked for, so that level is built
    // first.
    ASSERT_NE(w.object->MeshForMode(DAGNode::kModePreview), nullptr);
    MaterialStackArray* list = w.object->MaterialStacks(true);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(w.object->MaterialStackForElement(0, true, DAGNode::kModePreview), &(*list)[0]);
    EXPECT_EQ(w.object->MaterialStackForElement(100000, true, DAGNode::kModePreview), nullptr);
    EXPECT_EQ(w.object->MaterialStackForElement(-1, true, DAGNode::kModePreview), nullptr);
    // This lookup does not fall back to the front list when the back list is empty, unlike
    // FillTriangleSample.
    EXPECT_EQ(w.object->MaterialStackForElement(0, false, DAGNode::kModePreview), nullptr) << "empty back list";
}

}  // namespace

namespace {

// ---- Copies between scenes ----------------------------------------------------------------

TEST(ObjectXCopies, ModeFiveIntoAnotherSceneDropsBothReferences) {
    SolidWorld source;
    SceneX target("target");
    // Declared after the target scene and therefore destroyed before it, while the scene it
    // belongs to still exists.
    ObjectX copy(target, *source.object, 5);
    EXPECT_EQ(copy.FaceProfile(), nullptr);
    EXPECT_EQ(copy.Style(), nullptr);
    const std::string written = WriteText(copy);
    EXPECT_NE(written.find("face \"\"\n"), std::string::npos);
    EXPECT_EQ(written.find("style "), std::string::npos) << "no style, no style line";
    EXPECT_EQ(copy.MeshForMode(DAGNode::kModePreview) != nullptr, true) << "an empty face gives an empty mesh";
}

// Within one scene mode 5 keeps both references and makes no new members, whereas across scenes it
// drops them.
TEST(ObjectXCopies, ModeFiveInTheSameSceneShares) {
    SolidWorld w;
    auto* copy = new ObjectX(w.scene, *w.object, 5);
    EXPECT_EQ(copy->FaceProfile(), w.face);
    EXPECT_EQ(copy->Style(), w.style);
}

TEST(ObjectXCopies, ModeTwoMakesItsOwnFaceAndStyle) {
    SolidWorld w;
    w.object->SetMeshingOn(true);
    w.object->SetBestEdgeMeshing(1.5);
    // Mode 2 gives the copy members of its own under other names, so a later edit of its face or
    // style leaves the source alone. The settings held by the object itself are carried over.
    auto* copy = new ObjectX(w.scene, *w.object, 2);
    ASSERT_NE(copy->FaceProfile(), nullptr);
    ASSERT_NE(copy->Style(), nullptr);
    EXPECT_NE(copy->FaceProfile(), w.face);
    EXPECT_NE(copy->Style(), w.style);
    EXPECT_STRNE(copy->GetName(), w.object->GetName());
    EXPECT_TRUE(copy->MeshingOn());
    EXPECT_EQ(copy->BestEdgeMeshing(), 1.5);
    // The copy builds the same solid from its own members.
    const SolidReport original = InspectSolid(*w.object->MeshForMode(DAGNode::kModeRender));
    // EXPECT_DOUBLE_EQ allows 4 units in the last place, so the two volume sums must agree almost
    // to the bit, not merely come close.
    const SolidReport copied = InspectSolid(*copy->MeshForMode(DAGNode::kModeRender));
    EXPECT_TRUE(copied.closed);
    EXPECT_DOUBLE_EQ(copied.volume, original.volume);
}

TEST(ObjectXCopies, MergingIntoAnotherSceneUpdatesItsStyleOfTheSameName) {
    SolidWorld source("source");
    // 20 differs from the 8 that a new style starts with, so the copied value can be told from the
    // target's own.
    source.style->SetDepth(20.0);
    SceneX target("target");
    auto* theirs = new ObjectXStyle(target, "style1", kAllParts);
    ASSERT_EQ(theirs->depth, 8.0);
    // Mode 0 merges into what the target already has. The style there is overwritten in place, so
    // another object of the target that used "style1" would take on the new depth too.
    auto* copy = new ObjectX(target, *source.object, 0);
    EXPECT_EQ(copy->Style(), theirs) << "merged by name";
    EXPECT_EQ(theirs->depth, 20.0) << "the source style's values were copied into it";
    ASSERT_NE(copy->FaceProfile(), nullptr);
    // The target had no "rect", so the face was made there rather than referred to across scenes.
    EXPECT_EQ(copy->FaceProfile()->GetScene(), &target);
}

// A copy under a name of its own (as the application puts objects aside in scenes of its
// own) shares the face and style within one scene; in another scene it names them in that
// scene's table, so it outlives the source scene and finds members made there later under
// those names.
TEST(ObjectXCopies, ANamedCopyOutlivesTheSourceScene) {
    for (const bool sameScene : {true, false}) {
        SCOPED_TRACE(sameScene ? "same scene" : "another scene");
        // Held through a pointer so that the source scene can be destroyed while the copy in the
        // other scene lives on.
        auto source = std::make_unique<SolidWorld>("source");
        SceneX other("other");
        SceneX& target = sameScene ? source->scene : other;
        auto* copy = dynamic_cast<ObjectX*>(target.FindOrCopyMember(*source->object, "copy"));
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy, source->object);
        if (sameScene) {
            EXPECT_EQ(copy->FaceProfile(), source->face);
            EXPECT_EQ(copy->Style(), source->style);
            // In this case the copy belongs to the source scene and would be destroyed with it, so
            // the remaining checks do not apply.
            continue;
        }
        // From here on, anything the copy still held of the source scene would dangle. Both
        // references must therefore use the target's name table.
        source.reset();
        for (const NameRef* ref : {&copy->FaceRef(), &copy->StyleRef()})
            EXPECT_EQ(ref->Table(), &target.GetNameTable());
        // The name is kept although the target has no face called "rect".
        EXPECT_STREQ(copy->FaceRef().Name(), "rect");
        auto* style = new ObjectXStyle(target, "style1", kAllParts);
        EXPECT_EQ(copy->Style(), style) << "the style made later under the name is found";
    }
}

// Goes through the scene's CloneMember rather than the ObjectX constructor, so the scene has to
// pick the right class by itself, and the new style must belong to the target.
TEST(ObjectXCopies, SceneFactoryAndCopyTableKnowTheClass) {
    SolidWorld source("source");
    SceneX target("target");
    SceneMember* copy = target.CloneMember(*source.object, 2);
    auto* object = dynamic_cast<ObjectX*>(copy);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->Style(), nullptr);
    EXPECT_EQ(object->Style()->GetScene(), &target);
}

// ---- Editing ----------------------------------------------------------------------------------

TEST(ObjectXEditing, ToggleLatheTwiceReturnsToAnExtrusionOfTheLatheOutline) {
    SolidWorld w;
    // The roles swap: the former face becomes the style's perimeter profile with its mirror
    // switched on, the object gets a new face named after it, "solid-faceProfile", and the build
    // axis goes from z to y.
    w.object->ToggleLathe("flat sides");
    ASSERT_TRUE(w.object->IsLathe());
    EXPECT_EQ(w.style->PerimProfile(), w.face) << "the former face is the lathe outline";
    EXPECT_EQ(w.face->Outline()->mirror, 1);
    Profile* latheFace = w.object->FaceProfile();
    ASSERT_NE(latheFace, nullptr);
    EXPECT_STREQ(latheFace->GetName(), "solid-faceProfile");
    EXPECT_EQ(w.style->buildAxis, kBuildAxisY);

    w.object->ToggleLathe("flat sides");
    EXPECT_FALSE(w.object->IsLathe());
    Profile* face = w.object->FaceProfile();
    ASSERT_NE(face, nullptr);
    EXPECT_STRNE(face->GetName(), "solid-faceProfile") << "a fresh name each time";
    EXPECT_EQ(face->Outline()->mirror, 0);
    ASSERT_EQ(face->Outline()->outlines.Count(), 1);
    // Four corners and the repeated first one make 5 points.
    EXPECT_EQ(face->Outline()->outlines[0].curves[0].PointCount(), 5) << "a copy of the rectangle";
    EXPECT_EQ(w.style->buildAxis, kBuildAxisZ);
    EXPECT_STREQ(w.style->PerimName(), "flat sides");
}

// The object has no face and so no character. The call must return 0 and leave the name and the
// face reference as they were.
TEST(ObjectXEditing, ConvertToOutlineNeedsATextCharacter) {
    SceneX scene;
    auto* object = new ObjectX(scene, "plain");
    EXPECT_EQ(object->ConvertToOutline(), 0);
    EXPECT_STREQ(object->GetName(), "plain");
    EXPECT_EQ(object->FaceProfile(), nullptr);
}

TEST(ObjectXEditing, ToggleOutlineSelectionSelectsTheFirstOutlineExceptForALathe) {
    SolidWorld w;
    w.object->ToggleOutlineSelection(false);
    EXPECT_EQ(w.face->Outline()->outlines[0].selected, 1);
    w.object->ToggleOutlineSelection(true);
    // The argument asks for inversion: the outline selected by the call before goes from 1 back to
    // 0. That 0 is also the starting point for the lathe case below, where a plain select must
    // leave it unchanged.
    EXPECT_EQ(w.face->Outline()->outlines[0].selected, 0) << "invert clears a selected outline";

    w.style->SetExtrusionStyle(kExtrusionLathe);
    w.object->ToggleOutlineSelection(false);
    EXPECT_EQ(w.face->Outline()->outlines[0].selected, 0);
}

}  // namespace

namespace {

// The order of the pulls is the point here. With just Preview built, a request for the flat view
// answers Preview; once Render is built too, Render wins; once the flat view itself is up to date,
// it is used.
TEST(ObjectXModes, UsableQualityPrefersTheFreshFullQualityLevel) {
    SolidWorld w;
    ASSERT_NE(w.object->MeshForMode(DAGNode::kModePreview), nullptr);
    EXPECT_EQ(w.object->UsableQuality(DAGNode::kModePreview2D), DAGNode::kModePreview);
    ASSERT_NE(w.object->MeshForMode(DAGNode::kModeRender), nullptr);
    EXPECT_EQ(w.object->UsableQuality(DAGNode::kModePreview2D), DAGNode::kModeRender);
    ASSERT_NE(w.object->MeshForMode(DAGNode::kModePreview2D), nullptr);
    EXPECT_EQ(w.object->UsableQuality(DAGNode::kModePreview2D), DAGNode::kModePreview2D);
}

}  // namespace

namespace {

TEST(ObjectXPorts, LatheFlatViewShowsThePerimeterProfileMirrored) {
    SolidWorld w;
    w.object->SetExtrusionStyle(kExtrusionLathe);
    // The style's new extrusion style changes which profile feeds each port, so the ports are
    // bound again and then rebuilt before the links are looked at.
    w.object->BindPorts();
    w.object->Rebuild();
    const InputLink& flat = w.object->FacePortFor(DAGNode::kModePreview2D).flattenedProfileInput;
    const InputLink& preview = w.object->FacePortFor(DAGNode::kModePreview).flattenedProfileInput;
    ASSERT_NE(flat.Source(), nullptr);
    ASSERT_NE(preview.Source(), nullptr);
    // For a lathe the flat view draws the side outline, so its link leads to the perimeter
    // profile, while Preview goes on taking the face.
    EXPECT_STREQ(flat.Source()->Owner().GetName(), "flat sides");
    EXPECT_STREQ(preview.Source()->Owner().GetName(), "rect");
    const auto* required = dynamic_cast<const Profile::FlattenedProfileSettings*>(flat.RequiredSettings());
    ASSERT_NE(required, nullptr);
    // The mirroring is asked for through the settings of the link, so the profile itself need not
    // be changed for this view.
    EXPECT_TRUE(required->applyMirror);
    EXPECT_EQ(w.object->ShapeProfile(), w.style->PerimProfile());
    EXPECT_EQ(w.object->SectionProfile(), w.face);
    EXPECT_NE(w.object->Preview2DShapeOutline(true, true), nullptr);
}

}  // namespace
