// The timeline panel in the Set-Up Window: playback on the platform timer against a frozen
// clock, the ruler, Start and Duration, and the animation presets of a temporary library.
#include "SetupWindowFixture.h"
#include "TimelineWorld.h"
#include "SetupWindowInput.h"

#include "ui/controls/DravLayerList.h"
#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravTrackControl.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "anim/AnimElementCache.h"
#include "anim/AnimGlobals.h"
#include "anim/AnimTrack.h"
#include "effects/FragmentationParams.h"
#include "effects/WarpInstance.h"
#include "managers/DravObjectManager.h"
#include "text/TextBlock.h"
#include "managers/DravFrameManager.h"
#include "managers/DravTrackManager.h"
#include "objects/Object.h"
#include "scene/UndoHistory.h"
#include "toolkit/qvEvent.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvTimeline.h"

#include "platform/UIServices.h"
#include "platform/win/WindowPresentation.h"

#include "support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

namespace {

using Panel = DravAnimTimelinePanel;

TEST(TimelinePanel, TimerPeriodFollowsTheScenesRate) {
    struct Case {
        double fps;
        uint32_t period;
    };
    const Case kCases[] = {{30, 33}, {29.97, 33}, {24, 41}, {25, 40}, {15, 66},
                           // A rate of 0 or below from a scene file plays at 30; a huge one
                           // still waits a millisecond.
                           {0, 33}, {-24, 33}, {std::numeric_limits<double>::quiet_NaN(), 33},
                           {std::numeric_limits<double>::infinity(), 33}, {5000, 1}};
    for (const Case& c : kCases) EXPECT_EQ(Panel::PlaybackTimerPeriod(c.fps), c.period) << c.fps;
}

TEST(TimelinePanel, PresetNamesThatCannotNameAFileAreRefused) {
    struct Case {
        std::string name;
        bool usable;
    };
    const Case kCases[] = {{"Rise", true},        {"Fly In 2", true},  {"...", true}, {std::string(63, 'a'), true},
                           {"", false},           {".", false},        {"..", false}, {"../Rise", false},
                           {"a/b", false},        {"a\\b", false},     {"C:x", false}, {std::string(64, 'a'), false}};
    for (const Case& c : kCases) EXPECT_EQ(Panel::IsUsablePresetName(c.name), c.usable) << '"' << c.name << '"';
}

Panel* TimelinePanel() { return dynamic_cast<Panel*>(GetApp()->GetFrameManager()->GetPanel(2)); }
DravTrackManager& Tracks() { return *GetApp()->GetTrackManager(); }
HeadlessUIServices& Services() { return DefaultHeadlessUIServices(); }

void PumpMessages() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// The clock moves on and the timer messages that fall due are served.
void Advance(uint32_t milliseconds) {
    Services().AdvanceTickCount(milliseconds);
    PumpMessages();
}

// A scene of frames 0 .. 90 at the rate given, shown at frame 10.
Panel& PrepareTimeline(double fps) {
    DravTrackManager& tracks = Tracks();
    tracks.SetFramesPerSecond(fps);
    tracks.SetFrameStart(0);
    tracks.SetFrameEnd(90);
    tracks.SetCurrentFrame(10);
    Panel* panel = TimelinePanel();
    EXPECT_NE(panel, nullptr);
    panel->Refresh(0);
    return *panel;
}

int32_t Frame() { return int32_t(Tracks().GetCurrentFrame()); }

class TimelinePanelSession : public PrivateSettingsSession {
protected:
    void TearDown() override {
        Services().UseRealClock();
        PrivateSettingsSession::TearDown();
    }
};

TEST_F(TimelinePanelSession, PlaybackRunsOnTheTimerAtTheScenesRateAndWraps) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Services().SetTickCount(50000);
        Panel& panel = PrepareTimeline(30);
        panel.PostNotify(Panel::kPlayStopId, 0, qvEvent::kOther);
        ASSERT_TRUE(panel.IsPlaying());
        EXPECT_TRUE(panel.HasTimer());
        EXPECT_EQ(panel.TimerPeriod(), 33u);
        Advance(32);
        EXPECT_EQ(Frame(), 10) << "no tick before the period";
        Advance(68);
        EXPECT_EQ(Frame(), 13) << "100 ms at 30 fps are three frames";
        // Past the end the no-pause loop starts again at the first frame at once.
        Advance(2700);
        EXPECT_EQ(Frame(), 0);
        Advance(200);
        EXPECT_EQ(Frame(), 6);
        // The same button again stops where it is.
        panel.PostNotify(Panel::kPlayStopId, 0, qvEvent::kOther);
        EXPECT_FALSE(panel.IsPlaying());
        EXPECT_FALSE(panel.HasTimer());
        Advance(500);
        EXPECT_EQ(Frame(), 6);

        // With both loop buttons released, playback ends on the last frame.
        panel.PostNotify(Panel::kLoopNoPauseId, 0, qvEvent::kOther);
        ASSERT_FALSE(panel.LoopNoPauseButton()->IsPressed());
        panel.PostNotify(Panel::kPlayStopId, 0, qvEvent::kOther);
        Advance(4000);
        EXPECT_EQ(Frame(), 90);
        EXPECT_FALSE(panel.IsPlaying());
        EXPECT_FALSE(panel.HasTimer());

