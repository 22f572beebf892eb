/*
 * Drives the image shader and the layer-map shader against a fake media service, which holds
 * scenes, host layers and a proxy picture and lists the sampler calls it receives. Most tests
 * declare the fake first, set a shader up through a record, scene text or a setter, evaluate it,
 * and then look at both the returned colour and what the fake was made to do. The shaders reach
 * the fake through the media registered with SetShaderMedia, so it has to be in place before
 * Evaluate. The last test puts both shaders into one block and checks that its scene text reads
 * back the same.
 */
#include "materials/ShaderBlock.h"
#include "materials/ShaderImage.h"
#include "materials/ShaderLayerMap.h"

#include "FakeShaderMedia.h"
#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

using materialtest::FakeShaderMedia;

TEST(ShaderImageTest, MapIsCreatedAtFirstUse) {
    FakeShaderMedia media;
    // Takes the first generated name with a map of another path, so the shader can neither reuse
    // this map nor call its own "ImageMap.1".
    media.current.Add("ImageMap.1", "/elsewhere/other.png");
    ShaderImage shader;
    ASSERT_EQ(tolbtest::ReadBlockInto("begin ShaderImage\nimage \"/tex/wood.jpg\"\nend ShaderImage\n", shader), 0);
    // Reading the block stores the path and nothing more: ResolveImageMap looks a map up without
    // making one, and the map appears during Evaluate.
    EXPECT_EQ(shader.ResolveImageMap(), nullptr);

    FloatColor out{};
    // The four numbers are two corners, (0.1, 0.1) and (0.2, 0.2); the last argument, false, asks
    // for an area sample and true for a point sample.
    shader.Evaluate(out, false, 0.1, 0.1, 0.2, 0.2, 0, false);
    ImageMap* map = shader.ResolveImageMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(FakeShaderMedia::Of(map)->name, "ImageMap.2");
    EXPECT_EQ(FakeShaderMedia::Of(map)->path, "/tex/wood.jpg");
    EXPECT_TRUE(FakeShaderMedia::Of(map)->thumbnail);
    // An area sample is un-premultiplied: (0.25, 0.25, 0.25, 0.5) becomes 0.5 grey.
    EXPECT_FLOAT_EQ(out.red, 0.5f);
    EXPECT_FLOAT_EQ(out.alpha, 0.5f);
    // A point sample is not.
    shader.Evaluate(out, false, 0.1, 0.1, 0.1, 0.1, 0, true);
    EXPECT_FLOAT_EQ(out.red, 0.25f);
    // Alpha mode gives the sampled channel as grey.
    shader.Evaluate(out, true, 0.1, 0.1, 0.2, 0.2, 0, false);
    EXPECT_FLOAT_EQ(out.red, 0.75f);
    // The grey of alpha mode is opaque; the sampled alpha does not come through here.
    EXPECT_EQ(out.alpha, 1.0f);
    // The second evaluation found the map: still one new map.
    EXPECT_EQ(media.current.maps.size(), 2u);
    EXPECT_DOUBLE_EQ(shader.AspectRatio(), 640.0 / 480.0);
}

TEST(ShaderImageTest, EmptyPathGivesTransparentBlack) {
    FakeShaderMedia media;
    ShaderImage shader;
    // Starts from opaque white, so the zeros below show that Evaluate writes the colour even when
    // it has no image.
    FloatColor out{1, 1, 1, 1};
    shader.Evaluate(out, false, 0, 0, 1, 1, 0, false);
    EXPECT_EQ(out.red, 0.0f);
    EXPECT_EQ(out.alpha, 0.0f);
    EXPECT_TRUE(media.current.maps.empty());
    EXPECT_STREQ(shader.ToolTip(), "Double-click to choose an image");

    ShaderImage noServices;
    // Without registered media a path that is set has nowhere to find or create its map, and
    // Evaluate must still return with zero alpha.
    SetShaderMedia(nullptr);
    noServices.SetFromRecord("/tex/a.png");
    noServices.Evaluate(out, false, 0, 0, 1, 1, 0, false);
    EXPECT_EQ(out.alpha, 0.0f);
    SetShaderMedia(&media);
}

TEST(ShaderImageTest, CreatedMapsAreUniqueInTheirOwnScene) {
    FakeShaderMedia media;
    materialtest::FakeScene other;
    // The name is taken in this scene but free in the current one, so "ImageMap.2" below shows
    // that uniqueness is judged in the scene passed to CreateImageMap.
    other.Add("ImageMap.1", "/x/first.png");
    ShaderImage shader;
    shader.SetFromRecord("/x/second.png");
    shader.CreateImageMap(FakeShaderMedia::As(&other));
    // The shader stays linked to the map it created, although that map is not in the current
    // scene.
    ImageMap* map = shader.ResolveImageMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(FakeShaderMedia::Of(map)->scene, &other);
    EXPECT_EQ(FakeShaderMedia::Of(map)->name, "ImageMap.2");
    EXPECT_TRUE(media.current.maps.empty());
}

