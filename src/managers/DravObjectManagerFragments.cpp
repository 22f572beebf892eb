// Fragmentation: objects cut into "Fragment.n" pieces that hang under them and animate on
// their own, re-cut whenever their track's first pose or the objects change.

#include "managers/DravObjectManager.h"

#include "managers/DravTrackManager.h"

#include "app/DravSceneManager.h"
#include "app/SetupWindowHooks.h"
#include "app/TolbraneApp.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "effects/FragmentationParams.h"
#include "mesh/PackedObjDB.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "scene/MemberNames.h"
#include "scene/Progress.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "toolkit/qvMessageLoop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// Cuts objects into child pieces and keeps the pieces in step with the parameters held by their
// tracks. UpdateFragmentedObjects sorts objects into one group per track, reads the parameters
// from the track's first segment and passes each group to FragmentObjects, which deletes the old
// pieces, slices the meshes and hangs the new pieces under their objects. Both use the scene's
// selection as working storage, so they rebuild it before returning. Cancelling goes through the
// progress status: the Escape callback raises it, and the cutting loops stop when ReportProgress
// answers nonzero.
int EscapeAbortCheck(void* /*data*/, int32_t /*done*/, int32_t /*total*/) {
    if (IsEscapeKeyDown()) SetProgressStatus(1, GetProgressValue());
    return 0;
}

static bool IsFragment(const SceneMember* member) {
    const auto* object = dynamic_cast<const Object*>(member);
    return object != nullptr && object->HasStateFlags(Object::kStateIsFragment);
}

static bool InList(const PointerArray& list, const void* member) {
    for (void* entry : list)
        if (entry == member) return true;
    return false;
}

// A node without a parent is not top level; only a direct child of the root is. FragmentObjects
// leaves such nodes uncut.
static bool IsTopLevel(const SceneMember* member) {
    const auto* node = dynamic_cast<const DAGNode*>(member);
    return node != nullptr && node->GetParent() != nullptr && node->GetParent()->GetKind() == kKindRoot;
}

// The number the first piece's name carries: what follows the last "." of "Fragment.1"
// made unique (1 when there is no ".").
static int32_t FirstFragmentNumber(const SceneX& scene) {
    char name[SceneMember::kNameSize];
    MakeUniqueMemberName(scene, "Fragment.1", name, nullptr);
    const char* dot = std::strrchr(name, '.');
    return dot != nullptr ? std::atoi(dot + 1) : 1;
}

// Returns true only when the dialog was accepted. In every other case, a missing app included, the
// selection is rebuilt from the given objects without their fragments. The undo step is recorded
// before the dialog opens, whatever the answer.
bool DravObjectManager::ShowFragmentationOptions(const PointerArray& objects, bool /*enabledNow*/,
                                                 FragmentationParams& params) {
    if (scene == nullptr) return false;
    std::vector<SceneMember*> kept;
    for (void* entry : objects) {
        auto* member = static_cast<SceneMember*>(entry);
        if (member != nullptr && !IsFragment(member)) kept.push_back(member);
    }
    TolbraneApp* app = GetApp();
    DravSceneManager* manager = app != nullptr ? app->GetSceneManager() : nullptr;
    int32_t x = 0, y = 0;
    if (manager != nullptr) manager->GetFragDialogPos(x, y);
    y = std::max(y, 0);
    RecordUndoForScene(*scene, true);
    bool accepted = false;
    // The dialog position and the acceptance are separate answers: the position is stored even
    // when the user declines, provided the call itself returned true.
    if (app != nullptr && app->SetupWindow().RunFragmentationOptions(params, x, y, accepted) && manager != nullptr)
        manager->SetFragDialogPos(x, y);
    if (accepted) return true;
    scene->ClearSelection(true);
    for (SceneMember* member : kept) scene->AddToSelection(member, true, true, true);
    SelectionChanged(false);
    return false;
}

