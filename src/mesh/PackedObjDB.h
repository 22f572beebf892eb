#pragma once

#include "mesh/GeometryInterface.h"

#include "foundation/GrowArray.h"
#include "foundation/Point3.h"

#include <cstdint>

class Matrix4;

/// Two single-precision values (a texture coordinate u, v).
struct Float2 {
    float x = 0.0f;
    float y = 0.0f;
};

/// One vertex of a packed mesh: texture coordinate, normal and position together, so that
/// one index per corner selects all three. New elements of an array are all zeros.
struct PackedVertex {
    float u;
    float v;
    float nx;
    float ny;
    float nz;
    float px;
    float py;
    float pz;
};
static_assert(sizeof(PackedVertex) == 32, "packed vertices are uploaded and ray-cast as 32-byte blocks");

/// The ray caster's record of one triangle: three packed vertex indices, the element it
/// belongs to, a flag byte and precomputed shading data (filled by the ray-casting code;
/// the mesh only stores and copies it). New records are all zeros.
struct RayTriangle {
    int32_t v0;
    int32_t v1;
    int32_t v2;
    int32_t face;
    uint8_t flag;
    double leading[4];
    float data[15];
    double trailing[4];
};
using TriangleRecord = RayTriangle;

/// Where one (texture coordinate, normal) combination of a source position was packed:
/// indices into the source lists, the packed vertex made for it and the next record of
/// the same position in `weldLinks` (-1 ends the chain). All -1 when it holds nothing.
struct WeldRecord {
    int32_t texCoord = -1;
    int32_t normal = -1;
    int32_t packed = -1;
    int32_t next = -1;
};
using VertexPackRecord = WeldRecord;

using Float2Array = GrowArray<Float2>;
using PackedVertexArray = GrowArray<PackedVertex>;
using RayTriangleArray = GrowArray<RayTriangle>;
using TriangleRecordArray = RayTriangleArray;
using WeldRecordArray = GrowArray<WeldRecord>;
using VertexPackRecordArray = WeldRecordArray;
using ByteArray = GrowArray<uint8_t>;
/// Per material part, one (u, v, 0) per packed vertex.
using TexCoordArrayList = GrowArray<Float3Array>;

/// One element of a packed mesh: `count` consecutive entries of the index pool from
/// `first`, each a packed vertex index. A default element (array growth) is all ones in
/// its codes, -1 in its numbers and has an empty triangle list.
struct PackedFace {
    uint16_t kind = 0xFFFF;
    uint16_t count = 0xFFFF;
    int32_t first = -1;
    /// Material part that shades the element; -1 for none.
    int16_t part = -1;
    /// The part given when the element was added (equal to `part` for every builder
    /// except `AddPolygonDirect`).
    int16_t basePart = -1;
    int32_t extra = -1;
    /// 1 on a cut face made by slicing; carried from an element to its pieces.
    uint8_t sliceFlag = 0;
    uint8_t sliceFlag2 = 0;
    RayTriangleArray triangleList{10};
};
using PackedFaceArray = GrowArray<PackedFace>;

/// The packed mesh: every object's mesh, read by the renderers, the ray caster, the
/// exporters and the slicer. Producers write separate position, normal and
/// texture-coordinate lists and elements over them; each distinct (position, texture
/// coordinate, normal) triple of a corner becomes one packed vertex as the element
/// arrives. Everything read through `GeometryInterface` is the packed side.
///
/// A value: copies are deep. The mesh owns every list; a face owns its triangle list.
class PackedObjDB final : public GeometryInterface {
public:
    /// Bits of `flags`.
    static constexpr uint32_t kHasTexCoords = 1u;
    static constexpr uint32_t kHasNormals = 2u;
    /// The largest element the 16-bit corner count holds.
    static constexpr int32_t kMaxStoredCorners = 0xFFFF;

    PackedObjDB();
    /// CopyConstruct: all fourteen lists (exact size, the source's grow steps), the bounds
    /// and the flags.
    PackedObjDB(const PackedObjDB& other);
    /// Assign (packed side only; see `Assign`).
    PackedObjDB& operator=(const PackedObjDB& other) {
        Assign(other);
        return *this;
    }
    ~PackedObjDB();

    /// Makes this mesh a copy of other's packed side (vertices to normalSource), bounds and
    /// flags; the source lists and weld records stay as they are.
    void Assign(const PackedObjDB& other);
    /// Empties the mesh for rebuilding (storage kept); flags, partTexCoords and auxPointers
    /// stay. Ends with `ClearSources`.
    void Clear();
    /// Empties the write side (source lists, weld records) and the process-wide weld table.
    void ClearSources();

