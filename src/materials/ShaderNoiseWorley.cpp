/*
 * Keeps the parameters of a two-colour cellular texture and turns them into colours, stored text
 * and editor rows. Parameter changes, whether from a stored command, a preset, the editor or a
 * reset, end in Rebuild, which configures the noise generator and the gamma curve that Evaluate
 * then reads. A sample runs from (u, v) through stretching, the generator and the shaping to a
 * blend of the premultiplied colours. The command table and the preset list are shared by the
 * shaders of this class, and the constructor prepares both. The editor works on rows, which
 * ApplyEditorValues reads back into a settings record.
 */
#include "materials/ShaderNoiseWorley.h"

#include "materials/DravShaderParam.h"
#include "materials/internal/NoiseEditor.h"
#include "materials/internal/RecordKeys.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// A function-local static, so the table is built at the first call and is ready even when a shader
// is constructed during static initialisation.
NameTable& WorleyCommands() {
    static NameTable table(97);
    return table;
}

// The order is that of the type codes, which start at 1: index 0 is code 1, index 3 is code 4.
// WriteBody and the "Type" command share this array, so changing a word changes both what is
// written and what is recognised.
constexpr const char* kTypeWords[] = {"Soft", "Hard", "Rings", "Flat"};
// Ordered by method code like the type words. The spelling "Minkovsky" is part of the stored
// format, and a corrected spelling would no longer match shaders already saved.
constexpr const char* kMethodWords[] = {"Euclidean", "Manhattan", "Chebyshev", "Minkovsky"};

// The part of a preset that differs from one row to the next, as plain literals so that the table
// can be constexpr. Stretch, smoothing and flat quality are absent and come from DefaultSettings.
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

// The position here is the preset's menu number minus 1, so reordering the rows reorders the menu.
// Type and method are codes: "Trippy Squares" with 3, 3 is "Rings" measured by "Chebyshev".
// "Starry Night" uses method 4 with exponent 2, a Minkowski exponent of 2 / 20 + 0.3 = 0.4.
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

// The starting record of a new shader and the base of the presets. The colours go through their
// setters to fill the premultiplied copies too; the name stays empty. A field added to the record
// needs its default here, otherwise it starts as zero.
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

// Starts each preset from the defaults, so that fields the row lacks hold usable values: stretch
// 1, smoothing 0, flat quality 1.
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

// Tells the shared command readers how to reach this shader's record. Set goes through
// SetSettings, so a value stored by way of it also reconfigures the generator.
struct WorleyRecord {
    using ShaderType = ShaderNoiseWorley;
    using RecordType = WorleyNoiseSettings;
    static const RecordType& Get(const ShaderType& shader) { return shader.Settings(); }
    static void Set(ShaderType& shader, const RecordType& record) { shader.SetSettings(record); }
};

// The field is a template argument, which gives every parameter a handler of its own without a
// hand-written function for each.
template <double WorleyNoiseSettings::*Field>
constexpr CommandHandler kReadDouble = materials::detail::ReadRecordDouble<WorleyRecord, Field>;

template <int32_t WorleyNoiseSettings::*Field>
constexpr CommandHandler kReadInt = materials::detail::ReadRecordInt<WorleyRecord, Field>;

// Ring complexity is stored as any integer; as a float it must stay a number the
// generator can truncate (it cuts the octave count itself).
float RingsSetting(int32_t ringComplexity) {
    // The limit applies to the generator's copy alone. The settings keep the integer as it was
    // read, so WriteBody writes an oversized value back unchanged.
    return static_cast<float>(
        std::clamp(ringComplexity, -PerlinNoise::kMaxOctaves, PerlinNoise::kMaxOctaves));
}

}  // namespace

// Sets the straight and the premultiplied colour together. Evaluate blends the premultiplied one
// while WriteBody, Equals and HasTransparency read the straight one, so assigning color1 directly
// would leave the picture and the stored values disagreeing.
void WorleyNoiseSettings::SetColor1(const FloatColor& color) {
    materials::detail::SetColorPair(color1, color1Premultiplied, color);
}

void WorleyNoiseSettings::SetColor2(const FloatColor& color) {
    materials::detail::SetColorPair(color2, color2Premultiplied, color);
}

// Copies do not pass through here, but a copy needs an existing shader, whose construction has
// already registered the commands and filled the presets.
ShaderNoiseWorley::ShaderNoiseWorley() {
    ResetToDefaults();
    RegisterCommands();
    Presets();
}

