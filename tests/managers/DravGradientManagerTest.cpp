// The gradient manager's files and memory: gradient and preset records written and read
// back, the index files, the folder listings, names that would lead out of their folder,
// the version line, the progress callback and the unit's render with its target.

#include "managers/DravGradientManager.h"

#include "managers/swatches/DravPresetStyle.h"
#include "app/swatches/SwatchFolders.h"
#include "effects/GradientUnit.h"
#include "materials/ColorStop.h"
#include "materials/Gradient.h"
#include "render/ImageBuffer.h"
#include "toolkit/qvPicture.h"
#include "foundation/AFileIO.h"
#include "foundation/AttentionMessage.h"
#include "foundation/Folders.h"
#include "foundation/PathString.h"

#include "platform/HostInData.h"
#include "platform/UIServices.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The folder the gradient record and index tests save into. Presets and the documents folder test
// use other folders.
constexpr const char* kFolder = "Tolbrane Gradients";

// GoogleTest builds a new fixture object for each test, so the directory and the manager start
// fresh every time. The environment variable, the message list and the alert switch belong to the
// whole process, so SetUp has to put them into a known state.
class GradientManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This has to come before a test builds its first path, so that the folders land inside
        // the temporary directory. The last argument, 1, replaces a value the variable may already
        // have.
        setenv("XDG_DOCUMENTS_DIR", dir.File("Documents").c_str(), 1);
        // Several tests compare exact message counts, so messages left by an earlier test have to
        // go first.
        DefaultHeadlessUIServices().Reset();
        SetAlertsSuppressed(false);
    }
    // The members outlive TearDown, so the variable is gone before the directory object it was
    // built from is destroyed.
    void TearDown() override { unsetenv("XDG_DOCUMENTS_DIR"); }

    // Builds a record that differs from others only by name, type and the red of its first stop:
    // the ramp runs from that red to full blue (65535) under one fully opaque stop. Giving two
    // records different types and reds makes a mix-up between them visible to Equals. The record
    // takes over the gradient and the thumbnail.
    static std::unique_ptr<DravPresetStyle> Record(const char* name, int32_t type, uint16_t red) {
        auto gradient = std::make_unique<Gradient>();
        gradient->type = type;
        gradient->colorStops.Append(ColorStop(0.0, red, 0, 0));
        gradient->colorStops.Append(ColorStop(1.0, 0, 0, 65535));
        gradient->opacityStops.Append(ColorStop(0.0, 65535, 65535, 65535));
        auto record = std::make_unique<DravPresetStyle>(name, std::move(gradient));
        record->SetThumbnail(std::make_unique<qvPicture>(50, 50, 24));
        return record;
    }
    // The cast is unchecked. It holds because the records in these tests are built around a
    // Gradient, and the reference lasts only as long as the record.
    static const Gradient& GradientOf(const DravPresetStyle& record) {
        return *static_cast<const Gradient*>(record.Data());
    }
    // A target for loading. Its name is empty, so a name found in it afterwards must have come
    // from the file.
    static std::unique_ptr<DravPresetStyle> Empty() {
        return std::make_unique<DravPresetStyle>("", std::make_unique<Gradient>());
    }
    // The library folder of that name (created by the path builder).
    std::filesystem::path Library(const char* folder) {
        PathString path;
        EXPECT_TRUE(BuildLibraryPath(folder, nullptr, nullptr, path));
        // Does nothing when the folder is already there, so a test can call this both before the
        // first save, to plant files by hand, and after it.
        std::filesystem::create_directories(path.CStr());
        return path.CStr();
    }
    static size_t MessageCount() { return DefaultHeadlessUIServices().Messages().size(); }

    tolbtest::TempDir dir;
    DravGradientManager manager{nullptr};
};

