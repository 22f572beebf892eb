#pragma once

#include "materials/MaterialChannel.h"

#include "scene/SceneMember.h"
#include "foundation/FloatColor.h"

#include <array>
#include <cstdint>
#include <memory>

class MediaEntry;
class qvColor;
struct Point3;
struct FaceChannelValues;
struct ShadingSample;
struct SurfaceChannels;

/// Shading styles of a material; -1 wherever a style can be overridden means the
/// material's own.
enum MaterialStyle : int32_t {
    kStyleStandard = 0,
    kStyleAbsolute = 1,
    kStyleCartoon = 2,
    kStyleMatte = 3,
    kStyleShadowCatcher = 4,
    kStyleWireframe = 5,
    kStyleHiddenLine = 6,
    kStyleFresnel = 7,
};

/// The word of a style ("Standard" for any other value), and the style of a word (exact
/// comparison; anything else is Standard).
const char* MaterialStyleName(int32_t style);
int32_t MaterialStyleFromName(const char* word);

/// Bits of the channel mask of `MaterialX::ShadeSample` (0 means 31).
inline constexpr int32_t kMaskSpecular = 2;
inline constexpr int32_t kMaskBump = 4;
inline constexpr int32_t kMaskColor = 8;
inline constexpr int32_t kMaskReflectivity = 16;
inline constexpr int32_t kMaskSpecular1 = 512;
inline constexpr int32_t kMaskBump1 = 1024;
inline constexpr int32_t kMaskColor1 = 2048;
inline constexpr int32_t kMaskReflectivity1 = 4096;

class MaterialX;

/// The abstract material member (kind 8) that material stacks name.
class Material : public SceneMember {
public:
    Material(SceneX& scene, const char* name) : SceneMember(scene, kKindMaterial, name) { ++generation; }
    Material(SceneX& scene, const Material& source, int32_t copyMode)
        : SceneMember(scene, kKindMaterial, source, copyMode) {
        ++generation;
    }
    ~Material() override { ++generation; }
    int32_t GetKind() const override { return kKindMaterial; }
    /// ORs into the sample's needs what the material's channels need of the geometry.
    virtual void AddRenderNeeds(ShadingSample& sample) = 0;
    /// The premultiplied colour of one surface sample.
    virtual FloatColor ShadeSample(ShadingSample& sample, bool fixedTime, int32_t styleOverride,
                                   int32_t channelMask, int32_t channelSet, void* const* colourArgs,
                                   bool bake) = 0;
    /// The concrete material, or null: a virtual call where the shading of every sample
    /// asks, cheaper than a dynamic cast.
    virtual MaterialX* AsMaterialX() { return nullptr; }

    /// Changes whenever a material is made or destroyed (never 0). While it stays the same,
    /// a member address once found to be a given material still is that material: no other
    /// member can have been made at that address in between.
    static uint64_t Generation() { return generation; }

private:
    static inline uint64_t generation = 1;
};

/// The material: a shading style, style settings, ten channels (two sets of colour,
/// specular, bump, transparency and reflectivity; set 1 is used by the Fresnel style
/// only) and the OpenGL textures baked from them (cache entries the media cache owns;
/// the material only links them, and each side unlinks the other when it goes).
class MaterialX : public Material {
public:
    static constexpr int32_t kChannelCount = 10;

    MaterialX(SceneX& scene, const char* name);
    /// A copy of source named `name` in the scene (channels cloned with copy mode 2).
    MaterialX(SceneX& scene, const char* name, const MaterialX& source);
    /// The member copy into a scene by the copy mode.
    MaterialX(SceneX& scene, const MaterialX& source, int32_t copyMode);
    /// Releases the cached textures.
    ~MaterialX() override;

    /// Copies style, fresnel, line and hidden-fill values and every channel (relinked
    /// into this scene); drops the cached textures.
    MaterialX& Assign(const MaterialX& source);
    void CopySettingsFrom(const MaterialX& source) { Assign(source); }
    void ResetToDefaults();

