/*
 * Turns a pixel of a view into a ray through the camera and finds the object, and on request the
 * material part, that the ray meets first. PickAt does the core work: it maps the pixel with
 * PixelToViewPosition, gets the ray from the camera and hands it to PickNearest; the functions
 * that return an object or a part build on it. One PickHit is passed by reference through the
 * tests and holds the nearest hit so far, so candidates compete through its distance. PickAt may
 * change the camera's aspect on the way and puts the old one back.
 */
#include "objects/ScenePicking.h"

#include "scene/Camera.h"
#include "scene/SceneMember.h"
#include "scene/SceneX.h"
#include "scene/UndoHooks.h"

#include "objects/Object.h"
#include "objects/ObjectC.h"
#include "objects/ObjectP.h"
#include "mesh/PackedObjDB.h"

#include <cstring>

bool PixelToViewPosition(const PickViewState& state, double cameraAspect, double viewWidth, double viewHeight,
                         double pixelX, double pixelY, ViewPosition& out) {
    // u and v divide by the size less one: a view of one pixel has no extent to map.
    if (!(viewWidth > 1.0) || !(viewHeight > 1.0)) return false;
    // The last pixel maps to exactly 1: in a view 101 wide, pixel 50 gives 0.5 and pixel 100 gives
    // 1.0. No flip is made for v, so pixelY has to count from the bottom edge.
    double u = pixelX / (viewWidth - 1.0);
    double v = pixelY / (viewHeight - 1.0);
    // A flat view skips the output checks too, so it maps even when the output size is zero.
    if (!state.flatView) {
        if (!(state.outputWidth > 0.0) || !(state.outputHeight > 0.0) || !(state.pixelAspect > 0.0))
            return false;
        const double ratio = state.outputWidth * state.pixelAspect / state.outputHeight;
        if (cameraAspect > ratio) {
            // The picture is letter-boxed inside the view.
            const double scale = cameraAspect / ratio;
            // Both coordinates are stretched about the centre 0.5. With a camera aspect of 2 and a
            // ratio of 1 the scale is 2: u = 0.25 becomes 0 and u = 0 becomes -0.5, so results
            // outside 0 to 1 are possible.
            u = 0.5 - (0.5 - u) * scale;
            v = 0.5 - (0.5 - v) * scale;
        }
    }
    out = {u, v};
    return true;
}

// Whether the track manager, when there is one, shows the object.
static bool IsDisplayed(const Object& object) {
    UndoHooks& hooks = UndoHooks::Current();
    return !hooks.HasTrackManager() || hooks.IsObjectDisplayed(object);
}

static bool IsPickable(const Object& object) {
    return object.IsVisible(true) && object.IsDrawable() && IsDisplayed(object) && object.IsActivePiece();
}

// Tests one piece; a hit strictly nearer than the best so far replaces it.
static void TestPiece(const PickViewState& state, Object& reported, Object& piece, const ViewSegment& ray,
                      PickHit& best) {
    // Tests the Preview level first, whichever mesh the state asks for; a piece without one is
    // never hit.
    if (piece.MeshForMode(DAGNode::kModePreview) == nullptr) return;
    int32_t face = -1;
    // Starts at the best distance so that a call which leaves t alone fails the strict comparison
    // below.
    double t = best.distance;
    Point3 point;
    Point3 texCoord;
    Point3 normal;
    if (!piece.IntersectSegment(ray.start, ray.end, face, t, &point, &texCoord, &normal, state.flatView,
                                state.preview2D))
        return;
    // A hit by the box alone (a null or a mesh without faces) leaves the distance as it
    // was, so it never beats a measured hit.
    if (!(t < best.distance)) return;
    // The reported object can differ from the piece: for a cluster member it is the cluster, while
    // the element and points come from the member's own intersection.
    best.object = &reported;
    best.element = face;
    best.distance = t;
    best.point = point;
    best.texCoord = texCoord;
    best.normal = normal;
}

static void TestCandidate(const PickViewState& state, SceneMember* member, const ViewSegment& ray,
                          PickHit& best) {
    // The kind test is what makes the downcast below valid; a name that finds no member arrives
    // here as null.
    if (member == nullptr || member->GetKind() != kKindObject) return;
    auto& object = static_cast<Object&>(*member);
    if (!IsPickable(object)) return;
    // Compares seven characters only, so class names that merely begin with "ObjectC" take this
    // branch as well.
    if (object.ObjectType() == Object::kTypeC && std::strncmp(object.ClassName(), "ObjectC", 7) == 0) {
        const auto& cluster = static_cast<const ObjectC&>(object);
        for (int32_t i = 0; i < cluster.MemberList().Count(); ++i) {
            if (Object* piece = cluster.MemberObject(i); piece != nullptr)
                TestPiece(state, object, *piece, ray, best);
        }
        // The cluster's own mesh is not tested; a cluster whose members are all missed gives no
        // hit.
        return;
    }
    TestPiece(state, object, object, ray, best);
}

