#pragma once

#include "ui/views/DravSceneView.h"

#include "extrude/ObjectX.h"

#include "foundation/Matrix4.h"
#include "foundation/Point3.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/CurvePoint.h"
#include "foundation/Point2.h"
#include "scene/NodeTransform.h"

#include <algorithm>
#include <vector>

#include <cstdint>

class InputProfile2;
class Profile;

/// True when every outline of the list has one and the same parametric shape type.
bool SameShapeTypeForAll(const std::vector<CompositeCurve2*>& outlines);

/// The 2D editor of the Object Drawing panel: a scene view through an orthographic camera in
/// which the outlines of vector objects are drawn. The Pen tool places anchors click by
/// click; a click on the first anchor closes the outline, and the object extrudes it. The
/// selected outline shows its transform box.
class DravSceneViewVector : public DravSceneView {
public:
    static constexpr int32_t kToolArrow = 13;
    static constexpr int32_t kToolPen = 14;
    static constexpr int32_t kToolPencil = 15;
    static constexpr int32_t kToolCorner = 16;
    static constexpr int32_t kToolShape = 17;
    static constexpr int32_t kToolText = 18;
    static constexpr int32_t kSubToolObjectSelect = 40;
    static constexpr int32_t kSubToolPathSelect = 41;
    static constexpr int32_t kSubToolPointSelect = 42;
    static constexpr int32_t kSubToolBezierPen = 43;
    static constexpr int32_t kSubToolAddPoint = 44;
    static constexpr int32_t kSubToolSubtractPoint = 45;
    static constexpr int32_t kSubToolConvertPoint = 46;
    static constexpr int32_t kSubToolAutoPen = 47;
    static constexpr int32_t kSubToolSquare = 53;
    static constexpr int32_t kSubToolGear = 61;
    static constexpr int32_t kSubToolPencil = 48;
    static constexpr int32_t kSubToolBevelCorner = 50;
    static constexpr int32_t kSubToolRoundCorner = 51;
    static constexpr int32_t kSubToolRoundCorner2 = 52;
    static constexpr int32_t kSubToolTextBlock = 62;
    static constexpr int32_t kSubToolTextOutline = 63;
    /// Pixels within which a press lands on an existing anchor.
    static constexpr double kPickPixels = 4.0;

    DravSceneViewVector(const qvRect& frame, qvWindow* parent, const char* cameraName);
    ~DravSceneViewVector() override;

    const char* GetTypeName() const override { return "DravSceneViewVector"; }
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    /// Delete and Backspace delete the selection (Alt breaks outlines where points go);
    /// with the Corner tool they take the corner treatment off the selected points.
    bool OnKeyDown(qvEvent& event) override;
    void DeselectAll() override;
    /// Sets or clears the trace image behind the outlines (the base view's background
    /// image); a fit sizes it so that its longer side spans 200 scene units, centred on the
    /// origin (an image without a pixel size keeps its placement).
    void SetBackgroundImage(const char* path, qvPicture* picture, bool shown, bool locked, bool fit) override;
    /// The trace image's placement.
    const NodeTransform& TraceImageTransform() const { return renderState.backgroundTransform; }
    /// The trace image, not outlines, is what the transform box moves: a press of the
    /// Selection tool inside a shown, unlocked image selects it.
    bool TraceImageSelected() const { return traceImageSelected; }
    /// The trace image's pixel size at the current time, from the media cache; false (both
    /// 0) when it has none.
    bool GetBackgroundImageSize(int32_t& width, int32_t& height);
    /// Maps the trace image onto every selected vector object as a planar front material
    /// ("Trace Material.1", its image file and image map, each name made unique), so that
    /// each shape shows the part of the picture that lay behind it. False, changing
    /// nothing, without a selection or a trace image with a size.
    bool TransferBackground();
    /// While the pointer is over the view: the base view's idle step, then the temporary
    /// tool of a held Ctrl (from every drawing tool Point Selection, with Shift the Pen's
    /// Subtract Point; from the Pencil with Shift Path Selection); letting Ctrl go brings
    /// the tool back.
    void OnIdle() override;
    /// The shelf's tool and sub-tool become the view's (ending any held-key switch).
    void UpdateFromToolShelf(bool contextChanged, bool read, bool cursor) override;
    /// A double click on an anchor of a selected outline deletes it, on its path inserts an
    /// anchor there; with the Pen, on the open outline's last anchor it closes the outline.
    bool OnDoubleClick(qvEvent& event) override;

