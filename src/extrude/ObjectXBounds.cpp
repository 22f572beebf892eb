// The box of an extruded object's mesh, found from the points the mesh is built from
// without building it. Placing the letters of a long text about their centres and framing
// them needs only their boxes; building every letter's whole mesh for them cost more than
// everything else the text is made with, and the meshes were not needed until a render.
//
// The box must be the one the Bounds port reads off the built mesh, to the last bit: the
// points below are the ones the face and sweep builders store, formed by the same
// expressions and rounded to floats as the mesh stores them.

#include "extrude/ObjectX.h"

#include "extrude/FrontBackFaces.h"
#include "extrude/ObjectXStyle.h"
#include "extrude/SidesAndBevels.h"

#include "geometry2d/PolyShape2.h"
#include "scene/BoundingBox.h"

#include <cmath>

// A coordinate as the mesh stores it (a float), read back as the Bounds port reads it. Out
// of line on purpose: GCC 12's vectoriser, given the x and y of a point inline, tested the
// rounded pair for finiteness but boxed the unrounded doubles, so the box missed the built
// mesh's by a rounding step under that compiler.
[[gnu::noinline]] static double AsStored(double value) { return static_cast<double>(static_cast<float>(value)); }

namespace {
// The box of positions as the mesh stores them (floats) and the Bounds port reads them.
class StoredPositionBox {
public:
    void Add(double x, double y, double z) {
        const Point3 stored{AsStored(x), AsStored(y), AsStored(z)};
        // A box over a point that is not a number depends on the order the points come in:
        // only the built mesh gives that order.
        if (!std::isfinite(stored.x) || !std::isfinite(stored.y) || !std::isfinite(stored.z)) finite = false;
        box.AddPoint(stored);
        any = true;
    }
    void AddAll(const Point2Array& points, double z) {
        for (const Point2& p : points) Add(p.x, p.y, z);
    }

    BoundingBox box;
    bool any = false;
    bool finite = true;
};
}  // namespace

// The rings `SweepSection` stores for a whole turn of an extruded (not lathed) loop.
static void AddSweepRings(const SweepLoop& loop, const BevelSection& section, const SweepParams& params,
                          SweepScratch& scratch, StoredPositionBox& box) {
    const int32_t m = section.Count();
    const int32_t loopCount = loop.Count();
    if (m == 0 || loopCount < 2) return;
    if (section.v.Count() != m || section.materials.Count() != m) return;
    const double a = params.xScale;
    const double depth = params.depth;
    SectionOffsets offsets;
    if (params.mitreMethod == 0) OffsetSectionExtremes(loop, section, params, scratch, offsets);
    for (int32_t k = 0; k < m; ++k) {
        const Point2& s = section.points[k];
        const double z = depth * 0.5 - depth * s.y;
        const double t = depth * s.x * a;
        if (t == 0.0) {
            box.AddAll(loop.points, z);
        } else if (params.mitreMethod != 0) {
            OffsetSweepLoop(loop.points, t, params.neighbours, scratch, scratch.ring.ring);
            box.AddAll(scratch.ring.ring, z);
        } else {
            for (int32_t j = 0; j < loopCount; ++j) {
                const Point2 ring = BlendedRingPoint(loop, scratch, offsets, t, j);
                box.Add(ring.x, ring.y, z);
            }
        }
    }
}

// The walls and bevels `BuildSidesAndBevels` sweeps round the face's loops. False where
// the sweep stops early ("bad hole path."): what was swept so far stays, as in the mesh.
static void AddSidesAndBevels(ObjectX::GeometryPort& port, const ObjectX::GeometrySettings& settings,
                              ObjectXStyle& style, const PolyShape2& firstFace, StoredPositionBox& box) {
    if ((settings.parts & (ObjectX::kPartPerimeter | ObjectX::kPartHole)) == 0) return;
    SweepParams params;
    params.depth = settings.depth;
    params.mitreMethod = settings.mitreMethod;
    PolyShape2 face = firstFace;
    if (settings.meshingOn) (void)face.SliceByGrid(settings.tileResolution.x, settings.tileResolution.y, 0.0, 0.0, 1);

    static thread_local SweepWorkingLists walk;
    if (!ListFaceLoops(face, walk.firsts, walk.depths)) {
        walk.firsts.Resize(0);
        walk.depths.Resize(0);
    }
    walk.loops.Resize(walk.firsts.Count());
    for (int32_t i = 0; i < walk.firsts.Count(); ++i)
        CollectLoopPoints(face, walk.firsts[i], kMaxSweepLoopPoints, walk.loops[i]);
    params.neighbours.loops = &walk.loops;
    for (int pass = 0; pass < 2; ++pass) {
        const bool perimeter = pass == 0;
        if (!PrepareSweepSections(port, settings, style, perimeter, false, walk.sections)) return;
        if ((settings.parts & (perimeter ? ObjectX::kPartPerimeter : ObjectX::kPartHole)) == 0) continue;
        params.xScale = perimeter ? settings.perimXScale : settings.holeXScale;
        for (int32_t i = 0; i < walk.firsts.Count(); ++i) {
            if ((walk.depths[i] == 0) != perimeter) continue;
            const Point2Array& points = walk.loops[i];
            if (PrepareSweepLoop(points.Data(), points.Count(), walk.depths[i] % 2 == 1, walk.loop) != 0) continue;
            params.neighbours.own = i;
            for (const BevelSection& section : walk.sections) AddSweepRings(walk.loop, section, params, walk.scratch, box);
        }
    }
}

