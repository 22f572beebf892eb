// Material channel textures of the OpenGL renderer: an image-mapped cube drawn by the
// OpenGL draft against the software renderer, and the channel textures kept while the
// material stands still, made again when it changes and freed when no longer needed.

#include "../RenderTestSupport.h"
#include "support/TestSupport.h"

#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "render/MediaCache.h"
#include "render/SceneShaderMedia.h"
#include "render/gl/GLMaterialTextures.h"
#include "render/gl/GLRenderContext.h"
#include "render/gl/GLSharedContexts.h"
#include "render/gl/GLSLProgram.h"

#include "materials/ImageMap.h"
#include "materials/MaterialChannel.h"
#include "materials/MaterialStack.h"
#include "materials/MaterialX.h"
#include "materials/ShaderMedia.h"
#include "objects/Object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace rendertest;

namespace {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

/// The fixture's cube with a 4 × 4 picture of four coloured quadrants on its colour
/// channel, on a grey ground; the media cache and the shader media installed for the test.
struct MappedCubeScene {
    MappedCubeScene() {
        ImageBuffer quadrants(4, 4, kPixelFloat);
        const FloatColor colours[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) quadrants.SetPixel(x, y, colours[(y / 2) * 2 + x / 2]);
        const std::string file = dir.File("quadrants.png");
        EXPECT_EQ(quadrants.SaveToFile(file.c_str(), false), 0);
        SetMediaCache(&cache);
        media.SetCurrentScene(&fixture.scene);
        SetShaderMedia(&media);

        auto* map = new ImageMap(fixture.scene, "quadrantsMap");  // the scene owns it
        map->SetImagePath(file.c_str());
        mapped = new MaterialX(fixture.scene, "mapped");
        mapped->SetSpecular(10.0, 0.0);
        mapped->SetChannelMap(0, "quadrantsMap", 0.0, true, true);
        auto* grey = new MaterialX(fixture.scene, "grey");
        grey->SetBaseColor(FloatColor{0.8f, 0.8f, 0.8f, 1.0f});
        grey->SetSpecular(10.0, 0.0);
        fixture.ApplyMaterials(*mapped, *grey);
        // Close on the cube, lit from the camera's side.
        fixture.camera->SetEye({55, 85, 95});
        fixture.camera->SetTarget({0, 20, 0});
        fixture.light->SetEye({80, 200, 160});
    }
    ~MappedCubeScene() {
        SetShaderMedia(nullptr);
        cache.ClearEntries(true);
        SetMediaCache(nullptr);
    }
    tolbtest::TempDir dir;
    CubeScene fixture;
    MediaCache cache;
    SceneShaderMedia media{&cache};
    MaterialX* mapped = nullptr;
};

/// Mean absolute colour difference over the pixels opaque in both pictures, and the
/// intersection over union of their covered pixels.
struct Agreement {
    double iou = 0.0;
    double meanDifference = 1.0;
};

Agreement Compare(const ImageBuffer& a, const ImageBuffer& b) {
    int32_t both = 0, either = 0, compared = 0;
    double sum = 0.0;
    for (int32_t y = 0; y < a.GetHeight(); ++y) {
        for (int32_t x = 0; x < a.GetWidth(); ++x) {
            const FloatColor p = a.GetPixel(x, y);
            const FloatColor q = b.GetPixel(x, y);
            both += p.alpha > 0.5f && q.alpha > 0.5f;
            either += p.alpha > 0.5f || q.alpha > 0.5f;
            if (p.alpha < 0.999f || q.alpha < 0.999f) continue;
            sum += std::fabs(p.red - q.red) + std::fabs(p.green - q.green) + std::fabs(p.blue - q.blue);
            compared += 3;
        }
    }
    Agreement result;
    result.iou = either > 0 ? double(both) / either : 0.0;
    result.meanDifference = compared > 0 ? sum / compared : 1.0;
    return result;
}

const float* Pixels(const ImageBuffer& image) { return reinterpret_cast<const float*>(image.PixelData()); }

/// A final OpenGL render of the scene's view at level 1, without shadows, over clear black.
ViewRenderState FinalStateWithoutShadows(const MappedCubeScene& scene) {
    ViewRenderState state = scene.fixture.State(kWidth, kHeight, 1);
    state.renderMode = 2;
    state.renderShadows = false;
    state.unpremultiplyResult = false;
    state.clearColor = StateColor{0, 0, 0, 0};
    return state;
}

}  // namespace

