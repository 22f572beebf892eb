/*
 * Draws a pattern of lines over a fill colour, either a straight grid or rings crossed by spokes.
 * All settings sit in one GridPreset record, which presets, file commands, assignment and the
 * editor rows change; each of these routes must end in Prepare, because it caches the rotation
 * that Evaluate applies. Evaluate turns the sample's footprint into cell units, measures which
 * fraction of it each set of lines covers, and composites the horizontal lines over the vertical
 * ones and both over the fill. The editor half builds one row object per setting and reads the
 * rows back by index.
 */
#include "materials/ShaderGrid.h"

#include "materials/DravShaderParam.h"
#include "materials/internal/NoiseEditor.h"
#include "materials/internal/RecordKeys.h"

#include "foundation/CommandIO.h"
#include "foundation/Matrix4.h"
#include "foundation/NameTable.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kDegreesPerRadian = 57.2957786667;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
constexpr double kSqrt3 = 1.732050807568877;

NameTable& GridCommands() {
    static NameTable table(97);
    return table;
}

// In code order; an unknown code writes, and an unknown word reads as, "GridPaper".
constexpr const char* kStyleWords[] = {"GridPaper", "RadialCircles", "RadialSquares", "RadialTriangles"};
// The word list is positional (code 3 is its third entry, RadialSquares), so this pins both ends
// of the numbering it depends on.
static_assert(GridPreset::kGridPaper == 1 && GridPreset::kRadialTriangles == 4);

// One line of the preset table. The rows are filled by position, so a field moved here must move
// in each row too; settings without a column get fixed values in MakePreset.
struct PresetRow {
    const char* name;
    int32_t style;
    bool hVisible;
    FloatColor hColor;
    double hWidth;
    double hSpacing;
    double hShift;
    bool vVisible;
    FloatColor vColor;
    double vWidth;
    double vSpacing;
    double rotation;
    FloatColor fill;
};

constexpr FloatColor kBlue{0.2f, 0.2f, 0.62f, 1.0f};
constexpr FloatColor kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr FloatColor kBlack{0.0f, 0.0f, 0.0f, 1.0f};
constexpr FloatColor kRed{1.0f, 0.0f, 0.0f, 1.0f};

// Row 0 is what ResetToDefaults loads, so it must stay first. The order also gives the numbers of
// the editor's preset menu, where row 0 is choice 1.
constexpr PresetRow kPresetRows[] = {
    {"Default", 1, true, kBlue, 2, 10, 0, true, kBlue, 2, 10, 0, {0.5f, 0.5f, 1.0f, 1.0f}},
    {"Pin Stripes", 1, false, kWhite, 1, 10, 0, true, kWhite, 1, 10, 0, {0.4f, 0.4f, 0.4f, 1.0f}},
    {"Dashed Squares", 3, true, kBlack, 9, 10, 0, true, kBlack, 2, 20, 45, kWhite},
    {"Dots", 1, true, kWhite, 9, 10, 0, true, kWhite, 9, 10, 0, kBlack},
    {"Target", 2, true, kRed, 12, 24, 0, false, kRed, 12, 24, 0, kWhite},
    {"Circles", 2, true, kBlack, 1.44, 11.5, -20, false, kBlack, 1.22, 18, 0, kWhite},
    {"Cross Hair", 3, true, kWhite, 6.9, 17.6, -35, true, kBlack, 1.22, 45, 0, kWhite},
    {"Sub Sight", 3, true, kBlack, 1.44, 17.6, 0, true, kBlack, 1.22, 90, 0, kWhite},
    {"Tetra Grid", 4, true, kBlack, 1.5, 18.1, 0, true, kBlack, 1.22, 60, 0, kWhite},
    {"Two By Four", 1, true, kBlack, 1, 10, 0, true, kBlack, 1, 20, 0, kWhite},
    {"Web", 2, true, kBlack, 1.44, 11.5, -20, true, kBlack, 1.22, 18, 0, kWhite},
};

GridPreset MakePreset(const PresetRow& row) {
    GridPreset p{};
    p.name.AssignCString(row.name);
    // With a size of 100 x 100, widths and spacings act as percentages of the texture: a spacing
    // of 10 is 0.1 of its width, which makes ten cells across.
    p.gridWidth = 100.0;
    p.gridHeight = 100.0;
    p.style = row.style;
    p.HVisible = row.hVisible;
    p.HColor = row.hColor;
    p.HWidth = row.hWidth;
    p.HLineSpacing = row.hSpacing;
    p.HCenter = 0.0;
    p.HShift = row.hShift;
    p.VVisible = row.vVisible;
    p.VColor = row.vColor;
    p.VWidth = row.vWidth;
    p.VLineSpacing = row.vSpacing;
    p.VCenter = 0.0;
    p.VShift = 0.0;
    p.LineRotation = row.rotation;
    p.FillColor = row.fill;
    return p;
}

// Appends without clearing first, so it must run only once for a given array; PresetsFilledOnce
// takes it as its fill function.
void AppendPresets(GrowArray<GridPreset>& presets) {
    for (const PresetRow& row : kPresetRows) presets.Append(MakePreset(row));
}

