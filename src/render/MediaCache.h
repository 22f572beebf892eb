#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ImageBuffer;
class ImageFile;
class ImageMap;
class ImageSampler;
class SceneMember;
class SceneX;

/// The OpenGL side of the media cache, installed by the OpenGL renderer: texture names
/// are made and deleted only through it, and it switches contexts. Contexts are opaque.
/// Without it entries hold no textures (texture name 0) and nothing is switched.
class MediaTextureService {
public:
    virtual ~MediaTextureService() = default;
    /// The context current now (to be restored later), or null.
    virtual void* CurrentContext() = 0;
    virtual void MakeContextCurrent(void* context) = 0;
    /// The scene renderer's off-screen context, or null when it has none.
    virtual void* RendererContext() = 0;
    /// A new texture name in the current context with the image uploaded with mipmaps;
    /// with no image the name is made and left empty. 0 when none could be made.
    virtual uint32_t CreateTexture(const ImageBuffer* image) = 0;
    /// Deletes a texture name of the current context.
    virtual void DeleteTexture(uint32_t texture) = 0;
};

MediaTextureService* GetMediaTextureService();
/// Installs the service (kept alive by the caller while installed); null removes it.
void SetMediaTextureService(MediaTextureService* service);

/// One cached picture: its decoded image, the texture made from it, a summed-area
/// sampler for filtered lookups, its size and media time, and the scene member that
/// links to it (an `ImageFile` or a `MaterialX`). The entry and its owner's link are kept
/// in step: deleting the entry clears the owner's link, and an owner that drops or loses
/// its link clears the entry's owner (`ClearOwner`), so no entry writes into a member that
/// is gone.
class MediaEntry {
public:
    /// The owner's media: owns it, named by the file's path, loaded at once.
    MediaEntry(ImageFile* file, bool premultiplyOnLoad);
    /// A file's media, loaded at once.
    MediaEntry(const char* path, bool ownsMedia);
    /// Wraps an image in memory (taken over when ownsMedia): named by its path, sized
    /// by it, media time the current scene time.
    MediaEntry(ImageBuffer* image, bool isDynamic, bool ownsMedia);
    /// Wraps an existing texture of known size (the material channel textures).
    MediaEntry(uint32_t texture, int32_t width, int32_t height, bool isDynamic, bool ownsMedia);
    /// Clears the owner's link; with owned media deletes sampler, image and texture.
    ~MediaEntry();
    MediaEntry(const MediaEntry&) = delete;
    MediaEntry& operator=(const MediaEntry&) = delete;

    /// Names the entry by the path and, for a non-empty path, loads the file (size -1
    /// after a failed load).
    void Load(const char* path);
    /// The texture, made on first use in the current context (the image is reloaded from
    /// its file first when the sampler has replaced it). 0 without a texture service.
    uint32_t GetTexture();
    /// Takes a texture name; a non-zero name also sets the size.
    void SetTexture(uint32_t texture, int32_t width, int32_t height);
    /// Forgets the texture name without deleting it.
    void ForgetTexture() { texture = 0; }
    /// Deletes the texture (in the context current now) and forgets it.
    void DeleteTexture();
    /// The sampler, made on first use from the image (which an owning entry then drops:
    /// the table stands for the pixels). Null when there is no image; a sampler that
    /// cannot be made leaves the size 0.
    ImageSampler* GetSampler();
    /// The image; with loadIfMissing an absent image is loaded (or reloaded) first.
    ImageBuffer* GetImage(bool loadIfMissing);
    /// Moves the entry to media time t (a negative t: the middle of the media). Still
    /// images already loaded keep everything; otherwise image, sampler and texture are
    /// dropped (the texture in its own context, after which the caller's context is
    /// current again). -1 when the size is not positive.
    int32_t SetMediaTime(double t);

    const char* Name() const { return name; }
    int32_t Width() const { return width; }
    int32_t Height() const { return height; }
    bool HasAlphaChannel() const { return hasAlphaChannel; }
    bool OwnsMedia() const { return ownsMedia; }
    bool IsDynamic() const { return isDynamic; }
    bool HasImage() const { return image != nullptr; }
    bool HasSampler() const { return sampler != nullptr; }
    uint32_t TextureName() const { return texture; }

    /// The member that links to this entry, or null.
    SceneMember* Owner() const { return owner; }
    /// Makes the member the owner: the previous owner's link is cleared first.
    void SetOwner(SceneMember* member);
    /// Forgets the owner without touching it (the owner is dropping its link itself).
    void ClearOwner() { owner = nullptr; }

    bool premultiplyOnLoad = false;
    /// Length of time-varying media in seconds; 0 for a still image. For channel
    /// textures the longest media length of the material's channels.
    double mediaLength = 0.0;
    /// The media time shown, in seconds; -10000 when none.
    double mediaTime = -10000.0;

private:
    /// Unlinks the owner (its image-file link or material slot).
    void UnlinkOwner();
    /// Reloads an owning file entry's image after the sampler replaced it.
    void ReloadImage();

    char name[260] = {};
    int32_t width = 0;
    int32_t height = 0;
    bool hasAlphaChannel = false;
    bool ownsMedia = true;
    bool isDynamic = false;
    ImageBuffer* image = nullptr;
    ImageSampler* sampler = nullptr;
    uint32_t texture = 0;
    void* textureContext = nullptr;
    SceneMember* owner = nullptr;
};