static void TestNamed(const PickViewState& state, SceneX& scene, const NameRefArray& names,
                      const ViewSegment& ray, PickHit& best) {
    for (const NameRef& name : names) {
        // A name listed twice does no harm, since the second, equally distant hit cannot replace
        // the first.
        if (!name.IsBound()) continue;
        TestCandidate(state, scene.FindMember(name.Name()), ray, best);
    }
}

bool PickNearest(const PickViewState& state, SceneX& scene, const ViewSegment& ray, PickHit& out,
                 const NameRefArray* candidates) {
    // A fresh PickHit has distance 1.0, the end of the segment, so a hit exactly at the end is not
    // taken.
    PickHit best;
    if (candidates != nullptr) {
        TestNamed(state, scene, *candidates, ray, best);
    } else if (state.useOwnList && state.objectList != nullptr) {
        TestNamed(state, scene, *state.objectList, ray, best);
    } else {
        for (int32_t i = 0; i < scene.ObjectCount(); ++i)
            TestCandidate(state, scene.MemberAt(kKindObject, i), ray, best);
    }
    // Written on a miss too, which leaves the caller a null object and element -1 rather than an
    // older result.
    out = best;
    return best.object != nullptr;
}

bool PickAt(const PickViewState& state, Camera& camera, double viewWidth, double viewHeight, double pixelX,
            double pixelY, PickHit& out, FitAspect fit, const NameRefArray* candidates) {
    // Reset before the first return, so PickObjectAt can ignore the result and simply return
    // hit.object.
    out = PickHit();
    SceneX* scene = camera.GetScene();
    if (scene == nullptr) return false;
    const double savedAspect = camera.GetAspect();
    PickViewState used = state;
    // Fitting makes the camera's aspect equal to the ratio that PixelToViewPosition computes, so
    // no letter-box correction applies: 1920 by 1080 gives 1.78 on both sides once the pixel
    // aspect is 1. The caller's state stays untouched because the change is made in a copy.
    if (fit == FitAspect::Yes && state.outputHeight > 0.0) {
        camera.SetAspect(state.outputWidth / state.outputHeight);
        used.pixelAspect = 1.0;
    }
    ViewPosition position;
    bool hit = false;
    if (PixelToViewPosition(used, camera.GetAspect(), viewWidth, viewHeight, pixelX, pixelY, position)) {
        ViewSegment ray;
        camera.GetViewRay(ray, position.u, position.v);
        hit = PickNearest(used, *scene, ray, out, candidates);
    }
    // A failed mapping also reaches this line; a return added between SetAspect and here would
    // leave the camera with the fitted aspect.
    camera.SetAspect(savedAspect);
    return hit;
}

Object* PickObjectAt(const PickViewState& state, Camera& camera, double viewWidth, double viewHeight,
                     double pixelX, double pixelY, FitAspect fit, const NameRefArray* candidates) {
    PickHit hit;
    PickAt(state, camera, viewWidth, viewHeight, pixelX, pixelY, hit, fit, candidates);
    return hit.object;
}

// The material part of an element of the object's Preview mesh, by its class.
static int32_t PartOfElement(Object& object, int32_t element) {
    // A hit that names no face has no part.
    if (element < 0) return -1;
    if (object.ObjectType() == Object::kTypeP && std::strcmp(object.ClassName(), "ObjectP") == 0)
        return static_cast<ObjectP&>(object).ElementPart(element, true, DAGNode::kModePreview);
    if (object.ObjectType() == Object::kTypeC && std::strncmp(object.ClassName(), "ObjectC", 7) == 0)
        return static_cast<ObjectC&>(object).ElementPart(element, true, DAGNode::kModePreview);
    // Any other object (an extruded one, a letter of a text): the part of the Preview mesh's
    // face that the ray met, or a dropped material would find no part to dress.
    const PackedObjDB* mesh = object.MeshForMode(DAGNode::kModePreview);
    const PackedFace* face = mesh != nullptr ? mesh->FaceAt(element) : nullptr;
    return face != nullptr ? face->part : -1;
}

int32_t PickPartAt(const PickViewState& state, Camera& camera, double viewWidth, double viewHeight,
                   double pixelX, double pixelY, const NameRefArray* candidates, Object** outObject) {
    if (outObject != nullptr) *outObject = nullptr;
    PickHit hit;
    // Uses the camera's aspect as it stands, so the letter-box correction can apply here.
    if (!PickAt(state, camera, viewWidth, viewHeight, pixelX, pixelY, hit, FitAspect::No, candidates))
        return -1;
    if (outObject != nullptr) *outObject = hit.object;
    // The object can be dereferenced because PickAt returns true only when PickNearest stored one.
    return PartOfElement(*hit.object, hit.element);
}

int32_t PickPartNoObject(const PickViewState& state, Camera& camera, double viewWidth, double viewHeight,
                         double pixelX, double pixelY, const NameRefArray* candidates) {
    return PickPartAt(state, camera, viewWidth, viewHeight, pixelX, pixelY, candidates, nullptr);
}
