/*
 * Shows and sets the scene renderer's anti-alias preset, and makes a still of the current frame
 * for a view. The preset is held by the renderer, not here: Refresh copies it to the menu, and
 * HandleEvent writes a new choice back after recording an undo step. RenderViewImage does the real
 * rendering, on a state of its own, and then sends the tracks back to their frame. The Render
 * command takes another path through RenderCurrentFrame, which makes no image but restores the
 * frame and clears the rendering flag.
 */
#include "ui/panels/DravOutputPanel.h"
#include "ui/panels/DravAnimTimelinePanel.h"

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "managers/DravCameraManager.h"
#include "managers/DravFrameManager.h"
#include "managers/DravTrackManager.h"
#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "render/ViewRenderState.h"
#include "scene/SceneX.h"
#include "toolkit/qvEvent.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvMenu.h"
#include "foundation/AttentionMessage.h"

#include <cstdio>

// Entry i has menu value i + 1, so the 17 labels stand for presets 1 to 17. The count is repeated
// in the constructor's loop and in the range test of Refresh; all three must agree.
static constexpr const char* kAntiAliasLabels[] = {
    "No AntiAliasing", "2x2", "2x2 +0.6", "2x2 +1.0", "2x2 +1.5", "3x3", "3x3 +0.6", "3x3 +1.0", "3x3 +1.5",
    "4x4",             "4x4 +0.6", "4x4 +1.0", "4x4 +1.5", "5x5", "5x5 +0.6", "5x5 +1.0", "5x5 +1.5"};

static DravSceneManager* Scenes() {
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetSceneManager() : nullptr;
}

// Does nothing when the app, the frame manager or the panel is missing, so callers need not test
// for an open panel.
static void RefreshPanel(int32_t number, int32_t reason) {
    TolbraneApp* app = GetApp();
    DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    if (qvPanelChild* panel = frames != nullptr ? frames->GetPanel(number) : nullptr) panel->Refresh(reason);
}

DravOutputPanel::DravOutputPanel(const qvRect& frame, qvWindow* parentWindow)
    : qvPanelChild(frame, parentWindow, "DravOutputPanel") {
    Create();
    SetPanelToolTip("This is where you control the final rendering");
    SetPanelHelpText(
        "If you are running a plug-in version\rof the software, some settings that\rusually appear here are "
        "controlled\rby the host software instead.\r\rFor instance, resolution and animation\rlength are controlled "
        "by the host.\r\rThe plug-in version also has no Render\rMovie button because that's controlled\rby the "
        "host too.");
    antiAliasMenu = std::make_unique<qvMenu>(qvRect(5, 12, 145, 29), this, kAntiAliasMenuId);
    for (int32_t i = 0; i < 17; ++i) antiAliasMenu->AddItem(kAntiAliasLabels[i], i + 1);
    // Value 6 is entry 5, "3x3". It stands until the first Refresh that finds a scene manager.
    antiAliasMenu->SelectValue(6);
    rendererCaption = std::make_unique<qvCaption>(qvRect(5, 34, 145, 51), this, "Standard Renderer");
    // OnSize ignores its event, so an empty one will do. It uses both controls without a null test
    // and therefore has to come after they are made.
    qvEvent size;
    OnSize(size);
}

// The header only forward-declares qvMenu and qvCaption, so their owners have to be destroyed
// here, where both types are complete.
DravOutputPanel::~DravOutputPanel() {
    rendererCaption.reset();
    antiAliasMenu.reset();
}

bool DravOutputPanel::OnSize(qvEvent&) {
    qvRect local;
    GetLocalBounds(local);
    const int32_t W = local.GetWidth();
    const int32_t H = local.GetHeight();
    // With no height the frames and minimum sizes stay as they were.
    if (H <= 0) return true;
    antiAliasMenu->SetFrame(qvRect(5, 12, 145, 29));
    rendererCaption->SetFrame(qvRect(5, 34, 145, 51));
    // Both limits must hold: a panel 150 wide and 200 high gets the minimum height 56, while one
    // 200 by 200 gets 61.
    const bool tallNarrow = H >= 174.2 && W <= 177.55;
    SetMinContentWidth(150, false);
    SetMinContentHeight(tallNarrow ? 56 : 61, false);
    return true;
}

void DravOutputPanel::Refresh(int32_t) {
    DravSceneManager* scenes = Scenes();
    if (scenes == nullptr) return;
    DravSceneRenderer& renderer = scenes->GetRenderer();
    const int32_t preset = renderer.GetAntiAliasPreset();
    // A preset outside 1 to 17 is shown as "No AntiAliasing", but the renderer's own value is left
    // alone.
    antiAliasMenu->SelectValue(preset >= 1 && preset <= 17 ? preset : 1);
    renderer.state.renderMode = 1;
    qvWindow::Refresh();
}

