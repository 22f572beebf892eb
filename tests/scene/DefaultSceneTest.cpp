/*
 * Checks the default scene, the three preview scenes, the camera and lens presets, the light rigs
 * and the copies taken from the built-in object and bevel library. Expected values sit in tables:
 * a test builds or disturbs a scene, calls the function under test, then walks the table and
 * compares the values it reads back. The light rig table is shared by several tests, so a change
 * to one of its rows reaches the full rig, the short rig and the reset checks together. The
 * built-in library is state that outlives a single test, so the fixture frees it after each one;
 * the library tests also look at the state before the build. The last tests write a scene as text,
 * read it back, and check when a focal length counts as set apart from its lens preset.
 */
#include "app/DefaultScene.h"

#include "scene/BuiltinBevelScene.h"
#include "scene/CameraX.h"
#include "scene/Group.h"
#include "scene/LightX.h"
#include "scene/MemberRegistry.h"
#include "scene/SceneX.h"

#include "materials/MaterialChannel.h"
#include "materials/MaterialX.h"
#include "materials/ShaderBlock.h"
#include "materials/ShaderGrid.h"
#include "mesh/PackedObjDB.h"
#include "objects/ObjectP.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Compares the three components separately, so a failure names the axis that is off. The default
// tolerance suits values set directly; values that have passed through scene text need a wider
// one, as the arrow test passes.
void ExpectPoint(const Point3& actual, const Point3& expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Returns a std::string, so that EXPECT_EQ against a table's const char* compares the characters
// and not two pointers.
std::string LensTypeOf(const Camera& camera) {
    char text[Camera::kLensTypeSize];
    camera.GetLensType(text);
    return text;
}

/// The values a camera takes from a view preset and a lens preset.
struct CameraRow {
    const char* name;
    Point3 eye;
    // Expected exactly as stored, not worked out from the eye: the point (300, 500, 500) lies
    // about 768.11 from the origin, while its row expects 768. Changing an eye therefore does not
    // tell what the distance should be.
    double distance;
    double tumbleLeftRight;
    // Degrees, negative when the eye is above the target: the camera at y = 500 has -90 and the
    // one at y = -500 has 90.
    double tumbleUpDown;
    CameraProjection projection;
    const char* lensType;
    double aperture;
    double lens;  ///< 0: not checked (the orthographic preset leaves it)
};

/// The values of one light.
struct LightRowExpect {
    const char* name;
    LightType type;
    float r, g, b;
    double intensity;
    // False for the ambient row, whose rotate value is then an unused placeholder.
    bool checkRotate;
    Point3 rotate;
    bool visible;
};

// Row order is part of the check, because row i is compared with the scene's light i. The first
// three rows also serve as the short rig, so a row inserted among them changes what the short rig
// must hold. The last three rows differ only in name and are expected to be hidden.
const LightRowExpect kFullRig[] = {
    {"Ambient", LightType::Ambient, 0.099992f, 0.099992f, 0.099992f, 1.0, false, {}, true},
    {"Light 1", LightType::Directional, 1.0f, 1.0f, 1.0f, 1.0, true, {-38.1, -42.2, 0}, true},
    {"Light 2", LightType::Directional, 1.0f, 0.87f, 0.698f, 0.8, true, {48.38, 94.154, 0}, true},
    {"Light 3", LightType::Directional, 1.0f, 0.71f, 0.63f, 0.3, true, {10.588, -170, 0}, true},
    {"Light 4", LightType::Directional, 0.39215f, 0.333f, 0.25882f, 0.8, true, {0, 180, 0}, false},
    {"Light 5", LightType::Directional, 0.39215f, 0.333f, 0.25882f, 0.8, true, {0, 180, 0}, false},
    {"Light 6", LightType::Directional, 0.39215f, 0.333f, 0.25882f, 0.8, true, {0, 180, 0}, false},
};

void ExpectLight(LightX* light, const LightRowExpect& row) {
    SCOPED_TRACE(row.name);
    // Callers pass the result of a dynamic_cast, so a light of another class arrives here as null.
    // The assertion leaves only this helper; the caller's loop goes on to the next light, and the
    // trace names the row that failed.
    ASSERT_NE(light, nullptr);
    EXPECT_STREQ(light->GetName(), row.name);
    EXPECT_EQ(light->GetLightType(), row.type);
    EXPECT_EQ(light->GetFalloff(), LightFalloff::None);
    // Colours are single precision: compared exactly against the same float literals.
    EXPECT_EQ(light->GetColor().red, row.r);
    EXPECT_EQ(light->GetColor().green, row.g);
    EXPECT_EQ(light->GetColor().blue, row.b);
    // The rows hold no alpha, since 1 is expected for each light, the preview pair included.
    EXPECT_EQ(light->GetColor().alpha, 1.0f);
    EXPECT_DOUBLE_EQ(light->GetIntensity(), row.intensity);
    if (row.checkRotate) ExpectPoint(light->GetLocalTransform().GetRotate(), row.rotate);
    EXPECT_EQ(light->IsVisible(false), row.visible);
}

class DefaultSceneTest : public testing::Test {
protected:
    // Also runs when a test ends early through a fatal assertion or a skip. Without it a test that
    // built the library would leave it filled, and the lookups expected to find nothing before the
    // build would fail, depending on test order.
    void TearDown() override { BuiltinBevelScene::Free(); }
};

}  // namespace