TEST(ShaderImageTest, NamesMoviesAndEquality) {
    struct Case {
        const char* path;
        bool movie;
    };
    // The extension is compared without regard to case and needs both a dot and a name before it:
    // "/m/.mov" has no name and "/m/clipmov" no dot, so neither is a movie.
    const Case kCases[] = {{"/m/clip.MOV", true}, {"/m/clip.Avi", true},  {"/m/x.mov", true},  {"/m/.mov", false},
                           {"/m/clip.mpeg", false}, {"/m/clip.mp4", false}, {"/m/clipmov", false}};
    FakeShaderMedia media;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        ShaderImage shader;
        shader.SetFromRecord(c.path);
        EXPECT_EQ(shader.IsMovie(), c.movie);
    }

    ShaderImage wood;
    wood.SetFromRecord("/tex/wood.jpg");
    // The tip shows the file name without its folder; a carriage return separates the two lines.
    EXPECT_STREQ(wood.ToolTip(), "wood.jpg\rDouble-click to choose a different image");
    ShaderImage stone;
    stone.SetFromRecord("/tex/stone.jpg");
    EXPECT_FALSE(wood.Equals(stone));
    EXPECT_TRUE(wood.Equals(*wood.Clone()));
    stone.AssignSameClass(wood);
    EXPECT_TRUE(stone.Equals(wood));
}

TEST(ShaderImageTest, RelinkAfterImportByType) {
    struct Case {
        const char* name;
        int32_t type;
        bool sameScene;
        bool targetHasMap;
        const char* expectName;
        // Name of the map whose contents were copied into the resulting one; empty when the link
        // was merely kept or redirected.
        const char* expectCopiedFrom;
    };
    const Case kCases[] = {
        {"type 5 keeps the source map", 5, false, true, "src", ""},
        {"type 2 copies", 2, false, true, "src-copy", "src"},
        {"no target map copies", 1, false, false, "src-copy", "src"},
        {"other types use the target map", 1, false, true, "dst", ""},
        {"type 0 in one scene keeps the source", 0, true, true, "src", ""},
        {"type 0 across scenes updates the target", 0, false, true, "dst", "src"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeShaderMedia media;
        materialtest::FakeScene source;
        materialtest::FakeScene target;
        source.Add("src", "/p/a.png");
        materialtest::FakeScene& destination = c.sameScene ? source : target;
        // Both maps have the same path and differ in name, so the resolved name tells which one
        // the relink chose. In the one-scene case the source map already serves as the target's.
        if (c.targetHasMap && !c.sameScene)
            target.Add("dst", "/p/a.png");
        ShaderImage shader;
        shader.SetFromRecord("/p/a.png");
        // The destination comes before the source. For type 0 across scenes the shader ends on
        // "dst", refilled from "src", whereas type 1 takes "dst" as it is.
        shader.RelinkAfterImport(FakeShaderMedia::As(&destination), FakeShaderMedia::As(&source), c.type);
        ImageMap* map = shader.ResolveImageMap();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(FakeShaderMedia::Of(map)->name, c.expectName);
        EXPECT_EQ(FakeShaderMedia::Of(map)->copiedFrom, c.expectCopiedFrom);
    }
}

TEST(ShaderLayerMapTest, IndexNamesAndSceneText) {
    ShaderLayerMap shader;
    // The kind is 8 plus the layer index: 8 while no index is set, 11 for index 3.
    EXPECT_EQ(shader.Kind(), 8);
    EXPECT_STREQ(shader.MenuName(), "Layer Map");
    ASSERT_EQ(tolbtest::ReadBlockInto("begin ShaderLayerMap\nindex 3\nend ShaderLayerMap\n", shader), 0);
    EXPECT_EQ(shader.Kind(), 11);
    EXPECT_STREQ(shader.MenuName(), "Layer Map 3");
    EXPECT_STREQ(shader.ShortName(), "Layer 3");
    EXPECT_TRUE(shader.UsesHostLayerIndex(3));
    const std::string text = tolbtest::WriteText(tolbtest::kDepthIndented, shader);
    EXPECT_NE(text.find("index 3"), std::string::npos);
    EXPECT_FALSE(shader.Equals(ShaderLayerMap()));
    // Resetting drops the index, which is what made the shader differ from a new one just before.
    shader.ResetToDefaults();
    EXPECT_TRUE(shader.Equals(ShaderLayerMap()));
}

TEST(ShaderLayerMapTest, LayerLookupAndFallbacks) {
    const uint8_t red[4] = {255, 0, 0, 255};
    const uint8_t blue[4] = {0, 0, 255, 255};
    struct Case {
        const char* name;
        bool numbered, defaultLayer, proxy, lumaForAlpha, alphaMode;
        FloatColor expected;
    };
    // Sources are tried in the order numbered layer, "default" layer, proxy. The first two rows
    // leave the lower ones in place, so red, blue or green in the result names the source that
    // won.
    const Case kCases[] = {
        {"numbered layer", true, true, true, true, false, {1.0f, 0, 0, 1.0f}},
        {"default layer stands in", false, true, true, true, false, {0, 0, 1.0f, 1.0f}},
        {"proxy when no layer", false, false, true, true, false, {0, 1.0f, 0, 1.0f}},
        {"nothing at all", false, false, false, true, false, {0, 0, 0, 0}},
        {"opaque alpha without luma", true, false, false, false, true, {1, 1, 1, 1}},
        // Red's shader luminance.
        {"luma of red", true, false, false, true, true, {0.37333333f, 0.37333333f, 0.37333333f, 1}},
    };
    const uint8_t green[4] = {0, 255, 0, 255};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeShaderMedia media;
        if (c.numbered)
            media.layers["|ExtMap2"].picture = std::make_unique<materialtest::FakePicture>(8, 8, red);
        if (c.defaultLayer)
            media.layers["default"].picture = std::make_unique<materialtest::FakePicture>(8, 8, blue);
        if (c.proxy)
            media.proxy = std::make_unique<materialtest::FakePicture>(4, 4, green);
        ShaderLayerMap shader(c.lumaForAlpha);
        // Index 2 leads to the host layer named "|ExtMap2".
        shader.SetLayerIndex(2);
        FloatColor out{};
        // Point samples read pixels (8-bit channels come in as byte × 0.00392157).
        shader.Evaluate(out, c.alphaMode, 0.5, 0.5, 0.5, 0.5, 0, true);
        // A tolerance is needed because 255 × 0.00392157 is 1.00000035, not exactly 1.
        EXPECT_NEAR(out.red, c.expected.red, 1e-5);
        EXPECT_NEAR(out.green, c.expected.green, 1e-5);
        EXPECT_NEAR(out.blue, c.expected.blue, 1e-5);
        EXPECT_NEAR(out.alpha, c.expected.alpha, 1e-5);
    }
}

