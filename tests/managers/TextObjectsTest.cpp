// 3D text through the object manager: typed text becomes one extruded object per letter
// under the text block's null, placed at the font's advances.

#include "managers/DravObjectManager.h"

#include "extrude/ObjectX.h"
#include "extrude/ProfileT.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"
#include "mesh/PackedObjDB.h"
#include "objects/ObjectP.h"
#include "app/DefaultScene.h"
#include "objects/SceneUtilities.h"
#include "scene/SceneX.h"
#include "text/Font.h"
#include "text/TextAttr.h"
#include "text/TextBlock.h"
#include "text/TextChar.h"
#include "text/TextLayout.h"

#include "platform/UIServices.h"

#include "../text/FreeTypeReference.h"
#include "support/TestFonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char kDejaVuSans[] = "DejaVu Sans";
constexpr const char* kDejaVuSansPath = tolbtest::fonts::kDejaVuSans;
constexpr double kSize = 72.0;

// The advance of a character at 72 pixels to the em, from FreeType's unscaled metrics and
// rounded to whole pixels as the screen fonts measure.
long ReferenceAdvance(uint32_t code) {
    static fttest::FreeTypeFace face(kDejaVuSansPath);
    EXPECT_TRUE(face.Ok());
    return std::lround(double(face.Load(code).advance) * kSize / face.Face()->units_per_EM);
}

// The leftmost on-curve point of a glyph, in pixels at 72 to the em.
double ReferenceLeftEdge(uint32_t code) {
    static fttest::FreeTypeFace face(kDejaVuSansPath);
    double left = 1e9;
    for (const auto& contour : face.Load(code).contours)
        for (const fttest::OnPoint& p : contour) left = std::min(left, double(p.x));
    return left * kSize / face.Face()->units_per_EM;
}

// The leftmost point of an outline (the glyphs tested have their left edge on a stem, so
// no control point lies further left).
double LeftEdge(const InputProfile2& outline) {
    double left = 1e9;
    for (const CompositeCurve2& curve : outline.outlines)
        for (const Curve2& piece : curve.curves)
            for (const CurvePoint& p : piece.points) left = std::min(left, p.x);
    return left;
}

double Width(const InputProfile2& outline) {
    double left = 1e9, right = -1e9;
    for (const CompositeCurve2& curve : outline.outlines)
        for (const Curve2& piece : curve.curves)
            for (const CurvePoint& p : piece.points) {
                left = std::min(left, p.x);
                right = std::max(right, p.x);
            }
    return right - left;
}

struct TextWorld {
    TextWorld() : scene(NewDefaultScene("text", false)) {
        manager.SetScene(scene.get());
        DefaultHeadlessUIServices().Reset();
    }
    // The character objects of the block in object-list order.
    std::vector<ObjectX*> CharObjects(const TextBlock& block) const {
        PointerArray list;
        manager.CollectIndexedCharObjects(block, list);
        std::vector<ObjectX*> out;
        for (void* entry : list) out.push_back(static_cast<ObjectX*>(entry));
        return out;
    }
    std::unique_ptr<SceneX> scene;
    DravObjectManager manager;
};

TextBlock* BlockOf(Object* textObject) { return TextBlock::GetTextBlockOfObject(textObject); }

