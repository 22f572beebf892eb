// A sweep of the whole Set-Up Window: every menu item of every menu it shows (menu bar, panel
// menus, view header menus, the timeline's command menus), the keys of its shortcuts, every
// panel control (buttons, check boxes, tabs, typed values, slider drags) and gestures in the
// views, the drawing window and the timeline, each given as a person gives it, through the
// window system's hit testing, on a project with an animated text, a second text made with
// Ctrl+T, a light casting shadows and a group (a camera track when asked for).
// After each action:
//   undo     what OK would save changed: Edit > Undo gives back the bytes from before, Redo the
//            bytes from after; only a view's own camera moved (a camera tool in a side view, a
//            view header's command): its one step gives the view back the same way; nothing
//            changed: the undo list is left alone; Edit > Undo or Redo given as the action
//            (menu or keys) is no edit: it moves one step and gives back the work from before
//            or after that step, where the sweep saw it taken, or moves none and changes nothing;
//   reopen   (after each batch) what OK saved, reopened, saves the same bytes and evaluates
//            the same (world transforms at the first, a middle and the last frame; cameras);
//   display  (after each batch) the open windows' rows and values equal a fresh window's;
//   reach    a click at the centre of every visible, enabled control reaches that control;
//   letters  every character of a text still hangs under its text.
//
// The commands are found by walking the windows, not from a list, so new ones are swept too.
// Each run sweeps a seeded share of them; TOLB_SWEEP_SEED=n replays a run (each line names
// the action's number and how many were offered; the sweep works in folders of its own and
// stops a timeline it set playing where it started, so that the seed alone draws the actions;
// a random preset seeded by the clock can still part two runs), TOLB_SWEEP_ALL=1
// sweeps every command the window offers (its long mode; TOLB_SWEEP_MINUTES=n bounds it) and
// TOLB_SWEEP_ACTIONS=n sets the share (TOLB_SWEEP_DUMP=folder keeps both texts of each
// reopening that saves other bytes, as compared, with the saved text whole to be opened
// again, both evaluations of one that plays otherwise, and both displays of one that shows
// otherwise). A crash, a hang or a sanitizer report always fails the
// run; the other findings are printed, and fail it with TOLB_SWEEP_STRICT=1 (until the faults
// found so far are mended, a short run in CI would fail by the seed it draws).
#include "SavedWorkText.h"
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"

#include "ProjectWriteBack.h"

#include "ui/controls/DravLayer.h"
#include "ui/controls/DravLayerList.h"
#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravTrackControl.h"
#include "ui/controls/DravTrackSegmentControl.h"
#include "ui/dialogs/DravLensDialog.h"
#include "ui/dialogs/DravTextDialog.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravLightPanel.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "extrude/ObjectX.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "scene/CameraX.h"
#include "scene/SceneX.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/qvControl.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPanel.h"
#include "toolkit/qvScrollbar.h"
#include "toolkit/qvWindow.h"

#include "support/TestSupport.h"

#include "platform/HostInData.h"
#include "platform/UIServices.h"
#include "platform/Win32Screen.h"
#include "platform/win/Win32CommonDialogs.h"
#include "platform/win/Win32Dialogs.h"
#include "platform/win/Win32Menus.h"
#include "platform/win/Win32Windows.h"
#include "platform/win/WindowInput.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Serves the messages waiting, but not forever: a playing timeline posts its next frame as
// it draws one (the sweep stops it after each action).
void PumpAll() {
    MSG m;
    for (int served = 0; served < 500 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++served) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// ---- What the run asks for -------------------------------------------------------------------

long EnvNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != nullptr && *end == '\0' && value >= 0 ? value : fallback;
}

struct SweepRun {
    unsigned seed = 0;
    bool all = false;     // every command the window offers
    long actions = 0;     // the share of a short run
    long batch = 0;       // actions between two reopenings
    long limit = 0;       // a long run stops here at the latest
    long minutes = 0;     // or after this long (0: no bound)
    bool strict = false;  // findings not listed as known fail the test
};

SweepRun RunFromEnvironment() {
    SweepRun run;
    const long fallbackSeed = long(std::chrono::system_clock::now().time_since_epoch().count() % 1000000);
    run.seed = unsigned(EnvNumber("TOLB_SWEEP_SEED", fallbackSeed));
    run.all = EnvNumber("TOLB_SWEEP_ALL", 0) != 0;
    run.actions = EnvNumber("TOLB_SWEEP_ACTIONS", 6);
    run.batch = EnvNumber("TOLB_SWEEP_BATCH", run.all ? 12 : 8);
    run.limit = EnvNumber("TOLB_SWEEP_LIMIT", 4000);
    run.minutes = EnvNumber("TOLB_SWEEP_MINUTES", 0);
    run.strict = EnvNumber("TOLB_SWEEP_STRICT", 0) != 0;
    return run;
}

// ---- Findings ---------------------------------------------------------------------------------

/// A fault the sweep finds that is known and being mended elsewhere: reported, not failed on.
/// An entry matches a finding whose check is `check` and whose text holds `fragment`; the
/// integrator removes an entry once its mend lands.
struct KnownOpen {
    const char* check;
    const char* fragment;
    const char* issue;
};

const KnownOpen kKnownOpen[] = {
    // Controls inside group frames take no click: the frame is hit instead.
    {"reach", "under qvGroupFrame", "issue 93 item 1"},
};

/// Actions the sweep leaves out while a crash they cause is being mended (a crash ends the run,
/// and with it every check after it): reported as known, not given.
const std::vector<KnownOpen> kLeftOut = {};

const KnownOpen* LeftOut(const std::string& label) {
    for (const KnownOpen& known : kLeftOut)
        if (label.find(known.fragment) != std::string::npos) return &known;
    return nullptr;
}

struct Finding {
    std::string check;
    std::string action;
    std::string detail;
};

const KnownOpen* KnownFor(const Finding& finding) {
    for (const KnownOpen& known : kKnownOpen) {
        if (finding.check != known.check) continue;
        if ((finding.action + " " + finding.detail).find(known.fragment) != std::string::npos) return &known;
    }
    return nullptr;
}

// ---- The window tree --------------------------------------------------------------------------

std::vector<qvWindow*> ChildrenOf(qvWindow& window) {
    std::vector<qvWindow*> children;
    window.ForEachChild([](qvWindow* child, void* data) { static_cast<std::vector<qvWindow*>*>(data)->push_back(child); },
                        &children);
    return children;
}

/// The toolkit's top-level windows of the session, shown, in title order.
std::vector<qvWindow*> TopWindows() {
    std::vector<HWND> handles;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&handles));
    std::vector<qvWindow*> tops;
    for (HWND handle : handles) {
        if (!IsWindowVisible(handle)) continue;
        if (qvWindow* window = WindowObjectOf(handle)) tops.push_back(window);
    }
    std::stable_sort(tops.begin(), tops.end(), [](qvWindow* a, qvWindow* b) {
        return std::string(a->GetTitle() != nullptr ? a->GetTitle() : "") <
               std::string(b->GetTitle() != nullptr ? b->GetTitle() : "");
    });
    return tops;
}

/// A shown window with its place in the tree: the path names it again in another window of
/// the same layout (type, id and rank among like siblings at each level).
struct Placed {
    qvWindow* window = nullptr;
    std::string path;
    RECT screen{};
};

bool Visible(qvWindow& window) {
    HWND handle = window.GetNativeHandle();
    return handle != nullptr && IsWindowVisible(handle) && !window.IsHidden();
}

// A child's rank counts its hidden like siblings too: a timeline hides a segment scrolled out
// of its rows where a fresh one only places it out of sight, and the segments after it keep
// their names in both.
void Walk(qvWindow& window, const std::string& path, std::vector<Placed>& out) {
    std::map<std::string, int> ranks;
    for (qvWindow* child : ChildrenOf(window)) {
        if (child == nullptr) continue;
        const std::string kind = std::string(child->GetTypeName()) + "#" + std::to_string(child->GetId());
        const int rank = ranks[kind]++;
        if (!Visible(*child)) continue;
        const std::string childPath = path + "/" + kind + "." + std::to_string(rank);
        Placed placed;
        placed.window = child;
        placed.path = childPath;
        GetWindowRect(child->GetNativeHandle(), &placed.screen);
        out.push_back(placed);
        Walk(*child, childPath, out);
    }
}

