/*
 * Keeps the pictures of image maps and host layers, with the sampler tables and textures made from
 * them, and hands them out on request. A request goes from an image map to its image file and the
 * entry linked to it, else to a lookup by path, else to a load. Host layers, whose names start
 * with '|', sit in a list of their own, and placeholders answer for what cannot be shown. Entries
 * and their owners point at each other, so replacing or destroying an entry has to unlink both
 * sides.
 */
#include "render/MediaCache.h"

#include "render/ImageBuffer.h"
#include "render/ImageSampler.h"
#include "foundation/FilePaths.h"
#include "materials/ImageFile.h"
#include "materials/ImageMap.h"
#include "materials/MediaLinks.h"
#include "materials/MaterialX.h"
#include "scene/SceneX.h"
#include "foundation/Failure.h"
#include "foundation/SceneTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

// Both pointers are borrowed: nothing here deletes what they point to. Without a service, entries
// still hold pictures and samplers but create no textures, and context switches do nothing.
static MediaTextureService* textureService = nullptr;
static MediaCache* currentCache = nullptr;

MediaTextureService* GetMediaTextureService() { return textureService; }
void SetMediaTextureService(MediaTextureService* service) { textureService = service; }
MediaCache* GetMediaCache() { return currentCache; }
void SetMediaCache(MediaCache* cache) { currentCache = cache; }

namespace {
/// Makes another context current for the length of a scope and restores the caller's.
class ContextSwitch {
public:
    // With no service or a null context nothing is switched, and the destructor then restores
    // nothing. The service must stay set while a switch is alive, because the destructor uses it
    // again.
    explicit ContextSwitch(void* context) {
        if (textureService == nullptr || context == nullptr) return;
        saved = textureService->CurrentContext();
        textureService->MakeContextCurrent(context);
        switched = true;
    }
    ~ContextSwitch() {
        if (switched) textureService->MakeContextCurrent(saved);
    }
    ContextSwitch(const ContextSwitch&) = delete;
    ContextSwitch& operator=(const ContextSwitch&) = delete;

private:
    void* saved = nullptr;
    // Kept apart from `saved`, so that a null saved context is still handed back.
    bool switched = false;
};
}  // namespace

static void* RendererContext() { return textureService != nullptr ? textureService->RendererContext() : nullptr; }

// Taking the array by reference keeps its size, so `sizeof out` is 260 and not the size of a
// pointer.
static void CopyName(char (&out)[260], const char* text) {
    CopyCStringBounded(text, out, sizeof out);
}

// ---- MediaEntry --------------------------------------------------------------------------

MediaEntry::MediaEntry(ImageFile* file, bool premultiply) : premultiplyOnLoad(premultiply), owner(file) {
    // A null file gives the empty path, on which `Load` stops after setting the name.
    Load(file != nullptr ? file->GetPath() : "");
}

MediaEntry::MediaEntry(const char* path, bool owns) : ownsMedia(owns) { Load(path); }

// Wraps a picture made elsewhere and reads no file. With `owns` false the picture must outlive the
// entry. A null picture leaves the name and size at their defaults.
MediaEntry::MediaEntry(ImageBuffer* wrapped, bool dynamic, bool owns)
    : mediaTime(CurrentSceneTime()), ownsMedia(owns), isDynamic(dynamic), image(wrapped) {
    if (wrapped == nullptr) return;
    CopyName(name, wrapped->Path());
    width = wrapped->GetWidth();
    height = wrapped->GetHeight();
    hasAlphaChannel = wrapped->HasAlphaChannel();
}

MediaEntry::MediaEntry(uint32_t textureName, int32_t w, int32_t h, bool dynamic, bool owns)
    : mediaTime(CurrentSceneTime()), width(w), height(h), ownsMedia(owns), isDynamic(dynamic), texture(textureName) {
    // The texture was made in the context current now, where it is deleted later.
    if (texture != 0 && textureService != nullptr) textureContext = textureService->CurrentContext();
}

