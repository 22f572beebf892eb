/*
 * Colours a surface by blending two colours with a noise value, either directly or, for the marble
 * type, along stripes that the noise bends. The settings are the single source: loading,
 * assigning, resetting and editing each replace them and then call Rebuild, which prepares the
 * generator and gamma curve that Evaluate reads. Colours are kept in pairs, plain for files and
 * the editor and premultiplied for blending. The editor copies settings into rows, and
 * ApplyEditorValues carries the rows back, with a detour through the rows when a preset is chosen.
 */
#include "materials/ShaderNoisePerlin.h"

#include "materials/DravShaderParam.h"
#include "materials/internal/NoiseEditor.h"
#include "materials/internal/RecordKeys.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

NameTable& PerlinCommands() {
    static NameTable table(97);
    return table;
}

// In code order: an unknown code writes "Cloud", an unknown word reads as "Cloud".
constexpr const char* kTypeWords[] = {"Cloud", "Marble", "Lava"};
// Ties each code to the place of its word: kMarble is 2 and "Marble" is the second word.
// Reordering either alone would make files load as another type.
static_assert(PerlinNoiseSettings::kCloud == 1 && PerlinNoiseSettings::kMarble == 2 &&
              PerlinNoiseSettings::kLava == 3);

// Complexity is stored as any double; truncating one beyond the int range is undefined,
// and octaves beyond the generator's cap add nothing but time.
int32_t OctavesFromComplexity(double complexity) {
    // The negated test sends NaN to 0 octaves together with zero and negative values.
    if (!(complexity > 0.0)) return 0;
    // The cap is applied before the cast, so the cast stays in range. Fractions are dropped: a
    // complexity of 0.9 gives 0 octaves.
    return static_cast<int32_t>(std::min(complexity, static_cast<double>(ShaderNoisePerlin::kMaxComplexity)));
}

// Holds just what differs between presets; persistence, smoothing and colours come from
// DefaultSettings. The rows below are filled by position, so the field order must match them.
struct PresetRow {
    const char* name;
    int32_t type;
    double size;
    double complexity;
    double stretch;
    double gamma;
    double blackPoint;
    double whitePoint;
    double narrow;
    double numStripes;
    uint32_t seed;
};

constexpr int32_t kCloud = PerlinNoiseSettings::kCloud;
constexpr int32_t kMarble = PerlinNoiseSettings::kMarble;
constexpr int32_t kLava = PerlinNoiseSettings::kLava;

// The order is that of the preset menu, where choice 1 is the first row. The black point may lie
// above the white point, as in "Scratches" with 0.77 and 0.63, so do not assume they are sorted.
constexpr PresetRow kPresetRows[] = {
    {"Anxiety", kCloud, 19, 5, 6.7, 0, 0.49, 0.51, 1, 5, 52},
    {"Camo", kCloud, 6.8, 1, 1, 0, 0.52, 0.53, 1, 5, 57},
    {"Cloud Cover", kCloud, 5, 5, 1, 0, 0, 1, 1, 5, 50},
    {"Clouds", kCloud, 5, 5, 1, 0, 0.49, 0.76, 1, 5, 50},
    {"Clouds-Sparse", kCloud, 5, 5, 1, 0, 0.58, 0.76, 1, 5, 72},
    {"Dense Brushing", kCloud, 16.8, 6, 21.1, 0.23, 0, 1, 1, 5, 50},
    {"Drips", kLava, 25.7, 1, 13.3, 0, 0.67, 0.71, 1, 5, 47},
    {"Erosion", kCloud, 5, 5, 1, 0, 0.49, 0.51, 1, 5, 50},
    {"Flames", kMarble, 14.5, 1, 0, 0.7, 0, 1, 1, 3, 49},
    {"Fluffy", kLava, 5, 5, 1, 0, 0, 1, 1, 5, 50},
    {"Grainy", kCloud, 92.5, 1, 1, 0, 0.37, 0.71, 1, 5, 48},
    {"Marble Veins", kLava, 6.3, 2, -4.4, 0.56, 0.33, 0.63, 1, 5, 62},
    {"Random Dots", kLava, 16.8, 1, 0, 0, 0.67, 0.71, 1, 5, 50},
    {"Scratches", kCloud, 68.1, 4, -22.2, 0.39, 0.77, 0.63, 1, 5, 54},
    {"Sparse Speckles", kCloud, 53.4, 5, 1.1, -0.32, 1, 0.75, 1, 5, 50},
    {"Speckles", kCloud, 118.9, 5, 1.1, 0.03, 1, 0.61, 1, 5, 50},
    {"Streaks-Smooth", kCloud, 5.7, 5, 100, 0.18, 0, 1, 1, 5, 50},
    {"Streaks-Sparse", kCloud, 16.8, 6, 21.1, 0.69, 0.31, 0.38, 1, 5, 38},
    {"Torn", kMarble, 4.1, 5, 1, 0, 0.52, 0.85, 0.64, 10, 50},
    {"Torn Frosting", kMarble, 5, 5, 1, 0, 0, 1, 1, 5, 50},
};