const GrowArray<WorleyNoiseSettings>& ShaderNoiseWorley::Presets() {
    return materials::detail::PresetsFilledOnce<WorleyNoiseSettings, AppendPresets>();
}

void ShaderNoiseWorley::RegisterCommands() {
    // The table belongs to the class and not to the object, so the first construction fills it and
    // later ones return at once.
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterBaseCommands();
    using namespace materials::detail;
    // The keywords from here on must match those WriteBody prints, or a saved parameter would not
    // be found again on reading.
    RegisterCommand("Type", ReadRecordWord<WorleyRecord, &WorleyNoiseSettings::type, kTypeWords>);
    RegisterCommand("Method", ReadRecordWord<WorleyRecord, &WorleyNoiseSettings::method, kMethodWords>);
    // Colours are handed over with their setter as well as their field, because a plain write to
    // the field would miss the premultiplied copy.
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

// Writes the base part first and returns its result. Just the straight colours are stored, since
// the premultiplied ones follow from them. The %g format keeps six significant digits: a size of
// 12.3456789 is written as 12.3457.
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
    // The cast makes the argument match %lu whatever type uint32_t is on the platform.
    stream.PrintLine("Seed %lu\n", static_cast<unsigned long>(s.seed));
    return result;
}

// Takes over the other shader's settings and builds the generator and curve anew from them, where
// the copy constructor copies them as built. The cast requires other to be a ShaderNoiseWorley.
Shader& ShaderNoiseWorley::AssignSameClass(const Shader& other) {
    Shader::AssignSameClass(other);
    settings = static_cast<const ShaderNoiseWorley&>(other).settings;
    Rebuild();
    return *this;
}

// Colours are compared with a tolerance, the numbers exactly. The preset name is left out, so a
// shader set to the "Cellular" preset equals a default one if their base parts agree. A new
// parameter must be added here to count as a difference.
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

// Sets the kind as well as the parameters, so the constructor relies on this call for both.
void ShaderNoiseWorley::ResetToDefaults() {
    kind = kKindNoiseWorley;
    settings = DefaultSettings();
    Rebuild();
}

// Testing the two ends is enough: a blend of two alphas of 1 is 1 for whatever noise value.
bool ShaderNoiseWorley::HasTransparency() const {
    return settings.color1.alpha < 1.0f || settings.color2.alpha < 1.0f;
}

void ShaderNoiseWorley::SetSettings(const WorleyNoiseSettings& value) {
    settings = value;
    Rebuild();
}

// The generator takes the cell size, the reciprocal of the stored size: 5 gives cells 0.2 wide,
// five per unit of u. The seed is reinterpreted as signed, so 4294967295 becomes -1.
void ShaderNoiseWorley::Rebuild() {
    // A size of 0 makes the cell infinitely large: every point then lies in one cell near
    // the origin and the texture is flat, which the generator handles without dividing
    // by zero in integer arithmetic.
    noise.Configure(settings.type, settings.method, static_cast<float>(1.0 / settings.size),
                    static_cast<int32_t>(settings.seed), RingsSetting(settings.ringComplexity),
                    static_cast<float>(settings.exponent), settings.flatQuality);
    // With gamma 0 the curve is not rebuilt and keeps its earlier contents, so it is meaningful
    // only together with a gamma other than 0.
    if (settings.gamma != 0.0) BuildGammaCurve(settings.gamma, gammaCurve);
}

// Noise 0 gives colour 1 and noise 1 colour 2. Blending premultiplied colours keeps a transparent
// one from tinting the mix: halfway from opaque red to a colour of alpha 0 is (0.5, 0, 0, 0.5),
// still pure red at half cover.
FloatColor& ShaderNoiseWorley::Evaluate(FloatColor& out, bool alphaMode, double uMin, double vMin, double,
                                        double, double, bool) {
    const NoisePoint p = StretchedNoisePoint(uMin, vMin, settings.stretch);
    // The generator works in three dimensions; the texture is its slice at z = 0.
    double point[3] = {p.x, p.y, 0.0};
    double n = noise.Evaluate(point);
    const NoiseShaping shaping{settings.blackPoint, settings.whitePoint, settings.pointSmooth, settings.gamma,
                               gammaCurve};
    n = ShapeNoiseValue(n, shaping);
    FloatColor colour;
    settings.color1Premultiplied.Lerp(colour, settings.color2Premultiplied, n);
    return NoiseShaderOutput(out, colour, alphaMode);
}

// ---- The editor -------------------------------------------------------------------------------

