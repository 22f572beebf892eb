// Pictures that are not where a project says: the places they are looked for, in order, the
// file dialog that asks for them (and its "Skip All"), the folders of located pictures that
// serve the next search, a project reopened after its files were collected elsewhere, and
// the swatch repair question.
#include "AppTestSupport.h"

#include "app/MissingPictures.h"
#include "app/swatches/SwatchFolders.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravMaterialManager.h"
#include "managers/DravObjectManager.h"
#include "materials/MaterialX.h"
#include "materials/ImageFile.h"
#include "materials/ImageMap.h"
#include "materials/ImageThumbnail.h"
#include "objects/Object.h"
#include "scene/MemberNames.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"
#include "toolkit/qvPicture.h"
#include "foundation/Folders.h"
#include "foundation/PathString.h"

#include "platform/UIServices.h"
#include "platform/win/Win32CommonDialogs.h"
#include "platform/win/Win32Dialogs.h"

#include "support/TestSupport.h"

#include <filesystem>
#include <memory>
#include <string>

namespace {

class MissingPictures : public apptest::AppFixture {
protected:
    std::string Library(const char* sub) {
        PathString folder;
        GetDocumentsFolder(folder, kProductFolderName, sub, FolderCreation::Create);
        std::filesystem::create_directories(folder.CStr());
        return folder.CStr();
    }
    // A letter wearing a material whose colour is the picture at the path; its image file.
    ImageFile* LetterWithPicture(const std::string& path) {
        DravObjectManager* objects = app->GetObjectManager();
        Object* text = objects->MakeTextObjects("A", "DejaVu Sans", 72.0);
        EXPECT_NE(text, nullptr);
        if (text == nullptr) return nullptr;
        SceneX& scene = *Manager().GetScene();
        PointerArray letters;
        objects->CollectIndexedCharObjects(*TextBlock::GetTextBlockOfObject(text), letters);
        EXPECT_EQ(letters.Count(), 1);
        auto* map = new ImageMap(scene, "woodMap");  // the scene owns it
        map->SetImagePath(path.c_str());
        auto* material = new MaterialX(scene, "Wood");  // the scene owns it
        material->SetChannelMap(0, "woodMap", 0.0, true, true);
        EXPECT_EQ(objects->AssignMaterialToObject(static_cast<Object*>(letters[0]), 0, "Wood"), 1);
        return map->GetImageFile();
    }
    static void MakeFile(const std::string& path) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(tolbtest::WriteWholeFile(path, "picture"));
    }
    // The finder's answer and the path it gave.
    static std::pair<int32_t, std::string> Find(const char* name, bool ask) {
        char path[kPathBufferSize] = {};
        std::unique_ptr<ImageThumbnail> thumbnail;
        const int32_t result = FindMissingPicture(name, path, thumbnail, ask);
        return {result, path};
    }
    // The next file dialog: the path typed and opened, or cancelled (with Skip All ticked).
    static void AnswerDialog(const std::string& path, bool skipAll, std::string* title = nullptr) {
        QueueDialogScript([=](HWND dialog) {
            if (title != nullptr) {
                char text[400] = {};
                GetWindowTextA(dialog, text, sizeof text);
                *title = text;
            }
            if (skipAll) {
                EnumChildWindows(
                    dialog,
                    [](HWND child, LPARAM) -> BOOL {
                        CheckDlgButton(child, 1082, BST_CHECKED);
                        SendMessageA(child, WM_COMMAND, MAKEWPARAM(1082, BN_CLICKED), 0);
                        return TRUE;
                    },
                    0);
            }
            if (path.empty()) {
                ClickDialogButton(dialog, IDCANCEL);
                return;
            }
            SetDlgItemTextA(dialog, kFileNameFieldId, path.c_str());
            ClickDialogButton(dialog, IDOK);
        });
    }
};

