/*
 * Edits one light of the working scene at a time and shows the scene's lighting on a small ball
 * where the light can be turned by dragging. Control events reach HandleEvent, which writes to the
 * light or to the renderer's shadow state. Edits that need it then refresh other panels and reload
 * this one through Refresh, SelectLight and ShowLight. The panel and its viewer share the current
 * light: the viewer asks the panel for it when painting, and the panel hands it to the viewer's
 * tracker. Before the scene goes away, ReleaseLightStyle must drop these links; RebuildFromScene
 * or the next Refresh makes them again.
 */
#include "ui/panels/DravLightPanel.h"

#include "ui/controls/DravSwatchControl.h"
#include "ui/panels/Drav3DPanel.h"
#include "ui/views/LightDirectionTracker.h"
#include "managers/swatches/DravLightStyle.h"
#include "managers/DravFrameManager.h"
#include "managers/DravLightManager.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "render/ViewRenderState.h"
#include "scene/Camera.h"
#include "app/DefaultScene.h"
#include "scene/LightX.h"
#include "scene/MemberNames.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvColorControls.h"
#include "toolkit/controls/qvDivider.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvSlider.h"
#include "foundation/qvColor.h"
#include "toolkit/qvDevice.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPicture.h"
#include "foundation/Failure.h"

#include <cmath>
#include <cstdio>
#include <string>

// Null while the application, its scene manager or the scene is missing, so callers test the
// result. A non-null result also proves that the application and the scene manager exist, which
// Refresh relies on.
static SceneX* WorkingScene() {
    TolbraneApp* app = GetApp();
    return app != nullptr && app->GetSceneManager() != nullptr ? app->GetSceneManager()->GetScene() : nullptr;
}

// Does nothing when the application, the frame manager or the numbered panel is missing, so
// callers need no checks of their own.
static void RefreshPanel(int32_t number, int32_t code) {
    TolbraneApp* app = GetApp();
    DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    if (qvPanelChild* panel = frames != nullptr ? frames->GetPanel(number) : nullptr) panel->Refresh(code);
}

// The cast gives null when the viewer sits in some other kind of window, and the callers then skip
// the work that needs the panel.
static DravLightPanel* LightPanelOf(qvWindow* window) {
    return window != nullptr ? dynamic_cast<DravLightPanel*>(window->GetParent()) : nullptr;
}

// ---- The lighting viewer ---------------------------------------------------------------

DravLightingViewer::DravLightingViewer(const qvRect& frame, qvWindow* parentWindow)
    : qvGLWindow(frame, parentWindow, "", 0, false) {
    SetToolTip("Drag to set the direction of the selected light.", false);
    SetHelpText(
        "The view of the sphere matches the view of\rthe Main Camera.\r\rThe selected light is shown with a red "
        "box\raround its arrow.",
        false);
    BindLightingCamera();
}

DravLightingViewer::~DravLightingViewer() = default;

// Makes a new tracker for the current scene's "lighting_cam". Without that camera a tracker is
// still made, with a null camera, so a non-null tracker does not prove that the camera exists.
void DravLightingViewer::BindLightingCamera() {
    tracker.reset();
    qvRect local;
    GetLocalBounds(local);
    const int32_t width = local.GetWidth(), height = local.GetHeight();
    SceneX* scene = WorkingScene();
    Camera* camera = scene != nullptr ? scene->FindCamera<Camera>("lighting_cam") : nullptr;
    if (camera != nullptr) camera->SetAspect(height != 0 ? double(width) / height : 1.0);
    // The far edges are the last pixels, not the size: a viewer 118 wide and 120 high gives 117
    // and 119, and an aspect of about 0.98 above.
    tracker = std::make_unique<LightDirectionTracker>(camera, ViewRect(0, width - 1, height - 1, 0));
}