std::vector<Placed> ShownWindows() {
    std::vector<Placed> out;
    for (qvWindow* top : TopWindows()) {
        const std::string path = std::string(top->GetTypeName()) + "[" + (top->GetTitle() != nullptr ? top->GetTitle() : "") + "]";
        Walk(*top, path, out);
    }
    return out;
}

bool Enabled(qvWindow& window) {
    auto* control = dynamic_cast<qvControl*>(&window);
    return (control == nullptr || !control->IsDisabled()) && IsWindowEnabled(window.GetNativeHandle());
}

// Whether the window's centre lies inside every window above it (a control scrolled or
// clipped out of its panel shows no centre to click).
bool CentreInsideAncestors(const Placed& placed) {
    const POINT centre{(placed.screen.left + placed.screen.right) / 2, (placed.screen.top + placed.screen.bottom) / 2};
    for (HWND up = GetParent(placed.window->GetNativeHandle()); up != nullptr; up = GetParent(up)) {
        RECT r{};
        GetWindowRect(up, &r);
        if (centre.x < r.left || centre.x >= r.right || centre.y < r.top || centre.y >= r.bottom) return false;
    }
    return centre.x >= 0 && centre.y >= 0 && centre.x < GetSystemMetrics(SM_CXSCREEN) &&
           centre.y < GetSystemMetrics(SM_CYSCREEN);
}

// ---- The mouse --------------------------------------------------------------------------------

// Each gesture starts a second after the last, so that no two clicks make a double click, and
// the clock then runs on: a dialog the gesture opens starts its script on a timer.
void StepClock() {
    DefaultHeadlessUIServices().AdvanceTickCount(1000);
    DefaultHeadlessUIServices().RunClockOn();
}

void ClickAt(POINT at) {
    StepClock();
    SimulateMouse(MouseAction::Move, at.x, at.y);
    SimulateMouse(MouseAction::LeftDown, at.x, at.y);
    PumpAll();
    SimulateMouse(MouseAction::LeftUp, at.x, at.y);
    PumpAll();
}

void DragBetween(POINT from, POINT to) {
    StepClock();
    SimulateMouse(MouseAction::Move, from.x, from.y);
    SimulateMouse(MouseAction::LeftDown, from.x, from.y);
    PumpAll();
    for (int step = 0; step <= 4; ++step) {
        const int x = step == 0 ? from.x + 1 : from.x + (to.x - from.x) * step / 4;
        const int y = step == 0 ? from.y + 1 : from.y + (to.y - from.y) * step / 4;
        SimulateMouse(MouseAction::Move, x, y);
        PumpAll();
    }
    SimulateMouse(MouseAction::LeftUp, to.x, to.y);
    PumpAll();
}

// ---- Menus ------------------------------------------------------------------------------------

struct MenuEntry {
    UINT command = 0;
    std::string text;
};

void CollectEntries(HMENU menu, const std::string& prefix, std::vector<MenuEntry>& out) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[256] = {};
        GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
        const UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
        if (state == UINT(-1) || (state & MF_SEPARATOR)) continue;
        if (state & MF_POPUP) {
            if (HMENU sub = GetSubMenu(menu, i)) CollectEntries(sub, prefix + text + " > ", out);
            continue;
        }
        out.push_back({GetMenuItemID(menu, i), prefix + text});
    }
}

/// The entries the menu's pop-up offers when it opens (sub-menus' entries included).
std::vector<MenuEntry> EntriesOf(qvMenu& menu) {
    std::vector<MenuEntry> entries;
    HMENU popup = menu.BuildPopupMenu(menu.GetSelectedValue(), true, false);
    if (popup == nullptr) return entries;
    CollectEntries(popup, "", entries);
    DestroyMenu(popup);
    return entries;
}

