#include "mesh/MeshRayCaster.h"

#include "mesh/PackedObjDB.h"
#include "mesh/Ray.h"

#include <algorithm>
#include <cstring>

static Point3 PositionOf(const PackedVertex& v) { return {v.px, v.py, v.pz}; }

KdBuildResult MeshRayCaster::Prepare(const PackedObjDB& source)
{
    Clear();
    mesh = &source;
    const int32_t faceCount = source.FaceCount();
    const int32_t vertexCount = source.VertexCount();
    faceStart.reserve(static_cast<std::size_t>(faceCount) + 1);
    faceBoxes.reserve(static_cast<std::size_t>(faceCount));
    for (int32_t f = 0; f < faceCount; ++f) {
        faceStart.push_back(static_cast<int32_t>(triangles.size()));
        KdBox box;
        for (int k = 0; k < 3; ++k) {
            box.lo[k] = DBL_MAX;
            box.hi[k] = -DBL_MAX;
        }
        int32_t kind = 0, part = 0, n = 0, nt = 0, nn = 0;
        const int32_t* corners = nullptr;
        const int32_t* texCorners = nullptr;
        const int32_t* normalCorners = nullptr;
        source.GetFaceRefs(f, kind, part, n, corners, nt, texCorners, nn, normalCorners);
        bool valid = n >= 3 && corners != nullptr;
        for (int32_t i = 0; valid && i < n; ++i) valid = corners[i] >= 0 && corners[i] < vertexCount;
        if (valid) {
            const Point3 p0 = PositionOf(source.vertices[corners[0]]);
            for (int32_t i = 0; i + 2 < n; ++i) {
                const Point3 p1 = PositionOf(source.vertices[corners[i + 1]]);
                const Point3 p2 = PositionOf(source.vertices[corners[i + 2]]);
                triangles.push_back({p0, p1 - p0, p2 - p0, {corners[0], corners[i + 1], corners[i + 2]}});
            }
            for (int32_t i = 0; i < n; ++i) {
                const Point3 p = PositionOf(source.vertices[corners[i]]);
                for (int k = 0; k < 3; ++k) {
                    box.lo[k] = std::min(box.lo[k], p.Component(k));
                    box.hi[k] = std::max(box.hi[k], p.Component(k));
                }
            }
        }
        // A face without triangles keeps its inverted box, which the tree leaves out.
        faceBoxes.push_back(box);
    }
    faceStart.push_back(static_cast<int32_t>(triangles.size()));

    tree.SetUser(this, nullptr, 0);
    tree.SetItemCost(8.0);
    const KdBuildResult result = tree.Build(faceCount, &MeshRayCaster::FaceBox, &MeshRayCaster::ClipFaceBox);
    ++RayCounters().objectTreesBuilt;
    return result;
}

void MeshRayCaster::Clear()
{
    mesh = nullptr;
    triangles.clear();
    faceStart.clear();
    faceBoxes.clear();
    tree.Clear();
}

void MeshRayCaster::FaceBox(const void* user, int32_t face, KdBox& outBox)
{
    outBox = static_cast<const MeshRayCaster*>(user)->faceBoxes[face];
}

bool MeshRayCaster::ClipFaceBox(const void* user, int32_t face, const KdBox& clip, KdBox& inOutBox)
{
    inOutBox = static_cast<const MeshRayCaster*>(user)->faceBoxes[face];
    inOutBox.Intersect(clip);
    return !inOutBox.IsEmpty();
}

