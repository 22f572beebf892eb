// A transition at a frame: every element's transform between its start and end, along its
// path or its smoothing curves, turned by the path action and faded by the visibility.

#include "anim/AnimTransition.h"

#include "anim/internal/AnimReading.h"
#include "anim/internal/AnimWarpValues.h"

#include "scene/Camera.h"
#include "scene/DAGNode.h"
#include "scene/SceneX.h"
#include "objects/Object.h"

#include "foundation/Matrix4.h"

#include <algorithm>
#include <cmath>

using namespace anim::detail;

// Maps progress to 0 .. 1 within a window given in percent: 0.5 in a window from 20 to 60 gives
// (0.5 - 0.2) / 0.4 = 0.75. A window whose start is not below its end acts as a step, 0 up to the
// start and 1 beyond it. The width test keeps the division away from a near-zero width.
static double WindowProgress(double p, double startPercent, double endPercent) {
    const double a = startPercent / 100.0;
    const double e = endPercent / 100.0;
    if (p <= a) return 0.0;
    if (p >= e) return 1.0;
    if (e - a < 0.00001) return 0.0;
    return (p - a) / (e - a);
}

// Goes from the transition's fraction to the element's own time window, then through the ease
// curve, and last into the windows of the path action and the visibility. Those two windows are
// therefore measured on eased progress, not on time.
AnimTransition::Progress AnimTransition::ElementProgress(double frame, int32_t i, double given, bool useGiven) const {
    Progress out;
    const bool inRange = i >= 0 && size_t(i) < startFraction.size() && size_t(i) < endFraction.size();
    // An element without a window takes the whole transition, 0 to 1.
    const double sf = inRange ? startFraction[size_t(i)] : 0.0;
    const double ef = inRange ? endFraction[size_t(i)] : 1.0;
    if (!useGiven) {
        // The added ones keep the transition's own frames off both ends: with a start of 10 and a
        // length of 4, frame 10 gives 1/5 and frame 13 gives 4/5.
        out.t0 = (frame - frameStart + 1.0) / (double(length) + 1.0);
    } else {
        // The given value is eased progress, so it is first taken back through the ease curve to
        // time. Without a curve, 0.5 in a window from 0.2 to 0.6 gives a fraction of 0.4.
        const double g = EaseInUse() ? easeCurve.XAtY(given) : given;
        out.t0 = sf + (ef - sf) * g;
    }
    // Up to the start of its window the element has not set off, and everything but t0 stays 0.
    // This test comes first, so a window of no width reads as not started at its exact moment.
    if (out.t0 <= sf) return out;
    if (out.t0 >= ef) {
        out.eased = out.action = out.visibility = 1.0;
        return out;
    }
    double p = ef - sf < 0.00001 ? 0.0 : (out.t0 - sf) / (ef - sf);
    if (EaseInUse()) p = easeCurve.EvaluateClamped(p).y;
    out.eased = p;
    out.action = WindowProgress(p, pathAction.startTime, pathAction.endTime);
    out.visibility = WindowProgress(p, vis.startTime, vis.endTime);
    return out;
}

// Whether the end lies beyond the start in the order z, x, y.
static bool EndIsBeyond(const Point3& start, const Point3& end) {
    // An axis is consulted only if the ones before it are exactly equal: from (0, 0, 5) to (9, 0,
    // 5) the answer comes from x. Identical points give false.
    if (end.z != start.z) return end.z > start.z;
    if (end.x != start.x) return end.x > start.x;
    return end.y > start.y;
}

// The way's local frame to the scene's: (x, y, z) becomes (z, y, -x).
static Point3 WayToScene(const Point3& p) { return Point3{p.z, p.y, -p.x}; }

// The place comes from one of three sources: the element's second smoothing curve, its motion
// path, or a plain run along x when it does not move. The curve's point is returned as it is; the
// other two are in the way's own frame, and EvaluateElement carries them into the scene with
// aimScaled.
void AnimTransition::PathPosition(NodeTransform& out, int32_t k, double x, Point3& up, Point3& forward, bool planar,
                                  double normalScale, bool moving, int32_t rank, int32_t count, bool reverse) const {
    out = NodeTransform("trs", "xyz");
    const auto index = size_t(k);
    if (doAutoSmooth && index < smoothCurves.size() && smoothCurves[index].size() > 1) {
        out.SetTranslate(smoothCurves[index][1].PointAtFraction(x, &up, &forward));
        return;
    }
    // The straight run: x = 0.25 ends up as (0, 0, -0.25) after WayToScene.
    Point3 p{x, 0.0, 0.0};
    Point3 u{0.0, 1.0, 0.0}, f{0.0, 0.0, 1.0};
    if (moving && index < elementPaths.size())
        p = elementPaths[index].Evaluate(double(float(x)), rank, count, &u, &f, planar, normalScale, reverse, 1.0);
    up = WayToScene(u);
    forward = WayToScene(f);
    out.SetTranslate(WayToScene(p));
}