POINT CentreOf(qvWindow& window) {
    RECT r{};
    GetWindowRect(window.GetNativeHandle(), &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

/// Presses the menu with the mouse and picks the entry from its pop-up.
void ChooseFromMenu(qvMenu& menu, UINT command) {
    QueueMenuChoice(command);
    ClickAt(CentreOf(menu));
    ClearMenuScripts();
    PumpAll();
}

/// Finds a shown menu offering an entry whose text starts with `text` and picks it.
bool ChooseMenuText(const std::string& text) {
    for (const Placed& placed : ShownWindows()) {
        auto* menu = dynamic_cast<qvMenu*>(placed.window);
        if (menu == nullptr) continue;
        for (const MenuEntry& entry : EntriesOf(*menu)) {
            const std::string& whole = entry.text;
            const size_t last = whole.rfind(" > ");
            const std::string own = last == std::string::npos ? whole : whole.substr(last + 3);
            if (own.compare(0, text.size(), text) != 0) continue;
            ChooseFromMenu(*menu, entry.command);
            return true;
        }
    }
    return false;
}

qvMenu& BarMenu(int32_t group) { return *static_cast<qvMenu*>(GetApp()->GetFrameManager()->BarMenu(group)); }

// ---- Keys -------------------------------------------------------------------------------------

enum Mods { kPlain = 0, kCtrl = 1, kShift = 2, kAlt = 4 };

void PressKey(int virtualKey, int mods) {
    if (mods & kCtrl) SimulateKey(VK_CONTROL, true);
    if (mods & kShift) SimulateKey(VK_SHIFT, true);
    if (mods & kAlt) SimulateKey(VK_MENU, true);
    PumpAll();
    SimulateKeyStroke(virtualKey);
    PumpAll();
    if (mods & kAlt) SimulateKey(VK_MENU, false);
    if (mods & kShift) SimulateKey(VK_SHIFT, false);
    if (mods & kCtrl) SimulateKey(VK_CONTROL, false);
    PumpAll();
}

std::string KeyName(int virtualKey, int mods) {
    std::string name = std::string(mods & kCtrl ? "Ctrl+" : "") + (mods & kShift ? "Shift+" : "") + (mods & kAlt ? "Alt+" : "");
    static const std::map<int, const char*> kNames = {
        {VK_DELETE, "Delete"}, {VK_BACK, "Backspace"}, {VK_HOME, "Home"}, {VK_END, "End"},  {VK_LEFT, "Left"},
        {VK_RIGHT, "Right"},   {VK_UP, "Up"},          {VK_DOWN, "Down"}, {VK_SPACE, "Space"}, {VK_ESCAPE, "Escape"},
        {VK_TAB, "Tab"},       {VK_RETURN, "Return"},  {VK_OEM_COMMA, ","}};
    const auto found = kNames.find(virtualKey);
    if (found != kNames.end()) return name + found->second;
    return name + char(virtualKey);
}

/// The shortcuts the menus show ("Undo      Ctrl+Z"): read from every shown menu's entries.
void ShortcutsOfMenus(std::set<std::pair<int, int>>& keys) {
    for (const Placed& placed : ShownWindows()) {
        auto* menu = dynamic_cast<qvMenu*>(placed.window);
        if (menu == nullptr) continue;
        for (const MenuEntry& entry : EntriesOf(*menu)) {
            const size_t at = entry.text.find("Ctrl+");
            if (at == std::string::npos) continue;
            std::string rest = entry.text.substr(at + 5);
            int mods = kCtrl;
            if (rest.rfind("Shift+", 0) == 0) {
                mods |= kShift;
                rest = rest.substr(6);
            }
            if (rest.empty()) continue;
            const char letter = char(std::toupper(static_cast<unsigned char>(rest[0])));
            if (std::isalnum(static_cast<unsigned char>(letter))) keys.insert({letter, mods});
        }
    }
}

// The window's keys that no menu entry shows: the tools' and modes' letters, the timeline's
// keys, nudges and the workspace keys.
constexpr std::pair<int, int> kPlainKeys[] = {
    {'C', kPlain},          {'L', kPlain},          {'O', kPlain},          {'D', kPlain},
    {'M', kPlain},          {'R', kPlain},          {'S', kPlain},          {'T', kPlain},
    {'V', kPlain},          {'Z', kPlain},          {VK_DELETE, kPlain},    {VK_DELETE, kAlt},
    {VK_BACK, kPlain},      {VK_HOME, kPlain},      {VK_HOME, kAlt},        {VK_HOME, kAlt | kShift},
    {VK_LEFT, kPlain},      {VK_RIGHT, kPlain},     {VK_UP, kPlain},        {VK_DOWN, kPlain},
    {VK_LEFT, kAlt},        {VK_RIGHT, kAlt},       {VK_RIGHT, kAlt | kShift}, {VK_LEFT, kCtrl},
    {VK_RIGHT, kCtrl},      {VK_RIGHT, kCtrl | kShift}, {VK_SPACE, kPlain}, {VK_ESCAPE, kPlain},
    {VK_TAB, kPlain},       {'1', kCtrl},           {'2', kCtrl},           {'3', kCtrl},
    {'G', kCtrl | kShift},  {'P', kCtrl | kShift},  {'R', kCtrl | kAlt},    {'Y', kCtrl},
    {'Z', kCtrl | kShift},  {VK_OEM_COMMA, kCtrl},
};

// ---- Actions ----------------------------------------------------------------------------------

enum class Gesture { Click, DoubleClick, ShiftClick, Drag, MenuItem, Type, Key };

struct Action {
    Gesture gesture = Gesture::Click;
    std::string path;     // the window, by its place in the tree
    UINT command = 0;     // a menu entry
    int key = 0, mods = 0;
    std::string label;    // how the report names it

    std::string Id() const { return label; }
};

// Whether a window is one the sweep clicks into with the gestures of a view (the scene views,
// the drawing canvas, the timeline's rows and segments, the object list's rows).
bool TakesGestures(qvWindow& window, const std::vector<qvWindow*>& children) {
    if (dynamic_cast<qvMenu*>(&window) != nullptr) return false;
    const std::string type = window.GetTypeName();
    for (const char* kind : {"View", "Canvas", "Track", "Segment", "Layer", "Timeline", "Swatch", "Ruler"})
        if (type.find(kind) != std::string::npos) return true;
    return children.empty() && dynamic_cast<qvControl*>(&window) != nullptr;
}

// The session-ending controls are left to the sweep's own OK: the bar's OK and Cancel.
bool EndsSession(const Placed& placed) {
    auto* button = dynamic_cast<qvButton*>(placed.window);
    if (button == nullptr || placed.window->GetParent() == nullptr) return false;
    if (dynamic_cast<DravFrameWindow*>(placed.window->GetParent()) == nullptr) return false;
    return placed.window->GetId() == 0 || placed.window->GetId() == 1;
}

std::vector<Action> OfferedActions() {
    std::vector<Action> actions;
    for (const Placed& placed : ShownWindows()) {
        qvWindow& window = *placed.window;
        if (!Enabled(window) || EndsSession(placed) || !CentreInsideAncestors(placed)) continue;
        if (placed.screen.right - placed.screen.left < 3 || placed.screen.bottom - placed.screen.top < 3) continue;
        const std::string type = window.GetTypeName();
        const char* title = window.GetTitle() != nullptr ? window.GetTitle() : "";
        const std::string name = placed.path + (*title != '\0' ? std::string(" \"") + title + "\"" : "");
        auto add = [&](Gesture gesture, const std::string& what, UINT command = 0) {
            Action action;
            action.gesture = gesture;
            action.path = placed.path;
            action.command = command;
            action.label = what + " " + name;
            actions.push_back(action);
        };
        if (auto* menu = dynamic_cast<qvMenu*>(&window)) {
            for (const MenuEntry& entry : EntriesOf(*menu)) add(Gesture::MenuItem, "menu \"" + entry.text + "\" of", entry.command);
            continue;
        }
        if (dynamic_cast<qvEditField*>(&window) != nullptr) {
            add(Gesture::Type, "type 40 into");
            continue;
        }
        if (dynamic_cast<qvSlider*>(&window) != nullptr) {
            add(Gesture::Drag, "drag");
            continue;
        }
        if (dynamic_cast<qvButton*>(&window) != nullptr || dynamic_cast<qvCheckbox*>(&window) != nullptr ||
            type == "qvPictureButton" || type == "qvTabs") {
            add(Gesture::Click, "click");
            continue;
        }
        if (!TakesGestures(window, ChildrenOf(window))) continue;
        add(Gesture::Click, "click");
        add(Gesture::DoubleClick, "double click");
        add(Gesture::ShiftClick, "shift click");
        add(Gesture::Drag, "drag");
    }
    std::set<std::pair<int, int>> keys(std::begin(kPlainKeys), std::end(kPlainKeys));
    ShortcutsOfMenus(keys);
    // Ctrl+Return is OK; the menus show no such shortcut, but the sweep leaves it out on purpose.
    for (const auto& [key, mods] : keys) {
        Action action;
        action.gesture = Gesture::Key;
        action.key = key;
        action.mods = mods;
        action.label = "key " + KeyName(key, mods);
        actions.push_back(action);
    }
    return actions;
}

qvWindow* FindByPath(const std::string& path) {
    for (const Placed& placed : ShownWindows())
        if (placed.path == path) return placed.window;
    return nullptr;
}

void ReleaseEverything() {
    for (int key : {VK_CONTROL, VK_SHIFT, VK_MENU, VK_LBUTTON, VK_RBUTTON}) SetKeyStateDown(key, false);
    // A timeline set playing is stopped, as a person stops it before the next command.
    GetApp()->SetupWindow().StopTimelinePlayback();
    ClearMenuScripts();
    ClearDialogScripts();
    ClearLensDialogScripts();
    PumpAll();
}

// Gives the action as a person does; false when its window is no longer shown.
bool Perform(const Action& action) {
    if (action.gesture == Gesture::Key) {
        PressKey(action.key, action.mods);
        return true;
    }
    qvWindow* window = FindByPath(action.path);
    if (window == nullptr || !Enabled(*window)) return false;
    const POINT centre = CentreOf(*window);
    RECT r{};
    GetWindowRect(window->GetNativeHandle(), &r);
    // Prompts a command asks get a value, and so does the lens dialog; other dialogs without
    // a script are not shown.
    DefaultHeadlessUIServices().QueueTextAnswer("40");
    QueueLensDialogScript([](DravLensDialog& dialog) {
        dialog.Field().SetText("28");
        dialog.PostNotify(DravLensDialog::kOkId, 0, qvEvent::kCommand);
    });
    switch (action.gesture) {
        case Gesture::MenuItem: ChooseFromMenu(*static_cast<qvMenu*>(window), action.command); break;
        case Gesture::Click: ClickAt(centre); break;
        case Gesture::DoubleClick:
            ClickAt(centre);
            DefaultHeadlessUIServices().AdvanceTickCount(50);
            DefaultHeadlessUIServices().RunClockOn();
            SimulateMouse(MouseAction::LeftDown, centre.x, centre.y);
            PumpAll();
            SimulateMouse(MouseAction::LeftUp, centre.x, centre.y);
            PumpAll();
            break;
        case Gesture::ShiftClick:
            SetKeyStateDown(VK_SHIFT, true);
            ClickAt(centre);
            SetKeyStateDown(VK_SHIFT, false);
            break;
        case Gesture::Drag: {
            const int dx = std::max<int>(4, (r.right - r.left) / 5), dy = std::max<int>(2, (r.bottom - r.top) / 6);
            DragBetween(centre, POINT{std::min<int>(centre.x + dx, r.right - 2), std::min<int>(centre.y + dy, r.bottom - 2)});
            break;
        }
        case Gesture::Type:
            ClickAt(centre);
            PressKey(VK_END, kPlain);
            for (int i = 0; i < 12; ++i) PressKey(VK_BACK, kPlain);
            PressKey('4', kPlain);
            PressKey('0', kPlain);
            PressKey(VK_RETURN, kPlain);
            break;
        case Gesture::Key: break;
    }
    return true;
}

// ---- What OK saves, and what the window shows --------------------------------------------------

using savedwork::SavedText;
using savedwork::WorkText;

// What a reopening must save again. The Object List's preview camera frames the objects it
// shows each time its list of them changes while it fits itself, and the window's opening
// fills that list anew: where it stands is the preview's own framing, not the project's.
// The Light Editor's ball preview camera ("lighting_cam") is put back to its preset by every
// render and turned to look from the side of the camera of the view last clicked in, or of
// the main camera as the Light Editor shows itself: where it looks from is the preview's too.
// What is selected is saved and read back, but the effects window sets it on the host's road
// as it runs the window: after OK it selects the set the selection lies in, or nothing, and
// at its first run of an instance it selects each selected top-level member's descendants
// instead; the reopening shows that selection, not the one the window was left with. The
// window opens at the host's current time, not at the frame it was left at ("currFrame"), and
// a camera a view shows takes the shape of that view while the window is open ("aspect"; the
// window puts each camera's own aspect back as it closes, which the host's data keeps), and
// the objects stand where that frame places them (the check goes to the frame left first).
std::string ReopenedText(const std::string& text) {
    std::istringstream in(text);
    std::string out, skipUntil, previous, camera;
    double placed[3] = {0, 0, 0};  // the summed translates of the pose record being read
    for (std::string line; std::getline(in, line); previous = line) {
        if (!skipUntil.empty()) {
            if (line == skipUntil) skipUntil.clear();
            continue;
        }
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && previous.find("begin CameraX") != std::string::npos) camera = line.substr(first);
        if (first != std::string::npos && line.compare(first, std::string::npos, "end CameraX") == 0) camera.clear();
        if (first != std::string::npos && (line.compare(first, 9, "selected ") == 0 || line.compare(first, 10, "currFrame ") == 0))
            continue;
        if (first != std::string::npos && line.compare(first, 7, "aspect ") == 0 && !camera.empty()) continue;
        // A pose record's start and tweak translate count as their sum, where they place the
        // object: the window's opening takes the pose at the frame it opens at as its objects
        // stand there, its tweak going into its start.
        if (first != std::string::npos &&
            (line.compare(first, 15, "startTranslate ") == 0 || line.compare(first, 15, "tweakTranslate ") == 0)) {
            double xyz[3] = {0, 0, 0};
            if (std::sscanf(line.c_str() + first + 15, "%lf %lf %lf", &xyz[0], &xyz[1], &xyz[2]) == 3) {
                for (int i = 0; i < 3; ++i) placed[i] += xyz[i];
                continue;
            }
        }
        if (first != std::string::npos && line.compare(first, std::string::npos, "end AnimElementCache") == 0) {
            char sum[96];
            std::snprintf(sum, sizeof sum, "placedTranslate %g %g %g", placed[0], placed[1], placed[2]);
            out += line.substr(0, first) + " " + sum + "\n";
            placed[0] = placed[1] = placed[2] = 0;
        }
        if (first != std::string::npos &&
            (line.compare(first, std::string::npos, "name \"|ObjectPreviewCam\"") == 0 ||
             line.compare(first, std::string::npos, "name \"lighting_cam\"") == 0) &&
            previous.find("begin CameraX") != std::string::npos) {
            // The block's first line is already out: it is taken back.
            out.erase(out.size() - previous.size() - 1);
            skipUntil = previous.substr(0, previous.find("begin")) + "end CameraX";
            continue;
        }
        out += line;
        out += '\n';
    }
    return out;
}

// The timeline's visible range: a view setting Undo leaves be, except where a zoom or a scroll
// of the timeline's own bar takes its undo step for it (Edit > Undo gives the range back).
std::string VisibleRangeText(const std::string& text) {
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        const size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        if (line.compare(first, 17, "visibleFrameStart") == 0 || line.compare(first, 15, "visibleFrameEnd") == 0)
            out += line.substr(first) + '\n';
    }
    return out;
}

