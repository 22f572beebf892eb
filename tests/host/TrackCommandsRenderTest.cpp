// Scenes edited through the track and object managers' commands, saved as projects and
// rendered through the effect's entry: an animation preset fitted into another text, and a
// word cut into fragments.
#include "EffectModuleFixture.h"
#include "MadeProject.h"

#include "RenderJob.h"

#include "anim/AnimElementCache.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "effects/FragmentationParams.h"
#include "managers/DravCameraManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "objects/Object.h"
#include "app/DefaultScene.h"
#include "scene/NodeTransform.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"

#include "platform/UIServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Where the pictures go: the folder named by TOLB_PICTURE_DIR, else the tests' user folder.
std::string PicturePath(const std::string& name) {
    // An unset variable gives a null pointer, which must not reach the path constructor. The
    // folder is created if missing and an error there is ignored, so it only shows when the
    // picture itself is written.
    const char* dir = std::getenv("TOLB_PICTURE_DIR");
    const std::filesystem::path folder = dir != nullptr ? std::filesystem::path(dir) : EffectUserFolder().Path();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return (folder / name).string();
}

// The total is the sum of alpha over the picture. The centre first gathers alpha times row and
// becomes a mean row only after the division: alpha 1 at row 10 and alpha 0.5 at row 40 give (10 +
// 20) / 1.5 = 20. Rows count downwards, so a smaller centre means a higher picture.
struct Picture {
    double total = 0, centreY = 0;
};

// Renders the project's frames through the effect's entry, each written as
// "<stem>-<frame>.png" in the tests' user folder; the alpha weight and its centre height.
std::map<int32_t, Picture> RenderProject(const std::string& project, const std::vector<int32_t>& frames,
                                         const std::string& stem) {
    RenderJob job;
    job.projectPath = project;
    job.width = 320;
    job.height = 180;
    job.frames = frames;
    job.outputFolder = EffectUserFolder().File("frames");
    auto host = LoadEffectHost();
    std::map<int32_t, Picture> out;
    std::string error;
    // The callback runs inside this call, once for each frame handed over, while the host's output
    // holds that frame. That is why it measures and writes the picture at once and may capture the
    // locals by reference.
    const bool ok = RunRenderJobOnHost(
        *host, job, false,
        [&](int32_t frame, int32_t, int32_t, double) {
            Picture p;
            for (int32_t y = 0; y < host->Output().height; ++y)
                for (int32_t x = 0; x < host->Output().width; ++x) {
                    const double a = host->OutputPixel(x, y).alpha;
                    p.total += a;
                    p.centreY += a * y;
                }
            // A frame with no alpha keeps a centre of 0 instead of dividing 0 by 0.
            if (p.total > 0) p.centreY /= p.total;
            out[frame] = p;
            std::string pngError;
            EXPECT_TRUE(WriteOutputPng(*host, PicturePath(stem + "-" + std::to_string(frame) + ".png"), pngError))
                << pngError;
        },
        error);
    // A fatal assertion needs a void function, so a failed job is only recorded here and the map
    // comes back with the frames that were reached. Callers look frames up with operator[], which
    // makes a zero Picture for an absent one, and their check on the total then stops the test.
    EXPECT_TRUE(ok) << error;
    return out;
}

// Spells a track's layout as text so that one comparison covers kinds, order and frame ranges: a
// pose over 0 to 29 followed by a transition over 30 to 59 reads "P0-29 T30-59".
std::string Segments(const AnimTrack& track) {
    std::string out;
    for (int32_t i = 0; i < track.SegmentCount(); ++i) {
        const AnimTrackSegment& s = *track.GetSegment(i);
        out += (i > 0 ? " " : "") + std::string(s.IsTransition() ? "T" : "P") + std::to_string(s.GetFrameStart()) + "-" +
               std::to_string(s.GetFrameEnd());
    }
    return out;
}

// Clears the other rows as well as setting the wanted one, so the preset commands see exactly one
// selected track. A row outside the track list leaves none selected.
void SelectTrackOnly(DravTrackManager& tracks, int32_t row) {
    for (int32_t r = 0; r < tracks.TrackCount(); ++r) tracks.GetTrack(r)->SetSelected(r == row);
}

}  // namespace

