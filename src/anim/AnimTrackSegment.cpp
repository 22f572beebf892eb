/*
 * Holds what poses and transitions share: a frame range, a parent reference, and owned lists of
 * element caches and animation groups tied to scene members. Caches are made from scene nodes,
 * copied from another segment, or appended while a block is being read, and most look-ups match
 * them by the member they stand for, so list order and member identity carry the links between
 * segments. WriteBody prints the keys and blocks that the command handlers and BeginBaseBlock take
 * back in. Reading depends on line order: the version must be known before caches are appended,
 * and the start frame before the end frame.
 */
#include "anim/AnimTrackSegment.h"

#include "anim/AnimTrack.h"
#include "anim/internal/AnimReading.h"

#include "scene/Camera.h"
#include "scene/Group.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "extrude/ObjectX.h"
#include "objects/Profile.h"
#include "text/TextBlock.h"

#include "foundation/AFile.h"
#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace anim::detail;

// A null track gives track type 0. The scene is kept as a plain pointer and is not owned, so it
// has to outlive the segment.
AnimTrackSegment::AnimTrackSegment(SceneX& scene, const AnimTrack* track)
    : scene(&scene), trackType(track != nullptr ? track->GetTrackType() : 0) {
    ResetToDefaults();
}

// Groups are destroyed before elements, and each list from its last entry to its first. Left to
// the members' own destruction, elements would go first, because they are declared after groups.
AnimTrackSegment::~AnimTrackSegment() {
    while (!groups.empty()) groups.pop_back();
    while (!elements.empty()) elements.pop_back();
}

// Frame range, track type, fracture settings and the selected and active flags are not touched
// here. The parent matrix starts as all zeros, not as the identity.
void AnimTrackSegment::ResetToDefaults() {
    animVersionMajor = kAnimVersionMajor;
    animVersionMinor = kAnimVersionMinor;
    description[0] = '\0';
    changed = false;
    parentNode.Release();
    parentMatrix.SetZero();
    parentNodeFlag = true;
    groups.clear();
    elements.clear();
}

// Null counts as empty text, and input beyond 255 characters is cut so that the terminator always
// fits.
void AnimTrackSegment::SetDescription(const char* text) {
    int n = 0;
    for (const char* p = text != nullptr ? text : ""; *p != '\0' && n < kDescriptionSize - 1; ++p) {
        // The unsigned cast keeps bytes of 128 and above from turning negative in the range test.
        // Replacement works byte by byte, so a two-byte UTF-8 letter becomes two underscores.
        // Quotes must go because WriteBody puts the text between double quotes without escaping
        // it.
        const auto c = static_cast<unsigned char>(*p);
        description[n++] = c == '"' ? '\'' : (c >= 32 && c <= 126 ? char(c) : '_');
    }
    description[n] = '\0';
}

// The reference is carried over by name into this segment's own scene, so it may come from a
// segment of another scene. A null or unbound reference clears the parent node, but the matrix and
// flag are stored either way.
void AnimTrackSegment::SetParentNode(const NameRef* reference, const Matrix4& matrix, bool flag) {
    if (reference == nullptr || !reference->IsBound())
        parentNode.Release();
    else
        parentNode = InternName(*scene, reference->Name());
    parentMatrix = matrix;
    parentNodeFlag = flag;
}

void AnimTrackSegment::CopyParentNode(const AnimTrackSegment& segment) {
    SetParentNode(&segment.parentNode, segment.parentMatrix, segment.parentNodeFlag);
}

// The kind is tested before the cast, so a parent node naming a member of another kind, such as a
// group, answers null.
Object* AnimTrackSegment::GetParentObject() const {
    SceneMember* member = MemberOf(parentNode);
    return member != nullptr && member->GetKind() == kKindObject ? static_cast<Object*>(member) : nullptr;
}

// Copying.

