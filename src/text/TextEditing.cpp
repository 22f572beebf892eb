// Editing operations of a text block: character insertion and removal with their
// attribute runs, variable expansion from the editor block, and the word and line
// helpers of the text editor.

#include "text/TextBlock.h"

#include "text/TextAttr.h"
#include "text/TextChar.h"

#include "extrude/ProfileT.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <string>

// ---- Characters and attribute runs -------------------------------------------------

void TextBlock::InsertChar(int32_t index, uint16_t code, const TextAttr* attr, bool forceNewAttr) {
    // The assertion stops debug builds; where it is compiled out, the clamp moves a bad index to
    // the nearest end of the text.
    assert(index >= 0 && index <= CharCount() && "insertion outside the text");
    index = std::clamp(index, 0, CharCount());
    auto character = std::make_unique<TextChar>();
    character->Char = code;
    // Both neighbours are looked up before the insertion, so index still names the character that
    // will follow the new one. At either end of the text the missing neighbour is null.
    TextAttr* previous = AttrOfChar(index - 1);
    TextAttr* next = AttrOfChar(index);
    bool reused = false;
    // An equal attribute next to the insertion point is shared instead of duplicated, the left
    // neighbour first, so typing inside a run does not add an attribute per character. A null attr
    // finds no match and gets a default attribute.
    if (!forceNewAttr && attr != nullptr) {
        if (previous != nullptr && previous->Equals(*attr)) {
            character->AttrIndex = chars[size_t(index - 1)]->AttrIndex;
            reused = true;
        } else if (next != nullptr && next->Equals(*attr)) {
            character->AttrIndex = chars[size_t(index)]->AttrIndex;
            reused = true;
        }
    }
    if (!reused) {
        TextAttr* copy = AddAttr();
        if (attr != nullptr) copy->Assign(*attr);
        character->AttrIndex = AttrCount() - 1;
        // The comparison is by pointer, so it holds only when both neighbours share one attribute,
        // not when they merely have equal ones. Example: characters 0 to 4 use attribute 0 and a
        // different one is inserted at 2. With one attribute in the list, the new character gets 1
        // and the old characters 2 to 4 get 2. The pointers stay valid while AddAttr grows the
        // list, because the list holds owning pointers and the attributes themselves do not move.
        if (previous != nullptr && previous == next) {
            // Into the middle of a run: the run's right part gets an attribute of its
            // own, so that later changes to either part stay on that part.
            TextAttr* split = AddAttr();
            split->Assign(*previous);
            const int32_t splitIndex = AttrCount() - 1;
            const int32_t runIndex = chars[size_t(index - 1)]->AttrIndex;
            for (int32_t j = index; j < CharCount() && chars[size_t(j)]->AttrIndex == runIndex; ++j)
                chars[size_t(j)]->AttrIndex = splitIndex;
        }
    }
    chars.insert(chars.begin() + index, std::move(character));
}

// Unlike RemoveChars and RemoveCharBefore, this leaves the attribute list alone; an attribute that
// loses its last character stays until PruneUnusedAttrs runs.
bool TextBlock::RemoveChar(int32_t index) {
    if (index < 0 || index >= CharCount()) return true;
    chars.erase(chars.begin() + index);
    if (TextBlock* editor = EditorBlock(); editor != nullptr) {
        for (int32_t j = 0; j < editor->CharCount(); ++j) {
            if (editor->chars[size_t(j)]->OrigIndex != index) continue;
            editor->chars.erase(editor->chars.begin() + j);
            break;
        }
        // The editor's links are indices into this block, so those behind the removed position
        // move down with the characters: after removing 2, a link to 3 becomes 2. The markers -1
        // and kVariableOrigIndex are below any valid index and stay as they are.
        for (auto& c : editor->chars) {
            if (c->OrigIndex > index) --c->OrigIndex;
        }
    }
    return chars.empty();
}

void TextBlock::RemoveChars(int32_t index, int32_t n) {
    if (index < 0 || n <= 0 || index >= CharCount()) return;
    // Comparing n with the remaining length avoids computing index + n for a huge n, which could
    // overflow.
    const int32_t end = n > CharCount() - index ? CharCount() : index + n;
    chars.erase(chars.begin() + index, chars.begin() + end);
    PruneUnusedAttrs();
}

