/*
 * Keeps menus as records in memory and, in TrackPopupMenu, shows one as a stack of pop-up windows
 * until an entry is chosen or the menu is dismissed. A handle is a record's address, which
 * LiveMenu looks up in a set of live records before it is used. While a menu is tracked, a
 * Tracking object holds the open levels: RunMenuLoop feeds mouse and key messages to the handlers,
 * which move the highlight, open or close levels and set the outcome. A queued script takes the
 * place of that loop for one call. The command is then returned or posted to the owner.
 */
#include "platform/win/Win32Menus.h"

#include "platform/win/WindowPresentation.h"
#include "platform/win/internal/ControlDrawing.h"
#include "platform/win/internal/WindowRecord.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

using namespace win::detail;

namespace {
struct MenuItem {
    UINT flags = 0;  ///< MF_GRAYED, MF_CHECKED, MF_POPUP, MF_SEPARATOR
    // Stays 0 for a pop-up entry, which is known by its sub-menu instead.
    UINT id = 0;
    // Null unless MF_POPUP is set. The sub-menu can be destroyed on its own, so readers pass this
    // through LiveMenu before following it.
    void* subMenu = nullptr;
    std::string text;
    ULONG_PTR data = 0;  ///< an owner-drawn entry's data
};

struct MenuRecord {
    std::vector<MenuItem> items;
};

/// One menu window on the screen while a menu is tracked.
struct MenuView {
    // Not owned: closing a view leaves the menu's record alone.
    MenuRecord* menu = nullptr;
    HWND window = nullptr;
    HWND owner = nullptr;  ///< the window that measures and draws owner-drawn entries
    // An index into menu->items, or -1 while nothing is highlighted.
    int hot = -1;  ///< the highlighted entry
    // One rectangle per entry, in the window's client coordinates and in the order of menu->items.
    // Painting and hit testing index both lists with the same number.
    std::vector<RECT> itemRects;
};

/// The state of one TrackPopupMenu call: the root menu's view and the opened sub-menus.
struct Tracking {
    // The views are held by pointer so that a MenuView keeps its address when the vector grows;
    // its window's user data and the references in the handlers depend on that.
    std::vector<std::unique_ptr<MenuView>> views;  ///< root first, then each opened level
    bool done = false;
    // 0 means that nothing was chosen, so an entry with id 0 cannot be told from a dismissal.
    UINT command = 0;
    HWND owner = nullptr;  ///< TrackPopupMenu's owner
    /// Where the pointer was when the menu opened, and whether the release of the press that
    /// opened it is still to come: that release chooses only at the end of a drag into the
    /// menu, so a click on the control that opens a menu leaves it open for a choice.
    POINT openedAt{};
    // Cleared by the first release, or earlier by a press or another non-move message on an entry.
    bool openingRelease = true;
};
}  // namespace

static std::unordered_set<MenuRecord*> liveMenus;
static std::deque<MenuScript> menuScripts;

static constexpr int kItemHeight = 20;
static constexpr int kSeparatorHeight = 9;
static constexpr int kCheckColumn = 22;
static constexpr int kArrowColumn = 22;
/// How far the pointer moves between a press and its release for a drag.
static constexpr int kDragDistance = 4;

// Compares the address only, without reading through it, so a null or already destroyed handle
// gives null.
static MenuRecord* LiveMenu(HMENU menu) {
    auto* record = static_cast<MenuRecord*>(menu);
    return liveMenus.count(record) != 0 ? record : nullptr;
}

// The caller owns the new menu until it calls DestroyMenu, or until a menu that holds it as a
// sub-menu is destroyed.
HMENU CreatePopupMenu() {
    auto* record = new MenuRecord;
    liveMenus.insert(record);
    return record;
}

HMENU CreateMenu() { return CreatePopupMenu(); }

BOOL DestroyMenu(HMENU menu) {
    MenuRecord* record = LiveMenu(menu);
    if (record == nullptr) return FALSE;
    // The record leaves the set before its sub-menus are visited. If a sub-menu leads back to this
    // menu, the inner call then finds it no longer live and returns, which ends the recursion and
    // prevents a second delete.
    liveMenus.erase(record);
    for (MenuItem& item : record->items)
        if (item.flags & MF_POPUP) DestroyMenu(item.subMenu);
    delete record;
    return TRUE;
}