// The owner is unlinked first, so it does not keep a pointer to a dead entry. A picture or texture
// that is not owned is left to its maker. The texture is deleted in whichever context is current,
// which is why `Release` and `ClearEntries` switch to the renderer's first.
MediaEntry::~MediaEntry() {
    UnlinkOwner();
    delete sampler;  // made by the entry itself
    if (!ownsMedia) return;
    delete image;
    if (texture != 0 && textureService != nullptr) textureService->DeleteTexture(texture);
}

// Clears the link before calling the owner, so a call back into this entry finds no owner left to
// unlink.
void MediaEntry::UnlinkOwner() {
    SceneMember* member = owner;
    owner = nullptr;
    if (member == nullptr) return;
    if (member->GetKind() == kKindImageFile) {
        auto* file = static_cast<ImageFile*>(member);
        // The file may already point to another entry, as when `Link` has just given it a new one;
        // that pointer must survive.
        if (file->GetTexture() == this) file->SetTexture(nullptr);
    } else if (member->GetKind() == kKindMaterial) {
        // A member of the material kind need not be a `MaterialX`, hence the checked cast.
        if (auto* material = dynamic_cast<MaterialX*>(member)) material->ForgetTexture(this);
    }
}

// Sets this entry's side of the link only; `Link` sets the file's side as well. Passing null just
// makes the earlier owner forget the entry.
void MediaEntry::SetOwner(SceneMember* member) {
    if (owner == member) return;
    UnlinkOwner();
    owner = member;
}

void MediaEntry::Load(const char* path) {
    CopyName(name, path);
    if (name[0] == '\0') return;
    auto loaded = ImageBuffer::ImageBufferFromFile(name, premultiplyOnLoad);
    width = loaded->GetWidth();
    height = loaded->GetHeight();
    hasAlphaChannel = loaded->HasAlphaChannel();
    // Must come before `ownsMedia` is set below: a borrowed picture held until now may not be
    // deleted.
    if (ownsMedia) delete image;
    // An empty picture is not kept, but its size has been taken over above;
    // `MediaCache::GetTexture` judges by the width whether the load succeeded.
    image = loaded->IsEmpty() ? nullptr : loaded.release();
    ownsMedia = true;
}

// Brings back pixels that `GetSampler` gave up. Borrowed pictures are not read again, and neither
// are host layers, whose '|' names are no file paths. If the file now gives an empty picture, the
// entry stays without one and keeps its size.
void MediaEntry::ReloadImage() {
    if (image != nullptr || !ownsMedia || name[0] == '\0' || name[0] == '|') return;
    auto loaded = ImageBuffer::ImageBufferFromFile(name, premultiplyOnLoad);
    if (loaded->IsEmpty()) return;
    image = loaded.release();
}

uint32_t MediaEntry::GetTexture() {
    if (texture != 0 || textureService == nullptr) return texture;
    // The sampler may have replaced the pixels: a texture needs them again.
    ReloadImage();
    // Remembered so that `SetMediaTime` can delete the texture in the context it was made in.
    textureContext = textureService->CurrentContext();
    texture = textureService->CreateTexture(image);
    return texture;
}

void MediaEntry::SetTexture(uint32_t textureName, int32_t w, int32_t h) {
    texture = textureName;
    // A zero name forgets the texture but keeps the size, which still describes the picture or
    // sampler.
    if (textureName == 0) return;
    width = w;
    height = h;
}

// Zeroing the name keeps the destructor or a second call from deleting the same texture again, and
// lets `GetTexture` create a new one.
void MediaEntry::DeleteTexture() {
    if (texture != 0 && textureService != nullptr) textureService->DeleteTexture(texture);
    texture = 0;
}

// Builds the sampler on the first call and returns the same one afterwards. It needs the picture
// in memory and does not reload it: without a sampler or picture the answer is null.
ImageSampler* MediaEntry::GetSampler() {
    if (sampler == nullptr) {
        if (image == nullptr) return nullptr;
        try {
            sampler = new ImageSampler(image, nullptr, false, false);
            width = sampler->GetWidth();
            height = sampler->GetHeight();
        } catch (const SystemFailure&) {
            // A failed build leaves the picture in place, so a later call tries again; until then
            // the entry reports a size of 0 × 0.
            sampler = nullptr;
            width = 0;
            height = 0;
            return nullptr;
        } catch (const std::bad_alloc&) {
            sampler = nullptr;
            width = 0;
            height = 0;
            return nullptr;
        }
    }
    // The table now stands for the pixels; an owned image is reloaded when a texture
    // needs it again.
    if (ownsMedia && image != nullptr) {
        // From here on a pointer obtained earlier from `GetImage` is dead if the entry owns its
        // picture.
        delete image;
        image = nullptr;
    }
    return sampler;
}