    // Edit commands. At the path and point level they work on outlines; at the object level
    // they decline, and the frame window's object commands run instead.
    bool TakesEditCommands() override { return true; }
    bool CanCopy() override { return !SelectedOutlines().empty(); }
    bool CanPaste() override;
    bool Copy() override;
    bool Cut() override;
    bool Paste() override;
    bool Duplicate() override;
    /// Appends a copy of every selected outline, in list order; true when out is then not empty.
    bool CopySelectedOutlines(std::vector<CompositeCurve2>& out) const;
    /// The clipboard's outlines join the edited object (a new one when none) as the
    /// selection; a beep and false when the clipboard holds none.
    bool PasteOutlines();

    /// The tool and sub-tool the shelf has chosen (13 Arrow, 14 Pen, ...).
    /// The Pen, Pencil and Corner tools start from the first selected outline without a
    /// point selection; every change rebuilds the transform box for the new level.
    void SetEditorTool(int32_t tool, int32_t subTool);
    int32_t GetEditorTool() const { return editorTool; }
    int32_t GetEditorSubTool() const { return editorSubTool; }

    /// The Pen: phase 0 press, 1 drag step, 2 release; sub-tools 43 Bezier Pen, 44 Add
    /// Point, 45 Subtract Point, 46 Convert Point, 47 Auto-Curve Pen.
    void PenToolMouse(qvEvent& event, int32_t phase, int32_t subTool, bool shift, bool spare, bool ctrl, bool alt);

    /// The vector objects whose outlines take part in the editing: the edited object first,
    /// then every other vector object the view shows that is selected in the scene.
    std::vector<ObjectX*> EditedObjects() const;
    /// The object whose outline the Pen draws, and that outline (null when none).
    ObjectX* EditedObject() const { return editedObject; }
    CompositeCurve2* EditedOutline() const;
    /// Places the transform box around the selected outlines (hidden without one); the
    /// pivot moves to the box centre when recentre is set.
    void RebuildSelectionBox(bool recentre = true);
    /// After the scene selection changed elsewhere (the object list, a menu): an edited object
    /// that is no longer selected leaves the editing, unless the Pen is still drawing its
    /// open outline.
    void ReleaseUnselectedEditedObject();

