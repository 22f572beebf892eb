// The geometric questions asked of an object as a whole: its boxes in local, parent and
// world space and over its subtree, its pivot, picking by segments and volumes, and the
// per-face ray test of the software renderer.

#include "objects/Object.h"

#include "objects/ObjectP.h"
#include "objects/PickVolume.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"
#include "mesh/KdTree.h"
#include "mesh/PackedObjDB.h"
#include "mesh/Ray.h"
#include "geometry2d/GeometryHelpers.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

// ---- Small helpers -------------------------------------------------------------------------

// The direction v (row vector) through the upper 3 × 3 of the matrix: no translation.
static Point3 RotateVector(const Matrix4& m, const Point3& v) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

static Point3 Transformed(const Matrix4& m, const Point3& p) {
    Point3 out;
    TransformPoint3(out, m, p);
    return out;
}

static Point3 PositionOf(const PackedVertex& vertex) { return {vertex.px, vertex.py, vertex.pz}; }
static Point3 NormalOf(const PackedVertex& vertex) { return {vertex.nx, vertex.ny, vertex.nz}; }

// The packed vertex indices of face f, or false when the face's range lies outside the
// index pool or names a vertex the mesh does not have (a damaged custom mesh).
static bool FaceCorners(const PackedObjDB& mesh, int32_t f, const int32_t*& outCorners, int32_t& outCount) {
    if (f < 0 || f >= mesh.faces.Count()) return false;
    const PackedFace& face = mesh.faces[f];
    const int32_t count = face.count;
    if (face.first < 0 || count <= 0 || face.first > mesh.indices.Count() - count) return false;
    const int32_t* corners = mesh.indices.Data() + face.first;
    const int32_t vertexCount = mesh.vertices.Count();
    for (int32_t k = 0; k < count; ++k) {
        if (corners[k] < 0 || corners[k] >= vertexCount) return false;
    }
    outCorners = corners;
    outCount = count;
    return true;
}

// Barycentric weights of H in the triangle P0, P0 + e1, P0 + e2 (a degenerate triangle
// divides by 1 instead of its near-zero determinant).
static void Barycentric(const Point3& h, const Point3& p0, const Point3& e1, const Point3& e2, double& w0, double& w1,
                        double& w2) {
    const double a = Dot(e1, e1);
    const double b = Dot(e1, e2);
    const double c = Dot(e2, e2);
    double d = a * c - b * b;
    if (std::fabs(d) < 1e-5) d = 1.0;
    const Point3 offset = h - p0;
    const double h1 = Dot(offset, e1);
    const double h2 = Dot(offset, e2);
    w2 = (a * h2 - h1 * b) / d;
    w1 = (h1 * c - h2 * b) / d;
    w0 = 1.0 - w1 - w2;
}

// ---- Bounds ------------------------------------------------------------------------------

BoundingBox Object::WorldBoundingBox(int mode) {
    const BoundingBox* local = PortBoundsForMode(QualityForMode(mode));
    if (local == nullptr) return BoundingBox();
    return local->Transformed(GetWorldMatrix());
}

// A local box in world space; a null object's translation is first moved by its origin.
static BoundingBox WorldBoxOf(Object& object, const BoundingBox& local) {
    Matrix4 world = object.GetWorldMatrix();
    if (IsNullObject(&object)) {
        const Point3 origin = object.GetLocalTransform().GetOrigin();
        world.m[3][0] += origin.x;
        world.m[3][1] += origin.y;
        world.m[3][2] += origin.z;
    }
    return local.Transformed(world);
}

BoundingBox& Object::BoundsAtQuality(BoundingBox& out, int mode) {
    BoundingBox local;
    GetLocalBounds(local, QualityForMode(mode));
    out = WorldBoxOf(*this, local);
    return out;
}

BoundingBox& Object::BoundsWithoutMesh(BoundingBox& out, int mode) {
    BoundingBox local;
    LocalBoundsWithoutMesh(local, QualityForMode(mode));
    out = WorldBoxOf(*this, local);
    return out;
}

