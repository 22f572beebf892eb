// The factory content the build makes beside the effect module, as a new user's first start
// installs it: every file reads back through the system's own reader and writes again to
// the same bytes, and every material swatch carries a rendered thumbnail.
#include "app/swatches/SwatchFolders.h"
#include "scene/MemberNames.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/swatches/DravPresetStyle.h"
#include "managers/swatches/DravStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravFrameManager.h"
#include "managers/DravGradientManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravPrefs.h"
#include "managers/DravTrackManager.h"
#include "io/ImageFileIO.h"
#include "render/ImageBuffer.h"
#include "anim/AnimTrack.h"
#include "materials/Gradient.h"
#include "scene/SceneX.h"
#include "toolkit/qvFrameTree.h"
#include "toolkit/qvPicture.h"
#include "foundation/ByteString.h"
#include "foundation/Folders.h"
#include "foundation/PathString.h"

#include "platform/HostInData.h"
#include "platform/UIServices.h"

#include "support/FactoryInstall.h"
#include "support/TestSupport.h"

#include <FreeImage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

std::vector<fs::path> FilesUnder(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == extension) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// A new user's application over a copy of the build's install, its libraries installed as
// the effect's global set-up installs them.
class FactoryContent : public ::testing::Test {
protected:
    void SetUp() override {
        DefaultHeadlessUIServices().Reset();
        inData.utils = HeapHostMemory::Callbacks();
        FreeImage_Initialise(FALSE);
        CreateLibraryFolders(kProductFolderName, LibraryReinstall{});
        saved = GetApp();
        app = std::make_unique<TolbraneApp>();
        SetCurrentApp(app.get());
        ASSERT_TRUE(app->Initialise(false));
    }
    void TearDown() override {
        app.reset();
        SetCurrentApp(saved);
    }
    DravSceneManager& Scenes() { return *app->GetSceneManager(); }
    // A new scene with the sample text the presets were made on.
    void OpenTextScene() {
        ASSERT_EQ(Scenes().OpenProject(nullptr, false, true, false, true, true, false), 0);
        ASSERT_NE(app->GetObjectManager()->MakeTextObjects("Title", "DejaVu Sans", 72.0), nullptr);
        app->GetObjectManager()->DeselectAll();
    }
    // The file as shipped and as the user's copy after a read and a write.
    void ExpectSameBytes(const fs::path& shipped, const fs::path& written) {
        SCOPED_TRACE(shipped.string());
        ASSERT_TRUE(fs::exists(shipped));
        const std::string before = tolbtest::ReadWholeFile(shipped), after = tolbtest::ReadWholeFile(written);
        if (before == after) return;
        // The first line that differs says what the writer does otherwise.
        size_t at = 0;
        while (at < before.size() && at < after.size() && before[at] == after[at]) ++at;
        const size_t line = before.rfind('\n', at == 0 ? 0 : at - 1);
        const size_t start = line == std::string::npos ? 0 : line + 1;
        ADD_FAILURE() << "written again as " << written << ", first difference in:\n  "
                      << before.substr(start, before.find('\n', at) - start) << "\n  "
                      << after.substr(start, after.find('\n', at) - start);
    }

    tolbtest::FactoryInstall install;
    HostInData inData;
    ScopedHostInData scopedInData{&inData};
    TolbraneApp* saved = nullptr;
    std::unique_ptr<TolbraneApp> app;
};

struct SwatchCase {
    SwatchKind kind;
    size_t atLeast;
};
const SwatchCase kSwatchCases[] = {{SwatchKind::Material, 24},
                                   {SwatchKind::ObjectStyle, 12},
                                   {SwatchKind::Light, 8},
                                   {SwatchKind::LightingStyle, 8}};

}  // namespace

