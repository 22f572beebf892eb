#pragma once

#include "toolkit/qvWindow.h"
#include "foundation/ByteString.h"

#include <cstdint>
#include <memory>

class Camera;
class DravSceneView;
class qvMenu;

/// The strip of drop-down menus above a scene view in the multi-view: the camera menu picks
/// the standard camera the view shows, the lens menu sets the camera's lens, the view menu
/// snaps the camera to preset directions.
class DravSceneViewTopMenu : public qvWindow {
public:
    static constexpr int32_t kLensOrthographic = 10503;
    static constexpr int32_t kLensOther = 10510;
    static constexpr int32_t kMaxCustomLens = 99999;

    DravSceneViewTopMenu(const qvRect& frame, qvWindow* parent, const char* cameraName, DravSceneView* view);
    ~DravSceneViewTopMenu() override;

    const char* GetTypeName() const override { return "DravSceneViewTopMenu"; }
    bool HandleEvent(qvEvent& event) override;

    virtual void SetCameraName(const char* name);
    /// Follows a camera chosen by type 1..9: side views (4..9) offer only the camera menu.
    virtual void SelectCamera(int32_t type);
    const char* GetCameraName() const { return cameraName.CStr(); }

    Camera* FindStripCamera() const;
    bool IsMainCamera() const;
    /// Shows a camera's lens-type text: "#n" a custom focal length, else a preset number
    /// (0 orthographic, 1..6 the lenses); a number outside the menu leaves it alone. A
    /// preset whose focal length is not the camera's own `focalLength` (given when above 0;
    /// a file may set the length alone) shows that length, checking "Other...".
    void UpdateLensMenu(const char* lensText, double focalLength = 0.0);
    void OnLensMenu(int32_t value);
    /// "Other...": the lens dialog on the strip camera's focal length; true when the camera
    /// took the typed one.
    bool AskCustomLens();
    /// Snaps the strip's camera to a preset direction or a saved view, frames the view's
    /// members, or saves the camera as a named view.
    void OnViewMenu(int32_t value);
    void RefillViewMenu();

    qvMenu* CameraMenu() const { return cameraMenu.get(); }
    qvMenu* LensMenu() const { return lensMenu.get(); }
    qvMenu* ViewMenu() const { return viewMenu.get(); }

private:
    ByteString cameraName;
    DravSceneView* view = nullptr;
    std::unique_ptr<qvMenu> cameraMenu;
    std::unique_ptr<qvMenu> lensMenu;
    std::unique_ptr<qvMenu> viewMenu;
};
