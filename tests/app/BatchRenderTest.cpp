// The batch render queue: queue entries as list-file text, text-variable tables, and one
// entry rendered through the scene manager into picture files and render logs.

#include "app/DravSceneManager.h"
#include "app/RenderItemUnit.h"
#include "app/TextVariables.h"
#include "app/TolbraneApp.h"
#include "managers/DravObjectManager.h"
#include "managers/DravPrefs.h"
#include "managers/DravTrackManager.h"
#include "render/DravSceneRenderer.h"
#include "foundation/AFile.h"
#include "foundation/AFileIO.h"

#include "AppTestSupport.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using apptest::AppFixture;

namespace {

using Row = std::vector<std::string>;

// A false result marks a comment line, and a true one fills the row with tab-separated fields.
// JoinTextVariableRow is then checked for the opposite direction.
TEST(TextVariableLine, SplitsFieldsAndSkipsComments) {
    struct Case {
        const char* name;
        std::string line;
        bool isRow;
        Row fields;
    };
    // Blanks at the start of a field are dropped and those at its end are kept: "  a b  \tc" gives
    // "a b  " and "c". A hash makes a comment only as the first character that is not blank, so
    // "a\t#b" is still a row of two fields. A line of blanks counts as a row with one empty field.
    const Case kCases[] = {
        {"comment after blanks", "  #word", false, {}},
        {"three fields, blanks before the second", "one\t   two\tthree", true, {"one", "two", "three"}},
        {"trailing tab gives an empty last field", "a\tb\t", true, {"a", "b", ""}},
        {"inner and trailing blanks stay", "  a b  \tc", true, {"a b  ", "c"}},
        {"white space only gives one empty field", "   ", true, {""}},
        {"hash inside a field is text", "a\t#b", true, {"a", "#b"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The marker shows that a comment line leaves the caller's row alone, neither cleared nor
        // filled.
        Row row = {"untouched"};
        EXPECT_EQ(ParseTextVariableLine(c.line.c_str(), c.line.size(), row), c.isRow);
        if (c.isRow)
            EXPECT_EQ(row, c.fields);
        else
            EXPECT_EQ(row, Row{"untouched"});
    }
    std::string joined;
    // The empty middle field must survive as two tabs side by side, or the fields after it would
    // move up by one when the line is split again.
    JoinTextVariableRow({"a", "", "b c"}, joined);
    EXPECT_EQ(joined, "a\t\tb c");
}

class TextVariables : public AppFixture {};

TEST_F(TextVariables, FileRowsAndBatchNumbers) {
    OpenNewScene();
    const std::string path = dir.File("vars.txt");
    // Four lines give two rows, since the comment and the empty line are skipped. Bob's line also
    // has leading blanks and a carriage return before its line end.
    ASSERT_TRUE(tolbtest::WriteWholeFile(path, "# names\nAnn\t1\n\n  Bob\t2\r\n"));
    Manager().SetTextVariableFile(path.c_str());
    Manager().LoadTextVariableFile();
    ASSERT_EQ(Manager().TextVariableRowCount(), 2);

    struct Case {
        int32_t batch;
        int32_t index;
        const char* first;
    };
    // An index of -1 defers to the batch number, which counts from 1, so batch 2 gives Bob.
    // Numbers outside the table go to the nearest row: 5 gives Bob, while 0 and -3 give Ann. An
    // index of 0 or more wins over the batch number, so batch 1 with index 7 gives Bob although
    // batch 1 alone gives Ann.
    const Case kCases[] = {{5, -1, "Bob"}, {0, -1, "Ann"}, {-3, -1, "Ann"}, {1, -1, "Ann"},
                           {2, -1, "Bob"}, {1, 7, "Bob"},  {1, 0, "Ann"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "batch " << c.batch << " index " << c.index);
        Manager().SetTextVariableBatchNumber(c.batch);
        EXPECT_EQ(Manager().GetTextVariableRow(c.index).at(0), c.first);
    }

    // A file that cannot be opened leaves an empty table, and every request the same
    // empty row.
    Manager().SetTextVariableFile(dir.File("missing.txt").c_str());
    // Loading replaces the table even when it fails, so the two rows read earlier must not remain.
    Manager().LoadTextVariableFile();
    EXPECT_EQ(Manager().TextVariableRowCount(), 0);
    EXPECT_TRUE(Manager().GetTextVariableRow(-1).empty());
    // This compares addresses, not contents: the row comes back by reference, and with no rows
    // both requests must refer to one and the same object.
    EXPECT_EQ(&Manager().GetTextVariableRow(3), &Manager().GetTextVariableRow(-1));
}

TEST_F(TextVariables, ProjectCarriesTheTable) {
    OpenNewScene();
    const std::string vars = dir.File("vars.txt");
    ASSERT_TRUE(tolbtest::WriteWholeFile(vars, "x\t  y\t\nz\n"));
    Manager().SetTextVariableFile(vars.c_str());
    Manager().LoadTextVariableFile();
    const std::string project = dir.File("p.qvp");
    ASSERT_EQ(Manager().SaveProject(project.c_str(), true), 0);
    // With the text file gone, the rows found after opening can only have come from the project
    // file.
    std::filesystem::remove(vars);
    ASSERT_EQ(Manager().OpenProject(project.c_str(), false, true, false, true, true, false), 0);
    // Rows may differ in length. The tab at the end of the first line gives an empty third field,
    // which has to survive saving and opening.
    const std::vector<Row> expected = {{"x", "y", ""}, {"z"}};
    EXPECT_EQ(Manager().TextVariableRows(), expected);
}

TEST(RenderItemUnitNames, TypesStatusesAndEndings) {
    struct Case {
        int32_t type;
        int32_t frame;
        const char* word;
        const char* ending;
    };
    // Frame numbers are padded to four digits but never cut, so 7 gives _0007 and 12345 gives
    // _12345, and a frame of -1 is written as 0000. The movie types 3, 4 and 12 get an ending
    // without a frame number. Types 3 and 12 share the word MOV, so the word alone does not tell
    // them apart.
    const Case kCases[] = {
        {10, 7, "PNG", "_0007.png"}, {10, -1, "PNG", "_0000.png"}, {7, 12345, "TGA", "_12345.tga"},
        {3, 5, "MOV", ".mov"},       {4, 5, "AVI", ".avi"},        {12, 5, "MOV", ".mov"},
        {13, 0, "TIF", "_0000.tif"}, {11, 1, "JP2", "_0001.jp2"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        EXPECT_STREQ(RenderItemUnit::TypeWord(c.type), c.word);
        EXPECT_EQ(RenderItemUnit::OutputName(c.type, c.frame), c.ending);
    }
    // A word that is not recognised falls back to type 3, the MOV type of the table above.
    // Matching depends on case, so "png" falls back as well.
    EXPECT_EQ(RenderItemUnit::TypeFromWord("GIF"), 3);
    EXPECT_EQ(RenderItemUnit::TypeFromWord("png"), 3);
    EXPECT_EQ(RenderItemUnit::TypeFromWord("JPG"), 8);
    EXPECT_EQ(RenderItemUnit::StatusFromWord("RenderedPartial"), 4);
    // An unknown status word gives 0 instead of an error.
    EXPECT_EQ(RenderItemUnit::StatusFromWord("Done"), 0);
}

class RenderQueue : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The receiver takes ownership of each entry the manager reads. It captures the fixture,
        // which works because TearDown destroys the application before the fixture's members go.
        Manager().SetRenderQueueReceiver([this](std::unique_ptr<RenderItemUnit> item) { read.push_back(std::move(item)); });
    }
    /// Writes the entries as the queue's list file and reads it back.
    int WriteAndRead(const std::vector<const RenderItemUnit*>& items, const std::string& path) {
        {
            // The inner scope closes the file and destroys the writer before ReadList opens the
            // same path.
            AFileIO out(nullptr, 0);
            EXPECT_EQ(out.OpenOutput(path.c_str()), 0);
            // The cast is well defined only because the callers pass items that were not created
            // const; keep it so when adding tests.
            for (const RenderItemUnit* item : items) EXPECT_EQ(const_cast<RenderItemUnit*>(item)->WriteBlock(out), 0);
            EXPECT_EQ(out.CloseOutput(), 0);
        }
        return ReadList(path);
    }
    // Entries do not come back through the result but arrive in the vector by way of the receiver.
    // The -100 keeps a file that did not open apart from a result of the reader itself.
    int ReadList(const std::string& path) {
        AFile file(path.c_str());
        if (file.OpenRead() != 0) return -100;
        return Manager().ReadSceneFile(file, false, true, true, false, false);
    }
    // Reading appends here and nothing empties it, so a test that reads more than once has to
    // clear it in between.
    std::vector<std::unique_ptr<RenderItemUnit>> read;
};

TEST_F(RenderQueue, ListFileRoundTripIsByteIdentical) {
    OpenNewScene();
    RenderItemUnit a;
    a.selected = true;
    // The two statuses get different values so that a mix-up between them in writing or reading
    // would show.
    a.renderStatus = RenderItemUnit::kRendering;
    a.completedRenderStatus = RenderItemUnit::kRenderedPartial;
    a.projectPath = "/tmp/some where/scene.qvp";
    a.outputPath = "/tmp/out/Base";
    a.outputType = RenderItemUnit::kTypeTGA;
    // The explicit length of 14 is needed because the first byte is zero, which would otherwise
    // end the string at once. The line feed, the quote and the words begin and end would all
    // mislead a reader that looked for tokens instead of taking the chunk by its stated size.
    const std::string chunk("\x00\x01\nbegin end\"\xff", 14);
    a.SetOutputChunk(chunk.data(), int32_t(chunk.size()));
    a.variableIndex = -1;
    // The second entry has no chunk, which covers the size of zero and shows that reading goes on
    // properly after the binary data of the first.
    RenderItemUnit b;
    b.outputType = RenderItemUnit::kTypeJPG;

    const std::string first = dir.File("list1"), second = dir.File("list2");
    ASSERT_EQ(WriteAndRead({&a, &b}, first), 0);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(read[0]->selected);
    EXPECT_EQ(read[0]->renderStatus, RenderItemUnit::kRendering);
    EXPECT_EQ(read[0]->completedRenderStatus, RenderItemUnit::kRenderedPartial);
    EXPECT_EQ(read[0]->projectPath, a.projectPath);
    EXPECT_EQ(read[0]->outputType, RenderItemUnit::kTypeTGA);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read[0]->OutputChunk()), size_t(read[0]->OutputChunkSize())),
              chunk);
    EXPECT_EQ(read[0]->variableIndex, -1);
    EXPECT_EQ(read[1]->OutputChunkSize(), 0);

    // The entries are moved out so that they outlive the second read. The clear is still needed,
    // as a moved-from vector is valid but its contents are not specified.
    std::vector<std::unique_ptr<RenderItemUnit>> again = std::move(read);
    read.clear();
    ASSERT_EQ(WriteAndRead({again[0].get(), again[1].get()}, second), 0);
    // Comparing the files byte by byte also covers fields that are not checked one by one above.
    EXPECT_EQ(ReadFile(first), ReadFile(second));

    RenderItemUnit copy;
    copy.CopyFrom(*again[0]);
    // Different addresses show that the copy holds a chunk of its own and does not share the
    // source's memory.
    EXPECT_NE(copy.OutputChunk(), again[0]->OutputChunk());
    EXPECT_EQ(copy.OutputChunkSize(), again[0]->OutputChunkSize());
}

