/*
 * Lets the user edit the bevel profile of an extruded object and look around it. The tool row
 * keeps a state number that says whether the point editor or the camera controller takes the
 * mouse, and the view sends its presses, drags and releases to that one. An edit changes the
 * editor's style first, is then copied to the selected objects, and the release brings fragments,
 * views, swatch and panels up to date. A material drag uses the same editor: entering starts a
 * press in material mode, moving drags it, and the drop ends it and goes back to Split. Both
 * helpers are null until RebuildEditors has run, and until then the view paints nothing.
 */
#include "ui/views/DravProfileViewer.h"

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "render/gl/GLProfileViews.h"
#include "scene/Camera.h"
#include "scene/SceneX.h"
#include "managers/DravCameraManager.h"
#include "managers/DravFrameManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "ui/controls/DravSwatchControl.h"
#include "ui/panels/DravObjectStylePanel.h"
#include "ui/panels/DravPalettePanel.h"
#include "toolkit/controls/qvDragCtl.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/qvPanel.h"
#include "objects/Object.h"

#include <cstring>

namespace {

// The x value is the button's left edge in the row, and normal and pressed are picture numbers.
// Buttons are 24 wide, so x 0 and 36 leave a gap of 12 while 72, 96 and 120 touch.
struct ButtonSpec {
    int32_t id, x, normal, pressed;
    const char* tip;
};

// Buttons are looked up by id, so the order here is free, but the count 5 is repeated in the
// constructor's loop and in the size of the member array.
constexpr ButtonSpec kButtons[5] = {
    {DravProfileToolbar::kVisibilityButton, 0, 168, 174, "Turn the visibility of Splits on or off"},
    {DravProfileToolbar::kSplitButton, 36, 178, 179, "Create or move a Split"},
    {DravProfileToolbar::kMoveButton, 72, 171, 189, "Move the profile side to side."},
    {DravProfileToolbar::kSizeButton, 96, 119, 120, "Move the profile bigger or smaller\rby dragging up or down."},
    {DravProfileToolbar::kZoomButton, 120, 170, 190,
     "Click to zoom in, Option/Alt click to zoom out.\r\rDouble click to Fit All."},
};

// Looked up by name at each call rather than kept, so a camera that was replaced in the scene is
// picked up. Null when there is no scene or no such camera.
Camera* ProfileCamera(SceneX* scene) { return scene != nullptr ? scene->FindCamera<Camera>("profile_cam") : nullptr; }

// Null stands for a missing application or frame manager as well as for a panel that cannot be
// had, so callers test the result once.
qvPanelChild* OpenPanel(int32_t number) {
    TolbraneApp* app = GetApp();
    DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    return frames != nullptr ? frames->GetPanel(number) : nullptr;
}

// The cast gives null for a null pointer and for a panel of another type, so one test by the
// caller covers both.
DravPalettePanel* MaterialDocks() { return dynamic_cast<DravPalettePanel*>(OpenPanel(7)); }

DravObjectManager* Objects() { return GetApp() != nullptr ? GetApp()->GetObjectManager() : nullptr; }

// Every selected object's style takes what the editor's last step changed; a drag step
// hands on the split it moves, a release none.
void CopyEditToSelection(const ProfilePointEditor& editor, bool dragStep) {
    // These starting values mean that nothing was edited: if part is still 0 after the call,
    // nothing is copied.
    int32_t outline = -1, part = 0, split = -1;
    editor.GetLastEdit(outline, part, split);
    if (DravObjectManager* objects = Objects(); objects != nullptr && part != 0)
        objects->CopySplitsToSelection(outline, part, false, dragStep ? split : -1);
}

DravTrackManager* Tracks() { return GetApp() != nullptr ? GetApp()->GetTrackManager() : nullptr; }

// What shows the styles the editor changed: the selected objects' fragments, the 3D
// Preview, the style's swatch and the object panels. Cutting the fragments again makes
// new pieces; with `savedSelection` the selection taken before the release comes back.
void RefreshAfterProfileEdit(ObjectXStyle* edited, DravTrackManager* savedSelection) {
    // The fragmented objects are gathered before the update, so the walk over the selection has
    // ended by the time pieces are replaced.
    if (DravObjectManager* objects = Objects()) {
        PointerArray fragmented;
        int32_t cursor = 0;
        while (Object* object = objects->NextSelectedObject(cursor))
            if (object->HasStateFlags(Object::kStateHasFragments)) fragmented.Append(object);
        if (!fragmented.IsEmpty()) objects->UpdateFragmentedObjects(fragmented, false);
    }
    // Placed after the recut, which replaces pieces, and before the repaints below, so that they
    // show the restored selection.
    if (savedSelection != nullptr) savedSelection->RestoreSelectionSnapshot(true);
    if (GetApp() != nullptr && GetApp()->GetCameraManager() != nullptr) GetApp()->GetCameraManager()->UpdateCurrentView();
    if (qvPanelChild* preview = OpenPanel(1)) preview->Refresh(1);
    if (auto* styles = dynamic_cast<DravObjectStylePanel*>(OpenPanel(5)); styles != nullptr && edited != nullptr)
        styles->UpdateSwatchOfStyledObject(edited);
    for (int32_t number : {14, 15})
        if (qvPanelChild* panel = OpenPanel(number)) panel->Refresh(0);
}

}  // namespace

