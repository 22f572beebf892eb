#include "io/ObjFile.h"
#include "io/ThreeDsFile.h"

#include "objects/ObjectP.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "mesh/PackedObjDB.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

/// A grid of n x n quadrilaterals (2 n^2 triangles) with texture coordinates and normals.
PackedObjDB Grid(int n) {
    PackedObjDB mesh;
    mesh.flags = PackedObjDB::kHasTexCoords | PackedObjDB::kHasNormals;
    for (int y = 0; y <= n; ++y) {
        for (int x = 0; x <= n; ++x)
            mesh.AddPackedVertex(Float3{float(x), float(y), float((x * y) % 7) * 0.1f},
                                 Float2{float(x) / float(n), float(y) / float(n)}, Float3{0, 0, 1});
    }
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const int32_t a = y * (n + 1) + x;
            const int32_t first[3] = {a, a + 1, a + n + 2};
            const int32_t second[3] = {a, a + n + 2, a + n + 1};
            mesh.AddFaceDirect(0, 0, 3, first, -1);
            mesh.AddFaceDirect(0, 0, 3, second, -1);
        }
    }
    return mesh;
}

/// The 1M-triangle OBJ file, written once per run; empty when it could not be written.
const std::string& MillionTriangleObj() {
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() / "tolb_bench_1m.obj").string();
        SceneX scene;
        auto* grid = new ObjectP(scene, "Grid", Grid(708));
        PointerArray list;
        list.Append(grid);
        return write_obj(file.c_str(), list, 1, false, "\n") == 0 ? file : std::string();
    }();
    return path;
}

void BM_ObjRead1MTriangles(benchmark::State& state) {
    const std::string& path = MillionTriangleObj();
    if (path.empty()) return state.SkipWithError("the OBJ file could not be written");
    for (auto _ : state) {
        SceneX scene;
        PointerArray created;
        benchmark::DoNotOptimize(read_obj(path.c_str(), *scene.GetRoot(), created));
    }
    state.SetLabel("ours");
}
BENCHMARK(BM_ObjRead1MTriangles)->Unit(benchmark::kMillisecond)->Iterations(1);

// The outside reference: assimp's OBJ importer on the same file, joining identical
// vertices as our reader's packing does.
void BM_ObjRead1MTrianglesAssimp(benchmark::State& state) {
    const std::string& path = MillionTriangleObj();
    if (path.empty()) return state.SkipWithError("the OBJ file could not be written");
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0x2 /* aiProcess_JoinIdenticalVertices */);
        benchmark::DoNotOptimize(scene);
    }
    state.SetLabel("assimp");
}
BENCHMARK(BM_ObjRead1MTrianglesAssimp)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ThreeDsWrite100kTriangles(benchmark::State& state) {
    // Two objects of 50,562 triangles each: one object of the format holds at most 65,534.
    SceneX scene;
    PointerArray list;
    list.Append(new ObjectP(scene, "GridA", Grid(159)));
    list.Append(new ObjectP(scene, "GridB", Grid(159)));
    const std::string path = (std::filesystem::temp_directory_path() / "tolb_bench.3ds").string();
    for (auto _ : state) benchmark::DoNotOptimize(write_3ds(path.c_str(), list, 40.0f, false, 1));
    std::filesystem::remove(path);
}
BENCHMARK(BM_ThreeDsWrite100kTriangles)->Unit(benchmark::kMillisecond);

}  // namespace
