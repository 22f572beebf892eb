/*
 * Tests the cloth simulation behind a flag: how the settings of a FlagUnit become a grid of
 * particles and springs, which particles are locked, and how the cloth moves from frame to frame.
 * The unit is set up first, since the qvFlag constructor builds the grid from it; ApplyLocks then
 * fixes particles, and AdvanceTo or Drive moves the cloth. Particles lie row by row from the top
 * left, so an index is column + row x columns. The flag keeps using its unit, and Drive even
 * writes recordIndex there, so the unit has to outlive the flag.
 */
#include "effects/FlagUnit.h"
#include "effects/qvFlag.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <utility>

namespace {

// The unit is 64 x 48 at scale 1, so expected positions can be read directly as cloth sizes.
std::unique_ptr<FlagUnit> MakeUnit(int32_t nu = 21, int32_t nv = 21) {
    auto unit = std::make_unique<FlagUnit>("Test", 64, 48, 1.0);
    unit->nu = nu;
    unit->nv = nv;
    return unit;
}

// Locking is a separate step after the grid exists; tests that look only at the layout use the
// constructor alone.
std::unique_ptr<qvFlag> LockedFlag(FlagUnit& unit) {
    auto flag = std::make_unique<qvFlag>(unit);
    flag->ApplyLocks();
    return flag;
}

// One NaN or infinity in a position, previous position or normal is enough to fail. Masses and
// force terms are not looked at.
bool AllFinite(const qvFlag& flag) {
    for (const qvParticle& p : flag.particles) {
        for (const Point3* q : {&p.position, &p.previous, &p.normal})
            if (!std::isfinite(q->x) || !std::isfinite(q->y) || !std::isfinite(q->z)) return false;
    }
    return true;
}

// Turns particle indices into (column, row) pairs: on a grid 21 wide, index 147 gives 147 % 21 = 0
// and 147 / 21 = 7, so (0, 7).
std::set<std::pair<int32_t, int32_t>> LockedPoints(const qvFlag& flag) {
    std::set<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; i < flag.particles.Count(); ++i)
        if (flag.particles[i].locked) out.insert({i % flag.columns, i / flag.columns});
    return out;
}

}  // namespace

TEST(ClothFlag, GridSpringAndTriangleCounts) {
    struct Case {
        int32_t nu, nv, columns, rows;
    };
    // The second pair is the grid that is really built. A count below 2 is raised to 2, so 1 x 0
    // becomes 2 x 2 and -4 x 7 becomes 2 x 7.
    const Case kCases[] = {{21, 21, 21, 21}, {5, 3, 5, 3}, {1, 0, 2, 2}, {-4, 7, 2, 7}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.nu << " x " << c.nv);
        auto unit = MakeUnit(c.nu, c.nv);
        unit->selfCollision = FlagUnit::kCollisionAccurate;
        qvFlag flag(*unit);
        const int32_t R = c.rows, C = c.columns;
        EXPECT_EQ(flag.columns, C);
        EXPECT_EQ(flag.rows, R);
        EXPECT_EQ(flag.particles.Count(), R * C);
        // A line of n particles has n - 1 springs to the next one and n - 2 to the next but one,
        // 2n - 3 in all, and every cell adds two diagonals. For 21 x 21 that is 819 + 819 + 800 =
        // 2438. With n = 2 a single spring per line is left.
        EXPECT_EQ(flag.springs.Count(), R * (2 * C - 3) + C * (2 * R - 3) + 2 * (R - 1) * (C - 1));
        EXPECT_EQ(flag.triangles.Count(), 2 * (R - 1) * (C - 1));
    }
    auto unit = MakeUnit();
    EXPECT_EQ(qvFlag(*unit).springs.Count(), 2438);  // 21 x 21
    EXPECT_EQ(qvFlag(*unit).triangles.Count(), 0);   // no self-collision: no triangles
}

