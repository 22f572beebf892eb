/*
 * Keeps the window system's state in memory: classes, atoms, the window tree, focus, capture,
 * activation and update areas. A handle is the pointer to its NativeWindow record, and Live tells
 * whether that record still exists; since messages are direct calls into window procedures that
 * may destroy windows, code checks Live again after sending. CreateWindowExA links a record into
 * the tree before its first message, and DestroyWindow unlinks and frees it after its last.
 * Painting is deferred: InvalidateRect only grows a window's update rectangle, and
 * FindWindowToPaint later picks the windows that need WM_PAINT. Top-level windows own the pixels,
 * and changes to them are reported to the presenter if there is one.
 */
#include "platform/win/Win32Windows.h"

#include "platform/win/CommonControls.h"
#include "platform/win/Win32Dialogs.h"
#include "platform/win/Win32HitTest.h"
#include "platform/win/WindowInput.h"
#include "platform/win/WindowPresentation.h"
#include "platform/win/internal/WindowRecord.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

using win::detail::Live;

namespace {
// The two strings own copies of the names, so a class does not depend on the memory its registrant
// passed in. GetClassInfoA points the caller's structure at these strings.
struct ClassRecord {
    WNDCLASSA info;
    std::string name;
    std::string menuName;
    ATOM atom = 0;
    bool system = false;
};
// The name is kept in lower case, which makes atom lookups ignore case. The count says how many
// GlobalDeleteAtom calls it takes to remove the atom.
struct AtomRecord {
    std::string name;
    int references = 0;
};
}  // namespace

// Membership here is what makes a handle valid. The records are made by CreateWindowExA and
// deleted by DestroyWindow alone.
static std::unordered_set<HWND> liveWindows;
static std::vector<HWND> topLevelWindows;  // topmost first
static std::vector<ClassRecord> classes;
static std::map<ATOM, AtomRecord> atoms;
// Class atoms and global atoms count up separately from the same start, so one number can occur in
// both; they are kept in separate tables. ResetWindowSystem does not rewind the counters.
static ATOM nextClassAtom = 0xC000;
static ATOM nextGlobalAtom = 0xC000;
static HWND focusWindow = nullptr;
static HWND captureWindow = nullptr;
static HWND activeWindow = nullptr;
// Windows whose DestroyTree call is still running. DestroyWindow looks here to turn away nested
// calls for the same tree.
static std::set<HWND> destroying;

static std::string Lower(const char* text) {
    std::string out = text != nullptr ? text : "";
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char above 127 can have.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Only the second name is lowered, so the first must be in lower case already, as the stored class
// names are.
static bool SameName(const std::string& a, const char* b) { return a == Lower(b); }

// ---- Classes and atoms ------------------------------------------------------------------

static ClassRecord* FindClass(const char* name, HINSTANCE module) {
    // A class that the module registered itself wins over a system class of the same name,
    // whichever comes first in the list. The system class is only remembered as the fallback.
    ClassRecord* system = nullptr;
    for (ClassRecord& c : classes) {
        if (!SameName(c.name, name)) continue;
        if (!c.system && c.info.hInstance == module) return &c;
        if (c.system) system = &c;
    }
    return system;
}

// The tool-tip control keeps its tool's text as its window text.
static LRESULT ToolTipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // SetWindowTextA sends WM_SETTEXT back to this procedure, which passes it on to DefWindowProcA
    // to be stored. The tool's text can then be read with GetWindowTextA.
    if (message == TTM_ADDTOOLA && lParam != 0) {
        const auto* tool = reinterpret_cast<const TOOLINFOA*>(lParam);
        SetWindowTextA(window, tool->lpszText);
        return TRUE;
    }
    // Accepted without effect: no delay or width is kept.
    if (message == TTM_SETDELAYTIME || message == TTM_SETMAXTIPWIDTH) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

// The system's own classes: their windows do nothing beyond the default processing.
static void RegisterSystemClasses() {
    // An empty list means a first use or a use after ResetWindowSystem. RegisterClassA calls this
    // before it adds its own class, so the list cannot hold application classes without the system
    // ones.
    if (!classes.empty()) return;
    for (const char* name : {"button", "static", "edit", "listbox", "tooltips_class32", "MDICLIENT", "#32770"}) {
        ClassRecord c;
        c.name = Lower(name);
        // The comparison uses the lowered name. MDICLIENT matches no case and gets the default
        // procedure.
        c.info.lpfnWndProc = c.name == "tooltips_class32" ? ToolTipProc
                             : c.name == "edit"           ? win::detail::EditWindowProc
                             : c.name == "button"         ? win::detail::ButtonWindowProc
                             : c.name == "static"         ? win::detail::StaticWindowProc
                             : c.name == "listbox"        ? win::detail::ListBoxWindowProc
                             : c.name == "#32770"         ? DefDlgProcA
                                                          : DefWindowProcA;
        c.info.style = CS_DBLCLKS;
        c.atom = nextClassAtom++;
        c.system = true;
        classes.push_back(c);
    }
}

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    RegisterSystemClasses();
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr || windowClass->lpfnWndProc == nullptr)
        return 0;
    ClassRecord* existing = FindClass(windowClass->lpszClassName, windowClass->hInstance);
    // A module cannot register one name twice, but it may reuse a system class's name, since
    // FindClass then prefers the module's class.
    if (existing != nullptr && !existing->system) return 0;
    ClassRecord c;
    c.info = *windowClass;
    c.name = Lower(windowClass->lpszClassName);
    if (windowClass->lpszMenuName != nullptr) c.menuName = windowClass->lpszMenuName;
    // These pointers belong to the caller and may not outlive the call; the copies in the record
    // take their place.
    c.info.lpszClassName = nullptr;
    c.info.lpszMenuName = nullptr;
    c.atom = nextClassAtom++;
    classes.push_back(c);
    return c.atom;
}

BOOL UnregisterClassA(const char* className, HINSTANCE module) {
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if (it->system || !SameName(it->name, className) || it->info.hInstance != module) continue;
        // A class with live windows stays registered. The test needs both the name and the module
        // to match, since two modules may use the same name.
        for (HWND w : liveWindows)
            if (SameName(w->className, className) && w->module == module) return FALSE;  // still in use
        classes.erase(it);
        return TRUE;
    }
    return FALSE;
}

BOOL GetClassInfoA(HINSTANCE module, const char* className, WNDCLASSA* outClass) {
    RegisterSystemClasses();
    ClassRecord* c = FindClass(className, module);
    if (c == nullptr) return FALSE;
    // Passing null for the structure just asks whether the class exists.
    if (outClass != nullptr) {
        *outClass = c->info;
        // The name pointers lead into the class record, so the caller must not free them and
        // should copy the text if it needs it after the classes change.
        outClass->lpszClassName = c->name.c_str();
        outClass->lpszMenuName = c->menuName.empty() ? nullptr : c->menuName.c_str();
    }
    return TRUE;
}

