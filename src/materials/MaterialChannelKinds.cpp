/*
 * Gives a material's colour, specular, bump, transparency and reflectivity channels their
 * defaults, file commands, copying, comparison and evaluation at a sample. The first object built
 * of a kind fills that kind's command table, which later objects share; the handlers cast the
 * object back to the kind, and the write methods print the same keywords. Fields that shape the
 * ray table have to be followed by RebuildRays, because tracing walks the table and not the ray
 * count. During shading the bump channel bends the sample's normals in place, so a reflection
 * worked out after it mirrors about the bent ones.
 */
#include "materials/MaterialChannel.h"

#include "materials/ShaderColor.h"
#include "materials/ShadingSample.h"

#include "scene/LightX.h"
#include "foundation/CommandIO.h"
#include "foundation/Matrix4.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ---- Shared helpers ----------------------------------------------------------------------

static bool Near(double a, double b) { return !(std::fabs(a - b) > 0.001); }

// The member pointer is a template argument, so each field gets a plain function that can be
// registered as a handler without captured state. The static_cast is unchecked: a handler may be
// registered only in the table of its own Kind.
template <class Kind, double Kind::*Field>
static int ReadDoubleField(CommandIO& stream, CommandEnabler& object) {
    // Read into a local first, so a failed read leaves the field as it was.
    double value = 0.0;
    if (stream.ReadDouble(&value) != kCommandOk) return kCommandFailed;
    static_cast<Kind&>(object).*Field = value;
    return kCommandOk;
}

// A ray count from a file is bounded: every sample casts that many rays.
static int32_t BoundedRayCount(int value) {
    if (value > RayDirections::kMaxRays) return RayDirections::kMaxRays;
    return value;
}

// The field keeps the bounded count, so a later save writes the bounded number and not the one
// that was read.
template <class Kind>
static int ReadNumRays(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
    auto& channel = static_cast<Kind&>(object);
    channel.numRays = BoundedRayCount(value);
    // Comes after the store, since the table has to be built from the new count; without it the
    // channel would go on tracing with the old directions.
    channel.RebuildRays();
    return kCommandOk;
}

template <class Kind>
static int ReadSpread(CommandIO& stream, CommandEnabler& object) {
    double value = 0.0;
    if (stream.ReadDouble(&value) != kCommandOk) return kCommandFailed;
    auto& channel = static_cast<Kind&>(object);
    channel.spread = value;
    channel.RebuildRays();
    return kCommandOk;
}

// Shared body of the Clone methods. AssignFrom finds the same Kind on both sides, so its cast
// succeeds; relinking comes last because it has to work on the copied contents, which the
// assignment would otherwise overwrite.
template <class Kind>
static std::unique_ptr<MaterialChannel> CloneKind(const Kind& self, SceneX* target, SceneX* source, int32_t mode) {
    auto copy = std::make_unique<Kind>();
    copy->AssignFrom(self);
    copy->RelinkAfterImport(target, source, mode);
    return copy;
}

// Bounds the count again for callers that set it without going through the file commands.
void RayDirections::Build(int32_t count, double spread) {
    BuildSampleRayDirections(directions, count > kMaxRays ? kMaxRays : count, SampleLayout::Hemisphere, spread);
}

static const FloatColor kWhite{1.0f, 1.0f, 1.0f, 1.0f};
static const FloatColor kClear{0.0f, 0.0f, 0.0f, 0.0f};

// ---- Colour ------------------------------------------------------------------------------

static NameTable& ColorCommands() {
    // One table for the whole kind, built at the first call and kept until the program ends.
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}
NameTable* MaterialChannelColor::CommandTable() const { return &ColorCommands(); }

