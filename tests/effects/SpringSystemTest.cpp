/*
 * Checks the spring solver from its smallest part upwards: one spring's relaxation, particle
 * copying, the collision geometry, then whole systems stepped from frame to frame. The system
 * tests add particles to a BareSystem, call SaveInitialState and then AdvanceTo, which does the
 * stepping, relaxing, colliding and snapshot keeping. BareSystem adds no forces, so movement comes
 * from springs, collisions or a gap between a particle's position and its previous position.
 */
#include "effects/qvSpringSystem.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A system without forces or driving: what the base class does on its own.
class BareSystem : public qvSpringSystem {
public:
    void Drive(int32_t, bool) override {}
    // Both terms are cleared so that nothing but the particle's own motion and the corrections
    // moves it, which lets the tests give exact end positions.
    void ApplyForces(qvParticle& p, int32_t) override {
        p.velocityTerm = {};
        p.accelerationTerm = {};
    }
    void UpdateNormals() override {}
    // Lets every pair collide except a particle with itself.
    bool MayCollide(int32_t a, int32_t b) const override { return a != b; }

    // Appends a particle of mass 1 and returns its index. The lock is set on the stored element
    // because copying a particle drops it; set on the local one before Append, it would be lost.
    int32_t AddParticle(const Point3& at, bool lock = false) {
        qvParticle p(at, 1.0);
        const int32_t i = particles.Append(p);
        particles[i].locked = lock ? 1 : 0;
        return i;
    }
};

bool IsFinite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

TEST(SpringRelax, Table) {
    // The flag acts is the expected return value of Relax. It does not mean that something moved:
    // with both ends locked Relax returns true and the positions stay as they were.
    struct Case {
        const char* name;
        double gap;  // distance of the two ends along x
        bool lockFirst, lockSecond;
        double timeStep;
        bool acts;
        double firstX, secondX;  // where the ends end up
    };
    // Rest length 1, slack 0.1: the band is 0.9 .. 1.1.
    const Case kCases[] = {
        {"inside the dead band", 1.05, false, false, 1.0, false, 0.0, 1.05},
        {"stretched, both free: each takes half", 1.5, false, false, 1.0, true, 0.2, 1.3},
        {"stretched, first locked: second takes all", 1.5, true, false, 1.0, true, 0.0, 1.1},
        {"stretched, second locked: first takes all", 1.5, false, true, 1.0, true, 0.4, 1.5},
        {"both locked: nothing moves", 1.5, true, true, 1.0, true, 0.0, 1.5},
        {"time step 0: no spring acts", 1.5, false, false, 0.0, false, 0.0, 1.5},
        {"compressed above 4 slacks: no push", 0.8, false, false, 1.0, true, -0.05, 0.85},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ParticleArray particles;
        particles.Append(qvParticle({0, 0, 0}, 1.0));
        particles.Append(qvParticle({c.gap, 0, 0}, 1.0));
        particles[0].locked = c.lockFirst;
        particles[1].locked = c.lockSecond;
        // The slack is 0.1 and the rest length 1. A gap of 1.5 is 0.4 over the upper edge 1.1: two
        // free ends take 0.2 each and stop at 0.2 and 1.3, while a single free end takes the whole
        // 0.4. A gap of 0.8 is 0.1 under the lower edge 0.9, so the ends part by 0.05 each.
        const qvSpring spring(particles, 0, 1, 0.1, 1.0);
        EXPECT_EQ(spring.Relax(particles, c.timeStep), c.acts);
        EXPECT_NEAR(particles[0].position.x, c.firstX, 1e-12);
        EXPECT_NEAR(particles[1].position.x, c.secondX, 1e-12);
    }
}

