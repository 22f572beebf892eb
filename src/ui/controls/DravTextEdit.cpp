/*
 * Edits styled text in a private TextBlock copied from a scene member. Keys, mouse and attribute
 * setters share the selection (selStart, selLen, caretAtEnd), the style for the next typed
 * character (currentAttr) and the line records. PushState has to run before a change that undo is
 * to take back. Line moves and hit tests read the last layout, so key, press and double-click
 * handlers lay out first, while a drag uses the layout already there. Draw lays out again with a
 * canvas, and Notify reports to the parent.
 */
#include "ui/controls/DravTextEdit.h"

#include "ui/controls/DravTextCanvas.h"
#include "ui/controls/internal/ToolkitKeys.h"

#include "managers/DravPrefs.h"
#include "app/TolbraneApp.h"
#include "scene/SceneX.h"
#include "text/TextChar.h"
#include "text/TextLayout.h"
#include "toolkit/controls/ControlPaint.h"
#include "toolkit/qvEvent.h"

#include "platform/UIServices.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/Win32Clipboard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace controls::detail;

namespace {

constexpr uint16_t kReturn = 13;
constexpr uint32_t kBlinkMilliseconds = 400;


// Codes the neighbouring original character into an inserted one's OrigIndex: 5 becomes -105, 0
// becomes -100, and -1, no neighbour, becomes -99. A value below -1 is such a code already and
// passes through, so text typed after inserted text keeps pointing at the same original.
int32_t NumberForInserted(int32_t k) { return k < -1 ? k : -k - 100; }

// A missing application, missing preferences or a count of zero or less all lead to 50 steps.
int32_t UndoLimit() {
    const TolbraneApp* app = GetApp();
    const DravPrefs* prefs = app != nullptr ? app->GetPrefs() : nullptr;
    return prefs != nullptr && prefs->numberUndos > 0 ? prefs->numberUndos : 50;
}

// Shared by all editors, so that snapshot blocks get different names even when several editors are
// open.
int32_t nextStateNumber = 0;

}  // namespace

// Without a source the control ends up with no block, the state that the handlers and most setters
// test for. A source that is neither a text block nor made from one still gets an empty block to
// type into.
DravTextEdit::DravTextEdit(const qvRect& frame, qvWindow* parent, int32_t id, int32_t wrapWidth, SceneMember* source,
                           const TextAttr& defaultAttr)
    : qvControl(frame, parent, "", id), wrapWidth(wrapWidth), currentAttr(defaultAttr) {
    Create();
    if (source == nullptr) return;
    TextBlock* sourceBlock = dynamic_cast<TextBlock*>(source);
    if (sourceBlock == nullptr) sourceBlock = TextBlock::GetTextBlockOfObject(source);
    SceneX& scene = *source->GetScene();
    block = std::make_unique<TextBlock>(scene, "__TempDravTextBlock");
    if (sourceBlock != nullptr) {
        // The source is numbered before it is copied, because ReplaceSelection later derives the
        // numbers of inserted characters from the OrigIndex values in the copy.
        sourceBlock->RenumberChars();
        block->CopyContents(*sourceBlock);
        lines.Assign(sourceBlock->lines);
    }
    block->SetMaxWidth(wrapWidth);
    privateScrap = std::make_unique<TextBlock>(scene, "__TempDravTextBlockPrivateScrap");
    selStart = block->CharCount();
    if (const TextAttr* last = block->CharAttr(block->CharCount() - 1)) currentAttr.Assign(*last);
    lastBlinkTick = GetUIServices().TickCount();
    caretVisible = true;
    // Undo needs this first snapshot: typing records a state only at a space, so a first word
    // typed into the editor can be taken back only to here.
    PushState(true);
}

DravTextEdit::~DravTextEdit() {
    states.clear();
    privateScrap.reset();
    block.reset();
}

void DravTextEdit::Notify(int32_t value) { NotifyParent(value, qvEvent::kOther); }

const DravTextEditState* DravTextEdit::State(int32_t index) const {
    return index >= 0 && index < StateCount() ? states[size_t(index)].get() : nullptr;
}

// ---- Undo.

std::unique_ptr<TextBlock> DravTextEdit::NewBlockCopy(const TextBlock& source, const char* name) const {
    auto copy = std::make_unique<TextBlock>(*source.GetScene(), name);
    copy->CopyContents(source);
    return copy;
}

// A state taken without text keeps a null block, which Restore reads as "leave the characters
// alone". This spares a full copy when only the caret or the wrap width is about to change.
std::unique_ptr<DravTextEditState> DravTextEdit::Snapshot(bool withText) const {
    auto state = std::make_unique<DravTextEditState>();
    if (withText && block != nullptr) {
        char name[64];
        std::snprintf(name, sizeof(name), "__Drav_State_Block.%d", ++nextStateNumber);
        state->block = NewBlockCopy(*block, name);
    }
    state->attr.Assign(currentAttr);
    state->selStart = selStart;
    state->selLen = selLen;
    state->wrapWidth = wrapWidth;
    return state;
}

