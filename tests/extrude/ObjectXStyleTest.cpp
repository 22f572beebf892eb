/*
 * Checks ObjectXStyle through its scene text, its setters, its material stacks and its ports. Text
 * tests write a style with WriteText, read the block into a fresh style through Reload or
 * ReadText, and compare either the text or the fields. Other tests build a small scene with
 * profiles, materials or objects and watch what a change to the style does to them. Members are
 * created with new and left to their scene. Tests that need the bevel library build it when it is
 * not there yet, so they do not depend on an earlier test.
 */
#include "extrude/ObjectXStyle.h"

#include "extrude/ObjectX.h"
#include "extrude/ProfileL.h"
#include "extrude/ProfileProperty.h"
#include "extrude/ProfileT.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"
#include "scene/BuiltinBevelScene.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using tolbtest::ReadText;
using tolbtest::WriteText;

// An extruded object that counts how often its style makes it rebuild.
class CountingObjectX : public ObjectX {
public:
    CountingObjectX(SceneX& scene, const char* name) : ObjectX(scene, name) {}
    // Counts first and then forwards to the base, so the object still does its real rebuild and
    // the count does not depend on how that goes.
    void Rebuild() override {
        ++rebuilds;
        ObjectX::Rebuild();
    }
    // Public so that a test can set it back to zero between steps and read the rebuilds of one
    // change alone.
    int rebuilds = 0;
};

// One open straight outline from (0, 0) to (3, 4): flattened, a polygon of length 5.
InputProfile2 StraightBevelOutline() {
    Curve2 curve;
    curve.type = Curve2::Linear;
    curve.points.Append(CurvePoint::FromPoint({0, 0}));
    curve.points.Append(CurvePoint::FromPoint({3, 4}));
    CompositeCurve2 outline;
    // Left open so that the single segment is the whole outline: its length is sqrt(3*3 + 4*4) =
    // 5, the value the port test compares against.
    outline.closed = 0;
    outline.curves.Append(curve);
    InputProfile2 profile;
    profile.outlines.Append(outline);
    return profile;
}

// The style's block read into a fresh style of another scene.
struct Reloaded {
    // Declared before the style because members are initialised in declaration order and the
    // style's initialiser needs a finished scene.
    SceneX scene{"reloaded"};
    // A plain pointer, since the scene owns its members; it is valid as long as this struct lives.
    ObjectXStyle* style = new ObjectXStyle(scene, "incoming", kAllParts);
    tolbtest::ReadOutcome outcome;
};

// Returned on the heap because the style was built with a reference to the scene inside the
// struct, which therefore has to stay at one address. The read's outcome is handed back unchecked,
// as some callers expect failures.
std::unique_ptr<Reloaded> Reload(const std::string& text) {
    auto r = std::make_unique<Reloaded>();
    r->outcome = ReadText(*r->style, text);
    return r;
}

// A material member (kind 8) for the tests; stacks only need its name and kind.
class TestMaterial : public SceneMember {
public:
    TestMaterial(SceneX& scene, const char* name) : SceneMember(scene, kKindMaterial, name) {}
    int32_t GetKind() const override { return kKindMaterial; }
    NameTable* CommandTable() const override { return nullptr; }
    const char* ClassName() const override { return "TestMaterial"; }
    void MarkChanged() override { SetChanged(true); }
};

// Two open outlines: a bevel profile with two rows.
InputProfile2 TwoBevelOutlines() {
    // The second outline is a copy of the first, so tests of row counts depend on the number of
    // outlines and not on their shape.
    InputProfile2 profile = StraightBevelOutline();
    profile.outlines.Append(profile.outlines[0]);
    return profile;
}

// ---- Scene-text round trips --------------------------------------------------------

struct RoundTripCase {
    const char* name;
    // Runs on the source style before the first write.
    std::function<void(ObjectXStyle&)> setUp;
    // Runs on the reloaded style, so it sees only what came through the text.
    std::function<void(ObjectXStyle&)> check;
};

