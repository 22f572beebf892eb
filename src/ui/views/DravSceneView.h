#pragma once

#include "ui/views/SceneViewController.h"

#include "ui/controls/DravToolShelf.h"

#include "render/ViewRenderState.h"
#include "toolkit/qvGLWindow.h"
#include "foundation/ByteString.h"
#include "foundation/Point3.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class Camera;
class DravSceneViewTopMenu;
class DAGNode;
class DravLayer;
class Profile;
class qvPanelChild;
class qvPicture;
class SceneMember;
class SceneX;

/// The OpenGL window through which the user looks at the working scene: one camera of the
/// scene, named by a string and looked up at each use, drawn into the window by the scene
/// renderer's window path with the view's own render state. Mouse and arrow keys go to the
/// view's controller, which picks, moves objects, moves the camera and drags lights.
class DravSceneView : public qvGLWindow, public DravToolShelfView {
public:
    /// Standard camera names by type 1..9 and the texts the header strip shows for them.
    static const char* const kStandardCameraNames[9];
    static const char* const kStandardCameraTitles[9];

    DravSceneView(const qvRect& frame, qvWindow* parent, int32_t controlId, const char* cameraName, bool drawsWithGL);
    ~DravSceneView() override;

    const char* GetTypeName() const override { return "DravSceneView"; }
    void SetFrame(const qvRect& rect) override;
    bool HandleEvent(qvEvent&) override { return false; }
    bool Draw(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnDoubleClick(qvEvent& event) override;
    bool OnKeyDown(qvEvent& event) override;
    bool OnKeyUp(qvEvent& event) override;
    void OnIdle() override;
    void OnKillFocus() override;
    void OnEnter(const qvPoint& point) override;
    void OnLeave(const qvPoint& point) override;
    /// Swatches dropped on the view: a material goes to the part under the point, an object
    /// style to the selection or the object under the point, a lighting style to the scene.
    bool OnDragEnter(qvEvent& event) override;
    bool OnDragOver(qvEvent& event) override;
    bool OnDragLeave(qvEvent& event) override;
    bool OnDrop(qvEvent& event) override;
    void SetDropEnabled(bool on) { dropEnabled = on; }
    /// 0 no swatch over the view, 1 material, 2 object style, 3 lighting style.
    int32_t DropKind() const { return dropKind; }

    // The tool shelf (not owned) whose mode and tool drive the view; the view mirrors the
    // shelf's tool and sub-tool except while a temporary tool or Alt's Zoom Out replaces them.
    virtual void SetToolShelf(DravToolShelf* shelf);
    virtual DravToolShelf* GetToolShelf() const { return toolShelf; }
    void SetControllerMode(int32_t mode) override { controller->SetMode(ControllerMode(mode)); }
    void SetControllerTool(int32_t value) override { controller->SetTool(ControllerTool(value)); }
    /// With `read` the tool and sub-tool come from the shelf; with `cursor` the shelf shows
    /// their cursor.
    void UpdateFromToolShelf(bool contextChanged, bool read, bool cursor) override;
    void SetShadingMode(int32_t mode) override { renderState.shadingMode = mode; }
    void SetDrawingQuality(bool first, bool second) override { SetInteractiveQuality(first, second); }
    void SetAutoFit(bool on) override { autoFit = on; }
    bool GetAutoFit() const { return autoFit; }
    void SetFinalQuality(bool) override {}
    void FitView() override { FitView(false, 0, false); }
    void RedrawView() override { MarkDirty(); }
    /// The shelf's background chooser: colour and opacity, then the image of the view's camera.
    void SetBackground(const Background& background) override;
    /// The shelf's line-colour control: the scheme's colours, and the 2D grid on or off.
    void SetColorScheme(int32_t scheme, bool showGrid) override;
    /// The drawing opacity of selected, or of other, objects in 2D editor views.
    void SetObjectOpacity(bool selected, double opacity) override;
    bool GetColors(Colors& out) const override;
    Camera* ViewCamera() override { return FindCamera(); }
    int32_t GetTool() const { return tool; }
    int32_t GetSubTool() const { return subTool; }
    bool IsTemporaryToolActive() const { return temporaryTool; }
    bool IsAltZoomOut() const { return altZoomOut; }
    bool HasDragMoved() const { return dragMoved; }
    /// Space held: the camera tool that Ctrl and Alt choose replaces the tool until the
    /// press ends or Space goes up.
    void BeginTemporaryTool();

    // The scene members the view shows and picks.
    virtual void SetShownMembers(const std::vector<SceneMember*>& members, bool fit);
    virtual void RebuildVisibleMembers();
    virtual bool IsMemberEditable(SceneMember* member);
    virtual bool IsMemberLocked(SceneMember* member);
    virtual void ReleaseMemberLists();
    virtual void ClearMemberLists();
    const NameRefArray& ShownMembers() const { return shownMembers; }
    /// One entry per shown member: its shape outline when it is an editable extrusion.
    const std::vector<Profile*>& ShapeProfiles() const { return shapeProfiles; }
    virtual void SetSelectedOnly(bool on) { selectedOnly = on; }
    virtual bool GetSelectedOnly() const { return selectedOnly; }
    virtual void SetShowHiddenMembers(bool on) { showHiddenMembers = on; }
    virtual void SetSkipTextObjects(bool on) { skipTextObjects = on; }
    void SetRestrictToLists(bool on) { restrictToLists = on; }
    void SetUseEditorVisibility(bool on) { useEditorVisibility = on; }
    void SetIncludeFragments(bool on) { includeFragments = on; }
    /// Frames the shown members (only the selected ones with `selectedOnly`) with their
    /// descendants in the controller's camera.
    virtual void FitView(bool selectedOnly, int32_t passThrough, bool textFlagRequest);
    void SetFitTextBlock(bool on) { fitTextBlock = on; }
    bool GetFitTextBlock() const { return fitTextBlock; }

    // The background image of the view's camera: an image map named after the camera.
    virtual void SetBackgroundImage(const char* path, qvPicture* picture, bool shown, bool locked, bool fit);
    virtual const char* GetBackgroundImagePath();
    /// Asks for a name and stores the view's camera under it with the camera manager.
    bool SaveNamedView();
    /// When the view has a header strip and a shelf, the shelf tells its parent.
    void NotifyHeaderChanged();
    virtual void SetPreviewShown(bool on) { previewShown = on; }
    bool IsPreviewShown() const { return previewShown; }
    virtual void SetPreviewPicture(qvPicture* picture);
    /// Shows the picture at the border's offset, the bars round it filled (a rendered
    /// image letterboxed in the view).
    void SetPreviewPicture(qvPicture* picture, int32_t borderX, int32_t borderY);
    int32_t PreviewBorderX() const { return previewBorderX; }
    int32_t PreviewBorderY() const { return previewBorderY; }

    // Camera binding.
    virtual void SetCameraByName(SceneX* scene, const char* name);
    virtual void SelectStandardCamera(int32_t type);
    virtual void UpdateToolsForCamera();
    Camera* FindCamera() const;
    const char* GetCameraName() const { return cameraName.CStr(); }
    bool IsMainCameraView() const;
    static bool IsStandardCameraName(const char* name);
    /// The type 1..9 of a standard camera name; 1 for any other name.
    static int32_t StandardCameraType(const char* name);

    virtual void SetTopMenu(DravSceneViewTopMenu* strip);
    DravSceneViewTopMenu* GetTopMenu() const { return topMenu.get(); }

    // Looks.
    virtual int32_t GetColorScheme() const { return colorScheme; }
    virtual void SetColorScheme(int32_t n);
    using DravToolShelfView::SetColorScheme;
    using qvWindow::GetBackgroundColor;
    using qvWindow::SetBackgroundColor;
    virtual void GetBackgroundColor(float out[4]) const;
    virtual void SetBackgroundColor(const float rgba[4]);
    virtual bool GetGridLimited() const { return gridLimited; }
    virtual void SetGridLimited(bool on) { gridLimited = on; }
    void SetBorderShown(bool on) { renderState.showViewBorder = on; }
    void SetActiveHighlight(bool on) { renderState.borderActive = on; }
    void SetInteractiveQuality(bool interactive, bool quality) {
        interactiveGL = interactive;
        interactiveGLQuality = quality;
    }
    /// With false: the overlay switches (guides, edit aids, light glyphs, floor grid) off.
    void ClearOverlayFlags(bool keep);
    void SetMainCameraDecor(bool on) {
        mainCameraDecor = on;
        renderState.drawBackground = on;
    }
    void SetDrawingEnabled(bool on) { drawingEnabled = on; }
    bool IsDrawingEnabled() const { return drawingEnabled; }
    void SetSelectionEnabled(bool on) { selectionEnabled = on; }
    /// Off: the view only looks; its camera still turns, taking no undo step.
    void SetEditingEnabled(bool on);
    void SetControllerFlag(bool on) { controllerFlag = on; }
    virtual bool IsEnabled() const { return enabled; }
    virtual void SetEnabled(bool on) { enabled = on; }
    virtual void MarkDirty() override { qvWindow::MarkDirty(); }

    // Geometry helpers.
    /// Compass angle in degrees of a point about a rectangle's centre: 0 up, 90 right.
    static double AngleOfPoints(const qvPoint& point, const qvRect& rect);
    /// View pixel to scene point for orthographic cameras; (0, 0, 0) otherwise.
    virtual Point3 ScreenToScene(const qvPoint& point, double* outUnitsPerPixel);
    virtual qvPoint SceneToScreen(const Point3& point, double* outUnitsPerPixel);

    virtual void DeselectAll();
    /// The Set-Up Window's panel of that number when it is open, else null.
    static qvPanelChild* OpenPanel(int32_t number);
    /// Refreshes each of the panels that is open with the code.
    static void RefreshPanels(std::initializer_list<int32_t> numbers, int32_t code);

    ViewRenderState& GetRenderState() { return renderState; }
    SceneViewController& GetController() { return *controller; }
    /// The paint count of this view (every finished scene draw adds one).
    int32_t DrawCount() const { return drawCount; }

protected:
    /// Draws the working copy of the render state into the window; overridden by tests to
    /// stand in for the renderer. 0 drawn.
    virtual int DrawScene(SceneX& scene, ViewRenderState& working, int32_t width, int32_t height);
    ViewRect LocalViewRect();
    void PaintBackgroundOnly();
    /// The event position in view pixels (windowless views are offset in their top window).
    qvPoint ViewPoint(const qvEvent& event);
    void RestoreSavedTool();
    void UpdateShelfCursor(int32_t forTool, int32_t forSubTool);
    bool ShelfKey(int32_t key);
    void StepTimelineSelection(int32_t key, bool extend);
    bool WarnAboutTweak(qvEvent& event);
    /// Records the motion paths the animation's segments still lack, stepping the scene
    /// through their frames and back; the scene pass draws them.
    void GenerateMotionPaths(SceneX& scene, ViewRenderState& state);
    void RebuildFromLayers(const std::vector<DravLayer*>& rows);

    ByteString cameraName;
    std::unique_ptr<DravSceneViewTopMenu> topMenu;
    ViewRenderState renderState;
    std::unique_ptr<SceneViewController> controller;
    int32_t colorScheme = 1;
    bool drawsWithGL = false;
    bool interactiveGL = false;
    bool interactiveGLQuality = false;
    bool enabled = true;
    bool drawingEnabled = true;
    bool editingEnabled = true;
    bool selectionEnabled = true;
    bool mainCameraDecor = false;
    bool controllerFlag = false;
    bool gridLimited = false;
    bool buttonDown = false;
    bool dragMoved = false;
    qvPoint pressPoint;
    qvPoint lastPoint;
    int32_t drawCount = 0;
    bool dropEnabled = true;
    int32_t dropKind = 0;

    DravToolShelf* toolShelf = nullptr;
    std::unique_ptr<qvPicture> previewPicture;
    int32_t previewBorderX = 0;
    int32_t previewBorderY = 0;
    bool previewShown = false;
    int32_t tool = -1;
    int32_t subTool = -1;
    int32_t savedMode = 0;
    int32_t savedTool = 0;
    int32_t savedZoomTool = -1;
    int32_t savedZoomSubTool = -1;
    bool temporaryTool = false;
    bool spaceTool = false;
    bool altZoomOut = false;
    bool pendingIdle = false;
    bool draggedSinceKey = false;
    bool autoFit = false;
    bool fitTextBlock = false;
    // Owned by the vector editor view: any of them set keeps Alt from switching to Zoom Out.
    bool vectorIdleFlag1 = false;
    bool vectorIdleFlag2 = false;
    bool vectorIdleFlag3 = false;

    NameRefArray shownMembers{10};
    std::vector<Profile*> shapeProfiles;
    bool restrictToLists = true;
    bool selectedOnly = false;
    bool useEditorVisibility = false;
    bool showHiddenMembers = false;
    bool skipTextObjects = false;
    bool includeFragments = false;
};
