// The animation control panel's five preset menus: save, apply, rename and delete the
// presets of one kind, through the track manager.

#include "ui/panels/DravAnimControlPanel.h"

#include "app/TolbraneApp.h"
#include "managers/DravTrackManager.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvEvent.h"
#include "toolkit/controls/qvMenu.h"
#include "foundation/AttentionMessage.h"
#include "ui/dialogs/InputPrompts.h"

#include <algorithm>

namespace {
// Menu values hold a command and a position at once: a base plus the index into presetNames.
// 16002, for example, renames the third name. The apply and rename ranges have room for 1000 names
// before the next base starts, and Save, a single value, lies below them.
constexpr int32_t kSave = 10334;
constexpr int32_t kApply = 15000;
constexpr int32_t kRename = 16000;
constexpr int32_t kDelete = 17000;
// Used with fragmentation presets: 20003 less 5000 is 15003, which applies the fourth name but
// skips the panel refresh.
constexpr int32_t kApplyQuietly = 20000;
/// Preset names longer than this are cut where the prompt takes them.
constexpr size_t kMaxPresetName = 255;

using Kind = DravTrackManager::PresetKind;
// The order is shared with kDefaultNames, presetMenus, presetNames and the indexes 0 to 4 passed
// by the handlers at the end, so a kind added or moved here has to change in those places too.
constexpr Kind kKinds[] = {Kind::Pose, Kind::PoseAction, Kind::Transition, Kind::PathAction, Kind::Fragmentation};
constexpr const char* kDefaultNames[] = {"Pose Preset", "Pose Action Preset", "Transition Preset",
                                         "Path Action Preset", "Fragmentation Preset"};
}  // namespace

static DravTrackManager* Tracks() {
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetTrackManager() : nullptr;
}

// Refills the menus and presetNames together, since an item's value is an index into that list. It
// runs again after a save, rename or delete, so that later picks decode against the names on show.
void DravAnimControlPanel::RebuildPresetMenus() {
    DravTrackManager* tracks = Tracks();
    for (int32_t k = 0; k < 5; ++k) {
        qvMenu* menu = presetMenus[k];
        if (menu == nullptr) continue;
        presetNames[k] = tracks != nullptr ? tracks->ListSegmentPresets(kKinds[k]) : std::vector<std::string>{};
        menu->Clear();
        menu->AddItem("Save Preset...", kSave);
        // The submenus are filled before they are attached. release() then ends the unique_ptr's
        // ownership, so neither may be used through it afterwards.
        auto rename = std::make_unique<qvMenu>(qvRect(-100, -100, 43, -82), menu->GetParent(), -1);
        auto remove = std::make_unique<qvMenu>(qvRect(-100, -100, 43, -82), menu->GetParent(), -1);
        for (size_t i = 0; i < presetNames[k].size(); ++i) {
            const char* name = presetNames[k][i].c_str();
            rename->AddItem(name, kRename + int32_t(i));
            remove->AddItem(name, kDelete + int32_t(i));
        }
        menu->AddSubMenu("Rename Preset...", rename.release());
        menu->AddSubMenu("Delete Preset", remove.release());
        menu->AddSeparator();
        for (size_t i = 0; i < presetNames[k].size(); ++i) menu->AddItem(presetNames[k][i].c_str(), kApply + int32_t(i));
    }
    if (presetMenus[0] != nullptr) {
        presetMenus[0]->SetToolTip("Presets for individual object Poses", true);
        presetMenus[0]->SetHelpText(
            "Select a pose (dark blue bar in the timeline),\rthen choose a preset from the menu, or save\ryour own pose "
            "presets to use over and over.",
            true);
    }
}

// Changes name when the prompt is accepted; otherwise it returns false and leaves name as it was.
// Cutting at 255 leaves one byte of the 256 byte buffer for the terminating zero.
bool DravAnimControlPanel::AskForPresetName(std::string& name) {
    char answer[256] = {};
    if (!AskForText(dynamic_cast<qvTabbedWindow*>(GetTopWindow()), "", "Enter Preset Name:", -1,
                    name.substr(0, kMaxPresetName).c_str(), answer))
        return false;
    name = std::string(answer).substr(0, kMaxPresetName);
    return true;
}

