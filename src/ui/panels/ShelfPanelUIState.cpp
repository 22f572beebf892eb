/*
 * Reads and writes the shelf part of a panel's saved state. Mode and tool are stored as shelf
 * names and converted to ids on reading and back on writing, while the view quality is read as a
 * switch value.
 */
#include "ui/panels/ShelfPanelUIState.h"

#include "ui/controls/DravToolShelf.h"
#include "app/SceneTextValues.h"
#include "foundation/CommandIO.h"
#include "foundation/SceneTextValues.h"

int ShelfPanelUIState::ReadToolName(CommandIO& stream, int32_t& out) {
    char name[64];
    // A failed read leaves the caller's value as it was, so the record keeps its default.
    if (scenetext::ReadToken(stream, name) != kCommandOk) return kCommandFailed;
    out = ToolIdFromName(name);
    return kCommandOk;
}

// The cast is unchecked: these commands may only be registered for records derived from
// ShelfPanelUIState.
static ShelfPanelUIState& Record(CommandEnabler& object) { return static_cast<ShelfPanelUIState&>(object); }

void ShelfPanelUIState::RegisterShelfCommands() {
    RegisterCommand("Mode", [](CommandIO& s, CommandEnabler& o) { return ReadToolName(s, Record(o).mode); });
    RegisterCommand("Tool", [](CommandIO& s, CommandEnabler& o) { return ReadToolName(s, Record(o).tool); });
    RegisterCommand("ViewQuality",
                    [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadSwitchInt(s, Record(o).viewQuality); });
}

// ViewQuality is read by the commands above but not written here; a record that saves it prints
// that line itself.
void ShelfPanelUIState::WriteShelfTools(CommandIO& stream) const {
    PrintQuotedValue(stream, "Mode", ToolNameFromId(mode));
    PrintQuotedValue(stream, "Tool", ToolNameFromId(tool));
}