    // Hit kinds of the transform box: 1-4 corners top-left, top-right, bottom-left,
    // bottom-right; 5 top, 6 right, 7 left, 8 bottom edge; 9 inside; 10 pivot; 11 rotation.
    static constexpr int32_t kHitInside = 9;
    static constexpr int32_t kHitPivot = 10;
    static constexpr int32_t kHitRotate = 11;
    // The shape-parameter panel of parametric shapes: 12 its title strip (moves it), 13-16
    // the knobs of its four gauges, 17 the convert check box, 18 the rest of it.
    static constexpr int32_t kHitPanel = 12;
    static constexpr int32_t kHitConvert = 17;
    static constexpr int32_t kHitPanelRest = 18;
    /// Presses on these parts change nothing of the outlines, so they record no undo step.
    /// Presses that change no outline at once: the panel's strip and body, and the convert
    /// box (whose release on it records its own step).
    static bool MovesNoOutline(int32_t hit) { return hit == kHitPanel || hit == kHitPanelRest || hit == kHitConvert; }
    /// The panel is shown: the selected outlines are parametric shapes of one kind.
    bool ShapePanelOpen() const;
    /// The value 0..1 of gauge k (1 to 4), -1 when the shape has no such parameter.
    double ShapeSliderValue(int32_t k) const;
    /// Finds the outline point and the box part under a view pixel.
    void EditorHitTest(const qvPoint& position);
    int32_t HitKind() const { return hitKind; }
    CompositeCurve2* HitOutline() const { return hitOutline; }
    /// The Selection tool: phase 0 press, 1 drag step, 2 release; sub-tool 40 selects every
    /// outline of the object under the press, 41 one outline.
    void ArrowToolMouse(qvEvent& event, int32_t phase, int32_t subTool, bool shift, bool spare, bool ctrl, bool alt);
    /// The Corner tool: a press on an anchor (or on the rounding circle of a treated one)
    /// and a drag give the selected anchors the sub-tool's corner (50 bevel, 51 round, 52
    /// round of the second kind) with the dragged radius; a click repeats the last radius.
    void CornerToolMouse(qvEvent& event, int32_t phase, int32_t subTool, bool shift, bool spare, bool ctrl, bool alt);
    /// The Pencil: a drag records a stroke that is fitted with curves and merged into the
    /// selected outlines (or a new object's) at the release; a click selects a point.
    void PencilToolMouse(qvEvent& event, int32_t phase, int32_t subTool, bool shift, bool spare, bool ctrl, bool alt);
    /// The Pencil's stroke of the gesture under way (scene units).
    const Point2Array& PencilStroke() const { return stroke; }
    /// The Pencil's tightness slider, 1 (loose) to 100 (tight).
    void SetPencilTightness(int32_t value) override { pencilTightness = std::clamp(value, 1, 100); }
    /// Deletes what is selected: whole objects when every point of their outlines is
    /// selected, else the selected points (their neighbours joined with rejoin, the
    /// outline broken there without) or the selected paths.
    void DeleteSelection(bool rejoin);
    /// The points the last point-level press or rubber band selected, in list order.
    const std::vector<CurvePoint*>& SelectedPoints() const { return selectedPoints; }
    CurvePoint* HitPoint() const { return hitPoint; }
    /// The Shape tool: a drag draws the sub-tool's parametric shape (53 square .. 61 gear).
    void ShapeToolMouse(qvEvent& event, int32_t phase, int32_t subTool, bool shift, bool spare, bool ctrl, bool alt);
    /// The Text tool: a click opens the text dialog; sub-tool 62 makes 3D text objects at
    /// the click, 63 adds the text's outlines to the one selected vector object. A press on
    /// an outline or on the transform box is the Selection tool's at the object level.
    void TextToolMouse(qvEvent& event, int32_t phase, int32_t subTool, bool shift, bool spare, bool ctrl, bool alt);
    /// The vector objects of the scene's selection (not the letters of a text); without
    /// one, the edited object when the view has outlines of it selected.
    std::vector<ObjectX*> SelectedVectorObjects() const;
    /// One step of a box drag: the selected points become T0 (after the box placement at
    /// the press, or before it for a rotation) times their positions at the press.
    void ApplyBoxTransform(const Matrix4& step, bool keepPivot, const Point3& dragOffset);
    /// Nudges the selection one scene unit (0 left, 1 right, 2 up, 3 down; times 10 with
    /// Shift, 0.1 with Alt) or moves it by the given matrix, turning parametric shapes by
    /// angle and sizing them by the scale factors. The pivot follows unless Alt is held.
    void TransformSelection(int32_t direction, bool shift, bool alt, const Matrix4* matrix = nullptr,
                            double angle = 0.0, double scaleX = 1.0, double scaleY = 1.0);
    const Matrix4& BoxTransform() const { return boxTransform; }
    Point3 Pivot() const { return pivot; }
    /// The box corners in its own frame: 0 bottom-left, 1 bottom-right, 2 top-left, 3 top-right.
    const Point3* BoxCorners() const { return boxCorners; }
    bool BoxShown() const { return GetRenderStateConst().showVectorFrame; }
    /// The outlines flagged selected among the edited objects' outlines.
    std::vector<CompositeCurve2*> SelectedOutlines() const;
    /// Selects every outline of the edited object (at the point level every point too).
    void SelectAll();
    /// Copies of the selected outlines join the object where they are and become the
    /// selection; the originals stay behind unselected and the box keeps its place.
    void DuplicateInPlace();
    /// The last box drag made copies (an Alt copy-drag or a repeated Duplicate).
    bool CopyDragMode() const { return copyDragMode; }
    /// The values the Transform dialog was last left with.
    const NodeTransform& NumericTransform() const { return numericTransform; }

private:
    const ViewRenderState& GetRenderStateConst() const { return renderState; }
    bool HandlesTool() const;
    void ToolMouse(qvEvent& event, int32_t phase);
    void ScrollPastEdge(const qvPoint& at);
    void ClearHit();
    void SnapshotSelectedPoints();
    void SelectionMoved();
    // The letters moved whole by a box drag or a nudge carry the change to their
    // characters' records, and a text moved whole to its origin.
    void LettersFollow(const Matrix4& change);
    void SelectOnlyOutline(CompositeCurve2* outline);
    Matrix4 BoxDragMatrix(int32_t handle, const Point3& press, const Point3& current, bool shift, bool alt,
                          Point3& sceneOffset) const;
    bool StartShapeObject();
    void ClearOutlineSelection();
    /// The part of the shown box (or of its shape panel) at a scene point, 0 for none; the
    /// box and pivot at the press are taken on the way.
    int32_t BoxPartAt(const Point3& at, double pixel);
    /// The level the view's tool works at: whole objects, single outlines or points.
    enum class EditLevel { kObject, kPath, kPoint };
    EditLevel CurrentLevel() const;
    /// Objects that the scene selection brings into the edit get their outlines flagged:
    /// all of them at the object level, all of an object with none flagged at the path level;
    /// with no edited object the first of them becomes the edited one.
    void ExpandSelection();
    /// The box frame of the selection: the common angle of the objects' profiles at the
    /// object level, the angle of a single outline at the path level, else none (degrees).
    bool SelectionAngle(const std::vector<CompositeCurve2*>& outlines, double& angle) const;
    bool StartObject();
    // A new open outline of the Pen, the only one selected, in the profile.
    void StartOutlineIn(InputProfile2& input);
    void OutlineEdited();
    // Point level (DravSceneViewVectorPoints.cpp).
    void PickPointAt(const Point3& at, double pixel, bool anchorsOnly);
    void PointPress(qvEvent& event, bool shift, bool alt, bool ctrl);
    void PointDrag(qvEvent& event, const Point3& current, double pixel, bool shift, bool ctrl, bool alt);
    void PointRelease(qvEvent& event, bool shift, bool alt);
    void FillPointList();
    void CloseOrJoinAt(qvEvent& event);
    bool HasPointSelection() const;
    Point3 PressScene();
    void PointsChanged();
    void DeleteEditedObject();
    void DeleteObjects(const std::vector<ObjectX*>& doomed, const std::vector<ObjectX*>& kept);
    /// Horizontal when |dx| >= 2|dy|, vertical when |dx| < |dy| / 2, else the 45-degree
    /// diagonal through the larger offset.
    static Point2 ConstrainDragPoint(const Point2& anchor, const Point2& p);
    // Corner and Pencil tools (DravSceneViewVectorTools.cpp).
    void SelectCornerAnchor(CurvePoint* anchor, CompositeCurve2* outline, double pixel);
    void CornersChanged(bool apply = true);
    // The shape-parameter panel (DravSceneViewVectorShapePanel.cpp): filled from the
    // selected outlines at every box rebuild, hit-tested before the box, and its drags.
    void UpdateShapePanel();
    int32_t ShapePanelHit(const Point3& at, double pixel) const;
    void ShapePanelPress();
    void ShapePanelMouse(qvEvent& event, int32_t phase);
    // One undo step for the edited object with its outline profile.
    void PushUndo();
    // The upkeep after a gesture or a key changed the outlines: the styles' rows and the
    // lathes follow, a changed selection is told, fractured objects are cut again and the
    // panels showing the objects redraw.
    void FinishEdit();
    // Runs Cut, Paste or Duplicate and, when it changed something, the upkeep after it.
    bool RunEditCommand(bool (DravSceneViewVector::*command)());
    bool CutOutlines();
    bool PasteClipboard();
    bool DuplicateOutlines();
    // Fractured objects of the selection are cut again from their changed outlines.
    void UpdateChangedObjects();
    static std::vector<SceneMember*> SceneSelection();
    static int32_t SceneObjectCount();
    // Letter keys that choose or cycle the drawing tools; false for other keys.
    bool ToolKey(int32_t key);
    // Asks the shelf for a tool (which passes it on to the view); without a shelf the view
    // takes the tools the drawing panel's shelf offers. False when it is not offered.
    bool ChooseTool(int32_t tool, int32_t subTool);
    // A tool lent while a key is held: the view's tool changes, its remembered sub-tools not.
    void LendTool(int32_t tool, int32_t subTool);
    void EndHeldSwitches();
    // The numeric transform of a double click on a box part; false when the part has none.
    bool RunNumericTransform(int32_t part);
    // Pen (DravSceneViewVectorPen.cpp): the curve-kind prompt of a press that would go on
    // with an outline of the other kind, sub-tools 44 to 46, and Convert Point on an anchor.
    bool PenCurveKindPrompt(int32_t subTool);
    bool PenOnSelectedLetter(const Point3& p) const;
    bool PenTakesUpOutline(const Point3& p);
    void PenPointTool(qvEvent& event, int32_t phase, int32_t subTool, bool shift, bool spare, bool ctrl, bool alt);
    void MakeAnchorSmooth(const Point3& at, double pixel, bool alt);
    // The Bezier Pen's drag after a press that placed (or pressed) an anchor pulls out its
    // handles; the outgoing handle of an open end is kept for the next segment.
    void StartPulling(const Point2& anchor, int32_t subTool);
    const Point2* PenOutHandle(CompositeCurve2& outline) const;
    void PullPenHandles(qvEvent& event, int32_t phase);
    // Trace image (DravSceneViewVectorTrace.cpp): the hit test's last step, which selects
    // the image under a press; the box around the selected image; its deletion.
    void HitTestOutlinesAndBox(const qvPoint& position);
    void AdoptObjectUnder(const Point3& at, double reach);
    void DropEditedObject(ObjectX* object);
    // Ends the editing of the edited object, letting go of its outline selection.
    void LetGoOfEditedObject();
    void EditOnly(ObjectX* object);
    // A letter of a linked text pressed at the object level stands for its text, as in the
    // 3D views: the selection takes the text object and every letter of it.
    bool PressedLetterStandsForText(const ObjectX* object) const;
    void HitTestTraceImage();
    bool TraceImageUnder(const Point3& at);
    void FrameTraceImage();
    void DeleteTraceImage();
    void DeselectTraceImage();

