/*
 * Turns the mouse, key and idle events of a scene view into calls on its controller, the tool
 * shelf and the panels around it. The view holds its own copy of the shelf's tool and subtool,
 * which a held Space or Alt can replace for a while. A drag runs from OnMouseDown through
 * OnMouseMove to OnMouseUp, with buttonDown, pressPoint and dragMoved carrying its state. OnIdle
 * polls the modifier keys and makes or undoes the temporary swaps, so the enter, leave and key
 * handlers call it directly.
 */
#include "ui/views/DravSceneView.h"

#include "ui/controls/DravToolShelf.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravLightPanel.h"
#include "ui/panels/DravMaterialPanel.h"
#include "ui/panels/DravObjectListPanel.h"
#include "ui/views/LightDirectionTracker.h"
#include "ui/controls/DravTrackControl.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravCameraManager.h"
#include "managers/DravFrameManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravPrefs.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimGlobals.h"
#include "objects/Object.h"
#include "scene/Camera.h"
#include "scene/SceneX.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvFrameWindow.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/qvPanel.h"
#include "foundation/AttentionMessage.h"
#include "foundation/SystemUtilities.h"

#include "platform/win/Win32Windows.h"

#include <cstdlib>

// Keys the window system hands on as their virtual-key code + 1000.
static constexpr int32_t kHomeKey = VK_HOME + 1000;
static constexpr int32_t kLeftKey = VK_LEFT + 1000;
static constexpr int32_t kUpKey = VK_UP + 1000;
static constexpr int32_t kRightKey = VK_RIGHT + 1000;
static constexpr int32_t kDownKey = VK_DOWN + 1000;
static constexpr int32_t kDeleteKey = VK_DELETE + 1000;

// Panels the view talks to, by their frame-manager numbers.
static constexpr int32_t k3DPanel = 1, kTimelinePanel = 2, kObjectControlsPanel = 4, kMaterialPanel = 6,
                         kLightEditorPanel = 9,
                         kObjectListPanel = 15;

// Null when there is no app, so callers test the result before each use.
static DravTrackManager* Tracks() { return GetApp() != nullptr ? GetApp()->GetTrackManager() : nullptr; }

// The cast gives null both when no panel comes back and when the panel is of another type; callers
// need only the one test.
static DravAnimTimelinePanel* TimelinePanel() {
    return dynamic_cast<DravAnimTimelinePanel*>(DravSceneView::OpenPanel(kTimelinePanel));
}

static SceneX* WorkingScene() {
    TolbraneApp* app = GetApp();
    return app != nullptr && app->GetSceneManager() != nullptr ? app->GetSceneManager()->GetScene() : nullptr;
}

// A windowless view gets its events in the top window's coordinates, so its own origin is taken
// off. With bounds starting at (200, 80), an event at (210, 95) becomes (10, 15).
qvPoint DravSceneView::ViewPoint(const qvEvent& event) {
    qvPoint point = event.position;
    if (IsWindowless()) {
        qvRect bounds;
        GetBoundsInTopWindow(bounds, false);
        point.x -= bounds.left;
        point.y -= bounds.top;
    }
    return point;
}

// Taking the shelf away leaves the view's last tool and subtool in force; a new shelf overwrites
// both.
void DravSceneView::SetToolShelf(DravToolShelf* shelf) {
    toolShelf = shelf;
    if (shelf == nullptr) return;
    tool = shelf->GetTool();
    subTool = shelf->GetSubTool();
}

// Reading comes before the cursor update so that the cursor shows the tool just read. OnIdle
// passes read as false after it has restored a tool itself, since reading would replace that tool
// with the shelf's. The first argument is ignored.
void DravSceneView::UpdateFromToolShelf(bool, bool read, bool cursor) {
    if (toolShelf != nullptr) {
        if (read) {
            tool = toolShelf->GetTool();
            subTool = toolShelf->GetSubTool();
        }
        if (cursor) toolShelf->UpdateCursor(tool, subTool);
    }
    MarkDirty();
}

