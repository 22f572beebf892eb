/*
 * Wraps a native Windows edit control and builds a captioned number field with a spin button on
 * top of it. The field hooks the control's window procedure: EditFieldProc finds the object
 * through a window property, and Filter and HandleCharacter then act on messages or hand them to
 * systemProc. Two saved strings steer the reporting: previousText is what Escape or a disallowed
 * empty entry restores, and committedText is what a focus loss compares against to detect an
 * unreported edit. qvCapEd creates its caption, field and spin button under its own owner and
 * forwards state to them.
 */
#include "toolkit/controls/qvEditField.h"

#include "toolkit/controls/ControlPaint.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvScrollButton.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"

#include "platform/win/Win32Edit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// Bit 24 of a key message's lParam marks an extended key; for Return it tells the keypad's Enter
// from the main one.
constexpr LPARAM kExtendedKeyBit = LPARAM(1) << 24;

qvEditField* FieldOf(HWND window) {
    // The property holds a qvWindow pointer, so the void pointer must go back to that type before
    // the downcast.
    return static_cast<qvEditField*>(static_cast<qvWindow*>(GetPropA(window, qvWindow::kPropertyName)));
}
}  // namespace

qvEditField::qvEditField(const qvRect& frame, qvWindow* parent, int32_t id, bool digits, bool lines, bool upper,
                         bool empty, bool hold)
    : qvControl(frame, parent, "", 0),
      digitsOnly(digits),
      multiLine(lines),
      upperCase(upper),
      holdFocus(hold),
      allowEmpty(empty),
      notificationId(id) {
    Create();
    if (nativeWindow == nullptr) return;
    // The property has to be in place before the procedure is swapped, because EditFieldProc drops
    // messages for a window without it.
    SetPropA(nativeWindow, kPropertyName, static_cast<qvWindow*>(this));
    systemProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(nativeWindow, GWLP_WNDPROC));
    SetWindowLongPtrA(nativeWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&qvEditField::EditFieldProc));
    font = CreateFontA(10, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       ANTIALIASED_QUALITY, 0, "MS Sans Serif");
    // WM_SETFONT does not hand over ownership; the field keeps the font and deletes it in its
    // destructor.
    SendMessageA(nativeWindow, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
}

qvEditField::~qvEditField() {
    if (nativeWindow != nullptr) {
        // The system procedure goes back before the property is removed, or messages in between
        // would find no field. After WM_DESTROY systemProc is already null and this step is
        // skipped.
        if (systemProc != nullptr) SetWindowLongPtrA(nativeWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(systemProc));
        systemProc = nullptr;
        RemovePropA(nativeWindow, kPropertyName);
    }
    if (font != nullptr) DeleteObject(font);
}

void qvEditField::Init() {
    qvControl::Init();
    digitsOnly = multiLine = false;
    steps[0] = 1.0;
    steps[1] = 10.0;
    steps[2] = 1.0;
    spaceToParent = false;
}

DWORD qvEditField::GetExStyle() const { return WS_EX_CLIENTEDGE; }

DWORD qvEditField::GetStyle() const {
    return WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | (multiLine ? ES_MULTILINE : 0);
}

void qvEditField::SetFrame(const qvRect& rect) {
    qvControl::SetFrame(rect);
    if (nativeWindow != nullptr) MoveWindow(nativeWindow, rect.left, rect.top, rect.GetWidth(), rect.GetHeight(), 1);
}

void qvEditField::SetKeyboardFocus(bool) {
    if (!IsDisabled() && nativeWindow != nullptr) SetFocus(nativeWindow);
}

void qvEditField::Disable() {
    qvControl::Disable();
    if (nativeWindow != nullptr) EnableWindow(nativeWindow, 0);
}

void qvEditField::Enable() {
    qvControl::Enable();
    if (nativeWindow != nullptr) EnableWindow(nativeWindow, 1);
}

// Leaves the text alone while the user may be typing in it. Equal text is not written again, so
// the saved strings stay as they are too.
bool qvEditField::ShowTextUnlessFocused(const std::string& text) {
    if (HasFocus()) return false;
    if (GetText() != text) SetText(text.c_str());
    return true;
}

bool qvEditField::HasFocus() const { return nativeWindow != nullptr && GetFocus() == nativeWindow; }

bool qvEditField::AcceptFocusForward() {
    if (HasFocus()) return false;
    SetKeyboardFocusTo(this);
    return true;
}

bool qvEditField::AcceptFocusBackward() { return AcceptFocusForward(); }