ImageBuffer* MediaEntry::GetImage(bool loadIfMissing) {
    if (image == nullptr && loadIfMissing) {
        // A negative time means the middle of the media: for a length of 10 it becomes 5. As the
        // picture is gone at this point, a sampler already built is kept, and the reload puts the
        // pixels beside it.
        SetMediaTime(-2.0);
        ReloadImage();
    }
    return image;
}

// Moves the entry to a time and drops what was made for another one. Still media with a picture
// keep everything. The result is -1 when the entry has been emptied and has no usable size,
// otherwise 0.
int32_t MediaEntry::SetMediaTime(double t) {
    if (t < 0.0) t = mediaLength * 0.5;
    mediaTime = t;
    // A texture without a picture stands on its own: there are no pixels here to make another
    // from, so it is kept whatever the time.
    if (image == nullptr && t >= 0.0 && texture != 0) return 0;
    const bool varying = isDynamic || mediaLength > 0.0;
    if (!varying && image != nullptr) return 0;
    // The sampler has replaced the pixels, and dropping it would leave nothing to sample.
    if (sampler != nullptr && image == nullptr) return 0;
    if (sampler != nullptr)
        delete sampler;
    else if (ownsMedia)
        delete image;
    sampler = nullptr;
    image = nullptr;
    if (texture != 0) {
        // The texture lives in the context it was made in; the caller's context is
        // current again afterwards.
        ContextSwitch inTextureContext(textureContext);
        DeleteTexture();
    }
    if (width <= 0 || height <= 0) return -1;
    return 0;
}

// ---- Placeholder pictures ----------------------------------------------------------------

// The pictures that stand in for media that cannot be shown. Row 0 is the bottom row, as
// for images read from files.
static std::unique_ptr<ImageBuffer> MakePlaceholder(int32_t size, const FloatColor& paper, const FloatColor& ink,
                                                   const char* name, bool cross) {
    // Draws a board of 8 × 8 squares, with two diagonals over it when `cross` is set.
    auto image = std::make_unique<ImageBuffer>(size, size, kPixelFloat);
    // For size 200 a square is 25 pixels wide, for 256 it is 32. The size must be at least 8, or
    // the divisions by `cell` below divide by zero.
    const int32_t cell = size / 8;
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            const bool check = ((x / cell) + (y / cell)) % 2 == 0;
            // For size 200 the limit is 200 / 40 + 1 = 6, so a pixel is on a diagonal when it lies
            // at most 5 columns from it.
            const bool onCross = cross && (std::abs(x - y) < size / 40 + 1 || std::abs(x + y - size) < size / 40 + 1);
            image->SetPixel(x, y, onCross ? ink : (check ? paper : FloatColor{paper.red * 0.8f, paper.green * 0.8f,
                                                                                paper.blue * 0.8f, 1.0f}));
        }
    }
    image->SetFileName(name);
    return image;
}

// ---- MediaCache --------------------------------------------------------------------------

MediaCache::MediaCache() {
    missingImage = MakePlaceholder(200, FloatColor{0.75f, 0.75f, 0.75f, 1.0f}, FloatColor{0.8f, 0.1f, 0.1f, 1.0f},
                                   "", true);
    missingImage->FlipVertical();
    // Neither dynamic nor owned: the cache keeps the picture and the entry merely wraps it, so
    // building a sampler leaves the pixels in place.
    missingMedia = std::make_unique<MediaEntry>(missingImage.get(), false, false);
    char name[64];
    std::snprintf(name, sizeof name, "%s%d", kLayerPrefix, 54321);
    // The cache keeps the placeholders' pictures itself, so a sampler made from one does
    // not take its pixels away from the shaders that draw it directly.
    imagePlaceholderImage = MakePlaceholder(256, FloatColor{0.6f, 0.7f, 0.85f, 1.0f}, FloatColor{}, name, false);
    imagePlaceholder = std::make_unique<MediaEntry>(imagePlaceholderImage.get(), false, false);
    std::snprintf(name, sizeof name, "%s%d", kLayerPrefix, 12345);
    layerPlaceholderImage = MakePlaceholder(256, FloatColor{0.85f, 0.75f, 0.55f, 1.0f}, FloatColor{}, name, false);
    layerPlaceholder = std::make_unique<MediaEntry>(layerPlaceholderImage.get(), false, false);
}

