#pragma once

#include "toolkit/qvControl.h"

#include "scene/NodeTransform.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class qvButton;
class qvCapEd;
class qvCheckbox;
class qvPictureButton;

/// The modal "Transform" window: a 2D translation, rotation and scale typed in three
/// columns, each with its Reset button. With check boxes the person chooses which parts
/// apply; in percent mode (a texture transform) translation and scale are percentages and
/// an owner window hears Apply and, with "Auto Apply" on, every change. With the link
/// pressed, a scale field changes the others in proportion.
class DravTransformDialog : public qvTabbedWindow {
public:
    static constexpr int32_t kOkId = 1, kCancelId = 2, kApplyId = 3, kAutoApplyId = 4;
    static constexpr int32_t kTranslateBoxId = 5, kTranslateXId = 6, kTranslateYId = 7, kTranslateZId = 8;
    static constexpr int32_t kTranslateResetId = 9;
    static constexpr int32_t kRotateBoxId = 10, kRotateXId = 11, kRotateYId = 12, kRotateZId = 13;
    static constexpr int32_t kRotateResetId = 14;
    static constexpr int32_t kLinkId = 15, kScaleBoxId = 16, kScaleXId = 17, kScaleYId = 18, kScaleZId = 19;
    static constexpr int32_t kScaleResetId = 20;

    DravTransformDialog(const qvRect& frame, const char* title, bool thirdAxis, bool checkBoxes, qvWindow* owner,
                        int32_t ownerId, bool percentMode);
    ~DravTransformDialog() override;

    const char* GetTypeName() const override { return "DravTransformDialog"; }
    bool HandleEvent(qvEvent& event) override;
    bool OnKeyDown(qvEvent& event) override;

    /// Shows the transform; the flags check the boxes and put the focus in the first part on.
    void SetTransform(NodeTransform& transform, bool translateOn, bool rotateOn, bool scaleOn);
    /// The typed transform ("trs", "xyz"); with `invertScale` each non-zero scale becomes
    /// its reciprocal. The flags are the boxes' states (all true without boxes).
    NodeTransform GetTransform(bool& outTranslateOn, bool& outRotateOn, bool& outScaleOn, bool invertScale) const;
    bool IsAutoApply() const;
    void SetAutoApply(bool on);
    bool Accepted() const { return accepted; }

    /// The field of that id (its text is the value), or null.
    qvCapEd* Field(int32_t id) const;
    qvCheckbox* Box(int32_t id) const;
    /// Whether scale fields change in proportion (program-wide, pressed at first).
    static bool LinkPressed();
    static void SetLinkPressed(bool pressed);

private:
    qvCapEd& AddField(int32_t id, const char* label, int32_t x, int32_t y, int32_t width, double value, double step,
                      double shiftStep);
    double FieldValue(int32_t id, double missing) const;
    void SetFieldValue(int32_t id, double value);
    void ScaleChanged(int32_t id, int32_t value);

    bool accepted = false;
    bool percentMode;
    bool thirdAxis;
    qvWindow* owner;
    int32_t ownerId;
    double currentScale[3] = {1, 1, 1};
    double referenceScale[3] = {1, 1, 1};
    std::vector<std::unique_ptr<qvControl>> controls;
    std::vector<std::unique_ptr<qvCapEd>> fields;
    qvPictureButton* link = nullptr;
};

/// Works the next transform dialog without a person; a dialog the script leaves open is
/// cancelled.
using TransformDialogScript = std::function<void(DravTransformDialog& dialog)>;
void QueueTransformDialogScript(TransformDialogScript script);
void ClearTransformDialogScripts();

/// Works the vector editor's "Transform" window (300 by 167 pixels, where it was last
/// closed) over `values`, with the three rows' boxes checked as the flags say. On OK
/// `values` and the flags take what was typed and true comes back; Cancel, or nobody to
/// work the dialog, changes nothing and gives false.
bool RunNumericTransformDialog(NodeTransform& values, bool& translateOn, bool& rotateOn, bool& scaleOn);