// Writes a style, reads the text into another scene and writes again. Equal texts alone would also
// result if a value were left out of both writes, so each case also checks the fields of the
// reloaded style.
TEST(ObjectXStyle, WrittenReadAndWrittenAgainIsByteIdentical) {
    const RoundTripCase kCases[] = {
        {"defaults", [](ObjectXStyle&) {},
         [](ObjectXStyle& s) {
             // A default style carries one front stack, and reading it back must neither add a
             // second nor reserve room for one.
             EXPECT_EQ(s.materialStacks.Count(), 1);
             EXPECT_EQ(s.materialStacks.Capacity(), 1);
             EXPECT_EQ(s.altMaterialStacks.Capacity(), 1);
             EXPECT_EQ(s.backMaterialStacks.Count(), 0);
         }},
        {"plain extrusion keeps caps and build angles",
         [](ObjectXStyle& s) {
             // The kind stays plain here. Caps and build angles that differ from their defaults
             // must still be written, although the style is no lathe.
             s.SetHeadCapType(kCapRounded);
             s.SetTailCapScale(12.5);
             s.SetBuildAxis(kBuildAxisX);
             s.SetBuildAngleEnd(180.0);
         },
         [](ObjectXStyle& s) {
             EXPECT_FALSE(s.IsLathe());
             EXPECT_EQ(s.headCapType, kCapRounded);
             EXPECT_EQ(s.tailCapScale, 12.5);
             EXPECT_EQ(s.buildAxis, kBuildAxisX);
             EXPECT_EQ(s.buildAngleEnd, 180.0);
         }},
        {"back-side stacks survive",
         [](ObjectXStyle& s) {
             // The item serves only as a source of a reference to the default material, which the
             // check below finds again as defaultMtl.
             MaterialStackItem item(*s.GetScene());
             MaterialStack stack;
             stack.AppendDefaultItem().SetMaterial(item.MaterialRef());
             stack.AppendDefaultItem().SetMaterial(item.MaterialRef());
             // Storing at index 2 of an empty list makes it three long; the check expects the
             // skipped entries to be stacks without items.
             ASSERT_TRUE(s.PutMaterialStack(2, stack, false));
         },
         [](ObjectXStyle& s) {
             ASSERT_EQ(s.backMaterialStacks.Count(), 3);
             EXPECT_EQ(s.backMaterialStacks[0].ItemCount(), 0);
             EXPECT_EQ(s.backMaterialStacks[2].ItemCount(), 2);
             EXPECT_STREQ(s.backMaterialStacks[2].GetItem(1)->MaterialName(), "defaultMtl");
             // The alternate lists the renderer samples are derived from the saved ones.
             ASSERT_EQ(s.altBackMaterialStacks.Count(), 3);
             EXPECT_TRUE(s.altBackMaterialStacks[2].Equals(s.backMaterialStacks[2]));
         }},
        {"front stacks past the first come back in order",
         [](ObjectXStyle& s) {
             MaterialStackItem item(*s.GetScene());
             MaterialStack stack;
             stack.AppendDefaultItem().SetMaterial(item.MaterialRef());
             // The higher index goes first, so the list grows once, from one entry to four, and
             // index 1 is then filled inside it. The stack gains an item before each store: index
             // 3 gets two items and index 1 gets three.
             for (int32_t index : {3, 1}) {
                 stack.AppendDefaultItem().SetMaterial(item.MaterialRef());
                 ASSERT_TRUE(s.PutMaterialStack(index, stack, true));
             }
         },
         [](ObjectXStyle& s) {
             ASSERT_EQ(s.materialStacks.Count(), 4);
             // Index 0 is the default stack with one item, 1 and 3 hold what was stored, and 2 is
             // the gap that nothing filled, which must come back empty and not be skipped.
             const int32_t items[] = {1, 3, 0, 2};
             for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(s.materialStacks[i].ItemCount(), items[i]) << i;
             // The read list is as long as the file makes it.
             EXPECT_EQ(s.materialStacks.Capacity(), 4);
             ASSERT_EQ(s.altMaterialStacks.Count(), 4);
             EXPECT_TRUE(s.altMaterialStacks[3].Equals(s.materialStacks[3]));
         }},
        {"lathe with separate hole values",
         [](ObjectXStyle& s) {
             s.SetExtrusionStyle(kExtrusionLathe);
             s.SetTrackProfile(false);
             // Has to come before the hole scale is set, because a hole that tracks the
             // perimeter's scale ignores SetHoleXScale.
             s.SetTrackXScale(false);
             s.SetHoleXScale(0.5);
             s.SetMitreMethod(1);
             s.SetPartFlag(false, kPartBack);
             s.SetDepth(3.25);
         },
         [](ObjectXStyle& s) {
             EXPECT_TRUE(s.IsLathe());
             EXPECT_EQ(s.trackProfile, 0);
             // Nothing in the set-up names the properties: turning off the tracking of the profile
             // turns off theirs as well.
             EXPECT_EQ(s.trackProperties, 0);
             EXPECT_EQ(s.holeXScale, 0.5);
             EXPECT_EQ(s.MitreMethod(), 1);
             // SetPartFlag with false clears the given bit and leaves the other parts switched on.
             EXPECT_EQ(s.PartFlags(), kAllParts & ~kPartBack);
             EXPECT_EQ(s.depth, 3.25);
         }},
    };
    for (const RoundTripCase& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        auto* style = new ObjectXStyle(scene, "styleA", kAllParts);
        c.setUp(*style);
        const std::string first = WriteText(*style);
        auto reloaded = Reload(first);
        EXPECT_EQ(reloaded->outcome.failures, 0);
        EXPECT_TRUE(reloaded->outcome.closed);
        // The two styles were built under different names, so this also requires that the written
        // block does not depend on the name the reading style started with.
        EXPECT_EQ(WriteText(*reloaded->style), first);
        c.check(*reloaded->style);
    }
}

// The counterpart of the round trip with caps and angles set: while these values are at their
// defaults their keys stay out of the text, and so does the block for the back stacks when there
// are none.
TEST(ObjectXStyle, DefaultLatheValuesAreNotWrittenForAPlainExtrusion) {
    SceneX scene;
    auto* style = new ObjectXStyle(scene, "plain", kAllParts);
    const std::string text = WriteText(*style);
    EXPECT_EQ(text.find("headCapType"), std::string::npos);
    EXPECT_EQ(text.find("buildAngleEnd"), std::string::npos);
    EXPECT_EQ(text.find("backMaterialStacks"), std::string::npos);
}

