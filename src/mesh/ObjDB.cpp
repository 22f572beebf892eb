/*
 * Holds an indexed mesh in memory, with separate position, normal and texture coordinate arrays
 * and face records that point at index lists kept in a block pool. Faces enter through `AddFace`,
 * which checks indices against the arrays as they stand, so points, normals and texture
 * coordinates have to be added before the faces that use them. The lists live until the pool is
 * reset, which `Clear` and `Assign` do. On top of this storage sit per-face geometry queries,
 * depth sorting, smoothing groups and corner normals, and the conversions to a packed mesh and to
 * grid pieces. Sorting reorders the records themselves, so a face index is good only until the
 * next sort.
 */
#include "mesh/ObjDB.h"

#include "mesh/PackedObjDB.h"

#include "foundation/Matrix4.h"
#include "geometry2d/DicePolygon.h"
#include "geometry2d/GeometryHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace {
/// Faces longer than this are refused: no producer writes such faces, and the limit keeps
/// a corrupt count from reserving gigabytes.
constexpr int32_t kMaxObjDBCorners = 1 << 20;
// Block size, in indices, that the pool gets in the copy constructor and in `Clear`.
constexpr int32_t kCopyBlockSize = 1024;
constexpr double kDegreesToRadians = 0.01745329278;
}  // namespace

// Copies a list into the pool and returns its place there. Blocks are not moved or resized once
// made, since growing `blocks` moves only the owning pointers, so a returned list stays put until
// `Reset`. An empty list gives null, which face records use to mean "no such list".
int32_t* IndexBlockPool::Allocate(const int32_t* values, int32_t n) {
    if (n <= 0) return nullptr;
    if (n > blockSize) {
        // A list longer than a block gets a block of its own; the current block stays
        // current for the lists that follow.
        blocks.push_back(std::make_unique<int32_t[]>(size_t(n)));
        int32_t* own = blocks.back().get();
        std::memcpy(own, values, size_t(n) * sizeof(int32_t));
        return own;
    }
    // Here n is at most `blockSize`, so a fresh block is sure to hold it. The tail of the old
    // block is given up: with blocks of 1024 and 24 places left, a list of 30 opens a new block
    // and leaves 994 places in it.
    if (n > remaining) {
        blocks.push_back(std::make_unique<int32_t[]>(size_t(blockSize)));
        cursor = blocks.back().get();
        remaining = blockSize;
    }
    int32_t* at = cursor;
    std::memcpy(at, values, size_t(n) * sizeof(int32_t));
    cursor += n;
    remaining -= n;
    return at;
}

// Frees the storage behind all lists handed out so far, so no face record may be used afterwards
// with its old pointers.
void IndexBlockPool::Reset(int32_t newBlockSize) {
    blocks.clear();
    blockSize = newBlockSize;
    // With nothing remaining, the next list of ordinary length opens a block instead of writing
    // through the null cursor.
    cursor = nullptr;
    remaining = 0;
}

ObjDB::ObjDB() = default;

// Faces are added again rather than copied as records, because a copied record would point into
// the other mesh's pool. The arrays are filled first, as `AddFace` checks indices against them.
// The copies get extra -1 and an unset distance; `Assign` is the one that keeps extra.
ObjDB::ObjDB(const ObjDB& other)
    : GeometryInterface(other),
      positions(other.positions),
      normals(other.normals),
      texCoords(other.texCoords),
      faceRecords(other.faceRecords.Count() > 0 ? other.faceRecords.Count() : 10),
      pool(kCopyBlockSize) {
    for (const ObjDBFace& face : other.faceRecords) {
        AddFace(face.kind, face.part, face.count, face.vertexList, face.texList ? face.count : 0,
                face.texList, face.normalList ? face.count : 0, face.normalList, -1);
    }
}

// Drops the face records before the pool is reset, so that no record outlives its lists.
void ObjDB::Clear() {
    positions = Point3Array(100);
    normals = Point3Array(100);
    texCoords = Point3Array(100);
    faceRecords = GrowArray<ObjDBFace>(20);
    pool.Reset(kCopyBlockSize);
}

