/*
 * Checks how raw glyph records become outlines and metrics measured in ems, and how fonts are
 * loaded, copied, stored in scene text and listed by the catalog. The hand-made cases fill a
 * Font's raw glyph store directly, set its kind and units per em, and then call ConvertGlyphs,
 * which files the results in slots looked up by character code. The loading cases let the
 * constructor run the same path on installed font files and judge the converted result. Several
 * cases depend on order: a code list is prepared before the store is sized from it, and storage is
 * released before a later font can reuse it.
 */
#include "text/Font.h"

#include "support/SceneTextStream.h"

#include "platform/FontCatalog.h"
#include "support/TestFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

using tolbrane::CodeList;
using tolbrane::Font;
using tolbrane::GlyphPoint;
using tolbrane::GlyphRecord;

using tolbtest::fonts::kDejaVuSans;
using tolbtest::fonts::kLiberationSans;
using tolbtest::fonts::kNimbusSansOtf;
using tolbtest::fonts::kNimbusSansT1;

namespace {

// Coordinates are in font units; an off-curve point is a control point, and the font's kind
// decides whether a run of them is read as quadratic or cubic.
struct RawPoint {
    int x;
    int y;
    bool on;
};

/// A font of the given kind holding one raw glyph for code 65, then converted.
void ConvertOne(Font& font, int32_t kind, const std::vector<RawPoint>& points, int32_t unitsPerEm = 1000) {
    // Kind and units per em have to be in place before ConvertGlyphs, which uses both: with the
    // default of 1000 units a coordinate of 500 comes out as 0.5 em.
    font.fileKind = kind;
    font.unitsPerEm = unitsPerEm;
    font.glyphStore.StartContour();
    for (const RawPoint& p : points) font.glyphStore.AddPoint(GlyphPoint{p.x, p.y, p.on});
    font.AddGlyph(65, 0, 1);
    // A failed ASSERT returns from this helper alone, so the calling test carries on with whatever
    // the font then holds.
    ASSERT_EQ(font.ConvertGlyphs(), 0);
}

// Copies the list into a standard vector, so that one EXPECT_EQ compares length and order together
// and prints both sides when they differ.
std::vector<uint16_t> ToVector(const CodeList& list) {
    return std::vector<uint16_t>(list.begin(), list.end());
}

}  // namespace

// ---- Code lists and look-ups ----------------------------------------------------------

TEST(FontCodeList, GainsTheLetterMInOrder) {
    // The code 77 goes in at its ascending place: after 66, before 90, or alone in an empty list.
    // A list that already holds it, such as 60, 77, 80, stays as it is, with no second entry.
    struct Case {
        std::vector<uint16_t> in;
        std::vector<uint16_t> out;
    };
    const Case cases[] = {
        {{65, 66}, {65, 66, 77}},
        {{90, 120}, {77, 90, 120}},
        {{}, {77}},
        {{60, 77, 80}, {60, 77, 80}},
        // Codes above 127 stay the text's own codes: each keeps a slot of its own.
        {{138, 154, 233}, {77, 138, 154, 233}},
    };
    for (const Case& c : cases) {
        CodeList list;
        for (uint16_t code : c.in) list.Append(code);
        Font::PrepareCodeList(list);
        EXPECT_EQ(ToVector(list), c.out);
    }
}

