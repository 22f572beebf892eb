#include "toolkit/qvWindow.h"

#include "toolkit/qvAlert.h"
#include "foundation/qvColor.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/qvPicture.h"
#include "toolkit/qvSwitches.h"
#include "foundation/AttentionMessage.h"
#include "foundation/SystemUtilities.h"

#include "platform/win/CommonControls.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

static qvWindow* activeWindowObject = nullptr;
static void* activeWindowData = nullptr;

// Copies at most size - 1 characters, carriage returns turned into line feeds.
static void CopyWithLineFeeds(char* out, size_t size, const char* text) {
    size_t n = 0;
    for (; text != nullptr && text[n] != '\0' && n + 1 < size; ++n) out[n] = text[n] == '\r' ? '\n' : text[n];
    out[n] = '\0';
}

// Copies at most size - 1 characters; longer texts are cut.
static void CopyText(char* out, size_t size, const char* text) {
    if (size == 0) return;
    const size_t n = text != nullptr ? strnlen(text, size - 1) : 0;
    if (n > 0) std::memcpy(out, text, n);
    out[n] = '\0';
}

qvWindow::qvWindow(const qvRect& frameRect, qvWindow* parentWindow, const char* titleText, bool isVisible,
                   bool isPopup, bool isMdiChild, bool isWindowless, bool isResizable) {
    Init();
    visible = isVisible;
    popup = isPopup;
    mdiChild = isMdiChild;
    resizable = isResizable;
    parent = parentWindow;
    windowless = isWindowless;
    if (parent != nullptr) {
        qvWindow* top = parent->GetTopWindow();
        if (top != nullptr && top->IsWindowless()) windowless = true;
    }
    centreOnCreate = true;
    if (titleText != nullptr) CopyText(title, sizeof title, titleText);
    frame = frameRect;
    if (parent != nullptr) parent->AddChild(this);
    autoRepeatMouse = false;
}

qvWindow::~qvWindow() {
    // Nothing that kept this window may reach it any more.
    while (references != nullptr) references->Detach();
    backgroundPicture.reset();
    backgroundColor.reset();
    DestroyToolTipWindow();
    pixelBuffer.clear();
    ReleaseDrawingContext();
    if (parent != nullptr) parent->RemoveChild(this);
    for (qvWindow* child : children)
        if (child->parent == this) child->parent = nullptr;
    if (activeWindowObject == this) activeWindowObject = nullptr;
    if (CurrentModalWindow() == this) SetCurrentModalWindow(nullptr);
    RemoveFromRedrawWindowList(this);
    if (!windowless && nativeWindow != nullptr) {
        RemovePropA(nativeWindow, kPropertyName);
        DestroyWindow(nativeWindow);
    }
    nativeWindow = nullptr;
}

void qvWindow::Init() {
    nativeWindow = nullptr;
    parent = nullptr;
    hostOriginX = hostOriginY = 0;
    title[0] = toolTipText[0] = helpText[0] = '\0';
    frame = qvRect();
    centreOnCreate = false;
    mouseCaptured = false;
    id = 0;
    backgroundPictureId = 0;
    backgroundPicture.reset();
    screenOffsetX = screenOffsetY = 0;
    backgroundOffsetX = backgroundOffsetY = 0;
    mdiChild = popup = toolTipKind = hidden = windowless = false;
    visible = true;
    autoRepeatMouse = false;
    resizable = false;
    backgroundColor.reset();
    mdiCreated = false;
    module = GetModuleInstance();
    drawingContext = nullptr;
    ownsDrawingContext = false;
    toolTipWindow = nullptr;
    created = false;
    dirty = true;
    usesBackBuffer = false;
    pixelWidth = pixelHeight = 0;
}

void qvWindow::DestroyToolTipWindow() {
    if (toolTipWindow != nullptr) DestroyWindow(toolTipWindow);
    toolTipWindow = nullptr;
}

// ---- Texts ------------------------------------------------------------------------------

