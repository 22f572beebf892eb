/*
 * Turns the pointer and arrow-key input of one scene view into picks, selection changes, object
 * and camera drags, and light drags. MouseDown freezes the mode, tool, pointer position and camera
 * axes, builds the drag list and calls a Begin method. MouseDrag then calls the matching apply
 * method, and MouseUp decides from the recorded state whether the gesture was a click, a marquee,
 * a zoom or a finished move to store. Nudge runs the same three steps in one call. The scene is
 * reached through the camera on each use, so a missing camera leaves most operations without
 * effect.
 */
#include "ui/views/SceneViewController.h"

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "render/DravSceneRenderer.h"
#include "render/ViewRenderState.h"
#include "anim/AnimTrack.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "scene/BoundingBox.h"
#include "scene/Camera.h"
#include "scene/DAGNode.h"
#include "scene/Light.h"
#include "scene/Group.h"
#include "scene/MemberNames.h"
#include "scene/NodeTransform.h"
#include "objects/ScenePicking.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "scene/UndoHooks.h"
#include "foundation/SystemUtilities.h"
#include "toolkit/qvPanel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

static DAGNode* AsNode(SceneMember* member) {
    return IsHierarchyNodeKind(member) ? static_cast<DAGNode*>(member) : nullptr;
}

// Each origin is a local point carried through its node's world matrix, so nodes at different
// depths are averaged in one space. Members that are not hierarchy nodes add nothing to the
// divisor: origins at (0, 0, 0) and (4, 2, 0) plus one such member still give (2, 1, 0).
Point3 SelectionPivot(const std::vector<SceneMember*>& list) {
    Point3 sum;
    int count = 0;
    for (SceneMember* member : list) {
        DAGNode* node = AsNode(member);
        if (node == nullptr) continue;
        Point3 p;
        TransformPoint3(p, node->GetWorldMatrix(), node->GetLocalTransform().GetOrigin());
        sum = sum + p;
        ++count;
    }
    return count > 0 ? sum * (1.0 / count) : Point3{};
}

// Init leaves renderState and setTracks alone, as it does the pick list, the fixed view flag and
// the undo flag, so a later Init call keeps them.
SceneViewController::SceneViewController(ViewRenderState* state, Camera* camera, const ViewRect& rect,
                                         bool setTracks)
    : renderState(state), setTracks(setTracks) {
    Init(camera, rect);
}

SceneViewController::~SceneViewController() = default;

void SceneViewController::Init(Camera* newCamera, const ViewRect& newRect) {
    camera = newCamera;
    rect = newRect;
    mode = ControllerMode::Camera;
    tool = ControllerTool::Track;
    // -1 means no press is under way: MouseDrag then returns 0 at once and MouseUp skips its
    // actions.
    pressMode = pressTool = -1;
    minimumDistance = 1.0;
    minimumOrthoWidth = 2.0;
    dragUsingObjectAxes = 0;
    pivot = Point3{};
    lightTracker = std::make_unique<LightDirectionTracker>(camera, rect);
    // Light 1 is taken only when the scene has at least two lights; with fewer, the new tracker is
    // given none here.
    if (SceneX* scene = Scene(); scene != nullptr && scene->LightCount() > 1)
        lightTracker->SetLight(scene->GetLight(1));
}

// The rectangle is taken over even when no camera is given, in which case the old camera stays.
// Unlike Init, this keeps mode, tool, pivot and any press under way.
void SceneViewController::SetCamera(Camera* newCamera, const ViewRect& newRect) {
    rect = newRect;
    if (newCamera == nullptr) return;
    camera = newCamera;
    if (lightTracker)
        lightTracker->Reset(camera, rect);
    else
        lightTracker = std::make_unique<LightDirectionTracker>(camera, rect);
    // Only a tracker without a light is given light 1, so a light it still holds is not
    // overridden.
    if (SceneX* scene = Scene(); lightTracker->GetLight() == nullptr && scene != nullptr && scene->LightCount() > 1)
        lightTracker->SetLight(scene->GetLight(1));
}

// Light mode forces the Tumble tool, and leaving the mode does not bring the former tool back. A
// drag under way is not redirected, since it follows pressMode and pressTool.
void SceneViewController::SetMode(ControllerMode value) {
    mode = value;
    if (value == ControllerMode::Light) tool = ControllerTool::Tumble;
}