    MaterialX* AsMaterialX() override { return this; }
    int32_t GetStyle() const { return style; }
    void SetStyle(int32_t value) { style = value; }
    MaterialChannel* Channel(int32_t index) const;
    // Inline: the shading asks for them per sample.
    MaterialChannelColor* ColorChannel(bool firstSet) const {
        return static_cast<MaterialChannelColor*>(channels[firstSet ? 0 : 5].get());
    }
    MaterialChannelSpecular* SpecularChannel(bool firstSet) const {
        return static_cast<MaterialChannelSpecular*>(channels[firstSet ? 1 : 6].get());
    }
    MaterialChannelBump* BumpChannel(bool firstSet) const {
        return static_cast<MaterialChannelBump*>(channels[firstSet ? 2 : 7].get());
    }
    MaterialChannelTransparency* TransparencyChannel(bool firstSet) const {
        return static_cast<MaterialChannelTransparency*>(channels[firstSet ? 3 : 8].get());
    }
    MaterialChannelReflectivity* ReflectivityChannel(bool firstSet) const {
        return static_cast<MaterialChannelReflectivity*>(channels[firstSet ? 4 : 9].get());
    }

    void SetBaseColor(const FloatColor& color);
    FloatColor GetBaseColor() const;
    void SetSpecular(double sharpness, double brightness);
    void GetSpecular(double& sharpness, double& brightness, bool firstSet) const;
    void SetTransparencyAmount(double amount);
    /// 0 while the channel is inactive.
    double GetTransparencyAmount(bool firstSet) const;
    void SetReflectivityAmount(double amount);
    double GetReflectivityAmount(bool firstSet) const;
    void SetBumpAmount(double amount);
    double GetBumpAmount(bool firstSet) const;
    bool UseHiddenFillMaterial() const { return useHiddenFillMaterial; }
    void SetUseHiddenFillMaterial(bool flag) { useHiddenFillMaterial = flag; }
    const FloatColor& GetHiddenFillColor() const { return hiddenFillColor; }
    void SetHiddenFillColor(const FloatColor& color) { hiddenFillColor = color; }
    void SetHiddenFillColor(const qvColor& color);
    double GetFresnelStart() const { return fresnelStart; }
    double GetFresnelEnd() const { return fresnelEnd; }
    double GetFresnelScale() const { return fresnelScale; }
    double SetFresnelStart(double x);
    double SetFresnelEnd(double x);
    double GetFresnelBlend() const { return fresnelBlend; }
    void SetFresnelBlend(double x) { fresnelBlend = x; }
    double GetLineWidth() const { return lineWidth; }
    void SetLineWidth(double width) { lineWidth = width; }
    /// Sets the baked texture width (or height) asked for; 0 or less: the user setting.
    void SetShaderTextureSize(int32_t value, bool width) { (width ? shaderTextureWidth : shaderTextureHeight) = value; }
    bool IgnoresLighting() const { return ignoreLighting; }
    void SetIgnoreLighting(bool flag) { ignoreLighting = flag; }
    int32_t ShaderTextureWidth() const { return shaderTextureWidth; }
    int32_t ShaderTextureHeight() const { return shaderTextureHeight; }

    /// Appends the channels the style uses (and their set numbers).
    void UsedChannels(PointerArray& list, IntArray* setIndices) const;
    double GetMediaTime() const;
    bool UsesHostLayer() const;
    bool UsesHostLayerIndex(int32_t layerIndex) const;
    bool UsesBackgroundMedia() const;
    void CollectMedia(PointerArray& list);
    void CollectImageShaders(PointerArray& list) const;
    void RelinkChannelImages();

