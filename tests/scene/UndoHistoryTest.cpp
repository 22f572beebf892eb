/*
 * Exercises the scene's undo history through its public calls: a step is recorded first, the scene
 * is edited, then Undo and Redo are compared with the expected names, transforms, selection and
 * step counts. A step holds the state to return to, so recording after the edit would save the
 * wrong state. Undo moves a step to the redo side and Redo moves it back; both return a number for
 * the kind of step, or -1 when there is none. The later tests cover the hooks that undo calls and
 * settling, which drops recent steps that would restore nothing. Tests that install hooks put the
 * previous ones back at their end.
 */
#include "scene/UndoHistory.h"

#include "scene/CameraX.h"
#include "scene/SceneX.h"
#include "scene/UndoHooks.h"

#include "foundation/Point3.h"
#include "objects/ObjectP.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

Names SelectedNames(const SceneX& scene) {
    Names names;
    for (int32_t i = 0; i < scene.SelectionCount(); ++i) names.push_back(scene.GetSelected(i)->GetName());
    return names;
}

// First is the number of steps Undo can still take, second the number Redo can.
std::pair<int32_t, int32_t> UndoState(const SceneX& scene) {
    std::pair<int32_t, int32_t> state;
    scene.GetUndoState(state.first, state.second);
    return state;
}

// Each coordinate may differ by at most 4 units in the last place, so this is all but exact
// equality.
void ExpectPoint(const Point3& actual, const Point3& expected) {
    EXPECT_DOUBLE_EQ(actual.x, expected.x);
    EXPECT_DOUBLE_EQ(actual.y, expected.y);
    EXPECT_DOUBLE_EQ(actual.z, expected.z);
}

// A rename as the editors do it: the step first, then the change.
void Rename(SceneX& scene, SceneMember& member, const char* to) {
    // The old name is read from the member, so this must come before SetName. A failed assertion
    // returns from this helper alone: the member keeps its old name and the calling test goes on.
    ASSERT_TRUE(scene.RecordUndoForRename(member.GetName(), to));
    member.SetName(to);
}

TEST(UndoHistory, RenameUndoRedoUndoEndsOnTheFirstName) {
    SceneX scene;
    ObjectP* box = CreateCubePrimitive(scene, "Box", 2, 2, 2);
    Rename(scene, *box, "Crate");
    EXPECT_EQ(UndoState(scene), std::make_pair(1, 0));

    EXPECT_EQ(scene.Undo(), kKindObject);
    EXPECT_STREQ(box->GetName(), "Box");
    // Looking up both names shows that the scene's lookup follows the rename and that no stale
    // entry is left under the new name.
    EXPECT_EQ(scene.FindMember("Box"), box);
    EXPECT_EQ(scene.FindMember("Crate"), nullptr);
    EXPECT_EQ(UndoState(scene), std::make_pair(0, 1));

    EXPECT_EQ(scene.Redo(), kKindObject);
    EXPECT_STREQ(box->GetName(), "Crate");
    EXPECT_EQ(UndoState(scene), std::make_pair(1, 0));

    // A second undo after a redo shows that the step still holds the first name and was not
    // overwritten on the way.
    EXPECT_EQ(scene.Undo(), kKindObject);
    EXPECT_STREQ(box->GetName(), "Box");
}

TEST(UndoHistory, RenameUndoKeepsTheSelection) {
    SceneX scene;
    ObjectP* box = CreateCubePrimitive(scene, "Box", 2, 2, 2);
    CreateCubePrimitive(scene, "Other", 2, 2, 2);
    Rename(scene, *box, "Crate");
    // The object is selected under its new name, after the step was recorded. Undo renames that
    // same object, so the selection entry stays and reads "Box".
    scene.SelectOnly(box, false);
    scene.Undo();
    EXPECT_EQ(SelectedNames(scene), Names{"Box"});
}

TEST(UndoHistory, RenameUndoNeverGivesTwoMembersOneName) {
    SceneX scene;
    ObjectP* box = CreateCubePrimitive(scene, "Box", 2, 2, 2);
    Rename(scene, *box, "Crate");
    // The rename freed the name "Box", so a second object can take it before the undo wants it
    // back.
    ObjectP* usurper = CreateCubePrimitive(scene, "Box", 2, 2, 2);
    scene.Undo();
    EXPECT_EQ(scene.FindMember("Box"), usurper);
    // Which name the object ends with is left open; it must differ from "Box" and lead back to
    // this object.
    EXPECT_STRNE(box->GetName(), "Box");
    EXPECT_EQ(scene.FindMember(box->GetName()), box);
}

