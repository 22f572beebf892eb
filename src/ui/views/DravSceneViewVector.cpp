#include "ui/views/DravSceneViewVector.h"

#include "anim/AnimTrack.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"
#include "objects/Profile.h"
#include "scene/Camera.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "text/TextBlock.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"
#include "ui/panels/DravObjectListPanel.h"
#include "foundation/SystemUtilities.h"

#include "platform/win/Win32Windows.h"

#include <algorithm>
#include <cmath>
#include <iterator>

DravSceneViewVector::DravSceneViewVector(const qvRect& frame, qvWindow* parent, const char* cameraName)
    : DravSceneView(frame, parent, 2, cameraName, true) {
    ViewRenderState& state = GetRenderState();
    state.vectorMode = true;
    state.vectorSelectedOpacity = 0.5;
    state.vectorOpacity = 0.25;
    state.pixelAspect = 1.0;
    state.showEditorGrid = true;
    state.showFloorGrid = false;
    state.backgroundTransform.SetTranslate(Point3{0.0, 0.0, -2000.0});
    // The trace image lies in the scene, placed by its own transform, not across the frame.
    state.backgroundOnCamera = false;
}

DravSceneViewVector::~DravSceneViewVector() = default;

CompositeCurve2* DravSceneViewVector::EditedOutline() const {
    if (editedObject == nullptr || editedOutlineIndex < 0) return nullptr;
    Profile* profile = editedObject->ShapeProfile();
    InputProfile2* input = profile != nullptr ? profile->Outline() : nullptr;
    if (input == nullptr || editedOutlineIndex >= input->outlines.Count()) return nullptr;
    return &input->outlines[editedOutlineIndex];
}

bool DravSceneViewVector::StartShapeObject() {
    TolbraneApp* app = GetApp();
    DravObjectManager* objects = app != nullptr ? app->GetObjectManager() : nullptr;
    if (objects == nullptr) return false;
    ObjectX* object = objects->CreateVectorObjectFromDrawing(false, false);
    if (object == nullptr) return false;
    Profile* profile = object->ShapeProfile();
    InputProfile2* input = profile != nullptr ? profile->Outline() : nullptr;
    if (input == nullptr) return false;
    editedObject = object;
    editedOutlineIndex = -1;
    return true;
}

bool DravSceneViewVector::StartObject() {
    if (!StartShapeObject()) return false;
    StartOutlineIn(*editedObject->ShapeProfile()->Outline());
    return true;
}

void DravSceneViewVector::StartOutlineIn(InputProfile2& input) {
    ClearOutlineSelection();
    CompositeCurve2 outline;
    outline.selected = 1;
    Curve2 curve;
    curve.type = Curve2::Linear;
    outline.curves.Append(curve);
    editedOutlineIndex = input.outlines.Append(outline);
}

void DravSceneViewVector::OutlineEdited() {
    if (editedObject == nullptr) return;
    if (Profile* profile = editedObject->ShapeProfile()) profile->OutlineChanged();
    editedObject->SetChanged(true);
    RebuildSelectionBox();
    MarkDirty();
}

namespace {
// The Text tool and its text-block sub-tool.
constexpr int32_t kTextTool = 18;
constexpr int32_t kTextBlockSubTool = 62;
// The panels an edit of the outlines shows in: 3D Preview, Material Splits, Object List.
constexpr int32_t kPreviewPanel = 1;
constexpr int32_t kSplitsPanel = 12;
constexpr int32_t kObjectListPanel = 15;
}  // namespace

void DravSceneViewVector::SetEditorTool(int32_t tool, int32_t subTool) {
    editorTool = tool;
    editorSubTool = subTool;
    if (tool >= kToolArrow && tool <= kToolShape) lastSubTools[tool - kToolArrow] = subTool;
    pointLevel = tool == kToolCorner || (tool == kToolArrow && subTool == kSubToolPointSelect);
    if ((tool == kToolPen || tool == kToolPencil || tool == kToolCorner) && BoxShown()) {
        traceImageSelected = false;
        std::vector<CompositeCurve2*> outlines = SelectedOutlines();
        ClearOutlineSelection();
        if (!outlines.empty()) outlines[0]->selected = 1;
        ClearHit();
        RebuildSelectionBox(true);
    } else {
        RebuildSelectionBox(false);
    }
}

