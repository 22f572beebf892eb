/*
 * Opens, shows, captures and closes the Set-Up Window's frame and builds its menu bar.
 * `BuildFrame` turns the stored location into a place on the present screen, makes the window and
 * fills two holder lists indexed by panel number, from which the panel queries answer. `ShowFrame`
 * and `RestoreUIStates` work on what it built, so they come after it. `CloseSetupWindow` compares
 * the scene's text with the one noted at opening and ends the message loop, while `CloseFrame`
 * stores states and layout and deletes the holders and the window. Between openings the layout,
 * panel states and timeline settings stay in the manager's members.
 */
#include "managers/DravFrameManager.h"

#include "app/DravSceneManager.h"
#include "app/SetupWindowHooks.h"
#include "app/TolbraneApp.h"
#include "managers/DravObjectManager.h"
#include "render/MediaCache.h"
#include "foundation/qvColor.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvFrameTree.h"
#include "toolkit/qvFrameWindow.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/qvPanel.h"
#include "toolkit/qvPicture.h"
#include "toolkit/qvUIState.h"
#include "toolkit/qvWindow.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvMenu.h"

#include "platform/Win32Screen.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>

// The scroll permissions of the docked panels' holders (horizontal, vertical), by number.
static constexpr bool kScrollAllowed[DravFrameManager::kPanelCount][2] = {
    {false, false}, {false, false}, {false, false}, {true, true},   {true, true},   {false, false},
    {true, true},   {true, true},   {false, false}, {true, true},   {false, false}, {false, false},
    {false, false}, {false, true},  {false, false}, {false, false}, {false, false},
};

static bool Holds(const std::vector<int32_t>& list, int32_t number) {
    return std::find(list.begin(), list.end(), number) != list.end();
}

// Both lists are indexed by panel number, and at most one of them holds a holder for a given
// number. The docked list is asked first. With the frame closed the lists are empty, so the range
// test alone answers null.
qvPanel* DravFrameManager::HolderOf(int32_t number) const {
    if (number < 0 || number >= static_cast<int32_t>(dockedHolders.size())) return nullptr;
    qvPanel* docked = dockedHolders[static_cast<size_t>(number)].get();
    if (docked != nullptr) return docked;
    if (number >= static_cast<int32_t>(fixedHolders.size())) return nullptr;
    return fixedHolders[static_cast<size_t>(number)].get();
}

// Null has two meanings here: the number has no holder, or its holder exists but no panel was made
// for it. Callers that must tell them apart ask `GetPanelHolder`.
qvPanelChild* DravFrameManager::GetPanel(int32_t number) const {
    qvPanel* holder = HolderOf(number);
    return holder != nullptr ? holder->Child() : nullptr;
}

// The `available` flag is tested on the docked path alone; with `includeFixed` the holder comes
// back whatever its flag says.
qvPanel* DravFrameManager::GetPanelHolder(int32_t number, bool includeFixed) const {
    if (number < 0 || number >= static_cast<int32_t>(dockedHolders.size())) return nullptr;
    if (includeFixed) return HolderOf(number);
    qvPanel* docked = dockedHolders[static_cast<size_t>(number)].get();
    return docked != nullptr && docked->available ? docked : nullptr;
}

// A fixed panel answers false even while it is visible, because it has no docked holder. The
// timeline is asked through `IsTimelineShown` instead.
bool DravFrameManager::IsPanelShown(int32_t number) const {
    qvPanel* holder = GetPanelHolder(number, false);
    return holder != nullptr && frameWindow != nullptr && frameWindow->ContainsPanel(holder, nullptr);
}

// Opens the panel, or brings it forward in its tab group; a panel already in front is
// closed when asked to.
static void ShowOrTogglePanel(qvFrameWindow* frameWindow, qvPanel* holder, bool closeWhenInFront) {
    if (holder == nullptr || frameWindow == nullptr) return;
    // Tells a panel in front from one hidden behind another tab of its group. A hidden one is
    // brought forward even by a toggle, so closing it from there takes a second call.
    bool selected = false;
    if (!frameWindow->ContainsPanel(holder, &selected))
        frameWindow->OpenPanel(holder);
    else if (!selected)
        frameWindow->SelectPanel(holder);
    else if (closeWhenInFront)
        frameWindow->RemovePanel(holder);
}

// For a fixed or unavailable panel the holder is null and the call does nothing; the same holds
// for `TogglePanel`.
void DravFrameManager::ShowPanel(int32_t number) {
    ShowOrTogglePanel(frameWindow.get(), GetPanelHolder(number, false), false);
}

void DravFrameManager::TogglePanel(int32_t number) {
    ShowOrTogglePanel(frameWindow.get(), GetPanelHolder(number, false), true);
}

