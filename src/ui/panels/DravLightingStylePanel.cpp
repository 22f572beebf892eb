#include "ui/panels/DravLightingStylePanel.h"

#include "ui/panels/internal/SwatchBin.h"

#include "ui/controls/DravSwatchControl.h"
#include "managers/swatches/DravLightingStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravLightingStyleManager.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "scene/MemberNames.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/qvEvent.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace panels::detail;

static StyleList* LightingList() {
    TolbraneApp* app = GetApp();
    return app != nullptr && app->GetLightingStyleManager() != nullptr ? &app->GetLightingStyleManager()->Styles()
                                                                       : nullptr;
}

static constexpr SwatchBinLayout kLightingBin{SwatchKind::LightingStyle,
                                              4,
                                              120,
                                              83,
                                              true,
                                              false,
                                              SwatchBinLayout::Fields::Always,
                                              122,
                                              95,
                                              DravLightingStylePanel::kDeleteButtonId,
                                              0,
                                              0};

DravLightingStylePanel::DravLightingStylePanel(const qvRect& frame, qvWindow* parentWindow)
    : qvPanelChild(frame, parentWindow, "DravLightingStylePanel") {
    Create();
    SetPanelToolTip("Contains a bin of pre-made lighting set-ups.");
    SetPanelHelpText(
        "To apply a Lighting Style, double click an\ricon.\r\rLight Styles are entire lighting set-ups. They\rcontain "
        "several lights with their colors,\rintensities and directions.\r\rApplying a Lighting Style will replace all "
        "other\rlights in the scene.");
    bin = std::make_unique<SwatchBin>(*this, kLightingBin, LightingList);
    qvMenu& menu = bin->Menu();
    menu.AddItem("Save Lighting Style", kSaveStyle);
    menu.AddItem("Apply Lighting Style", kApplyStyle);
    menu.AddSeparator();
    menu.AddItem("Duplicate Lighting Style", kDuplicate);
    menu.AddItem("Delete Selected Lighting Styles", kDeleteSelected);
    menu.AddSeparator();
    menu.AddItem("Clear Bin", kClearBin);
    menu.SetToolTip("Commands which act on the selected\rLighting Style swatches.", false);
    if (!IsHidden()) bin->LayOut(false, false);
}

DravLightingStylePanel::~DravLightingStylePanel() { bin.reset(); }

bool DravLightingStylePanel::OnSize(qvEvent&) {
    bin->LayOut(true, false);
    return true;
}

bool DravLightingStylePanel::OnWheel(float, float dy) {
    bin->Wheel(dy);
    return true;
}

bool DravLightingStylePanel::OnKeyDown(qvEvent& event) {
    bin->PostDeleteOnKey(event, kDeleteSelected);
    return false;
}

void DravLightingStylePanel::RebuildFromScene(int32_t) {
    bin->DropSwatchControls();
    Refresh(0);
}

void DravLightingStylePanel::Refresh(int32_t mode) { bin->LayOut(true, mode == 1); }
void DravLightingStylePanel::RedrawSwatches() { bin->RedrawSwatches(false); }
void DravLightingStylePanel::SaveUIState(qvUIState* state) { bin->SaveState(state); }
void DravLightingStylePanel::RestoreUIState(qvUIState* state) { bin->RestoreState(state); }

bool DravLightingStylePanel::HandleEvent(qvEvent& event) {
    const int32_t id = event.id;
    if (id == kDeleteButtonId) {
        PostNotify(SwatchBin::kMenuId, kDeleteSelected, qvEvent::kOther);
    } else if (id == SwatchBin::kMenuId) {
        HandleBinCommand(event.value, event.alt);
    } else if (id == SwatchBin::kScrollId) {
        bin->Scroll(event);
    } else if (const int32_t swatch = bin->SwatchIndexOfId(id); swatch >= 0) {
        bin->ClickSelect(swatch, event.shift);
        RedrawSwatches();
    } else if (const int32_t name = bin->NameIndexOfId(id); name >= 0) {
        bin->ClickSelect(name, event.shift);
        EditName(name);
        WriteBinIndex(SwatchKind::LightingStyle, nullptr, true);
    } else if (const int32_t description = bin->DescriptionIndexOfId(id); description >= 0) {
        bin->ClickSelect(description, event.shift);
        EditDescription(description);
        WriteBinIndex(SwatchKind::LightingStyle, nullptr, true);
    }
    return false;
}