// The ball of the material thumbnails, lit by copies of the working scene's lights and seen
// from the direction "lighting_cam" looks from.
void DravLightingViewer::DrawPreview() {
    // Guards against painting again from inside a paint. It is static, so it covers every viewer
    // at once, and each way out after it is set has to clear it or no viewer would draw again.
    static bool drawing = false;
    SceneX* scene = WorkingScene();
    TolbraneApp* app = GetApp();
    if (drawing || IsHidden() || scene == nullptr || app == nullptr || app->GetSceneManager() == nullptr) return;
    drawing = true;
    qvRect local;
    GetLocalBounds(local);
    const int32_t width = local.GetWidth(), height = local.GetHeight();
    try {
        Camera* lighting = scene->FindCamera<Camera>("lighting_cam");
        // Has to come before the lighting camera's eye and target are read below, so that the ball
        // is seen from the direction that matches the main camera now.
        if (lighting != nullptr && tracker != nullptr) tracker->MatchCamera(app->GetSceneManager()->GetMainCamera());
        std::unique_ptr<SceneX> preview = NewMaterialPreviewScene("lightingPreview", scene, false);
        Camera* camera = preview->GetCamera<Camera>(0);
        if (camera != nullptr && lighting != nullptr) {
            // Only the viewing direction is taken from the lighting camera; the preview camera
            // keeps its own target and distance, so the ball keeps its size. With the target at
            // the origin, a distance of 10 and a lighting offset of (0, 3, 4), the length is 5,
            // the direction (0, 0.6, 0.8) and the new eye (0, 6, 8).
            const Point3 target = camera->GetTarget();
            const Point3 offset = camera->GetEye() - target;
            const double distance = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
            Point3 direction = lighting->GetEye() - lighting->GetTarget();
            const double length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
            // A lighting camera whose eye lies on its target has no direction. Dividing by its
            // zero length is avoided, and the preview camera stays as it was made.
            if (length > 0.0) {
                direction = direction * (1.0 / length);
                camera->SetEye(target + direction * distance);
                camera->SetAspect(height != 0 ? double(width) / height : 1.0);
            }
        }
        ViewRenderState state;
        // The preview's dark grey under a software draft of the ball.
        DravSceneRenderer::PrepareLightingViewState(state, width, height);
        // Copied by value because the same state is prepared again for the software draft, and
        // both ways of drawing should have this background.
        const auto grey = state.backgroundColor;
        // The working scene's own lights and their icons on the ball, with OpenGL; the
        // software draft below where OpenGL cannot draw.
        if (lighting != nullptr && width > 0 && height > 0) {
            DravLightPanel* panel = LightPanelOf(this);
            // A copy, so the settings for the OpenGL picture stay out of the state used by the
            // fallback.
            ViewRenderState glState = state;
            glState.flattenOnBackground = true;
            glState.clearColor = grey;
            ImageBuffer picture(width, height, kPixelFloat);
            // Draws the working scene itself, not the preview scene, and gets the panel's current
            // light as the selected one. Zero means the picture was made; any other result falls
            // through to the software draft.
            if (app->GetSceneManager()->GetRenderer().RenderLightingPreview(
                    picture, *scene, *lighting, panel != nullptr ? panel->CurrentLight() : nullptr, glState) == 0) {
                std::unique_ptr<qvPicture> shown = picture.ToPicture(nullptr, false, 0, 0);
                qvPaintDevice device(this);
                if (shown != nullptr && device.GetDC() != nullptr) shown->Draw(device, 0, 0, 0);
                // This return skips the reset at the end of the function, so the guard is cleared
                // here.
                drawing = false;
                return;
            }
        }
        DravSceneRenderer::PrepareControlThumbnailState(state, width, height);
        // These settings follow the prepare call so that it cannot overwrite them.
        state.antiAliasLevel = 1;
        state.backgroundColor = state.clearColor = grey;
        state.flattenOnBackground = true;
        std::unique_ptr<ImageBuffer> image = app->GetSceneManager()->GetRenderer().RenderSceneToImage(*preview, state);
        std::unique_ptr<qvPicture> picture = image != nullptr ? image->ToPicture(nullptr, false, 0, 0) : nullptr;
        qvPaintDevice device(this);
        if (picture != nullptr && device.GetDC() != nullptr) picture->Draw(device, 0, 0, 0);
    } catch (...) {
        // Nothing is drawn; the next paint tries again.
    }
    drawing = false;
}

