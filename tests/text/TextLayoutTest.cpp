/*
 * Checks how text is broken into lines, how the characters are placed and what is asked of a
 * canvas when they are drawn. MonoText builds a block in one monospaced font and lays it out at
 * once, so expected widths are multiples of one cell. The tests then read the line records and
 * character positions, and those that change an attribute's spacing or shift must lay the block
 * out again. For drawing, a canvas that only records its calls takes the place of a real one, and
 * its boxes and glyphs are compared with the positions from the layout.
 */
#include "text/TextLayout.h"

#include "text/TextAttr.h"
#include "text/TextBlock.h"
#include "text/TextChar.h"
#include "scene/SceneX.h"

#include "FreeTypeReference.h"
#include "support/TestFonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A monospaced font makes every advance the same: DejaVu Sans Mono at 72 pixels gives each
// character round(1233 / 2048 x 72) = 43 pixels (checked against FreeType below).
constexpr char kMonoName[] = "DejaVu Sans Mono";
// FreeType opens the font by this path while the layout finds it by name. Both must mean the same
// font, or the two measurements cannot be compared.
constexpr const char* kMonoPath = tolbtest::fonts::kDejaVuSansMono;
// Whole pixels per character, so five characters are 215 wide and not the 217 that rounding their
// summed advances would give.
constexpr int32_t kCell = 43;

// The layout runs inside the constructor, with the wrap width both stored in the block and passed
// to the call. A test that edits the attributes afterwards sees old positions until it lays the
// block out again.
struct MonoText {
    MonoText(const std::string& text, int32_t alignment, int32_t maxWidth) {
        block = new TextBlock(scene, "layout Block");  // the scene owns it
        block->MaxWidth = maxWidth;
        TextAttr* attr = block->AddAttr();
        std::snprintf(attr->Name, sizeof attr->Name, "%s", kMonoName);
        attr->Size = 72.0;
        attr->Alignment = alignment;
        // The index comes from the name, so the name must be set first. UpdateGdiFont follows once
        // name, size and index are all in place.
        attr->Index = TextAttr::FindFont(attr->Name);
        attr->UpdateGdiFont();
        for (char c : text) {
            TextChar* character = block->AddChar();
            character->Char = uint8_t(c);
            character->AttrIndex = 0;
        }
        LayOutTextBlock(*block, block->lines, maxWidth, defaultAttr);
    }
    std::vector<int32_t> FirstChars() const {
        std::vector<int32_t> out;
        for (const TextLineRecord& line : block->lines) out.push_back(line.firstChar);
        return out;
    }
    std::vector<int32_t> Widths() const {
        std::vector<int32_t> out;
        for (const TextLineRecord& line : block->lines) out.push_back(line.width);
        return out;
    }
    const TextChar& Char(int i) const { return *block->chars[size_t(i)]; }

    SceneX scene;
    // Passed to each layout call but given no font, since the texts built through MonoText are
    // never empty and bring their own attribute.
    TextAttr defaultAttr;
    TextBlock* block = nullptr;
};

TEST(TextLayout, MonospacedCellMatchesFreeType) {
    TOLB_REQUIRE_FONT(kMonoPath);
    fttest::FreeTypeFace face(kMonoPath);
    ASSERT_TRUE(face.Ok());
    // The advance is taken in font units, so it is scaled by 72 over the units per em before it is
    // compared with the cell.
    const long advance = face.Load('A').advance;
    EXPECT_EQ(std::lround(double(advance) * 72.0 / face.Face()->units_per_EM), kCell);
    ASSERT_NE(TextAttr::FontEntry(TextAttr::FindFont(kMonoName)), nullptr) << "the font must be installed";
    TextAttr attr;
    std::snprintf(attr.Name, sizeof attr.Name, "%s", kMonoName);
    attr.Index = TextAttr::FindFont(kMonoName);
    attr.UpdateGdiFont();
    EXPECT_EQ(MeasureGlyph('A', attr).width, kCell);
    EXPECT_EQ(MeasureGlyph(' ', attr).width, kCell);
    attr.WidthScale = 50.0;
    // Half of 43 is 21.5, and the integer division expects 21, so scaling must cut the fraction
    // off and not round it.
    EXPECT_EQ(MeasureGlyph('A', attr).width, kCell / 2) << "scaled and truncated";
    // The font count is one past the last valid index, the smallest index that must measure as
    // zero.
    attr.Index = TextAttr::FontCount();
    EXPECT_EQ(MeasureGlyph('A', attr).width, 0) << "an index past the font list measures nothing";
}

