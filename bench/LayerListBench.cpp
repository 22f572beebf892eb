// The object list of a scene with one track of 1,000 objects: filled again from the tracks
// (as after every scene change) and scrolled through page by page with a redraw each time.

#include "ui/controls/DravLayerList.h"

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "objects/ObjectP.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "toolkit/qvScrollbar.h"

#include "platform/win/WindowInput.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Handles queued window messages until none remain, including those posted by the handlers along
// the way. PeekMessageA returns at once on an empty queue, so this does not block.
void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// The members are declared in dependency order. Destruction runs in reverse, so the list goes
// first, then its window, the track and object managers, and finally the scene.
struct ThousandObjects {
    ThousandObjects() : scene(NewDefaultScene("layers", false)) {
        objects.SetScene(scene.get());
        tracks.SetScene(scene.get());
        objects.SetTrackManager(&tracks);
        std::vector<SceneMember*> members;
        for (int i = 0; i < 1000; ++i)
            members.push_back(CreateNullPrimitive(*scene, ("Null " + std::to_string(i)).c_str(), 12));
        tracks.NewTrack("Crowd", members, DravTrackManager::kObjectTrack, true, false, true, false, -1, true);
        top = std::make_unique<qvTabbedWindow>(qvRect(0, 0, 400, 600), nullptr, "List", true, true);
        top->Create();
        list = std::make_unique<DravLayerList>(qvRect(0, 0, 400, 600), top.get(), 1, DravLayerList::kObjectList, true);
        list->SetManagers(&objects, &tracks);
    }
    // Clears before adding, so repeated calls do not pile up rows.
    void Fill() {
        list->Clear();
        list->AddTrackRows();
        list->RefreshRows();
        list->LayOutRows();
    }
    std::unique_ptr<SceneX> scene;
    DravObjectManager objects;
    DravTrackManager tracks;
    std::unique_ptr<qvTabbedWindow> top;
    std::unique_ptr<DravLayerList> list;
};

void BM_LayerListRebuildThousandObjects(benchmark::State& state) {
    ResetWindowSystem();
    {
        // The inner block destroys the windows before the closing ResetWindowSystem call.
        ThousandObjects world;
        for (auto _ : state) {
            world.Fill();
            // Pumping inside the loop charges the messages caused by a rebuild to that rebuild,
            // instead of leaving them to gather.
            Pump();
        }
        state.counters["rows"] = double(world.list->VisibleRowCount());
    }
    ResetWindowSystem();
}
BENCHMARK(BM_LayerListRebuildThousandObjects)->Unit(benchmark::kMillisecond);

void BM_LayerListScrollThousandObjects(benchmark::State& state) {
    ResetWindowSystem();
    {
        ThousandObjects world;
        // The rows must be laid out before the loop reads the scrollbar's range.
        world.Fill();
        Pump();
        qvScrollbar& bar = *world.list->ScrollBar();
        for (auto _ : state) {
            // One iteration is a sweep through the whole list. With a maximum of 100 and a page of
            // 30 the stops are 0, 30, 60 and 90. The page size must be positive for the sweep to
            // end.
            for (int position = 0; position <= bar.GetMaximum(); position += bar.GetPageSize()) {
                bar.SetPosition(position);
                world.list->LayOutRows();
                // Marking the tree dirty comes after the rows have moved and before the redraw, so
                // each stop is painted in its new position.
                world.top->MarkWindowTreeDirty();
                world.top->RedrawDirty(true);
                Pump();
            }
        }
    }
    ResetWindowSystem();
}
BENCHMARK(BM_LayerListScrollThousandObjects)->Unit(benchmark::kMillisecond);

}  // namespace