// Saves a whole track as a preset, fits it into a shorter gap of another text's track and renders
// one frame from each fitted segment. Both texts have five letters, and both tracks get poses over
// the same frames.
TEST(TrackCommandsRender, WorldTakesTheHelloPresetAndRendersMidTransition) {
    const std::string preset = EffectUserFolder().File("lift.qap");
    const std::string project = EffectUserFolder().File("world-preset.qvp");
    // Filled inside the lambda and compared after it. A fatal assertion in the lambda leaves only
    // the lambda, so the string then stays empty and the comparison below fails too.
    std::string segments;
    ASSERT_TRUE(MakeProject(project, [&](TolbraneApp& app) {
        DravObjectManager& objects = *app.GetObjectManager();
        DravTrackManager& tracks = *app.GetTrackManager();
        SceneX& scene = *objects.Scene();
        // "Hello" rests over 0..29 and is lifted, letter by letter higher, over 60..89.
        Object* hello = objects.MakeTextObjects("Hello", "DejaVu Sans", 72.0);
        ASSERT_NE(hello, nullptr);
        // The pose starts at 60 and not at 30, which leaves frames 30 to 59 free for the
        // transition inserted further down.
        ASSERT_EQ(tracks.InsertPose(0, 60, 89, -1, false), 0);
        // Makes the new pose the current one, so that the lifts stored below land in it and the
        // first pose keeps the letters at rest.
        tracks.GoToFrame(60, true, false, true);
        int32_t lift = 0;
        for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
            Object* letter = scene.GetObject(i);
            // The scene also lists the text's group object, so only letters that are direct
            // children of this text are lifted.
            if (!TextBlock::IsTextCharObject(letter) || letter->GetParent() != hello) continue;
            NodeTransform& t = letter->GetLocalTransform();
            // The count goes up before it is used, so the five letters rise by 12, 24, 36, 48 and
            // 60, added to the place each already has in the line.
            t.SetTranslate(t.GetTranslate() + Point3{0.0, 12.0 * ++lift, 0.0});
        }
        // Five lifts for five characters show that the loop found every letter; with none found,
        // the preset would hold no movement.
        ASSERT_EQ(lift, 5);
        // The edits above changed only the live transforms. This writes them into the pose at
        // frame 60 and has to come before the playhead leaves it.
        ASSERT_EQ(tracks.StoreTransformsAtCurrentPose(false, true, true, nullptr, nullptr, false), 0);
        ASSERT_EQ(tracks.InsertTransition(0, 30, 59, nullptr), 0);
        tracks.RebuildTracks();
        SelectTrackOnly(tracks, 0);
        // Saving asks a question through the UI services, and with no one to click, the answer has
        // to be queued before the call that asks.
        DefaultHeadlessUIServices().QueueAlertAnswer(1);  // the whole track
        ASSERT_EQ(tracks.SaveAnimationPreset(preset.c_str()), 0);

        // "Hello" goes; "World" has poses at 0..29 and 60..89, and the preset applied at
        // frame 30 is scaled into the 30 frames between them.
        scene.SelectOnly(hello, true);
        // The letters are selected along with their group so that the delete takes the whole text.
        // The pointer to the group must not be used after that.
        objects.SelectGroupMembers(hello, false);
        objects.DeleteSelectedObjects(false, true, false);
        // The track went with its text, so the next text's track is row 0 again, as the calls
        // below assume.
        ASSERT_EQ(tracks.TrackCount(), 0);
        Object* world = objects.MakeTextObjects("World", "DejaVu Sans", 72.0);
        ASSERT_NE(world, nullptr);
        ASSERT_EQ(tracks.InsertPose(0, 60, 89, -1, false), 0);
        // The preset goes in at the current frame, so the playhead is put on the first frame of
        // the gap.
        tracks.GoToFrame(30, true, false, true);
        SelectTrackOnly(tracks, 0);
        DefaultHeadlessUIServices().QueueAlertAnswer(2);  // Scale
        ASSERT_EQ(tracks.ApplyAnimationPreset(preset.c_str()), 0);
        // Copied into a string here, so the check below needs no track once the lambda has
        // returned. The preset's three segments of 30 frames each shrink to a third: 0-29, 30-59
        // and 60-89 become 30-39, 40-49 and 50-59.
        segments = Segments(*tracks.GetTrack(0));
        objects.DeselectAll();
        tracks.GoToFrame(0, true, false, true);
    }));
    EXPECT_EQ(segments, "P0-29 P30-39 T40-49 P50-59 P60-89");

    // One frame from the middle of each fitted segment: 35 at rest, 45 in the transition, 55
    // lifted.
    std::map<int32_t, Picture> frames = RenderProject(project, {35, 45, 55}, "world-preset");
    ASSERT_EQ(frames.size(), 3u);
    ASSERT_GT(frames[35].total, 100.0);
    // Frame 45 lies in the transition: the letters stand between rest and lift (higher in
    // the world is further up the picture).
    EXPECT_LT(frames[45].centreY, frames[35].centreY - 1.0);
    // Together with the check above this puts frame 45 strictly between the two poses, by more
    // than a row on each side. A transition that jumped straight to either end would fail one of
    // the two.
    EXPECT_GT(frames[45].centreY, frames[55].centreY + 1.0);
}

