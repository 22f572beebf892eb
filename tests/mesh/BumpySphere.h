#pragma once

// A folded test surface and rays towards it, shared by the kd-tree benchmarks and the test
// that keeps their answers fixed.

#include "mesh/PackedObjDB.h"

#include "foundation/Point3.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace bumpysphere {

struct BenchRay {
    Point3 origin;
    Point3 direction;
};

/// A sphere of rings x 2 rings quads (two triangles each) whose radius ripples, so the
/// surface folds and a ray may cross it several times.
inline void BuildBumpySphere(PackedObjDB& mesh, int triangles) {
    const int rings = std::max(4, static_cast<int>(std::sqrt(triangles / 4.0)));
    const int segments = 2 * rings;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> jitter(-0.002, 0.002);
    for (int i = 0; i <= rings; ++i) {
        const double theta = M_PI * i / rings;
        for (int j = 0; j <= segments; ++j) {
            const double phi = 2.0 * M_PI * j / segments;
            const double r = 1.0 + 0.15 * std::sin(7.0 * theta) * std::sin(5.0 * phi) + jitter(rng);
            const Float3 p{static_cast<float>(r * std::sin(theta) * std::cos(phi)),
                           static_cast<float>(r * std::cos(theta)),
                           static_cast<float>(r * std::sin(theta) * std::sin(phi))};
            (void)mesh.AddPackedVertex(p, Float2{}, Float3{p.x, p.y, p.z});
        }
    }
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            const int32_t a = i * (segments + 1) + j, b = a + 1, c = a + segments + 1, d = c + 1;
            const int32_t t0[3] = {a, c, b};
            const int32_t t1[3] = {b, c, d};
            (void)mesh.AddFaceDirect(kMeshPolygon, 0, 3, t0, -1);
            (void)mesh.AddFaceDirect(kMeshPolygon, 0, 3, t1, -1);
        }
    }
}

/// Rays from a sphere of radius 3 towards random points inside radius 1.2: most hit,
/// some graze or miss.
inline std::vector<BenchRay> MakeRays(int count) {
    std::mt19937 rng(9);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<BenchRay> rays;
    for (int i = 0; i < count; ++i) {
        Point3 o{gauss(rng), gauss(rng), gauss(rng)};
        NormalizePoint3(o, o);
        Point3 target{gauss(rng), gauss(rng), gauss(rng)};
        NormalizePoint3(target, target);
        target = target * (1.2 * std::cbrt(unit(rng)));
        rays.push_back({o * 3.0, target - o * 3.0});
    }
    return rays;
}

}  // namespace bumpysphere
