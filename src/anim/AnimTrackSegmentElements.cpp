// Editing a segment's element list: adding, removing and moving elements, carrying values
// between them, sampling their motion traces, and grouping a 3D text's letters.

#include "anim/AnimTrackSegment.h"

#include "anim/AnimTransition.h"
#include "anim/internal/AnimReading.h"

#include "scene/DAGNode.h"
#include "scene/Root.h"
#include "objects/SceneUtilities.h"
#include "scene/SceneX.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "text/TextBlock.h"

#include "foundation/BusyCursor.h"

#include "platform/UIServices.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

using namespace anim::detail;

namespace {

// Keeps a transition's launch order pointing at the same elements while the list is
// edited: indices are mapped through the caches, and entries of deleted elements go.
class LaunchOrderKeeper {
public:
    // Entries are remembered as cache addresses because inserting or erasing in the list shifts
    // indices but leaves each heap-allocated cache where it is. An entry outside the list becomes
    // nullptr and is dropped later. For a segment that is not a transition the cast gives null and
    // the keeper does nothing.
    explicit LaunchOrderKeeper(AnimTrackSegment& segment)
        : transition(dynamic_cast<AnimTransition*>(&segment)), elements(segment.GetElementCaches()) {
        if (transition == nullptr) return;
        for (int32_t entry : transition->launchOrder)
            named.push_back(entry >= 0 && size_t(entry) < elements.size() ? elements[size_t(entry)].get() : nullptr);
    }
    // Writing back on scope exit covers every return path of the editing method. Example: launch
    // order {2, 0} with element 0 erased. The cache once at 2 is now at 1 and the other is not
    // found, so the order becomes {1}.
    ~LaunchOrderKeeper() {
        if (transition == nullptr) return;
        std::vector<int32_t> order;
        for (const AnimElementCache* cache : named) {
            // Only addresses are compared, so a remembered cache that was destroyed meanwhile is
            // never dereferenced.
            auto found = std::find_if(elements.begin(), elements.end(), [cache](const auto& e) { return e.get() == cache; });
            if (cache != nullptr && found != elements.end()) order.push_back(int32_t(found - elements.begin()));
        }
        transition->launchOrder = std::move(order);
    }
    // A copy would write the launch order a second time when destroyed, so copying is ruled out.
    LaunchOrderKeeper(const LaunchOrderKeeper&) = delete;
    LaunchOrderKeeper& operator=(const LaunchOrderKeeper&) = delete;

private:
    AnimTransition* transition;
    // Refers to the live list, so the destructor sees the order left by the edit, not the one at
    // construction.
    AnimElementList& elements;
    std::vector<const AnimElementCache*> named;
};

}  // namespace

// An unbound reference, a null name and an empty name all count as no reference.
static bool IsEmptyRef(const NameRef& reference) {
    return !reference.IsBound() || reference.Name() == nullptr || reference.Name()[0] == '\0';
}

// The kind check has to come before the static_cast. Null and members that are not hierarchy nodes
// give null, so callers need just one test.
static DAGNode* NodeOf(SceneMember* member) {
    return member != nullptr && IsHierarchyNodeKind(member) ? static_cast<DAGNode*>(member) : nullptr;
}

static int32_t GroupTypeOf(const SceneMember* member) {
    return member != nullptr && member->GetKind() == kKindObject ? static_cast<const Object*>(member)->GetGroupType() : 0;
}

