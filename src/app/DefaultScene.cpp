#include "app/DefaultScene.h"

#include "materials/MaterialX.h"

#include "scene/BoundingBox.h"
#include "scene/BuiltinBevelScene.h"
#include "scene/Camera.h"
#include "scene/CameraX.h"
#include "scene/Group.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"

#include "foundation/FloatColor.h"
#include "foundation/Point3.h"
#include "objects/ObjectP.h"
#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileL.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

// ---- Camera presets ----------------------------------------------------------------------

namespace {
struct ViewPreset {
    Point3 eye;
    double distance;
    double tumbleLeftRight;
    double tumbleUpDown;
};

struct LensPreset {
    CameraProjection projection;
    double aperture;
    double lens;  ///< 0: the focal length is left as it is
};

struct LightRow {
    const char* name;
    LightType type;
    FloatColor color;
    double intensity;
    bool setRotate;
    Point3 rotate;
    bool visible;
};
}  // namespace

static constexpr ViewPreset kViewPresets[kLastCameraPreset + 1] = {
    {{0, 0, 500}, 500, 0, 0},
    {{500, 0, 0}, 500, 90, 0},
    {{-500, 0, 0}, 500, -90, 0},
    {{0, 500, 0}, 500, 0, -90},
    {{300, 500, 500}, 768, 30, -20},
    {{300, -500, 500}, 768, 30, 20},
    {{-300, 500, 500}, 768, -30, -20},
    {{-300, -500, 500}, 768, -30, 20},
    {{0, 0, -500}, 500, 180, 0},
    {{0, -500, 0}, 500, 0, 90},
    {{0, 0, 9}, 9, 0, 0},
};

static constexpr LensPreset kLensPresets[kLastLensPreset + 1] = {
    {CameraProjection::Orthographic, 200, 0},  {CameraProjection::Perspective, 35, 12},
    {CameraProjection::Perspective, 35, 28},   {CameraProjection::Perspective, 35, 50},
    {CameraProjection::Perspective, 35, 85},   {CameraProjection::Perspective, 35, 200},
    {CameraProjection::Perspective, 35, 1000},
};

// The close view preset never frames: it looks at the lighting sphere from a fixed spot.
static constexpr int32_t kLightingViewPreset = 10;
static constexpr double kFramingMargin = 0.1;

void SetCameraPreset(Camera* camera, int32_t preset, bool frameAll, bool boxesInWorld, bool useDisplayBounds,
                     bool frame) {
    if (camera == nullptr || preset < 0 || preset > kLastCameraPreset) return;
    const ViewPreset& view = kViewPresets[preset];
    camera->SetTarget(Point3{0, 0, 0});
    camera->SetEye(view.eye);
    camera->SetDistance(view.distance);
    camera->SetTumbleLeftRight(view.tumbleLeftRight);
    camera->SetTumbleUpDown(view.tumbleUpDown);
    camera->SetRoll(0);
    if (!frame || preset == kLightingViewPreset) return;
    if (frameAll)
        camera->FrameAllObjects(kFramingMargin, boxesInWorld, useDisplayBounds, false);
    else
        camera->FrameSelection(kFramingMargin, boxesInWorld, useDisplayBounds);
}

double LensPresetFocalLength(int32_t preset) {
    return preset < 0 || preset > kLastLensPreset ? 0.0 : kLensPresets[preset].lens;
}

void SetCameraLensPreset(Camera* camera, int32_t preset) {
    if (camera == nullptr || preset < 0 || preset > kLastLensPreset) return;
    const LensPreset& lens = kLensPresets[preset];
    char lensType[Camera::kLensTypeSize];
    std::snprintf(lensType, sizeof lensType, "%d", int(preset));
    camera->SetLensType(lensType);
    camera->SetProjection(lens.projection);
    camera->SetAperture(lens.aperture);
    if (lens.lens > 0) camera->SetLens(lens.lens);
}

