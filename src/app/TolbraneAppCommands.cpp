// The Set-Up Window's menu commands and the enabling of their entries.

#include "app/TolbraneApp.h"

#include "app/DravSceneManager.h"
#include "app/SceneClipboard.h"
#include "app/SetupWindowHooks.h"
#include "managers/DravFrameManager.h"
#include "managers/DravObjectManager.h"
#include "scene/SceneX.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvFilePath.h"
#include "toolkit/qvFrameWindow.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/qvPanel.h"
#include "toolkit/qvWindow.h"
#include "toolkit/controls/qvMenu.h"
#include "foundation/AttentionMessage.h"

// The project type of the file dialogs ("*.qvp;*.qva").

// Panel commands arrive as if the panel's own control had been used.
static constexpr int32_t kPanelNotifyKind = 22;

// Looks the panel up on every call, so a command for a panel that is not there, or sent before the
// frame manager exists, is dropped without a message.
static void NotifyPanel(const TolbraneApp& app, int32_t panel, int32_t id, int32_t value) {
    DravFrameManager* frames = app.GetFrameManager();
    qvPanelChild* target = frames != nullptr ? frames->GetPanel(panel) : nullptr;
    if (target != nullptr) target->PostNotify(id, value, kPanelNotifyKind);
}

// The focused window when it takes edit commands, else none.
static qvWindow* EditTarget() {
    qvWindow* focus = GetFocusWindow();
    return focus != nullptr && focus->TakesEditCommands() ? focus : nullptr;
}

// The ids are the File menu's entry numbers, and an unknown one does nothing beyond stopping
// playback. setupHooks is used without a test here and in the edit, object and window commands, so
// it must be set before a command can arrive.
void TolbraneApp::DoFileCommand(int32_t id) {
    // A command never works on a scene that playback moves under it.
    setupHooks->StopTimelinePlayback();
    if (sceneManager == nullptr) return;
    switch (id) {
        case 1001:
            // AskToSaveScene comes before anything is changed; when it answers false the open
            // scene, the settings and projectPath all stay as they are. Opening a project and
            // quitting follow the same order.
            if (!AskToSaveScene()) return;
            sceneManager->SavePrefs();
            // A new project always opens (the default scene when the settings cannot be read).
            (void)sceneManager->OpenProject(nullptr, true, true, false, true, true, false);
            // The new project has no file yet. With the path empty, command 1010 opens nothing and
            // the save and open dialogs start from an empty path.
            projectPath.clear();
            return;
        case 1002:
            if (AskToSaveScene()) ChooseAndOpenProject();
            return;
        case 1006: {
            // Closes the floating window that has the keyboard focus.
            qvWindow* focus = GetFocusTopWindow();
            for (const auto& window : windows) {
                if (focus == nullptr || window->View() != focus) continue;
                // RemoveWindow changes the list this loop walks, so the method must return at once
                // and not step to the next element.
                RemoveWindow(window.get());
                return;
            }
            return;
        }
        case 1007:
        case 1008: SaveProjectAs(); return;
        case 1010:
            if (ShowAlert(nullptr,
                          "\rAre you sure you want to revert to the last saved scene?\r\rAny unsaved changes will be "
                          "lost.",
                          "Yes", "No", nullptr, 0, kAttentionCaption) != 1)
                return;
            // A project that cannot be read shows why, and the open scene is kept.
            if (!projectPath.empty())
                (void)sceneManager->OpenProject(projectPath.c_str(), true, true, false, true, true, false);
            return;
        case 1009:
            // The rendering windows of the list have no window of their own that could be
            // the active one, so the picture is never theirs to save.
            ShowAttentionMessage("\rA rendering window must be selected to save a picture.");
            return;
        case 1012: sceneManager->CollectFiles(true); return;
        case 1014: NotifyPanel(*this, 0, 1, 0); return;
        case 1018:
            if (!AskToSaveScene()) return;
            sceneManager->SavePrefs();
            QuitMessageLoop();
            return;
        default: return;
    }
}