// Drops the tracker, which was built on a camera of the scene, and ends a drag in progress. Until
// a new tracker is bound, mouse presses and moves do nothing and painting skips the camera match.
void DravLightingViewer::ForgetScene() {
    tracker.reset();
    dragging = false;
}

bool DravLightingViewer::Draw(qvEvent&) {
    DrawPreview();
    return true;
}

// Dragging is switched off while the ambient light is selected. The mouse is captured so that
// moves and the release still arrive when the pointer leaves the small viewer.
bool DravLightingViewer::OnMouseDown(qvEvent& event) {
    if (!dragEnabled || tracker == nullptr) return true;
    dragging = true;
    tracker->BeginDrag(event.position.x, event.position.y, event.shift);
    CaptureMouse();
    Refresh();
    return true;
}

bool DravLightingViewer::OnMouseMove(qvEvent& event) {
    if (!dragging || tracker == nullptr) return true;
    tracker->Drag(event.position.x, event.position.y);
    Refresh();
    // With Shift held during the move only the viewer is repainted. Panel 1 and the swatch then
    // wait for OnMouseUp, which updates both whatever the state of Shift.
    if (!event.shift) {
        RefreshPanel(1, 1);
        if (DravLightPanel* panel = LightPanelOf(this)) panel->MarkSwatchStale();
    }
    return true;
}

// The release and the refreshes run even when no drag was started, for example after a press on
// the viewer with the ambient light selected.
bool DravLightingViewer::OnMouseUp(qvEvent&) {
    if (dragging) Refresh();
    dragging = false;
    ReleaseMouse();
    RefreshPanel(1, 1);
    if (DravLightPanel* panel = LightPanelOf(this)) panel->MarkSwatchStale();
    return true;
}

// ---- The panel -------------------------------------------------------------------------

static qvSliderSetup SliderSetup(double minimum, double maximum, double value) {
    qvSliderSetup setup;
    setup.minimum = minimum;
    setup.maximum = maximum;
    setup.value = value;
    return setup;
}

static constexpr const char* kCommandsTitle = "Light Commands...";

// The name must match exactly, including case; a null light counts as not ambient.
static bool IsAmbient(const LightX* light) { return light != nullptr && std::string(light->GetName()) == "Ambient"; }