// The face points `BuildFrontBackFaces` stores at the front and back depths (every point of
// each readied copy, also points no loop uses). False where the front/back port would fail.
static bool AddFrontAndBack(ObjectX::FrontBackGeometryPort& port, StoredPositionBox& box) {
    // A copy: pulling the face below may replace the port's own settings record.
    using Values = ObjectX::FrontBackGeometrySettings;
    const auto* held = dynamic_cast<const Values*>(port.CachedSettings());
    const Values settingsCopy = held != nullptr ? Values(*held) : Values();
    const Values* settings = &settingsCopy;
    if ((settings->parts & (ObjectX::kPartFront | ObjectX::kPartBack)) == 0) return true;
    if (dynamic_cast<ObjectX::FacePort*>(port.faceInput.Source()) == nullptr) return false;
    const auto* faces = static_cast<const GrowArray<PolyShape2>*>(port.faceInput.GetSourceValue());
    if (faces == nullptr) return false;
    if (faces->Count() == 0 || settings->buildAngleStart == settings->buildAngleEnd) return true;
    FrontBackValues values;
    values.meshing = settings->meshingOn;
    values.tileWidth = settings->tileResolution.x;
    values.tileHeight = settings->tileResolution.y;
    PolyShape2 front = (*faces)[0];
    PrepareFaceOutlineCopy(values, front);
    box.AddAll(front.points, settings->depth / 2.0);
    if (!settings->hasBack) return true;
    if (faces->Count() == 1) {
        box.AddAll(front.points, -settings->depth / 2.0);
        return true;
    }
    PolyShape2 back = faces->Last();
    PrepareFaceOutlineCopy(values, back);
    box.AddAll(back.points, -settings->depth / 2.0);
    return true;
}

static bool WholeTurn(double start, double end) { return !(std::fabs(end - start) < 360.0); }

BoundingBox& ObjectX::LocalBoundsWithoutMesh(BoundingBox& out, int mode) {
    if (PortFreezeFlag || BoundsPortFor(mode).IsUpToDate()) return GetLocalBounds(out, mode);
    ObjectXStyle* style = Style();
    if (style == nullptr || style->IsLathe() || style->IsNoodle()) return GetLocalBounds(out, mode);
    // A style without its bevels gets the fallback bevel from the first build, which
    // rebuilds this object's settings: that is left to the build.
    if (style->PerimProfile() == nullptr || style->HoleProfile() == nullptr) return GetLocalBounds(out, mode);
    // Warps move the built points; a restored custom mesh is not built from the face.
    const auto* dynamics = dynamic_cast<const ObjectDynSettings*>(DynPortFor(mode).CachedSettings());
    if (dynamics != nullptr && (!dynamics->warps.empty() || dynamics->restoreSource)) return GetLocalBounds(out, mode);
    GeometryPort& geometryPort = GeometryPortFor(mode);
    // A copy: pulling the inputs below may replace the port's own settings record.
    const auto* held = dynamic_cast<const GeometrySettings*>(geometryPort.CachedSettings());
    const GeometrySettings settingsCopy = held != nullptr ? GeometrySettings(*held) : GeometrySettings();
    const GeometrySettings* settings = &settingsCopy;
    const auto* frontBackSettings =
        dynamic_cast<const FrontBackGeometrySettings*>(FrontBackPortFor(mode).CachedSettings());
    // The flat level's corner points and a partial turn's cut ends come from the mesh.
    if (settings->boxCorners || !WholeTurn(settings->buildAngleStart, settings->buildAngleEnd) ||
        (frontBackSettings != nullptr &&
         !WholeTurn(frontBackSettings->buildAngleStart, frontBackSettings->buildAngleEnd)))
        return GetLocalBounds(out, mode);
    if (dynamic_cast<FacePort*>(geometryPort.faceInput.Source()) == nullptr) return GetLocalBounds(out, mode);
    const auto* faces = static_cast<const GrowArray<PolyShape2>*>(geometryPort.faceInput.GetSourceValue());
    if (faces == nullptr) return GetLocalBounds(out, mode);

    StoredPositionBox box;
    if (!AddFrontAndBack(FrontBackPortFor(mode), box)) return GetLocalBounds(out, mode);
    if (!faces->IsEmpty()) AddSidesAndBevels(geometryPort, *settings, *style, (*faces)[0], box);
    if (!box.finite) return GetLocalBounds(out, mode);
    out = box.any ? box.box : BoundingBox::Zero();
    return out;
}
