#pragma once

#include "foundation/CommandIO.h"
#include "foundation/GrowArray.h"

#include <cstdint>
#include <cstring>

namespace geometry2d::detail {

/// Size of the keyword-value token buffers of the outline blocks.
inline constexpr int kShortTokenSize = 64;

/// Reads one double; -1 when the token is missing, is not a number, or is not finite
/// (an infinity or NaN would poison every length and flattening that follows).
int ReadFiniteDouble(CommandIO& stream, double& outValue);
/// Reads one switch value ("on", "off" or an integer); -1 when it cannot be read.
int ReadSwitchValue(CommandIO& stream, int& outValue);
/// Reads one token into buffer (cut to size - 1 characters); -1 when there is none.
int ReadToken(CommandIO& stream, char* buffer, int size);
/// Reads one switch value into a 0/1 byte field; -1 (field untouched) when it cannot be read.
int ReadByteSwitch(CommandIO& stream, uint8_t& field);

/// Handles "begin <class>" inside a container block: appends a new child and pushes it as
/// the object the following keys act on. A token naming another class fails and leaves
/// the array as it was.
template <class Child>
int BeginChildBlock(CommandIO& stream, GrowArray<Child>& children) {
    char token[kShortTokenSize];
    if (ReadToken(stream, token, sizeof token) != kCommandOk)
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
