// Direct building, element access and predicates of the packed mesh.
#include "mesh/PackedObjDB.h"

#include "mesh/internal/PackedFaceRecord.h"

#include "foundation/Matrix4.h"
#include "geometry2d/GeometryHelpers.h"

#include <algorithm>
#include <cmath>

// Edits and queries a mesh whose faces are short records pointing into one shared pool of corner
// indices, which in turn refer to packed vertices. Faces enter through a validating append that
// writes the pool first and the record second; fan splitting and mesh merging build on that same
// layout. A separate world-space copy of the vertices, with one valid flag per vertex, is filled
// on demand while ray triangles are built, so the order of moves, cache writes and triangle
// building matters. The closing functions judge flatness of a mesh from its bounding box.
int32_t PackedObjDB::AddFaceDirect(int32_t kind, int32_t part, int32_t n, const int32_t* packedIndices,
                                   int32_t extra) {
    const int32_t index = AddPolygonDirect(n, packedIndices, part, part, extra);
    if (index >= 0) faces[index].kind = uint16_t(kind);
    return index;
}

int32_t PackedObjDB::AddPolygonDirect(int32_t n, const int32_t* packedIndices, int32_t part, int32_t basePart,
                                      int32_t extra) {
    // Every check runs before the first write, so a rejected face leaves both the pool and the
    // face list as they were. A null pointer is accepted when n is 0.
    if (n < 0 || n > kMaxStoredCorners || (n > 0 && packedIndices == nullptr)) return -1;
    const int32_t vertexCount = vertices.Count();
    for (int32_t k = 0; k < n; ++k) {
        if (packedIndices[k] < 0 || packedIndices[k] >= vertexCount) return -1;
    }
    // Builders add elements of a few corners by the hundred thousand: when the pool has
    // room, the indices are written in place instead of through a library copy per element.
    int32_t start = indices.Count();
    if (indices.Capacity() - start < n) {
        start = indices.AppendN(packedIndices, n);
    } else {
        // The capacity test above means this resize stays within the storage already held, and the
        // slots past start are then filled directly.
        indices.Resize(start + n);
        int32_t* slots = indices.Data() + start;
        for (int32_t k = 0; k < n; ++k) slots[k] = packedIndices[k];
    }
    return mesh::detail::AppendFaceRecord(faces, kMeshPolygon, n, start, part, basePart, extra);
}

// Only the local position changes. A world entry already flagged valid keeps its old value,
// because BuildTriangleRecords skips flagged vertices.
void PackedObjDB::SetVertexPosition(int32_t i, const Point3& position) {
    if (i < 0 || i >= vertices.Count()) return;
    PackedVertex& v = vertices[i];
    v.px = float(position.x);
    v.py = float(position.y);
    v.pz = float(position.z);
}

void PackedObjDB::SetVertexTexCoord(int32_t i, const Float2& texCoord) {
    if (i < 0 || i >= vertices.Count()) return;
    vertices[i].u = texCoord.x;
    vertices[i].v = texCoord.y;
}

/// Sizes the world-space cache to the packed vertices; new entries are zero and not valid.
static void SizeWorldCache(PackedObjDB& mesh) {
    const int32_t count = mesh.vertices.Count();
    if (mesh.worldVertices.Count() < count) mesh.worldVertices.Resize(count);
    if (mesh.worldVertexValid.Count() < count) {
        // The old count is kept so that only the added flags are cleared; entries already computed
        // stay valid when the mesh grows.
        const int32_t old = mesh.worldVertexValid.Count();
        mesh.worldVertexValid.Resize(count);
        for (int32_t k = old; k < count; ++k) mesh.worldVertexValid[k] = 0;
    }
}

// The valid flag is not set here, so BuildTriangleRecords overwrites the stored position while the
// flag is still 0.
void PackedObjDB::SetWorldPosition(int32_t i, const Point3& position) {
    if (i < 0 || i >= vertices.Count()) return;
    SizeWorldCache(*this);
    PackedVertex& v = worldVertices[i];
    v.px = float(position.x);
    v.py = float(position.y);
    v.pz = float(position.z);
}

