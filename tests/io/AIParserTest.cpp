/*
 * Exercises the Illustrator parser on small files built in memory, either plain PostScript text or
 * the same text wrapped as private data in a minimal PDF. A helper writes the bytes to a temporary
 * file, parses it and leaves the parser with its records, colours and status for the test to
 * inspect. The cases cover painting and layer rules, PDF cross-references, refused and damaged
 * input, and profiles that reload their outlines from a file.
 */
#include "io/AIParser.h"

#include "extrude/ProfileI.h"
#include "geometry2d/InputProfile2.h"
#include "scene/SceneX.h"

#include "io/MeshIoTestSupport.h"
#include "support/TestSupport.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Bodies are appended straight after the set-up section. A PostScript file without the end of that
// section is refused, as a later test checks.
const char* kProlog = "%!PS-Adobe-3.0\n%%Creator: test\n%%EndProlog\n%%BeginSetup\n%%EndSetup\n";

/// Two filled paths of one colour: a triangle and a square with a curved side.
const char* kTwoFilledPaths =
    "0 0 0 1 k\n"
    "0 0 m\n100 0 l\n50 80 l\nf\n"
    "0 0 0 1 k\n"
    "200 0 m\n300 0 l\n300 100 l\n250 150 200 150 200 100 c\nf\n"
    "%%PageTrailer\n%%Trailer\n%%EOF\n";

// The order of the members matters: the parser is built on the scene, so the scene must be
// declared first, and it is then destroyed last.
struct Parsed {
    SceneX scene;
    std::unique_ptr<AIParser> parser = std::make_unique<AIParser>(scene);
    bool ok = false;
};

// Returns its result through the argument because the fatal assertion inside needs a void
// function. If the file cannot be written, the flag keeps its initial false.
void ParseBytes(Parsed& p, const std::string& bytes, const char* name = "in.ai", bool perLayer = false,
                const char* layer = nullptr) {
    tolbtest::TempDir dir;
    const std::string path = dir.File(name);
    ASSERT_TRUE(tolbtest::WriteWholeFile(path, bytes));
    p.parser->SetPath(path.c_str());
    p.ok = p.parser->Parse(perLayer, layer, false, false);
}

/// A PDF file whose page carries the given private data streams (compressed or not), with
/// a correct cross-reference table.
std::string PdfWith(const std::vector<std::pair<std::string, bool>>& streams) {
    // The entry at index i becomes PDF object i + 1, and the references in these dictionaries are
    // written out by hand. Adding or moving an entry means changing those numbers too.
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    objects.push_back("<< /Type /Page /Parent 2 0 R /PieceInfo << /Illustrator 4 0 R >> >>");
    objects.push_back("<< /Private 5 0 R >>");
    std::string privateDict = "<< /CreatorVersion 1 ";
    // Keys count from 1 and stream objects from 6, after the five fixed objects: the first stream
    // is /AIPrivateData1 6 0 R, the second /AIPrivateData2 7 0 R.
    for (size_t i = 0; i < streams.size(); ++i)
        privateDict += "/AIPrivateData" + std::to_string(i + 1) + " " + std::to_string(6 + i) + " 0 R ";
    objects.push_back(privateDict + ">>");
    for (const auto& [body, compressed] : streams) {
        std::string data = body;
        if (compressed) {
            // The size goes in as the room available and comes back as the length used, so the
            // buffer is cut to it afterwards; otherwise the stream would end in padding.
            uLongf size = compressBound(uLong(body.size()));
            std::string packed(size, '\0');
            compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(body.data()),
                     uLong(body.size()));
            packed.resize(size);
            data = packed;
        }
        // The length is that of the bytes as stored, so it can only be written once the data has
        // been packed.
        objects.push_back("<< /Length " + std::to_string(data.size()) + (compressed ? " /Filter /FlateDecode" : "") +
                          " >>\nstream\n" + data + "\nendstream");
    }
    std::string file = "%PDF-1.5\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Taken just before the object is appended, so it is the object's distance from the start
        // of the file, as the table needs.
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // Must be read before the table is appended, since the trailer points at the table's first
    // byte.
    const size_t xref = file.size();
    // The table also lists the free entry 0, so a file with one stream has six objects and a count
    // of 7.
    file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        // An entry must be exactly 20 bytes: ten digits, a space, five digits, a space, the
        // letter, a space and the line end.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        file += line;
    }
    file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    return file;
}

}  // namespace