        // Pause between loops: the last frame is held two seconds, then it starts again.
        panel.PostNotify(Panel::kLoopPauseId, 0, qvEvent::kOther);
        Tracks().SetCurrentFrame(80);
        panel.PostNotify(Panel::kPlayStopId, 0, qvEvent::kOther);
        Advance(400);
        EXPECT_EQ(Frame(), 90);
        Advance(1500);
        EXPECT_EQ(Frame(), 90) << "held at the end";
        EXPECT_TRUE(panel.IsPlaying());
        Advance(1000);
        EXPECT_EQ(Frame(), 0);
        panel.StopPlayback();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// Space plays what the transport last played, from the current frame: the whole timeline
// up to and with its last frame at first, the work area (an applied preset's animation)
// once "Play Work Area" has run; clicked again, that button stops it.
TEST_F(TimelinePanelSession, SpacePlaysTheRangeTheTransportLastPlayed) {
    struct Shown {
        int32_t first = 1 << 30, last = -1, final = -1;
        bool playing = false;
    };
    Shown wholeTimeline, workArea, workAreaToItsEnd;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Services().SetTickCount(50000);
        Panel& panel = PrepareTimeline(30);
        auto& globals = *dynamic_cast<AnimGlobals*>(Scene().GetAnimGlobals());
        globals.SetWorkFrameStart(20);
        globals.SetWorkFrameEnd(40);
        panel.Refresh(0);
        const auto space = [&] {
            qvEvent key;
            key.kind = qvEvent::kKeyDown;
            key.keyCode = ' ';
            frame.OnKeyDown(key);
        };
        // Plays on for the milliseconds, noting the frames shown.
        const auto watch = [&](uint32_t milliseconds, Shown& shown) {
            for (uint32_t t = 0; t < milliseconds; t += 20) {
                Advance(20);  // less than a frame: no frame is stepped over
                shown.first = std::min(shown.first, Frame());
                shown.last = std::max(shown.last, Frame());
            }
            shown.final = Frame();
            shown.playing = panel.IsPlaying();
        };
        Tracks().SetCurrentFrame(70);
        panel.Refresh(0);
        space();
        watch(1000, wholeTimeline);  // 30 frames from 70: past the end at 90 and round again
        panel.StopPlayback();

        setupinput::ClickMiddleOf(*panel.PlayWorkAreaButton());  // plays the work area
        ASSERT_TRUE(panel.IsPlaying());
        setupinput::ClickMiddleOf(*panel.PlayWorkAreaButton());  // and stops it
        ASSERT_FALSE(panel.IsPlaying());
        space();
        watch(1200, workArea);  // 36 frames: past the work area's end at 40 and round again
        panel.StopPlayback();

        // With both loop buttons released the run ends on the work area's last frame.
        panel.PostNotify(Panel::kLoopNoPauseId, 0, qvEvent::kOther);
        Tracks().SetCurrentFrame(30);
        panel.Refresh(0);
        space();
        watch(800, workAreaToItsEnd);
        panel.StopPlayback();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(wholeTimeline.first, 0) << "round again from the first frame";
    EXPECT_EQ(wholeTimeline.last, 90) << "the last frame is played";
    EXPECT_TRUE(wholeTimeline.playing) << "it loops";
    EXPECT_EQ(workArea.first, 20);
    EXPECT_EQ(workArea.last, 40) << "the work area's last frame is played, and nothing after it";
    EXPECT_TRUE(workArea.playing);
    EXPECT_EQ(workAreaToItsEnd.last, 40);
    EXPECT_EQ(workAreaToItsEnd.final, 40) << "held on the work area's last frame";
    EXPECT_FALSE(workAreaToItsEnd.playing);
}

TEST_F(TimelinePanelSession, AZeroRateFromTheSceneStillPlaysAndAStartAtTheEndBeginsAtTheStart) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Services().SetTickCount(1000);
        Panel& panel = PrepareTimeline(0);
        Tracks().SetCurrentFrame(90);
        panel.PostNotify(Panel::kPlayStopId, 0, qvEvent::kOther);
        EXPECT_EQ(panel.TimerPeriod(), 33u);
        EXPECT_EQ(Frame(), 0) << "a start at the range end starts from the range start";
        Advance(1000);
        EXPECT_EQ(Frame(), 30);
        panel.StopPlayback();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// A letter moved by hand stays where it is over a tick that lands on the frame already
// shown; the next frame evaluates the scene again.
TEST_F(TimelinePanelSession, ATickOnTheSameFrameLeavesTheSceneAlone) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Services().SetTickCount(1000);
        Panel& panel = PrepareTimeline(30);
        panel.PostNotify(Panel::kPlayStopId, 0, qvEvent::kOther);
        Advance(40);
        ASSERT_EQ(Frame(), 11);
        Object* letter = Scene().GetObject(Scene().ObjectCount() - 1);
        ASSERT_NE(letter, nullptr);
        const Point3 evaluated = letter->GetLocalTransform().GetTranslate();
        Point3 moved = evaluated;
        moved.x += 500.0;
        letter->GetLocalTransform().SetTranslate(moved);
        EXPECT_TRUE(panel.PlaybackTick());
        EXPECT_DOUBLE_EQ(letter->GetLocalTransform().GetTranslate().x, moved.x);
        Advance(33);
        EXPECT_EQ(Frame(), 12);
        EXPECT_NE(letter->GetLocalTransform().GetTranslate().x, moved.x) << "a new frame is evaluated";
        panel.StopPlayback();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

TEST_F(TimelinePanelSession, ScrubbingTheRulerMovesTheFrameAndPlaybackFollowsIt) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Services().SetTickCount(1000);
        Panel& panel = PrepareTimeline(30);
        qvTimeline& ruler = *panel.GetMultiTrackControl()->Ruler();
        const auto drag = [&](int32_t toFrame) {
            qvEvent press;
            press.kind = qvEvent::kMouseDown;
            press.position = {ruler.FrameToPixel(ruler.GetCurrentFrame()) + ruler.RulerArea().left, 5};
            ruler.OnMouseDown(press);
            qvEvent move = press;
            move.kind = qvEvent::kMouseMove;
            move.position.x = ruler.FrameToPixel(toFrame) + ruler.RulerArea().left;
            ruler.OnMouseMove(move);
            move.kind = qvEvent::kMouseUp;
            ruler.OnMouseUp(move);
        };
        drag(40);
        EXPECT_NEAR(Frame(), 40, 1);
        EXPECT_EQ(Frame(), ruler.GetCurrentFrame());
        // During playback time runs on from where the ruler was put.
        panel.PostNotify(Panel::kPlayStopId, 0, qvEvent::kOther);
        Advance(100);
        const int32_t playing = Frame();
        drag(60);
        const int32_t dropped = Frame();
        EXPECT_NEAR(dropped, 60, 1);
        EXPECT_NE(dropped, playing);
        Advance(33);
        EXPECT_EQ(Frame(), dropped) << "the tick that sees the move starts timing from there";
        Advance(100);
        EXPECT_EQ(Frame(), dropped + 3);
        panel.StopPlayback();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// The current-frame field left of the ruler stayed empty and ignored what was typed into it.
TEST_F(TimelinePanelSession, TheCurrentFrameFieldShowsAndSetsTheFrame) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Panel& panel = PrepareTimeline(30);
        qvEditField& field = *panel.GetMultiTrackControl()->FrameField();
        qvTimeline& ruler = *panel.GetMultiTrackControl()->Ruler();
        EXPECT_EQ(field.GetText(), "00:10");
        struct Case {
            bool frames;
            const char* typed;
            int32_t frame;
            const char* shown;
        } cases[] = {
            {false, "01:15", 45, "01:15"},
            {true, "70", 70, "70"},
            {true, "-5", 0, "0"},
            {false, "00:20", 20, "00:20"},
        };
        for (const Case& c : cases) {
            panel.PostNotify(Panel::kTimebaseId, c.frames ? Panel::kShowFrames : Panel::kShowTimeCode,
                             qvEvent::kOther);
            field.SetText(c.typed);
            panel.PostNotify(DravMultiTrackControl::kFrameFieldId, 1, qvEvent::kOther);
            EXPECT_EQ(Frame(), c.frame) << c.typed;
            EXPECT_EQ(ruler.GetCurrentFrame(), c.frame) << c.typed;
            EXPECT_EQ(field.GetText(), c.shown) << c.typed;
        }
        // The ruler's moves show in the field too.
        panel.PostNotify(Panel::kNextFrameId, 0, qvEvent::kOther);
        EXPECT_EQ(field.GetText(), "00:21");
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

TEST_F(TimelinePanelSession, StartAndDurationSetTheRangeAndANegativeDurationIsRefused) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Panel& panel = PrepareTimeline(30);
        panel.PostNotify(Panel::kTimebaseId, Panel::kShowFrames, qvEvent::kOther);
        EXPECT_TRUE(dynamic_cast<AnimGlobals*>(Scene().GetAnimGlobals())->GetDisplayAsFrames());
        panel.StartField()->SetInt(10);
        panel.DurationField()->SetInt(50);
        panel.PostNotify(Panel::kStartFieldId, 1, qvEvent::kOther);
        EXPECT_EQ(Tracks().GetFrameStart(), 10);
        EXPECT_EQ(Tracks().GetFrameEnd(), 60);
        EXPECT_EQ(panel.GetMultiTrackControl()->Ruler()->GetEndFrame(), 60);

