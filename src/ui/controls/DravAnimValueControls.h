#pragma once

#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvDirection.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvRotation.h"
#include "toolkit/controls/qvSlider.h"

#include <memory>

class ImageBuffer;
class qvPicture;

// The animation-control panel's value controls: the toolkit's controls, which keep their
// values and notify their parent as always, told to the timeline while the user handles them.
// A press marks an edit in progress on the timeline and, with timeline sync on, moves the time
// marker to the first frame of the primary segment; the release ends the edit. Without a
// timeline they behave exactly as their bases.

namespace animcontrols {
/// The edit-in-progress flag of the timeline (set or cleared).
void MarkControlEdit(bool inProgress);
/// With timeline sync on, the time marker goes to the primary segment's first frame.
void SyncMarkerToSegment();
}  // namespace animcontrols

/// A control whose press and release are told to the timeline: `withEditFlag` marks the edit
/// in progress from the press to the release.
template <class Base, bool withEditFlag = true>
class DravTimelineValueControl : public Base {
public:
    using Base::Base;
    bool OnMouseDown(qvEvent& event) override {
        const bool result = Base::OnMouseDown(event);
        if (withEditFlag) animcontrols::MarkControlEdit(true);
        animcontrols::SyncMarkerToSegment();
        return result;
    }
    bool OnMouseUp(qvEvent& event) override {
        const bool result = Base::OnMouseUp(event);
        if (withEditFlag) animcontrols::MarkControlEdit(false);
        return result;
    }
};

using DravSliderControl = DravTimelineValueControl<qvSlider>;
using DravCheckboxControl = DravTimelineValueControl<qvCheckbox>;
using DravRotationControl = DravTimelineValueControl<qvRotation>;
using DravScaleControl = DravTimelineValueControl<qvScale>;
using DravDirectionKnobControl = DravTimelineValueControl<qvDirectionKnob>;
/// The menu's release belongs to its pop-up: only the press is told.
using DravMenuControl = DravTimelineValueControl<qvMenu, false>;

/// The direction control shows its direction as a rendered, lit ball (the preferences'
/// direction preview scene turned by the two angles) over its background bitmap.
class DravDirectionControl : public DravTimelineValueControl<qvDirection> {
public:
    DravDirectionControl(const char* title, const qvRect& frame, qvWindow* parent, int32_t id, double elevation,
                         double azimuth, bool threeD);
    ~DravDirectionControl() override;

    const char* GetTypeName() const override { return "DravDirectionControl"; }
    bool Draw(qvEvent& event) override;
    bool HandleEvent(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;
    /// The last rendered preview (null before the first render).
    const qvPicture* Preview() const { return preview.get(); }

private:
    void RenderPreview();

    std::unique_ptr<ImageBuffer> backgroundImage;
    std::unique_ptr<qvPicture> backgroundPicture;
    std::unique_ptr<qvPicture> preview;
};
