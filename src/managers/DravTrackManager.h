#pragma once

#include "foundation/CommandEnabler.h"
#include "foundation/GrowArray.h"
#include "foundation/Matrix4.h"
#include "foundation/NameTable.h"
#include "scene/NodeTransform.h"

#include <cstdint>
#include <string>
#include <vector>

class AnimElementCache;
class AnimGlobals;
class DravMultiTrackControl;
class DravObjectManager;
class DravTrackControl;
class DravTrackSegmentControl;
class qvEvent;
class Camera;
class AnimTrack;
class AnimTrackSegment;
class DAGNode;
class DravObjectManager;
class NameTable;
class NodeTransform;
class Object;
class SceneMember;
class SceneX;
class TextBlock;
class ViewRenderState;
struct Point3;

/// The process-wide scene time in seconds (current frame / frames per second), written
/// whenever scene time moves; read by time-dependent shading, image sequences and blur.
extern double CurrentSceneSeconds;

/// The owner of scene time and of the editing commands on animation tracks. `GoToFrame`
/// moves the whole scene to a frame: it stores the frame in the scene's `AnimGlobals` and
/// evaluates the camera and object tracks, parent tracks before the tracks whose poses
/// hang on their objects. Track i of the scene is row i of the timeline; the manager works
/// here without a timeline (the rows come with the user interface), on the scene given by
/// `SetScene` (the application's working scene).
///
/// Typical use, after 3D text was made (`DravObjectManager::MakeTextObjects` puts the
/// letters on a new track "Object Track.1" with a first pose over the first second):
///
///     tracks.AddPose(0, 30, 30);        // a second pose over frames 30..59, from the scene
///     ... move the letters ...          // what the second pose shows
///     tracks.StorePose(0, 30);          // the pose takes the letters' transforms
///     tracks.GoToFrame(45, true, false, true);
class DravTrackManager : public CommandEnabler {
public:
    /// Track types.
    static constexpr int32_t kObjectTrack = 0;
    static constexpr int32_t kCameraTrack = 1;
    static constexpr int32_t kLightTrack = 2;
    static constexpr int32_t kWarpTrack = 3;
    /// The number of numbered sets of the set mode (sets 0 to 16).
    static constexpr int32_t kSetCount = 17;

    DravTrackManager();
    ~DravTrackManager() override;

