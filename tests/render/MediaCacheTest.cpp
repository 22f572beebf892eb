// The media cache with image files and maps of a scene: missing media, layers, links in
// both directions and textures through a recording texture service.

#include "render/MediaCache.h"

#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "render/ImageSampler.h"
#include "render/TileRenderer.h"
#include "materials/ImageFile.h"
#include "materials/ImageMap.h"
#include "scene/SceneX.h"
#include "toolkit/qvPicture.h"
#include "foundation/SceneTime.h"

#include "support/SceneTextStream.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

/// Counts texture names and remembers the context current at each step.
class RecordingTextures : public MediaTextureService {
public:
    void* CurrentContext() override { return current; }
    void MakeContextCurrent(void* context) override { current = context; }
    void* RendererContext() override { return &renderer; }
    uint32_t CreateTexture(const ImageBuffer* image) override {
        lastUploadHadImage = image != nullptr;
        return ++made;
    }
    void DeleteTexture(uint32_t) override {
        ++deleted;
        deletedIn = current;
    }

    int caller = 0;
    int renderer = 0;
    int other = 0;
    void* current = &caller;
    uint32_t made = 0;
    int deleted = 0;
    void* deletedIn = nullptr;
    bool lastUploadHadImage = false;
};

struct CacheScene {
    tolbtest::TempDir dir;
    SceneX scene;
    MediaCache cache;
    CacheScene() { SetMediaCache(&cache); }
    ~CacheScene() {
        // Members go first, so their entries are released into a live cache.
        while (scene.ImageMapCount() > 0) delete scene.GetImageMap(0);
        while (scene.ImageFileCount() > 0) delete scene.GetImageFile(0);
        SetMediaCache(nullptr);
    }
    std::string Picture(const char* name) {
        ImageBuffer image(4, 2, kPixelFloat);
        image.Fill(FloatColor{0.2f, 0.4f, 0.6f, 1.0f});
        const std::string path = dir.File(name);
        EXPECT_EQ(image.SaveToFile(path.c_str(), false), 0);
        return path;
    }
    ImageMap* Map(const char* name, const std::string& path) {
        auto* map = new ImageMap(scene, name);  // the scene owns it
        map->SetImagePath(path.c_str());
        return map;
    }
};

TEST(MediaCache, MissingFilesShowTheMissingPictureWithoutProbingAgain) {
    CacheScene s;
    ImageMap* map = s.Map("m", s.dir.File("absent.png"));
    // The failed load marks the file and shows the missing picture; from then on the
    // picture comes only with the fallback.
    EXPECT_EQ(s.cache.GetTexture(map, 0.0, false, false), s.cache.MissingMedia());
    ImageFile* file = map->GetImageFile();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->IsMissing());
    EXPECT_EQ(s.cache.GetTexture(map, 0.0, false, false), nullptr);
    EXPECT_EQ(s.cache.GetTexture(map, 0.0, true, false), s.cache.MissingMedia());
    // Even once the file exists, the mark keeps it from being read until cleared.
    s.Picture("absent.png");
    EXPECT_EQ(s.cache.GetTexture(map, 0.0, true, false), s.cache.MissingMedia());
    file->SetMissing(false);
    file->DropTexture();
    MediaEntry* entry = s.cache.GetTexture(map, 0.0, true, false);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Width(), 4);
}

