// The scene manager's media reload: the media cache keeps the pictures that the scene
// still uses and lets go of the others.
#include "SetupWindowFixture.h"

#include "ui/panels/DravFrameWindow.h"
#include "render/ImageBuffer.h"
#include "render/MediaCache.h"
#include "materials/ImageFile.h"
#include "materials/ImageMap.h"
#include "materials/MaterialX.h"
#include "toolkit/qvEvent.h"
#include "foundation/FloatColor.h"

#include "platform/UIServices.h"
#include "platform/win/Win32CommonDialogs.h"
#include "platform/win/Win32Dialogs.h"

#include "support/TestSupport.h"

#include <string>

namespace {

TEST_F(SetupWindowSession, ReloadingSceneMediaReleasesOnlyUnusedPictures) {
    tolbtest::TempDir folder;
    bool keptUsed = false, releasedLoose = false, loadedBoth = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto picture = [&](const char* name) {
            ImageBuffer image(4, 2, kPixelFloat);
            image.Fill(FloatColor{0.2f, 0.4f, 0.6f, 1.0f});
            const std::string path = folder.File(name);
            EXPECT_EQ(image.SaveToFile(path.c_str(), false), 0);
            return path;
        };
        DravSceneManager& scenes = *GetApp()->GetSceneManager();
        MediaCache& cache = scenes.GetMediaCache();
        auto* used = new ImageMap(Scene(), "Kept Map");  // the scene owns it
        used->SetImagePath(picture("kept.png").c_str());
        used->SetAlwaysSaved(true);
        used->GetImageFile()->SetAlwaysSaved(true);
        auto* loose = new ImageMap(Scene(), "Loose Map");
        loose->SetImagePath(picture("loose.png").c_str());
        cache.GetTexture(used, 0.0, false, false);
        cache.GetTexture(loose, 0.0, false, false);
        ImageFile* looseFile = loose->GetImageFile();
        loadedBoth = used->GetImageFile()->GetTexture() != nullptr && looseFile != nullptr &&
                     looseFile->GetTexture() != nullptr;
        const std::string looseFileName = looseFile != nullptr ? looseFile->GetName() : "";
        scenes.ReloadSceneMedia();
        keptUsed = used->GetImageFile() != nullptr && used->GetImageFile()->GetTexture() != nullptr;
        // Unused, the loose picture's file either left the scene with its entry or stays
        // without one.
        auto* stillThere = dynamic_cast<ImageFile*>(Scene().FindMember(looseFileName.c_str()));
        releasedLoose = cache.FindEntry(folder.File("loose.png").c_str()) == nullptr &&
                        (stillThere == nullptr || stillThere->GetTexture() == nullptr);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(loadedBoth);
    EXPECT_TRUE(keptUsed);
    EXPECT_TRUE(releasedLoose);
}

// A project in which two image maps (a letter's material and the background, say) name one
// picture through image files of their own, as projects merged from swatches hold it,
// opened with File > Open Project: one image file is left, both maps show the picture, and
// the picture is read and held once for both.
TEST_F(SetupWindowSession, OpeningAProjectMergesImageFilesOfOnePicture) {
    tolbtest::TempDir folder;
    const std::string picture = folder.File("shared.png");
    const std::string project = folder.File("shared.qvp");
    {
        ImageBuffer image(4, 2, kPixelFloat);
        image.Fill(FloatColor{1.0f, 0.0f, 1.0f, 1.0f});
        ASSERT_EQ(image.SaveToFile(picture.c_str(), false), 0);
    }
    const auto filesOfPicture = [&] {
        int32_t count = 0;
        for (int32_t i = 0; i < Scene().ImageFileCount(); ++i)
            count += Scene().GetImageFile(i) != nullptr && Scene().GetImageFile(i)->SamePath(picture.c_str());
        return count;
    };
    int32_t before = -1, after = -1, mapsOnIt = 0;
    bool heldOnce = false;
    std::string opened;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        for (const char* which : {"A", "B"}) {
            auto* file = new ImageFile(Scene(), (std::string("Shared Picture ") + which).c_str());  // the scene owns it
            file->SetPath(picture.c_str());
            file->SetAlwaysSaved(true);
            auto* map = new ImageMap(Scene(), (std::string("Shared Map ") + which).c_str());
            map->SetImageFileName(file->GetName());
            map->SetAlwaysSaved(true);
        }
        // The scene's default material takes them as its colour and its bump map.
        auto* material = Scene().FindMaterial<MaterialX>("defaultMtl");
        ASSERT_NE(material, nullptr);
        material->SetChannelMap(0, "Shared Map A", 1.0, true, true);
        material->SetChannelMap(2, "Shared Map B", 1.0, true, true);
        before = filesOfPicture();
        ASSERT_EQ(GetApp()->GetSceneManager()->SaveProject(project.c_str(), false), 0);
        DefaultHeadlessUIServices().QueueAlertAnswer(1);  // clear the scene: Yes
        QueueDialogScript([&](HWND dialog) {
            SetDlgItemTextA(dialog, kFileNameFieldId, project.c_str());
            ClickDialogButton(dialog, IDOK);
        });
        frame.PostNotify(1000, 1002, qvEvent::kOther);  // File > Open Project...
        ClearDialogScripts();
        opened = GetApp()->ProjectPath();
        after = filesOfPicture();

        // Every map of the picture reads it through the one file and one media entry.
        MediaCache& cache = GetApp()->GetSceneManager()->GetMediaCache();
        const ImageFile* file = nullptr;
        MediaEntry* entry = nullptr;
        heldOnce = true;
        for (int32_t i = 0; i < Scene().ImageMapCount(); ++i) {
            ImageMap* map = Scene().GetImageMap(i);
            if (map == nullptr || map->GetImagePath() == nullptr || picture != map->GetImagePath()) continue;
            ++mapsOnIt;
            MediaEntry* read = cache.GetTexture(map, 0.0, false, false);
            if (file == nullptr) {
                file = map->GetImageFile();
                entry = read;
            }
            heldOnce = heldOnce && read != nullptr && map->GetImageFile() == file && read == entry;
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    DefaultHeadlessUIServices().Reset();
    EXPECT_EQ(before, 2);
    EXPECT_EQ(opened, project) << "the project was not opened";
    EXPECT_EQ(after, 1);
    EXPECT_GE(mapsOnIt, 2) << "both maps still show the picture";
    EXPECT_TRUE(heldOnce) << "the picture is read and held once for both maps";
}

}  // namespace
