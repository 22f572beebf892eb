#pragma once

#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvDivider.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/controls/qvTimeline.h"
#include "toolkit/controls/qvWidthMarker.h"
#include "toolkit/qvColor.h"
#include "toolkit/qvScrollbar.h"

#include <memory>
#include <vector>

namespace tolbtest {

/// One of every control in its usual states (enabled, disabled, pressed, checked, with
/// values), laid out on a 640 x 480 window; used by the gallery test and the benchmark.
class ControlGallery {
public:
    explicit ControlGallery(qvWindow* top) {
        const qvColor face(0x9000, 0xB000, 0xD000, qvColor::kModelRGB);
        const qvColor grey(0x6666, 0x6666, 0x6666, qvColor::kModelRGB);
        Add<qvCaption>(qvRect(10, 6, 300, 22), top, "Buttons and boxes", 2);
        Add<qvButton>(qvRect(10, 28, 90, 50), top, "OK", 1);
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
        Add<qvSlider>("Intensity", qvRect(10, 154, 310, 178), top, 20,
                      qvSliderSetup{.minimum = 0, .maximum = 100, .value = 65});
        Add<qvSlider>("Softness", qvRect(10, 182, 310, 212), top, 21,
                      qvSliderSetup{.minimum = 0, .maximum = 10, .value = 2.5, .decimals = 1, .labelMode = 1});
        Add<qvSlider>("Range", qvRect(10, 216, 310, 240), top, 22,
                      qvSliderSetup{.minimum = 0, .maximum = 100, .value = 20, .dualValue = true,
                                    .independentValues = true, .secondValue = 70, .rangeDrag = true});
        Add<qvSlider>("Disabled", qvRect(10, 244, 310, 268), top, 23,
                      qvSliderSetup{.minimum = 0, .maximum = 100, .value = 40})
            ->Disable();
        Add<qvSlider>("Width", qvRect(330, 154, 630, 182), top, 24,
                      qvSliderSetup{.minimum = 8, .maximum = 2048, .value = 256, .labelMode = 1, .entryFields = true});
        Add<qvSlider>("Log", qvRect(330, 186, 630, 210), top, 25,
                      qvSliderSetup{.minimum = 0, .maximum = 1000, .value = 100, .logarithmic = true});
        Add<qvCaption>(qvRect(330, 6, 630, 22), top, "Fields and bars", 2);
        auto* field = Add<qvEditField>(qvRect(330, 30, 430, 48), top, 30);
        field->SetText("Tolbrane");
        auto* number = Add<qvEditField>(qvRect(440, 30, 500, 48), top, 31, true);
        number->SetDouble(12.5);
        Add<qvScrollbar>(qvRect(330, 60, 630, 76), top, 32, false, 0, 100, 30);
        Add<qvScrollbar>(qvRect(610, 80, 626, 140), top, 33, true, 0, 10, 10);
        Add<qvScrollbar>(qvRect(330, 84, 400, 100), top, 34, false, 0, 0, 0);
        Add<qvWidthMarker>(qvRect(330, 104, 600, 118), top, 35, 0, 270, 120);
        Add<qvFill>(qvRect(330, 216, 380, 240), top, face, false);
        Add<qvFill>(qvRect(390, 216, 440, 240), top, grey, true);
        Add<qvDivider>(qvRect(10, 276, 630, 278), top, grey, true);
        Add<qvCaption>(qvRect(10, 284, 300, 298), top, "Timeline", 1);
        Add<qvTimeline>("Time", qvRect(10, 302, 630, 334), top, 10016,
                        qvTimelineSetup{.current = 95, .end = 300, .workStart = 30, .workEnd = 240,
                                        .visibleEnd = 300});
        Add<qvTimeline>("Frames", qvRect(10, 340, 630, 372), top, 10017,
                        qvTimelineSetup{.current = 40, .start = 20, .end = 200, .workStart = 20, .workEnd = 120,
                                        .visibleEnd = 220, .showFrameNumbers = true});
    }

    template <typename T, typename... Args>
    T* Add(Args&&... args) {
        auto control = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = control.get();
        controls.push_back(std::move(control));
        return raw;
    }

    std::vector<std::unique_ptr<qvWindow>> controls;
};

}  // namespace tolbtest
