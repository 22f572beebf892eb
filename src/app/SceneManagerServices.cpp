// The process-wide services a scene manager installs for the renders of its scene.
#include "app/DravSceneManager.h"

#include "anim/AnimTrack.h"
#include "app/MissingPictures.h"
#include "app/ProgramSettings.h"
#include "app/SetupWindowHooks.h"
#include "app/TolbraneApp.h"
#include "managers/DravCameraManager.h"
#include "managers/DravFrameManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravPrefs.h"
#include "managers/DravTrackManager.h"
#include "app/TrackFrameSource.h"
#include "render/DravSceneRenderer.h"
#include "render/MediaCache.h"
#include "render/SceneShaderMedia.h"
#include "managers/swatches/DravStyle.h"
#include "extrude/ObjectX.h"
#include "materials/ImageFile.h"
#include "materials/ImageMap.h"
#include "materials/ImageThumbnail.h"
#include "materials/MaterialX.h"
#include "materials/ShadingSample.h"
#include "scene/CameraX.h"
#include "app/DefaultScene.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"
#include "toolkit/qvFilePath.h"
#include "toolkit/qvPanel.h"
#include "toolkit/qvPicture.h"
#include "foundation/AFile.h"
#include "foundation/SceneTime.h"
#include "toolkit/qvAlert.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

/// The shaders' media over whatever scene the manager holds at the time of the call.
class ManagerShaderMedia : public SceneShaderMedia {
public:
    ManagerShaderMedia(const DravSceneManager& manager, MediaCache& cache) : SceneShaderMedia(&cache), manager(manager) {}
    SceneX* CurrentScene() override { return manager.GetScene(); }

private:
    // Not owned: the manager keeps this object in shaderMedia and has to outlive it.
    const DravSceneManager& manager;
};

// Before the cache loads a file under memory pressure: the textures of the current
// application's cache go (their pictures stay).
void PurgeTextures() {
    // Looks the cache up when it is called, because the handler is a plain function that carries
    // no cache of its own.
    if (MediaCache* cache = GetMediaCache(); cache != nullptr) cache->ClearAll();
}

}  // namespace

// Points the process-wide services at this manager, so the last manager to call it is the one they
// serve. It can be called again: the helper objects are made once and kept, while the
// registrations and settings are renewed. The media cache and the renderer must exist beforehand.
void DravSceneManager::InstallServices() {
    if (shaderMedia == nullptr) shaderMedia = std::make_unique<ManagerShaderMedia>(*this, *mediaCache);
    SetMediaCache(mediaCache.get());
    SetShaderMedia(shaderMedia.get());
    mediaCache->SetPurgeHandler(&PurgeTextures);
    InstallShadowHitShading();
    SyncRenderSettings();

    TolbraneApp* app = GetApp();
    // The tracks belong to the application's own scene manager. For any other manager this is
    // null, and its renderer's frame source and the scene time are left as they are.
    DravTrackManager* tracks = app != nullptr && app->GetSceneManager() == this ? app->GetTrackManager() : nullptr;
    if (tracks != nullptr) {
        if (frameSource == nullptr) frameSource = std::make_unique<TrackFrameSource>(*this, *tracks);
        renderer->SetFrameSource(frameSource.get());
        if (scene != nullptr) {
            const double fps = tracks->GetFramesPerSecond();
            // Frame 45 at 30 frames per second sets 1.5 seconds; a rate of zero or less sets 0
            // instead of dividing.
            SetCurrentSceneTime(fps > 0.0 ? tracks->GetCurrentFrame() / fps : 0.0);
        }
    }
}

// Copies one way, from the renderer's state into the process-wide program, light and material
// settings. A shadow option changed in the state reaches those settings at the next call.
void DravSceneManager::SyncRenderSettings() const {
    const ViewRenderState& state = renderer->state;
    ProgramSettings& program = GetProgramSettings();
    program.shadowsOn = state.renderShadows;
    program.shadowsHaveTransparency = state.shadowsHaveTransparency;
    program.rayTraceShadows = state.rayTraceShadows;
    program.numShadowRays = state.shadowRayCount;

    LightShadowSettings& shadows = ShadowSettings();
    shadows.renderShadows = state.renderShadows;
    shadows.shadowsHaveTransparency = state.shadowsHaveTransparency;
    shadows.rayTraceShadows = state.rayTraceShadows;
    shadows.shadowRayCount = state.shadowRayCount;

    const TolbraneApp* app = GetApp();
    const DravPrefs* prefs = app != nullptr ? app->GetPrefs() : nullptr;
    MaterialRenderSettings& materials = RenderSettingsForMaterials();
    // The user's preference wins; without an application or preferences the program setting stands
    // in.
    materials.maxShadowBounces = prefs != nullptr ? prefs->MaxShadowBounces() : program.maxShadowBounces;
    materials.reflectivityBlendingStyle = program.reflectivityBlendingStyle;
    // Comes last, when the values above are all in place.
    ApplyProgramSettings();
}

