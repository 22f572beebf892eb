/*
 * Declares the window side of a Win32-style interface: constants, records, helpers that pack
 * message parameters, and calls that create, message, move and paint windows. A program registers
 * a class with its window procedure, creates windows of that class, then loops over GetMessageA,
 * TranslateMessage and DispatchMessageA, which carry queued messages to the procedure.
 * SendMessageA reaches the procedure without the queue, so its effects have happened when it
 * returns. Input calls such as _TrackMouseEvent and GetKeyState share one record of keys and
 * cursor with the Simulate functions of platform/win/WindowInput.cpp.
 */
#pragma once

#include "platform/Win32Screen.h"
#include "platform/Win32Types.h"

#include <cstdint>

// Windows, window classes, messages and input: the Win32 user-interface calls the toolkit
// makes, over a tree of window records of our own. Every window belongs to the thread that
// made it; each thread has its own message queue. Presentation is headless unless a screen
// presenter is started (platform/win/WindowPresentation.h).

using ATOM = uint16_t;
using HINSTANCE = void*;
using HMENU = void*;
using HICON = void*;
using HCURSOR = void*;
struct NativeBrush;
using HBRUSH = NativeBrush*;
using HACCEL = struct NativeAccelTable*;
using LONG_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using ULONG_PTR = uintptr_t;
using HANDLE = void*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Window styles.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
// The caption style is WS_BORDER and WS_DLGFRAME together (0x00800000 | 0x00400000 = 0x00C00000).
// A test for a caption must compare both bits, (style & WS_CAPTION) == WS_CAPTION, since a border
// alone also gives a non-zero result.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// The parts combine to 0x00CF0000. WS_OVERLAPPED is 0 and adds no bit, so it can't be tested for:
// a window is overlapped when neither WS_POPUP nor WS_CHILD is set.
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
inline constexpr DWORD WS_EX_MDICHILD = 0x00000040;
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// Class styles.
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
// Without this style PressMessage (platform/win/WindowInput.cpp) reports the second of two quick
// presses as another plain button-down message.
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_NOCLOSE = 0x0200;

// Tool-tip control styles.
inline constexpr DWORD TTS_ALWAYSTIP = 0x01;
inline constexpr DWORD TTS_NOPREFIX = 0x02;

// Messages.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
// Lower bound of the mouse range, for the filter arguments of PeekMessageA and GetMessageA. It
// equals WM_MOUSEMOVE, so one switch can't have a case for both; WM_MOUSELAST likewise equals
// WM_MOUSEHWHEEL. WM_MOUSELEAVE (0x02A3) lies outside the range.
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_MOUSEHWHEEL = 0x020E;
inline constexpr UINT WM_MOUSELAST = 0x020E;
inline constexpr UINT WM_MDIACTIVATE = 0x0222;
inline constexpr UINT WM_IME_COMPOSITION = 0x010F;
/// WM_IME_COMPOSITION's lParam flag: the composition's result string is ready.
inline constexpr LPARAM GCS_RESULTSTR = 0x0800;
inline constexpr UINT WM_MOVING = 0x0216;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// Parameters of some messages.
inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;
inline constexpr WPARAM WA_CLICKACTIVE = 2;
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_KEYMENU = 0xF100;
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr int WHEEL_DELTA = 120;
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr UINT_PTR IDOK = 1;
inline constexpr UINT_PTR IDCANCEL = 2;

// Virtual keys.
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_OEM_1 = 0xBA;  ///< ";:" on a US keyboard
inline constexpr int VK_OEM_PLUS = 0xBB;
inline constexpr int VK_OEM_COMMA = 0xBC;
inline constexpr int VK_OEM_MINUS = 0xBD;
inline constexpr int VK_OEM_PERIOD = 0xBE;
inline constexpr int VK_OEM_2 = 0xBF;  ///< "/?"
inline constexpr int VK_OEM_3 = 0xC0;  ///< "`~"
inline constexpr int VK_OEM_4 = 0xDB;  ///< "[{"
inline constexpr int VK_OEM_5 = 0xDC;  ///< backslash and bar
inline constexpr int VK_OEM_6 = 0xDD;  ///< "]}"
inline constexpr int VK_OEM_7 = 0xDE;  ///< quote and double quote

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_SHOWNA = 8;

// SetWindowPos flags and insertion points.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
// This is the null handle, so a null insertAfter in SetWindowPos means the top of the Z order and
// not "leave the order alone"; that takes SWP_NOZORDER.
inline const HWND HWND_TOP = nullptr;

// Window-long indices.
inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_HINSTANCE = -6;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWLP_USERDATA = -21;
// Negative indices name built-in values, while indices from 0 up are byte offsets into the
// window's cbWndExtra bytes. This one is offset 0, where a dialog keeps the result of a message.
inline constexpr int DWLP_MSGRESULT = 0;

// PeekMessage options.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// ChildWindowFromPointEx options.
inline constexpr UINT CWP_ALL = 0x0000;
inline constexpr UINT CWP_SKIPINVISIBLE = 0x0001;
inline constexpr UINT CWP_SKIPDISABLED = 0x0002;
inline constexpr UINT CWP_SKIPTRANSPARENT = 0x0004;