TEST(GLMaterialTextures, ImageMappedCubeMatchesTheSoftwareRender) {
    MappedCubeScene scene;
    DravSceneRenderer renderer;
    ViewRenderState soft = scene.fixture.State(kWidth, kHeight, 3);
    soft.unpremultiplyResult = false;
    soft.renderShadows = false;
    std::unique_ptr<ImageBuffer> reference = renderer.RenderSceneToImage(scene.fixture.scene, soft);
    ViewRenderState draft = scene.fixture.State(kWidth, kHeight, 1);
    DravSceneRenderer::PrepareDraftRenderState(draft, kWidth, kHeight, 1.0);
    draft.renderMode = 2;
    draft.antiAliasLevel = 3;
    draft.unpremultiplyResult = false;
    draft.renderShadows = false;
    std::unique_ptr<ImageBuffer> gl = renderer.RenderSceneToImage(scene.fixture.scene, draft);
    ASSERT_NE(reference, nullptr);
    ASSERT_NE(gl, nullptr);
    WritePng(OutputFolder() + "/gl-mapped-cube-software.png", Pixels(*reference), kWidth, kHeight);
    WritePng(OutputFolder() + "/gl-mapped-cube-draft.png", Pixels(*gl), kWidth, kHeight);

    const Agreement agreement = Compare(*reference, *gl);
    EXPECT_GE(agreement.iou, 0.98);
    EXPECT_LE(agreement.meanDifference, 0.02);
    ASSERT_NE(scene.mapped->GetChannelTexture(0), nullptr) << "the colour channel was baked";
}

// The picture on the reflectivity channel instead: the final OpenGL render reflects it
// through the program's reflection texture, as the software render does (and unlike the
// same render without the reflection).
TEST(GLMaterialTextures, ReflectionsFollowTheSoftwareRender) {
    MappedCubeScene scene;
    scene.mapped->SetChannelMap(0, "", 0.0, false, true);
    scene.mapped->SetBaseColor(FloatColor{0.3f, 0.3f, 0.3f, 1.0f});
    scene.mapped->SetChannelMap(4, "quadrantsMap", 1.0, true, true);
    DravSceneRenderer renderer;
    ViewRenderState state = scene.fixture.State(kWidth, kHeight, 2);
    state.unpremultiplyResult = false;
    state.renderShadows = false;
    std::unique_ptr<ImageBuffer> reference = renderer.RenderSceneToImage(scene.fixture.scene, state);
    ASSERT_NE(reference, nullptr);
    ViewRenderState final = state;
    final.renderMode = 2;
    final.clearColor = StateColor{0, 0, 0, 0};
    ImageBuffer reflecting(kWidth, kHeight, kPixelFloat);
    ASSERT_EQ(renderer.RenderWithOpenGL(reflecting, scene.fixture.scene, final), 0);
    scene.mapped->SetChannelMap(4, "", 0.0, false, true);
    ImageBuffer plain(kWidth, kHeight, kPixelFloat);
    ASSERT_EQ(renderer.RenderWithOpenGL(plain, scene.fixture.scene, final), 0);
    WritePng(OutputFolder() + "/gl-reflect-software.png", Pixels(*reference), kWidth, kHeight);
    WritePng(OutputFolder() + "/gl-reflect-final.png", Pixels(reflecting), kWidth, kHeight);
    WritePng(OutputFolder() + "/gl-reflect-none.png", Pixels(plain), kWidth, kHeight);
    const Agreement with = Compare(*reference, reflecting);
    const Agreement without = Compare(*reference, plain);
    RecordProperty("mean-difference", std::to_string(with.meanDifference));
    EXPECT_GE(with.iou, 0.98);
    EXPECT_LE(with.meanDifference, 0.02);
    EXPECT_LT(with.meanDifference, without.meanDifference);
}

