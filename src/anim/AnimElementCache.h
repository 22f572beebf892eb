#pragma once

#include "scene/Camera.h"
#include "scene/NodeTransform.h"

#include "foundation/CommandEnabler.h"
#include "foundation/NameTable.h"
#include "foundation/Point3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AnimGroup;
class AnimTrack;
class AnimTrackSegment;
class Object;
class SceneMember;
class SceneX;

/// The state a segment keeps for one element (a whole object, a text group, a fragment, a
/// group node or a camera): which member it moves, where it stood when the segment began,
/// the user's tweak on top of the animation, the settings pushed to the object, the
/// transforms the pose last computed and the motion trace drawn in the views. Owned by its
/// segment; references are names in the scene's name table.
class AnimElementCache : public CommandEnabler {
public:
    enum GroupType : int32_t { kGroupNone = 0, kGroupHard = 1, kGroupSoft = 2 };
    enum AnimateBy : int32_t { kByNone = 0, kByBlock = 1, kByParagraph = 2, kByLine = 3, kByWord = 4, kByCharacter = 5 };
    enum AnimateFragmentsBy : int32_t { kByObject = 1, kByFragment = 2 };

    AnimElementCache(SceneX& scene, int32_t versionMajor, int32_t versionMinor);
    AnimElementCache(const AnimElementCache& other);
    AnimElementCache& operator=(const AnimElementCache&) = delete;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "AnimElementCache"; }

    // Copying.
    /// Flags, camera states, settings and the start and tweak transforms; not the
    /// references, the version or the lists.
    void CopyValues(const AnimElementCache& other);
    /// A copy of a cache of the same scene: version, references, values, pose transforms.
    void AssignFrom(const AnimElementCache& other);
    /// A copy of a cache of another scene: names are interned in this cache's scene.
    void CopyFromOtherScene(const AnimElementCache& other);
    /// Re-points the references after a track was duplicated together with its objects.
    void RemapReferences(AnimTrack* fromTrack, AnimTrack* toTrack, const NameRefArray& oldObjects,
                         const NameRefArray& newObjects, const std::vector<AnimGroup*>& oldGroups,
                         const std::vector<std::string>& newGroupNames);

    // References.
    void SetObject(const SceneMember* member);
    void SetGroup(const SceneMember* member);
    void SetCamera(const SceneMember* member);
    /// The element's own object as parent means the scene's root.
    void SetParent(const SceneMember* object);
    /// The referenced members (following renames), or null.
    SceneMember* GetObjectMember() const;
    Object* GetObject() const;
    SceneMember* GetGroupMember() const;
    SceneMember* GetParentMember() const;
    Camera* GetCamera() const;
    const NameRef& ObjectRef() const { return object; }
    const NameRef& GroupRef() const { return group; }
    const NameRef& ParentRef() const { return parent; }
    const NameRef& CameraRef() const { return camera; }
    SceneX& GetScene() const { return *scene; }

    // Transforms.
    /// The transform the evaluation writes: the object's, else the camera's, else the group
    /// node's own transform; an element without a member has a transform of its own.
    NodeTransform& LiveTransform();
    /// Sets the start transform and drops the pose transforms.
    void SetStartTransform(NodeTransform& t);
    void SetTweakTransform(NodeTransform& t);
    NodeTransform& StartTransform() { return startTransform; }
    /// Data of animation version 3 or lower kept half the extrusion depth in the start
    /// translate's z; reading moves that amount into the start origin, and writing data
    /// still of that version moves it back, so that old data keeps its values through any
    /// number of saves. Zero once the segment is converted or for newer data.
    double LegacyDepthShift() const { return legacyDepthShift; }
    void SetLegacyDepthShift(double shift) { legacyDepthShift = shift; }
    /// The read's step for data of version 3 or lower, once the record's lines are all read
    /// (whatever their order, and whether or not its start origin could be read): half the
    /// depth of the object's style moves from the start translate into the start origin.
    /// Once done for an extruded object, later calls do nothing.
    void CompleteLegacyDepth();
    /// For a record of version 3 or lower made from its object rather than read: the start
    /// transform stays, and the shift is what a read of the record's lines would take off.
    void KeepLegacyDepth();
    NodeTransform& TweakTransform() { return tweakTransform; }
    /// Rounds the view part of both camera caches to what their lines write and read back
    /// ("%g", six significant digits): a camera the pose places now stands where the saved
    /// pose places it at the next read, so a save after a reopening gives the same bytes.
    void HoldCameraViewsAsWritten();
    /// Adds the tweak to t (origin only from version 5 on).
    void ApplyTweak(NodeTransform& t);
    /// Takes the tweak off t again (the scale only when no tweak component is near 0).
    void RemoveTweak(NodeTransform& t);
    /// a becomes a minus b in the manner of `RemoveTweak`.
    static void TransformDifference(NodeTransform& a, NodeTransform& b);
    int32_t AppendPoseTransform(const NodeTransform& t);
    void ClearPoseTransforms();
    /// The first pose transform, or the start transform when there is none.
    NodeTransform& FirstPoseTransform();
    NodeTransform* LastPoseTransform();
    NodeTransform* PoseTransformAt(int32_t index);
    int32_t PoseTransformCount() const { return int32_t(poseTransforms.size()); }
    /// Pushes the element's settings to its object and answers the transform to start
    /// from: pose transform `index` (clamped to the last), or the start transform.
    NodeTransform& PushToObject(int32_t index);
    /// Whether the element's object is top level for animation; false without one.
    bool IsTopLevel(bool fragmentsApart) const;
    void CopyStartOriginToLive();
    /// Whether an ancestor that moves as a whole (top level for animation, not a soft
    /// group) carries the element, so that a transition does not move it itself.
    bool HasMovingAncestor() const;

    // Flags.
    bool IsAnimated() const { return isAnimated; }
    /// Takes the other's animated flag; true when it changed.
    bool SyncAnimated(const AnimElementCache& other);
    /// Sets the inherited flag, and the same on the elements of the group the element
    /// stands for (recursively).
    void SetInherited(AnimTrackSegment& segment, bool value);

    // Motion trace.
    void AppendTracePoint(const Point3& p) { motionTrace.push_back(p); }
    void ClearTrace() { motionTrace.clear(); }
    const Point3* TracePoint(int32_t i) const;
    const std::vector<Point3>& TraceList() const { return motionTrace; }

    /// Appends the element's values as points (camera: six, object: four).
    void PackValues(std::vector<Point3>& list);
    /// Sets the values back from such a list; a shorter list changes nothing.
    void ApplyValues(const std::vector<Point3>& list);

    int32_t VersionMajor() const { return animVersionMajor; }
    int32_t VersionMinor() const { return animVersionMinor; }

    bool isInherited = true;
    bool isAnimated = true;
    bool parentIsText = false;
    CameraState cameraCache;
    bool tweakCameraCacheUsed = false;
    CameraState tweakCameraCache;
    int32_t groupType = kGroupNone;
    int32_t animateBy = kByNone;
    int32_t animateFragmentsBy = kByFragment;
    bool reverseArch = false;

private:
    void RegisterCommands();

    SceneX* scene;
    int32_t animVersionMajor;
    int32_t animVersionMinor;
    NameRef parent;
    NameRef group;
    NameRef object;
    NameRef camera;
    NodeTransform startTransform;
    double legacyDepthShift = 0.0;
    bool legacyDepthCompleted = false;
    std::vector<NodeTransform> poseTransforms;
    NodeTransform tweakTransform;
    std::vector<Point3> motionTrace;
    /// The live transform of an element without a member: its own, so that evaluating
    /// such elements never writes into one transform they all share. Made when first
    /// asked for: the elements of a text's letters have their members and never use it.
    std::unique_ptr<NodeTransform> ownTransform;
};

/// True for a primitive null (NULL or GROUP_NULL) that heads a 3D text.
bool IsTextObject(const SceneMember* member);
