/*
 * Keeps the animation tracks of one scene and moves that scene in time. GoToFrame stores the frame
 * in the scene's AnimGlobals, evaluates the tracks with parents ahead of their children, then
 * applies warps, the host camera and dynamics. The creating and editing methods work on segments:
 * they mark the touched ones as changed and call UpdateSegments, and a full rebuild goes on to the
 * tracks that depend on the edited one. Evaluation writes into the live scene objects, so code
 * that visits other frames must return to the current one afterwards.
 */
#include "managers/DravTrackManager.h"

#include "managers/internal/ObjectPanels.h"
#include "managers/internal/SwatchPanels.h"

#include "anim/AnimElementCache.h"
#include "anim/AnimGlobals.h"
#include "anim/AnimPose.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "effects/WarpInstance.h"
#include "extrude/ProfileM.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "render/DravSceneRenderer.h"
#include "managers/DravCameraManager.h"
#include "scene/Camera.h"
#include "scene/DAGNode.h"
#include "scene/Group.h"
#include "scene/NodeTransform.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "foundation/Matrix4.h"
#include "foundation/NameTable.h"
#include "foundation/SceneTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// Panels told about a frame change, by their frame-manager numbers.
static constexpr int32_t kObjectPanel = 4;
static constexpr int32_t kObjectListPanel = 15;

// The scene time in seconds, written by GoToFrame and GoToFrameOnTrack as frame divided by frame
// rate: frame 45 at 30 frames per second gives 1.5. SetCurrentFrame does not touch it.
double CurrentSceneSeconds = 0.0;

namespace {

// A track is named after its node with this ending. NewTrack and SetSetMode build names with it,
// and SceneUsesSets spells out the finished name, so a change here must be made there too.
constexpr char kTrackSuffix[] = "_AnimTrack";

DAGNode* AsNode(SceneMember* member) { return dynamic_cast<DAGNode*>(member); }

// True also for null and for a node without a parent, not just for a direct child of the root.
// Callers use that to pass GetParent() straight in, without a null test of their own.
bool IsUnderRoot(const DAGNode* node) {
    const DAGNode* parent = node != nullptr ? node->GetParent() : nullptr;
    return parent == nullptr || parent->GetKind() == kKindRoot;
}

// Groups stand for their children (one level); empty entries are dropped.
std::vector<SceneMember*> ExpandGroups(const std::vector<SceneMember*>& members) {
    std::vector<SceneMember*> out;
    for (SceneMember* member : members) {
        if (member == nullptr) continue;
        if (member->GetKind() != kKindGroup) {
            out.push_back(member);
            continue;
        }
        auto* group = static_cast<DAGNode*>(member);
        for (int32_t i = 0; i < group->GetChildRefs().Count(); ++i)
            if (DAGNode* child = group->GetChild(i); child != nullptr) out.push_back(child);
    }
    return out;
}

bool Contains(const std::vector<AnimTrack*>& list, const AnimTrack* track) {
    return std::find(list.begin(), list.end(), track) != list.end();
}

}  // namespace

// One table shared by all managers of this type, built on the first call, so its construction does
// not depend on the order of static initialisation.
static NameTable& TrackManagerCommands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

DravTrackManager::DravTrackManager() = default;
DravTrackManager::~DravTrackManager() = default;

int DravTrackManager::WriteBody(CommandIO&) { return 0; }
NameTable* DravTrackManager::CommandTable() const { return &TrackManagerCommands(); }

// ---- Frame access ------------------------------------------------------------------------

AnimGlobals* DravTrackManager::Globals() const {
    // Null without a scene, or when the scene's globals are of another type. The getters below
    // then fall back to fixed values (start 0, end 300, frame 0, 30 frames per second) and the
    // setters do nothing.
    return scene != nullptr ? dynamic_cast<AnimGlobals*>(scene->GetAnimGlobals()) : nullptr;
}

int32_t DravTrackManager::GetFrameStart() const { return Globals() != nullptr ? Globals()->GetFrameStart() : 0; }

// The working range's start moves along only while it equals the scene's start. With both at 0, a
// new start of 10 moves both; with the working start at 5 it stays at 5. The comparison has to
// come before the new start is stored.
void DravTrackManager::SetFrameStart(int32_t frame) {
    AnimGlobals* globals = Globals();
    if (globals == nullptr) return;
    const bool workFollows = globals->GetWorkFrameStart() == globals->GetFrameStart();
    globals->SetFrameStart(frame);
    if (workFollows) globals->SetWorkFrameStart(frame);
}

int32_t DravTrackManager::GetFrameEnd() const { return Globals() != nullptr ? Globals()->GetFrameEnd() : 300; }

void DravTrackManager::SetFrameEnd(int32_t frame) {
    if (AnimGlobals* globals = Globals(); globals != nullptr) globals->SetFrameEnd(frame);
}

double DravTrackManager::GetCurrentFrame() const {
    return Globals() != nullptr ? Globals()->GetCurrentFrame() : 0.0;
}

// Only stores the number. No track is evaluated and the scene time stays as it is; GoToFrame is
// the call that moves the objects.
void DravTrackManager::SetCurrentFrame(double frame) {
    if (AnimGlobals* globals = Globals(); globals != nullptr) globals->SetCurrentFrame(frame);
}

double DravTrackManager::GetFramesPerSecond() const {
    return Globals() != nullptr ? double(Globals()->GetFramesPerSecond()) : 30.0;
}

void DravTrackManager::SetFramesPerSecond(double fps) {
    if (AnimGlobals* globals = Globals(); globals != nullptr) globals->SetFramesPerSecond(float(fps));
}

// Without animation globals the buffer receives an empty string, which needs the one byte that the
// size test guarantees.
void DravTrackManager::FormatTimecode(int32_t frame, char* text, int size, bool forceHours) const {
    if (text == nullptr || size <= 0) return;
    if (const AnimGlobals* globals = Globals(); globals != nullptr)
        globals->FrameToTimecode(frame, text, size, forceHours);
    else
        text[0] = '\0';
}

int32_t DravTrackManager::ParseTimecode(const char* text) const {
    const AnimGlobals* globals = Globals();
    return globals != nullptr && text != nullptr ? globals->TimecodeToFrame(text) : 0;
}

// ---- Lookups -------------------------------------------------------------------------------

int32_t DravTrackManager::TrackCount() const { return scene != nullptr ? scene->AnimTrackCount() : 0; }

// Null for an index outside the list, and so for every index when there is no scene. A track
// returned from here therefore proves that the scene is set, which AddPose relies on.
AnimTrack* DravTrackManager::GetTrack(int32_t index) const {
    if (index < 0 || index >= TrackCount()) return nullptr;
    return scene->GetAnimTrack(index);
}

// Looks at row 0 alone: a camera track in a later row is not found.
AnimTrack* DravTrackManager::GetCameraTrack() const {
    AnimTrack* first = GetTrack(0);
    return first != nullptr && first->GetTrackType() == kCameraTrack ? first : nullptr;
}

