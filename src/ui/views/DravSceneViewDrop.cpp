/*
 * Carries a swatch drag over the scene view from entry to drop, and finds and refreshes the
 * numbered panels that a drop affects. Entry turns the dragged swatch's kind into dropKind and
 * places a feedback box in the render state; moving over the view shifts that box. Leaving or
 * dropping sets dropKind back to 0 and the box position to -1. The drop depends on the dropKind
 * left by entry to choose which style manager applies the held style, then selects that style and
 * refreshes panels.
 */
#include "ui/views/DravSceneView.h"

#include "managers/swatches/DravLightingStyle.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/DravObjectStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravFrameManager.h"
#include "managers/DravLightingStyleManager.h"
#include "managers/DravMaterialManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravObjectStyleManager.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "ui/controls/DravSwatchControl.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPanel.h"

#include <initializer_list>

// Null when the current drag source is some other control or there is none, so callers test the
// result before using it.
static DravSwatchControl* DraggedSwatch() { return dynamic_cast<DravSwatchControl*>(CurrentDragSource()); }

qvPanelChild* DravSceneView::OpenPanel(int32_t number) {
    TolbraneApp* app = GetApp();
    DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    return frames != nullptr ? frames->GetPanel(number) : nullptr;
}

void DravSceneView::RefreshPanels(std::initializer_list<int32_t> numbers, int32_t code) {
    // Panels refresh in the order listed, and a number whose panel is not open is skipped.
    for (int32_t number : numbers)
        if (qvPanelChild* panel = OpenPanel(number)) panel->Refresh(code);
}

// Nothing is copied or applied while a swatch passes over the view: only the drop acts, so
// a drag that enters and leaves, or ends elsewhere, leaves the scene as it was.
bool DravSceneView::OnDragEnter(qvEvent& event) {
    if (!dropEnabled) return false;
    if (previewShown) SetPreviewShown(false);
    OnEnter(qvPoint(0, 0));
    DravSwatchControl* source = DraggedSwatch();
    if (source == nullptr || source->HeldStyle() == nullptr) return false;
    struct Feedback {
        int32_t swatchKind, dropKind, width, height;
    };
    // Each row maps a swatch kind to a drop kind and box half-sizes: swatch kind 3, for example,
    // gives dropKind 2 with 74 and 83. A kind without a row falls out of the loop and the drag is
    // refused.
    static constexpr Feedback kFeedback[3] = {{1, 1, 60, 60}, {3, 2, 74, 83}, {4, 3, 120, 83}};
    for (const Feedback& f : kFeedback) {
        if (source->GetDragKind() != f.swatchKind) continue;
        dropKind = f.dropKind;
        renderState.dropBoxX = event.position.x;
        renderState.dropBoxY = event.position.y;
        renderState.dropBoxHalfWidth = f.width;
        renderState.dropBoxHalfHeight = f.height;
        Redraw();
        return true;
    }
    return false;
}

bool DravSceneView::OnDragOver(qvEvent& event) {
    // The box follows the pointer only while dropKind holds one of the three values entry can
    // assign.
    if (!dropEnabled || dropKind < 1 || dropKind > 3) return false;
    renderState.dropBoxX = event.position.x;
    renderState.dropBoxY = event.position.y;
    Redraw();
    return false;
}

bool DravSceneView::OnDragLeave(qvEvent&) {
    OnLeave(qvPoint(0, 0));
    if (!dropEnabled) return true;
    dropKind = 0;
    renderState.dropBoxX = renderState.dropBoxY = -1;
    Redraw();
    return true;
}

bool DravSceneView::OnDrop(qvEvent& event) {
    if (!dropEnabled) return false;
    DravSwatchControl* source = DraggedSwatch();
    TolbraneApp* app = GetApp();
    // Taken before the reset because the switch below needs it; resetting here means the later
    // early returns also leave no drag state behind.
    const int32_t kind = dropKind;
    dropKind = 0;
    renderState.dropBoxX = renderState.dropBoxY = -1;
    if (source == nullptr || app == nullptr || source->HeldStyle() == nullptr) return false;
    // The event comes in the source's coordinates.
    qvRect sourceBounds, ownBounds, local;
    source->GetBoundsInTopWindow(sourceBounds, false);
    GetBoundsInTopWindow(ownBounds, false);
    GetLocalBounds(local);
    // Going through top-window coordinates converts the point: with the source's left edge at 500,
    // the view's at 200 and an event x of 10, the view x is 310.
    const qvPoint point(event.position.x + sourceBounds.left - ownBounds.left,
                        event.position.y + sourceBounds.top - ownBounds.top);
    const NameRefArray* candidates = renderState.useMemberList ? &renderState.memberList : nullptr;
    Camera* camera = FindCamera();
    const bool alt = source->WasAltAtPress();
    DravSceneManager* sceneManager = app->GetSceneManager();
    switch (kind) {
        case 1: {
            DravMaterialManager* materials = app->GetMaterialManager();
            // The cast confirms that the held style really is of the type the drop kind implies; a
            // mismatch returns before anything is applied.
            auto* style = dynamic_cast<DravMaterialStyle*>(source->HeldStyle());
            if (materials == nullptr || style == nullptr) return false;
            materials->ApplyStyleAtPoint(&renderState, style, local, point, alt, camera, candidates);
            materials->Styles().SelectOnly(style);
            if (app->GetObjectManager() != nullptr && app->GetObjectManager()->FirstSelectedObject() != nullptr)
                materials->RefreshMaterialDocks();
            // One call passes a single code to all its panels, so panel 1, which takes code 1,
            // needs its own.
            RefreshPanels({7, 6, 8, 15}, 0);
            RefreshPanels({1}, 1);
            break;
        }
        case 2: {
            DravObjectStyleManager* styles = app->GetObjectStyleManager();
            auto* style = dynamic_cast<DravObjectStyle*>(source->HeldStyle());
            if (styles == nullptr || style == nullptr) return false;
            // The object under the point is tried only when the selection call returns false.
            if (!styles->ApplyToSelectionAtPoint(&renderState, style, local, point, alt, camera, candidates))
                styles->ApplyToObjectAtPoint(&renderState, style, local, point, alt, camera, candidates);
            styles->Styles().SelectOnly(style);
            RefreshPanels({5, 7, 6, 8}, 0);
            RefreshPanels({1}, 1);
            RefreshPanels({14}, 0);
            break;
        }
        case 3: {
            DravLightingStyleManager* lighting = app->GetLightingStyleManager();
            auto* style = dynamic_cast<DravLightingStyle*>(source->HeldStyle());
            if (lighting == nullptr || style == nullptr || sceneManager == nullptr) return false;
            // Unlike the other two cases, this one ignores the drop point, camera and Alt state.
            lighting->ApplyLightingStyle(style, sceneManager->GetScene());
            lighting->Styles().SelectOnly(style);
            RefreshPanels({11}, 0);
            break;
        }
        // Kind 0, a drop with no accepted entry before it, ends here with nothing applied.
        default: return false;
    }
    Redraw();
    return true;
}
