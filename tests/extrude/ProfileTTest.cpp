/*
 * Checks a character's profile: its outline, its link to a text block, its flattenings and its
 * saved text. Outlines are built by hand or taken from a font, set on a profile that its scene
 * owns, and written as text. ReadIntoScene feeds that text to a second scene, where the profile is
 * found by name, compared value by value and written once more. Damaged lines and links that lead
 * nowhere go through the same reader, which must come out with a usable profile. Each scene has to
 * outlive the pointers taken from it.
 */
#include "extrude/ProfileT.h"

#include "text/Font.h"
#include "text/TextBlock.h"
#include "scene/SceneX.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"
#include "foundation/CommandIO.h"

#include "support/SceneTextStream.h"
#include "support/TestFonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tolbtest::TextStream;
using tolbtest::WriteText;

using tolbtest::fonts::kDejaVuSans;

// What a reading reports back: the number of commands that failed, without saying which.
struct SceneRead {
    int failures = 0;
};

// The scene reader's loop: every "begin" line makes a member through the class factory.
SceneRead ReadIntoScene(SceneX& scene, const std::string& text) {
    TextStream stream(text);
    // The scene goes on the stack first, since the loop below runs only while the stack holds
    // something, and the "begin" lines need an object to add their members to.
    stream.PushObject(&scene);
    SceneRead outcome;
    // The guard ends the loop after 100000 commands even if a damaged text kept the stream from
    // moving on. Otherwise it ends when the input runs out or the stack is empty.
    for (int guard = 0; guard < 100000 && stream.HasInput() && stream.StackDepth() > 0; ++guard) {
        const int result = stream.ProcessNextCommand();
        // A failed command is counted and the loop goes on, so a text with two bad lines reports
        // 2.
        if (result == kCommandFailed) ++outcome.failures;
        if (result == kCommandEndOfInput) break;
    }
    return outcome;
}

// Same outlines, curves, flags, types and point coordinates (the saved values; the
// other point attributes are not saved).
void ExpectSameSavedOutline(const InputProfile2& a, const InputProfile2& b) {
    // The counts are asserted before the loops because both outlines are indexed together; a
    // shorter second one would be read past its end.
    ASSERT_EQ(a.outlines.Count(), b.outlines.Count());
    for (int32_t i = 0; i < a.outlines.Count(); ++i) {
        const CompositeCurve2& ca = a.outlines[i];
        const CompositeCurve2& cb = b.outlines[i];
        // Only the lowest bit says whether the outline is closed, so other bits may differ.
        EXPECT_EQ(ca.closed & 1, cb.closed & 1);
        ASSERT_EQ(ca.curves.Count(), cb.curves.Count());
        for (int32_t j = 0; j < ca.curves.Count(); ++j) {
            EXPECT_EQ(ca.curves[j].flags, cb.curves[j].flags);
            EXPECT_EQ(ca.curves[j].type, cb.curves[j].type);
            ASSERT_EQ(ca.curves[j].PointCount(), cb.curves[j].PointCount());
            // The allowed difference of 5e-7 is half of the last written decimal, the most that
            // rounding can shift a coordinate.
            for (int32_t k = 0; k < ca.curves[j].PointCount(); ++k) {
                // Six decimals are written.
                EXPECT_NEAR(ca.curves[j].PointAt(k).x, cb.curves[j].PointAt(k).x, 5e-7);
                EXPECT_NEAR(ca.curves[j].PointAt(k).y, cb.curves[j].PointAt(k).y, 5e-7);
            }
        }
    }
}

// The curve starts and ends at (0, 0), and the closing is marked twice, in the curve's flags and
// in the outline's closed value. The two are saved on different lines, so both are exercised.
InputProfile2 OneBezierOutline() {
    Curve2 curve;
    curve.type = Curve2::Bezier;
    curve.flags = Curve2::kClosed;
    const Point2 points[] = {{0, 0}, {10, 20.5}, {30.25, 20}, {0, 0}};
    for (const Point2& p : points) curve.points.Append(CurvePoint::FromPoint(p));
    curve.UpdateLength();
    CompositeCurve2 outline;
    outline.closed = 1;
    outline.curves.Append(curve);
    InputProfile2 profile;
    profile.outlines.Append(outline);
    return profile;
}