// ---- Tool row ------------------------------------------------------------------------------

DravProfileToolbar::DravProfileToolbar(const qvRect& frame, qvWindow* parentWindow)
    : qvWindow(frame, parentWindow, "Profile Toolbar") {
    // The buttons take this window as their parent, so it is created before them.
    Create();
    for (int32_t i = 0; i < 5; ++i) {
        const ButtonSpec& spec = kButtons[i];
        buttons[i] = std::make_unique<qvPictureButton>(qvRect(spec.x, 5, spec.x + 24, 27), this, spec.id);
        buttons[i]->SetNormalPicture(spec.normal);
        buttons[i]->SetPressedPicture(spec.pressed);
        buttons[i]->SetHoverDownPicture(spec.pressed);
        buttons[i]->SetToolTip(spec.tip, false);
    }
    Button(kSplitButton)
        ->SetHelpText("Click on a profile's edge to split it.\r\rCreate Splits to color bevels differently from "
                      "sides.\r\rSlide an arrow along the edge to move the Split.\r\rDrag a Split arrow off the "
                      "profile to delete it.",
                      false);
    Button(kZoomButton)->SetUserValue(1);
    // The row starts with splits visible and the Split button down. Only the buttons change here:
    // state stays 2, so neither helper takes the mouse until SetMode is called.
    Button(kVisibilityButton)->Press();
    current = Button(kSplitButton);
    current->Press();
}

// Defined here because the header only declares qvPictureButton, and unique_ptr needs the whole
// type to delete it.
DravProfileToolbar::~DravProfileToolbar() = default;

// An unknown id gives null. The calls in this class use the result unchecked, so the ids they pass
// must stay in kButtons.
qvPictureButton* DravProfileToolbar::Button(int32_t id) const {
    for (const auto& button : buttons)
        if (button != nullptr && button->GetId() == id) return button.get();
    return nullptr;
}

// Replaces both helpers, so pointers got earlier from Editor or Controller are dead afterwards.
// The new editor is given no style here; SetStyle has to follow. The rectangle holds the last
// pixel, not the size: 200 by 100 gives 0, 199, 99, 0.
void DravProfileToolbar::RebuildEditors(SceneX& scene, int32_t width, int32_t height) {
    editor.reset();
    controller.reset();
    Camera* camera = ProfileCamera(&scene);
    const ViewRect rect(0, width - 1, height - 1, 0);
    controller = std::make_unique<SceneViewController>(nullptr, camera, rect, false);
    editor = std::make_unique<ProfilePointEditor>(camera, rect);
}

// Gives the helpers a new size without replacing them, so pointers to them stay valid, unlike
// after RebuildEditors.
void DravProfileToolbar::SetViewRect(SceneX* scene, int32_t width, int32_t height) {
    const ViewRect rect(0, width - 1, height - 1, 0);
    if (controller != nullptr) controller->SetCamera(nullptr, rect);
    if (editor != nullptr) editor->SetCamera(ProfileCamera(scene), rect);
}

