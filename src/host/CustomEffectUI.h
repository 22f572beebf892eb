#pragma once

#include "platform/HostEffectAPI.h"

#include <cstdint>

class DravonelPlug;
class qvCustomUIParam;

/// Mouse actions reported to the effect entry.
enum class CustomUIAction : int32_t { Down = 0, Move = 1, Up = 2, DoubleClick = 3 };

/// The last mouse-down of a custom-UI area and whether a new click at (h, v) at `ticks`
/// (milliseconds) makes a double click with it: less than 750 ms later and less than 5
/// pixels away in both directions. A click that does not is remembered as the last one.
bool IsDoubleClick(qvCustomUIParam& param, uint32_t ticks, int32_t h, int32_t v);

/// Draws the area of the event's parameter (picture buttons: their picture) at the left
/// and top of the parameter's frame. 0, or the host's result of releasing the image.
HostError DrawCustomUIParam(const HostInData& inData, HostOutData& outData, HostEventExtra& event);

/// Turns a click or drag in the event's parameter area into the area's reaction; the
/// host out-flags to add (0, 0x20000 refresh, 0x420000 refresh and re-render) and the
/// mouse action. The plug's user-changed-parameter operation runs for a picture button's
/// release and a window's double click and release.
uint32_t HandleCustomUIMouse(const HostInData& inData, HostOutData& outData, HostEventExtra& event,
                             DravonelPlug& plug, CustomUIAction& outAction);
