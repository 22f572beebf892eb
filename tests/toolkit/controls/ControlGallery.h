/*
 * Builds a fixed scene of controls on a given top window in one constructor call. Add makes a
 * control, stores it in the vector that owns it and hands back a raw pointer, through which the
 * constructor then sets values and states. The left and middle columns run from x 10 to 310 and
 * from 330 to 630, with wide rows such as the timelines across both; the right column, 650 to 950,
 * holds colour and direction controls. Three controls are also kept as members, so that the user
 * of the gallery can act on them after construction.
 */
#pragma once

#include "toolkit/controls/qvBackgroundChooser.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvColorControls.h"
#include "toolkit/controls/qvDirection.h"
#include "toolkit/controls/qvDivider.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvPictureChooser.h"
#include "toolkit/controls/qvRotation.h"
#include "toolkit/controls/qvScrollButton.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/controls/qvTabs.h"
#include "toolkit/controls/qvTimeline.h"
#include "toolkit/controls/qvWidthMarker.h"
#include "foundation/qvColor.h"
#include "toolkit/qvScrollbar.h"

#include <memory>
#include <vector>

namespace tolbtest {

/// One of every control in its usual states (enabled, disabled, pressed, checked, with
/// values), laid out on a 960 x 600 window; used by the gallery test and the benchmark.
class ControlGallery {
public:
    // The window must exist beforehand, as it becomes the parent of the controls. Positions are
    // fixed numbers with no layout step behind them, so a new control needs a free spot; the
    // outermost edges in use are 950 across and 590 down.
    explicit ControlGallery(qvWindow* top) {
        const qvColor face(0x9000, 0xB000, 0xD000, qvColor::kModelRGB);
        const qvColor grey(0x6666, 0x6666, 0x6666, qvColor::kModelRGB);
        Add<qvCaption>(qvRect(10, 6, 300, 22), top, "Buttons and boxes", 2);
        Add<qvButton>(qvRect(10, 28, 90, 50), top, "OK", 1);
        // Add returns the control, so a state can be set in the same statement where no name is
        // needed later.
        Add<qvButton>(qvRect(100, 28, 180, 50), top, "Cancel", 2)->Disable();
        Add<qvButton>(qvRect(190, 28, 290, 50), top, "Coloured", 3, true, &face);
        auto* checked = Add<qvCheckbox>(qvRect(10, 58, 150, 76), top, "Checked box", 4);
        checked->Check();
        Add<qvCheckbox>(qvRect(160, 58, 300, 76), top, "Unchecked box", 5);
        Add<qvCheckbox>(qvRect(10, 80, 150, 98), top, "Disabled box", 6)->Disable();
        auto* radio = Add<qvCheckbox>(qvRect(160, 80, 300, 98), top, "Radio on", 7, true, true);
        radio->Check();
        Add<qvCheckbox>(qvRect(160, 102, 300, 120), top, "Radio off", 8, true, true);
        Add<qvCheckbox>(qvRect(10, 102, 150, 120), top, "Box on the right", 9, false);
        Add<qvDivider>(qvRect(10, 128, 630, 130), top, grey, false);
        Add<qvCaption>(qvRect(10, 136, 300, 150), top, "Sliders", 1);
        // Designated initialisers have to follow the order in which qvSliderSetup declares its
        // fields, and a field left out keeps its default. The sliders below therefore name just
        // what sets them apart.
        Add<qvSlider>("Intensity", qvRect(10, 154, 310, 178), top, 20,
                      qvSliderSetup{.minimum = 0, .maximum = 100, .value = 65});
        Add<qvSlider>("Softness", qvRect(10, 182, 310, 212), top, 21,
                      qvSliderSetup{.minimum = 0, .maximum = 10, .value = 2.5, .decimals = 1, .labelMode = 1});
        // The form with two values: 20 and 70 mark a span of 50 on the scale from 0 to 100.
        Add<qvSlider>("Range", qvRect(10, 216, 310, 240), top, 22,
                      qvSliderSetup{.minimum = 0, .maximum = 100, .value = 20, .dualValue = true,
                                    .independentValues = true, .secondValue = 70, .rangeDrag = true});
        Add<qvSlider>("Disabled", qvRect(10, 244, 310, 268), top, 23,
                      qvSliderSetup{.minimum = 0, .maximum = 100, .value = 40})
            ->Disable();
        Add<qvSlider>("Width", qvRect(330, 154, 630, 182), top, 24,
                      qvSliderSetup{.minimum = 8, .maximum = 2048, .value = 256, .labelMode = 1, .entryFields = true});
        // On a linear scale 100 of 1000 would sit at a tenth of the track. The minimum is 0, which
        // has no logarithm, so this slider also covers that edge.
        Add<qvSlider>("Log", qvRect(330, 186, 630, 210), top, 25,
                      qvSliderSetup{.minimum = 0, .maximum = 1000, .value = 100, .logarithmic = true});
        Add<qvCaption>(qvRect(330, 6, 630, 22), top, "Fields and bars", 2);
        auto* field = Add<qvEditField>(qvRect(330, 30, 430, 48), top, 30);
        field->SetText("Tolbrane");
        auto* number = Add<qvEditField>(qvRect(440, 30, 500, 48), top, 31, true);
        number->SetDouble(12.5);
        // Three cases for the bars: a value inside the range (30 in 0 to 100), a value at its end
        // (10 in 0 to 10), and an empty range from 0 to 0, where dividing by the range would
        // divide by zero.
        Add<qvScrollbar>(qvRect(330, 60, 630, 76), top, 32, false, 0, 100, 30);
        Add<qvScrollbar>(qvRect(610, 80, 626, 140), top, 33, true, 0, 10, 10);
        Add<qvScrollbar>(qvRect(330, 84, 400, 100), top, 34, false, 0, 0, 0);
        Add<qvWidthMarker>(qvRect(330, 104, 600, 118), top, 35, 0, 270, 120);
        Add<qvFill>(qvRect(330, 216, 380, 240), top, face, false);
        Add<qvFill>(qvRect(390, 216, 440, 240), top, grey, true);
        Add<qvDirectionKnob>("Spread", qvRect(450, 214, 630, 268), top, 36, 30, 150, true, false, true);
        Add<qvDivider>(qvRect(10, 276, 630, 278), top, grey, true);
        Add<qvCaption>(qvRect(10, 284, 300, 298), top, "Timeline", 1);
        Add<qvTimeline>("Time", qvRect(10, 302, 630, 334), top, 10016,
                        qvTimelineSetup{.current = 95, .end = 300, .workStart = 30, .workEnd = 240,
                                        .visibleEnd = 300});
        // Starts at 20, and its visible end of 220 lies 20 past its end of 200, so a stretch
        // beyond the end is in view. In the timeline above both ends are 300.
        Add<qvTimeline>("Frames", qvRect(10, 340, 630, 372), top, 10017,
                        qvTimelineSetup{.current = 40, .start = 20, .end = 200, .workStart = 20, .workEnd = 120,
                                        .visibleEnd = 220, .showFrameNumbers = true});
        // Menus, spin buttons and pictures.
        Add<qvCaption>(qvRect(10, 384, 300, 398), top, "Menus and pictures", 1);
        auto* menu = Add<qvMenu>(qvRect(10, 404, 150, 424), top, 40);
        menu->AddItem("Shapes:Star", 1);
        menu->AddSeparator();
        menu->AddItem("Circle", 2);
        // The items have to be added before one can be selected; value 1 belongs to the first of
        // them.
        menu->SelectValue(1);
        auto* small = Add<qvMenu>(qvRect(160, 406, 280, 422), top, 41);
        small->AddItem("Disabled menu", 1);
        small->Disable();
        auto* slider = Add<qvMenuSlider>(qvRect(290, 396, 450, 427), top, 42, 0, 100, 60, true, true);
        slider->Menu()->AddItem("Menu slider", 1);
        // Caption-edits take the field's position and not a frame. Here the field is at x 60, so
        // its 45 wide caption starts at 60 - 45 = 15 and the spin button at 60 + 40 = 100. The
        // next one has its caption above, at 452 - 14 = 438.
        Add<qvCapEd>(top, 43, "Depth", false, 60, 440, 45, 12.5, 1, 10, 40, true);
        Add<qvCapEd>(top, 44, "Bevel", true, 180, 452, 50, 3, 1, 10, 40, true);
        auto* tool = Add<qvPictureButton>(qvRect(250, 440, 290, 470), top, 45);
        tool->SetNormalPicture(1087);
        auto* swatch = Add<qvColorControl>(qvRect(300, 440, 330, 462), top, "", 46,
                                           qvColor(0xE000, 0x6000, 0x2000, qvColor::kModelRGB));
        // The dropper is given the swatch it fills, so the swatch has to be made first.
        Add<qvDropper>(qvRect(336, 441, 356, 461), top, 47, swatch);
        auto* tabs = Add<qvTabs>(qvRect(370, 440, 630, 462), top, 48);
        tabs->AddTab(1600, 80);
        tabs->AddTab(1601, 80);
        tabs->SetSelected(0);
        Add<qvTextList>(qvRect(10, 480, 310, 590), top, 49,
                        std::vector<std::string>{"Tolbrane 3D", "A text list with scroll bars", "of lines that",
                                                 "scroll up and down", "and sideways", "line 6", "line 7", "line 8"});
        // Colour, rotation and scale.
        Add<qvCaption>(qvRect(650, 6, 950, 22), top, "Colour and direction", 2);
        // A picker takes two ids, the second for its step buttons: 50 and 51 here, 52 and 53 for
        // the next one, so the rotation goes on with 54.
        auto* picker = Add<qvColorOpacityPicker>(qvRect(650, 28, 950, 258), top, 50, 51);
        picker->SetColor(qvColor(0x3000, 0x9000, 0xE000, qvColor::kModelRGB), true, true);
        auto* opacity = Add<qvColorOpacityPicker>(qvRect(650, 264, 950, 420), top, 52, 53);
        // Setting an opacity empties the colour fields, so the two pickers show both forms.
        opacity->SetOpacity(0.6);
        Add<qvRotation>("Rotation", qvRect(650, 430, 800, 590), top, 54, 30, 45, 0, 50, true);
        Add<qvScale>("Scale", qvRect(810, 430, 950, 590), top, 55, 100, 100, 100, true);
        // States that input gives (the gallery test hovers, presses and focuses these) and
        // image wells.
        Add<qvCaption>(qvRect(330, 480, 630, 494), top, "States and images", 1);
        Add<qvButton>(qvRect(330, 500, 380, 522), top, "Plain", 60);
        pressedButton = Add<qvPictureButton>(qvRect(388, 500, 412, 522), top, 68);
        pressedButton->SetNormalPicture(1600);
        pressedButton->SetPressedPicture(1601);
        // Sets the pressed state directly, with no mouse event, so the picture for that state is
        // the one chosen.
        pressedButton->Press();
        hoveredButton = Add<qvPictureButton>(qvRect(420, 500, 444, 522), top, 61);
        hoveredButton->SetNormalPicture(1604);
        // Loading the hover picture does not show it yet: the pointer has to be brought over the
        // button after construction.
        hoveredButton->SetHoverPicture(20628);
        hoveredButton->SetPressedPicture(1605);
        focusedField = Add<qvEditField>(qvRect(456, 502, 540, 520), top, 62);
        // This sets the text alone; the focus has to be given from outside.
        focusedField->SetText("Focused");
        Add<qvCheckbox>(qvRect(550, 502, 630, 520), top, "Box", 63);
        Add<qvPictureChooser>(qvRect(330, 534, 370, 574), top, 64, true, "Image: ");
        auto* hostImage = Add<qvPictureChooser>(qvRect(380, 534, 420, 574), top, 65, true, "Image: ");
        // The chooser before this one stays without an image; this one gets an image name and is
        // selected, so both looks stand side by side.
        hostImage->SetImage("|Layer 1", nullptr);
        hostImage->SetSelected(true);
        auto* background = Add<qvBackgroundChooser>(qvRect(430, 540, 513, 568), top, 66, true);
        // Channels are fractions from 0 to 1 here, unlike the 16-bit channels of qvColor used
        // above.
        background->SetColor(0.2, 0.4, 0.8);
        background->SetOpacity(0.7);
        Add<qvBackgroundChooser>(qvRect(530, 540, 613, 568), top, 67, false)->Disable();
    }

    // T must derive from qvWindow, and qvWindow needs a virtual destructor, because the vector
    // deletes through that base. The raw pointer is taken before the move, which leaves control
    // null. It stays valid while the vector grows: the unique_ptrs move, the controls do not.
    template <typename T, typename... Args>
    T* Add(Args&&... args) {
        auto control = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = control.get();
        controls.push_back(std::move(control));
        return raw;
    }

    // Owns the controls; pointers returned by Add end with the gallery.
    std::vector<std::unique_ptr<qvWindow>> controls;
    // This and the next two point into controls and must not be deleted.
    qvPictureButton* pressedButton = nullptr;
    qvPictureButton* hoveredButton = nullptr;
    qvEditField* focusedField = nullptr;
};

}  // namespace tolbtest