void SceneViewController::SetTool(ControllerTool value) { tool = value; }

void SceneViewController::SetActiveLight(int32_t n) {
    SceneX* scene = Scene();
    if (camera == nullptr || scene == nullptr) return;
    // An index out of range falls back to light 0: with 3 lights, 5 becomes 0. The second range
    // test is still needed for a scene without lights, where 0 is out of range too.
    if (n < 0 || n >= scene->LightCount()) n = 0;
    if (lightTracker && n < scene->LightCount()) lightTracker->SetLight(scene->GetLight(n));
}

// The choice is kept here for this view and also handed to the scene manager. While alt is down,
// UsingObjectAxes gives the opposite of it.
void SceneViewController::SetDragUsingObjectAxes(bool on) {
    dragUsingObjectAxes = on ? 1 : 0;
    if (TolbraneApp* app = GetApp(); app != nullptr && app->GetSceneManager() != nullptr)
        app->GetSceneManager()->SetObjectAxisMode(on);
}

// Name references are stored instead of the pointers, and the marquee looks the names up in the
// scene when it runs. The separate pickListSet flag lets an empty list count as a restriction: the
// marquee then has no candidates at all.
void SceneViewController::SetPickList(const std::vector<SceneMember*>& list) {
    pickList = NameRefArray(10);
    for (SceneMember* member : list)
        if (member != nullptr) pickList.Append(member->GetNameRef());
    pickListSet = true;
}

Camera* SceneViewController::GetCamera() const { return camera.Get(); }

// Looked up anew on each call because the camera can vanish between events. Callers have to test
// for null.
SceneX* SceneViewController::Scene() const {
    Camera* now = camera.Get();
    return now != nullptr ? now->GetScene() : nullptr;
}

DravTrackManager* SceneViewController::Tracks() const {
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetTrackManager() : nullptr;
}

// The view's own render state wins; the application renderer's is the fallback, and null comes
// back when neither can be reached.
ViewRenderState* SceneViewController::PickState() const {
    if (renderState != nullptr) return renderState;
    TolbraneApp* app = GetApp();
    if (app == nullptr || app->GetSceneManager() == nullptr) return nullptr;
    return &app->GetSceneManager()->GetRenderer().state;
}

Object* SceneViewController::PickAt(double x, double y) const {
    ViewRenderState* state = PickState();
    if (camera == nullptr || state == nullptr) return nullptr;
    // Window pixels grow downward and the picking rows upward from the bottom row: the
    // bottom row of the view (y0 - 1, the bottom edge being exclusive) is picking row 0.
    const double width = rect.Width();
    const double height = rect.Height();
    // Written as a negated comparison so that a NaN size is turned away along with views of one
    // pixel or less.
    if (!(width > 1.0) || !(height > 1.0)) return nullptr;
    PickViewState pick;
    pick.outputWidth = state->outputWidth;
    pick.outputHeight = state->outputHeight;
    pick.pixelAspect = state->pixelAspect;
    pick.useOwnList = state->useMemberList;
    pick.objectList = &state->memberList;
    // Positions are cut to whole pixels before the offset is taken. With y0 = 480, window y 479.6
    // becomes 479 and gives row 0, while window y 0 gives row 479.
    const double px = std::trunc(x) - rect.x0;
    const double py = (rect.y0 - 1) - std::trunc(y);
    return PickObjectAt(pick, *camera, width, height, px, py, FitAspect::No, pickListSet ? &pickList : nullptr);
}

// Refusal needs an existing camera track whose lock state is not 1, and it concerns the main
// camera alone. While the camera is locked, the release of a drag stores no camera pose, so the
// track's state is not asked. When the application or one of its managers is missing, nothing is
// refused.
bool SceneViewController::CameraTrackRefuses() const {
    if (camera == nullptr) return false;
    TolbraneApp* app = GetApp();
    DravTrackManager* tracks = Tracks();
    if (app == nullptr || tracks == nullptr || app->GetSceneManager() == nullptr) return false;
    if (camera != app->GetSceneManager()->GetMainCamera() || app->GetSceneManager()->IsCameraLocked()) return false;
    AnimTrack* track = tracks->GetCameraTrack();
    return track != nullptr && track->GetLockState() != 1;
}

