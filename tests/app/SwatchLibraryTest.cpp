#include "AppTestSupport.h"

#include "app/swatches/SwatchFolders.h"
#include "managers/swatches/DravLightStyle.h"
#include "managers/swatches/DravLightingStyle.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/DravObjectStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravLightManager.h"
#include "managers/DravLightingStyleManager.h"
#include "managers/DravMaterialManager.h"
#include "managers/DravObjectStyleManager.h"
#include "extrude/ObjectXStyle.h"
#include "materials/MaterialX.h"
#include "scene/LightX.h"
#include "scene/MemberNames.h"
#include "scene/SceneX.h"
#include "toolkit/qvPicture.h"
#include "foundation/AFile.h"
#include "foundation/FilePaths.h"
#include "foundation/FloatColor.h"
#include "foundation/PathString.h"

#include "support/OnScreenQuestions.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

class SwatchLibrary : public apptest::NewSceneFixture {
protected:
    SceneX& Working() { return *Manager().GetScene(); }
    StyleList& Materials() { return app->GetMaterialManager()->Styles(); }
    fs::path KindFolder(SwatchKind kind) {
        PathString folder;
        EXPECT_TRUE(BuildSwatchPath(GetSwatchKindInfo(kind).folder, nullptr, folder));
        return folder.CStr();
    }
    // A material of the working scene with a swatch at the next free cell (thumbnail made
    // here, so that loading renders nothing).
    DravMaterialStyle* AddMaterialSwatch(const char* name, float red) {
        auto* material = new MaterialX(Working(), name);
        material->SetBaseColor(FloatColor{red, 0.5f, 0.5f, 1.0f});
        auto* style = new DravMaterialStyle(&Working(), *material, 1);
        style->SetThumbnail(std::make_unique<qvPicture>(50, 50, 24));
        Materials().AddAt(style, -2, -2);
        return style;
    }
    std::vector<std::string> PlacedNames(StyleList& list) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < list.Count(); ++i) {
            if (list.At(i)->IsPlaced()) names.emplace_back(list.At(i)->GetName());
        }
        return names;
    }
    // A lighting style of the working scene's lights under that name, at the next free cell.
    void AddLightingStyleSwatch(const char* name) {
        auto* style = new DravLightingStyle(&Working(), &Working());
        char wanted[DravStyle::kNameSize];
        std::snprintf(wanted, sizeof wanted, "%s", name);
        ASSERT_TRUE(style->Rename(wanted));
        app->GetLightingStyleManager()->Styles().AddAt(style, -2, -2);
    }
    // Every file of the kinds' folders with its bytes.
    std::map<std::string, std::string> FolderFiles(std::initializer_list<SwatchKind> kinds) {
        std::map<std::string, std::string> files;
        for (SwatchKind kind : kinds)
            for (const auto& entry : fs::directory_iterator(KindFolder(kind)))
                files[entry.path().string()] = tolbtest::ReadWholeFile(entry.path());
        return files;
    }
    // Every file of the folders is there with the same bytes, and no other.
    void ExpectSameFiles(const std::map<std::string, std::string>& before,
                         const std::map<std::string, std::string>& after) {
        EXPECT_EQ(after.size(), before.size()) << "no new files";
        for (const auto& [path, bytes] : before) {
            auto found = after.find(path);
            ASSERT_NE(found, after.end()) << path;
            EXPECT_TRUE(found->second == bytes) << "changed: " << path;
        }
    }
    // Writes the material bin's files, then empties the bin and the scene's swatch materials.
    void WriteAndForgetMaterials() {
        ASSERT_EQ(Manager().WriteMaterialSwatchIndex(nullptr, false), 0);
        Manager().UnloadSwatchLibraries();
    }
};
}  // namespace