void AnimTrackSegment::Assign(const AnimTrackSegment& source) {
    // Without this test, assigning a segment to itself would clear the very lists it is about to
    // copy.
    if (this == &source) return;
    // The scene is taken over before the lists are rebuilt, because AppendElement makes its caches
    // in the current scene. Track type and the two version numbers keep this segment's values.
    scene = source.scene;
    changed = source.changed;
    frameStart = source.frameStart;
    length = source.length;
    selected = source.selected;
    active = source.active;
    parentNode.Assign(source.parentNode);
    parentMatrix = source.parentMatrix;
    parentNodeFlag = source.parentNodeFlag;
    fragmentation = source.fragmentation;
    SetDescription(source.description);
    // The lists are rebuilt whole: copying into a segment that already had some would mix
    // them up by index.
    groups.clear();
    elements.clear();
    for (const auto& group : source.groups) AppendGroup(nullptr).Assign(*group);
    for (const auto& element : source.elements) AppendElement().AssignFrom(*element);
}

WarpInstance* AnimTrackSegment::AssignFromOtherScene(AnimTrack* fromTrack, AnimTrack* toTrack,
                                                       AnimTrackSegment* source, const NameRefArray& oldObjects,
                                                       const NameRefArray& newObjects,
                                                       const std::vector<AnimGroup*>& oldGroups,
                                                       const std::vector<std::string>& newGroupNames) {
    // Without a source, only the references below are remapped and the answer is null. Groups and
    // elements are not copied here: the ones already in this segment are re-pointed from old
    // objects to new ones.
    if (source != nullptr) {
        SetDescription(source->description);
        // The source's reference belongs to its own scene, so the name is interned again in this
        // one.
        parentNode = InternName(*scene, source->parentNode.Name());
        parentMatrix = source->parentMatrix;
        parentNodeFlag = source->parentNodeFlag;
        fragmentation = source->fragmentation;
    }
    for (auto& group : groups) group->RemapReferences(oldObjects, newObjects, oldGroups, newGroupNames);
    for (auto& element : elements)
        element->RemapReferences(fromTrack, toTrack, oldObjects, newObjects, oldGroups, newGroupNames);
    // The warp is passed on when both segments already have one; in the other cases nothing is set
    // and null is returned.
    if (source == nullptr || GetWarpInstance() == nullptr) return nullptr;
    WarpInstance* warp = source->GetWarpInstance();
    return warp != nullptr ? SetWarpInstance(*warp) : nullptr;
}

// Works in two passes: caches whose member the source lacks are dropped, then each source position
// is filled in turn. With A, B, C here and C, A, D in the source, B is erased, C moves to the
// front, A stays second, and D is copied to the end. Caches that survive keep their own transforms
// and tweaks.
void AnimTrackSegment::UpdateElementCaches(AnimTrackSegment& source) {
    if (&source == this) return;
    std::erase_if(elements, [&source](const std::unique_ptr<AnimElementCache>& element) {
        SceneMember* member = element->GetObjectMember();
        for (const auto& other : source.elements)
            if (other->GetObjectMember() == member) return false;
        return true;
    });
    for (size_t i = 0; i < source.elements.size(); ++i) {
        AnimElementCache& s = *source.elements[i];
        SceneMember* member = s.GetObjectMember();
        // Slots before i are already settled, so the search starts at i. This also lets a member
        // listed twice be matched to two different caches instead of the first one twice.
        auto found = std::find_if(elements.begin() + std::ptrdiff_t(std::min(i, elements.size())), elements.end(),
                                  [member](const auto& e) { return e->GetObjectMember() == member; });
        std::unique_ptr<AnimElementCache> cache;
        if (found != elements.end()) {
            cache = std::move(*found);
            elements.erase(found);
        } else {
            // A new cache lives in its member's scene where there is one, and takes the version of
            // the source cache, not of this segment.
            SceneX& home = member != nullptr && member->GetScene() != nullptr ? *member->GetScene() : *scene;
            cache = std::make_unique<AnimElementCache>(home, s.VersionMajor(), s.VersionMinor());
            cache->AssignFrom(s);
        }
        const size_t position = std::min(i, elements.size());
        elements.insert(elements.begin() + std::ptrdiff_t(position), std::move(cache));
        // The parent is taken from the source for moved caches as well as new ones.
        elements[position]->SetParent(s.GetParentMember());
    }
}