TEST(ProfileT, OneBezierOutlineIsWrittenAndReadBack) {
    SceneX scene;
    auto* profile = new ProfileT(scene, "Char A", nullptr, 3);
    profile->SetOutline(OneBezierOutline());
    const std::string text = WriteText(*profile);
    // After "ip" comes the number of outlines, after "cc" the closed flag and the number of
    // curves, after "c" the flags, the type and the number of points, and after "p" the index and
    // the coordinates. Without a text block the link is still written, as an empty name.
    const std::string expected =
        "begin ProfileT\n"
        " name \"Char A\"\n"
        " textBlock \"\"\n"
        " charIndex 3\n"
        " ip 1\n"
        " cc 1 1\n"
        " c 4 2 4\n"
        " p 0 0.000000 0.000000\n"
        " p 1 10.000000 20.500000\n"
        " p 2 30.250000 20.000000\n"
        " p 3 0.000000 0.000000\n"
        "end ProfileT\n";
    EXPECT_EQ(text, expected);

    // A second, empty scene makes sure that what is found there came from the text alone.
    SceneX other;
    EXPECT_EQ(ReadIntoScene(other, text).failures, 0);
    auto* read = other.FindProfile<ProfileT>("Char A");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ProfileCode(), 4);
    EXPECT_EQ(read->CharIndex(), 3);
    ExpectSameSavedOutline(*read->Outline(), *profile->Outline());
    EXPECT_EQ(WriteText(*read), text);

    // A read curve knows its length; its length table comes only when a lookup asks, and
    // then answers as the written curve's does.
    const Curve2& written = profile->Outline()->outlines[0].curves[0];
    const Curve2& curve = read->Outline()->outlines[0].curves[0];
    // The lengths can be equal to the last bit because these coordinates, such as 20.5 and 30.25,
    // survive six decimals unchanged.
    EXPECT_EQ(curve.length, written.length);
    EXPECT_GT(curve.length, 0.0);
    // This has to be checked before ParameterAtLength, which makes the table on its first lookup.
    EXPECT_EQ(curve.arcLengths, nullptr);
    EXPECT_EQ(curve.ParameterAtLength(curve.length / 3), written.ParameterAtLength(written.length / 3));
    EXPECT_EQ(curve.LengthTable().Last(), curve.length);
}

// A letter turned in the drawing window keeps its turn through the text (a level one, above,
// writes no line for it).
TEST(ProfileT, ATurnedOutlineKeepsItsTurnThroughTheText) {
    SceneX scene;
    auto* profile = new ProfileT(scene, "Char T", nullptr, 0);
    InputProfile2 turned = OneBezierOutline();
    // The angle has eight decimals, more than a coordinate is saved with, so writing it with only
    // six would show.
    turned.rotAngle = -29.99404387;
    profile->SetOutline(turned);
    const std::string text = WriteText(*profile);
    // The searched piece also fixes the place of the line, between the character index and the
    // outline count. On failure the whole text is printed.
    EXPECT_NE(text.find(" charIndex 0\n rotAngle -29.99404387\n ip 1\n"), std::string::npos) << text;
    SceneX other;
    EXPECT_EQ(ReadIntoScene(other, text).failures, 0);
    auto* read = other.FindProfile<ProfileT>("Char T");
    ASSERT_NE(read, nullptr);
    EXPECT_DOUBLE_EQ(read->Outline()->rotAngle, -29.99404387);
    EXPECT_EQ(WriteText(*read), text);
}

// The points are copied out, so they can still be compared after the geometry itself has been
// released. A null geometry gives an empty list.
std::vector<Point2> Vertices(const ProfileGeometry* geometry) {
    std::vector<Point2> out;
    if (geometry == nullptr) return out;
    for (int32_t i = 0; i < geometry->VertexCount(); ++i) out.push_back(geometry->Vertex(i));
    return out;
}