void DravTrackManager::CollectTracks(std::vector<AnimTrack*>& out) const {
    for (int32_t i = 0; i < TrackCount(); ++i) out.push_back(GetTrack(i));
}

// Loops that stay below TrackCount() use the result of GetTrack without a null test, here and in
// the lookups that follow.
bool DravTrackManager::AnyPerSegmentTrack() const {
    for (int32_t i = 0; i < TrackCount(); ++i)
        if (GetTrack(i)->GetAnimType() == AnimTrack::kPerSegment) return true;
    return false;
}

// Searches all object tracks for the object itself before it tries the parent, so the nearest
// animated ancestor wins. For a letter whose word is on a track but which is on none itself, the
// word's track is returned. The walk ends at the first ancestor that is not an object. The index
// is that of the matching member, and stays -1 when the match is the track's own node.
AnimTrack* DravTrackManager::FindTrackOfObject(const SceneMember* object, int32_t* outIndex) const {
    if (outIndex != nullptr) *outIndex = -1;
    if (object == nullptr || object->GetKind() != kKindObject) return nullptr;
    // The object, then its ancestors: a piece is animated as part of what it belongs to.
    for (const auto* node = static_cast<const DAGNode*>(object); node != nullptr && node->GetKind() == kKindObject;
         node = node->GetParent()) {
        for (int32_t i = 0; i < TrackCount(); ++i) {
            AnimTrack* track = GetTrack(i);
            if (track->GetTrackType() != kObjectTrack) continue;
            if (track->GetTargetObject() == node) return track;
            // A local index, so that a failed search in one track leaves the caller's -1 alone.
            int32_t index = -1;
            if (track->FindAssociatedObject(node, &index, -1.0)) {
                if (outIndex != nullptr) *outIndex = index;
                return track;
            }
        }
    }
    return nullptr;
}

int32_t DravTrackManager::IndexOfTrack(const AnimTrack* track) const {
    for (int32_t i = 0; i < TrackCount(); ++i)
        if (GetTrack(i) == track) return i;
    return -1;
}

int32_t DravTrackManager::IndexOfTrackOfObject(const SceneMember* object) const {
    return IndexOfTrack(FindTrackOfObject(object));
}

// A warp track bends the nearest object track above it in the list. With rows camera, object,
// object, warp the answer is row 2. The index is written only when the warp is met, and is -1 if
// no object track stands before it.
AnimTrack* DravTrackManager::FindObjectTrackBeforeWarp(const AnimTrack* warp, int32_t* outIndex) const {
    AnimTrack* last = nullptr;
    int32_t lastIndex = -1;
    for (int32_t i = 0; i < TrackCount(); ++i) {
        AnimTrack* track = GetTrack(i);
        if (track == warp) {
            if (outIndex != nullptr) *outIndex = lastIndex;
            return last;
        }
        if (track->GetTrackType() == kObjectTrack) {
            last = track;
            lastIndex = i;
        }
    }
    return last;
}

int32_t DravTrackManager::FindTargetTrack(Object** outObject) {
    int32_t row = -1;
    FindTargetTrack(&row, outObject, false, true);
    return row;
}

// ---- Evaluation ---------------------------------------------------------------------------

void DravTrackManager::EvaluateTrack(AnimTrack& track, double frame, bool evaluationFlag, bool parentLinkOnly) {
    track.EvaluateAtFrame(frame, evaluationFlag, true, parentLinkOnly, false);
}

// Moves the scene to a frame. A frame of -1 stands for the one already stored. A full call for the
// stored frame returns at once unless forced, so callers that changed poses without changing the
// frame have to pass force. The steps build on each other: warps are reset and fitted before the
// tracks are evaluated, parents and warps are applied to the evaluated tracks, and the host camera
// and dynamics come after that.
int DravTrackManager::GoToFrame(double frame, bool force, bool evaluationFlag, bool full) {
    AnimGlobals* globals = Globals();
    if (globals == nullptr) return 0;
    const double stored = globals->GetCurrentFrame();
    const bool frameChanged = frame != stored;
    if (!force && full && !frameChanged) return 0;
    if (frame == -1.0) frame = stored;
    // std::clamp needs its lower bound not to exceed the upper one, so an end before the start is
    // raised to the start. With start 10 and end 5 every frame becomes 10.
    if (clampToRange) frame = std::clamp(frame, double(GetFrameStart()), double(std::max(GetFrameStart(), GetFrameEnd())));
    globals->SetCurrentFrame(frame);
    SetCurrentFrameClamped(int32_t(frame), scene);
    const double fps = GetFramesPerSecond();
    CurrentSceneSeconds = fps > 0.0 ? frame / fps : 0.0;
    SetCurrentSceneTime(CurrentSceneSeconds);
    // The host's camera drives the view only while the camera lock is off. The flag is taken once
    // here and used again after the evaluation, where the host's matrix is written.
    const bool hostCamera = hostCameraActive && !CameraLocked();
    Camera* mainCamera = scene->GetCamera<Camera>(0);
    if (hostCamera && mainCamera != nullptr) mainCamera->SetMode(CameraMode::Transform);

    std::vector<AnimTrack*> list;
    CollectTracks(list);
    bool hasWarpTrack = false;
    for (const AnimTrack* track : list) hasWarpTrack = hasWarpTrack || track->GetTrackType() == kWarpTrack;
    const bool warpsInvolved = ResetObjectWarps(hasWarpTrack);

    // Tracks whose pose hangs on an object of another track come after that track.
    bool parented = false;
    // The parent is a property of the segment near this frame, not of the track, so whether
    // ordering is needed has to be found out again at each frame.
    for (AnimTrack* track : list) {
        if (track->GetTrackType() != kObjectTrack) continue;
        const AnimTrackSegment* segment = track->FindSegmentNearFrame(frame, true);
        parented = parented || (segment != nullptr && segment->GetParentObject() != nullptr);
    }
    if (parented) {
        std::vector<AnimTrack*> pending = list;
        std::vector<AnimTrack*> ordered;
        // The null entry stands for "no parent track": it lets the first pass place the tracks
        // that hang on nothing.
        std::vector<AnimTrack*> resolved{nullptr};
        OrderTracksByParent(frame, pending, ordered, resolved);
        list = ordered;
    }
    if (full && warpsInvolved && hasWarpTrack) FitWarps(list, frame);

    for (AnimTrack* track : list) {
        if (track->GetTrackType() == kCameraTrack) {
            // The host's camera, or the camera lock, keeps the camera where it is.
            if (!hostCameraActive && !CameraLocked()) EvaluateTrack(*track, frame, false, false);
        } else if (track->GetTrackType() == kObjectTrack) {
            EvaluateTrack(*track, frame, evaluationFlag, false);
        }
    }
    if (parented || (full && hasWarpTrack)) ApplyParentsAndWarps(list, frame, evaluationFlag, full);
    if (!setMode) BuildWarpGuides(frame);
    if (hostCamera) ApplyHostCameraAtFrame(int32_t(frame), mainCamera);
    // Objects with dynamics step their simulation to the frame (or back to 0 while the
    // simulation is off), unless the solo states hide them.
    bool soloOrHidden = false;
    // Solo state 1 on every track, with none hidden, is the plain case in which an object's own
    // visibility decides. Any other state sends each object through IsObjectSoloShown.
    for (const AnimTrack* track : list) soloOrHidden = soloOrHidden || track->GetSoloState() != 1 || track->IsHidden() != 0;
    for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
        Object* object = scene->GetObject(i);
        if (object == nullptr) continue;
        const bool shown = soloOrHidden ? IsObjectSoloShown(*object) : object->IsVisibleWithParents();
        if (shown) object->SetDynamicsFrame(frame, simulationOn);
    }
    RecordFlagUnitValues(frame);
    // Stepping to the same frame with force skips the panels, since the values they show belong to
    // the frame.
    if (frameChanged) {
        // The Object panel shows the values of the selection at the new frame; a member no
        // per-segment track holds now is no longer selectable in the Object List.
        managers::detail::RefreshPanel(kObjectPanel, 0);
        if (managers::detail::IsPanelOpen(kObjectListPanel)) {
            managers::detail::ObjectListFrameChanged();
            managers::detail::RedrawPanel(kObjectListPanel);
        }
    }
    return 0;
}