int AnimTrackSegment::SetElementParent(int32_t index, const SceneMember* object) {
    if (index < 0 || index >= int32_t(elements.size())) return -1;
    elements[size_t(index)]->SetParent(object);
    return 0;
}

void AnimTrackSegment::CaptureElementTransforms(double, const std::vector<SceneMember*>&, std::vector<NodeTransform>*,
                                                bool) {}

bool AnimTrackSegment::HasMovement() { return false; }

// Element lists.

AnimElementCache& AnimTrackSegment::AppendElement() {
    elements.push_back(std::make_unique<AnimElementCache>(*scene, animVersionMajor, animVersionMinor));
    return *elements.back();
}

// outIndex may be null, and is left unchanged when nothing matches, so callers should test the
// returned pointer before using the index.
AnimElementCache* AnimTrackSegment::FindElementCache(AnimElementList& list, const SceneMember* object,
                                                     int32_t* outIndex) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->GetObjectMember() == object) {
            if (outIndex != nullptr) *outIndex = int32_t(i);
            return list[i].get();
        }
    }
    return nullptr;
}

// Same contract as FindElementCache, but compares the cache's group member; a null node finds the
// first cache without one.
AnimElementCache* AnimTrackSegment::FindElementByGroupNode(AnimElementList& list, const SceneMember* node,
                                                           int32_t* outIndex) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->GetGroupMember() == node) {
            if (outIndex != nullptr) *outIndex = int32_t(i);
            return list[i].get();
        }
    }
    return nullptr;
}

// The kind test is what makes the static cast valid; null and members outside the hierarchy give
// null, which callers use to skip them.
static DAGNode* AsNode(SceneMember* member) {
    return member != nullptr && IsHierarchyNodeKind(member) ? static_cast<DAGNode*>(member) : nullptr;
}

// A fresh cache for the node's member at the end of the list: the node's parent, or the
// list's first object when the node hangs under the root.
static void AppendFreshElementCache(SceneX& scene, int32_t versionMajor, int32_t versionMinor, AnimTrackSegment& segment,
                                    SceneMember* member, DAGNode& node, AnimElementList& list) {
    auto cache = std::make_unique<AnimElementCache>(scene, versionMajor, versionMinor);
    cache->SetObject(member);
    DAGNode* parent = node.GetParent();
    // For A and B both directly under the root and an empty list, A is left without a parent and B
    // gets A. The test against the member itself keeps a cache from becoming its own parent.
    if (parent != nullptr && !IsRootNode(parent))
        cache->SetParent(parent);
    else if (!list.empty() && list.front()->GetObjectMember() != member)
        cache->SetParent(list.front()->GetObjectMember());
    cache->SetStartTransform(node.GetLocalTransform());
    cache->isAnimated = true;
    cache->SetInherited(segment, true);
    // Text objects also carry over how their block is to be animated; for other members the cache
    // keeps its default.
    if (IsTextObject(member))
        if (TextBlock* block = TextBlock::GetTextBlockOfObject(member); block != nullptr)
            cache->animateBy = block->GetAnimateBy();
    list.push_back(std::move(cache));
}

void AnimTrackSegment::CreateElementCachesIn(const std::vector<SceneMember*>& objects, AnimElementList& list) {
    // An empty request leaves the list as it was. A request holding only members that are not
    // hierarchy nodes still clears it, and nothing is added.
    if (!objects.empty()) list.clear();
    for (SceneMember* member : objects)
        if (DAGNode* node = AsNode(member); node != nullptr)
            AppendFreshElementCache(*scene, animVersionMajor, animVersionMinor, *this, member, *node, list);
}

// The value as an element record's line writes it (six significant digits).
static double AsRecordWrites(double value) {
    // Six digits need at most 13 characters, as in -1.79769e+308, so the buffer cannot overflow. A
    // value of 1234.5678 comes back as 1234.57.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return std::strtod(text, nullptr);
}

static Point3 AsRecordWrites(const Point3& p) {
    return Point3{AsRecordWrites(p.x), AsRecordWrites(p.y), AsRecordWrites(p.z)};
}

void AnimTrackSegment::CompleteReadRecords() {
    for (auto& element : elements) element->CompleteLegacyDepth();
}