// While the window exists its own flag counts. Afterwards the answer is the copy `CloseFrame`
// took, which stands until the next `BuildFrame` resets it.
bool DravFrameManager::IsCancelled() const {
    return frameWindow != nullptr ? frameWindow->IsCancelled() : lastCancelled;
}

// ---- Building and closing the frame -------------------------------------------------

// A stored screen no display has (a damaged file's 1 × 1) says nothing about the place
// taken on it: the place is not scaled.
static constexpr int32_t kMinScreenSide = 200;
static constexpr int32_t kMaxScreenSide = 1 << 16;

// Gives the factor from the stored screen side to the present one: 1920 stored and 2560 now give
// 1.333. A stored side outside 200 to 65536 gives 1.0, which also keeps the initial 0 from
// becoming a divisor.
static double ScreenScale(int32_t screen, int32_t stored) {
    return stored >= kMinScreenSide && stored <= kMaxScreenSide ? double(screen) / stored : 1.0;
}

// For example, 100, 50, 960, 540 stored on 1920 × 1080 and opened on 3840 × 2160 scales by 2 both
// ways and gives the rectangle 200, 100, 2120, 1180. The result holds right and bottom edges, not
// a width and height.
qvRect DravFrameManager::FramePlaceOnScreen(int32_t left, int32_t top, int32_t width, int32_t height,
                                            int32_t origWidth, int32_t origHeight, int32_t screenWidth,
                                            int32_t screenHeight) {
    // `std::clamp` needs its lower bound not above its upper one. A screen side of 0 would break
    // that for the sizes below, whose lower bound is 1.
    screenWidth = std::max(screenWidth, 1);
    screenHeight = std::max(screenHeight, 1);
    // A size under 100 or a far-off corner discards all four values together. On a 1920 × 1080
    // screen the replacement is 25, 25, 1745, 880. On a very small screen the subtraction can go
    // negative, which the size clamps below raise to 1.
    if (width < 100 || height < 100 || left < -10000 || left > 10000 || top < -10000 || top > 10000) {
        left = 25;
        top = 25;
        width = screenWidth - 175;
        height = screenHeight - 200;
    }
    // A location taken on another screen scales with the screen. Whatever the stored size,
    // the window fits the screen: a larger one would only ask for a surface of gigabytes.
    const double h = ScreenScale(screenWidth, origWidth);
    const double v = ScreenScale(screenHeight, origHeight);
    // The limits are applied while the values are still doubles, because converting a double
    // beyond the range of `int32_t` is undefined. A left of 10000 with a large scale factor
    // therefore ends at the screen's width.
    const double x = std::clamp(left * h, -double(screenWidth), double(screenWidth));
    const double y = std::clamp(top * v, -double(screenHeight), double(screenHeight));
    const double w = std::clamp(width * h, 1.0, double(screenWidth));
    // Measured from the unraised `y`, so the part above the screen is cut off and not pushed down:
    // `y` -100 with height 600 gives a bottom of 500, and the window shows from 0 to 500.
    const double bottom = y + std::clamp(height * v, 1.0, double(screenHeight));
    // A window above the screen keeps its bottom edge.
    const int32_t shownTop = std::max(int32_t(y), 0);
    // A window wholly above the screen would have its bottom above its top; the last maximum
    // leaves it one pixel high.
    return qvRect(int32_t(x), shownTop, int32_t(x) + int32_t(w), std::max(int32_t(bottom), shownTop + 1));
}