int GetClassNameA(HWND window, char* buffer, int bufferSize) {
    NativeWindow* w = Live(window);
    if (w == nullptr || buffer == nullptr || bufferSize < 1) return 0;
    // Room is kept for the terminator: with a buffer of 4, "button" comes back as "but" and the
    // result is 3. The name is the stored lower-case form.
    const int n = std::min<int>(bufferSize - 1, static_cast<int>(w->className.size()));
    std::memcpy(buffer, w->className.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

ATOM GlobalAddAtomA(const char* name) {
    if (name == nullptr) return 0;
    for (auto& [atom, record] : atoms) {
        // Adding a known name hands out the same atom again and counts one more reference.
        if (record.name == Lower(name)) {
            ++record.references;
            return atom;
        }
    }
    const ATOM atom = nextGlobalAtom++;
    atoms[atom] = AtomRecord{Lower(name), 1};
    return atom;
}

ATOM GlobalFindAtomA(const char* name) {
    // Looking up an atom leaves its reference count alone.
    for (auto& [atom, record] : atoms)
        if (record.name == Lower(name)) return atom;
    return 0;
}

ATOM GlobalDeleteAtom(ATOM atom) {
    auto it = atoms.find(atom);
    if (it == atoms.end()) return atom;  // failure answers the atom
    // After two adds of one name, the first delete leaves a count of 1 and the atom stays; the
    // second removes it.
    if (--it->second.references <= 0) atoms.erase(it);
    return 0;
}

// ---- Records ----------------------------------------------------------------------------

NativeWindow* win::detail::Live(HWND window) {
    // The pointer is only looked up, not followed, so a handle whose record has been freed can be
    // passed in.
    if (window == nullptr || liveWindows.count(window) == 0) return nullptr;
    return window;
}

static DWORD ThreadIdOfCaller() {
    static std::atomic<DWORD> next{1};
    // Each thread takes the next number on its first call and keeps it. Numbers start at 1, which
    // leaves 0 free to mean "no such window" in GetWindowThreadProcessId. The counter is atomic
    // because threads may ask at the same time.
    thread_local DWORD id = next++;
    return id;
}

DWORD GetCurrentThreadId() { return ThreadIdOfCaller(); }

DWORD GetWindowThreadProcessId(HWND window, DWORD* outProcessId) {
    // All windows report the same process. This is written even when the window is unknown.
    if (outProcessId != nullptr) *outProcessId = 1;
    NativeWindow* w = Live(window);
    return w != nullptr ? w->thread : 0;
}

std::vector<HWND> win::detail::ThreadTopLevelWindows() {
    // The caller gets a copy, so it can destroy or reorder windows while it walks the result.
    std::vector<HWND> out;
    const DWORD thread = ThreadIdOfCaller();
    for (HWND w : topLevelWindows)
        if (w->thread == thread) out.push_back(w);
    return out;
}

int LiveWindowCount() { return static_cast<int>(liveWindows.size()); }

// Gives the thickness of the frame on each side, as a rectangle of four widths and not of
// positions. The first matching frame style decides. WS_CAPTION with WS_THICKFRAME gives 4 left,
// 24 top, 4 right, 4 bottom; WS_CAPTION alone includes the dialog frame bit and gives 3, 23, 3, 3.
RECT win::detail::NonClientInsets(DWORD style, DWORD exStyle) {
    int frame = 0;
    if (style & WS_THICKFRAME)
        frame = 4;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        frame = 3;
    else if (style & WS_BORDER)
        frame = 1;
    // WS_CAPTION is two bits, and one of them alone is only a border or a dialog frame, so both
    // must be set.
    const int caption = (style & WS_CAPTION) == WS_CAPTION ? 20 : 0;
    return RECT{frame, frame + caption, frame, frame};
}

// The client size is the window size less the frame: a 640 by 480 window with a caption and a
// thick frame has 632 by 452 left. A window smaller than its frame gets 0, not a negative size.
static RECT ClientSizeRect(const NativeWindow& w) {
    const RECT insets = win::detail::NonClientInsets(w.style, w.exStyle);
    RECT r;
    r.right = std::max(0, (w.rect.right - w.rect.left) - insets.left - insets.right);
    r.bottom = std::max(0, (w.rect.bottom - w.rect.top) - insets.top - insets.bottom);
    return r;
}

// A child's rectangle is relative to its parent's client area, so the origins are added up to the
// top-level window, whose rectangle is on the screen. A top window at 100,100 with insets 4 and 24
// has its origin at 104,124; a frameless child at 10,20 in it has 114,144.
POINT win::detail::ClientOriginOnScreen(const NativeWindow& w) {
    const RECT insets = NonClientInsets(w.style, w.exStyle);
    POINT p{w.rect.left + insets.left, w.rect.top + insets.top};
    if (w.parent != nullptr) {
        const POINT base = ClientOriginOnScreen(*w.parent);
        p.x += base.x;
        p.y += base.y;
    }
    return p;
}

static HWND TopLevelOf(HWND w) {
    while (w != nullptr && w->parent != nullptr) w = w->parent;
    return w;
}

HWND GetAncestorTopLevel(HWND window) { return Live(window) != nullptr ? TopLevelOf(window) : nullptr; }

void win::detail::SyncSurfaceSize(NativeWindow& w) {
    // A child draws into its top window's surface, so a top-level window that SetParent made a
    // child gives up its own here.
    if (w.parent != nullptr) {
        w.surface.reset();
        return;
    }
    // The surface object is made even for a hidden window, so DrawTargetOf finds one; only its
    // pixels wait.
    if (w.surface == nullptr) w.surface = std::make_unique<PixelSurface>();
    // Nothing draws on a hidden window: its pixels are made when it is first shown (many
    // windows, tool tips among them, never are).
    if (!(w.style & WS_VISIBLE)) return;
    const RECT client = ClientSizeRect(w);
    // An unchanged size keeps the pixels already drawn.
    if (w.surface->width == client.right && w.surface->height == client.bottom) return;
    w.surface->Allocate(client.right, client.bottom);
}

// A null w answers false, so callers can pass the focus or capture window without checking that
// there is one.
static bool IsAncestorOrSelf(HWND ancestor, HWND w) {
    for (; w != nullptr; w = w->parent)
        if (w == ancestor) return true;
    return false;
}

// ---- Creation and destruction -----------------------------------------------------------

// Children draw into their top window's pixels and keep none of their own: a window that
// appears, moves or is uncovered paints the area again with every visible window inside it,
// or what was drawn there before (another tab's panel, a hidden view) stays on the screen.
static void InvalidateTree(HWND w, const RECT* area) {
    // The area is in this window's own client coordinates, and null means the whole client area.
    InvalidateRect(w, area, TRUE);
    for (HWND child : w->children) {
        if (!(child->style & WS_VISIBLE)) continue;
        if (area == nullptr) {
            InvalidateTree(child, nullptr);
            continue;
        }
        // Child rectangles are in the parent's client coordinates, the same as the area, so the
        // two can be compared directly.
        const RECT overlap{std::max(area->left, child->rect.left), std::max(area->top, child->rect.top),
                           std::min(area->right, child->rect.right), std::min(area->bottom, child->rect.bottom)};
        if (overlap.left >= overlap.right || overlap.top >= overlap.bottom) continue;
        const RECT insets = win::detail::NonClientInsets(child->style, child->exStyle);
        const int dx = child->rect.left + insets.left, dy = child->rect.top + insets.top;
        // Moves the overlap into the child's client coordinates. For an area of 0,0 to 100,100 and
        // a frameless child at 40,30 to 140,130, the overlap 40,30 to 100,100 becomes 0,0 to
        // 60,70. With a frame the result can start below zero; InvalidateRect clips that off.
        const RECT local{overlap.left - dx, overlap.top - dy, overlap.right - dx, overlap.bottom - dy};
        InvalidateTree(child, &local);
    }
}

// Asks the parent to repaint the place this window takes up. It reads the current rectangle, so it
// must run before a move or a removal from the tree changes that place.
static void InvalidateAreaInParent(NativeWindow& w) {
    if (w.parent == nullptr || !IsWindowVisible(w.parent)) return;
    InvalidateTree(w.parent, &w.rect);
}

static void SendSizeAndMove(HWND window) {
    const RECT client = ClientSizeRect(*window);
    SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    const RECT insets = win::detail::NonClientInsets(window->style, window->exStyle);
    SendMessageA(window, WM_MOVE, 0, MAKELPARAM(window->rect.left + insets.left, window->rect.top + insets.top));
}

static void NotifyPresenter(HWND window, WindowChange change) {
    // The presenter knows only top-level windows, so changes to children are dropped here and
    // callers need not check.
    if (WindowPresenter* presenter = GetWindowPresenter(); presenter != nullptr && window->parent == nullptr)
        presenter->TopWindowChanged(window, change);
}

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, HINSTANCE module, void* param) {
    RegisterSystemClasses();
    win::detail::InstallDrawTargetHook();
    ClassRecord* c = FindClass(className, module);
    if (c == nullptr) return nullptr;
    // The parent argument has two meanings: for a WS_CHILD window it is the parent in the tree and
    // is required, for others it is the owner and may be null.
    if (parent != nullptr && Live(parent) == nullptr) return nullptr;
    if ((style & WS_CHILD) && parent == nullptr) return nullptr;
    if (x == CW_USEDEFAULT) {
        static int cascade = 0;
        // A default x also sets y. Successive windows start at 40, 64, 88 and so on up to 208,
        // then begin again at 40.
        x = y = 40 + 24 * (cascade++ % 8);
    }
    // A default width replaces the height as well, whatever height was passed.
    if (width == CW_USEDEFAULT) {
        // A tool-tip window sizes itself to its text when it shows; until then it holds no
        // pixels (a panel makes hundreds of them).
        const bool toolTip = c->name == "tooltips_class32";
        width = toolTip ? 0 : 640;
        height = toolTip ? 0 : 480;
    }
    auto* w = new NativeWindow;
    w->className = c->name;
    w->classStyle = c->info.style;
    w->procedure = c->info.lpfnWndProc;
    w->module = module;
    w->style = style;
    w->exStyle = exStyle;
    w->text = windowName != nullptr ? windowName : "";
    w->thread = ThreadIdOfCaller();
    w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    if (style & WS_CHILD) {
        w->parent = parent;
        w->id = reinterpret_cast<LONG_PTR>(menuOrId);
        // A new child goes to the end of the list, below its existing siblings, whereas a new
        // top-level window goes to the front.
        parent->children.push_back(w);
    } else {
        w->owner = parent;
        topLevelWindows.insert(topLevelWindows.begin(), w);
    }
    // This must come before the first message, because SendMessageA ignores windows that are not
    // in the set.
    liveWindows.insert(w);
    win::detail::SyncSurfaceSize(*w);

    // Filled in after the defaults were resolved, so the procedure sees the real position and size
    // and not CW_USEDEFAULT. It lives on the stack and is valid only while the two creation
    // messages run.
    CREATESTRUCTA create;
    create.lpCreateParams = param;
    create.hInstance = module;
    create.hMenu = menuOrId;
    create.hwndParent = parent;
    create.x = x;
    create.y = y;
    create.cx = width;
    create.cy = height;
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    // A procedure refuses creation with 0 from WM_NCCREATE or -1 from WM_CREATE. If it has already
    // destroyed the window itself, the DestroyWindow call finds no live record and does nothing.
    if (SendMessageA(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) == 0 ||
        SendMessageA(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(w);
        return nullptr;
    }
    // A procedure can destroy its window during WM_CREATE and still answer success.
    if (Live(w) == nullptr) return nullptr;
    SendSizeAndMove(w);
    if (Live(w) != nullptr && (w->style & WS_VISIBLE)) {
        // The bit is taken off again so that ShowWindow sees a change from hidden to visible. With
        // the bit left on, it would return early and skip WM_SHOWWINDOW, the invalidation and the
        // notice to the presenter.
        w->style &= ~WS_VISIBLE;
        ShowWindow(w, c->name == "tooltips_class32" ? SW_SHOWNA : SW_SHOW);
    }
    // Showing the window ran more handlers, so the answer is null if one of them destroyed it.
    return Live(w);
}

HWND CreateMDIWindowA(const char* className, const char* windowName, DWORD style, int x, int y, int width,
                      int height, HWND parent, HINSTANCE module, LPARAM param) {
    // Reaches the procedure as lpCreateParams of the creation structure, and is valid only until
    // this function returns.
    MDICREATESTRUCTA mdi;
    mdi.szClass = className;
    mdi.szTitle = windowName;
    mdi.hOwner = module;
    mdi.x = x;
    mdi.y = y;
    mdi.cx = width;
    mdi.cy = height;
    mdi.style = style;
    mdi.lParam = param;
    // The defaults are resolved after the structure was filled, so the structure still carries
    // CW_USEDEFAULT while the window itself is placed at 0,0 with 400 by 300.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) {
        width = 400;
        height = 300;
    }
    return CreateWindowExA(WS_EX_MDICHILD, className, windowName, style | WS_CHILD | WS_VISIBLE, x, y, width,
                           height, parent, nullptr, module, &mdi);
}

// Drops the references that the shared state and the other modules hold to a window. The pointers
// are simply cleared: no WM_KILLFOCUS, WM_CAPTURECHANGED or WM_ACTIVATE is sent to a window on its
// way out.
static void ForgetStateOf(HWND w) {
    if (focusWindow == w) focusWindow = nullptr;
    if (captureWindow == w) captureWindow = nullptr;
    if (activeWindow == w) activeWindow = nullptr;
    win::detail::ForgetWindowMessages(w);
    win::detail::ForgetWindowInput(w);
}

// Sends the closing messages through a tree: WM_DESTROY to the parent first, then the children's
// whole turn, then WM_NCDESTROY to the parent. It frees nothing, so the records stay readable for
// handlers until DestroyWindow deletes them.
static void DestroyTree(HWND w) {
    destroying.insert(w);
    SendMessageA(w, WM_DESTROY, 0, 0);
    // A copy, because a handler may change the list while it is walked.
    const std::vector<HWND> children = w->children;
    for (HWND child : children)
        if (Live(child) != nullptr && destroying.count(child) == 0) DestroyTree(child);
    SendMessageA(w, WM_NCDESTROY, 0, 0);
    ForgetStateOf(w);
    destroying.erase(w);
}

BOOL DestroyWindow(HWND window) {
    NativeWindow* w = Live(window);
    if (w == nullptr) return FALSE;
    // A window inside a tree that is being destroyed (a handler of WM_DESTROY destroying a
    // child, say) goes with that tree.
    for (NativeWindow* a = w; a != nullptr; a = a->parent)
        if (destroying.count(a) != 0) return TRUE;
    // Windows this one owns go first.
    const std::vector<HWND> tops = topLevelWindows;
    for (HWND top : tops)
        if (Live(top) != nullptr && top->owner == w) DestroyWindow(top);
    // Both values are read now because the record is gone by the time they are used.
    const bool wasActive = activeWindow == w;
    const HWND owner = w->owner;
    // Must run while the window is still linked and visible, or its parent would not learn that
    // the area is uncovered.
    if (IsWindowVisible(w)) InvalidateAreaInParent(*w);
    if (w->parent == nullptr) NotifyPresenter(w, WindowChange::Destroyed);

    // The tree is recorded before any handler runs, and this list decides which records are freed.
    std::vector<HWND> subtree;
    auto collect = [&subtree](auto&& self, HWND node) -> void {
        subtree.push_back(node);
        for (HWND child : node->children) self(self, child);
    };
    collect(collect, w);
    DestroyTree(w);

    if (w->parent != nullptr) {
        auto& siblings = w->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
    } else {
        topLevelWindows.erase(std::remove(topLevelWindows.begin(), topLevelWindows.end(), w),
                              topLevelWindows.end());
    }
    for (HWND node : subtree) {
        // Repeated for each window because a handler that ran later in the tree may have given the
        // focus or a message to a window that was already cleaned up.
        ForgetStateOf(node);
        liveWindows.erase(node);
    }
    // Memory is freed only after the whole tree has left liveWindows, so no handle that Live
    // accepts points at a freed record.
    for (HWND node : subtree) delete node;
    // The owner takes over only if the destroyed window was active; a null or dead owner is
    // filtered out by Live.
    if (wasActive && Live(owner) != nullptr) SetActiveWindow(owner);
    return TRUE;
}

BOOL IsWindow(HWND window) { return Live(window) != nullptr ? TRUE : FALSE; }

void ResetWindowSystem() {
    const DWORD thread = ThreadIdOfCaller();
    std::vector<HWND> tops;
    for (HWND w : topLevelWindows)
        if (w->thread == thread) tops.push_back(w);
    // Windows go first, while their classes, queue and input state still exist for the WM_DESTROY
    // handlers. A window that fell with its owner earlier in the loop is no longer live, and the
    // call does nothing.
    for (HWND w : tops) DestroyWindow(w);
    win::detail::ResetQueue();
    win::detail::ResetInputState();
    win::detail::ResetMenus();
    win::detail::ResetClipboard();
    win::detail::ResetDialogs();
    focusWindow = captureWindow = activeWindow = nullptr;
    // This drops the system classes too; the empty list makes RegisterSystemClasses add them again
    // on the next use.
    classes.clear();
    atoms.clear();
}

// ---- Procedures -------------------------------------------------------------------------

LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (procedure == nullptr) return 0;
    return procedure(window, message, wParam, lParam);
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The procedure is called directly on the caller's thread and its result returned; nothing is
    // queued. The procedure is read from the record each time, so a change through GWLP_WNDPROC
    // takes effect with the next message.
    NativeWindow* w = Live(window);
    if (w == nullptr || w->procedure == nullptr) return 0;
    return w->procedure(w, message, wParam, lParam);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    NativeWindow* w = Live(window);
    if (w == nullptr) return 0;
    switch (message) {
    case WM_NCCREATE:
        // CreateWindowExA takes 0 here as a refusal, so default processing has to answer nonzero.
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // The pair clears the update area even though nothing is drawn; otherwise the window would
        // keep asking to be painted.
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        // Reports the background as handled without drawing it, so BeginPaint leaves fErase at
        // FALSE.
        return 1;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of the command are for the system's own use and are masked off before
        // comparing. The close goes through WM_CLOSE, which gives the window's procedure the
        // chance to decline.
        if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_ACTIVATE:
        // An activated window takes the focus unless the focus is already on it or on something
        // inside it.
        if (LOWORD(wParam) != WA_INACTIVE && !IsAncestorOrSelf(window, focusWindow)) SetFocus(window);
        return 0;
    case WM_SETTEXT:
        // The text is copied into the record, so the caller's buffer can go afterwards; null
        // clears the text.
        w->text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
        return TRUE;
    case WM_GETTEXT: {
        char* buffer = reinterpret_cast<char*>(lParam);
        const int size = static_cast<int>(wParam);
        if (buffer == nullptr || size < 1) return 0;
        // Text that does not fit is cut to leave room for the terminator, and the result counts
        // the copied characters without it.
        const int n = std::min<int>(size - 1, static_cast<int>(w->text.size()));
        std::memcpy(buffer, w->text.data(), static_cast<size_t>(n));
        buffer[n] = '\0';
        return n;
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_MOUSEACTIVATE:
        return 1;  // activate
    case WM_NCHITTEST:
        // The default claims the point. ChildWindowFromPointEx therefore stops at a window unless
        // its procedure answers HTTRANSPARENT.
        return HTCLIENT;
    case WM_IME_COMPOSITION:
        // Composed text goes on as one posted WM_CHAR per UTF-16 unit, so a character outside the
        // basic plane arrives as two messages.
        if ((lParam & GCS_RESULTSTR) != 0)
            for (char16_t unit : w->compositionResult) PostMessageA(window, WM_CHAR, static_cast<WPARAM>(unit), 1);
        return 0;
    default:
        return 0;
    }
}

LRESULT DefMDIChildProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// ---- Properties, long values, text ------------------------------------------------------

BOOL SetPropA(HWND window, const char* name, HANDLE data) {
    NativeWindow* w = Live(window);
    if (w == nullptr || name == nullptr) return FALSE;
    for (auto& [key, value] : w->properties) {
        // Property names are compared exactly, unlike class and atom names, which ignore case.
        // Setting a name again replaces its value in place.
        if (key == name) {
            value = data;
            return TRUE;
        }
    }
    w->properties.emplace_back(name, data);
    return TRUE;
}

HANDLE GetPropA(HWND window, const char* name) {
    NativeWindow* w = Live(window);
    if (w == nullptr || name == nullptr) return nullptr;
    for (auto& [key, value] : w->properties)
        if (key == name) return value;
    return nullptr;
}

HANDLE RemovePropA(HWND window, const char* name) {
    NativeWindow* w = Live(window);
    if (w == nullptr || name == nullptr) return nullptr;
    for (auto it = w->properties.begin(); it != w->properties.end(); ++it) {
        if (it->first != name) continue;
        // Taken out before the erase destroys the entry. The handle itself is not released; it
        // goes back to the caller.
        HANDLE data = it->second;
        w->properties.erase(it);
        return data;
    }
    return nullptr;
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
    NativeWindow* w = Live(window);
    if (w == nullptr) return 0;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->procedure);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->module);
    case GWLP_ID:
        return w->id;
    case GWL_STYLE:
        return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA:
        return w->userData;
    case DWLP_MSGRESULT:
        return w->messageResult;
    default:
        // An unknown index gives the same 0 as an unknown window or a value that is really 0.
        return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    NativeWindow* w = Live(window);
    if (w == nullptr) return 0;
    // Read before the switch changes it, since the function answers the previous value.
    const LONG_PTR old = GetWindowLongPtrA(window, index);
    switch (index) {
    case GWLP_WNDPROC:
        w->procedure = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_HINSTANCE:
        w->module = reinterpret_cast<HINSTANCE>(value);
        break;
    case GWLP_ID:
        w->id = value;
        break;
    case GWL_STYLE:
        // The child bit and visibility stay with SetParent and ShowWindow.
        w->style = (static_cast<DWORD>(value) & ~(WS_CHILD | WS_VISIBLE)) | (w->style & (WS_CHILD | WS_VISIBLE));
        // A new style can change the frame and with it the client size, so the surface is checked
        // again.
        win::detail::SyncSurfaceSize(*w);
        break;
    case GWL_EXSTYLE:
        w->exStyle = static_cast<DWORD>(value);
        break;
    case GWLP_USERDATA:
        w->userData = value;
        break;
    case DWLP_MSGRESULT:
        w->messageResult = value;
        break;
    default:
        return 0;
    }
    return old;
}