// Records the present state as the newest step and drops whatever could still be redone. With five
// states and currentState 2, states 3 and 4 go and the new one becomes 3. At a limit of 50 with 50
// stored, the oldest is erased, currentState falls from 49 to 48, and the new state takes 49.
void DravTextEdit::PushState(bool withText) {
    if (block == nullptr) return;
    states.resize(size_t(currentState + 1));
    if (!states.empty() && StateCount() == UndoLimit()) {
        states.erase(states.begin());
        --currentState;
    }
    states.push_back(Snapshot(withText));
    currentState = StateCount() - 1;
}

void DravTextEdit::Restore(DravTextEditState& state) {
    if (state.block != nullptr) block->AssignWithLink(*state.block);
    currentAttr.Assign(state.attr);
    // A state without text is laid over the present characters, which may be fewer than when it
    // was taken, so the start is limited first and the length then to what remains.
    selStart = std::clamp(state.selStart, 0, block->CharCount());
    selLen = std::clamp(state.selLen, 0, block->CharCount() - selStart);
    wrapWidth = state.wrapWidth;
    block->SetMaxWidth(wrapWidth);
}

// Swaps the present state with the stored one, so a single slot serves both directions. With A in
// slot 0 and B on screen, undo shows A, leaves B in slot 0 and sets currentState to -1; Redo then
// finds B at currentState + 1 and puts A back.
void DravTextEdit::Undo() {
    if (block == nullptr || currentState < 0) return;
    std::unique_ptr<DravTextEditState>& state = states[size_t(currentState)];
    // The present state is saved with text only if the stored one has text, since otherwise the
    // swap leaves the characters untouched.
    std::unique_ptr<DravTextEditState> now = Snapshot(state->block != nullptr);
    Restore(*state);
    state = std::move(now);
    --currentState;
    Redraw();
    Notify(kNotifyChanged);
}

void DravTextEdit::Redo() {
    if (block == nullptr || currentState + 1 >= StateCount()) return;
    std::unique_ptr<DravTextEditState>& state = states[size_t(currentState + 1)];
    std::unique_ptr<DravTextEditState> now = Snapshot(state->block != nullptr);
    Restore(*state);
    state = std::move(now);
    ++currentState;
    Redraw();
    Notify(kNotifyChanged);
}

// Leaves the editor inert: with the block gone, painting, keys and mouse presses return at once.
void DravTextEdit::ClearUndoAndBlock() {
    states.clear();
    currentState = -1;
    block.reset();
    Redraw();
}

// ---- Selection, wrap width, scrap.

void DravTextEdit::SelectAll() { Select(0, block != nullptr ? block->CharCount() : 0); }

// Out-of-range requests are trimmed, not refused: in ten characters, start 8 and length 5 select
// the last two.
void DravTextEdit::Select(int32_t start, int32_t length) {
    if (block == nullptr) return;
    selStart = std::clamp(start, 0, block->CharCount());
    selLen = std::clamp(length, 0, block->CharCount() - selStart);
    caretAtEnd = true;
    Redraw();
}

void DravTextEdit::SetWrapWidth(int32_t width, bool recordUndo) {
    // The snapshot comes before the assignment, or undo would restore the new width.
    if (recordUndo) PushState(false);
    wrapWidth = width;
    if (block != nullptr) block->SetMaxWidth(width);
    Redraw();
}

void DravTextEdit::SetScroll(int32_t x, int32_t y) {
    scrollX = x;
    scrollY = y;
    Redraw();
}

void DravTextEdit::SetPrivateScrap(const TextBlock& source, int32_t start, int32_t length) {
    privateScrap = NewBlockCopy(source, "__TempDravTextBlockPrivateScrap");
    scrapStart = start;
    scrapLen = length;
}

std::unique_ptr<TextBlock> DravTextEdit::GetPrivateScrap(int32_t& outStart, int32_t& outLength) const {
    outStart = scrapStart;
    outLength = scrapLen;
    if (privateScrap == nullptr) return nullptr;
    return NewBlockCopy(*privateScrap, "__TempDravTextBlockPrivateScrap");
}

// Copies the whole block and remembers the range, so that a paste can bring back each character's
// attributes. An empty selection sets scrapLen to 0, which sends the next PasteText to the system
// clipboard.
void DravTextEdit::CopyToScrap() {
    privateScrap = NewBlockCopy(*block, "__TempDravTextBlockPrivateScrap");
    scrapStart = selStart;
    scrapLen = selLen;
}

// ---- Attributes.

DravTextEdit::AttrValue DravTextEdit::Query(const std::function<double(const TextAttr&)>& field) const {
    // Without a selection the answer is currentAttr's value. Otherwise each character is compared
    // with the one before it and the last value is returned: sizes 10, 10 and 12 answer 12, not
    // uniform. The first character is exempt, as the starting value comes from currentAttr and not
    // from the text.
    AttrValue result{field(currentAttr), true};
    if (block == nullptr || selLen == 0) return result;
    bool first = true;
    for (int32_t i = selStart; i < selStart + selLen && i < block->CharCount(); ++i) {
        const TextAttr* attr = block->CharAttr(i);
        const double value = field(attr != nullptr ? *attr : currentAttr);
        if (!first && value != result.value) result.uniform = false;
        result.value = value;
        first = false;
    }
    return result;
}

