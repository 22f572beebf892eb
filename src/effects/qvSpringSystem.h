#pragma once

#include "foundation/CommandEnabler.h"
#include "foundation/GrowArray.h"
#include "foundation/Matrix4.h"
#include "foundation/Point3.h"

#include <cstdint>

class CommandIO;
class NameTable;

/// One point mass of a spring system. A copy carries the three positions, the mass, the
/// normal and the force terms; never the lock nor the collision sums, so saved states and
/// snapshots do not decide which particles are locked.
class qvParticle : public CommandEnabler {
public:
    qvParticle();
    /// At rest at the point; a mass of 0 (or one too small to invert) gets no forces.
    qvParticle(const Point3& at, double particleMass);
    qvParticle(const qvParticle& other);
    qvParticle& operator=(const qvParticle& other);
    ~qvParticle() override = default;

    /// Stored only as an empty block.
    int WriteBody(CommandIO&) override { return 0; }
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "qvParticle"; }

    Point3 position;
    Point3 previous;   ///< one step earlier: position - previous is the Verlet velocity
    Point3 stepStart;  ///< where the step in progress began
    uint8_t locked = 0;
    double mass = 1.0;
    Point3 normal{0.0, 0.0, 1.0};
    double inverseMass = 1.0;
    Point3 velocityTerm;      ///< added once per step, scaled by the time step (wind)
    Point3 accelerationTerm;  ///< added once per step, scaled by its square (gravity)
    Point3 correction;        ///< collision corrections gathered in this step
    int32_t correctionCount = 0;

private:
    void CopyValues(const qvParticle& other);
};

using ParticleArray = GrowArray<qvParticle>;

/// A length constraint between two particles of one system, with a dead band of
/// `slack` on each side of its rest length.
class qvSpring : public CommandEnabler {
public:
    qvSpring();
    /// A rest length of exactly 0 takes the particles' current distance.
    qvSpring(const ParticleArray& particles, int32_t firstIndex, int32_t secondIndex, double springSlack,
             double rest);
    qvSpring(const qvSpring& other) = default;
    qvSpring& operator=(const qvSpring& other) = default;
    ~qvSpring() override = default;

    int WriteBody(CommandIO&) override { return 0; }
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "qvSpring"; }

    /// One relaxation: pulls the length back to the edge of the dead band, the free ends
    /// taking the move (a locked end none). True when it acted or found both ends locked;
    /// false for a time step of 0, a length inside the dead band, or ends that coincide
    /// (no direction to push along).
    bool Relax(ParticleArray& particles, double timeStep) const;

    int32_t first = 0;
    int32_t second = 0;
    double restLength = 0.0;
    double slack = 0.1;
};

/// One triangle of the cloth surface for the accurate self-collision. Only its border
/// edges and corners (the flagged ones) take part in the edge and corner tests.
struct CollisionTriangle {
    static constexpr int32_t kEdgeAB = 1, kEdgeBC = 2, kEdgeCA = 4;
    static constexpr int32_t kVertexA = 1, kVertexB = 2, kVertexC = 4;

    int32_t a = 0, b = 0, c = 0;
    Point3 boxMin{1e20, 1e20, 1e20};
    Point3 boxMax{-1e20, -1e20, -1e20};
    int32_t edgeFlags = 0;
    int32_t vertexFlags = 0;

    /// The box of the corners' step starts pushed out by +-margin along their normals.
    void UpdateBounds(const ParticleArray& particles, double margin);
    /// Moves `point` (where particle i is going) out of the triangle's margin: corner,
    /// edge, then face tests. True on a hit.
    bool CollideParticle(const ParticleArray& particles, int32_t i, const Point3& from, Point3& point, double margin,
                         double radiusSquared) const;
};

/// The particles of one frame, kept so that going back in time does not restart at 0.
struct ParticleSnapshot {
    int32_t frame = 0;
    ParticleArray particles{10};

    /// A copy of every working particle (locks stay out of it).
    void AssignParticles(const ParticleArray& working) { particles.Assign(working); }
};

/// A position-based particle-and-spring simulation stepped one frame at a time: Verlet
/// integration with damping, springs relaxed a number of passes per step, an optional
/// self-collision pass. `AdvanceTo` reaches a frame from the nearest cached state; a
/// snapshot is kept every `snapshotInterval` frames. Subclasses say how locked particles
/// follow their owner (`Drive`), which forces act (`ApplyForces`), how normals are found
/// and which particles may collide. Coordinates are doubles in scene units; frames whole.
class qvSpringSystem : public CommandEnabler {
public:
    /// Asked before each frame of stepping with (0, frames requested, 0); true stops.
    using AbortCallback = bool (*)(int32_t, int32_t, int32_t);

    static constexpr int32_t kCollisionFast = 2;
    static constexpr int32_t kCollisionAccurate = 3;

