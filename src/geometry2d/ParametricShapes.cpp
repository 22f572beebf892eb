/*
 * Generates the curves of the parametric shapes and maps their parameters to slider values.
 * RebuildShape picks a generator by shapeType, runs it on a scratch outline around the origin,
 * then rotates and moves the points and hands them to the real outline. Each generator clears its
 * outline, appends curves in drawing order and refreshes the attachments once at the end. The
 * slider methods only read and write p1 to p4, so new values show after the next RebuildShape.
 */
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"

#include "foundation/ByteString.h"
#include "foundation/Matrix4.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

// Bezier quarter-circle handle length as a fraction of the radius.
static constexpr double kCircleHandle = 0.55228474983;
// Pi is rounded here, so 360 degrees does not land exactly on 0 degrees; the polygon and star
// reuse vertex 0 to close.
static constexpr double kDegToRad = 3.1415927 / 180.0;
// Counts below these have no outline (the angular step divides by the count).
static constexpr int32_t kMinPolygonSides = 3;
static constexpr int32_t kMinStarPoints = 3;
static constexpr int32_t kMinGearTeeth = 1;
// Counts stored in scene text are doubles; anything beyond this many sides is no
// outline a user can mean, and converting a huge double to an integer is undefined.
static constexpr double kMaxShapeCount = 10000.0;

namespace {

/// One point of a generated curve: an anchor, or a handle (HANDLE_FIXED).
struct ShapePoint {
    double x;
    double y;
    bool handle;
};

ShapePoint A(double x, double y) { return {x, y, false}; }
ShapePoint H(double x, double y) { return {x, y, true}; }
ShapePoint A(const Point2& p) { return {p.x, p.y, false}; }
ShapePoint H(const Point2& p) { return {p.x, p.y, true}; }

/// Points of the polygon, star and gear laid out on circles of radius q (fractions of
/// h / 2), stretched horizontally to the width: R(t, x, y) and P(t, q).
class RadialFrame {
public:
    // A radius of h / 2 must reach w / 2 sideways. Zero height gives 0 instead of a division by
    // zero.
    RadialFrame(double width, double height) : stretch(height != 0.0 ? width / height : 0.0) {}

    // Turns the point first and stretches it afterwards, so circles become ellipses. Angle 0
    // points to positive y and angles grow counter-clockwise: with w 200 and h 100, P(90, 50) is
    // (-100, 0).
    Point2 R(double degrees, double x, double y) const {
        const double t = degrees * kDegToRad;
        const double c = std::cos(t);
        const double s = std::sin(t);
        return {(x * c - y * s) * stretch, x * s + y * c};
    }
    Point2 P(double degrees, double q) const { return R(degrees, 0.0, q); }

private:
    double stretch;
};

}  // namespace

static void AppendShapeCurve(CompositeCurve2& outline, int16_t type,
                             std::initializer_list<ShapePoint> points) {
    Curve2 curve;
    curve.type = type;
    for (const ShapePoint& p : points) {
        CurvePoint point = CurvePoint::FromPoint({p.x, p.y});
        if (p.handle) point.pType = CurvePoint::HANDLE_FIXED;
        curve.points.Append(point);
    }
    outline.curves.Append(curve);
}

void CompositeCurve2::MakeArch(double w, double h) {
    ClearCurves();
    // The tall form stands on the y axis and bulges sideways: with w 40 and h 90 its controls are
    // (40, 30) and (40, 60), and the curve reaches x = 30. Equal sides take the wide form.
    if (h > w)
        AppendShapeCurve(*this, Curve2::Bezier,
                         {A(0, 0), H(w, h * 0.3333333333), H(w, h * 0.6666666667), A(0, h)});
    else
        AppendShapeCurve(*this, Curve2::Bezier,
                         {A(-w / 2, 0), A(w * -0.16666667, h), A(w * 0.16666667, h), A(w / 2, 0)});
    UpdateAttachments();
}