BOOL SetWindowTextA(HWND window, const char* text) {
    if (Live(window) == nullptr) return FALSE;
    // The text goes through the window's own procedure, so a control can react to it;
    // DefWindowProcA is what stores it.
    SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    NotifyPresenter(window, WindowChange::Retitled);
    return TRUE;
}

int GetWindowTextA(HWND window, char* buffer, int bufferSize) {
    return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(bufferSize),
                                         reinterpret_cast<LPARAM>(buffer)));
}

// ---- The tree ---------------------------------------------------------------------------

HWND GetParent(HWND window) {
    NativeWindow* w = Live(window);
    if (w == nullptr) return nullptr;
    // A child answers its parent, while a top-level window answers its owner, which may be null.
    return w->parent != nullptr ? w->parent : w->owner;
}

HWND SetParent(HWND window, HWND newParent) {
    NativeWindow* w = Live(window);
    if (w == nullptr || (newParent != nullptr && Live(newParent) == nullptr)) return nullptr;
    if (newParent != nullptr && IsAncestorOrSelf(w, newParent)) return nullptr;  // would make a cycle
    const HWND old = w->parent;
    if (old == newParent && newParent != nullptr) return old;
    // The old place is invalidated first, while the window is still linked to the old parent.
    if (IsWindowVisible(w)) InvalidateAreaInParent(*w);
    if (old != nullptr) {
        old->children.erase(std::remove(old->children.begin(), old->children.end(), w), old->children.end());
    } else {
        // For the presenter, a top-level window that moves into another one is gone, though the
        // record lives on.
        NotifyPresenter(w, WindowChange::Destroyed);
        topLevelWindows.erase(std::remove(topLevelWindows.begin(), topLevelWindows.end(), w),
                              topLevelWindows.end());
    }
    w->parent = newParent;
    if (newParent != nullptr) {
        // A window that moves to a new parent goes on top of its new siblings, unlike a newly
        // created child. Its rectangle keeps its numbers, which now count from the new parent's
        // client area.
        newParent->children.insert(newParent->children.begin(), w);
        w->style |= WS_CHILD;
    } else {
        w->style &= ~WS_CHILD;
        topLevelWindows.insert(topLevelWindows.begin(), w);
    }
    // The window may have just become a child or a top-level window, so it gives up its surface or
    // gets one.
    win::detail::SyncSurfaceSize(*w);
    if (IsWindowVisible(w)) {
        InvalidateRect(w, nullptr, TRUE);
        if (newParent == nullptr) NotifyPresenter(w, WindowChange::Shown);
    }
    return old;
}