bool DravOutputPanel::HandleEvent(qvEvent& event) {
    switch (event.id) {
        case kAntiAliasMenuId:
            // A negative value leaves the preset alone and records no undo step, yet panel 1 is
            // still refreshed.
            if (DravSceneManager* scenes = Scenes(); event.value >= 0 && scenes != nullptr) {
                // Saved with the project: one undo step of the scene's settings.
                if (SceneX* scene = scenes->GetScene()) RecordUndoForSettings(*scene);
                // Comes after the undo step, which has to be recorded while the old preset is
                // still set.
                scenes->GetRenderer().SetAntiAliasPreset(event.value);
            }
            RefreshPanel(1, 1);
            return true;
        case kRenderCommand: {
            DravSceneManager* scenes = Scenes();
            TolbraneApp* app = GetApp();
            // This can be true only if Scenes() found a manager, which needs the app, so the code
            // below may use app without testing it when locked is set. The lock is lifted for the
            // command and put back at the end.
            const bool locked = scenes != nullptr && scenes->IsCameraLocked();
            if (locked && app->GetCameraManager() != nullptr) app->GetCameraManager()->SetCameraLocked(false);
            // A render is of the frame on show: playback stops first.
            if (DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr)
                if (auto* timeline = dynamic_cast<DravAnimTimelinePanel*>(frames->GetPanel(2)))
                    timeline->StopPlayback();
            // A command that arrives while the flag is set just clears it. Otherwise
            // RenderCurrentFrame clears it before returning, so the flag is false after either
            // branch.
            if (rendering) {
                rendering = false;
            } else {
                rendering = true;
                RenderCurrentFrame();
            }
            if (locked && app->GetCameraManager() != nullptr) {
                app->GetCameraManager()->SetCameraLocked(true);
                RefreshPanel(1, 1);
            }
            return false;
        }
        default: return false;
    }
}

DravOutputPanel::ViewImage DravOutputPanel::FitImageToView(int32_t viewWidth, int32_t viewHeight, double imageAspect) {
    ViewImage image;
    // Gives an image of all zeros for an empty view or a bad aspect. The negated comparison also
    // catches an aspect that is not a number.
    if (viewWidth <= 0 || viewHeight <= 0 || !(imageAspect > 0)) return image;
    const double viewAspect = double(viewWidth) / viewHeight;
    // An 800 by 400 view has aspect 2; for an image aspect of 1.5 the image is 600 by 400 with
    // borderX 100. A 400 by 400 view with image aspect 2 takes the other branch: 400 by 200 with
    // borderY 100.
    if (viewAspect >= imageAspect) {
        image.width = int32_t(viewHeight * imageAspect);
        image.height = viewHeight;
        image.borderX = int32_t((viewWidth - image.width) * 0.5);
    } else {
        image.width = viewWidth;
        image.height = int32_t(viewWidth / imageAspect);
        image.borderY = int32_t((viewHeight - image.height) * 0.5);
    }
    return image;
}

std::unique_ptr<ImageBuffer> DravOutputPanel::RenderViewImage(const char* cameraName, int32_t width, int32_t height) {
    DravSceneManager* scenes = Scenes();
    TolbraneApp* app = GetApp();
    SceneX* scene = scenes != nullptr ? scenes->GetScene() : nullptr;
    if (scene == nullptr) return nullptr;
    DravTrackManager* tracks = app->GetTrackManager();
    const double frame = tracks != nullptr ? tracks->GetCurrentFrame() : 0.0;
    DravSceneRenderer& renderer = scenes->GetRenderer();
    ViewRenderState state;
    // Camera name and size are set on this local state, so the renderer's own settings are not
    // replaced by those of one view.
    state.Assign(renderer.state);
    state.cameraName = ByteString(cameraName != nullptr ? cameraName : "");
    DravSceneRenderer::PrepareFinalRenderState(state, width, height, 1.0);
    std::unique_ptr<ImageBuffer> image;
    try {
        image = renderer.RenderSceneToImage(*scene, state);
    } catch (...) {
        image.reset();
    }
    if (tracks != nullptr) tracks->GoToFrame(frame, true, false, true);
    if (image == nullptr) ShowAttentionMessage("\rThe test render failed: nothing was rendered.");
    return image;
}

void DravOutputPanel::RenderCurrentFrame() {
    TolbraneApp* app = GetApp();
    DravTrackManager* tracks = app != nullptr ? app->GetTrackManager() : nullptr;
    const double frame = tracks != nullptr ? tracks->GetCurrentFrame() : 0.0;
    // The panel's own command involves no view: nothing is rendered here.
    if (tracks != nullptr) tracks->GoToFrame(frame, true, false, true);
    // Cleared before the refresh and redraw, so that whatever they reach sees the panel as idle.
    rendering = false;
    Refresh(0);
    RedrawDirty(true);
}