void CompositeCurve2::MakeLine(double w, double h, bool bezier) {
    ClearCurves();
    // Only an exact zero width with a positive height makes the line vertical; otherwise h is
    // ignored. A vertical Bezier line of h 60 has its points at y = -30, -10, 10 and 30.
    const bool vertical = w == 0.0 && h > 0.0;
    if (!bezier) {
        if (vertical)
            AppendShapeCurve(*this, Curve2::Linear, {A(0, -h / 2), A(0, h / 2)});
        else
            AppendShapeCurve(*this, Curve2::Linear, {A(-w / 2, 0), A(w / 2, 0)});
    } else if (vertical) {
        AppendShapeCurve(*this, Curve2::Bezier,
                         {A(0, -h / 2), H(0, h * -0.16666667), H(0, h * 0.16666667), A(0, h / 2)});
    } else {
        AppendShapeCurve(*this, Curve2::Bezier,
                         {A(-w / 2, 0), A(w * -0.16666667, 0), A(w * 0.16666667, 0), A(w / 2, 0)});
    }
    UpdateAttachments();
}

void CompositeCurve2::MakeRectangle(double w, double h) {
    ClearCurves();
    AppendShapeCurve(
        *this, Curve2::Linear,
        {A(-w / 2, -h / 2), A(-w / 2, h / 2), A(w / 2, h / 2), A(w / 2, -h / 2), A(-w / 2, -h / 2)});
    UpdateAttachments();
}

void CompositeCurve2::MakeRoundRectangle(double w, double h, double roundness) {
    const double aw = std::fabs(w);
    const double ah = std::fabs(h);
    // The radius is a fraction of the longer side, capped at half the shorter one so that corners
    // cannot overlap. For 200 by 100, roundness 0.1 gives 20, and 0.3 gives 60, capped to 50.
    double r = std::max(aw, ah) * roundness;
    if (r > std::min(aw, ah) * 0.5) r = std::min(aw, ah) * 0.5;
    if (!(r > 0.0)) {
        MakeRectangle(aw, ah);
        return;
    }
    ClearCurves();
    // Half the length of each straight side, and so also where the corner arcs begin: 200 by 100
    // with radius 20 gives hx 80 and hy 30.
    const double hx = (aw - 2 * r) * 0.5;
    const double hy = (ah - 2 * r) * 0.5;
    const double k = r * kCircleHandle;
    const double L = -aw / 2;
    const double Rt = aw / 2;
    const double T = ah / 2;
    const double B = -ah / 2;
    AppendShapeCurve(*this, Curve2::Bezier, {A(L, hy), H(L, hy + k), H(-hx - k, T), A(-hx, T)});
    // A side of zero length is left out and the arcs beside it meet directly; a fully rounded
    // square is four arcs.
    if (hx > 0) AppendShapeCurve(*this, Curve2::Linear, {A(-hx, T), A(hx, T)});
    AppendShapeCurve(*this, Curve2::Bezier, {A(hx, T), H(hx + k, T), H(Rt, hy + k), A(Rt, hy)});
    if (hy > 0) AppendShapeCurve(*this, Curve2::Linear, {A(Rt, hy), A(Rt, -hy)});
    AppendShapeCurve(*this, Curve2::Bezier, {A(Rt, -hy), H(Rt, -hy - k), H(hx + k, B), A(hx, B)});
    if (hx > 0) AppendShapeCurve(*this, Curve2::Linear, {A(hx, B), A(-hx, B)});
    AppendShapeCurve(*this, Curve2::Bezier, {A(-hx, B), H(-hx - k, B), H(L, -hy - k), A(L, -hy)});
    if (hy > 0) AppendShapeCurve(*this, Curve2::Linear, {A(L, -hy), A(L, hy)});
    UpdateAttachments();
}

void CompositeCurve2::MakeEllipse(double w, double h) {
    ClearCurves();
    const double rx = w / 2;
    const double ry = h / 2;
    // Handles scale separately on each axis, so the four quarter arcs fit unequal sides. With rx
    // 50, kx is about 27.6.
    const double kx = rx * kCircleHandle;
    const double ky = ry * kCircleHandle;
    AppendShapeCurve(*this, Curve2::Bezier, {A(0, ry), H(kx, ry), H(rx, ky), A(rx, 0)});
    AppendShapeCurve(*this, Curve2::Bezier, {A(rx, 0), H(rx, -ky), H(kx, -ry), A(0, -ry)});
    AppendShapeCurve(*this, Curve2::Bezier, {A(0, -ry), H(-kx, -ry), H(-rx, -ky), A(-rx, 0)});
    AppendShapeCurve(*this, Curve2::Bezier, {A(-rx, 0), H(-rx, ky), H(-kx, ry), A(0, ry)});
    UpdateAttachments();
}