TEST(TextObjects, TwoLettersUnderOneTextNullAtTheFontsAdvances) {
    TOLB_REQUIRE_FONT(kDejaVuSansPath);
    TextWorld w;
    Object* textObject = w.manager.MakeTextObjects("AB", kDejaVuSans, kSize);
    ASSERT_NE(textObject, nullptr);
    EXPECT_TRUE(IsTextObjectMember(textObject));
    EXPECT_STREQ(textObject->GetName(), "TextBlock.1") << "a new name always gets its counter";
    TextBlock* block = BlockOf(textObject);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->CharCount(), 2);

    const std::vector<ObjectX*> objects = w.CharObjects(*block);
    ASSERT_EQ(objects.size(), 2u);
    for (ObjectX* object : objects) {
        EXPECT_EQ(object->GetParent(), textObject);
        PackedObjDB* mesh = object->MeshForMode(DAGNode::kModePreview);
        ASSERT_NE(mesh, nullptr);
        EXPECT_GT(mesh->FaceCount(), 0) << object->GetName() << " is extruded";
    }
    EXPECT_STREQ(objects[0]->GetName(), "TextBlock.1 A");
    EXPECT_STREQ(objects[1]->GetName(), "TextBlock.1 B");

    // Left-aligned text starts 2.5 pixels right of the block's left edge, which the
    // alignment shift puts at the origin; B follows at A's advance.
    const TextChar& a = *block->chars[0];
    const TextChar& b = *block->chars[1];
    EXPECT_DOUBLE_EQ(a.ProfileOffset[0], 2.5);
    EXPECT_DOUBLE_EQ(b.ProfileOffset[0] - a.ProfileOffset[0], double(ReferenceAdvance('A')));
    EXPECT_DOUBLE_EQ(a.ProfileScale[0], kSize);

    // The outlines stand at those offsets: each glyph's left edge where FreeType puts it.
    const InputProfile2& outlineA = *TextBlock::CharProfileOf(objects[0])->Outline();
    const InputProfile2& outlineB = *TextBlock::CharProfileOf(objects[1])->Outline();
    EXPECT_NEAR(LeftEdge(outlineA), a.ProfileOffset[0] + ReferenceLeftEdge('A'), 1e-6);
    EXPECT_NEAR(LeftEdge(outlineB), b.ProfileOffset[0] + ReferenceLeftEdge('B'), 1e-6);

    // The block's fonts hold only what the text uses (and "M").
    ASSERT_EQ(block->fonts.size(), 1u);
    EXPECT_GE(block->fonts[0]->SlotForCode('A', false), 0);
    EXPECT_LT(block->fonts[0]->SlotForCode('Z', false), 0);
    EXPECT_TRUE(DefaultHeadlessUIServices().Messages().empty());
}

// A space kept as an object holds a place, not a shape: the centre of a text's objects is
// the centre of its letters.
TEST(TextObjects, CentringLeavesBlankCharactersOut) {
    TOLB_REQUIRE_FONT(kDejaVuSansPath);
    TextWorld w;
    Object* textObject = w.manager.MakeTextObjects("A B", kDejaVuSans, kSize);
    ASSERT_NE(textObject, nullptr);
    TextBlock* block = BlockOf(textObject);
    ASSERT_NE(block, nullptr);
    block->CreateWhitespaces = 1;
    w.manager.RebuildTextBlock(*block, false, true);
    std::vector<ObjectX*> all = w.CharObjects(*block);
    ASSERT_EQ(all.size(), 3u) << "the blank has an object of its own";
    EXPECT_TRUE(all[1]->IsBlankTextCharacter());
    EXPECT_FALSE(all[0]->IsBlankTextCharacter());

    std::vector<Object*> letters = {all[0], all[2]};
    std::vector<Object*> withBlank(all.begin(), all.end());
    BoundingBox lettersBox, allBox;
    const Point3 lettersCentre = ComputeNodesCenter(letters, &lettersBox);
    const Point3 allCentre = ComputeNodesCenter(withBlank, &allBox);
    EXPECT_DOUBLE_EQ(allCentre.x, lettersCentre.x);
    EXPECT_DOUBLE_EQ(allCentre.y, lettersCentre.y);
    EXPECT_DOUBLE_EQ(allBox.minY, lettersBox.minY);
}

TEST(TextObjects, BlanksGetNoObjects) {
    TOLB_REQUIRE_FONT(kDejaVuSansPath);
    TextWorld w;
    Object* textObject = w.manager.MakeTextObjects("A B\rC", kDejaVuSans, kSize);
    ASSERT_NE(textObject, nullptr);
    TextBlock* block = BlockOf(textObject);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(w.CharObjects(*block).size(), 3u);
    EXPECT_EQ(block->chars[1]->OrigIndex, -1) << "a blank has no object to follow";
    EXPECT_GT(block->chars[4]->ProfileOffset[1], -1e9);
    EXPECT_LT(block->chars[4]->CharBaseY, block->chars[0]->CharBaseY) << "C stands on the second line, lower";
}