// Each bin's library loads into the bin and is written again by the bin's writer.
TEST_F(FactoryContent, SwatchLibrariesWriteBackTheirOwnBytes) {
    ASSERT_EQ(Scenes().OpenProject(nullptr, false, true, false, true, true, false), 0);
    for (const SwatchCase& c : kSwatchCases) {
        const SwatchKindInfo& info = GetSwatchKindInfo(c.kind);
        SCOPED_TRACE(info.folder);
        const fs::path shipped = install.Support() / "Tolbrane Swatches" / info.folder;
        const std::vector<fs::path> files = FilesUnder(shipped, info.extension);
        EXPECT_GE(files.size(), c.atLeast);
        int32_t count = 0;
        ASSERT_EQ(Scenes().LoadSwatches(c.kind, count, true, false), 0);
        EXPECT_EQ(CurrentSwatchList(c.kind)->Count(), int32_t(files.size()));
        ASSERT_EQ(Scenes().WriteSwatchIndex(c.kind, nullptr, false), 0);
        const fs::path user = install.Library() / "Tolbrane Swatches" / info.folder;
        for (const fs::path& file : files) ExpectSameBytes(file, user / file.filename());
        ExpectSameBytes(shipped / info.indexFile, user / info.indexFile);
    }
}

// The material thumbnails are renders of the materials: each has light and shade, and
// the sheet of them all is written for a person to look at.
TEST_F(FactoryContent, MaterialThumbnailsAreRenders) {
    ASSERT_EQ(Scenes().OpenProject(nullptr, false, true, false, true, true, false), 0);
    int32_t count = 0;
    ASSERT_EQ(Scenes().LoadSwatches(SwatchKind::Material, count, true, false), 0);
    StyleList& list = *CurrentSwatchList(SwatchKind::Material);
    ASSERT_GE(list.Count(), 24);
    constexpr int32_t kSide = 50, kColumns = 8;
    ImageBuffer sheet(kColumns * kSide, (list.Count() + kColumns - 1) / kColumns * kSide, kPixelFloat);
    for (int32_t i = 0; i < list.Count(); ++i) {
        DravStyle& style = *list.At(i);
        SCOPED_TRACE(style.GetName());
        const qvPicture* thumbnail = style.Thumbnail();
        ASSERT_NE(thumbnail, nullptr);
        ASSERT_EQ(thumbnail->GetWidth(), kSide);
        float darkest = 1.0f, brightest = 0.0f;
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) {
                const FloatColor c = thumbnail->GetPixel(x, y);
                const float grey = (c.red + c.green + c.blue) / 3.0f;
                darkest = std::min(darkest, grey);
                brightest = std::max(brightest, grey);
                sheet.SetPixel(i % kColumns * kSide + x, i / kColumns * kSide + y, c);
            }
        // A sphere lit from one side: a sixth of the range at least between its light and
        // its shade (a blank or flat picture has none).
        EXPECT_GT(brightest - darkest, 0.16f);
    }
    const std::string path = (fs::temp_directory_path() / "tolbrane-factory-materials.png").string();
    EXPECT_EQ(SaveImageFile(sheet, path.c_str(), false), 0) << path;
}

// The gradient files and gradient presets are read by the gradient manager and written by it.
TEST_F(FactoryContent, GradientsWriteBackTheirOwnBytes) {
    DravGradientManager manager{nullptr};
    struct Folder {
        const char* name;
        const char* extension;
        const char* index;
    };
    for (const Folder& folder : {Folder{"Tolbrane Gradients", ".qgr", "Gradient List.idx"},
                                 Folder{kGradientPresetsFolderName, ".qgp", "Tintavore Gradient Presets.idx"}}) {
        SCOPED_TRACE(folder.name);
        const bool presets = std::string(folder.extension) == ".qgp";
        std::vector<std::string> names;
        if (presets)
            manager.ListPresetFiles(names);
        else
            manager.ListGradientFiles(folder.name, names);
        EXPECT_GE(names.size(), 12u);
        std::vector<std::unique_ptr<DravPresetStyle>> records;
        std::vector<DravPresetStyle*> list;
        for (const std::string& name : names) {
            records.push_back(std::make_unique<DravPresetStyle>(name.c_str(), std::make_unique<Gradient>()));
            list.push_back(records.back().get());
            ASSERT_EQ(presets ? manager.LoadPreset(name.c_str(), *records.back())
                              : manager.LoadGradientFile(folder.name, name.c_str(), *records.back()),
                      0)
                << name;
        }
        const fs::path user = install.Library() / folder.name;
        fs::remove_all(user);
        for (size_t i = 0; i < records.size(); ++i)
            ASSERT_EQ(presets ? manager.SavePreset(names[i].c_str(), records[i].get(), true, &names)
                              : manager.SaveGradientFile(folder.name, names[i].c_str(), records[i].get(), true, &list),
                      0);
        for (const std::string& name : names)
            ExpectSameBytes(install.Support() / folder.name / (name + folder.extension),
                            user / (name + folder.extension));
        ExpectSameBytes(install.Support() / folder.name / folder.index, user / folder.index);
    }
}

