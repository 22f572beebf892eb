#pragma once

#include "anim/AnimPath.h"
#include "anim/AnimPathAction.h"
#include "anim/AnimSequenceParams.h"
#include "anim/AnimSmoothingParams.h"
#include "anim/AnimTrackSegment.h"
#include "anim/AnimVis.h"

#include "geometry2d/Curve2.h"
#include "scene/NodeTransform.h"

#include "foundation/Point3.h"

#include <cstdint>
#include <memory>
#include <vector>

/// The segment between two poses that moves every element from where the previous pose
/// leaves it to where the next pose takes it up: along a bowed motion path, with a path
/// action and a visibility fade, in a launch order with per-element time windows and
/// easing, or along smoothing curves through the neighbouring poses. It stores only its
/// settings; the rebuild (`Evaluate`) captures the two poses and prepares per-element data
/// that `ApplyAtFrame` reads. Frames are whole frames of the track; fractions run 0 .. 1
/// over the transition.
class AnimTransition : public AnimTrackSegment {
public:
    /// The four progress values of an element at a frame.
    struct Progress {
        double t0 = 0.0;         ///< fraction of the transition
        double eased = 0.0;      ///< the element's eased progress along its way
        double action = 0.0;     ///< progress within the path action's window
        double visibility = 0.0; ///< progress within the visibility action's window
    };

    AnimTransition(SceneX& scene, const AnimTrack* track);
    ~AnimTransition() override;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "AnimTransition"; }

    bool IsTransition() const override { return true; }
    WarpInstance* SetWarpInstance(const WarpInstance&) override { return nullptr; }
    void CreateElementCaches(const std::vector<SceneMember*>& objects) override;
    void CreateCameraElementCaches(const std::vector<SceneMember*>& members) override;
    WarpInstance* GetWarpInstance() override { return warpCurrent.get(); }
    /// The rebuild: 0 when done or nothing to do, -1 when the transition is not between
    /// two poses.
    int Evaluate(std::vector<AnimTrackSegment*>& segments, int32_t index, bool forced) override;
    void InitFromType(int32_t mode, AnimTrackSegment& source) override;
    int AssignSegment(AnimTrackSegment& source) override;
    bool HasMovement() override { return false; }
    void ApplyAtFrame(double frame, bool useStart, bool applyTweak) override;

    // Copying and settings.
    /// The settings of another transition (launch order fitted to this element count).
    void AssignFrom(const AnimTransition& other);
    /// Frame range, groups, elements (names interned here) and settings of another.
    void CopySegment(const AnimTransition& other);
    void SetPath(const AnimPath& value) { path.Assign(value); }
    void SetPathAction(const AnimPathAction& value) { pathAction.CopyFrom(value); }
    void SetVis(const AnimVis& value) { vis.Assign(value); }
    void SetSmoothingParams(const AnimSmoothingParams& value);
    void SetSequenceParams(const AnimSequenceParams& value);
    /// Settings back to their defaults; launch order and curves emptied; arches cleared.
    void ResetToDefaults();
    /// Flips the reverse-arch flag of the elements of the listed objects; true when any flipped.
    bool ToggleReverseArch(const std::vector<SceneMember*>& objects);
    void ClearLaunchOrder();
    void ReverseLaunchOrder();

    // Launch sequencing and timing.
    /// Rebuilds `launchOrder` from the launch type (a selection order is kept once made).
    void BuildLaunchOrder();
    void BuildEaseCurve();
    /// Whether the ease curve shapes the progress.
    bool EaseInUse() const { return easeCurve.PointCount() > 0; }
    /// The progress values of element i at a frame, or (useGiven) at eased progress g.
    Progress ElementProgress(double frame, int32_t i, double given, bool useGiven) const;

    // Smoothing.
    void BuildSmoothCurves(std::vector<AnimTrackSegment*>& segments, int32_t index);

    // Per-frame evaluation.
    /// Element k's transform at the frame into live.
    void EvaluateElement(NodeTransform& live, double frame, AnimElementCache& element, int32_t k, bool useStart,
                         bool applyTweak, bool applyVisibility);
    void EvaluateWarp(double frame);
    /// The element's place at progress x on its way, in the way's frame (translate only),
    /// with the way's up and forward vectors.
    void PathPosition(NodeTransform& out, int32_t k, double x, Point3& up, Point3& forward, bool planar,
                      double normalScale, bool moving, int32_t rank, int32_t count, bool reverse) const;

    AnimPath& GetPath() { return path; }
    AnimPathAction& GetPathAction() { return pathAction; }
    AnimVis& GetVis() { return vis; }
    AnimSequenceParams& GetSequence() { return sequence; }
    AnimSmoothingParams& GetSmoothing() { return smoothing; }
    const Curve2& GetEaseCurve() const { return easeCurve; }

    bool doAutoSmooth = false;
    std::vector<int32_t> launchOrder;

    // Per-element working data of the rebuild (by element index unless noted).
    std::vector<SmoothCurveList> smoothCurves;
    std::vector<AnimPath> elementPaths;
    std::vector<int32_t> evalOrder;  ///< by position: the element evaluated there
    std::vector<double> startFraction;
    std::vector<double> endFraction;
    std::vector<NodeTransform> fromTransforms;
    std::vector<NodeTransform> toTransforms;
    std::vector<uint8_t> moves;
    std::vector<int32_t> launchRank;
    std::vector<NodeTransform> aimScaled;
    std::vector<NodeTransform> aim;
    std::vector<Point3> actionCapture;
    std::vector<Point3> actionStartRotate;
    std::vector<Point3> actionEndRotate;
    std::vector<uint8_t> actionCaptured;
    double pathActionScale = 1.0;
    int32_t launchedCount = 0;

private:
    void RegisterCommands();
    /// The evaluation order, launch ranks and launched count (rebuild steps).
    void BuildEvaluationOrder();
    /// The time windows of the elements (rebuild step).
    void BuildElementWindows();
    /// The rank whose window an element takes: its own, else that of the nearest lower
    /// element with one.
    int32_t WindowRank(int32_t i) const;
    void BuildBlendRotations(int32_t i, int32_t rank);
    bool IsCarried(AnimElementCache& element) const;
    /// The path action's per-element stores of element k.
    AnimPathAction::Stores StoresOf(size_t k);
    /// The way of element k for the path action, with the way's vectors at the element.
    AnimPathAction::Frame WayOf(size_t k, const Point3& up, const Point3& forward);

    Curve2 easeCurve;
    AnimSmoothingParams smoothing;
    std::unique_ptr<WarpInstance> warpCurrent;
    std::unique_ptr<WarpInstance> warpFrom;
    std::unique_ptr<WarpInstance> warpTo;
    AnimPath path;
    AnimSequenceParams sequence;
    AnimPathAction pathAction;
    AnimVis vis;
    /// The fragment units of the fragment timing (objects of the top-level elements).
    std::vector<SceneMember*> fragmentUnits;
};
