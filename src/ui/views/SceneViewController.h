#pragma once

#include "ui/KeptMember.h"
#include "ui/views/LightDirectionTracker.h"
#include "ui/views/ViewRect.h"

#include "foundation/Matrix4.h"
#include "foundation/NameTable.h"
#include "foundation/Point3.h"

#include <cstdint>
#include <memory>
#include <vector>

class Camera;
class DravTrackManager;
class Object;
class SceneMember;
class SceneX;
class ViewRenderState;

/// What press, drag and release act on.
enum class ControllerMode : int32_t { Object = 0, Light = 1, Camera = 2 };
/// The controller's tools (the tool shelf's tools map onto them).
enum class ControllerTool : int32_t { Tumble = 0, Roll = 1, Track = 2, Dolly = 3, Zoom = 4, Select = 5, Scale = 6, Split = 7 };

/// The interaction state of one scene view: turns presses, drags, releases and arrow keys
/// into picking and selection, object moves, rotations and scales, camera moves and light
/// drags. Every drag works from values recorded at the press, never incrementally, so moving
/// the pointer back restores the start state. One undo snapshot per drag; finished moves
/// are written into the pose under the time marker at the release. It draws nothing.
class SceneViewController {
public:
    /// state: the render state picking reads (none: the application renderer's).
    SceneViewController(ViewRenderState* state, Camera* camera, const ViewRect& rect, bool setTracks);
    ~SceneViewController();
    SceneViewController(const SceneViewController&) = delete;
    SceneViewController& operator=(const SceneViewController&) = delete;

    void Init(Camera* camera, const ViewRect& rect);
    void SetCamera(Camera* camera, const ViewRect& rect);
    /// The view's camera; null once it left the working scene (deleted, undone, a new scene).
    Camera* GetCamera() const;
    const ViewRect& GetViewRect() const { return rect; }

    void SetMode(ControllerMode value);
    void SetTool(ControllerTool value);
    ControllerMode GetMode() const { return mode; }
    ControllerTool GetTool() const { return tool; }
    void SetActiveLight(int32_t n);
    void SetDragUsingObjectAxes(bool on);
    bool GetDragUsingObjectAxes() const { return dragUsingObjectAxes != 0; }
    void SetFixedView(bool on) { fixedView = on; }
    /// Whether the controller's drags take undo steps; off in a view that only looks (a
    /// panel's preview turning its own camera changes nothing of the project).
    void SetRecordsUndo(bool on) { recordsUndo = on; }
    bool IsFixedView() const { return fixedView; }
    /// Picking and the marquee consider only these members from now on.
    void SetPickList(const std::vector<SceneMember*>& list);
    /// Back to picking among every object of the scene (the list's names are let go).
    void ClearPickList() {
        pickList.Clear();
        pickListSet = false;
    }
    LightDirectionTracker* GetLightTracker() const { return lightTracker.get(); }

    /// The member under a view point (window pixels), or none.
    Object* PickAt(double x, double y) const;

    void MouseDown(double x, double y, bool shift, bool ctrl, bool alt);
    /// 1 when the press tool is Select (the view draws the marquee), else 0.
    int MouseDrag(double x, double y, bool shift, bool ctrl, bool moveOrigins, bool alt, bool nudge);
    /// outGroup gets 0 for a click, a group number for a top-level marquee hit.
    void MouseUp(bool topLevelPicking, int32_t* outGroup, bool alt);
    /// Directions 0 left, 1 right, 2 up, 3 down; 0 when it acted, else the current tool.
    int Nudge(int32_t direction, bool shift, bool alternate);

    // Object drags: prepare at the press, apply at every drag step.
    void BeginScreenMove();
    void BeginDepthMove();
    void BeginRotate();
    void BeginRoll();
    void BeginScale();
    void ApplyMove(double x, double y, bool nudge, bool moveOrigins);
    void RotateObjects(double x, double y, bool nudge);
    void RollObjects(double x, bool nudge);
    void ScaleObjects(double x, double y, bool nudge);

    // Camera drags and zoom.
    void BeginTrackCamera();
    void BeginDollyCamera();
    void BeginTumbleCamera();
    void BeginRollCamera();
    void TrackCamera(double x, double y, bool nudge);
    void DollyCamera(double x, double y, bool nudge);
    void TumbleCamera(double x, double y, bool nudge);
    void RollCamera(double x, bool nudge);
    void ZoomAtPoint();

    /// The drag list of the press under way (hierarchy nodes only).
    const std::vector<SceneMember*>& DragList() const { return dragList; }
    const Point3& GetPivot() const { return pivot; }

private:
    SceneX* Scene() const;
    DravTrackManager* Tracks() const;
    ViewRenderState* PickState() const;
    bool CameraTrackRefuses() const;
    bool UsingObjectAxes() const { return (dragUsingObjectAxes != 0) != alt; }
    void BuildDragList();
    void ApplyMatrix(const Matrix4& m);
    void ApplyMatrices(const std::vector<Matrix4>& perMember);
    void RecordUndo(bool withDragList);
    void ClickPick(bool topLevelPicking, int32_t* outGroup, bool alt);
    void MarqueeSelect(bool topLevelPicking, int32_t* outGroup, bool alt);
    void SelectTextsOfSelectedLetters();
    void StoreObjectMoves();
    void PrepareCameraPress();
    void PrepareObjectPress();
    int ApplyCameraDrag(double x, double y, bool nudge);
    int ApplyObjectDrag(double x, double y, bool nudge, bool moveOrigins);

    KeptMember<Camera> camera;  // by name: the scene may replace or drop it between events
    ViewRect rect;
    ViewRenderState* renderState = nullptr;
    bool setTracks = false;
    std::unique_ptr<LightDirectionTracker> lightTracker;

    std::vector<Matrix4> startWorldMatrices;
    std::vector<Point3> startOrigins;
    std::vector<Point3> startPoints;
    Point3 startAngles;
    std::vector<Point3> horizontalAxes;
    std::vector<Point3> verticalAxes;
    Point3 pivot;
    double startOrthoWidth = 0.0;
    double pressX = 0.0, pressY = 0.0;
    double currentX = 0.0, currentY = 0.0;
    int moved = 0;
    bool shift = false, alt = false, ctrl = false;
    ControllerMode mode = ControllerMode::Camera;
    ControllerTool tool = ControllerTool::Track;
    int32_t pressMode = -1;
    int32_t pressTool = -1;
    double minimumDistance = 1.0;
    double minimumOrthoWidth = 2.0;
    int dragUsingObjectAxes = 0;
    Point3 cameraX, cameraY, cameraZ;
    int scaleAxisMode = 0;
    bool fixedView = false;
    bool recordsUndo = true;
    std::vector<SceneMember*> dragList;
    NameRefArray pickList{10};
    bool pickListSet = false;
    bool objectDragDone = false;
    bool cameraDragDone = false;
};

/// The centre of object rotations and scales: the average world-space origin of the
/// hierarchy nodes of the list ((0, 0, 0) without any).
Point3 SelectionPivot(const std::vector<SceneMember*>& list);
