// The built-in bevel library as data: every profile must read back through the
// scene-text reader and be an outline the bevel sweep can use.

#include "scene/internal/BuiltinSceneText.h"

#include "foundation/CommandEnabler.h"
#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"
#include "foundation/StringsIO.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The library in its published order; users pick bevels by these names.
static const char* const kLibraryNames[] = {
    "Basic, Flat Sides", "Basic, Highlight Edges", "Bead, Double Edge", "Bead, Medium",
    "Bead, Small", "Bevel, Small Front", "Bevel, Small", "Bevel, Medium Front",
    "Bevel, Medium", "Bevel, Large Front", "Bevel, Large", "Bevel, Power",
    "Bevel, Power Grooves", "Bevel, Flat", "Bevel, Flatter", "Bevel with In-Point",
    "Bevel with Point", "Bevel with Scoop", "Bowl, Crescent", "Bowl, L", "Bowl, T",
    "Bulb, Holiday", "Bulb, Light", "Chiseled", "Chiseled, Beveled", "Chiseled, Double",
    "Chiseled, Small Lip", "Chiseled, Medium Lip", "Chiseled, Large Lip",
    "Chiseled, Rounded", "Chiseled, Steps", "Circle, Rim", "Circle, Shallow",
    "Circle, Shallow Flanged", "Circle, Shallow Scooped", "Constructionist 1",
    "Constructionist 2", "Corrugated", "Deco 1", "Deco 2", "Fins, Thin",
    "Fins, Thin Stepped", "Fins, Medium", "Fins, Medium Stepped", "Fins, Large",
    "Fins, Large Stepped", "Flare, Curved", "Flare, Straight", "Grooves, Beveled",
    "Grooves, Small", "Grooves, Large", "Grooves, 3 Inlaid", "Halo", "Heart",
    "Heart, Clipped", "Outline", "Outline, Box", "Outline, Pressed Box",
    "Outline, Rounded Box", "Pipe, Full", "Piping, Small", "Piping, Large", "Pleats, 2",
    "Pleats, 3", "Pleats, 4", "Pleats, 10", "Point, Small", "Point, Medium", "Point, Wide",
    "Point, Full", "Round & Grooved", "Round Edges, Small", "Round Edges, Large",
    "Round Edges + 3 Grooves", "Round, Bubble Rims", "Round, Bumper",
    "Round, Butterfly Rims", "Round, Double", "Round, Half", "Round, Mushroom Cap",
    "Round, Quarter", "Scallops, 2 Point", "Scallops, 3 Point", "Scoop, Full",
    "Scoop, Half", "Semicircle", "Semicircle, 4 Stripe", "Semicircle, 6 Stripe",
    "Semicircle, Grooved", "Semicircle, Scooped", "Shrinkwrap", "Star, Overhang",
    "Star, Overhanging", "Star, Shallow", "Star, Sharp", "Steps", "Thrashed", "Threads",
    "Tiers, Beveled", "Tiers, Rounded", "Tongue, Beveled", "Tongue, Small",
    "Tongue, Large", "VexCave", "VexCave, Pouting", "Wacko", "Wavey",
};
static_assert(std::size(kLibraryNames) == 107);

// The box every library outline keeps to: the usual profile height, and an outward
// offset small against it (a glyph's strokes must survive the inward part).
static constexpr double kHeight = 100.0;
static constexpr double kMinX = -15.0;
static constexpr double kMaxX = 30.0;
// Ends may lie this far from (0, 0) and the top: the library's first profile is stored so.
static constexpr double kEndTolerance = 0.005;

namespace {

struct Pt {
    double x = 0.0;
    double y = 0.0;
};

// ---- A reader root for the library table -------------------------------------------
// The table's top level holds "ProfileI" blocks; this double takes their name, file and
// layer lines itself and hands each "InputProfile2" block to a set of its own, so the
// outlines come back exactly as the outline reader builds them.

struct LibraryEntry {
    std::string name;
    std::string filename;
    std::string layer;
    int outlineSets = 0;
    std::unique_ptr<InputProfile2> outline;
};

class LibraryReader : public CommandEnabler {
public:
    std::vector<LibraryEntry> entries;

