// The warp steps of scene evaluation: warp lists emptied, warps fitted to the objects of
// the object track they follow, and handed to those objects.

#include "managers/DravTrackManager.h"

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "render/DravSceneRenderer.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "managers/DravFlagUnitManager.h"
#include "effects/FlagCluster.h"
#include "effects/FlagUnit.h"
#include "effects/WarpInstance.h"
#include "effects/WarpUnit.h"
#include "mesh/PackedObjDB.h"
#include "foundation/Matrix4.h"
#include "objects/Object.h"
#include "scene/BoundingBox.h"
#include "scene/DAGNode.h"
#include "scene/SceneX.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

Matrix4 Identity() {
    Matrix4 m;
    m.SetIdentity();
    return m;
}

// A null node counts as not shown, so callers can pass a track's target object straight in without
// testing it first.
bool Shown(const Object* node) { return node != nullptr && node->IsVisible(true); }

// Evaluates at the frame; `skipBase` leaves the track's own base transform out.
void Evaluate(AnimTrack& track, double frame, bool parentLinkOnly = false, bool skipBase = false) {
    track.EvaluateAtFrame(frame, false, true, parentLinkOnly, skipBase);
}

// The warp's four extents from the warped objects' box.
void FitExtents(WarpInstance& warp, const BoundingBox& box) {
    // With nothing to measure, the extents keep the values they already had.
    if (box.IsEmpty()) return;
    // Left and bottom are stored as distances from the origin, so the minimum is negated: a box
    // from x = -30 to x = 50 gives left 30 and right 50. A box lying wholly at positive x, say
    // from 10 to 50, gives a negative left of -10.
    warp.extentLeft = -box.minX;
    warp.extentRight = box.maxX;
    // A Z-axis warp measures its vertical pair along whichever of depth and height is larger, with
    // a tie going to height. A box 20 high and 60 deep uses its z range. Spherify stays on y
    // whatever the box.
    const bool useZ = warp.axis == WarpInstance::kAxisZ && warp.style != int32_t(WarpStyle::Spherify) &&
                      box.maxZ - box.minZ > box.maxY - box.minY;
    warp.extentTop = useZ ? box.maxZ : box.maxY;
    warp.extentBottom = useZ ? -box.minZ : -box.minY;
}

}  // namespace

// Returns true when the scene has no objects, when the caller reports a warp track, or when some
// object still carried warps. The last case matters once a warp is gone: the pass that strips the
// leftover warps still reports true, and a following pass with nothing left reports false. Objects
// without warps are passed over, so they get no change notice.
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

