/*
 * Lays out columns of numeric fields for a placement and keeps a `qvPlacement` in step with them.
 * A field's id is its column's first id plus the axis, so the id of an event tells `HandleEvent`
 * which number to rewrite. Values go in through `LoadTransform` and come back through
 * `HandleEvent`, which reads the changed field into `placement` before it tells the parent. Resets
 * and the lock button first send `kBeforeChangeValue`, while the old state still stands. The
 * proportion lock is a global shared by these controls, not a member.
 */
#include "toolkit/controls/qvTransform.h"

#include "toolkit/controls/ControlPaint.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvTwirlyPane.h"
#include "toolkit/qvEvent.h"

bool ProportionsLocked = true;

namespace {

constexpr int32_t kColumnStep = 77;
constexpr int32_t kFirstColumn = 16;
// The id blocks must not overlap, because `HandleEvent` sorts events by id range: position takes
// 13, 14 and 15 for its axes and 16 for its Reset, and the lock's 25 lies between rotation and
// scale.
constexpr int32_t kPivotIds = 5;
constexpr int32_t kPositionIds = 13;
constexpr int32_t kRotationIds = 21;
constexpr int32_t kScaleIds = 30;
constexpr int32_t kPivotReset = 8;
constexpr int32_t kPositionReset = 16;
constexpr int32_t kRotationReset = 24;
constexpr int32_t kScaleReset = 33;
constexpr int32_t kLabelGap = 8;
constexpr int32_t kFieldWidth = 48;

}  // namespace

qvTransform::qvTransform(const qvRect& frame, qvWindow* parent, int32_t id, bool withPivot, bool twoD)
    : qvControl(frame, parent, "", id), twoDimensional(twoD) {
    Create();
    // Rows start at y 20 and lie 23 apart, so two rows leave y 66 (20 + 2 * 23) free for the Reset
    // buttons; three rows push them down to 87.
    const int32_t resetY = twoDimensional ? 66 : 87;
    int32_t x = kFirstColumn;
    if (withPivot) {
        AddColumn(x, 23, "Pivot", nullptr, kPivotIds, true, 0.0, 10.0, 50.0);
        AddButton(x, resetY, kPivotReset, "Reset")->SetToolTip("Reset pivot values to zero", false);
        // With a pivot the position column starts at x 93 instead of 16, and the later columns
        // shift with it.
        x += kColumnStep;
    }
    AddColumn(x, x + 2, twoDimensional ? "Position %" : "Position",
              "Change the position of the\rimage on the object", kPositionIds, true, 0.0, 10.0, 50.0);
    AddButton(x, resetY, kPositionReset, "Reset")->SetToolTip("Reset position values to zero", false);
    x += kColumnStep;
    AddCaption(x + 1, 0, "Rotation")->SetToolTip("Rotate the image on the object", false);
    if (twoDimensional) {
        // A flat image turns about z alone. The id is still the z one, 23, so that `HandleEvent`
        // writes `rotation[2]`.
        AddCapEd(x, 20, kRotationIds + 2, "", 0.0, 10.0, 45.0);
    } else {
        const char* labels[3] = {"X", "Y", "Z"};
        for (int32_t i = 0; i < 3; ++i) AddCapEd(x, 20 + 23 * i, kRotationIds + i, labels[i], 0.0, 10.0, 45.0);
    }
    AddButton(x, resetY - 1, kRotationReset, "Reset")->SetToolTip("Reset rotation values to zero", false);
    x += kColumnStep;
    AddColumn(x, x + 1, "Scale %", "Make the image bigger or smaller\ras it appears on the object", kScaleIds, true,
              100.0, 1.0, 5.0);
    for (int32_t i = 0; i < (twoDimensional ? 2 : 3); ++i) {
        // If the caption-edit could not be made, `FindChild` gives null, the cast stays null and
        // the axis is skipped.
        if (auto* capEd = dynamic_cast<qvCapEd*>(FindChild(kScaleIds + i))) {
            capEd->GetField()->SetRange(0.0, 1000.0);
            capEd->GetField()->SetRange(0.1, 10000.0);
        }
    }
    AddButton(x, resetY, kScaleReset, "Reset")->SetToolTip("Reset scale values to 100%", false);
    if (qvPictureButton* lock = AddPictureButton(x + 49, 0, 11, 15, kLockId)) {
        lock->SetButtonKind(5);
        lock->SetNormalPicture(20642);
        lock->SetPressedPicture(20641);
        lock->SetToolTip("Lock the proportions of the image", false);
        lock->SetHelpText("The ratio of X to Y will be locked at the\rtime the lock button is clicked.  You can\r"
                          "then change one value and the other will\rtrack along with it.",
                          false);
        // A new control takes over the lock state left by earlier ones.
        if (ProportionsLocked) lock->Press();
    }
}

