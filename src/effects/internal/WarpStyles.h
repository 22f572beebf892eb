#pragma once

#include "geometry2d/Curve2.h"
#include "foundation/Matrix4.h"
#include "foundation/Point3.h"

#include <cstdint>
#include <vector>

class PackedObjDB;
class WarpInstance;
class WarpUnit;

namespace effects::detail {

/// One application of one instance: the meshes, the chain's per-vertex matrices, the
/// warp frame (In maps the mesh into warp space, Out back) and the settings taken from
/// the instance or the settings record.
struct WarpPass {
    const WarpUnit& unit;
    const WarpInstance& instance;
    PackedObjDB& target;
    const PackedObjDB& source;
    std::vector<Matrix4>& perVertex;
    const Point3* pivot;
    Matrix4 in;
    Matrix4 out;
    bool local = true;
    /// The extents: the instance's pair when one of its values is not 0, else the record's.
    double left = 0.0;
    double right = 0.0;
    double top = 0.0;
    double bottom = 0.0;
    bool useRipple = false;
    int32_t numWaves = 5;
    int32_t fadeWaves = 3;
    double customWidth = 800.0;
    double customHeight = 600.0;
};

/// The extra values a sphere pass gives the bend.
struct BendSphereExtras {
    double scale = 1.0;         ///< e
    double radiusFactor = 1.0;  ///< f
    double halfLength = 1.0;    ///< g
    Point3 offset;              ///< h
    double fraction = 1.0;      ///< v, signed
    /// The second pass on axis Z ends with a quarter turn that centres the sphere.
    bool axisZSecondPass = false;
};

/// Runs the instance's style over the vertices (nothing for None or an unknown style).
void RunWarpStyle(WarpPass& pass);

/// Applies the warp-space matrix W to vertex i as the instance's space and what-to-warp
/// say. A matrix or result that is not finite leaves the vertex and its list entry alone.
void ApplyVertexWarp(WarpPass& pass, int32_t i, const Matrix4& w);
/// The warp-space sample point of vertex i.
Point3 WarpSample(const WarpPass& pass, int32_t i);
/// Whether every coordinate is finite and fits a float (a vertex position).
bool FitsVertex(const Point3& p);
/// The number of vertices a style runs over.
int32_t WarpVertexCount(const WarpPass& pass);

void BendWarp(WarpPass& pass, int mode, double amountFraction, const BendSphereExtras* extras);
void FoldWarp(WarpPass& pass);
void TwistWarp(WarpPass& pass);
void BulgeWarp(WarpPass& pass);
void TaperWarp(WarpPass& pass);
void WaveWarp(WarpPass& pass);
void SphereWarp(WarpPass& pass);
void AdventureWarp(WarpPass& pass);

// Matrix helpers (row vectors, A × B applies A first).
Matrix4 Multiply(const Matrix4& a, const Matrix4& b);
Matrix4 Translation(const Point3& t);
/// The Euler rotation of the angle vector in degrees, order "xyz".
Matrix4 Rotation(const Point3& degrees);

/// An easing curve: one cubic Bezier segment from four control points running left to
/// right over 0..1; `At` (t) is its y where its x equals t clamped to 0..1.
class EaseCurve {
public:
    EaseCurve(Point2 p0, Point2 p1, Point2 p2, Point2 p3);
    double At(double t) const { return curve.EvaluateClamped(t).y; }

private:
    Curve2 curve;
};

}  // namespace effects::detail