PerlinNoiseSettings DefaultSettings() {
    PerlinNoiseSettings s{};
    s.type = kCloud;
    // Set through the setters so that the premultiplied copies are filled too.
    s.SetColor1({0.0f, 0.0f, 0.0f, 1.0f});
    s.SetColor2({1.0f, 1.0f, 1.0f, 1.0f});
    s.size = 5.0;
    s.complexity = 5.0;
    s.stretch = 1.0;
    s.persistence = 0.5;
    s.gamma = 0.0;
    s.blackPoint = 0.0;
    s.whitePoint = 1.0;
    s.pointSmooth = 0.0;
    s.narrow = 1.0;
    s.numStripes = 5.0;
    s.seed = 50;
    return s;
}

void AppendPresets(GrowArray<PerlinNoiseSettings>& presets) {
    for (const PresetRow& row : kPresetRows) {
        // Starting from the defaults gives fields without a column a defined value, such as
        // persistence 0.5.
        PerlinNoiseSettings s = DefaultSettings();
        s.name.AssignCString(row.name);
        s.type = row.type;
        s.size = row.size;
        s.complexity = row.complexity;
        s.stretch = row.stretch;
        s.gamma = row.gamma;
        s.blackPoint = row.blackPoint;
        s.whitePoint = row.whitePoint;
        s.narrow = row.narrow;
        s.numStripes = row.numStripes;
        s.seed = row.seed;
        // Matched by name: renaming the row would leave this preset black and white.
        if (std::strcmp(row.name, "Flames") == 0) {
            s.SetColor1({0.72549f, 0.0f, 0.05098f, 1.0f});
            s.SetColor2({0.976471f, 0.901961f, 0.0f, 1.0f});
        }
        presets.Append(s);
    }
}

// Gives the shared command readers access to the settings. Set goes through SetSettings, so a
// value stored this way also rebuilds the noise.
struct PerlinRecord {
    using ShaderType = ShaderNoisePerlin;
    using RecordType = PerlinNoiseSettings;
    static const RecordType& Get(const ShaderType& shader) { return shader.Settings(); }
    static void Set(ShaderType& shader, const RecordType& record) { shader.SetSettings(record); }
};

// One handler per double field, with the field chosen at compile time through a member pointer.
template <double PerlinNoiseSettings::*Field>
constexpr CommandHandler kReadDouble = materials::detail::ReadRecordDouble<PerlinRecord, Field>;

}  // namespace

// Updates both forms of the colour. Evaluate blends the premultiplied one, so assigning color1
// alone would not change the picture.
void PerlinNoiseSettings::SetColor1(const FloatColor& color) {
    materials::detail::SetColorPair(color1, color1Premultiplied, color);
}

void PerlinNoiseSettings::SetColor2(const FloatColor& color) {
    materials::detail::SetColorPair(color2, color2Premultiplied, color);
}

ShaderNoisePerlin::ShaderNoisePerlin() {
    // Comes first so that settings, generator and kind are valid as soon as the object exists.
    ResetToDefaults();
    RegisterCommands();
    Presets();
}

// One list serves all shaders of this class. The reference stays usable between calls, and preset
// numbers index it minus one.
const GrowArray<PerlinNoiseSettings>& ShaderNoisePerlin::Presets() {
    return materials::detail::PresetsFilledOnce<PerlinNoiseSettings, AppendPresets>();
}

