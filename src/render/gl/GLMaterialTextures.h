#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <memory>

class ImageBuffer;
class ImageMap;
class MaterialStackItem;
class MaterialX;
class MediaEntry;
class ViewRenderState;

/// Whether the material's channel textures take part in drawing it: not for Matte, nor
/// for ShadowCatcher without the program; with full shading, or Cartoon with any shading.
bool MaterialUsesTextures(const MaterialX* material, const ViewRenderState& state);

/// Builds the channel textures the item's material needs for the render (the colour and
/// reflectivity channels, and specular and bump for the program's styles) and frees the
/// ones it no longer needs.
void PrepareTextures(const MaterialStackItem& item, bool final);

/// Builds (or, with build false, frees) one channel's texture: a texture already made is
/// kept unless the material marked the channel changed or a time-dependent one shows
/// another time. A new one is the channel rendered into an image of its natural size
/// (limited to the material's own texture size, else to 256 a side), kept by the
/// application's media cache and linked to the material. Nothing without a media cache.
void PrepareChannelTexture(const MaterialStackItem& item, int32_t channel, bool build);

/// One channel of the item's material over the unit square (row 0 at v = 0, which is the
/// first row OpenGL receives).
std::unique_ptr<ImageBuffer> RenderChannelImage(const MaterialStackItem& item, int32_t channel, int32_t width,
                                                int32_t height);

/// Makes the unit active and binds the entry's texture (texture 0 without one) with
/// trilinear filtering and the item's tiling as wrap modes.
void BindChannelTexture(const MaterialStackItem* item, int unit, MediaEntry* entry, bool twoD);

/// Binds the texture of the image map's media at the current scene time to the 2D
/// target (the media cache's missing-media picture for a file that cannot be read).
/// The entry bound; null, binding nothing, without a map, a media cache or a texture.
MediaEntry* BindImageMapTexture(ImageMap* map);

/// The wrap mode of a tiling style: repeat, mirrored repeat, clamp to border for
/// NoneClip, else clamp to edge.
GLint TilingWrapMode(int32_t tilingStyle);
