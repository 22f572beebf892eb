// The control half of the shader dialog's rows (declared with the shaders, which fill them).

#include "materials/DravShaderParam.h"

#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvColorControls.h"
#include "toolkit/controls/qvDivider.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvSlider.h"
#include "foundation/qvColor.h"
#include "toolkit/qvControl.h"

#include <algorithm>
#include <cmath>
#include <string>

// ByteString's C-string view is one shared buffer: take a copy of its own.
static std::string Text(const ByteString& s) { return std::string(s.View()); }

// An empty text is skipped, so a control without a tip or help is left as it was built.
static void SetTips(qvWindow& control, const DravShaderParam& row) {
    if (row.toolTip.Length() > 0) control.SetToolTip(Text(row.toolTip).c_str(), true);
    if (row.helpText.Length() > 0) control.SetHelpText(Text(row.helpText).c_str(), true);
}

// Clamping comes before scaling, so values outside 0 to 1 cannot wrap in 16 bits: 1.5 gives 65535,
// -0.2 gives 0 and 0.5 gives 32768.
static uint16_t Channel16(float value) { return uint16_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 65535.0f)); }

DravShaderParam::DravShaderParam(int32_t ids, int32_t rowHeight) : idCount(ids), height(rowHeight) {}

// Frees the controls of a row that dies while they still exist; after the dialog's own
// DestroyControls call the list is empty and nothing happens.
DravShaderParam::~DravShaderParam() { DestroyControls(); }

// The main pointer is cleared first, since ShowValue and ReadValue take null to mean that there is
// no control. The controls go last to first, so a colour row's dropper is destroyed before the
// swatch it points to.
void DravShaderParam::DestroyControls() {
    mainControl = nullptr;
    while (!controls.empty()) controls.pop_back();
}

void DravShaderParam::Keep(std::unique_ptr<qvWindow> control) { controls.push_back(std::move(control)); }

// Keeps the control that carries the row's value. The list owns it and mainControl only points to
// it, which makes it the one Main returns.
void DravShaderParam::KeepMain(std::unique_ptr<qvControl> control) {
    mainControl = control.get();
    SetTips(*mainControl, *this);
    controls.push_back(std::move(control));
}

// The cast is unchecked: Control must be the type that the row's CreateControls handed to
// KeepMain. Null stays null, so callers test the result.
template <class Control>
Control* DravShaderParam::Main() const {
    return static_cast<Control*>(mainControl);
}

// ---- Divider ----------------------------------------------------------------------------------

void DravShaderParamDivider::CreateControls(qvTabbedWindow& dialog, int32_t, int32_t x, int32_t y, int32_t width) {
    // A two-pixel line in the middle of a 20-pixel band, in a grey of 26214 / 65535 = 0.4. It has
    // no value, so the id is not used.
    KeepMain(std::make_unique<qvDivider>(qvRect(x, y + 9, x + width, y + 11), &dialog,
                                         qvColor(26214, 26214, 26214, qvColor::kModelRGB), false));
}

// ---- Colour -----------------------------------------------------------------------------------

qvColorControl* DravShaderParamColor::ColorControl() const { return Main<qvColorControl>(); }

// Uses two ids, id for the swatch and id + 1 for the dropper, so the row's idCount must cover
// both. With x = 265 and a label width of 100 the caption spans 275 to 375, the swatch 375 to 401
// and the dropper 406 to 426.
void DravShaderParamColor::CreateControls(qvTabbedWindow& dialog, int32_t id, int32_t x, int32_t y, int32_t) {
    Keep(std::make_unique<qvCaption>(qvRect(x + 10, y, x + 10 + labelWidth, y + 20), &dialog, Text(label).c_str()));
    auto color = std::make_unique<qvColorControl>(qvRect(x + labelWidth + 10, y, x + labelWidth + 36, y + 20), &dialog,
                                                  "", id, qvColor(65535, 65535, 65535, qvColor::kModelRGB));
    // Taken before the move below empties the unique_ptr; the dropper needs the swatch's address.
    qvColorControl* swatch = color.get();
    KeepMain(std::move(color));
    auto dropper = std::make_unique<qvDropper>(qvRect(x + labelWidth + 41, y, x + labelWidth + 61, y + 20), &dialog,
                                               id + 1, swatch);
    SetTips(*dropper, *this);
    Keep(std::move(dropper));
}
void DravShaderParamColor::ShowValue() {
    if (ColorControl() == nullptr) return;
    ColorControl()->SetColor(qvColor(Channel16(red), Channel16(green), Channel16(blue), qvColor::kModelRGB));
}
// The control works in 16-bit channels, so a value comes back rounded to a step of 1/65535: 0.5 is
// shown as 32768 and read as about 0.500008. Alpha is set to 1 whatever it was, as only three
// channels are read.
void DravShaderParamColor::ReadValue(int32_t) {
    if (ColorControl() == nullptr) return;
    const qvColor& c = ColorControl()->GetColor();
    red = c.GetRed() / 65535.0f;
    green = c.GetGreen() / 65535.0f;
    blue = c.GetBlue() / 65535.0f;
    alpha = 1.0f;
}

// ---- Sliders ----------------------------------------------------------------------------------

qvSlider* DravShaderParamSlider::Slider() const { return Main<qvSlider>(); }