// A style given while there is no editor is not remembered, so this has to come after
// RebuildEditors.
void DravProfileToolbar::SetStyle(ObjectXStyle* style) {
    if (editor != nullptr) editor->SetStyle(style, true);
}

// The old button is released before the new one is pressed, so choosing the current button again
// still leaves it down. Null leaves no button down.
void DravProfileToolbar::SelectToolButton(qvPictureButton* button) {
    if (current != nullptr) current->Release();
    current = button;
    if (current != nullptr) current->Press();
}

// The state becomes 1 even without a controller. The mouse handlers test the controller too, so
// the view then passes nothing on, and GetMode answers 0.
void DravProfileToolbar::SetControllerTool(ControllerTool tool) {
    state = 1;
    if (controller == nullptr) return;
    controller->SetMode(ControllerMode::Camera);
    controller->SetTool(tool);
}

// Material mode has no button of its own and shows Split as pressed. A number outside the five
// modes, such as 2, also presses Split but leaves the state and both helpers as they were.
void DravProfileToolbar::SetMode(int32_t mode) {
    const int32_t id = mode == kModeSize ? kSizeButton : mode == kModeMove ? kMoveButton
                                                     : mode == kModeZoom ? kZoomButton
                                                                         : kSplitButton;
    // Only Split mode forces the marks on. Material mode leaves the visibility button as the user
    // set it.
    if (mode == kModeSplit && !Button(kVisibilityButton)->IsPressed()) {
        // Split editing shows the splits again.
        Button(kVisibilityButton)->Press();
        if (editor != nullptr)
            editor->Marks().flags |= ProfileViewMarks::kShowMarkers | ProfileViewMarks::kShowPoints;
    }
    SelectToolButton(Button(id));
    if (mode == kModeSplit || mode == kModeMaterial) {
        state = 0;
        // The editor numbers its modes one higher than the tool row: Split 0 becomes 1 and
        // Material 1 becomes 2.
        if (editor != nullptr) editor->SetMode(mode + 1);
    } else if (mode == kModeSize || mode == kModeMove || mode == kModeZoom) {
        SetControllerTool(mode == kModeSize ? ControllerTool::Dolly : mode == kModeMove ? ControllerTool::Track
                                                                                          : ControllerTool::Zoom);
    }
}

// The mode is read back from the helper that is active instead of from a stored copy. State 2, a
// missing controller and any other controller tool all read as 0, the same as Split.
int32_t DravProfileToolbar::GetMode() const {
    if (state == 0) return editor != nullptr && editor->GetMode() == ProfilePointEditor::kModeMaterial ? 1 : 0;
    if (state != 1 || controller == nullptr) return 0;
    switch (controller->GetTool()) {
    case ControllerTool::Track: return kModeMove;
    case ControllerTool::Dolly: return kModeSize;
    case ControllerTool::Zoom: return kModeZoom;
    default: return 0;
    }
}

// Cases that break also refresh the parent panel; Move and Size return before that, as they change
// no marks and no camera. Other ids count as handled and do nothing.
bool DravProfileToolbar::HandleEvent(qvEvent& event) {
    switch (event.id) {
    case kVisibilityButton: {
        qvPictureButton* visibility = Button(kVisibilityButton);
        // The button's own pressed state is the record of visibility, so it is flipped first and
        // the editor's flags are then set from it. Both flags go on or off together.
        visibility->TogglePressed();
        const int32_t bits = ProfileViewMarks::kShowMarkers | ProfileViewMarks::kShowPoints;
        if (editor != nullptr) {
            if (visibility->IsPressed())
                editor->Marks().flags |= bits;
            else
                editor->Marks().flags &= ~bits;
        }
        break;
    }
    case kSplitButton: SetMode(kModeSplit); break;
    case kMoveButton: SetMode(kModeMove); return true;
    case kSizeButton: SetMode(kModeSize); return true;
    case kZoomButton:
        SetMode(kModeZoom);
        // The Zoom tool is chosen before the fit, so it stays active afterwards.
        if (event.value == 1 && editor != nullptr) editor->FitCamera();
        break;
    default: return true;
    }
    if (qvWindow* panel = GetParent()) panel->Refresh();
    return true;
}

