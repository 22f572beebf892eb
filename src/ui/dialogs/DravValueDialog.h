#pragma once

#include "toolkit/qvWindow.h"

#include <cstdint>
#include <memory>

class qvButton;
class qvCaption;
class qvEditField;
class qvSlider;

/// A small pop-up that asks for one value, with a slider (slider form) or a labelled entry
/// field (entry form), and OK and Cancel. The caller runs `RunModalLoop` on it, then reads
/// `Accepted` and the value from the slider or the field. Only OK, Cancel, Return, Escape,
/// Ctrl+"." and the field's confirm notification end it. Each notice of the slider reaches
/// the owner at once under `tag`, so that the owner can follow the value while it is dragged.
class DravValueDialog : public qvWindow {
public:
    static constexpr int32_t kFieldId = 2;
    static constexpr int32_t kSliderId = 3;
    static constexpr int32_t kOkId = 4;
    static constexpr int32_t kCancelId = 5;

    /// Only the frame's left and top are taken; the form decides the size. `owner` and
    /// `tag` are kept for the caller.
    DravValueDialog(const qvRect& frame, qvWindow* parent, const char* title, const char* label, int32_t entryWidth,
                    bool sliderForm, double minimum, double maximum, qvWindow* owner, int32_t tag);
    ~DravValueDialog() override;

    const char* GetTypeName() const override { return "DravValueDialog"; }
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnKeyDown(qvEvent& event) override;

    bool Accepted() const { return accepted; }
    bool Done() const { return done; }
    qvSlider* Slider() const { return slider.get(); }
    qvEditField* Field() const { return field.get(); }
    qvWindow* Owner() const { return owner; }
    /// The entry field's number in the entry form (0 or more), else the slider's value.
    double CurrentValue() const;
    int32_t Tag() const { return tag; }

private:
    void Finish(bool accept);

    qvWindow* owner;
    int32_t tag;
    bool done = false;
    bool accepted = false;
    std::unique_ptr<qvCaption> caption;
    std::unique_ptr<qvEditField> field;
    std::unique_ptr<qvSlider> slider;
    std::unique_ptr<qvButton> okButton;
    std::unique_ptr<qvButton> cancelButton;
};