// Checks the particles before any step. Width 3.9 becomes 3 and then 3 x 2 = 6, so x runs from -3
// to 3; row 0 is the top edge at 48 / 2 = 24.
TEST(ClothFlag, RestLayout) {
    auto unit = MakeUnit(3, 3);
    unit->width = 3.9;  // truncated before scaling
    unit->scaleX = 2.0;
    unit->edgeMassPercent = 0.0;
    qvFlag flag(*unit);
    EXPECT_EQ(flag.builtWidth, 6);
    EXPECT_EQ(flag.builtHeight, 48);
    EXPECT_DOUBLE_EQ(flag.particles[0].position.x, -3.0);
    EXPECT_DOUBLE_EQ(flag.particles[0].position.y, 24.0);
    EXPECT_DOUBLE_EQ(flag.particles[8].position.x, 3.0);
    EXPECT_DOUBLE_EQ(flag.particles[8].position.y, -24.0);
    for (const qvParticle& p : flag.particles) {
        EXPECT_EQ(p.normal.z, -1.0);
        EXPECT_EQ(p.position.x, p.previous.x);
    }
    // Border particles carry edgeMassPercent of the mass: none here, so no forces.
    EXPECT_EQ(flag.particles[0].mass, 0.0);
    EXPECT_EQ(flag.particles[4].mass, 1.0);
    qvParticle& border = flag.particles[0];
    // A mass of 0 must not be divided by: the term has to stay 0 instead of turning infinite or
    // NaN. The inner particle has mass 1 and gets the full gravity of -980.
    flag.ApplyForces(border, 1);
    EXPECT_EQ(border.accelerationTerm.y, 0.0);
    qvParticle& inner = flag.particles[4];
    flag.ApplyForces(inner, 1);
    EXPECT_DOUBLE_EQ(inner.accelerationTerm.y, -980.0);

    // 0.5 truncates to 0, and the 0.001 used in its place is not scaled: particle 2, the top right
    // corner, lies at half of it, 0.0005, although scaleX is still 2.
    unit->width = 0.5;  // below 1: 0.001 wide
    EXPECT_DOUBLE_EQ(qvFlag(*unit).particles[2].position.x, 0.0005);
}

// Numbers for the formula below: the rest normal is (0, 0, -1) and the wind (0, 0, 1), so n . w =
// -1 and k = -1 x (1 + 2) x 10 = -30. Times n.z = -1 and over the mass of 1 this gives +30. The
// normal enters twice, so its sign cancels and the push follows the wind.
TEST(ClothFlag, WindAlongZOnTheRestGrid) {
    auto unit = MakeUnit(3, 3);
    unit->defaultWindDirection = {0, 0, 1};
    unit->defaultWindSpeed = 2.0;
    unit->windVariation = 1.0;
    qvFlag flag(*unit);
    qvParticle& p = flag.particles[4];
    flag.ApplyForces(p, 1);
    // k = (n . w)(variation + speed) 10 = -30; the term is n k / m.
    EXPECT_DOUBLE_EQ(p.velocityTerm.z, 30.0);
}

// Seen from particle 0, a partner up to three columns and three rows away is ignored, (3, 3)
// included. Four away in one direction is enough to count, as (4, 3) and (0, 4) show.
TEST(ClothFlag, MayCollideIgnoresTheNeighbourhood) {
    auto unit = MakeUnit(10, 10);
    qvFlag flag(*unit);
    EXPECT_FALSE(flag.MayCollide(0, 0));
    EXPECT_FALSE(flag.MayCollide(0, 3 + 3 * 10));
    EXPECT_TRUE(flag.MayCollide(0, 4 + 3 * 10));
    EXPECT_TRUE(flag.MayCollide(0, 0 + 4 * 10));
}

