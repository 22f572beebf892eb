// Animation presets: one track's segments with the scene camera and time settings, saved
// to a file and fitted into another track at the current frame.

#include "managers/DravTrackManager.h"

#include "managers/internal/PresetReading.h"
#include "managers/internal/UserQuestions.h"

#include "anim/AnimElementCache.h"
#include "anim/AnimGlobals.h"
#include "anim/AnimPose.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTransition.h"
#include "scene/CameraX.h"
#include "scene/DAGNode.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"
#include "objects/Object.h"
#include "foundation/AFileIO.h"
#include "foundation/AttentionMessage.h"

#include "platform/UIServices.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

static const char kSingleTrackMessage[] = "\rPlease select a single track first.";
static const char kIncompatibleMessage[] =
    "The animation information in this file is incompatible with this version of the software.";

using managers::detail::AskUser;

bool DravTrackManager::TrackHasSelection(const AnimTrack& track) {
    if (track.IsSelected()) return true;
    for (int32_t i = 0; i < track.SegmentCount(); ++i)
        if (track.GetSegment(i)->selected) return true;
    return false;
}

// The one track with a selection; -1 (after the message) when none or several have one.
static int32_t SingleSelectedRow(const DravTrackManager& manager) {
    int32_t first = -1, last = -1;
    for (int32_t row = 0; row < manager.TrackCount(); ++row)
        if (DravTrackManager::TrackHasSelection(*manager.GetTrack(row))) {
            if (first < 0) first = row;
            last = row;
        }
    if (first < 0 || first != last) {
        ShowAttentionMessage(kSingleTrackMessage);
        return -1;
    }
    return first;
}

int DravTrackManager::SaveAnimationPreset(const char* path) {
    if (scene == nullptr || path == nullptr) return -1;
    const int32_t row = SingleSelectedRow(*this);
    if (row < 0) return -1;
    AnimTrack& track = *GetTrack(row);
    std::string question = "Save the entire track or just the selected segments?";
    if (track.AnyPoseHasMovement())
        question += "WARNING: This track contains Tweaks.\rTweaks should not be used in presets. It would be best\rto "
                    "remove the tweaks before saving the preset.";
    const int answer = AskUser(question.c_str(), "Track", "Selected", "Cancel");
    if (answer == 3) return -1;
    const bool onlySelected = answer == 2;
    if (onlySelected) {
        bool any = false;
        for (int32_t i = 0; i < track.SegmentCount(); ++i) any = any || track.GetSegment(i)->selected;
        if (!any) {
            ShowAttentionMessage("\rThere are no selected segments.");
            return -1;
        }
    }
    AFileIO writer(nullptr, 1);  // objects written as list indices
    if (writer.OpenOutput(path) != 0) {
        // Nothing is written; say so rather than leave the person believing it was saved.
        char message[600];
        std::snprintf(message, sizeof message, "\rUnable to open '%s' file for writing.", path);
        ShowAttentionMessage(message);
        return -1;
    }
    CameraX* camera = scene->GetCamera(0);
    auto* globals = static_cast<AnimGlobals*>(scene->GetAnimGlobals());
    int failed = 0;
    writer.PushObject(&track);
    failed |= writer.PrintLine("animVersion \"%d.%d\"\n", 5, 0);
    char lens[Camera::kLensTypeSize] = "3";
    if (camera != nullptr) camera->GetLensType(lens, sizeof lens);
    failed |= writer.PrintLine("lensType \"%s\"\n", lens);
    if (camera != nullptr) {
        failed |= camera->WriteBody(writer);
        failed |= writer.PrintLine("end %s\n\n", camera->ClassName());
    }
    if (globals != nullptr) {
        failed |= globals->WriteBody(writer);
        failed |= writer.PrintLine("end %s\n\n", globals->ClassName());
    }
    failed |= writer.PrintLine("name \"%s\"\n", track.GetName());
    for (int32_t i = 0; i < track.SegmentCount(); ++i) {
        AnimTrackSegment* segment = track.GetSegment(i);
        if (!onlySelected || segment->selected) failed |= segment->WriteBlock(writer);
    }
    failed |= writer.PrintLine("end %s\n\n", track.ClassName());
    writer.PopObject();
    if (failed != 0) writer.AbandonOutput();
    if (writer.CloseOutput() != 0) {
        ShowAttentionMessage("\rThe preset could not be written completely.");
        return -1;
    }
    return 0;
}

int DravTrackManager::ApplyAnimationPreset(const char* path) {
    if (scene == nullptr || path == nullptr) return -1;
    if (SingleSelectedRow(*this) < 0) return -1;

    SceneX scratch("presetScene");
    // The camera the preset was saved with is read and not used: the person's Main Camera
    // frames their own scene, which a preset made elsewhere knows nothing of.
    auto* camera = new CameraX(scratch, "cam");  // the scene owns its members
    // The time settings are read and not used; the scene keeps no list of them.
    auto globals = std::make_unique<AnimGlobals>(scratch, "aGlobals");
    auto* track = new AnimTrack(scratch, "track", kObjectTrack);
    AFileIO reader(camera, 1);  // unknown objects read as placeholders
    if (reader.OpenInput(path) != 0) return -1;
    reader.PushObject(track);
    reader.PushObject(globals.get());
    reader.PushObject(camera);

    // The head: the version (5.0 at most) and the lens type, which is not used.
    char token[CommandIO::kTokenSize];
    bool headOk = reader.NextToken(token, sizeof token) == 0 && std::strcmp(token, "animVersion") == 0;
    if (headOk) {
        headOk = reader.NextToken(token, sizeof token) == 0;
        const char* digits = token[0] == '"' ? token + 1 : token;
        char* end = nullptr;
        const double version = std::strtod(digits, &end);
        headOk = headOk && end != digits && std::isfinite(version) && version <= 5.0;
    }
    headOk = headOk && reader.NextToken(token, sizeof token) == 0 && std::strcmp(token, "lensType") == 0;
    headOk = headOk && reader.NextToken(token, sizeof token) == 0;
    if (!headOk) {
        ShowAttentionMessage(kIncompatibleMessage);
        return -1;
    }
    if (const int result = managers::detail::ReadPresetCommands(reader, 1); result != 0) return result;
    ApplyPresetTrack(*track);
    RebuildTracks();
    GoToFrame(GetCurrentFrame(), true, false, true);
    return 0;
}

