/*
 * Builds a rectangular cloth of particles joined by springs from the flag settings, pins chosen
 * particles, and updates wind, gravity and placement for a frame. The constructor runs Build,
 * which lays out the particles row by row before anything else, because springs, collision
 * triangles and normals all refer to them by grid index. ApplyLocks then marks the pinned points,
 * saves the initial state and places the cloth. Drive takes its values from the settings or, once
 * something has been recorded, from the record lists. It leaves wind and gravity in members that
 * ApplyForces combines with the normals from UpdateNormals.
 */
#include "effects/qvFlag.h"

#include "effects/FlagUnit.h"

#include <algorithm>
#include <cmath>

// Settings may be set by code as well as read from files: a value that is not a number
// takes the given fallback instead of spreading into every particle.
static double Finite(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// One coordinate that is not finite rejects the whole point, so good and fallback coordinates are
// never mixed.
static Point3 FinitePoint(const Point3& value, const Point3& fallback) {
    return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z) ? value : fallback;
}

// Cloth sizes beyond this are clamped: the built size is kept as a 32-bit integer.
static constexpr double kMaxClothSize = 1e8;

qvFlag::qvFlag(FlagUnit& unit) : settings(&unit) { Build(); }

// Appends to the particle, spring and triangle lists without clearing them, so it expects them to
// be empty.
void qvFlag::Build() {
    const FlagUnit& s = *settings;
    timeStep = Finite(s.timeStep, 1.0 / 30.0);
    relaxIterations = std::clamp(s.accuracySteps, 1, FlagUnit::kMaxAccuracySteps);
    meshType = s.meshType;
    // At least two points each way keep the divisions by columns - 1 and rows - 1 below from
    // dividing by zero.
    columns = std::clamp(s.nu, 2, FlagUnit::kMaxGridPoints);
    rows = std::clamp(s.nv, 2, FlagUnit::kMaxGridPoints);

    // Sizes lose their fraction before scaling, not after: width 101.7 at scale 0.5 gives 101 *
    // 0.5 = 50.5, and builtWidth becomes 50. A zero or negative result is raised to 0.001, which
    // keeps the grid spacing positive.
    const double truncatedWidth = std::trunc(std::clamp(Finite(s.width, 0.0), -kMaxClothSize, kMaxClothSize));
    const double truncatedHeight = std::trunc(std::clamp(Finite(s.height, 0.0), -kMaxClothSize, kMaxClothSize));
    const double w = std::clamp(truncatedWidth * Finite(s.scaleX, 1.0), 0.001, kMaxClothSize);
    const double h = std::clamp(Finite(s.scaleY, 1.0) * truncatedHeight, 0.001, kMaxClothSize);
    builtWidth = int32_t(w);
    builtHeight = int32_t(h);

    gravity = FinitePoint(s.defaultGravity, Point3{0.0, -9.8, 0.0});
    // A default direction that is not finite leaves the member's present direction as the one to
    // normalise.
    NormalizePoint3(windDirection, FinitePoint(s.defaultWindDirection, windDirection));
    windSpeed = Finite(s.defaultWindSpeed, 0.0);

    const double dx = w / (columns - 1);
    const double dy = h / (rows - 1);
    // The settings are percentages of the distance each kind of spring spans: one cell for
    // stretch, two cells for bend, the cell diagonal for shear. With dx 10, a stretch of 5 gives
    // 0.5 and a bend of 5 gives 1.0.
    const double stretch = Finite(s.stretch, 1.0) * 0.01;
    const double bend = Finite(s.bend, 1.0) * 0.01;
    const double horizontalStretch = stretch * dx;
    const double verticalStretch = stretch * dy;
    const double horizontalBend = bend * 2.0 * dx;
    const double verticalBend = bend * 2.0 * dy;
    const double shear = Finite(s.shear, 1.0) * 0.01 * std::sqrt(dx * dx + dy * dy);

    // Friction outside 0..100 percent would feed energy in (or flip every velocity).
    damping = std::clamp(Finite(s.airFriction, 0.0) * 0.01, 0.0, 1.0);
    collisionMode = s.selfCollision;
    // The wider of the two spacings is used, so dx 10 and dy 8 give a margin of 10 and a squared
    // radius of 100.
    collisionMargin = std::max(dx, dy);
    collisionRadiusSquared = collisionMargin * collisionMargin;

    const int32_t R = rows;
    const int32_t C = columns;
    const double mass = Finite(s.mass, 1.0);
    const double edgeMass = mass * Finite(s.edgeMassPercent, 0.0) * 0.01;
    particles.Reserve(R * C);
    for (int32_t r = 0; r < R; ++r) {
        for (int32_t c = 0; c < C; ++c) {
            // Particles on the outer rows and columns take a percentage of the normal mass: mass 2
            // at 50 percent gives 1. At 0 percent their mass is 0, and ApplyForces then skips
            // them.
            const bool border = r == 0 || c == 0 || r == R - 1 || c == C - 1;
            // The cloth is centred on the origin in the plane z = 0, with row 0 at the top. Width
            // 100 and 11 columns put column 0 at x = -50 and column 10 at x = 50. The append order
            // makes r * C + c the index that the springs and triangles below rely on.
            const Point3 at{-w / 2.0 + c * dx, h / 2.0 - r * dy, 0.0};
            particles.Append(qvParticle(at, border ? edgeMass : mass));
        }
    }

    // Each row has C - 1 stretch and C - 2 bend springs, columns likewise, and each cell has two
    // diagonals. A 3 by 3 grid needs 9 + 9 + 8 = 26. Change this sum along with the loops below.
    springs.Reserve(R * (2 * C - 3) + C * (2 * R - 3) + 2 * (R - 1) * (C - 1));
    for (int32_t r = R - 1; r >= 0; --r)
        for (int32_t c = 1; c < C; ++c) springs.Append(qvSpring(particles, r * C + c - 1, r * C + c, horizontalStretch, 0.0));
    for (int32_t r = 0; r < R; ++r)
        for (int32_t c = 2; c < C; ++c) springs.Append(qvSpring(particles, r * C + c - 2, r * C + c, horizontalBend, 0.0));
    for (int32_t r = 1; r < R; ++r)
        for (int32_t c = 0; c < C; ++c) springs.Append(qvSpring(particles, (r - 1) * C + c, r * C + c, verticalStretch, 0.0));
    for (int32_t r = 2; r < R; ++r)
        for (int32_t c = 0; c < C; ++c) springs.Append(qvSpring(particles, (r - 2) * C + c, r * C + c, verticalBend, 0.0));
    for (int32_t r = 1; r < R; ++r) {
        for (int32_t c = 1; c < C; ++c) {
            const int32_t topLeft = (r - 1) * C + c - 1, topRight = (r - 1) * C + c;
            const int32_t bottomLeft = r * C + c - 1, bottomRight = r * C + c;
            // Both diagonals are added in either case; the mesh pattern only decides which one
            // comes first in the list.
            if (SplitsFromTopLeft(r - 1, c - 1)) {
                springs.Append(qvSpring(particles, topLeft, bottomRight, shear, 0.0));
                springs.Append(qvSpring(particles, topRight, bottomLeft, shear, 0.0));
            } else {
                springs.Append(qvSpring(particles, topRight, bottomLeft, shear, 0.0));
                springs.Append(qvSpring(particles, topLeft, bottomRight, shear, 0.0));
            }
        }
    }

    // Triangles exist only when self-collision is on, so code that walks them must accept an empty
    // list.
    if (collisionMode != FlagUnit::kCollisionNone) {
        // True when both particles lie on the same outer row or the same outer column. In a 3 by 3
        // grid 0 and 1 share the top row, but 1 and 4 share only the middle column. A cell's
        // diagonal changes both row and column, so it never counts as border.
        auto onBorder = [&](int32_t p, int32_t q) {
            const int32_t pr = p / C, pc = p % C, qr = q / C, qc = q % C;
            return (pr == qr && (pr == 0 || pr == R - 1)) || (pc == qc && (pc == 0 || pc == C - 1));
        };
        auto isCorner = [&](int32_t p) {
            const int32_t pr = p / C, pc = p % C;
            return (pr == 0 || pr == R - 1) && (pc == 0 || pc == C - 1);
        };
        auto addTriangle = [&](int32_t a, int32_t b, int32_t c) {
            CollisionTriangle t;
            t.a = a;
            t.b = b;
            t.c = c;
            if (onBorder(a, b)) t.edgeFlags |= CollisionTriangle::kEdgeAB;
            if (onBorder(b, c)) t.edgeFlags |= CollisionTriangle::kEdgeBC;
            if (onBorder(c, a)) t.edgeFlags |= CollisionTriangle::kEdgeCA;
            if (isCorner(a)) t.vertexFlags |= CollisionTriangle::kVertexA;
            if (isCorner(b)) t.vertexFlags |= CollisionTriangle::kVertexB;
            if (isCorner(c)) t.vertexFlags |= CollisionTriangle::kVertexC;
            triangles.Append(t);
        };
        triangles.Reserve(2 * (R - 1) * (C - 1));
        for (int32_t i = 0; i + 1 < R; ++i) {
            for (int32_t j = 0; j + 1 < C; ++j) {
                const int32_t tl = i * C + j, tr = tl + 1, bl = tl + C, br = bl + 1;
                // The cell is cut along the diagonal from top left to bottom right, or else along
                // the one from top right to bottom left.
                if (SplitsFromTopLeft(i, j)) {
                    addTriangle(tl, tr, br);
                    addTriangle(br, bl, tl);
                } else {
                    addTriangle(tr, tl, bl);
                    addTriangle(br, bl, tr);
                }
            }
        }
    }
    UpdateNormals();
}

