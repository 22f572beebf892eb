// Edits that the object panels apply to the whole selection, and the selection commands.

#include "managers/DravObjectManager.h"

#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileProperty.h"
#include "materials/MaterialStack.h"
#include "objects/ObjectP.h"
#include "scene/BuiltinBevelScene.h"
#include "app/DefaultScene.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"
#include "objects/SelectionSets.h"
#include "text/TextBlock.h"

#include "platform/UIServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A material member (kind 8): stacks only need its name and kind.
class TestMaterial : public SceneMember {
public:
    // The base class attaches the member to the scene, which then owns it; that is why the tests
    // create it with a bare new.
    TestMaterial(SceneX& scene, const char* name) : SceneMember(scene, kKindMaterial, name) {}
    int32_t GetKind() const override { return kKindMaterial; }
    // No commands are offered for this kind, hence no table.
    NameTable* CommandTable() const override { return nullptr; }
    const char* ClassName() const override { return "TestMaterial"; }
    void MarkChanged() override { SetChanged(true); }
};

// Holds a scene with the text "ABC", which gives three letter objects; many counts below rest on
// that number. The tests change the selection or the styles, run one manager command and compare
// the styles and the undo count.
struct EditWorld {
    EditWorld() : scene(NewDefaultScene("edits", false)) {
        // The manager needs its scene before it can make the text two lines down.
        manager.SetScene(scene.get());
        DefaultHeadlessUIServices().Reset();
        textObject = manager.MakeTextObjects("ABC", "DejaVu Sans", 72.0);
        block = TextBlock::GetTextBlockOfObject(textObject);
    }
    // Asks the manager afresh on every call, so tests can call it again after an edit or an undo
    // instead of holding on to old results.
    std::vector<ObjectX*> Letters() const {
        PointerArray list;
        manager.CollectIndexedCharObjects(*block, list);
        std::vector<ObjectX*> out;
        // The array holds untyped pointers; the cast is right because the text's letters are
        // extruded objects.
        for (void* entry : list) out.push_back(static_cast<ObjectX*>(entry));
        return out;
    }
    // Replaces the selection by the three letters. The closing refresh is needed since the manager
    // works from its own view of the selection, such as the current style, and the scene calls
    // alone do not go through it.
    void SelectLetters() {
        scene->ClearSelection(true);
        for (ObjectX* letter : Letters()) scene->AddToSelection(letter, true, false, false);
        manager.SelectionChanged(true);
    }
    // Tests compare this with an earlier value instead of a fixed number, because setting up the
    // world may already have recorded steps.
    int32_t UndoCount() const {
        int32_t undo = 0, redo = 0;
        scene->GetUndoState(undo, redo);
        return undo;
    }
    // Comes before the manager, so it is destroyed after the manager that points to it.
    std::unique_ptr<SceneX> scene;
    DravObjectManager manager;
    Object* textObject = nullptr;
    TextBlock* block = nullptr;
};

// An edit of three objects has to be taken back by a single undo, so the count must rise by one
// and not by three.
TEST(SelectionEdits, StyleValueOnThreeLettersIsOneUndoStep) {
    EditWorld w;
    ASSERT_NE(w.block, nullptr);
    w.SelectLetters();
    ASSERT_NE(w.manager.CurrentStyle(), nullptr);
    // Read after the selection is made, so that only the edit is measured.
    const int32_t before = w.UndoCount();
    // Selector 6 is the extrusion depth, as the check of the styles below shows.
    w.manager.SetSelectionValue(6, 20.0, true);
    EXPECT_EQ(w.UndoCount(), before + 1);
    for (ObjectX* letter : w.Letters()) EXPECT_DOUBLE_EQ(letter->Style()->depth, 20.0);
    EXPECT_DOUBLE_EQ(w.manager.CurrentStyleValue(6), 20.0);
    EXPECT_DOUBLE_EQ(w.manager.CurrentStyleValue(42), 0.0) << "an unknown selector reads 0";
}

