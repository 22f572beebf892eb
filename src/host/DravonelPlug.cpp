/*
 * Keeps three holders of the same settings in step: the host's effect parameters, the
 * application's working scene, and two push-pop scenes that store copies of camera, lights and
 * object states. The Read...IntoParams methods go from scene to parameters and the Apply...Params
 * methods go back, while the push-pop copies move data between scenes. The flags ownCamera and
 * ownLights say whether the user's own or the composition's camera and lights are in use, and
 * decide what is copied or overwritten. Work arrives through the sequence calls, UserChangedParam,
 * the Set-Up Window dialog and DrawCustomUI, which applies the parameters before reading the
 * composition on top.
 */
#include "host/DravonelPlug.h"

#include "host/CompCameraLights.h"
#include "host/EffectParamSet.h"
#include "host/HostSuiteCache.h"
#include "host/qvParam.h"

#include "render/DravSceneRenderer.h"
#include "render/MediaCache.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimPose.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravCameraManager.h"
#include "managers/DravObjectManager.h"
#include "extrude/ProfileM.h"
#include "scene/Camera.h"
#include "scene/CameraX.h"
#include "scene/Group.h"
#include "scene/LightX.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"
#include "foundation/qvColor.h"
#include "foundation/Folders.h"

#include "platform/UIServices.h"

#include <cmath>
#include <new>
#include <string>

using namespace EffectParams;
using PushPop = DravonelPlug::PushPopDirection;

DravonelPlug::DravonelPlug(int32_t kind) : TolbranePlug(kind) {}

DravonelPlug::~DravonelPlug() = default;

// Returns null instead of throwing when the allocation fails; otherwise the caller owns the plug.
DravonelPlug* NewDravonelPlug(int32_t kind) { return new (std::nothrow) DravonelPlug(kind); }

HostError DravonelPlug::SetupParams(const HostCallFrame& call) { return SetupEffectParams(call); }

static SceneX* WorkingScene(const TolbraneApp* app) {
    // Without an application or scene manager there is no working scene; the helpers below that
    // look up cameras, lights and sets accept null.
    if (app == nullptr || app->GetSceneManager() == nullptr) return nullptr;
    return app->GetSceneManager()->GetScene();
}

// The main camera of a scene: its first camera.
static Camera* MainCamera(const SceneX* scene) {
    if (scene == nullptr) return nullptr;
    for (int32_t i = 0; i < scene->CameraCount(); ++i)
        if (auto* camera = scene->GetCamera<Camera>(i)) return camera;
    return nullptr;
}

static LightX* SceneLight(const SceneX* scene, int32_t i) {
    if (scene == nullptr || i < 0 || i >= scene->LightCount()) return nullptr;
    return dynamic_cast<LightX*>(scene->GetLight(i));
}

// Push-pop copies: the working scene's main camera and lights into another scene's
// camera of the same name and lights of the same position, or back.
static void CopyCamera(const SceneX* from, SceneX* to) {
    Camera* source = MainCamera(from);
    if (source == nullptr || to == nullptr) return;
    Camera* target = to->FindCamera<Camera>(source->GetName());
    if (target != nullptr) {
        target->CopyFrom(*source);
        return;
    }
    // Without a camera of that name in the target a new one is made, but just from a CameraX; a
    // source of another type is then not copied.
    if (auto* sourceX = dynamic_cast<CameraX*>(source)) new CameraX(*to, source->GetName(), *sourceX);  // the scene owns it
}

static void CopyLights(const SceneX* from, SceneX* to) {
    if (from == nullptr || to == nullptr) return;
    for (int32_t i = 0; i < from->LightCount(); ++i) {
        LightX* source = SceneLight(from, i);
        if (source == nullptr) continue;
        // Lights match by position, not by name. Extra lights in the target stay as they are.
        LightX* target = SceneLight(to, i);
        if (target == nullptr) target = new LightX(*to, source->GetName(), *source);  // the scene owns it
        else target->AssignLight(*source);
    }
}


static void CopyCameraPushPop(TolbraneApp* app, SceneX* other, PushPop direction) {
    SceneX* working = WorkingScene(app);
    // Directions are named from the other scene's side: ToScene writes the working scene into it,
    // FromScene reads it back. SetParamGroupEnabled takes this function or CopyLightsPushPop as a
    // pointer, so the two must keep the same signature.
    if (direction == PushPop::ToScene)
        CopyCamera(working, other);
    else
        CopyCamera(other, working);
}

