// "Hello" animated through the track manager's commands only, saved as an animation
// preset and fitted into the track of "World".

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"

#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "objects/Object.h"
#include "app/DefaultScene.h"
#include "scene/CameraX.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"

#include "platform/UIServices.h"

#include "TrackTestSupport.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

using tracktest::Describe;

namespace {


// The letters of a text object in order.
std::vector<DAGNode*> Letters(SceneX& scene, Object* text) {
    // Follows the order of the scene's object list, so index i means the same letter in the height
    // lists and in the lifts. The parent check separates the letters of two texts that share a
    // scene.
    std::vector<DAGNode*> out;
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        Object* object = scene.GetObject(i);
        if (TextBlock::IsTextCharObject(object) && object->GetParent() == text) out.push_back(object);
    }
    return out;
}

// Takes each letter's own origin through its world matrix, so the heights reflect where the letter
// stands at the current frame. Call it after GoToFrame, not before.
std::vector<double> Heights(const std::vector<DAGNode*>& letters) {
    std::vector<double> out;
    for (DAGNode* letter : letters) {
        Point3 p;
        TransformPoint3(p, letter->GetWorldMatrix(), letter->GetLocalTransform().GetOrigin());
        out.push_back(p.y);
    }
    return out;
}

// The expected state of the letters at a frame: at rest, fully lifted, or on the way between the
// two poses.
enum class Lift { None, Full, Between };

// Letter i is lifted by 20 (i + 1) in the second pose.
void ExpectLift(const std::vector<double>& heights, const std::vector<double>& rest, Lift lift) {
    // A failed ASSERT leaves only this helper, not the calling test, but it does stop the loop
    // from indexing past the shorter list.
    ASSERT_EQ(heights.size(), rest.size());
    for (size_t i = 0; i < heights.size(); ++i) {
        SCOPED_TRACE(i);
        // The full lift grows along the word: 20 for letter 0 and 100 for letter 4 of a
        // five-letter text. Differing amounts would expose letters that were matched up wrongly.
        const double up = heights[i] - rest[i], full = 20.0 * double(i + 1);
        if (lift == Lift::None) {
            EXPECT_NEAR(up, 0.0, 1e-6);
        } else if (lift == Lift::Full) {
            EXPECT_NEAR(up, full, 1e-6);
        } else {
            // The margin of 0.5 on both sides rules out a transition that merely holds one of the
            // poses. Letter 0 must lie between 0.5 and 19.5.
            EXPECT_GT(up, 0.5);
            EXPECT_LT(up, full - 0.5);
        }
    }
}

// What a camera keeps: lens, aspect, target, distance, tumbles and roll.
std::string CameraText(const CameraX& camera) {
    // Joins the settings into one string so a single comparison covers them all. The stream's
    // default precision keeps six significant digits, so smaller changes do not show.
    std::ostringstream out;
    const Point3& target = camera.GetTarget();
    out << camera.GetLens() << ' ' << camera.GetAspect() << ' ' << target.x << ',' << target.y << ',' << target.z << ' '
        << camera.GetDistance() << ' ' << camera.GetTumbleLeftRight() << ' ' << camera.GetTumbleUpDown() << ' '
        << camera.GetRoll();
    return out.str();
}

// A default scene with an object manager and a track manager wired to it. The object manager is
// given the track manager, and each text made through it then has its own track. The scene is
// declared first and so destroyed last, after the managers that were pointed at it.
struct PresetWorld {
    PresetWorld() : scene(NewDefaultScene("presets", false)) {
        DefaultHeadlessUIServices().Reset();
        objects.SetScene(scene.get());
        tracks.SetScene(scene.get());
        objects.SetTrackManager(&tracks);
    }
    // Selects one row and deselects the others; -1 matches no row and so clears the selection.
    void SelectOnly(int32_t row) {
        for (int32_t r = 0; r < tracks.TrackCount(); ++r) tracks.GetTrack(r)->SetSelected(r == row);
    }
    std::unique_ptr<SceneX> scene;
    DravObjectManager objects;
    DravTrackManager tracks;
};

}  // namespace

