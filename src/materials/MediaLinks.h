#pragma once

#include <cstdint>

class ImageBuffer;
class ImageMap;
class MediaEntry;
class SceneMember;
struct FloatColor;

// What image files and materials do with the media-cache entries that hold their pictures
// and textures. The materials know entries only by pointer: the media cache defines these
// (render/MediaCache.cpp), so that no material includes the renderer's headers.

/// Clears the entry's owner when it is `holder`, so that the entry no longer writes into
/// a member that lets go of it. Nothing for a null entry.
void DisownMedia(MediaEntry* entry, const SceneMember* holder);
/// Makes `owner` the entry's owner and records the media's length (seconds).
void AdoptMedia(MediaEntry& entry, SceneMember* owner, double mediaLength);
/// Deletes the entry from the current application's media cache; nothing without a cache
/// or for an entry the cache does not hold.
void ReleaseMedia(MediaEntry* entry);
/// Adds the built-in preview picture to the current application's media cache as an entry
/// owned by `owner` and answers it; null without a cache.
MediaEntry* AddPreviewPictureMedia(SceneMember* owner);

// An image map's texture in the current application's media cache, and what the map reads
// of it.

/// The map's texture entry at the time (read or made when needed, the map's fallback picture
/// standing in; with `purgeFirst` the cache is purged first); null without a cache.
MediaEntry* MediaTextureAt(ImageMap& map, double time, bool purgeFirst);
/// The size in pixels of the map's media at the time (the fallback picture standing in when
/// `allowMissing`); 0 × 0 without a cache or media.
void MediaSizeAt(ImageMap& map, double time, int32_t& outWidth, int32_t& outHeight, bool allowMissing);
/// The length (seconds) of the entry's media, and the media time it was last read at.
double MediaLengthOf(const MediaEntry& entry);
double MediaTimeOf(const MediaEntry& entry);
/// The entry's picture, read first when `loadIfMissing`; null when it has none.
ImageBuffer* MediaImageOf(MediaEntry& entry, bool loadIfMissing);
/// Whether the entry has a sampler with pixels.
bool MediaHasSamples(MediaEntry* entry);
/// The size of the entry's sampler: 0, or -1 when it cannot tell (sizes then untouched).
int32_t MediaSamplerSize(MediaEntry& entry, int32_t& outWidth, int32_t& outHeight);
/// The average colour of the entry's sampler over the rectangle (pixel coordinates); -1
/// without a sampler.
int32_t MediaAverageRect(MediaEntry& entry, double x0, double y0, double x1, double y1, FloatColor& out);
/// One channel (`selector`) of a colour read from the entry, as its sampler takes it; 1
/// and -1 without an entry or a sampler.
int32_t MediaChannel(MediaEntry* entry, const FloatColor& color, int32_t selector, float& outValue);
/// The pixel of the entry's picture, already held (not read), nearest below (u, v) in
/// [0, 1]: 0 with the pixel, -1 when (u, v) is outside, 1 when no picture is held.
int32_t MediaHeldPixel(MediaEntry* entry, double u, double v, FloatColor& out);
