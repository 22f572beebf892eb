#pragma once

#include <string>

/// The debug output of the OpenGL drawing: each text goes to the standard error stream and is
/// kept (the last 64 KiB) so that a caller or a test can read what was reported.
void WriteGLDebugOutput(const std::string& text);
/// What was written since the last `ClearGLDebugOutput`.
const std::string& GLDebugOutputText();
void ClearGLDebugOutput();

/// Takes the errors earlier calls left, so that the next check sees only its own. A lost
/// context can keep reporting an error, so the drain stops after a few.
void DrainGLErrors();
