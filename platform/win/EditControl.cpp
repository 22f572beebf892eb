/*
 * Runs a text field, single-line or multi-line, from its window messages. EditWindowProc receives
 * each message, finds the window's EditState and hands keys, characters, clipboard commands and
 * painting to helpers. Typing, deleting, cutting and pasting all end in ReplaceSelection, which
 * applies the limit, takes the undo snapshot and notifies the parent; caret moves go through
 * MoveCaret. The text itself lives in the window record and the selection in EditState as byte
 * offsets into it, so offsets are clamped before they index the text. Line layout is never stored:
 * it is worked out from the text each time it is needed.
 */
#include "platform/win/Win32Edit.h"

#include "platform/win/Win32Clipboard.h"
#include "platform/win/internal/ControlDrawing.h"
#include "platform/win/internal/WindowRecord.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace win::detail;

namespace {
// A full copy of the text with its selection. One of these is kept per field, so undo has a single
// level.
struct EditSnapshot {
    std::string text;
    size_t anchor = 0;
    size_t caret = 0;
};

struct EditState : ClassState {
    size_t anchor = 0;  ///< the fixed end of the selection
    size_t caret = 0;   ///< the moving end, where the caret is
    // Counted in bytes of the text. It is enforced when text is inserted or set, so lowering it
    // does not shorten what is already there.
    size_t limit = kDefaultEditLimit;
    // Null stands for the default control font; FontOf makes the choice.
    HFONT font = nullptr;
    // Pixels of text hidden to the left of the text area.
    int scrollX = 0;
    // Index into the result of LinesOf. A single-line field leaves it at 0.
    int firstLine = 0;
    bool focused = false;
    bool modified = false;
    // Set by a left press and cleared by the release or by losing the focus.
    bool dragging = false;
    bool canUndo = false;
    bool typingRun = false;  ///< the last edit was typing at the caret, so more typing joins its undo step
    EditSnapshot undo;
};

// The byte range of one line without its line break. The gap between the end of one line and the
// start of the next is therefore the break, one or two bytes long.
struct Line {
    size_t start = 0;
    size_t length = 0;
};
}  // namespace

// Creates the state on first use. The cast is unchecked, so classState must hold nothing but an
// EditState for windows that run this procedure.
static EditState& StateOf(NativeWindow& w) {
    if (w.classState == nullptr) w.classState = std::make_unique<EditState>();
    return static_cast<EditState&>(*w.classState);
}

static bool IsMultiLine(const NativeWindow& w) { return (w.style & ES_MULTILINE) != 0; }

static HFONT FontOf(const EditState& state) { return state.font != nullptr ? state.font : DefaultControlFont(); }

// The text is held apart from the selection, so offsets can outlast the text they were taken from.
// Calling this first keeps later substr, replace and index operations in range.
static void ClampSelection(const NativeWindow& w, EditState& state) {
    state.anchor = std::min(state.anchor, w.text.size());
    state.caret = std::min(state.caret, w.text.size());
}

static size_t SelectionStart(const EditState& s) { return std::min(s.anchor, s.caret); }
static size_t SelectionEnd(const EditState& s) { return std::max(s.anchor, s.caret); }

// Splits at "\r\n", a lone '\r' or a lone '\n'. For "ab\r\nc" the result is {0,2} and {4,1}. The
// result is never empty: empty text gives one line {0,0}, and text ending in a break gives an
// empty last line. Callers rely on this when they index the result or subtract one from its size.
static std::vector<Line> LinesOf(const NativeWindow& w) {
    std::vector<Line> lines;
    const std::string& text = w.text;
    if (!IsMultiLine(w)) return {Line{0, text.size()}};
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(Line{start, i - start});
        // Skips the second half of a pair, which would otherwise count as a further, empty line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    lines.push_back(Line{start, text.size() - start});
    return lines;
}

static size_t LineOfPosition(const std::vector<Line>& lines, size_t position) {
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (position < lines[i + 1].start) return i;
    return lines.size() - 1;
}

/// The characters as shown: stars for a password field.
static std::string Shown(const NativeWindow& w, size_t start, size_t length) {
    // One star per byte keeps offsets into the shown text equal to offsets into the real text, so
    // measuring and hit testing work unchanged.
    if (w.style & ES_PASSWORD) return std::string(length, '*');
    return w.text.substr(start, length);
}

