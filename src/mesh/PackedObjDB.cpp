/*
 * Turns separately indexed positions, normals and texture coordinates into a mesh in which one
 * index per corner selects all three. Producers fill the source lists first. Adding an element
 * then checks its corners, passes them through the packing step and records a run in the shared
 * index pool. Weld records, kept per source position, let a repeated combination return the vertex
 * made earlier, so the packed list grows only with new combinations. The readers work on the
 * packed side, and two flag bits decide whether texture coordinates and normals are counted there.
 * Clearing empties both sides together with a weld table shared across meshes.
 */
#include "mesh/PackedObjDB.h"

#include "mesh/internal/PackedFaceRecord.h"
#include "mesh/internal/VertexWeldTable.h"

#include <cassert>

namespace {
// Each minimum starts above its maximum, so the first point that enlarges the box sets both ends
// of an axis.
constexpr double kEmptyBounds[6] = {1e20, -1e20, 1e20, -1e20, 1e20, -1e20};
}  // namespace

static void SetEmptyBounds(double bounds[6]) {
    for (int k = 0; k < 6; ++k) bounds[k] = kEmptyBounds[k];
}

// The packed vertex of one (position, texture coordinate, normal) triple of the source
// lists; an index outside its list (-1 among them) leaves that part zero.
static PackedVertex SourceVertex(const Float3Array& positions, const Float2Array& texCoords,
                                 const Float3Array& normals, int32_t position, int32_t texCoord, int32_t normal) {
    // The empty braces matter: the struct has no default member values, and the parts skipped
    // below must read as zero.
    PackedVertex vertex{};
    if (position >= 0 && position < positions.Count()) {
        const Float3& p = positions[position];
        vertex.px = p.x;
        vertex.py = p.y;
        vertex.pz = p.z;
    }
    if (texCoord >= 0 && texCoord < texCoords.Count()) {
        vertex.u = texCoords[texCoord].x;
        vertex.v = texCoords[texCoord].y;
    }
    if (normal >= 0 && normal < normals.Count()) {
        const Float3& n = normals[normal];
        vertex.nx = n.x;
        vertex.ny = n.y;
        vertex.nz = n.z;
    }
    return vertex;
}

PackedObjDB::PackedObjDB() = default;

// Copies the source lists and weld records as well as the packed side, so the copy can go on
// packing where the other mesh stopped; `Assign` leaves those write-side lists alone.
PackedObjDB::PackedObjDB(const PackedObjDB& other)
    : GeometryInterface(other),
      sourcePositions(other.sourcePositions),
      sourceNormals(other.sourceNormals),
      sourceTexCoords(other.sourceTexCoords),
      weldHeads(other.weldHeads),
      weldLinks(other.weldLinks),
      vertices(other.vertices),
      indices(other.indices),
      faces(other.faces),
      flags(other.flags),
      partTexCoords(other.partTexCoords),
      worldVertices(other.worldVertices),
      worldVertexValid(other.worldVertexValid),
      auxPointers(other.auxPointers),
      triangles(other.triangles),
      normalSource(other.normalSource) {
    for (int k = 0; k < 6; ++k) bounds[k] = other.bounds[k];
}

// The weld table is a single shared instance that outlives this mesh, so it is told when the mesh
// goes away.
PackedObjDB::~PackedObjDB() { mesh::detail::VertexWeldTable::Instance().Forget(this); }

void PackedObjDB::Assign(const PackedObjDB& other) {
    // Returns early on self-assignment, so no list is asked to copy from itself.
    if (this == &other) return;
    vertices.Assign(other.vertices);
    indices.Assign(other.indices);
    faces.Assign(other.faces);
    for (int k = 0; k < 6; ++k) bounds[k] = other.bounds[k];
    flags = other.flags;
    // One list per material part: each part's list keeps its storage too.
    if (partTexCoords.Count() == other.partTexCoords.Count()) {
        for (int32_t part = 0; part < partTexCoords.Count(); ++part)
            partTexCoords[part].Assign(other.partTexCoords[part]);
    } else {
        partTexCoords.Assign(other.partTexCoords);
    }
    worldVertices.Assign(other.worldVertices);
    worldVertexValid.Assign(other.worldVertexValid);
    auxPointers.Assign(other.auxPointers);
    triangles.Assign(other.triangles);
    normalSource.Assign(other.normalSource);
}

// The flags survive, so a mesh that had texture coordinates goes on reporting them after a rebuild
// that adds none.
void PackedObjDB::Clear() {
    vertices.Resize(0);
    indices.Resize(0);
    faces.Resize(0);
    worldVertices.Resize(0);
    worldVertexValid.Resize(0);
    triangles.Resize(0);
    normalSource.Resize(0);
    SetEmptyBounds(bounds);
    ClearSources();
}

void PackedObjDB::ClearSources() {
    // This table is shared by the whole process, so clearing one mesh also empties it for a mesh
    // still being built elsewhere.
    mesh::detail::VertexWeldTable::Instance().Clear();
    sourcePositions.Resize(0);
    sourceNormals.Resize(0);
    sourceTexCoords.Resize(0);
    weldHeads.Resize(0);
    weldLinks.Resize(0);
}

