/*
 * Lets the user edit the scene's wind and gravity, with the forces manager holding the real
 * values. An edit comes in through HandleEvent, which records the undo step, writes the manager's
 * field, has the simulated objects refreshed and reloads the controls through UpdateControls. The
 * wind angle exists in three forms that must stay in step: the manager's angle, the angle slider
 * as its negative, and the ball's azimuth as 180 minus it.
 */
#include "ui/panels/DravForcesPanel.h"

#include "ui/controls/DravAnimValueControls.h"
#include "app/TolbraneApp.h"
#include "managers/DravForcesManager.h"
#include "managers/DravFrameManager.h"
#include "managers/DravTrackManager.h"
#include "app/DravSceneManager.h"
#include "scene/UndoHistory.h"
#include "foundation/qvColor.h"
#include "toolkit/qvEvent.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvDivider.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvSlider.h"

// The group fills behind each block of controls: the light grey of the toolkit's palette.
static constexpr int32_t kGroupColorPreset = 8;

namespace {
// A direction preset of the wind: where the ball points.
struct DirectionPreset {
    const char* text;
    double elevation;
    // In the ball's terms, not the manager's: "Left" at azimuth 95 is stored as wind angle 180 -
    // 95 = 85 and shows as -85 on the slider.
    double azimuth;
};
}  // namespace

// The position fixes the menu value, index plus 1. The loop that fills the menu and the range
// checks in HandleEvent both count on six entries.
static constexpr DirectionPreset kDirectionPresets[] = {
    {"Left", 5, 95}, {"Right", 5, 265}, {"Forward", 5, 5}, {"Back", 5, 185}, {"Up", 90, 185}, {"Down", -90, 185},
};

// Entry i becomes menu value i + 2, because value 1 means the slider, so the presets run from 2 to
// 9. The order matters, since that value is what goes to the wind generator.
static constexpr const char* kSpeedPresets[] = {"Lazy - Variable",   "Lazy - Steady",  "Breezy - Variable",
                                                "Breezy - Steady",   "Windy - Variable", "Windy - Steady",
                                                "Gusty - Variable",  "Gusty - Steady"};

// Null when there is no application or it has no forces manager, so callers test the result before
// using it.
static DravForcesManager* Forces() {
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetForcesManager() : nullptr;
}

// The forces live outside the scene's members: their undo step is a settings step.
static void RecordForcesUndo() {
    TolbraneApp* app = GetApp();
    SceneX* scene = app != nullptr && app->GetSceneManager() != nullptr ? app->GetSceneManager()->GetScene() : nullptr;
    // Without a scene no step is recorded, and the edit itself still goes ahead.
    if (scene != nullptr) RecordUndoForSettings(*scene);
}

static DravTrackManager* Tracks() {
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetTrackManager() : nullptr;
}

// Left, top, width and height as the panel lays its controls out.
static qvRect Box(int32_t left, int32_t top, int32_t width, int32_t height) {
    // qvRect takes edges rather than sizes: Box(27, 55, 135, 28) becomes left 27, top 55, right
    // 162, bottom 83.
    return qvRect(left, top, left + width, top + height);
}

static std::unique_ptr<qvSlider> MakeSlider(qvWindow* parent, const char* title, int32_t id, int32_t top,
                                            double minimum, double maximum, double value, int32_t decimals) {
    qvSliderSetup setup;
    setup.minimum = minimum;
    setup.maximum = maximum;
    setup.value = value;
    setup.decimals = decimals;
    return std::make_unique<qvSlider>(title, Box(27, top, 135, 28), parent, id, setup);
}

// An angle brought into [-180, 180] by whole turns.
static double WrapAngle(double angle) {
    while (angle > 180.0) angle -= 360.0;
    while (angle < -180.0) angle += 360.0;
    // Both ends stay as they are, so 180 and -180 are not merged; -220 becomes 140.
    return angle;
}