TEST(SpringRelax, StrongCompressionPushesAlongTheNormals) {
    ParticleArray particles;
    particles.Append(qvParticle({0, 0, 0}, 1.0));
    particles.Append(qvParticle({0.5, 0, 0}, 1.0));  // below 1 - 4 * 0.1
    particles[0].normal = particles[1].normal = {0, 0, 1};
    const qvSpring spring(particles, 0, 1, 0.1, 1.0);
    ASSERT_TRUE(spring.Relax(particles, 1.0));
    // The shortfall against the band's lower edge is 0.9 - 0.5 = 0.4, which gives a push of 0.002.
    // Both normals point along z, so the push leaves x alone and the gap there still ends at
    // exactly 0.9.
    const double push = (1.0 - 0.1 - 0.5) * 0.005;
    EXPECT_NEAR(particles[0].position.z, push, 1e-15);
    EXPECT_NEAR(particles[1].position.z, push, 1e-15);
    EXPECT_NEAR(particles[1].position.x - particles[0].position.x, 0.9, 1e-12);
}

TEST(SpringRelax, CoincidingEndsAreSkippedWithoutNaN) {
    ParticleArray particles;
    particles.Append(qvParticle({2, 3, 4}, 1.0));
    particles.Append(qvParticle({2, 3, 4}, 1.0));
    const qvSpring spring(particles, 0, 1, 0.1, 1.0);  // rest length given: not taken from the gap
    // A gap of 0 is far below the band, but it gives no direction to part the ends in, and
    // dividing by it would yield NaN. Relax returns false and moves neither end.
    EXPECT_FALSE(spring.Relax(particles, 1.0));
    for (const qvParticle& p : particles) {
        EXPECT_TRUE(IsFinite(p.position));
        EXPECT_EQ(p.position.x, 2.0);
    }
}

TEST(SpringSystem, ParticleCopiesLeaveLocksAndCorrectionsOut) {
    qvParticle source({1, 2, 3}, 2.0);
    source.locked = 1;
    source.correctionCount = 3;
    const qvParticle copy(source);
    EXPECT_EQ(copy.locked, 0);
    EXPECT_EQ(copy.correctionCount, 0);
    EXPECT_EQ(copy.inverseMass, 0.5);
    qvParticle lockedTarget;
    lockedTarget.locked = 1;
    // Assignment replaces position and mass but keeps the target's own lock. Mass 0 gives inverse
    // mass 0, not infinity.
    lockedTarget = qvParticle({5, 5, 5}, 0.0);
    EXPECT_EQ(lockedTarget.locked, 1);
    EXPECT_EQ(lockedTarget.inverseMass, 0.0);
    EXPECT_EQ(lockedTarget.position.x, 5.0);
}

TEST(SpringSystem, RelaxationRunsAtLeastOncePerStep) {
    for (const int32_t iterations : {0, -3}) {
        SCOPED_TRACE(iterations);
        BareSystem system;
        system.AddParticle({0, 0, 0}, true);
        system.AddParticle({2, 0, 0});
        // With slack 0 and rest length 1, one relaxation brings the free end from x = 2 to x = 1,
        // as the other end is locked. If the iteration count were taken literally, 0 and -3 would
        // leave it at 2.
        system.springs.Append(qvSpring(system.particles, 0, 1, 0.0, 1.0));
        system.relaxIterations = iterations;
        system.SaveInitialState();
        system.AdvanceTo(0, false, true);
        EXPECT_NEAR(system.particles[1].position.x, 1.0, 1e-12);
    }
}

