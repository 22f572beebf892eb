#pragma once

#include "materials/Shader.h"

#include "foundation/ByteString.h"

/// A layer of the host composition on the surface, chosen by layer index and read from
/// the media cache; the cache's default layer, or a built-in proxy picture, stands in
/// for a missing one. Its kind is 8 + the layer index.
class ShaderLayerMap : public Shader {
public:
    /// No layer (index -1), names "Layer Map"; lumaForAlpha chooses how the single alpha
    /// value is taken (luminance, or alpha).
    explicit ShaderLayerMap(bool lumaForAlpha = true);
    ShaderLayerMap(const ShaderLayerMap& other);

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "ShaderLayerMap"; }
    /// The base values, both names and the index (not lumaForAlpha).
    Shader& AssignSameClass(const Shader& other) override;
    bool Equals(const Shader& other) const override;
    std::unique_ptr<Shader> Clone() const override;
    const char* ShortName() const override;
    const char* MenuName() const override;
    const char* ToolTip() const override { return "Layer Map"; }
    void ResetToDefaults() override;
    bool IsEditable() const override { return false; }
    bool HasTransparency() const override { return true; }
    FloatColor& Evaluate(FloatColor& out, bool alphaMode, double uMin, double vMin, double uMax, double vMax,
                         double time, bool pointSample) override;
    void NativeResolution(int32_t& outWidth, int32_t& outHeight) const override;
    bool UsesHostLayer() const override { return true; }
    bool UsesHostLayerIndex(int32_t index) const override { return index == layerIndex; }

    /// The index only (names and kind stay).
    void SetFromRecord(int32_t index);
    /// Index, kind 8 + n and the names "Layer Map n" and "Layer n".
    void SetLayerIndex(int32_t index);
    int32_t LayerIndex() const { return layerIndex; }
    bool LumaForAlpha() const { return lumaForAlpha; }

private:
    void RegisterCommands();

    ByteString menuName{"Layer Map"};
    ByteString shortName{"Layer Map"};
    int32_t layerIndex = -1;
    bool lumaForAlpha = true;
    /// Zero-terminated copies of the names for the text queries.
    char menuText[32] = "Layer Map";
    char shortText[32] = "Layer Map";
};
