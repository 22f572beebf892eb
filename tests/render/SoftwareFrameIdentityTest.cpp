// Recorded hashes of whole software-rendered frames: the text "Tolbrane renders 3D." of the
// default style over a floor, shaded through its materials, under several shadow and
// material set-ups. Speed work on the rasteriser, the fragment lists, the shading and the
// shadow passes and lookups must give the same float image, bit for bit; a changed hash
// means a changed picture (look at the PNG the row writes before recording a new value).
// The hashes were recorded from the renderer before that work began, and again when the
// shadow lookups began to give a receiver the slack of its own slope (curved surfaces the
// light grazes no longer shadow themselves in stripes), and when wholly covered pixels began
// to be written with an alpha of exactly 1 (level 3's nine sample weights added up to
// 1.0000001 or 0.99999994), and when a receiver a hair behind its own texel's first surface
// but in front of the midpoint behind it began to keep its plane's slack (dark specks along
// the curved walls the light grazes), and when the front and back faces stopped leaving
// pieces without area where outline points lie nearly in line (the "b" and "d" are cut
// apart differently: the 8-bit pictures are the same but for a few pixels on those letters
// in the bumped, gridded and occluded rows; the full-size frame's hash was recorded again
// for that change later, when it was next run), and when the bevel's rings began to pull a
// gathered run of points back as a shrunk copy of its stretch of the outline instead of as
// one point (the inner corner of the "r" between stem and arm: seven pixels of the 8-bit
// level 1 frame differ, on that corner's bevel), and when the pieces of the front and back
// without area in a row along one line all went into their neighbour, each neighbour
// starting off that line (the stems of the "b" and "d" are cut apart differently: the 8-bit
// pictures are the same but for a few pixels on those stems in the bumped, gridded, faded
// and occluded rows; the full-size frame's 8-bit picture is the same), and when the test whether a receiver lies
// behind the first surface of its own texel began to carry its plane to the texel's centre
// towards the light only (a steep plane carried from near a texel's corner ran behind the
// curved wall it lies on: lone dark pixels where the light grazes the walls and bevels gave
// way, 431 pixels of the 8-bit full-size frame by up to 17 of 255, 132 of the 720p one by up
// to 41; the bumped floor's many specks move about), and when a receiver behind its
// texel's first surface by up to a texel's width, no longer half of it, began to keep its
// plane's slack (dark dots on the curved walls at a grazing light, where a facet's crease
// parts from the plane by more than half a texel's width: 70 pixels of the 8-bit full-size
// frame grow lighter by up to 12 of 255, four darker by a step or two), and when a receiver
// of a directional light behind the first surfaces of the four texels around its point
// began to count as in shadow whatever its plane says at its texel's centre (a round foot
// edge-on to a light under the floor caught a line of it: of the recorded frames at most
// four pixels of the 8-bit pictures differ, by one or two of 255; the spot lights' are the
// same). The full-size
// benchmark frames are a disabled case (minutes under the sanitizers), run by hand in a
// release build.

#include "RenderTestSupport.h"

#include "render/DravSceneRenderer.h"
#include "render/SoftwareRenderer.h"

#include "app/DefaultScene.h"
#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "managers/DravObjectManager.h"
#include "materials/MaterialStack.h"
#include "materials/MaterialX.h"
#include "objects/ObjectP.h"
#include "objects/Profile.h"
#include "scene/CameraX.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace rendertest;