struct BreakCase {
    const char* name;
    const char* text;
    // The room is this value less 5. At 5 nothing is left, so every word after the first moves
    // down; the first word of a line stays even when it is too wide, so no empty line appears.
    int32_t maxWidth;
    // A return counts to the line it ends, so "A\rB" starts its second line at 2. The same holds
    // for code 1: in "AB\x01CD" the second line starts at 3.
    std::vector<int32_t> firstChars;
    std::vector<int32_t> widths;
    // True for the first line and for a line after a return, false for one that came from
    // wrapping.
    std::vector<bool> paragraphs;
};

// Wrap test: a word moves down when line width + word width > max width - 5.
const BreakCase kBreakCases[] = {
    {"one line", "AB CD", 525, {0}, {5 * kCell}, {true}},
    {"exact fit stays", "AB CD", 5 * kCell + 5, {0}, {5 * kCell}, {true}},
    {"one pixel more wraps; the blank's advance comes off", "AB CD", 5 * kCell + 4, {0, 3},
     {2 * kCell, 2 * kCell}, {true, false}},
    {"a long word stands alone, unsplit", "AB ABCDEFGHIJ CD", 200, {0, 3, 14},
     {2 * kCell, 10 * kCell, 2 * kCell}, {true, false, false}},
    {"a word wider than the width on line 0", "ABCDEFGHIJ", 100, {0}, {10 * kCell}, {true}},
    {"wrap width 5: every word on its own line", "A B C", 5, {0, 2, 4}, {kCell, kCell, kCell},
     {true, false, false}},
    {"trailing blanks never wrap", "AB    ", 100, {0}, {6 * kCell}, {true}},
    {"return", "A\rB", 525, {0, 2}, {kCell, kCell}, {true, true}},
    {"two returns give an empty line", "A\r\rB", 525, {0, 2, 3}, {kCell, 0, kCell}, {true, true, true}},
    {"text ending with a return", "AB\r", 525, {0, 3}, {2 * kCell, 0}, {true, true}},
    {"blanks before a return come off", "AB  \rC", 525, {0, 5}, {2 * kCell, kCell}, {true, true}},
    {"codes 1 and 10 end words without width", "A\x01" "B\nC", 525, {0}, {3 * kCell}, {true}},
    {"code 10 alone", "\n", 525, {0}, {0}, {true}},
    {"code 1 between wrapped words", "AB\x01" "CD", 3 * kCell + 5, {0, 3}, {2 * kCell, 2 * kCell},
     {true, false}},
};

// For "AB CD" the line "AB " is 129 wide and "CD" 86, together 215. At a width of 220 the room is
// 215 and the word stays. At 219 the room is 214, so "CD" starts a new line at 3 and the first
// line drops its blank's 43 to end at 86.
TEST(TextLayout, LineBreaking) {
    TOLB_REQUIRE_FONT(kMonoPath);
    for (const BreakCase& c : kBreakCases) {
        SCOPED_TRACE(c.name);
        MonoText t(c.text, 0, c.maxWidth);
        EXPECT_EQ(t.FirstChars(), c.firstChars);
        EXPECT_EQ(t.Widths(), c.widths);
        std::vector<bool> paragraphs;
        for (const TextLineRecord& line : t.block->lines) paragraphs.push_back(line.startsParagraph);
        EXPECT_EQ(paragraphs, c.paragraphs);
    }
}

TEST(TextLayout, EmptyBlockHasOneLineOfTheDefaultBlank) {
    TOLB_REQUIRE_FONT(kMonoPath);
    SceneX scene;
    auto* block = new TextBlock(scene, "empty Block");
    TextAttr defaultAttr;
    std::snprintf(defaultAttr.Name, sizeof defaultAttr.Name, "%s", kMonoName);
    defaultAttr.Index = TextAttr::FindFont(kMonoName);
    defaultAttr.Size = 50.0;
    defaultAttr.UpdateGdiFont();
    LayOutTextBlock(*block, block->lines, 525, defaultAttr);
    ASSERT_EQ(block->lines.Count(), 1);
    const GlyphMeasure blank = MeasureGlyph(' ', defaultAttr);
    // Makes sure the font really measured something. Without this, two zero ascents would compare
    // equal and the test would prove nothing.
    ASSERT_GT(blank.ascent, 0);
    EXPECT_EQ(block->lines[0].ascent, blank.ascent);
    EXPECT_EQ(block->lines[0].height, blank.ascent + blank.descent + blank.externalLeading);
    EXPECT_DOUBLE_EQ(block->lines[0].leading, 60.0) << "automatic leading is 1.2 x size";
}

