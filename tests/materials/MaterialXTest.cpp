// The material record: its scene text for every style, the text edge cases, channel
// defaults and the cached-texture slots.

#include "materials/MaterialX.h"

#include "materials/ImageFile.h"
#include "materials/ImageMap.h"
#include "materials/MaterialChannel.h"
#include "materials/ShaderBlock.h"
#include "materials/ShaderImage.h"
#include "materials/ShaderNoisePerlin.h"
#include "render/MediaCache.h"
#include "scene/SceneX.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Counts the lines of a text that start (after blanks) with the word.
int CountLines(const std::string& text, const std::string& word) {
    int count = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line end runs to the end of the text.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // For a line of blanks alone the search gives npos, and erase then empties the line.
        line.erase(0, line.find_first_not_of(' '));
        // Tests the start of the line only, so a word also counts longer ones: "begin
        // MaterialChannel" matches "begin MaterialChannelColor 0" too.
        if (line.rfind(word, 0) == 0) ++count;
        // After a last line without a line end this is size + 1, which ends the loop.
        start = end + 1;
    }
    return count;
}

// A material of the style with values off their defaults in every channel it writes.
void Decorate(MaterialX& material, int32_t style) {
    material.SetStyle(style);
    material.SetBaseColor(FloatColor{0.25f, 0.5f, 0.75f, 1.0f});
    material.SetSpecular(40.0, 0.6);
    material.SetBumpAmount(0.3);
    material.SetTransparencyAmount(0.2);
    material.SetReflectivityAmount(0.1);
    material.SetFresnelStart(0.1);
    material.SetFresnelEnd(0.9);
    material.SetFresnelBlend(0.2);
    material.SetHiddenFillColor(FloatColor{0.1f, 0.2f, 0.3f, 0.4f});
    material.SetUseHiddenFillMaterial(true);
    material.SetIgnoreLighting(true);
    material.SetLineWidth(2.5);
    ShaderBlock* block = material.BumpChannel(true)->NoiseBlock();
    block->blendingAmount = 0.5;
    // The flag picks the channel set: true is set 0, false is set 1, whose blocks carry a 1 after
    // their name in the text. Among the styles tested here, Fresnel is the one that writes both
    // sets.
    material.ColorChannel(false)->color = FloatColor{1.0f, 0.0f, 0.0f, 1.0f};
    material.TransparencyChannel(true)->numRays = 4;
    // The count was assigned straight to the field, so the directions have to be rebuilt to follow
    // it.
    material.TransparencyChannel(true)->RebuildRays();
}

TEST(MaterialX, EveryStyleWritesReadsAndWritesBackTheSameText) {
    SceneX scene;
    // The copy takes the source's name while reading; a scene of its own keeps the two from
    // meeting under one name.
    SceneX other;
    for (int32_t style = 0; style < 8; ++style) {
        SCOPED_TRACE(MaterialStyleName(style));
        auto* material = new MaterialX(scene, "source");  // the scene owns it
        Decorate(*material, style);
        const std::string first = tolbtest::WriteText(*material);
        auto* copy = new MaterialX(other, "reading");  // the scene owns it; renamed by the text
        const tolbtest::ReadOutcome outcome = tolbtest::ReadText(*copy, first);
        EXPECT_EQ(outcome.failures, 0);
        EXPECT_TRUE(outcome.closed);
        // Comparing texts covers whatever this style writes. Values the style leaves out, such as
        // the channels of Matte, are not compared here.
        EXPECT_EQ(tolbtest::WriteText(*copy), first);
        EXPECT_EQ(copy->GetStyle(), style);
        // Frees the name "source" for the next style. The scenes own both materials, so this
        // relies on a deleted material leaving its scene.
        delete material;
        delete copy;
    }
}

