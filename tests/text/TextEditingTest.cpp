/*
 * Checks how a text block is edited and how its characters are tied to scene objects. Most tests
 * walk a table of cases and build a new scene and block for each one, so nothing carries over
 * between cases. Small helpers fill a block and read its text or indexes back as plain values. The
 * SetText tests put the source text in the block's editor block and look for the expanded result
 * in the block itself. In the last group one list runs through repeated calls, each taking the
 * selection the previous call left.
 */
#include "text/TextBlock.h"

#include "text/TextAttr.h"
#include "text/TextChar.h"
#include "extrude/ObjectX.h"
#include "extrude/ProfileT.h"
#include "scene/SceneX.h"
#include "objects/ObjectP.h"
#include "foundation/ByteString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes AttrIndex without checking it, so the tests add the attribute first. The cast to uint8_t
// keeps a byte such as 0xE9 at 233; a signed char would be stored sign-extended.
void AddText(TextBlock& block, const std::string& text, int32_t attrIndex) {
    for (char ch : text) {
        TextChar* c = block.AddChar();
        c->Char = uint8_t(ch);
        c->AttrIndex = attrIndex;
    }
}

// Keeps only the low byte of each code, which reverses AddText for all of its byte values. A code
// above 255 would lose its high bits here.
std::string TextOf(const TextBlock& block) {
    std::string text;
    for (const auto& c : block.chars) text += char(c->Char & 0xFF);
    return text;
}

std::vector<int32_t> AttrIndexes(const TextBlock& block) {
    std::vector<int32_t> out;
    for (const auto& c : block.chars) out.push_back(c->AttrIndex);
    return out;
}

std::vector<int32_t> OrigIndexes(const TextBlock& block) {
    std::vector<int32_t> out;
    for (const auto& c : block.chars) out.push_back(c->OrigIndex);
    return out;
}