static bool EnumDescendants(HWND parent, WNDENUMPROC procedure, LPARAM data) {
    // Walks a copy and checks each child again, since the callback may destroy or move windows. A
    // child is reported before its own children, and the first false from the callback ends the
    // walk at all levels.
    const std::vector<HWND> children = parent->children;
    for (HWND child : children) {
        if (Live(child) == nullptr) continue;
        if (!procedure(child, data)) return false;
        if (Live(child) != nullptr && !EnumDescendants(child, procedure, data)) return false;
    }
    return true;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC procedure, LPARAM data) {
    NativeWindow* w = Live(parent);
    if (w == nullptr || procedure == nullptr) return FALSE;
    // The answer is TRUE even if the callback stopped the walk early.
    EnumDescendants(w, procedure, data);
    return TRUE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC procedure, LPARAM data) {
    if (procedure == nullptr) return FALSE;
    // The windows are gathered first because the callback may change the real list.
    std::vector<HWND> tops;
    for (HWND w : topLevelWindows)
        if (w->thread == threadId) tops.push_back(w);
    for (HWND w : tops)
        if (Live(w) != nullptr && !procedure(w, data)) break;
    return TRUE;
}

HWND GetWindow(HWND window, UINT relation) {
    NativeWindow* w = Live(window);
    // Only the owner relation is supported, and a child has a parent and not an owner, so it
    // answers null.
    if (w == nullptr || relation != GW_OWNER || w->parent != nullptr) return nullptr;
    // The owner may have been destroyed in the meantime, hence the check.
    return Live(w->owner);
}