static void CopyLightsPushPop(TolbraneApp* app, SceneX* other, PushPop direction) {
    SceneX* working = WorkingScene(app);
    if (direction == PushPop::ToScene)
        CopyLights(working, other);
    else
        CopyLights(other, working);
}

// The camera and/or the lights between the working scene and a push-pop scene.
// The top-level objects' transforms, through the track manager.
static void CopyObjectsPushPop(TolbraneApp* app, SceneX* other, PushPop direction) {
    DravTrackManager* tracks = app != nullptr ? app->GetTrackManager() : nullptr;
    if (tracks == nullptr) return;
    if (direction == PushPop::ToScene)
        tracks->CopyObjectStatesToScene(other);
    else
        tracks->CopyObjectStatesFromScene(other);
}

static void CopyPushPop(TolbraneApp* app, SceneX* other, PushPop direction, bool camera, bool lights,
                        bool objects) {
    if (camera) CopyCameraPushPop(app, other, direction);
    if (lights) CopyLightsPushPop(app, other, direction);
    if (objects) CopyObjectsPushPop(app, other, direction);
}

int DravonelPlug::StartApp(TolbraneApp* existing, bool showStartup) {
    // The base class starts the application first; on failure nothing is copied and no record is
    // made.
    if (TolbranePlug::StartApp(existing, showStartup) != 0) return -1;
    TolbraneApp* current = GetApp();
    if (current != nullptr) {
        // Without a window the start-up dialog has nothing to show; the start-up project
        // stands and the parameters take the scene's camera at the next change.
        if (showStartup) paramsNeedRefresh = true;
        CopyPushPop(current, current->GetHostPushPopScene(), PushPop::ToScene, true, true, false);
        // The options scene takes the camera and lights just when the start-up was shown;
        // otherwise what it holds stays.
        CopyPushPop(current, current->GetOptionsPushPopScene(), PushPop::ToScene, showStartup, showStartup, false);
        if (DravTrackManager* tracks = current->GetTrackManager(); tracks != nullptr) tracks->SetInstanceFlag(false);
    }
    // Made even without an application. CloseApp drops it again, so DrawCustomUI and
    // MarkHostSetParamsStale check for null before using it.
    appRecord = std::make_unique<AppRecord>();
    return 0;
}

int DravonelPlug::SaveToPushPopScenes(MemCmdIO*) {
    TolbraneApp* current = GetApp();
    if (current == nullptr) return 0;
    CopyPushPop(current, current->GetHostPushPopScene(), PushPop::ToScene, true, true, true);
    CopyPushPop(current, current->GetOptionsPushPopScene(), PushPop::ToScene, true, true, true);
    return 0;
}

int DravonelPlug::CloseApp() {
    appRecord.reset();
    return TolbranePlug::CloseApp() == 0 ? 0 : -1;
}

int DravonelPlug::PushSceneToHost() {
    TolbraneApp* current = GetApp();
    if (current == nullptr) return 0;
    // First the working scene is saved as it is, then the user's camera and lights replace the
    // composition's in it. With the composition's camera in use (ownCamera false), the working
    // scene now holds the user's camera, and PopSceneFromHost brings the composition's back.
    // Swapping the two copies would lose it.
    CopyPushPop(current, current->GetHostPushPopScene(), PushPop::ToScene, true, true, true);
    // The flat record carries the user's own camera and lights. The objects stay as they
    // are: the options scene is not refreshed after edits in the Set-Up Window, and taking
    // its object states here would write stale ones into the record.
    CopyPushPop(current, current->GetOptionsPushPopScene(), PushPop::FromScene, !ownCamera, !ownLights, false);
    return 0;
}

int DravonelPlug::PopSceneFromHost() {
    TolbraneApp* current = GetApp();
    if (current == nullptr) return 0;
    CopyPushPop(current, current->GetHostPushPopScene(), PushPop::FromScene, true, true, true);
    return 0;
}