TEST(TextEditing, InsertCharKeepsRunsApart) {
    struct Case {
        const char* name;
        int32_t index;
        double size;  // of the inserted character's attribute; the text has size 72
        // Asks for an attribute of its own even when the style equals that of the run, as the
        // third case shows: the count goes from 1 to 2.
        bool force;
        std::vector<int32_t> attrIndexes;
        int32_t attrCount;
    };
    // Inserting a different style at 2 splits the run of "abcd": "ab" keeps 0, the new character
    // takes 1 and "cd" moves to 2, hence three attributes. At the end there is no tail to split
    // off, so two are enough.
    const Case kCases[] = {
        {"same style after a run", 4, 72, false, {0, 0, 0, 0, 0}, 1},
        {"same style at the start", 0, 72, false, {0, 0, 0, 0, 0}, 1},
        {"same style forced", 4, 72, true, {0, 0, 0, 0, 1}, 2},
        {"other style into the middle", 2, 10, false, {0, 0, 1, 2, 2}, 3},
        {"other style at the end", 4, 10, false, {0, 0, 0, 0, 1}, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        auto* block = new TextBlock(scene, "T Block");
        block->AddAttr();
        AddText(*block, "abcd", 0);
        TextAttr style;
        style.Size = c.size;
        block->InsertChar(c.index, 'X', &style, c.force);
        EXPECT_EQ(block->CharCount(), 5);
        EXPECT_EQ(block->chars[size_t(c.index)]->Char, 'X');
        EXPECT_EQ(AttrIndexes(*block), c.attrIndexes);
        EXPECT_EQ(block->AttrCount(), c.attrCount);
        // Looks the size up through the character, so a right index that leads to a wrong
        // attribute would still fail.
        EXPECT_EQ(block->CharAttr(c.index)->Size, c.size);
    }
}

TEST(TextEditing, RemovingCharactersPrunesAttributes) {
    SceneX scene;
    auto* block = new TextBlock(scene, "T Block");
    // Sizes 10, 11 and 12 tell the attributes apart after their indexes have shifted.
    for (int i = 0; i < 3; ++i) block->AddAttr()->Size = 10 + i;
    AddText(*block, "ab", 0);
    AddText(*block, "c", 1);
    AddText(*block, "de", 2);

    // Nothing stands before position 0, so the call must leave both text and attributes as they
    // are.
    block->RemoveCharBefore(0);
    EXPECT_EQ(TextOf(*block), "abcde");
    EXPECT_EQ(block->AttrCount(), 3);

    block->RemoveCharBefore(3);  // "c", the last user of the second attribute
    EXPECT_EQ(TextOf(*block), "abde");
    EXPECT_EQ(block->AttrCount(), 2);
    // With the second attribute gone, "d" and "e" must drop from index 2 to 1. The size of 12 on
    // the next line proves that they still reach the attribute they had before.
    EXPECT_EQ(AttrIndexes(*block), (std::vector<int32_t>{0, 0, 1, 1}));
    EXPECT_EQ(block->CharAttr(3)->Size, 12.0);

    // The count runs far past the end and is cut to the three characters left after "a". The
    // attribute of size 12 loses its last users and goes too.
    block->RemoveChars(1, 100);
    EXPECT_EQ(TextOf(*block), "a");
    EXPECT_EQ(block->AttrCount(), 1);
}

TEST(TextEditing, RemoveCharFollowsIntoTheEditorBlock) {
    SceneX scene;
    auto* block = new TextBlock(scene, "T Block");
    TextBlock* editor = block->EditorBlock();
    block->AddAttr();
    editor->AddAttr();
    AddText(*block, "abc", 0);
    AddText(*editor, "abc", 0);
    // Gives the editor's characters their OrigIndex values, the link from the editor's text to the
    // block's. After the removal the remaining links must close up to 0 and 1.
    editor->RenumberChars();
    EXPECT_FALSE(block->RemoveChar(1));
    EXPECT_EQ(TextOf(*block), "ac");
    EXPECT_EQ(TextOf(*editor), "ac");
    EXPECT_EQ(OrigIndexes(*editor), (std::vector<int32_t>{0, 1}));
    // The result is true for index 7, outside the two characters left, and again below for the
    // call on the last remaining character. A removal that leaves text behind gives false.
    EXPECT_TRUE(block->RemoveChar(7));
    EXPECT_FALSE(block->RemoveChar(0));
    EXPECT_TRUE(block->RemoveChar(0));
}

TEST(TextEditing, IsolateAttrRange) {
    struct Case {
        const char* name;
        int32_t index;
        int32_t n;
        std::vector<int32_t> attrIndexes;
    };
    // A range at the start keeps index 0 and the rest moves to 1, while a range in the middle
    // takes 1 and both sides go on sharing 0. The whole text is already alone on its attribute, so
    // nothing changes.
    const Case kCases[] = {
        {"middle", 1, 2, {0, 1, 1, 0, 0}},
        {"start", 0, 2, {0, 0, 1, 1, 1}},
        {"end", 3, 2, {0, 0, 0, 1, 1}},
        {"whole text", 0, 5, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        auto* block = new TextBlock(scene, "T Block");
        block->AddAttr();
        AddText(*block, "abcde", 0);
        block->IsolateAttrRange(c.index, c.n);
        EXPECT_EQ(AttrIndexes(*block), c.attrIndexes);
    }
}

TEST(TextEditing, SetTextExpandsVariables) {
    struct Case {
        const char* name;
        std::string editorText;
        std::vector<std::string> values;
        std::string expected;
        bool ok;
        std::string error;
        bool hasVariables;
        bool placeholder;
    };
    // References count the values from 1, so "<< 2>>" with "a" and "bc" gives "bc". A number past
    // the values vanishes, but a name that is no number stays as typed. An unclosed reference at
    // the end fails and hands back its text from "<<" on. With no values at all the text is copied
    // as it stands; a single empty value leaves one blank and sets placeholder.
    const Case kCases[] = {
        {"plain reference", "<<1>>", {"Hello"}, "Hello", true, "", true, false},
        {"with description", "<<1:Title>>", {"Hello"}, "Hello", true, "", true, false},
        {"blanks before the number", "<< 2>>!", {"a", "bc"}, "bc!", true, "", true, false},
        {"number past the values", "a<<3>>b", {"x", "y"}, "ab", true, "", true, false},
        {"name not a number", "x<<ab:c>>y", {"v"}, "x<<ab:c>>y", true, "", true, false},
        {"unclosed at the end", "ab<<1", {"v"}, "ab", false, "<<1", true, false},
        {"unclosed before another", "<<x <<1>>", {"Hi"}, "<<x Hi", true, "", true, false},
        {"no values", "<<1>>", {}, "<<1>>", true, "", false, false},
        {"empty value only", "<<1>>", {""}, " ", true, "", true, true},
        {"high byte", "<<1>>", {"\xE9"}, "\xE9", true, "", true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        auto* block = new TextBlock(scene, "T Block");
        TextBlock* editor = block->EditorBlock();
        // The shown block gets no attribute of its own here. Finding size 30 on all its characters
        // afterwards shows that the attributes came over from the editor block.
        editor->AddAttr()->Size = 30;
        AddText(*editor, c.editorText, 0);
        ByteStringArray values;
        for (const std::string& v : c.values) values.Append(ByteString(v.c_str()));
        ByteString error;
        EXPECT_EQ(block->SetText(values, error), c.ok);
        EXPECT_EQ(TextOf(*block), c.expected);
        EXPECT_EQ(std::string(error.View()), c.error);
        EXPECT_EQ(block->HasVariables, c.hasVariables);
        EXPECT_EQ(block->placeholder, c.placeholder);
        for (int32_t i = 0; i < block->CharCount(); ++i) EXPECT_EQ(block->CharAttr(i)->Size, 30.0);
    }
}

TEST(TextEditing, SetTextLinksTheCharacters) {
    SceneX scene;
    auto* block = new TextBlock(scene, "T Block");
    TextBlock* editor = block->EditorBlock();
    editor->AddAttr();
    AddText(*editor, "a<<1>>b", 0);
    // Character 6 is the "b" after the reference. Its scale must arrive at index 3 of "aXYb", so
    // the layout values have to follow the character and not the index.
    editor->chars[6]->ProfileScale[0] = 3;
    ByteStringArray values;
    values.Append(ByteString("XY"));
    ByteString error;
    ASSERT_TRUE(block->SetText(values, error));
    EXPECT_EQ(TextOf(*block), "aXYb");
    EXPECT_EQ(OrigIndexes(*block), (std::vector<int32_t>{-1, -1, -1, -1}));
    // Each editor character outside the reference points at its place in the block: "a" at 0 and
    // "b" at 3. The five characters of "<<1>>" have no counterpart there and hold -100000.
    EXPECT_EQ(OrigIndexes(*editor),
              (std::vector<int32_t>{0, -100000, -100000, -100000, -100000, -100000, 3}));
    EXPECT_EQ(block->chars[3]->ProfileScale[0], 3.0);

    // Without values the characters keep their layout and the editor points at them.
    editor->chars[1]->CharPosX = 12;
    editor->chars[1]->CharWidth = 5;
    // The block's copy must show this 44 while the editor's own index is renumbered to 1. The
    // characters therefore have to be copied before the editor is renumbered, or the 44 would be
    // lost.
    editor->chars[1]->OrigIndex = 44;
    ASSERT_TRUE(block->SetText(ByteStringArray(), error));
    EXPECT_EQ(TextOf(*block), "a<<1>>b");
    EXPECT_EQ(block->chars[1]->CharPosX, 12.0);
    EXPECT_EQ(block->chars[1]->CharWidth, 5.0);
    EXPECT_EQ(block->chars[1]->OrigIndex, 44);
    EXPECT_EQ(OrigIndexes(*editor), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
}

TEST(TextEditing, SetTextWithoutEditorChangesNothing) {
    SceneX scene;
    auto* block = new TextBlock(scene, "T Block");
    // Takes away the source text that SetText expands. The call must then report false before it
    // clears anything, so "keep" survives.
    delete block->EditorBlock();
    block->AddAttr();
    AddText(*block, "keep", 0);
    ByteString error;
    EXPECT_FALSE(block->SetText(ByteStringArray(), error));
    EXPECT_EQ(TextOf(*block), "keep");
}

TEST(TextEditing, FlagVariableChars) {
    struct Case {
        const char* text;
        bool found;
        std::string flags;
    };
    // The flags cover the brackets as well as the number: five characters for "<<1>>". An unclosed
    // "<<" flags everything up to the end, while a lone "<" or a ">>" without an opening flags
    // nothing.
    const Case kCases[] = {
        {"a<<1>>b", true, "0111110"}, {"ab", false, "00"}, {"a<<1", true, "0111"}, {"<", false, "0"},
        {"x>>y", false, "0000"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        SceneX scene;
        auto* block = new TextBlock(scene, "T Block");
        block->AddAttr();
        AddText(*block, c.text, 0);
        EXPECT_EQ(block->FlagVariableChars(), c.found);
        std::string flags;
        for (const auto& ch : block->chars) flags += ch->varFlag ? '1' : '0';
        EXPECT_EQ(flags, c.flags);
    }
}

TEST(TextEditing, WordAndLineBounds) {
    struct Case {
        const char* text;
        int32_t position;
        TextSpan word;
        TextSpan line;
    };
    const Case kCases[] = {
        {"ab cd", 4, {3, 4}, {0, 5}},  {"ab cd", 0, {0, 1}, {0, 5}},  {"ab cd", 2, {0, 1}, {0, 5}},
        {"ab\rcd", 1, {0, 1}, {0, 2}}, {"ab\rcd", 4, {3, 4}, {3, 5}}, {"", 0, {0, 0}, {0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.position));
        SceneX scene;
        auto* block = new TextBlock(scene, "T Block");
        block->AddAttr();
        AddText(*block, c.text, 0);
        const TextSpan word = block->WordBounds(c.position);
        const TextSpan line = block->LineBounds(c.position);
        EXPECT_EQ(word.first, c.word.first);
        EXPECT_EQ(word.last, c.word.last);
        EXPECT_EQ(line.first, c.line.first);
        EXPECT_EQ(line.last, c.line.last);
    }
}

TEST(TextEditing, CopyTextToBuffer) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<int32_t> lineStarts;
        int32_t size;
        std::string expected;
    };
    // A wrapped line gets a return that the text does not hold, while a line that already ends
    // with one gets no second. The size includes the closing zero: 4 bytes hold "ab " and the
    // zero, 5 also hold the break.
    const Case kCases[] = {
        {"wrapped line", "ab cd", {0, 3}, 64, "ab \rcd"},
        {"hard return", "ab\rcd", {0, 3}, 64, "ab\rcd"},
        {"line feed", "ab\ncd", {0}, 64, "ab\rcd"},
        {"cut", "ab cd", {0, 3}, 4, "ab "},
        {"break fits, letter does not", "ab cd", {0, 3}, 5, "ab \r"},
        {"room for the zero only", "ab", {0}, 1, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        auto* block = new TextBlock(scene, "T Block");
        block->AddAttr();
        AddText(*block, c.text, 0);
        // The starts are entered by hand, so the test needs no font and no layout.
        for (int32_t start : c.lineStarts) block->AddLineStart(start);
        // Eight extra bytes of '#' stand behind the stated size. The first of them is checked
        // after the call to catch a write past the end.
        std::vector<char> buffer(size_t(c.size) + 8, '#');
        const int32_t n = block->CopyTextToBuffer(buffer.data(), c.size);
        EXPECT_EQ(std::string(buffer.data()), c.expected);
        EXPECT_EQ(n, int32_t(c.expected.size()));
        EXPECT_EQ(buffer[size_t(c.size)], '#');
    }
}

}  // namespace

namespace {

// "ab cd\ref" with one extruded object per non-blank character, its face a text-character
// profile naming the block; laid out in three lines starting at 0, 3 and 6.
struct CharObjectFixture {
    SceneX scene;
    TextBlock* block = nullptr;
    std::vector<SceneMember*> objects;  // in text order: a b c d e f

    // Three names tie an object to its character: the profile "Text 0 face" holds the block and
    // index 0, and the object "Text 0" names that profile as its face. The number is the index in
    // the text, so "c" is "Text 3" although it is the third object.
    CharObjectFixture() {
        block = new TextBlock(scene, "Text Block");
        block->SetOfficialName(ByteString("Text"));
        block->AddAttr();
        AddText(*block, "ab cd\ref", 0);
        for (int32_t start : {0, 3, 6}) block->AddLineStart(start);
        for (int32_t i = 0; i < block->CharCount(); ++i) {
            // Skips the blank at 2 and the return at 5. From there on an object's index differs
            // from its character's index.
            if (block->chars[size_t(i)]->IsBlank()) continue;
            const std::string name = "Text " + std::to_string(i);
            new ProfileT(scene, (name + " face").c_str(), block, i);
            auto* object = new ObjectX(scene, name.c_str());
            object->SetFace((name + " face").c_str());
            objects.push_back(object);
        }
    }

    // A cast from void* adjusts nothing, so the entries must have been stored as SceneMember
    // pointers.
    std::vector<SceneMember*> Selected(const PointerArray& list) const {
        std::vector<SceneMember*> out;
        for (void* p : list) out.push_back(static_cast<SceneMember*>(p));
        return out;
    }
    std::vector<SceneMember*> Objects(std::initializer_list<int> indexes) const {
        std::vector<SceneMember*> out;
        for (int i : indexes) out.push_back(objects[size_t(i)]);
        return out;
    }
};

TEST(TextCharObjects, CollectAndRecognise) {
    CharObjectFixture f;
    PointerArray list;
    f.block->CollectCharObjects(list);
    EXPECT_EQ(f.Selected(list), f.Objects({0, 1, 2, 3, 4, 5}));

    TextBlock* found = nullptr;
    EXPECT_TRUE(TextBlock::IsTextCharObject(f.objects[2], &found));
    EXPECT_EQ(found, f.block);
    EXPECT_EQ(TextBlock::GetTextBlockOfObject(f.objects[2]), f.block);
    EXPECT_FALSE(TextBlock::IsTextCharObject(nullptr));
    EXPECT_FALSE(TextBlock::IsTextCharObject(f.block));

    auto* plain = new ObjectX(f.scene, "No face");
    EXPECT_FALSE(TextBlock::IsTextCharObject(plain));
    EXPECT_EQ(TextBlock::GetTextBlockOfObject(plain), nullptr);

    // This member is given no face profile. It leads to the block all the same, and its name
    // equals the official name the fixture set.
    ObjectP* textNull = CreateNullPrimitive(f.scene, "Text", ObjectP::kNullTextBlock);
    EXPECT_EQ(TextBlock::GetTextBlockOfObject(textNull), f.block);
}

TEST(TextCharObjects, NextWordAndLine) {
    using Next = bool (TextBlock::*)(PointerArray&) const;
    struct Case {
        const char* name;
        Next next;
        std::vector<std::vector<int>> steps;  // the selection after each call
    };
    // The return ends a text line but the wrap at 3 does not, so "ab cd" is one step as a text
    // line and two as laid-out lines. The empty last step means that the call after the final
    // group returns false and empties the list.
    const Case kCases[] = {
        {"words", &TextBlock::NextWordCharObjects, {{0, 1}, {2, 3}, {4, 5}, {}}},
        {"text lines", &TextBlock::NextLineCharObjects, {{0, 1, 2, 3}, {4, 5}, {}}},
        {"laid-out lines", &TextBlock::NextLayoutLineCharObjects, {{0, 1}, {2, 3}, {4, 5}, {}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CharObjectFixture f;
        // Lives outside the loop on purpose: an empty list selects the first group, and each later
        // call moves on from what the list holds.
        PointerArray list;
        for (const std::vector<int>& step : c.steps) {
            const bool any = (f.block->*c.next)(list);
            std::vector<SceneMember*> expected;
            for (int i : step) expected.push_back(f.objects[size_t(i)]);
            EXPECT_EQ(any, !step.empty());
            EXPECT_EQ(f.Selected(list), expected);
        }
    }
}

TEST(TextCharObjects, SelectionOfAnotherObjectIsDropped) {
    CharObjectFixture f;
    PointerArray list;
    // The block itself is no character object, so there is no place to go on from. The call clears
    // the list instead of starting again at the first word.
    list.Append(f.block);
    EXPECT_FALSE(f.block->NextWordCharObjects(list));
    EXPECT_EQ(list.Count(), 0);
}

}  // namespace