    // GeometryInterface. Writing goes to the source lists; reading answers for packed
    // vertices, whose indices serve positions, texture coordinates and normals at once.
    int32_t AddVertex(const Point3& position) override;
    int32_t AddNormal(const Point3& normal) override;
    int32_t AddTexCoord(const Point3& texCoord) override;
    /// Packs every corner and appends the element. Refused (-1, nothing added) when n is
    /// not 1 .. `kMaxStoredCorners`, a list is missing or (when switched on by a count
    /// other than 0) shorter than n, a vertex index is not a source position, a normal
    /// index is neither -1 nor a source normal, or a texture index is below -1.
    int32_t AddFace(int32_t kind, int32_t part, int32_t n, const int32_t* vertexIndices, int32_t nt,
                    const int32_t* texCoordIndices, int32_t nn, const int32_t* normalIndices,
                    int32_t extra) override;
    int32_t VertexCount() const override { return vertices.Count(); }
    int32_t TexCoordCount() const override;
    int32_t NormalCount() const override;
    int32_t FaceCount() const override { return faces.Count(); }
    Point3 Vertex(int32_t i) const override;
    Point3 TexCoord(int32_t i) const override;
    Point3 Normal(int32_t i) const override;
    void GetFace(int32_t i, int32_t& outKind, int32_t& outPart, int32_t& outVertexCount,
                 int32_t* outVertexIndices, int32_t& outTexCoordCount, int32_t* outTexCoordIndices,
                 int32_t& outNormalCount, int32_t* outNormalIndices,
                 int32_t* outExtra = nullptr) const override;
    void GetFaceRefs(int32_t i, int32_t& outKind, int32_t& outPart, int32_t& outVertexCount,
                     const int32_t*& outVertexIndices, int32_t& outTexCoordCount,
                     const int32_t*& outTexCoordIndices, int32_t& outNormalCount,
                     const int32_t*& outNormalIndices, int32_t* outExtra = nullptr) const override;

    /// The packed vertex of (source position, texture index or -1, normal index or -1),
    /// created on first use; -1 when the source position does not exist or the normal
    /// index is neither -1 nor a source normal. A texture index outside the source list
    /// packs (0, 0).
    int32_t PackVertex(int32_t source, int32_t texCoord, int32_t normal);
    /// When no vertex is packed yet: one packed vertex per source position (meshes of
    /// loose points without elements).
    void PackLooseVertices();
    int32_t SourceVertexCount() const { return sourcePositions.Count(); }
    int32_t SourceNormalCount() const { return sourceNormals.Count(); }
    int32_t SourceTexCoordCount() const { return sourceTexCoords.Count(); }

    // Welding and normals.
    /// The index of the packed vertex holding exactly these values: an existing one from
    /// this building pass, or a new one (the bounds then grow by the position).
    int32_t AddVertexWelded(const Point3& position, const Point3& normal, double u, double v);
    /// Unit normal of element i by Newell's sums over its positions; (0, 0, 0) for fewer
    /// than three corners, a zero or non-finite normal, or a bad index.
    Point3 FaceNormal(int32_t i) const;
    /// Fills `normalSource` (which packed vertex's normal each one shares) and splits
    /// packed vertices that two faces share across an edge sharper than angle degrees
    /// (89.9 for a negative angle). Positions are not changed. Always true.
    bool WeldAndSmooth(double angle);
    /// Sets every normal to the normalised sum of the unit face normals shared through
    /// `normalSource`; false (nothing changed) when that map does not cover the vertices.
    bool AverageNormals();

    // Direct building (no packing, no welding).
    /// Appends (u, v, normal, position); the bounds do not change. Returns its index.
    // Inline: the sweep adds every wall vertex through it.
    int32_t AddPackedVertex(const Float3& position, const Float2& texCoord, const Float3& normal) {
        return vertices.Append(PackedVertex{texCoord.x, texCoord.y, normal.x, normal.y, normal.z, position.x,
                                            position.y, position.z});
    }
    /// Appends the element over existing packed vertices; -1 (nothing added) when n is
    /// negative or above `kMaxStoredCorners`, or an index is not a packed vertex.
    int32_t AddFaceDirect(int32_t kind, int32_t part, int32_t n, const int32_t* packedIndices, int32_t extra);
    /// `AddFaceDirect` of a polygon with both part numbers given.
    int32_t AddPolygonDirect(int32_t n, const int32_t* packedIndices, int32_t part, int32_t basePart,
                             int32_t extra);
    /// Overwrite one value of packed vertex i; an index outside the vertices does nothing.
    void SetVertexPosition(int32_t i, const Point3& position);
    void SetVertexTexCoord(int32_t i, const Float2& texCoord);
    /// Overwrite the world-space cache entry of packed vertex i (the cache is sized to the
    /// vertices first); an index outside the vertices does nothing.
    void SetWorldPosition(int32_t i, const Point3& position);
    void SetWorldNormal(int32_t i, const Point3& normal);
    /// Copies (u, v) of the part's mapped texture coordinates into the packed vertices;
    /// nothing for a part without an array.
    void ApplyPartTexCoords(int32_t part);
    /// The vector divided by its length in single precision; a zero vector unchanged.
    static Point3 NormalizeFloat3(const Float3& vector, float* outLength = nullptr);