// Hands out pointers into the transition's own lists, so what the path action writes there is kept
// for later frames. They hold only until those lists are resized, and k has to be within them.
AnimPathAction::Stores AnimTransition::StoresOf(size_t k) {
    AnimPathAction::Stores stores;
    stores.blendStart = &actionCapture[k];
    stores.followStart = &actionStartRotate[k];
    stores.blendEnd = &actionEndRotate[k];
    stores.blendStarted = &actionCaptured[k];
    return stores;
}

AnimPathAction::Frame AnimTransition::WayOf(size_t k, const Point3& up, const Point3& forward) {
    AnimPathAction::Frame way;
    way.start = &fromTransforms[k];
    way.end = &toTransforms[k];
    way.pathFrame = &aim[k];
    way.up = up;
    way.forward = forward;
    return way;
}

// EvaluateElement calls this for top-level elements only, so the fade has to reach the objects
// below them from here.
static void SetOpacityOfTree(Object& object, double value) {
    object.SetOpacity(value);
    NameRefArray descendants{10};
    object.CollectDescendants(descendants, false);
    for (int32_t d = 0; d < descendants.Count(); ++d) {
        SceneMember* member = MemberOf(descendants[d]);
        if (member != nullptr && member->GetKind() == kKindObject) static_cast<Object*>(member)->SetOpacity(value);
    }
}