// The element of the object in the segment that covers the current frame. Null in a gap between
// segments, and also when the track was found through an ancestor and the segment holds no element
// for the object itself.
AnimElementCache* DravTrackManager::ElementCacheOfObject(const SceneMember* object) const {
    AnimTrack* track = object != nullptr ? FindTrackOfObject(object) : nullptr;
    AnimTrackSegment* segment = track != nullptr ? track->FindSegmentAtFrame(GetCurrentFrame()) : nullptr;
    return segment != nullptr ? AnimTrackSegment::FindElementCache(segment->GetElementCaches(), object, nullptr)
                              : nullptr;
}

// Drops selected members that no track holds at the given frame, and answers whether any were
// dropped. In a scene without tracks that is the whole selection.
bool DravTrackManager::DeselectUntrackedObjects(double frame) {
    if (scene == nullptr) return false;
    bool dropped = false;
    // Runs from the end because taking an entry out of the selection moves the later ones down.
    for (int32_t i = scene->SelectionCount() - 1; i >= 0; --i) {
        SceneMember* member = scene->GetSelected(i);
        bool held = false;
        for (int32_t t = 0; t < TrackCount() && !held; ++t) {
            const AnimTrack* track = GetTrack(t);
            held = track->GetTargetObject() == member || track->FindAssociatedObject(member, nullptr, frame);
        }
        if (held) continue;
        scene->ToggleSelection(member, false);
        dropped = true;
    }
    return dropped;
}

// Objects that are their own top-level node: no object above them.
static bool IsTopLevelObject(const Object& object) {
    const DAGNode* parent = object.GetParent();
    return parent == nullptr || parent->GetKind() != kKindObject;
}

// Copies local transforms of top-level objects only; objects below them are skipped, as their
// place is relative to their parent. Members are matched by name, and the transform is left alone
// when the lookup gives back the very same object.
void DravTrackManager::CopyObjectStatesToScene(SceneX* other) const {
    if (scene == nullptr || other == nullptr) return;
    for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
        Object* object = scene->GetObject(i);
        if (object == nullptr || !IsTopLevelObject(*object)) continue;
        auto* copy = dynamic_cast<DAGNode*>(other->FindOrCopyMemberByName(*object));
        if (copy != nullptr && copy != object) copy->GetLocalTransform().Assign(object->GetLocalTransform());
    }
}

// The opposite direction of CopyObjectStatesToScene, with one difference: an object that has no
// namesake in the other scene keeps its transform, and nothing is created for it.
void DravTrackManager::CopyObjectStatesFromScene(const SceneX* other) const {
    if (scene == nullptr || other == nullptr) return;
    for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
        Object* object = scene->GetObject(i);
        if (object == nullptr || !IsTopLevelObject(*object)) continue;
        if (auto* source = other->FindObject<Object>(object->GetName()); source != nullptr && source != object)
            object->GetLocalTransform().Assign(source->GetLocalTransform());
    }
}

bool DravTrackManager::CameraLocked() {
    const TolbraneApp* app = GetApp();
    return app != nullptr && app->GetSceneManager() != nullptr && app->GetSceneManager()->IsCameraLocked();
}

// States 0 and 2 on any track count as soloing, and state 2 also keeps the remaining objects
// shown. With tracks at 0, 1 and 1, only objects of the first are shown, and an object on no track
// is not. With 2, 1 and 1 all are shown except those of hidden tracks. An object invisible by
// itself or through its parents is never shown.
bool DravTrackManager::IsObjectSoloShown(Object& object) const {
    if (!object.IsVisibleWithParents()) return false;
    bool soloed = false, ghost = false;
    std::vector<AnimTrack*> tracks;
    CollectTracks(tracks);
    for (const AnimTrack* t : tracks) {
        const int32_t solo = t->GetSoloState();
        soloed = soloed || solo == 0 || solo == 2;
        ghost = ghost || solo == 2;
    }
    // The render asks this for every object: the track (a walk over every track's
    // members) only when a track state can hide the object.
    if ((!soloed || ghost) && !AnyObjectTrackHidden()) return true;
    // The object may be held through an ancestor, so a piece follows the hidden and solo states of
    // the track that its owner is on.
    const AnimTrack* track = FindTrackOfObject(&object);
    if (track != nullptr && track->IsHidden() != 0) return false;
    if (!soloed || ghost) return true;
    return track != nullptr && track->GetSoloState() != 1;
}

void DravTrackManager::ClearHostCamera() {
    hostFovs.clear();
    hostLenses.clear();
    hostMatrices.clear();
    hostCameraActive = false;
}

void DravTrackManager::SetHostFrameInfo(int32_t width, int32_t height, double pixelAspect) {
    hostFrameWidth = width;
    hostFrameHeight = height;
    hostPixelAspect = pixelAspect;
}

// Samples are addressed by their position, and the first one belongs to frame 0. The matrix is
// always added, the other two only when given, so a caller that supplies a field of view or lens
// has to do so from the first sample on; otherwise the values would line up with later matrices.
void DravTrackManager::RecordHostCameraSample(const Matrix4& matrix, const double* fieldOfView, const double* lens) {
    if (fieldOfView != nullptr) {
        hostFovs.push_back(*fieldOfView);
        hasHostFovs = true;
    }
    if (lens != nullptr) {
        hostLenses.push_back(*lens);
        hasHostLenses = true;
    }
    hostMatrices.push_back(matrix);
}

