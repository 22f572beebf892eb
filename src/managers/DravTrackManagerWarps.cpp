// The warp steps of scene evaluation: warp lists emptied, warps fitted to the objects of
// the object track they follow, and handed to those objects.

#include "managers/DravTrackManager.h"

#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "effects/WarpInstance.h"
#include "foundation/Matrix4.h"
#include "objects/Object.h"
#include "scene/BoundingBox.h"
#include "scene/DAGNode.h"
#include "scene/SceneX.h"

namespace {

Matrix4 Identity() {
    Matrix4 m;
    m.SetIdentity();
    return m;
}

bool Shown(const Object* node) { return node != nullptr && node->IsVisible(true); }

// Evaluates at the frame; `skipBase` leaves the track's own base transform out.
void Evaluate(AnimTrack& track, double frame, bool parentLinkOnly = false, bool skipBase = false) {
    track.EvaluateAtFrame(frame, false, true, parentLinkOnly, skipBase);
}

// The warp's four extents from the warped objects' box.
void FitExtents(WarpInstance& warp, const BoundingBox& box) {
    if (box.IsEmpty()) return;
    warp.extentLeft = -box.minX;
    warp.extentRight = box.maxX;
    const bool useZ = warp.axis == WarpInstance::kAxisZ && warp.style != int32_t(WarpStyle::Spherify) &&
                      box.maxZ - box.minZ > box.maxY - box.minY;
    warp.extentTop = useZ ? box.maxZ : box.maxY;
    warp.extentBottom = useZ ? -box.minZ : -box.minY;
}

}  // namespace

bool DravTrackManager::ResetObjectWarps(bool hasWarpTrack) {
    bool involved = scene->ObjectCount() == 0 || hasWarpTrack;
    for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
        Object* object = scene->GetObject(i);
        if (object == nullptr || object->Warps().empty()) continue;
        involved = true;
        object->ClearWarps();
        object->WarpsChanged();
    }
    return involved;
}

void DravTrackManager::FitWarps(const std::vector<AnimTrack*>& list, double frame) {
    AnimTrack* objectTrack = nullptr;
    for (AnimTrack* track : list) {
        if (track->GetTrackType() == kObjectTrack) objectTrack = track;
        if (track->GetTrackType() != kWarpTrack || objectTrack == nullptr) continue;
        Object* node = objectTrack->GetTargetObject();
        if (!Shown(node) || !Shown(track->GetTargetObject())) continue;
        Evaluate(*track, frame);
        WarpInstance* warp = track->GetWarpInstance();
        if (warp == nullptr) continue;
        const double referenceFrame = warp->warpTargetFrame;
        Evaluate(*objectTrack, referenceFrame, false, true);

        Matrix4 reference = Identity();
        const AnimTrackSegment* segment = objectTrack->FindSegmentAtFrame(frame);
        if (Object* parent = segment != nullptr ? segment->GetParentObject() : nullptr; parent != nullptr) {
            if (AnimTrack* parentTrack = FindTrackOfObject(parent); parentTrack != nullptr) {
                Evaluate(*parentTrack, frame);
                Evaluate(*objectTrack, frame);
                Evaluate(*objectTrack, frame, true);
                reference = node->GetWorldMatrix();
            } else {
                reference = parent->GetWorldMatrix();
            }
            Evaluate(*track, frame);
            Evaluate(*objectTrack, referenceFrame, false, true);
        }

        // Each element's matrix takes its world frame at the reference frame back into
        // the warp's frame.
        track->warpMatrices.clear();
        Matrix4 toWarp;
        MultiplyMatrix4(toWarp, warp->TargetMatrix(), reference);
        for (SceneMember* member : objectTrack->CollectAssociatedObjects(frame, false)) {
            Matrix4 m = Identity();
            if (auto* element = dynamic_cast<DAGNode*>(member); element != nullptr) {
                Matrix4 inverse;
                inverse.AssignInverse(element->GetWorldMatrix());
                MultiplyMatrix4(m, inverse, toWarp);
            }
            track->warpMatrices.push_back(m);
        }

        const bool local = warp->globLoc == WarpInstance::kLocal;
        const BoundingBox box = local ? node->LocalTreeBounds(DAGNode::kModePreview, false,
                                                              warp->HasTarget() ? &warp->TargetMatrix() : nullptr)
                                      : node->DrawnTreeBounds(DAGNode::kModePreview, false);
        FitExtents(*warp, box);
        track->warpBounds = box;
        track->ApplyWarpInstance(*warp, true);
    }
}

void DravTrackManager::ApplyParentsAndWarps(const std::vector<AnimTrack*>& list, double frame, bool evaluationFlag,
                                            bool full) {
    AnimTrack* objectTrack = nullptr;
    for (AnimTrack* track : list) {
        const int32_t type = track->GetTrackType();
        if (type == kCameraTrack) continue;
        if (type == kObjectTrack) {
            EvaluateTrack(*track, frame, evaluationFlag, true);
            objectTrack = track;
            continue;
        }
        if (type != kWarpTrack || objectTrack == nullptr || !full) continue;
        Object* node = objectTrack->GetTargetObject();
        if (node != nullptr && !objectTrack->HasHostTransform())
            track->warpBaseTransform.Assign(node->GetLocalTransform());
        if (!Shown(node) || !Shown(track->GetTargetObject())) continue;
        Evaluate(*track, frame);
        const std::vector<SceneMember*> collected = objectTrack->CollectAssociatedObjects(frame, false);
        const Matrix4 reference = node->GetWorldMatrix();
        const WarpInstance* warp = track->GetWarpInstance();
        if (warp == nullptr) continue;
        for (size_t i = 0; i < collected.size(); ++i) {
            auto* object = dynamic_cast<Object*>(collected[i]);
            if (!Shown(object)) continue;
            Matrix4 base = reference;
            if (!setMode) {
                const Matrix4 stored = i < track->warpMatrices.size() ? track->warpMatrices[i] : Identity();
                MultiplyMatrix4(base, stored, object->GetWorldMatrix());
            }
            object->SetWarpMatrix(base);
            object->AddWarp(*warp);
            object->WarpsChanged();
        }
    }
}
