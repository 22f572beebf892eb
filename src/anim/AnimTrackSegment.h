#pragma once

#include "anim/AnimElementCache.h"
#include "anim/AnimGroup.h"

#include "effects/FragmentationParams.h"
#include "effects/WarpInstance.h"
#include "foundation/CommandEnabler.h"
#include "foundation/Matrix4.h"
#include "foundation/NameTable.h"
#include "foundation/Point3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AFile;
class AnimTrack;
class NodeTransform;
class Object;
class SceneMember;
class SceneX;

using AnimElementList = std::vector<std::unique_ptr<AnimElementCache>>;
using AnimGroupList = std::vector<std::unique_ptr<AnimGroup>>;

/// One run of whole frames of a track (frameStart .. frameStart + length - 1): the base of
/// poses and transitions. It owns the element caches and animation groups of the run, its
/// fracture settings, a parent node the animation is relative to, a description and the
/// version of the data it was read from.
class AnimTrackSegment : public CommandEnabler {
public:
    static constexpr int kDescriptionSize = 256;

    AnimTrackSegment(SceneX& scene, const AnimTrack* track);
    ~AnimTrackSegment() override;
    AnimTrackSegment(const AnimTrackSegment&) = delete;
    AnimTrackSegment& operator=(const AnimTrackSegment&) = delete;

    /// The common lines and blocks of every segment (subclasses write theirs after).
    int WriteBody(CommandIO& stream) override;
    const char* ClassName() const override { return "AnimTrackSegment"; }

    // Slots shared by poses and transitions.
    /// Copies a segment of the same scene into this fresh one (no groups or elements yet).
    virtual void Assign(const AnimTrackSegment& source);
    /// After a track was duplicated with its objects: takes the source's settings and
    /// re-points this segment's references. Answers the warp record set from the source.
    virtual WarpInstance* AssignFromOtherScene(AnimTrack* fromTrack, AnimTrack* toTrack, AnimTrackSegment* source,
                                                 const NameRefArray& oldObjects, const NameRefArray& newObjects,
                                                 const std::vector<AnimGroup*>& oldGroups,
                                                 const std::vector<std::string>& newGroupNames);
    /// Makes the element list follow another segment's objects and order.
    virtual void UpdateElementCaches(AnimTrackSegment& source);
    virtual bool IsTransition() const = 0;
    virtual WarpInstance* SetWarpInstance(const WarpInstance& warp) = 0;
    /// -1 when the index is outside the element list.
    virtual int SetElementParent(int32_t index, const SceneMember* object);
    virtual void CreateElementCaches(const std::vector<SceneMember*>& objects) = 0;
    virtual void CreateCameraElementCaches(const std::vector<SceneMember*>& members) = 0;
    virtual WarpInstance* GetWarpInstance() = 0;
    /// The rebuild: runs when the changed flag is set (or forced).
    virtual int Evaluate(std::vector<AnimTrackSegment*>& segments, int32_t index, bool forced) = 0;
    virtual void InitFromType(int32_t mode, AnimTrackSegment& source) = 0;
    virtual int AssignSegment(AnimTrackSegment& source) = 0;
    virtual void CaptureElementTransforms(double frame, const std::vector<SceneMember*>& objects,
                                          std::vector<NodeTransform>* transforms, bool recordTweak);
    virtual bool HasMovement();
    /// Writes the element transforms at a frame into the scene objects.
    virtual void ApplyAtFrame(double frame, bool useStart, bool applyTweak) = 0;
    /// A text description of the segment for diagnostics.
    virtual void Dump(AFile& file);

    // Frame range.
    int32_t GetFrameStart() const { return frameStart; }
    int32_t GetLength() const { return length; }
    int32_t GetFrameEnd() const { return frameStart + length - 1; }
    void SetFrameStart(int32_t value) { frameStart = value; }
    void SetLength(int32_t value) { length = value; }
    /// Whether the whole frame lies in the segment.
    bool HoldsFrame(int32_t frame) const { return frame >= frameStart && frame <= GetFrameEnd(); }