// Does nothing for a negative frame, without samples or without a camera. The frame-size settings
// go to the renderer and camera manager first, then the sampled matrix replaces the camera's local
// transform.
void DravTrackManager::ApplyHostCameraAtFrame(int32_t frame, Camera* camera) {
    if (frame < 0 || hostMatrices.empty() || camera == nullptr) return;
    if (ViewRenderState* state = RendererState(); state != nullptr) {
        state->hostPixelAspect = hostPixelAspect;
        state->hostFrameWidth = hostFrameWidth;
        state->hostFrameHeight = hostFrameHeight;
    }
    if (TolbraneApp* app = GetApp(); app != nullptr && app->GetCameraManager() != nullptr)
        app->GetCameraManager()->SetDefaultCameraAspect(int32_t(hostFrameWidth * hostPixelAspect), hostFrameHeight);
    camera->SetMode(CameraMode::Transform);
    // Past the last sample the camera holds its final place: with 100 samples, frame 250 uses
    // sample 99. The field of view and lens have bounds tests of their own, because their lists
    // can be shorter than the matrix list.
    const size_t index = std::min(size_t(frame), hostMatrices.size() - 1);
    camera->GetLocalTransform().SetMatrix(hostMatrices[index]);
    camera->SetProjection(CameraProjection::Perspective);
    camera->SetUnderScan(0.0);
    if (hasHostFovs && index < hostFovs.size()) camera->SetFieldOfView(hostFovs[index]);
    if (hasHostLenses && index < hostLenses.size()) camera->SetLens(hostLenses[index]);
}

// Setting the present state again changes nothing, so the objects are not flagged needlessly. The
// switch itself is read by GoToFrame, which hands it to each shown object's dynamics.
void DravTrackManager::SetSimulationOn(bool on) {
    if (on == simulationOn) return;
    simulationOn = on;
    RefreshSimulatedObjects();
}

void DravTrackManager::RefreshSimulatedObjects() {
    if (scene == nullptr) return;
    for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
        Object* object = scene->GetObject(i);
        if (object != nullptr && object->ObjectType() == Object::kTypeC) object->AddFlags(0x20);
    }
}

// A short form of GoToFrame that evaluates one track. It sets the same frame and scene time, but
// leaves out parent ordering, warps, the host camera, dynamics and the panels, and it gives -1 no
// special meaning. An index outside the list still moves the time.
int DravTrackManager::GoToFrameOnTrack(double frame, int32_t trackIndex) {
    AnimGlobals* globals = Globals();
    if (globals == nullptr) return 0;
    if (clampToRange) frame = std::clamp(frame, double(GetFrameStart()), double(std::max(GetFrameStart(), GetFrameEnd())));
    globals->SetCurrentFrame(frame);
    SetCurrentFrameClamped(int32_t(frame), scene);
    const double fps = GetFramesPerSecond();
    CurrentSceneSeconds = fps > 0.0 ? frame / fps : 0.0;
    SetCurrentSceneTime(CurrentSceneSeconds);
    if (AnimTrack* track = GetTrack(trackIndex); track != nullptr) EvaluateTrack(*track, frame, false, false);
    return 0;
}

// Moves tracks from pending to ordered so that each one comes after the track holding its parent
// object. A pass accepts only tracks whose parent track was placed in the pass before. With rows A
// (child of C), a warp, and C, the first pass places C, the second places A and takes the warp
// along: C, A, warp. Tracks that hang on each other in a ring, or on an object that is on no
// track, stay in pending.
void DravTrackManager::OrderTracksByParent(double frame, std::vector<AnimTrack*>& pending,
                                           std::vector<AnimTrack*>& ordered, std::vector<AnimTrack*>& resolved) const {
    // Pass by pass; a pass that places nothing ends it.
    for (int pass = 0; pass < 10000 && !resolved.empty() && !pending.empty(); ++pass) {
        std::vector<AnimTrack*> placed;
        // Runs from the end so that erasing entry i, and those following it, leaves the entries
        // still to be visited at their index.
        for (int32_t i = int32_t(pending.size()) - 1; i >= 0; --i) {
            if (size_t(i) >= pending.size()) continue;
            AnimTrack* track = pending[size_t(i)];
            AnimTrack* parentTrack = nullptr;
            if (track->GetTrackType() == kObjectTrack) {
                const AnimTrackSegment* segment = track->FindSegmentNearFrame(frame, true);
                if (segment != nullptr && segment->GetParentObject() != nullptr) {
                    parentTrack = FindTrackOfObject(segment->GetParentObject());
                    if (parentTrack == nullptr) continue;
                }
            } else if (track->GetTrackType() != kCameraTrack) {
                continue;
            }
            if (!Contains(resolved, parentTrack)) continue;
            placed.push_back(track);
            ordered.push_back(track);
            pending.erase(pending.begin() + i);
            // Camera, light and warp tracks that follow an object track travel with it.
            while (size_t(i) < pending.size() && pending[size_t(i)]->GetTrackType() != kObjectTrack) {
                ordered.push_back(pending[size_t(i)]);
                pending.erase(pending.begin() + i);
            }
        }
        // Replaced, not extended: a child is due in the pass right after its parent's, so older
        // tracks need not be searched again. An empty result ends the loop.
        resolved = placed;
    }
}

// ---- Creation ------------------------------------------------------------------------------

