/*
 * Keeps a material's channel textures in step with how it will be drawn. PrepareTextures picks the
 * channels by style and by whether the GLSL program is in use; for each, PrepareChannelTexture
 * drops an out-of-date entry and, when asked to build, bakes a new one or makes a cartoon ramp.
 * The material holds a plain pointer to an entry that is handed to the media cache, so both must
 * be updated together. Preparing comes before binding: BindChannelTexture builds nothing and binds
 * texture 0 when it is given no entry.
 */
#include "render/gl/GLMaterialTextures.h"

#include "render/ImageBuffer.h"
#include "render/MediaCache.h"
#include "render/ViewRenderState.h"
#include "render/gl/GLSLProgram.h"
#include "render/gl/GLSharedContexts.h"

#include "foundation/SceneTime.h"
#include "materials/MaterialStack.h"
#include "materials/MaterialX.h"

#include <algorithm>
#include <cmath>

bool MaterialUsesTextures(const MaterialX* material, const ViewRenderState& state) {
    if (material == nullptr || material->GetStyle() == kStyleMatte) return false;
    if (material->GetStyle() == kStyleShadowCatcher && !GLSLEnabled(state.isFinal)) return false;
    // Cartoon needs its ramp in any shaded mode, so mode 1 counts for it; the other styles use
    // textures in mode 2 alone.
    return state.shadingMode == 2 || (material->GetStyle() == kStyleCartoon && state.shadingMode != 0);
}

std::unique_ptr<ImageBuffer> RenderChannelImage(const MaterialStackItem& item, int32_t channel, int32_t width,
                                                int32_t height) {
    return item.BakeToImage(width, height, channel);
}

// The size of a channel's texture: its natural size, limited as the material asks; 0 × 0
// when the channel has none.
static void ChannelTextureSize(const MaterialStackItem& item, const MaterialX& material, int32_t channel,
                               int32_t& width, int32_t& height) {
    width = height = 0;
    item.GrowToChannelResolution(width, height, channel);
    if (width <= 0 || height <= 0) {
        width = height = 0;
        return;
    }
    if (material.ShaderTextureWidth() > 0) {
        // A natural width of 4096 with a material limit of 512 gives 512; a natural width of 4 is
        // raised to 8. A limit height of 0 counts as 1 and so also ends at 8.
        width = std::clamp(std::min(width, material.ShaderTextureWidth()), 8, 2048);
        height = std::clamp(std::min(height, std::max(material.ShaderTextureHeight(), 1)), 8, 2048);
    } else {
        const MaterialRenderSettings& settings = RenderSettingsForMaterials();
        width = std::max(8, std::min(width, settings.shaderTextureWidth));
        height = std::max(8, std::min(height, settings.shaderTextureHeight));
    }
}

// Entries of the cartoon ramp: shadow tone, the colour, highlight along the texture.
static constexpr int32_t kCartoonRampSize = 64;

// A channel texture one texel high is a cartoon ramp: baked channels are at least 8 a side.
static bool IsCartoonRamp(const MediaEntry& entry) { return entry.Height() == 1 && !entry.HasImage(); }

// The 1D ramp of a cartoon material's colour in the current context (nearest filtering,
// so the tones stay apart); null without a context.
static std::unique_ptr<MediaEntry> MakeCartoonRamp(const MaterialX& material) {
    if (wglGetCurrentContext() == nullptr) return nullptr;
    float rgb[kCartoonRampSize * 3];
    CartoonToneRamp(material.GetBaseColor(), kCartoonRampSize, rgb);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) return nullptr;
    glBindTexture(GL_TEXTURE_1D, texture);
    // Only level 0 is uploaded and the default minifying filter expects mipmaps, so without this
    // the texture would be incomplete and not be sampled.
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage1D(GL_TEXTURE_1D, 0, 3, kCartoonRampSize, 0, GL_RGB, GL_FLOAT, rgb);
    glBindTexture(GL_TEXTURE_1D, 0);
    return std::make_unique<MediaEntry>(texture, kCartoonRampSize, 1, false, true);
}

