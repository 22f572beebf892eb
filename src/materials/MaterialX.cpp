/*
 * Holds a material's settings as two sets of five channels plus values of its own, and reads and
 * writes them as scene text. The style decides which channels count, and `UsedChannels` passes
 * that choice on to the media questions, the comparison and the writer. Textures made for the
 * channels are cached in eight slots with dirty flags, and replacing the settings as a whole drops
 * them. Reading goes through one command table shared by all materials: a `begin` command hands
 * the stream to a channel, and `end` relinks the channel images once the material is complete.
 */
#include "materials/MaterialX.h"

#include "materials/ImageFile.h"
#include "materials/ImageMap.h"
#include "materials/MediaLinks.h"
#include "materials/ShaderGrid.h"
#include "materials/ShaderImage.h"
#include "materials/ShaderLayerMap.h"

#include "scene/SceneX.h"
#include "foundation/qvColor.h"
#include "foundation/CommandIO.h"

#include <cstdlib>
#include <cstring>
#include <memory>

// ---- Style words -------------------------------------------------------------------------

static constexpr const char* kStyleWords[] = {"Standard", "Absolute",  "Cartoon",    "Matte",
                                              "ShadowCatcher", "Wireframe", "HiddenLine", "Fresnel"};
// The position of a word is the style's number, as in the table above, so the two must keep the
// same order. There is no word for Fresnel here, which is why the legacy search stops at seven.
static constexpr const char* kLegacyStyleWords[] = {"STANDARD",  "ABSOLUTE",  "CARTOON",   "MATTE",
                                                    "SHADOW_CATCHER", "WIREFRAME", "HIDDENLINE"};

// A number outside the table is written as the standard style, the same one that
// `MaterialStyleFromName` falls back to for an unknown word.
const char* MaterialStyleName(int32_t value) {
    return value >= 0 && value < 8 ? kStyleWords[value] : "Standard";
}

int32_t MaterialStyleFromName(const char* word) {
    if (word == nullptr) return kStyleStandard;
    for (int32_t i = 0; i < 8; ++i) {
        if (std::strcmp(word, kStyleWords[i]) == 0) return i;
    }
    return kStyleStandard;
}

// Expects a non-null word, unlike `MaterialStyleFromName`; its caller passes a token buffer.
static int32_t LegacyStyleFromName(const char* word) {
    for (int32_t i = 0; i < 7; ++i) {
        if (std::strcmp(word, kLegacyStyleWords[i]) == 0) return i;
    }
    return kStyleStandard;
}

// ---- Construction ------------------------------------------------------------------------