// Nothing is selected here on purpose: the material has to reach the style through the object
// passed in, without a current style.
TEST(SelectionEdits, MaterialReachesAnExtrudedObjectsStyleWithoutAnyPanel) {
    EditWorld w;
    new TestMaterial(*w.scene, "Gold");  // the scene owns it
    ObjectX* letter = w.Letters()[0];
    EXPECT_EQ(w.manager.AssignMaterialToObject(letter, 2, "Gold"), 1);
    // Read from the letter's own style, at the dock that was assigned, to show where the material
    // ended up.
    const MaterialStack* stack = letter->Style()->MaterialStackAt(2, true);
    ASSERT_NE(stack, nullptr);
    ASSERT_NE(stack->FirstItem(), nullptr);
    EXPECT_STREQ(stack->FirstItem()->MaterialName(), "Gold");
    // Docks count from 0 to 5, so 6 is the first number out of range and assigns nothing.
    EXPECT_EQ(w.manager.AssignMaterialToObject(letter, 6, "Gold"), 0) << "there are six docks";
}

// An apply that changes no value must not leave an empty undo step. The second half turns the same
// transform by 30 degrees, to show that the quiet first call was not simply ignored.
TEST(SelectionEdits, UnchangedTransformRecordsNothing) {
    EditWorld w;
    w.SelectLetters();
    ObjectX* letter = w.Letters()[0];
    NodeTransform same;
    same.Assign(letter->GetLocalTransform());
    // The command takes the translation as the object's centre in the world, while the other parts
    // come from the local transform. Both must be filled in this way for the transform to count as
    // unchanged.
    same.SetTranslate(ObjectCenterWorld(*letter));
    const int32_t before = w.UndoCount();
    w.manager.ApplyTransformToSelection(same, nullptr);
    EXPECT_EQ(w.UndoCount(), before);

    NodeTransform turned;
    turned.Assign(same);
    turned.SetRotate(Point3{0.0, 0.0, 30.0});
    w.manager.ApplyTransformToSelection(turned, nullptr);
    EXPECT_EQ(w.UndoCount(), before + 1);
    // The rotation goes to every selected letter, not just to the first one, which supplied the
    // values.
    for (ObjectX* each : w.Letters()) EXPECT_DOUBLE_EQ(each->GetLocalTransform().GetRotate().z, 30.0);
}

TEST(SelectionCommands, SetsAndSelectAll) {
    EditWorld w;
    struct Case {
        const char* name;
        bool underRoot;
        bool isSet;
        int32_t number;
    };
    // A set needs a place directly under the root and the word "Set" with a number above zero.
    // "Set 7" fails by its place alone, since its name is well formed.
    const Case kCases[] = {{"Set 12", true, true, 12},
                           {"Set 0", true, false, 0},
                           {"Set x", true, false, 0},
                           {"Set 7", false, false, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The nodes stay in the scene after the loop, and the selection counts below include what
        // they add.
        ObjectP* node = CreateNullPrimitive(*w.scene, c.name, 0);
        // Hung under the text object, so the node is no longer at the top level.
        if (!c.underRoot) node->SetParent(w.textObject->GetNameRef());
        // Starts at a value no set has, so that 12 can only have been written by the parser.
        int32_t number = -1;
        EXPECT_EQ(DravObjectManager::ParseSetNumber(node, number), c.isSet);
        if (c.isSet) {
            EXPECT_EQ(number, c.number);
        }
    }

    // Without includeAll, top-level objects and text objects stay out; hidden objects are
    // picked only by a select-all of the hidden ones.
    w.manager.SelectAllObjects(true, false);
    // Three letters and "Set 7" make four. The other three nodes of the table are at the top level
    // and stay out.
    EXPECT_EQ(w.scene->SelectionCount(), 4) << "the three letters and the nested \"Set 7\"";
    EXPECT_FALSE(w.scene->IsInSelection(w.textObject));
    w.Letters()[1]->SetVisible(false);
    // False as the first argument asks for the hidden objects. The one letter just hidden replaces
    // the earlier selection of four.
    w.manager.SelectAllObjects(false, false);
    ASSERT_EQ(w.scene->SelectionCount(), 1);
    EXPECT_EQ(w.scene->GetSelected(0), w.Letters()[1]);
}

TEST(SelectionCommands, SelectingASelectedObjectByNameMakesItFirst) {
    EditWorld w;
    w.SelectLetters();
    // Kept from before the call, as the test is about a change in selection order.
    const std::vector<ObjectX*> letters = w.Letters();
    // The third letter is already selected, so it moves to the front and the count stays at three
    // instead of growing to four.
    EXPECT_TRUE(w.manager.SelectObjectByName(letters[2]->GetName(), false));
    ASSERT_EQ(w.scene->SelectionCount(), 3);
    EXPECT_EQ(w.scene->GetSelected(0), letters[2]);
    EXPECT_FALSE(w.manager.SelectObjectByName("no such object", false));
    // Two refreshes without a change in between: only the first reports a change.
    EXPECT_TRUE(w.manager.SelectionChanged(false));
    EXPECT_FALSE(w.manager.SelectionChanged(false));
    // The argument forces a report, even though nothing has changed since the call above.
    EXPECT_TRUE(w.manager.SelectionChanged(true));
}

}  // namespace