void PackedObjDB::SetWorldNormal(int32_t i, const Point3& normal) {
    if (i < 0 || i >= vertices.Count()) return;
    SizeWorldCache(*this);
    PackedVertex& v = worldVertices[i];
    v.nx = float(normal.x);
    v.ny = float(normal.y);
    v.nz = float(normal.z);
}

void PackedObjDB::ApplyPartTexCoords(int32_t part) {
    if (part < 0 || part >= partTexCoords.Count()) return;
    const Float3Array& mapped = partTexCoords[part];
    // Entry j of the mapping belongs to packed vertex j, whichever faces use it. The shorter of
    // the two arrays sets the limit, and vertices beyond it keep their coordinates.
    const int32_t n = std::min(mapped.Count(), vertices.Count());
    for (int32_t j = 0; j < n; ++j) {
        vertices[j].u = mapped[j].x;
        vertices[j].v = mapped[j].y;
    }
}

Point3 PackedObjDB::NormalizeFloat3(const Float3& vector, float* outLength) {
    const float length = std::sqrt(vector.x * vector.x + vector.y * vector.y + vector.z * vector.z);
    if (outLength != nullptr) *outLength = length;
    // Written as a negated comparison so that a NaN length is caught along with zero; the vector
    // then comes back undivided. For (3, 0, 4) the length is 5 and the result (0.6, 0, 0.8).
    if (!(length > 0.0f)) return Point3{vector.x, vector.y, vector.z};
    return Point3{vector.x / length, vector.y / length, vector.z / length};
}

PackedFace* PackedObjDB::FaceAt(int32_t i) { return i >= 0 && i < faces.Count() ? &faces[i] : nullptr; }

const PackedFace* PackedObjDB::FaceAt(int32_t i) const {
    return i >= 0 && i < faces.Count() ? &faces[i] : nullptr;
}

// Corners are appended to outIndices, which is not cleared first. A bad index yields -1 for kind
// and part and leaves outExtra untouched; a face above kMaxFaceCorners still reports its kind,
// part and extra, but no corners.
void PackedObjDB::GetFaceIndices(int32_t i, int32_t& outKind, int32_t& outPart, IntArray& outIndices,
                                 int32_t* outExtra) const {
    const PackedFace* face = FaceAt(i);
    if (face == nullptr) {
        outKind = -1;
        outPart = -1;
        return;
    }
    outKind = face->kind;
    outPart = face->part;
    if (outExtra != nullptr) *outExtra = face->extra;
    if (face->count > kMaxFaceCorners) return;
    outIndices.AppendN(indices.Data() + face->first, face->count);
}

void PackedObjDB::ClearFaceTriangles() {
    // Empty lists are left alone: elements may be borrowed from `BuiltMeshPool`, which
    // holds only elements without triangle records, and must not be written.
    for (PackedFace& face : faces)
        if (!face.triangleList.IsEmpty()) face.triangleList.Resize(0);
}

// Stable, so faces of one part keep their relative order. Face indices change, including those
// stored in triangle records, while the corner pool needs no change because each record carries
// its own offset.
void PackedObjDB::SortFacesByPart() {
    std::stable_sort(faces.begin(), faces.end(),
                     [](const PackedFace& a, const PackedFace& b) { return a.part < b.part; });
}

/// The positions of element face as doubles; false when it has more than kMaxFaceCorners.
static bool FacePositions(const PackedObjDB& mesh, const PackedFace& face, Point3Array& out) {
    out.Resize(0);
    if (face.count > kMaxFaceCorners) return false;
    const int32_t* corners = mesh.indices.Data() + face.first;
    for (int32_t c = 0; c < face.count; ++c) {
        const PackedVertex& v = mesh.vertices[corners[c]];
        out.Append(Point3{v.px, v.py, v.pz});
    }
    return true;
}

