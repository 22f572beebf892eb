#pragma once

#include "foundation/ByteString.h"

#include <cstdint>
#include <memory>
#include <vector>

class qvCaption;
class qvCheckbox;
class qvColorControl;
class qvControl;
class qvDivider;
class qvDropper;
class qvMenu;
class qvSlider;
class qvTabbedWindow;

/// One row of a shader dialog: the settings a shader hands to the dialog and reads back.
/// The shader fills a row's fields before the dialog opens; the dialog makes the row's
/// controls, shows the values and reads them back at every change. The rows belong to the
/// shader's editing operation; their controls to the rows. The control half of every row
/// lives with the dialogs (ui/dialogs/DravShaderParam.cpp).
class DravShaderParam {
public:
    DravShaderParam() = default;
    DravShaderParam(const DravShaderParam&) = delete;
    DravShaderParam& operator=(const DravShaderParam&) = delete;
    /// Rows are deleted through this base: each kind frees its own controls and strings.
    virtual ~DravShaderParam();

    /// A new empty row of the same kind.
    virtual std::unique_ptr<DravShaderParam> NewRow() const = 0;
    /// Makes the row's controls in the dialog at (x, y), `width` wide, with ids from `id` on.
    virtual void CreateControls(qvTabbedWindow& dialog, int32_t id, int32_t x, int32_t y, int32_t width) = 0;
    virtual void DestroyControls() = 0;
    /// The controls show the row's values.
    virtual void ShowValue() = 0;
    /// The row's values from its controls; `eventId` is the control id of the event (or -1).
    virtual void ReadValue(int32_t eventId) = 0;
    virtual bool TakesTabFocus() const { return false; }
    /// The row's main control (null before its controls exist).
    virtual qvControl* FocusControl() const = 0;

    /// Control ids the row uses, and its height in pixels.
    int32_t idCount = 1;
    int32_t height = 25;
    ByteString toolTip;
    ByteString helpText;
};

/// A divider line; its label is not shown.
class DravShaderParamDivider : public DravShaderParam {
public:
    DravShaderParamDivider();
    ~DravShaderParamDivider() override;
    std::unique_ptr<DravShaderParam> NewRow() const override;
    void CreateControls(qvTabbedWindow& dialog, int32_t id, int32_t x, int32_t y, int32_t width) override;
    void DestroyControls() override;
    void ShowValue() override {}
    void ReadValue(int32_t) override {}
    bool TakesTabFocus() const override { return true; }
    qvControl* FocusControl() const override;

    ByteString label;

private:
    std::unique_ptr<qvDivider> divider;
};

/// A caption, a colour swatch and a dropper: red, green, blue in 0..1 (alpha reads as 1).
class DravShaderParamColor : public DravShaderParam {
public:
    DravShaderParamColor();
    ~DravShaderParamColor() override;
    std::unique_ptr<DravShaderParam> NewRow() const override;
    void CreateControls(qvTabbedWindow& dialog, int32_t id, int32_t x, int32_t y, int32_t width) override;
    void DestroyControls() override;
    void ShowValue() override;
    void ReadValue(int32_t eventId) override;
    qvControl* FocusControl() const override;
    qvColorControl* ColorControl() const { return colorControl.get(); }

    ByteString label;
    int32_t labelWidth = 100;
    float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 1.0f;

private:
    std::unique_ptr<qvCaption> caption;
    std::unique_ptr<qvColorControl> colorControl;
    std::unique_ptr<qvDropper> dropper;
};

/// A value slider with its entry field; with the curve flag the lower part of the range up
/// to the middle value takes half the track.
class DravShaderParamSlider : public DravShaderParam {
public:
    DravShaderParamSlider();
    ~DravShaderParamSlider() override;
    std::unique_ptr<DravShaderParam> NewRow() const override;
    void CreateControls(qvTabbedWindow& dialog, int32_t id, int32_t x, int32_t y, int32_t width) override;
    void DestroyControls() override;
    void ShowValue() override;
    void ReadValue(int32_t eventId) override;
    bool TakesTabFocus() const override { return true; }
    qvControl* FocusControl() const override;
    qvSlider* Slider() const { return slider.get(); }

    ByteString label;
    double minimum = 0.0, maximum = 1.0;
    int32_t decimals = 2;
    bool curve = false;
    double curveMiddle = 0.0;
    double value = 0.0;

private:
    std::unique_ptr<qvSlider> slider;
};

/// A slider with two independent values (the second may be below the first).
class DravShaderParamDoubleSlider : public DravShaderParam {
public:
    DravShaderParamDoubleSlider();
    ~DravShaderParamDoubleSlider() override;
    std::unique_ptr<DravShaderParam> NewRow() const override;
    void CreateControls(qvTabbedWindow& dialog, int32_t id, int32_t x, int32_t y, int32_t width) override;
    void DestroyControls() override;
    void ShowValue() override;
    void ReadValue(int32_t eventId) override;
    bool TakesTabFocus() const override { return true; }
    qvControl* FocusControl() const override;
    qvSlider* Slider() const { return slider.get(); }

    ByteString label;
    double minimum = 0.0, maximum = 1.0;
    int32_t decimals = 2;
    double firstValue = 0.0, secondValue = 1.0;

private:
    std::unique_ptr<qvSlider> slider;
};

/// A menu of items with values, with or without a caption. A selected value of -1 makes it
/// a command menu: it shows its label as its title and reports a choice only during the
/// event of the choice.
class DravShaderParamMenu : public DravShaderParam {
public:
    DravShaderParamMenu();
    ~DravShaderParamMenu() override;
    std::unique_ptr<DravShaderParam> NewRow() const override;
    void CreateControls(qvTabbedWindow& dialog, int32_t id, int32_t x, int32_t y, int32_t width) override;
    void DestroyControls() override;
    void ShowValue() override;
    void ReadValue(int32_t eventId) override;
    qvControl* FocusControl() const override;
    qvMenu* Menu() const { return menu.get(); }
    /// Adds an item and its value.
    void AddItem(const char* text, int32_t value);
    /// The label shown beside the menu (the row then uses two ids).
    void SetLabel(const char* text);

    std::vector<ByteString> itemTexts;
    std::vector<int32_t> itemValues;
    ByteString label;
    bool hasLabel = false;
    int32_t selectedValue = -1;
    bool takesFocus = false;

private:
    std::unique_ptr<qvCaption> caption;
    std::unique_ptr<qvMenu> menu;
    int32_t menuId = 0;
};

/// A check box with its label.
class DravShaderParamCheckbox : public DravShaderParam {
public:
    DravShaderParamCheckbox();
    ~DravShaderParamCheckbox() override;
    std::unique_ptr<DravShaderParam> NewRow() const override;
    void CreateControls(qvTabbedWindow& dialog, int32_t id, int32_t x, int32_t y, int32_t width) override;
    void DestroyControls() override;
    void ShowValue() override;
    void ReadValue(int32_t eventId) override;
    bool TakesTabFocus() const override { return true; }
    qvControl* FocusControl() const override;

    ByteString label;
    bool checked = true;

private:
    std::unique_ptr<qvCheckbox> checkbox;
};