namespace {
/// A device context for measuring with the field's font, released when it goes.
struct Measure {
    // Measures on a screen device context, so widths are available outside painting too.
    explicit Measure(HFONT font) : dc(GetDC(nullptr)) { previous = SelectObject(dc, font); }
    ~Measure() {
        // The earlier object goes back in before the release, so the field's font is not left
        // selected in a context that is given up.
        SelectObject(dc, previous);
        ReleaseDC(nullptr, dc);
    }
    int Width(const std::string& text) const {
        if (text.empty()) return 0;
        SIZE size;
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }
    int LineHeight() const {
        TEXTMETRICA metrics{};
        // The fallback also guarantees a positive height, which matters because callers divide by
        // it.
        return GetTextMetricsA(dc, &metrics) && metrics.tmHeight > 0 ? metrics.tmHeight : 13;
    }
    HDC dc;
    HGDIOBJ previous = nullptr;
};
}  // namespace

/// The text area inside the border and the margins.
static RECT TextArea(const NativeWindow& w) {
    RECT r{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
    // A client edge takes precedence over a plain border. The vertical inset is one pixel smaller
    // than the horizontal one: a 100 by 20 window with a client edge gives left 4, top 3, right
    // 96, bottom 17.
    const int inset = (w.exStyle & WS_EX_CLIENTEDGE) ? 4 : (w.style & WS_BORDER) ? 3 : 1;
    return RECT{r.left + inset, r.top + inset - 1, r.right - inset, r.bottom - inset + 1};
}

// Pixels from the start of the line to the position, before scrolling or alignment. A position
// inside the line break is pulled back to the end of the line. The position must not lie before
// line.start, or the unsigned subtraction wraps.
static int PositionX(const NativeWindow& w, const Measure& m, const Line& line, size_t position) {
    return m.Width(Shown(w, line.start, std::min(position, line.start + line.length) - line.start));
}

static void KeepCaretInView(NativeWindow& w, EditState& state) {
    Measure m(FontOf(state));
    const std::vector<Line> lines = LinesOf(w);
    const RECT area = TextArea(w);
    const size_t lineIndex = LineOfPosition(lines, state.caret);
    const int x = PositionX(w, m, lines[lineIndex], state.caret);
    // One pixel is held back for the caret's own column, and the minimum of 1 covers windows
    // narrower than their insets.
    const int width = std::max(1, static_cast<int>(area.right - area.left) - 1);
    // Scrolls a quarter of the width further than needed, so that some text stays visible beyond
    // the caret and the next key does not scroll again. With width 100 and scrollX 50, a caret at
    // 40 gives 15, and a caret at 160 gives 85.
    if (x < state.scrollX) state.scrollX = std::max(0, x - width / 4);
    if (x > state.scrollX + width) state.scrollX = x - width + width / 4;
    if (!IsMultiLine(w)) return;
    const int visibleLines = std::max(1, static_cast<int>(area.bottom - area.top) / m.LineHeight());
    const int line = static_cast<int>(lineIndex);
    if (line < state.firstLine) state.firstLine = line;
    if (line >= state.firstLine + visibleLines) state.firstLine = line - visibleLines + 1;
}

// SendMessageA returns only after the parent has handled the notification, so the parent's code
// runs in the middle of the edit. State should be consistent before this is called.
static void Notify(NativeWindow& w, WORD code) {
    if (w.parent == nullptr) return;
    SendMessageA(w.parent, WM_COMMAND, MAKEWPARAM(static_cast<int>(w.id), code), reinterpret_cast<LPARAM>(&w));
}

// Call this after the text and caret have their new values, because the scroll offsets are worked
// out from them.
static void Changed(NativeWindow& w, EditState& state) {
    KeepCaretInView(w, state);
    InvalidateRect(&w, nullptr, TRUE);
}

// Must run before the text is altered. It overwrites the previous snapshot.
static void SaveUndo(const NativeWindow& w, EditState& state) {
    state.undo = EditSnapshot{w.text, state.anchor, state.caret};
    state.canUndo = true;
}

/// Replaces the selection with the text, keeping to the field's limit and, in a single-line
/// field, to the first line of the text. `typed` joins consecutive typing into one undo step.
static void ReplaceSelection(HWND window, std::string_view insert, bool canUndo, bool typed) {
    NativeWindow& w = *window;
    EditState& state = StateOf(w);
    ClampSelection(w, state);
    std::string text(insert);
    // With no line break found, find_first_of gives npos and substr keeps the whole text.
    if (!IsMultiLine(w)) text = text.substr(0, text.find_first_of("\r\n"));
    for (char& c : text) {
        // The cast to unsigned char is needed because toupper and tolower are undefined for
        // negative values other than EOF, which bytes above 127 can be as plain char.
        if (w.style & ES_UPPERCASE) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (w.style & ES_LOWERCASE) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const size_t start = SelectionStart(state);
    const size_t end = SelectionEnd(state);
    // The bytes that survive outside the selection. The limit applies to these plus the insertion,
    // so replacing selected text frees room for the new text.
    const size_t kept = w.text.size() - (end - start);
    bool truncated = false;
    if (kept + text.size() > state.limit) {
        // With limit 10, 9 bytes of text and 2 of them selected, 7 are kept, so an insertion of 5
        // is cut to 3. The comparison stops the subtraction from wrapping when the kept text
        // already exceeds a lowered limit.
        text.resize(state.limit > kept ? state.limit - kept : 0);
        truncated = true;
    }
    // Nothing to insert and nothing to remove. Leaving here keeps the earlier undo snapshot and
    // the modified flag untouched and sends no change notifications.
    if (text.empty() && start == end) {
        if (truncated) Notify(w, EN_MAXTEXT);
        return;
    }
    // The first character of a run saves the snapshot and later ones skip it, so typing "abc" and
    // undoing once removes all three. Typing over a selection starts a new step, as does typing
    // after a caret move, since MoveCaret clears typingRun.
    const bool joins = typed && state.typingRun && start == end;
    if (canUndo && !joins) SaveUndo(w, state);
    w.text.replace(start, end - start, text);
    state.anchor = state.caret = start + text.size();
    state.typingRun = typed;
    state.modified = true;
    // EN_UPDATE goes out before the scroll and repaint request, EN_CHANGE after. Text, caret and
    // flags are already final, so a parent that reads the field from either one sees the new
    // content.
    Notify(w, EN_UPDATE);
    Changed(w, state);
    Notify(w, EN_CHANGE);
    if (truncated) Notify(w, EN_MAXTEXT);
}

static void CopySelection(HWND window) {
    NativeWindow& w = *window;
    EditState& state = StateOf(w);
    ClampSelection(w, state);
    // Password text never reaches the clipboard, and an empty selection leaves the clipboard's
    // present content alone.
    if ((w.style & ES_PASSWORD) || state.anchor == state.caret) return;
    const std::string text = w.text.substr(SelectionStart(state), SelectionEnd(state) - SelectionStart(state));
    if (!OpenClipboard(window)) return;
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
    if (block != nullptr) {
        auto* units = static_cast<unsigned char*>(GlobalLock(block));
        for (size_t i = 0; i < text.size(); ++i) {
            // Each byte becomes one 16-bit unit of the same value. Going through unsigned char
            // avoids sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
            const uint16_t unit = static_cast<unsigned char>(text[i]);
            std::memcpy(units + 2 * i, &unit, 2);
        }
        GlobalUnlock(block);
        // Once this succeeds the system owns the block, so it is not freed here.
        SetClipboardData(CF_UNICODETEXT, block);
    }
    CloseClipboard();
}

static void Paste(HWND window) {
    if (!OpenClipboard(window)) return;
    std::string text;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        // The block size bounds the loop even if the data has no terminator. The block can also be
        // larger than the text, which is why the loop stops at the first zero unit.
        const size_t units = GlobalSize(block) / 2;
        const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block));
        for (size_t i = 0; i < units; ++i) {
            uint16_t unit = 0;
            std::memcpy(&unit, bytes + 2 * i, 2);
            if (unit == 0) break;
            // The field stores one byte per character, so units above 255 turn into a question
            // mark.
            text.push_back(unit > 255 ? '?' : static_cast<char>(unit));
        }
        GlobalUnlock(block);
    }
    // Closed before the insertion, so the clipboard is not held while the parent handles the
    // notifications.
    CloseClipboard();
    // An empty paste is dropped here; passing it on would delete the selection.
    if (!text.empty()) ReplaceSelection(window, text, true, false);
}