int DravonelPlug::OnSequenceSetup() {
    TolbraneApp* current = GetApp();
    if (current == nullptr) return 0;
    CopyPushPop(current, current->GetHostPushPopScene(), PushPop::ToScene, true, true, true);
    // Camera and lights go to the options scene just when they are the user's own; otherwise the
    // composition's would overwrite the copy PushSceneToHost relies on.
    CopyPushPop(current, current->GetOptionsPushPopScene(), PushPop::ToScene, ownCamera, ownLights, true);
    // The selection keeps only the set of its first member that lies in one.
    if (DravObjectManager* objects = current->GetObjectManager(); objects != nullptr) {
        int32_t set = 0;
        (void)objects->SelectSetOfSelection(set);
    }
    // The renderer shows the animation paths and learns the host's frame.
    if (DravSceneManager* manager = current->GetSceneManager(); manager != nullptr)
        manager->GetRenderer().state.showMotionPaths = true;
    if (const HostInData* in = Call().inData; in != nullptr) {
        auto ratio = [](const HostRational& r) { return r.den == 0 ? 1.0 : double(r.num) / double(r.den); };
        FrameSize size;
        size.downsampleX = ratio(in->downsampleX);
        size.downsampleY = ratio(in->downsampleY);
        // Undoes the host's reduced resolution: a height of 540 at a downsample of 1/2 gives 1080.
        // A ratio of zero leaves the height as given instead of dividing by it.
        size.fullHeight = size.downsampleY != 0.0 ? in->height / size.downsampleY : in->height;
        size.pixelAspect = ratio(in->pixelAspectRatio);
        size.fullWidth = size.downsampleX != 0.0 ? in->width / size.downsampleX : in->width;
        SetFrameSize(size);
    }
    RefreshEffectsWindow();
    return 0;
}

int DravonelPlug::OnSequenceResetup() { return OnSequenceSetup(); }

// Camera type menu item ↔ camera mode: Orbit 0 ↔ 0, Look At 1 ↔ 2, Hand Held 2 ↔ 1.
static bool ModeOfItem(int32_t item, CameraMode& outMode) {
    // An unknown item leaves outMode alone, which is why ApplyCameraParams fills it with the
    // camera's mode beforehand.
    switch (item) {
    case 0: outMode = CameraMode::Orbit; return true;
    case 1: outMode = CameraMode::LookAt; return true;
    case 2: outMode = CameraMode::Handheld; return true;
    default: return false;
    }
}

// CameraMode::Transform, which the composition's camera sets, has no menu item, so the popup then
// keeps its choice.
static bool ItemOfMode(CameraMode mode, int32_t& outItem) {
    switch (mode) {
    case CameraMode::Orbit: outItem = 0; return true;
    case CameraMode::LookAt: outItem = 1; return true;
    case CameraMode::Handheld: outItem = 2; return true;
    default: return false;
    }
}

void DravonelPlug::ReadCameraIntoParams() {
    // The parameters keep the user's own camera while the composition's is in use.
    if (GetCheckboxParam(kUseCompCamera)) return;
    Camera* camera = MainCamera(WorkingScene(GetApp()));
    if (camera == nullptr) return;
    int32_t item = 0;
    if (ItemOfMode(camera->GetMode(), item)) SetPopupParam(kCameraType, item);
    const Point3& eye = camera->GetEye();
    const Point3& target = camera->GetTarget();
    SetFloatParam(kCameraEyeX, eye.x);
    SetFloatParam(kCameraEyeX + 1, eye.y);
    SetFloatParam(kCameraEyeX + 2, eye.z);
    SetFloatParam(kCameraTargetX, target.x);
    SetFloatParam(kCameraTargetX + 1, target.y);
    SetFloatParam(kCameraTargetX + 2, target.z);
    SetFloatParam(kCameraDistance, camera->GetDistance());
    SetFloatParam(kCameraTumbleLeft, camera->GetTumbleLeftRight());
    SetFloatParam(kCameraTumbleUp, camera->GetTumbleUpDown());
    SetFloatParam(kCameraRoll, camera->GetRoll());
    SetFloatParam(kCameraOrthoSize, camera->GetOrthoWidth());
}

// A parameter holds what the scene has when it is the scene's value as the parameter
// stored it (to the precision SetFloatParam compares at).
static bool SameAsParam(double param, double scene) { return std::fabs(param - scene) <= 0.00001; }

