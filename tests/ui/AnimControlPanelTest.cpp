// The Animation Controls panel in the Set-Up Window of an effect instance whose letters fly
// in through a transition: its page follows the timeline's primary segment, its transition
// controls change the scene's transition and its pose controls the letters' pose, both seen
// through the track manager's evaluation, and its preset menus save, apply and rename files.
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"
#include "TimelineWorld.h"

#include "ui/dialogs/DravFractureDialog.h"
#include "ui/panels/DravAnimControlPanel.h"
#include "ui/panels/DravAnimPane.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravProfilePanel.h"
#include "ui/views/DravProfileViewer.h"
#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravTrackSegmentControl.h"
#include "managers/DravFrameManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimElementCache.h"
#include "anim/AnimGlobals.h"
#include "anim/AnimPathAction.h"
#include "anim/AnimPose.h"
#include "anim/AnimSequenceParams.h"
#include "anim/AnimTransition.h"
#include "scene/CameraX.h"
#include "foundation/Matrix4.h"
#include "foundation/NameTable.h"
#include "objects/Object.h"
#include "effects/FragmentationParams.h"
#include "effects/WarpInstance.h"
#include "scene/UndoHistory.h"
#include "toolkit/qvEvent.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/controls/qvTimeline.h"
#include "objects/ObjectP.h"
#include "app/DravSceneManager.h"
#include "foundation/AttentionMessage.h"

#include "platform/UIServices.h"
#include "platform/win/WindowInput.h"
#include "platform/win/WindowPresentation.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr int32_t kPress = DravAnimControlPanel::kPress;

using AnimControlSession = FlyInSession<SetupWindowSession>;

DravTrackManager& Tracks() { return *GetApp()->GetTrackManager(); }

DravAnimControlPanel* Panel() {
    return dynamic_cast<DravAnimControlPanel*>(GetApp()->GetFrameManager()->GetPanel(3));
}

/// A timeline of the session's tracks where the timeline panel will stand, so that the
/// panel finds the selection it edits.
struct SessionTimeline {
    SessionTimeline() : window(std::make_unique<qvTabbedWindow>(qvRect(0, 0, 900, 140), nullptr, "Timeline", true, true)) {
        window->Create();
        // Frames are shown as numbers, as a person switches them with "Show Frames".
        if (auto* globals = dynamic_cast<AnimGlobals*>(Scene().GetAnimGlobals())) globals->SetDisplayAsFrames(true);
        timeline = std::make_unique<DravMultiTrackControl>("Tracks", qvRect(0, 0, 900, 140), window.get(), 0, Tracks());
        timeline->RebuildFromTracks();
        timeline->LayOut(false);
        for (int32_t r = 0; r < timeline->RowCount(); ++r)
            if (timeline->GetRow(r)->GetTrack()->SegmentCount() == 3) letterRow = r;
    }
    ~SessionTimeline() {
        timeline.reset();
        window.reset();
    }
    /// Makes the row's segment the only selected one and the primary, and shows it.
    void Select(int32_t index) {
        Tracks().DeselectAllSegments(nullptr);
        Tracks().SelectSegmentControl(timeline->GetRow(letterRow)->GetSegment(index), true, false, true);
        Panel()->Refresh(0);
    }
    AnimTrack& Track() const { return *timeline->GetRow(letterRow)->GetTrack(); }
    AnimTransition& Transition() const { return static_cast<AnimTransition&>(*Track().GetSegment(1)); }
    AnimPose& LayoutPose() const { return static_cast<AnimPose&>(*Track().GetSegment(2)); }

    std::unique_ptr<qvTabbedWindow> window;
    std::unique_ptr<DravMultiTrackControl> timeline;
    int32_t letterRow = -1;
};

/// A slider drag as the control reports it: the press, then the value.
void Drag(DravAnimControlPanel& panel, int32_t id, double value, double value2 = -1.0) {
    panel.PostNotify(id, kPress, qvEvent::kOther);
    qvSlider* slider = dynamic_cast<qvSlider*>(panel.Control(id));
    ASSERT_NE(slider, nullptr) << id;
    slider->SetValue(value);
    if (value2 >= 0) slider->SetValue2(value2);
    panel.PostNotify(id, 0, qvEvent::kOther);
}

std::vector<std::string> ItemTexts(qvMenu& menu) {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < menu.GetItemCount(); ++i) {
        std::string text;
        menu.GetItemText(i, text);
        texts.push_back(text);
    }
    return texts;
}

void Choose(DravAnimControlPanel& panel, int32_t id, int32_t value) {
    panel.MenuOf(id)->SelectValue(value);
    panel.PostNotify(id, value, qvEvent::kOther);
}

/// The letters' x positions at a frame, evaluated as the renderer does.
std::vector<double> LetterXAt(AnimTrack& track, double frame) {
    Tracks().GoToFrame(frame, true, false, true);
    std::vector<double> xs;
    for (SceneMember* member : track.CollectAssociatedObjects(frame, true))
        if (auto* object = dynamic_cast<Object*>(member)) {
            // A letter's place is its outline's centre: the layout sits in the geometry.
            const BoundingBox box = object->LocalTreeBounds(DAGNode::kModePreview, false);
            if (box.IsEmpty()) continue;
            Point3 centre;
            TransformPoint3(centre, object->GetWorldMatrix(), box.Center());
            xs.push_back(centre.x);
        }
    return xs;
}

