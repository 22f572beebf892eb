#pragma once

#include "ui/KeptMember.h"

#include "toolkit/qvGLWindow.h"
#include "toolkit/qvPanel.h"

#include <cstdint>
#include <memory>

class DravLightStyle;
class DravSwatchControl;
class LightDirectionTracker;
class LightX;
class qvCheckbox;
class qvColorControl;
class qvDropper;
class qvFill;
class qvCaption;
class qvMenu;
class qvSlider;

/// The small view of the Light Editor: a ball lit by the working scene's lights, seen from
/// where the main camera looks. Dragging in it turns the selected light: down and up change
/// its elevation (180 degrees over the view's height), left and right its azimuth (360
/// degrees over its width).
class DravLightingViewer : public qvGLWindow {
public:
    DravLightingViewer(const qvRect& frame, qvWindow* parent);
    ~DravLightingViewer() override;

    const char* GetTypeName() const override { return "DravLightingViewer"; }
    bool Draw(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;

    /// Binds the working scene's "lighting_cam" (given the view's aspect) to a new tracker.
    void BindLightingCamera();
    /// Drops the tracker, which points into the scene (its scene is closing).
    void ForgetScene();
    LightDirectionTracker* Tracker() const { return tracker.get(); }
    void SetDragEnabled(bool on) { dragEnabled = on; }
    bool IsDragEnabled() const { return dragEnabled; }
    /// Draws the preview into the window at once (the paint handler does the same).
    void DrawPreview();

private:
    std::unique_ptr<LightDirectionTracker> tracker;
    bool dragEnabled = false;
    bool dragging = false;
};

/// Panel 9 of the Set-Up Window ("Light Editor"): one light of the working scene at a time,
/// chosen in a menu: on or off, colour, intensity and its shadow settings, shown as a
/// swatch that can be saved to the light bin; the two scene-wide shadow switches; and the
/// lighting viewer that turns the light.
class DravLightPanel : public qvPanelChild {
public:
    static constexpr int32_t kLightMenuId = 1;
    static constexpr int32_t kCommandsId = 2;
    static constexpr int32_t kSwatchId = 3;
    static constexpr int32_t kOnId = 4;
    static constexpr int32_t kColorId = 6;
    static constexpr int32_t kDropperId = 7;
    static constexpr int32_t kIntensityId = 8;
    static constexpr int32_t kShadowsId = 9;
    static constexpr int32_t kDarknessId = 11;
    static constexpr int32_t kSoftnessId = 12;
    static constexpr int32_t kNoShadowsId = 13;
    static constexpr int32_t kTransparentShadowsId = 14;
    static constexpr int32_t kFirstLightValue = 10605;

    DravLightPanel(const qvRect& frame, qvWindow* parent);
    ~DravLightPanel() override;

    const char* GetTypeName() const override { return "DravLightPanel"; }
    bool HandleEvent(qvEvent& event) override;
    bool OnSize(qvEvent&) override { return true; }
    void RebuildFromScene(int32_t code) override;
    void Refresh(int32_t mode) override;
    using qvPanelChild::Refresh;

    /// Makes the scene's light at the index current (nothing for an index out of range).
    void SelectLight(int32_t index);
    /// The controls take the light's values; a new swatch record shows it.
    void ShowLight(LightX* light);
    /// Lets go of the light and its swatch record (the scene is closing).
    void ReleaseLightStyle();
    /// The menu entries' texts: "Ambient", or "Light n" with " (OFF)", " (ON, Shadows)" or " (ON)".
    void NameLightMenuItems();

    /// The light shown; null once it left the working scene.
    LightX* CurrentLight() const;
    DravLightStyle* LightStyle() const { return lightStyle.get(); }
    int32_t SelectedIndex() const { return selectedIndex; }
    DravLightingViewer& Viewer() const { return *viewer; }
    qvMenu& LightMenu() const { return *lightMenu; }
    qvMenu& CommandsMenu() const { return *commands; }
    qvCheckbox& ShadowsBox() const { return *shadows; }
    qvCheckbox& NoShadowsBox() const { return *noShadows; }
    qvSlider& IntensitySlider() const { return *intensity; }
    DravSwatchControl& Swatch() const { return *swatch; }
    /// The light's swatch shows its new look.
    void MarkSwatchStale();

private:
    std::unique_ptr<DravLightStyle> lightStyle;
    KeptMember<LightX> currentLight;  // an undone creation or a new scene leaves none
    int32_t selectedIndex = 1;
    std::unique_ptr<qvMenu> lightMenu;
    std::unique_ptr<qvMenu> commands;
    std::unique_ptr<DravSwatchControl> swatch;
    std::unique_ptr<qvCheckbox> lightOn;
    std::unique_ptr<qvCaption> colorCaption;
    std::unique_ptr<qvColorControl> color;
    std::unique_ptr<qvDropper> dropper;
    std::unique_ptr<qvSlider> intensity;
    std::unique_ptr<qvCheckbox> shadows;
    std::unique_ptr<qvFill> shadowFrame;
    std::unique_ptr<qvSlider> darkness;
    std::unique_ptr<qvSlider> softness;
    std::unique_ptr<qvCaption> allLightsCaption;
    std::unique_ptr<qvCheckbox> noShadows;
    std::unique_ptr<qvCheckbox> transparentShadows;
    std::unique_ptr<DravLightingViewer> viewer;
};