/// The decoded images and textures of every picture a scene uses, so that a file is read
/// once and a texture made once. Entries of image files are kept in load order (oldest
/// first); host layers and the background media are kept apart under "|ExtMap" names.
/// The application's scene manager owns the cache; `GetMediaCache` reaches it.
class MediaCache {
public:
    /// The prefix of host-layer entry names ("|ExtMap" and a layer number).
    static constexpr char kLayerPrefix[] = "|ExtMap";

    /// Builds the three placeholder entries.
    MediaCache();
    /// Deletes the placeholders and every entry still held.
    ~MediaCache();
    MediaCache(const MediaCache&) = delete;
    MediaCache& operator=(const MediaCache&) = delete;

    /// The entry that shows the map's media at the scene time, loading it when needed;
    /// the missing-media entry for a file that cannot be read (with useFallback), else
    /// null. When memory runs out the oldest entry is dropped and the load retried.
    MediaEntry* GetTexture(ImageMap* map, double time, bool useFallback, bool purgeFirst);
    /// The size of the map's media at the time; false without a file, or for a missing
    /// file without useFallback.
    bool GetMediaSize(ImageMap* map, double time, int32_t& outWidth, int32_t& outHeight, bool useFallback);
    /// By name: "|" names among the layer entries, others among the file entries.
    MediaEntry* FindEntry(const char* name) const;
    /// The entry of host layer n, else the layer placeholder with useFallback, else null.
    MediaEntry* FindLayerEntry(int32_t layerIndex, bool useFallback) const;
    /// Wraps a host layer's image in a dynamic entry (linked to the scene's image map of
    /// the image's name, when there is one) and keeps it. 0.
    int32_t AddLayerImage(ImageBuffer* image, SceneX* scene, double time, bool ownsImage);
    /// Keeps an entry among the file entries (null is ignored).
    void AddEntry(MediaEntry* entry);
    /// Deletes one file entry (an entry not held is ignored).
    void Release(MediaEntry* entry);
    /// Deletes the file entry the member owns, if any.
    void ReleaseForOwner(const SceneMember* member);
    /// Drops host-layer entries (only the numbered ones with onlyNumbered; the background
    /// media only with dropBackground); the placeholder stays.
    void ExternalClear(bool onlyNumbered, bool forgetTextures, bool dropBackground);
    /// Drops the numbered host-layer entries that a render handed to the scene's image
    /// maps (the background media stays); run before and after every host render.
    void ReleaseSceneMedia();
    /// `ExternalClear`, then releases the channel textures of the scene's materials that
    /// use host layers.
    void ExternalClearAndMaterials(SceneX* scene, bool forgetTextures, bool dropBackground);
    /// Deletes every file entry.
    void ClearEntries(bool forgetTextures);
    /// Deletes every texture the cache holds; entries stay.
    void ClearAll();

    MediaEntry* MissingMedia() const { return missingMedia.get(); }
    /// The paths of the pictures whose place the missing-media entry took (each once)
    /// since `ForgetMissingServed`: a frame drawn meanwhile shows the placeholder there.
    const std::vector<std::string>& MissingServed() const { return missingServed; }
    void ForgetMissingServed() { missingServed.clear(); }
    MediaEntry* ImagePlaceholder() const { return imagePlaceholder.get(); }
    MediaEntry* LayerPlaceholder() const { return layerPlaceholder.get(); }
    int32_t EntryCount() const { return int32_t(entries.size()); }
    int32_t LayerEntryCount() const { return int32_t(layerEntries.size()); }

    /// What `GetTexture` runs first when asked to purge (the scene manager's reload of
    /// its scene media); none by default.
    void SetPurgeHandler(void (*handler)()) { purgeHandler = handler; }

private:
    /// Makes a new entry for the file, evicting the oldest entries while memory fails.
    std::unique_ptr<MediaEntry> LoadEntry(ImageFile* file, bool premultiply);
    /// Links the file to the missing-media entry, notes its path and answers the entry.
    MediaEntry* ServeMissing(ImageFile* file);
    void DeleteFileEntryAt(size_t index, bool forgetTexture);

    std::vector<std::unique_ptr<MediaEntry>> entries;
    std::vector<std::unique_ptr<MediaEntry>> layerEntries;
    std::unique_ptr<ImageBuffer> missingImage;
    std::unique_ptr<ImageBuffer> imagePlaceholderImage;
    std::unique_ptr<ImageBuffer> layerPlaceholderImage;
    std::unique_ptr<MediaEntry> missingMedia;
    std::unique_ptr<MediaEntry> imagePlaceholder;
    std::unique_ptr<MediaEntry> layerPlaceholder;
    void (*purgeHandler)() = nullptr;
    std::vector<std::string> missingServed;
};

/// The media cache of the current application (its scene manager's), or null.
MediaCache* GetMediaCache();

/// The start of the message an effect's render leaves its host when the frame shows the
/// missing-picture placeholder: the pictures' paths follow, each in double quotes.
inline constexpr char kMissingPictureMessage[] = "The frame shows the missing-picture placeholder for ";
/// Installs the cache the image files, maps and materials use; null removes it.
void SetMediaCache(MediaCache* cache);