TEST_F(AnimControlSession, ThePanelShowsThePageOfThePrimarySegment) {
    struct Seen {
        DravAnimControlPanel::Page page;
        bool fullPageShown;
        std::string title, start, end, help;
    };
    std::vector<Seen> seen;
    bool easyAfterRefresh = false, advancedAfterRefresh = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravAnimControlPanel* panel = Panel();
        ASSERT_NE(panel, nullptr);
        SessionTimeline timeline;
        ASSERT_GE(timeline.letterRow, 0);
        auto look = [&] {
            seen.push_back({panel->ShownPage(), panel->IsPageShown(DravAnimControlPanel::Page::None, false),
                            panel->SegmentTitle()->GetTitle(), panel->FieldOf(10069)->GetText(),
                            panel->FieldOf(10071)->GetText(), panel->SegmentTitle()->GetHelpText()});
        };
        panel->PostNotify(2, 0, qvEvent::kOther);  // Advanced
        Tracks().DeselectAllSegments(nullptr);
        panel->Refresh(0);
        look();
        timeline.Select(1);
        look();
        timeline.Select(2);
        look();
        panel->PostNotify(1, 0, qvEvent::kOther);  // Easy
        look();
        timeline.Select(1);
        look();
        panel->PostNotify(2, 0, qvEvent::kOther);
        panel->Refresh(0);
        easyAfterRefresh = panel->CheckboxOf(1)->IsChecked();
        advancedAfterRefresh = panel->CheckboxOf(2)->IsChecked();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    using Page = DravAnimControlPanel::Page;
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].page, Page::None);
    EXPECT_TRUE(seen[0].fullPageShown);
    EXPECT_EQ(seen[0].title, "Segment\rTime");
    EXPECT_EQ(seen[0].start, "");
    EXPECT_EQ(seen[1].page, Page::ObjectTransition);
    EXPECT_EQ(seen[1].title, "Object\rTransition");
    EXPECT_EQ(seen[1].start, "30");
    EXPECT_EQ(seen[1].end, "59");
    EXPECT_EQ(seen[2].page, Page::ObjectPose);
    EXPECT_EQ(seen[2].title, "Object\rPose");
    EXPECT_FALSE(seen[3].fullPageShown) << "the limited set shows no full page";
    // The title's help follows the kind of segment in both sets, the pose's never staying on
    // a transition.
    const std::string poseHelp = "Select a pose in the time line then";
    const std::string transitionHelp = "A transition is automatically\ncreated between two poses on\nthe time line.";
    for (const size_t k : {size_t{1}, size_t{4}}) {
        EXPECT_EQ(seen[k].page, Page::ObjectTransition) << k;
        EXPECT_EQ(seen[k].help.rfind(transitionHelp, 0), 0u) << k << ": " << seen[k].help;
    }
    for (const size_t k : {size_t{2}, size_t{3}}) EXPECT_EQ(seen[k].help.rfind(poseHelp, 0), 0u) << k;
    EXPECT_FALSE(easyAfterRefresh);
    EXPECT_TRUE(advancedAfterRefresh) << "the choice is the scene manager's and survives a refresh";
}

TEST_F(AnimControlSession, TransitionControlsChangeTheScenesTransition) {
    AnimSequenceParams sequence;
    bool lettersMoved = false;
    double easeShown = 0, ease2Shown = 0;
    int32_t launchBefore = -1;
    bool warnedWithoutSelection = false;
    int32_t launchAfterRefusal = -1;
    double overlapAfterReset = -1, shownCascadeAfterReset = -1;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravAnimControlPanel& panel = *Panel();
        SessionTimeline timeline;
        panel.PostNotify(2, 0, qvEvent::kOther);
        timeline.Select(1);
        const std::vector<double> before = LetterXAt(timeline.Track(), 40);
        launchBefore = timeline.Transition().GetSequence().launchType;

        Choose(panel, 10109, 10119);  // Right to Left
        Drag(panel, 10141, 60);       // Cascade
        Drag(panel, 10148, 30, 80);   // Ease
        Drag(panel, 10145, 12.7);     // Start Gaps
        sequence.launchType = timeline.Transition().GetSequence().launchType;
        sequence.overlap = timeline.Transition().GetSequence().overlap;
        sequence.startEase = timeline.Transition().GetSequence().startEase;
        sequence.endEase = timeline.Transition().GetSequence().endEase;
        sequence.startGaps = timeline.Transition().GetSequence().startGaps;
        const std::vector<double> after = LetterXAt(timeline.Track(), 40);
        for (size_t i = 0; i < before.size() && i < after.size(); ++i)
            lettersMoved = lettersMoved || std::abs(before[i] - after[i]) > 1e-6;

        panel.Refresh(0);
        easeShown = panel.SliderOf(10148)->GetValue();
        ease2Shown = panel.SliderOf(10148)->GetValue2();

        // Selection Order with no object selected warns and keeps the order.
        Scene().ClearSelection(false);
        const size_t messages = DefaultHeadlessUIServices().Messages().size();
        Choose(panel, 10109, 10114);
        warnedWithoutSelection = DefaultHeadlessUIServices().Messages().size() == messages + 1;
        launchAfterRefusal = timeline.Transition().GetSequence().launchType;

        // Reset Transition puts the launch record back to its defaults.
        panel.PostNotify(10077, 0, qvEvent::kOther);
        overlapAfterReset = timeline.Transition().GetSequence().overlap;
        shownCascadeAfterReset = panel.SliderOf(10141)->GetValue();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_NE(launchBefore, AnimSequenceParams::kRightLeft);
    EXPECT_EQ(sequence.launchType, AnimSequenceParams::kRightLeft);
    EXPECT_NEAR(sequence.overlap, 60, 1e-9);
    EXPECT_EQ(sequence.startEase, 30);
    EXPECT_EQ(sequence.endEase, 20) << "the second thumb is the end ease counted from the end";
    EXPECT_EQ(sequence.startGaps, 12) << "gaps are whole numbers";
    EXPECT_TRUE(lettersMoved) << "the letters' flight at frame 40 follows the new timing";
    EXPECT_EQ(easeShown, 30);
    EXPECT_EQ(ease2Shown, 80);
    EXPECT_TRUE(warnedWithoutSelection);
    EXPECT_EQ(launchAfterRefusal, AnimSequenceParams::kRightLeft);
    EXPECT_EQ(overlapAfterReset, AnimSequenceParams().overlap);
    EXPECT_EQ(shownCascadeAfterReset, overlapAfterReset) << "the page shows the reset values";
}