TEST(MaterialX, TextShowsOnlyTheChannelsAndLinesOfTheStyle) {
    SceneX scene;
    MaterialX material(scene, "m");
    struct Case {
        int32_t style;
        // Includes the specular blocks, since the counted word is a prefix of theirs: Standard has
        // 5 with 1 specular, Fresnel two sets of 5 with 2 specular.
        int channelBlocks;
        int specularBlocks;
        bool fresnelLines;
        bool lightingLines;
    };
    const Case kCases[] = {
        {kStyleStandard, 5, 1, false, false}, {kStyleAbsolute, 4, 0, false, false},
        {kStyleCartoon, 5, 1, false, false},  {kStyleMatte, 0, 0, false, false},
        {kStyleShadowCatcher, 0, 0, false, false}, {kStyleWireframe, 5, 1, false, true},
        {kStyleHiddenLine, 5, 1, false, true}, {kStyleFresnel, 10, 2, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(MaterialStyleName(c.style));
        material.SetStyle(c.style);
        const std::string text = tolbtest::WriteText(material);
        EXPECT_EQ(CountLines(text, "begin MaterialChannel"), c.channelBlocks);
        EXPECT_EQ(CountLines(text, "begin MaterialChannelSpecular"), c.specularBlocks);
        EXPECT_EQ(CountLines(text, "fresnelStart"), c.fresnelLines ? 1 : 0);
        EXPECT_EQ(CountLines(text, "respondToLighting"), c.lightingLines ? 1 : 0);
        EXPECT_EQ(CountLines(text, "lineWidth"), c.lightingLines ? 1 : 0);
    }
    material.SetStyle(kStyleStandard);
    const std::string standard = tolbtest::WriteText(material);
    // Both searches must give the same position, so these lines have to follow one another without
    // a gap from the first " name" on. If one of them changed, the long search would give npos and
    // the check would fail.
    EXPECT_EQ(standard.find(" name \"m\"\n materialStyle \"Standard\"\n shaderTextureWidth -1\n"
                            " shaderTextureHeight -1\n begin MaterialChannelColor 0\n"),
              standard.find(" name"));
    material.SetStyle(kStyleFresnel);
    const std::string fresnel = tolbtest::WriteText(material);
    EXPECT_EQ(CountLines(fresnel, "begin MaterialChannelBump 1"), 1);
    // Set 0 is written to its end before set 1 begins; its reflectivity block comes ahead of the
    // colour block of set 1.
    EXPECT_LT(fresnel.find("begin MaterialChannelReflectivity 0"), fresnel.find("begin MaterialChannelColor 1"));
}

TEST(MaterialX, ReadingEdgeCases) {
    SceneX scene;
    {
        SCOPED_TRACE("respondToLighting before the style line");
        MaterialX material(scene, "a");
        // The line counts only if the material already has a style that uses it. Here it comes
        // before the style line and is passed over; the second text has no style line, but the
        // material is Wireframe by then, so 0 makes it ignore lighting.
        tolbtest::ReadText(material, "begin MaterialX\nrespondToLighting 0\nmaterialStyle \"Wireframe\"\nend MaterialX\n");
        EXPECT_FALSE(material.IgnoresLighting());
        tolbtest::ReadText(material, "begin MaterialX\nrespondToLighting 0\nend MaterialX\n");
        EXPECT_TRUE(material.IgnoresLighting());
    }
    {
        SCOPED_TRACE("a set-1 bump block resets channel 7");
        MaterialX material(scene, "b");
        material.BumpChannel(false)->amount = 0.9;
        // Gives the channel a block, so that the count of 0 below shows that blocks are dropped
        // along with the amount.
        material.BumpChannel(false)->AddBlock(nullptr);
        // The block in the text sets nothing but "active", yet the old amount of 0.9 goes: reading
        // a channel block replaces the channel instead of merging into it.
        tolbtest::ReadText(material, "begin MaterialX\nbegin MaterialChannelBump 1\nactive 1\nend "
                                     "MaterialChannelBump\nend MaterialX\n");
        EXPECT_EQ(material.BumpChannel(false)->amount, 0.0);
        EXPECT_EQ(material.BumpChannel(false)->BlockCount(), 0);
    }
    {
        SCOPED_TRACE("reflectionMap zeroes the reflectivity amount");
        MaterialX material(scene, "c");
        // The order matters: 0.7 is stored first, then the map line sets the amount to 0 and adds
        // one block to the channel.
        tolbtest::ReadText(material, "begin MaterialX\nreflectivity 0.7\nreflectionMap \"env\"\nend MaterialX\n");
        EXPECT_EQ(material.GetReflectivityAmount(true), 0.0);
        EXPECT_EQ(material.ReflectivityChannel(true)->BlockCount(), 1);
    }
    {
        SCOPED_TRACE("Matte text leaves the channels at their defaults");
        MaterialX source(scene, "d");
        // Decorate sets a bump of 0.3 and a red of 0.25, but Matte writes no channel blocks, so
        // the target keeps 0 and 0.8.
        Decorate(source, kStyleMatte);
        MaterialX target(scene, "e");
        tolbtest::ReadText(target, tolbtest::WriteText(source));
        EXPECT_EQ(target.GetBumpAmount(true), 0.0);
        EXPECT_EQ(target.ColorChannel(true)->color.red, 0.8f);
    }
    {
        SCOPED_TRACE("failing keys");
        MaterialX material(scene, "f");
        const tolbtest::ReadOutcome wrongClass =
            tolbtest::ReadText(material, "begin MaterialX\nbegin MaterialChannelGlow 0\nend MaterialX\n");
        // At least one, not exactly one, because lines after the bad one may fail as well.
        EXPECT_GE(wrongClass.failures, 1);
        // The noise block stands directly inside the channel, and the text stops before any end
        // line.
        const tolbtest::ReadOutcome noise =
            tolbtest::ReadText(material, "begin MaterialX\nbegin MaterialChannelColor 0\nbegin ShaderNoise\n");
        EXPECT_GE(noise.failures, 1);
    }
    {
        SCOPED_TRACE("a huge ray count is bounded");
        MaterialX material(scene, "g");
        tolbtest::ReadText(material, "begin MaterialX\nbegin MaterialChannelTransparency 0\nnumRays 2000000000\n"
                                     "end MaterialChannelTransparency\nend MaterialX\n");
        // The count is cut to the limit on reading, so a number from a file cannot make the
        // direction list grow without bound.
        EXPECT_EQ(material.TransparencyChannel(true)->numRays, RayDirections::kMaxRays);
        EXPECT_LE(material.TransparencyChannel(true)->rayDirections.Count(), RayDirections::kMaxRays);
        tolbtest::ReadText(material, "begin MaterialX\nbegin MaterialChannelReflectivity 0\nnumRays 9\n"
                                     "end MaterialChannelReflectivity\nend MaterialX\n");
        EXPECT_EQ(material.ReflectivityChannel(true)->rayDirections.Count(), 9);
        tolbtest::ReadText(material, "begin MaterialX\nbegin MaterialChannelReflectivity 0\nnumRays 10\n"
                                     "end MaterialChannelReflectivity\nend MaterialX\n");
        // Asking for 10 rays still gives 9 directions, so code that walks the directions must go
        // by Count() and not by numRays.
        EXPECT_EQ(material.ReflectivityChannel(true)->rayDirections.Count(), 9);
    }
}

TEST(MaterialX, DefaultsAndAccessors) {
    SceneX scene;
    MaterialX material(scene, "m");
    // The setters return the factor 1 / (end - start). The result fits an end of 1: 1 / (1 - 0.5)
    // = 2.
    EXPECT_EQ(material.SetFresnelStart(0.5), 2.0);
    EXPECT_EQ(material.SetFresnelEnd(0.5), 1.0);  // equal ends: no division by zero
    material.TransparencyChannel(true)->amount = 0.6;
    material.TransparencyChannel(true)->active = false;
    // The getter answers 0 for an inactive channel, although its amount field still holds 0.6.
    EXPECT_EQ(material.GetTransparencyAmount(true), 0.0);
    EXPECT_TRUE(material.IsLit(-1));
    EXPECT_FALSE(material.IsLit(kStyleAbsolute));
    EXPECT_FALSE(material.IsLit(kStyleMatte));
    EXPECT_TRUE(material.SpecularChannel(true)->HasNoEffect());
    EXPECT_FALSE(material.NeedsRayTracing());
    // The channel is still inactive from above. Refraction alone is enough to ask for ray tracing,
    // and MayBeTransparent reports it through its second argument even while returning false.
    material.TransparencyChannel(true)->refraction = 1.5;
    EXPECT_TRUE(material.NeedsRayTracing());
    bool refracts = false;
    EXPECT_FALSE(material.MayBeTransparent(true, &refracts));
    EXPECT_TRUE(refracts);
    // Unknown numbers and names fall back to Standard without an error. Names are matched by case,
    // so "fresnel" is unknown and "Fresnel" is not.
    EXPECT_STREQ(MaterialStyleName(42), "Standard");
    EXPECT_EQ(MaterialStyleFromName("fresnel"), kStyleStandard);
    EXPECT_EQ(MaterialStyleFromName("Fresnel"), kStyleFresnel);
}

TEST(MaterialX, CachedTextureSlotsUnlinkBothWays) {
    SceneX scene;
    auto* material = new MaterialX(scene, "m");  // the scene owns it
    MediaCache cache;
    SetMediaCache(&cache);
    auto* entry = new MediaEntry(static_cast<const char*>(nullptr), true);
    cache.AddEntry(entry);
    material->SetColorTexture(entry, true);
    // Colour of set 0 lands in slot 0 and bump of set 1 in slot 7, so one entry now sits in two
    // slots.
    material->SetBumpTexture(entry, false);
    EXPECT_EQ(material->GetChannelTexture(0), entry);
    EXPECT_EQ(material->GetChannelTexture(7), entry);
    EXPECT_EQ(entry->Owner(), material);
    // One call has to empty both slots that hold the entry; a slot left behind would keep
    // HasCachedTextures true.
    material->ForgetTexture(entry);
    EXPECT_FALSE(material->HasCachedTextures());

    // Forgetting without releasing leaves no entry that still writes into the material.
    material->SetColorTexture(entry, true);
    material->ClearCachedTextures();
    EXPECT_EQ(entry->Owner(), nullptr);
    // An emptied slot asks for its texture to be built again.
    EXPECT_TRUE(material->TextureNeedsRebuild(0));
    material->SetColorTexture(entry, true);
    // The scene is declared before the cache and so outlives it. Deleting the material by hand
    // lets it release its entry while the cache is still registered.
    delete material;  // releases the entry through the cache
    EXPECT_EQ(cache.EntryCount(), 0);
    // Unregisters the local cache before it goes out of scope, so no pointer to it stays behind.
    SetMediaCache(nullptr);
}

// The swatch preview's backdrop: an absolute material whose colour channel maps the
// built-in grey picture, reached through the media cache; a second backdrop gets a map
// of its own.
TEST(MaterialX, PreviewImageMapsTheBuiltInPicture) {
    SceneX scene;
    MediaCache cache;
    SetMediaCache(&cache);
    auto* first = new MaterialX(scene, "bkgdMtl");  // the scene owns it
    first->ApplyPreviewImage();
    auto* second = new MaterialX(scene, "other");  // the scene owns it
    second->ApplyPreviewImage();
    EXPECT_EQ(first->GetStyle(), kStyleAbsolute);

    ImageMap* map = scene.FindImageMap("ImageMap.1");
    ASSERT_NE(map, nullptr);
    EXPECT_NE(scene.FindImageMap("ImageMap.2"), nullptr) << "each backdrop has a map of its own";
    // Goes from the colour channel of set 0 through its last image block to the shader; the cast
    // gives null if that is some other kind of shader.
    auto* shader = dynamic_cast<ShaderImage*>(first->ColorChannel(true)->LastImageBlock()->GetRgbShader());
    ASSERT_NE(shader, nullptr);
    EXPECT_STREQ(shader->ImageMapRef().Name(), "ImageMap.1");
    // The reference holds a name and also resolves to the very map the scene finds under that
    // name.
    EXPECT_EQ(shader->ImageMapRef().Value(), map);
    ASSERT_NE(map->GetImageFile(), nullptr);
    EXPECT_STREQ(map->GetImagePath(), "");

    int32_t width = 0, height = 0;
    map->GetMediaSize(width, height, false);
    EXPECT_EQ(width, 50);
    EXPECT_EQ(height, 50);
    FloatColor light, dark;
    int32_t ok = 0;
    // With u spread over width - 1 pixels, 0.01 falls on 49 × 0.01 = 0.49 and 0.3 on 49 × 0.3 =
    // 14.7, which lie in squares of different shade.
    ASSERT_EQ(map->SamplePoint(0.01, 0.99, 0.0, ok, light), 0);
    ASSERT_EQ(map->SamplePoint(0.3, 0.99, 0.0, ok, dark), 0);
    EXPECT_EQ(light.red, light.green) << "grey";
    EXPECT_GT(light.red - dark.red, 0.2f) << "light and dark squares";
    // The backdrops share the file of the empty path and its one picture, which goes
    // with the file.
    EXPECT_EQ(scene.FindImageMap("ImageMap.2")->GetImageFile(), map->GetImageFile());
    EXPECT_EQ(cache.EntryCount(), 1);
    // Deleted by hand while the cache is registered, because the scene is destroyed after the
    // cache. The shared entry goes with the file and the count drops from 1 to 0.
    delete map->GetImageFile();
    EXPECT_EQ(cache.EntryCount(), 0);
    SetMediaCache(nullptr);
}

}  // namespace
