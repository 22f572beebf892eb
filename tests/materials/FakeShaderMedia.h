/*
 * Answers the image shaders' media queries from memory, so tests need no real scene, files or
 * cache. Maps live in a FakeScene and are handed out as opaque ImageMap pointers, which the
 * overrides cast back to reach the fake's own data. Layers and the proxy are filled in by the test
 * and looked up when asked for. Sampling ignores position and returns the preset values, while
 * creations and layer averages are logged in calls for the test to check.
 */
#pragma once

// A stand-in for the scene, its image maps and the media cache as the image shaders see
// them: scenes hold named maps on file paths; every map samples one flat colour; host
// layers are flat pictures. Installed for the lifetime of the object.

#include "materials/ShaderMedia.h"

#include "foundation/NameTable.h"
#include "foundation/PixelStore.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace materialtest {

struct FakeScene;

struct FakeMap {
    std::string name;
    std::string path;
    FakeScene* scene = nullptr;
    // Counts the MarkChanged calls for this map.
    int changed = 0;
    // Set only by CreateImageMap, so it tells a newly created map from a copied one or one added
    // by the test.
    bool thumbnail = false;
    std::string copiedFrom;
};

struct FakeScene {
    NameTable names{97};
    // Each map is allocated on its own, so its address stays valid when the vector grows; the name
    // table and the shaders hold that address.
    std::vector<std::unique_ptr<FakeMap>> maps;
    // One entry for each Intern call, released in the destructor body while the name table still
    // exists.
    std::vector<NameEntry*> held;

    ~FakeScene() {
        for (NameEntry* entry : held)
            names.Release(entry);
    }
    // Nothing is checked for duplicates: two maps may share a path, and FindImageMapForFile then
    // returns the one added first.
    FakeMap* Add(const std::string& name, const std::string& path) {
        maps.push_back(std::make_unique<FakeMap>());
        FakeMap* map = maps.back().get();
        map->name = name;
        map->path = path;
        map->scene = this;
        held.push_back(names.Intern(name.c_str(), map));
        return map;
    }
};

// A flat picture of one colour.
struct FakePicture {
    std::vector<uint8_t> bytes;
    PixelStore store;
    // The four colour bytes repeat over the buffer: a 2 by 1 picture has 8 bytes, and byte 5 gets
    // rgba[1]. The store points into this object's own buffer, so a copied picture would still
    // refer to the original's pixels; the holders below therefore keep it by unique_ptr.
    FakePicture(int width, int height, const uint8_t rgba[4]) : bytes(size_t(width * height * 4)) {
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = rgba[i % 4];
        store.width = width;
        store.height = height;
        store.pixels = bytes.data();
    }
};

struct FakeLayer {
    std::unique_ptr<FakePicture> picture;  // null: no pixels
    // Independent of the picture, so a test can set up a layer with pixels only, a sampler only,
    // both or neither.
    bool sampler = false;
    FloatColor average{0, 0, 0, 0};
};

// Only one should exist at a time, because the destructor installs null and does not bring back a
// media object that was set before it.
class FakeShaderMedia : public ShaderMedia {
public:
    FakeShaderMedia() { SetShaderMedia(this); }
    ~FakeShaderMedia() override { SetShaderMedia(nullptr); }

    FakeScene current;
    /// The colour every map's area sample answers (premultiplied, as the cache holds it).
    FloatColor mapColor{0.25f, 0.25f, 0.25f, 0.5f};
    float mapChannel = 0.75f;
    std::map<std::string, FakeLayer> layers;  // "|ExtMap<n>" or "default"
    std::unique_ptr<FakePicture> proxy;
    std::vector<std::string> calls;

    // These casts only relabel addresses. A pointer passed in must have come from this fake, and
    // the real ImageMap or SceneX members must not be reached through it.
    static FakeMap* Of(ImageMap* map) { return reinterpret_cast<FakeMap*>(map); }
    static ImageMap* As(FakeMap* map) { return reinterpret_cast<ImageMap*>(map); }
    static FakeScene* Of(SceneX* scene) { return reinterpret_cast<FakeScene*>(scene); }
    static SceneX* As(FakeScene* scene) { return reinterpret_cast<SceneX*>(scene); }