DravTextEdit::AttrValue DravTextEdit::QueryFontIndex() const {
    return Query([](const TextAttr& a) { return double(a.Index); });
}
DravTextEdit::AttrValue DravTextEdit::QueryAlignment() const {
    return Query([](const TextAttr& a) { return double(a.Alignment); });
}
DravTextEdit::AttrValue DravTextEdit::QuerySize() const {
    return Query([](const TextAttr& a) { return a.Size; });
}
DravTextEdit::AttrValue DravTextEdit::QueryLeading() const {
    // Asks for the effective leading because the stored field may hold the automatic marker
    // instead of a distance.
    return Query([](const TextAttr& a) { return a.EffectiveLeading(); });
}
DravTextEdit::AttrValue DravTextEdit::QuerySpacing() const {
    return Query([](const TextAttr& a) { return a.Spacing; });
}
DravTextEdit::AttrValue DravTextEdit::QueryWidthScale() const {
    return Query([](const TextAttr& a) { return a.WidthScale; });
}
DravTextEdit::AttrValue DravTextEdit::QueryHeightScale() const {
    return Query([](const TextAttr& a) { return a.HeightScale; });
}
DravTextEdit::AttrValue DravTextEdit::QueryBaseShift() const {
    return Query([](const TextAttr& a) { return a.BaseShift; });
}
DravTextEdit::AttrValue DravTextEdit::QueryKerning() const {
    return Query([](const TextAttr& a) { return a.Kerning; });
}

// Applies a change to the selection or, if the range allows it, to the character before an empty
// caret. It records no undo state, so the setters call PushState first, and they update
// currentAttr themselves for text typed later.
void DravTextEdit::ChangeRange(Range range, const std::function<void(TextAttr&)>& change) {
    if (block == nullptr) return;
    int32_t first = selStart, count = selLen;
    if (count == 0 && range == Range::SelectionOrCharBeforeCaret && selStart > 0) {
        first = selStart - 1;
        count = 1;
    }
    count = std::min(count, block->CharCount() - first);
    if (count > 0) {
        // Characters outside the range keep their attributes.
        block->IsolateAttrRange(first, count);
        // Characters can share one TextAttr; the list makes sure that each object is changed once,
        // however many characters point to it.
        std::vector<TextAttr*> done;
        for (int32_t i = first; i < first + count; ++i) {
            TextAttr* attr = block->CharAttr(i);
            if (attr == nullptr || std::find(done.begin(), done.end(), attr) != done.end()) continue;
            change(*attr);
            done.push_back(attr);
        }
    }
    Redraw();
}

// An alignment of -1 in the given attribute means "keep the present one", so each target's own
// alignment is saved before the copy and put back.
void DravTextEdit::ApplyAttribute(const TextAttr& attr) {
    PushState(true);
    const auto apply = [&](TextAttr& target) {
        const int32_t alignment = target.Alignment;
        target.Assign(attr);
        if (attr.Alignment == -1) target.Alignment = alignment;
        // Font index and em width are worked out again from the copied values instead of being
        // taken over from the caller.
        target.Index = TextAttr::FindFont(target.Name);
        target.EmWidth = target.GetEmWidth();
    };
    ChangeRange(Range::Selection, apply);
    apply(currentAttr);
}

void DravTextEdit::SetFontName(const char* name) {
    if (name == nullptr) return;
    if (std::strcmp(name, currentAttr.Name) != 0) PushState(true);
    const auto apply = [&](TextAttr& target) {
        // A name longer than the array is cut but stays terminated, and the lookup then uses the
        // name as stored.
        std::snprintf(target.Name, sizeof(target.Name), "%s", name);
        target.Index = TextAttr::FindFont(target.Name);
        target.EmWidth = target.GetEmWidth();
    };
    ChangeRange(Range::Selection, apply);
    apply(currentAttr);
}

void DravTextEdit::SetAlignment(int32_t alignment) {
    PushState(true);
    currentAttr.Alignment = alignment;
    if (block == nullptr) return;
    // Whole paragraphs: from after the return before the selection to the return after it.
    const int32_t first = block->LineBounds(selStart).first;
    // The end of the last paragraph can be the position after the last character, which has no
    // attribute to change, hence the limit.
    const int32_t last = std::min(block->LineBounds(selStart + selLen).last, block->CharCount() - 1);
    for (int32_t i = first; i <= last; ++i)
        if (TextAttr* attr = block->CharAttr(i)) attr->Alignment = alignment;
    Redraw();
}

void DravTextEdit::SetSize(double size) {
    PushState(true);
    ChangeRange(Range::Selection, [&](TextAttr& a) {
        a.Size = size;
        // The platform font is rebuilt after the new size is in place, both here and in
        // currentAttr, because the drawing selects that font and not the size field.
        a.UpdateGdiFont();
    });
    currentAttr.Size = size;
    currentAttr.UpdateGdiFont();
}