BoundingBox Object::ParentFrameBounds(int mode) {
    BoundingBox local;
    GetLocalBounds(local, mode);
    return local.Transformed(GetLocalTransform().GetMatrix());
}

// The child as an object when it is one, else null (lights, cameras and groups carry no
// object box).
static Object* ObjectChild(const DAGNode& node, int32_t i) {
    DAGNode* child = node.GetChild(i);
    if (child == nullptr || child->GetKind() != kKindObject) return nullptr;
    return static_cast<Object*>(child);
}

BoundingBox Object::LocalTreeBounds(int mode, bool childrenOnly, const Matrix4* matrix) {
    BoundingBox box;
    if (!IsVisible(true)) return box;
    NodeTransform& local = GetLocalTransform();
    const NodeTransform saved = local;
    if (matrix != nullptr) {
        local.SetMatrix(*matrix);
    } else {
        local = NodeTransform("trs", "xyz");
    }
    for (int32_t i = 0; i < GetChildRefs().Count(); ++i) {
        Object* child = ObjectChild(*this, i);
        if (child == nullptr || !child->IsVisible(true)) continue;
        if (!IsNullObject(child)) box.Union(child->WorldBoundingBox(mode));
        if (!childrenOnly && child->CountChildren(false) > 0) box.Union(child->LocalTreeBounds(mode, false, nullptr));
    }
    if (!IsNullObject(this)) box.Union(WorldBoundingBox(mode));
    local = saved;
    return box;
}

// Whether the object is drawn as itself: objects with fragments are drawn either whole or
// as their fragments, by the animate-fragments bit of the whole.
static bool CountsAsDrawn(const Object& object) {
    if (IsNullObject(&object)) return false;
    if (!object.HasStateFlags(Object::kStateHasFragments)) return true;
    if (object.HasStateFlags(Object::kStateIsFragment)) {
        const DAGNode* parent = object.GetParent();
        return parent != nullptr && (parent->StateFlags() & Object::kStateAnimateFragments) != 0;
    }
    return !object.HasStateFlags(Object::kStateAnimateFragments);
}

BoundingBox Object::DrawnTreeBounds(int mode, bool childrenOnly) {
    BoundingBox box;
    if (!IsVisible(true)) return box;
    for (int32_t i = 0; i < GetChildRefs().Count(); ++i) {
        Object* child = ObjectChild(*this, i);
        if (child == nullptr || !child->IsVisible(true)) continue;
        if (CountsAsDrawn(*child)) box.Union(child->WorldBoundingBox(mode));
        if (!childrenOnly && child->CountChildren(false) > 0) box.Union(child->DrawnTreeBounds(mode, false));
    }
    if (CountsAsDrawn(*this)) box.Union(WorldBoundingBox(mode));
    return box;
}

void Object::GroundedBounds(BoundingBox& outBox, Point3& outPoint) {
    if (CountChildren(false) > 0 || !IsNullObject(this)) {
        const BoundingBox tree = LocalTreeBounds(kModePreview, false, nullptr);
        const double w = tree.maxX - tree.minX;
        const double h = tree.maxY - tree.minY;
        const double d = tree.maxZ - tree.minZ;
        outBox = BoundingBox{-w / 2.0, w / 2.0, 0.0, h, -d / 2.0, d / 2.0};
        outPoint = Point3{0.0, h / 2.0, 0.0};
        return;
    }
    NodeTransform& local = GetLocalTransform();
    const Point3 place = local.GetTranslate() + local.GetOrigin();
    outBox = BoundingBox{place.x, place.x, place.y, place.y, place.z, place.z};
}

// The node a reference names, when it names a hierarchy node.
static DAGNode* NodeOf(const NameRef& reference) {
    auto* member = static_cast<SceneMember*>(reference.Value());
    if (member == nullptr || !IsHierarchyNodeKind(member)) return nullptr;
    return static_cast<DAGNode*>(member);
}