// 1 / s, or 1 for a spacing of 0 (the cell is then one texture width or height).
inline double Inverse(double s) { return s == 0.0 ? 1.0 : 1.0 / s; }

/// A footprint box in cell coordinates.
struct Box {
    // The ends are not always in order: a negative spacing makes x0 larger than x1. The coverage
    // calls therefore pass the minimum and maximum of each pair.
    double x0, x1, y0, y1;
};

inline void Rotate2(double m0, double m1, double m2, double m3, double& x, double& y) {
    // Both products are taken before either result is stored, since x and y are input and output
    // at once.
    const double rx = x * m0 + y * m2;
    const double ry = x * m1 + y * m3;
    x = rx;
    y = ry;
}

// The bounding box of the four corners after the 2x2 row-vector matrix.
Box RotatedBounds(const Box& b, const double m[4]) {
    const double xs[4] = {b.x0, b.x1, b.x0, b.x1};
    const double ys[4] = {b.y0, b.y0, b.y1, b.y1};
    // Starting from an inverted infinite box lets the first corner set all four sides. The result
    // can be larger than the turned box itself: a square from -1 to 1 turned by 45 degrees gets
    // bounds of about -1.414 to 1.414.
    Box out{HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
    for (int i = 0; i < 4; ++i) {
        double x = xs[i];
        double y = ys[i];
        Rotate2(m[0], m[1], m[2], m[3], x, y);
        out.x0 = std::min(out.x0, x);
        out.x1 = std::max(out.x1, x);
        out.y0 = std::min(out.y0, y);
        out.y1 = std::max(out.y1, y);
    }
    return out;
}

// The z rotation of the Euler matrices by degrees, as a 2x2 row-vector matrix.
void RotationMatrix(double degrees, double out[4]) {
    Matrix4 r;
    r.SetEulerRotation(0.0, 0.0, degrees, "xyz");
    // Only the upper 2x2 part is needed, because a turn about z leaves x and y independent of z
    // and moves nothing.
    out[0] = r.m[0][0];
    out[1] = r.m[0][1];
    out[2] = r.m[1][0];
    out[3] = r.m[1][1];
}

// The fraction of the footprint interval [lo, hi] (in cells) that the line centred on
// the cell boundary covers, for a line of full width w and half width h.
double LineCoverage(double lo, double hi, double h, double w, bool fold) {
    // Takes off the whole cells so that the nearest lines lie at 0 and 1. Truncation goes towards
    // zero, so -2.3 becomes -0.3 and not 0.7, which the folding below allows for.
    const double loWhole = std::trunc(lo);
    const double hiWhole = std::trunc(hi);
    lo -= loWhole;
    hi -= hiWhole;
    // Keeps hi above lo when they lie in different cells: 2.95 to 3.05 becomes 0.95 to 0.05 and
    // then 0.95 to 1.05. One cell is added however many were crossed.
    if (loWhole < hiWhole) hi += 1.0;
    // Moves the interval to the line at 0 that the tests below measure against: 0.95 to 1.05
    // becomes -0.05 to 0.05. The order of the two steps matters, since -0.3 to -0.2 first becomes
    // 0.7 to 0.8 and the second step brings it back. Spokes pass false, as a distance from one
    // spoke's axis does not repeat per cell.
    if (fold) {
        if (lo < 0.0 && hi < 0.0) {
            lo += 1.0;
            hi += 1.0;
        }
        if (lo > 0.5 && hi > 0.5) {
            lo -= 1.0;
            hi -= 1.0;
        }
    }
    // No overlap. The negated form also sends NaN ends here, so they give 0 rather than reaching
    // the divisions.
    if (!(lo < h && hi > -h)) return 0.0;
    // The footprint lies wholly within the line. A footprint of zero length has returned by this
    // point, so the divisions below have hi above lo.
    if (lo >= -h && hi <= h) return 1.0;
    // The whole line lies inside the footprint: for w = 0.2 and a footprint from -0.2 to 0.3 the
    // result is 0.2 / 0.5 = 0.4.
    if (lo <= -h && hi >= h) return w / (hi - lo);
    // The footprint runs off one edge of the line: from 0 to 0.4 with h = 0.1 the line covers 0.1
    // / 0.4 = 0.25. The next case mirrors this one.
    if (lo > -h && hi > h) return (h - lo) / (hi - lo);
    if (lo < -h && hi <= h) return (hi + h) / (hi - lo);
    return 0.0;
}

// Straight-alpha compositing of top over bottom, result in top.
void CompositeOver(FloatColor& top, const FloatColor& bottom) {
    const float a = top.alpha;
    if (a >= 1.0f) return;
    // The bottom only shows through what the top leaves open: two layers of alpha 0.5 give under =
    // 0.25 and a total alpha of 0.75.
    const float under = bottom.alpha * (1.0f - a);
    const float alpha = a + under;
    top.red = top.red * a + bottom.red * under;
    top.green = top.green * a + bottom.green * under;
    top.blue = top.blue * a + bottom.blue * under;
    top.alpha = alpha;
    // The sums above are weighted by alpha, so dividing returns them to straight colour. At alpha
    // 1 there is nothing to undo, and at 0 the division would be 0 / 0.
    if (alpha > 0.0f && alpha < 1.0f) {
        top.red /= alpha;
        top.green /= alpha;
        top.blue /= alpha;
    }
}

// Scales only the alpha, so a line that covers part of the footprint acts like a fainter layer of
// unchanged colour.
inline FloatColor WithOpacity(const FloatColor& c, double factor) {
    return {c.red, c.green, c.blue, static_cast<float>(c.alpha * factor)};
}

// Tells the shared record-key templates how to reach this shader's settings. Set goes through
// SetFromRecord, which also refreshes the cached rotation, so commands may arrive in any order.
struct GridRecord {
    using ShaderType = ShaderGrid;
    using RecordType = GridPreset;
    static const RecordType& Get(const ShaderType& shader) { return shader.GetRecord(); }
    static void Set(ShaderType& shader, const RecordType& record) { shader.SetFromRecord(record); }
};

// The field is a template argument, so each setting gets a plain handler function of its own
// without captured state.
template <double GridPreset::*Field>
constexpr CommandHandler kReadDouble = materials::detail::ReadRecordDouble<GridRecord, Field>;

template <bool GridPreset::*Field>
constexpr CommandHandler kReadSwitch = materials::detail::ReadRecordSwitch<GridRecord, Field>;

template <FloatColor GridPreset::*Field>
constexpr CommandHandler kReadColor = materials::detail::ReadRecordColor<GridRecord, Field>;

}  // namespace

