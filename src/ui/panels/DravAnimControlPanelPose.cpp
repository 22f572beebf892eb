// The pose pages of the animation control panel: filled from a pose, relabelled for its
// distribution shape and pose action, read back into the pose's records, and the pose
// command handler that writes them.

#include "ui/panels/DravAnimControlPanel.h"

#include "ui/panels/DravAnimPane.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/internal/AnimControlDetail.h"
#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravTrackControl.h"
#include "app/AppStrings.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimElementCache.h"
#include "anim/AnimPathAction.h"
#include "anim/AnimPose.h"
#include "anim/AnimPoseSettings.h"
#include "anim/AnimTrack.h"
#include "anim/AnimVis.h"
#include "effects/FragmentationParams.h"
#include "effects/WarpInstance.h"
#include "objects/Object.h"
#include "scene/SceneX.h"
#include "foundation/GrowArray.h"
#include "toolkit/qvEvent.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvDirection.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvRotation.h"
#include "toolkit/controls/qvSlider.h"

#include "platform/UIServices.h"

#include <algorithm>
#include <cmath>
#include <iterator>

using panels::detail::ShownItself;

// Carries values both ways between a pose segment and the panel's numbered controls.
// HandlePoseCommand sorts events by control id; a change is read from the controls into a record,
// stored in the segment or its track, and the current frame is then brought up to date.
// LoadPoseControls does the reverse and hands warp segments to LoadWarpControls.
// ConfigurePoseControls decides ranges, titles and visibility from what the menus show at that
// moment, so menus must be selected before it runs and slider values written after it.
// Fragmentation changes go through the whole track, and its objects are cut again.
static qvPanelChild* OpenPanel(int32_t number) {
    TolbraneApp* app = GetApp();
    DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    return frames != nullptr ? frames->GetPanel(number) : nullptr;
}

static DravTrackManager* Tracks() {
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetTrackManager() : nullptr;
}

// The menu value a distribution type shows: an axis shape shows its base shape.
static int32_t ShapeOfType(int32_t type) {
    // The three values after a base are that shape's axis variants 1 to 3: 10213 gives 10211. The
    // base 10215 lies outside the span 10212 to 10214, so it falls through and comes back
    // unchanged, as does a value such as 10230.
    for (int32_t base : {10211, 10215, 10219, 10223})
        if (type > base && type <= base + 3) return base;
    return type;
}

static bool IsAxisShape(int32_t shape) { return shape == 10211 || shape == 10215 || shape == 10219 || shape == 10223; }

// The menu values 10244 to 10255 index the table directly, so 10247 gives entry 3, "Bottom - C".
// The range test keeps the index inside the twelve names; a value outside it, such as an unset 0,
// reads "Top".
static const char* FaceShortName(int32_t value) {
    static constexpr const char* kNames[] = {"Top",  "Top - C",  "Bottom", "Bottom - C", "Front", "Front - C",
                                             "Back", "Back - C", "Left",   "Left - C",   "Right", "Right - C"};
    return value >= 10244 && value <= 10255 ? kNames[value - 10244] : "Top";
}

static qvTriple Triple(const Point3& p) { return qvTriple{p.x, p.y, p.z}; }
static Point3 PointOf(const qvTriple& t) { return Point3{t.x, t.y, t.z}; }
// Rounds to float precision and widens again, so a stored value equals what a float would hold:
// 0.1 becomes about 0.100000001.
static double Single(double v) { return double(float(v)); }

// Negative types select 10203, and both 0 and 1 select 10198. From there the entries follow the
// type: 2 gives 10199, and 5 or more is held at 10202. ReadPoseSettings undoes this mapping and
// returns 0 for 10198.
void DravAnimControlPanel::SelectShuffle(int32_t shuffleType) {
    const int32_t value = shuffleType < 0 ? 10203 : shuffleType == 0 ? 10198 : 10197 + std::min(shuffleType, 5);
    for (int32_t id : {10196, 10197})
        if (qvMenu* menu = MenuOf(id)) menu->SelectValue(value);
}

// ---- Loading -------------------------------------------------------------------------------

void DravAnimControlPanel::LoadWarpControls(WarpInstance& warp) {
    // A warp has no use for the parent menu here, so it is hidden, and the reset button takes the
    // wording for deriving values; LoadPoseControls turns both back for an ordinary pose.
    SetShown(10074, false);
    resetPoseButton->SetLabel("Auto Set Values");
    // Several warp values appear in two controls. Both are filled here, but ReadWarpControls reads
    // the first id of each pair, so a change to the second has to reach the first before it can be
    // stored.
    for (int32_t id : {10348, 10343}) MenuOf(id)->SelectValue(warp.style);
    for (int32_t id : {10349, 10344}) MenuOf(id)->SelectValue(warp.axis);
    // A stored globLoc of 3 is shown as entry 1, and the next read back therefore stores 1.
    MenuOf(10350)->SelectValue(warp.globLoc == 3 ? 1 : warp.globLoc);
    MenuOf(10351)->SelectValue(warp.whatToWarp);
    for (int32_t id : {10352, 10345}) SliderOf(id)->SetValue(warp.amount);
    // The controls show limits doubled and smoothing and propagation as percentages;
    // ReadWarpControls divides by the same factors. A limits value of 40 shows as 80 and returns
    // as 40, so a factor changed here must be changed there too.
    for (int32_t id : {10353, 10346}) SliderOf(id)->SetValue(warp.limits * 2.0);
    for (int32_t id : {10354, 10347}) SliderOf(id)->SetValue(warp.smoothing * 100.0);
    FieldOf(10355)->SetDouble(warp.center.x);
    FieldOf(10356)->SetDouble(warp.center.y);
    FieldOf(10357)->SetDouble(warp.center.z);
    SliderOf(10358)->SetValue(warp.direction);
    SliderOf(10359)->SetValue(warp.rotation);
    SliderOf(10360)->SetValue(warp.waveLength);
    SliderOf(10361)->SetValue(warp.propagation * 100.0);
    if (warp.useRippleControls)
        CheckboxOf(10362)->Check();
    else
        CheckboxOf(10362)->Uncheck();
    SliderOf(10363)->SetValue(warp.numWaves);
    SliderOf(10364)->SetValue(warp.fadeWaves);
    SliderOf(10365)->SetValue(warp.spherifyCustomWidth);
    SliderOf(10366)->SetValue(warp.spherifyCustomHeight);
    // The enabled state follows the style: 12 and 13 open the wave controls, the two ripple
    // sliders also need the ripple checkbox, and 16 opens the two custom size sliders. A change of
    // style or of that checkbox therefore needs a fresh load.
    const bool wave = warp.style == 12 || warp.style == 13;
    for (int32_t id : {10360, 10361, 10362}) SetEnabled(id, wave);
    for (int32_t id : {10363, 10364}) SetEnabled(id, wave && warp.useRippleControls);
    for (int32_t id : {10365, 10366}) SetEnabled(id, warp.style == 16);
}

