// The Set-Up Window's keyboard shortcuts, and the application's floating windows reached
// from the File and Window menus.
#include "SetupWindowFixture.h"
#include "PanelAtEdge.h"
#include "WindowDrag.h"

#include "ui/panels/Drav3DPanel.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/controls/DravToolShelf.h"
#include "managers/DravFrameManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimTrack.h"
#include "ui/controls/DravTrackControl.h"
#include "ui/controls/DravTrackSegmentControl.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvFrameTree.h"
#include "toolkit/qvFrameWindow.h"
#include "toolkit/qvPanel.h"
#include "toolkit/qvWindow.h"
#include "toolkit/controls/qvMenu.h"

#include "platform/UIServices.h"
#include "platform/win/Win32Windows.h"
#include "platform/win/WindowInput.h"

#include <memory>
#include <string>
#include <vector>

namespace {

/// Closes the window with Cancel when the script ends, also when an assertion left it early.
struct CancelWhenDone {
    DravFrameWindow& frame;
    ~CancelWhenDone() { frame.PostNotify(1, 0, qvEvent::kOther); }
};

enum Mods { kPlain = 0, kCtrl = 1, kShift = 2, kAlt = 4 };

void Press(DravFrameWindow& frame, int32_t key, int mods) {
    qvEvent event;
    event.kind = qvEvent::kKeyDown;
    event.keyCode = key;
    event.control = (mods & kCtrl) != 0;
    event.shift = (mods & kShift) != 0;
    event.alt = (mods & kAlt) != 0;
    EXPECT_FALSE(frame.OnKeyDown(event)) << "every key press is used up";
}

using FrameKeysSession = FlyInSession<SetupWindowSession>;

DravAnimTimelinePanel* Timeline() {
    DravFrameManager& frames = *GetApp()->GetFrameManager();
    if (frames.GetPanel(2) == nullptr) frames.ShowPanel(2);
    return dynamic_cast<DravAnimTimelinePanel*>(frames.GetPanel(2));
}

// Ctrl with the arrows steps the timeline by 1 (10 with Shift), never past the scene's
// first or last frame.
TEST_F(FrameKeysSession, ControlArrowsStepTheTimelineInsideTheRange) {
    struct Step {
        const char* name;
        int32_t fromEndOffset;  // start from the first frame (-1) or this many before the end
        int32_t key;
        int mods;
        int32_t expectFromEnd;  // expected frame: -1 the first frame, else this many before the end
    };
    const Step kSteps[] = {
        {"Left at the first frame stays there", -1, 1037, kCtrl, -1},
        {"Up at the first frame stays there", -1, 1038, kCtrl, -1},
        {"Shift+Right nine before the end goes to the end", 9, 1039, kCtrl | kShift, 0},
        {"Down one before the end goes to the end", 1, 1040, kCtrl, 0},
        {"Shift+Left from the end goes ten back", 0, 1037, kCtrl | kShift, 10},
        {"Right steps one", 5, 1039, kCtrl, 4},
    };
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const CancelWhenDone done{frame};
        DravTrackManager& tracks = *GetApp()->GetTrackManager();
        ASSERT_NE(Timeline(), nullptr);
        const int32_t first = tracks.GetFrameStart();
        const int32_t last = tracks.GetFrameEnd();
        ASSERT_GT(last - first, 20);
        for (const Step& s : kSteps) {
            SCOPED_TRACE(s.name);
            Timeline()->GoToFrame(s.fromEndOffset < 0 ? first : last - s.fromEndOffset, true);
            Press(frame, s.key, s.mods);
            EXPECT_EQ(int32_t(tracks.GetCurrentFrame()), s.expectFromEnd < 0 ? first : last - s.expectFromEnd);
        }
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// The letters without Ctrl choose the edit mode and the tool of the 3D panel's shelf.
TEST_F(SetupWindowSession, LettersChooseTheEditModeAndTheTool) {
    struct Letter {
        int32_t key;
        bool mode;
        int32_t expected;
    };
    const Letter kLetters[] = {{'l', true, 3}, {'C', true, 0}, {'o', true, 1}, {'d', false, 8}, {'m', false, 6},
                               {'R', false, 5}, {'s', false, 11}, {'z', false, 9}, {'t', false, 4}};
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const CancelWhenDone done{frame};
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        if (frames.GetPanel(1) == nullptr) frames.ShowPanel(1);
        auto* panel = dynamic_cast<Drav3DPanel*>(frames.GetPanel(1));
        ASSERT_TRUE(panel != nullptr && panel->ToolShelf() != nullptr);
        for (const Letter& l : kLetters) {
            SCOPED_TRACE(std::string(1, char(l.key)));
            Press(frame, l.key, kPlain);
            EXPECT_EQ(l.mode ? panel->ToolShelf()->GetMode() : panel->ToolShelf()->GetTool(), l.expected);
        }
        // With Ctrl the same letters are commands: Ctrl+M does nothing at all.
        const int32_t tool = panel->ToolShelf()->GetTool();
        Press(frame, 'm', kCtrl);
        EXPECT_EQ(panel->ToolShelf()->GetTool(), tool);
        // The edit mode outlives the window: later sessions open in Camera mode again.
        Press(frame, 'c', kPlain);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// Ctrl+P makes a sphere on a track of its own, at once and after a second one: one new
// track per sphere, holding it, and no track beside them that holds nothing.
TEST_F(SetupWindowSession, ControlPMakesASphereOnATrackOfItsOwn) {
    struct Count {
        int32_t tracks = 0, empty = 0, spheres = 0, spheresTracked = 0;
    };
    std::vector<Count> counts;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const CancelWhenDone done{frame};
        DravTrackManager& tracks = *GetApp()->GetTrackManager();
        const auto count = [&] {
            Count c;
            c.tracks = tracks.TrackCount();
            for (int32_t i = 0; i < tracks.TrackCount(); ++i) {
                const AnimTrack* track = tracks.GetTrack(i);
                int32_t members = 0;
                for (SceneMember* member : track->CollectAssociatedObjects(-1.0, true))
                    members += member != nullptr && member != track->GetTargetObject() ? 1 : 0;
                c.empty += members == 0 ? 1 : 0;
            }
            for (int32_t i = 0; i < Scene().ObjectCount(); ++i) {
                auto* sphere = dynamic_cast<ObjectP*>(Scene().GetObject(i));
                if (sphere == nullptr || sphere->PrimitiveType() != ::PrimitiveType::Sphere) continue;
                ++c.spheres;
                c.spheresTracked += tracks.FindTrackOfObject(sphere) != nullptr ? 1 : 0;
            }
            counts.push_back(c);
        };
        count();
        Press(frame, 'p', kCtrl);
        count();
        Press(frame, 'p', kCtrl);
        count();
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(counts.size(), 3u);
    for (size_t step = 1; step < counts.size(); ++step) {
        SCOPED_TRACE("Ctrl+P number " + std::to_string(step));
        EXPECT_EQ(counts[step].spheres, int32_t(step));
        EXPECT_EQ(counts[step].spheresTracked, int32_t(step));
        EXPECT_EQ(counts[step].tracks, counts[0].tracks + int32_t(step));
        EXPECT_EQ(counts[step].empty, counts[0].empty) << "a track that holds nothing";
    }
}

// Ctrl+Enter, typed on the keyboard with the focus in the window, is OK: the window closes
// as OK closes it, not as Cancel does. Enter alone and Ctrl+M (whose character is a return)
// leave it open.
TEST_F(SetupWindowSession, ControlEnterIsTheWindowsOk) {
    struct Chord {
        const char* name;
        std::vector<int> keys;  // held in order, let go in reverse
        bool closes;
    };
    const Chord kChords[] = {{"Enter", {VK_RETURN}, false},
                             {"Ctrl+M", {VK_CONTROL, 'M'}, false},
                             {"Ctrl+Enter", {VK_CONTROL, VK_RETURN}, true}};
    std::vector<bool> closedBy;
    bool cancelled = true;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        for (const Chord& chord : kChords) {
            SetFocus(frame.GetNativeHandle());
            for (int key : chord.keys) {
                SimulateKey(key, true);
                uitest::PumpWindowMessages();
            }
            for (auto key = chord.keys.rbegin(); key != chord.keys.rend(); ++key) {
                SimulateKey(*key, false);
                uitest::PumpWindowMessages();
            }
            closedBy.push_back(frames.IsClosing());
            if (frames.IsClosing()) {
                cancelled = frame.IsCancelled();
                return;
            }
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(closedBy.size(), std::size(kChords));
    for (size_t i = 0; i < closedBy.size(); ++i) EXPECT_EQ(closedBy[i], kChords[i].closes) << kChords[i].name;
    EXPECT_FALSE(cancelled) << "Ctrl+Enter closed the window as Cancel does";
}

// Delete goes to the object panel, which deletes the selection; with Alt it deletes only
// timeline segments and leaves the objects. Space starts playback, and a second Space
// while playing changes nothing.
TEST_F(FrameKeysSession, DeleteAndSpace) {
    int32_t objects[3] = {};
    bool playing[2] = {};
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const CancelWhenDone done{frame};
        SceneX& scene = Scene();
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        if (frames.GetPanel(4) == nullptr) frames.ShowPanel(4);
        ASSERT_NE(frames.GetPanel(4), nullptr);
        objects[0] = scene.ObjectCount();
        scene.ClearSelection(true);
        scene.AddToSelection(scene.GetObject(scene.ObjectCount() - 1), true, false, false);
        Press(frame, 1046, kAlt);
        objects[1] = scene.ObjectCount();
        DefaultHeadlessUIServices().QueueAlertAnswer(1);  // the object panel may ask first
        Press(frame, 1046, kPlain);
        objects[2] = scene.ObjectCount();
        ASSERT_NE(Timeline(), nullptr);
        Timeline()->StopPlayback();
        Press(frame, ' ', kPlain);
        playing[0] = Timeline()->IsPlaying();
        Press(frame, ' ', kPlain);
        playing[1] = Timeline()->IsPlaying();
        Timeline()->StopPlayback();
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(objects[1], objects[0]) << "Alt+Delete leaves the objects";
    EXPECT_LT(objects[2], objects[0]) << "Delete removes the selected object";
    EXPECT_TRUE(playing[0]);
    EXPECT_TRUE(playing[1]) << "Space while playing does nothing";
}

// Ctrl+R (Render in Output Settings) stops the timeline's playback first and leaves the
// frame that was on show.
TEST_F(FrameKeysSession, ControlRStopsPlayback) {
    bool playingBefore = false, playingAfter = true;
    double frameStopped = -1.0, frameAfter = -2.0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const CancelWhenDone done{frame};
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        if (frames.GetPanel(0) == nullptr) frames.ShowPanel(0);
        ASSERT_NE(frames.GetPanel(0), nullptr);
        ASSERT_NE(Timeline(), nullptr);
        Timeline()->StopPlayback();
        Press(frame, ' ', kPlain);
        playingBefore = Timeline()->IsPlaying();
        frameStopped = GetApp()->GetTrackManager()->GetCurrentFrame();
        Press(frame, 'r', kCtrl);
        playingAfter = Timeline()->IsPlaying();
        frameAfter = GetApp()->GetTrackManager()->GetCurrentFrame();
        Timeline()->StopPlayback();
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_TRUE(playingBefore);
    EXPECT_FALSE(playingAfter) << "the render left the timeline playing";
    EXPECT_EQ(frameAfter, frameStopped);
}

// Alt with the arrows steps the selection of the fly-in track's row: Right and Down to the
// following segment, Left and Up to the preceding one, extending with Shift; without Alt
// the arrows are used up and change nothing.
TEST_F(FrameKeysSession, AltArrowsStepTheSegmentSelection) {
    struct Step {
        int32_t key;
        int mods;
        const char* expected;  // per segment: '*' primary, '+' selected, '.' not
    };
    // Extending keeps the primary mark on the segment that had it.
    const Step kSteps[] = {{1039, kAlt, ".*."},       {1040, kAlt, "..*"},           {1039, kAlt, "..*"},
                           {1037, kAlt, ".*."},       {1038, kAlt | kShift, "+*."}, {1039, kPlain, "+*."},
                           {1038, kAlt, "+*."}};
    std::vector<std::string> seen;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const CancelWhenDone done{frame};
        DravTrackManager& tracks = *GetApp()->GetTrackManager();
        ASSERT_NE(Timeline(), nullptr);
        DravTrackControl* row = nullptr;
        for (int32_t i = 0; i < tracks.TrackCount() && row == nullptr; ++i)
            if (tracks.GetTrack(i)->SegmentCount() == 3) row = tracks.TrackControlAt(i);
        ASSERT_NE(row, nullptr) << "the fly-in track: pose, transition, pose";
        tracks.SelectSegmentControl(row->GetSegment(0), true, false, false);
        for (const Step& s : kSteps) {
            Press(frame, s.key, s.mods);
            std::string marks;
            for (int32_t i = 0; i < row->GetSegmentCount(); ++i)
                marks += row->GetSegment(i)->IsPrimary() ? '*' : row->GetSegment(i)->IsSelected() ? '+' : '.';
            seen.push_back(marks);
        }
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(seen.size(), std::size(kSteps));
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], kSteps[i].expected) << "step " << i;
}

// A floating window of the application as a render window is listed: its own window on
// the screen.
class FloatingWindow : public TolbraneApp::Window {
public:
    explicit FloatingWindow(bool* deleted) : deleted(deleted) {
        view = std::make_unique<qvWindow>(qvRect(40, 40, 200, 150), nullptr, "Render 1", true, true);
        view->Create();
        view->Show();
    }
    ~FloatingWindow() override { *deleted = true; }
    const char* Title() const override { return "Render 1"; }
    void SetTitle(const char*) override {}
    qvWindow* View() const override { return view.get(); }

private:
    bool* deleted;
    std::unique_ptr<qvWindow> view;
};

// Window > (a listed window) gives it the keyboard focus; File's close command (1006)
// closes the focused floating window and is enabled only while one has the focus.
TEST_F(SetupWindowSession, WindowMenuFocusesAFloatingWindowAndCloseRemovesIt) {
    bool deleted = false;
    bool enabled[2] = {true, false};
    bool focused = false;
    int32_t counts[2] = {-1, -1};
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const CancelWhenDone done{frame};
        TolbraneApp& app = *GetApp();
        app.AddWindow(std::make_unique<FloatingWindow>(&deleted));
        const int32_t index = app.WindowCount() - 1;
        SetKeyboardFocusTo(&frame);
        enabled[0] = app.UpdateMenus(1006);
        app.DoFileCommand(1006);  // the frame has the focus: nothing to close
        counts[0] = app.WindowCount();
        frame.PostNotify(5000, 5005 + index, qvEvent::kOther);
        focused = GetFocusTopWindow() == app.GetWindow(index)->View();
        enabled[1] = app.UpdateMenus(1006);
        app.DoFileCommand(1006);
        counts[1] = app.WindowCount();
        SetKeyboardFocusTo(&frame);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_FALSE(enabled[0]);
    EXPECT_EQ(counts[0], 1);
    EXPECT_TRUE(focused);
    EXPECT_TRUE(enabled[1]);
    EXPECT_EQ(counts[1], 0);
    EXPECT_TRUE(deleted);
}

// The Window menu marks the listed window that has the keyboard focus, and the frame's
// own entry while the focus is in none of them.
TEST_F(SetupWindowSession, TheWindowMenuMarksTheWindowWithTheFocus) {
    bool deleted = false;
    int32_t marked[2] = {-1, -1};
    int32_t listedValue = -1;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const CancelWhenDone done{frame};
        TolbraneApp& app = *GetApp();
        app.AddWindow(std::make_unique<FloatingWindow>(&deleted));
        const int32_t index = app.WindowCount() - 1;
        listedValue = 5005 + index;
        auto* menu = static_cast<qvMenu*>(app.GetFrameManager()->BarMenu(5000));
        ASSERT_NE(menu, nullptr);
        SetKeyboardFocusTo(app.GetWindow(index)->View());
        app.GetFrameManager()->RebuildWindowMenu();
        marked[0] = menu->GetSelectedValue();
        SetKeyboardFocusTo(&frame);
        app.GetFrameManager()->RebuildWindowMenu();
        marked[1] = menu->GetSelectedValue();
        app.RemoveWindow(app.GetWindow(index));
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(marked[0], listedValue);
    EXPECT_EQ(marked[1], 5004);
    EXPECT_TRUE(deleted);
}

// A listed window that keeps its title: its screen window may be gone, or never made.
class TitledWindow : public TolbraneApp::Window {
public:
    explicit TitledWindow(bool shown) : title("Render 1") {
        if (!shown) return;
        view = std::make_unique<qvWindow>(qvRect(40, 40, 200, 150), nullptr, "Render 1", true, true);
        view->Create();
    }
    const char* Title() const override { return title.c_str(); }
    void SetTitle(const char* text) override { title = text; }
    qvWindow* View() const override { return view.get(); }

    std::string title;
    std::unique_ptr<qvWindow> view;
};

// A retitled window shows its title in the list, on its screen window and in the Window
// menu; one whose screen window is gone keeps its title.
TEST_F(SetupWindowSession, SetWindowTitleRetitlesTheWindowItsScreenWindowAndItsMenuEntry) {
    std::string listed[3], onScreen, entry[2];
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const CancelWhenDone done{frame};
        TolbraneApp& app = *GetApp();
        app.AddWindow(std::make_unique<TitledWindow>(true));
        app.AddWindow(std::make_unique<TitledWindow>(false));
        const int32_t first = app.WindowCount() - 2;
        auto* shown = static_cast<TitledWindow*>(app.GetWindow(first));
        auto* neverShown = static_cast<TitledWindow*>(app.GetWindow(first + 1));
        auto* menu = static_cast<qvMenu*>(app.GetFrameManager()->BarMenu(5000));
        ASSERT_NE(menu, nullptr);

        app.SetWindowTitle(shown, 5005 + first, "Render 2");
        listed[0] = shown->title;
        onScreen = shown->view->GetTitle();
        menu->GetTextOfValue(5005 + first, entry[0]);
        app.SetWindowTitle(neverShown, 5005 + first + 1, "Render 3");
        listed[1] = neverShown->title;
        menu->GetTextOfValue(5005 + first + 1, entry[1]);

        DestroyWindow(shown->view->GetNativeHandle());
        app.SetWindowTitle(shown, 5005 + first, "Render 4");
        listed[2] = shown->title;
        app.RemoveWindow(neverShown);
        app.RemoveWindow(shown);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(listed[0], "Render 2");
    EXPECT_EQ(onScreen, "Render 2");
    EXPECT_EQ(entry[0], "Render 2");
    EXPECT_EQ(listed[1], "Render 3");
    EXPECT_EQ(entry[1], "Render 3");
    EXPECT_EQ(listed[2], "Render 2") << "a window whose screen window is gone is left as it is";
}

}  // namespace

namespace {

// Message boxes and alerts that name no window belong to the frame while it exists; the
// owner before it comes back when it closes.
TEST_F(SetupWindowSession, TheFrameOwnsAlertsThatNameNoWindowWhileItExists) {
    const HWND before = DefaultAlertOwner();
    HWND during = nullptr;
    HWND frameHandle = nullptr;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const CancelWhenDone done{frame};
        during = DefaultAlertOwner();
        frameHandle = frame.GetNativeHandle();
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_NE(frameHandle, nullptr);
    EXPECT_EQ(during, frameHandle);
    EXPECT_EQ(DefaultAlertOwner(), before);
}

}  // namespace

namespace {

int32_t LeafCount(const qvFrameTreeNode* node) {
    if (node == nullptr) return 0;
    return node->IsLeaf() ? 1 : LeafCount(node->first.get()) + LeafCount(node->second.get());
}

// The backquote over a panel shows its frame over the whole layout; a second one gives back
// the layout as it was.
TEST_F(SetupWindowSession, BackquoteOverAPanelZoomsItsFrameAndBack) {
    int32_t split = 0, zoomed = 0, restored = 0;
    bool lightShownZoomed = false, outputShownZoomed = true;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const CancelWhenDone done{frame};
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        // The Light Editor on a frame of its own at the right.
        PanelAtRightEdge placed(frame, 9);
        qvPanel* light = placed.holder;
        ASSERT_NE(light, nullptr);
        ASSERT_TRUE(placed.placed);
        const qvFrameTree before(*placed.Before(), 1.0, 1.0, qvRect(0, 0, 0, 0));
        split = LeafCount(frame.Layout()->root.get());

        qvRect bounds;
        light->GetLocalBounds(bounds);
        POINT inside{bounds.GetWidth() / 2, bounds.GetHeight() / 2};
        ClientToScreen(light->GetNativeHandle(), &inside);
        SetCursorPosition(inside.x, inside.y);
        Press(frame, 96, kPlain);
        zoomed = LeafCount(frame.Layout()->root.get());
        lightShownZoomed = frames.IsPanelShown(9);
        outputShownZoomed = frames.IsPanelShown(0);
        Press(frame, 96, kPlain);
        restored = LeafCount(frame.Layout()->root.get());
        placed.Restore();
        EXPECT_EQ(LeafCount(frame.Layout()->root.get()), LeafCount(before.root.get()));
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(split, 2);
    EXPECT_EQ(zoomed, 1) << "the Light Editor's frame fills the layout";
    EXPECT_TRUE(lightShownZoomed);
    EXPECT_FALSE(outputShownZoomed);
    EXPECT_EQ(restored, 2) << "the layout before the first press";
}

}  // namespace
