#pragma once

#include "ui/panels/ShelfPanelUIState.h"
#include "toolkit/qvPanel.h"
#include "foundation/Point3.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DravMultiSceneView;
class DravSceneViewVector;
class DravToolShelf;
class ObjectXStyle;
class SceneMember;
class SceneX;
class qvPicture;

/// The drawing panel's saved state: the shelf's tools, the drawing quality, the canvas's
/// colours and background picture settings, and the inset of a bevel-edge view.
class DravObjectEditorPanelUIState : public ShelfPanelUIState {
public:
    /// The shelf remembers one sub-tool per item; no shelf has more items than this.
    static constexpr int32_t kMaxToolSlots = 64;

    DravObjectEditorPanelUIState();
    ~DravObjectEditorPanelUIState() override;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "DravObjectEditorPanelUIState"; }
    /// The background picture's thumbnail (null: none), shown while its file is away.
    void SetThumbnail(std::unique_ptr<qvPicture> picture);
    qvPicture* Thumbnail() const { return thumbnail.get(); }

    int32_t subTool = 4;
    std::vector<int32_t> lastSubTool;
    std::array<float, 4> backgroundColor{0.9f, 0.9f, 0.9f, 1.0f};
    std::string backgroundImage;
    double backgroundOpacity = 1.0;
    bool backgroundImageOn = true;
    bool backgroundImageLocked = false;
    /// Origin, translate, rotate and scale of the background picture's transform.
    std::array<Point3, 4> backgroundImageTransform{Point3{0, 0, 0}, Point3{0, 0, 0}, Point3{0, 0, 0},
                                                   Point3{1, 1, 1}};
    int32_t colorScheme = 2;
    double colorSchemeSelectedOpacity = 0.75;
    double colorSchemeUnselectedOpacity = 0.25;
    std::array<double, 4> insetView{0.65, 1.0, 0.65, 1.0};  ///< left, right, top, bottom

private:
    std::unique_ptr<qvPicture> thumbnail;
};

/// Panel 14 of the Set-Up Window ("Object Drawing"): the 2D canvas on which outlines of
/// vector and lathe objects and text are drawn, with its tool shelf.
class DravObjectEditorPanel : public qvPanelChild {
public:
    static constexpr int32_t kToolShelfId = 1;
    static constexpr int32_t kCanvasId = 2;
    static constexpr int32_t kMultiViewId = 4;

    DravObjectEditorPanel(const qvRect& frame, qvWindow* parent);
    ~DravObjectEditorPanel() override;

    const char* GetTypeName() const override { return "DravObjectEditorPanel"; }
    /// The shelf and the canvas handle their own controls.
    bool HandleEvent(qvEvent&) override { return true; }
    bool OnSize(qvEvent& event) override;
    void RebuildFromScene(int32_t code) override;
    void Refresh(int32_t code) override;
    using qvPanelChild::Refresh;
    void ResetUIState(qvUIState* state) override;
    void SaveUIState(qvUIState* state) override;
    void RestoreUIState(qvUIState* state) override;

    /// Makes the canvas and edge cameras when the scene lacks them and binds the canvas.
    void SetUpCameras(SceneX& scene);
    /// After every selection change.
    void OnSelectionChanged();
    /// The current object's style is shown: the canvas takes the outlines of the selected
    /// objects into its edit and draws them again.
    void ShowStyle(ObjectXStyle* style);
    /// Every view of the canvas and the tool shelf draw again.
    void ResetViews();
    /// Before the working scene goes: the views drop their member lists, which refer to the
    /// scene's members by name.
    void SceneClosing();
    /// Maps the canvas's background picture onto the objects of the selected outlines; when
    /// the canvas cannot (nothing selected, no picture) says what is needed. True when done.
    bool TransferBackground();
    /// The objects the canvas shows: the extruded objects nested below the track nodes that
    /// stand alone; `nested` tells whether any object lies below a track node.
    static std::vector<SceneMember*> CanvasMembers(SceneX& scene, bool& nested);

    DravSceneViewVector* Canvas() const { return canvas; }
    DravToolShelf* ToolShelf() const { return toolShelf.get(); }

private:
    DravSceneViewVector* canvas = nullptr;  ///< owned by the multi-view
    std::unique_ptr<DravToolShelf> toolShelf;
    std::unique_ptr<DravMultiSceneView> multiView;
};