// Returns true when the GL resources were let go, and false, with nothing touched, when contexts
// can be shared.
bool DravSceneManager::ReleaseGLUnlessShared() {
    if (DravSceneRenderer::GLContextSharingAvailable()) return false;
    // The textures go first, while the context they belong to still exists; the renderer's context
    // and then the shared ones follow.
    mediaCache->ClearAll();
    renderer->ReleaseGLContext();
    DravSceneRenderer::ReleaseSharedContexts();
    return true;
}

// The materials' textures are made again from their pictures at the next use.
static void ReleaseMaterialTextures(SceneX& target, MediaCache& cache) {
    // Channels 3 and 8 are left out. ReloadSceneMedia has the same list, and the two should change
    // together.
    static constexpr int32_t kTextureChannels[] = {0, 1, 2, 4, 5, 6, 7, 9};
    for (int32_t i = 0; i < target.MaterialCount(); ++i) {
        auto* material = dynamic_cast<MaterialX*>(target.GetMaterial(i));
        if (material == nullptr) continue;
        for (int32_t channel : kTextureChannels) {
            MediaEntry* entry = material->GetChannelTexture(channel);
            if (entry == nullptr) continue;
            // The material lets go of the entry before the cache releases it, so it is not left
            // pointing at a released texture.
            material->SetChannelTexture(channel, nullptr);
            cache.Release(entry);
        }
    }
}

// A null target means the manager's own scene. With no scene, or in quiet mode, it returns 0 and
// reports nothing located.
int DravSceneManager::LoadSceneMedia(SceneX* target, bool ask, bool retryMissing, bool* outLocated) {
    if (outLocated != nullptr) *outLocated = false;
    SceneX* checked = target != nullptr ? target : scene.get();
    if (checked == nullptr || quietMode) return 0;
    const bool mayAsk = ask && !mediaRepairAsked;
    bool located = false;
    const int result = DedupAndLoadImageFiles(*checked, FindMissingPicture, mayAsk, retryMissing, &located);
    if (outLocated != nullptr) *outLocated = located;
    // The flag ends up false only when this call was allowed to ask and its result was 0 or more.
    // After a result of -1, for example, it is true, and later calls do not ask, whatever their
    // ask argument, until something clears it as AskRepairSwatch does.
    mediaRepairAsked = !(mayAsk && result >= 0);
    return result;
}

// Carries out just the repair. The answer goes back to the caller, and no swatch is deleted here.
int32_t DravSceneManager::AskRepairSwatch(DravStyle* style, const char* kindWord) {
    char message[400];
    // The kind word is cut at 60 characters, which leaves room for the whole question in the
    // buffer; a null word becomes empty text.
    std::snprintf(message, sizeof message,
                  "\rThis %.60s is missing one or more texture maps.\r\rDo you want to Repair the problem, Delete the "
                  "swatch, or deal with it later?",
                  kindWord != nullptr ? kindWord : "");
    const int32_t answer = ShowAlert(nullptr, message, "Repair", "Delete", "Cancel", 0, "");
    if (answer == 1) {
        // The user asked for it: the pictures are looked for again, with the user's help.
        mediaRepairAsked = false;
        // The swatch's own scene comes first; without a style or a scene in it, the manager's
        // scene is repaired.
        SceneX* target = style != nullptr && style->GetScene() != nullptr ? style->GetScene() : scene.get();
        // The old textures go before the load, so that the next use builds them from the pictures
        // found now.
        if (target != nullptr && mediaCache != nullptr) ReleaseMaterialTextures(*target, *mediaCache);
        LoadSceneMedia(target, true, true);
    }
    // Both indexes are written again after every answer, Cancel included.
    WriteMaterialSwatchIndex(nullptr, false);
    WriteObjectStyleSwatchIndex(nullptr, false);
    return answer;
}