static void Undo(HWND window) {
    NativeWindow& w = *window;
    EditState& state = StateOf(w);
    if (!state.canUndo) return;
    // Undoing twice redoes: the current text becomes the undo text.
    EditSnapshot current{w.text, state.anchor, state.caret};
    w.text = state.undo.text;
    state.anchor = state.undo.anchor;
    state.caret = state.undo.caret;
    state.undo = std::move(current);
    // The next typed character must take a new snapshot instead of joining a run from before the
    // undo.
    state.typingRun = false;
    state.modified = true;
    ClampSelection(w, state);
    Notify(w, EN_UPDATE);
    Changed(w, state);
    Notify(w, EN_CHANGE);
}

// With extend the anchor stays and the selection grows or shrinks; without it the selection
// collapses onto the caret. Even a move to the same place ends the typing run.
static void MoveCaret(NativeWindow& w, EditState& state, size_t to, bool extend) {
    state.caret = std::min(to, w.text.size());
    if (!extend) state.anchor = state.caret;
    state.typingRun = false;
    Changed(w, state);
}

static bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Skips separators to the left, then the word before them. In "foo bar", 7 gives 4, and 4 gives 0.
static size_t WordLeft(const std::string& text, size_t from) {
    while (from > 0 && !IsWordCharacter(text[from - 1])) --from;
    while (from > 0 && IsWordCharacter(text[from - 1])) --from;
    return from;
}