// With a frame already open the call answers true and leaves it as it is, so the arguments then
// have no effect. Holders and panels are left hidden; applying a layout is the task of
// `ShowFrame`.
bool DravFrameManager::BuildFrame(bool withMenuBar, bool modal) {
    TolbraneApp* app = GetApp();
    if (app == nullptr) return false;
    if (frameWindow != nullptr) return true;
    const int32_t screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int32_t screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const qvRect place = FramePlaceOnScreen(windowLeft, windowTop, windowWidth, windowHeight, origScreenWidth,
                                            origScreenHeight, screenWidth, screenHeight);
    const int32_t x = place.left;
    const int32_t y = place.top;
    const int32_t w = place.GetWidth();
    const int32_t bottom = place.bottom;
    // The new screen size is stored only after the place has been computed, since that computation
    // needs the size of the screen the location was taken on.
    origScreenWidth = screenWidth;
    origScreenHeight = screenHeight;
    lastCancelled = false;
    closing = false;
    frameWindow = app->SetupWindow().MakeFrameWindow(qvRect(x, y, x + std::max(w, 1), bottom), "Untitled",
                                                     withMenuBar, modal, currentLayout.get());
    if (frameWindow == nullptr) return false;
    // A window object can exist without its native window. It is dropped here, so that elsewhere a
    // non-null `frameWindow` can be taken as an open frame.
    if (frameWindow->GetNativeHandle() == nullptr) {
        frameWindow.reset();
        return false;
    }
    // The stored place is the client area's (as the window was left): the window goes back
    // there, not where a new window would appear. Its border and title come on top of it, and
    // the whole window still fits the screen.
    int32_t outerWidth = 0, outerHeight = 0;
    frameWindow->GetScreenSize(outerWidth, outerHeight);
    qvRect client;
    frameWindow->GetLocalBounds(client);
    // Outer minus client size is what border and title take. With 16 pixels of border across on a
    // 1920 screen the client area gets at most 1904. The inner maximum keeps the limit at 1 or
    // more.
    const int32_t clientWidth = std::min(std::max(w, 1), std::max(screenWidth - (outerWidth - client.GetWidth()), 1));
    const int32_t clientHeight =
        std::min(bottom - y, std::max(screenHeight - (outerHeight - client.GetHeight()), 1));
    PlaceClientArea(frameWindow->GetNativeHandle(), x, y, clientWidth, clientHeight);
    hasMenuBar = withMenuBar;
    if (withMenuBar) {
        // Counted from 0, the Window menu is entry 4 of `kBarMenus`, so a change of that table's
        // order must change this number here and in `BuildMenuBar`. It is set before the bar is
        // built because `RebuildWindowMenu` returns at once on a negative index.
        windowMenuIndex = 4;
        frameWindow->BuildTopBar([this](qvFrameWindow& window, int32_t bx, int32_t by, qvPicture& picture,
                                        std::vector<std::unique_ptr<qvWindow>>& buttons,
                                        std::vector<std::unique_ptr<qvWindow>>& menus) {
            BuildMenuBar(window, bx, by, picture, buttons, menus);
        });
    }
    // A workspace without a name or a root counts as unassigned. Its slot is emptied and not
    // erased, so the other slots keep their numbers.
    for (auto& slot : buttonWorkspaces)
        if (slot != nullptr && (slot->name.empty() || slot->root == nullptr)) slot.reset();

    dockedHolders.clear();
    fixedHolders.clear();
    qvWindow* area = frameWindow->LayoutArea();
    // Every path through the loop appends one entry to both lists, null where a panel is not of
    // that kind. That keeps index and panel number equal; a path that appended to one list alone
    // would shift all later panels.
    for (int32_t number = 0; number < kPanelCount; ++number) {
        const bool docked = Holds(dockedPanelNumbers, number);
        // A number found in both lists is treated as docked, so it never gets two holders.
        const bool fixed = !docked && Holds(fixedPanelNumbers, number);
        if (!docked && !fixed) {
            dockedHolders.push_back(nullptr);
            fixedHolders.push_back(nullptr);
            continue;
        }
        const PanelInfo& info = Panel(number);
        // A fixed panel lives beside the layout area, which the docked frames fill.
        qvWindow* parent = docked ? area : static_cast<qvWindow*>(frameWindow.get());
        auto holder = std::make_unique<qvPanel>(qvRect(0, 0, std::max(info.minWidth, 1), std::max(info.minHeight, 1)),
                                                parent, info.title, number);
        const std::array<double, 4>& location = panelLocations[static_cast<size_t>(number)];
        // One negative fraction spoils the whole location: all four are replaced by 0, not just
        // the negative one. `CaptureOpenFrame` applies the same rule when storing.
        const bool negative = std::any_of(location.begin(), location.end(), [](double d) { return d < 0; });
        holder->locationFractions = negative ? std::array<double, 4>{0, 0, 0, 0} : location;
        // A panel not built yet leaves its holder empty: the tab shows the title over an
        // empty page, and every user of `GetPanel` finds none.
        qvPanelChild* child =
            app->SetupWindow().MakePanel(number, qvRect(0, 0, info.minWidth, info.minHeight), holder.get());
        if (child != nullptr) {
            // Panel 0 keeps the minimum content size it reports itself; the others take theirs
            // from the panel table.
            const int32_t minWidth = number == 0 ? child->GetMinContentWidth() : info.minWidth;
            const int32_t minHeight = number == 0 ? child->GetMinContentHeight() : info.minHeight;
            child->SetMinContentWidth(minWidth, false);
            child->SetMinContentHeight(minHeight, false);
            child->Hide();
            holder->AttachChild(child);
        }
        if (docked) holder->SetScrollAllowed(kScrollAllowed[number][0], kScrollAllowed[number][1]);
        holder->available = true;
        holder->Hide();
        if (docked) {
            dockedHolders.push_back(std::move(holder));
            fixedHolders.push_back(nullptr);
        } else {
            dockedHolders.push_back(nullptr);
            fixedHolders.push_back(std::move(holder));
        }
    }
    // The source passes false for `includeFixed`, so the frame window finds no holder for a fixed
    // panel and cannot place it in the layout.
    frameWindow->SetPanelSource([this](int32_t number) { return GetPanelHolder(number, false); });
    // This is null when panel 2 is not in the fixed list, which is why the timeline methods test
    // `BottomPanel` before using it.
    frameWindow->SetBottomPanel(fixedHolders[kTimelinePanel].get());
    return true;
}