TEST(MediaCache, MapsOfOneFileShareAnEntryAndLayersFallBack) {
    CacheScene s;
    const std::string path = s.Picture("shared.png");
    ImageMap* first = s.Map("a", path);
    ImageMap* second = s.Map("b", path);
    EXPECT_EQ(first->GetImageFile(), second->GetImageFile());
    MediaEntry* entry = s.cache.GetTexture(first, 0.0, true, false);
    EXPECT_EQ(s.cache.GetTexture(second, 0.0, true, false), entry);
    EXPECT_EQ(s.cache.EntryCount(), 1);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(s.cache.GetMediaSize(second, 0.0, w, h, true));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);

    ImageMap* layer = s.Map("layer", "|ExtMap3");
    EXPECT_EQ(s.cache.GetTexture(layer, 0.0, false, false), nullptr);
    EXPECT_EQ(s.cache.GetTexture(layer, 0.0, true, false), s.cache.LayerPlaceholder());

    auto* image = new ImageBuffer(2, 2, kPixelFloat);
    image->SetFileName("|ExtMap3");
    s.cache.AddLayerImage(image, &s.scene, 0.0, true);
    auto* background = new ImageBuffer(2, 2, kPixelFloat);
    background->SetFileName("|ExtMapBGMedia");
    s.cache.AddLayerImage(background, &s.scene, 0.0, true);
    EXPECT_NE(s.cache.FindLayerEntry(3, false), nullptr);
    s.cache.ExternalClear(true, false, false);
    EXPECT_EQ(s.cache.FindLayerEntry(3, false), nullptr);
    EXPECT_NE(s.cache.FindEntry("|ExtMapBGMedia"), nullptr);
    EXPECT_EQ(s.cache.FindLayerEntry(3, true), s.cache.LayerPlaceholder());
    s.cache.ExternalClear(false, false, true);
    EXPECT_EQ(s.cache.LayerEntryCount(), 0);

    MediaEntry stray(static_cast<const char*>(nullptr), true);
    s.cache.Release(&stray);  // not in the cache: nothing happens
    EXPECT_EQ(s.cache.EntryCount(), 1);
}

TEST(MediaCache, NoEntryOutlivesTheOwnerItWritesTo) {
    CacheScene s;
    const std::string path = s.Picture("owned.png");
    ImageMap* map = s.Map("m", path);
    ImageFile* file = map->GetImageFile();
    MediaEntry* entry = s.cache.GetTexture(map, 0.0, true, false);
    ASSERT_EQ(entry->Owner(), file);

    // The check that drops the link (file found again) also drops the entry's link back.
    file->SetThumbnail(nullptr);
    file->SetMissing(false);
    file->SetThumbnail(&ImageFile::PlaceholderThumbnail());
    EXPECT_EQ(file->CheckFile({}, nullptr, false), 0);
    EXPECT_EQ(file->GetTexture(), nullptr);
    EXPECT_EQ(entry->Owner(), nullptr);
    EXPECT_EQ(file->GetThumbnail()->GetWidth(), ImageFile::kThumbnailWidth);

    // A file deleted first releases its entry; nothing is left pointing at it.
    int32_t w = 0, h = 0;
    ASSERT_TRUE(s.cache.GetMediaSize(map, 0.0, w, h, true));  // takes the entry over again
    EXPECT_EQ(entry->Owner(), file);
    EXPECT_EQ(file->GetTexture(), entry);
    delete file;
    EXPECT_EQ(s.cache.EntryCount(), 0);

    // The first question a map asks may be its media size (a background does): the entry
    // it loads is linked both ways, so deleting the file leaves nothing pointing at it.
    ImageMap* sized = s.Map("sized", s.Picture("sized.png"));
    ImageFile* sizedFile = sized->GetImageFile();
    ASSERT_TRUE(s.cache.GetMediaSize(sized, 0.0, w, h, true));
    EXPECT_EQ(w, 4);
    ASSERT_NE(sizedFile->GetTexture(), nullptr);
    EXPECT_EQ(sizedFile->GetTexture()->Owner(), sizedFile);
    delete sizedFile;
    EXPECT_EQ(s.cache.EntryCount(), 0);
}

