/*
 * Checks text blocks inside a scene: making, reading, writing, copying, naming, undoing and
 * destroying them. A new block enters itself in its scene and, unless it is an editor block, comes
 * with a paired editor block that points back to it; much of what follows checks that this pair
 * stays consistent. ReadIntoScene runs text through the scene's own command reader, AddText fills
 * in characters, and BuildGreeting makes the populated pair used by the round-trip, undo and
 * damage tests. The smaller tests use tables of cases, with a fresh scene per row where rows could
 * affect each other.
 */
#include "text/TextBlock.h"

#include "text/Font.h"
#include "text/TextAttr.h"
#include "text/TextChar.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "foundation/CommandIO.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using tolbtest::TextStream;
using tolbtest::WriteText;

int ReadIntoScene(SceneX& scene, const std::string& text) {
    TextStream stream(text);
    // The scene goes on the stack first, so it receives the top-level begin lines. Reading ends
    // when the input runs out or the stack is empty.
    stream.PushObject(&scene);
    int failures = 0;
    // The guard bounds the loop, so input that makes no progress ends the read instead of hanging
    // the test.
    for (int guard = 0; guard < 100000 && stream.HasInput() && stream.StackDepth() > 0; ++guard) {
        const int result = stream.ProcessNextCommand();
        // A failed command is counted and reading goes on, so the result is the number of failures
        // in the whole text.
        if (result == kCommandFailed) ++failures;
        if (result == kCommandEndOfInput) break;
    }
    return failures;
}

// Appends characters of one attribute (a new one when attrIndex is the count).
void AddText(TextBlock& block, const char* text, int32_t attrIndex) {
    for (const char* p = text; *p != '\0'; ++p) {
        TextChar* c = block.AddChar();
        // The cast to an unsigned byte keeps characters above 127 from being sign-extended into
        // the 16-bit code.
        c->Char = uint8_t(*p);
        c->AttrIndex = attrIndex;
    }
}

TEST(TextBlock, NewBlockHasItsEditorBlock) {
    SceneX scene;
    auto* block = new TextBlock(scene, "Hello Block");
    EXPECT_EQ(block->CharCount(), 0);
    EXPECT_EQ(block->GetMaxWidth(), 525);
    // The block and its editor block, both entered in the scene by the one constructor call.
    EXPECT_EQ(scene.TextBlockCount(), 2);
    TextBlock* editor = block->EditorBlock();
    ASSERT_NE(editor, nullptr);
    EXPECT_STREQ(editor->GetName(), "Hello Block - Editor TextBlock");
    EXPECT_EQ(editor->ObjectBlock(), block);
    // An editor block has no editor of its own; otherwise making a block would never end.
    EXPECT_EQ(editor->EditorBlock(), nullptr);

    // A member that already holds the editor's name keeps it.
    auto* squatter = new TextBlock(scene, "Next Block - Editor TextBlock");
    // Made after the block holding its editor's name, so the new editor has to take a different
    // name, and a lookup of the contested name still finds the earlier block.
    auto* next = new TextBlock(scene, "Next Block");
    EXPECT_STREQ(squatter->GetName(), "Next Block - Editor TextBlock");
    EXPECT_EQ(scene.FindTextBlock("Next Block - Editor TextBlock"), squatter);
    ASSERT_NE(next->EditorBlock(), nullptr);
    EXPECT_NE(next->EditorBlock(), squatter);
}

// Two lines under three attribute runs, a font, and the editor block holding the same
// text.
TextBlock* BuildGreeting(SceneX& scene) {
    auto* block = new TextBlock(scene, "Greeting Block");
    block->SetOfficialName(ByteString("Greeting"));
    // The fields get values other than those of a new block, so a field lost in writing, reading
    // or undoing shows up in the compared text.
    block->MaxWidth = 400;
    block->TopBaseline = -12.5;
    block->CenterTextBlock = true;
    block->Origin[1] = 3.25;
    block->FirstCharOffset[0] = 1.5;
    block->HasVariables = true;
    for (int i = 0; i < 3; ++i) {
        TextAttr* attr = block->AddAttr();
        attr->Size = 20.0 + i;
        attr->Alignment = i;
        std::snprintf(attr->DisplayName, sizeof attr->DisplayName, "Style %d", i);
    }
    AddText(*block, "Hi ", 0);
    AddText(*block, "there", 1);
    AddText(*block, "\rall", 2);
    // Character 4 is the 'h' of "there", after the three characters of "Hi " and the 't'.
    block->chars[4]->CharPosX = 40.5;
    block->chars[4]->ProfileScale[1] = 2;
    block->AddLineStart(0);
    // The return is character 8, so the second line starts at 9, with the 'a' of "all".
    block->AddLineStart(9);
    tolbrane::Font* font = block->AddFont();
    std::strcpy(font->name, "DejaVu Sans");
    // Must come last: the editor block takes the contents the block has at this moment, and later
    // changes to the block would not be in it.
    block->EditorBlock()->CopyContents(*block);
    return block;
}