// Every control has to exist before the closing Refresh and SelectLight calls, because these use
// the controls without null checks. Light 1 is selected at the end, since index 0 is the place of
// the ambient light; in a scene with a single light that call is ignored and the selection made by
// Refresh stays.
DravLightPanel::DravLightPanel(const qvRect& frame, qvWindow* parentWindow)
    : qvPanelChild(frame, parentWindow, "DravLightPanel") {
    Create();
    SetPanelToolTip("This is where you control the settings of\rindividual lights.");
    SetPanelHelpText(
        "Tolbrane' built-in lights are all parallel\rstyle lighting.\r\rFor more control use the After Effects "
        "lights\rand turn on the Use Comp Lights option.\r(plug-in version).");
    lightMenu = std::make_unique<qvMenu>(qvRect(11, 5, 151, 22), this, kLightMenuId);
    lightMenu->SetToolTip("Choose a light to edit.", false);
    lightMenu->SetHelpText(
        "The bullet shows the selected light.\r\rIf the Light is in Italics the light is\rturned off.\r\rIf the "
        "Light is in Bold the light casts\rshadows.",
        false);
    commands = std::make_unique<qvMenu>(qvRect(186, 5, 326, 22), this, kCommandsId);
    commands->AddItem("Save Light To Bin", 1);
    commands->SetTitle(kCommandsTitle, false, false);
    commands->SetToolTip("Commands which act on lights.", false);
    swatch = std::make_unique<DravSwatchControl>(qvRect(221, 30, 281, 90), this, kSwatchId, 5, false, false, false, false);
    lightOn = std::make_unique<qvCheckbox>(qvRect(27, 30, 157, 47), this, "Turn On This Light", kOnId);
    lightOn->SetToolTip("Turns the selected light on or off.", false);
    colorCaption = std::make_unique<qvCaption>(qvRect(27, 60, 62, 77), this, "Color");
    color = std::make_unique<qvColorControl>(qvRect(62, 57, 88, 77), this, "", kColorId, qvColor(0));
    static constexpr const char* kColorHelp =
        "Dark colors will make the light seem dim.\r\rIt's better to select a light version of a color\rwhen "
        "tinting your lights.";
    for (qvWindow* part : {static_cast<qvWindow*>(colorCaption.get()), static_cast<qvWindow*>(color.get())}) {
        part->SetToolTip("Sets the color of the selected light.", false);
        part->SetHelpText(kColorHelp, false);
    }
    // Takes a pointer to the colour control, so that control must be made first. HandleEvent reads
    // the colour from it for both controls.
    dropper = std::make_unique<qvDropper>(qvRect(92, 57, 112, 77), this, kDropperId, color.get());
    dropper->SetToolTip("Choose a light's color from any pixel on\rthe screen.", false);
    intensity = std::make_unique<qvSlider>("Light Intensity", qvRect(26, 92, 174, 120), this, kIntensityId,
                                           SliderSetup(0, 100, 100));
    intensity->SetToolTip("Sets how bright the light is.", false);
    intensity->SetHelpText(
        "If you choose a dark color, an intensity of\r100 will still be dark.\r\rIf using many lights you should "
        "reduce the\rintensity of them all or else you'll get hot\rspots on your objects.",
        false);
    // The frame goes first: the check box sits on its top edge as the group's title and is
    // drawn over it.
    shadowFrame = std::make_unique<qvFill>(qvRect(202, 105, 362, 180), this, qvColor(7), true);
    shadows = std::make_unique<qvCheckbox>(qvRect(196, 97, 296, 114), this, "Shadow Casting", kShadowsId);
    shadows->SetToolTip("Turns shadow casting on or off.", false);
    darkness = std::make_unique<qvSlider>("Shadow Darkness", qvRect(206, 120, 354, 144), this, kDarknessId,
                                          SliderSetup(0, 100, 70));
    darkness->SetToolTip("Sets how dark a shadow appears in the\rfinal rendering.", false);
    darkness->SetHelpText("A darkness value of 0 creates no shadow.\r\rA darkness value of 100 is always too dark.",
                          false);
    softness = std::make_unique<qvSlider>("Shadow Softness", qvRect(206, 144, 354, 168), this, kSoftnessId,
                                          SliderSetup(1, 20, 8));
    softness->SetToolTip("Makes the edges of a shadow fuzzy.", false);
    softness->SetHelpText("Be careful, this setting can really increase\rrendering time.", false);
    allLightsCaption = std::make_unique<qvCaption>(qvRect(196, 185, 344, 202), this, "All Lights");
    noShadows = std::make_unique<qvCheckbox>(qvRect(196, 202, 344, 219), this, "Disable All Shadows", kNoShadowsId);
    noShadows->SetToolTip("Lets you turn off all shadows.", false);
    noShadows->SetHelpText("Useful when diagnosing rendering problems.", false);
    transparentShadows =
        std::make_unique<qvCheckbox>(qvRect(196, 224, 344, 241), this, "Transparent Shadows", kTransparentShadowsId);
    transparentShadows->SetToolTip(
        "Lights will use the transparency of the materials when casting shadows.", false);
    transparentShadows->SetHelpText(
        "This can be much slower than normal shadow rendering, but can offer more accurate shadows for\robjects "
        "with transparency.",
        false);
    viewer = std::make_unique<DravLightingViewer>(qvRect(29, 137, 147, 257), this);
    Refresh(0);
    SelectLight(1);
}