BOOL IsMenu(HMENU menu) { return LiveMenu(menu) != nullptr ? TRUE : FALSE; }

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, const char* text) {
    MenuRecord* record = LiveMenu(menu);
    if (record == nullptr) return FALSE;
    MenuItem item;
    // Only these flags are stored, and GetMenuState later reports them as they are here.
    item.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_OWNERDRAW);
    if (flags & MF_POPUP) {
        MenuRecord* sub = LiveMenu(reinterpret_cast<HMENU>(idOrSubMenu));
        // A dead handle or the menu itself is refused. The entry is added only at the end, so a
        // refusal leaves the menu unchanged.
        if (sub == nullptr || sub == record) return FALSE;
        item.subMenu = sub;
    } else {
        item.id = static_cast<UINT>(idOrSubMenu);
    }
    // For an owner-drawn entry the text argument is the owner's own value. It is kept as a number
    // and handed back in the measure and draw messages, not read as a string.
    if (flags & MF_OWNERDRAW)
        item.data = reinterpret_cast<ULONG_PTR>(text);
    else if (!(flags & MF_SEPARATOR) && text != nullptr)
        item.text = text;
    record->items.push_back(std::move(item));
    return TRUE;
}

/// The entry named by command id (searched through the sub-menus too) or by position.
static MenuItem* FindItem(MenuRecord* record, UINT item, UINT flags) {
    if (record == nullptr) return nullptr;
    // A position counts within this one menu; sub-menus are not searched.
    if (flags & MF_BYPOSITION) return item < record->items.size() ? &record->items[item] : nullptr;
    for (MenuItem& entry : record->items) {
        // Pop-up entries and separators are passed over, so asking for id 0 does not find a pop-up
        // entry through its default id.
        if (!(entry.flags & (MF_POPUP | MF_SEPARATOR)) && entry.id == item) return &entry;
        // The search goes into a sub-menu before moving to the next entry, and the first match
        // wins if an id occurs twice. A destroyed sub-menu comes back from LiveMenu as null and is
        // skipped.
        if (entry.flags & MF_POPUP)
            if (MenuItem* found = FindItem(LiveMenu(entry.subMenu), item, flags)) return found;
    }
    return nullptr;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    MenuItem* entry = FindItem(LiveMenu(menu), item, flags);
    if (entry == nullptr) return static_cast<DWORD>(-1);
    const DWORD previous = entry->flags & MF_CHECKED;
    // Only the check bit changes. Flags without MF_CHECKED clear it, so the same call serves to
    // uncheck.
    entry->flags = (entry->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    MenuItem* entry = FindItem(LiveMenu(menu), item, flags);
    if (entry == nullptr) return -1;
    // The earlier state is 0 for an enabled entry, which differs from the -1 returned for an entry
    // that was not found.
    const BOOL previous = static_cast<BOOL>(entry->flags & (MF_GRAYED | MF_DISABLED));
    entry->flags = (entry->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return previous;
}

int GetMenuItemCount(HMENU menu) {
    MenuRecord* record = LiveMenu(menu);
    return record != nullptr ? static_cast<int>(record->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    MenuRecord* record = LiveMenu(menu);
    if (record == nullptr || position < 0 || position >= static_cast<int>(record->items.size()))
        return static_cast<UINT>(-1);
    const MenuItem& item = record->items[static_cast<size_t>(position)];
    // A pop-up entry has no command, so it gives the same -1 as a bad position.
    return (item.flags & MF_POPUP) ? static_cast<UINT>(-1) : item.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
    MenuRecord* record = LiveMenu(menu);
    if (record == nullptr || position < 0 || position >= static_cast<int>(record->items.size())) return nullptr;
    // Null for an entry that is not a pop-up.
    return record->items[static_cast<size_t>(position)].subMenu;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    MenuItem* entry = FindItem(LiveMenu(menu), item, flags);
    return entry != nullptr ? entry->flags : static_cast<UINT>(-1);
}

int GetMenuStringA(HMENU menu, UINT item, char* buffer, int bufferSize, UINT flags) {
    MenuItem* entry = FindItem(LiveMenu(menu), item, flags);
    if (entry == nullptr) return 0;
    // Without a usable buffer the full length is returned, so a caller can ask for the size first
    // and add one for the terminator.
    if (buffer == nullptr || bufferSize < 1) return static_cast<int>(entry->text.size());
    // One byte is kept for the terminator: with a buffer of 5, "Delete" gives min(4, 6) = 4, so
    // "Dele" is copied and 4 is returned.
    const int n = std::min<int>(bufferSize - 1, static_cast<int>(entry->text.size()));
    std::memcpy(buffer, entry->text.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

// Scripts run in the order queued, one for each TrackPopupMenu call that gets its window open.
void QueueMenuScript(MenuScript script) { menuScripts.push_back(std::move(script)); }

void QueueMenuChoice(UINT command) {
    // The window is ignored. The command still has to pass Offers, so queueing a greyed entry's id
    // results in no choice.
    QueueMenuScript([command](HWND) { return command; });
}

void ClearMenuScripts() { menuScripts.clear(); }

// ---- The menu window --------------------------------------------------------------------

static bool IsChoosable(const MenuItem& item) {
    return !(item.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR | MF_POPUP));
}

static LRESULT MenuWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // OpenView stores the view after the window is created, so messages sent during creation find
    // null here and take the default handling.
    auto* view = reinterpret_cast<MenuView*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message != WM_PAINT || view == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (dc != nullptr) {
        RECT client;
        GetClientRect(window, &client);
        FillSolid(dc, client, kWindowColor);
        FrameSolid(dc, client, kFrameColor);
        HFONT font = DefaultControlFont();
        for (size_t i = 0; i < view->menu->items.size(); ++i) {
            const MenuItem& item = view->menu->items[i];
            const RECT& r = view->itemRects[i];
            if (item.flags & MF_SEPARATOR) {
                const int y = (r.top + r.bottom) / 2;
                FillSolid(dc, RECT{r.left + 4, y, r.right - 4, y + 1}, kShadowColor);
                continue;
            }
            // A greyed entry can be the hot one through the keyboard, but it is not painted as
            // highlighted.
            const bool hot = static_cast<int>(i) == view->hot && !(item.flags & (MF_GRAYED | MF_DISABLED));
            // Without an owner window the entry falls through to the ordinary drawing below, with
            // its empty text.
            if ((item.flags & MF_OWNERDRAW) && view->owner != nullptr) {
                DRAWITEMSTRUCT draw{};
                draw.CtlType = ODT_MENU;
                draw.itemID = item.id;
                draw.itemAction = ODA_DRAWENTIRE;
                draw.itemState = (hot ? ODS_SELECTED : 0) | ((item.flags & (MF_GRAYED | MF_DISABLED)) ? ODS_GRAYED : 0) |
                                 ((item.flags & MF_CHECKED) ? ODS_CHECKED : 0);
                // For a menu, Win32 passes the menu handle in this window field, hence the double
                // cast.
                draw.hwndItem = static_cast<HWND>(static_cast<void*>(view->menu));
                draw.hDC = dc;
                draw.rcItem = r;
                draw.itemData = item.data;
                SendMessageA(view->owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
                continue;
            }
            if (hot) FillSolid(dc, r, kHighlightColor);
            const COLORREF ink = (item.flags & (MF_GRAYED | MF_DISABLED)) ? kGrayTextColor
                                 : hot                                   ? kHighlightTextColor
                                                                         : kTextColor;
            if (item.flags & MF_CHECKED)
                DrawCheckMark(dc, RECT{r.left + 4, r.top + 3, r.left + 18, r.top + 17}, ink);
            DrawLabel(dc, font, item.text, r.left + kCheckColumn, r.top, r.bottom, ink);
            if (item.flags & MF_POPUP) {
                // A small triangle pointing right: this entry opens a sub-menu.
                const int cx = r.right - 12, cy = (r.top + r.bottom) / 2;
                // Four columns, each one pixel wide, shrink towards the right: d = 0 covers cy - 3
                // to cy + 3, seven pixels, and then come five, three and one.
                for (int d = 0; d < 4; ++d) FillSolid(dc, RECT{cx + d, cy - 3 + d, cx + d + 1, cy + 4 - d}, ink);
            }
        }
    }
    EndPaint(window, &paint);
    return 0;
}

static void EnsureMenuClass() {
    // The class is registered on first use; later calls stop here.
    if (GetClassInfoA(nullptr, kMenuWindowClass, nullptr)) return;
    WNDCLASSA wc;
    wc.lpfnWndProc = MenuWindowProc;
    wc.lpszClassName = kMenuWindowClass;
    RegisterClassA(&wc);
}

/// Opens a view of the menu with its top left at the screen point, kept on the screen.
static MenuView* OpenView(Tracking& tracking, MenuRecord* menu, int x, int y, HWND owner) {
    EnsureMenuClass();
    auto view = std::make_unique<MenuView>();
    view->menu = menu;
    // Entries at every level are measured and drawn by TrackPopupMenu's owner. The owner parameter
    // is only the new window's owner, which for a sub-menu is the parent menu's window.
    view->owner = tracking.owner;
    HDC measure = GetDC(nullptr);
    int width = 80;
    // Starts at 2 for the one-pixel frame above and below the entries. Two ordinary entries with a
    // separator between them give 2 + 20 + 9 + 20 = 51.
    int height = 2;
    std::vector<int> heights;
    for (const MenuItem& item : menu->items) {
        int itemWidth = LabelWidth(measure, DefaultControlFont(), item.text);
        int h = (item.flags & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
        if ((item.flags & MF_OWNERDRAW) && view->owner != nullptr) {
            // The owner gives the entry's size; an owner that answers nothing leaves it empty.
            MEASUREITEMSTRUCT size{ODT_MENU, 0, item.id, 0, 0, item.data};
            SendMessageA(view->owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&size));
            // The limits are applied while the sizes are still unsigned, so a huge answer becomes
            // 2000 or 200 and cannot turn negative in the cast.
            itemWidth = static_cast<int>(std::min<UINT>(size.itemWidth, 2000));
            h = static_cast<int>(std::min<UINT>(size.itemHeight, 200));
        }
        // Every entry reserves both side columns so that labels line up. A label 100 wide needs 22
        // + 100 + 22 = 144; a short one leaves the minimum of 80.
        width = std::max(width, kCheckColumn + itemWidth + kArrowColumn);
        heights.push_back(h);
        height += h;
    }
    if (measure != nullptr) ReleaseDC(nullptr, measure);
    int top = 1;
    for (const int h : heights) {
        view->itemRects.push_back(RECT{1, top, width + 1, top + h});
        top += h;
    }
    width += 2;
    // Moves the window left or up to fit. On a screen 1920 wide, a menu 146 wide asked for at 1900
    // opens at 1774. The outer max keeps the left edge visible when the menu is wider than the
    // screen.
    x = std::max(0, std::min(x, GetSystemMetrics(SM_CXSCREEN) - width));
    y = std::max(0, std::min(y, GetSystemMetrics(SM_CYSCREEN) - height));
    view->window = CreateWindowExA(WS_EX_TOPMOST, kMenuWindowClass, "", WS_POPUP, x, y, width, height, owner,
                                   nullptr, nullptr, nullptr);
    if (view->window == nullptr) return nullptr;
    // Must come before the window is shown, because painting needs the view. The pointer stays
    // good after the move into tracking.views, since only the owning pointer moves.
    SetWindowLongPtrA(view->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view.get()));
    // Shown without activation, so the window that was active stays so.
    ShowWindow(view->window, SW_SHOWNA);
    UpdateWindow(view->window);
    tracking.views.push_back(std::move(view));
    return tracking.views.back().get();
}

static void CloseViewsAfter(Tracking& tracking, size_t keep) {
    // Closes the deepest level first, since each sub-menu window is owned by the one before it.
    // The window is destroyed before its view is freed because its user data points at that view.
    while (tracking.views.size() > keep) {
        DestroyWindow(tracking.views.back()->window);
        tracking.views.pop_back();
    }
}

static void SetHot(MenuView& view, int hot) {
    // An unchanged highlight needs no repaint, which avoids painting on every small pointer move.
    if (view.hot == hot) return;
    view.hot = hot;
    InvalidateRect(view.window, nullptr, FALSE);
    UpdateWindow(view.window);
}

/// Opens the sub-menu of the view's hot entry (when it is a pop-up entry).
static void OpenHotSubMenu(Tracking& tracking, size_t level) {
    MenuView& view = *tracking.views[level];
    // Deeper levels close before the entry is examined, so moving to a plain entry also puts away
    // the sub-menu of its neighbour.
    CloseViewsAfter(tracking, level + 1);
    if (view.hot < 0) return;
    const MenuItem& item = view.menu->items[static_cast<size_t>(view.hot)];
    MenuRecord* sub = (item.flags & MF_POPUP) ? LiveMenu(item.subMenu) : nullptr;
    if (sub == nullptr || sub->items.empty()) return;
    RECT frame;
    GetWindowRect(view.window, &frame);
    // Overlaps the parent by two pixels and lines up the rows. With the frame at 100 and the
    // entry's top at 21, the window opens at 120, and its first entry, one pixel down, lies at 121
    // like the parent's.
    OpenView(tracking, sub, frame.right - 2, frame.top + view.itemRects[static_cast<size_t>(view.hot)].top - 1,
             view.window);
}

static void Choose(Tracking& tracking, const MenuItem& item) {
    // Choosing a greyed entry, a separator or a pop-up entry does nothing, and the menu stays
    // open.
    if (!IsChoosable(item)) return;
    tracking.done = true;
    tracking.command = item.id;
}

/// Whether a release is the one of the press that opened the menu, made where the menu
/// opened (a click rather than a drag); it is taken once.
static bool FirstReleaseStaysPut(Tracking& tracking, POINT at) {
    if (!tracking.openingRelease) return false;
    // Cleared whatever the distance, so the next release on an entry chooses even if the pointer
    // has not moved.
    tracking.openingRelease = false;
    // Opened at (100, 100), a release at (103, 98) counts as a click and leaves the menu open; one
    // at (104, 100) is a drag and may choose.
    return std::abs(at.x - tracking.openedAt.x) < kDragDistance && std::abs(at.y - tracking.openedAt.y) < kDragDistance;
}

/// A mouse message where it happened (not where the cursor is now: a release queued before
/// the menu opened must not choose the entry the cursor has since moved to): highlight, open
/// sub-menus, choose or dismiss.
static void HandleMouse(Tracking& tracking, UINT message, POINT cursor) {
    // Searches from the deepest level down, because a sub-menu overlaps its parent and must get
    // the message first.
    for (size_t level = tracking.views.size(); level-- > 0;) {
        MenuView& view = *tracking.views[level];
        POINT p = cursor;
        ScreenToClient(view.window, &p);
        for (size_t i = 0; i < view.itemRects.size(); ++i) {
            const RECT& r = view.itemRects[i];
            if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) continue;
            if (message == WM_MOUSEMOVE) {
                // Acts only when the entry changes. Otherwise each move within a pop-up entry
                // would close its sub-menu and open it again.
                if (view.hot != static_cast<int>(i)) {
                    SetHot(view, static_cast<int>(i));
                    OpenHotSubMenu(tracking, level);
                }
            } else if (message == WM_LBUTTONUP || message == WM_RBUTTONUP) {
                if (!FirstReleaseStaysPut(tracking, cursor)) Choose(tracking, view.menu->items[i]);
            } else {
                // A new press inside the menu means that the release after it belongs to a choice,
                // not to the opening click.
                tracking.openingRelease = false;
            }
            return;
        }
        RECT client;
        GetClientRect(view.window, &client);
        if (p.x >= 0 && p.y >= 0 && p.x < client.right && p.y < client.bottom) return;  // on the frame
    }
    // A press outside every menu window dismisses the menu.
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) tracking.done = true;
    if (message == WM_LBUTTONUP || message == WM_RBUTTONUP) tracking.openingRelease = false;
}

// Steps from one entry to the next with wrap-around, passing over separators only; greyed and
// pop-up entries can be returned, and Choose turns those down.
static int NextChoosable(const MenuRecord& menu, int from, int step) {
    const int count = static_cast<int>(menu.items.size());
    for (int n = 0, i = from; n < count; ++n) {
        // Adding count keeps the sum from going negative when stepping up: with three entries, up
        // from 0 gives (0 - 1 + 3) % 3 = 2. A start of -1 with step 1 gives entry 0.
        i = (i + step + count) % count;
        if (!(menu.items[static_cast<size_t>(i)].flags & MF_SEPARATOR)) return i;
    }
    // Reached when the menu is empty or holds nothing but separators; SetHot then clears the
    // highlight.
    return -1;
}

static void HandleKey(Tracking& tracking, int key) {
    // Keys act on the deepest open level. The root view stays open throughout the loop, so this
    // subtraction cannot wrap.
    const size_t level = tracking.views.size() - 1;
    MenuView& view = *tracking.views[level];
    switch (key) {
    case VK_ESCAPE:
        if (level == 0) tracking.done = true;
        else CloseViewsAfter(tracking, level);
        return;
    case VK_DOWN:
    case VK_UP:
        SetHot(view, NextChoosable(*view.menu, view.hot < 0 && key == VK_DOWN ? -1 : view.hot, key == VK_DOWN ? 1 : -1));
        return;
    case VK_LEFT:
        if (level > 0) CloseViewsAfter(tracking, level);
        return;
    // Right and Return both open a sub-menu, but only Return chooses a plain entry.
    case VK_RIGHT:
    case VK_RETURN:
        if (view.hot < 0) return;
        if (view.menu->items[static_cast<size_t>(view.hot)].flags & MF_POPUP) {
            OpenHotSubMenu(tracking, level);
            // The size check tells whether a level really opened, as an empty or destroyed
            // sub-menu opens none. The new level starts with its first entry that is not a
            // separator highlighted.
            if (tracking.views.size() > level + 1) SetHot(*tracking.views.back(), NextChoosable(*tracking.views.back()->menu, -1, 1));
        } else if (key == VK_RETURN) {
            Choose(tracking, view.menu->items[static_cast<size_t>(view.hot)]);
        }
        return;
    default:
        return;
    }
}

/// Waits for a person's choice, taking the mouse and keyboard messages for the menu.
static void RunMenuLoop(Tracking& tracking) {
    while (!tracking.done) {
        MSG m;
        while (!tracking.done && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                // The quit taken here was meant for the program's own loop, so it is posted again
                // for that loop to find once the menu has closed.
                PostQuitMessage(static_cast<int>(m.wParam));
                tracking.done = true;
                tracking.command = 0;
            } else if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) {
                HandleMouse(tracking, m.message, m.pt);
            } else if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
                HandleKey(tracking, static_cast<int>(m.wParam));
            } else if (m.message != WM_CHAR && m.message != WM_KEYUP && m.message != WM_SYSCHAR &&
                       m.message != WM_SYSKEYUP) {
                // Painting, timers and other messages still reach their windows while the menu is
                // open. Key releases and characters are dropped, so the window behind does not
                // receive them.
                DispatchMessageA(&m);
            }
        }
        if (GetWindowPresenter() == nullptr) tracking.done = true;  // nobody left to choose
        if (!tracking.done) Sleep(10);
    }
}

