#include "ui/panels/DravLightStylePanel.h"

#include "ui/panels/internal/SwatchBin.h"

#include "ui/panels/DravLightPanel.h"
#include "managers/swatches/DravLightStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravLightManager.h"
#include "app/TolbraneApp.h"
#include "scene/MemberNames.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/qvEvent.h"

using namespace panels::detail;

static StyleList* LightList() {
    TolbraneApp* app = GetApp();
    return app != nullptr && app->GetLightManager() != nullptr ? &app->GetLightManager()->Styles() : nullptr;
}

static constexpr SwatchBinLayout kLightBin{SwatchKind::Light,
                                           5,
                                           60,
                                           60,
                                           false,
                                           false,
                                           SwatchBinLayout::Fields::None,
                                           0,
                                           95,
                                           DravLightStylePanel::kDeleteButtonId,
                                           0,
                                           0};

DravLightStylePanel::DravLightStylePanel(const qvRect& frame, qvWindow* parentWindow)
    : qvPanelChild(frame, parentWindow, "DravLightStylePanel") {
    Create();
    SetPanelToolTip("Contains a bin of pre-made light\rswatches.");
    SetPanelHelpText("Double click a swatch to apply it to the\rselected light.");
    bin = std::make_unique<SwatchBin>(*this, kLightBin, LightList);
    qvMenu& menu = bin->Menu();
    menu.AddItem("Apply Swatch to Light", kApply);
    menu.AddSeparator();
    menu.AddItem("Duplicate Light Swatch", kDuplicate);
    menu.AddItem("Delete Selected Swatches", kDeleteSelected);
    menu.AddSeparator();
    menu.AddItem("Clear Bin", kClearBin);
    menu.SetToolTip("Commands which act on the selected\rswatches.", false);
    if (!IsHidden()) bin->LayOut(false, false);
}

DravLightStylePanel::~DravLightStylePanel() { bin.reset(); }

bool DravLightStylePanel::OnSize(qvEvent&) {
    bin->LayOut(true, false);
    return true;
}

bool DravLightStylePanel::OnWheel(float, float dy) {
    bin->Wheel(dy);
    return true;
}

bool DravLightStylePanel::OnKeyDown(qvEvent& event) {
    bin->PostDeleteOnKey(event, kDeleteSelected);
    return false;
}

void DravLightStylePanel::RebuildFromScene(int32_t) {
    bin->DropSwatchControls();
    Refresh(0);
}

void DravLightStylePanel::Refresh(int32_t mode) { bin->LayOut(true, mode == 1); }
void DravLightStylePanel::SaveUIState(qvUIState* state) { bin->SaveState(state); }
void DravLightStylePanel::RestoreUIState(qvUIState* state) { bin->RestoreState(state); }

bool DravLightStylePanel::HandleEvent(qvEvent& event) {
    const int32_t id = event.id;
    if (id == kDeleteButtonId) {
        PostNotify(SwatchBin::kMenuId, kDeleteSelected, qvEvent::kOther);
    } else if (id == SwatchBin::kMenuId) {
        HandleBinCommand(event.value, event.alt);
    } else if (id == SwatchBin::kScrollId) {
        bin->Scroll(event);
    } else if (const int32_t index = bin->SwatchIndexOfId(id); index >= 0) {
        bin->ClickSelect(index, event.shift);
        bin->RedrawSwatches(false);
    }
    return false;
}

void DravLightStylePanel::HandleBinCommand(int32_t command, bool alt) {
    StyleList* list = LightList();
    if (list == nullptr) return;
    switch (command) {
        case kApply: {
            RecordSceneLightsUndo();
            auto* style = dynamic_cast<DravLightStyle*>(list->FirstSelected());
            auto* editor = dynamic_cast<DravLightPanel*>(OpenPanel(9));
            if (style == nullptr || editor == nullptr || editor->LightStyle() == nullptr) break;
            style->CopyLightTo(*editor->LightStyle());
            editor->ShowLight(editor->CurrentLight());
            editor->Refresh(0);
            RefreshOpenPanel(1, 1);
            break;
        }
        case kDuplicate:
            DuplicateSelectedStyles(SwatchKind::Light, *list);
            bin->LayOut(true, false);
            break;
        case kDeleteSelected:
            if (list->FirstSelected() == nullptr || !ConfirmSwatchDeletion(GetNativeHandle())) break;
            DeleteSwatchesOfKind(SwatchKind::Light, true);
            Refresh(0);
            break;
        case kClearBin:
            if (!ConfirmSwatchDeletion(GetNativeHandle())) break;
            DeleteSwatchesOfKind(SwatchKind::Light, false);
            Refresh(0);
            if (alt) {
                for (SwatchKind kind : {SwatchKind::Material, SwatchKind::ObjectStyle, SwatchKind::LightingStyle})
                    DeleteSwatchesOfKind(kind, false);
                for (int32_t panel : {8, 5, 11}) RefreshOpenPanel(panel, 0);
            }
            break;
        default: break;
    }
}