// Rebuilds the list from the current selection at each press. Without setTracks, selected texts
// are first replaced by their children and top-level objects are taken out. The last pass then
// removes whatever a drag must not transform directly.
void SceneViewController::BuildDragList() {
    dragList.clear();
    SceneX* scene = Scene();
    if (scene == nullptr) return;
    for (int32_t i = 0; i < scene->SelectionCount(); ++i)
        if (SceneMember* member = scene->GetSelected(i)) dragList.push_back(member);
    if (!setTracks) {
        // Counting down from the original size means the children appended during the loop are not
        // visited themselves. Access is by index because push_back may reallocate the vector. The
        // search before each append keeps a child that is selected as well from entering twice.
        for (size_t i = dragList.size(); i-- > 0;) {
            if (!IsTextObjectMember(dragList[i])) continue;
            auto* text = static_cast<DAGNode*>(dragList[i]);
            for (int32_t c = 0; c < text->CountChildren(false); ++c) {
                SceneMember* child = text->GetChild(c);
                if (child != nullptr && std::find(dragList.begin(), dragList.end(), child) == dragList.end())
                    dragList.push_back(child);
            }
        }
        // Has to come after the expansion above, which still needs the text entries to reach their
        // children.
        std::erase_if(dragList, [](SceneMember* m) { return IsTextObjectMember(m) || Object::IsTopLevelObject(m); });
    }
    // Running backwards keeps the indexes still to come valid, as an erase shifts only entries
    // already handled.
    for (size_t i = dragList.size(); i-- > 0;) {
        SceneMember* m = dragList[i];
        DAGNode* node = AsNode(m);
        // Only hierarchy nodes carry a transform a drag can change.
        if (node == nullptr) {
            dragList.erase(dragList.begin() + std::ptrdiff_t(i));
            continue;
        }
        auto* object = m->GetKind() == kKindObject ? static_cast<Object*>(m) : nullptr;
        DAGNode* parent = node->GetParent();
        // Both the node and its parent are selected. With setTracks the child is dropped and the
        // parent stands for it, except for a fragment whose parent animates its fragments, which
        // stays in its own right. Without setTracks the child stays as it is.
        if (parent != nullptr && m->IsSelected() && parent->IsSelected()) {
            if (!setTracks) continue;
            auto* parentObject = parent->GetKind() == kKindObject ? static_cast<Object*>(parent) : nullptr;
            const bool keep = object != nullptr && object->HasStateFlags(Object::kStateIsFragment) &&
                              parentObject != nullptr && parentObject->HasStateFlags(Object::kStateAnimateFragments);
            if (!keep) dragList.erase(dragList.begin() + std::ptrdiff_t(i));
        } else if (object != nullptr && object->HasStateFlags(Object::kStateAnimateFragments) &&
                   object->HasStateFlags(Object::kStateHasFragments)) {
            dragList.erase(dragList.begin() + std::ptrdiff_t(i));
        }
    }
}

// A camera drag records just the camera. An object drag puts the scene's collected tracks and the
// dragged members into one record, so a single undo step covers them together. Nothing is recorded
// when recordsUndo is off.
void SceneViewController::RecordUndo(bool withDragList) {
    SceneX* scene = Scene();
    if (scene == nullptr || !recordsUndo) return;
    if (!withDragList) {
        if (camera != nullptr) RecordUndoForCamera(*camera);
        return;
    }
    GrowArray<SceneMember*> list(10);
    UndoHooks::Current().CollectTracks(*scene, list);
    for (SceneMember* m : dragList) list.Append(m);
    RecordUndoForMembers(list, true);
}