void DravTextEdit::SetLeading(double leading) {
    PushState(true);
    // In the characters, zero and below ask for automatic leading and tiny positive values are
    // raised to a minimum: 0 becomes the marker, 0.05 becomes 0.1.
    const double stored = leading <= 0.0 ? TextAttr::kAutoLeading : std::max(leading, 0.1);
    ChangeRange(Range::SelectionOrCharBeforeCaret, [&](TextAttr& a) { a.Leading = stored; });
    currentAttr.Leading = leading;
}

void DravTextEdit::SetSpacing(double spacing) {
    PushState(true);
    // Here, unlike in SetSize, an empty selection still reaches the character before the caret; at
    // the very start of the text only currentAttr changes.
    ChangeRange(Range::SelectionOrCharBeforeCaret, [&](TextAttr& a) { a.Spacing = spacing; });
    currentAttr.Spacing = spacing;
}

void DravTextEdit::SetWidthScale(double scale) {
    PushState(true);
    ChangeRange(Range::Selection, [&](TextAttr& a) { a.WidthScale = scale; });
    currentAttr.WidthScale = scale;
}

void DravTextEdit::SetHeightScale(double scale) {
    PushState(true);
    ChangeRange(Range::Selection, [&](TextAttr& a) { a.HeightScale = scale; });
    currentAttr.HeightScale = scale;
}

void DravTextEdit::SetBaseShift(double shift) {
    PushState(true);
    ChangeRange(Range::Selection, [&](TextAttr& a) { a.BaseShift = shift; });
    currentAttr.BaseShift = shift;
}

void DravTextEdit::SetKerning(double kerning) {
    PushState(true);
    // Alt with an arrow key relies on this range, since it adjusts kerning exactly when nothing is
    // selected.
    ChangeRange(Range::SelectionOrCharBeforeCaret, [&](TextAttr& a) { a.Kerning = kerning; });
    currentAttr.Kerning = kerning;
}

// ---- Editing.

bool DravTextEdit::FollowsReturn(int32_t position) const {
    return position > 0 && position <= block->CharCount() && block->chars[size_t(position - 1)]->Char == kReturn;
}

// Removes the selected characters and answers the number for those about to be inserted. The
// neighbour is the first selected character, else the one before the caret, else the first of the
// text; empty text leaves -1. Its OrigIndex has to be read before the removal, and recording an
// undo state is up to the caller.
int32_t DravTextEdit::ReplaceSelection() {
    const int32_t count = block->CharCount();
    int32_t k = -1;
    if (selLen > 0) {
        k = block->chars[size_t(selStart)]->OrigIndex;
        block->RemoveChars(selStart, selLen);
        selLen = 0;
    } else if (count > 0) {
        k = block->chars[size_t(selStart > 0 ? selStart - 1 : 0)]->OrigIndex;
    }
    return NumberForInserted(k);
}

// Expects the selection to be gone already, as after ReplaceSelection. The number is left
// unchanged, so all characters of one paste carry the same code.
void DravTextEdit::InsertAtCaret(uint16_t code, const TextAttr& attr, bool newRun, int32_t& number) {
    block->InsertChar(selStart, code, &attr, newRun);
    block->chars[size_t(selStart)]->OrigIndex = number;
    ++selStart;
}

// A selection goes as a whole whichever key was pressed; the flag matters only for a bare caret.
// Empty text returns before a state is recorded.
void DravTextEdit::DeleteSelectionOrChar(bool before) {
    if (block->CharCount() == 0) return;
    PushState(true);
    if (selLen > 0) {
        block->RemoveChars(selStart, selLen);
        selLen = 0;
    } else if (before) {
        if (selStart > 0) {
            block->RemoveCharBefore(selStart);
            --selStart;
        }
    } else if (selStart < block->CharCount()) {
        block->RemoveChars(selStart, 1);
    }
}

// The private scrap has precedence because it keeps attributes; the system clipboard is used only
// while the scrap range is empty, and its text takes currentAttr.
void DravTextEdit::PasteText() {
    PushState(true);
    // The clipboard block may lack its terminating zero: read no further than its size.
    std::vector<uint16_t> units;
    if (OpenClipboard(GetNativeHandle())) {
        HANDLE data = GetClipboardData(CF_UNICODETEXT);
        if (data != nullptr) {
            const size_t count = GlobalSize(data) / 2;
            const auto* text = static_cast<const uint16_t*>(GlobalLock(data));
            for (size_t i = 0; text != nullptr && i < count && text[i] != 0; ++i) units.push_back(text[i]);
            if (text != nullptr) GlobalUnlock(data);
            if (units.empty()) units.push_back(0);  // text, but empty: still counts as text
        }
        CloseClipboard();
    }
    const bool clipboardText = !units.empty();
    // The lone zero has done its work once clipboardText is set. Clearing it lets an empty
    // clipboard text delete the selection and insert nothing.
    if (clipboardText && units.front() == 0) units.clear();
    if (scrapLen <= 0 && !clipboardText) return;
    int32_t number = ReplaceSelection();
    if (scrapLen > 0 && privateScrap != nullptr) {
        // The range may come from a caller of SetPrivateScrap, so both ends are held inside the
        // scrap's characters.
        const int32_t end = std::min(scrapStart + scrapLen, privateScrap->CharCount());
        for (int32_t i = std::max(scrapStart, 0); i < end; ++i) {
            const TextAttr* attr = privateScrap->CharAttr(i);
            if (attr == nullptr) continue;
            const uint16_t code = privateScrap->chars[size_t(i)]->Char;
            // Going through currentAttr leaves the style of the last pasted character in force for
            // what is typed next.
            currentAttr.Assign(*attr);
            InsertAtCaret(code, currentAttr, code != kReturn && FollowsReturn(selStart), number);
        }
        return;
    }
    for (uint16_t unit : units) {
        const uint16_t code = unit == 10 || unit == 13 ? kReturn : unit;
        InsertAtCaret(code, currentAttr, code != kReturn && FollowsReturn(selStart), number);
    }
}