// Starts from the interpolated transform, places it on the path or curve, lets the path action
// turn it and finally blends the origin. While nothing is captured for the element, this runs
// twice: first at the blend-out point, then at the frame itself. The second run overwrites live,
// so the first one matters for what the path action keeps through StoresOf.
void AnimTransition::EvaluateElement(NodeTransform& live, double frame, AnimElementCache& element, int32_t k,
                                     bool useStart, bool applyTweak, bool applyVisibility) {
    const auto index = size_t(k);
    // Lists from an older rebuild may be shorter than the element list: leave such an
    // element where it is until the next rebuild.
    const size_t n = std::min({fromTransforms.size(), toTransforms.size(), moves.size(), actionCaptured.size(),
                               aimScaled.size(), launchRank.size()});
    if (k < 0 || index >= n) return;
    live = NodeTransform("trs", "xyz");
    const bool moving = element.IsTopLevel(false) || !element.HasMovingAncestor();
    if (startFraction.empty()) return;
    // The cap keeps the blend-out point e above one half: a range of 0.2 gives 0.8, and 0.9 is cut
    // to 0.49 and gives 0.51. A range of 0 gives e = 1, and with it a single pass.
    const double b = std::min(sequence.blendingRange, 0.49);
    const double e = 1.0 - b;
    const bool legacy = VersionMajor() <= 3;
    const int32_t passes = e > 0.0 && e < 1.0 && actionCaptured[index] == 0 ? 2 : 1;
    Progress progress;
    for (int32_t pass = 0; pass < passes; ++pass) {
        const bool atBlendOut = passes == 2 && pass == 0;
        if (!atBlendOut || !(e > 0.0 && e < 1.0) || actionCaptured[index] != 0) {
            progress = ElementProgress(frame, k, 0.0, false);
        } else if (!legacy) {
            progress = ElementProgress(frame, k, e, true);
            // Set directly, since the way through the ease curve and back need not land exactly on
            // e.
            progress.eased = e;
        } else {
            // Up to major version 3 only the action's progress is set for this pass. The eased
            // progress stays 0, so the element is still at its start.
            progress.action = e;
        }
        Object* object = element.GetObject();
        if (applyVisibility && object != nullptr && element.IsTopLevel(false))
            SetOpacityOfTree(*object, vis.FadeFactor(progress.visibility));
        // An element that is not animated, or that is carried by a moving ancestor, holds its
        // start transform. The tweak is applied in this branch alone.
        if (useStart || !element.IsAnimated() || !moving) {
            live = fromTransforms[index];
            if (applyTweak) element.ApplyTweak(live);
            continue;
        }
        NodeTransform w("trs", "xyz");
        // From here on the element counts as arrived and takes the end transform directly, with no
        // path position or path action applied to it.
        if (progress.eased >= 0.999999) {
            w = toTransforms[index];
        } else {
            const double p = progress.eased;
            NodeTransform A("trs", "xyz");
            fromTransforms[index].Interpolate(A, toTransforms[index], p, !element.IsTopLevel(false));
            // The way from A to B and the way back get opposite values unless the two places
            // coincide. The element's own flag then swaps the side.
            const bool reverse =
                element.reverseArch != EndIsBeyond(fromTransforms[index].GetTranslate(), toTransforms[index].GetTranslate());
            NodeTransform P("trs", "xyz");
            Point3 up, forward;
            PathPosition(P, k, p, up, forward, pathAction.actionType == AnimPathAction::kFollow2D, pathActionScale,
                         moves[index] != 0, launchRank[index], launchedCount, reverse);
            Camera* camera = element.GetCamera();
            if (!doAutoSmooth) {
                w = A;
                Point3 local, moved;
                // P holds only a translation, so transforming the zero point yields the place on
                // the way. aimScaled turns that into an offset from the element's start, while
                // rotation and scale come from A.
                TransformPoint3(local, P.GetMatrix(), Point3{});
                TransformPoint3(moved, aimScaled[index].GetMatrix(), local);
                w.SetTranslate(fromTransforms[index].GetTranslate() + moved);
            } else if (camera != nullptr && !smoothCurves.empty() && smoothCurves.back().size() >= 6) {
                // The last curve set is the camera's, and its order is fixed: eye, target,
                // distance, the two tumbles and roll. The single values travel in the x of their
                // points.
                const SmoothCurveList& curves = smoothCurves.back();
                CameraState state;
                state.eye = curves[0].PointAtFraction(p);
                state.target = curves[1].PointAtFraction(p);
                state.distance = curves[2].PointAtFraction(p).x;
                state.tumbleLeftRight = curves[3].PointAtFraction(p).x;
                state.tumbleUpDown = curves[4].PointAtFraction(p).x;
                state.roll = curves[5].PointAtFraction(p).x;
                // The state is applied to the camera itself, and the transform is then read back
                // from it.
                CameraState::ApplyTo(*camera, state, false);
                w = camera->GetLocalTransform();
            } else {
                // The rest of the transform is interpolated between the two ends of the curve set,
                // while the place is taken from P. An element without curves uses A for both ends.
                NodeTransform s = index < smoothCurves.size() ? CurveSetTransform(smoothCurves[index], true) : A;
                NodeTransform t = index < smoothCurves.size() ? CurveSetTransform(smoothCurves[index], false) : A;
                s.Interpolate(w, t, p, false);
                w.SetTranslate(P.GetTranslate());
            }
            if (moves[index] != 0) {
                const AnimPathAction::Frame way = WayOf(index, up, forward);
                const AnimPathAction::Stores stores = StoresOf(index);
                // A copy, because the path action writes to w while it still needs the transform
                // from before the turn.
                const NodeTransform base = w;
                if (!legacy)
                    pathAction.Evaluate(w, scene, p, progress.action, k, false, false, base, base, way,
                                        stores);
                else
                    pathAction.EvaluateLegacy(w, scene, progress.action, k, false, false, base, base, way, stores);
            } else {
                // An element that does not move has nothing to capture. Marking it as done spares
                // it the extra pass on later frames.
                actionCaptured[index] = 1;
            }
        }
        const double a = progress.action;
        // The origin follows the action's progress, not the eased one: at 0.25, origins of 0 and 8
        // give 2.
        w.SetOrigin(fromTransforms[index].GetOrigin() * (1.0 - a) + toTransforms[index].GetOrigin() * a);
        live = w;
    }
}