// Mouse-leave tracking.
inline constexpr DWORD TME_LEAVE = 0x00000002;
// _TrackMouseEvent tests this bit before TME_LEAVE, so TME_CANCEL | TME_LEAVE ends tracking rather
// than starting it.
inline constexpr DWORD TME_CANCEL = 0x80000000;
inline constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;

// Message-box styles and answers.
inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_ICONWARNING = 0x0030;

// Accelerator flags.
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

// The result is unsigned, so a negative coordinate comes out as a large positive one (-5 as
// 65531). Read mouse positions with GET_X_LPARAM and GET_Y_LPARAM, which restore the sign.
inline constexpr WORD LOWORD(uintptr_t value) { return static_cast<WORD>(value & 0xFFFF); }
inline constexpr WORD HIWORD(uintptr_t value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
// Each half is cut to 16 bits before the two are joined; otherwise the sign bits of a negative low
// would overwrite high. MAKELPARAM(-5, 10) gives 0x000AFFFB, from which GET_X_LPARAM reads -5 and
// GET_Y_LPARAM reads 10. Values outside -32768 to 32767 don't survive the round trip.
inline constexpr LPARAM MAKELPARAM(int low, int high) {
    return static_cast<LPARAM>(static_cast<uint32_t>(static_cast<WORD>(low)) |
                               (static_cast<uint32_t>(static_cast<WORD>(high)) << 16));
}
// Going through uint32_t keeps the upper half of a 64-bit WPARAM zero. For a wheel message,
// MAKEWPARAM(MK_CONTROL, -120) gives 0xFF880008, and GET_WHEEL_DELTA_WPARAM turns its high word
// 0xFF88 back into -120.
inline constexpr WPARAM MAKEWPARAM(int low, int high) {
    return static_cast<WPARAM>(static_cast<uint32_t>(MAKELPARAM(low, high)));
}
/// The signed x and y of a mouse message's lParam.
inline constexpr int GET_X_LPARAM(LPARAM value) { return static_cast<int16_t>(value & 0xFFFF); }
inline constexpr int GET_Y_LPARAM(LPARAM value) { return static_cast<int16_t>((value >> 16) & 0xFFFF); }
inline constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM value) { return static_cast<int16_t>(HIWORD(value)); }

struct WNDCLASSA {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr;
};

// A window procedure gets this through lParam with WM_NCCREATE and WM_CREATE. The size and
// position fields run backwards (cy, cx, y, x), so a positional initializer must follow that
// order; MDICREATESTRUCTA has them as x, y, cx, cy.
struct CREATESTRUCTA {
    void* lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = nullptr;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    LONG style = 0;
    const char* lpszName = nullptr;
    const char* lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

struct MDICREATESTRUCTA {
    const char* szClass = nullptr;
    const char* szTitle = nullptr;
    HANDLE hOwner = nullptr;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    DWORD style = 0;
    LPARAM lParam = 0;
};

// One entry of a thread's queue. hwnd is null for a message that belongs to the thread and not to
// a window, such as WM_QUIT, whose wParam is the exit code given to PostQuitMessage.
struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};

// BeginPaint fills this, and the same record goes to the matching EndPaint. rcPaint is the area to
// redraw; a non-zero fErase tells the painter that the background still has to be erased.
struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    RECT rcPaint;
};

// A request to _TrackMouseEvent, which reads dwFlags and hwndTrack; cbSize and dwHoverTime have no
// effect there.
struct TRACKMOUSEEVENT {
    DWORD cbSize = sizeof(TRACKMOUSEEVENT);
    DWORD dwFlags = 0;
    HWND hwndTrack = nullptr;
    DWORD dwHoverTime = 0;
};

// With FVIRTKEY in fVirt, key is a virtual key; without it, a character code. Ctrl+Shift+S is
// FVIRTKEY | FSHIFT | FCONTROL = 0x0D with key 'S'.
struct ACCEL {
    BYTE fVirt = 0;
    WORD key = 0;
    WORD cmd = 0;
};

// Classes and atoms.
ATOM RegisterClassA(const WNDCLASSA* windowClass);
BOOL UnregisterClassA(const char* className, HINSTANCE module);
BOOL GetClassInfoA(HINSTANCE module, const char* className, WNDCLASSA* outClass);
int GetClassNameA(HWND window, char* buffer, int bufferSize);
ATOM GlobalAddAtomA(const char* name);
ATOM GlobalFindAtomA(const char* name);
ATOM GlobalDeleteAtom(ATOM atom);