// Returns the index of the object's element, or -1 when the object is not a hierarchy node. An
// object that already has an element gets no second one: its index is returned and reference,
// after and copyTweak have no effect.
int32_t AnimTrackSegment::AddElement(SceneMember* object, const SceneMember* reference, bool after, bool copyTweak) {
    DAGNode* node = NodeOf(object);
    if (node == nullptr) return -1;
    std::optional<size_t> c;
    for (size_t i = 0; i < elements.size(); ++i) {
        AnimElementCache& element = *elements[i];
        // The scan goes on after the reference is found, since the object's own element may come
        // later in the list.
        if (element.GetObjectMember() == object) return int32_t(i);
        if (reference == nullptr || element.GetObjectMember() != reference) continue;
        c = i;
        const DAGNode* referenceNode = NodeOf(element.GetObjectMember());
        const bool underRoot = referenceNode->GetParent() == nullptr || IsRootNode(referenceNode->GetParent());
        // Moves the insertion point past the elements of the reference's children, so an unrelated
        // object does not land between them. With the reference at index 3 and a child count of 4,
        // c becomes 7 and the new element goes to 8.
        if (!underRoot && element.GetCamera() == nullptr && node->GetParent() != reference && after)
            c = i + size_t(referenceNode->CountChildren(true));
    }
    // Created once the duplicate check is over and before the insertions below, so it records the
    // indices of the unedited list.
    LaunchOrderKeeper keeper(*this);
    auto cache = std::make_unique<AnimElementCache>(*scene, animVersionMajor, animVersionMinor);
    cache->SetObject(object);
    cache->SetStartTransform(node->GetLocalTransform());
    cache->isAnimated = true;
    cache->SetInherited(*this, true);
    cache->SetParent(node->GetParent());
    if (IsTextObject(object))
        if (TextBlock* block = TextBlock::GetTextBlockOfObject(object); block != nullptr) cache->animateBy = block->GetAnimateBy();
    cache->groupType = GroupTypeOf(object);
    if (c.has_value()) {
        // The child count can push c past the end when some children have no element here. With 5
        // elements and c = 7 the position 8 is cut to 5, an append. The tweak copy below checks c
        // for the same reason.
        const size_t at = std::min(*c + (after ? 1 : 0), elements.size());
        if (copyTweak && *c < elements.size()) cache->SetTweakTransform(elements[*c]->TweakTransform());
        elements.insert(elements.begin() + std::ptrdiff_t(at), std::move(cache));
        return int32_t(at);
    }
    if (copyTweak && !elements.empty()) cache->SetTweakTransform(elements.back()->TweakTransform());
    // A reference without an element in this segment puts the new element first; no reference at
    // all puts it last.
    if (reference != nullptr) {
        elements.insert(elements.begin(), std::move(cache));
        return 0;
    }
    elements.push_back(std::move(cache));
    return int32_t(elements.size() - 1);
}

// Works out where an added object belongs: the return value is the object to follow, inOutParent
// the parent to use. A previous object with an element here wins; otherwise the first element
// decides, and an empty list yields null for both.
SceneMember* AnimTrackSegment::FindPlacement(SceneMember* previous, SceneMember*& inOutParent, bool useFirst) {
    AnimElementCache* element = previous != nullptr ? FindElementCache(elements, previous, nullptr) : nullptr;
    if (element != nullptr) {
        // The caller's parent is kept only if it has an element in this segment; otherwise the
        // parent of the previous object's element replaces it.
        if (inOutParent == nullptr || FindElementCache(elements, inOutParent, nullptr) == nullptr)
            inOutParent = element->GetParentMember();
        return previous;
    }
    if (!elements.empty()) {
        AnimElementCache& first = *elements.front();
        if (useFirst && first.GetObjectMember() != nullptr) {
            inOutParent = first.GetParentMember();
            return first.GetObjectMember();
        }
        // With no object to follow, the first element's object itself becomes the parent.
        if (!IsEmptyRef(first.ObjectRef())) {
            inOutParent = first.GetObjectMember();
            return nullptr;
        }
    }
    inOutParent = nullptr;
    return nullptr;
}

void AnimTrackSegment::RemoveElementsOfObjects(const std::vector<SceneMember*>& objects) {
    for (auto& group : groups) group->RemoveMembers(objects);
    LaunchOrderKeeper keeper(*this);
    // Walking backwards keeps the indices still to be visited valid after an erase.
    for (size_t i = elements.size(); i-- > 0;) {
        SceneMember* member = elements[i]->GetObjectMember();
        if (member == nullptr || std::find(objects.begin(), objects.end(), member) == objects.end()) continue;
        DAGNode* node = NodeOf(member);
        DAGNode* parent = node != nullptr ? node->GetParent() : nullptr;
        // Children of a removed element are handed to its object's scene parent before the erase.
        // With A > B > C listed in that order and A and B removed, B goes first and hands C to A,
        // then A hands C on to its own parent.
        for (auto& other : elements)
            if (other->GetParentMember() == member) other->SetParent(parent);
        elements.erase(elements.begin() + std::ptrdiff_t(i));
    }
}

