#pragma once

#include "toolkit/controls/qvPictureButton.h"

#include <cstdint>
#include <memory>

class qvPictureChooser;

/// A picture button with a triangular handle along its top edge that sets a value between a
/// minimum and a maximum by dragging. The parent hears -12345 at a press and 0 while or after
/// dragging (every step with real-time sliders, else at the release; Shift swaps the two).
/// With an image well the well fills the picture's place, and its notices go on to the
/// parent with the well's id as the value (-12345 first, as before a change).
class qvPictureSlider : public qvPictureButton {
public:
    static constexpr const char* kImageWellPrompt = "Image or Movie Selected: ";

    static constexpr int32_t kTrackInset = 5;
    static constexpr int32_t kHandleHalfWidth = 6;

    qvPictureSlider(const qvRect& frame, qvWindow* parent, int32_t id, double minimum, double maximum,
                    double initialValue, bool withImageWell = false);
    ~qvPictureSlider() override;

    void SetToolTip(const char* text, bool force) override;
    bool HandleEvent(qvEvent& event) override;
    void Disable() override;
    void Enable() override;
    virtual qvPictureChooser* Chooser() const { return imageWell.get(); }

    bool Draw(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;
    bool OnDoubleClick(qvEvent&) override { return false; }
    void Init() override;

    virtual double GetRange() const { return maximum - minimum; }
    virtual double GetValue() const { return value; }
    /// Takes the value as given (no clamping) and redraws.
    virtual void SetValue(double newValue);
    virtual void SetMinimum(double x);
    virtual void SetMaximum(double x);
    virtual double GetMinimum() const { return minimum; }
    virtual double GetMaximum() const { return maximum; }
    virtual void DrawHandle(HDC dc);
    virtual int32_t HandleLeft() { return HandleX() - kHandleHalfWidth; }
    virtual int32_t HandleRight() { return HandleX() + kHandleHalfWidth; }
    virtual int32_t HandleX();
    virtual int32_t HandleTip() { return HandleBase() + kTrackInset; }
    virtual int32_t TrackRight();
    virtual int32_t TrackLeft();
    virtual int32_t HandleBase() { return 0; }
    virtual int32_t TrackLength();
    virtual double ValueFromDrag();

    double GetInitialValue() const { return initialValue; }
    bool IsDraggingHandle() const { return dragging; }

private:
    void RedrawImageWell();

    std::unique_ptr<qvPictureChooser> imageWell;
    double minimum = 0.0;
    double maximum = 0.0;
    double initialValue = 0.0;
    int32_t dragX = 0;
    double value = 0.0;
    bool dragging = false;
    int32_t lastX = 0;
    int32_t pressX = 0;
    bool moved = false;
    int32_t grabOffset = 0;
};