MaterialChannelColor::MaterialChannelColor() {
    // The qualified name calls this class's version directly, without virtual dispatch.
    MaterialChannelColor::ResetToDefaults();
    SetSettingsColor(FloatColor{0.8f, 0.8f, 0.8f, 1.0f}, 0.0);
    // A table with entries was filled by an earlier object, so registration is skipped from the
    // second object on. Anything an object needs for itself must stand above this line.
    if (ColorCommands().Count() != 0) return;
    RegisterBaseCommands();
    RegisterCommand("color", [](CommandIO& stream, CommandEnabler& object) {
        // The four components go to a local array and reach the channel together, so a failed read
        // cannot leave a half-changed colour.
        float rgba[4];
        if (stream.ReadColor(rgba, 4) != kCommandOk) return kCommandFailed;
        static_cast<MaterialChannelColor&>(object).color = FloatColor{rgba[0], rgba[1], rgba[2], rgba[3]};
        return kCommandOk;
    });
    RegisterCommand("useBaseColor", [](CommandIO& stream, CommandEnabler& object) {
        int value = 0;
        if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
        static_cast<MaterialChannelColor&>(object).useBaseColor = value != 0;
        return kCommandOk;
    });
}

void MaterialChannelColor::ResetToDefaults() {
    MaterialChannel::ResetToDefaults();
    useBaseColor = true;
    color = FloatColor{0.8f, 0.8f, 0.8f, 1.0f};
}

// Own fields come first, then those of the base class. %g keeps six significant digits, so
// 0.123456789 is written as 0.123457 and a reloaded colour may differ slightly from the saved one.
int MaterialChannelColor::WriteBody(CommandIO& stream) {
    stream.PrintLine("color %g %g %g %g\n", color.red, color.green, color.blue, color.alpha);
    stream.PrintLine("useBaseColor %d\n", useBaseColor ? 1 : 0);
    return MaterialChannel::WriteBody(stream);
}

// A channel of another kind is ignored without an error, and so is assignment to itself. A new
// field has to be added here as well as in the comparisons, the defaults and the writer, or clones
// lose it.
void MaterialChannelColor::AssignFrom(const MaterialChannel& other) {
    const auto* from = dynamic_cast<const MaterialChannelColor*>(&other);
    if (from == nullptr || from == this) return;
    CopyBase(*from);
    useBaseColor = from->useBaseColor;
    color = from->color;
}

// The colour is compared with a tolerance of 0.001 per component: 0.8 and 0.8005 count as equal,
// 0.8 and 0.802 do not.
bool MaterialChannelColor::Equals(const MaterialChannel& other) const {
    const auto* o = dynamic_cast<const MaterialChannelColor*>(&other);
    return o != nullptr && EqualsBase(*o) && useBaseColor == o->useBaseColor && Near(color.red, o->color.red) &&
           Near(color.green, o->color.green) && Near(color.blue, o->color.blue) && Near(color.alpha, o->color.alpha);
}

// Leaves useBaseColor out, so two channels that differ in that switch alone can still match here
// while Equals tells them apart.
bool MaterialChannelColor::EqualsSettings(const MaterialChannel& other) const {
    const auto* o = dynamic_cast<const MaterialChannelColor*>(&other);
    return o != nullptr && Near(color.red, o->color.red) && Near(color.green, o->color.green) &&
           Near(color.blue, o->color.blue) && Near(color.alpha, o->color.alpha) &&
           MaterialChannel::EqualsSettings(*o);
}

std::unique_ptr<MaterialChannel> MaterialChannelColor::Clone(SceneX* target, SceneX* source, int32_t mode) const {
    return CloneKind(*this, target, source, mode);
}

// Rewrites the channel's own settings block from the current colour and returns a reference to it,
// so a later call changes what an earlier caller still refers to.
ShaderBlock& MaterialChannelColor::BlockFromSettings() {
    SetSettingsColor(color, MaterialLuminance(color));
    return settingsBlock;
}

// An inactive channel gives clear, unlike the specular and transparency channels, which give
// white.
FloatColor& MaterialChannelColor::EvaluateAt(FloatColor& out, bool grey, double u, double v, double time) {
    if (!active) return out = kClear;
    MaterialChannel::EvaluateAt(out, grey, u, v, time);
    // The base colour fills in only what the blocks leave uncovered; a result with alpha 1 hides
    // it completely.
    if (useBaseColor && out.alpha < 1.0f) out.AccumulateBehind(color);
    return out;
}

// Errs toward true: a block with an alpha shader counts as transparent without its values being
// looked at. With the base colour on, the answer is false whatever the blocks hold; with neither
// base colour nor blocks, nothing covers the surface and it is true.
bool MaterialChannelColor::MayBeTransparent() const {
    if (useBaseColor) return false;
    if (blocks.empty()) return true;
    for (const auto& block : blocks) {
        if (block->GetAlphaShader() != nullptr) return true;
        if (const Shader* rgb = block->GetRgbShader(); rgb != nullptr && rgb->HasTransparency()) return true;
    }
    return false;
}