// Replaces the elements parented to the object with fresh ones for its direct children. Values
// held by the old elements, such as tweaks, are not carried over.
void AnimTrackSegment::RebuildChildElements(const SceneMember* object) {
    const auto* node = object != nullptr && IsHierarchyNodeKind(object) ? static_cast<const DAGNode*>(object) : nullptr;
    if (node == nullptr) return;
    LaunchOrderKeeper keeper(*this);
    for (size_t i = elements.size(); i-- > 0;)
        if (elements[i]->GetParentMember() == object) elements.erase(elements.begin() + std::ptrdiff_t(i));
    // Looked up only after the erasures above, which may have shifted the object's element.
    size_t p = 0;
    for (size_t i = elements.size(); i-- > 0;)
        if (elements[i]->GetObjectMember() == object) {
            p = i;
            break;
        }
    // Each child is inserted at the same spot, p + 1, so going from last to first leaves them in
    // child order: inserting c2, c1, c0 gives object, c0, c1, c2.
    for (int32_t c = node->CountChildren(false) - 1; c >= 0; --c) {
        DAGNode* child = node->GetChild(c);
        if (child == nullptr) continue;
        auto cache = std::make_unique<AnimElementCache>(*scene, animVersionMajor, animVersionMinor);
        cache->SetObject(child);
        cache->SetStartTransform(child->GetLocalTransform());
        cache->isAnimated = true;
        cache->SetInherited(*this, true);
        cache->SetParent(object);
        const size_t at = std::min(p + 1, elements.size());
        elements.insert(elements.begin() + std::ptrdiff_t(at), std::move(cache));
    }
}

// The target index counts in the list after the element has been taken out. Moving 1 to 3 in {A,
// B, C, D} gives {A, C, D, B}; a larger target means the end. A negative target or an invalid
// source leaves the list alone.
void AnimTrackSegment::MoveElement(int32_t from, int32_t to) {
    if (from < 0 || size_t(from) >= elements.size() || to < 0) return;
    LaunchOrderKeeper keeper(*this);
    std::unique_ptr<AnimElementCache> taken = std::move(elements[size_t(from)]);
    elements.erase(elements.begin() + from);
    const size_t at = std::min(size_t(to), elements.size());
    elements.insert(elements.begin() + std::ptrdiff_t(at), std::move(taken));
}

void AnimTrackSegment::MoveElementOfObject(const SceneMember* object, int32_t to) {
    int32_t index = -1;
    if (object == nullptr || FindElementCache(elements, object, &index) == nullptr || index == to) return;
    MoveElement(index, to);
}

// Values of elements.

void AnimTrackSegment::SetAllInherited() {
    for (auto& element : elements) element->SetInherited(*this, true);
}

// Start and tweak are replaced together, so no earlier tweak stays on top of the newly captured
// pose. Elements without a hierarchy node keep both. The single-object variant below leaves the
// tweak as it is.
void AnimTrackSegment::CaptureStartTransforms() {
    for (auto& element : elements) {
        DAGNode* node = NodeOf(element->GetObjectMember());
        if (node == nullptr) continue;
        element->SetStartTransform(node->GetLocalTransform());
        NodeTransform identity("trs", "xyz");
        element->SetTweakTransform(identity);
    }
}

void AnimTrackSegment::CaptureStartTransform(const SceneMember* object) {
    AnimElementCache* element = object != nullptr ? FindElementCache(elements, object, nullptr) : nullptr;
    if (DAGNode* node = element != nullptr ? NodeOf(element->GetObjectMember()) : nullptr; node != nullptr)
        element->SetStartTransform(node->GetLocalTransform());
}

