#pragma once

#include "foundation/ByteString.h"

#include <cstdint>
#include <memory>
#include <vector>

class qvCaption;
class qvCheckbox;
class qvColorControl;
class qvControl;
class qvMenu;
class qvSlider;
class qvTabbedWindow;
class qvWindow;

/// One row of a shader dialog: the settings a shader hands to the dialog and reads back.
/// The shader fills a row's fields before the dialog opens; the dialog makes the row's
/// controls, shows the values and reads them back at every change. The rows belong to the
/// shader's editing operation; their controls to the rows. The control half of every row
/// lives with the dialogs (ui/dialogs/DravShaderParam.cpp).
class DravShaderParam {
public:
    DravShaderParam(const DravShaderParam&) = delete;
    DravShaderParam& operator=(const DravShaderParam&) = delete;
    /// Rows are deleted through this base, which frees the row's controls.
    virtual ~DravShaderParam();

    /// A new empty row of the same kind.
    virtual std::unique_ptr<DravShaderParam> NewRow() const = 0;
    /// Makes the row's controls in the dialog at (x, y), `width` wide, with ids from `id` on.
    virtual void CreateControls(qvTabbedWindow& dialog, int32_t id, int32_t x, int32_t y, int32_t width) = 0;
    /// Frees the row's controls (the latest made first).
    void DestroyControls();
    /// The controls show the row's values.
    virtual void ShowValue() {}
    /// The row's values from its controls; `eventId` is the control id of the event (or -1).
    virtual void ReadValue(int32_t /*eventId*/) {}
    virtual bool TakesTabFocus() const { return false; }
    /// The row's main control (null before its controls exist).
    qvControl* FocusControl() const { return mainControl; }

    /// Control ids the row uses, and its height in pixels.
    int32_t idCount = 1;
    int32_t height = 25;
    ByteString label;
    ByteString toolTip;
    ByteString helpText;

protected:
    DravShaderParam(int32_t ids, int32_t rowHeight);
    /// Keeps a control of the row; the main one is the row's focus control.
    void Keep(std::unique_ptr<qvWindow> control);
    void KeepMain(std::unique_ptr<qvControl> control);
    /// The main control as its own kind (null before the controls exist); used where the
    /// kind is complete.
    template <class Control>
    Control* Main() const;

private:
    std::vector<std::unique_ptr<qvWindow>> controls;
    qvControl* mainControl = nullptr;
};

/// A row kind: makes new rows of its own kind.
template <class Kind>
class DravShaderParamOf : public DravShaderParam {
public:
    std::unique_ptr<DravShaderParam> NewRow() const override { return std::make_unique<Kind>(); }

protected:
    using DravShaderParam::DravShaderParam;
};

/// A divider line; its label is not shown.
class DravShaderParamDivider : public DravShaderParamOf<DravShaderParamDivider> {
public:
    DravShaderParamDivider() : DravShaderParamOf(1, 20) {}
    void CreateControls(qvTabbedWindow& dialog, int32_t id, int32_t x, int32_t y, int32_t width) override;
    bool TakesTabFocus() const override { return true; }
};

/// A caption, a colour swatch and a dropper: red, green, blue in 0..1 (alpha reads as 1).
class DravShaderParamColor : public DravShaderParamOf<DravShaderParamColor> {
public:
    DravShaderParamColor() : DravShaderParamOf(2, 30) {}
    void CreateControls(qvTabbedWindow& dialog, int32_t id, int32_t x, int32_t y, int32_t width) override;
    void ShowValue() override;
    void ReadValue(int32_t eventId) override;
    qvColorControl* ColorControl() const;

    int32_t labelWidth = 100;
    float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 1.0f;
};

/// A value slider with its entry field; with the curve flag the lower part of the range up
/// to the middle value takes half the track.
class DravShaderParamSlider : public DravShaderParamOf<DravShaderParamSlider> {
public:
    DravShaderParamSlider() : DravShaderParamOf(1, 28) {}
    void CreateControls(qvTabbedWindow& dialog, int32_t id, int32_t x, int32_t y, int32_t width) override;
    void ShowValue() override;
    void ReadValue(int32_t eventId) override;
    bool TakesTabFocus() const override { return true; }
    qvSlider* Slider() const;

    double minimum = 0.0, maximum = 1.0;
    int32_t decimals = 2;
    bool curve = false;
    double curveMiddle = 0.0;
    double value = 0.0;
};

/// A slider with two independent values (the second may be below the first).
class DravShaderParamDoubleSlider : public DravShaderParamOf<DravShaderParamDoubleSlider> {
public:
    DravShaderParamDoubleSlider() : DravShaderParamOf(1, 28) {}
    void CreateControls(qvTabbedWindow& dialog, int32_t id, int32_t x, int32_t y, int32_t width) override;
    void ShowValue() override;
    void ReadValue(int32_t eventId) override;
    bool TakesTabFocus() const override { return true; }
    qvSlider* Slider() const;

    double minimum = 0.0, maximum = 1.0;
    int32_t decimals = 2;
    double firstValue = 0.0, secondValue = 1.0;
};

/// A menu of items with values, with or without a caption. A selected value of -1 makes it
/// a command menu: it shows its label as its title and reports a choice only during the
/// event of the choice.
class DravShaderParamMenu : public DravShaderParamOf<DravShaderParamMenu> {
public:
    DravShaderParamMenu() : DravShaderParamOf(1, 25) {}
    void CreateControls(qvTabbedWindow& dialog, int32_t id, int32_t x, int32_t y, int32_t width) override;
    void ShowValue() override;
    void ReadValue(int32_t eventId) override;
    qvMenu* Menu() const;
    /// Adds an item and its value.
    void AddItem(const char* text, int32_t value);
    /// The label shown beside the menu (the row then uses two ids).
    void SetLabel(const char* text);

    std::vector<ByteString> itemTexts;
    std::vector<int32_t> itemValues;
    bool hasLabel = false;
    int32_t selectedValue = -1;
    bool takesFocus = false;

private:
    int32_t menuId = 0;
};

/// A check box with its label.
class DravShaderParamCheckbox : public DravShaderParamOf<DravShaderParamCheckbox> {
public:
    DravShaderParamCheckbox() : DravShaderParamOf(1, 25) {}
    void CreateControls(qvTabbedWindow& dialog, int32_t id, int32_t x, int32_t y, int32_t width) override;
    void ShowValue() override;
    void ReadValue(int32_t eventId) override;
    bool TakesTabFocus() const override { return true; }

    bool checked = true;
};
