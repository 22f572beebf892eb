/*
 * Advances a net of point masses and springs one frame at a time, and finds its way to a requested
 * frame from the working state, a snapshot or a full replay. `AdvanceTo` chooses among these and
 * runs `Step` for each frame still to go; `Step` integrates the particles, relaxes the springs,
 * then applies self-collision. `Rebuild` calls back into `AdvanceTo` with the `rebuilding` flag
 * raised, and that flag stops the two from calling each other forever. `currentFrame` says which
 * frame the particles stand for, so code that moves them to another frame must update it too. The
 * initial state must be saved before a reset or placement, since both start from it.
 */
#include "effects/qvSpringSystem.h"

#include "foundation/BusyCursor.h"
#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"
#include "foundation/SceneTextValues.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

// ---- Stored form: empty blocks -------------------------------------------------------------

// The "end" handler of the three classes: pops the object when the word is its class name.
static int EndOfEmptyBlock(CommandIO& stream, CommandEnabler& object) {
    char token[64];
    if (scenetext::ReadToken(stream, token) != kCommandOk) return kCommandFailed;
    // On a mismatch the object stays on the stream's stack; it is popped only once the closing
    // name has matched.
    if (std::strcmp(token, object.ClassName()) != 0) return kCommandFailed;
    stream.PopObject();
    return kCommandOk;
}

// Each class has its own table holding only "end", filled by its first constructor.
static NameTable* EndOnlyTable(NameTable& table, bool& filled) {
    // Runs once for each table: every class passes its own static table and flag, so later calls
    // return the table as it stands.
    if (!filled) {
        filled = true;
        // The handler is stored as an untyped pointer, so its signature must stay the one that the
        // reader of the table casts back to.
        table.Intern("end", reinterpret_cast<void*>(&EndOfEmptyBlock));
    }
    return &table;
}

NameTable* qvParticle::CommandTable() const {
    static NameTable table(7);
    static bool filled = false;
    return EndOnlyTable(table, filled);
}

NameTable* qvSpring::CommandTable() const {
    static NameTable table(7);
    static bool filled = false;
    return EndOnlyTable(table, filled);
}

NameTable* qvSpringSystem::CommandTable() const {
    static NameTable table(7);
    static bool filled = false;
    return EndOnlyTable(table, filled);
}

// ---- Particles and springs ---------------------------------------------------------------

qvParticle::qvParticle() = default;

// All three positions start equal, so position - previous is zero and the first step sees no
// velocity.
qvParticle::qvParticle(const Point3& at, double particleMass)
    : position(at), previous(at), stepStart(at), mass(particleMass) {
    // A mass too small to invert would give infinite forces: treat it as massless.
    const double inverse = particleMass != 0.0 ? 1.0 / particleMass : 0.0;
    // For example, a mass of 1e-310 inverts to infinity and ends as 0; a mass that is not a number
    // ends as 0 as well.
    inverseMass = std::isfinite(inverse) ? inverse : 0.0;
}

// The lock and the collision sums take their member defaults here, so a copy of a locked particle
// starts unlocked.
qvParticle::qvParticle(const qvParticle& other) : CommandEnabler(other) { CopyValues(other); }

// The target keeps its own lock and collision sums, which is what lets a snapshot be written over
// working particles without freeing the locked ones.
qvParticle& qvParticle::operator=(const qvParticle& other) {
    if (this != &other) CopyValues(other);
    return *this;
}

// A field added to the particle must be added here too if snapshots are to carry it; `locked`,
// `correction` and `correctionCount` are left out on purpose.
void qvParticle::CopyValues(const qvParticle& other) {
    position = other.position;
    previous = other.previous;
    stepStart = other.stepStart;
    mass = other.mass;
    normal = other.normal;
    inverseMass = other.inverseMass;
    velocityTerm = other.velocityTerm;
    accelerationTerm = other.accelerationTerm;
}

qvSpring::qvSpring() = default;

qvSpring::qvSpring(const ParticleArray& particles, int32_t firstIndex, int32_t secondIndex, double springSlack,
                   double rest)
    : first(firstIndex), second(secondIndex), restLength(rest), slack(springSlack) {
    // The indices are used here only to measure the rest length, so both particles must already be
    // in the array, at their unstrained positions.
    if (restLength == 0.0) restLength = Point3::Distance(particles[first].position, particles[second].position);
}