TEST(TextObjects, EmptyTextMakesNothing) {
    TOLB_REQUIRE_FONT(kDejaVuSansPath);
    TextWorld w;
    EXPECT_EQ(w.manager.MakeTextObjects("", kDejaVuSans, kSize), nullptr);
    EXPECT_EQ(w.manager.MakeTextObjects("   ", kDejaVuSans, kSize), nullptr);
    EXPECT_EQ(w.scene->TextBlockCount(), 0);
}

// Puts the text into the block's editor block as the text dialog leaves it: characters
// kept from the block carry their index, typed ones are new.
void TypeText(TextBlock& block, const std::string& text, const std::vector<int32_t>& origins) {
    TextBlock* editor = block.EditorBlock();
    ASSERT_NE(editor, nullptr);
    block.RenumberChars();
    editor->chars.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        TextChar* c = editor->AddChar();
        c->Char = uint8_t(text[i]);
        c->AttrIndex = 0;
        c->OrigIndex = origins[i];
        c->isNew = origins[i] < 0;
    }
}

TEST(TextObjects, TypingOneLetterMakesOneObjectAndMovesTheOthers) {
    TOLB_REQUIRE_FONT(kDejaVuSansPath);
    TextWorld w;
    TextBlock* block = BlockOf(w.manager.MakeTextObjects("AB", kDejaVuSans, kSize));
    ASSERT_NE(block, nullptr);
    const std::vector<ObjectX*> before = w.CharObjects(*block);
    ASSERT_EQ(before.size(), 2u);
    const double leftA = LeftEdge(*TextBlock::CharProfileOf(before[0])->Outline());
    const double leftB = LeftEdge(*TextBlock::CharProfileOf(before[1])->Outline());
    const int32_t objectsBefore = w.scene->ObjectCount();

    TypeText(*block, "AXB", {0, -1, 1});
    TextBlock* saved = TextBlock::TextBlockCopy(*block);
    EXPECT_EQ(w.manager.ApplyTextEdit(*block, *saved, TextEditOptions{}), TextEditResult::Applied);
    w.scene->DeleteMember(saved);

    const std::vector<ObjectX*> after = w.CharObjects(*block);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(w.scene->ObjectCount(), objectsBefore + 1) << "exactly one new object";
    EXPECT_EQ(after[0], before[0]) << "A keeps its object";
    EXPECT_EQ(after[2], before[1]) << "B keeps its object";
    EXPECT_STREQ(after[1]->GetName(), "TextBlock.1 X");
    EXPECT_EQ(TextBlock::CharProfileOf(after[2])->CharIndex(), 2);
    EXPECT_NEAR(LeftEdge(*TextBlock::CharProfileOf(after[0])->Outline()), leftA, 1e-9);
    EXPECT_NEAR(LeftEdge(*TextBlock::CharProfileOf(after[2])->Outline()), leftB + double(ReferenceAdvance('X')),
                1e-9);
    EXPECT_DOUBLE_EQ(block->chars[2]->ProfileOffset[0], 2.5 + ReferenceAdvance('A') + ReferenceAdvance('X'));
    for (ObjectX* object : after) EXPECT_EQ(object->GetParent(), w.manager.TextObjectOfBlock(*block));
}

// Takes the typed text of the block's editor and builds its objects with a font of the
// file as if it held only "A"; the messages shown start empty.
void BuildWithOnlyLetterA(TextWorld& w, TextBlock& block) {
    TextBlock* saved = TextBlock::TextBlockCopy(block);
    const ByteStringArray none;
    ByteString error;
    ASSERT_TRUE(block.SetText(none, error));
    LayOutTextBlock(block, block.lines, block.MaxWidth, TextAttr());
    block.RebuildFonts();
    tolbrane::CodeList codes;
    codes.Append('A');
    block.fonts[0] = std::make_unique<tolbrane::Font>(false, tolbrane::Font::kTrueType, kDejaVuSans,
                                                       kDejaVuSansPath, &codes);
    DefaultHeadlessUIServices().Reset();
    EXPECT_EQ(w.manager.BuildTextObjects(block, *saved, nullptr, false, false, -1, nullptr, false, false, false,
                                         true, true, true),
              0);
    w.scene->DeleteMember(saved);
}