static Point3 TriangleNormal(const Point3& a, const Point3& b, const Point3& c) {
    Point3 n;
    NormalizePoint3(n, Cross(b - a, c - a));
    return n;
}

// Chooses the diagonal that divides a cell. Pattern 5 alternates like a checkerboard: cell (0, 0)
// gives true and (0, 1) gives false. Pattern 3 compares normals from the current particle
// positions, so the particles must exist before this is called, and its answer can change as the
// cloth moves.
bool qvFlag::SplitsFromTopLeft(int32_t row, int32_t column) const {
    switch (meshType) {
        case 2: return false;
        case 5: return (row + column + 2) % 2 == 0;
        case 3: {
            const Point3& tl = particles[Index(column, row)].position;
            const Point3& tr = particles[Index(column + 1, row)].position;
            const Point3& bl = particles[Index(column, row + 1)].position;
            const Point3& br = particles[Index(column + 1, row + 1)].position;
            return DotNotBelow(TriangleNormal(tl, tr, br), TriangleNormal(br, bl, tl), TriangleNormal(tr, tl, bl),
                               TriangleNormal(br, bl, tr));
        }
        default: return true;  // 1 and 4; other patterns take the same split
    }
}

bool qvFlag::DotNotBelow(const Point3& a, const Point3& b, const Point3& c, const Point3& d) {
    return Dot(c, d) >= Dot(a, b);
}

