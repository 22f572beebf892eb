// Loading a material library of 500 swatches (each file with its thumbnail, so nothing is
// rendered), and the style list's compaction of a grid with gaps at 10, 100 and 1,000
// swatches.

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/DravStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravMaterialManager.h"
#include "materials/MaterialX.h"
#include "scene/MemberNames.h"
#include "scene/SceneX.h"
#include "toolkit/qvPicture.h"

#include "platform/HostInData.h"

#include "BenchRequire.h"

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Used both to fill the library and to count items, so the reported rate stays per swatch if the
// number changes.
constexpr int kSwatches = 500;

/// An application over private settings and documents folders whose material library holds
/// 500 swatches.
class LibraryFixture {
public:
    // Builds the library once, outside the timed loop: private folders first, then host callbacks,
    // application and project, and last the swatches, which are written out and unloaded again.
    LibraryFixture() {
        folder = std::filesystem::temp_directory_path() / ("tolb_swatches_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (folder / "Documents").c_str(), 1);
        inData.utils = HeapHostMemory::Callbacks();
        app = std::make_unique<TolbraneApp>();
        app->Initialise(false);
        tolbbench::RequireSuccess(Manager().OpenProject(nullptr, false, true, false, true, true, false),
                                 "make a new project");
        SceneX& scene = *Manager().GetScene();
        StyleList& list = app->GetMaterialManager()->Styles();
        for (int i = 0; i < kSwatches; ++i) {
            auto* material = new MaterialX(scene, ("Material " + std::to_string(i)).c_str());  // the scene owns it
            // The remainders 7 and 5 give 35 different colours before the pattern repeats, so
            // material 35 looks like material 0.
            material->SetBaseColor(FloatColor{float(i % 7) / 7.0f, float(i % 5) / 5.0f, 0.5f, 1.0f});
            auto* style = new DravMaterialStyle(&scene, *material, 1);
            auto picture = std::make_unique<qvPicture>(50, 50, 24);
            picture->FillRGB(float(i % 3) / 3.0, 0.5, 0.25);
            style->SetThumbnail(std::move(picture));
            list.AddAt(style, -2, -2);
        }
        Manager().WriteMaterialSwatchIndex(nullptr, false);
        // Comes after the index is written, so that the first timed load starts with the libraries
        // unloaded instead of finding the styles just made here.
        Manager().UnloadSwatchLibraries();
    }
    ~LibraryFixture() {
        // The application goes while its folder still exists. Clearing the documents variable
        // afterwards keeps later code in the process from being pointed at the deleted folder.
        app.reset();
        std::filesystem::remove_all(folder);
        unsetenv("XDG_DOCUMENTS_DIR");
    }
    DravSceneManager& Manager() { return *app->GetSceneManager(); }

    std::filesystem::path folder;
    HostInData inData;
    // Takes the address of inData, so it must be declared after it. Being declared before the
    // application, it also outlives it.
    ScopedHostInData scoped{&inData};
    std::unique_ptr<TolbraneApp> app;
};

void BM_MaterialLibraryLoad500(benchmark::State& state) {
    LibraryFixture fixture;
    int32_t count = 0;
    for (auto _ : state) {
        fixture.Manager().LoadSwatches(SwatchKind::Material, count, true, false);
        benchmark::DoNotOptimize(fixture.app->GetMaterialManager()->Styles().Count());
    }
    // Every iteration counts as 500 items, so 4 iterations report 2,000 swatches.
    state.SetItemsProcessed(state.iterations() * kSwatches);
}
BENCHMARK(BM_MaterialLibraryLoad500)->Unit(benchmark::kMillisecond);

// A record that carries only a name.
class NamedStyle : public DravStyle {
public:
    NamedStyle(SceneX* scene, const char* name) : DravStyle(scene) { SetNameText(name); }
    NameTable* CommandTable() const override { return nullptr; }
    const char* ClassName() const override { return "NamedStyle"; }
    qvPicture* RenderThumbnail(int32_t, int32_t) override { return nullptr; }
    bool QueryContent() const override { return false; }
    // Empties the caller's list instead of leaving it alone, so entries from an earlier call
    // cannot be taken for files of this style.
    void CopyContentTo(std::vector<std::string>& files) const override { files.clear(); }
};

// Compaction of a five-column bin in which every third cell is empty, the styles in reverse
// grid order (the worst case of the sort).
void BM_StyleListCompact(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SceneX scene;
    // Keeps the styles in creation order, whatever the list does with its own order, so that each
    // iteration can give style i the same starting cell.
    std::vector<NamedStyle*> styles;
    StyleList list(5);
    for (int i = 0; i < n; ++i) {
        styles.push_back(new NamedStyle(&scene, ("s" + std::to_string(i)).c_str()));
        list.AddAt(styles.back(), -1, -1);
    }
    for (auto _ : state) {
        // Compaction closes the gaps, so the scattered layout has to be restored before each run.
        // The clock is stopped meanwhile, which leaves only CompactLayout in the measurement.
        state.PauseTiming();
        for (int i = 0; i < n; ++i) {
            // Multiplying before the integer division is what leaves the gaps. For n = 10, styles
            // 9, 8, 7 and 6 go to cells 0, 1, 3 and 4, so cells 2, 5, 8 and so on stay empty.
            // Style 0 gets cell 27 / 2 = 13, which is row 2, column 3.
            const int cell = (n - 1 - i) * 3 / 2;
            styles[size_t(i)]->SetGridPosition(cell / 5, cell % 5);
        }
        // The positions were changed on the styles themselves, not through the list, so its row
        // count is brought up to date before it compacts.
        list.UpdateRowCount();
        state.ResumeTiming();
        list.CompactLayout();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_StyleListCompact)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