void ObjDB::Assign(const ObjDB& other) {
    // Assigning a mesh to itself has to stop here, since `Clear` would empty the source before it
    // is read.
    if (this == &other) return;
    Clear();
    positions.Assign(other.positions);
    normals.Assign(other.normals);
    texCoords.Assign(other.texCoords);
    if (other.faceRecords.Count() > 0) faceRecords = GrowArray<ObjDBFace>(other.faceRecords.Count());
    for (const ObjDBFace& face : other.faceRecords) {
        AddFace(face.kind, face.part, face.count, face.vertexList, face.texList ? face.count : 0,
                face.texList, face.normalList ? face.count : 0, face.normalList, face.extra);
    }
}

int32_t ObjDB::AddVertex(const Point3& position) { return positions.Append(position); }
int32_t ObjDB::AddNormal(const Point3& normal) { return normals.Append(normal); }
int32_t ObjDB::AddTexCoord(const Point3& texCoord) { return texCoords.Append(texCoord); }

// An empty range passes, and limit itself is already out of range.
static bool IndicesInRange(const int32_t* values, int32_t n, int32_t limit) {
    for (int32_t k = 0; k < n; ++k) {
        if (values[k] < 0 || values[k] >= limit) return false;
    }
    return true;
}

// Returns the new face's index, or -1 when the face is refused. All checks come before the first
// allocation, so a refused face leaves both the pool and the records unchanged. The index lists
// are copied, and the caller keeps its own arrays.
int32_t ObjDB::AddFace(int32_t kind, int32_t part, int32_t n, const int32_t* vertexIndices, int32_t nt,
                       const int32_t* texCoordIndices, int32_t nn, const int32_t* normalIndices,
                       int32_t extra) {
    if (n <= 0 || n > kMaxObjDBCorners || vertexIndices == nullptr) return -1;
    // An optional list whose length differs from n is dropped without an error: a face of 4
    // corners with 3 texture indices is stored untextured. A list of the right length with a bad
    // index refuses the whole face instead.
    const bool hasTex = nt == n && texCoordIndices != nullptr;
    const bool hasNormals = nn == n && normalIndices != nullptr;
    if (!IndicesInRange(vertexIndices, n, positions.Count())) return -1;
    if (hasTex && !IndicesInRange(texCoordIndices, n, texCoords.Count())) return -1;
    if (hasNormals && !IndicesInRange(normalIndices, n, normals.Count())) return -1;

    ObjDBFace face;
    face.kind = kind;
    face.part = part;
    face.extra = extra;
    face.count = n;
    face.vertexList = pool.Allocate(vertexIndices, n);
    face.texList = hasTex ? pool.Allocate(texCoordIndices, n) : nullptr;
    face.normalList = hasNormals ? pool.Allocate(normalIndices, n) : nullptr;
    // A placeholder until `SortFacesByDistance` computes the real distance.
    face.distance = -1.0;
    return faceRecords.Append(face);
}

// These three getters answer an index out of range with a default `Point3` instead of failing.
Point3 ObjDB::Vertex(int32_t i) const { return i >= 0 && i < positions.Count() ? positions[i] : Point3{}; }
Point3 ObjDB::TexCoord(int32_t i) const { return i >= 0 && i < texCoords.Count() ? texCoords[i] : Point3{}; }
Point3 ObjDB::Normal(int32_t i) const { return i >= 0 && i < normals.Count() ? normals[i] : Point3{}; }

