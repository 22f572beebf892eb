/*
 * Exercises the manager that builds flag cloth, sizes flags, steps them with scene time and
 * supplies their wind. Moving the track manager's current frame is what drives the simulation, and
 * several checks read the cloth or the renderer afterwards. Loop search and wind curves also
 * depend on the track manager's last frame, so the tests set it explicitly. Flags belong to a
 * scene, while the manager merely points at the current one and its cloth.
 */
#include "managers/DravFlagUnitManager.h"

#include "managers/DravForcesManager.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "render/DravSceneRenderer.h"
#include "managers/DravTrackManager.h"
#include "effects/FlagCluster.h"
#include "effects/FlagUnit.h"
#include "effects/qvFlag.h"
#include "scene/SceneX.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

// Turns the index of each locked particle into a (column, row) pair, as particles are stored row
// by row. With 21 columns, index 220 gives 220 % 21 = 10 and 220 / 21 = 10, the centre.
std::set<std::pair<int32_t, int32_t>> Pinned(const qvFlag& cloth) {
    std::set<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; i < cloth.particles.Count(); ++i)
        if (cloth.particles[i].locked) out.insert({i % cloth.columns, i / cloth.columns});
    return out;
}

/// A scene of frames 0 to 40 with one small flag whose cloth is built, and a track
/// manager on it.
struct FlagScene {
    // The order matters: the frame range and the flag's settings come first, because Refresh
    // builds the cloth from them.
    FlagScene() {
        tracks.SetScene(&scene);
        tracks.SetFrameEnd(40);
        flag = new FlagCluster(scene, "Flag.1");
        flag->Unit().nu = flag->Unit().nv = 6;
        flag->Unit().preRollFrames = 3;
        flag->Refresh(0);
        manager.SetManagers(&tracks, nullptr);
    }
    // Declared first and so destroyed last, after the two managers that refer to it or to its
    // flag.
    SceneX scene;
    DravTrackManager tracks;
    DravFlagUnitManager manager;
    FlagCluster* flag = nullptr;
};

}  // namespace