// A typed name becomes a file name in the preset folder: one that would name another
// folder or file is refused, saying why.
static bool IsUsableName(const std::string& name) {
    if (DravTrackManager::IsPresetName(name.c_str())) return true;
    ShowAttentionMessage("\rA preset name cannot contain \"/\", \"\\\" or \":\", nor be \".\" or \"..\".");
    return false;
}

// A name already listed must be answered Yes to be replaced; a suppressed alert refuses.
static bool MayReplace(const std::vector<std::string>& names, const std::string& name, qvWindow* owner) {
    if (std::find(names.begin(), names.end(), name) == names.end()) return true;
    return ShowAlert(owner, "A preset with this name already exists. Replace?", "Yes", "No", nullptr, 0, "") == 1;
}

// Decodes one menu choice for the kind at index k. Save is settled first, then the value is split
// into command and index. The result is false on each path, whether or not a preset was touched.
bool DravAnimControlPanel::HandlePresetMenu(int32_t k, qvEvent& event) {
    DravTrackManager* tracks = Tracks();
    if (tracks == nullptr || event.value == kPress) return false;
    const Kind kind = kKinds[k];
    int32_t value = event.value;
    bool refresh = true;
    if (kind == Kind::Fragmentation && value >= kApplyQuietly) {
        value -= 5000;
        refresh = false;
    }
    // Stays -1 when there is no primary row. Saving and applying need a row; renaming and deleting
    // do not.
    int32_t row = -1;
    PrimaryRow(&row, nullptr);
    // A copy, because name below refers into it and RebuildPresetMenus replaces the member list.
    const std::vector<std::string> names = presetNames[k];
    if (value == kSave) {
        std::string name = kDefaultNames[k];
        if (!AskForPresetName(name) || !IsUsableName(name)) return false;
        if (!MayReplace(names, name, GetTopWindow())) return false;
        if (row >= 0) tracks->SaveSegmentPreset(kind, row, name.c_str());
        RebuildPresetMenus();
        return false;
    }
    if (value < kApply) return false;
    // The highest base is tested first, as a delete value is also above the rename and apply
    // bases: 17004 gives index 4 of the delete list.
    const int32_t i = value >= kDelete ? value - kDelete : value >= kRename ? value - kRename : value - kApply;
    if (i < 0 || size_t(i) >= names.size()) return false;
    const std::string& name = names[size_t(i)];
    if (value >= kDelete) {
        tracks->DeletePreset(kind, name.c_str(), true);
        RebuildPresetMenus();
    } else if (value >= kRename) {
        std::string newName = name;
        if (!AskForPresetName(newName) || !IsUsableName(newName)) return false;
        if (!MayReplace(names, newName, GetTopWindow())) return false;
        tracks->RenamePreset(kind, name.c_str(), newName.c_str());
        RebuildPresetMenus();
    } else if (row >= 0) {
        // The panel is refreshed when the track manager returns 0 and the choice was not a quiet
        // one.
        if (tracks->ApplySegmentPreset(kind, row, name.c_str(), refresh) == 0 && refresh) Refresh(0);
    }
    return false;
}

// The number picks the entry of kKinds, so these five must follow its order.
bool DravAnimControlPanel::HandlePosePresetMenu(qvEvent& event) { return HandlePresetMenu(0, event); }
bool DravAnimControlPanel::HandlePoseActionPresetMenu(qvEvent& event) { return HandlePresetMenu(1, event); }
bool DravAnimControlPanel::HandleTransitionPresetMenu(qvEvent& event) { return HandlePresetMenu(2, event); }
bool DravAnimControlPanel::HandlePathActionPresetMenu(qvEvent& event) { return HandlePresetMenu(3, event); }
bool DravAnimControlPanel::HandleFragmentationPresetMenu(qvEvent& event) { return HandlePresetMenu(4, event); }