// ---- Specular ----------------------------------------------------------------------------

static NameTable& SpecularCommands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}
NameTable* MaterialChannelSpecular::CommandTable() const { return &SpecularCommands(); }

MaterialChannelSpecular::MaterialChannelSpecular() {
    MaterialChannelSpecular::ResetToDefaults();
    SetSettingsColor(kWhite, 1.0);
    if (SpecularCommands().Count() != 0) return;
    RegisterBaseCommands();
    RegisterCommand("brightness", ReadDoubleField<MaterialChannelSpecular, &MaterialChannelSpecular::brightness>);
    RegisterCommand("sharpness", ReadDoubleField<MaterialChannelSpecular, &MaterialChannelSpecular::sharpness>);
}

void MaterialChannelSpecular::ResetToDefaults() {
    MaterialChannel::ResetToDefaults();
    brightness = 0.2;
    sharpness = 80.0;
}

int MaterialChannelSpecular::WriteBody(CommandIO& stream) {
    stream.PrintLine("brightness %g\n", brightness);
    stream.PrintLine("sharpness %g\n", sharpness);
    return MaterialChannel::WriteBody(stream);
}

void MaterialChannelSpecular::AssignFrom(const MaterialChannel& other) {
    const auto* from = dynamic_cast<const MaterialChannelSpecular*>(&other);
    if (from == nullptr || from == this) return;
    CopyBase(*from);
    brightness = from->brightness;
    sharpness = from->sharpness;
}

// Exact comparison, unlike EqualsSettings below: a brightness of 0.2 against 0.2005 differs here
// but matches there.
bool MaterialChannelSpecular::Equals(const MaterialChannel& other) const {
    const auto* o = dynamic_cast<const MaterialChannelSpecular*>(&other);
    return o != nullptr && EqualsBase(*o) && brightness == o->brightness && sharpness == o->sharpness;
}

bool MaterialChannelSpecular::EqualsSettings(const MaterialChannel& other) const {
    const auto* o = dynamic_cast<const MaterialChannelSpecular*>(&other);
    return o != nullptr && Near(brightness, o->brightness) && Near(sharpness, o->sharpness) &&
           MaterialChannel::EqualsSettings(*o);
}

std::unique_ptr<MaterialChannel> MaterialChannelSpecular::Clone(SceneX* target, SceneX* source, int32_t mode) const {
    return CloneKind(*this, target, source, mode);
}

// A true answer lets AddRenderNeeds ask nothing of the sample on this channel's behalf.
bool MaterialChannelSpecular::HasNoEffect() const { return brightness == 0.0 || MaterialChannel::HasNoEffect(); }

// Without active blocks the result is white, the neutral factor for the lights' highlights, which
// are multiplied by this colour during lighting.
FloatColor& MaterialChannelSpecular::EvaluateAt(FloatColor& out, bool grey, double u, double v, double time) {
    if (!active || !HasActiveBlocks()) return out = kWhite;
    return EvaluateBlocks(out, grey, u, v, u, v, time, &kClear, UsesLumForAlpha(), false, true);
}

// ---- Bump --------------------------------------------------------------------------------

static NameTable& BumpCommands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}
NameTable* MaterialChannelBump::CommandTable() const { return &BumpCommands(); }

MaterialChannelBump::MaterialChannelBump() {
    componentCount = 1;
    MaterialChannelBump::ResetToDefaults();
    SetSettingsColor(kClear, 0.0);
    if (BumpCommands().Count() != 0) return;
    RegisterBaseCommands();
    RegisterCommand("amount", ReadDoubleField<MaterialChannelBump, &MaterialChannelBump::amount>);
}

void MaterialChannelBump::ResetToDefaults() {
    MaterialChannel::ResetToDefaults();
    // A new bump channel therefore has no effect until an amount is set.
    amount = 0.0;
}

int MaterialChannelBump::WriteBody(CommandIO& stream) {
    stream.PrintLine("amount %g\n", amount);
    return MaterialChannel::WriteBody(stream);
}