// Fills the pages from one segment. Transitions are turned away first because the cast to AnimPose
// below would be invalid for them; a segment whose first element has a camera is left alone too,
// and a warp segment takes its own path and returns. On these early exits the pose controls keep
// their previous contents.
void DravAnimControlPanel::LoadPoseControls(AnimTrackSegment& segment) {
    if (segment.IsTransition()) return;
    AnimElementList& elements = segment.GetElementCaches();
    if (!elements.empty() && elements.front()->GetCamera() != nullptr) return;
    auto& pose = static_cast<AnimPose&>(segment);
    if (WarpInstance* warp = pose.GetWarpInstance()) {
        LoadWarpControls(*warp);
        return;
    }
    SetShown(10074, true);
    ShowParentInMenu(10074, pose);
    resetPoseButton->SetLabel(GetAppString(319));
    AnimPoseSettings& settings = pose.GetSettings();
    auto check = [&](int32_t id, bool on) {
        if (qvCheckbox* box = CheckboxOf(id)) on ? box->Check() : box->Uncheck();
    };
    check(10190, settings.moveToCenter);
    for (int32_t id : {10191, 10195}) SliderOf(id)->SetValue(settings.spread);
    for (int32_t i = 0; i < 3; ++i) check(10192 + i, settings.spreadXYZ[i]);
    SelectShuffle(settings.shuffleType);
    // The settings are held by reference, so replacing an unset type of 0 with kNone changes the
    // pose's own record and not just the display. The path action's kNone is turned into kPoseNone
    // below in the same way.
    if (settings.distributeType == 0) settings.distributeType = AnimPoseSettings::kNone;
    MenuOf(10204)->SelectValue(ShapeOfType(settings.distributeType));

    AnimPathAction& action = pose.GetPathAction();
    if (action.actionType == AnimPathAction::kNone) action.actionType = AnimPathAction::kPoseNone;
    MenuOf(10281)->SelectValue(action.actionType);
    MenuOf(10240)->SelectValue(settings.distributeMenu2);
    // The three menus above must already be selected, because this call chooses ranges and titles
    // from them. It may also write default values into the sliders, which is why the pose's own
    // values are set after it.
    ConfigurePoseControls(false, false);

    const int32_t shape = ShapeOfType(settings.distributeType);
    if (IsAxisShape(shape)) {
        // The distance from the base is the axis: 10213 minus 10211 is 2, which checks 10209 and
        // clears the other two. This overrides a default axis that ConfigurePoseControls may have
        // checked.
        const int32_t axis = settings.distributeType - shape;
        for (int32_t i = 0; i < 3; ++i) {
            SetShown(10208 + i, true);
            check(10208 + i, axis == i + 1);
        }
    } else {
        for (int32_t i = 0; i < 3; ++i) SetShown(10208 + i, false);
    }
    SliderOf(10236)->SetValue(settings.distributeSize);
    SliderOf(10237)->SetValue(settings.distributeParam1);
    SliderOf(10238)->SetValue(settings.distributeParam2);
    // The second angle is written only when the record holds a real one; at or below kUnsetAngle
    // the slider keeps the value it already has.
    if (settings.distributeParam2b > AnimPoseSettings::kUnsetAngle) SliderOf(10238)->SetValue2(settings.distributeParam2b);
    MenuOf(10239)->SelectValue(settings.distributeMenu1);
    MenuOf(10240)->SetTitle(FaceShortName(settings.distributeMenu2), false, false);
    check(10241, settings.distributeCheck1);
    for (int32_t id : {10256, 10260}) SliderOf(id)->SetValue(settings.randomizeDistance);
    for (int32_t i = 0; i < 3; ++i) check(10257 + i, settings.randomizeXYZ[i]);

    auto* direction = dynamic_cast<qvDirection*>(Control(10269));
    check(10263, settings.moveXYZ);
    for (int32_t id : {10267, 10268}) SliderOf(id)->SetValue(settings.moveDistance);
    direction->SetAngles(settings.moveDirection.x, settings.moveDirection.y);
    // The movement has two views of the same data. With moveXYZ set, three number fields replace
    // the distance slider and the direction control, and each field shows its direction component
    // times the distance: a component of 0.5 at distance 80 shows 40. Otherwise the fields are
    // hidden again.
    if (settings.moveXYZ) {
        SetShown(10267, false);
        direction->Hide();
        for (qvWindow* entry : moveNumberEntries) entry->Show();
        double x = 0.0, y = 0.0, z = 0.0;
        direction->GetDirection(&x, &y, &z);
        moveFields[0]->SetDouble(x * settings.moveDistance);
        moveFields[1]->SetDouble(y * settings.moveDistance);
        moveFields[2]->SetDouble(z * settings.moveDistance);
    } else {
        SetShown(10267, true);
        direction->Show();
        for (qvWindow* entry : moveNumberEntries) entry->Hide();
    }
    static_cast<qvTripleControl*>(Control(10261))->SetValuesFrom(Triple(settings.localScale));
    static_cast<qvTripleControl*>(Control(10262))->SetValuesFrom(Triple(settings.globalScale));
    static_cast<qvTripleControl*>(Control(10275))->SetValuesFrom(Triple(settings.globalCenterRotation));
    for (int32_t id : {10276, 10277})
        static_cast<qvTripleControl*>(Control(id))->SetValuesFrom(Triple(settings.localCenterRotation));

    SliderOf(10295)->SetValue(action.startTime);
    SliderOf(10295)->SetValue2(action.endTime);
    // A wander pose loaded earlier may have left these sliders with two handles, so they go back
    // to a single value before the action type decides what they show.
    for (int32_t id : {10297, 10298, 10299}) SliderOf(id)->SetDualValue(false);
    auto* knob = dynamic_cast<qvDirectionKnob*>(Control(10296));
    const int32_t type = action.actionType;
    double knobValue = 0.0;
    // The meaning of the amount slots depends on the action. Slot 0 is the knob angle for the
    // turning and tumbling actions but the distance for the title actions; slot 1 is the free
    // wander distance; wander uses slots 1 to 3 for the first handles and 4 to 6 for the second.
    // ReadPoseActionControls must keep to the same layout.
    if (type >= AnimPathAction::kPosePitch && type <= AnimPathAction::kPoseFreeTumble) {
        SliderOf(10297)->SetValue(0);
        knobValue = action.amount[0];
    } else if (type == AnimPathAction::kPoseWander) {
        for (int32_t i = 0; i < 3; ++i) {
            qvSlider* slider = SliderOf(10297 + i);
            slider->SetDualValue(true);
            // The handles are made independent before either is written, so that the low and the
            // high end of the random range can be set separately.
            slider->SetIndependentValues(true);
            slider->SetValue(action.amount[1 + i]);
            slider->SetValue2(action.amount[4 + i]);
        }
    } else if (type == AnimPathAction::kPoseFreeWander) {
        SliderOf(10297)->SetValue(action.amount[1]);
    } else if (type == AnimPathAction::kPoseFreeWanderTumble || type == AnimPathAction::kPoseFreeWanderTumble2) {
        knobValue = action.amount[0];
        SliderOf(10297)->SetValue(action.amount[1]);
    } else if (type >= AnimPathAction::kPoseTitleRollUp && type <= AnimPathAction::kPoseTitleCrawlLeft) {
        SliderOf(10297)->SetValue(action.amount[0]);
    } else {
        SliderOf(10297)->SetValue(0);
    }
    // Actions that do not use the knob reach this with 0, so no angle from an earlier pose stays
    // visible.
    knob->SetAngle(knobValue);
    check(10300, action.useCommonCenter);

    double elevation = 0.0, azimuth = 0.0;
    direction->GetAngles(&elevation, &azimuth);
    SetDirectionButtons(elevation, azimuth);

    FragmentationParams& fragments = pose.GetFragmentationParams();
    check(10314, fragments.enabled);
    for (qvWindow* control : fragmentationControls) {
        auto* c = dynamic_cast<qvControl*>(control);
        // The list holds plain windows; an entry that is not a control cannot be enabled or
        // disabled and is passed over.
        if (c == nullptr) continue;
        if (fragments.enabled)
            c->Enable();
        else
            c->Disable();
    }
    FieldOf(10316)->SetInt(fragments.sliceIncrease);
    FieldOf(10317)->SetDouble(fragments.centerOffset.x);
    FieldOf(10318)->SetDouble(fragments.centerOffset.y);
    FieldOf(10319)->SetDouble(fragments.centerOffset.z);
    MenuOf(10320)->SelectValue(fragments.solidMtlIdx);

    AnimVis& vis = pose.GetVis();
    // The type is used as a menu index, so it is held to 0 to 3; a stored 7 would select the last
    // of these entries.
    MenuOf(10304)->SelectIndex(std::clamp(vis.visType, 0, 3));
    SliderOf(10309)->SetValue(vis.startTime);
    SliderOf(10309)->SetValue2(vis.endTime);
    // ConfigurePoseControls ran before the visibility menu was set for this pose, so the state it
    // gave this slider may belong to the previous one and is decided again here.
    SetEnabled(10309, vis.visType >= 2);
}

