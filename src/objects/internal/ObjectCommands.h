#pragma once

class CommandIO;

namespace objects::detail {

/// Reads one number for a scene-text line. Sizes, angles and smoothness values feed the
/// builders and mesh generators, where a NaN or infinity from a damaged file would spread:
/// such a value (or a missing one) fails and leaves `out` as it was.
bool ReadFiniteDouble(CommandIO& stream, double& out);

/// Passes over a nested block up to and including its "end" line (nested blocks included),
/// so that its lines reach no other object.
void SkipBlock(CommandIO& stream);

}  // namespace objects::detail
