#include "ui/panels/DravObjectStylePanel.h"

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

static StyleList* ObjectStyleList() {
    TolbraneApp* app = GetApp();
    return app != nullptr && app->GetObjectStyleManager() != nullptr ? &app->GetObjectStyleManager()->Styles()
                                                                     : nullptr;
}

static DravObjectManager* Objects() { return GetApp() != nullptr ? GetApp()->GetObjectManager() : nullptr; }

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

DravObjectStylePanel::DravObjectStylePanel(const qvRect& frame, qvWindow* parentWindow)
    : qvPanelChild(frame, parentWindow, "DravObjectStylePanel") {
    Create();
    SetPanelToolTip("Object Styles are combinations of materials\rand object controls used to create templates");
    SetPanelHelpText(
        "To apply swatches, drag them\rfrom the bin and drop them onto\robjects in the 3D Preview window.\r\rSave "
        "your own Object Styles by\rapplying materials, splits and Object\rControl settings to an object, "
        "then\rselecting the object and using the\rSave Object Style command.");
    bin = std::make_unique<SwatchBin>(*this, kObjectStyleBin, ObjectStyleList);
    qvMenu& menu = bin->Menu();
    menu.AddItem("Save Object Style", kSaveStyle);
    menu.AddItem("Apply Object Style", kApplyStyle);
    menu.AddItem("Unlink Object Style", kUnlinkStyle);
    menu.AddItem("Remove Object Style", kRemoveStyle);
    menu.AddSeparator();
    menu.AddItem("Duplicate Object Style", kDuplicate);
    menu.AddItem("Select All Unused", kSelectUnused);
    menu.AddItem("Delete Selected Object Styles", kDeleteSelected);
    menu.AddSeparator();
    menu.AddItem(ShowNamesText(false), kShowNames);
    menu.AddItem("Clear Bin", kClearBin);
    menu.SetToolTip("These commands work on selected\rswatches in the Object Styles Bin", false);
    if (!IsHidden()) bin->LayOut(false, false);
}

DravObjectStylePanel::~DravObjectStylePanel() { bin.reset(); }

bool DravObjectStylePanel::OnSize(qvEvent&) {
    bin->LayOut(true, false);
    return true;
}

bool DravObjectStylePanel::OnWheel(float, float dy) {
    bin->Wheel(dy);
    return true;
}

bool DravObjectStylePanel::OnKeyDown(qvEvent& event) {
    bin->PostDeleteOnKey(event, kDeleteSelected);
    return false;
}

void DravObjectStylePanel::RebuildFromScene(int32_t) {
    bin->DropSwatchControls();
    Refresh(0);
}

void DravObjectStylePanel::Refresh(int32_t mode) { bin->LayOut(true, mode == 1); }

void DravObjectStylePanel::RedrawSwatches() { bin->RedrawSwatches(false); }

void DravObjectStylePanel::SaveUIState(qvUIState* state) { bin->SaveState(state); }

void DravObjectStylePanel::RestoreUIState(qvUIState* state) {
    bin->RestoreState(state);
    bin->Menu().SetItemText(9, ShowNamesText(bin->ShowsNames()));
}

bool DravObjectStylePanel::HandleEvent(qvEvent& event) {
    StyleList* list = ObjectStyleList();
    const int32_t id = event.id;
    if (list == nullptr) return false;
    if (id == kPaneId) {
        if (event.value == 0) {
            DeselectAllStyles(*list);
        } else {
            MoveSelectedToEnd(SwatchKind::ObjectStyle, *list);
        }
        bin->LayOut(true, false);
    } else if (id == kDeleteButtonId) {
        PostNotify(SwatchBin::kMenuId, kDeleteSelected, qvEvent::kOther);
    } else if (id == SwatchBin::kMenuId) {
        HandleBinCommand(event.value, event.shift, event.alt, event.control);
        bin->Menu().SetItemText(9, ShowNamesText(bin->ShowsNames()));
    } else if (id == SwatchBin::kScrollId) {
        bin->Scroll(event);
    } else if (const int32_t swatch = bin->SwatchIndexOfId(id); swatch >= 0) {
        bin->ClickSelect(swatch, event.shift);
        RedrawSwatches();
    } else if (const int32_t name = bin->NameIndexOfId(id); name >= 0) {
        bin->ClickSelect(name, event.shift);
        EditName(name);
        WriteBinIndex(SwatchKind::ObjectStyle, nullptr, true);
    } else if (const int32_t description = bin->DescriptionIndexOfId(id); description >= 0) {
        bin->ClickSelect(description, event.shift);
        EditDescription(description);
        WriteBinIndex(SwatchKind::ObjectStyle, nullptr, true);
    }
    return false;
}