int DravTrackManager::NewTrack(const char* name, const std::vector<SceneMember*>& members, int32_t type,
                               bool ownNode, bool select, bool firstPose, bool detach, int32_t insertAfter,
                               bool rebuild) {
    // Makes a track with a null primitive as its node when ownNode is set; otherwise the name is
    // that of an existing track, and the call ends if there is none. The members are then attached
    // according to the track type, and firstPose adds one pose that holds them.
    if (scene == nullptr || name == nullptr) return 0;
    SceneX& sc = *scene;
    AnimTrack* track = nullptr;
    if (ownNode) {
        char nodeName[SceneMember::kNameSize];
        std::snprintf(nodeName, sizeof nodeName, "%s", name);
        // The name is made unique before the track name is derived from it, so node and track keep
        // matching names.
        if (sc.GetNameTable().Contains(nodeName, true, false) != 0) sc.MakeUniqueName(nodeName);
        const std::string trackName = std::string(nodeName) + kTrackSuffix;
        track = new AnimTrack(sc, trackName.c_str(), type);  // the scene owns it
        ObjectP* node = CreateNullPrimitive(sc, nodeName, 0);
        node->SetOpenHierarchy(true);
        track->SetTargetNode(node->GetNameRef());
    } else {
        track = sc.FindAnimTrack(name);
        if (track == nullptr) return 0;
    }

    std::vector<SceneMember*> elements;
    std::vector<SceneMember*> cameras;
    if (type == kCameraTrack) {
        // Taken out first, so that the insertion moves the track in the list instead of entering
        // it twice.
        sc.RemoveMember(track, kKindAnimTrack);
        sc.InsertAnimTrack(track, -1);
        if (SceneMember* camera = sc.GetCamera<SceneMember>(0); camera != nullptr) cameras.push_back(camera);
        track->SetCameraList(cameras);
    } else if (type == kWarpTrack) {
        if (insertAfter >= 0) {
            sc.RemoveMember(track, kKindAnimTrack);
            sc.InsertAnimTrack(track, insertAfter);
        }
        // The track's warp: its poses take copies of it, and the warp target is set on it.
        track->SetWarpInstance(std::make_unique<WarpInstance>());
        track->SetSelected(true);
    } else if (type == kObjectTrack) {
        elements = ExpandGroups(members);
        Object* node = track->GetTargetObject();
        // The track's own node leads the element list. It is added only when the members do not
        // already begin with it.
        if (node != nullptr && (elements.empty() || elements.front() != node)) elements.insert(elements.begin(), node);
        // Detaching goes through every track, this one included, so it has to happen before the
        // members are associated; afterwards it would take them straight out again. The rebuild
        // between the two lays out the other tracks without them.
        if (detach) DetachObjectsFromTracks(members);
        if (rebuild) RebuildTracks();
        track->SetAssociatedObjects(elements);
    }

    if (select) {
        // The new track alone is selected; its node becomes the selection with the rows.
        for (int32_t i = 0; i < TrackCount(); ++i) {
            AnimTrack* each = GetTrack(i);
            each->SetSelected(each == track);
            if (timeline != nullptr && each != track) each->DeselectAllSegments();
        }
        if (timeline != nullptr && type != kObjectTrack && track->GetTargetObject() != nullptr)
            sc.SelectOnly(track->GetTargetObject(), true);
    }

    if (firstPose) {
        int32_t first = GetFrameStart();
        // One second from the start, both ends counted: start 0 at 30 frames per second gives
        // int(29.5), so last is 29 and the length 30. A shorter scene cuts this at its end, and
        // the length is kept at 1 or more.
        int32_t last = std::min(int32_t(first + GetFramesPerSecond() - 0.5), GetFrameEnd());
        if (timeline != nullptr && select) {
            // On the timeline the first pose is placed at the time marker, as Add Pose places
            // one: a single frame for a camera, a second for the others.
            first = int32_t(GetCurrentFrame());
            last = LastFrameOfNewPose(type, first, int32_t(std::max(1.0, GetFramesPerSecond()) + first + 0.5 - 1.0));
        }
        AnimPose& pose = track->AppendPose();
        pose.SetFrameStart(first);
        pose.SetLength(std::max(1, last - first + 1));
        if (type == kObjectTrack && !elements.empty())
            pose.CreateElementCaches(elements);
        else if (type == kCameraTrack && !cameras.empty())
            pose.CreateCameraElementCaches(cameras);
        if (type == kWarpTrack && track->GetWarpInstance() != nullptr) {
            // The pose's warp is fitted to the objects of the track it bends.
            WarpInstance* warp = pose.SetWarpInstance(*track->GetWarpInstance());
            if (AnimTrack* bent = FindObjectTrackBeforeWarp(track, nullptr); bent != nullptr && warp != nullptr)
                warp->AutoSetValues(*bent);
        }
        pose.SetChanged(true);
        UpdateSegments(*track);
        // The frame number has not changed, so without force this call would return before the new
        // warp is applied.
        if (type == kWarpTrack) GoToFrame(GetCurrentFrame(), true, false, true);
    }
    return 0;
}

// At 30 frames per second in a scene ending at 300, a pose from frame 10 runs to 39, while one
// from 290 asks for 319 and stops on 299. From frame 300 on there is nothing to stop at and the
// full second is kept. The result is never before first, so the length is at least 1.
int32_t DravTrackManager::LastFrameOfNewPose(int32_t type, int32_t first, int32_t oneSecondOn) const {
    if (type == kCameraTrack) return first;
    // The scene's frames run to frameEnd - 1: a pose placed inside them stops on the last.
    const int32_t end = GetFrameEnd();
    if (first < end) oneSecondOn = std::min(oneSecondOn, end - 1);
    return std::max(oneSecondOn, first);
}

// Adds objects to a track behind a given member, or puts them on a new track when the index is
// negative. On an existing track each object needs a parent, an element in every segment, and a
// place in the track's member list, set up in that order before the segments are updated.
int DravTrackManager::PutObjectsOnTrack(int32_t trackIndex, const std::vector<SceneMember*>& objects,
                                        SceneMember* after, bool afterSubtree, bool keepParents) {
    if (scene == nullptr || objects.empty()) return 0;
    if (trackIndex < 0) {
        // Noted beforehand because NewTrack detaches the objects, which can move them to the root.
        // Those that had a parent are put back under it afterwards.
        std::vector<DAGNode*> parents;
        for (SceneMember* object : objects) parents.push_back(AsNode(object) != nullptr ? AsNode(object)->GetParent() : nullptr);
        NewTrack("Object Track.1", objects, kObjectTrack, true, true, true, true, -1, true);
        for (size_t i = 0; i < objects.size(); ++i)
            if (DAGNode* node = AsNode(objects[i]); node != nullptr && parents[i] != nullptr) node->SetParent(parents[i]->GetNameRef());
        return 0;
    }
    AnimTrack* track = GetTrack(trackIndex);
    if (track == nullptr) return 0;
    // Both keepParents and a member to follow are needed to skip the detaching; then the objects
    // are rearranged within the hierarchy they already have.
    if (!keepParents || after == nullptr) {
        DetachObjectsFromTracks(objects);
        // Carrying the groups along puts every element at the start of each segment in turn,
        // so the scene would be left standing at the start of some track's last segment,
        // away from the current frame; a hidden track is not laid out again, and the next
        // pose capture (OK among them) would take that for a move. Every node that keeps its
        // parent is put back where it stood.
        struct Standing {
            DAGNode* node;
            int32_t kind;
            DAGNode* parent;
            NodeTransform transform;
        };
        std::vector<Standing> standing;
        for (const int32_t kind : {kKindObject, kKindCamera, kKindGroup})
            for (int32_t i = 0; i < scene->MemberCount(kind); ++i)
                if (SceneMember* member = scene->MemberAt(kind, i); IsHierarchyNodeKind(member)) {
                    auto* node = static_cast<DAGNode*>(member);
                    standing.push_back({node, kind, node->GetParent(), NodeTransform().Assign(node->GetLocalTransform())});
                }
        ResetAllTracks();
        // Scene membership is tested before the node is touched, so one that left the scene is not
        // read. A node with a new parent is passed over, because its saved transform was relative
        // to the old one.
        for (Standing& kept : standing)
            if (scene->IndexOfMember(kept.node, kept.kind) >= 0 && kept.node->GetParent() == kept.parent)
                kept.node->GetLocalTransform().Assign(kept.transform);
    }
    Object* trackNode = track->GetTargetObject();
    SceneMember* previous = after;
    for (SceneMember* member : objects) {
        DAGNode* object = AsNode(member);
        if (object == nullptr) continue;
        // The default parent is the track's node. An object at least two levels below a top-level
        // node keeps its own: in root, text, line, letter, the letter stays under the line, while
        // a line directly below the text goes to the track's node.
        DAGNode* n = trackNode;
        if (!IsUnderRoot(object) && !IsUnderRoot(object->GetParent())) n = object->GetParent();
        DAGNode* parent = nullptr;
        // The track's node is never made its own parent; for it, parent stays null and its element
        // gets none.
        if (n != object) {
            DAGNode* previousParent = AsNode(previous) != nullptr ? AsNode(previous)->GetParent() : nullptr;
            if (keepParents && previous != nullptr && !IsUnderRoot(object)) {
                // Here only the element's parent is chosen; the scene hierarchy is not changed.
                // The two other branches move the object itself, next to the previous member or
                // under the default parent.
                parent = IsUnderRoot(object->GetParent()) ? n : object->GetParent();
            } else if (previousParent != nullptr && previousParent->GetKind() == kKindObject) {
                parent = previousParent;
                object->SetParentByName(parent->GetName());
            } else {
                parent = n;
                if (n != nullptr && object->GetParent() != n) object->SetParentByName(n->GetName());
            }
        }
        if (auto* asObject = dynamic_cast<Object*>(object); asObject != nullptr && !IsNullObject(asObject) &&
                                                             !asObject->HasStateFlags(Object::kStateIsFragment))
            asObject->AddFlags(Object::kUpdateNeedsFragments);
        for (AnimTrackSegment* segment : track->SegmentList()) {
            AnimElementList& list = segment->GetElementCaches();
            // A segment that already has an element for the member keeps it, settings included,
            // and is not marked as changed.
            if (AnimTrackSegment::FindElementCache(list, member, nullptr) != nullptr) continue;
            // A fresh element for the object: its list made alone, then moved over.
            AnimElementList made;
            segment->CreateElementCachesIn({member}, made);
            if (made.empty()) continue;
            if (parent != nullptr) made.front()->SetParent(parent);
            list.push_back(std::move(made.front()));
            segment->SetChanged(true);
        }
        // The next object is placed relative to this one, so the given order is kept.
        previous = member;
    }
    track->InsertAssociatedObjects(objects, after, afterSubtree);
    UpdateSegments(*track);
    return 0;
}