// The editor's rows, in the order `ApplyEditorValues` reads them.
namespace {
// The values double as indices into the row list, so kRowCount has to stay last: it sizes that
// list in RunEditor. A new row also needs an object there, since the rows are used without a null
// check when a preset is shown.
enum WorleyRow : size_t {
    kRowPresets, kRowDivider1, kRowType, kRowMethod, kRowColor1, kRowOpacity1, kRowColor2, kRowOpacity2,
    kRowDivider2, kRowSize, kRowPoints, kRowSmoothing, kRowGamma, kRowStretch, kRowDivider3, kRowRings,
    kRowStarry, kRowFlat, kRowDivider4, kRowSeed, kRowCount
};

// A row listed here also needs a case in SliderValue, or it would open at 0, and a line in
// ApplyEditorValues, or moving it would change nothing. The black and white points are missing
// because they share one double slider.
constexpr materials::detail::NoiseSliderSpec kSliders[] = {
    {kRowOpacity1, "Color 1 Opacity", 0, 1, 2, "Sets the opacity level for this color."},
    {kRowOpacity2, "Color 2 Opacity", 0, 1, 2, ""},
    {kRowSize, "Size", 0.1, 200, 1, "Makes the Noise pattern larger or smaller"},
    {kRowSmoothing, "Smoothing", 0, 1, 1, "Sets the smoothing amount used between the black and white points"},
    {kRowGamma, "Gamma", -1, 1, 2, "Pushes the smooth mix more toward Color 1 or Color 2"},
    {kRowStretch, "Stretch", -100, 100, 1, "Pulls the noise in a horizontal or vertical direction"},
    {kRowRings, "Ring Complexity", 1, 20, 0, "Sets the complexity of the Rings Noise Type"},
    {kRowStarry, "Starry Size", 0, 10, 1, "Sets the size of the Starry Noise Type"},
    {kRowFlat, "Flat Cell Quality (Slow)", 1, 5, 0, "Sets the anti-aliasing for the Flat Cells"},
    {kRowSeed, "Random Seed", 1, 100, 0, "Creates variations on the same settings"},
};

struct MenuSpec {
    WorleyRow row;
    const char* label;
    const char* items[4];
    const char* tip;
};
// Items stand in code order, as RunEditor gives item i the value i + 1. The labels differ from the
// stored words: "Squarish 1" is code 2, stored as "Manhattan", and "Starry" is code 4, stored as
// "Minkovsky".
constexpr MenuSpec kMenus[] = {
    {kRowType, "Noise Type", {"Soft Cells", "Hard Cells", "Ring Cells", "Flat Cells"}, "Select the noise type"},
    {kRowMethod, "Noise Method", {"Circular", "Squarish 1", "Squarish 2", "Starry"}, "Select the noise method"},
};
}  // namespace

// The editor helpers shared by the noise shaders.
using namespace materials::detail;

static double SliderValue(const WorleyNoiseSettings& s, size_t row) {
    switch (row) {
        case kRowOpacity1: return s.color1.alpha;
        case kRowOpacity2: return s.color2.alpha;
        case kRowSize: return s.size;
        case kRowSmoothing: return s.pointSmooth;
        case kRowGamma: return s.gamma;
        case kRowStretch: return s.stretch;
        case kRowRings: return s.ringComplexity;
        case kRowStarry: return s.exponent;
        case kRowFlat: return s.flatQuality;
        case kRowSeed: return double(s.seed);
        default: return 0.0;
    }
}

// Writes the settings into the rows' value fields.
static void SettingsToRows(const WorleyNoiseSettings& s, std::span<DravShaderParam* const> rows) {
    if (auto* menu = RowAt<DravShaderParamMenu>(rows, kRowType)) menu->selectedValue = s.type;
    if (auto* menu = RowAt<DravShaderParamMenu>(rows, kRowMethod)) menu->selectedValue = s.method;
    // Colour rows take red, green and blue only; the alpha travels through the opacity sliders
    // below.
    for (auto [row, c] : {std::pair{kRowColor1, s.color1}, std::pair{kRowColor2, s.color2}})
        if (auto* r = RowAt<DravShaderParamColor>(rows, row)) r->red = c.red, r->green = c.green, r->blue = c.blue;
    for (const materials::detail::NoiseSliderSpec& spec : kSliders)
        if (auto* r = RowAt<DravShaderParamSlider>(rows, spec.row)) r->value = SliderValue(s, spec.row);
    if (auto* r = RowAt<DravShaderParamDoubleSlider>(rows, kRowPoints))
        r->firstValue = s.blackPoint, r->secondValue = s.whitePoint;
}