// The workspace files and the settings file are read by the frame and scene managers and
// written by them; the first system workspace, which is also the layout a new user first
// sees, holds the 3D views, the timeline and every docked panel as a tab.
TEST_F(FactoryContent, WorkspacesAndSettingsWriteBackTheirOwnBytes) {
    DravFrameManager& frames = *app->GetFrameManager();
    ASSERT_EQ(Scenes().OpenProject(nullptr, false, true, false, true, true, false), 0);
    EXPECT_GE(frames.SystemWorkspaceCount(), 4);
    ASSERT_NE(frames.SystemWorkspace(0), nullptr);
    ASSERT_NE(frames.CurrentLayout(), nullptr);
    for (const qvFrameTree* layout : {frames.SystemWorkspace(0), frames.CurrentLayout()})
        for (int32_t panel = 0; panel <= 15; ++panel) EXPECT_TRUE(layout->ContainsPanel(panel)) << panel;
    for (int32_t folder = 0; folder <= 2; ++folder) {
        ASSERT_EQ(frames.LoadWorkspaceFolder(folder), 0);
        ASSERT_EQ(frames.SaveWorkspaceFolder(folder), 0);
    }
    ASSERT_EQ(Scenes().SavePrefs(), 0);
    for (const char* suffix : {"System Workspaces", "User Workspaces", "Button Workspaces", "Prefs"}) {
        ByteString name;
        MakeVersionedFolderName(name, kProductFolderName, suffix);
        ExpectSameBytes(install.Support() / name.CStr(), install.AppData() / name.CStr());
    }
}

// Nothing shipped names a folder of the machine that built it: the maker's working folder,
// and the start-up scene it saved there, would reach every user as a recent project.
TEST_F(FactoryContent, ShippedFilesNameNoFolderOfTheBuild) {
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(install.Support())) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const std::string bytes = tolbtest::ReadWholeFile(entry.path());
        EXPECT_EQ(bytes.find(".factory-content.tmp"), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find("tolbrane-factory-"), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find("RecentProject"), std::string::npos) << entry.path();
    }
    EXPECT_GT(files, 50u);
}

// The start-up scene opens as a project: its scene comes with the "Studio" lights. (Saved
// again it also carries the session's own window layout, so its bytes are not compared.)
TEST_F(FactoryContent, StartupSceneOpens) {
    const fs::path copy = install.Home() / "startup.qvp";
    fs::copy_file(install.Folder() / kStartupSceneName, copy);
    ASSERT_EQ(Scenes().OpenProject(copy.c_str(), false, false, false, true, true, false), 0);
    ASSERT_NE(Scenes().GetScene(), nullptr);
    EXPECT_GE(Scenes().GetScene()->LightCount(), 4);
}