TEST_F(SwatchLibrary, FileListFollowsTheIndexThenTheFolder) {
    tolbtest::TempDir folder;
    tolbtest::WriteWholeFile(folder.File("_Material Swatches.idx"), "Red\nMissing\nBlue\n");
    for (const char* file : {"Blue.qvm", "Red.qvm", "Green.qvm", ".Hidden.qvm", "Upper.QVM", ".qvm", "notes.txt"})
        tolbtest::WriteWholeFile(folder.File(file), "x");
    std::vector<std::string> names;
    LoadLibraryFileList(folder.Path().c_str(), "_Material Swatches.idx", ".qvm", names);
    EXPECT_EQ(names, (std::vector<std::string>{"Red", "Missing", "Blue", "Green"}));
}

TEST_F(SwatchLibrary, MaterialsLoadBackInIndexOrder) {
    AddMaterialSwatch("Gold", 0.9f);
    AddMaterialSwatch("Jade", 0.1f);
    AddMaterialSwatch("Rust", 0.6f);
    WriteAndForgetMaterials();
    EXPECT_EQ(tolbtest::ReadWholeFile(KindFolder(SwatchKind::Material) / "_Material Swatches.idx"), "Gold\nJade\nRust\n");
    EXPECT_EQ(Materials().Count(), 0);

    int32_t count = -1;
    Manager().LoadSwatches(SwatchKind::Material, count, true, false);
    EXPECT_EQ(PlacedNames(Materials()), (std::vector<std::string>{"Gold", "Jade", "Rust"}));
    EXPECT_EQ(Materials().At(2)->GetRow(), 0);
    EXPECT_EQ(Materials().At(2)->GetColumn(), 2);
    auto* rust = Working().FindMaterial<MaterialX>("Rust");
    ASSERT_NE(rust, nullptr);
    EXPECT_FLOAT_EQ(rust->GetBaseColor().red, 0.6f);
    EXPECT_TRUE(DefaultHeadlessUIServices().Messages().empty());
}

// Names that differ only in characters a file name cannot hold make one file name: the
// later swatch gets a name of its own, so both files survive and both load back.
TEST_F(SwatchLibrary, NamesThatMakeOneFileNameKeepTwoFiles) {
    AddMaterialSwatch("Red/Blue", 0.9f);
    AddMaterialSwatch("Red:Blue", 0.1f);
    WriteAndForgetMaterials();
    int32_t files = 0;
    for (const auto& entry : fs::directory_iterator(KindFolder(SwatchKind::Material)))
        if (entry.path().extension() == ".qvm") ++files;
    EXPECT_EQ(files, 2);
    int32_t count = -1;
    Manager().LoadSwatches(SwatchKind::Material, count, true, false);
    const std::vector<std::string> names = PlacedNames(Materials());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "Red/Blue");
    EXPECT_NE(names[1], names[0]);
    auto* second = Working().FindMaterial<MaterialX>(names[1].c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_FLOAT_EQ(second->GetBaseColor().red, 0.1f) << "the second swatch kept its own values";
}

TEST_F(SwatchLibrary, LoadingRenamesADifferentSceneMaterialOfTheSameName) {
    AddMaterialSwatch("Gold", 0.9f);
    WriteAndForgetMaterials();
    auto* other = new MaterialX(Working(), "Gold");
    other->SetBaseColor(FloatColor{0.0f, 0.0f, 1.0f, 1.0f});
    other->SetAlwaysSaved(true);  // in use, so the load keeps it
    int32_t count = -1;
    Manager().LoadSwatches(SwatchKind::Material, count, false, false);
    auto* gold = Working().FindMaterial<MaterialX>("Gold");
    ASSERT_NE(gold, nullptr);
    EXPECT_FLOAT_EQ(gold->GetBaseColor().red, 0.9f);
    EXPECT_STRNE(other->GetName(), "Gold");
    EXPECT_EQ(PlacedNames(Materials()), (std::vector<std::string>{"Gold"}));
}