void Object::CentrePivot(const NameRefArray* nodes) {
    NameRefArray descendants{10};
    if (nodes == nullptr) {
        CollectDescendants(descendants, false);
        nodes = &descendants;
    }
    BoundingBox box;
    if (nodes->Count() == 0) {
        BoundsAtQuality(box, kModePreview);
    } else {
        for (const NameRef& reference : *nodes) {
            DAGNode* node = NodeOf(reference);
            if (node == nullptr || node->GetKind() != kKindObject || IsNullObject(node)) continue;
            BoundingBox part;
            static_cast<Object*>(node)->BoundsAtQuality(part, kModePreview);
            box.Union(part);
        }
    }
    Matrix4 inverse;
    inverse.AssignInverse(GetWorldMatrix());
    GetLocalTransform().SetOrigin(Transformed(inverse, box.Center()));
    if (nodes == &descendants) return;
    // The name is copied: re-parenting may not rename, but the caller's list must not
    // depend on this node's name buffer either.
    char name[SceneMember::kNameSize] = {};
    std::strncpy(name, GetName(), sizeof name - 1);
    for (const NameRef& reference : *nodes) {
        DAGNode* node = NodeOf(reference);
        if (node == nullptr || node == this) continue;
        node->SetParentByName(name);
    }
}

// ---- Picking -----------------------------------------------------------------------------

// Whether the line of the segment a→b passes inside the convex polygon: the triple
// products of every edge (long enough to have a direction), the segment direction and the
// offset from the segment's start all have one sign.
static bool LinePassesInside(const Point3* points, int32_t n, const Point3& a, const Point3& b) {
    const Point3 direction = b - a;
    bool positive = false;
    bool negative = false;
    for (int32_t k = 0; k < n; ++k) {
        const Point3& p = points[k];
        const Point3& q = points[(k + 1) % n];
        const Point3 edge = q - p;
        if (Dot(edge, edge) < 0.001) continue;
        const double volume = Dot(Cross(edge, direction), p - a);
        if (volume > 0.0) positive = true;
        if (volume < 0.0) negative = true;
        if (positive && negative) return false;
    }
    return true;
}