ShaderGrid::ShaderGrid() {
    // Must run before the shader is used: it sets the kind, loads the default record and prepares
    // the rotation.
    ResetToDefaults();
    RegisterCommands();
    Presets();
}

const GrowArray<GridPreset>& ShaderGrid::Presets() {
    return materials::detail::PresetsFilledOnce<GridPreset, AppendPresets>();
}

void ShaderGrid::RegisterCommands() {
    // The command table is shared by all grid shaders, so only the first one constructed fills it.
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterBaseCommands();
    RegisterCommand("Style", materials::detail::ReadRecordWord<GridRecord, &GridPreset::style, kStyleWords>);
    RegisterCommand("HVisible", kReadSwitch<&GridPreset::HVisible>);
    RegisterCommand("HColor", kReadColor<&GridPreset::HColor>);
    RegisterCommand("HWidth", kReadDouble<&GridPreset::HWidth>);
    RegisterCommand("HLineSpacing", kReadDouble<&GridPreset::HLineSpacing>);
    RegisterCommand("HCenter", kReadDouble<&GridPreset::HCenter>);
    RegisterCommand("HShift", kReadDouble<&GridPreset::HShift>);
    RegisterCommand("VVisible", kReadSwitch<&GridPreset::VVisible>);
    RegisterCommand("VColor", kReadColor<&GridPreset::VColor>);
    RegisterCommand("VWidth", kReadDouble<&GridPreset::VWidth>);
    RegisterCommand("VLineSpacing", kReadDouble<&GridPreset::VLineSpacing>);
    RegisterCommand("VCenter", kReadDouble<&GridPreset::VCenter>);
    RegisterCommand("VShift", kReadDouble<&GridPreset::VShift>);
    RegisterCommand("FillColor", kReadColor<&GridPreset::FillColor>);
    RegisterCommand("LineRotation", kReadDouble<&GridPreset::LineRotation>);
}

NameTable* ShaderGrid::CommandTable() const { return &GridCommands(); }

int ShaderGrid::WriteBody(CommandIO& stream) {
    const int result = Shader::WriteBody(stream);
    const GridPreset& g = grid;
    // The record's name and its grid width and height are not written and have no command, so a
    // shader read into a fresh object keeps the default 100 x 100. The %g format keeps six
    // significant digits, so a spacing of 1/3 is written as 0.333333.
    stream.PrintLine("Style \"%s\"\n", materials::detail::WordOfCode(kStyleWords, g.style));
    stream.PrintLine("HVisible %d\n", g.HVisible ? 1 : 0);
    stream.PrintLine("HColor %g %g %g %g\n", g.HColor.red, g.HColor.green, g.HColor.blue, g.HColor.alpha);
    stream.PrintLine("HWidth %g\n", g.HWidth);
    stream.PrintLine("HLineSpacing %g\n", g.HLineSpacing);
    stream.PrintLine("HCenter %g\n", g.HCenter);
    stream.PrintLine("HShift %g\n", g.HShift);
    stream.PrintLine("VVisible %d\n", g.VVisible ? 1 : 0);
    stream.PrintLine("VColor %g %g %g %g\n", g.VColor.red, g.VColor.green, g.VColor.blue, g.VColor.alpha);
    stream.PrintLine("VWidth %g\n", g.VWidth);
    stream.PrintLine("VLineSpacing %g\n", g.VLineSpacing);
    stream.PrintLine("VCenter %g\n", g.VCenter);
    stream.PrintLine("VShift %g\n", g.VShift);
    stream.PrintLine("FillColor %g %g %g %g\n", g.FillColor.red, g.FillColor.green, g.FillColor.blue,
                     g.FillColor.alpha);
    stream.PrintLine("LineRotation %g\n", g.LineRotation);
    return result;
}