TEST(TextObjects, MissingGlyphBecomesAPlaceholderWithOneMessage) {
    TOLB_REQUIRE_FONT(kDejaVuSansPath);
    TextWorld w;
    TextBlock* block = BlockOf(w.manager.MakeTextObjects("A", kDejaVuSans, kSize));
    ASSERT_NE(block, nullptr);
    TypeText(*block, "ACC", {0, -1, -1});
    BuildWithOnlyLetterA(w, *block);

    ASSERT_EQ(DefaultHeadlessUIServices().Messages().size(), 1u) << "one message for both characters";
    EXPECT_EQ(DefaultHeadlessUIServices().Messages()[0].text,
              "\rOne or more objects cannot be created because their characters are missing in the font file.  "
              "Placeholder objects will be substituted.");
    const std::vector<ObjectX*> objects = w.CharObjects(*block);
    ASSERT_EQ(objects.size(), 3u);
    const double charWidth = block->chars[1]->CharWidth;
    ASSERT_GT(charWidth, 0.0);
    EXPECT_NEAR(Width(*TextBlock::CharProfileOf(objects[1])->Outline()), 0.9 * charWidth, 1e-9);
}

// A missing character beyond ASCII (code page 1252 above 127, or a 16-bit code) gets the
// same notice as a missing ASCII letter; a code the code page leaves unassigned is no
// character the person sees and gets none.
TEST(TextObjects, MissingCharacterBeyondAsciiGetsTheNotice) {
    TOLB_REQUIRE_FONT(kDejaVuSansPath);
    struct Case {
        uint16_t code;
        bool notice;
    };
    const Case cases[] = {{0xE9, true}, {0x80, true}, {0x416, true}, {0x4E2D, true}, {0x81, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code));
        TextWorld w;
        TextBlock* block = BlockOf(w.manager.MakeTextObjects("A", kDejaVuSans, kSize));
        ASSERT_NE(block, nullptr);
        TypeText(*block, "AX", {0, -1});
        block->EditorBlock()->chars[1]->Char = c.code;
        BuildWithOnlyLetterA(w, *block);
        EXPECT_EQ(DefaultHeadlessUIServices().Messages().size(), c.notice ? 1u : 0u);
    }
}

// "ABC" as a text unlinked letter by letter, whose "A" is then deleted through the selection;
// `before` receives the three objects of the letters as they were.
TextBlock* DeleteTheFirstLetterOfABC(TextWorld& w, std::vector<ObjectX*>& before) {
    TextBlock* block = BlockOf(w.manager.MakeTextObjects("ABC", kDejaVuSans, kSize));
    EXPECT_NE(block, nullptr);
    if (block == nullptr) return nullptr;
    block->IsLinked = 2;
    before = w.CharObjects(*block);
    EXPECT_EQ(before.size(), 3u);
    block->RenumberChars();
    EXPECT_NE(block->EditorBlock(), nullptr);
    EXPECT_EQ(block->EditorBlock()->CharCount(), 3);
    w.scene->SelectOnly(before[0], true);
    EXPECT_TRUE(w.manager.DeleteTextCharacters(*w.scene));
    return block;
}