        panel.DurationField()->SetInt(-20);
        panel.PostNotify(Panel::kDurationFieldId, 1, qvEvent::kOther);
        EXPECT_EQ(Tracks().GetFrameStart(), 10);
        EXPECT_EQ(Tracks().GetFrameEnd(), 60);
        EXPECT_EQ(panel.DurationField()->GetInt(), 50) << "the field shows the scene's duration again";
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

}  // namespace

namespace {

// The presets of a library in a temporary documents folder: a category made, a preset saved
// into it, listed, applied (one undo step brings the old segments back), an unreadable one
// refused without touching the track, renamed (the same name leaves the file alone), names
// that are no file names refused, and deleted.
TEST_F(TimelinePanelSession, PresetsSaveListApplyRenameAndDeleteInTheLibrary) {
    tolbtest::TempDir documents;
    setenv("XDG_DOCUMENTS_DIR", documents.File("Documents").c_str(), 1);
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Panel& panel = PrepareTimeline(30);
        DravTrackManager& tracks = Tracks();
        ASSERT_GE(tracks.TrackCount(), 1);
        AnimTrack& track = *tracks.GetTrack(0);
        ASSERT_EQ(track.GetTrackType(), DravTrackManager::kObjectTrack);
        const auto choose = [&](int32_t value) { panel.PostNotify(Panel::kObjectAnimationsId, value, qvEvent::kOther); };

        Services().QueueTextAnswer("Moves");
        choose(Panel::kSaveIntoCategory);
        ASSERT_EQ(panel.PresetCategories(), std::vector<std::string>{"Moves"});
        // Saved from the first frame, the preset lands on the first frame again.
        tolbtest::ReplaceSegments(Scene(), track, "P0-29 T30-44 P45-74");
        tracks.RebuildTracks();
        panel.RebuildTrackRows();
        const std::string saved = tolbtest::DescribeSegments(track);
        Services().QueueTextAnswer("Rise");
        choose(Panel::kSaveIntoCategory + 1);
        ASSERT_EQ(panel.PresetNames(false), std::vector<std::string>{"Moves/Rise"});
        EXPECT_EQ(panel.TryOrder(false), std::vector<int32_t>{0});
        const std::filesystem::path category =
            std::filesystem::path(documents.File("Documents")) / "Tolbrane" / "Libraries" / "Animator Presets" / "Moves";
        ASSERT_TRUE(std::filesystem::exists(category / "Rise"));

        // Names that are no file names make no file anywhere.
        const size_t messages = Services().Messages().size();
        Services().QueueTextAnswer("../Escape");
        choose(Panel::kSaveIntoCategory + 1);
        EXPECT_FALSE(std::filesystem::exists(category.parent_path() / "Escape"));
        EXPECT_EQ(Services().Messages().size(), messages + 1);

        // Applying replaces the track's segments; one undo step gives them back.
        tolbtest::ReplaceSegments(Scene(), track, "P0-9 T10-19 P20-29 T30-39 P40-49");
        tracks.RebuildTracks();
        panel.RebuildTrackRows();
        choose(Panel::kApplyPreset + 0);
        EXPECT_EQ(tolbtest::DescribeSegments(*tracks.GetTrack(0)), saved);
        EXPECT_TRUE(panel.IsPlaying()) << "an applied preset plays its work area";
        panel.StopPlayback();
        Scene().GetUndoHistory().Undo(Scene());
        EXPECT_EQ(tolbtest::DescribeSegments(*tracks.GetTrack(0)), "P0-9 T10-19 P20-29 T30-39 P40-49");

        // A file that is no preset leaves the animation as it is.
        ASSERT_TRUE(tolbtest::WriteWholeFile(category / "Broken", "this is not a preset\n"));
        panel.RebuildPresetMenus();
        ASSERT_EQ(panel.PresetNames(false), (std::vector<std::string>{"Moves/Broken", "Moves/Rise"}));
        tracks.RebuildTracks();
        panel.RebuildTrackRows();
        choose(Panel::kApplyPreset + 0);
        EXPECT_EQ(tolbtest::DescribeSegments(*tracks.GetTrack(0)), "P0-9 T10-19 P20-29 T30-39 P40-49");

        // Renaming to the same name leaves the file; another name moves it.
        const std::string bytes = tolbtest::ReadWholeFile(category / "Rise");
        Services().QueueTextAnswer("Rise");
        choose(Panel::kRenamePreset + 1);
        EXPECT_EQ(tolbtest::ReadWholeFile(category / "Rise"), bytes);
        Services().QueueTextAnswer("Lift");
        choose(Panel::kRenamePreset + 1);
        EXPECT_EQ(panel.PresetNames(false), (std::vector<std::string>{"Moves/Broken", "Moves/Lift"}));
        EXPECT_EQ(tolbtest::ReadWholeFile(category / "Lift"), bytes);

        Services().QueueAlertAnswer(1);
        choose(Panel::kDeletePreset + 1);
        EXPECT_FALSE(std::filesystem::exists(category / "Lift"));
        EXPECT_EQ(panel.PresetNames(false), std::vector<std::string>{"Moves/Broken"});
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    unsetenv("XDG_DOCUMENTS_DIR");
}

}  // namespace

