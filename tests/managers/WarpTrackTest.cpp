// A warp track after the text's object track bends the letters: the track manager empties
// the letters' warp lists at every frame, fits the warp to the text and hands it to each
// letter, so the drawn meshes follow the warp's poses.

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "render/DravSceneRenderer.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "effects/WarpInstance.h"
#include "mesh/PackedObjDB.h"
#include "objects/Object.h"
#include "scene/BoundingBox.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"

#include "platform/UIServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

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

namespace {

// The guide segments of one colour as world points: a chain of segments gives its
// polyline (each joint once), separate segments both their ends.
std::vector<Point3> GuidePoints(const ViewRenderState& state, const StateColor& colour) {
    std::vector<Point3> points;
    for (int32_t i = 0; i < state.warpGuideColors.Count(); ++i) {
        const StateColor& c = state.warpGuideColors[i];
        if (c.red != colour.red || c.green != colour.green || c.blue != colour.blue) continue;
        const Point3 p{state.warpGuides[3 * i], state.warpGuides[3 * i + 1], state.warpGuides[3 * i + 2]};
        const bool joint = i % 2 == 1 || points.empty() || points.back().x != p.x || points.back().y != p.y ||
                           points.back().z != p.z;
        if (joint) points.push_back(p);
    }
    return points;
}

// The largest distance of a point from the line through the first and last points.
double Sag(const std::vector<Point3>& points) {
    if (points.size() < 3) return 0.0;
    const Point3 a = points.front(), d = points.back() - a;
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    double most = 0.0;
    for (const Point3& p : points) {
        const Point3 v = p - a;
        const Point3 c{v.y * d.z - v.z * d.y, v.z * d.x - v.x * d.z, v.x * d.y - v.y * d.x};
        most = std::max(most, std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z) / length);
    }
    return most;
}

}  // namespace

// Moving to a frame rebuilds the views' warp guides in the renderer's state: the bend's
// axis, its range and its centre, straight while the bend is 0 and bent with it; a
// final render gets none.
TEST(WarpTrack, GuidesFollowTheBendAndStayOutOfFinalRenders) {
    TolbraneApp app;
    app.Initialise(false);
    SetCurrentApp(&app);
    BentHello hello;
    ViewRenderState& state = app.GetSceneManager()->GetRenderer().state;
    // About y the bend's axis guide runs along the text, where the bend acts.
    for (int32_t i = 0; i < hello.warpTrack->SegmentCount(); ++i) {
        WarpInstance warp = *hello.warpTrack->GetSegment(i)->GetWarpInstance();
        warp.axis = WarpInstance::kAxisY;
        hello.warpTrack->GetSegment(i)->SetWarpInstance(warp);
    }

    hello.tracks.GoToFrame(0, true, false, true);
    ASSERT_GT(state.warpGuides.Count(), 0);
    EXPECT_EQ(state.warpGuides.Count(), 3 * state.warpGuideColors.Count());
    EXPECT_EQ(state.warpGuideColors.Count() % 2, 0) << "segments";
    const std::vector<Point3> straight = GuidePoints(state, state.warpAxisColor);
    EXPECT_EQ(GuidePoints(state, state.warpCenterColor).size(), 6u);
    // The axis line (without its end ticks) runs along the text, and so does the range.
    ASSERT_EQ(straight.size(), 103u);
    const std::vector<Point3> axis(straight.begin() + 2, straight.end() - 2);
    EXPECT_LT(Sag(axis), 1e-3);
    const double limits = hello.warpTrack->GetWarpInstance()->limits;
    EXPECT_NEAR(axis.back().x - axis.front().x, 2 * limits, 1e-3);
    const std::vector<Point3> range = GuidePoints(state, state.warpRangeColor);
    ASSERT_GT(range.size(), 100u);
    const BoundingBox letters = hello.LetterBounds();
    EXPECT_NEAR(range[2].x, letters.minX, 1.0);
    EXPECT_NEAR(range[range.size() - 3].x, letters.maxX, 1.0);

    hello.tracks.GoToFrame(45, true, false, true);
    const std::vector<Point3> bentAll = GuidePoints(state, state.warpAxisColor);
    ASSERT_EQ(bentAll.size(), straight.size());
    EXPECT_GT(Sag(std::vector<Point3>(bentAll.begin() + 2, bentAll.end() - 2)), 10.0) << "the guide bends with the text";

    state.isFinal = true;
    hello.tracks.GoToFrame(10, true, false, true);
    EXPECT_EQ(state.warpGuides.Count(), 0);
    EXPECT_EQ(state.warpGuideColors.Count(), 0);
    SetCurrentApp(nullptr);
}