// Moves the window so that as much of it as fits lies on the screen, its top left first.
static void FitFrameToScreen(qvWindow& window) {
    int32_t left = 0, top = 0, width = 0, height = 0;
    window.GetScreenPosition(left, top);
    window.GetScreenSize(width, height);
    const int32_t screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int32_t screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // The order of the two steps decides what happens to a window larger than the screen. One 2000
    // wide at left 100 on a 1920 screen first goes to -80, then the maximum brings it to 0, so its
    // left edge stays visible.
    int32_t x = std::min(left, screenWidth - width);
    int32_t y = std::min(top, screenHeight - height);
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (x != left || y != top) window.MoveTo(x, y);
}

void DravFrameManager::ShowFrame() {
    if (frameWindow == nullptr) return;
    FitFrameToScreen(*frameWindow);
    ConnectWorkspaces(*frameWindow);
    frameWindow->Show();
    frameWindow->RequestRedraw();
    // A layout without a root has nothing to arrange, so it is replaced just like a missing one.
    // The layout rectangle is asked for after the window has been shown.
    if (currentLayout == nullptr || currentLayout->root == nullptr) MakeCurrentLayout(frameWindow->GetLayoutRect());
    frameWindow->ApplyWorkspace(*currentLayout);
}

void DravFrameManager::StoreWindowLocation() {
    if (frameWindow == nullptr) return;
    int32_t x = 0, y = 0, outerWidth = 0, outerHeight = 0;
    frameWindow->GetScreenPosition(x, y);
    frameWindow->GetScreenSize(outerWidth, outerHeight);
    qvRect client;
    frameWindow->GetLocalBounds(client);
    // Takes the border as equally thick at left, right and bottom, and counts the rest of the
    // height as title. An outer size of 1016 × 639 around a client area of 1000 × 600 gives a
    // border of 8, so the client area starts at x + 8 and y + 31.
    const int32_t border = (outerWidth - client.GetWidth()) / 2;
    int32_t left = x + border;
    int32_t top = y + outerHeight - client.GetHeight() - border;
    if (HWND mdiClient = GetMdiClientWindow(); mdiClient != nullptr) {
        POINT origin{0, 0};
        ClientToScreen(mdiClient, &origin);
        left -= origin.x;
        top -= origin.y;
    }
    StoreWindowLocation(left, top, client.GetWidth(), client.GetHeight());
}

void DravFrameManager::HideFrame() {
    if (frameWindow != nullptr) frameWindow->Hide();
}

// The scene as the host would save it now: the scene manager's project text; empty when it
// cannot be written.
static std::string ProjectTextNow() {
    TolbraneApp* app = GetApp();
    DravSceneManager* manager = app != nullptr ? app->GetSceneManager() : nullptr;
    const HostInData* inData = CurrentHostInData();
    const HostUtilityCallbacks* utils = inData != nullptr ? inData->utils : nullptr;
    // The host's callbacks are needed for the handle. Without them, as without a scene, the text
    // is empty, and `CloseSetupWindow` then takes the scene as changed.
    if (manager == nullptr || manager->GetScene() == nullptr || utils == nullptr) return {};
    HostHandle handle = utils->newHandle(1);
    if (handle == nullptr) return {};
    std::string text;
    try {
        int64_t size = 0;
        if (manager->WriteToMemory(handle, 0, &size, false, true, false) == 0 && size > 0) {
            if (const auto* bytes = static_cast<const char*>(utils->lockHandle(handle))) {
                // The text is copied while the handle is locked, with the length the write
                // reported, since the handle's memory is given back below.
                text.assign(bytes, size_t(size));
                utils->unlockHandle(handle);
            }
        }
    } catch (...) {
        text.clear();  // a scene that cannot be written compares as changed
    }
    // Reached after a failed write and after an exception too, so the handle does not leak on
    // those paths.
    utils->disposeHandle(handle);
    return text;
}

void DravFrameManager::NoteOpenedScene() {
    openedSceneText = ProjectTextNow();
    // Until the window closes through OK or Cancel, nothing tells that the scene is as it was.
    lastSceneChanged = true;
}

// Keeps the two texts a pair: either both are filled or both are empty. It relies on
// `CloseSetupWindow` having moved the opening text into `lastOpenedText`; when that is empty the
// scene is not written at all.
void DravFrameManager::NoteLeftScene() {
    lastLeftText = lastOpenedText.empty() ? std::string() : ProjectTextNow();
    if (lastLeftText.empty()) lastOpenedText.clear();
}