// Positions are changed in place, so the next spring in the list already sees the moved ends and
// the order of the springs affects the result.
bool qvSpring::Relax(ParticleArray& particles, double timeStep) const {
    if (timeStep == 0.0) return false;
    qvParticle& a = particles[first];
    qvParticle& b = particles[second];
    const Point3 d = b.position - a.position;
    const double squared = Dot(d, d);
    const double length = squared > 0.0 ? std::sqrt(squared) : 0.0;
    // Coinciding ends give no direction to correct along (and k below would divide by
    // zero); an overflowing length would turn every coordinate into NaN.
    if (length == 0.0 || !std::isfinite(length)) return false;

    double target = 0.0;
    double push = 0.0;
    // With rest length 10 and slack 0.1, a length of 10.05 is left alone, 12 is pulled back to
    // 10.1 and 9 is pushed out to 9.9.
    if (length > restLength + slack) {
        target = restLength + slack;
    } else if (length < restLength - slack) {
        target = restLength - slack;
        // A spring squeezed by more than four slacks also moves its ends along their normals, so
        // the cloth bulges. With rest 10, slack 0.1 and length 9, the push is (9.9 - 9) * 0.005 =
        // 0.0045.
        if (length < restLength - 4.0 * slack) push = (restLength - slack - length) * 0.005;
    } else {
        return false;
    }

    // The share of `d` that each free end moves. Length 12 and target 10.1 give 0.5 * 1.9 / 12,
    // about 0.079, so each end moves 0.95. It is negative for a short spring, which drives the
    // ends apart.
    const double k = 0.5 * (length - target) / length;
    if (a.locked && b.locked) return true;
    if (a.locked) {
        // The free end takes both halves of the correction, hence the factor 2, so the length
        // still reaches the target in one go.
        b.position = b.position - 2.0 * k * d + 2.0 * push * b.normal;
    } else if (b.locked) {
        a.position = a.position + 2.0 * k * d + 2.0 * push * a.normal;
    } else {
        a.position = a.position + k * d + push * a.normal;
        b.position = b.position - k * d + push * b.normal;
    }
    return true;
}

