#include "anim/internal/AnimReading.h"

#include "app/AppStrings.h"
#include "scene/SceneMember.h"
#include "scene/SceneX.h"

#include "foundation/AttentionMessage.h"
#include "foundation/CommandIO.h"

#include "platform/UIServices.h"

#include <cmath>
#include <cstring>
#include <string>

namespace anim::detail {

const char* IncompatibleAnimationText() {
    // UI text 268 of the application's table; the same words when no application runs
    // (reading a scene outside the effect, as the command-line tools do).
    if (const char* text = GetAppString(268); text != nullptr) return text;
    return "The animation information in this file is incompatible with this version of the software.";
}

int ReadAnimVersion(CommandIO& stream, int32_t* outMajor, int32_t* outMinor, bool leadingReturn) {
    double value = 0.0;
    if (stream.ReadDouble(&value) != kCommandOk || IsBadNumber(value)) return kCommandOk;
    // Versions are written "%d.%d"; read back as a double, 5.6 is 5.5999..., so the tenth is
    // rounded rather than truncated (truncation would let 5.6 pass as 5.5).
    double major = std::trunc(value);
    double minor = std::round((value - major) * 10.0);
    if (minor >= 10.0) {
        major += 1.0;
        minor = 0.0;
    }
    if (major > 5.0 || (major == 5.0 && minor > 5.0)) {
        std::string text = leadingReturn ? "\r" : "";
        text += IncompatibleAnimationText();
        ShowAttentionMessage(text.c_str());
        return kCommandFailed;
    }
    if (major < -1e6) major = -1e6;
    if (outMajor != nullptr) *outMajor = static_cast<int32_t>(major);
    if (outMinor != nullptr) *outMinor = static_cast<int32_t>(minor);
    return kCommandOk;
}

bool ReadWord(CommandIO& stream, char* buffer, int size) {
    buffer[0] = '\0';
    if (stream.NextToken(buffer, size) != kCommandOk) return false;
    buffer[size - 1] = '\0';
    return true;
}

bool ReadMemberName(CommandIO& stream, const SceneX& scene, char (&name)[NameEntry::kMaxNameLength + 1]) {
    if (!ReadWord(stream, name, sizeof name)) return false;
    ResolveReferenceName(scene.GetNameTable(), name);
    return true;
}

void ReadSingle(CommandIO& stream, double& field) {
    double value = 0.0;
    if (stream.ReadDouble(&value) != kCommandOk) return;
    // A number past the largest float would round to an infinity, which is saved as "inf"
    // and not read back: it is not read, as an unreadable number is not.
    const auto single = static_cast<float>(value);
    if (std::isfinite(single)) field = static_cast<double>(single);
}

void ReadNumber(CommandIO& stream, double& field) {
    double value = 0.0;
    if (stream.ReadDouble(&value) == kCommandOk) field = value;
}

void ReadPoint(CommandIO& stream, Point3& field) {
    double xyz[3] = {field.x, field.y, field.z};
    if (stream.ReadPoint3(xyz) == kCommandOk) field = Point3{xyz[0], xyz[1], xyz[2]};
}

int ReadEndOf(CommandIO& stream, const char* className) {
    char token[CommandIO::kTokenSize];
    if (!ReadWord(stream, token, sizeof token) || std::strcmp(token, className) != 0) return kCommandFailed;
    stream.PopObject();
    return kCommandOk;
}

SceneMember* MemberOf(const NameRef& reference) { return static_cast<SceneMember*>(reference.Value()); }

NameRef InternName(SceneX& scene, const char* name) {
    NameTable& table = scene.GetNameTable();
    NameRef reference;
    reference.Adopt(&table, table.Intern(name != nullptr ? name : "", nullptr));
    return reference;
}

NameRef RefTo(const SceneMember* member) {
    if (member == nullptr) return NameRef();
    return NameRef(member->GetNameRef());
}

int32_t SeedPlus(int32_t seed, int64_t offset) { return int32_t(uint32_t(seed) + uint32_t(uint64_t(offset))); }

int32_t FreshSeed() {
    auto seed = static_cast<int32_t>(GetUIServices().TickCount() & 0x7fffffffu);
    if (seed == 0 || seed == 1) seed += 2;
    return seed;
}

bool IsBadNumber(double value) { return !std::isfinite(value); }

}  // namespace anim::detail
