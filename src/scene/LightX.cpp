/*
 * Holds a light's values, copies and compares them, and carries them to and from scene text.
 * WriteBody prints keyword lines after the camera's; on reading, the handler registered for a
 * keyword parses the values and hands them to a setter, so both sides must agree on the words. The
 * handlers sit in one process-wide table, filled when the first light is constructed. Spot angles
 * are degrees in the text but cosines in the light. UpdateLightDirection derives the direction
 * from the world matrix and must be called again once that matrix changes.
 */
#include "scene/LightX.h"

#include "foundation/CommandEnabler.h"
#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"
#include "foundation/SceneTextValues.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Degrees to radians and back, as the light editor and the stored cosines use them.
static constexpr double kRadiansPerDegree = 0.01745329278;
// The reciprocal of the rounded constant above, not of exact pi / 180, so an angle stored as a
// cosine converts back to nearly the degrees it was set from.
static constexpr double kDegreesPerRadian = 57.2957786667;

// The position is the enum's number: WriteBody indexes with the value and TypeCommand casts the
// index back, so reordering the words would change the meaning of saved scenes.
static constexpr const char* kTypeWords[] = {"POINT", "DIRECTIONAL", "SPOT", "AMBIENT"};
static constexpr const char* kFalloffWords[] = {"ABRUPT", "LINEAR", "INVERSE_SQUARE", "NONE"};

// Serves both enums, since each table has four words; 3 is the last index and must grow with them.
static bool IsEnumValue(int32_t value) { return value >= 0 && value <= 3; }

// ---- Construction and copies -------------------------------------------------------------

LightX::LightX(SceneX& scene, const char* name) : Light(scene, name) {
    BuildShadowSampleTables();
    // The table is shared, so later lights find it filled. During construction the virtual calls
    // resolve to LightX's own versions, even when a derived object is being built.
    if (CommandTable()->Count() == 0) RegisterCommands();
    SetLightDefaults();
}

LightX::LightX(SceneX& scene, const char* name, const LightX& other) : Light(scene, name, other) {
    BuildShadowSampleTables();
    if (CommandTable()->Count() == 0) RegisterCommands();
    CopyLightValues(other);
}

LightX::LightX(SceneX& scene, const LightX& other, int32_t copyMode) : Light(scene, other, copyMode) {
    BuildShadowSampleTables();
    if (CommandTable()->Count() == 0) RegisterCommands();
    CopyLightValues(other);
}

void LightX::SetLightDefaults() {
    lightFlags = 0;
    lightType = LightType::Point;
    color = {1.0f, 1.0f, 1.0f, 1.0f};
    intensity = 1.0;
    falloff = LightFalloff::None;
    lightDistance = 5000.0;
    SetSpotAngles(kDefaultInnerAngle, kDefaultOuterAngle);
    shadowSoftness = 6;
    shadowDarkness = 0.8;
    shadowMapWidth = 512;
    shadowMapHeight = 512;
}

// Leaves lightDirection alone: a newly built copy has the initial (0, 0, 1) until
// UpdateLightDirection runs, and an assigned light keeps its own.
void LightX::CopyLightValues(const LightX& other) {
    lightType = other.lightType;
    color = other.color;
    intensity = other.intensity;
    falloff = other.falloff;
    lightDistance = other.lightDistance;
    cosInner = other.cosInner;
    cosOuter = other.cosOuter;
    lightFlags = other.lightFlags;
    shadowSoftness = other.shadowSoftness;
    shadowDarkness = other.shadowDarkness;
    shadowMapWidth = other.shadowMapWidth;
    shadowMapHeight = other.shadowMapHeight;
    // The shadow image belongs to the other light's frame; the copy starts without one.
    shadowImage = nullptr;
}

LightX& LightX::AssignLight(const LightX& other) {
    // Without this test, assigning a light to itself would drop its shadow image in
    // CopyLightValues.
    if (&other == this) return *this;
    CopyFrom(other);
    CopyLightValues(other);
    return *this;
}

NameTable* LightX::CommandTable() const {
    // Created on the first call, so it exists before any constructor asks for its count, whatever
    // the order of static initialisation.
    static NameTable table(NameTable::kDefaultBuckets);
    return &table;
}

// ---- Values ------------------------------------------------------------------------------

void LightX::SetType(LightType value) {
    if (IsEnumValue(static_cast<int32_t>(value))) lightType = value;
}

void LightX::SetFalloff(LightFalloff value) {
    if (IsEnumValue(static_cast<int32_t>(value))) falloff = value;
}

