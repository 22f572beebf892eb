// Deleting, duplicating and fragmenting objects through the object manager: tracks follow
// the scene (emptied tracks go, copies land on the originals' tracks), undo restores the
// scene text exactly, and fragments are named, parented and removed as the commands say.

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"

#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "effects/FragmentationParams.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "app/DefaultScene.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"

#include "platform/UIServices.h"
#include "platform/win/WindowInput.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// "Hi" on track 0 and a cube alone on track 1.
struct ObjectWorld {
    ObjectWorld() : scene(NewDefaultScene("objects", false)) {
        // The UI services are shared by the tests of one process, so alerts and queued answers of
        // an earlier test must go before this one counts its own.
        DefaultHeadlessUIServices().Reset();
        objects.SetScene(scene.get());
        tracks.SetScene(scene.get());
        objects.SetTrackManager(&tracks);
        // The text is made before the cube, which gives it row 0 and the cube row 1; the tests
        // below rely on these rows.
        text = objects.MakeTextObjects("Hi", "Liberation Serif", 72.0);
        Object* made = nullptr;
        objects.CreatePrimitive(nullptr, true, 4, false, false, nullptr, nullptr, &made, nullptr);
        cube = made;
        cube->GetLocalTransform().SetTranslate(Point3{10, 20, 30});
        // Going to a frame places objects by their poses, so the cube's new position has to be
        // stored in the pose; otherwise the next evaluation could put it back where it was made.
        tracks.StoreTransformsAtCurrentPose(false, true, true, nullptr, nullptr, false);
        // Making objects can leave them and their tracks selected. Both selections are cleared so
        // that a test acts on just what it selects itself.
        scene->ClearSelection(true);
        for (int32_t i = 0; i < tracks.TrackCount(); ++i) tracks.GetTrack(i)->SetSelected(false);
    }
    // The write-all setting is switched on before each write, so two texts taken at different
    // times are written alike and can be compared as strings.
    std::string Text() {
        scene->SetWriteAll(true);
        return tolbtest::WriteText(*scene);
    }
    // Replaces the selection rather than adding to it. The object manager is told last, when the
    // scene already holds the complete new selection.
    void Select(std::initializer_list<SceneMember*> members) {
        scene->ClearSelection(true);
        for (SceneMember* m : members) scene->AddToSelection(m, true, false, false);
        objects.SelectionChanged(true);
    }
    // The letters come in the order of the scene's object list. The pointers are good only until a
    // command deletes the objects, so tests call this again after an edit.
    std::vector<Object*> Letters() const {
        std::vector<Object*> out;
        for (int32_t i = 0; i < scene->ObjectCount(); ++i)
            if (TextBlock::IsTextCharObject(scene->GetObject(i))) out.push_back(scene->GetObject(i));
        return out;
    }
    // Pieces are found by their state flag, not by name, so a plain primitive that is merely
    // called "Fragment.1" does not count.
    std::vector<Object*> Fragments() const {
        std::vector<Object*> out;
        for (int32_t i = 0; i < scene->ObjectCount(); ++i)
            if (scene->GetObject(i)->HasStateFlags(Object::kStateIsFragment)) out.push_back(scene->GetObject(i));
        return out;
    }

    std::unique_ptr<SceneX> scene;
    DravObjectManager objects;
    DravTrackManager tracks;
    Object* text = nullptr;
    Object* cube = nullptr;
};

}  // namespace

