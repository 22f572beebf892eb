#pragma once

#include "foundation/CommandEnabler.h"
#include "foundation/Point3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Camera;
class NameTable;
class SceneX;

/// A saved camera view: the values of a camera that put it back where it was. Stored in
/// projects after the scene; a view block without a "Name" line joins no list.
class DravCameraView : public CommandEnabler {
public:
    static constexpr int kNameSize = 256;
    static constexpr int kLensTypeSize = 8;

    /// A view named "tempname" with zero values.
    DravCameraView();
    /// A view with the camera's values (zero values without a camera).
    DravCameraView(const char* name, const Camera* camera);
    ~DravCameraView() override = default;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "DravCameraView"; }

    /// Copies the camera's lens type, eye, target, distance, tumbles, roll and ortho width.
    void CaptureFrom(const Camera& camera);

    std::string name = "tempname";
    std::string lensType;
    Point3 eye;
    Point3 target;
    double distance = 0.0;
    double tumbleLeftRight = 0.0;
    double tumbleUpDown = 0.0;
    double roll = 0.0;
    double orthoWidth = 0.0;
};

/// The keeper of camera views: the current-view record (entry 0) and the saved views,
/// the view and lens presets and the aspect of the special cameras. Every operation
/// given no camera works on the main camera (the working scene's first camera).
class qvMenu;

class DravCameraManager {
public:
    static constexpr char kCurrentViewName[] = "##DravCurrentCameraView##";

    DravCameraManager() = default;
    virtual ~DravCameraManager() = default;
    DravCameraManager(const DravCameraManager&) = delete;
    DravCameraManager& operator=(const DravCameraManager&) = delete;

    /// The working scene's first camera, or null.
    static Camera* GetSceneCamera();

    int32_t ViewCount() const { return static_cast<int32_t>(views.size()); }
    DravCameraView* GetView(int32_t index) const;
    /// Entry 0; made from the main camera when the list is empty.
    DravCameraView* GetCurrentView();
    void UpdateCurrentView();
    bool CaptureCamera(DravCameraView& view) const;
    DravCameraView* FindView(const char* name) const;
    /// Appends a view of the camera (main when null) under the name.
    DravCameraView* SaveCurrentView(const char* name, const Camera* camera);
    /// A new record for a view block being read, held apart until its "Name" line files
    /// it into the list; the block's end discards a record that was never filed.
    DravCameraView* BeginReadView();
    void FileReadView(DravCameraView* view);
    void DiscardReadView(DravCameraView* view);
    void DeleteView(const char* name);
    void ApplyView(const DravCameraView& view, Camera* camera);
    /// Types 0..10 are view presets, 12 and up saved view type - 11; others do nothing.
    void ApplyViewPreset(int32_t type, bool recordUndo, Camera* camera, bool fit);
    /// Fills the menu with the view presets (10512 ... 10521), with `full` the saved views
    /// (10525 + entry), and the fitting entries: "Fit All" 10522, "Fit Selected" 10523 and
    /// "Save View..." 10524 with `full`, else one "Fit All" entry with the value 10523.
    void FillViewMenu(qvMenu& menu, bool full) const;
    void ApplyLensPreset(int32_t code, bool recordUndo, Camera* camera);
    void ApplyCustomLens(int32_t millimetres, bool recordUndo, Camera* camera);
    void ReapplyLens();
    double GetCameraLens(const Camera* camera) const;
    /// Lens preset 3 on the main camera, then every view is deleted.
    void ResetCameras();
    void SetDefaultCameraAspect(double width, double height);
    /// The "profile_cam" takes the aspect width / height; without both a square.
    void SetProfileCameraAspect(int32_t width, int32_t height, bool refresh);
    void SetCameraLocked(bool locked);
    void CopyMainCameraToScene(SceneX* scene);
    void CopyMainCameraFromScene(SceneX* scene);
    static double PixelAspectForFrameSize(int32_t width, int32_t height, double pixelAspect);

private:
    std::vector<std::unique_ptr<DravCameraView>> views;
    std::vector<std::unique_ptr<DravCameraView>> pendingViews;
};
