/*
 * Builds and runs the modal shader editor and turns its events into a redrawn preview. The
 * constructor lets each row create its controls, and HandleEvent then takes a row's notice through
 * ReadRows, ApplyRows and RenderPreview, so the picture is evaluated from values the shader has
 * already received. RunShaderDialog owns the dialog for one run: it arms a waiting script, runs
 * the loop, reads the rows a last time after OK and stores the window's place. The rows and the
 * shader belong to the caller and outlive the window.
 */
#include "ui/dialogs/DravShaderDialog.h"

#include "ui/dialogs/internal/DialogKeys.h"
#include "ui/dialogs/internal/DialogScripts.h"

#include "materials/DravShaderParam.h"
#include "materials/Shader.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvPictureFrame.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/qvPicture.h"
#include "foundation/BlendModes.h"
#include "foundation/FloatColor.h"

#include "platform/UIServices.h"
#include "platform/win/WindowPresentation.h"

#include <algorithm>

// The checkerboard behind transparent colours: 8-pixel cells, white first.
static const FloatColor kCheckerLight{1.0f, 1.0f, 1.0f, 1.0f};
static const FloatColor kCheckerDark{0.8f, 0.8f, 0.8f, 1.0f};
// The preview ends at 5 + 250 = 255, so the rows start ten pixels to its right and end at 465.
static constexpr int32_t kRowsLeft = 265;
static constexpr int32_t kRowsWidth = 200;

DravShaderDialog::DravShaderDialog(const qvRect& frame, const char* title, Shader& editedShader,
                                   std::span<DravShaderParam* const> rowList, qvWindow* ownerWindow, int32_t id)
    : qvTabbedWindow(frame, nullptr, title, false, true),
      shader(editedShader),
      rows(rowList.begin(), rowList.end()),
      owner(ownerWindow),
      notifyId(id) {
    Create();
    SetBackgroundColor(qvColor(1), true);
    preview = std::make_unique<qvPicture>(kPreviewSide, kPreviewSide, 24);
    previewFrame = std::make_unique<qvPictureFrame>(qvRect(5, 5, 5 + kPreviewSide, 5 + kPreviewSide), this, kPreviewId);
    showRgba = std::make_unique<qvCheckbox>(qvRect(10, 260, 94, 275), this, "Show RGBA", kShowRgbaId);
    showRgb = std::make_unique<qvCheckbox>(qvRect(95, 260, 179, 275), this, "Show RGB", kShowRgbId);
    showAlpha = std::make_unique<qvCheckbox>(qvRect(180, 260, 264, 275), this, "Show Alpha", kShowAlphaId);
    showRgba->Check();
    int32_t rowId = kFirstRowId, y = 5;
    // Each row gets idCount consecutive ids. A first row of height 28 with one id takes id 100 at
    // top 5, and the next takes id 101 at top 38. A wrong idCount would make two rows share an id.
    for (DravShaderParam* row : rows) {
        rowIds.push_back(rowId);
        rowTops.push_back(y);
        row->CreateControls(*this, rowId, kRowsLeft, y, kRowsWidth);
        row->ShowValue();
        if (row->TakesTabFocus() && row->FocusControl() != nullptr) AddToTabOrder(row->FocusControl());
        y += row->height + 5;
        rowId += row->idCount;
    }
    const int32_t w = frame.GetWidth(), h = frame.GetHeight();
    cancelButton = std::make_unique<qvButton>(qvRect(w - 140, h - 26, w - 80, h - 10), this, "Cancel", kCancelId);
    okButton = std::make_unique<qvButton>(qvRect(w - 70, h - 26, w - 10, h - 10), this, "OK", kOkId);
    // Apply reports to the owner, so the button exists only with one; HasApplyButton tests this
    // pointer.
    if (owner != nullptr)
        applyButton = std::make_unique<qvButton>(qvRect(w - 210, h - 26, w - 150, h - 10), this, "Apply", kApplyId);
    // RenderPreview reads the check boxes and fills the picture, so it has to follow their
    // creation.
    RenderPreview();
    Show();
    SetKeyboardFocusTo(this);
    GetUIServices().SetCursor(-1);
}

DravShaderDialog::~DravShaderDialog() {
    // The rows stay with the caller; their controls go with this window.
    for (DravShaderParam* row : rows) row->DestroyControls();
}

// The event id matters to menu rows, which compare it with their own id; the other row kinds
// ignore it.
void DravShaderDialog::ReadRows(int32_t eventId) {
    for (DravShaderParam* row : rows) row->ReadValue(eventId);
}

void DravShaderDialog::ApplyRows() { shader.ApplyEditorValues(std::span<DravShaderParam* const>(rows)); }

