#pragma once

#include "extrude/BevelSection.h"
#include "extrude/ObjectX.h"

#include "geometry2d/PolyShape2.h"
#include "foundation/Matrix4.h"
#include "foundation/Point2.h"

#include <cstdint>

class NodeTransform;
class PackedObjDB;

/// Which end of a lathe's open perimeter path a cap closes: the head (normally the lower
/// end, built toward -z) or the tail (toward +z).
enum class CapEnd { Head, Tail };

/// The built-in cross-section of a cap type (3 Beveled, 4 Pointed, 5 Rounded, 6 Domed,
/// 7 NotchedHead, 8 NotchedTail) at the cap scale (the style's percentage / 100): x is the
/// distance out along the build axis in units of the z-scale, y the ring's scale about the
/// loop's centre. outZScale is the z-scale as a multiple of half the face's larger side,
/// outTangentScale the factor of the x differences in the section directions. False (out
/// empty) for any other type.
bool BuildCapSection(int32_t capType, double scale, BevelSection& out, double& outZScale, double& outTangentScale);

/// Everything a cap sweep needs besides the face.
struct CapParams {
    CapEnd end = CapEnd::Head;
    int32_t capType = 0;
    /// The style's cap scale / 100.
    double scale = 0.5;
    double offset = 0.0;
    /// Part number of the cap's faces.
    int32_t part = 0;
    double angleStart = 0.0;
    double angleEnd = 360.0;
    bool meshingOn = false;
    Point2 tileResolution{25.0, 25.0};
    /// Places the cap at its end of the lathe; its rotation part turns the normals.
    Matrix4 capMatrix;
    Matrix4 capRotation;
    /// 1 X, 2 Y, 3 Z and the matching rotation.
    int32_t buildAxis = 3;
    Matrix4 axisRotation;

    CapParams() {
        capMatrix.SetIdentity();
        capRotation.SetIdentity();
        axisRotation.SetIdentity();
    }
};

/// Sweeps the cap section of the type along every loop of the face outline (which is
/// scaled to span 200 about its centre first) into the mesh. False when the type builds
/// nothing or a partial revolution empties a ring (the rings added before stay).
bool BuildCapMesh(const PolyShape2& face, const CapParams& params, PackedObjDB& mesh);

/// Closes one end of a lathe whose perimeter path is open. False, adding nothing, when the
/// end's part bit (back for the head, front for the tail) is clear, the cap type is not
/// 3 .. 8, or no transform is given.
bool BuildEndCap(ObjectX::GeometryPort& port, const ObjectX::GeometrySettings& settings, const PolyShape2& face,
                 CapEnd end, NodeTransform* transform);