// Each level flattens by its own settings, only when asked; a released flattening holds
// nothing and comes back the same.
TEST(ProfileT, LevelFlatteningsAreMadeWhenAskedAndComeBackAfterRelease) {
    SceneX scene;
    auto* profile = new ProfileT(scene, "Char B", nullptr, 0);
    profile->SetOutline(OneBezierOutline());
    // The order matters: the index of a name is the mode that FlattenedForMode takes for the same
    // level.
    const char* const kLevels[] = {"PreviewFlattenedProfile", "RenderFlattenedProfile", "Preview2DFlattenedProfile"};
    auto level = [&](int mode) {
        // The cast gives null when the name leads to no port or to another kind of port.
        auto* port = dynamic_cast<Profile::FlattenedProfilePort*>(profile->FindNamedPort(kLevels[mode]));
        EXPECT_NE(port, nullptr);
        return port;
    };
    // Setting an outline flattens nothing; each port stays empty until its level is asked for.
    for (int mode = 0; mode < 3; ++mode) EXPECT_EQ(level(mode)->geometry, nullptr) << mode;

    const std::vector<Point2> render = Vertices(profile->FlattenedForMode(1));
    // Without this check two empty lists would pass the comparison further down.
    ASSERT_GT(render.size(), 2u);
    // Asking for the render level must leave the other two unmade.
    EXPECT_EQ(level(0)->geometry, nullptr);
    EXPECT_EQ(level(2)->geometry, nullptr);
    // The release drops the geometry, so the next request has to work it out again. With the same
    // outline and settings it must arrive at exactly the same coordinates.
    level(1)->ReleaseValue();
    EXPECT_EQ(level(1)->geometry, nullptr);
    const std::vector<Point2> again = Vertices(profile->FlattenedForMode(1));
    ASSERT_EQ(again.size(), render.size());
    for (size_t i = 0; i < render.size(); ++i) {
        EXPECT_EQ(again[i].x, render[i].x) << i;
        EXPECT_EQ(again[i].y, render[i].y) << i;
    }

    // The flat editing level is finer (tolerance 0.1 against 1.5), and a flattening asked
    // with other values does not move a level off its own.
    const size_t preview = Vertices(profile->FlattenedForMode(0)).size();
    // Preview and render give the same number of vertices for this outline, so one count serves as
    // the coarse measure below.
    EXPECT_EQ(preview, render.size());
    EXPECT_GT(Vertices(profile->FlattenedForMode(2)).size(), preview);
    EXPECT_GT(Vertices(profile->FlattenedByTolerance(false, false, false, 0.01, 30.0)).size(),
              Vertices(profile->FlattenedForMode(2)).size());
    // Asked again after the much finer 0.01 flattening, mode 0 still has its old count.
    EXPECT_EQ(Vertices(profile->FlattenedForMode(0)).size(), preview);
    PolygonBox box;
    profile->Bounds2D(box);
    EXPECT_LE(box.minX, 0.0);
    // The bounds are checked loosely, since they depend on where the flattening puts its vertices.
    // At t = 0.5 the curve has x = 3/8 * 10 + 3/8 * 30.25, about 15.09, well beyond 10.
    EXPECT_GT(box.maxX, 10.0);
}

TEST(ProfileT, EmptyOutlineWritesOnlyItsCount) {
    SceneX scene;
    auto* profile = new ProfileT(scene, "Empty", nullptr, 0);
    const std::string text = WriteText(*profile);
    EXPECT_NE(text.find(" ip 0\nend ProfileT\n"), std::string::npos);
    EXPECT_EQ(text.find(" cc "), std::string::npos);
    PolygonBox box;
    profile->Bounds2D(box);
    // With no vertex to take in, the box keeps its inverted limits, the minimum above the maximum,
    // which marks it as empty.
    EXPECT_EQ(box.minX, 1e20);
    EXPECT_EQ(box.maxX, -1e20);
}

