#pragma once

#include "toolkit/qvControl.h"

#include <array>
#include <cstdint>
#include <memory>

class qvCheckbox;
class qvColorControl;
class qvPicture;
class qvPictureButton;
class qvPictureChooser;
class qvPictureSlider;

/// The control with which a scene view's background is set: a colour swatch (id 1), a
/// picture slider (id 2) holding the background image in its image well and the image's
/// opacity, an "image on" check box (id 4) and, when asked, a lock button (id 3). Each
/// change reaches the parent as a notice whose value is the part's id.
class qvBackgroundChooser : public qvControl {
public:
    enum Part : int32_t { kSwatch = 1, kSlider = 2, kLockButton = 3, kImageOn = 4 };

    qvBackgroundChooser(const qvRect& frame, qvWindow* parent, int32_t id, bool withLockButton);
    ~qvBackgroundChooser() override;

    const char* GetTypeName() const override { return "qvBackgroundChooser"; }
    void SetToolTip(const char* text, bool force) override;
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnMouseDown(qvEvent&) override { return false; }
    bool OnMouseUp(qvEvent&) override { return false; }
    bool OnMouseMove(qvEvent&) override { return false; }
    void Init() override;
    virtual bool GetFlag() const { return flag; }
    virtual void SetFlag(bool value) { flag = value; }

    /// Red, green and blue in 0..1.
    void SetColor(double red, double green, double blue);
    /// Red, green, blue (0..1) and the opacity; (0, 0, 0, 1) without a swatch.
    std::array<float, 4> GetColorAndOpacity() const;
    /// The image's opacity, 0..1 (the slider's value in percent).
    double GetOpacity() const;
    void SetOpacity(double opacity);
    /// The image well's path and picture, or null.
    const char* GetImagePath() const;
    qvPicture* GetImagePicture() const;
    void SetImage(const char* path, const qvPicture* picture);
    bool IsImageLocked() const;
    void SetImageLocked(bool locked);
    /// While forced, the image well is read-only, the lock stays pressed, and only the
    /// swatch, the slider and the check box answer.
    void SetLockForced(bool forced);
    bool IsImageShown() const;
    void SetImageShown(bool shown);

    qvColorControl* Swatch() const { return swatch.get(); }
    qvPictureSlider* Slider() const { return slider.get(); }
    qvCheckbox* ImageOnBox() const { return imageOn.get(); }
    qvPictureButton* LockButton() const { return lockButton.get(); }

private:
    qvPictureChooser* ImageWell() const;

    bool flag = false;
    bool lockForced = false;
    std::unique_ptr<qvColorControl> swatch;
    std::unique_ptr<qvPictureSlider> slider;
    std::unique_ptr<qvCheckbox> imageOn;
    std::unique_ptr<qvPictureButton> lockButton;
};