// ---- Configuring ---------------------------------------------------------------------------

void DravAnimControlPanel::ConfigurePoseControls(bool, bool reset) {
    // Sets up the three distribution sliders for the shape in menu 10204, then the amount slider
    // and knob for the action in menu 10281. It judges what the controls were used for before by
    // their current titles, ranges and states, so each such test has to be made before the control
    // is reconfigured.
    qvSlider* size = SliderOf(10236);
    qvSlider* p1 = SliderOf(10237);
    qvSlider* p2 = SliderOf(10238);
    qvMenu* face = MenuOf(10240);
    const int32_t shape = MenuOf(10204)->GetSelectedValue();
    SetShown(10300, false);
    SetShown(10297, true);
    // Taken before the menu is hidden: a face menu that was already visible means the previous
    // shape was 10231 or 10232 as well, and its values can stay.
    const bool faceWasHidden = !ShownItself(face);
    if (shape != 10231 && shape != 10232) face->Hide();
    // Also has to be read before the next line hides the checkboxes, since it tells the axis
    // shapes whether they follow another axis shape.
    const bool axisWasShown = ShownItself(Control(10208));
    for (int32_t id : {10208, 10209, 10210}) SetShown(id, false);
    auto label = [](qvSlider* slider) { return std::string(slider->GetTitle() != nullptr ? slider->GetTitle() : ""); };
    // Sets title and range and switches the slider back to a linear scale, so nonLinear must be
    // called after it or its effect is lost.
    auto configure = [](qvSlider* slider, const char* text, double minimum, double maximum) {
        slider->SetTitle(text);
        slider->SetRange(minimum, maximum, slider->GetDecimals());
        slider->SetLogarithmic(false, 0.0);
    };
    auto nonLinear = [](qvSlider* slider, double middle) {
        // Without a given middle value, a tenth of the way up the range is used: for 100 to 1000
        // that is 100 + 900 / 10 = 190, and for 0 to 500 it is 50.
        slider->SetLogarithmic(true, middle > 0 ? middle : slider->GetMinimum() + slider->GetRange() / 10.0);
    };
    auto showCylinder = [&](bool shown) {
        for (qvWindow* control : cylinderControls) shown ? control->Show() : control->Hide();
    };
    bool enable = true;
    switch (shape) {
        case 10206:
        case 10207:
        case 10235: {
            // The title serves as a memory of the last shape. These three shapes share it, so
            // moving from 10206 to 10207 keeps the user's values, while coming from a shape with
            // another title loads 100, 1 and 500.
            const bool keep = label(p1) == GetAppString(372);
            configure(size, GetAppString(370), 100, 1000);
            nonLinear(size, 0);
            configure(p1, GetAppString(372), 1, 10);
            configure(p2, GetAppString(371), 0, 1000);
            p2->SetDualValue(false);
            p1->Show();
            p2->Show();
            showCylinder(false);
            if (!keep) size->SetValue(100), p1->SetValue(1), p2->SetValue(500);
            break;
        }
        case 10211:
        case 10219:
        case 10215:
        case 10223: {
            // The ring shapes use the third slider as an angle range with two independent handles,
            // from 0 to 360 by default; the other two axis shapes use it as a single scatter value
            // from -100 to 100.
            const bool ring = shape == 10211 || shape == 10219;
            const char* p2Label = ring ? GetAppString(381) : "Scatter";
            const bool keep = axisWasShown && label(p2) == p2Label;
            configure(size, GetAppString(370), 100, 1000);
            nonLinear(size, 0);
            configure(p1, GetAppString(379), -500, 500);
            if (ring) {
                configure(p2, p2Label, -360, 360);
                p2->SetDualValue(true);
                p2->SetIndependentValues(true);
            } else {
                configure(p2, p2Label, -100, 100);
                p2->SetDualValue(false);
            }
            p1->Show();
            p2->Show();
            showCylinder(false);
            for (int32_t id : {10208, 10209, 10210}) SetShown(id, true);
            // The third slider and the other two are reset on separate conditions. Going from a
            // ring shape to a scatter shape changes only the meaning of the third, so size and
            // offset are kept; coming from a shape without axes resets all three sliders.
            if (!keep) {
                p2->SetValue(0);
                if (ring) p2->SetValue2(360);
            }
            if (!axisWasShown) {
                size->SetValue(100);
                p1->SetValue(0);
                // An axis shape needs an axis, so the third is checked when none is. An axis
                // checked earlier is respected.
                if (!CheckboxOf(10208)->IsChecked() && !CheckboxOf(10209)->IsChecked() &&
                    !CheckboxOf(10210)->IsChecked())
                    CheckboxOf(10210)->Check();
            }
            break;
        }
        case 10230: {
            const bool keep = label(p1) == "Random Extra";
            configure(size, "Push Amount", 0, 500);
            nonLinear(size, 0);
            configure(p1, "Random Extra", 0, 200);
            configure(p2, "Random Seed", 0, 999);
            p2->SetDualValue(false);
            p1->Show();
            p2->Show();
            showCylinder(false);
            if (!keep) size->SetValue(0), p1->SetValue(0), p2->SetValue(123);
            break;
        }
        case 10231:
        case 10232: {
            configure(size, "Spread", 0, 500);
            // Both sliders get 100 as their middle value instead of the default, which would be 50
            // for this range.
            nonLinear(size, 100);
            configure(p1, "Randomize", 0, 500);
            nonLinear(p1, 100);
            configure(p2, "Rotation", -360, 360);
            p2->SetDualValue(false);
            p1->Show();
            p2->Show();
            showCylinder(false);
            face->Show();
            // The starting face and the zero values are set only on arrival from another kind of
            // shape. Switching between 10231 and 10232 keeps the face already chosen.
            if (faceWasHidden) {
                face->SelectIndex(shape == 10231 ? 0 : 4);
                size->SetValue(0), p1->SetValue(0), p2->SetValue(0);
            }
            face->SetTitle(FaceShortName(face->GetSelectedValue()), false, false);
            break;
        }
        case 10234: {
            const bool keep = label(size) == GetAppString(382);
            configure(size, GetAppString(382), -100, 100);
            configure(p1, "", 0, 100);
            configure(p2, "", 0, 100);
            p2->SetDualValue(false);
            p1->Hide();
            p2->Hide();
            showCylinder(true);
            // The size slider is the only one of the three in use here. It is enabled by hand
            // below, and the loop after the switch makes an exception for it, so the two places
            // belong together.
            enable = false;
            if (!keep) {
                size->SetValue(25), p1->SetValue(0), p2->SetValue(0);
                MenuOf(10239)->SelectValue(10243);
                CheckboxOf(10241)->Check();
            }
            size->Enable();
            break;
        }
        // Shapes without parameters, including the "none" value, end here: all three sliders stay
        // visible but show 0 and are disabled.
        default: {
            for (qvSlider* slider : {size, p1, p2}) {
                configure(slider, GetAppString(359), 0, 100);
                slider->SetValue(0);
                slider->Show();
            }
            p2->SetDualValue(false);
            showCylinder(false);
            enable = false;
            break;
        }
    }
    for (qvSlider* slider : {size, p1, p2}) {
        if (enable)
            slider->Enable();
        else if (shape != 10234 || slider != size)
            slider->Disable();
    }

    // The pose action's controls.
    const int32_t action = MenuOf(10281)->GetSelectedValue();
    qvSlider* amount = SliderOf(10297);
    auto* knob = dynamic_cast<qvDirectionKnob*>(Control(10296));
    const bool offset = action == AnimPathAction::kPoseWander;
    ShowKnobOrOffsets(offset, 10298, 10299, 10296, poseKnobBox, 10295);
    // A disabled knob or slider means the previous action did not use it, so its value has no
    // meaning for the new one. Both states are noted before the branches below change them.
    const bool knobWasDisabled = knob->IsDisabled();
    const bool amountWasDisabled = amount->IsDisabled();
    if (action == AnimPathAction::kPoseNone) {
        SetEnabled(10295, false);
        configure(amount, GetAppString(411), 0, 100);
        amount->SetValue(0);
        amount->Disable();
        knob->Disable();
    } else if (action >= AnimPathAction::kPosePitch && action <= AnimPathAction::kPoseFreeTumble) {
        // These actions turn objects by the knob angle alone, so the amount slider gives way and
        // the common centre checkbox, hidden at the top, is shown.
        SetShown(10300, true);
        amount->Hide();
        configure(amount, "", 0, 100);
        amount->SetValue(0);
        amount->Disable();
        knob->Enable();
        if (knobWasDisabled) knob->SetAngle(0);
    } else if (offset) {
        // A minimum of -500 marks a slider that already held a wander distance, and that value is
        // carried over. Coming from a range such as 0 to 1000 it is zeroed. The test must precede
        // configure, which sets -500, and it is skipped while a pose is loading because reset is
        // then false.
        if (reset && amount->GetMinimum() != -500)
            for (int32_t id : {10297, 10298, 10299}) SliderOf(id)->SetValue(0), SliderOf(id)->SetValue2(0);
        configure(amount, "Offset Z", -500, 500);
        knob->Disable();
        amount->Enable();
    } else if (action >= AnimPathAction::kPoseFreeWander) {
        if (reset && amount->GetMinimum() != -500) amount->SetValue(0);
        configure(amount, GetAppString(415), -500, 500);
        if (reset && knobWasDisabled) knob->SetAngle(0);
        // The plain free wander has a distance but no angle; the actions after it combine both and
        // need the knob.
        if (action == AnimPathAction::kPoseFreeWander)
            knob->Disable();
        else
            knob->Enable();
        amount->Enable();
    } else {
        knob->Disable();
        // The remaining actions use a distance from 0 upwards. It starts at 0 when the previous
        // action had the slider disabled; otherwise the current value is kept.
        configure(amount, GetAppString(413), 0, 1000);
        if (amountWasDisabled) amount->SetValue(0);
        amount->Enable();
    }
    const int32_t visibility = MenuOf(10304)->GetSelectedValue();
    SetEnabled(10309, visibility == 10307 || visibility == 10308);
}