// Builds the same word twice, once whole and once cut, so that the cutting and the small shift of
// the pieces are the only differences between the two pictures.
TEST(TrackCommandsRender, AWordCutIntoFragmentsRenders) {
    const std::string whole = EffectUserFolder().File("word-whole.qvp");
    const std::string cut = EffectUserFolder().File("word-cut.qvp");
    int32_t pieces = 0;
    for (const bool fragment : {false, true}) {
        ASSERT_TRUE(MakeProject(fragment ? cut : whole, [&](TolbraneApp& app) {
            DravObjectManager& objects = *app.GetObjectManager();
            DravTrackManager& tracks = *app.GetTrackManager();
            Object* text = objects.MakeTextObjects("Cut", "DejaVu Sans", 72.0);
            ASSERT_NE(text, nullptr);
            objects.DeselectAll();
            // The whole word is finished here. The piece count therefore comes from the second
            // round alone.
            if (!fragment) return;
            // Two cutting passes of three slices each on every letter of the word.
            FragmentationParams params;
            params.enabled = true;
            params.globLoc = FragmentationParams::kGlobal;
            tracks.GetTrack(0)->SetFragmentationParams(params);
            // Gathers the word's letters, so despite its name it is not empty when it is handed to
            // the update.
            PointerArray none;
            for (int32_t i = 0; i < objects.Scene()->ObjectCount(); ++i)
                if (TextBlock::IsTextCharObject(objects.Scene()->GetObject(i))) none.Append(objects.Scene()->GetObject(i));
            ASSERT_TRUE(objects.UpdateFragmentedObjects(none));
            // The pieces move apart a little, each away from its letter's pivot, so the
            // cracks show.
            std::vector<SceneMember*> moved;
            for (int32_t i = 0; i < objects.Scene()->ObjectCount(); ++i) {
                Object* piece = objects.Scene()->GetObject(i);
                // The letters stay in the scene's list beside their pieces; only objects flagged
                // as fragments are counted and moved.
                if (!piece->HasStateFlags(Object::kStateIsFragment)) continue;
                ++pieces;
                const Point3 away = piece->GetLocalTransform().GetOrigin() - piece->GetParent()->GetLocalTransform().GetOrigin();
                const double length = std::sqrt(away.x * away.x + away.y * away.y);
                // Moves the piece 4 units along its direction in the plane: an offset of (3, 4)
                // has length 5 and gives (2.4, 3.2). The translation is replaced, not added to. A
                // piece whose origin lies on the pivot has no direction, so it is left in place
                // rather than divided by zero.
                if (length > 1e-9) piece->GetLocalTransform().SetTranslate(Point3{4 * away.x / length, 4 * away.y / length, 0});
                moved.push_back(piece);
            }
            // Only the listed pieces are stored, and without this step their shift would exist in
            // the live transforms but not in the pose.
            tracks.StoreTransformsAtCurrentPose(false, true, false, &moved, nullptr, false);
            objects.DeselectAll();
            tracks.GoToFrame(0, true, false, true);
        }));
    }
    // Three slices in each of two passes make nine cells a letter, 27 for the word. The lower
    // bound allows for cells that hold no part of a letter.
    EXPECT_GE(pieces, 20);
    std::map<int32_t, Picture> before = RenderProject(whole, {0}, "word-whole");
    std::map<int32_t, Picture> after = RenderProject(cut, {0}, "word-cut");
    ASSERT_GT(before[0].total, 100.0);
    // The pieces, moved apart, cover about the word's area (the cuts close with solid
    // faces) and leave cracks between them.
    EXPECT_NEAR(after[0].total, before[0].total, before[0].total * 0.2);
    // The tolerance above would also accept a word that was never cut, so the two totals must
    // differ as well.
    EXPECT_NE(after[0].total, before[0].total);
}

