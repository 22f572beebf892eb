/*
 * Runs a dialog that edits one FragmentationParams record and hands the result back only when OK
 * closes it. RunFractureDialog builds the dialog, runs its loop and copies Edited() to the caller.
 * The constructor fills the controls from the dialog's own copy of the record; after that the
 * controls hold the current values, and the record supplies whatever they cannot. Controls are
 * found by id, so the id arithmetic must agree where they are built, shown and read. Choosing a
 * preset reads the controls, lets the callback change the result, then stores and shows it.
 */
#include "ui/dialogs/DravFractureDialog.h"

#include "ui/dialogs/internal/DialogKeys.h"
#include "ui/dialogs/internal/DialogScripts.h"

#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvDivider.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/qvDevice.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"

#include "platform/Win32Screen.h"
#include "platform/win/WindowPresentation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// The number of ids a radio row spans, even where it has only two buttons. Lookups skip an id that
// has no checkbox, so the third id of a two-button row must not belong to another checkbox.
static constexpr int32_t kRadioRowSize = 3;

DravFractureDialog::DravFractureDialog(const qvRect& frame, const char* title, const FragmentationParams& params)
    : qvTabbedWindow(frame, nullptr, title, false, true), record(params) {
    Create();
    SetBackgroundColor(qvColor(1), true);
    // Comes before the first Pass(p) call, and before Edited(), which indexes the passes directly
    // up to kPassCount.
    record.CompletePasses();
    const int32_t w = frame.GetWidth(), h = frame.GetHeight();

    AddRadioRow("Style", kStyleId, {"Linear", "Radial", "Random"}, 20, 16, record.style);
    AddRadioRow("Placement", kPlacementId, {"Local", "Global"}, 200, 16, record.globLoc);
    AddRadioRow("Cut Openings", kShellSolidId, {"Shell", "Solid"}, 380, 16, record.shellSolid);
    AddRadioRow("Division", kDivisionId, {"Normal", "Brick", "Recursive"}, 560, 16, record.divisionType);

    AddField(kSliceIncreaseId, "Increase Slices", 20, 130, 90, record.sliceIncrease, true);
    AddField(kSolidMaterialId, "Solid Material", 200, 130, 90, record.solidMtlIdx, true);
    controls.push_back(std::make_unique<qvCaption>(qvRect(380, 132, 460, 148), this, "Center Offset"));
    const double centre[3] = {record.centerOffset.x, record.centerOffset.y, record.centerOffset.z};
    const char* axes[3] = {"X:", "Y:", "Z:"};
    // The ids of X, Y and Z must be consecutive, because ShowRecord() and Edited() address them by
    // their own names.
    for (int32_t k = 0; k < 3; ++k) AddField(kCentreXId + k, axes[k], 460 + 84 * k, 130, 16, centre[k], false);

    controls.push_back(std::make_unique<qvFill>(qvRect(20, 170, w - 20, 171), this,
                                                qvColor(0x7878, 0x7878, 0x7878, qvColor::kModelRGB), false));
    for (int32_t p = 0; p < FragmentationParams::kPassCount; ++p) {
        const ChopParams& pass = record.Pass(p);
        // Each pass is a column 230 wide with a block of ten ids: pass 2 (p = 1) starts at x = 250
        // and kPassId + 10. The kPass... offsets, with the two added for Direction Z, must stay
        // below 10 or the blocks would overlap.
        const int32_t x = 20 + 230 * p, id = kPassId + 10 * p;
        char heading[16];
        std::snprintf(heading, sizeof heading, "Pass %d", p + 1);
        auto box = std::make_unique<qvCheckbox>(qvRect(x, 186, x + 150, 202), this, heading, id + kPassEnabled);
        if (pass.enabled) box->Check();
        controls.push_back(std::move(box));
        AddField(id + kPassSlices, "Slices", x, 214, 80, pass.numSlices, true);
        const double direction[3] = {pass.direction.x, pass.direction.y, pass.direction.z};
        const char* labels[3] = {"Direction X", "Direction Y", "Direction Z"};
        for (int32_t k = 0; k < 3; ++k)
            AddField(id + kPassDirectionX + k, labels[k], x, 242 + 28 * k, 80, direction[k], false);
        AddField(id + kPassSkip, "Skip", x, 326, 80, pass.sliceSkip, false);
    }

    controls.push_back(std::make_unique<qvButton>(qvRect(w - 150, h - 36, w - 85, h - 14), this, "Cancel", kCancelId));
    controls.push_back(std::make_unique<qvButton>(qvRect(w - 75, h - 36, w - 10, h - 14), this, "OK", kOkId));
}

