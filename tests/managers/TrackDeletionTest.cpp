// Deleting timeline tracks and removing empty ones: which rows go, which objects go with
// them, and that an empty list of rows never deletes every track.

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"

#include "anim/AnimTrack.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "objects/Object.h"
#include "extrude/ObjectX.h"

#include "platform/UIServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// "Hi" on track 0 ("Object Track.1": node, text null, H, i), then an object track "Spare" holding
// only its node and a warp track "Bend" after track 0: rows "Hi", "Bend", "Spare".
struct TrackWorld {
    // The order of the wiring matters: both managers get the scene and the object manager gets the
    // track manager before any text is made, so that MakeTextObjects can give the text its row.
    TrackWorld() : scene(NewDefaultScene("tracks", false)) {
        // The headless UI services are shared by the whole process, so alerts and queued answers
        // left by an earlier world would otherwise spoil AlertCount and the next question.
        DefaultHeadlessUIServices().Reset();
        objects.SetScene(scene.get());
        tracks.SetScene(scene.get());
        objects.SetTrackManager(&tracks);
        objects.MakeTextObjects("Hi", "Liberation Serif", 72.0);
        AnimTrack* text = tracks.GetTrack(0);
        // Names are kept, not pointers, because a test may delete these members and must still be
        // able to look them up. The track's own node is left out, as it goes with its row even
        // where the letters stay.
        for (SceneMember* member : text->CollectAssociatedObjects(-1.0, true))
            if (member != text->GetTargetObject()) letters.push_back(member->GetName());
        tracks.NewTrack("Spare", {}, DravTrackManager::kObjectTrack, true, false, true, false, -1, true);
        // The position argument 0 puts "Bend" straight after row 0 although "Spare" was made
        // first, so the rows read "Hi", "Bend", "Spare" and the types "030".
        tracks.NewTrack("Bend", {}, DravTrackManager::kWarpTrack, true, false, true, false, 0, true);
        // Every row starts unselected, since DeleteTracks with row -1 works on the selected rows
        // and a leftover selection would change what a case deletes.
        for (int32_t i = 0; i < tracks.TrackCount(); ++i) tracks.GetTrack(i)->SetSelected(false);
    }
    // One digit per row from top to bottom, so a single string comparison checks the count, the
    // order and the kinds of the rows. It holds only for type numbers 0 to 9.
    std::string TrackTypes() const {
        std::string out;
        for (int32_t i = 0; i < tracks.TrackCount(); ++i) out += char('0' + tracks.GetTrack(i)->GetTrackType());
        return out;
    }
    // An empty list counts as failure here, so the check cannot pass without having looked
    // anything up.
    bool LettersRemain() const {
        for (const std::string& name : letters)
            if (scene->FindObject(name.c_str()) == nullptr) return false;
        return !letters.empty();
    }
    // This is not the opposite of LettersRemain: when only some of the members are gone, both
    // return false. An empty list gives true, which is why callers check the list first.
    bool LettersGone() const {
        for (const std::string& name : letters)
            if (scene->FindObject(name.c_str()) != nullptr) return false;
        return true;
    }
    size_t AlertCount() const { return DefaultHeadlessUIServices().Alerts().size(); }

    // Declared before the managers and therefore destroyed after them, as both were given its raw
    // pointer.
    std::unique_ptr<SceneX> scene;
    DravObjectManager objects;
    DravTrackManager tracks;
    std::vector<std::string> letters;
};

}  // namespace