static bool SameAsParam(const Point3& param, const Point3& scene) {
    return SameAsParam(param.x, scene.x) && SameAsParam(param.y, scene.y) && SameAsParam(param.z, scene.z);
}

// The host's colour parameter has 8 bits a channel: a colour that rounds to its bytes is
// the one the parameter shows.
static bool SameAsColorParam(const FloatColor& param, const FloatColor& scene) {
    // Alpha is left out; ApplyLightParams sets it itself.
    return ColorChannelToByte(param.red) == ColorChannelToByte(scene.red) &&
           ColorChannelToByte(param.green) == ColorChannelToByte(scene.green) &&
           ColorChannelToByte(param.blue) == ColorChannelToByte(scene.blue);
}

void DravonelPlug::ApplyCameraParams() {
    if (GetCheckboxParam(kUseCompCamera)) return;
    Camera* camera = MainCamera(WorkingScene(GetApp()));
    if (camera == nullptr) return;
    CameraMode mode = camera->GetMode();
    const bool known = ModeOfItem(GetPopupParam(kCameraType), mode);
    const Point3 eye{GetFloatParam(kCameraEyeX), GetFloatParam(kCameraEyeX + 1), GetFloatParam(kCameraEyeX + 2)};
    const Point3 target{GetFloatParam(kCameraTargetX), GetFloatParam(kCameraTargetX + 1),
                        GetFloatParam(kCameraTargetX + 2)};
    const double distance = GetFloatParam(kCameraDistance);
    const double tumbleLeft = GetFloatParam(kCameraTumbleLeft);
    const double tumbleUp = GetFloatParam(kCameraTumbleUp);
    const double roll = GetFloatParam(kCameraRoll);
    const double orthoWidth = GetFloatParam(kCameraOrthoSize);
    // Parameters that hold the camera as it is leave it alone.
    if (mode == camera->GetMode() && SameAsParam(eye, camera->GetEye()) &&
        SameAsParam(target, camera->GetTarget()) && SameAsParam(distance, camera->GetDistance()) &&
        SameAsParam(tumbleLeft, camera->GetTumbleLeftRight()) && SameAsParam(tumbleUp, camera->GetTumbleUpDown()) &&
        SameAsParam(roll, camera->GetRoll()) && SameAsParam(orthoWidth, camera->GetOrthoWidth()))
        return;
    // One differing value is enough to have the whole set written, the mode excepted when its menu
    // item is unknown.
    if (known) camera->SetMode(mode);
    camera->SetEye(eye);
    camera->SetTarget(target);
    camera->SetDistance(distance);
    camera->SetTumbleLeftRight(tumbleLeft);
    camera->SetTumbleUpDown(tumbleUp);
    camera->SetRoll(roll);
    camera->SetOrthoWidth(orthoWidth);
}

void DravonelPlug::ReadLightsIntoParams() {
    if (GetCheckboxParam(kUseCompLights)) return;
    SceneX* scene = WorkingScene(GetApp());
    // Lights 1 to 3 have parameters; light 0, which takes the composition's ambient light, has
    // none here. Around the base b, the colour sits at b - 1, the intensity in percent at b, and
    // the y and x rotation at b + 1 and b + 2.
    for (int32_t k = 1; k <= 3; ++k) {
        LightX* light = SceneLight(scene, k);
        if (light == nullptr) continue;
        const int32_t b = LightBase(k);
        SetColorParam(b - 1, light->GetColor());
        SetFloatParam(b, light->GetIntensity() * 100.0);
        const Point3& rotate = light->GetLocalTransform().GetRotate();
        SetFloatParam(b + 1, rotate.y);
        SetFloatParam(b + 2, rotate.x);
    }
}

