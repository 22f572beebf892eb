// A save that fails part-way (the file-size limit reached after a few bytes, as on a full
// disk) leaves every file the system writes as it was, byte for byte, says so, and leaves
// no half-written file beside it. Each save runs in a child process that has the limit;
// the parent reads what is on disk afterwards.

#include "AppTestSupport.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "app/swatches/SwatchFolders.h"
#include "managers/DravFrameManager.h"
#include "managers/DravGradientManager.h"
#include "managers/DravMaterialManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/DravPresetStyle.h"
#include "managers/swatches/StyleList.h"
#include "materials/ColorStop.h"
#include "materials/Gradient.h"
#include "materials/MaterialX.h"
#include "objects/ObjectP.h"
#include "scene/MemberNames.h"
#include "scene/SceneX.h"
#include "toolkit/qvPicture.h"
#include "foundation/Folders.h"
#include "foundation/PathString.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// It is longer than the 4 bytes a save may write, so a save that rewrote the file in place would
// leave something that compares unequal.
constexpr const char* kOldBytes = "the old file, which must survive a failed save\n";
constexpr const char* kGradientFolder = "Tolbrane Gradients";
using Gradients = DravGradientManager;

// What the child reports through its exit status.
constexpr int kAnsweredFailure = 1;
// The values are separate bits, combined in one exit status: 7 is a save that failed, said so and
// kept the project path, 6 the same without the failure answer.
constexpr int kReported = 2;
constexpr int kKeptProjectPath = 4;

class FailedSave : public apptest::NewSceneFixture {
protected:
    // The unnamed stream is destroyed at the end of the statement, so the bytes are in the file
    // before the child is forked.
    static void WriteOld(const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << kOldBytes;
    }

    // Runs the save in a child whose files cannot grow past 4 bytes; the child's report.
    int SaveInLimitedChild(const std::function<int()>& save, const std::string& projectPathBefore) {
        // Text still buffered here would be copied into the child, which could then print it a
        // second time.
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            // Past the limit a write fails with EFBIG instead of ending the process.
            std::signal(SIGXFSZ, SIG_IGN);
            // The limit belongs to the child alone, so the parent can still write the next case's
            // old file. Whatever the save changes in memory is lost with the child too, and each
            // case starts from the same application state.
            const rlimit limit{4, 4};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            DefaultHeadlessUIServices().Reset();
            const int result = save();
            // The report leaves through _exit, which skips destructors and exit handlers, so the
            // child does not run the clean-up that belongs to the parent.
            int report = 0;
            if (result != 0) report |= kAnsweredFailure;
            if (!DefaultHeadlessUIServices().Messages().empty()) report |= kReported;
            if (app->ProjectPath() == projectPathBefore) report |= kKeptProjectPath;
            ::_exit(report);
        }
        int status = 0;
        // A failed fork, a failed wait and a child ended by a signal all give -1, which no
        // combination of the report bits can equal.
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    static std::vector<std::string> HiddenLeftovers(const std::string& path) {
        std::vector<std::string> found;
        std::error_code error;
        // With the error code overload, a folder that cannot be opened gives an empty range
        // instead of an exception.
        for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path(), error)) {
            const std::string name = entry.path().filename().string();
            // The size test comes first because size() - 5 is unsigned and would wrap for a
            // shorter name. For notes.part, 10 characters, the comparison starts at position 5.
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0) found.push_back(name);
        }
        return found;
    }

    static std::unique_ptr<DravPresetStyle> GradientRecord(const char* name) {
        auto gradient = std::make_unique<Gradient>();
        gradient->colorStops.Append(ColorStop(0.0, 65535, 0, 0));
        gradient->colorStops.Append(ColorStop(1.0, 0, 0, 65535));
        auto record = std::make_unique<DravPresetStyle>(name, std::move(gradient));
        record->SetThumbnail(std::make_unique<qvPicture>(50, 50, 24));
        return record;
    }
};