void DravSceneView::UpdateShelfCursor(int32_t forTool, int32_t forSubTool) {
    if (toolShelf != nullptr) toolShelf->UpdateCursor(forTool, forSubTool);
}

// The controller goes back to the mode and tool it had before the temporary tool, and the
// view's tool to the shelf's (the temporary tool must not outlive Space).
void DravSceneView::RestoreSavedTool() {
    // The saved values are not cleared, so a second call before the next temporary tool puts back
    // the same mode and tool.
    controller->SetMode(ControllerMode(savedMode));
    controller->SetTool(ControllerTool(savedTool));
    temporaryTool = false;
    if (toolShelf != nullptr) {
        tool = toolShelf->GetTool();
        subTool = toolShelf->GetSubTool();
    }
}

// Runs at each press and on each idle pass while Space is down, so pressing or letting go of Ctrl
// or Alt changes the temporary tool at once. Without Space it only drops the flag; putting the old
// tool back is left to RestoreSavedTool.
void DravSceneView::BeginTemporaryTool() {
    if (!IsSpaceKeyDown()) {
        temporaryTool = false;
        return;
    }
    const bool ctrl = IsControlModifierDown();
    const bool alt = IsAltKeyDown();
    // Saved only on the first call of a Space hold. Later calls would find the temporary tool in
    // the controller and save that in place of the user's.
    if (!temporaryTool) {
        savedMode = int32_t(controller->GetMode());
        savedTool = int32_t(controller->GetTool());
    }
    controller->SetMode(ControllerMode::Camera);
    // Fixed views and vector mode offer no turning, so the two turning tools are passed over
    // there.
    const bool turns = !controller->IsFixedView() && !renderState.vectorMode;
    int32_t shelfTool = 6;
    ControllerTool controllerTool = ControllerTool::Track;
    // The order of the tests gives the fallbacks. Space with Ctrl and Alt picks Roll (5), but in a
    // fixed view it falls to the Ctrl case and picks Dolly (8). Space with Alt alone picks Tumble
    // (4), or stays with Track (6) in a fixed view.
    if (alt && ctrl && turns) {
        shelfTool = 5;
        controllerTool = ControllerTool::Roll;
    } else if (ctrl) {
        shelfTool = 8;
        controllerTool = ControllerTool::Dolly;
    } else if (alt && turns) {
        shelfTool = 4;
        controllerTool = ControllerTool::Tumble;
    }
    tool = shelfTool;
    controller->SetTool(controllerTool);
    UpdateShelfCursor(tool, subTool);
    temporaryTool = true;
}

// While the preview shows, a press does nothing here and buttonDown stays false; the release is
// what closes the preview. Otherwise the temporary tool must be chosen before the controller hears
// of the press, so that the drag starts with the right tool.
bool DravSceneView::OnMouseDown(qvEvent& event) {
    if (previewShown) return true;
    SetKeyboardFocusTo(this);
    renderState.borderActive = true;
    BeginTemporaryTool();
    const qvPoint point = ViewPoint(event);
    // Under a temporary tool Ctrl and Alt have already chosen the tool, so they are withheld from
    // the controller. Moves and releases do the same.
    const bool ctrl = temporaryTool ? false : event.control;
    const bool alt = temporaryTool ? false : event.alt;
    buttonDown = true;
    controller->MouseDown(point.x, point.y, event.shift, ctrl, alt);
    pressPoint = lastPoint = point;
    // Without a shelf the controller's selection and zoom tools stand for Arrow and Zoom.
    const bool marqueeTool = toolShelf != nullptr ? (tool == 12 || tool == 13 || tool == 9)
                                                  : (controller->GetTool() == ControllerTool::Select ||
                                                     controller->GetTool() == ControllerTool::Zoom);
    if (marqueeTool) {
        // The marquee starts with no size at the press point; moves then shift only its right and
        // bottom edges, so right may end up less than left.
        renderState.marqueeLeft = renderState.marqueeRight = point.x;
        renderState.marqueeTop = renderState.marqueeBottom = point.y;
    }
    dragMoved = false;
    qvControl::OnMouseDown(event);
    return false;
}

