#pragma once

#include "toolkit/qvPanel.h"

#include <array>
#include <cstdint>
#include <memory>

class DravMaterialStyle;
class DravStyle;
class DravSwatchControl;
class Object;
class SceneMember;
class qvCapEd;
class qvCaption;
class qvDivider;
class qvEditField;
class qvFill;
class qvMenu;
class qvPictureButton;
class qvPictureFrame;
class qvTransform;
class qvTwirlyPane;

/// Panel 7 of the Set-Up Window ("Material Docks"): the materials of the six material parts
/// of the primary selection as six docks. Swatches dropped on a dock dress that part of
/// every selected object; the mapping pane edits how the selected dock's material lies on
/// them.
class DravPalettePanel : public qvPanelChild {
public:
    static constexpr int32_t kMenuId = 1;
    static constexpr int32_t kDeleteId = 3;
    static constexpr int32_t kPaneId = 5;
    static constexpr int32_t kMappingMenuId = 7;
    static constexpr int32_t kTransformId = 8;
    static constexpr int32_t kTilingMenuId = 9;
    static constexpr int32_t kTilingXId = 10;
    static constexpr int32_t kTilingYId = 11;
    static constexpr int32_t kFirstDockId = 10801;
    static constexpr int32_t kFirstMarkerId = 10807;
    static constexpr int32_t kDocks = 6;
    static constexpr int32_t kSwap = 3;
    static constexpr int32_t kClear = 4;

    DravPalettePanel(const qvRect& frame, qvWindow* parent);
    ~DravPalettePanel() override;

    const char* GetTypeName() const override { return "DravPalettePanel"; }
    bool HandleEvent(qvEvent& event) override;
    bool OnSize(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnKeyDown(qvEvent& event) override;
    void RebuildFromScene(int32_t) override {}
    void Refresh(int32_t code) override;
    using qvPanelChild::Refresh;

    /// The object whose parts the docks show: the current object, or for a text block's
    /// null the first object built from the text.
    static Object* MaterialTarget();
    void RefreshDocks();
    void UpdateMappingPane();
    /// The dock takes the style (null: the default material) and dresses that part.
    void SetDockMaterial(int32_t dock, DravMaterialStyle* style);
    void ApplyDock(int32_t dock);
    /// Whether a dock shows a material of that name.
    bool IsDockMaterial(const char* name) const;
    /// The docks showing that material redraw, and the mapping pane shows again.
    void RefreshDocksHolding(const char* name);
    DravSwatchControl& Dock(int32_t dock) const { return *docks[size_t(dock)]; }
    int32_t SelectedDock() const { return selectedDock; }
    qvTwirlyPane& MappingPane() const { return *pane; }
    /// The docks show nothing (their scene is closing).
    void ForgetDocks();
    void SwapDockMaterials();
    void ClearSelectedDocks();
    /// The mapping style goes to the selected dock's material on the selected objects,
    /// fitted to each object's box, or with `spread` to the box of them all.
    void ApplyMappingToSelection(int32_t mapping, bool spread);
    /// Whether a mapping chosen in the menu spreads over the whole selection: always for
    /// a fractured object with its own fragments, never for the UV mappings, else as the
    /// person answers when several objects are selected; Shift spreads.
    bool DecideSpread(int32_t mapping);
    /// The mapping pane's transform control.
    qvTransform& MapTransform() const { return *mapTransform; }
    /// The mapping pane's picture of the selected dock's material.
    qvPictureFrame& DockPicture() const { return *dockPicture; }

    /// The extent a mapping covers on a part tiled (tx, ty) times: the planar extent w x h
    /// made as wide as the tiling asks. Always finite: a zero side of the extent, or a
    /// mapping without one (0 x 0), gives 0 for that side.
    static void AspectCorrectedExtent(double width, double height, int32_t tilesX, int32_t tilesY, double& outWidth,
                                      double& outHeight);

private:
    void ShowDockMapping();
    void WriteMapping(class MaterialStack& stack);
    /// The mapping pane's values go to every selected object's parts that use the
    /// selected dock's material.
    void WriteMappingToSelection();
    /// The material of the selected dock's part of the material target, or null.
    SceneMember* SelectedDockMaterial();
    /// One undo step for the selected objects and, when given, the material.
    void RecordUndoForSelection(SceneMember* material);
    /// The object-style swatch of the style open in Material Splits shows the docks' change.
    static void RerenderSplitsStyleSwatch();

    std::unique_ptr<qvPictureButton> deleteButton;
    std::unique_ptr<qvCaption> nameCaption;
    std::unique_ptr<qvMenu> menu;
    std::unique_ptr<qvFill> headerLine;
    std::array<std::unique_ptr<DravSwatchControl>, kDocks> docks;
    std::array<std::unique_ptr<qvPictureButton>, kDocks> markers;
    std::unique_ptr<qvDivider> divider;
    std::unique_ptr<qvTwirlyPane> pane;
    qvMenu* mappingMenu = nullptr;
    qvTransform* mapTransform = nullptr;
    qvPictureFrame* dockPicture = nullptr;
    qvMenu* tilingMenu = nullptr;
    qvCapEd* tilingXCapEd = nullptr;
    qvCapEd* tilingYCapEd = nullptr;
    qvEditField* tilingX = nullptr;
    qvEditField* tilingY = nullptr;
    int32_t selectedDock = -1;
};