// Copies the face's lists into the caller's arrays, which need room for `kMaxFaceCorners` entries
// each. An optional list the face lacks gives count 0 and leaves its array untouched.
void ObjDB::GetFace(int32_t i, int32_t& outKind, int32_t& outPart, int32_t& outVertexCount,
                    int32_t* outVertexIndices, int32_t& outTexCoordCount, int32_t* outTexCoordIndices,
                    int32_t& outNormalCount, int32_t* outNormalIndices, int32_t* outExtra) const {
    const ObjDBFace* face = FaceAt(i);
    if (face == nullptr) {
        GeometryInterface::GetFace(i, outKind, outPart, outVertexCount, outVertexIndices, outTexCoordCount,
                                   outTexCoordIndices, outNormalCount, outNormalIndices, outExtra);
        return;
    }
    outKind = face->kind;
    outPart = face->part;
    if (outExtra != nullptr) *outExtra = face->extra;
    // A face too long for the caller's arrays still reports kind, part and extra, but with all
    // counts 0. `GetFaceRefs` has no such limit.
    if (face->count > kMaxFaceCorners) {
        outVertexCount = outTexCoordCount = outNormalCount = 0;
        return;
    }
    const size_t bytes = size_t(face->count) * sizeof(int32_t);
    outVertexCount = face->count;
    std::memcpy(outVertexIndices, face->vertexList, bytes);
    outTexCoordCount = face->texList ? face->count : 0;
    if (face->texList) std::memcpy(outTexCoordIndices, face->texList, bytes);
    outNormalCount = face->normalList ? face->count : 0;
    if (face->normalList) std::memcpy(outNormalIndices, face->normalList, bytes);
}

// Hands out pointers into the pool instead of copies. They belong to this mesh and end with its
// next `Clear` or `Assign`; a missing optional list is null with count 0.
void ObjDB::GetFaceRefs(int32_t i, int32_t& outKind, int32_t& outPart, int32_t& outVertexCount,
                        const int32_t*& outVertexIndices, int32_t& outTexCoordCount,
                        const int32_t*& outTexCoordIndices, int32_t& outNormalCount,
                        const int32_t*& outNormalIndices, int32_t* outExtra) const {
    const ObjDBFace* face = FaceAt(i);
    if (face == nullptr) {
        GeometryInterface::GetFaceRefs(i, outKind, outPart, outVertexCount, outVertexIndices,
                                       outTexCoordCount, outTexCoordIndices, outNormalCount, outNormalIndices,
                                       outExtra);
        return;
    }
    outKind = face->kind;
    outPart = face->part;
    if (outExtra != nullptr) *outExtra = face->extra;
    outVertexCount = face->count;
    outVertexIndices = face->vertexList;
    outTexCoordCount = face->texList ? face->count : 0;
    outTexCoordIndices = face->texList;
    outNormalCount = face->normalList ? face->count : 0;
    outNormalIndices = face->normalList;
}

// An index out of range is ignored. Stored normals are not updated, so moving points may call for
// `BuildNormals` again.
void ObjDB::SetVertex(int32_t i, const Point3& position) {
    if (i >= 0 && i < positions.Count()) positions[i] = position;
}

void ObjDB::SetTexCoord(int32_t i, const Point3& texCoord) {
    if (i >= 0 && i < texCoords.Count()) texCoords[i] = texCoord;
}

// Replaces the face's texture list. An unsuitable list, by length, null or index, does not leave
// the old one in place: the face becomes untextured.
void ObjDB::SetFaceTexList(int32_t i, int32_t n, const int32_t* texCoordIndices) {
    if (i < 0 || i >= faceRecords.Count()) return;
    ObjDBFace& face = faceRecords[i];
    if (n != face.count || texCoordIndices == nullptr ||
        !IndicesInRange(texCoordIndices, n, texCoords.Count())) {
        face.texList = nullptr;
        return;
    }
    // The new list gets its own place in the pool, and the old one keeps its space until the pool
    // is reset.
    face.texList = pool.Allocate(texCoordIndices, n);
}

const ObjDBFace* ObjDB::FaceAt(int32_t i) const {
    return i >= 0 && i < faceRecords.Count() ? &faceRecords[i] : nullptr;
}

// Writes min and max per axis, as min x, max x, min y and so on. A bad index leaves the box
// inverted, with min 1e20 above max -1e20, which callers can test for.
void ObjDB::FaceBounds(int32_t i, double outBounds[6]) const {
    for (int axis = 0; axis < 3; ++axis) {
        outBounds[2 * axis] = 1e20;
        outBounds[2 * axis + 1] = -1e20;
    }
    const ObjDBFace* face = FaceAt(i);
    if (face == nullptr) return;
    for (int32_t c = 0; c < face->count; ++c) {
        const Point3& p = positions[face->vertexList[c]];
        const double v[3] = {p.x, p.y, p.z};
        for (int axis = 0; axis < 3; ++axis) {
            outBounds[2 * axis] = std::min(outBounds[2 * axis], v[axis]);
            outBounds[2 * axis + 1] = std::max(outBounds[2 * axis + 1], v[axis]);
        }
    }
}