void MaterialChannelBump::AssignFrom(const MaterialChannel& other) {
    const auto* from = dynamic_cast<const MaterialChannelBump*>(&other);
    if (from == nullptr || from == this) return;
    CopyBase(*from);
    amount = from->amount;
}

bool MaterialChannelBump::Equals(const MaterialChannel& other) const {
    const auto* o = dynamic_cast<const MaterialChannelBump*>(&other);
    return o != nullptr && EqualsBase(*o) && amount == o->amount;
}

bool MaterialChannelBump::EqualsSettings(const MaterialChannel& other) const {
    const auto* o = dynamic_cast<const MaterialChannelBump*>(&other);
    return o != nullptr && Near(amount, o->amount) && MaterialChannel::EqualsSettings(*o);
}

std::unique_ptr<MaterialChannel> MaterialChannelBump::Clone(SceneX* target, SceneX* source, int32_t mode) const {
    return CloneKind(*this, target, source, mode);
}

// Tests for exactly zero, so a negative amount still counts; it reverses the sign of both slopes
// and bends the normal the opposite way.
bool MaterialChannelBump::HasNoEffect() const { return amount == 0.0 || MaterialChannel::HasNoEffect(); }

// d + du (d × tv) - dv (d × tu), normalised when not zero.
static Point3 Bend(const Point3& d, double du, double dv, const Point3& tu, const Point3& tv) {
    // Both products use the unbent d, so neither slope influences the other. With d (0,1,0), tu
    // (1,0,0) and tv (0,0,1) the result is (du, 1, dv); du = 1 and dv = 0 give about (0.707,
    // 0.707, 0) once normalised.
    const Point3 bent = d + du * Cross(d, tv) - dv * Cross(d, tu);
    Point3 out;
    double length = 0.0;
    NormalizePoint3(out, bent, &length);
    // A zero vector has no direction to normalise, so it is returned as it is.
    return length != 0.0 ? out : bent;
}

// Treats the blocks' grey alpha as a height, takes its slope along u and v by backward
// differences, and tilts the normals by it. The sample stays changed afterwards, which is why
// ShadeSampleInFull saves and restores the normals around the second set of the fresnel style. The
// returned colour is the unshifted height sample.
FloatColor& MaterialChannelBump::BendSample(FloatColor& out, ShadingSample& sample, double time) {
    const double delta = double(0.002f);
    const double u = sample.footprint[0].x;
    const double v = sample.footprint[0].y;
    FloatColor c;
    // The alpha is taken out at once because c is reused by the next evaluation.
    const float h1 = EvaluateBlocks(c, true, u - delta, v, u - delta, v, time, nullptr, false, false, false).alpha;
    const float h2 = EvaluateBlocks(c, true, u, v - delta, u, v - delta, time, nullptr, false, false, false).alpha;
    const FloatColor c0 = EvaluateBlocks(c, true, u, v, u, v, time, nullptr, false, false, false);
    // For a height of 0.5 here, 0.4 one step back and an amount of 0.5, the slope is 0.1 × 15 ×
    // 1.5 = 2.25.
    const double du = double(float((c0.alpha - h1) * 15.0f)) * (amount * 3.0);
    const double dv = double(float((c0.alpha - h2) * 15.0f)) * (amount * 3.0);
    sample.normal = Bend(sample.normal, du, dv, sample.tangentU, sample.tangentV);
    // The corners are bent by the slope found at the centre, so the four mirror directions in
    // ReflectSample tilt together with the normal. They are left alone when nobody asked for them.
    if ((sample.needs & kNeedCornerNormals) != 0) {
        for (Point3& corner : sample.cornerNormals) corner = Bend(corner, du, dv, sample.tangentU, sample.tangentV);
    }
    return out = c0;
}