Shader& ShaderGrid::AssignSameClass(const Shader& other) {
    Shader::AssignSameClass(other);
    SetFromRecord(static_cast<const ShaderGrid&>(other).grid);
    return *this;
}

bool ShaderGrid::Equals(const Shader& other) const {
    if (EqualsBase(other) == 0) return false;
    const GridPreset& a = grid;
    const GridPreset& b = static_cast<const ShaderGrid&>(other).grid;
    // The numbers must match exactly, while colours may differ by the small tolerance of
    // NearlyEquals. The name is not compared, so equal settings under different names count as the
    // same texture.
    return a.gridWidth == b.gridWidth && a.gridHeight == b.gridHeight && a.style == b.style &&
           a.HVisible == b.HVisible && a.VVisible == b.VVisible && a.HWidth == b.HWidth &&
           a.VWidth == b.VWidth && a.HLineSpacing == b.HLineSpacing && a.VLineSpacing == b.VLineSpacing &&
           a.HCenter == b.HCenter && a.VCenter == b.VCenter && a.HShift == b.HShift && a.VShift == b.VShift &&
           a.LineRotation == b.LineRotation && NearlyEquals(a.HColor, b.HColor) &&
           NearlyEquals(a.VColor, b.VColor) && NearlyEquals(a.FillColor, b.FillColor);
}

std::unique_ptr<Shader> ShaderGrid::Clone() const { return std::make_unique<ShaderGrid>(*this); }

void ShaderGrid::ResetToDefaults() {
    kind = kKindGrid;
    SetFromRecord(MakePreset(kPresetRows[0]));
}

bool ShaderGrid::HasTransparency() const {
    // Looks at all three colours even when their lines are hidden. Evaluate makes the same test in
    // alpha mode to choose between luminance and alpha, so the two should change together.
    return grid.HColor.alpha < 1.0f || grid.VColor.alpha < 1.0f || grid.FillColor.alpha < 1.0f;
}

void ShaderGrid::SetFromRecord(const GridPreset& preset) {
    // The shader's own name has to be saved before the record is overwritten, because choosing or
    // copying settings must not rename it.
    ByteString keptName = grid.name;
    grid = preset;
    grid.name = keptName;
    Prepare();
}

// Works out the 2x2 matrix that Evaluate applies to each footprint. It must follow any change of
// style, spacing, rotation or VShift, or the pattern keeps its former turn.
void ShaderGrid::Prepare() {
    const GridPreset& g = grid;
    // Cleared first, so that each early return below leaves the pattern unturned and a former
    // matrix unused.
    rotated = false;
    if (g.style == GridPreset::kGridPaper) {
        if (g.LineRotation == 0.0) return;
        // Turn the lines about the centre in undistorted grid units: x counts vertical
        // spacings and y horizontal ones, so x is scaled to y's unit, rotated and scaled
        // back. A spacing of 0 stands for one texture width or height, as in the cells.
        const double vSpacing = g.VLineSpacing != 0.0 ? g.VLineSpacing : g.gridWidth;
        const double hSpacing = g.HLineSpacing != 0.0 ? g.HLineSpacing : g.gridHeight;
        // For Two By Four, with a vertical spacing of 20 and a horizontal one of 10, the ratio is
        // 2: one cell in x is as long as two in y.
        const double ratio = vSpacing / hSpacing;
        // A ratio of 0 or a non-finite one cannot be undone by the scale back, so the lines stay
        // unturned.
        if (!(std::isfinite(ratio) && ratio != 0.0)) return;
        Matrix4 toUnits;
        Matrix4 turn;
        Matrix4 back;
        Matrix4 whole;
        toUnits.SetScale(ratio, 1.0, 1.0);
        turn.SetEulerRotation(0.0, 0.0, g.LineRotation, "xyz");
        back.SetScale(1.0 / ratio, 1.0, 1.0);
        // Vectors are rows, so the factors apply from left to right: scale, turn, scale back.
        // Without the two scales, a turn in cells of unequal sides would skew the lines.
        MultiplyMatrix4(whole, toUnits, turn);
        MultiplyMatrix4(whole, whole, back);
        rotation[0] = whole.m[0][0];
        rotation[1] = whole.m[0][1];
        rotation[2] = whole.m[1][0];
        rotation[3] = whole.m[1][1];
        rotated = true;
        return;
    }
    // In the radial styles VLineSpacing is the angle between spokes in degrees, and VShift is a
    // percentage of it: a shift of 50 with spokes every 45 degrees turns the pattern by 22.5
    // degrees, added to the line rotation.
    const double degrees = g.VShift / 100.0 * g.VLineSpacing + g.LineRotation;
    if (g.LineRotation == 0.0 && g.VShift == 0.0) return;
    RotationMatrix(degrees, rotation);
    rotated = true;
}