// Returns the first hit in face order, which need not be the one nearest to start. outPoint is
// written only on success.
bool PackedObjDB::IntersectsSegment(const Float3& start, const Float3& end, Float3& outPoint) const {
    Point3Array positions(16);
    for (const PackedFace& face : faces) {
        if (!FacePositions(*this, face, positions)) continue;
        PlaneEquation plane;
        if (PlaneFromPolygon(plane, positions) != 0) continue;
        Float3 point;
        float t = 0.0f;
        bool side = false, startOn = false, endOn = false;
        if (!IntersectSegmentWithPlane(plane, start, end, point, t, side, startOn, endOn)) continue;
        // With both ends on the plane the segment lies in it and has no single crossing point.
        if (startOn && endOn) continue;
        outPoint = point;
        return true;
    }
    return false;
}

// The original record shrinks to its first three corners and the rest become new faces sharing
// corner 0. A face 0 1 2 3 4 becomes 0 1 2, then 0 2 3 and 0 3 4.
void PackedObjDB::FanTriangulate() {
    const int32_t faceCount = faces.Count();
    for (int32_t f = 0; f < faceCount; ++f) {
        const int32_t count = faces[f].count;
        if (count <= 3 || count == 0xFFFF) continue;
        // The fields are copied out because appending records below can move the face storage.
        const int32_t first = faces[f].first;
        const uint16_t kind = faces[f].kind;
        const int16_t part = faces[f].part;
        const int32_t extra = faces[f].extra;
        faces[f].count = 3;
        for (int32_t j = 1; j <= count - 3; ++j) {
            const int32_t corners[3] = {indices[first], indices[first + j + 1], indices[first + j + 2]};
            const int32_t start = indices.AppendN(corners, 3);
            mesh::detail::AppendFaceRecord(faces, kind, 3, start, part, part, extra);
        }
    }
}

void PackedObjDB::AppendMesh(const PackedObjDB& other) {
    // Appending to the list being iterated would disturb the loop, so a self-append works from a
    // copy.
    if (&other == this) {
        const PackedObjDB copy(other);
        AppendMesh(copy);
        return;
    }
    const int32_t offset = vertices.Count();
    // Vertices go in before faces, since AddPolygonDirect checks corners against the current
    // vertex count. With 100 vertices already present, corner 7 of the other mesh becomes 107.
    vertices.AppendAll(other.vertices);
    IntArray shifted(16);
    for (const PackedFace& face : other.faces) {
        if (face.count < 3 || face.count > kMaxFaceCorners) continue;
        shifted.Resize(0);
        for (int32_t c = 0; c < face.count; ++c) shifted.Append(other.indices[face.first + c] + offset);
        AddFaceDirect(face.kind, face.part, face.count, shifted.Data(), face.extra);
    }
}

// Compares the squared length of the cross product at each corner with the tolerance, so 1e-6
// admits cross products up to 1e-3 long. A face without corners counts as collinear.
bool PackedObjDB::IsFaceCollinear(int32_t i, double tolerance) const {
    const PackedFace* face = FaceAt(i);
    if (face == nullptr || face->count == 0xFFFF) return false;
    const int32_t n = face->count;
    const int32_t* corners = indices.Data() + face->first;
    for (int32_t c = 0; c < n; ++c) {
        const PackedVertex& p = vertices[corners[c]];
        // Adding n before the modulo keeps the index non-negative at corner 0, where it wraps to
        // the last corner.
        const PackedVertex& prev = vertices[corners[(c + n - 1) % n]];
        const PackedVertex& next = vertices[corners[(c + 1) % n]];
        const Point3 a{double(prev.px) - p.px, double(prev.py) - p.py, double(prev.pz) - p.pz};
        const Point3 b{double(next.px) - p.px, double(next.py) - p.py, double(next.pz) - p.pz};
        const Point3 cross = Cross(a, b);
        if (Dot(cross, cross) > tolerance) return false;
    }
    return true;
}

void PackedObjDB::SetSourceTexCoord(int32_t i, double u, double v) {
    if (i < 0 || i >= sourceTexCoords.Count()) return;
    sourceTexCoords[i] = Float2{float(u), float(v)};
}

