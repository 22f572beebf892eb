#pragma once

#include "foundation/NameTable.h"
#include "foundation/Point3.h"

#include <cstdint>

class CommandIO;
class NodeTransform;
class SceneMember;
class SceneX;

namespace anim::detail {

/// The animation data version this code writes and reads (written "5.0").
inline constexpr int32_t kAnimVersionMajor = 5;
inline constexpr int32_t kAnimVersionMinor = 0;

/// The text shown when animation data is newer than this code (UI text 268).
const char* IncompatibleAnimationText();

/// The handler body of every "animVersion" key: reads one number, splits it into the major
/// number and the tenth (rounded to the nearest tenth, so 5.6 written as 5.5999... is 5.6),
/// and refuses versions after 5.5 with the attention message (with a leading return when
/// `leadingReturn`). 0 with the outputs written (when given), or -1 after the message. A
/// number that cannot be read is accepted and writes nothing.
int ReadAnimVersion(CommandIO& stream, int32_t* outMajor, int32_t* outMinor, bool leadingReturn = false);

/// One token into the buffer (cut to size - 1 characters); false at the end of input.
bool ReadWord(CommandIO& stream, char* buffer, int size);
/// One token naming a member of the scene, turned into the name of the member it means
/// within this read (ResolveReferenceName); false at the end of input.
bool ReadMemberName(CommandIO& stream, const SceneX& scene, char (&name)[NameEntry::kMaxNameLength + 1]);
/// One number rounded to single precision; the field keeps its value when none can be read
/// or the number is past what a float holds.
void ReadSingle(CommandIO& stream, double& field);
/// One number; the field keeps its value when none can be read.
void ReadNumber(CommandIO& stream, double& field);
/// Three numbers into a point; the point keeps its value when they cannot be read.
void ReadPoint(CommandIO& stream, Point3& field);
/// The "end" handler body: reads the class name and pops the receiver when it matches; -1
/// otherwise.
int ReadEndOf(CommandIO& stream, const char* className);

/// The scene member a reference names (following renames), or null.
SceneMember* MemberOf(const NameRef& reference);
/// A reference to the name in the scene's name table; interned without a value, so it
/// binds to whatever member carries the name. An empty name still gives a reference.
NameRef InternName(SceneX& scene, const char* name);
/// A reference to the member's own name in its scene, or an empty one for null.
NameRef RefTo(const SceneMember* member);

/// A fresh random seed (the millisecond clock), never 0 or 1.
int32_t FreshSeed();

/// seed + offset for the random generator, wrapping around as 32-bit arithmetic does: a
/// seed read from a file may be any 32-bit value.
int32_t SeedPlus(int32_t seed, int64_t offset);

/// True for a NaN or infinite value.
bool IsBadNumber(double value);

}  // namespace anim::detail
