// A pose's rebuild (the layout) and its per-frame application.

#include "anim/AnimPose.h"

#include "anim/AnimGlobals.h"

#include "anim/internal/AnimDistribution.h"
#include "anim/internal/AnimReading.h"

#include "scene/DAGNode.h"
#include "scene/SceneX.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "extrude/ObjectX.h"

#include "foundation/Matrix4.h"
#include "foundation/RandomUnit.h"

#include <algorithm>
#include <cmath>

using namespace anim::detail;

// Rebuilds a pose's arrangement and applies it frame by frame. Evaluate puts the elements at their
// starts, picks the visible top-level ones, shuffles their places, lets Layout write the
// arrangement straight into the objects' live transforms, and then stores those as pose
// transforms. ApplyAtFrame later combines the stored transform with path action, fade and tweak
// through ElementTransformAt. The two capture methods go the other way and turn live transforms
// into starts or tweaks. Because live transforms serve as both input and output, the order of the
// steps matters throughout.
static bool IsHiddenObject(const AnimElementCache& element) {
    const Object* object = element.GetObject();
    return object != nullptr && !object->IsVisibleWithParents();
}

static Point3 Multiply(const Point3& a, const Point3& b) { return Point3{a.x * b.x, a.y * b.y, a.z * b.z}; }

// A scale percentage with exact zeros made 0.1 (a zero scale could never be undone).
static Point3 ScaleFactor(const Point3& percent) {
    // A percentage of 0 thus gives a factor of 0.001, while 50 gives 0.5. Only an exact zero is
    // replaced, so negative and very small percentages pass through as they are.
    auto fix = [](double v) { return v == 0.0 ? 0.1 : v; };
    return Point3{fix(percent.x) * 0.01, fix(percent.y) * 0.01, fix(percent.z) * 0.01};
}

static bool IsUnitScale(const Point3& percent) { return percent.x == 100.0 && percent.y == 100.0 && percent.z == 100.0; }
static bool IsZero(const Point3& p) { return p.x == 0.0 && p.y == 0.0 && p.z == 0.0; }