// The first drag of a selected object in Object mode outside set mode warns once per process
// that the move becomes a tweak; true when it did (the press is then over).
bool DravSceneView::WarnAboutTweak(qvEvent& event) {
    // The app needs no null test of its own below: Tracks() gives a non-null manager only when
    // there is an app.
    TolbraneApp* app = GetApp();
    DravTrackManager* tracks = Tracks();
    if (tracks == nullptr || tracks->IsSetMode() || app->GetPrefs() == nullptr || !app->GetPrefs()->TweakWarningDue())
        return false;
    // Selecting, zooming and splitting move nothing.
    const ControllerTool current = controller->GetTool();
    if (controller->GetMode() != ControllerMode::Object || current == ControllerTool::Split ||
        current == ControllerTool::Select || current == ControllerTool::Zoom)
        return false;
    SceneX* scene = WorkingScene();
    if (scene == nullptr || scene->SelectionCount() == 0) return false;
    // Drags one pixel to the right and back, so the controller has had a drag that ends where the
    // press was. A press at (40, 30) goes to (41, 30) and returns to (40, 30).
    controller->MouseDrag(pressPoint.x + 1, pressPoint.y, false, false, false, false, false);
    controller->MouseDrag(pressPoint.x, pressPoint.y, false, false, false, false, false);
    app->GetPrefs()->tweakWarningShown = true;
    // The release runs before the message, so buttonDown is already false while the message is up.
    OnMouseUp(event);
    ShowAttentionMessage(kTweakWarningMessage, this);
    return true;
}

bool DravSceneView::OnMouseMove(qvEvent& event) {
    if (previewShown) {
        // The Render Test picture takes no drags, but the pointer's coming and going is
        // still told (entering lets go of the Material Editor's blocks).
        if (!buttonDown) qvControl::OnMouseMove(event);
        return true;
    }
    if (!buttonDown) return qvControl::OnMouseMove(event);
    // Tells OnKeyUp that Space, if held, was used for dragging.
    draggedSinceKey = true;
    // With editing off, only camera moves may be dragged.
    if (!editingEnabled && controller->GetMode() != ControllerMode::Camera) return false;
    // Must come before the drag is passed on: when the warning shows, the press has been ended and
    // this move must not reach the controller.
    if (WarnAboutTweak(event)) return false;
    const qvPoint point = ViewPoint(event);
    lastPoint = point;
    const bool ctrl = temporaryTool ? false : event.control;
    const bool alt = temporaryTool ? false : event.alt;
    controller->MouseDrag(point.x, point.y, event.shift, ctrl, false, alt, false);
    const int32_t shelfMode = toolShelf != nullptr ? toolShelf->GetMode() : 0;
    if (OpenPanel(k3DPanel) != nullptr && shelfMode != 0 && IsStandardCameraName(cameraName.CStr()))
        RefreshPanels({k3DPanel}, 1);
    if (OpenPanel(kLightEditorPanel) != nullptr && OpenPanel(k3DPanel) != nullptr && IsMainCameraView())
        RefreshPanels({kLightEditorPanel}, 1);
    // Once set, dragMoved stays set until the next press. It takes more than 5 pixels in both
    // directions: a pointer (8, 6) away from the press sets it, one (8, 2) away does not.
    if (!dragMoved && std::abs(point.x - pressPoint.x) > 5 && std::abs(point.y - pressPoint.y) > 5) dragMoved = true;
    if (controller->GetTool() == ControllerTool::Select) {
        renderState.marqueeRight = point.x;
        renderState.marqueeBottom = point.y;
    }
    MarkDirty();
    qvControl::OnMouseMove(event);
    return false;
}