void DravFrameManager::CloseSetupWindow() {
    closing = true;
    // The scene as the person leaves it, against the scene as the window showed it first.
    lastSceneChanged = openedSceneText.empty() || ProjectTextNow() != openedSceneText;
    // The move must follow the comparison above, which still reads the opening text. A moved-from
    // string has no specified content, hence the explicit clear below.
    lastOpenedText = std::move(openedSceneText);
    // Drops the text of an earlier session, so that it is not paired with this session's opening
    // text before `NoteLeftScene` fills it.
    lastLeftText.clear();
    openedSceneText.clear();
    TolbraneApp* app = GetApp();
    if (app != nullptr) app->SetupWindow().StopTimelinePlayback();
    if (app != nullptr && app->GetSceneManager() != nullptr) app->GetSceneManager()->SavePrefs();
    // Only the loop ends here. The window and its panels still exist until `CloseFrame` is called.
    QuitMessageLoop();
}

void DravFrameManager::CloseFrame() {
    if (frameWindow == nullptr) return;
    TolbraneApp* app = GetApp();
    // The material the editor shows is offered again at the next opening.
    if (app != nullptr && app->GetSceneManager() != nullptr) {
        const std::string material = app->SetupWindow().EditedMaterialName();
        if (!material.empty()) app->GetSceneManager()->SetLastEditedMaterialName(material.c_str());
    }
    // The states are read from the panels, so this comes before their resources are released and
    // their holders deleted.
    SaveUIStates();
    ReleaseWindowResources();
    if (app != nullptr && app->GetSceneManager() != nullptr)
        app->GetSceneManager()->GetMediaCache().ExternalClear(false, true, false);
    // Keep what the user arranged as the current layout for the next opening.
    StoreLayout();
    // Copied while the window still exists; `IsCancelled` answers from this copy once the pointer
    // is null.
    lastCancelled = frameWindow->IsCancelled();
    frameClosed = true;
    // The layout is emptied and the bottom panel detached before the holders are deleted, so the
    // window is not left with pointers to them. The window goes last because it is the parent of
    // the holders.
    if (frameWindow->Layout() != nullptr) frameWindow->Layout()->Clear();
    frameWindow->SetBottomPanel(nullptr);
    zoomSavedLayout.reset();
    dockedHolders.clear();
    fixedHolders.clear();
    frameWindow.reset();
    windowMenuIndex = -1;
}

// ---- Menu bar ------------------------------------------------------------------------

namespace {
/// An entry of a bar menu: a null label is a separator, the value -1 the primitive sub-menu.
struct MenuItem {
    const char* label;
    int32_t value;
};
/// Labels whose values run on one after the other from `first`.
struct NumberedItems {
    std::span<const char* const> labels;
    // The value of the label at index 0; each later label adds one, so a label inserted in the
    // middle changes the values of all that follow it.
    int32_t first;
};
// `BuildMenuBar` adds the items first and the numbered labels after them. Either may be empty, and
// both are for the Window menu, whose entries `RebuildWindowMenu` makes.
struct BarMenuEntry {
    // A multiple of 1000 that must match the entry's place in the table, because `BarMenu`
    // computes the index from it.
    int32_t id;
    const char* title;
    int32_t width;
    std::span<const MenuItem> items;
    NumberedItems numbered;
};
}  // namespace

// The null label alone marks a separator; the 0 is not read.
static constexpr MenuItem kSeparator{nullptr, 0};
static constexpr MenuItem kFileItems[] = {
    {"New Scene      Ctrl+N", 1001}, {"Open Scene...    Ctrl+O", 1002}, kSeparator, {"Save Scene As...", 1008},
    kSeparator, {"Collect Files...    Ctrl+Shift+C", 1012}};
// The values are 2000 plus the place in the list counted from 1, separators included: Cut is
// fourth and has 2004. They are written out, so an inserted entry does not renumber the others by
// itself.
static constexpr MenuItem kEditItems[] = {
    {"Undo      Ctrl+Z", 2001}, {"Redo      Ctrl+Y", 2002}, kSeparator, {"Cut        Ctrl+X", 2004},
    {"Copy      Ctrl+C", 2005}, {"Paste      Ctrl+V", 2006}, {"Paste On New Layer", 2007}, kSeparator,
    {"Delete", 2009}, {"Clear Objects", 2010}, {"Clear Scene", 2011}, {"Clear Background", 2012}, kSeparator,
    {"Duplicate    Ctrl+D", 2014}, {"Select All    Ctrl+A", 2015}, {"Select Invisible", 2016},
    {"Deselect All", 2017}, kSeparator, {"Move To 3D Center", 2019}};
static constexpr MenuItem kObjectItems[] = {
    {"Create 3D Text...          Ctrl+T", 3003}, {"Create 3D Primitive", -1}, kSeparator,
    {"Import Image Object...        Ctrl+Shift+I", 3006}, {"Import Folder of Images...      Ctrl+Shift+F", 3007},
    kSeparator, {"Import Illustrator File...        Ctrl+F", 3009}};