// The cameras the views show of their own ("|CamTop", the drawing window's canvas camera, the
// Material Splits view's "profile_cam"): saved with the project, and a camera tool's gesture
// or a view header's command on one takes an undo step that gives the view back. Their shape is the view's (left out), and the
// Object List's preview camera frames whatever the list shows, with no step (left out too).
// Each is placed by its aiming values (eye, target, tumbles): its node lines follow from
// them, written as read until a view draws the camera and so places it, which a drawing
// does at its own time (left out: the aiming values are the view).
std::string ViewCamerasText(const std::string& text) {
    std::istringstream in(text);
    std::string out, previous;
    bool inside = false;
    for (std::string line; std::getline(in, line); previous = line) {
        const size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        std::string trimmed = line.substr(first);
        const bool viewsOwn = (trimmed.rfind("name \"|", 0) == 0 && trimmed != "name \"|ObjectPreviewCam\"") ||
                              trimmed == "name \"profile_cam\"";
        if (!inside && viewsOwn && previous.find("begin CameraX") != std::string::npos)
            inside = true;
        if (!inside) continue;
        if (trimmed == "end CameraX") {
            inside = false;
            continue;
        }
        for (const char* derived : {"aspect ", "translate ", "rotate "})
            if (trimmed.rfind(derived, 0) == 0) trimmed.clear();
        if (!trimmed.empty()) out += trimmed + '\n';
    }
    return out;
}

int32_t UndoDepth() {
    int32_t undo = 0, redo = 0;
    Scene().GetUndoState(undo, redo);
    return undo;
}

// Edit > Undo and Redo, chosen from the Edit menu or by the keys it shows for them.
enum class UndoRoad { None, Undo, Redo };

UndoRoad UndoRoadOf(const Action& action) {
    constexpr UINT kUndoCommand = 2001, kRedoCommand = 2002;
    qvMenu& edit = BarMenu(2000);
    if (action.gesture == Gesture::MenuItem) {
        if (FindByPath(action.path) != &edit) return UndoRoad::None;
        if (action.command == kUndoCommand) return UndoRoad::Undo;
        return action.command == kRedoCommand ? UndoRoad::Redo : UndoRoad::None;
    }
    if (action.gesture != Gesture::Key || action.mods != kCtrl) return UndoRoad::None;
    for (const MenuEntry& entry : EntriesOf(edit)) {
        if (entry.command != kUndoCommand && entry.command != kRedoCommand) continue;
        const size_t at = entry.text.find("Ctrl+");
        if (at == std::string::npos || at + 5 >= entry.text.size()) continue;
        if (std::toupper(static_cast<unsigned char>(entry.text[at + 5])) != action.key) continue;
        return entry.command == kUndoCommand ? UndoRoad::Undo : UndoRoad::Redo;
    }
    return UndoRoad::None;
}

std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream sa(a), sb(b);
    std::string la, lb;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(sa, la));
        const bool moreB = static_cast<bool>(std::getline(sb, lb));
        if (!moreA && !moreB) return "(none)";
        if (!moreA || !moreB || la != lb)
            return "line " + std::to_string(line) + ": \"" + (moreA ? la : "(end)") + "\" / \"" + (moreB ? lb : "(end)") + "\"";
    }
}

/// Every object's world transform at the first, a middle and the last frame, and each
/// camera's projection and lens: how the scene plays.
std::string Evaluation() {
    DravTrackManager& tracks = *GetApp()->GetTrackManager();
    SceneX& scene = Scene();
    double last = 0;
    for (int32_t t = 0; t < tracks.TrackCount(); ++t)
        if (const AnimTrack* track = tracks.GetTrack(t))
            for (int32_t s = 0; s < track->SegmentCount(); ++s)
                last = std::max(last, double(track->GetSegment(s)->GetFrameEnd()));
    const double current = tracks.GetCurrentFrame();
    std::ostringstream out;
    out.precision(4);
    out << std::fixed;
    for (const double frame : {0.0, std::floor(last / 2), last}) {
        tracks.GoToFrame(frame, true, false, true);
        out << "frame " << frame << "\n";
        for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
            Object* object = scene.GetObject(i);
            if (object == nullptr) continue;
            const Matrix4& m = object->GetWorldMatrix();
            out << object->GetName();
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c) out << " " << (std::abs(m.m[r][c]) < 5e-5 ? 0.0 : m.m[r][c]);
            out << "\n";
        }
    }
    tracks.GoToFrame(current, true, false, true);
    for (int32_t i = 0; i < scene.CameraCount(); ++i)
        if (CameraX* camera = scene.GetCamera(i))
            out << camera->GetName() << " projection " << int(camera->GetProjection()) << " lens " << camera->GetLens() << "\n";
    return out.str();
}

/// Letters that no longer hang under their text: each character of a text stands under the
/// text's object, directly or through the groups the text's animation makes.
std::string StrayLetters() {
    SceneX& scene = Scene();
    std::string stray;
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        Object* letter = scene.GetObject(i);
        if (letter == nullptr || !IsTextCharObject(letter)) continue;
        const DAGNode* up = letter->GetParent();
        for (int depth = 0; up != nullptr && !IsTextObjectMember(up) && depth < 64; ++depth) up = up->GetParent();
        if (up != nullptr && IsTextObjectMember(up)) continue;
        const DAGNode* parent = letter->GetParent();
        stray += std::string(stray.empty() ? "" : ", ") + "\"" + letter->GetName() + "\" under \"" +
                 (parent != nullptr ? parent->GetName() : "") + "\"";
    }
    return stray;
}