// The preset's elements stand for the objects of the track it was saved from in the same
// order, its node and text nulls included. The target's elements that do not move as
// animated objects (its own node and nulls) take no values, so their counterparts leave the
// scratch copy: the letters then meet the letters they were saved from.
static void AlignPresetElements(AnimTrackSegment& source, AnimTrackSegment& target) {
    AnimElementList& from = source.GetElementCaches();
    const AnimElementList& to = target.GetElementCaches();
    if (from.size() != to.size()) return;
    for (size_t i = to.size(); i-- > 0;) {
        const Object* object = to[i]->GetObject();
        if (object != nullptr && !object->IsTopLevelForAnimation(false) && from.size() > 1)
            from.erase(from.begin() + std::ptrdiff_t(i));
    }
}

int DravTrackManager::ApplyPresetTrack(AnimTrack& preset) {
    const double cf = GetCurrentFrame();
    int32_t row = -1;
    for (int32_t r = 0; r < TrackCount() && row < 0; ++r)
        if (TrackHasSelection(*GetTrack(r))) row = r;
    if (row < 0) return 0;
    AnimTrack& target = *GetTrack(row);
    const int32_t count = preset.SegmentCount();
    const double d = cf - (count > 0 ? preset.GetSegment(0)->GetFrameStart() : 0);
    double s = 1.0;
    if (count > 0) {
        const double t = preset.GetSegment(count - 1)->GetFrameEnd() + d;
        AnimTrackSegment* before = target.FindSegmentNearFrame(cf, true);
        AnimTrackSegment* next = target.FindSegmentNearFrame(cf, false);
        if (next != nullptr && next->GetFrameStart() < cf) next = nullptr;  // only one at or after cf
        if ((before != nullptr && before->GetFrameEnd() >= cf) || (next != nullptr && t >= next->GetFrameStart())) {
            const int answer = AskUser(
                "\rThe selected animation preset will overlap existing animation segments.\r\rWould you like to clear "
                "the existing segments\ror scale the incoming animation to fit in the open space?",
                "Clear", "Scale", "Cancel");
            if (answer == 3) return 0;
            if (answer == 1) {
                while (target.SegmentCount() > 0) target.RemoveSegment(0);
            } else {
                const double room = next != nullptr ? next->GetFrameStart() - cf - 1 : 0.0;
                if (next == nullptr || room < count) {
                    ShowAttentionMessage("\rSorry. Not enough space to scale all incoming segments.");
                    return 0;
                }
                s = t != cf ? room / (t - cf) : 1.0;
            }
        }
    }
    // Every pose the preset brings starts from the objects as they stand now: a pose takes
    // its start places from the scene, which an earlier pose of the preset has already
    // rearranged by its own settings, and the objects would keep that arrangement for good.
    std::vector<std::pair<DAGNode*, NodeTransform>> standing;
    for (SceneMember* member : target.CollectAssociatedObjects(cf, false))
        if (auto* node = dynamic_cast<DAGNode*>(member)) standing.emplace_back(node, node->GetLocalTransform());
    bool skipped = false;
    for (int32_t i = 0; i < count; ++i) {
        AnimTrackSegment& source = *preset.GetSegment(i);
        if (!source.IsTransition())
            for (auto& [node, transform] : standing) node->GetLocalTransform() = transform;
        int32_t w = int32_t(std::trunc((source.GetFrameStart() + d - cf) * s + cf));
        int32_t e = int32_t(std::trunc((source.GetFrameEnd() + d - cf) * s + cf));
        if (const AnimTrackSegment* held = target.FindSegmentAtFrame(w); held != nullptr) {
            w = held->GetFrameEnd() + 1;
            e = std::max(e, w);
        }
        const int placed = source.IsTransition() ? InsertSegment(row, AnimTrack::kTransitionSegment, w, e, nullptr,
                                                                  false, false, nullptr)
                                                 : InsertPose(row, w, e, -1, false);
        AnimTrackSegment* made = placed == 0 ? target.FindSegmentAtFrame(w) : nullptr;
        if (made == nullptr || made->IsTransition() != source.IsTransition()) {
            skipped = true;
        } else {
            if (made->IsTransition())
                static_cast<AnimTransition&>(*made).AssignFrom(static_cast<AnimTransition&>(source));
            else
                static_cast<AnimPose&>(*made).AssignFrom(static_cast<AnimPose&>(source));
            AlignPresetElements(source, *made);
            made->AssignElementValues(source);
            made->SetChanged(true);
        }
        if (skipped) ShowAttentionMessage("\rSome segments were skipped due to lack of space after scaling.");
    }
    for (int32_t r = 0; r < TrackCount(); ++r) {
        AnimTrack& track = *GetTrack(r);
        track.SetSelected(false);
        for (AnimTrackSegment* segment : track.SegmentList()) segment->selected = false;
    }
    return 0;
}
