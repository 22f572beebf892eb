// 3D text on a track: letters regrouped by word and character, and a word flying in letter
// by letter from an off-screen pose to its layout.

#include "anim/AnimTrack.h"
#include "anim/AnimTransition.h"

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "objects/Object.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"

#include "platform/UIServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Makes 3D text in a default scene and checks its track through the managers: letters regroup
// under word nulls and back, a hand-set launch order keeps naming the same letters, and a
// transition carries letters from a raised pose to their layout. The constructor joins both
// managers to one scene before it makes the text, since track 0 is fetched straight afterwards.
// After changing transition parameters, the tests mark the segment changed and call UpdateSegments
// before they read results or go to a frame.
struct TextScene {
    explicit TextScene(const char* text) {
        DefaultHeadlessUIServices().Reset();
        scene = NewDefaultScene("text", false);
        objects.SetScene(scene.get());
        tracks.SetScene(scene.get());
        objects.SetTrackManager(&tracks);
        textObject = objects.MakeTextObjects(text, "Liberation Serif", 72.0);
        track = tracks.GetTrack(0);
    }
    // Keeps scene order, which the tests take to be reading order: for "ab cd" index 0 is a and
    // index 3 is d, as the space yields no letter. The pointers are borrowed from the scene.
    std::vector<Object*> Letters() const {
        std::vector<Object*> out;
        for (int32_t i = 0; i < scene->ObjectCount(); ++i)
            if (TextBlock::IsTextCharObject(scene->GetObject(i))) out.push_back(scene->GetObject(i));
        return out;
    }
    // Sends each local origin through the world matrix, so movement of a parent counts too. Index
    // i matches Letters(), which lets lists taken at different frames be compared entry by entry.
    std::vector<Point3> LetterPivots() const {
        std::vector<Point3> out;
        for (Object* letter : Letters()) {
            Point3 p;
            TransformPoint3(p, letter->GetWorldMatrix(), letter->GetLocalTransform().GetOrigin());
            out.push_back(p);
        }
        return out;
    }
    // Matches by prefix because the groups' names are made unique and so differ from one another.
    // The names are copied out as strings and do not depend on the nulls staying alive.
    std::vector<std::string> GroupNulls(const char* prefix) const {
        std::vector<std::string> out;
        for (int32_t i = 0; i < scene->ObjectCount(); ++i)
            if (std::strncmp(scene->GetObject(i)->GetName(), prefix, std::strlen(prefix)) == 0)
                out.push_back(scene->GetObject(i)->GetName());
        return out;
    }
    // The mode has to be set on the text block first, as RegroupTextObject is not given it.
    void Regroup(int32_t mode) {
        TextBlock::GetTextBlockOfObject(textObject)->SetAnimateBy(mode);
        track->RegroupTextObject(textObject, 0.0, true);
    }
    // Null entries are dropped so that the list can be passed on to InsertSegment.
    std::vector<SceneMember*> TrackObjects() const {
        std::vector<SceneMember*> out = track->CollectAssociatedObjects(-1.0, true);
        out.erase(std::remove(out.begin(), out.end(), nullptr), out.end());
        return out;
    }

    // Declared before the managers, so it is destroyed after them and they never outlive the scene
    // they were given.
    std::unique_ptr<SceneX> scene;
    DravObjectManager objects;
    DravTrackManager tracks;
    Object* textObject = nullptr;
    AnimTrack* track = nullptr;
};

}  // namespace

TEST(AnimTextRegroup, WordGroupsComeAndGo) {
    TextScene t("ab cd");
    ASSERT_NE(t.textObject, nullptr);
    ASSERT_NE(t.track, nullptr);
    const std::vector<Object*> letters = t.Letters();
    ASSERT_EQ(letters.size(), 4u);

    t.Regroup(AnimElementCache::kByWord);
    std::vector<std::string> groups = t.GroupNulls("Word Group");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_NE(groups[0], groups[1]) << "names made unique";
    EXPECT_STREQ(letters[0]->GetParent()->GetName(), groups[0].c_str());
    EXPECT_STREQ(letters[1]->GetParent()->GetName(), groups[0].c_str());
    EXPECT_STREQ(letters[2]->GetParent()->GetName(), groups[1].c_str());
    EXPECT_STREQ(letters[3]->GetParent()->GetName(), groups[1].c_str());

    t.Regroup(AnimElementCache::kByWord);
    EXPECT_EQ(t.GroupNulls("Word Group").size(), 2u) << "regrouping again replaces the first set";

    t.Regroup(AnimElementCache::kByCharacter);
    EXPECT_TRUE(t.GroupNulls("Word Group").empty());
    // The letter pointers date from before the first regrouping, so this also shows that
    // regrouping reparents the same objects. The elements must in turn hold no null left by a
    // removed group.
    for (Object* letter : letters) EXPECT_EQ(letter->GetParent(), t.textObject);
    for (auto& element : t.track->GetSegment(0)->GetElementCaches()) EXPECT_NE(element->GetObjectMember(), nullptr);
}

