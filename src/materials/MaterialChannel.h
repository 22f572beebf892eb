#pragma once

#include "materials/ShaderBlock.h"

#include "foundation/CommandEnabler.h"
#include "foundation/FloatColor.h"
#include "foundation/GrowArray.h"
#include "foundation/Point3.h"

#include <cstdint>
#include <memory>
#include <vector>

class SceneX;
struct ShadingSample;

/// One surface property of a material (colour, specular, bump, transparency or
/// reflectivity): an active flag and an ordered list of texture layers (`ShaderBlock`s,
/// top layer first) that are evaluated at a sample's footprint and composited into one
/// colour. The channel also casts the secondary rays of reflection and transmission.
/// Owns its blocks and, through them, their shaders.
class MaterialChannel : public CommandEnabler {
public:
    MaterialChannel();
    ~MaterialChannel() override;
    MaterialChannel(const MaterialChannel&) = delete;
    MaterialChannel& operator=(const MaterialChannel&) = delete;

    int WriteBody(CommandIO& stream) override;
    const char* ClassName() const override { return "MaterialChannel"; }

    /// Evaluates and composites the blocks over the footprint (see the class comment);
    /// base may be null. Returns out.
    virtual FloatColor& EvaluateBlocks(FloatColor& out, bool grey, double u, double v, double uMax, double vMax,
                                       double time, const FloatColor* base, bool lumForAlpha, bool evaluateAll,
                                       bool bake);
    /// `EvaluateBlocks` over the sample's footprint (grey for one-component channels).
    virtual FloatColor& EvaluateSample(FloatColor& out, const ShadingSample& sample, double time,
                                       const FloatColor* base, bool lumForAlpha);
    /// Copies this channel's kind values from another of the same kind.
    virtual void AssignFrom(const MaterialChannel& other) = 0;
    /// Every value equal (colours within 0.001).
    virtual bool Equals(const MaterialChannel& other) const = 0;
    /// A new channel of the same kind with these values, relinked into the target scene.
    virtual std::unique_ptr<MaterialChannel> Clone(SceneX* target, SceneX* source, int32_t mode) const = 0;
    virtual void RelinkAfterImport(SceneX* target, SceneX* source, int32_t mode);
    /// Values within 0.001 and the blocks' settings equal (`active` not compared).
    virtual bool EqualsSettings(const MaterialChannel& other) const;
    virtual ShaderBlock& BlockFromSettings() { return settingsBlock; }
    ShaderBlock& DefaultBlock() { return defaultBlock; }
    virtual bool UsesLumForAlpha() const { return false; }
    virtual bool UsesBaseValue() const { return false; }
    /// Releases every block; active again; the kind's defaults.
    virtual void ResetToDefaults();
    /// The channel's value at the sample (lit: lighting applies to it).
    virtual FloatColor& Evaluate(FloatColor& out, SceneX* scene, ShadingSample& sample, double time, bool lit) = 0;
    /// `EvaluateBlocks` at one point in bake mode.
    virtual FloatColor& EvaluateAt(FloatColor& out, bool grey, double u, double v, double time);
    /// Whether evaluating the channel per sample can be skipped.
    virtual bool HasNoEffect() const;

    void CopyBase(const MaterialChannel& other);
    bool EqualsBase(const MaterialChannel& other) const;

    /// Appends a copy of the block (a default block when null); returns the new block.
    ShaderBlock* AddBlock(const ShaderBlock* block);
    /// Replaces the blocks by copies of another channel's.
    void AssignBlocks(const MaterialChannel& other);
    /// Forgets every block.
    void ForgetBlocks() { blocks.clear(); }
    int32_t BlockCount() const { return int32_t(blocks.size()); }
    /// Whether any block is switched on; without one the channel gives its base alone.
    /// Inline: the shading asks at every sample, of channels that mostly have no block.
    bool HasActiveBlocks() const {
        for (const auto& block : blocks) {
            if (block->active) return true;
        }
        return false;
    }
    /// Null outside 0 .. count - 1.
    ShaderBlock* GetBlock(int32_t index) const;
    /// The last block, given a shader of the kind when it has no RGB shader; null when
    /// the list is empty.
    ShaderBlock* LastImageBlock();
    ShaderBlock* LastLayerMapBlock();
    ShaderBlock* LastGridBlock();
    ShaderBlock* LastNoiseBlock();
    /// As the last-block operations, appending a default block first when the list is
    /// empty (`ImageBlock` also when appendNew is set).
    ShaderBlock* ImageBlock(bool appendNew);
    ShaderBlock* LayerMapBlock();
    ShaderBlock* GridBlock();
    ShaderBlock* NoiseBlock();

    /// Raises width and height to the blocks' native sizes (only when active).
    void NativeResolution(int32_t& width, int32_t& height) const;
    double MediaTime() const;
    bool UsesHostLayer() const;
    bool UsesHostLayerIndex(int32_t layerIndex) const;
    bool UsesBackgroundMedia() const;
    void CollectMedia(PointerArray& list);
    void RelinkImages(SceneX* scene);
    void RefreshMedia();