TEST_F(SwatchLibrary, NewSwatchesOfAProjectAreCountedAndAdded) {
    AddMaterialSwatch("Gold", 0.9f);
    WriteAndForgetMaterials();
    // What a project brought: Gold (as in the library) and two the library lacks.
    AddMaterialSwatch("Gold", 0.9f);
    AddMaterialSwatch("Jade", 0.1f);
    AddMaterialSwatch("Rust", 0.6f);
    DefaultHeadlessUIServices().Reset();
    Manager().DetectNewSwatches();
    const auto& messages = DefaultHeadlessUIServices().Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "\rNew swatches have been found and added:\r- Materials (2)\r");
    EXPECT_EQ(tolbtest::ReadWholeFile(KindFolder(SwatchKind::Material) / "_Material Swatches.idx"), "Gold\nJade\nRust\n");

    // With Shift held nothing happens.
    DefaultHeadlessUIServices().Reset();
    DefaultHeadlessUIServices().SetKeyDown(0x10, true);
    AddMaterialSwatch("Opal", 0.3f);
    Manager().DetectNewSwatches();
    EXPECT_TRUE(DefaultHeadlessUIServices().Messages().empty());
    EXPECT_FALSE(fs::exists(KindFolder(SwatchKind::Material) / "Opal.qvm"));
}

// Names that a project brings in decide file names: they must stay inside the kind's folder,
// and deleting a swatch never takes a folder with it.
TEST_F(SwatchLibrary, SwatchNamesNeverLeaveTheLibraryFolder) {
    const fs::path folder = KindFolder(SwatchKind::Material);
    const fs::path home = dir.Path();
    for (const char* name : {"../../../Escaped", "a/b:c", "..", "/etc/passwd"}) {
        SCOPED_TRACE(name);
        char safe[256];
        std::snprintf(safe, sizeof safe, "%s", name);
        SanitiseFileName(safe);
        const fs::path file = folder / (std::string(safe) + ".qvm");
        DravMaterialStyle* style = AddMaterialSwatch(name, 0.5f);
        ASSERT_EQ(Manager().WriteMaterialSwatchIndex(style, false), 0);
        EXPECT_TRUE(fs::is_regular_file(file));
        EXPECT_EQ(Manager().DeleteMaterialSwatchFile(*style), 0);
        EXPECT_FALSE(fs::exists(file));
    }
    EXPECT_FALSE(fs::exists(home / "Escaped.qvm"));
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        const std::string path = entry.path().string();
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".qvm") == 0) {
            EXPECT_EQ(entry.path().parent_path(), folder) << path;
        }
    }

    // A folder that happens to bear a swatch file's name stays where it is.
    fs::create_directories(folder / "Shelf.qvm" / "inside");
    DravMaterialStyle* shelf = AddMaterialSwatch("Shelf", 0.5f);
    Manager().DeleteMaterialSwatchFile(*shelf);
    EXPECT_TRUE(fs::is_directory(folder / "Shelf.qvm" / "inside"));
}

TEST_F(SwatchLibrary, DamagedSwatchFilesAreSkippedWithAMessage) {
    AddMaterialSwatch("Gold", 0.9f);
    AddMaterialSwatch("Jade", 0.1f);
    WriteAndForgetMaterials();
    const fs::path folder = KindFolder(SwatchKind::Material);
    const std::string whole = tolbtest::ReadWholeFile(folder / "Gold.qvm");
    ASSERT_GT(whole.size(), 100u);
    // Every cut of the file, and one that claims an enormous thumbnail, loads without harm.
    std::vector<std::string> damaged;
    for (size_t cut = 0; cut < whole.size(); cut += whole.size() / 23 + 1) damaged.push_back(whole.substr(0, cut));
    damaged.push_back(" ThumbnailSize 50 50\n JPEGBinaryThumbnail\n 2147483647\n");
    damaged.push_back(" ThumbnailSize 99999 99999\n");
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text.size());
        tolbtest::WriteWholeFile(folder / "Gold.qvm", text);
        Manager().UnloadSwatchLibraries();
        DefaultHeadlessUIServices().Reset();
        int32_t count = 0;
        Manager().LoadSwatches(SwatchKind::Material, count, true, false);
        const std::vector<std::string> names = PlacedNames(Materials());
        EXPECT_NE(std::find(names.begin(), names.end(), "Jade"), names.end());
    }
    tolbtest::WriteWholeFile(folder / "Gold.qvm", "");
    Manager().UnloadSwatchLibraries();
    DefaultHeadlessUIServices().Reset();
    int32_t count = 0;
    Manager().LoadSwatches(SwatchKind::Material, count, true, false);
    ASSERT_FALSE(DefaultHeadlessUIServices().Messages().empty());
    EXPECT_EQ(DefaultHeadlessUIServices().Messages().back().text.rfind("\rUnable to load Material swatch: ", 0), 0u);
}

