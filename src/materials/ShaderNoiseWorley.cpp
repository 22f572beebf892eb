#include "materials/ShaderNoiseWorley.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

NameTable& WorleyCommands() {
    static NameTable table(97);
    return table;
}

constexpr const char* kTypeWords[] = {"Soft", "Hard", "Rings", "Flat"};
constexpr const char* kMethodWords[] = {"Euclidean", "Manhattan", "Chebyshev", "Minkovsky"};

// The stored word of a 1-based code; any code outside the list writes the first word.
const char* WordOf(const char* const (&words)[4], int32_t code) {
    return code >= 1 && code <= 4 ? words[code - 1] : words[0];
}

// The 1-based code of a stored word; any other word reads as 1.
int32_t CodeOf(const char* const (&words)[4], const char* word) {
    for (int32_t i = 0; i < 4; ++i) {
        if (std::strcmp(words[i], word) == 0) return i + 1;
    }
    return 1;
}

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

GrowArray<WorleyNoiseSettings>& PresetList() {
    static GrowArray<WorleyNoiseSettings> presets;
    return presets;
}

void FillPresets() {
    GrowArray<WorleyNoiseSettings>& presets = PresetList();
    if (presets.Count() > 0) return;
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

template <double WorleyNoiseSettings::*Field>
int ReadSettingDouble(CommandIO& stream, CommandEnabler& object) {
    auto& shader = static_cast<ShaderNoiseWorley&>(object);
    WorleyNoiseSettings s = shader.Settings();
    if (stream.ReadDouble(&(s.*Field)) != kCommandOk) return kCommandFailed;
    shader.SetSettings(s);
    return kCommandOk;
}

template <int32_t WorleyNoiseSettings::*Field>
int ReadSettingInt(CommandIO& stream, CommandEnabler& object) {
    auto& shader = static_cast<ShaderNoiseWorley&>(object);
    WorleyNoiseSettings s = shader.Settings();
    if (stream.ReadSwitch(&(s.*Field)) != kCommandOk) return kCommandFailed;
    shader.SetSettings(s);
    return kCommandOk;
}

template <int32_t WorleyNoiseSettings::*Field, const char* const (&Words)[4]>
int ReadSettingWord(CommandIO& stream, CommandEnabler& object) {
    char word[CommandIO::kTokenSize];
    if (stream.NextToken(word, sizeof word) != kCommandOk) return kCommandFailed;
    auto& shader = static_cast<ShaderNoiseWorley&>(object);
    WorleyNoiseSettings s = shader.Settings();
    s.*Field = CodeOf(Words, word);
    shader.SetSettings(s);
    return kCommandOk;
}

template <bool Second>
int ReadColorKey(CommandIO& stream, CommandEnabler& object) {
    auto& shader = static_cast<ShaderNoiseWorley&>(object);
    WorleyNoiseSettings s = shader.Settings();
    const FloatColor& old = Second ? s.color2 : s.color1;
    float rgba[4] = {old.red, old.green, old.blue, old.alpha};
    if (stream.ReadColor(rgba, 4) != kCommandOk) return kCommandFailed;
    const FloatColor color{rgba[0], rgba[1], rgba[2], rgba[3]};
    if (Second)
        s.SetColor2(color);
    else
        s.SetColor1(color);
    shader.SetSettings(s);
    return kCommandOk;
}

// Ring complexity is stored as any integer; as a float it must stay a number the
// generator can truncate (it cuts the octave count itself).
float RingsSetting(int32_t ringComplexity) {
    return static_cast<float>(
        std::clamp(ringComplexity, -PerlinNoise::kMaxOctaves, PerlinNoise::kMaxOctaves));
}

}  // namespace

void WorleyNoiseSettings::SetColor1(const FloatColor& color) {
    color1 = color;
    color1Premultiplied = color;
    color1Premultiplied.Premultiply();
}

void WorleyNoiseSettings::SetColor2(const FloatColor& color) {
    color2 = color;
    color2Premultiplied = color;
    color2Premultiplied.Premultiply();
}