void DravonelPlug::ApplyLightParams() {
    SceneX* scene = WorkingScene(GetApp());
    for (int32_t k = 1; k <= 3; ++k) {
        LightX* light = SceneLight(scene, k);
        if (light == nullptr) continue;
        const int32_t b = LightBase(k);
        // Each value goes to the light only when the parameter no longer shows the light's
        // own: a colour finer than the parameter's bytes keeps its precision.
        const FloatColor param = GetColorParam(b - 1);
        FloatColor color = SameAsColorParam(param, light->GetColor()) ? light->GetColor() : param;
        // The parameter's alpha plays no part: a light leaves here opaque either way.
        color.alpha = 1.0f;
        light->SetColor(color);
        const double intensity = GetFloatParam(b);
        // Compared in percent, as ReadLightsIntoParams stored it: a light of 0.8 matches 80 and is
        // not rewritten.
        if (!SameAsParam(intensity, light->GetIntensity() * 100.0)) light->SetIntensity(intensity * 0.01);
        NodeTransform& transform = light->GetLocalTransform();
        // x comes from b + 2 and y from b + 1. The z angle is fixed at 0, so a light with another
        // z counts as changed and loses it.
        const Point3 rotate{GetFloatParam(b + 2), GetFloatParam(b + 1), 0.0};
        if (!SameAsParam(rotate, transform.GetRotate())) transform.SetRotate(rotate);
    }
}

static DAGNode* SetGroup(const SceneX* scene, int32_t n) {
    if (scene == nullptr) return nullptr;
    // Sets are found by name, so set 3 must be a node called "Set 3"; callers skip a missing one.
    const std::string name = "Set " + std::to_string(n);
    return dynamic_cast<DAGNode*>(scene->FindMember(name.c_str()));
}

void DravonelPlug::ReadSetsIntoParams(bool pivotsOnly) {
    SceneX* scene = WorkingScene(GetApp());
    for (int32_t n = 1; n <= kSetCount; ++n) {
        DAGNode* group = SetGroup(scene, n);
        if (group == nullptr) continue;
        NodeTransform& t = group->GetLocalTransform();
        // Offsets from o: translation at -5 to -3, origin at -1 to +1, rotation at +4 to +6, scale
        // in percent at +7 to +9. ApplySetParams reads the same layout, so the two must change
        // together.
        const int32_t o = SetPivotX(n);
        const Point3 origin = t.GetOrigin();
        SetFloatParam(o - 1, origin.x);
        SetFloatParam(o, origin.y);
        SetFloatParam(o + 1, origin.z);
        // UserChangedParam asks for the origins alone, for files in the old format.
        if (pivotsOnly) continue;
        const Point3 translate = t.GetTranslate();
        const Point3 rotate = t.GetRotate();
        const Point3 scale = t.GetScale();
        SetFloatParam(o - 5, translate.x);
        SetFloatParam(o - 4, translate.y);
        SetFloatParam(o - 3, translate.z);
        SetFloatParam(o + 4, rotate.x);
        SetFloatParam(o + 5, rotate.y);
        SetFloatParam(o + 6, rotate.z);
        SetFloatParam(o + 7, scale.x * 100.0);
        SetFloatParam(o + 8, scale.y * 100.0);
        SetFloatParam(o + 9, scale.z * 100.0);
    }
}

void DravonelPlug::ApplySetParams() {
    static const char* const kOrders[6] = {"xyz", "xzy", "yxz", "yzx", "zxy", "zyx"};
    SceneX* scene = WorkingScene(GetApp());
    for (int32_t n = 1; n <= kSetCount; ++n) {
        DAGNode* group = SetGroup(scene, n);
        if (group == nullptr) continue;
        const int32_t o = SetPivotX(n);
        const Point3 origin{GetFloatParam(o - 1), GetFloatParam(o), GetFloatParam(o + 1)};
        const Point3 translate{GetFloatParam(o - 5), GetFloatParam(o - 4), GetFloatParam(o - 3)};
        const Point3 rotate{GetFloatParam(o + 4), GetFloatParam(o + 5), GetFloatParam(o + 6)};
        const Point3 scale{GetFloatParam(o + 7) * 0.01, GetFloatParam(o + 8) * 0.01, GetFloatParam(o + 9) * 0.01};
        NodeTransform& t = group->GetLocalTransform();
        const int32_t order = GetPopupParam(o + 3);
        // Popup items 0 to 5 index the table, so 2 means "yxz"; a value outside that range keeps
        // the present order.
        if (order >= 0 && order < 6) t.SetRotateOrder(kOrders[order]);
        // Unlike the camera and lights, sets are written without a comparison, so the parameters
        // win over what the scene holds.
        t.SetOrigin(origin);
        t.SetTranslate(translate);
        t.SetRotate(rotate);
        t.SetScale(scale);
    }
}

void DravonelPlug::ApplyAllParams() {
    ApplyCameraParams();
    ApplyLightParams();
    ApplySetParams();
}