// The tools share one press/drag/release road; other tools fall to the scene view.
bool DravSceneViewVector::HandlesTool() const {
    return editorTool == kToolPen || editorTool == kToolArrow || editorTool == kToolShape ||
           editorTool == kToolPencil || editorTool == kToolCorner || editorTool == kToolText;
}

void DravSceneViewVector::ToolMouse(qvEvent& event, int32_t phase) {
    if (editorTool == kToolPen)
        PenToolMouse(event, phase, editorSubTool, event.shift, false, event.control, event.alt);
    else if (editorTool == kToolArrow)
        ArrowToolMouse(event, phase, editorSubTool, event.shift, false, event.control, event.alt);
    else if (editorTool == kToolPencil)
        PencilToolMouse(event, phase, editorSubTool, event.shift, false, event.control, event.alt);
    else if (editorTool == kToolCorner)
        CornerToolMouse(event, phase, editorSubTool, event.shift, false, event.control, event.alt);
    else if (editorTool == kToolText)
        TextToolMouse(event, phase, editorSubTool, event.shift, false, event.control, event.alt);
    else
        ShapeToolMouse(event, phase, editorSubTool, event.shift, false, event.control, event.alt);
}

std::vector<SceneMember*> DravSceneViewVector::SceneSelection() {
    std::vector<SceneMember*> out;
    TolbraneApp* app = GetApp();
    SceneX* scene = app != nullptr && app->GetSceneManager() != nullptr ? app->GetSceneManager()->GetScene() : nullptr;
    for (int32_t i = 0; scene != nullptr && i < scene->SelectionCount(); ++i) out.push_back(scene->GetSelected(i));
    return out;
}

int32_t DravSceneViewVector::SceneObjectCount() {
    TolbraneApp* app = GetApp();
    SceneX* scene = app != nullptr && app->GetSceneManager() != nullptr ? app->GetSceneManager()->GetScene() : nullptr;
    return scene != nullptr ? scene->ObjectCount() : 0;
}

void DravSceneViewVector::UpdateChangedObjects() {
    TolbraneApp* app = GetApp();
    DravObjectManager* objects = app != nullptr ? app->GetObjectManager() : nullptr;
    if (objects == nullptr) return;
    PointerArray fractured(10);
    for (SceneMember* member : SceneSelection())
        if (auto* object = dynamic_cast<Object*>(member); object != nullptr &&
                                                          object->HasStateFlags(Object::kStateHasFragments) &&
                                                          dynamic_cast<ObjectX*>(object) != nullptr)
            fractured.Append(object);
    if (!fractured.IsEmpty()) objects->UpdateFragmentedObjects(fractured, false);
}

void DravSceneViewVector::FinishEdit() {
    TolbraneApp* app = GetApp();
    DravObjectManager* objects = app != nullptr ? app->GetObjectManager() : nullptr;
    DravTrackManager* tracks = app != nullptr ? app->GetTrackManager() : nullptr;
    // New outlines get material rows in their style; a lathe turns its changed outline again.
    std::vector<SceneMember*> edited;
    for (SceneMember* member : SceneSelection()) {
        auto* object = dynamic_cast<ObjectX*>(member);
        if (object != nullptr) edited.push_back(object);
        ObjectXStyle* style = object != nullptr ? object->Style() : nullptr;
        if (style == nullptr) continue;
        style->ExtendPerimProperties();
        if (object->IsLathe()) object->Rebuild();
    }
    // The tracks of the reshaped objects measure them again (launch orders, pose layouts).
    if (tracks != nullptr) tracks->UpdateTrackCentres(edited);
    const bool selectionChanged = SceneSelection() != selectionAtPress;
    const bool objectsChanged = SceneObjectCount() != objectCountAtPress;
    selectionAtPress = SceneSelection();
    objectCountAtPress = SceneObjectCount();
    if (selectionChanged && objects != nullptr) {
        objects->SelectionChanged(false);
        if (tracks != nullptr) tracks->SelectRowsOfSelectedObjects();
    }
    UpdateChangedObjects();
    RefreshPanels({kPreviewPanel}, 1);
    RefreshPanels({kSplitsPanel}, 0);
    // A drawn object gets its row; the list's preview frames the objects again.
    if (auto* list = dynamic_cast<DravObjectListPanel*>(OpenPanel(kObjectListPanel))) {
        list->Refresh(objectsChanged ? 2 : 0);
        list->FitPreview(false);
    }
}