    /// Casts a reflection ray (reflectWeight > 0) and a refraction ray (refractWeight
    /// > 0) from the sample and sums the colours of what they hit. The weights are only
    /// tested. sampleDirection and incoming may be null.
    static FloatColor& CastSecondaryRays(FloatColor& out, SceneX* scene, ShadingSample& sample,
                                         double reflectWeight, double refractWeight, double refractionIndex,
                                         double falloffStart, double falloffEnd, const Point3* sampleDirection,
                                         const Point3* incoming);

    bool active = true;
    /// 4 for colour-valued channels, 1 for grey ones.
    int32_t componentCount = 4;

protected:
    /// What `EvaluateBlocks` gives without a switched-on block: the base (transparent black
    /// for none), finished as a composite is. Returns out.
    static FloatColor& StoreBaseAlone(FloatColor& out, const FloatColor* base, bool grey, bool lumForAlpha);
    /// Registers "active", "begin" and "end" into the kind's table.
    void RegisterBaseCommands();
    /// Makes the settings block's RGB shader a constant colour with that grey value.
    void SetSettingsColor(const FloatColor& color, double grey);

    std::vector<std::unique_ptr<ShaderBlock>> blocks;
    ShaderBlock settingsBlock;
    ShaderBlock defaultBlock;

private:
    static int BeginCommand(CommandIO& stream, CommandEnabler& object);
    static int EndCommand(CommandIO& stream, CommandEnabler& object);
};

/// The surface colour over an optional base colour.
class MaterialChannelColor final : public MaterialChannel {
public:
    MaterialChannelColor();
    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "MaterialChannelColor"; }
    void AssignFrom(const MaterialChannel& other) override;
    bool Equals(const MaterialChannel& other) const override;
    std::unique_ptr<MaterialChannel> Clone(SceneX* target, SceneX* source, int32_t mode) const override;
    bool EqualsSettings(const MaterialChannel& other) const override;
    ShaderBlock& BlockFromSettings() override;
    bool UsesBaseValue() const override { return useBaseColor; }
    void ResetToDefaults() override;
    /// Whether `Evaluate` takes one of its two short ways, which read nothing of the sample
    /// (so the shading may keep its answer for a whole face). `Evaluate` tests them apart,
    /// which is faster there: change both together.
    bool SameAtEverySample(bool) const { return !active || !HasActiveBlocks(); }
    // Inline: the shading asks at every sample, and a colour without blocks is its base
    // colour alone, worked out without the layer set-up.
    FloatColor& Evaluate(FloatColor& out, SceneX*, ShadingSample& sample, double time, bool) override {
        if (!active) return out = FloatColor{0.0f, 0.0f, 0.0f, 0.0f};
        const FloatColor* base = useBaseColor ? &color : nullptr;
        if (!HasActiveBlocks()) return StoreBaseAlone(out, base, componentCount == 1, false);
        return EvaluateSample(out, sample, time, base, false);
    }
    FloatColor& EvaluateAt(FloatColor& out, bool grey, double u, double v, double time) override;
    bool HasNoEffect() const override { return false; }
    /// Whether the layers may let the surface be seen through.
    bool MayBeTransparent() const;

    bool useBaseColor = true;
    FloatColor color{0.8f, 0.8f, 0.8f, 1.0f};
};

/// The highlight colour; its brightness and sharpness are read by the shading.
class MaterialChannelSpecular final : public MaterialChannel {
public:
    MaterialChannelSpecular();
    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "MaterialChannelSpecular"; }
    void AssignFrom(const MaterialChannel& other) override;
    bool Equals(const MaterialChannel& other) const override;
    std::unique_ptr<MaterialChannel> Clone(SceneX* target, SceneX* source, int32_t mode) const override;
    bool EqualsSettings(const MaterialChannel& other) const override;
    void ResetToDefaults() override;
    /// Whether `Evaluate` takes one of its two short ways, which read nothing of the sample
    /// (tested apart there, as the colour's: change both together).
    bool SameAtEverySample(bool lit) const { return !active || !lit || !HasActiveBlocks(); }
    // Inline, as the transparency's: a channel without blocks is white at every sample.
    FloatColor& Evaluate(FloatColor& out, SceneX*, ShadingSample& sample, double time, bool lit) override {
        if (!active || !lit) return out = FloatColor{0.0f, 0.0f, 0.0f, 0.0f};
        if (!HasActiveBlocks()) return out = FloatColor{1.0f, 1.0f, 1.0f, 1.0f};
        return EvaluateSample(out, sample, time, nullptr, UsesLumForAlpha());
    }
    FloatColor& EvaluateAt(FloatColor& out, bool grey, double u, double v, double time) override;
    bool HasNoEffect() const override;

    double brightness = 0.2;
    double sharpness = 80.0;
};

