// The enabling of the Set-Up Window's menu entries, and menu commands reaching the scene.
#include "SetupWindowFixture.h"

#include "ui/panels/Drav3DPanel.h"
#include "ui/panels/DravAnimControlPanel.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravLightPanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "app/DravSceneManager.h"
#include "app/SceneClipboard.h"
#include "managers/DravFrameManager.h"
#include "managers/DravPrefs.h"
#include "managers/DravTrackManager.h"
#include "objects/Object.h"
#include "scene/LightX.h"
#include "scene/UndoHistory.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvFrameWindow.h"
#include "toolkit/qvPanel.h"
#include "toolkit/controls/qvBackgroundChooser.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"

#include "WindowDrag.h"
#include "support/TestSupport.h"

#include "platform/UIServices.h"
#include "platform/Win32Screen.h"
#include "platform/win/Win32CommonDialogs.h"
#include "platform/win/Win32Dialogs.h"
#include "platform/win/Win32Menus.h"
#include "platform/win/WindowPresentation.h"
#include "platform/win/WindowInput.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

struct MenuCase {
    const char* name;
    std::function<void(SceneX&)> state;
    bool undo, cut, paste, delete_;
    bool clearBackground = false;
};

// Gives the 3D panel's tool shelf a background image.
void ShowBackgroundImage(SceneX&) {
    auto* panel = dynamic_cast<Drav3DPanel*>(GetApp()->GetFrameManager()->GetPanel(1));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->BackgroundChooser(), nullptr);
    panel->BackgroundChooser()->SetImage("/pictures/sky.png", nullptr);
}

TEST_F(SetupWindowSession, MenuEntriesFollowTheState) {
    const MenuCase kCases[] = {
        {"nothing selected, empty clipboard, no history", [](SceneX&) {}, false, false, false, false},
        {"an object selected",
         [](SceneX& scene) { scene.AddToSelection(scene.GetObject(0), true, false, false); }, false, true, false, true},
        {"clipboard full, nothing selected",
         [](SceneX& scene) {
             GetApp()->GetClipboard()->CopyObjects({scene.GetObject(0)});
         },
         false, false, true, false},
        {"an undo step recorded", [](SceneX& scene) { RecordUndoForScene(scene, true); }, true, false, false, false},
        {"a background image in the 3D panel", ShowBackgroundImage, false, false, false, false, true},
    };
    for (const MenuCase& c : kCases) {
        SCOPED_TRACE(c.name);
        bool ran = false;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            ran = true;
            TolbraneApp& app = *GetApp();
            SceneX& scene = Scene();
            scene.ClearSelection(true);
            app.GetClipboard()->CopyObjects({});
            c.state(scene);
            DravFrameManager& frames = *app.GetFrameManager();
            auto* edit = static_cast<qvMenu*>(frames.BarMenu(2000));
            auto* panels = static_cast<qvMenu*>(frames.BarMenu(4000));
            ASSERT_NE(edit, nullptr);
            app.UpdateMenus(-1);
            EXPECT_EQ(edit->IsItemEnabled(2001), c.undo);
            EXPECT_EQ(edit->IsItemEnabled(2004), c.cut);
            EXPECT_EQ(edit->IsItemEnabled(2005), c.cut);
            EXPECT_EQ(edit->IsItemEnabled(2006), c.paste);
            EXPECT_EQ(edit->IsItemEnabled(2009), c.delete_);
            EXPECT_EQ(edit->IsItemEnabled(2014), c.delete_);
            EXPECT_EQ(edit->IsItemEnabled(2012), c.clearBackground);
            // The answers for single commands agree with the entries.
            EXPECT_EQ(app.UpdateMenus(2001), c.undo);
            EXPECT_EQ(app.UpdateMenus(2006), c.paste);
            EXPECT_EQ(app.UpdateMenus(2014), c.delete_);
            EXPECT_EQ(app.UpdateMenus(2012), c.clearBackground);
            if (c.clearBackground) {
                frame.PostNotify(2000, 2012, qvEvent::kOther);  // Edit > Clear Background
                EXPECT_FALSE(app.UpdateMenus(2012)) << "nothing left to clear";
            }
            EXPECT_EQ(app.UpdateMenus(3001), c.delete_) << "an object command without an entry";
            EXPECT_TRUE(app.UpdateMenus(2015)) << "a command it does not govern";
            // The Panels menu ticks the panels the layout shows (a test before this one in
            // the same process may have left another panel in front of the output panel).
            if (!frames.IsPanelShown(0)) {
                frames.ShowPanel(0);
                app.UpdateMenus(-1);
            }
            const qvMenuItemRecord* output = panels->FindItemRecord(4001);
            EXPECT_TRUE(output != nullptr && output->checked);
            frame.PostNotify(1, 0, qvEvent::kOther);
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        EXPECT_TRUE(ran);
    }
}

