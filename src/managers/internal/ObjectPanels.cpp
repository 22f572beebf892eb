/*
 * Passes requests on to the application's panels, looking each one up by number at every call, so
 * no panel pointer outlives a request. When the panel cannot be reached, the request does nothing
 * or answers false. Stopping and restarting the timeline belong together: the first returns what
 * was playing and the second takes that value back.
 */
#include "managers/internal/ObjectPanels.h"

#include "managers/DravFrameManager.h"
#include "app/TolbraneApp.h"
#include "toolkit/qvEvent.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravObjectEditorPanel.h"
#include "ui/panels/DravObjectListPanel.h"
#include "ui/controls/DravLayerList.h"
#include "ui/panels/DravProfilePanel.h"
#include "ui/views/DravProfileViewer.h"

namespace managers::detail {

// A panel of another class counts as absent. Callers that only need a refresh ask for the base
// class qvPanelChild.
template <typename PanelT>
static PanelT* OpenPanel(int32_t number) {
    TolbraneApp* app = GetApp();
    DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    return frames != nullptr ? dynamic_cast<PanelT*>(frames->GetPanel(number)) : nullptr;
}

void ShowStyleInProfilePanel(ObjectXStyle* style) {
    if (auto* panel = OpenPanel<DravProfilePanel>(12)) panel->ShowStyle(style);
}

bool ProfileEditorIsOpen() {
    auto* panel = OpenPanel<DravProfilePanel>(12);
    return panel != nullptr && panel->Toolbar() != nullptr && panel->Toolbar()->Editor() != nullptr;
}

void ShowStyleInDrawingPanel(ObjectXStyle* style) {
    if (auto* panel = OpenPanel<DravObjectEditorPanel>(14)) panel->ShowStyle(style);
}

void ResetDrawingPanelViews() {
    if (auto* panel = OpenPanel<DravObjectEditorPanel>(14)) panel->ResetViews();
}

bool RebuildObjectList() {
    auto* list = OpenPanel<DravObjectListPanel>(15);
    // Rows being edited are left alone, and the caller learns from false that no rebuild took
    // place.
    if (list == nullptr || list->LayerList() == nullptr || list->LayerList()->IsEditingRows()) return false;
    list->RebuildLayerList();
    if (qvPanelChild* controls = OpenPanel<qvPanelChild>(3)) controls->Refresh(0);
    return true;
}

void ObjectListFrameChanged() {
    if (auto* list = OpenPanel<DravObjectListPanel>(15)) list->OnFrameChanged();
}

void RefreshPreviewAndTimeline() {
    if (qvPanelChild* preview = OpenPanel<qvPanelChild>(1)) preview->Refresh(1);
    if (qvPanelChild* timeline = OpenPanel<qvPanelChild>(2)) timeline->Refresh(0);
}

bool RemoveEmptyObjectListLayers() {
    auto* list = OpenPanel<DravObjectListPanel>(15);
    // The checks run in order, so layers are removed only when the list exists and no row is being
    // edited.
    return list != nullptr && list->LayerList() != nullptr && !list->LayerList()->IsEditingRows() &&
           list->LayerList()->RemoveEmptyLayers();
}

void RedrawObjectListRows() {
    auto* list = OpenPanel<DravObjectListPanel>(15);
    // The qualified call runs the base window's Refresh even if the list overrides it.
    if (list != nullptr && list->LayerList() != nullptr) list->LayerList()->qvWindow::Refresh();
}

StoppedPlayback StopTimelinePlayback() {
    StoppedPlayback before;
    auto* timeline = OpenPanel<DravAnimTimelinePanel>(2);
    if (timeline == nullptr || !timeline->IsPlaying()) return before;
    before.stopped = true;
    // Read while the timeline is still playing, before the stop below.
    before.workArea = timeline->IsPlayingWorkArea();
    timeline->StopPlayback();
    return before;
}

void RestartTimelinePlayback(const StoppedPlayback& before) {
    // Playback that was not running before is not started.
    if (!before.stopped) return;
    if (auto* timeline = OpenPanel<DravAnimTimelinePanel>(2))
        timeline->PostNotify(before.workArea ? DravAnimTimelinePanel::kPlayWorkAreaId : DravAnimTimelinePanel::kPlayStopId,
                             0, qvEvent::kOther);
}

}  // namespace managers::detail