int32_t PackedObjDB::AddVertex(const Point3& position) {
    const int32_t index = sourcePositions.Count();
    // Keeps one head record per source position at the same index. A new head holds -1 throughout,
    // meaning that nothing is packed for the position yet.
    if (weldHeads.Count() <= index) weldHeads.Append(WeldRecord{});
    sourcePositions.Append(Float3{float(position.x), float(position.y), float(position.z)});
    return index;
}

int32_t PackedObjDB::AddNormal(const Point3& normal) {
    return sourceNormals.Append(Float3{float(normal.x), float(normal.y), float(normal.z)});
}

int32_t PackedObjDB::AddTexCoord(const Point3& texCoord) {
    // The third coordinate is dropped; `TexCoord` later returns 0 in its place.
    return sourceTexCoords.Append(Float2{float(texCoord.x), float(texCoord.y)});
}

int32_t PackedObjDB::AddFace(int32_t kind, int32_t part, int32_t n, const int32_t* vertexIndices, int32_t nt,
                             const int32_t* texCoordIndices, int32_t nn, const int32_t* normalIndices,
                             int32_t extra) {
    // Indices come from files and scene text: check the whole element before packing any
    // corner, so a refused element leaves no stray packed vertices behind.
    if (n <= 0 || n > kMaxStoredCorners || vertexIndices == nullptr) return -1;
    // A list that is switched on must hold an entry for every corner.
    if (nt != 0 && (texCoordIndices == nullptr || nt < n)) return -1;
    if (nn != 0 && (normalIndices == nullptr || nn < n)) return -1;
    // The source counts can be read once because packing adds to the vertices and weld records,
    // not to the source lists.
    const int32_t positionCount = sourcePositions.Count();
    const int32_t normalCount = sourceNormals.Count();
    for (int32_t i = 0; i < n; ++i) {
        if (vertexIndices[i] < 0 || vertexIndices[i] >= positionCount) return -1;
        // No upper limit is tested for texture indices, unlike normals: one past the end is
        // accepted and its corner gets (0, 0).
        if (nt != 0 && texCoordIndices[i] < -1) return -1;
        if (nn != 0 && (normalIndices[i] < -1 || normalIndices[i] >= normalCount)) return -1;
    }

    // Taken before the loop, so the element's corners occupy start to start + n - 1. With 12
    // indices in the pool, a triangle gets 12, 13 and 14, and the next element starts at 15.
    const int32_t start = indices.Count();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t t = nt != 0 ? texCoordIndices[i] : -1;
        const int32_t m = nn != 0 ? normalIndices[i] : -1;
        // The checks above cover the cases in which `PackVertex` returns -1, so no -1 enters the
        // pool here.
        indices.Append(PackVertex(vertexIndices[i], t, m));
    }
    // The part is passed twice because an element added this way has equal `part` and `basePart`.
    return mesh::detail::AppendFaceRecord(faces, kind, n, start, part, part, extra);
}

// Texture coordinates live inside the packed vertices, so their count is either the vertex count
// or 0.
int32_t PackedObjDB::TexCoordCount() const { return (flags & kHasTexCoords) != 0 ? VertexCount() : 0; }

int32_t PackedObjDB::NormalCount() const { return (flags & kHasNormals) != 0 ? VertexCount() : 0; }

Point3 PackedObjDB::Vertex(int32_t i) const {
    if (i < 0 || i >= vertices.Count()) return Point3{};
    const PackedVertex& v = vertices[i];
    return Point3{v.px, v.py, v.pz};
}

Point3 PackedObjDB::TexCoord(int32_t i) const {
    if (i < 0 || i >= vertices.Count()) return Point3{};
    const PackedVertex& v = vertices[i];
    return Point3{v.u, v.v, 0.0};
}

Point3 PackedObjDB::Normal(int32_t i) const {
    if (i < 0 || i >= vertices.Count()) return Point3{};
    const PackedVertex& v = vertices[i];
    return Point3{v.nx, v.ny, v.nz};
}

void PackedObjDB::GetFace(int32_t i, int32_t& outKind, int32_t& outPart, int32_t& outVertexCount,
                          int32_t* outVertexIndices, int32_t& outTexCoordCount, int32_t* outTexCoordIndices,
                          int32_t& outNormalCount, int32_t* outNormalIndices, int32_t* outExtra) const {
    if (i < 0 || i >= faces.Count()) {
        GeometryInterface::GetFace(i, outKind, outPart, outVertexCount, outVertexIndices, outTexCoordCount,
                                   outTexCoordIndices, outNormalCount, outNormalIndices, outExtra);
        return;
    }
    const PackedFace& face = faces[i];
    outKind = face.kind;
    outPart = face.part;
    if (outExtra != nullptr) *outExtra = face.extra;
    const int32_t n = face.count;
    // An element can store up to 65535 corners, more than this call hands out. Larger ones still
    // report kind, part and extra, but with zero counts, and the output arrays stay untouched.
    if (n > kMaxFaceCorners) {
        outVertexCount = outTexCoordCount = outNormalCount = 0;
        return;
    }
    outVertexCount = n;
    outTexCoordCount = (flags & kHasTexCoords) != 0 ? n : 0;
    outNormalCount = (flags & kHasNormals) != 0 ? n : 0;
    const int32_t* corners = indices.Data() + face.first;
    // The same packed indices go into each list that is switched on, since one index serves
    // position, texture coordinate and normal.
    for (int32_t k = 0; k < n; ++k) outVertexIndices[k] = corners[k];
    for (int32_t k = 0; k < outTexCoordCount; ++k) outTexCoordIndices[k] = corners[k];
    for (int32_t k = 0; k < outNormalCount; ++k) outNormalIndices[k] = corners[k];
}

