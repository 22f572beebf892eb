/*
 * Turns a drawn outline into flat polygons and measures them through a chain of ports. The first
 * port holds the outline, the second flattens it into a ProfileGeometry as its settings ask, and
 * the third merges the bounds of the resulting polygons into one box. Each later port pulls its
 * input from the port it is linked to, and its Compute returns false when that input is missing.
 * The flattened geometry belongs to the second port, which creates it on demand and reuses it
 * between computes until it is freed.
 */
#include "objects/Profile.h"

#include "scene/SceneMember.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"
#include "geometry2d/Shape2DB.h"
#include "mesh/PackedObjDB.h"
#include "foundation/Point2.h"

#include <algorithm>
#include <cmath>
#include <memory>

// ---------------------------------------------------------------------------------------
// ProfileGeometry

ProfileGeometry::ProfileGeometry() = default;

// The copy gets a mesh of its own, so changing or destroying one geometry never reaches the
// other's. A source without a mesh gives a copy without one.
ProfileGeometry::ProfileGeometry(const ProfileGeometry& other)
    : Shape2DB(other), mesh(other.mesh != nullptr ? std::make_unique<PackedObjDB>(*other.mesh) : nullptr) {}

ProfileGeometry& ProfileGeometry::operator=(const ProfileGeometry& other) {
    if (this == &other) return *this;
    Shape2DB::operator=(other);
    // A mesh held before is released here, also when the other geometry has none.
    mesh = other.mesh != nullptr ? std::make_unique<PackedObjDB>(*other.mesh) : nullptr;
    return *this;
}

// Defined here, where PackedObjDB is a complete type, because unique_ptr needs that to delete the
// mesh.
ProfileGeometry::~ProfileGeometry() = default;

// Sums the cross products of neighbouring corners and halves the absolute value, so the direction
// of travel does not matter. For the corners (0,0), (4,0), (4,3), (0,3) the terms are 0, 12, 12
// and 0, giving 12. Loops that run in opposite directions within one polygon cancel each other.
double PolygonArea(const IntArray& vertexIndices, const Shape2DB& shape) {
    const int32_t n = vertexIndices.Count();
    if (n < 3) return 0.0;
    const int32_t vertexCount = shape.VertexCount();
    // The whole list is checked before any vertex is read; a single index out of range makes the
    // area 0.
    for (int32_t index : vertexIndices) {
        if (index < 0 || index >= vertexCount) return 0.0;
    }
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const Point2& p = shape.Vertex(vertexIndices[i]);
        // The modulo pairs the last corner with the first, which closes the polygon.
        const Point2& q = shape.Vertex(vertexIndices[(i + 1) % n]);
        sum += p.x * q.y - p.y * q.x;
    }
    return 0.5 * std::fabs(sum);
}

// ---------------------------------------------------------------------------------------
// Ports

Profile::ProfilePort::ProfilePort(Profile& owner, const char* name) : OutputPort(owner, name) {}

// There is nothing to derive: the value is whatever SetOutline stored last.
bool Profile::ProfilePort::Compute(Settings* /*settings*/) { return true; }

void Profile::ProfilePort::SetOutline(const InputProfile2& source) {
    // Passing the port's own outline skips the copy but still takes a new stamp, so an outline
    // edited in place can be announced this way.
    if (&source != &outline) outline = source;
    TakeNewStamp();
}

// Doubles compare with ==, so a NaN differs from everything, itself included.
static bool SameDouble(double a, double b) { return a == b; }

// Settings of another class count as different. A NaN in tolerance, angle or minimumArea makes
// settings differ even from their own clone.
bool Profile::FlattenedProfileSettings::Differs(const Settings& other) const {
    const FlattenedProfileSettings* o = SameClass<FlattenedProfileSettings>(other);
    if (o == nullptr) return true;
    return !SameDouble(tolerance, o->tolerance) || !SameDouble(angle, o->angle) ||
           applyPointModifications != o->applyPointModifications || applyMirror != o->applyMirror ||
           runUpward != o->runUpward || !SameDouble(minimumArea, o->minimumArea) ||
           segmentMode != o->segmentMode || segmentCount != o->segmentCount || segmentOption != o->segmentOption ||
           boundingCorners != o->boundingCorners;
}

std::unique_ptr<Settings> Profile::FlattenedProfileSettings::Clone() const {
    return std::make_unique<FlattenedProfileSettings>(*this);
}

bool Profile::FlattenedProfileSettings::SameValues(const Settings& other) const {
    const FlattenedProfileSettings* o = SameClass<FlattenedProfileSettings>(other);
    return o != nullptr && *this == *o;
}

