// Files of the user's settings that cannot be written whole (a full disk: the file is a
// link to /dev/full, which opens but takes no bytes) are reported, never passed over as
// saved.

#include "AppTestSupport.h"
#include "app/swatches/SwatchFolders.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravFrameManager.h"
#include "managers/DravMaterialManager.h"
#include "materials/MaterialX.h"
#include "scene/MemberNames.h"
#include "scene/SceneX.h"
#include "toolkit/qvPicture.h"
#include "foundation/PathString.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

class SettingsWriteFailure : public apptest::AppFixture {};

TEST_F(SettingsWriteFailure, FilesThatCannotBeWrittenAreReported) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    OpenNewScene();
    // A material swatch whose file is written with the library.
    SceneX& scene = *Manager().GetScene();
    auto* material = new MaterialX(scene, "Full Disk");  // the scene owns it
    auto* style = new DravMaterialStyle(&scene, *material, 1);
    style->SetThumbnail(std::make_unique<qvPicture>(50, 50, 24));
    app->GetMaterialManager()->Styles().AddAt(style, -2, -2);

    struct Case {
        const char* name;
        std::function<std::string()> path;  // the file made a link to /dev/full
        std::function<int()> save;
        int result;           // what the save answers
        std::string message;  // the start of the message shown
    };
    const Case kCases[] = {
        {"settings file",
         [] {
             std::string path, name;
             DravSceneManager::SettingsFilePath(path, name);
             return path;
         },
         [&] { return Manager().SavePrefs(); }, -1, "\rUnable to write '"},
        {"workspace buttons",
         [] {
             std::string path;
             DravFrameManager::WorkspaceFilePath(2, path);
             return path;
         },
         [&] { return app->GetFrameManager()->SaveWorkspaceFolder(2); }, -1, "\rUnable to write '"},
        // The swatch writers answer 0 (their callers go on with the other bins) but say so.
        {"swatch file",
         [] {
             PathString path;
             EXPECT_TRUE(BuildSwatchFilePath(SwatchKind::Material, "Full Disk", path));
             return std::string(path.CStr());
         },
         [&] { return Manager().WriteMaterialSwatchIndex(nullptr, false); }, 0, "\rUnable to write '"},
        {"swatch index",
         [] {
             const SwatchKindInfo& info = GetSwatchKindInfo(SwatchKind::Material);
             PathString path;
             EXPECT_TRUE(BuildSwatchPath(info.folder, info.indexFile, path));
             return std::string(path.CStr());
         },
         [&] { return Manager().WriteMaterialSwatchIndex(nullptr, true); }, 0, "\rUnable to write '"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.path();
        std::error_code error;
        fs::create_directories(fs::path(path).parent_path(), error);
        fs::remove(path, error);
        fs::create_symlink("/dev/full", path, error);
        ASSERT_FALSE(error) << error.message();
        DefaultHeadlessUIServices().Reset();
        EXPECT_EQ(c.save(), c.result);
        const auto& messages = DefaultHeadlessUIServices().Messages();
        ASSERT_FALSE(messages.empty()) << "the failure was not reported";
        EXPECT_EQ(messages.back().text.rfind(c.message, 0), 0u) << messages.back().text;
        EXPECT_NE(messages.back().text.find("may not be saved properly."), std::string::npos) << messages.back().text;
        fs::remove(path, error);
    }
}

// A documents folder so deep that a swatch's path would pass the 259 characters a path holds:
// the library is not written, and the person is told so instead of finding the bin empty
// next time.
TEST_F(SettingsWriteFailure, SwatchesBeyondTheLongestPathAreReported) {
    OpenNewScene();
    SceneX& scene = *Manager().GetScene();
    auto* material = new MaterialX(scene, "Deep Gold");  // the scene owns it
    auto* style = new DravMaterialStyle(&scene, *material, 1);
    style->SetThumbnail(std::make_unique<qvPicture>(50, 50, 24));
    app->GetMaterialManager()->Styles().AddAt(style, -2, -2);

    std::string deep = dir.File("Documents");
    while (deep.size() < 230) deep += "/a-folder-of-the-persons-projects";
    std::error_code error;
    fs::create_directories(deep, error);
    ASSERT_FALSE(error) << error.message();
    setenv("XDG_DOCUMENTS_DIR", deep.c_str(), 1);
    DefaultHeadlessUIServices().Reset();
    EXPECT_EQ(Manager().WriteMaterialSwatchIndex(nullptr, false), 0);
    const auto& messages = DefaultHeadlessUIServices().Messages();
    ASSERT_FALSE(messages.empty()) << "the library that could not be written was not reported";
    EXPECT_EQ(messages.front().text.rfind("\rUnable to write 'Material Swatches/", 0), 0u) << messages.front().text;
    EXPECT_NE(messages.front().text.find("may not be saved properly."), std::string::npos) << messages.front().text;
}

}  // namespace