// ---- View ----------------------------------------------------------------------------------

DravProfileViewer::DravProfileViewer(const qvRect& frame, qvWindow* parentWindow, DravProfileToolbar& tools)
    : qvGLWindow(frame, parentWindow, "", 0, true), toolbar(tools) {}

DravProfileViewer::~DravProfileViewer() = default;

// Only the first selected member counts: if it is not an extruded object the answer is null, even
// when a later one is.
ObjectX* DravProfileViewer::EditedObject(SceneX& scene) {
    auto* object = dynamic_cast<ObjectX*>(scene.GetFirstSelected());
    return object != nullptr && object->ObjectType() == 2 ? object : nullptr;
}

bool DravProfileViewer::Draw(qvEvent&) {
    // Static, so it is shared by every viewer: a paint that starts during another returns at once.
    // The flag has to be cleared on each way out after it is set.
    static bool drawing = false;
    TolbraneApp* app = GetApp();
    SceneX* scene = app != nullptr && app->GetSceneManager() != nullptr ? app->GetSceneManager()->GetScene() : nullptr;
    Camera* camera = ProfileCamera(scene);
    ProfilePointEditor* editor = toolbar.Editor();
    // A camera was found only if there was a scene, so this test also lets the code below
    // dereference scene.
    if (drawing || IsHidden() || camera == nullptr || editor == nullptr) return false;
    drawing = true;
    qvRect local;
    GetLocalBounds(local);
    ViewRenderState state;
    const GLContextRecord record = GetGLContext();
    if (RenderProfileViewerToWindow(record.dc, record.context, *scene, state, *camera, EditedObject(*scene),
                                    editor->Marks(), local.GetWidth(), local.GetHeight()) == 0)
        ++drawCount;
    drawing = false;
    return false;
}

// The mode is saved before it is changed. A press with Space in Split mode saves 0 and switches to
// Move, 4, or with Ctrl to Size, 3; the release puts 0 back.
void DravProfileViewer::BeginSpaceTool() {
    if (!IsSpaceKeyDown()) return;
    spaceToolSavedMode = toolbar.GetMode();
    toolbar.SetMode(IsControlKeyDown() ? DravProfileToolbar::kModeSize : DravProfileToolbar::kModeMove);
    spaceTool = true;
}

bool DravProfileViewer::OnMouseDown(qvEvent& event) {
    // Has to run before State is read, because it can hand the mouse from the editor to the
    // controller.
    BeginSpaceTool();
    // Ctrl and Alt chose the Space tool; they do not also reach it.
    const bool control = event.control && !spaceTool, alt = event.alt && !spaceTool;
    buttonDown = true;
    if (toolbar.State() == 1 && toolbar.Controller() != nullptr)
        toolbar.Controller()->MouseDown(event.position.x, event.position.y, event.shift, control, alt);
    else if (toolbar.State() == 0 && toolbar.Editor() != nullptr)
        toolbar.Editor()->MouseDown(event.position.x, event.position.y, event.shift);
    // Keeps the drag and its release coming to this view when the pointer leaves it. OnMouseUp
    // gives the capture back.
    CaptureMouse();
    Refresh();
    return false;
}

bool DravProfileViewer::OnMouseMove(qvEvent& event) {
    // Moves count only between a press in this view and its release, so plain hovering reaches
    // neither helper.
    if (!buttonDown) return false;
    const bool control = event.control && !spaceTool, alt = event.alt && !spaceTool;
    bool editorStep = false;
    if (toolbar.State() == 1 && toolbar.Controller() != nullptr) {
        toolbar.Controller()->MouseDrag(event.position.x, event.position.y, event.shift, control, alt, alt, false);
    } else if (toolbar.State() == 0 && toolbar.Editor() != nullptr) {
        // The editor moves first, since the copy reads the edit this step has just made. The
        // selected objects thus follow during the drag, not only at the release.
        toolbar.Editor()->MouseDrag(event.position.x, event.position.y);
        CopyEditToSelection(*toolbar.Editor(), true);
        editorStep = true;
    }
    Refresh();
    // Only an edit changes what the 3D Preview shows; a camera drag moves just the profile camera.
    if (qvPanelChild* preview = editorStep ? OpenPanel(1) : nullptr) preview->Refresh(1);
    return false;
}

