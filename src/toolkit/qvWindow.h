#pragma once

#include "foundation/qvPoint.h"
#include "foundation/qvRect.h"
#include "toolkit/qvWindowRef.h"

#include "platform/win/Win32Windows.h"

#include <cstdint>
#include <memory>
#include <vector>

class qvColor;
class qvDevice;
class qvEvent;
class qvPicture;

/// The base of every window, panel, dialog and control of the toolkit. A window either owns a
/// native window (bound to it through the property "QVPROP") or is windowless: a rectangle in
/// its parent that draws into its top window's device context. Windows form a tree through a
/// parent pointer and a child list; a parent does not delete its children (each subclass
/// deletes what it made, and a destroyed child leaves its parent's list).
///
/// Event operations answer false when they handled the event and true when the message goes
/// on to the system's default processing.
class qvWindow {
public:
    static constexpr const char* kPropertyName = "QVPROP";
    static constexpr const char* kClassName = "__qvWindowClassName";
    static constexpr const char* kMdiClassName = "__qvMDIWindowClassName";
    static constexpr int32_t kTitleSize = 260;
    static constexpr int32_t kTextSize = 1024;
    static constexpr int32_t kIconResource = 209;

    /// The two unused flags of the original construction are not kept.
    qvWindow(const qvRect& frame, qvWindow* parent, const char* title, bool visible = true, bool popup = false,
             bool mdiChild = false, bool windowless = false, bool resizable = false);
    qvWindow(const qvWindow&) = delete;
    qvWindow& operator=(const qvWindow&) = delete;
    virtual ~qvWindow();

