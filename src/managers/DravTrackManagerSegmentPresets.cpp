// Segment preset files: the settings of one pose or transition kept under a name in the
// folder of their kind, and deleted or renamed there.

#include "managers/DravTrackManager.h"

#include "managers/DravObjectManager.h"
#include "managers/DravPrefs.h"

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

#include "platform/UIServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

const char* DravTrackManager::PresetFolderName(PresetKind kind) {
    const char* name = nullptr;
    switch (kind) {
        case PresetKind::Pose: name = GetAppString(348); break;
        case PresetKind::PoseAction: name = GetAppString(395); break;
        case PresetKind::Transition: name = GetAppString(443); break;
        case PresetKind::PathAction: name = GetAppString(474); break;
        case PresetKind::Fragmentation: return "Fragmentation Presets";
    }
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
    return std::strpbrk(name, "/\\:") == nullptr;
}

// The preset's file: the full path when given, else the kind's folder of the animator
// presets and the name; "" when there is no such path.
static std::string PresetPath(DravTrackManager::PresetKind kind, const char* name, const char* fullPath) {
    if (fullPath != nullptr) return fullPath;
    if (!DravTrackManager::IsPresetName(name)) return "";
    TolbraneApp* app = GetApp();
    const DravPrefs* prefs = app != nullptr ? app->GetPrefs() : nullptr;
    if (prefs == nullptr) return "";
    char path[DravPrefs::kRecentPathSize] = {};
    prefs->GetAnimatorPresetPath(DravTrackManager::PresetFolderName(kind), name, path);
    return path;
}

int DravTrackManager::SaveSegmentPreset(PresetKind kind, int32_t row, const char* name, const char* fullPath) {
    AnimTrack* track = GetTrack(row);
    if (track == nullptr) return -1;
    if (fullPath == nullptr && !IsPresetName(name)) return -1;
    AnimTrackSegment* segment = nullptr;
    for (AnimTrackSegment* candidate : track->SegmentList())
        if (candidate->selected) {
            segment = candidate;
            break;
        }
    if (segment == nullptr) return 0;
    const bool wantsPose = kind == PresetKind::Pose || kind == PresetKind::PoseAction;
    const bool wantsTransition = kind == PresetKind::Transition || kind == PresetKind::PathAction;
    if ((wantsPose && segment->IsTransition()) || (wantsTransition && !segment->IsTransition())) return 0;
    const std::string path = PresetPath(kind, name, fullPath);
    if (path.empty()) return -1;

    // A person's first preset of a kind finds no folder for it yet.
    if (fullPath == nullptr) {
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
    if (writer.CloseOutput() != 0 || failed != 0) {
        char message[700];
        std::snprintf(message, sizeof message, "\rThe preset '%s' could not be written completely.", path.c_str());
        ShowAttentionMessage(message);
        return -1;
    }
    return 0;
}

// Only a preset file is ever deleted, never a folder that happens to carry its name.
static void DeletePresetFile(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) DeletePath(path.c_str());
}

int DravTrackManager::DeletePreset(PresetKind kind, const char* name, bool confirm, const char* fullPath) {
    const std::string path = PresetPath(kind, name, fullPath);
    if (path.empty()) return 0;
    if (confirm) {
        char question[600];
        std::snprintf(question, sizeof question, "Are you sure you want to delete the preset '%s'?\r\rThis cannot be undone.",
                      name != nullptr ? name : "");
        if (AlertsSuppressed()) return 0;
        if (GetUIServices().ShowAlertDialog(nullptr, question, "", "Yes", "No", nullptr) != 1) return 0;
    }
    DeletePresetFile(path);
    return 0;
}

int DravTrackManager::RenamePreset(PresetKind kind, const char* oldName, const char* newName, const char* fullPath) {
    if (oldName == nullptr || newName == nullptr || std::strcmp(oldName, newName) == 0) return 0;
    if (!IsPresetName(newName)) return -1;
    std::string source = PresetPath(kind, oldName, fullPath);
    if (source.empty()) return -1;
    std::string target;
    if (fullPath != nullptr) {
        target = (std::filesystem::path(fullPath).parent_path() / newName).string();
    } else {
        target = PresetPath(kind, newName, nullptr);
    }
    if (target.empty()) return -1;
    // A preset already named so gives way, unless it is the source itself under another
    // spelling (a file system that ignores case): deleting it would lose the preset.
    std::error_code error;
    const bool sameFile = std::filesystem::equivalent(source, target, error) && !error;
    if (fullPath == nullptr && !sameFile) DeletePresetFile(target);
    PathString destination(target.c_str());
    return MovePath(source.c_str(), destination);
}