// Rebuilds only when the segment is marked changed or the caller forces it, and does nothing for a
// pose shorter than one frame. In that last case the changed mark stays set, so the rebuild still
// happens once the pose has a length.
int AnimPose::Evaluate(std::vector<AnimTrackSegment*>&, int32_t, bool forced) {
    if ((!changed && !forced) || length < 1) return 0;
    ClearTraces();
    ClearElementWarps();
    // The layout works on live transforms, so they are first put back to the starts, without
    // tweaks. Otherwise each rebuild would add its spread, move and scale on top of the previous
    // result.
    ApplyAtFrame(frameStart, true, false);

    std::vector<AnimElementCache*> listed = TopLevelElements();
    // Runs from the back so that an erase does not shift the positions still to be visited.
    for (int32_t i = int32_t(listed.size()) - 1; i >= 0; --i)
        if (IsHiddenObject(*listed[size_t(i)])) listed.erase(listed.begin() + i);

    // Camera elements get no arrangement: the live transform of each is stored as its pose
    // transform and the layout is skipped.
    if (!listed.empty() && listed.front()->GetCamera() != nullptr) {
        for (AnimElementCache* element : listed) {
            element->ClearPoseTransforms();
            element->AppendPoseTransform(element->LiveTransform());
        }
        changed = false;
        return 0;
    }

    // The animated order: positions of the animated, visible elements with an object.
    std::vector<int32_t> order;
    for (size_t i = 0; i < listed.size(); ++i)
        if (listed[i]->IsAnimated() && listed[i]->GetObject() != nullptr) order.push_back(int32_t(i));

    // Shuffles inside consecutive groups of shuffleType elements; a negative value makes the whole
    // list one group, and 1 leaves the order as it is. Here k counts the places already filled in
    // the current group. With shuffleType 3, l = 3 starts a new group, and l = 4 has k = 1, so it
    // can swap only with itself or with place 3.
    if (settings.shuffleType != 0) {
        RandomUnit(SeedPlus(settings.shuffleSeed, 1));
        int32_t k = 0;
        for (size_t l = 0; l < order.size(); ++l) {
            if (settings.shuffleType > 0 && k == settings.shuffleType) {
                k = 0;
            } else if (k > 0) {
                const float r = RandomUnit(0);
                // With k = 2 a draw of 0.5 gives int(1.5) = 1, a swap with the neighbour just
                // before. A result of 0 leaves the element where it is.
                const auto c = int32_t(r * float(k + 1));
                // Draws of exactly 1 would reach past the group: stay inside it.
                const int32_t swap = std::min(c, std::min(k, int32_t(l)));
                if (swap != 0) std::swap(order[l], order[l - size_t(swap)]);
            }
            ++k;
        }
    }

    ReattachElementObjects();
    // The places are copied before any element moves, since the loop below overwrites live
    // transforms that later turns still need as destinations.
    std::vector<NodeTransform> saved;
    saved.reserve(listed.size());
    for (AnimElementCache* element : listed) saved.push_back(element->LiveTransform());

    // Exchange of places: each animated element's pivot goes where its order partner stood.
    size_t next = 0;
    for (size_t i = 0; i < listed.size(); ++i) {
        // This is the same condition that filled the order, which keeps next in step with the
        // animated places. Elements that are not animated keep their place.
        if (!listed[i]->IsAnimated() || listed[i]->GetObject() == nullptr) continue;
        if (next >= order.size()) break;
        const size_t j = size_t(order[next++]);
        if (j == i) continue;
        NodeTransform& other = listed[j]->LiveTransform();
        // Matches pivots, not translates: the place's translate plus origin, less the moving
        // element's own origin. With the order 2, 0, 1, element 2 goes to place 0, element 0 to
        // place 1 and element 1 to place 2. Rotation and scale stay with the element.
        other.SetTranslate(saved[i].GetTranslate() + saved[i].GetOrigin() - other.GetOrigin());
    }

    std::vector<SceneMember*> objects;
    std::vector<AnimElementCache*> caches;
    next = 0;
    for (size_t i = 0; i < listed.size(); ++i) {
        Object* object = listed[i]->GetObject();
        if (object == nullptr || !object->IsVisibleWithParents()) continue;
        AnimElementCache* taken = listed[i];
        // The layout receives the elements in shuffled order, because distribution and random
        // offsets depend on the position in the list. An element that is not animated holds its
        // own position.
        if (listed[i]->IsAnimated() && next < order.size()) taken = listed[size_t(order[next++])];
        if (taken->GetObject() == nullptr) continue;
        objects.push_back(taken->GetObjectMember());
        caches.push_back(taken);
    }
    Layout(objects, caches);

    ReattachElementObjects();
    for (size_t i = 0; i < objects.size() && i < listed.size(); ++i) {
        if (listed[i]->GetObjectMember() == nullptr) continue;
        // Stored before the tweaks are applied below. ElementTransformAt adds the tweak to the
        // pose transform at every frame, so a tweak contained in it would count twice.
        listed[i]->ClearPoseTransforms();
        listed[i]->AppendPoseTransform(listed[i]->LiveTransform());
    }
    for (size_t i = 0; i < objects.size() && i < elements.size(); ++i) elements[i]->ApplyTweak(elements[i]->LiveTransform());
    changed = false;
    return 0;
}

