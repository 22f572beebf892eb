// Segment preset files: the settings of one pose or transition kept under a name in the
// folder of their kind, and deleted or renamed there.

#include "managers/DravTrackManager.h"

#include "managers/DravObjectManager.h"
#include "managers/DravPrefs.h"
#include "managers/internal/PresetReading.h"

#include "app/AppStrings.h"
#include "app/TolbraneApp.h"
#include "anim/AnimPath.h"
#include "anim/AnimPathAction.h"
#include "anim/AnimPose.h"
#include "anim/AnimPoseSettings.h"
#include "anim/AnimSequenceParams.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTransition.h"
#include "effects/FragmentationParams.h"
#include "foundation/AFileIO.h"
#include "foundation/AttentionMessage.h"
#include "foundation/FilePaths.h"
#include "foundation/GrowArray.h"
#include "foundation/Folders.h"
#include "foundation/PathString.h"
#include "toolkit/qvAlert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// Saves the settings of a track's first selected segment as a named file in a folder for their
// kind, and lists, applies, renames and deletes such files. PresetPath turns kind and name into a
// path for all of these, unless the caller gives a full path. A file is a run of record blocks
// without labels for their order, so SaveSegmentPreset and ApplySegmentPreset must name the
// records of a kind in the same sequence. Applying reads into local records first and touches the
// segment only after the whole read succeeded.
const char* DravTrackManager::PresetFolderName(PresetKind kind) {
    const char* name = nullptr;
    switch (kind) {
        case PresetKind::Pose: name = GetAppString(348); break;
        case PresetKind::PoseAction: name = GetAppString(395); break;
        case PresetKind::Transition: name = GetAppString(443); break;
        case PresetKind::PathAction: name = GetAppString(474); break;
        case PresetKind::Fragmentation: return "Fragmentation Presets";
    }
    // A missing or empty application string falls back to the fixed English name. Fragmentation
    // has already returned, so the default case below serves PathAction alone.
    if (name != nullptr && name[0] != '\0') return name;
    switch (kind) {
        case PresetKind::Pose: return "Pose Presets";
        case PresetKind::PoseAction: return "Pose Action Presets";
        case PresetKind::Transition: return "Transition Presets";
        default: return "Path Action Presets";
    }
}