    // The scene's selection and object count at the last press (or edit), against which
    // the release tells a changed selection and a drawn object.
    std::vector<SceneMember*> selectionAtPress;
    int32_t objectCountAtPress = 0;
    int32_t editorTool = kToolPen;
    int32_t editorSubTool = kSubToolBezierPen;
    // By name: another panel, an undo or a new scene may delete it between two events.
    KeptMember<ObjectX> editedObject;
    int32_t editedOutlineIndex = -1;
    Point3 pressScenePoint;
    double unitsPerPixel = 1.0;
    bool closingPath = false;

    // Hit state of the last hit test.
    int32_t hitKind = 0;
    CompositeCurve2* hitOutline = nullptr;
    CurvePoint* hitPoint = nullptr;
    // The transform box: its placement, its corners in its own frame and the pivot.
    Matrix4 boxTransform;
    Matrix4 boxTransformAtPress;
    Point3 boxCorners[4];
    Point3 pivot;
    Point3 pivotAtPress;
    int32_t activeHandle = 0;
    bool moved = false;
    std::vector<CurvePoint*> selectedPoints;
    std::vector<Point3> pointSnapshot;
    // The point hit of the last point-level press: the anchor of the hit point, the anchor
    // of the neighbouring curve lying on it, its two handles and the outline they are on.
    CurvePoint* hitAnchor = nullptr;
    CurvePoint* twinAnchor = nullptr;
    CurvePoint* handleBefore = nullptr;
    CurvePoint* handleAfter = nullptr;
    CompositeCurve2* pointHitOutline = nullptr;
    bool pointLevel = false;
    // The press under way holds Shift: an object under it joins the ones being edited.
    bool pressAddsObject = false;
    double pressTightness = 0.0;
    bool pressOutlineOpen = false;
    // The Corner tool: the anchor where the gesture started, the anchor whose rounding
    // circle was grabbed and the radius of the last drag.
    CurvePoint cornerPoint;
    CurvePoint* grabbedCorner = nullptr;
    double lastCornerRadius = 0.0;
    bool cornerReplay = false;
    bool pencilOnBox = false;
    // The Pencil's stroke in scene units, its Shift constraint and its tightness slider.
    Point2Array stroke;
    bool strokeConstrained = false;
    Point2 constrainAnchor;
    int32_t pencilTightness = 50;
    // The last sub-tool of each drawing tool (Selection, Pen, Pencil, Corner, Shape).
    int32_t lastSubTools[5] = {kSubToolObjectSelect, kSubToolBezierPen, kSubToolPencil, kSubToolBevelCorner,
                               kSubToolSquare};
    // The tool that a held Ctrl, Alt or Shift stands in for (-1 when none), and which of
    // the three switches is on.
    int32_t savedTool = -1;
    int32_t savedSubTool = -1;
    // Convert Point made the dragged handle at this press: the opposite one mirrors it at
    // the same length, and a release without a real drag collapses them.
    bool handleJustCreated = false;
    bool penPulling = false;
    Point2 penPullAnchor;
    bool penOutHandleSet = false;
    Point2 penOutHandle;
    Point2 penOutAnchor;
    bool ctrlSwitch = false;
    bool altSwitch = false;
    bool shiftSwap = false;
    // Alt copy-drags: the change the last one made to the points, which Duplicate repeats.
    bool copyDragMode = false;
    bool copyChecked = false;
    Matrix4 lastCopyChange;
    NodeTransform numericTransform{"trs", "xyz"};
    // The trace image: selected, hit by the last press, and the chooser's shown and locked
    // states of the last image set.
    bool traceImageSelected = false;
    bool traceImageHit = false;
    bool traceImageShown = false;
    bool traceImageLocked = false;
    // The Shape tool's shape under construction and its gesture's failure flag.
    CompositeCurve2 shapeInProgress;
    bool shapeFailed = false;
    // Centre, size and angle of each selected outline at the press, which a box drag
    // carries along for the parametric shapes.
    struct ShapePlacement {
        double x, y, width, height, angle;
    };
    std::vector<ShapePlacement> shapeSnapshot;
    // The angle of each edited object's profile at the press (object level).
    std::vector<double> profileAngleSnapshot;
    // The gauge values and the panel offset at the press.
    double shapeParamsAtPress[4] = {-1.0, -1.0, -1.0, -1.0};
    int32_t widgetOffsetAtPress[2] = {0, 0};
    // The Text tool's press went to the Selection tool.
    bool textPressOnSelection = false;
};