    /// Nothing of the track manager is stored: an empty body and no keys.
    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "DravTrackManager"; }

    void SetScene(SceneX* newScene) { scene = newScene; }
    SceneX* Scene() const { return scene; }

    // ---- Frame access (the scene's AnimGlobals; none of them evaluates the scene).
    int32_t GetFrameStart() const;
    /// Also moves the work area's start when it stood at the old first frame.
    void SetFrameStart(int32_t frame);
    int32_t GetFrameEnd() const;
    void SetFrameEnd(int32_t frame);
    double GetCurrentFrame() const;
    void SetCurrentFrame(double frame);
    double GetFramesPerSecond() const;
    void SetFramesPerSecond(double fps);
    /// "%d:%02d:%02d:%02d" with force hours or hours, else "%02d:%02d:%02d" with minutes,
    /// else "%02d:%02d".
    void FormatTimecode(int32_t frame, char* text, int size, bool forceHours) const;
    int32_t ParseTimecode(const char* text) const;
    void SetClampToRange(bool on) { clampToRange = on; }
    bool ClampsToRange() const { return clampToRange; }
    /// The last frame of a pose placed on the timeline at first: that frame on a camera
    /// track, else oneSecondOn, but not past the scene's last frame when first lies inside
    /// the scene.
    int32_t LastFrameOfNewPose(int32_t trackType, int32_t first, int32_t oneSecondOn) const;
    /// Whether object dynamics (flags) follow scene time; a change flags every cluster for
    /// recording and simulating again.
    bool SimulationOn() const { return simulationOn; }
    void SetSimulationOn(bool on);
    /// Flags every simulated object (cloth flags) for an update, after a change of the
    /// forces or of the simulation switch.
    void RefreshSimulatedObjects();

    // ---- Track lookups.
    int32_t TrackCount() const;
    /// Null outside 0 .. count - 1.
    AnimTrack* GetTrack(int32_t index) const;
    /// The first track when it is a camera track.
    AnimTrack* GetCameraTrack() const;
    void CollectTracks(std::vector<AnimTrack*>& out) const;
    bool AnyPerSegmentTrack() const;
    /// Members of the selection (last to first) that no track holds at the frame leave it;
    /// true when one did.
    bool DeselectUntrackedObjects(double frame);
    /// The object track that animates the object (after walking up to its animated top
    /// node), with the object's element index (-1 when it is the track's node); null and
    /// -1 for a member that is not an object or is on no track.
    AnimTrack* FindTrackOfObject(const SceneMember* object, int32_t* outIndex = nullptr) const;
    /// The object's animation element in its track's segment at the current frame, or null.
    AnimElementCache* ElementCacheOfObject(const SceneMember* object) const;
    int32_t IndexOfTrackOfObject(const SceneMember* object) const;
    int32_t IndexOfTrack(const AnimTrack* track) const;
    /// The last object track before the warp track in scene order, with its index.
    AnimTrack* FindObjectTrackBeforeWarp(const AnimTrack* warp, int32_t* outIndex) const;
    /// The timeline row and object that new objects go to: the row of the first selected
    /// object (a letter stands for its text object), or in set mode the default set; -1
    /// and no object otherwise.
    int32_t FindTargetTrack(Object** outObject);

    // ---- Evaluation.
    /// Moves the scene to the frame (-1: the current frame again) and evaluates it. With
    /// force false and full true an unchanged frame costs nothing. With clamping on, the
    /// frame is kept inside the scene's frame range. 0.
    int GoToFrame(double frame, bool force, bool evaluationFlag, bool full);
    /// The frame as `GoToFrame` sets it, then only that track is evaluated.
    int GoToFrameOnTrack(double frame, int32_t trackIndex);
    /// Moves the pending tracks whose current pose hangs on no object, or on an object of
    /// a track in resolved, to the end of ordered, pass by pass (breadth first).
    void OrderTracksByParent(double frame, std::vector<AnimTrack*>& pending, std::vector<AnimTrack*>& ordered,
                             std::vector<AnimTrack*>& resolved) const;

    /// Compares the camera's and every object's transform with those of the last check
    /// (tolerance 0.1; warped objects and simulated cloth always count as moved) and keeps
    /// the new ones: `SceneMoved` then says whether a motion-blur sub-frame must be drawn
    /// afresh. The first check, and one after objects came or went, counts as moved.
    void CheckSceneMotion();
    bool SceneMoved() const { return sceneMoved; }
    double MotionCheckFrame() const { return motionCheckFrame; }

    /// Whether the object is shown under the tracks' visibility and solo states: visible
    /// with its parents, its track not hidden, and (while some track is soloed and none
    /// is a ghost) on a track that is soloed.
    bool IsObjectSoloShown(Object& object) const;

    // ---- The host composition's camera, sampled per frame while a render uses it.
    /// Empties the samples and lets the scene's own camera tracks drive the camera again.
    void ClearHostCamera();
    void SetHostCameraActive(bool on) { hostCameraActive = on; }
    bool IsHostCameraActive() const { return hostCameraActive; }
    void SetHostFrameInfo(int32_t width, int32_t height, double pixelAspect);
    /// Appends one frame's sample: the camera's world matrix, and its field of view and
    /// lens when given.
    void RecordHostCameraSample(const Matrix4& matrix, const double* fieldOfView, const double* lens);
    int32_t HostCameraSampleCount() const { return int32_t(hostMatrices.size()); }
    /// Drives the camera from the sample of the whole frame (the last sample past the
    /// end); nothing for a negative frame or without samples.
    void ApplyHostCameraAtFrame(int32_t frame, Camera* camera);

    // ---- Scene state copies (the host bridge's push and pop scenes).
    /// Every top-level object of the scene gives its transform to the member of the same
    /// name in the other scene, copied there when missing.
    void CopyObjectStatesToScene(SceneX* other) const;
    /// Every top-level object of the scene takes the transform of the object of the same
    /// name in the other scene, when there is one.
    void CopyObjectStatesFromScene(const SceneX* other) const;
    /// Cleared by the host bridge each time it starts an instance.
    void SetInstanceFlag(bool on) { instanceFlag = on; }
    bool InstanceFlag() const { return instanceFlag; }

    // ---- Creation.
    /// A new track. With own node a null named `name` (made unique when taken) becomes its
    /// node and the track is named that name and "_AnimTrack"; without, the existing track
    /// of that name is used. An object track moves the members (groups give their
    /// children), with its node first; a camera track the scene's first camera. With first
    /// pose, a pose over the first second of the scene. The track goes to the end of the
    /// list (a camera track to the front, a warp track after `insertAfter`). 0.
    int NewTrack(const char* name, const std::vector<SceneMember*>& members, int32_t type, bool ownNode, bool select,
                 bool firstPose, bool detach, int32_t insertAfter, bool rebuild);
    /// Puts the objects on the track of that index: under its node (or under the parent of
    /// the object before), as elements of every segment and as associated objects after
    /// `after`. A negative index makes a new track "Object Track.1" for them. 0.
    int PutObjectsOnTrack(int32_t trackIndex, const std::vector<SceneMember*>& objects, SceneMember* after,
                          bool afterSubtree, bool keepParents);
    /// Takes the members (groups: their children; top-level nodes: their descendants) off
    /// every track; members under a track node go back under the scene root. 0.
    int DetachObjectsFromTracks(const std::vector<SceneMember*>& members);
    /// `DetachObjectsFromTracks` of the objects.
    void RemoveObjectsFromTracks(const std::vector<SceneMember*>& objects) { DetachObjectsFromTracks(objects); }
    /// One new object track per object from the index on (or one for all). 0.
    int CreateTracksForObjects(int32_t firstIndex, bool oneTrackPerObject);
    /// A pose over start .. start + length - 1 on the track, made from the objects' current
    /// transforms, inserted in frame order; false when the track does not exist or the
    /// range meets a segment.
    bool AddPose(int32_t trackIndex, int32_t start, int32_t length);
    /// The pose of the track at the frame takes the current transforms of its objects;
    /// false when there is no pose there.
    bool StorePose(int32_t trackIndex, double frame);

    // ---- Segment editing (DravTrackManagerSegments.cpp). Rows are tracks; a segment's
    // timeline selection is its `selected` flag.
    /// A pose over start .. end on the row's track, copying the pose at copyFrom (-1: none);
    /// -1 when the start frame lies on a pose or the pose cannot be placed. 0.
    int InsertPose(int32_t row, int32_t start, int32_t end, int32_t copyFrom, bool select);
    /// A pose (kind 0) or transition (kind 1) over start .. end; a template's values go into
    /// the new segment. -1 when it cannot be placed. 0.
    int InsertSegment(int32_t row, int32_t kind, int32_t start, int32_t end, AnimTrackSegment* copyFrom, bool select,
                      bool keepDescription, AnimTrackSegment* templateSegment);
    int InsertTransition(int32_t row, int32_t start, int32_t end, AnimTrackSegment* templateSegment);
    /// Deletes every track's selected segments (refused, with a message, when a track's
    /// selection is one transition), closes the gaps and gives an emptied track a fresh
    /// pose at the current frame. 0.
    int DeleteSelectedSegments(bool undoableRepose);
    /// The Delete key on the timeline's selected segments, from whichever window has the
    /// key: one undo step holding the tracks and their objects, `DeleteSelectedSegments`,
    /// the tracks rebuilt and the rows laid out again. Nothing (and no undo step) without a
    /// selected segment; only the message when a track's selection is one transition.
    void DeleteSelectedSegmentsAsStep();
    /// The first track whose selection is exactly one transition (which cannot be deleted
    /// alone), or null.
    AnimTrack* TrackWithOnlyATransitionSelected() const;
    /// Every segment of the row's track (or of every track with a selection) deleted; the
    /// track then gets a fresh pose. 0.
    int ClearSelectedTracks(int32_t row);
    /// Reverses each track's selected run in time, keeping its first frame; -1 with a
    /// message when a selection does not start and end with segments of one kind.
    int FlipSelectedSegments();
    /// Makes every track alternate pose and transition without holes: a transition between
    /// poses with a gap, none at either end, none of length 0, none in a row. True when a
    /// segment was inserted, deleted or merged.
    bool FixSegmentGaps();
    /// Writes the current transforms of what moved into the pose under the current frame
    /// of every track concerned (or shows why it cannot); the listed objects (or the
    /// tracks' own, or the selection) with the given transforms when there are some. 0.
    int StoreTransformsAtCurrentPose(bool cameraMoved, bool objectsMoved, bool useTrackObjects,
                                     const std::vector<SceneMember*>* objects,
                                     std::vector<NodeTransform>* transforms, bool report);
    /// Every pose under the current frame takes its objects' transforms as start
    /// transforms (tweaks cleared); then the tracks are rebuilt. 0.
    int UpdatePosesAtCurrentFrame();
    /// Handed to every pose store: record the change as the element's tweak.
    uint8_t poseStoreFlag = 1;

    // ---- Pose editing (DravTrackManagerPoses.cpp). An object on no track is left alone.
    /// In every pose of the object's track (at the pose's first frame) the object moves
    /// under the new parent (null: the scene's root) keeping its world placement, and the
    /// pose stores it with its descendants. -1 when the object is on no track, else 0.
    int ReparentAcrossPoses(Object* newParent, Object* object);
    /// The object's element in every segment of the track names the parent (null: the
    /// track's node).
    void SetObjectParentInPoses(AnimTrack& track, const SceneMember* object, const SceneMember* parent);
    /// The object's per-pose flag in the segment at or before the current frame (with
    /// Shift held, in every segment) of its row's track; with rebuild the track is rebuilt.
    void SetObjectPoseFlag(Object* object, bool value, bool rebuild);
    /// The object's element mode (its group type) copied into its elements (the segment at
    /// the current frame of a per-segment track, else every segment); the track rebuilt.
    void StoreElementMode(Object* object);
    /// The listed objects' fragments cut again, track by track (the first one's track
    /// rebuilt each time), keeping the timeline and scene selection.
    void RebuildObjects(const std::vector<Object*>& objects);
    /// The object's element pivot at the current frame (a per-segment track's segment
    /// there, else every segment); the children, when listed, go to the track's call.
    void SetElementPivot(Object* object, const Point3& point, const NameRefArray* children, bool rebuild);
    /// Every letter of the block pivots about the centre of its display bounds (as
    /// `SyncTextBlockRow`).
    void CentreTextPivots(const TextBlock& block);
    /// Every selected member (text nulls aside) pivots about the centre of its display
    /// bounds; then every track is rebuilt.
    void CentreSelectedPivots();
    /// The object's element in every pose of every track: with re-base, the transform
    /// becomes its start transform, and with reset pose its tweak becomes the identity.
    void UpdateElementPoses(const SceneMember* object, const NodeTransform& transform, bool rebase, bool resetPose);
    /// Each letter's element (on the text's track) pivots about the centre of the letter's
    /// bounds; the track is rebuilt. Nothing for a text on no track.
    void SyncTextBlockRow(const TextBlock& block);
    /// The object's element in every pose of every track takes the transform as tweak
    /// (as tweak), else as start (the tweak reset on request); with recentre group, the
    /// object's group of that pose is recentred. 0.
    int SetObjectTransformInPoses(const SceneMember* object, const NodeTransform& transform, bool asStart,
                                  bool recentreGroup, bool asTweak, bool resetTweak);

    // ---- Animation presets (DravTrackManagerPresets.cpp).
    /// Writes the one selected track (all segments, or the selected ones, as the person
    /// answers) with the main camera and the time settings; -1 when nothing was saved.
    int SaveAnimationPreset(const char* path);
    /// Reads a preset and fits its segments into the one selected track at the current
    /// frame (asking whether to clear or scale when they would overlap). 0; -1 or the
    /// reader's error when nothing was applied.
    int ApplyAnimationPreset(const char* path);
    /// The fitting step of `ApplyAnimationPreset`. 0.
    int ApplyPresetTrack(AnimTrack& preset);

    // ---- Segment preset files (DravTrackManagerSegmentPresets.cpp): the settings of the
    // first selected segment of a row, in the folder of their kind. A full path, when
    // given, replaces the preset folder's path.
    enum class PresetKind { Pose, PoseAction, Transition, PathAction, Fragmentation };
    static const char* PresetFolderName(PresetKind kind);
    /// Whether the name can name a preset file: not empty, ".", ".." or with a separator.
    static bool IsPresetName(const char* name);
    /// 0 (nothing written when the row's first selected segment is of the wrong kind); -1
    /// without a row, for a name that names no file, or (with a message) when the file
    /// cannot be written.
    int SaveSegmentPreset(PresetKind kind, int32_t row, const char* name, const char* fullPath = nullptr);
    int SavePosePreset(int32_t row, const char* name) { return SaveSegmentPreset(PresetKind::Pose, row, name); }
    int SavePoseActionPreset(int32_t row, const char* name) { return SaveSegmentPreset(PresetKind::PoseAction, row, name); }
    int SaveTransitionPreset(int32_t row, const char* name) { return SaveSegmentPreset(PresetKind::Transition, row, name); }
    int SavePathActionPreset(int32_t row, const char* name) { return SaveSegmentPreset(PresetKind::PathAction, row, name); }
    int SaveFragmentationPreset(int32_t row, const char* name) {
        return SaveSegmentPreset(PresetKind::Fragmentation, row, name);
    }
    /// Deletes the preset file (after a question when confirm is set); a folder of that
    /// name is left alone. 0.
    int DeletePreset(PresetKind kind, const char* name, bool confirm, const char* fullPath = nullptr);
    /// Renames the preset; an existing preset of the new name is replaced (never the
    /// preset itself spelt otherwise). The move's result; -1 for a name that names no file.
    int RenamePreset(PresetKind kind, const char* oldName, const char* newName, const char* fullPath = nullptr);
    /// The names of the kind's preset files, sorted (none when the folder is missing).
    std::vector<std::string> ListSegmentPresets(PresetKind kind) const;
    /// Reads the preset into the first selected segment of the row's track when it is of
    /// the preset's kind (a fragmentation preset into every segment of the track, each
    /// keeping the selected segment's cut-face material; with applyNow the track's
    /// objects are cut again). 0 (also when nothing fitted); -1 without a row or when the
    /// file cannot be opened; the reader's error, with nothing applied.
    int ApplySegmentPreset(PresetKind kind, int32_t row, const char* name, bool applyNow = false,
                           const char* fullPath = nullptr);
    int ApplyPosePreset(int32_t row, const char* name) { return ApplySegmentPreset(PresetKind::Pose, row, name); }
    int ApplyPoseActionPreset(int32_t row, const char* name) {
        return ApplySegmentPreset(PresetKind::PoseAction, row, name);
    }
    int ApplyTransitionPreset(int32_t row, const char* name) {
        return ApplySegmentPreset(PresetKind::Transition, row, name);
    }
    int ApplyPathActionPreset(int32_t row, const char* name) {
        return ApplySegmentPreset(PresetKind::PathAction, row, name);
    }
    int ApplyFragmentationPreset(int32_t row, const char* name, bool applyNow) {
        return ApplySegmentPreset(PresetKind::Fragmentation, row, name, applyNow);
    }
    /// `SaveAnimationPreset` into the preset folder of the animator presets under the
    /// name; -1 for a name that names no file.
    int SaveAnimationPresetAs(const char* folder, const char* name);
    /// The panels call it before they list a preset folder; nothing to do. 0.
    int RefreshPresetFolders() { return 0; }

    // ---- Visibility, solo and lock (DravTrackManagerVisibility.cpp).
    /// The solo state (0 solo, 1 not, 2 ghost) or lock state (0 locked, 1 unlocked, 2
    /// locked further) of the object's track; 1 for an object on no track.
    int32_t SoloStateOfObject(const SceneMember* object) const;
    int32_t LockStateOfObject(const SceneMember* object) const;
    /// Whether a track is soloed or a ghost; `outGhost` tells whether one is a ghost.
    bool AnyTrackSoloed(bool* outGhost) const;
    /// Whether an object track is hidden (the tracks `FindTrackOfObject` answers with).
    bool AnyObjectTrackHidden() const;
    /// Shown in the views: visible, its track not hidden, and soloed when a track is.
    bool IsObjectSoloShown(const SceneMember* object) const;
    /// Rendered: its track not hidden, not fully transparent, on a soloed track when a
    /// track is soloed (ghosts included).
    bool IsObjectDisplayed(const SceneMember* object) const;
    /// Marks the objects that the track states hide (the suppressed flag) before a render;
    /// the scene's object count.
    int32_t FlagHiddenObjectsForRender();
    /// Moves the track's element at `from` to `to` (the per-segment track's segment at the
    /// current frame only); -1 when from is past the track's objects. 0.
    int MoveTrackElement(int32_t trackIndex, int32_t from, int32_t to);
    /// The object's child elements made again from its children on its track.
    void ResyncObjectChildren(const SceneMember* object);

    // ---- Rebuild and deletion.
    /// Brings the track's segments up to date (parent matrices, element caches), then the
    /// tracks that depend on it, each track once; the scene stays at its frame. -1 for null.
    int RebuildTrack(AnimTrack* track, int32_t segmentIndex);
    /// Every segment of the track (or of every track) flagged changed and rebuilt; the
    /// selection is kept.
    void RebuildTracks(AnimTrack* track = nullptr);
    /// Rebuilds the first track that animates the object, or every track when none does.
    void RebuildTrackOfObject(const SceneMember* object);
    /// After an edit of the objects' outlines: every track that animates one of them (an
    /// object's own track, or its nearest animated ancestor's) is rebuilt, all its segments,
    /// so that the launch orders and pose layouts measured from the objects follow their new
    /// shapes. Objects on no track rebuild nothing.
    void UpdateTrackCentres(const std::vector<SceneMember*>& objects);
    /// The track's segments recomputed from the first changed one.
    void UpdateSegments(AnimTrack& track);
    /// Whether the track or one of its segments is selected (a row with a selection).
    static bool TrackHasSelection(const AnimTrack& track);
    /// Deletes the given row (its node goes, its other objects stay in the scene), or, with
    /// row -1, every row with a selection together with the warp tracks that follow a
    /// selected object track, and all their objects. Nothing is deleted when no row is
    /// listed, nor unless a row had a selection or force is set. With ask, one question
    /// covers all rows; "No" leaves everything as it was. 0.
    int DeleteTracks(int32_t row, bool force, bool ask);
    /// Destroys the object tracks that move nothing but their node; true when one went.
    /// Nothing in set mode.
    bool RemoveEmptyTracks(bool ask);
    /// Every segment's element groups brought in step. 0.
    int ResetAllTracks();

    // ---- Duplication, placement and fragments (DravTrackManagerDuplicate.cpp).
    /// The object manager whose copy and paste duplicates tracks' objects (the current
    /// application's when none is set and it works on this scene).
    void SetObjectManager(DravObjectManager* manager);
    DravObjectManager* ObjectManager() const;
    /// Duplicates each track with a selection (its row, a segment or its node selected):
    /// an object track with copies of its objects and the warp tracks that follow it, a
    /// warp track alone; copies stand right after their sources and end up selected. One
    /// undo step. -1, with a message, when two or more track nodes are selected.
    int DuplicateSelectedTrack();
    /// Puts the object alone on the track, after the scene object at afterIndex (the last
    /// object, with its subtree, when that index names none). 0.
    int PutObjectOnTrackAt(Object* object, int32_t objectIndex, int32_t trackIndex, int32_t afterIndex,
                           bool afterSubtree);
    /// One new object track for every object that stands alone and is on no track. 0.
    int PutLooseObjectsOnTrack();
    /// Whether the member is the node of one of the scene's tracks.
    bool IsTopLevelTrackNode(const SceneMember* member) const;
    /// In every pose of the object's track: from fragments, the object's element takes the
    /// tweak of its first child's element; otherwise each fragment's element is placed
    /// where the object's start and tweak carry the fragment's own pivot.
    void SyncFragmentTransforms(Object* object, bool fromFragments);

    // ---- Load fix-ups (DravTrackManagerUpgrades.cpp), run after a scene was loaded.
    /// Element groups of earlier scenes become null objects "Updated <group>" that the
    /// group's members hang under and the element animates; a per-track track whose
    /// segments list different objects becomes per-segment. 0.
    int UpgradeGroupedElements();
    /// Each pose of a per-track object track gets a record for every object of its track
    /// it lacks (a pose cut short), made from the object as read, so that evaluating the
    /// pose leaves the object where the project put it; nothing in set mode. 0.
    int AddMissingPoseElements();
    /// Every element of a text object starts at rest (identity start and tweak); nothing
    /// in set mode. 0.
    int ResetTextBlockElements();
    /// Every track without a node gets a null named as the track was (the track takes
    /// the name and "_AnimTrack"), placed before its first object and carrying the
    /// track's states; elements without a parent hang under their track's node. 0.
    int AddMissingTrackNodes();
    /// After the text blocks found their objects again: the records they left without a
    /// parent or under the root hang under their track's node with their objects, as the
    /// next read of the project hangs them.
    void HangParentlessElementsUnderNodes();

    // ---- Format conversion (DravTrackManagerConvert.cpp).
    /// Before an operation that needs the current animation format: the row's object
    /// track (-1: the only row, else the first with a selection), when its first segment
    /// is of the old format or it has none, is converted once the person agrees. False
    /// when they cancelled.
    bool ConfirmTrackConversion(int32_t row);
    /// Every old-format segment of the track (null: of every track) converted: extruded
    /// objects' whole depth moves from their origins into the poses, the pose under the
    /// current frame keeps what they show, and the tracks are rebuilt. 0.
    int ConvertTrackToNewFormat(AnimTrack* track);
    /// In set mode: the scene's groups, last to first, give their children to the track of
    /// the same number (groups 17 and above to group 0's) and are destroyed. 0.
    int ConvertGroupsToTracks();
    /// The timeline's rows made again from the scene's tracks: the object list and every
    /// segment's elements follow the tracks' order, and rows and segment controls show the
    /// stored selection. -1 without a timeline, else 0.
    int BuildTimelineFromScene();

    // ---- Set mode: the scene edited as 17 numbered sets.
    bool IsSetMode() const { return setMode; }
    /// Stores the mode; on, every set track "Set n_AnimTrack" with its null "Set n" exists.
    void SetSetMode(bool on, SceneX& target);
    /// Whether a scene was made in set mode (it holds the track of set 0): what a loaded
    /// scene passes to `SetSetMode`, so that loading never turns a scene into sets.
    static bool SceneUsesSets(const SceneX& target);

    /// Rebuilds the warp guide lines of the views in the renderer's state: each warp's
    /// axis, range (bends and folds) and centre, bent by the warps acting on its object
    /// track. None while the state is set for a final render.
    void BuildWarpGuides(double frame);

