/*
 * Lets a person type translation, rotation and scale as numbers, for two or three axes. The edit
 * fields hold the values as text: SetTransform fills them, GetTransform parses them back, and both
 * convert between stored fractions and shown percentages. HandleEvent carries out resets and
 * linked scaling and, when there is an owner window, posts it a notification so that it can fetch
 * the new values. RunNumericTransformDialog instead runs the dialog modally without an owner and
 * copies the result out after OK.
 */
#include "ui/dialogs/DravTransformDialog.h"

#include "ui/dialogs/internal/DialogKeys.h"
#include "ui/dialogs/internal/DialogScripts.h"

#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvDivider.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"
#include "foundation/Point3.h"

#include "platform/UIServices.h"
#include "platform/win/WindowPresentation.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// One state for the whole process, so the link setting outlives each dialog and the next one opens
// with it. SetLinkPressed changes only this value; the button of a dialog already open keeps its
// look.
static bool linkPressed = true;

bool DravTransformDialog::LinkPressed() { return linkPressed; }
void DravTransformDialog::SetLinkPressed(bool pressed) { linkPressed = pressed; }

// Without the third axis the groups are X and Y translation, one unlabelled rotation about Z, and
// X and Y scale. The other fields are never created, and the lookups below return null for them.
// Percent mode changes the caption headings and the translation factors.
DravTransformDialog::DravTransformDialog(const qvRect& frame, const char* title, bool withThirdAxis, bool checkBoxes,
                                         qvWindow* ownerWindow, int32_t notifyId, bool percent)
    : qvTabbedWindow(frame, nullptr, title, false, true),
      percentMode(percent),
      thirdAxis(withThirdAxis),
      owner(ownerWindow),
      ownerId(notifyId) {
    Create();
    SetBackgroundColor(qvColor(1), true);
    const int32_t w = frame.GetWidth(), h = frame.GetHeight();
    // At a width of 300 this is 77.5 cut to 77, so the fields are 50 wide and the columns start at
    // 10, 99 and 188.
    const int32_t column = int32_t(w / 3.0 - 22.5);
    const int32_t fieldWidth = column - 27;
    // One entry describes one group of fields. `value` is what its fields start with: 0 for
    // translation and rotation, but 100 for scale, which is shown in percent.
    struct Column {
        int32_t boxId;
        const char* heading;
        const char* percentHeading;
        std::vector<std::pair<int32_t, const char*>> fieldIds;
        double value, step, shiftStep;
        int32_t resetId;
    };
    const std::vector<Column> columns = {
        {kTranslateBoxId, "Translate", "Translate %",
         thirdAxis ? std::vector<std::pair<int32_t, const char*>>{{kTranslateXId, "X:"}, {kTranslateYId, "Y:"},
                                                                   {kTranslateZId, "Z:"}}
                   : std::vector<std::pair<int32_t, const char*>>{{kTranslateXId, "X:"}, {kTranslateYId, "Y:"}},
         0.0, 1.0, 10.0, kTranslateResetId},
        {kRotateBoxId, "Rotate", "Rotate",
         thirdAxis ? std::vector<std::pair<int32_t, const char*>>{{kRotateXId, "X:"}, {kRotateYId, "Y:"},
                                                                   {kRotateZId, "Z:"}}
                   : std::vector<std::pair<int32_t, const char*>>{{kRotateZId, ""}},
         0.0, 1.0, 15.0, kRotateResetId},
        {kScaleBoxId, "Scale", "Scale %",
         thirdAxis ? std::vector<std::pair<int32_t, const char*>>{{kScaleXId, "X:"}, {kScaleYId, "Y:"}, {kScaleZId, "Z:"}}
                   : std::vector<std::pair<int32_t, const char*>>{{kScaleXId, "X:"}, {kScaleYId, "Y:"}},
         100.0, 1.0, 10.0, kScaleResetId},
    };
    int32_t x = 10;
    for (size_t k = 0; k < columns.size(); ++k) {
        const Column& c = columns[k];
        if (checkBoxes) {
            auto box = std::make_unique<qvCheckbox>(qvRect(x, 22, x + column, 38), this, c.heading, c.boxId);
            box->Check();
            controls.push_back(std::move(box));
        } else {
            const char* heading = percentMode ? c.percentHeading : c.heading;
            const int32_t headingWidth = c.boxId == kScaleBoxId ? 50 : column - 17;
            controls.push_back(std::make_unique<qvCaption>(qvRect(x + 17, 22, x + 17 + headingWidth, 38), this, heading));
        }
        // The Reset button follows the last field, so its height depends on their number: two
        // fields at 48 and 74 put it at 100, a single field puts it at 74.
        int32_t y = 48;
        for (const auto& [id, label] : c.fieldIds) {
            AddField(id, label, x, y, fieldWidth, c.value, c.step, c.shiftStep);
            y += 26;
        }
        controls.push_back(std::make_unique<qvButton>(qvRect(x + 12, y, x + 12 + 50, y + 16), this, "Reset", c.resetId));
        if (k + 1 < columns.size())
            controls.push_back(std::make_unique<qvFill>(qvRect(x + column + 5, 22, x + column + 6, y + 16), this,
                                                        qvColor(0x7878, 0x7878, 0x7878, qvColor::kModelRGB), false));
        x += column + 12;
    }
    // After the loop x lies one column step beyond the Scale column, so the subtraction leads back
    // into it: at a width of 300, 277 - 77 + 45 = 245, which is 57 pixels right of that column's
    // edge.
    auto linkButton = std::make_unique<qvPictureButton>(qvRect(x - column + 45, 22, x - column + 56, 37), this, kLinkId);
    linkButton->SetNormalPicture(1651);
    linkButton->SetPressedPicture(1650);
    if (linkPressed) linkButton->Press();
    // The plain pointer is taken before ownership moves into `controls`; it stays valid as long as
    // that vector keeps the button.
    link = linkButton.get();
    controls.push_back(std::move(linkButton));
    controls.push_back(std::make_unique<qvButton>(qvRect(w - 140, h - 26, w - 80, h - 10), this, "Cancel", kCancelId));
    controls.push_back(std::make_unique<qvButton>(qvRect(w - 70, h - 26, w - 10, h - 10), this, "OK", kOkId));
    // Apply and Auto Apply exist only when there is an owner to notify, and Auto Apply starts
    // checked.
    if (owner != nullptr) {
        controls.push_back(std::make_unique<qvButton>(qvRect(w - 210, h - 26, w - 150, h - 10), this, "Apply", kApplyId));
        auto autoApply = std::make_unique<qvCheckbox>(qvRect(w - 290, h - 28, w - 220, h - 12), this, "Auto Apply",
                                                      kAutoApplyId);
        autoApply->Check();
        controls.push_back(std::move(autoApply));
    }
    // The constructor shows the window itself, which is why RunNumericTransformDialog has no Show
    // call.
    Show();
    GetUIServices().SetCursor(-1);
}