// The viewer is destroyed while the panel is still whole, because its painting casts the parent
// back to this class and asks for the current light.
DravLightPanel::~DravLightPanel() {
    Hide();
    viewer.reset();
    lightStyle.reset();
}

// The camera is bound explicitly because Refresh binds only when there is no tracker, and an
// existing one would keep the camera of the earlier scene. The menu is then refilled before light
// 1 is selected in it.
void DravLightPanel::RebuildFromScene(int32_t) {
    viewer->BindLightingCamera();
    Refresh(0);
    SelectLight(1);
}

// The swatch holds a plain pointer to the style, so it is detached before the style is destroyed.
// The selected index is kept, and a later Refresh with a mode other than 1 selects the light at
// the same position again.
void DravLightPanel::ReleaseLightStyle() {
    swatch->SetStyle(nullptr, false);
    lightStyle.reset();
    currentLight = nullptr;
    viewer->ForgetScene();
}

// Mode 0 refills the light menu and the scene-wide shadow boxes and reloads the selected light.
// Mode 1 leaves the menu and the light's controls alone and only matches the viewer's camera and
// repaints it. Other modes reload the selected light without refilling the menu.
void DravLightPanel::Refresh(int32_t mode) {
    SceneX* scene = WorkingScene();
    TolbraneApp* app = GetApp();
    if (scene == nullptr || app == nullptr) return;
    if (viewer->Tracker() == nullptr) viewer->BindLightingCamera();
    if (mode == 0) {
        lightMenu->Clear();
        // Items are added in scene order, so an item's position equals its light's index.
        // NameLightMenuItems relies on that, and HandleEvent gets the index back by subtracting
        // kFirstLightValue.
        for (int32_t i = 0; i < scene->LightCount(); ++i)
            lightMenu->AddItem(scene->GetLight(i)->GetName(), kFirstLightValue + i);
        const ViewRenderState& state = app->GetSceneManager()->GetRenderer().state;
        // The box is worded the other way round from the state: it is checked when shadows are not
        // rendered.
        if (!state.renderShadows) noShadows->Check(); else noShadows->Uncheck();
        if (state.shadowsHaveTransparency) transparentShadows->Check(); else transparentShadows->Uncheck();
        NameLightMenuItems();
    }
    if (viewer->Tracker() != nullptr) viewer->Tracker()->MatchCamera(app->GetSceneManager()->GetMainCamera());
    // Comes after the menu is filled, because SelectLight picks the light's entry in it.
    if (mode != 1) SelectLight(selectedIndex);
    if (!IsHidden()) viewer->Refresh();
}

// Replaces the scene's own light names with numbered ones that show the state. A visible,
// shadow-casting light at index 2 becomes "Light 2 (ON, Shadows)". When it or a parent is hidden
// it becomes "Light 2 (OFF)", whether or not it casts shadows.
void DravLightPanel::NameLightMenuItems() {
    SceneX* scene = WorkingScene();
    if (scene == nullptr) return;
    for (int32_t i = 0; i < scene->LightCount(); ++i) {
        auto* light = scene->GetLight<LightX>(i);
        char text[64];
        if (i == 0) {
            std::snprintf(text, sizeof text, "Ambient");
        } else {
            const char* state = light == nullptr || !light->IsVisibleWithParents() ? " (OFF)"
                                : light->CastsShadow()                            ? " (ON, Shadows)"
                                                                                   : " (ON)";
            std::snprintf(text, sizeof text, "Light %d%s", i, state);
        }
        lightMenu->SetItemText(i, text);
    }
}