namespace {

/// A spot light made of one of the rig's directional lights: its eye lies at `eye` times
/// the text's width from the text's centre, which it looks at.
struct SpotSetUp {
    int32_t light;
    double inner;
    double outer;
    Point3 eye;
};

enum class Surface {
    /// The default material as the scene makes it.
    Plain,
    /// A noise bump on the default material: tangents and corner normals bend.
    Bumped,
    /// A grid reflection on the default material: it reads the pixel's corner points and
    /// normals.
    Mirroring,
    /// A grid colour on the default material, mapped cubically: it reads the object-space
    /// point and normal.
    CubicGrid,
    /// The default material drawn in the cartoon style: white highlights, toned shadows.
    Cartoon,
    /// The default material in the fresnel style, blending to an orange second colour
    /// by the angle of view.
    Fresnel,
    /// The default material as a shadow catcher: only the shadows' darkness shows.
    ShadowCatcher,
    /// Every other object shaded by a second, orange material: faces of the two materials
    /// follow one another along the rows.
    TwoMaterials,
};

struct FrameCase {
    const char* name;
    int32_t width;
    int32_t height;
    int32_t level;
    /// Shadow-casting directional lights of the default rig, in its order.
    int32_t shadowLights;
    /// 0 keeps the rig's softness.
    int32_t softness;
    int32_t mapSize;
    const SpotSetUp* spot;
    /// Every third object at half opacity.
    bool fadedObjects;
    bool transparentShadows;
    bool rayTraced;
    Surface surface;
    uint64_t hash;
    /// The view's occlusion mode (1 none, 2 per-vertex).
    int32_t occlusionMode = 1;
};

/// The frame benchmark's scene: the default style's letters with their bevel, a floor under
/// them and the default lights, seen from the front, above and to the left.
struct LetterFloorScene {
    explicit LetterFloorScene(const FrameCase& c) {
        ShadowSettings() = LightShadowSettings{};
        ShadowSettings().renderShadows = true;
        ShadowSettings().rayTraceShadows = c.rayTraced;
        ShadowSettings().shadowsHaveTransparency = c.transparentShadows;
        scene = NewDefaultScene("identity", true);
        manager.SetScene(scene.get());
        Object* text = manager.MakeTextObjects("Tolbrane renders 3D.", "DejaVu Sans", 72.0);
        if (text == nullptr) return;
        const BoundingBox box = text->DrawnTreeBounds(DAGNode::kModeRender, false);
        ObjectP* floor = CreateFloorPrimitive(*scene, "Floor", 3000, 3000, 0);
        floor->GetLocalTransform().SetTranslate({0, box.minY - 0.5, 0});
        const Point3 centre{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, 0};
        const double span = box.maxX - box.minX;
        std::vector<LightX*> directional;
        for (int32_t i = 0; i < scene->LightCount(); ++i) {
            LightX* light = scene->GetLight(i)->AsLightX();
            if (light == nullptr || light->GetLightType() != LightType::Directional || !light->IsVisibleWithParents())
                continue;
            light->SetCastsShadow(static_cast<int32_t>(directional.size()) < c.shadowLights);
            if (c.softness > 0) light->SetShadowSoftness(c.softness);
            directional.push_back(light);
        }
        if (c.spot != nullptr) {
            if (c.spot->light >= static_cast<int32_t>(directional.size())) return;
            LightX* spot = directional[static_cast<size_t>(c.spot->light)];
            spot->SetType(LightType::Spot);
            spot->SetSpotAngles(c.spot->inner, c.spot->outer);
            spot->SetMode(CameraMode::LookAt);
            spot->SetTarget(centre);
            spot->SetEye(centre + c.spot->eye * span);
        }
        if (c.fadedObjects) {
            for (int32_t i = 0; i < scene->ObjectCount(); i += 3) scene->GetObject(i)->SetOpacity(0.5);
        }
        auto* material = scene->FindMaterial<MaterialX>("defaultMtl");
        if (material == nullptr) return;
        if (c.surface == Surface::Bumped) {
            material->SetBumpAmount(0.5);
            material->BumpChannel(true)->NoiseBlock();
        } else if (c.surface == Surface::Mirroring) {
            material->SetReflectivityAmount(0.6);
            material->ReflectivityChannel(true)->GridBlock();
        } else if (c.surface == Surface::Cartoon) {
            material->SetStyle(kStyleCartoon);
        } else if (c.surface == Surface::Fresnel) {
            material->SetStyle(kStyleFresnel);
            material->ColorChannel(false)->color = FloatColor{1.0f, 0.5f, 0.1f, 1.0f};
        } else if (c.surface == Surface::ShadowCatcher) {
            material->SetStyle(kStyleShadowCatcher);
        } else if (c.surface == Surface::TwoMaterials) {
            auto* second = new MaterialX(*scene, "second");  // the scene owns it
            second->SetBaseColor(FloatColor{1.0f, 0.5f, 0.1f, 1.0f});
            for (int32_t i = 1; i < scene->ObjectCount(); i += 2) {
                MaterialStackArray* stacks = scene->GetObject(i)->AppliedMaterialStacks(true);
                for (int32_t s = 0; stacks != nullptr && s < stacks->Count(); ++s) {
                    MaterialStackItem* item = (*stacks)[s].FirstItem();
                    if (item != nullptr) item->SetMaterial(second->GetNameRef());
                }
            }
        } else if (c.surface == Surface::CubicGrid) {
            material->ColorChannel(true)->GridBlock();
            for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
                MaterialStackArray* stacks = scene->GetObject(i)->AppliedMaterialStacks(true);
                for (int32_t s = 0; stacks != nullptr && s < stacks->Count(); ++s) {
                    MaterialStackItem* item = (*stacks)[s].FirstItem();
                    if (item != nullptr) item->mappingStyle = kMappingCubic;
                }
            }
        }
        CameraX* camera = scene->FindCamera("dflt_cam");
        camera->SetMode(CameraMode::LookAt);
        camera->SetTarget(centre);
        camera->SetEye(centre + Point3{-0.25 * span, 0.5 * span, 1.15 * span});
        ready = true;
    }
    ~LetterFloorScene() {
        manager.SetScene(nullptr);
        ShadowSettings() = LightShadowSettings{};
    }