// Skips the rest of the current word, then the separators, and so lands on the start of the next
// word. In "foo bar", 0 gives 4.
static size_t WordRight(const std::string& text, size_t from) {
    while (from < text.size() && IsWordCharacter(text[from])) ++from;
    while (from < text.size() && !IsWordCharacter(text[from])) ++from;
    return from;
}

/// The position of a line nearest to the x (in text coordinates).
static size_t PositionAtX(const NativeWindow& w, const Measure& m, const Line& line, int x) {
    size_t best = line.start;
    // The start of the line sits at x 0, so its distance is simply the size of x.
    int bestDistance = std::abs(x);
    for (size_t i = 1; i <= line.length; ++i) {
        const int distance = std::abs(m.Width(Shown(w, line.start, i)) - x);
        // The strict comparison gives ties to the earlier position. With characters 8 pixels wide,
        // x 12 is as far from 8 as from 16 and gives the first boundary, while 13 gives the
        // second.
        if (distance < bestDistance) {
            best = line.start + i;
            bestDistance = distance;
        }
    }
    return best;
}

static size_t PositionAtPoint(NativeWindow& w, EditState& state, int x, int y) {
    Measure m(FontOf(state));
    const std::vector<Line> lines = LinesOf(w);
    const RECT area = TextArea(w);
    int line = IsMultiLine(w) ? state.firstLine + (y - area.top) / m.LineHeight() : 0;
    // Points above or below the text fall on the first or last line, which also keeps a drag
    // outside the window meaningful.
    line = std::clamp(line, 0, static_cast<int>(lines.size()) - 1);
    // Adding scrollX turns a window coordinate into the text coordinate that PositionAtX expects.
    return PositionAtX(w, m, lines[static_cast<size_t>(line)], x - area.left + state.scrollX);
}

// Keeps the caret's pixel x, not its character count, when changing lines. Moving up from the
// first line gives the start of the text, and down from the last line gives its end. The x is
// taken afresh from the caret on each call, so no column is remembered across a short line.
static size_t VerticalMove(NativeWindow& w, EditState& state, int lineStep) {
    Measure m(FontOf(state));
    const std::vector<Line> lines = LinesOf(w);
    const size_t from = LineOfPosition(lines, state.caret);
    const int to = static_cast<int>(from) + lineStep;
    if (to < 0) return 0;
    if (to >= static_cast<int>(lines.size())) return w.text.size();
    const int x = PositionX(w, m, lines[from], state.caret);
    return PositionAtX(w, m, lines[static_cast<size_t>(to)], x);
}