/// Bends the sample's normals by the grey height of its layers.
class MaterialChannelBump final : public MaterialChannel {
public:
    MaterialChannelBump();
    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "MaterialChannelBump"; }
    void AssignFrom(const MaterialChannel& other) override;
    bool Equals(const MaterialChannel& other) const override;
    std::unique_ptr<MaterialChannel> Clone(SceneX* target, SceneX* source, int32_t mode) const override;
    bool EqualsSettings(const MaterialChannel& other) const override;
    void ResetToDefaults() override;
    /// Whether `Evaluate` takes its short way, which reads nothing of the sample.
    bool SameAtEverySample(bool) const { return !active || amount == 0.0 || blocks.empty(); }
    // Inline: the shading asks at every sample, and most materials have no bump.
    FloatColor& Evaluate(FloatColor& out, SceneX*, ShadingSample& sample, double time, bool lit) override {
        if (SameAtEverySample(lit)) return out = FloatColor{0.0f, 0.0f, 0.0f, 0.0f};
        return BendSample(out, sample, time);
    }
    bool HasNoEffect() const override;
    /// Bends a direction by the bump across the sample's footprint.
    void PerturbNormal(SceneX* scene, const ShadingSample& sample, double time, Point3& direction);

    double amount = 0.0;

private:
    /// `Evaluate` of a channel that bends: the height at the sample, the normals bent.
    FloatColor& BendSample(FloatColor& out, ShadingSample& sample, double time);
};

/// The rays of transparency and reflectivity: a table of directions about +y for the
/// channel's ray count and spread.
class RayDirections {
public:
    /// Rebuilds the table for the count and spread; a count above the limit is capped
    /// (the table holds the square number of directions at or below it).
    void Build(int32_t count, double spread);
    int32_t Count() const { return directions.Count(); }
    /// Direction i of a loop over `count` rays: the table is reused from its start when
    /// the count is not a perfect square (the table is then smaller than the count).
    const Point3& Direction(int32_t i) const { return directions[i % directions.Count()]; }

    /// The largest ray count a channel casts per sample.
    static constexpr int32_t kMaxRays = 1024;

private:
    Point3Array directions{10};
};

/// Grey opacity with the refraction settings of transmitted rays.
class MaterialChannelTransparency final : public MaterialChannel {
public:
    MaterialChannelTransparency();
    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "MaterialChannelTransparency"; }
    void AssignFrom(const MaterialChannel& other) override;
    bool Equals(const MaterialChannel& other) const override;
    std::unique_ptr<MaterialChannel> Clone(SceneX* target, SceneX* source, int32_t mode) const override;
    bool EqualsSettings(const MaterialChannel& other) const override;
    void ResetToDefaults() override;
    /// Whether `Evaluate` takes its short way, which reads nothing of the sample.
    bool SameAtEverySample(bool) const { return !active || !HasActiveBlocks(); }
    // Inline: the shading asks at every sample, and a channel without blocks is white.
    FloatColor& Evaluate(FloatColor& out, SceneX*, ShadingSample& sample, double time, bool lit) override {
        if (SameAtEverySample(lit)) return out = FloatColor{1.0f, 1.0f, 1.0f, 1.0f};
        return EvaluateSample(out, sample, time, nullptr, false);
    }
    FloatColor& EvaluateAt(FloatColor& out, bool grey, double u, double v, double time) override;
    bool HasNoEffect() const override;
    void RebuildRays() { rayDirections.Build(numRays, spread); }

    RayDirections rayDirections;
    double amount = 0.0;
    double refraction = 1.0;
    int32_t numRays = 1;
    double spread = 0.0;
};

/// An environment image in the mirror direction plus ray-traced reflections.
class MaterialChannelReflectivity final : public MaterialChannel {
public:
    MaterialChannelReflectivity();
    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "MaterialChannelReflectivity"; }
    void AssignFrom(const MaterialChannel& other) override;
    bool Equals(const MaterialChannel& other) const override;
    std::unique_ptr<MaterialChannel> Clone(SceneX* target, SceneX* source, int32_t mode) const override;
    bool EqualsSettings(const MaterialChannel& other) const override;
    bool UsesLumForAlpha() const override { return true; }
    void ResetToDefaults() override;
    /// Whether `Evaluate` takes its short way, which reads nothing of the sample.
    bool SameAtEverySample(bool) const {
        return !active || (amount == 0.0 && raytraceAmount == 0.0) || (raytraceAmount == 0.0 && blocks.empty());
    }
    // Inline: the shading asks at every sample, and most materials reflect nothing.
    FloatColor& Evaluate(FloatColor& out, SceneX* scene, ShadingSample& sample, double time, bool lit) override {
        if (SameAtEverySample(lit)) return out = FloatColor{0.0f, 0.0f, 0.0f, 0.0f};
        return ReflectSample(out, scene, sample, time);
    }
    bool HasNoEffect() const override;
    void RebuildRays() { rayDirections.Build(numRays, spread); }

    RayDirections rayDirections;
    double amount = 0.0;
    double raytraceAmount = 0.0;
    int32_t numRays = 1;
    double spread = 0.0;
    double falloffStart = 0.0;
    double falloffEnd = 0.0;

private:
    /// `Evaluate` of a channel that reflects something.
    FloatColor& ReflectSample(FloatColor& out, SceneX* scene, ShadingSample& sample, double time);
};

/// The shader luminance the material code uses for grey values.
float MaterialLuminance(const FloatColor& color);
