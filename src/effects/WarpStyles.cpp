// The per-vertex matrices of every warp style, in warp space (the warp's centre at the
// origin, its axis along a coordinate axis).

#include "effects/internal/WarpStyles.h"

#include "effects/WarpInstance.h"
#include "effects/WarpUnit.h"

#include "mesh/PackedObjDB.h"

#include <algorithm>
#include <cmath>

namespace effects::detail {

// The warp's historic constants: 1/pi, 2pi and pi to these digits, not to full precision.
static constexpr double kInversePi = 0.3183098;
static constexpr double kTwoPi = 6.2831854;
static constexpr double kPi = 3.1415927;

// An index other than 0 or 1 reads z, so callers must pass 0, 1 or 2.
static double Coordinate(const Point3& p, int axisIndex) { return axisIndex == 0 ? p.x : axisIndex == 1 ? p.y : p.z; }

static Point3 UnitAxis(int axisIndex) {
    return Point3{axisIndex == 0 ? 1.0 : 0.0, axisIndex == 1 ? 1.0 : 0.0, axisIndex == 2 ? 1.0 : 0.0};
}

// 0, 1, 2 for the instance's axis X, Y, Z (anything else counts as Y, the default).
static int AxisIndex(int32_t axis) {
    return axis == WarpInstance::kAxisX ? 0 : axis == WarpInstance::kAxisZ ? 2 : 1;
}

static Matrix4 Scale(const Point3& s) {
    Matrix4 m;
    m.SetScale(s.x, s.y, s.z);
    return m;
}

static Matrix4 Identity() {
    Matrix4 m;
    m.SetIdentity();
    return m;
}

// ---- Bend, fold, twist --------------------------------------------------------------------

void BendWarp(WarpPass& pass, int mode, double amountFraction, const BendSphereExtras* extras) {
    // Rolls the mesh onto a circle: a vertex is slid back to coordinate zero and turned about the
    // circle's centre line, so its arc is as long as its old distance. Without extras, a
    // half-length of 100 and a fraction of 0.5 give a radius J of 63.66, and a vertex at 50 turns
    // by 45 degrees, an arc of 50. SphereWarp passes extras to use the same roll for each of its
    // two passes.
    const WarpInstance& w = pass.instance;
    const double limits = w.limits;
    const double F = amountFraction;
    if (mode < 1 || mode > 3) mode = 2;
    // Mode 1 rolls y about x, mode 2 x about y, mode 3 x about z.
    const int u = mode == 1 ? 1 : 0;
    const Point3 d = UnitAxis(u);
    const Point3 a = mode == 1 ? UnitAxis(0) : mode == 2 ? UnitAxis(1) : UnitAxis(2);
    const Point3 r = mode == 3 ? UnitAxis(1) : UnitAxis(2);
    const double o = mode == 2 ? -1.0 : 1.0;
    // The extents are added, so they act as distances to either side of the centre: 40 on the left
    // and 60 on the right give a half-length of 50.
    double halfLength = mode == 1 ? (pass.top + pass.bottom) / 2.0 : (pass.left + pass.right) / 2.0;
    double e = 1.0;
    double v = 1.0;
    if (extras != nullptr) {
        halfLength = extras->halfLength;
        e = extras->scale;
        v = extras->fraction;
    }
    // This must come before the divisions by F; a zero amount leaves the mesh as it is.
    if (F == 0.0) return;
    double J = (2.0 * halfLength / F) * 0.5 * kInversePi;
    double usedHalfLength = halfLength;
    if (extras != nullptr) {
        // The radius blends from the plain bend's at v near 0 to the sphere's at v = 1 or -1. The
        // blend uses magnitudes, and the sign of v is put back afterwards so that a negative
        // amount curls to the other side.
        const double av = std::fabs(v);
        J = av * std::fabs(2.0 * limits * extras->radiusFactor / F) + (1.0 - av) * std::fabs(J);
        if (v < 0.0) J = -J;
        usedHalfLength = e * halfLength * av + (1.0 - av) * halfLength;
    }
    // Without a length to roll there is no circle to roll it onto.
    if (usedHalfLength == 0.0 || !std::isfinite(J)) return;
    // A vertex at usedHalfLength turns by F times 180 degrees, so with F = 1 the two ends reach
    // 180 and -180 and meet.
    const double G = F * o * 180.0;
    const Point3 c = r * J;
    const Point3 scaleVector = mode == 1 ? Point3{1.0, e, 1.0} : mode == 2 ? Point3{e, 1.0, 1.0} : Point3{1.0, 1.0, 1.0};
    const WarpStyle style = WarpStyle(w.style);
    const bool oneSide = extras == nullptr && style == WarpStyle::BendOneSide;
    Matrix4 sphereEnd = Identity();
    // At full strength this adds a turn of 90 degrees about y and a shift of twice the limits
    // along x after the roll; both shrink with the amount.
    if (extras != nullptr && extras->axisZSecondPass) {
        const double av = std::fabs(v);
        sphereEnd = Multiply(Rotation(Point3{0.0, -90.0 * av, 0.0}), Translation(Point3{2.0 * limits * v, 0.0, 0.0}));
    }
    const Matrix4 toCircle = Translation(c);
    const Matrix4 scale = Scale(scaleVector);
    const int32_t n = WarpVertexCount(pass);
    for (int32_t i = 0; i < n; ++i) {
        Point3 q = WarpSample(pass, i);
        if (extras != nullptr && style == WarpStyle::Spherify) q = q - extras->offset;
        double coordinate = Coordinate(q, u);
        // The scale matrix is put in front of W below, so the angle and the slide have to be
        // worked out for the stretched position.
        if (extras != nullptr) coordinate *= e;
        double numerator = G * coordinate;
        double overshoot = 0.0;
        const double side = coordinate < 0.0 ? -1.0 : 1.0;
        // A plain bend stops curling at the limits. With limits of 50, a vertex at 70 gets the
        // angle of 50 and the remaining 20 goes into overshoot. The slide in t still takes off the
        // full 70, and the overshoot is given back along the turned direction, which makes a
        // straight tangent.
        if (extras == nullptr && std::fabs(coordinate) > limits) {
            numerator = side * limits * G;
            overshoot = std::fabs(coordinate) - limits;
        }
        const double angle = numerator / usedHalfLength;
        Point3 t = d * -coordinate - c;
        if (extras != nullptr) {
            if (style == WarpStyle::Spherify)
                t = t - extras->offset;
            else
                t = t + extras->offset * (1.0 - e);
        }
        const Matrix4 turn = Rotation(a * angle);
        Matrix4 W = Multiply(Multiply(Translation(t), turn), toCircle);
        if (e != 1.0) W = Multiply(scale, W);
        if (overshoot > 0.0) {
            Point3 along;
            TransformPoint3(along, turn, d * side);
            // The rotation has no translation, so the point transform turns the direction.
            W = Multiply(W, Translation(along * overshoot));
        }
        // The flat half is the positive side in mode 1 and the negative side in the other modes.
        // This replaces the whole matrix, so it has to follow the overshoot step, or vertices far
        // out on the flat half would still be moved.
        if (oneSide && (mode == 1 ? coordinate >= 0.0 : coordinate <= 0.0)) W = Identity();
        if (extras != nullptr && extras->axisZSecondPass) W = Multiply(W, sphereEnd);
        ApplyVertexWarp(pass, i, W);
    }
}

void FoldWarp(WarpPass& pass) {
    const WarpInstance& w = pass.instance;
    const int axis = AxisIndex(w.axis);
    // An amount of 100 folds each moving half by 90 degrees and 50 by 45. The sign is reversed for
    // axis Y only.
    double base = (w.amount / 100.0) * 90.0;
    if (axis == 1) base = -base;
    const int u = axis == 0 ? 1 : 0;
    const Point3 a = UnitAxis(axis);
    const bool oneSide = WarpStyle(w.style) == WarpStyle::FoldOneSide;
    const int32_t n = WarpVertexCount(pass);
    for (int32_t i = 0; i < n; ++i) {
        const double coordinate = Coordinate(WarpSample(pass, i), u);
        // The halves turn by opposite angles, like the covers of a book. A vertex exactly at zero
        // goes with the positive half, except in the one-sided fold, where it stays still.
        double angle = coordinate >= 0.0 ? base : -base;
        if (oneSide && coordinate <= 0.0) angle = 0.0;
        ApplyVertexWarp(pass, i, Rotation(a * angle));
    }
}

void TwistWarp(WarpPass& pass) {
    // The angle grows evenly with the distance along the axis and then holds. An amount of 25 with
    // limits of 300 gives 0.15 degrees per unit, so 45 degrees at 300 and beyond. One-sided twists
    // reach the same angle over twice the limits.
    const WarpInstance& w = pass.instance;
    const bool oneSide = WarpStyle(w.style) == WarpStyle::TwistOneSide;
    const double D = oneSide ? 2.0 * w.limits : w.limits;
    const double U = D / 2.0;
    if (U == 0.0) return;
    const double k = w.amount * 0.005;
    const double s = std::fabs(w.amount) / 50.0;
    const double smoothing = std::max(w.smoothing, 0.0);
    // V is half the width of the rounded zones. It peaks at an amount of 50 and shrinks to either
    // side: with U = 150 and smoothing 0.5, amounts of 25 and 100 both give 37.5. With positive
    // limits and smoothing up to 1, V stays within U, so the zones at the start and the end of a
    // one-sided twist cannot overlap.
    const double V = s < 1.0 ? s * smoothing * U : U / s * smoothing;
    const EaseCurve ease({0.0, 0.0}, {0.0, 0.0}, {0.5, 1.0}, {1.0, 1.0});
    const int axis = AxisIndex(w.axis);
    const Point3 a = UnitAxis(axis);
    const double perUnit = k / U * 180.0;
    const int32_t n = WarpVertexCount(pass);
    for (int32_t i = 0; i < n; ++i) {
        const double C = Coordinate(WarpSample(pass, i), axis);
        const double sign = C < 0.0 ? -1.0 : 1.0;
        double T = 0.0;
        // Behind the starting zone a one-sided twist has no effect. With V = 0 this also takes C =
        // 0.
        if (oneSide && C <= -V) continue;
        if (std::fabs(C) > V + D) {
            T = sign * D * perUnit;
        } else if (V > 0.0 && std::fabs(C) > D - V) {
            // K runs from 0 at D - V to 1 at D + V, blending the linear angle at the zone's start
            // into the final angle, so neither border shows a jump. The test for V > 0 above keeps
            // the divisor from being zero.
            const double K = ease.At((std::fabs(C) - (D - V)) / (2.0 * V));
            T = (1.0 - K) * sign * (D - V) * perUnit + K * sign * D * perUnit;
        } else if (oneSide && V > std::fabs(C)) {
            // This eases the one-sided twist in: at C = V the angle is V * perUnit, which joins
            // the linear part, and at C = -V it is zero, which joins the still part.
            const double K = ease.At((V - C) / (2.0 * V));
            T = (1.0 - K) * V * perUnit;
        } else {
            T = C * perUnit;
        }
        if (T == 0.0) continue;
        ApplyVertexWarp(pass, i, Rotation(a * T));
    }
}

// ---- Bulge, hump, taper, waves --------------------------------------------------------------

void BulgeWarp(WarpPass& pass) {
    // The hump pushes vertices along the axis, while the other style pushes them straight away
    // from the axis. Both are strongest near the centre and fade to nothing at the limits.
    const WarpInstance& w = pass.instance;
    const bool hump = WarpStyle(w.style) == WarpStyle::Hump;
    const int axis = AxisIndex(w.axis);
    const EaseCurve ease({0.0, 0.0}, {w.smoothing, 0.0}, {w.smoothing, 1.0}, {1.0, 1.0});
    const double halfSize = axis == 0 ? (pass.top + pass.bottom) / 2.0 : (pass.left + pass.right) / 2.0;
    const int32_t n = WarpVertexCount(pass);
    for (int32_t i = 0; i < n; ++i) {
        const Point3 q = WarpSample(pass, i);
        double along = 0.0;
        Point3 direction;
        double rho = 0.0;
        if (hump) {
            // For axis Z the hump is round, since it uses the full distance from the centre; for X
            // and Y it is a ridge across one coordinate.
            along = axis == 0 ? q.y : axis == 1 ? q.x : std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
            direction = UnitAxis(axis);
        } else {
            along = Coordinate(q, axis);
            Point3 radial = q;
            if (axis == 0) radial.x = 0.0;
            if (axis == 1) radial.y = 0.0;
            if (axis == 2) radial.z = 0.0;
            rho = std::sqrt(radial.x * radial.x + radial.y * radial.y + radial.z * radial.z);
            // A vertex on the axis has no outward direction; it is left where it is, which also
            // avoids a division by zero.
            if (rho > 0.0) direction = radial * (1.0 / rho);
        }
        double distance = 0.0;
        // The strict test lets no vertex through when the limits are zero, so the division below
        // is never by zero.
        if (std::fabs(along) < w.limits) {
            const double r = std::fabs(along) / w.limits;
            const double K = ease.At(1.0 - r);
            if (hump) {
                distance = K * w.amount;
            } else if (rho > 0.0) {
                // A zero half-size leaves every point off the axis at the full ratio.
                const double ratio = halfSize > 0.0 ? std::min(rho / halfSize, 1.0) : 1.0;
                // The profile is a circular arc, scaled down for vertices nearer the axis. With
                // limits of 300, a vertex at 180 has r = 0.6 and a root of 0.8, so at the full
                // ratio an amount of 25 moves it by 20 times K.
                distance = std::fabs(std::sqrt(std::max(0.0, 1.0 - r * r)) * ratio) * w.amount * K;
            }
        }
        ApplyVertexWarp(pass, i, Translation(direction * distance));
    }
}

void TaperWarp(WarpPass& pass) {
    // Scales the cross-section by a factor k that goes from 1 at -limits to the full factor at
    // +limits. The result is applied as a translation of (k - 1) times the coordinate: at k =
    // 1.125 a vertex at 40 moves by 5.
    const WarpInstance& w = pass.instance;
    const bool both = WarpStyle(w.style) == WarpStyle::Taper;
    const int axis = AxisIndex(w.axis);
    const double smoothing = w.smoothing;
    const EaseCurve ease({0.0, 1.0}, {smoothing, 1.0}, {1.0 - smoothing, 0.0}, {1.0, 0.0});
    // The tapered coordinate, the second one and the extents that guard the first.
    const int tapered = axis == 1 ? 0 : 1;
    const int second = axis == 2 ? 0 : 2;
    const double guardPositive = axis == 1 ? pass.right : pass.top;
    const double guardNegative = axis == 1 ? pass.left : pass.bottom;
    // An amount of 25 gives 1.25. Below -100 the factor stays at 0, so the section shrinks to
    // nothing instead of turning inside out.
    const double full = std::max(0.0, 1.0 + w.amount / 100.0);
    const double limits = w.limits;
    const int32_t n = WarpVertexCount(pass);
    for (int32_t i = 0; i < n; ++i) {
        const Point3 q = WarpSample(pass, i);
        const double C = Coordinate(q, axis);
        double k = 1.0;
        if (!(limits > 0.0)) {
            // No zone to grow over: the full factor starts at the centre.
            k = C > 0.0 ? full : 1.0;
        } else if (C < -limits) {
            k = 1.0;
        } else if (C > limits) {
            k = full;
        } else {
            const double j = (limits + C) / (2.0 * limits);
            if (smoothing > 0.0 && std::fabs(C) < limits) {
                const double eased = ease.At(j);
                // The ease curve falls from 1 to 0, so this too starts at 1 and ends at the full
                // factor.
                k = (1.0 - eased) * full + eased;
            } else {
                // With limits of 300 and a full factor of 1.25, C = 0 gives j = 0.5 and k = 1.125.
                k = (1.0 - j) * (1.0 - full) + full;
            }
        }
        const double D = Coordinate(q, tapered);
        const double guard = D >= 0.0 ? guardPositive : guardNegative;
        // An extent of zero on the vertex's side blocks this move; the second coordinate has no
        // such guard.
        const double moveD = guard == 0.0 ? 0.0 : (k - 1.0) * D;
        const double moveQ = both ? (k - 1.0) * Coordinate(q, second) : 0.0;
        // The tapered and second coordinates differ for each axis, so the two assignments never
        // overwrite each other, and the axis coordinate is not set.
        Point3 move;
        (tapered == 0 ? move.x : move.y) = moveD;
        (second == 0 ? move.x : move.z) = moveQ;
        ApplyVertexWarp(pass, i, Translation(move));
    }
}

void WaveWarp(WarpPass& pass) {
    const WarpInstance& w = pass.instance;
    // Vertices move along the axis by a sine of P, the distance the wave has to travel to reach
    // them. Raising the propagation by 1 shifts the pattern by one whole wave length.
    const double lambda = w.waveLength;
    if (lambda == 0.0) return;
    const bool radial = WarpStyle(w.style) == WarpStyle::RadialWave;
    const int axis = AxisIndex(w.axis);
    const Point3 direction = UnitAxis(axis);
    const double phi = w.propagation;
    const double limits = w.limits;
    // A falloff zone of width 0 is a hard edge: full waves up to the limits, none beyond
    // (dividing by the zone's width there would give infinities and then NaN).
    const double c = w.smoothing * limits;
    const bool soft = c > 0.0;
    const double front = lambda * phi;
    const int32_t N = pass.numWaves;
    const int32_t Nf = pass.fadeWaves;
    const int32_t n = WarpVertexCount(pass);
    for (int32_t i = 0; i < n; ++i) {
        const Point3 q = WarpSample(pass, i);
        double f = 1.0;
        double P = 0.0;
        bool none = false;
        if (radial) {
            P = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
            if (P > limits) none = true;
            else if (soft && P > limits - c) f = std::pow(1.0 - (P - (limits - c)) / c, 2.0);
        } else {
            const double u = axis == 0 ? q.y : q.x;
            // Plain waves spread over both sides and fade at both limits: with limits of 300 and c
            // = 60, a vertex at 270 keeps a quarter of its height. Ripples count P from the edge
            // at -limits instead, and fade only at the far end, over a zone twice as wide.
            if (!pass.useRipple) {
                P = u;
                if (std::fabs(u) > limits) none = true;
                else if (soft && std::fabs(u) > limits - c) f = std::pow(1.0 - (std::fabs(u) - (limits - c)) / c, 2.0);
            } else {
                P = limits + u;
                if (P > 2.0 * limits || P < 0.0) none = true;
                else if (soft && P > 2.0 * limits - 2.0 * c)
                    f = std::pow(1.0 - (P - (2.0 * limits - 2.0 * c)) / (2.0 * c), 2.0);
            }
        }
        double amplitude = 0.0;
        const double wave = -std::sin(P * kTwoPi / lambda - phi * 2.0 * kPi);
        if (!none && !pass.useRipple) {
            amplitude = wave * w.amount;
        } else if (!none) {
            // K is how far the vertex lies behind the ripple's front, and number is the wave it is
            // in, counted from 1 at the front. With a wave length of 100 and a propagation of 3,
            // the front is at 300 and a vertex at P = 130 is in wave 2. Vertices ahead of the
            // front or behind the last wave stay still.
            const double K = front - P;
            const double number = std::trunc(K / lambda + 1.0);
            if (front > P && number <= double(N)) {
                double m = 1.0;
                // The last Nf waves die away from 0.8 to 0 at the tail. With five waves, three of
                // them fading, and a wave length of 100, K = 250 gives 250 * 0.8 / 300, about
                // 0.67.
                if (Nf > 0 && number > double(N - Nf)) m = (P - (front - N * lambda)) * 0.8 / (Nf * lambda);
                // The first fifth of the leading wave rises from zero, so the front has no step:
                // at K = 10 with a wave length of 100 the height is a quarter.
                if (K < 0.2 * lambda) f *= std::pow(K / (0.2 * lambda), 2.0);
                amplitude = wave * m * w.amount;
            }
        }
        ApplyVertexWarp(pass, i, Translation(direction * (amplitude * f)));
    }
}

// ---- Spherify and adventure ---------------------------------------------------------------

void SphereWarp(WarpPass& pass) {
    const WarpInstance& w = pass.instance;
    const WarpStyle style = WarpStyle(w.style);
    // Amounts beyond 100 or -100 act like 100 or -100, which keeps the blends by a and 1 - a
    // within range.
    const double v = std::clamp(w.amount / 100.0, -1.0, 1.0);
    const double a = std::fabs(v);
    const double width = style == WarpStyle::Spherify ? (pass.left + pass.right) / 2.0
                         : style == WarpStyle::Spherify800x600 ? 400.0
                                                               : pass.customWidth / 2.0;
    const double height = style == WarpStyle::Spherify ? (pass.top + pass.bottom) / 2.0
                          : style == WarpStyle::Spherify800x600 ? 300.0
                                                                : pass.customHeight / 2.0;
    const bool spherify = style == WarpStyle::Spherify;
    const Point3 acrossOffset = spherify ? Point3{a * (pass.right - pass.left) / 2.0, 0.0, 0.0} : Point3{};
    const Point3 alongOffset = spherify ? Point3{0.0, a * (pass.top - pass.bottom) / 2.0, 0.0} : Point3{};
    auto run = [&](int mode, double fraction, double radiusFactor, double halfLength, const Point3& offset,
                   bool axisZSecondPass) {
        // A custom area of width or height 0 has nothing to wrap in that direction.
        if (halfLength == 0.0) return;
        const double K = mode == 2 ? kTwoPi : kPi;
        BendSphereExtras extras;
        // The stretch is 1 at a = 0. At a = 1 it makes the half-length equal to limits * K: limits
        // of 300 and a half-length of 400 in mode 2 give about 4.71.
        extras.scale = (w.limits * K * a + (1.0 - a) * halfLength) / halfLength;
        extras.radiusFactor = radiusFactor;
        extras.halfLength = halfLength;
        extras.offset = offset;
        extras.fraction = v;
        extras.axisZSecondPass = axisZSecondPass;
        BendWarp(pass, mode, fraction, &extras);
    };
    if (w.axis == WarpInstance::kAxisY) {
        const Point3 first = spherify ? alongOffset : Point3{0.0, (pass.bottom - pass.top) / 2.0, 0.0};
        const Point3 second = spherify ? acrossOffset : Point3{(pass.left - pass.right) / 2.0, 0.0, 0.0};
        // At full strength the first pass turns the edges by 90 degrees and the second by 180. The
        // factors 0.5 and 1 cancel the halved and full fractions, so both passes aim at the same
        // radius, twice the limits.
        run(1, v / 2.0, 0.5, height, first, false);
        run(2, v, 1.0, width, second, false);
        return;
    }
    run(2, v / 2.0, 0.5, width, acrossOffset, false);
    run(1, v, 1.0, height, alongOffset, w.axis == WarpInstance::kAxisZ);
}

void AdventureWarp(WarpPass& pass) {
    // A fixed recipe of three ordinary warps followed by a tilt, all driven by one amount. Each
    // strength has two straight pieces that meet at d = 0.25: the first step is -60 there by
    // either formula, and -75 at d = 1.
    const WarpInstance& w = pass.instance;
    const double d = w.amount / 100.0;
    const bool low = d <= 0.25;
    const double over = (d - 0.25) / 0.75;
    struct Step {
        WarpStyle style;
        int32_t axis;
        double amount;
        double limits;
    };
    const Step steps[] = {
        {WarpStyle::Flatten, WarpInstance::kAxisX, low ? -240.0 * d : -60.0 - over * 15.0, w.limits},
        {WarpStyle::BendFromCenter, WarpInstance::kAxisZ, low ? -52.0 * d : -13.0 - over * 5.0, 2.5 * w.limits},
        {WarpStyle::Flatten, WarpInstance::kAxisY, low ? -160.0 * d : -40.0 - over * 20.0, 0.375 * w.limits},
    };
    // The inner warps get their own copy of the unit and, below, of the instance, so the step
    // values never reach the caller's settings.
    const std::unique_ptr<WarpUnit> unit = WarpUnit::WarpUnitCopy(pass.unit);
    for (const Step& step : steps) {
        WarpInstance copy(w);
        copy.style = int32_t(step.style);
        copy.axis = step.axis;
        copy.amount = step.amount;
        copy.limits = step.limits;
        // The initialisers are positional and must follow the order of WarpPass's members. The
        // mesh and the extents are those of the outer pass.
        WarpPass inner = {*unit, copy, pass.target, pass.source, pass.perVertex, pass.pivot, pass.in, pass.out,
                          pass.local, pass.left, pass.right, pass.top, pass.bottom, pass.useRipple, pass.numWaves,
                          pass.fadeWaves, pass.customWidth, pass.customHeight};
        RunWarpStyle(inner);
    }
    // The tilt moves the mesh directly, outside the per-vertex list.
    const double tilt = low ? 20.0 * d : 5.0 - over * 2.0;
    // The vertex goes into warp space, turns about z and comes back out.
    const Matrix4 f = Multiply(Multiply(pass.in, Rotation(Point3{0.0, 0.0, tilt})), pass.out);
    const int32_t n = pass.target.VertexCount();
    for (int32_t i = 0; i < n; ++i) {
        const PackedVertex& vertex = pass.target.vertices[i];
        Point3 p;
        TransformPoint3(p, f, Point3{vertex.px, vertex.py, vertex.pz});
        // A result that does not fit the packed vertex is dropped, and that vertex keeps its
        // position.
        if (FitsVertex(p)) pass.target.SetVertexPosition(i, p);
    }
}

}  // namespace effects::detail