TEST(TextLayout, LeadingOfLines) {
    TOLB_REQUIRE_FONT(kMonoPath);
    MonoText t("A\r\rB", 0, 525);
    // Words keep their leading truncated; a return's line takes the return's own.
    EXPECT_DOUBLE_EQ(t.block->lines[0].leading, 86.0);
    // The full leading is 1.2 x 72 = 86.4. Only the line made by the return alone keeps the
    // fraction, and the fraction is lost again when positions are summed.
    EXPECT_DOUBLE_EQ(t.block->lines[1].leading, 86.4);
    EXPECT_DOUBLE_EQ(t.block->lines[2].leading, 86.0);
    EXPECT_EQ(t.Char(0).CharPosY, 86.0);
    EXPECT_EQ(t.Char(3).CharPosY, 86.0 + 86.0 + 86.0) << "each line adds its own leading, truncated";
    // Counted from the first baseline: 258 less the first line's 86 gives 172. The profile offset
    // of the first character is 0 for the same reason.
    EXPECT_DOUBLE_EQ(t.Char(3).CharBaseY, 258.0 - 86.0);
    EXPECT_DOUBLE_EQ(t.Char(0).ProfileOffset[1], 0.0);
    EXPECT_DOUBLE_EQ(t.Char(0).ProfileScale[0], 72.0);
}

struct PlaceCase {
    const char* name;
    const char* text;
    int32_t alignment;
    // Positions are measured from the middle of this width. For "AB" in 525 the free space is 525
    // - 5 - 86 = 434, so right alignment shifts by 434 and centring by half of it, 217.
    int32_t maxWidth;
    std::vector<double> charPosX;  ///< of every character
    // One entry per line. Justified lines keep 0 because their free space goes between the
    // characters and not in front of the line.
    std::vector<int32_t> xOffsets;
};

// CharPosX = x + 2.5 - W / 2.
const PlaceCase kPlaceCases[] = {
    {"left", "AB", 0, 525, {2.5 - 262.5, 2.5 - 262.5 + 43}, {0}},
    {"centred", "AB", 1, 525, {217 + 2.5 - 262.5, 217 + 43 + 2.5 - 262.5}, {217}},
    {"right", "AB", 2, 525, {434 + 2.5 - 262.5, 434 + 43 + 2.5 - 262.5}, {434}},
    // Line 0 "AB CD" (215) is justified in 260: the blank takes 260 - 215 - 5 = 40 more.
    {"justified except the last line", "AB CD EF", 3, 260,
     {-127.5, -84.5, -41.5, 41.5, 84.5, 127.5, -127.5, -84.5}, {0, 0}},
    {"justified keeps lines that end with a return", "AB CD\rEF", 3, 260,
     {-127.5, -84.5, -41.5, 1.5, 44.5, 87.5, -127.5, -84.5}, {0, 0}},
    // One word alone: forced, the letters share 200 - 86 - 5 = 109.
    {"justified on every line spreads a lone word", "AB", 4, 200, {-97.5, 54.5}, {0}},
    // Shares of 33.5 handed out in whole pixels: 33, then 67 - 33 = 34.
    {"justify hands out whole pixels that add up", "ABC", 4, 201, {-98.0, -98.0 + 76, -98.0 + 153}, {0}},
};

TEST(TextLayout, Placement) {
    TOLB_REQUIRE_FONT(kMonoPath);
    for (const PlaceCase& c : kPlaceCases) {
        SCOPED_TRACE(c.name);
        MonoText t(c.text, c.alignment, c.maxWidth);
        // Stops the case here on a wrong count, since the loop below would otherwise read past the
        // expected values.
        ASSERT_EQ(t.block->CharCount(), int32_t(c.charPosX.size()));
        for (int i = 0; i < t.block->CharCount(); ++i) {
            SCOPED_TRACE(i);
            // In the "ABC" case "B" lies at 43 + 33 = 76 and "C" at 86 + 67 = 153. Cutting each
            // share of 33.5 on its own would give 66 and leave the line a pixel short.
            EXPECT_DOUBLE_EQ(t.Char(i).CharPosX, c.charPosX[size_t(i)]);
            EXPECT_DOUBLE_EQ(t.Char(i).ProfileOffset[0], c.charPosX[size_t(i)]);
        }
        std::vector<int32_t> offsets;
        for (const TextLineRecord& line : t.block->lines) offsets.push_back(line.xOffset);
        EXPECT_EQ(offsets, c.xOffsets);
    }
}

