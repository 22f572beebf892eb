// The frame in which a warp works, the per-vertex matrices that let local warps build on
// one another, and how a style's per-vertex matrix reaches the mesh.

#include "effects/WarpUnit.h"

#include "effects/internal/WarpStyles.h"

#include "mesh/PackedObjDB.h"
#include "scene/NodeTransform.h"

#include <cmath>

namespace effects::detail {

// The product applies a first and then b, so chains of these calls read from left to right in the
// order the steps happen to a point.
Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 result;
    MultiplyMatrix4(result, a, b);
    return result;
}

Matrix4 Translation(const Point3& t) {
    Matrix4 m;
    m.SetTranslation(t.x, t.y, t.z);
    return m;
}

Matrix4 Rotation(const Point3& degrees) {
    Matrix4 m;
    m.SetEulerRotation(degrees.x, degrees.y, degrees.z, "xyz");
    return m;
}

EaseCurve::EaseCurve(Point2 p0, Point2 p1, Point2 p2, Point2 p3) {
    curve.type = Curve2::Bezier;
    for (const Point2& p : {p0, p1, p2, p3}) curve.AppendPoint(p.x, p.y);
}

}  // namespace effects::detail

// Positions are stored as floats: a value beyond the float range would become infinite.
bool effects::detail::FitsVertex(const Point3& p) {
    // The limit lies a little below the largest float, about 3.4e38. A NaN coordinate fails its
    // comparison and is refused as well.
    constexpr double kLimit = 3.0e38;
    return std::fabs(p.x) < kLimit && std::fabs(p.y) < kLimit && std::fabs(p.z) < kLimit;
}

namespace effects::detail {

static bool IsFinite(const Matrix4& m) {
    for (const auto& row : m.m)
        for (double v : row)
            if (!std::isfinite(v)) return false;
    return true;
}

static Point3 PackedPosition(const PackedObjDB& mesh, int32_t i) {
    const PackedVertex& v = mesh.vertices[i];
    return Point3{v.px, v.py, v.pz};
}

static Point3 Transformed(const Point3& p, const Matrix4& m) {
    Point3 result;
    TransformPoint3(result, m, p);
    return result;
}

// A local warp reads position i from the source and writes it to the target, so i must exist in
// both. A global warp reads and writes the target alone.
int32_t WarpVertexCount(const WarpPass& pass) {
    const int32_t n = pass.target.VertexCount();
    return pass.local ? std::min(n, pass.source.VertexCount()) : n;
}

// Gives the point, in the warp's own frame, from which a style works out its matrix. Geo takes
// each vertex; the other modes take the pivot for every vertex, so the whole object moves as one.
// A local warp samples the source, so the place it looks at does not shift with what earlier warps
// did to the target.
Point3 WarpSample(const WarpPass& pass, int32_t i) {
    Point3 sample;
    if (pass.instance.whatToWarp != WarpInstance::kWarpGeo)
        sample = *pass.pivot;
    else
        sample = PackedPosition(pass.local ? pass.source : pass.target, i);
    return Transformed(sample, pass.in);
}

// Carries vertex i into the warp's frame, applies the style's matrix w there and brings it back. A
// local warp puts the matrix gathered so far in front and starts again from the source position,
// so two local warps add up in perVertex. A global warp starts from the target's present position
// and leaves perVertex alone.
void ApplyVertexWarp(WarpPass& pass, int32_t i, const Matrix4& w) {
    const Matrix4 inW = Multiply(pass.in, w);
    Matrix4 f = Multiply(inW, pass.out);
    if (pass.local) f = Multiply(pass.perVertex[size_t(i)], f);
    switch (pass.instance.whatToWarp) {
        // Keeps the move and the rotation and drops the scale by setting it back to 1. For a local
        // warp this acts on the gathered matrix, earlier warps included.
        case WarpInstance::kWarpPosRot: {
            NodeTransform parts = NodeTransform::FromMatrix(f, Point3{}, "trs", "xyz");
            parts.SetScale(Point3{1.0, 1.0, 1.0});
            f = parts.GetMatrix();
            break;
        }
        // Keeps only the distance the pivot travels: a pivot sent from (0, 0, 0) to (0, 5, 0)
        // moves each vertex by 5 in y, without turning it.
        case WarpInstance::kWarpPos: {
            const Point3& pivot = *pass.pivot;
            f = Translation(Transformed(pivot, f) - pivot);
            break;
        }
        default: break;
    }
    // Both tests come before anything is stored. A vertex that fails keeps its old position and
    // matrix, and later local warps do not build on a broken one.
    if (!IsFinite(f)) return;
    const Point3 from = PackedPosition(pass.local ? pass.source : pass.target, i);
    const Point3 to = Transformed(from, f);
    if (!FitsVertex(to)) return;
    if (pass.local) pass.perVertex[size_t(i)] = f;
    pass.target.SetVertexPosition(i, to);
}

// Styles that share a routine are told apart there by the style in the pass. None and values
// outside the list do nothing. The bend amount is passed as a fraction, so 25 becomes 0.25.
void RunWarpStyle(WarpPass& pass) {
    switch (WarpStyle(pass.instance.style)) {
        case WarpStyle::BendFromCenter:
        case WarpStyle::BendOneSide:
            BendWarp(pass, pass.instance.axis, pass.instance.amount / 100.0, nullptr);
            break;
        case WarpStyle::FoldFromCenter:
        case WarpStyle::FoldOneSide: FoldWarp(pass); break;
        case WarpStyle::TwistFromCenter:
        case WarpStyle::TwistOneSide: TwistWarp(pass); break;
        case WarpStyle::Bulge:
        case WarpStyle::Hump: BulgeWarp(pass); break;
        case WarpStyle::Flatten:
        case WarpStyle::Taper: TaperWarp(pass); break;
        case WarpStyle::LinearWave:
        case WarpStyle::RadialWave: WaveWarp(pass); break;
        case WarpStyle::Spherify:
        case WarpStyle::Spherify800x600:
        case WarpStyle::SpherifyCustom: SphereWarp(pass); break;
        case WarpStyle::Adventure: AdventureWarp(pass); break;
        default: break;
    }
}

}  // namespace effects::detail