void SceneViewController::MouseDown(double x, double y, bool shiftKey, bool ctrlKey, bool altKey) {
    objectDragDone = cameraDragDone = false;
    pressX = currentX = x;
    pressY = currentY = y;
    moved = 0;
    shift = shiftKey;
    alt = altKey;
    ctrl = ctrlKey;
    // The axes are copied at the press so that a drag can refer to the camera as it stood then,
    // even while the camera itself is being moved.
    if (camera != nullptr) {
        const Matrix4& world = camera->GetWorldMatrix();
        cameraX = world.Row(0);
        cameraY = world.Row(1);
        cameraZ = world.Row(2);
    }
    // The drag and the release read these copies, so a tool or mode switched in mid-drag takes
    // effect at the next press.
    pressMode = int32_t(mode);
    pressTool = int32_t(tool);
    // Comes before the switch so that the list is complete when the object preparation runs.
    BuildDragList();
    switch (mode) {
    case ControllerMode::Camera:
        // The press stays recorded although nothing was prepared. MouseDrag asks the same question
        // again before it touches the camera, and while the refusal lasts cameraDragDone stays
        // false, so the release stores no camera pose.
        if (CameraTrackRefuses()) {
            Beep();
            return;
        }
        PrepareCameraPress();
        break;
    case ControllerMode::Light:
        if (lightTracker) lightTracker->BeginDrag(x, y, shift);
        break;
    case ControllerMode::Object:
        PrepareObjectPress();
        break;
    }
}

// Ctrl swaps Tumble with Roll and Track with Dolly, and a fixed view tracks wherever it would
// otherwise turn. ApplyCameraDrag makes the same choices, so a change to one switch needs the same
// change in the other, or a drag would run on start values that were not prepared for it.
void SceneViewController::PrepareCameraPress() {
    switch (ControllerTool(pressTool)) {
    case ControllerTool::Tumble:
        if (fixedView) BeginTrackCamera();
        else if (ctrl) BeginRollCamera();
        else BeginTumbleCamera();
        break;
    case ControllerTool::Roll:
        if (fixedView) BeginTrackCamera();
        else if (ctrl) BeginTumbleCamera();
        else BeginRollCamera();
        break;
    case ControllerTool::Track:
        if (ctrl) BeginDollyCamera();
        else BeginTrackCamera();
        break;
    case ControllerTool::Dolly:
        if (ctrl) BeginTrackCamera();
        else BeginDollyCamera();
        break;
    case ControllerTool::Zoom:
    case ControllerTool::Select:
        break;
    // Scale and Split have no camera meaning and end up here, acting as a tumble.
    default:
        if (fixedView) BeginTrackCamera();
        else BeginTumbleCamera();
        break;
    }
}

// The ctrl pairs are those of the camera tools, but fixedView plays no part: objects can be
// rotated in a fixed view. Of the named tools, only Split reaches the default branch.
void SceneViewController::PrepareObjectPress() {
    switch (ControllerTool(pressTool)) {
    case ControllerTool::Tumble:
        if (ctrl) BeginRoll();
        else BeginRotate();
        break;
    case ControllerTool::Roll:
        if (ctrl) BeginRotate();
        else BeginRoll();
        break;
    case ControllerTool::Track:
        if (ctrl) BeginDepthMove();
        else BeginScreenMove();
        break;
    case ControllerTool::Dolly:
        if (ctrl) BeginScreenMove();
        else BeginDepthMove();
        break;
    case ControllerTool::Zoom:
    case ControllerTool::Select:
        break;
    case ControllerTool::Scale:
        BeginScale();
        break;
    default:
        BeginRotate();
        break;
    }
}

