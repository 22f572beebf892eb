// One playback tick of the timeline panel in the Set-Up Window: a 20-letter text whose track
// has two transitions; the clock moves one 30 fps period, the tick evaluates the scene at the
// new frame and the panel is drawn again.
#include "SetupWindowSession.h"

#include "../tests/ui/TimelineWorld.h"

#include "ui/SetupWindowHooksImpl.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "objects/Object.h"
#include "toolkit/qvEvent.h"

#include "platform/StandInHost.h"
#include "platform/UIServices.h"

#include <benchmark/benchmark.h>


namespace {

void BM_TimelinePlaybackTickTwentyLetters(benchmark::State& state) {
    StandInHost host;
    if (!benchsupport::OpenProjectOnHost(host, benchsupport::TwentyLetters(), state)) return;
    HeadlessUIServices& services = DefaultHeadlessUIServices();
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        TolbraneApp* app = GetApp();
        auto* panel = dynamic_cast<DravAnimTimelinePanel*>(app->GetFrameManager()->GetPanel(2));
        DravTrackManager* tracks = app->GetTrackManager();
        SceneX* scene = tracks != nullptr ? tracks->Scene() : nullptr;
        if (panel == nullptr || scene == nullptr || tracks->TrackCount() == 0) {
            state.SkipWithError("no timeline");
            frame.PostNotify(1, 0, qvEvent::kOther);
            return;
        }
        tracks->SetFramesPerSecond(30);
        tracks->SetFrameStart(0);
        tracks->SetFrameEnd(150);
        tolbtest::ReplaceSegments(*scene, *tracks->GetTrack(0), "P0-14 T15-44 P45-59 T60-89 P90-150");
        // The middle pose lifts every letter, so both transitions move them.
        for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
            Object* object = scene->GetObject(i);
            Point3 at = object->GetLocalTransform().GetTranslate();
            at.y += 40.0;
            object->GetLocalTransform().SetTranslate(at);
        }
        tracks->StorePose(0, 50);
        tracks->RebuildTracks();
        panel->Refresh(0);
        services.SetTickCount(1000);
        tracks->SetCurrentFrame(0);
        panel->PostNotify(DravAnimTimelinePanel::kPlayStopId, 0, qvEvent::kOther);
        for (auto _ : state) {
            services.AdvanceTickCount(33);
            panel->PlaybackTick();
            panel->RedrawDirty(true);
        }
        panel->StopPlayback();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    host.DoDialog();
    services.UseRealClock();
    host.SequenceSetdown();
    host.GlobalSetdown();
}
BENCHMARK(BM_TimelinePlaybackTickTwentyLetters)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