// The base class was given id 0, so the field reports under its own notificationId.
void qvEditField::NotifyParent(int32_t value, int32_t kind) {
    if (parent != nullptr) parent->PostNotify(notificationId, value, kind);
}

void qvEditField::NotifyChanged() { NotifyParent(kClick, qvEvent::kOther); }

// The second argument lands in the last slot and the third in the middle one: SetSteps(1, 5, 10)
// stores 1, 10, 5.
void qvEditField::SetSteps(double first, double second, double third) {
    steps[0] = first;
    steps[2] = second;
    steps[1] = third;
}

// Both saved strings follow the new text, so a value set by the program is not reported as a
// user's edit at the next focus loss. Null counts as empty.
void qvEditField::SetText(const char* text) {
    const char* t = text != nullptr ? text : "";
    previousText = t;
    committedText = t;
    if (nativeWindow != nullptr) SetWindowTextA(nativeWindow, t);
}

void qvEditField::SetInt(int32_t v) { SetText(std::to_string(v).c_str()); }

void qvEditField::SetDouble(double v) {
    // Negative zero compares equal to 0 as well, so it shows as "0" and not as the "-0" that %g
    // would print.
    if (v == 0.0) {
        SetText("0");
        return;
    }
    char text[64];
    // %g keeps six significant digits, so GetDouble may read back a rounded value: 0.12345678
    // becomes "0.123457".
    std::snprintf(text, sizeof text, "%g", v);
    SetText(text);
}

std::string qvEditField::GetText() const {
    if (nativeWindow == nullptr) return {};
    // Grow the buffer until the whole text fits.
    std::vector<char> buffer(256);
    for (;;) {
        const int n = GetWindowTextA(nativeWindow, buffer.data(), static_cast<int>(buffer.size()));
        // GetWindowTextA cuts the text to the buffer size less the terminator, so a completely
        // filled buffer may mean lost text. The size goes 256, 1024, 4096 and so on, and growth
        // stops at 16 MB.
        if (n < static_cast<int>(buffer.size()) - 1 || buffer.size() >= (size_t(1) << 24))
            return std::string(buffer.data(), static_cast<size_t>(n > 0 ? n : 0));
        buffer.resize(buffer.size() * 4);
    }
}

// Reads the leading integer: "12.7" gives 12, and text without a leading number gives 0.
int32_t qvEditField::GetInt() const { return static_cast<int32_t>(std::strtol(GetText().c_str(), nullptr, 10)); }

double qvEditField::GetDouble() const { return std::atof(GetText().c_str()); }

// Accepts the current text as the new value to revert to. With holdFocus it returns before its own
// notifications; a changed text is then reported by OnFocusLost, which runs when the focus moves
// away for a moment.
void qvEditField::Commit() {
    if (GetText().empty() && !allowEmpty) SetText(previousText.c_str());
    previousText = GetText();
    if (holdFocus) {
        qvWindow* top = GetTopWindowOf(this);
        if (top != nullptr) SetFocus(top->GetNativeHandle());
        SetKeyboardFocusTo(this);
        // Posted, not sent, so that the whole text is selected after the focus messages have been
        // dealt with.
        if (nativeWindow != nullptr) PostMessageA(nativeWindow, EM_SETSEL, 0, -1);
        return;
    }
    NotifyParent(kBeforeChangeValue, qvEvent::kOther);
    // Once the text counts as committed, a following focus loss does not take it for a new change.
    committedText = GetText();
    NotifyParent(kTakenValue, qvEvent::kOther);
    NotifyParent(kClick, qvEvent::kOther);
}

void qvEditField::Revert() {
    // Restoring the text first makes it equal to committedText, so the focus change below does not
    // see the discarded input as an edit.
    SetText(previousText.c_str());
    qvWindow* top = GetTopWindowOf(this);
    if (top != nullptr) SetFocus(top->GetNativeHandle());
    NotifyParent(kClick, qvEvent::kOther);
    SetKeyboardFocusTo(parent);
}

void qvEditField::OnFocusLost() {
    const std::string text = GetText();
    if (text != committedText) {
        // Updated before notifying, so one edit is reported once even if the focus is lost again
        // during the notification.
        committedText = text;
        NotifyParent(kClick, qvEvent::kOther);
    } else if (notifyOnFocusLoss && !IsHidden()) {
        NotifyParent(kClick, qvEvent::kOther);
    }
}

LRESULT qvEditField::EditFieldProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    qvEditField* field = FieldOf(window);
    if (field == nullptr) return 0;
    return field->Filter(window, message, wParam, lParam);
}