// An edge code and a points code together choose the particles. The expected places agree with
// whole-number division: one centre of 10 rows is 10 / 2 = 5, two centres are 10 / 4 = 2 and 3 x
// 10 / 4 = 7, and with the corners locked as well 21 rows give 21 / 3 = 7 and 2 x 21 / 3 = 14. A
// code that is not known locks nothing.
TEST(ClothFlag, LockTable) {
    using Points = std::set<std::pair<int32_t, int32_t>>;
    struct Case {
        const char* name;
        int32_t nu, nv, edge, points;
        Points expected;
    };
    const Case kCases[] = {
        {"left, one centre, 10 rows", 4, 10, 2, 4, {{0, 0}, {0, 5}, {0, 9}}},
        {"left, two centres, 10 rows", 4, 10, 2, 6, {{0, 2}, {0, 7}}},
        {"left, corners and two centres", 21, 21, 2, 5, {{0, 0}, {0, 7}, {0, 14}, {0, 20}}},
        {"all, two centres",
         21,
         21,
         8,
         6,
         {{0, 5}, {0, 15}, {20, 5}, {20, 15}, {5, 0}, {15, 0}, {5, 20}, {15, 20}}},
        {"top and bottom corners", 5, 4, 7, 3, {{0, 0}, {4, 0}, {0, 3}, {4, 3}}},
        {"right edge", 3, 3, 3, 2, {{2, 0}, {2, 1}, {2, 2}}},
        {"centre whatever the points", 5, 7, 9, 1, {{2, 3}}},
        {"no points", 5, 5, 8, 1, {}},
        {"unknown points", 5, 5, 2, 7, {}},
        {"no edge", 5, 5, 1, 2, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto unit = MakeUnit(c.nu, c.nv);
        unit->lockEdge = c.edge;
        unit->lockPoints = c.points;
        EXPECT_EQ(LockedPoints(*LockedFlag(*unit)), c.expected);
    }
}

TEST(ClothFlag, LockedParticlesStayWherePlaced) {
    auto unit = MakeUnit();
    unit->lockPoints = FlagUnit::kPointsEdge;
    auto flag = LockedFlag(*unit);
    ASSERT_EQ(flag->springs.Count(), 2438);
    ParticleArray placed;
    // The copy is taken before the first step, as AdvanceTo changes the particles in place.
    placed.Assign(flag->particles);
    ASSERT_EQ(flag->AdvanceTo(119, false, true), 0);  // frames 0 .. 119: 120 steps
    ASSERT_TRUE(AllFinite(*flag));
    double freeMotion = 0.0;
    for (int32_t i = 0; i < flag->particles.Count(); ++i) {
        const qvParticle& p = flag->particles[i];
        if (p.locked) {
            // There is no tolerance here: a locked particle must keep its exact coordinates
            // through all 120 steps.
            EXPECT_EQ(p.position.x, placed[i].position.x);
            EXPECT_EQ(p.position.y, placed[i].position.y);
            EXPECT_EQ(p.position.z, placed[i].position.z);
        } else {
            freeMotion += Point3::Distance(p.position, placed[i].position);
        }
    }
    EXPECT_GT(freeMotion, 1.0);  // the rest of the cloth moved
}

TEST(ClothFlag, GoingBackRestoresTheSnapshotBitForBit) {
    auto unit = MakeUnit();
    auto scrubbed = LockedFlag(*unit);
    auto straight = LockedFlag(*unit);
    // The run to 120 leaves snapshots at 0, 30, 60, 90 and 120. Going back to 45 restores frame 30
    // and steps on from there, and must end exactly where a straight run to 45 ends.
    ASSERT_EQ(scrubbed->AdvanceTo(120, false, true), 0);
    ASSERT_EQ(scrubbed->AdvanceTo(45, false, true), 0);
    // The frame-30 snapshot was used: still the five of the first run, no rebuild.
    ASSERT_EQ(scrubbed->snapshots.Count(), 5);
    EXPECT_EQ(scrubbed->snapshots[1].frame, 30);
    ASSERT_EQ(straight->AdvanceTo(45, false, true), 0);
    ASSERT_EQ(scrubbed->particles.Count(), straight->particles.Count());
    for (int32_t i = 0; i < straight->particles.Count(); ++i) {
        const qvParticle& a = scrubbed->particles[i];
        const qvParticle& b = straight->particles[i];
        // Comparing bytes is stricter than ==, which would accept 0.0 for -0.0.
        ASSERT_EQ(std::memcmp(&a.position, &b.position, sizeof(Point3)), 0) << i;
        ASSERT_EQ(std::memcmp(&a.previous, &b.previous, sizeof(Point3)), 0) << i;
        ASSERT_EQ(a.locked, b.locked) << i;
    }

    // Rebuild starts over at the given frame: the five snapshots go, and a single one for frame 60
    // takes their place.
    scrubbed->Rebuild(60);
    ASSERT_EQ(scrubbed->snapshots.Count(), 1);
    EXPECT_EQ(scrubbed->snapshots[0].frame, 60);
    EXPECT_EQ(scrubbed->CurrentFrame(), 60);
}

TEST(ClothFlag, RecordedForcesAndPreRoll) {
    auto unit = MakeUnit(5, 5);
    unit->preRollFrames = 2;
    NodeTransform atOrigin = unit->placement;
    NodeTransform shifted = unit->placement;
    shifted.SetTranslate({10, 0, 0});
    // Record k holds wind speed k + 1, gravity -k and, from k = 1 on, a placement 10 to the right.
    // Drive takes the pre-roll of 2 off the frame and keeps the result within the records: frame 1
    // gives record 0, frame 4 gives record 2, and frame 50 also gives 2.
    for (int k = 0; k < 3; ++k) {
        unit->windSpeedRecord.Append(k + 1.0);
        unit->windDirectionRecord.Append({0, 0, 1});
        unit->gravityRecord.Append({0, -1.0 * k, 0});
        unit->placementRecord.Append(k == 0 ? atOrigin : shifted);
        unit->nudgeRecord.Append({0, 0, 0});
    }
    auto flag = LockedFlag(*unit);
    const Point3 lockedAtRest = flag->particles[0].position;
    flag->Drive(1, true);  // pre-roll: record 0, the pole does not move
    EXPECT_EQ(flag->windSpeed, 1.0);
    EXPECT_EQ(unit->recordIndex, 0);
    EXPECT_EQ(flag->particles[0].position.x, lockedAtRest.x);
    // Record 1 is jumped over, yet the locked particle ends exactly one shift of 10 away, since
    // placements are positions and not steps to be added up.
    flag->Drive(4, true);  // record 2
    EXPECT_EQ(flag->windSpeed, 3.0);
    EXPECT_EQ(flag->gravity.y, -2.0);
    EXPECT_NEAR(flag->particles[0].position.x, lockedAtRest.x + 10.0, 1e-9);
    flag->Drive(50, true);  // beyond the records: the last one
    EXPECT_EQ(unit->recordIndex, 2);
}

TEST(ClothFlag, BadSettingsGiveNoNaN) {
    struct Case {
        const char* name;
        void (*change)(FlagUnit&);
    };
    // Being static, it can be used in the lambdas without a capture; a lambda that captures would
    // not convert to the plain function pointer in Case.
    static const double kNaN = std::numeric_limits<double>::quiet_NaN();
    const Case kCases[] = {
        {"NaN mass", [](FlagUnit& u) { u.mass = kNaN; }},
        {"tiny mass", [](FlagUnit& u) { u.mass = 1e-320; }},
        {"NaN friction", [](FlagUnit& u) { u.airFriction = kNaN; }},
        {"huge friction", [](FlagUnit& u) { u.airFriction = 1e300; }},
        {"NaN slacks", [](FlagUnit& u) { u.stretch = u.bend = u.shear = kNaN; }},
        {"huge wind", [](FlagUnit& u) { u.defaultWindSpeed = 1e300; }},
        {"huge gravity", [](FlagUnit& u) { u.defaultGravity = {0, -1e300, 0}; }},
        {"NaN wind direction", [](FlagUnit& u) { u.defaultWindDirection = {kNaN, 0, 0}; }},
        {"NaN time step", [](FlagUnit& u) { u.timeStep = kNaN; }},
        {"huge size", [](FlagUnit& u) { u.width = u.height = 1e300; }},
        {"NaN size", [](FlagUnit& u) { u.width = kNaN; }},
        {"huge scale", [](FlagUnit& u) { u.scaleX = 1e300; }},
        {"accurate collision", [](FlagUnit& u) { u.selfCollision = FlagUnit::kCollisionAccurate; }},
        {"fast collision", [](FlagUnit& u) { u.selfCollision = FlagUnit::kCollisionFast; }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto unit = MakeUnit(8, 8);
        // The change has to come before the flag is built, because the constructor already takes
        // size and grid from the unit. The result of AdvanceTo is left open: a bad setting may
        // stop the run, but must not leave a value that is not finite.
        c.change(*unit);
        auto flag = std::make_unique<qvFlag>(*unit);
        flag->ApplyLocks();
        flag->AdvanceTo(20, false, true);
        EXPECT_TRUE(AllFinite(*flag));
    }

    // Each side is bounded by itself before the particles are made; INT_MAX squared would not fit
    // an int32_t.
    auto unit = MakeUnit(INT_MAX, INT_MAX);
    qvFlag huge(*unit);
    EXPECT_EQ(huge.columns, FlagUnit::kMaxGridPoints);
    EXPECT_EQ(huge.particles.Count(), FlagUnit::kMaxGridPoints * FlagUnit::kMaxGridPoints);
}

TEST(ClothFlag, ParticleAccessorsAndSplits) {
    auto unit = MakeUnit(3, 3);
    qvFlag flag(*unit);
    flag.particles[4].previous = {0, 0, 0};
    flag.particles[4].position = {4, 0, 0};
    // The result is blended from previous to position: 0 + 0.25 x 4 = 1. A fraction above 1 is
    // held at 1, so 2.0 gives 4 and not 8.
    EXPECT_DOUBLE_EQ(flag.ParticlePosition(1, 1, 0.25).x, 1.0);
    EXPECT_DOUBLE_EQ(flag.ParticlePosition(1, 1, 2.0).x, 4.0);
    EXPECT_EQ(flag.ParticlePosition(7, 1, 0.5).x, 0.0);  // outside the grid
    EXPECT_EQ(flag.ParticleNormal(-1, 0).z, 0.0);
    // Four equal vectors pass, so a tie counts as not below; turning the last vector by 90 degrees
    // makes its product 0 and the test fail.
    EXPECT_TRUE(qvFlag::DotNotBelow({1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}));
    EXPECT_FALSE(qvFlag::DotNotBelow({1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}));

    // Split top-right to bottom-left: the first shear spring of the first cell runs TR-BL.
    unit->meshType = 2;
    // A new flag is needed because the springs are laid out in the constructor. On a grid 3 wide
    // the first cell has corners 0, 1, 3 and 4, so 1 is top right and 3 is bottom left.
    qvFlag other(*unit);
    const int32_t firstShear = 3 * 3 + 3 * 3 + 0;  // 3 x (2C - 3) + 3 x (2R - 3) springs before
    EXPECT_EQ(other.springs[firstShear].first, 1);
    EXPECT_EQ(other.springs[firstShear].second, 3);
}