// Whether any part of the window shows inside every window above it.
bool ShowsInsideAncestors(const Placed& placed) {
    const RECT& own = placed.screen;
    for (HWND up = GetParent(placed.window->GetNativeHandle()); up != nullptr; up = GetParent(up)) {
        RECT r{};
        GetWindowRect(up, &r);
        if (own.right <= r.left || own.left >= r.right || own.bottom <= r.top || own.top >= r.bottom) return false;
    }
    return true;
}

// Whether the window is one the display check leaves out, and why:
// - the panels that show the selection (Object Controls, Animation Controls): a segment's
//   selection is not saved, and the effects window sets the objects' as it runs the window;
// - a name field a double click opened in a row or a segment: it shows until the person
//   leaves it, and a fresh window opens without one;
// - the timeline's time field: the window opens at the host's current time.
bool LeftOutOfDisplay(qvWindow& window) {
    for (qvWindow* up = window.GetParent(); up != nullptr; up = up->GetParent()) {
        const std::string type = up->GetTypeName();
        if (type == "DravObjectPanel" || type == "DravAnimControlPanel") return true;
    }
    if (dynamic_cast<qvEditField*>(&window) == nullptr || window.GetParent() == nullptr) return false;
    const std::string parent = window.GetParent()->GetTypeName();
    return parent == "DravTrackSegmentControl" || parent == "DravLayer" || parent == "DravMultiTrackControl";
}

// How the display check names a window: by its place in the tree, but a timeline segment by
// its place in its row, which follows its track. A row keeps its segment controls as its
// segments came (a segment added by an edit is its last child); a fresh row makes them in the
// track's order: the order of the children shows nowhere.
std::string DisplayName(const Placed& placed) {
    auto* segment = dynamic_cast<DravTrackSegmentControl*>(placed.window);
    auto* row = segment != nullptr ? dynamic_cast<DravTrackControl*>(placed.window->GetParent()) : nullptr;
    if (row == nullptr) return placed.path;
    for (int32_t i = 0; i < row->GetSegmentCount(); ++i)
        if (row->GetSegment(i) == segment) return placed.path.substr(0, placed.path.rfind('/')) + "/segment " + std::to_string(i);
    return placed.path;
}

// How the display writes a slider's value, which the comparison reads back.
constexpr const char* kSliderValue = " = ~";

/// What the window shows: each shown window's place, kind, title and value, in the Object
/// List, the timeline and every open panel.
std::map<std::string, std::string> Display() {
    std::map<std::string, std::string> shown;
    for (const Placed& placed : ShownWindows()) {
        qvWindow& window = *placed.window;
        // A row scrolled out of its list is parked far off the screen, and a segment scrolled
        // out of the timeline lies outside its row: neither shows.
        if (placed.screen.left < -10000 || placed.screen.top < -10000 || !ShowsInsideAncestors(placed)) continue;
        if (LeftOutOfDisplay(window)) continue;
        // A timeline row draws its segments only: the name it was made with shows nowhere (the
        // object column beside it names the track, and is compared).
        const bool titleShown = window.GetTitle() != nullptr && dynamic_cast<DravTrackControl*>(&window) == nullptr;
        std::string value = titleShown ? window.GetTitle() : "";
        if (auto* field = dynamic_cast<qvEditField*>(&window)) value += " = " + field->GetText();
        // A scroll bar's thumb: where it stands and how far it reaches.
        if (auto* bar = dynamic_cast<qvScrollbar*>(&window))
            value += " = " + std::to_string(bar->GetPosition()) + " of " + std::to_string(bar->GetMaximum());
        // A row of the Object List or the timeline's column shows its member's name.
        if (auto* row = dynamic_cast<DravLayer*>(&window); row != nullptr && row->GetMember() != nullptr)
            value += std::string(" \"") + row->GetMember()->GetName() + "\"";
        if (auto* box = dynamic_cast<qvCheckbox*>(&window)) value += box->IsChecked() ? " [x]" : " [ ]";
        if (auto* slider = dynamic_cast<qvSlider*>(&window)) {
            char number[32];
            std::snprintf(number, sizeof number, "%.9g", double(slider->GetValue()));
            value += std::string(kSliderValue) + number;
        }
        // A command menu's label is the last command chosen from it, no value of the project.
        if (auto* menu = dynamic_cast<qvMenu*>(&window); menu != nullptr && !menu->IsCommandMenu()) value += " = " + menu->LabelText();
        const RECT& r = placed.screen;
        value += " @" + std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
                 std::to_string(r.bottom - r.top);
        shown[DisplayName(placed)] = value;
    }
    return shown;
}

// Two shown values are the same when they differ at most in a slider's number, by what the
// project's six significant digits take away: a slider at 44.92754 opens again at 44.9275, the
// same to the eye and to the render (a fixed number of digits still parts the two where
// rounding falls on either side, 44.928 and 44.927).
bool SameShown(const std::string& shown, const std::string& fresh) {
    if (shown == fresh) return true;
    const size_t at = shown.find(kSliderValue), freshAt = fresh.find(kSliderValue);
    if (at == std::string::npos || freshAt == std::string::npos || shown.compare(0, at, fresh, 0, freshAt) != 0) return false;
    const size_t skip = std::strlen(kSliderValue);
    char* end = nullptr;
    char* freshEnd = nullptr;
    const double a = std::strtod(shown.c_str() + at + skip, &end);
    const double b = std::strtod(fresh.c_str() + freshAt + skip, &freshEnd);
    if (std::strcmp(end, freshEnd) != 0) return false;
    return std::fabs(a - b) <= 1e-5 * std::max({std::fabs(a), std::fabs(b), 1.0});
}

// The same but for where the window stands, by a pixel at most each way. The 3D panel keeps
// where its views part as fractions in six significant digits and lays them out truncated: a
// divider dragged to a pixel can open a pixel before it.
bool SameWithinAPixel(const std::string& shown, const std::string& fresh) {
    const size_t at = shown.rfind(" @"), freshAt = fresh.rfind(" @");
    if (at == std::string::npos || freshAt == std::string::npos || shown.compare(0, at, fresh, 0, freshAt) != 0) return false;
    int a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
    if (std::sscanf(shown.c_str() + at, " @%d,%d %dx%d", &a[0], &a[1], &a[2], &a[3]) != 4 ||
        std::sscanf(fresh.c_str() + freshAt, " @%d,%d %dx%d", &b[0], &b[1], &b[2], &b[3]) != 4)
        return false;
    for (int i = 0; i < 4; ++i)
        if (std::abs(a[i] - b[i]) > 1) return false;
    return true;
}

std::string DisplayDifference(const std::map<std::string, std::string>& before,
                              const std::map<std::string, std::string>& fresh) {
    std::string out;
    int listed = 0;
    for (const auto& [path, value] : before) {
        const auto found = fresh.find(path);
        const std::string other = found == fresh.end() ? "(missing)" : found->second;
        if (found != fresh.end() && SameShown(value, other)) continue;
        if (found != fresh.end() && path.find("/DravMultiSceneView#") != std::string::npos && SameWithinAPixel(value, other))
            continue;
        if (listed++ < 4) out += "\n  " + path + ": " + value + " / fresh: " + other;
    }
    for (const auto& [path, value] : fresh) {
        if (before.count(path) != 0) continue;
        if (listed++ < 8) out += "\n  " + path + ": (missing) / fresh: " + value;
    }
    return out;
}

// What the window shows beside the project, which no project keeps, so a fresh window is put
// the same way before the two are compared (each is a person's view, not their work):
// - the selection: the effects window sets its own as it runs the window (see ReopenedText),
//   and cameras and lights are not saved selected, while the Material Docks show the first
//   selected member and its docks (what the selection then changes is only "selected" lines,
//   which the reopening's comparison leaves out);
// - the scroll bars of a panel (no panel's record holds them), of the Object List's rows (its
//   record keeps the preview, the shelf and the view sets) and of the timeline's rows downwards
//   (the timeline keeps no record). The timeline's sideways bar, its first frame, is saved with
//   the animation, and the swatch bins keep theirs: those stay compared.
struct ViewState {
    std::vector<std::string> selection;  // names, in selection order
    std::map<std::string, int32_t> scrolls;  // a scroll bar's place in the tree, and its position
};