// Puts the pose controls back to their starting values without touching a pose: nothing is stored
// until the controls are read again. The path action, visibility, fragmentation and warp controls
// are not part of it.
void DravAnimControlPanel::ResetPoseControls() {
    auto check = [&](int32_t id, bool on) { on ? CheckboxOf(id)->Check() : CheckboxOf(id)->Uncheck(); };
    check(10190, false);
    for (int32_t id : {10191, 10195}) SliderOf(id)->SetValue(0);
    check(10192, true), check(10193, false), check(10194, false);
    for (int32_t id : {10196, 10197}) MenuOf(id)->SelectIndex(0);
    check(10208, false), check(10209, false), check(10210, true);
    MenuOf(10204)->SelectIndex(0);
    SliderOf(10236)->SetValue(100);
    SliderOf(10237)->SetValue(1);
    SliderOf(10238)->SetValue(50);
    MenuOf(10239)->SelectIndex(0);
    MenuOf(10240)->SelectIndex(0);
    check(10241, true);
    for (int32_t id : {10256, 10260}) SliderOf(id)->SetValue(0);
    for (int32_t id : {10257, 10258, 10259}) check(id, true);
    for (int32_t id : {10267, 10268}) SliderOf(id)->SetValue(0);
    check(10263, false);
    for (qvWindow* entry : moveNumberEntries) entry->Hide();
    dynamic_cast<qvDirection*>(Control(10269))->SetAngles(0, 0);
    for (int32_t id : {10275, 10276, 10277}) static_cast<qvTripleControl*>(Control(id))->SetValues(0, 0, 0);
}