// Bends a direction and leaves the sample untouched; ShadeChannels passes the view direction here
// before casting rays through the surface.
void MaterialChannelBump::PerturbNormal(SceneX*, const ShadingSample& sample, double time, Point3& direction) {
    if (amount == 0.0 || blocks.empty()) return;
    const double u0 = sample.footprint[0].x, v0 = sample.footprint[0].y;
    const double u1 = sample.footprint[1].x, v1 = sample.footprint[1].y;
    // The step is the footprint's own width, so the shifted footprint lies beside the original: u
    // from 0.30 to 0.31 is compared with 0.29 to 0.30.
    double du = double(float(u1 - u0));
    double dv = double(float(v1 - v0));
    // A footprint without width, as ray hits have, would compare a place with itself and find no
    // slope, so a small fixed step replaces it.
    if (du == 0.0) du = 0.001;
    if (dv == 0.0) dv = 0.001;
    FloatColor c;
    const float h1 = EvaluateBlocks(c, true, u0 - du, v0, u1 - du, v1, time, nullptr, false, false, false).alpha;
    const float h2 = EvaluateBlocks(c, true, u0, v0 - dv, u1, v1 - dv, time, nullptr, false, false, false).alpha;
    const float h0 = EvaluateBlocks(c, true, u0, v0, u1, v1, time, nullptr, false, false, false).alpha;
    // There is no factor of 15 here, unlike BendSample: a height difference of 0.1 at amount 0.5
    // gives 0.15.
    const double bu = (h0 - h1) * amount * 3.0;
    const double bv = (h0 - h2) * amount * 3.0;
    direction = Bend(direction, bu, bv, sample.tangentU, sample.tangentV);
}

// ---- Transparency ------------------------------------------------------------------------

static NameTable& TransparencyCommands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}
NameTable* MaterialChannelTransparency::CommandTable() const { return &TransparencyCommands(); }

MaterialChannelTransparency::MaterialChannelTransparency() {
    componentCount = 1;
    MaterialChannelTransparency::ResetToDefaults();
    SetSettingsColor(kWhite, 1.0);
    if (TransparencyCommands().Count() != 0) return;
    using T = MaterialChannelTransparency;
    RegisterBaseCommands();
    RegisterCommand("amount", ReadDoubleField<T, &T::amount>);
    RegisterCommand("refraction", ReadDoubleField<T, &T::refraction>);
    RegisterCommand("numRays", ReadNumRays<T>);
    RegisterCommand("spread", ReadSpread<T>);
}

void MaterialChannelTransparency::ResetToDefaults() {
    MaterialChannel::ResetToDefaults();
    amount = 0.0;
    // ShadeChannels compares refraction with exactly 1.0 to decide whether a plain see-through
    // surface needs a ray at all.
    refraction = 1.0;
    numRays = 1;
    spread = 0.0;
    // Runs once count and spread are both set, so the table matches the defaults and keeps no
    // directions from earlier values.
    RebuildRays();
}

int MaterialChannelTransparency::WriteBody(CommandIO& stream) {
    stream.PrintLine("amount %g\n", amount);
    stream.PrintLine("refraction %g\n", refraction);
    stream.PrintLine("numRays %d\n", numRays);
    stream.PrintLine("spread %g\n", spread);
    return MaterialChannel::WriteBody(stream);
}

void MaterialChannelTransparency::AssignFrom(const MaterialChannel& other) {
    const auto* from = dynamic_cast<const MaterialChannelTransparency*>(&other);
    if (from == nullptr || from == this) return;
    CopyBase(*from);
    amount = from->amount;
    refraction = from->refraction;
    numRays = from->numRays;
    spread = from->spread;
    // The ray table is derived data, so it is rebuilt and not copied. TakeTransparency stores a
    // pointer to this table, so the channel has to outlive any Transmission that refers to it.
    RebuildRays();
}

bool MaterialChannelTransparency::Equals(const MaterialChannel& other) const {
    const auto* o = dynamic_cast<const MaterialChannelTransparency*>(&other);
    return o != nullptr && EqualsBase(*o) && amount == o->amount && refraction == o->refraction &&
           numRays == o->numRays && spread == o->spread;
}

// Amounts are compared with a tolerance, but the ray count must match exactly.
bool MaterialChannelTransparency::EqualsSettings(const MaterialChannel& other) const {
    const auto* o = dynamic_cast<const MaterialChannelTransparency*>(&other);
    return o != nullptr && Near(amount, o->amount) && Near(refraction, o->refraction) && numRays == o->numRays &&
           Near(spread, o->spread) && MaterialChannel::EqualsSettings(*o);
}

std::unique_ptr<MaterialChannel> MaterialChannelTransparency::Clone(SceneX* target, SceneX* source,
                                                                    int32_t mode) const {
    return CloneKind(*this, target, source, mode);
}