TEST(AnimationPreset, HelloFlightBecomesAPresetThatScalesIntoWorld) {
    tolbtest::TempDir folder;
    const std::string preset = folder.File("Lift.qap");
    PresetWorld w;

    // "Hello": rest over 0..29, lifted over 60..89, a transition between, all by commands.
    Object* hello = w.objects.MakeTextObjects("Hello", "Liberation Serif", 72.0);
    ASSERT_NE(hello, nullptr);
    ASSERT_EQ(w.tracks.InsertPose(0, 60, 89, -1, false), 0);
    // The letters are edited at frame 60 because the store below writes to the pose at the current
    // frame; at frame 0 it would change the rest pose.
    w.tracks.GoToFrame(60, true, false, true);
    const std::vector<DAGNode*> helloLetters = Letters(*w.scene, hello);
    ASSERT_EQ(helloLetters.size(), 5u);
    // Measured before the letters are moved, as the base for every later lift.
    const std::vector<double> helloRest = Heights(helloLetters);
    for (size_t i = 0; i < helloLetters.size(); ++i) {
        NodeTransform& t = helloLetters[i]->GetLocalTransform();
        // Adds to the existing translation, so the letters keep their places along the line and
        // change in height only.
        t.SetTranslate(t.GetTranslate() + Point3{0.0, 20.0 * double(i + 1), 0.0});
    }
    ASSERT_EQ(w.tracks.StoreTransformsAtCurrentPose(false, true, true, nullptr, nullptr, false), 0);
    // Fills exactly the gap between the poses, which end at 29 and start again at 60.
    ASSERT_EQ(w.tracks.InsertTransition(0, 30, 59, nullptr), 0);
    w.tracks.RebuildTracks();
    AnimTrack* helloTrack = w.tracks.GetTrack(0);
    EXPECT_EQ(Describe(*helloTrack), "P0-29 T30-59 P60-89");
    // One frame from each segment: 0 in the first pose, 45 in the transition, 75 in the second
    // pose.
    const std::pair<double, Lift> kHello[] = {{0.0, Lift::None}, {45.0, Lift::Between}, {75.0, Lift::Full}};
    for (const auto& [frame, lift] : kHello) {
        SCOPED_TRACE(frame);
        w.tracks.GoToFrame(frame, true, false, true);
        ExpectLift(Heights(helloLetters), helloRest, lift);
    }

    // Saved whole ("Track").
    w.SelectOnly(0);
    // The answer must be queued before the call, because saving asks its question while it runs.
    DefaultHeadlessUIServices().QueueAlertAnswer(1);
    ASSERT_EQ(w.tracks.SaveAnimationPreset(preset.c_str()), 0);
    EXPECT_NE(tolbtest::ReadWholeFile(preset).find("animVersion \"5.0\""), std::string::npos);

    // "World" has a pose at 0..29 and one at 100..129: applied at frame 30 the preset
    // overlaps the second and is scaled into 30..99.
    w.SelectOnly(-1);
    Object* world = w.objects.MakeTextObjects("World", "Liberation Serif", 72.0);
    ASSERT_NE(world, nullptr);
    ASSERT_EQ(w.tracks.TrackCount(), 2);
    ASSERT_EQ(w.tracks.InsertPose(1, 100, 129, -1, false), 0);
    // The preset goes in at the current frame, and 30 is the first one free after the pose that
    // ends at 29.
    w.tracks.GoToFrame(30, true, false, true);
    const std::vector<DAGNode*> worldLetters = Letters(*w.scene, world);
    ASSERT_EQ(worldLetters.size(), 5u);
    const std::vector<double> worldRest = Heights(worldLetters);
    // The person framed "World" after the preset was saved: applying it keeps that camera.
    CameraX& camera = *w.scene->GetCamera(0);
    ASSERT_EQ(camera.SetLens(28.0), 0);
    camera.SetTarget(Point3{120.0, -15.0, 4.0});
    camera.SetDistance(1234.0);
    camera.SetAspect(1.25);
    const std::string framed = CameraText(camera);
    w.SelectOnly(1);
    // Answers the overlap alert with the choice that scales the preset into the gap.
    DefaultHeadlessUIServices().QueueAlertAnswer(2);
    ASSERT_EQ(w.tracks.ApplyAnimationPreset(preset.c_str()), 0);
    EXPECT_EQ(CameraText(camera), framed) << "the preset moved the main camera";
    ASSERT_FALSE(DefaultHeadlessUIServices().Alerts().empty());
    EXPECT_NE(DefaultHeadlessUIServices().Alerts().back().message.find("overlap existing"), std::string::npos);
    // 90 preset frames into the 69 before frame 100.
    AnimTrack* worldTrack = w.tracks.GetTrack(1);
    // With a factor of 69/90 the preset's segment starts 0, 30 and 60 land on 30, 30 + 23 = 53 and
    // 30 + 46 = 76, and its end on 30 + 69 = 99. The poses at 0 and 100 keep their frames.
    EXPECT_EQ(Describe(*worldTrack), "P0-29 P30-52 T53-75 P76-99 P100-129");
    EXPECT_EQ(Describe(*helloTrack), "P0-29 T30-59 P60-89") << "the source track is untouched";

    // Again one frame from each new segment: 40 in 30-52, 64 in 53-75 and 90 in 76-99. The lifts
    // expected are those of "Hello", so scaling changes the timing and not the distances.
    const std::pair<double, Lift> kWorld[] = {{40.0, Lift::None}, {64.0, Lift::Between}, {90.0, Lift::Full}};
    for (const auto& [frame, lift] : kWorld) {
        SCOPED_TRACE(frame);
        w.tracks.GoToFrame(frame, true, false, true);
        ExpectLift(Heights(worldLetters), worldRest, lift);
    }
}