int SceneViewController::MouseDrag(double x, double y, bool shiftKey, bool ctrlKey, bool moveOrigins, bool altKey,
                                   bool nudge) {
    shift = shiftKey;
    alt = altKey;
    ctrl = ctrlKey;
    currentX = x;
    currentY = y;
    if (pressMode == -1 || pressTool == -1) return 0;
    const auto pressedTool = ControllerTool(pressTool);
    // Shift holds the drag to one direction. Roll and Dolly stay free of this unless ctrl is down,
    // since ctrl makes them act as Tumble and Track.
    if (shift && ((pressedTool != ControllerTool::Roll && pressedTool != ControllerTool::Dolly) || ctrl)) {
        static const double kDirections[8][2] = {{1, 0},          {0, 1},           {-1, 0},          {0, -1},
                                                 {0.707, 0.707},  {-0.707, 0.707},  {-0.707, -0.707}, {0.707, -0.707}};
        // Scale may also follow the diagonals; the other tools get just the four axis directions.
        const int count = pressedTool == ControllerTool::Scale ? 8 : 4;
        const double dx = x - pressX, dy = y - pressY;
        // The direction with the largest dot product wins, and that product becomes the distance
        // along it. A drag of (30, -10) gives 30 for the first entry and is held to (30, 0).
        // Starting at -1 lets a drag of zero length choose the first entry with distance 0.
        double best = -1.0;
        int chosen = 0;
        for (int k = 0; k < count; ++k) {
            const double dot = kDirections[k][0] * dx + kDirections[k][1] * dy;
            if (dot > best) {
                best = dot;
                chosen = k;
            }
        }
        double ox = best * kDirections[chosen][0];
        // Stretches the horizontal part by the view's width over its height, so a diagonal scale
        // follows the view's own diagonal. In a view of 800 by 400, a drag of (20, 20) becomes
        // about (40, 20).
        if (pressedTool == ControllerTool::Scale && rect.y0 != rect.y1)
            ox *= double(rect.x1 - rect.x0) / double(rect.y0 - rect.y1);
        currentX = x = pressX + ox;
        currentY = y = pressY + best * kDirections[chosen][1];
    }
    int result = 0;
    switch (ControllerMode(pressMode)) {
    case ControllerMode::Camera:
        if (CameraTrackRefuses()) break;
        // The snapshot must precede the first change, or undo would return to a state already
        // dragged. The object branch below follows the same order.
        if (moved == 0) RecordUndo(false);
        result = ApplyCameraDrag(x, y, nudge);
        break;
    case ControllerMode::Light:
        if (lightTracker) lightTracker->Drag(x, y);
        break;
    case ControllerMode::Object:
        if (moved == 0) RecordUndo(true);
        result = ApplyObjectDrag(x, y, nudge, moveOrigins);
        break;
    }
    // Compared after the shift constraint. Once set, it stays set until the next press, so
    // dragging back to the starting point still ends as a drag and not as a click.
    if (currentX != pressX || currentY != pressY) moved = 1;
    return result;
}

int SceneViewController::ApplyCameraDrag(double x, double y, bool nudge) {
    switch (ControllerTool(pressTool)) {
    case ControllerTool::Tumble:
        if (fixedView) TrackCamera(x, y, nudge);
        else if (ctrl) RollCamera(x, nudge);
        else TumbleCamera(x, y, nudge);
        break;
    case ControllerTool::Roll:
        if (fixedView) TrackCamera(x, y, nudge);
        else if (ctrl) TumbleCamera(x, y, nudge);
        else RollCamera(x, nudge);
        break;
    case ControllerTool::Track:
        if (ctrl) DollyCamera(x, y, nudge);
        else TrackCamera(x, y, nudge);
        break;
    case ControllerTool::Dolly:
        if (ctrl) TrackCamera(x, y, nudge);
        else DollyCamera(x, y, nudge);
        break;
    // Zoom does its work at the release and Select only needs a marquee. Both return before
    // cameraDragDone is set, so the release does not take them for a camera move.
    case ControllerTool::Zoom:
        return 0;
    case ControllerTool::Select:
        return 1;
    default:
        if (fixedView) TrackCamera(x, y, nudge);
        else TumbleCamera(x, y, nudge);
        break;
    }
    cameraDragDone = true;
    return 0;
}

int SceneViewController::ApplyObjectDrag(double x, double y, bool nudge, bool moveOrigins) {
    switch (ControllerTool(pressTool)) {
    case ControllerTool::Tumble:
        if (ctrl) RollObjects(x, nudge);
        else RotateObjects(x, y, nudge);
        break;
    case ControllerTool::Roll:
        if (ctrl) RotateObjects(x, y, nudge);
        else RollObjects(x, nudge);
        break;
    // Both tools share one apply call without looking at ctrl here: whether the move runs across
    // the screen or in depth was prepared at the press.
    case ControllerTool::Track:
    case ControllerTool::Dolly:
        ApplyMove(x, y, nudge, moveOrigins);
        break;
    case ControllerTool::Zoom:
        return 0;
    case ControllerTool::Select:
        return 1;
    case ControllerTool::Scale:
        ScaleObjects(x, y, nudge);
        break;
    default:
        RotateObjects(x, y, nudge);
        break;
    }
    objectDragDone = true;
    return 0;
}