void DravLightingStylePanel::EditName(int32_t index) {
    qvEditField* field = bin->NameField(index);
    DravSwatchControl* swatch = bin->Swatch(index);
    DravStyle* style = swatch != nullptr ? swatch->HeldStyle() : nullptr;
    if (field == nullptr || style == nullptr) return;
    char name[DravStyle::kNameSize];
    std::snprintf(name, sizeof name, "%s", field->GetText().c_str());
    if (name[0] == '\0' || std::strcmp(name, style->GetName()) == 0) return;
    if (!ValidateNewName(name, SwatchKind::LightingStyle)) return;
    const std::string oldName = style->GetName();
    if (!style->Rename(name)) return;
    if (GetApp() != nullptr && GetApp()->GetSceneManager() != nullptr)
        GetApp()->GetSceneManager()->RenameSwatchFile(SwatchKind::LightingStyle, oldName.c_str(), style->GetName());
    field->SetText(style->GetName());
    WriteBinIndex(SwatchKind::LightingStyle, nullptr, true);
}

void DravLightingStylePanel::EditDescription(int32_t index) {
    qvEditField* field = bin->DescriptionField(index);
    DravSwatchControl* swatch = bin->Swatch(index);
    auto* style = swatch != nullptr ? dynamic_cast<DravLightingStyle*>(swatch->HeldStyle()) : nullptr;
    if (field == nullptr || style == nullptr) return;
    char text[DravLightingStyle::kDescriptionSize];
    std::snprintf(text, sizeof text, "%s", field->GetText().c_str());
    if (std::strcmp(text, style->Description()) == 0) return;
    style->SetDescription(text);
    WriteBinIndex(SwatchKind::LightingStyle, style, false);
}

void DravLightingStylePanel::HandleBinCommand(int32_t command, bool alt) {
    StyleList* list = LightingList();
    DravLightingStyleManager* manager = GetApp() != nullptr ? GetApp()->GetLightingStyleManager() : nullptr;
    SceneX* scene = GetApp() != nullptr && GetApp()->GetSceneManager() != nullptr ? GetApp()->GetSceneManager()->GetScene()
                                                                                  : nullptr;
    if (list == nullptr || manager == nullptr) return;
    switch (command) {
        case kSaveStyle: {
            if (scene == nullptr) break;
            auto* style = new DravLightingStyle(scene, scene);
            list->AddAt(style, -2, -2);
            list->SelectOnly(style);
            WriteBinIndex(SwatchKind::LightingStyle, style, false);
            Refresh(0);
            break;
        }
        case kApplyStyle:
            RecordSceneLightsUndo();
            if (auto* style = dynamic_cast<DravLightingStyle*>(list->FirstSelected()))
                manager->ApplyLightingStyle(style, scene);
            break;
        case kDuplicate:
            DuplicateSelectedStyles(SwatchKind::LightingStyle, *list);
            bin->LayOut(true, false);
            break;
        case kDeleteSelected:
            if (list->FirstSelected() == nullptr || !ConfirmSwatchDeletion(GetNativeHandle())) break;
            DeleteSwatchesOfKind(SwatchKind::LightingStyle, true);
            Refresh(0);
            break;
        case kClearBin:
            if (!ConfirmSwatchDeletion(GetNativeHandle())) break;
            DeleteSwatchesOfKind(SwatchKind::LightingStyle, false);
            Refresh(0);
            if (alt) {
                for (SwatchKind kind : {SwatchKind::Material, SwatchKind::ObjectStyle, SwatchKind::Light})
                    DeleteSwatchesOfKind(kind, false);
                for (int32_t panel : {8, 5, 10}) RefreshOpenPanel(panel, 0);
            }
            break;
        default: break;
    }
}