TEST_F(FailedSave, EveryFileKindKeepsItsOldBytesAndSaysSo) {
    SceneX& scene = *Manager().GetScene();
    auto* material = new MaterialX(scene, "Limited");  // the scene owns it
    auto* style = new DravMaterialStyle(&scene, *material, 1);
    style->SetThumbnail(std::make_unique<qvPicture>(50, 50, 24));
    app->GetMaterialManager()->Styles().AddAt(style, -2, -2);
    DravTrackManager& tracks = *app->GetTrackManager();
    ASSERT_EQ(app->GetObjectManager()->CreatePrimitive(&scene, true, int32_t(PrimitiveType::Cube), true, false,
                                                       nullptr, nullptr, nullptr, nullptr),
              0);
    ASSERT_GT(tracks.TrackCount(), 0);
    // The cube supplies the track that the segment preset case saves from. The count is checked
    // first, since with no tracks row would be -1.
    const int32_t row = tracks.TrackCount() - 1;
    ASSERT_GT(tracks.GetTrack(row)->SegmentCount(), 0);
    tracks.GetTrack(row)->GetSegment(0)->selected = true;
    DravGradientManager gradients(nullptr);
    auto gradient = GradientRecord("Sunset");
    const std::vector<std::string> gradientNames{"Sunset"};

    const auto libraryFile = [](const char* folder, const char* name) {
        PathString path;
        // EXPECT is used because ASSERT returns without a value, which a lambda returning a string
        // cannot do.
        EXPECT_TRUE(BuildLibraryPath(folder, nullptr, name, path));
        return std::string(path.CStr());
    };
    struct Case {
        const char* name;
        std::string path;
        std::function<int()> save;
        bool answersFailure = true;  // the swatch writers say so and let their callers go on
    };
    const std::string project = dir.File("Saved.qvp");
    const std::string segmentPreset = dir.File("Presets/Rest.qsp");
    // The paths are worked out while the table is built; the save functions run later, in the
    // child. They capture locals by reference, so everything they use is declared before the table
    // and lives through the loop.
    const Case kCases[] = {
        {"project", project, [&] { return Manager().SaveProject(project.c_str(), false); }},
        {"settings", SettingsPath(), [&] { return Manager().SavePrefs(); }},
        {"swatch file",
         [] {
             PathString path;
             // The swatch file is named after the material made above, so both have to say
             // Limited.
             EXPECT_TRUE(BuildSwatchFilePath(SwatchKind::Material, "Limited", path));
             return std::string(path.CStr());
         }(),
         [&] { return Manager().WriteMaterialSwatchIndex(nullptr, false); }, false},
        {"swatch index",
         [] {
             const SwatchKindInfo& info = GetSwatchKindInfo(SwatchKind::Material);
             PathString path;
             EXPECT_TRUE(BuildSwatchPath(info.folder, info.indexFile, path));
             return std::string(path.CStr());
         }(),
         [&] { return Manager().WriteMaterialSwatchIndex(nullptr, true); }, false},
        {"gradient file", libraryFile(kGradientFolder, (std::string("Sunset") + Gradients::kGradientExtension).c_str()),
         [&] { return gradients.SaveGradientFile(kGradientFolder, "Sunset", gradient.get(), false, nullptr); }},
        {"gradient preset", libraryFile(Gradients::kPresetFolderName, (std::string("Warm") + Gradients::kPresetExtension).c_str()),
         [&] { return gradients.SavePreset("Warm", gradient.get(), false, nullptr); }},
        {"gradient preset index", libraryFile(Gradients::kPresetFolderName, Gradients::kPresetIndexName),
         [&] { return gradients.SavePreset("", nullptr, true, &gradientNames); }},
        {"segment preset", segmentPreset,
         [&] {
             return tracks.SaveSegmentPreset(DravTrackManager::PresetKind::Pose, row, nullptr, segmentPreset.c_str());
         }},
        {"workspace buttons",
         [] {
             std::string path;
             // The number 2 must be the same in the path and in the save, or the test would watch
             // a file that is not written.
             DravFrameManager::WorkspaceFilePath(2, path);
             return path;
         }(),
         [&] { return app->GetFrameManager()->SaveWorkspaceFolder(2); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteOld(c.path);
        const int report = SaveInLimitedChild(c.save, app->ProjectPath());
        // This must come before the flag checks: -1 has every bit set and would pass them all.
        ASSERT_GE(report, 0) << "the child did not finish";
        EXPECT_EQ(apptest::AppFixture::ReadFile(c.path), kOldBytes);
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(HiddenLeftovers(c.path).empty()) << HiddenLeftovers(c.path).front();
        EXPECT_TRUE(report & kReported) << "the failure was not said";
        if (c.answersFailure) EXPECT_TRUE(report & kAnsweredFailure) << "the failure was answered as success";
        EXPECT_TRUE(report & kKeptProjectPath) << "the project names the file that was not written";
    }
}

}  // namespace
