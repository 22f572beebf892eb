#pragma once

class CommandIO;

namespace extrude::detail {

/// Reads the class name after a profile block's "end" and, when it is `className`, closes
/// the block on `stream`. A missing or foreign name fails and leaves the block open.
int ReadBlockEnd(CommandIO& stream, const char* className);

}  // namespace extrude::detail