// An index outside the scene's lights is ignored and the earlier selection stays, so callers may
// pass an index that no longer exists.
void DravLightPanel::SelectLight(int32_t index) {
    SceneX* scene = WorkingScene();
    if (scene == nullptr || index < 0 || index >= scene->LightCount()) return;
    auto* light = scene->GetLight<LightX>(index);
    // The lines below use the light unchecked, so they depend on this call not returning.
    if (light == nullptr) RaiseFailure();
    currentLight = light;
    selectedIndex = index;
    lightMenu->SelectValue(kFirstLightValue + index);
    // Either the name or the type is enough to make a light ambient. Such a light has no direction
    // to turn, so dragging is disabled and the tracker gets no light.
    const bool ambient = IsAmbient(light) || light->GetLightType() == LightType::Ambient;
    viewer->SetDragEnabled(!ambient);
    if (viewer->Tracker() != nullptr) viewer->Tracker()->SetLight(ambient ? nullptr : light);
    if (ambient) {
        noShadows->Uncheck();
        noShadows->Disable();
        transparentShadows->Disable();
    } else {
        noShadows->Enable();
        transparentShadows->Enable();
    }
    if (light->IsVisibleWithParents()) lightOn->Check(); else lightOn->Uncheck();
    ShowLight(light);
}

// A light's colour may lie outside 0..1 (scene text, host lights): converting that to
// 16 bits unclamped is undefined.
static uint16_t ColorChannel16(float value) {
    // The negated test also catches NaN, for which every comparison is false; zero, negative
    // values and NaN all give 0.
    if (!(value > 0.0f)) return 0;
    // The fraction is cut off, not rounded: 0.5 gives 32767, and everything from 1 up gives 65535.
    return value >= 1.0f ? 65535 : uint16_t(value * 65535.0f);
}

// Loads the controls from the light without changing it. Intensity and darkness are held as
// fractions and shown times 100, so 0.7 reads 70, while softness is shown as it is.
void DravLightPanel::ShowLight(LightX* light) {
    if (light == nullptr) return;
    // The swatch must let go of the old style before that style is destroyed on the next line.
    swatch->SetStyle(nullptr, false);
    lightStyle.reset();
    if (SceneX* scene = WorkingScene()) lightStyle = std::make_unique<DravLightStyle>(scene, *light, 1);
    swatch->SetStyle(lightStyle.get(), true);
    commands->SetTitle(kCommandsTitle, false, false);
    const FloatColor& c = light->GetColor();
    color->AssignColor(qvColor(ColorChannel16(c.red), ColorChannel16(c.green), ColorChannel16(c.blue), 0));
    intensity->SetValue(light->GetIntensity() * 100.0);
    darkness->SetValue(light->GetShadowDarkness() * 100.0);
    softness->SetValue(light->GetShadowSoftness());
    const bool ambient = IsAmbient(light);
    if (ambient) {
        shadows->Uncheck();
        shadows->Disable();
    } else {
        shadows->Enable();
        if (light->CastsShadow()) shadows->Check(); else shadows->Uncheck();
    }
    // Darkness and softness matter only for a light that casts shadows, so both sliders are
    // disabled otherwise.
    if (ambient || !light->CastsShadow()) {
        darkness->Disable();
        softness->Disable();
    } else {
        darkness->Enable();
        softness->Enable();
    }
    viewer->Refresh();
}

// Null before a light has been selected and after ReleaseLightStyle.
LightX* DravLightPanel::CurrentLight() const { return currentLight.Get(); }

// Marks the thumbnail before the redraw, so that the swatch is redrawn with the mark already set.
// Nothing happens while no light is shown.
void DravLightPanel::MarkSwatchStale() {
    if (lightStyle == nullptr) return;
    lightStyle->SetThumbnailStale(true);
    swatch->Redraw();
}

