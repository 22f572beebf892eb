// What the Set-Up Window saves, kept as the person left it: the views' header menus (cameras,
// view presets) show the scene another way and leave its background as it was, a click on an
// Object List row selects and changes nothing saved; the background set on the tool shelf,
// the render overlays and anti-aliasing and the wind set in the forces panel, which no scene
// member holds, are one undo step each, which Edit > Undo and Redo take back and give again.
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"

#include "LayerListInput.h"
#include "SavedWorkText.h"

#include "ui/controls/DravLayer.h"
#include "ui/controls/DravLayerList.h"
#include "ui/panels/Drav3DPanel.h"
#include "ui/panels/DravForcesPanel.h"
#include "ui/panels/DravObjectListPanel.h"
#include "ui/panels/DravOutputPanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/views/DravSceneView.h"
#include "ui/views/DravSceneViewTopMenu.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "toolkit/controls/qvBackgroundChooser.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvSlider.h"
#include "objects/Object.h"
#include "toolkit/qvEvent.h"

#include "platform/win/Win32CommonDialogs.h"
#include "platform/win/Win32Dialogs.h"
#include "platform/win/Win32Menus.h"
#include "platform/win/Win32Windows.h"
#include "platform/win/WindowInput.h"

#include <functional>
#include <set>
#include <sstream>
#include <string>

namespace {

/// The lines of the project OK would write whose key is one of `keys`.
std::string SavedLines(const std::set<std::string>& keys) {
    std::istringstream text(savedwork::SavedText());
    std::string lines;
    for (std::string line; std::getline(text, line);) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        const std::string key = line.substr(start, line.find(' ', start) - start);
        if (keys.count(key) != 0) lines += line + "\n";
    }
    return lines;
}

/// How the scene's background looks, as OK would write it.
std::string BackgroundLines() { return SavedLines({"BackgroundColor", "UseBackgroundMedia", "BackgroundOpacity"}); }

/// The forces on flags, as OK would write them.
std::string ForcesLines() { return SavedLines({"WindSpeed", "WindDirAngle", "WindDirElevation", "Gravity"}); }

/// The render overlays and anti-aliasing, as OK would write them.
std::string RenderLines() {
    return SavedLines({"RenderAlphaCheckers", "RenderActionSafe", "RenderTitleSafe", "AntiAliasLevel"});
}

/// Edit > Undo (2001) or Redo (2002), chosen from the menu bar with the mouse.
void ChooseEditCommand(UINT command) {
    qvWindow& edit = *GetApp()->GetFrameManager()->BarMenu(2000);
    RECT r{};
    GetWindowRect(edit.GetNativeHandle(), &r);
    QueueMenuChoice(command);
    setupinput::ClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    ClearMenuScripts();
    setupinput::PumpAll();
}

Drav3DPanel& Panel3D() { return *dynamic_cast<Drav3DPanel*>(GetApp()->GetFrameManager()->GetPanel(1)); }

class KeptSettings : public PrivateSettingsSession {};

