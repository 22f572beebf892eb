// Collect Files: the files a scene uses are copied into "Tolbrane Files" inside a chosen
// folder and the scene's references follow them.

#include "app/DravSceneManager.h"
#include "app/SetupWindowHooks.h"
#include "app/TolbraneApp.h"
#include "managers/DravObjectManager.h"
#include "materials/ImageFile.h"
#include "materials/ImageMap.h"
#include "materials/MaterialChannel.h"
#include "materials/MaterialX.h"
#include "materials/ShaderBlock.h"
#include "materials/ShaderImage.h"
#include "render/SceneShaderMedia.h"
#include "extrude/ObjectX.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using apptest::AppFixture;

namespace {

/// The save dialog answers with a fixed folder (or cancels when it is empty) and records
/// what it was asked.
class FolderChooser : public SetupWindowHooks {
public:
    explicit FolderChooser(std::string answer) : answer(std::move(answer)) {}
    // The question is recorded before the answer is looked at, so a test can read what was asked
    // even after a cancel. An empty answer returns false and leaves outPath untouched.
    bool ChooseFileToSave(const char* title, int32_t fileType, const char* proposedPath,
                          std::string& outPath) override {
        askedTitle = title;
        askedType = fileType;
        proposed = proposedPath;
        if (answer.empty()) return false;
        outPath = answer;
        return true;
    }
    std::string answer;
    std::string askedTitle, proposed;
    int32_t askedType = 0;
};

class CollectFiles : public AppFixture {
protected:
    /// Two letters: the first uses a material mapped with a/wood.png, the second one mapped
    /// with b/wood.png (the same name, other bytes); a text-variable file too.
    void MakeScene() {
        OpenNewScene();
        // The shaders reach their image maps through the application's media services.
        SetShaderMedia(&media);
        std::filesystem::create_directories(dir.File("a"));
        std::filesystem::create_directories(dir.File("b"));
        // The contents are short plain text, because the tests only compare bytes after the copy.
        // The ASSERT macros return without a value, so this helper has to stay void.
        ASSERT_TRUE(tolbtest::WriteWholeFile(woodA, "first wood"));
        ASSERT_TRUE(tolbtest::WriteWholeFile(woodB, "second wood, other bytes"));
        ASSERT_TRUE(tolbtest::WriteWholeFile(vars, "one\ntwo\n"));
        DravObjectManager* objects = app->GetObjectManager();
        Object* text = objects->MakeTextObjects("AB", "DejaVu Sans", 72.0);
        ASSERT_NE(text, nullptr);
        SceneX& scene = *Manager().GetScene();
        PointerArray letters;
        objects->CollectIndexedCharObjects(*TextBlock::GetTextBlockOfObject(text), letters);
        ASSERT_EQ(letters.Count(), 2);
        const std::string paths[2] = {woodA, woodB};
        for (int i = 0; i < 2; ++i) {
            const std::string n = std::to_string(i);
            auto* map = new ImageMap(scene, ("map" + n).c_str());  // the scene owns it
            map->SetImagePath(paths[i].c_str());
            auto* material = new MaterialX(scene, ("Wood" + n).c_str());  // the scene owns it
            // The channel refers to its map by name, so the map of the same number is made first
            // and both names are built from n: map0 goes with Wood0 and a/wood.png.
            material->SetChannelMap(0, ("map" + n).c_str(), 0.0, true, true);
            ASSERT_EQ(objects->AssignMaterialToObject(static_cast<Object*>(letters[i]), i == 0 ? 0 : 2,
                                                      ("Wood" + n).c_str()),
                      1);
        }
        Manager().SetTextVariableFile(vars.c_str());
    }
    // The registered pointer leads to the media member of this fixture, so it is cleared before
    // the fixture is destroyed.
    void TearDown() override {
        SetShaderMedia(nullptr);
        AppFixture::TearDown();
    }
    // The reference is taken before the unique_ptr is moved. The chooser keeps its address when
    // ownership passes to the application, so the reference is good only while the application
    // holds these hooks.
    FolderChooser& InstallChooser(const std::string& answer) {
        auto hooks = std::make_unique<FolderChooser>(answer);
        FolderChooser& chooser = *hooks;
        app->SetSetupWindowHooks(std::move(hooks));
        return chooser;
    }
    std::vector<std::string> ImageFilePaths() {
        std::vector<std::string> out;
        SceneX& scene = *Manager().GetScene();
        for (int32_t i = 0; i < scene.ImageFileCount(); ++i) out.emplace_back(scene.GetImageFile(i)->GetPath());
        return out;
    }
    // Walks from the material to the first block of channel 0 and reads the path its RGB shader
    // holds. The results are dereferenced unchecked and the cast is static, so it is meant for the
    // Wood materials of MakeScene, whose channel 0 has an image map.
    std::string ShaderPath(const char* materialName) {
        auto* material = Manager().GetScene()->FindMaterial<MaterialX>(materialName);
        ShaderBlock* block = material->Channel(0)->GetBlock(0);
        return static_cast<ShaderImage*>(block->GetRgbShader())->ImagePath();
    }
    std::string LastMessage() {
        const auto& messages = DefaultHeadlessUIServices().Messages();
        return messages.empty() ? std::string() : messages.back().text;
    }

