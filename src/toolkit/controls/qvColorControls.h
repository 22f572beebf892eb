#pragma once

#include "toolkit/controls/qvPictureButton.h"
#include "foundation/qvColor.h"
#include "toolkit/qvControl.h"

#include "platform/gdi/Gdi.h"

#include <cstdint>
#include <memory>

class qvCaption;
class qvEditField;
class qvPicture;

/// The sixteen custom colours of the colour dialog, kept between openings (black at start).
extern COLORREF CustomColors[16];

/// An RGB colour for a swatch from channels of 0..1, each rounded to the nearest 16-bit
/// value, so that a colour read back from the swatch (channel / 65535) and set again keeps
/// its bits (cut off, a colour darkened a little at every save). Values outside 0..1 (a
/// damaged file) are held to it.
qvColor SwatchColorFromUnitRGB(double red, double green, double blue);

/// A colour swatch. A click opens the colour dialog; a confirmed colour is taken and
/// reported (value 0), and the click itself reports 0 as well.
class qvColorControl : public qvControl {
public:
    qvColorControl(const qvRect& frame, qvWindow* parent, const char* title, int32_t id, qvColor color);

    const char* GetTypeName() const override { return "qvColorControl"; }
    bool Draw(qvEvent& event) override;
    bool OnDoubleClick(qvEvent&) override { return false; }
    bool OnMouseUp(qvEvent& event) override;
    virtual const qvColor& GetColor() const { return color; }
    /// Copies the colour with its model, then redraws.
    virtual void AssignColor(const qvColor& newColor);
    /// Takes the colour's red, green and blue; no redraw.
    virtual void SetColor(qvColor newColor);

private:
    qvColor color{0, 0, 0, qvColor::kModelRGB};
};

/// An eye-dropper button. Released, it starts picking: the mouse is captured, and while a
/// button is held the colour of the screen pixel under the pointer goes into the linked
/// swatch; releasing it ends the pick and notifies the parent with 0. The pick is driven by
/// the ordinary message loop, so the program keeps answering while it runs.
class qvDropper : public qvPictureButton {
public:
    qvDropper(const qvRect& frame, qvWindow* parent, int32_t id, qvColorControl* linked);
    ~qvDropper() override;

    const char* GetTypeName() const override { return "qvDropper"; }
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnKeyDown(qvEvent& event) override;
    void Init() override;
    /// Starts picking.
    virtual void Pick();

    bool IsPicking() const { return picking; }
    bool IsSampling() const { return sampling; }

private:
    void Sample(const qvPoint& local);
    void FinishPick();

    qvColorControl* linked = nullptr;
    bool picking = false;
    bool sampling = false;
};

/// The toolkit's own colour and opacity picker: a hue strip, a saturation-value square, an
/// opacity strip, number fields for three channels (RGB or HSV) and opacity with step
/// buttons, and a dropper. One of the two parts is active at a time.
class qvColorOpacityPicker : public qvControl {
public:
    enum DragPart : int32_t { kNoPart = 0, kHuePart = 1, kSquarePart = 2, kOpacityPart = 3 };

    qvColorOpacityPicker(const qvRect& frame, qvWindow* parent, int32_t id, int32_t changeId);
    ~qvColorOpacityPicker() override;

    const char* GetTypeName() const override { return "qvColorOpacityPicker"; }
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;

    void SetColor(qvColor color, bool setHue, bool setSaturationValue);
    qvColor GetColor() const;
    void SetOpacity(double opacity);
    double GetOpacity() const { return 1.0 - transparency; }
    void SetColorModel(int32_t model);
    int32_t GetColorModel() const { return colorModel; }
    void SetActiveParts(bool colour, bool opacity);

    int32_t GetStepChannel() const { return stepChannel; }
    double GetStepAmount() const { return stepAmount; }
    double GetHue() const { return hue; }
    double GetSaturation() const { return saturation; }
    double GetDarkness() const { return darkness; }
    const qvRect& HueStrip() const { return hueRect; }
    const qvRect& Square() const { return squareRect; }
    const qvRect& OpacityStrip() const { return opacityRect; }
    qvEditField* Field(int32_t channel) const { return fields[channel]; }
    qvPictureButton* StepButton(int32_t channel, bool up) const { return steps[channel][up ? 0 : 1]; }
    qvDropper* GetDropper() const { return dropper; }
    qvColorControl* GetSwatch() const { return swatch; }
    /// Builds whichever of the three pictures is missing.
    void BuildPictures();
    const qvPicture* HuePicture() const { return huePicture.get(); }
    const qvPicture* SquarePicture() const { return squarePicture.get(); }
    const qvPicture* OpacityPicture() const { return opacityPicture.get(); }

private:
    void DropPictures();
    void ReadFields();

    int32_t colorModel = 0;
    int32_t changeId = 0;
    int32_t stepChannel = 0;
    double stepAmount = 0.0;
    std::unique_ptr<qvPicture> huePicture;
    std::unique_ptr<qvPicture> squarePicture;
    std::unique_ptr<qvPicture> opacityPicture;
    qvCaption* captions[4] = {};
    qvColorControl* swatch = nullptr;
    qvDropper* dropper = nullptr;
    qvEditField* fields[4] = {};
    qvPictureButton* steps[4][2] = {};
    qvRect hueRect;
    qvRect hueHit;
    qvRect squareRect;
    qvRect squareHit;
    qvRect opacityRect;
    qvRect opacityHit;
    int32_t dragPart = kNoPart;
    bool colorActive = false;
    bool opacityActive = false;
    double hue = 0.0;
    double transparency = 0.0;
    double saturation = 0.0;
    double darkness = 0.0;
};