// Returns false only after an abort. With inactive parameters nothing is sliced, so the call just
// removes the old pieces and clears the flags.
bool DravObjectManager::FragmentObjects(const PointerArray& objects, int32_t mode, FragmentationParams& params,
                                        bool recordUndo) {
    if (scene == nullptr) return true;
    SceneX& sc = *scene;
    if (recordUndo) RecordUndoForScene(sc, true);
    // The selection must start empty, because everything selected by the loop below is deleted
    // after it.
    sc.ClearSelection(true);

    std::vector<Object*> cut, keep;
    std::vector<std::pair<Object*, bool>> flags;
    for (void* entry : objects) {
        auto* object = dynamic_cast<Object*>(static_cast<SceneMember*>(entry));
        if (object == nullptr) continue;
        const bool fragment = object->HasStateFlags(Object::kStateIsFragment);
        if (!fragment && !IsTopLevel(object)) cut.push_back(object);
        // Mode 0 reselects only objects that already had fragments; any other mode reselects every
        // object that is about to be cut.
        if (mode == 0 ? object->HasStateFlags(Object::kStateHasFragments) : (!fragment && !IsTopLevel(object)))
            keep.push_back(object);
        // Read now because the last loop writes the animate flag back once the pieces have been
        // replaced.
        if (!fragment && !IsNullObject(object))
            flags.emplace_back(object, object->HasStateFlags(Object::kStateAnimateFragments));
        SelectFragments(object);
    }
    // The old fragments go.
    DeleteSelectedObjects(false, false, false);

    bool aborted = false;
    const bool enabled = params.IsActive();
    if (enabled) {
        BoundingBox globalBox;
        const bool global = params.globLoc == FragmentationParams::kGlobal;
        // A global cut treats the whole group as one body, so all objects share the union of their
        // bounds. An empty union is replaced by a practically unlimited box.
        if (global && !cut.empty()) {
            for (Object* object : cut) {
                BoundingBox bounds;
                object->BoundsAtQuality(bounds, DAGNode::kModePreview);
                globalBox.Union(bounds);
            }
            if (globalBox.IsEmpty()) globalBox = BoundingBox{-1e20, 1e20, -1e20, 1e20, -1e20, 1e20};
        }
        SetProgressCallback(EscapeAbortCheck, nullptr);
        SetProgressStatus(0, 0);
        for (size_t p = 0; p < cut.size() && !aborted; ++p) {
            Object* object = cut[p];
            if (ReportProgress(0, 0) != 0) {
                aborted = true;
                break;
            }
            object->SetStateFlags(Object::kStateHasFragments, true);
            BoundingBox box = globalBox;
            if (!global) object->GetLocalBounds(box, DAGNode::kModePreview);
            const Point3 centre = box.IsEmpty() ? Point3{} : box.Center();
            PackedObjDB* mesh = object->MeshForMode(DAGNode::kModePreview);
            if (mesh == nullptr) continue;
            // One shared box serves objects with different transforms, so the parameters take each
            // object's world matrix just before its cut.
            if (global) params.SetObjectMatrix(object->GetWorldMatrix());
            PackedObjDBArray pieces;
            params.SliceIntoFragments(*mesh, pieces, centre, box, 0, 0, int(p + 1));
            sc.ClearSelection(true);
            sc.AddToSelection(object, true, true, false);
            object->SetNumFragments(pieces.Count());
            // Looked up once per object: with a start of 4, three pieces propose Fragment.4,
            // Fragment.5 and Fragment.6. Each proposal is still made unique, as a later number may
            // be taken.
            const int32_t start = FirstFragmentNumber(sc);
            for (int32_t j = 0; j < pieces.Count(); ++j) {
                // Escape is polled at pieces 0, 10, 20 and so on, as well as before each object.
                if (j % 10 == 0 && ReportProgress(0, 0) != 0) {
                    aborted = true;
                    break;
                }
                char proposed[SceneMember::kNameSize];
                std::snprintf(proposed, sizeof proposed, "Fragment.%d", int(start + j));
                char name[SceneMember::kNameSize];
                MakeUniqueMemberName(sc, proposed, name, nullptr);
                Object* fragment = nullptr;
                CreatePrimitive(&sc, true, 0, false, false, &pieces[j], object, &fragment, name);
                if (fragment == nullptr) continue;
                fragment->ClearFlags(Object::kUpdateNeedsFragments);
                // The index is the piece's place in the sliced array, so a piece that could not be
                // created leaves a gap instead of shifting the later ones.
                fragment->SetFragmentIndex(j);
                sc.AddToSelection(fragment, true, true, false);
            }
            object->ClearFlags(Object::kUpdateNeedsFragments);
        }
    }

    sc.ClearSelection(true);
    for (Object* object : keep) {
        sc.AddToSelection(object, true, true, false);
        if (enabled)
            SelectFragments(object);
        else
            object->SetStateFlags(Object::kStateHasFragments, false);
    }
    sc.PromoteLinkedSelection();
    // This loop has the last word on the fragment flags, for objects that were not cut as well.
    // Transforms are synchronised after the flags are set and only where pieces exist to animate.
    for (auto& [object, animateFragments] : flags) {
        object->SetStateFlags(Object::kStateAnimateFragments, animateFragments);
        object->SetStateFlags(Object::kStateHasFragments, enabled);
        if (enabled && animateFragments && trackManager != nullptr) trackManager->SyncFragmentTransforms(object, false);
    }
    SetProgressStatus(0, 0);
    return !aborted;
}