TEST_F(SwatchLibrary, MaterialLibraryClashIsAskedOnceAndMergedAsAnswered) {
    AddMaterialSwatch("Gold", 0.9f);
    AddMaterialSwatch("Jade", 0.1f);
    const std::string path = dir.File("materials.lib");
    {
        AFile file(path.c_str());
        ASSERT_EQ(file.OpenWrite(), 0);
        ASSERT_EQ(app->GetMaterialManager()->SaveLibrary(file), 0);
    }
    struct Case {
        int answer;  // button: 1 Replace old, 2 Rename new, 3 Ignore new
        std::vector<std::string> placed;
    };
    const Case kCases[] = {
        {3, {"Gold", "Jade"}},
        {1, {"Gold", "Jade"}},
        {2, {"Gold", "Jade", "Gold.1", "Jade.1"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.answer);
        DefaultHeadlessUIServices().Reset();
        DefaultHeadlessUIServices().QueueAlertAnswer(c.answer);
        AFile file(path.c_str());
        ASSERT_EQ(file.OpenRead(), 0);
        EXPECT_EQ(app->GetMaterialManager()->LoadLibrary(file, false), 0);
        EXPECT_EQ(DefaultHeadlessUIServices().Alerts().size(), 1u);
        std::vector<std::string> placed = PlacedNames(Materials());
        std::vector<std::string> expected = c.placed;
        std::sort(placed.begin(), placed.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(placed, expected);
        // Back to the two swatches for the next answer.
        while (Materials().Count() > 2) Materials().Remove(Materials().At(Materials().Count() - 1));
    }
}

// On the screen the clash is the toolkit's alert over the window, and its answer merges.
TEST_F(SwatchLibrary, LibraryClashIsAskedOnTheScreen) {
    AddMaterialSwatch("Gold", 0.9f);
    const std::string path = dir.File("materials.lib");
    {
        AFile file(path.c_str());
        ASSERT_EQ(file.OpenWrite(), 0);
        ASSERT_EQ(app->GetMaterialManager()->SaveLibrary(file), 0);
    }
    OnScreenQuestionsOnly onScreen;
    questions::Seen seen;
    questions::AnswerAlert(2, seen);  // "Rename new"
    AFile file(path.c_str());
    ASSERT_EQ(file.OpenRead(), 0);
    EXPECT_EQ(app->GetMaterialManager()->LoadLibrary(file, false), 0);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.buttons[0], "Replace old");
    EXPECT_EQ(seen.buttons[1], "Rename new");
    EXPECT_EQ(seen.buttons[2], "Ignore new");
    std::vector<std::string> placed = PlacedNames(Materials());
    std::sort(placed.begin(), placed.end());
    EXPECT_EQ(placed, (std::vector<std::string>{"Gold", "Gold.1"}));
}

// An object-style library that cannot be read must not cost the user the library there is.
TEST_F(SwatchLibrary, UnreadableObjectStyleLibraryKeepsTheSwatches) {
    StyleList& styles = app->GetObjectStyleManager()->Styles();
    auto* style = new ObjectXStyle(Working(), "Chunky", kAllParts);
    auto* record = new DravObjectStyle(&Working(), *style, 1, false);
    styles.AddAt(record, -2, -2);
    ASSERT_EQ(Manager().WriteObjectStyleSwatchIndex(nullptr, false), 0);
    const fs::path swatch = KindFolder(SwatchKind::ObjectStyle) / "Chunky.qvs";
    ASSERT_TRUE(fs::exists(swatch));

    for (const std::string& text : {std::string(), std::string("not a library at all\n"),
                                   std::string("begin SceneX\n name \"ObjectStyleLib\"\n")}) {
        const std::string path = dir.File("broken.lib");
        tolbtest::WriteWholeFile(path, text);
        AFile file(path.c_str());
        ASSERT_EQ(file.OpenRead(), 0);
        EXPECT_EQ(app->GetObjectStyleManager()->ReadLibrary(file, true), -1);
        EXPECT_EQ(styles.Count(), 1);
        EXPECT_TRUE(fs::exists(swatch));
    }
}

// Closing a scene takes the swatch records of its members with it (they would otherwise
// outlive the scene); clearing the libraries empties the lists whatever scene a record
// belongs to.
TEST_F(SwatchLibrary, ClosingASceneLeavesNoRecordOfIt) {
    AddMaterialSwatch("Gold", 0.9f);
    ASSERT_EQ(Materials().Count(), 1);
    Manager().CloseScene(false, false, false);
    EXPECT_EQ(Materials().Count(), 0);
    OpenNewScene();

    SceneX other("other");
    auto* material = new MaterialX(other, "Elsewhere");
    Materials().AddAt(new DravMaterialStyle(&other, *material, 1), -2, -2);
    auto* objectStyle = new ObjectXStyle(other, "ElsewhereStyle", 0);
    app->GetObjectStyleManager()->Styles().AddAt(new DravObjectStyle(&other, *objectStyle, 1, false), -2, -2);
    Manager().CloseScene(false, false, false);
    EXPECT_EQ(Materials().Count(), 1) << "a record of another scene stays";
    OpenNewScene();
    Manager().CloseScene(true, false, false);
    EXPECT_EQ(Materials().Count(), 0);
    EXPECT_EQ(app->GetObjectStyleManager()->Styles().Count(), 0);
    OpenNewScene();
}

// A memory snapshot written with the index flag takes the swatch libraries along: each
// kind's index and its swatch files are on disk afterwards; without the flag nothing is.
TEST_F(SwatchLibrary, MemorySnapshotWritesTheIndexesWhenAsked) {
    AddMaterialSwatch("Teal", 0.2f);
    const fs::path index = KindFolder(SwatchKind::Material) / "_Material Swatches.idx";
    std::error_code ignored;
    fs::remove(index, ignored);
    for (const bool writeIndexes : {false, true}) {
        SCOPED_TRACE(writeIndexes ? "with indexes" : "without indexes");
        HostHandle handle = HeapHostMemory::Callbacks()->newHandle(1024);
        int64_t size = 0;
        EXPECT_EQ(Manager().WriteToMemory(handle, 0, &size, writeIndexes, true, false), 0);
        apptest::DisposeHandle(handle);
        EXPECT_GT(size, 0);
        EXPECT_EQ(fs::exists(index), writeIndexes);
        EXPECT_EQ(fs::exists(KindFolder(SwatchKind::Material) / "Teal.qvm"), writeIndexes);
    }
    EXPECT_NE(tolbtest::ReadWholeFile(index).find("Teal"), std::string::npos);
}

// Loading renders the thumbnails of the bin's swatches only; one off the grid gets its
// thumbnail when it is first drawn, or when it is placed and written before that.
TEST_F(SwatchLibrary, ASwatchOffTheGridRendersItsThumbnailWhenShownOrWritten) {
    DravMaterialStyle* onGrid = AddMaterialSwatch("Gold", 0.9f);
    onGrid->SetThumbnail(nullptr);
    DravMaterialStyle* shown = AddMaterialSwatch("Jade", 0.1f);
    DravMaterialStyle* written = AddMaterialSwatch("Rust", 0.6f);
    for (DravMaterialStyle* style : {shown, written}) {
        style->SetThumbnail(nullptr);
        style->SetGridPosition(-1, -1);
        style->GetMaterial()->SetAlwaysSaved(true);  // in use, so the load keeps it
    }
    int32_t count = -1;
    Manager().LoadSwatches(SwatchKind::Material, count, false, false);
    ASSERT_NE(onGrid->Thumbnail(), nullptr);
    EXPECT_EQ(shown->Thumbnail(), nullptr);
    EXPECT_EQ(written->Thumbnail(), nullptr);

    const qvPicture* drawn = shown->GetThumbnail(50, 50);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->GetWidth(), 50);

    written->SetGridPosition(0, 1);
    ASSERT_EQ(Manager().WriteMaterialSwatchIndex(written, false), 0);
    ASSERT_NE(written->Thumbnail(), nullptr);
    EXPECT_EQ(written->Thumbnail()->GetHeight(), 50);
    WriteAndForgetMaterials();
    Manager().LoadSwatches(SwatchKind::Material, count, true, false);
    auto* reloaded = Materials().FindByName("Rust");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_NE(reloaded->Thumbnail(), nullptr) << "the file kept the thumbnail";
}