// The three conditions must hold together: a refraction other than 1.0 counts as an effect even at
// amount 0. An amount below zero is treated like zero.
bool MaterialChannelTransparency::HasNoEffect() const {
    return !(amount > 0.0) && refraction == 1.0 && MaterialChannel::HasNoEffect();
}

FloatColor& MaterialChannelTransparency::EvaluateAt(FloatColor& out, bool grey, double u, double v, double time) {
    // White has alpha 1, which the shading takes as full opacity, so a switched-off or empty
    // channel leaves the surface solid.
    if (!active || !HasActiveBlocks()) return out = kWhite;
    return EvaluateBlocks(out, grey, u, v, u, v, time, &kClear, UsesLumForAlpha(), false, true);
}

// ---- Reflectivity ------------------------------------------------------------------------

static NameTable& ReflectivityCommands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}
NameTable* MaterialChannelReflectivity::CommandTable() const { return &ReflectivityCommands(); }

MaterialChannelReflectivity::MaterialChannelReflectivity() {
    MaterialChannelReflectivity::ResetToDefaults();
    SetSettingsColor(FloatColor{0.8f, 0.8f, 1.0f, 1.0f}, 0.0);
    if (ReflectivityCommands().Count() != 0) return;
    using R = MaterialChannelReflectivity;
    RegisterBaseCommands();
    RegisterCommand("amount", ReadDoubleField<R, &R::amount>);
    RegisterCommand("raytraceAmount", ReadDoubleField<R, &R::raytraceAmount>);
    RegisterCommand("numRays", ReadNumRays<R>);
    RegisterCommand("spread", ReadSpread<R>);
    RegisterCommand("falloffStart", ReadDoubleField<R, &R::falloffStart>);
    RegisterCommand("falloffEnd", ReadDoubleField<R, &R::falloffEnd>);
}

void MaterialChannelReflectivity::ResetToDefaults() {
    MaterialChannel::ResetToDefaults();
    amount = 0.0;
    raytraceAmount = 0.0;
    numRays = 1;
    spread = 0.0;
    falloffStart = 0.0;
    falloffEnd = 0.0;
    RebuildRays();
}

int MaterialChannelReflectivity::WriteBody(CommandIO& stream) {
    stream.PrintLine("amount %g\n", amount);
    stream.PrintLine("raytraceAmount %g\n", raytraceAmount);
    stream.PrintLine("numRays %d\n", numRays);
    stream.PrintLine("spread %g\n", spread);
    stream.PrintLine("falloffStart %g\n", falloffStart);
    stream.PrintLine("falloffEnd %g\n", falloffEnd);
    return MaterialChannel::WriteBody(stream);
}

void MaterialChannelReflectivity::AssignFrom(const MaterialChannel& other) {
    const auto* from = dynamic_cast<const MaterialChannelReflectivity*>(&other);
    if (from == nullptr || from == this) return;
    CopyBase(*from);
    amount = from->amount;
    raytraceAmount = from->raytraceAmount;
    numRays = from->numRays;
    spread = from->spread;
    falloffStart = from->falloffStart;
    falloffEnd = from->falloffEnd;
    // Needs the copied count and spread, so it stays behind those assignments.
    RebuildRays();
}

bool MaterialChannelReflectivity::Equals(const MaterialChannel& other) const {
    const auto* o = dynamic_cast<const MaterialChannelReflectivity*>(&other);
    return o != nullptr && EqualsBase(*o) && amount == o->amount && raytraceAmount == o->raytraceAmount &&
           numRays == o->numRays && spread == o->spread && falloffStart == o->falloffStart &&
           falloffEnd == o->falloffEnd;
}

bool MaterialChannelReflectivity::EqualsSettings(const MaterialChannel& other) const {
    const auto* o = dynamic_cast<const MaterialChannelReflectivity*>(&other);
    return o != nullptr && Near(amount, o->amount) && Near(raytraceAmount, o->raytraceAmount) &&
           numRays == o->numRays && Near(spread, o->spread) && Near(falloffStart, o->falloffStart) &&
           Near(falloffEnd, o->falloffEnd) && MaterialChannel::EqualsSettings(*o);
}