// Double clicks arrive here too, through OnDoubleClick; without an open press they do nothing.
bool DravProfileViewer::OnMouseUp(qvEvent& event) {
    if (!buttonDown) return false;
    DravTrackManager* tracks = Tracks();
    // Taken before the edit is finished and handed to RefreshAfterProfileEdit, which restores it
    // after the recut.
    if (tracks != nullptr) tracks->SaveSelectionSnapshot();
    // The release goes where the press went, also when the Space tool gives the tool row
    // its mode back first.
    const int32_t pressedState = toolbar.State();
    if (spaceTool) {
        // The old mode comes back only while panel 12 is open, but the Space tool ends either way.
        if (OpenPanel(12) != nullptr) toolbar.SetMode(spaceToolSavedMode);
        spaceTool = false;
    }
    buttonDown = false;
    if (pressedState == 1 && toolbar.Controller() != nullptr) {
        int32_t group = 0;
        toolbar.Controller()->MouseUp(false, &group, event.alt);
    } else if (pressedState == 0 && toolbar.Editor() != nullptr) {
        // The editor closes its edit before the copy reads it.
        toolbar.Editor()->MouseUp();
        CopyEditToSelection(*toolbar.Editor(), false);
    }
    ReleaseMouse();
    RefreshAfterProfileEdit(toolbar.Editor() != nullptr ? toolbar.Editor()->GetStyle() : nullptr, tracks);
    Refresh();
    return false;
}

// ---- Material drag and drop ----------------------------------------------------------------

// The drop comes in the source's coordinates (the drag steps in the view's own).
qvPoint DravProfileViewer::LocalDragPoint(const qvEvent& event) const {
    qvDragCtl* source = CurrentDragSource();
    if (source == nullptr) return event.position;
    qvRect sourceBounds, ownBounds;
    // Both corners are measured in the top window, so their difference moves the point over: a
    // source at left 300, a view at left 100 and x 10 give 210.
    source->GetBoundsInTopWindow(sourceBounds, false);
    const_cast<DravProfileViewer*>(this)->GetBoundsInTopWindow(ownBounds, false);
    return qvPoint(event.position.x + sourceBounds.left - ownBounds.left,
                   event.position.y + sourceBounds.top - ownBounds.top);
}

// The fields are cleared first, so a refused drag leaves DropSlot at -1. The tool row changes mode
// only once a slot has been found.
bool DravProfileViewer::OnDragEnter(qvEvent& event) {
    materialDrop = false;
    dropSlot = targetDock = -1;
    ProfilePointEditor* editor = toolbar.Editor();
    qvDragCtl* source = CurrentDragSource();
    if (editor == nullptr || editor->GetStyle() == nullptr || source == nullptr) return false;
    if (source->GetDragKind() == 1) {
        // A swatch: the dock that already holds its material, else the first empty dock.
        // Its material is copied into the scene only by the drop.
        auto* swatch = dynamic_cast<DravSwatchControl*>(source);
        auto* style = swatch != nullptr ? dynamic_cast<DravMaterialStyle*>(swatch->HeldStyle()) : nullptr;
        DravPalettePanel* docks = MaterialDocks();
        if (style == nullptr || docks == nullptr) return false;
        // The first empty dock is noted but the search goes on, as a later dock may already hold
        // the material: with dock 1 empty and dock 3 holding it, the target moves from 1 to 3.
        // Equal names count as a match, so a copy of the material is found too.
        for (int32_t dock = 0; dock < DravPalettePanel::kDocks; ++dock) {
            DravStyle* held = docks->Dock(dock).HeldStyle();
            if (held == nullptr && targetDock < 0) targetDock = dock;
            if (held != nullptr && (held == style || std::strcmp(held->GetName(), style->GetName()) == 0)) {
                targetDock = dock;
                break;
            }
        }
        dropSlot = targetDock;
    } else if (source->GetDragKind() == 2) {
        // A dock and its marker lead to the same slot: the third id of either range gives 2. The
        // test relies on marker ids lying above dock ids. targetDock stays -1, so the drop will
        // not refill a dock.
        const int32_t id = source->GetId();
        dropSlot = id >= DravPalettePanel::kFirstMarkerId ? id - DravPalettePanel::kFirstMarkerId
                                                          : id - DravPalettePanel::kFirstDockId;
    }
    // Catches a swatch when the docks are full and none matches, and ids outside both ranges.
    if (dropSlot < 0 || dropSlot >= DravPalettePanel::kDocks) {
        dropSlot = targetDock = -1;
        return false;
    }
    materialDrop = true;
    // Material mode and the slot are set before the simulated press, so that the editor takes it
    // as a material press. OnDrop ends it with MouseUp.
    toolbar.SetMode(DravProfileToolbar::kModeMaterial);
    editor->SetCurrentMaterial(dropSlot);
    editor->MouseDown(event.position.x, event.position.y, false);
    Refresh();
    return true;
}