// ---- Reading single keys -----------------------------------------------------------

struct KeyCase {
    const char* name;
    // Placed between the begin and end lines of an otherwise empty block, so the remaining fields
    // keep their defaults.
    const char* lines;
    std::function<void(const ObjectXStyle&)> check;
};

TEST(ObjectXStyle, KeysReadAsTheirTablesSay) {
    const KeyCase kCases[] = {
        {"old lathe name", "extrusionStyle \"ExtrusionDravLong\"",
         [](const ObjectXStyle& s) { EXPECT_EQ(s.extrusionStyle, kExtrusionLathe); }},
        {"unknown kind", "extrusionStyle \"Spiral\"",
         [](const ObjectXStyle& s) { EXPECT_EQ(s.extrusionStyle, kExtrusionPlain); }},
        {"unknown axis reads as Y", "buildAxis Q", [](const ObjectXStyle& s) { EXPECT_EQ(s.buildAxis, kBuildAxisY); }},
        {"cap names are case-sensitive", "headCapType rounded",
         [](const ObjectXStyle& s) { EXPECT_EQ(s.headCapType, kCapNone); }},
        {"cap name", "tailCapType NotchedTail",
         [](const ObjectXStyle& s) { EXPECT_EQ(s.tailCapType, kCapNotchedTail); }},
        {"part switch off", "holePart off",
         [](const ObjectXStyle& s) { EXPECT_EQ(s.PartFlags(), kAllParts & ~kPartHole); }},
        {"mitre", "mitreMethod complex", [](const ObjectXStyle& s) { EXPECT_EQ(s.MitreMethod(), 1); }},
    };
    for (const KeyCase& c : kCases) {
        SCOPED_TRACE(c.name);
        auto r = Reload(std::string("begin ObjectXStyle\n") + c.lines + "\nend ObjectXStyle\n");
        // Holds for the unknown names too: a kind, axis or cap that is not in its table falls back
        // to a default value and does not count as a failed line.
        EXPECT_EQ(r->outcome.failures, 0);
        c.check(*r->style);
    }
}

// Such a file does not come back byte for byte. ExtrusionDravLong is understood when read, but the
// style keeps only the kind and writes the one current name for it.
TEST(ObjectXStyle, WritesALatheReadUnderItsOldNameUnderTheCurrentName) {
    auto r = Reload("begin ObjectXStyle\nextrusionStyle \"ExtrusionDravLong\"\nend ObjectXStyle\n");
    EXPECT_NE(WriteText(*r->style).find("extrusionStyle \"ExtrusionDravLathe\""), std::string::npos);
}

// ---- Damaged material indices --------------------------------------------------------

TEST(ObjectXStyle, BadStackIndicesFromAFileAreRefusedWithoutGrowingTheLists) {
    // Covers the ways an index can be bad (negative, far too large, not a number) in each place
    // one is read: the single material lines, a stack block, and a stack inside the list of back
    // stacks.
    const char* kLines[] = {
        "material -1 defaultMtl",
        "material 2147483647 defaultMtl",
        "backMaterial -7 defaultMtl",
        "backMaterial 100000 defaultMtl",
        "begin MaterialStack -3\nend MaterialStack",
        "begin MaterialStack 99999999\nend MaterialStack",
        "begin MaterialStack x\nend MaterialStack",
        "begin backMaterialStacks\nbegin MaterialStack -1\nend MaterialStack\nend backMaterialStacks",
    };
    for (const char* lines : kLines) {
        SCOPED_TRACE(lines);
        auto r = Reload(std::string("begin ObjectXStyle\n") + lines + "\nend ObjectXStyle\n");
        // A lower bound, because the test fixes that the bad index is reported and not how many
        // lines fail along with it.
        EXPECT_GE(r->outcome.failures, 1);
        // The longest list the index limit permits. An index such as 2147483647 that reached the
        // resizing before being checked would show up here.
        EXPECT_LE(r->style->materialStacks.Count(), ObjectXStyle::kMaxStackIndex + 1);
        EXPECT_LE(r->style->backMaterialStacks.Count(), ObjectXStyle::kMaxStackIndex + 1);
    }
}

// A depth, scale or angle that is not a finite number would reach every point of the
// style's solids: the line is refused and the value read before stays.
TEST(ObjectXStyle, NumbersThatAreNotFiniteAreRefused) {
    // The spellings vary on purpose in sign, case and length (nan, NaN, inf, -infinity), and are
    // spread over different keys so that the check is not tied to one of them.
    const char* kLines[] = {"depth nan", "depth -inf", "perimXScale inf", "holeXScale NaN", "spikeAngle nan",
                            "frontFaceOffset -infinity", "headCapScale nan", "buildAngleEnd inf"};
    for (const char* line : kLines) {
        SCOPED_TRACE(line);
        // Good values come first and the bad line last. With "depth nan", for example, the depth
        // has already been read as 12 and must still be 12 afterwards. For the keys without an
        // earlier value, the failure count shows the refusal.
        auto r = Reload(std::string("begin ObjectXStyle\ndepth 12\nperimXScale 1\nholeXScale 1\n") + line +
                        "\nend ObjectXStyle\n");
        EXPECT_GE(r->outcome.failures, 1);
        EXPECT_EQ(r->style->depth, 12.0);
        EXPECT_EQ(r->style->perimXScale, 1.0);
        EXPECT_EQ(r->style->holeXScale, 1.0);
    }
}

