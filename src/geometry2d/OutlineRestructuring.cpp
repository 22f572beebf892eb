/*
 * Restructures outlines as whole lists of curves: transforming them, splitting a curve, starting
 * or cutting the list at a gap, dropping tiny end curves and tidying imported data. The gap
 * searches walk the list in order and compare each curve's first anchor with the last anchor
 * before it. A transform edits the points of custom outlines only; other shapes have their
 * parameters changed and their curves regenerated. The profile methods at the end apply the
 * outline methods to a whole set.
 */
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/InputProfile2.h"

#include "foundation/Matrix4.h"
#include "foundation/MatrixDecompose.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <utility>

// Imported curves whose ends lie closer than this are made to meet.
static constexpr double kImportGap = 0.1;
// A pen stub is two points closer than the square root of this.
static constexpr double kStubSquared = 0.001;

// Equality is exact, so ends a rounding error apart count as a gap, and a missing anchor never
// meets anything.
static bool Meet(const CurvePoint* a, const Point2& b) { return a && a->x == b.x && a->y == b.y; }

// A custom outline takes the full matrix into its points. Other shapes are described by position,
// size and rotAngle, so scale and angle are first split out of the matrix. The angle is added
// before any negation: 30 plus 15 becomes -45.
void CompositeCurve2::ApplyTransform(const Matrix4& m, bool addRotation, bool negateRotation) {
    Point3 scale;
    Matrix4 rotation;
    SplitScaleRotation(m, scale, rotation);
    double rotationX = 0.0;
    double rotationY = 0.0;
    double rotationZ = 0.0;
    rotation.ToEulerAngles(rotationX, rotationY, rotationZ, "xyz");
    if (shapeType == CUSTOM) {
        for (Curve2& curve : curves) curve.ApplyMatrix(m);
        if (addRotation) rotAngle += rotationZ;
        return;
    }
    TransformPoint2(shapeX, shapeY, m, shapeX, shapeY);
    shapeWidth *= scale.x;
    shapeHeight *= scale.y;
    if (addRotation) rotAngle += rotationZ;
    if (negateRotation) rotAngle = -rotAngle;
    RebuildShape();
}

bool CompositeCurve2::SplitCurveAtPoint(const Point2& p, const Point2& low, const Point2& high,
                                        bool exactHandles, bool returnSecond, CurvePoint*& outAnchor,
                                        bool brokenHandles) {
    outAnchor = nullptr;
    for (int32_t i = 0; i < curves.Count(); ++i) {
        Curve2 first;
        Curve2 second;
        if (!curves[i].SplitAtPick(p, low, high, exactHandles, first, second, brokenHandles)) continue;
        curves[i] = first;
        curves.InsertAfter(i, second);
        UpdateAttachments();
        // Taken after the list and attachments are updated, because this pointer goes into the
        // list itself and a later insertion can leave it dangling.
        outAnchor = returnSecond ? &curves[i + 1].PointAt(0) : curves[i].LastPoint();
        return true;
    }
    return false;
}

/// Moves curves 0 .. count - 1 of the list, in order, to its end.
static void RotateFront(Curve2Array& list, int32_t count) {
    Curve2Array rotated(list.Count() > 0 ? list.Count() : 2);
    for (int32_t i = count; i < list.Count(); ++i) rotated.Append(list[i]);
    for (int32_t i = 0; i < count; ++i) rotated.Append(list[i]);
    list = std::move(rotated);
}

// At a second gap the list is rotated only if its end meets its start: A B | C D | E becomes C D E
// A B, which leaves one gap. With exactly one gap, A | B C becomes B C A. Without a gap the result
// is false.
bool CompositeCurve2::StartAtBreak() {
    Point2 remembered = {0.0, 0.0};
    int32_t breaks = 0;
    int32_t firstBreak = -1;
    for (int32_t i = 0; i < curves.Count(); ++i) {
        Curve2& curve = curves[i];
        if (i > 0 && !Meet(curve.FirstAnchor(), remembered)) {
            ++breaks;
            if (firstBreak < 0) firstBreak = i;
            if (breaks == 2) {
                const CurvePoint* first = curves[0].FirstAnchor();
                const CurvePoint* last = curves.Last().LastAnchor();
                if (!first || !Meet(last, first->XY())) return false;
                RotateFront(curves, firstBreak);
                UpdateAttachments();
                return true;
            }
        }
        if (const CurvePoint* last = curve.LastAnchor()) remembered = last->XY();
    }
    if (breaks == 1 && firstBreak > 0) {
        RotateFront(curves, firstBreak);
        return true;
    }
    return false;
}