// The order of the tests matters. Zoom is handled before the click test because it acts with or
// without movement. An unmoved press then counts as a click even with the Select tool, but a light
// press never picks through that branch. What remains are moved drags, which are stored only when
// a track manager exists.
void SceneViewController::MouseUp(bool topLevelPicking, int32_t* outGroup, bool altKey) {
    alt = altKey;
    DravTrackManager* tracks = Tracks();
    const auto pressedTool = ControllerTool(pressTool);
    if (pressMode == -1) {
        // A release without a press changes nothing.
    } else if (pressedTool == ControllerTool::Zoom) {
        if (CameraTrackRefuses()) {
            Beep();
        } else if (camera != nullptr) {
            RecordUndo(false);
            ZoomAtPoint();
            if (tracks != nullptr && std::strcmp(camera->GetName(), "dflt_cam") == 0) {
                tracks->StoreTransformsAtCurrentPose(true, true, false, nullptr, nullptr, true);
                tracks->GoToFrame(tracks->GetCurrentFrame(), false, false, true);
            }
        }
    } else if (moved == 0 && pressMode != int32_t(ControllerMode::Light)) {
        ClickPick(topLevelPicking, outGroup, altKey);
    } else if (pressedTool == ControllerTool::Select) {
        MarqueeSelect(topLevelPicking, outGroup, altKey);
    } else if (tracks != nullptr && moved != 0) {
        // Moves made through the camera named profile_cam are not stored by this branch.
        if (objectDragDone && camera != nullptr && std::strcmp(camera->GetName(), "profile_cam") != 0) {
            StoreObjectMoves();
        } else if (cameraDragDone) {
            TolbraneApp* app = GetApp();
            if (CameraTrackRefuses())
                Beep();
            else if (app != nullptr && !app->GetSceneManager()->IsCameraLocked() && camera != nullptr &&
                     std::strcmp(camera->GetName(), "dflt_cam") == 0 && !tracks->IsSetMode())
                tracks->StoreTransformsAtCurrentPose(true, false, false, nullptr, nullptr, true);
        }
    }
    // Ends the gesture, so drag events that arrive before the next press are ignored. The drag
    // list holds plain pointers into the scene and is emptied here instead of being kept between
    // gestures.
    pressMode = pressTool = -1;
    dragList.clear();
    dragList.shrink_to_fit();
}

// Borrows the scene's selection: it is saved, replaced by the dragged members for the store call,
// then put back in its old order. The member pointers in saved must stay valid throughout.
void SceneViewController::StoreObjectMoves() {
    SceneX* scene = Scene();
    DravTrackManager* tracks = Tracks();
    if (scene == nullptr || tracks == nullptr) return;
    std::vector<SceneMember*> saved;
    for (int32_t i = 0; i < scene->SelectionCount(); ++i) saved.push_back(scene->GetSelected(i));
    scene->ClearSelection(false);
    for (SceneMember* m : dragList) {
        auto* object = m->GetKind() == kKindObject ? static_cast<Object*>(m) : nullptr;
        // An object that animates its fragments is represented by its descendants, so the poses
        // are stored for them and not for the object itself.
        if (object != nullptr && object->HasStateFlags(Object::kStateHasFragments) &&
            object->HasStateFlags(Object::kStateAnimateFragments)) {
            NameRefArray descendants(10);
            object->CollectDescendants(descendants, false);
            for (const NameRef& ref : descendants)
                if (auto* d = static_cast<SceneMember*>(ref.Value())) scene->AddToSelection(d, true, true, false);
        } else {
            scene->AddToSelection(m, true, true, true);
        }
    }
    tracks->StoreTransformsAtCurrentPose(false, true, false, nullptr, nullptr, true);
    scene->ClearSelection(false);
    for (SceneMember* m : saved) scene->AddToSelection(m, false, false, false);
    tracks->GoToFrame(tracks->GetCurrentFrame(), false, false, true);
}