TEST(UndoHistory, TransformChangeUndoRedo) {
    SceneX scene;
    ObjectP* box = CreateCubePrimitive(scene, "Box", 2, 2, 2);
    box->GetLocalTransform().SetTranslate({1, 2, 3});
    // Recorded once the translation is (1, 2, 3) and before the edits, so that is the state Undo
    // returns to.
    ASSERT_TRUE(RecordUndoForMember(*box, false));
    box->GetLocalTransform().SetTranslate({5, 0, 0});
    box->GetLocalTransform().SetRotate({0, 0, 45});

    EXPECT_EQ(scene.Undo(), kKindObject);
    ObjectP* restored = scene.FindObject<ObjectP>("Box");
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored, box) << "restored in place";
    EXPECT_EQ(scene.ObjectCount(), 1);
    ExpectPoint(restored->GetLocalTransform().GetTranslate(), {1, 2, 3});
    // The rotation was changed after the step too, and it goes back to zero along with the
    // translation.
    ExpectPoint(restored->GetLocalTransform().GetRotate(), {0, 0, 0});

    EXPECT_EQ(scene.Redo(), kKindObject);
    // box is used directly from here on, which relies on the restore writing into the existing
    // object instead of replacing it.
    ExpectPoint(box->GetLocalTransform().GetTranslate(), {5, 0, 0});
    ExpectPoint(box->GetLocalTransform().GetRotate(), {0, 0, 45});

    EXPECT_EQ(scene.Undo(), kKindObject);
    ExpectPoint(box->GetLocalTransform().GetTranslate(), {1, 2, 3});
    // The single step is now on the redo side, so another Undo finds nothing.
    EXPECT_EQ(scene.Undo(), -1);
}

TEST(UndoHistory, MembersRecordBringsADeletedMemberBack) {
    SceneX scene;
    ObjectP* box = CreateCubePrimitive(scene, "Box", 2, 2, 2);
    box->GetLocalTransform().SetTranslate({7, 0, 0});
    // The step must be taken while the object still exists; after DeleteMember the pointer box may
    // no longer be used.
    RecordUndoForMember(*box, false);
    scene.DeleteMember(box);
    ASSERT_EQ(scene.FindMember("Box"), nullptr);
    EXPECT_EQ(scene.Undo(), kKindObject);
    // Found by name, since the restored object need not be at the old address.
    auto* back = scene.FindObject<ObjectP>("Box");
    ASSERT_NE(back, nullptr);
    ExpectPoint(back->GetLocalTransform().GetTranslate(), {7, 0, 0});
}

// Pushed steps are renames of one object through the names n0, n1, n2, ...: the name
// after undoing everything kept tells which steps survived.
struct LimitCase {
    const char* name;
    // Given to SetUndoLimit before the first step; zero or a negative value turns recording off.
    int32_t limit;
    // Number of renames, so the object ends as n followed by this number.
    int32_t pushes;
    // The smaller of limit and pushes, with a negative limit counted as zero.
    int32_t kept;
};
// With limit 3 and four renames, n0 to n4, the step from n0 to n1 is dropped. Three undos then
// pass through n3, n2 and n1, and n0 can no longer be reached.
const LimitCase kLimitCases[] = {
    {"limit 3, four steps keep the last three", 3, 4, 3},
    {"limit 3, three steps fill it", 3, 3, 3},
    {"limit 5, two steps", 5, 2, 2},
    {"limit 1 keeps only the newest", 1, 3, 1},
    {"limit 0 keeps nothing", 0, 3, 0},
    {"negative limit keeps nothing", -4, 2, 0},
};

TEST(UndoHistory, LimitTrimsTheOldestSteps) {
    for (const LimitCase& c : kLimitCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        scene.SetUndoLimit(c.limit);
        ObjectP* box = CreateCubePrimitive(scene, "n0", 2, 2, 2);
        for (int32_t i = 1; i <= c.pushes; ++i) {
            const std::string next = "n" + std::to_string(i);
            const bool recorded = scene.RecordUndoForRename(box->GetName(), next.c_str());
            // With no room for steps the call returns false, and the rename below goes ahead
            // without one.
            EXPECT_EQ(recorded, c.kept > 0);
            box->SetName(next.c_str());
        }
        EXPECT_EQ(UndoState(scene), std::make_pair(c.kept, 0));
        // Newest first: each undo steps one name back.
        for (int32_t i = 0; i < c.kept; ++i) {
            EXPECT_EQ(scene.Undo(), kKindObject);
            // For 4 pushes and 3 kept, i = 0, 1, 2 gives n3, n2, n1.
            EXPECT_EQ(std::string(box->GetName()), "n" + std::to_string(c.pushes - 1 - i));
        }
        EXPECT_EQ(scene.Undo(), -1);
        // The Undo that found nothing changed no counts: the kept steps are all on the redo side.
        EXPECT_EQ(UndoState(scene), std::make_pair(0, c.kept));
    }
}