DravTransformDialog::~DravTransformDialog() = default;

// Fields join the tab order in the order of these calls. The returned reference survives later
// additions, because the vector moves its pointers and not the fields.
qvCapEd& DravTransformDialog::AddField(int32_t id, const char* label, int32_t x, int32_t y, int32_t width,
                                       double value, double step, double shiftStep) {
    fields.push_back(std::make_unique<qvCapEd>(this, id, label, false, x, y, 12, value, step, shiftStep, width, false));
    AddToTabOrder(fields.back().get());
    return *fields.back();
}

// Null is an ordinary answer here, for example for kTranslateZId in a two-axis dialog, and callers
// have to expect it.
qvCapEd* DravTransformDialog::Field(int32_t id) const {
    for (const auto& field : fields)
        if (field->GetId() == id) return field.get();
    return nullptr;
}

// `controls` mixes captions, buttons, dividers and boxes, so a matching id must also pass the type
// test. In a dialog built without check boxes the group ids find nothing.
qvCheckbox* DravTransformDialog::Box(int32_t id) const {
    for (const auto& control : controls)
        if (control->GetId() == id)
            if (auto* box = dynamic_cast<qvCheckbox*>(control.get())) return box;
    return nullptr;
}

// `missing` stands in only for a field that does not exist. Text that is not a number parses as 0,
// so an emptied scale field means a scale of 0 and not 100 percent.
double DravTransformDialog::FieldValue(int32_t id, double missing) const {
    const qvCapEd* field = Field(id);
    if (field == nullptr || field->GetField() == nullptr) return missing;
    return std::atof(field->GetField()->GetText().c_str());
}

void DravTransformDialog::SetFieldValue(int32_t id, double value) {
    qvCapEd* field = Field(id);
    if (field == nullptr || field->GetField() == nullptr) return;
    char text[64];
    // This format keeps six significant digits: 1234.5678 is shown as 1234.57, and that rounded
    // number is what GetTransform reads back.
    std::snprintf(text, sizeof text, "%g", value);
    field->GetField()->SetText(text);
}