TEST(TextObjects, DeletingEveryCharacterDeletesTheBlock) {
    TOLB_REQUIRE_FONT(kDejaVuSansPath);
    {
        SCOPED_TRACE("through the selection");
        TextWorld w;
        TextBlock* block = BlockOf(w.manager.MakeTextObjects("AB", kDejaVuSans, kSize));
        ASSERT_NE(block, nullptr);
        const std::string name = block->GetName();
        w.scene->ClearSelection(true);
        for (ObjectX* object : w.CharObjects(*block)) w.scene->AddToSelection(object, true, false, false);
        EXPECT_TRUE(w.manager.DeleteTextCharacters(*w.scene));
        EXPECT_EQ(w.scene->FindTextBlock(name.c_str()), nullptr);
        EXPECT_EQ(w.scene->FindObject("TextBlock.1 A"), nullptr);
        EXPECT_EQ(w.scene->FindObject("TextBlock.1 B"), nullptr);
    }
    {
        SCOPED_TRACE("one character through the selection");
        TextWorld w;
        TextBlock* block = BlockOf(w.manager.MakeTextObjects("ABC", kDejaVuSans, kSize));
        ASSERT_NE(block, nullptr);
        block->IsLinked = 2;  // an unlinked text is selected letter by letter
        w.scene->SelectOnly(w.CharObjects(*block)[1], true);
        EXPECT_TRUE(w.manager.DeleteTextCharacters(*w.scene));
        ASSERT_EQ(block->CharCount(), 2);
        EXPECT_EQ(block->chars[1]->Char, 'C');
        const std::vector<ObjectX*> objects = w.CharObjects(*block);
        ASSERT_EQ(objects.size(), 2u);
        EXPECT_STREQ(objects[1]->GetName(), "TextBlock.1 C");
        EXPECT_DOUBLE_EQ(block->chars[1]->ProfileOffset[0], 2.5 + ReferenceAdvance('A'));
    }
    {
        SCOPED_TRACE("the first character: the pairing numbers of both blocks follow");
        TextWorld w;
        std::vector<ObjectX*> before;
        TextBlock* block = DeleteTheFirstLetterOfABC(w, before);
        ASSERT_TRUE(block != nullptr && before.size() == 3u);
        TextBlock* editor = block->EditorBlock();
        ASSERT_NE(editor, nullptr);
        // Each character left still names its own place in the built block, once lowered.
        ASSERT_EQ(editor->CharCount(), 2);
        EXPECT_EQ(editor->chars[0]->Char, 'B');
        EXPECT_EQ(editor->chars[0]->OrigIndex, 0);
        EXPECT_EQ(editor->chars[1]->OrigIndex, 1);
        // The built block's characters too, lowered once by the deletion.
        EXPECT_EQ(block->chars[0]->OrigIndex, 0);
        EXPECT_EQ(block->chars[1]->OrigIndex, 1);
        const std::vector<ObjectX*> kept = w.CharObjects(*block);
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_EQ(TextBlock::CharProfileOf(kept[0])->CharIndex(), 0);
        EXPECT_EQ(TextBlock::CharProfileOf(kept[1])->CharIndex(), 1);
    }
    {
        SCOPED_TRACE("through an empty edit");
        TextWorld w;
        TextBlock* block = BlockOf(w.manager.MakeTextObjects("AB", kDejaVuSans, kSize));
        ASSERT_NE(block, nullptr);
        TypeText(*block, "", {});
        TextBlock* saved = TextBlock::TextBlockCopy(*block);
        EXPECT_EQ(w.manager.ApplyTextEdit(*block, *saved, TextEditOptions{}), TextEditResult::BlockDeleted);
        w.scene->DeleteMember(saved);
        EXPECT_EQ(w.scene->FindObject("TextBlock.1 A"), nullptr);
        EXPECT_EQ(w.scene->TextBlockCount(), 0);
    }
}

// Deleting a letter keeps the two blocks of a pair naming each other: every editor
// character names a built character that names it back, blanks (with and without objects
// of their own) included.
TEST(TextObjects, DeletingALetterKeepsTheBlocksPairedOneToOne) {
    TOLB_REQUIRE_FONT(kDejaVuSansPath);
    for (const bool whitespaces : {false, true}) {
        SCOPED_TRACE(whitespaces ? "blanks with objects" : "blanks without objects");
        TextWorld w;
        TextBlock* block = BlockOf(w.manager.MakeTextObjects("Hi there", kDejaVuSans, kSize));
        ASSERT_NE(block, nullptr);
        block->CreateWhitespaces = whitespaces ? 1 : 0;
        w.manager.RebuildTextBlock(*block, false, true);
        block->IsLinked = 2;  // letter by letter
        block->RenumberChars();
        ASSERT_NE(block->EditorBlock(), nullptr);
        const std::vector<ObjectX*> objects = w.CharObjects(*block);
        ASSERT_GE(objects.size(), 2u);
        w.scene->SelectOnly(objects[1], true);  // the "i"
        ASSERT_TRUE(w.manager.DeleteTextCharacters(*w.scene));
        const TextBlock* editor = block->EditorBlock();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(block->CharCount(), 7);
        ASSERT_EQ(editor->CharCount(), 7);
        // Every editor character names its built character; a built character names its
        // editor character back, or nothing (-1: a blank without an object follows none).
        for (int32_t j = 0; j < editor->CharCount(); ++j) {
            SCOPED_TRACE(j);
            const int32_t built = editor->chars[size_t(j)]->OrigIndex;
            ASSERT_GE(built, 0);
            ASSERT_LT(built, block->CharCount());
            const int32_t back = block->chars[size_t(built)]->OrigIndex;
            EXPECT_TRUE(back == j || back == -1) << back;
        }
        for (int32_t k = 0; k < block->CharCount(); ++k) {
            SCOPED_TRACE(k);
            const int32_t paired = block->chars[size_t(k)]->OrigIndex;
            if (paired < 0) continue;
            ASSERT_LT(paired, editor->CharCount());
            EXPECT_EQ(editor->chars[size_t(paired)]->OrigIndex, k);
        }
    }
}

}  // namespace

