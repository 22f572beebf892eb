// The timeline panel's animation preset menus: the object presets of the library's category
// folders and the camera presets of its camera folder, applied, appended, saved, renamed and
// deleted, and the "TRY" buttons that apply them one after another in a shuffled order.
#include "ui/panels/DravAnimTimelinePanel.h"

#include "ui/panels/internal/PanelServices.h"

#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravTrackControl.h"
#include "ui/controls/DravTrackSegmentControl.h"
#include "app/TolbraneApp.h"
#include "anim/AnimGlobals.h"
#include "anim/AnimPose.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "effects/FragmentationParams.h"
#include "managers/DravObjectManager.h"
#include "managers/DravPrefs.h"
#include "managers/DravTrackManager.h"
#include "managers/TrackStepMembers.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvEvent.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvTimeline.h"
#include "foundation/AttentionMessage.h"
#include "foundation/RandomUnit.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <system_error>

using namespace panels::detail;
namespace fs = std::filesystem;

static constexpr const char* kSelectObjectTrack = "\rPlease select an object track first.";
static constexpr const char* kReplaceQuestion = "\rA preset with this name already exists. Replace?";
// The wording repeats the limits that IsUsablePresetName tests, so a change to one belongs in the
// other too.
static constexpr const char* kBadNameMessage =
    "\rThat name cannot be used for a preset.\r\rUse at most 63 characters, without \"/\", \"\\\" or \":\".";
// The camera presets live in a folder of their own beside the object categories.
static constexpr const char* kCameraFolder = "Camera Animations";

// Answers true for result 1, the first button, and takes every other result as a no. Callers
// therefore leave the file or the pose alone unless Yes was picked.
static bool AskYes(qvWindow* owner, const char* question) {
    return ShowAlert(owner, question, "Yes", "No", nullptr, 0, kAttentionCaption) == 1;
}

// Comes back empty when there is no application or no preferences object. The menu rebuild, saving
// and category making test for that before they touch the disk.
static fs::path LibraryRoot() {
    TolbraneApp* app = GetApp();
    const DravPrefs* prefs = app != nullptr ? app->GetPrefs() : nullptr;
    if (prefs == nullptr) return {};
    char root[DravPrefs::kRecentPathSize] = "";
    prefs->GetAnimatorPresetPath(nullptr, nullptr, root);
    return fs::path(root);
}

// These folders lie in the same root as the object categories but belong to the presets of single
// segments, so RebuildPresetMenus leaves them out. The whole name must match, including upper and
// lower case.
static bool IsSegmentPresetFolder(const std::string& name) {
    for (auto kind : {DravTrackManager::PresetKind::Pose, DravTrackManager::PresetKind::PoseAction,
                      DravTrackManager::PresetKind::Transition, DravTrackManager::PresetKind::PathAction,
                      DravTrackManager::PresetKind::Fragmentation})
        if (name == DravTrackManager::PresetFolderName(kind)) return true;
    return false;
}

// Lists the plain names in one folder, either its folders or its regular files, without those that
// start with a dot. A folder that cannot be opened gives an empty list, because the iterator
// reports through the error code and the loop then has nothing to visit.
static std::vector<std::string> SortedEntries(const fs::path& folder, bool directories) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        if (directories ? entry.is_directory(error) : entry.is_regular_file(error)) names.push_back(name);
    }
    // A directory is read in no promised order. Menu values are positions in this list, so sorting
    // keeps them the same from one rebuild to the next as long as the files stay the same.
    std::sort(names.begin(), names.end());
    return names;
}

bool DravAnimTimelinePanel::IsUsablePresetName(const std::string& name) {
    // "." and ".." hold none of the characters refused below, yet they name folders rather than a
    // new file, so they are refused by themselves. The length counts bytes, not letters.
    if (name.empty() || name.size() > kMaxPresetNameLength || name == "." || name == "..") return false;
    return name.find_first_of("/\\:") == std::string::npos;
}

// Turns a menu index into a file path. Object names already carry their category, so "Walks/Slow"
// is joined straight to the root, while camera names are bare and need the camera folder in
// between. An index outside the list gives an empty string, which callers take as nothing to do.
std::string DravAnimTimelinePanel::PresetPath(bool isCamera, int32_t index) const {
    const std::vector<std::string>& names = PresetNames(isCamera);
    if (index < 0 || index >= int32_t(names.size())) return {};
    const fs::path root = LibraryRoot();
    return (isCamera ? root / kCameraFolder / names[size_t(index)] : root / names[size_t(index)]).string();
}