    bool IsChanged() const { return changed; }
    void SetChanged(bool flag) { changed = flag; }
    SceneX& GetScene() const { return *scene; }
    int32_t GetTrackType() const { return trackType; }
    const char* GetDescription() const { return description; }
    /// Printable characters only: a double quote becomes an apostrophe, other bytes "_".
    void SetDescription(const char* text);
    void SetParentNode(const NameRef* reference, const Matrix4& matrix, bool flag);
    void CopyParentNode(const AnimTrackSegment& segment);
    /// The object the parent node names, or null.
    Object* GetParentObject() const;
    const NameRef& ParentNodeRef() const { return parentNode; }
    const Matrix4& GetParentMatrix() const { return parentMatrix; }
    bool GetParentNodeFlag() const { return parentNodeFlag; }
    FragmentationParams& GetFragmentationParams() { return fragmentation; }
    int32_t VersionMajor() const { return animVersionMajor; }
    int32_t VersionMinor() const { return animVersionMinor; }
    void SetVersion(int32_t major, int32_t minor) {
        animVersionMajor = major;
        animVersionMinor = minor;
    }
    bool selected = false;
    bool active = false;

    // Lists.
    AnimGroupList& GetGroups() { return groups; }
    AnimElementList& GetElementCaches() { return elements; }
    /// A new element cache (this segment's scene and version) appended and answered.
    AnimElementCache& AppendElement();
    /// The first cache whose object is the member (null: the first without an object).
    static AnimElementCache* FindElementCache(AnimElementList& list, const SceneMember* object, int32_t* outIndex);
    static AnimElementCache* FindElementByGroupNode(AnimElementList& list, const SceneMember* node, int32_t* outIndex);
    /// Fresh caches for the objects (the list is emptied first when objects are given).
    void CreateElementCachesIn(const std::vector<SceneMember*>& objects, AnimElementList& list);
    /// Caches for those of the objects the element list lacks, appended as fresh caches are
    /// made (parent and start transform as the scene holds them); the others are left alone.
    void AddMissingElementCaches(const std::vector<SceneMember*>& objects);
    /// What the segment's end line completes of its records, whether or not each record's
    /// own end line was read (see `AnimElementCache::CompleteLegacyDepth`).
    void CompleteReadRecords();
    void FinishCutShortRead() override { CompleteReadRecords(); }
    void CreateCameraElementCachesIn(const std::vector<SceneMember*>& members, AnimElementList& list);
    /// Copies another segment's elements and groups (not tweaks, camera states, arches).
    void CopyElementsAndGroups(AnimElementList& sourceElements, AnimGroupList& sourceGroups, AnimElementList& outElements,
                               AnimGroupList& outGroups);
    void CopyElementsFromSegment(AnimTrackSegment& source);
    /// Makes the scene hierarchy follow the elements' parent references.
    void ReattachElementObjects();
    /// The elements whose object is top level for animation (the others lose their pose
    /// transforms on the way).
    std::vector<AnimElementCache*> TopLevelElements();
    /// The centre of the listed members (see the version rules in the .cpp).
    Point3 ElementsCenter(const std::vector<SceneMember*>& objects);
    void ClearTraces();
    /// Resets the deformation state of every element object (warps are not kept on
    /// objects yet, so only their update flag is raised).
    void ClearElementWarps();
    void TouchElementObjects();
    /// Old data (version 3 and below) to the current form.
    void ConvertToCurrentVersion();