TEST(GLMaterialTextures, ChannelTexturesFollowTheMaterial) {
    MappedCubeScene scene;
    const MaterialStack stack = Object::MakeSingleMaterialStack(*scene.mapped);
    const MaterialStackItem& item = *stack.FirstItem();

    PrepareChannelTexture(item, 0, true);
    MediaEntry* first = scene.mapped->GetChannelTexture(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Owner(), scene.mapped);
    EXPECT_EQ(scene.cache.EntryCount(), 2) << "the picture's own entry and the baked channel";
    // The 4 × 4 picture is baked at the smallest texture side.
    EXPECT_EQ(first->Width(), 8);
    EXPECT_EQ(first->Height(), 8);

    PrepareChannelTexture(item, 0, true);
    EXPECT_EQ(scene.mapped->GetChannelTexture(0), first) << "kept while nothing changed";

    scene.mapped->SetShaderTextureSize(16, true);
    scene.mapped->SetShaderTextureSize(16, false);
    scene.mapped->SetTexturesDirty(true);
    PrepareChannelTexture(item, 0, true);
    MediaEntry* second = scene.mapped->GetChannelTexture(0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Width(), 8) << "never larger than the channel's own picture";
    EXPECT_EQ(scene.cache.EntryCount(), 2) << "the old texture was released";

    PrepareChannelTexture(item, 0, false);
    EXPECT_EQ(scene.mapped->GetChannelTexture(0), nullptr);
    EXPECT_EQ(scene.cache.EntryCount(), 1);

    // Without a media cache nothing is made.
    SetMediaCache(nullptr);
    PrepareChannelTexture(item, 0, true);
    EXPECT_EQ(scene.mapped->GetChannelTexture(0), nullptr);
    SetMediaCache(&scene.cache);
}

// The final OpenGL render against the software render of the same frame with the sun's
// shadow on: the cube plain, image-mapped and reflecting the picture agree in silhouette
// and in colour, shadowed ground and all.
struct AgreementCase {
    const char* name;
    void (*setUp)(MaterialX& cube);
};

class GLSoftwareAgreement : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(GLSoftwareAgreement, WithShadows) {
    MappedCubeScene scene;
    GetParam().setUp(*scene.mapped);
    // From the right and behind, so that the cube's shadow falls on the ground in front
    // and the faces in view are lit.
    scene.fixture.light->SetEye({160, 150, -40});
    DravSceneRenderer renderer;
    ViewRenderState state = scene.fixture.State(kWidth, kHeight, 2);
    state.unpremultiplyResult = false;
    std::unique_ptr<ImageBuffer> reference = renderer.RenderSceneToImage(scene.fixture.scene, state);
    ASSERT_NE(reference, nullptr);
    ViewRenderState final = state;
    final.renderMode = 2;
    final.clearColor = StateColor{0, 0, 0, 0};
    ImageBuffer gl(kWidth, kHeight, kPixelFloat);
    ASSERT_EQ(renderer.RenderWithOpenGL(gl, scene.fixture.scene, final), 0);
    const std::string name = GetParam().name;
    WritePng(OutputFolder() + "/agreement-" + name + "-software.png", Pixels(*reference), kWidth, kHeight);
    WritePng(OutputFolder() + "/agreement-" + name + "-gl.png", Pixels(gl), kWidth, kHeight);
    int32_t shadowed = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const FloatColor c = reference->GetPixel(x, y);
            shadowed += c.alpha > 0.5f && c.red < 0.05f && c.green < 0.05f && c.blue < 0.05f;
        }
    ASSERT_GT(shadowed, 400) << "the shadow should be in view";
    const Agreement agreement = Compare(*reference, gl);
    RecordProperty("iou", std::to_string(agreement.iou));
    RecordProperty("mean-difference", std::to_string(agreement.meanDifference));
    EXPECT_GE(agreement.iou, 0.98);
    EXPECT_LE(agreement.meanDifference, 0.02);
}