// Preferences stands in this menu but carries 1016, a value in the File menu's thousand, so an
// entry's menu cannot be told from its value.
static constexpr MenuItem kHelpItems[] = {
    {"Dravonel Help...", 6001}, {"About Dravonel...", 6003}, kSeparator, {"Preferences...", 1016}};
// The order fixes the values: counted from 7001, Sphere is 7001, Torus 7008 and the last pyramid
// 7010.
static constexpr const char* kPrimitiveLabels[] = {"Sphere      Ctrl+P", "Plane (Wall)", "Plane (Floor)", "Cube",
                                                   "Slab", "Cylinder", "Cone", "Torus", "Pyramid (3)", "Pyramid (4)"};
// Counted from 4001, these run from 4001 for Output Settings to 4015 for Animation Controls. These
// are menu values and not panel numbers; the timeline, panel 2, is absent.
static constexpr const char* kPanelLabels[] = {
    "Output Settings", "3D Preview", "Object List", "Object Controls", "Object Drawing", "Object Style Swatches",
    "Material Editor", "Material Docks", "Material Splits", "Material Swatches", "Light Editor", "Light Swatches",
    "Lighting Style Swatches", "Forces", "Animation Controls"};

static constexpr BarMenuEntry kBarMenus[] = {{1000, "File", 45, kFileItems, {}},
                                             {2000, "Edit", 45, kEditItems, {}},
                                             {3000, "Object", 60, kObjectItems, {}},
                                             {4000, "Panels", 65, {}, {kPanelLabels, 4001}},
                                             {5000, "Window", 75, {}, {}},
                                             {6000, "Help", 50, kHelpItems, {}}};

static void AddNumberedItems(qvMenu& menu, const NumberedItems& numbered) {
    for (size_t i = 0; i < numbered.labels.size(); ++i)
        menu.AddItem(numbered.labels[i], numbered.first + int32_t(i));
}

// Before a bar menu opens, the application brings the entries up to date.
static void UpdateMenusBeforePopup(const qvRect&, qvEvent&) {
    // The application is looked up at each popup, so the installed hook keeps no pointer to a
    // frame that may have been closed since.
    if (TolbraneApp* app = GetApp(); app != nullptr) app->UpdateMenus(-1);
}

void DravFrameManager::BuildMenuBar(qvFrameWindow& window, int32_t x, int32_t y, qvPicture& barPicture,
                                    std::vector<std::unique_ptr<qvWindow>>& buttons,
                                    std::vector<std::unique_ptr<qvWindow>>& menus) {
    // The backup for Cancel is taken as part of building the bar, so a frame opened without a menu
    // bar gets none from here.
    SaveSceneBackup();
    buttons.clear();
    menus.clear();
    qvColor color(0x8080, 0x8080, 0x8080, 0);
    // The menus take the colour of the bar picture's middle pixel. Multiplying by 257 spreads 8
    // bits over 16: 255 becomes 65535, and 128 becomes 0x8080, the grey used when there is no such
    // pixel.
    if (const uint8_t* centre = barPicture.PixelAddress(barPicture.GetWidth() / 2, barPicture.GetHeight() / 2))
        color = qvColor(uint16_t(centre[2] * 257), uint16_t(centre[1] * 257), uint16_t(centre[0] * 257), 0);
    // `y` is the margin above and below the items: with 3 they are 19 high in the bar of 25.
    const int32_t itemHeight = kBarHeight - 2 * y;
    buttons.push_back(std::make_unique<qvButton>(qvRect(x, y, x + 60, y + itemHeight), &window, "OK", 0));
    buttons.push_back(std::make_unique<qvButton>(qvRect(x + 65, y, x + 65 + 60, y + itemHeight), &window, "Cancel", 1));
    // Cancel ends at x + 125 and the menus begin at x + 140, which leaves a gap of 15. From there
    // they stand edge to edge by their table widths.
    int32_t left = x + 65 + 75;
    qvMenu* subMenu = nullptr;
    for (const BarMenuEntry& bar : kBarMenus) {
        auto menu = std::make_unique<qvMenu>(qvRect(left, y, left + bar.width, y + itemHeight), &window, bar.id, false,
                                             false, &color);
        menu->SetMenuBarStyle();
        // Every Panels entry carries a check of its own, which the menu update sets from
        // what the layout shows; an entry gets its check only when added in that mode.
        if (bar.id == 4000) menu->SetMultiCheck(true);
        for (const MenuItem& entry : bar.items) {
            if (entry.label == nullptr) {
                menu->AddSeparator();
            } else if (entry.value == -1) {
                auto primitives = std::make_unique<qvMenu>(qvRect(0, 0, 75, 15), &window, -1, false, true);
                AddNumberedItems(*primitives, {kPrimitiveLabels, 7001});
                subMenu = primitives.get();
                // `release` gives up this function's ownership in the same call that hands the
                // pointer to the bar menu.
                menu->AddSubMenu(entry.label, primitives.release());
            } else {
                menu->AddItem(entry.label, entry.value);
            }
        }
        AddNumberedItems(*menu, bar.numbered);
        menu->SetTitle(bar.title, false, false);
        left += bar.width;
        menus.push_back(std::move(menu));
    }
    (void)subMenu;
    windowMenuIndex = 4;
    // This finds the menu through the `frameWindow` member and not through the `menus` argument,
    // so the member must be set before the bar is built, as `BuildFrame` does.
    RebuildWindowMenu();
    MenuPopupHook = UpdateMenusBeforePopup;
}