TEST_F(AnimControlSession, APosePageEditMovesTheLettersAtThatFrame) {
    double widthBefore = 0, widthAfter = 0, widthEasy = 0;
    int32_t undoSteps = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravAnimControlPanel& panel = *Panel();
        SessionTimeline timeline;
        panel.PostNotify(2, 0, qvEvent::kOther);
        timeline.Select(2);
        auto width = [&] {
            const std::vector<double> xs = LetterXAt(timeline.Track(), 80);
            return xs.empty() ? 0.0 : *std::max_element(xs.begin(), xs.end()) - *std::min_element(xs.begin(), xs.end());
        };
        widthBefore = width();
        const int32_t undoBefore = Scene().GetUndoHistory().Top();
        Drag(panel, 10191, 100);  // Bunch/Spread
        undoSteps = Scene().GetUndoHistory().Top() - undoBefore;
        widthAfter = width();
        // The limited page's copy drives the same setting.
        panel.PostNotify(1, 0, qvEvent::kOther);
        Drag(panel, 10195, 200);
        widthEasy = width();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_GT(widthBefore, 0);
    EXPECT_GT(widthAfter, widthBefore * 1.5) << "Spread 100 pulls the letters apart along x";
    EXPECT_GT(widthEasy, widthAfter) << "the limited Bunch/Spread is the same control";
    EXPECT_EQ(undoSteps, 1) << "one undo step for the whole drag";
}

TEST_F(AnimControlSession, StartAndEndOfASegmentAndOfAGap) {
    struct Case {
        const char* name;
        const char* spans;
        int32_t marker;
        const char* start;
        const char* end;
    };
    const Case kCases[] = {
        {"gap after the last segment", "P0-29 T30-59 P60-99", 120, "100", "159"},
        {"the offered end stops at 500", "P0-29 T30-59 P60-99", 480, "100", "500"},
        {"a gap starting past 500 keeps End at Start", "P0-29 T30-59 P60-599", 650, "600", "600"},
        {"a gap between segments", "P0-29 T30-59 P100-199", 80, "60", "99"},
    };
    std::vector<std::pair<std::string, std::string>> shown;
    std::string typedEnd, startAsTimecode, startAsFrames;
    int32_t lastFrameAfterEnd = -1;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravAnimControlPanel& panel = *Panel();
        SessionTimeline timeline;
        panel.PostNotify(2, 0, qvEvent::kOther);
        for (const Case& c : kCases) {
            tolbtest::ReplaceSegments(Scene(), timeline.Track(), c.spans);
            Tracks().RebuildTracks();
            timeline.timeline->RebuildFromTracks();
            timeline.Select(2);  // Start and End show the last pose first
            timeline.timeline->Ruler()->SetCurrentFrame(c.marker);
            panel.ShowSegment(c.marker);
            shown.emplace_back(panel.FieldOf(10069)->GetText(), panel.FieldOf(10071)->GetText());
        }
        // Typing an End of 120 makes 120 the segment's last frame.
        tolbtest::ReplaceSegments(Scene(), timeline.Track(), "P0-29 T30-59 P60-99");
        Tracks().RebuildTracks();
        timeline.timeline->RebuildFromTracks();
        timeline.Select(2);
        panel.FieldOf(10071)->SetText("120");
        panel.PostNotify(10071, 1, qvEvent::kOther);
        typedEnd = panel.FieldOf(10071)->GetText();
        lastFrameAfterEnd = timeline.Track().GetSegment(2)->GetFrameEnd();
        // The timeline switches its display: the fields follow as timecode and back.
        panel.ShowRangeAsTimecode();
        startAsTimecode = panel.FieldOf(10069)->GetText();
        panel.ShowRangeAsFrames();
        startAsFrames = panel.FieldOf(10069)->GetText();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(shown.size(), std::size(kCases));
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(kCases[i].name);
        EXPECT_EQ(shown[i].first, kCases[i].start);
        EXPECT_EQ(shown[i].second, kCases[i].end);
    }
    EXPECT_EQ(lastFrameAfterEnd, 120);
    EXPECT_EQ(typedEnd, "120");
    EXPECT_EQ(startAsTimecode, "02:00") << "frame 60 at 30 frames per second";
    EXPECT_EQ(startAsFrames, "60");
}