void TextBlock::RemoveCharBefore(int32_t index) {
    // An index equal to the count is valid: it is the position behind the last character, and the
    // last character goes.
    if (index <= 0 || index > CharCount()) return;
    chars.erase(chars.begin() + (index - 1));
    PruneUnusedAttrs();
}

void TextBlock::PruneUnusedAttrs() {
    std::vector<bool> used(attrs.size(), false);
    for (const auto& c : chars) {
        if (c->AttrIndex >= 0 && c->AttrIndex < AttrCount()) used[size_t(c->AttrIndex)] = true;
    }
    // Going from the highest index down keeps the used flags in step with the list, since an erase
    // shifts only entries already visited. With three attributes of which 0 and 2 are used,
    // attribute 1 is erased and characters with index 2 then get 1.
    for (int32_t a = AttrCount() - 1; a >= 0; --a) {
        if (used[size_t(a)]) continue;
        attrs.erase(attrs.begin() + a);
        for (auto& c : chars) {
            if (c->AttrIndex > a) --c->AttrIndex;
        }
    }
}

// Only the two borders of the range are looked at, and a run crossing one is split there by giving
// one side a copy. Runs lying wholly inside the range are already unshared.
void TextBlock::IsolateAttrRange(int32_t index, int32_t n) {
    const int32_t end = index + n;
    if (index >= 1 && index < CharCount() && AttrOfChar(index - 1) != nullptr &&
        AttrOfChar(index - 1) == AttrOfChar(index)) {
        // The run continues from the left into the range, so the part inside the range moves to
        // the copy. For one run over 0 to 9 with index 3 and n 4, characters 3 to 6 get the copy
        // while 0 to 2 and 7 to 9 keep the old attribute.
        const int32_t runIndex = chars[size_t(index)]->AttrIndex;
        TextAttr* copy = AddAttr();
        copy->Assign(*AttrOfChar(index - 1));
        const int32_t copyIndex = AttrCount() - 1;
        for (int32_t j = index; j < end && j < CharCount() && chars[size_t(j)]->AttrIndex == runIndex; ++j)
            chars[size_t(j)]->AttrIndex = copyIndex;
    }
    if (end >= 1 && end < CharCount() && AttrOfChar(end - 1) != nullptr &&
        AttrOfChar(end - 1) == AttrOfChar(end)) {
        // Here the range keeps the attribute and the characters behind it move to the copy. If the
        // first step already moved the range's last character off the run, the pointers differ and
        // no second copy is made.
        const int32_t runIndex = chars[size_t(end)]->AttrIndex;
        TextAttr* copy = AddAttr();
        copy->Assign(*AttrOfChar(end - 1));
        const int32_t copyIndex = AttrCount() - 1;
        for (int32_t j = end; j < CharCount() && chars[size_t(j)]->AttrIndex == runIndex; ++j)
            chars[size_t(j)]->AttrIndex = copyIndex;
    }
}

// ---- Variables ---------------------------------------------------------------------

static bool IsPair(const TextBlock& block, int32_t j, uint16_t code) {
    // The bound check keeps a single mark at the very end of the text from counting as a pair. The
    // caller must pass a non-negative j.
    return j + 1 < block.CharCount() && block.chars[size_t(j)]->Char == code &&
           block.chars[size_t(j + 1)]->Char == code;
}

// The value number a reference names: after blanks, the decimal digits it starts with;
// 0 when it does not start with a digit. Large numbers saturate (they name no value).
static bool ReferenceNumber(const std::string& name, int64_t& outNumber) {
    // Digits are read up to the first other character, so "007" gives 7 and "3abc" gives 3. On
    // false, outNumber is left untouched. The cap is far above any value count, yet small enough
    // that multiplying by ten again cannot overflow.
    size_t i = 0;
    while (i < name.size() && IsTextBlankChar(uint8_t(name[i]))) ++i;
    if (i >= name.size() || name[i] < '0' || name[i] > '9') return false;
    int64_t value = 0;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (name[i] - '0'), 1LL << 40);
    outNumber = value;
    return true;
}