TEST_F(DefaultSceneTest, NewSceneHoldsTheDefaultCameras) {
    std::unique_ptr<SceneX> scene = NewDefaultScene("Start", false);
    ASSERT_NE(scene, nullptr);
    EXPECT_STREQ(scene->GetSceneName(), "Start");
    // Listed in the order of the scene's cameras from index 1 on; the main camera at index 0 is
    // checked separately because it is set by field of view. The leading bar belongs to the name
    // and is compared with it.
    const CameraRow rows[] = {
        {"profile_cam", {0, 0, 500}, 500, 0, 0, CameraProjection::Orthographic, "0", 200, 0},
        {"lighting_cam", {0, 0, 9}, 9, 0, 0, CameraProjection::Perspective, "4", 35, 85},
        {"|CamAlt1", {300, 500, 500}, 768, 30, -20, CameraProjection::Perspective, "3", 35, 50},
        {"|CamAlt2", {-300, 500, 500}, 768, -30, -20, CameraProjection::Perspective, "3", 35, 50},
        {"|CamFront", {0, 0, 500}, 500, 0, 0, CameraProjection::Orthographic, "0", 200, 0},
        {"|CamBack", {0, 0, -500}, 500, 180, 0, CameraProjection::Orthographic, "0", 200, 0},
        {"|CamLeft", {500, 0, 0}, 500, 90, 0, CameraProjection::Orthographic, "0", 200, 0},
        {"|CamRight", {-500, 0, 0}, 500, -90, 0, CameraProjection::Orthographic, "0", 200, 0},
        {"|CamTop", {0, 500, 0}, 500, 0, -90, CameraProjection::Orthographic, "0", 200, 0},
        {"|CamBottom", {0, -500, 0}, 500, 0, 90, CameraProjection::Orthographic, "0", 200, 0},
    };
    // The main camera plus the ten rows. It is fatal, so the loop below does not ask for cameras
    // past the end.
    ASSERT_EQ(scene->CameraCount(), 11);

    CameraX* main = scene->GetCamera(0);
    ASSERT_NE(main, nullptr);
    EXPECT_STREQ(main->GetName(), "dflt_cam");
    ExpectPoint(main->GetEye(), {300, 200, 300});
    ExpectPoint(main->GetTarget(), {0, 0, 0});
    // The qualified call picks the base class's version of the function, so this checks that the
    // node's own translation agrees with the eye.
    ExpectPoint(main->DAGNode::GetLocalTransform().GetTranslate(), {300, 200, 300});
    EXPECT_EQ(main->GetProjection(), CameraProjection::Perspective);
    EXPECT_NEAR(main->GetFieldOfView(), 50.0, 1e-9);
    EXPECT_DOUBLE_EQ(main->GetClipNear(), 0.1);
    EXPECT_DOUBLE_EQ(main->GetClipFar(), 30000.0);
    EXPECT_DOUBLE_EQ(main->GetRoll(), 0.0);

    // Row i describes camera i + 1, so row 0 is compared with the second camera and row 9 with the
    // last.
    for (int32_t i = 0; i < int32_t(std::size(rows)); ++i) {
        const CameraRow& row = rows[i];
        SCOPED_TRACE(row.name);
        CameraX* camera = scene->GetCamera(i + 1);
        ASSERT_NE(camera, nullptr);
        EXPECT_STREQ(camera->GetName(), row.name);
        ExpectPoint(camera->GetEye(), row.eye);
        ExpectPoint(camera->GetTarget(), {0, 0, 0});
        EXPECT_DOUBLE_EQ(camera->GetDistance(), row.distance);
        EXPECT_DOUBLE_EQ(camera->GetTumbleLeftRight(), row.tumbleLeftRight);
        EXPECT_DOUBLE_EQ(camera->GetTumbleUpDown(), row.tumbleUpDown);
        EXPECT_DOUBLE_EQ(camera->GetRoll(), 0.0);
        EXPECT_EQ(camera->GetProjection(), row.projection);
        EXPECT_EQ(LensTypeOf(*camera), row.lensType);
        EXPECT_DOUBLE_EQ(camera->GetAperture(), row.aperture);
        if (row.lens > 0) {
            EXPECT_DOUBLE_EQ(camera->GetLens(), row.lens);
        }
    }
}

