#pragma once

#include "foundation/ByteString.h"
#include "foundation/GrowArray.h"

#include "platform/HostEffectAPI.h"

#include <cstdint>

/// A layer parameter that links a host layer to the scene: its host index (negative when
/// unset) and its name, "|ExtMap" or "|ExtTracker" followed by a number.
struct LinkedLayerEntry {
    int32_t paramIndex = -1;
    ByteString name;
    /// Shifts handed to the world copy (fractions of the layer's size).
    double shiftX = 0;
    double shiftY = 0;
};

/// The sixteen layer-map entries of the effect: entry k (1..16) is parameter 306 + k,
/// named "|ExtMap" followed by k.
GrowArray<LinkedLayerEntry> BuildLayerMapEntries();

/// Empties the result, then appends, in entry order, the number of each entry whose layer
/// has pixels at the current time (entries with a negative index and refused check-outs
/// are passed over). The number is the decimal value after "|ExtMap" or "|ExtTracker"; 0
/// for other names.
void GetLinkedLayerNumbers(const HostInData& inData, const GrowArray<LinkedLayerEntry>& entries, IntArray& result);