// Takes a current track apart until it looks like one from an earlier version, then checks that
// opening the project rebuilds the node and that the picture does not change.
TEST(TrackCommandsRender, AnOlderScenesTrackWithoutNodeIsUpgradedAndRendersAsBefore) {
    const std::string current = EffectUserFolder().File("track-current.qvp");
    const std::string older = EffectUserFolder().File("track-older.qvp");
    for (const bool old : {false, true}) {
        ASSERT_TRUE(MakeProject(old ? older : current, [&](TolbraneApp& app) {
            DravObjectManager& objects = *app.GetObjectManager();
            SceneX& scene = *objects.Scene();
            ASSERT_NE(objects.MakeTextObjects("Old", "DejaVu Sans", 72.0), nullptr);
            objects.DeselectAll();
            if (!old) return;
            // As an earlier version wrote it: the track has no node and its name is the
            // visible one.
            AnimTrack& track = *app.GetTrackManager()->GetTrack(0);
            Object* node = track.GetTargetObject();
            ASSERT_NE(node, nullptr);
            // Every segment has to let go of the node before it is deleted below: its own elements
            // are removed, and caches that name it as parent are set to no parent.
            for (AnimTrackSegment* segment : track.SegmentList()) {
                segment->RemoveElementsOfObjects({node});
                for (auto& element : segment->GetElementCaches())
                    if (element->GetParentMember() == node) element->SetParent(nullptr);
            }
            track.RemoveAssociatedObjectAt(0);
            // Moving a child to the root takes it out of this list, so the next one is always at
            // index 0; counting an index upwards would skip every second child. The start
            // transforms are captured after the move, while the letter already hangs under the
            // root.
            while (node->CountChildren(false) > 0) {
                DAGNode* child = node->GetChild(0);
                child->SetParent(scene.GetRoot()->GetNameRef());
                for (AnimTrackSegment* segment : track.SegmentList()) segment->CaptureStartTransform(child);
            }
            // The track's reference is emptied and the name moved over before the node is deleted,
            // so nothing on the track still points at it.
            track.SetTargetNode(NameRef());
            scene.RenameMember(&track, "Older Track");
            scene.DeleteMember(node);
        }));
    }
    // Opened again, the track has its node back under the name it showed.
    {
        // The current app is global state. The local app takes its place while the project is
        // opened, and the former one is put back before the local one is destroyed at the end of
        // the block.
        TolbraneApp* saved = GetApp();
        TolbraneApp app;
        SetCurrentApp(&app);
        app.Initialise(false);
        DravSceneManager& manager = *app.GetSceneManager();
        ASSERT_EQ(manager.OpenProject(older.c_str(), false, false, false, false, false, false), 0);
        DravTrackManager& tracks = *app.GetTrackManager();
        ASSERT_EQ(tracks.TrackCount(), 1);
        // The upgrade hands the visible name to the new node and gives the track the same name
        // with a suffix.
        EXPECT_STREQ(tracks.GetTrack(0)->GetName(), "Older Track_AnimTrack");
        ASSERT_NE(tracks.GetTrack(0)->GetTargetObject(), nullptr);
        EXPECT_STREQ(tracks.GetTrack(0)->GetTargetObject()->GetName(), "Older Track");
        SetCurrentApp(saved);
    }
    std::map<int32_t, Picture> before = RenderProject(current, {0}, "track-current");
    std::map<int32_t, Picture> after = RenderProject(older, {0}, "track-older");
    ASSERT_GT(before[0].total, 100.0);
    EXPECT_NEAR(after[0].total, before[0].total, before[0].total * 0.01);
    // The total alone would not notice a word that moved. The centre may differ by half a row at
    // most, which catches letters placed wrongly when they are hung under the new node.
    EXPECT_NEAR(after[0].centreY, before[0].centreY, 0.5);
}