TEST(ObjectDeletion, TracksFollowTheDeletedObjects) {
    struct Case {
        const char* what;
        bool letter;  // select the first letter, else the cube
        bool ask;
        int answer;   // queued answer, 0 for none
        int32_t tracksAfter;
        size_t alerts;
        bool gone;
    };
    // Two tracks exist at the start. Only the cube rows with asking on expect an alert, since
    // deleting the cube would empty its track, while the letter leaves another one behind.
    const Case cases[] = {
        {"a letter: its track keeps the other letter, no question", true, true, 0, 2, 0, true},
        {"the cube alone on its track, answered Yes: the track goes", false, true, 1, 1, 1, true},
        {"the cube, answered No: nothing changes", false, true, 2, 2, 1, false},
        {"the cube without asking: the track goes", false, false, 0, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectWorld w;
        ASSERT_EQ(w.tracks.TrackCount(), 2);
        Object* victim = c.letter ? w.Letters().front() : w.cube;
        // The names are copied before the delete, because the object and its track's node may no
        // longer exist when they are looked up afterwards.
        const std::string name = victim->GetName();
        const std::string cubeNode = w.tracks.GetTrack(1)->GetTargetObject()->GetName();
        w.Select({victim});
        // An answer has to be queued before the command runs, as the alert takes it while the
        // delete is under way.
        if (c.answer != 0) DefaultHeadlessUIServices().QueueAlertAnswer(c.answer);
        w.objects.DeleteSelectedObjects(c.ask, true, true);
        EXPECT_EQ(w.tracks.TrackCount(), c.tracksAfter);
        EXPECT_EQ(DefaultHeadlessUIServices().Alerts().size(), c.alerts);
        EXPECT_EQ(w.scene->FindObject(name.c_str()) == nullptr, c.gone);
        // A removed track takes its node with it.
        EXPECT_EQ(w.scene->FindObject(cubeNode.c_str()) == nullptr, c.tracksAfter == 1);
    }
}

TEST(ObjectDeletion, NothingSelectedDeletesNothing) {
    ObjectWorld w;
    const std::string before = w.Text();
    w.objects.DeleteSelectedObjects(true, true, true);
    EXPECT_TRUE(w.Text() == before);  // not printed: the scene text is long
}

TEST(ObjectDeletion, UndoBringsTheObjectAndItsTrackBack) {
    ObjectWorld w;
    const std::string cube = w.cube->GetName();
    const std::string node = w.tracks.GetTrack(1)->GetTargetObject()->GetName();
    w.Select({w.cube});
    w.objects.DeleteSelectedObjects(false, true, true);
    ASSERT_EQ(w.tracks.TrackCount(), 1);
    w.scene->Undo();
    EXPECT_EQ(w.tracks.TrackCount(), 2);
    // The object is found again by name, since the pointer held in the fixture may not be valid
    // after the delete and the undo.
    Object* back = w.scene->FindObject(cube.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_NE(w.scene->FindObject(node.c_str()), nullptr);
    // The restored track must be back in row 1, its old place, and must hold the restored object
    // rather than stand empty.
    EXPECT_EQ(w.tracks.FindTrackOfObject(back), w.tracks.GetTrack(1));
}

TEST(ObjectDuplication, CopyLandsOnTheOriginalsTrackMovedByTheOffset) {
    ObjectWorld w;
    w.Select({w.cube});
    const int32_t objectsBefore = w.scene->ObjectCount();
    const Point3 offset{5, 6, 7};
    w.objects.DuplicateSelectedObjects(&offset);
    ASSERT_EQ(w.scene->ObjectCount(), objectsBefore + 1);
    // The count grew by exactly one, so the last object in the list is the copy. The second check
    // rules out that the original was merely moved to the end.
    Object* copy = w.scene->GetObject(w.scene->ObjectCount() - 1);
    ASSERT_NE(copy, w.cube);
    EXPECT_EQ(w.tracks.TrackCount(), 2);
    EXPECT_EQ(w.tracks.FindTrackOfObject(copy), w.tracks.FindTrackOfObject(w.cube));
    // The pose of frame 0 now places the copy, so the offset must have gone into the pose as well.
    // From (10, 20, 30) and (5, 6, 7) the copy must stand at (15, 26, 37).
    w.tracks.GoToFrame(0, true, false, true);
    const Point3 moved = copy->GetLocalTransform().GetTranslate();
    EXPECT_NEAR(moved.x, 15, 1e-9);
    EXPECT_NEAR(moved.y, 26, 1e-9);
    EXPECT_NEAR(moved.z, 37, 1e-9);
    EXPECT_TRUE(w.scene->IsInSelection(copy));
}

TEST(ObjectDuplication, SelectedChildIsCopiedOnlyWithItsParent) {
    ObjectWorld w;
    Object* child = nullptr;
    w.objects.CreatePrimitive(nullptr, false, 1, false, false, nullptr, nullptr, &child, "Ball");
    child->SetParent(w.cube->GetNameRef());
    const int32_t before = w.scene->ObjectCount();
    // Parent and child are both selected. The cube's copy brings a copy of its child, so two
    // objects are added; copying the selected child once more by itself would make it three.
    w.Select({w.cube, child});
    w.objects.DuplicateSelectedObjects(nullptr);
    EXPECT_EQ(w.scene->ObjectCount(), before + 2);
}

TEST(ObjectDuplication, OneLetterDuplicatesTheWholeText) {
    ObjectWorld w;
    const std::vector<Object*> letters = w.Letters();
    ASSERT_EQ(letters.size(), 2u);
    const int32_t blocks = w.scene->TextBlockCount();
    // The last letter is chosen, so the whole text must be copied whichever letter is selected:
    // two letters become four.
    w.Select({letters.back()});
    w.objects.DuplicateSelectedObjects(nullptr);
    EXPECT_EQ(w.scene->TextBlockCount(), blocks + 2);  // the block and its editor block
    ASSERT_EQ(w.Letters().size(), 4u);
    Object* textCopy = w.scene->FindObject("TextBlock.2");
    ASSERT_NE(textCopy, nullptr);
    EXPECT_EQ(w.tracks.FindTrackOfObject(textCopy), w.tracks.FindTrackOfObject(w.text));
    w.tracks.GoToFrame(0, true, false, true);
    for (const char* letter : {" H", " i"}) {
        SCOPED_TRACE(letter);
        Object* a = w.scene->FindObject((std::string("TextBlock.1") + letter).c_str());
        Object* b = w.scene->FindObject((std::string("TextBlock.2") + letter).c_str());
        ASSERT_TRUE(a != nullptr && b != nullptr);
        EXPECT_EQ(b->GetParent(), textCopy);
        // No offset was passed, so the copy's letters are expected at the command's own offset of
        // 50 in x and -50 in y. Each letter is compared with its namesake in the original.
        const Point3 d = b->GetLocalTransform().GetTranslate() - a->GetLocalTransform().GetTranslate();
        EXPECT_NEAR(d.x, 50, 1e-6);
        EXPECT_NEAR(d.y, -50, 1e-6);
        EXPECT_NEAR(d.z, 0, 1e-6);
    }
}

TEST(Fragmentation, CutsNamesAndRemovesPieces) {
    ObjectWorld w;
    // Fragments numbered 1 to 7 already: the new pieces go on from 8.
    for (int i = 1; i <= 7; ++i) {
        const std::string name = "Fragment." + std::to_string(i);
        // These primitives are made off any track and are not pieces of anything; just their names
        // matter, as they occupy the numbers 1 to 7.
        w.objects.CreatePrimitive(nullptr, false, 12, false, false, nullptr, nullptr, nullptr, name.c_str());
    }
    AnimTrack* track = w.tracks.FindTrackOfObject(w.cube);
    ASSERT_NE(track, nullptr);
    FragmentationParams params;
    params.enabled = true;
    // The update below is given objects but no parameters, so it has to take them from the track
    // the cube is on.
    track->SetFragmentationParams(params);
    PointerArray list;
    list.Append(w.cube);
    EXPECT_TRUE(w.objects.UpdateFragmentedObjects(list));
    const std::vector<Object*> pieces = w.Fragments();
    ASSERT_GT(pieces.size(), 1u);
    EXPECT_STREQ(pieces.front()->GetName(), "Fragment.8");
    EXPECT_EQ(w.cube->NumFragments(), int32_t(pieces.size()));
    EXPECT_TRUE(w.cube->HasStateFlags(Object::kStateHasFragments));
    for (size_t j = 0; j < pieces.size(); ++j) {
        EXPECT_EQ(pieces[j]->GetParent(), w.cube);
        // The index counts from 0 within the cut object, while the name is numbered across the
        // scene: the first piece has index 0 and is called "Fragment.8".
        EXPECT_EQ(pieces[j]->FragmentIndex(), int32_t(j));
        EXPECT_EQ(w.tracks.FindTrackOfObject(pieces[j]), track) << "pieces join the object's track";
    }
    EXPECT_EQ(w.tracks.TrackCount(), 2);

    // Switched off, an update with an empty list takes every fragmented object.
    params.enabled = false;
    track->SetFragmentationParams(params);
    PointerArray all;
    w.objects.UpdateFragmentedObjects(all);
    // The list works both ways: passed in empty, it comes back holding the objects the update
    // took, here the cube as the one fragmented object.
    EXPECT_EQ(all.Count(), 1);
    EXPECT_TRUE(w.Fragments().empty());
    EXPECT_FALSE(w.cube->HasStateFlags(Object::kStateHasFragments));
}

TEST(Fragmentation, EmptyListOfANewImportCutsNothing) {
    ObjectWorld w;
    AnimTrack* track = w.tracks.FindTrackOfObject(w.cube);
    FragmentationParams params;
    params.enabled = true;
    track->SetFragmentationParams(params);
    PointerArray list;
    list.Append(w.cube);
    w.objects.UpdateFragmentedObjects(list);
    const size_t pieces = w.Fragments().size();
    ASSERT_GT(pieces, 0u);
    const std::string before = w.Text();
    PointerArray none;
    // With false as the second argument an empty list means no objects instead of all fragmented
    // ones. The cube already has pieces and its track still fragments, so taking it by mistake
    // would show in the list, the result or the scene text.
    EXPECT_FALSE(w.objects.UpdateFragmentedObjects(none, false));
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(w.Text() == before);  // not printed: the scene text is long
}

TEST(Fragmentation, AnObjectPutOnAFragmentingTrackIsCutAtTheRefresh) {
    ObjectWorld w;
    AnimTrack* track = w.tracks.FindTrackOfObject(w.cube);
    FragmentationParams params;
    params.enabled = true;
    track->SetFragmentationParams(params);
    Object* cut = nullptr;
    Object* whole = nullptr;
    ASSERT_EQ(w.objects.CreatePrimitive(nullptr, false, 4, false, false, nullptr, nullptr, &cut, nullptr), 0);
    // This second cube is the counterpart: it is placed the same way, but on a track without
    // fragmentation.
    ASSERT_EQ(w.objects.CreatePrimitive(nullptr, false, 4, false, false, nullptr, nullptr, &whole, nullptr), 0);
    ASSERT_EQ(w.tracks.PutObjectsOnTrack(w.tracks.IndexOfTrack(track), {cut}, w.cube, true, false), 0);
    AnimTrack* textTrack = w.tracks.FindTrackOfObject(w.text);
    ASSERT_NE(textTrack, nullptr);
    ASSERT_EQ(w.tracks.PutObjectsOnTrack(w.tracks.IndexOfTrack(textTrack), {whole}, w.text, true, false), 0);
    // Putting the object on the track just marks it; the cutting is left to a later refresh, which
    // clears the mark again once the pieces exist.
    EXPECT_TRUE(cut->HasUpdateFlags(Object::kUpdateNeedsFragments));

    // The second argument is what asks for cutting. The first refresh leaves it off and must not
    // cut, and the second one turns it on.
    w.objects.RefreshAfterEdit(false, false);
    EXPECT_EQ(cut->NumFragments(), 0) << "only a refresh that asks for it cuts";
    w.objects.RefreshAfterEdit(false, true);
    EXPECT_TRUE(cut->HasStateFlags(Object::kStateHasFragments));
    EXPECT_GT(cut->NumFragments(), 1);
    EXPECT_FALSE(cut->HasUpdateFlags(Object::kUpdateNeedsFragments));
    for (Object* piece : w.Fragments()) {
        // The fixture's cube is on the same track and has not been cut before, so the refresh may
        // cut it too, and pieces of either parent are accepted.
        EXPECT_TRUE(piece->GetParent() == cut || piece->GetParent() == w.cube) << "the track's objects are cut";
        EXPECT_EQ(w.tracks.FindTrackOfObject(piece), track);
    }
    EXPECT_EQ(whole->NumFragments(), 0) << "the text's track does not fragment";
}

TEST(Fragmentation, HeldEscapeStopsTheCut) {
    ObjectWorld w;
    FragmentationParams params;
    params.enabled = true;
    PointerArray list;
    list.Append(w.cube);
    // The key state outlives the call and the fixture, so the key has to be released again or
    // later cuts would be stopped as well.
    SetKeyStateDown(VK_ESCAPE, true);
    EXPECT_FALSE(w.objects.FragmentObjects(list, 1, params, false)) << "a stopped cut tells so";
    SetKeyStateDown(VK_ESCAPE, false);
    EXPECT_TRUE(w.Fragments().empty());
    // The same list and parameters now succeed, which shows that the held key alone stopped the
    // first call and that the stop left nothing in the way of a new cut.
    EXPECT_TRUE(w.objects.FragmentObjects(list, 1, params, false));
    EXPECT_FALSE(w.Fragments().empty());
}

TEST(Fragmentation, NullsAndTrackNodesAreNeverCut) {
    ObjectWorld w;
    AnimTrack* track = w.tracks.FindTrackOfObject(w.cube);
    FragmentationParams params;
    params.enabled = true;
    PointerArray list;
    list.Append(track->GetTargetObject());
    list.Append(w.text);
    // The result is true although nothing was cut: it is false for a cut that was stopped, not for
    // a list without objects to cut.
    EXPECT_TRUE(w.objects.FragmentObjects(list, 1, params, false));
    EXPECT_TRUE(w.Fragments().empty());
}

TEST(ObjectDuplication, TextWithAMissingLetterObjectPairsWithinTheShorterList) {
    ObjectWorld w;
    // The block still holds "Hi" but the object of 'i' is gone: old and new object lists
    // differ in length even after the retry with the other whitespace choice.
    Object* i = w.scene->FindObject("TextBlock.1 i");
    ASSERT_NE(i, nullptr);
    // The object is deleted directly through the scene, without the object manager's delete
    // command, so that the block's text stays as it was.
    w.scene->DeleteMember(i);
    w.Select({w.scene->FindObject("TextBlock.1 H")});
    w.objects.DuplicateSelectedObjects(nullptr);
    Object* copy = nullptr;  // made twice, so its name may be made unique
    // The match is on the start of the name, which also accepts a name that got a suffix. The loop
    // does not stop at the first match, so the last one in the list is measured.
    for (int32_t k = 0; k < w.scene->ObjectCount(); ++k)
        if (std::string(w.scene->GetObject(k)->GetName()).rfind("TextBlock.2 H", 0) == 0) copy = w.scene->GetObject(k);
    ASSERT_NE(copy, nullptr);
    w.tracks.GoToFrame(0, true, false, true);
    const Point3 d = copy->GetLocalTransform().GetTranslate() -
                     w.scene->FindObject("TextBlock.1 H")->GetLocalTransform().GetTranslate();
    EXPECT_NEAR(d.x, 50, 1e-6);
    EXPECT_NEAR(d.y, -50, 1e-6);
}

TEST(TrackDuplication, ObjectTrackWithItsWarpTracks) {
    ObjectWorld w;
    // Rows: "Hi" text, its two warp tracks, the cube's track.
    w.tracks.NewTrack("Bend", {}, DravTrackManager::kWarpTrack, true, false, true, false, 0, true);
    // The number near the end is the row the new track goes after: "Bend" follows row 0 and
    // becomes row 1, then "Twist" follows row 1 and becomes row 2.
    w.tracks.NewTrack("Twist", {}, DravTrackManager::kWarpTrack, true, false, true, false, 1, true);
    ASSERT_EQ(w.tracks.TrackCount(), 4);
    // Writes one digit for each track in row order, so the order of the types can be compared as a
    // string. This works for types 0 to 9 only.
    auto types = [&w] {
        std::string out;
        for (int32_t i = 0; i < w.tracks.TrackCount(); ++i) out += char('0' + w.tracks.GetTrack(i)->GetTrackType());
        return out;
    };
    ASSERT_EQ(types(), "0330");
    for (int32_t i = 0; i < w.tracks.TrackCount(); ++i) w.tracks.GetTrack(i)->SetSelected(i == 0);
    const int32_t objectsBefore = w.scene->ObjectCount();
    ASSERT_EQ(w.tracks.DuplicateSelectedTrack(), 0);
    // The copies stand after the second warp row: object copy, then the warp copies.
    EXPECT_EQ(types(), "0330330");
    // Rows 0 to 2 are the originals, so the object track's copy is row 3, its warp copies are rows
    // 4 and 5, and the cube's track has moved from row 3 to row 6.
    AnimTrack* copy = w.tracks.GetTrack(3);
    EXPECT_NE(copy, w.tracks.GetTrack(0));
    EXPECT_STRNE(copy->GetDisplayName(), w.tracks.GetTrack(0)->GetDisplayName());
    EXPECT_TRUE(copy->IsSelected());
    // The copy animates copies of the letters, not the originals.
    const std::vector<SceneMember*> copied = copy->CollectAssociatedObjects(-1.0, true);
    // At least three objects are added, which leaves room for the copied text object and its two
    // letters; the test does not fix the exact number.
    EXPECT_GE(w.scene->ObjectCount(), objectsBefore + 3);
    for (SceneMember* member : copied) {
        ASSERT_NE(member, nullptr);
        EXPECT_NE(w.tracks.FindTrackOfObject(member), w.tracks.GetTrack(0)) << member->GetName();
    }
    EXPECT_EQ(copy->SegmentCount(), w.tracks.GetTrack(0)->SegmentCount());

    // Two selected track nodes: refused with a message, nothing changes.
    w.Select({w.tracks.GetTrack(0)->GetTargetObject(), w.tracks.GetTrack(6)->GetTargetObject()});
    EXPECT_EQ(w.tracks.DuplicateSelectedTrack(), -1);
    EXPECT_EQ(w.tracks.TrackCount(), 7);
}

// The scene text without the fonts' list indices, which a text block read back settles.
std::string WithoutFontIndices(const std::string& text) {
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        // Drops a line only if its first "Index " begins right after three characters, as in "
        // Index 5". A line without the word gives npos and is kept, and so is one with the word at
        // another depth.
        if (line.find("Index ") != 3) out += line + "\n";
        start = end + 1;
    }
    return out;
}

// Each object's name and parent, in list order.
std::vector<std::string> ObjectTree(const SceneX& scene) {
    // Names are compared instead of pointers, because an undo may bring an object back at another
    // address.
    std::vector<std::string> out;
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        const Object* object = scene.GetObject(i);
        out.push_back(std::string(object->GetName()) + " < " +
                      (object->GetParent() != nullptr ? object->GetParent()->GetName() : "-"));
    }
    return out;
}