void DravObjectStylePanel::EditName(int32_t index) {
    qvEditField* field = bin->NameField(index);
    DravSwatchControl* swatch = bin->Swatch(index);
    DravStyle* style = swatch != nullptr ? swatch->HeldStyle() : nullptr;
    if (field == nullptr || style == nullptr) return;
    // The whole text is handed over (names hold up to 255 characters).
    char name[DravStyle::kNameSize];
    std::snprintf(name, sizeof name, "%s", field->GetText().c_str());
    if (name[0] == '\0' || std::strcmp(name, style->GetName()) == 0) return;
    if (!ValidateNewName(name, SwatchKind::ObjectStyle)) return;
    const std::string oldName = style->GetName();
    if (!style->Rename(name)) return;
    if (GetApp() != nullptr && GetApp()->GetSceneManager() != nullptr)
        GetApp()->GetSceneManager()->RenameSwatchFile(SwatchKind::ObjectStyle, oldName.c_str(), style->GetName());
    field->SetText(style->GetName());
    swatch->UpdateToolTip();
    WriteBinIndex(SwatchKind::ObjectStyle, nullptr, true);
}

void DravObjectStylePanel::EditDescription(int32_t index) {
    qvEditField* field = bin->DescriptionField(index);
    DravSwatchControl* swatch = bin->Swatch(index);
    auto* style = swatch != nullptr ? dynamic_cast<DravObjectStyle*>(swatch->HeldStyle()) : nullptr;
    if (field == nullptr || style == nullptr) return;
    char text[DravObjectStyle::kDescriptionSize];
    std::snprintf(text, sizeof text, "%s", field->GetText().c_str());
    if (std::strcmp(text, style->Description()) == 0) return;
    style->SetDescription(text);
    WriteBinIndex(SwatchKind::ObjectStyle, style, false);
}

void DravObjectStylePanel::RenderAndSave(DravStyle& style) {
    style.RenderThumbnail(kThumbnailWidth, kThumbnailHeight);
    WriteBinIndex(SwatchKind::ObjectStyle, &style, false);
}

void DravObjectStylePanel::RefreshSwatchControls(DravStyle* style) {
    for (int32_t i = 0; i < bin->SwatchCount(); ++i) {
        DravSwatchControl* swatch = bin->Swatch(i);
        if (style != nullptr && swatch->HeldStyle() != style) continue;
        swatch->Redraw();
        if (qvEditField* name = bin->NameField(i)) name->Redraw();
        if (qvEditField* description = bin->DescriptionField(i)) description->Redraw();
        if (style != nullptr) return;
    }
}

void DravObjectStylePanel::UpdateSwatchOfStyledObject(ObjectXStyle* styled) {
    for (int32_t i = 0; styled != nullptr && i < bin->SwatchCount(); ++i) {
        auto* style = dynamic_cast<DravObjectStyle*>(bin->Swatch(i)->HeldStyle());
        if (style == nullptr || style->GetStyledObject() != styled) continue;
        RenderAndSave(*style);
        bin->Swatch(i)->Redraw();
        return;
    }
}