namespace {

// The timeline panel as a person sees it while three tracks play, written as a screenshot.
TEST_F(TimelinePanelSession, ScreenshotOfThreeTracksDuringPlayback) {
    std::string path;
    std::vector<uint32_t> pixels;
    int32_t shownFrame = -1;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Services().SetTickCount(1000);
        Panel& panel = PrepareTimeline(30);
        DravTrackManager& tracks = Tracks();
        const char* spans[] = {"P0-20 T21-50 P51-90", "P0-35 T36-60 P61-90"};
        const char* names[] = {"Sweep", "Spin"};
        for (int i = 0; i < 2; ++i) {
            tracks.NewTrack(names[i], {}, DravTrackManager::kObjectTrack, true, false, false, false, -1, false);
            tolbtest::ReplaceSegments(Scene(), *tracks.GetTrack(tracks.TrackCount() - 1), spans[i]);
        }
        tracks.RebuildTracks();
        qvPanel* holder = GetApp()->GetFrameManager()->GetPanelHolder(2, true);
        ASSERT_NE(holder, nullptr);
        holder->Show();
        panel.Show();
        holder->SetFrameAndLayout(qvRect(0, 0, 1000, 190), true);
        panel.Refresh(0);
        ASSERT_EQ(panel.GetMultiTrackControl()->RowCount(), 3);
        panel.PostNotify(Panel::kPlayStopId, 0, qvEvent::kOther);
        Advance(1000);
        shownFrame = Frame();
        panel.RedrawDirty(true);
        PumpMessages();
        int width = 0, height = 0;
        ASSERT_TRUE(CaptureWindowPixels(panel.GetNativeHandle(), pixels, width, height));
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-test-output";
        std::filesystem::create_directories(folder);
        path = (folder / "timeline_panel_playing.png").string();
        EXPECT_TRUE(SaveWindowScreenshot(panel.GetNativeHandle(), path));
        panel.StopPlayback();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(shownFrame, 40);
    // Pose and transition fills of the object tracks are drawn.
    for (uint32_t fill : {0x607191u, 0x9FA9C2u}) {
        SCOPED_TRACE(fill);
        EXPECT_GT(std::count(pixels.begin(), pixels.end(), fill), 100);
    }
    std::printf("timeline panel screenshot: %s\n", path.c_str());
}

}  // namespace