// ---- Menus --------------------------------------------------------------------------------

void DravAnimTimelinePanel::UpdateTryOrder(std::vector<int32_t>& order, int32_t& index, int32_t count) {
    // The order holds positions in the preset list, not names. An empty one is filled and shuffled
    // from scratch; one in use is only adjusted, so that a save or a delete does not restart the
    // round.
    if (order.empty()) {
        // The result is dropped, so the call matters for its effect on the generator alone. The
        // mask keeps the tick count within 31 bits, so that negating it cannot overflow.
        RandomUnit(-int32_t(GetTickCount() & 0x7FFFFFFF));
        for (int32_t i = 0; i < count; ++i) order.push_back(i);
        // Every place takes ten turns at being swapped with a drawn one: with four presets j runs
        // from 0 to 39 and j % count goes round the places. A draw of count or more is passed over
        // without a swap, which keeps r inside the order.
        for (int32_t j = 0; count > 1 && j < 10 * count; ++j) {
            const auto r = int32_t(RandomUnit(0) * (count + 1));
            if (r < count) std::swap(order[size_t(j % count)], order[size_t(r)]);
        }
        index = 0;
        return;
    }
    // New positions go to the end, behind the shuffled ones: {2, 0, 1} with a count of 4 becomes
    // {2, 0, 1, 3}.
    for (int32_t i = 0; i < count; ++i)
        if (std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
    // Walking from the back means that an erase shifts only entries already looked at. The index
    // moves down with the entry it points to: with {3, 0, 2, 1}, index 2 and a count of 3, the 3
    // goes, the index becomes 1 and still points to preset 2.
    for (size_t i = order.size(); i-- > 0;) {
        if (order[i] < count) continue;
        order.erase(order.begin() + std::ptrdiff_t(i));
        if (index > int32_t(i)) --index;
    }
    // The inner max keeps the upper bound at 0 for an empty order, since std::clamp needs a lower
    // bound that is not above the upper one.
    index = std::clamp(index, 0, std::max(0, int32_t(order.size()) - 1));
}

// Adds one entry per preset to the menu itself and to the rename, delete and append submenus.
// RebuildPresetMenus has to read the name lists and make those submenus first. Each value is a
// command's base plus the list index, which HandlePresetMenu takes apart again.
void DravAnimTimelinePanel::FillPresetMenu(qvMenu& menu, bool isCamera) {
    const std::vector<std::string>& names = PresetNames(isCamera);
    const std::string& lastText = isCamera ? lastCameraPresetText : lastObjectPresetText;
    const std::string& lastName = isCamera ? lastCameraPreset : lastObjectPreset;
    // The preset applied last is offered again at the top, with the same value as its normal
    // entry. It is looked up by name, so it drops out once its file has been renamed or deleted.
    if (!lastText.empty())
        if (auto it = std::find(names.begin(), names.end(), lastName); it != names.end()) {
            menu.AddItem(lastText.c_str(), kApplyPreset + int32_t(it - names.begin()));
            menu.AddSeparator();
        }
    qvMenu* rename = isCamera ? cameraRenameMenu : objectRenameMenu;
    qvMenu* remove = isCamera ? cameraDeleteMenu : objectDeleteMenu;
    qvMenu* append = isCamera ? cameraAppendMenu : objectAppendMenu;
    for (size_t i = 0; i < names.size(); ++i) {
        const auto index = int32_t(i);
        menu.AddItem(names[i].c_str(), kApplyPreset + index);
        rename->AddItem(names[i].c_str(), kRenamePreset + index);
        remove->AddItem(names[i].c_str(), kDeletePreset + index);
        append->AddItem(names[i].c_str(), kAppendPreset + index);
    }
}

// Reads the library folders again and builds both menus from them. Saving, renaming, deleting and
// making a category end here, because menu values are indexes into these lists and go stale when
// the files change. The lists must be complete before the menus and TRY orders are derived from
// them.
void DravAnimTimelinePanel::RebuildPresetMenus() {
    const fs::path root = LibraryRoot();
    presetCategories.clear();
    objectPresetNames.clear();
    cameraPresetNames.clear();
    // Without a library root the lists stay empty, but the menus are still built with their fixed
    // commands.
    if (!root.empty()) {
        for (const std::string& folder : SortedEntries(root, true)) {
            // What remains is the object categories. The camera folder is read separately below,
            // and its presets are listed without a folder prefix.
            if (folder == kCameraFolder || IsSegmentPresetFolder(folder)) continue;
            presetCategories.push_back(folder);
            for (const std::string& file : SortedEntries(root / folder, false))
                objectPresetNames.push_back(folder + "/" + file);
        }
        cameraPresetNames = SortedEntries(root / kCameraFolder, false);
    }

    objectAnimationsMenu->Clear();
    objectAnimationsMenu->AddItem(UiText(304, "Add Object Pose"), kAddPoseId);
    objectAnimationsMenu->AddItem(UiText(307, "Set As Starting Position"), kSetStartId);
    objectAnimationsMenu->AddItem(UiText(308, "Reverse Arch Direction"), kReverseArchId);
    objectAnimationsMenu->AddSeparator();
    // The base value itself makes a new category, and the existing ones count up from 1. The third
    // category has kSaveIntoCategory + 3, and SavePresetInto gets 3 and uses presetCategories[2].
    objectSaveIntoMenu = AddSubMenu(*objectAnimationsMenu, "Save Preset Into...");
    objectSaveIntoMenu->AddItem("New Preset Category...", kSaveIntoCategory);
    for (size_t k = 0; k < presetCategories.size(); ++k)
        objectSaveIntoMenu->AddItem(presetCategories[k].c_str(), kSaveIntoCategory + 1 + int32_t(k));
    objectRenameMenu = AddSubMenu(*objectAnimationsMenu, UiText(340, "Rename Preset..."));
    objectDeleteMenu = AddSubMenu(*objectAnimationsMenu, UiText(341, "Delete Preset"));
    objectAppendMenu = AddSubMenu(*objectAnimationsMenu, UiText(343, "Append Preset"));
    objectAnimationsMenu->AddSeparator();
    FillPresetMenu(*objectAnimationsMenu, false);
    UpdateTryOrder(objectTryOrder, objectTryIndex, int32_t(objectPresetNames.size()));

    cameraAnimationsMenu->Clear();
    cameraAnimationsMenu->AddItem(UiText(306, "Add Camera Pose"), kAddPoseId);
    cameraAnimationsMenu->AddSeparator();
    // Camera presets share one folder, so saving is a plain command here instead of a submenu of
    // categories.
    cameraAnimationsMenu->AddItem(UiText(339, "Save Preset..."), kSavePreset);
    cameraRenameMenu = AddSubMenu(*cameraAnimationsMenu, UiText(340, "Rename Preset..."));
    cameraDeleteMenu = AddSubMenu(*cameraAnimationsMenu, UiText(341, "Delete Preset"));
    cameraAppendMenu = AddSubMenu(*cameraAnimationsMenu, UiText(343, "Append Preset"));
    cameraAnimationsMenu->AddSeparator();
    FillPresetMenu(*cameraAnimationsMenu, true);
    UpdateTryOrder(cameraTryOrder, cameraTryIndex, int32_t(cameraPresetNames.size()));
}

// ---- Commands -----------------------------------------------------------------------------

int32_t DravAnimTimelinePanel::ChoosePresetRow(bool isCamera, bool addCameraTrack) {
    DravTrackManager* tracks = Tracks();
    if (tracks == nullptr || multiTrack == nullptr) return -1;
    const int32_t wanted = isCamera ? DravTrackManager::kCameraTrack : DravTrackManager::kObjectTrack;
    // The first selected row is taken if its track is of the wanted kind; a selected row of the
    // other kind counts as no selection.
    int32_t row = tracks->FirstRowWithSelection(true);
    if (row >= 0 && tracks->GetTrack(row)->GetTrackType() != wanted) row = -1;
    // A camera command can do without a selection, because the camera track is looked for in row
    // 0. If it is not there, it is made when the caller allows it, and otherwise the command ends
    // without a message.
    if (row < 0 && isCamera) {
        if (multiTrack->RowCount() == 0 || tracks->GetTrack(0)->GetTrackType() != DravTrackManager::kCameraTrack) {
            if (!addCameraTrack) return -1;
            HandleTrackCommand(kAddCameraTrack);
        }
        // Asked again after the command that adds the track, so that a track that was not made
        // gives -1 instead of the wrong row.
        row = tracks->GetCameraTrack() != nullptr ? 0 : -1;
    }
    if (row < 0) {
        if (!isCamera) ShowAttentionMessage(kSelectObjectTrack);
        return -1;
    }
    // A row that already has something selected keeps that selection; only one without any is
    // selected as a whole.
    if (DravTrackControl* control = tracks->TrackControlAt(row); control != nullptr && !control->HasSelection())
        tracks->SelectTrackRow(control, false, false);
    return row;
}

void DravAnimTimelinePanel::HandlePresetMenu(qvEvent& event, bool isCamera) {
    DravTrackManager* tracks = Tracks();
    const int32_t value = event.value;
    // Drops the notice sent before the value changes and events that carry no value, so that
    // playback is not stopped for them.
    if (tracks == nullptr || value == qvControl::kBeforeChangeValue || value == qvEvent::kNoValue) return;
    StopPlayback();
    if (value == kAddPoseId) {
        if (ChoosePresetRow(isCamera, true) >= 0) PostNotify(kAddPoseId, 0, qvEvent::kOther);
        tracks->SelectRowsOfSelectedObjects();
    } else if (value == kSetStartId || value == kReverseArchId) {
        if (ChoosePresetRow(isCamera, true) >= 0) PostNotify(value, 0, qvEvent::kOther);
    } else if (value == kSavePreset) {
        // This value is offered by the camera menu, where the category number plays no part.
        // Object presets are saved through the category values below.
        SavePresetInto(true, 0);
    } else if (value == kSaveIntoCategory) {
        NewPresetCategory();
    } else if (value > kSaveIntoCategory && value < kSaveIntoCategory + 1000) {
        // Each of these groups spans a thousand values from its base. The difference is the
        // preset's index or, for categories, the number counted from 1.
        SavePresetInto(false, value - kSaveIntoCategory);
    } else if (value >= kApplyPreset && value < kApplyPreset + 1000) {
        ApplyPreset(isCamera, value - kApplyPreset);
    } else if (value >= kRenamePreset && value < kRenamePreset + 1000) {
        RenamePreset(isCamera, value - kRenamePreset);
    } else if (value >= kDeletePreset && value < kDeletePreset + 1000) {
        DeletePreset(isCamera, value - kDeletePreset);
    } else if (value >= kAppendPreset && value < kAppendPreset + 1000) {
        AppendPreset(isCamera, value - kAppendPreset);
    }
    // Runs after refused and cancelled commands as well, since the branches above return here
    // whatever came of them.
    tracks->FixSegmentGaps();
    tracks->RefreshTrackControl(nullptr);
}

// The name typed for a preset or category, or empty when the prompt was cancelled or the name
// cannot name a file (the person is told).
static std::string AskName(qvTabbedWindow* owner, const char* caption, const char* prompt, const std::string& initial) {
    qvInputDialog dialog(1084, owner, prompt, 1004, 1003, initial.c_str(), caption);
    char text[qvInputDialog::kTextSize] = "";
    if (dialog.AskText(text) != 0 || text[0] == '\0') return {};
    if (!DravAnimTimelinePanel::IsUsablePresetName(text)) {
        ShowAttentionMessage(kBadNameMessage);
        return {};
    }
    return text;
}

// Writes the selected animation to a preset file. The category counts from 1 and is ignored for
// the camera. The name is asked first, then the row is settled and the replace question asked, so
// that a cancel at any of these points leaves existing presets untouched.
void DravAnimTimelinePanel::SavePresetInto(bool isCamera, int32_t category) {
    DravTrackManager* tracks = Tracks();
    const fs::path root = LibraryRoot();
    if (tracks == nullptr || root.empty()) return;
    if (!isCamera && (category < 1 || category > int32_t(presetCategories.size()))) return;
    const std::string name =
        AskName(this, "Save Preset", "Enter Preset Name:", isCamera ? "Camera Preset" : "Object Preset");
    if (name.empty()) return;
    // Saving leaves the scene as it is: without a camera track, the preset holds the camera
    // where it stands, written from a track made for the moment and taken away again.
    const bool aside = isCamera && tracks->GetCameraTrack() == nullptr;
    // The save call below is given a path and no row, so the row is chosen and selected
    // beforehand. With no object track to choose, nothing is written.
    if (!aside && ChoosePresetRow(isCamera, true) < 0) return;
    const fs::path folder = isCamera ? root / kCameraFolder : root / presetCategories[size_t(category - 1)];
    std::error_code error;
    // Makes the camera folder the first time it is needed; a folder that exists already is no
    // error.
    fs::create_directories(folder, error);
    const fs::path path = folder / name;
    if (fs::exists(path, error) && !AskYes(this, kReplaceQuestion)) return;
    if (aside)
        SaveCameraPresetAside(path.string());
    else
        tracks->SaveAnimationPreset(path.string().c_str());
    RebuildPresetMenus();
}

// Records an undo step, lets ChoosePresetRow make a camera track, saves from it and undoes the
// step. It expects a scene without a camera track, which SavePresetInto has checked.
void DravAnimTimelinePanel::SaveCameraPresetAside(const std::string& path) {
    DravTrackManager* tracks = Tracks();
    SceneX* scene = CurrentScene();
    if (tracks == nullptr || scene == nullptr) return;
    UndoHistory& history = scene->GetUndoHistory();
    // A history that keeps no steps (the person's setting) keeps this one for the moment.
    const int32_t limit = history.Limit();
    if (limit <= 0) history.Resize(1);
    // The top must rise by exactly one, say from 4 to 5. Otherwise the undo further down could
    // take back an earlier step of the person's instead of this one.
    const int32_t top = history.Top();
    // The step that takes the track away again; without it the scene would keep the track.
    if (!RecordUndoForTrackMaking(*tracks, nullptr) || history.Top() != top + 1) {
        history.Resize(limit);
        ShowAttentionMessage("\rThe preset could not be saved.");
        return;
    }
    // Read before the track is made, so that the panel can return to the same frame after the
    // undo.
    const int32_t frame = multiTrack != nullptr ? multiTrack->Ruler()->GetCurrentFrame() : tracks->GetFrameStart();
    if (ChoosePresetRow(true, true) >= 0) tracks->SaveAnimationPreset(path.c_str());
    // Runs even when no row was found and nothing was saved, because the step has been recorded by
    // then.
    TakeBackTrackStep(frame);
    // The step and its inverse leave the lists: recording it emptied the redo list already.
    history.ClearRedo();
    // The person's limit comes back last: set to zero any earlier, the history would not keep the
    // step that the undo needs.
    history.Resize(limit);
}

// Undoes the latest step and brings the panel back in line with the scene: first the manager's
// tracks, then the rows that show them, then the frame. The latest step must be the one recorded
// for the preset command, as in the two callers.
void DravAnimTimelinePanel::TakeBackTrackStep(int32_t frame) {
    DravTrackManager* tracks = Tracks();
    SceneX* scene = CurrentScene();
    if (tracks == nullptr || scene == nullptr) return;
    scene->GetUndoHistory().Undo(*scene);
    tracks->RebuildTracks();
    RebuildTrackRows();
    GoToFrame(frame, true);
}

void DravAnimTimelinePanel::NewPresetCategory() {
    const fs::path root = LibraryRoot();
    if (root.empty()) return;
    const std::string name = AskName(this, "New Preset Category", "Enter Category Name:", "New Preset Category");
    if (name.empty()) return;
    std::error_code error;
    // A category that exists already is left as it is. A new one is empty, so it shows up as a
    // place to save into but adds no presets to the menus.
    fs::create_directories(root / name, error);
    RebuildPresetMenus();
}

void DravAnimTimelinePanel::RenamePreset(bool isCamera, int32_t index) {
    const std::string oldPath = PresetPath(isCamera, index);
    if (oldPath.empty()) return;
    const std::string oldName = fs::path(oldPath).filename().string();
    const std::string name = AskName(this, "Save Preset", "Enter Preset Name:", oldName);
    // The same name again leaves the file as it is.
    if (name.empty() || name == oldName) return;
    // Only the last part of the path changes, so a preset stays in its category.
    const fs::path newPath = fs::path(oldPath).parent_path() / name;
    std::error_code error;
    // The question has to come before the rename, which would replace an existing file without
    // asking.
    if (fs::exists(newPath, error) && !AskYes(this, kReplaceQuestion)) return;
    fs::rename(oldPath, newPath, error);
    if (error) ShowAttentionMessage("\rThe preset could not be renamed.");
    RebuildPresetMenus();
}

// The index is turned into a path before the question is asked, and the lists are read again after
// the removal. A file that could not be removed therefore stays in the menus.
void DravAnimTimelinePanel::DeletePreset(bool isCamera, int32_t index) {
    const std::string path = PresetPath(isCamera, index);
    if (path.empty()) return;
    char question[512];
    std::snprintf(question, sizeof question, "Are you sure you want to delete the preset '%s'?\r\rThis cannot be undone.",
                  fs::path(path).filename().string().c_str());
    if (!AskYes(this, question)) return;
    std::error_code error;
    fs::remove(path, error);
    RefreshPanel(3, 0);
    RebuildPresetMenus();
}

// Whether the file starts as an animation preset does; checked before a track's segments are
// replaced, so that an unreadable file leaves the animation alone.
static bool LooksLikeAnimationPreset(const std::string& path) {
    // The width stops the read after 16 characters, so a large file without spaces is not pulled
    // in whole. The complete first word must match, and a file that is missing or empty fails the
    // read and gives false.
    std::ifstream in(path, std::ios::binary);
    std::string word;
    return static_cast<bool>(in >> std::setw(16) >> word) && word == "animVersion";
}

// The objects the track moves at the frame join the list.
static void CollectTrackObjects(const AnimTrack& track, double frame, PointerArray& objects) {
    for (SceneMember* member : track.CollectAssociatedObjects(frame, true)) objects.AppendUnique(member);
}

// Every segment takes the first segment's fragmentation and the listed objects are cut
// again accordingly (or lose their fragments when it is off).
static void RefragmentTrack(AnimTrack& track, PointerArray& objects) {
    // The first segment speaks for the whole track, so a caller changes its settings there and
    // calls this to spread them. The objects are passed in because the caller decides at which
    // frame they are collected.
    if (track.SegmentCount() > 0) track.SetFragmentationParams(track.GetSegment(0)->GetFragmentationParams());
    TolbraneApp* app = GetApp();
    if (app != nullptr && app->GetObjectManager() != nullptr && objects.Count() > 0)
        app->GetObjectManager()->UpdateFragmentedObjects(objects, false);
}

// The track's fragmentation is switched off and its objects lose their fragments, before
// a preset gives the track new segments. The settings it had come back.
static FragmentationParams UnfragmentTrack(AnimTrack& track, double frame) {
    PointerArray objects;
    FragmentationParams before;
    if (track.SegmentCount() > 0) {
        // The copy is taken before the switch goes off, so the returned settings still tell
        // whether the track was fragmented. A track without segments returns default settings.
        before = track.GetSegment(0)->GetFragmentationParams();
        track.GetSegment(0)->GetFragmentationParams().enabled = false;
    }
    CollectTrackObjects(track, frame, objects);
    RefragmentTrack(track, objects);
    return before;
}

// Whether the segment holds its objects away from where they started: a pose with a tweak,
// or one whose Move setting carries them off.
static bool PoseMovesItsObjects(AnimTrackSegment& segment) {
    // A transition is ruled out first, even if it has movement. A segment that is neither moved
    // nor a pose gives false, as does a pose with a move distance of 0.
    if (segment.IsTransition()) return false;
    if (segment.HasMovement()) return true;
    auto* pose = dynamic_cast<AnimPose*>(&segment);
    return pose != nullptr && pose->GetSettings().moveDistance > 0.0;
}

// One step for a preset command, taken before it changes anything: the tracks with their
// nodes and cameras (a camera track the command makes for the preset goes again at Undo,
// and the camera the preset's poses moved comes back) and the work area the preset sets.
// A command that took its step already (TRY, which then applies the preset it drew) takes
// no other.
static void RecordPresetStep(const DravTrackManager& tracks, AnimGlobals* globals) {
    SceneX* scene = tracks.Scene();
    if (scene == nullptr || scene->GetUndoHistory().HasUnsettled()) return;
    RecordUndoForTrackMaking(tracks, globals);
}

// Replaces all segments of the chosen row with those of the preset, sets the work area to them and
// starts playback. The row number is what stays valid throughout; track pointers are fetched again
// after steps that may rebuild the tracks.
void DravAnimTimelinePanel::ApplyPreset(bool isCamera, int32_t index) {
    DravTrackManager* tracks = Tracks();
    SceneX* scene = CurrentScene();
    const std::string path = PresetPath(isCamera, index);
    if (tracks == nullptr || scene == nullptr || path.empty()) return;
    // Remembered before anything can fail, so the menu's quick entry names the preset picked last
    // even if it could not be read.
    const std::vector<std::string>& names = PresetNames(isCamera);
    (isCamera ? lastCameraPresetText : lastObjectPresetText) = names[size_t(index)];
    (isCamera ? lastCameraPreset : lastObjectPreset) = names[size_t(index)];
    // The step also puts back the segments and the work area when the preset fails half-way.
    RecordPresetStep(*tracks, Timing());
    const int32_t row = ChoosePresetRow(isCamera, true);
    if (row < 0) return;
    if (!LooksLikeAnimationPreset(path)) {
        ShowAttentionMessage("\rThe preset could not be read.");
        return;
    }
    AnimTrack* track = tracks->GetTrack(row);
    // A one-pose track whose objects were moved may start the preset where they now stand.
    if (track->SegmentCount() == 1 && PoseMovesItsObjects(*track->GetSegment(0)) &&
        AskYes(this, "\rWould you like to use the current object positions\ras their starting positions for this "
                     "preset?")) {
        // The pose is selected before the command is sent, because the notification carries only
        // the command's number and not the segment it is meant for.
        DravTrackControl* control = tracks->TrackControlAt(row);
        if (DravTrackSegmentControl* pose = control != nullptr ? control->GetSegment(0) : nullptr)
            tracks->SelectSegmentControl(pose, true, false, false);
        PostNotify(kSetStartId, 0, qvEvent::kOther);
        track = tracks->GetTrack(row);
    }
    tracks->SelectTrackRow(tracks->TrackControlAt(row), false, false);
    // Works through the first segment, so it must run while the old segments are still there. The
    // settings it returns are dropped, because a replaced track takes the preset's own;
    // AppendPreset keeps them instead.
    UnfragmentTrack(*track, tracks->GetCurrentFrame());
    tracks->ClearRowRange(tracks->TrackControlAt(row), 0, 1000000);
    // ApplyAnimationPreset is given a path and neither a frame nor a row, so the current frame and
    // the selection are set up first. AppendPreset moves the frame for the same reason.
    GoToFrame(tracks->GetFrameStart(), false);
    tracks->SelectTrackRow(tracks->TrackControlAt(row), false, false);
    // Any result but 0 is a failure. The old segments are cleared by now, so the recorded step is
    // undone to bring them back, and the TRY position stays where it was.
    if (tracks->ApplyAnimationPreset(path.c_str()) != 0) {
        TakeBackTrackStep(tracks->GetFrameStart());
        return;
    }
    RebuildTrackRows();
    track = tracks->GetTrack(row);
    PointerArray moved;
    // Collected anew, since the objects found before belonged to the segments that were replaced.
    CollectTrackObjects(*track, tracks->GetCurrentFrame(), moved);
    RefragmentTrack(*track, moved);
    tracks->SelectAllSegments(-1, false);
    std::vector<int32_t>& order = isCamera ? cameraTryOrder : objectTryOrder;
    int32_t& position = isCamera ? cameraTryIndex : objectTryIndex;
    // Moves on after a pick from the menu as well as after TRY, so the position stands one past
    // the last success. With five presets, 4 wraps to 0.
    if (!order.empty()) position = (position + 1) % int32_t(order.size());
    if (AnimGlobals* globals = Timing()) {
        track = tracks->GetTrack(row);
        const int32_t count = track != nullptr ? track->SegmentCount() : 0;
        tracks->SetVisibleFrameStart(0);
        tracks->SetVisibleFrameEnd(tracks->GetFrameEnd());
        // The work area runs from the start of the first segment to the end of the last: segments
        // 0 to 29 and 30 to 89 give 0 and 89. A track left without segments gets the whole frame
        // range.
        globals->SetWorkFrameStart(count > 0 ? track->GetSegment(0)->GetFrameStart() : tracks->GetFrameStart());
        globals->SetWorkFrameEnd(count > 0 ? track->GetSegment(count - 1)->GetFrameEnd() : tracks->GetFrameEnd());
    }
    RefreshFromScene(false);
    RefreshPanel(3, 0);
    GoToFrame(tracks->GetFrameStart(), true);
    tracks->SelectTrackRow(tracks->TrackControlAt(row), false, false);
    // Set before OnIdle is called directly, so that the request is already in place when it runs.
    playWorkAreaRequested = true;
    OnIdle();
}

// Adds the preset's segments behind those already on the row and leaves the old ones in place.
// Unlike ApplyPreset, it does not touch the work area or the TRY position, and it returns to the
// frame shown before.
void DravAnimTimelinePanel::AppendPreset(bool isCamera, int32_t index) {
    DravTrackManager* tracks = Tracks();
    const std::string path = PresetPath(isCamera, index);
    if (tracks == nullptr || path.empty()) return;
    RecordPresetStep(*tracks, Timing());
    const int32_t row = ChoosePresetRow(isCamera, true);
    if (row < 0) return;
    const int32_t returnFrame = multiTrack->Ruler()->GetCurrentFrame();
    const AnimTrack* track = tracks->GetTrack(row);
    const int32_t count = track->SegmentCount();
    // The frame after the last segment is where the preset begins: a track that ends at 59
    // continues at 60. An empty track begins at the start of the frame range.
    GoToFrame(count > 0 ? track->GetSegment(count - 1)->GetFrameEnd() + 1 : tracks->GetFrameStart(), false);
    const FragmentationParams remembered = UnfragmentTrack(*tracks->GetTrack(row), tracks->GetCurrentFrame());
    tracks->ApplyAnimationPreset(path.c_str());
    RebuildTrackRows();
    // The appended segments keep the fragmentation the track had, unless the preset brings
    // its own.
    AnimTrack& appended = *tracks->GetTrack(row);
    // Segment 0 was switched off by UnfragmentTrack if the track had any segments, so a flag that
    // is on here was set while the preset was applied. This must precede RefragmentTrack, which
    // spreads segment 0's settings over the track.
    if (remembered.enabled && appended.SegmentCount() > 0 && !appended.GetSegment(0)->GetFragmentationParams().enabled)
        appended.SetFragmentationParams(remembered);
    PointerArray moved;
    CollectTrackObjects(appended, tracks->GetCurrentFrame(), moved);
    RefragmentTrack(appended, moved);
    GoToFrame(returnFrame, false);
}

void DravAnimTimelinePanel::TryPreset(bool isCamera, bool stepBack) {
    DravTrackManager* tracks = Tracks();
    if (tracks == nullptr || multiTrack == nullptr) return;
    // The position names the preset to apply next. It is not advanced here: ApplyPreset does that
    // once the preset has been applied.
    const std::vector<int32_t>& order = isCamera ? cameraTryOrder : objectTryOrder;
    int32_t& position = isCamera ? cameraTryIndex : objectTryIndex;
    if (!isCamera) {
        StopPlayback();
        const int32_t rows = multiTrack->RowCount();
        int32_t row = -1;
        // A lone object track, or one right below the camera track, is the obvious target and is
        // used without a selection. Any other layout needs a selected row.
        if (rows == 1 && tracks->GetTrack(0)->GetTrackType() == DravTrackManager::kObjectTrack)
            row = 0;
        else if (rows == 2 && tracks->GetTrack(0)->GetTrackType() == DravTrackManager::kCameraTrack &&
                 tracks->GetTrack(1)->GetTrackType() == DravTrackManager::kObjectTrack)
            row = 1;
        if (row >= 0)
            tracks->SelectTrackRow(tracks->TrackControlAt(row), false, false);
        else
            row = tracks->FirstRowWithSelection(true);
        if (row < 0) {
            ShowAttentionMessage(kSelectObjectTrack);
            return;
        }
        if (order.empty()) {
            ShowAttentionMessage("\rThere are no animation presets.");
            return;
        }
        // The row may come from the selection, which can also be a camera track.
        if (tracks->GetTrack(row)->GetTrackType() != DravTrackManager::kObjectTrack) {
            ShowAttentionMessage("\rPlease select an object track and try again.");
            return;
        }
    } else {
        if (order.empty()) {
            ShowAttentionMessage("\rThere are no camera presets.");
            return;
        }
        // The step is recorded before ChoosePresetRow, which may make the camera track, so that
        // one Undo removes the track together with the preset.
        RecordPresetStep(*tracks, Timing());
        ChoosePresetRow(true, true);
    }
    // The position is one past the preset applied last, so the one before that lies two back. With
    // five presets, 3 becomes 1, 1 becomes 4 and 0 becomes 3. With a single preset the result
    // would be -1, which the last line raises to 0.
    if (stepBack) {
        const auto length = int32_t(order.size());
        position -= 2;
        if (position == -1) position = length - 1;
        if (position < -1) position = length - 2;
        position = std::max(0, position);
    }
    // Sends the same value as a pick of that preset from the menu, so TRY and the menu share one
    // way of applying it.
    PostNotify(isCamera ? kCameraAnimationsId : kObjectAnimationsId, kApplyPreset + order[size_t(position)],
               qvEvent::kOther);
}
