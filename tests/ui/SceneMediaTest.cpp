// The scene manager's media reload: the media cache keeps the pictures that the scene
// still uses and lets go of the others.
#include "SetupWindowFixture.h"

#include "ui/panels/DravFrameWindow.h"
#include "render/ImageBuffer.h"
#include "render/MediaCache.h"
#include "materials/ImageFile.h"
#include "materials/ImageMap.h"
#include "toolkit/qvEvent.h"
#include "foundation/FloatColor.h"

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

}  // namespace
