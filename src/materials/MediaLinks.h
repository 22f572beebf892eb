#pragma once

class MediaEntry;
class SceneMember;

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