// Linking puts the letters' common placement on the text object, whose pivot is the block's
// origin: a text whose origin is not at zero keeps its letters where they stood.
TEST(TextObjects, LinkingAboutTheBlocksOriginKeepsTheLettersInPlace) {
    TOLB_REQUIRE_FONT(kDejaVuSansPath);
    const double turns[] = {0.0, 30.0};
    for (double turn : turns) {
        SCOPED_TRACE(turn);
        TextWorld w;
        TextBlock* block = BlockOf(w.manager.MakeTextObjects("AB", kDejaVuSans, kSize));
        ASSERT_NE(block, nullptr);
        Object* textObject = w.manager.TextObjectOfBlock(*block);
        ASSERT_NE(textObject, nullptr);
        const std::vector<ObjectX*> letters = w.CharObjects(*block);
        ASSERT_EQ(letters.size(), 2u);
        PointerArray chars;
        for (ObjectX* letter : letters) {
            letter->GetLocalTransform().SetRotate(Point3{0.0, 0.0, turn});
            chars.Append(letter);
        }
        block->Origin[0] = 40.0, block->Origin[1] = 25.0, block->Origin[2] = 0.0;
        textObject->GetLocalTransform().SetOrigin(Point3{40.0, 25.0, 0.0});
        block->IsLinked = 0;
        const Matrix4 before = letters[0]->GetWorldMatrix();
        ASSERT_TRUE(w.manager.LinkCharObjects(*block, *textObject, chars));
        const Matrix4 after = letters[0]->GetWorldMatrix();
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(after.m[i][j], before.m[i][j], 1e-9) << i << "," << j;
    }
}

// A letter deleted from the view, then one typed into the edited text: the letters kept keep
// their objects, and only the typed one gets a new object.
TEST(TextObjects, TypingAfterADeletionKeepsTheKeptLettersObjects) {
    TOLB_REQUIRE_FONT(kDejaVuSansPath);
    TextWorld w;
    std::vector<ObjectX*> before;
    TextBlock* block = DeleteTheFirstLetterOfABC(w, before);
    ASSERT_TRUE(block != nullptr && before.size() == 3u);
    TextBlock* editor = block->EditorBlock();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->CharCount(), 2);
    editor->InsertChar(2, 'D', editor->CharAttr(1), false);
    const int32_t objectsBefore = w.scene->ObjectCount();

    TextBlock* saved = TextBlock::TextBlockCopy(*block);
    EXPECT_EQ(w.manager.ApplyTextEdit(*block, *saved, TextEditOptions{}), TextEditResult::Applied);
    w.scene->DeleteMember(saved);

    const std::vector<ObjectX*> after = w.CharObjects(*block);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], before[1]) << "B keeps its object";
    EXPECT_EQ(after[1], before[2]) << "C keeps its object";
    EXPECT_STREQ(after[2]->GetName(), "TextBlock.1 D");
    EXPECT_EQ(w.scene->ObjectCount(), objectsBefore + 1) << "exactly one new object";
}
