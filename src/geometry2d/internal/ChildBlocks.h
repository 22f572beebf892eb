#pragma once

#include "foundation/CommandIO.h"
#include "foundation/GrowArray.h"
#include "foundation/SceneTextValues.h"

#include <cstdint>
#include <cstring>

namespace geometry2d::detail {

/// Size of the keyword-value token buffers of the outline blocks.
inline constexpr int kShortTokenSize = 64;

/// Handles "begin <class>" inside a container block: appends a new child and pushes it as
/// the object the following keys act on. A token naming another class fails and leaves
/// the array as it was.
template <class Child>
int BeginChildBlock(CommandIO& stream, GrowArray<Child>& children) {
    char token[kShortTokenSize];
    if (scenetext::ReadToken(stream, token) != kCommandOk)
        return kCommandFailed;
    const int32_t index = children.AddSlot();
    // A reused slot still holds whatever child was there before (with bits that the
    // block's switches only ever set): the block read next must start from a new one.
    children[index] = Child();
    Child& child = children[index];
    if (std::strcmp(token, child.ClassName()) != 0) {
        // No block follows for the slot: an empty child must not stay in the array.
        children.RemoveLast();
        return kCommandFailed;
    }
    stream.PushObject(&child);
    return kCommandOk;
}

} // namespace geometry2d::detail