TEST(MediaCache, TexturesReloadTheirPixelsAndKeepTheCallersContext) {
    CacheScene s;
    RecordingTextures textures;
    SetMediaTextureService(&textures);
    ImageMap* map = s.Map("m", s.Picture("texture.png"));
    MediaEntry* entry = s.cache.GetTexture(map, 0.0, true, false);
    ASSERT_NE(entry->GetSampler(), nullptr);
    EXPECT_FALSE(entry->HasImage());  // the table stands for the pixels now
    EXPECT_NE(entry->GetTexture(), 0u);
    EXPECT_TRUE(textures.lastUploadHadImage);  // reloaded for the upload, not empty
    s.cache.ClearAll();
    EXPECT_EQ(entry->TextureName(), 0u);
    EXPECT_EQ(textures.current, &textures.caller);
    EXPECT_NE(entry->GetTexture(), 0u);
    EXPECT_TRUE(textures.lastUploadHadImage);

    // Moving a dynamic entry in time deletes its texture in the texture's own context and
    // gives the caller's context back.
    auto* layer = new ImageBuffer(2, 2, kPixelFloat);
    layer->SetFileName("|ExtMap1");
    s.cache.AddLayerImage(layer, &s.scene, 0.0, true);
    MediaEntry* dynamic = s.cache.FindLayerEntry(1, false);
    textures.current = &textures.other;
    ASSERT_NE(dynamic->GetTexture(), 0u);
    textures.current = &textures.caller;
    const int before = textures.deleted;
    EXPECT_EQ(dynamic->SetMediaTime(1.0), 0);
    EXPECT_EQ(textures.deleted, before + 1);
    EXPECT_EQ(textures.deletedIn, &textures.other);
    EXPECT_EQ(textures.current, &textures.caller);
    s.cache.ExternalClear(false, true, true);
    SetMediaTextureService(nullptr);
}

TEST(ImageMap, MediaTimeEdgeCasesAndHugeTimes) {
    CacheScene s;
    ImageMap* map = s.Map("m", s.Picture("movie.png"));
    MediaEntry* entry = s.cache.GetTexture(map, 0.0, true, false);
    ASSERT_NE(entry, nullptr);
    entry->mediaLength = 5.0;
    map->startTime = 2.0;
    EXPECT_DOUBLE_EQ(map->MediaTime(13.0), 1.0);
    map->loop = false;
    EXPECT_EQ(map->MediaTime(13.0), -1.0);
    map->holdLastFrame = true;
    EXPECT_EQ(map->MediaTime(13.0), 5.0);
    EXPECT_EQ(map->MediaTime(1.0), 0.0);
    map->holdFirstFrame = false;
    EXPECT_EQ(map->MediaTime(1.0), -1.0);
    EXPECT_EQ(map->MediaTime(2.0005), 0.0);
    EXPECT_EQ(map->MediaTime(-2.0), 2.5);
    // Looping over a huge or infinite time answers at once.
    map->loop = true;
    for (double t : {1e300, HUGE_VAL}) {
        const double m = map->MediaTime(t);
        EXPECT_TRUE(m >= 0.0 && m <= 5.0) << m;
    }
    entry->mediaLength = 0.0;
}

TEST(ImageMap, DomainAndTransformSurviveSaving) {
    SceneX scene;
    auto* map = new ImageMap(scene, "m");  // the scene owns it
    EXPECT_EQ(tolbtest::WriteText(*map), "begin ImageMap\n name \"m\"\n startTime 0.000000\n holdFirstFrame 1\n"
                                         " holdLastFrame 0\n loop 1\nend ImageMap\n");
    EXPECT_FALSE(map->SetDomain(0.5, 0.5, 0.0, 1.0));  // an empty range is refused
    map->Transform().SetTranslate({1, 2, 3});
    map->Transform().SetScale({2, 2, 1});
    tolbtest::ReadText(*map, "begin ImageMap\ndomain 0.25 0.5 0.75 1\nend ImageMap\n");
    double uMin = 0, uMax = 0, vMin = 0, vMax = 0;
    map->GetDomain(uMin, uMax, vMin, vMax);
    EXPECT_EQ(uMin, 0.25);
    EXPECT_EQ(uMax, 0.75);
    EXPECT_EQ(vMin, 0.5);
    EXPECT_EQ(vMax, 1.0);
    tolbtest::ReadText(*map, "begin ImageMap\ndomain 0.5 0 0.5 1\nend ImageMap\n");
    map->GetDomain(uMin, uMax, vMin, vMax);
    EXPECT_EQ(uMin, 0.25);  // the empty domain left the old one

    const std::string text = tolbtest::WriteText(*map);
    SceneX other;
    auto* read = new ImageMap(other, "reading");  // the scene owns it; renamed by the text
    tolbtest::ReadText(*read, text);
    EXPECT_EQ(tolbtest::WriteText(*read), text);
    EXPECT_EQ(read->Transform().GetTranslate().y, 2.0);
}

}  // namespace