void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// The pose page and the transition page as a person sees them, each in a window of its own
// beside the Set-Up Window's panel, written as screenshots.
TEST_F(AnimControlSession, ScreenshotsOfThePosePageAndTheTransitionPage) {
    struct Shot {
        const char* file;
        int32_t segment;
        uint32_t titleColour;
    };
    const Shot kShots[] = {{"anim_controls_pose_page.png", 2, 0x607191u},
                           {"anim_controls_transition_page.png", 1, 0x9FA9C2u}};
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-test-output";
    std::filesystem::create_directories(folder);
    std::vector<long> titlePixels;
    std::vector<bool> saved;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        SessionTimeline timeline;
        Panel()->PostNotify(2, 0, qvEvent::kOther);
        qvTabbedWindow window(qvRect(0, 0, 960, 255), nullptr, "Animation Controls", true, true);
        window.Create();
        DravAnimControlPanel panel(qvRect(0, 0, 960, 255), &window);
        panel.Show();
        for (const Shot& shot : kShots) {
            timeline.Select(shot.segment);
            panel.Refresh(0);
            window.RedrawDirty(true);
            PumpMessages();
            std::vector<uint32_t> pixels;
            int width = 0, height = 0;
            CaptureWindowPixels(window.GetNativeHandle(), pixels, width, height);
            titlePixels.push_back(std::count(pixels.begin(), pixels.end(), shot.titleColour));
            saved.push_back(SaveWindowScreenshot(window.GetNativeHandle(), (folder / shot.file).string()));
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(saved.size(), std::size(kShots));
    for (size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(kShots[i].file);
        EXPECT_TRUE(saved[i]);
        EXPECT_GT(titlePixels[i], 5000) << "the page's title bars in the colour of its kind";
    }
}

// Each step picks a distribution shape (or an axis box) on the layout pose, in order: the
// sliders are relabelled and keep or reset their values as the step before left them.
TEST_F(AnimControlSession, DistributionShapesRelabelAndKeepOrResetTheirValues) {
    struct Step {
        const char* name;
        int32_t control, value;  ///< the shape menu (10204) or an axis box
        const char* p1Label;
        double size, p1, p2;
        int32_t storedType;
    };
    const Step kSteps[] = {
        {"None to a line sets its defaults", 10204, 10206, "Num Lines", 100, 1, 500, 10206},
        {"a line to another line keeps them", 10204, 10207, "Num Lines", 100, 1, 500, 10207},
        {"a ring from a line: size 100, shape 0, range 0, axis Z", 10204, 10211, "Shape", 100, 0, 0, 10214},
        {"clicking Y stores the ring's Y type", 10209, 0, "Shape", 100, 0, 0, 10213},
        {"ring to square ring keeps the range and the axis", 10204, 10219, "Shape", 100, 0, 0, 10221},
        {"push out", 10204, 10230, "Random Extra", 0, 0, 123, 10230},
    };
    struct Seen {
        std::string p1Label;
        double size, p1, p2, range2;
        int32_t storedType;
    };
    std::vector<Seen> seen;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravAnimControlPanel& panel = *Panel();
        SessionTimeline timeline;
        panel.PostNotify(2, 0, qvEvent::kOther);
        timeline.Select(2);
        for (const Step& step : kSteps) {
            if (step.control == 10204) {
                Choose(panel, 10204, step.value);
            } else {
                panel.CheckboxOf(step.control)->Check();
                panel.PostNotify(step.control, 0, qvEvent::kOther);
            }
            seen.push_back({panel.SliderOf(10237)->GetTitle(), panel.SliderOf(10236)->GetValue(),
                            panel.SliderOf(10237)->GetValue(), panel.SliderOf(10238)->GetValue(),
                            panel.SliderOf(10238)->GetValue2(), timeline.LayoutPose().GetSettings().distributeType});
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(seen.size(), std::size(kSteps));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(kSteps[i].name);
        EXPECT_EQ(seen[i].p1Label, kSteps[i].p1Label);
        EXPECT_EQ(seen[i].size, kSteps[i].size);
        EXPECT_EQ(seen[i].p1, kSteps[i].p1);
        EXPECT_EQ(seen[i].p2, kSteps[i].p2);
        EXPECT_EQ(seen[i].storedType, kSteps[i].storedType);
    }
    EXPECT_EQ(seen[2].range2, 360) << "a new ring spans the whole circle";
    EXPECT_EQ(seen[4].range2, 360);
}

// The choice reaches the panel as its event (with the key state it carries) or as a person
// makes it: the menu clicked open with Shift held or not, the item chosen.
TEST_F(AnimControlSession, AParentChoiceCoversTheTrackOrWithShiftTheSelection) {
    struct Case {
        const char* name;
        bool shift;
        bool expectFirstParented;
        bool expectWholeTrack;
        bool clicked;
    };
    const Case kCases[] = {{"without Shift every segment", false, true, true, false},
                           {"with Shift the selected transition only", true, false, false, false},
                           {"clicked without Shift every segment", false, true, true, true},
                           {"clicked with Shift held the selected transition only", true, false, false, true}};
    struct Seen {
        bool firstParented, transitionParented, wholeTrack;
    };
    std::vector<Seen> seen;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        GetApp()->GetFrameManager()->ShowPanel(3);
        setupinput::PumpAll();
        DravAnimControlPanel& panel = *Panel();
        SessionTimeline timeline;
        panel.PostNotify(2, 0, qvEvent::kOther);
        const std::string camera = Scene().GetCamera(0)->GetName();
        for (const Case& c : kCases) {
            for (int32_t i = 0; i < timeline.Track().SegmentCount(); ++i) {
                Matrix4 identity;
                identity.SetIdentity();
                timeline.Track().GetSegment(i)->SetParentNode(nullptr, identity, false);
            }
            timeline.Select(1);
            // The items the object list panel gives the menu.
            qvMenu* menu = panel.MenuOf(10075);
            menu->Clear();
            menu->AddItem("No Parent", 1);
            menu->AddSeparator();
            menu->AddItem("Camera", 2);
            if (c.clicked) {
                SetKeyStateDown(VK_SHIFT, c.shift);
                const bool opened = setupinput::ClickMenuAndChoose(*menu, 2);
                SetKeyStateDown(VK_SHIFT, false);
                ASSERT_TRUE(opened) << c.name;
            } else {
                menu->SelectValue(2);
                qvEvent event;
                event.id = 10075;
                event.value = 2;
                event.shift = c.shift;
                event.kind = qvEvent::kCommand;
                panel.HandleEvent(event);
            }
            AnimTrack& track = timeline.Track();
            seen.push_back({track.GetSegment(0)->ParentNodeRef().Name() == camera,
                            track.GetSegment(1)->ParentNodeRef().Name() == camera,
                            track.GetSegment(1)->GetParentNodeFlag()});
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(seen.size(), std::size(kCases));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(kCases[i].name);
        EXPECT_TRUE(seen[i].transitionParented);
        EXPECT_EQ(seen[i].firstParented, kCases[i].expectFirstParented);
        EXPECT_EQ(seen[i].wholeTrack, kCases[i].expectWholeTrack);
    }
}

// The parent menus list no parent, the camera, the other tracks' objects (children indented)
// and the host's external trackers; an object chosen there becomes the segment's parent and
// the menu shows it.
TEST_F(AnimControlSession, ParentMenusListTheOtherTracksObjectsAndTheTrackers) {
    std::vector<std::string> items, expected;
    std::string parent, title;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravAnimControlPanel& panel = *Panel();
        SessionTimeline timeline;
        // Another track whose node holds a child.
        Tracks().NewTrack("Holder", {}, DravTrackManager::kObjectTrack, true, false, true, false, -1, true);
        AnimTrack& holder = *Tracks().GetTrack(Tracks().TrackCount() - 1);
        ObjectP* child = CreateNullPrimitive(Scene(), "Inner", 0);
        child->SetParent(holder.GetTargetObject()->GetNameRef());
        GetApp()->GetSceneManager()->GetExternalTrackerIndices() = {3};
        timeline.timeline->RebuildFromTracks();
        timeline.Select(1);
        qvMenu* menu = panel.MenuOf(10075);
        for (int32_t i = 0; i < menu->GetItemCount(); ++i) {
            std::string text;
            menu->GetItemText(i, text);
            items.push_back(text);
        }
        expected = {"No Parent", "---", "Camera"};
        for (int32_t i = 0; i < Tracks().TrackCount(); ++i) {
            const Object* node = Tracks().GetTrack(i)->GetTargetObject();
            if (node == nullptr || Tracks().GetTrack(i) == &timeline.Track()) continue;
            expected.push_back(node->GetName());
            if (node == holder.GetTargetObject()) expected.push_back("   Inner");
        }
        expected.push_back("External Tracker 3");
        EXPECT_EQ(panel.MenuOf(10074)->GetItemCount(), menu->GetItemCount());

        const int32_t index = menu->IndexOfText("   Inner");
        ASSERT_GE(index, 0);
        menu->SelectIndex(index);
        qvEvent event;
        event.id = 10075;
        event.value = 0;
        event.kind = qvEvent::kCommand;
        if (const qvMenuItemRecord* record = menu->ItemRecordAt(index)) event.value = record->value;
        panel.HandleEvent(event);
        const char* name = timeline.Transition().ParentNodeRef().Name();
        parent = name != nullptr ? name : "";
        timeline.Select(1);
        title = menu->LabelText();
        GetApp()->GetSceneManager()->ClearExternalTrackerIndices();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(items, expected);
    EXPECT_EQ(parent, "Inner");
    EXPECT_EQ(title, "Inner");
}

// Pose actions and the visibility action of the layout pose, step by step: the sliders are
// relabelled for the action, Offset resets them once, and the records follow.
TEST_F(AnimControlSession, PoseActionsRelabelTheirSlidersAndReachThePose) {
    struct Seen {
        std::string label;
        double value, minimum;
        int32_t storedType;
        bool timingEnabled;
    };
    std::vector<Seen> seen;
    int32_t visType = -1;
    bool fadeTimingEnabled = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravAnimControlPanel& panel = *Panel();
        SessionTimeline timeline;
        panel.PostNotify(2, 0, qvEvent::kOther);
        timeline.Select(2);
        auto look = [&] {
            qvSlider* amount = panel.SliderOf(10297);
            seen.push_back({amount->GetTitle(), amount->GetValue(), amount->GetMinimum(),
                            timeline.LayoutPose().GetPathAction().actionType, !panel.SliderOf(10295)->IsDisabled()});
        };
        Choose(panel, 10281, 10287);  // Pitch X
        look();
        Choose(panel, 10281, 10291);  // Offset: the sliders start at 0
        look();
        Drag(panel, 10297, -200);
        Choose(panel, 10281, 10291);  // Offset again keeps them
        look();
        Choose(panel, 10281, 10282);  // Hold Still
        look();
        Choose(panel, 10304, 10307);  // Fade On
        visType = timeline.LayoutPose().GetVis().visType;
        fadeTimingEnabled = !panel.SliderOf(10309)->IsDisabled();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].storedType, 10287);
    EXPECT_EQ(seen[1].label, "Offset Z");
    EXPECT_EQ(seen[1].minimum, -500);
    EXPECT_EQ(seen[1].value, 0);
    EXPECT_EQ(seen[2].value, -200) << "choosing Offset again keeps the offsets";
    EXPECT_EQ(seen[2].storedType, 10291);
    EXPECT_EQ(seen[3].storedType, 10282);
    EXPECT_FALSE(seen[3].timingEnabled) << "Hold Still has no timing";
    EXPECT_EQ(visType, 2);
    EXPECT_TRUE(fadeTimingEnabled);
}