// Ends a drag, or closes the preview. Alt is read at the top because RestoreSavedTool clears
// temporaryTool, on which its value depends.
bool DravSceneView::OnMouseUp(qvEvent& event) {
    const bool alt = temporaryTool ? false : event.alt;
    buttonDown = false;
    if (previewShown) {
        // OnEnter returns early while a button is down or the preview shows, so buttonDown is
        // cleared and the preview closed before it is called.
        SetPreviewShown(false);
        OnEnter(event.position);
        qvControl::OnMouseUp(event);
        return true;
    }
    lastPoint = ViewPoint(event);
    TolbraneApp* app = GetApp();
    DravTrackManager* tracks = Tracks();
    // Kept in a local because RestoreSavedTool clears the member, and the steps below still need
    // to know that this was a temporary drag.
    const bool wasTemporary = temporaryTool;
    if (wasTemporary) {
        // A temporary tool moves the camera, so in the main camera view its new pose is stored
        // with the tracks. Such a release is not sent to the controller's MouseUp.
        if (IsMainCameraView() && tracks != nullptr)
            tracks->StoreTransformsAtCurrentPose(true, false, false, nullptr, nullptr, false);
        RestoreSavedTool();
    }
    // 2D editors keep view-tool releases to themselves.
    const bool viewToolIn2D = renderState.vectorMode && ((tool >= 4 && tool <= 8) || tool == 11);
    bool sent = false;
    if (!viewToolIn2D && !wasTemporary && selectionEnabled) {
        int32_t group = -1;
        controller->MouseUp(controllerFlag, &group, alt);
        sent = true;
    }
    if (editingEnabled) {
        auto* lights = dynamic_cast<DravLightPanel*>(OpenPanel(kLightEditorPanel));
        if (lights != nullptr && lights->Viewer().Tracker() != nullptr)
            lights->Viewer().Tracker()->MatchCamera(controller->GetCamera());
    }
    // Decides whether the release leaves the selection alone. After a real drag in Camera mode
    // only tool 13 still reports a change: tool 4 gives true and reports nothing, tool 13 gives
    // false and goes on to SelectionChanged. Without a drag, only tool 9 counts as zooming.
    bool zoomOnly = tool == 9;
    if (dragMoved && controller->GetMode() == ControllerMode::Camera) zoomOnly = tool != 13;
    if (sent && !zoomOnly && tool != 10 && shownMembers.Count() > 0 && !wasTemporary && editingEnabled &&
        app != nullptr && app->GetObjectManager() != nullptr)
        app->GetObjectManager()->SelectionChanged(false);
    if (editingEnabled) {
        if (app != nullptr && app->GetCameraManager() != nullptr) app->GetCameraManager()->UpdateCurrentView();
        // Edges of -1 stand for no marquee, once the controller has dealt with the release.
        renderState.marqueeLeft = renderState.marqueeTop = renderState.marqueeRight = renderState.marqueeBottom = -1;
    }
    if (dragMoved && controller->GetMode() == ControllerMode::Object) {
        if (auto* list = dynamic_cast<DravObjectListPanel*>(OpenPanel(kObjectListPanel))) list->FitPreview(false);
        RefreshPanels({kObjectControlsPanel}, 0);
    }
    MarkDirty();
    qvControl::OnMouseUp(event);
    return false;
}

// The shelf is asked before the release is handled, so the answer is for the tool the click was
// made with. The release runs even when nothing can be picked, so the press never stays open.
bool DravSceneView::OnDoubleClick(qvEvent& event) {
    const bool canPick = toolShelf == nullptr || toolShelf->IsNotLightOrZoom();
    OnMouseUp(event);
    if (!editingEnabled || !canPick || IsWindowless()) return false;
    const qvPoint point = ViewPoint(event);
    Object* picked = controller->PickAt(point.x, point.y);
    // A fragment stands for the object it broke from.
    if (picked != nullptr && picked->HasStateFlags(Object::kStateIsFragment))
        picked = dynamic_cast<Object*>(picked->GetParent());
    TolbraneApp* app = GetApp();
    if (picked != nullptr && app != nullptr && app->GetObjectManager() != nullptr)
        app->GetObjectManager()->EditTextOfObject(*picked);
    return false;
}

