// Saving and opening a project of 1,000 objects, to and from files and host memory (the
// host's save path on every flatten). Throughput is the project's bytes per second.

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "objects/ObjectP.h"
#include "scene/BuiltinBevelScene.h"
#include "scene/SceneX.h"

#include "platform/HostInData.h"

#include "BenchRequire.h"

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kObjects = 1000;

/// An application over a private settings folder with a new scene of 1,000 primitives.
class ProjectFixture {
public:
    // The order matters: the environment and the host callbacks are in place before the
    // application is created, the project is made before objects are added, and the objects are
    // added before the save whose size is measured.
    ProjectFixture() {
        // The process id keeps benchmark processes running side by side out of each other's
        // folder. Fixtures within one process share the name, so they must not overlap.
        folder = std::filesystem::temp_directory_path() / ("tolb_projects_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        inData.utils = HeapHostMemory::Callbacks();
        app = std::make_unique<TolbraneApp>();
        app->Initialise(false);
        tolbbench::RequireSuccess(Manager().OpenProject(nullptr, false, true, false, true, true, false),
                                 "make a new project");
        // The cast gives null if the built-in is missing or of another type, and the loop then
        // adds nothing.
        const auto* sphere = dynamic_cast<const ObjectP*>(FindBuiltinObject("sphere"));
        for (int i = 0; sphere != nullptr && i < kObjects; ++i)
            new ObjectP(*Manager().GetScene(), ("sphere" + std::to_string(i)).c_str(), *sphere);  // the scene owns it
        path = (folder / "bench.qvp").string();
        tolbbench::RequireSuccess(Manager().SaveProject(path.c_str(), true), "save the project");
        // The saved file's size serves the two file benchmarks; the memory benchmarks use the size
        // that WriteToMemory reports.
        bytes = static_cast<int64_t>(std::filesystem::file_size(path));
        // One flatten first, as an instance that has been saved before.
        HostHandle warm = HeapHostMemory::Callbacks()->newHandle(1024);
        int64_t size = 0;
        tolbbench::RequireSuccess(Manager().WriteToMemory(warm, 0, &size, false, true, false), "flatten the project");
        HeapHostMemory::Callbacks()->disposeHandle(warm);
    }
    // The application goes first, while its folder and the host data still exist.
    ~ProjectFixture() {
        app.reset();
        std::filesystem::remove_all(folder);
    }
    DravSceneManager& Manager() { return *app->GetSceneManager(); }

    std::filesystem::path folder;
    HostInData inData;
    // Declared after inData, which it points to, and before app, so it is built before the
    // application and outlives it.
    ScopedHostInData scoped{&inData};
    std::unique_ptr<TolbraneApp> app;
    std::string path;
    int64_t bytes = 0;
};

// Each pass saves over the file that the fixture wrote.
void BM_ProjectSaveFile(benchmark::State& state) {
    ProjectFixture fixture;
    for (auto _ : state) benchmark::DoNotOptimize(fixture.Manager().SaveProject(fixture.path.c_str(), true));
    state.SetBytesProcessed(state.iterations() * fixture.bytes);
}

void BM_ProjectOpenFile(benchmark::State& state) {
    ProjectFixture fixture;
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.Manager().OpenProject(fixture.path.c_str(), false, true, false, true, true, false));
    state.SetBytesProcessed(state.iterations() * fixture.bytes);
}

void BM_ProjectWriteMemory(benchmark::State& state) {
    ProjectFixture fixture;
    const HostUtilityCallbacks* utils = HeapHostMemory::Callbacks();
    int64_t size = 0;
    for (auto _ : state) {
        // Every pass starts with a fresh 1024-byte handle, so allocating it, any growth during the
        // write and its disposal are part of the measured time.
        HostHandle handle = utils->newHandle(1024);
        benchmark::DoNotOptimize(fixture.Manager().WriteToMemory(handle, 0, &size, false, true, false));
        utils->disposeHandle(handle);
    }
    // The size is that of the last write; the project does not change between passes, so it stands
    // for each of them.
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_ProjectReadMemory(benchmark::State& state) {
    ProjectFixture fixture;
    const HostUtilityCallbacks* utils = HeapHostMemory::Callbacks();
    HostHandle handle = utils->newHandle(1024);
    int64_t size = 0;
    // Flattened once, untimed. Every pass reads this same handle, so it is disposed of only after
    // the loop.
    tolbbench::RequireSuccess(fixture.Manager().WriteToMemory(handle, 0, &size, false, true, false),
                             "flatten the project");
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.Manager().ReadProjectFromMemory(handle, false, 0, false, nullptr, true));
    utils->disposeHandle(handle);
    state.SetBytesProcessed(state.iterations() * size);
}

}  // namespace

BENCHMARK(BM_ProjectSaveFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectOpenFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectWriteMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectReadMemory)->Unit(benchmark::kMillisecond);