// Tries to apply presets under conditions that must be refused, comparing the track's layout
// before and after, then does the same for saving. Each refusal must also leave its own message.
TEST(AnimationPreset, RefusalsChangeNothing) {
    tolbtest::TempDir folder;
    PresetWorld w;
    ASSERT_NE(w.objects.MakeTextObjects("Hi", "Liberation Serif", 72.0), nullptr);
    ASSERT_NE(w.objects.MakeTextObjects("Yo", "Liberation Serif", 72.0), nullptr);
    const std::string path = folder.File("p.qap");
    struct Case {
        const char* name;
        const char* fileText;  ///< null: no file
        bool bothSelected;
        const char* message;
    };
    // The first case has no file at all, yet the message is about the selection, so that check is
    // reported ahead of the missing file.
    const Case kCases[] = {
        {"two tracks selected", nullptr, true, "\rPlease select a single track first."},
        {"not a preset", "hello there\n", false,
         "The animation information in this file is incompatible with this version of the software."},
        {"a later version", "animVersion \"5.1\"\nlensType \"3\"\n", false,
         "The animation information in this file is incompatible with this version of the software."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DefaultHeadlessUIServices().Reset();
        if (c.fileText != nullptr) {
            ASSERT_TRUE(tolbtest::WriteWholeFile(path, c.fileText));
        }
        // Both selections are set every time, since the tracks carry over from one case to the
        // next.
        w.tracks.GetTrack(0)->SetSelected(true);
        w.tracks.GetTrack(1)->SetSelected(c.bothSelected);
        const std::string before = Describe(*w.tracks.GetTrack(0));
        // Any nonzero result counts as a refusal here; the message tells which one it was.
        EXPECT_NE(w.tracks.ApplyAnimationPreset(path.c_str()), 0);
        EXPECT_EQ(Describe(*w.tracks.GetTrack(0)), before);
        ASSERT_FALSE(DefaultHeadlessUIServices().Messages().empty());
        EXPECT_EQ(DefaultHeadlessUIServices().Messages().back().text, c.message);
    }
    // Saving with two tracks selected writes nothing.
    w.tracks.GetTrack(1)->SetSelected(true);
    const std::string unsaved = folder.File("never.qap");
    EXPECT_EQ(w.tracks.SaveAnimationPreset(unsaved.c_str()), -1);
    EXPECT_FALSE(std::filesystem::exists(unsaved));
    // A preset file that cannot be created is reported.
    w.tracks.GetTrack(1)->SetSelected(false);
    // Drops the earlier messages, so the one found below comes from the failed open. Track 1 was
    // deselected first, or the selection would be refused instead.
    DefaultHeadlessUIServices().Reset();
    EXPECT_EQ(w.tracks.SaveAnimationPreset(folder.File("no/such/folder/p.qap").c_str()), -1);
    ASSERT_FALSE(DefaultHeadlessUIServices().Messages().empty());
    EXPECT_NE(DefaultHeadlessUIServices().Messages().back().text.find("Unable to open"), std::string::npos);
}
