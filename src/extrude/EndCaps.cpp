/*
 * Closes an open end of a lathe by sweeping a built-in cross-section around the loops of the face.
 * BuildEndCap checks the settings and gathers parameters and matrices, and BuildCapMesh gets the
 * section from BuildCapSection. A section point becomes one ring of vertices, the loop scaled
 * about its centre and moved along the build axis, and JoinRings connects it to the ring before.
 * Head and tail share this code and differ in the axial sign, the section order and the direction
 * of u.
 */
#include "extrude/EndCaps.h"

#include "extrude/ObjectXStyle.h"
#include "extrude/internal/SweepArrays.h"
#include "extrude/SidesAndBevels.h"

#include "scene/NodeTransform.h"
#include "mesh/PackedObjDB.h"

#include <algorithm>
#include <cmath>

using extrude::detail::CopyReusing;

static constexpr double kPi = 3.14159265358979323846;
// Twenty points give 19 steps of about 4.7 degrees, with both 0 and 90 degrees included.
static constexpr int kQuarterSteps = 20;

bool BuildCapSection(int32_t capType, double scale, BevelSection& out, double& outZScale, double& outTangentScale) {
    out.Clear();
    // A scale from a damaged file must not turn the cap inside out or make it infinite.
    const double l = std::isfinite(scale) && scale > 0.0 ? scale : 0.0;
    // Beveled and rounded caps take the ring scale down to 1 - g, which would turn negative for g
    // above 1. The other types put l into the z-scale instead and may grow longer.
    const double g = std::min(l, 1.0);
    out.Append(Point2{0.0, 1.0}, 0.0, 0);
    switch (capType) {
    case kCapBeveled:
        out.Append(Point2{g, 1.0 - g}, g, 0);
        // The corner is stored twice so that the slope and the flat top each get their own ring
        // there. At g = 0.4 the slope ends at (0.4, 0.6) and the top closes at (0.4, 0); at g = 1
        // the slope already reaches the centre.
        if (g < 1.0) {
            out.Append(Point2{g, 1.0 - g}, g, 0);
            out.Append(Point2{g, 0.0}, 1.0, 0);
        }
        outZScale = 1.0;
        outTangentScale = 1.0;
        return true;
    case kCapPointed:
    case kCapNotchedHead:
        // A straight cone to the centre: a scale of 150 percent leaves these points alone and sets
        // the z-scale to 1.5.
        out.Append(Point2{1.0, 0.0}, 1.0, 0);
        outZScale = l;
        outTangentScale = l;
        return true;
    case kCapRounded:
        for (int k = 1; k <= kQuarterSteps; ++k) {
            const double q = static_cast<double>(k - 1) / (kQuarterSteps - 1);
            const double a = q * kPi / 2.0;
            // The constants start the arc slightly off the base ring and end it just short of its
            // final scale. At g = 0.4 it runs from (0.02, 1) to (0.4, 0.604), and the append after
            // the loop reaches (0.4, 0.6).
            out.Append(Point2{(0.95 * std::sin(a) + 0.05) * g, (0.99 * std::cos(a) + 0.01) * g + 1.0 - g}, q * g, 0);
        }
        out.Append(Point2{g, 1.0 - g}, g, 0);
        if (g < 1.0) {
            out.Append(Point2{g, 1.0 - g}, g, 0);
            out.Append(Point2{g, 0.0}, 1.0, 0);
        }
        outZScale = 1.0;
        outTangentScale = g;
        return true;
    case kCapDomed:
        for (int k = 1; k <= kQuarterSteps; ++k) {
            const double q = static_cast<double>(k - 1) / (kQuarterSteps - 1);
            const double a = q * kPi / 2.0;
            out.Append(Point2{0.95 * std::sin(a) + 0.05, 0.99 * std::cos(a) + 0.01}, q, 0);
        }
        out.Append(Point2{1.0, 0.0}, 1.0, 0);
        outZScale = l;
        outTangentScale = l;
        return true;
    case kCapNotchedTail:
        // Goes straight out at full size, then back to the centre of the base plane, which leaves
        // a hollow.
        out.Append(Point2{1.0, 1.0}, 0.5, 0);
        out.Append(Point2{0.0, 0.0}, 1.0, 0);
        outZScale = l;
        outTangentScale = l;
        return true;
    default:
        out.Clear();
        return false;
    }
}

