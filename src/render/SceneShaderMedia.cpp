/*
 * Serves shader code's requests about image maps and cached pictures by passing each one on to the
 * scene, the map or the media cache. Some calls start from an ImageMap and let the map sample
 * itself; others start from a MediaEntry, found for instance with FindLayerEntry, and read its
 * image or sampler. Cache lookups go through Cache(), and without a cache they return null or
 * false, or do nothing. Images and samplers are made on demand by the entry, so a plain-looking
 * query can load a file or build a table.
 */
#include "render/SceneShaderMedia.h"

#include "render/ImageBuffer.h"
#include "render/ImageSampler.h"
#include "render/MediaCache.h"
#include "materials/ImageFile.h"
#include "materials/ImageMap.h"
#include "scene/SceneX.h"

#include <cstring>

// A cache set on this object takes precedence. The application's cache is asked for anew on each
// call, so installing or removing one later takes effect at once; callers must handle null.
MediaCache* SceneShaderMedia::Cache() const { return cache != nullptr ? cache : GetMediaCache(); }

NameTable* SceneShaderMedia::SceneNameTable(SceneX* scene) { return scene != nullptr ? &scene->GetNameTable() : nullptr; }

// The cast from void* checks nothing, so the pointer must have been a SceneMember pointer. Only
// the kind test makes the second cast valid; members of other kinds give null.
ImageMap* SceneShaderMedia::AsImageMap(void* member) {
    auto* scene = static_cast<SceneMember*>(member);
    return scene != nullptr && scene->GetKind() == kKindImageMap ? static_cast<ImageMap*>(scene) : nullptr;
}

SceneX* SceneShaderMedia::SceneOf(ImageMap* map) { return map != nullptr ? map->GetScene() : nullptr; }

const char* SceneShaderMedia::NameOf(ImageMap* map) { return map != nullptr ? map->GetName() : nullptr; }

const char* SceneShaderMedia::ImagePathOf(ImageMap* map) { return map != nullptr ? map->GetImagePath() : nullptr; }

// Paths are compared byte for byte, so a different case or spelling of the same file does not
// match. With several maps on one file, the lowest index wins.
ImageMap* SceneShaderMedia::FindImageMapForFile(SceneX* scene, const char* path) {
    if (scene == nullptr || path == nullptr) return nullptr;
    for (int32_t i = 0; i < scene->ImageMapCount(); ++i) {
        ImageMap* map = scene->GetImageMap(i);
        const char* mapPath = map != nullptr ? map->GetImagePath() : nullptr;
        if (mapPath != nullptr && std::strcmp(mapPath, path) == 0) return map;
    }
    return nullptr;
}

void SceneShaderMedia::MakeUniqueName(SceneX* scene, char* name) {
    if (scene != nullptr && name != nullptr) scene->MakeUniqueName(name);
}

ImageMap* SceneShaderMedia::CreateImageMap(SceneX* scene, const char* name, const char* imagePath) {
    if (scene == nullptr || name == nullptr) return nullptr;
    auto* map = new ImageMap(*scene, name);  // the scene owns it
    map->SetImagePath(imagePath);
    // A file that already has a thumbnail is not checked again. The result of the check is
    // dropped: the map is returned even when its file cannot be read.
    if (ImageFile* file = map->GetImageFile(); file != nullptr && file->GetThumbnail() == nullptr)
        (void)file->CheckFile({}, nullptr, false);
    return map;
}

ImageMap* SceneShaderMedia::CopyImageMap(SceneX* target, ImageMap* source, int32_t copyMode) {
    if (target == nullptr || source == nullptr) return nullptr;
    return new ImageMap(*target, *source, copyMode);  // the scene owns it
}

void SceneShaderMedia::CopyImageMapSettings(ImageMap* target, ImageMap* source) {
    if (target != nullptr && source != nullptr) target->CopyFrom(*source);
}

void SceneShaderMedia::MarkChanged(ImageMap* map) {
    if (map != nullptr) map->MarkChanged();
}

// Answers the file only when its path is exactly "|ExtMapBGMedia", the layer prefix plus the
// background suffix; that takes 15 bytes of the buffer with its terminator.
ImageFile* SceneShaderMedia::BackgroundMediaOf(ImageMap* map) {
    ImageFile* file = map != nullptr ? map->GetImageFile() : nullptr;
    if (file == nullptr) return nullptr;
    char background[64];
    std::strcpy(background, MediaCache::kLayerPrefix);
    std::strcat(background, "BGMedia");
    return std::strcmp(file->GetPath(), background) == 0 ? file : nullptr;
}

// A null map leaves both sizes as the caller set them.
void SceneShaderMedia::GetMediaSize(ImageMap* map, int32_t& outWidth, int32_t& outHeight) {
    if (map != nullptr) map->GetMediaSize(outWidth, outHeight, true);
}