// A warp pose shows its record (limits doubled on both sliders) and takes a warp control's
// value; the same control on an object track's pose changes nothing.
TEST_F(AnimControlSession, WarpControlsEditOnlyAWarpTracksPose) {
    struct Case {
        const char* name;
        int32_t trackType;
        double expectedAmount;
    };
    const Case kCases[] = {{"warp track", DravTrackManager::kWarpTrack, 60},
                           {"object track", DravTrackManager::kObjectTrack, 25}};
    std::vector<double> limitsShown, limitsShownLimited, amounts;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravAnimControlPanel& panel = *Panel();
        SessionTimeline timeline;
        panel.PostNotify(2, 0, qvEvent::kOther);
        for (const Case& c : kCases) {
            timeline.Track().SetTrackType(c.trackType);
            WarpInstance warp;
            warp.limits = 300;
            warp.amount = 25;
            WarpInstance* stored = timeline.LayoutPose().SetWarpInstance(warp);
            timeline.Select(2);
            limitsShown.push_back(panel.SliderOf(10353)->GetValue());
            limitsShownLimited.push_back(panel.SliderOf(10346)->GetValue());
            Drag(panel, 10352, 60);
            amounts.push_back(stored != nullptr ? stored->amount : -1);
        }
        timeline.Track().SetTrackType(DravTrackManager::kObjectTrack);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(amounts.size(), std::size(kCases));
    for (size_t i = 0; i < amounts.size(); ++i) {
        SCOPED_TRACE(kCases[i].name);
        EXPECT_EQ(limitsShown[i], 600);
        EXPECT_EQ(limitsShownLimited[i], 600);
        EXPECT_EQ(amounts[i], kCases[i].expectedAmount);
    }
}