    virtual void SetWindowless(bool flag) { windowless = flag; }
    /// Sets the tool tip joined with the help text; with an empty text, or with neither
    /// `force` nor the "ShowToolTips" setting, removes it.
    virtual void SetToolTip(const char* text, bool force);
    virtual const char* GetToolTip() const { return toolTipText; }
    virtual void SetHelpText(const char* text, bool force);
    virtual const char* GetHelpText() const { return helpText; }
    virtual bool GetHoverRedraw() const { return false; }
    virtual HWND GetNativeHandle();
    virtual void SetNativeHandle(HWND handle) { nativeWindow = handle; }
    virtual void SetFrameAndParent(const qvRect& rect, qvWindow* newParent);
    virtual const char* GetTypeName() const { return "qvWindow"; }
    virtual void GetLocalBounds(qvRect& out);
    virtual void GetFrame(qvRect& out) const { out = frame; }
    virtual void SetFrame(const qvRect& rect);
    virtual void StoreFrame(const qvRect& rect) { frame = rect; }
    virtual void GetScreenPosition(int32_t& outX, int32_t& outY);
    virtual void GetScreenSize(int32_t& outWidth, int32_t& outHeight);
    virtual void Invalidate();
    virtual void MarkDirty() { dirty = true; }
    virtual void Refresh() { SetDirty(true); }
    virtual void MoveTo(int32_t x, int32_t y);
    virtual void SetClientSize(int32_t width, int32_t height);
    virtual void CentreOnScreen();
    virtual void CentreOnScreenLow();
    virtual void PlaceOnScreen(int32_t x, int32_t y);
    virtual void SetBackgroundPictureId(int32_t id);
    /// Takes ownership of the picture.
    virtual void SetBackgroundPicture(qvPicture* picture);
    /// Hands a command (kind 22 becomes 6) with the id and value, and the modifier keys as they
    /// are held now, straight to `HandleEvent`.
    virtual void PostNotify(int32_t id, int32_t value, int32_t kind);
    virtual const char* GetTitle() const { return title; }
    virtual void SetTitle(const char* text);
    virtual void SetKeyboardFocus(bool) {}
    virtual void Close() {}
    virtual void Show();
    virtual void Hide();
    virtual void ApplicationHook(intptr_t, intptr_t) {}
    virtual bool HandleEvent(qvEvent&) { return true; }
    virtual qvWindow* GetParent() const { return parent; }
    /// Moves the window to another parent's child list and native window; answers the old one.
    virtual qvWindow* SetParentWindow(qvWindow* newParent);
    virtual int32_t GetId() const { return id; }
    virtual int32_t GetSecondaryId() const { return id; }
    virtual void GetMinimumContentSize(qvPoint& out) const { out.Set(0, 0); }
    virtual void GetPreferredContentSize(qvPoint& out) const { out.Set(0, 0); }
    /// The window under a point of the top window's client area, or null.
    virtual qvWindow* ChildAtPoint(int32_t x, int32_t y);
    virtual qvWindow* GetTopWindow();
    virtual bool OnDragEnter(qvEvent&) { return false; }
    virtual bool OnDragLeave(qvEvent&) { return false; }
    virtual bool OnDragOver(qvEvent&) { return false; }
    virtual bool OnDrop(qvEvent&) { return false; }
    virtual void GetWindowRect(qvRect& out);
    virtual void MapRectToWindow(qvRect& rect, qvWindow* other);
    virtual void MapPointToWindow(qvPoint& point, qvWindow* other);
    virtual void GetOffsetToWindow(qvPoint& out, qvWindow* other);
    virtual void ForEachChild(void (*function)(qvWindow*, void*), void* data);
    virtual bool IsHidden();
    virtual bool QueryHookA() { return true; }
    virtual bool QueryHookB() { return true; }
    virtual bool OnCreate(qvEvent&) { return false; }
    virtual bool Draw(qvEvent& event);
    virtual bool DrawInto(HDC target);
    virtual bool OnDestroy(qvEvent&) { return true; }
    virtual bool OnSize(qvEvent&) { return true; }
    virtual bool QueryHookC() { return true; }
    virtual bool OnDoubleClick(qvEvent&) { return true; }
    virtual bool OnMouseDown(qvEvent& event);
    virtual void OnSetFocus() {}
    virtual void OnKillFocus() {}
    virtual void NotifyHookA() {}
    virtual void NotifyHookB() {}
    virtual bool OnMouseUp(qvEvent&) { return true; }
    virtual bool OnMouseMove(qvEvent& event);
    virtual void OnEnter(const qvPoint& point);
    virtual void OnLeave(const qvPoint& point);
    virtual bool OnWheel(float dx, float dy);
    virtual bool OnKeyDown(qvEvent& event);
    virtual bool OnKeyUp(qvEvent& event);
    virtual bool TakesEditCommands() { return false; }
    virtual bool CanCopy() { return false; }
    virtual bool CanPaste() { return false; }
    virtual bool Cut() { return false; }
    virtual bool Copy() { return false; }
    virtual bool Paste() { return false; }
    virtual bool Duplicate() { return false; }
    virtual bool OnOtherMessage(qvEvent&) { return true; }
    /// Makes the native window (nothing for a windowless window) and sets the created flag.
    virtual void Create();
    virtual void MakeResizable();
    virtual void MakePopup();
    virtual void SetId(int32_t newId) { id = newId; }
    virtual void SetBackgroundOffset(int32_t x, int32_t y);
    virtual void GetBackgroundOffset(int32_t& outX, int32_t& outY) const;
    /// A copy of the colour's red, green and blue; with `forChildren` every descendant too.
    virtual void SetBackgroundColor(const qvColor& color, bool forChildren);
    virtual qvColor* GetBackgroundColor() const { return backgroundColor.get(); }
    virtual void OnIdle() {}
    virtual void OnIdleAll() {}
    /// Frees what the window holds of a device (scene views: their OpenGL state) before
    /// the media it shows are dropped; the window stays usable.
    virtual void ReleaseResources() {}
    /// Re-parents the own native window; the previous parent handle.
    virtual HWND SetParentHandle(HWND handle);
    virtual void SetScreenOffset(int32_t x, int32_t y);
    virtual int32_t GetScreenOffsetX() const { return screenOffsetX; }
    virtual int32_t GetScreenOffsetY() const { return screenOffsetY; }
    virtual void RegisterWindowClasses();
    virtual void UnregisterWindowClasses();
    virtual DWORD GetExStyle() const;
    virtual DWORD GetStyle() const;
    virtual const char* GetWindowClassName() const { return kClassName; }
    virtual const char* GetMdiClassName() const { return kMdiClassName; }
    virtual void CaptureMouse();
    virtual void ReleaseMouse();
    /// Resets the members to their initial values.
    virtual void Init();

    // Tree and redraw.
    void AddChild(qvWindow* window);
    void RemoveChild(qvWindow* window);
    const std::vector<qvWindow*>& Children() const { return children; }
    void SetDirty(bool flag) { dirty = flag; }
    bool IsDirty() const { return dirty; }
    void RequestRedraw() { dirty = true; }
    void ClearDirtyTree();
    /// The window's rectangle in its top window's client coordinates.
    void GetBoundsInTopWindow(qvRect& out, bool withHostOrigin);
    /// Fills or pictures the window's background as its nearest pictured ancestor shows
    /// through; true when an ancestor's picture was drawn.
    bool DrawInheritedBackground(qvDevice& device);
    /// The idle redraw of a window tree: dirty windows (every one with `force`) draw.
    void RedrawDirty(bool force);
    /// `OnIdle` on every descendant, each after its own, then on the window.
    void RunIdle();
    void MarkWindowTreeDirty();
    void ReapplyFrames(bool withDescendants);
    bool IsCreated() const { return created; }
    bool IsWindowless() const { return windowless; }
    bool IsMouseCaptured() const { return mouseCaptured; }
    bool IsAutoRepeatMouse() const { return autoRepeatMouse; }
    void SetAutoRepeatMouse(bool flag) { autoRepeatMouse = flag; }
    bool IsPopup() const { return popup; }
    bool IsToolTipKind() const { return toolTipKind; }
    void SetToolTipKind(bool flag) { toolTipKind = flag; }
    void SetCentreOnCreate(bool flag) { centreOnCreate = flag; }
    HWND GetToolTipWindow() const { return toolTipWindow; }
    qvPicture* GetBackgroundPicture() const { return backgroundPicture.get(); }