void ShaderNoisePerlin::RegisterCommands() {
    static bool registered = false;
    if (registered) return;
    // The command table is shared by the class, so later objects skip the registration.
    registered = true;
    RegisterBaseCommands();
    using namespace materials::detail;
    // The command words here must match those WriteBody prints, or saved values would not be read
    // back.
    RegisterCommand("Type", ReadRecordWord<PerlinRecord, &PerlinNoiseSettings::type, kTypeWords>);
    // The reader is given the setter as well as the field, which keeps the premultiplied copy in
    // step.
    RegisterCommand("Color1", ReadRecordColor<PerlinRecord, &PerlinNoiseSettings::color1,
                                              &PerlinNoiseSettings::SetColor1>);
    RegisterCommand("Color2", ReadRecordColor<PerlinRecord, &PerlinNoiseSettings::color2,
                                              &PerlinNoiseSettings::SetColor2>);
    RegisterCommand("Size", kReadDouble<&PerlinNoiseSettings::size>);
    RegisterCommand("Complexity", kReadDouble<&PerlinNoiseSettings::complexity>);
    RegisterCommand("Stretch", kReadDouble<&PerlinNoiseSettings::stretch>);
    RegisterCommand("Persistence", kReadDouble<&PerlinNoiseSettings::persistence>);
    RegisterCommand("Narrow", kReadDouble<&PerlinNoiseSettings::narrow>);
    RegisterCommand("Gamma", kReadDouble<&PerlinNoiseSettings::gamma>);
    RegisterCommand("BlackPoint", kReadDouble<&PerlinNoiseSettings::blackPoint>);
    RegisterCommand("WhitePoint", kReadDouble<&PerlinNoiseSettings::whitePoint>);
    RegisterCommand("NumStripes", kReadDouble<&PerlinNoiseSettings::numStripes>);
    RegisterCommand("PointSmooth",
                    ReadRecordToken<PerlinRecord, &PerlinNoiseSettings::pointSmooth, PointSmoothFromToken>);
    RegisterCommand("Seed", ReadRecordUnsigned<PerlinRecord, &PerlinNoiseSettings::seed>);
}

NameTable* ShaderNoisePerlin::CommandTable() const { return &PerlinCommands(); }

int ShaderNoisePerlin::WriteBody(CommandIO& stream) {
    const int result = Shader::WriteBody(stream);
    const PerlinNoiseSettings& s = settings;
    stream.PrintLine("Type \"%s\"\n", materials::detail::WordOfCode(kTypeWords, s.type));
    // The plain colour is written, as the premultiplied one is derived again on loading. %g keeps
    // six significant digits, so 0.123456789 is saved as 0.123457.
    stream.PrintLine("Color1 %g %g %g %g\n", s.color1.red, s.color1.green, s.color1.blue, s.color1.alpha);
    stream.PrintLine("Color2 %g %g %g %g\n", s.color2.red, s.color2.green, s.color2.blue, s.color2.alpha);
    stream.PrintLine("Size %g\n", s.size);
    stream.PrintLine("Complexity %g\n", s.complexity);
    stream.PrintLine("Persistence %g\n", s.persistence);
    stream.PrintLine("Stretch %g\n", s.stretch);
    stream.PrintLine("Narrow %g\n", s.narrow);
    stream.PrintLine("BlackPoint %g\n", s.blackPoint);
    stream.PrintLine("WhitePoint %g\n", s.whitePoint);
    stream.PrintLine("PointSmooth %g\n", s.pointSmooth);
    stream.PrintLine("Gamma %g\n", s.gamma);
    stream.PrintLine("NumStripes %g\n", s.numStripes);
    // The cast matches %lu on platforms where uint32_t is not unsigned long.
    stream.PrintLine("Seed %lu\n", static_cast<unsigned long>(s.seed));
    return result;
}

Shader& ShaderNoisePerlin::AssignSameClass(const Shader& other) {
    Shader::AssignSameClass(other);
    settings = static_cast<const ShaderNoisePerlin&>(other).settings;
    // The generator and curve are derived from the settings, so they are made anew rather than
    // copied.
    Rebuild();
    return *this;
}