MediaCache::~MediaCache() {
    // Entries unlink their owners as they go.
    entries.clear();
    layerEntries.clear();
    // The placeholder entries go while the pictures they wrap still exist, as those are members
    // destroyed after this body.
    missingMedia.reset();
    imagePlaceholder.reset();
    layerPlaceholder.reset();
    // Another cache may have been made current meanwhile, and that one must stay.
    if (currentCache == this) currentCache = nullptr;
}

// A leading '|' picks the list of host layers, any other name the list of files; the other list is
// not searched. The comparison is exact, and the first match is returned.
MediaEntry* MediaCache::FindEntry(const char* name) const {
    if (name == nullptr) return nullptr;
    const auto& list = name[0] == '|' ? layerEntries : entries;
    for (const auto& entry : list) {
        if (std::strcmp(entry->Name(), name) == 0) return entry.get();
    }
    return nullptr;
}

// The layer's name is the prefix followed by its index in decimal. With no such layer the answer
// is the placeholder or null, as `useFallback` says.
MediaEntry* MediaCache::FindLayerEntry(int32_t layerIndex, bool useFallback) const {
    char name[64];
    std::snprintf(name, sizeof name, "%s%d", kLayerPrefix, layerIndex);
    for (const auto& entry : layerEntries) {
        if (std::strcmp(entry->Name(), name) == 0) return entry.get();
    }
    return useFallback ? layerPlaceholder.get() : nullptr;
}

// Links an entry and an image file both ways, unlinking their previous partners.
static void Link(ImageFile* file, MediaEntry* entry) {
    // The file's earlier entry loses its owner only if that owner is this file; it may belong to
    // another by now.
    if (MediaEntry* old = file->GetTexture(); old != nullptr && old != entry && old->Owner() == file)
        old->ClearOwner();
    file->SetTexture(entry);
    // `SetOwner` makes the entry's earlier owner drop it, so a shared placeholder is linked to one
    // file at a time. If missing file B is served after A, A's texture becomes null, and A's next
    // request links the placeholder back.
    if (entry != nullptr) entry->SetOwner(file);
}

static std::unique_ptr<MediaEntry> NewPreviewPictureEntry();

std::unique_ptr<MediaEntry> MediaCache::LoadEntry(ImageFile* file, bool premultiply) {
    // The empty path is the built-in preview picture's: there is no file to read. Its
    // entry is made again here when a cache clear dropped it, or when its scene was built
    // before any cache existed to hold one.
    if (file->GetPath()[0] == '\0') {
        std::unique_ptr<MediaEntry> preview = NewPreviewPictureEntry();
        preview->SetOwner(file);
        return preview;
    }
    // Repeats until the picture loads or there is nothing left to give up; each failed try removes
    // one entry, so the loop ends.
    for (;;) {
        try {
            return std::make_unique<MediaEntry>(file, premultiply);
        } catch (const SystemFailure&) {
        } catch (const std::bad_alloc&) {
        }
        // Out of memory: give up the oldest picture and try again.
        if (entries.empty()) RaiseFailure();
        // Entries are added at the back, so the front one has been held longest. Destroying it
        // unlinks its file, which then loads again when next asked for. An entry pointer kept
        // across a load may therefore be dead.
        entries.erase(entries.begin());
        entries.shrink_to_fit();
    }
}