static bool IsFinitePoint(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// ---- Geometry helpers of the self-collision ------------------------------------------------

bool SweptSphereEntry(const Point3& from, const Point3& to, const Point3& centre, double radiusSquared,
                      Point3& outHit, double& outDistance, Point3& outDirection, double& outLength) {
    const Point3 toCentre = centre - from;
    const Point3 endToCentre = to - centre;
    const double endSquared = Dot(endToCentre, endToCentre);
    // Only a motion that ends strictly inside the sphere counts as an entry.
    if (endSquared >= radiusSquared) return false;
    const double startSquared = Dot(toCentre, toCentre);
    // Also turns away a point that has not moved, since its two distances are equal; the direction
    // below therefore comes from a real motion.
    if (startSquared <= radiusSquared && endSquared >= startSquared) return false;

    Point3 direction;
    double length = 0.0;
    NormalizePoint3(direction, to - from, &length);
    // `u` is the distance along the path to the point nearest the centre, and `s` the squared
    // distance from the centre to the path there.
    double u = Dot(direction, toCentre);
    if (u < 0.0) return false;
    const double s = startSquared - u * u;
    if (s >= radiusSquared) return false;
    // Steps back by half the chord to the surface. From x = 0 to 4 with the centre at 5 and radius
    // 2, `u` goes from 5 to 3, so the hit is at x = 3. For a start already inside and moving
    // inwards the result can be negative: the hit then lies behind the start.
    u -= std::sqrt(radiusSquared - s);
    if (u >= length) return false;
    outHit = from + u * direction;
    outDistance = u;
    outDirection = direction;
    outLength = length;
    return true;
}

bool SegmentTriangleHit(const Point3& p0, const Point3& p1, const Point3& t0, const Point3& t1, const Point3& t2,
                        Point3& outHit) {
    const Point3 e1 = t1 - t0;
    const Point3 e2 = t2 - t0;
    const Point3 n = Cross(e1, e2);
    const double nn = Dot(n, n);
    if (nn == 0.0) return false;
    const Point3 segment = p1 - p0;
    const double den = Dot(segment, n);
    // `den` grows with the segment's length and the triangle's area, so this limit is not a pure
    // angle: very small shapes reach it sooner.
    if (std::fabs(den) < 1e-5) return false;
    // The fraction of the segment at which it crosses the plane: from 2 above to 2 below gives
    // 0.5. Written as a negated range test, the next check also rejects a value that is not a
    // number.
    const double c = -Dot(p0 - t0, n) / den;
    if (!(c >= 0.0 && c <= 1.0)) return false;
    const Point3 hit = p0 + c * segment;

    // Barycentric coordinates of the hit: s towards t1, t towards t2.
    const Point3 w = hit - t0;
    const double d11 = Dot(e1, e1), d12 = Dot(e1, e2), d22 = Dot(e2, e2);
    const double w1 = Dot(w, e1), w2 = Dot(w, e2);
    const double det = d11 * d22 - d12 * d12;
    // In exact arithmetic `det` equals `nn`, but rounding can bring it to zero for a sliver, so it
    // is tested again before the divisions.
    if (det == 0.0) return false;
    const double s = (d22 * w1 - d12 * w2) / det;
    const double t = (d11 * w2 - d12 * w1) / det;
    if (!(s >= 0.0 && s <= 1.0 && t >= 0.0 && s + t <= 1.0)) return false;
    outHit = hit;
    return true;
}

void CollisionTriangle::UpdateBounds(const ParticleArray& particles, double margin) {
    // The box starts inside out, so the first point sets both corners.
    boxMin = {1e20, 1e20, 1e20};
    boxMax = {-1e20, -1e20, -1e20};
    for (const int32_t corner : {a, b, c}) {
        const qvParticle& p = particles[corner];
        // Both sides of the surface are covered because the face tests in `CollideParticle` work
        // on either side.
        for (const double side : {margin, -margin}) {
            const Point3 q = p.stepStart + side * p.normal;
            boxMin = {std::fmin(boxMin.x, q.x), std::fmin(boxMin.y, q.y), std::fmin(boxMin.z, q.z)};
            boxMax = {std::fmax(boxMax.x, q.x), std::fmax(boxMax.y, q.y), std::fmax(boxMax.z, q.z)};
        }
    }
}

// Pushes the point out to `margin` from a centre it came closer to than the radius.
static void PushOutFrom(Point3& point, const Point3& centre, double margin) {
    Point3 away;
    NormalizePoint3(away, point - centre);
    point = centre + margin * away;
}

bool CollisionTriangle::CollideParticle(const ParticleArray& particles, int32_t i, const Point3& from, Point3& point,
                                        double margin, double radiusSquared) const {
    (void)from;
    // A particle would always be too close to the triangles it is a corner of.
    if (i == a || i == b || i == c) return false;
    // The box reaches out along the normals but not sideways past the border, so a triangle with
    // flagged edges or corners skips this quick rejection.
    if (edgeFlags == 0 && vertexFlags == 0) {
        const bool inside = point.x >= boxMin.x && point.x <= boxMax.x && point.y >= boxMin.y &&
                            point.y <= boxMax.y && point.z >= boxMin.z && point.z <= boxMax.z;
        if (!inside) return false;
    }
    const int32_t corners[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        if ((vertexFlags & (1 << k)) == 0) continue;
        const qvParticle& corner = particles[corners[k]];
        const Point3 d = point - corner.position;
        if (Dot(d, d) < radiusSquared) {
            PushOutFrom(point, corner.stepStart, margin);
            return true;
        }
    }
    for (int k = 0; k < 3; ++k) {
        // Bit k stands for the edge from corner k to the next one; for k = 2 the remainder wraps
        // round to corner a, giving the edge CA.
        if ((edgeFlags & (1 << k)) == 0) continue;
        const Point3& p0 = particles[corners[k]].stepStart;
        const Point3& p1 = particles[corners[(k + 1) % 3]].stepStart;
        const Point3 edge = p1 - p0;
        const double ee = Dot(edge, edge);
        if (ee <= 0.0) continue;
        const double t = Dot(point - p0, edge) / ee;
        // The nearest point lies beyond an end of the edge, where only a corner test could apply.
        if (t < 0.0 || t > 1.0) continue;
        const Point3 q = p0 + t * edge;
        const Point3 d = point - q;
        if (Dot(d, d) < radiusSquared) {
            PushOutFrom(point, q, margin);
            return true;
        }
    }

    const qvParticle& pa = particles[a];
    const qvParticle& pb = particles[b];
    const qvParticle& pc = particles[c];
    // The face is shifted out by the margin on each side in turn. If a segment of that length from
    // the point crosses the shifted face, the point is too close and moves to the crossing. With
    // margin 0.5, a point 0.2 above a flat face meets it at 0.3 / 0.5 = 0.6 of the segment and
    // ends 0.5 above.
    for (const double side : {1.0, -1.0}) {
        const Point3 a1 = pa.stepStart + side * margin * pa.normal;
        const Point3 b1 = pb.stepStart + side * margin * pb.normal;
        const Point3 c1 = pc.stepStart + side * margin * pc.normal;
        Point3 n;
        NormalizePoint3(n, Cross(b1 - a1, c1 - a1));
        Point3 hit;
        if (SegmentTriangleHit(point, point + side * margin * n, a1, b1, c1, hit)) {
            point = hit;
            return true;
        }
    }
    return false;
}

// ---- The system ------------------------------------------------------------------------------

qvSpringSystem::qvSpringSystem() {
    placement.SetIdentity();
    NormalizePoint3(windDirection, Point3{0.5, 0.1, 0.5});
}

Point3& qvSpringSystem::Collide(Point3& out, int32_t i, const Point3& from, const Point3& to, bool& anyHit) {
    out = to;
    if (rebuilding != 0 || particles[i].locked != 0) return out;

    if (collisionMode == kCollisionFast) {
        const int32_t count = particles.Count();
        for (int32_t j = 0; j < count; ++j) {
            if (!MayCollide(i, j)) continue;
            Point3 hit, direction;
            double distance = 0.0, length = 0.0;
            if (!SweptSphereEntry(from, to, particles[j].stepStart, collisionRadiusSquared, hit, distance, direction,
                                  length))
                continue;
            // Half of the motion left after the entry. With length 4 and distance 3, this particle
            // is sent back by 0.5 and the other forward by 0.5; `Step` applies the sums later, so
            // no position changes during the search.
            const Point3 share = 0.5 * (length - distance) * direction;
            qvParticle& self = particles[i];
            self.correction = self.correction - share;
            self.correctionCount += 1;
            qvParticle& other = particles[j];
            if (other.locked == 0) {
                other.correction = other.correction + share;
                other.correctionCount += 1;
            }
            out = hit;
        }
        return out;
    }

    if (collisionMode == kCollisionAccurate) {
        const int32_t count = triangles.Count();
        bool hitInPass = true;
        // Leaving one triangle can bring the point too close to another, so the list is run again
        // until a pass has no hit, five times at most.
        for (int pass = 0; pass < 5 && hitInPass; ++pass) {
            hitInPass = false;
            for (int32_t t = 0; t < count; ++t) {
                if (triangles[t].CollideParticle(particles, i, from, out, collisionMargin, collisionRadiusSquared)) {
                    hitInPass = true;
                    anyHit = true;
                }
                // The boxes are built from step starts and normals, which a correction
                // does not move: the triangles around particle i keep theirs.
            }
        }
    }
    return out;
}

// The positions must still be unplaced: `ResetToInitial` and `Place` apply the matrix to what is
// saved here, so saving placed particles would apply it twice.
void qvSpringSystem::SaveInitialState() {
    for (qvParticle& p : particles) p.previous = p.position;
    initialParticles.Assign(particles);
    initialSprings.Assign(springs);
}

void qvSpringSystem::ResetToInitial() {
    const int32_t count = std::min(particles.Count(), initialParticles.Count());
    for (int32_t i = 0; i < count; ++i) {
        qvParticle& p = particles[i];
        TransformPoint3(p.position, placement, initialParticles[i].position + offset);
        p.previous = p.position;
    }
    springs.Assign(initialSprings);
    UpdateNormals();
    // Makes frame 0 one step ahead, so a replay simulates it like the others.
    currentFrame = -1;
}

// Moves nothing by itself; the stored values take effect at the next `ResetToInitial`.
void qvSpringSystem::SetPlacement(const Matrix4& matrix, const Point3& nudge) {
    placement.CopyFrom(matrix);
    offset = nudge;
}

void qvSpringSystem::Place(const Matrix4& matrix, const Point3& nudge) {
    SetPlacement(matrix, nudge);
    const int32_t count = std::min(particles.Count(), initialParticles.Count());
    for (int32_t i = 0; i < count; ++i) {
        qvParticle& p = particles[i];
        TransformPoint3(p.position, matrix, initialParticles[i].position + nudge);
        p.previous = p.position;
    }
}

void qvSpringSystem::MoveParticles(const Matrix4& matrix, const Point3& nudge, bool all) {
    const int32_t count = std::min(particles.Count(), initialParticles.Count());
    for (int32_t i = 0; i < count; ++i) {
        qvParticle& p = particles[i];
        if (all || p.locked != 0) TransformPoint3(p.position, matrix, initialParticles[i].position + nudge);
    }
}

bool qvSpringSystem::RestoreSnapshot(int32_t frame) {
    if (snapshots.IsEmpty()) return false;
    const int32_t firstFrame = snapshots[0].frame;
    const int32_t lastFrame = snapshots.Last().frame;
    const int32_t current = currentFrame;
    if (frame < firstFrame) return false;
    // The working state is past the last snapshot and not past the requested frame, so stepping on
    // from it is shorter.
    if (frame >= current && current > lastFrame) return false;

    int32_t chosen = 0;
    // Relies on snapshots being in ascending frame order, as `AdvanceTo` and `Rebuild` add them;
    // the last match is then the latest.
    for (int32_t s = 0; s < snapshots.Count(); ++s) {
        if (snapshots[s].frame <= frame) chosen = s;
    }
    const ParticleSnapshot& snapshot = snapshots[chosen];
    // With snapshots at 30 and 60 and the current frame 45: a request for 70 loads 60, one for 40
    // loads 30, and one for 50 keeps the working state.
    if (current < snapshot.frame || current > frame) {
        // Particle by particle, so that the working particles keep their locks.
        const int32_t count = std::min(particles.Count(), snapshot.particles.Count());
        for (int32_t i = 0; i < count; ++i) particles[i] = snapshot.particles[i];
        currentFrame = snapshot.frame;
    }
    return true;
}

void qvSpringSystem::StoreSnapshot(int32_t frame) {
    // A full list keeps its old entries and drops the new one; a limit of 0 stores none.
    if (maxSnapshots >= 0 && snapshots.Count() >= maxSnapshots) return;
    const int32_t slot = snapshots.AddSlot();
    snapshots[slot].frame = frame;
    snapshots[slot].AssignParticles(particles);
}

int32_t qvSpringSystem::Rebuild(int32_t frame) {
    ResetToInitial();
    // Must come before the loop, or `AdvanceTo` could restore a state from before the reset.
    ClearSnapshots();
    rebuilding = 1;
    if (frame >= 0) {
        std::optional<BusyCursor> cursor;
        if (frame > 200) cursor.emplace(BusyCursorStart::ShowNow, BusyCursorFrames::Second);
        // The counter is 64 bits wide so that it can pass the largest 32-bit frame and end the
        // loop.
        for (int64_t i = 0; i <= frame; ++i) {
            if (cursor && i % 10 == 0) cursor->Step();
            AdvanceTo(int32_t(i), false, true);
        }
        // Stored under the frame really reached, which falls short of `frame` if the abort
        // callback stopped the stepping.
        StoreSnapshot(currentFrame);
    }
    rebuilding = 0;
    return frame;
}

int qvSpringSystem::AdvanceTo(int32_t frame, bool restart, bool simulate) {
    if (!simulate) {
        // Frame 0 is reached by simulation first, so `Drive` places the particles from the same
        // state whatever frame was current.
        AdvanceTo(0, false, true);
        Drive(frame, false);
        return 0;
    }
    RestoreSnapshot(frame);
    // Taken after the restore, which may have changed `currentFrame`. From -1 to the largest
    // 32-bit frame the difference no longer fits 32 bits.
    const int64_t delta = int64_t(frame) - currentFrame;
    // A negative delta here means that no snapshot reaches back far enough. Without the
    // `rebuilding` test, the first call from `Rebuild`, frame 0 with -1 current, would start
    // another rebuild.
    if (rebuilding == 0 && (restart || (frame == 0 && currentFrame != 0) || delta < 0)) {
        Rebuild(frame);
        return 0;
    }
    if (delta == 0) return 0;

    std::optional<BusyCursor> cursor;
    if (delta > 200) cursor.emplace(BusyCursorStart::ShowNow, BusyCursorFrames::Second);
    BeginSteps(currentFrame);
    const int32_t requested = int32_t(std::min<int64_t>(delta, INT32_MAX));
    for (int64_t f = int64_t(currentFrame) + 1; f <= frame; ++f) {
        if (abortCallback != nullptr && abortCallback(0, requested, 0)) {
            // Asked before frame f is touched, so the particles still stand for f - 1.
            currentFrame = int32_t(f - 1);
            EndSteps(int32_t(f));
            return -1;
        }
        if (cursor && f % 10 == 0) cursor->Step();
        BeginFrame(int32_t(f));
        Step(int32_t(f));
        const bool onInterval = snapshotInterval > 0 && f % snapshotInterval == 0;
        // Frames replayed after going back are not stored twice, and the list stays in ascending
        // order. The interval test above also keeps the remainder from dividing by zero.
        if (rebuilding == 0 && onInterval && (snapshots.IsEmpty() || snapshots.Last().frame < f))
            StoreSnapshot(int32_t(f));
    }
    // During the loop `currentFrame` still names the starting frame, so overrides of the hooks
    // must go by their argument.
    currentFrame = frame;
    EndSteps(frame);
    return 0;
}

void qvSpringSystem::Step(int32_t frame) {
    // Taken before `Drive`, so that the motion it gives to locked particles counts as part of this
    // step.
    for (qvParticle& p : particles) p.stepStart = p.position;
    Drive(frame, true);
    for (qvParticle& p : particles) ApplyForces(p, frame);
    if (rebuilding == 0 && collisionMode == kCollisionAccurate) {
        for (CollisionTriangle& t : triangles) t.UpdateBounds(particles, collisionMargin);
    }

    const double keep = 1.0 - damping;
    const double dt = timeStep;
    for (qvParticle& p : particles) {
        if (p.locked != 0) continue;
        // With previous 0, position 1, damping 0.1, a time step of 0.5, velocity term 2 and
        // acceleration term 4: 0.9 + 1 + 1 + 1 = 3.9.
        const Point3 moved = keep * (p.position - p.previous) + p.position + dt * p.velocityTerm +
                             dt * p.accelerationTerm * dt;
        // Forces out of all proportion must not leave a coordinate that is not a number:
        // such a particle stays where it was.
        if (IsFinitePoint(moved)) p.position = moved;
    }

    // At least one pass runs even for a setting of 0 or less; more passes carry a correction
    // further through the net.
    const int32_t passes = std::max(1, relaxIterations);
    for (int32_t pass = 0; pass < passes; ++pass) {
        for (const qvSpring& spring : springs) spring.Relax(particles, dt);
    }
    // The face tests below push along the normals, so these must match the relaxed positions.
    UpdateNormals();

    // Cleared for all particles before the search, because `Collide` also adds to the other
    // particle of a pair; clearing one by one inside the loop would lose shares already given.
    for (qvParticle& p : particles) {
        p.correction = Point3{};
        p.correctionCount = 0;
    }
    bool anyHit = false;
    if (collisionMode == kCollisionFast || collisionMode == kCollisionAccurate) {
        const int32_t count = particles.Count();
        for (int32_t i = 0; i < count; ++i) {
            const Point3 from = particles[i].stepStart;
            const Point3 to = particles[i].position;
            Point3 out;
            Collide(out, i, from, to, anyHit);
            // The accurate mode answers its correction as the position itself.
            if (collisionMode == kCollisionAccurate && particles[i].locked == 0 && IsFinitePoint(out))
                particles[i].position = out;
        }
    }
    for (qvParticle& p : particles) {
        if (p.correctionCount == 0) continue;
        // The mean of the gathered corrections: two of 0.5 and 0.3 along one axis move the
        // particle by 0.4, not 0.8.
        const Point3 corrected = p.position + p.correction * (1.0 / p.correctionCount);
        if (IsFinitePoint(corrected)) p.position = corrected;
    }
    if (anyHit) UpdateNormals();
    // Done last, so the next step's velocity includes what springs and collisions moved, not just
    // the integration.
    for (qvParticle& p : particles) p.previous = p.stepStart;
}

double qvSpringSystem::MeanDistance(const ParticleSnapshot& snapshot) const {
    const int32_t count = particles.Count();
    // A mean distance is never negative, so -1 cannot be taken for a result.
    if (count == 0 || count != snapshot.particles.Count()) return -1.0;
    double sum = 0.0;
    for (int32_t i = 0; i < count; ++i) sum += Point3::Distance(particles[i].previous, snapshot.particles[i].previous);
    return sum / count;
}

Point3 qvSpringSystem::WindDirectionFromAngles(double azimuth, double elevation) {
    constexpr double kDegrees = 3.1415927 / 180.0;
    const double a = azimuth * kDegrees;
    const double e = elevation * kDegrees;
    // The result has unit length. Angles (0, 0) give (0, 0, -1), azimuth 90 gives about (1, 0, 0),
    // and elevation 90 about (0, 1, 0) for any azimuth.
    return {std::cos(e) * std::sin(a), std::sin(e), -std::cos(e) * std::cos(a)};
}
