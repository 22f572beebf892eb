#pragma once

#include "toolkit/qvPanel.h"
#include "toolkit/qvUIState.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DravMaterialChannel;
class DravMaterialStyle;
class DravSwatchControl;
class qvCaption;
class qvDivider;
class qvEditField;
class qvMenu;
class qvPictureButton;
class SceneMember;
class SceneX;

/// The saved state of the Material Editor: the edited material's name and which channel
/// panes are open. It is not written into the preferences file.
class DravMaterialPanelUIState : public qvUIState {
public:
    static constexpr int32_t kChannels = 10;

    DravMaterialPanelUIState();
    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "DravMaterialPanelUIState"; }

    std::string materialName;
    /// The material `materialName` named when it was read, and its scene: a swatch library
    /// that later brings a material of that name renames the scene's own, and the editor
    /// then shows the material the project kept for it, under its new name. Only compared
    /// with the members of the scene the editor works in, never followed.
    const SceneX* readScene = nullptr;
    const SceneMember* readMaterial = nullptr;
    /// One flag per channel pane that the state names; never more than the panel has.
    std::vector<uint8_t> openFlags;
};

/// Panel 6 of the Set-Up Window ("Material Editor"): one material of the working scene at
/// a time, shown by its swatch record: its name, its swatch, a commands menu and one
/// collapsible pane per channel that its style uses. Every edit goes straight into the
/// material, which is then shown again by the bins, the docks, the views and the objects
/// that use it.
class DravMaterialPanel : public qvPanelChild {
public:
    static constexpr int32_t kNameId = 1;
    static constexpr int32_t kMenuId = 2;
    static constexpr int32_t kSwatchId = 3;
    static constexpr int32_t kPreviewId = 5;
    static constexpr int32_t kFirstPaneId = 100;
    static constexpr int32_t kChannels = 10;
    /// What `SelectionKind` answers.
    static constexpr int32_t kNothingSelected = 0;
    static constexpr int32_t kThumbnailSelected = 1;
    static constexpr int32_t kRowSelected = 2;
    static constexpr int32_t kShaderSelected = 3;

    DravMaterialPanel(const qvRect& frame, qvWindow* parent);
    ~DravMaterialPanel() override;

    const char* GetTypeName() const override { return "DravMaterialPanel"; }
    bool HandleEvent(qvEvent& event) override;
    bool OnSize(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    void RebuildFromScene(int32_t code) override;
    void Refresh(int32_t code) override;
    using qvPanelChild::Refresh;
    void ResetUIState(qvUIState* state) override { SaveUIState(state); }
    void SaveUIState(qvUIState* state) override;
    void RestoreUIState(qvUIState* state) override;

    /// Makes the swatch the edited material (null: a new material from the default one).
    void SetMaterialStyle(DravMaterialStyle* style);
    /// The person has the editor show the swatch's material (null: a new one): as
    /// `SetMaterialStyle`, with an undo step when another material is shown.
    void ChooseMaterialStyle(DravMaterialStyle* style);
    /// Shows the swatch's material as an undo step gives it back: no question, and which
    /// materials are saved is left as the step set it.
    void ShowGivenBackStyle(DravMaterialStyle* style);
    DravMaterialStyle* CurrentStyle() const { return currentStyle; }
    bool IsPristine() const { return pristine; }
    void RedrawSwatch();
    /// Shows the edited material again everywhere after a change.
    void PublishMaterialChange();
    void ShowChannelsForStyle();
    void LoadChannels();
    /// Places the shown panes from y 105 down; answers the y below the last.
    int32_t LayOutChannels(bool flag);
    void HandleMaterialCommand(int32_t command);
    void DeselectAllBlocks();
    // Copy and paste (DravMaterialPanelClipboard.cpp).
    /// A channel's thumbnail, a block row, a shader part, or nothing (the first shown pane
    /// with a selection decides).
    int32_t SelectionKind() const;
    /// Whether the clipboard holds what the selection takes: a block list for a thumbnail,
    /// one block for a row, a shader for a shader part.
    bool CanPasteSelection() const;
    /// The selected channel's blocks, the selected block or the selected shader go to the
    /// clipboard; false when nothing is selected.
    bool CopySelection();
    /// The clipboard's blocks, block or shader replace the selected ones (one undo step);
    /// false when the selection does not take what the clipboard holds.
    bool PasteSelection();
    /// The selected block row asks its pane to delete it (one undo step); false when no
    /// row is selected.
    bool DeleteSelectedBlock();
    /// A copy of the selected block row goes in right after it and is selected; false
    /// when no row is selected.
    bool DuplicateSelectedBlock();
    /// The Delete key and Edit > Delete, offered here before any object goes: deletes the
    /// selected block, beeps for a selected thumbnail or shader; false when nothing in the
    /// editor is selected (the key then goes on to the objects).
    bool DeleteSelection();
    /// The block, copy and paste entries of the menu follow the selection.
    void UpdateCommandMenu();
    /// Lets go of the edited material without asking (its scene is closing).
    void ForgetMaterial();

    DravMaterialChannel* Pane(int32_t channel) const;
    /// The channels whose panes are shown, top to bottom.
    const std::vector<int32_t>& ShownChannels() const { return shown; }
    qvEditField& NameField() const { return *nameField; }
    qvMenu& CommandMenu() const { return *menu; }
    DravSwatchControl& Swatch() const { return *swatch; }

private:
    /// The swatch and panes show the current style (the panes let go of a selection made in
    /// another).
    void ShowCurrentStyle(const DravMaterialStyle* previousStyle);
    /// The pane's controls into the material's channel.
    void WritePane(int32_t channel);
    /// Objects whose styles use the edited material are rebuilt with it.
    void UpdateObjectsUsingMaterial();
    void RenameMaterial();

    DravMaterialStyle* currentStyle = nullptr;
    bool pristine = true;
    std::unique_ptr<qvEditField> nameField;
    std::unique_ptr<qvMenu> menu;
    std::unique_ptr<DravSwatchControl> swatch;
    std::unique_ptr<qvPictureButton> previewButton;
    std::unique_ptr<qvCaption> styleCaption;
    std::unique_ptr<qvDivider> divider;
    std::array<std::unique_ptr<DravMaterialChannel>, kChannels> panes;
    std::vector<int32_t> shown;
};