bool Object::IntersectSegment(const Point3& start, const Point3& end, int32_t& outFace, double& inOutT,
                              Point3* outPoint, Point3* outTexCoord, Point3* outNormal, bool objectSpace,
                              bool preview2D) {
    outFace = -1;
    Matrix4 toObject;
    toObject.SetIdentity();
    if (!objectSpace) toObject.AssignInverse(GetWorldMatrix());
    const Point3 a = Transformed(toObject, start);
    const Point3 b = Transformed(toObject, end);
    const int level = preview2D ? kModePreview2D : kModePreview;

    BoundingBox local;
    GetLocalBounds(local, level);
    if (!local.IntersectsSegment(a, b)) return false;
    if (IsNullObject(this)) return true;
    const PackedObjDB* mesh = MeshForMode(level);
    if (mesh == nullptr) return false;
    if (mesh->vertices.Count() > 0 && mesh->faces.Count() == 0) return true;

    const bool wantDetails = outPoint != nullptr;
    Matrix4 toWorld;
    toWorld.SetIdentity();
    if (!objectSpace) toWorld = GetWorldMatrix();
    Matrix4 normalRotation;
    normalRotation.SetIdentity();
    if (wantDetails && outNormal != nullptr) {
        NodeTransform world;
        GetWorldTransform(world);
        normalRotation = world.GetRotationMatrix();
    }

    GrowArray<Point3> points{16};
    for (int32_t f = 0; f < mesh->faces.Count(); ++f) {
        const int32_t* corners = nullptr;
        int32_t n = 0;
        if (!FaceCorners(*mesh, f, corners, n) || n < 3) continue;
        points.Clear();
        BoundingBox faceBox;
        for (int32_t k = 0; k < n; ++k) {
            const Point3 p = PositionOf(mesh->vertices[corners[k]]);
            points.Append(p);
            faceBox.AddPoint(p);
        }
        if (!faceBox.IntersectsSegment(a, b)) continue;

        // Without details the polygon is tested whole; with them, triangle by triangle so
        // that the hit has three corners to interpolate from.
        const int32_t pieces = wantDetails ? n - 2 : 1;
        for (int32_t i = 0; i < pieces; ++i) {
            Point3 triangle[3];
            const Point3* polygon = points.Data();
            int32_t polygonSize = n;
            if (wantDetails) {
                triangle[0] = points[0];
                triangle[1] = points[i + 1];
                triangle[2] = points[i + 2];
                polygon = triangle;
                polygonSize = 3;
            }
            if (!LinePassesInside(polygon, polygonSize, a, b)) continue;
            GrowArray<Point3> planePoints{8};
            planePoints.AppendN(polygon, polygonSize);
            PlaneEquation plane;
            if (PlaneFromPolygon(plane, planePoints) != 0) continue;
            if (plane.a == 0.0 && plane.b == 0.0 && plane.c == 0.0) continue;
            const double d0 = plane.a * a.x + plane.b * a.y + plane.c * a.z + plane.d;
            const double d1 = plane.a * b.x + plane.b * b.y + plane.c * b.z + plane.d;
            if (d0 == d1) continue;
            const double t = d0 / (d0 - d1);
            if (!(t >= 0.0 && t <= 1.0 && t < inOutT)) continue;
            outFace = f;
            inOutT = t;
            if (!wantDetails) continue;

            const Point3 hit = start + (end - start) * t;
            *outPoint = hit;
            const Point3 w0p = Transformed(toWorld, triangle[0]);
            const Point3 e1 = Transformed(toWorld, triangle[1]) - w0p;
            const Point3 e2 = Transformed(toWorld, triangle[2]) - w0p;
            double w0 = 0.0, w1 = 0.0, w2 = 0.0;
            Barycentric(hit, w0p, e1, e2, w0, w1, w2);
            const PackedVertex& v0 = mesh->vertices[corners[0]];
            const PackedVertex& v1 = mesh->vertices[corners[i + 1]];
            const PackedVertex& v2 = mesh->vertices[corners[i + 2]];
            if (outTexCoord != nullptr)
                *outTexCoord = Point3{w0 * v0.u + w1 * v1.u + w2 * v2.u, w0 * v0.v + w1 * v1.v + w2 * v2.v, 0.0};
            if (outNormal != nullptr) {
                const Point3 normal = NormalOf(v0) * w0 + NormalOf(v1) * w1 + NormalOf(v2) * w2;
                *outNormal = RotateVector(normalRotation, normal);
            }
        }
    }
    return outFace != -1;
}

bool Object::SegmentHitsObject(const Point3& start, const Point3& end, bool objectSpace) {
    int32_t face = -1;
    double t = std::numeric_limits<double>::max();
    return IntersectSegment(start, end, face, t, nullptr, nullptr, nullptr, objectSpace, false);
}

bool Object::IntersectsVolume(const Point3 (&corners)[8], bool objectSpace) {
    PickVolume volume;
    Matrix4 toObject;
    toObject.SetIdentity();
    if (!objectSpace) toObject.AssignInverse(GetWorldMatrix());
    for (int k = 0; k < 8; ++k) volume.corners[k] = Transformed(toObject, corners[k]);
    volume.BuildPlanes();
    return volume.IntersectsMesh(MeshForMode(kModePreview));
}

// ---- Ray casting -------------------------------------------------------------------------

void Object::PrepareRenderMatrices() {
    NodeTransform world;
    GetWorldTransform(world);
    const Point3 scale = world.GetScale();
    worldIsScaled = !(scale.x == 1.0 && scale.y == 1.0 && scale.z == 1.0);
    cachedWorld = world.GetMatrix();
    cachedWorldRotation = world.GetRotationMatrix();
    worldIsIdentity = cachedWorld.IsIdentity();
}

