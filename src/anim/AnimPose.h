#pragma once

#include "anim/AnimPathAction.h"
#include "anim/AnimPoseSettings.h"
#include "anim/AnimTrackSegment.h"
#include "anim/AnimVis.h"

#include "scene/BoundingBox.h"

#include <memory>

/// The segment during which a track's elements hold one arrangement: layout settings, a
/// path action, a visibility action and (on warp tracks) a warp record. Its rebuild lays
/// the elements out once and keeps one pose transform per element; the per-frame step adds
/// the path action, the visibility fade and the user's tweak.
class AnimPose : public AnimTrackSegment {
public:
    AnimPose(SceneX& scene, const AnimTrack* track);
    ~AnimPose() override;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "AnimPose"; }

    bool IsTransition() const override { return false; }
    /// What the pose's end line completes: the settings' unset angle and the records.
    void FinishCutShortRead() override;
    WarpInstance* SetWarpInstance(const WarpInstance& warp) override;
    void CreateElementCaches(const std::vector<SceneMember*>& objects) override;
    void CreateCameraElementCaches(const std::vector<SceneMember*>& members) override;
    WarpInstance* GetWarpInstance() override { return warp.get(); }
    int Evaluate(std::vector<AnimTrackSegment*>& segments, int32_t index, bool forced) override;
    void InitFromType(int32_t mode, AnimTrackSegment& source) override;
    int AssignSegment(AnimTrackSegment& source) override;
    void CaptureElementTransforms(double frame, const std::vector<SceneMember*>& objects,
                                  std::vector<NodeTransform>* transforms, bool recordTweak) override;
    bool HasMovement() override;
    void ApplyAtFrame(double frame, bool useStart, bool applyTweak) override;

    /// One element's transform at a frame (see the per-frame steps in AnimPoseLayout.cpp).
    void ElementTransformAt(NodeTransform& out, double frame, AnimElementCache& element, int32_t index, bool useStart,
                            bool applyTweak, bool applyVisibility);
    /// The arrangement of the rebuild over parallel lists of objects and their caches.
    void Layout(const std::vector<SceneMember*>& objects, const std::vector<AnimElementCache*>& caches);

    void SetPathAction(const AnimPathAction& action) { pathAction.CopyFrom(action); }
    void SetVisibility(const AnimVis& visibility) { vis.Assign(visibility); }
    void SetPoseSettings(const AnimPoseSettings& newSettings) { settings.AssignFrom(newSettings); }
    void ResetActions();
    void SetWarpSettings(const WarpInstance& source, bool keepShape);
    void SetElementTransform(const SceneMember* object, NodeTransform& transform, bool asStart, bool touchGroup,
                             bool asTweak, bool clearTweak);
    void AssignFrom(const AnimPose& source);
    void CopyFromSameScene(const AnimPose& source);
    void CopyFromOtherScene(const AnimPose& source);
    void CopyElementsFrom(AnimTrackSegment& segment) { CopyElementsFromSegment(segment); }
    void CaptureFromScene();
    /// Every element takes its object's transform as its start, but an object standing
    /// where the pose itself places it at `frame` keeps the start it has.
    void CaptureMovedStartTransforms(double frame);
    void ResetToScene();
    void ResetElementsToNeutral();
    void MoveTextStartsIntoTweaks();

    AnimPoseSettings& GetSettings() { return settings; }
    AnimPathAction& GetPathAction() { return pathAction; }
    AnimVis& GetVis() { return vis; }
    const Point3& GetCommonCenter() const { return commonCenter; }

    Point3 startCenter;
    BoundingBox startBounds;

private:
    /// The frame range, description and pose settings of source; empties groups and elements.
    void CopySegmentAndSettings(const AnimPose& source);
    void RegisterCommands();
    std::vector<SceneMember*> ElementObjects();
    bool PathActionApplies(const AnimElementCache& element);

    AnimPoseSettings settings;
    AnimPathAction pathAction;
    AnimVis vis;
    Point3 commonCenter;
    std::unique_ptr<WarpInstance> warp;
};