// Returns -1 for a bad index, otherwise the result of `PlaneFromPolygon`, where `FaceNormal` takes
// anything but 0 as failure.
int ObjDB::FacePlane(int32_t i, PlaneEquation& outPlane) const {
    outPlane = PlaneEquation{};
    const ObjDBFace* face = FaceAt(i);
    if (face == nullptr) return -1;
    Point3Array points(face->count > 0 ? face->count : 1, 10);
    for (int32_t c = 0; c < face->count; ++c) points.Append(positions[face->vertexList[c]]);
    return PlaneFromPolygon(outPlane, points);
}

// A face without a plane gives the zero vector. Its dot product with any finite normal is 0, so in
// the angle tests below it falls short of every limit under 90 degrees.
Point3 ObjDB::FaceNormal(int32_t i) const {
    PlaneEquation plane;
    if (FacePlane(i, plane) != 0) return Point3{};
    return Point3{plane.a, plane.b, plane.c};
}

// Tests, at each corner, the cross product of the edges to its two neighbours. The tolerance is
// compared with the squared length of that product: edges (1,0,0) and (0,1,0) give 1, so a
// tolerance of 0.5 calls the face not collinear. Faces of one or two corners give 0 throughout,
// and a bad index returns false.
bool ObjDB::IsFaceCollinear(int32_t i, double tolerance) const {
    const ObjDBFace* face = FaceAt(i);
    if (face == nullptr) return false;
    const int32_t n = face->count;
    for (int32_t c = 0; c < n; ++c) {
        const Point3& p = positions[face->vertexList[c]];
        // Adding n before subtracting 1 keeps the index from going negative at corner 0, whose
        // predecessor is corner n - 1.
        const Point3 a = positions[face->vertexList[(c + n - 1) % n]] - p;
        const Point3 b = positions[face->vertexList[(c + 1) % n]] - p;
        const Point3 cross = Cross(a, b);
        if (Dot(cross, cross) > tolerance) return false;
    }
    return true;
}

// Orders the faces farthest first, by the distance from viewpoint to the mean of each face's
// corners. The mean is transformed by matrix first, so viewpoint has to be given in the
// transformed space. Faces at equal distance keep their order.
void ObjDB::SortFacesByDistance(const Point3& viewpoint, const Matrix4& matrix) {
    for (ObjDBFace& face : faceRecords) {
        if (face.count <= 0) {
            face.distance = 0.0;
            continue;
        }
        Point3 sum{};
        for (int32_t c = 0; c < face.count; ++c) sum = sum + positions[face.vertexList[c]];
        Point3 centre;
        TransformPoint3(centre, matrix, sum * (1.0 / face.count));
        face.distance = Point3::Distance(viewpoint, centre);
    }
    // A NaN distance sorts last so that the order stays strict.
    std::stable_sort(faceRecords.begin(), faceRecords.end(), [](const ObjDBFace& a, const ObjDBFace& b) {
        const bool nanA = std::isnan(a.distance), nanB = std::isnan(b.distance);
        // When only b is NaN, a comes first; two NaN distances fall through to the comparison
        // below, which is false both ways and makes them equal.
        if (nanA != nanB) return nanB;
        return a.distance > b.distance;
    });
}

// Finds the lowest face of f's set and shortens the path on the way by pointing visited entries at
// their grandparent. With the chain 3 -> 2 -> 1 -> 0, a search from 3 links 3 to 1, steps to 1,
// and ends at 0.
static int32_t FindRoot(std::vector<int32_t>& parent, int32_t f) {
    while (parent[size_t(f)] != f) {
        parent[size_t(f)] = parent[size_t(parent[size_t(f)])];
        f = parent[size_t(f)];
    }
    return f;
}