Profile::FlattenedProfileSettings Profile::FlattenedProfileSettings::BySegments(
    bool applyPointModifications, bool applyMirror, int32_t segmentCount, double angle, bool segmentOption) {
    FlattenedProfileSettings s;
    s.applyPointModifications = applyPointModifications;
    s.applyMirror = applyMirror;
    // The by-segments flattening is not given the tolerance, but Differs compares it; one fixed
    // value keeps it from telling two such settings apart.
    s.tolerance = 1.5;
    s.angle = angle;
    // Compute takes the fixed-segment path for exactly this value; any other value flattens
    // adaptively.
    s.segmentMode = 1;
    s.segmentCount = segmentCount;
    s.segmentOption = segmentOption;
    return s;
}

Profile::FlattenedProfilePort::FlattenedProfilePort(Profile& owner, const char* name)
    : OutputPort(owner, name), profileInput(*this, "Profile") {}

// Adds the corners of the box of every anchor of the outline as two loose vertices; a box
// without width or height is widened by 2 on every side so that it still spans an area.
static void AddAnchorBoxCorners(const InputProfile2& outline, Shape2DB& geometry) {
    PolygonBox box;
    bool any = false;
    for (const CompositeCurve2& composite : outline.outlines) {
        for (const Curve2& curve : composite.curves) {
            for (int32_t i = 0; i < curve.PointCount(); ++i) {
                const CurvePoint& point = curve.PointAt(i);
                // Other points do not widen the box, so a curve may reach beyond the two corners.
                if (!point.IsAnchor()) continue;
                any = true;
                box.minX = std::min(box.minX, point.x);
                box.maxX = std::max(box.maxX, point.x);
                box.minY = std::min(box.minY, point.y);
                box.maxY = std::max(box.maxY, point.y);
            }
        }
    }
    if (!any) return;
    // Anchors at (0,5) and (10,5) have no height, so the margin of 2 gives the corners (-2,3) and
    // (12,7).
    const bool flat = !(box.maxX > box.minX) || !(box.maxY > box.minY);
    const double margin = flat ? 2.0 : 0.0;
    geometry.AddVertex(Point2{box.minX - margin, box.minY - margin});
    geometry.AddVertex(Point2{box.maxX + margin, box.maxY + margin});
}

// Drops the polygons of more than two corners whose area lies below the minimum; the
// others keep their order, the vertex lists stay whole.
static void DropSmallPolygons(Shape2DB& geometry, double minimumArea) {
    bool anySmall = false;
    for (int32_t i = 0; i < geometry.PolygonCount() && !anySmall; ++i) {
        const IntArray& indices = geometry.Polygon(i).vertexIndices;
        // A polygon with a bad index has area 0 and so falls below any positive minimum. A
        // negative minimum drops nothing.
        anySmall = indices.Count() > 2 && PolygonArea(indices, geometry) < minimumArea;
    }
    if (!anySmall) return;
    Shape2DB kept;
    // All vertices, normals and texture coordinates are copied in their old order, so the index
    // lists of the kept polygons stay valid unchanged.
    for (int32_t i = 0; i < geometry.VertexCount(); ++i) kept.AddVertex(geometry.Vertex(i));
    for (int32_t i = 0; i < geometry.NormalCount(); ++i) kept.AddNormal(geometry.Normal(i));
    for (int32_t i = 0; i < geometry.TexCoordCount(); ++i) kept.AddTexCoord(geometry.TexCoord(i));
    for (int32_t i = 0; i < geometry.PolygonCount(); ++i) {
        const Shape2Polygon& polygon = geometry.Polygon(i);
        if (polygon.vertexIndices.Count() > 2 && PolygonArea(polygon.vertexIndices, geometry) < minimumArea)
            continue;
        kept.AddPolygon(polygon.kind, polygon.part, polygon.vertexIndices.Count(), polygon.vertexIndices.Data(),
                        polygon.texCoordIndices.Count(), polygon.texCoordIndices.Data(),
                        polygon.normalIndices.Count(), polygon.normalIndices.Data());
    }
    // The assignment goes through the Shape2DB reference, so the mesh of a ProfileGeometry is not
    // replaced.
    geometry = kept;
}

static ProfileGeometry& MadeGeometry(std::unique_ptr<ProfileGeometry>& geometry) {
    if (geometry == nullptr) geometry = std::make_unique<ProfileGeometry>();
    return *geometry;
}

// Never null: before the first compute this is an empty geometry.
void* Profile::FlattenedProfilePort::Result() { return &MadeGeometry(geometry); }

// Clear keeps the lists' storage for the next flattening; a released outline gives it up.
void Profile::FlattenedProfilePort::ClearResult() {
    if (geometry != nullptr) geometry->Clear();
}

