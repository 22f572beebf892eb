#pragma once

#include "toolkit/qvWindow.h"

#include <cstdint>
#include <functional>
#include <memory>

class qvButton;
class qvCaption;
class qvEditField;

/// The focal length the lens dialog edits; the opener uses it only when `accepted` is set.
struct LensRecord {
    int32_t focalLength = 50;  ///< millimetres
    bool accepted = false;
};

/// "Focal Length (in mm)": a number field with OK and Cancel. OK takes a focal length above
/// 1 and at most 10000 mm and closes; another number keeps the dialog open.
class DravLensDialog : public qvWindow {
public:
    static constexpr int32_t kOkId = 1;
    static constexpr int32_t kCancelId = 2;
    static constexpr int32_t kFieldId = 3;
    static constexpr int32_t kWidth = 190;
    static constexpr int32_t kHeight = 115;

    DravLensDialog(const qvRect& frame, LensRecord& record);
    ~DravLensDialog() override;

    const char* GetTypeName() const override { return "DravLensDialog"; }
    bool HandleEvent(qvEvent& event) override;
    /// Return and Enter work OK, Escape Cancel, wherever the focus is in the dialog.
    bool OnKeyDown(qvEvent& event) override;

    qvEditField& Field() const { return *field; }

private:
    LensRecord& record;
    std::unique_ptr<qvCaption> caption;
    std::unique_ptr<qvEditField> field;
    std::unique_ptr<qvButton> cancelButton;
    std::unique_ptr<qvButton> okButton;
};

/// Works the next lens dialog without a person; a dialog the script leaves open is cancelled.
using LensDialogScript = std::function<void(DravLensDialog& dialog)>;
void QueueLensDialogScript(LensDialogScript script);
void ClearLensDialogScripts();

/// Runs the lens dialog on the record until OK or Cancel; false when nobody is there to
/// work it (the record is then not accepted).
bool RunLensDialog(LensRecord& record);