TEST(ProfileT, CopyKeepsBlockAndCharacter) {
    SceneX scene;
    auto* block = new TextBlock(scene, "Hello Block");
    auto* profile = new ProfileT(scene, "Hello H", block, 0);
    // The index is changed after construction, so the copies must take the present value and not
    // the 0 first given.
    profile->SetCharIndex(4);
    profile->SetOutline(OneBezierOutline());
    const uint32_t stamp = profile->OutlineStamp();
    auto* copy = new ProfileT(scene, "Hello H copy", *profile);
    EXPECT_EQ(copy->TextBlock(), block);
    EXPECT_EQ(copy->CharIndex(), 4);
    EXPECT_TRUE(copy->Outline()->Equals(*profile->Outline()));
    // The copy's outline is equal but gets a later stamp, so it does not pass for the one already
    // seen on the source.
    EXPECT_GT(copy->OutlineStamp(), stamp);

    // Into another scene the link names that scene's block of the same name.
    SceneX other;
    auto* otherBlock = new TextBlock(other, "Hello Block");
    // The other scene's block is made first, because the link is looked up by name while the
    // profile is copied.
    auto* clone = new ProfileT(other, *profile, 1);
    EXPECT_EQ(clone->TextBlock(), otherBlock);
    EXPECT_EQ(clone->CharIndex(), 4);
    EXPECT_STREQ(clone->GetName(), "Hello H");

    // The link follows the block through a rename and reads back by name.
    block->RenameToOfficialName("Hi");
    // The copy points at the block itself and not at a stored name, so the rename does not break
    // the link, and writing takes the block's name of that moment, "Hi Block".
    EXPECT_EQ(copy->TextBlock(), block);
    const std::string text = WriteText(*copy);
    EXPECT_NE(text.find("textBlock \"Hi Block\""), std::string::npos);
}

