// One playback step with the Animation Controls panel open, in the Set-Up Window of an
// instance whose 20-letter text flies in: the scene evaluated at the next frame of the
// transition and the panel refreshed for the selected transition, as each tick of the
// playback timer does. A 30 fps playback leaves 33 ms for it.
#include "RenderJob.h"

#include "ui/SetupWindowHooksImpl.h"
#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravTrackControl.h"
#include "ui/panels/DravAnimControlPanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "app/TolbraneApp.h"
#include "host/EffectMain.h"
#include "managers/DravFrameManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimTrack.h"
#include "toolkit/qvEvent.h"

#include "platform/StandInHost.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

void BM_AnimControlPlaybackTick(benchmark::State& state) {
    StandInHost host;
    host.UseEntry(&EffectMain);
    host.SetLayerSize(640, 360);
    host.SetTiming(1, 30, 30);
    RenderJob job;
    job.text = "ABCDEFGHIJKLMNOPQRST";  // 20 letters
    job.flyIn = true;
    job.flyInStart = 30;
    job.flyInLength = 30;
    std::string project;
    std::string error;
    if (host.GlobalSetup() != kHostErrNone || host.ParamsSetup() != kHostErrNone ||
        !BuildProjectText(job, project, error)) {
        state.SkipWithError(error.empty() ? "the effect did not set up" : error.c_str());
        return;
    }
    host.SetSequenceBytes(FlatRecordOfProject(project));
    if (host.SequenceResetup() != kHostErrNone) {
        state.SkipWithError("the project was not read");
        return;
    }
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