// A preset name names one file in its folder: not empty, not "." or "..", no separator.
bool DravTrackManager::IsPresetName(const char* name) {
    if (name == nullptr || name[0] == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    // Both slashes and the colon are refused on every platform: "a/b" and "C:x" fail, while "Slow
    // turn" passes.
    return std::strpbrk(name, "/\\:") == nullptr;
}

// The preset's file: the full path when given, else the kind's folder of the animator
// presets and the name; "" when there is no such path.
static std::string PresetPath(DravTrackManager::PresetKind kind, const char* name, const char* fullPath) {
    // A full path is taken as it stands, without the name check, so the name may be null in that
    // case.
    if (fullPath != nullptr) return fullPath;
    if (!DravTrackManager::IsPresetName(name)) return "";
    TolbraneApp* app = GetApp();
    const DravPrefs* prefs = app != nullptr ? app->GetPrefs() : nullptr;
    if (prefs == nullptr) return "";
    // Zero-filled, so the result is the empty path if nothing gets written into it.
    char path[DravPrefs::kRecentPathSize] = {};
    prefs->GetAnimatorPresetPath(DravTrackManager::PresetFolderName(kind), name, path);
    return path;
}

// Returns 0 both after saving and when there is nothing fitting to save, that is, no selected
// segment or one of the wrong type. A bad row or name, or a failure to open or complete the file,
// gives -1.
int DravTrackManager::SaveSegmentPreset(PresetKind kind, int32_t row, const char* name, const char* fullPath) {
    AnimTrack* track = GetTrack(row);
    if (track == nullptr) return -1;
    if (fullPath == nullptr && !IsPresetName(name)) return -1;
    AnimTrackSegment* segment = nullptr;
    // With several segments selected, only the first in track order is saved.
    for (AnimTrackSegment* candidate : track->SegmentList())
        if (candidate->selected) {
            segment = candidate;
            break;
        }
    if (segment == nullptr) return 0;
    // Fragmentation sets neither flag, so it is accepted from poses and transitions alike. For the
    // other kinds this check is what makes the casts further down valid.
    const bool wantsPose = kind == PresetKind::Pose || kind == PresetKind::PoseAction;
    const bool wantsTransition = kind == PresetKind::Transition || kind == PresetKind::PathAction;
    if ((wantsPose && segment->IsTransition()) || (wantsTransition && !segment->IsTransition())) return 0;
    const std::string path = PresetPath(kind, name, fullPath);
    if (path.empty()) return -1;

    // A person's first preset of a kind finds no folder for it yet.
    if (fullPath == nullptr) {
        // The error is not examined here: if the folder could not be made, opening the file fails
        // next and the person gets that message.
        std::error_code folderError;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), folderError);
    }
    AFileIO writer(nullptr, 0);
    if (writer.OpenOutput(path.c_str()) != 0) {
        // A preset that could not be created is said, not passed over.
        char message[700];
        std::snprintf(message, sizeof message, "\rUnable to open '%s' file for writing.", path.c_str());
        ShowAttentionMessage(message);
        return -1;
    }
    int failed = 0;
    // The record is on the writer's stack only while its body is written. The last block of each
    // kind goes without an end line, and ReadPresetCommands accepts the end of the input in its
    // place. Failures accumulate, so later blocks are still attempted after one has failed.
    const auto block = [&](CommandEnabler& record, bool endLine) {
        writer.PushObject(&record);
        failed |= record.WriteBody(writer);
        writer.PopObject();
        if (endLine) failed |= writer.PrintLine("end %s\n\n", record.ClassName());
    };
    switch (kind) {
        case PresetKind::Pose: {
            auto& pose = static_cast<AnimPose&>(*segment);
            block(pose.GetSettings(), true);
            block(pose.GetPathAction(), false);
            break;
        }
        case PresetKind::PoseAction: block(static_cast<AnimPose&>(*segment).GetPathAction(), false); break;
        case PresetKind::Transition: {
            auto& transition = static_cast<AnimTransition&>(*segment);
            block(transition.GetSequence(), true);
            block(transition.GetPath(), true);
            block(transition.GetPathAction(), false);
            break;
        }
        case PresetKind::PathAction: block(static_cast<AnimTransition&>(*segment).GetPathAction(), false); break;
        case PresetKind::Fragmentation: block(segment->GetFragmentationParams(), false); break;
    }
    if (failed != 0) writer.AbandonOutput();
    // The result of closing, not `failed` itself, decides whether the message appears and -1 is
    // returned.
    if (writer.CloseOutput() != 0) {
        char message[700];
        std::snprintf(message, sizeof message, "\rThe preset '%s' could not be written completely.", path.c_str());
        ShowAttentionMessage(message);
        return -1;
    }
    return 0;
}

// Only a preset file is ever deleted, never a folder that happens to carry its name.
static void DeletePresetFile(const std::string& path) {
    // symlink_status does not follow links, so a symbolic link of that name is left alone as well.
    // A missing file is simply not regular, and the error argument keeps the check from throwing.
    std::error_code error;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) DeletePath(path.c_str());
}

// Returns 0 in every case, also when the person declines or no path can be formed, so the caller
// cannot tell from it whether a file was removed.
int DravTrackManager::DeletePreset(PresetKind kind, const char* name, bool confirm, const char* fullPath) {
    const std::string path = PresetPath(kind, name, fullPath);
    if (path.empty()) return 0;
    if (confirm) {
        char question[600];
        std::snprintf(question, sizeof question, "Are you sure you want to delete the preset '%s'?\r\rThis cannot be undone.",
                      name != nullptr ? name : "");
        // With alerts suppressed the question cannot be asked, and the preset is kept.
        if (AlertsSuppressed()) return 0;
        if (ShowAlert(nullptr, question, "Yes", "No", nullptr, 0, "") != 1) return 0;
    }
    DeletePresetFile(path);
    return 0;
}