TEST_F(SetupWindowSession, PanelsMenuTogglesAPanelOutOfTheLayoutAndBack) {
    std::vector<bool> shown;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        const int32_t objectList = 15;  // third entry of the Panels menu
        // A test before this one in the same process may have changed the layout: the list
        // is put back and a tab-mate brought in front of it, as a fresh layout has it.
        if (!frames.IsPanelShown(objectList)) frames.ShowPanel(objectList);
        auto listInFront = [&] {
            bool selected = false;
            return frame.ContainsPanel(frames.GetPanelHolder(objectList, false), &selected) && selected;
        };
        for (int32_t n = 0; n < 20 && listInFront(); ++n)
            if (n != objectList && frames.IsPanelShown(n)) frames.ShowPanel(n);
        shown.push_back(frames.IsPanelShown(objectList));
        frame.PostNotify(4000, 4003, qvEvent::kOther);  // brings the tab to the front
        shown.push_back(frames.IsPanelShown(objectList));
        frame.PostNotify(4000, 4003, qvEvent::kOther);  // in front: removed
        shown.push_back(frames.IsPanelShown(objectList));
        frame.PostNotify(4000, 4003, qvEvent::kOther);  // back at its place
        shown.push_back(frames.IsPanelShown(objectList));
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(shown, (std::vector<bool>{true, true, false, true}));
}

// Which entries of a bar menu show a check mark when a person opens it: the menu is pressed
// with the mouse, and the check column of each entry row of the menu window is looked at
// (20 pixels an entry, 9 a separator; `separatorsBefore` gives the separators above each).
std::vector<bool> ChecksShown(DravFrameWindow& frame, int32_t group, const std::vector<int>& separatorsBefore) {
    auto* menu = static_cast<qvMenu*>(GetApp()->GetFrameManager()->BarMenu(group));
    EXPECT_NE(menu, nullptr);
    if (menu == nullptr) return {};
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    QueueMenuScript([&](HWND window) -> UINT {
        EXPECT_TRUE(CaptureWindowPixels(window, pixels, width, height));
        return 0;
    });
    qvRect bar;
    menu->GetFrame(bar);
    POINT at{bar.left + 5, bar.top + 5};
    ClientToScreen(frame.GetNativeHandle(), &at);
    // A second press soon after the first would be a double click, which opens no menu.
    DefaultHeadlessUIServices().AdvanceTickCount(1000);
    SimulateMouse(MouseAction::Move, at.x, at.y);
    SimulateMouse(MouseAction::LeftDown, at.x, at.y);
    uitest::PumpWindowMessages();
    SimulateMouse(MouseAction::LeftUp, at.x, at.y);
    uitest::PumpWindowMessages();
    std::vector<bool> checks;
    for (size_t entry = 0; entry < separatorsBefore.size(); ++entry) {
        const int top = 1 + int(entry) * 20 + separatorsBefore[entry] * 9;
        int dark = 0;
        for (int y = top + 3; y < top + 17 && y < height; ++y)
            for (int x = 4; x < 18 && x < width; ++x) dark += (pixels[size_t(y * width + x)] & 0xFF) < 100 ? 1 : 0;
        checks.push_back(dark >= 6);
    }
    return checks;
}