std::vector<std::string> DravTrackManager::ListSegmentPresets(PresetKind kind) const {
    std::vector<std::string> names;
    const std::string probe = PresetPath(kind, "x", nullptr);
    if (probe.empty()) return names;
    std::error_code error;
    std::filesystem::directory_iterator it(std::filesystem::path(probe).parent_path(), error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code statusError;
        if (!it->is_regular_file(statusError)) continue;
        const std::string name = it->path().filename().string();
        if (IsPresetName(name.c_str()) && name[0] != '.') names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The records a preset file holds, read into fresh copies before anything is changed: a
// file that cannot be read leaves the segments as they were.
namespace {
struct PresetRecords {
    AnimPoseSettings settings;
    AnimPathAction action;
    AnimSequenceParams sequence;
    AnimPath path;
    FragmentationParams fragmentation;
};
}  // namespace

static int ReadPresetRecords(DravTrackManager::PresetKind kind, const std::string& path, PresetRecords& records) {
    using Kind = DravTrackManager::PresetKind;
    AFileIO reader(nullptr, 0);
    if (reader.OpenInput(path.c_str()) != 0) return -1;
    // The blocks were written in this order, each closed by its "end" line but the last.
    switch (kind) {
        case Kind::Pose:
            reader.PushObject(&records.action);
            reader.PushObject(&records.settings);
            break;
        case Kind::PoseAction:
        case Kind::PathAction: reader.PushObject(&records.action); break;
        case Kind::Transition:
            reader.PushObject(&records.action);
            reader.PushObject(&records.path);
            reader.PushObject(&records.sequence);
            break;
        case Kind::Fragmentation: reader.PushObject(&records.fragmentation); break;
    }
    CommandEnabler::ClearReadingMessage();
    int failure = 0;
    while (reader.StackDepth() > 0 && reader.HasInput()) {
        const int result = reader.ProcessNextCommand();
        const char* warning = CommandEnabler::ReadingMessage();
        if (warning != nullptr && warning[0] != '\0') ShowAttentionMessage(warning);
        CommandEnabler::ClearReadingMessage();
        if (result == kCommandEndOfInput) break;
        if (result != kCommandOk) {
            failure = result;
            break;
        }
    }
    return failure;
}

int DravTrackManager::ApplySegmentPreset(PresetKind kind, int32_t row, const char* name, bool refresh) {
    AnimTrack* track = GetTrack(row);
    if (track == nullptr) return -1;
    const std::string path = PresetPath(kind, name, nullptr);
    if (path.empty()) return -1;
    PresetRecords records;
    if (const int result = ReadPresetRecords(kind, path, records); result != 0) {
        if (result == -1) {
            char message[700];
            std::snprintf(message, sizeof message, "\rUnable to open '%s' file for reading.", path.c_str());
            ShowAttentionMessage(message);
        }
        return -1;
    }
    if (kind == PresetKind::Fragmentation) {
        track->SetFragmentationParams(records.fragmentation);
        if (!refresh) return 0;
        // The track's objects are cut again with the new settings where they stand now.
        if (DravObjectManager* objects = ObjectManager()) {
            PointerArray collected;
            for (SceneMember* member : track->CollectAssociatedObjects(GetCurrentFrame(), true)) collected.Append(member);
            objects->UpdateFragmentedObjects(collected);
        }
        GoToFrame(GetCurrentFrame(), true, false, true);
        return 0;
    }
    const bool wantsPose = kind == PresetKind::Pose || kind == PresetKind::PoseAction;
    int32_t index = -1;
    for (int32_t i = 0; i < track->SegmentCount(); ++i) {
        AnimTrackSegment* candidate = track->GetSegment(i);
        if (!candidate->selected || candidate->IsTransition() == wantsPose) continue;
        index = i;
        break;
    }
    if (index < 0) return 0;
    AnimTrackSegment* segment = track->GetSegment(index);
    switch (kind) {
        case PresetKind::Pose:
            static_cast<AnimPose*>(segment)->SetPoseSettings(records.settings);
            static_cast<AnimPose*>(segment)->SetPathAction(records.action);
            break;
        case PresetKind::PoseAction: static_cast<AnimPose*>(segment)->SetPathAction(records.action); break;
        case PresetKind::Transition: {
            auto* transition = static_cast<AnimTransition*>(segment);
            transition->SetSequenceParams(records.sequence);
            transition->SetPath(records.path);
            transition->SetPathAction(records.action);
            break;
        }
        case PresetKind::PathAction: static_cast<AnimTransition*>(segment)->SetPathAction(records.action); break;
        case PresetKind::Fragmentation: break;
    }
    segment->SetChanged(true);
    RebuildTrack(track, index);
    GoToFrame(GetCurrentFrame(), true, false, true);
    return 0;
}
