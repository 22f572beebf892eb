// What a path action adds to an element at a point of its way: the rotation (and for some
// types the offset) of spins, tumbles, wanders, title rolls, following the way and facing
// the camera, with the blend into and out of the action.

#include "anim/AnimPathAction.h"

#include "scene/Camera.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"

#include "foundation/Matrix4.h"
#include "foundation/RandomUnit.h"

#include <cmath>

// The pose codes count as well as the path codes, so one test serves both modes; Run relies on it
// to decide whether a turn of whole revolutions can skip the blend out.
static bool IsPitchSpinTwirl(int32_t type) {
    switch (type) {
        case AnimPathAction::kPitch: case AnimPathAction::kSpin: case AnimPathAction::kTwirl:
        case AnimPathAction::kPosePitch: case AnimPathAction::kPoseSpin: case AnimPathAction::kPoseTwirl: return true;
        default: return false;
    }
}

// 0 for pitch (x), 1 for spin (y), 2 for twirl (z).
static int TurnAxis(int32_t type) {
    // Types other than the pitch and spin pairs fall through to 2, so the result means something
    // only after IsPitchSpinTwirl or an equivalent case label has selected the type.
    if (type == AnimPathAction::kPitch || type == AnimPathAction::kPosePitch) return 0;
    if (type == AnimPathAction::kSpin || type == AnimPathAction::kPoseSpin) return 1;
    return 2;
}

static bool IsFollowOrFace(int32_t type) {
    return type == AnimPathAction::kFollow2D || type == AnimPathAction::kFollow3D ||
           type == AnimPathAction::kFollow3DTwirl || type == AnimPathAction::kFaceCamera;
}

static bool IsFreeTumble(int32_t type) { return type == AnimPathAction::kFreeTumble || type == AnimPathAction::kPoseFreeTumble; }

static bool IsWanderTumble(int32_t type) {
    return type == AnimPathAction::kPathFreeWanderTumble || type == AnimPathAction::kPoseFreeWanderTumble;
}

static bool IsWanderTumble2(int32_t type) {
    return type == AnimPathAction::kPathFreeWanderTumble2 || type == AnimPathAction::kPoseFreeWanderTumble2;
}

// A range test that relies on the four path wander codes staying contiguous, 10178 to 10181. A new
// type numbered inside that span would be given the bell-shaped envelope and the random seeding in
// Run.
static bool IsPathWanderKind(int32_t type) {
    return type >= AnimPathAction::kPathWander && type <= AnimPathAction::kPathFreeWanderTumble2;
}

// This depends on contiguous codes too, 10291 to 10294, with kPoseWander first and
// kPoseFreeWanderTumble2 last.
static bool IsPoseWanderKind(int32_t type) {
    return type >= AnimPathAction::kPoseWander && type <= AnimPathAction::kPoseFreeWanderTumble2;
}

// Whether the type's rotation takes part in the blend out.
static bool Rotates(int32_t type) {
    return IsPitchSpinTwirl(type) || IsFreeTumble(type) || IsFollowOrFace(type) || IsWanderTumble(type) ||
           IsWanderTumble2(type);
}

Point3 AnimPathAction::WrapAngles(const Point3& angles) {
    return Point3{WrapAngle(angles.x), WrapAngle(angles.y), WrapAngle(angles.z)};
}

// At most one turn is added or taken per axis, so the result lies within 180 of the reference only
// when both inputs are already in [0, 360). For example, 350 against 10 becomes -10, and 10
// against 350 becomes 370.
Point3 AnimPathAction::AnglesToward(Point3 value, const Point3& reference) {
    for (int axis = 0; axis < 3; ++axis) {
        double& v = value.Component(axis);
        const double r = reference.Component(axis);
        if (v - r > 180.0) v -= 360.0;
        else if (r - v > 180.0) v += 360.0;
    }
    return value;
}

static Point3 Wrapped(const Point3& angles) { return AnimPathAction::WrapAngles(angles); }

static Point3 Toward(const Point3& value, const Point3& reference) { return AnimPathAction::AnglesToward(value, reference); }