void PackedObjDB::BuildTriangleRecords(const Matrix4& positionMatrix, const Matrix4& normalMatrix) {
    triangles.Resize(0);
    // A face of n corners gives n - 2 triangles, so a quad and a pentagon need 5 records. The
    // 64-bit sum cannot wrap while counting.
    int64_t triangleCount = 0;
    for (const PackedFace& face : faces) {
        if (face.count >= 3 && face.count <= kMaxFaceCorners) triangleCount += face.count - 2;
    }
    if (triangleCount > triangles.Capacity()) triangles.Reserve(int32_t(triangleCount));
    // Must precede the loop, which indexes the cache and its flags by vertex number.
    SizeWorldCache(*this);

    for (int32_t f = 0; f < faces.Count(); ++f) {
        const PackedFace& face = faces[f];
        if (face.count < 3 || face.count > kMaxFaceCorners) continue;
        const int32_t* corners = indices.Data() + face.first;
        for (int32_t i = 0; i + 2 < face.count; ++i) {
            const int32_t triangle[3] = {corners[0], corners[i + 1], corners[i + 2]};
            for (int32_t v : triangle) {
                // Shared vertices are transformed once. Flags also survive between calls, so a
                // later call with other matrices reuses the entries still marked valid.
                if (worldVertexValid[v] != 0) continue;
                const PackedVertex& local = vertices[v];
                Float3 position;
                Float3 normal;
                TransformFloat3(position, positionMatrix, Float3{local.px, local.py, local.pz});
                TransformFloat3(normal, normalMatrix, Float3{local.nx, local.ny, local.nz});
                PackedVertex& world = worldVertices[v];
                // Copying the whole vertex carries the texture coordinates over before position
                // and normal are replaced.
                world = local;
                world.px = position.x;
                world.py = position.y;
                world.pz = position.z;
                world.nx = normal.x;
                world.ny = normal.y;
                world.nz = normal.z;
                worldVertexValid[v] = 1;
            }
            RayTriangle record{};
            record.v0 = triangle[0];
            record.v1 = triangle[1];
            record.v2 = triangle[2];
            record.face = f;
            triangles.Append(record);
        }
    }
}

static bool AxisDegenerate(double minimum, double maximum) {
    // The negated comparison also catches the inverted range left by an axis without usable
    // values.
    return !(minimum < maximum) || maximum - minimum < 1e-4;
}

/// Minimum and maximum of each axis of the mesh's vertices.
static void VertexBounds(const GeometryInterface& mesh, double outBounds[6]) {
    for (int axis = 0; axis < 3; ++axis) {
        outBounds[2 * axis] = 1e20;
        outBounds[2 * axis + 1] = -1e20;
    }
    for (int32_t i = 0; i < mesh.VertexCount(); ++i) {
        const Point3 p = mesh.Vertex(i);
        const double c[3] = {p.x, p.y, p.z};
        for (int axis = 0; axis < 3; ++axis) {
            // With the running value as first argument, std::min and std::max keep it when the
            // coordinate is NaN.
            outBounds[2 * axis] = std::min(outBounds[2 * axis], c[axis]);
            outBounds[2 * axis + 1] = std::max(outBounds[2 * axis + 1], c[axis]);
        }
    }
}

bool IsMeshDegenerate(const GeometryInterface& mesh) {
    if (mesh.VertexCount() <= 0) return true;
    double box[6];
    VertexBounds(mesh, box);
    int degenerate = 0;
    for (int axis = 0; axis < 3; ++axis)
        degenerate += AxisDegenerate(box[2 * axis], box[2 * axis + 1]) ? 1 : 0;
    // One thin axis is still a usable sheet: extents 5, 3, 0 pass, while 5, 0, 0 leave only a line
    // and count as degenerate.
    return degenerate >= 2;
}

bool IsMeshFlatBox(const GeometryInterface& mesh) {
    if (mesh.VertexCount() <= 0) return true;
    double box[6];
    VertexBounds(mesh, box);
    for (int axis = 0; axis < 3; ++axis) {
        // Exact test without the 1e-4 margin of AxisDegenerate: an extent of 0.00001 is not flat
        // here, and a single flat axis is enough.
        if (!(box[2 * axis] < box[2 * axis + 1])) return true;
    }
    return false;
}
