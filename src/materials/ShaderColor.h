#pragma once

#include "materials/Shader.h"

/// A constant colour (straight alpha); each material channel's default block holds one
/// with the channel's default colour. In alpha mode it gives its luminance.
class ShaderColor : public Shader {
public:
    /// (0.8, 0.8, 0.8, 1).
    ShaderColor();
    ShaderColor(const ShaderColor& other);
    /// The given colour (the material manager builds channel colours this way).
    explicit ShaderColor(const FloatColor& color);

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "ShaderColor"; }
    Shader& AssignSameClass(const Shader& other) override;
    /// The base values and the colours within 0.001 per channel.
    bool Equals(const Shader& other) const override;
    std::unique_ptr<Shader> Clone() const override;
    const char* ShortName() const override { return "Color"; }
    const char* MenuName() const override { return "Basic Color"; }
    const char* ToolTip() const override { return "Double-click to open the Color Picker"; }
    bool IsEditable() const override { return true; }
    /// False whatever the alpha: a flat colour never makes a layer see-through.
    bool HasTransparency() const override { return false; }
    FloatColor& Evaluate(FloatColor& out, bool alphaMode, double uMin, double vMin, double uMax, double vMax,
                         double time, bool pointSample) override;
    /// 8 x 8: a flat colour needs no resolution.
    void NativeResolution(int32_t& outWidth, int32_t& outHeight) const override;

    /// Sets the four channels and recomputes the luminance.
    void SetColor(const FloatColor& color);
    const FloatColor& GetColor() const { return rgba; }
    double Luminance() const { return luminance; }

    /// Applies a colour chosen in the system colour picker (8-bit channels): each becomes
    /// value × 256 / 65535, alpha 1. The picker itself is opened by the toolkit's editor.
    void ApplyPickedColor(uint8_t red, uint8_t green, uint8_t blue);

private:
    void RegisterCommands();

    FloatColor rgba{0.8f, 0.8f, 0.8f, 1.0f};
    double luminance = 0.8;
};