// Pointers obtained from Result dangle after this; the next Result or Compute makes a new object.
bool Profile::FlattenedProfilePort::FreeResult() {
    geometry.reset();
    return true;
}

bool Profile::FlattenedProfilePort::Compute(Settings* settings) {
    // Settings of another class, or a link bound to a port whose value is not an outline
    // (a scene file may name any port), cannot be read as what this port needs.
    const auto* s = dynamic_cast<const FlattenedProfileSettings*>(settings);
    // Null settings end here too. This and the next two exits come before the Clear, so they leave
    // the previous geometry as it was.
    if (s == nullptr) return false;
    // The static_cast below cannot check the value's type; the class of the source port is what
    // vouches for it.
    if (dynamic_cast<ProfilePort*>(profileInput.Source()) == nullptr) return false;
    const auto* source = static_cast<const InputProfile2*>(profileInput.GetSourceValue());
    if (source == nullptr) return false;

    ProfileGeometry& out = MadeGeometry(geometry);
    out.Clear();
    const bool fixedSegments = s->segmentMode == 1;
    // A flattening error keeps what was written so far (a partly drawn outline is still
    // worth looking at) but the compute reports the failure.
    int flattened = 0;
    if (s->runUpward || source->FlattenRebuildsDerived(s->applyPointModifications, s->applyMirror)) {
        // Turning outlines or rebuilding derived curves must not touch the profile's own.
        InputProfile2 copy(*source);
        // The direction must be settled before flattening, since the polygons are written from the
        // copy.
        if (s->runUpward) copy.MakeRunUpward();
        flattened = fixedSegments ? copy.FlattenBySegments(s->applyPointModifications, s->applyMirror,
                                                           s->segmentCount, s->angle, s->segmentOption, out)
                                  : copy.FlattenAdaptive(s->applyPointModifications, s->applyMirror, s->tolerance,
                                                         s->angle, out);
    } else {
        // Nothing to change: the profile is flattened where it is rather than copied per build.
        flattened = fixedSegments ? source->FlattenBySegmentsAsIs(s->applyPointModifications, s->segmentCount,
                                                                  s->angle, s->segmentOption, out)
                                  : source->FlattenAdaptiveAsIs(s->applyPointModifications, s->tolerance, s->angle,
                                                                out);
    }
    // The box comes from the unmodified source, not from the turned or rebuilt copy, and is added
    // even after a flattening error. The two vertices belong to no polygon.
    if (s->boundingCorners) AddAnchorBoxCorners(*source, out);
    // A minimum of 0 turns the filter off, and fixed-segment flattening ignores it. The loose
    // corners survive because the filter keeps every vertex.
    if (s->minimumArea != 0.0 && !fixedSegments) DropSmallPolygons(out, s->minimumArea);
    // Lengths come last because the filter rebuilds the polygon list and shifts the polygon
    // numbers.
    for (int32_t i = 0; i < out.PolygonCount(); ++i) out.ComputePolygonLength(i);
    return flattened == 0;
}

Profile::BoundsPort::BoundsPort(Profile& owner, const char* name)
    : OutputPort(owner, name), flattenedInput(*this, "FlattenedProfile") {}

bool Profile::BoundsPort::Compute(Settings* /*settings*/) {
    // Reset first, so that a failed compute does not leave the box of an earlier one.
    box = PolygonBox{};
    if (!flattenedInput.IsConnected()) return false;
    const auto* geometry = static_cast<const Shape2DB*>(flattenedInput.GetSourceValue());
    if (geometry == nullptr) return false;
    // Without polygons the box keeps its initial state and the compute still succeeds.
    for (int32_t i = 0; i < geometry->PolygonCount(); ++i) {
        const PolygonBox polygon = geometry->PolygonBounds(i);
        box.minX = std::min(box.minX, polygon.minX);
        box.maxX = std::max(box.maxX, polygon.maxX);
        box.minY = std::min(box.minY, polygon.minY);
        box.maxY = std::max(box.maxY, polygon.maxY);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Profile

Profile::Profile(SceneX& scene, const char* name) : SceneMember(scene, kKindProfile, name) {}

Profile::Profile(SceneX& scene, const Profile& source, int32_t copyMode)
    : SceneMember(scene, kKindProfile, source, copyMode) {}

Profile::~Profile() = default;

// Applies the automatic handles to the outline in place and passes on what that returns. False
// also stands for a missing outline or one with automatic handles switched off, so it does not by
// itself mean an error.
bool Profile::OutlineChanged() {
    InputProfile2* outline = Outline();
    if (outline == nullptr || !outline->AutoHandle()) return false;
    return outline->ApplyAutoHandles();
}