DravFractureDialog::~DravFractureDialog() = default;

// May be called again: the menu is made once, then emptied and refilled, while the callback is
// replaced each time. The menu is owned by controls; presetMenu only points to it.
void DravFractureDialog::SetPresets(const std::vector<std::string>& names, PresetForward forward) {
    presetForward = std::move(forward);
    if (presetMenu == nullptr) {
        const int32_t h = kHeight;
        auto menu = std::make_unique<qvMenu>(qvRect(20, h - 36, 158, h - 19), this, kPresetMenuId);
        menu->SetTitle("Fragmentation Presets", false, false);
        menu->SetToolTip("Presets for different fragmentation styles.", false);
        presetMenu = menu.get();
        controls.push_back(std::move(menu));
    }
    presetMenu->Clear();
    // The item's value carries the index of its name. The limit of 1000 matches the range
    // HandleEvent() accepts as a preset.
    for (size_t i = 0; i < names.size() && i < 1000; ++i) presetMenu->AddItem(names[i].c_str(), kApplyPreset + int32_t(i));
}

// Writes the record over whatever the controls hold, so typed values must be taken with Edited()
// beforehand if they are to survive.
void DravFractureDialog::ShowRecord() {
    ChooseRadio(kStyleId, record.style);
    ChooseRadio(kPlacementId, record.globLoc);
    ChooseRadio(kShellSolidId, record.shellSolid);
    ChooseRadio(kDivisionId, record.divisionType);
    const auto show = [this](int32_t id, double value) {
        if (qvCapEd* field = Field(id); field != nullptr && field->GetField() != nullptr) {
            char text[64];
            std::snprintf(text, sizeof text, "%g", value);
            field->GetField()->SetText(text);
        }
    };
    show(kSliceIncreaseId, record.sliceIncrease);
    show(kSolidMaterialId, record.solidMtlIdx);
    show(kCentreXId, record.centerOffset.x);
    show(kCentreYId, record.centerOffset.y);
    show(kCentreZId, record.centerOffset.z);
    for (int32_t p = 0; p < FragmentationParams::kPassCount; ++p) {
        const ChopParams& pass = record.Pass(p);
        const int32_t id = kPassId + 10 * p;
        // Both branches are needed, since the box may still show the state from before a preset
        // was applied.
        if (qvCheckbox* box = Box(id + kPassEnabled)) pass.enabled ? box->Check() : box->Uncheck();
        show(id + kPassSlices, pass.numSlices);
        show(id + kPassDirectionX, pass.direction.x);
        show(id + kPassDirectionY, pass.direction.y);
        show(id + kPassDirectionZ, pass.direction.z);
        show(id + kPassSkip, pass.sliceSkip);
    }
    Invalidate();
}

void DravFractureDialog::AddRadioRow(const char* heading, int32_t firstId, std::initializer_list<const char*> labels,
                                     int32_t x, int32_t y, int32_t chosen) {
    controls.push_back(std::make_unique<qvCaption>(qvRect(x, y, x + 160, y + 16), this, heading));
    int32_t id = firstId;
    for (const char* label : labels) {
        y += 22;
        auto radio = std::make_unique<qvCheckbox>(qvRect(x + 8, y, x + 160, y + 16), this, label, id, true, true);
        // Stored choices count from 1: in the Style row a value of 2 checks "Radial", whose id is
        // firstId + 1.
        if (id - firstId + 1 == chosen) radio->Check();
        controls.push_back(std::move(radio));
        ++id;
    }
    // A stored value outside the row shows as its first choice, as the record reads it.
    if (chosen < 1 || chosen > int32_t(labels.size())) ChooseRadio(firstId, 1);
}

// Fields join the tab order as they are added, so the order of the calls in the constructor is the
// order Tab follows. The returned reference stays valid when the vector grows, because the vector
// holds pointers.
qvCapEd& DravFractureDialog::AddField(int32_t id, const char* label, int32_t x, int32_t y, int32_t captionWidth,
                                      double value, bool digitsOnly) {
    fields.push_back(
        std::make_unique<qvCapEd>(this, id, label, false, x + captionWidth, y, captionWidth, value, 1.0, 10.0, 50,
                                  digitsOnly));
    if (qvEditField* field = fields.back()->GetField()) {
        char text[64];
        std::snprintf(text, sizeof text, "%g", value);
        field->SetText(text);
    }
    AddToTabOrder(fields.back().get());
    return *fields.back();
}