// Each place in its turn: the project's folder before its collected files, the library's
// environments before its maps, a bare name also as a Targa file, and nothing without asking.
TEST_F(MissingPictures, ThePlacesAreSearchedInOrder) {
    const std::string project = dir.File("work/scene.qvp");
    app->SetProjectPath(project.c_str());
    const std::string environments = Library("Tolbrane Environments"), maps = Library("Tolbrane Maps");
    MakeFile(dir.File("work/both.png"));
    MakeFile(dir.File("work/Tolbrane Files/both.png"));
    MakeFile(dir.File("work/Tolbrane Files/collected.png"));
    MakeFile(environments + "/sky.jpg");
    MakeFile(maps + "/sky.jpg");
    MakeFile(maps + "/wood.jpg");
    MakeFile(maps + "/marble.tga");
    MakeFile(maps + "/stone.png.tga");
    struct Case {
        const char* name;
        int32_t result;
        std::string path;
    };
    const Case kCases[] = {
        {"both.png", 0, dir.File("work/both.png")},
        {"/somewhere/else/collected.png", 0, dir.File("work/Tolbrane Files/collected.png")},
        {"sky.jpg", 0, environments + "/sky.jpg"},
        {"wood.jpg", 0, maps + "/wood.jpg"},
        {"marble", 0, maps + "/marble.tga"},
        {"stone.png", -1, ""},  // a name with an extension is not tried as a Targa file
        {"nowhere.png", -1, ""},
        {"..", -1, ""},
        {"", -1, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto [result, path] = Find(c.name, false);
        EXPECT_EQ(result, c.result);
        if (c.result == 0) {
            EXPECT_EQ(path, c.path);
        }
    }
}

// Asked for, the user locates one picture; a second picture of that folder is then found
// there without asking. Cancelling gives -1, and with "Skip All" -3.
TEST_F(MissingPictures, TheUserLocatesAPictureAndItsFolderServesTheNext) {
    const std::string found = dir.File("located/first.png");
    MakeFile(found);
    MakeFile(dir.File("located/second.png"));
    std::string title;
    AnswerDialog(found, false, &title);
    auto [result, path] = Find("first.png", true);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(path, found);
    EXPECT_EQ(title, "A picture is missing from one of your materials or object styles. Please locate image: first.png");
    ASSERT_FALSE(PictureSearchFolders().empty());
    EXPECT_EQ(PictureSearchFolders().back(), found);

    const size_t searched = PictureSearchFolders().size();
    std::tie(result, path) = Find("second.png", true);  // no dialog queued: none may open
    EXPECT_EQ(result, 0);
    EXPECT_EQ(path, dir.File("located/second.png"));
    EXPECT_EQ(PictureSearchFolders().size(), searched) << "found without asking: nothing added";

    AnswerDialog("", false);
    EXPECT_EQ(Find("third.png", true).first, -1);
    AnswerDialog("", true);
    EXPECT_EQ(Find("third.png", true).first, -3);
}

// A project whose pictures were collected into "Tolbrane Files" and then moved: opening it
// finds each picture next to the project, and the image files point there.
TEST_F(MissingPictures, AnOpenedProjectFindsItsMovedPictures) {
    OpenNewScene();
    const std::string original = dir.File("old/wood.png");
    MakeFile(original);
    ASSERT_NE(LetterWithPicture(original), nullptr);
    const std::string project = dir.File("moved/scene.qvp");
    std::filesystem::create_directories(dir.File("moved"));
    ASSERT_EQ(Manager().SaveProject(project.c_str(), true), 0);
    std::filesystem::remove(original);
    const std::string moved = dir.File("moved/Tolbrane Files/wood.png");
    MakeFile(moved);

    app->SetProjectPath(project.c_str());
    ASSERT_EQ(Manager().OpenProject(project.c_str(), false, false, false, true, true, false), 0);
    SceneX* opened = Manager().GetScene();
    ASSERT_NE(opened, nullptr);
    ImageMap* reopened = opened->FindImageMap("woodMap");
    ASSERT_NE(reopened, nullptr);
    ImageFile* file = reopened->GetImageFile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::string(file->GetPath()), moved);
    EXPECT_FALSE(file->IsMissing());
}

// The repair question: Repair looks for the scene's missing pictures again (asking), the
// other answers leave them; suppressed alerts answer -1.
TEST_F(MissingPictures, RepairingASwatchLooksForItsPicturesAgain) {
    OpenNewScene();
    ImageFile* file = LetterWithPicture(dir.File("gone/rust.png"));
    ASSERT_NE(file, nullptr);
    Manager().LoadSceneMedia(nullptr, false, false);
    ASSERT_TRUE(file->IsMissing());
    const std::string located = dir.File("here/rust.png");
    MakeFile(located);

    HeadlessUIServices& ui = DefaultHeadlessUIServices();
    struct Case {
        const char* name;
        int32_t answer;
        bool repaired;
    };
    const Case kCases[] = {{"later", 3, false}, {"delete", 2, false}, {"repair", 1, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ui.QueueAlertAnswer(c.answer);
        if (c.repaired) AnswerDialog(located, false);
        EXPECT_EQ(Manager().AskRepairSwatch(nullptr, "Material"), c.answer);
        EXPECT_EQ(!file->IsMissing(), c.repaired);
    }
    ASSERT_FALSE(ui.Alerts().empty());
    EXPECT_EQ(ui.Alerts().back().message,
              "\rThis Material is missing one or more texture maps.\r\rDo you want to Repair the problem, Delete the "
              "swatch, or deal with it later?");
    EXPECT_EQ(std::string(file->GetPath()), located);
}

// A material swatch whose picture moved into the library's maps: loading the libraries finds
// it there without asking, and the swatch's file is written again with the new place.
TEST_F(MissingPictures, LoadingTheLibrariesFindsASwatchsMovedPictureAndRewritesItsFile) {
    OpenNewScene();
    SceneX& scene = *Manager().GetScene();
    const std::string original = dir.File("old/rust.png");
    MakeFile(original);
    auto* map = new ImageMap(scene, "rustMap");  // the scene owns it
    map->SetImagePath(original.c_str());
    auto* material = new MaterialX(scene, "Rust");  // the scene owns it
    material->SetChannelMap(0, "rustMap", 0.0, true, true);
    auto* style = new DravMaterialStyle(&scene, *material, 1);
    style->SetThumbnail(std::make_unique<qvPicture>(50, 50, 24));
    app->GetMaterialManager()->Styles().AddAt(style, -2, -2);
    ASSERT_EQ(Manager().WriteMaterialSwatchIndex(nullptr, false), 0);
    PathString swatchFile;
    ASSERT_TRUE(BuildSwatchFilePath(SwatchKind::Material, "Rust", swatchFile));
    ASSERT_NE(tolbtest::ReadWholeFile(swatchFile.CStr()).find(original), std::string::npos);

    std::filesystem::remove(original);
    const std::string moved = Library("Tolbrane Maps") + "/rust.png";
    MakeFile(moved);
    Manager().UnloadSwatchLibraries();
    const size_t dialogsBefore = DefaultHeadlessUIServices().Alerts().size();
    Manager().LoadSwatchLibraries(true);
    EXPECT_EQ(DefaultHeadlessUIServices().Alerts().size(), dialogsBefore);
    const std::string written = tolbtest::ReadWholeFile(swatchFile.CStr());
    EXPECT_NE(written.find(moved), std::string::npos) << written;
    EXPECT_EQ(written.find(original), std::string::npos);
}

}  // namespace