// Entering in the middle of a drag changes nothing, as the press still owns the tool and the
// focus.
void DravSceneView::OnEnter(const qvPoint& point) {
    if (buttonDown) return;
    // Another top-level window (a dialog over the Set-Up Window) keeps its focus.
    TolbraneApp* app = GetApp();
    DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    qvWindow* focus = GetFocusWindow();
    if (focus != nullptr && frames != nullptr && frames->GetFrameWindow() != nullptr &&
        focus->GetTopWindow() != frames->GetFrameWindow())
        return;
    // Keys typed in the view act on the scene's selection: the Material Editor lets go of
    // its shader blocks, which would otherwise take Delete and the clipboard keys. That
    // holds while the view shows the Render Test picture too.
    if (auto* editor = dynamic_cast<DravMaterialPanel*>(OpenPanel(kMaterialPanel))) editor->DeselectAllBlocks();
    if (previewShown) return;
    // Makes the next OnIdle take its reset branch, which works without the focus. A tool swap left
    // from an earlier visit is undone before the view takes the focus and sets its cursor.
    pendingIdle = true;
    OnIdle();
    qvControl::OnEnter(point);
    SetKeyboardFocusTo(this);
    renderState.borderActive = true;
    UpdateToolsForCamera();
    MarkDirty();
    if (toolShelf == nullptr) return;
    // Fixed side views offer no turning: the turning tools show the Track cursor there.
    if (controller->IsFixedView() && toolShelf->GetMode() == 0 && (tool == 4 || tool == 5 || tool == 11))
        toolShelf->UpdateCursor(6, 6);
    else
        toolShelf->UpdateCursor(tool, subTool);
}

// A drag that leaves the view carries on, so its state is kept. Otherwise the same reset as on
// entering undoes a Space or Alt tool swap.
void DravSceneView::OnLeave(const qvPoint& point) {
    if (buttonDown) return;
    if (previewShown) {
        qvControl::OnLeave(point);
        return;
    }
    renderState.borderActive = false;
    pendingIdle = true;
    OnIdle();
    SetCursorResource(-1);
    MarkDirty();
    qvControl::OnLeave(point);
}

// Only the border changes. Tool swaps stay as they are, since OnIdle without the focus acts only
// on a pending reset.
void DravSceneView::OnKillFocus() {
    renderState.borderActive = false;
    MarkDirty();
}

// True means the letter belongs to the shelf, whether or not the shelf took the tool. Without a
// shelf the letters count as unhandled and go on to the parent.
bool DravSceneView::ShelfKey(int32_t key) {
    if (toolShelf == nullptr) return false;
    switch (key) {
        case 'T': case 't': toolShelf->SetTool(4, -1, true); return true;
        case 'R': case 'r': toolShelf->SetTool(5, -1, true); return true;
        case 'M': case 'm':
            // M asks for tool 6 first and falls back to tool 7 when the shelf refuses it.
            if (!toolShelf->SetTool(6, -1, true)) toolShelf->SetTool(7, -1, true);
            return true;
        case 'D': case 'd': toolShelf->SetTool(8, -1, true); return true;
        case 'S': case 's': toolShelf->SetTool(11, -1, true); return true;
        case 'V': case 'v': toolShelf->SetTool(13, -1, true); return true;
        case 'Z': case 'z': toolShelf->SetTool(9, -1, true); return true;
        case 'C': case 'c': toolShelf->SetMode(0); return true;
        case 'O': case 'o': toolShelf->SetMode(1); return true;
        case 'L': case 'l': toolShelf->SetMode(3); return true;
        default: return false;
    }
}