// The extent the layout measures: the standing box of a character, else the grounded box.
static void MeasureExtent(SceneMember* member, BoundingBox& box, Point3& reference, bool plain, bool legacy) {
    // A null member or one that is not an object leaves with a zero box and a zero reference, and
    // so takes no room in the layout.
    box = BoundingBox::Zero();
    reference = Point3{};
    if (member == nullptr || member->GetKind() != kKindObject) return;
    auto* object = static_cast<Object*>(member);
    auto* extruded = dynamic_cast<ObjectX*>(object);
    if (legacy) {
        if (extruded != nullptr)
            extruded->LayoutBounds(box);
        else
            object->GetLocalBounds(box, DAGNode::kModePreview);
        // An empty box is replaced by zeros so that the sizes Layout computes as maximum minus
        // minimum come out as 0.
        if (box.IsEmpty()) box = BoundingBox::Zero();
        return;
    }
    if (extruded != nullptr)
        extruded->StandingBox(box, reference, plain);
    else
        object->GroundedBounds(box, reference);
    if (box.IsEmpty()) box = BoundingBox::Zero();
}

// Changes the objects' live transforms in a fixed order: centring, spread, distribution, random
// offset, move, then global scale, local scale, global rotation and local rotation. Each step
// reads what the earlier ones left, and the common centre is taken only after the last step that
// shifts elements by an offset. Callers must have put the objects at their starts beforehand.
void AnimPose::Layout(const std::vector<SceneMember*>& objects, const std::vector<AnimElementCache*>& caches) {
    if (objects.empty()) return;
    const bool legacy = animVersionMajor < 4;
    const int32_t type = settings.distributeType;
    std::vector<LayoutItem> items;
    for (SceneMember* member : objects) {
        LayoutItem item;
        item.node = static_cast<DAGNode*>(member);
        if (type != AnimPoseSettings::kNone && type != 0)
            MeasureExtent(member, item.box, item.reference, IsLineShape(type), legacy);
        item.size = Point3{item.box.maxX - item.box.minX, item.box.maxY - item.box.minY, item.box.maxZ - item.box.minZ};
        items.push_back(item);
    }
    (void)caches;
    auto live = [](SceneMember* member) -> NodeTransform& { return static_cast<DAGNode*>(member)->GetLocalTransform(); };

    // Start at centre: only a scene with a camera has a centre to move to.
    if (settings.moveToCenter && scene->CameraCount() > 0) {
        // The centre is taken once, before anything moves, and the same shift is applied to every
        // member, so the distances between them are kept.
        const Point3 c = ElementsCenter(objects);
        for (SceneMember* member : objects) live(member).SetTranslate(live(member).GetTranslate() - c);
    }
    if (settings.spread != 0.0) {
        const Point3 c = ElementsCenter(objects);
        for (SceneMember* member : objects) {
            NodeTransform& t = live(member);
            const Point3 u0 = t.GetTranslate() + t.GetOrigin() - c;
            const double d = std::sqrt(Dot(u0, u0));
            // An element whose pivot lies exactly on the centre has no direction; the zero vector
            // is kept, which avoids a division by zero and leaves it in place.
            Point3 u = d > 0.0 ? u0 * (1.0 / d) : u0;
            if (!settings.spreadXYZ[0]) u.x = 0.0;
            if (!settings.spreadXYZ[1]) u.y = 0.0;
            if (!settings.spreadXYZ[2]) u.z = 0.0;
            // The shift is a percentage of the element's own distance. A pivot at (3, 4, 0) from
            // the centre with spread 50 has d = 5 and moves by (1.5, 2, 0). With x switched off it
            // moves by (0, 2, 0), as the direction is not normalized again. A spread of -100
            // brings it onto the centre along the enabled axes.
            t.SetTranslate(t.GetTranslate() + u * (settings.spread * 0.01 * d));
        }
    }
    const double cylinderRadius = Distribute(settings, animVersionMajor, items);
    if (settings.randomizeDistance > 0.0) {
        const double dist = settings.randomizeDistance;
        for (size_t i = 0; i < objects.size(); ++i) {
            // Each object is seeded from its list position, so its offset does not depend on how
            // many draws were made for the objects before it.
            RandomUnit(SeedPlus(settings.randomizeSeed, 1 + int64_t(i)));
            // All three numbers are drawn even when an axis is off, so switching one axis leaves
            // the offsets of the others unchanged.
            const double r1 = RandomUnit(0), r2 = RandomUnit(0), r3 = RandomUnit(0);
            // Maps a draw from 0..1 to -dist..dist: with dist 10, a draw of 0.25 gives -5.
            Point3 offset{2 * dist * r1 - dist, 2 * dist * r2 - dist, 2 * dist * r3 - dist};
            if (!settings.randomizeXYZ[0]) offset.x = 0.0;
            if (!settings.randomizeXYZ[1]) offset.y = 0.0;
            if (!settings.randomizeXYZ[2]) offset.z = 0.0;
            NodeTransform& t = live(objects[i]);
            t.SetTranslate(t.GetTranslate() + offset);
        }
    }
    // Stays zero when there is no move distance; the common centre below uses it in either case.
    Point3 move;
    if (settings.moveDistance > 0.0) {
        move = settings.moveDirectionVector * settings.moveDistance;
        for (SceneMember* member : objects) live(member).SetTranslate(live(member).GetTranslate() + move);
    }

    // When nothing needs the centre, commonCenter keeps its earlier value, and that value is still
    // handed to the path action below.
    const bool needCentre = !IsZero(settings.globalCenterRotation) || !IsUnitScale(settings.globalScale) ||
                            (pathAction.actionType != AnimPathAction::kPoseNone && pathAction.useCommonCenter);
    if (needCentre) {
        using PS = AnimPoseSettings;
        if (legacy) {
            commonCenter = ElementsCenter(objects);
        } else if (type == PS::kCircleX || type == PS::kCircleZ || type == PS::kSquareX || type == PS::kSquareZ) {
            // These shapes use the origin displaced by the move as their centre, not the average
            // of the elements, which an incomplete or uneven ring would pull to one side.
            commonCenter = move;
        } else if (type == PS::kCircleY || type == PS::kSquareY) {
            commonCenter = Point3{move.x, ElementsCenter(objects).y, move.z};
        } else if (type == PS::kCylinder) {
            commonCenter = move;
            // With this option the centre lies one radius behind the moved origin: no move and a
            // radius of 5 give z = -5.
            if (settings.distributeCheck1) commonCenter.z -= cylinderRadius;
        } else {
            commonCenter = ElementsCenter(objects);
        }
    }
    pathAction.commonCenter = commonCenter;

    if (!IsUnitScale(settings.globalScale)) {
        const Point3 factor = ScaleFactor(settings.globalScale);
        for (SceneMember* member : objects) {
            // Group members are left out here and in the global rotation, but the local scale and
            // local rotation do include them.
            if (IsGroupMember(member)) continue;
            NodeTransform& t = live(member);
            const Point3 pivot = t.GetOrigin() + t.GetTranslate();
            // Both the place and the size are scaled. Along one axis, a pivot at 10 with the
            // centre at 4 and a factor of 0.5 lands at 7, and the element's own scale is halved
            // too.
            const Point3 scaled = commonCenter + Multiply(pivot - commonCenter, factor);
            t.SetTranslate(scaled - t.GetOrigin());
            t.SetScale(Multiply(t.GetScale(), factor));
        }
    }
    if (!IsUnitScale(settings.localScale)) {
        const Point3 factor = ScaleFactor(settings.localScale);
        for (SceneMember* member : objects) live(member).SetScale(Multiply(live(member).GetScale(), factor));
    }
    if (!IsZero(settings.globalCenterRotation)) {
        Matrix4 toOrigin, rotation, back, step, r;
        toOrigin.SetTranslation(-commonCenter.x, -commonCenter.y, -commonCenter.z);
        rotation.SetEulerRotation(settings.globalCenterRotation.x, settings.globalCenterRotation.y,
                                  settings.globalCenterRotation.z, "xyz");
        back.SetTranslation(commonCenter.x, commonCenter.y, commonCenter.z);
        // The product is built in the order of application: centre to the origin, rotate, and
        // back. It is then multiplied after each element's own matrix, so elements both orbit the
        // centre and turn with it. Swapping the factors would change the point they rotate about.
        MultiplyMatrix4(step, toOrigin, rotation);
        MultiplyMatrix4(r, step, back);
        for (SceneMember* member : objects) {
            if (IsGroupMember(member)) continue;
            NodeTransform& t = live(member);
            Matrix4 product;
            MultiplyMatrix4(product, t.GetMatrix(), r);
            t.SetMatrix(product);
        }
    }
    // Adds the angles to each element's own rotation and leaves the translate alone, so elements
    // turn in place.
    if (!IsZero(settings.localCenterRotation))
        for (SceneMember* member : objects)
            live(member).SetRotate(live(member).GetRotate() + settings.localCenterRotation);
}