FloatColor& ShaderGrid::Evaluate(FloatColor& out, bool alphaMode, double uMin, double vMin, double uMax,
                                 double vMax, double, bool) {
    // Coverage is computed from the footprint's extent instead of a single point, which smooths
    // the line edges. The time and point-sample arguments are unused.
    const GridPreset& g = grid;
    const double W = g.gridWidth;
    const double Ht = g.gridHeight;
    // Both sizes are divisors below; a record without a positive size gives opaque black.
    if (W <= 0.0 || Ht <= 0.0) {
        out = {0.0f, 0.0f, 0.0f, 1.0f};
        return out;
    }
    // Centres and shifts are percentages: a centre of 50 moves the pattern by half the texture, a
    // shift of 50 by half a cell.
    const double hCenter = g.HCenter / 100.0;
    const double vCenter = g.VCenter / 100.0;
    const double hShift = g.HShift / 100.0;
    const double vShift = g.VShift / 100.0;

    double ch = 0.0;
    double cv = 0.0;
    if (g.style == GridPreset::kGridPaper) {
        // Cells per texture width: a spacing of 10 in a width of 100 gives 10. With the centre at
        // 0, u = 0.5 then lies on a line and u = 0.55 halfway to the next one.
        const double inv1 = Inverse(g.VLineSpacing / W);
        const double inv2 = Inverse(g.HLineSpacing / Ht);
        Box box{(uMin - (0.5 + hCenter)) * inv1, (uMax - (0.5 + hCenter)) * inv1,
                (vMin - (0.5 + vCenter)) * inv2, (vMax - (0.5 + vCenter)) * inv2};
        if (rotated) box = RotatedBounds(box, rotation);
        // The shift comes after the turn, so it moves each set of lines across its own direction
        // and not along the texture's axes.
        box.x0 -= vShift;
        box.x1 -= vShift;
        box.y0 -= hShift;
        box.y1 -= hShift;
        if (g.VVisible) {
            // The width in cells. The default of 2 gives 0.02 * 10 = 0.2, so a footprint from u =
            // 0.505 to 0.515, which is 0.05 to 0.15 in cells, is covered by half.
            const double w = g.VWidth / W * inv1;
            cv = LineCoverage(std::min(box.x0, box.x1), std::max(box.x0, box.x1), w / 2.0, w, true);
        }
        if (g.HVisible) {
            const double w = g.HWidth / Ht * inv2;
            ch = LineCoverage(std::min(box.y0, box.y1), std::max(box.y0, box.y1), w / 2.0, w, true);
        }
    } else {
        // Rings repeat in one direction only, outwards, so a single spacing scales both axes.
        const double inv1 = Inverse(g.HLineSpacing / W);
        // Distances go back to texture units by the same spacing the cells used.
        const double s1 = 1.0 / inv1;
        // Brings v to the scale of u, so circles stay round when the grid's width and height
        // differ.
        const double aspect = Ht / W;
        Box box{(uMin - (0.5 + vCenter)) * inv1, (uMax - (0.5 + vCenter)) * inv1,
                (vMin - (0.5 + hCenter)) * inv1 * aspect, (vMax - (0.5 + hCenter)) * inv1 * aspect};
        if (rotated) box = RotatedBounds(box, rotation);

        if (g.HVisible) {
            const double xs[4] = {box.x0, box.x1, box.x0, box.x1};
            const double ys[4] = {box.y0, box.y0, box.y1, box.y1};
            double r0 = HUGE_VAL;
            double r1 = -HUGE_VAL;
            if (g.style == GridPreset::kRadialSquares) {
                // The two diagonal corners only.
                const double a = std::max(std::fabs(box.x0), std::fabs(box.y0));
                const double b = std::max(std::fabs(box.x1), std::fabs(box.y1));
                r0 = std::min(a, b);
                r1 = std::max(a, b);
            } else {
                // The smallest and largest ring distance among the corners stand for the
                // footprint. For triangles the distance is the largest of those to three sides:
                // the point (0, -1) gives 1 and (0, 1) gives 0.5, so a ring has its flat side at
                // -r and its tip at 2r.
                for (int i = 0; i < 4; ++i) {
                    double r;
                    if (g.style == GridPreset::kRadialCircles)
                        r = std::sqrt(xs[i] * xs[i] + ys[i] * ys[i]);
                    else
                        r = std::max({-2.0 * ys[i], ys[i] - kSqrt3 * xs[i], ys[i] + kSqrt3 * xs[i]}) / 2.0;
                    r0 = std::min(r0, r);
                    r1 = std::max(r1, r);
                }
            }
            // The rings move outwards for a positive shift, measured in ring spacings.
            r0 -= hShift;
            r1 -= hShift;
            // For Target, a width of 12 and a spacing of 24 give 0.12 / 0.24 = 0.5 cells, so rings
            // and gaps are equally wide and the middle is a disc of a quarter cell.
            const double w = g.HWidth / W * inv1;
            ch = LineCoverage(std::min(r0, r1), std::max(r0, r1), w / 2.0, w, true);
        }

        const double spokeAngle = g.VLineSpacing;
        // A spoke angle of 0 gives no usable spoke: no spokes at all.
        if (g.VVisible && spokeAngle != 0.0) {
            // The centre of the footprint decides which spoke is measured; its corners then give
            // the coverage.
            const double cx = (box.x0 + box.x1) / 2.0;
            const double cy = (box.y0 + box.y1) / 2.0;
            const double length = std::sqrt(cx * cx + cy * cy);
            double angle = 0.0;
            if (length > 0.0) {
                // The angle is measured from the positive y axis. The clamp keeps rounding from
                // pushing the quotient outside the range of acos.
                angle = std::min(std::acos(std::clamp(cy / length, -1.0, 1.0)) * kDegreesPerRadian, 180.0);
                // acos cannot tell left from right, so the left half is mirrored: a centre at (-1,
                // 0) gives 90 and then 270 degrees. At the exact centre the angle stays 0.
                if (cx < 0.0) angle = 360.0 - angle;
            }
            const double ratio = angle / spokeAngle;
            // Rounds to the nearest spoke: with 45 degrees between spokes, 50 gives k = 1 and 80
            // gives k = 2. Exactly halfway stays with the lower one.
            double k = std::trunc(ratio);
            if (ratio - k > 0.5) k += 1.0;
            // Turning by the spoke's own angle lays it on the y axis, so x alone becomes the
            // distance from the spoke.
            const double turn = k * spokeAngle * kRadiansPerDegree;
            const double c = std::cos(turn);
            const double s = std::sin(turn);
            // The same z rotation as the Euler matrices: x' = x·c − y·s.
            const double xs[4] = {box.x0, box.x1, box.x0, box.x1};
            const double ys[4] = {box.y0, box.y0, box.y1, box.y1};
            double p0 = HUGE_VAL;
            double p1 = -HUGE_VAL;
            for (int i = 0; i < 4; ++i) {
                const double x = xs[i] * c - ys[i] * s;
                p0 = std::min(p0, x);
                p1 = std::max(p1, x);
            }
            // Back to texture units, so a spoke keeps the same width at each radius and does not
            // depend on the ring spacing.
            p0 *= s1;
            p1 *= s1;
            const double w = g.VWidth / W;
            cv = LineCoverage(std::min(p0, p1), std::max(p0, p1), w / 2.0, w, false);
            // Covers the seam at 0 degrees, where the rounding above may choose the last spoke
            // before the full circle. With spokes every 50 degrees, a sample at 358 picks the one
            // at 350 although the spoke at 0 is nearer. That spoke already lies on the y axis, so
            // the unturned box is measured and the larger coverage kept.
            if (box.x1 * s1 >= -g.VWidth / (2.0 * W) && box.x0 < 0.0 && !(cy < 0.0)) {
                const double q0 = box.x0 * s1;
                const double q1 = box.x1 * s1;
                cv = std::max(cv, LineCoverage(std::min(q0, q1), std::max(q0, q1), w / 2.0, w, false));
            }
        }
    }

    FloatColor colour;
    double coverage;
    if (g.HVisible && g.VVisible) {
        colour = WithOpacity(g.HColor, ch);
        CompositeOver(colour, WithOpacity(g.VColor, cv));
        // The share of the footprint under either set of lines, regardless of their opacity: two
        // halves give 0.5 + 0.5 * 0.5 = 0.75.
        coverage = ch + (1.0 - ch) * cv;
    } else if (g.HVisible) {
        colour = WithOpacity(g.HColor, ch);
        coverage = ch;
    } else if (g.VVisible) {
        colour = WithOpacity(g.VColor, cv);
        coverage = cv;
    } else {
        colour = g.FillColor;
        // With both sets hidden the fill is the whole result, and full coverage skips the step
        // that would add it again.
        coverage = 1.0;
    }

    const float fillOpacity = g.FillColor.alpha;
    // The fill enters only where no line lies, so a half-transparent line fully covering the
    // footprint remains half transparent even over an opaque fill.
    if (fillOpacity > 0.0001f && coverage < 1.0) {
        // Saved now, because CompositeOver replaces the alpha.
        const float lineOpacity = colour.alpha;
        const float under = static_cast<float>((1.0 - coverage) * fillOpacity);
        CompositeOver(colour, WithOpacity(g.FillColor, (1.0 - coverage)));
        // Lines and fill occupy separate parts of the footprint, so their alphas add: an opaque
        // line over half of it and an opaque fill give 0.5 + 0.5 = 1.
        colour.alpha = lineOpacity + under;
    }

    if (!alphaMode) {
        out = colour;
        return out;
    }
    // When all colours are opaque, alpha would carry no pattern, so the luminance is given
    // instead. The value goes into all four channels, alpha included.
    const bool opaque = g.HColor.alpha >= 1.0f && g.VColor.alpha >= 1.0f && g.FillColor.alpha >= 1.0f;
    const float value = opaque ? ShaderLuminance(colour.red, colour.green, colour.blue) : colour.alpha;
    out = {value, value, value, value};
    return out;
}

