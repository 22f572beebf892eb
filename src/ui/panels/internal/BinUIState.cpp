/*
 * Saves and restores a bin's scroll position and names layout as text commands. The constructor
 * registers a reader for each key; WriteBody prints the same keys, and ReadEnd closes the record.
 */
#include "ui/panels/internal/BinUIState.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <cstring>

namespace panels::detail {

// One table, made on first use, serves all bin states whatever their class name; the readers get
// the object to fill as an argument.
static NameTable& BinStateCommands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* BinUIState::CommandTable() const { return &BinStateCommands(); }

BinUIState::BinUIState(const char* name, bool names) : className(name), withNames(names) {
    RegisterCommand("BinScrollPos", ReadScroll);
    RegisterCommand("ShowStyleNamesAndNotes", ReadShowNames);
    RegisterCommand("end", ReadEnd);
}

int BinUIState::WriteBody(CommandIO& stream) {
    stream.PrintLine("BinScrollPos %d\n", scrollPosition);
    // Only bins with a names layout write this line, though the reader accepts it for any bin.
    if (withNames) stream.PrintLine("ShowStyleNamesAndNotes %d\n", showNames ? 1 : 0);
    return 0;
}

int BinUIState::ReadScroll(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    if (stream.ReadSwitch(&value) != 0) return -1;
    // Every layout clamps the position to the rows the bin can hide.
    static_cast<BinUIState&>(object).scrollPosition = value < 0 ? 0 : value;
    return 0;
}

int BinUIState::ReadShowNames(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    if (stream.ReadSwitch(&value) != 0) return -1;
    static_cast<BinUIState&>(object).showNames = value != 0;
    return 0;
}

int BinUIState::ReadEnd(CommandIO& stream, CommandEnabler& object) {
    char name[64];
    if (stream.NextToken(name, sizeof name) != 0) return -1;
    // The name after "end" must be this record's class. On a mismatch the read fails and the
    // object is not popped from the stream.
    if (std::strcmp(name, object.ClassName()) != 0) return -1;
    stream.PopObject();
    return 0;
}

}  // namespace panels::detail
