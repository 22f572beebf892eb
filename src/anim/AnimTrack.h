#pragma once

#include "anim/AnimTrackSegment.h"

#include "effects/WarpInstance.h"

#include "scene/BoundingBox.h"
#include "scene/NodeTransform.h"
#include "scene/SceneMember.h"

#include "foundation/GrowArray.h"
#include "foundation/Matrix4.h"
#include "foundation/NameTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AFile;
class AnimPose;
class Object;
class SceneX;

/// The animation of one thing in the scene (a set of objects, a camera, a light or a warp):
/// an ordered list of pose and transition segments, a target node that parents the
/// animated objects while the track plays, the list of objects it moves and a few timeline
/// states. Scene member of kind 12; the scene owns it.
class AnimTrack : public SceneMember {
public:
    enum TrackType : int32_t { kObjectTrack = 0, kCameraTrack = 1, kLightTrack = 2, kWarpTrack = 3 };
    enum AnimType : int32_t { kPerTrack = 1, kPerSegment = 2 };

    AnimTrack(SceneX& scene, const char* name, int32_t trackType);
    /// A copy of another track under a new name.
    AnimTrack(SceneX& scene, const char* name, const AnimTrack& other);
    /// The member copy form (scene, source, copy mode).
    AnimTrack(SceneX& scene, const AnimTrack& other, int32_t copyMode);
    ~AnimTrack() override;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "AnimTrack"; }
    int32_t GetKind() const override { return kKindAnimTrack; }
    /// Also marks every element object of a per-segment track.
    void MarkChanged() override;

    /// Makes this track a copy of another (its name and warp working data stay).
    void Assign(const AnimTrack& other);

    // Target node.
    void SetTargetNode(const NameRef& reference);
    Object* GetTargetObject() const;
    const NameRef& TargetNodeRef() const { return trackNode; }
    const char* GetDisplayName() const;
    void RenameWithTarget(const char* name);

    // States.
    int32_t IsHidden() const;
    void SetVisState(int32_t value);
    int32_t GetSoloState() const;
    void SetSoloState(int32_t value);
    int32_t GetLockState() const;
    void SetLockState(int32_t value);
    bool IsSelected() const { return selected; }
    void SetSelected(bool flag) { selected = flag; }
    int32_t GetTrackType() const { return trackType; }
    void SetTrackType(int32_t value) { trackType = value; }
    int32_t GetAnimType() const { return animType; }
    void SetAnimType(int32_t value) { animType = value; }

    // Lists.
    void SetAssociatedObjects(const std::vector<SceneMember*>& members);
    void InsertAssociatedObjects(const std::vector<SceneMember*>& members, const SceneMember* anchor, bool after);
    void EnsureTargetFirst();
    /// Every object of the track is asked to bring its shape up to date (a simulation runs
    /// again from its start).
    void FlagObjectsForUpdate();
    void RemoveAssociatedObjectAt(int32_t index);
    const NameRefArray& AssociatedObjects() const { return associatedObject; }
    void SetCameraList(const std::vector<SceneMember*>& members);
    std::vector<SceneMember*> GetCameraList() const;

    // Segments.
    int32_t SegmentCount() const { return int32_t(segments.size()); }
    /// The segment, or null outside 0 .. count - 1.
    AnimTrackSegment* GetSegment(int32_t index) const;
    /// The segments in order (borrowed pointers, valid until the list changes).
    std::vector<AnimTrackSegment*> SegmentList() const;
    void DeselectAllSegments();
    AnimPose& AppendPose();
    /// Takes the segment over and appends it.
    AnimTrackSegment& AppendSegment(std::unique_ptr<AnimTrackSegment> segment);
    /// Takes the segment over and puts it at the index (clamped to the list).
    AnimTrackSegment& InsertSegmentAt(std::unique_ptr<AnimTrackSegment> segment, int32_t index);
    /// Destroys the segment at the index; no frames move.
    void RemoveSegment(int32_t index);
    /// Reverses the order of the segments first .. last in the list (frames unchanged).
    void ReverseSegments(int32_t first, int32_t last);
    /// Exchanges the places of two segments in the list (frames unchanged).
    void SwapSegments(int32_t a, int32_t b);
    /// Takes the segment out of the list and hands it over; null outside the list.
    std::unique_ptr<AnimTrackSegment> TakeSegment(int32_t index);

    // Segment-list editing (AnimTrackEditing.cpp).
    enum SegmentType : int32_t { kPoseSegment = 0, kTransitionSegment = 1 };
    /// Inserts a new pose or transition over first .. last, trimming or splitting the
    /// segment it lands in and clipped to end before the next one; answers its index, or
    /// -1 when no frame is left for it. A split-off part and its index go to the outs.
    /// The track never holds overlapping or empty segments afterwards.
    int32_t InsertSegment(const std::vector<SceneMember*>& objects, const std::vector<SceneMember*>& cameras,
                          int32_t type, int32_t first, int32_t last, AnimTrackSegment** outSplit = nullptr,
                          int32_t* outSplitIndex = nullptr);
    /// From the segment after the index (-1: from the second), each segment takes the
    /// element list of the one before, until one is already in line.
    void PropagateElements(int32_t index);
    /// From the segment after the index on, each segment takes the groups of the one before
    /// (a group made in one segment is carried into those that follow), until one is
    /// already in line. False when nothing changed.
    bool PropagateGroups(int32_t index);
    /// -1: poses first (their transitions flagged), then every segment; a valid index:
    /// that segment rebuilt.
    void UpdateSegments(int32_t index, bool forced = false);
    /// Every segment rebuilt in order.
    void RebuildSegments();
    void SetFragmentationParams(const FragmentationParams& params);
    void SetElementParent(int32_t elementIndex, const SceneMember* parent, double frame);
    void SetElementParentFor(const SceneMember* object, const SceneMember* parent, double frame);
    /// In the segment for the frame, or in every segment for frame -1.
    void SetElementAnimated(const SceneMember* object, double frame, bool flag);
    void UpdateElementGroupType(const SceneMember* object, double frame);
    void SetElementPivot(const SceneMember* object, const Point3& point, const NameRefArray* children, double frame);
    /// Takes the objects' elements out of every segment and the objects off the track.
    void RemoveObjects(const std::vector<SceneMember*>& objects);
    void RebuildChildAssociations(const SceneMember* object);
    void AdoptSegmentElements(double frame);
    /// Regroups a text object's letters in the segments in scope (see AnimTrackSegment).
    void RegroupTextObject(SceneMember* object, double frame, bool regroup);
    void UpdateFragmentMode(const SceneMember* object, double frame);
    /// After this track was made as a duplicate of another together with its objects:
    /// references to the old objects go to the new ones at the same positions, and the
    /// groups get new group nodes of their own.
    void RemapReferences(AnimTrack& duplicated, const NameRefArray& oldObjects, const NameRefArray& newObjects);
    bool FirstSegmentFlag() const;
    int32_t FirstSegmentVersion() const;
    int32_t FirstSegmentMinorVersion() const;

    // Warp record and host transform.
    WarpInstance* GetWarpInstance() const { return warp.get(); }
    /// Takes the record over and sets its target flag.
    void SetWarpInstance(std::unique_ptr<WarpInstance> instance);
    void SetHostTransform(const NodeTransform& transform);
    NodeTransform& GetHostTransform() { return hostTransform; }
    bool HasHostTransform() const { return hasHostTransform; }

    // Look-ups (frames are truncated toward zero).
    AnimTrackSegment* FindSegmentAtFrame(double frame, int32_t* outIndex = nullptr) const;
    AnimTrackSegment* FindSegmentNearFrame(double frame, bool backward, int32_t* outIndex = nullptr,
                                           const AnimTrackSegment* excluded = nullptr) const;
    AnimTrackSegment* FindPoseAtFrame(double frame) const;
    /// The segment evaluation uses at a frame (the backward near look-up, else the first).
    AnimTrackSegment* SegmentForFrame(double frame, int32_t* outIndex = nullptr) const;
    /// The segments an element edit at the frame concerns.
    std::vector<AnimTrackSegment*> SegmentsInScope(double frame) const;

    /// The objects the track moves at the frame (entries may be null for names that do
    /// not resolve, so positions match the name list on per-track tracks).
    std::vector<SceneMember*> CollectAssociatedObjects(double frame, bool forceAssociated) const;
    bool FindAssociatedObject(const SceneMember* object, int32_t* outIndex, double frame) const;
    int32_t IndexOfCollectedObject(const SceneMember* object, double frame) const;

    /// Evaluates the track at a frame: picks the segment, re-parents the objects under the
    /// target node and lets the segment write their transforms. Always 0.
    int EvaluateAtFrame(double frame, bool useStart, bool applyTweak, bool parentFollow, bool skipHost);
    void ApplyWarpInstance(const WarpInstance& instance, bool keepShape);
    bool AnyPoseHasMovement() const;
    bool HasTweaks(const std::vector<SceneMember*>& objects) const;
    bool DependsOnTrack(const AnimTrack& other);
    Matrix4 CenterTransform(double frame);
    void FlagObjectsWarpChanged();
    Matrix4 ParentMatrixAtFrame(double frame) const;
    void ReparentObjectsToRoot();

    /// Diagnostic text of the segments (shown in the attention box).
    std::string ListSegments() const;
    void DumpObjectLists(AFile& file, double frame);

private:
    void RegisterCommands();
    void CopyFrom(const AnimTrack& other, bool withHost);
    void CopySegmentsFrom(const AnimTrack& other);
    void DestroyContents();
    void ApplyNodeVis();

    static int NameTrackCommand(CommandIO& stream, CommandEnabler& object);
    static int BeginCommand(CommandIO& stream, CommandEnabler& object);

    NameRef trackNode;
    NameRefArray associatedObject{10};
    NameRefArray trackCameras{10};
    std::unique_ptr<WarpInstance> warp;
    std::vector<std::unique_ptr<AnimTrackSegment>> segments;
    int32_t trackType = kObjectTrack;
    bool selected = false;
    int32_t vis = 0;
    int32_t solo = 1;
    int32_t lock = 1;
    bool hasHostTransform = false;
    NodeTransform hostTransform{"trs", "xyz"};
    int32_t animType = kPerTrack;

public:
    /// Working data of the track manager for warp tracks; neither saved nor copied.
    BoundingBox warpBounds;
    NodeTransform warpBaseTransform{"trs", "xyz"};
    std::vector<Matrix4> warpMatrices;
};
