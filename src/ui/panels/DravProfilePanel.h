#pragma once

#include "toolkit/qvPanel.h"

#include <cstdint>
#include <memory>

class DravProfileToolbar;
class DravProfileViewer;
class ObjectX;
class ObjectXStyle;
class qvFill;

/// Panel 12 of the Set-Up Window ("Material Splits"): where the bevel profile of the selected
/// vector or lathe object is shown below a tool row, on the scene camera "profile_cam".
class DravProfilePanel : public qvPanelChild {
public:
    /// The profile view covers the panel from this height down.
    static constexpr int32_t kViewTop = 41;

    DravProfilePanel(const qvRect& frame, qvWindow* parent);
    ~DravProfilePanel() override;

    const char* GetTypeName() const override { return "DravProfilePanel"; }
    bool HandleEvent(qvEvent&) override { return true; }
    bool OnSize(qvEvent& event) override;
    /// Fits "profile_cam" to the profile view's area again, then refreshes.
    void RebuildFromScene(int32_t code) override;
    /// Redraws the profile view when it shows.
    void Refresh(int32_t code) override;
    using qvPanelChild::Refresh;

    /// The profile view's area in panel coordinates: below the tool row, empty (height 0)
    /// when the panel is not taller than the row.
    qvRect ProfileViewBounds() const;
    bool IsViewShown() const { return viewShown; }
    /// The point editor shows the object's extrusion style (none: nothing to edit).
    void SetEditedObject(ObjectX* object);
    /// The point editor shows the style's bevel profiles (null: nothing to edit).
    void ShowStyle(ObjectXStyle* style);
    DravProfileToolbar* Toolbar() const { return toolbar.get(); }
    DravProfileViewer* Viewer() const { return viewer.get(); }

private:
    std::unique_ptr<DravProfileViewer> viewer;
    std::unique_ptr<DravProfileToolbar> toolbar;
    std::unique_ptr<qvFill> upperLine;
    std::unique_ptr<qvFill> lowerLine;
    bool viewShown = false;
};