// Group 5000 gives index 4. A value such as 5003 names an entry and not a group and is refused,
// and 7000 falls beyond the six menus and gives null.
qvWindow* DravFrameManager::BarMenu(int32_t group) const {
    if (frameWindow == nullptr || group < 1000 || group % 1000 != 0) return nullptr;
    const size_t index = size_t(group / 1000 - 1);
    const auto& menus = frameWindow->BarMenus();
    return index < menus.size() ? menus[index].get() : nullptr;
}

void DravFrameManager::RebuildWindowMenu() {
    if (windowMenuIndex < 0 || frameWindow == nullptr) return;
    const auto& menus = frameWindow->BarMenus();
    if (size_t(windowMenuIndex) >= menus.size()) return;
    auto* menu = static_cast<qvMenu*>(menus[size_t(windowMenuIndex)].get());
    menu->Clear();
    // The frame itself has value 5004 and the listed windows count up from 5005, so the timeline's
    // 5003 cannot collide with them however many there are.
    menu->AddItem(frameWindow->GetTitle(), 5004);
    menu->AddSeparator();
    TolbraneApp* app = GetApp();
    const int32_t count = app != nullptr ? app->WindowCount() : 0;
    qvWindow* focusTop = GetFocusTopWindow();
    // The frame's own entry is checked unless one of the listed windows turns out to hold the
    // focus.
    int32_t focused = 5004;
    for (int32_t j = 0; j < count; ++j) {
        const TolbraneApp::Window* listed = app->GetWindow(j);
        const char* title = listed->Title();
        menu->AddItem(title != nullptr ? title : "", 5005 + j);
        qvWindow* view = listed->View();
        if (focusTop != nullptr && view != nullptr && GetTopWindowOf(view) == focusTop) focused = 5005 + j;
    }
    // The timeline is no docked panel, so the Panels menu has no entry for it. Its entry
    // is the menu's second group, whose own check tells whether the timeline is shown,
    // while the first group checks the window that has the focus.
    if (Holds(fixedPanelNumbers, kTimelinePanel)) {
        // The split is taken before the separator is added, so the separator belongs to the second
        // group. With a title, a separator and two windows the split is 4, the new separator has
        // index 4 and the timeline entry 5.
        menu->SetSplitIndex(menu->GetItemCount());
        menu->AddSeparator();
        menu->AddItem(Panel(kTimelinePanel).title, kTimelineWindowCommand);
    }
    menu->SelectValue(focused);
    MarkTimelineEntry();
    menu->SetTitle("Window", true, false);
}

void DravFrameManager::MarkTimelineEntry() {
    auto* menu = static_cast<qvMenu*>(BarMenu(5000));
    const int32_t entry = menu != nullptr ? menu->IndexOfValue(kTimelineWindowCommand) : -1;
    // Covers a missing menu and a missing entry, both -1, and also keeps `entry - 1` below from
    // going negative.
    if (entry < 1) return;
    // The separator before the entry stands for "not shown": a separator is never checked.
    menu->SelectIndex(IsTimelineShown() ? entry : entry - 1);
}

// ---- Panels --------------------------------------------------------------------------

void DravFrameManager::RebuildPanels(bool resetStates) {
    for (int32_t number = 0; number < static_cast<int32_t>(dockedHolders.size()); ++number) {
        if (dockedHolders[size_t(number)] != nullptr) {
            qvPanelChild* panel = dockedHolders[size_t(number)]->Child();
            if (panel == nullptr) continue;
            panel->RebuildFromScene(0);
            // Docked panels alone have their state reset; a fixed panel is rebuilt from the scene
            // and keeps its state.
            if (resetStates) panel->ResetUIState(GetUIState(number));
        } else if (size_t(number) < fixedHolders.size() && fixedHolders[size_t(number)] != nullptr) {
            if (qvPanelChild* panel = fixedHolders[size_t(number)]->Child()) panel->RebuildFromScene(0);
        }
    }
}