    LibraryReader() {
        RegisterCommand("begin", HandleBegin);
        RegisterCommand("end", HandleEnd);
        RegisterCommand("name", HandleName);
        RegisterCommand("filename", HandleFilename);
        RegisterCommand("layer", HandleLayer);
    }
    int WriteBody(CommandIO&) override { return 0; }
    NameTable* CommandTable() const override { return &Commands(); }
    const char* ClassName() const override { return "LibraryReader"; }

private:
    static NameTable& Commands() {
        static NameTable table(64);
        return table;
    }
    static LibraryReader& Self(CommandEnabler& object) { return static_cast<LibraryReader&>(object); }

    static int ReadToken(CommandIO& stream, std::string& out) {
        char token[CommandIO::kTokenSize] = {};
        if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
        out = token;
        return kCommandOk;
    }
    static int HandleBegin(CommandIO& stream, CommandEnabler& object) {
        LibraryReader& self = Self(object);
        std::string cls;
        if (ReadToken(stream, cls) != kCommandOk) return kCommandFailed;
        if (cls == "ProfileI") {
            self.entries.emplace_back();
            return kCommandOk;
        }
        if (cls != "InputProfile2" || self.entries.empty()) return kCommandFailed;
        LibraryEntry& entry = self.entries.back();
        ++entry.outlineSets;
        entry.outline = std::make_unique<InputProfile2>();
        stream.PushObject(entry.outline.get());
        return kCommandOk;
    }
    static int HandleEnd(CommandIO& stream, CommandEnabler&) {
        std::string cls;
        return ReadToken(stream, cls) == kCommandOk && cls == "ProfileI" ? kCommandOk : kCommandFailed;
    }
    static int HandleField(CommandIO& stream, CommandEnabler& object, std::string LibraryEntry::*field) {
        LibraryReader& self = Self(object);
        if (self.entries.empty()) return kCommandFailed;
        return ReadToken(stream, self.entries.back().*field);
    }
    static int HandleName(CommandIO& s, CommandEnabler& o) { return HandleField(s, o, &LibraryEntry::name); }
    static int HandleFilename(CommandIO& s, CommandEnabler& o) { return HandleField(s, o, &LibraryEntry::filename); }
    static int HandleLayer(CommandIO& s, CommandEnabler& o) { return HandleField(s, o, &LibraryEntry::layer); }
};

// Reads the whole table; every command must succeed without a reading message.
class BevelLibrary : public testing::Test {
protected:
    static void SetUpTestSuite() {
        reader = new LibraryReader();
        StringsIO stream(reader);
        ASSERT_EQ(stream.SetStrings(scene::detail::kBuiltinProfilesText, 0), 0);
        int commands = 0;
        while (stream.HasInput()) {
            const int result = stream.ProcessNextCommand();
            ++commands;
            ASSERT_EQ(result, kCommandOk) << "command " << commands << ": " << CommandEnabler::ReadingMessage();
            ASSERT_STREQ(CommandEnabler::ReadingMessage(), "") << "command " << commands;
        }
        EXPECT_EQ(stream.StackDepth(), 1) << "a block was left open";
        readCleanly = true;
    }
    static void TearDownTestSuite() {
        delete reader;
        reader = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(readCleanly) << "the library table did not read cleanly"; }

    static const std::vector<LibraryEntry>& Entries() { return reader->entries; }

    static LibraryReader* reader;
    static bool readCleanly;
};

LibraryReader* BevelLibrary::reader = nullptr;
bool BevelLibrary::readCleanly = false;

}  // namespace

// ---- Independent geometry ----------------------------------------------------------

static Pt CubicAt(const Curve2& c, double t) {
    const double s = 1.0 - t;
    const double a = s * s * s, b = 3 * t * s * s, d = 3 * t * t * s, e = t * t * t;
    const CurvePoint &p0 = c.PointAt(0), &p1 = c.PointAt(1), &p2 = c.PointAt(2), &p3 = c.PointAt(3);
    return {a * p0.x + b * p1.x + d * p2.x + e * p3.x, a * p0.y + b * p1.y + d * p2.y + e * p3.y};
}