    // Hosted windowless roots (drawn into a foreign window with a back buffer).
    void SetHostWindow(HWND handle, int32_t x, int32_t y);
    void SetUsesBackBuffer(bool flag) { usesBackBuffer = flag; }
    bool UsesBackBuffer() const { return usesBackBuffer; }
    void SetDrawingContext(HDC context, bool owned);
    HDC GetDrawingContext() const { return drawingContext; }
    void ResizePixelBuffer(int32_t width, int32_t height);
    /// The back buffer as 32-bit pixels (blue, green, red, 255), rows from the top.
    const uint8_t* GetBackBufferPixels();

protected:
    /// Fills the local bounds with the background colour and draws the background picture
    /// (at minus the background offset); without a picture, the inherited background.
    /// `drawInto` fills only with a colour of the window's own.
    void PaintBackground(qvDevice& device, bool drawInto);
    /// `DrawInheritedBackground` on a device context.
    bool PaintInheritedBackground(HDC dc);

    HWND nativeWindow = nullptr;
    qvWindow* parent = nullptr;
    int32_t hostOriginX = 0;
    int32_t hostOriginY = 0;
    char title[kTitleSize] = {};
    qvRect frame;
    char toolTipText[kTextSize] = {};
    char helpText[kTextSize] = {};
    bool centreOnCreate = false;
    bool mouseCaptured = false;
    int32_t id = 0;
    int32_t backgroundPictureId = 0;
    std::unique_ptr<qvPicture> backgroundPicture;
    int32_t screenOffsetX = 0;
    int32_t screenOffsetY = 0;
    int32_t backgroundOffsetX = 0;
    int32_t backgroundOffsetY = 0;
    bool mdiChild = false;
    bool popup = false;
    bool toolTipKind = false;
    bool hidden = false;
    bool windowless = false;
    bool visible = true;
    bool autoRepeatMouse = false;
    bool resizable = false;
    std::unique_ptr<qvColor> backgroundColor;
    bool mdiCreated = false;
    HINSTANCE module = nullptr;
    std::vector<qvWindow*> children;
    HDC drawingContext = nullptr;
    bool ownsDrawingContext = false;
    HWND toolTipWindow = nullptr;
    bool created = false;
    bool dirty = true;
    bool usesBackBuffer = false;
    int32_t pixelWidth = 0;
    int32_t pixelHeight = 0;
    std::vector<uint8_t> pixelBuffer;
    HGDIOBJ backBufferBitmap = nullptr;
    HGDIOBJ displacedBitmap = nullptr;
    void* backBufferBits = nullptr;
    int32_t backBufferWidth = 0;   ///< the size the back buffer's bitmap was made with
    int32_t backBufferHeight = 0;

private:
    friend class qvWindowRef;
    void DestroyToolTipWindow();
    void ReleaseDrawingContext();

    /// The references to this window, cleared when it is destroyed.
    qvWindowRef* references = nullptr;
};

qvWindow* GetTopWindowOf(qvWindow* window);
/// The object of the native window that has the keyboard focus, or null.
qvWindow* GetFocusWindow();
qvWindow* GetFocusTopWindow();
/// Gives the keyboard focus to `target` (or `window` when target is null); a windowless
/// target focuses its top window's native window and still hears `OnSetFocus`. Answers the
/// window that had the focus when there is no target.
qvWindow* SetKeyboardFocusTo(qvWindow* window, qvWindow* target = nullptr);
void SetActiveWindowObject(qvWindow* window, void* data);
qvWindow* GetActiveWindowObject();
void* GetActiveWindowData();
int32_t GetScreenWidth();
int32_t GetScreenHeight();
bool IsAnyMouseButtonDown();
/// The width of a text in pixels in the toolkit's small (11-pixel Arial) or large
/// (14-pixel) label font, on a device over the control.
int32_t MeasureLabelWidth(qvWindow* control, const char* text, bool small);
/// Draws a picture's pixels with its top left at x, y of the context.
void DrawPictureAt(HDC dc, const qvPicture& picture, int32_t x, int32_t y);
/// Moves a native window so that its client area has the position and size given.
void PlaceClientArea(HWND window, int32_t x, int32_t y, int32_t width, int32_t height);
/// Sizes a native window's client area, keeping its place.
void SetWindowClientSize(HWND window, int32_t width, int32_t height);