// The control owns what its Add methods stored and deletes it newest first.
qvTransform::~qvTransform() {
    for (auto it = children.rbegin(); it != children.rend(); ++it) delete *it;
}

void qvTransform::AddColumn(int32_t x, int32_t captionX, const char* caption, const char* toolTip, int32_t firstId,
                            bool labels, double value, double step, double shiftStep) {
    qvCaption* title = AddCaption(captionX, 0, caption);
    if (title != nullptr && toolTip != nullptr) title->SetToolTip(toolTip, false);
    const char* names[3] = {"X", "Y", "Z"};
    for (int32_t i = 0; i < (twoDimensional ? 2 : 3); ++i)
        AddCapEd(x, 20 + 23 * i, firstId + i, labels ? names[i] : "", value, step, shiftStep);
}

qvCaption* qvTransform::AddCaption(int32_t x, int32_t y, const char* text) {
    qvCaption* caption = MakeLabel(this, x, y, MeasureLabelWidth(this, text, true), text);
    if (caption != nullptr) children.push_back(caption);
    return caption;
}

qvCapEd* qvTransform::AddCapEd(int32_t x, int32_t y, int32_t id, const char* label, double value, double step,
                               double shiftStep) {
    // An empty label takes no caption width and no gap, so the field starts at `x`. `label` must
    // not be null, as its first character is read.
    const int32_t captionWidth = label[0] != '\0' ? MeasureLabelWidth(this, label, true) + kLabelGap : 0;
    qvCapEd* capEd = MakeCapEd(this, x, y, captionWidth, kFieldWidth, id, label, value, step, shiftStep);
    if (capEd == nullptr) return nullptr;
    children.push_back(capEd);
    AddToTabOrder(capEd);
    return capEd;
}

qvButton* qvTransform::AddButton(int32_t x, int32_t y, int32_t id, const char* title) {
    qvButton* button = MakeButton(this, x, y, 62, id, title);
    if (button != nullptr) children.push_back(button);
    return button;
}

qvPictureButton* qvTransform::AddPictureButton(int32_t x, int32_t y, int32_t width, int32_t height, int32_t id) {
    qvPictureButton* button = MakePictureButton(this, x, y, width, height, id);
    if (button != nullptr) children.push_back(button);
    return button;
}

// The secondary id counts only for a child whose own id is 0; a child with a real id is never
// found by its secondary one.
qvWindow* qvTransform::FindChild(int32_t id) const {
    for (qvWindow* child : children)
        if (child->GetId() == id || (child->GetId() == 0 && child->GetSecondaryId() == id)) return child;
    return nullptr;
}

// The field shows a whole number, cut toward zero: 12.7 appears as 12 while `placement` keeps
// 12.7. An id without a caption-edit is ignored, which lets callers loop over three axes in the
// two-dimensional form.
void qvTransform::SetField(int32_t id, double value) {
    if (auto* capEd = dynamic_cast<qvCapEd*>(FindChild(id))) capEd->GetField()->SetInt(static_cast<int32_t>(value));
}

double qvTransform::FieldNumber(int32_t id) const {
    auto* capEd = dynamic_cast<qvCapEd*>(FindChild(id));
    return capEd != nullptr ? capEd->GetField()->GetDouble() : 0.0;
}

void qvTransform::LoadTransform(const qvPlacement& source) {
    // The whole placement is copied, so in the two-dimensional form the z position and z scale are
    // kept although no field shows them.
    placement = source;
    const int32_t axes = twoDimensional ? 2 : 3;
    for (int32_t i = 0; i < axes; ++i) {
        SetField(kPositionIds + i, placement.translation[i]);
        SetField(kScaleIds + i, placement.scale[i] * 100.0);
    }
    // In the two-dimensional form the loop starts at 2, the only rotation axis with a field.
    for (int32_t i = twoDimensional ? 2 : 0; i < 3; ++i) SetField(kRotationIds + i, placement.rotation[i]);
}

