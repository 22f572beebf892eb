// One playback step with the Animation Controls panel open, in the Set-Up Window of an
// instance whose 20-letter text flies in: the scene evaluated at the next frame of the
// transition and the panel refreshed for the selected transition, as each tick of the
// playback timer does. A 30 fps playback leaves 33 ms for it.
#include "SetupWindowSession.h"

#include "ui/SetupWindowHooksImpl.h"
#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravTrackControl.h"
#include "ui/panels/DravAnimControlPanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimTrack.h"
#include "toolkit/qvEvent.h"

#include "platform/StandInHost.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_AnimControlPlaybackTick(benchmark::State& state) {
    StandInHost host;
    RenderJob job = benchsupport::TwentyLetters();
    job.flyIn = true;
    job.flyInStart = 30;
    job.flyInLength = 30;
    if (!benchsupport::OpenProjectOnHost(host, job, state)) return;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravTrackManager& tracks = *GetApp()->GetTrackManager();
        auto* panel = dynamic_cast<DravAnimControlPanel*>(GetApp()->GetFrameManager()->GetPanel(3));
        // The timeline the panel reads its selection from.
        qvTabbedWindow window(qvRect(0, 0, 900, 140), nullptr, "Timeline", true, true);
        window.Create();
        auto timeline = std::make_unique<DravMultiTrackControl>("Tracks", qvRect(0, 0, 900, 140), &window, 0, tracks);
        timeline->RebuildFromTracks();
        timeline->LayOut(false);
        DravTrackControl* row = nullptr;
        for (int32_t r = 0; r < timeline->RowCount(); ++r)
            if (timeline->GetRow(r)->GetTrack()->SegmentCount() == 3) row = timeline->GetRow(r);
        if (panel == nullptr || row == nullptr) {
            state.SkipWithError("no panel or no fly-in track");
        } else {
            tracks.SelectSegmentControl(row->GetSegment(1), true, false, true);
            int32_t next = 30;
            for (auto _ : state) {
                tracks.GoToFrame(next, true, false, true);
                panel->Refresh(0);
                next = next >= 59 ? 30 : next + 1;
            }
        }
        timeline.reset();
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    host.DoDialog();
    host.SequenceSetdown();
    host.GlobalSetdown();
}
BENCHMARK(BM_AnimControlPlaybackTick)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