std::map<std::string, qvScrollbar*> UnkeptScrollBars() {
    std::map<std::string, qvScrollbar*> bars;
    for (const Placed& placed : ShownWindows()) {
        auto* bar = dynamic_cast<qvScrollbar*>(placed.window);
        qvWindow* owner = bar != nullptr ? bar->GetParent() : nullptr;
        if (owner == nullptr) continue;
        if (dynamic_cast<qvPanel*>(owner) != nullptr || dynamic_cast<DravLayerList*>(owner) != nullptr ||
            (dynamic_cast<DravMultiTrackControl*>(owner) != nullptr && bar->IsVertical()))
            bars[placed.path] = bar;
    }
    return bars;
}

ViewState CurrentViewState() {
    ViewState state;
    SceneX& scene = Scene();
    for (int32_t i = 0; i < scene.SelectionCount(); ++i)
        if (const SceneMember* member = scene.GetSelected(i)) state.selection.emplace_back(member->GetName());
    for (const auto& [path, bar] : UnkeptScrollBars()) state.scrolls[path] = bar->GetPosition();
    return state;
}

// Selects as the person had, then scrolls each bar as they had left it (a scroll bar tells its
// owner its new position as a drag of its thumb does, and the owner lays its content out).
void PutViewState(const ViewState& state) {
    if (CurrentViewState().selection != state.selection) {
        SceneX& scene = Scene();
        scene.ClearSelection(false);
        for (const std::string& name : state.selection)
            if (SceneMember* member = scene.FindMember(name.c_str())) scene.AddToSelection(member, false, false, false);
        GetApp()->GetObjectManager()->SelectionChanged(true);
        PumpAll();
    }
    for (const auto& [path, bar] : UnkeptScrollBars()) {
        const auto kept = state.scrolls.find(path);
        if (kept == state.scrolls.end() || kept->second == bar->GetPosition()) continue;
        bar->SetPosition(kept->second);
        bar->NotifyPosition();
        PumpAll();
    }
}

/// Controls a click at whose centre goes elsewhere.
std::vector<std::string> Unreached() {
    std::vector<std::string> lost;
    for (const Placed& placed : ShownWindows()) {
        auto* control = dynamic_cast<qvControl*>(placed.window);
        if (control == nullptr || !Enabled(*control) || !CentreInsideAncestors(placed)) continue;
        if (placed.screen.right - placed.screen.left < 3 || placed.screen.bottom - placed.screen.top < 3) continue;
        const POINT centre{(placed.screen.left + placed.screen.right) / 2, (placed.screen.top + placed.screen.bottom) / 2};
        HWND own = control->GetNativeHandle();
        HWND hit = WindowFromPoint(centre);
        if (hit == nullptr) continue;
        // Another window over this one (a floating window, a pop-up) hides it fairly.
        if (GetAncestorTopLevel(hit) != GetAncestorTopLevel(own)) continue;
        bool reached = false;
        for (HWND up = hit; up != nullptr && !reached; up = GetParent(up)) reached = up == own;
        if (reached) continue;
        qvWindow* under = WindowObjectOf(hit);
        // A sibling drawn over it in the same panel: the control is covered, not lost, when the
        // window hit is not one of its ancestors.
        bool ancestor = false;
        for (HWND up = GetParent(own); up != nullptr && !ancestor; up = GetParent(up)) ancestor = up == hit;
        if (!ancestor) continue;
        lost.push_back(placed.path + " under " + (under != nullptr ? under->GetTypeName() : "?"));
    }
    return lost;
}

// ---- The sweep --------------------------------------------------------------------------------

struct ScreenSize {
    int width, height;
};

class WindowSweep : public FlyInSession<PrivateSettingsSession>, public ::testing::WithParamInterface<ScreenSize> {
protected:
    // The documents folder is the sweep's own as well: presets and libraries an earlier test
    // saved there would add entries to the menus, and the same seed would draw other actions.
    void SetUp() override {
        SetHeadlessScreenSize(GetParam().width, GetParam().height);
        const char* old = std::getenv("XDG_DOCUMENTS_DIR");
        hadDocuments = old != nullptr;
        if (hadDocuments) oldDocuments = old;
        setenv("XDG_DOCUMENTS_DIR", documents.File("Documents").c_str(), 1);
        FlyInSession<PrivateSettingsSession>::SetUp();
    }
    void TearDown() override {
        FlyInSession<PrivateSettingsSession>::TearDown();
        if (hadDocuments)
            setenv("XDG_DOCUMENTS_DIR", oldDocuments.c_str(), 1);
        else
            unsetenv("XDG_DOCUMENTS_DIR");
        SetHeadlessScreenSize(1920, 1080);
    }
    tolbtest::TempDir documents;
    bool hadDocuments = false;
    std::string oldDocuments;

    void Report(const std::string& check, const std::string& action, const std::string& detail) {
        findings.push_back({check, action, detail});
        const Finding& finding = findings.back();
        if (const KnownOpen* known = KnownFor(finding)) {
            std::printf("[sweep] known (%s) %s after %s: %s\n", known->issue, check.c_str(), action.c_str(), detail.c_str());
            ++knownCount;
            return;
        }
        std::printf("[sweep] finding: %s after %s (seed %u, action %ld): %s\n", check.c_str(), action.c_str(), run.seed,
                    actionCount, detail.c_str());
        if (run.strict)
            ADD_FAILURE() << check << " after " << action << " (seed " << run.seed << ", action " << actionCount << "): " << detail;
    }

    // Makes the rich project through the window's own commands: a second text with Ctrl+T,
    // a camera track, a light casting shadows and a group.
    void BuildRichProject(DravFrameWindow& frame) {
        (void)frame;
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        // The steps taken (TOLB_SWEEP_SETUP, a mask): 1 the second text, 2 the camera track,
        // 4 the light, 8 the group.
        const long steps = EnvNumber("TOLB_SWEEP_SETUP", 1 | 2 | 4 | 8);
        std::printf("[sweep] setup: second text\n");
        if (steps & 1) setupinput::NewTextFromCtrlT("RISE");
        std::printf("[sweep] setup: camera track\n");
        if (steps & 2) EXPECT_TRUE(ChooseMenuText("Add Camera Track")) << "Track Commands > Add Camera Track";
        // The panels by their place in the Panels menu.
        auto show = [&frames](int32_t entry) { frames.ShowPanel(frames.DockedPanelNumberAt(entry)); };
        show(2);   // Object List
        show(10);  // Light Editor
        PumpAll();
        for (const char* box : {"Turn On This Light", "Shadow Casting"}) {
            if (!(steps & 4)) break;
            for (const Placed& placed : ShownWindows()) {
                auto* check = dynamic_cast<qvCheckbox*>(placed.window);
                if (check == nullptr || check->GetTitle() == nullptr || std::strcmp(check->GetTitle(), box) != 0) continue;
                if (!check->IsChecked()) ClickAt(CentreOf(*check));
                break;
            }
        }
        std::printf("[sweep] setup: group\n");
        std::fflush(stdout);
        // A group of two letters, made with Ctrl+G in the Object List.
        show(2);
        SceneX& scene = Scene();
        scene.ClearSelection(true);
        for (const char* name : {"TextBlock.1 T", "TextBlock.1 o"})
            if (SceneMember* member = scene.FindMember(name)) scene.AddToSelection(member, true, false, false);
        PumpAll();
        if (steps & 8) PressKey('G', kCtrl);
        scene.ClearSelection(true);
        PumpAll();
    }

    // What OK would save with the scene at `frame`; the marker goes back to `current`.
    // The frame is gone to as it is, even where the window now keeps frames inside the
    // scene's range (a test render turns that on) and the frame lies outside it.
    static std::string TextAtFrame(double frame, double current) {
        if (frame == current) return SavedText();
        DravTrackManager& tracks = *GetApp()->GetTrackManager();
        const bool clamped = tracks.ClampsToRange();
        tracks.SetClampToRange(false);
        tracks.GoToFrame(frame, true, false, true);
        std::string text = SavedText();
        tracks.GoToFrame(current, true, false, true);
        tracks.SetClampToRange(clamped);
        return text;
    }