void AnimTrackSegment::AddMissingElementCaches(const std::vector<SceneMember*>& objects) {
    for (SceneMember* member : objects) {
        DAGNode* node = AsNode(member);
        // The look-up runs again for each object, against the growing list, so an object given
        // twice gets one cache.
        if (node == nullptr || FindElementCache(elements, member, nullptr) != nullptr) continue;
        AppendFreshElementCache(*scene, animVersionMajor, animVersionMinor, *this, member, *node, elements);
        // Evaluating the pose puts the record's start into the object: the record holds it
        // as it will read back, so that the object saved now is the object read next time.
        NodeTransform& start = elements.back()->StartTransform();
        start.SetTranslate(AsRecordWrites(start.GetTranslate()));
        start.SetRotate(AsRecordWrites(start.GetRotate()));
        start.SetScale(AsRecordWrites(start.GetScale()));
        start.SetOrigin(AsRecordWrites(start.GetOrigin()));
        elements.back()->KeepLegacyDepth();
    }
}

void AnimTrackSegment::CreateCameraElementCachesIn(const std::vector<SceneMember*>& members, AnimElementList& list) {
    // As in CreateElementCachesIn, an empty request keeps the list.
    if (!members.empty()) list.clear();
    for (SceneMember* member : members) {
        DAGNode* node = AsNode(member);
        if (node == nullptr) continue;
        auto cache = std::make_unique<AnimElementCache>(*scene, animVersionMajor, animVersionMinor);
        cache->SetCamera(member);
        cache->SetStartTransform(node->GetLocalTransform());
        // The pose holds the camera where it stands: evaluating it applies this view, so a
        // view left at its defaults would jump the camera to them.
        if (const auto* camera = dynamic_cast<const Camera*>(member)) {
            CameraState::Capture(*camera, cache->cameraCache, false);
            cache->HoldCameraViewsAsWritten();
        }
        cache->isAnimated = true;
        cache->SetInherited(*this, true);
        list.push_back(std::move(cache));
    }
}

void AnimTrackSegment::CopyElementsAndGroups(AnimElementList& sourceElements, AnimGroupList& sourceGroups,
                                             AnimElementList& outElements, AnimGroupList& outGroups) {
    // Clearing an output list that is also the input would destroy the source before it is read.
    // If either pair is the same list, neither is copied.
    if (&sourceElements == &outElements || &sourceGroups == &outGroups) return;
    outElements.clear();
    outGroups.clear();
    for (const auto& source : sourceElements) {
        // Copies belong to this segment's scene and take its version, whatever the source caches
        // had.
        auto cache = std::make_unique<AnimElementCache>(*scene, animVersionMajor, animVersionMinor);
        cache->isInherited = source->isInherited;
        cache->isAnimated = source->isAnimated;
        cache->SetObject(source->GetObjectMember());
        cache->SetGroup(source->GetGroupMember());
        cache->SetCamera(source->GetCamera());
        cache->SetParent(source->GetParentMember());
        cache->SetStartTransform(source->StartTransform());
        cache->animateBy = source->animateBy;
        cache->groupType = source->groupType;
        outElements.push_back(std::move(cache));
    }
    for (const auto& source : sourceGroups) {
        SceneMember* node = source->GetGroupNode();
        // The group is built in the scene of its node, falling back on the source group's scene
        // when the node is missing or has none.
        SceneX& home = node != nullptr && node->GetScene() != nullptr ? *node->GetScene() : source->GetScene();
        auto group = std::make_unique<AnimGroup>(home, node != nullptr ? node->GetName() : nullptr, false);
        group->Assign(*source);
        outGroups.push_back(std::move(group));
    }
}

// Passing the segment itself is harmless: CopyElementsAndGroups returns before clearing anything.
void AnimTrackSegment::CopyElementsFromSegment(AnimTrackSegment& source) {
    CopyElementsAndGroups(source.elements, source.groups, elements, groups);
}

