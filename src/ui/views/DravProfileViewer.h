#pragma once

#include "ui/views/ProfilePointEditor.h"
#include "ui/views/SceneViewController.h"

#include "toolkit/qvGLWindow.h"
#include "toolkit/qvWindow.h"

#include <cstdint>
#include <memory>

class qvPictureButton;
class SceneX;

/// The tool row of the Material Splits panel: split visibility, Split, Move, Size and Zoom.
/// It owns the bevel view's profile point editor and its camera controller, both on the
/// scene camera "profile_cam", and says which of them takes the mouse.
class DravProfileToolbar : public qvWindow {
public:
    static constexpr int32_t kVisibilityButton = 10428;
    static constexpr int32_t kMoveButton = 10429;
    static constexpr int32_t kZoomButton = 10430;
    static constexpr int32_t kSizeButton = 10431;
    static constexpr int32_t kSplitButton = 10432;
    // Tool-bar modes.
    static constexpr int32_t kModeSplit = 0;
    static constexpr int32_t kModeMaterial = 1;
    static constexpr int32_t kModeSize = 3;
    static constexpr int32_t kModeMove = 4;
    static constexpr int32_t kModeZoom = 5;

    DravProfileToolbar(const qvRect& frame, qvWindow* parent);
    ~DravProfileToolbar() override;

    const char* GetTypeName() const override { return "DravProfileToolbar"; }
    bool HandleEvent(qvEvent& event) override;
    bool OnSize(qvEvent&) override { return true; }

    /// A new controller and point editor on the scene's "profile_cam" and the view's size.
    void RebuildEditors(SceneX& scene, int32_t width, int32_t height);
    void SetViewRect(SceneX* scene, int32_t width, int32_t height);
    void SetStyle(ObjectXStyle* style);
    void SetMode(int32_t mode);
    int32_t GetMode() const;
    void SelectToolButton(qvPictureButton* button);
    /// 0 the editor takes the mouse, 1 the controller, 2 neither.
    int32_t State() const { return state; }
    ProfilePointEditor* Editor() const { return editor.get(); }
    SceneViewController* Controller() const { return controller.get(); }
    qvPictureButton* Button(int32_t id) const;

private:
    void SetControllerTool(ControllerTool tool);

    std::unique_ptr<SceneViewController> controller;
    std::unique_ptr<ProfilePointEditor> editor;
    std::unique_ptr<qvPictureButton> buttons[5];
    qvPictureButton* current = nullptr;
    int32_t state = 2;
};

/// The OpenGL view of the Material Splits panel: the bevel profiles of the selected
/// extruded object's style through "profile_cam". Presses go to the tool row's point
/// editor or camera controller.
class DravProfileViewer : public qvGLWindow {
public:
    DravProfileViewer(const qvRect& frame, qvWindow* parent, DravProfileToolbar& toolbar);
    ~DravProfileViewer() override;

    const char* GetTypeName() const override { return "DravProfileViewer"; }
    bool Draw(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnDoubleClick(qvEvent& event) override { return OnMouseUp(event); }
    /// A material swatch or a Material Docks dock dragged over the view: the marker under
    /// the pointer shows, and the drop gives that interval or face the dock's slot (a
    /// swatch's material goes into the dock that holds it, else the first empty one).
    /// Nothing reaches the scene before the drop.
    bool OnDragEnter(qvEvent& event) override;
    bool OnDragOver(qvEvent& event) override;
    bool OnDragLeave(qvEvent& event) override;
    bool OnDrop(qvEvent& event) override;
    /// The slot a material drag over the view carries, -1 when none is accepted.
    int32_t DropSlot() const { return materialDrop ? dropSlot : -1; }
    /// The extruded object whose style the view shows: the scene's first selected member
    /// when it is an extruded object, else none.
    static ObjectX* EditedObject(SceneX& scene);
    int32_t DrawCount() const { return drawCount; }

    /// Space held at a press: Move (Size with Ctrl) until the release, which restores the
    /// tool-bar mode.
    bool IsSpaceToolOn() const { return spaceTool; }

private:
    DravProfileToolbar& toolbar;
    qvPoint LocalDragPoint(const qvEvent& event) const;
    void BeginSpaceTool();

    bool buttonDown = false;
    int32_t drawCount = 0;
    bool materialDrop = false;
    int32_t dropSlot = -1;
    int32_t targetDock = -1;
    bool spaceTool = false;
    int32_t spaceToolSavedMode = 0;
};