    std::unique_ptr<SceneX> scene;
    DravObjectManager manager;
    bool ready = false;
};

// The final render view of the case.
ViewRenderState ViewOf(const FrameCase& c) {
    ViewRenderState view;
    view.isFinal = true;
    view.viewportWidth = view.outputWidth = c.width;
    view.viewportHeight = view.outputHeight = c.height;
    view.fitFrameAspect = true;
    view.antiAliasLevel = c.level;
    view.renderShadows = true;
    view.rayTraceShadows = c.rayTraced;
    view.shadowMapSize = c.mapSize;
    view.occlusionMode = c.occlusionMode;
    return view;
}

// Renders the case through the material shading, writes it as PNG and checks its hash.
void CheckFrame(const FrameCase& c) {
    SCOPED_TRACE(c.name);
    LetterFloorScene letters(c);
    ASSERT_TRUE(letters.ready);
    DravSceneRenderer renderer;
    const ViewRenderState view = ViewOf(c);
    TestImage image(c.width, c.height);
    RenderTarget target = image.Target();
    ASSERT_EQ(SoftwareRenderScene(target, *letters.scene, view, renderer.Shader(), nullptr), 0);
    tolbtest::ByteHash hash;
    hash.AddBytes(image.pixels.data(), image.pixels.size() * sizeof(float));
    std::string file = c.name;
    for (char& ch : file) ch = ch == ' ' ? '-' : ch;
    EXPECT_TRUE(WritePng(OutputFolder() + "/identity-" + file + ".png", image.pixels.data(), c.width, c.height));
    char text[32];
    std::snprintf(text, sizeof text, "0x%016" PRIx64, hash.Value());
    EXPECT_EQ(hash.Value(), c.hash) << "hash " << text;
}

const SpotSetUp kHighSpot{1, 20.0, 30.0, {0.3, 1.2, 0.8}};
const SpotSetUp kLeftSpot{0, 20.0, 40.0, {-0.3, 0.9, 0.6}};

constexpr Surface kPlain = Surface::Plain;

