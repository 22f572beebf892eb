/*
 * Picks extruded objects out of scene members by casting them and reads their styles; members of
 * other kinds are passed over without an error.
 */
#include "extrude/ExtrudedObjects.h"

#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"

#include "scene/DAGNode.h"
#include "scene/SceneMember.h"

#include <cstring>

bool IsPlainExtrusion(const SceneMember* member) {
    const auto* object = dynamic_cast<const ObjectX*>(member);
    // The cast also accepts derived classes, so the exact class name is compared as well.
    if (object == nullptr || std::strcmp(object->ClassName(), "ObjectX") != 0) return false;
    const ObjectXStyle* style = object->Style();
    return style != nullptr && style->IsExtrude();
}

static void AppendStyleOf(const SceneMember* member, GrowArray<ObjectXStyle*>& out) {
    const auto* object = dynamic_cast<const ObjectX*>(member);
    if (object == nullptr || object->ObjectType() != DAGNode::kTypeX) return;
    ObjectXStyle* style = object->Style();
    if (style == nullptr) return;
    // Styles are matched by name, not by address, so of two style objects with equal names only
    // the first one met is kept. The linear search keeps the order in which they were found.
    for (const ObjectXStyle* listed : out)
        if (std::strcmp(listed->GetName(), style->GetName()) == 0) return;
    out.Append(style);
}

void CollectTextObjectStyles(std::span<SceneMember* const> members, GrowArray<ObjectXStyle*>& out) {
    out.Clear();
    for (const SceneMember* member : members) {
        if (member == nullptr) continue;
        if (member->GetKind() != kKindGroup) {
            AppendStyleOf(member, out);
            continue;
        }
        const auto* group = static_cast<const DAGNode*>(member);
        for (int32_t i = 0; i < group->CountChildren(false); ++i) AppendStyleOf(group->GetChild(i), out);
    }
}