// Works in two steps: the members are widened to everything that must leave with them, and that
// list is then taken off every track. Groups are replaced by their children.
int DravTrackManager::DetachObjectsFromTracks(const std::vector<SceneMember*>& members) {
    if (scene == nullptr) return 0;
    std::vector<SceneMember*> list;
    const auto add = [&list](SceneMember* member) {
        if (member != nullptr && std::find(list.begin(), list.end(), member) == list.end()) list.push_back(member);
    };
    for (SceneMember* member : members) {
        DAGNode* node = AsNode(member);
        if (node == nullptr) continue;
        if (member->GetKind() == kKindGroup) {
            for (int32_t i = 0; i < node->GetChildRefs().Count(); ++i) list.push_back(node->GetChild(i));
            continue;
        }
        if (IsUnderRoot(node)) {
            NameRefArray below;
            node->CollectDescendants(below, false);
            for (const NameRef& ref : below) add(static_cast<SceneMember*>(ref.Value()));
            // In set mode a top-level node stays on its track and only its descendants leave.
            if (setMode) continue;
        }
        // Fragments belong to the object they were made from, so they are listed ahead of it and
        // leave the tracks with it.
        if (member->GetKind() == kKindObject && static_cast<Object*>(member)->HasStateFlags(Object::kStateHasFragments))
            for (int32_t i = 0; i < node->CountChildren(false); ++i) {
                DAGNode* child = node->GetChild(i);
                if (child != nullptr && child->GetKind() == kKindObject &&
                    static_cast<Object*>(child)->HasStateFlags(Object::kStateIsFragment))
                    add(child);
            }
        add(member);
    }
    // The track takes the elements out of its segments, so groups, child elements and the
    // transitions' launch orders follow.
    for (int32_t t = 0; t < TrackCount(); ++t) {
        AnimTrack* track = GetTrack(t);
        // The element counts before the removal show afterwards which segments lost something.
        // Only those are marked as changed, so the others are not laid out again.
        std::vector<size_t> counts;
        for (AnimTrackSegment* segment : track->SegmentList()) counts.push_back(segment->GetElementCaches().size());
        track->RemoveObjects(list);
        std::vector<AnimTrackSegment*> segments = track->SegmentList();
        for (size_t i = 0; i < segments.size() && i < counts.size(); ++i)
            if (segments[i]->GetElementCaches().size() != counts[i]) segments[i]->SetChanged(true);
    }
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        DAGNode* node = AsNode(*it);
        // Only objects directly below a top-level node are moved to the root. Deeper ones keep
        // their parent and travel with it, and those already at the top need no move.
        if (node == nullptr || IsUnderRoot(node) || !IsUnderRoot(node->GetParent())) continue;
        node->SetParent(scene->GetRoot()->GetNameRef());
    }
    return 0;
}

int DravTrackManager::CreateTracksForObjects(int32_t firstIndex, bool oneTrackPerObject) {
    if (scene == nullptr || firstIndex < 0 || firstIndex >= scene->ObjectCount()) return 0;
    std::vector<SceneMember*> objects;
    // Gathered before any track is made, because each new track adds a null primitive of its own
    // to the scene, which must not get a track in turn.
    for (int32_t i = firstIndex; i < scene->ObjectCount(); ++i) objects.push_back(scene->GetObject(i));
    if (oneTrackPerObject) {
        for (SceneMember* object : objects) {
            NewTrack("Object Track.1", {object}, kObjectTrack, true, true, true, true, -1, true);
            RebuildTracks(GetTrack(TrackCount() - 1));
        }
    } else {
        NewTrack("Object Track.1", objects, kObjectTrack, true, true, true, true, -1, true);
        RebuildTracks(GetTrack(TrackCount() - 1));
    }
    GoToFrame(GetCurrentFrame(), false, false, true);
    return 0;
}

// Adds a pose over frames start to start + length - 1. Fails without changing the track when the
// index is invalid, the length is below 1 or the frames are taken.
bool DravTrackManager::AddPose(int32_t trackIndex, int32_t start, int32_t length) {
    AnimTrack* track = GetTrack(trackIndex);
    if (track == nullptr || length < 1) return false;
    const int32_t end = start + length - 1;
    int32_t insertAt = track->SegmentCount();
    for (int32_t i = 0; i < track->SegmentCount(); ++i) {
        const AnimTrackSegment* segment = track->GetSegment(i);
        // Both ends count as occupied. Beside a segment from 0 to 29, a pose starting at 29 is
        // refused and one starting at 30 is accepted.
        if (segment->GetFrameStart() <= end && segment->GetFrameEnd() >= start) return false;
        // Remembers the first segment that lies wholly behind the new pose, which keeps the
        // segments in frame order. If there is none, the pose goes to the end.
        if (segment->GetFrameStart() > end && insertAt == track->SegmentCount()) insertAt = i;
    }
    auto pose = std::make_unique<AnimPose>(*scene, track);
    pose->SetFrameStart(start);
    pose->SetLength(length);
    std::vector<SceneMember*> objects = track->CollectAssociatedObjects(-1.0, true);
    objects.erase(std::remove(objects.begin(), objects.end(), nullptr), objects.end());
    pose->CreateElementCaches(objects);
    pose->SetChanged(true);
    track->InsertSegmentAt(std::move(pose), insertAt);
    UpdateSegments(*track);
    return true;
}

