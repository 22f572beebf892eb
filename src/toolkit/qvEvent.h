#pragma once

#include "foundation/qvPoint.h"

#include "platform/win/Win32Windows.h"

#include <cstdint>

class qvWindow;

/// One message to a toolkit window as a value: its kind, the mouse position in the window's
/// client coordinates, the modifier keys, the key code (after the window procedures' key
/// remapping), the control id, a value (-10000 for none) and the result word the window
/// procedure answers for a handled message.
class qvEvent {
public:
    enum Kind : int32_t {
        kIgnored = 0,
        kMouseUp = 1,
        kMouseDown = 2,
        kMouseMove = 3,
        kMouseLeave = 4,
        kDoubleClick = 5,
        kCommand = 6,
        kPaint = 7,
        kEraseBackground = 8,
        kDestroy = 9,
        kSize = 10,
        kKeyDown = 11,
        kKeyUp = 12,
        kCreate = 13,
        kScrollLineDown = 14,
        kScrollLineUp = 15,
        kScrollPageDown = 16,
        kScrollPageUp = 17,
        kScrollThumb = 18,
        kScrollAltThumb = 19,
        kWheel = 20,
        kFocusLost = 21,
        kOther = 22,
    };
    static constexpr int32_t kNoValue = -10000;
    /// The private message by which a command with an id and a value is posted.
    static constexpr UINT kNotifyMessage = WM_APP + 100;
    /// A typed character whose code a special key's code could take (1000 and above:
    /// Greek, Cyrillic and everything after) arrives as a key of this base plus its code.
    static constexpr int32_t kTypedCharacterBase = 0x10000;
    /// The key code of a typed character (WM_CHAR's code).
    static WPARAM TypedCharacterKey(WPARAM code) {
        return code >= 1000 ? code + static_cast<WPARAM>(kTypedCharacterBase) : code;
    }

    /// An event with no window, kind 22, no modifiers, id 0 and message 0.
    qvEvent() = default;
    /// The event of a message to a window (null: no window).
    qvEvent(qvWindow* window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual ~qvEvent() = default;

    virtual void SetResult(int32_t value) { result = value; }
    virtual int32_t GetResult() const { return result; }
    virtual int32_t GetKind() const { return kind; }

    qvWindow* window = nullptr;
    int32_t kind = kOther;
    qvPoint position;
    bool control = false;
    bool shift = false;
    bool alt = false;
    int32_t keyCode = 0;
    int32_t id = 0;
    int32_t value = kNoValue;
    int32_t result = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

/// Builds the event of a message and calls the window's operation for its kind. The result
/// word goes in and comes back out; answers true when the message is unhandled (it goes on
/// to the default processing), and true without calling anything for a null window.
bool DispatchWindowEvent(qvWindow* window, UINT message, WPARAM wParam, LPARAM lParam, int32_t& inOutResult);
/// The window procedure of the toolkit's main window class.
LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// The window procedure of the toolkit's MDI child class.
LRESULT MdiChildWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// The toolkit object bound to a native window through its "QVPROP" property, or null.
qvWindow* WindowObjectOf(HWND window);
/// The last mouse position a mouse message carried (process-wide, starts at 0, 0).
qvPoint LastMousePosition();