// Selecting all must also select the points of each letter's outline, so the profile is asked as
// well as the scene. The letters are not selected beforehand.
TEST(SelectionEdits, SelectAllTakesTheLettersWithTheirOutlinePoints) {
    EditWorld w;
    w.manager.SelectAllObjects(true, false);
    const std::vector<ObjectX*> letters = w.Letters();
    // Without this, an empty list would let the loop pass with nothing checked.
    ASSERT_EQ(letters.size(), 3u);
    for (ObjectX* letter : letters) {
        EXPECT_TRUE(w.scene->IsInSelection(letter));
        ASSERT_NE(letter->FaceProfile(), nullptr);
        EXPECT_TRUE(letter->FaceProfile()->HasSelection()) << letter->GetName();
    }
    EXPECT_FALSE(w.scene->IsInSelection(w.textObject));
}

TEST(SelectionEdits, BevelProfilesAndPropertiesOfTheSelectedStyles) {
    BuildBuiltinBevelScene();  // the catalogue's built-in entries
    EditWorld w;
    w.SelectLetters();
    // Gives the scene's own copy of the catalogue entry. The styles are compared with this
    // pointer, which shows that all letters use that one profile.
    Profile* bevel = w.manager.BevelProfileInstance(*w.scene, 2);
    ASSERT_NE(bevel, nullptr);
    const int32_t before = w.UndoCount();
    w.manager.SetSelectedBevelProfile(false, 2);
    EXPECT_EQ(w.UndoCount(), before + 1);
    for (ObjectX* letter : w.Letters()) EXPECT_EQ(letter->Style()->PerimProfile(), bevel);
    w.manager.SetSelectedBevelProfile(false, 100000);  // outside the catalogue: nothing
    EXPECT_EQ(w.UndoCount(), before + 1);
    EXPECT_EQ(w.Letters()[0]->Style()->PerimProfile(), bevel);

    // A perimeter row split in two materials goes back to one interval of the first.
    ObjectXStyle& style = *w.Letters()[0]->Style();
    // The row starts as one interval of material 0 over the range 0 to 1. Splitting at 0.5 gives 0
    // to 0.5 and 0.5 to 1, and the second is then given material 1 so that the halves differ.
    MaterialIntervalRow split(0);
    ASSERT_EQ(split.SplitAt(0.5), 0);
    split.intervals[1].type = 1;
    // Set directly on the style and not through the manager, so it records no undo step.
    style.SetPerimPropertyRows(0, split);
    ASSERT_EQ(style.PerimProperties().FindRow(0)->intervals.Count(), 2);
    w.manager.ResetSelectedBevelProperties();
    // One step for the bevel and one for the reset; the refused profile and the direct change of
    // the row added none.
    EXPECT_EQ(w.UndoCount(), before + 2);
    // Looked up again after the reset instead of reusing an earlier row.
    const MaterialIntervalRow& reset = *style.PerimProperties().FindRow(0);
    ASSERT_EQ(reset.intervals.Count(), 1);
    EXPECT_EQ(reset.intervals[0].type, 0);
    EXPECT_DOUBLE_EQ(reset.intervals[0].start, 0.0);
    EXPECT_DOUBLE_EQ(reset.intervals[0].end, 1.0);
}