void AnimPose::ApplyAtFrame(double frame, bool useStart, bool applyTweak) {
    if (length < 1) return;
    for (auto& element : elements) element->PushToObject(-1);
    ReattachElementObjects();
    for (size_t i = 0; i < elements.size(); ++i) {
        AnimElementCache& element = *elements[i];
        if (IsHiddenObject(element)) continue;
        Object* object = element.GetObject();
        // Only an element below the top level whose object has fragments and is not the active
        // piece is held at a neutral transform; everything else is placed, including elements
        // without an object.
        const bool moves = element.IsTopLevel(false) || object == nullptr ||
                           !object->HasStateFlags(Object::kStateHasFragments) || object->IsActivePiece();
        if (!moves) {
            object->GetLocalTransform() = NodeTransform("trs", "xyz");
            continue;
        }
        if (object != nullptr) object->SetStateFlags(Object::kStateAnimated, element.IsAnimated());
        NodeTransform result("trs", "xyz");
        result.Assign(element.LiveTransform());
        ElementTransformAt(result, frame, element, int32_t(i), useStart, applyTweak, true);
        element.LiveTransform().Assign(result);
    }
    ReattachElementObjects();
}

// The start of an object that stands where the pose puts it is kept: that place already
// holds the pose's Move, spread and path action, and taking it as the start would apply
// them once more each time the scene is taken into its poses (at every opening and closing
// of the window). Only an object moved away from its place takes the new start. An element
// the pose has not laid out (a group's member, or any element right after a read) stands at
// its start with its tweak.
void AnimPose::CaptureMovedStartTransforms(double frame) {
    for (size_t i = 0; i < elements.size(); ++i) {
        AnimElementCache& element = *elements[i];
        SceneMember* member = element.GetObjectMember();
        if (member == nullptr || !IsHierarchyNodeKind(member)) continue;
        NodeTransform& live = static_cast<DAGNode*>(member)->GetLocalTransform();
        if (element.GetCamera() == nullptr) {
            NodeTransform placed("trs", "xyz");
            placed.Assign(live);
            ElementTransformAt(placed, frame, element, int32_t(i), false, true, false);
            // The fade is left out of this comparison and the tweak is included, since a standing
            // object already shows its tweak.
            if (live.NearlyEqual(placed, true, 1e-4)) continue;
        }
        element.SetStartTransform(live);
        NodeTransform identity("trs", "xyz");
        // The live transform just taken as the start already contains whatever tweak was visible,
        // so keeping the tweak would apply it a second time.
        element.SetTweakTransform(identity);
    }
}

