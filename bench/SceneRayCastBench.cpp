/*
 * Measures how fast camera rays are tested against a whole scene. The objects, their meshes and
 * bounds and the scene's tree are prepared before timing, in that order, so the loop covers the
 * casts alone. The argument selects distanceOnly off (0) or on (1), and one item is one ray.
 */
#include "mesh/Ray.h"

#include "scene/SceneX.h"
#include "objects/ObjectP.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// A 6 x 6 grid of alternating cubes and spheres at the default Render smoothness, seen
// by a fan of camera rays from one point, as the software renderer casts them.
static void BM_CastThroughScene(benchmark::State& state) {
    SceneX scene;
    for (int i = 0; i < 36; ++i) {
        const std::string name = "P" + std::to_string(i);
        ObjectP* object = i % 2 == 0 ? CreateCubePrimitive(scene, name.c_str(), 40, 40, 40)
                                     : CreateSpherePrimitive(scene, name.c_str(), 25);
        // Centres run from -250 to 250 in steps of 100: object 8 is in column 2, row 1, at (-50,
        // -150, 0).
        object->GetLocalTransform().SetTranslate({100.0 * (i % 6) - 250, 100.0 * (i / 6) - 250, 0});
    }
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        Object* object = scene.GetObject(i);
        object->MeshForMode(DAGNode::kModeRender);
        object->WorldBoundingBox(DAGNode::kModePreview);
        object->WorldBoundingBox(DAGNode::kModeRender);
        object->PrepareForRayCasting();
    }
    scene.RebuildKdTree();

    const int side = 64;
    std::vector<Point3> directions;
    // The 4096 directions have x and y from -0.384 to 0.372. From z = 800 they reach about -307 to
    // 298 at z = 0, which takes in the whole grid.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) directions.push_back({(x - side / 2) * 0.012, (y - side / 2) * 0.012, -1.0});
    const Point3 eye{0, 0, 800};
    int64_t hits = 0;
    for (auto _ : state) {
        for (const Point3& d : directions) {
            Ray ray;
            ray.origin = eye;
            ray.direction = d;
            ray.distanceOnly = state.range(0) == 0 ? 0 : 1;
            hits += ray.CastThroughScene(scene, 0.0) ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * int64_t(directions.size()));
}
BENCHMARK(BM_CastThroughScene)->Arg(0)->Arg(1);