// A chosen preset is first written into the rows, and then the rows are read as usual, so presets
// and hand edits share one path. The name is not among the rows, so the shader keeps its own name
// after a preset is applied.
void ShaderNoiseWorley::ApplyEditorValues(std::span<DravShaderParam* const> rows) {
    const int32_t preset = TakePresetChoice(rows, kRowPresets);
    const GrowArray<WorleyNoiseSettings>& list = Presets();
    // Choices count from 1: choice 2 takes list[1], "Spots". Numbers outside the list leave the
    // rows as they are.
    if (preset >= 1 && preset <= list.Count()) {
        SettingsToRows(list[preset - 1], rows);
        for (DravShaderParam* row : rows) row->ShowValue();
    }
    // Edits a copy, so a missing row keeps its present value and the generator is rebuilt once at
    // the end, not per field.
    WorleyNoiseSettings s = settings;
    auto menu = [&](size_t row, int32_t fallback) {
        const auto* r = RowAt<DravShaderParamMenu>(rows, row);
        // Codes start at 1, so a selection of 0 or less counts as none and keeps the present code.
        return r != nullptr && r->selectedValue > 0 ? r->selectedValue : fallback;
    };
    auto value = [&](size_t row, double fallback) { return SliderRowValue(rows, row, fallback); };
    s.type = menu(kRowType, s.type);
    s.method = menu(kRowMethod, s.method);
    s.SetColor1(ColourRowValue(rows, kRowColor1, kRowOpacity1, s.color1));
    s.SetColor2(ColourRowValue(rows, kRowColor2, kRowOpacity2, s.color2));
    s.size = value(kRowSize, s.size);
    if (const auto* r = RowAt<DravShaderParamDoubleSlider>(rows, kRowPoints))
        s.blackPoint = r->firstValue, s.whitePoint = r->secondValue;
    s.pointSmooth = value(kRowSmoothing, s.pointSmooth);
    s.gamma = value(kRowGamma, s.gamma);
    s.stretch = value(kRowStretch, s.stretch);
    // Rounds to the nearest integer, where a bare cast would cut: 4.6 becomes 5, not 4.
    s.ringComplexity = int32_t(std::lround(value(kRowRings, s.ringComplexity)));
    s.exponent = value(kRowStarry, s.exponent);
    s.flatQuality = int32_t(std::lround(value(kRowFlat, s.flatQuality)));
    // Converting a negative double to an unsigned integer is undefined, hence the floor at 0. A
    // fraction is cut: 50.9 gives seed 50.
    s.seed = uint32_t(std::max(0.0, value(kRowSeed, double(s.seed))));
    SetSettings(s);
}

// Builds the rows, fills them from the current settings and hands them to the shared editor, whose
// result is returned.
bool ShaderNoiseWorley::RunEditor(qvWindow* parent, int32_t which, int32_t, bool) {
    NoiseEditorRows owned(kRowCount);
    std::vector<std::string> names;
    // Names are added in list order, which is what lets ApplyEditorValues turn a menu choice back
    // into a list index.
    for (int32_t i = 0; i < Presets().Count(); ++i) names.emplace_back(Presets()[i].name.View());
    const NoiseEditorLayout layout{kRowPresets, kRowColor1, kRowColor2, kRowSize, kRowPoints,
                                   "Select the pattern colors.\rNoise varies between two colors and two\rlevels of "
                                   "opacity."};
    AddSharedNoiseRows(owned, layout, names, kSliders);
    for (WorleyRow row : {kRowDivider1, kRowDivider2, kRowDivider3, kRowDivider4})
        owned[row] = std::make_unique<DravShaderParamDivider>();
    for (const MenuSpec& spec : kMenus) {
        auto menu = std::make_unique<DravShaderParamMenu>();
        menu->SetLabel(spec.label);
        for (int32_t i = 0; i < 4; ++i) menu->AddItem(spec.items[i], i + 1);
        menu->toolTip.AssignCString(spec.tip);
        owned[spec.row] = std::move(menu);
    }

    std::vector<DravShaderParam*> rows;
    // These pointers are borrowed; owned is declared first and outlives them. They are collected
    // after the last slot is assigned, as replacing a row later would leave a dangling pointer.
    for (const auto& row : owned) rows.push_back(row.get());
    SettingsToRows(settings, rows);
    // Static, so the two values outlast the call and are common to the editors of all shaders of
    // this class.
    static int32_t left = -10000, top = -10000;
    return RunShaderRowsEditor(*this, "Cellular Noise Editor", 485, 660, rows, parent, which, left, top);
}