// ---- Reading -------------------------------------------------------------------------------

void DravAnimControlPanel::ReadPoseSettings(AnimPoseSettings& settings, int32_t eventId, int32_t eventValue) {
    // Builds the record from the controls, with eventId telling which one was used. Of the
    // mirrored controls only the first id is read, for example 10191 and not 10195. Besides
    // reading, it also updates a few controls, so the order of the steps below matters.
    settings.moveToCenter = CheckboxOf(10190)->IsChecked();
    settings.spread = SliderOf(10191)->GetValue();
    for (int32_t i = 0; i < 3; ++i) settings.spreadXYZ[i] = CheckboxOf(10192 + i)->IsChecked();
    // At this point the seeds are flags rather than seeds: 1 asks ApplyPoseSettings to keep the
    // pose's present seed, and 0 lets a zero seed through. Choosing from the shuffle menu gives 0;
    // other events give 1.
    settings.shuffleSeed = eventId == 10196 ? 0 : 1;
    const int32_t shuffle = MenuOf(10196)->GetSelectedValue();
    settings.shuffleType = shuffle == 10203 ? -1 : shuffle == 10198 || shuffle < 10198 ? 0 : shuffle - 10197;
    // The three axis checkboxes behave like radio buttons: the one just clicked is checked, even
    // if the click had cleared it, and the other two are cleared. This must happen before the axis
    // is read below.
    if (eventId >= 10208 && eventId <= 10210)
        for (int32_t id = 10208; id <= 10210; ++id) id == eventId ? CheckboxOf(id)->Check() : CheckboxOf(id)->Uncheck();
    // With no box checked the axis falls back to 3, so shape 10211 is stored as 10214. That keeps
    // an axis shape from being stored as its bare base value.
    const int32_t axis = CheckboxOf(10208)->IsChecked() ? 1 : CheckboxOf(10209)->IsChecked() ? 2 : 3;
    const int32_t shape = MenuOf(10204)->GetSelectedValue();
    // The two scatter shapes draw a new seed from the clock when their scatter slider is used.
    if ((shape == 10215 || shape == 10223) && eventId == 10238) settings.distributeSeed = int32_t(GetUIServices().TickCount());
    settings.distributeType = IsAxisShape(shape) ? shape + axis : shape;
    settings.distributeSize = SliderOf(10236)->GetValue();
    settings.distributeParam1 = SliderOf(10237)->GetValue();
    settings.distributeParam2 = SliderOf(10238)->GetValue();
    settings.distributeParam2b = SliderOf(10238)->GetValue2();
    settings.distributeMenu1 = MenuOf(10239)->GetSelectedValue();
    settings.distributeMenu2 = MenuOf(10240)->GetSelectedValue();
    MenuOf(10240)->SetTitle(FaceShortName(settings.distributeMenu2), false, false);
    settings.distributeCheck1 = CheckboxOf(10241)->IsChecked();
    settings.randomizeSeed = eventId == 10256 && eventValue == 1 ? 0 : 1;
    settings.randomizeDistance = SliderOf(10256)->GetValue();
    for (int32_t i = 0; i < 3; ++i) settings.randomizeXYZ[i] = CheckboxOf(10257 + i)->IsChecked();
    settings.moveXYZ = CheckboxOf(10263)->IsChecked();
    auto* direction = dynamic_cast<qvDirection*>(Control(10269));
    // An edit in one of the number fields is first turned into a distance and a direction, because
    // the lines below read those two controls and not the fields. Fields of 30, 40 and 0 give a
    // distance of 50. With all three at zero there is no direction to derive, so the direction
    // control keeps its angles.
    if (eventId >= 10264 && eventId <= 10266) {
        const double x = moveFields[0]->GetDouble();
        const double y = moveFields[1]->GetDouble();
        const double z = moveFields[2]->GetDouble();
        const double length = std::sqrt(x * x + y * y + z * z);
        SliderOf(10267)->SetValue(length);
        if (length > 0.0) direction->SetDirection(-x, y, z);
    }
    settings.moveDistance = SliderOf(10267)->GetValue();
    double elevation = 0.0, azimuth = 0.0;
    direction->GetAngles(&elevation, &azimuth);
    settings.moveDirection.x = elevation;
    settings.moveDirection.y = azimuth;
    direction->GetDirection(&settings.moveDirectionVector.x, &settings.moveDirectionVector.y,
                            &settings.moveDirectionVector.z);
    settings.localScale = PointOf(static_cast<qvTripleControl*>(Control(10261))->GetValues());
    settings.globalScale = PointOf(static_cast<qvTripleControl*>(Control(10262))->GetValues());
    settings.globalCenterRotation = PointOf(static_cast<qvTripleControl*>(Control(10275))->GetValues());
    settings.localCenterRotation = PointOf(static_cast<qvTripleControl*>(Control(10276))->GetValues());
}

// Overwrites only the slots that the chosen action uses; the others keep what the caller put in.
// HandlePoseCommand therefore passes a copy of the pose's current action, not an empty one. Times
// and amounts are rounded to float precision on the way.
void DravAnimControlPanel::ReadPoseActionControls(AnimPathAction& action, int32_t eventId) {
    action.startTime = Single(SliderOf(10295)->GetValue());
    action.endTime = Single(SliderOf(10295)->GetValue2());
    const int32_t type = MenuOf(10281)->GetSelectedValue();
    const double knob = Single(dynamic_cast<qvDirectionKnob*>(Control(10296))->GetAngle());
    qvSlider* amount = SliderOf(10297);
    if (type == AnimPathAction::kPoseNone) {
        action.amount[0] = 0.0;
    } else if (type >= AnimPathAction::kPoseTitleRollUp && type <= AnimPathAction::kPoseTitleCrawlLeft) {
        action.amount[0] = Single(amount->GetValue());
        amount->SetToolTip("Sets the distance that the objects will\rmove per second.", true);
    } else if (type >= AnimPathAction::kPosePitch && type <= AnimPathAction::kPoseFreeTumble) {
        action.amount[0] = knob;
        action.useCommonCenter = CheckboxOf(10300)->IsChecked();
    } else if (type == AnimPathAction::kPoseWander) {
        // The order follows the control ids: 10297 is the Z offset, as its title in
        // ConfigurePoseControls says, followed by Y and X.
        static constexpr const char* kAxes[] = {"Z", "Y", "X"};
        for (int32_t i = 0; i < 3; ++i) {
            action.amount[1 + i] = Single(SliderOf(10297 + i)->GetValue());
            action.amount[4 + i] = Single(SliderOf(10297 + i)->GetValue2());
            const std::string tip = std::string("Sets the ") + kAxes[i] +
                                    " distance that objects will be\rmoved away from the pose.\rIf the slider has two "
                                    "values,\rthen a random amount in that range will be chosen.";
            SliderOf(10297 + i)->SetToolTip(tip.c_str(), true);
        }
    } else {
        // Free wander without tumble has its knob disabled, so slot 0 is left as it was instead of
        // taking a meaningless angle.
        if (type != AnimPathAction::kPoseFreeWander) action.amount[0] = knob;
        action.amount[1] = Single(amount->GetValue());
        amount->SetToolTip("Sets the range away from the pose that\rthe objects will be moved.", true);
    }
    // Choosing another action starts it from the same seed, while moving a slider leaves the seed,
    // and with it the random pattern, as it was.
    if (eventId == 10281) action.randomSeed = 1;
    action.actionType = type;
}