// clang-format off
const FrameCase kFrames[] = {
    // name                       w     h    lvl lights soft map   spot        faded  transp rays   surface
    {"benchmark 720p level 1",    1280, 720, 1,  2,     0,   1024, nullptr,    false, false, false, kPlain, 0x538ba788a6b52e5aull},
    {"benchmark 540p level 3",    960,  540, 3,  2,     0,   1024, nullptr,    false, false, false, kPlain, 0xc3403bdb65a7645cull},
    {"level 3",                   320,  180, 3,  2,     0,   1024, nullptr,    false, false, false, kPlain, 0x745d066d2e2d3bcdull},
    {"level 1",                   480,  270, 1,  2,     0,   1024, nullptr,    false, false, false, kPlain, 0x63beafaf9432e229ull},
    {"hard shadows",              480,  270, 3,  2,     1,   1024, nullptr,    false, false, false, kPlain, 0x2cfff0d1c49d8117ull},
    {"hard shadows level 2",      320,  180, 2,  2,     1,   1024, nullptr,    false, false, false, kPlain, 0xe46a7e5168913a60ull},
    {"softness 12",               480,  270, 3,  2,     12,  1024, nullptr,    false, false, false, kPlain, 0x3e4790616ce8d5f2ull},
    {"softness 12 level 2",       320,  180, 2,  2,     12,  1024, nullptr,    false, false, false, kPlain, 0xeac0625337db2635ull},
    {"three shadow lights",       480,  270, 3,  3,     0,   1024, nullptr,    false, false, false, kPlain, 0x8184a8b080fa900eull},
    {"three shadow lights level 2", 320, 180, 2, 3,     0,   1024, nullptr,    false, false, false, kPlain, 0x29afb900677a1b83ull},
    {"high spot light",           480,  270, 3,  2,     0,   1024, &kHighSpot, false, false, false, kPlain, 0xaceeb664c67de6ebull},
    {"left spot light",           320,  180, 2,  2,     0,   1024, &kLeftSpot, false, false, false, kPlain, 0x34607eba2dd09d4full},
    {"faded letters and transparent shadows", 480, 270, 3, 2, 0, 1024, nullptr, true, true,  false, kPlain, 0xde025a81467b51e1ull},
    {"transparent shadows",       320,  180, 2,  2,     0,   1024, nullptr,    false, true,  false, kPlain, 0x080484c94c91d228ull},
    {"2048 shadow map",           480,  270, 2,  2,     0,   2048, nullptr,    false, false, false, kPlain, 0x15c9efe74e8c5584ull},
    {"2048 shadow map small",     320,  180, 2,  2,     0,   2048, nullptr,    false, false, false, kPlain, 0x8415077fa88ee3e5ull},
    {"ray-traced shadows",        240,  135, 1,  2,     0,   1024, nullptr,    false, false, true,  kPlain, 0x79d725036cd7e477ull},
    {"ray-traced shadows larger", 320,  180, 1,  2,     0,   1024, nullptr,    false, false, true,  kPlain, 0xb563cef06d49e611ull},
    {"bumped letters",            320,  180, 2,  2,     0,   1024, nullptr,    false, false, false, Surface::Bumped,    0x277378494d301bd4ull},
    {"mirroring letters",         320,  180, 2,  2,     0,   1024, nullptr,    false, false, false, Surface::Mirroring, 0xf034e0666bc0b234ull},
    {"cubic grid letters",        320,  180, 2,  2,     0,   1024, nullptr,    false, false, false, Surface::CubicGrid, 0x27486f36252850fcull},
    {"cartoon letters",           320,  180, 2,  2,     0,   1024, nullptr,    false, false, false, Surface::Cartoon,   0x4a8c1de65b918cb1ull},
    {"fresnel letters",           320,  180, 2,  2,     0,   1024, nullptr,    false, false, false, Surface::Fresnel,   0x4d57ae785d68d440ull},
    {"shadow catcher",            320,  180, 2,  2,     0,   1024, nullptr,    false, false, false, Surface::ShadowCatcher, 0x0f601fb45c8ef710ull},
    {"two materials, faded letters", 320, 180, 1, 2,     0,   1024, nullptr,    true,  false, false, Surface::TwoMaterials, 0x33cdd0f1aa231424ull},
    // The occlusion rays turn a fixed hemisphere of directions onto each vertex normal; the
    // turn keeps products rounded to single precision, which an optimiser must not drop.
    {"vertex occlusion",          320,  180, 2,  2,     0,   1024, nullptr,    false, false, false, kPlain, 0xe59a615e0dd178c5ull, 2},
};
const FrameCase kFullSizeFrames[] = {
    {"benchmark 1080p level 3",   1920, 1080, 3, 2,     0,   1024, nullptr,    false, false, false, kPlain, 0xec3606e52cad9574ull},
};
// clang-format on