TEST(ShaderLayerMapTest, AreaSamplesAverageThroughTheSampler) {
    FakeShaderMedia media;
    materialtest::FakeLayer& layer = media.layers["|ExtMap1"];
    layer.sampler = true;
    layer.average = {0.2f, 0.1f, 0.0f, 0.5f};
    ShaderLayerMap shader;
    shader.SetLayerIndex(1);
    FloatColor out{};
    shader.Evaluate(out, false, 0.0, 0.5, 1.0, 1.0, 0, false);
    // The rectangle in pixels of a 100 x 50 sampler: (w - 1) u, (h - 1) v.
    ASSERT_EQ(media.calls.size(), 1u);
    // With 100 x 50 pixels, u = 1 gives 99 × 1 = 99 and v = 0.5 gives 49 × 0.5 = 24.5.
    EXPECT_EQ(media.calls[0], "average 0.000000 24.500000 99.000000 49.000000");
    // 0.2 / 0.5 = 0.4.
    EXPECT_FLOAT_EQ(out.red, 0.4f);  // un-premultiplied
    EXPECT_FLOAT_EQ(out.alpha, 0.5f);
}

TEST(ImageShaderSceneText, RoundTripsThroughABlock) {
    FakeShaderMedia media;
    ShaderBlock block;
    auto image = std::make_unique<ShaderImage>();
    // The blank in the path checks that the text keeps it as one token.
    image->SetFromRecord("/tex/my wood.jpg");
    NodeTransform placed("trs", "xyz");
    placed.SetScale({2, 2, 1});
    image->SetTransform(placed);
    auto layer = std::make_unique<ShaderLayerMap>();
    layer->SetLayerIndex(4);
    // The block takes both shaders over; image and layer are empty pointers from here on.
    block.SetRgbShader(std::move(image));
    block.SetAlphaShader(std::move(layer));

    const std::string text = tolbtest::WriteText(tolbtest::kDepthIndented, block);
    ShaderBlock back;
    ASSERT_EQ(tolbtest::ReadBlockInto(text, back), 0);
    EXPECT_TRUE(back.EqualsTexture(block));
    EXPECT_STREQ(static_cast<ShaderImage*>(back.GetRgbShader())->ImagePath(), "/tex/my wood.jpg");
    // Comparing the second text as well catches a value that EqualsTexture might not look at.
    EXPECT_EQ(tolbtest::WriteText(tolbtest::kDepthIndented, back), text);
}
