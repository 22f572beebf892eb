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

static DravSwatchControl* DraggedSwatch() { return dynamic_cast<DravSwatchControl*>(CurrentDragSource()); }

static void RefreshPanels(std::initializer_list<int32_t> numbers, int32_t code) {
    TolbraneApp* app = GetApp();
    DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    if (frames == nullptr) return;
    for (int32_t number : numbers)
        if (qvPanelChild* panel = frames->GetPanel(number)) panel->Refresh(code);
}

bool DravSceneView::OnDragEnter(qvEvent&) {
    if (!dropEnabled) return false;
    DravSwatchControl* source = DraggedSwatch();
    if (source == nullptr || source->HeldStyle() == nullptr) return false;
    switch (source->GetDragKind()) {
        case 1: dropKind = 1; break;
        case 3: dropKind = 2; break;
        case 4: dropKind = 3; break;
        default: return false;
    }
    Redraw();
    return true;
}

bool DravSceneView::OnDragOver(qvEvent&) { return false; }

bool DravSceneView::OnDragLeave(qvEvent&) {
    if (!dropEnabled) return true;
    dropKind = 0;
    Redraw();
    return true;
}

bool DravSceneView::OnDrop(qvEvent& event) {
    if (!dropEnabled) return false;
    DravSwatchControl* source = DraggedSwatch();
    TolbraneApp* app = GetApp();
    const int32_t kind = dropKind;
    dropKind = 0;
    if (source == nullptr || app == nullptr || source->HeldStyle() == nullptr) return false;
    // The event comes in the source's coordinates.
    qvRect sourceBounds, ownBounds, local;
    source->GetBoundsInTopWindow(sourceBounds, false);
    GetBoundsInTopWindow(ownBounds, false);
    GetLocalBounds(local);
    const qvPoint point(event.position.x + sourceBounds.left - ownBounds.left,
                        event.position.y + sourceBounds.top - ownBounds.top);
    const NameRefArray* candidates = renderState.useMemberList ? &renderState.memberList : nullptr;
    Camera* camera = FindCamera();
    const bool alt = source->WasAltAtPress();
    DravSceneManager* sceneManager = app->GetSceneManager();
    switch (kind) {
        case 1: {
            DravMaterialManager* materials = app->GetMaterialManager();
            auto* style = dynamic_cast<DravMaterialStyle*>(source->HeldStyle());
            if (materials == nullptr || style == nullptr) return false;
            materials->ApplyStyleAtPoint(&renderState, style, local, point, alt, camera, candidates);
            materials->Styles().SelectOnly(style);
            if (app->GetObjectManager() != nullptr && app->GetObjectManager()->FirstSelectedObject() != nullptr)
                materials->RefreshMaterialDocks();
            RefreshPanels({7, 6, 8, 15}, 0);
            RefreshPanels({1}, 1);
            break;
        }
        case 2: {
            DravObjectStyleManager* styles = app->GetObjectStyleManager();
            auto* style = dynamic_cast<DravObjectStyle*>(source->HeldStyle());
            if (styles == nullptr || style == nullptr) return false;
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
            lighting->ApplyLightingStyle(style, sceneManager->GetScene());
            lighting->Styles().SelectOnly(style);
            RefreshPanels({11}, 0);
            break;
        }
        default: return false;
    }
    Redraw();
    return true;
}