bool CompositeCurve2::SplitAtBreak(CompositeCurve2& other) {
    assert(&other != this && "an outline cannot take its own curves");
    // Cleared before the search, so a false result leaves the other outline empty.
    other.ClearCurves();
    Point2 remembered = {0.0, 0.0};
    for (int32_t i = 0; i < curves.Count(); ++i) {
        Curve2& curve = curves[i];
        if (i > 0 && !Meet(curve.FirstAnchor(), remembered)) {
            for (int32_t k = i; k < curves.Count(); ++k) other.curves.Append(curves[k]);
            RemoveCurvesAt(curves, i, curves.Count() - i, false);
            return true;
        }
        if (const CurvePoint* last = curve.LastAnchor()) remembered = last->XY();
    }
    return false;
}

bool CompositeCurve2::RemoveStubCurves() {
    if (curves.IsEmpty() || curves[0].type != Curve2::Bezier) return false;
    auto isStub = [](const Curve2& curve) {
        if (curve.PointCount() != 2) return false;
        const double dx = curve.PointAt(1).x - curve.PointAt(0).x;
        const double dy = curve.PointAt(1).y - curve.PointAt(0).y;
        return dx * dx + dy * dy < kStubSquared;
    };
    // Both ends are judged before either is removed. With a single stub both flags are set, and
    // the emptiness test below prevents a second removal.
    const bool firstStub = isStub(curves[0]);
    const bool lastStub = isStub(curves.Last());
    bool removed = false;
    if (firstStub) {
        curves.RemoveAt(0);
        removed = true;
    }
    if (!curves.IsEmpty() && lastStub) {
        curves.RemoveLast();
        removed = true;
    }
    return removed;
}

void CompositeCurve2::AppendCurvesOf(const CompositeCurve2& source, double dx, double dy) {
    // Appending may move the list, so an outline appended to itself reads from a copy.
    const Curve2Array copy = source.curves;
    for (const Curve2& curve : copy) {
        Curve2 moved;
        moved.AssignTranslated(curve, dx, dy);
        curves.Append(moved);
    }
}

void CompositeCurve2::CleanUpImported() {
    // Runs backwards so that a removal shifts only curves already visited.
    for (int32_t i = curves.Count() - 1; i >= 0; --i) {
        int32_t removed = 0;
        curves[i].DropShortSegments(removed);
        if (removed >= 1 && curves[i].type == Curve2::Empty) curves.RemoveAt(i);
    }
    const int32_t count = curves.Count();
    // Each end is pulled onto the next curve's start, the last curve wrapping to the first. A
    // single curve is its own neighbour, so an end 0.06 and 0.07 off its start, about 0.092 away,
    // closes exactly.
    for (int32_t i = count - 1; i >= 0; --i) {
        Curve2& curve = curves[i];
        const Curve2& next = curves[i + 1 < count ? i + 1 : 0];
        if (curve.PointCount() == 0 || next.PointCount() == 0) continue;
        CurvePoint* last = curve.LastPoint();
        const CurvePoint& start = next.PointAt(0);
        const double dx = start.x - last->x;
        const double dy = start.y - last->y;
        if (std::sqrt(dx * dx + dy * dy) < kImportGap) {
            last->x = start.x;
            last->y = start.y;
        }
    }
    if (curves.Count() == 0)
        curves.Clear();
    else
        curves.Reserve(curves.Count());
}

void InputProfile2::ApplyMatrix(const Matrix4& m, bool addRotation, bool negateRotation) {
    for (CompositeCurve2& outline : outlines) outline.ApplyTransform(m, addRotation, negateRotation);
}

void InputProfile2::AppendTranslated(const InputProfile2& other, double dx, double dy) {
    // Read once, so a profile appended to itself stops at its original outlines.
    const int32_t count = other.outlines.Count();
    for (int32_t k = 0; k < count; ++k) {
        const int32_t slot = outlines.AddSlot();
        // A reused slot may still hold an earlier outline's curves; start it afresh so
        // that only the appended curves end up in it.
        outlines[slot] = CompositeCurve2();
        outlines[slot].AppendCurvesOf(other.outlines[k], dx, dy);
    }
}
