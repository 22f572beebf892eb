#include "materials/ShaderNoiseWorley.h"

#include "materials/internal/RecordKeys.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <algorithm>
#include <cmath>

namespace {

NameTable& WorleyCommands() {
    static NameTable table(97);
    return table;
}

constexpr const char* kTypeWords[] = {"Soft", "Hard", "Rings", "Flat"};
constexpr const char* kMethodWords[] = {"Euclidean", "Manhattan", "Chebyshev", "Minkovsky"};

struct PresetRow {
    const char* name;
    int32_t type;
    int32_t method;
    FloatColor color1;
    FloatColor color2;
    double size;
    double gamma;
    double blackPoint;
    double whitePoint;
    uint32_t seed;
    int32_t ringComplexity;
    double exponent;
};

constexpr PresetRow kPresetRows[] = {
    {"Cellular", 1, 1, {0, 0, 0, 1}, {1, 1, 1, 1}, 5, 0, 0, 1, 50, 5, 5},
    {"Spots", 1, 1, {1, 1, 0, 1}, {0, 0, 0, 1}, 10, 0, 0, 0.3, 50, 5, 5},
    {"Gravel", 2, 1, {0.07f, 0.07f, 0.07f, 1}, {0.7f, 0.7f, 0.7f, 1}, 20, 1, 0, 0.3, 72, 5, 5},
    {"Tile", 2, 1, {0, 0, 0, 1}, {0.9f, 0.9f, 0.9f, 1}, 5, 1, 0, 0.08, 56, 5, 5},
    {"Multi-Tile", 4, 1, {0, 0, 0, 1}, {1, 1, 1, 1}, 5, 0, 0, 1, 50, 5, 5},
    {"Trippy Circles", 3, 1, {0, 0, 1, 1}, {1, 1, 0, 1}, 4, 0, 0, 1, 50, 20, 5},
    {"Trippy Squares", 3, 3, {0, 0, 1, 1}, {1, 1, 0, 1}, 4, 0, 0, 1, 50, 20, 5},
    {"Starry Night", 1, 4, {1, 1, 0.9f, 1}, {0, 0, 0, 1}, 10, -0.75, 0.5, 1, 50, 20, 2},
};

WorleyNoiseSettings DefaultSettings() {
    WorleyNoiseSettings s{};
    s.type = WorleyNoise::kSoft;
    s.method = WorleyNoise::kEuclidean;
    s.SetColor1({0.0f, 0.0f, 0.0f, 1.0f});
    s.SetColor2({1.0f, 1.0f, 1.0f, 1.0f});
    s.size = 5.0;
    s.stretch = 1.0;
    s.gamma = 0.0;
    s.blackPoint = 0.0;
    s.whitePoint = 1.0;
    s.pointSmooth = 0.0;
    s.seed = 50;
    s.ringComplexity = 5;
    s.exponent = 5.0;
    s.flatQuality = 1;
    return s;
}

void AppendPresets(GrowArray<WorleyNoiseSettings>& presets) {
    for (const PresetRow& row : kPresetRows) {
        WorleyNoiseSettings s = DefaultSettings();
        s.name.AssignCString(row.name);
        s.type = row.type;
        s.method = row.method;
        s.SetColor1(row.color1);
        s.SetColor2(row.color2);
        s.size = row.size;
        s.gamma = row.gamma;
        s.blackPoint = row.blackPoint;
        s.whitePoint = row.whitePoint;
        s.seed = row.seed;
        s.ringComplexity = row.ringComplexity;
        s.exponent = row.exponent;
        presets.Append(s);
    }
}

struct WorleyRecord {
    using ShaderType = ShaderNoiseWorley;
    using RecordType = WorleyNoiseSettings;
    static const RecordType& Get(const ShaderType& shader) { return shader.Settings(); }
    static void Set(ShaderType& shader, const RecordType& record) { shader.SetSettings(record); }
};

template <double WorleyNoiseSettings::*Field>
constexpr CommandHandler kReadDouble = materials::detail::ReadRecordDouble<WorleyRecord, Field>;

template <int32_t WorleyNoiseSettings::*Field>
constexpr CommandHandler kReadInt = materials::detail::ReadRecordInt<WorleyRecord, Field>;

// Ring complexity is stored as any integer; as a float it must stay a number the
// generator can truncate (it cuts the octave count itself).
float RingsSetting(int32_t ringComplexity) {
    return static_cast<float>(
        std::clamp(ringComplexity, -PerlinNoise::kMaxOctaves, PerlinNoise::kMaxOctaves));
}

}  // namespace

void WorleyNoiseSettings::SetColor1(const FloatColor& color) {
    materials::detail::SetColorPair(color1, color1Premultiplied, color);
}

void WorleyNoiseSettings::SetColor2(const FloatColor& color) {
    materials::detail::SetColorPair(color2, color2Premultiplied, color);
}

ShaderNoiseWorley::ShaderNoiseWorley() {
    ResetToDefaults();
    RegisterCommands();
    Presets();
}

const GrowArray<WorleyNoiseSettings>& ShaderNoiseWorley::Presets() {
    return materials::detail::PresetsFilledOnce<WorleyNoiseSettings, AppendPresets>();
}

