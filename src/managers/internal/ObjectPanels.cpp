#include "managers/internal/ObjectPanels.h"

#include "managers/DravFrameManager.h"
#include "app/TolbraneApp.h"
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

}  // namespace managers::detail