bool DravSceneViewVector::OnMouseDown(qvEvent& event) {
    if (!HandlesTool()) return DravSceneView::OnMouseDown(event);
    selectionAtPress = SceneSelection();
    objectCountAtPress = SceneObjectCount();
    SetKeyboardFocusTo(this);
    // The drag goes on past the view's edge, where it scrolls the drawing.
    CaptureMouse();
    buttonDown = true;
    moved = false;
    pressPoint = lastPoint = event.position;
    // A press of a drawing tool lets go of the trace image.
    if (editorTool != kToolArrow && traceImageSelected) {
        traceImageSelected = false;
        RebuildSelectionBox(false);
    }
    ToolMouse(event, 0);
    Refresh();
    return false;
}

bool DravSceneViewVector::OnMouseMove(qvEvent& event) {
    if (!HandlesTool()) return DravSceneView::OnMouseMove(event);
    if (!buttonDown) return false;
    ScrollPastEdge(event.position);
    lastPoint = event.position;
    // Past the Pen, a drag starts once the mouse is 5 pixels or more from the press in x or
    // y; the Pencil records its stroke from the first move on.
    const bool far = std::abs(event.position.x - pressPoint.x) >= 5 || std::abs(event.position.y - pressPoint.y) >= 5;
    if (editorTool != kToolPen && editorTool != kToolPencil && !moved && !far) return false;
    if (far && (editorTool == kToolArrow || editorTool == kToolCorner || editorTool == kToolPencil ||
                editorTool == kToolText))
        moved = true;
    ToolMouse(event, 1);
    Refresh();
    return false;
}

// A drag past the view's edge scrolls the drawing by as many pixels as the pointer lies
// outside, at every move there; the press stays on the same point of the drawing.
void DravSceneViewVector::ScrollPastEdge(const qvPoint& at) {
    qvRect local;
    GetLocalBounds(local);
    const int32_t width = local.GetWidth(), height = local.GetHeight();
    const int32_t dx = at.x < 0 ? at.x : at.x >= width ? at.x - width : 0;
    const int32_t dy = at.y < 0 ? -at.y : at.y >= height ? height - at.y : 0;
    Camera* camera = GetController().GetCamera();
    if ((dx == 0 && dy == 0) || camera == nullptr) return;
    double pixel = 0.0;
    ScreenToScene(at, &pixel);
    const Point3 by{dx * pixel, dy * pixel, 0.0};
    if (camera->GetMode() != CameraMode::Handheld) camera->SetTarget(camera->GetTarget() + by);
    if (camera->GetMode() != CameraMode::Orbit) camera->SetEye(camera->GetEye() + by);
    camera->SetChanged(true);
    pressPoint = qvPoint(pressPoint.x - dx, pressPoint.y + dy);
    MarkDirty();
}

bool DravSceneViewVector::OnMouseUp(qvEvent& event) {
    if (!HandlesTool()) return DravSceneView::OnMouseUp(event);
    if (IsMouseCaptured()) ReleaseMouse();
    buttonDown = false;
    ToolMouse(event, 2);
    closingPath = false;
    FinishEdit();
    Refresh();
    return false;
}

void DravSceneViewVector::DeselectAll() {
    ClearOutlineSelection();
    editedObject = nullptr;
    editedOutlineIndex = -1;
    ClearHit();
    selectedPoints.clear();
    pointSnapshot.clear();
    traceImageSelected = false;
    // The scene's selection goes first, so that no object it held comes back into the box.
    DravSceneView::DeselectAll();
    RebuildSelectionBox();
}

void DravSceneViewVector::LendTool(int32_t tool, int32_t subTool) {
    int32_t remembered[5];
    std::copy(std::begin(lastSubTools), std::end(lastSubTools), remembered);
    SetEditorTool(tool, subTool);
    std::copy(std::begin(remembered), std::end(remembered), lastSubTools);
    UpdateShelfCursor(tool, subTool);
}

void DravSceneViewVector::EndHeldSwitches() {
    ctrlSwitch = altSwitch = shiftSwap = false;
    savedTool = savedSubTool = -1;
}