// Read into another scene, the pair writes the same text again.
TEST(TextBlock, WriteReadWriteIsIdentical) {
    SceneX scene;
    TextBlock* block = BuildGreeting(scene);
    // Both blocks are written because each names the other; the links can only be restored when
    // the two are read together.
    const std::string text = WriteText(*block) + WriteText(*block->EditorBlock());
    EXPECT_NE(text.find(" EditorTextBlock \"Greeting Block - Editor TextBlock\"\n"), std::string::npos);
    EXPECT_NE(text.find(" ObjectTextBlock \"Greeting Block\"\n"), std::string::npos);
    EXPECT_NE(text.find(" LineCharStart 9\n"), std::string::npos);

    SceneX other;
    EXPECT_EQ(ReadIntoScene(other, text), 0);
    // Still two: reading the saved editor block must not leave an additional one beside the editor
    // that a new block gets by itself.
    EXPECT_EQ(other.TextBlockCount(), 2);
    auto* read = other.FindTextBlock("Greeting Block");
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->EditorBlock(), nullptr);
    EXPECT_EQ(read->EditorBlock()->ObjectBlock(), read);
    // 3 characters of "Hi ", 5 of "there" and 4 of "\rall".
    EXPECT_EQ(read->CharCount(), 12);
    EXPECT_EQ(read->AttrCount(), 3);
    EXPECT_EQ(WriteText(*read) + WriteText(*read->EditorBlock()), text);
}

// An undo step of the block, taken with references kept (as a gesture takes its members) or
// with plain copies, gives the block back as it stood: its fonts, and the index each
// attribute names its font by among them.
TEST(TextBlock, UndoGivesTheBlockBackWithItsFonts) {
    for (const bool keepRefs : {true, false}) {
        SCOPED_TRACE(keepRefs ? "references kept" : "plain copies");
        SceneX scene;
        TextBlock* block = BuildGreeting(scene);
        for (size_t a = 0; a < block->attrs.size(); ++a) {
            std::strcpy(block->attrs[a]->Name, "DejaVu Sans");
            block->attrs[a]->Index = 0;  // the block's own first font
        }
        const std::string before = WriteText(*block);
        // Makes sure that the text holds a font at all; without one, the comparison after the undo
        // would say nothing about fonts.
        ASSERT_NE(before.find("begin Font"), std::string::npos);
        // The step has to be recorded before the edit, since it keeps the state that Undo returns
        // to.
        ASSERT_TRUE(RecordUndoForMember(*block, keepRefs));
        AddText(*block, "!", 2);
        // The edit must show in the text, or the final comparison would pass even if Undo did
        // nothing.
        ASSERT_NE(WriteText(*block), before);
        scene.Undo();
        EXPECT_EQ(WriteText(*block), before);
    }
}

// Every prefix of the pair's text, and the text with single bytes replaced, reads without
// a crash and leaves blocks that can be written and destroyed.
TEST(TextBlock, DamagedTextReadsSafely) {
    SceneX scene;
    TextBlock* block = BuildGreeting(scene);
    const std::string text = WriteText(*block) + WriteText(*block->EditorBlock());
    std::vector<std::string> damaged;
    // Cut at every line end and inside the first token of every line.
    for (size_t n = 0; n < text.size(); ++n) {
        if (text[n] == '\n') damaged.push_back(text.substr(0, n + 1));
        // This cut ends two characters into a line: with a line end at index 10, n is 13 and
        // indices 0 to 12 are kept.
        if (n >= 3 && text[n - 3] == '\n') damaged.push_back(text.substr(0, n));
    }
    // Every eleventh byte is replaced, once by a quote, which can open or close a string in the
    // wrong place, and once by a minus, which can spoil a keyword or change a number.
    for (size_t i = 0; i < text.size(); i += 11) {
        for (char replacement : {'"', '-'}) {
            std::string copy = text;
            copy[i] = replacement;
            damaged.push_back(copy);
        }
    }
    for (const std::string& input : damaged) {
        SceneX target;
        // The failure count is ignored, as it differs from input to input. What matters is that
        // reading, writing each block and destroying the scene at the end of the pass all
        // complete.
        ReadIntoScene(target, input);
        for (int32_t i = 0; i < target.TextBlockCount(); ++i) WriteText(*target.GetTextBlock(i));
    }
}