void DravonelPlug::ReadSceneIntoParams() {
    RefreshEffectsWindow();
    // Marked even when ReadCameraIntoParams returns early because the composition's camera is in
    // use.
    if (HostParamDef* type = ParamAt(kCameraType)) type->changeFlags = kParamChangedValue;
    ReadCameraIntoParams();
    ReadLightsIntoParams();
    ReadSetsIntoParams(false);
}

// Enables or disables (and collapses) a parameter group and tells the host; with copy the
// working scene's camera or lights go into "HostPushPop" (disabling) or come back from it.
void DravonelPlug::SetParamGroupEnabled(int32_t first, int32_t last, bool enable, bool copy,
                                        void (*copyPushPop)(TolbraneApp*, SceneX*, PushPopDirection)) {
    for (int32_t i = first; i <= last; ++i) {
        if (HostParamDef* param = ParamAt(i)) {
            if (enable) {
                // Enabling clears just the disabled bit; a group collapsed earlier keeps its
                // collapse flag.
                param->uiFlags &= ~kParamUIFlagDisabled;
            } else {
                param->uiFlags |= kParamUIFlagDisabled;
                param->flags |= kParamFlagCollapse;
            }
        }
        UpdateParamUI(i);
    }
    TolbraneApp* current = GetApp();
    if (!copy || current == nullptr) return;
    // Switching the composition's camera on stores the user's own in the push-pop scene, and
    // switching it off fetches it back; lights work the same way.
    copyPushPop(current, current->GetHostPushPopScene(), enable ? PushPop::FromScene : PushPop::ToScene);
}

void DravonelPlug::SetCameraParamsEnabled(bool enable, bool copy) {
    // Kept in the plug because the window may not exist yet; DrawCustomUI hands the flag to a
    // window it creates.
    ownCamera = enable;
    SetParamGroupEnabled(kCameraGroup, kCameraGroupEnd, enable, copy, CopyCameraPushPop);
    if (DravEffectsWindow* window = EffectsWindow()) window->SetOwnCameraEnabled(enable);
}

void DravonelPlug::SetLightParamsEnabled(bool enable, bool copy) {
    ownLights = enable;
    SetParamGroupEnabled(kLightsGroup, kLightsGroupEnd, enable, copy, CopyLightsPushPop);
    if (DravEffectsWindow* window = EffectsWindow()) window->SetOwnLightsEnabled(enable);
}

// The group starts and ends of the camera and lights groups and of sets 1 to 8: their
// changes do not re-pose.
static bool IsGroupBoundary(int32_t index) {
    if (index == kCameraGroupEnd || index == kLightsGroup || index == kLightsGroupEnd || index == kSetsGroup)
        return true;
    if (index < kFirstSetParam || index > kFirstSetParam + 8 * kParamsPerSet - 1) return false;
    // The place within one set: kFirstSetParam + kParamsPerSet + 4 is place 4 of set 2, a
    // boundary. Sets past the eighth were ruled out above.
    const int32_t offset = (index - kFirstSetParam) % kParamsPerSet;
    return offset == 0 || offset == 4 || offset == 8 || offset == 16;
}

void DravonelPlug::Repose() {
    DravTrackManager* tracks = GetApp() != nullptr ? GetApp()->GetTrackManager() : nullptr;
    if (tracks == nullptr || tracks->Scene() == nullptr) return;
    // The pose under the current frame of every track takes its objects' transforms.
    const double frame = tracks->GetCurrentFrame();
    for (int32_t i = 0; i < tracks->TrackCount(); ++i) {
        AnimTrack* track = tracks->GetTrack(i);
        AnimTrackSegment* segment = track->FindSegmentNearFrame(frame, true);
        if (segment == nullptr) segment = track->FindSegmentNearFrame(frame, false);
        if (auto* pose = dynamic_cast<AnimPose*>(segment)) pose->CaptureMovedStartTransforms(frame);
    }
    // The captures are finished before the tracks are rebuilt and set to the same frame, so both
    // steps start from the moved transforms.
    tracks->RebuildTracks();
    tracks->GoToFrame(frame, true, false, true);
    RefreshEffectsWindow();
}

