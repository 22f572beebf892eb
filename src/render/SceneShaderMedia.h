#pragma once

#include "materials/ShaderMedia.h"

class MediaCache;

/// The shaders' media services over the scene's image maps and the media cache: what
/// the application installs (`SetShaderMedia`) once it has a scene manager. The current
/// scene and the cache are the caller's and must outlive their use here.
class SceneShaderMedia : public ShaderMedia {
public:
    /// The cache is found through `GetMediaCache` when none is given.
    explicit SceneShaderMedia(MediaCache* cache = nullptr) : cache(cache) {}

    void SetCurrentScene(SceneX* scene) { currentScene = scene; }

    SceneX* CurrentScene() override { return currentScene; }
    NameTable* SceneNameTable(SceneX* scene) override;
    ImageMap* AsImageMap(void* member) override;
    SceneX* SceneOf(ImageMap* map) override;
    const char* NameOf(ImageMap* map) override;
    const char* ImagePathOf(ImageMap* map) override;
    ImageMap* FindImageMapForFile(SceneX* scene, const char* path) override;
    void MakeUniqueName(SceneX* scene, char* name) override;
    ImageMap* CreateImageMap(SceneX* scene, const char* name, const char* imagePath) override;
    ImageMap* CopyImageMap(SceneX* target, ImageMap* source, int32_t copyMode) override;
    void CopyImageMapSettings(ImageMap* target, ImageMap* source) override;
    void MarkChanged(ImageMap* map) override;
    ImageFile* BackgroundMediaOf(ImageMap* map) override;
    void GetMediaSize(ImageMap* map, int32_t& outWidth, int32_t& outHeight) override;

    int32_t SampleRect(ImageMap* map, double u, double v, double u2, double v2, double time, FloatColor& out) override;
    int32_t SampleRectChannel(ImageMap* map, double u, double v, double u2, double v2, int32_t channel, double time,
                              float& out) override;
    int32_t SamplePoint(ImageMap* map, double u, double v, double time, FloatColor& out) override;
    int32_t SamplePointChannel(ImageMap* map, double u, double v, int32_t channel, double time, float& out) override;

    bool GetMediaInfo(ImageMap* map, double time, MediaInfo& out) override;
    void LoadMedia(ImageMap* map, double time) override;
    MediaEntry* FindLayerEntry(int32_t layerIndex, bool allowDefault) override;
    bool EntryPicture(MediaEntry* entry, Picture& out) override;
    bool EntrySampler(MediaEntry* entry, int32_t& outWidth, int32_t& outHeight) override;
    void AverageRect(MediaEntry* entry, double x, double y, double x2, double y2, FloatColor& out) override;
    float ChannelValue(MediaEntry* entry, const FloatColor& color, int32_t channel) override;
    bool ProxyLayerPicture(Picture& out) override;

private:
    MediaCache* Cache() const;

    MediaCache* cache = nullptr;
    SceneX* currentScene = nullptr;
};
