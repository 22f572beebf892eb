#include "managers/internal/ObjectPanels.h"

#include "managers/DravFrameManager.h"
#include "app/TolbraneApp.h"
#include "toolkit/qvEvent.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravObjectEditorPanel.h"
#include "ui/panels/DravProfilePanel.h"

namespace managers::detail {

template <typename PanelT>
static PanelT* OpenPanel(int32_t number) {
    TolbraneApp* app = GetApp();
    DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    return frames != nullptr ? dynamic_cast<PanelT*>(frames->GetPanel(number)) : nullptr;
}

void ShowStyleInProfilePanel(ObjectXStyle* style) {
    if (auto* panel = OpenPanel<DravProfilePanel>(12)) panel->ShowStyle(style);
}

void ShowStyleInDrawingPanel(ObjectXStyle* style) {
    if (auto* panel = OpenPanel<DravObjectEditorPanel>(14)) panel->ShowStyle(style);
}

void ResetDrawingPanelViews() {
    if (auto* panel = OpenPanel<DravObjectEditorPanel>(14)) panel->ResetViews();
}

StoppedPlayback StopTimelinePlayback() {
    StoppedPlayback before;
    auto* timeline = OpenPanel<DravAnimTimelinePanel>(2);
    if (timeline == nullptr || !timeline->IsPlaying()) return before;
    before.stopped = true;
    before.workArea = timeline->IsPlayingWorkArea();
    timeline->StopPlayback();
    return before;
}

void RestartTimelinePlayback(const StoppedPlayback& before) {
    if (!before.stopped) return;
    if (auto* timeline = OpenPanel<DravAnimTimelinePanel>(2))
        timeline->PostNotify(before.workArea ? DravAnimTimelinePanel::kPlayWorkAreaId : DravAnimTimelinePanel::kPlayStopId,
                             0, qvEvent::kOther);
}

}  // namespace managers::detail
