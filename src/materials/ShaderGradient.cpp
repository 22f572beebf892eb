/*
 * Colours a sample from the ramp of an owned GradientUnit. Evaluate reduces the footprint to one
 * point, converts it to the coordinates of the gradient type and lets the shared gradient code
 * look up the colour. Reading, writing, copying and comparing treat the unit together with the
 * base shader's values, while the editor is reached through an installed hook.
 */
#include "materials/ShaderGradient.h"

#include "materials/ShaderEditors.h"
#include "materials/internal/GradientMapping.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <cstring>

static NameTable& ShaderGradientCommands() {
    static NameTable table(97);
    return table;
}

ShaderGradient::ShaderGradient() {
    kind = kKindGradient;
    RegisterCommands();
}

// editHistory is not listed here, so the copy begins with an empty one.
ShaderGradient::ShaderGradient(const ShaderGradient& other) : Shader(other), gradientUnit(other.gradientUnit) {}

bool ShaderGradient::RunEditor(qvWindow* parent, int32_t, int32_t, bool fromSwatch) {
    const ShaderEditorHooks& hooks = GetShaderEditorHooks();
    // Without an installed hook the test stops before the call and reports no change.
    return hooks.runGradientEditor != nullptr && hooks.runGradientEditor(*this, parent, fromSwatch);
}

NameTable* ShaderGradient::CommandTable() const {
    return &ShaderGradientCommands();
}

void ShaderGradient::RegisterCommands() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterBaseCommands();
    RegisterCommand("begin", [](CommandIO& stream, CommandEnabler& object) {
        char token[CommandIO::kTokenSize];
        if (stream.NextToken(token, sizeof token) != kCommandOk || std::strcmp(token, "GradientUnit") != 0)
            return kCommandFailed;
        // The unit becomes the stream's current object, so the nested block is read straight into
        // this shader.
        stream.PushObject(&static_cast<ShaderGradient&>(object).gradientUnit);
        return kCommandOk;
    });
    RegisterCommand("end", EndCommand);
}

int ShaderGradient::WriteBody(CommandIO& stream) {
    const int base = Shader::WriteBody(stream);
    const int unit = gradientUnit.WriteBlock(stream);
    // Both parts are written even when the first fails; the base's error code takes precedence.
    return base != 0 ? base : unit;
}

Shader& ShaderGradient::AssignSameClass(const Shader& other) {
    Shader::AssignSameClass(other);
    gradientUnit.Assign(static_cast<const ShaderGradient&>(other).gradientUnit);
    return *this;
}

bool ShaderGradient::Equals(const Shader& other) const {
    // The ramp is part of the texture: a block whose ramp changed must be seen as changed.
    return EqualsBase(other) != 0 && gradientUnit.Equals(static_cast<const ShaderGradient&>(other).gradientUnit);
}

std::unique_ptr<Shader> ShaderGradient::Clone() const {
    return std::make_unique<ShaderGradient>(*this);
}

void ShaderGradient::ResetToDefaults() {
    kind = kKindGradient;
    gradientUnit.Assign(GradientUnit());
}

bool ShaderGradient::HasTransparency() const {
    for (const ColorStop& stop : gradientUnit.GetGradient().opacityStops) {
        if (stop.color.GetRed() < 65535)
            return true;
    }
    return false;
}

// One sample point of a footprint axis: its low end, unless the footprint straddles 0
// or 1, where the ramp's seam is shown instead (1 wins).
static double PickSample(double low, double high) {
    // A footprint of -0.1 to 0.1 gives 0, 0.9 to 1.1 gives 1, and -0.5 to 1.5 gives 1 because the
    // second test overwrites the first.
    double value = low;
    if (low < 0.0 && 0.0 < high)
        value = 0.0;
    if (low < 1.0 && 1.0 < high)
        value = 1.0;
    return value;
}

FloatColor& ShaderGradient::Evaluate(FloatColor& out, bool alphaMode, double uMin, double vMin, double uMax,
                                     double vMax, double, bool) {
    const double u = PickSample(uMin, uMax);
    const double v = PickSample(vMin, vMax);
    const Gradient& gradient = gradientUnit.GetGradient();
    double x;
    double y;
    if (gradient.type == Gradient::kLinear) {
        x = v;
        y = u;
    } else {
        // Centres the square on 0 with u mirrored: u = 0 gives x = 1 and u = 1 gives x = -1.
        x = (0.5 - u) * 2.0;
        y = gradient.type == Gradient::kTriangle ? (v - 0.5) * -2.0 : (v - 0.5) * 2.0;
    }
    materials::detail::EvaluateGradientAtPoint(out, gradient, x, y, true);
    if (alphaMode) {
        // A ramp of uniform opacity has no useful alpha to show, so its luminance is used.
        const float value = gradient.HasOpacityVariation() ? out.alpha : ShaderLuminance(out.red, out.green, out.blue);
        out = {value, value, value, 1.0f};
    }
    return out;
}