// Walks the editor's characters once and appends the result to this block. Outside a reference a
// character is copied; inside one it is gathered in pending (the text as typed) and name (the part
// before a ":"), until ">>" decides what to insert. With the values "A" and "B", "x<<2:City>>"
// becomes "xB". With no values nothing is expanded and the marks are copied as ordinary text.
bool TextBlock::SetText(const ByteStringArray& values, ByteString& errorText) {
    TextBlock* editor = EditorBlock();
    if (editor == nullptr) return false;
    // The name is read before CopyContents replaces this block's settings, and both blocks are
    // given it afterwards.
    const ByteString official = GetOfficialName(false);
    std::copy(std::begin(Origin), std::end(Origin), std::begin(editor->Origin));
    CopyContents(*editor);
    editor->SetOfficialName(official);
    SetOfficialName(official);

    chars.clear();
    HasVariables = false;
    placeholder = false;
    const bool expand = values.Count() > 0;

    bool open = false;
    bool inDescription = false;
    std::string pending;
    std::string name;
    std::unique_ptr<TextAttr> working;
    auto insertLiteral = [&](const std::string& bytes) {
        // The cast to uint8_t keeps codes within 0 to 255; where char is signed, byte 0xE9 would
        // otherwise turn into code 65513.
        for (char byte : bytes) InsertChar(CharCount(), uint8_t(byte), working.get(), false);
    };

    const int32_t count = editor->CharCount();
    for (int32_t j = 0; j < count;) {
        TextChar& c = *editor->chars[size_t(j)];
        const TextAttr* ownAttr = editor->CharAttr(j);
        if (expand && IsPair(*editor, j, '<')) {
            // A second "<<" before any ">>" makes the earlier one plain text and starts a new
            // reference. With the value "X" for 1, "a<<b<<1>>" becomes "a<<bX".
            if (open && !pending.empty()) insertLiteral(pending);
            HasVariables = true;
            open = true;
            inDescription = false;
            pending = "<<";
            name.clear();
            // The inserted value takes the attribute of the first "<"; attributes of the other
            // characters in the reference have no effect on the result.
            working = std::make_unique<TextAttr>();
            if (ownAttr != nullptr) working->Assign(*ownAttr);
            editor->chars[size_t(j)]->OrigIndex = kVariableOrigIndex;
            editor->chars[size_t(j + 1)]->OrigIndex = kVariableOrigIndex;
            j += 2;
            continue;
        }
        if (open && IsPair(*editor, j, '>')) {
            int64_t number = 0;
            if (ReferenceNumber(name, number)) {
                // Numbers count from 1. A number without a value, such as 0 or 7 with two values,
                // makes the reference vanish, whereas one that does not start with a digit goes
                // back into the text as typed.
                if (number >= 1 && number <= values.Count()) {
                    const ByteString& value = values[int32_t(number - 1)];
                    insertLiteral(std::string(value.View()));
                }
            } else {
                insertLiteral(pending + ">>");
            }
            editor->chars[size_t(j)]->OrigIndex = kVariableOrigIndex;
            editor->chars[size_t(j + 1)]->OrigIndex = kVariableOrigIndex;
            open = false;
            pending.clear();
            j += 2;
            continue;
        }
        if (open) {
            const char byte = char(c.Char & 0xFF);
            // After the ":" the description only goes into the text as typed.
            pending += byte;
            if (byte == ':' && !inDescription)
                inDescription = true;
            else if (!inDescription)
                name += byte;
            c.OrigIndex = kVariableOrigIndex;
            ++j;
            continue;
        }
        InsertChar(CharCount(), c.Char, ownAttr, false);
        // InsertChar was called with the end position, so the new character is the last one.
        TextChar& made = *chars.back();
        made.CharPosX = c.CharPosX;
        made.CharPosY = c.CharPosY;
        // Without expansion both texts match character by character, so the stored layout still
        // applies. With expansion the positions may shift, and these fields keep their defaults.
        if (!expand) {
            made.CharWidth = c.CharWidth;
            std::copy(std::begin(c.layout), std::end(c.layout), std::begin(made.layout));
            made.CharBaseY = c.CharBaseY;
            made.CharBaseShift = c.CharBaseShift;
            made.OrigIndex = c.OrigIndex;
            made.isNew = c.isNew;
        } else {
            made.OrigIndex = -1;
        }
        std::copy(std::begin(c.ProfileOffset), std::end(c.ProfileOffset), std::begin(made.ProfileOffset));
        std::copy(std::begin(c.ProfileScale), std::end(c.ProfileScale), std::begin(made.ProfileScale));
        // This must come after OrigIndex has been copied to the new character above, since it
        // overwrites the editor's link with the index just created here.
        c.OrigIndex = CharCount() - 1;
        ++j;
    }

    // An unclosed reference is reported but not inserted; the text before it stays in the block
    // although the result is false.
    if (open) errorText = ByteString::ConstructFromBytes(pending.data(), int32_t(pending.size()));
    // When references leave no text at all, for example "<<1>>" with an empty value, one blank is
    // inserted in the last reference's attribute, and placeholder tells it from a typed blank.
    if (chars.empty() && HasVariables) {
        InsertChar(0, 32, working.get(), false);
        placeholder = true;
    }
    return !open;
}

