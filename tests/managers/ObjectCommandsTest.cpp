// The object manager's creation commands put each new object on a track.

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"

#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileI.h"
#include "objects/ObjectP.h"
#include "app/DefaultScene.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the object and track managers' commands against a fresh default scene and checks where each
// object lands in the object list and on the tracks. The scene comes first among the members, so
// it is built before the managers that point to it and destroyed after them. Both managers get the
// same scene, and the object manager also gets the track manager, through which its new objects
// reach a track. The creation tests check names, sizes and selection; the placement tests make
// objects off any track, then move them with the track manager and look them up by object.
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
    // Each row is a type code and the three values the command must give that type by itself,
    // since the call below passes no size.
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
        // A match at position 0 means the name starts with this prefix; the number after the dot
        // is left open because it depends on the tracks made before.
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
    // The made object comes back twice, as the result and through the last argument, and both must
    // be the same object.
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
    // Here the flag before the sizes is on and 40 by 20 is passed, where the lathe above passed
    // false and zeros; the last argument may be null when the result is enough.
    ObjectX* vector = w.objects.CreateVectorObject(false, nullptr, true, nullptr, true, false, false, true, 40, 20, nullptr);
    ASSERT_NE(vector, nullptr);
    EXPECT_DOUBLE_EQ(vector->Style()->depth, 0.0) << "a custom size gives a flat style";
}

TEST(ObjectCommands, RebuiltTextWithoutObjectsFollowsWhatTheChosenTrackMoves) {
    CommandWorld w;
    Object* first = nullptr;
    Object* second = nullptr;
    ASSERT_EQ(w.objects.CreatePrimitive(nullptr, true, 4, true, false, nullptr, nullptr, &first, nullptr), 0);
    ASSERT_EQ(w.objects.CreatePrimitive(nullptr, true, 4, true, false, nullptr, nullptr, &second, nullptr), 0);
    // An index names a row, so it serves only while no track is added or removed above that row
    // before the edit uses it.
    const int32_t chosen = w.tracks.IndexOfTrackOfObject(first);
    ASSERT_GE(chosen, 0);
    ASSERT_NE(w.tracks.IndexOfTrackOfObject(second), chosen);
    TextBlock* block = TextBlock::GetTextBlockOfObject(w.objects.MakeTextObjects("Hi", "DejaVu Sans", 72.0));
    ASSERT_NE(block, nullptr);

    // The letters' objects are gone; built again for the first cube's track, they stand
    // right after that cube in the object list, in character order.
    w.objects.DestroyCharObjects(*block);
    // The copy is taken after the letters' objects are gone, so block and copy hold the same text
    // and just the objects have to be made again.
    TextBlock* saved = TextBlock::TextBlockCopy(*block);
    TextEditOptions options;
    options.targetTrack = chosen;
    ASSERT_EQ(w.objects.ApplyTextEdit(*block, *saved, options), TextEditResult::Applied);
    // The copy is a member of the scene, so it is deleted through the scene, and not before the
    // edit that takes it has returned.
    w.scene->DeleteMember(saved);
    PointerArray letters;
    w.objects.CollectIndexedCharObjects(*block, letters);
    ASSERT_EQ(letters.Count(), 2);
    // The cube's index is read after the edit, because objects inserted ahead of it would shift
    // it. The two letters must then stand at the next two places.
    const int32_t after = w.scene->IndexOfObjectPointer(first);
    EXPECT_EQ(w.scene->IndexOfObjectPointer(static_cast<SceneMember*>(letters[0])), after + 1);
    EXPECT_EQ(w.scene->IndexOfObjectPointer(static_cast<SceneMember*>(letters[1])), after + 2);
}

TEST(TrackPlacement, LooseObjectsShareOneNewTrackAndOneGoesWhereItIsPut) {
    CommandWorld w;
    Object* placed = nullptr;
    ASSERT_EQ(w.objects.CreatePrimitive(nullptr, true, 4, false, false, nullptr, nullptr, &placed, nullptr), 0);
    AnimTrack* placedTrack = w.tracks.FindTrackOfObject(placed);
    ASSERT_NE(placedTrack, nullptr);
    Object* loose[3] = {};
    // With false as the second argument an object is made without a track, which the loop below
    // confirms before the placement starts.
    for (Object*& object : loose)
        ASSERT_EQ(w.objects.CreatePrimitive(nullptr, false, 1, false, false, nullptr, nullptr, &object, nullptr), 0);
    for (Object* object : loose) ASSERT_EQ(w.tracks.FindTrackOfObject(object), nullptr);

    // One object put on the placed cube's track after the cube.
    ASSERT_EQ(w.tracks.PutObjectOnTrackAt(loose[2], -1, w.tracks.IndexOfTrack(placedTrack),
                                          w.scene->IndexOfObjectPointer(placed), true),
              0);
    EXPECT_EQ(w.tracks.FindTrackOfObject(loose[2]), placedTrack);

    // The two left go together on one new track; the others stay where they are.
    const int32_t tracks = w.tracks.TrackCount();
    // Two of the three loose objects are left by now, so one new track for both raises the count
    // by 1; a track for each would raise it by 2.
    EXPECT_EQ(w.tracks.PutLooseObjectsOnTrack(), 0);
    ASSERT_EQ(w.tracks.TrackCount(), tracks + 1);
    AnimTrack* made = w.tracks.FindTrackOfObject(loose[0]);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, placedTrack);
    EXPECT_EQ(w.tracks.FindTrackOfObject(loose[1]), made);
    EXPECT_EQ(w.tracks.FindTrackOfObject(placed), placedTrack);
    EXPECT_EQ(w.tracks.FindTrackOfObject(loose[2]), placedTrack);
    // A second run finds nothing to place and must not leave an empty track behind.
    EXPECT_EQ(w.tracks.PutLooseObjectsOnTrack(), 0);
    EXPECT_EQ(w.tracks.TrackCount(), tracks + 1) << "nothing loose is left";
}

TEST(TrackPlacement, ChildrenOfAnObjectAreResyncedIntoEverySegment) {
    CommandWorld w;
    Object* cube = nullptr;
    ASSERT_EQ(w.objects.CreatePrimitive(nullptr, true, 4, false, false, nullptr, nullptr, &cube, nullptr), 0);
    AnimTrack* track = w.tracks.FindTrackOfObject(cube);
    ASSERT_NE(track, nullptr);
    ASSERT_GT(track->SegmentCount(), 0);
    Object* child = nullptr;
    ASSERT_EQ(w.objects.CreatePrimitive(nullptr, false, 12, false, false, nullptr, nullptr, &child, nullptr), 0);
    // The child was made off any track, so its link to the cube is what the resync has to go by.
    child->SetParent(cube->GetNameRef());

    w.tracks.ResyncObjectChildren(cube);
    EXPECT_EQ(w.tracks.FindTrackOfObject(child), track);
    for (AnimTrackSegment* segment : track->SegmentList())
        EXPECT_NE(AnimTrackSegment::FindElementCache(segment->GetElementCaches(), child, nullptr), nullptr);

    // Taken away from the cube, the child leaves the track's elements.
    child->SetParent(w.scene->GetRoot()->GetNameRef());
    // The resync is called on the former parent, because the cube's track is where the child's
    // elements would be left over.
    w.tracks.ResyncObjectChildren(cube);
    for (AnimTrackSegment* segment : track->SegmentList())
        EXPECT_EQ(AnimTrackSegment::FindElementCache(segment->GetElementCaches(), child, nullptr), nullptr);
    w.tracks.ResyncObjectChildren(child);  // on no track: nothing happens
}

}  // namespace
