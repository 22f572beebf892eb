// The track manager's segment commands on a letter track: insert, delete, clear, flip and
// closing gaps, each leaving the expected segment list.

#include "managers/DravObjectManager.h"
#include "managers/DravPrefs.h"
#include "managers/DravTrackManager.h"

#include "app/TolbraneApp.h"
#include "anim/AnimElementCache.h"
#include "anim/AnimPose.h"
#include "anim/AnimPoseSettings.h"
#include "anim/AnimSequenceParams.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTransition.h"
#include "effects/FragmentationParams.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "objects/ObjectP.h"
#include "text/TextBlock.h"

#include "platform/UIServices.h"

#include "TrackTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

using tracktest::Describe;

namespace {


// "Hi" on its track, whose segments are then replaced by the spans of a description;
// segments whose span is marked with '*' are selected.
struct SegmentWorld {
    // Order matters here: both managers need the scene, and the object manager needs the track
    // manager, before the text is made, because GetTrack(0) relies on the track that comes with
    // the text. The loop then gives that track the described segments.
    explicit SegmentWorld(const std::string& spans) : scene(NewDefaultScene("segments", false)) {
        // The headless services are shared between tests and between the cases of a table, so the
        // message counts below are right only if earlier messages are dropped first.
        DefaultHeadlessUIServices().Reset();
        objects.SetScene(scene.get());
        tracks.SetScene(scene.get());
        objects.SetTrackManager(&tracks);
        objects.MakeTextObjects("Hi", "Liberation Serif", 72.0);
        track = tracks.GetTrack(0);
        // Collected while the track still has its own segments, since the same list fills the
        // element caches of every new segment below.
        std::vector<SceneMember*> members = track->CollectAssociatedObjects(-1.0, true);
        while (track->SegmentCount() > 0) track->RemoveSegment(0);
        std::istringstream in(spans);
        std::string span;
        // A span is a kind letter, an inclusive frame range and an optional mark: "T30-39*" is a
        // selected transition over frames 30 to 39. Spans are separated by blanks and are appended
        // in the order written.
        while (in >> span) {
            const bool selected = span.back() == '*';
            int32_t first = 0, last = 0;
            // Skipping the kind letter leaves "30-39*": the scan reads 30, matches the dash, reads
            // 39 and stops at the mark, so the mark need not be stripped first.
            std::sscanf(span.c_str() + 1, "%d-%d", &first, &last);
            std::unique_ptr<AnimTrackSegment> segment;
            // Any other letter than T makes a pose, so a mistyped kind in a description goes
            // unnoticed.
            if (span[0] == 'T')
                segment = std::make_unique<AnimTransition>(*scene, track);
            else
                segment = std::make_unique<AnimPose>(*scene, track);
            segment->SetFrameStart(first);
            // Both ends belong to the span, hence the one added: 30-39 is 39 - 30 + 1 = 10 frames.
            segment->SetLength(last - first + 1);
            segment->CreateElementCaches(members);
            segment->SetChanged(true);
            segment->selected = selected;
            // The track takes ownership here and the local pointer is empty afterwards, so
            // everything to be set on the segment is set above.
            track->AppendSegment(std::move(segment));
        }
        // Done once, after the last segment is in place, so that the manager's tracks reflect the
        // finished list before a test runs a command.
        tracks.RebuildTracks();
    }
    // Counts the messages since the constructor's reset, which lets a test expect an exact number.
    size_t MessageCount() const { return DefaultHeadlessUIServices().Messages().size(); }

    // Declared before the managers and therefore destroyed after them: they were given its raw
    // pointer and must not outlive it.
    std::unique_ptr<SceneX> scene;
    DravObjectManager objects;
    DravTrackManager tracks;
    // Borrowed from the track manager, not owned.
    AnimTrack* track = nullptr;
};

}  // namespace

