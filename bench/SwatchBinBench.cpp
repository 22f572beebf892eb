// The material bin with a library of 500 swatches: the library read back (thumbnails from
// the swatch files) into the bin's controls, and the bin scrolled through page by page.

#include "ui/panels/DravMaterialStylePanel.h"
#include "ui/panels/internal/SwatchBin.h"

#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravMaterialManager.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "materials/MaterialX.h"
#include "scene/SceneX.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPicture.h"
#include "toolkit/qvScrollbar.h"
#include "foundation/FloatColor.h"

#include "platform/HostInData.h"
#include "platform/UIServices.h"
#include "platform/win/WindowInput.h"

#include "BenchRequire.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Drains the message queue without blocking: PeekMessageA returns zero once nothing is queued, so
// the call also ends when there was nothing to do. The benchmarks call it inside the timed loop,
// so that work left in the queue by a refresh or scroll counts towards that iteration.
void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

struct MaterialLibrary {
    static constexpr int kSwatches = 500;

    MaterialLibrary() {
        folder = std::filesystem::temp_directory_path() / ("tolbrane-swatch-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        // Both variables are set before the application is constructed, so that its settings and
        // documents resolve to the folder made for this process. The process id in the name keeps
        // two simultaneous runs apart.
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (folder / "Documents").c_str(), 1);
        inData.utils = HeapHostMemory::Callbacks();
        app = std::make_unique<TolbraneApp>();
        app->Initialise(true);
        tolbbench::RequireSuccess(app->GetSceneManager()->OpenProject(nullptr, false, false, false, true, true, false),
                                 "make a new project");
        SceneX& scene = *app->GetSceneManager()->GetScene();
        StyleList& list = app->GetMaterialManager()->Styles();
        for (int i = 0; i < kSwatches; ++i) {
            auto* material = new MaterialX(scene, ("Swatch " + std::to_string(i)).c_str());
            // The remainders 7 and 11 give 77 different colours before the pattern repeats: swatch
            // 8 gets 1/7 and 8/11, and swatch 77 has the same colour as swatch 0.
            material->SetBaseColor(FloatColor{float(i % 7) / 7.0f, float(i % 11) / 11.0f, 0.5f, 1.0f});
            auto* style = new DravMaterialStyle(&scene, *material, 1);
            style->SetThumbnail(std::make_unique<qvPicture>(50, 50, 24));
            list.AddAt(style, -2, -2);
        }
        // Written once, after the loop, when the list holds all 500 styles.
        app->GetSceneManager()->WriteMaterialSwatchIndex(nullptr, false);
        top = std::make_unique<qvTabbedWindow>(qvRect(0, 0, 316, 415), nullptr, "Bin", true, true);
        top->Create();
        panel = std::make_unique<DravMaterialStylePanel>(qvRect(0, 0, 316, 415), top.get());
    }
    ~MaterialLibrary() {
        // The panel was built on the raw pointer of the window, so it goes first. The application
        // follows once no control is left, and the folder is deleted last, when the application no
        // longer needs it.
        panel.reset();
        top.reset();
        app.reset();
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    HostInData inData;
    // Must stay below inData, whose address it takes, and above the application: members are
    // initialised in declaration order, so the host data is registered before the constructor body
    // creates the application.
    ScopedHostInData scopedInData{&inData};
    std::unique_ptr<TolbraneApp> app;
    std::unique_ptr<qvTabbedWindow> top;
    std::unique_ptr<DravMaterialStylePanel> panel;
};

void BM_MaterialBinOpensLibraryOf500(benchmark::State& state) {
    ResetWindowSystem();
    {
        // The inner block destroys the library, with its window and panel, before the window
        // system is reset again below.
        MaterialLibrary library;
        for (auto _ : state) {
            // Unloading first makes each iteration load the libraries afresh. Its cost is part of
            // the measured time.
            library.app->GetSceneManager()->UnloadSwatchLibraries();
            library.app->GetSceneManager()->LoadSwatchLibraries(true);
            library.panel->Refresh(1);
            Pump();
        }
        state.counters["swatches"] = double(library.panel->Bin().SwatchCount());
    }
    ResetWindowSystem();
}
BENCHMARK(BM_MaterialBinOpensLibraryOf500)->Unit(benchmark::kMillisecond);

void BM_MaterialBinScrollsThrough500(benchmark::State& state) {
    ResetWindowSystem();
    {
        MaterialLibrary library;
        library.panel->Refresh(1);
        Pump();
        qvScrollbar& bar = library.panel->Bin().Scrollbar();
        for (auto _ : state) {
            // Steps one page at a time from the top. The step is at least 1, since a page size of
            // 0 would never end the loop. With a maximum of 10 and a page of 4 the positions are
            // 0, 4 and 8.
            for (int position = 0; position <= bar.GetMaximum(); position += std::max(1, bar.GetPageSize())) {
                qvEvent event;
                event.kind = qvEvent::kScrollThumb;
                event.value = position;
                library.panel->Bin().Scroll(event);
                Pump();
            }
        }
        // The maximum is taken as the last top row, so the page below it is added: a maximum of 96
        // and a page of 4 report 100 rows.
        state.counters["rows"] = double(bar.GetMaximum() + bar.GetPageSize());
    }
    ResetWindowSystem();
}
BENCHMARK(BM_MaterialBinScrollsThrough500)->Unit(benchmark::kMillisecond);

}  // namespace