void CompositeCurve2::MakeTriangle(double w, double h) {
    ClearCurves();
    AppendShapeCurve(*this, Curve2::Linear, {A(0, h / 2), A(w / 2, -h / 2), A(-w / 2, -h / 2), A(0, h / 2)});
    UpdateAttachments();
}

void CompositeCurve2::MakePolygon(double w, double h, int32_t sides) {
    ClearCurves();
    const int32_t n = std::max(sides, kMinPolygonSides);
    const RadialFrame frame(w, h);
    const double step = 360.0 / n;
    // Even counts turn by half a step to rest on a flat side: four sides have corners at 45, 135,
    // 225 and 315 degrees. Odd counts start with a corner at the top.
    const double offset = n % 2 == 0 ? step * 0.5 : 0.0;
    Curve2 curve;
    curve.type = Curve2::Linear;
    curve.points.Reserve(n + 1);
    for (int32_t i = 0; i <= n; ++i) {
        // Index n goes back to corner 0, so the closing point equals the first one bit for bit.
        const int32_t j = i == n ? 0 : i;
        curve.points.Append(CurvePoint::FromPoint(frame.P(j * step + offset, h / 2)));
    }
    curves.Append(curve);
    UpdateAttachments();
}

void CompositeCurve2::MakeStar(double w, double h, int32_t points, double valley, double tipRoundness,
                               double valleyRoundness) {
    ClearCurves();
    const int32_t n = std::max(points, kMinStarPoints);
    const int32_t m = 2 * n;
    const RadialFrame frame(w, h);
    const double tipRadius = h * 0.5;
    // For a valley of 0 to 1 the inner radius runs from 0.98 down to 0.08 of the tip radius, so it
    // reaches neither the tips nor the centre. With h 100 and valley 0.5 it is 26.5.
    const double valleyRadius = h * (1.0 - (valley * 0.9 + 0.02)) * 0.5;
    auto angleOf = [m](int32_t j) { return j * 360.0 / m; };
    auto radiusOf = [&](int32_t j) { return j % 2 == 0 ? tipRadius : valleyRadius; };
    auto vertex = [&](int32_t j) { return frame.P(angleOf(j), radiusOf(j)); };
    // Both handles lie on the tangent of the vertex's circle, (h/2) × roundness away.
    auto handleOffset = [&](int32_t j) { return (h / 2) * (j % 2 == 0 ? tipRoundness : valleyRoundness); };
    // In the unrotated frame the vertex is straight up and the path travels towards negative x, so
    // the arriving handle sits at positive x and the departing one at negative x.
    auto incoming = [&](int32_t j) { return frame.R(angleOf(j), handleOffset(j), radiusOf(j)); };
    auto outgoing = [&](int32_t j) { return frame.R(angleOf(j), -handleOffset(j), radiusOf(j)); };

    // Without rounding one closed Linear curve is enough. If either roundness is positive, every
    // side becomes its own Bezier curve, and a roundness of 0 leaves those handles on their
    // vertices.
    if (tipRoundness <= 0.0 && valleyRoundness <= 0.0) {
        Curve2 curve;
        curve.type = Curve2::Linear;
        curve.points.Reserve(m + 1);
        for (int32_t j = 0; j <= m; ++j) curve.points.Append(CurvePoint::FromPoint(vertex(j == m ? 0 : j)));
        curves.Append(curve);
    } else {
        curves.Reserve(m);
        for (int32_t j = 0; j < m; ++j) {
            const int32_t next = j + 1 == m ? 0 : j + 1;
            AppendShapeCurve(*this, Curve2::Bezier,
                             {A(vertex(j)), H(outgoing(j)), H(incoming(next)), A(vertex(next))});
        }
    }
    UpdateAttachments();
}