TEST(TextLayout, BaseShiftRaisesTheCharacter) {
    TOLB_REQUIRE_FONT(kMonoPath);
    MonoText t("AB", 0, 525);
    t.block->attrs[0]->BaseShift = 50.0;
    // The shift was set after the constructor's layout, so the positions have to be worked out
    // again.
    LayOutTextBlock(*t.block, t.block->lines, 525, t.defaultAttr);
    const int32_t height = t.block->lines[0].height;
    const double shift = height * 0.5;
    // BaseShift is a percentage of the line height. With a height of 85, for example, the shift is
    // 42.5, 86 - 42.5 is cut to 43, and CharBaseShift becomes 43, the distance really moved.
    EXPECT_DOUBLE_EQ(t.Char(0).CharPosY, double(int32_t(86 - shift)));
    EXPECT_DOUBLE_EQ(t.Char(0).CharBaseShift, 86 - double(int32_t(86 - shift)));
}

TEST(TextLayout, SpacingAndKerningAreThousandthsOfTheEm) {
    TOLB_REQUIRE_FONT(kMonoPath);
    MonoText t("AB", 0, 525);
    // A fixed em of 50 makes the sums independent of the font: spacing adds 100 x 50 / 1000 = 5
    // and kerning takes off 40 x 50 / 1000 = 2, so 43 becomes 46.
    t.block->attrs[0]->EmWidth = 50;
    t.block->attrs[0]->Spacing = 100.0;
    t.block->attrs[0]->Kerning = -40.0;
    LayOutTextBlock(*t.block, t.block->lines, 525, t.defaultAttr);
    EXPECT_DOUBLE_EQ(t.Char(0).CharWidth, 43 + 5 - 2);
    EXPECT_DOUBLE_EQ(t.Char(1).CharPosX - t.Char(0).CharPosX, 46.0);
}

}  // namespace

namespace {

// Writes down what the layout asks of its canvas.
class RecordingCanvas : public TextCanvas {
public:
    struct Fill {
        int32_t left, top, right, bottom;
        TextColour colour;
    };
    struct Glyph {
        uint16_t code;
        TextGlyphBox box;
        TextColour colour;
    };
    void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, TextColour colour) override {
        fills.push_back(Fill{left, top, right, bottom, colour});
        order.push_back('F');
    }
    void DrawGlyph(uint16_t code, const TextAttr&, const TextGlyphBox& box, TextColour colour) override {
        glyphs.push_back(Glyph{code, box, colour});
        order.push_back('G');
    }
    std::vector<Fill> fills;
    std::vector<Glyph> glyphs;
    // One letter per call, F for a box and G for a glyph. The two vectors alone could not show
    // whether a box was drawn before or after a glyph.
    std::string order;
};