// Creation and destruction.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, HINSTANCE module, void* param);
/// An MDI child of the MDI client `parent`; WM_CREATE carries an MDICREATESTRUCTA whose
/// lParam is `param`.
HWND CreateMDIWindowA(const char* className, const char* windowName, DWORD style, int x, int y, int width,
                      int height, HWND parent, HINSTANCE module, LPARAM param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

// Window procedures and messages.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Lets a replacement window procedure pass messages on to the one it replaced: SetWindowLongPtrA
// with GWLP_WNDPROC returns the earlier procedure, which the replacement must keep and call
// through here.
LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The window procedure runs before this returns and may destroy the window, so a caller that goes
// on using the handle must check it again, as SimulateMouse does with Live.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The message is handled after this returns, so a pointer carried in wParam or lParam must stay
// valid until then; the address of a caller's local variable won't do.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The input method's context of a window. DefWindowProcA turns a WM_IME_COMPOSITION with
// GCS_RESULTSTR into one WM_CHAR per UTF-16 unit of the result, posted in order.
using HIMC = void*;
HIMC ImmGetContext(HWND window);
BOOL ImmReleaseContext(HWND window, HIMC context);
/// With GCS_RESULTSTR: the result string's size in bytes, and at most `size` bytes of its
/// UTF-16 units copied to `buffer` (when not null); 0 for another index or no context.
LONG ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer, DWORD size);
// This doesn't leave the message loop by itself: GetMessageA returns 0 when it reaches WM_QUIT,
// and the loop has to stop on that.
void PostQuitMessage(int exitCode);
BOOL PeekMessageA(MSG* outMessage, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
/// Waits for a message; 0 for WM_QUIT, -1 for an invalid window filter.
BOOL GetMessageA(MSG* outMessage, HWND window, UINT filterMin, UINT filterMax);
// Belongs between GetMessageA and DispatchMessageA: it posts WM_CHAR for key-down messages that
// stand for a character, and without it windows get keys but no typed text.
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure);
BOOL KillTimer(HWND window, UINT_PTR id);
HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// A non-zero result means that the key became a command. The loop must then skip TranslateMessage
// and DispatchMessageA, or the same key acts twice.
int TranslateAcceleratorA(HWND window, HACCEL table, MSG* message);
BOOL TranslateMDISysAccel(HWND client, MSG* message);

// Properties, long values, text.
BOOL SetPropA(HWND window, const char* name, HANDLE data);
HANDLE GetPropA(HWND window, const char* name);
HANDLE RemovePropA(HWND window, const char* name);
LONG_PTR GetWindowLongPtrA(HWND window, int index);
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
BOOL SetWindowTextA(HWND window, const char* text);
int GetWindowTextA(HWND window, char* buffer, int bufferSize);

// The tree.
HWND GetParent(HWND window);
HWND SetParent(HWND window, HWND newParent);
HWND GetAncestorTopLevel(HWND window);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC procedure, LPARAM data);
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC procedure, LPARAM data);
DWORD GetCurrentThreadId();
DWORD GetWindowThreadProcessId(HWND window, DWORD* outProcessId);
HWND GetDlgItem(HWND dialog, int id);
inline constexpr UINT GW_OWNER = 4;
/// With GW_OWNER: the top-level window's owner (null for none or for a child window).
HWND GetWindow(HWND window, UINT relation);

// Geometry. Child rectangles are in the parent's client coordinates, top-level ones on the
// screen.
BOOL GetClientRect(HWND window, RECT* outRect);
BOOL GetWindowRect(HWND window, RECT* outRect);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
/// Maps points from one window's client coordinates to another's (null: the screen).
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// Turns a wanted client rectangle into the window rectangle around it, in place. Create the window
// with the grown size, right - left by bottom - top; left and top may turn negative.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL hasMenu, DWORD exStyle);
/// The immediate child of `parent` under the point (parent's client coordinates), skipping
/// what the flags ask; `parent` when no child is there; null outside its client area.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags);
HWND WindowFromPoint(POINT screenPoint);

// State.
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
HWND SetFocus(HWND window);
HWND GetFocus();
// While a window holds the capture, SimulateMouse gives it the mouse messages wherever the cursor
// is, so a drag goes on outside the window and client coordinates can be negative.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
BOOL BringWindowToTop(HWND window);
// One window is tracked at a time, and each request yields one notice: after WM_MOUSELEAVE the
// window must ask again.
BOOL _TrackMouseEvent(TRACKMOUSEEVENT* request);

// Painting.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL GetUpdateRect(HWND window, RECT* outRect, BOOL erase);
BOOL UpdateWindow(HWND window);
// A WM_PAINT handler needs this pair even when it draws nothing, because BeginPaint clears the
// update area; while that area remains, WM_PAINT keeps coming.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// GetDC and ReleaseDC belong to the drawing layer (platform/gdi/Gdi.h), which asks this layer
// where a window's pixels are.

// Input state.
int16_t GetAsyncKeyState(int virtualKey);
// Differs from GetAsyncKeyState only for VK_CAPITAL, where the lowest bit tells whether Caps Lock
// is on.
int16_t GetKeyState(int virtualKey);
BOOL GetCursorPos(POINT* outPoint);
BOOL SetCursorPos(int x, int y);
UINT GetDoubleClickTime();
// Milliseconds in 32 bits, starting again at 0 after about 49.7 days. Compare two times by
// subtracting them, as PressMessage does, and not with a plain less-than.
DWORD GetTickCount();
void Sleep(DWORD milliseconds);
BOOL MessageBeep(UINT type);