// ---- The editor -------------------------------------------------------------------------------

// The editor's rows, in the order `ApplyEditorValues` reads them.
namespace {
// The values index the row list. RunEditor must create an object for each of them, since
// ApplyEditorValues calls ShowValue on all rows without a null test; new rows go before kRowCount.
enum GridRow : size_t {
    kRowPresets, kRowDivider1, kRowStyle, kRowDivider2, kRowHVisible, kRowHColor, kRowHOpacity, kRowHSpacing,
    kRowHWidth, kRowHCenter, kRowHShift, kRowDivider3, kRowVVisible, kRowVColor, kRowVOpacity, kRowVSpacing,
    kRowVWidth, kRowVCenter, kRowVShift, kRowDivider4, kRowFillColor, kRowFillOpacity, kRowDivider5, kRowRotation,
    kRowCount
};

// Each entry carries its row, so the order here is free. The table creates the sliders and also
// drives their filling; a further slider needs a case in SliderValue and a line in
// ApplyEditorValues as well.
constexpr materials::detail::NoiseSliderSpec kSliders[] = {
    {kRowHOpacity, "H Line Opacity", 0, 1, 2, "Sets the opacity level for this color."},
    {kRowHSpacing, "H Line Spacing", 0, 100, 1, "Sets the spacing between the horizontal lines."},
    {kRowHWidth, "H Line Width", 0, 100, 1, "Sets the horizonal line width."},
    {kRowHCenter, "H Line Center", -100, 100, 1, "Sets the horizonal line center offset."},
    {kRowHShift, "H Phase Shift", -200, 200, 1, "Sets the horizonal line phase shift."},
    {kRowVOpacity, "V Line Opacity", 0, 1, 2, "Sets the opacity level for this color."},
    {kRowVSpacing, "V Line Spacing", 0, 100, 1, "Sets the spacing between the vertical lines."},
    {kRowVWidth, "V Line Width", 0, 100, 1, "Sets the vertical line width."},
    {kRowVCenter, "V Line Center", -100, 100, 1, "Sets the vertical line center offset."},
    {kRowVShift, "V Phase Shift", -200, 200, 1, "Sets the vertical line phase shift."},
    {kRowFillOpacity, "Fill Opacity", 0, 1, 2, "Sets the opacity level for this color."},
    {kRowRotation, "Line Rotation", -360, 360, 1, "Sets the line rotation."},
};

// A colour row holds red, green and blue only; the opacity has a slider row of its own.
struct ColourSpec {
    GridRow row;
    const char* label;
    const char* tip;
};
constexpr ColourSpec kColours[] = {
    {kRowHColor, "H Line Color", "Select the horizontal line color."},
    {kRowVColor, "V Line Color", "Select the vertical line color."},
    {kRowFillColor, "Fill Color", "Select the fill color between the lines."},
};
}  // namespace