// Changes only the origin of the stored start transform; the scene node is not moved. Listed
// children are reparented in their elements alone, and those without an element here are skipped.
void AnimTrackSegment::SetElementPivot(const SceneMember* object, const Point3& point, const NameRefArray* children) {
    AnimElementCache* element = object != nullptr ? FindElementCache(elements, object, nullptr) : nullptr;
    if (element == nullptr) return;
    NodeTransform start = element->StartTransform();
    start.SetOrigin(point);
    element->SetStartTransform(start);
    if (children == nullptr) return;
    for (int32_t i = 0; i < children->Count(); ++i)
        if (SceneMember* child = MemberOf((*children)[i]); child != nullptr)
            if (AnimElementCache* childElement = FindElementCache(elements, child, nullptr); childElement != nullptr)
                childElement->SetParent(object);
}

void AnimTrackSegment::SetElementAnimated(const SceneMember* object, bool value) {
    if (AnimElementCache* element = object != nullptr ? FindElementCache(elements, object, nullptr) : nullptr)
        element->isAnimated = value;
}

void AnimTrackSegment::UpdateElementGroupType(const SceneMember* object) {
    if (AnimElementCache* element = object != nullptr ? FindElementCache(elements, object, nullptr) : nullptr)
        element->groupType = GroupTypeOf(object);
}

void AnimTrackSegment::ResetTweaks() {
    for (auto& element : elements) {
        NodeTransform identity("trs", "xyz");
        element->SetTweakTransform(identity);
    }
}

// Pairs elements with the source's by position. Objects that are not top level for animation are
// skipped without using up a source element, while elements without an object do take part.
void AnimTrackSegment::AssignElementValues(AnimTrackSegment& source) {
    SetDescription(source.description);
    if (source.elements.empty()) return;
    size_t j = 0;
    for (auto& element : elements) {
        Object* object = element->GetObject();
        if (object != nullptr && !object->IsTopLevelForAnimation(false)) continue;
        // When the source runs out, its last element serves for the rest: with 2 source elements,
        // a third target has j = 2, cut to 1.
        const AnimElementCache& from = *source.elements[std::min(j, source.elements.size() - 1)];
        if (j < source.elements.size()) ++j;
        // Saved before CopyValues overwrites them: the target keeps its own animate-by mode, start
        // transform and tweak origin, and takes the rest of the tweak from the source.
        const int32_t animateBy = element->animateBy;
        NodeTransform start = element->StartTransform();
        const Point3 tweakOrigin = element->TweakTransform().GetOrigin();
        element->CopyValues(from);
        element->animateBy = animateBy;
        element->SetStartTransform(start);
        NodeTransform tweak = element->TweakTransform();
        tweak.SetOrigin(tweakOrigin);
        element->SetTweakTransform(tweak);
    }
}

std::vector<SceneMember*> AnimTrackSegment::CollectFragmentAnimatedObjects() {
    std::vector<SceneMember*> out;
    for (auto& element : elements) {
        Object* object = element->GetObject();
        if (object != nullptr && object->HasStateFlags(Object::kStateHasFragments) &&
            object->HasStateFlags(Object::kStateAnimateFragments))
            out.push_back(object);
    }
    return out;
}

// Reads element names as decimal indices into objects. With three objects {A, B, C} and elements
// named "2", "0" and "x" the result is {C, A, B}. Objects no name picks follow in their old order,
// null entries included, so the result has as many entries as the input.
std::vector<SceneMember*> AnimTrackSegment::OrderObjectsByElementNames(const std::vector<SceneMember*>& objects) {
    std::vector<SceneMember*> out;
    std::vector<uint8_t> taken(objects.size(), 0);
    for (auto& element : elements) {
        SceneMember* member = element->GetObjectMember();
        if (member == nullptr) continue;
        const char* name = member->GetName();
        long value = -1;
        const auto [end, error] = std::from_chars(name, name + std::strlen(name), value);
        // Only leading digits matter, so "1b" counts as 1. Names without a number, negative values
        // and indices past the end are skipped.
        if (error != std::errc() || end == name || value < 0 || size_t(value) >= objects.size()) continue;
        if (objects[size_t(value)] == nullptr || taken[size_t(value)] != 0) continue;
        taken[size_t(value)] = 1;
        out.push_back(objects[size_t(value)]);
    }
    for (size_t i = 0; i < objects.size(); ++i)
        if (taken[i] == 0) out.push_back(objects[i]);
    return out;
}

// Motion trace.

