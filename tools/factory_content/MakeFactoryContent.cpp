// tolbrane-make-factory-content: makes the install's factory content, the "Support Files - Do
// not edit" folder with the swatch, environment, map and gradient libraries, the timeline's
// animation presets, the gradient preset files and the versioned workspace and settings
// files, and the start-up scene beside it. Everything is made in a private home through the
// system's own classes and written by the same writers that read it back (the swatch bins,
// the gradient editor's files, the track manager's presets, the frame manager's workspace
// files, the scene manager's settings and projects); then the user's copies made there are
// gathered into the install folder, which the system copies into every new user's folders.
#include "FactoryRecipes.h"

#include "ui/controls/RenderGradientPicture.h"
#include "app/swatches/SwatchFolders.h"
#include "app/DefaultScene.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/swatches/DravLightStyle.h"
#include "managers/swatches/DravLightingStyle.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/DravObjectStyle.h"
#include "managers/swatches/DravPresetStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravFrameManager.h"
#include "managers/DravGradientManager.h"
#include "managers/DravLightManager.h"
#include "managers/DravLightingStyleManager.h"
#include "managers/DravMaterialManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravObjectStyleManager.h"
#include "managers/DravPrefs.h"
#include "managers/DravTrackManager.h"
#include "io/ImageFileIO.h"
#include "render/ImageBuffer.h"
#include "anim/AnimPose.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTransition.h"
#include "text/TextBlock.h"
#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileL.h"
#include "materials/ImageMap.h"
#include "materials/MaterialChannel.h"
#include "materials/MaterialX.h"
#include "materials/Gradient.h"
#include "materials/ShaderBlock.h"
#include "materials/ShaderNoisePerlin.h"
#include "scene/LightX.h"
#include "scene/MemberNames.h"
#include "objects/Object.h"
#include "objects/PrimitiveMeshes.h"
#include "objects/Profile.h"
#include "scene/SceneX.h"
#include "toolkit/qvFrameTree.h"
#include "toolkit/qvPicture.h"
#include "foundation/ByteString.h"
#include "foundation/FloatColor.h"
#include "foundation/Folders.h"
#include "foundation/PathString.h"

#include "platform/HostInData.h"
#include "platform/UIServices.h"

#include <FreeImage.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---- Pictures of our own: environments and maps ---------------------------------------------

struct Picture {
    ImageBuffer image;
    Picture(int32_t width, int32_t height) : image(width, height, kPixelFloat) {}
};

double Smooth(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// A cheap repeatable noise for the pictures: value noise on a lattice.
double Hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xffffu) / 65535.0;
}