TEST(SoftwareFrameIdentity, FramesMatchTheirRecordedHashes) {
    for (const FrameCase& c : kFrames) CheckFrame(c);
}

// A renderer keeps what it works out for a frame's lights only for that frame: rendering
// again after the lights changed gives the frame a fresh renderer gives.
TEST(SoftwareFrameIdentity, AReusedRendererSeesChangedLights) {
    const FrameCase c{"reused renderer", 240, 135, 1, 2, 0, 1024, nullptr, false, false, false, kPlain, 0};
    LetterFloorScene letters(c);
    ASSERT_TRUE(letters.ready);
    const ViewRenderState view = ViewOf(c);
    auto render = [&](DravSceneRenderer& renderer) {
        TestImage image(c.width, c.height);
        RenderTarget target = image.Target();
        EXPECT_EQ(SoftwareRenderScene(target, *letters.scene, view, renderer.Shader(), nullptr), 0);
        return image.pixels;
    };
    DravSceneRenderer reused;
    const std::vector<float> before = render(reused);
    // The last visible directional light becomes a dimmer point light above the text: it
    // leaves its lane, and the lights' order and number stay.
    LightX* changed = nullptr;
    for (int32_t i = 0; i < letters.scene->LightCount(); ++i) {
        LightX* light = letters.scene->GetLight(i)->AsLightX();
        if (light != nullptr && light->GetLightType() == LightType::Directional && light->IsVisibleWithParents())
            changed = light;
    }
    ASSERT_NE(changed, nullptr);
    changed->SetType(LightType::Point);
    changed->SetIntensity(0.5);
    const std::vector<float> after = render(reused);
    DravSceneRenderer fresh;
    const std::vector<float> expected = render(fresh);
    EXPECT_NE(before, expected) << "the change shows";
    EXPECT_EQ(std::memcmp(after.data(), expected.data(), after.size() * sizeof(float)), 0);
}

