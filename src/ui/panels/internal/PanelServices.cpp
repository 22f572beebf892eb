/*
 * Gives the panels short ways to reach the running application's managers, scene timing, renderer
 * state and UI text, with small helpers for menus and keys. The lookups start from the running
 * application or scene, keep nothing between calls and give null as soon as a link is missing, so
 * callers have one result to test.
 */
#include "ui/panels/internal/PanelServices.h"

#include "app/AppStrings.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "anim/AnimGlobals.h"
#include "managers/DravFrameManager.h"
#include "managers/DravTrackManager.h"
#include "render/DravSceneRenderer.h"
#include "scene/SceneX.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvFrameWindow.h"
#include "toolkit/qvPanel.h"
#include "toolkit/controls/qvMenu.h"

#include <memory>

namespace panels::detail {

DravTrackManager* Tracks() {
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetTrackManager() : nullptr;
}

AnimGlobals* Timing() {
    SceneX* scene = CurrentScene();
    // The cast passes null through, so a scene without timing and one whose globals are of another
    // type look the same to callers.
    return scene != nullptr ? dynamic_cast<AnimGlobals*>(scene->GetAnimGlobals()) : nullptr;
}

ViewRenderState* RendererState() {
    TolbraneApp* app = GetApp();
    DravSceneManager* scenes = app != nullptr ? app->GetSceneManager() : nullptr;
    return scenes != nullptr ? &scenes->GetRenderer().state : nullptr;
}

const char* UiText(int32_t number, const char* fallback) {
    const char* text = GetAppString(number);
    return text != nullptr && text[0] != '\0' ? text : fallback;
}

qvMenu* AddSubMenu(qvMenu& menu, const char* text) {
    auto sub = std::make_unique<qvMenu>(qvRect(-100, -100, 43, -82), menu.GetParent(), -1);
    // The raw pointer is taken before release empties the unique_ptr and hands the sub-menu to the
    // menu.
    qvMenu* result = sub.get();
    menu.AddSubMenu(text, sub.release());
    return result;
}

void ForwardKeyToFrame(qvEvent& event, bool down) {
    TolbraneApp* app = GetApp();
    DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    qvFrameWindow* frame = frames != nullptr ? frames->GetFrameWindow() : nullptr;
    if (frame == nullptr) return;
    if (down)
        frame->OnKeyDown(event);
    else
        frame->OnKeyUp(event);
}

}  // namespace panels::detail