// Returns true when the key was used, even if nothing changed; false lets the caller pass it to
// the default procedure.
static bool KeyDown(HWND window, int key) {
    NativeWindow& w = *window;
    EditState& state = StateOf(w);
    ClampSelection(w, state);
    // GetKeyState reports a held key in its high bit, which makes the result negative.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const std::vector<Line> lines = LinesOf(w);
    const Line& line = lines[LineOfPosition(lines, state.caret)];
    switch (key) {
    case VK_LEFT:
        // With a selection and no Shift, the arrow only collapses it to the near edge and does not
        // move a character further.
        if (!shift && state.anchor != state.caret) return MoveCaret(w, state, SelectionStart(state), false), true;
        if (state.caret == 0) return MoveCaret(w, state, 0, shift), true;
        if (control) return MoveCaret(w, state, WordLeft(w.text, state.caret), shift), true;
        {
            size_t to = state.caret - 1;
            // Treats "\r\n" as one step, so the caret does not stop between the two bytes: in
            // "ab\r\nc" position 4 goes to 2.
            if (to > 0 && w.text[to] == '\n' && w.text[to - 1] == '\r') --to;
            MoveCaret(w, state, to, shift);
        }
        return true;
    case VK_RIGHT:
        if (!shift && state.anchor != state.caret) return MoveCaret(w, state, SelectionEnd(state), false), true;
        if (state.caret >= w.text.size()) return MoveCaret(w, state, w.text.size(), shift), true;
        if (control) return MoveCaret(w, state, WordRight(w.text, state.caret), shift), true;
        {
            size_t to = state.caret + 1;
            // The mirror of the step in the left case: in "ab\r\nc" position 2 goes to 4.
            if (w.text[state.caret] == '\r' && to < w.text.size() && w.text[to] == '\n') ++to;
            MoveCaret(w, state, to, shift);
        }
        return true;
    case VK_HOME:
        MoveCaret(w, state, control ? 0 : line.start, shift);
        return true;
    case VK_END:
        MoveCaret(w, state, control ? w.text.size() : line.start + line.length, shift);
        return true;
    case VK_UP:
    case VK_DOWN:
        // With only one line, Up and Down act like Home and End.
        if (!IsMultiLine(w)) return MoveCaret(w, state, key == VK_UP ? line.start : line.start + line.length, shift), true;
        MoveCaret(w, state, VerticalMove(w, state, key == VK_UP ? -1 : 1), shift);
        return true;
    case VK_DELETE:
        if (w.style & ES_READONLY) return true;
        if (shift) {  // Shift+Delete cuts
            CopySelection(window);
        } else if (state.anchor == state.caret && state.caret < w.text.size()) {
            size_t end = state.caret + 1;
            if (w.text[state.caret] == '\r' && end < w.text.size() && w.text[end] == '\n') ++end;
            // Selects the character after the caret, so that ReplaceSelection can remove it like
            // any selection. At the end of the text nothing gets selected and the call does
            // nothing.
            state.anchor = end;
        }
        ReplaceSelection(window, "", true, false);
        return true;
    default:
        return false;
    }
}

// Control combinations arrive as character codes, with Ctrl+A as 1 up to Ctrl+Z as 26. The window
// procedure also sends codes 24 and 22 here for WM_CUT and WM_PASTE, so those share the read-only
// checks.
static void TypeCharacter(HWND window, int character) {
    NativeWindow& w = *window;
    EditState& state = StateOf(w);
    ClampSelection(w, state);
    switch (character) {
    case 1:  // Ctrl+A
        state.anchor = 0;
        MoveCaret(w, state, w.text.size(), true);
        return;
    case 3:  // Ctrl+C
        CopySelection(window);
        return;
    case 22:  // Ctrl+V
        if (!(w.style & ES_READONLY)) Paste(window);
        return;
    case 24:  // Ctrl+X
        if (w.style & ES_READONLY) return;
        CopySelection(window);
        // CopySelection refuses password fields, so cutting there would lose the text without a
        // copy.
        if (!(w.style & ES_PASSWORD)) ReplaceSelection(window, "", true, false);
        return;
    case 26:  // Ctrl+Z
        if (!(w.style & ES_READONLY)) Undo(window);
        return;
    default:
        break;
    }
    if (w.style & ES_READONLY) return;
    if (character == '\b') {
        if (state.anchor == state.caret && state.caret > 0) {
            size_t start = state.caret - 1;
            // Backspace removes a whole "\r\n", so no lone '\r' is left behind as a line break of
            // its own.
            if (start > 0 && w.text[start] == '\n' && w.text[start - 1] == '\r') --start;
            state.anchor = start;
        }
        ReplaceSelection(window, "", true, false);
        return;
    }
    if (character == '\r') {
        if (IsMultiLine(w)) ReplaceSelection(window, "\r\n", true, false);
        return;
    }
    // Drops the remaining control codes, such as Tab and Escape, and codes that do not fit in one
    // byte. It also keeps the value in the range isdigit accepts.
    if (character < 32 || character > 255) return;
    if ((w.style & ES_NUMBER) && !std::isdigit(character)) {
        MessageBeep(0);
        return;
    }
    const char c = static_cast<char>(character);
    // The one call that passes typed as true, so only plain characters join into a shared undo
    // step.
    ReplaceSelection(window, std::string_view(&c, 1), true, true);
}