void PrepareChannelTexture(const MaterialStackItem& item, int32_t channel, bool build) {
    MaterialX* material = item.GetMaterialX();
    MediaCache* cache = GetMediaCache();
    if (material == nullptr || cache == nullptr) return;
    const bool ramp = channel == 0 && material->GetStyle() == kStyleCartoon;
    MediaEntry* entry = material->GetChannelTexture(channel);
    // Time counts only for dynamic or timed media: an entry made at time 2 is kept at 2.0005 and
    // remade at 2.04.
    const bool timeMoved = entry != nullptr && (entry->IsDynamic() || entry->mediaLength > 0.0) &&
                           std::fabs(entry->mediaTime - CurrentSceneTime()) > 0.001;
    // A ramp where the style now asks for the baked colour, or the other way round, is
    // made afresh too.
    const bool stale = entry != nullptr && ((!entry->HasImage() && !entry->HasSampler() && entry->TextureName() == 0) ||
                                            IsCartoonRamp(*entry) != ramp);
    // The tests that read the entry come before the release; afterwards it is not touched again,
    // and the null pointer lets the build below go on.
    if (entry != nullptr && (!build || material->TextureNeedsRebuild(channel) || timeMoved || stale)) {
        // Releasing the entry clears the material's slot through its owner link.
        cache->Release(entry);
        material->SetChannelTexture(channel, nullptr);
        entry = nullptr;
    }
    if (!build || entry != nullptr) return;
    if (ramp) {
        std::unique_ptr<MediaEntry> made = MakeCartoonRamp(*material);
        // Failure leaves the slot empty, so the next prepare tries again.
        if (made == nullptr) return;
        material->SetColorTexture(made.get(), true);
        // Ownership passes to the cache here; the pointer given to the material above does not own
        // the entry.
        cache->AddEntry(made.release());
        return;
    }
    int32_t width = 0, height = 0;
    ChannelTextureSize(item, *material, channel, width, height);
    if (width == 0 || height == 0) return;
    std::unique_ptr<ImageBuffer> image = RenderChannelImage(item, channel, width, height);
    if (image == nullptr) return;
    auto made = std::make_unique<MediaEntry>(image.release(), false, true);
    material->SetChannelTexture(channel, made.get());
    cache->AddEntry(made.release());
}

void PrepareTextures(const MaterialStackItem& item, bool final) {
    const MaterialX* material = item.GetMaterialX();
    if (material == nullptr) return;
    const int32_t style = material->GetStyle();
    if (GLSLEnabled(final)) {
        switch (style) {
            case kStyleStandard:
                for (const int32_t channel : {0, 1, 2, 4}) PrepareChannelTexture(item, channel, true);
                return;
            case kStyleAbsolute:
                PrepareChannelTexture(item, 0, true);
                // Passing false frees a specular texture the material may still hold.
                PrepareChannelTexture(item, 1, false);
                PrepareChannelTexture(item, 2, true);
                PrepareChannelTexture(item, 4, true);
                return;
            case kStyleShadowCatcher:
                PrepareChannelTexture(item, 0, false);
                return;
            case kStyleFresnel:
                // Channels 5, 6, 7 and 9 are the second set, each 5 above its partner in 0, 1, 2
                // and 4.
                for (const int32_t channel : {0, 1, 2, 4, 5, 6, 7, 9}) PrepareChannelTexture(item, channel, true);
                return;
            default:
                break;
        }
    }
    // Styles the switch does not name land here even with the program enabled; channels other than
    // 0 and 4 are left as they are.
    PrepareChannelTexture(item, 0, true);
    PrepareChannelTexture(item, 4, true);
}

GLint TilingWrapMode(int32_t tilingStyle) {
    switch (tilingStyle) {
        case kTilingRepeat:
            return GL_REPEAT;
        case kTilingMirror:
            return GL_MIRRORED_REPEAT;
        case kTilingNoneClip:
            return GL_CLAMP_TO_BORDER;
        default:
            return GL_CLAMP_TO_EDGE;
    }
}

MediaEntry* BindImageMapTexture(ImageMap* map) {
    MediaCache* cache = GetMediaCache();
    if (map == nullptr || cache == nullptr) return nullptr;
    MediaEntry* entry = cache->GetTexture(map, CurrentSceneTime(), true, false);
    const GLuint texture = entry != nullptr ? entry->GetTexture() : 0;
    if (texture == 0) return nullptr;
    glBindTexture(GL_TEXTURE_2D, texture);
    return entry;
}

void BindChannelTexture(const MaterialStackItem* item, int unit, MediaEntry* entry, bool twoD) {
    // The unit stays active on return, so a caller that binds several must select unit 0 again
    // before other texture calls.
    if (GLProcs().activeTexture != nullptr) GLProcs().activeTexture(GLenum(GL_TEXTURE0 + unit));
    if (entry == nullptr) {
        glBindTexture(GL_TEXTURE_2D, 0);
        return;
    }
    glBindTexture(twoD ? GL_TEXTURE_2D : GL_TEXTURE_1D, entry->GetTexture());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Wrap modes belong to the bound texture, not to the unit, so the item's tiling is set again
    // at each bind; without an item kTilingNone is used.
    const GLint wrap = TilingWrapMode(item != nullptr ? item->tilingStyle : kTilingNone);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}