DravForcesPanel::DravForcesPanel(const qvRect& frame, qvWindow* parentWindow)
    : qvPanelChild(frame, parentWindow, "DravForcesPanel") {
    Create();
    SetPanelToolTip("Forces");
    const qvColor groupColor(kGroupColorPreset);

    windSpeedCaption = std::make_unique<qvCaption>(Box(5, 5, 100, 15), this, "Wind Speed");
    windSpeedGroup = std::make_unique<qvFill>(Box(15, 20, 160, 70), this, groupColor, false);
    windSpeedPresetMenu = std::make_unique<qvMenu>(Box(27, 30, 135, 16), this, kSpeedPresetMenuId);
    windSpeedPresetMenu->AddItem("Use Wind Speed Slider", 1);
    windSpeedPresetMenu->AddSeparator();
    for (int32_t i = 0; i < 8; ++i) windSpeedPresetMenu->AddItem(kSpeedPresets[i], i + 2);
    // The starting values given to the sliders here are only placeholders until UpdateControls
    // loads the manager's.
    windSpeedSlider = MakeSlider(this, "Wind Speed", kSpeedSliderId, 55, 0, 20, 11, 1);
    AddToTabOrder(windSpeedSlider.get());

    windDirectionCaption = std::make_unique<qvCaption>(Box(5, 100, 100, 15), this, "Wind Direction");
    windDirectionGroup = std::make_unique<qvFill>(Box(15, 115, 160, 165), this, groupColor, false);
    windDirectionMenu = std::make_unique<qvMenu>(Box(27, 125, 135, 16), this, kDirectionMenuId);
    for (int32_t i = 0; i < 6; ++i) windDirectionMenu->AddItem(kDirectionPresets[i].text, i + 1);
    windDirectionMenu->SetTitle("Presets", false, false);
    windDirectionBall =
        std::make_unique<DravDirectionControl>("", Box(70, 145, 45, 45), this, kDirectionBallId, 0.0, 180.0, true);
    windAngleSlider = MakeSlider(this, "Wind Dir Angle", kAngleSliderId, 205, -180, 180, 0, 0);
    AddToTabOrder(windAngleSlider.get());
    windElevationSlider = MakeSlider(this, "Wind Dir Elevation", kElevationSliderId, 240, -90, 90, 0, 0);
    AddToTabOrder(windElevationSlider.get());

    gravityCaption = std::make_unique<qvCaption>(Box(5, 285, 100, 15), this, "Gravity");
    gravityGroup = std::make_unique<qvFill>(Box(15, 300, 160, 50), this, groupColor, false);
    gravitySlider = MakeSlider(this, "Gravity", kGravitySliderId, 310, 0, 15, 9.8, 1);
    AddToTabOrder(gravitySlider.get());
}

DravForcesPanel::~DravForcesPanel() {
    // The tab order was handed raw pointers to the sliders, so it is emptied before they are
    // destroyed. The controls then go in reverse order of their declaration.
    ClearTabOrder();
    gravitySlider.reset();
    gravityGroup.reset();
    gravityCaption.reset();
    windElevationSlider.reset();
    windAngleSlider.reset();
    windDirectionBall.reset();
    windDirectionGroup.reset();
    windDirectionMenu.reset();
    windDirectionCaption.reset();
    windSpeedSlider.reset();
    windSpeedPresetMenu.reset();
    windSpeedGroup.reset();
    windSpeedCaption.reset();
}

void DravForcesPanel::UpdateControls() {
    const DravForcesManager* forces = Forces();
    if (forces == nullptr) return;
    // The manager's preset is used as a menu item value: 1 for the slider, 2 to 9 for the gust
    // presets.
    windSpeedPresetMenu->SelectValue(forces->currentWindSpeedPreset);
    // A generated gust curve decides the speed; the slider only edits the constant one.
    if (forces->windKeyFrames.empty())
        windSpeedSlider->Enable();
    else
        windSpeedSlider->Disable();
    windSpeedSlider->SetValue(forces->windSpeed);
    windDirectionMenu->SetTitle("Presets", false, false);
    // A stored angle of 85 puts the ball at azimuth 95 and the slider at -85. HandleEvent applies
    // the inverse of these formulas, so a change here needs the same change there.
    windDirectionBall->SetAngles(forces->windDirElevation, 180.0 - forces->windDirAngle);
    windAngleSlider->SetValue(-forces->windDirAngle);
    windElevationSlider->SetValue(forces->windDirElevation);
    gravitySlider->SetValue(forces->gravity);
}

