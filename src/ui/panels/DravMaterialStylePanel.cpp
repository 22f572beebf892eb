#include "ui/panels/DravMaterialStylePanel.h"

#include "ui/panels/internal/SwatchBin.h"

#include "ui/controls/DravSwatchControl.h"
#include "managers/swatches/DravStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravMaterialManager.h"
#include "app/TolbraneApp.h"
#include "scene/MemberNames.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvScrollbar.h"
#include "foundation/BusyCursor.h"

using namespace panels::detail;

static StyleList* MaterialList() {
    TolbraneApp* app = GetApp();
    return app != nullptr && app->GetMaterialManager() != nullptr ? &app->GetMaterialManager()->Styles() : nullptr;
}

static constexpr SwatchBinLayout kMaterialBin{SwatchKind::Material,
                                              1,
                                              60,
                                              60,
                                              false,
                                              true,
                                              SwatchBinLayout::Fields::None,
                                              0,
                                              115,
                                              DravMaterialStylePanel::kDeleteButtonId,
                                              DravMaterialStylePanel::kPaneId,
                                              1};

DravMaterialStylePanel::DravMaterialStylePanel(const qvRect& frame, qvWindow* parentWindow)
    : qvPanelChild(frame, parentWindow, "DravMaterialStylePanel") {
    Create();
    SetPanelToolTip("Material presets that\rcan be saved and\rapplied to objects");
    SetPanelHelpText(
        "Materials are the colors and textures\ryou give to a surface.\r\rDouble click a swatch ball to\rload it into "
        "the Material Editor.\r\rA red highlight around the swatch\rmeans that swatch is selected.\r\rTo apply swatches, "
        "drag them\rfrom the bin and drop them onto\robjects or into the Material Docks.\r\rDragging a swatch onto an "
        "object\rapplies a copy of the material to\rthat object. Option/Alt dragging a\rswatch applies the original.");
    bin = std::make_unique<SwatchBin>(*this, kMaterialBin, MaterialList);
    qvMenu& menu = bin->Menu();
    menu.AddItem("Duplicate Selected Materials", kDuplicate);
    menu.AddItem("Select All Unused", kSelectUnused);
    menu.AddItem("Delete Selected Materials", kDeleteSelected);
    menu.AddSeparator();
    menu.AddItem("Clear Bin", kClearBin);
    menu.SetToolTip("These commands work on selected\rswatches in the Materials Bin", false);
    if (!IsHidden()) bin->LayOut(false, false);
}

DravMaterialStylePanel::~DravMaterialStylePanel() { bin.reset(); }

bool DravMaterialStylePanel::OnSize(qvEvent&) {
    bin->LayOut(true, false);
    return true;
}

bool DravMaterialStylePanel::OnWheel(float, float dy) {
    bin->Wheel(dy);
    return true;
}

bool DravMaterialStylePanel::OnKeyDown(qvEvent& event) {
    bin->PostDeleteOnKey(event, kDeleteSelected);
    return false;
}

void DravMaterialStylePanel::RebuildFromScene(int32_t) {
    bin->DropSwatchControls();
    Refresh(0);
}

void DravMaterialStylePanel::Refresh(int32_t mode) { bin->LayOut(true, mode == 1); }

void DravMaterialStylePanel::RedrawSwatches() { bin->RedrawSwatches(true); }

void DravMaterialStylePanel::SaveUIState(qvUIState* state) { bin->SaveState(state); }

void DravMaterialStylePanel::RestoreUIState(qvUIState* state) { bin->RestoreState(state); }

bool DravMaterialStylePanel::HandleEvent(qvEvent& event) {
    StyleList* list = MaterialList();
    const int32_t id = event.id;
    if (list == nullptr) return false;
    if (id == kPaneId) {
        if (event.value == 0) {
            DeselectAllStyles(*list);
            bin->LayOut(true, false);
        } else {
            MoveSelectedToEnd(SwatchKind::Material, *list);
            bin->LayOut(true, false);
        }
    } else if (id == kDeleteButtonId) {
        PostNotify(SwatchBin::kMenuId, kDeleteSelected, qvEvent::kOther);
    } else if (id == SwatchBin::kMenuId) {
        HandleBinCommand(event.value, event.shift, event.alt);
    } else if (id == SwatchBin::kScrollId) {
        bin->Scroll(event);
    } else if (const int32_t index = bin->SwatchIndexOfId(id); index >= 0) {
        bin->ClickSelect(index, event.shift);
        RedrawSwatches();
    }
    RefreshOpenPanel(7, 0);
    RefreshOpenPanel(6, 0);
    return false;
}

void DravMaterialStylePanel::HandleBinCommand(int32_t command, bool shift, bool alt) {
    StyleList* list = MaterialList();
    DravMaterialManager* manager = GetApp() != nullptr ? GetApp()->GetMaterialManager() : nullptr;
    if (list == nullptr || manager == nullptr) return;
    switch (command) {
        case kDuplicate:
            DuplicateSelectedStyles(SwatchKind::Material, *list);
            Refresh(0);
            break;
        case kSelectUnused:
            if (shift && AskYes(nullptr, "\rRebuild all Material swatches?")) {
                BusyCursor cursor;
                for (int32_t i = 0; i < list->Count(); ++i) {
                    cursor.Step();
                    list->At(i)->SetThumbnailStale(true);
                    list->At(i)->RebuildThumbnail();
                }
                bin->LayOut(true, false);
                RedrawSwatches();
                WriteBinIndex(SwatchKind::Material, nullptr, false);
                break;
            }
            manager->SelectUnusedStyles();
            RedrawSwatches();
            break;
        case kDeleteSelected:
            if (list->FirstSelected() == nullptr || !ConfirmSwatchDeletion(GetNativeHandle())) break;
            DeleteSwatchesOfKind(SwatchKind::Material, true);
            Refresh(0);
            break;
        case kClearBin:
            if (!ConfirmSwatchDeletion(GetNativeHandle())) break;
            DeleteSwatchesOfKind(SwatchKind::Material, false);
            Refresh(0);
            if (alt) {
                for (SwatchKind kind : {SwatchKind::ObjectStyle, SwatchKind::Light, SwatchKind::LightingStyle})
                    DeleteSwatchesOfKind(kind, false);
                for (int32_t panel : {5, 10, 11}) RefreshOpenPanel(panel, 0);
            }
            break;
        default: break;
    }
}
