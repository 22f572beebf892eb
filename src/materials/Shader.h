#pragma once

#include "scene/NodeTransform.h"
#include "foundation/CommandEnabler.h"
#include "foundation/FloatColor.h"
#include "foundation/GrowArray.h"
#include "foundation/Matrix4.h"

#include <cstdint>
#include <memory>
#include <span>

class DravShaderParam;
class SceneX;
class qvWindow;

/// Luminance weights of shader colours (they sum to 1). Sampled image channels use the
/// video weights 0.299, 0.587, 0.114 instead.
inline constexpr float kShaderLumRed = 0.37333333f;
inline constexpr float kShaderLumGreen = 0.32f;
inline constexpr float kShaderLumBlue = 0.30666667f;

/// The shader luminance of a colour, in single precision (alpha does not enter).
inline float ShaderLuminance(float red, float green, float blue) {
    return kShaderLumRed * red + kShaderLumGreen * green + kShaderLumBlue * blue;
}

/// True when each of the four components differs by at most 0.001 (in single precision).
bool NearlyEquals(const FloatColor& a, const FloatColor& b);

/// The stored word of an interpolation code: 2 "Smooth", anything else "Linear".
const char* InterpolationName(int32_t code);
/// Exactly "Smooth" gives 2, anything else (null included) 1.
int32_t InterpolationFromName(const char* text);

/// A texture generator of a shader block: given a footprint in (u, v) texture space it
/// returns a colour (straight alpha). Concrete kinds: colour, gradient, grid, Perlin and
/// Worley noise, image and host layer. Every shader carries a placement transform whose
/// matrix the block applies to the footprint before evaluating.
///
/// A subclass constructor sets `kind`, calls `RegisterBaseCommands` and then registers
/// its own keys; its `WriteBody` calls the base first. The base "end" handler accepts
/// only the shader's own class name.
class Shader : public CommandEnabler {
public:
    /// Class codes held in `kind`.
    static constexpr int32_t kKindShader = 1;
    static constexpr int32_t kKindColor = 2;
    static constexpr int32_t kKindImage = 3;
    static constexpr int32_t kKindGradient = 4;
    static constexpr int32_t kKindNoisePerlin = 5;
    static constexpr int32_t kKindNoiseWorley = 6;
    static constexpr int32_t kKindGrid = 7;
    /// A layer map's kind is this plus its layer index (this alone without a layer).
    static constexpr int32_t kKindLayerMap = 8;

    /// The default size reported by shaders without a resolution of their own.
    static constexpr int32_t kUnlimitedResolution = 100000;

    Shader();
    Shader(const Shader& other);
    Shader& operator=(const Shader& other) = delete;
    ~Shader() override = default;

    // Virtual operations, in slot order.
    /// Writes the "transform" lines while the shader has a transform; subclasses call it
    /// first, then write their keys. Returns 0.
    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override = 0;
    const char* ClassName() const override { return "Shader"; }
    /// Copies kind, transform and matrix; subclasses call it, then copy their values.
    /// The other shader must be of the same class.
    virtual Shader& AssignSameClass(const Shader& other);
    /// 1 when kind and the four transform vectors are exactly equal, else 0.
    virtual int32_t EqualsBase(const Shader& other) const;
    /// After a material was copied or moved between scenes; importType is the scene's
    /// copy mode. The base does nothing.
    virtual void RelinkAfterImport(SceneX* target, SceneX* source, int32_t importType);
    /// Registers "transform" and "end" in this class's table.
    virtual void RegisterBaseCommands();
    /// `EqualsBase`; subclasses add their own values.
    virtual bool Equals(const Shader& other) const;
    /// A new shader of the same class with the same values.
    virtual std::unique_ptr<Shader> Clone() const = 0;
    /// Label of the shader kind on the shader-block panel ("Color").
    virtual const char* ShortName() const = 0;
    /// Longer display name ("Basic Color").
    virtual const char* MenuName() const = 0;
    /// Tool tip of the shader's swatch.
    virtual const char* ToolTip() const = 0;
    /// Sets kind and the class's default values; the base does nothing.
    virtual void ResetToDefaults();
    /// Reads the rows of a shader dialog back into the shader; the base does nothing.
    virtual void ApplyEditorValues(std::span<DravShaderParam* const> rows);
    virtual bool IsEditable() const = 0;
    /// Opens the shader's editor; true when the shader changed. which is 5 for a
    /// block's RGB shader and 6 for its alpha shader. The base opens nothing: false.
    virtual bool RunEditor(qvWindow* parent, int32_t which, int32_t reserved, bool fromSwatch);
    /// Width over height of the shader's picture; 1.
    virtual double AspectRatio() const;
    /// The blur step is 1 / this value in texture units; 200.
    virtual double BlurReferenceSize() const;
    /// Whether the shader can give alpha below 1.
    virtual bool HasTransparency() const = 0;
    /// Fills out with the colour over the footprint (already transformed and ordered,
    /// uMin <= uMax, vMin <= vMax; equal for a point) and returns it. In alpha mode the
    /// single mask value v comes back as (v, v, v, 1). time is read by media shaders
    /// only. Footprints outside [0, 1]^2 are legal: each class wraps or clamps.
    virtual FloatColor& Evaluate(FloatColor& out, bool alphaMode, double uMin, double vMin, double uMax,
                                 double vMax, double time, bool pointSample) = 0;
    /// The shader's native size in pixels; 100000 x 100000.
    virtual void NativeResolution(int32_t& outWidth, int32_t& outHeight) const;
    /// Length in time of the shader's media; 0 for none.
    virtual double MediaTime() const;
    virtual bool UsesHostLayer() const;
    virtual bool UsesHostLayerIndex(int32_t layerIndex) const;
    virtual bool UsesBackgroundMedia() const;
    /// Appends the shader's background media (borrowed pointers) to the list.
    virtual void CollectMedia(PointerArray& list);
    virtual void RelinkImage(SceneX* scene);
    virtual void RefreshMedia();

    /// Copies the transform, rebuilds the texture matrix and `hasTransform`.
    void SetTransform(const NodeTransform& value);

    int32_t Kind() const { return kind; }
    bool HasTransform() const { return hasTransform; }
    const NodeTransform& GetTransform() const { return transform; }
    /// p' = p x M, applied by the block to the footprint corners.
    const Matrix4& TextureMatrix() const { return textureMatrix; }

protected:
    /// The base "end" handler: succeeds when the next token is the shader's class name.
    static int EndCommand(CommandIO& stream, CommandEnabler& object);

    int32_t kind = kKindShader;
    bool hasTransform = false;
    /// Plain storage of pivot, translate, rotate (degrees) and scale.
    NodeTransform transform{"trs", "xyz"};
    Matrix4 textureMatrix;
};