// Tries the cheap answers first: a file known to be missing, the still picture already linked, a
// host layer, an entry of the same path, and at last a load. The returned entry stays the property
// of the cache.
MediaEntry* MediaCache::GetTexture(ImageMap* map, double time, bool useFallback, bool purgeFirst) {
    if (map == nullptr) return nullptr;
    ImageFile* file = map->GetImageFile();
    if (file == nullptr) return nullptr;
    if (file->IsMissing()) {
        if (!useFallback) return nullptr;
        return ServeMissing(file);
    }
    MediaEntry* entry = file->GetTexture();
    // Still media look the same at any time, so neither the path nor the time is looked at.
    // Dynamic media and those with a length go on to the checks below.
    if (entry != nullptr && !entry->IsDynamic() && !(entry->mediaLength > 0.0)) return entry;
    const char* path = file->GetPath();
    // A host layer is never read from a file: whatever the time asked, it is the layer the
    // host handed over for this render, or the placeholder.
    if (path[0] == '|') {
        MediaEntry* match = nullptr;
        for (const auto& layer : layerEntries) {
            // The search does not stop at a match, so among layers of the same name the one added
            // last is served.
            if (std::strcmp(layer->Name(), path) == 0) match = layer.get();
        }
        if (match != nullptr) {
            Link(file, match);
            return match;
        }
        // The linked entry is no current layer, so the file must not go on pointing to it.
        file->SetTexture(nullptr);
        if (!useFallback) return nullptr;
        Link(file, layerPlaceholder.get());
        return layerPlaceholder.get();
    }
    const double mediaTime = map->MediaTime(time);
    if (entry == nullptr) entry = FindEntry(path);
    if (entry != nullptr) {
        const bool varying = entry->IsDynamic() || entry->mediaLength > 0.0;
        // Varying media are kept within a thousandth of the wanted time: an entry at 2.0 answers
        // for 2.0005, but for 2.01 it is released and loaded anew. An entry found by path stays
        // linked to its present owner.
        if (!(varying && std::fabs(entry->mediaTime - mediaTime) > 0.001)) return entry;
        // This destroys the entry if it is in the file list, so `entry` must not be used below.
        Release(entry);
        file->SetTexture(nullptr);
    }
    // Runs only once no held entry will do, right before a picture is read.
    if (purgeFirst && purgeHandler != nullptr) purgeHandler();

    std::unique_ptr<MediaEntry> loaded = LoadEntry(file, map->Premultiply());
    if (loaded->Width() > 0) {
        // Taken before the move below empties `loaded`. The entry itself stays where it is when
        // the list grows, so the pointer remains good.
        MediaEntry* made = loaded.get();
        Link(file, made);
        // A negative time asks for the middle of the media. An entry with a picture and no length
        // just records the time.
        made->SetMediaTime(time >= 0.0 ? map->MediaTime(time) : made->mediaLength * 0.5);
        entries.push_back(std::move(loaded));
        return made;
    }
    loaded.reset();
    // Later calls see the flag and serve the missing picture without trying to read the file
    // again.
    file->SetMissing(true);
    return ServeMissing(file);
}

MediaEntry* MediaCache::ServeMissing(ImageFile* file) {
    Link(file, missingMedia.get());
    const std::string path = file->GetPath();
    // Each path is noted once, however often its file is asked for.
    if (std::find(missingServed.begin(), missingServed.end(), path) == missingServed.end())
        missingServed.push_back(path);
    return missingMedia.get();
}

// Gives the size without building a sampler or a texture. The outputs are left untouched where the
// result is false.
bool MediaCache::GetMediaSize(ImageMap* map, double time, int32_t& outWidth, int32_t& outHeight, bool useFallback) {
    if (map == nullptr) return false;
    ImageFile* file = map->GetImageFile();
    if (file == nullptr) return false;
    MediaEntry* entry = nullptr;
    if (file->IsMissing()) {
        if (!useFallback) return false;
        Link(file, missingMedia.get());
        entry = missingMedia.get();
    } else {
        entry = file->GetTexture();
    }
    const char* path = file->GetPath();
    // A layer that is not linked yet is measured by its name, or by the placeholder, and no link
    // is made for that.
    if (entry == nullptr && path[0] == '|') {
        const MediaEntry* match = FindEntry(path);
        if (match == nullptr) match = layerPlaceholder.get();
        if (match == nullptr) return false;
        outWidth = match->Width();
        outHeight = match->Height();
        return true;
    }
    if (entry == nullptr) entry = FindEntry(path);
    if (entry == nullptr) {
        // The whole picture is read to learn its size, and kept, so a following `GetTexture` need
        // not read it again.
        std::unique_ptr<MediaEntry> loaded = LoadEntry(file, map->Premultiply());
        entry = loaded.get();
        entries.push_back(std::move(loaded));
    }
    // A freshly loaded entry names its file as owner already; the file must point back.
    if (entry->Owner() != file || file->GetTexture() != entry) Link(file, entry);
    (void)time;
    outWidth = entry->Width();
    outHeight = entry->Height();
    return true;
}