// Writes the objects' present transforms into the pose at the given frame. Fails when the frame
// lies in a gap or in a segment that is not a pose, such as a transition.
bool DravTrackManager::StorePose(int32_t trackIndex, double frame) {
    AnimTrack* track = GetTrack(trackIndex);
    if (track == nullptr) return false;
    auto* pose = dynamic_cast<AnimPose*>(track->FindSegmentAtFrame(frame));
    if (pose == nullptr) return false;
    std::vector<SceneMember*> objects = track->CollectAssociatedObjects(-1.0, true);
    objects.erase(std::remove(objects.begin(), objects.end(), nullptr), objects.end());
    // The pose's own elements take the transforms, so their settings (tweaks, the animated
    // flag, groups) stay; an object new to the track gets an element after the one before it.
    SceneMember* previous = nullptr;
    for (SceneMember* object : objects) {
        if (AnimTrackSegment::FindElementCache(pose->GetElementCaches(), object, nullptr) == nullptr)
            pose->AddElement(object, previous, true, false);
        previous = object;
    }
    pose->CaptureElementTransforms(frame, objects, nullptr, true);
    // A text null's own place is carried by its letters (the capture multiplies it into
    // theirs), so the null is not kept where it stands: that would turn the text twice.
    pose->SetChanged(true);
    UpdateSegments(*track);
    return true;
}

// ---- Rebuild ---------------------------------------------------------------------------------

void DravTrackManager::UpdateSegments(AnimTrack& track) {
    // The changed poses first, then the transitions beside them, which run to the poses'
    // new places (an exit's transition to the pose after it too).
    track.UpdateSegments(-1);
}

// Starts a new chain with an empty visited list. RebuildTracks shares one list across its tracks
// instead.
int DravTrackManager::RebuildTrack(AnimTrack* track, int32_t segmentIndex) {
    std::vector<AnimTrack*> visited;
    return RebuildTrackOnce(track, segmentIndex, visited);
}

// Works out the parent matrix of each segment, updates the track, and then does the same for the
// tracks that depend on it. Returns -1 for null and 0 otherwise, also when the track had its turn
// already. The current frame is saved at the start, since the work in between steps the scene to
// other frames.
int DravTrackManager::RebuildTrackOnce(AnimTrack* track, int32_t segmentIndex, std::vector<AnimTrack*>& visited) {
    if (track == nullptr) return -1;
    // Tracks whose poses hang on each other's objects depend on each other: each is rebuilt
    // once per command, which ends the chain.
    if (Contains(visited, track)) return 0;
    visited.push_back(track);
    const double frame = GetCurrentFrame();

    std::vector<AnimTrack*> dependents;
    for (int32_t i = 0; i < TrackCount(); ++i) {
        AnimTrack* other = GetTrack(i);
        if (other != track && other->DependsOnTrack(*track)) dependents.push_back(other);
    }

    // The running parent matrix, with an explicit flag: a matrix whose first element is 0
    // (a quarter turn about y or z) is as set as any other.
    Matrix4 running;
    running.SetIdentity();
    bool runningSet = false;
    const AnimTrackSegment* reference = nullptr;
    const Object* previousParent = nullptr;
    std::vector<AnimTrackSegment*> segments = track->SegmentList();
    // Consecutive segments with the same parent share one running matrix. It is worked out anew
    // only where the parent changes, so a track that hangs on one object throughout keeps a single
    // reference.
    for (size_t i = 0; i < segments.size(); ++i) {
        AnimTrackSegment* segment = segments[i];
        Object* parent = segment->GetParentObject();
        if (i == 0) {
            reference = segment;
            running = segment->GetParentMatrix();
            runningSet = parent == nullptr || segment->GetParentNodeFlag();
        }
        if (!runningSet) {
            if (parent != nullptr) {
                // The parent's world matrix is read from the live object, so its track is first
                // updated and brought to the start of the reference segment. Without that, the
                // matrix would belong to whatever frame the scene stands at.
                if (AnimTrack* parentTrack = FindTrackOfObject(parent); parentTrack != nullptr && parentTrack != track) {
                    UpdateSegments(*parentTrack);
                    parentTrack->EvaluateAtFrame(reference->GetFrameStart(), false, true, false, false);
                }
                running = parent->GetWorldMatrix();
            } else {
                running.SetIdentity();
            }
            runningSet = true;
        }
        if (i == 0 || parent == previousParent) {
            segment->SetParentNode(parent != nullptr ? &parent->GetNameRef() : nullptr, running, true);
        } else {
            reference = segment;
            // Carries the place over from one parent to the next. If the old parent ends at x = 10
            // and the segment's matrix is at x = 12, a holds the offset 2; a new parent standing
            // at x = 50 gives b at 52. With no old parent a stays the identity and b is the new
            // parent's matrix; with no new parent b is the identity.
            Matrix4 a, b;
            a.SetIdentity();
            b.SetIdentity();
            if (parent != nullptr) {
                if (previousParent != nullptr) {
                    // The two GoToFrame calls cannot be swapped or merged: the old parent is read
                    // at the last frame of its segment and the new one at the first frame of the
                    // next.
                    GoToFrame(segments[i - 1]->GetFrameEnd(), true, false, true);
                    Matrix4 inverse;
                    inverse.AssignInverse(const_cast<Object*>(previousParent)->GetWorldMatrix());
                    MultiplyMatrix4(a, inverse, segments[i - 1]->GetParentMatrix());
                }
                GoToFrame(segment->GetFrameStart(), true, false, true);
                MultiplyMatrix4(b, parent->GetWorldMatrix(), a);
            } else {
                GoToFrame(segment->GetFrameStart(), true, false, true);
            }
            segment->SetParentNode(parent != nullptr ? &parent->GetNameRef() : nullptr, b, true);
            running = b;
        }
        if (int32_t(i) == segmentIndex) segment->SetChanged(true);
        previousParent = parent;
    }
    if (simulationOn) track->FlagObjectsForUpdate();
    if (segmentIndex >= 0 && size_t(segmentIndex) < segments.size()) segments[size_t(segmentIndex)]->SetChanged(true);
    UpdateSegments(*track);
    for (AnimTrack* dependent : dependents) RebuildTrackOnce(dependent, -1, visited);
    GoToFrame(frame, true, false, true);
    return 0;
}

// Rebuilds the first track that has the object as a member, together with its dependents. If no
// track has it, all are rebuilt.
void DravTrackManager::RebuildTrackOfObject(const SceneMember* object) {
    for (int32_t i = 0; i < TrackCount(); ++i) {
        AnimTrack* track = GetTrack(i);
        if (track != nullptr && track->FindAssociatedObject(object, nullptr, -1.0)) {
            RebuildTrack(track, -1);
            return;
        }
    }
    RebuildTracks();
}

// Several objects on one track lead to a single rebuild of that track; objects on no track are
// passed over.
void DravTrackManager::UpdateTrackCentres(const std::vector<SceneMember*>& objects) {
    std::vector<AnimTrack*> edited;
    for (const SceneMember* object : objects)
        if (AnimTrack* track = FindTrackOfObject(object); track != nullptr && !Contains(edited, track))
            edited.push_back(track);
    for (AnimTrack* track : edited) RebuildTracks(track);
}