TEST_F(DefaultSceneTest, NewSceneHoldsTheFullLightRigAndNothingElse) {
    // The flag is true here and false in the camera test. Even with it set, the new scene must
    // hold no objects or groups.
    std::unique_ptr<SceneX> scene = NewDefaultScene("Start", true);
    ASSERT_EQ(scene->LightCount(), 7);
    for (int32_t i = 0; i < 7; ++i) ExpectLight(dynamic_cast<LightX*>(scene->GetLight(i)), kFullRig[i]);
    EXPECT_EQ(scene->ObjectCount(), 0);
    EXPECT_EQ(scene->GroupCount(), 0);
}

TEST_F(DefaultSceneTest, ViewPresetsAimTheCamera) {
    struct Case {
        int32_t preset;
        Point3 eye;
        double distance;
        double tumbleLeftRight;
        double tumbleUpDown;
    };
    // Covers the valid presets 0 to 10. Opposite views mirror each other: 1 and 2 on x, 3 and 9 on
    // y, 0 and 8 on z.
    const Case cases[] = {
        {0, {0, 0, 500}, 500, 0, 0},
        {1, {500, 0, 0}, 500, 90, 0},
        {2, {-500, 0, 0}, 500, -90, 0},
        {3, {0, 500, 0}, 500, 0, -90},
        {4, {300, 500, 500}, 768, 30, -20},
        {5, {300, -500, 500}, 768, 30, 20},
        {6, {-300, 500, 500}, 768, -30, -20},
        {7, {-300, -500, 500}, 768, -30, 20},
        {8, {0, 0, -500}, 500, 180, 0},
        {9, {0, -500, 0}, 500, 0, 90},
        {10, {0, 0, 9}, 9, 0, 0},
    };
    SceneX scene;
    auto* camera = new CameraX(scene, "cam");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        // One camera goes through all the cases, so the target and roll are spoiled before each
        // preset. The zeros expected below then prove that the preset resets both, and are not
        // just left over from the case before.
        camera->SetTarget({5, 6, 7});
        camera->SetRoll(33);
        SetCameraPreset(camera, c.preset, true, false, false, false);
        ExpectPoint(camera->GetEye(), c.eye);
        ExpectPoint(camera->GetTarget(), {0, 0, 0});
        EXPECT_DOUBLE_EQ(camera->GetDistance(), c.distance);
        EXPECT_DOUBLE_EQ(camera->GetTumbleLeftRight(), c.tumbleLeftRight);
        EXPECT_DOUBLE_EQ(camera->GetTumbleUpDown(), c.tumbleUpDown);
        EXPECT_DOUBLE_EQ(camera->GetRoll(), 0.0);
    }
}

TEST_F(DefaultSceneTest, PresetsOutOfRangeOrOnNullChangeNothing) {
    SceneX scene;
    auto* camera = new CameraX(scene, "cam");
    // Puts the camera in a known state that differs from a new one: eye (300, 500, 500) from view
    // preset 4 and 28 from lens preset 2. The rejected calls below must leave these values alone.
    SetCameraPreset(camera, 4, false, false, false, false);
    SetCameraLensPreset(camera, 2);
    // The valid view presets end at 10, so -1 and 11 are the nearest values outside the range on
    // either side. The lens presets end at 6, hence 7 in the second loop.
    for (int32_t preset : {-1, 11, 1000}) {
        SCOPED_TRACE(preset);
        SetCameraPreset(camera, preset, false, false, false, true);
        ExpectPoint(camera->GetEye(), {300, 500, 500});
        EXPECT_DOUBLE_EQ(camera->GetDistance(), 768);
    }
    for (int32_t preset : {-1, 7, 100}) {
        SCOPED_TRACE(preset);
        SetCameraLensPreset(camera, preset);
        EXPECT_EQ(LensTypeOf(*camera), "2");
        EXPECT_DOUBLE_EQ(camera->GetLens(), 28);
        EXPECT_EQ(camera->GetProjection(), CameraProjection::Perspective);
    }
    // The calls on a null camera have nothing to compare; they pass by returning. The null text
    // goes to a real camera, whose lens type must still read "2" afterwards.
    SetCameraPreset(nullptr, 1, true, false, false, true);
    SetCameraLensPreset(nullptr, 1);
    SetCameraLensFromString(nullptr, "#50");
    SetCameraLensFromString(camera, nullptr);
    EXPECT_EQ(LensTypeOf(*camera), "2");
}