// The Panels menu shows a check at each panel the layout holds and the Window menu at the
// window with the focus and, apart, at the timeline while it is shown: what the person sees
// when the menu opens, after the menu's own entries changed them.
TEST_F(SetupWindowSession, ThePanelsAndWindowMenusCheckWhatIsShown) {
    struct Case {
        const char* name;
        int32_t group, value;  // the menu command first taken (value 0: none)
        int32_t shownGroup;    // the menu looked into
        std::vector<int> separatorsBefore;
        std::vector<bool> checked;  // for the Window menu; the Panels menu follows the layout
    };
    const std::vector<int> panelRows(15, 0);
    const Case kCases[] = {
        {"every panel of the layout", 0, 0, 4000, panelRows, {}},
        {"the 3D Preview taken out", 4000, 4002, 4000, panelRows, {}},
        {"the 3D Preview put back", 4000, 4002, 4000, panelRows, {}},
        {"the Set-Up Window and the timeline", 0, 0, 5000, {0, 2}, {true, true}},
        {"the timeline hidden", 5000, DravFrameManager::kTimelineWindowCommand, 5000, {0, 2}, {true, false}},
        {"the timeline shown again", 5000, DravFrameManager::kTimelineWindowCommand, 5000, {0, 2}, {true, true}},
    };
    std::vector<bool> previewChecks;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        // A test before this one in the same process may have left the 3D Preview out or
        // behind a tab; in front, its entry takes it out and puts it back.
        frames.ShowPanel(1);
        frames.ShowPanel(1);
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.name);
            if (c.value != 0) frame.PostNotify(c.group, c.value, qvEvent::kOther);
            std::vector<bool> expected = c.checked;
            if (c.shownGroup == 4000)
                for (int32_t i = 0; i < int32_t(c.separatorsBefore.size()); ++i)
                    expected.push_back(frames.IsPanelShown(frames.DockedPanelNumberAt(i)));
            const std::vector<bool> shown = ChecksShown(frame, c.shownGroup, c.separatorsBefore);
            EXPECT_EQ(shown, expected);
            if (c.shownGroup == 4000 && shown.size() > 1) previewChecks.push_back(shown[1]);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    // The 3D Preview's entry went with the views and came back with them.
    EXPECT_EQ(previewChecks, (std::vector<bool>{true, false, true}));
}

// The Animation Controls are reached from the Panels menu: its entry brings the docked
// panel to the front of its frame, page and all.
TEST_F(SetupWindowSession, ThePanelsMenusAnimationControlsEntryShowsThatPanel) {
    const int32_t controls = 3;
    std::string label;
    bool frontBefore = true, frontAfter = false, pageShown = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        auto* panels = static_cast<qvMenu*>(frames.BarMenu(4000));
        ASSERT_NE(panels, nullptr);
        int32_t entry = -1;
        for (int32_t i = 0; frames.DockedPanelNumberAt(i) >= 0; ++i)
            if (frames.DockedPanelNumberAt(i) == controls) entry = 4001 + i;
        ASSERT_GE(entry, 4001) << "no Panels entry for the Animation Controls";
        panels->GetItemText(panels->IndexOfValue(entry), label);
        qvPanel* holder = frames.GetPanelHolder(controls, false);
        ASSERT_NE(holder, nullptr);
        // Another panel in front first, as a fresh window has the 3D Preview (the entry of a
        // panel already in front takes it out of the layout).
        if (frames.IsPanelShown(controls) && frame.ContainsPanel(holder, &frontBefore) && frontBefore)
            frames.ShowPanel(1);
        frontBefore = false;
        frame.ContainsPanel(holder, &frontBefore);
        frame.PostNotify(4000, entry, qvEvent::kOther);
        frame.ContainsPanel(holder, &frontAfter);
        pageShown = !holder->IsHidden() && holder->Child() != nullptr && !holder->Child()->IsHidden() &&
                    dynamic_cast<DravAnimControlPanel*>(frames.GetPanel(controls)) != nullptr;
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(label, "Animation Controls");
    EXPECT_FALSE(frontBefore);
    EXPECT_TRUE(frontAfter);
    EXPECT_TRUE(pageShown);
}