// World-space corners of face f into the mesh's cache (each vertex once) and the face's
// world box; a damaged face gets the empty box.
static BoundingBox FaceWorldBox(PackedObjDB& mesh, int32_t f, const Matrix4& world, const Matrix4& rotation) {
    BoundingBox box;
    const int32_t* corners = nullptr;
    int32_t n = 0;
    if (!FaceCorners(mesh, f, corners, n)) return box;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t v = corners[k];
        PackedVertex& cached = mesh.worldVertices[v];
        if (mesh.worldVertexValid[v] == 0) {
            const PackedVertex& source = mesh.vertices[v];
            const Point3 position = Transformed(world, PositionOf(source));
            const Point3 normal = RotateVector(rotation, NormalOf(source));
            cached.u = source.u;
            cached.v = source.v;
            cached.px = static_cast<float>(position.x);
            cached.py = static_cast<float>(position.y);
            cached.pz = static_cast<float>(position.z);
            cached.nx = static_cast<float>(normal.x);
            cached.ny = static_cast<float>(normal.y);
            cached.nz = static_cast<float>(normal.z);
            mesh.worldVertexValid[v] = 1;
        }
        box.AddPoint(PositionOf(cached));
    }
    return box;
}

void Object::PrepareForRayCasting() {
    PrepareRenderMatrices();
    PackedObjDB* mesh = MeshForMode(kModeRender);
    if (mesh == nullptr) return;
    const int32_t vertexCount = mesh->vertices.Count();
    const int32_t faceCount = mesh->faces.Count();
    mesh->worldVertices.Resize(vertexCount);
    mesh->worldVertexValid.Resize(vertexCount);
    if (vertexCount > 0) std::memset(mesh->worldVertexValid.Data(), 0, static_cast<size_t>(vertexCount));
    GrowArray<BoundingBox>& boxes = FaceBoxes();
    boxes.Clear();
    boxes.Reserve(faceCount);
    for (int32_t f = 0; f < faceCount; ++f) boxes.Append(FaceWorldBox(*mesh, f, cachedWorld, cachedWorldRotation));
    BuildKdTree();
}

// The kd-tree's view of the face boxes: the user pointer is the object's face-box list.
// A face without a box (a damaged face) gets a box that is not finite, which the tree
// leaves out.
static void ObjectFaceBox(const void* user, int32_t item, KdBox& outBox) {
    const auto& boxes = *static_cast<const GrowArray<BoundingBox>*>(user);
    if (item < 0 || item >= boxes.Count() || boxes[item].IsEmpty()) {
        const double infinity = std::numeric_limits<double>::infinity();
        outBox.lo[0] = outBox.lo[1] = outBox.lo[2] = infinity;
        outBox.hi[0] = outBox.hi[1] = outBox.hi[2] = -infinity;
        return;
    }
    const BoundingBox& box = boxes[item];
    outBox.lo[0] = box.minX;
    outBox.lo[1] = box.minY;
    outBox.lo[2] = box.minZ;
    outBox.hi[0] = box.maxX;
    outBox.hi[1] = box.maxY;
    outBox.hi[2] = box.maxZ;
}

static bool ClipObjectFaceBox(const void* user, int32_t item, const KdBox& clip, KdBox& inOutBox) {
    ObjectFaceBox(user, item, inOutBox);
    inOutBox.Intersect(clip);
    return !inOutBox.IsEmpty();
}

void Object::BuildKdTree() {
    const PackedObjDB* mesh = MeshForMode(kModeRender);
    if (mesh == nullptr || mesh->faces.Count() == 0) {
        SetRayTree(nullptr);
        return;
    }
    auto tree = std::make_unique<KdTree>();
    tree->SetUser(&FaceBoxes(), nullptr, 0);
    tree->SetItemCost(8.0);
    // Every outcome leaves a tree that answers every ray; a fallback only costs speed.
    const KdBuildResult result = tree->Build(mesh->faces.Count(), &ObjectFaceBox, &ClipObjectFaceBox);
    (void)result;
    ++RayCounters().objectTreesBuilt;
    SetRayTree(std::move(tree));
}

bool Object::IntersectFace(int32_t face, Ray& ray, double maxDistance) {
    PackedObjDB* mesh = MeshForMode(kModeRender);
    return mesh != nullptr && IntersectFace(*mesh, face, ray, maxDistance);
}