void qvWindow::SetToolTip(const char* text, bool force) {
    if (text == nullptr || text[0] == '\0' || (!force && !qvShowToolTips())) {
        DestroyToolTipWindow();
        toolTipText[0] = '\0';
        return;
    }
    char tip[255];
    CopyWithLineFeeds(tip, sizeof tip, text);
    char joined[kTextSize * 2 + 64];
    if (helpText[0] != '\0')
        std::snprintf(joined, sizeof joined, "%s\r_________________________\r\r%s", tip, helpText);
    else
        std::snprintf(joined, sizeof joined, "%s", tip);
    joined[kTextSize - 1] = '\0';
    if (std::strcmp(joined, toolTipText) == 0) return;
    DestroyToolTipWindow();
    CopyText(toolTipText, sizeof toolTipText, joined);
    if (toolTipText[0] == '\0') return;
    toolTipWindow = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, GetNativeHandle(),
                                    nullptr, module, nullptr);
    if (toolTipWindow == nullptr) return;
    SendMessageA(toolTipWindow, TTM_SETDELAYTIME, TTDT_AUTOPOP, 30000);
    TOOLINFOA tool;
    tool.uFlags = TTF_SUBCLASS | TTF_TRANSPARENT;
    tool.hwnd = GetNativeHandle();
    tool.uId = 0;
    tool.rect = RECT{0, 0, 500, 20};
    tool.lpszText = toolTipText;
    SendMessageA(toolTipWindow, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageA(toolTipWindow, TTM_SETMAXTIPWIDTH, 0, 500);
}

void qvWindow::SetHelpText(const char* text, bool force) {
    CopyWithLineFeeds(helpText, sizeof helpText, text);
    // The joined tip is rebuilt from its tip part only.
    char tip[kTextSize];
    CopyText(tip, sizeof tip, toolTipText);
    if (char* separator = std::strstr(tip, "\r_________________________\r\r")) *separator = '\0';
    SetToolTip(tip, force);
}

void qvWindow::SetTitle(const char* text) {
    CopyText(title, sizeof title, text);
    MarkDirty();
}

// ---- Native window and geometry ---------------------------------------------------------

HWND qvWindow::GetNativeHandle() {
    if (windowless) {
        qvWindow* top = GetTopWindow();
        if (top != nullptr && top != this) return top->GetNativeHandle();
    }
    return nativeWindow;
}

void qvWindow::SetFrameAndParent(const qvRect& rect, qvWindow* newParent) {
    parent = newParent;
    frame = rect;
    if (nativeWindow != nullptr && !windowless)
        SetWindowPos(nativeWindow, nullptr, frame.left, frame.top, frame.GetWidth(), frame.GetHeight(),
                     SWP_NOZORDER | SWP_NOACTIVATE);
}

void qvWindow::GetLocalBounds(qvRect& out) {
    if (windowless) {
        out = frame;
        out.Offset(-frame.left, -frame.top);
        return;
    }
    RECT client;
    if (!GetClientRect(nativeWindow, &client)) client = RECT{};
    out.Set(client.left, client.top, client.right, client.bottom);
}

void qvWindow::SetFrame(const qvRect& rect) {
    frame = rect;
    if (windowless) return;
    if (parent != nullptr && nativeWindow != nullptr)
        SetWindowPos(nativeWindow, nullptr, frame.left, frame.top, frame.GetWidth(), frame.GetHeight(),
                     SWP_NOZORDER | SWP_NOACTIVATE);
}

void qvWindow::GetScreenPosition(int32_t& outX, int32_t& outY) {
    RECT r;
    if (!::GetWindowRect(GetNativeHandle(), &r)) r = RECT{};
    outX = r.left;
    outY = r.top;
}

void qvWindow::GetScreenSize(int32_t& outWidth, int32_t& outHeight) {
    RECT r;
    if (!::GetWindowRect(GetNativeHandle(), &r)) r = RECT{};
    outWidth = r.right - r.left;
    outHeight = r.bottom - r.top;
}

void qvWindow::GetWindowRect(qvRect& out) {
    RECT r;
    if (!::GetWindowRect(nativeWindow, &r)) r = RECT{};
    out.Set(r.left, r.top, r.right, r.bottom);
}