// Runs one command per case in a world of its own and checks three things: the command's answer,
// the resulting segment list and the number of messages shown. All three are needed, since a
// refusal may be silent or may answer 0.
TEST(SegmentEditing, CommandsLeaveTheExpectedSegmentLists) {
    struct Case {
        const char* name;
        const char* before;
        // Commands that answer a bool are converted to int, so that one column can hold every
        // answer.
        std::function<int(DravTrackManager&)> command;
        // Insertions and flips answer 0 when done and -1 when refused, while fixing gaps answers 1
        // if it changed the track and 0 if not. Deleting a lone transition also answers 0, though
        // it leaves the track as it was.
        int answer;
        // Written without selection marks, even where the command was refused and the segments
        // stay as they were.
        const char* after;
        // Tells the two kinds of refusal apart: a pose put onto a pose is turned down silently,
        // whereas a refused flip or a lone transition shows one message.
        size_t messages;
    };
    // Some lists worked through: a pose at 40-49 cuts T30-59 into T30-39 and T50-59. Fixing T32-39
    // and T40-49 between P0-29 and P50-69 makes one transition that also covers the free frames 30
    // and 31, so T30-49. Flipping lengths of 30, 10 and 50 frames lays them out as 50, 10 and 30
    // from the same start: 0-49, 50-59, 60-89.
    const Case kCases[] = {
        {"a pose in free frames", "P0-29", [](DravTrackManager& t) { return t.InsertPose(0, 40, 69, -1, false); }, 0,
         "P0-29 P40-69", 0},
        {"a pose onto a pose is refused", "P0-29 T30-39 P40-69",
         [](DravTrackManager& t) { return t.InsertPose(0, 40, 49, -1, false); }, -1, "P0-29 T30-39 P40-69", 0},
        {"a pose inside a transition splits it", "P0-29 T30-59 P60-89",
         [](DravTrackManager& t) { return t.InsertPose(0, 40, 49, -1, false); }, 0,
         "P0-29 T30-39 P40-49 T50-59 P60-89", 0},
        {"a transition in a gap", "P0-29 P40-69",
         [](DravTrackManager& t) { return t.InsertTransition(0, 30, 39, nullptr); }, 0, "P0-29 T30-39 P40-69", 0},
        {"fix gaps bridges two poses", "P0-29 P40-69", [](DravTrackManager& t) { return int(t.FixSegmentGaps()); },
         1, "P0-29 T30-39 P40-69", 0},
        {"fix gaps drops transitions at the ends", "T0-9 P10-29 T30-39",
         [](DravTrackManager& t) { return int(t.FixSegmentGaps()); }, 1, "P10-29", 0},
        {"fix gaps merges two transitions and closes up", "P0-29 T32-39 T40-49 P50-69",
         [](DravTrackManager& t) { return int(t.FixSegmentGaps()); }, 1, "P0-29 T30-49 P50-69", 0},
        {"a well-formed track needs no fixing", "P0-29 T30-39 P40-69",
         [](DravTrackManager& t) { return int(t.FixSegmentGaps()); }, 0, "P0-29 T30-39 P40-69", 0},
        {"deleting the last pose drops its transition", "P0-29 T30-39 P40-69*",
         [](DravTrackManager& t) { return t.DeleteSelectedSegments(false); }, 0, "P0-29", 0},
        {"deleting a middle pose bridges the others", "P0-29 T30-39 P40-69* T70-79 P80-99",
         [](DravTrackManager& t) { return t.DeleteSelectedSegments(false); }, 0, "P0-29 T30-79 P80-99", 0},
        {"a lone transition is not deleted", "P0-29 T30-39* P40-69",
         [](DravTrackManager& t) { return t.DeleteSelectedSegments(false); }, 0, "P0-29 T30-39 P40-69", 1},
        {"deleting everything leaves a fresh pose", "P0-29* T30-39* P40-69*",
         [](DravTrackManager& t) { return t.DeleteSelectedSegments(false); }, 0, "P10-39", 0},
        {"clearing a track leaves a fresh pose", "P0-29 T30-39 P40-69",
         [](DravTrackManager& t) { return t.ClearSelectedTracks(0); }, 0, "P10-39", 0},
        {"flip mirrors the run in time", "P0-29* T30-39* P40-89*",
         [](DravTrackManager& t) { return t.FlipSelectedSegments(); }, 0, "P0-49 T50-59 P60-89", 0},
        {"flip needs ends of one kind", "P0-29* T30-39* P40-69",
         [](DravTrackManager& t) { return t.FlipSelectedSegments(); }, -1, "P0-29 T30-39 P40-69", 1},
        {"flip refuses a single segment", "P0-29* T30-39 P40-69",
         [](DravTrackManager& t) { return t.FlipSelectedSegments(); }, -1, "P0-29 T30-39 P40-69", 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so no case sees the segments or messages of the one before.
        SegmentWorld world(c.before);
        // The fresh pose of the deleting and clearing cases starts at the current frame, not at
        // the old first frame 0: with frame 10 set here it covers 30 frames, P10-39.
        world.tracks.SetCurrentFrame(10.0);
        // The command runs inside this check, so it has to stay ahead of the two checks that look
        // at its effects.
        EXPECT_EQ(c.command(world.tracks), c.answer);
        EXPECT_EQ(Describe(*world.track), c.after);
        EXPECT_EQ(world.MessageCount(), c.messages);
    }
}

// Both poses are 30 frames long, so the segment list reads the same before and after the flip.
// Comparing the segment pointers is what shows that the objects changed places.
TEST(SegmentEditing, FlipSwapsThePosesThemselves) {
    SegmentWorld world("P0-29* T30-39* P40-69*");
    AnimTrackSegment* first = world.track->GetSegment(0);
    AnimTrackSegment* last = world.track->GetSegment(2);
    // Stops the test on a refusal, since the pointer comparisons below would then say nothing
    // about flipping.
    ASSERT_EQ(world.tracks.FlipSelectedSegments(), 0);
    EXPECT_EQ(world.track->GetSegment(0), last);
    EXPECT_EQ(world.track->GetSegment(2), first);
    EXPECT_EQ(Describe(*world.track), "P0-29 T30-39 P40-69");
}

namespace {

// An application made current, so that presets find the animator presets folder (under
// the test's own home).
struct CurrentApp {
    // The application is initialised before it is made current, so that code asking for the
    // current one finds its preferences ready.
    CurrentApp() : app(std::make_unique<TolbraneApp>()) {
        app->Initialise(true);
        SetCurrentApp(app.get());
    }
    // The destructor's body runs before the member is destroyed, so the global pointer is cleared
    // while the application still exists.
    ~CurrentApp() { SetCurrentApp(nullptr); }
    // Asks the preferences for the path, just as a test would otherwise have to spell out the
    // folder of the kind. The buffer starts zeroed and its contents are copied into the returned
    // string.
    std::string PresetPath(DravTrackManager::PresetKind kind, const char* name) const {
        char path[DravPrefs::kRecentPathSize] = {};
        app->GetPrefs()->GetAnimatorPresetPath(DravTrackManager::PresetFolderName(kind), name, path);
        return path;
    }
    // Owns the application; the current-application pointer merely refers to it.
    std::unique_ptr<TolbraneApp> app;
};

}  // namespace

// Saves a transition and then a pose to the same path and looks for the block markers in the text.
// The selection decides which segment a preset is taken from, so it is moved between the two
// saves.
TEST(SegmentPresetFiles, APosePresetHoldsItsSettingsThenItsAction) {
    tolbtest::TempDir folder;
    const std::string path = folder.File("Lift");
    SegmentWorld world("P0-29 T30-39* P40-69");
    // With just a transition selected there is no pose to save. The answer is still 0, so the
    // missing file is the real evidence.
    EXPECT_EQ(world.tracks.SaveSegmentPreset(DravTrackManager::PresetKind::Pose, 0, "Lift", path.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(path)) << "a transition makes no pose preset";
    ASSERT_EQ(world.tracks.SaveSegmentPreset(DravTrackManager::PresetKind::Transition, 0, "Lift", path.c_str()), 0);
    const std::string transition = tolbtest::ReadWholeFile(path);
    // The blank line after each end marker is part of the format being checked, hence the two line
    // breaks in the searched text.
    EXPECT_NE(transition.find("end AnimSequenceParams\n\n"), std::string::npos);
    EXPECT_NE(transition.find("end AnimPath\n\n"), std::string::npos);
    EXPECT_EQ(transition.find("end AnimPathAction"), std::string::npos);

    // The flags are set directly on the segments; the manager's next save reads the selection from
    // them.
    world.track->GetSegment(1)->selected = false;
    world.track->GetSegment(2)->selected = true;
    // Written over the transition preset of the same path, so the checks below also fail if the
    // old contents stay behind.
    ASSERT_EQ(world.tracks.SaveSegmentPreset(DravTrackManager::PresetKind::Pose, 0, "Lift", path.c_str()), 0);
    const std::string pose = tolbtest::ReadWholeFile(path);
    // The offset is kept as the starting point of the next search: an action found from here on
    // must stand behind the settings, whereas a search from the start would accept either order.
    const size_t end = pose.find("end AnimPoseSettings\n\n");
    ASSERT_NE(end, std::string::npos);
    EXPECT_NE(pose.find(" actionType", end), std::string::npos) << "the action follows the settings";
    EXPECT_EQ(pose.find("begin"), std::string::npos);

    // The folders "no/dir" do not exist under the temporary folder, so the file cannot be opened.
    EXPECT_EQ(world.tracks.SaveSegmentPreset(DravTrackManager::PresetKind::Pose, 0, "x", folder.File("no/dir/x").c_str()),
              -1);
    // The count covers the whole test, so it also shows that the earlier pose save without a pose
    // stayed silent.
    ASSERT_EQ(world.MessageCount(), 1u) << "a preset that cannot be created is reported";
}

// Saves one preset of each of three kinds, changes the segments, then applies the presets and
// compares. The values differ between file and segment at each step, so a match can come only from
// the file.
TEST(SegmentPresetFiles, PresetsGoBackIntoSegmentsOfTheirKind) {
    using Kind = DravTrackManager::PresetKind;
    tolbtest::TempDir folder;
    const std::string posePath = folder.File("Spread");
    const std::string transitionPath = folder.File("Blend");
    const std::string cutPath = folder.File("Cut");
    SegmentWorld world("P0-29 T30-39* P40-69");
    // The casts rely on the order of the description above: pose, transition, pose. No command
    // below removes or replaces a segment, so the references hold to the end.
    auto& firstPose = static_cast<AnimPose&>(*world.track->GetSegment(0));
    auto& transition = static_cast<AnimTransition&>(*world.track->GetSegment(1));
    auto& lastPose = static_cast<AnimPose&>(*world.track->GetSegment(2));
    // Clears the mark on every other segment as well, so exactly one is selected for the next save
    // or apply.
    auto selectOnly = [&](int32_t index) {
        for (int32_t i = 0; i < world.track->SegmentCount(); ++i) world.track->GetSegment(i)->selected = i == index;
    };

    transition.GetSequence().blendingRange = 0.75;
    ASSERT_EQ(world.tracks.SaveSegmentPreset(Kind::Transition, 0, "Blend", transitionPath.c_str()), 0);
    // Moved away from the saved 0.75, so that finding 0.75 again later proves the preset was read.
    transition.GetSequence().blendingRange = 0.25;
    // Set on the last pose alone; the first pose keeps the default spread and is the one the
    // preset is later applied to.
    lastPose.GetSettings().spread = 3.5;
    selectOnly(2);
    ASSERT_EQ(world.tracks.SaveSegmentPreset(Kind::Pose, 0, "Spread", posePath.c_str()), 0);
    // Saved with material 3, which the later check for material 5 must not find in any segment.
    FragmentationParams cut;
    cut.enabled = true;
    cut.trackFrame = 12.0;
    cut.solidMtlIdx = 3;
    lastPose.GetFragmentationParams() = cut;
    ASSERT_EQ(world.tracks.SaveSegmentPreset(Kind::Fragmentation, 0, "Cut", cutPath.c_str()), 0);

    // A pose preset fits a pose only: the transition selected takes nothing.
    selectOnly(1);
    // Answers 0 although nothing fits, so the unchanged spread on the next line is what shows that
    // no pose was touched.
    EXPECT_EQ(world.tracks.ApplySegmentPreset(Kind::Pose, 0, "Spread", false, posePath.c_str()), 0);
    EXPECT_DOUBLE_EQ(firstPose.GetSettings().spread, AnimPoseSettings().spread);
    EXPECT_EQ(world.tracks.ApplySegmentPreset(Kind::Transition, 0, "Blend", false, transitionPath.c_str()), 0);
    EXPECT_DOUBLE_EQ(transition.GetSequence().blendingRange, 0.75);
    selectOnly(0);
    EXPECT_EQ(world.tracks.ApplySegmentPreset(Kind::Pose, 0, "Spread", false, posePath.c_str()), 0);
    EXPECT_DOUBLE_EQ(firstPose.GetSettings().spread, 3.5);

    // A fragmentation preset goes to every segment, each keeping the selected segment's
    // cut-face material.
    firstPose.GetFragmentationParams().solidMtlIdx = 5;
    // The first pose is still selected and holds material 5 while the file says 3. The frame 12
    // comes from the file, the material from the selection.
    EXPECT_EQ(world.tracks.ApplySegmentPreset(Kind::Fragmentation, 0, "Cut", false, cutPath.c_str()), 0);
    // Covers the transition and the unselected last pose too; the latter held material 3 until
    // now.
    for (AnimTrackSegment* segment : world.track->SegmentList()) {
        EXPECT_TRUE(segment->GetFragmentationParams().enabled);
        EXPECT_DOUBLE_EQ(segment->GetFragmentationParams().trackFrame, 12.0);
        EXPECT_EQ(segment->GetFragmentationParams().solidMtlIdx, 5);
    }
    // A preset file that is missing and a track index that does not exist are both errors, unlike
    // a preset that merely finds no segment of its kind.
    EXPECT_EQ(world.tracks.ApplySegmentPreset(Kind::Pose, 0, "Gone", false, folder.File("Gone").c_str()), -1);
    EXPECT_EQ(world.tracks.ApplySegmentPreset(Kind::Pose, 4, "Spread", false, posePath.c_str()), -1);
}

TEST(SegmentPresetFiles, NamesDeletionAndRenaming) {
    using Kind = DravTrackManager::PresetKind;
    // Declared ahead of the cleanup and the world, so the application is current for as long as
    // either exists.
    CurrentApp current;
    // The presets this test makes, gone before and after it (the folder is the user's).
    struct Cleanup {
        // The paths are worked out once and kept, then anything left by an interrupted run is
        // removed before the test starts.
        explicit Cleanup(const CurrentApp& app) {
            for (const char* name : {"Lift", "Folder", "Old", "OLD"}) paths.push_back(app.PresetPath(Kind::Pose, name));
            Run();
        }
        // Runs on every way out of the test, including the early return of a failed ASSERT.
        ~Cleanup() { Run(); }
        void Run() {
            // Passing an error code keeps the removal from throwing on a file error, which matters
            // because this is also called from a destructor.
            std::error_code error;
            for (const std::string& path : paths) std::filesystem::remove_all(path, error);
        }
        std::vector<std::string> paths;
    } cleanup(current);
    SegmentWorld world("P0-29* T30-39 P40-69");
    // Names that name no single file are refused.
    for (const char* name : {"", ".", "..", "a/b", "..\\up"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(world.tracks.SavePosePreset(0, name), -1);
        EXPECT_EQ(world.tracks.RenamePreset(Kind::Pose, "Lift", name), -1);
    }
    const std::string lift = current.PresetPath(Kind::Pose, "Lift");
    // The pose folder may not exist yet in a new home, so it is created before the save.
    std::filesystem::create_directories(std::filesystem::path(lift).parent_path());
    ASSERT_EQ(world.tracks.SavePosePreset(0, "Lift"), 0);
    ASSERT_TRUE(std::filesystem::is_regular_file(lift));

    // Declining the question keeps the file; a folder of the name is never deleted.
    DefaultHeadlessUIServices().QueueAlertAnswer(2);
    // The last argument asks for confirmation first, and the queued answer 2 declines it.
    world.tracks.DeletePreset(Kind::Pose, "Lift", true);
    EXPECT_TRUE(std::filesystem::exists(lift));
    const std::string folderPreset = current.PresetPath(Kind::Pose, "Folder");
    // The inner folder makes the preset folder non-empty, so its survival shows that the contents
    // were kept too. This deletion asks nothing, so no answer has to be queued.
    std::filesystem::create_directories(std::filesystem::path(folderPreset) / "inside");
    world.tracks.DeletePreset(Kind::Pose, "Folder", false);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folderPreset) / "inside"));

    // Renaming onto an existing preset replaces it; onto the preset itself spelt otherwise
    // (here a second name of the same file) keeps it.
    ASSERT_TRUE(tolbtest::WriteWholeFile(current.PresetPath(Kind::Pose, "Old"), "old\n"));
    // "Old" held just the text "old" until now, so finding pose settings in it below shows that
    // the contents of "Lift" replaced it.
    EXPECT_EQ(world.tracks.RenamePreset(Kind::Pose, "Lift", "Old"), 0);
    EXPECT_FALSE(std::filesystem::exists(lift));
    EXPECT_NE(tolbtest::ReadWholeFile(current.PresetPath(Kind::Pose, "Old")).find("end AnimPoseSettings"),
              std::string::npos);
    const std::string alias = current.PresetPath(Kind::Pose, "OLD");
    // A hard link gives one file two names, as a folder that ignores case would find "Old" when
    // asked for "OLD".
    std::filesystem::create_hard_link(current.PresetPath(Kind::Pose, "Old"), alias);
    EXPECT_EQ(world.tracks.RenamePreset(Kind::Pose, "Old", "OLD"), 0);
    EXPECT_NE(tolbtest::ReadWholeFile(alias).find("end AnimPoseSettings"), std::string::npos)
        << "the preset survives a rename to its other spelling";
}