TEST(UndoHistory, LimitBackToPositiveGivesAnEmptyHistoryOfThatSize) {
    SceneX scene;
    ObjectP* box = CreateCubePrimitive(scene, "a", 2, 2, 2);
    scene.SetUndoLimit(0);
    // At limit 0 a member step is refused just as a rename step is.
    EXPECT_FALSE(RecordUndoForMember(*box, false));
    EXPECT_EQ(scene.Undo(), -1);
    scene.SetUndoLimit(2);
    EXPECT_EQ(scene.GetUndoHistory().Limit(), 2);
    EXPECT_EQ(UndoState(scene), std::make_pair(0, 0));
    Rename(scene, *box, "b");
    Rename(scene, *box, "c");
    Rename(scene, *box, "d");
    // Three renames at limit 2 leave two steps, so the new limit trims like one set at the start.
    EXPECT_EQ(UndoState(scene), std::make_pair(2, 0));
}

TEST(UndoHistory, ResizeAndClearDiscardEverything) {
    SceneX scene;
    ObjectP* box = CreateCubePrimitive(scene, "a", 2, 2, 2);
    Rename(scene, *box, "b");
    Rename(scene, *box, "c");
    scene.Undo();
    // Two renames and one undo leave one step on each side, so this checks that clearing empties
    // both.
    scene.ClearUndoHistory();
    EXPECT_EQ(UndoState(scene), std::make_pair(0, 0));
    Rename(scene, *box, "d");
    // Setting a limit discards the step for "d" even though seven steps would fit.
    scene.SetUndoLimit(7);
    EXPECT_EQ(UndoState(scene), std::make_pair(0, 0));
    EXPECT_EQ(scene.Redo(), -1);
}

TEST(UndoHistory, NewStepAfterUndoEmptiesTheRedoSide) {
    SceneX scene;
    ObjectP* box = CreateCubePrimitive(scene, "a", 2, 2, 2);
    Rename(scene, *box, "b");
    Rename(scene, *box, "c");
    scene.Undo();
    EXPECT_EQ(UndoState(scene), std::make_pair(1, 1));
    // The step from "b" to "c" waits on the redo side. Recording a new one discards it, so the
    // counts go from (1, 1) to (2, 0) and not to (2, 1).
    Rename(scene, *box, "x");
    EXPECT_EQ(UndoState(scene), std::make_pair(2, 0));
    EXPECT_EQ(scene.Redo(), -1);
    EXPECT_STREQ(box->GetName(), "x");
}

TEST(UndoHistory, SceneRecordRestoresMembersAndSelection) {
    SceneX scene;
    ObjectP* a = CreateCubePrimitive(scene, "A", 2, 2, 2);
    ObjectP* b = CreateCubePrimitive(scene, "B", 2, 2, 2);
    b->GetLocalTransform().SetTranslate({0, 3, 0});
    scene.SelectOnly(b, false);
    // The step holds A, B at (0, 3, 0) and the selection of B; what follows changes each of these
    // and adds C.
    ASSERT_TRUE(RecordUndoForScene(scene, true));

    scene.DeleteMember(a);
    b->GetLocalTransform().SetTranslate({9, 9, 9});
    ObjectP* c = CreateCubePrimitive(scene, "C", 2, 2, 2);
    scene.SelectOnly(c, false);

    // A scene step returns 12, where a step of a single object returns that object's kind.
    EXPECT_EQ(scene.Undo(), 12);
    EXPECT_NE(scene.FindObject("A"), nullptr) << "deleted members come back";
    // B still existed at the undo, so it is written into and its address stays valid; A was
    // deleted and has to be made again.
    EXPECT_EQ(scene.FindObject("B"), b);
    ExpectPoint(b->GetLocalTransform().GetTranslate(), {0, 3, 0});
    EXPECT_EQ(scene.FindObject("C"), nullptr) << "members made later go";
    EXPECT_EQ(SelectedNames(scene), Names{"B"});

    EXPECT_EQ(scene.Redo(), 12);
    ExpectPoint(b->GetLocalTransform().GetTranslate(), {9, 9, 9});
    EXPECT_NE(scene.FindObject("C"), nullptr) << "and come back";
    // Redo brings back the selection as it stood just before the undo, not the one that was
    // recorded.
    EXPECT_EQ(SelectedNames(scene), Names{"C"});
}

