#pragma once

#include "toolkit/qvUIState.h"

#include <cstdint>

/// The part of a panel's saved state that its tool shelf gives: the mode and tool (saved by
/// their shelf names) and the drawing quality (2 with the shading button pressed, else 0).
/// The panels whose shelves drive a scene view derive their records from it.
class ShelfPanelUIState : public qvUIState {
public:
    int32_t mode = 0;
    int32_t tool = 4;
    int32_t viewQuality = 2;

    /// Reads a shelf name as its id (an unknown name gives 4, Tumble).
    static int ReadToolName(CommandIO& stream, int32_t& out);

protected:
    /// Registers "Mode", "Tool" and "ViewQuality" in the derived record's command table; the
    /// derived constructor calls it with its other keys.
    void RegisterShelfCommands();
    /// Writes the "Mode" and "Tool" lines.
    void WriteShelfTools(CommandIO& stream) const;
};