// Cut, copy, paste and duplicate are offered first to the focused window that takes edit commands,
// such as a text being edited. Only when there is none, or it answers false, does the command go
// to the Set-Up Window through FrameEditCommand, so one key press never acts in both places.
void TolbraneApp::DoEditCommand(int32_t id) {
    setupHooks->StopTimelinePlayback();
    if (sceneManager == nullptr) return;
    switch (id) {
        case 2001: sceneManager->Undo(); return;
        case 2002: sceneManager->Redo(); return;
        case 2004:
        case 2005:
        case 2014: {
            qvWindow* target = EditTarget();
            const bool done = target != nullptr && (id == 2004   ? target->Cut()
                                                    : id == 2005 ? target->Copy()
                                                                 : target->Duplicate());
            if (!done) setupHooks->FrameEditCommand(id);
            return;
        }
        case 2006: {
            // Shift turns command 2006 into 2007, which skips the focused window and goes straight
            // to the Set-Up Window.
            if (IsShiftKeyDown()) {
                DoEditCommand(2007);
                return;
            }
            qvWindow* target = EditTarget();
            if (target == nullptr || !target->Paste()) setupHooks->FrameEditCommand(2006);
            return;
        }
        case 2007: setupHooks->FrameEditCommand(2007); return;
        case 2009: NotifyPanel(*this, 4, 10, 0); return;
        case 2010: NotifyPanel(*this, 4, 6, 0); return;
        case 2011: NotifyPanel(*this, 4, 7, 0); return;
        case 2012: NotifyPanel(*this, 1, 16, 0); return;
        // The three commands share control 2 of panel 4 and differ in the value sent. The values
        // do not follow the order of the ids: 2016 sends 1003 and 2017 sends 1002.
        case 2015: NotifyPanel(*this, 4, 2, 1001); return;
        case 2016: NotifyPanel(*this, 4, 2, 1003); return;
        case 2017: NotifyPanel(*this, 4, 2, 1002); return;
        case 2019: NotifyPanel(*this, 4, 11, 0); return;
        default: return;
    }
}

// Unlike the file and edit commands this does not need the scene manager: the work goes to a panel
// or to the object manager, and each is tested where it is used.
void TolbraneApp::DoObjectCommand(int32_t id) {
    setupHooks->StopTimelinePlayback();
    switch (id) {
        case 3001: NotifyPanel(*this, 4, 8, 0); return;
        case 3003:
            // The object panel makes the text when it is open; without it the object
            // manager opens the text dialog itself.
            if (frameManager != nullptr && frameManager->GetPanel(4) != nullptr)
                NotifyPanel(*this, 4, 3, 3);
            else if (objectManager != nullptr)
                objectManager->CreateTextObject(nullptr, false, 0);
            return;
        case 3004: NotifyPanel(*this, 4, 3, 4); return;
        case 3006:
        case 3007:
            if (objectManager != nullptr) objectManager->ImportImageObjects(id == 3007, false, nullptr);
            return;
        case 3009: NotifyPanel(*this, 4, 3, 1); return;
        default:
            // The ten ids map onto consecutive values of control 3, following on from the 1, 3 and
            // 4 sent above: 7001 sends 5 and 7010 sends 14.
            if (id >= 7001 && id <= 7010) NotifyPanel(*this, 4, 3, id - 6996);
            return;
    }
}

// The id gives a position in the Panels menu, not a panel number: 4003 is position 2, and
// DockedPanelNumberAt(2) names the panel to toggle. A negative number means there is no entry at
// that position. UpdateMenus counts the entries the same way, so the two must change together.
void TolbraneApp::DoPanelCommand(int32_t id) {
    if (frameManager == nullptr || id < 4001 || frameManager->DockedPanelNumberAt(id - 4001) < 0) return;
    frameManager->TogglePanel(frameManager->DockedPanelNumberAt(id - 4001));
}