// With the frame flag the camera frames the scene's objects after the preset, except for
// the close lighting view, which keeps its fixed eye.
TEST_F(DefaultSceneTest, FramingFollowsThePresetExceptTheLightingView) {
    SceneX scene;
    auto* camera = new CameraX(scene, "cam");
    ObjectP* ball = CreateSpherePrimitive(scene, "ball", 10);
    // Places the ball far off the preset's aim, so that framing has to move the target by a clear
    // amount.
    ball->GetLocalTransform().SetTranslate({1000, 0, 0});

    // Framing is requested, but the eye must stay at the preset's (0, 0, 9) although the ball is
    // at x = 1000.
    SetCameraPreset(camera, 10, true, false, false, true);
    ExpectPoint(camera->GetEye(), {0, 0, 9});
    EXPECT_DOUBLE_EQ(camera->GetDistance(), 9);

    SetCameraPreset(camera, 0, true, false, false, true);
    // The preset alone would aim at x = 0 and the ball sits at x = 1000, so 500 separates the two
    // outcomes without tying the test to the exact framing result.
    EXPECT_GT(camera->GetTarget().x, 500) << "framing moved the aim to the far ball";
}

TEST_F(DefaultSceneTest, LensPresetsAndLensTexts) {
    struct Case {
        const char* name;
        int32_t preset;  ///< -1: apply `text` instead
        const char* text;
        CameraProjection projection;
        double aperture;
        double lens;  ///< 0: the lens stays at the camera's 77
        const char* lensType;
    };
    // A text beginning with "#" gives the focal length itself and is kept whole as the lens type.
    // Other texts are read as a preset number: "5mm" gives 5, so the lens becomes 200 and the
    // stored type is "5", without the trailing letters.
    const Case cases[] = {
        {"preset 0", 0, nullptr, CameraProjection::Orthographic, 200, 0, "0"},
        {"preset 1", 1, nullptr, CameraProjection::Perspective, 35, 12, "1"},
        {"preset 2", 2, nullptr, CameraProjection::Perspective, 35, 28, "2"},
        {"preset 3", 3, nullptr, CameraProjection::Perspective, 35, 50, "3"},
        {"preset 4", 4, nullptr, CameraProjection::Perspective, 35, 85, "4"},
        {"preset 5", 5, nullptr, CameraProjection::Perspective, 35, 200, "5"},
        {"preset 6", 6, nullptr, CameraProjection::Perspective, 35, 1000, "6"},
        {"own focal length", -1, "#135", CameraProjection::Perspective, 35, 135, "#135"},
        {"preset number as text", -1, "2", CameraProjection::Perspective, 35, 28, "2"},
        {"number with trailing text", -1, "5mm", CameraProjection::Perspective, 35, 200, "5"},
        {"no number reads as preset 0", -1, "wide", CameraProjection::Orthographic, 200, 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        auto* camera = new CameraX(scene, "cam");
        // Starts from the opposite projection, so the case passes only if the preset really
        // switches it.
        camera->SetProjection(c.projection == CameraProjection::Perspective ? CameraProjection::Orthographic
                                                                            : CameraProjection::Perspective);
        // Neither 10 nor 77 is a value that a preset sets, so a field left untouched can be told
        // from one that was written.
        camera->SetAperture(10);
        camera->SetLens(77);
        if (c.preset >= 0)
            SetCameraLensPreset(camera, c.preset);
        else
            SetCameraLensFromString(camera, c.text);
        EXPECT_EQ(camera->GetProjection(), c.projection);
        EXPECT_DOUBLE_EQ(camera->GetAperture(), c.aperture);
        EXPECT_DOUBLE_EQ(camera->GetLens(), c.lens > 0 ? c.lens : 77);
        EXPECT_EQ(LensTypeOf(*camera), c.lensType);
    }
}

TEST_F(DefaultSceneTest, ShortRigHasThreeLights) {
    SceneX scene;
    // The short rig takes the same values as the start of the full one, which is why the shared
    // table can be used for both.
    AddDefaultLights(scene, kLightRigShort);
    ASSERT_EQ(scene.LightCount(), 3);
    for (int32_t i = 0; i < 3; ++i) ExpectLight(dynamic_cast<LightX*>(scene.GetLight(i)), kFullRig[i]);
}

// The rig's rows go to the scene's lights by position; a scene with fewer lights than
// rows gets only the rows it has lights for, and lights past the variant's rows keep
// their values.
TEST_F(DefaultSceneTest, LightValuesReachOnlyExistingLights) {
    struct Case {
        const char* name;
        int32_t lights;
        int32_t variant;
        // The smaller of the scene's light count and the variant's row count: nine lights with the
        // full rig give 7, and seven lights with the short rig give 3.
        int32_t rowsApplied;
    };
    const Case cases[] = {
        {"no lights", 0, kLightRigFull, 0},
        {"two lights, full rig", 2, kLightRigFull, 2},
        {"six lights, full rig", 6, kLightRigFull, 6},
        {"seven lights, full rig", 7, kLightRigFull, 7},
        {"nine lights, full rig", 9, kLightRigFull, 7},
        {"two lights, short rig", 2, kLightRigShort, 2},
        {"seven lights, short rig", 7, kLightRigShort, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        for (int32_t i = 0; i < c.lights; ++i) {
            auto* light = new LightX(scene, ("L" + std::to_string(i)).c_str());
            // No row has intensity 5 or the spot type, so a light the rig did not reach is
            // recognised by keeping both.
            light->SetIntensity(5.0);
            light->SetType(LightType::Spot);
        }
        SetDefaultLightValues(scene, c.variant);
        // Setting values must not create the missing lights: a scene with two lights still has two
        // after the full rig.
        ASSERT_EQ(scene.LightCount(), c.lights);
        for (int32_t i = 0; i < c.lights; ++i) {
            auto* light = dynamic_cast<LightX*>(scene.GetLight(i));
            ASSERT_NE(light, nullptr);
            if (i < c.rowsApplied) {
                EXPECT_EQ(light->GetLightType(), kFullRig[i].type) << "light " << i;
                EXPECT_DOUBLE_EQ(light->GetIntensity(), kFullRig[i].intensity) << "light " << i;
            } else {
                EXPECT_EQ(light->GetLightType(), LightType::Spot) << "light " << i;
                EXPECT_DOUBLE_EQ(light->GetIntensity(), 5.0) << "light " << i;
            }
        }
    }
}

TEST_F(DefaultSceneTest, ResettingTheRigSwitchesLightsBackOnAndOff) {
    SceneX scene;
    AddDefaultLights(scene, kLightRigFull);
    for (int32_t i = 0; i < scene.LightCount(); ++i) {
        auto* light = dynamic_cast<LightX*>(scene.GetLight(i));
        // The reverse of the rig, which shows lights 0 to 3 and hides 4 to 6. Resetting must
        // therefore switch lights in both directions.
        light->SetVisible(i >= 4);
        light->GetLocalTransform().SetRotate({1, 2, 3});
        // The alpha is changed too, so the reset has to bring it back to 1 along with the three
        // colour parts.
        light->SetColor({0.5f, 0.5f, 0.5f, 0.5f});
    }
    SetDefaultLightValues(scene, kLightRigFull);
    for (int32_t i = 0; i < 7; ++i) ExpectLight(dynamic_cast<LightX*>(scene.GetLight(i)), kFullRig[i]);
}

TEST_F(DefaultSceneTest, PreviewLightPair) {
    SceneX scene;
    // The pair has values of its own and is not a cut of the full rig: the ambient light is 0.25
    // grey instead of 0.099992, and the directional light has intensity 0.8 instead of 1.
    AddPreviewLights(scene);
    ASSERT_EQ(scene.LightCount(), 2);
    ExpectLight(dynamic_cast<LightX*>(scene.GetLight(0)),
                {"Ambient", LightType::Ambient, 0.25f, 0.25f, 0.25f, 1.0, false, {}, true});
    ExpectLight(dynamic_cast<LightX*>(scene.GetLight(1)),
                {"Light 1", LightType::Directional, 1.0f, 1.0f, 1.0f, 0.8, true, {-90, 0, 0}, true});
}

TEST_F(DefaultSceneTest, LibraryLookupsFollowTheBuiltinScene) {
    EXPECT_EQ(BuiltinBevelCount(), 0);
    EXPECT_EQ(BuiltinBevelName(0), nullptr);
    // Before the build even a name the library will hold gives -1. After it, the fallback index
    // takes the place of -1, so a caller cannot use -1 to detect an unknown name once the library
    // is built.
    EXPECT_EQ(FindBuiltinBevelIndex("Bevel, Medium"), -1);
    ASSERT_EQ(BuildBuiltinBevelScene(), 0);
    // The counts and indices below need the profiles to be readable, which depends on their class
    // being registered. When it is not, the test is reported as skipped instead of failed.
    if (scene::FindMemberClass("ProfileI") == nullptr) {
        GTEST_SKIP() << "library profiles cannot be read yet";
    }
    EXPECT_EQ(BuiltinBevelCount(), 107);
    EXPECT_STREQ(BuiltinBevelName(0), "Basic, Flat Sides");
    struct Case {
        const char* name;
        int32_t index;
    };
    // Index 8 is "Bevel, Medium" and also the answer for names that are not found. The lower-case
    // spelling has the same index, so its row does not tell a match that ignores case from the
    // fallback. "Wavey" at 106 is the last of the 107.
    const Case cases[] = {{"Basic, Flat Sides", 0}, {"Wavey", 106},       {"Bevel, Medium", 8},
                          {"No Such Bevel", 8},     {"bevel, medium", 8}, {nullptr, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "null");
        EXPECT_EQ(FindBuiltinBevelIndex(c.name), c.index);
    }
}

TEST_F(DefaultSceneTest, BuiltinObjectsAreCopiedByName) {
    SceneX scene;
    // Must come before the build, as it checks that copying from an empty library gives null.
    EXPECT_EQ(CopyBuiltinObject(&scene, "sphere"), nullptr) << "nothing before the build";
    ASSERT_EQ(BuildBuiltinBevelScene(), 0);
    EXPECT_EQ(CopyBuiltinObject(nullptr, "sphere"), nullptr);
    EXPECT_EQ(CopyBuiltinObject(&scene, "no such object"), nullptr);
    ObjectP* copy = CopyBuiltinObject(&scene, "sphere");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName(), "sphere");
    EXPECT_EQ(scene.FindObject("sphere"), copy);
    // The copy must be an object of its own and not the library's, since the library is freed
    // separately from the scene. The cast gives both pointers the same type for the comparison.
    EXPECT_NE(static_cast<Object*>(copy), FindBuiltinObject("sphere"));
    ASSERT_NE(copy->MeshForMode(0), nullptr);
    EXPECT_EQ(copy->MeshForMode(0)->faces.Count(), 800);
}

TEST_F(DefaultSceneTest, MaterialPreviewShowsTheBallAndCopiesOnlyVisibleLights) {
    SceneX source;
    auto* shown = new LightX(source, "Key");
    shown->SetIntensity(0.4);
    auto* hidden = new LightX(source, "Hidden");
    // Visibility is the only property that differs from a visible light's defaults here, so a
    // count of 1 below shows that the copy filters on it.
    hidden->SetVisible(false);

    // The source scene replaces the standard rig, so only its one visible light is expected. The
    // last argument brings in the background and the environment sphere, as the second scene below
    // shows by passing false.
    std::unique_ptr<SceneX> scene = NewMaterialPreviewScene("renderBalls", &source, true);
    ASSERT_EQ(scene->LightCount(), 1);
    EXPECT_STREQ(scene->GetLight(0)->GetName(), "Key");
    EXPECT_DOUBLE_EQ(dynamic_cast<LightX*>(scene->GetLight(0))->GetIntensity(), 0.4);
    auto* ball = scene->FindObject<ObjectP>("ball");
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->MeshForMode(0)->faces.Count(), 800);
    CameraX* camera = scene->FindCamera("dflt_cam");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetProjection(), CameraProjection::Orthographic);
    auto* background = scene->FindObject<ObjectP>("bkgd");
    ASSERT_NE(background, nullptr);
    ExpectPoint(background->GetLocalTransform().GetTranslate(), {0, 0, -1.5});
    // The environment sphere wears the preview grid: white lines on mid grey.
    auto* environment = scene->FindObject<ObjectP>("env");
    ASSERT_NE(environment, nullptr);
    const MaterialStack* stack = environment->MaterialStackAt(0, true);
    ASSERT_NE(stack, nullptr);
    EXPECT_STREQ(stack->GetItem(0)->MaterialName(), "envMtl");
    auto* envMaterial = scene->FindMaterial<MaterialX>("envMtl");
    ASSERT_NE(envMaterial, nullptr);
    // Follows the path from the material's colour channel through its last grid block to the
    // colour shader. The cast gives null if that shader is of another kind, which the next
    // assertion reports.
    auto* grid = dynamic_cast<ShaderGrid*>(envMaterial->ColorChannel(true)->LastGridBlock()->GetRgbShader());
    ASSERT_NE(grid, nullptr);
    const GridPreset values = grid->GetRecord();
    // Exact comparison works for these values because each, such as -12.5 or 0.5, has an exact
    // binary form.
    EXPECT_EQ(values.HWidth, 3.0);
    EXPECT_EQ(values.HLineSpacing, 25.0);
    EXPECT_EQ(values.VWidth, 5.0);
    EXPECT_EQ(values.VLineSpacing, 27.0);
    EXPECT_EQ(values.VCenter, -12.5);
    EXPECT_EQ(values.HColor.red, 1.0f);
    EXPECT_EQ(values.VColor.blue, 1.0f);
    EXPECT_EQ(values.FillColor.green, 0.5f);

    std::unique_ptr<SceneX> plain = NewMaterialPreviewScene("renderBalls", nullptr, false);
    EXPECT_EQ(plain->LightCount(), 3) << "the short rig without a light source";
    EXPECT_EQ(plain->FindObject("bkgd"), nullptr);
    EXPECT_EQ(plain->FindObject("env"), nullptr);
}