qvCapEd* DravFractureDialog::Field(int32_t id) const {
    for (const auto& field : fields)
        if (field->GetId() == id) return field.get();
    return nullptr;
}

// Goes on past a control of another kind that has the same id, and gives null when no checkbox has
// it.
qvCheckbox* DravFractureDialog::Box(int32_t id) const {
    for (const auto& control : controls)
        if (control->GetId() == id)
            if (auto* box = dynamic_cast<qvCheckbox*>(control.get())) return box;
    return nullptr;
}

// Unchecks the rest of the row as well, which keeps one choice at a time. A value outside 1 to 3
// leaves the whole row unchecked, and RadioValue() then returns its fallback.
void DravFractureDialog::ChooseRadio(int32_t firstId, int32_t value) {
    for (int32_t k = 0; k < kRadioRowSize; ++k) {
        qvCheckbox* radio = Box(firstId + k);
        if (radio == nullptr) continue;
        if (k + 1 == value)
            radio->Check();
        else
            radio->Uncheck();
    }
}

double DravFractureDialog::FieldValue(int32_t id, double missing) const {
    const qvCapEd* field = Field(id);
    if (field == nullptr || field->GetField() == nullptr) return missing;
    const std::string text = field->GetField()->GetText();
    char* end = nullptr;
    // Reads the leading number and ignores what follows it, so "12abc" gives 12, while empty text
    // leaves end at the start.
    const double value = std::strtod(text.c_str(), &end);
    // Text that is no number, or no finite one, keeps the record's value.
    if (end == text.c_str() || !std::isfinite(value)) return missing;
    return value;
}

int32_t DravFractureDialog::RadioValue(int32_t firstId, int32_t missing) const {
    for (int32_t k = 0; k < kRadioRowSize; ++k) {
        const qvCheckbox* radio = Box(firstId + k);
        if (radio != nullptr && radio->IsChecked()) return k + 1;
    }
    return missing;
}

// A typed count, rounded and brought into its range.
static int32_t Count(double value, int32_t low, int32_t high) {
    // Halves round away from zero: 2.5 slices become 3. A typed -4 with a low bound of 0 becomes
    // 0.
    return int32_t(std::clamp(std::lround(value), long(low), long(high)));
}

// Starts from a copy of the record, so a value whose control is absent or unreadable keeps its
// stored setting. The dialog itself is not changed, so this can be called while it is still open.
FragmentationParams DravFractureDialog::Edited() const {
    FragmentationParams out = record;
    out.style = RadioValue(kStyleId, record.style);
    out.globLoc = RadioValue(kPlacementId, record.globLoc);
    out.shellSolid = RadioValue(kShellSolidId, record.shellSolid);
    out.divisionType = RadioValue(kDivisionId, record.divisionType);
    const int32_t maxIncrease = FragmentationParams::kMaxSliceIncrease;
    out.sliceIncrease = Count(FieldValue(kSliceIncreaseId, record.sliceIncrease), -maxIncrease, maxIncrease);
    out.solidMtlIdx = Count(FieldValue(kSolidMaterialId, record.solidMtlIdx), 1, kMaterialSlots);
    out.centerOffset = Point3{FieldValue(kCentreXId, record.centerOffset.x), FieldValue(kCentreYId, record.centerOffset.y),
                              FieldValue(kCentreZId, record.centerOffset.z)};
    for (int32_t p = 0; p < FragmentationParams::kPassCount; ++p) {
        ChopParams& pass = out.passes[size_t(p)];
        const int32_t id = kPassId + 10 * p;
        if (const qvCheckbox* box = Box(id + kPassEnabled)) pass.enabled = box->IsChecked();
        pass.numSlices = Count(FieldValue(id + kPassSlices, pass.numSlices), 0, ChopParams::kMaxSlices);
        pass.direction = Point3{FieldValue(id + kPassDirectionX, pass.direction.x),
                                FieldValue(id + kPassDirectionY, pass.direction.y),
                                FieldValue(id + kPassDirectionZ, pass.direction.z)};
        // Unlike the counts, the skip stays fractional: 0.25 is kept and 1.5 becomes 1. The centre
        // and direction values have no range here.
        pass.sliceSkip = std::clamp(FieldValue(id + kPassSkip, pass.sliceSkip), 0.0, 1.0);
    }
    return out;
}

