#pragma once

#include "foundation/Point3.h"

#include <cstdint>

/// Element kinds of a mesh (stored as one code per element).
constexpr int32_t kMeshPolygon = 0;
constexpr int32_t kMeshLine = 1;
constexpr int32_t kMeshPoint = 2;

/// `GetFace` copies at most this many indices per list; a longer element is reported with
/// no corners, so a caller's buffers of this size are always large enough.
constexpr int32_t kMaxFaceCorners = 4096;

/// The one interface through which every mesh is written and read. Producers add
/// positions, normals and texture coordinates, then elements that refer to them by index
/// (index lists in the order vertex, texture coordinate, normal); consumers read them back
/// by index. An operation an implementation does not override answers as an empty mesh.
///
/// Meshes are never deleted through this interface, so its destructor is protected and
/// not virtual.
class GeometryInterface {
public:
    /// Each returns the new item's index, or -1 when nothing was added. Texture
    /// coordinates are (u, v, w); most meshes ignore w.
    virtual int32_t AddVertex(const Point3& position);
    virtual int32_t AddNormal(const Point3& normal);
    virtual int32_t AddTexCoord(const Point3& texCoord);
    /// Adds one element: n vertex indices, nt texture-coordinate indices and nn normal
    /// indices (a count of 0 means the element has no such list) and an extra value (-1
    /// when the producer has none). Returns the element's index, or -1 when the element
    /// was refused (bad counts or indices) and nothing was added.
    virtual int32_t AddFace(int32_t kind, int32_t part, int32_t n, const int32_t* vertexIndices, int32_t nt,
                            const int32_t* texCoordIndices, int32_t nn, const int32_t* normalIndices,
                            int32_t extra);

    virtual int32_t VertexCount() const;
    virtual int32_t TexCoordCount() const;
    virtual int32_t NormalCount() const;
    virtual int32_t FaceCount() const;

    /// Item i by value; (0, 0, 0) for an index outside the list.
    virtual Point3 Vertex(int32_t i) const;
    virtual Point3 TexCoord(int32_t i) const;
    virtual Point3 Normal(int32_t i) const;

    /// Kind, part and the index lists of element i, copied into the caller's buffers
    /// (each needs room for `kMaxFaceCorners` entries, or for the element's count when
    /// the caller knows it). An element of more than `kMaxFaceCorners` corners, or an
    /// index outside the element list, gives all three counts 0 and copies nothing.
    /// outExtra receives the extra value when given.
    virtual void GetFace(int32_t i, int32_t& outKind, int32_t& outPart, int32_t& outVertexCount,
                         int32_t* outVertexIndices, int32_t& outTexCoordCount, int32_t* outTexCoordIndices,
                         int32_t& outNormalCount, int32_t* outNormalIndices,
                         int32_t* outExtra = nullptr) const;
    /// As `GetFace`, but the outputs point into the mesh's own storage (valid until the
    /// mesh changes); a missing list gives a null pointer.
    virtual void GetFaceRefs(int32_t i, int32_t& outKind, int32_t& outPart, int32_t& outVertexCount,
                             const int32_t*& outVertexIndices, int32_t& outTexCoordCount,
                             const int32_t*& outTexCoordIndices, int32_t& outNormalCount,
                             const int32_t*& outNormalIndices, int32_t* outExtra = nullptr) const;

protected:
    GeometryInterface() = default;
    GeometryInterface(const GeometryInterface&) = default;
    GeometryInterface& operator=(const GeometryInterface&) = default;
    ~GeometryInterface() = default;
};