bool ShaderNoisePerlin::Equals(const Shader& other) const {
    if (EqualsBase(other) == 0) return false;
    const PerlinNoiseSettings& a = settings;
    const PerlinNoiseSettings& b = static_cast<const ShaderNoisePerlin&>(other).settings;
    // Colours are compared with a tolerance, the other numbers exactly. The preset name is not
    // compared, nor are the premultiplied copies, which follow from the colours.
    return a.type == b.type && NearlyEquals(a.color1, b.color1) && NearlyEquals(a.color2, b.color2) &&
           a.size == b.size && a.complexity == b.complexity && a.persistence == b.persistence &&
           a.stretch == b.stretch && a.narrow == b.narrow && a.gamma == b.gamma &&
           a.blackPoint == b.blackPoint && a.whitePoint == b.whitePoint && a.pointSmooth == b.pointSmooth &&
           a.numStripes == b.numStripes && a.seed == b.seed;
}

std::unique_ptr<Shader> ShaderNoisePerlin::Clone() const {
    return std::make_unique<ShaderNoisePerlin>(*this);
}

void ShaderNoisePerlin::ResetToDefaults() {
    kind = kKindNoisePerlin;
    settings = DefaultSettings();
    Rebuild();
}

bool ShaderNoisePerlin::HasTransparency() const {
    // One translucent colour is enough, since the blend can bring it in at some points.
    return settings.color1.alpha < 1.0f || settings.color2.alpha < 1.0f;
}

// ---- The editor ---------------------------------------------------------------------------------

// The editor's rows, in the order `ApplyEditorValues` reads them.
namespace {
// The values index the row vector, and kRowCount gives its size, so it must stay last.
enum PerlinRow : size_t {
    kRowPresets, kRowDivider1, kRowType, kRowColor1, kRowOpacity1, kRowColor2, kRowOpacity2, kRowDivider2,
    kRowSize, kRowComplexity, kRowPoints, kRowSmoothing, kRowGamma, kRowPersistence, kRowStretch, kRowNarrow,
    kRowStripes, kRowSeed, kRowCount
};

// The black and white points have no entry, because they share the double slider at kRowPoints.
constexpr materials::detail::NoiseSliderSpec kSliders[] = {
    {kRowOpacity1, "Color 1 Opacity", 0, 1, 2, "Sets the opacity level for this color."},
    {kRowOpacity2, "Color 2 Opacity", 0, 1, 2, ""},
    {kRowSize, "Size", 0.1, 200, 1, "Makes the Noise pattern larger or smaller"},
    {kRowComplexity, "Complexity", 1, 20, 0, "Makes the Noise smoother or more agitated"},
    {kRowSmoothing, "Smoothing", 0, 1, 1, "Sets the smoothing amount used between the black and white points"},
    {kRowGamma, "Gamma", -1, 1, 2, "Pushes the smooth mix more toward Color 1 or Color 2"},
    {kRowPersistence, "Persistence", 0.1, 0.9, 2, "Sets the amount of internal noise overlap"},
    {kRowStretch, "Stretch", -100, 100, 1, "Pulls the noise in a horizontal or vertical direction"},
    {kRowNarrow, "Marble - Stripe Width", 0.01, 1, 2, "Adds black between the marble layers"},
    {kRowStripes, "Marble - Num Stripes", 1, 100, 0, "Increases the number of marble layers"},
    {kRowSeed, "Random Seed", 1, 100, 0, "Creates variations on the same settings"},
};
}  // namespace

// The editor helpers shared by the noise shaders.
using namespace materials::detail;

// Writes the settings into the rows' value fields.
static void SettingsToRows(const PerlinNoiseSettings& s, std::span<DravShaderParam* const> rows) {
    if (auto* menu = RowAt<DravShaderParamMenu>(rows, kRowType)) menu->selectedValue = s.type;
    auto colour = [&](size_t row, const FloatColor& c) {
        // The colour row takes no alpha; that goes to the opacity slider of the same colour below.
        if (auto* r = RowAt<DravShaderParamColor>(rows, row)) r->red = c.red, r->green = c.green, r->blue = c.blue;
    };
    colour(kRowColor1, s.color1);
    colour(kRowColor2, s.color2);
    auto slider = [&](size_t row, double value) {
        if (auto* r = RowAt<DravShaderParamSlider>(rows, row)) r->value = value;
    };
    slider(kRowOpacity1, s.color1.alpha);
    slider(kRowOpacity2, s.color2.alpha);
    slider(kRowSize, s.size);
    slider(kRowComplexity, s.complexity);
    if (auto* r = RowAt<DravShaderParamDoubleSlider>(rows, kRowPoints))
        r->firstValue = s.blackPoint, r->secondValue = s.whitePoint;
    slider(kRowSmoothing, s.pointSmooth);
    slider(kRowGamma, s.gamma);
    slider(kRowPersistence, s.persistence);
    slider(kRowStretch, s.stretch);
    slider(kRowNarrow, s.narrow);
    slider(kRowStripes, s.numStripes);
    slider(kRowSeed, double(s.seed));
}