// Lighting styles live in a list of their own: a material or object style of the same name
// is no reason to rename one. Opening a new scene loads the libraries each time; the lists
// keep one swatch per name, the lighting-style bin keeps its names and order, and no load
// changes the folders or writes swatch files beside the user's.
TEST_F(SwatchLibrary, LightingStylesNamedLikeOtherSwatchesLoadUnchanged) {
    StyleList& lightingStyles = app->GetLightingStyleManager()->Styles();
    StyleList& objectStyles = app->GetObjectStyleManager()->Styles();
    for (const char* name : {"S1", "S2"}) AddLightingStyleSwatch(name);
    ASSERT_EQ(Manager().WriteLightingStyleSwatchIndex(nullptr, false), 0);
    Manager().UnloadSwatchLibraries();
    // One scene names one member "S1": the material and the object style are made apart.
    AddMaterialSwatch("S1", 0.9f);
    ASSERT_EQ(Manager().WriteMaterialSwatchIndex(nullptr, false), 0);
    Manager().UnloadSwatchLibraries();
    OpenNewScene();
    auto* shape = new ObjectXStyle(Working(), "S1", kAllParts);
    objectStyles.AddAt(new DravObjectStyle(&Working(), *shape, 1, false), -2, -2);
    ASSERT_EQ(Manager().WriteObjectStyleSwatchIndex(nullptr, false), 0);
    Manager().UnloadSwatchLibraries();

    auto folders = [&] { return FolderFiles({SwatchKind::Material, SwatchKind::ObjectStyle, SwatchKind::LightingStyle}); };
    const std::map<std::string, std::string> before = folders();
    ASSERT_EQ(tolbtest::ReadWholeFile(KindFolder(SwatchKind::LightingStyle) / "_Lighting Style Swatches.idx"),
              "S1\nS2\n");
    for (int load = 1; load <= 5; ++load) {
        SCOPED_TRACE("load " + std::to_string(load));
        OpenNewScene();
        for (StyleList* list : {&Materials(), &objectStyles, &lightingStyles}) {
            std::set<std::string> names;
            for (int32_t i = 0; i < list->Count(); ++i)
                EXPECT_TRUE(names.insert(list->At(i)->GetName()).second) << "twice: " << list->At(i)->GetName();
        }
        EXPECT_EQ(PlacedNames(lightingStyles), (std::vector<std::string>{"S1", "S2"}));
        EXPECT_EQ(PlacedNames(Materials()), (std::vector<std::string>{"S1"}));
        // One member of the scene holds a name: the material's load renames the object
        // style's member, which stays one swatch in its own list.
        EXPECT_EQ(PlacedNames(objectStyles).size(), 1u);
        ExpectSameFiles(before, folders());
    }
}

