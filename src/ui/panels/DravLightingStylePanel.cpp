/*
 * Keeps whole light set-ups as swatches and puts them back into the working scene. Saving builds a
 * style from the scene, adds it to the manager's list, selects it and writes its entry in the
 * bin's index. Applying hands the first selected style to the manager, which changes the scene.
 * The other commands go to the code shared by the bins.
 */
#include "ui/panels/DravLightingStylePanel.h"

#include "ui/panels/internal/SwatchBin.h"

#include "managers/swatches/DravLightingStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravLightingStyleManager.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "scene/MemberNames.h"
#include "toolkit/controls/qvMenu.h"

using namespace panels::detail;

// Null while there is no application or lighting style manager; HandleBinCommand then does
// nothing.
static StyleList* LightingList() {
    TolbraneApp* app = GetApp();
    return app != nullptr && app->GetLightingStyleManager() != nullptr ? &app->GetLightingStyleManager()->Styles()
                                                                       : nullptr;
}

// Unlike the bin of single lights, this one has text fields beside each swatch at all times, which
// is why its layout gives them a width as well.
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

// The ids in braces are the commands the base carries out; saving and applying are left out of
// them because HandleBinCommand does these itself.
DravLightingStylePanel::DravLightingStylePanel(const qvRect& frame, qvWindow* parentWindow)
    : DravSwatchBinPanel(frame, parentWindow, "DravLightingStylePanel", kLightingBin, LightingList,
                         {kDuplicate, kDeleteSelected, kClearBin}, false) {
    SetPanelToolTip("Contains a bin of pre-made lighting set-ups.");
    SetPanelHelpText(
        "To apply a Lighting Style, double click an\ricon.\r\rLight Styles are entire lighting set-ups. They\rcontain "
        "several lights with their colors,\rintensities and directions.\r\rApplying a Lighting Style will replace all "
        "other\rlights in the scene.");
    qvMenu& menu = Bin().Menu();
    menu.AddItem("Save Lighting Style", kSaveStyle);
    menu.AddItem("Apply Lighting Style", kApplyStyle);
    menu.AddSeparator();
    menu.AddItem("Duplicate Lighting Style", kDuplicate);
    menu.AddItem("Delete Selected Lighting Styles", kDeleteSelected);
    menu.AddSeparator();
    menu.AddItem("Clear Bin", kClearBin);
    menu.SetToolTip("Commands which act on the selected\rLighting Style swatches.", false);
    FinishConstruction();
}

void DravLightingStylePanel::HandleBinCommand(int32_t command, bool, bool alt, bool) {
    StyleList* list = LightingList();
    DravLightingStyleManager* manager = GetApp() != nullptr ? GetApp()->GetLightingStyleManager() : nullptr;
    SceneX* scene = GetApp() != nullptr && GetApp()->GetSceneManager() != nullptr ? GetApp()->GetSceneManager()->GetScene()
                                                                                  : nullptr;
    if (list == nullptr || manager == nullptr) return;
    if (command == kSaveStyle) {
        // There is nothing to save without a scene. The test stands here and not at the top, since
        // the shared commands work on the list alone.
        if (scene == nullptr) return;
        auto* style = new DravLightingStyle(scene, scene);
        // The style must be in the list before it can be selected there or written to the index.
        // This panel keeps no pointer to it and does not delete it.
        list->AddAt(style, -2, -2);
        list->SelectOnly(style);
        WriteBinIndex(SwatchKind::LightingStyle, style, false);
        Refresh(0);
    } else if (command == kApplyStyle) {
        // Recorded first, because applying a style replaces the scene's lights.
        RecordSceneLightsUndo();
        // With nothing selected the cast gives null and the scene's lights stay as they are.
        if (auto* style = dynamic_cast<DravLightingStyle*>(list->FirstSelected())) manager->ApplyLightingStyle(style, scene);
    } else {
        HandleSharedCommand(command, alt);
    }
}
