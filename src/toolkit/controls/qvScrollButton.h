#pragma once

#include "toolkit/controls/qvPictureButton.h"

#include <cstdint>

class qvEditField;

/// A small up-and-down stepper bound to a number field: a press on its upper half adds the
/// up step to the field's number, on its lower half the down step (given negative); with
/// Shift the Shift steps. The parent hears -12345, 1, 0 with the field's id, as when the
/// field's own text is committed.
class qvScrollButton : public qvPictureButton {
public:
    enum Half : int32_t { kNoHalf = 0, kUpperHalf = 1, kLowerHalf = 2 };

    qvScrollButton(const qvRect& frame, qvWindow* parent, int32_t id, qvEditField* field, double upStep,
                   double downStep, double shiftUpStep, double shiftDownStep);
    ~qvScrollButton() override;

    bool Draw(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    void Init() override;
    void FreeOwnedPictures() override;

    virtual void SetUpPressedPicture(int32_t number);
    virtual void SetDownPressedPicture(int32_t number);
    virtual bool IsUpPressed() const { return pressedHalf == kUpperHalf; }
    virtual bool IsDownPressed() const { return pressedHalf == kLowerHalf; }
    virtual void PressUp();
    virtual void PressDown();
    virtual qvPicture* GetUpPressedPicture() const { return upPressedPicture; }
    virtual qvPicture* GetDownPressedPicture() const { return downPressedPicture; }

private:
    double upStep = 0.0;
    double downStep = 0.0;
    double shiftUpStep = 0.0;
    double shiftDownStep = 0.0;
    qvEditField* field = nullptr;
    int32_t pressedHalf = kNoHalf;
    int32_t upPressedNumber = 0;
    int32_t downPressedNumber = 0;
    qvPicture* upPressedPicture = nullptr;
    qvPicture* downPressedPicture = nullptr;
};
