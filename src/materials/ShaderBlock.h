#pragma once

#include "materials/Shader.h"

#include "foundation/CommandEnabler.h"
#include "foundation/FloatColor.h"
#include "foundation/GrowArray.h"

#include <cstdint>
#include <memory>

class SceneX;

/// One texture layer of a material channel: an RGB shader that gives colour and an alpha
/// shader that gives coverage (each optional and owned), with the layer's settings:
/// active, blending style and amount (applied by the channel), a blur per shader (turned
/// into a kernel of weights when set, never per sample), inversion and repeat flags.
/// Copies are deep: kernels are copied and shaders cloned.
class ShaderBlock : public CommandEnabler {
public:
    ShaderBlock();
    ShaderBlock(const ShaderBlock& other);
    ShaderBlock& operator=(const ShaderBlock& other);
    ~ShaderBlock() override;

    // Virtual operations, in slot order.
    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "ShaderBlock"; }
    /// Copies every field; the own shaders are replaced by clones of the other's.
    virtual ShaderBlock& AssignFrom(const ShaderBlock& other);
    /// The settings (not the shaders, not useLumForAlpha) are equal.
    virtual bool EqualsSettings(const ShaderBlock& other) const;
    virtual void RelinkAfterImport(SceneX* target, SceneX* source, int32_t importType);
    /// Restores the defaults (useLumForAlpha keeps its value) and frees both kernels.
    /// With deleteShaders the shaders are destroyed, without it they are only forgotten
    /// (their new owner has already taken them over).
    virtual void Reset(bool deleteShaders);
    /// `Reset` with deletion.
    virtual void Clear();
    /// Same texture: activity, presence and equality of both shaders, blurs, inversion
    /// and repeat flags (blending does not change the block's own texture).
    virtual bool EqualsTexture(const ShaderBlock& other) const;
    /// Inactive, or without any shader.
    virtual bool IsEmpty() const;
    /// When active, raises each value to the largest one a present shader reports.
    virtual void NativeResolution(int32_t& width, int32_t& height) const;
    /// The larger positive media time of the shaders, else 0.
    virtual double MediaTime() const;
    virtual bool UsesHostLayer() const;
    virtual bool UsesHostLayerIndex(int32_t layerIndex) const;
    virtual bool UsesBackgroundMedia() const;
    virtual void CollectMedia(PointerArray& list);
    virtual void RelinkImages(SceneX* scene);
    virtual void RefreshMedia();

    Shader* GetRgbShader() const { return rgbShader.get(); }
    Shader* GetAlphaShader() const { return alphaShader.get(); }
    /// Destroys the present shader and takes the given one (null allowed).
    void SetRgbShader(std::unique_ptr<Shader> shader);
    void SetAlphaShader(std::unique_ptr<Shader> shader);
    /// Destroys the present shader and stores a clone of the given one (null clears).
    bool SetRgbShaderCopy(const Shader* shader);
    bool SetAlphaShaderCopy(const Shader* shader);
    /// Hands the shader over to the caller; the block no longer has it.
    std::unique_ptr<Shader> TakeRgbShader() { return std::move(rgbShader); }
    std::unique_ptr<Shader> TakeAlphaShader() { return std::move(alphaShader); }

    /// Stores the blur and rebuilds that kernel: 2 * ceil(blur) + 1 taps per axis, none
    /// for a blur of 0 or below.
    void SetRgbBlur(double blur);
    void SetAlphaBlur(double blur);
    double RgbBlur() const { return rgbBlur; }
    double AlphaBlur() const { return alphaBlur; }
    /// Taps per axis of a kernel; 0 while there is none.
    int32_t RgbKernelSize() const { return rgbKernel ? rgbKernelSize : 0; }
    int32_t AlphaKernelSize() const { return alphaKernel ? alphaKernelSize : 0; }
    /// The kernel's weights row by row, or null.
    const float* RgbKernel() const { return rgbKernel.get(); }
    const float* AlphaKernel() const { return alphaKernel.get(); }

    /// The block's colour for one sample of a material channel (the channel skips
    /// inactive blocks). lumAlpha: without an alpha shader, alpha is the colour's
    /// luminance. ignoreBounds: evaluate non-repeating shaders outside the unit square
    /// too. Allocates nothing.
    FloatColor& evaluateShaderBlock(FloatColor& out, bool alphaMode, double uMin, double vMin, double uMax,
                                    double vMax, double time, bool lumAlpha, bool ignoreBounds, bool pointSample);

    /// A default shader of the class stored under that name ("ShaderNoise" is the old
    /// name of the Perlin shader), or null for an unknown name.
    static std::unique_ptr<Shader> CreateShaderByClassName(const char* className);

    bool active = true;
    /// Blend mode number (1 Normal .. 9 MagicGlue3), applied by the channel.
    int32_t blendingStyle = 1;
    double blendingAmount = 1.0;
    bool rgbInverted = false;
    bool alphaInverted = false;
    bool rgbRepeat = true;
    bool alphaRepeat = true;
    /// Set by the owning channel after an import; not read by the evaluation.
    bool useLumForAlpha = false;

private:
    void RegisterCommands();
    /// The "begin" handler: creates the shader named on the line.
    static int createShaderByName(CommandIO& stream, CommandEnabler& object);

    double rgbBlur = 0.0;
    std::unique_ptr<float[]> rgbKernel;
    int32_t rgbKernelSize = 0;
    double alphaBlur = 0.0;
    std::unique_ptr<float[]> alphaKernel;
    int32_t alphaKernelSize = 0;
    std::unique_ptr<Shader> rgbShader;
    std::unique_ptr<Shader> alphaShader;
    /// A shader read with an index other than 0 or 1: its lines are read, then dropped.
    std::unique_ptr<Shader> discardedShader;
};

/// The blur kernel: n x n weights row by row, weight = 2^(-2(x^2 + y^2)) over x, y in
/// [-1, 1] (both 0 for n = 1), normalised to sum 1. The blur value does not enter.
void BuildBlurKernel(double blur, int32_t n, float* weights);