namespace {

TEST_F(TimelinePanelSession, AddPoseAndTheCameraTrackCommand) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Panel& panel = PrepareTimeline(30);
        DravTrackManager& tracks = Tracks();
        auto& messages = Services().Messages();
        tolbtest::ReplaceSegments(Scene(), *tracks.GetTrack(0), "P0-5");
        tracks.RebuildTracks();
        panel.RebuildTrackRows();
        tracks.SelectTrackRow(tracks.TrackControlAt(0), false, false);

        // At 30 fps a pose on an object track lasts a second.
        panel.GoToFrame(10, false);
        panel.PostNotify(Panel::kAddPoseId, 0, qvEvent::kOther);
        const std::string added = tolbtest::DescribeSegments(*tracks.GetTrack(0));
        EXPECT_NE(added.find("P10-39"), std::string::npos) << added;
        const size_t before = messages.size();
        panel.GoToFrame(20, false);
        panel.PostNotify(Panel::kAddPoseId, 0, qvEvent::kOther);
        ASSERT_EQ(messages.size(), before + 1);
        EXPECT_EQ(messages.back().text, "\rYou cannot place a pose here.");
        EXPECT_EQ(tolbtest::DescribeSegments(*tracks.GetTrack(0)), added);

        // One camera track, whose poses last one frame.
        panel.PostNotify(Panel::kTrackCommandsId, Panel::kAddCameraTrack, qvEvent::kOther);
        AnimTrack* camera = tracks.GetCameraTrack();
        ASSERT_NE(camera, nullptr);
        panel.PostNotify(Panel::kTrackCommandsId, Panel::kAddCameraTrack, qvEvent::kOther);
        EXPECT_EQ(messages.back().text, "\rOnly one camera track is allowed.");
        const int32_t row = tracks.IndexOfTrack(camera);
        tolbtest::ReplaceSegments(Scene(), *camera, "P0-0");
        tracks.RebuildTracks();
        panel.RebuildTrackRows();
        tracks.SelectTrackRow(tracks.TrackControlAt(row), false, false);
        panel.GoToFrame(10, false);
        panel.PostNotify(Panel::kAddPoseId, 0, qvEvent::kOther);
        const std::string cameraPoses = tolbtest::DescribeSegments(*tracks.GetCameraTrack());
        EXPECT_NE(cameraPoses.find("P10-10"), std::string::npos) << cameraPoses;

        // A warp track joins an object track, right after it.
        for (int32_t i = 0; i < tracks.TrackCount(); ++i) tracks.GetTrack(i)->SetSelected(false);
        panel.PostNotify(Panel::kTrackCommandsId, Panel::kAddWarpTrack, qvEvent::kOther);
        EXPECT_EQ(messages.back().text, "\rWarp Tracks are added to Object Tracks.\r\rSelect an Object Track and try again.");
        int32_t objectRow = -1;
        for (int32_t i = 0; i < tracks.TrackCount() && objectRow < 0; ++i)
            if (tracks.GetTrack(i)->GetTrackType() == DravTrackManager::kObjectTrack) objectRow = i;
        ASSERT_GE(objectRow, 0);
        const int32_t count = tracks.TrackCount();
        tracks.GetTrack(objectRow)->SetSelected(true);
        panel.PostNotify(Panel::kTrackCommandsId, Panel::kAddWarpTrack, qvEvent::kOther);
        ASSERT_EQ(tracks.TrackCount(), count + 1);
        EXPECT_EQ(tracks.GetTrack(objectRow + 1)->GetTrackType(), DravTrackManager::kWarpTrack);
        EXPECT_EQ(std::string(tracks.GetTrack(objectRow + 1)->GetDisplayName()).rfind("Warp Track", 0), 0u);
        EXPECT_EQ(panel.GetMultiTrackControl()->RowCount(), count + 1) << "the rows follow the tracks";
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

}  // namespace

namespace {

TEST_F(TimelinePanelSession, SetAsStartingPositionAndReverseArchDirection) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Panel& panel = PrepareTimeline(30);
        DravTrackManager& tracks = Tracks();
        auto& messages = Services().Messages();
        AnimTrack& track = *tracks.GetTrack(0);
        Object* letter = Scene().GetObject(Scene().ObjectCount() - 1);
        ASSERT_NE(letter, nullptr);