// Takes each normal from the cross product of the differences between the neighbours on either
// side. At the border the missing neighbour is replaced by the particle itself, so column 0 uses
// columns 0 and 1. The flat cloth from Build gets normals of (0, 0, -1).
void qvFlag::UpdateNormals() {
    const int32_t R = rows, C = columns;
    if (particles.Count() < R * C) return;
    for (int32_t i = 0; i < R; ++i) {
        const int32_t up = std::max(i - 1, 0), down = std::min(i + 1, R - 1);
        for (int32_t j = 0; j < C; ++j) {
            const int32_t left = std::max(j - 1, 0), right = std::min(j + 1, C - 1);
            const Point3 across = particles[Index(left, i)].position - particles[Index(right, i)].position;
            const Point3 downwards = particles[Index(j, up)].position - particles[Index(j, down)].position;
            Point3 normal;
            NormalizePoint3(normal, Cross(across, downwards));
            // A cloth blown beyond the range of doubles keeps its last usable normal.
            if (std::isfinite(normal.x) && std::isfinite(normal.y) && std::isfinite(normal.z))
                particles[Index(j, i)].normal = normal;
        }
    }
}

void qvFlag::ApplyForces(qvParticle& particle, int32_t) {
    // A massless particle keeps whatever terms it already has.
    if (particle.mass == 0.0) return;
    // The push acts along the normal and grows with how squarely the wind meets the cloth. The
    // normal enters twice, here and in the next line, so flipping it leaves the push unchanged.
    // With normal and wind aligned, speed 5 and no variation, k is 50; an inverse mass of 0.5
    // gives a term of length 25.
    const double k = Dot(particle.normal, windDirection) * (Finite(settings->windVariation, 0.0) + windSpeed) * 10.0;
    particle.velocityTerm = particle.normal * (k * particle.inverseMass);
    // Gravity does not depend on mass; the default of -9.8 becomes -980 here.
    particle.accelerationTerm = gravity * 100.0;
}