// The timeline runs along the frame's bottom, under the docked panels and over the bottom
// bar; the Window menu's entry hides and shows it, and the frame opens with it as it was
// left.
TEST_F(SetupWindowSession, TheTimelineRunsAlongTheBottomAndTheWindowMenuTogglesIt) {
    struct Placement {
        bool shown = false;
        bool underArea = false;   // its top is the layout area's bottom
        bool overBar = false;     // its bottom is the bottom bar's top
        bool fullWidth = false;
        bool areaToBar = false;   // the layout area reaches the bottom bar
    };
    auto measure = [](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        Placement p;
        p.shown = frames.IsTimelineShown();
        qvRect window, area, strip;
        frame.GetLocalBounds(window);
        frame.LayoutArea()->GetFrame(area);
        qvPanel* holder = frames.GetPanelHolder(DravFrameManager::kTimelinePanel, true);
        if (holder == nullptr) return p;
        holder->GetFrame(strip);
        const int32_t barTop = window.bottom - qvFrameWindow::BottomBarHeight();
        p.underArea = strip.top == area.bottom;
        p.overBar = strip.bottom == barTop;
        p.fullWidth = strip.left == 0 && strip.right == window.right;
        p.areaToBar = area.bottom == barTop;
        return p;
    };
    std::vector<Placement> seen;
    std::string entry;
    const auto toggleAndClose = [&](DravFrameWindow& frame) {
        seen.push_back(measure(frame));
        auto* windowMenu = static_cast<qvMenu*>(GetApp()->GetFrameManager()->BarMenu(5000));
        if (windowMenu != nullptr) windowMenu->GetTextOfValue(DravFrameManager::kTimelineWindowCommand, entry);
        frame.PostNotify(5000, DravFrameManager::kTimelineWindowCommand, qvEvent::kOther);
        seen.push_back(measure(frame));
        frame.PostNotify(0, 0, qvEvent::kOther);
    };
    QueueSetupWindowScript(toggleAndClose);
    QueueSetupWindowScript(toggleAndClose);
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        seen.push_back(measure(frame));
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    for (int i = 0; i < 3; ++i) ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(entry, "Animation Timeline");
    ASSERT_EQ(seen.size(), 5u);
    const bool kShown[] = {true, false, false, true, true};
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        const Placement& p = seen[i];
        EXPECT_EQ(p.shown, kShown[i]) << "first opening shows it; each toggle flips it; reopening keeps it";
        if (p.shown) {
            EXPECT_TRUE(p.underArea);
            EXPECT_TRUE(p.overBar);
            EXPECT_TRUE(p.fullWidth);
        } else {
            EXPECT_TRUE(p.areaToBar) << "the docked panels take the room back";
        }
    }
}