        // The only pose of the object track takes the letters where they stand now.
        tolbtest::ReplaceSegments(Scene(), track, "P0-89");
        tracks.RebuildTracks();
        panel.RebuildTrackRows();
        Point3 moved = letter->GetLocalTransform().GetTranslate();
        moved.x += 100.0;
        letter->GetLocalTransform().SetTranslate(moved);
        panel.PostNotify(Panel::kSetStartId, 0, qvEvent::kOther);
        tracks.GoToFrame(20, true, true, true);
        EXPECT_NEAR(letter->GetLocalTransform().GetTranslate().x, moved.x, 1e-6);

        // Reversing the arch needs a transition and some of its objects selected.
        tolbtest::ReplaceSegments(Scene(), track, "P0-29 T30-59 P60-89");
        tracks.RebuildTracks();
        panel.RebuildTrackRows();
        size_t before = messages.size();
        panel.PostNotify(Panel::kReverseArchId, 0, qvEvent::kOther);
        ASSERT_EQ(messages.size(), before + 1);
        EXPECT_EQ(messages.back().text,
                  "\rPlease select a Transition and some objects associated with that Transition.");
        tracks.SelectSegmentControl(tracks.TrackControlAt(0)->GetSegment(1), true, false, true);
        Scene().ClearSelection(false);
        Scene().AddToSelection(letter, false, false, false);
        panel.PostNotify(Panel::kReverseArchId, 0, qvEvent::kOther);
        int32_t reversed = 0;
        for (auto& element : track.GetSegment(1)->GetElementCaches()) {
            if (element->GetObject() == letter) {
                EXPECT_TRUE(element->reverseArch);
            }
            reversed += element->reverseArch ? 1 : 0;
        }
        EXPECT_EQ(reversed, 1) << "only the selected letter turns its arch";
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

}  // namespace

namespace {

// The Track Commands that move objects between tracks, reset a track, convert it and set a
// warp track's target.
TEST_F(TimelinePanelSession, TrackCommandsMoveObjectsResetAndSetTheWarpTarget) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Panel& panel = PrepareTimeline(30);
        DravTrackManager& tracks = Tracks();
        SceneX& scene = Scene();
        auto& messages = Services().Messages();
        const auto command = [&](int32_t value) { panel.PostNotify(Panel::kTrackCommandsId, value, qvEvent::kOther); };
        AnimTrack* text = tracks.GetTrack(0);
        tolbtest::ReplaceSegments(scene, *text, "P0-29 T30-59 P60-89");
        tracks.RebuildTracks();
        panel.RebuildTrackRows();

        // Reset rebuilds the selected track's segments and keeps them.
        tracks.SelectTrackRow(tracks.TrackControlAt(0), false, false);
        command(Panel::kResetTrack);
        EXPECT_EQ(tolbtest::DescribeSegments(*tracks.GetTrack(0)), "P0-29 T30-59 P60-89");

        // Refusals: nothing selected, a track node alone, a letter without its text object.
        Object* node = text->GetTargetObject();
        ASSERT_NE(node, nullptr);
        Object* letter = nullptr;
        for (SceneMember* member : text->CollectAssociatedObjects(-1.0, true))
            if (letter == nullptr && TextBlock::IsTextCharObject(member)) letter = dynamic_cast<Object*>(member);
        ASSERT_NE(letter, nullptr);
        struct Refusal {
            std::vector<SceneMember*> selected;
            int32_t value;
            const char* message;
        };
        const Refusal refusals[] = {
            {{}, Panel::kNewObjectTrack, "\rFirst select some (non-track) objects, then use this command."},
            {{node}, Panel::kNewObjectTrack, "\rFirst select some (non-track) objects, then use this command."},
            {{letter}, Panel::kNewObjectTrack, "\rIndividual text objects cannot be moved to other tracks."},
            {{letter}, 11000, "\rIndividual text objects cannot be moved to other tracks."},
        };
        for (const Refusal& r : refusals) {
            SCOPED_TRACE(r.message);
            scene.ClearSelection(false);
            for (SceneMember* member : r.selected) scene.AddToSelection(member, true, false, false);
            const size_t before = messages.size();
            const int32_t count = tracks.TrackCount();
            command(r.value);
            ASSERT_EQ(messages.size(), before + 1);
            EXPECT_EQ(messages.back().text, r.message);
            EXPECT_EQ(tracks.TrackCount(), count);
        }

        // The whole text goes to a new object track; its former track, left empty, goes.
        scene.ClearSelection(false);
        scene.AddToSelection(letter, true, false, false);
        GetApp()->GetObjectManager()->SelectWholeTextBlocks(true);
        const int32_t count = tracks.TrackCount();
        command(Panel::kNewObjectTrack);
        EXPECT_EQ(tracks.TrackCount(), count) << "one new track, one emptied";
        AnimTrack* moved = tracks.FindTrackOfObject(letter);
        ASSERT_NE(moved, nullptr);
        EXPECT_NE(moved, text);
        EXPECT_EQ(panel.GetMultiTrackControl()->RowCount(), tracks.TrackCount());