// Refuses pairs that are close in the grid, since neighbours in the cloth are naturally near each
// other. A pair must be at least four rows or four columns apart: with 10 columns, 0 and 33 (row
// 3, column 3) are refused, while 0 and 4 or 0 and 40 are allowed.
bool qvFlag::MayCollide(int32_t index, int32_t other) const {
    if (index == other) return false;
    const int32_t rowGap = std::abs(index / columns - other / columns);
    const int32_t columnGap = std::abs(index % columns - other % columns);
    return !(rowGap < 4 && columnGap < 4);
}

void qvFlag::Drive(int32_t frame, bool simulating) {
    FlagUnit& s = *settings;
    const int32_t recorded = s.windSpeedRecord.Count();
    // With nothing recorded, the current settings are read again on each call, so edits to them
    // take effect; frame and simulating play no part.
    if (recorded == 0) {
        windSpeed = Finite(s.defaultWindSpeed, 0.0);
        NormalizePoint3(windDirection, FinitePoint(s.defaultWindDirection, windDirection));
        gravity = FinitePoint(s.defaultGravity, gravity);
        MoveParticles(s.placement.GetMatrix(), s.flagNudge, false);
        return;
    }

    // Each record list is read at its own last entry at most: they are filled together,
    // but nothing here depends on it.
    auto at = [](int32_t e, int32_t count) { return std::clamp(e, 0, count - 1); };
    auto takeForces = [&](int32_t e) {
        windSpeed = Finite(s.windSpeedRecord[at(e, recorded)], 0.0);
        if (!s.windDirectionRecord.IsEmpty())
            windDirection = FinitePoint(s.windDirectionRecord[at(e, s.windDirectionRecord.Count())], windDirection);
        if (!s.gravityRecord.IsEmpty()) gravity = FinitePoint(s.gravityRecord[at(e, s.gravityRecord.Count())], gravity);
    };
    // Recorded placements are used only when both lists have entries, so matrix and nudge always
    // come from the same source.
    const bool worldRecords = s.recordedInWorldSpace != 0 && !s.placementRecord.IsEmpty() && !s.nudgeRecord.IsEmpty();

    // Up to the end of the pre-roll the first recorded entry holds. Only frame 0 places the cloth;
    // other frames in this range just set the forces and leave the particles where they are.
    if (frame <= s.preRollFrames) {
        s.recordIndex = 0;
        takeForces(0);
        if (frame != 0) return;
        if (worldRecords)
            Place(s.placementRecord[0].GetMatrix(), s.nudgeRecord[0]);
        else
            Place(s.placement.GetMatrix(), s.flagNudge);
        return;
    }
    // Entries advance by one per frame after the pre-roll and stop at the last. With 10 pre-roll
    // frames and 5 entries, frame 11 uses entry 1 and frame 20 uses entry 4. The 64-bit
    // subtraction cannot overflow.
    const int32_t e = int32_t(std::min<int64_t>(recorded - 1, int64_t(frame) - s.preRollFrames));
    s.recordIndex = e;
    takeForces(e);

    Matrix4 matrix;
    Point3 nudge;
    if (worldRecords) {
        matrix = s.placementRecord[at(e, s.placementRecord.Count())].GetMatrix();
        nudge = s.nudgeRecord[at(e, s.nudgeRecord.Count())];
    } else {
        matrix = s.placement.GetMatrix();
        nudge = s.flagNudge * s.scaleX;
    }
    if (simulating)
        MoveParticles(matrix, nudge, false);
    else
        Place(matrix, nudge);
}