// Drops the numbered layers and spares the background.
void MediaCache::ReleaseSceneMedia() { ExternalClear(true, false, false); }

int32_t MediaCache::AddLayerImage(ImageBuffer* image, SceneX* scene, double time, bool ownsImage) {
    // Marked dynamic, so `GetTexture` looks the layer up by name again on each request and does
    // not hand out an outdated one.
    auto entry = std::make_unique<MediaEntry>(image, true, ownsImage);
    if (scene != nullptr && image != nullptr) {
        if (auto* map = scene->FindImageMap(image->FileName()); map != nullptr) {
            if (ImageFile* file = map->GetImageFile(); file != nullptr) Link(file, entry.get());
        }
    }
    // Set directly, because `SetMediaTime` would drop the picture of a dynamic entry.
    entry->mediaTime = time;
    layerEntries.push_back(std::move(entry));
    return 0;
}

// The cache takes ownership, so the entry must come from `new` and must not be held by the cache
// already.
void MediaCache::AddEntry(MediaEntry* entry) {
    if (entry != nullptr) entries.emplace_back(entry);
}

void MediaCache::DeleteFileEntryAt(size_t index, bool forgetTexture) {
    // Moved out before the erase, so the entry is destroyed at the end of this method, when the
    // list is already in order.
    std::unique_ptr<MediaEntry> entry = std::move(entries[index]);
    entries.erase(entries.begin() + std::ptrdiff_t(index));
    // The placeholder is owned by its own member; letting go of it here keeps it from being
    // deleted twice.
    if (entry.get() == imagePlaceholder.get()) {
        (void)entry.release();
        return;
    }
    if (forgetTexture) entry->ForgetTexture();
}

// Searches the file entries alone, so host layers and placeholders passed here are left as they
// are. The pointer is just compared until a match is found.
void MediaCache::Release(MediaEntry* entry) {
    if (entry == nullptr) return;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].get() != entry) continue;
        // Lives until the return, so the entry's texture is deleted in the renderer's context.
        ContextSwitch renderer(RendererContext());
        DeleteFileEntryAt(i, false);
        return;
    }
}

// Releases the first entry with this owner and stops there.
void MediaCache::ReleaseForOwner(const SceneMember* member) {
    if (member == nullptr) return;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i]->Owner() != member) continue;
        ContextSwitch renderer(RendererContext());
        DeleteFileEntryAt(i, false);
        return;
    }
}

// Looks at the eighth character: with '3' there the name counts as numbered, while a name of seven
// characters or fewer does not.
static bool IsNumberedLayerName(const char* name) {
    return std::strlen(name) > 7 && name[7] >= '0' && name[7] <= '9';
}

void MediaCache::ExternalClear(bool onlyNumbered, bool forgetTextures, bool dropBackground) {
    if (layerEntries.empty()) return;
    ContextSwitch renderer(RendererContext());
    char background[64];
    std::snprintf(background, sizeof background, "%sBGMedia", kLayerPrefix);
    // Goes backwards, so that erasing an entry does not shift those still to be visited.
    for (size_t i = layerEntries.size(); i-- > 0;) {
        MediaEntry* entry = layerEntries[i].get();
        bool drop = !onlyNumbered || IsNumberedLayerName(entry->Name());
        if (!dropBackground && std::strcmp(entry->Name(), background) == 0) drop = false;
        // Kept layers lose their owner too; a file that used one finds it again by name on its
        // next request.
        entry->SetOwner(nullptr);
        if (!drop) continue;
        if (forgetTextures) entry->ForgetTexture();
        layerEntries.erase(layerEntries.begin() + std::ptrdiff_t(i));
    }
}