// Every animation preset fits a text's track (its poses take their values with shuffle seeds
// of their own, so the bytes saved again differ); every segment preset goes into a segment,
// and those of transitions and fragmentation are saved again from it to the same bytes.
TEST_F(FactoryContent, AnimationPresetsApplyAndSegmentPresetsWriteBackTheirOwnBytes) {
    const std::vector<fs::path> categories = {install.Support() / "Animator Presets/Entrances",
                                              install.Support() / "Animator Presets/Exits"};
    size_t presets = 0;
    for (const fs::path& category : categories)
        for (const auto& entry : fs::directory_iterator(category)) {
            SCOPED_TRACE(entry.path().string());
            ++presets;
            OpenTextScene();
            DravTrackManager& tracks = *app->GetTrackManager();
            tracks.GetTrack(0)->SetSelected(true);
            tracks.GoToFrame(0, true, false, true);
            DefaultHeadlessUIServices().QueueAlertAnswer(1);  // clear the new text's own pose
            ASSERT_EQ(tracks.ApplyAnimationPreset(entry.path().c_str()), 0);
            int32_t transitions = 0;
            for (AnimTrackSegment* segment : tracks.GetTrack(0)->SegmentList()) transitions += segment->IsTransition();
            EXPECT_EQ(transitions, 1);
            EXPECT_EQ(tracks.GetTrack(0)->SegmentCount(), 3);
        }
    EXPECT_GE(presets, 16u);

    struct SegmentCase {
        DravTrackManager::PresetKind kind;
        bool transition;
    };
    OpenTextScene();
    DravTrackManager& tracks = *app->GetTrackManager();
    AnimTrack& track = *tracks.GetTrack(0);
    track.SetSelected(true);
    tracks.GoToFrame(0, true, false, true);
    DefaultHeadlessUIServices().QueueAlertAnswer(1);
    ASSERT_EQ(tracks.ApplyAnimationPreset((install.Support() / "Animator Presets/Entrances/Rise").c_str()), 0);
    for (const SegmentCase& c : {SegmentCase{DravTrackManager::PresetKind::Pose, false},
                                 SegmentCase{DravTrackManager::PresetKind::Transition, true},
                                 SegmentCase{DravTrackManager::PresetKind::PathAction, true},
                                 SegmentCase{DravTrackManager::PresetKind::Fragmentation, false}}) {
        const std::vector<std::string> names = tracks.ListSegmentPresets(c.kind);
        EXPECT_FALSE(names.empty()) << DravTrackManager::PresetFolderName(c.kind);
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            bool chosen = false;
            for (AnimTrackSegment* segment : track.SegmentList()) {
                segment->selected = !chosen && segment->IsTransition() == c.transition;
                chosen = chosen || segment->selected;
            }
            ASSERT_EQ(tracks.ApplySegmentPreset(c.kind, 0, name.c_str()), 0);
            // A pose takes the preset's settings with shuffle seeds of its own.
            if (c.kind == DravTrackManager::PresetKind::Pose) continue;
            const fs::path written = install.Home() / "segment preset";
            ASSERT_EQ(tracks.SaveSegmentPreset(c.kind, 0, "copy", written.c_str()), 0);
            ExpectSameBytes(install.Support() / "Animator Presets" / DravTrackManager::PresetFolderName(c.kind) / name,
                            written);
        }
    }
}

// The environments and maps are pictures the image reader reads and the image writer
// writes again alike.
TEST_F(FactoryContent, PicturesWriteBackTheirOwnBytes) {
    size_t pictures = 0;
    for (const char* folder : {"Tolbrane Environments", "Tolbrane Maps"})
        for (const fs::path& file : FilesUnder(install.Support() / folder, ".png")) {
            ++pictures;
            ImageBuffer image;
            ASSERT_EQ(LoadImageFile(image, file.c_str()), 0) << file;
            // The reader's row 0 is the bottom of the picture, the writer's the top.
            const int32_t width = image.GetWidth(), height = image.GetHeight();
            ImageBuffer upright(width, height, kPixelFloat);
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x) upright.SetPixel(x, y, image.GetPixel(x, height - 1 - y));
            const fs::path written = install.Home() / "picture.png";
            ASSERT_EQ(SaveImageFile(upright, written.c_str(), false), 0);
            ExpectSameBytes(file, written);
        }
    EXPECT_GE(pictures, 4u);
}