// Works in two passes when a preset was picked: the preset fills the rows, then a second call
// reads them back like values set by hand.
void ShaderNoisePerlin::ApplyEditorValues(std::span<DravShaderParam* const> rows) {
    // The choice must be used up by this call; if the second pass found it again, the recursion
    // would not end.
    const int32_t preset = TakePresetChoice(rows, kRowPresets);
    const GrowArray<PerlinNoiseSettings>& list = Presets();
    if (preset >= 1 && preset <= list.Count()) {
        SettingsToRows(list[preset - 1], rows);
        // Rows are dereferenced without a test here, so the span must hold no null.
        for (DravShaderParam* row : rows) row->ShowValue();
        ApplyEditorValues(rows);
        return;
    }
    // Starts from the current settings, which also serve as fallbacks for rows that yield no
    // value.
    PerlinNoiseSettings s = settings;
    if (auto* r = RowAt<DravShaderParamMenu>(rows, kRowType); r != nullptr && r->selectedValue > 0) s.type = r->selectedValue;
    auto value = [&](size_t row, double fallback) { return SliderRowValue(rows, row, fallback); };
    // Joins the colour row and its opacity slider again, through the setter so that both forms
    // change.
    s.SetColor1(ColourRowValue(rows, kRowColor1, kRowOpacity1, s.color1));
    s.SetColor2(ColourRowValue(rows, kRowColor2, kRowOpacity2, s.color2));
    s.size = value(kRowSize, s.size);
    s.complexity = value(kRowComplexity, s.complexity);
    if (const auto* r = RowAt<DravShaderParamDoubleSlider>(rows, kRowPoints))
        s.blackPoint = r->firstValue, s.whitePoint = r->secondValue;
    s.pointSmooth = value(kRowSmoothing, s.pointSmooth);
    s.gamma = value(kRowGamma, s.gamma);
    s.persistence = value(kRowPersistence, s.persistence);
    s.stretch = value(kRowStretch, s.stretch);
    s.narrow = value(kRowNarrow, s.narrow);
    s.numStripes = value(kRowStripes, s.numStripes);
    // Negative values are raised to 0 first, as converting them to unsigned is undefined.
    // Fractions are cut: 47.9 becomes 47.
    s.seed = uint32_t(std::max(0.0, value(kRowSeed, double(s.seed))));
    settings = s;
    Rebuild();
}

bool ShaderNoisePerlin::RunEditor(qvWindow* parent, int32_t which, int32_t, bool) {
    NoiseEditorRows owned(kRowCount);
    std::vector<std::string> names;
    // Names follow the order of Presets, so a menu choice leads back to the right list entry.
    for (int32_t i = 0; i < Presets().Count(); ++i) names.emplace_back(Presets()[i].name.View());
    const NoiseEditorLayout layout{kRowPresets, kRowColor1, kRowColor2, kRowSize, kRowPoints,
                                   "Select the noise colors.\rCloudy Noise varies between two colors and two\rlevels "
                                   "of opacity."};
    AddSharedNoiseRows(owned, layout, names, kSliders);
    for (PerlinRow row : {kRowDivider1, kRowDivider2}) owned[row] = std::make_unique<DravShaderParamDivider>();
    auto type = std::make_unique<DravShaderParamMenu>();
    type->SetLabel("Noise Type");
    // Each item carries its type code, so the menu order is free: Lava comes second here but has
    // code 3.
    type->AddItem("Cloud", PerlinNoiseSettings::kCloud);
    type->AddItem("Lava", PerlinNoiseSettings::kLava);
    type->AddItem("Marble", PerlinNoiseSettings::kMarble);
    type->toolTip.AssignCString("Select the noise calculation");
    owned[kRowType] = std::move(type);

    std::vector<DravShaderParam*> rows;
    // These are borrowed pointers in enum order; owned must outlive the editor run.
    for (const auto& row : owned) rows.push_back(row.get());
    SettingsToRows(settings, rows);
    // Static, so what the editor stores in them lasts until the next run and is shared by all
    // shaders of this class.
    static int32_t left = -10000, top = -10000;
    return RunShaderRowsEditor(*this, "Cloudy Noise Editor", 485, 620, rows, parent, which, left, top);
}