bool MeshRayCaster::IntersectFace(int32_t face, const Point3& origin, const Point3& direction, double& inOutBest,
                                  int32_t& outTriangle, double& outU, double& outV) const
{
    bool found = false;
    const int32_t end = faceStart[face + 1];
    for (int32_t i = faceStart[face]; i < end; ++i) {
        const Triangle& tri = triangles[i];
        // Möller and Trumbore. Every test is written so that a NaN fails it.
        const Point3 p = Cross(direction, tri.e2);
        const double det = Dot(tri.e1, p);
        if (!(det != 0.0)) continue;
        const double inverse = 1.0 / det;
        const Point3 s = origin - tri.p0;
        const double u = Dot(s, p) * inverse;
        if (!(u >= 0.0 && u <= 1.0)) continue;
        const Point3 q = Cross(s, tri.e1);
        const double v = Dot(direction, q) * inverse;
        if (!(v >= 0.0 && u + v <= 1.0)) continue;
        const double t = Dot(tri.e2, q) * inverse;
        if (!(t >= kMinHitDistance && t <= inOutBest)) continue;
        inOutBest = t;
        outTriangle = i;
        outU = u;
        outV = v;
        found = true;
    }
    return found;
}

bool MeshRayCaster::CastNearest(Ray& ray, double maxDistance) const
{
    int32_t bestTriangle = -1;
    int32_t bestFace = -1;
    double bestDistance = 0.0, bestU = 0.0, bestV = 0.0;
    int32_t tested = 0;
    auto hitFace = [&](int32_t face, double& inOutDistance) {
        ++tested;
        int32_t triangle = -1;
        double u = 0.0, v = 0.0;
        if (!IntersectFace(face, ray.origin, ray.direction, inOutDistance, triangle, u, v)) return false;
        bestTriangle = triangle;
        bestFace = face;
        bestDistance = inOutDistance;
        bestU = u;
        bestV = v;
        return true;
    };
    const bool hasLimit = maxDistance > 0.0;
    const bool hit =
        tree.Traverse(ray.origin, ray.direction, hasLimit ? maxDistance : DBL_MAX, hasLimit, hitFace, KdQuery::Nearest);
    RayCounters().facesTested += tested;
    if (!hit) return false;
    ray.hitDistance = bestDistance;
    ray.hitFace = bestFace;
    if (!ray.distanceOnly) FillDetails(ray, bestTriangle, bestU, bestV);
    return true;
}

bool MeshRayCaster::HitsAny(const Ray& ray, double maxDistance) const
{
    int32_t tested = 0;
    auto hitFace = [&](int32_t face, double& inOutDistance) {
        ++tested;
        int32_t triangle = -1;
        double u = 0.0, v = 0.0;
        return IntersectFace(face, ray.origin, ray.direction, inOutDistance, triangle, u, v);
    };
    const bool hasLimit = maxDistance > 0.0;
    const bool hit =
        tree.Traverse(ray.origin, ray.direction, hasLimit ? maxDistance : DBL_MAX, hasLimit, hitFace, KdQuery::AnyHit);
    RayCounters().facesTested += tested;
    return hit;
}

void MeshRayCaster::FillDetails(Ray& ray, int32_t triangle, double u, double v) const
{
    const Triangle& tri = triangles[triangle];
    const double w[3] = {1.0 - u - v, u, v};
    ray.hitPoint = ray.origin + ray.hitDistance * ray.direction;
    Point3 normal, texCoord;
    for (int c = 0; c < 3; ++c) {
        const PackedVertex& vertex = mesh->vertices[tri.corner[c]];
        normal = normal + w[c] * Point3{vertex.nx, vertex.ny, vertex.nz};
        texCoord = texCoord + w[c] * Point3{vertex.u, vertex.v, 0.0};
    }
    ray.hitNormal = normal;
    ray.hitTexCoord = {texCoord.x, texCoord.y, 0.0};
    ray.hitScalar = -1.0;
    const PointerArray& values = mesh->auxPointers;
    if (values.Count() > 0 && values.Count() == mesh->VertexCount()) {
        double scalar = 0.0;
        for (int c = 0; c < 3; ++c) {
            // The list holds the 64-bit pattern of a double per vertex.
            double value = 0.0;
            const void* entry = values[tri.corner[c]];
            static_assert(sizeof(entry) == sizeof(value), "per-vertex values are 64-bit entries");
            std::memcpy(&value, &entry, sizeof(value));
            scalar += w[c] * value;
        }
        ray.hitScalar = scalar;
    }
}
