#pragma once

#include "materials/Shader.h"

#include "foundation/ByteString.h"
#include "foundation/FloatColor.h"
#include "foundation/GrowArray.h"

#include <cstdint>

/// One complete set of grid values with a name: a preset of the grid editor, or the
/// values a material builder gives a grid shader. Lengths are in grid units (the texture
/// is `gridWidth` × `gridHeight` of them); centres in percent of the texture; shifts in
/// percent of a line spacing; angles in degrees; colours straight, alpha = opacity.
struct GridPreset {
    enum Style : int32_t { kGridPaper = 1, kRadialCircles = 2, kRadialSquares = 3, kRadialTriangles = 4 };

    ByteString name;
    double gridWidth;
    double gridHeight;
    int32_t style;
    /// "H": horizontal lines of "GridPaper", the rings of the radial styles.
    bool HVisible;
    FloatColor HColor;
    double HWidth;
    double HLineSpacing;
    double HCenter;
    double HShift;
    /// "V": vertical lines of "GridPaper", the spokes of the radial styles (then
    /// `VLineSpacing` is the angle between spokes).
    bool VVisible;
    FloatColor VColor;
    double VWidth;
    double VLineSpacing;
    double VCenter;
    double VShift;
    double LineRotation;
    FloatColor FillColor;
};

/// The procedural line-pattern texture: graph paper, or rings (circles, squares or
/// triangles) crossed by radial spokes, over a fill colour. Lines are antialiased
/// analytically: the shader computes what fraction of the footprint each line family
/// covers, so it needs no supersampling. "H" lines are drawn over "V" lines, both over
/// the fill. Stored as "ShaderGrid"; the grid size is not stored (always 100 × 100 after
/// reading).
class ShaderGrid : public Shader {
public:
    ShaderGrid();
    ShaderGrid(const ShaderGrid& other) = default;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "ShaderGrid"; }
    Shader& AssignSameClass(const Shader& other) override;
    /// The base values, every number exactly, the colours within 0.001 per channel.
    bool Equals(const Shader& other) const override;
    std::unique_ptr<Shader> Clone() const override;
    const char* ShortName() const override { return "Grid"; }
    const char* MenuName() const override { return "Grid"; }
    const char* ToolTip() const override { return "Double-click to open the Grid Editor"; }
    void ResetToDefaults() override;
    bool IsEditable() const override { return true; }
    /// Reads the "Grid Editor" rows into the grid values (a chosen preset first fills the
    /// rows; its grid size and name are not taken).
    void ApplyEditorValues(std::span<DravShaderParam* const> rows) override;
    /// The "Grid Editor": every change shows at once; Cancel gives the values back.
    bool RunEditor(qvWindow* parent, int32_t which, int32_t reserved, bool fromSwatch) override;
    /// True when any of the three colours has an opacity below 1 (visible or not).
    bool HasTransparency() const override;
    /// In alpha mode the single value comes back in all four channels.
    FloatColor& Evaluate(FloatColor& out, bool alphaMode, double uMin, double vMin, double uMax, double vMax,
                         double time, bool pointSample) override;

    /// Copies every value of the preset except its name.
    void SetFromRecord(const GridPreset& preset);
    const GridPreset& GetRecord() const { return grid; }

    /// The built-in presets, in menu order; filled by the first construction.
    static const GrowArray<GridPreset>& Presets();

private:
    void RegisterCommands();
    /// Recomputes the cached rotation matrices after any change of the values.
    void Prepare();

    GridPreset grid{};
    // The fixed rotation of the pattern as a 2x2 row-vector matrix (x' = x·m[0] + y·m[2],
    // y' = x·m[1] + y·m[3]), built once per change rather than per sample.
    double rotation[4] = {1.0, 0.0, 0.0, 1.0};
    bool rotated = false;
};
