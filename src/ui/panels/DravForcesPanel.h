#pragma once

#include "toolkit/qvPanel.h"

#include <cstdint>
#include <memory>

class DravDirectionControl;
class qvCaption;
class qvFill;
class qvMenu;
class qvSlider;

/// Panel 13 of the Set-Up Window ("Forces"): the scene's wind speed (a constant or a gust
/// preset), wind direction (presets, a direction ball and two sliders) and gravity. Every
/// change goes straight into the forces manager; the simulated objects are then flagged for
/// update and the scene evaluated again at the current frame. The panel keeps no state.
class DravForcesPanel : public qvPanelChild {
public:
    static constexpr int32_t kSpeedPresetMenuId = 1;
    static constexpr int32_t kSpeedSliderId = 2;
    static constexpr int32_t kDirectionMenuId = 3;
    static constexpr int32_t kDirectionBallId = 4;
    static constexpr int32_t kAngleSliderId = 5;
    static constexpr int32_t kElevationSliderId = 6;
    static constexpr int32_t kGravitySliderId = 7;

    DravForcesPanel(const qvRect& frame, qvWindow* parent);
    ~DravForcesPanel() override;

    const char* GetTypeName() const override { return "DravForcesPanel"; }
    bool HandleEvent(qvEvent& event) override;
    /// The layout is fixed.
    bool OnSize(qvEvent&) override { return true; }
    void RebuildFromScene(int32_t) override { Refresh(0); }
    void Refresh(int32_t) override { UpdateControls(); }
    using qvPanelChild::Refresh;
    /// The forces manager's values into the controls.
    void UpdateControls();

    qvMenu* SpeedPresetMenu() const { return windSpeedPresetMenu.get(); }
    qvSlider* SpeedSlider() const { return windSpeedSlider.get(); }
    DravDirectionControl* DirectionBall() const { return windDirectionBall.get(); }
    qvSlider* AngleSlider() const { return windAngleSlider.get(); }
    qvSlider* ElevationSlider() const { return windElevationSlider.get(); }
    qvSlider* GravitySlider() const { return gravitySlider.get(); }

private:
    std::unique_ptr<qvCaption> windSpeedCaption;
    std::unique_ptr<qvFill> windSpeedGroup;
    std::unique_ptr<qvMenu> windSpeedPresetMenu;
    std::unique_ptr<qvSlider> windSpeedSlider;
    std::unique_ptr<qvCaption> windDirectionCaption;
    std::unique_ptr<qvMenu> windDirectionMenu;
    std::unique_ptr<qvFill> windDirectionGroup;
    std::unique_ptr<DravDirectionControl> windDirectionBall;
    std::unique_ptr<qvSlider> windAngleSlider;
    std::unique_ptr<qvSlider> windElevationSlider;
    std::unique_ptr<qvCaption> gravityCaption;
    std::unique_ptr<qvFill> gravityGroup;
    std::unique_ptr<qvSlider> gravitySlider;
};
