// Making a cloth flag through the object manager: what it answers, and where the flag
// ends up.

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"

#include "effects/FlagCluster.h"
#include "effects/FlagUnit.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"

#include "platform/UIServices.h"

#include <gtest/gtest.h>

#include <memory>

TEST(FlagObject, AnswersWhatHappened) {
    struct Case {
        const char* what;
        bool withScene, tracksWork, place;
        int32_t result;
        bool flagMade, onTrack;
    };
    const Case cases[] = {
        {"no scene to make it in", false, true, true, -1, false, false},
        {"no track could take it: failure, and no flag left", true, false, true, -1, false, false},
        {"made and placed on a new track", true, true, true, 0, true, true},
        {"made without placing", true, true, false, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DefaultHeadlessUIServices().Reset();
        // The scene exists in every row, and withScene only decides whether the object manager is
        // told of it. That lets the lookup below show that a failed call left no flag behind.
        std::unique_ptr<SceneX> scene(NewDefaultScene("flag", false));
        DravObjectManager objects;
        DravTrackManager tracks;
        // A track manager without a scene is how the second row brings about the failure to place.
        if (c.tracksWork) tracks.SetScene(scene.get());
        objects.SetTrackManager(&tracks);
        if (c.withScene) objects.SetScene(scene.get());
        EXPECT_EQ(objects.CreateFlagObject(nullptr, c.place, true, 10.0, nullptr), c.result);
        // Found by name in the scene, since the call itself answers only a code.
        auto* flag = dynamic_cast<FlagCluster*>(scene->FindObject("Flag.1"));
        ASSERT_EQ(flag != nullptr, c.flagMade);
        // Rows without a flag end here, as the checks below read through the pointer.
        if (flag == nullptr) continue;
        // The single size passed in, 10.0, sets both scales.
        EXPECT_EQ(flag->Unit().scaleX, 10.0);
        EXPECT_EQ(flag->Unit().scaleY, 10.0);
        EXPECT_EQ(tracks.FindTrackOfObject(flag) != nullptr, c.onTrack);
    }
}
