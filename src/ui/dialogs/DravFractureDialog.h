#pragma once

#include "toolkit/qvControl.h"

#include "effects/FragmentationParams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class qvCapEd;
class qvCheckbox;
class qvMenu;

/// The modal "Fragmentation Options" window: how a track's objects are cut into fragments.
/// The slicing style, the placement of the planes, whether cut openings are closed and the
/// division pattern are radio rows; the slice increase, the material slot of the closing
/// faces and the shared centre offset are fields; each of the three cutting passes has its
/// box, its number of slices, its direction and its skip fraction. The window works on a
/// copy of the record: OK writes the copy back, Cancel leaves the record alone.
class DravFractureDialog : public qvTabbedWindow {
public:
    static constexpr int32_t kOkId = 1, kCancelId = 2;
    static constexpr int32_t kWidth = 720, kHeight = 451;
    /// The first radio of each row; the row's choices follow (value 1 at the first id).
    static constexpr int32_t kStyleId = 10, kPlacementId = 20, kShellSolidId = 30, kDivisionId = 40;
    static constexpr int32_t kSliceIncreaseId = 50, kSolidMaterialId = 51;
    static constexpr int32_t kCentreXId = 52, kCentreYId = 53, kCentreZId = 54;
    /// Pass p (0..2) uses kPassId + 10 p plus these offsets.
    static constexpr int32_t kPassId = 100;
    static constexpr int32_t kPassEnabled = 0, kPassSlices = 1, kPassDirectionX = 2, kPassDirectionY = 3,
                             kPassDirectionZ = 4, kPassSkip = 5;
    /// The number of material slots a closing face can take.
    static constexpr int32_t kMaterialSlots = 6;
    /// The fragmentation preset menu: item i applies preset i (value kApplyPreset + i).
    static constexpr int32_t kPresetMenuId = 10313, kApplyPreset = 15000;
    /// Hands a preset choice on (the apply value plus 5000: apply without refreshing) and
    /// answers the record now in effect; false when nothing was applied.
    using PresetForward = std::function<bool(int32_t value, FragmentationParams& inOut)>;

    DravFractureDialog(const qvRect& frame, const char* title, const FragmentationParams& params);
    ~DravFractureDialog() override;

    const char* GetTypeName() const override { return "DravFractureDialog"; }
    bool HandleEvent(qvEvent& event) override;
    bool OnKeyDown(qvEvent& event) override;
    bool Draw(qvEvent& event) override;

    bool Accepted() const { return accepted; }
    bool IsClosed() const { return closed; }
    /// The record as the controls show it now (fields out of range are brought in).
    FragmentationParams Edited() const;

    qvCapEd* Field(int32_t id) const;
    qvCheckbox* Box(int32_t id) const;
    /// Checks the radio of the row at that value (and unchecks the others of its row).
    void ChooseRadio(int32_t firstId, int32_t value);
    /// The preset menu lists the names; a choice goes through the forward, and the
    /// controls then show the record it answers (so that OK keeps the preset).
    void SetPresets(const std::vector<std::string>& names, PresetForward forward);
    qvMenu* PresetMenu() const { return presetMenu; }

private:
    void AddRadioRow(const char* heading, int32_t firstId, std::initializer_list<const char*> labels, int32_t x,
                     int32_t y, int32_t chosen);
    qvCapEd& AddField(int32_t id, const char* label, int32_t x, int32_t y, int32_t captionWidth, double value,
                      bool digitsOnly);
    double FieldValue(int32_t id, double missing) const;
    int32_t RadioValue(int32_t firstId, int32_t missing) const;
    void Finish(bool accept);
    /// Every control shows the record.
    void ShowRecord();

    FragmentationParams record;
    bool accepted = false;
    bool closed = false;
    std::vector<std::unique_ptr<qvControl>> controls;
    std::vector<std::unique_ptr<qvCapEd>> fields;
    qvMenu* presetMenu = nullptr;
    PresetForward presetForward;
};

/// Works the next fragmentation dialog without a person; a dialog the script leaves open
/// is cancelled.
using FractureDialogScript = std::function<void(DravFractureDialog& dialog)>;
void QueueFractureDialogScript(FractureDialogScript script);
void ClearFractureDialogScripts();

/// Runs the dialog modally at the position (the top-left corner, brought back onto the
/// screen) on the record; OK writes the edited record into it and sets accepted. The
/// position comes back as the dialog was left. False when nobody could work the dialog.
bool RunFractureDialog(FragmentationParams& params, int32_t& x, int32_t& y, bool& accepted,
                       const std::vector<std::string>* presetNames = nullptr,
                       DravFractureDialog::PresetForward forward = nullptr);