void SceneViewController::ClickPick(bool topLevelPicking, int32_t* outGroup, bool altKey) {
    SceneX* scene = Scene();
    if (scene == nullptr) return;
    DravTrackManager* tracks = Tracks();
    if (outGroup != nullptr) *outGroup = 0;
    SceneMember* picked = PickAt(pressX, pressY);
    // Climbs for as long as the parent is selected, so a click inside a selected group acts on the
    // group. If a letter's word and the text above it are both selected, the text is picked; an
    // unselected word stops the climb at the letter.
    while (picked != nullptr && IsHierarchyNodeKind(picked)) {
        DAGNode* parent = static_cast<DAGNode*>(picked)->GetParent();
        if (parent == nullptr || !IsHierarchyNodeKind(parent) || !parent->IsSelected()) break;
        picked = parent;
    }
    if (picked == nullptr) {
        // A click on empty space clears the selection, but with shift held it leaves a selection
        // under construction untouched.
        if (!shift) {
            scene->ClearSelection(true);
            if (tracks != nullptr) tracks->SelectRowsOfSelectedObjects();
        }
        return;
    }
    // Lock state 1 is the only one that lets the pick through. This and the next two tests run
    // before the climb to the top level, so they judge the member that was hit and not its topmost
    // ancestor.
    if (tracks != nullptr && tracks->LockStateOfObject(picked) != 1) {
        Beep();
        return;
    }
    auto* node = static_cast<DAGNode*>(picked);
    if (node->IsLocked(true)) return;
    if (tracks != nullptr && !tracks->IsObjectSoloShown(picked)) return;
    if (topLevelPicking) {
        while (DAGNode* parent = node->GetParent()) {
            if (!IsHierarchyNodeKind(parent)) break;
            node = parent;
        }
        picked = node;
    }
    if (!shift)
        scene->MakePrimarySelection(picked);
    else
        scene->ToggleSelection(picked, true);
    if (tracks == nullptr) {
        if (altKey) SelectTextsOfSelectedLetters();
        return;
    }
    // Alt picks the object's whole timeline row: the track and every object it animates.
    if (DravTrackControl* row = altKey ? tracks->FindTrackControlOfObject(picked, nullptr) : nullptr) {
        // The row replaces the selection just made, so with alt held, shift no longer adds to what
        // was selected before.
        scene->ClearSelection(true);
        tracks->SelectTrackRow(row, false, true);
        tracks->SelectObjectsOfSelectedRows(picked);
        tracks->RefreshTrackControl(nullptr);
        TolbraneApp* app = GetApp();
        DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
        if (qvPanelChild* controls = frames != nullptr ? frames->GetPanel(3) : nullptr) controls->Refresh(0);
    }
    // The timeline shows what the view selected.
    tracks->SelectRowsOfSelectedObjects();
}

// Alt widens a pick of letters to the texts they belong to.
void SceneViewController::SelectTextsOfSelectedLetters() {
    TolbraneApp* app = GetApp();
    if (DravObjectManager* objects = app != nullptr ? app->GetObjectManager() : nullptr)
        objects->SelectWholeTextsOfSelectedCharacters();
}