// The decimal number at the start of the text (after blanks), as a C reader would take
// it; 0 when the text does not start with one.
static int32_t LeadingNumber(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    if (*text == '+') ++text;
    int32_t value = 0;
    const char* end = text + std::strlen(text);
    if (std::from_chars(text, end, value).ec != std::errc()) return 0;
    return value;
}

bool CameraFocalLengthSetApart(const Camera& camera) {
    char text[Camera::kLensTypeSize] = {};
    camera.GetLensType(text, sizeof text);
    if (text[0] < '0' || text[0] > '9') return false;
    const int32_t preset = LeadingNumber(text);
    if (preset < 0 || preset > kLastLensPreset) return false;
    const LensPreset& lens = kLensPresets[preset];
    return lens.projection == CameraProjection::Perspective && camera.GetProjection() == lens.projection &&
           camera.GetAperture() == lens.aperture && camera.GetLens() > 0.0 && camera.GetLens() != lens.lens;
}

void SetCameraLensFromString(Camera* camera, const char* text) {
    if (camera == nullptr || text == nullptr) return;
    if (text[0] != '#') {
        SetCameraLensPreset(camera, LeadingNumber(text));
        return;
    }
    // "#135": a focal length of the user's own, kept as the lens type so that the lens
    // menu can show it again.
    double focal = 0;
    const char* end = text + std::strlen(text);
    std::from_chars(text + 1, end, focal);
    camera->SetProjection(CameraProjection::Perspective);
    camera->SetAperture(35);
    camera->SetLens(focal);
    camera->SetLensType(text);
}

// ---- Lights --------------------------------------------------------------------------------

static constexpr LightRow kLightRig[] = {
    {"Ambient", LightType::Ambient, {0.099992f, 0.099992f, 0.099992f, 1.0f}, 1.0, false, {}, true},
    {"Light 1", LightType::Directional, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0, true, {-38.1, -42.2, 0}, true},
    {"Light 2", LightType::Directional, {1.0f, 0.87f, 0.698f, 1.0f}, 0.8, true, {48.38, 94.154, 0}, true},
    {"Light 3", LightType::Directional, {1.0f, 0.71f, 0.63f, 1.0f}, 0.3, true, {10.588, -170, 0}, true},
    {"Light 4", LightType::Directional, {0.39215f, 0.333f, 0.25882f, 1.0f}, 0.8, true, {0, 180, 0}, false},
    {"Light 5", LightType::Directional, {0.39215f, 0.333f, 0.25882f, 1.0f}, 0.8, true, {0, 180, 0}, false},
    {"Light 6", LightType::Directional, {0.39215f, 0.333f, 0.25882f, 1.0f}, 0.8, true, {0, 180, 0}, false},
};
static constexpr int32_t kFullRigCount = int32_t(std::size(kLightRig));
static constexpr int32_t kShortRigCount = 3;

static constexpr LightRow kPreviewLights[] = {
    {"Ambient", LightType::Ambient, {0.25f, 0.25f, 0.25f, 1.0f}, 1.0, false, {}, true},
    {"Light 1", LightType::Directional, {1.0f, 1.0f, 1.0f, 1.0f}, 0.8, true, {-90, 0, 0}, true},
};

static int32_t RigCount(int32_t variant) {
    return variant == kLightRigShort ? kShortRigCount : kFullRigCount;
}

static void ApplyLightRow(LightX& light, const LightRow& row) {
    light.SetType(row.type);
    light.SetFalloff(LightFalloff::None);
    light.SetColor(row.color);
    light.SetIntensity(row.intensity);
    if (row.setRotate) light.GetLocalTransform().SetRotate(row.rotate);
    light.SetVisible(row.visible);
}

void SetDefaultLightValues(SceneX& scene, int32_t variant) {
    // The rows go to the lights by position; a scene with fewer lights (the user deleted
    // some) gets only the rows it has lights for.
    const int32_t count = std::min(RigCount(variant), scene.LightCount());
    for (int32_t i = 0; i < count; ++i) {
        if (auto* light = dynamic_cast<LightX*>(scene.GetLight(i)); light != nullptr)
            ApplyLightRow(*light, kLightRig[i]);
    }
}