void DravTransformDialog::SetTransform(NodeTransform& transform, bool translateOn, bool rotateOn, bool scaleOn) {
    const Point3 t = transform.GetTranslate(), r = transform.GetRotate(), s = transform.GetScale();
    // Percent mode shows translation as a negated percentage, 0.25 as -25; GetTransform multiplies
    // by -0.01 to undo it, so the two factors must stay reciprocal.
    const double translateFactor = percentMode ? -100.0 : 1.0;
    SetFieldValue(kTranslateXId, t.x * translateFactor);
    SetFieldValue(kTranslateYId, t.y * translateFactor);
    SetFieldValue(kTranslateZId, t.z * translateFactor);
    SetFieldValue(kRotateZId, r.z);
    if (thirdAxis) SetFieldValue(kRotateXId, r.x), SetFieldValue(kRotateYId, r.y);
    SetFieldValue(kScaleXId, s.x * 100.0);
    SetFieldValue(kScaleYId, s.y * 100.0);
    SetFieldValue(kScaleZId, s.z * 100.0);
    // Linked scaling starts from these fractions, so they have to follow the fields whenever code
    // fills them.
    currentScale[0] = s.x, currentScale[1] = s.y, currentScale[2] = s.z;
    const std::pair<int32_t, bool> boxes[] = {{kTranslateBoxId, translateOn}, {kRotateBoxId, rotateOn}, {kScaleBoxId, scaleOn}};
    for (const auto& [id, on] : boxes) {
        if (qvCheckbox* box = Box(id)) on ? box->Check() : box->Uncheck();
    }
    // The focus goes to the first group that is switched on, in the order translate, rotate,
    // scale. A two-axis dialog has only the Z field for rotation, and with all groups off the
    // focus stays where it is.
    const int32_t first = translateOn ? kTranslateXId : rotateOn ? (thirdAxis ? kRotateXId : kRotateZId) : kScaleXId;
    if ((translateOn || rotateOn || scaleOn) && Field(first) != nullptr) SetKeyboardFocusTo(Field(first)->GetField());
}

// Axes without a field come back neutral: 0 for translation and rotation, 1 for scale. A Z
// translation given to a two-axis dialog is therefore not returned. The values of a group that is
// switched off are still filled in, so the caller must look at the three flags.
NodeTransform DravTransformDialog::GetTransform(bool& outTranslateOn, bool& outRotateOn, bool& outScaleOn,
                                                bool invertScale) const {
    NodeTransform out("trs", "xyz");
    const double translateFactor = percentMode ? -0.01 : 1.0;
    out.SetTranslate(Point3{FieldValue(kTranslateXId, 0.0) * translateFactor, FieldValue(kTranslateYId, 0.0) * translateFactor,
                            FieldValue(kTranslateZId, 0.0) * translateFactor});
    out.SetRotate(Point3{FieldValue(kRotateXId, 0.0), FieldValue(kRotateYId, 0.0), FieldValue(kRotateZId, 0.0)});
    Point3 scale{FieldValue(kScaleXId, 100.0) * 0.01, FieldValue(kScaleYId, 100.0) * 0.01,
                 FieldValue(kScaleZId, 100.0) * 0.01};
    // Turns each factor into its reciprocal, so 50 percent, read as 0.5, is returned as 2.
    if (invertScale) {
        // A zero scale stays zero: it has no reciprocal.
        for (double* v : {&scale.x, &scale.y, &scale.z})
            if (*v != 0.0) *v = 1.0 / *v;
    }
    out.SetScale(scale);
    auto on = [this](int32_t id) {
        const qvCheckbox* box = Box(id);
        // A group without a check box counts as on, so a dialog built without boxes reports all
        // three groups as active.
        return box == nullptr || box->IsChecked();
    };
    outTranslateOn = on(kTranslateBoxId);
    outRotateOn = on(kRotateBoxId);
    outScaleOn = on(kScaleBoxId);
    return out;
}

bool DravTransformDialog::IsAutoApply() const {
    const qvCheckbox* box = Box(kAutoApplyId);
    // Without an owner the box was never created, and the answer is false.
    return box != nullptr && box->IsChecked();
}

void DravTransformDialog::SetAutoApply(bool on) {
    if (qvCheckbox* box = Box(kAutoApplyId)) on ? box->Check() : box->Uncheck();
}

