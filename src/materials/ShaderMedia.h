#pragma once

#include "foundation/FloatColor.h"

#include <cstdint>

class ImageFile;
class ImageMap;
class MediaEntry;
class NameTable;
class PixelStore;
class SceneX;

/// What the image and layer-map shaders need of the scene, its image maps and the media
/// cache, reached through the current application. The application installs the one
/// implementation (`SetShaderMedia`); while none is installed no map resolves, no layer
/// exists and the shaders give transparent black. Scenes, maps and cache entries are
/// opaque here: the shaders never look inside them.
class ShaderMedia {
public:
    /// A picture in memory as a shader reads it.
    struct Picture {
        const PixelStore* pixels = nullptr;
        /// 0 float RGBA, 1 8-bit RGBA.
        int32_t format = 1;
        int32_t width = 0;
        int32_t height = 0;
    };
    /// What the media cache knows of a map's media at a time.
    struct MediaInfo {
        int32_t width = 0;
        int32_t height = 0;
        /// Length in time; 0 for still images.
        double length = 0.0;
        bool hasImage = false;
        bool imageHasAlpha = false;
        bool hasSampler = false;
        bool samplerHasAlpha = false;
    };

    virtual ~ShaderMedia() = default;

    // The scene and its image maps.
    /// The open scene of the current application, or null between documents.
    virtual SceneX* CurrentScene() = 0;
    /// The scene's member name table: a map reference is a `NameRef` into it.
    virtual NameTable* SceneNameTable(SceneX* scene) = 0;
    /// The image map a name-table value stands for, or null when it is none.
    virtual ImageMap* AsImageMap(void* member) = 0;
    virtual SceneX* SceneOf(ImageMap* map) = 0;
    virtual const char* NameOf(ImageMap* map) = 0;
    /// The path of the map's image file, or null when it has no file.
    virtual const char* ImagePathOf(ImageMap* map) = 0;
    /// The scene's image map whose image file has that path, or null.
    virtual ImageMap* FindImageMapForFile(SceneX* scene, const char* path) = 0;
    /// Rewrites the name (a buffer of 256 bytes) so that no member of the scene bears it.
    virtual void MakeUniqueName(SceneX* scene, char* name) = 0;
    /// A new image map of that name in the scene, pointed at the file, with its thumbnail
    /// made from the file.
    virtual ImageMap* CreateImageMap(SceneX* scene, const char* name, const char* imagePath) = 0;
    /// A copy of a map in the target scene by the scene's copy mode.
    virtual ImageMap* CopyImageMap(SceneX* target, ImageMap* source, int32_t copyMode) = 0;
    /// Copies placement, transform, timing and image file of source into target.
    virtual void CopyImageMapSettings(ImageMap* target, ImageMap* source) = 0;
    virtual void MarkChanged(ImageMap* map) = 0;
    /// The map's image file when it is the host's background media, else null.
    virtual ImageFile* BackgroundMediaOf(ImageMap* map) = 0;
    virtual void GetMediaSize(ImageMap* map, int32_t& outWidth, int32_t& outHeight) = 0;

    // Sampling through a map (map coordinates; the map places its image). Each returns 0,
    // or -1 when there was nothing to sample (channel reads then give 1).
    virtual int32_t SampleRect(ImageMap* map, double u, double v, double u2, double v2, double time,
                               FloatColor& out) = 0;
    virtual int32_t SampleRectChannel(ImageMap* map, double u, double v, double u2, double v2, int32_t channel,
                                      double time, float& out) = 0;
    virtual int32_t SamplePoint(ImageMap* map, double u, double v, double time, FloatColor& out) = 0;
    virtual int32_t SamplePointChannel(ImageMap* map, double u, double v, int32_t channel, double time,
                                       float& out) = 0;

    // The media cache.
    /// False when the cache has no entry for the map's media at that time (a negative
    /// time means no particular time).
    virtual bool GetMediaInfo(ImageMap* map, double time, MediaInfo& out) = 0;
    /// Loads the map's media into the cache now.
    virtual void LoadMedia(ImageMap* map, double time) = 0;
    /// The entry of host layer n ("|ExtMap" n), else with allowDefault the cache's
    /// default layer entry, else null.
    virtual MediaEntry* FindLayerEntry(int32_t layerIndex, bool allowDefault) = 0;
    /// The entry's picture, loaded on demand; false when it cannot be had.
    virtual bool EntryPicture(MediaEntry* entry, Picture& out) = 0;
    /// The entry's sampler size; false when it has no sampler.
    virtual bool EntrySampler(MediaEntry* entry, int32_t& outWidth, int32_t& outHeight) = 0;
    /// Box-filtered average over a rectangle in pixels, wrapping round in both directions.
    virtual void AverageRect(MediaEntry* entry, double x, double y, double x2, double y2, FloatColor& out) = 0;
    /// A sampler channel of a colour: 0..2 colour, 3 alpha, 4 alpha or luminance, 5 one
    /// minus alpha or luminance; -1 for any other channel.
    virtual float ChannelValue(MediaEntry* entry, const FloatColor& color, int32_t channel) = 0;
    /// The built-in 256 x 256 picture shown in place of a missing layer.
    virtual bool ProxyLayerPicture(Picture& out) = 0;
};

/// The installed media services, or null.
ShaderMedia* GetShaderMedia();
/// Installs services that the caller keeps alive while installed; null removes them.
void SetShaderMedia(ShaderMedia* media);