void LightX::SetSpotAngles(double innerDegrees, double outerDegrees) {
    // A NaN would slip through the clamp and make every cone test false.
    if (!std::isfinite(innerDegrees) || !std::isfinite(outerDegrees)) return;
    // Caps the upper side only. The cosine is even, so -20 degrees is stored just like 20.
    innerDegrees = std::fmin(innerDegrees, 90.0);
    outerDegrees = std::fmin(outerDegrees, 90.0);
    cosInner = std::cos(innerDegrees * kRadiansPerDegree);
    cosOuter = std::cos(outerDegrees * kRadiansPerDegree);
    // A larger cosine means a narrower cone. Inner 40 and outer 30 give 0.766 and 0.866; the outer
    // is lowered to 0.766, so GetSpotAngles then reports 40 for both.
    if (cosOuter > cosInner) cosOuter = cosInner;
}

void LightX::GetSpotAngles(AngleUnit unit, double& outInner, double& outOuter) const {
    outInner = std::acos(cosInner);
    outOuter = std::acos(cosOuter);
    if (unit == AngleUnit::Radians) return;
    outInner *= kDegreesPerRadian;
    outOuter *= kDegreesPerRadian;
}

bool LightX::EqualValues(const SceneMember& other) const {
    const auto* light = dynamic_cast<const LightX*>(&other);
    if (light == nullptr) return false;
    // The cone is compared by cosine, so near the axis the tolerance is wide in degrees:
    // half-angles 0 and 2 (1 and 0.9994) count as equal. A NaN on either side makes the lights
    // unequal.
    auto near = [](double a, double b) { return std::fabs(a - b) <= 0.001; };
    return lightFlags == light->lightFlags && lightType == light->lightType && falloff == light->falloff &&
           shadowSoftness == light->shadowSoftness && near(color.red, light->color.red) &&
           near(color.green, light->color.green) && near(color.blue, light->color.blue) &&
           near(color.alpha, light->color.alpha) && near(intensity, light->intensity) &&
           near(lightDistance, light->lightDistance) && near(cosInner, light->cosInner) &&
           near(cosOuter, light->cosOuter) && near(shadowDarkness, light->shadowDarkness);
}

int LightX::UpdateLightDirection() {
    if (lightType != LightType::Directional && lightType != LightType::Spot) return 0;
    // A copy, because Invert works in place and the light's world matrix must stay as it is.
    Matrix4 inverse = GetWorldMatrix();
    // A light scaled to nothing has no direction; it keeps the last one.
    if (inverse.Invert() != 0) return 0;
    // For a pure rotation the inverse is the transpose, so its third column is the world matrix's
    // third row. Scaling alters the length, hence the normalising: a uniform scale of 2 gives (0,
    // 0, 0.5), which becomes (0, 0, 1).
    NormalizePoint3(lightDirection, Point3{inverse.m[0][2], inverse.m[1][2], inverse.m[2][2]});
    return 0;
}

// ---- Scene text --------------------------------------------------------------------------

int LightX::WriteBody(CommandIO& stream) {
    int result = Camera::WriteBody(stream);
    // One failed line makes the final result -1 and later successes do not clear it; the remaining
    // lines are still attempted. If no light line fails, the camera's result is returned.
    auto line = [&result](int written) {
        if (written != 0) result = -1;
    };
    const auto type = static_cast<int32_t>(lightType);
    const auto falloffIndex = static_cast<int32_t>(falloff);
    line(stream.PrintLine("type %s\n", kTypeWords[IsEnumValue(type) ? type : 0]));
    // An ambient light's distance, falloff and shadow values are not written, so they do not
    // survive saving; nor does the cone of a light that is not a spot.
    if (lightType != LightType::Ambient) {
        line(stream.PrintLine("distance %f\n", lightDistance));
        if (lightType == LightType::Spot) {
            double inner = 0.0;
            double outer = 0.0;
            GetSpotAngles(AngleUnit::Degrees, inner, outer);
            line(stream.PrintLine("angles %f %f\n", inner, outer));
        }
        // A number outside the table is written as NONE, as an unknown type above is written as
        // POINT, so the index stays in bounds.
        line(stream.PrintLine("falloff %s\n", kFalloffWords[IsEnumValue(falloffIndex) ? falloffIndex : 3]));
    }
    line(stream.PrintLine("color %f %f %f %f\n", color.red, color.green, color.blue, color.alpha));
    line(stream.PrintLine("intensity %f\n", intensity));
    if (lightType != LightType::Ambient) {
        // Just the shadow bit is saved; other bits of lightFlags are not.
        line(stream.PrintLine("shadow %d\n", lightFlags & 1));
        line(stream.PrintLine("shadow-softness %d\n", shadowSoftness));
        line(stream.PrintLine("shadow-darkness %f\n", shadowDarkness));
        line(stream.PrintLine("shadowmap-xres %d\n", shadowMapWidth));
        line(stream.PrintLine("shadowmap-yres %d\n", shadowMapHeight));
    }
    return result;
}

// Handlers of the light keywords. A value that cannot be read, or is not a finite number,
// fails the line (the reader reports it) and leaves the field as it was.

static void WarnUnknownWord(CommandIO& stream, CommandEnabler& object, const char* keyword) {
    char message[CommandEnabler::kReadingMessageSize];
    std::snprintf(message, sizeof message,
                  "Warning: Recovering from scene data error for command <<%s>> for class <<%s>> at byte %d.",
                  keyword, object.ClassName(), stream.BytePosition());
    CommandEnabler::SetReadingMessage(message);
}