static NameTable& MaterialCommands() {
    // Created on first use and then kept, so it exists by the time the first material is
    // constructed, whatever the order of static initialisation.
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* MaterialX::CommandTable() const { return &MaterialCommands(); }

static void RegisterMaterialCommands(MaterialX& material);

// Fixes the index layout used throughout: set times 5, plus 0 for colour, 1 specular, 2 bump, 3
// transparency and 4 reflectivity. Transparency of the second set is thus 5 + 3 = 8. The style
// lists, the map commands and the texture slots all depend on this order.
void MaterialX::CreateChannels() {
    for (int32_t set = 0; set < 2; ++set) {
        const int32_t base = set * 5;
        channels[size_t(base + 0)] = std::make_unique<MaterialChannelColor>();
        channels[size_t(base + 1)] = std::make_unique<MaterialChannelSpecular>();
        channels[size_t(base + 2)] = std::make_unique<MaterialChannelBump>();
        channels[size_t(base + 3)] = std::make_unique<MaterialChannelTransparency>();
        channels[size_t(base + 4)] = std::make_unique<MaterialChannelReflectivity>();
    }
}

// The channels must exist before `ResetToDefaults`, which calls into each of them without a null
// check.
MaterialX::MaterialX(SceneX& scene, const char* name) : Material(scene, name) {
    RegisterMaterialCommands(*this);
    CreateChannels();
    textureDirty.fill(true);
    ResetToDefaults();
}

// Copies the plain values alone. Channels are cloned or assigned by the callers, and cached
// textures stay with the material that holds them.
void MaterialX::CopyValues(const MaterialX& source) {
    style = source.style;
    shaderTextureWidth = source.shaderTextureWidth;
    shaderTextureHeight = source.shaderTextureHeight;
    fresnelStart = source.fresnelStart;
    fresnelEnd = source.fresnelEnd;
    fresnelScale = source.fresnelScale;
    fresnelBlend = source.fresnelBlend;
    lineWidth = source.lineWidth;
    useHiddenFillMaterial = source.useHiddenFillMaterial;
    hiddenFillColor = source.hiddenFillColor;
    ignoreLighting = source.ignoreLighting;
}

// `Clone` supplies the channel objects, so `CreateChannels` is not needed here. The source's scene
// goes along with the target's because the two may differ.
MaterialX::MaterialX(SceneX& scene, const char* name, const MaterialX& source) : Material(scene, name) {
    RegisterMaterialCommands(*this);
    CopyValues(source);
    for (size_t i = 0; i < channels.size(); ++i)
        channels[i] = source.channels[i]->Clone(&scene, source.GetScene(), 2);
}

// The same copy mode governs the base part and the channels, so both treat names in the target
// scene alike.
MaterialX::MaterialX(SceneX& scene, const MaterialX& source, int32_t copyMode)
    : Material(scene, source, copyMode) {
    RegisterMaterialCommands(*this);
    CopyValues(source);
    for (size_t i = 0; i < channels.size(); ++i)
        channels[i] = source.channels[i]->Clone(&scene, source.GetScene(), copyMode);
}

MaterialX::~MaterialX() {
    // The slot is emptied before the entry is let go, so code that reaches back into this material
    // during the release finds no pointer to it. Disowning comes before releasing, while the entry
    // is still held.
    for (MediaEntry*& slot : textures) {
        MediaEntry* entry = slot;
        slot = nullptr;
        if (entry == nullptr) continue;
        DisownMedia(entry, this);
        ReleaseMedia(entry);
    }
}

MaterialX& MaterialX::Assign(const MaterialX& source) {
    if (&source == this) return *this;
    // The texture size belongs to the receiving material and survives the assignment, although
    // `CopyValues` overwrites it for a moment.
    const int32_t keepWidth = shaderTextureWidth, keepHeight = shaderTextureHeight;
    CopyValues(source);
    shaderTextureWidth = keepWidth;
    shaderTextureHeight = keepHeight;
    for (size_t i = 0; i < channels.size(); ++i) {
        channels[i]->AssignFrom(*source.channels[i]);
        // The settings just assigned may refer to things in the source's scene, so each channel is
        // relinked to this material's scene after it has received them.
        channels[i]->RelinkAfterImport(GetScene(), source.GetScene(), 1);
    }
    // The cached textures were made from the old settings.
    DropCachedTextures();
    return *this;
}

// Also serves the first constructor. The scale of 1 agrees with the start and end set here, 1 / (1
// - 0), and the shader texture size is left as it is.
void MaterialX::ResetToDefaults() {
    style = kStyleStandard;
    fresnelStart = 0.0;
    fresnelEnd = 1.0;
    fresnelScale = 1.0;
    fresnelBlend = 0.5;
    lineWidth = 1.0;
    useHiddenFillMaterial = false;
    hiddenFillColor = FloatColor{1.0f, 1.0f, 1.0f, 1.0f};
    ignoreLighting = false;
    for (auto& channel : channels) channel->ResetToDefaults();
    DropCachedTextures();
}

// ---- Channels and accessors --------------------------------------------------------------

MaterialChannel* MaterialX::Channel(int32_t index) const {
    // Null for an index outside the ten channels; callers that pass an index from a file or a user
    // have to test for it.
    return index >= 0 && index < kChannelCount ? channels[size_t(index)].get() : nullptr;
}

void MaterialX::SetBaseColor(const FloatColor& color) { ColorChannel(true)->color = color; }

// A channel that does not use its base colour reports zeros, alpha included, rather than the
// colour it still stores.
FloatColor MaterialX::GetBaseColor() const {
    const MaterialChannelColor* channel = ColorChannel(true);
    return channel->useBaseColor ? channel->color : FloatColor{0.0f, 0.0f, 0.0f, 0.0f};
}

// The setters from here on write to the first channel set, while the matching getters can read
// either one through `firstSet`.
void MaterialX::SetSpecular(double sharpness, double brightness) {
    SpecularChannel(true)->sharpness = sharpness;
    SpecularChannel(true)->brightness = brightness;
}

void MaterialX::GetSpecular(double& sharpness, double& brightness, bool firstSet) const {
    sharpness = SpecularChannel(firstSet)->sharpness;
    brightness = SpecularChannel(firstSet)->brightness;
}

void MaterialX::SetTransparencyAmount(double amount) { TransparencyChannel(true)->amount = amount; }

// An inactive channel counts as no transparency although its stored amount is kept. The
// reflectivity and bump getters below return the stored amount without such a test.
double MaterialX::GetTransparencyAmount(bool firstSet) const {
    const MaterialChannelTransparency* channel = TransparencyChannel(firstSet);
    return channel->active ? channel->amount : 0.0;
}

void MaterialX::SetReflectivityAmount(double amount) { ReflectivityChannel(true)->amount = amount; }
double MaterialX::GetReflectivityAmount(bool firstSet) const { return ReflectivityChannel(firstSet)->amount; }
void MaterialX::SetBumpAmount(double amount) { BumpChannel(true)->amount = amount; }
double MaterialX::GetBumpAmount(bool firstSet) const { return BumpChannel(firstSet)->amount; }

void MaterialX::SetHiddenFillColor(const qvColor& color) {
    // Brings 16-bit components into the range 0 to 1, so 65535 becomes exactly 1.0. The source
    // colour supplies no alpha here, and the fill is made opaque.
    hiddenFillColor = FloatColor{float(color.GetRed() / 65535.0), float(color.GetGreen() / 65535.0),
                                 float(color.GetBlue() / 65535.0), 1.0f};
}

// 1 / (end - start), or 1 when the two are equal.
static double FresnelScale(double start, double end) { return end == start ? 1.0 : 1.0 / (end - start); }

// The scale is derived from both ends, so each setter recomputes it and the order of the calls
// does not affect the final value. With an end of 1, a start of 0.5 gives 2; moving the end to
// 0.75 then gives 4. A start above the end gives a negative scale.
double MaterialX::SetFresnelStart(double x) {
    fresnelStart = x;
    return fresnelScale = FresnelScale(fresnelStart, fresnelEnd);
}

double MaterialX::SetFresnelEnd(double x) {
    fresnelEnd = x;
    return fresnelScale = FresnelScale(fresnelStart, fresnelEnd);
}

// Appends to `list` without clearing it, and `setIndices`, when given, grows in step so that entry
// i names the set of channel i. The pointers are borrowed: the material keeps ownership. Matte and
// shadow catcher use no channels, absolute leaves out specular, and Fresnel alone brings in the
// second set.
void MaterialX::UsedChannels(PointerArray& list, IntArray* setIndices) const {
    auto add = [&](int32_t index) {
        list.Append(channels[size_t(index)].get());
        if (setIndices != nullptr) setIndices->Append(index < 5 ? 0 : 1);
    };
    switch (style) {
        case kStyleMatte:
        case kStyleShadowCatcher:
            return;
        case kStyleAbsolute:
            for (int32_t i : {0, 2, 3, 4}) add(i);
            return;
        case kStyleFresnel:
            for (int32_t i = 0; i < 10; ++i) add(i);
            return;
        default:
            for (int32_t i = 0; i < 5; ++i) add(i);
            return;
    }
}

// Visits the channels the style uses and stops at the first for which the test returns true.
// Callers that want to see all of them, such as `GetMediaTime`, return false throughout and ignore
// the result.
template <class Test>
static bool AnyUsedChannel(const MaterialX& material, Test test) {
    PointerArray used{10};
    material.UsedChannels(used, nullptr);
    for (int32_t i = 0; i < used.Count(); ++i) {
        if (test(*static_cast<MaterialChannel*>(used[i]))) return true;
    }
    return false;
}

// The longest time among the channels in use, or 0 when the style uses none. `SetChannelTexture`
// passes it on with each texture it adopts.
double MaterialX::GetMediaTime() const {
    double longest = 0.0;
    AnyUsedChannel(*this, [&longest](const MaterialChannel& channel) {
        longest = std::max(longest, channel.MediaTime());
        return false;
    });
    return longest;
}

bool MaterialX::UsesHostLayer() const {
    return AnyUsedChannel(*this, [](const MaterialChannel& channel) { return channel.UsesHostLayer(); });
}

bool MaterialX::UsesHostLayerIndex(int32_t layerIndex) const {
    return AnyUsedChannel(*this, [layerIndex](const MaterialChannel& c) { return c.UsesHostLayerIndex(layerIndex); });
}

bool MaterialX::UsesBackgroundMedia() const {
    return AnyUsedChannel(*this, [](const MaterialChannel& channel) { return channel.UsesBackgroundMedia(); });
}

void MaterialX::CollectMedia(PointerArray& list) {
    AnyUsedChannel(*this, [&list](const MaterialChannel& channel) {
        // The shared helper hands out const channels, while collecting needs a mutable one. The
        // cast is valid because the channel objects themselves are not const.
        const_cast<MaterialChannel&>(channel).CollectMedia(list);
        return false;
    });
}

// Unlike `CollectMedia`, this goes through all ten channels, including those the current style
// does not use, and looks at the colour and the alpha shader of each block.
void MaterialX::CollectImageShaders(PointerArray& list) const {
    for (const auto& channel : channels) {
        for (int32_t i = 0; i < channel->BlockCount(); ++i) {
            const ShaderBlock* block = channel->GetBlock(i);
            for (Shader* shader : {block->GetRgbShader(), block->GetAlphaShader()}) {
                if (shader != nullptr && shader->Kind() == Shader::kKindImage) list.Append(shader);
            }
        }
    }
}

void MaterialX::RelinkChannelImages() {
    for (auto& channel : channels) channel->RelinkImages(GetScene());
}

// Reaches the first channel set alone, so an index above 4 is refused. The amount matters for bump
// and reflectivity and is ignored for the other channels.
void MaterialX::SetChannelMap(int32_t channel, const char* name, double amount, bool addBlock, bool clearFirst) {
    if (channel < 0 || channel > 4 || name == nullptr) return;
    if (channel == 2) BumpChannel(true)->amount = amount;
    if (channel == 4) ReflectivityChannel(true)->amount = amount;
    MaterialChannel* target = channels[size_t(channel)].get();
    // Old blocks have to go before a block is requested below, or the new one would be forgotten
    // along with them.
    if (clearFirst) target->ForgetBlocks();
    // The prefix is seven characters long and the layer number follows it: "|ExtMap3" selects
    // layer 3. Without digits `atoi` gives 0.
    if (std::strncmp(name, "|ExtMap", 7) == 0) {
        ShaderBlock* block = target->LayerMapBlock();
        if (auto* layer = dynamic_cast<ShaderLayerMap*>(block->GetRgbShader()); layer != nullptr)
            layer->SetLayerIndex(std::atoi(name + 7));
        return;
    }
    ShaderBlock* block = target->ImageBlock(addBlock);
    if (auto* image = dynamic_cast<ShaderImage*>(block->GetRgbShader()); image != nullptr) {
        // The shader gets a reference in the scene's name table and not the text, so it names the
        // map in the same way as other users of that table.
        NameTable& names = GetScene()->GetNameTable();
        NameRef reference;
        reference.Adopt(&names, names.Intern(name, nullptr));
        image->SetImageMap(reference);
    }
}

void MaterialX::BuildReflectionRays(int32_t maxRays) {
    auto cap = [maxRays](auto* channel) {
        // The lowered count is stored in the channel: 16 rays capped at 4 stay at 4 even if a
        // later call allows 8. The rays are rebuilt afterwards because they have to match the new
        // count.
        channel->numRays = std::min(channel->numRays, maxRays);
        channel->RebuildRays();
    };
    // The second set takes part in the Fresnel style alone, so its rays are not built for the
    // others.
    if (style == kStyleFresnel) {
        cap(TransparencyChannel(false));
        cap(ReflectivityChannel(false));
    }
    cap(TransparencyChannel(true));
    cap(ReflectivityChannel(true));
}

void MaterialX::ApplyPreviewGrid() {
    ShaderBlock* block = ColorChannel(true)->GridBlock();
    auto* grid = dynamic_cast<ShaderGrid*>(block->GetRgbShader());
    if (grid == nullptr) return;
    // Starts from the grid's present record, so the fields not set below keep their values when
    // the record is written back.
    GridPreset values = grid->GetRecord();
    values.HWidth = 3.0;
    values.HLineSpacing = 25.0;
    values.VWidth = 5.0;
    values.VLineSpacing = 27.0;
    values.VCenter = -12.5;
    values.HColor = FloatColor{1.0f, 1.0f, 1.0f, 1.0f};
    values.VColor = FloatColor{1.0f, 1.0f, 1.0f, 1.0f};
    values.FillColor = FloatColor{0.5f, 0.5f, 0.5f, 1.0f};
    grid->SetFromRecord(values);
}

void MaterialX::ApplyPreviewImage() {
    SceneX& scene = *GetScene();
    char name[kNameSize] = "ImageMap.1";
    // Changes the buffer in place, so both the new map and the `SetChannelMap` call below must use
    // `name` after this point.
    scene.MakeUniqueName(name);
    style = kStyleAbsolute;
    auto* map = new ImageMap(scene, name);  // the scene owns it
    map->SetImagePath("");
    // Backdrops share the image file of the empty path, and with it the picture.
    if (ImageFile* file = map->GetImageFile(); file != nullptr && file->GetTexture() == nullptr) {
        if (MediaEntry* entry = AddPreviewPictureMedia(file); entry != nullptr) file->SetTexture(entry);
    }
    SetChannelMap(0, name, 0.0, true, false);
}

// ---- Renderer questions ------------------------------------------------------------------

bool MaterialX::MayBeTransparent(bool checkRefraction, bool* outRefracts) const {
    // Refraction is reported through `outRefracts` and not as transparency, so false here does not
    // mean opaque. A caller that asks for the check has to look at both answers.
    if (checkRefraction && TransparencyChannel(true)->refraction != 1.0) {
        if (outRefracts != nullptr) *outRefracts = true;
        return false;
    }
    if (outRefracts != nullptr) *outRefracts = false;
    switch (style) {
        // These three styles count as transparent whatever their channels hold.
        case kStyleShadowCatcher:
        case kStyleWireframe:
        case kStyleHiddenLine:
            return true;
        // Fresnel draws on both sets, so transparency or a see-through colour in either one is
        // enough.
        case kStyleFresnel:
            return !TransparencyChannel(true)->HasNoEffect() || !TransparencyChannel(false)->HasNoEffect() ||
                   ColorChannel(true)->MayBeTransparent() || ColorChannel(false)->MayBeTransparent();
        default:
            return !TransparencyChannel(true)->HasNoEffect() || ColorChannel(true)->MayBeTransparent();
    }
}

// Rays are needed for refraction other than 1, for more than one transparency ray, or for a
// raytraced reflection amount above 0. Matte and shadow catcher use no channels, so whatever
// theirs still hold must not count.
bool MaterialX::NeedsRayTracing() const {
    if (style == kStyleMatte || style == kStyleShadowCatcher) return false;
    auto test = [this](bool firstSet) {
        const MaterialChannelTransparency* t = TransparencyChannel(firstSet);
        return t->refraction != 1.0 || t->numRays > 1 || ReflectivityChannel(firstSet)->raytraceAmount > 0.0;
    };
    if (style == kStyleFresnel && test(false)) return true;
    return test(true);
}

bool MaterialX::ReflectivityHasEffect(bool firstSet) const {
    if (style == kStyleMatte || style == kStyleShadowCatcher) return false;
    return !ReflectivityChannel(firstSet)->HasNoEffect();
}

// Colour and transparency are sized together: 0 and 3 give the same answer, as do 5 and 8. This
// fits `TextureSlot`, which has no slot for transparency.
void MaterialX::GrowToChannelResolution(int32_t& width, int32_t& height, int32_t channelIndex) const {
    if (channelIndex < 0 || channelIndex > 9) return;
    if (channelIndex == 0 || channelIndex == 3 || channelIndex == 5 || channelIndex == 8) {
        const int32_t colour = channelIndex < 5 ? 0 : 5;
        // Measured apart from the caller's values, so that a 0 here means the colour channel gave
        // no size of its own. It then counts as 8, which makes the result at least 8 by 8.
        int32_t w = 0, h = 0;
        channels[size_t(colour)]->NativeResolution(w, h);
        if (w == 0) w = 8;
        if (h == 0) h = 8;
        width = std::max(width, w);
        height = std::max(height, h);
        channels[size_t(colour + 3)]->NativeResolution(width, height);
        return;
    }
    channels[size_t(channelIndex)]->NativeResolution(width, height);
}

// ---- Cached channel textures -------------------------------------------------------------

int32_t MaterialX::TextureSlot(int32_t channelIndex) {
    // Slots 0 to 3 belong to the first set and 4 to 7 to the second, a split that `ForgetTexture`
    // relies on. Channels 3 and 8 get -1, so storing a texture for them does nothing and they do
    // not ask for a rebuild.
    switch (channelIndex) {
        case 0: return 0;
        case 1: return 1;
        case 2: return 2;
        case 4: return 3;
        case 5: return 4;
        case 6: return 5;
        case 7: return 6;
        case 9: return 7;
        default: return -1;
    }
}

void MaterialX::SetChannelTexture(int32_t channelIndex, MediaEntry* entry) {
    const int32_t slot = TextureSlot(channelIndex);
    if (slot < 0) return;
    MediaEntry*& held = textures[size_t(slot)];
    // A replaced entry is disowned but not released. Storing the same entry again skips this step
    // and goes on to adopt it with the current media time.
    if (held != entry) DisownMedia(held, this);
    held = entry;
    // Cleared for a null entry as well: having no texture counts as an up-to-date answer until the
    // flags are set again.
    textureDirty[size_t(slot)] = false;
    if (entry == nullptr) return;
    AdoptMedia(*entry, this, GetMediaTime());
}

MediaEntry* MaterialX::GetChannelTexture(int32_t channelIndex) const {
    const int32_t slot = TextureSlot(channelIndex);
    return slot < 0 ? nullptr : textures[size_t(slot)];
}

bool MaterialX::TextureNeedsRebuild(int32_t channelIndex) const {
    const int32_t slot = TextureSlot(channelIndex);
    return slot >= 0 && textureDirty[size_t(slot)];
}

void MaterialX::ForgetTexture(const MediaEntry* entry) {
    if (entry == nullptr) return;
    // An entry can sit in one slot of each set, so the search runs per set and `break` ends just
    // the inner loop. The entry is neither disowned nor released here.
    for (int32_t first : {0, 4}) {
        for (int32_t slot = first; slot < first + 4; ++slot) {
            if (textures[size_t(slot)] != entry) continue;
            textures[size_t(slot)] = nullptr;
            textureDirty[size_t(slot)] = false;
            break;
        }
    }
}

void MaterialX::SetTexturesDirty(bool flag) { textureDirty.fill(flag); }

bool MaterialX::HasCachedTextures() const {
    for (const MediaEntry* entry : textures) {
        if (entry != nullptr) return true;
    }
    return false;
}

// Lets go of the entries without releasing them; `DropCachedTextures` does both. Marking the slots
// dirty makes `TextureNeedsRebuild` ask for new ones.
void MaterialX::ClearCachedTextures() {
    // The entries stay in the cache; they must not keep writing into this material.
    for (MediaEntry*& entry : textures) {
        DisownMedia(entry, this);
        entry = nullptr;
    }
    textureDirty.fill(true);
}

void MaterialX::DropCachedTextures() {
    for (MediaEntry* entry : textures) ReleaseMedia(entry);
    ClearCachedTextures();
}

// ---- Comparing and marking ---------------------------------------------------------------

bool MaterialX::EqualValues(const SceneMember& other) const {
    const auto* o = dynamic_cast<const MaterialX*>(&other);
    if (o == nullptr || style != o->style) return false;
    PointerArray mine{10}, theirs{10};
    UsedChannels(mine, nullptr);
    o->UsedChannels(theirs, nullptr);
    if (mine.Count() != theirs.Count()) return false;
    // Equal styles list their channels in the same order, so position i holds the same kind of
    // channel on both sides.
    for (int32_t i = 0; i < mine.Count(); ++i) {
        if (!static_cast<MaterialChannel*>(mine[i])->EqualsSettings(*static_cast<MaterialChannel*>(theirs[i])))
            return false;
    }
    return true;
}

void MaterialX::MarkChanged() {
    SetChanged(true);
    for (auto& channel : channels) channel->RefreshMedia();
}

// ---- Scene text --------------------------------------------------------------------------

int MaterialX::WriteBody(CommandIO& stream) {
    const int base = SceneMember::WriteBody(stream);
    if (base != kCommandOk) return base;
    // The style has to come before the lighting line, because the reader ignores
    // `respondToLighting` unless the style is already wireframe or hidden line.
    stream.PrintLine("materialStyle \"%s\"\n", MaterialStyleName(style));
    stream.PrintLine("shaderTextureWidth %d\n", shaderTextureWidth);
    stream.PrintLine("shaderTextureHeight %d\n", shaderTextureHeight);
    if (style == kStyleHiddenLine) {
        stream.PrintLine("useHiddenFillMaterial %d\n", useHiddenFillMaterial ? 1 : 0);
        stream.PrintLine("hiddenFillColor %g %g %g %g\n", hiddenFillColor.red, hiddenFillColor.green,
                         hiddenFillColor.blue, hiddenFillColor.alpha);
    }
    if (style == kStyleFresnel) {
        stream.PrintLine("fresnelStart %g\n", fresnelStart);
        stream.PrintLine("fresnelEnd %g\n", fresnelEnd);
        stream.PrintLine("fresnelBlend %g\n", fresnelBlend);
    }
    if (style == kStyleWireframe || style == kStyleHiddenLine) {
        // The text states the opposite of the field: `ignoreLighting` true is written as 0, and
        // the reader turns it round again.
        stream.PrintLine("respondToLighting %d\n", ignoreLighting ? 0 : 1);
        stream.PrintLine("lineWidth %f\n", lineWidth);
    }
    PointerArray used{10};
    IntArray sets{10};
    UsedChannels(used, &sets);
    int result = kCommandOk;
    // A channel that fails does not stop the ones after it; the failure is reported once all have
    // been tried. The set index is written along so that `begin` can pick the right channel when
    // reading.
    for (int32_t i = 0; i < used.Count(); ++i) {
        if (static_cast<MaterialChannel*>(used[i])->WriteIndexedBlock(stream, sets[i]) != kCommandOk)
            result = kCommandFailed;
    }
    return result;
}

// The cast is unchecked, so these handlers may be run on `MaterialX` objects alone. The table is
// filled from the constructors of this class.
static MaterialX& AsMaterial(CommandEnabler& object) { return static_cast<MaterialX&>(object); }

// Empties the token first, so it holds a valid string even when nothing could be read, and reduces
// every result other than success to one failure code.
static int ReadToken(CommandIO& stream, char* token, int size) {
    token[0] = '\0';
    return stream.NextToken(token, size) == kCommandOk ? kCommandOk : kCommandFailed;
}

// The last block of a set-0 channel given an image shader (old single-map files).
static int SetMapFlag(CommandIO& stream, CommandEnabler& object, int32_t channel) {
    int value = 0;
    if (stream.ReadSwitch(&value) != kCommandOk) return kCommandOk;
    MaterialChannel* target = AsMaterial(object).Channel(channel);
    // With no blocks there is no map to switch on or off, and none should be created for the sake
    // of a flag.
    if (target == nullptr || target->BlockCount() == 0) return kCommandOk;
    ShaderBlock* block = target->LastImageBlock();
    block->active = value != 0;
    return kCommandOk;
}

static int SetMapName(CommandIO& stream, CommandEnabler& object, int32_t channel, bool withAmount) {
    char token[CommandIO::kTokenSize];
    if (ReadToken(stream, token, sizeof token) != kCommandOk) return kCommandOk;
    token[sizeof token - 1] = '\0';
    // The name is resolved as that of an image map before `SetChannelMap` sees it. The map goes in
    // without asking for an added block and without clearing the existing ones.
    ResolveReferenceName(AsMaterial(object).GetScene()->GetNameTable(), token, KindBit(kKindImageMap));
    double amount = 0.0;
    if (withAmount) (void)stream.ReadDouble(&amount);
    AsMaterial(object).SetChannelMap(channel, token, amount, false, false);
    return kCommandOk;
}

// Reads the value of a setting that is no longer stored, so that it is not left in the stream for
// whatever is read next.
static int IgnoreSwitch(CommandIO& stream, CommandEnabler&) {
    int value = 0;
    (void)stream.ReadSwitch(&value);
    return kCommandOk;
}

static void RegisterMaterialCommands(MaterialX& material) {
    // The table is shared, so the first material fills it and later ones return here. That works
    // because the handlers capture nothing and get their material as an argument.
    if (MaterialCommands().Count() != 0) return;
    material.RegisterCommand("name", &SceneMember::NameCommand);
    material.RegisterCommand("materialStyle", [](CommandIO& stream, CommandEnabler& object) {
        char token[CommandIO::kTokenSize];
        // An unreadable token leaves the style unchanged, whereas a readable but unknown word sets
        // the standard style.
        if (ReadToken(stream, token, sizeof token) == kCommandOk) AsMaterial(object).SetStyle(MaterialStyleFromName(token));
        return kCommandOk;
    });
    material.RegisterCommand("style", [](CommandIO& stream, CommandEnabler& object) {
        char token[CommandIO::kTokenSize];
        if (ReadToken(stream, token, sizeof token) == kCommandOk) AsMaterial(object).SetStyle(LegacyStyleFromName(token));
        return kCommandOk;
    });
    material.RegisterCommand("shaderTextureWidth", [](CommandIO& stream, CommandEnabler& object) {
        int value = 0;
        if (stream.ReadSwitch(&value) == kCommandOk) AsMaterial(object).SetShaderTextureSize(value, true);
        return kCommandOk;
    });
    material.RegisterCommand("shaderTextureHeight", [](CommandIO& stream, CommandEnabler& object) {
        int value = 0;
        if (stream.ReadSwitch(&value) == kCommandOk) AsMaterial(object).SetShaderTextureSize(value, false);
        return kCommandOk;
    });
    material.RegisterCommand("fresnelStart", [](CommandIO& stream, CommandEnabler& object) {
        double value = 0.0;
        // Goes through the setter, which also refreshes the derived scale; the scale itself is not
        // part of the text.
        if (stream.ReadDouble(&value) == kCommandOk) AsMaterial(object).SetFresnelStart(value);
        return kCommandOk;
    });
    material.RegisterCommand("fresnelEnd", [](CommandIO& stream, CommandEnabler& object) {
        double value = 0.0;
        if (stream.ReadDouble(&value) == kCommandOk) AsMaterial(object).SetFresnelEnd(value);
        return kCommandOk;
    });
    material.RegisterCommand("fresnelBlend", [](CommandIO& stream, CommandEnabler& object) {
        double value = 0.0;
        if (stream.ReadDouble(&value) == kCommandOk) AsMaterial(object).SetFresnelBlend(value);
        return kCommandOk;
    });
    material.RegisterCommand("useHiddenFillMaterial", [](CommandIO& stream, CommandEnabler& object) {
        int value = 0;
        if (stream.ReadSwitch(&value) == kCommandOk) AsMaterial(object).SetUseHiddenFillMaterial(value != 0);
        return kCommandOk;
    });
    material.RegisterCommand("hiddenFillColor", [](CommandIO& stream, CommandEnabler& object) {
        float rgba[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        (void)stream.ReadColor(rgba, 4);
        AsMaterial(object).SetHiddenFillColor(FloatColor{rgba[0], rgba[1], rgba[2], rgba[3]});
        return kCommandOk;
    });
    material.RegisterCommand("respondToLighting", [](CommandIO& stream, CommandEnabler& object) {
        int value = 0;
        MaterialX& m = AsMaterial(object);
        // Applies to the two line styles alone, so the style must have been read earlier. The
        // value is inverted to match what `WriteBody` puts out.
        if (stream.ReadSwitch(&value) == kCommandOk &&
            (m.GetStyle() == kStyleWireframe || m.GetStyle() == kStyleHiddenLine))
            m.SetIgnoreLighting(value == 0);
        return kCommandOk;
    });
    material.RegisterCommand("lineWidth", [](CommandIO& stream, CommandEnabler& object) {
        double value = 0.0;
        if (stream.ReadDouble(&value) == kCommandOk) AsMaterial(object).SetLineWidth(value);
        return kCommandOk;
    });
    material.RegisterCommand("diffuse", [](CommandIO& stream, CommandEnabler& object) {
        float rgba[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        (void)stream.ReadColor(rgba, 3);
        // Three components are read and alpha is fixed at 1, so this command gives an opaque base
        // colour.
        AsMaterial(object).SetBaseColor(FloatColor{rgba[0], rgba[1], rgba[2], 1.0f});
        return kCommandOk;
    });
    material.RegisterCommand("specular", [](CommandIO& stream, CommandEnabler& object) {
        double sharpness = 0.0, brightness = 0.0;
        MaterialChannelSpecular* channel = AsMaterial(object).SpecularChannel(true);
        // The two numbers are stored independently: if the second cannot be read, the first still
        // takes effect and the old brightness stays.
        if (stream.ReadDouble(&sharpness) == kCommandOk) channel->sharpness = sharpness;
        if (stream.ReadDouble(&brightness) == kCommandOk) channel->brightness = brightness;
        return kCommandOk;
    });
    material.RegisterCommand("transparency", [](CommandIO& stream, CommandEnabler& object) {
        double value = 0.0;
        if (stream.ReadDouble(&value) == kCommandOk) AsMaterial(object).SetTransparencyAmount(value);
        return kCommandOk;
    });
    material.RegisterCommand("reflectivity", [](CommandIO& stream, CommandEnabler& object) {
        double value = 0.0;
        if (stream.ReadDouble(&value) == kCommandOk) AsMaterial(object).SetReflectivityAmount(value);
        return kCommandOk;
    });
    // The number is the channel index within the first set, which is why transparency passes 3 and
    // bump 2. Bump is the one map command that also reads an amount.
    material.RegisterCommand("colorMap", [](CommandIO& s, CommandEnabler& o) { return SetMapName(s, o, 0, false); });
    material.RegisterCommand("specularMap", [](CommandIO& s, CommandEnabler& o) { return SetMapName(s, o, 1, false); });
    material.RegisterCommand("transparencyMap",
                             [](CommandIO& s, CommandEnabler& o) { return SetMapName(s, o, 3, false); });
    material.RegisterCommand("reflectionMap", [](CommandIO& s, CommandEnabler& o) { return SetMapName(s, o, 4, false); });
    material.RegisterCommand("bumpMap", [](CommandIO& s, CommandEnabler& o) { return SetMapName(s, o, 2, true); });
    material.RegisterCommand("colorMapFlag", [](CommandIO& s, CommandEnabler& o) { return SetMapFlag(s, o, 0); });
    material.RegisterCommand("specularMapFlag", [](CommandIO& s, CommandEnabler& o) { return SetMapFlag(s, o, 1); });
    material.RegisterCommand("bumpMapFlag", [](CommandIO& s, CommandEnabler& o) { return SetMapFlag(s, o, 2); });
    material.RegisterCommand("transparencyMapFlag",
                             [](CommandIO& s, CommandEnabler& o) { return SetMapFlag(s, o, 3); });
    material.RegisterCommand("reflectionMapFlag", [](CommandIO& s, CommandEnabler& o) { return SetMapFlag(s, o, 4); });
    // The colour is read and discarded, so the command is accepted without affecting the material.
    material.RegisterCommand("ambient", [](CommandIO& stream, CommandEnabler&) {
        float rgba[4];
        (void)stream.ReadColor(rgba, 3);
        return kCommandOk;
    });
    for (const char* key : {"ambientFlag", "diffuseFlag", "specularFlag", "transparencyFlag", "thickenSilhouette"})
        material.RegisterCommand(key, &IgnoreSwitch);
    material.RegisterCommand("lineWidth2", [](CommandIO& stream, CommandEnabler&) {
        double value = 0.0;
        (void)stream.ReadDouble(&value);
        return kCommandOk;
    });
    // Opens a channel block: the class name gives the channel and the number after it the set, so
    // "MaterialChannelBump 1" leads to 2 + 5 = 7. Unlike the simple settings, a malformed header
    // is reported as a failure, since the stream would have no object to receive the block's
    // contents.
    material.RegisterCommand("begin", [](CommandIO& stream, CommandEnabler& object) {
        // Must stay in the order used by `CreateChannels`, because the position found here is used
        // directly as the channel index.
        static constexpr const char* kChannelClasses[] = {"MaterialChannelColor", "MaterialChannelSpecular",
                                                          "MaterialChannelBump", "MaterialChannelTransparency",
                                                          "MaterialChannelReflectivity"};
        char className[64];
        if (ReadToken(stream, className, sizeof className) != kCommandOk) return kCommandFailed;
        int set = 0;
        if (stream.ReadSwitch(&set) != kCommandOk) return kCommandFailed;
        int32_t index = -1;
        for (int32_t i = 0; i < 5; ++i) {
            if (std::strcmp(className, kChannelClasses[i]) == 0) index = i;
        }
        if (index < 0) return kCommandFailed;
        if (set != 0) index += 5;
        MaterialChannel* channel = AsMaterial(object).Channel(index);
        // Settings missing from the block then have their default value instead of what the
        // channel held before. Pushing the channel directs the commands that follow to it.
        channel->ResetToDefaults();
        stream.PushObject(channel);
        return kCommandOk;
    });
    material.RegisterCommand("end", [](CommandIO& stream, CommandEnabler& object) {
        char token[CommandIO::kTokenSize];
        if (ReadToken(stream, token, sizeof token) != kCommandOk) return kCommandFailed;
        if (std::strcmp(token, "MaterialX") != 0) return kCommandFailed;
        stream.PopObject();
        // Relinking waits for the end of the material, when the channel blocks have been read and
        // their image references are in place.
        AsMaterial(object).RelinkChannelImages();
        return kCommandOk;
    });
}