// Writes straight into the warp it is given, so the caller must record its undo step first. The
// scale factors are the inverse of those in LoadWarpControls, and the two wave counts lose their
// fraction: 3.7 becomes 3.
void DravAnimControlPanel::ReadWarpControls(WarpInstance& warp) {
    warp.style = MenuOf(10348)->GetSelectedValue();
    warp.axis = MenuOf(10349)->GetSelectedValue();
    warp.globLoc = MenuOf(10350)->GetSelectedValue();
    warp.whatToWarp = MenuOf(10351)->GetSelectedValue();
    warp.amount = SliderOf(10352)->GetValue();
    warp.limits = SliderOf(10353)->GetValue() / 2.0;
    warp.smoothing = SliderOf(10354)->GetValue() / 100.0;
    warp.center = Point3{FieldOf(10355)->GetDouble(), FieldOf(10356)->GetDouble(), FieldOf(10357)->GetDouble()};
    warp.direction = SliderOf(10358)->GetValue();
    warp.rotation = SliderOf(10359)->GetValue();
    warp.waveLength = SliderOf(10360)->GetValue();
    warp.propagation = SliderOf(10361)->GetValue() / 100.0;
    warp.useRippleControls = CheckboxOf(10362)->IsChecked();
    warp.numWaves = int32_t(SliderOf(10363)->GetValue());
    warp.fadeWaves = int32_t(SliderOf(10364)->GetValue());
    warp.spherifyCustomWidth = SliderOf(10365)->GetValue();
    warp.spherifyCustomHeight = SliderOf(10366)->GetValue();
}

// Fragmentation is one setting of the whole track: the switch is stored in every segment
// and the track's objects are cut (or made whole) again at once.
// The primary segment's track with the segment, or null.
AnimTrack* DravAnimControlPanel::PrimaryTrack(AnimTrackSegment*& outSegment) const {
    // The segment is written to the output even when the result is null, so callers test the
    // returned track. A track that is not null guarantees a segment.
    DravTrackControl* row = nullptr;
    outSegment = PrimarySegment(&row);
    return outSegment != nullptr && row != nullptr ? row->GetTrack() : nullptr;
}

static DravObjectManager* AppObjects() {
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetObjectManager() : nullptr;
}

static PointerArray TrackObjectsAt(AnimTrack& track, double frame) {
    // The array holds untyped pointers made from SceneMember, so a reader must cast an entry back
    // to SceneMember before going on to Object.
    PointerArray collected;
    for (SceneMember* member : track.CollectAssociatedObjects(frame, true)) collected.Append(member);
    return collected;
}

// Value 0 means the user changed the checkbox: an undo step is recorded and the new state is read.
// With another value the stored state is applied again and the checkbox is made to match it.
void DravAnimControlPanel::SwitchFragmentation(int32_t value) {
    DravTrackManager* tracks = Tracks();
    DravObjectManager* objects = AppObjects();
    AnimTrackSegment* segment = nullptr;
    AnimTrack* track = PrimaryTrack(segment);
    if (tracks == nullptr || track == nullptr) return;
    if (value == 0) RecordSceneUndo();
    tracks->SaveSelectionSnapshot();
    const double frame = tracks->GetCurrentFrame();
    // The objects are gathered before the switch is changed, so the list describes the track as it
    // stands and is what gets cut or made whole.
    PointerArray collected = TrackObjectsAt(*track, frame);
    FragmentationParams& fragments = segment->GetFragmentationParams();
    if (value == 0) fragments.enabled = CheckboxOf(10314)->IsChecked();
    fragments.enabled ? CheckboxOf(10314)->Check() : CheckboxOf(10314)->Uncheck();
    track->SetFragmentationParams(fragments);
    if (objects != nullptr) objects->UpdateFragmentedObjects(collected);
    tracks->RestoreSelectionSnapshot(true);
    LoadPoseControls(*segment);
    tracks->RebuildTracks(track);
    if (objects != nullptr) objects->RefreshAfterEdit(false, false);
    // Returns to the frame that was current at the start, after the objects and tracks have been
    // rebuilt.
    tracks->GoToFrame(frame, true, false, true);
    if (value == 1)
        if (qvWindow* top = GetTopWindow()) top->RedrawDirty(true);
}

void DravAnimControlPanel::EditFragmentationOptions() {
    DravTrackManager* tracks = Tracks();
    DravObjectManager* objects = AppObjects();
    AnimTrackSegment* segment = nullptr;
    AnimTrack* track = PrimaryTrack(segment);
    if (tracks == nullptr || objects == nullptr || track == nullptr) return;
    const double frame = tracks->GetCurrentFrame();
    const PointerArray collected = TrackObjectsAt(*track, frame);
    FragmentationParams& fragments = segment->GetFragmentationParams();
    // An accepting dialog leaves the selection as it was; a cancelled one puts it back
    // itself. The snapshot is taken only when it will be restored: it names scene members.
    if (!objects->ShowFragmentationOptions(collected, fragments.enabled, fragments)) return;
    // From here on the dialog has been accepted. A cancelled one has already returned, leaving no
    // undo step and no snapshot behind.
    tracks->SaveSelectionSnapshot();
    RecordSceneUndo();
    CheckboxOf(10314)->Check();
    // Accepting the options switches fragmentation on even if it was off, and the current frame is
    // noted in the parameters before they are given to the track.
    fragments.enabled = true;
    fragments.trackFrame = frame;
    track->SetFragmentationParams(fragments);
    // Letters are cut through their own text object; pieces are never cut again.
    PointerArray cut;
    for (void* entry : collected) {
        auto* member = static_cast<SceneMember*>(entry);
        auto* object = dynamic_cast<Object*>(member);
        // Members that are not an Object, such as other kinds of scene member, fail the cast and
        // are left out; if nothing remains, the cut below is not run.
        if (object == nullptr || IsTextObject(member) || object->HasStateFlags(Object::kStateIsFragment)) continue;
        cut.Append(member);
    }
    if (!cut.IsEmpty()) objects->UpdateFragmentedObjects(cut);
    // The track's objects are selected while the pose is loaded again; the snapshot restored
    // afterwards brings back the selection from before the edit.
    if (SceneX* scene = tracks->Scene()) {
        scene->ClearSelection(true);
        for (void* entry : collected) scene->AddToSelection(static_cast<SceneMember*>(entry), true, true, true);
    }
    LoadPoseControls(*segment);
    tracks->RestoreSelectionSnapshot(true);
    tracks->RebuildTracks(track);
    objects->RefreshAfterEdit(false, false);
    tracks->GoToFrame(frame, true, false, true);
}