bool Object::IntersectFace(PackedObjDB& mesh, int32_t face, Ray& ray, double maxDistance) {
    // The world cache belongs to the last preparation; a mesh rebuilt since then has no
    // valid entries for its new vertices.
    if (mesh.worldVertices.Count() < mesh.vertices.Count() || mesh.worldVertexValid.Count() < mesh.vertices.Count())
        return false;
    return IntersectPreparedFace(mesh, face, ray, maxDistance);
}

bool Object::IntersectPreparedFace(PackedObjDB& meshRef, int32_t face, Ray& ray, double maxDistance) {
    GrowArray<BoundingBox>& boxes = FaceBoxes();
    if (face < 0 || face >= boxes.Count()) return false;
    if (!boxes[face].IntersectsSegment(ray.origin, ray.origin + ray.direction * 100000.0)) return false;
    PackedObjDB* mesh = &meshRef;
    const int32_t* corners = nullptr;
    int32_t n = 0;
    if (!FaceCorners(*mesh, face, corners, n) || n < 3) return false;

    const Point3& origin = ray.origin;
    const Point3& direction = ray.direction;
    const PackedVertex* world = mesh->worldVertices.Data();
    const Point3 p0 = PositionOf(world[corners[0]]);
    for (int32_t i = 0; i + 2 < n; ++i) {
        const Point3 p1 = PositionOf(world[corners[i + 1]]);
        const Point3 p2 = PositionOf(world[corners[i + 2]]);
        const Point3 e1 = p1 - p0;
        const Point3 e2 = p2 - p0;
        const Point3 p = Cross(direction, e2);
        const double det = Dot(e1, p);
        if (det > -1e-4 && det < 1e-4) continue;
        const Point3 s = origin - p0;
        const double u = Dot(s, p) / det;
        if (u < 0.0 || u > 1.0) continue;
        const Point3 q = Cross(s, e1);
        const double v = Dot(direction, q) / det;
        if (v < 0.0 || u + v > 1.0) continue;
        const double t = Dot(e2, q) / det;
        if (t < 0.001) continue;
        if (maxDistance < kNoMaxDistance && t > maxDistance) return false;

        ray.hitDistance = t;
        ray.hitObject = this;
        ray.hitFace = face;
        if (ray.distanceOnly != 0) return true;

        const Point3 hit = origin + direction * t;
        ray.hitPoint = hit;
        double w0 = 0.0, w1 = 0.0, w2 = 0.0;
        Barycentric(hit, p0, e1, e2, w0, w1, w2);
        const int32_t c0 = corners[0];
        const int32_t c1 = corners[i + 1];
        const int32_t c2 = corners[i + 2];
        ray.hitNormal = NormalOf(world[c0]) * w0 + NormalOf(world[c1]) * w1 + NormalOf(world[c2]) * w2;
        const PackedVertex& m0 = mesh->vertices[c0];
        const PackedVertex& m1 = mesh->vertices[c1];
        const PackedVertex& m2 = mesh->vertices[c2];
        ray.hitTexCoord = Point3{w0 * m0.u + w1 * m1.u + w2 * m2.u, w0 * m0.v + w1 * m1.v + w2 * m2.v, 0.0};

        ray.hitGradientU = Point3{};
        ray.hitGradientV = Point3{};
        if (const Gradients* gradients = GradientsForMode(kModeRender); gradients != nullptr) {
            auto interpolate = [&](const Float3Array& list, Point3& out) {
                if (c0 >= list.Count() || c1 >= list.Count() || c2 >= list.Count()) return;
                const Float3& g0 = list[c0];
                const Float3& g1 = list[c1];
                const Float3& g2 = list[c2];
                const Point3 sum{w0 * g0.x + w1 * g1.x + w2 * g2.x, w0 * g0.y + w1 * g1.y + w2 * g2.y,
                                 w0 * g0.z + w1 * g1.z + w2 * g2.z};
                NormalizePoint3(out, sum);
            };
            interpolate(gradients->u, ray.hitGradientU);
            interpolate(gradients->v, ray.hitGradientV);
        }

        ray.hitScalar = -1.0;
        if (mesh->auxPointers.Count() == mesh->vertices.Count() && mesh->vertices.Count() > 0) {
            // Each entry holds the 64 bits of a double.
            auto value = [&](int32_t c) {
                double d = 0.0;
                std::memcpy(&d, &mesh->auxPointers[c], sizeof d);
                return d;
            };
            ray.hitScalar = w0 * value(c0) + w1 * value(c1) + w2 * value(c2);
        }
        return true;
    }
    return false;
}

