/*
 * Estimates how open a surface point is to its surroundings by casting a fixed set of rays over
 * the hemisphere around its normal. Nearer hits darken more, and the squared mean is the
 * visibility, from dark at 0 to open at 1. ComputeVertexOcclusion runs this for each vertex of an
 * object's render mesh and stores the results beside the vertices.
 */
#include "render/HemisphereOcclusion.h"

#include "objects/Object.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"
#include "mesh/PackedObjDB.h"
#include "mesh/Ray.h"
#include "foundation/Matrix4.h"

#include <cmath>
#include <cstring>

namespace {

// Ray directions for each supported count, built once on first use and then shared by all calls;
// Build must run before For.
struct HemisphereTables {
    static constexpr int32_t kCounts[6] = {4, 16, 36, 64, 144, 256};
    Point3Array tables[6];
    bool built = false;

    void Build() {
        if (built) return;
        for (int k = 0; k < 6; ++k) BuildSampleRayDirections(tables[k], kCounts[k], SampleLayout::Hemisphere, 0.0);
        built = true;
    }
    /// The table of a ray count (16 for a count that has none).
    const Point3Array& For(int32_t count) const {
        for (int k = 0; k < 6; ++k) {
            if (kCounts[k] == count) return tables[k];
        }
        return tables[1];
    }
};

HemisphereTables& Tables() {
    static HemisphereTables tables;
    return tables;
}

}  // namespace

double SampleHemisphereOcclusion(int32_t rayCount, double distance, Object* object, const Point3& point,
                                 const Point3& normal, int32_t faceIndex) {
    // With shadows switched off every point counts as fully open.
    if (!ShadowSettings().renderShadows) return 1.0;
    HemisphereTables& tables = Tables();
    tables.Build();
    if (object == nullptr) return 0.0;
    SceneX* scene = object->GetScene();
    const Point3Array& table = tables.For(rayCount);
    if (scene == nullptr || table.IsEmpty()) return 1.0;
    const double weight = 1.0 / table.Count();

    // This is the cosine between the normal and the table's +Y axis, so the normal must have unit
    // length. Near 1 or -1 the two are parallel and define no unique rotation axis, so those cases
    // use the directions as they are or negated.
    const double d = normal.y;
    Matrix4 rotation;
    enum class Orientation { Same, Negated, Rotated } orientation = Orientation::Rotated;
    if (std::fabs(d - 1.0) < 1e-5) {
        orientation = Orientation::Same;
    } else if (std::fabs(d + 1.0) < 1e-5) {
        orientation = Orientation::Negated;
    } else {
        Point3{0.0, 1.0, 0.0}.RotationTo(normal, rotation);
    }

    double sum = 0.0;
    Ray ray;
    for (int32_t k = 0; k < table.Count(); ++k) {
        Point3 r = table[k];
        if (orientation == Orientation::Negated) {
            r = r * -1.0;
        } else if (orientation == Orientation::Rotated) {
            Point3 turned;
            TransformPoint3(turned, rotation, r);
            // Directions must not be moved, so the translation that the point transform adds is
            // taken off again.
            r = turned - rotation.Translation();
        }
        // A direction at or below the surface plane counts as open without a cast.
        if (Dot(r, normal) <= 0.0) {
            sum += 1.0;
            continue;
        }
        // One ray object serves the whole loop, so the previous hit and exclusions are cleared
        // before each cast.
        ray.ClearHit();
        ray.depth = 0;
        ray.flagA = 1;
        ray.distanceOnly = 1;
        // Starting slightly along the ray keeps it from hitting the surface it leaves.
        ray.origin = point + r * 0.01;
        ray.direction = r;
        ray.exclude.Resize(0);
        double value = 1.0;
        if (ray.CastThroughScene(*scene, distance)) {
            const double h = ray.hitDistance;
            const bool self = ray.hitObject == object && ray.hitFace == faceIndex;
            // Occlusion fades with distance: a hit at 2 with a reach of 10 contributes 0.2. A hit
            // on the starting face itself counts as open.
            if (!self && h < distance) value = h / distance;
        }
        sum += value;
    }
    const double mean = weight * sum;
    // Squaring deepens partial occlusion, for example 0.5 becomes 0.25, while 0 and 1 stay put.
    return mean * mean;
}

void ComputeVertexOcclusion(bool enabled, Object& object, int32_t rayCount, double distance) {
    PackedObjDB* mesh = object.MeshForMode(DAGNode::kModeRender);
    if (mesh == nullptr || mesh->vertices.IsEmpty()) return;
    if (!enabled) {
        mesh->auxPointers.Clear();
        return;
    }
    const int32_t count = mesh->vertices.Count();
    // Entries run parallel to the vertices, so entry i belongs to vertex i.
    mesh->auxPointers.Resize(count);
    // The mesh stores its own frame; the rays travel the world, so vertices and normals
    // go through the world matrix (normals through its inverse transpose).
    const Matrix4 world = object.GetWorldMatrix();
    Matrix4 inverse;
    inverse.AssignInverse(world);
    for (int32_t i = 0; i < count; ++i) {
        const PackedVertex& v = mesh->vertices[i];
        Point3 position;
        TransformPoint3(position, world, Point3{v.px, v.py, v.pz});
        const Point3 n{v.nx, v.ny, v.nz};
        Point3 normal{n.x * inverse.m[0][0] + n.y * inverse.m[0][1] + n.z * inverse.m[0][2],
                      n.x * inverse.m[1][0] + n.y * inverse.m[1][1] + n.z * inverse.m[1][2],
                      n.x * inverse.m[2][0] + n.y * inverse.m[2][1] + n.z * inverse.m[2][2]};
        // Scale in the world matrix changes the normal's length, and the sampling needs a unit
        // normal. A zero normal is left alone to avoid dividing by zero.
        const double length = std::sqrt(Dot(normal, normal));
        if (length > 0.0) normal = normal * (1.0 / length);
        const double visibility = SampleHemisphereOcclusion(rayCount, distance, &object, position, normal, -1);
        // Each entry holds the 64 bits of a double.
        void* bits = nullptr;
        static_assert(sizeof bits == sizeof visibility, "a pointer slot holds a double");
        // The slot carries a number, not an address: readers must copy the bits back into a double
        // and never dereference it.
        std::memcpy(&bits, &visibility, sizeof visibility);
        mesh->auxPointers[i] = bits;
    }
}