// Writes one element's transform to out. With useStart it is the start, tweaked only if applyTweak
// is set; otherwise it is the stored pose transform plus path action, and there the tweak is added
// whatever applyTweak says. A camera is handled first and ignores all three flags.
void AnimPose::ElementTransformAt(NodeTransform& out, double frame, AnimElementCache& element, int32_t index,
                                  bool useStart, bool applyTweak, bool applyVisibility) {
    NodeTransform& base = element.PushToObject(0);
    if (Camera* camera = element.GetCamera(); camera != nullptr) {
        CameraState::ApplyTo(*camera, element.tweakCameraCacheUsed ? element.tweakCameraCache : element.cameraCache,
                             false);
        out.Assign(camera->GetLocalTransform());
        return;
    }
    double f = 0.0;
    if (length > 0) {
        f = (frame - frameStart) / double(length - 1);
        // Written as a negated comparison so that NaN is caught as well: a pose of one frame
        // divides by zero, and 0/0 at its start becomes 1. Otherwise frame 15 of a pose that
        // starts at 10 and lasts 21 frames gives 5/20 = 0.25.
        if (!(f < 1.0)) f = 1.0;
        if (f < 0.0) f = 0.0;
    }
    // This changes the object itself, not just out, so callers that only want to compare
    // transforms pass false.
    if (applyVisibility)
        if (Object* object = element.GetObject(); object != nullptr)
            object->SetOpacity(vis.FadeFactor(vis.FadeParameter(f, false)));
    if (useStart) {
        out.Assign(element.StartTransform());
        if (applyTweak) element.ApplyTweak(out);
        return;
    }
    out.Assign(base);
    if (PathActionApplies(element)) {
        const double startTime = pathAction.startTime * 0.01, endTime = pathAction.endTime * 0.01;
        // Progress within the action's own time window. Times of 20 and 60 percent with f = 0.3
        // give 0.1/0.4 = 0.25. When both times are equal the action jumps from 0 to 1 at that
        // moment.
        double a = 0.0;
        if (f >= endTime)
            a = 1.0;
        else if (f > startTime)
            a = endTime - startTime > 0.0 ? (f - startTime) / (endTime - startTime) : 0.0;
        const int32_t type = pathAction.actionType;
        if (type == AnimPathAction::kPoseTitleRollUp || type == AnimPathAction::kPoseTitleRollDown ||
            type == AnimPathAction::kPoseTitleCrawlRight || type == AnimPathAction::kPoseTitleCrawlLeft) {
            // The title rolls and crawls move at a speed per second, so they take elapsed time.
            const auto* globals = static_cast<const AnimGlobals*>(scene->GetAnimGlobals());
            const double fps = globals != nullptr ? globals->GetFramesPerSecond() : 30.0;
            // For 60 frames at 30 per second the progress then runs from 0 to 2 seconds rather
            // than from 0 to 1.
            if (fps > 0.0) a *= double(length) / fps;
        }
        NodeTransform action("trs", "xyz");
        int32_t mode = 0;
        AnimPathAction::Frame way;
        way.start = &base;
        AnimPathAction::Stores stores;
        stores.rotatesAboutCentre = &mode;
        const NodeTransform centreSource = out;
        if (animVersionMajor > 3)
            pathAction.Evaluate(action, scene, a, a, index, true, true, centreSource, base, way, stores);
        else
            pathAction.EvaluateLegacy(action, scene, a, index, true, true, centreSource, base, way, stores);
        // The evaluation reports through mode whether the action turns about a centre. If not, its
        // translate and rotate are simply added, and its scale is not used.
        if (mode == 0) {
            out.SetTranslate(out.GetTranslate() + action.GetTranslate());
            out.SetRotate(out.GetRotate() + action.GetRotate());
        } else {
            // The origin and the summed translate are saved first, because out is overwritten by
            // the decomposed product. Only the rotation and scale of that product survive.
            const Point3 origin = out.GetOrigin();
            const Point3 translate = out.GetTranslate() + action.GetTranslate();
            Matrix4 product;
            MultiplyMatrix4(product, out.GetMatrix(), action.GetMatrix());
            out = NodeTransform::FromMatrix(product, Point3{}, "trs", "xyz");
            out.SetOrigin(origin);
            out.SetTranslate(translate);
        }
    }
    element.ApplyTweak(out);
}

