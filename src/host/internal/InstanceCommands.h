#pragma once

#include "host/HostCallFrame.h"

class DravonelPlug;

/// The commands of one effect instance (everything but about, global set-up and
/// set-down and parameter set-up). outErrorSet tells the entry's outermost handler
/// whether an error code was set before a failure escaped.
HostError RunInstanceCommand(const HostCallFrame& call, bool& outErrorSet);

/// The render of the current call into the output world: 0, 4 when the render failed,
/// 517 when it produced no image, or a host error of the smart-render callbacks.
HostError RenderPlugFrame(DravonelPlug& plug);

/// The event command: custom-UI draws, clicks and drags.
HostError EventCommand(const HostCallFrame& call);

/// Sets the host's latest answer to the render-engine question.
void SetRenderEngineMode(bool on);