void MediaCache::ExternalClearAndMaterials(SceneX* scene, bool forgetTextures, bool dropBackground) {
    ExternalClear(false, forgetTextures, dropBackground);
    if (scene == nullptr) return;
    for (int32_t i = 0; i < scene->MaterialCount(); ++i) {
        auto* material = dynamic_cast<MaterialX*>(scene->GetMaterial(i));
        if (material == nullptr || !material->UsesHostLayer()) continue;
        // The channels are cleared only in materials that use a host layer.
        for (int32_t channel : {0, 1, 2, 4}) {
            MediaEntry* entry = material->GetChannelTexture(channel);
            if (entry == nullptr) continue;
            // The material lets go first, so it does not hold the entry while that is destroyed.
            material->SetChannelTexture(channel, nullptr);
            Release(entry);
        }
    }
}

// Removes from the back, where erasing moves no other entry.
void MediaCache::ClearEntries(bool forgetTextures) {
    if (entries.empty()) return;
    ContextSwitch renderer(RendererContext());
    while (!entries.empty()) DeleteFileEntryAt(entries.size() - 1, forgetTextures);
}

// Deletes textures but keeps pictures and samplers, from which `GetTexture` of an entry can make a
// new texture.
void MediaCache::ClearAll() {
    ContextSwitch renderer(RendererContext());
    for (size_t i = layerEntries.size(); i-- > 0;) {
        MediaEntry* entry = layerEntries[i].get();
        if (entry->TextureName() == 0) continue;
        entry->DeleteTexture();
        // A layer that had nothing but its texture is now empty and cannot be read from a file, so
        // it goes altogether.
        if (!entry->HasImage() && !entry->HasSampler()) layerEntries.erase(layerEntries.begin() + std::ptrdiff_t(i));
    }
    for (const auto& entry : entries) entry->DeleteTexture();
    if (imagePlaceholder) imagePlaceholder->DeleteTexture();
    if (layerPlaceholder) layerPlaceholder->DeleteTexture();
}

// ---- What the materials do with entries ----------------------------------------------------

void DisownMedia(MediaEntry* entry, const SceneMember* holder) {
    // An entry that has passed to another owner keeps that one.
    if (entry != nullptr && entry->Owner() == holder) entry->ClearOwner();
}

void AdoptMedia(MediaEntry& entry, SceneMember* owner, double mediaLength) {
    entry.SetOwner(owner);
    // A length above zero makes the entry vary with time: `MediaCache::GetTexture` then compares
    // times before serving it again.
    entry.mediaLength = mediaLength;
}

void ReleaseMedia(MediaEntry* entry) {
    if (MediaCache* cache = GetMediaCache(); cache != nullptr) cache->Release(entry);
}

// The built-in preview picture: 50 × 50 grey squares of 10 pixels, light and dark, shaded
// darker towards the bottom right, so a backdrop shows how a material maps it.
static const ImageBuffer& PreviewPicture() {
    // Built at the first call and kept until the program ends; later calls share it.
    static const std::unique_ptr<ImageBuffer> picture = [] {
        constexpr int32_t kSize = 50;
        auto image = std::make_unique<ImageBuffer>(kSize, kSize, kPixelFloat);
        for (int32_t y = 0; y < kSize; ++y) {
            for (int32_t x = 0; x < kSize; ++x) {
                // Pixel (12, 5) lies in square (1, 0), whose sum is odd, so it is dark; (49, 49)
                // lies in (4, 4) and is light.
                const bool light = ((x / 10 + y / 10) & 1) == 0;
                // Runs from 0 at (0, 0) to 0.15 × 98 / 100 = 0.147 at (49, 49), where the light
                // grey falls from 0.8 to 0.653.
                const float shade = 0.15f * static_cast<float>(x + y) / (2 * kSize);
                const float grey = (light ? 0.8f : 0.45f) - shade;
                image->SetPixel(x, y, FloatColor{grey, grey, grey, 1.0f});
            }
        }
        return image;
    }();
    return *picture;
}