// A warp track acts on the nearest object track before it in the list, so list order decides the
// pairing, and warp tracks ahead of the first object track are skipped. Fitting leaves the object
// track posed at the warp's reference frame, without its base transform. ApplyParentsAndWarps
// evaluates object tracks at the current frame again before it reads their world matrices.
void DravTrackManager::FitWarps(const std::vector<AnimTrack*>& list, double frame) {
    AnimTrack* objectTrack = nullptr;
    for (AnimTrack* track : list) {
        if (track->GetTrackType() == kObjectTrack) objectTrack = track;
        if (track->GetTrackType() != kWarpTrack || objectTrack == nullptr) continue;
        Object* node = objectTrack->GetTargetObject();
        if (!Shown(node) || !Shown(track->GetTargetObject())) continue;
        // The warp track is evaluated before its warp instance is read, since the reference frame
        // and target matrix used below come from that instance.
        Evaluate(*track, frame);
        WarpInstance* warp = track->GetWarpInstance();
        if (warp == nullptr) continue;
        const double referenceFrame = warp->warpTargetFrame;
        Evaluate(*objectTrack, referenceFrame, false, true);

        Matrix4 reference = Identity();
        // The parent is looked up at the current frame, not at the reference frame. Without a
        // segment or a parent the reference stays identity.
        const AnimTrackSegment* segment = objectTrack->FindSegmentAtFrame(frame);
        if (Object* parent = segment != nullptr ? segment->GetParentObject() : nullptr; parent != nullptr) {
            if (AnimTrack* parentTrack = FindTrackOfObject(parent); parentTrack != nullptr) {
                // The parent has to be in place first, because the object's world matrix is read
                // after the object is evaluated on top of it, once in full and once for the parent
                // link alone.
                Evaluate(*parentTrack, frame);
                Evaluate(*objectTrack, frame);
                Evaluate(*objectTrack, frame, true);
                reference = node->GetWorldMatrix();
            } else {
                reference = parent->GetWorldMatrix();
            }
            // Finding the reference moved the object track to the current frame. It goes back to
            // the reference frame here, or the loop below would invert world matrices taken from
            // the wrong pose.
            Evaluate(*track, frame);
            Evaluate(*objectTrack, referenceFrame, false, true);
        }

        // Each element's matrix takes its world frame at the reference frame back into
        // the warp's frame.
        track->warpMatrices.clear();
        Matrix4 toWarp;
        MultiplyMatrix4(toWarp, warp->TargetMatrix(), reference);
        for (SceneMember* member : objectTrack->CollectAssociatedObjects(frame, false)) {
            // A member that is not a DAGNode still gets an identity entry. ApplyParentsAndWarps
            // looks matrices up by position in the same collected list, so leaving one out would
            // shift the matrices of the members after it.
            Matrix4 m = Identity();
            if (auto* element = dynamic_cast<DAGNode*>(member); element != nullptr) {
                Matrix4 inverse;
                inverse.AssignInverse(element->GetWorldMatrix());
                MultiplyMatrix4(m, inverse, toWarp);
            }
            track->warpMatrices.push_back(m);
        }

        // A final render measures the geometry it will draw.
        const ViewRenderState* state = RendererState();
        const int32_t mode = state != nullptr && state->isFinal ? DAGNode::kModeRender : DAGNode::kModePreview;
        // A local warp measures the node's tree in its own space, or through the warp's target
        // matrix when it has one. Other warps measure the tree as drawn.
        const bool local = warp->globLoc == WarpInstance::kLocal;
        const BoundingBox box = local ? node->LocalTreeBounds(mode, false, warp->HasTarget() ? &warp->TargetMatrix() : nullptr)
                                      : node->DrawnTreeBounds(mode, false);
        FitExtents(*warp, box);
        // The box is kept even when it is empty; AddGuides later reads it to choose the guide
        // directions.
        track->warpBounds = box;
        track->ApplyWarpInstance(*warp, true);
    }
}