TEST(TrackDeletion, DeletesOnlyListedRows) {
    struct Case {
        const char* what;
        int32_t selectRow;  // -1: no row selected
        int32_t row;
        bool force, ask;
        int answer;  // queued answer to the question, 0 for none
        const char* typesAfter;
        size_t alerts;
        bool lettersRemain;
    };
    // Row numbers refer to the rows before deletion. Selecting row 0 also takes the warp row
    // behind it, so "030" becomes "0"; naming row 0 with force takes that row alone, so "030"
    // becomes "30" and the letters stay. Where row is -1 and nothing is selected, not even force
    // may delete anything.
    const Case cases[] = {
        {"nothing selected, no row", -1, -1, false, true, 0, "030", 0, true},
        {"nothing selected, forced: still no row", -1, -1, true, false, 0, "030", 0, true},
        {"a row that is not there", -1, 7, true, false, 0, "030", 0, true},
        {"selected text track with its warp track, no question", 0, -1, false, false, 0, "0", 0, false},
        {"selected text track, answered Yes", 0, -1, false, true, 1, "0", 1, false},
        {"selected text track, answered No", 0, -1, false, true, 2, "030", 1, true},
        {"selected warp track alone", 1, -1, false, false, 0, "00", 0, true},
        {"the given text row, forced: its letters stay", -1, 0, true, false, 0, "30", 0, true},
        {"the given row without a selection or force", -1, 0, false, false, 0, "030", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new world, because a deletion would shift the row numbers of the next
        // case.
        TrackWorld world;
        ASSERT_EQ(world.TrackTypes(), "030");
        if (c.selectRow >= 0) world.tracks.GetTrack(c.selectRow)->SetSelected(true);
        // The answer has to be queued after the world is built, whose constructor resets the
        // services, and before DeleteTracks asks.
        if (c.answer != 0) DefaultHeadlessUIServices().QueueAlertAnswer(c.answer);
        // The result is 0 even when nothing is deleted or the answer is No, so only the row types
        // and the letters show what happened.
        EXPECT_EQ(world.tracks.DeleteTracks(c.row, c.force, c.ask), 0);
        EXPECT_EQ(world.TrackTypes(), c.typesAfter);
        EXPECT_EQ(world.AlertCount(), c.alerts);
        ASSERT_FALSE(world.letters.empty());
        EXPECT_TRUE(c.lettersRemain ? world.LettersRemain() : world.LettersGone());
    }
}

TEST(TrackDeletion, RemoveEmptyTracksKeepsTracksThatMoveSomething) {
    TrackWorld world;
    // The result tells whether a row was removed: true while "Spare" is there, false on the second
    // call below.
    EXPECT_TRUE(world.tracks.RemoveEmptyTracks(false));
    EXPECT_EQ(world.TrackTypes(), "03");  // "Spare" moved nothing but its node
    EXPECT_TRUE(world.LettersRemain());
    // Nothing empty is left: nothing more goes.
    EXPECT_FALSE(world.tracks.RemoveEmptyTracks(false));
    EXPECT_EQ(world.TrackTypes(), "03");
}

// Tidying away empty rows keeps the selection of what stays: the selected letters stay
// selected in their order, and each command that creates an object keeps its new object
// selected although the empty "Spare" row goes on the way.
TEST(TrackDeletion, EmptyRowsGoWithoutTheSelectionOfWhatStays) {
    {
        TrackWorld world;
        // The members are selected in the reverse of the order they were collected in, so a
        // selection rebuilt in that order would not match the snapshot.
        SceneMember* first = world.scene->FindObject(world.letters.at(1).c_str());
        SceneMember* second = world.scene->FindObject(world.letters.at(0).c_str());
        world.scene->AddToSelection(first, false, false, false);
        world.scene->AddToSelection(second, false, false, false);
        std::vector<SceneMember*> before;
        for (int32_t i = 0; i < world.scene->SelectionCount(); ++i) before.push_back(world.scene->GetSelected(i));
        // With fewer than two selected members, the comparison below would say nothing about their
        // order.
        ASSERT_GE(before.size(), 2u);
        EXPECT_TRUE(world.tracks.RemoveEmptyTracks(false));
        std::vector<SceneMember*> after;
        for (int32_t i = 0; i < world.scene->SelectionCount(); ++i) after.push_back(world.scene->GetSelected(i));
        EXPECT_EQ(after, before);
    }
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing and get the world
        // as an argument. A null result means that the creation failed.
        SceneMember* (*create)(TrackWorld&);
    };
    const Case cases[] = {
        {"box", [](TrackWorld& w) -> SceneMember* {
             Object* box = nullptr;
             w.objects.CreatePrimitive(nullptr, true, 4, false, false, nullptr, nullptr, &box, "Box");
             return box;
         }},
        {"vector object", [](TrackWorld& w) -> SceneMember* {
             return w.objects.CreateVectorObject(false, nullptr, true, nullptr, true, false, false, false, 0.0, 0.0,
                                                 nullptr);
         }},
        {"flag", [](TrackWorld& w) -> SceneMember* {
             if (w.objects.CreateFlagObject(nullptr, true, false, 1.0, nullptr) != 0) return nullptr;
             // CreateFlagObject reports only a status, with 0 for success, so the object is looked
             // up by name. The name "Flag.1" relies on the world being new.
             return w.scene->FindObject("Flag.1");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrackWorld world;
        SceneMember* created = c.create(world);
        ASSERT_NE(created, nullptr);
        // False means no empty row was left to remove, so "Spare" has already gone and the new
        // object's own row does not count as empty.
        EXPECT_FALSE(world.tracks.RemoveEmptyTracks(false)) << "the empty row went with the creation";
        ASSERT_EQ(world.scene->SelectionCount(), 1);
        EXPECT_EQ(world.scene->GetSelected(0), created);
    }
}
