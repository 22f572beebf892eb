#pragma once

#include "platform/HostEffectAPI.h"

#include <cstdint>

/// The effect's entry: the host sends every command through it. The plug-in module exports
/// it under the name `main`. It makes the instance of the command current for the
/// command's duration (restoring the outer command's state afterwards, so that a command
/// arriving during another is harmless) and turns every failure into a host error code
/// and a message in the out-data record.
HostError EffectMain(int32_t command, HostInData* inData, HostOutData* outData, HostParamDef** params,
                     HostWorld* output, void* extra);

/// The process-wide state of the effect entry.
namespace EffectGlobals {
/// The identifier from the host's plug-in registration (-1 when registration failed).
int32_t PluginId();
/// The host's latest answer to whether it runs as a render engine.
bool RenderEngineMode();
/// The module's own file path, found at global set-up.
const char* PluginPath();
/// The host's main window.
void* HostMainWindow();
}  // namespace EffectGlobals
