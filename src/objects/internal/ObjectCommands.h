#pragma once

class CommandIO;

namespace objects::detail {

/// Passes over a nested block up to and including its "end" line (nested blocks included),
/// so that its lines reach no other object.
void SkipBlock(CommandIO& stream);

}  // namespace objects::detail