// ---- Scene rays --------------------------------------------------------------------------

// Objects are culled against the segment of this many direction lengths before their own
// tree is walked.
static constexpr double kObjectSegmentLength = 1000000.0;

static BoundingBox ToBoundingBox(const KdBox& box) {
    return {box.lo[0], box.hi[0], box.lo[1], box.hi[1], box.lo[2], box.hi[2]};
}

// Whether the ray's exclude list keeps it from hitting the object: a translucent object
// that is listed itself, or a translucent fragment whose whole object is listed.
static bool IsExcluded(const Ray& ray, const Object& object) {
    if (ray.exclude.IsEmpty() || !(object.Opacity() < 1.0)) return false;
    const bool fragment = object.HasStateFlags(Object::kStateIsFragment);
    const DAGNode* parent = fragment ? object.GetParent() : nullptr;
    for (int32_t i = 0; i < ray.exclude.Count(); ++i) {
        const auto* excluded = static_cast<const Object*>(ray.exclude[i]);
        if (excluded == nullptr) continue;
        if (excluded == &object) return true;
        if (parent != nullptr && static_cast<const DAGNode*>(excluded) == parent) return true;
    }
    return false;
}

bool Object::IntersectSceneRay(Ray& ray, double& inOutBest) {
    const KdTree* tree = RayTree();
    if (tree == nullptr) return false;
    if (IsExcluded(ray, *this)) return false;
    // The mesh is pulled from its port once per object, not once per face test.
    PackedObjDB* mesh = MeshForMode(DAGNode::kModeRender);
    if (mesh == nullptr || mesh->worldVertices.Count() < mesh->vertices.Count() ||
        mesh->worldVertexValid.Count() < mesh->vertices.Count())
        return false;

    Ray objectRay;
    objectRay.depth = 0;
    objectRay.flagA = 1;
    objectRay.distanceOnly = ray.distanceOnly;
    objectRay.flagC = ray.flagC;
    objectRay.origin = ray.origin;
    objectRay.direction = ray.direction;

    RayCastCounters& counters = RayCounters();
    ++counters.objectBoxesTested;
    // The object's world box is the box of its face boxes, which its tree keeps: asking the
    // object (a port pull and eight corner transforms) cost a sixth of every ray. Every
    // hit lies inside a face box, so the culling is as safe, and tighter for turned objects.
    if (!ToBoundingBox(tree->Bounds()).IntersectsSegment(ray.origin, ray.origin + ray.direction * kObjectSegmentLength))
        return false;
    ++counters.objectBoxesHit;

    tree->Traverse(ray.origin, ray.direction, 0.0, false, [&](int32_t face, double& distance) {
        ++counters.facesTested;
        if (!IntersectPreparedFace(*mesh, face, objectRay, distance)) return false;
        distance = objectRay.hitDistance;
        return true;
    });

    if (objectRay.hitObject == nullptr || objectRay.hitDistance > inOutBest) return false;
    ++counters.objectHitsAccepted;
    ray.hitDistance = objectRay.hitDistance;
    ray.hitObject = objectRay.hitObject;
    ray.hitFace = objectRay.hitFace;
    ray.hitPoint = objectRay.hitPoint;
    ray.hitNormal = objectRay.hitNormal;
    ray.hitTexCoord = objectRay.hitTexCoord;
    ray.hitGradientU = objectRay.hitGradientU;
    ray.hitGradientV = objectRay.hitGradientV;
    ray.hitScalar = objectRay.hitScalar;
    inOutBest = objectRay.hitDistance;
    return true;
}