void ShaderNoiseWorley::RegisterCommands() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterBaseCommands();
    using namespace materials::detail;
    RegisterCommand("Type", ReadRecordWord<WorleyRecord, &WorleyNoiseSettings::type, kTypeWords>);
    RegisterCommand("Method", ReadRecordWord<WorleyRecord, &WorleyNoiseSettings::method, kMethodWords>);
    RegisterCommand("Color1", ReadRecordColor<WorleyRecord, &WorleyNoiseSettings::color1,
                                              &WorleyNoiseSettings::SetColor1>);
    RegisterCommand("Color2", ReadRecordColor<WorleyRecord, &WorleyNoiseSettings::color2,
                                              &WorleyNoiseSettings::SetColor2>);
    RegisterCommand("Size", kReadDouble<&WorleyNoiseSettings::size>);
    RegisterCommand("Stretch", kReadDouble<&WorleyNoiseSettings::stretch>);
    RegisterCommand("Gamma", kReadDouble<&WorleyNoiseSettings::gamma>);
    RegisterCommand("BlackPoint", kReadDouble<&WorleyNoiseSettings::blackPoint>);
    RegisterCommand("WhitePoint", kReadDouble<&WorleyNoiseSettings::whitePoint>);
    RegisterCommand("Exponent", kReadDouble<&WorleyNoiseSettings::exponent>);
    RegisterCommand("RingComplexity", kReadInt<&WorleyNoiseSettings::ringComplexity>);
    RegisterCommand("FlatQuality", kReadInt<&WorleyNoiseSettings::flatQuality>);
    RegisterCommand("PointSmooth",
                    ReadRecordToken<WorleyRecord, &WorleyNoiseSettings::pointSmooth, PointSmoothFromToken>);
    RegisterCommand("Seed", ReadRecordUnsigned<WorleyRecord, &WorleyNoiseSettings::seed>);
}

NameTable* ShaderNoiseWorley::CommandTable() const { return &WorleyCommands(); }

int ShaderNoiseWorley::WriteBody(CommandIO& stream) {
    const int result = Shader::WriteBody(stream);
    const WorleyNoiseSettings& s = settings;
    stream.PrintLine("Type \"%s\"\n", materials::detail::WordOfCode(kTypeWords, s.type));
    stream.PrintLine("Method \"%s\"\n", materials::detail::WordOfCode(kMethodWords, s.method));
    stream.PrintLine("Color1 %g %g %g %g\n", s.color1.red, s.color1.green, s.color1.blue, s.color1.alpha);
    stream.PrintLine("Color2 %g %g %g %g\n", s.color2.red, s.color2.green, s.color2.blue, s.color2.alpha);
    stream.PrintLine("Size %g\n", s.size);
    stream.PrintLine("Stretch %g\n", s.stretch);
    stream.PrintLine("BlackPoint %g\n", s.blackPoint);
    stream.PrintLine("WhitePoint %g\n", s.whitePoint);
    stream.PrintLine("PointSmooth %g\n", s.pointSmooth);
    stream.PrintLine("Gamma %g\n", s.gamma);
    stream.PrintLine("RingComplexity %d\n", s.ringComplexity);
    stream.PrintLine("Exponent %g\n", s.exponent);
    stream.PrintLine("FlatQuality %d\n", s.flatQuality);
    stream.PrintLine("Seed %lu\n", static_cast<unsigned long>(s.seed));
    return result;
}

Shader& ShaderNoiseWorley::AssignSameClass(const Shader& other) {
    Shader::AssignSameClass(other);
    settings = static_cast<const ShaderNoiseWorley&>(other).settings;
    Rebuild();
    return *this;
}

bool ShaderNoiseWorley::Equals(const Shader& other) const {
    if (EqualsBase(other) == 0) return false;
    const WorleyNoiseSettings& a = settings;
    const WorleyNoiseSettings& b = static_cast<const ShaderNoiseWorley&>(other).settings;
    return a.type == b.type && a.method == b.method && NearlyEquals(a.color1, b.color1) &&
           NearlyEquals(a.color2, b.color2) && a.size == b.size && a.stretch == b.stretch &&
           a.gamma == b.gamma && a.blackPoint == b.blackPoint && a.whitePoint == b.whitePoint &&
           a.pointSmooth == b.pointSmooth && a.seed == b.seed && a.ringComplexity == b.ringComplexity &&
           a.exponent == b.exponent && a.flatQuality == b.flatQuality;
}

std::unique_ptr<Shader> ShaderNoiseWorley::Clone() const {
    return std::make_unique<ShaderNoiseWorley>(*this);
}

void ShaderNoiseWorley::ResetToDefaults() {
    kind = kKindNoiseWorley;
    settings = DefaultSettings();
    Rebuild();
}

bool ShaderNoiseWorley::HasTransparency() const {
    return settings.color1.alpha < 1.0f || settings.color2.alpha < 1.0f;
}

void ShaderNoiseWorley::SetSettings(const WorleyNoiseSettings& value) {
    settings = value;
    Rebuild();
}

void ShaderNoiseWorley::Rebuild() {
    // A size of 0 makes the cell infinitely large: every point then lies in one cell near
    // the origin and the texture is flat, which the generator handles without dividing
    // by zero in integer arithmetic.
    noise.Configure(settings.type, settings.method, static_cast<float>(1.0 / settings.size),
                    static_cast<int32_t>(settings.seed), RingsSetting(settings.ringComplexity),
                    static_cast<float>(settings.exponent), settings.flatQuality);
    if (settings.gamma != 0.0) BuildGammaCurve(settings.gamma, gammaCurve);
}

FloatColor& ShaderNoiseWorley::Evaluate(FloatColor& out, bool alphaMode, double uMin, double vMin, double,
                                        double, double, bool) {
    const NoisePoint p = StretchedNoisePoint(uMin, vMin, settings.stretch);
    double point[3] = {p.x, p.y, 0.0};
    double n = noise.Evaluate(point);
    const NoiseShaping shaping{settings.blackPoint, settings.whitePoint, settings.pointSmooth, settings.gamma,
                               gammaCurve};
    n = ShapeNoiseValue(n, shaping);
    FloatColor colour;
    settings.color1Premultiplied.Lerp(colour, settings.color2Premultiplied, n);
    return NoiseShaderOutput(out, colour, alphaMode);
}