TEST(ObjectXStyle, StackAccessOutsideTheIndexRangeGivesNothing) {
    SceneX scene;
    auto* style = new ObjectXStyle(scene, "s", kAllParts);
    MaterialStack empty;
    struct Case {
        int32_t index;
        bool front;
    };
    // Index 6 is the case just past the front indices, which run from 0 to 5; the others are
    // negative or the largest integer, where adding one to get a length would overflow.
    const Case kCases[] = {{-1, true}, {6, true}, {-2, false}, {INT32_MAX, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(style->MaterialStackAt(c.index, c.front), nullptr);
        EXPECT_EQ(style->AltMaterialStackAt(c.index, c.front), nullptr);
        // Storing is held to kMaxStackIndex and not to the range of the front lookup, so a refusal
        // is expected only for indices outside that limit.
        if (c.index < 0 || c.index > ObjectXStyle::kMaxStackIndex) {
            EXPECT_FALSE(style->PutMaterialStack(c.index, empty, c.front));
            EXPECT_FALSE(style->PutAltMaterialStack(c.index, empty, c.front));
        }
    }
    // The refused calls must leave the lists at their starting lengths, one front stack and no
    // back stack.
    EXPECT_EQ(style->materialStacks.Count(), 1);
    EXPECT_EQ(style->backMaterialStacks.Count(), 0);

    // Within range the list grows with stacks naming the default material.
    ASSERT_NE(style->MaterialStackAt(3, true), nullptr);
    // Looking a stack up is enough to grow the list: asking for index 3 takes it from one entry to
    // four. Unlike the gaps that PutMaterialStack leaves, the entries added here have an item.
    ASSERT_EQ(style->materialStacks.Count(), 4);
    for (int32_t i = 1; i < 4; ++i) EXPECT_STREQ(style->materialStacks[i].GetItem(0)->MaterialName(), "defaultMtl");
}

// ---- Setters -----------------------------------------------------------------------

TEST(ObjectXStyle, TrackingSettersKeepTheHoleInStep) {
    SceneX scene;
    auto* style = new ObjectXStyle(scene, "s", kAllParts);
    style->SetPerimXScale(2.0);
    EXPECT_EQ(style->holeXScale, 2.0);
    style->SetHoleXScale(7.0);  // ignored while tracking
    EXPECT_EQ(style->holeXScale, 2.0);

    // No profile of this name is in the scene; the style keeps the name all the same, and the hole
    // can take it over.
    style->SetPerimProfile("bevelA");
    // Split before tracking ends, so that the two intervals found on the hole at the end can only
    // have been copied from the perimeter.
    style->perimProperties->FindRow(0)->SplitAt(0.5);
    // Ending the tracking gives the hole its own copy of the perimeter's name and property rows,
    // so the hole looks the same until it is changed by itself.
    style->SetTrackProfile(false);
    EXPECT_STREQ(style->hole.Name(), "bevelA");
    EXPECT_EQ(style->trackProperties, 0);
    ASSERT_NE(style->HoleProperty(0), nullptr);
    EXPECT_EQ(style->HoleProperty(0)->intervals.Count(), 2);
}

TEST(ObjectXStyle, EqualValuesIgnoresPullBackDistanceButNotDepth) {
    SceneX scene;
    auto* a = new ObjectXStyle(scene, "a", kAllParts);
    auto* b = new ObjectXStyle(scene, "b", kAllParts);
    b->SetPullBackDistance(0.7);
    // The two styles also have different names, so the name does not take part in the comparison
    // either.
    EXPECT_TRUE(a->EqualValues(*b));
    b->SetDepth(9.0);
    EXPECT_FALSE(a->EqualValues(*b));
}

TEST(ObjectXStyle, PropertyRowsFollowTheBevelProfilesOutlines) {
    SceneX scene;
    auto* profile = new ProfileT(scene, "bevel", nullptr, 0);
    profile->SetOutline(TwoBevelOutlines());
    auto* style = new ObjectXStyle(scene, "s", kAllParts);
    style->SetPerimProfile("bevel");

    MaterialIntervalRow split;
    ASSERT_EQ(split.SplitAt(0.25), 0);
    // Kept to compare with the stamp after the change; a higher stamp tells the users of the port
    // that what they pulled before is out of date.
    const uint32_t before = style->PerimeterPort(1).Stamp();
    // Row -1 applies the split to every row. The row count is first brought to the number of
    // outlines in the bevel, here two, so both rows end up with intervals meeting at 0.25.
    EXPECT_EQ(style->SetPerimPropertyRows(-1, split), 0);
    EXPECT_GT(style->PerimeterPort(1).Stamp(), before);  // flattenings count as outdated
    ASSERT_EQ(style->perimProperties->RowCount(), 2);
    for (int32_t row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        ASSERT_NE(style->PerimProperty(row), nullptr);
        ASSERT_EQ(style->PerimProperty(row)->intervals.Count(), 2);
        EXPECT_EQ(style->PerimProperty(row)->intervals[0].end, 0.25);
        // While the properties track, the hole reads the perimeter rows.
        EXPECT_EQ(style->HoleProperty(row), style->PerimProperty(row));
    }
    // With separate hole properties, added hole rows start from the row before them.
    style->SetTrackProperties(false);
    // Starts the hole's rows afresh and splits the first at 0.5. The perimeter is split at 0.25,
    // so a second row ending its first interval at 0.5 must have come from the hole's own first
    // row.
    style->holeProperties->ResetAll();
    style->holeProperties->FindRow(0)->SplitAt(0.5);
    style->ExtendHoleProperties();
    ASSERT_EQ(style->holeProperties->RowCount(), 2);
    ASSERT_EQ(style->HoleProperty(1)->intervals.Count(), 2);
    EXPECT_EQ(style->HoleProperty(1)->intervals[0].end, 0.5);
}

TEST(ObjectXStyle, EqualPartComparesOneAspect) {
    SceneX scene;
    auto* a = new ObjectXStyle(scene, "a", kAllParts);
    auto* b = new ObjectXStyle(scene, "b", kAllParts);
    a->SetPerimProfile("p");
    b->SetPerimProfile("p");
    // The order matters: this copies the perimeter rows to the hole while they are still unsplit.
    // Splitting the perimeter before this line would split the copy too, and aspect 3 would no
    // longer be equal.
    b->SetTrackProfile(false);
    b->SetHoleProfile("q");
    b->perimProperties->FindRow(0)->SplitAt(0.5);
    b->PutMaterialStack(3, MaterialStack(), true);
    struct Case {
        int32_t aspect;
        bool equal;
    };
    // 0 same perimeter; 1 hole q against tracked p; 2 split row; 3 the hole lists: b's own
    // copy (taken before the split) against a's tracked perimeter list; 4 b has an added
    // stack without the default material; 5 no such aspect.
    const Case kCases[] = {{0, true}, {1, false}, {2, false}, {3, true}, {4, false}, {5, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.aspect);
        EXPECT_EQ(a->EqualPart(c.aspect, *b), c.equal);
    }
}

TEST(ObjectXStyle, AssignMaterialFillsTheStacksOfTheIndex) {
    SceneX scene;
    // Materials are assigned by name, so the member has to be in the scene before the style asks
    // for it.
    new TestMaterial(scene, "gold");
    auto* style = new ObjectXStyle(scene, "s", kAllParts);

    style->AssignMaterial(2, "gold", false);  // the first six indices are shared by both sides
    // Index 2 makes the list three long. Although the call names the back side, the material goes
    // to the front lists, both the saved one and the alternate one.
    ASSERT_EQ(style->materialStacks.Count(), 3);
    EXPECT_STREQ(style->materialStacks[2].GetItem(0)->MaterialName(), "gold");
    ASSERT_EQ(style->altMaterialStacks.Count(), 3);
    EXPECT_STREQ(style->altMaterialStacks[2].GetItem(0)->MaterialName(), "gold");
    EXPECT_EQ(style->backMaterialStacks.Count(), 0);

    // Past the six shared indices the side counts: the back lists grow to eight entries, 0 to 7,
    // and the front list keeps its three.
    style->AssignMaterial(7, "gold", false);
    ASSERT_EQ(style->backMaterialStacks.Count(), 8);
    EXPECT_STREQ(style->backMaterialStacks[7].GetItem(0)->MaterialName(), "gold");
    ASSERT_EQ(style->altBackMaterialStacks.Count(), 8);
    EXPECT_EQ(style->materialStacks.Count(), 3);

    style->AssignMaterial(1, "no such material", true);
    EXPECT_EQ(style->materialStacks.Count(), 3);

    // Read from text: the back-side line also reaches the back list and survives a reload.
    const auto outcome = ReadText(*style, "begin ObjectXStyle\nbackMaterial 9 gold\nend ObjectXStyle\n");
    EXPECT_EQ(outcome.failures, 0);
    ASSERT_EQ(style->backMaterialStacks.Count(), 10);
    // Built in the same scene so that the name gold finds the same material as before.
    auto* reread = new ObjectXStyle(scene, "t", kAllParts);
    EXPECT_EQ(ReadText(*reread, WriteText(*style)).failures, 0);
    ASSERT_EQ(reread->backMaterialStacks.Count(), 10);
    EXPECT_STREQ(reread->backMaterialStacks[9].GetItem(0)->MaterialName(), "gold");
    // Compares the member itself, since a matching name alone would not show that the reference
    // had been resolved.
    EXPECT_EQ(reread->backMaterialStacks[9].GetItem(0)->GetMaterial(), scene.FindMaterial<SceneMember>("gold"));
}

// A read style's alternate lists hold the saved stacks' items until either side changes:
// a change to what the object applies must never reach what the style saves, nor the other way.
TEST(ObjectXStyle, AlternateStacksOfAReadStyleChangeApartFromTheSavedOnes) {
    SceneX scene;
    new TestMaterial(scene, "gold");
    new TestMaterial(scene, "silver");
    auto* written = new ObjectXStyle(scene, "s", kAllParts);
    written->AssignMaterial(0, "gold", true);
    written->AssignMaterial(7, "gold", false);
    const std::string text = WriteText(*written);

    auto* style = new ObjectXStyle(scene, "t", kAllParts);
    ASSERT_EQ(ReadText(*style, text).failures, 0);
    ASSERT_EQ(style->altMaterialStacks.Count(), style->materialStacks.Count());
    // Right after a read the two lists refer to the same items, and a stack takes its own copy
    // when one side is about to change.
    EXPECT_TRUE(style->altMaterialStacks[0].SharesItemsWith(style->materialStacks[0]));
    EXPECT_TRUE(style->altBackMaterialStacks[7].SharesItemsWith(style->backMaterialStacks[7]));
    // Taken before either side changes; comparing against the whole text catches a change in any
    // field that is saved.
    const std::string saved = WriteText(*style);

    // The object's side: its applied stack takes another material and mapping.
    style->altMaterialStacks[0].GetItem(0)->mappingStyle = kMappingPlanarZ;
    // Changes the second list through the stack's own setter, where the line before went through
    // an item pointer. Both routes have to part the shared items first.
    style->altBackMaterialStacks[7].SetMaterialAt(0, scene.FindMaterial<SceneMember>("silver")->GetNameRef());
    EXPECT_EQ(WriteText(*style), saved);
    EXPECT_STREQ(style->backMaterialStacks[7].GetItem(0)->MaterialName(), "gold");
    EXPECT_NE(style->materialStacks[0].GetItem(0)->mappingStyle, kMappingPlanarZ);

    // The style's side: a material assigned reaches both lists of the index, each once.
    ASSERT_EQ(ReadText(*style, text).failures, 0);
    style->AssignMaterial(0, "silver", true);
    EXPECT_STREQ(style->materialStacks[0].GetItem(0)->MaterialName(), "silver");
    EXPECT_STREQ(style->altMaterialStacks[0].GetItem(0)->MaterialName(), "silver");
    // Were the items still shared while both lists are updated, one assignment could land twice in
    // the same stack; one item in each list shows that it did not.
    EXPECT_EQ(style->materialStacks[0].ItemCount(), 1);
    EXPECT_EQ(style->altMaterialStacks[0].ItemCount(), 1);
    // The style the text came from is a separate one and keeps its material through all of this.
    EXPECT_STREQ(written->materialStacks[0].GetItem(0)->MaterialName(), "gold");
}

// ---- Users and ports -----------------------------------------------------------------

TEST(ObjectXStyle, RebuildReachesExactlyTheObjectsThatUseTheStyle) {
    SceneX scene;
    auto* shared = new ObjectXStyle(scene, "shared", kAllParts);
    auto* other = new ObjectXStyle(scene, "other", kAllParts);
    auto* first = new CountingObjectX(scene, "first");
    auto* second = new CountingObjectX(scene, "second");
    auto* third = new CountingObjectX(scene, "third");
    first->SetStyle("shared");
    second->SetStyle("shared");
    third->SetStyle("other");
    // Makes sure the names were found; otherwise the zero counts expected of the third object
    // would prove nothing about which users are reached.
    ASSERT_EQ(first->Style(), shared);
    ASSERT_EQ(third->Style(), other);

    struct Step {
        const char* name;
        std::function<void()> change;
        int expectedRebuilds;  // for each user of "shared"
    };
    // The steps run in order on one style. The hole scale is ignored because the style still
    // tracks the perimeter's, yet the setter announces a change, while setting the mitre method to
    // the value it has does not.
    const Step kSteps[] = {
        {"setter", [&] { shared->SetDepth(4.0); }, 1},
        {"unchanged mitre method does nothing", [&] { shared->SetMitreMethod(0); }, 0},
        {"ignored hole scale still rebuilds", [&] { shared->SetHoleXScale(3.0); }, 1},
        {"kind change does not rebuild", [&] { shared->SetExtrusionStyle(kExtrusionNoodle); }, 0},
    };
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        // Cleared before each step so that a count belongs to that step alone and not to SetStyle
        // or an earlier change.
        first->rebuilds = second->rebuilds = third->rebuilds = 0;
        step.change();
        EXPECT_EQ(first->rebuilds, step.expectedRebuilds);
        EXPECT_EQ(second->rebuilds, step.expectedRebuilds);
        EXPECT_EQ(third->rebuilds, 0);
    }

    // A deleted style leaves its object without a style; other styles' rebuilds pass it by.
    delete other;
    // Cleared after the deletion, so that a rebuild set off by the deletion itself is not counted
    // against the change to the other style.
    third->rebuilds = 0;
    shared->SetDepth(5.0);
    EXPECT_EQ(third->rebuilds, 0);
}