HWND GetDlgItem(HWND dialog, int id) {
    NativeWindow* w = Live(dialog);
    if (w == nullptr) return nullptr;
    // Only direct children are searched. If several share an id, the one nearest the top of the
    // sibling order is found.
    for (HWND child : w->children)
        if (child->id == id) return child;
    return nullptr;
}

// ---- Geometry ---------------------------------------------------------------------------

BOOL GetClientRect(HWND window, RECT* outRect) {
    NativeWindow* w = Live(window);
    if (w == nullptr || outRect == nullptr) return FALSE;
    *outRect = ClientSizeRect(*w);
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* outRect) {
    NativeWindow* w = Live(window);
    if (w == nullptr || outRect == nullptr) return FALSE;
    *outRect = w->rect;
    // A top-level rectangle is on the screen already; a child's is shifted by its parent's client
    // origin. With that origin at 104,124, a child at 10,20 to 60,40 is at 114,144 to 164,164.
    if (w->parent != nullptr) {
        const POINT base = win::detail::ClientOriginOnScreen(*w->parent);
        outRect->left += base.x;
        outRect->right += base.x;
        outRect->top += base.y;
        outRect->bottom += base.y;
    }
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
    NativeWindow* w = Live(window);
    if (w == nullptr || point == nullptr) return FALSE;
    const POINT origin = win::detail::ClientOriginOnScreen(*w);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    NativeWindow* w = Live(window);
    if (w == nullptr || point == nullptr) return FALSE;
    const POINT origin = win::detail::ClientOriginOnScreen(*w);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    if ((from != nullptr && Live(from) == nullptr) || (to != nullptr && Live(to) == nullptr)) return 0;
    // A null window stands for the screen, whose origin is 0,0.
    const POINT a = from != nullptr ? win::detail::ClientOriginOnScreen(*from) : POINT{};
    const POINT b = to != nullptr ? win::detail::ClientOriginOnScreen(*to) : POINT{};
    // With origins 114,144 for the source and 104,124 for the target, the points move by 10,20.
    const int dx = a.x - b.x;
    const int dy = a.y - b.y;
    for (UINT i = 0; points != nullptr && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The shift is also the result, x in the low and y in the high 16 bits: 10,20 gives
    // 0x0014000A. The casts through 16 bits keep a negative x from spilling into the y half.
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint16_t>(dx)) |
                            (static_cast<uint32_t>(static_cast<uint16_t>(dy)) << 16));
}