void DravTextEdit::InsertTypedCharacter(uint16_t unit) {
    uint16_t code = unit;
    if (code > 255) {
        // Zero means that the code page has no such character, and the UTF-16 unit is then kept as
        // it is.
        const uint16_t page = TextCodeOfUnicode(code);
        if (page != 0) code = page;
    }
    // Recording before each space makes undo work by words: after "one two" the first undo leaves
    // "one".
    if (code == ' ') PushState(true);
    int32_t number = ReplaceSelection();
    InsertAtCaret(code, currentAttr, FollowsReturn(selStart), number);
    FollowCaretAttr();
    Redraw();
    Notify(kNotifyKey);
}

// Takes the style of the character before the caret, or of the first one at position 0. In empty
// text currentAttr stays, so a style chosen before typing is not lost.
void DravTextEdit::FollowCaretAttr() {
    if (block == nullptr || block->CharCount() == 0) return;
    if (const TextAttr* attr = block->CharAttr(selStart > 0 ? selStart - 1 : 0)) currentAttr.Assign(*attr);
}

// When extending, the end away from the caret stays fixed. With 3 to 7 selected and the caret at
// 7, moving to 1 keeps 3 and selects 1 to 3 with the caret in front; with the caret at 3, moving
// to 9 keeps 7 and selects 7 to 9.
void DravTextEdit::MoveCaretTo(int32_t position, bool extend) {
    position = std::clamp(position, 0, block->CharCount());
    if (!extend) {
        selStart = position;
        selLen = 0;
        return;
    }
    const int32_t fixed = caretAtEnd ? selStart : selStart + selLen;
    if (position >= fixed) {
        selStart = fixed;
        selLen = position - fixed;
        caretAtEnd = position > fixed || caretAtEnd;
    } else {
        selStart = position;
        selLen = fixed - position;
        caretAtEnd = false;
    }
}

// ---- Lines.

void DravTextEdit::LayOut() {
    if (block == nullptr) return;
    // Without a drawing argument this only places the characters and fills the line records, which
    // the caret computation then reads.
    LayOutTextBlock(*block, lines, wrapWidth, currentAttr);
    ComputeCaret();
}

int32_t DravTextEdit::LineStart(int32_t line) const {
    if (lines.IsEmpty()) return 0;
    return lines[std::clamp(line, 0, lines.Count() - 1)].firstChar;
}

int32_t DravTextEdit::LineOf(int32_t position) const {
    int32_t line = 0;
    for (int32_t l = 1; l < lines.Count(); ++l)
        if (lines[l].firstChar <= position) line = l;
    return line;
}

// Stops before the last character of a line that has a successor, because the position after it
// already counts as the next line's start: with lines at 0 and 6 the end is 5. The last line ends
// after its last character.
int32_t DravTextEdit::LineEndPosition(int32_t line) const {
    if (line + 1 < lines.Count()) return std::max(lines[line + 1].firstChar - 1, LineStart(line));
    return block->CharCount();
}

// Character positions are relative to the middle of the wrap width, so half of it is added: at
// width 200 a CharPosX of -97.5 gives 0. Scroll and the five-pixel inset are not included. Past
// the end, the right edge of the last character counts.
double DravTextEdit::CharScreenX(int32_t index) const {
    if (index >= block->CharCount()) {
        if (index == 0) return lines.IsEmpty() ? 0.0 : lines[0].xOffset;
        const TextChar& last = *block->chars[size_t(block->CharCount() - 1)];
        return last.CharPosX - 2.5 + wrapWidth * 0.5 + last.CharWidth;
    }
    return block->chars[size_t(index)]->CharPosX - 2.5 + wrapWidth * 0.5;
}

// Looks in the neighbouring line for the position horizontally nearest to the caret, the later one
// on a tie. Up from the first line goes to the start of the text, down from the last line to its
// end.
int32_t DravTextEdit::LineUpDown(bool up) const {
    const int32_t from = caretAtEnd ? selStart + selLen : selStart;
    const int32_t line = LineOf(from);
    if (up && line == 0) return 0;
    if (!up && line + 1 >= lines.Count()) return block->CharCount();
    const double x = CharScreenX(from);
    const int32_t target = up ? line - 1 : line + 1;
    const int32_t first = LineStart(target), last = LineEndPosition(target);
    int32_t best = last;
    double bestDistance = 1e300;
    for (int32_t p = first; p <= last && p < block->CharCount(); ++p) {
        const double distance = std::abs(CharScreenX(p) - x);
        if (distance <= bestDistance) {
            best = p;
            bestDistance = distance;
        }
    }
    // ComputeCaret shows a caret that follows a return on the next line, so one step back keeps it
    // on the line aimed at.
    if (up && FollowsReturn(best) && best > first) --best;
    return best;
}