// The path action moves an animated top-level element that is a group's own node or
// belongs to no group of the pose.
bool AnimPose::PathActionApplies(const AnimElementCache& element) {
    if (pathAction.IsOff() || !element.IsAnimated() || !element.IsTopLevel(false)) return false;
    if (element.GroupRef().IsBound()) return true;
    const Object* object = element.GetObject();
    return object == nullptr || !IsGroupMember(object);
}

void AnimPose::CaptureElementTransforms(double frame, const std::vector<SceneMember*>& objects,
                                        std::vector<NodeTransform>* transforms, bool recordTweak) {
    // For a camera pose only the first element is captured, into its tweak state; the flag makes
    // ElementTransformAt prefer that state over the original one from then on.
    if (!elements.empty() && elements.front()->GetCamera() != nullptr) {
        AnimElementCache& first = *elements.front();
        CameraState::Capture(*first.GetCamera(), first.tweakCameraCache, false);
        first.tweakCameraCacheUsed = true;
        first.HoldCameraViewsAsWritten();
        ReattachElementObjects();
        return;
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        SceneMember* member = objects[i];
        if (member == nullptr || member->GetKind() != kKindObject || IsTextObject(member)) continue;
        auto* object = static_cast<Object*>(member);
        AnimElementCache* element = FindElementCache(elements, member, nullptr);
        NodeTransform t("trs", "xyz");
        // Transforms supplied by the caller take precedence over the live one and are matched to
        // the objects by position.
        if (transforms != nullptr && i < transforms->size())
            t.Assign((*transforms)[i]);
        else if (element != nullptr)
            t.Assign(object->GetLocalTransform());
        // A child of a text object holds its transform relative to that parent, so the parent's
        // matrix is multiplied in before the value is compared or stored.
        if (DAGNode* parent = object->GetParent(); parent != nullptr && IsTextObject(parent)) {
            Matrix4 product;
            MultiplyMatrix4(product, t.GetMatrix(), parent->GetLocalTransform().GetMatrix());
            // Decomposed about the object's own pivot: the pivot keeps its place in the
            // object and the translate says where the product takes it.
            const Point3 origin = t.GetOrigin();
            Point3 landed;
            TransformPoint3(landed, product, origin);
            t = NodeTransform::FromMatrix(product, Point3{}, "trs", "xyz");
            t.SetOrigin(origin);
            t.SetTranslate(landed - origin);
        }
        if (element == nullptr) continue;
        if (!object->HasStateFlags(Object::kStateIsFragment) && object->HasStateFlags(Object::kStateHasFragments) &&
            !object->IsActivePiece()) {
            NodeTransform identity("trs", "xyz");
            element->SetTweakTransform(identity);
            continue;
        }
        if (!recordTweak) {
            element->SetStartTransform(t);
            continue;
        }
        NodeTransform e("trs", "xyz");
        ElementTransformAt(e, frame, *element, int32_t(i), false, false, false);
        e.SetRotateOrder(element->StartTransform().GetRotateOrder());
        // ElementTransformAt has added the present tweak even though applyTweak is false here. It
        // is taken out again so that the new tweak is measured from the untweaked pose and
        // replaces the old one.
        element->RemoveTweak(e);
        NodeTransform tweak("trs", "xyz");
        tweak.SetOrigin(t.GetOrigin() - e.GetOrigin());
        tweak.SetTranslate(t.GetTranslate() - e.GetTranslate());
        tweak.SetRotate(t.GetRotate() - e.GetRotate());
        const Point3 ts = t.GetScale(), es = e.GetScale();
        // The scale tweak is a ratio: a captured 3 over a pose scale of 2 gives 1.5. If any axis
        // of the pose scale is almost zero, the captured scale is stored directly instead of
        // dividing.
        if (std::fabs(es.x) < 1e-6 || std::fabs(es.y) < 1e-6 || std::fabs(es.z) < 1e-6)
            tweak.SetScale(ts);
        else
            tweak.SetScale(Point3{ts.x / es.x, ts.y / es.y, ts.z / es.z});
        element->SetTweakTransform(tweak);
    }
    ReattachElementObjects();
}