ShaderNoiseWorley::ShaderNoiseWorley() {
    ResetToDefaults();
    RegisterCommands();
    FillPresets();
}

ShaderNoiseWorley::ShaderNoiseWorley(const ShaderNoiseWorley& other)
    : Shader(other), noise(other.noise), settings(other.settings) {
    std::copy(std::begin(other.gammaCurve), std::end(other.gammaCurve), gammaCurve);
}

const GrowArray<WorleyNoiseSettings>& ShaderNoiseWorley::Presets() {
    FillPresets();
    return PresetList();
}

void ShaderNoiseWorley::RegisterCommands() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterBaseCommands();
    RegisterCommand("Type", ReadSettingWord<&WorleyNoiseSettings::type, kTypeWords>);
    RegisterCommand("Method", ReadSettingWord<&WorleyNoiseSettings::method, kMethodWords>);
    RegisterCommand("Color1", ReadColorKey<false>);
    RegisterCommand("Color2", ReadColorKey<true>);
    RegisterCommand("Size", ReadSettingDouble<&WorleyNoiseSettings::size>);
    RegisterCommand("Stretch", ReadSettingDouble<&WorleyNoiseSettings::stretch>);
    RegisterCommand("Gamma", ReadSettingDouble<&WorleyNoiseSettings::gamma>);
    RegisterCommand("BlackPoint", ReadSettingDouble<&WorleyNoiseSettings::blackPoint>);
    RegisterCommand("WhitePoint", ReadSettingDouble<&WorleyNoiseSettings::whitePoint>);
    RegisterCommand("Exponent", ReadSettingDouble<&WorleyNoiseSettings::exponent>);
    RegisterCommand("RingComplexity", ReadSettingInt<&WorleyNoiseSettings::ringComplexity>);
    RegisterCommand("FlatQuality", ReadSettingInt<&WorleyNoiseSettings::flatQuality>);
    RegisterCommand("PointSmooth", [](CommandIO& stream, CommandEnabler& object) {
        char token[CommandIO::kTokenSize];
        if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
        auto& shader = static_cast<ShaderNoiseWorley&>(object);
        WorleyNoiseSettings s = shader.Settings();
        s.pointSmooth = PointSmoothFromToken(token);
        shader.SetSettings(s);
        return kCommandOk;
    });
    RegisterCommand("Seed", [](CommandIO& stream, CommandEnabler& object) {
        auto& shader = static_cast<ShaderNoiseWorley&>(object);
        WorleyNoiseSettings s = shader.Settings();
        if (stream.ReadUnsignedLong(&s.seed) != kCommandOk) return kCommandFailed;
        shader.SetSettings(s);
        return kCommandOk;
    });
}

NameTable* ShaderNoiseWorley::CommandTable() const { return &WorleyCommands(); }

int ShaderNoiseWorley::WriteBody(CommandIO& stream) {
    const int result = Shader::WriteBody(stream);
    const WorleyNoiseSettings& s = settings;
    stream.PrintLine("Type \"%s\"\n", WordOf(kTypeWords, s.type));
    stream.PrintLine("Method \"%s\"\n", WordOf(kMethodWords, s.method));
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
    const double s = settings.stretch;
    double point[3] = {0.0, 0.0, 0.0};
    if (s > 0.0) {
        point[0] = static_cast<float>(uMin);
        point[1] = static_cast<float>(vMin / s);
    } else if (s < 0.0) {
        point[0] = static_cast<float>(uMin / s);
        point[1] = static_cast<float>(vMin);
    } else {
        point[0] = static_cast<float>(uMin);
        point[1] = static_cast<float>(vMin);
    }
    double n = noise.Evaluate(point);
    const NoiseShaping shaping{settings.blackPoint, settings.whitePoint, settings.pointSmooth, settings.gamma,
                               gammaCurve};
    n = ShapeNoiseValue(n, shaping);
    FloatColor colour;
    settings.color1Premultiplied.Lerp(colour, settings.color2Premultiplied, n);
    return NoiseShaderOutput(out, colour, alphaMode);
}