TEST(ObjectXStyle, PerimeterPortsConnectOnceTheProfileExists) {
    SceneX scene;
    auto* style = new ObjectXStyle(scene, "s", kAllParts);
    style->SetPerimProfile("laterBevel");
    ObjectXStyle::FlattenedProfileSettings settings;
    settings.curveTolerance = 0.5;
    settings.smoothingAngle = 30.0;
    // A name without a profile is an ordinary state for a port: the pull gives null and leaves the
    // port able to bind later.
    EXPECT_EQ(style->PerimeterPort(0).GetWith(settings), nullptr);

    auto* profile = new ProfileT(scene, "laterBevel", nullptr, 0);
    profile->SetOutline(StraightBevelOutline());
    // The first pull after the profile appeared binds; the value comes on that pull or the next.
    void* value = style->PerimeterPort(0).GetWith(settings);
    if (value == nullptr) value = style->PerimeterPort(0).GetWith(settings);
    ASSERT_NE(value, nullptr);
    // The port hands its value out as an untyped pointer, so the caller has to know that a
    // perimeter port holds a ProfileGeometry.
    const auto* geometry = static_cast<ProfileGeometry*>(value);
    ASSERT_EQ(geometry->PolygonCount(), 1);
    EXPECT_NEAR(geometry->Polygon(0).length, 5.0, 1e-9);  // the 3-4-5 segment

    // The same through the hole ports while the hole tracks the perimeter profile.
    ProfileGeometry* hole = style->FlattenedHoleWith(0.5, 30.0);
    ASSERT_NE(hole, nullptr);
    EXPECT_EQ(hole->PolygonCount(), 1);
}