TEST(AnimTextRegroup, SelectionOrderSurvivesRegrouping) {
    TextScene t("ab cd");
    ASSERT_NE(t.track, nullptr);
    const std::vector<SceneMember*> objects = t.TrackObjects();
    ASSERT_TRUE(t.tracks.AddPose(0, 60, 30));
    ASSERT_EQ(t.track->InsertSegment(objects, {}, AnimTrack::kTransitionSegment, 30, 59), 1);
    auto& transition = static_cast<AnimTransition&>(*t.track->GetSegment(1));
    transition.GetSequence().launchType = AnimSequenceParams::kSelection;
    const std::vector<Object*> letters = t.Letters();
    std::vector<int32_t> order;
    // Launch order entries are element indices, not letter numbers, so each letter is looked up.
    // Walking backwards puts d in slot 0 and a in slot 3.
    for (auto it = letters.rbegin(); it != letters.rend(); ++it) {
        int32_t index = -1;
        ASSERT_NE(AnimTrackSegment::FindElementCache(transition.GetElementCaches(), *it, &index), nullptr);
        order.push_back(index);
    }
    transition.launchOrder = order;

    t.Regroup(AnimElementCache::kByWord);
    // Regrouping may shift element indices, so the entries are checked by the object they lead to:
    // slot 0 must still reach letters[4 - 1 - 0], which is d.
    ASSERT_EQ(transition.launchOrder.size(), letters.size());
    for (size_t i = 0; i < letters.size(); ++i) {
        const int32_t entry = transition.launchOrder[i];
        ASSERT_TRUE(entry >= 0 && size_t(entry) < transition.GetElementCaches().size());
        EXPECT_EQ(transition.GetElementCaches()[size_t(entry)]->GetObjectMember(), letters[letters.size() - 1 - i]) << i;
    }
    transition.SetChanged(true);
    t.track->UpdateSegments(-1);
    EXPECT_EQ(transition.launchOrder.size(), letters.size()) << "a selection order stays";
    // Sorting a copy and comparing it with 0, 1, 2 and so on proves that evalOrder holds each
    // index exactly once.
    std::vector<int32_t> sorted = transition.evalOrder;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(sorted[i], int32_t(i));
}

TEST(AnimTextTransition, WordFliesInLetterByLetter) {
    TextScene t("Tolbrane");
    ASSERT_NE(t.track, nullptr);
    t.tracks.GoToFrame(0, true, false, true);
    const std::vector<Point3> layout = t.LetterPivots();
    ASSERT_EQ(layout.size(), 8u);

    // Pose in place over 60 .. 89, a transition over 30 .. 59, and the first pose moved
    // 400 up, off the screen.
    ASSERT_TRUE(t.tracks.AddPose(0, 60, 30));
    ASSERT_EQ(t.track->InsertSegment(t.TrackObjects(), {}, AnimTrack::kTransitionSegment, 30, 59), 1);
    // The move comes after AddPose, so the pose at 60 keeps the layout, and before StorePose,
    // which must find the letters already raised.
    for (Object* letter : t.Letters()) {
        Point3 p = letter->GetLocalTransform().GetTranslate();
        p.y += 400.0;
        letter->GetLocalTransform().SetTranslate(p);
    }
    ASSERT_TRUE(t.tracks.StorePose(0, 0));
    auto& transition = static_cast<AnimTransition&>(*t.track->GetSegment(1));
    transition.GetSequence().overlap = 100.0;
    transition.GetPath().bowAmount = 60.0;
    // The parameters were written through references, so the segment is marked changed explicitly
    // before the update.
    transition.SetChanged(true);
    t.track->UpdateSegments(-1);

    t.tracks.GoToFrame(0, true, false, true);
    const std::vector<Point3> above = t.LetterPivots();
    for (size_t i = 0; i < above.size(); ++i) EXPECT_NEAR(above[i].y, layout[i].y + 400.0, 1e-6) << i;

    // Half way through, the first letters have landed and the last has not left.
    t.tracks.GoToFrame(44, true, false, true);
    const std::vector<Point3> half = t.LetterPivots();
    // Frame 44 is the 15th of the 30 transition frames. Only y of the outermost letters is
    // compared, as those between them may still be under way.
    EXPECT_NEAR(half.front().y, layout.front().y, 1e-6);
    EXPECT_NEAR(half.back().y, layout.back().y + 400.0, 1e-6);

    // The last frame of the closing pose, 60 .. 89, must give back the layout recorded before any
    // editing.
    t.tracks.GoToFrame(89, true, false, true);
    const std::vector<Point3> landed = t.LetterPivots();
    ASSERT_EQ(landed.size(), layout.size());
    for (size_t i = 0; i < landed.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(landed[i].x, layout[i].x, 1e-9);
        EXPECT_NEAR(landed[i].y, layout[i].y, 1e-9);
        EXPECT_NEAR(landed[i].z, layout[i].z, 1e-9);
    }
}