// Changes the scene, not the segment. An element without a parent reference has its node moved
// directly under the root; nodes already in the right place are not reparented.
void AnimTrackSegment::ReattachElementObjects() {
    for (auto& element : elements) {
        DAGNode* node = AsNode(element->GetObjectMember());
        if (node == nullptr) continue;
        SceneMember* parent = element->GetParentMember();
        DAGNode* parentNodeNow = node->GetParent();
        if (parent == nullptr) {
            Root* root = scene->GetRoot();
            if (root != nullptr && parentNodeNow != root) node->SetParentByName(root->GetName());
        } else if (parent != parentNodeNow && parent != node) {
            node->SetParentByName(parent->GetName());
        }
    }
}

// The pointers are borrowed from the element list and keep its order; they go stale once their
// elements are removed.
std::vector<AnimElementCache*> AnimTrackSegment::TopLevelElements() {
    std::vector<AnimElementCache*> out;
    for (auto& element : elements) {
        if (element->IsTopLevel(false))
            out.push_back(element.get());
        else
            element->ClearPoseTransforms();
    }
    return out;
}

// Three rules apply. Version 3 and below averages the pivots in world space; later versions use
// the pivot of a single object, or the middle of the combined bounds of several, both expressed
// relative to the anchor. An empty list gives zero, which also makes the later use of the first
// entry valid.
Point3 AnimTrackSegment::ElementsCenter(const std::vector<SceneMember*>& objects) {
    if (objects.empty()) return Point3{};
    auto pivotOf = [](SceneMember* member) { return static_cast<DAGNode*>(member)->GetLocalTransform().GetOrigin(); };
    // Pivots at x = 0, 0 and 9 average to 3. Null entries and members outside the hierarchy are
    // left out of both the sum and the count, and if none remain the result is zero.
    if (animVersionMajor <= 3) {
        Point3 sum;
        int32_t counted = 0;
        for (SceneMember* member : objects) {
            if (member == nullptr || !IsHierarchyNodeKind(member)) continue;
            Point3 p;
            TransformPoint3(p, static_cast<DAGNode*>(member)->GetWorldMatrix(), pivotOf(member));
            sum = sum + p;
            ++counted;
        }
        return counted > 0 ? sum * (1.0 / counted) : Point3{};
    }
    // Relative to the first object's ancestor directly under the root.
    DAGNode* anchor = nullptr;
    // An object directly under the root has the root itself as anchor. The inverse then stays the
    // identity and the result is in world space.
    if (DAGNode* first = AsNode(objects.front()); first != nullptr) {
        anchor = first->GetParent();
        while (anchor != nullptr && anchor->GetParent() != nullptr && !IsRootNode(anchor->GetParent()))
            anchor = anchor->GetParent();
    }
    Matrix4 inverse;
    inverse.SetIdentity();
    if (anchor != nullptr && !IsRootNode(anchor)) {
        Matrix4 world = anchor->GetWorldMatrix();
        // Invert answers 0 on success. A matrix that cannot be inverted, such as one with zero
        // scale, leaves the identity in place, so the centre falls back to world space.
        if (world.Invert() == 0) inverse = world;
    }
    if (objects.size() == 1) {
        SceneMember* member = objects.front();
        if (member == nullptr || !IsHierarchyNodeKind(member)) return Point3{};
        Matrix4 product;
        // Carries the pivot to world space and on into the anchor's space. With an unrotated,
        // unscaled anchor at x = 100 and a pivot at world x = 130, the result is x = 30.
        MultiplyMatrix4(product, static_cast<DAGNode*>(member)->GetWorldMatrix(), inverse);
        Point3 p;
        TransformPoint3(p, product, pivotOf(member));
        return p;
    }
    BoundingBox box;
    for (SceneMember* member : objects) {
        if (member == nullptr || !IsHierarchyNodeKind(member)) continue;
        // Objects are measured by the bounds of their drawn tree, other nodes by their world
        // bounds. Both are joined in world space and only the finished centre is transformed.
        if (member->GetKind() == kKindObject)
            box.Union(static_cast<Object*>(member)->DrawnTreeBounds(DAGNode::kModePreview, false));
        else {
            BoundingBox world;
            box.Union(static_cast<DAGNode*>(member)->GetWorldBounds(world));
        }
    }
    // With nothing measurable there is no meaningful centre, so zero is returned.
    if (box.IsEmpty()) return Point3{};
    Point3 p;
    TransformPoint3(p, inverse, box.Center());
    return p;
}