/// For each position, the faces that use it (ascending face order).
static std::vector<std::vector<int32_t>> FacesByPosition(const ObjDB& mesh) {
    std::vector<std::vector<int32_t>> users(size_t(mesh.positions.Count()));
    for (int32_t f = 0; f < mesh.faceRecords.Count(); ++f) {
        const ObjDBFace& face = mesh.faceRecords[f];
        for (int32_t c = 0; c < face.count; ++c) {
            std::vector<int32_t>& list = users[size_t(face.vertexList[c])];
            // Faces are visited in ascending order, so looking at the last entry is enough to keep
            // a face that uses a position twice from being listed twice.
            if (list.empty() || list.back() != f) list.push_back(f);
        }
    }
    return users;
}

// Joins faces that share a position index and whose normals lie within angle degrees, then stores
// each set's lowest face index in extra, replacing what was there. Joining carries over: if A and
// B differ by 60 degrees and B and C by 60, all three form one group at the default limit even if
// A and C differ by 120. Points with equal coordinates but different indices do not connect faces.
// A negative angle selects 89.9.
void ObjDB::AssignSmoothingGroups(double angle) {
    if (angle < 0.0) angle = 89.9;
    const double cosLimit = std::cos(angle * kDegreesToRadians);
    const int32_t faceCount = faceRecords.Count();
    std::vector<Point3> faceNormals(static_cast<size_t>(faceCount));
    for (int32_t f = 0; f < faceCount; ++f) faceNormals[size_t(f)] = FaceNormal(f);
    std::vector<int32_t> parent(static_cast<size_t>(faceCount));
    std::iota(parent.begin(), parent.end(), 0);
    for (const std::vector<int32_t>& users : FacesByPosition(*this)) {
        for (size_t a = 0; a < users.size(); ++a) {
            for (size_t b = a + 1; b < users.size(); ++b) {
                if (Dot(faceNormals[size_t(users[a])], faceNormals[size_t(users[b])]) < cosLimit) continue;
                const int32_t ra = FindRoot(parent, users[a]), rb = FindRoot(parent, users[b]);
                // The lower index becomes the root, so a root is its set's lowest face.
                if (ra < rb) parent[size_t(rb)] = ra;
                if (rb < ra) parent[size_t(ra)] = rb;
            }
        }
    }
    // The group numbers are face indices at this moment; a later sort moves the faces but not the
    // numbers.
    for (int32_t f = 0; f < faceCount; ++f) faceRecords[f].extra = FindRoot(parent, f);
}

// Replaces all normals with one per face corner, the normalized sum of the face normals that meet
// there, each counted once whatever its face's size. Unlike the smoothing groups, a neighbour is
// compared with this face alone, so nothing carries over through a third face.
void ObjDB::BuildNormals(double angle, bool smoothAll) {
    if (angle < 0.0) angle = 89.9;
    const double cosLimit = std::cos(angle * kDegreesToRadians);
    const int32_t faceCount = faceRecords.Count();
    std::vector<Point3> faceNormals(static_cast<size_t>(faceCount));
    for (int32_t f = 0; f < faceCount; ++f) faceNormals[size_t(f)] = FaceNormal(f);
    const std::vector<std::vector<int32_t>> users = FacesByPosition(*this);

    // From here until the loop ends, faces not yet reached still hold indices into the old array,
    // so their normal lists must not be read.
    normals.Resize(0);
    std::vector<int32_t> lists;
    for (int32_t f = 0; f < faceCount; ++f) {
        const ObjDBFace& face = faceRecords[f];
        lists.assign(size_t(face.count), -1);
        for (int32_t c = 0; c < face.count; ++c) {
            // One normal per corner: the faces at this position that join this face.
            Point3 sum{};
            for (int32_t other : users[size_t(face.vertexList[c])]) {
                // At a cube corner of three square faces the dot products are 0, under the default
                // limit of about 0.0017, so each face keeps its flat normal. With `smoothAll` the
                // three are summed, and each component becomes about 0.577 in size. The face
                // itself is let in by index, since a zero normal would fail its own test.
                if (smoothAll || other == f ||
                    Dot(faceNormals[size_t(other)], faceNormals[size_t(f)]) >= cosLimit)
                    sum = sum + faceNormals[size_t(other)];
            }
            Point3 unit;
            NormalizePoint3(unit, sum);
            lists[size_t(c)] = normals.Append(unit);
        }
        faceRecords[f].normalList = face.count > 0 ? pool.Allocate(lists.data(), face.count) : nullptr;
    }
}

