// The object manager's creation commands put each new object on a track.

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"

#include "anim/AnimTrack.h"
#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileI.h"
#include "objects/ObjectP.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct CommandWorld {
    CommandWorld() : scene(NewDefaultScene("commands", false)) {
        objects.SetScene(scene.get());
        tracks.SetScene(scene.get());
        objects.SetTrackManager(&tracks);
    }
    std::unique_ptr<SceneX> scene;
    DravObjectManager objects;
    DravTrackManager tracks;
};

TEST(ObjectCommands, PrimitivesGetTheirSizesNamesAndTracks) {
    CommandWorld w;
    struct Case {
        int32_t type;
        double v1, v2, v3;
    };
    const Case kCases[] = {{4, 100, 100, 100}, {5, 100, 5, 100}, {6, 50, 100, 50}, {8, 50, 50, 12}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        Object* made = nullptr;
        ASSERT_EQ(w.objects.CreatePrimitive(nullptr, true, c.type, false, false, nullptr, nullptr, &made, nullptr), 0);
        auto* primitive = dynamic_cast<ObjectP*>(made);
        ASSERT_NE(primitive, nullptr);
        EXPECT_DOUBLE_EQ(primitive->PrimVal1(), c.v1);
        EXPECT_DOUBLE_EQ(primitive->PrimVal2(), c.v2);
        EXPECT_DOUBLE_EQ(primitive->PrimVal3(), c.v3);
        AnimTrack* track = w.tracks.FindTrackOfObject(primitive);
        ASSERT_NE(track, nullptr) << "every new object is on a track";
        ASSERT_NE(track->GetTargetObject(), nullptr);
        EXPECT_EQ(std::string(track->GetTargetObject()->GetName()).rfind("Object Track.", 0), 0u);
        EXPECT_TRUE(w.scene->IsInSelection(primitive));
    }
    EXPECT_EQ(w.objects.CreateNull(nullptr, true, false, false), 0);
    EXPECT_EQ(w.objects.CreateNull(nullptr, true, false, false), 0);
    EXPECT_NE(w.scene->FindObject("Null.1"), nullptr);
    EXPECT_NE(w.scene->FindObject("Null.2"), nullptr) << "the second null gets a free name";
    Object* named = nullptr;
    w.objects.CreatePrimitive(nullptr, false, 4, false, false, nullptr, nullptr, &named, "Null.1 piece");
    ASSERT_NE(named, nullptr);
    EXPECT_STREQ(named->GetName(), "Null.1 piece") << "a given name is used as it is";
}

TEST(ObjectCommands, LatheWithTheDefaultShape) {
    CommandWorld w;
    ObjectX* handed = nullptr;
    ObjectX* lathe = w.objects.CreateVectorObject(true, nullptr, true, nullptr, true, false, false, false, 0, 0, &handed);
    ASSERT_NE(lathe, nullptr);
    EXPECT_EQ(handed, lathe);
    EXPECT_STREQ(lathe->GetName(), "Lathe Object.1");
    ASSERT_NE(lathe->Style(), nullptr);
    EXPECT_EQ(lathe->Style()->buildAxis, 2) << "the lathe turns about y";
    auto* perimeter = dynamic_cast<ProfileI*>(lathe->Style()->PerimProfile());
    ASSERT_NE(perimeter, nullptr);
    EXPECT_EQ(perimeter->Outline()->mirror, 1);
    EXPECT_NE(w.tracks.FindTrackOfObject(lathe), nullptr);
    ObjectX* vector = w.objects.CreateVectorObject(false, nullptr, true, nullptr, true, false, false, true, 40, 20, nullptr);
    ASSERT_NE(vector, nullptr);
    EXPECT_DOUBLE_EQ(vector->Style()->depth, 0.0) << "a custom size gives a flat style";
}

}  // namespace