private:
    AnimGlobals* Globals() const;
    /// The track's records without a parent, under the root or under a camera or light
    /// (other than its node's) hang under the track's node, their objects with them; nothing
    /// without a node.
    void HangParentlessElementsUnderNode(AnimTrack& track);
    int RebuildTrackOnce(AnimTrack* track, int32_t segmentIndex, std::vector<AnimTrack*>& visited);
    void EvaluateTrack(AnimTrack& track, double frame, bool evaluationFlag, bool parentLinkOnly);
    /// Empties every object's warp list (objects that had warps react); true when warps
    /// are involved: no objects, some object had warps, or the scene has a warp track.
    bool ResetObjectWarps(bool hasWarpTrack);
    /// Fits each warp track that follows an object track to that track's objects: the
    /// per-element matrices, the bounds and the warp's extents.
    void FitWarps(const std::vector<AnimTrack*>& list, double frame);
    /// Parent links again, then each warp track's warp goes to the objects it reaches.
    void ApplyParentsAndWarps(const std::vector<AnimTrack*>& list, double frame, bool evaluationFlag, bool full);

    /// The camera lock of the camera manager (the scene manager keeps it).
    static bool CameraLocked();
    /// The state of the current application's scene renderer, or null.
    static ViewRenderState* RendererState();
    /// The wind of the current flag's recording at the frame goes to the renderer's state.
    void RecordFlagUnitValues(double frame);

    SceneX* scene = nullptr;
    std::vector<NodeTransform> motionTransforms;
    double motionCheckFrame = -1.0;
    bool sceneMoved = true;
    bool simulationOn = true;
    bool instanceFlag = true;
    bool hostCameraActive = false;
    int32_t hostFrameWidth = 0;
    int32_t hostFrameHeight = 0;
    double hostPixelAspect = 0.0;
    bool hasHostFovs = false;
    bool hasHostLenses = false;
    std::vector<double> hostFovs;
    std::vector<double> hostLenses;
    std::vector<Matrix4> hostMatrices;
    bool setMode = false;
    DravObjectManager* objectManager = nullptr;
    bool clampToRange = true;

    // ---- The timeline (DravTrackManagerTimeline.cpp). Row i of the multi-track control
    // shows track i; without a timeline these do nothing and answer null, -1, 0 or false.