void DravFrameManager::CaptureOpenFrame() {
    // A frame still being built (the scene backup is written from its menu bar) has no
    // panels yet: what is stored stays.
    if (frameWindow == nullptr || dockedHolders.size() != size_t(kPanelCount)) return;
    StoreWindowLocation();
    for (int32_t number = 0; number < kPanelCount; ++number) {
        const qvPanel* holder = size_t(number) < dockedHolders.size() ? dockedHolders[size_t(number)].get() : nullptr;
        // Zeros are stored for a panel without a docked holder, and through the test below for a
        // location with a negative fraction.
        std::array<double, 4> fractions{};
        if (holder != nullptr) fractions = holder->locationFractions;
        if (std::any_of(fractions.begin(), fractions.end(), [](double d) { return d < 0; })) fractions = {};
        panelLocations[size_t(number)] = fractions;
    }
    StoreLayout();
    SaveUIStates();
}

// An arrangement without a root is not captured, so an empty frame does not overwrite the stored
// layout.
void DravFrameManager::StoreLayout() {
    if (frameWindow != nullptr && frameWindow->Layout() != nullptr && frameWindow->Layout()->root != nullptr)
        CaptureLayout(*frameWindow->Layout());
}

bool DravFrameManager::IsTimelineShown() const {
    return frameWindow != nullptr && frameWindow->BottomPanel() != nullptr && frameWindow->IsBottomPanelShown();
}

void DravFrameManager::ToggleTimeline() {
    if (frameWindow == nullptr || frameWindow->BottomPanel() == nullptr) return;
    // Changes the window alone; `timelineShown` follows when `SaveUIStates` reads the state back.
    frameWindow->ShowBottomPanel(!frameWindow->IsBottomPanelShown());
    frameWindow->RequestRedraw();
}

void DravFrameManager::SaveUIStates() {
    // Without a bottom panel the remembered shown state and height stay as they were.
    if (frameWindow != nullptr && frameWindow->BottomPanel() != nullptr) {
        timelineShown = frameWindow->IsBottomPanelShown();
        timelineHeight = frameWindow->BottomPanelHeight();
    }
    // Runs over the docked holders, so a fixed panel's record is not written here. A panel is
    // skipped when it keeps no record or was never made.
    for (int32_t number = 0; number < static_cast<int32_t>(dockedHolders.size()); ++number) {
        qvUIState* state = GetUIState(number);
        qvPanel* holder = dockedHolders[size_t(number)].get();
        if (state != nullptr && holder != nullptr && holder->Child() != nullptr) holder->Child()->SaveUIState(state);
    }
}

void DravFrameManager::RestoreUIStates() {
    for (int32_t number = 0; number < static_cast<int32_t>(dockedHolders.size()); ++number) {
        qvUIState* state = GetUIState(number);
        qvPanel* holder = dockedHolders[size_t(number)].get();
        if (state != nullptr && holder != nullptr && holder->Child() != nullptr) holder->Child()->RestoreUIState(state);
    }
    if (frameWindow != nullptr) {
        frameWindow->SetBottomPanelHeight(timelineHeight);
        frameWindow->ShowBottomPanel(timelineShown);
    }
    if (TolbraneApp* app = GetApp(); app != nullptr && app->GetObjectManager() != nullptr)
        app->GetObjectManager()->SelectionChanged(true);
}

// Walks a copy of the child list, so the loop's iterators stay valid if a release hook alters the
// window's own list.
static void ReleaseTree(qvWindow* window, void*) {
    // Children first: a view's resources go before its parent's.
    for (qvWindow* child : std::vector<qvWindow*>(window->Children())) ReleaseTree(child, nullptr);
    window->ReleaseResources();
}

void DravFrameManager::ReleaseWindowResources() {
    if (frameWindow == nullptr) return;
    // Starts at the frame's children; the frame window's own release hook is not called here.
    for (qvWindow* child : std::vector<qvWindow*>(frameWindow->Children())) ReleaseTree(child, nullptr);
}

void DravFrameManager::ToggleZoomedPanel(qvFrameTreeNode* node) {
    if (frameWindow == nullptr) return;
    // A layout put aside means a node is zoomed now. The call then restores it whatever `node` is,
    // so null is enough to leave the zoom.
    if (zoomSavedLayout != nullptr) {
        // Moved out of the member before it is applied, so the manager already counts as not
        // zoomed while the window rearranges itself.
        std::unique_ptr<qvFrameTree> saved = std::move(zoomSavedLayout);
        frameWindow->ApplyWorkspace(*saved);
        return;
    }
    qvFrameTree* live = frameWindow->Layout();
    if (node == nullptr || live == nullptr || live->root == nullptr) return;
    // A full copy is needed, and before the zoomed tree is applied, because applying it replaces
    // the live arrangement.
    zoomSavedLayout = std::make_unique<qvFrameTree>(*live, 1.0, 1.0, live->root->CurrentRect());
    qvFrameTree zoomed(*node, frameWindow->GetLayoutRect());
    frameWindow->ApplyWorkspace(zoomed);
}