    /// Places an image map (or "|ExtMap<n>" host layer) in set-0 channel 0..4.
    void SetChannelMap(int32_t channel, const char* name, double amount, bool addBlock, bool clearFirst);
    /// Caps the ray counts of the transparency and reflectivity channels and rebuilds
    /// their directions.
    void BuildReflectionRays(int32_t maxRays);
    /// Grid on the colour channel, for the swatch preview scene.
    void ApplyPreviewGrid();
    /// Absolute style showing the built-in preview picture through a new image map
    /// ("ImageMap.1" made unique) on the colour channel: the backdrop of the swatch
    /// preview scene. The picture reaches the map through the application's media cache;
    /// without one the map has no media.
    void ApplyPreviewImage();

    bool IsLit(int32_t styleOverride) const {
        if (ignoreLighting) return false;
        const int32_t s = styleOverride >= 0 ? styleOverride : style;
        return s != kStyleAbsolute && s != kStyleMatte;
    }
    bool MayBeTransparent(bool checkRefraction, bool* outRefracts) const;
    bool NeedsRayTracing() const;
    bool ReflectivityHasEffect(bool firstSet) const;
    void GrowToChannelResolution(int32_t& width, int32_t& height, int32_t channelIndex) const;

    /// Cached channel textures by channel index 0, 1, 2, 4 (set 0) and 5, 6, 7, 9 (set 1).
    void SetChannelTexture(int32_t channelIndex, MediaEntry* entry);
    MediaEntry* GetChannelTexture(int32_t channelIndex) const;
    void SetColorTexture(MediaEntry* entry, bool firstSet) { SetChannelTexture(firstSet ? 0 : 5, entry); }
    void SetSpecularTexture(MediaEntry* entry, bool firstSet) { SetChannelTexture(firstSet ? 1 : 6, entry); }
    void SetBumpTexture(MediaEntry* entry, bool firstSet) { SetChannelTexture(firstSet ? 2 : 7, entry); }
    void SetReflectivityTexture(MediaEntry* entry, bool firstSet) { SetChannelTexture(firstSet ? 4 : 9, entry); }
    bool TextureNeedsRebuild(int32_t channelIndex) const;
    /// Called by the media cache when it deletes an entry: clears the slots holding it.
    void ForgetTexture(const MediaEntry* entry);
    void SetTexturesDirty(bool flag);
    bool HasCachedTextures() const;
    /// Forgets every texture (their links back to this material included); all dirty.
    void ClearCachedTextures();

    void AddRenderNeeds(ShadingSample& sample) override;
    FloatColor ShadeSample(ShadingSample& sample, bool fixedTime, int32_t styleOverride, int32_t channelMask,
                           int32_t channelSet, void* const* colourArgs, bool bake) override;
    /// A camera sample shaded straight from the terms its face's record of channel values
    /// (`ShadingSample::faceChannels`) keeps, as `ShadeSample` without a style override,
    /// channel mask, second set or baking shades it there: true with the colour in out; false
    /// (out untouched) where the record cannot answer and `ShadeSample` must work it out.
    /// Reads no footprint; toViewer is the unit vector from the sample's point toward its
    /// eye, as `NormalizePoint3Inline` gives it.
    bool ShadeFromKeptTerms(ShadingSample& sample, const Point3& toViewer, FloatColor& out);
    /// Whether `ShadeFromKeptTerms` answers the sample from the kept terms through the frame's
    /// light groups alone, whatever the sample's point, normal, footprint and direction
    /// toward the eye: then `ShadeKeptTermsInGroups` shades such samples of the face.
    bool KeptTermsLitInGroups(const ShadingSample& sample) const;
    /// `ShadeFromKeptTerms` of `count` samples of the face one after another, for a sample
    /// `KeptTermsLitInGroups` holds for: sample k at `points[k]` with `normals[k]`,
    /// `toViewers[k]` and the footprint from `bottom[k]` to `top[k + 1]`, into `out[k]`,
    /// as long as the footprint lies in the texture's first tile (where a stack item hands
    /// it over as it is). Answers how many it shaded; leaves the last one's values in the
    /// sample.
    int32_t ShadeKeptTermsInGroups(ShadingSample& sample, int32_t count, const Point3* points, const Point3* normals,
                                   const Point3* toViewers, const Point3* bottom, const Point3* top,
                                   FloatColor* out) const;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "MaterialX"; }
    bool EqualValues(const SceneMember& other) const override;
    void MarkChanged() override;