        // A warp track after it takes the object track's frame as its target.
        const int32_t objectRow = tracks.IndexOfTrack(moved);
        for (int32_t i = 0; i < tracks.TrackCount(); ++i) tracks.GetTrack(i)->SetSelected(i == objectRow);
        tracks.SetCurrentFrame(12);
        command(Panel::kAddWarpTrack);
        AnimTrack* warp = tracks.GetTrack(objectRow + 1);
        ASSERT_EQ(warp->GetTrackType(), DravTrackManager::kWarpTrack);
        ASSERT_NE(warp->GetWarpInstance(), nullptr) << "the new track comes with its warp";
        EXPECT_EQ(warp->GetWarpInstance()->warpTargetFrame, 12.0) << "aimed as soon as it is made";
        tracks.SetCurrentFrame(20);
        panel.PostNotify(Panel::kSetWarpTargetId, 0, qvEvent::kOther);
        EXPECT_EQ(warp->GetWarpInstance()->warpTargetFrame, 20.0);

        // Convert Track asks first; Cancel leaves the track alone.
        Services().QueueAlertAnswer(2);
        const size_t alerts = Services().Alerts().size();
        panel.PostNotify(Panel::kConvertTrackId, 0, qvEvent::kOther);
        ASSERT_EQ(Services().Alerts().size(), alerts + 1);
        EXPECT_EQ(Services().Alerts().back().message, "\rAre you sure you want to convert this track?\rThis cannot be undone.");
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

}  // namespace

namespace {

int32_t FragmentCount(SceneX& scene) {
    int32_t count = 0;
    for (int32_t i = 0; i < scene.ObjectCount(); ++i)
        if (std::string(scene.GetObject(i)->GetName()).rfind("Fragment.", 0) == 0) ++count;
    return count;
}

// A preset replaces or extends a fragmented track: applied, its own setting (off) takes the
// fragments away; appended, the track keeps cutting its objects, the new segments included.
TEST_F(TimelinePanelSession, PresetsTakeOrKeepTheTracksFragmentation) {
    tolbtest::TempDir documents;
    setenv("XDG_DOCUMENTS_DIR", documents.File("Documents").c_str(), 1);
    struct Seen {
        int32_t fragmentsBefore = 0, fragmentsAppended = 0, fragmentsApplied = 0;
        bool appendedAllOn = false, appliedOn = true;
        int32_t segmentsAppended = 0;
    } seen;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Panel& panel = PrepareTimeline(30);
        DravTrackManager& tracks = Tracks();
        AnimTrack& track = *tracks.GetTrack(0);
        const auto choose = [&](int32_t value) { panel.PostNotify(Panel::kObjectAnimationsId, value, qvEvent::kOther); };
        tolbtest::ReplaceSegments(Scene(), track, "P0-29");
        tracks.RebuildTracks();
        panel.RebuildTrackRows();
        Services().QueueTextAnswer("Moves");
        choose(Panel::kSaveIntoCategory);
        Services().QueueTextAnswer("Plain");
        choose(Panel::kSaveIntoCategory + 1);
        ASSERT_EQ(panel.PresetNames(false), std::vector<std::string>{"Moves/Plain"});

        // The track cuts its letters.
        FragmentationParams on = track.GetSegment(0)->GetFragmentationParams();
        on.enabled = true;
        track.SetFragmentationParams(on);
        PointerArray letters;
        for (SceneMember* member : track.CollectAssociatedObjects(tracks.GetCurrentFrame(), true))
            letters.AppendUnique(member);
        GetApp()->GetObjectManager()->UpdateFragmentedObjects(letters, false);
        seen.fragmentsBefore = FragmentCount(Scene());

        choose(Panel::kAppendPreset + 0);
        AnimTrack& appended = *tracks.GetTrack(0);
        seen.segmentsAppended = appended.SegmentCount();
        seen.appendedAllOn = true;
        for (int32_t i = 0; i < appended.SegmentCount(); ++i)
            seen.appendedAllOn = seen.appendedAllOn && appended.GetSegment(i)->GetFragmentationParams().enabled;
        seen.fragmentsAppended = FragmentCount(Scene());

        choose(Panel::kApplyPreset + 0);
        panel.StopPlayback();
        seen.appliedOn = tracks.GetTrack(0)->GetSegment(0)->GetFragmentationParams().enabled;
        seen.fragmentsApplied = FragmentCount(Scene());
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    unsetenv("XDG_DOCUMENTS_DIR");
    EXPECT_GT(seen.fragmentsBefore, 0);
    EXPECT_GT(seen.segmentsAppended, 1);
    EXPECT_TRUE(seen.appendedAllOn);
    EXPECT_GT(seen.fragmentsAppended, 0);
    EXPECT_FALSE(seen.appliedOn);
    EXPECT_EQ(seen.fragmentsApplied, 0);
}

}  // namespace