int32_t DravTextEdit::ParagraphMove(bool up) const {
    const int32_t from = caretAtEnd ? selStart + selLen : selStart;
    if (up) {
        int32_t start = block->LineBounds(from).first;
        // Already at a paragraph's start, the search begins one character earlier, or repeated
        // presses would stay in place; moving down does the same from a paragraph's end.
        if (start == from && from > 0) start = block->LineBounds(from - 1).first;
        return start;
    }
    int32_t end = block->LineBounds(from).last;
    if (end == from && end < block->CharCount()) end = block->LineBounds(from + 1).last;
    return end;
}

// Finds the line by summing truncated leadings, then the character by its middle. A point above
// the text counts as on the first line, one below the last line as the end of the text.
int32_t DravTextEdit::PositionAt(int32_t x, int32_t y, bool drag) const {
    if (lines.IsEmpty()) return block->CharCount();
    const int32_t yy = std::max(y + scrollY - 5, 0);
    int32_t line = -1, top = 0;
    for (int32_t l = 0; l < lines.Count(); ++l) {
        const int32_t bottom = top + int32_t(lines[l].leading);
        if (yy < bottom) {
            line = l;
            break;
        }
        top = bottom;
    }
    if (line < 0) return block->CharCount();
    const int32_t xx = x + scrollX - 5;
    const int32_t first = LineStart(line);
    const bool lastLine = line + 1 >= lines.Count();
    if (xx < lines[line].xOffset) return FollowsReturn(first + 1) ? first + 1 : first;
    // Dragging beyond the right end of a line takes in its last character too, which a plain click
    // there leaves out.
    if (drag && !lastLine && xx > lines[line].xOffset + lines[line].width) return LineStart(line + 1);
    const int32_t end = LineEndPosition(line);
    for (int32_t p = first; p < end && p < block->CharCount(); ++p) {
        // A character at 40 with width 10 has its middle at 45: a point at 44 lands before it, one
        // at 45 after it.
        const double mid = CharScreenX(p) + block->chars[size_t(p)]->CharWidth * 0.5;
        if (xx < mid) return p;
    }
    return end;
}

// Derives the caret from the character before it, standing at that character's right edge. The
// result is in text coordinates, without scroll or inset, and is valid only for the present line
// records.
void DravTextEdit::ComputeCaret() {
    caretLine = 0;
    if (block == nullptr || lines.IsEmpty()) return;
    // Baselines are stacked from the truncated leadings, as the placement does.
    std::vector<int32_t> baselines;
    int32_t y = 0;
    for (int32_t l = 0; l < lines.Count(); ++l) {
        // Leadings of 14.6 and 14.6 give baselines 14 and 28, not 29.
        y = int32_t(y + lines[l].leading);
        baselines.push_back(y);
    }
    const int32_t position = selStart + (caretAtEnd ? selLen : 0);
    int32_t line = 0;
    double x = lines[0].xOffset;
    if (position > 0) {
        const int32_t before = position - 1;
        line = LineOf(before);
        x = CharScreenX(before) + block->chars[size_t(before)]->CharWidth;
        const bool wrapped = line + 1 < lines.Count() && lines[line + 1].firstChar == position;
        // After a return or a wrap the right edge would be on the line above, so the caret goes to
        // the start of the next line, or of the last one if no line follows.
        if (block->chars[size_t(before)]->Char == kReturn || wrapped) {
            line = std::min(line + 1, lines.Count() - 1);
            x = lines[line].xOffset;
        }
    }
    caretLine = line;
    caretX = int32_t(x);
    caretY = baselines[size_t(line)];
    caretHeight = lines[line].ascent;
}

// ---- Keys.