// Loads nothing itself: it refreshes the marks and releases the cached media of image files and
// materials left unmarked.
void DravSceneManager::ReloadSceneMedia() {
    if (scene == nullptr || mediaCache == nullptr) return;
    // Both marking calls must come before the loops, which decide by IsChanged what to release.
    scene->MarkListsChanged(1, true);
    scene->MarkSceneChanged(1, true);
    // The marks now tell what is in use; the cache keeps only the media of those.
    for (int32_t i = 0; i < scene->ImageFileCount(); ++i) {
        ImageFile* file = scene->GetImageFile(i);
        if (file != nullptr && !file->IsChanged() && file->GetTexture() != nullptr) mediaCache->ReleaseForOwner(file);
    }
    static constexpr int32_t kTextureChannels[] = {0, 1, 2, 4, 5, 6, 7, 9};
    for (int32_t i = 0; i < scene->MaterialCount(); ++i) {
        auto* material = dynamic_cast<MaterialX*>(scene->GetMaterial(i));
        if (material == nullptr || material->IsChanged()) continue;
        for (int32_t channel : kTextureChannels)
            if (MediaEntry* entry = material->GetChannelTexture(channel)) mediaCache->Release(entry);
    }
}

// ---- Background image ----------------------------------------------------------------

void DravSceneManager::SetBackgroundImage(const char* path, const ImageThumbnail* thumbnail, bool keepTiming) {
    // A null or empty path removes the background from the render state; an existing map stays in
    // the scene but is no longer always saved. With a path, the existing map is reused, or one is
    // made if there is none.
    if (scene == nullptr) return;
    auto* map = dynamic_cast<ImageMap*>(GetDefaultBackgroundImageMap());
    if (map != nullptr) map->SetAlwaysSaved(false);
    renderer->state.backgroundImageMap.Release();
    if (path == nullptr || path[0] == '\0') return;
    // The path and picture may be the map's own: both are copied before the map changes.
    const std::string newPath = path;
    const std::unique_ptr<ImageThumbnail> picture =
        thumbnail != nullptr ? std::make_unique<ImageThumbnail>(*thumbnail) : nullptr;
    if (map == nullptr) map = new ImageMap(*scene, kBackgroundMapName);  // the scene owns it
    map->SetAlwaysSaved(true);
    map->SetImagePath(newPath.c_str());
    map->SetThumbnail(picture.get());
    // keepTiming protects the start time alone; the hold and loop settings below are set on each
    // call.
    if (!keepTiming) map->startTime = -1.0;
    map->holdFirstFrame = true;
    map->holdLastFrame = true;
    map->loop = false;
    // The state refers to the map by name, so this link is made last, once the map is filled in.
    renderer->state.backgroundImageMap.Assign(map->GetNameRef());
}

// Null when there is no background image map. The text may be the map's own, so copy it if it has
// to last beyond a change of background.
const char* DravSceneManager::GetBackgroundImagePath() const {
    const auto* map = dynamic_cast<const ImageMap*>(GetDefaultBackgroundImageMap());
    return map != nullptr ? map->GetImagePath() : nullptr;
}

const ImageThumbnail* DravSceneManager::GetBackgroundThumbnail() const {
    const auto* map = dynamic_cast<const ImageMap*>(GetDefaultBackgroundImageMap());
    return map != nullptr ? map->GetThumbnail() : nullptr;
}

// On false both outputs are untouched. True means that the file could be opened, not that its
// picture could be decoded.
bool MakeFileThumbnail(const char* path, std::string& outPath, std::unique_ptr<qvPicture>& outPicture) {
    if (path == nullptr || path[0] == '\0') return false;
    {
        // Opened just to learn whether the file can be read; the block ends this object's life
        // before the picture loader goes to the same path.
        AFile file(path);
        if (file.OpenRead() != 0) return false;
    }
    outPath = path;
    const qvFileSpec spec(path);
    auto picture = std::make_unique<qvPicture>(37, 32, 24);
    (void)picture->LoadImageFile(spec.GetPath(), 37, 32);  // a picture that cannot be read leaves it blank
    outPicture = std::move(picture);
    return true;
}

// ---- Dialogs and objects ---------------------------------------------------------------

static qvPanelChild* OpenPanel(int32_t number) {
    // Null at any missing step, from the application to the panel itself, so callers test the
    // result before they refresh.
    TolbraneApp* app = GetApp();
    DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    return frames != nullptr ? frames->GetPanel(number) : nullptr;
}

void DravSceneManager::ShowPreferencesDialog() {
    TolbraneApp* app = GetApp();
    if (app == nullptr) return;
    app->SetupWindow().RunPreferences();
    if (qvPanelChild* view = OpenPanel(1)) view->Refresh(1);
}