TEST(SpringSystem, AccurateCollisionKeepsTheMarginFromTheSurface) {
    // A triangle in z = 0 with normals +z and a margin of 1; a particle coming down from
    // z = 2 towards z = 0.5 is stopped at the margin's surface, z = 1.
    BareSystem system;
    system.AddParticle({-10, -10, 0}, true);
    system.AddParticle({10, -10, 0}, true);
    system.AddParticle({0, 10, 0}, true);
    const int32_t falling = system.AddParticle({0, 0, 2});
    system.SaveInitialState();
    // The offset is set after the initial state is saved. The step repeats the difference between
    // position and previous, 2 - 3.5 = -1.5, hence the unhindered end at 0.5.
    system.particles[falling].previous = {0, 0, 3.5};
    // UpdateNormals does nothing in BareSystem, so the normals have to be set by hand.
    for (qvParticle& p : system.particles) p.normal = {0, 0, 1};
    CollisionTriangle triangle;
    triangle.a = 0;
    triangle.b = 1;
    triangle.c = 2;
    system.triangles.Append(triangle);
    system.collisionMode = qvSpringSystem::kCollisionAccurate;
    system.collisionMargin = 1.0;
    system.collisionRadiusSquared = 1.0;
    // Marks the state set up here as frame 0, so that AdvanceTo(1) makes a single step from it.
    system.currentFrame = 0;
    ASSERT_EQ(system.AdvanceTo(1, false, true), 0);
    EXPECT_NEAR(system.particles[falling].position.z, 1.0, 1e-12);
    EXPECT_NEAR(system.particles[falling].position.x, 0.0, 1e-12);
}

TEST(SpringSystem, FastCollisionSharesTheCorrection) {
    // Particle 1 moves into the sphere around particle 0's step start: both take half of
    // the overshoot, in opposite directions.
    BareSystem system;
    system.AddParticle({0, 0, 0});
    const int32_t mover = system.AddParticle({3, 0, 0});
    system.SaveInitialState();
    system.particles[mover].previous = {4, 0, 0};  // moves by -1 to x = 2
    system.collisionMode = qvSpringSystem::kCollisionFast;
    system.collisionRadiusSquared = 2.5 * 2.5;
    system.currentFrame = 0;
    system.AdvanceTo(1, false, true);
    // Entry at x = 2.5, overshoot 0.5: the mover goes back 0.25, the other moves -0.25.
    EXPECT_NEAR(system.particles[mover].position.x, 2.25, 1e-12);
    // The two end up 2.25 + 0.25 = 2.5 apart, exactly the collision radius.
    EXPECT_NEAR(system.particles[0].position.x, -0.25, 1e-12);
}

TEST(SpringSystem, SweptSphereAndSegmentTriangleEdges) {
    Point3 hit, direction;
    double distance = 0, length = 0;
    // Starting inside and moving away: no hit; passing beside: no hit; entering: the entry point.
    EXPECT_FALSE(SweptSphereEntry({0.5, 0, 0}, {0.9, 0, 0}, {0, 0, 0}, 1.0, hit, distance, direction, length));
    EXPECT_FALSE(SweptSphereEntry({-3, 2, 0}, {3, 2, 0}, {0, 0, 0}, 1.0, hit, distance, direction, length));
    // The path meets the unit sphere at x = -1, and the distance is counted from the start: -1 -
    // (-3) = 2.
    ASSERT_TRUE(SweptSphereEntry({-3, 0, 0}, {0.5, 0, 0}, {0, 0, 0}, 1.0, hit, distance, direction, length));
    EXPECT_NEAR(hit.x, -1.0, 1e-12);
    EXPECT_NEAR(distance, 2.0, 1e-12);

    const Point3 t0{0, 0, 0}, t1{1, 0, 0}, t2{0, 1, 0};
    EXPECT_TRUE(SegmentTriangleHit({0.2, 0.2, 1}, {0.2, 0.2, -1}, t0, t1, t2, hit));
    EXPECT_NEAR(hit.z, 0.0, 1e-12);
    // The segment crosses the plane at (0.8, 0.8), beyond the slanted edge, where x + y = 1.
    EXPECT_FALSE(SegmentTriangleHit({0.8, 0.8, 1}, {0.8, 0.8, -1}, t0, t1, t2, hit));  // outside
    EXPECT_FALSE(SegmentTriangleHit({0.2, 0.2, 1}, {0.7, 0.2, 1}, t0, t1, t2, hit));   // parallel
    // With two equal corners the triangle has no area and so no plane to cross.
    EXPECT_FALSE(SegmentTriangleHit({0.2, 0.2, 1}, {0.2, 0.2, -1}, t0, t1, t1, hit));  // degenerate
}