    // One action and its undo check.
    void Sweep(const Action& action) {
        ++actionCount;
        const std::string wholeBefore = SavedText();
        const std::string before = WorkText(wholeBefore);
        const int32_t depthBefore = UndoDepth();
        const SceneX* sceneBefore = &Scene();
        const std::string strayBefore = StrayLetters();
        DravTrackManager& tracks = *GetApp()->GetTrackManager();
        const double frameBefore = tracks.GetCurrentFrame();
        const bool performed = Perform(action);
        // How far a timeline the action set playing got depends on the wall clock: the sweep
        // stops it where it started, so that the same seed gives the same actions after it.
        auto* timeline = dynamic_cast<DravAnimTimelinePanel*>(GetApp()->GetFrameManager()->GetPanel(2));
        const bool played = timeline != nullptr && timeline->IsPlaying();
        ReleaseEverything();
        if (played && &Scene() == sceneBefore) tracks.GoToFrame(frameBefore, true, false, true);
        if (!performed) {
            ++skipped;
            return;
        }
        // A new project (Clear Scene, after its question) replaces the scene and its undo list
        // with it; the sweep then starts again from the rich project.
        int32_t undoNow = 0, redoNow = 0;
        Scene().GetUndoState(undoNow, redoNow);
        if (&Scene() != sceneBefore || (undoNow == 0 && redoNow == 0 && Scene().ObjectCount() < 4)) return;
        const std::string strayAfter = StrayLetters();
        if (!strayAfter.empty() && strayAfter != strayBefore)
            Report("letters", action.label, "letters left their text: " + strayAfter);
        // The time marker is not an edit: a save holds the frame it stands at and the scene as
        // that frame places it, and the window opens at the host's time. What the action
        // changed is read with the scene at the frame it started from.
        const double frameAfter = tracks.GetCurrentFrame();
        const std::string wholeAfter = TextAtFrame(frameBefore, frameAfter);
        const std::string after = WorkText(wholeAfter);
        const int32_t depthAfter = UndoDepth();
        if (&Scene() != stepsScene) {
            stepsSeen.clear();
            stepsScene = &Scene();
        }
        if (const UndoRoad road = UndoRoadOf(action); road != UndoRoad::None) {
            CheckUndoRoad(action, road, depthBefore, before, after);
            return;
        }
        if (depthAfter > depthBefore) stepsSeen.erase(stepsSeen.upper_bound(depthBefore), stepsSeen.end());
        // A view's own camera moved: its step gives the view back, and the work stays.
        const std::string viewsBefore = ViewCamerasText(wholeBefore), viewsAfter = ViewCamerasText(wholeAfter);
        const bool viewStep = after == before && depthAfter == depthBefore + 1 && viewsAfter != viewsBefore;
        if (after == before && !viewStep) {
            // A zoom's or scroll's step, taken or given back by Undo and Redo.
            const bool rangeStep = std::abs(depthAfter - depthBefore) == 1 &&
                                   VisibleRangeText(wholeAfter) != VisibleRangeText(wholeBefore);
            // Deleting swatches from a bin empties the undo and redo lists on purpose (its
            // question says it cannot be undone): no step is left that would do nothing.
            int32_t redoAfter = 0, undoAfter = 0;
            Scene().GetUndoState(undoAfter, redoAfter);
            const bool historyCleared = undoAfter == 0 && redoAfter == 0 && depthBefore > 0;
            if (depthAfter != depthBefore && !rangeStep && !historyCleared)
                Report("undo", action.label, "nothing changed, yet the undo list went from " + std::to_string(depthBefore) +
                                                 " to " + std::to_string(depthAfter) + " steps");
            return;
        }
        if (viewStep) ++viewSteps;
        else ++changing;
        if (depthAfter <= depthBefore) {
            Report("undo", action.label, "the edit recorded no undo step: " + FirstDifference(before, after));
            return;
        }
        ChooseFromMenu(BarMenu(2000), 2001);  // Edit > Undo
        const std::string wholeUndone = TextAtFrame(frameBefore, tracks.GetCurrentFrame());
        const std::string undone = WorkText(wholeUndone);
        if (undone != before) Report("undo", action.label, "Undo does not give back the bytes: " + FirstDifference(before, undone));
        if (viewStep && ViewCamerasText(wholeUndone) != viewsBefore)
            Report("undo", action.label, "Undo does not give back the view: " + FirstDifference(viewsBefore, ViewCamerasText(wholeUndone)));
        ChooseFromMenu(BarMenu(2000), 2002);  // Edit > Redo
        const std::string wholeRedone = TextAtFrame(frameBefore, tracks.GetCurrentFrame());
        const std::string redone = WorkText(wholeRedone);
        if (redone != after) Report("undo", action.label, "Redo does not give back the bytes: " + FirstDifference(after, redone));
        if (viewStep && ViewCamerasText(wholeRedone) != viewsAfter)
            Report("undo", action.label, "Redo does not give back the view: " + FirstDifference(viewsAfter, ViewCamerasText(wholeRedone)));
        if (const std::string stray = StrayLetters(); stray != strayAfter)
            Report("letters", action.label, "after Undo and Redo, letters left their text: " + stray);
        // The redo list went with the new step; the step is known by the depth it leaves.
        stepsSeen.erase(stepsSeen.upper_bound(depthBefore), stepsSeen.end());
        if (depthAfter == depthBefore + 1) stepsSeen[depthAfter] = {before, after};
        ReleaseEverything();
    }

    // Edit > Undo or Redo given as an action: not an edit of its own, but it must move one
    // step, and where the sweep saw that step taken (and the work stands as the step left
    // it), give back the work from before the step, or from after it.
    void CheckUndoRoad(const Action& action, UndoRoad road, int32_t depthBefore, const std::string& before,
                       const std::string& after) {
        const int32_t depthAfter = UndoDepth();
        const bool undo = road == UndoRoad::Undo;
        ++undoRoads;
        if (depthAfter == depthBefore) {
            ++undoRoadsChecked;
            if (after != before)
                Report("undo", action.label, std::string(undo ? "Undo" : "Redo") + " with no step to take changed the project: " +
                                                 FirstDifference(before, after));
            return;
        }
        if (depthAfter != depthBefore + (undo ? -1 : 1)) {
            Report("undo", action.label, "the undo list went from " + std::to_string(depthBefore) + " to " +
                                             std::to_string(depthAfter) + " steps");
            return;
        }
        const auto seen = stepsSeen.find(undo ? depthBefore : depthAfter);
        if (seen == stepsSeen.end()) return;
        const std::string& from = undo ? seen->second.second : seen->second.first;
        const std::string& to = undo ? seen->second.first : seen->second.second;
        if (before != from) return;  // something changed the work since, outside the step
        ++undoRoadsChecked;
        if (after != to)
            Report("undo", action.label, std::string(undo ? "Undo" : "Redo") + " does not give back the bytes of its step: " +
                                             FirstDifference(to, after));
    }

    void CheckReach(const std::string& after) {
        for (const std::string& lost : Unreached()) {
            if (!reachSeen.insert(lost).second) continue;
            Report("reach", after, "a click at the centre of " + lost);
        }
    }

    // What a batch leaves for the reopening: the saved text, its evaluation and the display.
    struct Left {
        std::string whole, text, evaluation;  // the saved text whole, and as compared
        double frame = 0;  // the frame the window was left at
        int32_t light = -1;  // the light the Light Editor showed (-1: none open)
        std::map<std::string, std::string> display;
        ViewState view;  // what the person saw beside the project
        std::string lastActions;
    };