// Cases that break have changed something and go on to the shared refresh at the end; those that
// return early skip it. Where an undo step is recorded, this happens before the light is written,
// so that the step holds the old values.
bool DravLightPanel::HandleEvent(qvEvent& event) {
    TolbraneApp* app = GetApp();
    LightX* light = currentLight;
    const int32_t id = event.id, value = event.value;
    auto recordUndo = [&] {
        if (light != nullptr) RecordUndoForMember(*light, false);
    };
    switch (id) {
        case kSwatchId: return false;
        case kLightMenuId:
            if (value < 0) return false;
            SelectLight(value - kFirstLightValue);
            // The 3D views' light drags turn the light chosen here.
            if (DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr)
                if (auto* views = dynamic_cast<Drav3DPanel*>(frames->GetPanel(1)); views != nullptr)
                    views->SetActiveLightInViews(selectedIndex);
            return false;
        case kCommandsId:
            // The announcement that comes before a choice must not run a command or write the
            // swatch index.
            if (value == -12345) return false;
            if (value == 1 && light != nullptr && app != nullptr && app->GetLightManager() != nullptr) {
                app->GetLightManager()->AddStyleForLight(*light, -2, -2);
                RefreshPanel(10, 0);
                app->GetSceneManager()->WriteLightSwatchIndex(nullptr, false);
            }
            // Runs for every chosen command, and after the new style has been added when the
            // command was to save the light.
            if (app != nullptr) app->GetSceneManager()->WriteLightSwatchIndex(nullptr, true);
            break;
        case kOnId:
            // A check box announces its click before it changes (the undo step is taken
            // then) and once more with the change.
            if (value == -12345) return recordUndo(), false;
            if (light != nullptr) light->SetFlags(DAGNode::kFlagVisible, lightOn->IsChecked());
            NameLightMenuItems();
            break;
        case kColorId:
        case kDropperId: {
            // One path serves both the colour control and the dropper, since the chosen colour is
            // read from the colour control in either case. The 16-bit channels are divided by
            // 65535 to give 0 to 1, so a component above 1 in the old colour is lost once a new
            // one is chosen.
            recordUndo();
            const qvColor& chosen = color->GetColor();
            if (light != nullptr)
                light->SetColor(FloatColor{chosen.GetRed() / 65535.0f, chosen.GetGreen() / 65535.0f,
                                           chosen.GetBlue() / 65535.0f, 1.0f});
            MarkSwatchStale();
            break;
        }
        case kIntensityId:
            // Only the announcing event records an undo step, so the value changes that follow add
            // no more. It then goes on and writes the slider's current value; a slider at 35
            // stores 0.35.
            if (value == -12345) recordUndo();
            if (light != nullptr) light->SetIntensity(intensity->GetValue() / 100.0);
            MarkSwatchStale();
            break;
        case kShadowsId:
            if (value == -12345) return recordUndo(), false;
            if (light != nullptr) light->SetCastsShadow(shadows->IsChecked());
            if (shadows->IsChecked()) {
                darkness->Enable();
                softness->Enable();
            } else {
                darkness->Disable();
                softness->Disable();
            }
            NameLightMenuItems();
            break;
        case kDarknessId:
            if (value == -12345) recordUndo();
            if (light != nullptr) light->SetShadowDarkness(darkness->GetValue() / 100.0);
            break;
        case kSoftnessId:
            if (value == -12345) recordUndo();
            // The slider's value is cut to a whole number, so 8.7 is stored as 8.
            if (light != nullptr) light->SetShadowSoftness(int32_t(softness->GetValue()));
            break;
        case kNoShadowsId:
            if (app != nullptr) {
                // The setting is written to the live renderer and to the shadow settings, which
                // keeps the two equal. It belongs to no single light and records no undo step. The
                // Refresh at the end reads the renderer's value back into the box, so it has to be
                // stored first.
                app->GetSceneManager()->GetRenderer().state.renderShadows = !noShadows->IsChecked();
                ShadowSettings().renderShadows = !noShadows->IsChecked();
            }
            break;
        case kTransparentShadowsId:
            if (app != nullptr) {
                app->GetSceneManager()->GetRenderer().state.shadowsHaveTransparency = transparentShadows->IsChecked();
                ShadowSettings().shadowsHaveTransparency = transparentShadows->IsChecked();
            }
            return false;
        default: break;
    }
    // The other panels are refreshed after the light has changed. The Refresh that follows
    // rebuilds this panel's menu and reloads its controls from the light, keeping the selected
    // index.
    RefreshPanel(1, 1);
    RefreshPanel(15, 1);
    Refresh(0);
    return false;
}