LRESULT qvEditField::Filter(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Copied before the handlers run, because their notifications may lead to the member being
    // cleared before the final call.
    WNDPROC next = systemProc;
    switch (message) {
    case WM_DESTROY:
        // Unhooks the window while it still exists, so its remaining messages go straight to the
        // system procedure.
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(systemProc));
        systemProc = nullptr;
        return 0;
    case WM_SETFOCUS:
        // Posted so that the selection is made after the control's own focus and click handling,
        // which would otherwise place the caret and undo it.
        if (!IsHidden()) PostMessageA(window, EM_SETSEL, 0, -1);
        break;
    case WM_KILLFOCUS:
        OnFocusLost();
        // A start of -1 removes the selection, so an unfocused field shows no highlighted text.
        SendMessageA(window, EM_SETSEL, static_cast<WPARAM>(-1), 0);
        break;
    case WM_LBUTTONDOWN:
        if (!IsHidden()) {
            if (IsControlKeyDown()) {
                // The text is marked as committed so that a later focus loss does not report it
                // again. The notification's value is the low 32 bits of the field's address, which
                // tells the parent which field was clicked.
                committedText = GetText();
                NotifyParent(static_cast<int32_t>(reinterpret_cast<uintptr_t>(this) & 0xFFFFFFFFu), qvEvent::kOther);
            }
            SetFocus(window);
        }
        break;
    case WM_KEYDOWN:
        // Ctrl+comma types nothing in a field: it is the window's shortcut for the preferences,
        // and goes up to the field's panel as the comma with Ctrl, as it does from the panel.
        if (!IsHidden() && wParam == static_cast<WPARAM>(VK_OEM_COMMA) && IsControlKeyDown() && parent != nullptr) {
            qvEvent event(this, WM_KEYDOWN, ',', lParam);
            parent->OnKeyDown(event);
            return 0;
        }
        break;
    case WM_CHAR:
        if (!IsHidden()) return HandleCharacter(window, wParam, lParam);
        break;
    default:
        break;
    }
    return next != nullptr ? CallWindowProcA(next, window, message, wParam, lParam) : 0;
}

LRESULT qvEditField::HandleCharacter(HWND window, WPARAM wParam, LPARAM lParam) {
    const WNDPROC next = systemProc;
    const auto pass = [&](WPARAM character) {
        return next != nullptr ? CallWindowProcA(next, window, WM_CHAR, character, lParam) : 0;
    };
    const auto filter = [&](WPARAM character) -> LRESULT {
        // Works on single characters, not on the number as a whole: digits, backspace, point and
        // minus pass wherever they are typed.
        if (digitsOnly && !(character >= '0' && character <= '9') && character != 8 && character != '.' &&
            character != '-')
            return 0;
        if (upperCase && character >= 'a' && character <= 'z') character -= 'a' - 'A';
        return pass(character);
    };
    switch (wParam) {
    // The control characters of Ctrl+C, Ctrl+V and Ctrl+X go round the filter, which would swallow
    // them in a digits-only field.
    case 3:
    case 22:
    case 24:
        return pass(wParam);
    // Escape restores the old text first and only then, if asked to, lets the parent window act on
    // the key.
    case 27:
        Revert();
        if (dialogKeysToParent) SendMessageA(::GetParent(window), WM_CHAR, wParam, lParam);
        return 0;
    case ' ':
        if (!spaceToParent) return filter(wParam);
        // The focus moves before the character is sent, so the parent handles the space as if it
        // had been typed there.
        SetKeyboardFocusTo(parent);
        SendMessageA(::GetParent(window), WM_CHAR, wParam, lParam);
        return 0;
    case 9: {
        std::string text = GetText();
        if (text.empty() && !allowEmpty) {
            SetText(previousText.c_str());
            text = previousText;
        }
        // Done ahead of Commit so that, with holdFocus, the brief focus change inside it finds
        // nothing new to report.
        if (text != committedText) committedText = text;
        Commit();
        NotifyParent(kTabValue, qvEvent::kOther);
        return filter(wParam);
    }
    case 13:
        // The keypad's Enter commits even in a multi-line field, where the main Return key goes on
        // to the text.
        if ((lParam & kExtendedKeyBit) != 0 || !multiLine) {
            Commit();
            SetKeyboardFocusTo(GetTopWindowOf(this));
            if (dialogKeysToParent) SendMessageA(::GetParent(window), WM_CHAR, wParam, lParam);
            return 0;
        }
        if (lineLimitSet) {
            const std::string text = GetText();
            int32_t returns = 0;
            for (char c : text) returns += c == '\r';
            if (returns >= lineLimit) return pass(wParam);
        }
        return filter(wParam);
    default:
        return filter(wParam);
    }
}

