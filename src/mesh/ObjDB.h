#pragma once

#include "mesh/GeometryInterface.h"

#include "foundation/GrowArray.h"
#include "foundation/Point3.h"

#include <cstdint>
#include <memory>
#include <vector>

class Matrix4;
class PackedObjDB;
struct PlaneEquation;

/// One face of an `ObjDB`: its index lists point into the mesh's block pool.
struct ObjDBFace {
    int32_t kind = 0;
    int32_t part = 0;
    int32_t extra = -1;
    int32_t count = 0;
    int32_t* vertexList = nullptr;
    /// Null when the face has no texture-coordinate list.
    int32_t* texList = nullptr;
    /// Null when the face has no normal list.
    int32_t* normalList = nullptr;
    /// Cached by `ObjDB::SortFacesByDistance`; -1 while not computed.
    double distance = -1.0;
};

/// Storage for many small index lists in large blocks; a list never spans two blocks. A
/// list longer than the block size gets a block of its own size, so no list is refused.
class IndexBlockPool {
public:
    explicit IndexBlockPool(int32_t blockSize) : blockSize(blockSize) {}

    /// Copies n indices into the pool and returns where the copy lies (null for n <= 0).
    int32_t* Allocate(const int32_t* values, int32_t n);
    /// Frees every block; later lists use blocks of newBlockSize.
    void Reset(int32_t newBlockSize);
    int32_t BlockSize() const { return blockSize; }
    int32_t BlockCount() const { return int32_t(blocks.size()); }

private:
    std::vector<std::unique_ptr<int32_t[]>> blocks;
    int32_t blockSize;
    int32_t* cursor = nullptr;
    int32_t remaining = 0;
};

/// A mesh kept exactly as a producer writes it: separate position, normal and
/// texture-coordinate lists and, per face, up to three index lists. Nothing is packed or
/// welded. Faces whose indices do not name existing items are refused.
class ObjDB : public GeometryInterface {
public:
    ObjDB();
    /// Lists copied, every face re-added (extra -1), block size 1024.
    ObjDB(const ObjDB& other);
    ObjDB& operator=(const ObjDB& other) {
        Assign(other);
        return *this;
    }
    ~ObjDB() = default;

    int32_t AddVertex(const Point3& position) override;
    int32_t AddNormal(const Point3& normal) override;
    int32_t AddTexCoord(const Point3& texCoord) override;
    /// Copies the vertex indices, the texture indices when nt = n and the normal indices
    /// when nn = n. Refused (-1) for n outside 1 .. 2^20, a missing list pointer, or an
    /// index that does not name an existing item of its list.
    int32_t AddFace(int32_t kind, int32_t part, int32_t n, const int32_t* vertexIndices, int32_t nt,
                    const int32_t* texCoordIndices, int32_t nn, const int32_t* normalIndices,
                    int32_t extra) override;
    int32_t VertexCount() const override { return positions.Count(); }
    int32_t TexCoordCount() const override { return texCoords.Count(); }
    int32_t NormalCount() const override { return normals.Count(); }
    int32_t FaceCount() const override { return faceRecords.Count(); }
    Point3 Vertex(int32_t i) const override;
    Point3 TexCoord(int32_t i) const override;
    Point3 Normal(int32_t i) const override;
    void GetFace(int32_t i, int32_t& outKind, int32_t& outPart, int32_t& outVertexCount,
                 int32_t* outVertexIndices, int32_t& outTexCoordCount, int32_t* outTexCoordIndices,
                 int32_t& outNormalCount, int32_t* outNormalIndices,
                 int32_t* outExtra = nullptr) const override;
    /// As `GetFace` without the corner limit.
    void GetFaceRefs(int32_t i, int32_t& outKind, int32_t& outPart, int32_t& outVertexCount,
                     const int32_t*& outVertexIndices, int32_t& outTexCoordCount,
                     const int32_t*& outTexCoordIndices, int32_t& outNormalCount,
                     const int32_t*& outNormalIndices, int32_t* outExtra = nullptr) const override;

    /// Empties the mesh; later lists use blocks of 1024 indices.
    void Clear();
    /// Clear, then copy other (faces keep their extra values).
    void Assign(const ObjDB& other);
    /// Overwrite one item; an index outside the list does nothing.
    void SetVertex(int32_t i, const Point3& position);
    void SetTexCoord(int32_t i, const Point3& texCoord);
    /// Gives face i a copy of the texture indices when n equals its count, else removes
    /// its texture list. Indices that name no texture coordinate also remove it.
    void SetFaceTexList(int32_t i, int32_t n, const int32_t* texCoordIndices);
    /// The face record, or null outside the face list.
    const ObjDBFace* FaceAt(int32_t i) const;

    /// Box of face i's positions: minimum x, maximum x, minimum y, maximum y, minimum z,
    /// maximum z; empty (±1e20) for no corners or a bad index.
    void FaceBounds(int32_t i, double outBounds[6]) const;
    /// Plane of face i by Newell's sums; 0, or -1 (zero plane) when it has none.
    int FacePlane(int32_t i, PlaneEquation& outPlane) const;
    /// The normal of that plane; (0, 0, 0) when there is none.
    Point3 FaceNormal(int32_t i) const;
    bool IsFaceCollinear(int32_t i, double tolerance) const;
    /// Sorts the faces by decreasing distance of their mapped centres from the viewpoint.
    void SortFacesByDistance(const Point3& viewpoint, const Matrix4& matrix);
    /// Each face's extra becomes the lowest face index of its smoothing group (faces that
    /// share a position and meet within angle degrees; 89.9 for a negative angle).
    void AssignSmoothingGroups(double angle);
    /// Gives every face a normal list: one normal per (position, smoothing set), the
    /// normalised sum of the unit normals of the faces joined there. With smoothAll every
    /// face at a position joins.
    void BuildNormals(double angle, bool smoothAll);
    /// Clears target and copies every face into it through welded insertion.
    void ToPacked(PackedObjDB& target) const;
    /// Appends every polygon to target cut into the cells of an axis-aligned grid (cells
    /// of cellSize from origin; an axis of size 0 is not cut): each piece's positions and
    /// its texture coordinates and normals, when it has them, then the piece as a polygon
    /// of the source's part with extra -1.
    void CopyOnGrid(ObjDB& target, const Point3& cellSize, const Point3& origin) const;

    Point3Array positions{100};
    Point3Array normals{100};
    Point3Array texCoords{100};
    GrowArray<ObjDBFace> faceRecords{20};

private:
    IndexBlockPool pool{2048};
};