// The arrow (built-in "directionIcon": 20 long along -z, head radius 3.5 on nine sides)
// turns about the centre of its box raised by 10 in y. Its box by hand: x from
// 3.5 cos 160 degrees to 3.5, y within +-3.5 sin 80 degrees, z from -20 to 0.
TEST_F(DefaultSceneTest, DirectionPreviewTurnsTheArrowAboutItsRaisedCentre) {
    std::unique_ptr<SceneX> scene = NewDirectionPreviewScene("direction", nullptr);
    ASSERT_EQ(scene->LightCount(), 2) << "the preview pair without a light source";
    CameraX* camera = scene->FindCamera("dflt_cam");
    ASSERT_NE(camera, nullptr);
    EXPECT_DOUBLE_EQ(camera->GetOrthoWidth(), 125);
    ExpectPoint(camera->GetEye(), {0, 0, 100});
    auto* arrow = scene->FindObject<ObjectP>("arrow");
    ASSERT_NE(arrow, nullptr);
    ASSERT_NE(arrow->GetParent(), nullptr);
    EXPECT_STREQ(arrow->GetParent()->GetName(), "parent");
    // Nine sides put a corner every 40 degrees, at 160 and 200 but not at 180, so the box reaches
    // only to 3.5 cos 160 = -3.289 on the left. With 3.5 on the right the centre is about 0.1055,
    // not 0.
    const double centreX = (3.5 + 3.5 * std::cos(160.0 * std::numbers::pi / 180.0)) / 2.0;
    // Six decimals in the scene text.
    NodeTransform& transform = arrow->GetLocalTransform();
    // The box centre in y is 0, raised to 10, and in z it is (-20 + 0) / 2 = -10. The translation
    // is the same point negated, so the two cancel; a change to one has to be matched in the
    // other.
    ExpectPoint(transform.GetOrigin(), {centreX, 10, -10}, 1e-5);
    ExpectPoint(transform.GetTranslate(), {-centreX, -10, 10}, 1e-5);
    ExpectPoint(transform.GetRotate(), {-90, 0, 0});
}

