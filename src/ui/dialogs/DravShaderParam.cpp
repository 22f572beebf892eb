// The control half of the shader dialog's rows (declared with the shaders, which fill them).

#include "materials/DravShaderParam.h"

#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvColorControls.h"
#include "toolkit/controls/qvDivider.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/qvColor.h"
#include "toolkit/qvControl.h"

#include <algorithm>
#include <cmath>
#include <string>

// ByteString's C-string view is one shared buffer: take a copy of its own.
static std::string Text(const ByteString& s) { return std::string(s.View()); }

static void SetTips(qvWindow& control, const DravShaderParam& row) {
    if (row.toolTip.Length() > 0) control.SetToolTip(Text(row.toolTip).c_str(), true);
    if (row.helpText.Length() > 0) control.SetHelpText(Text(row.helpText).c_str(), true);
}

static uint16_t Channel16(float value) { return uint16_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 65535.0f)); }

DravShaderParam::~DravShaderParam() = default;

// ---- Divider ----------------------------------------------------------------------------------

DravShaderParamDivider::DravShaderParamDivider() { height = 20; }
DravShaderParamDivider::~DravShaderParamDivider() = default;
std::unique_ptr<DravShaderParam> DravShaderParamDivider::NewRow() const {
    return std::make_unique<DravShaderParamDivider>();
}
void DravShaderParamDivider::CreateControls(qvTabbedWindow& dialog, int32_t, int32_t x, int32_t y, int32_t width) {
    divider = std::make_unique<qvDivider>(qvRect(x, y + 9, x + width, y + 11), &dialog,
                                          qvColor(26214, 26214, 26214, qvColor::kModelRGB), false);
}
void DravShaderParamDivider::DestroyControls() { divider.reset(); }
qvControl* DravShaderParamDivider::FocusControl() const { return divider.get(); }

// ---- Colour -----------------------------------------------------------------------------------

DravShaderParamColor::DravShaderParamColor() {
    idCount = 2;
    height = 30;
}
DravShaderParamColor::~DravShaderParamColor() = default;
std::unique_ptr<DravShaderParam> DravShaderParamColor::NewRow() const {
    return std::make_unique<DravShaderParamColor>();
}
void DravShaderParamColor::CreateControls(qvTabbedWindow& dialog, int32_t id, int32_t x, int32_t y, int32_t) {
    caption = std::make_unique<qvCaption>(qvRect(x + 10, y, x + 10 + labelWidth, y + 20), &dialog, Text(label).c_str());
    colorControl = std::make_unique<qvColorControl>(qvRect(x + labelWidth + 10, y, x + labelWidth + 36, y + 20), &dialog,
                                                    "", id, qvColor(65535, 65535, 65535, qvColor::kModelRGB));
    dropper = std::make_unique<qvDropper>(qvRect(x + labelWidth + 41, y, x + labelWidth + 61, y + 20), &dialog, id + 1,
                                          colorControl.get());
    SetTips(*colorControl, *this);
    SetTips(*dropper, *this);
}
void DravShaderParamColor::DestroyControls() {
    dropper.reset();
    colorControl.reset();
    caption.reset();
}
void DravShaderParamColor::ShowValue() {
    if (colorControl == nullptr) return;
    colorControl->SetColor(qvColor(Channel16(red), Channel16(green), Channel16(blue), qvColor::kModelRGB));
}
void DravShaderParamColor::ReadValue(int32_t) {
    if (colorControl == nullptr) return;
    const qvColor& c = colorControl->GetColor();
    red = c.GetRed() / 65535.0f;
    green = c.GetGreen() / 65535.0f;
    blue = c.GetBlue() / 65535.0f;
    alpha = 1.0f;
}
qvControl* DravShaderParamColor::FocusControl() const { return colorControl.get(); }

// ---- Sliders ----------------------------------------------------------------------------------

DravShaderParamSlider::DravShaderParamSlider() { height = 28; }
DravShaderParamSlider::~DravShaderParamSlider() = default;
std::unique_ptr<DravShaderParam> DravShaderParamSlider::NewRow() const {
    return std::make_unique<DravShaderParamSlider>();
}
void DravShaderParamSlider::CreateControls(qvTabbedWindow& dialog, int32_t id, int32_t x, int32_t y, int32_t width) {
    qvSliderSetup setup;
    setup.minimum = minimum;
    setup.maximum = maximum;
    setup.value = value;
    setup.decimals = decimals;
    setup.entryFields = true;
    setup.logarithmic = curve;
    setup.middleValue = curveMiddle;
    slider = std::make_unique<qvSlider>(Text(label).c_str(), qvRect(x, y, x + width, y + 28), &dialog, id, setup);
    SetTips(*slider, *this);
}
void DravShaderParamSlider::DestroyControls() { slider.reset(); }
void DravShaderParamSlider::ShowValue() {
    if (slider != nullptr) slider->SetValue(value);
}
void DravShaderParamSlider::ReadValue(int32_t) {
    if (slider != nullptr) value = slider->GetValue();
}
qvControl* DravShaderParamSlider::FocusControl() const { return slider.get(); }