// Reset Pose puts the selected pose's settings and action back; Reset All also drops its
// parent.
TEST_F(AnimControlSession, ResetPoseAndResetAll) {
    struct Case {
        const char* name;
        int32_t button;
        bool parentKept;
    };
    const Case kCases[] = {{"Reset Pose", 10076, true}, {"Reset All", 10078, false}};
    struct Seen {
        double spread;
        int32_t action;
        bool parented;
        double spreadShown;
        double startX;  // where the first letter starts, moved 40 across before the click
    };
    std::vector<Seen> seen;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravAnimControlPanel& panel = *Panel();
        SessionTimeline timeline;
        panel.PostNotify(2, 0, qvEvent::kOther);
        NameTable& names = Scene().GetNameTable();
        for (const Case& c : kCases) {
            timeline.Select(2);
            Drag(panel, 10191, 120);
            Choose(panel, 10281, 10288);  // Spin Y
            NameRef camera;
            camera.Adopt(&names, names.Intern(Scene().GetCamera(0)->GetName(), nullptr));
            Matrix4 identity;
            identity.SetIdentity();
            timeline.LayoutPose().SetParentNode(&camera, identity, true);
            AnimElementList& elements = timeline.LayoutPose().GetElementCaches();
            ASSERT_FALSE(elements.empty());
            elements.front()->StartTransform().SetTranslate(Point3{40.0, 0.0, 0.0});
            panel.PostNotify(c.button, 0, qvEvent::kOther);
            AnimPose& pose = timeline.LayoutPose();
            seen.push_back({pose.GetSettings().spread, pose.GetPathAction().actionType, pose.GetParentObject() != nullptr ||
                                                                                            pose.ParentNodeRef().IsBound(),
                            panel.SliderOf(10191)->GetValue(),
                            pose.GetElementCaches().front()->StartTransform().GetTranslate().x});
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(seen.size(), std::size(kCases));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(kCases[i].name);
        EXPECT_EQ(seen[i].spread, 0);
        EXPECT_EQ(seen[i].spreadShown, 0) << "the page shows the reset pose";
        EXPECT_NE(seen[i].action, AnimPathAction::kPoseSpin);
        EXPECT_EQ(seen[i].parented, kCases[i].parentKept);
        EXPECT_EQ(seen[i].startX, kCases[i].parentKept ? 40.0 : 0.0) << "only Reset All starts the letters afresh";
    }
}

// Keyframe-Based turned on for the selected transitions of two rows changes all of them,
// and the page trades the path controls for the smoothing sliders.
TEST_F(AnimControlSession, KeyframeBasedCoversEverySelectedTransition) {
    int32_t smoothed = 0;
    bool smoothingShown = false, archShown = true;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravAnimControlPanel& panel = *Panel();
        DravTrackManager& tracks = Tracks();
        tracks.NewTrack("Second", {}, DravTrackManager::kObjectTrack, true, false, false, false, -1, false);
        AnimTrack& second = *tracks.GetTrack(tracks.TrackCount() - 1);
        tolbtest::ReplaceSegments(Scene(), second, "P0-9 T10-19* P20-29 T30-39* P40-49");
        SessionTimeline timeline;
        panel.PostNotify(2, 0, qvEvent::kOther);
        timeline.Select(1);
        // The second row's two transitions join the selection.
        for (int32_t r = 0; r < timeline.timeline->RowCount(); ++r) {
            if (timeline.timeline->GetRow(r)->GetTrack() != &second) continue;
            for (int32_t i : {1, 3}) timeline.timeline->GetRow(r)->GetSegment(i)->SetSegmentSelected(true);
        }
        panel.CheckboxOf(10124)->Check();
        panel.PostNotify(10124, 0, qvEvent::kOther);
        for (AnimTrack* track : {&timeline.Track(), &second})
            for (int32_t i = 0; i < track->SegmentCount(); ++i)
                if (track->GetSegment(i)->IsTransition() && static_cast<AnimTransition*>(track->GetSegment(i))->doAutoSmooth)
                    ++smoothed;
        smoothingShown = panel.IsShownItself(10125);
        archShown = panel.IsShownItself(10131);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(smoothed, 3);
    EXPECT_TRUE(smoothingShown);
    EXPECT_FALSE(archShown);
}