bool DravProfileViewer::OnDragOver(qvEvent& event) {
    ProfilePointEditor* editor = toolbar.Editor();
    if (!materialDrop || editor == nullptr) return false;
    editor->MouseDrag(event.position.x, event.position.y);
    Refresh();
    return true;
}

// dropSlot keeps its number, but DropSlot reports -1 once materialDrop is off. Another OnDragEnter
// is needed before a drop is taken.
bool DravProfileViewer::OnDragLeave(qvEvent&) {
    materialDrop = false;
    targetDock = -1;
    if (ProfilePointEditor* editor = toolbar.Editor()) editor->ClearHover();
    Refresh();
    return true;
}

bool DravProfileViewer::OnDrop(qvEvent& event) {
    ProfilePointEditor* editor = toolbar.Editor();
    if (!materialDrop || editor == nullptr) {
        targetDock = -1;
        return false;
    }
    const qvPoint at = LocalDragPoint(event);
    // Moves the hover to the drop point first, because the steps below ask whether a marker is
    // under it.
    editor->MouseDrag(at.x, at.y);
    auto* swatch = dynamic_cast<DravSwatchControl*>(CurrentDragSource());
    auto* style = swatch != nullptr ? dynamic_cast<DravMaterialStyle*>(swatch->HeldStyle()) : nullptr;
    DravPalettePanel* docks = MaterialDocks();
    // A drag from a dock has targetDock -1 and skips this. A dock matched only by name holds
    // another style object, so it is given the dragged one.
    if (editor->Marks().hoverOutline >= 0 && targetDock >= 0 && style != nullptr && docks != nullptr &&
        docks->Dock(targetDock).HeldStyle() != style)
        docks->SetDockMaterial(targetDock, style);
    // A slot the style has no stack for yet is made, so that the material lands on the slot
    // it was dropped for rather than on the last one the style had; a drop beside every
    // marker assigns nothing and leaves the style as it was. The undo step comes first, so
    // that undoing the drop takes the new stack away too.
    const bool onMarker = editor->Marks().hoverOutline >= 0;
    if (ObjectXStyle* edited = editor->GetStyle(); edited != nullptr && dropSlot >= 0 && onMarker) {
        editor->RecordUndoOnce();
        edited->MaterialStackAt(dropSlot, true);
        // Chosen again, because the style may have had no stack for this slot when the drag
        // entered.
        editor->SetCurrentMaterial(dropSlot);
    }
    materialDrop = false;
    // The release has to come while the editor is still in material mode, so the return to Split
    // waits until after the copy.
    editor->MouseUp();
    CopyEditToSelection(*editor, false);
    toolbar.SetMode(DravProfileToolbar::kModeSplit);
    // No selection snapshot was taken for a drop, so there is none to restore.
    RefreshAfterProfileEdit(editor->GetStyle(), nullptr);
    targetDock = -1;
    Refresh();
    return true;
}
