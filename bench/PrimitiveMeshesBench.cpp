#include "objects/PrimitiveMeshes.h"

#include "mesh/PackedObjDB.h"

#include <benchmark/benchmark.h>

// Rebuilding a primitive's mesh from scratch at the Render segment count (50), reusing the
// mesh's storage as the port does.
static void BM_PrimitiveMesh(benchmark::State& state) {
    PrimitiveMeshParams params;
    params.type = PrimitiveType(state.range(0));
    params.primVal1 = 100.0;
    params.primVal2 = 80.0;
    params.primVal3 = 25.0;
    params.segments = 50;
    PackedObjDB mesh;
    for (auto _ : state) {
        BuildPrimitiveMesh(mesh, params, 1u);
        benchmark::DoNotOptimize(mesh.vertices.Data());
    }
    state.SetItemsProcessed(state.iterations() * mesh.vertices.Count());
}
BENCHMARK(BM_PrimitiveMesh)
    ->Arg(int(PrimitiveType::Sphere))
    ->Arg(int(PrimitiveType::Cube))
    ->Arg(int(PrimitiveType::Cylinder))
    ->Arg(int(PrimitiveType::Torus));