// The limited page's arrows show the direction the pose moves its objects in.
TEST_F(AnimControlSession, TheLimitedArrowsShowTheMoveDirection) {
    struct Case {
        double elevation, azimuth;
        int32_t down;  ///< the button put down, 0 for none
    };
    const Case kCases[] = {{90, 0, 10270}, {0, 90, 10271}, {-90, 0, 10272}, {0, -90, 10273}, {0, 0, 10274}, {30, 40, 0}};
    std::vector<int32_t> down;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravAnimControlPanel& panel = *Panel();
        SessionTimeline timeline;
        for (const Case& c : kCases) {
            timeline.LayoutPose().GetSettings().moveDirection = Point3{c.elevation, c.azimuth, 0};
            timeline.Select(2);
            int32_t pressed = 0;
            for (int32_t id = 10270; id <= 10274; ++id)
                if (dynamic_cast<qvPictureButton*>(panel.Control(id))->IsPressed()) pressed = pressed == 0 ? id : -1;
            down.push_back(pressed);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(down.size(), std::size(kCases));
    for (size_t i = 0; i < down.size(); ++i) EXPECT_EQ(down[i], kCases[i].down) << kCases[i].elevation << ", " << kCases[i].azimuth;
}

TEST(AnimControlPanel, AParentNameOfTwelveOrMoreIsShownByItsEnd) {
    EXPECT_EQ(DravAnimControlPanel::ParentMenuTitle("Letter T"), "Letter T");
    EXPECT_EQ(DravAnimControlPanel::ParentMenuTitle("Eleven char"), "Eleven char");
    EXPECT_EQ(DravAnimControlPanel::ParentMenuTitle("Twelve chars"), "...welve chars");
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(AnimControlSession, PresetsSaveListApplyAndRename) {
    const std::filesystem::path documents =
        std::filesystem::temp_directory_path() / ("tolbrane-presets-" + std::to_string(::getpid()));
    std::filesystem::remove_all(documents);
    const char* oldDocuments = std::getenv("XDG_DOCUMENTS_DIR");
    const std::string savedDocuments = oldDocuments != nullptr ? oldDocuments : "";
    ::setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);

    std::vector<std::string> listed;
    double spreadApplied = -1;
    bool replaceAsked = false;
    std::string textBefore, textAfter;
    std::vector<std::string> afterRename;
    int32_t refusedWithMessage = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravAnimControlPanel& panel = *Panel();
        HeadlessUIServices& ui = DefaultHeadlessUIServices();
        SetAlertsSuppressed(false);
        SessionTimeline timeline;
        panel.PostNotify(2, 0, qvEvent::kOther);
        timeline.Select(2);
        Drag(panel, 10191, 150);
        ui.QueueTextAnswer("Spread Wide");
        panel.PostNotify(10330, 10334, qvEvent::kOther);  // Save Preset...
        listed = ItemTexts(*panel.MenuOf(10330));
        // Applied to the first pose, which had no spread.
        timeline.Select(0);
        panel.PostNotify(10330, 15000, qvEvent::kOther);
        spreadApplied = static_cast<AnimPose&>(*timeline.Track().GetSegment(0)).GetSettings().spread;

        // Renaming to its own name asks to replace and leaves the file as it was.
        std::filesystem::path preset;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(documents))
            if (entry.path().filename() == "Spread Wide") preset = entry.path();
        textBefore = ReadAll(preset);
        const size_t alerts = ui.Alerts().size();
        ui.QueueTextAnswer("Spread Wide");
        ui.QueueAlertAnswer(1);
        panel.PostNotify(10330, 16000, qvEvent::kOther);
        replaceAsked = ui.Alerts().size() == alerts + 1;
        textAfter = ReadAll(preset);

        // A name that would leave the preset folder is refused with a message.
        for (const char* bad : {"../Outside", "Sub/Name", ".."}) {
            const size_t messages = ui.Messages().size();
            ui.QueueTextAnswer(bad);
            panel.PostNotify(10330, 10334, qvEvent::kOther);
            refusedWithMessage += ui.Messages().size() == messages + 1 ? 1 : 0;
        }
        ui.QueueTextAnswer("Spread Wider");
        panel.PostNotify(10330, 16000, qvEvent::kOther);
        for (const auto& entry : std::filesystem::directory_iterator(preset.parent_path()))
            afterRename.push_back(entry.path().filename().string());
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    if (savedDocuments.empty())
        ::unsetenv("XDG_DOCUMENTS_DIR");
    else
        ::setenv("XDG_DOCUMENTS_DIR", savedDocuments.c_str(), 1);
    std::filesystem::remove_all(documents);

    ASSERT_GE(listed.size(), 5u);
    EXPECT_EQ(listed[0], "Save Preset...");
    EXPECT_EQ(listed[1], "Rename Preset...");
    EXPECT_EQ(listed[2], "Delete Preset");
    EXPECT_EQ(listed[4], "Spread Wide");
    EXPECT_EQ(spreadApplied, 150);
    EXPECT_TRUE(replaceAsked);
    EXPECT_FALSE(textBefore.empty());
    EXPECT_EQ(textAfter, textBefore) << "renaming a preset to its own name keeps the file";
    EXPECT_EQ(afterRename, std::vector<std::string>{"Spread Wider"}) << "and nothing was written elsewhere";
    EXPECT_EQ(refusedWithMessage, 3);
}