// About and help are answered before playback is stopped, so opening them leaves a running
// timeline alone.
void TolbraneApp::DoWindowCommand(int32_t id) {
    if (id == 5001) {
        ShowAbout(0);
        return;
    }
    if (id == 5002) {
        ShowHelp(0);
        return;
    }
    setupHooks->StopTimelinePlayback();
    if (id == DravFrameManager::kTimelineWindowCommand) {
        if (frameManager != nullptr) frameManager->ToggleTimeline();
        return;
    }
    if (id == 5004) {
        if (frameManager != nullptr && frameManager->GetFrameWindow() != nullptr) {
            HWND handle = frameManager->GetFrameWindow()->GetNativeHandle();
            SetFocus(handle);
        }
        return;
    }
    // Entries from 5005 on stand for the window list in order, so 5007 is the window at index 2.
    // RenameWindow builds its ids with the same offset.
    Window* window = GetWindow(id - 5005);
    qvWindow* view = window != nullptr ? window->View() : nullptr;
    if (view == nullptr) return;
    SetFocus(view->GetNativeHandle());
    SetKeyboardFocusTo(view);
}

// These commands do not stop playback. Id 1016 has a number of the File range but is handled here,
// and DoFileCommand ignores it.
void TolbraneApp::DoHelpCommand(int32_t id) {
    if (id == 6001) ShowHelp(0);
    if (id == 1016 && sceneManager != nullptr) sceneManager->ShowPreferencesDialog();
    if (id == 6003) ShowAbout(0);
}

// A negative id refreshes everything. With any other id the entries are enabled just the same,
// only the panel marks are limited to that entry, and the result tells whether the command is
// enabled.
bool TolbraneApp::UpdateMenus(int32_t id) {
    const bool all = id < 0;
    qvFrameWindow* frame = frameManager != nullptr ? frameManager->GetFrameWindow() : nullptr;
    auto menu = [&](int32_t group) -> qvMenu* {
        return frameManager != nullptr ? static_cast<qvMenu*>(frameManager->BarMenu(group)) : nullptr;
    };
    qvMenu* fileMenu = menu(1000);
    qvMenu* editMenu = menu(2000);
    qvMenu* panelsMenu = menu(4000);
    qvMenu* windowMenu = menu(5000);
    setupHooks->StopTimelinePlayback();
    bool enabled = true;
    // The state of the asked command is noted even when its menu does not exist, so the answer
    // does not depend on the menu bar. A command that is not reached, such as 2004 without a frame
    // window, keeps the initial true.
    auto set = [&](qvMenu* target, int32_t command, bool on) {
        if (target != nullptr) target->EnableItem(command, on);
        if (command == id) enabled = on;
    };
    qvWindow* focusTop = GetFocusTopWindow();
    const bool floatingFocus = focusTop != nullptr && focusTop != frame;
    set(fileMenu, 1009, floatingFocus);
    set(fileMenu, 1006, floatingFocus);
    set(fileMenu, 1007, true);
    set(fileMenu, 1008, true);
    // Without a scene both counts stay 0, which turns undo and redo off.
    int32_t undoCount = 0;
    int32_t redoCount = 0;
    SceneX* scene = sceneManager != nullptr ? sceneManager->GetScene() : nullptr;
    if (scene != nullptr) scene->GetUndoState(undoCount, redoCount);
    set(editMenu, 2001, undoCount > 0);
    set(editMenu, 2002, redoCount > 0);
    if (frame != nullptr) {
        qvWindow* target = EditTarget();
        // The frame window stands in when no focused window takes edit commands, in step with
        // DoEditCommand, which then hands the command to the Set-Up Window.
        if (target == nullptr) target = frame;
        const bool canCopy = target->CanCopy();
        set(editMenu, 2004, canCopy);
        set(editMenu, 2005, canCopy);
        set(editMenu, 2006, target->CanPaste());
    }
    // Clear Background clears the 3D panel's background image.
    set(editMenu, 2012, SetupWindow().PanelShowsBackgroundImage());
    const bool selection = scene != nullptr && scene->SelectionCount() > 0;
    set(editMenu, 2009, selection);
    set(editMenu, 2014, selection);
    set(menu(3000), 3001, selection);
    if (windowMenu != nullptr) windowMenu->SelectIndex(0);
    if (frameManager != nullptr) {
        frameManager->MarkTimelineEntry();
        // The first negative panel number ends the list, so the positions must have no gaps.
        for (int32_t position = 0; frameManager->DockedPanelNumberAt(position) >= 0; ++position) {
            if (!all && id != 4001 + position) continue;
            if (panelsMenu == nullptr) continue;
            const bool shown = frameManager->IsPanelShown(frameManager->DockedPanelNumberAt(position));
            panelsMenu->SetItemMarks(4001 + position, false, false, shown);
            // The entries' own checks are what the menu shows (the Panels entries follow
            // the panels' order, one entry per position).
            panelsMenu->SetItemFlag(position, shown);
        }
    }
    // These are exactly the ids passed to set above. A command newly given to set needs a case
    // here too, or its state is lost and the answer is true.
    switch (id) {
        case 1006: case 1007: case 1008: case 1009: case 2001: case 2002: case 2004: case 2005: case 2006:
        case 2009: case 2012: case 2014: case 3001: return enabled;
        default: return true;
    }
}