INSTANTIATE_TEST_SUITE_P(
    Materials, GLSoftwareAgreement,
    ::testing::Values(AgreementCase{"plain",
                                    [](MaterialX& cube) {
                                        cube.SetChannelMap(0, "", 0.0, false, true);
                                        cube.SetBaseColor(FloatColor{0.9f, 0.1f, 0.1f, 1.0f});
                                    }},
                      AgreementCase{"mapped", [](MaterialX&) {}},
                      AgreementCase{"reflective",
                                    [](MaterialX& cube) {
                                        cube.SetChannelMap(0, "", 0.0, false, true);
                                        cube.SetBaseColor(FloatColor{0.3f, 0.3f, 0.3f, 1.0f});
                                        cube.SetChannelMap(4, "quadrantsMap", 1.0, true, true);
                                    }},
                      // Red where the faces turn to the camera, blue where they turn away.
                      AgreementCase{"fresnel",
                                    [](MaterialX& cube) {
                                        cube.SetChannelMap(0, "", 0.0, false, true);
                                        cube.SetStyle(kStyleFresnel);
                                        cube.SetBaseColor(FloatColor{0.9f, 0.1f, 0.1f, 1.0f});
                                        cube.ColorChannel(false)->color = FloatColor{0.1f, 0.2f, 0.9f, 1.0f};
                                        cube.SpecularChannel(false)->brightness = 0.0;
                                        cube.SetFresnelStart(0.0);
                                        cube.SetFresnelEnd(1.0);
                                        cube.SetFresnelBlend(0.0);
                                    }}),
    [](const ::testing::TestParamInfo<AgreementCase>& info) { return std::string(info.param.name); });

// A Cartoon material draws its colour's ramp: every face of the cube takes one of the
// ramp's three tones by how it faces the scene's light side (with one light, +z: the top
// in the shadow tone, the front turned to it in the highlight), not lit shades; its
// colour channel is a
// 64-texel ramp whatever the material's texture size, and becomes a baked picture again
// when the style changes back.
TEST(GLMaterialTextures, CartoonMaterialDrawsItsRampTones) {
    MappedCubeScene scene;
    scene.mapped->SetChannelMap(0, "", 0.0, false, true);
    const FloatColor red{0.9f, 0.1f, 0.1f, 1.0f};
    scene.mapped->SetBaseColor(red);
    scene.mapped->SetStyle(kStyleCartoon);
    scene.mapped->SetShaderTextureSize(512, true);
    scene.mapped->SetShaderTextureSize(512, false);
    DravSceneRenderer renderer;
    ViewRenderState state = FinalStateWithoutShadows(scene);
    ImageBuffer image(kWidth, kHeight, kPixelFloat);
    ASSERT_EQ(renderer.RenderWithOpenGL(image, scene.fixture.scene, state), 0);
    WritePng(OutputFolder() + "/gl-cartoon-cube.png", Pixels(image), kWidth, kHeight);

    const MediaEntry* ramp = scene.mapped->GetChannelTexture(0);
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(ramp->Width(), 64);
    EXPECT_EQ(ramp->Height(), 1);

    float tones[64 * 3];
    CartoonToneRamp(red, 64, tones);
    const int32_t toneAt[3] = {0, 40, 63};  // shadow tone, the colour, highlight
    int32_t cube = 0, matched = 0, perTone[3] = {};
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const FloatColor c = image.GetPixel(x, y);
            if (c.alpha < 0.999f || c.red < c.green + 0.1f) continue;  // the grey ground
            ++cube;
            for (int k = 0; k < 3; ++k) {
                const float* t = tones + toneAt[k] * 3;
                if (std::fabs(c.red - t[0]) + std::fabs(c.green - t[1]) + std::fabs(c.blue - t[2]) < 0.03f) {
                    ++matched;
                    ++perTone[k];
                    break;
                }
            }
        }
    }
    ASSERT_GT(cube, 1000);
    EXPECT_GE(matched, cube * 97 / 100) << "of " << cube;
    EXPECT_GT(perTone[0], 100) << "the top in the shadow tone";
    EXPECT_GT(perTone[2], 100) << "the front in the highlight";

    const MaterialStack stack = Object::MakeSingleMaterialStack(*scene.mapped);
    scene.mapped->SetStyle(kStyleStandard);
    scene.mapped->SetChannelMap(0, "quadrantsMap", 0.0, true, true);
    PrepareChannelTexture(*stack.FirstItem(), 0, true);
    ASSERT_NE(scene.mapped->GetChannelTexture(0), nullptr);
    EXPECT_EQ(scene.mapped->GetChannelTexture(0)->Height(), 8) << "the ramp gave way to the baked picture";
}