// Each choice of a view's camera menu and view menu, in every view of the four-view layout
// (the object list open beside them, whose preview shows the first view's own colour): what
// OK would save of the background stays as the project had it.
TEST_F(KeptSettings, ViewHeaderMenusLeaveTheScenesBackgroundAlone) {
    struct Choice {
        const char* name;
        bool cameraMenu;  // else the view menu
        UINT value;
    };
    const Choice kChoices[] = {
        {"camera: Top", true, 3},      {"camera: Front", true, 2},  {"camera: Main Camera", true, 1},
        {"view: Front", false, 10512}, {"view: Top", false, 10520}, {"view: Frame All", false, 10522},
    };
    std::string before, changes;
    int32_t chosen = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(15);  // the object list, open behind the views
        frames.ShowPanel(1);
        setupinput::PumpAll();
        Panel3D().PostNotify(Drav3DPanel::kViewCountMenuId, 4, qvEvent::kOther);
        setupinput::PumpAll();
        before = BackgroundLines();
        for (int32_t view = 0; view < 4; ++view) {
            DravSceneView* shown = Panel3D().View(view);
            if (shown == nullptr || shown->GetTopMenu() == nullptr) continue;
            for (const Choice& choice : kChoices) {
                DravSceneViewTopMenu& strip = *shown->GetTopMenu();
                qvMenu& menu = choice.cameraMenu ? *strip.CameraMenu() : *strip.ViewMenu();
                if (!setupinput::ClickMenuAndChoose(menu, choice.value)) continue;
                ++chosen;
                setupinput::PumpAll();
                const std::string after = BackgroundLines();
                if (after != before)
                    changes += "view " + std::to_string(view) + ", " + choice.name + ": " + after + "\n";
            }
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    DefaultHeadlessUIServices().RunClockOn();
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_FALSE(before.empty()) << "the project says how its background looks";
    EXPECT_GE(chosen, int32_t(std::size(kChoices))) << "the menus opened";
    EXPECT_EQ(changes, "") << "was:\n" << before;
}

// A change of the background on the tool shelf (a colour from the swatch's dialog, the image
// switch), of a render overlay or the anti-aliasing, or of the wind in the forces panel (a
// slider dragged): one undo step; Edit > Undo gives back the saved lines from before, Redo
// those from after.
TEST_F(KeptSettings, ASavedSettingChangeIsOneUndoStep) {
    struct Case {
        const char* name;
        int32_t panel;                   // shown first
        std::function<void()> change;    // the person's gesture
        std::function<std::string()> saved;
    };
    const auto chooser = [] { return Panel3D().BackgroundChooser(); };
    const auto forces = [] { return dynamic_cast<DravForcesPanel*>(GetApp()->GetFrameManager()->GetPanel(13)); };
    // A forces slider's thumb dragged from the middle of its track to an end.
    const auto dragSlider = [&](int32_t id, bool toRight) {
        qvWindow& slider = *setupinput::ChildWithId(*forces(), id);
        qvRect local;
        slider.GetLocalBounds(local);
        const int y = local.GetHeight() - 4;
        setupinput::DragBetween(setupinput::ScreenPoint(slider, local.GetWidth() / 2, y),
                                setupinput::ScreenPoint(slider, toRight ? local.GetWidth() - 6 : 8, y));
    };
    const Case kCases[] = {
        {"a colour from the swatch's dialog", 1,
         [&] {
             QueueDialogScript([](HWND dialog) {
                 ClickDialogButton(dialog, kFirstBasicColorId + 47);  // black
                 ClickDialogButton(dialog, IDOK);
             });
             setupinput::ClickMiddleOf(*setupinput::ChildWithId(*chooser(), qvBackgroundChooser::kSwatch));
         },
         BackgroundLines},
        {"the image switch", 1, [&] { setupinput::ClickMiddleOf(*setupinput::ChildWithId(*chooser(), qvBackgroundChooser::kImageOn)); },
         BackgroundLines},
        {"Alpha Checkers from the overlay menu", 1,
         [] { setupinput::ClickMenuAndChoose(*Panel3D().GridMenu(), 10004); }, RenderLines},
        {"Action Safe from the overlay menu", 1, [] { setupinput::ClickMenuAndChoose(*Panel3D().GridMenu(), 10005); },
         RenderLines},
        {"an anti-aliasing level", 0,
         [] {
             auto* output = dynamic_cast<DravOutputPanel*>(GetApp()->GetFrameManager()->GetPanel(0));
             ASSERT_NE(output, nullptr);
             setupinput::ClickMenuAndChoose(*output->AntiAliasMenu(), 2);  // 2x2
         },
         RenderLines},
        {"the wind speed slider dragged", 13, [&] { dragSlider(DravForcesPanel::kSpeedSliderId, true); }, ForcesLines},
        {"the wind angle slider dragged", 13, [&] { dragSlider(DravForcesPanel::kAngleSliderId, false); }, ForcesLines},
        {"the wind direction ball dragged", 13,
         [&] {
             qvWindow& ball = *setupinput::ChildWithId(*forces(), DravForcesPanel::kDirectionBallId);
             qvRect local;
             ball.GetLocalBounds(local);
             const int x = local.GetWidth() / 2, y = local.GetHeight() / 2;
             setupinput::DragBetween(setupinput::ScreenPoint(ball, x, y), setupinput::ScreenPoint(ball, x + 15, y - 10));
         },
         ForcesLines},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string before, after, undone, redone;
        int32_t undoBefore = -1, undoAfter = -1, redoCount = -1;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            DravFrameManager& frames = *GetApp()->GetFrameManager();
            frames.ShowPanel(c.panel);
            setupinput::PumpAll();
            if (c.panel == 1) ASSERT_NE(chooser(), nullptr);
            if (c.panel == 13) ASSERT_NE(forces(), nullptr);
            before = c.saved();
            Scene().GetUndoState(undoBefore, redoCount);
            c.change();
            setupinput::PumpAll();
            after = c.saved();
            Scene().GetUndoState(undoAfter, redoCount);
            ChooseEditCommand(2001);
            undone = c.saved();
            ChooseEditCommand(2002);
            redone = c.saved();
            frame.PostNotify(1, 0, qvEvent::kOther);
        });
        DefaultHeadlessUIServices().RunClockOn();
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        ASSERT_NE(before, after) << "the gesture changes what OK would save";
        EXPECT_EQ(undoAfter, undoBefore + 1) << "one step";
        EXPECT_EQ(undone, before) << "Edit > Undo";
        EXPECT_EQ(redone, after) << "Edit > Redo";
    }
}

// A click and a double click on each object's row in the Object List, with the material docks
// open (they show the selected object's materials): no object gains a material stack it did
// not have, and nothing else saved changes but what is selected.
TEST_F(KeptSettings, AClickOnAnObjectListRowChangesNothingSaved) {
    std::string before, changes;
    int32_t clicked = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(7);   // the material docks
        frames.ShowPanel(15);  // the object list
        setupinput::PumpAll();
        auto* list = dynamic_cast<DravObjectListPanel*>(frames.GetPanel(15));
        ASSERT_NE(list, nullptr);
        before = SavedLines({"begin"});
        for (int32_t i = 0; i < Scene().ObjectCount(); ++i) {
            Object* object = Scene().GetObject(i);
            for (const bool twice : {false, true}) {
                DravLayer* row = list->LayerList()->FindRowOfMember(object);
                if (row == nullptr || row->IsHidden()) continue;
                qvRect local;
                row->GetLocalBounds(local);
                const POINT at = setupinput::ScreenPoint(*row, row->NameAreaLeft() + 30, local.GetHeight() / 2);
                setupinput::ClickAt(at);
                if (twice) {  // the second press at once: a double click
                    SimulateMouse(MouseAction::LeftDown, at.x, at.y);
                    SimulateMouse(MouseAction::LeftUp, at.x, at.y);
                    setupinput::PumpAll();
                }
                ++clicked;
                // A double click may open a name field or a dialog: Escape leaves either.
                SimulateKeyStroke(VK_ESCAPE);
                setupinput::PumpAll();
                const std::string after = SavedLines({"begin"});
                if (after != before)
                    changes += std::string(object->GetName()) + (twice ? " (double click)" : "") + "\n";
            }
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    DefaultHeadlessUIServices().RunClockOn();
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_GT(clicked, 0) << "the list shows rows";
    EXPECT_EQ(changes, "") << "the blocks the project held:\n" << before;
}

}  // namespace