// Equal names, or a null one, count as nothing to do and return 0. The new name is checked even
// with a full path, since it is joined to that path's folder.
int DravTrackManager::RenamePreset(PresetKind kind, const char* oldName, const char* newName, const char* fullPath) {
    if (oldName == nullptr || newName == nullptr || std::strcmp(oldName, newName) == 0) return 0;
    if (!IsPresetName(newName)) return -1;
    std::string source = PresetPath(kind, oldName, fullPath);
    if (source.empty()) return -1;
    std::string target;
    if (fullPath != nullptr) {
        // The file stays in its folder: "/p/a" renamed to "b" becomes "/p/b".
        target = (std::filesystem::path(fullPath).parent_path() / newName).string();
    } else {
        target = PresetPath(kind, newName, nullptr);
    }
    if (target.empty()) return -1;
    // A preset already named so gives way, unless it is the source itself under another
    // spelling (a file system that ignores case): deleting it would lose the preset.
    std::error_code error;
    // When the comparison fails, for instance because neither file exists, the two count as
    // different. DeletePresetFile then does nothing if there is no target.
    const bool sameFile = std::filesystem::equivalent(source, target, error) && !error;
    // An existing target is cleared away only for names in the preset folder; with a full path
    // nothing is deleted here and MovePath alone decides the result.
    if (fullPath == nullptr && !sameFile) DeletePresetFile(target);
    PathString destination(target.c_str());
    return MovePath(source.c_str(), destination);
}

std::vector<std::string> DravTrackManager::ListSegmentPresets(PresetKind kind) const {
    std::vector<std::string> names;
    // The name "x" only serves to obtain a path whose parent is the kind's folder; no such file
    // has to exist.
    const std::string probe = PresetPath(kind, "x", nullptr);
    if (probe.empty()) return names;
    std::error_code error;
    std::filesystem::directory_iterator it(std::filesystem::path(probe).parent_path(), error);
    // A folder that does not exist yet sets the error at once, so the loop never runs and the list
    // comes back empty. An error midway ends the loop and keeps the names found so far.
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code statusError;
        if (!it->is_regular_file(statusError)) continue;
        const std::string name = it->path().filename().string();
        // Some file systems allow a backslash or colon in file names. Such files are left out, as
        // PresetPath would refuse their names, and so are names starting with a dot.
        if (IsPresetName(name.c_str()) && name[0] != '.') names.push_back(name);
    }
    // Directory order is unspecified, hence the sort. It compares characters by code, so "Zoom"
    // comes before "apple".
    std::sort(names.begin(), names.end());
    return names;
}

// Reads the preset's blocks into the records, the first record receiving the file's first
// block (each block's end line hands on to the next record). 0, -1 when the file cannot be
// opened, or the reader's error; the reader's warnings are shown as they come.
static int ReadPresetRecords(const std::string& path, const std::vector<CommandEnabler*>& records) {
    if (path.empty()) return -1;
    AFileIO reader(nullptr, 1);
    if (reader.OpenInput(path.c_str()) != 0) return -1;
    // Taken before the records are pushed, so reading stops once all of them have been popped
    // again.
    const int depth = reader.StackDepth();
    // Pushed in reverse, because the top of the stack reads first: for a transition the action
    // goes in first and the sequence last, which leaves the sequence on top for the first block.
    for (auto record = records.rbegin(); record != records.rend(); ++record) reader.PushObject(*record);
    return managers::detail::ReadPresetCommands(reader, depth);
}

// Runs commands until the stack is back down to `depth` or the input is used up, both of which
// count as success. ApplyAnimationPreset reads its files through this as well.
int managers::detail::ReadPresetCommands(CommandIO& reader, int depth) {
    CommandEnabler::ClearReadingMessage();
    while (reader.StackDepth() > depth && reader.HasInput()) {
        const int result = reader.ProcessNextCommand();
        const char* warning = CommandEnabler::ReadingMessage();
        if (warning != nullptr && warning[0] != '\0') ShowAttentionMessage(warning);
        // Cleared after each command so that a warning is shown once and not repeated for the
        // commands after it.
        CommandEnabler::ClearReadingMessage();
        // Tested before the general check below, which would otherwise return the normal end of a
        // file as an error.
        if (result == kCommandEndOfInput) break;
        if (result != kCommandOk) return result;
    }
    return 0;
}