void ShaderNoisePerlin::SetSettings(const PerlinNoiseSettings& value) {
    settings = value;
    Rebuild();
}

// Must follow every change of settings, or Evaluate goes on with the old generator and curve. The
// seed is reinterpreted as signed: 4294967295 becomes -1.
void ShaderNoisePerlin::Rebuild() {
    noise.Configure(settings.type, OctavesFromComplexity(settings.complexity),
                    static_cast<float>(settings.size), 1.0f, static_cast<float>(settings.persistence),
                    static_cast<int32_t>(settings.seed));
    // With gamma 0 the curve keeps its earlier content, so it may be read only when gamma is not
    // 0.
    if (settings.gamma != 0.0) BuildGammaCurve(settings.gamma, gammaCurve);
}

// Samples the single point at the minimum corner; the rectangle's far corner, the time and the
// point-sample flag have no effect.
FloatColor& ShaderNoisePerlin::Evaluate(FloatColor& out, bool alphaMode, double uMin, double vMin, double,
                                        double, double, bool) {
    const double u = uMin;
    const double v = vMin;
    const NoisePoint p = StretchedNoisePoint(u, v, settings.stretch);
    float point[2] = {p.x, p.y};

    // Shifts the signed sum so that -1 becomes 0, 0 becomes 0.5 and 1 becomes 1.
    double n = (static_cast<double>(noise.Sum2(point)) + 1.0) * 0.5;
    const NoiseShaping shaping{settings.blackPoint, settings.whitePoint, settings.pointSmooth, settings.gamma,
                               gammaCurve};
    n = ShapeNoiseValue(n, shaping);

    // Blending premultiplied colours keeps the hue of a transparent colour from bleeding into the
    // mix.
    const FloatColor& c1 = settings.color1Premultiplied;
    const FloatColor& c2 = settings.color2Premultiplied;
    FloatColor colour = c1;
    if (settings.type == PerlinNoiseSettings::kMarble) {
        // Half the stripe width, measured in stripe periods, since stripe centres lie at whole
        // values of t.
        const double w = settings.narrow * 0.5;
        // The noise shifts the stripes through the sine by at most a quarter of narrow. The stripe
        // count is cut to a whole number, so 5.7 gives 5, and t then differs by exactly 5 between
        // u = 0 and u = 1 for equal noise, which keeps the stripes in step there.
        const double t = std::sin(2.0 * kPi * ((n - 0.5) * 2.0 + u)) * (settings.narrow * 0.25) +
                         std::trunc(settings.numStripes) * u;
        // Truncated in double: a stored stripe count can push t beyond the int range.
        const double i = std::trunc(t);
        // The fraction of t. For negative t it lies between -1 and 0, as trunc rounds towards
        // zero, and with a positive width the first branch below takes it.
        const double r = t - i;
        // Signed distance from the nearby stripe centre. With narrow 1, 5 stripes, u = 0.05 and n
        // = 0.475 the sine is 0 and t is 0.25; e / w is then 0.5 and the cosine gives 0.707 of the
        // second colour. Off the stripes, the first colour stays.
        double e = 0.0;
        bool onStripe = true;
        if (r < w)
            e = r;
        else if ((i + 1.0) - t < w)
            e = t - (i + 1.0);
        else
            onStripe = false;
        // A stripe width of 0 has no stripes (and must not divide by it).
        if (onStripe && w != 0.0 && e / w > -100.0)
            c1.Lerp(colour, c2, std::fabs(std::cos(e / w * kPi / 2.0)));
    } else {
        // Cloud and Lava blend directly: n = 0 gives the first colour, n = 1 the second.
        c1.Lerp(colour, c2, n);
    }
    return NoiseShaderOutput(out, colour, alphaMode);
}