static float Draw() { return RandomUnit(0); }

Point3 AnimPathAction::FaceAngles(NodeTransform& T, NodeTransform& pathFrame, const Point3& up, const Point3& forward,
                                  double rollFraction, double rollAmount) const {
    const Matrix4& frame = pathFrame.GetMatrix();
    Point3 X, Y, Z;
    // Cross(up, forward) makes a right-handed triad: up (0,1,0) and forward (0,0,1) give (1,0,0).
    // With the frame defaults and an identity pathFrame the front face therefore yields no
    // rotation.
    TransformPoint3(X, frame, Cross(up, forward));
    TransformPoint3(Y, frame, up);
    TransformPoint3(Z, frame, forward);
    Point3 axes[3] = {X, Y, Z};
    // Each case permutes the axes with signs that keep the determinant at +1, so the matrix stays
    // a rotation and can be turned into Euler angles. A single flipped sign would make it a mirror
    // image. kFront and unknown values keep X, Y, Z.
    switch (faceValue) {
        case kBack: axes[0] = -X; axes[1] = Y; axes[2] = -Z; break;
        case kTop: axes[0] = -X; axes[1] = Z; axes[2] = Y; break;
        case kBottom: axes[0] = X; axes[1] = -Z; axes[2] = Y; break;
        case kLeft: axes[0] = -Z; axes[1] = Y; axes[2] = X; break;
        case kRight: axes[0] = Z; axes[1] = Y; axes[2] = -X; break;
        default: break;
    }
    Matrix4 m = T.GetMatrix();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const double v = axes[row].Component(column);
            // Rounding noise below 1e-5 is flattened to zero so that nearly aligned axes give
            // steady angles. Only the 3×3 part is replaced, and in a copy, so T itself does not
            // change here.
            m.m[row][column] = std::fabs(v) < 1e-5 ? 0.0 : v;
        }
    Point3 angles;
    m.ToEulerAngles(angles.x, angles.y, angles.z, "xyz");
    // The roll is added to the extracted angle and not wrapped, so it can exceed a full turn: a
    // fraction of 0.5 with 720 degrees adds 360.
    angles.z += rollFraction * rollAmount;
    return angles;
}

namespace {

// One evaluation, shared by the current and the legacy evaluator.
struct ActionRun {
    // The action, frame and stores are held by reference, so a run must not outlive the call that
    // builds it. Run is const but still writes through the store pointers, which is how blend
    // state survives from one frame to the next.
    const AnimPathAction& action;
    bool legacy;
    SceneX* scene;
    double p;
    double a;
    int32_t elementIndex;
    const AnimPathAction::Frame& frame;
    const AnimPathAction::Stores& stores;

    void Run(NodeTransform& T, bool aboutCentre, bool centreRelative, const NodeTransform& centreSource,
             const NodeTransform& base) const;
    Point3 FaceCameraAngles(NodeTransform& T, const Point3& fallback) const;
};

}  // namespace

Point3 ActionRun::FaceCameraAngles(NodeTransform& T, const Point3& fallback) const {
    // Only camera 0 is considered. The fallback covers a null result from the lookup as well as an
    // empty scene, though Run has already returned for the empty one.
    Camera* camera = scene != nullptr && scene->CameraCount() > 0 ? scene->GetCamera<Camera>(0) : nullptr;
    if (camera == nullptr) return fallback;
    NodeTransform eye = camera->GetLocalTransform();
    NodeTransform aimed("trs", "xyz");
    eye.AimAt(aimed, T, true, true);
    return aimed.GetRotate();
}

