#pragma once

#include "toolkit/controls/qvDragCtl.h"

#include <cstdint>

class qvPicture;

/// An image button: one of six state pictures (normal, hover, pressed, pressed-hover,
/// hover-down, disabled) from the shared picture cache, chosen from the mouse, the enabled
/// state and a latched pressed state for toggle buttons. A click notifies the parent with
/// 0 (-12345 first when the auxiliary flag is set).
class qvPictureButton : public qvDragCtl {
public:
    enum Slot : int32_t { kNormal = 0, kHover = 1, kPressed = 2, kPressedHover = 3, kHoverDown = 4, kDisabled = 5 };

    qvPictureButton(const qvRect& frame, qvWindow* parent, int32_t id, int32_t dragKind = 0, int32_t offsetX = 0,
                    int32_t offsetY = 0, int32_t boxWidth = 0, int32_t boxHeight = 0);
    ~qvPictureButton() override;

    bool Draw(qvEvent& event) override;
    bool OnDoubleClick(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    void Init() override;

    virtual void SetButtonKind(int32_t newKind);
    virtual int32_t GetButtonKind() const { return kind; }
    virtual void SetUserValue(int32_t value) { userValue = value; }
    virtual int32_t GetUserValue() const { return userValue; }
    virtual void SetNormalPicture(int32_t number) { SetPicture(kNormal, number); }
    virtual void SetPressedPicture(int32_t number) { SetPicture(kPressed, number); }
    virtual void SetPressedHoverPicture(int32_t number) { SetPicture(kPressedHover, number); }
    virtual void SetHoverPicture(int32_t number) { SetPicture(kHover, number); }
    virtual void SetHoverDownPicture(int32_t number) { SetPicture(kHoverDown, number); }
    virtual void SetDisabledPicture(int32_t number) { SetPicture(kDisabled, number); }
    virtual bool IsPressed() const { return pressedState == 1; }
    virtual void Press();
    virtual void Release();
    virtual void TogglePressed();
    virtual qvPicture* NormalPicture() const { return pictures[kNormal]; }
    virtual qvPicture* PressedPicture() const { return pictures[kPressed]; }
    virtual qvPicture* HoverPicture() const { return pictures[kHover]; }
    virtual qvPicture* HoverDownPicture() const { return pictures[kHoverDown]; }
    virtual qvPicture* DisabledPicture() const { return pictures[kDisabled]; }
    /// The slot of the picture the button shows now, or -1 when it shows none.
    virtual int32_t StatePictureSlot() const;
    virtual void DrawStatePicture(HDC dc);
    virtual void FreeOwnedPictures();
    /// Called with a slot before a setter overwrites it.
    virtual void ReleaseStatePicture(int32_t) {}

    int32_t GetPictureNumber(int32_t slot) const { return numbers[slot]; }
    /// Where the state picture's top left goes for a picture of that size.
    qvPoint PicturePosition(int32_t width, int32_t height) const;

protected:
    void SendClick();

    bool ownsNormalPicture = false;
    int32_t kind = 3;
    int32_t pressedState = 0;
    int32_t userValue = 0;
    int32_t numbers[6] = {};
    qvPicture* pictures[6] = {};
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t boxWidth = 0;
    int32_t boxHeight = 0;

private:
    void SetPicture(int32_t slot, int32_t number);
};

/// A picture button with three states (0, 1, 2) and a disabled picture, drawn uncentred at
/// its top left. A click reports 0 wherever the pointer is released; the owner changes the
/// state (`AdvanceState`, `SetState`).
class qvTriPictureButton : public qvDragCtl {
public:
    qvTriPictureButton(const qvRect& frame, qvWindow* parent, int32_t id);

    bool Draw(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    void Init() override;

    virtual void SetButtonKind(int32_t newKind);
    virtual int32_t GetButtonKind() const { return kind; }
    virtual void SetState(int32_t newState);
    virtual int32_t GetState() const { return state; }
    virtual void SetNormalPicture(int32_t number) { SetPicture(kStateZero, number); }
    virtual void SetDisabledPicture(int32_t number) { SetPicture(kDisabledSlot, number); }
    virtual void SetStateOnePicture(int32_t number) { SetPicture(kStateOne, number); }
    virtual void SetStateTwoPicture(int32_t number) { SetPicture(kStateTwo, number); }
    virtual qvPicture* StateOnePicture() const { return pictures[kStateOne]; }
    virtual qvPicture* StateTwoPicture() const { return pictures[kStateTwo]; }
    virtual qvPicture* NormalPicture() const { return pictures[kStateZero]; }
    virtual qvPicture* DisabledPicture() const { return pictures[kDisabledSlot]; }
    virtual void ReleaseStatePicture(int32_t) {}
    /// 0 -> 1 -> 2 -> 0; any other state is kept. Redraws in every case.
    void AdvanceState();
    /// The picture shown now, or null.
    qvPicture* StatePicture() const;

private:
    enum Slot : int32_t { kStateOne = 0, kStateTwo = 1, kStateZero = 2, kDisabledSlot = 3 };
    void SetPicture(int32_t slot, int32_t number);

    int32_t kind = 3;
    int32_t state = 0;
    int32_t numbers[4] = {};
    qvPicture* pictures[4] = {};
};