void AnimTransition::EvaluateWarp(double frame) {
    if (warpCurrent == nullptr || warpFrom == nullptr || warpTo == nullptr) return;
    // A warp has a single progress for all its values, taken from the time window of element 0.
    const double p = ElementProgress(frame, 0, 0.0, false).eased;
    std::vector<Point3> values;
    // Without smoothing at either end the values are blended straight between the two warps,
    // otherwise they are read from the last curve set. In a packed value x is the frame and y the
    // value.
    if (smoothing.startSmooth == 0.0 && smoothing.endSmooth == 0.0) {
        std::vector<Point3> from, to;
        PackWarpValues(*warpFrom, frame, from);
        PackWarpValues(*warpTo, frame, to);
        for (size_t i = 0; i < from.size() && i < to.size(); ++i) {
            const double a = from[i].y, b = to[i].y;
            // Equal values are passed on untouched, so rounding in the blend cannot make a
            // constant value waver.
            values.push_back(Point3{frame, a == b ? a : (1.0 - p) * a + p * b, 0.0});
        }
    } else if (!smoothCurves.empty()) {
        for (const SmoothCurve& curve : smoothCurves.back()) values.push_back(curve.PointAtFraction(p));
    }
    ApplyWarpValues(*warpCurrent, values);
}

static bool IsTurnType(int32_t type) {
    return type == AnimPathAction::kPitch || type == AnimPathAction::kSpin || type == AnimPathAction::kTwirl;
}

// Skipped in the passes: an element whose object is hidden and not selected.
static bool IsSkipped(const AnimElementCache& element) {
    // An element without an object is not skipped.
    const Object* object = element.GetObject();
    return object != nullptr && !object->IsSelected() && !object->IsVisibleWithParents();
}