void DravObjectStylePanel::UpdateSwatchesUsingMaterial(MaterialX* material) {
    for (int32_t i = 0; material != nullptr && i < bin->SwatchCount(); ++i) {
        auto* style = dynamic_cast<DravObjectStyle*>(bin->Swatch(i)->HeldStyle());
        ObjectXStyle* styled = style != nullptr ? style->GetStyledObject() : nullptr;
        if (styled == nullptr) continue;
        for (int32_t part = 0; part < 6; ++part) {
            MaterialStack* stack = styled->MaterialStackAt(part, true);
            if (stack == nullptr || !stack->UsesMaterial(material)) continue;
            RenderAndSave(*style);
            bin->Swatch(i)->Redraw();
            break;
        }
    }
}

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
    if (auto* existing = dynamic_cast<DravObjectStyle*>(list->FindByName(member->GetName()))) {
        existing->SetNeedsUpdate(false);
        RenderAndSave(*existing);
        RefreshSwatchControls(existing);
        return;
    }
    char name[DravStyle::kNameSize];
    MakeUniqueMemberName(*scene, "Object Style", name, nullptr);
    for (;;) {
        std::string answer;
        if (!GetUIServices().AskText(nullptr, "Object Style Name", "Enter Object Style Name:", name, answer)) return;
        std::snprintf(name, sizeof name, "%s", answer.c_str());
        if (ValidateNewName(name, SwatchKind::ObjectStyle)) break;
    }
    auto* style = new DravObjectStyle(scene, *member, 1, !control);
    style->Rename(name);
    list->AddAt(style, -2, -2);
    list->SelectOnly(style);
    bin->LayOut(true, false);
    WriteBinIndex(SwatchKind::ObjectStyle, style, false);
}

void DravObjectStylePanel::HandleBinCommand(int32_t command, bool shift, bool alt, bool control) {
    StyleList* list = ObjectStyleList();
    DravObjectManager* objects = Objects();
    if (list == nullptr) return;
    switch (command) {
        case kShowNames:
            bin->SetShowsNames(!bin->ShowsNames());
            bin->LayOut(true, false);
            break;
        case kSaveStyle: SaveObjectStyle(control); break;
        case kApplyStyle: {
            auto* style = dynamic_cast<DravObjectStyle*>(list->FirstSelected());
            if (style == nullptr || style->GetStyledObject() == nullptr || objects == nullptr) {
                ShowAttentionMessage(
                    "\rThis object does not contain an Object Style. Select a Vector Object or 3D Text and try again.");
                break;
            }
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
        case kDuplicate:
            DuplicateSelectedStyles(SwatchKind::ObjectStyle, *list);
            bin->LayOut(true, false);
            break;
        case kSelectUnused:
            if (shift && AskYes(nullptr, "\rRebuild all Object Style swatches?")) {
                BusyCursor cursor;
                for (int32_t i = 0; i < bin->SwatchCount(); ++i) {
                    cursor.Step();
                    if (DravStyle* style = bin->Swatch(i)->HeldStyle())
                        style->RenderThumbnail(64, 73);  // the library's own size
                }
                WriteBinIndex(SwatchKind::ObjectStyle, nullptr, false);
                bin->LayOut(true, false);
                break;
            }
            list->SelectAllUnused();
            RedrawSwatches();
            break;
        case kDeleteSelected:
            if (list->FirstSelected() == nullptr || !ConfirmSwatchDeletion(GetNativeHandle())) break;
            DeleteSwatchesOfKind(SwatchKind::ObjectStyle, true);
            Refresh(0);
            break;
        case kClearBin:
            if (!ConfirmSwatchDeletion(GetNativeHandle())) break;
            DeleteSwatchesOfKind(SwatchKind::ObjectStyle, false);
            Refresh(0);
            if (alt) {
                for (SwatchKind kind : {SwatchKind::Material, SwatchKind::Light, SwatchKind::LightingStyle})
                    DeleteSwatchesOfKind(kind, false);
                for (int32_t panel : {8, 10, 11}) RefreshOpenPanel(panel, 0);
            }
            break;
        default: break;
    }
}