void ActionRun::Run(NodeTransform& T, bool aboutCentre, bool centreRelative, const NodeTransform& centreSource,
                    const NodeTransform& base) const {
    const AnimPathAction& A = action;
    const int32_t type = A.actionType;
    // The range is held to [0, 0.49], so with equal fractions the blend in (a < br) and the blend
    // out (p >= 1 - br) cannot overlap. The negated comparison below also turns NaN into 0.
    double br = A.blendingRange >= 0.49 ? 0.49 : A.blendingRange;
    if (!(br >= 0.0)) br = 0.0;
    const double m = 1.0 - br;
    // With a range of 0 the inverse is 0 instead of a division by zero. The blend out then starts
    // at p = 1, where k becomes 1 and the end rotation is taken at once.
    const double inv = br > 0.0 ? 1.0 / br : 0.0;
    const bool poseMode = stores.blendStart == nullptr;

    NodeTransform baseCopy = base;
    NodeTransform source = centreSource;
    const Point3 sourcePosition = source.GetOrigin() + source.GetTranslate();
    const Point3 baseRotation = baseCopy.GetRotate();
    // The early returns below rely on this: outside pose mode they leave T as the base placement,
    // while pose mode replaces it with an identity because there T holds only what the action
    // adds.
    T.Assign(baseCopy);

    if (!legacy && type == AnimPathAction::kNone && stores.blendStarted != nullptr) *stores.blendStarted = 1;
    // Times are percentages, hence the 0.01. kPoseNone is not caught here; it runs on to the
    // default case of the switch, which gives a zero rotation in pose mode.
    if (A.endTime * 0.01 <= A.startTime * 0.01 || type == AnimPathAction::kNone) {
        if (poseMode) T = NodeTransform("trs", "xyz");
        return;
    }
    // Facing a camera the scene does not have leaves the element as it is.
    if (type == AnimPathAction::kFaceCamera && (scene == nullptr || scene->CameraCount() < 1)) {
        if (poseMode) T = NodeTransform("trs", "xyz");
        return;
    }
    NodeTransform start = frame.start != nullptr ? *frame.start : NodeTransform("trs", "xyz");
    const Point3 r0 = start.GetRotate();
    // Written as a negation so that NaN is handled like zero and negative progress. No store is
    // touched on this path.
    if (!(p > 0.0)) {
        if (poseMode) T = NodeTransform("trs", "xyz");
        else T.SetRotate(r0);
        return;
    }
    T.SetRotate(r0);
    Point3 r1;
    if (frame.end != nullptr) r1 = frame.end->GetRotate();
    // A plain difference per axis with no shortest-way correction: from 350 to 10 it is -340, so
    // halfway along the rotation is 180, not 0.
    const Point3 delta = r1 - r0;
    const double amount1 = A.amount[0];

    bool needsEndBlend = true;
    if (IsPitchSpinTwirl(type)) {
        const double whole = std::fabs(amount1);
        // A turn such as 720 ends in the orientation the element would have without it, so the
        // way's own interpolation already arrives at the end rotation. An amount of 0 passes as
        // well. Only the current evaluator reads this flag.
        if (std::floor(whole) == whole && std::fmod(whole, 360.0) == 0.0) needsEndBlend = false;
    }

    double s = 0.0;
    Point3 wanderBase;
    if (IsPathWanderKind(type)) {
        // A bell curve over the action: about 0.997 at a = 0.5 and about 0.002 at a = 0 or 1, so a
        // wandering element leaves its way and comes back to it. Pose wanders use a directly and
        // therefore keep drifting outward.
        s = (2.5 / std::sqrt(6.2831854)) * std::exp(-25.0 * (a - 0.5) * (a - 0.5));
        wanderBase = T.GetTranslate();
    } else if (IsPoseWanderKind(type)) {
        s = a;
    }
    const bool drawsRandom = IsFreeTumble(type) || IsPathWanderKind(type) || IsPoseWanderKind(type);
    // Seeding on each evaluation makes an element draw the same numbers every frame; without it
    // the motion would jitter. The element index gives neighbours different numbers, and the added
    // 1 keeps seed 0 with index 0 from passing 0, the argument Draw uses. Unsigned addition wraps
    // without undefined behaviour.
    if (drawsRandom) RandomUnit(int32_t(A.randomSeed + uint32_t(elementIndex) + 1u));
    Point3 tumble;
    if (IsFreeTumble(type) || IsWanderTumble(type) || IsWanderTumble2(type)) {
        // Draws are taken into named variables in a fixed order. Adding, removing or reordering
        // one changes the later values, and so the look of existing animations with the same seed.
        const double h1 = Draw(), h2 = Draw(), h3 = Draw();
        // Maps a unit draw onto -amount1 to +amount1: with 90 degrees, a draw of 0.75 gives 45.
        tumble = Point3{2 * amount1 * h1 - amount1, 2 * amount1 * h2 - amount1, 2 * amount1 * h3 - amount1};
    }

    Point3 R;
    bool hasOffset = false;
    Point3 O;
    const Point3 along = r0 + delta * p;
    switch (type) {
        case AnimPathAction::kPitch: case AnimPathAction::kSpin: case AnimPathAction::kTwirl:
        case AnimPathAction::kPosePitch: case AnimPathAction::kPoseSpin: case AnimPathAction::kPoseTwirl: {
            const int axis = TurnAxis(type);
            Point3 poseR;
            poseR.Component(axis) = a * amount1;
            // With a common centre, R must hold the turn alone, because the matrix at the end of
            // the function applies it on top of T, which already carries the start rotation.
            if (poseMode || A.useCommonCenter) {
                R = poseR;
                if (!legacy && A.useCommonCenter && stores.rotatesAboutCentre != nullptr) *stores.rotatesAboutCentre = 1;
            } else if (legacy) {
                R = along;
                R.Component(axis) += a * amount1;
            } else {
                // The turn happens in the element's own frame, before its base rotation.
                NodeTransform turned = start;
                turned.SetRotate(along);
                Matrix4 spin;
                spin.SetEulerRotation(poseR.x, poseR.y, poseR.z, "xyz");
                Matrix4 product;
                // Multiplying matrices keeps the turn about the element's own axis even when the
                // base rotation tilts it, which adding to one Euler angle would not. Whole
                // revolutions vanish in the matrix, so the angles read back do not count turns.
                MultiplyMatrix4(product, spin, turned.GetMatrix());
                NodeTransform back = NodeTransform::FromMatrix(product, Point3{}, "trs", "xyz");
                R = back.GetRotate();
            }
            break;
        }
        case AnimPathAction::kFreeTumble: case AnimPathAction::kPoseFreeTumble:
            R = poseMode || A.useCommonCenter ? tumble * a : r0 + tumble * a + delta * p;
            break;
        case AnimPathAction::kFollow2D: case AnimPathAction::kFollow3D: case AnimPathAction::kFollow3DTwirl: {
            NodeTransform pathFrame = frame.pathFrame != nullptr ? *frame.pathFrame : NodeTransform("trs", "xyz");
            R = A.FaceAngles(T, pathFrame, frame.up, frame.forward, a,
                             type == AnimPathAction::kFollow3DTwirl ? amount1 : 0.0);
            break;
        }
        case AnimPathAction::kFaceCamera: R = FaceCameraAngles(T, baseRotation); break;
        case AnimPathAction::kPathWander: case AnimPathAction::kPoseWander: {
            R = poseMode ? Point3{} : along;
            hasOffset = true;
            if (legacy) {
                O = wanderBase + Point3{A.amount[3], A.amount[2], A.amount[1]} * s;
                break;
            }
            const double h1 = Draw(), h2 = Draw(), h3 = Draw();
            // Each axis is drawn between two limits: x between amount[3] and amount[6], y between
            // [2] and [5], z between [1] and [4]. With limits -10 and 30, a draw of 0.5 gives 10
            // before scaling by s. The legacy branch takes the first limits as fixed offsets.
            O = wanderBase + Point3{A.amount[3] + h1 * (A.amount[6] - A.amount[3]),
                                    A.amount[2] + h2 * (A.amount[5] - A.amount[2]),
                                    A.amount[1] + h3 * (A.amount[4] - A.amount[1])} * s;
            break;
        }
        case AnimPathAction::kPathFreeWander: case AnimPathAction::kPoseFreeWander: {
            R = poseMode ? Point3{} : along;
            hasOffset = true;
            const double h1 = Draw(), h2 = Draw(), h3 = Draw();
            O = wanderBase + Point3{2 * h1 - 1, 2 * h2 - 1, 2 * h3 - 1} * (s * A.amount[1]);
            break;
        }
        case AnimPathAction::kPathFreeWanderTumble: case AnimPathAction::kPoseFreeWanderTumble: {
            R = poseMode ? tumble * a : r0 + tumble * a + delta * p;
            hasOffset = true;
            const double h4 = Draw(), h5 = Draw(), h6 = Draw();
            O = wanderBase + Point3{2 * h4 - 1, 2 * h5 - 1, 2 * h6 - 1} * (s * A.amount[1]);
            break;
        }
        case AnimPathAction::kPathFreeWanderTumble2: case AnimPathAction::kPoseFreeWanderTumble2: {
            R = poseMode ? tumble * a : r0 + tumble * a + delta * p;
            hasOffset = true;
            const double h4 = Draw(), h5 = Draw(), h6 = Draw();
            // All six draws happen even when no wobble is applied, so h7 to h9 stay the same in
            // both halves of the action and the offset direction does not jump at a = 0.5.
            const double h7 = Draw(), h8 = Draw(), h9 = Draw();
            Point3 wobble;
            if (!poseMode && a > 0.5) {
                // The wave is zero at a = 0.5 and a = 1 and peaks at 0.75, where an amount1 of 90
                // gives 45 times the draw, so the wobble enters and leaves smoothly.
                const double wave = std::sin((a - 0.5) * 6.2831854) * 0.5 * amount1;
                wobble = Point3{wave * h4, wave * h5, wave * h6};
            }
            Matrix4 turn;
            turn.SetEulerRotation(tumble.x * s + wobble.x, tumble.y * s + wobble.y, tumble.z * s + wobble.z, "xyz");
            // Clearing the translation row makes TransformPoint3 a pure rotation of the offset
            // vector.
            turn.m[3][0] = turn.m[3][1] = turn.m[3][2] = 0.0;
            Point3 offset;
            TransformPoint3(offset, turn, Point3{2 * h7 - 1, 2 * h8 - 1, 2 * h9 - 1} * (s * A.amount[1]));
            O = wanderBase + offset;
            break;
        }
        case AnimPathAction::kPoseTitleRollUp: case AnimPathAction::kPoseTitleRollDown:
        case AnimPathAction::kPoseTitleCrawlRight: case AnimPathAction::kPoseTitleCrawlLeft: {
            R = poseMode || legacy ? Point3{} : along;
            hasOffset = true;
            // In a pose, a is in seconds, so amount1 acts as a speed: 2 seconds at 50 move the
            // title by 100. Nothing here limits the distance.
            const double d = a * amount1;
            if (type == AnimPathAction::kPoseTitleRollUp) O = Point3{0.0, d, 0.0};
            else if (type == AnimPathAction::kPoseTitleRollDown) O = Point3{0.0, -d, 0.0};
            else if (type == AnimPathAction::kPoseTitleCrawlRight) O = Point3{d, 0.0, 0.0};
            else O = Point3{-d, 0.0, 0.0};
            break;
        }
        default: R = poseMode ? Point3{} : T.GetRotate(); break;
    }

    bool writeResult = true;
    // The weight k shifts T from the start rotation at a = 0 to *followStart at a = br; with br =
    // 0.25, a = 0.1 gives k = 0.4. The blend out is bypassed in this window, so no blend start is
    // captured.
    if (!poseMode && IsFollowOrFace(type) && a < br && stores.followStart != nullptr) {
        const double k = a * inv;
        T.SetRotate(*stores.followStart * k + Wrapped(r0) * (1.0 - k));
        writeResult = false;
    }

    if (writeResult) {
        if (poseMode) {
            T = NodeTransform("trs", "xyz");
            if (!A.useCommonCenter) {
                T.SetRotate(R);
                if (hasOffset) T.SetTranslate(O);
            }
        } else if (p < m) {
            if (!A.useCommonCenter) {
                T.SetRotate(R);
                if (hasOffset) T.SetTranslate(O);
            }
        } else if (!A.useCommonCenter) {
            uint8_t scratch = 0;
            // Without a stored flag the scratch one is 0 on each call, so the blend start is
            // captured afresh every time. blendStart can be dereferenced here because pose mode,
            // where it is null, was handled above.
            uint8_t& started = stores.blendStarted != nullptr ? *stores.blendStarted : scratch;
            Point3 endScratch;
            Point3& blendEnd = stores.blendEnd != nullptr ? *stores.blendEnd : endScratch;
            Point3& blendStart = *stores.blendStart;
            if (legacy && started != 0 && (IsWanderTumble(type) || IsWanderTumble2(type))) R = blendStart;
            // The first evaluation inside the blend window fixes both ends, and later ones reuse
            // them. Nothing here clears the flag, so the caller must do so before the way is
            // played again. A start of 350 with an end of 10 stores 370, a turn of 20 degrees.
            if (started == 0) {
                started = 1;
                blendStart = Wrapped(R);
                blendEnd = Toward(Wrapped(r1), blendStart);
            }
            if (legacy) {
                const Point3 wrapped = Toward(Wrapped(R), blendStart);
                const double L = (1.0 - p) * inv;
                R = wrapped * L + blendEnd * (p * (1.0 - L));
            } else if (needsEndBlend && Rotates(type)) {
                // k runs from 0 at p = 1 - br to 1 at p = 1, and e eases it at both ends: with br
                // = 0.25, p = 0.8125 gives k = 0.25 and e of about 0.156. The live R is replaced,
                // so the action's own rotation stops during the blend.
                const double k = 1.0 - (1.0 - p) * inv;
                const double e = 3 * k * k - 2 * k * k * k;
                R = blendStart + (blendEnd - blendStart) * e;
            }
            T.SetRotate(R);
            if (hasOffset) T.SetTranslate(O);
        }
    }

    if (A.useCommonCenter && aboutCentre) {
        Point3 c = A.commonCenter;
        // Subtracting the source position expresses the centre relative to that element, in the
        // space T is then taken to be in.
        if (centreRelative) c = c - sourcePosition;
        Matrix4 toCentre, rotation, back, step, M;
        toCentre.SetTranslation(-c.x, -c.y, -c.z);
        rotation.SetEulerRotation(R.x, R.y, R.z, "xyz");
        back.SetTranslation(c.x, c.y, c.z);
        MultiplyMatrix4(step, toCentre, rotation);
        MultiplyMatrix4(M, step, back);
        Matrix4 result;
        // M shifts the centre to the origin, rotates and shifts back. Standing second in the
        // product, it acts after T, so the element's position orbits the centre as well as its
        // orientation turning.
        MultiplyMatrix4(result, T.GetMatrix(), M);
        T.SetMatrix(result);
    }
}

void AnimPathAction::Evaluate(NodeTransform& T, SceneX* scene, double p, double a, int32_t elementIndex,
                              bool aboutCentre, bool centreRelative, const NodeTransform& centreSource,
                              const NodeTransform& base, const Frame& frame, const Stores& stores) const {
    const ActionRun run{*this, false, scene, p, a, elementIndex, frame, stores};
    run.Run(T, aboutCentre, centreRelative, centreSource, base);
}

void AnimPathAction::EvaluateLegacy(NodeTransform& T, SceneX* scene, double x, int32_t elementIndex,
                                    bool aboutCentre, bool centreRelative, const NodeTransform& centreSource,
                                    const NodeTransform& base, const Frame& frame, const Stores& stores) const {
    AnimPathAction::Stores legacyStores = stores;
    // Only the copied pointer is cleared; the others still lead to the caller's storage, so blend
    // state is kept. The copy must stay alive until Run returns, since the run refers to it.
    legacyStores.rotatesAboutCentre = nullptr;
    const ActionRun run{*this, true, scene, x, x, elementIndex, frame, legacyStores};
    run.Run(T, aboutCentre, centreRelative, centreSource, base);
}