TEST(TextBlock, LinkedFlagAndBaselineLock) {
    struct Case {
        const char* name;
        const char* line;
        int32_t isLinked;
        const char* written;
        bool lock;
    };
    // The field holds a state, not the number read: 0 means never set and is written as 1, a read
    // 0 is stored as 2 and written as 0, and a read 5 is stored as 1. LockTopBaseline sets its
    // flag by being present, even with the value 0.
    const Case kCases[] = {
        {"never set", "", 0, "IsLinked 1\n", false},
        {"read 0", "IsLinked 0\n", 2, "IsLinked 0\n", false},
        {"read 5", "IsLinked 5\n", 1, "IsLinked 1\n", false},
        {"lock with 0", "LockTopBaseline 0\n", 0, "IsLinked 1\n", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        const std::string text =
            std::string("begin TextBlock\nname \"T Block\"\n") + c.line + "end TextBlock\n";
        EXPECT_EQ(ReadIntoScene(scene, text), 0);
        auto* block = scene.FindTextBlock("T Block");
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->IsLinked, c.isLinked);
        EXPECT_EQ(block->LockTopBaseline, c.lock);
        EXPECT_NE(WriteText(*block).find(c.written), std::string::npos);
        // The lock is read but not written, so it does not survive a save.
        EXPECT_EQ(WriteText(*block).find("LockTopBaseline"), std::string::npos);
    }
}

TEST(TextBlock, ReadingFaults) {
    const std::string longName(400, 'q');
    struct Case {
        const char* name;
        std::string body;
        int failures;
    };
    // The first row has no end line, so its text runs out with the block still open; the block
    // must be in the scene all the same. Links to itself and an overlong name are accepted without
    // a failure.
    const Case kCases[] = {
        {"nested block of another class", "begin TextLine\n", 1},
        {"end of another class", "end TextChar\nend TextBlock\n", 1},
        {"width not a number", "MaxWidth wide\nend TextBlock\n", 1},
        {"editor link to itself", "EditorTextBlock \"T Block\"\nEditorTextBlock \"T Block\"\nend TextBlock\n",
         0},
        {"object link to itself", "ObjectTextBlock \"T Block\"\nend TextBlock\n", 0},
        {"long official name", "OfficialName " + longName + "\nend TextBlock\n", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        const std::string text = "begin TextBlock\nname \"T Block\"\n" + c.body;
        EXPECT_EQ(ReadIntoScene(scene, text), c.failures);
        auto* block = scene.FindTextBlock("T Block");
        ASSERT_NE(block, nullptr);
        // The 400 characters are cut to at most 254.
        EXPECT_LE(block->OfficialName.Length(), 254);
        // The text itself is not compared; the block only has to be writable after each of these
        // reads, including those with links to itself.
        WriteText(*block);
    }
}

// A block that names itself as its object block is no editor block: it keeps the editor
// it was made with, as the read of its save gives it, instead of becoming its own editor
// (which the save drops, and the reopen makes a new editor for).
TEST(TextBlock, BlockNamingItselfAsItsObjectBlockKeepsItsEditor) {
    SceneX scene;
    EXPECT_EQ(ReadIntoScene(scene, "begin TextBlock\nname \"T Block\"\nObjectTextBlock \"T Block\"\nend TextBlock\n"), 0);
    auto* block = scene.FindTextBlock("T Block");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->ObjectBlock(), nullptr);
    ASSERT_NE(block->EditorBlock(), nullptr);
    EXPECT_NE(block->EditorBlock(), block);
    EXPECT_EQ(block->EditorBlock()->ObjectBlock(), block);
}

// Two blocks that name each other as editor (a damaged scene) are deleted without
// either reaching the other after it is gone.
TEST(TextBlock, CrossLinkedBlocksAreDestroyedSafely) {
    const std::string text =
        "begin TextBlock\nname \"A\"\nEditorTextBlock \"B\"\nend TextBlock\n"
        "begin TextBlock\nname \"B\"\nEditorTextBlock \"A\"\nend TextBlock\n"
        "begin TextBlock\nname \"C\"\nEditorTextBlock \"A\"\nObjectTextBlock \"B\"\nend TextBlock\n";
    // Held by pointer so that the scene is destroyed at a chosen point inside the test.
    auto scene = std::make_unique<SceneX>();
    // The first block names its editor before that block has been read, and the third claims
    // blocks that are already linked. None of this counts as a failure.
    EXPECT_EQ(ReadIntoScene(*scene, text), 0);
    scene.reset();
}