TEST(UndoHistory, SelectionRecord) {
    SceneX scene;
    ObjectP* a = CreateCubePrimitive(scene, "A", 2, 2, 2);
    ObjectP* b = CreateCubePrimitive(scene, "B", 2, 2, 2);
    scene.SelectOnly(a, false);
    // B joins behind A, so the undo must restore the order as well as the two members.
    scene.ToggleSelection(b, false);
    ASSERT_TRUE(RecordUndoForSelection(scene));
    scene.SelectOnly(b, false);
    // A selection step returns 1.
    EXPECT_EQ(scene.Undo(), 1);
    EXPECT_EQ(SelectedNames(scene), (Names{"A", "B"}));
    EXPECT_EQ(scene.Redo(), 1);
    EXPECT_EQ(SelectedNames(scene), Names{"B"});
}

// A member of the recorded name but of another class is never written into: restoring
// copies only between members of one class.
struct ClashCase {
    const char* name;
    // Chooses between a step of the whole scene and one of the single member, as each must refuse
    // the clash.
    bool sceneRecord;
};
const ClashCase kClashCases[] = {{"members record", false}, {"scene record", true}};

TEST(UndoHistory, RestoreNeverWritesIntoAMemberOfAnotherClass) {
    for (const ClashCase& c : kClashCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        ObjectP* box = CreateCubePrimitive(scene, "Thing", 2, 2, 2);
        box->GetLocalTransform().SetTranslate({4, 0, 0});
        // The googletest assertion macros are built to stand as branches of an unbraced if and
        // else.
        if (c.sceneRecord)
            ASSERT_TRUE(RecordUndoForScene(scene, true));
        else
            ASSERT_TRUE(RecordUndoForMember(*box, false));
        scene.DeleteMember(box);
        // The camera takes the name the deleted object had, so a restore by name meets a member of
        // another class.
        auto* camera = new CameraX(scene, "Thing");
        ASSERT_EQ(camera->SetLens(85.0), 0);

        scene.Undo();
        // The camera must keep its name, kind and lens. Whether the object comes back under some
        // other name is not checked.
        EXPECT_EQ(scene.FindMember("Thing"), camera);
        EXPECT_EQ(camera->GetKind(), kKindCamera);
        EXPECT_DOUBLE_EQ(camera->GetLens(), 85.0);
        EXPECT_EQ(scene.CameraCount(), 1);
    }
}

// Hooks that log what undo asks of the managers.
class LoggingHooks : public UndoHooks {
public:
    // Each hook adds one word, so a single string comparison checks which hooks ran and in what
    // order.
    void StopTimelinePlayback() override { log += "stop "; }
    void DeselectAll(SceneX& scene) override {
        log += "deselect ";
        // Forwards to the base class, so logging the call does not replace its behaviour.
        UndoHooks::DeselectAll(scene);
    }
    void RefreshAfterSceneChange(bool reresolve) override { log += reresolve ? "refresh1 " : "refresh0 "; }
    std::string log;
};

TEST(UndoHistory, UndoStopsPlaybackAndRefreshesTheTimeline) {
    LoggingHooks hooks;
    // Install returns the hooks that were in force, which are needed again at the end of the test.
    UndoHooks* previous = UndoHooks::Install(&hooks);
    SceneX scene;
    CreateCubePrimitive(scene, "A", 2, 2, 2);
    RecordUndoForScene(scene, true);
    scene.Undo();
    // Playback stops before anything is touched, then the selection is dropped, and the refresh
    // comes last with its argument true.
    EXPECT_EQ(hooks.log, "stop deselect refresh1 ");
    hooks.log.clear();
    EXPECT_EQ(scene.Undo(), -1);
    // With no step left, playback is still stopped, but nothing is deselected or refreshed.
    EXPECT_EQ(hooks.log, "stop ");
    // hooks is a local of this test, so it must no longer be installed when the test returns.
    UndoHooks::Install(previous);
}