void SceneViewController::MarqueeSelect(bool topLevelPicking, int32_t* outGroup, bool altKey) {
    SceneX* scene = Scene();
    ViewRenderState* state = PickState();
    const double w = rect.x1 - rect.x0;
    const double h = rect.y1 - rect.y0;
    if (scene == nullptr || camera == nullptr || w == 0.0 || h == 0.0) return;
    // The rectangle is never empty: a click selects what lies under one pixel.
    double x = currentX, y = currentY;
    if (x == pressX) x += 1.0;
    if (y == pressY) y += 1.0;
    // Turns window pixels into fractions of the view. Dividing by the signed height flips the
    // vertical axis: with y0 = 400 and y1 = 0, window y 300 gives 0.25 and window y 100 gives
    // 0.75.
    double left = (std::min(pressX, x) - rect.x0) / w;
    double right = (std::max(pressX, x) - rect.x0) / w;
    double low = (std::min(pressY, y) - rect.y0) / h;
    double high = (std::max(pressY, y) - rect.y0) / h;
    if (state != nullptr && state->outputHeight > 0.0) {
        // A camera wider than the frame is letter-boxed inside the view.
        const double frame = state->outputWidth * state->pixelAspect / state->outputHeight;
        // The fractions are spread about the centre by a / frame. With a frame of 1.5 and a camera
        // aspect of 3, 0.25 becomes 0 and 0.75 becomes 1, while 0.5 stays where it is.
        const double a = camera->GetAspect();
        if (frame > 0.0 && a > frame)
            for (double* c : {&left, &right, &low, &high}) *c = 0.5 - (0.5 - *c) * a / frame;
    }
    const double corners[4][2] = {{left, low}, {right, low}, {left, high}, {right, high}};
    Point3 volume[8];
    // Entries 0 to 3 hold the ray starts and 4 to 7 the ray ends, in the same corner order, so
    // volume[k] and volume[k + 4] are the two ends of one edge.
    for (int k = 0; k < 4; ++k) {
        ViewSegment ray;
        camera->GetViewRay(ray, corners[k][0], corners[k][1]);
        volume[k] = ray.start;
        volume[k + 4] = ray.end;
    }
    // Done after the early return above, so a view without a size or a camera keeps its selection.
    if (!shift) scene->ClearSelection(true);
    DravTrackManager* tracks = Tracks();
    std::vector<Object*> candidates;
    if (pickListSet) {
        // Names that no longer belong to an object of the scene are passed over.
        for (const NameRef& ref : pickList)
            if (Object* object = scene->FindObject(ref.Name())) candidates.push_back(object);
    } else {
        for (int32_t i = 0; i < scene->ObjectCount(); ++i)
            if (Object* object = scene->GetObject(i)) candidates.push_back(object);
    }
    for (Object* object : candidates) {
        if (!object->IsVisibleWithParents() || object->IsLocked(true)) continue;
        if (tracks != nullptr && !tracks->IsObjectSoloShown(object)) continue;
        if (!object->IntersectsVolume(volume, false)) continue;
        // Which group wins depends on the order of the candidates, not on their depth in the view,
        // because the loop ends at the first match.
        if (topLevelPicking) {
            // Only members of numbered groups count; the first one selects its group.
            DAGNode* parent = object->GetParent();
            if (parent == nullptr || !IsGroupMarkerName(parent->GetName())) continue;
            const int32_t number = ParseGroupNumber(parent->GetName());
            if (number <= 0) continue;
            if (outGroup != nullptr) *outGroup = number;
            scene->SelectOnly(scene->FindGroup(parent->GetName()), true);
            break;
        }
        scene->AddToSelection(object, true, true, false);
    }
    scene->PromoteLinkedSelection();
    if (altKey) SelectTextsOfSelectedLetters();
}

// Plays a whole press, drag and release from point (0, 0), so a key step gets the same undo and
// storing as a pointer drag. Tools without a step return before any press is made.
int SceneViewController::Nudge(int32_t direction, bool shiftKey, bool alternate) {
    const bool cameraMode = mode == ControllerMode::Camera;
    double step = 0.0;
    switch (tool) {
    case ControllerTool::Track:
    case ControllerTool::Dolly:
        step = shiftKey ? 10.0 : 1.0;
        break;
    case ControllerTool::Scale:
        step = shiftKey ? 0.1 : 0.01;
        break;
    case ControllerTool::Tumble:
    case ControllerTool::Roll:
        // Object turns use much smaller numbers than camera turns: they equal 5 and 15 degrees
        // expressed in radians.
        step = cameraMode ? (shiftKey ? 15.0 : 5.0) : (shiftKey ? 0.26179939166666666 : 0.0872664638888889);
        break;
    default:
        return int(tool);
    }
    // The alternate key stands for ctrl and alt together, so it swaps the tool within its pair and
    // also reverses the object axis choice.
    MouseDown(0.0, 0.0, shiftKey, alternate, alternate);
    double x = 0.0, y = 0.0;
    bool act = true;
    // Up is positive here, although window y grows downward. The nudge flag passed with the drag
    // marks these values as steps instead of pixel positions.
    switch (direction) {
    case 0: x = -step; break;
    case 1: x = step; break;
    case 2: y = step; break;
    case 3: y = -step; break;
    default: act = false; break;
    }
    if (act) MouseDrag(x, y, shiftKey, alternate, alternate, alternate, true);
    int32_t group = -1;
    MouseUp(false, &group, false);
    return 0;
}
