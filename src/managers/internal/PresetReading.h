#pragma once

class CommandIO;

namespace managers::detail {

/// Processes the reader's commands while its stack is deeper than `depth`, showing each
/// warning the reading leaves as it comes. 0 at the end of the records or of the input,
/// else the first error, at which the reading stops.
int ReadPresetCommands(CommandIO& reader, int depth);

}  // namespace managers::detail
