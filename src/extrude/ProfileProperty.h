#pragma once

#include "foundation/CommandEnabler.h"
#include "foundation/GrowArray.h"

#include <cstdint>

class CommandIO;
class NameTable;

/// One stretch of an outline's length, from `start` to `end` (fractions 0 .. 1), given
/// the material part `type` (0 the first).
struct MaterialInterval {
    double start = 0.0;
    double end = 1.0;
    int32_t type = 0;
};

/// The partition of one outline (`row`, its index in the profile's outline set) into
/// material intervals: gapless, from 0 to 1, ordered by position.
class MaterialIntervalRow {
public:
    /// Positions closer than this count as equal.
    static constexpr double kTolerance = 0.001;
    /// A dragged boundary keeps at least this distance from its neighbours.
    static constexpr double kMinGap = 0.003;

    /// A row of that number holding the single interval [0, 1] of type 0.
    explicit MaterialIntervalRow(int32_t row = -1);

    /// The single interval [0, 1] of type 0.
    void Reset();
    /// `Reset`, and the row number becomes 0.
    void ResetWithRow();
    /// The index of the first interval whose end equals x exactly, unless that is the
    /// last interval; -1 otherwise.
    int32_t BoundaryAt(double x) const;
    /// Whether the boundary after interval b may be dragged to x; may move x back to the
    /// current boundary.
    bool CanPlaceBoundary(int32_t b, double& x) const;
    /// Splits the first interval holding x strictly inside; 0, or -1 when none does.
    int32_t SplitAt(double x);
    /// Merges interval i + 1 into interval i (taking its type when force >= 0); -1 when
    /// there is no interval i + 1, or the types differ and force is negative.
    int32_t MergeWithNext(int32_t i, int32_t force);
    /// Moves the boundary after interval i to x (merging and splitting when x lies beyond
    /// interval i + 1; the merged interval takes the type when it is >= 0).
    void MoveBoundary(int32_t i, double x, int32_t type);
    /// Places an interval read from text into the partition.
    void SetInterval(const MaterialInterval& v);

    /// While the bevel editor drags the boundary after interval m: m; else -1. Not saved.
    int32_t dragBoundary = -1;
    int32_t row = -1;
    GrowArray<MaterialInterval> intervals{4};
};

/// The material intervals along the outlines of a bevel profile, one row per outline.
/// Saved as "mtlInterval" lines inside the owning style's block; its "end" handler closes
/// it whatever name the style gave the block.
class ProfileProperty : public CommandEnabler {
public:
    ProfileProperty();
    ProfileProperty(const ProfileProperty& other);
    ProfileProperty& operator=(const ProfileProperty& other);
    ~ProfileProperty() override;

    /// One "mtlInterval row start end type" line per interval, rows in list order.
    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "ProfileProperty"; }

    /// The first row with that number, or null.
    MaterialIntervalRow* FindRow(int32_t row);
    const MaterialIntervalRow* FindRow(int32_t row) const;
    /// -1 when the row exists; else appends it with [0, 1] of type 0 and answers 0.
    int32_t AddRow(int32_t row);
    /// Only row 0 with [0, 1] of type 0 remains.
    void ResetAll();
    /// Same row count and, row by row, same interval count with starts and ends within
    /// 0.001 (row numbers and types are not compared).
    bool Equals(const ProfileProperty& other) const;

    int32_t RowCount() const { return rows.Count(); }
    MaterialIntervalRow& RowAt(int32_t index) { return rows[index]; }
    const MaterialIntervalRow& RowAt(int32_t index) const { return rows[index]; }

    /// Rows, in the order they were added.
    GrowArray<MaterialIntervalRow> rows{4};

    /// Most intervals one row takes from text, and most rows: far beyond any profile,
    /// they keep a damaged file from growing the lists without bound.
    static constexpr int32_t kMaxRows = 4096;
    static constexpr int32_t kMaxIntervalsPerRow = 4096;
};
