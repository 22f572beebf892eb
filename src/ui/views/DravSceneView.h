#pragma once

#include "ui/views/SceneViewController.h"

#include "render/ViewRenderState.h"
#include "toolkit/qvGLWindow.h"
#include "foundation/ByteString.h"
#include "foundation/Point3.h"

#include <cstdint>
#include <memory>

class Camera;
class DravSceneViewTopMenu;
class SceneX;

/// The OpenGL window through which the user looks at the working scene: one camera of the
/// scene, named by a string and looked up at each use, drawn into the window by the scene
/// renderer's window path with the view's own render state. Mouse and arrow keys go to the
/// view's controller, which picks, moves objects, moves the camera and drags lights.
class DravSceneView : public qvGLWindow {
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
    bool OnKeyDown(qvEvent& event) override;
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
    void SetEditingEnabled(bool on) { editingEnabled = on; }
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
};