// One undo takes a style edit back from every selected style, a lathe's included: the edits
// that record the selected objects with their styles and those that record the styles alone.
TEST(SelectionEdits, UndoBringsBackEverySelectedStyle) {
    BuildBuiltinBevelScene();
    EditWorld w;
    w.SelectLetters();
    // Gives every letter a style of its own, so that undo has three styles to restore and not one
    // shared by all.
    w.manager.MakeStylesUnique();
    w.manager.SelectionChanged(true);
    // The middle letter becomes a lathe, so the selection mixes extrusion styles.
    w.Letters()[1]->Style()->SetExtrusionStyle(kExtrusionLathe);
    // Starts the styles on entry 1, so that choosing entry 2 in the last case is a real change.
    w.manager.SetSelectedBevelProfile(false, 1);
    struct Case {
        const char* name;
        void (*edit)(DravObjectManager&);
        // Turns the value into text, so that a number, a set of flags and a name can be compared
        // by the same code.
        std::string (*read)(const ObjectXStyle&);
    };
    const Case cases[] = {
        {"depth", [](DravObjectManager& m) { m.SetSelectionValue(6, 33.0, true); },
         [](const ObjectXStyle& s) { return std::to_string(s.depth); }},
        {"parts", [](DravObjectManager& m) { m.SetSelectedParts(2, false); },
         [](const ObjectXStyle& s) { return std::to_string(s.PartFlags()); }},
        {"bevel profile", [](DravObjectManager& m) { m.SetSelectedBevelProfile(false, 2); },
         [](const ObjectXStyle& s) { return std::string(s.PerimName() != nullptr ? s.PerimName() : ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reads through the letters each time, so no style pointer is held across an undo that
        // might replace the styles.
        const auto values = [&] {
            std::vector<std::string> out;
            for (ObjectX* letter : w.Letters()) out.push_back(letter->Style() != nullptr ? c.read(*letter->Style()) : "");
            return out;
        };
        const std::vector<std::string> before = values();
        ASSERT_EQ(before.size(), 3u);
        c.edit(w.manager);
        const std::vector<std::string> edited = values();
        // Every letter must differ after the edit; otherwise the comparison after the undo would
        // pass even if the edit had missed one.
        for (size_t i = 0; i < edited.size(); ++i) EXPECT_NE(edited[i], before[i]) << "letter " << i;
        ASSERT_GE(w.scene->Undo(), 0);
        EXPECT_EQ(values(), before);
        // Brings the manager up to date with the restored styles before the next case edits them.
        w.manager.SelectionChanged(true);
    }
}

// Styles without a bevel are given their first one: Undo leaves them without any again, and
// Redo gives it back. The perimeter and the hole bevel each.
TEST(SelectionEdits, UndoOfAFirstBevelLeavesTheStylesWithoutOne) {
    BuildBuiltinBevelScene();
    EditWorld w;
    w.SelectLetters();
    w.manager.MakeStylesUnique();
    w.manager.SelectionChanged(true);
    w.manager.SetSelectedStyleTracking(0, false);  // the hole takes a bevel of its own
    // Fetched ahead of the edits, so that the expected pointer is known for all three letters.
    Profile* bevel = w.manager.BevelProfileInstance(*w.scene, 2);
    ASSERT_NE(bevel, nullptr);
    const struct {
        const char* name;
        bool hole;
    } kCases[] = {{"perimeter", false}, {"hole", true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Reads the bevel the case is about, one entry per letter, so that a single comparison
        // covers count and contents.
        const auto profiles = [&] {
            std::vector<const Profile*> out;
            for (ObjectX* letter : w.Letters())
                out.push_back(c.hole ? letter->Style()->HoleProfile() : letter->Style()->PerimProfile());
            return out;
        };
        // Both bevels are emptied for each case, because the first case ends with a redo that
        // leaves its bevel in place.
        for (ObjectX* letter : w.Letters()) {
            letter->Style()->SetPerimProfile("");
            letter->Style()->SetHoleProfile("");
        }
        const std::vector<const Profile*> none(3, nullptr);
        ASSERT_EQ(profiles(), none);
        w.manager.SetSelectedBevelProfile(c.hole, 2);
        const std::vector<const Profile*> given(3, bevel);
        ASSERT_EQ(profiles(), given);
        ASSERT_GE(w.scene->Undo(), 0);
        EXPECT_EQ(profiles(), none);
        // The names must be empty strings, not null, and both are checked, so an undo that
        // restores the pointer but leaves a name behind is caught.
        for (ObjectX* letter : w.Letters()) {
            EXPECT_STREQ(letter->Style()->PerimName(), "");
            EXPECT_STREQ(letter->Style()->HoleName(), "");
        }
        ASSERT_GE(w.scene->Redo(), 0);
        EXPECT_EQ(profiles(), given);
        w.manager.SelectionChanged(true);
    }
}

// The current style's material indexes and property rows go to every selected style, the
// current one included, in one undo step; a row the current style lacks changes nothing.
TEST(SelectionEdits, StyleSettingsOfTheCurrentStyleGoToEverySelectedStyle) {
    EditWorld w;
    w.SelectLetters();
    w.manager.MakeStylesUnique();
    w.manager.SelectionChanged(true);
    ObjectXStyle* current = w.manager.CurrentStyle();
    ASSERT_NE(current, nullptr);
    // If the two letters still shared a style, the values would appear in both without any copying
    // and the test would prove nothing.
    ASSERT_NE(w.Letters()[1]->Style(), current);
    // These values are put on the current style directly, so the other styles get them only
    // through the command under test.
    current->SetFrontMtlIdx(2);
    current->SetBackMtlIdx(3);
    MaterialIntervalRow split(0);
    ASSERT_EQ(split.SplitAt(0.25), 0);
    split.intervals[1].type = 4;
    current->SetPerimPropertyRows(0, split);

    const struct {
        int32_t row, kind;
        double value;
        // The cases share one world and build on each other, so a value once copied is expected in
        // all later rows: the front index stays 2 from the first case on, the back index 3 from
        // the second.
        int32_t frontIndex, backIndex, perimIntervals;  // -1: not looked at
        int32_t undoSteps;
    } kCases[] = {
        {-1, 1, 0, 2, -1, -1, 1},  // front material index
        {-1, 2, 0, 2, 3, -1, 1},   // back material index
        {0, 4, 0, 2, 3, 2, 1},    // perimeter row 0 into row 0
        {50, 4, 0, 2, 3, 2, 0},   // no such row: nothing
        {-1, 4, 0, 2, 3, 2, 0},   // no row given: nothing
        {0, 7, 0, 2, 3, 2, 0},    // no such kind: nothing
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " row " << c.row);
        // Taken anew for every case, as the earlier cases have added steps of their own.
        const int32_t before = w.UndoCount();
        w.manager.ApplyStyleSettingToSelection(c.row, c.kind, true, c.value);
        EXPECT_EQ(w.UndoCount(), before + c.undoSteps);
        for (ObjectX* letter : w.Letters()) {
            const ObjectXStyle& style = *letter->Style();
            EXPECT_EQ(style.FrontMtlIdx(), c.frontIndex);
            if (c.backIndex >= 0) {
                EXPECT_EQ(style.BackMtlIdx(), c.backIndex);
            }
            const MaterialIntervalRow* row = style.PerimProperty(0);
            // Every style is expected to have a row 0 even before the copy; later cases look at
            // its interval count.
            ASSERT_NE(row, nullptr);
            if (c.perimIntervals >= 0) {
                EXPECT_EQ(row->intervals.Count(), c.perimIntervals);
            }
        }
    }
    // The count of two alone would not show that the contents came along, so the material of the
    // second interval is checked as well.
    EXPECT_EQ(w.Letters()[2]->Style()->PerimProperty(0)->intervals[1].type, 4);
}

TEST(SelectionEdits, MaterialReadOutsOfTheCurrentObjectAndStyles) {
    EditWorld w;
    new TestMaterial(*w.scene, "Gold");  // the scene owns it
    w.SelectLetters();
    EXPECT_TRUE(w.manager.SelectedStylesShareMaterials());
    // Number 6 is past the last dock, so there is no name to give.
    EXPECT_EQ(w.manager.CurrentMaterialName(6), nullptr);
    // Only the first letter is assigned the material; whether the others get it depends on whether
    // they share its style, which the branch below allows for.
    ASSERT_EQ(w.manager.AssignMaterialToObject(w.Letters()[0], 0, "Gold"), 1);
    const NameRef* name = w.manager.CurrentMaterialName(0);
    ASSERT_NE(name, nullptr);
    ASSERT_NE(name->Value(), nullptr);
    // The letters share one style: they keep sharing the materials.
    if (w.Letters()[0]->Style() == w.Letters()[1]->Style()) {
        EXPECT_TRUE(w.manager.SelectedStylesShareMaterials());
    } else {
        EXPECT_FALSE(w.manager.SelectedStylesShareMaterials());
    }
    EXPECT_STREQ(static_cast<SceneMember*>(name->Value())->GetName(), "Gold");
}

TEST(SelectionEdits, PivotsCentreOnTheSelectionWithoutMovingAnything) {
    EditWorld w;
    Object* parent = nullptr;
    Object* child = nullptr;
    w.manager.CreatePrimitive(nullptr, false, 4, false, false, nullptr, nullptr, &parent, "Parent");
    w.manager.CreatePrimitive(nullptr, false, 4, false, false, nullptr, nullptr, &child, "Child");
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(child, nullptr);
    // Placed 100 units from the parent along x, so the expected pivots can be worked out by hand.
    child->GetLocalTransform().SetTranslate(Point3{100.0, 0.0, 0.0});
    child->SetParent(parent->GetNameRef());
    w.scene->ClearSelection(true);
    w.scene->AddToSelection(parent, true, false, false);
    w.scene->AddToSelection(child, true, false, false);
    w.manager.SelectionChanged(true);
    // Copies of both matrices, taken before any pivot moves, to compare with afterwards.
    const Matrix4 parentWorld = parent->GetWorldMatrix();
    const Matrix4 childWorld = child->GetWorldMatrix();
    const Point3 childPivot = child->GetLocalTransform().GetOrigin();
    const int32_t before = w.UndoCount();
    // The selected centres lie at x = 0 and x = 100, so their middle is 50.
    w.manager.CentreSelectionPivots(false);
    EXPECT_EQ(w.UndoCount(), before + 1);
    // Only the parent's pivot moves, half-way to the child; nothing moves in the world.
    EXPECT_NEAR(ObjectCenterWorld(*parent).x, 50.0, 1e-6);
    EXPECT_NEAR(child->GetLocalTransform().GetOrigin().x, childPivot.x, 1e-9);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Every entry is compared, since moving a pivot must be made up for within the
            // transform. The child hangs under the parent, so an error there would show in its
            // matrix too.
            EXPECT_NEAR(parent->GetWorldMatrix().m[r][c], parentWorld.m[r][c], 1e-6);
            EXPECT_NEAR(child->GetWorldMatrix().m[r][c], childWorld.m[r][c], 1e-6);
        }
    // The top-level pivot centres on the descendants alone.
    w.manager.CentreTopLevelPivot();
    // The child is the sole descendant and sits at 100. Counting the parent as well would not give
    // that value.
    EXPECT_NEAR(ObjectCenterWorld(*parent).x, 100.0, 1e-6);
}

TEST(SelectionEdits, SetTransformsReadAndWriteTheSetsNode) {
    EditWorld w;
    Object* set = nullptr;
    // The name is what makes this node set 3 for the two calls below.
    w.manager.CreatePrimitive(nullptr, false, 12, false, false, nullptr, nullptr, &set, "Set 3");
    ASSERT_NE(set, nullptr);
    NodeTransform wanted("trs", "xyz");
    wanted.SetTranslate(Point3{1.0, 2.0, 3.0});
    wanted.SetRotate(Point3{0.0, 45.0, 0.0});
    const int32_t before = w.UndoCount();
    w.manager.SetSetTransform(3, wanted, true);
    EXPECT_EQ(w.UndoCount(), before + 1);
    // A separate transform, so the values checked must have been read from the node and not left
    // over from the request.
    NodeTransform read;
    ASSERT_TRUE(w.manager.GetSetTransform(3, read));
    EXPECT_DOUBLE_EQ(read.GetTranslate().y, 2.0);
    EXPECT_DOUBLE_EQ(read.GetRotate().y, 45.0);
    EXPECT_FALSE(w.manager.GetSetTransform(4, read));
    w.manager.SetSetTransform(4, wanted, true);  // no such set: nothing
    // Writing to a set that does not exist must not leave an undo step either.
    EXPECT_EQ(w.UndoCount(), before + 1);
}