DravShaderParamDoubleSlider::DravShaderParamDoubleSlider() { height = 28; }
DravShaderParamDoubleSlider::~DravShaderParamDoubleSlider() = default;
std::unique_ptr<DravShaderParam> DravShaderParamDoubleSlider::NewRow() const {
    return std::make_unique<DravShaderParamDoubleSlider>();
}
void DravShaderParamDoubleSlider::CreateControls(qvTabbedWindow& dialog, int32_t id, int32_t x, int32_t y,
                                                 int32_t width) {
    qvSliderSetup setup;
    setup.minimum = minimum;
    setup.maximum = maximum;
    setup.value = firstValue;
    setup.decimals = decimals;
    setup.entryFields = true;
    setup.dualValue = true;
    setup.independentValues = true;
    slider = std::make_unique<qvSlider>(Text(label).c_str(), qvRect(x, y, x + width, y + 28), &dialog, id, setup);
    slider->SetValue2(secondValue);
    SetTips(*slider, *this);
}
void DravShaderParamDoubleSlider::DestroyControls() { slider.reset(); }
void DravShaderParamDoubleSlider::ShowValue() {
    if (slider == nullptr) return;
    slider->SetValue(firstValue);
    slider->SetValue2(secondValue);
}
void DravShaderParamDoubleSlider::ReadValue(int32_t) {
    if (slider == nullptr) return;
    firstValue = slider->GetValue();
    secondValue = slider->GetValue2();
}
qvControl* DravShaderParamDoubleSlider::FocusControl() const { return slider.get(); }

// ---- Menu -------------------------------------------------------------------------------------

DravShaderParamMenu::DravShaderParamMenu() = default;
DravShaderParamMenu::~DravShaderParamMenu() = default;
std::unique_ptr<DravShaderParam> DravShaderParamMenu::NewRow() const { return std::make_unique<DravShaderParamMenu>(); }
void DravShaderParamMenu::AddItem(const char* text, int32_t value) {
    itemTexts.emplace_back(text);
    itemValues.push_back(value);
}
void DravShaderParamMenu::SetLabel(const char* text) {
    label.AssignCString(text);
    hasLabel = true;
    idCount = 2;
}
void DravShaderParamMenu::CreateControls(qvTabbedWindow& dialog, int32_t id, int32_t x, int32_t y, int32_t width) {
    menuId = id;
    if (hasLabel) {
        caption = std::make_unique<qvCaption>(qvRect(x + 10, y + 2, x + width / 2, y + 19), &dialog, Text(label).c_str());
        menu = std::make_unique<qvMenu>(qvRect(x + width / 2, y, x + width, y + 17), &dialog, id);
    } else {
        menu = std::make_unique<qvMenu>(qvRect(x, y, x + width, y + 17), &dialog, id);
    }
    for (size_t i = 0; i < itemTexts.size(); ++i) menu->AddItem(Text(itemTexts[i]).c_str(), itemValues[i]);
    menu->SetFocusable(takesFocus);
    SetTips(*menu, *this);
}
void DravShaderParamMenu::DestroyControls() {
    menu.reset();
    caption.reset();
}
void DravShaderParamMenu::ShowValue() {
    if (menu == nullptr) return;
    if (selectedValue >= 0)
        menu->SelectValue(selectedValue);
    else
        menu->SetTitle(Text(label).c_str(), false, false);
}
void DravShaderParamMenu::ReadValue(int32_t eventId) {
    if (menu == nullptr) return;
    const int32_t old = selectedValue;
    selectedValue = menu->GetSelectedValue();
    if (old != -1) return;
    // A command menu reports its choice only during the event of the choice.
    menu->SetTitle(Text(label).c_str(), false, false);
    if (eventId != menuId) selectedValue = -1;
}
qvControl* DravShaderParamMenu::FocusControl() const { return menu.get(); }

// ---- Check box --------------------------------------------------------------------------------

DravShaderParamCheckbox::DravShaderParamCheckbox() = default;
DravShaderParamCheckbox::~DravShaderParamCheckbox() = default;
std::unique_ptr<DravShaderParam> DravShaderParamCheckbox::NewRow() const {
    return std::make_unique<DravShaderParamCheckbox>();
}
void DravShaderParamCheckbox::CreateControls(qvTabbedWindow& dialog, int32_t id, int32_t x, int32_t y, int32_t width) {
    checkbox = std::make_unique<qvCheckbox>(qvRect(x, y, x + width, y + 17), &dialog, Text(label).c_str(), id);
    SetTips(*checkbox, *this);
    ShowValue();
}
void DravShaderParamCheckbox::DestroyControls() { checkbox.reset(); }
void DravShaderParamCheckbox::ShowValue() {
    if (checkbox == nullptr) return;
    if (checked)
        checkbox->Check();
    else
        checkbox->Uncheck();
}
void DravShaderParamCheckbox::ReadValue(int32_t) {
    if (checkbox != nullptr) checked = checkbox->IsChecked();
}
qvControl* DravShaderParamCheckbox::FocusControl() const { return checkbox.get(); }
