#pragma once

#include "toolkit/qvControl.h"

#include <cstdint>
#include <memory>
#include <vector>

class qvButton;
class qvCaption;
class qvCapEd;
class qvCheckbox;
class qvDirectionKnob;
class qvDivider;
class qvEditField;
class qvFill;
class qvMenu;
class qvPictureButton;
class qvPictureFrame;
class qvSlider;
class qvTransform;
class qvTwirlyPane;

/// The contents window of a twirl-down pane: it holds the pane's controls on a grey
/// background and passes every event on to the pane.
class qvTwirlyPaneContents : public qvTabbedWindow {
public:
    qvTwirlyPaneContents(const qvRect& frame, qvTwirlyPane* pane);

    const char* GetTypeName() const override { return "qvTwirlyPaneContents"; }
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
};

/// A collapsible group of controls opened and closed by a small twirl button. The header
/// style shows a title beside the button and passes its controls' notices on to its parent;
/// the boxed style is a framed box with the button inside. Opening or closing by the button
/// notifies the parent (value 0), which stacks its panes anew with `SetTop`.
class qvTwirlyPane : public qvControl {
public:
    static constexpr int32_t kTwirlSize = 10;
    static constexpr int32_t kHeaderHeight = 15;
    static constexpr int32_t kTwirlId = 12345;

    qvTwirlyPane(const qvRect& frame, qvWindow* parent, int32_t id, const char* title, bool open, bool boxed,
                 int32_t closedHeight);
    ~qvTwirlyPane() override;

    const char* GetTypeName() const override { return "qvTwirlyPane"; }
    void SetFrame(const qvRect& rect) override;
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    /// Draws into the contents while the pane is open (for subclasses).
    virtual void DrawContents(HDC) {}

    void Expand(bool notify);
    void Collapse(bool notify);
    bool IsExpanded() const;
    void SetClosedHeight(int32_t height);
    int32_t GetClosedHeight() const { return closedHeight; }
    void SetOpenHeight(int32_t height);
    void SetTop(int32_t y);
    void HideTwirl(bool collapseFirst);
    void ShowTwirl(bool expand);
    void SetCaptionToolTip(const char* text);
    void SetCaptionHelpText(const char* text);
    void SetCaptionText(const char* text);
    qvWindow* FindChild(int32_t id) const;

    qvPictureFrame* AddPictureFrame(int32_t x, int32_t y, int32_t width, int32_t height, int32_t id);
    qvPictureButton* AddPictureButton(int32_t x, int32_t y, int32_t width, int32_t height, int32_t id);
    qvTransform* AddTransform(int32_t x, int32_t y, int32_t width, int32_t id, bool withPivot, bool twoDimensional);
    qvCaption* AddLabel(int32_t x, int32_t y, const char* text);
    qvCaption* AddCaptionBox(int32_t x, int32_t y, int32_t width, int32_t height, const char* text);
    qvEditField* AddEditField(int32_t x, int32_t y, int32_t id, const char* text, int32_t width);
    qvCapEd* AddCapEd(int32_t x, int32_t y, int32_t captionWidth, int32_t id, const char* label, double value,
                      double step, double shiftStep);
    qvCapEd* AddWideCapEd(int32_t x, int32_t y, int32_t captionWidth, int32_t id, const char* label, double value,
                          double step, double shiftStep);
    qvMenu* AddMenu(int32_t x, int32_t y, int32_t id, int32_t width);
    qvSlider* AddSlider(int32_t x, int32_t y, int32_t id, const char* label, double minimum, double maximum,
                        double value, int32_t decimals);
    qvCheckbox* AddCheckbox(int32_t x, int32_t y, int32_t id, const char* label, bool checked);
    qvCheckbox* AddTallCheckbox(int32_t x, int32_t y, int32_t id, const char* label, bool checked);
    qvButton* AddButton(int32_t x, int32_t y, int32_t id, const char* title, bool wide);
    /// A single-angle knob with its number field, or (arc mode) two angles with two fields.
    qvDirectionKnob* AddDirectionKnob(int32_t x, int32_t y, int32_t id, const char* label, double firstAngle,
                                      double secondAngle, bool arcMode);
    qvDivider* AddVerticalDivider(int32_t x, int32_t y, int32_t height);
    qvDivider* AddHorizontalDivider(int32_t x, int32_t y, int32_t width);
    qvFill* AddFill(int32_t x, int32_t y, int32_t width, int32_t height);