TEST(AIParser, TwoFilledPathsPostScript) {
    Parsed p;
    ParseBytes(p, std::string(kProlog) + kTwoFilledPaths);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.parser->Status(), AIParser::kParsed);
    const auto& records = p.parser->Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(records[0]->name, "Illustrator Object 1");
    EXPECT_STREQ(records[1]->name, "Illustrator Object 2");
    EXPECT_STREQ(records[0]->profile->GetName(), "Illustrator Input 1");
    EXPECT_EQ(records[0]->noFill, 0);
    EXPECT_EQ(records[0]->paintKind, 1);
    EXPECT_FLOAT_EQ(records[0]->fill[0], 0.0f);
    ASSERT_EQ(records[1]->profile->Outline()->outlines.Count(), 1);
    const CompositeCurve2& square = records[1]->profile->Outline()->outlines[0];
    // The two straight sides share one curve and the c operator starts another. Its four points
    // are the current point (300, 100) and the operator's three pairs.
    ASSERT_EQ(square.curves.Count(), 2);
    EXPECT_EQ(square.curves[1].type, Curve2::Bezier);
    EXPECT_EQ(square.curves[1].PointCount(), 4);
    // Both paths set the same colour, which is listed once.
    ASSERT_EQ(p.parser->Colors().size(), 1u);
    EXPECT_STREQ(p.parser->Colors()[0]->name, "AIColor 1");
}

// The same body inside a PDF container, whole or split over streams of both kinds, reads
// as the same records.
TEST(AIParser, PdfContainers) {
    const std::string body = std::string(kProlog) + kTwoFilledPaths;
    // The cut falls after the second colour operator and before its path, so in the split case the
    // fill colour has to carry over from one stream to the next.
    const size_t cut = body.find("200 0 m");
    const std::vector<std::vector<std::pair<std::string, bool>>> cases = {
        {{body, true}},
        {{body, false}},
        {{body.substr(0, cut), true}, {body.substr(cut), false}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        Parsed p;
        ParseBytes(p, PdfWith(cases[i]), "in.pdf");
        ASSERT_TRUE(p.ok);
        ASSERT_EQ(p.parser->Records().size(), 2u);
        EXPECT_EQ(p.parser->Records()[1]->profile->Outline()->outlines[0].curves.Count(), 2);
        EXPECT_EQ(p.parser->Colors().size(), 1u);
    }
}

// Cross-reference edge cases: an offset past the end fails; the keyword found up to 64
// bytes before the offset given still counts; a PDF without private data fails.
TEST(AIParser, PdfCrossReferences) {
    const std::string good = PdfWith({{std::string(kProlog) + kTwoFilledPaths, true}});
    // The keyword and its line end are 10 characters, so this is the position of the first digit.
    // The last occurrence is used because the trailer stands at the end.
    const size_t key = good.rfind("startxref\n") + 10;
    const size_t offset = std::stoul(good.substr(key));
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
    };
    std::string early = good;
    // Points 40 bytes behind the real table, within the 64 that are searched backwards. Only the
    // digits after the table change, so all the object offsets stay right.
    early.replace(key, good.find('\n', key) - key, std::to_string(offset + 40));
    std::string past = good;
    past.replace(key, good.find('\n', key) - key, "99999999");
    std::string noPrivate = good;
    // Both names are 15 characters long, so no object moves and the absent key is the only reason
    // left for the parse to fail.
    noPrivate.replace(noPrivate.find("/AIPrivateData1"), 15, "/SomethingElse1");
    const Case cases[] = {{"exact", good, true}, {"offset 40 bytes late", early, true}, {"offset past the end", past, false},
                          {"no private data", noPrivate, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p;
        ParseBytes(p, c.bytes, "in.pdf");
        EXPECT_EQ(p.ok, c.ok);
        EXPECT_EQ(p.parser->Status(), c.ok ? AIParser::kParsed : AIParser::kNotIllustrator);
    }
}

TEST(AIParser, OperatorRules) {
    struct Case {
        const char* name;
        std::string body;
        size_t records;
    };
    // The first two rows hold the same unpainted path and differ only in the layer name line,
    // which alone turns one record into none.
    const Case cases[] = {
        {"unpainted path after a layer name is dropped", "(L1) Ln\n0 0 m\n10 0 l\n10 10 l\nN\n", 0},
        {"unpainted path without layer names counts as painted", "0 0 m\n10 0 l\n10 10 l\nN\n", 1},
        {"group of unpainted paths gives no record", "(L1) Ln\nu\n0 0 m\n10 0 l\n10 10 l\nn\nU\n", 0},
        {"group of two filled paths is one record", "u\n0 0 m\n10 0 l\n10 10 l\nf\n20 0 m\n30 0 l\n30 10 l\nf\nU\n", 1},
        {"moveto with a % operand ignores the path", "%0 0 m\n10 0 l\n10 10 l\nf\n", 0},
        {"short layer name line", "Ln\n(L) Ln\n0 0 m\n10 0 l\n10 10 l\nf\n", 1},
        {"crop area is ignored", "%AI3_BeginCrops\n0 0 m\n10 0 l\n10 10 l\nf\n%AI3_EndCrops\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p;
        ParseBytes(p, std::string(kProlog) + c.body + "%%PageTrailer\n");
        // A body that yields no record is still a successful parse.
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.parser->Records().size(), c.records);
    }
}

TEST(AIParser, LayersAndStatus) {
    const std::string body = std::string(kProlog) +
                             "%AI5_BeginLayer\n1 1 1 0 1 1 1 Lb\n(Front) Ln\n0 0 m\n10 0 l\n10 10 l\nf\n%AI5_EndLayer--\n"
                             "%AI5_BeginLayer\n1 1 1 0 1 1 1 Lb\n(Back) Ln\n0 0 m\n20 0 l\n20 20 l\nf\n%AI5_EndLayer--\n"
                             "%%PageTrailer\n";
    Parsed all;
    // In this mode each layer gives one record named after it, and a layer argument narrows the
    // result to that layer.
    ParseBytes(all, body, "in.ai", true);
    ASSERT_EQ(all.parser->Records().size(), 2u);
    EXPECT_STREQ(all.parser->Records()[0]->name, "Front");
    EXPECT_STREQ(all.parser->Records()[1]->profile->LayerName(), "Back");
    Parsed one;
    ParseBytes(one, body, "in.ai", true, "Back");
    ASSERT_EQ(one.parser->Records().size(), 1u);
    EXPECT_STREQ(one.parser->Records()[0]->name, "Back");
    Parsed none;
    ParseBytes(none, body, "in.ai", true, "Missing");
    EXPECT_EQ(none.parser->Records().size(), 0u);

    Parsed missing;
    missing.parser->SetPath("/nonexistent/file.ai");
    EXPECT_FALSE(missing.parser->Parse(false, nullptr, false, false));
    EXPECT_EQ(missing.parser->Status(), AIParser::kCannotOpen);
    // The last entry is a well-formed PDF whose private data is not Illustrator text, so it has to
    // be refused for its content and not for its container.
    const std::string notAi[] = {"hello", "%!PS-Adobe-3.0\nno set-up end\n", "%PDF-1.4\nno xref\n",
                                 PdfWith({{"x", false}}).replace(0, 0, "")};
    for (const std::string& bytes : notAi) {
        Parsed p;
        ParseBytes(p, bytes);
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.parser->Status(), AIParser::kNotIllustrator);
    }
}