public:
    /// The multi-track control registers itself while it lives.
    void SetTimeline(DravMultiTrackControl* control) { timeline = control; }
    DravMultiTrackControl* GetTimeline() const { return timeline; }
    /// The object manager the selection mirroring goes through (the application's when
    /// unset; `SetObjectManager` sets it).
    DravObjectManager* TimelineObjectManager() const;
    int32_t GetVisibleFrameStart() const;
    void SetVisibleFrameStart(int32_t frame);
    int32_t GetVisibleFrameEnd() const;
    void SetVisibleFrameEnd(int32_t frame);

    // Row look-ups.
    DravTrackControl* TrackControlAt(int32_t index) const;
    int32_t FirstRowWithSelection(bool singleRowShortcut) const;
    int32_t LastRowWithSelection(bool singleRowShortcut) const;
    DravTrackControl* FirstSelectedRow(int32_t* outIndex) const;
    int32_t IndexOfRow(const DravTrackControl* row) const;
    DravTrackControl* FindSelectedSegment(int32_t* outRow, int32_t* outSegment) const;
    DravTrackSegmentControl* FindSelectedSegmentControl(int32_t* outRow, int32_t* outSegment) const;
    DravTrackControl* FindPrimarySegment(int32_t* outRow, int32_t* outSegment) const;
    /// The first selected and primary segment control, rows and segments in order.
    DravTrackSegmentControl* CurrentSegmentControl() const;
    DravTrackControl* FindTrackControlOfSegment(const DravTrackSegmentControl* control, int32_t* outRow) const;
    /// The first row whose track holds the object at any frame.
    DravTrackControl* FindTrackControlOfObject(const SceneMember* object, int32_t* outRow) const;
    DravTrackControl* FindRowByTrackName(const char* name) const;
    int32_t IndexOfRowByTrackName(const char* name) const;
    DravTrackSegmentControl* SoleSegmentOfFirstRow() const;
    /// The smallest segment start and largest segment end over all rows; -1 and -1 without.
    void GetSegmentsExtent(int32_t& outFirst, int32_t& outLast) const;
    /// The first frame and the last frame the selected segments of all rows cover; -1 and
    /// -1 when no segment is selected.
    void GetSelectedFrameRange(int32_t& outFirst, int32_t& outLast) const;
    void CollectSelectedSegments(std::vector<DravTrackSegmentControl*>& out) const;
    std::string SegmentParentName(const AnimTrackSegment& segment) const;
    /// The larger of the last frame and the end of the last segment of every row's track.
    int32_t GetAnimationEnd() const;
    DravTrackSegmentControl* SegmentControlAt(DravTrackControl* row, int32_t index) const;
    int32_t IndexOfSegmentControl(DravTrackControl* row, const DravTrackSegmentControl* control) const;
    int32_t FirstSelectedSegment(DravTrackControl* row) const;
    int32_t LastSelectedSegment(DravTrackControl* row) const;
    int MoveRowSegmentTo(DravTrackControl* row, int32_t index, int32_t frame);
    int MoveRowSegmentEndTo(DravTrackControl* row, int32_t index, int32_t frame);
    /// The objects leave the row's track; false without a row.
    bool RemoveObjectsFromRow(const std::vector<SceneMember*>& objects, DravTrackControl* row);
    /// The lock state of the row's track (0 locked, 1 unlocked, 2 held by the composition's
    /// camera); 1 without a row.
    int32_t RowLockState(const DravTrackControl* row) const;

    // Row content.
    /// Shows the first pose at or after the segment at the frame on an object row. 0.
    int ShowFirstPoseFrom(DravTrackControl* row, int32_t frame);
    int ClearRowRange(DravTrackControl* row, int32_t first, int32_t last);
    void SelectAllSegments(int32_t rowIndex, bool select);
    void DeselectAllSegments(DravTrackControl* row);
    void CommitAllNameEditors();
    /// Orders objects by their rows, objects of one row in scene order.
    void SortObjectsByTrackOrder(std::vector<SceneMember*>& objects) const;
    /// The object's element on its row's track (its track when no timeline is open) made
    /// again at the current frame: a text object's letters regrouped by its block's
    /// animate-by mode (`regroup` as the model's).
    void ResyncObjectTrack(SceneMember* object, bool regroup);
    /// Moves the row `from` (and its scene track) to `to` through the multi-track control.
    void MoveRows(int32_t from, int32_t to, bool placeAfter, bool recordUndo);
    /// One undo step holding every track, every track's node and the cameras the tracks
    /// move with the main camera (before a timeline edit): whatever the edit moves comes back.
    void RecordUndoForTracks() const;

    // Refresh.
    void RefreshTrackControl(DravTrackControl* row);
    void RebuildTimeline();
    void SyncTimelineRange(DravTrackControl* row);
    /// Rows torn down and built again from the scene's tracks; with destroy, the tracks and
    /// their node objects are deleted (the scene is being discarded).
    void RefreshAfterSceneChange(bool destroy);
    void RefreshAfterSceneChangeKeepSelection(bool destroy);
    /// Remembers the timeline's selection (the current segment, each track's selected
    /// segments) and the selected objects, before an edit that may rebuild them.
    void SaveSelectionSnapshot();
    /// Puts the remembered selection back when the tracks still have their segments, and
    /// refreshes the Animation Controls, the Object List and the Object Drawing panels (with
    /// `refresh3D` the 3D Preview too). A snapshot serves one restore.
    void RestoreSelectionSnapshot(bool refresh3D);

    // Timeline selection.
    DravTrackControl* SelectTrackRow(DravTrackControl* row, bool extend, bool selectObjects);
    void SelectSegmentControl(DravTrackSegmentControl* control, bool selectRow, bool extend, bool refreshPanel);
    /// The row's track rebuilt (`RebuildTrack`); -1 for a null row.
    int RebuildTrackOfRow(DravTrackControl* row, int32_t segmentIndex);
    /// That row alone selected, with its objects; nothing outside the rows.
    void SelectTrackRowByIndex(int32_t index);
    /// The row's selection moves to the segment after its last selected one (before its
    /// first selected one), passing over segments shorter than a frame; when only such
    /// segments remain the selection is cleared. Nothing at either end of the row, and
    /// stepping back needs a selected segment in the row.
    void SelectNextSegment(DravTrackControl* row, bool extend);
    void SelectPreviousSegment(DravTrackControl* row, bool extend);

    // Segment dragging. The in/out value: -10000 asks a step for its answer (nothing
    // changes), anything else is an answer to apply.
    static constexpr int32_t kAskValue = -10000;
    int BeginSegmentDrag(qvEvent& event, DravTrackSegmentControl* control, int32_t zone, bool shift, bool alt);
    int DragSegments(qvEvent& event, DravTrackSegmentControl* control, int32_t zone, bool shift, bool alt);
    int EndSegmentDrag(qvEvent& event, DravTrackSegmentControl* control, int32_t zone, bool shift, bool alt);
    int DragSegmentIn(DravTrackSegmentControl* control, int32_t pendingStart, int32_t pendingEnd, int32_t previousStart,
                      int32_t previousEnd, bool keepAttached, bool push, int32_t pixelDelta, int32_t frame, bool snap,
                      bool scale, int32_t& inOutValue);
    int DragSegmentOut(DravTrackSegmentControl* control, int32_t pendingStart, int32_t pendingEnd, int32_t nextStart,
                       int32_t nextEnd, bool keepAttached, bool push, int32_t pixelDelta, int32_t frame, bool snap,
                       bool scale, int32_t& inOutValue);
    int DragSegmentBody(DravTrackSegmentControl* control, int32_t pendingStart, int32_t pendingEnd,
                        DravTrackSegmentControl* first, int32_t firstIndex, DravTrackSegmentControl* last,
                        int32_t lastIndex, int32_t pixelDelta, bool& previousAdjacent, int32_t previousStart,
                        int32_t previousEnd, bool& nextAdjacent, int32_t nextStart, int32_t nextEnd, bool snap, bool alt,
                        int32_t& inOutValue);
    int32_t SnapFrame(int32_t frame) const;
    /// The frames drags snap to: the other segments' starts and ends (and the frame).
    void CollectSnapFrames(int32_t frame, bool includeFrame, bool selectedOnly, DravTrackSegmentControl* exclude);
    const std::vector<int32_t>& SnapFrames() const { return snapFrames; }
    int CommitSegmentCopy(DravTrackControl* row, DravTrackSegmentControl* control, bool flag);
    int32_t SegmentDragMode() const { return segmentDragMode; }

    // Selection mirroring and the target track.
    int SelectRowsOfSelectedObjects();
    int SelectObjectsOfSelectedRows(SceneMember* primary);
    int DeselectObjectsOfTrack(AnimTrack* track);
    /// The row new objects go to and the element after which they go (see the source).
    DravTrackControl* FindTargetTrack(int32_t* outRow, Object** outObject, bool preferSelectedRow, bool walkUp);
    Object* LastElementUnderTrackNode(int32_t trackIndex) const;
    /// False when the person declines removing a track that the removal would empty.
    bool ConfirmTrackRemoval(int32_t skipRow, const NameRefArray& names, bool ask);

private:
    // Held by position and name only: a snapshot left behind by an edit that never
    // restored it must not keep a control or the scene's name table.
    struct SelectionSnapshot {
        int32_t primaryRow = -1;
        int32_t primarySegment = -1;
        std::vector<std::vector<uint8_t>> segmentFlags;
        std::vector<std::string> objects;
    };
    void LayOutRowSegment(DravTrackSegmentControl& control);
    /// The timeline and animation control panels show the stepped selection.
    void ShowSteppedSegment();
    /// The track of the object's row (its track when no timeline is open).
    AnimTrack* TrackOfObjectRow(const SceneMember* object) const;
    void ClearRowSelections();

    DravMultiTrackControl* timeline = nullptr;
    int32_t segmentDragMode = 0;
    int32_t segmentDragOffset = 0;
    std::vector<int32_t> snapFrames;
    SelectionSnapshot selectionSnapshot;
};