void AnimTrackSegment::ClearTraces() {
    for (auto& element : elements) element->ClearTrace();
}

void AnimTrackSegment::ClearElementWarps() {
    for (auto& element : elements)
        if (Object* object = element->GetObject(); object != nullptr) object->AddFlags(Object::kUpdateWarps);
}

// Reaches every element that has a member, whereas ClearElementWarps is limited to those for which
// GetObject answers an object.
void AnimTrackSegment::TouchElementObjects() {
    for (auto& element : elements)
        if (SceneMember* member = element->GetObjectMember(); member != nullptr) member->MarkChanged();
}

void AnimTrackSegment::ConvertToCurrentVersion() {
    // Data of major version 4 is left alone, its version number included.
    if (animVersionMajor >= 4) return;
    for (auto& element : elements) {
        // Applies to every element, before the filter that limits the remaining steps to kTypeX
        // objects.
        element->SetLegacyDepthShift(0.0);
        Object* object = element->GetObject();
        if (object == nullptr || object->ObjectType() != Object::kTypeX) continue;
        NodeTransform& start = element->StartTransform();
        const Point3 t = start.GetTranslate();
        const Point3 o = start.GetOrigin();
        // The object's own pivot and translation are zeroed, while its rotation and scale stay.
        NodeTransform& own = object->GetLocalTransform();
        own.SetOrigin(Point3{});
        own.SetTranslate(Point3{});
        // The whole part of the pivot depth moves into the translation. With translate z = 1 and
        // pivot z = 12.75, the shift is 12, giving 13 and 0.75; the sum stays 13.75. Truncation
        // goes toward zero, so -12.75 shifts by -12. A non-finite depth shifts nothing, which
        // keeps it from spreading into the translation.
        const double shift = std::isfinite(o.z) ? std::trunc(o.z) : 0.0;
        start.SetTranslate(Point3{t.x, t.y, t.z + shift});
        start.SetOrigin(Point3{o.x, o.y, o.z - shift});
    }
    // Set after the loop, once every element has its new form.
    animVersionMajor = kAnimVersionMajor;
    animVersionMinor = kAnimVersionMinor;
}

// Diagnostics.

static void WriteText(AFile& file, const char* format, ...) __attribute__((format(printf, 2, 3)));
static void WriteText(AFile& file, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf answers the length the full text would have had, so it is capped at the 1023
    // characters actually stored. A negative answer means a formatting error and nothing is
    // written.
    if (n > 0) file.Write(buffer, std::min(n, int(sizeof buffer) - 1));
}

static void DumpTransform(AFile& file, const char* title, NodeTransform source, bool checkOrigin) {
    NodeTransform t("trs", "xyz");
    t.Assign(source);
    // The dot product is a squared length, so with checkOrigin a pivot closer than 0.1 to zero
    // still counts as identity: 0.05 on one axis gives 0.0025. Without it the pivot is ignored,
    // and an identity matrix hides any pivot value.
    const bool identity = t.GetMatrix().IsIdentity() && (!checkOrigin || Dot(t.GetOrigin(), t.GetOrigin()) < 0.01);
    if (identity) {
        WriteText(file, "\t%s - Identity\n", title);
        return;
    }
    const Point3 o = t.GetOrigin(), tr = t.GetTranslate(), r = t.GetRotate(), s = t.GetScale();
    WriteText(file, "\t%s\n", title);
    WriteText(file, "\t\to: %g %g %g\n", o.x, o.y, o.z);
    WriteText(file, "\t\tt: %g %g %g\n", tr.x, tr.y, tr.z);
    WriteText(file, "\t\tr: %g %g %g\n", r.x, r.y, r.z);
    WriteText(file, "\t\ts: %g %g %g\n", s.x, s.y, s.z);
}

