/*
 * Connects the undo system to the running application's managers. The hooks look the managers up
 * afresh on each call and act through them only when they work on the scene in question; otherwise
 * they fall back to the base class, a default answer or doing nothing. Scene settings kept outside
 * the scene's own members travel as text: SceneSettings writes one line per group, led by a key
 * word, and RestoreSceneSettings reads the lines back. Those two share an unwritten format, so a
 * field added, dropped or moved in one must change in the other.
 */
#include "managers/DravUndoHooks.h"

#include "managers/DravForcesManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"

#include "anim/AnimTrack.h"
#include "app/DravSceneManager.h"
#include "app/SetupWindowHooks.h"
#include "app/TolbraneApp.h"
#include "objects/Object.h"
#include "render/DravSceneRenderer.h"
#include "scene/SceneX.h"

#include <cstdio>
#include <iomanip>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The current application's track manager, when it works on the scene (any scene when
// none is given).
static DravTrackManager* Tracks(const SceneX* scene = nullptr) {
    TolbraneApp* app = GetApp();
    DravTrackManager* tracks = app != nullptr ? app->GetTrackManager() : nullptr;
    // A manager without a scene counts as no manager, so callers can use a non-null result without
    // testing its scene.
    if (tracks == nullptr || tracks->Scene() == nullptr) return nullptr;
    return scene == nullptr || tracks->Scene() == scene ? tracks : nullptr;
}

void DravUndoHooks::Install() {
    // The static object lives until the program ends, which keeps the registered pointer valid.
    // Calling Install again registers the same object.
    static DravUndoHooks hooks;
    UndoHooks::Install(&hooks);
}

void DravUndoHooks::DeselectAll(SceneX& scene) {
    TolbraneApp* app = GetApp();
    DravObjectManager* objects = app != nullptr ? app->GetObjectManager() : nullptr;
    if (objects != nullptr && objects->Scene() == &scene)
        objects->DeselectAll();
    else
        UndoHooks::DeselectAll(scene);
}

bool DravUndoHooks::HasTrackManager() const { return Tracks() != nullptr; }

void DravUndoHooks::CollectTracks(SceneX& scene, GrowArray<SceneMember*>& out) {
    DravTrackManager* tracks = Tracks(&scene);
    if (tracks == nullptr) {
        UndoHooks::CollectTracks(scene, out);
        return;
    }
    // The manager fills a std::vector, so its tracks are copied over to the caller's array, behind
    // whatever is already there.
    std::vector<AnimTrack*> list;
    tracks->CollectTracks(list);
    for (AnimTrack* track : list) out.Append(track);
}

void DravUndoHooks::RefreshAfterSceneChange(bool /*reresolve*/) {
    DravTrackManager* tracks = Tracks();
    if (tracks == nullptr) return;
    // The rebuild comes first so that the move to a frame evaluates the new track list and not one
    // from before the change.
    tracks->RebuildTracks();
    tracks->GoToFrame(-1.0, true, false, true);
}

bool DravUndoHooks::IsObjectDisplayed(const Object& object) {
    // An object whose scene is null matches any scene the manager has. With no matching manager
    // the object counts as displayed.
    DravTrackManager* tracks = Tracks(object.GetScene());
    return tracks == nullptr || tracks->IsObjectDisplayed(&object);
}

void DravUndoHooks::StoreTransformsAtCurrentPose() {
    if (DravTrackManager* tracks = Tracks(); tracks != nullptr)
        tracks->StoreTransformsAtCurrentPose(false, true, false, nullptr, nullptr, false);
}

bool DravUndoHooks::RenameTrackWithTarget(SceneMember& track, const char* newName) {
    // A member that is not an animation track, or a null name, gives false and changes nothing.
    auto* animTrack = dynamic_cast<AnimTrack*>(&track);
    if (animTrack == nullptr || newName == nullptr) return false;
    animTrack->RenameWithTarget(newName);
    return true;
}

// The renderer and forces of the current application, when it works on the scene.
static TolbraneApp* AppOf(const SceneX& scene) {
    TolbraneApp* app = GetApp();
    DravSceneManager* scenes = app != nullptr ? app->GetSceneManager() : nullptr;
    // A non-null result also means the scene manager exists, which is why the functions below call
    // GetSceneManager() without testing it.
    return scenes != nullptr && scenes->GetScene() == &scene ? app : nullptr;
}