void AddDefaultLights(SceneX& scene, int32_t variant) {
    const int32_t count = RigCount(variant);
    for (int32_t i = 0; i < count; ++i) new LightX(scene, kLightRig[i].name);  // the scene owns it
    SetDefaultLightValues(scene, variant);
}

void AddPreviewLights(SceneX& scene) {
    for (const LightRow& row : kPreviewLights) {
        auto* light = new LightX(scene, row.name);  // the scene owns it
        ApplyLightRow(*light, row);
    }
}

// Copies of the source scene's lights that are visible with their parents, under their
// own names; false when there is no source scene.
static bool CopyVisibleLights(SceneX& scene, SceneX* lightSource) {
    if (lightSource == nullptr) return false;
    for (int32_t i = 0; i < lightSource->LightCount(); ++i) {
        const auto* light = dynamic_cast<const LightX*>(lightSource->GetLight(i));
        if (light != nullptr && light->IsVisibleWithParents()) new LightX(scene, *light, kCopyKeepName);
    }
    return true;
}

// ---- Scenes -------------------------------------------------------------------------------

namespace {
struct DefaultCamera {
    const char* name;
    int32_t viewPreset;
    int32_t lensPreset;
};
}  // namespace

// The cameras of a new scene after "dflt_cam", in creation order. The "|" names are the
// fixed views that are always saved with the scene.
static constexpr DefaultCamera kPresetCameras[] = {
    {"profile_cam", 0, 0}, {"lighting_cam", 10, 4}, {"|CamAlt1", 4, 3}, {"|CamAlt2", 6, 3},
    {"|CamFront", 0, 0},   {"|CamBack", 8, 0},      {"|CamLeft", 1, 0}, {"|CamRight", 2, 0},
    {"|CamTop", 3, 0},     {"|CamBottom", 9, 0},
};

static constexpr double kClipNear = 0.1;
static constexpr double kClipFar = 30000.0;

// A "dflt_cam" aimed at the origin from the eye, its node placed there too.
static CameraX* AddMainCamera(SceneX& scene, const Point3& eye, CameraProjection projection) {
    auto* camera = new CameraX(scene, "dflt_cam");  // the scene owns it
    camera->SetTarget(Point3{0, 0, 0});
    camera->SetEye(eye);
    camera->SetRoll(0);
    // The node's own transform: in the aiming modes the camera's query rebuilds it.
    camera->DAGNode::GetLocalTransform().SetTranslate(eye);
    camera->SetProjection(projection);
    camera->SetFieldOfView(50);
    camera->SetClip(kClipNear, kClipFar);
    return camera;
}

// Where the default material "defaultMtl" and the default extrusion style
// "defaultObjXStyle" join a new scene: the material always saved; the style with its four parts on ("frontPart", "backPart", "perimPart", "holePart"),
// always saved, and with `withBevel` the library profile
// FindBuiltinBevelIndex("Bevel, Medium") copied in by GetOrCopyBuiltinBevel as its
// perimeter and hole profile.
static void AddDefaultMaterial(SceneX& scene) {
    auto* material = new MaterialX(scene, "defaultMtl");  // the scene owns it
    material->SetAlwaysSaved(true);
}

static void AddDefaultMaterialAndStyle(SceneX& scene, bool withBevel) {
    AddDefaultMaterial(scene);
    auto* style = new ObjectXStyle(scene, "defaultObjXStyle", kAllParts);  // the scene owns it
    style->SetAlwaysSaved(true);
    if (!withBevel) return;
    const int32_t bevelIndex = FindBuiltinBevelIndex("Bevel, Medium");
    const Profile* bevel = bevelIndex >= 0 ? GetOrCopyBuiltinBevel(&scene, bevelIndex) : nullptr;
    if (bevel == nullptr) return;
    style->SetPerimProfile(bevel->GetName());
    style->SetHoleProfile(bevel->GetName());
}