TEST_F(GradientManagerTest, GradientFilesAndTheIndexRoundTrip) {
    auto sky = Record("Sky", Gradient::kRadial, 30000);
    auto sea = Record("Sea", Gradient::kSquare, 1000);
    // The list runs Sea, Sky while the saves run Sky, Sea, so the index proves to follow the list
    // and not the order of saving. The reversed list further down rules out alphabetical order as
    // well.
    const std::vector<DravPresetStyle*> list = {sea.get(), sky.get()};
    ASSERT_EQ(manager.SaveGradientFile(kFolder, "Sky", sky.get(), false, &list), 0);
    ASSERT_EQ(manager.SaveGradientFile(kFolder, "Sea", sea.get(), true, &list), 0);
    EXPECT_EQ(tolbtest::ReadWholeFile(Library(kFolder) / "Gradient List.idx"), "Sea\nSky\n");

    auto loaded = Empty();
    ASSERT_EQ(manager.LoadGradientFile(kFolder, "Sky", *loaded), 0);
    EXPECT_STREQ(loaded->GetName(), "Sky");
    EXPECT_TRUE(GradientOf(*loaded).Equals(GradientOf(*sky)));
    // An ASSERT, because the next check reads through this pointer.
    ASSERT_NE(loaded->Thumbnail(), nullptr);
    EXPECT_EQ(loaded->Thumbnail()->GetWidth(), 50);

    // With no record, only the index is written.
    const std::vector<DravPresetStyle*> reversed = {sky.get(), sea.get()};
    ASSERT_EQ(manager.SaveGradientFile(kFolder, "", nullptr, true, &reversed), 0);
    EXPECT_EQ(tolbtest::ReadWholeFile(Library(kFolder) / "Gradient List.idx"), "Sky\nSea\n");
    EXPECT_EQ(MessageCount(), 0u);
}

TEST_F(GradientManagerTest, FilesThatCannotLoadAnswerMinusOne) {
    auto record = Empty();
    EXPECT_EQ(manager.LoadGradientFile(kFolder, "Missing", *record), -1);
    // The block is well formed, so this case fails later than the missing file does, yet both
    // answer the same -1: a caller cannot tell them apart by the code.
    ASSERT_TRUE(tolbtest::WriteWholeFile(Library(kFolder) / "Nameless.qgr", "begin Gradient\nend Gradient\n"));
    EXPECT_EQ(manager.LoadGradientFile(kFolder, "Nameless", *record), -1) << "opened, but it sets no name";
}