// The outline as one polyline: straight curves point by point, Bezier curves sampled
// evenly in their parameter.
static std::vector<Pt> Flatten(const CompositeCurve2& outline) {
    constexpr int kSamples = 48;
    std::vector<Pt> line;
    for (const Curve2& curve : outline.curves) {
        if (curve.PointCount() == 0) continue;
        if (line.empty()) line.push_back({curve.PointAt(0).x, curve.PointAt(0).y});
        if (curve.type == Curve2::Bezier && curve.PointCount() == 4) {
            for (int s = 1; s <= kSamples; ++s) line.push_back(CubicAt(curve, double(s) / kSamples));
        } else {
            for (int32_t i = 1; i < curve.PointCount(); ++i) line.push_back({curve.PointAt(i).x, curve.PointAt(i).y});
        }
    }
    // Drop repeated points, so that "adjacent" means sharing an end.
    std::vector<Pt> unique;
    for (const Pt& p : line) {
        if (unique.empty() || std::hypot(p.x - unique.back().x, p.y - unique.back().y) > 1e-9) unique.push_back(p);
    }
    return unique;
}

static double Cross(Pt o, Pt a, Pt b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

static double PointSegmentDistance(Pt p, Pt a, Pt b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// True when the segments cross or touch (within 1e-6).
static bool SegmentsMeet(Pt a, Pt b, Pt c, Pt d) {
    const double d1 = Cross(a, b, c), d2 = Cross(a, b, d), d3 = Cross(c, d, a), d4 = Cross(c, d, b);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    constexpr double kTouch = 1e-6;
    return PointSegmentDistance(c, a, b) < kTouch || PointSegmentDistance(d, a, b) < kTouch ||
           PointSegmentDistance(a, c, d) < kTouch || PointSegmentDistance(b, c, d) < kTouch;
}

// The first pair of non-adjacent segments that meet, as "i/j", or "" when none.
static std::string FirstSelfContact(const std::vector<Pt>& line) {
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        for (size_t j = i + 2; j + 1 < line.size(); ++j) {
            if (SegmentsMeet(line[i], line[i + 1], line[j], line[j + 1]))
                return std::to_string(i) + "/" + std::to_string(j);
        }
    }
    return "";
}

static double Length(const std::vector<Pt>& line) {
    double total = 0.0;
    for (size_t i = 1; i < line.size(); ++i) total += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
    return total;
}

TEST_F(BevelLibrary, HoldsTheNamedProfilesInLibraryOrder) {
    ASSERT_EQ(Entries().size(), std::size(kLibraryNames));
    for (size_t i = 0; i < Entries().size(); ++i) {
        SCOPED_TRACE(i);
        const LibraryEntry& entry = Entries()[i];
        EXPECT_EQ(entry.name, kLibraryNames[i]);
        EXPECT_EQ(entry.filename, ",0,0");
        EXPECT_EQ(entry.layer, "");
        EXPECT_EQ(entry.outlineSets, 1);
    }
}

// Each profile is one open outline of joined straight and cubic pieces from (0, 0) to
// the top, inside the profile box; the sweep places one ring per point, so the outline
// must not cross or touch itself.
TEST_F(BevelLibrary, EveryProfileIsOneSimpleOpenOutlineFromTheFrontToTheBack) {
    for (const LibraryEntry& entry : Entries()) {
        SCOPED_TRACE(entry.name);
        ASSERT_NE(entry.outline, nullptr);
        const InputProfile2& set = *entry.outline;
        EXPECT_EQ(set.autoHandle, 0);
        EXPECT_EQ(set.pointModification, 0);
        EXPECT_EQ(set.mirror, 0);
        ASSERT_EQ(set.outlines.Count(), 1);
        const CompositeCurve2& outline = set.outlines[0];
        EXPECT_EQ(outline.closed & 1, 0);
        ASSERT_GT(outline.curves.Count(), 0);

        for (int32_t i = 0; i < outline.curves.Count(); ++i) {
            SCOPED_TRACE("curve " + std::to_string(i));
            const Curve2& curve = outline.curves[i];
            if (curve.type == Curve2::Bezier) {
                ASSERT_EQ(curve.PointCount(), 4);
                EXPECT_TRUE(curve.PointAt(0).IsAnchor() && curve.PointAt(3).IsAnchor());
                EXPECT_FALSE(curve.PointAt(1).IsAnchor() || curve.PointAt(2).IsAnchor());
            } else {
                ASSERT_EQ(curve.type, Curve2::Linear);
                ASSERT_GE(curve.PointCount(), 2);
            }
            EXPECT_EQ((curve.flags & Curve2::kAttachedHead) != 0, i > 0);
            EXPECT_EQ((curve.flags & Curve2::kAttachedTail) != 0, i + 1 < outline.curves.Count());
            EXPECT_EQ(curve.flags & Curve2::kClosed, 0);
            if (i > 0) {
                const CurvePoint& end = *outline.curves[i - 1].LastPoint();
                EXPECT_NEAR(curve.PointAt(0).x, end.x, 1e-9);
                EXPECT_NEAR(curve.PointAt(0).y, end.y, 1e-9);
            }
        }

        const std::vector<Pt> line = Flatten(outline);
        ASSERT_GE(line.size(), 2u);
        EXPECT_LE(std::hypot(line.front().x, line.front().y), kEndTolerance);
        EXPECT_NEAR(line.back().x, 0.0, kEndTolerance);
        EXPECT_NEAR(line.back().y, kHeight, kEndTolerance);
        for (const Pt& p : line) {
            EXPECT_GE(p.x, kMinX);
            EXPECT_LE(p.x, kMaxX);
            EXPECT_GE(p.y, -kEndTolerance);
            EXPECT_LE(p.y, kHeight + kEndTolerance);
        }
        EXPECT_EQ(FirstSelfContact(line), "") << "segments meet";
    }
}

// The handle types written in the table are the ones the reader's normalisation gives,
// so the text states the outline as the program holds it.
TEST_F(BevelLibrary, WrittenHandleTypesAreTheNormalisedOnes) {
    std::vector<std::vector<std::string>> written;
    for (const char* const* line = scene::detail::kBuiltinProfilesText; *line != nullptr && **line != '\0'; ++line) {
        std::string_view text(*line);
        text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
        if (text == "begin ProfileI") written.emplace_back();
        if (text.starts_with("pType ") && !written.empty()) written.back().emplace_back(text.substr(6));
    }
    ASSERT_EQ(written.size(), Entries().size());
    const char* const kTypeNames[] = {"ANCHOR", "HANDLE_FIXED", "HANDLE_BROKEN"};
    int fixedHandles = 0;
    for (size_t i = 0; i < Entries().size(); ++i) {
        SCOPED_TRACE(Entries()[i].name);
        std::vector<std::string> read;
        for (const Curve2& curve : Entries()[i].outline->outlines[0].curves) {
            if (curve.type != Curve2::Bezier) continue;
            for (const CurvePoint& p : curve.points) read.emplace_back(kTypeNames[p.pType]);
        }
        EXPECT_EQ(written[i], read);
        fixedHandles += static_cast<int>(std::count(read.begin(), read.end(), "HANDLE_FIXED"));
    }
    // Smooth joins exist (round profiles are several arcs in line), so both kinds occur.
    EXPECT_GT(fixedHandles, 0);
}

// Users choose bevels by name, so no two profiles may be the same outline.
TEST_F(BevelLibrary, NoTwoProfilesAreTheSameOutline) {
    std::vector<std::vector<Pt>> lines;
    for (const LibraryEntry& entry : Entries()) lines.push_back(Flatten(entry.outline->outlines[0]));
    for (size_t i = 0; i < lines.size(); ++i) {
        for (size_t j = i + 1; j < lines.size(); ++j) {
            bool same = lines[i].size() == lines[j].size();
            for (size_t k = 0; same && k < lines[i].size(); ++k)
                same = std::hypot(lines[i][k].x - lines[j][k].x, lines[i][k].y - lines[j][k].y) < 0.01;
            EXPECT_FALSE(same) << Entries()[i].name << " and " << Entries()[j].name;
        }
    }
}

// Shapes the names promise, checked on the outline: where the widest point lies and how
// far it reaches, where the outline leaves the straight side.
TEST_F(BevelLibrary, ShapesFollowTheirNames) {
    struct Case {
        const char* name;
        double maxX;        // the outline's greatest outward offset
        double maxXAtY;     // a height at which that offset is reached (-1: any)
        bool onlyOutward;   // never inside the face loop
    };
    const Case cases[] = {
        {"Basic, Flat Sides", 0.0, -1, true},
        {"Bevel, Small", 8.0, 50.0, true},
        {"Bevel, Medium", 15.0, 50.0, true},
        {"Bevel, Large", 25.0, 50.0, true},
        {"Bevel, Large Front", 25.0, 99.0, true},   // a flat back: full width up to the back face
        {"Bead, Medium", 12.0, 50.0, true},
        {"Bead, Small", 6.0, 50.0, true},
        {"Point, Full", 24.0, 50.0, true},
        {"Round, Half", 22.0, 50.0, true},
        {"Semicircle", 30.0, 50.0, true},
        {"Tongue, Large", 20.0, 50.0, true},
        {"Tongue, Small", 8.0, 50.0, true},
        {"Round Edges, Small", 6.0, 50.0, true},
        {"Round Edges, Large", 15.0, 50.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto it = std::find_if(Entries().begin(), Entries().end(),
                                     [&](const LibraryEntry& e) { return e.name == c.name; });
        ASSERT_NE(it, Entries().end());
        const std::vector<Pt> line = Flatten(it->outline->outlines[0]);
        double maxX = -1e9, minX = 1e9;
        for (const Pt& p : line) {
            maxX = std::max(maxX, p.x);
            minX = std::min(minX, p.x);
        }
        // 0.01: cubic arcs overshoot their circle by at most 0.03 % of the radius.
        EXPECT_NEAR(maxX, c.maxX, 0.01);
        if (c.onlyOutward) {
            EXPECT_GE(minX, -1e-9);
        }
        if (c.maxXAtY >= 0) {
            // The offset at that height, on the segment that spans it.
            bool found = false;
            for (size_t k = 1; k < line.size() && !found; ++k) {
                const Pt a = line[k - 1], b = line[k];
                if ((a.y - c.maxXAtY) * (b.y - c.maxXAtY) > 0 || a.y == b.y) continue;
                const double t = (c.maxXAtY - a.y) / (b.y - a.y);
                EXPECT_NEAR(a.x + t * (b.x - a.x), c.maxX, 0.01);
                found = true;
            }
            EXPECT_TRUE(found);
        }
    }
}

// The default style paints "Basic, Highlight Edges" with its highlight material over the
// first 3.4657 % and the last 3.4596 % of the outline's length: those boundaries fall on
// the outline's corners, so the highlight covers exactly the two edge facets.
TEST_F(BevelLibrary, HighlightEdgesCornersMeetTheDefaultMaterialIntervals) {
    const auto it = std::find_if(Entries().begin(), Entries().end(),
                                 [](const LibraryEntry& e) { return e.name == "Basic, Highlight Edges"; });
    ASSERT_NE(it, Entries().end());
    const std::vector<Pt> line = Flatten(it->outline->outlines[0]);
    ASSERT_EQ(line.size(), 4u);
    const double total = Length(line);
    const double first = std::hypot(line[1].x - line[0].x, line[1].y - line[0].y) / total;
    const double last = 1.0 - std::hypot(line[3].x - line[2].x, line[3].y - line[2].y) / total;
    // 1e-4: the style's boundaries are not symmetric (0.034657 and 1 - 0.034596); the
    // symmetric chamfer meets both within that.
    EXPECT_NEAR(first, 0.034657, 1e-4);
    EXPECT_NEAR(last, 0.965404, 1e-4);
}