TEST_F(RenderQueue, ReadingRules) {
    OpenNewScene();
    const std::string path = dir.File("list");
    // This entry is written by hand to reach cases that WriteBlock does not produce here: a
    // missing completed status, an unknown type word and a path with backslashes.
    ASSERT_TRUE(tolbtest::WriteWholeFile(path, "begin RenderItemUnit\n"
                                               " RenderStatus RenderedOK\n"
                                               " OutputType GIF\n"
                                               " ProjectPath \"C:\\Projects\\a.qvp\"\n"
                                               "end RenderItemUnit\n"));
    ASSERT_EQ(ReadList(path), 0);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->renderStatus, RenderItemUnit::kRenderedOK);
    // The list gives only RenderStatus, and a finished status read there also sets the completed
    // one.
    EXPECT_EQ(read[0]->completedRenderStatus, RenderItemUnit::kRenderedOK);
    // GIF is not a known type word, so the entry falls back to MOV and the list is still accepted.
    EXPECT_EQ(read[0]->outputType, RenderItemUnit::kTypeMOV);
    EXPECT_EQ(read[0]->projectPath, "C:/Projects/a.qvp");
}

TEST_F(RenderQueue, DamagedListsAreRefusedWithAMessage) {
    OpenNewScene();
    RenderItemUnit item;
    item.projectPath = "/x/y.qvp";
    const std::string chunk(300, 'c');
    item.SetOutputChunk(chunk.data(), int32_t(chunk.size()));
    const std::string good = dir.File("good");
    ASSERT_EQ(WriteAndRead({&item}, good), 0);
    ASSERT_EQ(read.size(), 1u);
    const std::string text = ReadFile(good);
    // The damaged cases are built around this position, so the test stops if the chunk's header
    // line is not found.
    const size_t chunkAt = text.find("OutputChunk 300\n");
    ASSERT_NE(chunkAt, std::string::npos);

    struct Case {
        const char* name;
        std::string text;
    };
    const std::string head = text.substr(0, chunkAt);
    // The claimed sizes sit at the limits: 2147483647 is the largest 32-bit signed value and
    // 2147483648 is one past it. In the last case 16 is the length of "OutputChunk 300" with its
    // line feed, so 100 of the 300 bytes remain.
    const Case kCases[] = {
        {"two gigabytes claimed", head + "OutputChunk 2147483647\nabc\n"},
        {"more than 32 bits claimed", head + "OutputChunk 2147483648\nabc\n"},
        {"negative size", head + "OutputChunk -5\nabc\n"},
        {"cut inside the chunk", text.substr(0, chunkAt + 16 + 100)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        read.clear();
        // Resetting clears the messages of the case before, so the one found below belongs to this
        // list.
        DefaultHeadlessUIServices().Reset();
        const std::string path = dir.File("bad");
        ASSERT_TRUE(tolbtest::WriteWholeFile(path, c.text));
        EXPECT_NE(ReadList(path), 0);
        // A damaged entry must not reach the receiver half filled, even though its project path
        // was read before the chunk failed.
        EXPECT_TRUE(read.empty());
        // This has to be an ASSERT, since calling back() on an empty list is undefined.
        ASSERT_FALSE(DefaultHeadlessUIServices().Messages().empty());
        EXPECT_NE(DefaultHeadlessUIServices().Messages().back().text.find("OutputChunk"), std::string::npos);
    }
    // Every prefix of a good list is read without harm.
    for (size_t n = 0; n < text.size(); n += 7) {
        read.clear();
        const std::string path = dir.File("prefix");
        ASSERT_TRUE(tolbtest::WriteWholeFile(path, text.substr(0, n)));
        (void)ReadList(path);
        // Cutting starts at an empty file and goes on in steps of 7 bytes. The result may vary
        // with the cut and is not checked; what counts is that no incomplete entry is delivered.
        EXPECT_TRUE(read.empty());
    }
}

/// A picture file read with FreeImage: its size, and whether it is there at all.
struct Picture {
    // Stays false when the file is missing or cannot be decoded, and the size and bytes are then
    // empty.
    bool loaded = false;
    unsigned width = 0, height = 0;
    std::vector<uint8_t> bytes;
};

Picture LoadPicture(const std::string& path) {
    Picture picture;
    FIBITMAP* bitmap = FreeImage_Load(FreeImage_GetFileType(path.c_str(), 0), path.c_str(), 0);
    if (bitmap == nullptr) return picture;
    // Converting gives four bytes per pixel whatever depth the file has, so pictures can be
    // compared as plain bytes. The result is a second bitmap, and both have to be unloaded.
    FIBITMAP* rgba = FreeImage_ConvertTo32Bits(bitmap);
    picture.loaded = rgba != nullptr;
    if (rgba != nullptr) {
        picture.width = FreeImage_GetWidth(rgba);
        picture.height = FreeImage_GetHeight(rgba);
        for (unsigned y = 0; y < picture.height; ++y) {
            // FreeImage counts scan lines from the bottom, so the bytes run from the lowest row
            // up. That does not matter for comparing two pictures loaded the same way.
            const BYTE* line = FreeImage_GetScanLine(rgba, int(y));
            picture.bytes.insert(picture.bytes.end(), line, line + picture.width * 4);
        }
        FreeImage_Unload(rgba);
    }
    FreeImage_Unload(bitmap);
    return picture;
}

class BatchRender : public AppFixture {
protected:
    /// A project of one text "<<1>>" over frames 0 to 2 at a small size, with a
    /// three-row text-variable table; the render logs are on.
    std::string MakeProject() {
        OpenNewScene();
        DravObjectManager* objects = app->GetObjectManager();
        // The checks in this helper are EXPECTs because an ASSERT can only be used in a function
        // that returns void.
        EXPECT_NE(objects->MakeTextObjects("<<1>>", "DejaVu Sans", 72.0), nullptr);
        DravTrackManager* tracks = app->GetTrackManager();
        tracks->SetFrameStart(0);
        tracks->SetFrameEnd(2);
        DravSceneRenderer& renderer = Manager().GetRenderer();
        renderer.state.outputWidth = renderer.state.viewportWidth = 40;
        renderer.state.outputHeight = renderer.state.viewportHeight = 24;
        renderer.state.antiAliasLevel = 1;
        renderer.state.renderWhat = 2;  // the whole frame range, not the work area
        const std::string vars = dir.File("names.txt");
        // The three rows differ in letters and width, so the frames of each batch must look
        // different from those of the next.
        EXPECT_TRUE(tolbtest::WriteWholeFile(vars, "# one row per batch\nI\nWW\nMMM\n"));
        Manager().SetTextVariableFile(vars.c_str());
        Manager().LoadTextVariableFile();
        EXPECT_EQ(Manager().TextVariableRowCount(), 3);
        app->GetPrefs()->saveRenderLogs = true;
        EXPECT_EQ(Manager().SavePrefs(), 0);
        const std::string project = dir.File("batch.qvp");
        // Saving comes last, because the render opens the project by its path and sees only what
        // was saved: the text, the frame range, the picture size and the table.
        EXPECT_EQ(Manager().SaveProject(project.c_str(), true), 0);
        return project;
    }
};

TEST_F(BatchRender, EveryRowRendersEveryFrameWithLogs) {
    const std::string project = MakeProject();
    // The folder has to be there before the render starts; a missing one makes the item fail.
    std::filesystem::create_directories(dir.File("out"));
    RenderItemUnit item;
    item.projectPath = project;
    item.outputPath = dir.File("out/Base");
    item.outputType = RenderItemUnit::kTypePNG;
    // -1 asks for every row of the table, so three rows over three frames give nine pictures.
    item.variableIndex = -1;
    bool keepGoing = true;
    ASSERT_EQ(Manager().RenderQueueItem(item, &keepGoing), 0);

    std::vector<std::vector<uint8_t>> firstFrames;
    for (int batch = 1; batch <= 3; ++batch) {
        for (int frame = 0; frame <= 2; ++frame) {
            char name[64];
            // The batch number counts from 1 and stands before the frame ending, so row 2 at frame
            // 1 is Base_2_0001.png.
            std::snprintf(name, sizeof name, "out/Base_%d_%04d.png", batch, frame);
            SCOPED_TRACE(name);
            const Picture picture = LoadPicture(dir.File(name));
            ASSERT_TRUE(picture.loaded);
            EXPECT_EQ(picture.width, 40u);
            EXPECT_EQ(picture.height, 24u);
            // Frame 0 of each batch is kept for the comparison after the loops, which needs one
            // picture per row.
            if (frame == 0) firstFrames.push_back(picture.bytes);
        }
        char log[64];
        // Each batch has a single log for all its frames, with four hash signs where a picture has
        // its frame number.
        std::snprintf(log, sizeof log, "out/Base_%d_####.log", batch);
        const std::string text = ReadFile(dir.File(log));
        SCOPED_TRACE(log);
        char outputLine[512];
        std::snprintf(outputLine, sizeof outputLine, "*** Output File: %s_%d_####.png\n\n", item.outputPath.c_str(),
                      batch);
        // Searching backwards from position 0 can only match at the start, so this checks that the
        // log begins with the output line.
        EXPECT_EQ(text.rfind(outputLine, 0), 0u) << text;
        for (const char* part : {"** Total Render Time: ", "* Fastest Frame: ", "* Slowest Frame: ",
                                 "* Per Frame Average: ", "\nFrame 0 - ", "\nFrame 1 - ", "\nFrame 2 - "})
            EXPECT_NE(text.find(part), std::string::npos) << part;
    }
    // Each row gives its own text.
    EXPECT_NE(firstFrames[0], firstFrames[1]);
    EXPECT_NE(firstFrames[1], firstFrames[2]);
    EXPECT_FALSE(std::filesystem::exists(dir.File("out/Base_4_0000.png")));
    EXPECT_EQ(app->WindowCount(), 0);
    EXPECT_EQ(app->ProjectPath(), project);
}

TEST_F(BatchRender, OneRowOrNone) {
    const std::string project = MakeProject();
    std::filesystem::create_directories(dir.File("out"));
    RenderItemUnit item;
    item.projectPath = project;
    item.outputPath = dir.File("out/Title");
    // A positive value picks one row, counted from 1, and its number still goes into the file
    // names.
    item.variableIndex = 2;
    // The keep-going flag is optional, and null means that nobody can clear it during the render.
    ASSERT_EQ(Manager().RenderQueueItem(item, nullptr), 0);
    // Frame 2 ends the range, so its picture shows that the batch ran to the end.
    EXPECT_TRUE(LoadPicture(dir.File("out/Title_2_0002.png")).loaded);
    EXPECT_FALSE(std::filesystem::exists(dir.File("out/Title_1_0000.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("out/Title_3_0000.png")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("out/Title_2_####.log")));
}

TEST_F(BatchRender, AbortsAndFailures) {
    const std::string project = MakeProject();
    std::filesystem::create_directories(dir.File("out"));
    RenderItemUnit item;
    item.projectPath = project;
    item.outputPath = dir.File("out/Stop");
    item.variableIndex = -1;

    // A cleared keep-going flag stops before the first frame.
    bool keepGoing = false;
    // The flag is already false at the call, so it has to be looked at before any frame is
    // written.
    EXPECT_EQ(Manager().RenderQueueItem(item, &keepGoing), -3);
    EXPECT_FALSE(std::filesystem::exists(dir.File("out/Stop_1_0000.png")));

    // Escape held: nothing is rendered.
    DefaultHeadlessUIServices().SetKeyDown(0x1B, true);
    EXPECT_EQ(Manager().RenderQueueItem(item, nullptr), -3);
    // The key must be released here, since the next case expects -3 as well and would pass because
    // of the key alone.
    DefaultHeadlessUIServices().SetKeyDown(0x1B, false);
    EXPECT_FALSE(std::filesystem::exists(dir.File("out/Stop_1_0000.png")));

    // A project that cannot be opened.
    item.projectPath = dir.File("missing.qvp");
    EXPECT_EQ(Manager().RenderQueueItem(item, nullptr), -3);

    // A folder that does not exist: the save fails.
    item.projectPath = project;
    item.outputPath = dir.File("nowhere/Base");
    item.variableIndex = 1;
    // A failed save gives -1, which keeps it apart from the -3 of an abort or a project that does
    // not open.
    EXPECT_EQ(Manager().RenderQueueItem(item, nullptr), -1);
}

}  // namespace