// Without the program the reflection picture is added in a pass of its own onto the
// reflecting faces: the grey cube shows the picture's colours and is brighter than without
// the reflection, while the ground (no reflectivity) stays as it was.
TEST(GLMaterialTextures, FixedFunctionReflectionPassAddsThePicture) {
    MappedCubeScene scene;
    scene.mapped->SetChannelMap(0, "", 0.0, false, true);
    scene.mapped->SetBaseColor(FloatColor{0.3f, 0.3f, 0.3f, 1.0f});
    struct ProgramOff {
        ProgramOff() { GLSL().finalGLShaders = false; }
        ~ProgramOff() { GLSL().finalGLShaders = true; }
    } programOff;
    DravSceneRenderer renderer;
    ViewRenderState state = FinalStateWithoutShadows(scene);
    ImageBuffer plain(kWidth, kHeight, kPixelFloat);
    ASSERT_EQ(renderer.RenderWithOpenGL(plain, scene.fixture.scene, state), 0);
    scene.mapped->SetChannelMap(4, "quadrantsMap", 1.0, true, true);
    ImageBuffer reflecting(kWidth, kHeight, kPixelFloat);
    ASSERT_EQ(renderer.RenderWithOpenGL(reflecting, scene.fixture.scene, state), 0);
    WritePng(OutputFolder() + "/gl-fixed-reflection.png", Pixels(reflecting), kWidth, kHeight);
    WritePng(OutputFolder() + "/gl-fixed-no-reflection.png", Pixels(plain), kWidth, kHeight);

    int32_t cube = 0, coloured = 0, brighter = 0, groundChanged = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const FloatColor a = plain.GetPixel(x, y);
            const FloatColor b = reflecting.GetPixel(x, y);
            if (a.alpha < 0.999f) continue;
            // The plain cube is a darker grey than the lit ground.
            const bool onCube = a.red < 0.35f;
            if (!onCube) {
                groundChanged += std::fabs(a.red - b.red) + std::fabs(a.green - b.green) + std::fabs(a.blue - b.blue) > 0.01f;
                continue;
            }
            ++cube;
            coloured += std::max({b.red, b.green, b.blue}) - std::min({b.red, b.green, b.blue}) > 0.2f;
            brighter += b.red + b.green + b.blue > a.red + a.green + a.blue + 0.1f;
            EXPECT_NEAR(b.alpha, a.alpha, 1e-3) << "the pass leaves alpha alone";
        }
    }
    ASSERT_GT(cube, 1000);
    EXPECT_GT(coloured, cube * 8 / 10) << "of " << cube;
    EXPECT_GT(brighter, cube * 8 / 10) << "of " << cube;
    EXPECT_EQ(groundChanged, 0);
}