/// Whether the command is an entry a person could choose in the menu or its sub-menus.
static bool Offers(MenuRecord* menu, UINT command) {
    if (menu == nullptr) return false;
    for (const MenuItem& item : menu->items) {
        // Applies the same test as Choose, so a script cannot pick what a click could not.
        if (IsChoosable(item) && item.id == command) return true;
        if ((item.flags & MF_POPUP) && Offers(LiveMenu(item.subMenu), command)) return true;
    }
    return false;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    MenuRecord* record = LiveMenu(menu);
    if (record == nullptr || record->items.empty()) return FALSE;
    Tracking tracking;
    tracking.owner = Live(owner);
    // Recorded before the window opens; FirstReleaseStaysPut measures the opening click against
    // this point.
    GetCursorPos(&tracking.openedAt);
    if (OpenView(tracking, record, x, y, Live(owner)) == nullptr) return FALSE;
    if (!menuScripts.empty()) {
        MenuScript script = std::move(menuScripts.front());
        menuScripts.pop_front();
        const UINT chosen = script ? script(tracking.views.front()->window) : 0;
        // An empty script, or an id the menu does not offer, counts as a dismissal.
        tracking.command = Offers(record, chosen) ? chosen : 0;
    } else {
        RunMenuLoop(tracking);
    }
    CloseViewsAfter(tracking, 0);
    win::detail::ForgetLastPress();
    // The id itself is the result, and no WM_COMMAND is posted.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(tracking.command);
    if (tracking.command == 0) return FALSE;
    // The owner is looked up again, since messages or a script handled while the menu was open may
    // have destroyed it. The high word 0 marks the command as coming from a menu.
    if (!(flags & TPM_NONOTIFY) && Live(owner) != nullptr)
        PostMessageA(owner, WM_COMMAND, MAKEWPARAM(static_cast<int>(tracking.command), 0), 0);
    return TRUE;
}

// Drops the waiting scripts only; existing menus stay valid.
void win::detail::ResetMenus() { menuScripts.clear(); }
