/*
 * Edits a private copy of a gradient unit with a live preview and manages the folder of gradient
 * presets shown in the swatches. HandleEvent sends each control's notice to one method, which
 * snapshots the gradient with PushUndo if an edit is coming, changes it, then updates ramp, picker
 * and preview. The preset list, the swatch pointers, the name field and the index file all follow
 * the selected index and the scroll row, so code that changes the list must bring them up to date.
 * RunGradientEditor opens the window, runs its loop and copies the unit back into the shader only
 * after OK.
 */
#include "ui/dialogs/DravGradientEditor.h"

#include "ui/dialogs/DravHelpDialog.h"
#include "ui/dialogs/InputPrompts.h"
#include "ui/dialogs/internal/DialogScripts.h"
#include "ui/controls/DravGradient.h"
#include "ui/controls/DravSwatchControl.h"
#include "ui/controls/RenderGradientPicture.h"
#include "managers/DravGradientManager.h"
#include "managers/swatches/DravPresetStyle.h"
#include "app/swatches/SwatchFolders.h"
#include "render/ImageBuffer.h"
#include "materials/Gradient.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvColorControls.h"
#include "toolkit/controls/qvDivider.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvDevice.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/qvPicture.h"
#include "toolkit/qvScrollbar.h"
#include "foundation/AttentionMessage.h"
#include "foundation/FilePaths.h"
#include "foundation/Folders.h"
#include "foundation/PathString.h"

#include "platform/win/WindowPresentation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

static constexpr const char kSelectFirstMessage[] = "\rPlease select a preset first.";
static constexpr const char kDeleteFailedMessage[] = "\rUnable to delete preset file.";
static constexpr const char kRenameFailedMessage[] = "\rUnable to rename preset file.";
static constexpr const char kUnusableNameMessage[] =
    "\rThe name '%s' cannot name a preset file.\r\rPlease choose another one.";
// Indexed by gradient type, so the order follows the type values and not the resource numbers.
static constexpr int32_t kTypePictures[6] = {1155, 1156, 1160, 1157, 1158, 1159};
static constexpr int32_t kBackdropPicture = 1133;
static constexpr double kDegreesPerRadian = 57.2957786667;

// Kept for the life of the process: the preview's size (percent) and angle (degrees) and
// the backdrop's offset.
static double previewSize = 100.0;
static double previewAngle = 0.0;
static int32_t backdropOffsetX = 0, backdropOffsetY = 0;

double DravGradientEditor::PreviewSize() { return previewSize; }
double DravGradientEditor::PreviewAngle() { return previewAngle; }

// ---- Construction ---------------------------------------------------------------------------

DravGradientEditor::DravGradientEditor(const qvRect& frame, const char* title, int32_t left, int32_t top,
                                       const GradientUnit& unit, const char* folderName, bool loadFirstPreset,
                                       int32_t startRow)
    : qvTabbedWindow(qvRect(left, top, left + frame.GetWidth(), top + frame.GetHeight()), nullptr, title, false, true),
      folder(folderName != nullptr ? folderName : "") {
    Create();
    // The editor works on its own copy. The manager gets the address of that copy, so what
    // SetUpPreviewUnit writes into editorUnit is what RenderUnitPreview draws.
    editorUnit.Assign(unit);
    manager = std::make_unique<DravGradientManager>(nullptr);
    manager->SetUnit(&editorUnit);
    // Size and angle are file statics, shared by every editor object, so each opening starts them
    // afresh: size at 100 percent, angle from the rotation of the unit passed in.
    previewSize = 100.0;
    previewAngle = editorUnit.rotation;
    SetUpPreviewUnit();

    renderTarget = std::make_unique<ImageBuffer>(kPreviewWidth, kPreviewHeight, kPixelFloat);
    previewPicture = std::make_unique<qvPicture>(kPreviewWidth, kPreviewHeight, 24);
    SetBackgroundColor(qvColor(1), true);

    // Each type owns two ids in a row, the even offset for its box and the odd one for its
    // picture, so a click on either reaches TypeChosen with the same type. Type 2 has offsets 4
    // and 5.
    for (int32_t k = 0; k < 6; ++k) {
        const int32_t x = 48 + 28 * k;
        typeBoxes[size_t(k)] =
            std::make_unique<qvCheckbox>(qvRect(x, 4, x + 16, 20), this, "", kFirstTypeId + 2 * k, true, true);
        typeButtons[size_t(k)] =
            std::make_unique<qvPictureButton>(qvRect(x - 2, 20, x + 18, 36), this, kFirstTypeId + 2 * k + 1);
        typeButtons[size_t(k)]->SetNormalPicture(kTypePictures[k]);
    }
    blendMenu = std::make_unique<qvMenu>(qvRect(395, 10, 520, 27), this, kBlendMenuId);
    blendMenu->AddItem("Blend Color", 1);
    blendMenu->AddItem("Blend Color Wheel", 2);
    blendMenu->AddItem("Blend RGB", 3);
    picker = std::make_unique<qvColorOpacityPicker>(qvRect(248, 32, 528, 190), this, kPickerId, kPickerStepId);
    const qvColor grey(26214, 26214, 26214, 0);
    upperDivider = std::make_unique<qvDivider>(qvRect(10, 192, 525, 194), this, grey, false);
    ramp = std::make_unique<DravGradient>(qvRect(3, 194, 532, 291), this, kRampId, &EditedGradient());
    lowerDivider = std::make_unique<qvDivider>(qvRect(10, 291, 525, 293), this, grey, false);

    presetMenu = std::make_unique<qvMenu>(qvRect(22, 305, 122, 322), this, kPresetMenuId);
    // The values 1 to 4 are the cases of PresetCommand; a new item needs a case there.
    presetMenu->AddItem("Save Preset...", 1);
    presetMenu->AddItem("Duplicate Preset", 2);
    presetMenu->AddItem("Delete Preset...", 3);
    presetMenu->AddSeparator();
    presetMenu->AddItem("Clear Current", 4);
    presetMenu->SetTitle("Presets", false, false);
    presetMenu->HideSelectionMark();
    nameCaption = std::make_unique<qvCaption>(qvRect(328, 306, 403, 323), this, "Preset Name:");
    nameField = std::make_unique<qvEditField>(qvRect(402, 305, 502, 322), this, kNameFieldId, false, false, false, true);
    // The swatches are a fixed set of controls. Scrolling does not move them: RefreshSwatches
    // gives them other presets from the list.
    for (int32_t k = 0; k < kSwatchCount; ++k) {
        const int32_t x = 22 + 60 * (k % kSwatchColumns), y = 330 + 60 * (k / kSwatchColumns);
        swatches.push_back(std::make_unique<DravSwatchControl>(qvRect(x, y, x + 60, y + 60), this,
                                                               kFirstSwatchId + k, 6, true, false, false, false));
    }
    // The range is empty here, because the number of rows is known only once the presets are
    // loaded; UpdatePresetView sets it.
    scrollBar = std::make_unique<qvScrollbar>(qvRect(502, 330, 518, 630), this, kScrollId, true, 0, 0, 0);
    scrollBar->SetPageSize(kVisibleRows);
    helpButton = std::make_unique<qvButton>(qvRect(337, 655, 357, 675), this, "?", kHelpId);
    cancelButton = std::make_unique<qvButton>(qvRect(367, 655, 427, 675), this, "Cancel", kCancelId);
    okButton = std::make_unique<qvButton>(qvRect(437, 655, 497, 675), this, "OK", kOkId);

    // The source under the gradient is white and opaque; the backdrop a grey checkerboard.
    editorUnit.compositeOnOriginal = false;
    sourceImage = std::make_unique<ImageBuffer>(kPreviewWidth, kPreviewHeight, kPixelFloat);
    sourceImage->Fill(FloatColor{1, 1, 1, 1});
    // When the picture cannot be loaded a plain light grey takes its place, so CropImages has a
    // backdrop to read in either case.
    backdropImage = ImageBuffer::ImageBufferFromPicture(kBackdropPicture, false);
    if (backdropImage == nullptr || backdropImage->IsEmpty()) {
        backdropImage = std::make_unique<ImageBuffer>(kPreviewWidth, kPreviewHeight, kPixelFloat);
        backdropImage->Fill(FloatColor{0.8f, 0.8f, 0.8f, 1});
    }
    // Starts on the middle of the backdrop. A backdrop 100 pixels wider than the preview gives an
    // offset of 50; the grey substitute has the preview's own size and gives 0.
    backdropOffsetX = (backdropImage->GetWidth() - kPreviewWidth) / 2;
    backdropOffsetY = (backdropImage->GetHeight() - kPreviewHeight) / 2;

    // From here the order matters: ShowGradient draws through the manager, the ramp, the picker
    // and both images, so all of them must exist already, and UpdatePresetView needs the list that
    // LoadPresets fills.
    LoadPresets();
    if (loadFirstPreset && !presets.empty()) {
        selectedPreset = 0;
        EditedGradient().Assign(*static_cast<const Gradient*>(presets[0]->Data()));
    }
    // Only the lower bound is applied here. A remembered row beyond the end, for instance after
    // presets have gone from the folder, is brought back by UpdatePresetView.
    scrollRow = std::max(0, startRow);
    ShowGradient(true);
    UpdatePresetView(false, selectedPreset >= 0);
    WritePresetIndex();
    SetKeyboardFocusTo(this);
}