    // The reopening of what OK saved: the same bytes, the same play, the same display. The
    // display first: evaluating steps the scene through frames. With TOLB_SWEEP_DUMP=folder,
    // both texts of a reopening that saves other bytes, or both evaluations of one that plays
    // otherwise, are written there to be compared whole.
    void CheckReopening(const Left& left) {
        // Which light the Light Editor shows is the person's pick in its menu, which no
        // project keeps (a window opens on the first light): the fresh one is shown the same.
        if (auto* lights = dynamic_cast<DravLightPanel*>(GetApp()->GetFrameManager()->GetPanel(9));
            lights != nullptr && left.light >= 0 && lights->SelectedIndex() != left.light) {
            lights->SelectLight(left.light);
            PumpAll();
        }
        PutViewState(left.view);
        const std::map<std::string, std::string> fresh = Display();
        const std::string shown = DisplayDifference(left.display, fresh);
        if (!shown.empty()) {
            Report("display", left.lastActions, "a fresh window shows otherwise:" + shown);
            if (const char* dump = std::getenv("TOLB_SWEEP_DUMP"); dump != nullptr && *dump != '\0') {
                const std::string stem = std::string(dump) + "/display-" + std::to_string(actionCount);
                std::ofstream shownLeft(stem + "-left.txt"), shownFresh(stem + "-fresh.txt");
                for (const auto& [path, value] : left.display) shownLeft << path << ": " << value << "\n";
                for (const auto& [path, value] : fresh) shownFresh << path << ": " << value << "\n";
            }
        }
        // The window opened at the host's time: the objects stand where the frame the window
        // was left at places them before their lines are compared.
        GetApp()->GetTrackManager()->GoToFrame(left.frame, true, false, true);
        const std::string text = ReopenedText(SavedText());
        if (text != left.text) {
            Report("reopen", left.lastActions, "the reopened project saves other bytes: " + FirstDifference(left.text, text));
            if (const char* dump = std::getenv("TOLB_SWEEP_DUMP"); dump != nullptr && *dump != '\0') {
                const std::string stem = std::string(dump) + "/reopen-" + std::to_string(actionCount);
                std::ofstream(stem + "-saved.qvp") << left.text;
                std::ofstream(stem + "-reopened.qvp") << text;
                std::ofstream(stem + "-saved-whole.qvp") << left.whole;
            }
        }
        const std::string evaluation = Evaluation();
        if (evaluation != left.evaluation) {
            Report("reopen", left.lastActions, "the reopened project plays otherwise: " + FirstDifference(left.evaluation, evaluation));
            if (const char* dump = std::getenv("TOLB_SWEEP_DUMP"); dump != nullptr && *dump != '\0') {
                const std::string stem = std::string(dump) + "/plays-" + std::to_string(actionCount);
                std::ofstream(stem + "-saved.qvp") << left.text;
                std::ofstream(stem + "-saved.play") << left.evaluation;
                std::ofstream(stem + "-reopened.play") << evaluation;
            }
        }
    }

    // A long run sweeps for hours; a short one opens the window a few times (about a minute
    // of a shard under the sanitizers, several on a busy machine).
    int SessionSeconds() const override { return RunFromEnvironment().all ? 6 * 3600 : 4 * kSessionSeconds; }

    // Opens the Set-Up Window, as the host's Options command does. The window's script
    // starts on a timer, which a clock frozen by a click never brings due. After OK the
    // effect's update buttons carry the window's camera, lights and object places into what
    // the host keeps, as tolbrane-setup presses them: without them the host keeps its own
    // camera by design, and the reopening would show that, not the person's edit.
    int OpenWindow() {
        DefaultHeadlessUIServices().RunClockOn();
        const int result = host.DoDialog();
        if (result == kHostErrNone) PressEffectUpdateButtons(host);
        return result;
    }

    bool OutOfTime() const {
        return run.minutes > 0 && std::chrono::steady_clock::now() > started + std::chrono::minutes(run.minutes);
    }

    SweepRun run = RunFromEnvironment();
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::vector<Finding> findings;
    std::set<std::string> reachSeen;
    // The steps the sweep saw taken, by the undo depth each left: the work before and after.
    std::map<int32_t, std::pair<std::string, std::string>> stepsSeen;
    const SceneX* stepsScene = nullptr;
    long undoRoads = 0, undoRoadsChecked = 0, viewSteps = 0;
    long actionCount = 0, skipped = 0, changing = 0, knownCount = 0;
};

TEST_P(WindowSweep, EveryCommandKeepsThePersonsWork) {
    // Every run sweeps a share, seeded by the clock unless TOLB_SWEEP_SEED says otherwise: a
    // crash, a hang or a sanitizer report fails it; the other findings fail it only when strict.
    std::printf("[sweep] seed %u (replay: TOLB_SWEEP_SEED=%u), screen %dx%d, %s\n", run.seed, run.seed, GetParam().width,
                GetParam().height, run.all ? "every command" : "a share");
    std::mt19937 random(run.seed);

    // The rich project, made in a first session and kept by OK.
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        BuildRichProject(frame);
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(OpenWindow(), kHostErrNone);
    // The flat record: once reopened, the host holds the live instance's record instead.
    const std::vector<uint8_t> rich = FlattenAndReload();

    std::set<std::string> done;
    Left left;
    bool haveLeft = false;
    bool finished = false;
    bool thinned = false;
    int sessions = 0;
    while (!finished) {
        ++sessions;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            if (haveLeft) CheckReopening(left);
            CheckReach("opening");
            std::string lastActions;
            for (long inBatch = 0; inBatch < run.batch; ++inBatch) {
                if (!run.all && actionCount >= run.actions) break;
                if (run.all && (actionCount >= run.limit || OutOfTime())) break;
                std::vector<Action> offered = OfferedActions();
                std::vector<Action> fresh;
                for (const Action& action : offered)
                    if (!run.all || done.count(action.Id()) == 0) fresh.push_back(action);
                if (fresh.empty()) break;
                const Action action = fresh[size_t(std::uniform_int_distribution<size_t>(0, fresh.size() - 1)(random))];
                done.insert(action.Id());
                if (const KnownOpen* known = LeftOut(action.label)) {
                    std::printf("[sweep] known (%s) %s: %s left out\n", known->issue, known->check, action.label.c_str());
                    continue;
                }
                std::printf("[sweep] %ld (of %zu): %s\n", actionCount + 1, fresh.size(), action.label.c_str());
                std::fflush(stdout);
                lastActions += (lastActions.empty() ? "" : ", ") + action.label;
                Sweep(action);
                CheckReach(action.label);
                if (Scene().ObjectCount() < 4) break;  // the project was cleared: start it again
            }
            thinned = Scene().ObjectCount() < 4;
            left.display = Display();
            left.view = CurrentViewState();
            const auto* lights = dynamic_cast<DravLightPanel*>(GetApp()->GetFrameManager()->GetPanel(9));
            left.light = lights != nullptr ? lights->SelectedIndex() : -1;
            left.frame = GetApp()->GetTrackManager()->GetCurrentFrame();
            left.whole = SavedText();
            left.text = ReopenedText(left.whole);
            left.evaluation = Evaluation();
            left.lastActions = lastActions.empty() ? "opening" : lastActions;
            haveLeft = true;
            frame.PostNotify(0, 0, qvEvent::kOther);  // OK
        });
        const long countBefore = actionCount;
        if (const int result = OpenWindow(); result != kHostErrNone) {
            Report("ok", left.lastActions, "the session ended with host error " + std::to_string(result) + ": " + host.ReturnMessage());
            thinned = true;
        }
        if (host.SequenceFlatten() != kHostErrNone || host.SequenceResetup() != kHostErrNone) {
            // What OK kept cannot be opened again: the rest of the run would sweep nothing.
            ADD_FAILURE() << "after " << left.lastActions << " (seed " << run.seed << "): the saved project cannot be opened again: "
                          << host.ReturnMessage();
            break;
        }
        if (!run.all && actionCount >= run.actions) finished = true;
        if (run.all && (actionCount >= run.limit || actionCount == countBefore || OutOfTime())) finished = true;
        if (finished) {
            // The last reopening is checked in a window of its own.
            QueueSetupWindowScript([&](DravFrameWindow& frame) {
                CheckReopening(left);
                frame.PostNotify(1, 0, qvEvent::kOther);
            });
            if (const int result = OpenWindow(); result != kHostErrNone)
                Report("ok", left.lastActions, "the session ended with host error " + std::to_string(result));
        } else if (thinned) {
            // The live instance is closed before the host's data is put back to the rich project.
            ASSERT_EQ(host.SequenceFlatten(), kHostErrNone);
            host.SetSequenceBytes(rich);
            ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
            haveLeft = false;
        }
    }
    std::printf("[sweep] %ld actions in %d sessions (%ld changed the project, %ld skipped), %zu findings (%ld known open), seed %u\n",
                actionCount, sessions, changing, skipped, findings.size(), knownCount, run.seed);
    std::printf("[sweep] %ld Undo or Redo given as actions (%ld checked: the work of the step they moved, or none moved "
                "and nothing changed), %ld steps of a view's own camera\n",
                undoRoads, undoRoadsChecked, viewSteps);
    EXPECT_GT(actionCount, 0);
}

// Both screen sizes the window is made for; a short run sweeps a few actions on each.
INSTANTIATE_TEST_SUITE_P(Screens, WindowSweep, ::testing::Values(ScreenSize{1920, 1080}, ScreenSize{1366, 768}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
