// The deformers' hot paths: one bend warp over a grid of 100,000 vertices (local, so the
// per-vertex matrix list is built and composed), and the fracture of an extruded letter
// into 50 closed slabs (49 plane cuts, each closing its openings).

#include "effects/FragmentationParams.h"
#include "effects/WarpInstance.h"
#include "effects/WarpUnit.h"

#include "managers/DravObjectManager.h"
#include "objects/Object.h"
#include "scene/BoundingBox.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "mesh/PackedObjDB.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

static void BM_BendWarp100k(benchmark::State& state) {
    PackedObjDB source;
    // 400 columns by 250 rows make the 100,000 vertices. x runs from -200 to 199 and y from -62.5
    // to 62, all in the plane z = 0.
    for (int i = 0; i < 400; ++i)
        for (int k = 0; k < 250; ++k)
            source.AddPackedVertex(Float3{float(i - 200), float(k - 125) * 0.5f, 0.0f}, Float2{}, Float3{});
    PackedObjDB target(source);
    WarpInstance bend;
    bend.style = int32_t(WarpStyle::BendFromCenter);
    bend.axis = WarpInstance::kAxisZ;
    bend.amount = 80;
    // Matches the half width of the grid, so the extents span all of its x range.
    bend.extentLeft = bend.extentRight = 200;
    const WarpUnit unit;
    Matrix4 identity;
    identity.SetIdentity();
    std::vector<Matrix4> perVertex;
    for (auto _ : state) {
        // Each run starts with an empty matrix list. Clearing keeps the vector's capacity, so
        // later iterations can reuse the memory of the first.
        perVertex.clear();
        unit.ApplyWarp(bend, target, source, perVertex, identity, identity, nullptr);
        benchmark::DoNotOptimize(target.vertices[0].px);
    }
    state.SetItemsProcessed(state.iterations() * source.VertexCount());
}
BENCHMARK(BM_BendWarp100k)->Unit(benchmark::kMillisecond);

static void BM_FractureLetter50(benchmark::State& state) {
    std::unique_ptr<SceneX> scene = NewDefaultScene("bench", false);
    DravObjectManager manager;
    manager.SetScene(scene.get());
    manager.MakeTextObjects("B", "DejaVu Sans", 72.0);
    PackedObjDB letter;
    // Picks the object mesh with the most vertices, skipping objects that have none, and copies it
    // so that the cuts work on a mesh separate from the scene. If no object had a mesh, the letter
    // would stay empty.
    for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
        const PackedObjDB* mesh = scene->GetObject(i)->MeshForMode(DAGNode::kModePreview);
        if (mesh != nullptr && mesh->VertexCount() > letter.VertexCount()) letter = PackedObjDB(*mesh);
    }
    BoundingBox box;
    for (int32_t i = 0; i < letter.VertexCount(); ++i) box.AddPoint(letter.Vertex(i));
    FragmentationParams params;
    params.enabled = true;
    params.divisionType = FragmentationParams::kDivisionRecursive;
    // 49 cuts give 50 slabs. The second pass is switched off so that it does not divide them
    // further.
    params.passes[0].numSlices = 49;
    params.passes[1].enabled = false;
    int64_t pieces = 0;
    for (auto _ : state) {
        // A new array for every run keeps fragments from piling up, so the count is that of a
        // single fracture. Its construction and destruction are timed too.
        PackedObjDBArray fragments{10};
        params.SliceIntoFragments(letter, fragments, box.Center(), box);
        pieces = fragments.Count();
        benchmark::DoNotOptimize(pieces);
    }
    // Reports the count of the last run, which shows whether the fracture really gave the expected
    // 50 pieces.
    state.counters["pieces"] = double(pieces);
    manager.SetScene(nullptr);
}
BENCHMARK(BM_FractureLetter50)->Unit(benchmark::kMillisecond);