bool DravTextEdit::OnKeyDown(qvEvent& event) {
    if (block == nullptr) return false;
    // The caret shows at once on a key press instead of waiting out a dark blink phase.
    caretVisible = true;
    const bool ctrl = GetAsyncKeyState(VK_CONTROL) < 0;
    const bool shift = event.shift;
    const bool alt = event.alt;
    int32_t code = event.keyCode;
    if (code >= qvEvent::kTypedCharacterBase) {
        // A character beyond the key codes' range (typed, or an input method's result).
        LayOut();
        InsertTypedCharacter(uint16_t(code - qvEvent::kTypedCharacterBase));
        return false;
    }
    // Two sets of codes are folded into one, so that the tests below need to know only the lower
    // set.
    if (code >= 2033 && code <= 2040 && code != 2036) code -= 1000;
    if (ctrl && ((code >= '1' && code <= '5') || (code >= 1049 && code <= 1053))) {
        // Both code forms give the same offset: '3' is 51 and 1051 % 1000 is 51 as well, each less
        // 49 makes 2.
        Notify(kNotifyFavourite1 + (code % 1000 - '1'));
        return false;
    }
    if (ctrl && code == 'f') {
        Notify(kNotifyFontPane);
        return false;
    }
    if (ctrl && code == 'j') {
        Notify(kNotifyJustify);
        return false;
    }
    if (code == 27) {
        Notify(kNotifyCancel);
        return false;
    }
    // Tested before the plain return further down, which would otherwise put a line break into the
    // text.
    if ((code == 13 && ctrl) || code == 10) {
        Notify(kNotifyConfirm);
        return false;
    }
    // The commands above leave the text alone and have returned; from here on, line moves need
    // current line records.
    LayOut();
    const int32_t count = block->CharCount();
    if (ctrl && code == 'v') {
        PasteText();
    } else if (ctrl && code == 'c') {
        CopyToScrap();
    } else if (ctrl && code == 'x') {
        PushState(true);
        // The copy has to be taken while the selected characters are still in the block.
        CopyToScrap();
        if (selLen > 0) {
            block->RemoveChars(selStart, selLen);
            selLen = 0;
        }
    } else if (ctrl && code == 'a') {
        SelectAll();
    } else if (ctrl && code == 'z') {
        Undo();
    } else if (ctrl && code == 'y') {
        Redo();
    } else if (code == 8) {
        DeleteSelectionOrChar(true);
    } else if (code == 9 || code == kKeyTab) {
    } else if (code == 13) {
        PushState(true);
        int32_t number = ReplaceSelection();
        InsertAtCaret(kReturn, currentAttr, true, number);
    } else if (code == kKeyPageUp || code == kKeyPageDown) {
        MoveCaretTo(ParagraphMove(code == kKeyPageUp), shift);
    } else if (code == kKeyEnd) {
        MoveCaretTo(LineEndPosition(LineOf(caretAtEnd ? selStart + selLen : selStart)), shift);
    } else if (code == kKeyHome) {
        MoveCaretTo(LineStart(LineOf(caretAtEnd ? selStart + selLen : selStart)), shift);
    } else if (code == kKeyLeft || code == kKeyRight) {
        const bool right = code == kKeyRight;
        const double step = (right ? 1.0 : -1.0) * (ctrl ? 100.0 : 20.0);
        if (alt) {
            // The step starts from the queried value, that of the last selected character, and all
            // get the same result: spacings 0 and 40 both become 60 on a plain step to the right.
            if (selLen > 0)
                SetSpacing(QuerySpacing().value + step);
            else
                SetKerning(QueryKerning().value + step);
        } else if (shift) {
            // With nothing selected, the arrow's direction decides which end will move: Shift and
            // left at 5 keeps 5 fixed and selects from 4.
            if (selLen == 0) caretAtEnd = right;
            const int32_t moving = caretAtEnd ? selStart + selLen : selStart;
            MoveCaretTo(moving + (right ? 1 : -1), true);
        } else if (selLen > 0) {
            // Without Shift an arrow only collapses the selection to the edge on its side.
            MoveCaretTo(right ? selStart + selLen : selStart, false);
        } else {
            MoveCaretTo(selStart + (right ? 1 : -1), false);
        }
    } else if (code == kKeyUp || code == kKeyDown) {
        const bool up = code == kKeyUp;
        if (alt) {
            const double step = (ctrl ? 10.0 : 2.0) * (up ? -1.0 : 1.0);
            // Starting from the effective leading turns an automatic one into a number: 12 becomes
            // 14 on Alt and down. Going up from 2 gives 0, which SetLeading takes as automatic
            // again.
            SetLeading(std::abs(QueryLeading().value) + step);
        } else {
            MoveCaretTo(LineUpDown(up), shift);
        }
    } else if (code == kKeyDelete) {
        DeleteSelectionOrChar(false);
    } else if (code < 32) {
    } else {
        InsertTypedCharacter(uint16_t(code));
        // InsertTypedCharacter has already updated the style, redrawn and notified, so the common
        // ending is skipped to avoid a second notification.
        return false;
    }
    (void)count;
    FollowCaretAttr();
    Redraw();
    Notify(kNotifyKey);
    return false;
}

// ---- Mouse.

bool DravTextEdit::OnMouseDown(qvEvent& event) {
    if (block == nullptr) return false;
    // Read before the focus is set, because OnSetFocus turns active on. A press that brings the
    // focus moves the caret but neither takes over the style there nor reports a change.
    const bool wasActive = active;
    if (!active) SetKeyboardFocusTo(this);
    // Capturing keeps the moves and the release coming when the pointer leaves the control during
    // a drag.
    CaptureMouse();
    pressX = event.position.x;
    pressY = event.position.y;
    dragging = true;
    selLen = 0;
    LayOut();
    const int32_t hit = PositionAt(pressX, pressY, false);
    // Moving the caret is an undo step of its own, stored without text; pressing on the same
    // position adds none.
    if (hit != selStart) PushState(false);
    selStart = hit;
    anchor = hit;
    caretAtEnd = true;
    Redraw();
    if (wasActive) {
        FollowCaretAttr();
        Notify(kNotifyChanged);
    }
    return false;
}

