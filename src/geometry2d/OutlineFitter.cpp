/*
 * Fits chains of cubic Bezier segments to a sampled outline. FitOutline thins the points, cuts
 * them at corners and gives each stretch to a FitPiece, which refines the samples, divides them
 * into segment sizes and has its OutlineFitter build and optimise a chain. Segments too far from
 * their samples are halved while long enough, and the whole chain is fitted again. Segment k runs
 * between knots k and k + 1, and neighbouring segments share one sample, so their sizes overlap by
 * one. After a change of segmentSizes, Refit must run before distances or errors are read.
 */
#include "geometry2d/OutlineFitter.h"

#include <algorithm>
#include <cassert>
#include <cmath>

// Degrees per radian, as the corner test has always used it.
constexpr double kDegreesPerRadian = 57.2957786667;

static double PointDistance(const PolylinePoint& a, const PolylinePoint& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// ---------------------------------------------------------------------------------------
// OutlineFitter

void OutlineFitter::Clear() {
    knots.Resize(0);
    segments.Resize(0);
}

// Returns the knot already made for this sample, or appends one. The start of a segment thus finds
// the end knot of the segment before, which keeps the angle of the earlier chord. s must match
// exactly, so an outline that passes the same place again further along gets a separate knot.
int32_t OutlineFitter::AddKnot(const PolylinePoint& sample, const Point2& direction) {
    for (int32_t i = 0; i < knots.Count(); ++i) {
        const FitKnot& knot = knots[i];
        if (std::fabs(knot.x - sample.x) < 1e-6 && std::fabs(knot.y - sample.y) < 1e-6 && knot.s == sample.s)
            return i;
    }
    FitKnot knot;
    knot.flags = FitKnot::kMade;
    knot.x = sample.x;
    knot.y = sample.y;
    knot.s = sample.s;
    knot.angle = std::atan2(direction.y, direction.x);
    return knots.Append(knot);
}

void OutlineFitter::AddSegmentFrom(const PolylinePointArray& points, int32_t first, int32_t n) {
    assert(first >= 0 && first + n <= points.Count() && "segment beyond the points");
    if (n <= 1)
        return;
    const PolylinePoint& start = points[first];
    const PolylinePoint& end = points[first + n - 1];
    const Point2 chord{end.x - start.x, end.y - start.y};
    const int32_t a = AddKnot(start, chord);
    const int32_t b = AddKnot(end, chord);
    const double dx = knots[b].x - knots[a].x;
    const double dy = knots[b].y - knots[a].y;
    // Both handles start at a quarter of the chord: a chord of 8 gives handles of 2.
    const double handle = 0.25 * std::sqrt(dx * dx + dy * dy);

    FitSegment& segment = segments[segments.AddSlot()];
    segment.samples.Resize(0);
    segment.samples.AppendN(points.Data() + first, n);
    segment.startHandle = handle;
    segment.endHandle = handle;
}

void OutlineFitter::AddSegment(int32_t n, const PolylinePointArray& points) {
    AddSegmentFrom(points, 0, std::min(n, points.Count()));
}

void OutlineFitter::Build(const IntArray& sizes, const PolylinePointArray& points) {
    Clear();
    int32_t first = 0;
    for (int32_t n : sizes) {
        // Sizes that run past the points are cut short rather than read beyond them.
        n = std::min(n, points.Count() - first);
        if (n <= 0)
            break;
        AddSegmentFrom(points, first, n);
        // Each size counts both end samples, so the next segment starts on the last sample of this
        // one. Sizes 5 and 4 over 8 points cover samples 0 to 4 and 4 to 7.
        first += n - 1;
    }
}

BezierSegment2 OutlineFitter::SegmentBezier(int32_t k) const {
    assert(k >= 0 && k + 1 < knots.Count() && "segment k runs from knot k to knot k + 1");
    const FitKnot& from = knots[k];
    const FitKnot& to = knots[k + 1];
    const FitSegment& segment = segments[k];
    const Point2 p0{from.x, from.y};
    const Point2 p3{to.x, to.y};
    const Point2 p1{p0.x + segment.startHandle * std::cos(from.angle), p0.y + segment.startHandle * std::sin(from.angle)};
    // The end handle is laid back against the knot's angle. That angle is the direction of travel
    // on both sides of the knot, so neighbouring segments share a tangent there.
    const Point2 p2{p3.x - segment.endHandle * std::cos(to.angle), p3.y - segment.endHandle * std::sin(to.angle)};
    BezierSegment2 bezier;
    bezier.SetControlPoints(p0, p1, p2, p3);
    return bezier;
}

// Sums the squared distances between each sample and the curve point at the same fraction of s.
// With knots at s 10 and 18, a sample at s 12 is compared with the curve at 0.25.
double OutlineFitter::SegmentError(int32_t k) const {
    const double s0 = knots[k].s;
    const double s1 = knots[k + 1].s;
    // A segment without extent in s counts as no error, which also keeps the scale below from
    // dividing by zero.
    if (s0 == s1)
        return 0.0;
    const BezierSegment2 bezier = SegmentBezier(k);
    const double scale = 1.0 / (s1 - s0);
    double sum = 0.0;
    for (const PolylinePoint& sample : segments[k].samples) {
        const Point2 onCurve = bezier.Evaluate((sample.s - s0) * scale);
        const double dx = sample.x - onCurve.x;
        const double dy = sample.y - onCurve.y;
        sum += dx * dx + dy * dy;
    }
    return sum;
}

// The root of the summed squares, not divided by the number of samples; this is the value the
// optimiser lowers.
double OutlineFitter::TotalError() const {
    double sum = 0.0;
    for (int32_t k = 0; k < segments.Count(); ++k)
        sum += SegmentError(k);
    return std::sqrt(sum);
}

// Measures to the closest point of the curve, not to the point at the matching s as SegmentError
// does, so only the shape counts and not how evenly the curve is run through.
double OutlineFitter::SegmentMaxDistance(int32_t k) const {
    const BezierSegment2 bezier = SegmentBezier(k);
    double largest = 0.0;
    for (const PolylinePoint& sample : segments[k].samples) {
        double distance = 0.0;
        bezier.ClosestParameter(Point2{sample.x, sample.y}, &distance);
        largest = std::max(largest, distance);
    }
    return largest;
}

GrowArray<double> OutlineFitter::SegmentMaxDistances() const {
    GrowArray<double> distances;
    distances.Reserve(segments.Count());
    for (int32_t k = 0; k < segments.Count(); ++k)
        distances.Append(SegmentMaxDistance(k));
    return distances;
}

double OutlineFitter::MaxDistance() const {
    double largest = 0.0;
    for (int32_t k = 0; k < segments.Count(); ++k)
        largest = std::max(largest, SegmentMaxDistance(k));
    return largest;
}

GrowArray<double> OutlineFitter::SegmentRmsErrors() const {
    GrowArray<double> errors;
    errors.Reserve(segments.Count());
    for (int32_t k = 0; k < segments.Count(); ++k) {
        const int32_t n = segments[k].samples.Count();
        // Dividing by the sample count makes segments of different sizes comparable: an error of
        // 36 over 4 samples gives 3.
        errors.Append(n > 0 ? std::sqrt(SegmentError(k) / n) : 0.0);
    }
    return errors;
}

// Reads the values in the order Optimize writes them: one angle for each knot not fixed, then two
// handles for each segment. Three free knots and two segments take 3 + 4 = 7 values. A list that
// ends early leaves the remaining knots and segments unchanged.
template <typename Value>
static void SetFitterParameters(OutlineFitter& fitter, std::span<const Value> parameters) {
    size_t next = 0;
    for (FitKnot& knot : fitter.knots) {
        if (knot.flags & FitKnot::kAngleFixed)
            continue;
        if (next >= parameters.size())
            return;
        knot.angle = parameters[next++];
    }
    for (FitSegment& segment : fitter.segments) {
        if (next + 2 > parameters.size())
            return;
        // The optimiser may try negative lengths; the absolute value keeps the handle on its side
        // of the knot, so -2 acts as 2.
        segment.startHandle = std::fabs(static_cast<double>(parameters[next++]));
        segment.endHandle = std::fabs(static_cast<double>(parameters[next++]));
    }
}

void OutlineFitter::SetParameters(std::span<const float> parameters) {
    SetFitterParameters(*this, parameters);
}

void OutlineFitter::SetParameters(std::span<const double> parameters) {
    SetFitterParameters(*this, parameters);
}

// Each evaluation writes the vertex into the fitter itself, so afterwards the chain holds the
// parameters tried last. user must be the OutlineFitter being optimised.
float OutlineFitter::Objective(void* user, const SimplexVertex& vertex) {
    auto* fitter = static_cast<OutlineFitter*>(user);
    fitter->SetParameters(std::span<const float>(vertex.parameters.Data(), size_t(vertex.parameters.Count())));
    return static_cast<float>(fitter->TotalError());
}

void OutlineFitter::Optimize() {
    // The order of these entries must match SetFitterParameters, and start and steps must stay the
    // same length. Angles step by 0.1 radians, handles by 3 units of length.
    GrowArray<float> start;
    GrowArray<float> steps;
    for (const FitKnot& knot : knots) {
        if (knot.flags & FitKnot::kAngleFixed)
            continue;
        start.Append(static_cast<float>(knot.angle));
        steps.Append(0.1f);
    }
    for (const FitSegment& segment : segments) {
        start.Append(static_cast<float>(segment.startHandle));
        steps.Append(3.0f);
        start.Append(static_cast<float>(segment.endHandle));
        steps.Append(3.0f);
    }
    // The simplex's last call is at its best vertex, so the chain keeps the best parameters
    // found and the next run starts from them.
    DownhillSimplex simplex(this, &OutlineFitter::Objective, std::span<const float>(start.Data(), size_t(start.Count())),
                            std::span<const float>(steps.Data(), size_t(steps.Count())));
    simplex.Minimize(1e-5f, 50000);
}

// Restarts the optimiser from its own result for as long as a run cuts the error by more than a
// tenth. Errors of 10, 8 and 7.5 stop after the third run, as 7.5 is not below 0.9 * 8 = 7.2.
void OutlineFitter::Fit() {
    Optimize();
    double before = TotalError();
    if (before == 0.0)
        return;
    Optimize();
    double after = TotalError();
    while (after < 0.9 * before) {
        Optimize();
        before = after;
        after = TotalError();
    }
}

// ---------------------------------------------------------------------------------------
// FitPiece

FitPiece::FitPiece(const PolylinePointArray& samples, double tolerance, double smoothingWidth) {
    Prepare(samples, tolerance, smoothingWidth);
}

void FitPiece::Prepare(const PolylinePointArray& samples, double tolerance, double smoothingWidth) {
    points = samples.CurveRefine().CurveRefine();
    if (smoothingWidth != 0.0)
        points = points.WindowSmooth(smoothingWidth);
    // The points must be final by here, because the segment sizes count samples in them.
    SplitInitial(500);
    Refine(tolerance);
}

void FitPiece::SplitInitial(int32_t limit) {
    // Each full segment advances by limit - 1 samples; a limit below 2 would never advance.
    limit = std::max(limit, int32_t{2});
    int32_t n = points.Count();
    segmentSizes.Resize(0);
    // With a limit of 500, 1200 samples become 500, 500 and 202; the sum is 1202 because two
    // joints are counted twice. The margin of 2 keeps a short rest in the last segment, so a rest
    // split off has at least 4 samples.
    while (n > limit + 2) {
        segmentSizes.Append(limit);
        n = n - limit + 1;
    }
    if (n != 0)
        segmentSizes.Append(n);
    Refit();
}

void FitPiece::Refit() {
    fitter.Build(segmentSizes, points);
    fitter.Fit();
}

bool FitPiece::RefineOnce(double tolerance) {
    // Taken before the sizes change, so all segments are judged by the same fit.
    const GrowArray<double> distances = fitter.SegmentMaxDistances();
    IntArray sizes(10);
    bool split = false;
    for (int32_t k = 0; k < segmentSizes.Count(); ++k) {
        const int32_t n = segmentSizes[k];
        // Segments cut short by Build (none in practice) have no distance and stay as they are.
        const double distance = k < distances.Count() ? distances[k] : 0.0;
        // Only segments of 10 or more samples are split. The halves share the middle sample: 11
        // becomes 6 and 6, 10 becomes 6 and 5, so neither half has fewer than 5.
        if (distance > tolerance && n / 2 > 4) {
            sizes.Append(n / 2 + 1);
            sizes.Append(n - n / 2);
            split = true;
        } else {
            sizes.Append(n);
        }
    }
    if (!split)
        return false;
    segmentSizes.Assign(sizes);
    Refit();
    return true;
}

// Ends even when the tolerance cannot be met, since each split shortens a segment and those of 9
// or fewer samples are left alone.
void FitPiece::Refine(double tolerance) {
    while (RefineOnce(tolerance)) {
    }
}

// Moves joints one sample at a time from the segment with the larger RMS error to its neighbour,
// then refits. Errors 0.8 and 0.3 turn sizes 20 and 12 into 19 and 13. The sum of the sizes is
// unchanged, so the chain still covers the same points, and a segment gives up a sample only while
// at least 5 remain.
void FitPiece::Rebalance() {
    IntArray bestSizes(segmentSizes);
    double bestError = fitter.TotalError();
    for (;;) {
        const GrowArray<double> rms = fitter.SegmentRmsErrors();
        bool moved = false;
        for (int32_t k = 0; k + 1 < segmentSizes.Count() && k + 1 < rms.Count(); ++k) {
            if (rms[k] > rms[k + 1] && segmentSizes[k] - 1 > 4) {
                --segmentSizes[k];
                ++segmentSizes[k + 1];
                moved = true;
            } else if (rms[k + 1] > rms[k] && segmentSizes[k + 1] - 1 > 4) {
                ++segmentSizes[k];
                --segmentSizes[k + 1];
                moved = true;
            }
        }
        if (!moved)
            return;
        Refit();
        const double error = fitter.TotalError();
        // Only a strictly smaller error is accepted, which also ends the loop. Otherwise the best
        // sizes return and need a refit, because the fitter still holds the chain of the rejected
        // ones.
        if (!(error < bestError)) {
            segmentSizes.Assign(bestSizes);
            Refit();
            return;
        }
        bestSizes.Assign(segmentSizes);
        bestError = error;
    }
}

// ---------------------------------------------------------------------------------------
// FitResult and the stroke fitting

FitResult::FitResult(const Point2Array& points, double tolerance, double smoothingWidth) {
    FitOutline(*this, points, tolerance, smoothingWidth);
}

// Returns the samples the pieces were fitted to, refined and possibly smoothed, not the points
// first passed in.
Point2Array FitResult::Points() const {
    Point2Array out;
    for (const FitPiece& piece : pieces) {
        for (const PolylinePoint& point : piece.points)
            out.Append(Point2{point.x, point.y});
    }
    return out;
}

// The change of direction at b: 0 straight on, 180 straight back. Points (0, 0), (1, 0), (1, 1)
// give a dot product of 0 and so 90. Left and right turns are not told apart.
double TurnAngleDegrees(const PolylinePoint& a, const PolylinePoint& b, const PolylinePoint& c) {
    double ux = b.x - a.x;
    double uy = b.y - a.y;
    double vx = c.x - b.x;
    double vy = c.y - b.y;
    // A zero vector stays unnormalised, so its dot product is 0 (a right angle).
    const double lengthU = std::sqrt(ux * ux + uy * uy);
    if (lengthU > 0.0) {
        ux /= lengthU;
        uy /= lengthU;
    }
    const double lengthV = std::sqrt(vx * vx + vy * vy);
    if (lengthV > 0.0) {
        vx /= lengthV;
        vy /= lengthV;
    }
    // Rounding can push the dot product of two unit vectors just past 1.
    const double dot = std::clamp(ux * vx + uy * vy, -1.0, 1.0);
    return std::acos(dot) * kDegreesPerRadian;
}

// Walks back from sample i to the nearest index more than d away in a straight line. 0 is also the
// answer when no sample is that far or i is out of range.
int32_t PointBackAtDistance(const PolylinePointArray& points, int32_t i, double d) {
    if (i <= 0 || i >= points.Count())
        return 0;
    for (int32_t k = i - 1; k >= 0; --k) {
        if (PointDistance(points[k], points[i]) > d)
            return k;
    }
    return 0;
}

/// The corner that ends the piece starting at sample `first`, or -1 when it runs to the
/// last sample. A corner turns by more than 60 degrees over five samples either side; of a
/// run of such samples, the one turning most over two samples wins, provided its turn is
/// not much gentler than the wide one (a noisy bend, not a corner).
static int32_t FindCorner(const PolylinePointArray& samples, int32_t first) {
    const int32_t last = samples.Count() - 1;
    int32_t candidate = -1;
    double best = -1e20;
    // The bounds keep samples i - 5 and i + 5 within the piece, so a corner lies at least five
    // samples after first.
    for (int32_t i = first + 5; i < last - 5; ++i) {
        const double wide = TurnAngleDegrees(samples[i - 5], samples[i], samples[i + 5]);
        if (wide > 60.0) {
            const double narrow = TurnAngleDegrees(samples[i - 2], samples[i], samples[i + 2]);
            // With a wide turn of 90, a narrow turn of 85 qualifies and one of 70 does not.
            if (narrow - wide > -10.0 && narrow > best) {
                candidate = i;
                best = narrow;
            }
        } else if (candidate >= 0) {
            return candidate;
        }
    }
    return -1;
}

void FitOutline(FitResult& result, const Point2Array& points, double tolerance, double smoothingWidth) {
    result.pieces.Resize(0);
    const PolylinePointArray samples = PolylinePointArray::DecimateByDistance(points, 0.01);
    // Too few samples leave the result without pieces, the earlier ones having been removed above.
    if (samples.Count() < 6)
        return;
    const int32_t last = samples.Count() - 1;
    int32_t first = 0;
    for (;;) {
        const int32_t corner = FindCorner(samples, first);
        const int32_t end = corner >= 0 ? corner : last;
        FitPiece& piece = result.pieces[result.pieces.AddSlot()];
        piece.Prepare(samples.SubPolyline(first, end), tolerance, smoothingWidth);
        if (corner < 0)
            return;
        // The corner sample starts the next piece. Each piece has its own fitter, so no tangent is
        // shared across the corner and it can stay sharp.
        first = corner;
    }
}