// ---- Caption-edit -----------------------------------------------------------------------

qvCapEd::qvCapEd(qvWindow* owner, int32_t id, const char* text, bool above, int32_t x, int32_t y, int32_t width,
                 double initialValue, double step, double shiftStep, int32_t newFieldWidth, bool digitsOnly)
    : qvControl(qvRect(0, 0, 0, 0), owner, "", id), captionAbove(above), captionWidth(width), fieldWidth(newFieldWidth) {
    // The control itself has an empty frame; the visible parts are created in the owner and not
    // inside it, which is why the methods below forward to each part by hand.
    Create();
    if (above)
        caption = new qvCaption(qvRect(x, y - 14, x + width, y - 2), owner, text, 0, qvCaption::kAlignCentre);
    else
        caption = new qvCaption(qvRect(x - width, y + 2, x, y + 14), owner, text, 0, qvCaption::kAlignNone);
    // With x 100 and fieldWidth 40 the field covers 100 to 140 and the spin button the next 14
    // pixels, 140 to 154.
    field = new qvEditField(qvRect(x, y, x + fieldWidth, y + 17), owner, id, digitsOnly);
    field->SetSpaceToParent(true);
    field->SetDouble(initialValue);
    if (auto* tabbed = dynamic_cast<qvTabbedWindow*>(owner)) tabbed->AddToTabOrder(field);
    // The offset of 10000 keeps the button's id apart from the field's. The steps go in as up and
    // down pairs, plain first and then with Shift.
    spin = new qvScrollButton(qvRect(x + fieldWidth, y, x + fieldWidth + 14, y + 17), owner, id + 10000, field, step,
                              -step, shiftStep, -shiftStep);
    spin->SetNormalPicture(1087);
    spin->SetUpPressedPicture(1088);
    spin->SetDownPressedPicture(1089);
    spin->SetDisabledPicture(20635);
}

qvCapEd::~qvCapEd() {
    // The owner's tab order refers to the field, so the entry must go before the field is deleted.
    if (auto* tabbed = dynamic_cast<qvTabbedWindow*>(parent)) tabbed->RemoveFromTabOrder(field);
    // The spin button was given a pointer to the field and therefore goes first.
    delete spin;
    delete field;
    delete caption;
}

void qvCapEd::MoveParts(int32_t x, int32_t y) {
    field->MoveTo(x, y);
    // The button is placed from the stored fieldWidth, so it stays flush with the field's right
    // edge.
    spin->MoveTo(x + fieldWidth, y);
    if (captionAbove)
        caption->MoveTo(x, y - 18);
    else
        caption->MoveTo(x - captionWidth, y + 2);
    Redraw();
}

void qvCapEd::SetToolTip(const char* text, bool force) {
    caption->SetToolTip(text, force);
    field->SetToolTip(text, force);
    spin->SetToolTip(text, force);
}

void qvCapEd::SetHelpText(const char* text, bool force) {
    caption->SetHelpText(text, force);
    field->SetHelpText(text, force);
    spin->SetHelpText(text, force);
}

void qvCapEd::SetBackgroundColor(const qvColor& color, bool forChildren) {
    qvControl::SetBackgroundColor(color, forChildren);
    caption->SetBackgroundColor(color, forChildren);
    field->SetBackgroundColor(color, forChildren);
    spin->SetBackgroundColor(color, forChildren);
}

void qvCapEd::Disable() {
    // The base call affects just this empty control; without the lines below the parts would stay
    // usable.
    qvControl::Disable();
    caption->Disable();
    field->Disable();
    spin->Disable();
}

void qvCapEd::Enable() {
    qvControl::Enable();
    caption->Enable();
    field->Enable();
    spin->Enable();
}

void qvCapEd::SetKeyboardFocus(bool flag) { field->SetKeyboardFocus(flag); }

bool qvCapEd::AcceptFocusForward() { return field->AcceptFocusForward(); }

bool qvCapEd::AcceptFocusBackward() { return field->AcceptFocusBackward(); }

void qvCapEd::Redraw() { field->Redraw(); }

// The null test covers calls that arrive before the constructor has made the field.
bool qvCapEd::IsHidden() { return field == nullptr || field->IsHidden(); }

bool qvCapEd::HandleEvent(qvEvent& event) { return parent != nullptr ? parent->HandleEvent(event) : true; }

bool qvCapEd::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    if (canvas.Context() != nullptr) PaintInheritedBackground(canvas.Context());
    return false;
}
