#pragma once

#include "materials/Shader.h"
#include "materials/noise/NoiseShading.h"
#include "materials/noise/PerlinNoise.h"

#include "foundation/ByteString.h"
#include "foundation/FloatColor.h"
#include "foundation/GrowArray.h"

#include <cstdint>

/// The parameters of a "Cloudy Noise" shader; the preset list holds the same record.
struct PerlinNoiseSettings {
    /// Noise types, also the `PerlinNoise` kinds: "Cloud" sums signed octaves, "Marble"
    /// and "Lava" sum absolute values.
    enum Type : int32_t { kCloud = 1, kMarble = 2, kLava = 3 };

    /// Straight colours for noise 0 and noise 1.
    FloatColor color1;
    FloatColor color2;
    /// The same colours premultiplied; set together with the straight ones.
    FloatColor color1Premultiplied;
    FloatColor color2Premultiplied;
    /// The preset's name; the shader does not read it.
    ByteString name;
    int32_t type;
    double size;
    double complexity;
    double stretch;
    double persistence;
    double gamma;
    double blackPoint;
    double whitePoint;
    double pointSmooth;
    double narrow;
    double numStripes;
    uint32_t seed;

    void SetColor1(const FloatColor& color);
    void SetColor2(const FloatColor& color);
};

/// The "Cloudy Noise" texture: fractal Perlin noise over (u, v) shaped into [0, 1]
/// (black and white points, smoothing, gamma) and turned into a blend of two colours, or
/// for "Marble" into sinusoidal stripes. Stored as "ShaderNoise". Only the footprint's
/// first corner is sampled.
class ShaderNoisePerlin : public Shader {
public:
    ShaderNoisePerlin();
    /// Copies the base, the built generator (tables included), the curve and the settings.
    ShaderNoisePerlin(const ShaderNoisePerlin& other) = default;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "ShaderNoise"; }
    /// The base copy, the settings, then `Rebuild`.
    Shader& AssignSameClass(const Shader& other) override;
    bool Equals(const Shader& other) const override;
    std::unique_ptr<Shader> Clone() const override;
    const char* ShortName() const override { return "Cloudy"; }
    const char* MenuName() const override { return "Cloudy Noise"; }
    const char* ToolTip() const override { return "Double-click to open the Noise Editor"; }
    void ResetToDefaults() override;
    /// Reads the editor's rows into the settings; a preset chosen in the first row is
    /// written into the rows first.
    void ApplyEditorValues(std::span<DravShaderParam* const> rows) override;
    bool IsEditable() const override { return true; }
    /// The "Cloudy Noise Editor": every change shows at once; Cancel gives the settings
    /// back as they were. True when OK ended it.
    bool RunEditor(qvWindow* parent, int32_t which, int32_t reserved, bool fromSwatch) override;
    /// True when either colour's alpha is below 1.
    bool HasTransparency() const override;
    FloatColor& Evaluate(FloatColor& out, bool alphaMode, double uMin, double vMin, double uMax, double vMax,
                         double time, bool pointSample) override;

    const PerlinNoiseSettings& Settings() const { return settings; }
    /// Replaces every parameter (the name is kept as given) and runs `Rebuild`.
    void SetSettings(const PerlinNoiseSettings& value);
    /// Reconfigures the generator from the settings (tables rebuilt at the next sample)
    /// and, for a gamma other than 0, the gamma curve. Every change of a parameter ends here.
    void Rebuild();

    /// The twenty presets, in menu order; filled by the first construction, never changed.
    static const GrowArray<PerlinNoiseSettings>& Presets();

    /// The most octaves a stored complexity gives (see `PerlinNoise::kMaxOctaves`).
    static constexpr int32_t kMaxComplexity = PerlinNoise::kMaxOctaves;

private:
    void RegisterCommands();

    PerlinNoise noise;
    double gammaCurve[kGammaCurveSize] = {};
    PerlinNoiseSettings settings{};
};
