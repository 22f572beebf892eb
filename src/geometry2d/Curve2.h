#pragma once

#include "geometry2d/CurvePoint.h"

#include "foundation/CommandEnabler.h"
#include "foundation/GrowArray.h"
#include "foundation/Point2.h"

#include <cstdint>
#include <memory>

class CommandIO;
class Matrix4;
class NameTable;

/// One piece of a 2D outline: a linear polyline or one Bezier segment whose control
/// polygon is all its points (four in the system's outlines: anchor, handle, handle,
/// anchor). Curves live by value in `Curve2Array`s; a pointer to one of their points is
/// valid only until the point array grows or shrinks. Geometry in doubles, y up.
class Curve2 : public CommandEnabler {
public:
    // Curve types (`type`).
    static constexpr int16_t Linear = 0;
    static constexpr int16_t Bezier = 2;
    static constexpr int16_t Empty = 4;

    // Bits of `flags`.
    static constexpr uint16_t kAttachedHead = 1; ///< first point meets the previous curve's last
    static constexpr uint16_t kAttachedTail = 2; ///< last point meets the next curve's first
    static constexpr uint16_t kClosed = 4;       ///< the curve closes on itself

    /// Precision every caller gives `BuildLengthTable`.
    static constexpr double kLengthTablePrecision = 0.1;

    uint16_t flags = 0;
    int16_t type = Linear;
    CurvePointArray points{4};
    double length = 0.0;
    /// Bezier only: entry i is the arc length from parameter 0 to (i + 1) / N. None until
    /// an arc-length lookup asks for it (`LengthTable`): every curve of every letter needs
    /// its `length`, hardly any its table. `UpdateLength` drops it again.
    mutable std::unique_ptr<GrowArray<double>> arcLengths;

    /// An empty Linear curve. Curves are constructed by the thousand inside arrays, so the
    /// constructor stays in line and the command table gets its handlers only once.
    Curve2() {
        if (!commandsRegistered)
            RegisterCommands();
    }
    /// Copies flags, type, length, the points and the length table.
    Curve2(const Curve2& other);
    Curve2& operator=(const Curve2& other);
    ~Curve2() override = default;