TEST(ObjectXStyle, LatheBindingSetsThePerimeterProfilesMirrorFlag) {
    SceneX scene;
    auto* profile = new ProfileT(scene, "bevel", nullptr, 0);
    profile->SetOutline(StraightBevelOutline());
    auto* style = new ObjectXStyle(scene, "s", kAllParts);
    style->SetPerimProfile("bevel");
    EXPECT_EQ(profile->Outline()->mirror, 0);
    style->SetExtrusionStyle(kExtrusionLathe);
    // The flag is set when the ports are bound, so the test binds again after each change of kind
    // before looking at the profile.
    style->BindPorts();
    EXPECT_EQ(profile->Outline()->mirror, 1);
    style->SetExtrusionStyle(kExtrusionPlain);
    style->BindPorts();
    // Binding a plain style does not clear the flag: it lives on the profile, and once a lathe has
    // set it, it stays set.
    EXPECT_EQ(profile->Outline()->mirror, 1);
}

TEST(ObjectXStyle, CloneIntoAnotherSceneCopiesValuesAndStacks) {
    SceneX source;
    auto* style = new ObjectXStyle(source, "s", kAllParts);
    auto* profile = new ProfileT(source, "bevel", nullptr, 0);
    profile->SetOutline(StraightBevelOutline());
    style->SetPerimProfile("bevel");
    style->SetDepth(2.5);
    MaterialStackItem item(source);
    MaterialStack stack;
    stack.AppendDefaultItem().SetMaterial(item.MaterialRef());
    // Stored at index 1 of an empty back list, which is why the copy is expected to have two
    // entries.
    style->PutMaterialStack(1, stack, false);

    SceneX target;
    auto* copy = new ObjectXStyle(target, *style, 2);
    EXPECT_EQ(copy->depth, 2.5);
    ASSERT_NE(copy->PerimProfile(), nullptr);
    // The bevel exists only in the source scene, so the copy must have brought it along; a pointer
    // back into the source would fail here.
    EXPECT_EQ(copy->PerimProfile()->GetScene(), &target);
    ASSERT_EQ(copy->backMaterialStacks.Count(), 2);
    // References to materials must lie in the target's name table as well, or the copy would
    // depend on the source scene staying alive.
    EXPECT_EQ(copy->backMaterialStacks[1].GetItem(0)->MaterialRef().Table(), &target.GetNameTable());
}