TEST(SegmentPresetFiles, AnAnimationPresetIsSavedUnderItsFolderAndName) {
    CurrentApp current;
    char path[DravPrefs::kRecentPathSize] = {};
    current.app->GetPrefs()->GetAnimatorPresetPath("Test Animations", "Rise", path);
    // Removing a file that does not exist is no failure here. With any earlier copy gone, the file
    // found below must come from this save.
    std::error_code error;
    std::filesystem::remove(path, error);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    SegmentWorld world("P0-29 T30-39 P40-69");
    // The preset is taken from the selected track, so the track itself is selected rather than its
    // segments.
    world.track->SetSelected(true);
    DefaultHeadlessUIServices().QueueAlertAnswer(1);  // the whole track
    EXPECT_EQ(world.tracks.SaveAnimationPresetAs("Test Animations", "Rise"), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    EXPECT_EQ(world.tracks.SaveAnimationPresetAs("Test Animations", ".."), -1);
    // Takes the whole test folder away again, with the preset in it.
    std::filesystem::remove_all(std::filesystem::path(path).parent_path(), error);
}

// Compares three answers for the same state: whether an object is displayed, whether solo and
// hiding let it through, and whether the render leaves it out. They agree in simple cases and part
// ways for ghosts and transparent letters.
TEST(TrackVisibility, SoloHideAndOpacityDecideWhatIsShown) {
    struct Case {
        const char* name;
        // As the cases use them, 0 is solo, 1 is no solo state and 2 is ghost.
        int32_t solo0, solo1;  ///< the two tracks' solo states
        bool hide0;            ///< the first track hidden
        bool clearA;           ///< the first letter fully transparent
        bool displayed[3];     ///< letter of track 0, letter of track 1, an object on no track
        // Ignores opacity and lets the others through beside a ghost, so it may be true where the
        // column above is false.
        bool soloShown[3];
    };
    // A solo track hides the letter of the other track and also the object on no track. A ghost
    // hides them from display but not from the solo question.
    const Case kCases[] = {
        {"nothing set", 1, 1, false, false, {true, true, true}, {true, true, true}},
        {"first track solo", 0, 1, false, false, {true, false, false}, {true, false, false}},
        {"second track ghost", 1, 2, false, false, {false, true, false}, {true, true, true}},
        {"first track hidden", 1, 1, true, false, {false, true, true}, {false, true, true}},
        {"a transparent letter", 1, 1, false, true, {false, true, true}, {true, true, true}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SegmentWorld world("P0-29");
        // The second text brings a second track, which the count below confirms before its index
        // is used.
        Object* second = world.objects.MakeTextObjects("Yo", "Liberation Serif", 72.0);
        ASSERT_NE(second, nullptr);
        ASSERT_EQ(world.tracks.TrackCount(), 2);
        Object* loose = CreateCubePrimitive(*world.scene, "Loose", 10, 10, 10);
        SceneMember* letters[2] = {};
        // Finds the first letter object of each track by asking the manager for its row. The cube
        // and the text objects themselves are no letters and are passed over, and the row test
        // keeps the index within the array of two.
        for (int32_t i = 0; i < world.scene->ObjectCount(); ++i) {
            Object* object = world.scene->GetObject(i);
            if (!TextBlock::IsTextCharObject(object)) continue;
            const int32_t row = world.tracks.IndexOfTrackOfObject(object);
            if (row >= 0 && row < 2 && letters[row] == nullptr) letters[row] = object;
        }
        // Both letters are dereferenced further down, so a missing one has to end the test here.
        ASSERT_NE(letters[0], nullptr);
        ASSERT_NE(letters[1], nullptr);
        world.tracks.GetTrack(0)->SetSoloState(c.solo0);
        world.tracks.GetTrack(1)->SetSoloState(c.solo1);
        if (c.hide0) world.tracks.GetTrack(0)->SetVisState(1);
        if (c.clearA) static_cast<Object*>(letters[0])->SetOpacity(0.0);
        const SceneMember* members[3] = {letters[0], letters[1], loose};
        // Writes the outcome into the objects' flags, so it must run after the states are set and
        // before the flags are read below.
        world.tracks.FlagHiddenObjectsForRender();
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(world.tracks.IsObjectDisplayed(members[i]), c.displayed[i]);
            EXPECT_EQ(world.tracks.IsObjectSoloShown(members[i]), c.soloShown[i]);
            // The render's question, over the objects themselves.
            EXPECT_EQ(world.tracks.IsObjectSoloShown(*static_cast<Object*>(const_cast<SceneMember*>(members[i]))),
                      c.soloShown[i]);
        }
        // The render leaves out what the track states hide (not what is merely transparent).
        const auto suppressed = [](const SceneMember* m) {
            return (static_cast<const DAGNode*>(m)->Flags() & DAGNode::kFlagSuppressed) != 0;
        };
        // Spells out when the first track's letter is left out: its track is hidden, the other
        // track is solo, or the other is a ghost while its own has no state. For the ghost case
        // that gives 1 and 2, so it is suppressed even though the solo question answers yes.
        EXPECT_EQ(suppressed(letters[0]), c.hide0 || c.solo1 == 0 || (c.solo0 == 1 && c.solo1 == 2));
        // Holds in every case, even beside a solo track, where the two questions above say the
        // object is not shown.
        EXPECT_FALSE(suppressed(loose));
    }
}

TEST(TrackVisibility, MovingAnElementMovesItInEverySegment) {
    SegmentWorld world("P0-29 T30-39 P40-69");
    AnimTrack& track = *world.track;
    const std::vector<SceneMember*> before = track.CollectAssociatedObjects(0.0, false);
    // With three or more elements the last index is at least 2, so moving it to index 1 really
    // changes the order.
    ASSERT_GE(before.size(), 3u);
    // The element count is one past the last valid index, so the move is refused.
    EXPECT_EQ(world.tracks.MoveTrackElement(0, int32_t(before.size()), 0), -1);
    // Takes the last element out and puts it at index 1: a, b, c becomes a, c, b.
    ASSERT_EQ(world.tracks.MoveTrackElement(0, int32_t(before.size()) - 1, 1), 0);
    const std::vector<SceneMember*> after = track.CollectAssociatedObjects(0.0, false);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[1], before.back());
    // Each segment keeps element caches of its own, and index 1 has to mean the same object in all
    // of them, not just in the segment at frame 0.
    for (int32_t s = 0; s < track.SegmentCount(); ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(track.GetSegment(s)->GetElementCaches()[1]->GetObjectMember(), before.back());
    }
}
