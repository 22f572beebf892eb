/*
 * Runs the bin of saved object styles: it turns the current object's style into a swatch, applies
 * a swatch to the selection and keeps the thumbnails in step with edits made elsewhere. Menu
 * commands arrive in HandleBinCommand, which works on the shared style list and on the object
 * manager and passes what it does not know to the base class. Saving and the two Update methods
 * share RenderAndSave, so a changed thumbnail is also written to the bin's index. The list and the
 * managers are looked up again on each call and may be null, so their users test them first.
 */
#include "ui/panels/DravObjectStylePanel.h"

#include "ui/dialogs/InputPrompts.h"
#include "ui/panels/internal/SwatchBin.h"

#include "ui/controls/DravSwatchControl.h"
#include "managers/swatches/DravObjectStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravObjectManager.h"
#include "managers/DravObjectStyleManager.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "extrude/ObjectXStyle.h"
#include "materials/MaterialStack.h"
#include "materials/MaterialX.h"
#include "scene/MemberNames.h"
#include "scene/SceneX.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvScrollbar.h"
#include "foundation/AttentionMessage.h"
#include "foundation/BusyCursor.h"
#include "foundation/GrowArray.h"

#include "platform/UIServices.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace panels::detail;

// Null while the app or its object-style manager is missing. The pointer leads into the manager,
// which keeps the list, so callers must not delete it.
static StyleList* ObjectStyleList() {
    TolbraneApp* app = GetApp();
    return app != nullptr && app->GetObjectStyleManager() != nullptr ? &app->GetObjectStyleManager()->Styles()
                                                                     : nullptr;
}

static DravObjectManager* Objects() { return GetApp() != nullptr ? GetApp()->GetObjectManager() : nullptr; }

// The 74 and 83 here repeat kThumbnailWidth and kThumbnailHeight, the size RenderAndSave draws at.
// Change them together, or thumbnails and swatch cells no longer match.
static constexpr SwatchBinLayout kObjectStyleBin{SwatchKind::ObjectStyle,
                                                 3,
                                                 74,
                                                 83,
                                                 false,
                                                 false,
                                                 SwatchBinLayout::Fields::InNamesLayout,
                                                 76,
                                                 115,
                                                 DravObjectStylePanel::kDeleteButtonId,
                                                 DravObjectStylePanel::kPaneId,
                                                 3};

static const char* ShowNamesText(bool shown) { return shown ? "Hide Names and Notes" : "Show Names and Notes"; }

// The three ids given to the base are the ones HandleBinCommand has no case for; they reach
// HandleSharedCommand through its default branch.
DravObjectStylePanel::DravObjectStylePanel(const qvRect& frame, qvWindow* parentWindow)
    : DravSwatchBinPanel(frame, parentWindow, "DravObjectStylePanel", kObjectStyleBin, ObjectStyleList,
                         {kDuplicate, kDeleteSelected, kClearBin}, false) {
    SetPanelToolTip("Object Styles are combinations of materials\rand object controls used to create templates");
    SetPanelHelpText(
        "To apply swatches, drag them\rfrom the bin and drop them onto\robjects in the 3D Preview window.\r\rSave "
        "your own Object Styles by\rapplying materials, splits and Object\rControl settings to an object, "
        "then\rselecting the object and using the\rSave Object Style command.");
    qvMenu& menu = Bin().Menu();
    menu.AddItem("Save Object Style", kSaveStyle);
    menu.AddItem("Apply Object Style", kApplyStyle);
    menu.AddItem("Unlink Object Style", kUnlinkStyle);
    menu.AddItem("Remove Object Style", kRemoveStyle);
    menu.AddSeparator();
    menu.AddItem("Duplicate Object Style", kDuplicate);
    menu.AddItem("Select All Unused", kSelectUnused);
    menu.AddItem("Delete Selected Object Styles", kDeleteSelected);
    menu.AddSeparator();
    // This entry has position 9 when counting from 0 with both separators included: four commands
    // at 0 to 3, a separator at 4, three commands at 5 to 7, a separator at 8. RestoreUIState and
    // HandleBinCommand change its text by that number, so an entry added or removed above it means
    // changing the 9 in both.
    menu.AddItem(ShowNamesText(false), kShowNames);
    menu.AddItem("Clear Bin", kClearBin);
    menu.SetToolTip("These commands work on selected\rswatches in the Object Styles Bin", false);
    FinishConstruction();
}