// The built-in scene is built at its first use.
static void EnsureBuiltinScene() {
    if (BuiltinBevelScene::Scene() == nullptr) (void)BuildBuiltinBevelScene();
}

std::unique_ptr<SceneX> NewDefaultScene(const char* name, bool withBevel) {
    auto scene = std::make_unique<SceneX>(name != nullptr ? name : "");
    AddMainCamera(*scene, Point3{300, 200, 300}, CameraProjection::Perspective);
    for (const DefaultCamera& entry : kPresetCameras) {
        auto* camera = new CameraX(*scene, entry.name);  // the scene owns it
        SetCameraLensPreset(camera, entry.lensPreset);
        SetCameraPreset(camera, entry.viewPreset, false, false, false, false);
    }
    if (withBevel) EnsureBuiltinScene();
    AddDefaultMaterialAndStyle(*scene, withBevel);
    AddDefaultLights(*scene, kLightRigFull);
    return scene;
}

std::unique_ptr<SceneX> NewMaterialPreviewScene(const char* name, SceneX* lightSource, bool withBackground) {
    EnsureBuiltinScene();
    auto scene = std::make_unique<SceneX>(name != nullptr ? name : "");
    CameraX* camera = AddMainCamera(*scene, Point3{0, 0, 300}, CameraProjection::Orthographic);
    if (!CopyVisibleLights(*scene, lightSource)) AddDefaultLights(*scene, kLightRigShort);
    if (const auto* sphere = dynamic_cast<const ObjectP*>(FindBuiltinObject("sphere")); sphere != nullptr)
    {
        auto* ball = new ObjectP(*scene, "ball", *sphere);  // the scene owns it
        auto* material = new MaterialX(*scene, "ballMtl");  // the scene owns it
        const MaterialStack stack = Object::MakeSingleMaterialStack(*material);
        ball->SetMaterialStackAt(0, &stack, true);
    }
    camera->FrameAllObjects(kFramingMargin, false, false, false);
    if (withBackground) {
        ObjectP* background = CreatePlanePrimitive(*scene, "bkgd", 2.25, 2.25, 0);
        background->GetLocalTransform().SetTranslate(Point3{0, 0, -1.5});
        ObjectP* surroundings = CreateSpherePrimitive(*scene, "env", 4);
        // The backdrop shows the built-in preview picture.
        auto* backdrop = new MaterialX(*scene, "bkgdMtl");  // the scene owns it
        backdrop->ApplyPreviewImage();
        const MaterialStack backdropStack = Object::MakeSingleMaterialStack(*backdrop);
        background->SetMaterialStackAt(0, &backdropStack, true);
        // The sphere around everything is drawn with the preview grid, which shiny balls
        // mirror.
        auto* environment = new MaterialX(*scene, "envMtl");  // the scene owns it
        environment->ApplyPreviewGrid();
        const MaterialStack environmentStack = Object::MakeSingleMaterialStack(*environment);
        surroundings->SetMaterialStackAt(0, &environmentStack, true);
    }
    return scene;
}

std::unique_ptr<SceneX> NewDirectionPreviewScene(const char* name, SceneX* lightSource) {
    EnsureBuiltinScene();
    auto scene = std::make_unique<SceneX>(name != nullptr ? name : "");
    CameraX* camera = AddMainCamera(*scene, Point3{0, 0, 100}, CameraProjection::Orthographic);
    camera->SetOrthoWidth(125);
    if (!CopyVisibleLights(*scene, lightSource)) AddPreviewLights(*scene);
    new Group(*scene, "parent");  // the scene owns it
    const auto* icon = dynamic_cast<const ObjectP*>(FindBuiltinObject("directionIcon"));
    if (icon == nullptr) return scene;
    auto* arrow = new ObjectP(*scene, "arrow", *icon);  // the scene owns it
    arrow->SetParentByName("parent");
    // Turn the arrow about a point a little above its middle, so that it points into
    // the view with its head centred.
    BoundingBox bounds;
    arrow->GetLocalBounds(bounds, 0);
    Point3 origin = bounds.Center();
    origin.y += 10;
    NodeTransform& transform = arrow->GetLocalTransform();
    transform.SetOrigin(origin);
    transform.SetTranslate(Point3{-origin.x, -origin.y, -origin.z});
    transform.SetRotate(Point3{-90, 0, 0});
    AddDefaultMaterial(*scene);  // the arrow already names it
    return scene;
}

