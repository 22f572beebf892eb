/*
 * Binds the shared swatch bin panel to the list of material styles. The constructor hands the base
 * class a fixed layout, a function that finds the list and the ids of three commands, then fills
 * the bin's menu with those commands and one more. Menu choices come back through
 * HandleBinCommand, which carries out the selection of unused styles itself and passes the others
 * to the shared handler.
 */
#include "ui/panels/DravMaterialStylePanel.h"

#include "ui/panels/internal/SwatchBin.h"

#include "managers/swatches/DravStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravMaterialManager.h"
#include "app/TolbraneApp.h"
#include "scene/MemberNames.h"
#include "toolkit/controls/qvMenu.h"
#include "foundation/BusyCursor.h"

using namespace panels::detail;

// The base class gets this as a function, so the list is looked up anew at each call and no
// pointer to it is kept here. The result is null while the app or its material manager does not
// exist, and callers must test for that.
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
    : DravSwatchBinPanel(frame, parentWindow, "DravMaterialStylePanel", kMaterialBin, MaterialList,
                         {kDuplicate, kDeleteSelected, kClearBin}, true) {
    SetPanelToolTip("Material presets that\rcan be saved and\rapplied to objects");
    SetPanelHelpText(
        "Materials are the colors and textures\ryou give to a surface.\r\rDouble click a swatch ball to\rload it into "
        "the Material Editor.\r\rA red highlight around the swatch\rmeans that swatch is selected.\r\rTo apply swatches, "
        "drag them\rfrom the bin and drop them onto\robjects or into the Material Docks.\r\rDragging a swatch onto an "
        "object\rapplies a copy of the material to\rthat object. Option/Alt dragging a\rswatch applies the original.");
    qvMenu& menu = Bin().Menu();
    menu.AddItem("Duplicate Selected Materials", kDuplicate);
    menu.AddItem("Select All Unused", kSelectUnused);
    menu.AddItem("Delete Selected Materials", kDeleteSelected);
    menu.AddSeparator();
    menu.AddItem("Clear Bin", kClearBin);
    menu.SetToolTip("These commands work on selected\rswatches in the Materials Bin", false);
    FinishConstruction();
}

void DravMaterialStylePanel::AfterBinEvent() {
    RefreshOpenPanel(7, 0);
    RefreshOpenPanel(6, 0);
}

void DravMaterialStylePanel::HandleBinCommand(int32_t command, bool shift, bool alt, bool) {
    StyleList* list = MaterialList();
    DravMaterialManager* manager = GetApp() != nullptr ? GetApp()->GetMaterialManager() : nullptr;
    if (list == nullptr || manager == nullptr) return;
    // Shift plays no part in the shared commands; only alt is handed on.
    if (command != kSelectUnused) {
        HandleSharedCommand(command, alt);
        return;
    }
    // With shift held the command offers a rebuild of all thumbnails instead. A yes ends in the
    // return below; a no falls through to the plain selection of unused styles.
    if (shift && AskYes(nullptr, "\rRebuild all Material swatches?")) {
        BusyCursor cursor;
        for (int32_t i = 0; i < list->Count(); ++i) {
            cursor.Step();
            list->At(i)->SetThumbnailStale(true);
            list->At(i)->RebuildThumbnail();
        }
        Bin().LayOut(true, false);
        RedrawSwatches();
        // The index is written after the loop, when each style has been through its rebuild.
        WriteBinIndex(SwatchKind::Material, nullptr, false);
        return;
    }
    manager->SelectUnusedStyles();
    RedrawSwatches();
}