TEST(ProfileT, TextBlockLineResolvesOnlyTextBlocks) {
    SceneX scene;
    auto* block = new TextBlock(scene, "Word Block");
    new ProfileT(scene, "Other profile", nullptr, 0);
    const std::string longName(300, 'x');
    struct Case {
        const char* name;
        std::string line;
        // Only null or not null matters here. The block belongs to the outer scene, while the text
        // is read into a target scene with a block of its own.
        TextBlock* expected;
    };
    const Case kCases[] = {
        {"a text block", "textBlock \"Word Block\"", block},
        {"another kind of member", "textBlock \"Other profile\"", nullptr},
        {"no such member", "textBlock \"Nothing\"", nullptr},
        {"name beyond the limit", "textBlock " + longName, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string text = "begin ProfileT\nname \"P\"\n" + c.line + "\nend ProfileT\n";
        SceneX target;
        if (c.expected != nullptr) {
            // The block has to be there before the text is read, since the line is resolved
            // against the members the scene then holds.
            auto* targetBlock = new TextBlock(target, "Word Block");
            EXPECT_EQ(ReadIntoScene(target, text).failures, 0);
            EXPECT_EQ(target.FindProfile<ProfileT>("P")->TextBlock(), targetBlock);
            continue;
        }
        new ProfileT(target, "Other profile", nullptr, 0);
        // A name that leads nowhere, or to a member of another kind, is not counted as a failure;
        // the profile is read and its link stays null.
        EXPECT_EQ(ReadIntoScene(target, text).failures, 0);
        EXPECT_EQ(target.FindProfile<ProfileT>("P")->TextBlock(), nullptr);
    }
}

// Counts and indices in a damaged file never reach past the outline: the bad line fails
// and the outline holds only what the good lines made.
TEST(ProfileT, BadOutlineLinesAreRefused) {
    struct Case {
        const char* name;
        const char* body;
        int failures;
        // The three expected counts go from the outside in, and each is looked at only when the
        // one before it is above zero.
        int outlines;
        int curvesInLast;
        int pointsInLastCurve;
    };
    // "ip" alone makes no outline; each "cc" line adds one. A "c" line makes its points at once,
    // so after "c 0 0 2" the indices 0 and 1 exist, "p 2" fails, and the curve still has two
    // points. Huge outline and curve counts are accepted without making anything for them, while a
    // huge point count is refused. A refused "c" line adds no curve.
    const Case kCases[] = {
        {"point before any outline", "ip 1\np 0 1 2\n", 1, 0, 0, 0},
        {"curve before any outline", "ip 1\nc 0 0 2\np 0 1 2\n", 2, 0, 0, 0},
        {"point before any curve", "ip 1\ncc 1 1\np 0 1 2\n", 1, 1, 0, 0},
        {"point index past the curve", "ip 1\ncc 1 1\nc 0 0 2\np 2 1 2\n", 1, 1, 1, 2},
        {"negative point index", "ip 1\ncc 1 1\nc 0 0 2\np -1 1 2\n", 1, 1, 1, 2},
        {"negative outline count", "ip -5\n", 1, 0, 0, 0},
        {"huge outline count", "ip 2000000000\ncc 0 2000000000\n", 0, 1, 0, 0},
        {"negative curve count", "ip 1\ncc 1 -3\n", 1, 0, 0, 0},
        {"negative point count", "ip 1\ncc 1 1\nc 0 0 -4\n", 1, 1, 0, 0},
        {"huge point count", "ip 1\ncc 1 1\nc 0 2 2000000000\n", 1, 1, 0, 0},
        {"unknown curve type", "ip 1\ncc 1 1\nc 0 7 2\n", 1, 1, 0, 0},
        {"one-point Bezier", "ip 1\ncc 1 1\nc 4 2 1\np 0 5 5\n", 0, 1, 1, 1},
        {"missing coordinate", "ip 1\ncc 1 1\nc 0 0 2\np 0 1\n", 1, 1, 1, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        const std::string text = std::string("begin ProfileT\nname \"P\"\n") + c.body + "end ProfileT\n";
        const SceneRead outcome = ReadIntoScene(scene, text);
        EXPECT_EQ(outcome.failures, c.failures);
        auto* profile = scene.FindProfile<ProfileT>("P");
        ASSERT_NE(profile, nullptr);
        const CompositeCurve2Array& outlines = profile->Outline()->outlines;
        ASSERT_EQ(outlines.Count(), c.outlines);
        // Last() needs a list with something in it, so the case ends here when no outline is
        // expected.
        if (c.outlines == 0) continue;
        ASSERT_EQ(outlines.Last().curves.Count(), c.curvesInLast);
        if (c.curvesInLast == 0) continue;
        EXPECT_EQ(outlines.Last().curves.Last().PointCount(), c.pointsInLastCurve);
    }
}

TEST(ProfileT, EndNamingAnotherClassFails) {
    SceneX scene;
    const SceneRead outcome =
        ReadIntoScene(scene, "begin ProfileT\nname \"P\"\nend ProfileM\nend ProfileT\n");
    // Just one failure: the wrong "end" line is refused, and the right one after it still closes
    // the profile.
    EXPECT_EQ(outcome.failures, 1);
}

// Glyph outlines of DejaVu Sans: "B" is an outer outline and two counters, "o" an outer
// outline and one counter; each is a closed loop that returns to its start.
TEST(ProfileT, GlyphOutlinesAreClosedLoops) {
    TOLB_REQUIRE_FONT(kDejaVuSans);
    tolbrane::CodeList codes;
    for (uint16_t code : {uint16_t('B'), uint16_t('o'), uint16_t('l')}) codes.Append(code);
    tolbrane::Font font(false, tolbrane::Font::kTrueType, "DejaVu Sans", kDejaVuSans, &codes);
    ASSERT_EQ(font.errorCode, 0);
    struct Case {
        uint16_t code;
        int outlines;
    };
    // The counts are one outer loop plus the counters: 1 + 2 for "B", 1 + 1 for "o" and 1 for "l".
    const Case kCases[] = {{'B', 3}, {'o', 2}, {'l', 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(char(c.code));
        SceneX scene;
        auto* profile = new ProfileT(scene, "glyph", nullptr, 0);
        profile->SetOutline(font.GlyphOutline(c.code));
        const InputProfile2& outline = *profile->Outline();
        ASSERT_EQ(outline.outlines.Count(), c.outlines);
        for (const CompositeCurve2& loop : outline.outlines) {
            EXPECT_EQ(loop.closed & 1, 1);
            // At least one curve is needed before the first and the last can be read.
            ASSERT_GT(loop.curves.Count(), 0);
            const CurvePoint& first = loop.curves[0].PointAt(0);
            const Curve2& lastCurve = loop.curves.Last();
            const CurvePoint& last = lastCurve.PointAt(lastCurve.PointCount() - 1);
            EXPECT_DOUBLE_EQ(first.x, last.x);
            EXPECT_DOUBLE_EQ(first.y, last.y);
        }
        ProfileGeometry* flat = profile->FlattenedForMode(2);
        ASSERT_NE(flat, nullptr);
        // Each loop gives one polygon, so a counter is neither dropped nor joined to the outer
        // outline.
        EXPECT_EQ(flat->PolygonCount(), c.outlines);

        // Saved inline, the glyph reads back and writes again the same text.
        const std::string text = WriteText(*profile);
        SceneX other;
        EXPECT_EQ(ReadIntoScene(other, text).failures, 0);
        auto* read = other.FindProfile<ProfileT>("glyph");
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(WriteText(*read), text);
        // Compared against the first profile's own outline, which is still alive because its scene
        // lasts to the end of the loop body.
        ExpectSameSavedOutline(*read->Outline(), outline);
    }
}

// A character's profile is read back with the rule it was filled by, though the text does
// not hold it: a glyph by the non-zero rule (its contours may nest running the same way),
// the hollow square of a missing character by the even-odd rule.
TEST(ProfileT, ReadOutlineKeepsItsFillRule) {
    TOLB_REQUIRE_FONT(kDejaVuSans);
    tolbrane::CodeList codes;
    codes.Append(uint16_t('o'));
    tolbrane::Font font(false, tolbrane::Font::kTrueType, "DejaVu Sans", kDejaVuSans, &codes);
    ASSERT_EQ(font.errorCode, 0);
    struct Case {
        const char* name;
        InputProfile2 outline;
        InputProfile2::FillRule rule;
    };
    const Case kCases[] = {
        {"glyph", font.GlyphOutline('o'), InputProfile2::FillRule::NonZero},
        {"placeholder", InputProfile2::MakePlaceholder(), InputProfile2::FillRule::EvenOdd},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The rule is checked before saving, or the comparison after reading would prove nothing
        // about it being kept.
        ASSERT_EQ(c.outline.fillRule, c.rule);
        SceneX scene;
        auto* profile = new ProfileT(scene, "glyph", nullptr, 0);
        profile->SetOutline(c.outline);
        const std::string text = WriteText(*profile);
        SceneX other;
        EXPECT_EQ(ReadIntoScene(other, text).failures, 0);
        auto* read = other.FindProfile<ProfileT>("glyph");
        ASSERT_NE(read, nullptr);
        // The text is the only thing carried over and it has no line for the rule, so the reader
        // has to settle it from the outline itself.
        EXPECT_EQ(read->Outline()->fillRule, c.rule);
        EXPECT_EQ(WriteText(*read), text);
    }
}

// Every prefix of a saved glyph, and the text with single bytes replaced, reads without
// a crash; what was read can be flattened and written.
TEST(ProfileT, DamagedTextReadsSafely) {
    TOLB_REQUIRE_FONT(kDejaVuSans);
    tolbrane::CodeList codes;
    codes.Append(uint16_t('B'));
    tolbrane::Font font(false, tolbrane::Font::kTrueType, "DejaVu Sans", kDejaVuSans, &codes);
    ASSERT_EQ(font.errorCode, 0);
    SceneX scene;
    auto* profile = new ProfileT(scene, "glyph", nullptr, 0);
    profile->SetOutline(font.GlyphOutline('B'));
    const std::string text = WriteText(*profile);
    std::vector<std::string> damaged;
    // The cuts are five bytes apart, starting from the empty text, so they fall inside words and
    // numbers as well as between lines.
    for (size_t n = 0; n < text.size(); n += 5) damaged.push_back(text.substr(0, n));
    for (size_t i = 0; i < text.size(); i += 7) {
        // A digit can enlarge a count or an index, a minus can turn it negative, a letter spoils a
        // number, and a blank splits a word. For a text of 700 bytes this gives 100 places and 400
        // inputs, next to 140 cut ones.
        for (char replacement : {'9', '-', 'c', ' '}) {
            // Each input starts from the good text again, so it never holds more than one changed
            // byte.
            std::string copy = text;
            copy[i] = replacement;
            damaged.push_back(copy);
        }
    }
    for (const std::string& input : damaged) {
        SceneX target;
        // The number of failures is not checked, since it depends on which byte was hit.
        ReadIntoScene(target, input);
        // There may be no profile at all, for instance when the "begin" line was damaged; the loop
        // then does nothing.
        for (int32_t i = 0; i < target.ProfileCount(); ++i) {
            auto* read = target.GetProfile<ProfileT>(i);
            // Flattening and writing go through the outline's curves and points, so counts that
            // did not match what was stored would show up here rather than in the reading.
            read->FlattenedForMode(0);
            WriteText(*read);
        }
    }
}

}  // namespace