// A warp transition is handled entirely by EvaluateWarp. Otherwise the first loop evaluates each
// element on its own, and a second one may then turn the elements about a common centre. That
// centre is computed from the objects once the first loop has run, so the two cannot be merged.
void AnimTransition::ApplyAtFrame(double frame, bool useStart, bool applyTweak) {
    if (length < 1) return;
    if (warpFrom != nullptr) {
        EvaluateWarp(frame);
        return;
    }
    if (evalOrder.empty()) return;
    const size_t n = elements.size();
    ReattachElementObjects();
    const int32_t type = pathAction.actionType;
    const bool forced = sequence.fragOverlapCheck && sequence.fragOverlap == 0.0 && fragmentation.enabled &&
                        (IsTurnType(type) || type == AnimPathAction::kFreeTumble ||
                         type == AnimPathAction::kPathWander || type == AnimPathAction::kPathFreeWander);
    // The setting is remembered because the flag is borrowed for the passes below and put back on
    // the last line. A return added in between would leave it altered.
    const bool user = pathAction.useCommonCenter;
    if (!user) pathAction.useCommonCenter = forced;

    for (size_t i = 0; i < n; ++i) {
        AnimElementCache& element = *elements[i];
        element.PushToObject(-1);
        if (Object* object = element.GetObject(); object != nullptr)
            object->SetStateFlags(Object::kStateAnimated, element.IsAnimated());
        if (i >= evalOrder.size()) continue;
        // Here i is the element pushed to its object and flagged, and k the one evaluated. The two
        // differ whenever the evaluation order is not the list order.
        const int32_t k = evalOrder[i];
        if (k < 0 || size_t(k) >= n) continue;
        // The element evaluated at this position is the one tested for being hidden.
        AnimElementCache& evaluated = *elements[size_t(k)];
        if (IsSkipped(evaluated)) continue;
        EvaluateElement(evaluated.LiveTransform(), frame, evaluated, k, useStart, applyTweak, true);
    }

    // Fragments of one object turn about their object's centre.
    std::vector<Point3> fragmentCentre(n);
    std::vector<int32_t> fragmentSeed(n, 0);
    // Needed only when the fragments force the common centre. If the setting itself asks for it,
    // the fragments share the one centre of all the elements.
    if (!user && forced) {
        for (size_t i = 0; i < n; ++i) {
            Object* object = elements[i]->GetObject();
            if (object == nullptr || !object->HasStateFlags(Object::kStateIsFragment)) continue;
            DAGNode* whole = object->GetParent();
            if (whole == nullptr) continue;
            NameRefArray descendants{10};
            whole->CollectDescendants(descendants, false);
            std::vector<SceneMember*> pieces;
            for (int32_t d = 0; d < descendants.Count(); ++d)
                if (SceneMember* member = MemberOf(descendants[d]); member != nullptr && member->GetKind() == kKindObject)
                    pieces.push_back(member);
            // The centre is taken over all the objects below the fragment's parent, not just the
            // ones that have elements.
            fragmentCentre[i] = ElementsCenter(pieces);
            int32_t wholeIndex = 0;
            if (FindElementCache(elements, whole, &wholeIndex) == nullptr) wholeIndex = 0;
            // The turn types use the index of the element evaluated at this position. The other
            // types use the index of the whole object's element, or 0 if it has none.
            fragmentSeed[i] = IsTurnType(type) && i < evalOrder.size() ? evalOrder[i] : wholeIndex;
        }
    }

    const bool centrePass = pathAction.useCommonCenter &&
                            (IsTurnType(type) || type == AnimPathAction::kFreeTumble || (!user && forced));
    // The pass is left out when lists from an earlier rebuild are shorter than the element list.
    if (centrePass && moves.size() >= n && fromTransforms.size() >= n && actionCaptured.size() >= n) {
        std::vector<SceneMember*> centred;
        for (auto& element : elements) {
            Object* object = element->GetObject();
            // Only animated, visible, top-level objects count towards the shared centre.
            if (element->IsAnimated() && element->IsTopLevel(false) && object != nullptr && object->IsVisibleWithParents())
                centred.push_back(object);
        }
        pathAction.commonCenter = ElementsCenter(centred);
        // Kept aside because a fragment replaces commonCenter with its own centre further down;
        // each turn of the loop puts the shared one back.
        const Point3 sharedCentre = pathAction.commonCenter;
        const double b = std::min(sequence.blendingRange, 0.49);
        const double e = 1.0 - b;
        const bool legacy = VersionMajor() <= 3;
        for (size_t i = 0; i < n && i < evalOrder.size(); ++i) {
            const int32_t k = evalOrder[i];
            if (k < 0 || size_t(k) >= n) continue;
            const auto index = size_t(k);
            // The element turned at this position is the one tested, as in the first pass.
            AnimElementCache& element = *elements[index];
            if (!element.IsAnimated() || IsSkipped(element)) continue;
            NodeTransform& T = element.LiveTransform();
            int32_t seed = k;
            pathAction.commonCenter = sharedCentre;
            if (!user && forced && element.GetObject() != nullptr &&
                element.GetObject()->HasStateFlags(Object::kStateIsFragment)) {
                pathAction.commonCenter = fragmentCentre[index];
                // For the two path wander types this switches the common centre off, although they
                // came here through the forced flag.
                pathAction.useCommonCenter = IsTurnType(type) || type == AnimPathAction::kFreeTumble;
                seed = fragmentSeed[i];
            }
            if (moves[index] == 0) continue;
            const NodeTransform evaluated = T;
            // Unlike in EvaluateElement, e = 1 also gets the extra pass here, so a blending range
            // of 0 still captures.
            const int32_t passes = e >= 0.0 && e <= 1.0 && actionCaptured[index] == 0 ? 2 : 1;
            for (int32_t pass = 0; pass < passes; ++pass) {
                Progress progress;
                if (passes == 2 && pass == 0 && !legacy) {
                    progress = ElementProgress(frame, k, e, true);
                    progress.eased = e;
                } else if (passes == 2 && pass == 0) {
                    progress.action = e;
                } else {
                    progress = ElementProgress(frame, k, 0.0, false);
                }
                // Each pass starts from the evaluated transform, so only the last one shows.
                T = evaluated;
                // The path's own vectors from the first loop are not kept, so this pass uses fixed
                // ones, y up and z forward.
                const AnimPathAction::Frame way = WayOf(index, Point3{0.0, 1.0, 0.0}, Point3{0.0, 0.0, 1.0});
                const AnimPathAction::Stores stores = StoresOf(index);
                const NodeTransform base = T;
                // The first of the two flags is true here and false in EvaluateElement. The older
                // form takes the element index k, not the fragment seed.
                if (!legacy)
                    pathAction.Evaluate(T, scene, progress.eased, progress.action, seed, true, false, base,
                                        base, way, stores);
                else
                    pathAction.EvaluateLegacy(T, scene, progress.action, k, true, false, base, base, way, stores);
            }
        }
    }
    // Gives the borrowed flag back; it was false on entry whenever this line acts.
    if (!user) pathAction.useCommonCenter = false;
}