TEST(ObjectXStyle, CopySuffixesAreDroppedOnlyForLibraryProfiles) {
    if (BuiltinBevelScene::Scene() == nullptr) {
        ASSERT_EQ(BuildBuiltinBevelScene(), 0);
    }
    SceneX scene;
    const int32_t index = FindBuiltinBevelIndex("Bevel, Medium");
    ASSERT_GE(index, 0);
    // Puts a copy of the library bevel into this scene, so that the shortened name has a profile
    // to refer to.
    ASSERT_NE(GetOrCopyBuiltinBevel(&scene, index), nullptr);
    new ProfileT(scene, "Ring", nullptr, 0);  // not a library profile
    auto* style = new ObjectXStyle(scene, "s", kAllParts);
    struct Case {
        const char* line;
        const char* expected;
    };
    // A suffix of one or two digits is dropped when the rest names a library bevel. Three digits
    // are kept as part of the name, and Ring.5 stays whole because Ring is not in the library.
    const Case kCases[] = {{"perim \"Bevel, Medium.12\"", "Bevel, Medium"},
                           {"perim \"Bevel, Medium.3\"", "Bevel, Medium"},
                           {"perim \"Bevel, Medium.123\"", "Bevel, Medium.123"},
                           {"perim \"Ring.5\"", "Ring.5"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        const auto outcome = ReadText(*style, std::string("begin ObjectXStyle\n") + c.line + "\nend ObjectXStyle\n");
        EXPECT_EQ(outcome.failures, 0);
        EXPECT_STREQ(style->perim.Name(), c.expected);
    }
}

// A bevel reference is written only while it finds a profile: a damaged file's style may
// name a member of another kind (a track, a light), which bevels nothing and which the
// next read of the saved file may not find at all, so it is saved as no profile.
TEST(ObjectXStyle, BevelNamesThatFindNoProfileAreWrittenEmpty) {
    SceneX scene;
    new ProfileT(scene, "Ring", nullptr, 0);
    auto* other = new ObjectX(scene, "Not A Profile");
    (void)other;
    auto* style = new ObjectXStyle(scene, "s", kAllParts);
    // Separate profiles are needed here: a tracking hole would follow the perimeter, and the cases
    // where only one of the two names finds a profile could not be told apart.
    style->SetTrackProfile(false);
    struct Case {
        const char* lines;
        const char* perim;
        const char* hole;
    };
    const Case kCases[] = {
        {"perim \"Ring\"\nhole \"Ring\"\n", "perim \"Ring\"", "hole \"Ring\""},
        {"perim \"Not A Profile\"\nhole \"Ring\"\n", "perim \"\"", "hole \"Ring\""},
        {"perim \"Ring\"\nhole \"Not A Profile\"\n", "perim \"Ring\"", "hole \"\""},
        {"perim \"Nothing Of That Name\"\n", "perim \"\"", "hole \"\""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.lines);
        // The style is used again for each case and a block changes only the keys it has. The last
        // case has no hole line, so without clearing it would show what the case before left
        // behind.
        style->SetPerimProfile(NameRef());
        style->SetHoleProfile(NameRef());
        // Reading such a name is not a failure; the name is dropped only when the style is
        // written.
        ASSERT_EQ(ReadText(*style, std::string("begin ObjectXStyle\n") + c.lines + "end ObjectXStyle\n").failures, 0);
        const std::string written = WriteText(*style);
        EXPECT_NE(written.find(c.perim), std::string::npos) << written;
        EXPECT_NE(written.find(c.hole), std::string::npos) << written;
    }
}

// ---- The default styles -----------------------------------------------------------

TEST(ObjectXStyle, BuiltinDefaultStyleReadsAsPublishedAndWritesStably) {
    if (BuiltinBevelScene::Scene() == nullptr) {
        ASSERT_EQ(BuildBuiltinBevelScene(), 0);
    }
    auto* style = BuiltinBevelScene::Scene()->FindObjectStyle("defaultObjXStyle");
    ASSERT_NE(style, nullptr);
    EXPECT_STREQ(style->PerimName(), "Basic, Highlight Edges");
    ASSERT_NE(style->PerimProfile(), nullptr);
    EXPECT_EQ(style->depth, 31.967213);
    EXPECT_EQ(style->PartFlags(), kAllParts);
    // Three perimeter intervals: slot 1, 0, 1 with boundaries 0.034657 and 0.965404.
    const MaterialIntervalRow* row = style->PerimProperty(0);
    ASSERT_NE(row, nullptr);
    // Three intervals cover the bevel from end to end: a narrow strip at each end takes slot 1 and
    // the long middle takes slot 0.
    ASSERT_EQ(row->intervals.Count(), 3);
    EXPECT_EQ(row->intervals[0].type, 1);
    EXPECT_EQ(row->intervals[1].type, 0);
    EXPECT_NEAR(row->intervals[1].start, 0.034657, 1e-12);
    EXPECT_NEAR(row->intervals[1].end, 0.965404, 1e-12);
    ASSERT_EQ(style->materialStacks.Count(), 6);
    EXPECT_STREQ(style->materialStacks[0].GetItem(0)->MaterialName(), "Black.7");
    EXPECT_STREQ(style->materialStacks[1].GetItem(0)->MaterialName(), "Black.2");
    // The renderer's lists follow the loaded ones.
    ASSERT_EQ(style->altMaterialStacks.Count(), 6);
    EXPECT_STREQ(style->altMaterialStacks[0].GetItem(0)->MaterialName(), "Black.7");

    // Read back into a scene that holds the bevel (an unresolved bevel is written empty).
    const std::string first = WriteText(*style);
    SceneX scene;
    ASSERT_NE(GetOrCopyBuiltinBevel(&scene, FindBuiltinBevelIndex("Basic, Highlight Edges")), nullptr);
    auto* reloaded = new ObjectXStyle(scene, "incoming", kAllParts);
    EXPECT_EQ(ReadText(*reloaded, first).failures, 0);
    // The reloaded style lives in another scene and is compared as text, which covers the fields
    // not checked one by one above.
    EXPECT_EQ(WriteText(*reloaded), first);
}

TEST(ObjectXStyle, NewDefaultSceneHoldsTheDefaultStyle) {
    for (bool withBevel : {false, true}) {
        SCOPED_TRACE(withBevel);
        std::unique_ptr<SceneX> scene = NewDefaultScene("fresh", withBevel);
        auto* style = scene->FindObjectStyle("defaultObjXStyle");
        ASSERT_NE(style, nullptr);
        EXPECT_TRUE(style->IsAlwaysSaved());
        EXPECT_EQ(style->PartFlags(), kAllParts);
        if (!withBevel) {
            // Without the bevel the style is still there and complete, only with no profile; the
            // checks below need one, so this round ends here.
            EXPECT_EQ(style->PerimProfile(), nullptr);
            continue;
        }
        ASSERT_NE(style->PerimProfile(), nullptr);
        EXPECT_STREQ(style->PerimName(), "Bevel, Medium");
        // The profile must be the new scene's own copy and not the member of the shared library
        // scene.
        EXPECT_EQ(style->PerimProfile()->GetScene(), scene.get());
        // The default style tracks its perimeter, so the hole gives back the very same profile.
        EXPECT_EQ(style->HoleProfile(), style->PerimProfile());
    }
}

}  // namespace