void qvTransform::ResetTriple(double (&triple)[3], int32_t firstId, double shown) {
    NotifyParent(kBeforeChangeValue, qvEvent::kOther);
    for (int32_t i = 0; i < 3; ++i) {
        // `shown` also selects the stored number: 100 stands for a scale factor of 1, and other
        // values store 0.
        triple[i] = shown == 100.0 ? 1.0 : 0.0;
        SetField(firstId + i, shown);
    }
}

void qvTransform::ApplyScale(int32_t axis, const qvEvent& event) {
    // A nonzero event value takes a new base from the scale before this change. Events with value
    // 0 keep the earlier base, so a run of them scales from one starting point instead of
    // compounding.
    if (event.value != 0)
        for (int32_t i = 0; i < 3; ++i) lockBase[i] = placement.scale[i];
    const double v = FieldNumber(kScaleIds + axis) * 0.01;
    if (!ProportionsLocked) {
        placement.scale[axis] = v;
        return;
    }
    const double base = lockBase[axis];
    for (int32_t i = 0; i < 3; ++i) {
        if (i == axis) continue;
        // Example: base scale 1, 2, 1 and x typed as 150 gives v = 1.5, so y becomes 1.5 / 1 * 2 =
        // 3 and its field shows 300. A base of 0 has no ratio, so the other axes take v itself.
        placement.scale[i] = (v != base && base != 0.0) ? v / base * lockBase[i] : v;
        // The z scale follows in the two-dimensional form too; it just has no field to refresh.
        if (!(twoDimensional && i == 2)) SetField(kScaleIds + i, placement.scale[i] * 100.0);
    }
    placement.scale[axis] = v;
}

bool qvTransform::HandleEvent(qvEvent& event) {
    // Passed on before the id is looked at, so the parent hears of the coming change while
    // `placement` still holds the old numbers.
    if (event.value == kBeforeChangeValue) {
        NotifyParent(kBeforeChangeValue, qvEvent::kOther);
        return true;
    }
    // An event consumed here neither changes `placement` nor reaches the parent.
    if (qvTabbedWindow::HandleEvent(event)) return true;
    const int32_t id = event.id;
    if (id >= kPivotIds && id < kPivotIds + 3) {
        placement.origin[id - kPivotIds] = FieldNumber(id);
    } else if (id >= kPositionIds && id < kPositionIds + 3) {
        placement.translation[id - kPositionIds] = FieldNumber(id);
    } else if (id >= kRotationIds && id < kRotationIds + 3) {
        placement.rotation[id - kRotationIds] = FieldNumber(id);
    } else if (id == kPivotReset) {
        ResetTriple(placement.origin, kPivotIds, 0.0);
    } else if (id == kPositionReset) {
        ResetTriple(placement.translation, kPositionIds, 0.0);
    } else if (id == kRotationReset) {
        ResetTriple(placement.rotation, kRotationIds, 0.0);
    } else if (id == kScaleReset) {
        ResetTriple(placement.scale, kScaleIds, 100.0);
    } else if (id == kLockId) {
        NotifyParent(kBeforeChangeValue, qvEvent::kOther);
        if (auto* lock = dynamic_cast<qvPictureButton*>(FindChild(kLockId))) {
            if (lock->IsPressed())
                lock->Release();
            else
                lock->Press();
            // Copied from the button after the toggle, so the global and the picture agree.
            ProportionsLocked = lock->IsPressed();
        }
    } else if (id >= kScaleIds && id < kScaleIds + 3) {
        ApplyScale(id - kScaleIds, event);
    }
    // Sent last, so a parent that calls `Transform` in response reads the new numbers. An id that
    // matches no branch is still reported, with `placement` unchanged.
    NotifyParent(event.value, qvEvent::kOther);
    return true;
}

bool qvTransform::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc != nullptr) PaintInheritedBackground(dc);
    return true;
}

void qvTransform::SetBackgroundColor(const qvColor& color, bool forChildren) {
    qvControl::SetBackgroundColor(color, forChildren);
    // The children get the colour whatever `forChildren` says; the flag is only handed on.
    for (qvWindow* child : children) child->SetBackgroundColor(color, forChildren);
}