// A "<<" inside an open reference is merely flagged and does not start a new one. An unclosed
// reference flags everything up to the end of the text.
bool TextBlock::FlagVariableChars() {
    for (auto& c : chars) c->varFlag = false;
    bool found = false;
    bool open = false;
    for (int32_t i = 0; i < CharCount();) {
        if (!open && IsPair(*this, i, '<')) {
            chars[size_t(i)]->varFlag = true;
            chars[size_t(i + 1)]->varFlag = true;
            open = true;
            found = true;
            i += 2;
        } else if (open && IsPair(*this, i, '>')) {
            chars[size_t(i)]->varFlag = true;
            chars[size_t(i + 1)]->varFlag = true;
            open = false;
            i += 2;
        } else {
            if (open) chars[size_t(i)]->varFlag = true;
            ++i;
        }
    }
    return found;
}

// ---- Words and lines ---------------------------------------------------------------

TextSpan TextBlock::WordBounds(int32_t position) const {
    const int32_t count = CharCount();
    TextSpan span{0, count - 1};
    for (int32_t i = std::max(position, 0); i < count; ++i) {
        if (chars[size_t(i)]->IsBlank()) {
            span.last = i - 1;
            break;
        }
    }
    for (int32_t i = std::min(position, count) - 1; i >= 0; --i) {
        if (chars[size_t(i)]->IsBlank()) {
            span.first = i + 1;
            break;
        }
    }
    const int32_t top = std::max(count - 1, 0);
    span.first = std::clamp(span.first, 0, top);
    span.last = std::clamp(span.last, 0, top);
    return span;
}

// Only code 13 ends a line here, not 10. Because last is the index of the return, an empty line
// has first equal to last, and the return belongs to the line it ends.
TextSpan TextBlock::LineBounds(int32_t position) const {
    const int32_t count = CharCount();
    TextSpan span{0, count};
    for (int32_t i = std::max(position, 0); i < count; ++i) {
        if (chars[size_t(i)]->Char == 13) {
            span.last = i;
            break;
        }
    }
    for (int32_t i = std::min(position, count) - 1; i >= 0; --i) {
        if (chars[size_t(i)]->Char == 13) {
            span.first = i + 1;
            break;
        }
    }
    span.first = std::clamp(span.first, 0, count);
    span.last = std::clamp(span.last, 0, count);
    return span;
}

int32_t TextBlock::CopyTextToBuffer(char* buffer, int32_t size) const {
    if (buffer == nullptr || size <= 0) return 0;
    const int32_t limit = size - 1;
    int32_t n = 0;
    int32_t record = 1;
    for (int32_t i = 0; i < CharCount(); ++i) {
        const uint16_t code = chars[size_t(i)]->Char;
        if (code == 13 || code == 10) {
            if (n + 1 > limit) break;
            buffer[n++] = 13;
            ++record;
            continue;
        }
        if (i > 0 && record < lines.Count() && i == lines[record].firstChar) {
            if (n + 1 > limit) break;
            buffer[n++] = 13;
            ++record;
        }
        if (n + 1 > limit) break;
        buffer[n++] = char(code & 0xFF);
    }
    buffer[n] = '\0';
    return n;
}