// Reads one word and answers its index in the table, or -1 for a word the table does not
// hold (warned about); -2 when no word can be read.
template <size_t N>
static int ReadWord(CommandIO& stream, CommandEnabler& object, const char* keyword,
                    const char* const (&words)[N]) {
    char word[CommandIO::kTokenSize] = {};
    // -2 makes the callers fail the line, while -1 lets them report success with the old value
    // kept.
    if (stream.NextToken(word, sizeof word) != kCommandOk) return -2;
    word[sizeof word - 1] = '\0';
    for (size_t i = 0; i < N; ++i) {
        // The match is exact, including case: "point" is an unknown word.
        if (std::strcmp(word, words[i]) == 0) return static_cast<int>(i);
    }
    // A light of a kind this version does not know is not worth losing the whole scene
    // over: warn and keep the value the light has.
    WarnUnknownWord(stream, object, keyword);
    return -1;
}

// The cast to LightX in this and the following handlers is unchecked; it relies on their being
// registered for lights.
static int TypeCommand(CommandIO& stream, CommandEnabler& object) {
    int index = ReadWord(stream, object, "type", kTypeWords);
    if (index == -2) return kCommandFailed;
    if (index >= 0) static_cast<LightX&>(object).SetType(static_cast<LightType>(index));
    return kCommandOk;
}

static int FalloffCommand(CommandIO& stream, CommandEnabler& object) {
    int index = ReadWord(stream, object, "falloff", kFalloffWords);
    if (index == -2) return kCommandFailed;
    if (index >= 0) static_cast<LightX&>(object).SetFalloff(static_cast<LightFalloff>(index));
    return kCommandOk;
}

using scenetext::ReadFiniteDouble;

static int ColorCommand(CommandIO& stream, CommandEnabler& object) {
    float rgba[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (stream.ReadColor(rgba, 4) != kCommandOk) return kCommandFailed;
    // Every component is tested before SetColor, so one bad number leaves the whole colour
    // unchanged.
    for (float component : rgba) {
        if (!std::isfinite(component)) return kCommandFailed;
    }
    static_cast<LightX&>(object).SetColor({rgba[0], rgba[1], rgba[2], rgba[3]});
    return kCommandOk;
}

// With the setter as a template argument, each instance is a plain function that can be registered
// like the handwritten handlers. A virtual setter such as SetDistance still dispatches to an
// override.
template <auto Setter>
static int DoubleCommand(CommandIO& stream, CommandEnabler& object) {
    double value = 0.0;
    if (ReadFiniteDouble(stream, value) != kCommandOk) return kCommandFailed;
    (static_cast<LightX&>(object).*Setter)(value);
    return kCommandOk;
}

static int AnglesCommand(CommandIO& stream, CommandEnabler& object) {
    double inner = 0.0;
    double outer = 0.0;
    // Both angles are read, inner first, before either is stored, so a failure on the second
    // leaves the inner one unchanged too.
    if (ReadFiniteDouble(stream, inner) != kCommandOk || ReadFiniteDouble(stream, outer) != kCommandOk) return kCommandFailed;
    static_cast<LightX&>(object).SetSpotAngles(inner, outer);
    return kCommandOk;
}

static int ShadowCommand(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
    // Any number other than 1 turns shadows off.
    static_cast<LightX&>(object).SetCastsShadow(value == 1);
    return kCommandOk;
}

// Hands the integer to the setter unchanged, where ShadowCommand reduces it to on or off.
template <auto Setter>
static int IntegerCommand(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
    (static_cast<LightX&>(object).*Setter)(value);
    return kCommandOk;
}

void LightX::RegisterCommands() {
    // The qualified call runs the camera's version; an unqualified one would call this method
    // again without end.
    Camera::RegisterCommands();
    // A keyword added here needs a matching line in WriteBody, or its value is lost on saving.
    RegisterCommand("type", &TypeCommand);
    RegisterCommand("color", &ColorCommand);
    RegisterCommand("intensity", &DoubleCommand<&LightX::SetIntensity>);
    RegisterCommand("falloff", &FalloffCommand);
    RegisterCommand("distance", &DoubleCommand<&LightX::SetDistance>);
    RegisterCommand("angles", &AnglesCommand);
    RegisterCommand("shadow", &ShadowCommand);
    RegisterCommand("shadow-softness", &IntegerCommand<&LightX::SetShadowSoftness>);
    RegisterCommand("shadow-darkness", &DoubleCommand<&LightX::SetShadowDarkness>);
    RegisterCommand("shadowmap-xres", &IntegerCommand<&LightX::SetShadowMapWidth>);
    RegisterCommand("shadowmap-yres", &IntegerCommand<&LightX::SetShadowMapHeight>);
    RegisterEndCommand();
}
