#pragma once

#include "foundation/Point2.h"
#include "foundation/Point3.h"

#include <cstdint>

class CommandIO;

/// Readers of one value from a scene-text line, shared by every class that reads its own
/// keys. Each follows the stream's own readers: it answers kCommandOk, or kCommandFailed
/// with the target untouched when the value is missing or cannot be read.
namespace scenetext {

/// One number. A NaN or infinity also fails: from a damaged file it would spread through
/// every length, bound and tolerance computed from it.
[[nodiscard]] int ReadFiniteDouble(CommandIO& stream, double& out);
/// One number within [low, high]. A number outside it (or no number at all: a NaN or an
/// infinity) refuses the whole text being read, as a scene drawn from it would be broken.
[[nodiscard]] int ReadDoubleInRange(CommandIO& stream, double low, double high, double& out);
/// Two numbers, both finite, into a point.
[[nodiscard]] int ReadFinitePoint2(CommandIO& stream, Point2& out);
/// Three numbers, all finite, into a point.
[[nodiscard]] int ReadFinitePoint3(CommandIO& stream, Point3& out);
/// Three numbers, all finite, into an array.
[[nodiscard]] int ReadFiniteTriple(CommandIO& stream, double (&out)[3]);

/// A decimal integer that fills the whole token ("12x", "1.5" and "on" fail).
[[nodiscard]] int ReadWholeInt(CommandIO& stream, int32_t& out);
/// A switch as `CommandIO::ReadSwitch` reads it: "on", "off" or an integer.
[[nodiscard]] int ReadSwitchInt(CommandIO& stream, int32_t& out);
/// A switch; any value but 0 (or "off") sets the flag.
[[nodiscard]] int ReadSwitchFlag(CommandIO& stream, bool& out);
/// A switch into a 0/1 byte field.
[[nodiscard]] int ReadSwitchByte(CommandIO& stream, uint8_t& out);
/// A 32-bit unsigned seed, as its writers print it ("%ld"): any integer from -2^31 to
/// 2^32 - 1, taken modulo 2^32, or "on" (1) and "off" (0). A seed above 2^31 - 1 (a tick
/// count after 25 days) reads back as written.
[[nodiscard]] int ReadSeed(CommandIO& stream, uint32_t& out);

/// One token into buffer, cut to size - 1 characters and always terminated.
[[nodiscard]] int ReadToken(CommandIO& stream, char* buffer, int size);
template <int N>
[[nodiscard]] int ReadToken(CommandIO& stream, char (&buffer)[N]) {
    return ReadToken(stream, buffer, N);
}

/// Writes the line `key "text"` with every double quote of the text escaped as the readers
/// expect (a quote left bare would end the value early and run the rest as commands).
/// Answers PrintLine's result.
int PrintQuoted(CommandIO& stream, const char* key, const char* text);
/// Writes the line `key text` for a value read back as one token: bare when the reader
/// takes it back as written (no blank, quote or backslash, not empty, not starting a
/// comment), else quoted and escaped, so that a lens typed as "#28" is not read as a
/// comment that swallows the rest of the line. Answers PrintLine's result.
int PrintToken(CommandIO& stream, const char* key, const char* text);

}  // namespace scenetext