// Alt with an arrow moves the timeline's segment selection to the previous or next segment
// of the row that holds the first selected segment.
void DravSceneView::StepTimelineSelection(int32_t key, bool extend) {
    DravTrackManager* tracks = Tracks();
    if (tracks == nullptr) return;
    int32_t row = -1, segment = -1;
    if (tracks->FindSelectedSegmentControl(&row, &segment) == nullptr || row < 0) return;
    DravTrackControl* rowControl = tracks->TrackControlAt(row);
    // Left and Up step back, Right and Down forward, with no wrapping: with segment 0 selected,
    // Left gives -1 and the selection stays.
    const int32_t step = key == kLeftKey || key == kUpKey ? -1 : 1;
    if (rowControl == nullptr || segment + step < 0 || segment + step >= rowControl->GetSegmentCount()) return;
    tracks->SelectSegmentControl(rowControl->GetSegment(segment + step), true, extend, true);
}

// A disabled view swallows the key without telling the parent. Otherwise the first matching branch
// wins, and a key left unhandled goes to the parent.
bool DravSceneView::OnKeyDown(qvEvent& event) {
    if (!enabled) return true;
    draggedSinceKey = false;
    const int32_t key = event.keyCode;
    bool handled = true;
    DravAnimTimelinePanel* timeline = TimelinePanel();
    if (key == ' ') {
        // Only the first key-down of a hold stores its time; the repeats find it non-zero and
        // leave it.
        if (timeline != nullptr && timeline->GetSpaceHeld() == 0) timeline->SetSpaceHeld(GetTickCount());
    } else if (event.control) {
        // Tested before the letters, so that Ctrl+C goes to the parent and does not switch the
        // shelf's mode.
        handled = false;
    } else if (key == 'F' || key == 'f') {
        // A small f fits the selected members only, a capital F all the shown ones.
        FitView(key == 'f', 0, false);
        MarkDirty();
    } else if (ShelfKey(key)) {
    } else if (key == VK_ESCAPE) {
        if (selectionEnabled) DeselectAll();
    } else if (key == kHomeKey) {
        SceneX* scene = WorkingScene();
        auto* timing = scene != nullptr ? dynamic_cast<AnimGlobals*>(scene->GetAnimGlobals()) : nullptr;
        // Alt+Home goes to the first frame, and Shift with it to the start of the work range. Home
        // without Alt does nothing but still counts as handled.
        if (editingEnabled && timeline != nullptr && event.alt && timing != nullptr)
            timeline->GoToFrame(event.shift ? timing->GetWorkFrameStart() : timing->GetFrameStart(), false);
    } else if (key == kLeftKey || key == kUpKey || key == kRightKey || key == kDownKey) {
        if (editingEnabled && event.alt) {
            StepTimelineSelection(key, event.shift);
        } else if (editingEnabled) {
            const int32_t direction = key == kLeftKey ? 0 : key == kRightKey ? 1 : key == kUpKey ? 2 : 3;
            controller->Nudge(direction, event.shift, false);
            if (DravTrackManager* tracks = Tracks())
                tracks->StoreTransformsAtCurrentPose(true, true, false, nullptr, nullptr, true);
            MarkDirty();
            RefreshPanels({kLightEditorPanel, kObjectControlsPanel}, 0);
        }
    } else if (key == VK_BACK || key == kDeleteKey) {
        qvPanelChild* controls = OpenPanel(kObjectControlsPanel);
        auto* editor = dynamic_cast<DravMaterialPanel*>(OpenPanel(kMaterialPanel));
        // The Material Editor has first claim on the key; only when it deleted nothing are the
        // object controls notified. Alt skips the editor and leaves the key to the parent.
        if (!event.alt && editor != nullptr && editor->DeleteSelection())
            handled = true;  // the Material Editor's selected block went
        else if (event.alt || controls == nullptr || !editingEnabled)
            handled = false;
        else
            controls->PostNotify(10, 0, qvEvent::kOther);
    } else {
        handled = false;
    }
    if (!handled && GetParent() != nullptr) GetParent()->OnKeyDown(event);
    OnIdle();
    return handled;
}