    qvTwirlyPaneContents* Contents() const { return contents; }
    qvPictureButton* TwirlButton() const { return twirl; }
    qvCaption* Caption() const { return caption; }
    const qvRect& ClosedFrame() const { return closedFrame; }
    const qvRect& OpenFrame() const { return openFrame; }
    bool IsBoxed() const { return boxed; }

private:
    template <typename T>
    T* Adopt(T* control, bool grey = true);
    qvRect ContentsFrame(int32_t width, int32_t height) const;

    int32_t idCopy = 0;
    bool boxed = false;
    bool forwardCommands = false;
    qvTwirlyPaneContents* contents = nullptr;
    qvPictureButton* twirl = nullptr;
    qvCaption* caption = nullptr;
    qvRect closedFrame;
    qvRect openFrame;
    int32_t closedHeight = 0;
    int32_t openHeight = -1;
    std::vector<qvWindow*> children;
};

// The control factories: each makes a control of its kind with its standard height in the
// parent window, or answers null when it cannot be made.
qvPictureFrame* MakePictureFrame(qvWindow* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t id);
qvPictureButton* MakePictureButton(qvWindow* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t id);
/// 85 pixels tall in two dimensions, else 105.
qvTransform* MakeTransform(qvWindow* parent, int32_t x, int32_t y, int32_t w, int32_t id, bool withPivot,
                           bool twoDimensional);
qvCaption* MakeLabel(qvWindow* parent, int32_t x, int32_t y, int32_t w, const char* text);
qvCaption* MakeCaptionBox(qvWindow* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char* text);
qvEditField* MakeEditField(qvWindow* parent, int32_t x, int32_t y, int32_t w, int32_t id, const char* text,
                           bool digitsOnly);
qvCapEd* MakeCapEd(qvWindow* parent, int32_t x, int32_t y, int32_t captionWidth, int32_t fieldWidth, int32_t id,
                   const char* label, double value, double step, double shiftStep);
qvMenu* MakeMenu(qvWindow* parent, int32_t x, int32_t y, int32_t w, int32_t id);
qvSlider* MakeSlider(qvWindow* parent, int32_t x, int32_t y, int32_t w, int32_t id, const char* label, double minimum,
                     double maximum, double value, int32_t decimals);
qvCheckbox* MakeCheckbox(qvWindow* parent, int32_t x, int32_t y, int32_t textWidth, int32_t id, const char* label,
                         bool checked);
qvCheckbox* MakeTallCheckbox(qvWindow* parent, int32_t x, int32_t y, int32_t textWidth, int32_t id,
                             const char* label, bool checked);
qvButton* MakeButton(qvWindow* parent, int32_t x, int32_t y, int32_t w, int32_t id, const char* title);
/// A 135 x 40 knob with number fields.
qvDirectionKnob* MakeDirectionKnob(qvWindow* parent, int32_t x, int32_t y, int32_t id, const char* label,
                                   double firstAngle, double secondAngle, bool arcMode);
qvDivider* MakeVerticalDivider(qvWindow* parent, int32_t x, int32_t y, int32_t h);
qvDivider* MakeHorizontalDivider(qvWindow* parent, int32_t x, int32_t y, int32_t w);
qvFill* MakeFill(qvWindow* parent, int32_t x, int32_t y, int32_t w, int32_t h);