// With the link pressed, the other axes follow in proportion. From a reference of 1 for X and 2
// for Y, typing 150 for X gives a ratio of 1.5 and sets Y to 300.
void DravTransformDialog::ScaleChanged(int32_t id, int32_t value) {
    const int32_t axis = id - kScaleXId;
    // A nonzero event value takes the scales from before this change as the new reference. Events
    // with zero keep the old one, so a run of them is measured from the same start and the ratios
    // do not multiply up.
    if (value != 0)
        for (int32_t k = 0; k < 3; ++k) referenceScale[k] = currentScale[k];
    const double fraction = FieldValue(id, 100.0) * 0.01;
    if (linkPressed) {
        const double reference = referenceScale[axis];
        // A reference of 0 allows no ratio, so 1 is used and the other axes are set to their own
        // reference values.
        const double ratio = reference == 0.0 || fraction == reference ? 1.0 : fraction / reference;
        for (int32_t other = kScaleXId; other <= kScaleZId; ++other) {
            if (other == id || Field(other) == nullptr) continue;
            SetFieldValue(other, ratio * referenceScale[other - kScaleXId] * 100.0);
        }
    }
    // Must come last, because the reference copy above needs the values from before the change. It
    // reads the fields back, so it holds the rounded numbers, and 1 for an axis without a field.
    for (int32_t k = 0; k < 3; ++k) currentScale[k] = FieldValue(kScaleXId + k, 100.0) * 0.01;
}

// OK, Cancel and Apply return from inside the switch. Everything else, including edits of
// translation and rotation that have no case of their own, reaches the Auto Apply test at the end.
bool DravTransformDialog::HandleEvent(qvEvent& event) {
    if (event.value == qvControl::kTabValue && qvTabbedWindow::HandleEvent(event)) return true;
    switch (event.id) {
        case kOkId:
            accepted = true;
            QuitMessageLoop();
            return true;
        case kCancelId: QuitMessageLoop(); return true;
        case kApplyId:
            SetKeyboardFocusTo(this);
            if (owner != nullptr) owner->PostNotify(ownerId, 0, qvEvent::kCommand);
            return true;
        case kTranslateResetId:
            // The list names all three axes in both layouts, since SetFieldValue ignores a field
            // that does not exist.
            for (int32_t id : {kTranslateXId, kTranslateYId, kTranslateZId}) SetFieldValue(id, 0.0);
            break;
        case kRotateResetId:
            for (int32_t id : {kRotateXId, kRotateYId, kRotateZId}) SetFieldValue(id, 0.0);
            break;
        case kScaleResetId:
            for (int32_t id : {kScaleXId, kScaleYId, kScaleZId}) SetFieldValue(id, 100.0);
            // Keeps the link's starting point in step with the fields. If Y were still remembered
            // as 2 and X as 1, typing 150 for X after a reset would set Y to 300 instead of 150.
            for (double& v : currentScale) v = 1.0;
            break;
        case kLinkId:
            linkPressed = !linkPressed;
            linkPressed ? link->Press() : link->Release();
            break;
        case kScaleXId:
        case kScaleYId:
        case kScaleZId: ScaleChanged(event.id, event.value); break;
        default: break;
    }
    // The notification is posted and carries no values; the owner has to ask for them with
    // GetTransform.
    if (IsAutoApply() && owner != nullptr) owner->PostNotify(ownerId, 0, qvEvent::kCommand);
    return true;
}

bool DravTransformDialog::OnKeyDown(qvEvent& event) { return dialogs::detail::PostOkOrCancelForKey(*this, event); }

// ---- Running the dialog for the vector editor ----------------------------------------------------

using Scripts = dialogs::detail::DialogScripts<DravTransformDialog>;

void QueueTransformDialogScript(TransformDialogScript script) { Scripts::Queue(std::move(script)); }
void ClearTransformDialogScripts() { Scripts::Clear(); }

static void CancelLeftOpen(DravTransformDialog& dialog) {
    dialog.PostNotify(DravTransformDialog::kCancelId, 0, qvEvent::kCommand);
}

// The caller's values and flags are written only after OK; on every other way out they keep what
// they held.
bool RunNumericTransformDialog(NodeTransform& values, bool& translateOn, bool& rotateOn, bool& scaleOn) {
    if (!Scripts::HasWaiting() && GetWindowPresenter() == nullptr) return false;  // nobody is there to work it
    // Remembers the window's place for the rest of the process. The starting value of -10000 means
    // no place is known yet, and the dialog then opens at 100, 60.
    static int32_t left = -10000, top = -10000;
    const int32_t x = left <= -10000 ? 100 : left, y = top <= -10000 ? 60 : top;
    DravTransformDialog dialog(qvRect(x, y, x + 300, y + 167), "Transform", false, true, nullptr, 0, false);
    dialog.SetTransform(values, translateOn, rotateOn, scaleOn);
    Scripts::Arm(dialog, 0x7F5, CancelLeftOpen);
    Scripts::RunLoop(dialog);
    // The position is stored after Cancel as well as after OK, because this runs before the answer
    // is tested.
    dialog.GetScreenPosition(left, top);
    dialog.Hide();
    if (!dialog.Accepted()) return false;
    values = dialog.GetTransform(translateOn, rotateOn, scaleOn, false);
    return true;
}