// While the pointer is over the view: Shift swaps the Pen's Add and Subtract Point, Alt lends
// Convert Point to the Pen, the Pencil and Point Selection, and Ctrl lends Point Selection
// (Path Selection from the Pencil with Shift, Subtract Point from the Pen with Shift). The
// key going up brings the tool back.
void DravSceneViewVector::OnIdle() {
    POINT cursor{};
    int32_t left = 0, top = 0;
    GetCursorPos(&cursor);
    GetScreenPosition(left, top);
    qvRect place;
    GetFrame(place);
    if (cursor.x < left || cursor.y < top || cursor.x >= left + place.GetWidth() || cursor.y >= top + place.GetHeight())
        return;
    const bool shift = IsShiftKeyDown(), ctrl = IsControlKeyDown(), alt = IsAltKeyDown();
    DravSceneView::OnIdle();
    if (buttonDown) return;  // a gesture keeps its tool
    const bool focused = GetFocusWindow() == this;
    auto restore = [this] {
        const int32_t backTool = savedTool, backSubTool = savedSubTool;
        savedTool = savedSubTool = -1;
        LendTool(backTool, backSubTool);
    };
    const bool idle = !ctrlSwitch && !altSwitch && !shiftSwap && savedSubTool < 0;
    if (idle && shift && !ctrl && !alt && focused && editorTool == kToolPen) {
        if (editorSubTool == kSubToolAddPoint || editorSubTool == kSubToolSubtractPoint) {
            savedTool = editorTool;
            savedSubTool = editorSubTool;
            shiftSwap = true;
            LendTool(kToolPen, editorSubTool == kSubToolAddPoint ? kSubToolSubtractPoint : kSubToolAddPoint);
        }
        return;
    }
    if (shiftSwap) {
        if (!shift) {
            shiftSwap = false;
            restore();
        }
        return;
    }
    const bool lendsConvert = (editorTool == kToolArrow && editorSubTool == kSubToolPointSelect) ||
                              editorTool == kToolPen || editorTool == kToolPencil;
    if (idle && alt && !ctrl && focused && lendsConvert) {
        savedTool = editorTool;
        savedSubTool = editorSubTool;
        altSwitch = true;
        LendTool(kToolPen, kSubToolConvertPoint);
        return;
    }
    if (altSwitch) {
        if (!alt) {
            altSwitch = false;
            restore();
        }
        return;
    }
    // Every drawing tool lends Point Selection to a held Ctrl (the Pencil Path Selection with
    // Shift, the others the Pen's Subtract Point with Shift).
    if (idle && ctrl && focused && HandlesTool()) {
        savedTool = editorTool;
        savedSubTool = editorSubTool;
        ctrlSwitch = true;
        if (editorTool == kToolPencil)
            LendTool(kToolArrow, shift ? kSubToolPathSelect : kSubToolPointSelect);
        else if (shift)
            LendTool(kToolPen, kSubToolSubtractPoint);
        else
            LendTool(kToolArrow, kSubToolPointSelect);
        return;
    }
    if (!ctrlSwitch) return;
    // Ctrl going up gives every tool back, so that the view never keeps a lent tool the
    // shelf does not show.
    if (!ctrl) {
        ctrlSwitch = false;
        restore();
    } else if (savedTool != kToolPencil && shift && savedSubTool != kSubToolSubtractPoint &&
               editorSubTool != kSubToolSubtractPoint) {
        LendTool(kToolPen, kSubToolSubtractPoint);
    } else if (savedTool != kToolPencil && !shift && savedSubTool != kSubToolAddPoint &&
               editorSubTool != kSubToolPointSelect) {
        LendTool(kToolArrow, kSubToolPointSelect);
    }
}

void DravSceneViewVector::UpdateFromToolShelf(bool contextChanged, bool read, bool cursor) {
    DravSceneView::UpdateFromToolShelf(contextChanged, read, cursor);
    if (!read || toolShelf == nullptr) return;
    EndHeldSwitches();
    if (tool != editorTool || subTool != editorSubTool) SetEditorTool(tool, subTool);
}

bool DravSceneViewVector::ChooseTool(int32_t tool, int32_t subTool) {
    // A chosen tool ends any tool lent by a held key (other keys keep it).
    EndHeldSwitches();
    if (toolShelf != nullptr) return toolShelf->SetTool(tool, subTool, true);
    // The drawing panel's shelf: the drawing tools, Hand, Dolly and Zoom.
    const bool offered = (tool >= kToolArrow && tool <= kTextTool) || tool == 7 || tool == 8 || tool == 9;
    if (!offered) return false;
    if (subTool < 0 && tool >= kToolArrow && tool <= kToolShape) subTool = lastSubTools[tool - kToolArrow];
    if (subTool < 0 && tool == kTextTool) subTool = kTextBlockSubTool;
    SetEditorTool(tool, subTool);
    return true;
}

