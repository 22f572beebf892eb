// A warp track after the text's object track bends the letters: the track manager empties
// the letters' warp lists at every frame, fits the warp to the text and hands it to each
// letter, so the drawn meshes follow the warp's poses.

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"

#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "effects/WarpInstance.h"
#include "mesh/PackedObjDB.h"
#include "objects/Object.h"
#include "scene/BoundingBox.h"
#include "scene/DefaultScene.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"

#include "platform/UIServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// "Hello" on its object track and a bend track after it: no bend over frames 0..29, a
// strong bend over frames 30..59.
struct BentHello {
    BentHello() : scene(NewDefaultScene("bend", false)) {
        DefaultHeadlessUIServices().Reset();
        objects.SetScene(scene.get());
        tracks.SetScene(scene.get());
        objects.SetTrackManager(&tracks);
        EXPECT_NE(objects.MakeTextObjects("Hello", "Liberation Serif", 72.0), nullptr);
        EXPECT_EQ(tracks.NewTrack("Bend", {}, DravTrackManager::kWarpTrack, true, false, true, false, 0, true), 0);
        warpTrack = tracks.GetTrack(tracks.TrackCount() - 1);
        WarpInstance bend;
        bend.style = int32_t(WarpStyle::BendFromCenter);
        bend.axis = WarpInstance::kAxisX;
        bend.amount = 0.0;
        warpTrack->GetSegment(0)->SetWarpInstance(bend);
        EXPECT_TRUE(tracks.AddPose(tracks.TrackCount() - 1, 30, 30));
        bend.amount = 120.0;
        warpTrack->GetSegment(warpTrack->SegmentCount() - 1)->SetWarpInstance(bend);
    }

    // The world box of the letters' drawn meshes.
    BoundingBox LetterBounds() {
        BoundingBox box;
        for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
            Object* letter = scene->GetObject(i);
            if (!TextBlock::IsTextCharObject(letter)) continue;
            const PackedObjDB* mesh = letter->MeshForMode(Object::kModePreview);
            if (mesh == nullptr) continue;
            for (int32_t v = 0; v < mesh->VertexCount(); ++v) {
                Point3 p;
                TransformPoint3(p, letter->GetWorldMatrix(), mesh->Vertex(v));
                box.AddPoint(p);
            }
        }
        return box;
    }

    std::unique_ptr<SceneX> scene;
    DravObjectManager objects;
    DravTrackManager tracks;
    AnimTrack* warpTrack = nullptr;
};

double Height(const BoundingBox& box) { return box.maxY - box.minY; }

TEST(WarpTrack, BendTrackChangesTheLettersSilhouetteBetweenFrames) {
    BentHello hello;
    ASSERT_NE(hello.warpTrack, nullptr);
    ASSERT_EQ(hello.warpTrack->GetTrackType(), DravTrackManager::kWarpTrack);

    hello.tracks.GoToFrame(0, true, false, true);
    const BoundingBox flat = hello.LetterBounds();
    ASSERT_FALSE(flat.IsEmpty());
    int32_t letters = 0;
    for (int32_t i = 0; i < hello.scene->ObjectCount(); ++i) {
        const Object* object = hello.scene->GetObject(i);
        if (!TextBlock::IsTextCharObject(object)) continue;
        ++letters;
        EXPECT_EQ(object->Warps().size(), 1u) << "each letter carries the track's warp";
    }
    EXPECT_EQ(letters, 5);
    EXPECT_GT(hello.warpTrack->GetWarpInstance()->extentRight, 0.0) << "the warp is fitted to the text";

    struct Case {
        double frame;
        bool bent;
    };
    const Case kCases[] = {{45.0, true}, {10.0, false}, {59.0, true}, {0.0, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.frame);
        hello.tracks.GoToFrame(c.frame, true, false, true);
        const BoundingBox box = hello.LetterBounds();
        if (c.bent) {
            EXPECT_GT(std::fabs(Height(box) - Height(flat)), 0.1 * Height(flat)) << "the bend reshapes the text";
        } else {
            // Warps do not pile up from frame to frame.
            EXPECT_NEAR(box.minX, flat.minX, 1e-6);
            EXPECT_NEAR(box.maxX, flat.maxX, 1e-6);
            EXPECT_NEAR(box.minY, flat.minY, 1e-6);
            EXPECT_NEAR(box.maxY, flat.maxY, 1e-6);
        }
        for (int32_t i = 0; i < hello.scene->ObjectCount(); ++i) {
            if (TextBlock::IsTextCharObject(hello.scene->GetObject(i))) {
                EXPECT_EQ(hello.scene->GetObject(i)->Warps().size(), 1u);
            }
        }
    }
}

// A hidden warp-track node switches the warp off; shown again, the warp returns.
TEST(WarpTrack, HiddenWarpNodeLeavesTheLettersUnwarped) {
    BentHello hello;
    ASSERT_NE(hello.warpTrack, nullptr);
    Object* node = hello.warpTrack->GetTargetObject();
    ASSERT_NE(node, nullptr);
    hello.tracks.GoToFrame(0, true, false, true);
    const BoundingBox flat = hello.LetterBounds();

    struct Case {
        bool shown;
        size_t warps;
    };
    const Case kCases[] = {{false, 0u}, {true, 1u}, {false, 0u}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.shown);
        node->SetVisible(c.shown);
        hello.tracks.GoToFrame(45, true, false, true);
        for (int32_t i = 0; i < hello.scene->ObjectCount(); ++i) {
            const Object* object = hello.scene->GetObject(i);
            if (TextBlock::IsTextCharObject(object)) {
                EXPECT_EQ(object->Warps().size(), c.warps);
            }
        }
        const double height = Height(hello.LetterBounds());
        if (c.shown) {
            EXPECT_GT(std::fabs(height - Height(flat)), 0.1 * Height(flat));
        } else {
            EXPECT_NEAR(height, Height(flat), 1e-6);
        }
    }
}

}  // namespace