// Fallbacks are allowed, so null is left for two cases: no current cache, or a map without an
// image file.
MediaEntry* MediaTextureAt(ImageMap& map, double time, bool purgeFirst) {
    MediaCache* cache = GetMediaCache();
    return cache != nullptr ? cache->GetTexture(&map, time, true, purgeFirst) : nullptr;
}

void MediaSizeAt(ImageMap& map, double time, int32_t& outWidth, int32_t& outHeight, bool allowMissing) {
    // Zeroed first, so a request that fails reads as 0 × 0.
    outWidth = 0;
    outHeight = 0;
    if (MediaCache* cache = GetMediaCache(); cache != nullptr)
        (void)cache->GetMediaSize(&map, time, outWidth, outHeight, allowMissing);
}

double MediaLengthOf(const MediaEntry& entry) { return entry.mediaLength; }
double MediaTimeOf(const MediaEntry& entry) { return entry.mediaTime; }

ImageBuffer* MediaImageOf(MediaEntry& entry, bool loadIfMissing) { return entry.GetImage(loadIfMissing); }

// Asking has a cost: it builds the sampler, and an owned picture is given up for it.
bool MediaHasSamples(MediaEntry* entry) {
    const ImageSampler* sampler = entry != nullptr ? entry->GetSampler() : nullptr;
    return sampler != nullptr && sampler->GetWidth() >= 1 && sampler->GetHeight() >= 1;
}

int32_t MediaSamplerSize(MediaEntry& entry, int32_t& outWidth, int32_t& outHeight) {
    const ImageSampler* sampler = entry.GetSampler();
    return sampler != nullptr ? sampler->GetSize(outWidth, outHeight) : -1;
}

int32_t MediaAverageRect(MediaEntry& entry, double x0, double y0, double x1, double y1, FloatColor& out) {
    ImageSampler* sampler = entry.GetSampler();
    return sampler != nullptr ? sampler->AverageRect(x0, y0, x1, y1, out) : -1;
}

int32_t MediaChannel(MediaEntry* entry, const FloatColor& color, int32_t selector, float& outValue) {
    const ImageSampler* sampler = entry != nullptr ? entry->GetSampler() : nullptr;
    if (sampler != nullptr) return sampler->GetChannel(color, selector, outValue);
    // The value is set even without a sampler, to 1, beside the error result.
    outValue = 1.0f;
    return -1;
}

// Reads the picture only if it is in memory now: the result is 1 without one, as after a sampler
// has replaced an owned picture, -1 outside the unit square and 0 on success.
int32_t MediaHeldPixel(MediaEntry* entry, double u, double v, FloatColor& out) {
    const ImageBuffer* image = entry != nullptr ? entry->GetImage(false) : nullptr;
    if (image == nullptr) return 1;
    // Written as a negated test so that NaN coordinates are turned away too.
    if (!(u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0)) return -1;
    // The position is cut, not rounded: with a width of 50, u = 0.5 gives 24.5 and so column 24,
    // and the last column, 49, is reached at u = 1 alone.
    out = image->GetPixel(int32_t((image->GetWidth() - 1) * u), int32_t((image->GetHeight() - 1) * v));
    return 0;
}

// A copy of the preview picture in an entry of its own, named by the empty path.
static std::unique_ptr<MediaEntry> NewPreviewPictureEntry() {
    // The entry deletes its picture in the end, so it needs a copy; the shared one must live on.
    std::unique_ptr<ImageBuffer> copy = ImageBuffer::ImageBufferCopy(PreviewPicture(), kPixelFloat);
    return std::make_unique<MediaEntry>(copy.release(), false, true);
}

MediaEntry* AddPreviewPictureMedia(SceneMember* owner) {
    MediaCache* cache = GetMediaCache();
    if (cache == nullptr) return nullptr;
    MediaEntry* entry = NewPreviewPictureEntry().release();
    cache->AddEntry(entry);  // the cache owns it
    // This sets the entry's side of the link; the owner's own pointer to the entry is not set
    // here.
    entry->SetOwner(owner);
    return entry;
}