TEST(TextBlock, OfficialNameFromMemberName) {
    struct Case {
        const char* name;
        const char* official;
        const char* member;
        const char* expected;
    };
    // Both calls give the stored name in these rows. Where "Stored" is expected, it differs from
    // the "Logo" that the member name would suggest, so the member name did not replace it.
    const Case kCases[] = {
        {"suffix after Block", "Logo", "Logo Block.2", "Logo"},
        {"plain Block", "Stored", "Logo Block", "Stored"},
        {"TextBlock prefix wins", "TextBlock 7", "Other Block.1", "TextBlock 7"},
        {"too short", "Stored", " Block.", "Stored"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        auto* block = new TextBlock(scene, c.member);
        block->SetOfficialName(ByteString(c.official));
        EXPECT_STREQ(block->GetOfficialName(false).CStr(), c.expected);
        EXPECT_STREQ(block->GetOfficialName(true).CStr(), c.official);
    }
}

TEST(TextBlock, CharObjectNames) {
    SceneX scene;
    auto* block = new TextBlock(scene, "Hey Block");
    block->SetOfficialName(ByteString("Hey"));
    new TextBlock(scene, "Hey B");  // a member already named as the object of a "B"
    struct Case {
        const char* name;
        uint16_t code;
        const char* current;
        bool changed;
        const char* expected;
    };
    // A name that is already the expected one plus a number suffix is kept. Otherwise it is
    // rebuilt from the official name and the character, with ".1" added when that is taken: "Hey
    // B" exists, so 'B' gives "Hey B.1". A double quote turns into two single quotes and a
    // backslash into a slash.
    const Case kCases[] = {
        {"already named", 'A', "Hey A.3", false, "Hey A.3"},
        {"new letter", 'A', "object12", true, "Hey A"},
        {"letter taken", 'B', "object12", true, "Hey B.1"},
        // Names of blanks and other characters are always made unique.
        {"return", 13, "object12", true, "Hey Return.1"},
        {"tab", 9, "object12", true, "Hey Char.1"},
        {"space", 32, "object12", true, "Hey space.1"},
        {"double quote", 34, "object12", true, "Hey ''"},
        {"backslash", 92, "object12", true, "Hey /"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char name[SceneMember::kNameSize];
        // The name is changed in place, so each row starts from a fresh copy in a buffer of full
        // member-name size.
        std::snprintf(name, sizeof name, "%s", c.current);
        EXPECT_EQ(block->MakeCharObjectName(c.code, name), c.changed);
        EXPECT_STREQ(name, c.expected);
    }
}

// Names stay within a member name and keep their suffix, so an editor block never takes
// its object block's name.
TEST(TextBlock, LongNamesKeepTheirSuffix) {
    SceneX scene;
    const std::string longName(300, 'w');
    auto* block = new TextBlock(scene, "short");
    block->RenameToOfficialName(longName.c_str());
    const std::string member = block->GetName();
    // The official name gives way, not the suffix: 249 letters and the 6 characters of " Block"
    // make 255.
    EXPECT_EQ(member.size(), 255u);
    EXPECT_EQ(member.substr(member.size() - 6), " Block");
    // A copy made under a given name builds its editor's name from that name, not from the long
    // name of the source.
    auto* copy = new TextBlock(scene, "Copy Block", *block);
    const std::string editor = copy->EditorBlock()->GetName();
    EXPECT_EQ(editor, "Copy Block - Editor TextBlock");
    // A name of full length leaves no room for the editor suffix, so the editor's name has to be
    // shortened and must still differ from the block's name.
    auto* longBlock = new TextBlock(scene, member.c_str());
    const std::string longEditor = longBlock->EditorBlock()->GetName();
    EXPECT_LE(longEditor.size(), 255u);
    EXPECT_NE(longEditor, member);
    char name[SceneMember::kNameSize] = "x";
    // Placeholder blocks are covered as well: the character name still starts with the long
    // official name and stays within 255 characters.
    block->placeholder = true;
    block->MakeCharObjectName('A', name);
    const std::string placeholder = name;
    EXPECT_LE(placeholder.size(), 255u);
    EXPECT_EQ(placeholder.substr(0, 10), std::string(10, 'w'));
}

TEST(TextBlock, AttributesOfCharacters) {
    SceneX scene;
    auto* block = new TextBlock(scene, "T Block");
    block->AddAttr();
    block->AddAttr();
    AddText(*block, "ab", 0);
    AddText(*block, "\r", 0);
    AddText(*block, "c\r", 1);
    // Character 5 names attribute 9, while the block has only 0 and 1.
    block->AddChar()->AttrIndex = 9;
    struct Case {
        int32_t index;
        int attrOfChar;  // -1 for null
        int charAttr;
    };
    // CharAttr gives a character's own attribute; AttrOfChar gives a return the attribute of the
    // character after it. The return at 2 therefore yields 1 from the 'c' at 3, and the return at
    // 4 yields null because character 5 names no existing attribute. Indices outside the text give
    // null from both.
    const Case kCases[] = {{-1, -1, -1}, {0, 0, 0},   {2, 1, 0},  {3, 1, 1},
                           {4, -1, 1},   {5, -1, -1}, {6, -1, -1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.index);
        const TextAttr* expectedOf = c.attrOfChar < 0 ? nullptr : block->attrs[size_t(c.attrOfChar)].get();
        const TextAttr* expectedOwn = c.charAttr < 0 ? nullptr : block->attrs[size_t(c.charAttr)].get();
        EXPECT_EQ(block->AttrOfChar(c.index), expectedOf);
        EXPECT_EQ(block->CharAttr(c.index), expectedOwn);
    }
}

TEST(TextBlock, CountsAndAlignment) {
    SceneX scene;
    auto* block = new TextBlock(scene, "T Block");
    // A block without attributes reports 0, and an empty one counts as all blank.
    EXPECT_EQ(block->UniformAlignment(), 0);
    EXPECT_TRUE(block->IsAllBlank());
    block->AddAttr()->Alignment = 2;
    block->AddAttr()->Alignment = 2;
    AddText(*block, "a b\r", 0);
    AddText(*block, "c", 1);
    EXPECT_EQ(block->UniformAlignment(), 2);
    // The space and the return are blank; 'a', 'b' and 'c' are not.
    EXPECT_EQ(block->BlankCount(), 2);
    EXPECT_EQ(block->NonBlankCount(), 3);
    block->attrs[1]->Alignment = 0;
    // Mixed alignments also report 0, so attributes that agree on alignment 0 have to report
    // something else: 1, as checked next.
    EXPECT_EQ(block->UniformAlignment(), 0);
    block->attrs[0]->Alignment = 0;
    EXPECT_EQ(block->UniformAlignment(), 1);
    block->chars[0]->CharPosY = -5;
    block->chars[3]->CharPosY = 7;
    block->ComputeTopBaseline();
    // The -5 of the first character is taken, not the 7 of the return.
    EXPECT_EQ(block->TopBaseline, -5.0);
}

TEST(TextBlock, DestroyingPairs) {
    SceneX scene;
    auto* first = new TextBlock(scene, "First Block");
    // Copied into a string, because the editor block and its name are gone after the delete.
    const std::string firstEditor = first->EditorBlock()->GetName();
    delete first;
    EXPECT_EQ(scene.FindTextBlock(firstEditor.c_str()), nullptr);
    // Deleting the object block takes its editor block with it.
    EXPECT_EQ(scene.TextBlockCount(), 0);

    auto* second = new TextBlock(scene, "Second Block");
    // The other way round, only the editor block goes. The object block stays in the scene, and
    // its link must be unbound so that nothing reaches the deleted editor.
    delete second->EditorBlock();
    EXPECT_EQ(scene.TextBlockCount(), 1);
    EXPECT_FALSE(second->HasEditorTextBlock());
    EXPECT_FALSE(second->EditorTextBlock.IsBound());
}

TEST(TextBlock, CopyIntoSameSceneGetsUniqueOfficialName) {
    SceneX scene;
    auto* block = new TextBlock(scene, "Word Block");
    block->SetOfficialName(ByteString("Word"));
    AddText(*block, "Hi", 0);
    block->AddAttr();
    // With this member in the scene, the copy cannot keep "Word" as its official name.
    new TextBlock(scene, "Word");  // the official name is in use
    auto* copy = new TextBlock(scene, *block, 1);
    EXPECT_STRNE(copy->OfficialName.CStr(), "Word");
    EXPECT_EQ(copy->CharCount(), 2);
    EXPECT_STRNE(copy->GetName(), "Word Block");
    // The copy gets an editor block of its own besides the copied characters.
    EXPECT_NE(copy->EditorBlock(), nullptr);
}

}  // namespace