private:
    /// `ShadeSample` with the channels evaluated for the sample (or taken from the record its
    /// builder keeps); toViewer is the unit vector from the sample's point toward its eye.
    FloatColor ShadeSampleInFull(ShadingSample& sample, const Point3& toViewer, bool fixedTime,
                                 int32_t styleOverride, int32_t channelMask, int32_t channelSet, bool bake);
    /// Whether a camera sample in the material's own style takes its channel values from the
    /// face's kept record, and whether that record's terms answer it.
    inline bool ShadesFromKeptRecord(const ShadingSample& sample) const;
    inline bool KeptTermsAnswer(const ShadingSample& sample) const;
    /// The rest of the shading from the channels' values in style st: the object's fade and
    /// the opacity, the rays the transparency casts, the lights, the reflection and the
    /// highlight, and the fresnel blend with the second set's colour. toViewer is the unit
    /// vector from the sample's point toward its eye. With `keep` (the record the values came
    /// from), a sample that casts no ray leaves there its terms for the lights.
    FloatColor ShadeChannels(ShadingSample& sample, const SurfaceChannels& channels, const Point3& toViewer,
                             int32_t st, int32_t mask, int32_t styleOverride, int32_t channelSet, bool fixedTime,
                             const FloatColor& secondSet, FaceChannelValues* keep);
    void CreateChannels();
    void CopyValues(const MaterialX& source);
    void DropCachedTextures();
    static int32_t TextureSlot(int32_t channelIndex);

    int32_t style = kStyleStandard;
    double fresnelStart = 0.0;
    double fresnelEnd = 1.0;
    double fresnelScale = 1.0;
    double fresnelBlend = 0.5;
    int32_t shaderTextureWidth = -1;
    int32_t shaderTextureHeight = -1;
    double lineWidth = 1.0;
    bool useHiddenFillMaterial = false;
    FloatColor hiddenFillColor{1.0f, 1.0f, 1.0f, 1.0f};
    bool ignoreLighting = false;
    std::array<std::unique_ptr<MaterialChannel>, kChannelCount> channels;
    /// Slots: colour, specular, bump, reflectivity of set 0, then of set 1.
    std::array<MediaEntry*, 8> textures{};
    std::array<bool, 8> textureDirty{};
};

/// The user settings the shading reads, kept current by the application.
struct MaterialRenderSettings {
    /// Shadow rays are cast from samples of a ray depth below this + 1.
    int32_t maxShadowBounces = 2;
    /// The blend mode reflections are added with (6 Add).
    int32_t reflectivityBlendingStyle = 6;
    /// OpenGL shader rendering is on and the user asked for it in draft (or final) renders.
    bool glShadersDraft = false;
    bool glShadersFinal = false;
    /// The side limits of a baked shader texture when its material sets none of its own
    /// ("ShaderTextureWidth", "ShaderTextureHeight").
    int32_t shaderTextureWidth = 256;
    int32_t shaderTextureHeight = 256;
    /// Shaded colours brighter than white are kept (the render goes into a float world);
    /// otherwise each channel is capped at 1.
    bool keepOverbright = false;
};

/// The process-wide settings (one thread shades).
MaterialRenderSettings& RenderSettingsForMaterials();
/// Whether OpenGL shaders are used for final (or draft) renders.
bool UsesGLShaders(bool final);

/// The cartoon style's shadow tone of a colour (alpha unchanged).
FloatColor CartoonShadowTone(const FloatColor& color);
/// count RGB triples: shadow tone, the colour, highlight tone by position.
void CartoonToneRamp(const FloatColor& color, int32_t count, float* outRgb);