void PackedObjDB::GetFaceRefs(int32_t i, int32_t& outKind, int32_t& outPart, int32_t& outVertexCount,
                              const int32_t*& outVertexIndices, int32_t& outTexCoordCount,
                              const int32_t*& outTexCoordIndices, int32_t& outNormalCount,
                              const int32_t*& outNormalIndices, int32_t* outExtra) const {
    if (i < 0 || i >= faces.Count()) {
        GeometryInterface::GetFaceRefs(i, outKind, outPart, outVertexCount, outVertexIndices,
                                       outTexCoordCount, outTexCoordIndices, outNormalCount, outNormalIndices,
                                       outExtra);
        return;
    }
    const PackedFace& face = faces[i];
    outKind = face.kind;
    outPart = face.part;
    if (outExtra != nullptr) *outExtra = face.extra;
    if (face.count > kMaxFaceCorners) {
        outVertexCount = outTexCoordCount = outNormalCount = 0;
        return;
    }
    outVertexCount = outTexCoordCount = outNormalCount = face.count;
    const int32_t* corners = indices.Data() + face.first;
    // Nothing is copied: the three pointers alias one run inside the index pool, so they are valid
    // only while the pool's storage stays in place.
    outVertexIndices = outTexCoordIndices = outNormalIndices = corners;
}

int32_t PackedObjDB::PackVertex(int32_t source, int32_t texCoord, int32_t normal) {
    // An index beyond the source lists would grow the weld records without bound or read
    // past the normals; such a corner has no packed vertex.
    if (source < 0 || source >= sourcePositions.Count()) return -1;
    if (normal < -1 || normal >= sourceNormals.Count()) return -1;
    while (weldHeads.Count() <= source) weldHeads.Append(WeldRecord{});

    // A single corner with a texture index switches texture coordinates on for the whole mesh;
    // corners without one then read as (0, 0).
    if (texCoord != -1) flags |= kHasTexCoords;
    if (normal != -1) flags |= kHasNormals;

    const WeldRecord head = weldHeads[source];
    // The first combination of a position sits in its head record and later ones form a chain in
    // `weldLinks`. Say position 5 is packed with (texture, normal) pairs (2, 7), (3, 7) and (4, 7)
    // in an empty mesh. They become vertices 0, 1 and 2: the head holds 0, link 0 holds 1 and link
    // 1 holds 2. Asking for (3, 7) again returns 1. Matching compares indices, not values, so
    // equal coordinates stored under two indices give two vertices.
    if (head.packed != -1) {
        if (head.texCoord == texCoord && head.normal == normal) return head.packed;
        int32_t last = -1;
        for (int32_t link = head.next; link != -1; link = weldLinks[link].next) {
            const WeldRecord& record = weldLinks[link];
            if (record.texCoord == texCoord && record.normal == normal) return record.packed;
            last = link;
        }
        const int32_t packed = vertices.Append(
            SourceVertex(sourcePositions, sourceTexCoords, sourceNormals, source, texCoord, normal));
        const int32_t link = weldLinks.Append(WeldRecord{texCoord, normal, packed, -1});
        // With no link visited, the new one hangs from the head; otherwise it follows the last
        // link, keeping the chain in order of creation.
        if (last == -1)
            weldHeads[source].next = link;
        else
            weldLinks[last].next = link;
        return packed;
    }

    const int32_t packed =
        vertices.Append(SourceVertex(sourcePositions, sourceTexCoords, sourceNormals, source, texCoord, normal));
    // The first use fills the head in place, so a position with a single combination needs no
    // link.
    WeldRecord& record = weldHeads[source];
    record.texCoord = texCoord;
    record.normal = normal;
    record.packed = packed;
    record.next = -1;
    return packed;
}

void PackedObjDB::PackLooseVertices() {
    // Does nothing once a vertex is packed, so a mesh with elements gains no extra points.
    if (vertices.Count() != 0 || sourcePositions.Count() == 0 || weldHeads.Count() == 0) return;
    const int32_t recordCount = weldHeads.Count();
    vertices.Reserve(recordCount);
    for (int32_t k = 0; k < recordCount; ++k) {
        const WeldRecord& record = weldHeads[k];
        // Appending in order to an empty list gives packed vertex k the position of source k. A
        // head that was never packed holds -1 for texture coordinate and normal, which leaves
        // those parts zero.
        vertices.Append(
            SourceVertex(sourcePositions, sourceTexCoords, sourceNormals, k, record.texCoord, record.normal));
    }
}