std::unique_ptr<MaterialChannel> MaterialChannelReflectivity::Clone(SceneX* target, SceneX* source,
                                                                    int32_t mode) const {
    return CloneKind(*this, target, source, mode);
}

bool MaterialChannelReflectivity::HasNoEffect() const {
    return (amount == 0.0 && raytraceAmount == 0.0) || (raytraceAmount == 0.0 && MaterialChannel::HasNoEffect());
}

// The environment coordinates of a mirror direction.
static void EnvironmentUV(const Point3& r, float& outU, float& outV) {
    // The angle around the vertical axis becomes u and the elevation becomes v. Direction (0,0,-1)
    // gives u 0 and v 0.5; (1,0,0) gives an angle of -π/2, which is moved up by a full turn and
    // becomes u 0.75.
    double a = -r.x, b = -r.z;
    const double length = std::sqrt(a * a + b * b);
    // A vertical direction has no horizontal part to divide by; atan2 accepts two zeros.
    if (length != 0.0) {
        a /= length;
        b /= length;
    }
    double theta = std::atan2(a, b);
    if (theta < 0.0) theta += 6.2831854;
    outU = float(theta * 0.1591549);
    // Rounding can push a unit vector's y just past 1, where asin would return NaN.
    const double y = std::clamp(r.y, -1.0, 1.0);
    // Straight down gives v near 0 and straight up v near 1; the upper bound absorbs rounding in
    // the constants.
    outV = float(std::min((std::asin(y) + 1.5707963) * 0.3183098, 1.0));
}