// A File, Edit, Object or Window command, and opening a bar menu, first stop the
// timeline's playback; the Panels menu leaves it playing.
TEST_F(SetupWindowSession, MenuCommandsStopTheTimelinesPlayback) {
    struct Case {
        const char* name;
        int32_t menu;   // 0: a bar menu opens (the entries are brought up to date)
        int32_t value;  // a value that does nothing else
        bool stops;
    };
    const Case kCases[] = {
        {"File", 1000, 1003, true},    {"Edit", 2000, 2003, true},    {"Object", 3000, 3002, true},
        {"Window", 5000, 5099, true},  {"Panels", 4000, 4099, false}, {"a bar menu opens", 0, 0, true},
    };
    std::vector<std::string> wrong;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* timeline = dynamic_cast<DravAnimTimelinePanel*>(GetApp()->GetFrameManager()->GetPanel(2));
        ASSERT_NE(timeline, nullptr);
        for (const Case& c : kCases) {
            timeline->PostNotify(DravAnimTimelinePanel::kPlayStopId, 0, qvEvent::kOther);
            if (!timeline->IsPlaying()) {
                wrong.push_back(std::string(c.name) + ": did not start");
                continue;
            }
            if (c.menu == 0)
                GetApp()->UpdateMenus(-1);
            else
                frame.PostNotify(c.menu, c.value, qvEvent::kOther);
            if (timeline->IsPlaying() == c.stops) wrong.push_back(c.name);
            timeline->StopPlayback();
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(wrong, std::vector<std::string>{});
}

// The scene-change broadcast reaches the open panels: a light added behind the light
// editor's back shows in its menu after the lights' code, the timeline's duration follows a
// new scene range after the range's code, and a code that changes nothing shown leaves the
// panels as they were.
TEST_F(SetupWindowSession, TheChangeBroadcastBringsTheOpenPanelsInStep) {
    struct Case {
        const char* name;
        int32_t code;
        bool addLight;
        int32_t extraFrames;
        bool lightListed;      // the editor's menu lists every light of the scene afterwards
        bool durationChanged;  // the timeline's duration field shows another value
    };
    const Case kCases[] = {
        {"lights", 3, true, 0, true, false},
        {"scene range", 11, false, 30, true, true},
        {"nothing shown", 7, true, 30, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        bool listed = false, changed = false;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            DravFrameManager& frames = *GetApp()->GetFrameManager();
            auto* lights = dynamic_cast<DravLightPanel*>(frames.GetPanel(9));
            auto* timeline = dynamic_cast<DravAnimTimelinePanel*>(frames.GetPanel(2));
            ASSERT_NE(lights, nullptr);
            ASSERT_NE(timeline, nullptr);
            const std::string durationBefore = timeline->DurationField()->GetText();
            if (c.addLight) new LightX(Scene(), "Extra Light");  // the scene owns it
            DravTrackManager& tracks = *GetApp()->GetTrackManager();
            if (c.extraFrames != 0) tracks.SetFrameEnd(tracks.GetFrameEnd() + c.extraFrames);
            GetApp()->GetSceneManager()->BroadcastSceneChange(c.code);
            listed = lights->LightMenu().GetItemCount() == Scene().LightCount();
            changed = timeline->DurationField()->GetText() != durationBefore;
            frame.PostNotify(1, 0, qvEvent::kOther);
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        EXPECT_EQ(listed, c.lightListed);
        EXPECT_EQ(changed, c.durationChanged);
    }
}

// The undo steps reach the scene from the Edit menu and the keys (a setting the animation
// does not drive, since each step evaluates the scene at its frame again).
TEST_F(SetupWindowSession, UndoAndRedoFromTheEditMenuAndKeys) {
    double angle[4] = {};
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        SceneX& scene = Scene();
        const std::string name = scene.GetObject(0)->GetName();
        angle[0] = scene.GetObject(0)->HardShadingAngle();
        RecordUndoForScene(scene, true);
        scene.GetObject(0)->SetHardShadingAngle(angle[0] + 25.0, false);
        angle[1] = scene.FindObject(name.c_str())->HardShadingAngle();
        frame.PostNotify(2000, 2001, qvEvent::kOther);  // Edit > Undo
        angle[2] = Scene().FindObject(name.c_str())->HardShadingAngle();
        qvEvent redo;
        redo.kind = qvEvent::kKeyDown;
        redo.control = true;
        redo.keyCode = 'y';
        frame.OnKeyDown(redo);
        angle[3] = Scene().FindObject(name.c_str())->HardShadingAngle();
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_DOUBLE_EQ(angle[1], angle[0] + 25.0);
    EXPECT_DOUBLE_EQ(angle[2], angle[0]);
    EXPECT_DOUBLE_EQ(angle[3], angle[0] + 25.0);
}

}  // namespace

namespace {

// Holding Control alone while the window opens puts it back on the screen without asking.
TEST_F(SetupWindowSession, ControlHeldAtOpeningResetsTheWindowPlace) {
    int32_t x = -1, y = -1, w = 0, h = 0;
    size_t alertsBefore = DefaultHeadlessUIServices().Alerts().size();
    size_t alertsDuring = 0;
    SetKeyStateDown(VK_CONTROL, true);
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        SetKeyStateDown(VK_CONTROL, false);
        frame.GetScreenPosition(x, y);
        frame.GetScreenSize(w, h);
        alertsDuring = DefaultHeadlessUIServices().Alerts().size();
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    SetKeyStateDown(VK_CONTROL, false);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 50);
    EXPECT_EQ(alertsDuring, alertsBefore) << "Control alone resets without asking";
}

// The window opens where the last session left it, scaled to the present screen; a place too
// narrow gives the first opening's place, and a top above the screen comes down to 0 keeping
// the bottom edge.
TEST_F(SetupWindowSession, TheWindowOpensAtItsStoredPlaceScaledToTheScreen) {
    const int32_t screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    struct Case {
        const char* name;
        qvRect left;      // where the window is left
        bool halfScreen;  // the next session runs on a screen of half the size
        qvRect opened;
    };
    const Case kCases[] = {
        {"kept", qvRect(30, 40, 830, 640), false, qvRect(30, 40, 830, 640)},
        {"too narrow", qvRect(30, 40, 129, 640), false, qvRect(25, 25, screenWidth - 150, screenHeight - 175)},
        {"above the screen", qvRect(30, -20, 830, 580), false, qvRect(30, 0, 830, 580)},
        {"half the screen", qvRect(100, 80, 900, 680), true, qvRect(50, 40, 450, 340)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            GetApp()->GetPrefs()->alertUsersOfOffscreenWindows = false;
            PlaceClientArea(frame.GetNativeHandle(), c.left.left, c.left.top, c.left.GetWidth(), c.left.GetHeight());
            frame.PostNotify(0, 0, qvEvent::kOther);
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        FlattenAndReload();
        if (c.halfScreen) SetHeadlessScreenSize(screenWidth / 2, screenHeight / 2);
        POINT client{0, 0};
        int32_t outerTop = 0, outerLeft = 0;
        qvRect size;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            ClientToScreen(frame.GetNativeHandle(), &client);
            frame.GetScreenPosition(outerLeft, outerTop);
            frame.GetLocalBounds(size);
            frame.PostNotify(0, 0, qvEvent::kOther);
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        SetHeadlessScreenSize(screenWidth, screenHeight);
        // A window whose frame would stand above the screen is then moved down onto it.
        const int32_t top = c.opened.top > 0 ? client.y : outerTop;
        EXPECT_EQ((std::array<int32_t, 4>{client.x, top, size.GetWidth(), size.GetHeight()}),
                  (std::array<int32_t, 4>{c.opened.left, c.opened.top, c.opened.GetWidth(), c.opened.GetHeight()}));
    }
}

// A window left off the screen in one session is noticed when the next one opens (the
// host set the instance up again in between): the answers keep it, bring it back or stop
// the question.
TEST_F(SetupWindowSession, AWindowLeftOffTheScreenIsOfferedBackAtTheNextOpening) {
    const int32_t screenWidth = GetSystemMetrics(SM_CXSCREEN);
    struct Case {
        const char* name;
        int answer;  // 1 Continue, 2 Reset, 3 Stop Asking
        bool reset;
        bool stillAsking;
    };
    const Case kCases[] = {
        {"continue", 1, false, true},
        {"reset", 2, true, true},
        {"stop asking", 3, false, false},
    };
    HeadlessUIServices& ui = DefaultHeadlessUIServices();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            GetApp()->GetPrefs()->alertUsersOfOffscreenWindows = true;
            frame.MoveTo(screenWidth + 40, 60);
            frame.PostNotify(0, 0, qvEvent::kOther);
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        FlattenAndReload();

        const size_t alertsBefore = ui.Alerts().size(), messagesBefore = ui.Messages().size();
        ui.QueueAlertAnswer(c.answer);
        int32_t x = 0, y = 0;
        bool asking = true;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            frame.GetScreenPosition(x, y);
            asking = GetApp()->GetPrefs()->alertUsersOfOffscreenWindows;
            frame.PostNotify(0, 0, qvEvent::kOther);
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        ASSERT_EQ(ui.Alerts().size(), alertsBefore + 1);
        EXPECT_EQ(ui.Alerts().back().caption, "Offscreen Windows");
        EXPECT_EQ(ui.Alerts().back().message,
                  "\rOne or more windows may be offscreen.\r\rWould you like to Continue, Reset the Window Sizes, or "
                  "Stop Showing This Alert?");
        // Kept where it was, the window is then only fitted onto the screen as it shows.
        EXPECT_EQ(x == 10 && y == 50, c.reset) << x << "," << y;
        EXPECT_EQ(y == 60, !c.reset) << x << "," << y;
        EXPECT_EQ(asking, c.stillAsking);
        EXPECT_EQ(ui.Messages().size() > messagesBefore, !c.stillAsking);
    }
}

}  // namespace