// Takes the first pending object, gathers the others on its track and cuts them together, until
// none is pending. An empty list may be filled in place for the caller. Returns true when at least
// one group finished.
bool DravObjectManager::UpdateFragmentedObjects(PointerArray& objects, bool everyFragmented) {
    if (scene == nullptr) return false;
    SceneX& sc = *scene;
    if (objects.IsEmpty()) {
        // An empty list stands for every fragmented object only where the caller means it:
        // an import that made nothing re-cuts nothing.
        if (!everyFragmented) return false;
        for (int32_t i = 0; i < sc.ObjectCount(); ++i)
            if (Object* object = sc.GetObject(i); object != nullptr && object->HasStateFlags(Object::kStateHasFragments))
                objects.Append(object);
    }
    std::vector<Object*> reselect;
    std::vector<Object*> pending;
    for (void* entry : objects) {
        auto* object = dynamic_cast<Object*>(static_cast<SceneMember*>(entry));
        if (object == nullptr || IsFragment(object)) continue;
        reselect.push_back(object);
        // Null objects are reselected at the end but never cut.
        if (!IsNullObject(object)) pending.push_back(object);
    }
    if (pending.empty() || trackManager == nullptr) return false;

    bool changed = false;
    std::vector<AnimTrack*> rebuild;
    while (!pending.empty()) {
        Object* first = pending.front();
        pending.erase(pending.begin());
        AnimTrack* track = trackManager->FindTrackOfObject(first);
        AnimTrackSegment* segment = track != nullptr ? track->GetSegment(0) : nullptr;
        if (segment == nullptr) continue;
        // A reference into the segment, so switching enabled below changes the track's own
        // parameters.
        FragmentationParams& params = segment->GetFragmentationParams();
        const bool global = params.IsActive() && params.globLoc == FragmentationParams::kGlobal;

        PointerArray group;
        group.Append(first);
        for (SceneMember* member : track->CollectAssociatedObjects(-1.0, true)) {
            auto* object = dynamic_cast<Object*>(member);
            if (object == nullptr || IsFragment(object) || IsNullObject(object) || InList(group, object)) continue;
            auto it = std::find(pending.begin(), pending.end(), object);
            // Taking the object off the pending list keeps it from being cut again by a later
            // pass. A global cut also draws in objects the caller did not list, since the shared
            // box depends on all of them.
            if (it != pending.end()) {
                pending.erase(it);
                group.Append(object);
            } else if (global) {
                group.Append(object);
            }
        }

        const double frame = trackManager->GetCurrentFrame();
        if (global) {
            // The global cut is made where the objects stand at the parameters' frame.
            trackManager->GoToFrame(params.trackFrame, true, true, true);
            // Switched off for one call, so that the old pieces are removed and the tracks rebuilt
            // without them before the real cut.
            params.enabled = false;
            FragmentObjects(group, 0, params, false);
            trackManager->RebuildTracks(track);
            params.enabled = true;
        }
        const bool wasEnabled = params.enabled;
        // After the clearing call above, the objects no longer carry the fragments flag, so mode
        // 1, which does not ask for it, is what keeps them selected.
        const bool finished = FragmentObjects(group, wasEnabled ? 1 : 0, params, false);
        if (finished && global) trackManager->GoToFrame(frame, true, true, true);
        if (!finished && wasEnabled) {
            // An aborted update leaves the group unfragmented.
            params.enabled = false;
            track->SetFragmentationParams(params);
            FragmentObjects(group, 0, params, false);
        }
        if (finished) {
            // Each track is listed once and rebuilt after all groups are done.
            if (std::find(rebuild.begin(), rebuild.end(), track) == rebuild.end()) rebuild.push_back(track);
            changed = true;
        }
    }
    for (AnimTrack* track : rebuild) trackManager->RebuildTracks(track);

    sc.ClearSelection(true);
    for (Object* object : reselect) sc.MakePrimarySelection(object);
    RefreshAfterEdit(true, true);
    SelectionChanged(false);
    return changed;
}