int DravonelPlug::UserChangedParam(int32_t index) {
    DravSceneManager* manager = GetApp() != nullptr ? GetApp()->GetSceneManager() : nullptr;
    // Done once: an old-format file's origins go into the parameters before ApplySetParams runs,
    // which would otherwise write the parameters' own origins over the file's.
    if (!setsLoaded && manager != nullptr && manager->FileIsOldFormat()) {
        setsLoaded = true;
        ReadSetsIntoParams(true);
    }
    // Shared with DrawCustomUI: whichever runs first after start-up fills the camera parameters
    // and clears the flag.
    if (paramsNeedRefresh) {
        paramsNeedRefresh = false;
        ReadCameraIntoParams();
        if (HostParamDef* type = ParamAt(kCameraType)) type->changeFlags = kParamChangedValue;
    }
    if (index == kOnlineDocumentation) {
        ByteString address;
        BuildOnlineManualAddress(address);
        GetUIServices().ShellOpen(address.CStr());
        return 0;
    }
    // The sets take their values before Repose captures the transforms; camera and light values
    // wait for ApplyAllParams in DrawCustomUI.
    if (index >= kFirstSetParam && index <= kLastSetParam) ApplySetParams();
    // A ticked box disables the user's own group. Copying is on because the user's camera has to
    // be stored or fetched at the moment of the switch.
    if (index == kUseCompCamera) SetCameraParamsEnabled(!GetCheckboxParam(kUseCompCamera), true);
    if (index == kUseCompLights) SetLightParamsEnabled(!GetCheckboxParam(kUseCompLights), true);
    if (index == kScenePreview) ReadSceneIntoParams();
    // Index 168 falls between the two ranges and does not re-pose. The boundary test covers the
    // first range; from 169 on, every index up to kLastSetParam re-poses.
    const bool repose = (index >= kCameraType && index <= 167 && !IsGroupBoundary(index)) ||
                        (index >= 169 && index <= kLastSetParam);
    if (repose) Repose();
    return 0;
}

int DravonelPlug::UpdateParamsUI() {
    // Later calls do nothing while paramsUIDone stays set. Copying is off below since no switch
    // has taken place, and a copy would overwrite one of the two scenes.
    if (paramsUIDone) return 0;
    paramsUIDone = true;
    RefreshEffectsWindow();
    ownCamera = !GetCheckboxParam(kUseCompCamera);
    SetCameraParamsEnabled(ownCamera, false);
    ownLights = !GetCheckboxParam(kUseCompLights);
    SetLightParamsEnabled(ownLights, false);
    return 0;
}

int32_t DialogFrameCount(const HostTime& inPoint, const HostTime& duration, double rate) {
    if (duration.scale == 0 || inPoint.scale == 0) return 0;
    // The layer's first and last frame, each rounded to a whole frame: a layer of 300
    // frames at in-point 0 has 300 frames, as the render counts them.
    const double first = double(inPoint.value) * rate / inPoint.scale;
    const double length = double(duration.value) * rate / duration.scale;
    // Rounding both ends can differ from rounding the length: a start at 0.4 and a length of 10.2
    // give 11 - 0 = 11 frames, not 10.
    return int32_t(std::floor(first + length + 0.5) - std::floor(first + 0.5));
}

static void ReleaseGL(TolbraneApp& app) {
    if (DravSceneManager* manager = app.GetSceneManager()) {
        manager->GetMediaCache().ClearAll();
        manager->GetRenderer().ReleaseGLContext();
    }
}

std::unique_ptr<DravEffectsWindow> DravonelPlug::CreateEffectsWindow(int32_t width, int32_t height) {
    auto window = std::make_unique<DravEffectsWindow>(qvRect(0, 0, width, height), nullptr, 0, nullptr);
    window->SetPlug(this);
    return window;
}

DravEffectsWindow* DravonelPlug::EffectsWindow() const {
    TolbraneApp* current = GetApp();
    // Looked up each time, so the plug holds no pointer to a window the application may replace; a
    // window of another type gives null.
    return current != nullptr ? dynamic_cast<DravEffectsWindow*>(current->GetEffectsWindow()) : nullptr;
}

void DravonelPlug::RefreshEffectsWindow() {
    if (DravEffectsWindow* window = EffectsWindow()) window->Refresh(false);
}