// The file is read before a selected segment is looked for, so reading problems are reported even
// when nothing is selected. A missing selection or a segment of the wrong type returns 0 with
// nothing changed. `applyNow` matters only for fragmentation.
int DravTrackManager::ApplySegmentPreset(PresetKind kind, int32_t row, const char* name, bool applyNow,
                                         const char* fullPath) {
    AnimTrack* track = GetTrack(row);
    if (track == nullptr) return -1;
    AnimPathAction action;
    AnimPoseSettings settings;
    AnimPath path;
    AnimSequenceParams sequence;
    FragmentationParams fragmentation;
    std::vector<CommandEnabler*> records;
    switch (kind) {
        case PresetKind::Pose: records = {&settings, &action}; break;
        case PresetKind::PoseAction:
        case PresetKind::PathAction: records = {&action}; break;
        case PresetKind::Transition: records = {&sequence, &path, &action}; break;
        case PresetKind::Fragmentation: records = {&fragmentation}; break;
    }
    const std::string presetPath = PresetPath(kind, name, fullPath);
    if (const int result = ReadPresetRecords(presetPath, records); result != 0) {
        // An empty path also arrives as -1, but there is no file to name in a message, so it
        // returns silently.
        if (result == -1 && !presetPath.empty()) {
            char message[700];
            std::snprintf(message, sizeof message, "\rUnable to open '%s' file for reading.", presetPath.c_str());
            ShowAttentionMessage(message);
        }
        return result;
    }

    int32_t index = -1;
    for (int32_t i = 0; i < track->SegmentCount() && index < 0; ++i)
        if (track->GetSegment(i)->selected) index = i;
    if (index < 0) return 0;
    AnimTrackSegment& segment = *track->GetSegment(index);
    if (kind == PresetKind::Fragmentation) {
        // The segment keeps the material of its cut faces.
        fragmentation.solidMtlIdx = segment.GetFragmentationParams().solidMtlIdx;
        // The parameters are handed to the track; the selected segment supplies only the material
        // index kept above.
        track->SetFragmentationParams(fragmentation);
        if (applyNow)
            if (DravObjectManager* objects = ObjectManager(); objects != nullptr) {
                // Cuts the objects associated with the track at the current frame straight away,
                // using the parameters just set. Without `applyNow` this step is left out.
                PointerArray members;
                for (SceneMember* member : track->CollectAssociatedObjects(GetCurrentFrame(), true))
                    if (member != nullptr) members.Append(member);
                objects->UpdateFragmentedObjects(members, false);
            }
        GoToFrame(-1.0, false, false, true);
        return 0;
    }
    const bool wantsPose = kind == PresetKind::Pose || kind == PresetKind::PoseAction;
    // Catches both mismatches in one test: a pose kind with a transition compares true with true,
    // a transition kind with a pose false with false. The casts below rely on it.
    if (wantsPose == segment.IsTransition()) return 0;
    if (wantsPose) {
        auto& pose = static_cast<AnimPose&>(segment);
        // For PoseAction the file held no settings and the local record is still at its defaults,
        // so writing it would wipe the pose's own settings.
        if (kind == PresetKind::Pose) pose.SetPoseSettings(settings);
        pose.SetPathAction(action);
    } else {
        auto& transition = static_cast<AnimTransition&>(segment);
        // A PathAction preset likewise leaves the transition's sequence and path untouched.
        if (kind == PresetKind::Transition) {
            transition.SetSequenceParams(sequence);
            transition.SetPath(path);
        }
        transition.SetPathAction(action);
    }
    segment.SetChanged(true);
    RebuildTrack(track, index);
    GoToFrame(-1.0, false, false, true);
    return 0;
}

// Only forms the path. Choosing the track, asking what to save and reporting problems happen in
// SaveAnimationPreset, whose -1 can also mean that the person cancelled.
int DravTrackManager::SaveAnimationPresetAs(const char* folder, const char* name) {
    TolbraneApp* app = GetApp();
    const DravPrefs* prefs = app != nullptr ? app->GetPrefs() : nullptr;
    if (prefs == nullptr || folder == nullptr || !IsPresetName(name)) return -1;
    char path[DravPrefs::kRecentPathSize] = {};
    prefs->GetAnimatorPresetPath(folder, name, path);
    return SaveAnimationPreset(path);
}