    // Stored-text interface.
    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "Curve2"; }

    // Construction and reset.
    /// An Empty curve with flags 0 and no point storage.
    void Reset();
    /// Point count 0, storage kept.
    void ClearPoints() { points.Resize(0); }
    /// Sets the point count; the caller fills every point added (new slots are zeros).
    void SetPointCount(int32_t n) { points.Resize(n); }

    // Points.
    int32_t PointCount() const { return points.Count(); }
    CurvePoint& PointAt(int32_t i) { return points[i]; }
    const CurvePoint& PointAt(int32_t i) const { return points[i]; }
    void SetPointXY(const Point2& p, int32_t i);
    /// Appends a default point at (x, y).
    void AppendPoint(double x, double y);
    /// The first anchor (Bezier: point 0 or 1 when it is an ANCHOR; others: point 0), or null.
    CurvePoint* FirstAnchor();
    const CurvePoint* FirstAnchor() const;
    /// The last anchor (Bezier: the last or second-to-last point when an ANCHOR), or null.
    CurvePoint* LastAnchor();
    const CurvePoint* LastAnchor() const;
    /// The last point, or null without points.
    CurvePoint* LastPoint();
    const CurvePoint* LastPoint() const;
    /// Fewer than 4 points (Bezier) or 2 points (other types).
    bool IsDegenerate() const;
    /// The fewest points the flatteners take of this curve's type (4 Bezier, else 2).
    int32_t MinimumPointCount() const { return type == Bezier ? 4 : 2; }

    bool IsAttachedHead() const { return (flags & kAttachedHead) != 0; }
    bool IsAttachedTail() const { return (flags & kAttachedTail) != 0; }
    bool IsClosed() const { return (flags & kClosed) != 0; }

    // Selection flags.
    bool IsPointSelected(int32_t i) const;
    void SetPointSelected(int32_t i, bool value);
    void ClearPointSelection();

    // Geometry: x and y of every point; `length` is not updated.
    void Translate(double dx, double dy);
    void Scale(double sx, double sy);
    void ScaleUniform(double s) { Scale(s, s); }
    void ScaleAbout(double sx, double sy, const Point2& centre);
    /// Each point becomes the matrix applied to (x, y, 0) as a row vector.
    void ApplyMatrix(const Matrix4& m);
    /// Reverses the points; a lone attachedHead or attachedTail flag swaps sides.
    void Reverse();

    // Queries.
    /// First point and the unit direction out of the curve there; the curve needs a point.
    void StartPointAndDirection(Point2& outPoint, Point2& outDirection) const;
    /// Last point and the unit direction out of the curve there; the curve needs a point.
    void EndPointAndDirection(Point2& outPoint, Point2& outDirection) const;
    /// The length table, sampled from the points now held when there is none (Bezier
    /// curves of two points or more; empty for others). Fills a mutable cache: host
    /// thread only.
    const GrowArray<double>& LengthTable() const;
    /// Arc length at Bezier parameter t, from the length table (0 without a table).
    double LengthAtParameter(double t) const;
    /// Bezier parameter at arc length s, from the length table (1 beyond its end).
    double ParameterAtLength(double s) const;
    /// Equal flags, type and point count, and every point pair equal by `CurvePoint::Equals`.
    bool Equals(const Curve2& other) const;

    // Editing helpers.
    /// Bezier only: snaps selected handles shorter than minLength onto their anchors.
    void CollapseShortHandles(double minLength);
    /// Moves p onto a curve vertex within tolerance, adding the arc length walked to
    /// `walked` (the running length of the outline so far). True when p was snapped.
    bool SnapToVertex(Point2& p, double tolerance, double& walked) const;

    // Evaluation and measurement.
    /// Point at parameter t (Bezier parameter, or fraction of `length` along a Linear
    /// curve) and, when outNormal is given, the unit normal to the left of travel. An
    /// Empty curve, or a Linear target beyond the curve's end, gives (0, 0) and leaves the
    /// normal alone; a target past the end by rounding only gives the end point.
    Point2 Evaluate(double t, Point2* outNormal = nullptr) const;
    /// Linear: `Evaluate` (f). Bezier: the point at fraction f of the arc length.
    Point2 EvaluateAtLengthFraction(double f, Point2* outNormal = nullptr) const;
    /// `Evaluate` at `ParameterAtLength` (s); meant for Bezier curves.
    Point2 EvaluateAtArcLength(double s, Point2* outNormal = nullptr) const;
    /// The point whose x equals x clamped to 0..1, by bisection on the parameter (curves
    /// running left to right in the unit square: easing curves).
    Point2 EvaluateClamped(double x, Point2* outNormal = nullptr) const;
    /// The x of the point whose y equals y clamped to 0..1, by bisection.
    double XAtY(double y) const;
    /// Rebuilds `arcLengths` of a Bezier curve by sampling until three samples in a row
    /// fit their chord within the relative precision (sample count capped).
    void BuildLengthTable(double precision) const;
    /// Recomputes `length`; a Bezier curve's length is the last entry its table would
    /// have, and its table is dropped until a lookup asks for it again.
    void UpdateLength();
    /// Appends the fractions of totalLength at which this curve's anchors lie, the curve
    /// starting lengthBefore into the outline.
    void AppendAnchorFractions(double lengthBefore, double totalLength, GrowArray<double>& out) const;

    // Flattening. Each empties both outputs first; normals point left of travel (unit
    // for Bezier curves, the segment vector turned a quarter turn for Linear ones).
    /// Adaptive samples within tolerance of their neighbours' chord. A tolerance below
    /// `kMinFlattenTolerance` (zero, negative, not a number) is raised to it, and a curve
    /// gives at most `kMaxAdaptiveSamples` samples.
    int FlattenBezierAdaptive(double tolerance, Point2Array& outPoints, Point2Array& outNormals) const;
    /// The polyline's points, every interior corner twice (one normal per side).
    int FlattenLinear(Point2Array& outPoints, Point2Array& outNormals) const;
    /// max(2, n + 1) equally spaced parameter samples (n clamped to `kMaxFlattenSegments`).
    int FlattenBezierBySegments(int32_t n, Point2Array& outPoints, Point2Array& outNormals) const;
    /// With subdivide, every segment cut into n equal pieces (n clamped to
    /// 1..`kMaxFlattenSegments`); without, `FlattenLinear`.
    int FlattenLinearBySegments(int32_t n, Point2Array& outPoints, Point2Array& outNormals, bool subdivide) const;
    /// Dispatch by type: 0, or -1 for an unknown type.
    int FlattenAdaptive(double tolerance, Point2Array& outPoints, Point2Array& outNormals) const;
    int FlattenBySegments(int32_t n, Point2Array& outPoints, Point2Array& outNormals) const;
    /// The point at straight-line distance r from the anchor (the curve's first point when
    /// anchorAtStart, else its last), found on a 25-step sampling.
    Point2 PointAtDistance(const Point2& anchor, double r, bool anchorAtStart) const;

    // Point editing, splitting and joining (CurvePointEditing.cpp).
    /// Appends a default point at p.
    void AppendPoint(const Point2& p);
    /// Appends a copy of a whole point record; returns its index.
    int32_t AppendPointRecord(const CurvePoint& point);
    /// Inserts a default point at p at position i + 1.
    void InsertPointAfter(const Point2& p, int32_t i);
    /// Inserts a copy of a whole point record at position i + 1.
    void InsertPointRecordAfter(const CurvePoint& point, int32_t i);
    /// Removes point i (nothing when i is out of range).
    void RemovePoint(int32_t i);
    /// Copies flags, type, length and the points; the length table stays as it was.
    void Assign(const Curve2& other);
    /// `Assign`, then every point moved by (dx, dy).
    void AssignTranslated(const Curve2& other, double dx, double dy);
    /// Drops points within 0.1 of their successor; a curve left with one point or none
    /// becomes Empty. outRemoved counts the points dropped.
    void DropShortSegments(int32_t& outRemoved);
    /// Splits at t (Bezier parameter, or fraction of a Linear curve's length) into first
    /// and second; this curve is unchanged. False (outputs untouched) outside the domain.
    bool SplitAt(double t, bool exactHandles, Curve2& first, Curve2& second, bool brokenHandles) const;
    /// Splits where the pick p lies on the curve, within half the pick box's width
    /// (high.x - low.x); false when the pick misses the curve.
    bool SplitAtPick(const Point2& p, const Point2& low, const Point2& high, bool exactHandles, Curve2& first,
                     Curve2& second, bool brokenHandles) const;
    /// Linear curves only: first gets points 0..i, second i..last; 1 <= i <= count - 2.
    bool SplitAtPointIndex(int32_t i, Curve2& first, Curve2& second) const;
    /// Appends other, which must start where this curve ends (within 1e-6).
    bool Join(const Curve2& other);

    // Direction (OutlineDirection.cpp).
    /// Maps the points into the unit square and makes every point a default anchor.
    void NormalizeToUnitSquare();

    /// Smallest adaptive flattening tolerance, in outline units.
    static constexpr double kMinFlattenTolerance = 1e-6;
    /// Most samples the adaptive flattener makes of one curve.
    static constexpr int32_t kMaxAdaptiveSamples = 1 << 16;
    /// Largest step count of the by-segments flatteners.
    static constexpr int32_t kMaxFlattenSegments = 10000;

private:
    static inline bool commandsRegistered = false;
    void RegisterCommands();
};

/// A list of curves; elements are copied by curve assignment.
using Curve2Array = GrowArray<Curve2>;

/// Removes n curves from start on, moving the later ones down; with shrink the storage
/// shrinks to exactly the new count.
void RemoveCurvesAt(Curve2Array& list, int32_t start, int32_t n, bool shrink);