// Adds up two sources: the channel's blocks looked up as an environment in the mirror direction,
// weighted by amount, and rays traced into the scene, weighted by raytraceAmount. The sample's
// normal is borrowed during tracing and put back before returning.
FloatColor& MaterialChannelReflectivity::ReflectSample(FloatColor& out, SceneX* scene, ShadingSample& sample,
                                                       double time) {
    FloatColor environment = kClear;
    if (amount > 0.0) {
        float uMin = 0, uMax = 0, vMin = 0, vMax = 0;
        float centreU = 0, centreV = 0;
        // A camera sample mirrors the four corners and then the centre, to find the area of the
        // environment it covers; a secondary sample uses its single point.
        const int pointCount = sample.secondary ? 1 : 5;
        for (int i = 0; i < pointCount; ++i) {
            const bool centre = sample.secondary || i == 4;
            const Point3& p = centre ? sample.point : sample.cornerPoints[i];
            const Point3& n = centre ? sample.normal : sample.cornerNormals[i];
            Point3 view;
            double length = 0.0;
            NormalizePoint3(view, sample.eye - p, &length);
            if (length == 0.0) view = sample.eye - p;
            if (!centre && p.DiffersFrom(p)) view = Point3{};
            // Mirrors the view vector about the normal: view (0.6, 0.8, 0) with normal (0, 1, 0)
            // gives (-0.6, 0.8, 0).
            Point3 mirror = 2.0 * Dot(view, n) * n - view;
            Point3 unit;
            NormalizePoint3(unit, mirror, &length);
            if (length != 0.0) mirror = unit;
            float u, v;
            EnvironmentUV(mirror, u, v);
            // The first point starts both ranges. For a secondary sample it is also the last, so
            // the lookup area shrinks to a single place.
            if (i == 0) {
                uMin = uMax = u;
                vMin = vMax = v;
            } else if (!centre) {
                if (u < uMin)
                    uMin = u;
                else if (u > uMax)
                    uMax = u;
                if (v < vMin)
                    vMin = v;
                else if (v > vMax)
                    vMax = v;
            } else {
                centreU = u;
                centreV = v;
            }
        }
        bool wrapU = false, wrapV = false;
        if (pointCount > 1) {
            // The environment joins up at u 0 and 1. A centre outside the corners' range, or a
            // range wider than half, is taken to mean that the area crosses that seam. Corners at
            // 0.98 and 0.02 span 0.96, so the limits are swapped to run from 0.98 on to 0.02.
            if (centreU < uMin || centreU > uMax || uMax - uMin > 0.5f) {
                std::swap(uMin, uMax);
                wrapU = true;
            }
            if (centreV < vMin || centreV > vMax || vMax - vMin > 0.5f) {
                std::swap(vMin, vMax);
                wrapV = true;
            }
        }
        FloatColor c;
        if (!wrapU && !wrapV) {
            EvaluateBlocks(c, false, uMin, vMin, uMax, vMax, time, nullptr, UsesLumForAlpha(), false, false);
        } else {
            // After a swap in u the area is read in two pieces, from 0 to uMax and from uMin to 1;
            // in the example, 0 to 0.02 and 0.98 to 1. A coordinate that does not wrap keeps its
            // full range in both pieces.
            const double uLow = wrapU ? 0.0 : uMin, uHigh = wrapU ? 1.0 : uMax;
            const double vLow = wrapV ? 0.0 : vMin, vHigh = wrapV ? 1.0 : vMax;
            FloatColor c1, c2;
            EvaluateBlocks(c1, false, uLow, vLow, uMax, vMax, time, nullptr, UsesLumForAlpha(), false, false);
            EvaluateBlocks(c2, false, uMin, vMin, uHigh, vHigh, time, nullptr, UsesLumForAlpha(), false, false);
            // The pieces are averaged by area, so a sliver on one side of the seam weighs little.
            const double a1 = (uMax - uLow) * (vMax - vLow);
            const double a2 = (uHigh - uMin) * (vHigh - vMin);
            const double total = a1 + a2;
            // Two pieces without area would divide by zero; a factor of 1 leaves their zero sums
            // alone.
            const double f = total != 0.0 ? 1.0 / total : 1.0;
            c.red = float((a1 * c1.red + a2 * c2.red) * f);
            c.green = float((a1 * c1.green + a2 * c2.green) * f);
            c.blue = float((a1 * c1.blue + a2 * c2.blue) * f);
            c.alpha = float((a1 * c1.alpha + a2 * c2.alpha) * f);
        }
        environment = FloatColor{float(c.red * amount), float(c.green * amount), float(c.blue * amount),
                                 float(c.alpha * amount)};
    }
    // Returns before any ray is cast; with amount at 0 as well, the result is clear.
    if (!(raytraceAmount > 0.0)) return out = environment;

    FloatColor traced = kClear;
    // Blurred reflection needs several rays, a spread and a filled table; otherwise one ray is
    // cast about the sample's own normal.
    if (numRays > 1 && spread > 0.0 && rayDirections.Count() > 0) {
        const Point3 savedNormal = sample.normal;
        Matrix4 turn;
        // Turns the table's +y axis onto the normal. It is worked out once, before the loop starts
        // overwriting sample.normal.
        Point3{0.0, 1.0, 0.0}.RotationTo(savedNormal, turn);
        const int32_t rays = rayDirections.Count();
        for (int32_t i = 0; i < rays; ++i) {
            // Scatters the normal and not the ray, so the cast mirrors the view about a slightly
            // different normal each time.
            TransformPoint3(sample.normal, turn, rayDirections.Direction(i));
            FloatColor one;
            // The same routine carries transparency, where ShadeChannels passes 0.0 and one minus
            // the alpha in these two weight places; here the full weight goes to the reflected
            // part.
            CastSecondaryRays(one, scene, sample, 1.0, 0.0, 1.0, falloffStart, falloffEnd, nullptr, nullptr);
            traced.red += one.red;
            traced.green += one.green;
            traced.blue += one.blue;
            traced.alpha += one.alpha;
        }
        // Later lighting reads this normal, so it must not keep the last scattered direction.
        sample.normal = savedNormal;
        // Divides by the number of rays cast, which is the table's count and may differ from
        // numRays.
        const double f = 1.0 / rays;
        traced = FloatColor{float(traced.red * f), float(traced.green * f), float(traced.blue * f),
                            float(traced.alpha * f)};
    } else {
        CastSecondaryRays(traced, scene, sample, 1.0, 0.0, 1.0, falloffStart, falloffEnd, nullptr, nullptr);
    }
    traced = FloatColor{float(traced.red * raytraceAmount), float(traced.green * raytraceAmount),
                        float(traced.blue * raytraceAmount), float(traced.alpha * raytraceAmount)};
    if (amount > 0.0) {
        FloatColor behind = environment;
        // The traced colour goes over the environment, and the blended result ends up in behind,
        // so the environment shows where the rays leave it uncovered.
        BlendOver(traced, behind, true, true);
        return out = behind;
    }
    return out = traced;
}