// Maps a slider's row to the setting it shows, with opacities taken from the alpha of their
// colours. It must agree with the assignments in ApplyEditorValues, or a slider would show one
// setting and change another.
static double SliderValue(const GridPreset& g, size_t row) {
    switch (row) {
        case kRowHOpacity: return g.HColor.alpha;
        case kRowHSpacing: return g.HLineSpacing;
        case kRowHWidth: return g.HWidth;
        case kRowHCenter: return g.HCenter;
        case kRowHShift: return g.HShift;
        case kRowVOpacity: return g.VColor.alpha;
        case kRowVSpacing: return g.VLineSpacing;
        case kRowVWidth: return g.VWidth;
        case kRowVCenter: return g.VCenter;
        case kRowVShift: return g.VShift;
        case kRowFillOpacity: return g.FillColor.alpha;
        case kRowRotation: return g.LineRotation;
        default: return 0.0;
    }
}

// Writes the grid values into the rows' value fields.
static void GridToRows(const GridPreset& g, std::span<DravShaderParam* const> rows) {
    using materials::detail::RowAt;
    if (auto* menu = RowAt<DravShaderParamMenu>(rows, kRowStyle)) menu->selectedValue = g.style;
    if (auto* box = RowAt<DravShaderParamCheckbox>(rows, kRowHVisible)) box->checked = g.HVisible;
    if (auto* box = RowAt<DravShaderParamCheckbox>(rows, kRowVVisible)) box->checked = g.VVisible;
    // Alpha is left out here and reaches the rows through the opacity sliders below.
    for (auto [row, c] : {std::pair{kRowHColor, g.HColor}, std::pair{kRowVColor, g.VColor},
                          std::pair{kRowFillColor, g.FillColor}})
        if (auto* r = RowAt<DravShaderParamColor>(rows, row)) r->red = c.red, r->green = c.green, r->blue = c.blue;
    for (const materials::detail::NoiseSliderSpec& spec : kSliders)
        if (auto* r = RowAt<DravShaderParamSlider>(rows, spec.row)) r->value = SliderValue(g, spec.row);
}