TEST(ObjectUndo, UndoOfADeleteOrADuplicateRestoresTheScene) {
    struct Case {
        const char* what;
        bool duplicate;
        bool letter;
        bool sameText;  // a letter's copies leave their own styles and outlines behind
    };
    for (const Case c : {Case{"delete the cube", false, false, true}, Case{"delete a letter", false, true, false},
                         Case{"duplicate the cube", true, false, true}, Case{"duplicate a letter", true, true, false}}) {
        SCOPED_TRACE(c.what);
        ObjectWorld w;
        Object* victim = c.letter ? w.Letters().front() : w.cube;
        w.Select({victim});
        // The state is recorded after the selection is made, so selecting the victim cannot show
        // up as a difference later.
        const std::string before = WithoutFontIndices(w.Text());
        const std::vector<std::string> tree = ObjectTree(*w.scene);
        const int32_t tracks = w.tracks.TrackCount();
        if (c.duplicate)
            w.objects.DuplicateSelectedObjects(nullptr);
        else
            w.objects.DeleteSelectedObjects(false, true, true);
        // The command must have changed the tree; if it did nothing, the comparisons after the
        // undo would pass without proving anything.
        ASSERT_NE(ObjectTree(*w.scene), tree);
        // A single undo has to be enough, so each command must record itself as one step, however
        // many objects and tracks it touches.
        w.scene->Undo();
        // The copies go; what was deleted comes back in its place, under its parent.
        EXPECT_EQ(ObjectTree(*w.scene), tree);
        EXPECT_EQ(w.tracks.TrackCount(), tracks);
        if (c.sameText) {
            EXPECT_TRUE(WithoutFontIndices(w.Text()) == before);  // not printed: long
        }
    }
}