    SceneX* CurrentScene() override { return As(&current); }
    NameTable* SceneNameTable(SceneX* scene) override { return scene ? &Of(scene)->names : nullptr; }
    // The name table stores the FakeMap address as the member, so the cast gives the same pointer
    // that As would.
    ImageMap* AsImageMap(void* member) override { return reinterpret_cast<ImageMap*>(member); }
    SceneX* SceneOf(ImageMap* map) override { return As(Of(map)->scene); }
    const char* NameOf(ImageMap* map) override { return Of(map)->name.c_str(); }
    // An empty path stands for a map without an image and is reported as null.
    const char* ImagePathOf(ImageMap* map) override {
        return Of(map)->path.empty() ? nullptr : Of(map)->path.c_str();
    }
    ImageMap* FindImageMapForFile(SceneX* scene, const char* path) override {
        for (auto& map : Of(scene)->maps) {
            if (map->path == path)
                return As(map.get());
        }
        return nullptr;
    }
    void MakeUniqueName(SceneX* scene, char* name) override {
        // Counts up the number after the last dot until no member bears the name.
        std::string text = name;
        const size_t dot = text.rfind('.');
        const std::string stem = dot == std::string::npos ? text + "." : text.substr(0, dot + 1);
        // The given name is tried first, then the number rises. With "Logo.2" and "Logo.3" taken,
        // "Logo.2" becomes "Logo.4"; a taken "Logo" without a dot starts from 1 and becomes
        // "Logo.2". A suffix that is not a number counts as 0.
        int number = dot == std::string::npos ? 1 : std::atoi(text.c_str() + dot + 1);
        while (Of(scene)->names.Contains(text.c_str(), true, true))
            text = stem + std::to_string(++number);
        // The caller's buffer must hold 256 bytes; a longer name is cut to 255 characters and the
        // terminator.
        std::snprintf(name, 256, "%s", text.c_str());
    }
    ImageMap* CreateImageMap(SceneX* scene, const char* name, const char* imagePath) override {
        calls.push_back(std::string("create ") + name);
        FakeMap* map = Of(scene)->Add(name, imagePath);
        map->thumbnail = true;
        return As(map);
    }
    ImageMap* CopyImageMap(SceneX* target, ImageMap* source, int32_t) override {
        // The copy takes the source's path and a "-copy" name, without a uniqueness check or an
        // entry in calls.
        FakeMap* map = Of(target)->Add(Of(source)->name + "-copy", Of(source)->path);
        map->copiedFrom = Of(source)->name;
        return As(map);
    }
    // Only the source's name is recorded, which is enough for a test to see that the settings were
    // asked for.
    void CopyImageMapSettings(ImageMap* target, ImageMap* source) override {
        Of(target)->copiedFrom = Of(source)->name;
    }
    void MarkChanged(ImageMap* map) override { ++Of(map)->changed; }
    ImageFile* BackgroundMediaOf(ImageMap*) override { return nullptr; }
    void GetMediaSize(ImageMap*, int32_t& outWidth, int32_t& outHeight) override {
        outWidth = 640;
        outHeight = 480;
    }
    int32_t SampleRect(ImageMap*, double, double, double, double, double, FloatColor& out) override {
        out = mapColor;
        return 0;
    }
    int32_t SampleRectChannel(ImageMap*, double, double, double, double, int32_t, double, float& out) override {
        out = mapChannel;
        return 0;
    }
    int32_t SamplePoint(ImageMap*, double, double, double, FloatColor& out) override {
        out = mapColor;
        return 0;
    }
    int32_t SamplePointChannel(ImageMap*, double, double, int32_t, double, float& out) override {
        out = mapChannel;
        return 0;
    }
    bool GetMediaInfo(ImageMap*, double, MediaInfo& out) override {
        out.width = 640;
        out.height = 480;
        out.hasSampler = true;
        return true;
    }
    void LoadMedia(ImageMap*, double) override {}

    MediaEntry* FindLayerEntry(int32_t layerIndex, bool allowDefault) override {
        // Layer 2 is looked up as "|ExtMap2"; "default" is tried only when that is absent and the
        // caller allows it. The returned entry is the address of the element in the map, which
        // stays valid while other layers are added but not once this one is erased.
        auto found = layers.find("|ExtMap" + std::to_string(layerIndex));
        if (found == layers.end() && allowDefault)
            found = layers.find("default");
        return found == layers.end() ? nullptr : reinterpret_cast<MediaEntry*>(&found->second);
    }
    static FakeLayer* Of(MediaEntry* entry) { return reinterpret_cast<FakeLayer*>(entry); }
    // The result points at the picture's own store, so the picture must outlive its use.
    static void Describe(FakePicture& picture, Picture& out) {
        out.pixels = &picture.store;
        out.format = 1;
        out.width = picture.store.width;
        out.height = picture.store.height;
    }
    bool EntryPicture(MediaEntry* entry, Picture& out) override {
        if (!Of(entry)->picture)
            return false;
        Describe(*Of(entry)->picture, out);
        return true;
    }
    bool EntrySampler(MediaEntry* entry, int32_t& outWidth, int32_t& outHeight) override {
        if (!Of(entry)->sampler)
            return false;
        // A fixed size, unlike the 640 by 480 of the maps, whatever the size of the layer's
        // picture.
        outWidth = 100;
        outHeight = 50;
        return true;
    }
    void AverageRect(MediaEntry* entry, double x, double y, double x2, double y2, FloatColor& out) override {
        // std::to_string writes six decimals, so 0.5 is logged as "0.500000" and expected strings
        // must be spelled that way.
        calls.push_back("average " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x2) + " " +
                        std::to_string(y2));
        out = Of(entry)->average;
    }
    float ChannelValue(MediaEntry*, const FloatColor& color, int32_t channel) override {
        // Channel 3 is alpha; any other number gives the luminance, not a single colour component.
        // The weights add up to 1, so a grey of 0.25 gives 0.25.
        return channel == 3 ? color.alpha : 0.299f * color.red + 0.587f * color.green + 0.114f * color.blue;
    }
    bool ProxyLayerPicture(Picture& out) override {
        if (!proxy)
            return false;
        Describe(*proxy, out);
        return true;
    }
};

}  // namespace materialtest