void DravShaderDialog::RenderPreview() {
    const int32_t w = preview->GetWidth(), h = preview->GetHeight();
    const bool alphaOnly = showAlpha->IsChecked(), opaque = showRgb->IsChecked();
    for (int32_t i = 0; i < h; ++i) {
        for (int32_t j = 0; j < w; ++j) {
            // The pixel centres span 0 to 1 inclusive: column 249 gives u = 1, and v runs upwards,
            // so row 0 gives v = 1 and row 249 gives v = 0.
            const double u = double(j) / (w - 1), v = 1.0 - double(i) / (h - 1);
            FloatColor c{0, 0, 0, 0};
            shader.Evaluate(c, false, u, v, u, v, 0.0, true);
            // Alpha is shown as an opaque grey: 0.25 becomes the colour 0.25, 0.25, 0.25.
            if (alphaOnly) {
                c = FloatColor{c.alpha, c.alpha, c.alpha, 1.0f};
            } else if (opaque) {
                c.alpha = 1.0f;
            } else if (c.alpha < 1.0f) {
                // Equal parity of the cell numbers gives the light cell: pixel (0, 0) is light,
                // (8, 0) dark and (8, 8) light again.
                FloatColor under = ((i / 8) % 2) == ((j / 8) % 2) ? kCheckerLight : kCheckerDark;
                // The blend leaves its result in the second argument, which is why c is taken from
                // it afterwards.
                BlendOver(c, under, false, false);
                c = under;
            }
            preview->SetPixel(j, i, c);
        }
    }
    previewFrame->SetPicture(preview.get());
}

bool DravShaderDialog::HandleEvent(qvEvent& event) {
    // A Tab notice the base class does not use goes on to the switch below.
    if (event.value == qvControl::kTabValue && qvTabbedWindow::HandleEvent(event)) return true;
    switch (event.id) {
        case kOkId:
            // Only the flag is set here; RunShaderDialog reads the rows once the loop has ended.
            accepted = true;
            QuitMessageLoop();
            return true;
        case kCancelId: QuitMessageLoop(); return true;
        case kApplyId:
            // With -1 no menu row sees its own id, so a command menu reports no choice on Apply.
            ReadRows(-1);
            ApplyRows();
            if (owner != nullptr) owner->PostNotify(notifyId, 0, qvEvent::kOther);
            return true;
        case kPreviewId: return true;
        case kShowRgbaId:
        case kShowRgbId:
        case kShowAlphaId:
            // The three boxes act as one radio group: the clicked one ends checked even if the
            // click had just cleared it.
            for (qvCheckbox* box : {showRgba.get(), showRgb.get(), showAlpha.get()}) {
                if (box->GetId() == event.id)
                    box->Check();
                else
                    box->Uncheck();
            }
            break;
        default:
            // Any id not listed above is treated as a row's control.
            ReadRows(event.id);
            ApplyRows();
            break;
    }
    RenderPreview();
    previewFrame->Redraw();
    return true;
}

bool DravShaderDialog::OnKeyDown(qvEvent& event) {
    return dialogs::detail::PostOkOrCancelForKey(*this, event) || qvTabbedWindow::OnKeyDown(event);
}

// ---- Running the dialog -----------------------------------------------------------------------

using Scripts = dialogs::detail::DialogScripts<DravShaderDialog>;

void QueueShaderDialogScript(ShaderDialogScript script) { Scripts::Queue(std::move(script)); }
void ClearShaderDialogScripts() { Scripts::Clear(); }

// A dialog the script left open is cancelled, as a person pressing Cancel would.
static void CancelLeftOpen(DravShaderDialog& dialog) {
    dialog.PostNotify(DravShaderDialog::kCancelId, 0, qvEvent::kCommand);
}

bool RunShaderDialog(Shader& shader, const char* title, int32_t width, int32_t height,
                     std::span<DravShaderParam* const> rows, qvWindow* owner, int32_t which, int32_t& left,
                     int32_t& top) {
    // This early false leaves the place untouched, and the caller cannot tell it from Cancel.
    if (!Scripts::HasWaiting() && GetWindowPresenter() == nullptr) return false;  // nobody is there to work it
    // A place never kept yet (-10000) puts the dialog where a new pop-up goes.
    const int32_t x = left <= -10000 ? 100 : left, y = top <= -10000 ? 60 : top;
    DravShaderDialog dialog(qvRect(x, y, x + width, y + height), title, shader, rows, owner, which);
    Scripts::Arm(dialog, 0x7E9, CancelLeftOpen);
    Scripts::RunLoop(dialog);
    // OK: every row takes its control's final value while the controls still exist.
    if (dialog.Accepted()) dialog.ReadRows(-1);
    // The place is kept after Cancel as well as after OK.
    dialog.GetScreenPosition(left, top);
    dialog.Hide();
    return dialog.Accepted();
}