// Clears the stored Space time when a drag is under way or Space was used for one. After a plain
// tap of Space the time stays set. The parent gets each key release.
bool DravSceneView::OnKeyUp(qvEvent& event) {
    if (buttonDown || (event.keyCode == ' ' && draggedSinceKey)) {
        if (DravAnimTimelinePanel* timeline = TimelinePanel()) timeline->SetSpaceHeld(0);
    }
    draggedSinceKey = false;
    OnIdle();
    if (GetParent() != nullptr) GetParent()->OnKeyUp(event);
    return true;
}

// A pending reset comes first because it must work without the focus; everything after it needs
// this view to have the focus.
void DravSceneView::OnIdle() {
    const bool space = enabled && IsSpaceKeyDown();
    const bool alt = IsAltKeyDown();
    if (pendingIdle) {
        pendingIdle = false;
        if (spaceTool) RestoreSavedTool();
        // The zoom tool comes back only once both Alt and Ctrl are up; until then the saved tool
        // is kept.
        if (savedZoomTool >= 0 && !alt && !IsControlModifierDown()) {
            vectorIdleFlag3 = false;
            tool = savedZoomTool;
            subTool = savedZoomSubTool;
            spaceTool = altZoomOut = vectorIdleFlag1 = vectorIdleFlag2 = false;
            savedZoomTool = savedZoomSubTool = -1;
            UpdateFromToolShelf(false, false, true);
        }
        return;
    }
    if (GetFocusWindow() != this) return;
    if (space) {
        // Remembers that a restore is owed when Space is let go, even if a release of the mouse
        // has put the tool back in the meantime.
        spaceTool = true;
        BeginTemporaryTool();
        return;
    }
    if (spaceTool) {
        spaceTool = false;
        RestoreSavedTool();
        UpdateFromToolShelf(false, false, true);
    }
    // Alt turns Zoom into Zoom Out while it is held.
    if (!altZoomOut) {
        // A saved tool of -1 means that no swap is in force. With tool 9 and Alt held, 9 is saved
        // and tool and subtool both become 10.
        if (!vectorIdleFlag1 && !vectorIdleFlag2 && !vectorIdleFlag3 && alt && savedZoomTool < 0 && tool == 9) {
            altZoomOut = true;
            savedZoomTool = 9;
            savedZoomSubTool = subTool;
            tool = subTool = 10;
            UpdateShelfCursor(10, 10);
        }
    } else if (!alt && savedZoomTool >= 0) {
        // Put back only if the tool is still 10: one picked while Alt was held is kept, and the
        // cursor follows it.
        if (tool == 10) {
            tool = savedZoomTool;
            subTool = savedZoomSubTool;
        }
        altZoomOut = false;
        savedZoomTool = savedZoomSubTool = -1;
        UpdateShelfCursor(tool, subTool);
    }
}

// The scene of the view's own camera comes before the working scene. The selection is cleared
// first, because the track rows and panels are then brought into line with it.
void DravSceneView::DeselectAll() {
    if (!selectionEnabled) return;
    SceneX* scene = controller->GetCamera() != nullptr ? controller->GetCamera()->GetScene() : WorkingScene();
    if (scene != nullptr) scene->ClearSelection(true);
    if (DravTrackManager* tracks = Tracks()) tracks->SelectRowsOfSelectedObjects();
    if (GetApp() != nullptr && GetApp()->GetObjectManager() != nullptr)
        GetApp()->GetObjectManager()->SelectionChanged(false);
    RefreshPanels({k3DPanel, 14, kObjectListPanel}, 0);
    MarkDirty();
}