// Multiplies v as a row vector by the upper 3x3 part, so a translation in the matrix has no
// effect.
static Point3 Rotate(const Matrix4& m, const Point3& v) {
    return Point3{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                  v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                  v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

static Point3 Normalized(const Point3& v) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0)) return v;
    return Point3{v.x / length, v.y / length, v.z / length};
}

/// Half the larger side of the box of the outline's points; 0 for none.
static double HalfLargerSide(const PolyShape2& face) {
    if (face.points.IsEmpty()) return 0.0;
    double minX = face.points[0].x, maxX = minX, minY = face.points[0].y, maxY = minY;
    for (const Point2& p : face.points) {
        // fmin and fmax pass over a NaN when the other value is a number; an infinite coordinate
        // survives and is caught by the isfinite test in BuildCapMesh.
        minX = std::fmin(minX, p.x);
        maxX = std::fmax(maxX, p.x);
        minY = std::fmin(minY, p.y);
        maxY = std::fmax(maxY, p.y);
    }
    return 0.5 * std::fmax(maxX - minX, maxY - minY);
}

bool BuildCapMesh(const PolyShape2& face, const CapParams& params, PackedObjDB& mesh) {
    BevelSection section;
    double zScale = 0.0, tangentScale = 0.0;
    if (!BuildCapSection(params.capType, params.scale, section, zScale, tangentScale)) return false;
    const bool head = params.end == CapEnd::Head;
    const double sign = head ? -1.0 : 1.0;
    const double h = HalfLargerSide(face);
    if (!std::isfinite(h)) return false;
    // The height follows the face's original size, since h is taken before the copy is fitted to
    // its box.
    const double z = h * zScale;

    PolyShape2 copy = face;
    Point3 middle;
    copy.FitToBox(middle, 100.0, true);
    if (params.meshingOn) (void)copy.SliceByGrid(params.tileResolution.x, params.tileResolution.y, 0.0, 0.0, 1);
    IntArray firsts, depths;
    if (!ListFaceLoops(copy, firsts, depths)) return true;

    // The section in the order this end sweeps it, and its directions with the axial (x)
    // differences scaled as they are laid out; stored as (scale change, axial change).
    const int32_t m = section.Count();
    BevelSection ordered;
    Point2Array scaled(m, 10);
    for (int32_t k = 0; k < m; ++k) {
        // The two ends mirror each other along z, which alone would turn the faces of one of them
        // over. Walking the tail's section backwards turns them back, so both ends can use Forward
        // winding.
        const int32_t i = head ? k : m - 1 - k;
        ordered.Append(section.points[i], section.v[i], 0);
        scaled.Append(Point2{section.points[i].x * sign * tangentScale, section.points[i].y});
    }
    Point2Array directions;
    SectionTangents(scaled, directions);

    const bool partial = std::fabs(params.angleEnd - params.angleStart) < 360.0;
    SweepLoop loop;
    RingArrays ring;
    Point2Array loopPoints(64, 64);
    // Loops of depth 0 are added in the first pass and nested ones in the second, so the outermost
    // loops come first in the mesh.
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t i = 0; i < firsts.Count(); ++i) {
            if ((depths[i] == 0) != (pass == 0)) continue;
            CollectLoopPoints(copy, firsts[i], kMaxSweepLoopPoints, loopPoints);
            // Loops at odd depth are holes. A loop that cannot be prepared is left out, and the
            // others still go in.
            if (PrepareSweepLoop(loopPoints.Data(), loopPoints.Count(), depths[i] % 2 == 1, loop) != 0) continue;
            const Point2 centre = loop.boxCentre;
            const int32_t firstRing = mesh.vertices.Count();
            int32_t previousFirst = -1, previousCount = -1;
            for (int32_t k = 0; k < m; ++k) {
                const Point2& s = ordered.points[k];
                // Cutting changes the ring in place, so each section point starts again from the
                // uncut loop.
                CopyReusing(ring.loop, loop.points);
                CopyReusing(ring.ring, loop.points);
                CopyReusing(ring.u, loop.u);
                CopyReusing(ring.normals, loop.normals);
                CopyReusing(ring.tangents, loop.tangents);
                if (partial && ring.Count() > 2) {
                    CutRingToAngleRange(false, params.angleStart, params.angleEnd, ring);
                    if (ring.Count() == 0) return false;
                }
                const int32_t count = ring.Count();
                // The section runs (axial, scale) = (x, y); the outward normal is that
                // direction turned a quarter turn in the (radial, axial) plane.
                const double axialStep = directions[k].x;
                // A pointed tail cap at scale 1 runs from (1, 0) to (0, 1). Its axial step is
                // negative and its radial step positive, so the normal below leans outward along n
                // and toward +z in equal parts.
                const double radialStep = directions[k].y;
                const int32_t first = mesh.vertices.Count();
                for (int32_t j = 0; j < count; ++j) {
                    const Point2& p = ring.ring[j];
                    // With the centre at 10 and a ring scale of 0.6, a point at 30 moves to 22.
                    // The offset is added before the sign is applied, so a positive one pushes
                    // either cap outward.
                    const Point3 local{centre.x + (p.x - centre.x) * s.y, centre.y + (p.y - centre.y) * s.y,
                                       sign * (z * s.x + params.offset)};
                    Point3 position;
                    TransformPoint3(position, params.capMatrix, local);
                    if (params.buildAxis == 1 || params.buildAxis == 2) position = Rotate(params.axisRotation, position);

                    const Point3& n = ring.normals[j];
                    Point3 normal;
                    // The cut ends take the cut plane's outward normal at both ends.
                    if (partial && (j <= 1 || j >= count - 2))
                        normal = n;
                    else
                        normal = Point3{-axialStep * n.x, -axialStep * n.y, radialStep};
                    // Normalizing after the cap rotation means the steps above need not have unit
                    // length.
                    normal = Normalized(Rotate(params.capRotation, normal));
                    if (params.buildAxis == 1 || params.buildAxis == 2) normal = Rotate(params.axisRotation, normal);

                    // u runs the other way on the tail: 0.25 becomes 0.75.
                    const double u = head ? ring.u[j] : 1.0 - ring.u[j];
                    mesh.AddPackedVertex(Float3{static_cast<float>(position.x), static_cast<float>(position.y),
                                                static_cast<float>(position.z)},
                                         Float2{static_cast<float>(u), static_cast<float>(ordered.v[k])},
                                         Float3{static_cast<float>(normal.x), static_cast<float>(normal.y),
                                                static_cast<float>(normal.z)});
                }
                // Joining needs a previous ring with the same number of points, which the first
                // ring of a loop lacks.
                if (k > 0 && count == previousCount)
                    JoinRings(ring.ring, params.part, firstRing, previousFirst, first, k == m - 1,
                              RingWinding::Forward, mesh);
                previousFirst = first;
                previousCount = count;
            }
        }
    }
    return true;
}