namespace {

// A scroll bar's notice as it reaches the timeline's rows control.
void SendScroll(DravMultiTrackControl& rows, int32_t id, int32_t kind, int32_t value) {
    qvEvent event;
    event.id = id;
    event.kind = kind;
    event.value = value;
    rows.HandleEvent(event);
}

// The horizontal bar moves the visible range, at most to two seconds past the animation's end.
TEST_F(TimelinePanelSession, ScrollingStopsTwoSecondsPastTheAnimation) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Panel& panel = PrepareTimeline(30);
        DravTrackManager& tracks = Tracks();
        for (int32_t i = 0; i < tracks.TrackCount(); ++i) tolbtest::ReplaceSegments(Scene(), *tracks.GetTrack(i), "P0-99");
        tracks.RebuildTracks();
        panel.RebuildTrackRows();
        tracks.SetVisibleFrameStart(0);
        tracks.SetVisibleFrameEnd(50);
        ASSERT_EQ(tracks.GetAnimationEnd(), 99);
        struct Step {
            int32_t kind, value, first, last;
        };
        // The end of the animation is 99: the visible end stops at 99 + 60 = 159.
        const Step steps[] = {
            {qvEvent::kScrollThumb, 100, 100, 150},   {qvEvent::kScrollLineDown, 0, 101, 151},
            {qvEvent::kScrollPageDown, 0, 109, 159},  {qvEvent::kScrollLineDown, 0, 109, 159},
            {qvEvent::kScrollPageDown, 0, 109, 159},  {qvEvent::kScrollPageUp, 0, 59, 109},
            {qvEvent::kScrollPageUp, 0, 9, 59},       {qvEvent::kScrollPageUp, 0, 0, 50},
            {qvEvent::kScrollLineUp, 0, 0, 50},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(std::to_string(s.kind) + " " + std::to_string(s.value));
            SendScroll(*panel.GetMultiTrackControl(), Panel::kHorizontalScrollId, s.kind, s.value);
            EXPECT_EQ(tracks.GetVisibleFrameStart(), s.first);
            EXPECT_EQ(tracks.GetVisibleFrameEnd(), s.last);
            EXPECT_EQ(panel.GetMultiTrackControl()->Ruler()->GetVisibleStart(), s.first);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// The rows' bar only reports: each line, page or thumb event moves the first shown row once.
TEST_F(TimelinePanelSession, TheRowBarMovesTheFirstShownRowOncePerEvent) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Panel& panel = PrepareTimeline(30);
        DravTrackManager& tracks = Tracks();
        for (const char* name : {"Sweep", "Spin"})
            tracks.NewTrack(name, {}, DravTrackManager::kObjectTrack, true, false, false, false, -1, false);
        tracks.RebuildTracks();
        panel.Refresh(0);
        DravMultiTrackControl& rows = *panel.GetMultiTrackControl();
        ASSERT_GE(rows.RowCount(), 3);
        // Room for one row: the bar runs over every other row.
        qvRect place;
        rows.GetFrame(place);
        rows.SetFrame(qvRect(place.left, place.top, place.right, place.top + DravMultiTrackControl::HeightShowingRows(1)));
        rows.LayOut(false);
        qvRect shownPlace;
        rows.GetRow(0)->GetFrame(shownPlace);
        const int32_t last = rows.RowCount() - 1;
        struct Step {
            int32_t kind, value, first;
        };
        const Step steps[] = {
            {qvEvent::kScrollThumb, 0, 0},     {qvEvent::kScrollLineDown, 0, 1}, {qvEvent::kScrollPageDown, 0, 2},
            {qvEvent::kScrollLineUp, 0, 1},    {qvEvent::kScrollPageUp, 0, 0},   {qvEvent::kScrollLineUp, 0, 0},
            {qvEvent::kScrollThumb, 99, last}, {qvEvent::kScrollLineDown, 0, last},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(std::to_string(s.kind) + " " + std::to_string(s.value));
            SendScroll(rows, Panel::kVerticalScrollId, s.kind, s.value);
            EXPECT_EQ(rows.FirstVisibleRow(), s.first);
            qvRect place;
            rows.GetRow(s.first)->GetFrame(place);
            EXPECT_EQ(place.top, shownPlace.top) << "the first shown row stands at the top";
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// An object track's row clicked on its name, and again a while later: each click has the
// timeline build its rows anew under the row that was clicked, which ends its handling on
// itself before it goes (under the sanitizers a touch of the freed row fails the test). The
// track's new row is selected and the rows take further clicks.
TEST_F(TimelinePanelSession, ATrackRowsNameClickedAgainEndsOnALiveRow) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Panel& panel = PrepareTimeline(30);
        DravLayerList& column = *panel.GetMultiTrackControl()->ObjectColumn();
        const auto objectTrackRow = [&]() -> DravLayer* {
            for (int32_t i = 0; i < column.RowCount(); ++i)
                if (column.RowAt(i)->IsObjectTrackRow()) return column.RowAt(i);
            return nullptr;
        };
        for (int click = 0; click < 3; ++click) {
            SCOPED_TRACE(click);
            DravLayer* row = objectTrackRow();
            ASSERT_NE(row, nullptr);
            const qvWindowRef clicked(row);
            qvRect local;
            row->GetLocalBounds(local);
            setupinput::ClickAt(setupinput::ScreenPoint(*row, row->NameAreaLeft() + 12, local.GetHeight() / 2));
            EXPECT_FALSE(clicked) << "the click left the row in place: nothing was rebuilt under it";
            DravLayer* now = objectTrackRow();
            ASSERT_NE(now, nullptr);
            EXPECT_TRUE(now->IsSelected());
            EXPECT_FALSE(now->IsHidden());
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

}  // namespace