// A frame places each shaded triangle's corners in world space as it shades them: no
// object keeps a world copy of its mesh, and texture gradients are made only for objects
// whose materials bend normals with them. It reads the render level's shading ports only:
// the other levels' display, world and interpolation ports, and every port of the flat
// editing level (the letter's, its style's and its outline's), which each of a long
// text's letters would carry, are never made.
TEST(SoftwareFrameIdentity, AFrameKeepsNoWorldCopiesOfTheMeshes) {
    struct Case {
        Surface surface;
        bool gradients;
    };
    struct Port {
        const char* name;
        bool madeForLetters;
    };
    const Port ports[] = {
        {"RenderElementInterp", true},     {"RenderWorldVertex", true},
        {"RenderWorldNormal", true},       {"RenderDisplayGeometry", false},
        {"PreviewElementInterp", false},   {"PreviewWorldVertex", false},
        {"PreviewWorldNormal", false},     {"PreviewDisplayGeometry", false},
        {"Preview2DElementInterp", false}, {"Preview2DWorldVertex", false},
        {"Preview2DWorldNormal", false},   {"Preview2DDisplayGeometry", false},
        {"Preview2DFace", false},          {"Preview2DFrontBackGeometry", false},
        {"Preview2DGeometry", false},      {"Preview2DDynGeometry", false},
        {"Preview2DBounds", false},        {"Preview2DGradients", false},
        {"RenderGeometry", true},          {"PreviewBounds", true},
    };
    // The letter's style and outline, by the names its flat level would read them.
    const Port stylePorts[] = {{"Preview2DFlattenedPerimeterProfile", false},
                               {"Preview2DFlattenedHoleProfile", false},
                               {"RenderFlattenedPerimeterProfile", true}};
    const Port outlinePorts[] = {{"Preview2DFlattenedProfile", false},
                                 {"Preview2DBounds", false},
                                 {"PreviewBounds", false},
                                 {"RenderBounds", false},
                                 {"RenderFlattenedProfile", true}};
    for (const Case& row : {Case{kPlain, false}, Case{Surface::Bumped, true}}) {
        const FrameCase c{"world copies", 240, 135, 1, 2, 0, 1024, nullptr, false, false, false, row.surface, 0};
        SCOPED_TRACE(row.gradients ? "bumped" : "plain");
        LetterFloorScene letters(c);
        ASSERT_TRUE(letters.ready);
        DravSceneRenderer renderer;
        TestImage image(c.width, c.height);
        RenderTarget target = image.Target();
        ASSERT_EQ(SoftwareRenderScene(target, *letters.scene, ViewOf(c), renderer.Shader(), nullptr), 0);
        ASSERT_GT(letters.scene->ObjectCount(), 1);
        int32_t letterCount = 0;
        for (int32_t i = 0; i < letters.scene->ObjectCount(); ++i) {
            Object& object = *letters.scene->GetObject(i);
            SCOPED_TRACE(object.GetName());
            if (IsTextCharObject(&object) && !object.IsBlankTextCharacter()) {
                ++letterCount;
                for (const Port& port : ports)
                    EXPECT_EQ(object.FindEnteredPort(port.name) != nullptr, port.madeForLetters) << port.name;
                auto& letter = static_cast<ObjectX&>(object);
                ASSERT_NE(letter.Style(), nullptr);
                ASSERT_NE(letter.FaceProfile(), nullptr);
                for (const Port& port : stylePorts)
                    EXPECT_EQ(letter.Style()->FindEnteredPort(port.name) != nullptr, port.madeForLetters)
                        << port.name;
                for (const Port& port : outlinePorts)
                    EXPECT_EQ(letter.FaceProfile()->FindEnteredPort(port.name) != nullptr,
                              port.madeForLetters)
                        << port.name;
                // Asked for by name, a port not made yet is made then, under its name.
                OutputPort* asked = object.FindNamedPort("PreviewWorldNormal");
                ASSERT_NE(asked, nullptr);
                EXPECT_EQ(asked, &object.WorldNormalPortFor(DAGNode::kModePreview));
                EXPECT_EQ(object.FindEnteredPort("PreviewWorldNormal"), asked);
                // So is the flat level, which then builds the letter's flat mesh.
                OutputPort* flat = object.FindNamedPort("Preview2DBounds");
                ASSERT_NE(flat, nullptr);
                EXPECT_EQ(flat, &object.BoundsPortFor(DAGNode::kModePreview2D));
                const PackedObjDB* flatMesh = object.MeshForMode(DAGNode::kModePreview2D);
                ASSERT_NE(flatMesh, nullptr);
                EXPECT_GT(flatMesh->FaceCount(), 0);
                EXPECT_NE(letter.GeometryPortFor(DAGNode::kModePreview2D).Stamp(), 0u);
                EXPECT_NE(letter.FaceProfile()->FindEnteredPort("Preview2DFlattenedProfile"), nullptr);
            }
            EXPECT_TRUE(object.WorldVertexPortFor(DAGNode::kModeRender).points.IsEmpty());
            EXPECT_TRUE(object.WorldNormalPortFor(DAGNode::kModeRender).normals.IsEmpty());
            // The text block groups the letters and draws nothing itself.
            const bool drawn = object.IsDrawable() && !IsNullObject(&object);
            EXPECT_EQ(!object.GradientsPortFor(DAGNode::kModeRender).gradients.u.IsEmpty(), drawn && row.gradients);
        }
        EXPECT_GT(letterCount, 1);
    }
}

TEST(SoftwareFrameIdentity, DISABLED_FullSizeBenchmarkFrameMatchesItsRecordedHash) {
    for (const FrameCase& c : kFullSizeFrames) CheckFrame(c);
}

}  // namespace