// Lists the grid points to pin, working from its arguments alone. A point can appear twice, for
// example a corner when all edges are locked; this does no harm because LockParticle merely sets a
// flag.
std::vector<qvFlag::GridPoint> qvFlag::PinnedPoints(int32_t lockEdge, int32_t lockPoints, int32_t columns,
                                                    int32_t rows) {
    std::vector<GridPoint> out;
    // The centre lock ignores lockPoints and pins one particle: a grid of 9 columns and 7 rows
    // gives (4, 3).
    if (lockEdge == FlagUnit::kLockCentre) {
        out.push_back({columns / 2, rows / 2});
        return out;
    }
    // Positions along an edge of n points for the lock-points setting.
    auto along = [lockPoints](int32_t n) {
        std::vector<int32_t> at;
        // For n = 10 the corners are 0 and 9, one centre adds 5, two centres add 3 and 6, and the
        // centres alone are 2 and 7. An unknown setting yields no points, so the edge stays free.
        switch (lockPoints) {
            case FlagUnit::kPointsEdge:
                for (int32_t k = 0; k < n; ++k) at.push_back(k);
                break;
            case FlagUnit::kPointsCorners: at = {0, n - 1}; break;
            case FlagUnit::kPointsCornersOneCenter: at = {0, n / 2, n - 1}; break;
            case FlagUnit::kPointsCornersTwoCenters: at = {0, n / 3, 2 * n / 3, n - 1}; break;
            case FlagUnit::kPointsTwoCenters: at = {int32_t(0.25 * n), int32_t(0.75 * n)}; break;
            default: break;
        }
        return at;
    };
    const bool left = lockEdge == FlagUnit::kLockLeft || lockEdge == FlagUnit::kLockLeftRight ||
                      lockEdge == FlagUnit::kLockAll;
    const bool right = lockEdge == FlagUnit::kLockRight || lockEdge == FlagUnit::kLockLeftRight ||
                       lockEdge == FlagUnit::kLockAll;
    const bool top = lockEdge == FlagUnit::kLockTop || lockEdge == FlagUnit::kLockTopBottom ||
                     lockEdge == FlagUnit::kLockAll;
    const bool bottom = lockEdge == FlagUnit::kLockBottom || lockEdge == FlagUnit::kLockTopBottom ||
                        lockEdge == FlagUnit::kLockAll;
    if (left)
        for (int32_t r : along(rows)) out.push_back({0, r});
    if (right)
        for (int32_t r : along(rows)) out.push_back({columns - 1, r});
    if (top)
        for (int32_t c : along(columns)) out.push_back({c, 0});
    if (bottom)
        for (int32_t c : along(columns)) out.push_back({c, rows - 1});
    return out;
}

// Only adds locks: particles already locked stay locked. The state is saved before Place runs, so
// this call's placement is not part of it.
void qvFlag::ApplyLocks() {
    for (const GridPoint& p : PinnedPoints(settings->lockEdge, settings->lockPoints, columns, rows))
        LockParticle(p.column, p.row);
    SaveInitialState();
    Place(settings->placement.GetMatrix(), settings->flagNudge);
}

void qvFlag::LockParticle(int32_t column, int32_t row) {
    // Points outside the grid are ignored.
    if (column < 0 || row < 0 || column >= columns || row >= rows) return;
    particles[Index(column, row)].locked = 1;
}

// Gives null outside the grid and also when the particle list is shorter than the grid, so callers
// must check the result.
const qvParticle* qvFlag::ParticleAt(int32_t column, int32_t row) const {
    if (column < 0 || row < 0 || column >= columns || row >= rows) return nullptr;
    const int32_t i = Index(column, row);
    return i < particles.Count() ? &particles[i] : nullptr;
}

Point3 qvFlag::ParticlePosition(int32_t column, int32_t row, double t) const {
    const qvParticle* p = ParticleAt(column, row);
    if (p == nullptr) return {};
    // Blends from the previous position to the current one: t = 0.25 gives three quarters previous
    // and one quarter current. From 1 upwards the current position is returned unchanged, so there
    // is no overshoot; values below 0 are not clamped.
    if (t < 1.0) return (1.0 - t) * p->previous + t * p->position;
    return p->position;
}

Point3 qvFlag::ParticleNormal(int32_t column, int32_t row) const {
    const qvParticle* p = ParticleAt(column, row);
    return p != nullptr ? p->normal : Point3{};
}