// Rebuilds the Window menu from the current state; before the frame window exists there is nothing
// to rebuild.
void TolbraneApp::SyncRedrawList() {
    if (frameManager != nullptr && frameManager->GetFrameWindow() != nullptr) frameManager->RebuildWindowMenu();
}

// The window's place in the list gives its menu id, so the third window has 5007. A window that is
// not in the list keeps its title, though the menu is still rebuilt.
void TolbraneApp::RenameWindow(Window* window, const char* title) {
    if (window == nullptr || title == nullptr) return;
    for (int32_t i = 0; i < WindowCount(); ++i)
        if (GetWindow(i) == window) SetWindowTitle(window, 5005 + i, title);
    SyncRedrawList();
}

void TolbraneApp::SetWindowTitle(Window* window, int32_t menuId, const char* title) {
    if (window == nullptr || title == nullptr) return;
    qvWindow* view = window->View();
    // A view whose native window is already gone stops the whole change, so the record, the view
    // and the menu entry do not end up with different titles. A window without a view still gets
    // its title and entry.
    if (view != nullptr && !IsWindow(view->GetNativeHandle())) return;
    window->SetTitle(title);
    if (view != nullptr) view->SetTitle(title);
    if (menuId < 5004 || frameManager == nullptr) return;
    if (auto* menu = static_cast<qvMenu*>(frameManager->BarMenu(5000)); menu != nullptr)
        menu->SetTextOfValue(menuId, title);
}

// A result of -1 from SaveProject is turned into 0, so -1 from this method means only that there
// is no scene manager. Other results are passed on.
int TolbraneApp::SaveProjectAs() {
    if (sceneManager == nullptr) return -1;
    qvFileSpec spec(projectPath.c_str());
    const int result = sceneManager->SaveProject(spec, true, false);
    return result == -1 ? 0 : result;
}

int TolbraneApp::ChooseAndOpenProject() {
    if (sceneManager == nullptr) return -1;
    qvFileSpec spec(projectPath.c_str());
    if (!sceneManager->ChooseAndOpenProject(spec, false)) return spec.GetPath()[0] != '\0' ? -1 : 0;
    // The path is replaced only after the project has opened. A failed or abandoned choice leaves
    // it on the earlier project, which is the one command 1010 goes back to.
    projectPath = spec.GetPath();
    return 0;
}