// Options... runs the fragmentation dialog on the primary pose: accepted settings reach
// every segment of the track with fragmentation on at the current frame, and the letters
// are cut into pieces; a cancelled dialog changes nothing.
TEST_F(AnimControlSession, FragmentationOptionsReachEverySegmentOfTheTrack) {
    struct Case {
        const char* name;
        bool accept;
    };
    const Case kCases[] = {{"cancelled", false}, {"accepted", true}};
    struct Seen {
        bool checked = false;
        int32_t undoSteps = 0, fragments = 0;
        double frame = -1;
        std::vector<FragmentationParams> segments;
    };
    std::vector<Seen> seen;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravAnimControlPanel& panel = *Panel();
        SessionTimeline timeline;
        panel.PostNotify(2, 0, qvEvent::kOther);
        for (const Case& c : kCases) {
            timeline.Select(2);
            Tracks().GoToFrame(40, true, false, true);
            QueueFractureDialogScript([&](DravFractureDialog& dialog) {
                dialog.ChooseRadio(DravFractureDialog::kStyleId, FragmentationParams::kRandom);
                if (c.accept) dialog.PostNotify(DravFractureDialog::kOkId, 0, qvEvent::kCommand);
            });
            const int32_t undoBefore = Scene().GetUndoHistory().Top();
            panel.PostNotify(10315, 0, qvEvent::kOther);
            Seen s;
            s.frame = Tracks().GetCurrentFrame();
            s.checked = panel.CheckboxOf(10314)->IsChecked();
            s.undoSteps = Scene().GetUndoHistory().Top() - undoBefore;
            for (int32_t i = 0; i < Scene().ObjectCount(); ++i)
                if (Scene().GetObject(i)->HasStateFlags(Object::kStateIsFragment)) ++s.fragments;
            for (int32_t i = 0; i < timeline.Track().SegmentCount(); ++i)
                s.segments.push_back(timeline.Track().GetSegment(i)->GetFragmentationParams());
            seen.push_back(s);
        }
        ClearFractureDialogScripts();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(seen.size(), std::size(kCases));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(kCases[i].name);
        const bool on = kCases[i].accept;
        EXPECT_EQ(seen[i].checked, on);
        EXPECT_EQ(seen[i].fragments > 0, on) << "the letters are cut only after OK";
        ASSERT_EQ(seen[i].segments.size(), 3u);
        for (const FragmentationParams& params : seen[i].segments) {
            EXPECT_EQ(params.enabled, on);
            EXPECT_EQ(params.style == FragmentationParams::kRandom, on);
            if (on) {
                EXPECT_EQ(params.trackFrame, seen[i].frame) << "fragmentation starts at the current frame";
            }
        }
    }
    EXPECT_GE(seen[1].undoSteps, 1);
}

// A press and release in the Material Splits view cuts the selected fragmented letter again,
// which selects it anew; the timeline's selected pose and the letter stay selected.
TEST_F(AnimControlSession, ABevelEditOnFragmentedLettersKeepsTheTimelineSelection) {
    int32_t primaryRow = -1, primarySegment = -1, fragments = 0;
    int32_t letterRow = -1;
    std::string primaryObject;
    bool layoutPoseSelected = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const std::unique_ptr<DravFrameWindow, void (*)(DravFrameWindow*)> done(
            &frame, [](DravFrameWindow* f) { f->PostNotify(1, 0, qvEvent::kOther); });
        DravAnimControlPanel& panel = *Panel();
        SessionTimeline timeline;
        letterRow = timeline.letterRow;
        panel.PostNotify(2, 0, qvEvent::kOther);
        timeline.Select(2);
        Tracks().GoToFrame(70, true, false, true);
        QueueFractureDialogScript([&](DravFractureDialog& dialog) {
            dialog.ChooseRadio(DravFractureDialog::kStyleId, FragmentationParams::kRandom);
            dialog.PostNotify(DravFractureDialog::kOkId, 0, qvEvent::kCommand);
        });
        panel.PostNotify(10315, 0, qvEvent::kOther);
        ClearFractureDialogScripts();
        for (int32_t i = 0; i < Scene().ObjectCount(); ++i)
            if (Scene().GetObject(i)->HasStateFlags(Object::kStateIsFragment)) ++fragments;
        timeline.Select(2);
        SceneMember* letter = Scene().FindMember("TextBlock.1 T");
        ASSERT_NE(letter, nullptr);
        Scene().AddToSelection(letter, true, false, false);

        auto* splits = dynamic_cast<DravProfilePanel*>(GetApp()->GetFrameManager()->GetPanel(12));
        ASSERT_NE(splits, nullptr);
        qvEvent size;
        splits->SetFrame(qvRect(0, 0, 300, 241));
        splits->OnSize(size);
        splits->RebuildFromScene(0);
        splits->Toolbar()->SetMode(DravProfileToolbar::kModeSplit);
        qvEvent click;
        click.position = qvPoint(5, 5);
        splits->Viewer()->OnMouseDown(click);
        splits->Viewer()->OnMouseUp(click);

        Tracks().FindPrimarySegment(&primaryRow, &primarySegment);
        layoutPoseSelected = timeline.Track().GetSegment(2)->selected;
        if (Scene().SelectionCount() > 0) primaryObject = Scene().GetSelected(0)->GetName();
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_GT(fragments, 0) << "the letters were cut";
    EXPECT_EQ(primaryRow, letterRow);
    EXPECT_EQ(primarySegment, 2) << "the layout pose stays the primary segment";
    EXPECT_TRUE(layoutPoseSelected);
    EXPECT_EQ(primaryObject, "TextBlock.1 T") << "the letter stays the primary selection";
}

}  // namespace