void qvWindow::Invalidate() {
    if (nativeWindow == nullptr) return;
    if (windowless) {
        qvRect bounds;
        GetBoundsInTopWindow(bounds, true);
        RECT r;
        bounds.ToWin32Rect(r);
        qvWindow* top = GetTopWindow();
        InvalidateRect(top != nullptr ? top->nativeWindow : nativeWindow, &r, FALSE);
        return;
    }
    InvalidateRect(nativeWindow, nullptr, FALSE);
}

void qvWindow::MoveTo(int32_t x, int32_t y) {
    frame.MoveTopLeftTo(x, y);
    SetWindowPos(GetNativeHandle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void qvWindow::SetClientSize(int32_t width, int32_t height) { SetWindowClientSize(GetNativeHandle(), width, height); }

void qvWindow::CentreOnScreen() {
    // The screen's size in 16-bit arithmetic, as the system's metrics were once kept.
    const auto screenWidth = static_cast<int16_t>(GetScreenWidth());
    const auto screenHeight = static_cast<int16_t>(GetScreenHeight());
    const int x = static_cast<int16_t>((screenWidth - frame.GetWidth()) / 2);
    const int y = static_cast<int16_t>((screenHeight - frame.GetHeight()) / 2);
    SetWindowPos(nativeWindow, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void qvWindow::CentreOnScreenLow() {
    const int32_t freeHeight = GetScreenHeight() - frame.GetHeight();
    const int32_t x = (GetScreenWidth() - frame.GetWidth()) / 2;
    const int32_t y = freeHeight - freeHeight / 6;
    SetWindowPos(nativeWindow, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void qvWindow::PlaceOnScreen(int32_t x, int32_t y) {
    if (y + frame.GetHeight() >= GetScreenHeight()) y = GetScreenHeight() - frame.GetHeight();
    qvWindow* top = GetTopWindow();
    SetWindowPos(top != nullptr ? top->nativeWindow : nativeWindow, nullptr, x, y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void qvWindow::SetBackgroundPictureId(int32_t pictureId) {
    backgroundPictureId = pictureId;
    backgroundPicture.reset();
    if (pictureId != 0) backgroundPicture = std::make_unique<qvPicture>(pictureId);
}

void qvWindow::SetBackgroundPicture(qvPicture* picture) {
    backgroundPictureId = 0;
    backgroundPicture.reset(picture);
}

void qvWindow::PostNotify(int32_t notifyId, int32_t value, int32_t kind) {
    qvEvent event;
    event.window = this;
    event.id = notifyId;
    event.value = value;
    event.kind = kind == qvEvent::kOther ? qvEvent::kCommand : kind;
    // As a message's event does, the notice carries the modifier keys held as it is given:
    // a Shift-click on a button or a menu choice made with Alt held reaches the handler so.
    event.shift = IsShiftKeyDown();
    event.alt = IsAltKeyDown();
    event.control = IsControlKeyDown();
    HandleEvent(event);
}

void qvWindow::Show() {
    if (windowless) {
        hidden = false;
        return;
    }
    ShowWindow(nativeWindow, SW_SHOW);
    InvalidateRect(nativeWindow, nullptr, FALSE);
}

void qvWindow::Hide() {
    if (windowless) {
        hidden = true;
        return;
    }
    ShowWindow(nativeWindow, SW_HIDE);
    InvalidateRect(nativeWindow, nullptr, FALSE);
}

qvWindow* qvWindow::SetParentWindow(qvWindow* newParent) {
    qvWindow* old = parent;
    if (old != nullptr) old->RemoveChild(this);
    parent = newParent;
    if (newParent != nullptr) {
        newParent->AddChild(this);
        SetParentHandle(newParent->GetNativeHandle());
    } else {
        SetParentHandle(nullptr);
    }
    return old;
}

HWND qvWindow::SetParentHandle(HWND handle) {
    if (windowless || nativeWindow == nullptr) return nullptr;
    return SetParent(nativeWindow, handle);
}

qvWindow* qvWindow::GetTopWindow() {
    if (windowless) return parent != nullptr ? parent->GetTopWindow() : this;
    const HWND mdiClient = GetMdiClientWindow();
    qvWindow* w = this;
    while (w->parent != nullptr) {
        if (mdiClient != nullptr && w->parent->nativeWindow == mdiClient) break;
        w = w->parent;
    }
    return w;
}

void qvWindow::GetBoundsInTopWindow(qvRect& out, bool withHostOrigin) {
    if (windowless) {
        out = frame;
        for (qvWindow* a = parent; a != nullptr; a = a->parent) out.Offset(a->frame.left, a->frame.top);
        if (withHostOrigin) {
            qvWindow* top = GetTopWindow();
            if (top != nullptr) out.Offset(top->hostOriginX, top->hostOriginY);
        }
        return;
    }
    qvRect local;
    GetLocalBounds(local);
    POINT corners[2] = {{local.left, local.top}, {local.right, local.bottom}};
    qvWindow* top = GetTopWindow();
    MapWindowPoints(nativeWindow, top != nullptr ? top->nativeWindow : nativeWindow, corners, 2);
    out.Set(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
}

qvWindow* qvWindow::ChildAtPoint(int32_t x, int32_t y) {
    if (windowless) {
        if (hidden) return nullptr;
        for (qvWindow* child : children) {
            if (!child->children.empty()) {
                if (qvWindow* inner = child->ChildAtPoint(x, y)) return inner;
            }
            if (child->IsHidden()) continue;
            qvRect bounds;
            child->GetBoundsInTopWindow(bounds, true);
            if (bounds.left <= x && x < bounds.right && bounds.top <= y && y < bounds.bottom) return child;
        }
        return nullptr;
    }
    // Native windows: descend through the visible native children under the point.
    qvWindow* top = GetTopWindow();
    const HWND topHandle = top != nullptr ? top->nativeWindow : nativeWindow;
    HWND found = nativeWindow;
    for (;;) {
        POINT p{x, y};
        MapWindowPoints(topHandle, found, &p, 1);
        HWND next = ChildWindowFromPointEx(found, p, CWP_SKIPINVISIBLE);
        if (next == nullptr || next == found) break;
        found = next;
    }
    if (found == nativeWindow) return nullptr;
    return WindowObjectOf(found);
}

void qvWindow::MapRectToWindow(qvRect& rect, qvWindow* other) {
    qvPoint offset;
    GetOffsetToWindow(offset, other);
    rect.Offset(offset.x, offset.y);
}

void qvWindow::MapPointToWindow(qvPoint& point, qvWindow* other) {
    qvPoint offset;
    GetOffsetToWindow(offset, other);
    point.Offset(offset.x, offset.y);
}

void qvWindow::GetOffsetToWindow(qvPoint& out, qvWindow* other) {
    qvRect own;
    GetWindowRect(own);
    qvRect theirs;
    if (other != nullptr) other->GetWindowRect(theirs);
    out.Set(own.left - theirs.left, own.top - theirs.top);
    // A window without parent has its caption above the client area.
    if (other != nullptr && other->GetParent() == nullptr) out.Offset(0, -20);
}

void qvWindow::ForEachChild(void (*function)(qvWindow*, void*), void* data) {
    const std::vector<qvWindow*> list = children;
    for (qvWindow* child : list) function(child, data);
}

bool qvWindow::IsHidden() {
    if (windowless) return hidden;
    return !IsWindowVisible(nativeWindow);
}

// ---- Events -----------------------------------------------------------------------------

bool qvWindow::OnMouseDown(qvEvent&) {
    SetKeyboardFocusTo(this);
    return true;
}

bool qvWindow::OnMouseMove(qvEvent&) {
    SetCursorResource(kArrowCursor);
    return true;
}

void qvWindow::OnEnter(const qvPoint&) { SetCursorResource(kArrowCursor); }

void qvWindow::OnLeave(const qvPoint&) { SetCursorResource(kArrowCursor); }

bool qvWindow::OnWheel(float dx, float dy) { return parent != nullptr ? parent->OnWheel(dx, dy) : false; }

bool qvWindow::OnKeyDown(qvEvent& event) { return parent != nullptr ? parent->OnKeyDown(event) : false; }

bool qvWindow::OnKeyUp(qvEvent& event) { return parent != nullptr ? parent->OnKeyUp(event) : false; }

// ---- Creation ---------------------------------------------------------------------------

DWORD qvWindow::GetExStyle() const { return popup ? WS_EX_DLGMODALFRAME : 0; }

DWORD qvWindow::GetStyle() const {
    DWORD style = (popup || mdiChild) ? (WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU)
                                      : (WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    if (visible) style |= WS_VISIBLE;
    return style;
}

void qvWindow::Create() {
    if (nativeWindow != nullptr) ShowAttentionMessage("Double create!");
    if (windowless) {
        hidden = !visible;
        created = true;
        return;
    }
    RegisterWindowClasses();
    DWORD style = GetStyle();
    const DWORD exStyle = GetExStyle();
    if (resizable) style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
    const char* className = GetWindowClassName();
    const HWND mdiClient = GetMdiClientWindow();
    const HWND parentHandle = parent != nullptr ? parent->GetNativeHandle() : mdiClient;
    qvRect rect = frame;
    if (popup && parent == nullptr) {
        style |= WS_POPUP;
        RECT r;
        rect.ToWin32Rect(r);
        AdjustWindowRectEx(&r, style, id != 0, exStyle);
        rect.Set(r.left, r.top, r.right, r.bottom);
    }
    // A control's child window carries its control id.
    HMENU idAsMenu = reinterpret_cast<HMENU>(static_cast<intptr_t>(GetId()));
    if (!popup && !mdiChild && !toolTipKind) {
        nativeWindow = CreateWindowExA(0, className, title, style | WS_CHILD, frame.left, frame.top,
                                       frame.GetWidth(), frame.GetHeight(), parentHandle, idAsMenu, module, this);
    } else if (toolTipKind) {
        nativeWindow = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, title, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                       frame.left, frame.top, frame.GetWidth(), frame.GetHeight(), mdiClient,
                                       idAsMenu, module, this);
    } else if (popup) {
        nativeWindow = CreateWindowExA(exStyle, className, title, style, rect.left, rect.top, rect.GetWidth(),
                                       rect.GetHeight(), mdiClient, idAsMenu, module, this);
    } else {
        mdiCreated = true;
        int x = CW_USEDEFAULT;
        int y = CW_USEDEFAULT;
        if (!visible) {
            frame.CentreOnScreen();
            x = frame.left;
            y = frame.top;
        }
        nativeWindow = CreateMDIWindowA(GetMdiClassName(), title, WS_OVERLAPPEDWINDOW, x, y, frame.GetWidth(),
                                        frame.GetHeight(), mdiClient, module, reinterpret_cast<LPARAM>(this));
        if (nativeWindow != nullptr) {
            PlaceClientArea(nativeWindow, x == CW_USEDEFAULT ? 0 : x, y == CW_USEDEFAULT ? 0 : y, frame.GetWidth(),
                            frame.GetHeight());
            if (!visible) ShowWindow(nativeWindow, SW_HIDE);
            BringWindowToTop(nativeWindow);
        }
    }
    if (nativeWindow != nullptr) {
        SetPropA(nativeWindow, kPropertyName, this);
        const bool underMdi = popup && mdiClient != nullptr;
        if (centreOnCreate && (underMdi || (parent == nullptr && mdiClient == nullptr))) {
            RECT r;
            ::GetWindowRect(nativeWindow, &r);
            const int32_t x = (GetScreenWidth() - (r.right - r.left)) / 2;
            const int32_t y = 2 * (GetScreenHeight() - (r.bottom - r.top)) / 6;
            SetWindowPos(nativeWindow, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    created = true;
}

void qvWindow::MakeResizable() {
    if (nativeWindow == nullptr) return;
    SetWindowLongPtrA(nativeWindow, GWL_STYLE, GetWindowLongPtrA(nativeWindow, GWL_STYLE) | WS_THICKFRAME);
}

void qvWindow::MakePopup() {
    if (nativeWindow == nullptr) return;
    SetWindowLongPtrA(nativeWindow, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP));
}

void qvWindow::RegisterWindowClasses() {
    InstallMessageBoxOwner();
    const char* names[2] = {kClassName, kMdiClassName};
    for (int i = 0; i < 2; ++i) {
        WNDCLASSA existing;
        if (!GetClassInfoA(module, names[i], &existing)) {
            WNDCLASSA c;
            c.style = i == 0 ? (CS_DBLCLKS | CS_NOCLOSE) : CS_DBLCLKS;
            c.lpfnWndProc = i == 0 ? MainWindowProc : MdiChildWindowProc;
            c.hInstance = module;
            c.hIcon = reinterpret_cast<HICON>(static_cast<intptr_t>(kIconResource));
            c.lpszMenuName = i == 0 ? kClassName : nullptr;
            c.lpszClassName = names[i];
            RegisterClassA(&c);
        }
        GlobalAddAtomA(names[i]);
    }
}

void qvWindow::UnregisterWindowClasses() {
    for (const char* name : {kClassName, kMdiClassName}) {
        const ATOM atom = GlobalFindAtomA(name);
        if (atom == 0) continue;
        GlobalDeleteAtom(atom);
        if (GlobalFindAtomA(name) == 0) UnregisterClassA(name, module);
    }
}

// ---- State ------------------------------------------------------------------------------

void qvWindow::SetBackgroundOffset(int32_t x, int32_t y) {
    backgroundOffsetX = x;
    backgroundOffsetY = y;
    MarkDirty();
}

void qvWindow::GetBackgroundOffset(int32_t& outX, int32_t& outY) const {
    outX = backgroundOffsetX;
    outY = backgroundOffsetY;
}

void qvWindow::SetBackgroundColor(const qvColor& color, bool forChildren) {
    backgroundColor = std::make_unique<qvColor>(color.GetRed(), color.GetGreen(), color.GetBlue(), qvColor::kModelRGB);
    if (!forChildren) return;
    for (qvWindow* child : children) child->SetBackgroundColor(color, true);
}

void qvWindow::SetScreenOffset(int32_t x, int32_t y) {
    screenOffsetX = x;
    screenOffsetY = y;
}

void qvWindow::CaptureMouse() {
    if (windowless) return;
    mouseCaptured = true;
    SetCapture(nativeWindow);
}

void qvWindow::ReleaseMouse() {
    if (windowless) return;
    mouseCaptured = false;
    ReleaseCapture();
}

// ---- Tree and redraw --------------------------------------------------------------------

void qvWindow::AddChild(qvWindow* window) {
    if (window == nullptr || std::find(children.begin(), children.end(), window) != children.end()) return;
    children.push_back(window);
}

void qvWindow::RemoveChild(qvWindow* window) {
    auto it = std::find(children.begin(), children.end(), window);
    if (it != children.end()) children.erase(it);
}

void qvWindow::ClearDirtyTree() {
    dirty = false;
    for (qvWindow* child : children) child->ClearDirtyTree();
}

void qvWindow::RedrawDirty(bool force) {
    const bool needsDrawing = force || dirty;
    const bool isHidden = IsHidden();
    // In a back-buffered tree every windowless window paints before its children, so that
    // a container's fill does not cover the controls it holds.
    const qvWindow* top = GetTopWindow();
    const bool parentFirst = windowless && (usesBackBuffer || (top != nullptr && top->usesBackBuffer));
    if (needsDrawing && parentFirst && !isHidden) {
        qvEvent event;
        Draw(event);
    }
    if (!isHidden) {
        const std::vector<qvWindow*> list = children;
        for (qvWindow* child : list) child->RedrawDirty(force || dirty);
    }
    if (needsDrawing && !parentFirst && !usesBackBuffer && !isHidden) {
        if (windowless) {
            qvEvent event;
            Draw(event);
        } else {
            InvalidateRect(nativeWindow, nullptr, FALSE);
            UpdateWindow(nativeWindow);
        }
    }
    dirty = false;
}

void qvWindow::RunIdle() {
    const std::vector<qvWindow*> list = children;
    for (qvWindow* child : list) child->RunIdle();
    OnIdle();
}

void qvWindow::MarkWindowTreeDirty() {
    qvWindow* top = GetTopWindow();
    const bool parentFirst = top != nullptr && top->usesBackBuffer;
    if (parentFirst) MarkDirty();
    for (qvWindow* child : children) child->MarkWindowTreeDirty();
    if (!parentFirst) MarkDirty();
}

void qvWindow::ReapplyFrames(bool withDescendants) {
    if (withDescendants)
        for (qvWindow* child : children) child->ReapplyFrames(true);
    SetFrame(frame);
}

void qvWindow::SetHostWindow(HWND handle, int32_t x, int32_t y) {
    nativeWindow = handle;
    hostOriginX = x;
    hostOriginY = y;
}

void qvWindow::ResizePixelBuffer(int32_t width, int32_t height) {
    if (width == pixelWidth && height == pixelHeight && !pixelBuffer.empty()) return;
    pixelWidth = std::max(0, width);
    pixelHeight = std::max(0, height);
    pixelBuffer.assign(static_cast<size_t>(pixelWidth) * static_cast<size_t>(pixelHeight) * 4u, 0);
}

// ---- References -------------------------------------------------------------------------

void qvWindowRef::Attach(qvWindow* newWindow) {
    window = newWindow;
    if (window == nullptr) return;
    previous = nullptr;
    next = window->references;
    if (next != nullptr) next->previous = this;
    window->references = this;
}

void qvWindowRef::Detach() {
    if (window == nullptr) return;
    if (previous != nullptr)
        previous->next = next;
    else
        window->references = next;
    if (next != nullptr) next->previous = previous;
    window = nullptr;
    next = previous = nullptr;
}

// ---- Module-level operations ------------------------------------------------------------

qvWindow* GetTopWindowOf(qvWindow* window) { return window != nullptr ? window->GetTopWindow() : nullptr; }

qvWindow* GetFocusWindow() { return WindowObjectOf(GetFocus()); }

qvWindow* GetFocusTopWindow() {
    qvWindow* focus = GetFocusWindow();
    return focus != nullptr ? focus->GetTopWindow() : nullptr;
}

qvWindow* SetKeyboardFocusTo(qvWindow* window, qvWindow* target) {
    qvWindow* effective = target != nullptr ? target : window;
    qvWindow* current = GetFocusWindow();
    if (effective == nullptr) return current;
    if (current != nullptr && current != effective) current->OnKillFocus();
    SetFocus(effective->GetNativeHandle());
    effective->OnSetFocus();
    return current;
}

void SetActiveWindowObject(qvWindow* window, void* data) {
    activeWindowObject = window;
    activeWindowData = data;
}

qvWindow* GetActiveWindowObject() { return activeWindowObject; }

void* GetActiveWindowData() { return activeWindowData; }

int32_t GetScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }

int32_t GetScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

bool IsAnyMouseButtonDown() { return IsMouseButtonDown(); }

// Border sizes: window rectangle minus client rectangle, horizontally and vertically.
static void BorderSizes(HWND window, int32_t& outHorizontal, int32_t& outVertical) {
    RECT outer;
    RECT client;
    if (!::GetWindowRect(window, &outer) || !GetClientRect(window, &client)) {
        outHorizontal = outVertical = 0;
        return;
    }
    outHorizontal = (outer.right - outer.left) - client.right;
    outVertical = (outer.bottom - outer.top) - client.bottom;
}

void PlaceClientArea(HWND window, int32_t x, int32_t y, int32_t width, int32_t height) {
    int32_t horizontal = 0;
    int32_t vertical = 0;
    BorderSizes(window, horizontal, vertical);
    MoveWindow(window, x - horizontal / 2, y - (vertical - horizontal / 2), width + horizontal, height + vertical,
               TRUE);
}

void SetWindowClientSize(HWND window, int32_t width, int32_t height) {
    int32_t horizontal = 0;
    int32_t vertical = 0;
    if ((GetWindowLongPtrA(window, GWL_STYLE) & WS_CAPTION) == WS_CAPTION) BorderSizes(window, horizontal, vertical);
    RECT outer;
    if (!::GetWindowRect(window, &outer)) return;
    int32_t x = outer.left;
    int32_t y = outer.top;
    if (HWND parentWindow = GetParent(window); parentWindow != nullptr && (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD)) {
        POINT p{outer.left, outer.top};
        ScreenToClient(parentWindow, &p);
        x = p.x;
        y = p.y;
    }
    MoveWindow(window, x, y, width + horizontal, height + vertical, TRUE);
}