bool DravTextEdit::OnMouseMove(qvEvent& event) {
    if (block == nullptr || IsHidden() || IsDisabled() || !dragging) return false;
    const int32_t hit = PositionAt(event.position.x, event.position.y, true);
    // The anchor set by the press stays one end while the pointer supplies the other, so a drag
    // can cross it in both directions.
    selStart = std::min(hit, anchor);
    selLen = std::abs(hit - anchor);
    caretAtEnd = hit >= anchor;
    const int32_t source = selLen > 0 ? selStart : selStart - 1;
    if (const TextAttr* attr = block->CharAttr(std::max(source, 0)); attr != nullptr && block->CharCount() > 0)
        currentAttr.Assign(*attr);
    Redraw();
    Notify(kNotifyChanged);
    return false;
}

bool DravTextEdit::OnMouseUp(qvEvent&) {
    dragging = false;
    ReleaseMouse();
    return false;
}

bool DravTextEdit::OnDoubleClick(qvEvent& event) {
    if (block == nullptr) return false;
    LayOut();
    const TextSpan word = block->WordBounds(PositionAt(event.position.x, event.position.y, false));
    selStart = std::clamp(word.first, 0, block->CharCount());
    // The word's last index is inclusive: 4 to 8 selects five characters. The limits keep the
    // length at zero or more and inside the text.
    selLen = std::max(0, std::min(word.last, block->CharCount() - 1) - selStart + 1);
    caretAtEnd = true;
    // Ending the drag here keeps a small movement before the button's release from replacing the
    // word selection.
    dragging = false;
    Redraw();
    Notify(kNotifyChanged);
    return false;
}

void DravTextEdit::OnSetFocus() {
    active = true;
    caretVisible = true;
    Redraw();
}

void DravTextEdit::OnKillFocus() {
    active = false;
    caretVisible = false;
    Redraw();
}

void DravTextEdit::OnIdle() {
    const uint32_t now = GetUIServices().TickCount();
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
    // milliseconds.
    if (now - lastBlinkTick <= kBlinkMilliseconds) return;
    caretVisible = !caretVisible;
    lastBlinkTick = now;
    if (GetFocusWindow() == this) Redraw();
}

void DravTextEdit::SetFrame(const qvRect& rect) {
    qvControl::SetFrame(rect);
    // The wrap width does not follow the frame; the block is given the same width again after a
    // resize.
    if (block != nullptr) block->SetMaxWidth(wrapWidth);
}

// Values date from the last layout or paint and leave out scroll and inset; the height runs
// upwards from the baseline in outY.
void DravTextEdit::GetCaret(int32_t& outX, int32_t& outY, int32_t& outHeight) const {
    outX = caretX;
    outY = caretY;
    outHeight = caretHeight;
}

int32_t DravTextEdit::GetMaxLineWidth() const {
    int32_t widest = 0;
    for (int32_t l = 0; l < lines.Count(); ++l) widest = std::max(widest, lines[l].width);
    return widest;
}

int32_t DravTextEdit::GetTextHeight() const {
    int32_t height = 0, descent = 0;
    for (int32_t l = 0; l < lines.Count(); ++l) {
        height = int32_t(height + lines[l].leading);
        descent = std::max(descent, lines[l].descent);
    }
    return height + descent;
}

// ---- Painting.

bool DravTextEdit::Draw(qvEvent&) {
    if (block == nullptr || IsHidden()) return false;
    ControlCanvas canvas(*this);
    if (!canvas.IsValid()) return false;
    HDC dc = canvas.Context();
    qvRect r;
    GetLocalBounds(r);
    const COLORREF paper = RGB(238, 238, 238);
    FillBox(dc, r.left, r.top, r.right, r.bottom, paper);
    FrameBox(dc, r.left, r.top, r.right, r.bottom, PresetRef(IsDisabled() ? 3 : 9));
    if (wrapWidth > 0) {
        // The margin scrolls with the text: width 200 scrolled by 30 puts it at 172. With no
        // positive wrap width it is not drawn.
        const int margin = wrapWidth - scrollX + 2;
        FillBox(dc, margin + 1, r.top + 1, r.right, r.bottom - 1, PresetRef(7));
        PenPath(dc, PresetRef(2), {{margin, r.top + 1}, {margin, r.bottom - 1}});
    }
    block->FlagVariableChars();
    DravTextCanvas glyphs(canvas.Device());
    TextDrawing drawing;
    drawing.canvas = &glyphs;
    drawing.active = active;
    drawing.scrollX = scrollX;
    drawing.scrollY = scrollY;
    drawing.selStart = selStart;
    drawing.selLength = selLen;
    // This pass draws while it places the characters and renews the line records, so the caret can
    // be computed only after it.
    LayOutTextBlock(*block, lines, wrapWidth, currentAttr, &drawing);
    ComputeCaret();
    if (active && selLen == 0) {
        const COLORREF ink = caretVisible ? RGB(0, 0, 0) : paper;
        // Adds the same five-pixel inset that PositionAt subtracts, so the caret appears where a
        // click would set it.
        const int x = caretX - scrollX + 5, base = caretY - scrollY + 5;
        PenPath(dc, ink, {{x, base}, {x, base - caretHeight}});
    }
    return false;
}