// Libraries of four kinds whose swatches share names ("S1", "S1.1") load into one scene in
// any order: each list keeps one swatch a name, and saving the libraries afterwards leaves
// every folder's files as they were, so the next load finds the same libraries.
TEST_F(SwatchLibrary, KindsSharingNamesLoadInAnyOrderAndSaveUnchanged) {
    const char* const kNames[] = {"S1", "S1.1"};
    for (const char* name : kNames) AddMaterialSwatch(name, 0.4f);
    WriteAndForgetMaterials();
    OpenNewScene();
    Manager().UnloadSwatchLibraries();
    StyleList& objectStyles = app->GetObjectStyleManager()->Styles();
    StyleList& lights = app->GetLightManager()->Styles();
    for (const char* name : kNames) {
        auto* shape = new ObjectXStyle(Working(), name, kAllParts);
        auto* style = new DravObjectStyle(&Working(), *shape, 1, false);
        style->SetThumbnail(std::make_unique<qvPicture>(64, 73, 24));
        objectStyles.AddAt(style, -2, -2);
        auto* light = new LightX(*Manager().GetLightBinScene(), name);
        auto* lightStyle = new DravLightStyle(Manager().GetLightBinScene(), *light, 1);
        lightStyle->SetThumbnail(std::make_unique<qvPicture>(50, 50, 24));
        lights.AddAt(lightStyle, -2, -2);
        AddLightingStyleSwatch(name);
    }
    ASSERT_EQ(Manager().WriteObjectStyleSwatchIndex(nullptr, false), 0);
    ASSERT_EQ(Manager().WriteLightSwatchIndex(nullptr, false), 0);
    ASSERT_EQ(Manager().WriteLightingStyleSwatchIndex(nullptr, false), 0);
    Manager().UnloadSwatchLibraries();

    const SwatchKind kKinds[] = {SwatchKind::Material, SwatchKind::ObjectStyle, SwatchKind::Light,
                                 SwatchKind::LightingStyle};
    auto folders = [&] {
        return FolderFiles({SwatchKind::Material, SwatchKind::ObjectStyle, SwatchKind::Light, SwatchKind::LightingStyle});
    };
    const std::map<std::string, std::string> before = folders();
    ASSERT_EQ(before.size(), 12u);
    // A new scene loads the libraries as the program starts (object styles first), and
    // every kind is written back as a swatch edit or a found picture writes it.
    OpenNewScene();
    ASSERT_EQ(Manager().WriteAllSwatchIndexes(), 0);
    ExpectSameFiles(before, folders());
    std::vector<int> order = {0, 1, 2, 3};
    do {
        std::string orderText;
        for (int k : order) orderText += std::to_string(k);
        SCOPED_TRACE("order " + orderText);
        OpenNewScene();
        Manager().UnloadSwatchLibraries();
        for (int k : order) {
            int32_t count = 0;
            Manager().LoadSwatches(kKinds[k], count, true, false);
        }
        for (SwatchKind kind : kKinds) {
            StyleList* list = CurrentSwatchList(kind);
            ASSERT_NE(list, nullptr);
            std::set<std::string> names;
            for (int32_t i = 0; i < list->Count(); ++i)
                EXPECT_TRUE(names.insert(list->At(i)->GetName()).second) << "twice: " << list->At(i)->GetName();
            EXPECT_EQ(PlacedNames(*list).size(), 2u);
        }
        ASSERT_EQ(Manager().WriteAllSwatchIndexes(), 0);
        ExpectSameFiles(before, folders());
    } while (std::next_permutation(order.begin(), order.end()));
}