void DravObjectStylePanel::RestoreUIState(qvUIState* state) {
    DravSwatchBinPanel::RestoreUIState(state);
    // Read after the base has restored its state, so that the text follows the restored setting
    // and not the one from construction.
    Bin().Menu().SetItemText(9, ShowNamesText(Bin().ShowsNames()));
}

// Draws the thumbnail first and writes the index second, so the index is written when the new
// picture is already there. It does not redraw the control on screen; callers do that.
void DravObjectStylePanel::RenderAndSave(DravStyle& style) {
    style.RenderThumbnail(kThumbnailWidth, kThumbnailHeight);
    WriteBinIndex(SwatchKind::ObjectStyle, &style, false);
}

void DravObjectStylePanel::RefreshSwatchControls(DravStyle* style) {
    for (int32_t i = 0; i < Bin().SwatchCount(); ++i) {
        DravSwatchControl* swatch = Bin().Swatch(i);
        // A null style skips this test, so the loop goes on to redraw the controls of every
        // swatch.
        if (style != nullptr && swatch->HeldStyle() != style) continue;
        swatch->Redraw();
        // The name and description fields are fetched by the swatch's index and can be null, so
        // each is tested before it is redrawn.
        if (qvEditField* name = Bin().NameField(i)) name->Redraw();
        if (qvEditField* description = Bin().DescriptionField(i)) description->Redraw();
        // With a given style the search ends at the first swatch that holds it.
        if (style != nullptr) return;
    }
}

// Matches by the address of the styled object, not by name, and stops at the first hit. A null
// argument ends the loop before it starts, and a style that no swatch holds changes nothing.
void DravObjectStylePanel::UpdateSwatchOfStyledObject(ObjectXStyle* styled) {
    for (int32_t i = 0; styled != nullptr && i < Bin().SwatchCount(); ++i) {
        auto* style = dynamic_cast<DravObjectStyle*>(Bin().Swatch(i)->HeldStyle());
        if (style == nullptr || style->GetStyledObject() != styled) continue;
        RenderAndSave(*style);
        Bin().Swatch(i)->Redraw();
        return;
    }
}

// Unlike UpdateSwatchOfStyledObject this goes on after a hit, because several styles can use the
// same material.
void DravObjectStylePanel::UpdateSwatchesUsingMaterial(MaterialX* material) {
    for (int32_t i = 0; material != nullptr && i < Bin().SwatchCount(); ++i) {
        auto* style = dynamic_cast<DravObjectStyle*>(Bin().Swatch(i)->HeldStyle());
        ObjectXStyle* styled = style != nullptr ? style->GetStyledObject() : nullptr;
        if (styled == nullptr) continue;
        for (int32_t part = 0; part < 6; ++part) {
            MaterialStack* stack = styled->StoredMaterialStack(part, true);
            if (stack == nullptr || !stack->UsesMaterial(material)) continue;
            RenderAndSave(*style);
            Bin().Swatch(i)->Redraw();
            // Leaves the part loop only. A material used by parts 0 and 3 renders the swatch once,
            // at part 0, and the search then moves on to the next swatch.
            break;
        }
    }
}