void AnimTrackSegment::Dump(AFile& file) {
    WriteText(file, "%s -- Start Frame %d -- End Frame %d\n", IsTransition() ? "TRANSITION" : "POSE", frameStart,
              GetFrameEnd());
    WriteText(file, "\n");
    for (auto& element : elements) {
        Object* object = element->GetObject();
        // Elements without an object leave no trace in the output.
        if (object == nullptr) continue;
        WriteText(file, "------------------------- %s\n", object->GetName());
        if (auto* extruded = dynamic_cast<ObjectX*>(object); extruded != nullptr)
            if (Profile* profile = extruded->FaceProfile(); profile != nullptr)
                WriteText(file, "\tProfile: %s\n", profile->GetName());
        SceneMember* parent = element->GetParentMember();
        WriteText(file, "\tParent: %s\n", parent != nullptr ? parent->GetName() : "<none>");
        DumpTransform(file, "Start Transform", element->StartTransform(), true);
        DumpTransform(file, "Tweak Transform", element->TweakTransform(), false);
        DumpTransform(file, "Local Transform", object->GetLocalTransform(), false);
        // An object that has fragments and is itself a fragment is reported by the first branch
        // only.
        if (object->HasStateFlags(Object::kStateHasFragments))
            WriteText(file, "\tHas Fragments (%s)\n",
                      object->HasStateFlags(Object::kStateAnimateFragments) ? "Animate Fragments" : "Animate Object");
        else if (object->HasStateFlags(Object::kStateIsFragment))
            WriteText(file, "\t- Fragment\n");
        WriteText(file, "\n");
    }
}

// Scene text.

int AnimTrackSegment::WriteBody(CommandIO& stream) {
    // A failed line does not stop the writing; failures are gathered and any of them turns the
    // result into -1.
    int failed = 0;
    failed |= stream.PrintLine("animVersion \"%d.%d\"\n", animVersionMajor, animVersionMinor);
    // A start of 10 and a length of 5 are written as 10.000000 and 14.000000. The start has to
    // come first, because FrameEndCommand computes the length from it.
    failed |= stream.PrintLine("frameStart %f\n", double(float(frameStart)));
    failed |= stream.PrintLine("frameEnd %f\n", double(float(GetFrameEnd())));
    failed |= stream.PrintLine("parentNode \"%s\" %d\n", parentNode.Name(), parentNodeFlag ? 1 : 0);
    failed |= stream.PrintLine("parentMatrix \n");
    for (int row = 0; row < 4; ++row) {
        // The matrix is stored as 16 consecutive doubles, four to a row, and each is written with
        // six significant digits.
        const double* m = parentMatrix.Data() + row * 4;
        failed |= stream.PrintLine("  %g %g %g %g \n", m[0], m[1], m[2], m[3]);
    }
    failed |= stream.PrintLine("description \"%s\"\n", description);
    if (fragmentation.WriteBlock(stream) != 0) failed = 1;
    for (auto& group : groups)
        if (group->WriteBlock(stream) != 0) failed = 1;
    for (auto& element : elements)
        if (element->WriteBlock(stream) != 0) failed = 1;
    return failed != 0 ? -1 : 0;
}

// The cast is unchecked, so the handlers below may only be registered in tables of classes derived
// from AnimTrackSegment.
static AnimTrackSegment& SegmentOf(CommandEnabler& object) { return static_cast<AnimTrackSegment&>(object); }

// AppendElement hands the current version to each new cache, so this line has to precede the
// element blocks, as it does in WriteBody.
int AnimTrackSegment::AnimVersionCommand(CommandIO& stream, CommandEnabler& object) {
    AnimTrackSegment& segment = SegmentOf(object);
    return ReadAnimVersion(stream, &segment.animVersionMajor, &segment.animVersionMinor);
}

// Frames are held as 32-bit numbers; far-out values from a file are clamped so that the
// last frame (start + length - 1) can be formed without overflow.
static constexpr double kFrameLimit = 1e9;

// On false, out keeps its earlier value. NaN is refused because clamping does not remove it and
// converting it to an integer is undefined.
static bool ReadFrameNumber(CommandIO& stream, int32_t& out) {
    double value = 0.0;
    if (stream.ReadDouble(&value) != kCommandOk || std::isnan(value)) return false;
    // The fraction is dropped toward zero, 12.9 giving 12, and 5e9 is held at 1e9. Clamping comes
    // before the cast, which would be undefined for a value outside the 32-bit range.
    value = std::clamp(std::trunc(value), -kFrameLimit, kFrameLimit);
    out = static_cast<int32_t>(value);
    return true;
}

