#pragma once

#include "platform/HostEffectAPI.h"

#include <cstdint>

/// The arguments of one call of the effect entry, kept by the effect instance for the
/// operations that run inside it.
struct HostCallFrame {
    int64_t command = 0;
    HostInData* inData = nullptr;
    HostOutData* outData = nullptr;
    HostParamDef** params = nullptr;
    HostWorld* output = nullptr;
    void* extra = nullptr;
};
static_assert(sizeof(HostCallFrame) == 48, "six 64-bit words");