static void Paint(HWND window) {
    NativeWindow& w = *window;
    EditState& state = StateOf(w);
    ClampSelection(w, state);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (dc == nullptr) {
        // Every BeginPaint is paired with EndPaint, including when no device context came back.
        EndPaint(window, &paint);
        return;
    }
    const RECT client{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
    const bool enabled = !(w.style & WS_DISABLED);
    FillSolid(dc, client, enabled && !(w.style & ES_READONLY) ? kWindowColor : kFaceColor);
    if (w.exStyle & WS_EX_CLIENTEDGE) DrawEdge3D(dc, client, true);
    else if (w.style & WS_BORDER) FrameSolid(dc, client, kFrameColor);

    const RECT area = TextArea(w);
    const int saved = SaveDC(dc);
    // Text scrolled to the left or cut off at the bottom must not draw over the border. RestoreDC
    // lifts this clip again.
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    HFONT font = FontOf(state);
    HGDIOBJ oldFont = SelectObject(dc, font);
    Measure m(font);
    const int lineHeight = m.LineHeight();
    const std::vector<Line> lines = LinesOf(w);
    const bool showSelection = state.focused || (w.style & ES_NOHIDESEL);
    const size_t selStart = SelectionStart(state), selEnd = SelectionEnd(state);
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = static_cast<size_t>(std::max(0, state.firstLine)); i < lines.size(); ++i) {
        const int top = area.top + (static_cast<int>(i) - state.firstLine) * lineHeight;
        if (top >= area.bottom) break;
        const Line& line = lines[i];
        int alignShift = 0;
        // Alignment applies only when horizontal scrolling is off. With an area 100 wide and text
        // 60 wide, 40 are free: centring shifts by 20, right alignment by 40.
        if ((w.style & (ES_CENTER | ES_RIGHT)) && !(w.style & ES_AUTOHSCROLL)) {
            const int free = static_cast<int>(area.right - area.left) - m.Width(Shown(w, line.start, line.length));
            alignShift = (w.style & ES_RIGHT) ? free : free / 2;
        }
        const int x0 = area.left - state.scrollX + alignShift;
        // The line in up to three pieces: before, inside and after the selection.
        const size_t lineEnd = line.start + line.length;
        // Clamping both ends to the line handles each overlap alike: for a line from 4 to 10 and a
        // selection from 6 to 20, the pieces are 4 to 6, 6 to 10 and an empty one. When the
        // selection is hidden both cuts sit at the line's end, so the whole line is drawn as the
        // first piece.
        const size_t a = showSelection ? std::clamp(selStart, line.start, lineEnd) : lineEnd;
        const size_t b = showSelection ? std::clamp(selEnd, line.start, lineEnd) : lineEnd;
        const size_t cuts[4] = {line.start, a, b, lineEnd};
        for (int piece = 0; piece < 3; ++piece) {
            if (cuts[piece + 1] <= cuts[piece]) continue;
            // Both edges are measured from the start of the line, so neighbouring pieces share
            // exactly the same edge.
            const int left = x0 + PositionX(w, m, line, cuts[piece]);
            const int right = x0 + PositionX(w, m, line, cuts[piece + 1]);
            const bool selected = piece == 1;
            if (selected) FillSolid(dc, RECT{left, top, right, top + lineHeight}, kHighlightColor);
            SetTextColor(dc, !enabled ? kGrayTextColor : selected ? kHighlightTextColor : kTextColor);
            const std::string shown = Shown(w, cuts[piece], cuts[piece + 1] - cuts[piece]);
            TextOutA(dc, left, top, shown.c_str(), static_cast<int>(shown.size()));
        }
        // The caret is a one-pixel bar painted with the text, so moving it needs a repaint, which
        // Changed requests.
        if (state.focused && LineOfPosition(lines, state.caret) == i) {
            const int x = x0 + PositionX(w, m, line, state.caret);
            FillSolid(dc, RECT{x, top, x + 1, top + lineHeight}, kTextColor);
        }
    }
    SelectObject(dc, oldFont);
    RestoreDC(dc, saved);
    EndPaint(window, &paint);
}