void ShaderGrid::ApplyEditorValues(std::span<DravShaderParam* const> rows) {
    using namespace materials::detail;
    const int32_t preset = TakePresetChoice(rows, kRowPresets);
    // Menu values count from 1, so choice 3 is Presets()[2], Dashed Squares. Values outside the
    // list change nothing.
    if (preset >= 1 && preset <= Presets().Count()) {
        // The preset goes into the rows and not into the grid, so the reads below pick it up like
        // values set by hand, and the controls show it.
        GridToRows(Presets()[preset - 1], rows);
        for (DravShaderParam* row : rows) row->ShowValue();
    }
    GridPreset& g = grid;
    // A missing row or a menu without a valid choice keeps the present style.
    if (const auto* menu = RowAt<DravShaderParamMenu>(rows, kRowStyle); menu != nullptr && menu->selectedValue > 0)
        g.style = menu->selectedValue;
    if (const auto* box = RowAt<DravShaderParamCheckbox>(rows, kRowHVisible)) g.HVisible = box->checked;
    if (const auto* box = RowAt<DravShaderParamCheckbox>(rows, kRowVVisible)) g.VVisible = box->checked;
    // The colour row and its opacity slider are joined into one colour; the present value is
    // handed in as the fallback.
    g.HColor = ColourRowValue(rows, kRowHColor, kRowHOpacity, g.HColor);
    g.VColor = ColourRowValue(rows, kRowVColor, kRowVOpacity, g.VColor);
    g.FillColor = ColourRowValue(rows, kRowFillColor, kRowFillOpacity, g.FillColor);
    g.HLineSpacing = SliderRowValue(rows, kRowHSpacing, g.HLineSpacing);
    g.HWidth = SliderRowValue(rows, kRowHWidth, g.HWidth);
    g.HCenter = SliderRowValue(rows, kRowHCenter, g.HCenter);
    g.HShift = SliderRowValue(rows, kRowHShift, g.HShift);
    g.VLineSpacing = SliderRowValue(rows, kRowVSpacing, g.VLineSpacing);
    g.VWidth = SliderRowValue(rows, kRowVWidth, g.VWidth);
    g.VCenter = SliderRowValue(rows, kRowVCenter, g.VCenter);
    g.VShift = SliderRowValue(rows, kRowVShift, g.VShift);
    g.LineRotation = SliderRowValue(rows, kRowRotation, g.LineRotation);
    // The fields above are written directly, bypassing SetFromRecord, so the rotation has to be
    // refreshed here.
    Prepare();
}

bool ShaderGrid::RunEditor(qvWindow* parent, int32_t which, int32_t, bool) {
    // Owns the rows until the editor has returned; the dialog works with plain pointers to them.
    materials::detail::NoiseEditorRows owned(kRowCount);
    auto presets = std::make_unique<DravShaderParamMenu>();
    presets->label.AssignCString("Presets");
    for (int32_t i = 0; i < Presets().Count(); ++i)
        presets->AddItem(std::string(Presets()[i].name.View()).c_str(), i + 1);
    owned[kRowPresets] = std::move(presets);
    for (GridRow row : {kRowDivider1, kRowDivider2, kRowDivider3, kRowDivider4, kRowDivider5})
        owned[row] = std::make_unique<DravShaderParamDivider>();
    auto style = std::make_unique<DravShaderParamMenu>();
    style->SetLabel("Line Layout");
    style->AddItem("Grid Paper", GridPreset::kGridPaper);
    style->AddItem("Radial Circles", GridPreset::kRadialCircles);
    style->AddItem("Radial Squares", GridPreset::kRadialSquares);
    style->AddItem("Radial Triangles", GridPreset::kRadialTriangles);
    style->toolTip.AssignCString("Select the look of the grid.");
    owned[kRowStyle] = std::move(style);
    for (auto [row, label] : {std::pair{kRowHVisible, "Show Horizontal Lines"},
                              std::pair{kRowVVisible, "Show Vertical Lines"}}) {
        auto box = std::make_unique<DravShaderParamCheckbox>();
        box->label.AssignCString(label);
        owned[row] = std::move(box);
    }
    owned[kRowHVisible]->toolTip.AssignCString("Show or hide the horizontal lines.");
    for (const ColourSpec& spec : kColours) {
        auto colour = std::make_unique<DravShaderParamColor>();
        colour->label.AssignCString(spec.label);
        colour->toolTip.AssignCString(spec.tip);
        owned[spec.row] = std::move(colour);
    }
    for (const materials::detail::NoiseSliderSpec& spec : kSliders) {
        auto slider = std::make_unique<DravShaderParamSlider>();
        slider->label.AssignCString(spec.label);
        slider->minimum = spec.minimum, slider->maximum = spec.maximum, slider->decimals = spec.decimals;
        slider->toolTip.AssignCString(spec.tip);
        owned[spec.row] = std::move(slider);
    }

    std::vector<DravShaderParam*> rows;
    // Same order as the owning list, so the GridRow values index both.
    for (const auto& row : owned) rows.push_back(row.get());
    // Comes after all rows exist, so the editor opens showing the shader's present settings.
    GridToRows(grid, rows);
    // Static, so the window's place is shared by all grid shaders and kept between openings;
    // -10000 centres it the first time.
    static int32_t left = -10000, top = -10000;
    return materials::detail::RunShaderRowsEditor(*this, "Grid Editor", 485, 800, rows, parent, which, left, top);
}