namespace {

// One undo step holds every track and the selected objects (with their descendants): a
// pose stored over a moved selection comes back whole.
TEST(ObjectUndo, OneStepForTheTracksAndTheSelection) {
    ObjectWorld w;
    w.Select({w.cube});
    const std::string before = w.Text();
    int32_t undo = 0, redo = 0;
    w.scene->GetUndoState(undo, redo);
    // The step is recorded before the cube moves, because the undo returns to the state at the
    // time of recording.
    w.objects.RecordUndoForTrackedAndSelected();
    int32_t after = 0;
    w.scene->GetUndoState(after, redo);
    EXPECT_EQ(after, undo + 1);

    w.cube->GetLocalTransform().SetTranslate(Point3{-40, 5, 0});
    // Storing carries the move into the pose, so the change now lies both in the object and in its
    // track, and the undo must restore the two together.
    w.tracks.StoreTransformsAtCurrentPose(false, true, true, nullptr, nullptr, false);
    ASSERT_FALSE(w.Text() == before);
    w.scene->Undo();
    EXPECT_TRUE(w.Text() == before);  // not printed: the scene text is long
}

}  // namespace

namespace {

// A quarter turn about z stores 0 as the parent matrix's first element: the stored matrix
// still counts as set, and a rebuild keeps it rather than taking the parent's matrix anew.
TEST(TrackRebuild, AParentMatrixStartingWithZeroIsKept) {
    ObjectWorld w;
    AnimTrack* track = w.tracks.FindTrackOfObject(w.cube);
    ASSERT_NE(track, nullptr);
    Matrix4 quarter;
    quarter.SetIdentity();
    // The upper left 2 by 2 block becomes 0, 1, -1, 0, while the rest stays identity. The matrix
    // is valid although its first element is 0, so that element cannot tell whether a matrix was
    // set.
    quarter.m[0][0] = 0.0;
    quarter.m[0][1] = 1.0;
    quarter.m[1][0] = -1.0;
    quarter.m[1][1] = 0.0;
    track->GetSegment(0)->SetParentNode(&w.text->GetNameRef(), quarter, true);
    // The parent moves afterwards: a recomputed matrix would carry the move.
    w.text->GetLocalTransform().SetTranslate(Point3{0, 300, 0});
    // The text object, which is the parent node, has moved by 300 in y since the matrix was
    // stored, so a matrix taken from it now would differ from the stored one.
    w.tracks.RebuildTrack(track, -1);
    // The elements are compared exactly, without a tolerance, since a matrix that is kept goes
    // through no arithmetic.
    const Matrix4& kept = track->GetSegment(0)->GetParentMatrix();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(kept.m[r][c], quarter.m[r][c]) << r << "," << c;
}

}  // namespace