TEST(TextLayoutDrawing, GlyphsAtTheirPlacesAfterTheSelection) {
    // "ab cd" over two lines of a narrow wrap width, then a return and "e".
    MonoText t("ab cd\re", 0, 3 * kCell);
    ASSERT_EQ(t.FirstChars(), (std::vector<int32_t>{0, 3, 6}));
    RecordingCanvas canvas;
    TextDrawing drawing;
    drawing.canvas = &canvas;
    drawing.originY = 7;
    drawing.scrollX = 3;
    drawing.scrollY = 11;
    drawing.selStart = 1;
    drawing.selLength = 5;  // "b cd" and the return
    // Uses the line breaks the constructor left in the block, so it must be given the same wrap
    // width.
    PlaceAndDrawChars(*t.block, t.block->lines, 3 * kCell, t.defaultAttr, &drawing);

    // Selection boxes come first: every selected character but the return.
    EXPECT_EQ(canvas.order, "FFFF" + std::string(6, 'G')) << "the return is neither boxed nor drawn";
    const TextLineRecord& first = t.block->lines[0];
    const TextLineRecord& second = t.block->lines[1];
    // Scrolling moves the picture back by 3 and the margin moves it in. Vertically the origin's 7
    // is added to the scroll of -11, which leaves the margin less 4.
    const int32_t dx = TextDrawing::kMargin - 3;
    const int32_t dy = TextDrawing::kMargin - 11 + 7;
    const RecordingCanvas::Fill& b = canvas.fills[0];
    EXPECT_EQ(b.left, kCell + dx);
    // The box is one pixel wider than the advance, 44 for a cell of 43, so neighbouring boxes
    // overlap and leave no gap.
    EXPECT_EQ(b.right - b.left, kCell + 1);
    EXPECT_EQ(b.top, int32_t(t.Char(1).CharPosY) + dy - first.ascent);
    EXPECT_EQ(b.bottom - b.top, first.height);
    EXPECT_EQ(canvas.fills[2].left, dx) << "'c' starts the second line";
    EXPECT_EQ(canvas.fills[2].top, int32_t(t.Char(3).CharPosY) + dy - second.ascent);

    // Glyphs: at the pen, the box of the font around the baseline, in black.
    const std::string drawn = {char(canvas.glyphs[0].code), char(canvas.glyphs[1].code), char(canvas.glyphs[2].code),
                               char(canvas.glyphs[3].code), char(canvas.glyphs[4].code), char(canvas.glyphs[5].code)};
    // The blank is drawn as a glyph but the return is not, so from there on the glyph index falls
    // behind the character index: 'e' is glyph 5 but character 6.
    EXPECT_EQ(drawn, "ab cde");
    const GlyphMeasure font = MeasureGlyph('a', *t.block->attrs[0]);
    for (size_t g = 0; g < canvas.glyphs.size(); ++g) {
        SCOPED_TRACE(g);
        const RecordingCanvas::Glyph& glyph = canvas.glyphs[g];
        EXPECT_EQ(glyph.box.baseline - glyph.box.top, font.ascent);
        EXPECT_EQ(glyph.box.bottom - glyph.box.baseline, font.descent);
        // The width of the box comes from the font's widest character, not from the advance of the
        // glyph inside it.
        EXPECT_EQ(glyph.box.right - glyph.box.left, font.maxCharWidth);
        EXPECT_EQ(glyph.colour, TextDrawing::kText);
    }
    EXPECT_EQ(canvas.glyphs[1].box.left, kCell + dx);
    EXPECT_EQ(canvas.glyphs[5].box.left, dx) << "'e' starts the third line";
    EXPECT_EQ(canvas.glyphs[5].box.baseline, int32_t(t.Char(6).CharPosY) + dy);
}

TEST(TextLayoutDrawing, ColoursOfInactiveTextAndVariables) {
    struct Case {
        const char* name;
        bool active;
        bool variable;
        TextColour colour;
    };
    const Case kCases[] = {{"active", true, false, TextDrawing::kText},
                           {"inactive", false, false, TextDrawing::kInactiveText},
                           {"variable", true, true, TextDrawing::kVariableText},
                           {"variable, inactive", false, true, TextDrawing::kVariableText}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MonoText t("xy", 0, 400);
        // Only the second character is flagged. The first one shows the plain colour of the same
        // state, and the last case shows that the variable colour wins over the inactive one.
        t.block->chars[1]->varFlag = c.variable;
        RecordingCanvas canvas;
        TextDrawing drawing;
        drawing.canvas = &canvas;
        drawing.active = c.active;
        // Given a drawing, the layout call also draws. Two glyphs for two characters means that it
        // does so just once.
        LayOutTextBlock(*t.block, t.block->lines, 400, t.defaultAttr, &drawing);
        ASSERT_EQ(canvas.glyphs.size(), 2u);
        EXPECT_EQ(canvas.glyphs[0].colour, c.active ? TextDrawing::kText : TextDrawing::kInactiveText);
        EXPECT_EQ(canvas.glyphs[1].colour, c.colour);
        EXPECT_TRUE(canvas.fills.empty()) << "nothing selected";
    }
}

TEST(TextLayoutDrawing, WithoutACanvasNothingIsDrawnAndPlacesAreTheSame) {
    MonoText t("a b", 1, 300);
    const double x = t.Char(2).CharPosX;
    TextDrawing drawing;  // no canvas
    // The selection is set although there is no canvas, so the code for the boxes must also cope
    // with a missing one.
    drawing.selLength = 3;
    LayOutTextBlock(*t.block, t.block->lines, 300, t.defaultAttr, &drawing);
    EXPECT_EQ(t.Char(2).CharPosX, x);
    // A selection past the end and a character without a font are passed over safely.
    RecordingCanvas canvas;
    drawing.canvas = &canvas;
    drawing.selStart = 2;
    drawing.selLength = 50;
    t.block->attrs[0]->Index = TextAttr::FontCount();
    // Only places and draws, so the lines measured while the font was still valid are kept. Of the
    // 50 selected characters just the one at index 2 exists, which gives one box, and the index
    // past the font list gives no glyph.
    PlaceAndDrawChars(*t.block, t.block->lines, 300, t.defaultAttr, &drawing);
    EXPECT_EQ(canvas.fills.size(), 1u);
    EXPECT_TRUE(canvas.glyphs.empty());
}

}  // namespace