TEST_F(DefaultSceneTest, ObjectStylePreviewCameraAndRig) {
    std::unique_ptr<SceneX> scene = NewObjectStylePreviewScene("oStyleScene", nullptr);
    CameraX* camera = scene->FindCamera("dflt_cam");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetMode(), CameraMode::Orbit);
    EXPECT_EQ(camera->GetProjection(), CameraProjection::Perspective);
    EXPECT_EQ(LensTypeOf(*camera), "5");
    ExpectPoint(camera->GetTarget(), {2.614763, 3.730833, -3.153439});
    // The eye, distance and tumble angles are compared as separate stored values. This eye is
    // about 767 from the target, while the distance expected below is 288.081814, so none of them
    // can be worked out from the others.
    ExpectPoint(camera->GetEye(), {300, 500, 500});
    EXPECT_DOUBLE_EQ(camera->GetLens(), 200);
    EXPECT_DOUBLE_EQ(camera->GetAperture(), 35);
    EXPECT_DOUBLE_EQ(camera->GetAspect(), 0.876712328767123);
    EXPECT_DOUBLE_EQ(camera->GetDistance(), 288.081814);
    EXPECT_DOUBLE_EQ(camera->GetTumbleLeftRight(), 42.121212);
    EXPECT_DOUBLE_EQ(camera->GetTumbleUpDown(), -22.222222);
    EXPECT_DOUBLE_EQ(camera->GetOrthoWidth(), 59.354035);
    EXPECT_EQ(scene->LightCount(), 7) << "the full rig without a light source";
    EXPECT_NE(scene->FindGroup("parent"), nullptr);
    // Compares two presences instead of requiring the object: the preview must hold it exactly
    // when the library has the built-in it is named after, and the test passes in either case.
    EXPECT_EQ(scene->FindObject("oStyleObject") != nullptr,
              FindBuiltinObject("defaultObjXStyleObject") != nullptr);
}

