// The plug-in module's one exported symbol: the host looks the effect's entry up by the
// name "main" (the property list names it). A C++ function cannot be called main with
// this signature, so the symbol name is given to the linker directly.
#include "host/EffectMain.h"

extern "C" __attribute__((visibility("default"))) HostError TolbraneEffectEntry(
    int32_t command, HostInData* inData, HostOutData* outData, HostParamDef** params, HostWorld* output,
    void* extra) __asm__("main");

extern "C" HostError TolbraneEffectEntry(int32_t command, HostInData* inData, HostOutData* outData,
                                         HostParamDef** params, HostWorld* output, void* extra) {
    return EffectMain(command, inData, outData, params, output, extra);
}