// Written with every digit a double holds, so that a value put back is the value taken.
std::string DravUndoHooks::SceneSettings(SceneX& scene) {
    TolbraneApp* app = AppOf(scene);
    // An empty record holds no lines, so handing it to RestoreSceneSettings changes nothing.
    if (app == nullptr) return {};
    std::ostringstream out;
    // For example, 0.1 is written as 0.10000000000000001, which reads back as the same double.
    out.precision(17);
    const ViewRenderState& view = app->GetSceneManager()->GetRenderer().state;
    out << "background " << view.backgroundColor.red << ' ' << view.backgroundColor.green << ' '
        << view.backgroundColor.blue << ' ' << view.backgroundColor.alpha << ' ' << view.backgroundOpacity << ' '
        << (view.useBackgroundMedia ? 1 : 0) << '\n';
    // The seven flags come out as 0 or 1, the form the bool reads on the way back expect. Their
    // order must match the overlays array in RestoreSceneSettings.
    out << "render " << view.showAlphaCheckers << ' ' << view.showActionSafe << ' ' << view.showTitleSafe << ' '
        << view.showLowerThird << ' ' << view.showUpperThird << ' ' << view.show12FieldGrid << ' '
        << view.show4x3Inside16x9 << ' ' << view.antiAliasLevel << ' ' << view.antiAliasSoftness << '\n';
    if (const DravForcesManager* forces = app->GetForcesManager()) {
        // The number of wind keys goes ahead of the keys so that the reader can tell a cut-off
        // list. Keys at frames 0 and 30 with speeds 5 and 8 are written as "2 0 5 30 8".
        out << "forces " << forces->currentWindSpeedPreset << ' ' << forces->windSpeed << ' ' << forces->windDirAngle
            << ' ' << forces->windDirElevation << ' ' << forces->gravity << ' ' << forces->windGeneratorSeed << ' '
            << forces->windKeyFrames.size();
        for (size_t i = 0; i < forces->windKeyFrames.size() && i < forces->windKeySpeeds.size(); ++i)
            out << ' ' << forces->windKeyFrames[i] << ' ' << forces->windKeySpeeds[i];
        out << '\n';
    }
    // The material the Material Editor shows, and the materials saved whether or not an
    // object wears them (the editor's own among them): showing another material in the
    // editor changes which materials OK saves.
    out << "materials " << std::quoted(app->SetupWindow().EditedMaterialName());
    for (int32_t i = 0; i < scene.MemberCount(kKindMaterial); ++i)
        if (const SceneMember* material = scene.MemberAt(kKindMaterial, i); material != nullptr && material->IsAlwaysSaved())
            out << ' ' << std::quoted(std::string(material->GetName()));
    out << '\n';
    return out.str();
}

// Only a record this process wrote comes back here; a line that does not read whole is left.
void DravUndoHooks::RestoreSceneSettings(SceneX& scene, const std::string& settings) {
    TolbraneApp* app = AppOf(scene);
    if (app == nullptr) return;
    std::istringstream in(settings);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "background") {
            StateColor color;
            double opacity = 1.0;
            int shown = 0;
            // Values go into locals first, so a line that breaks off early leaves the view
            // untouched.
            if (!(fields >> color.red >> color.green >> color.blue >> color.alpha >> opacity >> shown)) continue;
            ViewRenderState& view = app->GetSceneManager()->GetRenderer().state;
            view.backgroundColor = color;
            view.backgroundOpacity = opacity;
            view.useBackgroundMedia = shown != 0;
        } else if (key == "render") {
            bool flags[7] = {};
            int32_t level = 0;
            double softness = 0.0;
            // These reads need no test of their own: a failed read leaves the stream failed, so
            // the check after the loop catches it.
            for (bool& flag : flags) fields >> flag;
            if (!(fields >> level >> softness)) continue;
            ViewRenderState& view = app->GetSceneManager()->GetRenderer().state;
            bool* overlays[7] = {&view.showAlphaCheckers, &view.showActionSafe,  &view.showTitleSafe,
                                 &view.showLowerThird,    &view.showUpperThird,  &view.show12FieldGrid,
                                 &view.show4x3Inside16x9};
            for (int i = 0; i < 7; ++i) *overlays[i] = flags[i];
            view.antiAliasLevel = level;
            view.antiAliasSoftness = softness;
        } else if (key == "materials") {
            std::string edited;
            // An empty quoted name still reads as a value. The editor is then left alone, but the
            // saved marks below are still put back.
            if (!(fields >> std::quoted(edited))) continue;
            std::set<std::string> saved;
            for (std::string name; fields >> std::quoted(name);) saved.insert(name);
            // The editor shows its material first: making a swatch for it touches its saving.
            if (!edited.empty()) app->SetupWindow().ShowEditedMaterial(edited);
            // Every material present is set one way or the other, so one marked as saved after the
            // record was taken loses its mark. Materials are matched by name.
            for (int32_t i = 0; i < scene.MemberCount(kKindMaterial); ++i)
                if (SceneMember* material = scene.MemberAt(kKindMaterial, i))
                    material->SetAlwaysSaved(saved.count(material->GetName()) != 0);
        } else if (DravForcesManager* forces = app->GetForcesManager(); key == "forces" && forces != nullptr) {
            // A scratch manager takes the values, so the live one changes only after the whole
            // line has been read.
            DravForcesManager read;
            size_t keys = 0;
            if (!(fields >> read.currentWindSpeedPreset >> read.windSpeed >> read.windDirAngle >> read.windDirElevation >>
                  read.gravity >> read.windGeneratorSeed >> keys))
                continue;
            for (size_t i = 0; i < keys; ++i) {
                int32_t frame = 0;
                double speed = 0.0;
                if (!(fields >> frame >> speed)) break;
                read.windKeyFrames.push_back(frame);
                read.windKeySpeeds.push_back(speed);
            }
            // A line that promises 3 keys but holds 2 stops the loop early and is dropped here,
            // wind and gravity values included.
            if (read.windKeyFrames.size() != keys) continue;
            forces->currentWindSpeedPreset = read.currentWindSpeedPreset;
            forces->windSpeed = read.windSpeed;
            forces->windDirAngle = read.windDirAngle;
            forces->windDirElevation = read.windDirElevation;
            forces->gravity = read.gravity;
            forces->windGeneratorSeed = read.windGeneratorSeed;
            // The scratch manager goes away at the end of this branch, so its lists can be moved
            // out instead of copied.
            forces->windKeyFrames = std::move(read.windKeyFrames);
            forces->windKeySpeeds = std::move(read.windKeySpeeds);
        }
    }
}