// The default scene with a cube added, written as scene text, is read back through the
// class factory into an empty scene and written again: the two texts are the same, and
// the cube comes back with its size.
TEST_F(DefaultSceneTest, DefaultSceneWithACubeRoundTripsByteIdentical) {
    for (bool withBevel : {false, true}) {
        SCOPED_TRACE(withBevel);
        std::unique_ptr<SceneX> scene = NewDefaultScene("Start", withBevel);
        ASSERT_NE(scene, nullptr);
        ObjectP* cube = CreateCubePrimitive(*scene, "Cube", 200, 100, 50);
        // 30.5 can be written in full in a few decimals, so the translation comes back from the
        // text unchanged.
        cube->GetLocalTransform().SetTranslate({10, -20, 30.5});
        scene->SetWriteAll(true);
        const std::string first = tolbtest::WriteText(*scene);
        // Searching backwards from position 0 can only match at the very start, so this asks
        // whether the text begins with the scene's block.
        ASSERT_EQ(first.rfind("begin SceneX", 0), 0u);
        ASSERT_NE(first.find("begin ObjectP"), std::string::npos);

        SceneX copy;
        // The copy needs the same setting as the source, because the two written texts are
        // compared byte for byte.
        copy.SetWriteAll(true);
        const tolbtest::ReadOutcome outcome = tolbtest::ReadText(copy, first);
        EXPECT_EQ(outcome.failures, 0);
        EXPECT_TRUE(outcome.messages.empty()) << (outcome.messages.empty() ? "" : outcome.messages[0]);
        EXPECT_TRUE(outcome.closed);
        EXPECT_EQ(tolbtest::WriteText(copy), first);

        EXPECT_EQ(copy.CameraCount(), scene->CameraCount());
        EXPECT_EQ(copy.LightCount(), scene->LightCount());
        auto* read = copy.FindObject<ObjectP>("Cube");
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->PrimitiveType(), PrimitiveType::Cube);
        BoundingBox box;
        // Local bounds leave out the cube's translation, so the box is centred on zero: sizes 200,
        // 100 and 50 give halves of 100, 50 and 25. The translation is checked on its own below.
        read->GetLocalBounds(box, DAGNode::kModeRender);
        EXPECT_EQ(box.minX, -100.0);
        EXPECT_EQ(box.maxX, 100.0);
        EXPECT_EQ(box.minY, -50.0);
        EXPECT_EQ(box.maxY, 50.0);
        EXPECT_EQ(box.minZ, -25.0);
        EXPECT_EQ(box.maxZ, 25.0);
        ExpectPoint(read->GetLocalTransform().GetTranslate(), {10, -20, 30.5});
    }
}