namespace {

// A host layer handed over for a render serves its map at any scene time: the map's file
// is never marked missing, and once the file member is gone the cache's clearing touches
// nothing of it.
TEST(MediaCache, HostLayerServesItsMapAtAnyTime) {
    CacheScene s;
    ImageMap* map = s.Map("layer", "|ExtMap2");
    auto* image = new ImageBuffer(2, 2, kPixelFloat);
    image->SetFileName("|ExtMap2");
    SetCurrentSceneTime(2.0);
    s.cache.AddLayerImage(image, &s.scene, 2.0, true);
    MediaEntry* layer = s.cache.FindLayerEntry(2, false);
    ASSERT_NE(layer, nullptr);
    for (double time : {2.0, 0.0, 5.5, -1.0}) {
        SCOPED_TRACE(time);
        EXPECT_EQ(s.cache.GetTexture(map, time, true, false), layer);
        EXPECT_FALSE(map->GetImageFile()->IsMissing());
    }
    delete map->GetImageFile();
    s.cache.ReleaseSceneMedia();
    EXPECT_EQ(s.cache.FindLayerEntry(2, false), nullptr);
    SetCurrentSceneTime(0.0);
}

}  // namespace

// A render laid over the background: the picture of the background map (its own pixels
// at equal size), or the background colour when flattening; the render's premultiplied
// colour stays on top.
TEST(MediaCache, RendersLieOverTheBackgroundPictureOrColour) {
    CacheScene s;
    ImageMap* picture = s.Map("background", s.Picture("background.png"));  // 4 x 2 of (0.2, 0.4, 0.6)
    ImageMap* missing = s.Map("gone", s.dir.File("gone.png"));
    struct Case {
        const char* name;
        ImageMap* map;
        bool flatten;
        FloatColor empty, half;  // where the render is empty, where it is half-covered red
    };
    const Case kCases[] = {
        {"picture", picture, false, {0.2f, 0.4f, 0.6f, 1.0f}, {0.6f, 0.2f, 0.3f, 1.0f}},
        {"colour", nullptr, true, {0.0f, 0.0f, 1.0f, 1.0f}, {0.5f, 0.0f, 0.5f, 1.0f}},
        {"no media, no flattening", missing, false, {0.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f, 0.5f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<float> pixels(4 * 2 * 4, 0.0f);
        const float halfRed[4] = {0.5f, 0.0f, 0.0f, 0.5f};
        std::copy(halfRed, halfRed + 4, pixels.begin() + 4);  // pixel (1, 0)
        RenderTarget target;
        target.pixels = pixels.data();
        target.width = 4;
        target.height = 2;
        ViewRenderState state;
        state.backgroundColor = {0.0f, 0.0f, 1.0f, 1.0f};
        state.flattenOnBackground = c.flatten;
        state.useBackgroundMedia = c.map != nullptr;
        if (c.map != nullptr) state.backgroundImageMap.Assign(c.map->GetNameRef());
        DravSceneRenderer::CompositeOverBackground(target, state);
        auto expect = [&](const float* p, const FloatColor& e) {
            EXPECT_NEAR(p[0], e.red, 1e-3);
            EXPECT_NEAR(p[1], e.green, 1e-3);
            EXPECT_NEAR(p[2], e.blue, 1e-3);
            EXPECT_NEAR(p[3], e.alpha, 1e-3);
        };
        expect(target.PixelAt(0, 0), c.empty);
        expect(target.PixelAt(3, 1), c.empty);
        expect(target.PixelAt(1, 0), c.half);
    }
}