// A profile reads its file again: the layer it names, or every path of the file.
TEST(AIParser, ProfileLoadsItsFile) {
    const std::string body = std::string(kProlog) +
                             "%AI5_BeginLayer\n1 1 1 0 1 1 1 Lb\n(Front) Ln\n0 0 m\n10 0 l\n10 10 l\nf\n%AI5_EndLayer--\n"
                             "%AI5_BeginLayer\n1 1 1 0 1 1 1 Lb\n(Back) Ln\n0 0 m\n20 0 l\n20 20 l\nf\n"
                             "30 0 m\n40 0 l\n40 20 l\nf\n%AI5_EndLayer--\n%%PageTrailer\n";
    tolbtest::TempDir dir;
    const std::string path = dir.File("layers.ai");
    ASSERT_TRUE(tolbtest::WriteWholeFile(path, body));
    SceneX scene;
    // Not deleted here: the scene it was made in lists it, as the count at the end shows.
    auto* profile = new ProfileI(scene, "Face");
    profile->SetFileName(path.c_str());
    profile->SetLayerName("Back");
    EXPECT_EQ(LoadIllustratorProfile(*profile), IllustratorLoad::Loaded);
    EXPECT_EQ(profile->Outline()->outlines.Count(), 2);
    profile->SetLayerName("");
    EXPECT_EQ(LoadIllustratorProfile(*profile), IllustratorLoad::Loaded);
    // One path in the first layer and two in the second make 3. A load replaces the outlines;
    // added to the two from before, they would come to 5.
    EXPECT_EQ(profile->Outline()->outlines.Count(), 3);
    profile->SetLayerName("Gone");
    EXPECT_EQ(LoadIllustratorProfile(*profile), IllustratorLoad::NoLayer);
    // A load that finds no such layer leaves the outlines of the last good load in place.
    EXPECT_EQ(profile->Outline()->outlines.Count(), 3);
    profile->SetFileName("/nonexistent/file.ai");
    EXPECT_EQ(LoadIllustratorProfile(*profile), IllustratorLoad::Unreadable);
    // The repeated loads have left no further profiles behind in the scene.
    EXPECT_EQ(scene.ProfileCount(), 1);
}

TEST(AIParser, UnescapeNames) {
    // Without the C++ escapes the text is a\101\(b"c. Octal 101 is 65, the letter A; the escaped
    // bracket loses its backslash; the double quote becomes a single one.
    std::string name = "a\\101\\(b\"c";
    AIParser::UnescapeName(name);
    EXPECT_EQ(name, "aA(b'c");
}

// Truncated and damaged Illustrator and PDF files give a status, never a crash.
TEST(AIParser, DamagedFilesNeverCrash) {
    const std::string body = std::string(kProlog) + kTwoFilledPaths;
    for (const std::string& good : {body, PdfWith({{body, true}}), PdfWith({{body, false}})}) {
        for (const std::string& bytes : iotest::DamagedVariants(good, 80, 11)) {
            Parsed p;
            ParseBytes(p, bytes);
            // Damage may miss everything the parser needs, so success is allowed as well as
            // refusal. The file does exist, so a status of cannot open would be wrong.
            EXPECT_TRUE(p.parser->Status() == AIParser::kParsed || p.parser->Status() == AIParser::kNotIllustrator);
        }
    }
}