void DravSceneManager::DeleteAllObjects() {
    TolbraneApp* app = GetApp();
    DravObjectManager* objects = app != nullptr ? app->GetObjectManager() : nullptr;
    if (scene == nullptr || objects == nullptr) return;
    // An earlier selection could hold a camera's or light's node, which the deletion below would
    // then take along.
    objects->DeselectAll();
    // The nodes of the tracks that move a camera or a light stay with their tracks: clearing
    // the objects keeps that animation, and a track whose node went would be given a new
    // one, under another name, at the next read. Locked and hidden objects go too.
    std::vector<const Object*> kept;
    if (DravTrackManager* tracks = app->GetTrackManager())
        for (int32_t t = 0; t < tracks->TrackCount(); ++t)
            if (const AnimTrack* track = tracks->GetTrack(t); track->GetTrackType() == DravTrackManager::kCameraTrack ||
                                                               track->GetTrackType() == DravTrackManager::kLightTrack)
                kept.push_back(track->GetTargetObject());
    // Objects are only selected here and deleted together afterwards, so the indexes stay valid
    // throughout the loop.
    for (int32_t i = 0; i < scene->ObjectCount(); ++i)
        if (Object* object = scene->GetObject(i); object != nullptr && std::find(kept.begin(), kept.end(), object) == kept.end())
            scene->AddToSelection(object, true, false, false);
    objects->SelectionChanged(true);
    objects->DeleteSelectedObjects(false, true, true);
    if (DravCameraManager* cameras = app->GetCameraManager()) {
        cameras->ReapplyLens();
        // Entry 0 is the current view; the saved views follow it.
        if (const DravCameraView* view = cameras->GetView(1)) cameras->ApplyView(*view, nullptr);
    }
    objects->Reset();
    for (int32_t number : {5, 11})
        if (qvPanelChild* bin = OpenPanel(number)) bin->Refresh(0);
    // The lights are reset before their panel is refreshed, so that it shows the new values.
    SetDefaultLightValues(*scene, kLightRigFull);
    if (qvPanelChild* lights = OpenPanel(9)) lights->Refresh(0);
    // The outlines and styles only the deleted objects used go now, as the next render's
    // tidying would take them: what OK writes is then what a read of it keeps.
    scene->MarkListsChanged(1, true);
}

// Stops at the first extruded object that lacks an outline; objects of other kinds do not count,
// and no scene gives false.
bool DravSceneManager::HasEmptyShapeObjects() const {
    if (scene == nullptr) return false;
    for (int32_t i = 0; i < scene->ObjectCount(); ++i)
        if (auto* extruded = dynamic_cast<ObjectX*>(scene->GetObject(i)); extruded != nullptr && extruded->LacksOutline())
            return true;
    return false;
}

// Uses the same test as HasEmptyShapeObjects, so the two agree on which objects are meant.
void DravSceneManager::SelectEmptyShapeObjects() {
    if (scene == nullptr) return;
    // Clears the old selection so that just the objects found below remain. Without an object
    // manager they are added to what is already selected.
    if (TolbraneApp* app = GetApp(); app != nullptr && app->GetObjectManager() != nullptr)
        app->GetObjectManager()->DeselectAll();
    for (int32_t i = 0; i < scene->ObjectCount(); ++i)
        if (auto* extruded = dynamic_cast<ObjectX*>(scene->GetObject(i)); extruded != nullptr && extruded->LacksOutline())
            scene->AddToSelection(extruded, true, false, false);
}

// Keeps two sets of settings for the scene's first camera and swaps them. The first switch on
// stores the present settings as "online" and, with no "offline" set yet, leaves the camera as it
// is; switching off stores "offline" and brings "online" back.
void DravSceneManager::SetOfflineCamera(bool on) {
    CameraX* camera = scene != nullptr && scene->CameraCount() > 0 ? scene->GetCamera(0) : nullptr;
    // Repeating the current mode must do nothing: a second switch on would store the offline
    // settings under "online".
    if (camera == nullptr || on == offlineCamera) return;
    offlineCamera = on;
    // The stored cameras live in a scene of their own, apart from the cameras of the project's
    // scene.
    if (cameraStates == nullptr) cameraStates = std::make_unique<SceneX>();
    const char* keptName = on ? "online" : "offline";
    const char* takenName = on ? "offline" : "online";
    auto* kept = cameraStates->FindCamera(keptName);
    if (kept == nullptr) kept = new CameraX(*cameraStates, keptName);  // the state scene owns it
    // Has to come before the other set is copied in, which overwrites the camera.
    kept->CopyFrom(*camera);
    if (auto* taken = cameraStates->FindCamera(takenName)) camera->CopyFrom(*taken);
}