// A command ends: the steps it added that would restore nothing go, newest first; a step
// that would restore anything stays, with every step under it.
TEST(UndoHistory, SettlingDropsOnlyTheStepsThatWouldRestoreNothing) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table can't capture and get all they
        // need as arguments.
        void (*command)(SceneX& scene, ObjectP& box);  // takes its steps, then edits or not
        int32_t kept;                                   // steps left after settling
    };
    const Case kCases[] = {
        {"a member step with nothing changed", [](SceneX&, ObjectP& box) { RecordUndoForMember(box, false); }, 0},
        {"a member step of a moved member",
         [](SceneX&, ObjectP& box) {
             RecordUndoForMember(box, false);
             box.GetLocalTransform().SetTranslate({5, 0, 0});
         },
         1},
        {"a member step while another member was added",
         [](SceneX& scene, ObjectP& box) {
             // Box itself does not change in this case; the added object alone is enough to keep
             // the step. This is the one case that passes true.
             RecordUndoForMember(box, true);
             CreateCubePrimitive(scene, "Added", 1, 1, 1);
         },
         1},
        {"a member step of a member put under another",
         [](SceneX& scene, ObjectP& box) {
             ObjectP* holder = CreateCubePrimitive(scene, "Holder", 1, 1, 1);
             // Ends the set-up, so that making Holder falls before the step whose settling is
             // tested.
             SettleUndo(scene);
             RecordUndoForMember(box, false);
             // Changing the parent counts as a change even though no transform is set here.
             box.SetParent(holder->GetNameRef());
         },
         1},
        {"a scene step with nothing changed", [](SceneX& scene, ObjectP&) { RecordUndoForScene(scene, true); }, 0},
        {"a scene step of a deletion",
         [](SceneX& scene, ObjectP& box) {
             RecordUndoForScene(scene, true);
             scene.DeleteMember(&box);
         },
         1},
        {"a rename to the same name", [](SceneX& scene, ObjectP& box) { scene.RecordUndoForRename(box.GetName(), box.GetName()); }, 0},
        {"a selection step, asked for as such", [](SceneX& scene, ObjectP&) { RecordUndoForSelection(scene); }, 1},
        {"a real step under a step that changed nothing",
         [](SceneX&, ObjectP& box) {
             RecordUndoForMember(box, false);
             box.GetLocalTransform().SetTranslate({5, 0, 0});
             // The newer step holds (5, 0, 0), where the box already is, and goes. The older holds
             // (1, 2, 3), would move it, and stays: two taken, one dropped.
             RecordUndoForMember(box, false);
         },
         1},
        // A drag's step taken again before anything moved, then the move: Undo of the newer
        // step gives the older one nothing left to do.
        {"the same step taken twice before a move",
         [](SceneX&, ObjectP& box) {
             RecordUndoForMember(box, false);
             RecordUndoForMember(box, false);
             box.GetLocalTransform().SetTranslate({5, 0, 0});
         },
         1},
        {"two steps of one member with a move between them",
         [](SceneX&, ObjectP& box) {
             RecordUndoForMember(box, false);
             box.GetLocalTransform().SetTranslate({5, 0, 0});
             // The steps hold (1, 2, 3) and (5, 0, 0) and the box ends at (7, 0, 0), so each undo
             // moves it and both stay.
             RecordUndoForMember(box, false);
             box.GetLocalTransform().SetTranslate({7, 0, 0});
         },
         2},
        {"steps of two members taken before both moved",
         [](SceneX& scene, ObjectP& box) {
             ObjectP* other = CreateCubePrimitive(scene, "Other", 1, 1, 1);
             SettleUndo(scene);
             // Neither member had moved when the steps were taken, yet undoing one does nothing
             // for the other member, so both are needed.
             RecordUndoForMember(box, false);
             RecordUndoForMember(*other, false);
             box.GetLocalTransform().SetTranslate({5, 0, 0});
             other->GetLocalTransform().SetTranslate({5, 0, 0});
         },
         2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        ObjectP* box = CreateCubePrimitive(scene, "Box", 2, 2, 2);
        box->GetLocalTransform().SetTranslate({1, 2, 3});
        c.command(scene, *box);
        // Counted after the command, so a case states just what is left. Two steps taken and one
        // kept means that settling must report one dropped.
        const int32_t taken = UndoState(scene).first;
        EXPECT_EQ(SettleUndo(scene), taken - c.kept);
        // Dropped steps are gone for good: they don't turn up on the redo side.
        EXPECT_EQ(UndoState(scene), std::make_pair(c.kept, 0));
        EXPECT_EQ(SettleUndo(scene), 0) << "a settled step is not looked at again";
    }
}