namespace {

// Save Scene As writes the project where the save dialog points; Open Scene reads it back
// into the window, replacing the scene.
// Projects saved with File > Save Scene As and opened with File > Open Scene go first into
// the recent scenes that the start-up dialog's digit keys open: the nine newest, newest first,
// and a project opened again moves to the front without a second entry.
TEST_F(SetupWindowSession, SavedAndOpenedProjectsLeadTheRecentScenes) {
    const tolbtest::TempDir folder;
    const auto project = [&](int n) { return (folder.Path() / ("scene" + std::to_string(n) + ".qvp")).string(); };
    std::vector<std::string> afterSaves, afterOpen;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const auto through = [&](int32_t command, const std::string& path) {
            QueueDialogScript([path](HWND dialog) {
                SetDlgItemTextA(dialog, kFileNameFieldId, path.c_str());
                ClickDialogButton(dialog, IDOK);
            });
            frame.PostNotify(1000, command, qvEvent::kOther);
        };
        const auto recent = [] {
            std::vector<std::string> names;
            const DravPrefs& prefs = *GetApp()->GetPrefs();
            for (int32_t i = 0; i < prefs.GetRecentSceneCount(); ++i)
                names.push_back(std::filesystem::path(prefs.GetRecentScenePath(i)).filename().string());
            return names;
        };
        for (int n = 0; n < 10; ++n) through(1008, project(n));  // File > Save Scene As...
        afterSaves = recent();
        through(1002, project(3));  // File > Open Scene...
        afterOpen = recent();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(afterSaves, (std::vector<std::string>{"scene9.qvp", "scene8.qvp", "scene7.qvp", "scene6.qvp", "scene5.qvp",
                                                    "scene4.qvp", "scene3.qvp", "scene2.qvp", "scene1.qvp"}));
    EXPECT_EQ(afterOpen, (std::vector<std::string>{"scene3.qvp", "scene9.qvp", "scene8.qvp", "scene7.qvp", "scene6.qvp",
                                                   "scene5.qvp", "scene4.qvp", "scene2.qvp", "scene1.qvp"}));
}

// A settings file listing twelve recent projects (one an older version or a hand edit left):
// the application started by the host offers the first ten, in the file's order, and the
// settings the window saves at OK list those ten in that order.
TEST_F(SetupWindowSession, TwelveRecentProjectsInTheSettingsGiveTheFirstTen) {
    const tolbtest::TempDir folder;
    std::vector<std::string> listed, offered;
    for (int n = 1; n <= 12; ++n) listed.push_back((folder.Path() / ("recent" + std::to_string(n) + ".qvp")).string());
    // A first session leaves the window's own settings file at OK.
    QueueSetupWindowScript([](DravFrameWindow& frame) { frame.PostNotify(0, 0, qvEvent::kOther); });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    // The host ends the instance (its project kept) before the settings are edited.
    ASSERT_EQ(host.SequenceFlatten(), kHostErrNone);
    const std::vector<uint8_t> kept = host.SequenceBytes();
    ASSERT_EQ(host.SequenceSetdown(), kHostErrNone);
    std::string settingsPath, settingsName;
    DravSceneManager::SettingsFilePath(settingsPath, settingsName);
    ASSERT_TRUE(std::filesystem::exists(settingsPath));
    const std::string key = "RecentProject \"";
    const auto isRecent = [&](const std::string& line) {
        return line.find(key) != std::string::npos && line.find_first_not_of(' ') == line.find(key);
    };
    // The file's lines: the settings, or the paths of its recent-project lines.
    const auto readLines = [&](bool recentOnly) {
        std::vector<std::string> lines;
        std::ifstream in(settingsPath);
        for (std::string line; std::getline(in, line);) {
            if (!recentOnly && !isRecent(line)) lines.push_back(line);
            const size_t at = line.find(key);
            if (recentOnly && isRecent(line) && line.size() > at + key.size() + 1)
                lines.push_back(line.substr(at + key.size(), line.size() - at - key.size() - 1));
        }
        return lines;
    };
    {
        // The settings as the window left them, with the twelve projects as their recent list.
        const std::vector<std::string> settings = readLines(false);
        std::ofstream out(settingsPath, std::ios::trunc);
        for (const std::string& line : settings) out << line << "\n";
        for (const std::string& path : listed) out << " RecentProject \"" << path << "\"\n";
    }
    ASSERT_EQ(readLines(true), listed);
    // The host sets the instance up again from its project: its application starts and
    // reads the settings.
    host.SetSequenceBytes(kept);
    ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const DravPrefs& prefs = *GetApp()->GetPrefs();
        for (int32_t i = 0; i < prefs.GetRecentSceneCount(); ++i) offered.emplace_back(prefs.GetRecentScenePath(i));
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    const std::vector<std::string> firstTen(listed.begin(), listed.begin() + 10);
    EXPECT_EQ(offered, firstTen);
    EXPECT_EQ(readLines(true), firstTen);
}

TEST_F(SetupWindowSession, SaveAsAndOpenThroughTheFileMenu) {
    const tolbtest::TempDir folder;
    const std::string path = (folder.Path() / "edited.qvp").string();
    int32_t savedObjects = 0;
    int32_t objectsAfterNew = 0;
    int32_t objectsAfterOpen = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        savedObjects = Scene().ObjectCount();
        QueueDialogScript([&](HWND dialog) {
            SetDlgItemTextA(dialog, kFileNameFieldId, path.c_str());
            ClickDialogButton(dialog, IDOK);
        });
        frame.PostNotify(1000, 1008, qvEvent::kOther);  // File > Save Scene As...
        frame.PostNotify(1000, 1001, qvEvent::kOther);  // File > New Scene (answered Yes)
        objectsAfterNew = Scene().ObjectCount();
        QueueDialogScript([&](HWND dialog) {
            SetDlgItemTextA(dialog, kFileNameFieldId, path.c_str());
            ClickDialogButton(dialog, IDOK);
        });
        frame.PostNotify(1000, 1002, qvEvent::kOther);  // File > Open Scene...
        objectsAfterOpen = Scene().ObjectCount();
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_LT(objectsAfterNew, savedObjects);
    EXPECT_EQ(objectsAfterOpen, savedObjects);
}

}  // namespace