TEST(SpringSystem, SnapshotsAndRebuild) {
    BareSystem system;
    system.AddParticle({0, 0, 0});
    system.SaveInitialState();
    system.AdvanceTo(95, false, true);
    ASSERT_EQ(system.snapshots.Count(), 4);  // frames 0, 30, 60, 90
    EXPECT_EQ(system.snapshots[1].frame, 30);
    EXPECT_EQ(system.snapshots.Last().frame, 90);

    // Back to 40: the snapshot at 30 is taken, then 10 steps.
    EXPECT_EQ(system.AdvanceTo(40, false, true), 0);
    EXPECT_EQ(system.CurrentFrame(), 40);
    EXPECT_EQ(system.snapshots.Count(), 4);

    // Restart always rebuilds: one snapshot, at the frame.
    EXPECT_EQ(system.AdvanceTo(50, true, true), 0);
    EXPECT_EQ(system.CurrentFrame(), 50);
    ASSERT_EQ(system.snapshots.Count(), 1);
    EXPECT_EQ(system.snapshots[0].frame, 50);

    // Before every snapshot: a rebuild again.
    system.AdvanceTo(10, false, true);
    ASSERT_EQ(system.snapshots.Count(), 1);
    EXPECT_EQ(system.snapshots[0].frame, 10);
}

TEST(SpringSystem, SnapshotLimitAndMeanDistance) {
    BareSystem system;
    system.AddParticle({0, 0, 0});
    system.maxSnapshots = 2;
    system.SaveInitialState();
    system.AdvanceTo(100, false, true);
    // Without the limit, frames 0, 30, 60 and 90 would leave four snapshots.
    EXPECT_EQ(system.snapshots.Count(), 2);

    ParticleSnapshot other;
    EXPECT_EQ(system.MeanDistance(other), -1.0);  // another particle count
    other.AssignParticles(system.particles);
    // Shifts previous and not position: the mean distance is taken over the previous positions,
    // here 3 for the one particle. A result of -1 cannot be mistaken for a distance, as those are
    // not negative.
    other.particles[0].previous.x += 3.0;
    EXPECT_NEAR(system.MeanDistance(other), 3.0, 1e-12);
    BareSystem empty;
    EXPECT_EQ(empty.MeanDistance(other), -1.0);
}

TEST(SpringSystem, AbortStopsAtTheLastCompletedFrame) {
    // Static, so that the lambda can count without a capture; reset below because the value
    // outlives one run of the test.
    static int calls;
    calls = 0;
    BareSystem system;
    system.AddParticle({0, 0, 0});
    system.SaveInitialState();
    // Frame 0 is reached before the callback is set, so the count covers just the steps towards
    // frame 10.
    system.AdvanceTo(0, false, true);
    system.abortCallback = [](int32_t, int32_t requested, int32_t) {
        EXPECT_EQ(requested, 10);
        // Calls 1 to 3 return false and let frames 1 to 3 finish; the fourth returns true, so the
        // system stops at frame 3 and AdvanceTo returns -1. A later call goes on from there.
        return ++calls > 3;
    };
    EXPECT_EQ(system.AdvanceTo(10, false, true), -1);
    EXPECT_EQ(system.CurrentFrame(), 3);
    system.abortCallback = nullptr;
    EXPECT_EQ(system.AdvanceTo(10, false, true), 0);
    EXPECT_EQ(system.CurrentFrame(), 10);
}

TEST(SpringSystem, WindDirectionFromAngles) {
    // The values match sin 85 * cos 5 = 0.992, sin 5 = 0.087 and -cos 85 * cos 5 = -0.087, which
    // together form a unit vector.
    const Point3 d = qvSpringSystem::WindDirectionFromAngles(85.0, 5.0);
    EXPECT_NEAR(d.x, 0.992, 1e-3);
    EXPECT_NEAR(d.y, 0.087, 1e-3);
    EXPECT_NEAR(d.z, -0.087, 1e-3);
    const Point3 straight = qvSpringSystem::WindDirectionFromAngles(0.0, 0.0);
    EXPECT_NEAR(straight.z, -1.0, 1e-12);
}