// Saving has two outcomes. If the library already has an object style with the member's name, that
// swatch is rendered again and no name is asked for; otherwise the user names a new style, which
// is added and becomes the sole selection.
void DravObjectStylePanel::SaveObjectStyle(bool control) {
    DravObjectManager* objects = Objects();
    ObjectXStyle* member = objects != nullptr ? objects->CurrentStyle() : nullptr;
    StyleList* list = ObjectStyleList();
    SceneX* scene = objects != nullptr ? objects->Scene() : nullptr;
    if (member == nullptr || list == nullptr || scene == nullptr) {
        ShowAttentionMessage("\rThe primary selection does not contain an Object Style. Select a single Vector "
                             "Object or a single 3D Text character and try again.");
        return;
    }
    // The cast gives null both when no style has the name and when the one found is not an object
    // style; either way the code goes on to create a new one.
    if (auto* existing = dynamic_cast<DravObjectStyle*>(list->FindByName(member->GetName()))) {
        existing->SetNeedsUpdate(false);
        RenderAndSave(*existing);
        RefreshSwatchControls(existing);
        return;
    }
    char name[DravStyle::kNameSize];
    MakeUniqueMemberName(*scene, "Object Style", name, nullptr);
    // Repeats until a name is accepted. A refused answer stays in name and is handed to the next
    // prompt, and leaving the prompt returns before anything has been created.
    for (;;) {
        char answer[256] = {};
        if (!AskForText(this, "Object Style Name", "Enter Object Style Name:", -1, name, answer)) return;
        // Cuts an answer that is too long to kNameSize - 1 characters and ends it with a null, so
        // the check below sees the name exactly as it will be stored.
        std::snprintf(name, sizeof name, "%s", answer);
        if (ValidateNewName(name, SwatchKind::ObjectStyle)) break;
    }
    auto* style = new DravObjectStyle(scene, *member, 1, !control);
    style->Rename(name);
    // The raw pointer goes to the list and nothing here deletes it. Selecting and laying out come
    // after this, since both depend on the style being in the list.
    list->AddAt(style, -2, -2);
    list->SelectOnly(style);
    Bin().LayOut(true, false);
    WriteBinIndex(SwatchKind::ObjectStyle, style, false);
}

// Without a style list nothing happens at all. Otherwise each case leaves the switch by break, so
// that the Show/Hide text at the end is brought up to date.
void DravObjectStylePanel::HandleBinCommand(int32_t command, bool shift, bool alt, bool control) {
    StyleList* list = ObjectStyleList();
    DravObjectManager* objects = Objects();
    if (list == nullptr) return;
    switch (command) {
        case kShowNames:
            Bin().SetShowsNames(!Bin().ShowsNames());
            Bin().LayOut(true, false);
            break;
        case kSaveStyle: SaveObjectStyle(control); break;
        case kApplyStyle: {
            // Only the first selected swatch is applied, however many are selected.
            auto* style = dynamic_cast<DravObjectStyle*>(list->FirstSelected());
            if (style == nullptr || style->GetStyledObject() == nullptr || objects == nullptr) {
                ShowAttentionMessage(
                    "\rThis object does not contain an Object Style. Select a Vector Object or 3D Text and try again.");
                break;
            }
            // The selection notice and the panel refresh follow only when the manager returns
            // true; otherwise nothing is redrawn.
            if (objects->ApplyObjectStyle(style->GetStyledObject(), alt)) {
                objects->SelectionChanged(false);
                RefreshOpenPanel(1, 1);
            }
            break;
        }
        case kUnlinkStyle:
        case kRemoveStyle: {
            if (objects == nullptr || objects->Scene() == nullptr) break;
            SceneX& scene = *objects->Scene();
            // Unlinking stops after this call. Removing also hands the selected members to
            // UpdateFragmentedObjects, after the styles are reset, so the pieces are updated from
            // the default style.
            if (command == kUnlinkStyle) {
                objects->MakeStylesUnique();
            } else {
                objects->ResetStylesToDefault();
                if (scene.SelectionCount() > 0) {
                    PointerArray selected(10);
                    for (int32_t i = 0; i < scene.SelectionCount(); ++i) selected.Append(scene.GetSelected(i));
                    objects->UpdateFragmentedObjects(selected, false);
                }
            }
            if (scene.SelectionCount() > 0) GetUIServices().Beep();
            break;
        }
        case kSelectUnused:
            // Shift offers a rebuild of the thumbnails instead. Answering no does not cancel the
            // command: it goes on to the plain selection of unused styles below.
            if (shift && AskYes(nullptr, "\rRebuild all Object Style swatches?")) {
                // Lives until the end of this block, so it also covers the index write and the
                // layout after the loop.
                BusyCursor cursor;
                for (int32_t i = 0; i < Bin().SwatchCount(); ++i) {
                    cursor.Step();
                    if (DravStyle* style = Bin().Swatch(i)->HeldStyle())
                        style->RenderThumbnail(64, 73);  // the library's own size
                }
                // One write after the loop, with no single style named, in place of one write per
                // swatch.
                WriteBinIndex(SwatchKind::ObjectStyle, nullptr, false);
                Bin().LayOut(true, false);
                break;
            }
            list->SelectAllUnused();
            RedrawSwatches();
            break;
        default: HandleSharedCommand(command, alt); break;
    }
    Bin().Menu().SetItemText(9, ShowNamesText(Bin().ShowsNames()));
}