    // Element-list editing (AnimTrackSegmentElements.cpp).
    /// Adds an element for the object behind (after) or before the reference's subtree,
    /// at the front for a reference without an element, else at the end; answers its index
    /// (the existing one when the object has an element).
    int32_t AddElement(SceneMember* object, const SceneMember* reference, bool after, bool copyTweak);
    /// The reference object for `AddElement` when a series of objects is placed.
    SceneMember* FindPlacement(SceneMember* previous, SceneMember*& inOutParent, bool useFirst);
    void RemoveElementsOfObjects(const std::vector<SceneMember*>& objects);
    /// Fresh elements for the object's children, directly after the object's element.
    void RebuildChildElements(const SceneMember* object);
    void MoveElement(int32_t from, int32_t to);
    void MoveElementOfObject(const SceneMember* object, int32_t to);
    void SetAllInherited();
    void CaptureStartTransforms();
    void CaptureStartTransform(const SceneMember* object);
    void SetElementPivot(const SceneMember* object, const Point3& point, const NameRefArray* children);
    void SetElementAnimated(const SceneMember* object, bool value);
    void UpdateElementGroupType(const SceneMember* object);
    void ResetTweaks();
    /// The values of an animation preset's segment, element by element.
    void AssignElementValues(AnimTrackSegment& source);
    std::vector<SceneMember*> CollectFragmentAnimatedObjects();
    /// The objects ordered by the decimal names of this segment's placeholder elements.
    std::vector<SceneMember*> OrderObjectsByElementNames(const std::vector<SceneMember*>& objects);
    bool HasTrace(int32_t index) const;
    /// Appends each flagged element's world position to its trace (see the .cpp); false
    /// when Escape ended it (every trace is then cleared).
    bool RecordTraceSample(double frame, const std::vector<uint8_t>& clearFlags, const std::vector<uint8_t>& sampleFlags,
                           bool oneAtATime);
    /// Rebuilds the grouping of a text object's letters in the segments (paragraph, line,
    /// word or block nulls, or none by character) from its text block's animate-by mode.
    static void RegroupTextObject(SceneMember* textObject, const std::vector<AnimTrackSegment*>& segments,
                                  bool regroup);
    /// One segment's part of `RegroupTextObject`: the first segment makes the group nulls
    /// and their elements (into created), the others take copies.
    void RegroupTextElements(SceneMember* textObject, std::vector<AnimElementCache*>& created,
                             std::vector<SceneMember*>& nullsToDelete, bool first);

    // Groups.
    AnimGroup& AppendGroup(const char* name);
    AnimGroup* FindGroupContaining(const SceneMember* object, int32_t* outIndex);
    AnimGroup* FindGroupByNode(const SceneMember* node, int32_t* outIndex);
    void EnsureGroupNodes();
    bool GroupCanBeInherited(const AnimGroup& group);
    void RemoveGroup(const SceneMember* node);
    AnimGroup* CreateAnimGroup(SceneX& targetScene, const char* name, const std::vector<SceneMember*>& objects,
                               bool hard);
    void RecenterAnimGroups();
    bool SyncGroupsFrom(AnimTrackSegment& previous);
    void DeleteEmptyGroups(std::vector<AnimTrackSegment*>& segments, int32_t index);
    /// Whether the object belongs to some group of this segment.
    bool IsGroupMember(const SceneMember* object);

protected:
    /// Registers the common keys in the subclass's table.
    void RegisterBaseCommands();
    /// The "begin" step for the blocks every segment holds; -2 for a class it does not know.
    int BeginBaseBlock(CommandIO& stream, const char* className);
    void ResetToDefaults();

    bool changed = false;
    SceneX* scene;
    int32_t frameStart = 0;
    int32_t length = 0;
    int32_t trackType = 0;
    char description[kDescriptionSize] = {};
    NameRef parentNode;
    Matrix4 parentMatrix;
    bool parentNodeFlag = true;
    FragmentationParams fragmentation;
    AnimGroupList groups;
    AnimElementList elements;
    int32_t animVersionMajor = 5;
    int32_t animVersionMinor = 0;

private:
    static int AnimVersionCommand(CommandIO& stream, CommandEnabler& object);
    static int FrameStartCommand(CommandIO& stream, CommandEnabler& object);
    static int FrameEndCommand(CommandIO& stream, CommandEnabler& object);
    static int ParentNodeCommand(CommandIO& stream, CommandEnabler& object);
    static int ParentMatrixCommand(CommandIO& stream, CommandEnabler& object);
    static int DescriptionCommand(CommandIO& stream, CommandEnabler& object);
    static int AnimateTextByCommand(CommandIO& stream, CommandEnabler& object);
};