DravGradientEditor::~DravGradientEditor() = default;

// Right and bottom edges are outside, so neighbouring areas never both claim a point.
bool DravGradientEditor::InPreview(const qvPoint& p) const {
    const qvRect r = PreviewRect();
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// ---- The gradient on show -------------------------------------------------------------------

void DravGradientEditor::ShowGradient(bool keepType) {
    // Brings the controls into line with the edited gradient. With keepType true the boxes follow
    // the gradient's type; with false the type of the checked box is written into the gradient
    // first. It takes no undo snapshot, so a caller that needs one calls PushUndo before changing
    // anything.
    Gradient& gradient = EditedGradient();
    if (!keepType) {
        for (int32_t k = 0; k < 6; ++k)
            if (typeBoxes[size_t(k)]->IsChecked()) {
                gradient.type = k;
                break;
            }
    }
    ramp->SetGradient(&gradient);
    for (int32_t k = 0; k < 6; ++k) {
        if (k == gradient.type)
            typeBoxes[size_t(k)]->Check();
        else
            typeBoxes[size_t(k)]->Uncheck();
    }
    int32_t blend = 0, model = 0;
    switch (gradient.interpType) {
        case Gradient::kInterpSpecialRGB: blend = 1, model = 1; break;
        case Gradient::kInterpColorWheel: blend = 2, model = 1; break;
        case Gradient::kInterpRGB: blend = 3, model = 0; break;
        default: break;  // "HSV": the menu and the picker stay as they were
    }
    if (blend != 0) {
        // The picker follows the first selected stop. A colour stop wins when both kinds are
        // selected, whereas ShowPickerFromRamp switches both parts off in that case.
        blendMenu->SelectValue(blend);
        picker->SetColorModel(model);
        const int32_t color = gradient.FirstSelectedColorStop();
        const int32_t opacity = gradient.FirstSelectedOpacityStop();
        if (color >= 0) {
            picker->SetActiveParts(true, false);
            picker->SetColor(gradient.colorStops[color].color, true, true);
        } else if (opacity >= 0) {
            picker->SetActiveParts(false, true);
            // A stop's opacity is kept as a grey colour, so one channel holds all of it: red 65535
            // is fully opaque, 0 fully clear.
            picker->SetOpacity(gradient.opacityStops[opacity].color.RedChannel() / 65535.0);
        } else {
            picker->SetActiveParts(false, false);
            picker->Redraw();
        }
    }
    RefreshPreview(true);
}

void DravGradientEditor::SetUpPreviewUnit() {
    // Places the edited unit for the preview from the type, the size percentage and the angle. It
    // must run again after a change to one of these, which is why RefreshPreview calls it before
    // each rendering.
    GradientUnit& unit = editorUnit;
    unit.targetType = GradientUnit::kTargetAlpha;
    // The bounds 0.05 and 4 are the 5 and 400 percent that the Alt drag in OnMouseMove also keeps
    // to.
    const double s = std::clamp(previewSize / 100.0, 0.05, 4.0);
    unit.rotation = previewAngle;
    constexpr double cx = kPreviewWidth / 2.0, cy = kPreviewHeight / 2.0;
    switch (unit.GetGradient().type) {
        case Gradient::kLinear: {
            unit.size = s * kPreviewHeight;
            // (0, s × 71) turned by the angle about the view axis.
            const double radians = previewAngle * 0.01745329278;
            const double py = s * cy;
            // The turned vector is subtracted from the centre to get the start. At 100 percent an
            // angle of 0 gives y = cy - cy = 0, an angle of 180 gives y = 2 cy, the full preview
            // height, and an angle of 90 gives x = cx + cy with y at the centre.
            const double px = -py * std::sin(radians), pyTurned = py * std::cos(radians);
            unit.startPosition[0] = cx - px;
            unit.startPosition[1] = cy - pyTurned;
            break;
        }
        case Gradient::kRadial:
        case Gradient::kMirrorWrap:
            // These two types have a fixed size in the preview; the size percentage does not enter
            // here.
            unit.size = kPreviewHeight;
            unit.startPosition[0] = cx, unit.startPosition[1] = cy;
            break;
        case Gradient::kCircle:
        case Gradient::kSquare:
            // At 100 percent this is 0.49 of the preview width, so measured from the centre it
            // stays a little inside the left and right edges.
            unit.size = s * 0.98 * kPreviewWidth * 0.5;
            unit.startPosition[0] = cx, unit.startPosition[1] = cy;
            break;
        default:
            unit.size = previewSize;
            unit.startPosition[0] = cx, unit.startPosition[1] = cy;
            break;
    }
    unit.oversampling = 1;
    unit.boost = 1.0;
}

// A window of the preview's size from the image at the offset, kept inside the image.
static std::unique_ptr<ImageBuffer> Crop(const ImageBuffer& image, int32_t offsetX, int32_t offsetY) {
    constexpr int32_t w = DravGradientEditor::kPreviewWidth, h = DravGradientEditor::kPreviewHeight;
    auto out = std::make_unique<ImageBuffer>(w, h, kPixelFloat);
    // The offset is limited to the slack between image and window. With an image 100 pixels wider
    // than the preview x0 stays within 0 to 100; with one no wider it is 0. The caller's offset is
    // not changed, only the window read from it.
    const int32_t x0 = std::clamp(offsetX, 0, std::max(0, image.GetWidth() - w));
    const int32_t y0 = std::clamp(offsetY, 0, std::max(0, image.GetHeight() - h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) out->SetPixel(x, y, image.GetPixel(x0 + x, y0 + y));
    return out;
}

void DravGradientEditor::CropImages() {
    // The source image has exactly the preview's size, so its offsets clamp to 0 and the crop is
    // the whole image. Only the backdrop moves with a drag.
    sourceCrop = Crop(*sourceImage, backdropOffsetX, backdropOffsetY);
    backdropCrop = Crop(*backdropImage, backdropOffsetX, backdropOffsetY);
}

void DravGradientEditor::RefreshPreview(bool recrop) {
    // Cropping copies pixel by pixel, so it is done only when the caller asks for it, as after a
    // move of the backdrop, or when no crop exists yet.
    if (recrop || sourceCrop == nullptr) CropImages();
    SetUpPreviewUnit();
    // The gradient is rendered over the white source into a float buffer, premultiplied, and only
    // then laid over the backdrop crop on its way into the picture that Draw shows. The order of
    // these steps must stay.
    manager->RenderUnitPreview(*sourceCrop, *renderTarget, kPreviewWidth, kPreviewHeight);
    renderTarget->Premultiply();
    renderTarget->ToPicture(backdropCrop.get(), true, 0, 0, *previewPicture);
    RECT r{PreviewRect().left, PreviewRect().top, PreviewRect().right, PreviewRect().bottom};
    // Only the preview rectangle is invalidated, and without erasing, so nothing blank flashes
    // between two pictures. UpdateWindow paints at once instead of waiting for the queue to empty,
    // which lets the preview keep up with a drag.
    InvalidateRect(GetNativeHandle(), &r, FALSE);
    UpdateWindow(GetNativeHandle());
}

bool DravGradientEditor::Draw(qvEvent&) {
    qvPaintDevice device(this);
    // Without a device context there is nothing to paint on; the event still counts as handled.
    if (device.GetDC() == nullptr) return true;
    // Background and preview are put together off the screen and copied over in one go, so no
    // half-drawn state shows.
    qvOffscreenDevice offscreen(this);
    DrawInheritedBackground(offscreen);
    if (previewPicture != nullptr) previewPicture->Draw(offscreen, PreviewRect().left, PreviewRect().top, kPreviewWidth);
    offscreen.CopyTo(device);
    return true;
}

// ---- Mouse in the preview ---------------------------------------------------------------------

bool DravGradientEditor::OnMouseDown(qvEvent& event) {
    if (!InPreview(event.position)) return true;
    CaptureMouse();
    // The drag is measured from the values saved here and not from the last move, so lost or
    // merged mouse moves add no error.
    downPoint = event.position;
    downOffsetX = backdropOffsetX, downOffsetY = backdropOffsetY;
    downSize = previewSize;
    // Must be set before the call below, since OnMouseMove ignores moves outside a drag. Running
    // it at once makes a plain Control click set the angle without any movement.
    dragging = true;
    OnMouseMove(event);
    SetKeyboardFocusTo(this);
    return true;
}

bool DravGradientEditor::OnMouseMove(qvEvent& event) {
    if (!dragging) return true;
    const qvPoint p = event.position;
    // Alt is tested before Control, so with both held the size changes. One pixel is one percent:
    // a drag begun at 100 that goes 30 pixels to the right gives 130, and the result stays between
    // 5 and 400.
    if (event.alt) {
        previewSize = std::clamp(double(p.x - downPoint.x) + downSize, 5.0, 400.0);
        RefreshPreview(false);
        return true;
    }
    if (event.control) {
        const qvRect r = PreviewRect();
        // The vector runs from the pointer to the centre, so dy is positive while the pointer is
        // above the centre and dx is negative while it is to the right.
        const double dx = (r.left + r.right) / 2.0 - p.x, dy = (r.top + r.bottom) / 2.0 - p.y;
        const double length = std::hypot(dx, dy);
        // At the centre itself there is no direction: the angle stays as it is.
        if (!(length > 0.0)) return true;
        // The arc cosine covers only 0 to 180 degrees; the sign of dx picks the half. A pointer
        // straight to the right has theta 90 and gives 90, one straight to the left also has theta
        // 90 and gives 360 - 90 = 270, so angles grow clockwise from the top. The clamp keeps
        // rounding from pushing the argument outside the range of acos.
        const double theta = std::acos(std::clamp(dy / length, -1.0, 1.0)) * kDegreesPerRadian;
        double angle = dx < 0.0 ? theta : 360.0 - theta;
        const int32_t type = EditedGradient().type;
        // The half turn puts the start of a linear gradient on the side away from the pointer:
        // pointing right gives 90 + 180 = 270, and SetUpPreviewUnit then places the start left of
        // the centre. The angle may pass 360 and is not reduced.
        if (type != Gradient::kCircle && type != Gradient::kSquare) angle += 180.0;
        previewAngle = angle;
        RefreshPreview(false);
        return true;
    }
    // The offset runs against the pointer, so the backdrop follows the hand: moving 10 pixels to
    // the right lowers the offset by 10 and shows the part further left. The offset has changed,
    // so the crop must be made anew.
    backdropOffsetX = downOffsetX + (downPoint.x - p.x);
    backdropOffsetY = downOffsetY + (downPoint.y - p.y);
    RefreshPreview(true);
    return true;
}

bool DravGradientEditor::OnMouseUp(qvEvent&) {
    // The capture is released only if OnMouseDown took it; a button released after a press outside
    // the preview has none to give back.
    if (dragging) ReleaseMouse();
    dragging = false;
    return true;
}

bool DravGradientEditor::OnDoubleClick(qvEvent& event) {
    if (InPreview(event.position)) {
        // At 180 degrees the linear start lies at the full preview height, as worked out in
        // SetUpPreviewUnit; the other types go back to 0.
        previewAngle = EditedGradient().type == Gradient::kLinear ? 180.0 : 0.0;
        previewSize = 100.0;
        backdropOffsetX = (sourceImage->GetWidth() - kPreviewWidth) / 2;
        backdropOffsetY = (sourceImage->GetHeight() - kPreviewHeight) / 2;
        RefreshPreview(true);
    }
    // Ends a drag that the press may have begun, so the capture is not kept.
    return OnMouseUp(event);
}

// ---- Undo -------------------------------------------------------------------------------------

void DravGradientEditor::PushUndo() {
    // Call this before the change, since it stores the gradient as it is now. The position names
    // the slot the next Undo takes, and -1 means there is nothing to undo.
    std::vector<Gradient>& list = history->snapshots;
    // Drops whatever Redo could still have reached: a new edit after an Undo starts a new line of
    // history. At position -1 the list becomes empty.
    list.resize(size_t(history->position + 1));
    // At the limit the oldest snapshot goes, so the list never grows past kMaxUndo entries.
    if (int32_t(list.size()) >= kMaxUndo) {
        list.erase(list.begin());
        --history->position;
    }
    list.push_back(EditedGradient());
    history->position = int32_t(list.size()) - 1;
}

void DravGradientEditor::Undo() {
    if (history->position < 0 || history->position >= int32_t(history->snapshots.size())) return;
    // Undo and Redo swap the gradient with the slot instead of copying it, so one list serves both
    // ways. After the edits A to B to C the slots hold A and B. Undo shows B and leaves C in slot
    // 1; a second Undo shows A and leaves B in slot 0.
    Gradient current = EditedGradient();
    Gradient& snapshot = history->snapshots[size_t(history->position)];
    EditedGradient().Assign(snapshot);
    snapshot = current;
    --history->position;
    ShowGradient(false);
    ClearPresetSelection(true);
}

void DravGradientEditor::Redo() {
    // The slot after the position holds the state that the last Undo put away. Continuing the
    // example, with A on show and position -1, Redo takes B from slot 0, leaves A there and moves
    // the position to 0.
    const int32_t next = history->position + 1;
    if (next >= int32_t(history->snapshots.size())) return;
    Gradient current = EditedGradient();
    Gradient& snapshot = history->snapshots[size_t(next)];
    EditedGradient().Assign(snapshot);
    snapshot = current;
    history->position = next;
    ShowGradient(false);
    ClearPresetSelection(true);
}

// ---- Events ---------------------------------------------------------------------------------

void DravGradientEditor::TypeChosen(int32_t id) {
    // The snapshot comes first so that it still holds the old type.
    PushUndo();
    // Box and picture give the same type through the whole-number division: offsets 4 and 5 both
    // give 2.
    const int32_t type = (id - kFirstTypeId) / 2;
    for (int32_t k = 0; k < 6; ++k) {
        if (k == type)
            typeBoxes[size_t(k)]->Check();
        else
            typeBoxes[size_t(k)]->Uncheck();
    }
    EditedGradient().type = type;
    RefreshPreview(true);
    ClearPresetSelection(true);
}

void DravGradientEditor::BlendChosen(int32_t value) {
    // In the order of the menu values 1 to 3; ShowGradient maps the other way and must be kept in
    // step.
    static constexpr int32_t kModels[] = {Gradient::kInterpSpecialRGB, Gradient::kInterpColorWheel,
                                          Gradient::kInterpRGB};
    if (value < 1 || value > 3) return;
    PushUndo();
    ClearPresetSelection(true);
    EditedGradient().interpType = kModels[value - 1];
    // RGB blending uses the picker's model 0, the other two model 1, the same pairs as in
    // ShowGradient.
    picker->SetColorModel(value == 3 ? 0 : 1);
    ramp->SetGradient(&EditedGradient());
    RefreshPreview(true);
}

void DravGradientEditor::PickerChanged(int32_t value) {
    // Value 1 brings no colour to apply. It only takes the snapshot, so that a following run of
    // changes can be undone as one step.
    if (value == 1) {
        PushUndo();
        return;
    }
    Gradient& gradient = EditedGradient();
    if (gradient.FirstSelectedColorStop() >= 0) {
        // The picker's value goes to all selected stops of one kind. Colour stops take precedence;
        // opacity stops are changed only when no colour stop is selected.
        gradient.SetSelectedColorStopsColor(picker->GetColor());
    } else if (gradient.FirstSelectedOpacityStop() >= 0) {
        // Opacity is stored as a grey of 16 bits: 0.5 becomes 32767.5 and is rounded to 32768. The
        // clamp keeps the number inside uint16_t.
        const auto grey = uint16_t(std::lround(std::clamp(picker->GetOpacity(), 0.0, 1.0) * 65535.0));
        gradient.SetSelectedOpacityStopsColor(qvColor(grey, grey, grey, 0));
    }
    ramp->GradientChanged();
    ramp->Redraw();
    // The stops and the ramp follow every value, but the preview is rendered again only for value
    // 0.
    if (value == 0) RefreshPreview(false);
    ClearPresetSelection(true);
}

void DravGradientEditor::ShowPickerFromRamp() {
    const Gradient& gradient = EditedGradient();
    const bool colour = gradient.FirstSelectedColorStop() >= 0, opacity = gradient.FirstSelectedOpacityStop() >= 0;
    // The picker can show a single kind of stop. With both kinds selected, with neither, or
    // without a current stop on the ramp, both of its parts are switched off.
    if (colour && !opacity && ramp->HasCurrentColorStop()) {
        picker->SetActiveParts(true, false);
        picker->SetColor(ramp->CurrentColorStop().color, true, true);
    } else if (opacity && !colour && ramp->HasCurrentOpacityStop()) {
        picker->SetActiveParts(false, true);
        picker->SetOpacity(ramp->CurrentOpacityStop().color.RedChannel() / 65535.0);
    } else {
        picker->SetActiveParts(false, false);
        picker->Redraw();
    }
}

void DravGradientEditor::PickerStep() {
    PushUndo();
    Gradient& gradient = EditedGradient();
    const int32_t channel = picker->GetStepChannel();
    const double amount = picker->GetStepAmount();
    // Channels 1 to 6 belong to the colour stops and channel 7 to the opacity stops; a step for a
    // kind with no selected stop changes no stop.
    if (channel >= 1 && channel <= 6 && gradient.FirstSelectedColorStop() >= 0) {
        // The local is a copy of the ramp's current stop, handed over beside the selected stops
        // that are adjusted. GradientChanged must follow before ShowPickerFromRamp reads the
        // current stop from the ramp again.
        ColorStop current = ramp->CurrentColorStop();
        gradient.AdjustSelectedColorStops(channel, amount, &current);
        ramp->GradientChanged();
        ramp->Redraw();
        ShowPickerFromRamp();
        RefreshPreview(false);
    } else if (channel == 7 && gradient.FirstSelectedOpacityStop() >= 0) {
        ColorStop current = ramp->CurrentOpacityStop();
        gradient.AdjustSelectedOpacityStops(channel, amount, &current);
        ramp->GradientChanged();
        ramp->Redraw();
        ShowPickerFromRamp();
        RefreshPreview(false);
    }
    ClearPresetSelection(true);
}

void DravGradientEditor::RampChanged(int32_t value) {
    // The notice comes before the stops move, so one snapshot covers the whole drag.
    if (value == DravGradient::kNotifyDragStart) {
        PushUndo();
        return;
    }
    ShowPickerFromRamp();
    RefreshPreview(false);
    // Other notices, such as a mere change of the selected stop, leave the preset selected,
    // because the gradient itself is not reported as edited.
    if (value == DravGradient::kNotifyEdited) ClearPresetSelection(true);
}

bool DravGradientEditor::HandleEvent(qvEvent& event) {
    const int32_t id = event.id;
    // The swatches take up a whole range of ids and are sorted out before the switch.
    if (id >= kFirstSwatchId && id < kFirstSwatchId + kSwatchCount) {
        SwatchNotice(id, event.value);
        return true;
    }
    switch (id) {
        case kOkId:
            // RunGradientEditor reads this flag after the loop has ended; Cancel ends the loop
            // with the flag still false.
            accepted = true;
            QuitMessageLoop();
            break;
        case kCancelId: QuitMessageLoop(); break;
        case kBlendMenuId: BlendChosen(event.value); break;
        case kPickerId: PickerChanged(event.value); break;
        case kPickerStepId: PickerStep(); break;
        case kRampId: RampChanged(event.value); break;
        case kPresetMenuId:
            PresetCommand(event.value);
            presetMenu->Redraw();
            break;
        case kNameFieldId: RenamePreset(); break;
        case kScrollId: Scroll(event); break;
        case kHelpId:
            if (event.value == qvControl::kBeforeChangeValue) break;
            RunHelpDialog("Gradient Editor Help", 562, 587, 1100);
            SetKeyboardFocusTo(this);
            helpButton->Redraw();
            break;
        default:
            // Twelve ids, two for each of the six types.
            if (id >= kFirstTypeId && id < kFirstTypeId + 12) TypeChosen(id);
            break;
    }
    return true;
}

bool DravGradientEditor::OnKeyDown(qvEvent& event) {
    const int32_t key = event.keyCode;
    auto is = [key](char letter) { return key == letter || key == letter - 'A' + 'a'; };
    qvRect rampFrame;
    ramp->GetFrame(rampFrame);
    // A step is a fraction of the ramp's length. With the 529 pixel frame given in the constructor
    // it is 1 / (529 - 24) = 1/505, and the lower bound of 1 prevents a division by zero for a
    // very narrow ramp.
    const double step = 1.0 / std::max(1, rampFrame.GetWidth() - 24);
    if (event.control && is('Z')) {
        Undo();
        SetKeyboardFocusTo(this);
    } else if (event.control && is('Y')) {
        Redo();
        SetKeyboardFocusTo(this);
    } else if (key == 9) {
        if (event.shift)
            ramp->SelectPreviousStop();
        else
            ramp->SelectNextStop();
    } else if (event.control && is('F')) {
        PushUndo();
        ramp->FlipStops();
    } else if (event.control && is('A')) {
        PushUndo();
        ramp->SelectAllStops();
    } else if (key == 8 || key == 1046) {
        ramp->DeleteSelectedStops();
    } else if (key == 1037 || key == 1038) {
        ramp->NudgeSelectedLeft(step, event.shift);
    } else if (key == 1039 || key == 1040) {
        ramp->NudgeSelectedRight(step, event.shift);
    }
    return true;
}

// ---- Presets ----------------------------------------------------------------------------------

std::vector<std::string> DravGradientEditor::PresetNames() const {
    std::vector<std::string> names;
    for (const auto& preset : presets) names.emplace_back(preset->GetName());
    return names;
}

int32_t DravGradientEditor::FindPreset(const char* name) const {
    // The comparison is exact, upper and lower case included. The answer is the index in the list,
    // or -1.
    for (size_t i = 0; i < presets.size(); ++i)
        if (std::strcmp(presets[i]->GetName(), name) == 0) return int32_t(i);
    return -1;
}

void DravGradientEditor::LoadPresets() {
    presets.clear();
    std::vector<std::string> names;
    manager->ListGradientFiles(folder.c_str(), names);
    for (const std::string& name : names) {
        // The name on the list names the file and becomes the preset's name. A file that does not
        // load is left out, and the others keep the order the manager gave.
        auto preset = std::make_unique<DravPresetStyle>(name.c_str(), std::make_unique<Gradient>());
        if (manager->LoadGradientFile(folder.c_str(), name.c_str(), *preset) == 0) presets.push_back(std::move(preset));
    }
}

int DravGradientEditor::SavePresetAndIndex(const char* name, DravPresetStyle* preset) {
    // The index is built from the list as it stands, so a new or renamed preset must already be in
    // it, under its final name, before this is called. The plain pointers are needed only for the
    // call.
    std::vector<DravPresetStyle*> list;
    for (const auto& entry : presets) list.push_back(entry.get());
    return manager->SaveGradientFile(folder.c_str(), name, preset, true, &list);
}

// For changes to the set or the order of the presets in which no gradient has to be written.
void DravGradientEditor::WritePresetIndex() { SavePresetAndIndex("", nullptr); }

void DravGradientEditor::ShowSelectionInField() {
    if (selectedPreset < 0 || selectedPreset >= int32_t(presets.size())) {
        nameField->SetText("");
        nameField->Disable();
        return;
    }
    nameField->Enable();
    nameField->SetText(presets[size_t(selectedPreset)]->GetName());
}

void DravGradientEditor::FollowSelectedIndex() {
    // selectedPreset is the one source of the selection; the marks on the presets are derived from
    // it, and an index of -1 clears them all.
    for (size_t i = 0; i < presets.size(); ++i) presets[i]->SetSelected(int32_t(i) == selectedPreset);
}

void DravGradientEditor::UpdatePresetView(bool keepVisible, bool load) {
    // Rounds up, so a partly filled last row counts. With eight columns 17 presets need (17 + 7) /
    // 8 = 3 rows.
    const int32_t rows = (int32_t(presets.size()) + kSwatchColumns - 1) / kSwatchColumns;
    scrollBar->SetRange(0, std::max(0, rows - kVisibleRows));
    scrollBar->SetPageSize(kVisibleRows);
    FollowSelectedIndex();
    ShowSelectionInField();
    // Loading replaces the edited gradient without a snapshot. A caller acting on a choice of the
    // user calls PushUndo first, as SwatchNotice does.
    if (selectedPreset >= 0 && load) {
        EditedGradient().Assign(*static_cast<const Gradient*>(presets[size_t(selectedPreset)]->Data()));
        ShowGradient(true);
    }
    // Scrolls no further than needed: a row above the view becomes the first visible one, a row
    // below it the last.
    if (keepVisible && selectedPreset >= 0) {
        const int32_t row = selectedPreset / kSwatchColumns;
        if (row < scrollRow) scrollRow = row;
        if (row >= scrollRow + kVisibleRows) scrollRow = row - (kVisibleRows - 1);
    }
    // The list may have become shorter, so the row is limited again even when nothing was asked to
    // stay visible.
    scrollRow = std::clamp(scrollRow, 0, std::max(0, rows - kVisibleRows));
    scrollBar->SetPosition(scrollRow);
    RefreshSwatches();
    scrollBar->Redraw();
}

void DravGradientEditor::RefreshSwatches() {
    // The swatches hold plain pointers to presets owned by the list. After a preset is erased this
    // must run before the swatches are used again. Places past the end of the list get null and
    // show no preset.
    for (int32_t k = 0; k < kSwatchCount; ++k) {
        const size_t index = size_t(scrollRow * kSwatchColumns + k);
        swatches[size_t(k)]->SetPreset(index < presets.size() ? presets[index].get() : nullptr, false);
        swatches[size_t(k)]->RedrawUnlessHidden();
    }
}

void DravGradientEditor::ClearPresetSelection(bool emptyField) {
    selectedPreset = -1;
    for (size_t i = 0; i < presets.size(); ++i) {
        // Goes by the marks and not by the index, which is already -1 here, and redraws only the
        // swatches whose preset lost its mark.
        if (!presets[i]->IsSelected()) continue;
        presets[i]->SetSelected(false);
        for (const auto& swatch : swatches)
            if (swatch->GetPreset() == presets[i].get()) swatch->RedrawUnlessHidden();
    }
    if (emptyField) {
        nameField->SetText("");
        nameField->Disable();
    }
}

// MakeUniquePresetName: the base is the name without its trailing digits ("Gradient"
// for an empty name or one of digits only) ending in a blank, "." or "_" (a blank is added
// otherwise); the number is one more than the largest number that ends a preset name
// beginning with the base. The base is cut so that base and number stay one usable name,
// and numbers of more than nine digits are not read (they cannot overflow).
std::string DravGradientEditor::MakeUniquePresetName(const char* name, const std::vector<std::string>& existing) {
    // With "Fire 2" and "Fire 7" in the list, the name "Fire 2" gives the base "Fire " and the
    // result "Fire 8". A name without a number, such as "Fire", gets the same base and the same
    // result.
    std::string base = name != nullptr ? name : "";
    if (base.empty()) base = "Gradient";
    while (!base.empty() && std::isdigit(static_cast<unsigned char>(base.back()))) base.pop_back();
    if (base.empty()) {
        base = "Gradient ";
    } else if (base.back() != ' ' && base.back() != '.' && base.back() != '_') {
        base += ' ';
    }
    constexpr size_t kNumberRoom = 10;
    if (base.size() > DravGradientManager::kMaxRecordNameChars - kNumberRoom)
        base.resize(DravGradientManager::kMaxRecordNameChars - kNumberRoom);
    int64_t largest = 0;
    for (const std::string& entry : existing) {
        // An entry counts only if something follows the base. The digits need not come directly
        // after it: "Fire old 9" counts as 9 for the base "Fire ", which can only make the new
        // number larger.
        if (entry.size() <= base.size() || entry.compare(0, base.size(), base) != 0) continue;
        size_t digits = 0;
        while (digits < entry.size() && std::isdigit(static_cast<unsigned char>(entry[entry.size() - 1 - digits])))
            ++digits;
        // Nine digits at most mean that the largest result is 999999999 + 1, which has ten digits
        // and so just fills kNumberRoom.
        if (digits == 0 || digits > 9) continue;
        largest = std::max<int64_t>(largest, std::stoll(entry.substr(entry.size() - digits)));
    }
    return base + std::to_string(largest + 1);
}

std::string DravGradientEditor::UniqueName(const char* name) const { return MakeUniquePresetName(name, PresetNames()); }

// The thumbnail's picture arguments by gradient type: angle and scale.
namespace {
struct ThumbnailShape {
    double angle;
    double scale;
};
}  // namespace
// Entry k belongs to gradient type k; NewPreset checks the type against this range before it reads
// the table.
static constexpr ThumbnailShape kThumbnailShapes[6] = {{45, 1}, {0, 1}, {0, 0.5}, {0, 0.6}, {0, 0.52}, {0, 0.9}};

std::unique_ptr<DravPresetStyle> DravGradientEditor::NewPreset(const char* name, const Gradient& gradient) const {
    // A type outside the table has no shape for its thumbnail, so no preset is made. Callers must
    // test for null before they insert the result.
    if (gradient.type < 0 || gradient.type > 5) return nullptr;
    auto copy = std::make_unique<Gradient>(gradient);
    const ThumbnailShape& shape = kThumbnailShapes[gradient.type];
    // The thumbnail is rendered while the copy is still held here; the next statement moves the
    // copy into the preset.
    auto thumbnail = RenderGradientPicture(*copy, 50, 50, gradient.type, shape.angle, shape.scale, true, false, true,
                                           false, 4);
    auto preset = std::make_unique<DravPresetStyle>(name, std::move(copy));
    preset->SetThumbnail(std::move(thumbnail));
    return preset;
}

// The file of a preset of the folder; false when it cannot be removed (a missing file is
// not a failure).
static bool DeletePresetFile(const std::string& folder, const char* name) {
    PathString path;
    const std::string file = std::string(name) + DravGradientManager::kGradientExtension;
    // The name is checked before a path is built from it, so a name that cannot serve as a file
    // name never reaches the removal.
    if (!IsUsableRecordName(name) || !BuildLibraryPath(folder.c_str(), nullptr, file.c_str(), path)) return false;
    std::error_code error;
    std::filesystem::remove(path.CStr(), error);
    // The removal of a missing file reports no error, so the success test is that the file is gone
    // afterwards.
    return !error && !std::filesystem::exists(path.CStr(), error);
}

static void ShowUnusableName(const char* name) {
    char message[512];
    std::snprintf(message, sizeof message, kUnusableNameMessage, name);
    ShowAttentionMessage(message);
}

void DravGradientEditor::SavePreset() {
    char text[256];
    std::snprintf(text, sizeof text, "%s", nameField->GetText().c_str());
    // An empty name field leads to a suggestion made from the name remembered when a preset was
    // last loaded.
    if (text[0] == '\0') std::snprintf(text, sizeof text, "%s", UniqueName(rememberedName.c_str()).c_str());
    int32_t index = -1;
    // Repeats until there is a usable name that is new or whose preset may be replaced. Cancelling
    // the prompt leaves before the list or the folder is touched.
    while (true) {
        if (!AskForText(this, "Preset Name", "Enter Preset Name:", -1, text, text)) return;
        if (!IsUsableRecordName(text)) {
            ShowUnusableName(text);
            continue;
        }
        const int32_t existing = FindPreset(text);
        if (existing < 0) {
            index = int32_t(presets.size());
            break;
        }
        char question[512];
        std::snprintf(question, sizeof question,
                      "\rThe preset named '%s' already exists. Do you want to replace it?", text);
        if (ShowAlert(this, question, "Yes", "No", nullptr, 0, "Replace Preset") != 1) {
            // After a "No" the prompt returns with a free name based on the refused one, for
            // example "Fire 3" for "Fire 2".
            std::snprintf(text, sizeof text, "%s", UniqueName(text).c_str());
            continue;
        }
        if (!DeletePresetFile(folder, text)) ShowAttentionMessage(kDeleteFailedMessage);
        presets.erase(presets.begin() + existing);
        WritePresetIndex();
        // The replacement takes the place of the old preset, so the order of the list stays; a new
        // name goes to the end.
        index = existing;
        break;
    }
    auto preset = NewPreset(text, EditedGradient());
    if (preset == nullptr) return;
    // The pointer is taken before the move. The preset stays at the same address when the list
    // takes ownership, so it remains valid for saving.
    DravPresetStyle* added = preset.get();
    presets.insert(presets.begin() + index, std::move(preset));
    selectedPreset = index;
    SavePresetAndIndex(text, added);
    // The preset was made from the gradient on show, so nothing has to be loaded; the view only
    // scrolls to it.
    UpdatePresetView(true, false);
    // Comes back through HandleEvent as case 2 of SwatchNotice, which sets the marks, the name
    // field and the swatches once more.
    PostNotify(kFirstSwatchId, 2, qvEvent::kCommand);
}

void DravGradientEditor::DuplicatePreset() {
    if (selectedPreset < 0) {
        ShowAttentionMessage(kSelectFirstMessage);
        return;
    }
    nameField->Enable();
    const std::string name = UniqueName(nameField->GetText().c_str());
    // The copy is made from the stored preset and not from the gradient being edited, so unsaved
    // changes do not enter the duplicate.
    auto preset = NewPreset(name.c_str(), *static_cast<const Gradient*>(presets[size_t(selectedPreset)]->Data()));
    if (preset == nullptr) return;
    DravPresetStyle* added = preset.get();
    // The duplicate goes directly behind its original and becomes the selected preset.
    selectedPreset += 1;
    presets.insert(presets.begin() + selectedPreset, std::move(preset));
    SavePresetAndIndex(name.c_str(), added);
    UpdatePresetView(true, false);
    PostNotify(kFirstSwatchId, 2, qvEvent::kCommand);
}

void DravGradientEditor::DeletePreset() {
    if (selectedPreset < 0) {
        ShowAttentionMessage(kSelectFirstMessage);
        return;
    }
    // The pointer belongs to the preset, so it may be used only until the erase below.
    const char* name = presets[size_t(selectedPreset)]->GetName();
    char question[512];
    std::snprintf(question, sizeof question, "\rDelete '%s'?\r\rThis cannot be undone.", name);
    if (ShowAlert(this, question, "Yes", "No", nullptr, 0, "Delete Preset") != 1) return;
    // The file goes first. If it cannot be removed the preset stays in the list, and list and
    // folder still agree.
    if (!DeletePresetFile(folder, name)) {
        ShowAttentionMessage(kDeleteFailedMessage);
        return;
    }
    presets.erase(presets.begin() + selectedPreset);
    selectedPreset = -1;
    WritePresetIndex();
    // Nothing is selected any more, so the load flag has no effect and the gradient on show stays
    // as it is.
    UpdatePresetView(false, true);
}

void DravGradientEditor::PresetCommand(int32_t value) {
    switch (value) {
        case 1: SavePreset(); break;
        case 2: DuplicatePreset(); break;
        case 3: DeletePreset(); break;
        case 4: {
            // One white colour stop and one opaque opacity stop; type and blend stay.
            Gradient& gradient = EditedGradient();
            const int32_t type = gradient.type, interp = gradient.interpType;
            gradient.SetSolidWhite();
            // The old type and blend were saved above because they are written back after the
            // reset.
            gradient.type = type, gradient.interpType = interp;
            ramp->SetGradient(&gradient);
            RefreshPreview(true);
            break;
        }
        default: break;
    }
}

void DravGradientEditor::RenamePreset() {
    const std::string text = nameField->GetText();
    if (selectedPreset < 0) {
        // With nothing selected, an empty field is the normal state and needs no message.
        if (text.empty()) return;
        ShowAttentionMessage(kSelectFirstMessage);
        nameField->SetText("");
        nameField->Disable();
        SetKeyboardFocusTo(this);
        return;
    }
    DravPresetStyle& preset = *presets[size_t(selectedPreset)];
    const std::string oldName = preset.GetName();
    // An empty name, a leading blank or the unchanged name ends the rename without a message and
    // without touching the file.
    if (text.empty() || text[0] == ' ' || text == oldName) return;
    if (!IsUsableRecordName(text.c_str())) {
        ShowUnusableName(text.c_str());
        nameField->SetText(oldName.c_str());
        return;
    }
    if (FindPreset(text.c_str()) >= 0) {
        char message[512];
        std::snprintf(message, sizeof message, "\rThe name '%s' already exists.\r\rPlease choose another one.",
                      text.c_str());
        ShowAttentionMessage(message);
        nameField->SetText(oldName.c_str());
        return;
    }
    // The list follows the folder: a file that cannot be moved keeps its preset's old name,
    // or the old file would come back as a second preset at the next opening.
    PathString from, to;
    const std::string ext = DravGradientManager::kGradientExtension;
    const bool paths = BuildLibraryPath(folder.c_str(), nullptr, (oldName + ext).c_str(), from) &&
                       BuildLibraryPath(folder.c_str(), nullptr, (text + ext).c_str(), to);
    if (!paths || MovePath(from.CStr(), to) != 0) {
        ShowAttentionMessage(kRenameFailedMessage);
        nameField->SetText(oldName.c_str());
        return;
    }
    // The name changes only after the file has moved, and the index is written after that, so it
    // lists the new name.
    preset.SetName(text.c_str());
    SavePresetAndIndex(text.c_str(), &preset);
}

void DravGradientEditor::Scroll(const qvEvent& event) {
    // Negative values carry no scroll request and are ignored.
    if (event.value < 0) return;
    switch (event.kind) {
        case qvEvent::kScrollLineDown: scrollRow += 1; break;
        case qvEvent::kScrollLineUp: scrollRow -= 1; break;
        case qvEvent::kScrollPageDown: scrollRow += kVisibleRows; break;
        case qvEvent::kScrollPageUp: scrollRow -= kVisibleRows; break;
        // The thumb reports the row itself, while the other kinds are relative steps; all of them
        // are limited to the existing rows below.
        case qvEvent::kScrollThumb: scrollRow = event.value; break;
        default: break;
    }
    const int32_t rows = (int32_t(presets.size()) + kSwatchColumns - 1) / kSwatchColumns;
    scrollRow = std::clamp(scrollRow, 0, std::max(0, rows - kVisibleRows));
    RefreshSwatches();
}

void DravGradientEditor::SwatchNotice(int32_t id, int32_t value) {
    switch (value) {
        case 0: {
            // Turns the swatch into a list index. With eight columns, the swatch at offset 3 and
            // two rows scrolled away stands for 2 * 8 + 3 = 19; a swatch past the end of the list
            // clears the selection.
            const int32_t index = scrollRow * kSwatchColumns + id - kFirstSwatchId;
            selectedPreset = index < int32_t(presets.size()) ? index : -1;
            FollowSelectedIndex();
            ShowSelectionInField();
            RefreshSwatches();
            break;
        }
        case 1:
            // Value 0 only selects; this one loads the selected preset into the editor. It does
            // not look at the id but relies on selectedPreset, which value 0 or DropPreset has set
            // before. The snapshot makes the load undoable.
            PushUndo();
            rememberedName = selectedPreset >= 1 ? presets[size_t(selectedPreset)]->GetName() : "";
            UpdatePresetView(false, true);
            break;
        case 2:
            FollowSelectedIndex();
            ShowSelectionInField();
            RefreshSwatches();
            break;
        default: break;
    }
}

bool DravGradientEditor::DropPreset(DravSwatchControl& source, DravSwatchControl* target) {
    // Both ends must be swatches of drag kind 6, and a preset dropped on itself changes nothing.
    if (source.GetDragKind() != 6 || (target != nullptr && target->GetDragKind() != 6)) return false;
    DravPresetStyle* dragged = source.GetPreset();
    if (target != nullptr && target->GetPreset() == dragged) return false;
    auto indexOf = [this](const DravPresetStyle* preset) {
        for (size_t i = 0; i < presets.size(); ++i)
            if (presets[i].get() == preset) return int32_t(i);
        return -1;
    };
    const int32_t from = indexOf(dragged);
    if (target == nullptr) {
        if (from < 0) return false;
        // Dropped on no swatch, the preset is not moved but selected, and the posted value 1 makes
        // SwatchNotice load it.
        selectedPreset = from;
        PostNotify(source.GetId(), 1, qvEvent::kCommand);
    } else {
        if (from < 0) return false;
        // Ownership is taken out before the erase, so the preset keeps its address and the
        // swatches' pointers to it stay valid.
        std::unique_ptr<DravPresetStyle> moving = std::move(presets[size_t(from)]);
        presets.erase(presets.begin() + from);
        if (target->GetPreset() != nullptr) {
            // The target is looked up after the erase, when the indexes have shifted, and the
            // preset lands in front of it. In A B C D, A dropped on C leaves B C D, finds C at 1
            // and gives B A C D. An empty swatch means the end of the list.
            const int32_t at = indexOf(target->GetPreset());
            presets.insert(presets.begin() + at, std::move(moving));
            selectedPreset = at;
        } else {
            presets.push_back(std::move(moving));
            selectedPreset = int32_t(presets.size()) - 1;
        }
        RefreshSwatches();
    }
    FollowSelectedIndex();
    RefreshSwatches();
    // The new order is written at once, whether or not the editor is later closed with OK.
    WritePresetIndex();
    return true;
}

// ---- Running the editor -----------------------------------------------------------------------

using Scripts = dialogs::detail::DialogScripts<DravGradientEditor>;

void QueueGradientEditorScript(GradientEditorScript script) { Scripts::Queue(std::move(script)); }
void ClearGradientEditorScripts() { Scripts::Clear(); }

// An editor the script left open is cancelled, as a person pressing Cancel would.
static void CancelLeftOpen(DravGradientEditor& editor) {
    // Takes the same way through HandleEvent as the button: the loop ends and accepted stays
    // false.
    editor.PostNotify(DravGradientEditor::kCancelId, 0, qvEvent::kCommand);
}

// What the editor keeps from one opening to the next (beside the shader's own history).
namespace {
struct GradientEditorMemory {
    // The value -10000 means that no position has been remembered yet; RunGradientEditor then uses
    // 100, 60.
    int32_t left = -10000, top = -10000;
    int32_t scrollRow = 0;
    bool hasColorStop = false, hasOpacityStop = false;
    ColorStop colorStop, opacityStop;
};
}  // namespace

bool RunGradientEditor(ShaderGradient& shader, qvWindow* owner, bool fromSwatch) {
    static GradientEditorMemory memory;
    if (!Scripts::HasWaiting() && GetWindowPresenter() == nullptr) return false;  // nobody is there to work it
    constexpr int32_t kWidth = 544, kHeight = 687;
    int32_t left = memory.left, top = memory.top;
    if (left <= -10000 || top <= -10000) left = 100, top = 60;
    // The constructor copies the unit, so the shader keeps its own gradient while the editor is
    // open.
    DravGradientEditor editor(qvRect(0, 0, kWidth, kHeight), "Gradient Editor", left, top, shader.GetGradientUnit(),
                              "Tolbrane Gradients", fromSwatch, memory.scrollRow);
    // The undo list belongs to the shader, so its steps outlast this editor object. It must be set
    // before the window takes events, because PushUndo uses it without a check.
    editor.SetHistory(&shader.EditHistory());
    editor.Ramp().SetCurrentStops(memory.hasColorStop, memory.colorStop, memory.hasOpacityStop, memory.opacityStop);
    // It opens over the middle of the window that asks, as every dialog of the window does.
    CentreDialogOverOwner(editor, owner != nullptr ? owner->GetTopWindow() : nullptr);
    editor.Show();
    // The script has to be armed before the loop starts, since RunLoop returns only when the
    // editor has been closed.
    Scripts::Arm(editor, 0x7E8, CancelLeftOpen);
    Scripts::RunLoop(editor);
    // Scroll row, current stops and position are kept after Cancel as well, so they are read
    // before the test of Accepted, and while the editor still exists.
    memory.scrollRow = editor.ScrollRow();
    memory.hasColorStop = editor.Ramp().HasCurrentColorStop();
    memory.hasOpacityStop = editor.Ramp().HasCurrentOpacityStop();
    memory.colorStop = editor.Ramp().CurrentColorStop();
    memory.opacityStop = editor.Ramp().CurrentOpacityStop();
    editor.GetScreenPosition(memory.left, memory.top);
    editor.Hide();
    // After Cancel the shader's unit is untouched, and false tells the caller that there is
    // nothing to apply.
    if (!editor.Accepted()) return false;
    shader.GetGradientUnit().Assign(editor.EditedUnit());
    return true;
}