TEST(FontLookups, SlotsOfCodes) {
    Font font;
    CodeList list;
    for (uint16_t code : {65, 233, 246, 154}) list.Append(code);
    // Preparing the list first makes it grow from four codes to five, so the count passed to
    // InitGlyphStore below already has room for 77.
    Font::PrepareCodeList(list);
    font.InitGlyphStore(list.Count(), &list);
    font.fileKind = Font::kTrueType;
    font.unitsPerEm = 2048;
    // The records come in a different order from the list, with 77 last, so the right advances
    // show that a record is placed by its code and not by its position. Dividing by 2048 units
    // turns 1024 into 0.5 and 512 into 0.25.
    const int32_t advances[][2] = {{65, 1024}, {233, 512}, {246, 600}, {154, 700}, {77, 1700}};
    for (const auto& [code, advance] : advances) {
        GlyphRecord record;
        record.code = code;
        record.advanceWidth = advance;
        font.glyphs.Append(record);
    }
    ASSERT_EQ(font.ConvertGlyphs(), 0);
    struct Case {
        uint16_t code;
        float advance;
    };
    // o-dieresis (246) and s-caron (154) shared one slot under the old Mac OS Roman keys.
    const Case cases[] = {{65, 0.5f}, {233, 0.25f}, {246, 600.0f / 2048}, {154, 700.0f / 2048}, {66, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_FLOAT_EQ(font.Advance(c.code), c.advance);
    }
    EXPECT_EQ(font.SlotForCode(66, true), -1);
    // Compares addresses, not contents: a code without a slot gets a reference to the first
    // outline, so callers that must tell the two apart have to ask SlotForCode, which gives -1.
    EXPECT_EQ(&font.GlyphOutline(66), &font.outlines[0]);
    // Conversion uses up the raw records; after it succeeds, the outlines and metrics are what
    // remains.
    EXPECT_TRUE(font.glyphs.IsEmpty());
}

// A record whose code has no slot is dropped without failing the conversion, so one stray glyph
// does not cost the font its other glyphs.
TEST(FontLookups, CodesWithoutASlotAreSkipped) {
    Font font;
    font.fileKind = Font::kTrueType;
    GlyphRecord record;
    record.code = 300;
    record.advanceWidth = 1000;
    font.glyphs.Append(record);
    ASSERT_EQ(font.ConvertGlyphs(), 0);
    EXPECT_EQ(font.Advance(300), 0.0f);
    // Looks through the whole array because the value could have landed under another code: 300
    // cut down to one byte would be 44, for example.
    for (int32_t i = 0; i < font.advances.Count(); ++i) EXPECT_EQ(font.advances[i], 0.0f);
}

TEST(FontLookups, FileKindsByExtension) {
    struct Case {
        const char* file;
        bool type1;
        bool trueType;
        const char* extension;
    };
    // Matching ignores case but needs the whole last extension: ".ttfx" is not taken for ".ttf",
    // and "x.ttf.bak" counts as ".bak". The extension is returned with its dot and its original
    // case, and is empty when the name has none.
    const Case cases[] = {{"a/b/Font.PFB", true, false, ".PFB"}, {"x.pfa", true, false, ".pfa"},
                          {"x.ttf", false, true, ".ttf"},        {"x.OTF", false, true, ".OTF"},
                          {"x.ttc", false, true, ".ttc"},        {"x.ttf.bak", false, false, ".bak"},
                          {"no-extension", false, false, ""},    {"x.ttfx", false, false, ".ttfx"},
                          {"urw/NimbusSans-Regular.t1", true, false, ".t1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(Font::IsType1FontFile(c.file), c.type1);
        EXPECT_EQ(Font::IsTrueTypeFontFile(c.file), c.trueType);
        EXPECT_EQ(std::string(Font::FontFileExtension(c.file).View()), c.extension);
    }
}

// ---- Conversion to outlines -----------------------------------------------------------

TEST(FontConversion, CurveStructure) {
    // Each case lists raw points and the curves they must become. Neighbouring curves share their
    // joint, so the seven Type 1 points make two four-point cubics that both use point 3. The six
    // OpenType points of the last case make a line, two cubics from the split run, and a closing
    // line, hence the counts 2, 4, 4, 2.
    struct Case {
        const char* name;
        int32_t kind;
        std::vector<RawPoint> points;
        std::vector<int16_t> curveTypes;
        std::vector<int32_t> pointCounts;
    };
    const Case cases[] = {
        {"four on-curve points: one closed polyline",
         Font::kTrueType,
         {{0, 0, true}, {500, 0, true}, {500, 500, true}, {0, 0, true}},
         {Curve2::Linear},
         {4}},
        {"Type 1: two cubic segments",
         Font::kType1,
         {{0, 0, true},
          {0, 100, false},
          {100, 200, false},
          {200, 200, true},
          {300, 100, false},
          {100, -100, false},
          {0, 0, true}},
         {Curve2::Bezier, Curve2::Bezier},
         {4, 4}},
        {"TrueType: two control points give two quadratics, made cubic",
         Font::kTrueType,
         {{0, 0, true}, {100, 0, false}, {100, 100, false}, {0, 0, true}},
         {Curve2::Bezier, Curve2::Bezier},
         {4, 4}},
        {"OpenType: a cubic run ending at point 3 stays one cubic",
         Font::kOpenType,
         {{0, 0, true},
          {0, 100, false},
          {100, 100, false},
          {100, 0, true},
          {50, -50, false},
          {0, -50, false},
          {0, 0, true}},
         {Curve2::Bezier, Curve2::Bezier},
         {4, 4}},
        {"TrueType: the same points are quadratic runs",
         Font::kTrueType,
         {{0, 0, true},
          {0, 100, false},
          {100, 100, false},
          {100, 0, true},
          {50, -50, false},
          {0, -50, false},
          {0, 0, true}},
         {Curve2::Bezier, Curve2::Bezier, Curve2::Bezier, Curve2::Bezier},
         {4, 4, 4, 4}},
        {"OpenType: a run ending at point 4 is split as quadratics",
         Font::kOpenType,
         {{0, 0, true}, {10, 0, true}, {10, 100, false}, {110, 100, false}, {110, 0, true}, {0, 0, true}},
         {Curve2::Linear, Curve2::Bezier, Curve2::Bezier, Curve2::Linear},
         {2, 4, 4, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Font font;
        ConvertOne(font, c.kind, c.points);
        const InputProfile2& outline = font.GlyphOutline(65);
        ASSERT_EQ(outline.outlines.Count(), 1);
        const CompositeCurve2& contour = outline.outlines[0];
        // Compares the lowest bit alone, so other bits set in the value do not fail the case.
        EXPECT_EQ(contour.closed & 1, 1);
        // Has to stop the test on a mismatch, because the loop below indexes the expected types
        // and point counts by the contour's own curve number.
        ASSERT_EQ(contour.curves.Count(), int32_t(c.curveTypes.size()));
        for (int32_t i = 0; i < contour.curves.Count(); ++i) {
            SCOPED_TRACE("curve " + std::to_string(i));
            EXPECT_EQ(contour.curves[i].type, c.curveTypes[size_t(i)]);
            EXPECT_EQ(contour.curves[i].PointCount(), c.pointCounts[size_t(i)]);
            // Consecutive curves meet end to start.
            if (i > 0) {
                const CurvePoint& end = contour.curves[i - 1].PointAt(contour.curves[i - 1].PointCount() - 1);
                EXPECT_NEAR(contour.curves[i].PointAt(0).x, end.x, 1e-9);
                EXPECT_NEAR(contour.curves[i].PointAt(0).y, end.y, 1e-9);
            }
        }
        // With a single curve the loop above has no joint to check, so the curve itself must
        // report that it is closed.
        if (contour.curves.Count() == 1) {
            EXPECT_TRUE(contour.curves[0].IsClosed());
        }
    }
}

TEST(FontConversion, QuadraticsBecomeCubicsThroughTheImpliedMidpoint) {
    // on (0,0), control (100,0), control (100,100), back to (0,0), in a 1000-unit font:
    // the implied on-curve point is (100,50); each quadratic (P0, C, P2) becomes the
    // cubic (P0, P0 + 2/3 (C - P0), P2 + 2/3 (C - P2), P2).
    Font font;
    ConvertOne(font, Font::kTrueType, {{0, 0, true}, {100, 0, false}, {100, 100, false}, {0, 0, true}});
    const CompositeCurve2& contour = font.GlyphOutline(65).outlines[0];
    ASSERT_EQ(contour.curves.Count(), 2);
    // Values are in ems, so control (100,0) is (0.1, 0). The first handle is 2/3 of the way from
    // (0,0) to it, x = 0.2/3. The second starts at the implied point (0.1, 0.05) and goes 2/3 of
    // the way back to the control, y = 0.05 - 0.1/3 = 0.05/3.
    const double expected[2][4][2] = {
        {{0, 0}, {0.2 / 3, 0}, {0.1, 0.05 / 3}, {0.1, 0.05}},
        {{0.1, 0.05}, {0.1, 0.05 + 0.1 / 3}, {0.2 / 3, 0.2 / 3}, {0, 0}},
    };
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(std::to_string(c) + "/" + std::to_string(i));
            // Points pass through single precision on the way.
            EXPECT_NEAR(contour.curves[c].PointAt(i).x, expected[c][i][0], 1e-6);
            EXPECT_NEAR(contour.curves[c].PointAt(i).y, expected[c][i][1], 1e-6);
        }
}

// With no on-curve point to start from, the contour begins halfway between (0,0) and (100,0), at
// (50,0) or 0.05 em. Three curves follow: a quadratic through (100,0) to (100,100), a straight
// line to (0,100), and a quadratic through (0,0) back to the midpoint.
TEST(FontConversion, ContourStartingWithTwoControlPointsStartsAndEndsAtTheirMidpoint) {
    Font font;
    ConvertOne(font, Font::kTrueType,
               {{0, 0, false}, {100, 0, false}, {100, 100, true}, {0, 100, true}, {0, 0, false}});
    const CompositeCurve2& contour = font.GlyphOutline(65).outlines[0];
    ASSERT_EQ(contour.curves.Count(), 3);
    EXPECT_NEAR(contour.curves[0].PointAt(0).x, 0.05, 1e-6);
    EXPECT_NEAR(contour.curves[0].PointAt(0).y, 0.0, 1e-6);
    const Curve2& last = contour.curves.Last();
    EXPECT_NEAR(last.PointAt(last.PointCount() - 1).x, 0.05, 1e-6);
    EXPECT_NEAR(last.PointAt(last.PointCount() - 1).y, 0.0, 1e-6);
    EXPECT_EQ(contour.curves[1].type, Curve2::Linear);
}

TEST(FontConversion, MetricsInEms) {
    Font font;
    font.fileKind = Font::kTrueType;
    font.unitsPerEm = 2048;
    GlyphRecord record;
    record.code = 65;
    record.advanceWidth = 1024;
    record.leftSideBearing = -256;
    // No code list was given here, and code 65 still finds a slot in the font's default store.
    font.glyphs.Append(record);
    ASSERT_EQ(font.ConvertGlyphs(), 0);
    EXPECT_FLOAT_EQ(font.Advance(65), 0.5f);
    // A negative bearing keeps its sign: -256 / 2048 = -0.125.
    EXPECT_FLOAT_EQ(font.LeftSideBearing(65), -0.125f);
}

TEST(FontConversion, FailedLoadConvertsNothing) {
    Font font;
    font.fileKind = Font::kTrueType;
    GlyphRecord record;
    record.code = 65;
    record.advanceWidth = 1000;
    font.glyphs.Append(record);
    // The record is already stored, so there is something to convert; the error code alone makes
    // ConvertGlyphs return -1. It does so before touching anything: the raw record stays and the
    // advance remains 0.
    font.errorCode = 1;
    EXPECT_EQ(font.ConvertGlyphs(), -1);
    EXPECT_EQ(font.glyphs.Count(), 1);
    EXPECT_EQ(font.Advance(65), 0.0f);
}

// ---- Loading -------------------------------------------------------------------------

TEST(FontLoading, RealFontsInEms) {
    TOLB_REQUIRE_FONT(kDejaVuSans);
    // DejaVu Sans: 2048 units per em, 'M' advances 1767 units (the font's 'hmtx').
    CodeList list;
    list.Append(65);
    Font font(false, Font::kTrueType, "DejaVu Sans", kDejaVuSans,
              &list);
    ASSERT_EQ(font.errorCode, 0);
    // The list is both input and output: loading adds 77 to the caller's own list, which is why
    // its advance can be asked for below although only 65 was requested.
    EXPECT_EQ(ToVector(list), (std::vector<uint16_t>{65, 77}));
    EXPECT_EQ(font.unitsPerEm, 2048);
    EXPECT_NEAR(font.Advance(77), 1767.0 / 2048, 1e-6);
    EXPECT_EQ(font.GlyphOutline(65).outlines.Count(), 2);  // 'A' has its outer contour and the hole
    // The constructor has already run the conversion, so a loaded font holds no raw glyphs and
    // needs no further ConvertGlyphs call.
    EXPECT_TRUE(font.glyphs.IsEmpty());
}

// A quadratic piece made cubic gets two handles; typed as anchors they were retyped by the
// normalisation every load runs, so each save and load changed every TrueType glyph.
TEST(FontLoading, ConvertedOutlinesAreStableUnderNormalisation) {
    TOLB_REQUIRE_FONT(kDejaVuSans);
    CodeList list;
    for (uint16_t code : {97, 103, 83, 38}) list.Append(code);  // a g S &
    Font font(false, Font::kTrueType, "DejaVu Sans", kDejaVuSans,
              &list);
    ASSERT_EQ(font.errorCode, 0);
    for (uint16_t code : {97, 103, 83, 38}) {
        SCOPED_TRACE(code);
        const InputProfile2& converted = font.GlyphOutline(code);
        int32_t handles = 0;
        for (const CompositeCurve2& outline : converted.outlines) {
            for (const Curve2& curve : outline.curves) {
                // Points 0 and 3 of a four-point cubic are its ends and points 1 and 2 its
                // handles; straight pieces have no handles to check.
                if (curve.type != Curve2::Bezier || curve.PointCount() != 4) continue;
                EXPECT_NE(curve.PointAt(1).pType, CurvePoint::ANCHOR);
                EXPECT_NE(curve.PointAt(2).pType, CurvePoint::ANCHOR);
                ++handles;
            }
        }
        // Without this count the type checks above would pass for a glyph that had no cubic at
        // all.
        EXPECT_GT(handles, 0);
        // Normalises a copy, so the font's own outline stays untouched as the value to compare
        // with.
        InputProfile2 again = converted;
        again.NormalizeHandles();
        EXPECT_TRUE(again.Equals(converted));
    }
}

TEST(FontLoading, FailuresAreReported) {
    TOLB_REQUIRE_FONT(kDejaVuSans);
    struct Case {
        const char* name;
        int32_t kind;
        const char* path;
        int32_t errorCode;
    };
    // Error code 0 alone does not prove that glyphs were read: kind 7 is given a real font file
    // and still ends with no error and an empty outline.
    const Case cases[] = {
        {"missing file", Font::kTrueType, "/nonexistent/font.ttf", 1},
        {"not a font", Font::kOpenType, "/etc/hostname", 1},
        {"unknown kind: no reader, no error code", 7, kDejaVuSans, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Font font(false, c.kind, "x", c.path, nullptr);
        EXPECT_EQ(font.errorCode, c.errorCode);
        // Without a code list the font gets 256 slots even when loading fails, so look-ups by code
        // still have somewhere to land and find empty outlines.
        EXPECT_EQ(font.outlines.Count(), 256);
        EXPECT_EQ(font.GlyphOutline(65).outlines.Count(), 0);
    }
}

TEST(FontLoading, AssignCopiesOutlinesButNotRawGlyphs) {
    TOLB_REQUIRE_FONT(kDejaVuSans);
    Font loaded(false, Font::kTrueType, "DejaVu Sans", kDejaVuSans,
                nullptr);
    Font copy;
    GlyphRecord stray;
    // Gives the target something to lose: the empty list after Assign shows that records held
    // before the copy are discarded.
    copy.glyphs.Append(stray);
    copy.Assign(loaded);
    EXPECT_TRUE(copy.glyphs.IsEmpty());
    EXPECT_EQ(copy.fileKind, Font::kTrueType);
    EXPECT_STREQ(copy.name, "DejaVu Sans");
    EXPECT_EQ(copy.GlyphOutline(65).outlines.Count(), 2);
    EXPECT_FLOAT_EQ(copy.Advance(77), loaded.Advance(77));
}

// A loaded font's outlines keep their curves and points in storage the font lends them:
// copies taken out of the font outlive it, an outline edited in place outgrows its lent
// room, and a font loaded over or assigned over lets go of it (the sanitizers report any
// later use of the storage).
TEST(FontLoading, OutlinesOutgrowAndOutliveTheFontsStorage) {
    TOLB_REQUIRE_FONT(kDejaVuSans);
    CodeList list;
    for (uint16_t code : {65, 66, 103}) list.Append(code);
    // Declared outside the block below so that both copies outlive the font they are taken from.
    InputProfile2 kept;
    InputProfile2 reference;
    {
        Font font(false, Font::kTrueType, "DejaVu Sans", kDejaVuSans, &list);
        ASSERT_EQ(font.errorCode, 0);
        kept = font.GlyphOutline(66);
        reference = font.GlyphOutline(66);

        // Reaches the stored outline through its slot, because the edits below must hit the font's
        // own lent storage and not a copy.
        InputProfile2& edited = font.outlines[font.SlotForCode(103, false)];
        ASSERT_GT(edited.outlines.Count(), 0);
        Curve2Array& curves = edited.outlines[0].curves;
        const int32_t curveCount = curves.Count();
        Curve2& first = curves[0];
        const int32_t pointCount = first.PointCount();
        // Growing the first curve's points comes first, so that the curve copies and then the
        // outline copies made below carry the extra 40 points along.
        for (int32_t i = 0; i < 40; ++i) first.AppendPoint(double(i), 1.0);
        // The argument is an element of the array being grown, so Append has to cope with its
        // source moving. The reference to the first curve may be stale afterwards, and the checks
        // below index from the outline again.
        for (int32_t i = 0; i < 40; ++i) curves.Append(curves[0]);
        const int32_t outlineCount = edited.outlines.Count();
        for (int32_t i = 0; i < 5; ++i) edited.outlines.Append(edited.outlines[0]);
        ASSERT_EQ(edited.outlines.Count(), outlineCount + 5);
        EXPECT_EQ(edited.outlines[outlineCount + 4].curves.Count(), curveCount + 40);
        EXPECT_EQ(edited.outlines[0].curves[curveCount + 39].PointCount(), pointCount + 40);
        // The last of the 40 added points was made with i = 39 and sits at index pointCount + 39,
        // so its x shows that the points survived the move in order.
        EXPECT_EQ(edited.outlines[0].curves[0].PointAt(pointCount + 39).x, 39.0);

        Font other(false, Font::kTrueType, "DejaVu Sans", kDejaVuSans, &list);
        other.Assign(font);  // over a loaded font
        EXPECT_TRUE(other.GlyphOutline(66).Equals(reference));
        font.InitGlyphStore(3, &list);  // as a font read back from a scene is
        EXPECT_EQ(font.GlyphOutline(66).outlines.Count(), 0);
        // The edited outline is still complete in the second font after the first one has been
        // reset, so Assign must have left it with contents of its own.
        EXPECT_EQ(other.GlyphOutline(103).outlines.Count(), outlineCount + 5);
    }
    ASSERT_GT(kept.outlines.Count(), 0);
    EXPECT_TRUE(kept.Equals(reference));
    // Both fonts are gone here; appending shows that the copy can still grow, which needs storage
    // that it does not share with them.
    kept.outlines[0].curves[0].AppendPoint(1.0, 2.0);
}

// The point slots a font lends its curves are reused from earlier loads without being
// cleared first. Every slot a later font shows, a point or a spare slot past a curve's
// count, must read as fresh array storage would (a default point's fields, zeros past the
// count), whatever an earlier font left there: every slot the earlier font had is
// overwritten before it goes, and the later font must have been lent some of them.
TEST(FontLoading, PointSlotsShowNothingAnEarlierLoadLeft) {
    struct Case {
        const char* name;
        const char* file;
        int32_t kind;
    };
    const Case kCases[] = {
        {"TrueType", kDejaVuSans, Font::kTrueType},
        {"CFF", kNimbusSansOtf, Font::kOpenType},
        {"Type 1", kNimbusSansT1, Font::kType1},
    };
    // Calls use(points) for every point list of the font that borrows its storage.
    auto forEachBorrowed = [](Font& font, auto use) {
        for (InputProfile2& profile : font.outlines) {
            for (CompositeCurve2& outline : profile.outlines) {
                for (Curve2& curve : outline.curves) {
                    if (curve.points.BorrowsStorage()) use(curve.points);
                }
            }
        }
    };
    using Range = std::pair<const CurvePoint*, const CurvePoint*>;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TOLB_REQUIRE_FONT(c.file);
        CodeList list;
        for (uint16_t code = 0x21; code <= 0xFF; ++code) list.Append(code);
        // Address ranges of the slots overwritten below. The font they belonged to is destroyed
        // before they are used, so they may be compared but not read through.
        std::vector<Range> dirtied;
        {
            Font earlier(false, c.kind, "", c.file, &list);
            ASSERT_EQ(earlier.errorCode, 0);
            forEachBorrowed(earlier, [&](CurvePointArray& points) {
                // Fills up to the capacity and not just the count, so the spare slots past a
                // curve's last point are marked as well.
                std::memset(static_cast<void*>(points.Data()), 0xA5, size_t(points.Capacity()) * sizeof(CurvePoint));
                dirtied.emplace_back(points.Data(), points.Data() + points.Capacity());
            });
        }
        // Sorted by start address, as the binary search below requires.
        std::sort(dirtied.begin(), dirtied.end());
        auto wasDirtied = [&](const CurvePoint* slot) {
            // Finds the first range that starts after the slot, then tests the one before it. With
            // ranges 100 to 104 and 110 to 112, ends excluded, slot 111 falls in the second, slot
            // 105 lies past the end of the first, and slot 99 has no range before it.
            auto after = std::upper_bound(dirtied.begin(), dirtied.end(), Range{slot, nullptr},
                                          [](const Range& a, const Range& b) { return a.first < b.first; });
            return after != dirtied.begin() && slot < std::prev(after)->second;
        };
        Font font(false, c.kind, "", c.file, &list);
        ASSERT_EQ(font.errorCode, 0);
        int32_t reused = 0;
        int32_t dirty = 0;
        forEachBorrowed(font, [&](CurvePointArray& points) {
            for (int32_t i = 0; i < points.Capacity(); ++i) reused += wasDirtied(points.Data() + i) ? 1 : 0;
            for (const CurvePoint& p : points) {
                // Checks the fields that conversion should leave at their defaults, and that the
                // type is a known one. The coordinates are left out, since they belong to the
                // glyph.
                dirty += p.pType < CurvePoint::ANCHOR || p.pType > CurvePoint::HANDLE_BROKEN || p.selected != 0 ||
                         p.pCornerType != CurvePoint::NONE || p.pCornerRadius != 0.0 ||
                         p.pPointTightness != CurvePoint::kDefaultTightness;
            }
            const auto* bytes = reinterpret_cast<const unsigned char*>(points.Data() + points.Count());
            const size_t size = size_t(points.Capacity() - points.Count()) * sizeof(CurvePoint);
            // Goes byte by byte, so leftovers in any field or padding of a spare slot are counted.
            // It must run before the Resize below, which may write to those slots.
            for (size_t i = 0; i < size; ++i) dirty += bytes[i] != 0 ? 1 : 0;
            const int32_t count = points.Count();
            // Growing to exactly the capacity brings the spare slots into view without outgrowing
            // the lent room. The old count is saved first because Resize changes it.
            points.Resize(points.Capacity());
            for (int32_t i = count; i < points.Count(); ++i) dirty += points[i].x != 0.0 || points[i].pType != 0;
        });
        // If no slot had been used again, finding nothing dirty would prove nothing.
        EXPECT_GT(reused, 0);
        EXPECT_EQ(dirty, 0);
    }
}

// ---- Scene text ----------------------------------------------------------------------

TEST(FontSceneText, WritesAndReadsItsBlock) {
    Font font;
    std::snprintf(font.name, sizeof font.name, "Liberation \"Sans\"");
    std::snprintf(font.filePath, sizeof font.filePath, "/fonts/x.ttf");
    font.infoA = 3;
    font.infoB = -4;
    const std::string text = tolbtest::WriteText(tolbtest::kDepthIndented, font);
    EXPECT_NE(text.find("begin Font\n"), std::string::npos) << text;
    EXPECT_NE(text.find("fontName \"Liberation \\\"Sans\\\"\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("fontInfo \"/fonts/x.ttf\" 3 -4\n"), std::string::npos) << text;
    EXPECT_NE(text.find("end Font\n"), std::string::npos) << text;

    Font read;
    const auto outcome =
        tolbtest::ReadText(tolbtest::kDepthIndented, read, "fontName \"Courier New\"\nfontInfo \"/a/b.ttf\" 1 2\nend Font\n");
    EXPECT_EQ(outcome.result, 0);
    EXPECT_TRUE(outcome.closed);
    EXPECT_STREQ(read.name, "Courier New");
    // A path read from a scene is never used: the font is reloaded from the font list.
    EXPECT_STREQ(read.filePath, "");
    EXPECT_EQ(read.fileKind, Font::kNoReader);
    // It is still written again: saving what was read keeps the line.
    EXPECT_NE(tolbtest::WriteText(tolbtest::kDepthIndented, read).find("fontInfo \"/a/b.ttf\" 0 0\n"), std::string::npos);

    // A word where a number belongs fails the read, and so does an end line that names another
    // type.
    const auto bad = tolbtest::ReadText(tolbtest::kDepthIndented, read, "fontInfo \"/a/b.ttf\" one 2\n");
    EXPECT_EQ(bad.result, -1);
    const auto wrongEnd = tolbtest::ReadText(tolbtest::kDepthIndented, read, "end Curve2\n");
    EXPECT_EQ(wrongEnd.result, -1);
}

// ---- Installed fonts -----------------------------------------------------------------

TEST(FontCatalogTest, ListsInstalledFontsWithTheirOutlineKind) {
    const std::vector<FontCatalogEntry> entries = FontCatalog::ListInstalledFonts();
    struct Case {
        const char* path;
        int32_t kind;
        const char* name;
        const char* face;
    };
    const Case cases[] = {
        {kDejaVuSans, 1, "DejaVu Sans", "DejaVu Sans"},
        {kLiberationSans, 1, "Liberation Sans",
         "Liberation Sans"},
        {kNimbusSansOtf, 2, "Nimbus Sans",
         "Nimbus Sans"},
    };
    for (const char* path : {kDejaVuSans, kLiberationSans, kNimbusSansOtf, kNimbusSansT1}) TOLB_REQUIRE_FONT(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const FontCatalogEntry* found = nullptr;
        for (const FontCatalogEntry& e : entries)
            if (e.filePath == c.path) found = &e;
        // Stops here when the path is not listed, since the lines below follow the pointer.
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->kind, c.kind);
        EXPECT_EQ(found->name, c.name);
        EXPECT_EQ(found->faceName, c.face);
        EXPECT_EQ(found->weight, 400);
        EXPECT_FALSE(found->italic);
        // The name the catalog gives loads the face it names.
        Font font(false, found->kind, found->name.c_str(), found->filePath.c_str(), nullptr);
        EXPECT_EQ(font.errorCode, 0);
    }
    // A face installed as OpenType and as Type 1 (".t1") is listed once, as OpenType: a
    // name must lead to one file. The Type 1 file still loads from its path.
    const char* const t1Path = kNimbusSansT1;
    for (const FontCatalogEntry& e : entries) EXPECT_NE(e.filePath, t1Path);
    EXPECT_TRUE(Font::IsType1FontFile(t1Path));
    Font font(false, Font::kType1, "Nimbus Sans Regular", t1Path, nullptr);
    EXPECT_EQ(font.errorCode, 0);
    // Every full and PostScript name of the list belongs to one entry only.
    std::map<std::string, std::string> owners;
    for (const FontCatalogEntry& e : entries) {
        for (const std::string& name : {e.name, e.altName1}) {
            // An empty name means the entry has none; kept in, two such entries would look like a
            // clash.
            if (name.empty()) continue;
            const std::string owner = e.filePath + "#" + std::to_string(e.faceIndex);
            // An emplace on a name already present changes nothing and returns the earlier owner.
            // An entry whose two names are equal therefore passes, while a second entry claiming
            // the name fails with both owners printed.
            const auto [at, added] = owners.emplace(name, owner);
            EXPECT_TRUE(added || at->second == owner) << name << ": " << at->second << " and " << owner;
        }
    }
}