// Object tracks are evaluated even when `full` is false; that flag only holds back the warp work.
// As in FitWarps, a warp track belongs to the last object track before it. Warps are added to each
// object's list, so the lists need emptying through ResetObjectWarps before a new pass.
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
        // Recorded ahead of the visibility test, so a hidden node's base transform is kept up to
        // date too.
        if (node != nullptr && !objectTrack->HasHostTransform())
            track->warpBaseTransform.Assign(node->GetLocalTransform());
        if (!Shown(node) || !Shown(track->GetTargetObject())) continue;
        Evaluate(*track, frame);
        // The arguments match those in FitWarps, which is what makes position i here name the same
        // member as entry i of warpMatrices.
        const std::vector<SceneMember*> collected = objectTrack->CollectAssociatedObjects(frame, false);
        const Matrix4 reference = node->GetWorldMatrix();
        const WarpInstance* warp = track->GetWarpInstance();
        if (warp == nullptr) continue;
        for (size_t i = 0; i < collected.size(); ++i) {
            auto* object = dynamic_cast<Object*>(collected[i]);
            // Skipping a hidden object still advances i, so the stored matrices stay lined up with
            // the members.
            if (!Shown(object)) continue;
            Matrix4 base = reference;
            // In set mode each object gets the node's world matrix as its warp matrix. Otherwise
            // the stored matrix is combined with the object's present world matrix; with no stored
            // entry, identity leaves just that world matrix.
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

// ---- Warp guides ---------------------------------------------------------------------------

ViewRenderState* DravTrackManager::RendererState() {
    TolbraneApp* app = GetApp();
    DravSceneManager* manager = app != nullptr ? app->GetSceneManager() : nullptr;
    return manager != nullptr ? &manager->GetRenderer().state : nullptr;
}

namespace {

// The kind sets both colour and drawing: Centre points are taken in separate pairs, while Axis and
// Range points are joined into one line.
enum class GuideKind { Axis, Range, Centre };

// One guide polyline (or centre mark) in the space of the object track's node.
struct Guide {
    GuideKind kind = GuideKind::Axis;
    std::vector<Point3> points;
};

// The guides and the warps that act on one object track.
struct GuideRecord {
    Object* node = nullptr;
    std::vector<const WarpInstance*> warps;
    std::vector<Guide> guides;
};

// The warp's axis direction A and tick direction B (unit vectors) by style and axis;
// `wide`: the box is at least as wide as high; xz, yz: its width, height against its depth.
void GuideDirections(const WarpInstance& warp, const BoundingBox& box, Point3& a, Point3& b) {
    const Point3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    // An empty box counts as 0 by 0 by 0, which makes `wide` true.
    const bool empty = box.IsEmpty();
    const double w = empty ? 0.0 : box.maxX - box.minX, h = empty ? 0.0 : box.maxY - box.minY,
                 d = empty ? 0.0 : box.maxZ - box.minZ;
    const bool wide = w >= h;
    a = b = Point3{};
    const int32_t axis = warp.axis;
    // Both directions stay zero for an axis outside X to Z, and AddGuides takes a zero A as no
    // lines to draw.
    if (axis < WarpInstance::kAxisX || axis > WarpInstance::kAxisZ) return;
    auto pick = [&](const Point3& first, const Point3& second) {
        a = first;
        b = second;
    };
    switch (WarpStyle(warp.style)) {
    case WarpStyle::TwistFromCenter:
    case WarpStyle::TwistOneSide:
    case WarpStyle::Bulge:
    case WarpStyle::Flatten:
    case WarpStyle::Taper:
        if (axis == WarpInstance::kAxisX) pick(x, y);
        else if (axis == WarpInstance::kAxisY) pick(y, x);
        else pick(z, wide ? y : x);
        return;
    case WarpStyle::Hump:
    case WarpStyle::LinearWave:
        // On the Z axis the line follows the longer side: a box 40 wide and 20 high gets a line
        // along x with ticks along y, and one 20 wide and 40 high gets the reverse.
        if (axis == WarpInstance::kAxisX) pick(y, x);
        else if (axis == WarpInstance::kAxisY) pick(x, y);
        else if (wide) pick(x, y);
        else pick(y, x);
        return;
    case WarpStyle::RadialWave:
        // The line follows the larger of the two dimensions across the axis. For the X axis with
        // height 30 and depth 50, A is z and B is y.
        if (axis == WarpInstance::kAxisX) pick(h >= d ? y : z, h >= d ? z : y);
        else if (axis == WarpInstance::kAxisY) pick(w >= d ? x : z, w >= d ? z : x);
        else if (wide) pick(x, y);
        else pick(y, x);
        return;
    case WarpStyle::Spherify:
    case WarpStyle::SpherifyCustom:
        pick(x, y);
        return;
    default:
        if (axis == WarpInstance::kAxisX) pick(y, x);
        else if (axis == WarpInstance::kAxisY) pick(x, y);
        else pick(x, wide ? y : x);
        return;
    }
}

// Points evenly spaced from `from` to `to` along A, with ticks of ±5 along B at both ends.
std::vector<Point3> GuideLine(const Point3& offset, const Point3& a, const Point3& b, double from, double to) {
    constexpr int kPoints = 99;
    std::vector<Point3> line;
    line.reserve(kPoints + 4);
    std::vector<Point3> run;
    // Dividing by kPoints - 1 puts the last point exactly on `to`: from -49 to 49 the points lie 1
    // apart. The many points in between let DeformGuide show a curve where two end points would
    // stay a straight line.
    for (int i = 0; i < kPoints; ++i) run.push_back(offset + a * (from + (to - from) * i / (kPoints - 1)));
    line.push_back(run.front() + b * 5.0);
    line.push_back(run.front() - b * 5.0);
    line.insert(line.end(), run.begin(), run.end());
    line.push_back(run.back() + b * 5.0);
    line.push_back(run.back() - b * 5.0);
    return line;
}

// The matrix that takes the warp's own frame (centre at the origin, axes turned by its
// direction and rotation) into the node's space, as the warp itself places it.
Matrix4 WarpFrameMatrix(const WarpInstance& warp) {
    // The slots are the x, y and z angles. Direction turns about the warp's own axis; rotation
    // turns about z for X and Y warps, and about x otherwise.
    Point3 angles{warp.rotation, 0.0, warp.direction};
    if (warp.axis == WarpInstance::kAxisX) angles = Point3{warp.direction, 0.0, warp.rotation};
    if (warp.axis == WarpInstance::kAxisY) angles = Point3{0.0, warp.direction, warp.rotation};
    Matrix4 rotation, move, in, out;
    rotation.SetEulerRotation(angles.x, angles.y, angles.z, "xyz");
    move.SetTranslation(-warp.center.x, -warp.center.y, -warp.center.z);
    // `in` goes from node space to the warp's frame by moving the centre to the origin and then
    // turning; its inverse goes back. With zero angles and a centre at (10, 0, 0), the origin
    // lands on (10, 0, 0).
    MultiplyMatrix4(in, move, rotation);
    out.AssignInverse(in);
    return out;
}

// The guides of one warp track, in its object node's space.
void AddGuides(GuideRecord& record, const AnimTrack& warpTrack, const WarpInstance& warp) {
    const Matrix4 frame = WarpFrameMatrix(warp);
    auto place = [&](GuideKind kind, const std::vector<Point3>& points) {
        Guide guide;
        guide.kind = kind;
        for (const Point3& p : points) {
            Point3 q;
            TransformPoint3(q, frame, p);
            guide.points.push_back(q);
        }
        record.guides.push_back(std::move(guide));
    };
    const Point3 origin{};
    // Six points make three crossing strokes, each 20 long. They are placed before the early
    // returns, so a warp with style None still shows its centre.
    place(GuideKind::Centre, {origin + Point3{-10, 0, 0}, origin + Point3{10, 0, 0}, origin + Point3{0, -10, 0},
                              origin + Point3{0, 10, 0}, origin + Point3{0, 0, -10}, origin + Point3{0, 0, 10}});
    if (warp.style == int32_t(WarpStyle::None)) return;
    Point3 a, b;
    GuideDirections(warp, warpTrack.warpBounds, a, b);
    if (a.x == 0.0 && a.y == 0.0 && a.z == 0.0) return;
    const bool sphere = warp.style == int32_t(WarpStyle::Spherify) || warp.style == int32_t(WarpStyle::SpherifyCustom);
    // A limit of 50 gives a line from -50 to 50, or from -100 to 100 for the two sphere styles.
    const double length = sphere ? 2.0 * warp.limits : warp.limits;
    place(GuideKind::Axis, GuideLine(origin, a, b, -length, length));
    // This is a range test on the enum's numeric values, so a style inserted between these two
    // would gain a range guide as well. With extents of left 30 and right 50 the guide runs from
    // -30 to 50.
    if (warp.style >= int32_t(WarpStyle::BendFromCenter) && warp.style <= int32_t(WarpStyle::FoldOneSide))
        place(GuideKind::Range, GuideLine(origin, a, b, -warp.extentLeft, warp.extentRight));
}

// Bends the guide by the warps acting on its track, as they bend the track's objects.
void DeformGuide(Guide& guide, const std::vector<const WarpInstance*>& warps) {
    static const WarpUnit evaluator;
    PackedObjDB mesh;
    // Guide points become mesh vertices so that the ordinary warp evaluator can move them; the
    // texture coordinates and normals are placeholders.
    for (const Point3& p : guide.points)
        mesh.AddPackedVertex(Float3{float(p.x), float(p.y), float(p.z)}, Float2{0.0f, 0.0f}, Float3{0.0f, 0.0f, 1.0f});
    const Matrix4 identity = Identity();
    for (const WarpInstance* warp : warps) {
        if (warp->style == int32_t(WarpStyle::Spherify) || warp->style == int32_t(WarpStyle::SpherifyCustom)) continue;
        if (warp->whatToWarp != WarpInstance::kWarpGeo) continue;
        // Each warp starts from a copy of the mesh as the earlier warps left it, so their effects
        // build up in track order.
        const PackedObjDB source(mesh);
        std::vector<Matrix4> perVertex;
        evaluator.ApplyWarp(*warp, mesh, source, perVertex, identity, identity, nullptr);
    }
    for (int32_t i = 0; i < mesh.VertexCount() && size_t(i) < guide.points.size(); ++i) guide.points[size_t(i)] = mesh.Vertex(i);
}

}  // namespace

void DravTrackManager::BuildWarpGuides(double frame) {
    ViewRenderState* state = RendererState();
    if (state == nullptr || scene == nullptr) return;
    // Cleared before the final-render test, so a final render is left with empty lists and not
    // with the guides of an earlier call.
    state->warpGuides.Clear();
    state->warpGuideColors.Clear();
    // Final renders draw no guides.
    if (state->isFinal) return;

    std::vector<AnimTrack*> tracks;
    CollectTracks(tracks);
    // One slot per track, with only the slots of object tracks filled. An objectIndex equal to the
    // track count means no object track has been met yet.
    std::vector<GuideRecord> records(tracks.size());
    size_t objectIndex = tracks.size();
    for (size_t i = 0; i < tracks.size(); ++i) {
        AnimTrack* track = tracks[i];
        if (track->GetTrackType() == kObjectTrack) {
            records[i].node = track->GetTargetObject();
            objectIndex = i;
            continue;
        }
        if (track->GetTrackType() != kWarpTrack || objectIndex == tracks.size()) continue;
        GuideRecord& record = records[objectIndex];
        if (!Shown(record.node) || !Shown(track->GetTargetObject()) || track->IsHidden() != 0) continue;
        const WarpInstance* warp = track->GetWarpInstance();
        if (warp == nullptr) continue;
        record.warps.push_back(warp);
        AddGuides(record, *track, *warp);
    }
    (void)frame;

    // Bending waits until the tracks have all been gathered, because a guide is bent by the full
    // set of warps on its object track, including those from later warp tracks.
    for (GuideRecord& record : records) {
        if (record.node == nullptr) continue;
        const Matrix4 world = record.node->GetWorldMatrix();
        for (Guide& guide : record.guides) {
            // The warps work in the node's space, so bending comes before the move to world space.
            DeformGuide(guide, record.warps);
            std::vector<Point3> points;
            for (const Point3& p : guide.points) {
                Point3 q;
                TransformPoint3(q, world, p);
                points.push_back(q);
            }
            // Each end adds three floats and one colour, which keeps the two lists in step: one
            // colour per vertex.
            auto segment = [&](const Point3& from, const Point3& to, const StateColor& colour) {
                for (const Point3* p : {&from, &to}) {
                    state->warpGuides.Append(float(p->x));
                    state->warpGuides.Append(float(p->y));
                    state->warpGuides.Append(float(p->z));
                    state->warpGuideColors.Append(colour);
                }
            };
            if (guide.kind == GuideKind::Centre) {
                for (size_t k = 0; k + 1 < points.size(); k += 2) segment(points[k], points[k + 1], state->warpCenterColor);
                continue;
            }
            const StateColor& colour = guide.kind == GuideKind::Axis ? state->warpAxisColor : state->warpRangeColor;
            // Testing k + 1 against the size copes with an empty list, where size() - 1 would wrap
            // around. The 103 points of a GuideLine give 102 segments.
            for (size_t k = 0; k + 1 < points.size(); ++k) segment(points[k], points[k + 1], colour);
        }
    }
}

void DravTrackManager::RecordFlagUnitValues(double frame) {
    TolbraneApp* app = GetApp();
    const DravFlagUnitManager* flags = app != nullptr ? app->GetFlagUnitManager() : nullptr;
    const FlagCluster* flag = flags != nullptr ? flags->CurrentFlag() : nullptr;
    ViewRenderState* state = RendererState();
    if (flag == nullptr || state == nullptr) return;
    const FlagUnit& unit = flag->Unit();
    // The recording's last entry holds past its end.
    auto index = [frame](int32_t count) { return int32_t(std::clamp(frame, 0.0, double(count - 1))); };
    // The two records are checked and indexed separately, so their lengths may differ. An empty
    // one leaves the state's present value alone.
    if (const int32_t n = unit.windSpeedRecord.Count(); n >= 1) state->windSpeed = unit.windSpeedRecord[index(n)];
    if (const int32_t m = unit.windDirectionRecord.Count(); m >= 1)
        state->windDirection = unit.windDirectionRecord[index(m)];
}
