/*
 * Supplies one constant colour, whatever the sample position, and in alpha mode its luminance as a
 * grey. SetColor writes the colour and its stored luminance together, so reading a command,
 * assigning, picking and constructing from a colour all go through it. Evaluate then only copies
 * stored values and computes nothing per sample.
 */
#include "materials/ShaderColor.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

static NameTable& ShaderColorCommands() {
    static NameTable table(97);
    return table;
}

ShaderColor::ShaderColor() {
    kind = kKindColor;
    // Replaces the 0.8 that luminance starts with by the value computed from the default colour.
    SetColor(rgba);
    RegisterCommands();
}

// The luminance is copied along with its colour, so it needs no recomputation.
ShaderColor::ShaderColor(const ShaderColor& other) : Shader(other), rgba(other.rgba), luminance(other.luminance) {}

ShaderColor::ShaderColor(const FloatColor& color) : ShaderColor() {
    SetColor(color);
}

void ShaderColor::RegisterCommands() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterBaseCommands();
    RegisterCommand("color", [](CommandIO& stream, CommandEnabler& object) {
        auto& shader = static_cast<ShaderColor&>(object);
        float values[4] = {shader.rgba.red, shader.rgba.green, shader.rgba.blue, shader.rgba.alpha};
        // The shader changes only after a successful read; a failed line leaves the old colour in
        // place.
        if (stream.ReadColor(values, 4) != kCommandOk)
            return kCommandFailed;
        shader.SetColor({values[0], values[1], values[2], values[3]});
        return kCommandOk;
    });
    RegisterCommand("end", EndCommand);
}

NameTable* ShaderColor::CommandTable() const {
    return &ShaderColorCommands();
}

int ShaderColor::WriteBody(CommandIO& stream) {
    int result = Shader::WriteBody(stream);
    stream.PrintLine("color %g %g %g %g\n", rgba.red, rgba.green, rgba.blue, rgba.alpha);
    return result;
}

Shader& ShaderColor::AssignSameClass(const Shader& other) {
    Shader::AssignSameClass(other);
    // Goes through SetColor so that the luminance follows the new colour; the cast requires other
    // to be a ShaderColor.
    SetColor(static_cast<const ShaderColor&>(other).rgba);
    return *this;
}

bool ShaderColor::Equals(const Shader& other) const {
    if (EqualsBase(other) == 0)
        return false;
    return NearlyEquals(rgba, static_cast<const ShaderColor&>(other).rgba);
}

std::unique_ptr<Shader> ShaderColor::Clone() const {
    return std::make_unique<ShaderColor>(*this);
}

void ShaderColor::SetColor(const FloatColor& color) {
    rgba = color;
    luminance = ShaderLuminance(rgba.red, rgba.green, rgba.blue);
}

FloatColor& ShaderColor::Evaluate(FloatColor& out, bool alphaMode, double, double, double, double, double, bool) {
    if (alphaMode) {
        const float value = static_cast<float>(luminance);
        out = {value, value, value, 1.0f};
        return out;
    }
    out = rgba;
    return out;
}

void ShaderColor::NativeResolution(int32_t& outWidth, int32_t& outHeight) const {
    outWidth = 8;
    outHeight = 8;
}

void ShaderColor::ApplyPickedColor(uint8_t red, uint8_t green, uint8_t blue) {
    // The picker's 8-bit channels are scaled by 256, so full intensity lands just below 1.
    const auto toUnit = [](uint8_t channel) { return static_cast<float>(channel * 256 / 65535.0); };
    // For example 255 gives 65280 / 65535, about 0.9961, and 0 stays 0.
    SetColor({toUnit(red), toUnit(green), toUnit(blue), 1.0f});
}