    // Reading and editing elements.
    /// Element i, or null outside the element list.
    PackedFace* FaceAt(int32_t i);
    const PackedFace* FaceAt(int32_t i) const;
    /// Kind, part (and extra) of element i; its packed indices are appended to outIndices
    /// when it has at most `kMaxFaceCorners` corners. Kind and part -1 for a bad index.
    void GetFaceIndices(int32_t i, int32_t& outKind, int32_t& outPart, IntArray& outIndices,
                        int32_t* outExtra = nullptr) const;
    /// Empties the triangle list of every element.
    void ClearFaceTriangles();
    /// Orders the elements by ascending part; the index pool is not touched.
    void SortFacesByPart();
    /// The first element (of at most `kMaxFaceCorners` corners) whose plane the segment
    /// crosses, not lying in it; outPoint receives the crossing. Only planes are tested.
    bool IntersectsSegment(const Float3& start, const Float3& end, Float3& outPoint) const;

    // Rarely used operations.
    /// Every element of more than three corners becomes a fan of triangles.
    void FanTriangulate();
    /// Appends other's packed vertices and its elements of 3 .. `kMaxFaceCorners` corners.
    void AppendMesh(const PackedObjDB& other);
    /// True when every corner's neighbours are collinear with it within the tolerance (the
    /// squared length of the cross product); false for a bad index.
    bool IsFaceCollinear(int32_t i, double tolerance) const;
    /// Overwrites source texture coordinate i; an index outside the list does nothing.
    void SetSourceTexCoord(int32_t i, double u, double v);
    /// Rebuilds the mesh-wide triangle records (fans of every element of at most
    /// `kMaxFaceCorners` corners) and fills the world-space cache for their corners.
    void BuildTriangleRecords(const Matrix4& positionMatrix, const Matrix4& normalMatrix);

    // The record. Lists 1 to 5 are the write side (emptied by `ClearSources`), 6 to 8 the
    // mesh, the rest caches the object's ports fill.
    Float3Array sourcePositions{10};
    Float3Array sourceNormals{10};
    Float2Array sourceTexCoords{10};
    /// One record per source position: the first combination packed for it.
    WeldRecordArray weldHeads{10};
    /// Further combinations of a source position, chained from its head record.
    WeldRecordArray weldLinks{10};
    PackedVertexArray vertices{10};
    /// The index pool: the packed vertex indices of all elements, element after element.
    IntArray indices{10};
    PackedFaceArray faces{10};
    /// Minimum x, maximum x, minimum y, maximum y, minimum z, maximum z. Grows only through
    /// `AddVertexWelded`; other producers leave it empty and readers compute their own box.
    double bounds[6] = {1e20, -1e20, 1e20, -1e20, 1e20, -1e20};
    /// `kHasTexCoords`, `kHasNormals`: whether readers see texture coordinates and normals.
    uint32_t flags = 0;
    /// Per material part, the mapped texture coordinates of every packed vertex.
    TexCoordArrayList partTexCoords{10};
    /// World-space copies of the packed vertices (position and normal), indexed alike.
    PackedVertexArray worldVertices{10};
    /// One byte per packed vertex: 1 once its world-space entry is current.
    ByteArray worldVertexValid{10};
    /// Values carried with the mesh and copied as they are (one 64-bit entry per packed
    /// vertex when not empty); never dereferenced or freed here.
    PointerArray auxPointers{10};
    /// Mesh-wide triangle records for ray casting.
    RayTriangleArray triangles{10};
    /// Per packed vertex, the packed vertex whose normal it shares.
    IntArray normalSource{10};
};

using PackedObjDBArray = GrowArray<PackedObjDB>;

/// The weld table's bucket of a packed vertex, 0 .. 4092: each value times its weight in
/// single precision, truncated to a 32-bit integer (saturating; a NaN counts as 0), summed
/// with 32-bit wrap-around. Equal vertices share a bucket.
int32_t HashPackedVertex(const PackedVertex& vertex);
/// The eight values pairwise exactly equal (0.0 equals -0.0; a NaN equals nothing).
bool PackedVertexEquals(const PackedVertex& a, const PackedVertex& b);
/// `WeldAndSmooth` with the crease angle in degrees, then `AverageNormals`. The last
/// argument is not used. Returns 1.
int BuildNormals(PackedObjDB& mesh, double angle, int unused = 0);

/// True for a mesh without vertices, or when at least two of its axes have no extent
/// (minimum not below maximum, or less than 1e-4 apart).
bool IsMeshDegenerate(const GeometryInterface& mesh);
/// True for a mesh without vertices, or whose vertex bounds have no extent along an axis.
bool IsMeshFlatBox(const GeometryInterface& mesh);