// Follows two fill colours from an Illustrator file through import and project to the rendered
// pixels. It runs its own job because RenderProject keeps alpha only.
TEST(TrackCommandsRender, AnIllustratorLogosColoursRenderAsItsMaterials) {
    const std::string project = EffectUserFolder().File("logo-colours.qvp");
    const std::string logo = EffectUserFolder().File("logo-colours.ai");
    {
        // The four numbers before each k are cyan, magenta, yellow and black: 0 1 1 0 is red and 1
        // 1 0 0 is blue.
        std::FILE* file = std::fopen(logo.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // A red triangle and a blue square side by side.
        std::fputs("%!PS-Adobe-3.0\n%%Creator: test\n%%EndProlog\n%%BeginSetup\n%%EndSetup\n"
                   "0 1 1 0 k\n0 0 m\n100 0 l\n50 90 l\nf\n"
                   "1 1 0 0 k\n150 0 m\n250 0 l\n250 90 l\n150 90 l\nf\n"
                   "%%PageTrailer\n%%Trailer\n%%EOF\n",
                   file);
        // Closing flushes the text to disk, so it must come before the import reads the file.
        std::fclose(file);
    }
    ASSERT_TRUE(MakeProject(project, [&](TolbraneApp& app) {
        DravObjectManager& objects = *app.GetObjectManager();
        PointerArray made;
        ASSERT_EQ(objects.ImportIllustratorPaths(logo.c_str(), DravObjectManager::PathsMode::PerPath, false, true,
                                                 false, true, &made),
                  0);
        // Each path has to become an object of its own; merged into one, the two could not be told
        // apart by place.
        ASSERT_EQ(made.Count(), 2);
        std::vector<SceneMember*> members;
        for (void* entry : made) members.push_back(static_cast<SceneMember*>(entry));
        app.GetTrackManager()->PutObjectsOnTrack(-1, members, nullptr, true, false);
        objects.DeselectAll();
        app.GetTrackManager()->GoToFrame(0, true, false, true);
    }));
    RenderJob job;
    job.projectPath = project;
    job.width = 320;
    job.height = 180;
    job.frames = {0};
    job.outputFolder = EffectUserFolder().File("frames");
    auto host = LoadEffectHost();
    int32_t reddish = 0, bluish = 0;
    double redX = 0, blueX = 0;
    std::string error;
    ASSERT_TRUE(RunRenderJobOnHost(
        *host, job, false,
        [&](int32_t, int32_t, int32_t, double) {
            for (int32_t y = 0; y < host->Output().height; ++y)
                for (int32_t x = 0; x < host->Output().width; ++x) {
                    const FloatColor p = host->OutputPixel(x, y);
                    // Skips the background and the thin edge pixels, whose colour says little.
                    if (p.alpha < 0.5f) continue;
                    // Comparing channels with each other, not with fixed levels, keeps the test
                    // independent of how brightly a face is lit. (0.6, 0.1, 0.1) counts as red;
                    // (0.5, 0.3, 0.1) counts as neither, since 0.5 is less than twice 0.3.
                    if (p.red > 2.0f * p.blue && p.red > 2.0f * p.green) {
                        ++reddish;
                        redX += x;
                    } else if (p.blue > 2.0f * p.red && p.blue > 2.0f * p.green) {
                        ++bluish;
                        blueX += x;
                    }
                }
            std::string pngError;
            EXPECT_TRUE(WriteOutputPng(*host, PicturePath("logo-colours-0.png"), pngError)) << pngError;
        },
        error))
        << error;
    // The triangle shows red on the left, the square blue on the right.
    ASSERT_GT(reddish, 200);
    // Of the picture's 57600 pixels each colour must fill more than 200. The two checks also keep
    // the divisions below away from zero.
    ASSERT_GT(bluish, 200);
    EXPECT_LT(redX / reddish, blueX / bluish);
}