void DravShaderParamSlider::CreateControls(qvTabbedWindow& dialog, int32_t id, int32_t x, int32_t y, int32_t width) {
    qvSliderSetup setup;
    setup.minimum = minimum;
    setup.maximum = maximum;
    setup.value = value;
    setup.decimals = decimals;
    setup.entryFields = true;
    // The curve flag and its middle value go to the slider, which does the mapping; value itself
    // stays in the row's own units between minimum and maximum.
    setup.logarithmic = curve;
    setup.middleValue = curveMiddle;
    KeepMain(std::make_unique<qvSlider>(Text(label).c_str(), qvRect(x, y, x + width, y + 28), &dialog, id, setup));
}
// Does nothing before CreateControls or after DestroyControls, so the row's value survives without
// a window.
void DravShaderParamSlider::ShowValue() {
    if (Slider() != nullptr) Slider()->SetValue(value);
}
void DravShaderParamSlider::ReadValue(int32_t) {
    if (Slider() != nullptr) value = Slider()->GetValue();
}

qvSlider* DravShaderParamDoubleSlider::Slider() const { return Main<qvSlider>(); }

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
    KeepMain(std::make_unique<qvSlider>(Text(label).c_str(), qvRect(x, y, x + width, y + 28), &dialog, id, setup));
    // The setup has room for the first value only, so the second is set once the slider exists.
    // Slider() already works here because KeepMain has stored the pointer.
    Slider()->SetValue2(secondValue);
}
void DravShaderParamDoubleSlider::ShowValue() {
    if (Slider() == nullptr) return;
    Slider()->SetValue(firstValue);
    Slider()->SetValue2(secondValue);
}
void DravShaderParamDoubleSlider::ReadValue(int32_t) {
    if (Slider() == nullptr) return;
    firstValue = Slider()->GetValue();
    secondValue = Slider()->GetValue2();
}

// ---- Menu -------------------------------------------------------------------------------------

qvMenu* DravShaderParamMenu::Menu() const { return Main<qvMenu>(); }

// The two lists run in parallel: text i belongs to value i, so they must grow together.
void DravShaderParamMenu::AddItem(const char* text, int32_t value) {
    itemTexts.emplace_back(text);
    itemValues.push_back(value);
}
void DravShaderParamMenu::SetLabel(const char* text) {
    label.AssignCString(text);
    hasLabel = true;
    // A labelled row counts two ids, which moves the ids of the rows after it up by one. The count
    // has to be settled before the dialog hands out ids.
    idCount = 2;
}
void DravShaderParamMenu::CreateControls(qvTabbedWindow& dialog, int32_t id, int32_t x, int32_t y, int32_t width) {
    // Remembered so that ReadValue can tell this menu's own event from another control's.
    menuId = id;
    int32_t left = x;
    if (hasLabel) {
        Keep(std::make_unique<qvCaption>(qvRect(x + 10, y + 2, x + width / 2, y + 19), &dialog, Text(label).c_str()));
        // With a label the menu takes the right half: for x = 265 and width 200 the caption spans
        // 275 to 365 and the menu 365 to 465.
        left = x + width / 2;
    }
    KeepMain(std::make_unique<qvMenu>(qvRect(left, y, x + width, y + 17), &dialog, id));
    for (size_t i = 0; i < itemTexts.size(); ++i) Menu()->AddItem(Text(itemTexts[i]).c_str(), itemValues[i]);
    Menu()->SetFocusable(takesFocus);
}
void DravShaderParamMenu::ShowValue() {
    if (Menu() == nullptr) return;
    // A negative value means that nothing is chosen, and the label stands in as the menu's title.
    if (selectedValue >= 0)
        Menu()->SelectValue(selectedValue);
    else
        Menu()->SetTitle(Text(label).c_str(), false, false);
}
void DravShaderParamMenu::ReadValue(int32_t eventId) {
    if (Menu() == nullptr) return;
    // The value before the read tells the two kinds apart: -1 marks a command menu, while other
    // values simply follow the selection.
    const int32_t old = selectedValue;
    selectedValue = Menu()->GetSelectedValue();
    if (old != -1) return;
    // A command menu reports its choice only during the event of the choice.
    Menu()->SetTitle(Text(label).c_str(), false, false);
    // With -1 before and item 3 selected, an event of this menu leaves 3, and an event of another
    // control, or -1 for none, puts -1 back.
    if (eventId != menuId) selectedValue = -1;
}

// ---- Check box --------------------------------------------------------------------------------

void DravShaderParamCheckbox::CreateControls(qvTabbedWindow& dialog, int32_t id, int32_t x, int32_t y, int32_t width) {
    KeepMain(std::make_unique<qvCheckbox>(qvRect(x, y, x + width, y + 17), &dialog, Text(label).c_str(), id));
    // The box is built without a state, so the stored one is put in at once.
    ShowValue();
}
void DravShaderParamCheckbox::ShowValue() {
    auto* checkbox = Main<qvCheckbox>();
    if (checkbox == nullptr) return;
    if (checked)
        checkbox->Check();
    else
        checkbox->Uncheck();
}
void DravShaderParamCheckbox::ReadValue(int32_t) {
    if (auto* checkbox = Main<qvCheckbox>(); checkbox != nullptr) checked = checkbox->IsChecked();
}
