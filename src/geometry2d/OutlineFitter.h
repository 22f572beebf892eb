#pragma once

#include "geometry2d/BezierSegment2.h"
#include "geometry2d/DownhillSimplex.h"
#include "geometry2d/PolylinePointArray.h"
#include "foundation/GrowArray.h"
#include "foundation/Point2.h"

#include <cstdint>
#include <span>

/// A segment end of a fitted chain.
struct FitKnot {
    /// `kMade` once the knot exists; `kAngleFixed` keeps the angle out of the optimisation.
    static constexpr int32_t kMade = 1;
    static constexpr int32_t kAngleFixed = 2;

    int32_t flags = 0;
    double x = 0.0;
    double y = 0.0;
    double s = 0.0;      ///< arc length of the sample the knot was made from
    double angle = 0.0;  ///< tangent direction in radians
};

/// One fitted cubic: the samples it covers (both end samples included) and its handle lengths.
struct FitSegment {
    PolylinePointArray samples;
    double startHandle = 0.0;
    double endHandle = 0.0;
};

/// A chain of cubic Bezier segments fitted to samples: segment k runs from knot k to knot
/// k + 1, and neighbouring segments share their knot (position and tangent direction). The
/// knot angles and handle lengths are chosen by the downhill simplex.
class OutlineFitter {
public:
    GrowArray<FitKnot> knots{1024};
    GrowArray<FitSegment> segments{10};

    /// Knot and segment counts to 0.
    void Clear();
    /// Reuses the knot at the sample's position (within 1e-6) with exactly its arc length,
    /// keeping that knot's angle; otherwise appends one with the direction's angle.
    /// Returns the knot's index.
    int32_t AddKnot(const PolylinePoint& sample, const Point2& direction);
    /// Replaces the chain: one segment per size, each covering that many consecutive points,
    /// neighbours sharing one point; knots take the chord directions and handles a quarter
    /// of the chord. Sizes beyond the points are cut short.
    void Build(const IntArray& sizes, const PolylinePointArray& points);
    /// One step of `Build` for the first n points.
    void AddSegment(int32_t n, const PolylinePointArray& points);

    /// Optimises until a round no longer lowers the total error by a tenth.
    void Fit();
    /// One downhill-simplex run over every free knot angle and every handle length, started
    /// from the current values; the chain ends on the best parameters found.
    void Optimize();

    /// The segment's cubic: from knot k to knot k + 1, handles along the knots' angles.
    BezierSegment2 SegmentBezier(int32_t k) const;
    /// Sum of squared distances from each sample to the cubic at the sample's arc-length
    /// parameter; 0 when the two knots have the same arc length.
    double SegmentError(int32_t k) const;
    /// The square root of the summed segment errors.
    double TotalError() const;
    /// The largest distance from a sample of segment k to its nearest point on the cubic.
    double SegmentMaxDistance(int32_t k) const;
    /// `SegmentMaxDistance` of every segment, in order.
    GrowArray<double> SegmentMaxDistances() const;
    /// The largest `SegmentMaxDistance` (0 without segments).
    double MaxDistance() const;
    /// Per segment √(SegmentError / sample count).
    GrowArray<double> SegmentRmsErrors() const;

    /// Free knot angles in knot order, then per segment the start and end handle lengths
    /// (taken as absolute values). A shorter vector sets what it covers.
    void SetParameters(std::span<const float> parameters);
    void SetParameters(std::span<const double> parameters);

    /// The simplex's objective: user is the fitter; sets the vertex's parameters and
    /// returns the total error.
    static float Objective(void* user, const SimplexVertex& vertex);

private:
    void AddSegmentFrom(const PolylinePointArray& points, int32_t first, int32_t n);
};

/// One stretch of a stroke between corners: its prepared samples, the sample count of each
/// segment (neighbours share a sample) and the chain fitted to them.
class FitPiece {
public:
    PolylinePointArray points;
    IntArray segmentSizes{10};
    OutlineFitter fitter;

    FitPiece() = default;
    /// Runs `Prepare`.
    FitPiece(const PolylinePointArray& samples, double tolerance, double smoothingWidth);

    /// Takes the samples, makes them four times denser, smooths them over the width (none
    /// when it is 0) and fits them within the tolerance.
    void Prepare(const PolylinePointArray& samples, double tolerance, double smoothingWidth);
    /// Cuts the points into segments of `limit` samples (the rest in the last one) and fits.
    void SplitInitial(int32_t limit);
    /// Splits every segment farther than the tolerance from its samples and of 10 samples
    /// or more in two, refitting, until none is split.
    void Refine(double tolerance);
    /// One pass of `Refine`; true when a segment was split.
    bool RefineOnce(double tolerance);
    /// Builds the chain from the current sizes and fits it.
    void Refit();
    /// Moves segment boundaries one sample at a time towards the segment with the larger
    /// RMS error while the total error falls; ends on the best arrangement found.
    void Rebalance();
};

/// A fitted stroke: its pieces in stroke order; consecutive pieces share their corner sample.
class FitResult {
public:
    GrowArray<FitPiece> pieces{10};

    FitResult() = default;
    /// Runs `FitOutline`.
    FitResult(const Point2Array& points, double tolerance, double smoothingWidth);

    int32_t Count() const { return pieces.Count(); }
    const FitPiece& Piece(int32_t index) const { return pieces[index]; }
    /// Appends a copy of the piece.
    void AppendPiece(const FitPiece& piece) { pieces.Append(piece); }
    /// The prepared points of every piece, in order.
    Point2Array Points() const;
};

/// Fits a drawn stroke with chains of cubic Bezier segments: finds its corners, cuts it into
/// pieces between them and fits each piece so that no segment of 10 or more samples lies
/// farther than the tolerance from them. Samples closer than 0.01 to the previous one are
/// dropped first; fewer than six left give an empty result.
void FitOutline(FitResult& result, const Point2Array& points, double tolerance, double smoothingWidth);

/// The angle in degrees between the directions b − a and c − b (0 straight on, 180 back).
double TurnAngleDegrees(const PolylinePoint& a, const PolylinePoint& b, const PolylinePoint& c);
/// Going back from point i − 1, the first point farther than d from point i; 0 when none is.
int32_t PointBackAtDistance(const PolylinePointArray& points, int32_t i, double d);