void DravonelPlug::MarkHostSetParamsStale() {
    if (appRecord == nullptr) return;
    // DrawCustomUI applies the sets whenever the state is not -1, so -2 makes the next draw write
    // them.
    appRecord->state = -2;
    for (int32_t& entry : appRecord->first) entry = -2;
}

int DravonelPlug::DoDialog() {
    TolbraneApp* current = GetApp();
    const HostInData* in = Call().inData;
    if (current == nullptr || in == nullptr) return 0;
    ReleaseGL(*current);
    if (EffectsWindow() == nullptr)
        current->SetEffectsWindow(CreateEffectsWindow(DravEffectsWindow::kWidth, DravEffectsWindow::kHeight));
    // With a time scale of 30000 and a step of 1001 the rate is about 29.97, and time 10010 is
    // frame 10. A zero step gives frame 0 and rate 0.
    const double step = in->localTimeStep;
    const double frame = step != 0 ? in->currentTime / step : 0.0;
    const double rate = step != 0 ? in->timeScale / step : 0.0;
    {
        HostSuiteCache suites(in->basicSuite);
        HostLayer layer = nullptr;
        suites.Interface1().getEffectLayer(in->effectRef, &layer);
        HostTime inPoint, duration;
        suites.Layer11().getLayerInPoint(layer, &inPoint);
        suites.Layer11().getLayerDuration(layer, &duration);
        SetTotalFrames(DialogFrameCount(inPoint, duration, rate));
        SetCurrentFrameClamped(int32_t(frame), WorkingScene(current));
    }
    // The effects window runs the Set-Up Window and puts the host's data back on every
    // way out.
    if (DravEffectsWindow* window = EffectsWindow()) window->OpenSetupWindow();
    // Released a second time because the Set-Up Window may have filled the cache and opened a
    // context again.
    ReleaseGL(*current);
    RefreshEffectsWindow();
    MarkHostSetParamsStale();
    return 0;
}

int DravonelPlug::DrawCustomUI(int32_t, const HostColor16* background) {
    // Comes before ApplyAllParams, which would otherwise put the old parameter values over the
    // start-up project's camera.
    if (paramsNeedRefresh) {
        paramsNeedRefresh = false;
        ReadCameraIntoParams();
        if (HostParamDef* type = ParamAt(kCameraType)) type->changeFlags = kParamChangedValue;
    }
    // During a drag the parameters are held back so that they do not overwrite what the drag is
    // changing in the scene.
    if (!customUIDrag) ApplyAllParams();
    // Runs during a drag too, and covers the sets when ApplyAllParams was skipped.
    if (appRecord != nullptr && appRecord->state != -1) ApplySetParams();
    TolbraneApp* current = GetApp();
    if (current == nullptr) return 0;
    if (EffectsWindow() == nullptr) {
        std::unique_ptr<DravEffectsWindow> window =
            CreateEffectsWindow(DravEffectsWindow::kWidth, DravEffectsWindow::kHeight);
        if (background != nullptr) {
            qvColor color(6);
            color.SetRGB(background->red, background->green, background->blue);
            window->SetBackgroundColor(color, false);
        }
        // The plain pointer is needed after the move, which empties the unique_ptr.
        DravEffectsWindow* shown = window.get();
        current->SetEffectsWindow(std::move(window));
        ownCamera = !GetCheckboxParam(kUseCompCamera);
        shown->SetOwnCameraEnabled(ownCamera);
        ownLights = !GetCheckboxParam(kUseCompLights);
        shown->SetOwnLightsEnabled(ownLights);
        shown->Refresh(false);
        shown->Show();
    }
    if (DravSceneManager* manager = current->GetSceneManager(); manager != nullptr && manager->ReleaseGLUnlessShared())
        EffectsWindow()->ReleaseViewContext();
    // The preview shows the composition's camera and lights where the parameters ask for
    // them, as the render does.
    const HostInData* in = Call().inData;
    SceneX* scene = WorkingScene(current);
    if (in == nullptr || scene == nullptr) return 0;
    HostSuiteCache suites(in->basicSuite);
    // Comes after the parameters were applied, so the composition's values end up on top. The
    // flags are inverted because own means not the composition's, and -1 asks for the current
    // time.
    return ReadHostCameraAndLights(suites, *in, PluginId(), *scene, DravCameraManager::GetSceneCamera(), !ownCamera,
                                   !ownLights, -1)
        .error;
}