LRESULT win::detail::EditWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    NativeWindow* w = Live(window);
    if (w == nullptr) return 0;
    EditState& state = StateOf(*w);
    switch (message) {
    case WM_CREATE:
        // The initial text is already in the window record here; a single-line field keeps just
        // its first line.
        if (!IsMultiLine(*w)) w->text = w->text.substr(0, w->text.find_first_of("\r\n"));
        return 0;
    case WM_SETTEXT:
        w->text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
        if (w->text.size() > state.limit) w->text.resize(state.limit);
        // The old offsets, scroll position and snapshot belong to the replaced text, so all of
        // them are reset and the new text counts as unmodified.
        state.anchor = state.caret = 0;
        state.scrollX = state.firstLine = 0;
        state.canUndo = state.typingRun = state.modified = false;
        InvalidateRect(window, nullptr, TRUE);
        Notify(*w, EN_CHANGE);
        return TRUE;
    case WM_SETFONT:
        state.font = reinterpret_cast<HFONT>(wParam);
        // The low word of lParam tells whether the sender wants an immediate redraw.
        if (LOWORD(static_cast<uintptr_t>(lParam)) != 0) InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state.font);
    case WM_GETDLGCODE:
        // A multi-line field asks a dialog for all keys, so that Enter reaches it as a line break
        // instead of pressing the default button.
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (IsMultiLine(*w) ? DLGC_WANTALLKEYS : 0);
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased. Paint fills the whole client area itself, and a
        // separate erase would flicker.
        return 1;
    case WM_SETFOCUS:
        state.focused = true;
        InvalidateRect(window, nullptr, FALSE);
        Notify(*w, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        state.focused = false;
        state.dragging = false;
        InvalidateRect(window, nullptr, FALSE);
        Notify(*w, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != window) SetFocus(window);
        const size_t at = PositionAtPoint(*w, state, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        if (message == WM_LBUTTONDBLCLK) {
            // Starts one past the hit position, so a click at the front of a word finds that word:
            // in "foo bar", position 4 searches from 5 and gives 4, where searching from 4 would
            // give 0.
            state.anchor = WordLeft(w->text, std::min(at + 1, w->text.size()));
            size_t end = state.anchor;
            while (end < w->text.size() && IsWordCharacter(w->text[end])) ++end;
            MoveCaret(*w, state, end, true);
            return 0;
        }
        MoveCaret(*w, state, at, (wParam & MK_SHIFT) != 0);
        state.dragging = true;
        // Capture keeps mouse messages coming while the pointer is outside the window during a
        // drag.
        SetCapture(window);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (state.dragging && (wParam & MK_LBUTTON))
            MoveCaret(*w, state, PositionAtPoint(*w, state, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), true);
        return 0;
    case WM_LBUTTONUP:
        if (state.dragging) {
            state.dragging = false;
            // Another window may have taken the capture meanwhile, and its capture must be left
            // alone.
            if (GetCapture() == window) ReleaseCapture();
        }
        return 0;
    case WM_KEYDOWN:
        if (KeyDown(window, static_cast<int>(wParam))) return 0;
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_CHAR:
        TypeCharacter(window, static_cast<int>(wParam));
        return 0;
    case WM_CUT:
        TypeCharacter(window, 24);
        return 0;
    case WM_COPY:
        CopySelection(window);
        return 0;
    case WM_PASTE:
        TypeCharacter(window, 22);
        return 0;
    case WM_CLEAR:
        if (!(w->style & ES_READONLY)) ReplaceSelection(window, "", true, false);
        return 0;
    case WM_UNDO:
    case EM_UNDO:
        Undo(window);
        return state.canUndo ? TRUE : FALSE;
    case EM_CANUNDO:
        return state.canUndo ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
        state.canUndo = state.typingRun = false;
        return 0;
    case EM_GETSEL: {
        ClampSelection(*w, state);
        const DWORD start = static_cast<DWORD>(SelectionStart(state));
        const DWORD end = static_cast<DWORD>(SelectionEnd(state));
        if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = start;
        if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = end;
        // The two pointers receive full 32-bit offsets, but the packed result has 16 bits for
        // each. Larger offsets saturate, so 70000 is reported as 65535.
        return static_cast<LRESULT>(MAKELPARAM(static_cast<int>(std::min<DWORD>(start, 0xFFFF)),
                                               static_cast<int>(std::min<DWORD>(end, 0xFFFF))) & 0xFFFFFFFF);
    }
    case EM_SETSEL: {
        // Narrowing to 32 signed bits first makes -1 read as negative whether or not the sender
        // widened it with its sign.
        const auto start = static_cast<intptr_t>(static_cast<int32_t>(wParam));
        const auto end = static_cast<intptr_t>(static_cast<int32_t>(lParam));
        const size_t size = w->text.size();
        if (start < 0) {
            state.anchor = state.caret;  // deselect, the caret stays
        } else {
            state.anchor = std::min(static_cast<size_t>(start), size);
            // A negative end means the end of the text, so 0 and -1 select everything. The order
            // is kept: 5 and 2 put the anchor at 5 and the caret at 2.
            state.caret = end < 0 ? size : std::min(static_cast<size_t>(end), size);
        }
        state.typingRun = false;
        Changed(*w, state);
        return 0;
    }
    case EM_REPLACESEL:
        ReplaceSelection(window, lParam != 0 ? reinterpret_cast<const char*>(lParam) : "", wParam != 0, false);
        return 0;
    case EM_SCROLLCARET:
        Changed(*w, state);
        return TRUE;
    case EM_LIMITTEXT:
        // Zero asks for the largest limit, not for a field that accepts nothing.
        state.limit = wParam == 0 ? 0x7FFFFFFE : static_cast<size_t>(wParam);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(state.limit);
    case EM_GETMODIFY:
        return state.modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        state.modified = wParam != 0;
        return 0;
    case EM_SETREADONLY:
        w->style = wParam != 0 ? (w->style | ES_READONLY) : (w->style & ~ES_READONLY);
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(LinesOf(*w).size());
    case EM_GETFIRSTVISIBLELINE:
        return state.firstLine;
    case EM_LINEINDEX: {
        const std::vector<Line> lines = LinesOf(*w);
        const auto line = static_cast<intptr_t>(static_cast<int32_t>(wParam));
        // A negative index asks for the line holding the caret; one past the last line gives -1.
        if (line < 0) return static_cast<LRESULT>(lines[LineOfPosition(lines, state.caret)].start);
        return line < static_cast<intptr_t>(lines.size()) ? static_cast<LRESULT>(lines[static_cast<size_t>(line)].start) : -1;
    }
    case EM_LINEFROMCHAR: {
        const std::vector<Line> lines = LinesOf(*w);
        const auto at = static_cast<intptr_t>(static_cast<int32_t>(wParam));
        return static_cast<LRESULT>(LineOfPosition(lines, at < 0 ? state.caret : static_cast<size_t>(at)));
    }
    case EM_LINELENGTH: {
        const std::vector<Line> lines = LinesOf(*w);
        const auto at = static_cast<intptr_t>(static_cast<int32_t>(wParam));
        // wParam is a character position, not a line index, and the length leaves out the line
        // break.
        return static_cast<LRESULT>(lines[LineOfPosition(lines, at < 0 ? state.caret : static_cast<size_t>(at))].length);
    }
    case EM_GETLINE: {
        const std::vector<Line> lines = LinesOf(*w);
        auto* buffer = reinterpret_cast<char*>(lParam);
        if (buffer == nullptr || wParam >= lines.size()) return 0;
        WORD size = 0;
        // On entry the first two bytes of the buffer hold its capacity. They must be read before
        // the text is copied over them, and memcpy avoids assuming that the buffer is aligned.
        std::memcpy(&size, buffer, sizeof size);
        const Line& line = lines[wParam];
        const size_t n = std::min<size_t>(size, line.length);
        std::memcpy(buffer, w->text.data() + line.start, n);  // not terminated, as the system does
        return static_cast<LRESULT>(n);
    }
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
