/*
 * Builds the table that ties host layer parameters to names, then asks the host which of those
 * layers hold pixels at the current time. The number reported for a layer is read back out of its
 * entry's name, so the names built here and the prefixes parsed here must stay in step.
 */
#include "host/LinkedLayers.h"

#include "host/EffectParamSet.h"

#include <cstring>

GrowArray<LinkedLayerEntry> BuildLayerMapEntries() {
    GrowArray<LinkedLayerEntry> entries;
    for (int32_t k = 1; k <= EffectParams::kLayerMapCount; ++k) {
        LinkedLayerEntry entry;
        entry.paramIndex = EffectParams::kLayerMapsGroup + k;
        entry.name = ByteString("|ExtMap");
        entry.name.AppendCString(ByteString::ConstructFromInt(k).CStr());
        entries.Append(entry);
    }
    return entries;
}

static int32_t LinkNumber(const ByteString& name) {
    const char* text = name.CStr();
    // The offsets 7 and 11 are the prefix lengths: "|ExtMap12" leaves "12" and gives 12.
    if (std::strncmp(text, "|ExtMap", 7) == 0) return name.Substring(7, -1).ToInt();
    if (std::strncmp(text, "|ExtTracker", 11) == 0) return name.Substring(11, -1).ToInt();
    return 0;
}

void GetLinkedLayerNumbers(const HostInData& inData, const GrowArray<LinkedLayerEntry>& entries, IntArray& result) {
    result.Resize(0);
    const HostInteractCallbacks* interact = inData.interact;
    if (interact == nullptr || interact->checkoutParam == nullptr) return;
    for (const LinkedLayerEntry& entry : entries) {
        if (entry.paramIndex < 0) continue;
        HostParamDef param;
        if (interact->checkoutParam(inData.effectRef, entry.paramIndex, inData.currentTime, inData.timeStep,
                                    inData.timeScale, &param) != kHostErrNone)
            continue;
        if (param.layer.data != nullptr && param.layer.width != 0 && param.layer.height != 0)
            result.Append(LinkNumber(entry.name));
        // A layer without pixels was checked out too, so it is checked in as well; a refused
        // check-out is not.
        if (interact->checkinParam != nullptr) interact->checkinParam(inData.effectRef, &param);
    }
}