void CompositeCurve2::MakePlus(double w, double h, double ht, double vt, double ho, double vo) {
    ClearCurves();
    // For inputs of 0 to 1 the margin beside the bar runs from 0.01 to 0.49 of the size, so a
    // larger ht makes a thinner bar that never quite vanishes.
    const double a = (ht * 0.96 + 0.02) * 0.5;
    const double b = (vt * 0.96 + 0.02) * 0.5;
    // Scaled by the margin, so the bar can reach an edge but not pass it. With w 100 and ht 0.5,
    // ho 0.5 gives x1 -25 and x2 25, and ho 1 gives 0 and 50.
    const double dx = (ho - 0.5) * 2 * a;
    const double dy = (vo - 0.5) * 2 * b;
    const double x1 = (dx + a) * w - w / 2;
    const double x2 = (dx + (1 - a)) * w - w / 2;
    const double y1 = (dy + b) * h - h / 2;
    const double y2 = (dy + (1 - b)) * h - h / 2;
    AppendShapeCurve(
        *this, Curve2::Linear,
        {A(x1, -h / 2), A(x2, -h / 2), A(x2, y1), A(w / 2, y1), A(w / 2, y2), A(x2, y2), A(x2, h / 2),
         A(x1, h / 2), A(x1, y2), A(-w / 2, y2), A(-w / 2, y1), A(x1, y1), A(x1, -h / 2)});
    UpdateAttachments();
}

void CompositeCurve2::MakeGear(double w, double h, int32_t teeth, double ot, double it, double vd) {
    ClearCurves();
    const int32_t n = std::max(teeth, kMinGearTeeth);
    const RadialFrame frame(w, h);
    const double step = 360.0 / n;
    // Angles in degrees. With 8 teeth the step is 45; ot and it of 0.5 give a tip up to 11.25
    // either side of the tooth centre and a valley from 11.25 to 33.75.
    const double tipHalf = step * 0.5 * ot;
    const double halfStep = 180.0 / n;
    const double valleyHalf = (1.0 - it) * step * 0.5;
    const double outer = h * 0.5;
    const double inner = (1.0 - vd) * outer;
    const double tipHandle = tipHalf * 0.3333333333;
    const double valleyHandle = valleyHalf * 0.3333333333;
    // Each round draws tip arc, falling flank, valley arc and rising flank, which ends where the
    // next tip begins. An arc of zero width, from ot 0 or it 1, is left out.
    for (int32_t i = 0; i < n; ++i) {
        const double c = i * step;
        const double d = c + halfStep;
        if (ot > 0.0)
            AppendShapeCurve(*this, Curve2::Bezier,
                             {A(frame.P(c - tipHalf, outer)), H(frame.P(c - tipHandle, outer)),
                              H(frame.P(c + tipHandle, outer)), A(frame.P(c + tipHalf, outer))});
        AppendShapeCurve(*this, Curve2::Linear,
                         {A(frame.P(c + tipHalf, outer)), A(frame.P(d - valleyHalf, inner))});
        if (it < 1.0)
            AppendShapeCurve(*this, Curve2::Bezier,
                             {A(frame.P(d - valleyHalf, inner)), H(frame.P(d - valleyHandle, inner)),
                              H(frame.P(d + valleyHandle, inner)), A(frame.P(d + valleyHalf, inner))});
        Point2 flankEnd = frame.P((i + 1) * step - tipHalf, outer);
        // Without tip arcs the outline closes on its first point; take it exactly so no
        // rounding leaves the gear open.
        if (i == n - 1 && ot == 0.0) flankEnd = curves[0].PointAt(0).XY();
        AppendShapeCurve(*this, Curve2::Linear, {A(frame.P(d + valleyHalf, inner)), A(flankEnd)});
    }
    UpdateAttachments();
}

/// A count stored as a double, truncated toward zero into the generators' range.
static int32_t ShapeCount(double value, int32_t minimum) {
    // Written as a negated comparison so that NaN also yields the minimum. Further on, 7.9 becomes
    // 7 and 20000 becomes 10000.
    if (!(value >= minimum)) return minimum;
    if (value > kMaxShapeCount) return static_cast<int32_t>(kMaxShapeCount);
    return static_cast<int32_t>(value);
}

