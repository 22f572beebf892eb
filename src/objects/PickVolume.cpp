/*
 * Tests whether a mesh reaches into a six-plane region built from four view rays. The rays give
 * eight corners, and each plane is computed from three of them, so the planes must be rebuilt
 * after the corners change. The mesh test goes from cheap to costly: a code per vertex, then the
 * combined codes of the mesh and of each face, and polygon clipping only for faces these cannot
 * decide.
 */
#include "objects/PickVolume.h"

#include "mesh/GeometryInterface.h"

#include <cstdint>
#include <vector>

/// Corner triples of the six planes: near, far, left, right, upper, lower.
static constexpr int kPlaneCorners[6][3] = {{1, 0, 2}, {7, 6, 4}, {6, 2, 0}, {7, 5, 1}, {5, 4, 0}, {7, 3, 2}};
// Bits 0 to 5, one per plane: 1 + 2 + 4 + 8 + 16 + 32 = 63.
static constexpr unsigned kAllPlanes = 63;

PickVolume& PickVolume::ClearPlanes() {
    for (PlaneEquation& plane : planes) plane = PlaneEquation{};
    return *this;
}

void PickVolume::FromCornerRays(const CornerRay rays[4]) {
    ClearPlanes();
    for (int i = 0; i < 4; ++i) {
        corners[i] = rays[i].nearPoint;
        corners[i + 4] = rays[i].farPoint;
    }
    BuildPlanes();
}

void PickVolume::BuildPlanes() {
    for (int k = 0; k < 6; ++k) {
        const int* c = kPlaneCorners[k];
        (void)PlaneFromThreePoints(planes[k], corners[c[0]], corners[c[1]], corners[c[2]]);
    }
}

void PickVolume::Copy(const PickVolume& other) {
    ClearPlanes();
    for (int i = 0; i < 8; ++i) corners[i] = other.corners[i];
    for (int k = 0; k < 6; ++k) planes[k] = other.planes[k];
}

bool PickVolume::IntersectsMesh(const GeometryInterface* mesh) const {
    if (mesh == nullptr || mesh->VertexCount() <= 0) return false;

    std::vector<uint8_t> codes;
    unsigned all = 0;
    for (int32_t i = 0; i < mesh->VertexCount(); ++i) {
        const Point3 p = mesh->Vertex(i);
        unsigned code = 0;
        for (int k = 0; k < 6; ++k) {
            if (PlaneValue(k, p) <= 0.0) code |= 1u << k;
        }
        if (code == kAllPlanes) return true;
        codes.push_back(static_cast<uint8_t>(code));
        all |= code;
    }
    // Some plane has no vertex on its inner side: the whole mesh lies beyond it.
    if (all != kAllPlanes) return false;

    // `GetFace` writes through bare pointers, so the buffers have their full size before the loop
    // and serve all faces.
    std::vector<int32_t> vertexIndices(kMaxFaceCorners), texIndices(kMaxFaceCorners),
        normalIndices(kMaxFaceCorners);
    std::vector<Point3> polygon;
    for (int32_t f = 0; f < mesh->FaceCount(); ++f) {
        int32_t kind = 0, part = 0, n = 0, nt = 0, nn = 0;
        mesh->GetFace(f, kind, part, n, vertexIndices.data(), nt, texIndices.data(), nn,
                      normalIndices.data());
        unsigned faceCode = 0;
        for (int32_t j = 0; j < n; ++j) {
            const int32_t v = vertexIndices[j];
            // A corner that names no vertex has no position; it cannot help the element.
            if (v >= 0 && v < static_cast<int32_t>(codes.size())) faceCode |= codes[v];
        }
        // A plane whose bit is missing has all the face's known corners beyond it, so clipping
        // could leave nothing.
        if (faceCode != kAllPlanes) continue;
        polygon.clear();
        for (int32_t j = 0; j < n; ++j) polygon.push_back(mesh->Vertex(vertexIndices[j]));
        if (ClipPolygon(polygon)) return true;
    }
    return false;
}

bool PickVolume::ClipPolygon(std::span<const Point3> polygon) const {
    std::vector<Point3> current(polygon.begin(), polygon.end());
    std::vector<Point3> clipped;
    std::vector<double> values;
    for (int k = 0; k < 6; ++k) {
        const std::size_t n = current.size();
        values.resize(n);
        for (std::size_t j = 0; j < n; ++j) values[j] = PlaneValue(k, current[j]);
        clipped.clear();
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t prev = j == 0 ? n - 1 : j - 1;
            // Opposite signs mean the edge crosses the plane, and the divisor cannot be 0. With
            // values -1 at `prev` and 3 at `j`, t is -1 / (-1 - 3) = 0.25, a quarter of the way
            // along.
            if (values[j] * values[prev] < 0.0) {
                const double t = values[prev] / (values[prev] - values[j]);
                clipped.push_back((1.0 - t) * current[prev] + t * current[j]);
            }
            // Added after the crossing point, so the clipped polygon keeps its corner order.
            if (values[j] < 0.0) clipped.push_back(current[j]);
        }
        if (clipped.size() < 3) return false;
        current.swap(clipped);
    }
    return true;
}
