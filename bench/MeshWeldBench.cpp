#include "mesh/PackedObjDB.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

/// Corners of a wavy height field of `cells` x `cells` quads, two triangles each (about
/// 1M triangles at 708 cells), one entry per triangle corner. With wall set the field
/// stands in the plane x = 0, where every position shares one x.
struct Grid {
    std::vector<Point3> corners;
    std::vector<Point3> normals;
    std::vector<double> u;
};

Grid MakeGrid(int cells, bool wall) {
    Grid grid;
    const auto point = [&](int i, int j) {
        const double a = 0.01 * i, b = 0.01 * j;
        const double h = 0.05 * std::sin(7.0 * a) * std::cos(5.0 * b);
        return wall ? Point3{h * 0.0, a, b} : Point3{a, b, h};
    };
    const int triangles = 2 * cells * cells;
    grid.corners.reserve(size_t(3 * triangles));
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            const Point3 p00 = point(i, j), p10 = point(i + 1, j), p11 = point(i + 1, j + 1),
                         p01 = point(i, j + 1);
            for (const Point3& p : {p00, p10, p11, p00, p11, p01}) {
                grid.corners.push_back(p);
                grid.normals.push_back(Point3{0, 0, 1});
                grid.u.push_back(p.x);
            }
        }
    }
    return grid;
}

/// Builds the packed mesh of the grid corner by corner through welded insertion.
void BuildWelded(const Grid& grid, PackedObjDB& mesh) {
    mesh.Clear();
    const size_t n = grid.corners.size();
    std::vector<int32_t> corners(n);
    for (size_t k = 0; k < n; ++k)
        corners[k] = mesh.AddVertexWelded(grid.corners[k], grid.normals[k], grid.u[k], 0.0);
    for (size_t k = 0; k < n; k += 3) mesh.AddFaceDirect(kMeshPolygon, 0, 3, &corners[k], -1);
    mesh.ClearSources();
}

void BM_WeldMillionTriangles(benchmark::State& state) {
    const Grid grid = MakeGrid(int(state.range(0)), false);
    PackedObjDB mesh;
    for (auto _ : state) {
        BuildWelded(grid, mesh);
        benchmark::DoNotOptimize(mesh.vertices.Data());
    }
    state.counters["vertices"] = mesh.VertexCount();
    state.SetItemsProcessed(state.iterations() * int64_t(grid.corners.size()));
}
BENCHMARK(BM_WeldMillionTriangles)->Arg(708)->Unit(benchmark::kMillisecond);

void BM_BuildNormals(benchmark::State& state) {
    const Grid grid = MakeGrid(int(state.range(0)), state.range(1) != 0);
    PackedObjDB welded;
    BuildWelded(grid, welded);
    PackedObjDB mesh;
    for (auto _ : state) {
        state.PauseTiming();
        mesh.Assign(welded);
        state.ResumeTiming();
        BuildNormals(mesh, 30.0);
        benchmark::DoNotOptimize(mesh.vertices.Data());
    }
    state.counters["triangles"] = mesh.FaceCount();
}
BENCHMARK(BM_BuildNormals)->Args({708, 0})->Args({708, 1})->Unit(benchmark::kMillisecond);

}  // namespace