void TextBlock::ClearOrigIndexes() {
    for (auto& c : chars) c->OrigIndex = -1;
}

// Links each character to the same index in the other block, which is right only while both blocks
// hold the same characters in the same order.
void TextBlock::RenumberChars() {
    for (int32_t i = 0; i < CharCount(); ++i) {
        chars[size_t(i)]->OrigIndex = i;
        chars[size_t(i)]->isNew = false;
    }
}

// ---- Next word or line of character objects ----------------------------------------

// The character index of a character object (collected objects always have one).
static int32_t CharIndexOf(void* object) {
    const ProfileT* profile = TextBlock::CharProfileOf(static_cast<SceneMember*>(object));
    return profile != nullptr ? profile->CharIndex() : -1;
}

bool TextBlock::NextCharObjects(PointerArray& list, NextKind kind) const {
    PointerArray objects;
    CollectCharObjects(objects);
    int32_t start = 0;
    if (list.Count() > 0) {
        // -1 means the last selected object is not among this block's objects. That case and a
        // selection ending at the final object both empty the list and answer false.
        start = -1;
        for (int32_t i = 0; i < objects.Count(); ++i) {
            if (objects[i] == list.Last()) start = i + 1;
        }
        if (start < 0 || start >= objects.Count()) {
            list.Clear();
            return false;
        }
    }
    // The selection is cleared only now, because its last entry was needed to find the start.
    list.Clear();
    if (start >= objects.Count()) return false;

    // Codes by character index; an index outside the text reads as a plain letter.
    auto codeAt = [this](int32_t index) -> uint16_t {
        return index >= 0 && index < CharCount() ? chars[size_t(index)]->Char : uint16_t('a');
    };
    auto isLineStart = [this](int32_t index) {
        for (const TextLineRecord& line : lines) {
            if (line.firstChar == index) return true;
        }
        return false;
    };

    // The first object is taken unconditionally, so the tests below only decide where the group
    // ends, even when it begins at a line start.
    list.Append(objects[start]);
    int32_t previous = CharIndexOf(objects[start]);
    bool sawBlank = IsTextBlankChar(codeAt(previous));
    bool sawReturn = codeAt(previous) == 13;
    for (int32_t k = start + 1; k < objects.Count(); ++k) {
        const int32_t index = CharIndexOf(objects[k]);
        const uint16_t code = codeAt(index);
        if (kind == NextKind::Word) {
            // A gap in the indices means characters without objects lie between, which ends the
            // word. Blanks that do have objects stay with the word before them: for "ab cd" the
            // group is "a", "b" and the blank.
            if (index != previous + 1) break;
            if (sawBlank && !IsTextBlankChar(code)) break;
            sawBlank = sawBlank || IsTextBlankChar(code);
        } else if (kind == NextKind::Line) {
            bool returnSkipped = false;
            // A return may have no object, so the skipped characters are searched for one. A
            // return with an object joins the line it ends, as do further returns directly after
            // it.
            for (int32_t j = previous + 1; j < index && !returnSkipped; ++j) returnSkipped = codeAt(j) == 13;
            if (returnSkipped) break;
            if (sawReturn && code != 13) break;
            sawReturn = sawReturn || code == 13;
        } else if (isLineStart(index)) {
            break;
        }
        list.Append(objects[k]);
        previous = index;
    }
    return list.Count() > 0;
}

bool TextBlock::NextWordCharObjects(PointerArray& list) const {
    return NextCharObjects(list, NextKind::Word);
}

bool TextBlock::NextLineCharObjects(PointerArray& list) const {
    return NextCharObjects(list, NextKind::Line);
}

bool TextBlock::NextLayoutLineCharObjects(PointerArray& list) const {
    return NextCharObjects(list, NextKind::LayoutLine);
}