    /// Follows the working scene as a project reopens it.
    class WorkingSceneMedia : public SceneShaderMedia {
    public:
        explicit WorkingSceneMedia(CollectFiles& test) : test(test) {}
        SceneX* CurrentScene() override { return test.Manager().GetScene(); }
        CollectFiles& test;
    };
    WorkingSceneMedia media{*this};
    const std::string woodA = dir.File("a/wood.png");
    const std::string woodB = dir.File("b/wood.png");
    const std::string vars = dir.File("names.txt");
};

TEST_F(CollectFiles, SameNamesFromTwoFoldersAreBothKept) {
    MakeScene();
    const std::string target = dir.File("Collected");
    FolderChooser& chooser = InstallChooser(target);
    // With true the working scene itself is pointed at the collected files, as the path checks
    // below show. With false, as in the next test, it keeps its references and a copy of the
    // project is written.
    ASSERT_EQ(Manager().CollectFiles(true), 0);
    EXPECT_EQ(chooser.askedTitle, "Collect Files Into A Folder");
    EXPECT_EQ(chooser.askedType, 34);
    EXPECT_NE(chooser.proposed.find("/Tolbrane/Tolbrane Project Folder"), std::string::npos) << chooser.proposed;

    const std::string files = target + "/Tolbrane Files/";
    EXPECT_EQ(ReadFile(files + "wood.png"), "first wood");
    // Both sources are called wood.png, so the second one takes the suffix _2 and neither
    // overwrites the other.
    EXPECT_EQ(ReadFile(files + "wood_2.png"), "second wood, other bytes");
    EXPECT_EQ(ReadFile(files + "names.txt"), "one\ntwo\n");

    std::vector<std::string> paths = ImageFilePaths();
    // The vectors are compared in order. Sorting puts wood.png before wood_2.png because a full
    // stop has a lower character code than an underscore.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{files + "wood.png", files + "wood_2.png"}));
    EXPECT_EQ(ShaderPath("Wood0"), files + "wood.png");
    EXPECT_EQ(ShaderPath("Wood1"), files + "wood_2.png");
    EXPECT_EQ(Manager().TextVariableFile(), files + "names.txt");
    EXPECT_EQ(LastMessage(), "Files were successfully collected in the folder:\r" + target +
                                 "\r\rThis project now references the files in the collected folder.");

    // Collecting again into the same folder: every reference already is its destination.
    ASSERT_EQ(Manager().CollectFiles(true), 0);
    EXPECT_EQ(ReadFile(files + "wood_2.png"), "second wood, other bytes");
    EXPECT_FALSE(std::filesystem::exists(files + "wood_3.png"));
}

TEST_F(CollectFiles, SavedProjectIsWrittenIntoTheFolderAndReopened) {
    MakeScene();
    const std::string project = dir.File("MyScene.qvp");
    // The project is saved first because an untitled one is refused here, and because the proposed
    // folder is derived from its path: MyScene.qvp leads to MyScene Folder beside it.
    ASSERT_EQ(Manager().SaveProject(project.c_str(), true), 0);
    const std::string target = dir.File("MyScene Folder");
    FolderChooser& chooser = InstallChooser(target);
    ASSERT_EQ(Manager().CollectFiles(false), 0);
    EXPECT_EQ(chooser.proposed, dir.File("MyScene Folder"));
    // The working scene keeps its own references; the copy refers to the collected files.
    std::vector<std::string> paths = ImageFilePaths();
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{woodA, woodB}));
    const std::string copy = ReadFile(target + "/MyScene.qvp");
    EXPECT_NE(copy.find(target + "/Tolbrane Files/wood_2.png"), std::string::npos);
    EXPECT_EQ(copy.find(woodB), std::string::npos);
    EXPECT_EQ(LastMessage(), "Files were successfully collected in the folder:\r" + target);
}

TEST_F(CollectFiles, RefusalsAndFailures) {
    MakeScene();
    struct Case {
        const char* name;
        bool keepReferences;
        std::string folder;  // empty: the dialog is cancelled
        bool removeSecondFile;
        std::string message;  // the start of the message shown; empty: none
        std::string project = "";  // the project's path; empty: untitled
    };
    // The x's fill the path up to about 250 characters whatever the length of the test folder: a
    // 30-character folder gets 220 of them. The subfolder and file name then add 24 more. The
    // subtraction is unsigned, so the test folder's path must be no longer than 250.
    const std::string longFolder = dir.File(std::string(250 - dir.Path().string().size(), 'x'));
    const Case kCases[] = {
        {"untitled project", false, dir.File("c1"), false, "You must save your scene before Collecting Files."},
        {"cancelled", true, "", false, ""},
        {"destination too long", true, longFolder, false,
         "Collection failed.\r\rThe path of the collected file is too long: "},
        {"source missing", true, dir.File("c2"), true, "Collection failed.\r\rUnable to copy the file: " + woodB},
        // The project is read back after collecting: a failed save must stop it.
        {"project not saved", false, dir.File("c3"), false,
         "Collection failed.\r\rThe project could not be saved: " + dir.File("gone/MyScene.qvp"),
         dir.File("gone/MyScene.qvp")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // All cases share one scene and one application, so messages, chooser and project path are
        // set again each time; otherwise a case could pass on the previous one's message.
        DefaultHeadlessUIServices().Reset();
        InstallChooser(c.folder);
        app->SetProjectPath(c.project.c_str());
        // The removal lasts for the rest of the table. The last case also runs without woodB and
        // still expects the save's message, so the save has to fail before the missing source is
        // reported.
        if (c.removeSecondFile) std::filesystem::remove(woodB);
        // A cancel and a failure give the same -1, so only the message tells them apart.
        EXPECT_EQ(Manager().CollectFiles(c.keepReferences), -1);
        // Searching backwards from position 0 can match only at the start, which lets a case leave
        // out the end of a message, such as the path after "too long: ".
        if (c.message.empty())
            EXPECT_TRUE(DefaultHeadlessUIServices().Messages().empty());
        else
            EXPECT_EQ(LastMessage().rfind(c.message, 0), 0u) << LastMessage();
    }
}

}  // namespace