    qvSpringSystem();
    ~qvSpringSystem() override = default;
    qvSpringSystem(const qvSpringSystem&) = delete;
    qvSpringSystem& operator=(const qvSpringSystem&) = delete;

    int WriteBody(CommandIO&) override { return 0; }
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "qvSpringSystem"; }

    /// Self-collision of particle i moving from `from` to `to`: `out` is where it should
    /// go. The fast mode gathers corrections in the particles' sums; the accurate mode
    /// answers the corrected position. Returns `out`.
    virtual Point3& Collide(Point3& out, int32_t i, const Point3& from, const Point3& to, bool& anyHit);
    /// Sets the frame's forces and places the locked particles (all, when not simulating).
    virtual void Drive(int32_t frame, bool simulating) = 0;
    virtual void ApplyForces(qvParticle& particle, int32_t frame) = 0;
    virtual void UpdateNormals() = 0;
    virtual bool MayCollide(int32_t index, int32_t other) const = 0;
    /// Every particle at rest where it is; the particles and springs become the state
    /// that `ResetToInitial` goes back to. Called once the layout and locks are final.
    virtual void SaveInitialState();
    virtual int32_t CurrentFrame() const { return currentFrame; }
    virtual void SetCurrentFrame(int32_t frame) { currentFrame = frame; }
    virtual void BeginSteps(int32_t) {}
    virtual void BeginFrame(int32_t) {}
    virtual void EndSteps(int32_t) {}
    /// Brings the particles to the frame: without `simulate`, frame 0 and whatever
    /// `Drive` places for the frame; otherwise from a snapshot, the current state or a
    /// rebuild. 0, or -1 when the abort callback stopped it (the last completed frame
    /// is then current).
    virtual int AdvanceTo(int32_t frame, bool restart, bool simulate);
    virtual void ApplyLocks() {}

    /// The saved initial state, placed, with springs restored; `currentFrame` -1.
    void ResetToInitial();
    void SetPlacement(const Matrix4& matrix, const Point3& nudge);
    /// Stores the placement and puts every particle, at rest, at matrix x (initial + nudge).
    void Place(const Matrix4& matrix, const Point3& nudge);
    /// Moves every particle (or only the locked ones) to matrix x (initial + nudge),
    /// leaving `previous` so that the move becomes velocity; stores nothing.
    void MoveParticles(const Matrix4& matrix, const Point3& nudge, bool all);
    /// Takes the latest snapshot at or before the frame when that is nearer than the
    /// working state; false when no snapshot serves.
    bool RestoreSnapshot(int32_t frame);
    void StoreSnapshot(int32_t frame);
    void ClearSnapshots() { snapshots.Clear(); }
    /// Simulates from the initial state up to the frame (frames 0 to n), without
    /// self-collision or interval snapshots, leaving one snapshot at the end. Returns n.
    int32_t Rebuild(int32_t frame);
    /// The mean distance between the `previous` positions of the working particles and
    /// the snapshot's; -1 when the lists are empty or of different lengths.
    double MeanDistance(const ParticleSnapshot& snapshot) const;

    /// (0, 0, -1) turned by `elevation` degrees about x, then by -`azimuth` about y.
    static Point3 WindDirectionFromAngles(double azimuth, double elevation);

    ParticleArray initialParticles{10};
    GrowArray<qvSpring> initialSprings{10};
    ParticleArray particles{10};
    GrowArray<qvSpring> springs{10};
    GrowArray<ParticleSnapshot> snapshots{10};
    int32_t snapshotInterval = 30;
    int32_t maxSnapshots = 200;  ///< negative: no limit
    GrowArray<CollisionTriangle> triangles{10};
    Point3 gravity{0.0, -9.8, 0.0};
    Point3 windDirection;
    double windSpeed = 0.0;
    double damping = 0.0;
    Matrix4 placement;
    Point3 offset;
    int32_t currentFrame = -1;
    double timeStep = 1.0 / 30.0;
    int32_t relaxIterations = 1;
    int32_t collisionMode = 0;
    double collisionMargin = 0.0;
    double collisionRadiusSquared = 0.0;
    uint8_t rebuilding = 0;
    AbortCallback abortCallback = nullptr;

protected:
    /// One simulation step for the frame.
    void Step(int32_t frame);
};

/// The point where the motion from `from` to `to` enters the sphere around `centre`;
/// false when it does not enter it (or starts inside and moves out).
bool SweptSphereEntry(const Point3& from, const Point3& to, const Point3& centre, double radiusSquared,
                      Point3& outHit, double& outDistance, Point3& outDirection, double& outLength);
/// Where the segment p0-p1 meets the triangle t0 t1 t2; false when it misses it or runs
/// (nearly) parallel to it.
bool SegmentTriangleHit(const Point3& p0, const Point3& p1, const Point3& t0, const Point3& t1, const Point3& t2,
                        Point3& outHit);