double ValueNoise(double x, double y, uint32_t seed) {
    const int32_t ix = int32_t(std::floor(x)), iy = int32_t(std::floor(y));
    const double fx = x - ix, fy = y - iy;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
    const double c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

FloatColor Mix(const FloatColor& a, const FloatColor& b, double t) {
    const auto f = float(std::clamp(t, 0.0, 1.0));
    return {a.red + (b.red - a.red) * f, a.green + (b.green - a.green) * f, a.blue + (b.blue - a.blue) * f, 1.0f};
}

// A photographer's studio seen from the object: a dark floor, a graded backdrop and two
// soft boxes, as a latitude-longitude picture (u around, v from the top).
FloatColor StudioEnvironment(double u, double v) {
    FloatColor c = v > 0.55 ? Mix({0.18f, 0.18f, 0.2f, 1}, {0.05f, 0.05f, 0.06f, 1}, (v - 0.55) / 0.45)
                            : Mix({0.55f, 0.57f, 0.62f, 1}, {0.3f, 0.31f, 0.34f, 1}, v / 0.55);
    for (double centre : {0.2, 0.65}) {
        const double du = std::fabs(u - centre), dv = std::fabs(v - 0.3);
        const double box = (1 - Smooth(0.07, 0.1, du)) * (1 - Smooth(0.12, 0.16, dv));
        c = Mix(c, {1.0f, 1.0f, 0.98f, 1}, box);
    }
    return c;
}

FloatColor SunsetEnvironment(double u, double v) {
    if (v > 0.5) return Mix({0.25f, 0.16f, 0.12f, 1}, {0.06f, 0.04f, 0.04f, 1}, (v - 0.5) * 2);
    FloatColor sky = Mix({0.12f, 0.2f, 0.45f, 1}, {1.0f, 0.55f, 0.25f, 1}, Smooth(0.0, 0.5, v));
    const double sun = 1 - Smooth(0.02, 0.05, std::hypot(u - 0.4, (v - 0.44) * 2));
    return Mix(sky, {1.0f, 0.95f, 0.8f, 1}, sun);
}

FloatColor CheckerTiles(double u, double v) {
    const bool odd = (int32_t(std::floor(u * 8)) + int32_t(std::floor(v * 8))) % 2 != 0;
    const double grain = 0.06 * ValueNoise(u * 64, v * 64, 3);
    return odd ? FloatColor{float(0.9 - grain), float(0.88 - grain), float(0.84 - grain), 1}
               : FloatColor{float(0.12 + grain), float(0.13 + grain), float(0.16 + grain), 1};
}

FloatColor CarbonWeave(double u, double v) {
    const double x = u * 24, y = v * 24;
    const bool across = (int32_t(std::floor(x)) + int32_t(std::floor(y)) / 2) % 2 == 0;
    const double t = across ? x - std::floor(x) : y - std::floor(y);
    const double shade = 0.08 + 0.22 * std::sin(t * 3.14159265);
    return {float(shade), float(shade), float(shade * 1.1), 1};
}

FloatColor CandyStripes(double u, double v) {
    const double s = std::fmod((u + v) * 6.0, 1.0);
    return s < 0.5 ? FloatColor{0.92f, 0.12f, 0.2f, 1} : FloatColor{0.98f, 0.96f, 0.94f, 1};
}

FloatColor BrushedLines(double u, double v) {
    const double streak = 0.5 + 0.5 * ValueNoise(u * 4, v * 300, 11);
    const float g = float(0.55 + 0.35 * streak);
    return {g, g, g, 1};
}

using PictureFunction = FloatColor (*)(double u, double v);

bool WritePicture(const fs::path& path, int32_t width, int32_t height, PictureFunction function) {
    Picture picture(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            picture.image.SetPixel(x, y, function((x + 0.5) / width, (y + 0.5) / height));
    if (SaveImageFile(picture.image, path.string().c_str(), false) != 0) {
        std::fprintf(stderr, "tolbrane-make-factory-content: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

// ---- The libraries ----------------------------------------------------------------------

fs::path LibraryFolder(const char* name) {
    PathString path;
    GetDocumentsFolder(path, kProductFolderName, name, FolderCreation::Create);
    fs::create_directories(path.CStr());
    return path.CStr();
}

struct Maker {
    TolbraneApp& app;
    SceneX& scene;
    std::vector<std::string> problems;

    void Problem(const std::string& text) { problems.push_back(text); }

    std::string ImageMapNamed(const fs::path& picture) {
        auto* map = new ImageMap(scene, (picture.stem().string() + " Map").c_str());  // the scene owns it
        map->SetImagePath(picture.string().c_str());
        mappedPictures.emplace_back(map, picture.filename().string());
        return map->GetName();
    }

    void AddPerlinBlock(MaterialChannel& channel, const NoiseRecipe& recipe) {
        ShaderBlock* block = channel.AddBlock(nullptr);
        auto shader = std::make_unique<ShaderNoisePerlin>();
        PerlinNoiseSettings settings = shader->Settings();
        settings.type = recipe.type;
        settings.size = recipe.size;
        settings.complexity = recipe.complexity;
        settings.stretch = recipe.stretch;
        settings.numStripes = recipe.stripes;
        settings.seed = recipe.seed;
        settings.SetColor1(recipe.color1);
        settings.SetColor2(recipe.color2);
        shader->SetSettings(settings);
        block->SetRgbShader(std::move(shader));
    }

    MaterialX* MakeMaterial(const MaterialRecipe& recipe, const fs::path& maps, const fs::path& environments) {
        auto* material = new MaterialX(scene, recipe.name);  // the scene owns it
        material->SetBaseColor(recipe.color);
        material->SetSpecular(recipe.sharpness, recipe.brightness);
        if (recipe.transparency > 0.0) {
            material->SetTransparencyAmount(recipe.transparency);
            material->TransparencyChannel(true)->refraction = recipe.refraction;
        }
        if (recipe.glow) material->SetIgnoreLighting(true);
        if (recipe.noise != nullptr) AddPerlinBlock(*material->ColorChannel(true), *recipe.noise);
        if (recipe.bumpNoise != nullptr) {
            AddPerlinBlock(*material->BumpChannel(true), *recipe.bumpNoise);
            material->SetBumpAmount(recipe.bumpAmount);
        }
        if (recipe.colorMap != nullptr)
            material->SetChannelMap(0, ImageMapNamed(maps / recipe.colorMap).c_str(), 1.0, true, true);
        if (recipe.environment != nullptr)
            material->SetChannelMap(4, ImageMapNamed(environments / recipe.environment).c_str(), recipe.reflection,
                                    true, true);
        else if (recipe.reflection > 0.0)
            material->SetReflectivityAmount(recipe.reflection);
        return material;
    }

    void MakeMaterials(const fs::path& maps, const fs::path& environments) {
        DravMaterialManager& manager = *app.GetMaterialManager();
        for (const MaterialRecipe& recipe : MaterialRecipes()) {
            MaterialX* material = MakeMaterial(recipe, maps, environments);
            DravMaterialStyle* style = manager.AddStyleForMaterial(*material);
            if (style == nullptr) {
                Problem(std::string("no swatch for the material ") + recipe.name);
                continue;
            }
            manager.Styles().AddAt(style, -2, -2);
            const SwatchKindInfo& info = GetSwatchKindInfo(SwatchKind::Material);
            if (style->GetThumbnail(info.thumbnailWidth, info.thumbnailHeight) == nullptr)
                Problem(std::string("no thumbnail for the material ") + recipe.name);
        }
    }

    Profile* Bevel(const char* name) {
        const int32_t index = FindBuiltinBevelIndex(name);
        Profile* bevel = index >= 0 ? GetOrCopyBuiltinBevel(&scene, index) : nullptr;
        if (bevel == nullptr) Problem(std::string("no built-in bevel ") + name);
        return bevel;
    }

    void MakeObjectStyles() {
        StyleList& list = app.GetObjectStyleManager()->Styles();
        for (const ObjectStyleRecipe& recipe : ObjectStyleRecipes()) {
            auto* style = new ObjectXStyle(scene, recipe.name, recipe.parts);  // the scene owns it
            ShapeObjectStyle(recipe, Bevel(recipe.bevel), *style);
            const char* docks[6] = {recipe.face, recipe.bevelMaterial, recipe.side,
                                    recipe.bevelMaterial, recipe.face, recipe.side};
            for (int32_t dock = 0; dock < 6; ++dock)
                if (docks[dock] != nullptr) {
                    if (scene.FindMaterial(docks[dock]) == nullptr) Problem(std::string("no material ") + docks[dock]);
                    style->AssignMaterial(dock, docks[dock], true);
                    style->AssignMaterial(dock, docks[dock], false);
                }
            style->Rebuild();
            // The swatch shows the style on the bin's own sample object.
            auto* record = new DravObjectStyle(&scene, *style, 1, true);
            record->SetDescription(recipe.description);
            list.AddAt(record, -2, -2);
            const SwatchKindInfo& info = GetSwatchKindInfo(SwatchKind::ObjectStyle);
            if (record->GetThumbnail(info.thumbnailWidth, info.thumbnailHeight) == nullptr)
                Problem(std::string("no thumbnail for the object style ") + recipe.name);
        }
    }

    static void SetLight(LightX& light, const LightRecipe& recipe) {
        light.SetType(recipe.type);
        light.SetColor(recipe.color);
        light.SetIntensity(recipe.intensity);
        light.GetLocalTransform().SetRotate(recipe.rotate);
        if (recipe.type == LightType::Spot || recipe.type == LightType::Point)
            light.GetLocalTransform().SetTranslate(recipe.place);
        if (recipe.type == LightType::Spot) light.SetSpotAngles(recipe.spotInner, recipe.spotOuter);
        light.SetCastsShadow(recipe.shadows);
        light.SetShadowSoftness(recipe.softness);
        light.SetShadowDarkness(recipe.darkness);
        light.SetVisible(recipe.on);
    }

    void MakeLights() {
        SceneX source("light recipes");
        DravLightManager& manager = *app.GetLightManager();
        for (const LightRecipe& recipe : LightRecipes()) {
            auto* light = new LightX(source, recipe.name);  // the scene owns it
            SetLight(*light, recipe);
            DravLightStyle* style = manager.AddStyleForLight(*light, -2, -2);
            const SwatchKindInfo& info = GetSwatchKindInfo(SwatchKind::Light);
            if (style == nullptr || style->GetThumbnail(info.thumbnailWidth, info.thumbnailHeight) == nullptr)
                Problem(std::string("no light swatch ") + recipe.name);
        }
    }

    // A lighting style's swatch is a render of the scene it was saved from: a sample text
    // in a shiny white before a wall, which shows the colours and the shadows.
    void MakeLightingSample() {
        DravObjectManager& objects = *app.GetObjectManager();
        if (objects.MakeTextObjects("Ab", "DejaVu Sans", 160.0) == nullptr) {
            Problem("the lighting styles' sample text cannot be made (is DejaVu Sans installed?)");
            return;
        }
        objects.DeselectAll();
        Object* wall = nullptr;
        if (objects.CreatePrimitive(&scene, false, int32_t(PrimitiveType::Plane), true, false, nullptr, nullptr, &wall,
                                    "Sample Wall") != 0 ||
            wall == nullptr) {
            Problem("the lighting styles' sample wall cannot be made");
            return;
        }
        wall->GetLocalTransform().SetScale(Point3{5.0, 5.0, 1.0});
        wall->GetLocalTransform().SetTranslate(Point3{0.0, 0.0, -60.0});
        objects.DeselectAll();
        for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
            Object* object = scene.GetObject(i);
            if (object == wall)
                objects.AssignMaterialToObject(object, 0, "Matte Grey");
            else if (TextBlock::IsTextCharObject(object))
                for (int32_t dock = 0; dock < 6; ++dock) objects.AssignMaterialToObject(object, dock, "Shiny White");
        }
    }

    void MakeLightingStyles() {
        MakeLightingSample();
        StyleList& list = app.GetLightingStyleManager()->Styles();
        for (const LightingStyleRecipe& recipe : LightingStyleRecipes()) {
            // The scene's seven lights take the style's rows; those it leaves out go off.
            for (int32_t i = 0; i < scene.LightCount(); ++i) {
                auto* light = dynamic_cast<LightX*>(scene.GetLight(i));
                if (light == nullptr) continue;
                if (i < int32_t(recipe.lights.size()))
                    SetLight(*light, recipe.lights[size_t(i)]);
                else
                    light->SetVisible(false);
            }
            auto* style = new DravLightingStyle(&scene, &scene);
            char name[DravStyle::kNameSize];
            std::snprintf(name, sizeof name, "%s", recipe.name);
            if (!style->Rename(name)) Problem(std::string("the lighting style cannot be named ") + recipe.name);
            style->SetDescription(recipe.description);
            list.AddAt(style, -2, -2);
            const SwatchKindInfo& info = GetSwatchKindInfo(SwatchKind::LightingStyle);
            style->SetThumbnailStale(true);
            if (style->GetThumbnail(info.thumbnailWidth, info.thumbnailHeight) == nullptr)
                Problem(std::string("no thumbnail for the lighting style ") + recipe.name);
        }
        SetDefaultLightValues(scene, kLightRigFull);
    }

    // The swatches name their pictures by file name alone: on the user's machine the system
    // finds them in the user's own environment and map libraries.
    void ForgetPictureFolders() {
        for (auto& [map, fileName] : mappedPictures) map->SetImagePath(fileName.c_str());
        // The image shaders keep their maps' paths.
        for (int32_t i = 0; i < scene.MaterialCount(); ++i)
            if (auto* material = scene.GetMaterial<MaterialX>(i); material != nullptr) material->RelinkChannelImages();
    }

    std::vector<std::pair<ImageMap*, std::string>> mappedPictures;
};

// ---- Gradients ----------------------------------------------------------------------------

std::unique_ptr<DravPresetStyle> GradientRecord(const GradientRecipe& recipe) {
    auto gradient = std::make_unique<Gradient>();
    gradient->Clear();
    gradient->type = recipe.type;
    for (const GradientStop& stop : recipe.stops) {
        ColorStop colorStop(stop.position, uint16_t(stop.red * 257), uint16_t(stop.green * 257), uint16_t(stop.blue * 257));
        gradient->AddColorStop(colorStop);
    }
    gradient->AddOpacityStop(ColorStop(0.0, 65535, 65535, 65535));
    gradient->AddOpacityStop(ColorStop(1.0, 65535, 65535, 65535));
    // The editor's thumbnail of the gradient's shape.
    static constexpr double kAngles[6] = {45, 0, 0, 0, 0, 0};
    static constexpr double kScales[6] = {1, 1, 0.5, 0.6, 0.52, 0.9};
    auto thumbnail = RenderGradientPicture(*gradient, 50, 50, recipe.type, kAngles[recipe.type], kScales[recipe.type],
                                           true, false, true, false, 4);
    auto record = std::make_unique<DravPresetStyle>(recipe.name, std::move(gradient));
    record->SetThumbnail(std::move(thumbnail));
    return record;
}

bool MakeGradients(Maker& maker) {
    DravGradientManager manager{nullptr};
    std::vector<std::unique_ptr<DravPresetStyle>> records;
    for (const GradientRecipe& recipe : GradientRecipes()) records.push_back(GradientRecord(recipe));
    std::vector<DravPresetStyle*> list;
    std::vector<std::string> names;
    for (const auto& record : records) {
        list.push_back(record.get());
        names.emplace_back(record->GetName());
    }
    for (const auto& record : records) {
        if (manager.SaveGradientFile("Tolbrane Gradients", record->GetName(), record.get(), true, &list) != 0)
            maker.Problem(std::string("cannot save the gradient ") + record->GetName());
        if (manager.SavePreset(record->GetName(), record.get(), true, &names) != 0)
            maker.Problem(std::string("cannot save the gradient preset ") + record->GetName());
    }
    return true;
}

// ---- Animation presets ----------------------------------------------------------------------

// The letters of the text on track 0 between two poses: the first pose (frames 0 .. hold - 1)
// moves them away from their layout as the recipe says, a transition brings them to their
// layout, which the last pose keeps. For an exit the poses change places.
bool BuildMove(TolbraneApp& app, const MoveRecipe& recipe, std::string& outError) {
    DravTrackManager* tracks = app.GetTrackManager();
    AnimTrack* track = tracks != nullptr ? tracks->GetTrack(0) : nullptr;
    if (track == nullptr) {
        outError = "the text has no track";
        return false;
    }
    const int32_t start = recipe.hold, landed = recipe.hold + recipe.length;
    tracks->SetFrameEnd(std::max(tracks->GetFrameEnd(), landed + recipe.rest));
    if (AnimTrackSegment* first = track->GetSegment(0); first != nullptr) {
        first->SetLength(start);
        first->SetChanged(true);
    }
    if (!tracks->AddPose(0, landed, recipe.rest)) {
        outError = "the layout pose does not fit";
        return false;
    }
    std::vector<SceneMember*> objects = track->CollectAssociatedObjects(-1.0, true);
    objects.erase(std::remove(objects.begin(), objects.end(), nullptr), objects.end());
    if (track->InsertSegment(objects, {}, AnimTrack::kTransitionSegment, start, landed - 1) < 0) {
        outError = "the transition cannot be inserted";
        return false;
    }
    // The move lives in the moved pose's settings, not in its letters' start places: a
    // preset brings a pose's settings to the text it is applied to, whose letters keep
    // their own places, so the move then starts from that text's layout.
    const int32_t moved = recipe.exit ? landed : 0;
    AnimTrackSegment* held = track->FindSegmentAtFrame(moved);
    if (held == nullptr || held->IsTransition()) {
        outError = "the moved pose is missing";
        return false;
    }
    AnimPoseSettings& settings = static_cast<AnimPose&>(*held).GetSettings();
    const double distance = std::sqrt(Dot(recipe.offset, recipe.offset));
    if (distance > 0.0) {
        settings.moveDistance = distance;
        settings.moveDirectionVector = recipe.offset * (1.0 / distance);
    }
    if (recipe.scatter > 0.0) {
        // Each letter its own way out, the same for every text of the same length.
        settings.randomizeDistance = recipe.scatter;
        settings.randomizeSeed = 4217;
    }
    settings.localCenterRotation = recipe.rotate;
    settings.localScale = Point3{100.0, 100.0, 100.0} * recipe.scale;
    // A fade leaves the letters hidden on the moved side: an entrance that fades in starts
    // hidden, an exit that fades out ends so, rather than whole before or after the fade.
    if (recipe.fade == (recipe.exit ? AnimVis::kFadeOff : AnimVis::kFadeOn)) {
        AnimVis hidden;
        hidden.visType = AnimVis::kOff;
        static_cast<AnimPose&>(*held).SetVisibility(hidden);
    }
    held->SetChanged(true);
    for (int32_t i = 0; i < track->SegmentCount(); ++i) {
        AnimTrackSegment* segment = track->GetSegment(i);
        if (segment == nullptr || !segment->IsTransition()) continue;
        auto& transition = static_cast<AnimTransition&>(*segment);
        transition.GetSequence().launchType = recipe.launch;
        transition.GetSequence().overlap = recipe.overlap;
        transition.GetSequence().endEase = recipe.ease;
        transition.GetSequence().startEase = recipe.exit ? recipe.ease : 0.0;
        transition.GetPath().bowAmount = recipe.bow;
        transition.GetPath().bowDirection = recipe.bowDirection;
        transition.GetPath().endOvershoot = recipe.overshoot;
        if (recipe.fade != AnimVis::kOn) {
            AnimVis vis;
            vis.visType = recipe.fade;
            vis.startTime = recipe.exit ? 40.0 : 0.0;
            vis.endTime = recipe.exit ? 100.0 : 60.0;
            transition.SetVis(vis);
        }
        if (recipe.spin != 0.0) {
            transition.GetPathAction().actionType = AnimPathAction::kSpin;
            transition.GetPathAction().amount[0] = recipe.spin;
        }
        transition.SetChanged(true);
    }
    if (recipe.fragments) {
        FragmentationParams params;
        params.enabled = true;
        params.style = FragmentationParams::kRadial;
        track->SetFragmentationParams(params);
    }
    track->UpdateSegments(-1);
    tracks->GoToFrame(0, true, false, true);
    return true;
}

// A new scene of the sample text for each preset, as a person starts one in the Set-Up
// Window: the text dialog's letters on their own track.
bool OpenTextScene(TolbraneApp& app, std::string& outError) {
    DravSceneManager& manager = *app.GetSceneManager();
    if (manager.OpenProject(nullptr, false, false, false, true, true, false) != 0) {
        outError = "no new scene";
        return false;
    }
    if (app.GetObjectManager()->MakeTextObjects("Title", "DejaVu Sans", 72.0) == nullptr) {
        outError = "the sample text cannot be made (is DejaVu Sans installed?)";
        return false;
    }
    app.GetObjectManager()->DeselectAll();
    return true;
}

void SelectOnlySegment(AnimTrack& track, bool transition) {
    bool chosen = false;
    for (AnimTrackSegment* segment : track.SegmentList()) {
        segment->selected = !chosen && segment->IsTransition() == transition;
        chosen = chosen || segment->selected;
    }
}

void MakeAnimationPresets(TolbraneApp& app, Maker& maker) {
    DravPrefs& prefs = *app.GetPrefs();
    for (const MoveRecipe& recipe : MoveRecipes()) {
        std::string error;
        if (!OpenTextScene(app, error) || !BuildMove(app, recipe, error)) {
            maker.Problem(std::string("the animation preset ") + recipe.name + ": " + error);
            continue;
        }
        DravTrackManager& tracks = *app.GetTrackManager();
        AnimTrack& track = *tracks.GetTrack(0);
        char folder[DravPrefs::kRecentPathSize];
        prefs.GetAnimatorPresetPath(recipe.category, nullptr, folder);
        fs::create_directories(folder);
        track.SetSelected(true);
        DefaultHeadlessUIServices().QueueAlertAnswer(1);  // the entire track
        if (tracks.SaveAnimationPresetAs(recipe.category, recipe.name) != 0)
            maker.Problem(std::string("cannot save the animation preset ") + recipe.name);
        // The Animation Controls' presets of the same moves: the transition's sequence,
        // path and path action, the first pose's settings, the track's fragmentation.
        for (DravTrackManager::PresetKind kind :
             {DravTrackManager::PresetKind::Transition, DravTrackManager::PresetKind::PathAction,
              DravTrackManager::PresetKind::Pose, DravTrackManager::PresetKind::Fragmentation}) {
            const bool wanted = (kind == DravTrackManager::PresetKind::Transition && recipe.transitionPreset) ||
                                (kind == DravTrackManager::PresetKind::PathAction && recipe.spin != 0.0) ||
                                (kind == DravTrackManager::PresetKind::Pose && recipe.posePreset) ||
                                (kind == DravTrackManager::PresetKind::Fragmentation && recipe.fragments);
            if (!wanted) continue;
            fs::create_directories(fs::path(folder).parent_path() / DravTrackManager::PresetFolderName(kind));
            SelectOnlySegment(track, kind == DravTrackManager::PresetKind::Transition ||
                                         kind == DravTrackManager::PresetKind::PathAction);
            if (tracks.SaveSegmentPreset(kind, 0, recipe.name) != 0)
                maker.Problem(std::string("cannot save the segment preset ") + recipe.name);
        }
        track.SetSelected(false);
    }
}

// ---- Workspaces ------------------------------------------------------------------------------

// The panels' numbers in the frame manager.
enum Panel : int32_t {
    kOutput = 0, k3DPreview = 1, kTimeline = 2, kAnimControls = 3, kObjectControls = 4, kObjectStyles = 5,
    kMaterialEditor = 6, kMaterialDocks = 7, kMaterialSwatches = 8, kLightEditor = 9, kLightSwatches = 10,
    kLightingStyles = 11, kMaterialSplits = 12, kForces = 13, kObjectDrawing = 14, kObjectList = 15, kBatch = 16,
};

void AddTabs(qvFrameTreeNode& leaf, std::initializer_list<int32_t> panels) {
    for (int32_t panel : panels)
        if (std::find(leaf.panels.begin(), leaf.panels.end(), panel) == leaf.panels.end()) leaf.panels.push_back(panel);
}

// A layout over the rectangle: the 3D views in the middle with the timeline under them, the
// object list and object controls on the left, the bins and editors on the right.
std::unique_ptr<qvFrameTree> MakeLayout(const char* name, qvFrameTree::TreeType type, const WorkspaceRecipe& recipe) {
    const qvRect rect(0, 0, 1280, 800);
    auto tree = std::make_unique<qvFrameTree>();
    tree->name = name;
    tree->treeType = type;
    tree->SetDefault(1, rect);
    qvFrameTreeNode* centre = tree->root.get();
    centre->panels = {k3DPreview};
    // Each new leaf takes its tabs before it is split again: a split moves the leaf's panels
    // into a new child, and the node handed back would no longer be a leaf.
    const auto insert = [&tree](int32_t edge, qvFrameTreeNode* target, const std::vector<int32_t>& panels,
                                double share) -> qvFrameTreeNode* {
        if (panels.empty()) return nullptr;
        qvFrameTreeNode* leaf = tree->InsertPanelAtEdge(edge, target, panels[0], share);
        if (leaf != nullptr)
            for (int32_t panel : panels) AddTabs(*leaf, {panel});
        return leaf;
    };
    insert(qvFrameTree::kBottomEdge, centre, recipe.bottom, recipe.bottomShare);
    insert(qvFrameTree::kLeftEdge, tree->root.get(), recipe.left, recipe.leftShare);
    qvFrameTreeNode* right = insert(qvFrameTree::kRightEdge, tree->root.get(), recipe.right, recipe.rightShare);
    if (right != nullptr && !recipe.rightLower.empty())
        insert(qvFrameTree::kBottomEdge, right, recipe.rightLower, 0.5);
    tree->threeDHorizSplit = tree->threeDVertSplit = 0.5;
    tree->threeDViewType = recipe.viewType;
    return tree;
}

}  // namespace

// Copies a folder tree made in the private home into the support folder.
static bool Gather(const fs::path& from, const fs::path& to) {
    std::error_code error;
    if (!fs::exists(from, error)) {
        std::fprintf(stderr, "tolbrane-make-factory-content: %s was not made\n", from.string().c_str());
        return false;
    }
    fs::create_directories(to.parent_path(), error);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    if (error) {
        std::fprintf(stderr, "tolbrane-make-factory-content: cannot copy %s: %s\n", from.string().c_str(),
                     error.message().c_str());
        return false;
    }
    return true;
}

// A private working folder with a short path: the libraries' paths inside the private home
// are long, and the system keeps no path longer than 259 characters, however deep the build
// folder lies. Empty when none can be made.
static fs::path MakeWorkFolder() {
    const char* temp = std::getenv("TMPDIR");
    std::string pattern = (temp != nullptr && temp[0] == '/' && std::strlen(temp) < 64 ? std::string(temp) : "/tmp");
    pattern += "/tolbrane-factory-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    return ::mkdtemp(buffer.data()) != nullptr ? fs::path(buffer.data()) : fs::path();
}

// Moves a file or folder into place, copying it where a rename cannot (another file system).
static bool MoveInto(const fs::path& from, const fs::path& to, std::error_code& error) {
    fs::rename(from, to, error);
    if (!error) return true;
    error.clear();
    fs::copy(from, to, fs::copy_options::recursive, error);
    return !error;
}

static int Make(const fs::path& installFolder) {
    std::error_code error;
    const fs::path work = MakeWorkFolder();
    if (work.empty()) {
        std::fprintf(stderr, "tolbrane-make-factory-content: no working folder can be made: %s\n", std::strerror(errno));
        return 1;
    }
    // Whatever happens below, the working folder goes.
    struct RemoveWhenDone {
        fs::path folder;
        ~RemoveWhenDone() {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } removeWork{work};
    const fs::path home = work / "home";
    fs::create_directories(home / "Documents");
    fs::create_directories(home / "data");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (home / "Documents").c_str(), 1);

    FreeImage_Initialise(FALSE);
    DefaultHeadlessUIServices().Reset();
    HostInData inData;
    inData.utils = HeapHostMemory::Callbacks();
    ScopedHostInData scopedInData(&inData);
    std::vector<std::string> problems;
    {
        TolbraneApp app;
        SetCurrentApp(&app);
        // New scenes open without the swatch libraries: loading them would find the swatches'
        // pictures in this home and write these folders into the swatches.
        if (!app.Initialise(false) ||
            app.GetSceneManager()->OpenProject(nullptr, false, false, false, true, true, false) != 0) {
            std::fprintf(stderr, "tolbrane-make-factory-content: the application does not start\n");
            return 1;
        }
        Maker maker{app, *app.GetSceneManager()->GetScene(), {}, {}};
        const fs::path environments = LibraryFolder("Tolbrane Environments");
        const fs::path maps = LibraryFolder("Tolbrane Maps");
        bool pictures = true;
        for (const PictureRecipe& recipe : PictureRecipes()) {
            const fs::path folder = recipe.environment ? environments : maps;
            static const PictureFunction kFunctions[] = {StudioEnvironment, SunsetEnvironment, CheckerTiles,
                                                         CarbonWeave, CandyStripes, BrushedLines};
            pictures = WritePicture(folder / recipe.fileName, recipe.width, recipe.height,
                                    kFunctions[recipe.function]) && pictures;
        }
        if (!pictures) return 1;

        maker.MakeMaterials(maps, environments);
        maker.MakeObjectStyles();
        maker.MakeLights();
        maker.MakeLightingStyles();
        maker.ForgetPictureFolders();
        if (app.GetSceneManager()->WriteAllSwatchIndexes() != 0) maker.Problem("the swatch libraries cannot be written");
        MakeGradients(maker);

        // The start-up scene: a new scene lit as the library's "Studio" lighting style.
        DravSceneManager& scenes = *app.GetSceneManager();
        scenes.UnloadSwatchLibraries();
        if (scenes.OpenProject(nullptr, false, false, false, true, true, false) == 0) {
            SceneX& startup = *scenes.GetScene();
            for (const LightingStyleRecipe& recipe : LightingStyleRecipes()) {
                if (std::strcmp(recipe.name, "Studio") != 0) continue;
                for (int32_t i = 0; i < startup.LightCount() && i < int32_t(recipe.lights.size()); ++i)
                    if (auto* light = dynamic_cast<LightX*>(startup.GetLight(i)); light != nullptr)
                        Maker::SetLight(*light, recipe.lights[size_t(i)]);
            }
            if (scenes.SaveProject((work / kStartupSceneName).c_str(), false) != 0)
                maker.Problem("the start-up scene cannot be written");
        }
        MakeAnimationPresets(app, maker);

        // The system workspaces, and the first of them as the layout a new user first sees.
        DravFrameManager& frames = *app.GetFrameManager();
        frames.ClearWorkspaces();
        for (const WorkspaceRecipe& recipe : WorkspaceRecipes())
            frames.AddSystemWorkspace(MakeLayout(recipe.name, qvFrameTree::kSystem, recipe));
        for (int32_t folder = 0; folder <= 2; ++folder)
            if (frames.SaveWorkspaceFolder(folder) != 0) maker.Problem("a workspace file cannot be written");
        (void)scenes.OpenProject(nullptr, false, false, false, true, true, false);
        frames.SetCurrentLayout(MakeLayout("Current", qvFrameTree::kCurrent, WorkspaceRecipes().front()));
        // Saving the start-up scene listed it among the recent projects: a new user has none,
        // and the path is this build's working folder.
        if (DravPrefs* prefs = app.GetPrefs(); prefs != nullptr) prefs->ClearRecentScenes();
        if (scenes.SavePrefs() != 0) maker.Problem("the settings cannot be written");
        problems = maker.problems;
        SetCurrentApp(nullptr);
    }
    for (const std::string& problem : problems) std::fprintf(stderr, "tolbrane-make-factory-content: %s\n", problem.c_str());
    if (!problems.empty()) return 1;

    // What the private home holds now is the factory content.
    const fs::path support = work / kSupportFolderName;
    PathString library;
    GetDocumentsFolder(library, kProductFolderName, nullptr, FolderCreation::None);
    bool gathered = true;
    for (const char* name : {"Tolbrane Swatches", "Tolbrane Environments", "Tolbrane Maps", "Tolbrane Gradients",
                             kGradientPresetsFolderName})
        gathered = Gather(fs::path(library.CStr()) / name, support / name) && gathered;
    PathString libraries;
    GetDocumentsFolder(libraries, "Libraries", kAnimatorPresetsFolderName, FolderCreation::None);
    gathered = Gather(libraries.CStr(), support / kAnimatorPresetsFolderName) && gathered;
    for (const char* suffix : {"Button Workspaces", "System Workspaces", "User Workspaces", "Prefs"}) {
        ByteString name;
        MakeVersionedFolderName(name, kProductFolderName, suffix);
        PathString file;
        GetAppDataFolder(file, name.CStr());
        gathered = Gather(file.CStr(), support / name.CStr()) && gathered;
    }
    if (!gathered) return 1;
    // Each library holds a file for every swatch made: a writer that skipped one (a path the
    // system could not hold, say) shows a message no one reads here.
    const std::pair<SwatchKind, size_t> made[] = {{SwatchKind::Material, MaterialRecipes().size()},
                                                  {SwatchKind::ObjectStyle, ObjectStyleRecipes().size()},
                                                  {SwatchKind::Light, LightRecipes().size()},
                                                  {SwatchKind::LightingStyle, LightingStyleRecipes().size()}};
    for (const auto& [kind, count] : made) {
        const SwatchKindInfo& info = GetSwatchKindInfo(kind);
        const fs::path folder = support / "Tolbrane Swatches" / info.folder;
        size_t files = 0;
        for (const auto& entry : fs::directory_iterator(folder, error))
            files += entry.path().extension() == info.extension ? 1 : 0;
        if (files < count || !fs::exists(folder / info.indexFile, error)) {
            std::fprintf(stderr, "tolbrane-make-factory-content: %s holds %zu of its %zu swatches\n",
                         folder.string().c_str(), files, count);
            return 1;
        }
    }
    // Nothing may name this working folder (the private home is inside it): the user's copies
    // would point into a folder of the build machine.
    for (const auto& entry : fs::recursive_directory_iterator(support)) {
        if (!entry.is_regular_file()) continue;
        std::FILE* file = std::fopen(entry.path().c_str(), "rb");
        std::string bytes;
        char buffer[65536];
        while (file != nullptr) {
            const size_t n = std::fread(buffer, 1, sizeof buffer, file);
            if (n == 0) break;
            bytes.append(buffer, n);
        }
        if (file != nullptr) std::fclose(file);
        if (bytes.find(work.string()) != std::string::npos) {
            std::fprintf(stderr, "tolbrane-make-factory-content: %s names the working folder %s\n",
                         entry.path().string().c_str(), work.string().c_str());
            return 1;
        }
    }

    // The new content replaces the old whole: it is put beside the old first, so a copy cut
    // short leaves no half library in the install.
    const fs::path incoming = installFolder / ".factory-content.new";
    fs::remove_all(incoming, error);
    if (MoveInto(support, incoming, error)) {
        fs::remove_all(installFolder / kSupportFolderName, error);
        fs::rename(incoming, installFolder / kSupportFolderName, error);
    }
    // The project writer names its files ".qvp"; the install's start-up scene has no extension.
    if (!error) {
        fs::remove(installFolder / kStartupSceneName, error);
        MoveInto(work / (std::string(kStartupSceneName) + ".qvp"), installFolder / kStartupSceneName, error);
    }
    if (error) {
        std::fprintf(stderr, "tolbrane-make-factory-content: cannot install the content: %s\n", error.message().c_str());
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: tolbrane-make-factory-content INSTALL-FOLDER\n"
                             "  makes INSTALL-FOLDER/\"%s\" and the start-up scene \"%s\"\n",
                     kSupportFolderName, kStartupSceneName);
        return 2;
    }
    try {
        return Make(fs::absolute(argv[1]));
    } catch (...) {
        std::fprintf(stderr, "tolbrane-make-factory-content: the content cannot be made\n");
    }
    return 1;
}