// A camera whose focal length was set apart from its lens preset (a new scene's main camera
// is set by its field of view) keeps it when its lens is applied again; a camera the preset
// does not describe otherwise (another projection or film width) takes the preset.
TEST_F(DefaultSceneTest, AFocalLengthSetApartFromItsPresetIsKept) {
    std::unique_ptr<SceneX> fresh = NewDefaultScene("fresh", false);
    const CameraX* main = fresh->FindCamera("dflt_cam");
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(CameraFocalLengthSetApart(*main)) << LensTypeOf(*main) << " " << main->GetLens();

    struct Case {
        const char* name;
        const char* lensType;
        CameraProjection projection;
        double aperture;
        double lens;
        bool setApart;
    };
    // Only one row expects true: the type names a preset, the projection and film width are the
    // preset's, and just the length differs, 37.5 against 50. Changing the film to 24 or the
    // projection makes it false. "#135" carries its own length and an empty type names no preset,
    // so neither has one to differ from.
    const Case kCases[] = {
        {"normal lens at its own length", "3", CameraProjection::Perspective, 35, 50, false},
        {"normal lens framed at 37.5", "3", CameraProjection::Perspective, 35, 37.5, true},
        {"normal lens on another film", "3", CameraProjection::Perspective, 24, 37.5, false},
        {"normal lens made orthographic", "3", CameraProjection::Orthographic, 35, 37.5, false},
        {"orthographic preset", "0", CameraProjection::Orthographic, 200, 37.5, false},
        {"a length of the person's own", "#135", CameraProjection::Perspective, 35, 135, false},
        {"no lens type", "", CameraProjection::Perspective, 35, 37.5, false},
    };
    SceneX scene("lenses");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto* camera = new CameraX(scene, c.name);  // the scene owns it
        // Sets the type text on its own instead of applying the preset, which lets a case pair
        // type "3" with a length, film width or projection that the preset would not give.
        camera->SetLensType(c.lensType);
        camera->SetProjection(c.projection);
        camera->SetAperture(c.aperture);
        camera->SetLens(c.lens);
        EXPECT_EQ(CameraFocalLengthSetApart(*camera), c.setApart);
    }
}
