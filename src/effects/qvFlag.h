#pragma once

#include "effects/qvSpringSystem.h"

#include <cstdint>
#include <vector>

class FlagUnit;

/// The cloth of a waving flag: a grid of particles (row 0 at the top, column 0 at the
/// left; index = column + row x columns) joined by stretch, bend and shear springs. Built
/// from a `FlagUnit`, which it reads again at every frame for the forces and placement;
/// the unit must outlive the cloth. The owner locks the pole points and saves the
/// initial state (`ApplyLocks`, or `LockParticle` and `SaveInitialState`), then places it.
class qvFlag : public qvSpringSystem {
public:
    /// A grid point (column, row).
    struct GridPoint {
        int32_t column;
        int32_t row;
    };

    explicit qvFlag(FlagUnit& unit);
    ~qvFlag() override = default;

    const char* ClassName() const override { return "qvFlag"; }

    void Drive(int32_t frame, bool simulating) override;
    void ApplyForces(qvParticle& particle, int32_t frame) override;
    void UpdateNormals() override;
    /// False for the same particle and for particles fewer than 4 rows and 4 columns apart.
    bool MayCollide(int32_t index, int32_t other) const override;
    /// Locks the pole points of the unit's lock settings, saves the initial state and
    /// places the cloth at the unit's placement and nudge.
    void ApplyLocks() override;

    /// Locks the particle at the grid point (nothing outside the grid).
    void LockParticle(int32_t column, int32_t row);
    /// Between `previous` (t 0) and `position` (t 1 and above); the origin outside the grid.
    Point3 ParticlePosition(int32_t column, int32_t row, double t) const;
    Point3 ParticleNormal(int32_t column, int32_t row) const;

    /// True when c . d >= a . b: which diagonal splits a cell (the one along which the
    /// cloth folds more).
    static bool DotNotBelow(const Point3& a, const Point3& b, const Point3& c, const Point3& d);
    /// The grid points that the lock settings hold on a grid of that size, in lock order
    /// (a point may repeat).
    static std::vector<GridPoint> PinnedPoints(int32_t lockEdge, int32_t lockPoints, int32_t columns, int32_t rows);

    FlagUnit& Settings() const { return *settings; }

    int32_t builtWidth = 0;
    int32_t builtHeight = 0;
    int32_t columns = 2;
    int32_t rows = 2;
    int32_t meshType = 1;

private:
    void Build();
    /// Whether the cell whose top-left corner is (row, column) is split top-left to
    /// bottom-right (else top-right to bottom-left).
    bool SplitsFromTopLeft(int32_t row, int32_t column) const;
    int32_t Index(int32_t column, int32_t row) const { return column + row * columns; }
    const qvParticle* ParticleAt(int32_t column, int32_t row) const;

    FlagUnit* settings;
};
