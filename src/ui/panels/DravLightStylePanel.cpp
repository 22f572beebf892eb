/*
 * Fills the bin of single-light swatches and carries out its menu. The list, the layout and the
 * command ids are handed to the shared bin panel, which does the duplicating, deleting and
 * clearing. Applying is done here: the first selected swatch's light is copied into the style that
 * the Light Editor (panel 9) holds, and the editor then shows it.
 */
#include "ui/panels/DravLightStylePanel.h"

#include "ui/panels/internal/SwatchBin.h"

#include "ui/panels/DravLightPanel.h"
#include "managers/swatches/DravLightStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravLightManager.h"
#include "app/TolbraneApp.h"
#include "scene/MemberNames.h"
#include "toolkit/controls/qvMenu.h"

using namespace panels::detail;

// Looked up afresh at each call, and null while there is no application or light manager, so a
// caller has to test the result.
static StyleList* LightList() {
    TolbraneApp* app = GetApp();
    return app != nullptr && app->GetLightManager() != nullptr ? &app->GetLightManager()->Styles() : nullptr;
}

// The two 60s are the swatch's width and height; no text fields stand beside these swatches.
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
    : DravSwatchBinPanel(frame, parentWindow, "DravLightStylePanel", kLightBin, LightList,
                         {kDuplicate, kDeleteSelected, kClearBin}, false) {
    SetPanelToolTip("Contains a bin of pre-made light\rswatches.");
    SetPanelHelpText("Double click a swatch to apply it to the\rselected light.");
    qvMenu& menu = Bin().Menu();
    menu.AddItem("Apply Swatch to Light", kApply);
    menu.AddSeparator();
    menu.AddItem("Duplicate Light Swatch", kDuplicate);
    menu.AddItem("Delete Selected Swatches", kDeleteSelected);
    menu.AddSeparator();
    menu.AddItem("Clear Bin", kClearBin);
    menu.SetToolTip("Commands which act on the selected\rswatches.", false);
    FinishConstruction();
}

void DravLightStylePanel::HandleBinCommand(int32_t command, bool, bool alt, bool) {
    StyleList* list = LightList();
    if (list == nullptr) return;
    // The remaining menu entries are the three ids the constructor handed to the base.
    if (command != kApply) {
        HandleSharedCommand(command, alt);
        return;
    }
    // Has to come before the copy, while the lights still have their old values.
    RecordSceneLightsUndo();
    auto* style = dynamic_cast<DravLightStyle*>(list->FirstSelected());
    auto* editor = dynamic_cast<DravLightPanel*>(OpenPanel(9));
    if (style == nullptr || editor == nullptr || editor->LightStyle() == nullptr) return;
    style->CopyLightTo(*editor->LightStyle());
    // The copy changed the editor's style behind its controls, so ShowLight makes them take the
    // light's values again.
    editor->ShowLight(editor->CurrentLight());
    editor->Refresh(0);
    RefreshOpenPanel(1, 1);
}