void CompositeCurve2::RebuildShape() {
    // The generators clear the outline they run on, so a scratch one is used and the real curves
    // are replaced in one step. A custom outline has no case below and would become a rectangle.
    CompositeCurve2 scratch;
    const double w = shapeWidth;
    const double h = shapeHeight;
    if (w > 0.0 && h > 0.0) {
        switch (shapeType) {
            case ROUND_RECT:
                scratch.MakeRoundRectangle(w, h, p1);
                break;
            case CIRCLE:
            case ELLIPSE:
                scratch.MakeEllipse(w, h);
                break;
            case POLY:
                scratch.MakePolygon(w, h, ShapeCount(p1, kMinPolygonSides));
                break;
            case STAR:
                scratch.MakeStar(w, h, ShapeCount(p1, kMinStarPoints), p2, p3, p4);
                break;
            case PLUS:
                scratch.MakePlus(w, h, p1, p2, p3, p4);
                break;
            case GEAR:
                scratch.MakeGear(w, h, ShapeCount(p1, kMinGearTeeth), p2, p3, p4);
                break;
            default:
                scratch.MakeRectangle(w, h);
                break;
        }
    } else {
        scratch.curves.Append(Curve2());
    }

    // The shape is built around the origin, so it turns about its own centre first and the
    // translation then puts that centre at shapeX, shapeY.
    Matrix4 rotation;
    rotation.SetEulerRotation(0.0, 0.0, rotAngle, nullptr);
    Matrix4 translation;
    translation.SetTranslation(shapeX, shapeY, 0.0);
    Matrix4 placement;
    MultiplyMatrix4(placement, rotation, translation);
    for (Curve2& curve : scratch.curves) {
        for (CurvePoint& point : curve.points) TransformPoint2(point.x, point.y, placement, point.x, point.y);
    }
    curves.Assign(scratch.curves);
}

void CompositeCurve2::GetShapeSliders(double& value1, ByteString& label1, double& value2, ByteString& label2,
                                      double& value3, ByteString& label3, double& value4,
                                      ByteString& label4) const {
    // -1 marks a slider the shape does not use; its label is left as the caller passed it.
    value1 = value2 = value3 = value4 = -1.0;
    switch (shapeType) {
        case ROUND_RECT:
            value1 = p1 * 2;
            label1.AssignCString("Roundness");
            break;
        case POLY:
            // Slider 0 to 1 stands for 3 to 18 sides: p1 of 6 gives 0.2, and SetShapeSliders turns
            // 0.2 back into 6.
            value1 = (p1 - 3) / 15;
            label1.AssignCString("Number of Sides");
            break;
        case STAR:
            value1 = (p1 - 3) / 35;
            label1.AssignCString("Number of Sides");
            // Star sliders are not in parameter order: 2, 3 and 4 carry p3, p4 and p2, and
            // SetShapeSliders must keep the same mapping.
            value2 = p3;
            label2.AssignCString("Tip Roundness");
            value3 = p4;
            label3.AssignCString("Valley Roundness");
            value4 = p2;
            label4.AssignCString("Valley Depth");
            break;
        case PLUS:
            value1 = 1 - p1;
            label1.AssignCString("Horizontal Thickness");
            value2 = 1 - p2;
            label2.AssignCString("Vertical Thickness");
            value3 = p3;
            label3.AssignCString("Horizontal Offset");
            value4 = p4;
            label4.AssignCString("Vertical Offset");
            break;
        case GEAR:
            value1 = (p1 - 2) / 35;
            label1.AssignCString("Number of Teeth");
            value2 = p2;
            label2.AssignCString("Tip Width");
            value3 = p3;
            label3.AssignCString("Valley Width");
            value4 = p4;
            label4.AssignCString("Valley Depth");
            break;
        default:
            break;
    }
}

// Inverts GetShapeSliders, with -1 leaving a parameter alone. Counts are stored unrounded: polygon
// slider 0.25 gives 6.75, which ShapeCount later cuts to 6.
void CompositeCurve2::SetShapeSliders(double value1, double value2, double value3, double value4) {
    auto given = [](double v) { return v != -1.0; };
    switch (shapeType) {
        case ROUND_RECT:
            if (given(value1)) p1 = value1 * 0.5;
            break;
        case POLY:
            if (given(value1)) p1 = value1 * 15 + 3;
            break;
        case STAR:
            if (given(value1)) p1 = value1 * 35 + 3;
            if (given(value2)) p3 = value2;
            if (given(value3)) p4 = value3;
            if (given(value4)) p2 = value4;
            break;
        case PLUS:
            if (given(value1)) p1 = 1 - value1;
            if (given(value2)) p2 = 1 - value2;
            if (given(value3)) p3 = value3;
            if (given(value4)) p4 = value4;
            break;
        case GEAR:
            if (given(value1)) p1 = value1 * 35 + 2;
            if (given(value2)) p2 = value2;
            if (given(value3)) p3 = value3;
            if (given(value4)) p4 = value4;
            break;
        default:
            break;
    }
}
