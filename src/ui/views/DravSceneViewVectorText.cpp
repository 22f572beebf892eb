// The vector editor's Text tool: a click opens the text dialog and places the typed text
// at the click, as new 3D text objects or as outlines of the one selected vector object.

#include "ui/views/DravSceneViewVector.h"

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "extrude/ObjectX.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/InputProfile2.h"
#include "managers/DravObjectManager.h"
#include "objects/Profile.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"
#include "toolkit/qvEvent.h"
#include "ui/panels/DravObjectListPanel.h"
#include "foundation/AttentionMessage.h"
#include "foundation/SystemUtilities.h"

#include <vector>

namespace {

constexpr int32_t kObjectListPanel = 15;

constexpr const char* kNoneSelectedMessage = "\rNo editable objects are selected. Select an object and try again.";
constexpr const char* kTooManyMessage = "\rToo many objects are selected. Select a single object and try again.";

SceneX* WorkingScene() {
    TolbraneApp* app = GetApp();
    return app != nullptr && app->GetSceneManager() != nullptr ? app->GetSceneManager()->GetScene() : nullptr;
}

}  // namespace

std::vector<ObjectX*> DravSceneViewVector::SelectedVectorObjects() const {
    std::vector<ObjectX*> out;
    SceneX* scene = WorkingScene();
    if (scene == nullptr) return out;
    for (int32_t i = 0; i < scene->SelectionCount(); ++i) {
        auto* object = dynamic_cast<ObjectX*>(scene->GetSelected(i));
        if (object == nullptr || TextBlock::IsTextCharObject(object)) continue;
        Profile* profile = object->ShapeProfile();
        if (profile != nullptr && profile->Outline() != nullptr) out.push_back(object);
    }
    // Without one in the scene's selection, the object whose outlines the view has selected.
    if (out.empty() && editedObject != nullptr && !SelectedOutlines().empty()) out.push_back(editedObject);
    return out;
}

void DravSceneViewVector::TextToolMouse(qvEvent& event, int32_t phase, int32_t subTool, bool shift, bool spare,
                                        bool ctrl, bool alt) {
    // A press or drag on an outline or on the transform box is the Selection tool's, at the
    // object level; a click elsewhere places text at the release.
    if (phase == 0) {
        activeHandle = 0;
        textPressOnSelection = false;
        if (ShownMembers().Count() == 0 && editedObject == nullptr && subTool != kSubToolTextBlock) {
            Beep();
            return;
        }
        EditorHitTest(event.position);
        textPressOnSelection = hitOutline != nullptr || hitKind != 0;
        if (textPressOnSelection) ArrowToolMouse(event, 0, kSubToolObjectSelect, shift, spare, ctrl, alt);
        return;
    }
    if (textPressOnSelection) {
        ArrowToolMouse(event, phase, kSubToolObjectSelect, shift, spare, ctrl, alt);
        return;
    }
    if (phase != 2) return;
    if (moved) {
        if (auto* list = dynamic_cast<DravObjectListPanel*>(OpenPanel(kObjectListPanel))) list->FitPreview(false);
        return;
    }
    TolbraneApp* app = GetApp();
    DravObjectManager* objects = app != nullptr ? app->GetObjectManager() : nullptr;
    SceneX* scene = WorkingScene();
    if (objects == nullptr || scene == nullptr) return;
    const Point3 at = ScreenToScene(pressPoint, &unitsPerPixel);
    if (subTool == kSubToolTextBlock) {
        objects->CreateTextObject(at, false, nullptr);
        RebuildSelectionBox(true);
        SetKeyboardFocusTo(this);
        return;
    }
    const std::vector<ObjectX*> selected = SelectedVectorObjects();
    if (selected.empty()) {
        ShowAttentionMessage(kNoneSelectedMessage);
        return;
    }
    if (selected.size() > 1) {
        ShowAttentionMessage(kTooManyMessage);
        return;
    }
    // The dialog drops the scene's selection; the object comes back as the selection.
    ObjectX* target = selected.front();
    SceneMember* first = scene->SelectionCount() > 0 ? scene->GetFirstSelected() : target;
    std::vector<CompositeCurve2> letters;
    objects->CreateTextObject(at, true, &letters);
    scene->ClearSelection(true);
    scene->AddToSelection(first, true, false, false);
    // The letters join the object as its only selected outlines, every point selected.
    if (editedObject != target) {
        editedObject = target;
        editedOutlineIndex = -1;
    }
    ClearHit();
    ClearOutlineSelection();
    InputProfile2* input = target->ShapeProfile()->Outline();
    for (CompositeCurve2& letter : letters) {
        letter.selected = 1;
        for (Curve2& curve : letter.curves)
            for (int32_t i = 0; i < curve.PointCount(); ++i) curve.PointAt(i).selected = 1;
        input->outlines.Append(letter);
    }
    SnapshotSelectedPoints();
    OutlineEdited();
    SetKeyboardFocusTo(this);
}