// Returns the map's own status, or -1 for a null map, which leaves the colour untouched. The map's
// separate ok flag is not passed on.
int32_t SceneShaderMedia::SampleRect(ImageMap* map, double u, double v, double u2, double v2, double time,
                                     FloatColor& out) {
    int32_t ok = 0;
    return map != nullptr ? map->AverageColor(u, v, u2, v2, time, ok, out) : -1;
}

int32_t SceneShaderMedia::SampleRectChannel(ImageMap* map, double u, double v, double u2, double v2, int32_t channel,
                                            double time, float& out) {
    int32_t ok = 0;
    // Set before the null test, so a null map yields 1 together with the -1.
    out = 1.0f;
    return map != nullptr ? map->AverageChannel(u, v, u2, v2, channel, time, ok, out) : -1;
}

int32_t SceneShaderMedia::SamplePoint(ImageMap* map, double u, double v, double time, FloatColor& out) {
    int32_t ok = 0;
    return map != nullptr ? map->SamplePoint(u, v, time, ok, out) : -1;
}

int32_t SceneShaderMedia::SamplePointChannel(ImageMap* map, double u, double v, int32_t channel, double time,
                                             float& out) {
    int32_t ok = 0;
    out = 1.0f;
    return map != nullptr ? map->SampleChannel(u, v, channel, time, ok, out) : -1;
}

bool SceneShaderMedia::GetMediaInfo(ImageMap* map, double time, MediaInfo& out) {
    MediaCache* media = Cache();
    if (map == nullptr || media == nullptr) return false;
    // With the fallback on, an unreadable file yields the missing-media entry, so the call
    // succeeds and reports the placeholder's size.
    MediaEntry* entry = media->GetTexture(map, time, true, false);
    if (entry == nullptr) return false;
    out.width = entry->Width();
    out.height = entry->Height();
    out.length = entry->mediaLength;
    // An owning entry drops its image once its sampler exists, so no image with a sampler present
    // is a normal state. Both alpha fields come from the entry's single flag.
    out.hasImage = entry->HasImage();
    out.imageHasAlpha = entry->HasAlphaChannel();
    out.hasSampler = entry->HasSampler();
    out.samplerHasAlpha = entry->HasAlphaChannel();
    return true;
}

void SceneShaderMedia::LoadMedia(ImageMap* map, double time) {
    // The last argument runs the cache's purge handler before the lookup. The entry is ignored
    // here because the cache keeps it for later calls.
    if (MediaCache* media = Cache(); media != nullptr && map != nullptr) (void)media->GetTexture(map, time, true, true);
}

MediaEntry* SceneShaderMedia::FindLayerEntry(int32_t layerIndex, bool allowDefault) {
    MediaCache* media = Cache();
    return media != nullptr ? media->FindLayerEntry(layerIndex, allowDefault) : nullptr;
}

static bool PictureOf(ImageBuffer* image, ShaderMedia::Picture& out) {
    if (image == nullptr || image->IsEmpty()) return false;
    out.pixels = image->GetPixelStore();
    out.format = image->PixelFormat();
    out.width = image->GetWidth();
    out.height = image->GetHeight();
    return true;
}

// Asks for loading, so an image dropped in favour of the sampler is read again.
bool SceneShaderMedia::EntryPicture(MediaEntry* entry, Picture& out) {
    return entry != nullptr && PictureOf(entry->GetImage(true), out);
}

// The first call may build the sampler and make an owning entry drop its image, so fetch an
// EntryPicture again afterwards instead of keeping one across this call.
bool SceneShaderMedia::EntrySampler(MediaEntry* entry, int32_t& outWidth, int32_t& outHeight) {
    ImageSampler* sampler = entry != nullptr ? entry->GetSampler() : nullptr;
    if (sampler == nullptr) return false;
    outWidth = sampler->GetWidth();
    outHeight = sampler->GetHeight();
    return true;
}

void SceneShaderMedia::AverageRect(MediaEntry* entry, double x, double y, double x2, double y2, FloatColor& out) {
    // Transparent black remains the answer when there is no sampler.
    out = FloatColor{0.0f, 0.0f, 0.0f, 0.0f};
    if (ImageSampler* sampler = entry != nullptr ? entry->GetSampler() : nullptr; sampler != nullptr)
        (void)sampler->AverageRect(x, y, x2, y2, out);
}

// Takes the channel from a colour already looked up, such as AverageRect's result; without a
// sampler the value is 1.
float SceneShaderMedia::ChannelValue(MediaEntry* entry, const FloatColor& color, int32_t channel) {
    ImageSampler* sampler = entry != nullptr ? entry->GetSampler() : nullptr;
    float value = 1.0f;
    if (sampler != nullptr) (void)sampler->GetChannel(color, channel, value);
    return value;
}

bool SceneShaderMedia::ProxyLayerPicture(Picture& out) {
    MediaCache* media = Cache();
    MediaEntry* placeholder = media != nullptr ? media->LayerPlaceholder() : nullptr;
    // The placeholder is built along with the cache, so its image is used as it stands and no load
    // is requested.
    return placeholder != nullptr && PictureOf(placeholder->GetImage(false), out);
}