// Rebuilds the given track, or all of them for null. Every segment is marked first, so all are
// laid out anew and not just the edited ones. The selection is saved beforehand and put back in
// its old order.
void DravTrackManager::RebuildTracks(AnimTrack* only) {
    if (scene == nullptr) return;
    PointerArray selection;
    for (int32_t i = 0; i < scene->SelectionCount(); ++i) selection.Append(scene->GetSelected(i));
    // Shared by all tracks of this call. If B depends on A, rebuilding A also rebuilds B; when B's
    // own turn comes its segments are updated, but the chain is not run again.
    std::vector<AnimTrack*> visited;
    const auto rebuild = [&](AnimTrack& track) {
        for (AnimTrackSegment* segment : track.SegmentList()) segment->SetChanged(true);
        UpdateSegments(track);
        RebuildTrackOnce(&track, -1, visited);
    };
    if (only != nullptr) {
        rebuild(*only);
    } else {
        for (int32_t i = 0; i < TrackCount(); ++i) rebuild(*GetTrack(i));
    }
    scene->ClearSelection(false);
    for (void* member : selection) scene->AddToSelection(static_cast<SceneMember*>(member), false, false, false);
}

// Collects the rows in rising order and deletes them from the last to the first, so that a
// deletion does not shift the rows still waiting. Answers whether anything was removed. In set
// mode nothing is, because the set tracks hold little more than their node when new.
bool DravTrackManager::RemoveEmptyTracks(bool /*ask*/) {
    if (scene == nullptr || setMode) return false;
    // An object track whose objects are only its node and group nulls goes, with the warp
    // tracks that follow it; a warp track whose node is gone goes too.
    std::vector<int32_t> rows;
    bool removedRun = false;
    // removedRun is true from an emptied object track up to the next track that is not a warp.
    // With rows camera, empty object, warp, filled object, warp, rows 1 and 2 go and row 4 stays.
    for (int32_t r = 0; r < TrackCount(); ++r) {
        AnimTrack* track = GetTrack(r);
        const int32_t type = track->GetTrackType();
        if (type == kWarpTrack) {
            if (removedRun || track->GetTargetObject() == nullptr) rows.push_back(r);
            continue;
        }
        removedRun = false;
        if (type != kObjectTrack) continue;
        bool movesSomething = false;
        for (SceneMember* object : track->CollectAssociatedObjects(-1.0, true)) {
            const auto* primitive = dynamic_cast<const ObjectP*>(object);
            const bool groupNull = primitive != nullptr && primitive->PrimitiveType() == PrimitiveType::GroupNull;
            // Null entries, the track's node and group nulls do not count, so a track holding just
            // its node and two group nulls is empty.
            movesSomething = movesSomething || (object != nullptr && object != track->GetTargetObject() && !groupNull);
        }
        if (movesSomething) continue;
        rows.push_back(r);
        removedRun = true;
    }
    if (rows.empty()) return false;
    // Deleting a row empties the scene selection: the selected members that outlive the
    // tidying are selected again, in their order (a new object stays selected).
    std::vector<std::pair<SceneMember*, int32_t>> selected;
    // The kind is read while the member still exists. After the deletions the lookup uses the
    // saved kind and the pointer, so a deleted member is not read.
    for (int32_t i = 0; i < scene->SelectionCount(); ++i)
        if (SceneMember* member = scene->GetSelected(i)) selected.emplace_back(member, member->ListKind());
    // The question was the caller's: each row goes without another.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) DeleteTracks(*it, true, false);
    for (const auto& [member, kind] : selected)
        if (scene->IndexOfMember(member, kind) >= 0 && !scene->IsInSelection(member))
            scene->AddToSelection(member, false, false, false);
    return true;
}

// Runs through the segments of each track in order, which leaves the elements standing where the
// last one put them. PutObjectsOnTrack saves the transforms before this call and restores them
// afterwards.
int DravTrackManager::ResetAllTracks() {
    for (int32_t i = 0; i < TrackCount(); ++i) {
        AnimTrack* track = GetTrack(i);
        for (int32_t s = 0; s < track->SegmentCount(); ++s) track->PropagateGroups(s);
    }
    return 0;
}

// ---- Set mode --------------------------------------------------------------------------------

bool DravTrackManager::SceneUsesSets(const SceneX& target) {
    // The name is the one SetSetMode gives its first track: "Set 0" plus the track suffix.
    return target.FindAnimTrack("Set 0_AnimTrack") != nullptr;
}

// Turning the mode on makes sure the target has all kSetCount set tracks, each with a node. Tracks
// and nodes that exist are left as they are, so a repeated call adds nothing. Turning it off only
// clears the flags; the tracks stay in the scene.
void DravTrackManager::SetSetMode(bool on, SceneX& target) {
    setMode = on;
    if (ViewRenderState* state = RendererState(); state != nullptr) state->setMode = on;
    if (!on) return;
    SceneX* saved = scene;
    // GetFrameStart, GetFrameEnd and GetFramesPerSecond read from the member scene, so it points
    // to the target while the tracks are made. The old pointer has to be put back on the way out,
    // and a return added inside the loop would skip that.
    scene = &target;
    for (int32_t i = 0; i < kSetCount; ++i) {
        char nodeName[32];
        std::snprintf(nodeName, sizeof nodeName, "Set %d", i);
        const std::string trackName = std::string(nodeName) + kTrackSuffix;
        AnimTrack* track = target.FindAnimTrack(trackName.c_str());
        if (track == nullptr) {
            track = new AnimTrack(target, trackName.c_str(), kObjectTrack);  // the scene owns it
            const int32_t first = GetFrameStart();
            const int32_t last = std::min(int32_t(first + GetFramesPerSecond() - 0.5), GetFrameEnd());
            AnimPose& pose = track->AppendPose();
            pose.SetFrameStart(first);
            pose.SetLength(std::max(1, last - first + 1));
        }
        // Tested apart from the track's existence, so a track that was already there but has no
        // node gets one as well.
        if (track->GetTargetObject() == nullptr) {
            // A group null, placed where the scene's group of the same number stands.
            ObjectP* node = CreateNullPrimitive(target, nodeName, 0);
            node->SetPrimitiveType(PrimitiveType::GroupNull);
            if (Group* group = i < target.GroupCount() ? target.GetGroup(i) : nullptr; group != nullptr)
                node->GetLocalTransform().SetTranslate(group->GetLocalTransform().GetTranslate());
            track->SetTargetNode(node->GetNameRef());
            track->SetAssociatedObjects({node});
            // The pose was made before the node existed, so its element for the node is created
            // here, and the change mark makes the next update lay it out.
            if (AnimTrackSegment* first = track->GetSegment(0); first != nullptr) {
                first->CreateElementCaches({node});
                first->SetChanged(true);
            }
        }
    }
    scene = saved;
}
