/*
 * Stores positions, normals, texture coordinates and faces in public vectors, which tests read
 * directly or through the interface's getters. Each add call appends and returns the new element's
 * index, so indices follow the order of calls. Indices inside a face are not compared with the
 * other lists, so a face may be added before its vertices or name ones that do not exist.
 */
#pragma once

#include "mesh/GeometryInterface.h"

#include <vector>

/// A test double of the mesh interface that keeps exactly what it is given: no checks,
/// so tests can hand bad indices to code that reads any mesh.
class RecordingMesh : public GeometryInterface {
public:
    struct Face {
        int32_t kind;
        int32_t part;
        std::vector<int32_t> vertices;
        std::vector<int32_t> texCoords;
        std::vector<int32_t> normals;
        int32_t extra;
    };

    int32_t AddVertex(const Point3& p) override { return Push(positions, p); }
    int32_t AddNormal(const Point3& n) override { return Push(normals, n); }
    int32_t AddTexCoord(const Point3& t) override { return Push(texCoords, t); }
    int32_t AddFace(int32_t kind, int32_t part, int32_t n, const int32_t* v, int32_t nt, const int32_t* t,
                    int32_t nn, const int32_t* m, int32_t extra) override {
        // The index lists are copied, so the caller's arrays need not outlive the call. A null
        // pointer is fine with a count of 0, which makes an empty range.
        faces.push_back(Face{kind, part, std::vector<int32_t>(v, v + n), std::vector<int32_t>(t, t + nt),
                             std::vector<int32_t>(m, m + nn), extra});
        return int32_t(faces.size()) - 1;
    }
    int32_t VertexCount() const override { return int32_t(positions.size()); }
    int32_t TexCoordCount() const override { return int32_t(texCoords.size()); }
    int32_t NormalCount() const override { return int32_t(normals.size()); }
    int32_t FaceCount() const override { return int32_t(faces.size()); }
    // A bad index throws std::out_of_range from at(); a negative one turns into a huge size_t and
    // throws as well.
    Point3 Vertex(int32_t i) const override { return positions.at(size_t(i)); }
    Point3 TexCoord(int32_t i) const override { return texCoords.at(size_t(i)); }
    Point3 Normal(int32_t i) const override { return normals.at(size_t(i)); }
    void GetFace(int32_t i, int32_t& kind, int32_t& part, int32_t& n, int32_t* v, int32_t& nt, int32_t* t,
                 int32_t& nn, int32_t* m, int32_t* extra) const override {
        const Face& f = faces.at(size_t(i));
        kind = f.kind;
        part = f.part;
        if (extra) *extra = f.extra;
        n = nt = nn = 0;
        // An oversized face still reports kind, part and extra, but with all three counts 0 and
        // the buffers untouched. Only the vertex count is tested, so the caller's t and m must
        // have room for whatever lists were added.
        if (int32_t(f.vertices.size()) > kMaxFaceCorners) return;
        n = Copy(f.vertices, v);
        nt = Copy(f.texCoords, t);
        nn = Copy(f.normals, m);
    }

    /// Adds a polygon with vertex indices only.
    int32_t AddPolygon(std::vector<int32_t> v, int32_t part = 0) {
        return AddFace(kMeshPolygon, part, int32_t(v.size()), v.data(), 0, nullptr, 0, nullptr, -1);
    }

    std::vector<Point3> positions, normals, texCoords;
    std::vector<Face> faces;

private:
    static int32_t Push(std::vector<Point3>& list, const Point3& p) {
        list.push_back(p);
        return int32_t(list.size()) - 1;
    }
    static int32_t Copy(const std::vector<int32_t>& from, int32_t* to) {
        for (size_t k = 0; k < from.size(); ++k) to[k] = from[k];
        return int32_t(from.size());
    }
};
