#pragma once

#include "toolkit/qvControl.h"

#include "effects/GradientUnit.h"
#include "materials/ShaderGradient.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DravGradient;
class DravGradientManager;
class DravPresetStyle;
class DravSwatchControl;
class ImageBuffer;
class qvButton;
class qvCaption;
class qvCheckbox;
class qvColorOpacityPicker;
class qvDivider;
class qvEditField;
class qvMenu;
class qvPicture;
class qvPictureButton;
class qvScrollbar;

/// The modal gradient editor: a live preview over a checkerboard (drag pans the backdrop,
/// Alt+drag sizes, Ctrl+drag turns the gradient), the six type buttons, the blend menu, a
/// colour-and-opacity picker for the selected stops, the stop ramp and a grid of named
/// gradient presets with their menu and name field. It edits a copy of the caller's unit;
/// every edit of the gradient can be undone through the history it is given.
///
/// Presets are files of the library folder, one per preset, kept in the order of the
/// folder's index; every change is written at once.
class DravGradientEditor : public qvTabbedWindow {
public:
    static constexpr int32_t kOkId = 1;
    static constexpr int32_t kCancelId = 2;
    static constexpr int32_t kHelpId = 3;
    static constexpr int32_t kBlendMenuId = 4;
    static constexpr int32_t kFirstTypeId = 5;  ///< 5..16: box and picture of each type
    static constexpr int32_t kPickerId = 18;
    static constexpr int32_t kPickerStepId = 19;
    static constexpr int32_t kRampId = 20;
    static constexpr int32_t kPresetMenuId = 37;
    static constexpr int32_t kNameFieldId = 38;
    static constexpr int32_t kScrollId = 39;
    static constexpr int32_t kFirstSwatchId = 40;
    static constexpr int32_t kSwatchCount = 40;
    static constexpr int32_t kSwatchColumns = 8;
    static constexpr int32_t kVisibleRows = 5;
    static constexpr int32_t kMaxUndo = 20;
    static constexpr int32_t kPreviewWidth = 176;
    static constexpr int32_t kPreviewHeight = 142;
    static qvRect PreviewRect() { return qvRect(38, 40, 38 + kPreviewWidth, 40 + kPreviewHeight); }

    /// Works on a copy of the unit named "Editor Gradient". With `loadFirstPreset` and at
    /// least one preset the first preset's gradient is loaded; `scrollRow` is the preset
    /// row shown first.
    DravGradientEditor(const qvRect& frame, const char* title, int32_t left, int32_t top, const GradientUnit& unit,
                       const char* folder, bool loadFirstPreset, int32_t scrollRow);
    ~DravGradientEditor() override;