bool AnimTrackSegment::HasTrace(int32_t index) const {
    // An empty segment reports a trace for any index, even an invalid one, because this test
    // precedes the range check.
    if (elements.empty()) return true;
    if (index < 0 || size_t(index) >= elements.size()) return false;
    return !elements[size_t(index)]->TraceList().empty();
}

static constexpr int kEscapeKey = 0x1B;

// Appends one point per flagged element, read from the scene as it is posed now; frame is only
// compared with the segment's start and is not applied here. Returns false if the user cancels.
bool AnimTrackSegment::RecordTraceSample(double frame, const std::vector<uint8_t>& clearFlags,
                                         const std::vector<uint8_t>& sampleFlags, bool oneAtATime) {
    const size_t n = elements.size();
    // Flag lists may be shorter than the element list; missing entries count as not set.
    auto flagged = [n](const std::vector<uint8_t>& flags, size_t i) { return i < flags.size() && i < n && flags[i] != 0; };
    Matrix4 M;
    M.SetIdentity();
    Point3 P;
    // Only the sample at the first frame starts traces afresh. In one-at-a-time mode the existing
    // points stay.
    if (frame == double(frameStart)) {
        if (!oneAtATime)
            for (size_t i = 0; i < n; ++i)
                if (flagged(clearFlags, i)) elements[i]->ClearTrace();
        for (size_t i = 0; i < n; ++i)
            if (DAGNode* node = flagged(clearFlags, i) ? NodeOf(elements[i]->GetObjectMember()) : nullptr; node != nullptr)
                M = node->GetWorldMatrix();
    }
    std::optional<BusyCursor> busy;
    // The product is taken in 64 bits so that it cannot overflow. A length of 300 with 7 elements
    // gives 2100 and shows the busy cursor; with 6 elements it gives 1800 and does not, which also
    // leaves out the Escape check.
    if (int64_t(length) * int64_t(n) > 2000) busy.emplace();
    bool aborted = false;
    for (size_t i = 0; i < n && !aborted; ++i) {
        if (!flagged(sampleFlags, i)) continue;
        // Limits how often the keyboard is polled: with a length of 25 every fourth index
        // qualifies, with 100 each one does.
        if (busy.has_value() && (int64_t(length) * int64_t(i)) % 100 == 0) {
            if (GetUIServices().IsKeyDown(kEscapeKey)) {
                aborted = true;
                break;
            }
            busy->Step();
        }
        SceneMember* member = elements[i]->GetObjectMember();
        if (member == nullptr) member = elements[i]->GetCamera();
        if (DAGNode* node = NodeOf(member); node != nullptr) {
            M = node->GetWorldMatrix();
            P = node->GetLocalTransform().GetOrigin();
        }
        Point3 point;
        TransformPoint3(point, M, P);
        elements[i]->AppendTracePoint(point);
    }
    if (!aborted) return true;
    // Cancelling clears the traces of all elements, flagged or not, so no trace is left partly
    // recorded.
    for (auto& element : elements) element->ClearTrace();
    return false;
}

// Text grouping.

static TextBlock* BlockOfTextObject(SceneMember* object) {
    return object != nullptr && IsTextObject(object) ? TextBlock::GetTextBlockOfObject(object) : nullptr;
}

// Regroups one text across several segments that share its letters. The first segment creates the
// group nulls and lists the old ones for deletion; the others reuse what it created, so its
// elements must stay alive throughout the loop.
void AnimTrackSegment::RegroupTextObject(SceneMember* textObject, const std::vector<AnimTrackSegment*>& segments,
                                         bool regroup) {
    TextBlock* block = BlockOfTextObject(textObject);
    if (block == nullptr) return;
    std::vector<AnimElementCache*> created;
    std::vector<SceneMember*> nullsToDelete;
    for (size_t i = 0; i < segments.size(); ++i) {
        AnimTrackSegment& segment = *segments[i];
        if (AnimElementCache* element = FindElementCache(segment.elements, textObject, nullptr); element != nullptr)
            element->animateBy = block->GetAnimateBy();
        if (regroup) segment.RegroupTextElements(textObject, created, nullsToDelete, i == 0);
    }
    SceneX* home = textObject->GetScene();
    // Deleted only after the loop, because elements of later segments still refer to the old nulls
    // while they are being ungrouped.
    for (SceneMember* null : nullsToDelete)
        if (home != nullptr) home->DeleteMember(null);
}