bool BuildEndCap(ObjectX::GeometryPort& port, const ObjectX::GeometrySettings& settings, const PolyShape2& face,
                 CapEnd end, NodeTransform* transform) {
    const bool head = end == CapEnd::Head;
    const int32_t partBit = head ? kPartBack : kPartFront;
    const int32_t capType = head ? settings.headCapType : settings.tailCapType;
    if ((settings.parts & partBit) == 0 || capType < kCapBeveled || capType > kCapNotchedTail || !transform)
        return false;

    CapParams params;
    params.end = end;
    params.capType = capType;
    params.scale = (head ? settings.headCapScale : settings.tailCapScale) / 100.0;
    params.offset = head ? settings.headCapOffset : settings.tailCapOffset;
    params.part = head ? settings.frontMtlIdx : settings.backMtlIdx;
    params.angleStart = settings.buildAngleStart;
    params.angleEnd = settings.buildAngleEnd;
    params.meshingOn = settings.meshingOn;
    params.tileResolution = settings.tileResolution;
    params.buildAxis = settings.buildAxis;
    if (settings.buildAxis == 1)
        params.axisRotation.SetEulerRotation(0.0, 90.0, 0.0, nullptr);
    else if (settings.buildAxis == 2)
        params.axisRotation.SetEulerRotation(-90.0, 0.0, 0.0, nullptr);
    NodeTransform capTransform("trs", "xyz");
    capTransform.Assign(*transform);
    params.capMatrix = capTransform.GetMatrix();
    params.capRotation = capTransform.GetRotationMatrix();

    for (int pass = 0; pass < 2; ++pass) {
        RequestBevelFlattening(port, settings, false);
        port.flattenedPerimeterProfileInput.GetSourceValue();
        port.flattenedHoleProfileInput.GetSourceValue();
    }
    return BuildCapMesh(face, params, port.Mesh());
}