    const char* GetTypeName() const override { return "DravGradientEditor"; }
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnDoubleClick(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;
    bool OnKeyDown(qvEvent& event) override;

    /// The undo history to work with (the shader's; not owned). Without one the editor
    /// keeps a history of its own for this opening.
    void SetHistory(GradientEditHistory* shared) { history = shared != nullptr ? shared : &ownHistory; }
    void PushUndo();
    void Undo();
    void Redo();

    /// Shows the edited gradient on the ramp, the type boxes, the blend menu and the
    /// picker; without `keepType` the gradient first takes the type the boxes show.
    void ShowGradient(bool keepType);
    void RefreshPreview(bool recrop);
    /// Fits the unit's placement to the preview from the preview size and angle.
    void SetUpPreviewUnit();

    bool Accepted() const { return accepted; }
    const GradientUnit& EditedUnit() const { return editorUnit; }
    Gradient& EditedGradient() { return editorUnit.GetGradient(); }
    DravGradient& Ramp() const { return *ramp; }
    qvColorOpacityPicker& Picker() const { return *picker; }
    qvMenu& BlendMenu() const { return *blendMenu; }
    qvEditField& NameField() const { return *nameField; }
    qvScrollbar& ScrollBar() const { return *scrollBar; }
    DravSwatchControl& Swatch(int32_t k) const { return *swatches[size_t(k)]; }
    /// The image the preview shows (premultiplied colours over the backdrop), row 0 on top.
    const ImageBuffer& PreviewImage() const { return *renderTarget; }

    // ---- Presets --------------------------------------------------------------------------

    const std::vector<std::unique_ptr<DravPresetStyle>>& Presets() const { return presets; }
    int32_t SelectedPreset() const { return selectedPreset; }
    int32_t ScrollRow() const { return scrollRow; }
    const std::string& RememberedName() const { return rememberedName; }
    /// Runs a command of the "Presets" menu (1 save, 2 duplicate, 3 delete, 4 clear).
    void PresetCommand(int32_t value);
    /// A swatch dropped on another (reorders), or double-clicked (no target: loads it).
    bool DropPreset(DravSwatchControl& source, DravSwatchControl* target);
    /// The name with a number after it that no preset has yet (see the .cpp); at most
    /// `DravGradientManager::kMaxRecordNameChars` characters.
    static std::string MakeUniquePresetName(const char* name, const std::vector<std::string>& existing);

    static double PreviewSize();
    static double PreviewAngle();

private:
    void LoadPresets();
    void WritePresetIndex();
    int SavePresetAndIndex(const char* name, DravPresetStyle* preset);
    void UpdatePresetView(bool keepVisible, bool load);
    void RefreshSwatches();
    void ClearPresetSelection(bool emptyField);
    void ShowSelectionInField();
    void FollowSelectedIndex();
    std::vector<std::string> PresetNames() const;
    std::string UniqueName(const char* name) const;
    int32_t FindPreset(const char* name) const;
    std::unique_ptr<DravPresetStyle> NewPreset(const char* name, const Gradient& gradient) const;
    void SavePreset();
    void DuplicatePreset();
    void DeletePreset();
    void RenamePreset();
    void SwatchNotice(int32_t id, int32_t value);
    void Scroll(const qvEvent& event);
    void PickerChanged(int32_t value);
    void PickerStep();
    void RampChanged(int32_t value);
    void TypeChosen(int32_t id);
    void BlendChosen(int32_t value);
    void CropImages();
    void ShowPickerFromRamp();
    bool InPreview(const qvPoint& p) const;

    bool accepted = false;
    GradientUnit editorUnit{"Editor Gradient"};
    std::unique_ptr<DravGradientManager> manager;
    std::string folder;
    GradientEditHistory ownHistory;
    GradientEditHistory* history = &ownHistory;

    std::unique_ptr<ImageBuffer> renderTarget;
    std::unique_ptr<qvPicture> previewPicture;
    std::unique_ptr<ImageBuffer> sourceImage;
    std::unique_ptr<ImageBuffer> backdropImage;
    std::unique_ptr<ImageBuffer> sourceCrop;
    std::unique_ptr<ImageBuffer> backdropCrop;

    std::array<std::unique_ptr<qvCheckbox>, 6> typeBoxes;
    std::array<std::unique_ptr<qvPictureButton>, 6> typeButtons;
    std::unique_ptr<qvMenu> blendMenu;
    std::unique_ptr<qvColorOpacityPicker> picker;
    std::unique_ptr<qvDivider> upperDivider;
    std::unique_ptr<DravGradient> ramp;
    std::unique_ptr<qvDivider> lowerDivider;
    std::unique_ptr<qvMenu> presetMenu;
    std::unique_ptr<qvCaption> nameCaption;
    std::unique_ptr<qvEditField> nameField;
    std::unique_ptr<qvScrollbar> scrollBar;
    std::vector<std::unique_ptr<DravSwatchControl>> swatches;
    std::unique_ptr<qvButton> helpButton;
    std::unique_ptr<qvButton> cancelButton;
    std::unique_ptr<qvButton> okButton;

    qvPoint downPoint;
    int32_t downOffsetX = 0, downOffsetY = 0;
    double downSize = 100.0;
    bool dragging = false;

    std::vector<std::unique_ptr<DravPresetStyle>> presets;
    int32_t selectedPreset = -1;
    int32_t scrollRow = 0;
    std::string rememberedName;
};

/// Works the next gradient editor without a person: called with the editor once its loop
/// runs. An editor the script leaves open is cancelled. Scripts are used in the order queued.
using GradientEditorScript = std::function<void(DravGradientEditor& editor)>;
void QueueGradientEditorScript(GradientEditorScript script);
void ClearGradientEditorScripts();

/// Opens the editor on the shader's unit with the shader's undo history and the state kept
/// from the last opening; on OK the shader's unit takes the edited one. False when it was
/// cancelled or could not run (no screen and no script).
bool RunGradientEditor(ShaderGradient& shader, qvWindow* parent, bool fromSwatch);
