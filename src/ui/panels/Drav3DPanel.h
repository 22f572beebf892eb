#pragma once

#include "toolkit/qvPanel.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DravMultiSceneView;
class DravSceneView;
class DravToolShelf;
class ImageBuffer;
class ViewRenderState;
class qvBackgroundChooser;
class qvButton;
class qvFill;
class qvMenu;

/// Panel 1 of the Set-Up Window ("3D Preview"): the tool shelf of the scene views, four scene
/// views in a multi view (one, two or four shown), the view-count and overlay-grid menus and
/// the "Render Test" control. It turns the shelf's shading and background settings into the
/// renderer's view settings and remembers which camera each view shows in every layout.
class Drav3DPanel : public qvPanelChild {
public:
    static constexpr int32_t kToolShelfId = 1, kViewCountMenuId = 3, kGridMenuId = 4, kRenderTestId = 6;
    static constexpr int32_t kMultiViewId = 7, kClearBackgroundId = 16, kChooserItem = 25,
                             kColorSchemeItem = 29;
    /// The slots of the camera names: one view, two vertical, two horizontal, four views.
    enum CameraSlot : int32_t {
        kOneCamera = 0, kTwoVertCamera1, kTwoVertCamera2, kTwoHorizCamera1, kTwoHorizCamera2,
        kFourCamera1, kFourCamera2, kFourCamera3, kFourCamera4
    };

    Drav3DPanel(const qvRect& frame, qvWindow* parent);
    ~Drav3DPanel() override;

    const char* GetTypeName() const override { return "Drav3DPanel"; }
    bool HandleEvent(qvEvent& event) override;
    bool OnSize(qvEvent& event) override;
    void RebuildFromScene(int32_t) override;
    /// The shelf's swatch, every view and the overlay menu show the scene's background and
    /// overlays as they are (after Undo).
    void ShowSceneBackgroundInViews();
    void Refresh(int32_t kind) override;
    using qvPanelChild::Refresh;
    void ResetUIState(qvUIState* state) override;
    void SaveUIState(qvUIState* state) override;
    void RestoreUIState(qvUIState* state) override;

    /// The first view (hidden ones included) that shows the main camera; null when none does.
    DravSceneView* FindMainCameraView() const;
    /// The layout chosen in the view-count menu (1 to 4), -1 when it has none.
    int32_t GetViewLayoutType() const;
    void SetViewLayoutType(int32_t layout);
    /// Shows a workspace's views: the layout, both splits and the cameras it names (an
    /// empty name leaves its view as it is).
    void ApplyWorkspaceViews(int32_t layout, double horizSplit, double vertSplit, const std::string (&cameras)[4]);
    double GetHorizontalSplit() const;
    double GetVerticalSplit() const;
    void SetHorizontalSplit(double fraction);
    void SetVerticalSplit(double fraction);
    /// The camera name view 0 .. 3 shows.
    const char* GetViewCameraName(int32_t view) const;
    /// Points view 0 .. 3 at the standard camera of the name when the layout shows it (or,
    /// with force, also when it is hidden).
    void SetViewCamera(int32_t view, const char* name, bool force);
    void RebuildRenderTestMenu();
    /// Every view's controller aims its light tracker from the view's camera again and makes
    /// light n the one it moves.
    void SetActiveLightInViews(int32_t n);
    void RedrawAllViews();
    std::array<float, 4> GetFirstViewBackgroundColor() const;
    bool HasBackgroundImage() const;

    /// The standard camera type of a camera name (1 for any name that is none of the nine).
    static int32_t CameraTypeFromName(const char* name);
    /// The menu text of a standard camera type ("" for others).
    static const char* CameraTypeName(int32_t type);

    DravToolShelf* ToolShelf() const { return toolShelf.get(); }
    DravMultiSceneView* MultiView() const { return multiView.get(); }
    DravSceneView* View(int32_t index) const;
    qvBackgroundChooser* BackgroundChooser() const;
    qvMenu* ViewCountMenu() const { return viewCountMenu.get(); }
    qvMenu* GridMenu() const { return gridMenu.get(); }
    qvMenu* RenderTestMenu() const { return renderTestMenu.get(); }
    qvButton* RenderTestButton() const { return renderTestButton.get(); }
    const std::string& CameraName(CameraSlot slot) const { return cameraNames[size_t(slot)]; }
    /// The image of the last test render (null before one, or when it failed).
    const ImageBuffer* LastTestRender() const { return testRender.get(); }

private:
    void ResetForScene();
    /// The shelf's background swatch, opacity and "image on" show the scene's background.
    void ShowSceneBackground();
    void StoreLayoutCameras();
    void ChangeViewLayout(int32_t layout);
    void PointViewsAtLayout(int32_t layout, bool hiddenToo);
    /// Takes the shelf's shading into the scene, and its background when `backgroundChanged`.
    void ShelfChanged(bool backgroundChanged);
    void GridChanged();
    void RenderTest();
    void HandViewSettings();

    std::unique_ptr<DravToolShelf> toolShelf;
    std::unique_ptr<qvFill> separator;
    std::unique_ptr<DravMultiSceneView> multiView;
    std::unique_ptr<qvMenu> viewCountMenu;
    std::unique_ptr<qvMenu> gridMenu;
    std::unique_ptr<qvButton> renderTestButton;
    std::unique_ptr<qvMenu> renderTestMenu;
    std::array<std::string, 9> cameraNames;
    std::unique_ptr<ImageBuffer> testRender;
    /// The views as the tool shelf drives them.
};

/// The clip range the preferences give the main and user cameras: a near distance of 0 or
/// below becomes 0.1, a far one 30000; a near distance not below the far one becomes the
/// smaller of 0.1 and half the far one, so that near always lies before far.
struct ViewClipRange {
    double nearClip;
    double farClip;
};
ViewClipRange SetViewCameraClipRange(double nearClip, double farClip);

/// The aspect of the output image (render width × pixel aspect / render height), in which
/// the Render Test shows the main camera; the view's own aspect when the render size
/// gives none.
double OutputImageAspect(const ViewRenderState& renderer, double viewAspect);