int AnimTrackSegment::FrameStartCommand(CommandIO& stream, CommandEnabler& object) {
    AnimTrackSegment& segment = SegmentOf(object);
    // An unreadable number is not an error: the old start stays, but the segment is still marked
    // for rebuilding.
    segment.changed = true;
    ReadFrameNumber(stream, segment.frameStart);
    return kCommandOk;
}

int AnimTrackSegment::FrameEndCommand(CommandIO& stream, CommandEnabler& object) {
    AnimTrackSegment& segment = SegmentOf(object);
    segment.changed = true;
    int32_t last = 0;
    // The end frame is inclusive: start 10 and end 14 give 5 frames, while an end of 9 or less
    // gives 0. With both frames inside the limit the largest result is 2000000001, which still
    // fits in 32 bits.
    if (ReadFrameNumber(stream, last)) segment.length = std::max(last - segment.frameStart + 1, 0);
    return kCommandOk;
}

int AnimTrackSegment::ParentNodeCommand(CommandIO& stream, CommandEnabler& object) {
    AnimTrackSegment& segment = SegmentOf(object);
    char name[SceneMember::kNameSize];
    // If no name can be read, the earlier parent node is kept.
    if (ReadMemberName(stream, *segment.scene, name)) segment.parentNode = InternName(*segment.scene, name);
    int flag = 0;
    // A missing or unreadable switch gives false, not the default of true.
    segment.parentNodeFlag = stream.ReadSwitch(&flag) == kCommandOk && flag != 0;
    return kCommandOk;
}

int AnimTrackSegment::ParentMatrixCommand(CommandIO& stream, CommandEnabler& object) {
    // Values are read into a local array first, so a failed read leaves the stored matrix whole.
    double values[16];
    if (stream.ReadMatrix4(values) == kCommandOk) std::memcpy(SegmentOf(object).parentMatrix.Data(), values, sizeof values);
    return kCommandOk;
}

int AnimTrackSegment::DescriptionCommand(CommandIO& stream, CommandEnabler& object) {
    char text[kDescriptionSize];
    // Text from the file passes through the same character filter as text set in code.
    if (ReadWord(stream, text, sizeof text)) SegmentOf(object).SetDescription(text);
    return kCommandOk;
}

int AnimTrackSegment::AnimateTextByCommand(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    (void)stream.ReadSwitch(&value);
    SegmentOf(object).changed = true;
    return kCommandOk;
}

// Subclasses call this to add the shared keys to their own table. The names must stay in step with
// those printed by WriteBody, or saved segments lose those lines on reading.
void AnimTrackSegment::RegisterBaseCommands() {
    RegisterCommand("animVersion", &AnimVersionCommand);
    RegisterCommand("frameStart", &FrameStartCommand);
    RegisterCommand("frameEnd", &FrameEndCommand);
    RegisterCommand("parentNode", &ParentNodeCommand);
    RegisterCommand("parentMatrix", &ParentMatrixCommand);
    RegisterCommand("description", &DescriptionCommand);
    RegisterCommand("animateTextBy", &AnimateTextByCommand);
}

// The pushed object is the one that takes the lines of the block. The changed flag is raised even
// for a class not known here, in which case nothing is pushed.
int AnimTrackSegment::BeginBaseBlock(CommandIO& stream, const char* className) {
    changed = true;
    if (std::strcmp(className, "FragmentationParams") == 0) {
        stream.PushObject(&fragmentation);
        return kCommandOk;
    }
    if (std::strcmp(className, "AnimGroup") == 0) {
        stream.PushObject(&AppendGroup(nullptr));
        return kCommandOk;
    }
    if (std::strcmp(className, "AnimElementCache") == 0) {
        // The lists hold their entries through unique_ptr, so the pushed address stays valid when
        // later blocks make the list grow.
        stream.PushObject(&AppendElement());
        return kCommandOk;
    }
    return -2;
}