// ---- The pose command handler ----------------------------------------------------------------

void DravAnimControlPanel::ShowPoseActionTab(int32_t tab) {
    // Tab 0 is motion, 1 visibility and 2 fragmentation. Another number would hide all three
    // pages.
    DravAnimPane* pages[] = {poseMotionActionPage, poseVisibilityActionPage, poseFragmentationPage};
    for (int32_t i = 0; i < 3; ++i) i == tab ? pages[i]->Show() : pages[i]->Hide();
}

// The press at the start of a change records the undo step and stops there; the events after it do
// the storing. The record is read into a fresh object and handed over whole, so a field that
// ReadPoseSettings does not fill is stored with its default.
void DravAnimControlPanel::ApplyPoseSettings(int32_t eventId, int32_t eventValue) {
    if (eventValue == kPress) {
        RecordTracksUndo();
        return;
    }
    DravTrackControl* row = nullptr;
    int32_t index = -1;
    AnimTrackSegment* segment = PrimarySegment(&row, &index);
    if (segment == nullptr || segment->IsTransition()) return;
    RecordTracksUndoOnce();
    auto& pose = static_cast<AnimPose&>(*segment);
    AnimPoseSettings settings;
    ReadPoseSettings(settings, eventId, eventValue);
    // A non-zero seed here is only the mark to keep the old one, so the pose's real seed is put in
    // its place. Without this, moving an unrelated slider would replace the seed with 1.
    if (settings.shuffleSeed != 0) settings.shuffleSeed = pose.GetSettings().shuffleSeed;
    if (settings.randomizeSeed != 0) settings.randomizeSeed = pose.GetSettings().randomizeSeed;
    pose.SetPoseSettings(settings);
    UpdateSegment(row, index);
    FinishAtCurrentFrame();
    // This checkbox swaps the number fields for the distance and direction controls, and loading
    // the pose is what performs the swap.
    if (eventId == 10263) LoadPoseControls(pose);
    if (eventId == 10267) Control(10263)->Refresh();
}

// Reset Pose and Reset All over every selected pose, row by row.
void DravAnimControlPanel::ResetSelectedPoses(bool completely) {
    DravTrackManager* tracks = Tracks();
    DravMultiTrackControl* timeline = tracks != nullptr ? tracks->GetTimeline() : nullptr;
    if (timeline == nullptr || PrimarySegment() == nullptr) return;
    AnimTrack* lastObjectTrack = nullptr;
    for (int32_t r = 0; r < timeline->RowCount(); ++r) {
        DravTrackControl* row = timeline->GetRow(r);
        AnimTrack* track = row != nullptr ? row->GetTrack() : nullptr;
        if (track == nullptr) continue;
        const int32_t type = track->GetTrackType();
        // Remembers the nearest object track above the row being handled, whether or not its own
        // segments are selected. A warp row needs it for its automatic values, so the rows must be
        // walked from top to bottom.
        if (type == DravTrackManager::kObjectTrack) lastObjectTrack = track;
        for (int32_t i = 0; i < track->SegmentCount(); ++i) {
            AnimTrackSegment* segment = track->GetSegment(i);
            if (segment->IsTransition() || !segment->selected) continue;
            auto& pose = static_cast<AnimPose&>(*segment);
            // The complete reset goes further than the plain one: it also neutralises the
            // elements, detaches the parent node with an identity matrix, and puts a warp back to
            // its defaults. It does this whatever the type of the track.
            if (completely) {
                pose.ResetElementsToNeutral();
                pose.ResetActions();
                pose.GetPathAction().Reset();
                pose.ResetTweaks();
                Matrix4 identity;
                identity.SetIdentity();
                pose.SetParentNode(nullptr, identity, false);
                if (WarpInstance* warp = pose.GetWarpInstance()) warp->SetDefaults();
            } else if (type == DravTrackManager::kObjectTrack) {
                pose.ResetActions();
                pose.GetPathAction().Reset();
                pose.ResetTweaks();
            } else if (type == DravTrackManager::kWarpTrack && lastObjectTrack != nullptr) {
                // A warp's plain reset means deriving its values from the object track above it. A
                // warp row with no object track above it keeps its values.
                if (WarpInstance* warp = pose.GetWarpInstance()) {
                    warp->AutoSetValues(*lastObjectTrack);
                    track->ApplyWarpInstance(*warp, false);
                    // The warp's target follows the values just set.
                    if (qvPanelChild* timeline = OpenPanel(2))
                        timeline->PostNotify(DravAnimTimelinePanel::kSetWarpTargetId, 0, qvEvent::kCommand);
                }
            }
            // Runs for each reset pose in turn, so the panel ends up showing the last one handled.
            LoadPoseControls(pose);
            ConfigurePoseControls(false, false);
            UpdateSegment(row, i);
        }
    }
    // Done once after all rows, not per segment, so the result is brought up to date in a single
    // pass.
    FinishAtMarker();
}

