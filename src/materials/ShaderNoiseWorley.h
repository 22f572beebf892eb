#pragma once

#include "materials/Shader.h"
#include "materials/noise/NoiseShading.h"
#include "materials/noise/WorleyNoise.h"

#include "foundation/ByteString.h"
#include "foundation/FloatColor.h"
#include "foundation/GrowArray.h"

#include <cstdint>

/// The parameters of a "Cellular" shader; the preset list holds the same record.
struct WorleyNoiseSettings {
    FloatColor color1;
    FloatColor color2;
    FloatColor color1Premultiplied;
    FloatColor color2Premultiplied;
    /// The preset's name; the shader does not read it.
    ByteString name;
    /// `WorleyNoise::Kind`: 1 "Soft", 2 "Hard", 3 "Rings", 4 "Flat".
    int32_t type;
    /// `WorleyNoise::Metric`: 1 "Euclidean", 2 "Manhattan", 3 "Chebyshev", 4 "Minkovsky".
    int32_t method;
    /// Cells per unit of u.
    double size;
    double stretch;
    double gamma;
    double blackPoint;
    double whitePoint;
    double pointSmooth;
    uint32_t seed;
    /// Octaves and base frequency of the "Rings" pattern.
    int32_t ringComplexity;
    /// "Starry Size": the Minkowski exponent is exponent / 20 + 0.3.
    double exponent;
    /// Samples per axis of the "Flat" kind.
    int32_t flatQuality;

    void SetColor1(const FloatColor& color);
    void SetColor2(const FloatColor& color);
};

/// The "Cellular" texture: Worley noise over (u, v), shaped like the Perlin noise shader
/// and turned into a blend of two colours. Stored as "ShaderNoiseWorley". Only the
/// footprint's first corner is sampled.
class ShaderNoiseWorley : public Shader {
public:
    ShaderNoiseWorley();
    /// Copies the base, the generator (its built Perlin tables included), the curve and
    /// the settings.
    ShaderNoiseWorley(const ShaderNoiseWorley& other) = default;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "ShaderNoiseWorley"; }
    Shader& AssignSameClass(const Shader& other) override;
    bool Equals(const Shader& other) const override;
    std::unique_ptr<Shader> Clone() const override;
    const char* ShortName() const override { return "Cellular"; }
    const char* MenuName() const override { return "Cellular"; }
    const char* ToolTip() const override { return "Double-click to open the Cellular Noise Editor"; }
    void ResetToDefaults() override;
    bool IsEditable() const override { return true; }
    /// Reads the "Cellular Noise Editor" rows into the settings (a chosen preset first
    /// fills the rows).
    void ApplyEditorValues(std::span<DravShaderParam* const> rows) override;
    /// The "Cellular Noise Editor": every change shows at once; Cancel gives the settings
    /// back.
    bool RunEditor(qvWindow* parent, int32_t which, int32_t reserved, bool fromSwatch) override;
    bool HasTransparency() const override;
    FloatColor& Evaluate(FloatColor& out, bool alphaMode, double uMin, double vMin, double uMax, double vMax,
                         double time, bool pointSample) override;

    const WorleyNoiseSettings& Settings() const { return settings; }
    /// Replaces every parameter and runs `Rebuild`.
    void SetSettings(const WorleyNoiseSettings& value);
    /// Reconfigures the generator (cell size 1 / size) and, for a gamma other than 0,
    /// the gamma curve. Every change of a parameter ends here.
    void Rebuild();
    /// The generator as configured (for inspection).
    const WorleyNoise& Noise() const { return noise; }

    /// The eight presets, in menu order; filled by the first construction, never changed.
    static const GrowArray<WorleyNoiseSettings>& Presets();

private:
    void RegisterCommands();

    WorleyNoise noise;
    double gammaCurve[kGammaCurveSize] = {};
    WorleyNoiseSettings settings{};
};
