#pragma once

#include "objects/ObjectP.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "mesh/PackedObjDB.h"
#include "foundation/GrowArray.h"

#include "support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace iotest {

/// A cube of side 2 around (1, 2, 3): six quadrilaterals with texture coordinates (each
/// face maps the unit square), three faces of part 0 and three of part 1.
inline PackedObjDB TwoPartCube() {
    PackedObjDB mesh;
    mesh.flags = PackedObjDB::kHasTexCoords | PackedObjDB::kHasNormals;
    const double c[3] = {1, 2, 3};
    // Faces by axis and side; corners counter-clockwise seen from outside.
    const int faces[6][4][3] = {
        {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},     {{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}},
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},     {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}},
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
    };
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int f = 0; f < 6; ++f) {
        int32_t idx[4];
        const int axis = f / 2;
        Float3 normal{0, 0, 0};
        (&normal.x)[axis] = f % 2 == 0 ? 1.0f : -1.0f;
        for (int k = 0; k < 4; ++k) {
            const Float3 p{float(c[0] + faces[f][k][0]), float(c[1] + faces[f][k][1]), float(c[2] + faces[f][k][2])};
            idx[k] = mesh.AddPackedVertex(p, Float2{uv[k][0], uv[k][1]}, normal);
        }
        mesh.AddFaceDirect(0, f < 3 ? 0 : 1, 4, idx, -1);
    }
    return mesh;
}

/// One triangle corner as the comparisons see it: position and texture coordinate.
struct Corner {
    double p[3];
    double uv[2];
};

/// The mesh's polygons as fans of triangles: the corner list (three per triangle),
/// sorted, so meshes that hold the same triangles in any order compare equal.
inline std::vector<std::array<double, 5>> SortedCorners(const PackedObjDB& mesh, bool withUv) {
    std::vector<std::array<double, 5>> corners;
    IntArray idx{8};
    for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
        int32_t kind = 0, part = 0;
        idx.Clear();
        mesh.GetFaceIndices(f, kind, part, idx);
        if (kind != 0) continue;
        for (int32_t j = 1; j + 1 < idx.Count(); ++j) {
            for (int32_t c : {idx[0], idx[j], idx[j + 1]}) {
                const PackedVertex& v = mesh.vertices[c];
                corners.push_back({v.px, v.py, v.pz, withUv ? v.u : 0.0, withUv ? v.v : 0.0});
            }
        }
    }
    for (auto& c : corners) {
        for (double& x : c) x = std::round(x * 1e4) / 1e4;  // a stable order within the tolerance
    }
    std::sort(corners.begin(), corners.end());
    return corners;
}

/// The distinct corners (position and texture coordinate) of the mesh's triangles: formats
/// that turn a polygon around or split it along the other diagonal keep these.
inline std::vector<std::array<double, 5>> DistinctCorners(const PackedObjDB& mesh, bool withUv = true) {
    auto corners = SortedCorners(mesh, withUv);
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    return corners;
}

/// The summed area of the mesh's polygons (fans of triangles).
inline double SurfaceArea(const PackedObjDB& mesh) {
    double area = 0;
    IntArray idx{8};
    for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
        int32_t kind = 0, part = 0;
        idx.Clear();
        mesh.GetFaceIndices(f, kind, part, idx);
        if (kind != 0) continue;
        for (int32_t j = 1; j + 1 < idx.Count(); ++j) {
            const PackedVertex& a = mesh.vertices[idx[0]];
            const PackedVertex& b = mesh.vertices[idx[j]];
            const PackedVertex& c = mesh.vertices[idx[j + 1]];
            const double u[3] = {b.px - a.px, b.py - a.py, b.pz - a.pz};
            const double v[3] = {c.px - a.px, c.py - a.py, c.pz - a.pz};
            const double x = u[1] * v[2] - u[2] * v[1], y = u[2] * v[0] - u[0] * v[2], z = u[0] * v[1] - u[1] * v[0];
            area += std::sqrt(x * x + y * y + z * z) / 2;
        }
    }
    return area;
}

inline int32_t TriangleCount(const PackedObjDB& mesh) { return int32_t(SortedCorners(mesh, false).size() / 3); }

/// The meshes of every created object together, each in the object's own frame.
inline PackedObjDB MergedMesh(const PointerArray& created) {
    PackedObjDB all;
    for (void* entry : created) {
        auto* object = static_cast<ObjectP*>(entry);
        PackedObjDB* mesh = object->MeshForMode(1);
        if (mesh != nullptr) all.AppendMesh(*mesh);
    }
    return all;
}

/// What a reader made of a file: its scene, the objects it created and its result.
struct ReadResult {
    SceneX scene;
    PointerArray created;
    int result = 0;
};

/// Writes the bytes to a temporary file of the name and runs the reader on it (called as
/// read(path, parent, created)).
template <class Reader>
void ReadBytesWith(ReadResult& out, const std::string& bytes, const char* name, Reader read) {
    tolbtest::TempDir dir;
    const std::string path = dir.File(name);
    if (!tolbtest::WriteWholeFile(path, bytes)) {
        out.result = -2;
        return;
    }
    out.result = read(path.c_str(), *out.scene.GetRoot(), out.created);
}

/// Prefixes of the bytes and copies with random bytes changed, the inputs of the
/// fuzz-style tests of every reader.
inline std::vector<std::string> DamagedVariants(const std::string& bytes, int flips, uint32_t seed) {
    std::vector<std::string> out;
    const size_t step = std::max<size_t>(1, bytes.size() / 32);
    for (size_t n = 0; n < bytes.size(); n += step) out.push_back(bytes.substr(0, n));
    std::mt19937 random(seed);
    for (int i = 0; i < flips; ++i) {
        std::string copy = bytes;
        const int changes = 1 + int(random() % 8);
        for (int k = 0; k < changes && !copy.empty(); ++k) copy[random() % copy.size()] = char(random() & 0xFF);
        out.push_back(copy);
    }
    std::string noise(512, '\0');
    for (char& ch : noise) ch = char(random() & 0xFF);
    out.push_back(noise);
    out.push_back(bytes.substr(0, 8) + noise);
    return out;
}

}  // namespace iotest
