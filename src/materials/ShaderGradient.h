#pragma once

#include "materials/Shader.h"

#include "effects/GradientUnit.h"
#include "materials/Gradient.h"

#include <cstdint>
#include <vector>

/// The gradient editor's undo history of one shader: snapshots of the edited gradient and
/// the index of the one the next undo restores (-1 for none). It outlives each opening of
/// the editor; a copied shader starts with an empty history of its own.
struct GradientEditHistory {
    std::vector<Gradient> snapshots;
    int32_t position = -1;

    GradientEditHistory() = default;
    GradientEditHistory(const GradientEditHistory&) {}
    GradientEditHistory& operator=(const GradientEditHistory&) { return *this; }
};

/// A colour ramp laid over the unit square in one of the six gradient types. The ramp is
/// the gradient of the owned `GradientUnit`; only the ramp is used here.
class ShaderGradient : public Shader {
public:
    /// A default unit: `Gradient::SetUnitDefault`, "Linear", "Special RGB", smoothness 1.
    ShaderGradient();
    ShaderGradient(const ShaderGradient& other);

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "ShaderGradient"; }
    Shader& AssignSameClass(const Shader& other) override;
    /// The base values and the ramp: two shaders with different ramps differ.
    bool Equals(const Shader& other) const override;
    std::unique_ptr<Shader> Clone() const override;
    const char* ShortName() const override { return "Gradient"; }
    const char* MenuName() const override { return "Gradient"; }
    const char* ToolTip() const override { return "Double-click to open the Gradient Editor"; }
    /// The unit becomes a copy of a default one.
    void ResetToDefaults() override;
    bool IsEditable() const override { return true; }
    /// True when any opacity stop's red channel is below 65535.
    bool HasTransparency() const override;
    FloatColor& Evaluate(FloatColor& out, bool alphaMode, double uMin, double vMin, double uMax, double vMax,
                         double time, bool pointSample) override;

    /// Opens the gradient editor on the unit (when the Set-Up Window's dialogs are there);
    /// true when the person confirmed and the unit changed to the edited one.
    bool RunEditor(qvWindow* parent, int32_t which, int32_t reserved, bool fromSwatch) override;

    GradientEditHistory& EditHistory() { return editHistory; }
    GradientUnit& GetGradientUnit() { return gradientUnit; }
    const GradientUnit& GetGradientUnit() const { return gradientUnit; }

private:
    void RegisterCommands();

    GradientUnit gradientUnit;
    GradientEditHistory editHistory;
};