bool DravForcesPanel::HandleEvent(qvEvent& event) {
    // The base class goes first, and an event it handles never reaches the forces.
    if (qvPanelChild::HandleEvent(event)) return true;
    if (event.value == qvControl::kBeforeChangeValue) {
        // A slider's or the direction ball's drag, or a typed value, begins: one step, taken
        // while the old value stands.
        if (event.id == kSpeedSliderId || event.id == kAngleSliderId || event.id == kElevationSliderId ||
            event.id == kGravitySliderId || event.id == kDirectionBallId)
            RecordForcesUndo();
        return true;
    }
    DravForcesManager* forces = Forces();
    DravTrackManager* tracks = Tracks();
    if (forces == nullptr) return true;
    // A menu's choice is a step of its own (the direction menu's ball follows within it).
    if (event.id == kSpeedPresetMenuId || (event.id == kDirectionMenuId && event.value >= 1 && event.value <= 6))
        RecordForcesUndo();
    switch (event.id) {
        case kSpeedPresetMenuId:
            // The new seed is stored before the curve is generated, so that it is already in place
            // for that call.
            forces->windGeneratorSeed = GetTickCount();
            // Without a track manager the curve gets an end frame of 299 at 30 frames per second.
            forces->GenerateWindCurve(event.value, tracks != nullptr ? tracks->GetFrameEnd() : 299,
                                      tracks != nullptr ? tracks->GetFramesPerSecond() : 30.0);
            break;
        case kSpeedSliderId:
            forces->windSpeed = windSpeedSlider->GetValue();
            break;
        case kDirectionMenuId:
            if (event.value >= 1 && event.value <= 6) {
                const DirectionPreset& preset = kDirectionPresets[event.value - 1];
                windDirectionBall->SetAngles(preset.elevation, preset.azimuth);
                // Nothing is stored yet: the ball is turned and a ball event posted, whose case
                // below writes both angles. That is why this case returns without the shared
                // refresh at the end.
                PostNotify(kDirectionBallId, 0, qvEvent::kOther);
            }
            return true;
        case kDirectionBallId: {
            double elevation = 0.0;
            double azimuth = 0.0;
            windDirectionBall->GetAngles(&elevation, &azimuth);
            // The "Right" preset's azimuth 265 gives 180 - 265 = -85, which the slider shows as
            // 85. Wrapping keeps the result within the slider's range of -180 to 180.
            const double angle = WrapAngle(180.0 - azimuth);
            windAngleSlider->SetValue(-angle);
            windElevationSlider->SetValue(elevation);
            forces->windDirAngle = angle;
            forces->windDirElevation = elevation;
            break;
        }
        case kAngleSliderId: {
            const double angle = windAngleSlider->GetValue();
            // The slider plus 180 is the ball's azimuth, so 85 gives 265 and is stored as -85. The
            // elevation comes from its own slider because the ball is set with both angles at
            // once.
            windDirectionBall->SetAngles(windElevationSlider->GetValue(), angle + 180.0);
            forces->windDirAngle = -angle;
            break;
        }
        case kElevationSliderId: {
            const double elevation = windElevationSlider->GetValue();
            // Only the elevation is stored; the azimuth is rebuilt from the angle slider so the
            // ball keeps its heading.
            windDirectionBall->SetAngles(elevation, windAngleSlider->GetValue() + 180.0);
            forces->windDirElevation = elevation;
            break;
        }
        case kGravitySliderId:
            forces->gravity = gravitySlider->GetValue();
            break;
        default:
            // An event from an unknown control changes no force, so it skips the refresh below.
            return true;
    }
    if (tracks != nullptr) {
        // The simulated objects are flagged before the jump to the current frame, so that
        // evaluating the same frame again takes up the new forces.
        tracks->RefreshSimulatedObjects();
        UpdateControls();
        tracks->GoToFrame(tracks->GetCurrentFrame(), true, true, true);
    } else {
        // The controls must still agree with the manager when there is no timeline to evaluate.
        UpdateControls();
    }
    TolbraneApp* app = GetApp();
    DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    // Panel 1 is the 3D view; it may not be open, in which case there is nothing to redraw.
    if (qvPanelChild* view = frames != nullptr ? frames->GetPanel(1) : nullptr) view->Refresh(1);
    return true;
}