static void MoveToTopOfSiblings(HWND w) {
    auto& list = w->parent != nullptr ? w->parent->children : topLevelWindows;
    auto it = std::find(list.begin(), list.end(), w);
    // A window already in front is left alone and not repainted.
    if (it == list.end() || it == list.begin()) return;
    list.erase(it);
    list.insert(list.begin(), w);
    // Parts that siblings covered until now have to be drawn.
    if (IsWindowVisible(w)) InvalidateRect(w, nullptr, TRUE);
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    NativeWindow* w = Live(window);
    if (w == nullptr) return FALSE;
    const RECT old = w->rect;
    RECT next = old;
    if (!(flags & SWP_NOMOVE)) {
        // The far edges are worked out from the old size, so a move alone keeps it: 0,0 to 100,50
        // moved to 30,10 becomes 30,10 to 130,60.
        next.right = x + (old.right - old.left);
        next.bottom = y + (old.bottom - old.top);
        next.left = x;
        next.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        // Measured from the new left and top, so the size is right whether or not the window also
        // moved.
        next.right = next.left + std::max(0, width);
        next.bottom = next.top + std::max(0, height);
    }
    const bool moved = next.left != old.left || next.top != old.top;
    const bool sized = (next.right - next.left) != (old.right - old.left) ||
                       (next.bottom - next.top) != (old.bottom - old.top);
    // Runs before the new rectangle is stored, so the parent repaints the place that is being
    // left. The window's new place is invalidated further down.
    if ((moved || sized) && !(flags & SWP_NOREDRAW) && IsWindowVisible(w)) InvalidateAreaInParent(*w);
    w->rect = next;
    // HWND_TOP is the only position acted on; other values for insertAfter leave the order as it
    // is.
    if (!(flags & SWP_NOZORDER) && insertAfter == HWND_TOP) MoveToTopOfSiblings(w);
    // The surface gets its new size before WM_SIZE goes out, so a handler that draws at once draws
    // on the right one.
    if (sized) win::detail::SyncSurfaceSize(*w);
    if ((moved || sized) && !(flags & SWP_NOREDRAW) && IsWindowVisible(w)) InvalidateTree(w, nullptr);
    if (sized || moved) {
        SendSizeAndMove(w);
        // The size and move handlers may have destroyed the window.
        if (Live(w) != nullptr) NotifyPresenter(w, WindowChange::Moved);
    }
    if (Live(w) == nullptr) return TRUE;
    // Activation happens here only as part of showing, and SWP_NOACTIVATE picks the show command
    // that leaves it out.
    if (flags & SWP_SHOWWINDOW) ShowWindow(w, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(w, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    // The null insertAfter has the same value as HWND_TOP, so without SWP_NOZORDER each move would
    // also raise the window.
    return SetWindowPos(window, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL hasMenu, DWORD exStyle) {
    if (rect == nullptr) return FALSE;
    // The reverse of ClientSizeRect: for a caption and a thick frame, a client area of 0,0 to
    // 632,452 grows to -4,-24 to 636,456, which is 640 by 480.
    const RECT insets = win::detail::NonClientInsets(style, exStyle);
    rect->left -= insets.left;
    rect->top -= insets.top + (hasMenu ? 20 : 0);
    rect->right += insets.right;
    rect->bottom += insets.bottom;
    return TRUE;
}

static bool ContainsPoint(const RECT& r, POINT p) {
    // The right and bottom edges are outside, so a point on the line between two adjoining windows
    // belongs to just one of them.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
    NativeWindow* w = Live(parent);
    if (w == nullptr) return nullptr;
    // Null means the point is outside the client area, while the window itself is the answer when
    // the point is inside but on no child.
    if (!ContainsPoint(ClientSizeRect(*w), point)) return nullptr;
    // Siblings under the point, topmost first; gathered before any is asked, since a window
    // procedure may change the list.
    std::vector<HWND> under;
    for (HWND child : w->children) {
        if ((flags & CWP_SKIPINVISIBLE) && !(child->style & WS_VISIBLE)) continue;
        if ((flags & CWP_SKIPDISABLED) && (child->style & WS_DISABLED)) continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (child->exStyle & WS_EX_TRANSPARENT)) continue;
        // The child's whole rectangle counts, its frame included.
        if (ContainsPoint(child->rect, point)) under.push_back(child);
    }
    if (under.empty()) return w;
    // Controls are usually made after the group frame around them, which leaves the frame
    // above them: the frame lets the point through to the control, as a group box does. Its
    // empty part keeps the point, so a press there does what it always did.
    POINT screen = point;
    ClientToScreen(w, &screen);
    // WM_NCHITTEST carries screen coordinates, so the point is converted first.
    const LPARAM where = MAKELPARAM(screen.x, screen.y);
    for (HWND child : under)
        if (Live(child) != nullptr && SendMessageA(child, WM_NCHITTEST, 0, where) != HTTRANSPARENT) return child;
    // All of them let the point through, so it falls back to the topmost, or to the parent if that
    // one was destroyed on the way.
    return Live(under.front()) != nullptr ? under.front() : w;
}

HWND WindowFromPoint(POINT screenPoint) {
    for (HWND top : topLevelWindows) {
        // The topmost visible window under the point decides, even a disabled one; only disabled
        // children are passed over below.
        if (!(top->style & WS_VISIBLE) || !ContainsPoint(top->rect, screenPoint)) continue;
        HWND found = top;
        for (;;) {
            POINT local = screenPoint;
            ScreenToClient(found, &local);
            HWND child = ChildWindowFromPointEx(found, local, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED);
            // Goes down one level per turn. Null comes back when the point is on the frame of the
            // window found so far, the window itself when no child takes the point.
            if (child == nullptr || child == found) break;
            found = child;
        }
        return found;
    }
    return nullptr;
}

// ---- State ------------------------------------------------------------------------------

BOOL IsWindowVisible(HWND window) {
    NativeWindow* w = Live(window);
    if (w == nullptr) return FALSE;
    // One hidden ancestor is enough to hide the window, even if its own bit is set.
    for (; w != nullptr; w = w->parent)
        if (!(w->style & WS_VISIBLE)) return FALSE;
    return TRUE;
}

static HWND NextWindowToActivate(HWND leaving) {
    // A visible owner comes first. Failing that, it is the topmost window of the same thread that
    // is visible and enabled; tool tips are left out so they don't take activation.
    if (Live(leaving->owner) != nullptr && IsWindowVisible(leaving->owner)) return leaving->owner;
    for (HWND top : topLevelWindows)
        if (top != leaving && top->thread == leaving->thread && (top->style & WS_VISIBLE) &&
            !(top->style & WS_DISABLED) && top->className != "tooltips_class32")
            return top;
    return nullptr;
}

BOOL ShowWindow(HWND window, int command) {
    NativeWindow* w = Live(window);
    if (w == nullptr) return FALSE;
    // This is the window's own bit, not IsWindowVisible: a child of a hidden parent can still be
    // shown or hidden. The function answers this earlier state.
    const bool wasVisible = (w->style & WS_VISIBLE) != 0;
    const bool show = command != SW_HIDE;
    // With nothing to change, SW_SHOW and SW_SHOWNORMAL still activate a top-level window that is
    // already visible.
    if (show == wasVisible) {
        if (show && w->parent == nullptr && (command == SW_SHOW || command == SW_SHOWNORMAL))
            SetActiveWindow(w);
        return wasVisible ? TRUE : FALSE;
    }
    // Sent while the style still has the old state. The handler may destroy the window, hence the
    // check after it.
    SendMessageA(w, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (Live(w) == nullptr) return wasVisible ? TRUE : FALSE;
    if (show) {
        w->style |= WS_VISIBLE;
        InvalidateTree(w, nullptr);
        NotifyPresenter(w, WindowChange::Shown);
        if (w->parent == nullptr && (command == SW_SHOW || command == SW_SHOWNORMAL)) SetActiveWindow(w);
    } else {
        InvalidateAreaInParent(*w);
        w->style &= ~WS_VISIBLE;
        // A hidden window must not go on receiving keys or captured mouse input, and this holds
        // for windows inside it too.
        if (IsAncestorOrSelf(w, focusWindow)) SetFocus(nullptr);
        if (IsAncestorOrSelf(w, captureWindow)) ReleaseCapture();
        NotifyPresenter(w, WindowChange::Hidden);
        if (activeWindow == w) {
            HWND next = NextWindowToActivate(w);
            if (next != nullptr)
                SetActiveWindow(next);
            else
                activeWindow = nullptr;
        }
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
    NativeWindow* w = Live(window);
    if (w == nullptr) return FALSE;
    const bool wasDisabled = (w->style & WS_DISABLED) != 0;
    // Equal values mean the window is already in the wanted state, and no WM_ENABLE is sent.
    if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        // Disabling takes the focus and the capture away from the window and from those inside it.
        if (IsAncestorOrSelf(w, focusWindow)) SetFocus(nullptr);
        if (IsAncestorOrSelf(w, captureWindow)) ReleaseCapture();
    }
    SendMessageA(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
    NativeWindow* w = Live(window);
    // Looks at the window's own bit only; a disabled parent does not count.
    return w != nullptr && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

HWND SetFocus(HWND window) {
    const HWND before = focusWindow;
    if (window != nullptr) {
        NativeWindow* w = Live(window);
        if (w == nullptr) return nullptr;
        // Activating the top window may move the focus already.
        const HWND top = TopLevelOf(w);
        // SetActiveWindow records the new active window before it sends WM_ACTIVATE, so the
        // SetFocus call that the default handler makes does not activate again.
        if (activeWindow != top) SetActiveWindow(top);
        if (focusWindow == w) return before;
    }
    // Read a second time, because activation may have changed the focus since the function began.
    // The result is still the focus from before the call.
    const HWND old = focusWindow;
    if (old == window) return before;
    if (Live(old) != nullptr) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    // The WM_KILLFOCUS handler may have destroyed the window that was to get the focus.
    if (window != nullptr && Live(window) == nullptr) return old;
    focusWindow = window;
    if (window != nullptr) SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return before;
}

HWND GetFocus() { return focusWindow; }

// A window's input context is the window itself.
HIMC ImmGetContext(HWND window) { return Live(window) != nullptr ? static_cast<HIMC>(window) : nullptr; }

BOOL ImmReleaseContext(HWND window, HIMC context) { return Live(window) != nullptr && context == window; }

LONG ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer, DWORD size) {
    const NativeWindow* w = Live(static_cast<HWND>(context));
    if (w == nullptr || static_cast<LPARAM>(index) != GCS_RESULTSTR) return 0;
    // The size is in bytes: two UTF-16 units give 4. A null buffer only asks for that size, and a
    // short buffer gets as much as fits, with no terminator added.
    const size_t bytes = w->compositionResult.size() * sizeof(char16_t);
    if (buffer != nullptr) std::memcpy(buffer, w->compositionResult.data(), std::min<size_t>(bytes, size));
    return static_cast<LONG>(bytes);
}

HWND SetCapture(HWND window) {
    if (Live(window) == nullptr) return nullptr;
    const HWND old = captureWindow;
    // Changed before the message, so a WM_CAPTURECHANGED handler already sees the new window in
    // GetCapture.
    captureWindow = window;
    if (Live(old) != nullptr && old != window)
        SendMessageA(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return old;
}

BOOL ReleaseCapture() {
    const HWND old = captureWindow;
    // Cleared before the message, so a handler that calls ReleaseCapture again finds no window and
    // the calls end there.
    captureWindow = nullptr;
    if (Live(old) != nullptr) SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() { return captureWindow; }

HWND SetActiveWindow(HWND window) {
    const HWND old = activeWindow;
    if (window != nullptr) {
        NativeWindow* w = Live(window);
        if (w == nullptr) return nullptr;
        // Only top-level windows can be active, so a child stands for the window it lies in.
        window = TopLevelOf(w);
    }
    if (window == old) return old;
    activeWindow = window;
    if (Live(old) != nullptr) SendMessageA(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(window));
    // The WA_INACTIVE handler may have destroyed the new window or activated another one; the rest
    // then no longer applies.
    if (window == nullptr || Live(window) == nullptr || activeWindow != window) return old;
    // The window is raised and the presenter told before WA_ACTIVE goes out, whose default
    // handling sets the focus.
    MoveToTopOfSiblings(window);
    NotifyPresenter(window, WindowChange::Raised);
    SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    return old;
}

HWND GetActiveWindow() { return activeWindow; }

BOOL BringWindowToTop(HWND window) {
    NativeWindow* w = Live(window);
    if (w == nullptr) return FALSE;
    MoveToTopOfSiblings(w);
    // A child is only reordered among its siblings; a top-level window also becomes active.
    if (w->parent == nullptr) SetActiveWindow(w);
    return TRUE;
}

// ---- Update areas -----------------------------------------------------------------------

static RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    // Rectangles that don't meet come out inside out, such as left 20 and right 10, and are turned
    // into an empty one at zero.
    if (r.left >= r.right || r.top >= r.bottom) r = RECT{};
    return r;
}

static bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    // A null window marks the live windows of all threads.
    if (window == nullptr) {
        for (HWND w : liveWindows) InvalidateRect(w, nullptr, erase);
        return TRUE;
    }
    NativeWindow* w = Live(window);
    if (w == nullptr) return FALSE;
    const RECT client = ClientSizeRect(*w);
    const RECT area = rect != nullptr ? Intersect(*rect, client) : client;
    // An area outside the client area changes nothing, not even the erase flag.
    if (IsEmpty(area)) return TRUE;
    if (!w->hasUpdate) {
        w->update = area;
        w->hasUpdate = true;
    } else {
        // One rectangle holds the whole update area, so it grows to enclose both: 0,0 to 10,10 and
        // 50,50 to 60,60 become 0,0 to 60,60.
        w->update = RECT{std::min(w->update.left, area.left), std::min(w->update.top, area.top),
                         std::max(w->update.right, area.right), std::max(w->update.bottom, area.bottom)};
    }
    // Once asked for, an erase stays pending even if later calls pass FALSE, until the window is
    // painted or validated.
    if (erase) w->erasePending = true;
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
    NativeWindow* w = Live(window);
    if (w == nullptr) return FALSE;
    if (rect == nullptr) {
        w->hasUpdate = false;
        w->erasePending = false;
        return TRUE;
    }
    // The update area is kept as one rectangle: validating a part that covers it clears it.
    const RECT overlap = Intersect(w->update, *rect);
    // The overlap equals the update area only if the given rectangle covers all of it. A smaller
    // part leaves the update area as it was.
    if (w->hasUpdate && overlap.left == w->update.left && overlap.top == w->update.top &&
        overlap.right == w->update.right && overlap.bottom == w->update.bottom) {
        w->hasUpdate = false;
        w->erasePending = false;
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND window, RECT* outRect, BOOL) {
    NativeWindow* w = Live(window);
    if (w == nullptr) return FALSE;
    if (outRect != nullptr) *outRect = w->hasUpdate ? w->update : RECT{};
    return w->hasUpdate ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) {
    NativeWindow* w = Live(window);
    if (w == nullptr) return FALSE;
    // Sends WM_PAINT at once and not through the queue, and only for this window; its children
    // keep their update areas.
    if (w->hasUpdate && IsWindowVisible(w)) SendMessageA(w, WM_PAINT, 0, 0);
    return TRUE;
}

static HWND FirstToPaint(HWND w) {
    // A hidden window rules out its whole subtree. Its update area is kept until it is shown.
    if (!(w->style & WS_VISIBLE)) return nullptr;
    // A parent comes before its children, so the children draw on top of what it painted.
    if (w->hasUpdate) return w;
    for (HWND child : w->children)
        if (HWND found = FirstToPaint(child)) return found;
    return nullptr;
}

HWND win::detail::FindWindowToPaint(HWND filter) {
    const DWORD thread = ThreadIdOfCaller();
    for (HWND top : topLevelWindows) {
        // A thread paints only the windows it created.
        if (top->thread != thread) continue;
        HWND found = FirstToPaint(top);
        if (found != nullptr && (filter == nullptr || IsAncestorOrSelf(filter, found))) return found;
    }
    return nullptr;
}