using namespace effects::detail;

// Settings that are not finite would turn every vertex they touch into NaN.
static bool HasFiniteSettings(const WarpInstance& w, const WarpUnit& unit) {
    for (double v : {w.amount, w.limits, w.smoothing, w.waveLength, w.propagation, w.center.x, w.center.y, w.center.z,
                     w.direction, w.rotation, w.spherifyCustomWidth, w.spherifyCustomHeight, w.extentLeft,
                     w.extentRight, w.extentTop, w.extentBottom, unit.sizeLeft, unit.sizeRight, unit.sizeTop,
                     unit.sizeBottom, unit.spherifyCustomWidth, unit.spherifyCustomHeight})
        if (!std::isfinite(v)) return false;
    return true;
}

// Builds the frame of one warp, settles which settings count and runs the style over the target.
// It returns 0 on every path, also when it skips the warp, so the result does not tell whether
// anything moved.
int WarpUnit::ApplyWarp(const WarpInstance& instance, PackedObjDB& target, const PackedObjDB& source,
                        std::vector<Matrix4>& perVertex, const Matrix4& reference, const Matrix4& object,
                        const Point3* pivot) const {
    if (instance.style == int32_t(WarpStyle::None) || instance.amount == 0.0) return 0;
    if (instance.whatToWarp != WarpInstance::kWarpGeo && pivot == nullptr) return 0;
    if (!HasFiniteSettings(instance, *this)) return 0;

    const bool local = instance.globLoc == WarpInstance::kLocal;
    Matrix4 base = object;
    // A local warp works in the space of the reference: the object's matrix comes first, then the
    // inverse of the reference's. A global warp uses the object's matrix alone.
    if (local) {
        Matrix4 inverseReference;
        inverseReference.AssignInverse(reference);
        base = Multiply(object, inverseReference);
    }
    Matrix4 axisRotation;
    axisRotation.SetIdentity();
    // The direction turns about the warp's own axis; the rotation turns about Z, or about X when
    // the axis is Z. With axis Y, direction 30 and rotation 10 the angles are (0, 30, 10).
    if (instance.direction != 0.0 || instance.rotation != 0.0) {
        Point3 angles{instance.rotation, 0.0, instance.direction};
        if (instance.axis == WarpInstance::kAxisX) angles = Point3{instance.direction, 0.0, instance.rotation};
        if (instance.axis == WarpInstance::kAxisY) angles = Point3{0.0, instance.direction, instance.rotation};
        axisRotation = Rotation(angles);
    }
    // In = A, then a move by -Center, then the axis rotation.
    const Matrix4 in = Multiply(Multiply(base, Translation(Point3{} - instance.center)), axisRotation);
    Matrix4 out;
    out.AssignInverse(in);

    // The list covers the source's vertices; entries a shorter list lacks start as identities.
    const size_t count = size_t(source.VertexCount());
    // The list only grows and its present entries are kept, since they carry the result of the
    // local warps applied before this one.
    if (perVertex.size() < count) {
        Matrix4 identity;
        identity.SetIdentity();
        perVertex.resize(count, identity);
    }

    const bool overrides = instance.overrideWarpUnitValues;
    // Each pair is taken as a whole: a left extent of -50 with a right extent of 0 uses both, and
    // the unit's width is ignored. The override switch plays no part in this; it governs only the
    // ripple, wave and custom sphere settings below.
    const bool ownWidth = instance.extentLeft != 0.0 || instance.extentRight != 0.0;
    const bool ownHeight = instance.extentTop != 0.0 || instance.extentBottom != 0.0;
    WarpPass pass{*this, instance, target, source, perVertex, pivot, in, out, local};
    pass.left = ownWidth ? instance.extentLeft : sizeLeft;
    pass.right = ownWidth ? instance.extentRight : sizeRight;
    pass.top = ownHeight ? instance.extentTop : sizeTop;
    pass.bottom = ownHeight ? instance.extentBottom : sizeBottom;
    pass.useRipple = overrides ? instance.useRippleControls : useRippleControls;
    pass.numWaves = overrides ? instance.numWaves : numWaves;
    pass.fadeWaves = overrides ? instance.fadeWaves : fadeWaves;
    pass.customWidth = overrides ? instance.spherifyCustomWidth : spherifyCustomWidth;
    pass.customHeight = overrides ? instance.spherifyCustomHeight : spherifyCustomHeight;
    RunWarpStyle(pass);
    return 0;
}