// Settling looks only at the steps added since it last ran: a step undone and redone, which
// holds the scene as it was, stays.
TEST(UndoHistory, SettlingLeavesUndoneAndRedoneStepsAlone) {
    SceneX scene;
    ObjectP* box = CreateCubePrimitive(scene, "Box", 2, 2, 2);
    RecordUndoForMember(*box, false);
    box->GetLocalTransform().SetTranslate({5, 0, 0});
    // The box has moved, so the step stays, and from here on it counts as settled.
    EXPECT_EQ(SettleUndo(scene), 0);
    EXPECT_EQ(scene.Undo(), kKindObject);
    // The step is on the redo side now, and settling must not remove it from there.
    EXPECT_EQ(SettleUndo(scene), 0);
    EXPECT_EQ(UndoState(scene), std::make_pair(0, 1));
    EXPECT_EQ(scene.Redo(), kKindObject);
    // Redo puts the step back on the undo side, but that does not make it a new step to be
    // examined.
    EXPECT_EQ(SettleUndo(scene), 0);
    EXPECT_EQ(UndoState(scene), std::make_pair(1, 0));
    ExpectPoint(scene.FindObject<ObjectP>("Box")->GetLocalTransform().GetTranslate(), {5, 0, 0});
}

// A step taken before a command began (its change may still come, outside any command) is
// kept by the command's beginning: settling looks only at the command's own steps.
TEST(UndoHistory, StepsTakenBeforeACommandBeganAreNotSettled) {
    SceneX scene;
    ObjectP* box = CreateCubePrimitive(scene, "Box", 2, 2, 2);
    RecordUndoForMember(*box, false);
    // Without this call the step would be dropped, since nothing has changed since it was taken,
    // as in the first case of the table above.
    KeepUndoSteps(scene);
    EXPECT_EQ(SettleUndo(scene), 0);
    EXPECT_EQ(UndoState(scene), std::make_pair(1, 0));
}

// Settings a scene keeps outside its members (held here by the hooks, as the application's
// managers hold them).
class SettingsHooks : public UndoHooks {
public:
    // The settings travel as one text: what this returns when a step is recorded is what
    // RestoreSceneSettings later gets back.
    std::string SceneSettings(SceneX&) override { return settings; }
    void RestoreSceneSettings(SceneX&, const std::string& text) override { settings = text; }
    std::string settings = "wind 11";
};

// A settings step gives back the settings as they were and Redo the later ones, leaving the
// members and the selection alone; one taken while nothing changed goes at the settling.
TEST(UndoHistory, ASettingsStepGivesBackTheSettingsAlone) {
    SettingsHooks hooks;
    UndoHooks* previous = UndoHooks::Install(&hooks);
    SceneX scene;
    ObjectP* box = CreateCubePrimitive(scene, "Box", 2, 2, 2);
    // Gives the scene a selection, so the test can see that undoing settings leaves it alone.
    scene.ToggleSelection(box, true);
    ASSERT_TRUE(RecordUndoForSettings(scene));
    EXPECT_EQ(SettleUndo(scene), 1) << "nothing changed";
    // The first step was dropped by the settling, so a new one is needed before the settings
    // change.
    ASSERT_TRUE(RecordUndoForSettings(scene));
    hooks.settings = "wind 4";
    box->GetLocalTransform().SetTranslate({5, 0, 0});  // no step of its own
    EXPECT_EQ(SettleUndo(scene), 0);
    // A settings step returns 16.
    EXPECT_EQ(scene.Undo(), 16);
    EXPECT_EQ(hooks.settings, "wind 11");
    // The move made after the step survives the undo, so the step restored no member state.
    ExpectPoint(box->GetLocalTransform().GetTranslate(), {5, 0, 0});
    EXPECT_EQ(SelectedNames(scene), Names{"Box"});
    EXPECT_EQ(scene.Redo(), 16);
    // The later settings were saved when Undo ran, as the step itself was recorded with the
    // earlier text.
    EXPECT_EQ(hooks.settings, "wind 4");
    EXPECT_EQ(UndoState(scene), std::make_pair(1, 0));
    UndoHooks::Install(previous);
}

}  // namespace