// The background picture lies under the OpenGL render as under the software one: where the
// scene leaves the frame empty it shows, opaque, the quadrants in their corners.
TEST(GLMaterialTextures, BackgroundPictureLiesUnderTheRender) {
    MappedCubeScene scene;
    scene.fixture.ground->SetOpacity(0.0);
    // A map of its own, apart from the one on the cube.
    auto* background = new ImageMap(scene.fixture.scene, "backgroundMap");  // the scene owns it
    background->SetImagePath(scene.dir.File("quadrants.png").c_str());
    DravSceneRenderer renderer;
    ViewRenderState state = FinalStateWithoutShadows(scene);
    state.useBackgroundMedia = true;
    state.backgroundImageMap.Assign(background->GetNameRef());
    ImageBuffer gl(kWidth, kHeight, kPixelFloat);
    ASSERT_EQ(renderer.RenderWithOpenGL(gl, scene.fixture.scene, state), 0);
    state.renderMode = 1;
    std::unique_ptr<ImageBuffer> software = renderer.RenderSceneToImage(scene.fixture.scene, state);
    ASSERT_NE(software, nullptr);
    WritePng(OutputFolder() + "/gl-background.png", Pixels(gl), kWidth, kHeight);
    WritePng(OutputFolder() + "/gl-background-software.png", Pixels(*software), kWidth, kHeight);
    const FloatColor corners[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
    const int32_t at[4][2] = {{2, 2}, {kWidth - 3, 2}, {2, kHeight - 3}, {kWidth - 3, kHeight - 3}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        for (const ImageBuffer* image : {&gl, software.get()}) {
            const FloatColor c = image->GetPixel(at[k][0], at[k][1]);
            EXPECT_NEAR(c.red, corners[k].red, 0.02);
            EXPECT_NEAR(c.green, corners[k].green, 0.02);
            EXPECT_NEAR(c.blue, corners[k].blue, 0.02);
            EXPECT_NEAR(c.alpha, 1.0, 0.02);
        }
    }
}

// An image map's texture bound as the views' background binds it: the picture's own
// texture, the missing-media picture for a file that cannot be read, and nothing (the
// binding left alone) without a map or a media cache.
TEST(GLMaterialTextures, ImageMapTextureBindsTheMapsPicture) {
    auto context = std::make_unique<GLRenderContext>();
    MakeSharedContextCurrent(nullptr);
    MappedCubeScene scene;
    auto* missing = new ImageMap(scene.fixture.scene, "missingMap");  // the scene owns it
    missing->SetImagePath(scene.dir.File("no-such-picture.png").c_str());
    auto* quadrants = scene.fixture.scene.FindImageMap("quadrantsMap");
    ASSERT_NE(quadrants, nullptr);
    auto bound = [] {
        GLint texture = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        return GLuint(texture);
    };

    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(BindImageMapTexture(nullptr), nullptr);
    EXPECT_EQ(bound(), 0u);

    MediaEntry* entry = BindImageMapTexture(quadrants);
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry, scene.cache.MissingMedia());
    EXPECT_NE(bound(), 0u);
    EXPECT_EQ(bound(), entry->GetTexture());
    // The texture holds the picture: four texels of each quadrant's colour.
    std::vector<float> texels(4 * 4 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
    const FloatColor colours[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
    for (const FloatColor& c : colours) {
        int matching = 0;
        for (size_t i = 0; i < texels.size(); i += 4) {
            matching += std::fabs(texels[i] - c.red) < 0.01f && std::fabs(texels[i + 1] - c.green) < 0.01f &&
                        std::fabs(texels[i + 2] - c.blue) < 0.01f;
        }
        EXPECT_EQ(matching, 4) << c.red << " " << c.green << " " << c.blue;
    }

    EXPECT_EQ(BindImageMapTexture(missing), scene.cache.MissingMedia());
    EXPECT_EQ(bound(), scene.cache.MissingMedia()->GetTexture());

    SetMediaCache(nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(BindImageMapTexture(quadrants), nullptr);
    EXPECT_EQ(bound(), 0u);
    SetMediaCache(&scene.cache);
    wglMakeCurrent(nullptr, nullptr);
}

// Each draw uses a build of the material program specialised for its uniforms: the pictures
// are the full program's to the bit, for every feature a build may leave out (shadows,
// Fresnel's second side, bump, specular and reflection channels, spot and other lights, the
// shadow catcher), in final renders with shadows and in multisampled drafts without.
struct SpecialisedCase {
    const char* name;
    bool final;
    void (*setUp)(MappedCubeScene& scene);
};

class GLSpecialisedPrograms : public ::testing::TestWithParam<SpecialisedCase> {};

TEST_P(GLSpecialisedPrograms, DrawWhatTheFullProgramDraws) {
    struct SpecialisedOff {
        SpecialisedOff() { GLSL().specializedPrograms = false; }
        ~SpecialisedOff() { GLSL().specializedPrograms = true; }
    };
    MappedCubeScene scene;
    GetParam().setUp(scene);
    DravSceneRenderer renderer;
    ViewRenderState state = scene.fixture.State(kWidth, kHeight, 2);
    if (!GetParam().final) {
        DravSceneRenderer::PrepareDraftRenderState(state, kWidth, kHeight, 1.0);
        state.antiAliasLevel = 3;
    }
    state.renderMode = 2;
    state.unpremultiplyResult = false;
    state.clearColor = StateColor{0, 0, 0, 0};
    ImageBuffer full(kWidth, kHeight, kPixelFloat);
    {
        SpecialisedOff off;
        ViewRenderState s = state;
        ASSERT_EQ(renderer.RenderWithOpenGL(full, scene.fixture.scene, s), 0);
    }
    ImageBuffer specialised(kWidth, kHeight, kPixelFloat);
    ASSERT_EQ(renderer.RenderWithOpenGL(specialised, scene.fixture.scene, state), 0);
    ASSERT_FALSE(GLSL().specialized.empty()) << "the draws went through specialised programs";
    // A specialised program that failed to build is kept as 0 and the full program draws in
    // its place, which would make the pictures agree without any specialised program.
    for (const auto& [defines, program] : GLSL().specialized)
        EXPECT_NE(program, 0u) << "a specialised program failed to build:\n" << defines;
    int32_t differing = 0;
    float largest = 0.0f;
    const size_t count = size_t(kWidth) * kHeight * 4u;
    for (size_t i = 0; i < count; ++i) {
        const float d = std::fabs(Pixels(full)[i] - Pixels(specialised)[i]);
        differing += d != 0.0f;
        largest = std::max(largest, d);
    }
    EXPECT_EQ(differing, 0) << "largest difference " << largest;
}

INSTANTIATE_TEST_SUITE_P(
    Features, GLSpecialisedPrograms,
    ::testing::Values(SpecialisedCase{"plain", true,
                                      [](MappedCubeScene& s) {
                                          s.mapped->SetChannelMap(0, "", 0.0, false, true);
                                          s.mapped->SetBaseColor(FloatColor{0.9f, 0.1f, 0.1f, 1.0f});
                                          s.mapped->SetSpecular(20.0, 0.8);
                                      }},
                      SpecialisedCase{"mapped", false, [](MappedCubeScene&) {}},
                      SpecialisedCase{"reflective", true,
                                      [](MappedCubeScene& s) {
                                          s.mapped->SetChannelMap(4, "quadrantsMap", 1.0, true, true);
                                      }},
                      SpecialisedCase{"bump_and_specular_maps", false,
                                      [](MappedCubeScene& s) {
                                          s.mapped->SetSpecular(20.0, 0.8);
                                          s.mapped->SetShaderTextureSize(16, true);
                                          s.mapped->SetChannelMap(1, "quadrantsMap", 1.0, true, true);
                                          s.mapped->SetChannelMap(2, "quadrantsMap", 1.0, true, true);
                                      }},
                      SpecialisedCase{"fresnel", true,
                                      [](MappedCubeScene& s) {
                                          s.mapped->SetStyle(kStyleFresnel);
                                          s.mapped->ColorChannel(false)->color = FloatColor{0.1f, 0.2f, 0.9f, 1.0f};
                                          s.mapped->SetFresnelStart(0.0);
                                          s.mapped->SetFresnelEnd(1.0);
                                      }},
                      SpecialisedCase{"spot_light", false,
                                      [](MappedCubeScene& s) {
                                          s.fixture.light->SetType(LightType::Spot);
                                          s.fixture.light->SetSpotAngles(10.0, 25.0);
                                      }},
                      SpecialisedCase{"shadow_catcher", true,
                                      [](MappedCubeScene& s) { s.mapped->SetStyle(kStyleShadowCatcher); }}),
    [](const ::testing::TestParamInfo<SpecialisedCase>& info) { return std::string(info.param.name); });