// Rebuilds target from this mesh. Packed vertices carry their normal and texture coordinates with
// them, so the separate index lists are resolved corner by corner; corners without a normal take
// the face's flat one, and those without texture coordinates take those of a default `Point3`.
void ObjDB::ToPacked(PackedObjDB& target) const {
    target.Clear();
    for (const ObjDBFace& face : faceRecords) {
        // The index comes from the record's address, so face has to stay a reference into
        // `faceRecords`; a copy would break the subtraction.
        const Point3 planeNormal = FaceNormal(int32_t(&face - faceRecords.begin()));
        std::vector<int32_t> corners(size_t(face.count));
        for (int32_t c = 0; c < face.count; ++c) {
            const Point3 normal = face.normalList ? normals[face.normalList[c]] : planeNormal;
            const Point3 uv = face.texList ? texCoords[face.texList[c]] : Point3{};
            corners[size_t(c)] = target.AddVertexWelded(positions[face.vertexList[c]], normal, uv.x, uv.y);
        }
        target.AddPolygonDirect(face.count, corners.data(), face.part, face.part, face.extra);
        const int32_t added = target.FaceCount() - 1;
        if (added >= 0 && face.kind != kMeshPolygon) target.faces[added].kind = uint16_t(face.kind);
    }
    target.ClearSources();
}

/// Appends one grid piece to the target ObjDB.
static void AppendPiece(void* user, const DicePolygon& piece) {
    // The user pointer is the target that `CopyOnGrid` hands to `DicePolygonByGrid` along with
    // this callback.
    auto& target = *static_cast<ObjDB*>(user);
    const int32_t n = piece.PointCount();
    std::vector<int32_t> vertices(static_cast<size_t>(n)), texCoords, normals;
    // Every piece gets vertices of its own, so neighbouring pieces share no position indices and
    // `AssignSmoothingGroups` will not connect them.
    for (int32_t k = 0; k < n; ++k) vertices[size_t(k)] = target.AddVertex(piece.positions[k]);
    if (piece.HasTexCoords()) {
        for (int32_t k = 0; k < n; ++k) texCoords.push_back(target.AddTexCoord(piece.texCoords[k]));
    }
    if (piece.HasNormals()) {
        for (int32_t k = 0; k < n; ++k) normals.push_back(target.AddNormal(piece.normals[k]));
    }
    // Lists left empty above have length 0, which differs from n, so `AddFace` stores the piece
    // without them. The part number comes back from the tag that `CopyOnGrid` set.
    target.AddFace(kMeshPolygon, piece.tags[0], n, vertices.data(), int32_t(texCoords.size()),
                   texCoords.data(), int32_t(normals.size()), normals.data(), -1);
}

// Appends the pieces of this mesh's polygons, cut along the grid, to whatever target already
// holds. Faces of other kinds are left out, and the pieces do not inherit extra.
void ObjDB::CopyOnGrid(ObjDB& target, const Point3& cellSize, const Point3& origin) const {
    // Appending to the mesh being read would change `faceRecords` during the loop, so a copy is
    // read instead. The original faces stay, with the pieces after them.
    if (&target == this) {
        const ObjDB copy(*this);
        copy.CopyOnGrid(target, cellSize, origin);
        return;
    }
    target.positions.Reserve(target.positions.Count() + 2 * positions.Count());
    DicePolygon polygon;
    for (const ObjDBFace& face : faceRecords) {
        if (face.kind != kMeshPolygon) continue;
        polygon.tags[0] = face.part;
        // One polygon is reused for all faces, so its arrays are emptied each time; otherwise
        // corners of the previous face would run into this one.
        polygon.positions.Resize(0);
        polygon.texCoords.Resize(0);
        polygon.normals.Resize(0);
        for (int32_t c = 0; c < face.count; ++c) {
            polygon.positions.Append(positions[face.vertexList[c]]);
            if (face.texList) polygon.texCoords.Append(texCoords[face.texList[c]]);
            if (face.normalList) polygon.normals.Append(normals[face.normalList[c]]);
        }
        DicePolygonByGrid(0, polygon, cellSize, origin, AppendPiece, &target);
    }
}