bool DravSceneViewVector::ToolKey(int32_t key) {
    struct Choice {
        int32_t key, tool, subTool;
    };
    // Upper and lower case alike; the camera tools with the sub-tool they had last.
    static const Choice choices[] = {{'a', kToolArrow, kSubToolPointSelect}, {'n', kToolPencil, kSubToolPencil},
                                     {'o', kToolArrow, kSubToolPathSelect},  {'d', 8, -1},
                                     {'r', 5, -1},                           {'z', 9, -1}};
    const int32_t lower = key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key;
    for (const Choice& c : choices)
        if (c.key == lower) {
            ChooseTool(c.tool, c.subTool);
            return true;
        }
    if (lower == 'm') {
        // Track, or Hand where the shelf has no Track.
        if (!ChooseTool(6, -1)) ChooseTool(7, -1);
        return true;
    }
    if (key == 't') {
        if (editorTool != kTextTool) ChooseTool(kTextTool, -1);
        return true;
    }
    // Lower-case c, p, s and v step through the current tool's sub-tools in the shelf's
    // order, or choose the tool with its last sub-tool.
    static const int32_t corners[] = {kSubToolBevelCorner, kSubToolRoundCorner, kSubToolRoundCorner2};
    static const int32_t pens[] = {kSubToolBezierPen, kSubToolAutoPen, kSubToolAddPoint, kSubToolSubtractPoint,
                                   kSubToolConvertPoint};
    static const int32_t shapes[] = {53, 54, 55, 56, 57, 58, 59, 60, 61};
    static const int32_t selections[] = {kSubToolObjectSelect, kSubToolPathSelect, kSubToolPointSelect};
    struct Cycle {
        int32_t key, tool;
        const int32_t* order;
        size_t count;
    };
    static const Cycle cycles[] = {{'c', kToolCorner, corners, std::size(corners)},
                                   {'p', kToolPen, pens, std::size(pens)},
                                   {'s', kToolShape, shapes, std::size(shapes)},
                                   {'v', kToolArrow, selections, std::size(selections)}};
    for (const Cycle& c : cycles) {
        if (c.key != key) continue;
        if (editorTool != c.tool) {
            ChooseTool(c.tool, toolShelf != nullptr ? -1 : lastSubTools[c.tool - kToolArrow]);
            return true;
        }
        const int32_t* at = std::find(c.order, c.order + c.count, editorSubTool);
        const size_t next = at == c.order + c.count ? 0 : size_t(at - c.order + 1) % c.count;
        ChooseTool(c.tool, c.order[next]);
        return true;
    }
    return false;
}

void DravSceneViewVector::PushUndo() {
    const std::vector<ObjectX*> objects = EditedObjects();
    if (objects.empty()) return;
    // The outlines live in each object's profile, a member of its own.
    GrowArray<SceneMember*> members;
    for (ObjectX* object : objects) {
        members.Append(object);
        members.Append(object->ShapeProfile());
        // A letter's text keeps the records of where its letters stand.
        if (TextBlock* block = TextBlock::GetTextBlockOfObject(object);
            block != nullptr && std::find(members.begin(), members.end(), block) == members.end())
            members.Append(block);
    }
    // The release rebuilds the tracks that measure these objects (launch orders, pose
    // layouts): the step takes them back as they were with the outlines. Undo puts the
    // recorded tracks in place of every track of the scene, so the step holds them all,
    // each with its node, as a timeline step does.
    TolbraneApp* app = GetApp();
    DravTrackManager* tracks = app != nullptr ? app->GetTrackManager() : nullptr;
    for (int32_t i = 0; tracks != nullptr && i < tracks->TrackCount(); ++i) members.Append(tracks->GetTrack(i));
    for (int32_t i = 0; tracks != nullptr && i < tracks->TrackCount(); ++i) {
        Object* node = tracks->GetTrack(i)->GetTargetObject();
        // An edited object may itself be the node of a track.
        if (node != nullptr && std::find(objects.begin(), objects.end(), node) == objects.end()) members.Append(node);
    }
    RecordUndoForMembers(members, true);
}