// The copy mode that gives the copy its own styles and profiles.
static constexpr int32_t kCopyWithOwnParts = 2;

std::unique_ptr<SceneX> NewObjectStylePreviewScene(const char* name, SceneX* lightSource) {
    EnsureBuiltinScene();
    auto scene = std::make_unique<SceneX>(name != nullptr ? name : "");
    // A three-quarter view from above right, framing the preview object closely.
    auto* camera = new CameraX(*scene, "dflt_cam");  // the scene owns it
    camera->SetTarget(Point3{2.614763, 3.730833, -3.153439});
    camera->SetEye(Point3{300, 500, 500});
    camera->DAGNode::GetLocalTransform().SetTranslate(Point3{300, 500, 500});
    camera->SetMode(CameraMode::Orbit);
    camera->SetLensType("5");
    camera->SetProjection(CameraProjection::Perspective);
    camera->SetAspect(0.876712328767123);
    camera->SetLens(200);
    camera->SetAperture(35);
    camera->SetDistance(288.081814);
    camera->SetTumbleLeftRight(42.121212);
    camera->SetTumbleUpDown(-22.222222);
    camera->SetClip(kClipNear, kClipFar);
    camera->SetOrthoWidth(59.354035);
    if (!CopyVisibleLights(*scene, lightSource)) AddDefaultLights(*scene, kLightRigFull);
    new Group(*scene, "parent");  // the scene owns it
    const SceneMember* source = FindBuiltinObject("defaultObjXStyleObject");
    if (source == nullptr) return scene;
    auto* copy = dynamic_cast<DAGNode*>(scene->CloneMember(*source, kCopyWithOwnParts, "oStyleObject"));
    if (copy == nullptr) return scene;
    BoundingBox bounds;
    copy->GetLocalBounds(bounds, 0);
    const Point3 origin = bounds.Center();
    copy->GetLocalTransform().SetOrigin(origin);
    copy->GetLocalTransform().SetTranslate(Point3{-origin.x, -origin.y, -origin.z});
    AddDefaultMaterial(*scene);
    return scene;
}

// ---- The built-in bevel library ------------------------------------------------------------

int32_t BuiltinBevelCount() { return BuiltinBevelScene::Count(); }

const char* BuiltinBevelName(int32_t index) { return BuiltinBevelScene::NameAt(index); }

int32_t FindBuiltinBevelIndex(const char* name) {
    static constexpr char kFallbackName[] = "Bevel, Medium";
    int32_t fallback = -1;
    for (int32_t i = 0; i < BuiltinBevelScene::Count(); ++i) {
        const char* entry = BuiltinBevelScene::NameAt(i);
        if (entry == nullptr) continue;
        if (name != nullptr && std::strcmp(entry, name) == 0) return i;
        if (fallback < 0 && std::strcmp(entry, kFallbackName) == 0) fallback = i;
    }
    return fallback;
}

ObjectP* CopyBuiltinObject(SceneX* scene, const char* name) {
    if (scene == nullptr) return nullptr;
    const auto* source = dynamic_cast<const ObjectP*>(FindBuiltinObject(name));
    if (source == nullptr) return nullptr;
    return new ObjectP(*scene, *source, kCopyKeepName);  // the scene owns it
}