// Handles the ids with their own sequence in the switch first, then tests id ranges for the
// controls that share one. Returns false except where a preset menu handler supplies the result.
bool DravAnimControlPanel::HandlePoseCommand(qvEvent& event) {
    SyncTimelineToSegment();
    const int32_t id = event.id;
    const int32_t value = event.value;
    // Menus and buttons take their undo step with their change, not at the press.
    static constexpr int32_t kChoices[] = {10073, 10074, 10076, 10078, 10281, 10304, 10313, 10330, 10331};
    // Without this early return, the press on a reset button or menu would already carry out its
    // action and record a second undo step. Menu 10204 is not listed because ApplyPoseSettings
    // records the step at its press.
    if (value == kPress && std::find(std::begin(kChoices), std::end(kChoices), id) != std::end(kChoices)) return false;
    DravTrackControl* row = nullptr;
    int32_t index = -1;
    switch (id) {
        case 10073: {
            RecordTracksUndo();
            AnimTrackSegment* primary = PrimarySegment(&row, &index);
            if (primary == nullptr) return false;
            DravMultiTrackControl* timeline = Tracks()->GetTimeline();
            // The tweaks are cleared on every selected pose in all rows, although the panel shows
            // just the primary one, which is loaded again afterwards.
            for (int32_t r = 0; timeline != nullptr && r < timeline->RowCount(); ++r) {
                AnimTrack* track = timeline->GetRow(r)->GetTrack();
                for (int32_t i = 0; track != nullptr && i < track->SegmentCount(); ++i) {
                    AnimTrackSegment* segment = track->GetSegment(i);
                    if (segment->IsTransition() || !segment->selected) continue;
                    segment->ResetTweaks();
                    UpdateSegment(timeline->GetRow(r), i);
                }
            }
            LoadPoseControls(*primary);
            FinishAtCurrentFrame();
            return false;
        }
        case 10074: ChooseParent(event, false); return false;
        case 10076:
        case 10078:
            RecordTracksUndo();
            ResetSelectedPoses(id == 10078);
            return false;
        case 10204:
            // Must run before the settings are applied: it may put the new shape's defaults into
            // the sliders, and those are what gets read and stored. Changing to 10230, for
            // instance, sets 0, 0 and 123 first.
            if (value != kPress) ConfigurePoseControls(true, false);
            ApplyPoseSettings(id, value);
            return false;
        case 10279:
        case 10311: ShowPoseActionTab(1); return false;
        case 10280:
        case 10303: ShowPoseActionTab(2); return false;
        case 10301:
        case 10310: ShowPoseActionTab(0); return false;
        case 10281:
        case 10304:
            // Passing true for reset clears amounts left from an action with another range. The
            // break then leads to the shared blocks below, which store the action or the
            // visibility.
            ConfigurePoseControls(false, true);
            RecordTracksUndo();
            break;
        case 10313:
            RecordSceneUndo();
            return HandleFragmentationPresetMenu(event);
        case 10330:
            RecordTracksUndo();
            return HandlePosePresetMenu(event);
        case 10331:
            RecordTracksUndo();
            return HandlePoseActionPresetMenu(event);
        default: break;
    }
    // These are the controls ReadPoseSettings takes into account. The mirrored ids 10195, 10197,
    // 10260, 10268 and 10277 are left out, since their values are not read.
    if ((id >= 10190 && id <= 10194) || id == 10196 || (id >= 10208 && id <= 10210) || (id >= 10236 && id <= 10241) ||
        (id >= 10256 && id <= 10259) || (id >= 10261 && id <= 10267) || id == 10269 || id == 10275 || id == 10276) {
        ApplyPoseSettings(id, value);
        return false;
    }
    if ((id >= 10295 && id <= 10300) || id == 10281) {
        if (value == kPress) {
            RecordTracksUndo();
            return false;
        }
        AnimTrackSegment* segment = PrimarySegment(&row, &index);
        if (segment == nullptr || segment->IsTransition()) return false;
        RecordTracksUndoOnce();
        auto& pose = static_cast<AnimPose&>(*segment);
        // Works on a copy so that slots unused by the chosen action survive, and the pose changes
        // in one step through SetPathAction.
        AnimPathAction action;
        action.CopyFrom(pose.GetPathAction());
        ReadPoseActionControls(action, id);
        pose.SetPathAction(action);
        UpdateSegment(row, index);
        FinishAtCurrentFrame();
        return false;
    }
    if (id == 10309 || id == 10304) {
        if (value == kPress) {
            RecordTracksUndo();
            return false;
        }
        AnimTrackSegment* segment = PrimarySegment(&row, &index);
        if (segment == nullptr || segment->IsTransition()) return false;
        RecordTracksUndoOnce();
        AnimVis vis;
        // The stored type is the position in the menu, not the entry's id, matching the
        // SelectIndex call in LoadPoseControls.
        vis.visType = MenuOf(10304)->GetSelectedIndex();
        vis.startTime = Single(SliderOf(10309)->GetValue());
        vis.endTime = Single(SliderOf(10309)->GetValue2());
        static_cast<AnimPose&>(*segment).SetVisibility(vis);
        UpdateSegment(row, index);
        FinishAtCurrentFrame();
        return false;
    }
    if (id == 10314) {
        if (value != kPress) SwitchFragmentation(value);
        return false;
    }
    if (id == 10315) {
        if (value != kPress) EditFragmentationOptions();
        return false;
    }
    if (id >= 10316 && id <= 10320) {
        if (value == kPress) {
            RecordSceneUndo();
            return false;
        }
        // Events from the number fields count only with value 0; the material menu is accepted
        // with whatever entry value it carries.
        if (id != 10320 && value != 0) return false;
        AnimTrackSegment* segment = PrimarySegment(&row, &index);
        if (segment == nullptr) return false;
        FragmentationParams& fragments = segment->GetFragmentationParams();
        fragments.sliceIncrease = FieldOf(10316)->GetInt();
        fragments.centerOffset = Point3{FieldOf(10317)->GetDouble(), FieldOf(10318)->GetDouble(), FieldOf(10319)->GetDouble()};
        fragments.solidMtlIdx = MenuOf(10320)->GetSelectedValue();
        // The parameters were changed in the primary segment; handing them to the track spreads
        // them to its other segments.
        if (AnimTrack* track = row->GetTrack()) track->SetFragmentationParams(fragments);
        FinishAtCurrentFrame();
        return false;
    }
    if (id >= 10348 && id <= 10366) {
        if (value == kPress) {
            RecordTracksUndo();
            return false;
        }
        AnimTrackSegment* segment = PrimarySegment(&row, &index);
        AnimTrack* track = row != nullptr ? row->GetTrack() : nullptr;
        // The id alone does not prove that a warp is being edited, so the segment's track must be
        // a warp track before its warp is written to.
        if (segment == nullptr || segment->IsTransition() || track == nullptr ||
            track->GetTrackType() != DravTrackManager::kWarpTrack)
            return false;
        WarpInstance* warp = segment->GetWarpInstance();
        if (warp == nullptr) return false;
        RecordTracksUndoOnce();
        // The live warp is changed in place, so the undo step above has to come first.
        // ApplyWarpInstance then passes the values on to the track.
        ReadWarpControls(*warp);
        track->ApplyWarpInstance(*warp, false);
        // The style and the ripple checkbox decide which sliders are enabled, so only these two
        // need the controls loaded again.
        if (id == 10348 || id == 10362) LoadPoseControls(*segment);
        FinishAtCurrentFrame();
        // The drawing canvas and the object list's preview show the warped objects too.
        for (const int32_t number : {14, 15})
            if (qvPanelChild* panel = OpenPanel(number)) panel->Refresh(0);
        return false;
    }
    return false;
}
