#pragma once

// The order in which the scene's writers write a list of members.

#include "scene/DAGNode.h"
#include "scene/SceneMember.h"

#include "foundation/GrowArray.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace scene::detail {

// A read takes a parent line only for a parent it has already met: a node listed before the
// node of its own list it hangs under (a parent chosen after both were made, a node a read
// made for a track or found again for a text) is written after that parent, which goes, with
// those of its own ancestors listed later still, just before it. The list keeps its order
// (what Select All takes first); a list in which every parent comes first is written as it
// stands.
inline std::vector<SceneMember*> ParentsBeforeChildren(const GrowArray<SceneMember*>& list, int32_t kind) {
    std::vector<SceneMember*> order(list.begin(), list.end());
    if (kind != kKindCamera && kind != kKindObject && kind != kKindLight && kind != kKindGroup) return order;
    std::unordered_map<const SceneMember*, size_t> index;
    for (size_t i = 0; i < order.size(); ++i) index.emplace(order[i], i);
    // The member of the list the member hangs under, or null (the root, another list, none).
    auto parentOf = [&index](const SceneMember* member) -> SceneMember* {
        const auto* node = dynamic_cast<const DAGNode*>(member);
        SceneMember* parent = node != nullptr ? node->GetParent() : nullptr;
        return parent != nullptr && index.contains(parent) ? parent : nullptr;
    };
    bool ordered = true;
    for (size_t i = 0; i < order.size() && ordered; ++i)
        if (const SceneMember* parent = parentOf(order[i]); parent != nullptr && index[parent] > i) ordered = false;
    if (ordered) return order;
    std::vector<SceneMember*> written;
    std::unordered_set<const SceneMember*> placed;
    written.reserve(order.size());
    std::vector<SceneMember*> chain;  // the member and its ancestors not yet written, bottom up
    for (SceneMember* member : order) {
        chain.clear();
        for (SceneMember* at = member; at != nullptr && !placed.contains(at) && chain.size() <= order.size();
             at = parentOf(at))
            chain.push_back(at);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            if (placed.insert(*it).second) written.push_back(*it);
    }
    return written;
}

}  // namespace scene::detail