// The first answer stands: a later OK or Cancel finds closed set and cannot change accepted or end
// a second loop.
void DravFractureDialog::Finish(bool accept) {
    if (closed) return;
    accepted = accept;
    closed = true;
    QuitMessageLoop();
}

bool DravFractureDialog::HandleEvent(qvEvent& event) {
    // Tab is offered to the base class first because the OK and Cancel test below looks at the id
    // alone; a Tab event with the OK id would otherwise close the dialog.
    if (event.value == qvControl::kTabValue && qvTabbedWindow::HandleEvent(event)) return true;
    if (event.id == kOkId || event.id == kCancelId) {
        Finish(event.id == kOkId);
        return true;
    }
    if (event.id == kPresetMenuId) {
        // The panel applies the preset to the track without refreshing; the controls then
        // show it, so that OK keeps it rather than writing the old values back.
        if (event.value >= kApplyPreset && event.value < kApplyPreset + 1000 && presetForward) {
            // Starts from the typed values, so edits the preset leaves alone are kept. If the
            // callback returns false, the record and the controls stay as they were.
            FragmentationParams applied = Edited();
            if (presetForward(event.value + 5000, applied)) {
                record = applied;
                record.CompletePasses();
                ShowRecord();
            }
        }
        return true;
    }
    if (event.value != qvControl::kClick) return true;
    for (int32_t firstId : {kStyleId, kPlacementId, kShellSolidId, kDivisionId})
        if (event.id >= firstId && event.id < firstId + kRadioRowSize) ChooseRadio(firstId, event.id - firstId + 1);
    return true;
}

bool DravFractureDialog::OnKeyDown(qvEvent& event) { return dialogs::detail::PostOkOrCancelForKey(*this, event); }

bool DravFractureDialog::Draw(qvEvent&) {
    qvPaintDevice device(this);
    if (device.GetDC() != nullptr) DrawInheritedBackground(device);
    return false;
}

using Scripts = dialogs::detail::DialogScripts<DravFractureDialog>;

// A waiting script also lets RunFractureDialog() open the dialog when there is no window
// presenter.
void QueueFractureDialogScript(FractureDialogScript script) { Scripts::Queue(std::move(script)); }
void ClearFractureDialogScripts() { Scripts::Clear(); }

// A dialog the script left open is cancelled, as a person pressing Escape would.
static void CancelLeftOpen(DravFractureDialog& dialog) {
    // A dialog its script has already closed is left alone, so its answer stands.
    if (!dialog.IsClosed()) dialog.PostNotify(DravFractureDialog::kCancelId, 0, qvEvent::kCommand);
}

// Returns whether the dialog ran, not whether it was accepted; a cancelled run returns true with
// accepted false and params unchanged. When it does not run, x and y keep their values.
bool RunFractureDialog(FragmentationParams& params, int32_t& x, int32_t& y, bool& accepted,
                       const std::vector<std::string>* presetNames, DravFractureDialog::PresetForward forward) {
    accepted = false;
    if (!Scripts::HasWaiting() && GetWindowPresenter() == nullptr) return false;  // nobody is there to work it
    const int32_t screenWidth = std::max(1, int32_t(GetSystemMetrics(SM_CXSCREEN)));
    const int32_t screenHeight = std::max(1, int32_t(GetSystemMetrics(SM_CYSCREEN)));
    // The inner max keeps the upper bound from falling below 0 on a screen narrower than the
    // dialog, as std::clamp requires. There the dialog starts at 0, and a stored x of -50 also
    // becomes 0.
    const int32_t left = std::clamp(x, 0, std::max(0, screenWidth - DravFractureDialog::kWidth));
    const int32_t top = std::clamp(y, 0, std::max(0, screenHeight - DravFractureDialog::kHeight));
    DravFractureDialog dialog(qvRect(left, top, left + DravFractureDialog::kWidth, top + DravFractureDialog::kHeight),
                              "Fragmentation Options", params);
    if (presetNames != nullptr) dialog.SetPresets(*presetNames, std::move(forward));
    dialog.MoveTo(left, top);
    Scripts::Arm(dialog, 0xF7A, CancelLeftOpen);
    dialog.Show();
    Scripts::RunLoop(dialog);
    dialog.Hide();
    // The position is handed back after Cancel too, so the caller can reopen the dialog where it
    // was left.
    dialog.GetScreenPosition(x, y);
    accepted = dialog.Accepted();
    // Reads the controls, so it must happen while the dialog still exists, though it is already
    // hidden.
    if (accepted) params = dialog.Edited();
    return true;
}