// The next group of letters of the text block by the animate-by mode; false when none.
static bool NextGroup(const TextBlock& block, int32_t mode, PointerArray& letters, bool firstCall) {
    switch (mode) {
        case AnimElementCache::kByParagraph: return block.NextLineCharObjects(letters);
        case AnimElementCache::kByLine: return block.NextLayoutLineCharObjects(letters);
        case AnimElementCache::kByWord: return block.NextWordCharObjects(letters);
        default:
            // The whole block forms a single group, so the second call has to return false to end
            // the caller's loop.
            if (!firstCall) return false;
            letters.Resize(0);
            block.CollectCharObjects(letters);
            return letters.Count() > 0;
    }
}

static const char* GroupName(int32_t mode) {
    switch (mode) {
        case AnimElementCache::kByParagraph: return "Paragraph Group";
        case AnimElementCache::kByLine: return "Line Group";
        case AnimElementCache::kByWord: return "Word Group";
        default: return "Block Group";
    }
}

// First dissolves the old groups, then builds new ones for the current mode. With first set it
// creates the nulls and fills created and nullsToDelete; otherwise it copies the elements in
// created. Nothing is regrouped if the text has no element here.
void AnimTrackSegment::RegroupTextElements(SceneMember* textObject, std::vector<AnimElementCache*>& created,
                                           std::vector<SceneMember*>& nullsToDelete, bool first) {
    TextBlock* block = BlockOfTextObject(textObject);
    if (block == nullptr) return;
    if (first) created.clear();
    // Puts the scene at the segment's first frame before anything is measured, as the group
    // centers and start transforms below are read from the nodes.
    ApplyAtFrame(frameStart, true, false);
    const int32_t mode = block->GetAnimateBy();
    int32_t t = -1;
    if (FindElementCache(elements, textObject, &t) == nullptr || t < 0) return;
    LaunchOrderKeeper keeper(*this);
    auto* text = static_cast<DAGNode*>(textObject);

    // Ungrouping: every letter back directly under the text object.
    size_t stop = elements.size();
    // The text's elements are expected in one run right after its own; the first one whose parent
    // chain does not reach the text ends the run.
    for (size_t i = size_t(t) + 1; i < elements.size(); ++i) {
        AnimElementCache& element = *elements[i];
        Object* object = element.GetObject();
        SceneMember* parentMember = element.GetParentMember();
        // A fragment still attached to its own letter is left there instead of being pulled up to
        // the text.
        if (object != nullptr && object->HasStateFlags(Object::kStateIsFragment) &&
            (IsEmptyRef(element.ParentRef()) || parentMember == object->GetParent()))
            continue;
        DAGNode* chain = NodeOf(parentMember);
        // The depth limit ends the climb even if the parent links form a loop.
        int depth = 0;
        while (chain != nullptr && chain != text && depth++ < 4096) chain = chain->GetParent();
        if (chain != text) {
            stop = i;
            break;
        }
        element.ClearPoseTransforms();
        if (object != nullptr && IsNullObject(object)) {
            // Each reparented child leaves the null, so index 0 is the next one. A failed
            // reparenting must break out, or the loop would never end.
            while (object->CountChildren(false) > 0) {
                DAGNode* child = object->GetChild(0);
                if (child == nullptr || !child->SetParentByName(textObject->GetName())) break;
                if (AnimElementCache* childElement = FindElementCache(elements, child, nullptr); childElement != nullptr)
                    childElement->SetParent(textObject);
            }
            // All segments refer to the same nulls, so only the first lists them.
            if (first) nullsToDelete.push_back(object);
            // Clearing the object marks the element for the pass below; erasing it here would
            // shift the indices of this loop and of stop.
            element.SetObject(nullptr);
        } else {
            element.SetParent(textObject);
        }
    }
    // Goes backwards over the text's run only: with t = 2 and stop = 7 it checks 6 down to 3.
    for (size_t i = stop; i-- > size_t(t) + 1;)
        if (elements[i]->GetObjectMember() == nullptr) elements.erase(elements.begin() + std::ptrdiff_t(i));

    // These modes need no group nulls, as the letters now sit directly under the text.
    if (mode == AnimElementCache::kByNone || mode == AnimElementCache::kByCharacter) return;

    PointerArray letters(10);
    size_t k = 0;
    for (bool more = NextGroup(*block, mode, letters, true); more; more = NextGroup(*block, mode, letters, false)) {
        std::vector<Object*> groupLetters;
        for (int32_t i = 0; i < letters.Count(); ++i) {
            auto* member = static_cast<SceneMember*>(letters[i]);
            if (member != nullptr && member->GetKind() == kKindObject) groupLetters.push_back(static_cast<Object*>(member));
        }
        AnimElementCache* cache = nullptr;
        std::unique_ptr<AnimElementCache> owned;
        ObjectP* G = nullptr;
        if (first) {
            char name[SceneMember::kNameSize];
            std::snprintf(name, sizeof name, "%s", GroupName(mode));
            // The name must be unique because the null is later looked up by it, for parenting the
            // letters and for moving it in the scene.
            scene->MakeUniqueName(name);
            G = CreateNullPrimitive(*scene, name, ObjectP::kNull3D);
            G->SetParentByName(textObject->GetName());
            owned = std::make_unique<AnimElementCache>(*scene, animVersionMajor, animVersionMinor);
            // The origin is set before the start transform is taken from it, so the group's pivot
            // is the center of its letters.
            G->GetLocalTransform().SetOrigin(ComputeNodesCenter(groupLetters));
            owned->SetObject(G);
            owned->SetParent(textObject);
            owned->SetStartTransform(G->GetLocalTransform());
            owned->isAnimated = true;
            owned->SetInherited(*this, true);
            cache = owned.get();
            // The raw pointer stays valid after the element moves into the list, since only its
            // ownership changes hands.
            created.push_back(cache);
        } else {
            if (k >= created.size()) break;
            // Groups come in the same order for each segment, so the k-th copy belongs to the k-th
            // null. Running out of created elements ends the loop.
            owned = std::make_unique<AnimElementCache>(*created[k++]);
            G = dynamic_cast<ObjectP*>(owned->GetObject());
            if (G != nullptr) {
                // Measured again because this segment's first frame may pose the letters
                // differently.
                G->GetLocalTransform().SetOrigin(ComputeNodesCenter(groupLetters));
                owned->SetStartTransform(G->GetLocalTransform());
            }
            cache = owned.get();
        }
        // The group's element goes before its first letter's (after the text when no
        // letter has an element here).
        size_t p = size_t(t) + 1;
        int32_t objectIndex = -1;
        bool placed = false;
        for (Object* letter : groupLetters) {
            NameRefArray members{10};
            // The letter comes first and its descendants after it, so a letter represented only by
            // a child's element still gives a position.
            members.Append(letter->GetNameRef());
            letter->CollectDescendants(members, false);
            for (int32_t m = 0; m < members.Count() && !placed; ++m) {
                SceneMember* member = MemberOf(members[m]);
                int32_t at = -1;
                if (member == nullptr || FindElementCache(elements, member, &at) == nullptr) continue;
                p = size_t(at);
                objectIndex = scene->IndexOfObject(member->GetName()) - 1;
                placed = true;
            }
            if (placed) break;
        }
        elements.insert(elements.begin() + std::ptrdiff_t(std::min(p, elements.size())), std::move(owned));
        // The null is a single scene object shared by the segments, so its place in the scene's
        // order is set only once.
        if (first && G != nullptr && placed) {
            // G is used again right after this call, so removal must only unlink it from the
            // scene, not destroy it.
            scene->RemoveObjectByName(G->GetName());
            scene->InsertObject(G, objectIndex);
        }
        if (G == nullptr) continue;
        // The scene parent and the element's parent are changed together to keep the two
        // hierarchies in step. Letters without an element in this segment are left alone.
        for (Object* letter : groupLetters)
            if (AnimElementCache* element = FindElementCache(elements, letter, nullptr); element != nullptr) {
                letter->SetParentByName(G->GetName());
                element->SetParent(G);
            }
    }
    changed = true;
}