TEST_F(GradientManagerTest, ListingTakesTheIndexThenTheFolder) {
    const std::filesystem::path folder = Library(kFolder);
    // Three records, a file that is an extension with no name before it, and a file of another
    // type. Their content is just "x", so the listing cannot depend on the records being loadable.
    for (const char* file : {"A.qgr", "B.qgr", "C.qgr", ".qgr", "notes.txt"})
        ASSERT_TRUE(tolbtest::WriteWholeFile(folder / file, "x"));
    // Index lines that would name files outside the folder are left out.
    ASSERT_TRUE(tolbtest::WriteWholeFile(folder / "Gradient List.idx", "B\n../../escape\nA\n/etc/passwd\n"));
    std::vector<std::string> names;
    manager.ListGradientFiles(kFolder, names);
    // B and A come first, in the index's order. C, which only the folder has, follows, and A and B
    // are not listed a second time when the folder is read.
    EXPECT_EQ(names, (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_TRUE(NameListContains(names, "C"));
    EXPECT_FALSE(NameListContains(names, "c"));
}

TEST_F(GradientManagerTest, NamesThatAreNotOneFileNameAreRefused) {
    // The two long names sit on either side of the limit: exactly kMaxRecordNameChars is accepted,
    // one more is refused.
    const std::string tooLong(DravGradientManager::kMaxRecordNameChars + 1, 'n');
    const std::string longest(DravGradientManager::kMaxRecordNameChars, 'n');
    struct Case {
        std::string name;
        bool usable;
    };
    const Case kCases[] = {{"Sky 1", true},   {longest, true}, {"", false},      {".", false},  {"..", false},
                           {"../Sky", false}, {"a/b", false},  {"a\\b", false}, {tooLong, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsUsableRecordName(c.name.c_str()), c.usable);
        // Usable names have no refusal to check. The empty name is passed over too, since
        // SaveGradientFile accepts one when it is given no record and writes the index alone.
        if (c.usable || c.name.empty()) continue;
        auto record = Record("x", 0, 0);
        // Counted afresh for each name, so exactly one message must come from each refused save.
        const size_t before = MessageCount();
        EXPECT_NE(manager.SaveGradientFile(kFolder, c.name.c_str(), record.get(), false, nullptr), 0);
        EXPECT_EQ(MessageCount(), before + 1) << "the person is told the save failed";
        EXPECT_EQ(manager.LoadGradientFile(kFolder, c.name.c_str(), *record), -1);
        EXPECT_EQ(manager.LoadPreset(c.name.c_str(), *record), -1);
    }
    // This is where "../Sky" would have ended up had it been joined to the folder as it stands.
    EXPECT_FALSE(std::filesystem::exists(Library(kFolder).parent_path() / "Sky.qgr"));
}

TEST_F(GradientManagerTest, PresetsLiveInTheirOwnFolderWithTheirOwnIndex) {
    auto warm = Record("Warm", Gradient::kLinear, 65535);
    const std::vector<std::string> names = {"Warm"};
    // Asked before the save, so the true answer below must come from the file just written.
    EXPECT_FALSE(manager.PresetExists("Warm"));
    ASSERT_EQ(manager.SavePreset("Warm", warm.get(), true, &names), 0);
    EXPECT_TRUE(manager.PresetExists("Warm"));
    PathString path;
    // PresetPath takes the file name with its extension, whereas saving, loading and PresetExists
    // take the bare name.
    ASSERT_TRUE(manager.PresetPath("Warm.qgp", path));
    EXPECT_TRUE(std::filesystem::exists(path.CStr()));
    EXPECT_EQ(tolbtest::ReadWholeFile(Library("Tintavore Presets") / "Tintavore Gradient Presets.idx"), "Warm\n");
    std::vector<std::string> listed;
    manager.ListPresetFiles(listed);
    EXPECT_EQ(listed, names);
    auto loaded = Empty();
    ASSERT_EQ(manager.LoadPreset("Warm", *loaded), 0);
    EXPECT_TRUE(GradientOf(*loaded).Equals(GradientOf(*warm)));
}

TEST_F(GradientManagerTest, DocumentsFolderRecordsAndTheFirstLoadableGradient) {
    constexpr const char* kSub = "Gradient Sets";
    PathString folder;
    // With no file name the answer is the folder itself. It has to exist by the time the records
    // are moved, because a rename creates no directories.
    DravGradientManager::DocumentsPath(kSub, nullptr, folder);
    ASSERT_FALSE(folder.IsEmpty());
    auto first = Record("First", Gradient::kCircle, 12345);
    auto second = Record("Second", Gradient::kSquare, 54321);
    // Written through the library writer, then moved into the documents folder.
    for (DravPresetStyle* record : {first.get(), second.get()}) {
        // No index is asked for here, so the one written by hand below decides the order.
        ASSERT_EQ(manager.SaveGradientFile(kFolder, record->GetName(), record, false, nullptr), 0);
        const std::string file = std::string(record->GetName()) + ".qgr";
        std::filesystem::rename(Library(kFolder) / file, std::filesystem::path(folder.CStr()) / file);
    }
    // Broken comes first and cannot be loaded, and First is not mentioned. The order to try is
    // therefore Broken, Second, First.
    ASSERT_TRUE(tolbtest::WriteWholeFile(std::filesystem::path(folder.CStr()) / "Gradient List.idx",
                                         "Broken\nSecond\n"));
    ASSERT_TRUE(tolbtest::WriteWholeFile(std::filesystem::path(folder.CStr()) / "Broken.qgr", "nothing here"));

    std::vector<std::unique_ptr<DravPresetStyle>> records;
    // Two records come back although the answer is 1, so the result must not be read as the number
    // of records.
    EXPECT_EQ(manager.LoadGradientRecords(kSub, records), 1);
    ASSERT_EQ(records.size(), 2u) << "the broken file is left out";
    EXPECT_STREQ(records[0]->GetName(), "Second");
    EXPECT_STREQ(records[1]->GetName(), "First");

    Gradient gradient;
    // Broken is tried first and passed over, which makes Second the first gradient that loads.
    ASSERT_EQ(manager.LoadFirstLoadableGradient(kSub, gradient), 0);
    EXPECT_TRUE(gradient.Equals(GradientOf(*second)));
    Gradient untouched;
    // Gives the gradient definite contents. A set with nothing in it answers 0 and must leave them
    // as they are, so 0 does not mean that a gradient was read.
    untouched.SetUnitDefault();
    Gradient copy = untouched;
    ASSERT_EQ(manager.LoadFirstLoadableGradient("Empty Set", copy), 0);
    EXPECT_TRUE(copy.Equals(untouched));
}

TEST_F(GradientManagerTest, RecordsPassThroughHostMemory) {
    HostInData inData;
    inData.utils = HeapHostMemory::Callbacks();
    // Declared after inData and so destroyed before it, which keeps the installed pointer from
    // outliving the structure.
    ScopedHostInData scope(&inData);
    // Sixteen bytes cannot hold the record, whose three stop positions alone need more, so writing
    // has to enlarge the handle.
    HostHandle handle = inData.utils->newHandle(16);
    auto record = Record("Memo", Gradient::kTriangle, 4242);
    ASSERT_EQ(manager.WriteToMemory(*record, handle, 0), 0);
    auto loaded = Empty();
    ASSERT_EQ(manager.ReadFromMemory(*loaded, handle, 0), 0);
    EXPECT_STREQ(loaded->GetName(), "Memo");
    EXPECT_TRUE(GradientOf(*loaded).Equals(GradientOf(*record)));
    // The test made the handle and has to release it while the host callbacks are still in place.
    inData.utils->disposeHandle(handle);
}

TEST_F(GradientManagerTest, TheManagersTextChecksItsVersion) {
    GradientUnit unit;
    manager.SetUnit(&unit);
    struct Case {
        const char* text;
        int result;
        double size;
    };
    // The first text passes the version check and sets the size. The second stops with -2 before
    // its Size line, and the third has the right version but an unknown block, which gives -1. In
    // both failures the size keeps its starting 100.
    const Case kCases[] = {
        {"Version \"Tintavore Version 1.0\"\nbegin GradientUnit\nSize 42\nend GradientUnit\n", 0, 42.0},
        {"Version \"Tintavore Version 2.0\"\nbegin GradientUnit\nSize 7\nend GradientUnit\n", -2, 100.0},
        {"Version \"Tintavore Version 1.0\"\nbegin SomethingElse\nSize 7\n", -1, 100.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        unit.size = 100.0;
        const std::string path = dir.File("manager.txt");
        ASSERT_TRUE(tolbtest::WriteWholeFile(path, c.text));
        AFileIO reader(&manager, 0);
        ASSERT_EQ(reader.OpenInput(path.c_str()), 0);
        int result = 0;
        // Stops at the first failure and keeps its code. The end of input is turned into 0, so a
        // complete read finishes with 0 once HasInput turns false.
        while (reader.HasInput() && result == 0) {
            result = reader.ProcessNextCommand();
            if (result == kCommandEndOfInput) result = 0;
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(unit.size, c.size);
    }
    // One message for all three texts: only the wrong version is reported, the unknown block is
    // not.
    ASSERT_EQ(DefaultHeadlessUIServices().Messages().size(), 1u);
    EXPECT_NE(DefaultHeadlessUIServices().Messages()[0].text.find("File version error"), std::string::npos);
}

TEST_F(GradientManagerTest, ProgressStopsOnceAndStaysStopped) {
    // Static, so that the lambda can count without capturing anything.
    static int calls = 0;
    calls = 0;
    EXPECT_FALSE(manager.CheckProgress(0, 10)) << "no callback";
    manager.SetProgressCallback(
        [](int64_t data, int32_t current, int32_t, int32_t* outCode) {
            ++calls;
            *outCode = int32_t(data);
            // Frame 1 is asked and goes on, frame 2 is asked and stops, and frame 3 is answered
            // from the remembered stop. That makes two calls. The 77 travels from the data
            // argument through outCode to IsStopped.
            return current == 2;
        },
        77);
    EXPECT_FALSE(manager.CheckProgress(1, 10));
    EXPECT_TRUE(manager.CheckProgress(2, 10));
    EXPECT_TRUE(manager.CheckProgress(3, 10));
    EXPECT_EQ(calls, 2) << "once stopped, the callback is not asked again";
    int32_t code = 0;
    EXPECT_TRUE(manager.IsStopped(&code));
    EXPECT_EQ(code, 77);
    // Setting a callback, even none, clears the remembered stop.
    manager.SetProgressCallback(nullptr, 0);
    EXPECT_FALSE(manager.IsStopped());
}

// A radial ramp from red to blue over an opaque source, drawn only inside a circle of
// radius 20 about (40, 30): outside it nothing, inside the ramp at full strength.
TEST_F(GradientManagerTest, TheUnitsTargetMasksItsRender) {
    constexpr int32_t kWidth = 80, kHeight = 60;
    GradientUnit unit;
    // Removes the stops the unit starts with, so only the ones added below count.
    unit.GetGradient().Clear();
    unit.GetGradient().type = Gradient::kCircle;
    unit.GetGradient().colorStops.Append(ColorStop(0.0, 65535, 0, 0));
    unit.GetGradient().colorStops.Append(ColorStop(1.0, 0, 0, 65535));
    unit.GetGradient().opacityStops.Append(ColorStop(0.0, 65535, 65535, 65535));
    unit.startPosition[0] = 40, unit.startPosition[1] = 30;
    unit.size = 40;
    unit.boost = 1.0;
    unit.oversampling = 1;
    unit.targetType = GradientUnit::kTargetCircle;
    unit.targetSizeH = unit.targetSizeV = 20;
    unit.targetPosition[0] = 40, unit.targetPosition[1] = 30;
    manager.SetUnit(&unit);
    ImageBuffer source(kWidth, kHeight, kPixelFloat), target(kWidth, kHeight, kPixelFloat);
    // The source is opaque everywhere, so an alpha of 0 in the result can only come from the
    // target's mask.
    source.Fill(FloatColor{1, 1, 1, 1});
    ASSERT_EQ(manager.RenderUnitPreview(source, target, kWidth, kHeight), 0);
    EXPECT_EQ(target.GetPixel(5, 5).alpha, 0.0f) << "outside the circle";
    // 25 rows from the centre, beyond the radius of 20. The pixel at (52, 30) is 12 columns away
    // and so well inside.
    EXPECT_EQ(target.GetPixel(40, 55).alpha, 0.0f);
    EXPECT_NEAR(target.GetPixel(40, 30).alpha, 1.0f, 1e-6);
    EXPECT_NEAR(target.GetPixel(52, 30).alpha, 1.0f, 1e-6);
    EXPECT_NEAR(target.GetPixel(40, 49).alpha, 0.5f, 0.5f) << "the rim is partly covered";
    EXPECT_EQ(manager.RenderUnitPreview(source, target, kWidth + 1, kHeight), -1) << "images too small";
}

}  // namespace