TEST(DravFlagUnitManager, BuildFlagClothPinsAndPlaces) {
    using Points = std::set<std::pair<int32_t, int32_t>>;
    struct Case {
        const char* name;
        // The points value selects a pattern and is not a number of pins: 5 pins four particles on
        // the left edge, and 6 pins eight over all sides.
        int32_t edge, points;
        Points expected;
    };
    const Case kCases[] = {
        {"Left, Corners And Two Centers", 2, 5, {{0, 0}, {0, 7}, {0, 14}, {0, 20}}},
        {"All Sides, Two Centers", 8, 6, {{0, 5}, {0, 15}, {20, 5}, {20, 15}, {5, 0}, {15, 0}, {5, 20}, {15, 20}}},
        {"centre", 9, 1, {{10, 10}}},
        {"None pins nothing", 6, 1, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        auto* flag = new FlagCluster(scene, "Flag.1");
        flag->Unit().lockEdge = c.edge;
        flag->Unit().lockPoints = c.points;
        // Moves the flag in x alone, so the x check below shows the transform and the y check
        // shows the nudge.
        flag->GetLocalTransform().SetTranslate({100, 0, 0});
        DravFlagUnitManager manager;
        auto cloth = manager.BuildFlagCloth(*flag);
        ASSERT_NE(cloth, nullptr);
        EXPECT_EQ(Pinned(*cloth), c.expected);
        // Building a cloth also makes it the manager's current one, before any flag is set.
        EXPECT_EQ(manager.CurrentCloth(), cloth.get());
        // Rest position plus nudge, through the flag's transform.
        const qvParticle& first = cloth->particles[0];
        EXPECT_DOUBLE_EQ(first.position.x, cloth->initialParticles[0].position.x + 100.0);
        EXPECT_DOUBLE_EQ(first.position.y, cloth->initialParticles[0].position.y + flag->Unit().flagNudge.y);
        // A flag going away is forgotten with its cloth.
        manager.SetCurrentFlag(flag, cloth.get());
        manager.FlagDestroyed(*flag);
        EXPECT_EQ(manager.CurrentFlag(), nullptr);
        EXPECT_EQ(manager.CurrentCloth(), nullptr);
    }
}

TEST(DravFlagUnitManager, QuickSize) {
    struct Case {
        const char* name;
        // The preset picks the new height, and the width follows the old aspect. Preset 2 on 64 by
        // 48 gives height 35 and width 35 * 64 / 48, about 46.7; preset 1 gives 15 and 20.
        int32_t preset, edges;
        double width, height;
        double expectWidth, expectHeight, expectRadius, expectNudgeY;
    };
    const Case kCases[] = {
        {"Medium, Left", 2, 2, 64, 48, 35.0 * 64 / 48, 35.0, 1.0, 30.0},
        {"Small, Top", 1, 4, 64, 48, 20.0, 15.0, 1.0, 0.0},
        {"Huge, All Sides", 4, 8, 64, 48, 90.0 * 64 / 48, 90.0, 1.0, 0.0},
        {"unknown preset keeps the radius", 9, 3, 50, 50, 100.0, 100.0, 7.0, 0.0},
        {"Lock Edges 1 changes nothing", 2, 1, 64, 48, 64.0, 48.0, 7.0, 5.0},
        {"centre lock: only the radius", 2, 9, 64, 48, 64.0, 48.0, 1.0, 5.0},
        // A flag without height (or width) has no aspect: it is sized as a square.
        {"height 0", 2, 2, 64, 0, 35.0, 35.0, 1.0, 30.0},
        {"width 0, Bottom", 3, 5, 0, 48, 50.0, 50.0, 1.0, 0.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The starting radius 7 and nudge 5 differ from the values the function sets, so an
        // untouched value is recognisable. The unknown preset takes its size from the 100 passed
        // below.
        double width = c.width, height = c.height, radius = 7.0;
        Point3 nudge{0, 5, 0};
        DravFlagUnitManager::QuickSizeFlag(c.preset, c.edges, width, height, 100.0, radius, nudge);
        EXPECT_NEAR(width, c.expectWidth, 1e-9);
        EXPECT_NEAR(height, c.expectHeight, 1e-9);
        EXPECT_NEAR(radius, c.expectRadius, 1e-12);
        EXPECT_NEAR(nudge.y, c.expectNudgeY, 1e-12);
    }
}

TEST(DravFlagUnitManager, SceneTimeStepsTheFlags) {
    FlagScene s;
    qvFlag* cloth = s.flag->Cloth();
    ASSERT_NE(cloth, nullptr);
    s.tracks.GoToFrame(10, false, false, true);
    // Scene frames 0 to 10 make 11 steps, and the 3 pre-roll frames bring the count to 14.
    EXPECT_EQ(cloth->CurrentFrame(), 10 + 3 + 1);
    EXPECT_TRUE(s.flag->IsStale(0));

    // Cleared first, so finding the flag set again proves that switching the simulation off did
    // it.
    s.flag->ClearFlags(FlagCluster::kUpdateSimulate);
    s.tracks.SetSimulationOn(false);
    EXPECT_TRUE(s.flag->HasUpdateFlags(FlagCluster::kUpdateSimulate));
    s.tracks.GoToFrame(12, false, false, true);
    // With the simulation off the cloth stays at its start instead of reaching 12 + 3 + 1 = 16.
    EXPECT_EQ(cloth->CurrentFrame(), 0);
}

TEST(DravFlagUnitManager, FindFlagLoopFrame) {
    FlagScene s;
    // A negative start value shows that the refused searches leave it alone, since a real search
    // reports 0 or more.
    double best = -5.0;
    EXPECT_EQ(s.manager.FindFlagLoopFrame("Flag.1", 5, 4, 10, true, best), -1);   // reference after start
    EXPECT_EQ(s.manager.FindFlagLoopFrame("Nothing", 0, 4, 10, true, best), -1);  // no such flag
    EXPECT_EQ(best, -5.0);

    // Parks the scene on a frame the search has to return to, as it moves through others to
    // compare them.
    s.tracks.GoToFrame(7, false, false, true);
    const int32_t found = s.manager.FindFlagLoopFrame("Flag.1", 0, 20, 5, false, best);
    EXPECT_GE(found, 20);
    EXPECT_LE(found, 25);
    EXPECT_GE(best, 0.0);
    EXPECT_EQ(s.tracks.GetCurrentFrame(), 7.0);  // back where it was

    // Starting past the last frame, only the backward pass finds frames to examine.
    EXPECT_EQ(s.manager.FindFlagLoopFrame("Flag.1", 0, 41, 5, false, best), -1);
    const int32_t backwards = s.manager.FindFlagLoopFrame("Flag.1", 0, 41, 5, true, best);
    EXPECT_GE(backwards, 36);
    EXPECT_LE(backwards, 40);
}

TEST(DravFlagUnitManager, TheWindCurveSpansTheScenesFramesAtItsRate) {
    FlagScene world;
    DravForcesManager forces;
    // The same seed is used for the expected curve, otherwise the two could not be compared key by
    // key.
    forces.windGeneratorSeed = 4242;
    forces.GenerateWindCurve(6, 299, 30.0);  // as a settings block read before any scene
    world.manager.SetManagers(&world.tracks, &forces);
    struct Case {
        int32_t endFrame;
        double fps;
    };
    // Each case changes something against the one before: first the length and then the rate
    // alone. A curve kept from earlier would fail.
    for (const Case& c : {Case{40, 30.0}, Case{900, 30.0}, Case{900, 60.0}}) {
        SCOPED_TRACE(testing::Message() << c.endFrame << " at " << c.fps);
        world.tracks.SetFrameEnd(c.endFrame);
        world.tracks.SetFramesPerSecond(c.fps);
        world.manager.ForcesAtFrame(0.0);
        DravForcesManager expected;
        expected.windGeneratorSeed = 4242;
        expected.GenerateWindCurve(6, c.endFrame, c.fps);
        EXPECT_EQ(forces.windKeyFrames, expected.windKeyFrames);
        EXPECT_EQ(forces.windKeySpeeds, expected.windKeySpeeds);
    }
}

// Moving scene time hands the renderer the wind of the current flag's recording at the
// frame; past the recording's end its last entry holds.
TEST(DravFlagUnitManager, SceneTimeShowsTheRecordedWindOfTheCurrentFlag) {
    TolbraneApp app;
    app.Initialise(false);
    // The app is a local installed as the global current one, so it is taken out again at the end.
    SetCurrentApp(&app);
    app.GetSceneManager()->EnsureSceneBasics();
    DravTrackManager& tracks = *app.GetTrackManager();
    tracks.SetFrameEnd(40);
    SceneX flagScene;
    auto* flag = new FlagCluster(flagScene, "Flag.1");
    FlagUnit& unit = flag->Unit();
    // Entry i stands for frame i, with speed 10 + i and direction x equal to i, so a wrong entry
    // is easy to tell.
    for (int32_t i = 0; i < 4; ++i) {
        unit.windSpeedRecord.Append(10.0 + i);
        unit.windDirectionRecord.Append(Point3{double(i), 1.0, 0.0});
    }
    app.GetFlagUnitManager()->SetCurrentFlag(flag, nullptr);
    // Held by reference, so it shows the renderer's state after each later move.
    const ViewRenderState& state = app.GetSceneManager()->GetRenderer().state;

    struct Case {
        double frame, speed, directionX;
    };
    // Frame 1.5 reads entry 1 (speed 11): the fraction is cut, neither rounded nor blended. Frame
    // 30 holds entry 3, and the return to 0 shows that this does not stick.
    for (const Case& c : {Case{2.0, 12.0, 2.0}, Case{1.5, 11.0, 1.0}, Case{30.0, 13.0, 3.0}, Case{0.0, 10.0, 0.0}}) {
        SCOPED_TRACE(c.frame);
        tracks.GoToFrame(c.frame, true, false, true);
        EXPECT_EQ(state.windSpeed, c.speed);
        EXPECT_EQ(state.windDirection.x, c.directionX);
    }
    // The flag's scene is declared after the app and goes first, so the manager must let go of the
    // flag here.
    app.GetFlagUnitManager()->SetCurrentFlag(nullptr, nullptr);
    SetCurrentApp(nullptr);
}
