#pragma once

#include "toolkit/qvWindow.h"

#include <cstdint>
#include <memory>

class DravSceneView;
class DravToolShelf;
class SceneX;
class qvCaption;
class qvColor;
class qvMenu;
class qvPictureButton;

/// What the effects window asks of the effect instance that owns it while it runs the
/// Set-Up Window: the host's layer maps, the instance's data in the host's slot and the
/// host's set parameters.
class DravEffectsWindowPlug {
public:
    virtual ~DravEffectsWindowPlug() = default;
    /// Rebuilds the scene manager's list of linked host layer maps.
    virtual void RefreshLayerMaps() = 0;
    /// Puts the flattened scene into the host's sequence-data slot.
    virtual void PutFlatDataInHost() = 0;
    /// Disposes the flattened scene and gives the host its live record back.
    virtual void RestoreLiveData() = 0;
    /// Marks the cached host set parameters stale, so that they are applied again.
    virtual void MarkHostSetParamsStale() = 0;
};

/// The effect instance's "Scene Preview": a small window without a native window of its
/// own that the host bridge draws into its off-screen bitmap. It shows a compact 3D view
/// of the working scene with a tool shelf (Camera, Light and Set modes), the Object menu,
/// one menu per mode, help, the three update buttons that carry the camera, the lights
/// and the object positions left in the Set-Up Window over into the render, and the
/// button that runs the Set-Up Window (which the host's dialog command presses too).
class DravEffectsWindow : public qvWindow {
public:
    enum ControlId : int32_t {
        kToolShelfId = 1,
        kSceneViewId = 2,
        kObjectMenuId = 3,
        kViewsMenuId = 5,
        kSetMenuId = 6,
        kLightMenuId = 7,
        kHelpId = 8,
        kUpdateCameraId = 9,
        kUpdateLightsId = 10,
        kUpdateObjectsId = 11,
        kSetupWindowId = 12,
    };
    /// The size the host bridge gives the window and the "Scene Preview" parameter.
    static constexpr int32_t kWidth = 370;
    static constexpr int32_t kHeight = 270;

    /// `menuArgument` is not used by the menus of this toolkit; a null colour gives the
    /// light grey preset. A child that cannot be made raises the failure.
    DravEffectsWindow(const qvRect& frame, qvWindow* parent, int32_t menuArgument, const qvColor* background);
    ~DravEffectsWindow() override;

    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnDestroy(qvEvent&) override { return false; }
    bool OnKeyDown(qvEvent& event) override;
    using qvWindow::SetBackgroundColor;
    /// The colour of the window and of every child.
    void SetBackgroundColor(const qvColor& color, bool forChildren) override;
    virtual void RefillViewMenu();

    void SetPlug(DravEffectsWindowPlug* owner) { plug = owner; }
    /// Runs the Set-Up Window on the instance's scene, as the Set-Up button does; returns
    /// when it has been closed.
    void OpenSetupWindow();
    void SetOwnCameraEnabled(bool on);
    void SetOwnLightsEnabled(bool on);
    bool OwnCameraEnabled() const { return ownCamera; }
    bool OwnLightsEnabled() const { return ownLights; }
    /// Brings the view, the shelf's shading button, the mode menus and the Set menu in step
    /// with the scene; with `keepShownMembers` the view keeps the objects it shows.
    using qvWindow::Refresh;
    void Refresh(bool keepShownMembers);
    /// Shows set n (0: "None") in the Set menu.
    void ShowSet(int32_t number);
    /// The number of the first selected set group, -1 without one.
    int32_t SelectedSetNumber() const;
    /// Deletes the view's OpenGL context.
    void ReleaseViewContext();

    DravSceneView* SceneView() const { return sceneView.get(); }
    DravToolShelf* ToolShelf() const { return toolShelf.get(); }
    qvMenu* Menu(int32_t controlId) const;
    qvPictureButton* Button(int32_t controlId) const;
    int32_t CurrentSetItem() const { return currentSetItem; }
    /// The overlay caption of the view ("Camera Mode", "Set Mode", "Light Mode").
    const char* ModeCaption() const;
    bool SelectionExpanded() const { return selectionExpanded; }

private:
    class ShelfLink;
    void BuildControls(int32_t menuArgument);
    void ViewMenuChosen(int32_t value);
    void RunSetupWindow();

    std::unique_ptr<qvColor> background;
    DravEffectsWindowPlug* plug = nullptr;
    std::unique_ptr<DravSceneView> sceneView;
    std::unique_ptr<DravToolShelf> toolShelf;
    std::unique_ptr<ShelfLink> shelfLink;
    std::unique_ptr<qvMenu> objectMenu;
    std::unique_ptr<qvMenu> viewsMenu;
    std::unique_ptr<qvMenu> setMenu;
    std::unique_ptr<qvMenu> lightMenu;
    std::unique_ptr<qvPictureButton> helpButton;
    std::unique_ptr<qvCaption> updateCaption;
    std::unique_ptr<qvPictureButton> updateCameraButton;
    std::unique_ptr<qvPictureButton> updateLightsButton;
    std::unique_ptr<qvPictureButton> updateObjectsButton;
    std::unique_ptr<qvPictureButton> setupButton;
    bool ownCamera = true;
    bool ownLights = true;
    bool selectionExpanded = false;
    int32_t currentSetItem = 0;
};

/// Every set group of the scene takes the centre of its members as its pivot, without
/// moving; the poses at the current frame keep the new pivots. 0.
int RecenterSetPivots(SceneX& scene);
