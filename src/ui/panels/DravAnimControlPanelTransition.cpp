// The transition pages of the animation control panel: filled from a transition, the path
// action's controls relabelled for its action, and the handler that writes every transition
// control into the primary selected transition.

#include "ui/panels/DravAnimControlPanel.h"

#include "ui/panels/DravAnimPane.h"
#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravTrackControl.h"
#include "app/AppStrings.h"
#include "app/TolbraneApp.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimElementCache.h"
#include "anim/AnimPath.h"
#include "anim/AnimPathAction.h"
#include "anim/AnimSequenceParams.h"
#include "anim/AnimSmoothingParams.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTransition.h"
#include "anim/AnimVis.h"
#include "scene/SceneX.h"
#include "toolkit/qvEvent.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvDirection.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvSlider.h"
#include "foundation/AttentionMessage.h"

#include <algorithm>
#include <iterator>

// Carries settings both ways between the transition pages and a transition. Loading shows the
// controls that suit the transition, sets up the path action's controls for its action, and then
// fills in the values. The command handler goes the other way: it records undo, finds the primary
// segment, reads back the group of controls that the event belongs to, and finishes with
// UpdateSegment and FinishAtCurrentFrame. Both directions share the control ids and the
// conversions (percentages, end ease counted from 100, negated angles), so a change to one side
// needs its match on the other.
static constexpr int32_t kFirstLaunchOrder = 10111;

static DravTrackManager* Tracks() {
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetTrackManager() : nullptr;
}

// Rounds to float precision while keeping the type double: 0.1 comes back as about 0.100000001.
// The path action amounts and the start and end times pass through it when they are read.
static double Single(double v) { return double(float(v)); }

// The cast gives null for a control of another type, and callers use the result directly, so id
// must belong to a direction knob.
static qvDirectionKnob* Knob(DravAnimControlPanel& panel, int32_t id) {
    return dynamic_cast<qvDirectionKnob*>(panel.Control(id));
}

// Visibility is settled before values are filled in. row may be null, in which case the transition
// is not taken for a warp. Setting the controls here leaves the transition itself unchanged.
void DravAnimControlPanel::LoadTransitionControls(DravTrackControl* row, AnimTransition& transition) {
    SetShown(10075, true);
    ShowParentInMenu(10075, transition);
    AnimElementList& elements = transition.GetElementCaches();
    // The first element decides for the whole transition; an empty element list counts as no
    // camera.
    const bool camera = !elements.empty() && elements.front()->GetCamera() != nullptr;
    AnimTrack* track = row != nullptr ? row->GetTrack() : nullptr;
    const bool warp = !camera && track != nullptr && track->GetWarpInstance() != nullptr;
    const bool keyframed = transition.doAutoSmooth;

    // doAutoSmooth swaps two sets of controls: the smoothing sliders are shown when it is on, the
    // path boxes, path controls and their short versions when it is off.
    for (int32_t id : {10126, 10129}) SetShown(id, keyframed);
    for (int32_t id : {10132, 10135}) SetShown(id, !keyframed);
    for (int32_t id : {10125, 10128}) SetShown(id, keyframed);
    for (qvWindow* box : pathGroupBoxes) keyframed ? box->Hide() : box->Show();
    for (qvWindow* control : pathControls) keyframed ? control->Hide() : control->Show();
    // False just for a camera or warp that is also keyframed; other transitions keep the overlap
    // slider and launch order menu.
    const bool limitedTiming = !((camera || warp) && keyframed);
    for (int32_t id : {10144, 10110}) SetShown(id, limitedTiming);

    AnimSequenceParams& sequence = transition.GetSequence();
    AnimSmoothingParams& smoothing = transition.GetSmoothing();
    // Cameras and warps use their own smoothing and ease sliders, so the method returns before the
    // path, path action and visibility controls are filled.
    if (camera || warp) {
        SliderOf(10127)->SetValue(smoothing.startSmooth);
        SliderOf(10130)->SetValue(smoothing.endSmooth);
        SliderOf(10150)->SetValue(sequence.startEase);
        // The second handle marks where the end ease begins, counted from 100: an endEase of 30
        // puts it at 70. The handler subtracts from 100 again when it reads the slider.
        SliderOf(10150)->SetValue2(100.0 - sequence.endEase);
        SliderOf(10152)->SetValue(sequence.easeAmount);
        return;
    }
    AnimPathAction& action = transition.GetPathAction();
    if (action.actionType == AnimPathAction::kNone) SetEnabled(10107, true);
    sequence.minimizeRotations ? CheckboxOf(10107)->Check() : CheckboxOf(10107)->Uncheck();
    SliderOf(10108)->SetValue(action.blendingRange * 100.0);
    // The menu items are numbered from 10111 in the order of launchType, so type 2 selects item
    // 10113. The handler subtracts the same base.
    for (int32_t id : {10109, 10110}) MenuOf(id)->SelectValue(kFirstLaunchOrder + sequence.launchType);
    // These two sliders show the same settings and must be loaded alike. HandleTransitionCommand
    // reads the ease values back from 10148.
    for (int32_t id : {10148, 10149}) {
        SliderOf(id)->SetValue(sequence.startEase);
        SliderOf(id)->SetValue2(100.0 - sequence.endEase);
    }
    SliderOf(10151)->SetValue(sequence.easeAmount);
    SliderOf(10126)->SetValue(smoothing.startSmooth);
    SliderOf(10129)->SetValue(smoothing.endSmooth);
    for (int32_t id : {10141, 10144}) SliderOf(id)->SetValue(sequence.overlap);
    // Fragment overlap can be edited while fragmentation is enabled, but its stored values are
    // loaded in either case.
    const bool fragments = transition.GetFragmentationParams().enabled;
    SetEnabled(10142, fragments);
    SetEnabled(10143, fragments);
    sequence.fragOverlapCheck ? CheckboxOf(10142)->Check() : CheckboxOf(10142)->Uncheck();
    SliderOf(10143)->SetValue(sequence.fragOverlap);
    SliderOf(10145)->SetValue(sequence.startGaps);
    SliderOf(10146)->SetValue(sequence.endGaps);
    SliderOf(10147)->SetValue(sequence.clumps);

    AnimPath& path = transition.GetPath();
    keyframed ? CheckboxOf(10124)->Check() : CheckboxOf(10124)->Uncheck();
    SliderOf(10125)->SetValue(smoothing.startSmooth);
    SliderOf(10128)->SetValue(smoothing.endSmooth);
    for (int32_t id : {10131, 10132}) {
        qvSlider* arch = SliderOf(id);
        // The slider gets its second handle when the style is not kSame. The second amount is
        // loaded regardless, so it is there if the style later changes.
        arch->SetDualValue(path.bowAmountStyle != AnimPath::kSame);
        arch->SetValue(path.bowAmount);
        arch->SetValue2(path.bowAmount2);
    }
    MenuOf(10321)->SelectValue(path.bowAmountStyle);
    SliderOf(10133)->SetValue(path.bowCenter);
    for (int32_t id : {10134, 10135}) {
        qvDirectionKnob* knob = Knob(*this, id);
        knob->SetArcMode(path.bowDirectionStyle != AnimPath::kSame);
        // Knob angles run opposite to the stored direction: a direction of 30 is shown as -30, and
        // the handler negates it again on the way back.
        knob->SetAngle(-path.bowDirection);
        knob->SetSecondAngle(-path.bowDirection2);
    }
    MenuOf(10322)->SelectValue(path.bowDirectionStyle);
    SliderOf(10136)->SetValue(path.startOvershoot);
    SliderOf(10137)->SetValue(path.endOvershoot);
    SliderOf(10138)->SetValue(path.startPinch);
    SliderOf(10139)->SetValue(path.endPinch);
    SliderOf(10140)->SetValue(path.twist);

    // The second tumble variant is shown under the menu item of the first. Reading the menu
    // therefore yields kPathFreeWanderTumble for both.
    const int32_t shownAction = action.actionType == AnimPathAction::kPathFreeWanderTumble2
                                    ? AnimPathAction::kPathFreeWanderTumble
                                    : action.actionType;
    MenuOf(10155)->SelectValue(shownAction);
    MenuOf(10171)->SelectValue(action.faceValue);
    // Has to come after the action menu is set, which it reads, and before the amounts are loaded,
    // because it changes slider ranges and zeroes some values. Passing false keeps it from
    // applying the starting values of a newly chosen action.
    ConfigurePathActionControls(false);
    SliderOf(10165)->SetValue(action.startTime);
    SliderOf(10165)->SetValue2(action.endTime);
    Knob(*this, 10166)->SetAngle(action.amount[0]);
    // amount[0] is the knob angle, 1 to 3 are the sliders' first values and 4 to 6 their second
    // values. With i at 2, slider 10169 takes amount[3] and amount[6].
    for (int32_t i = 0; i < 3; ++i) {
        SliderOf(10167 + i)->SetValue(action.amount[1 + i]);
        SliderOf(10167 + i)->SetValue2(action.amount[4 + i]);
    }
    action.useCommonCenter ? CheckboxOf(10170)->Check() : CheckboxOf(10170)->Uncheck();

    AnimVis& vis = transition.GetVis();
    // An out of range visType is brought to the nearest of the four menu positions, so -1 selects
    // the first and 7 the last.
    MenuOf(10184)->SelectIndex(std::clamp(vis.visType, 0, 3));
    SliderOf(10189)->SetValue(vis.startTime);
    SliderOf(10189)->SetValue2(vis.endTime);
    // Decided again from visType, since ConfigurePathActionControls ran above while the visibility
    // menu still held its earlier choice.
    SetEnabled(10189, vis.visType >= 2);
}

// Fits titles, ranges and enabled states to the action selected in menu 10155. changed is true
// when the user has just picked that action: controls that come into use then get starting values.
// With false, those resets are skipped, though actions without a lean or a knob angle may still
// have theirs zeroed.
void DravAnimControlPanel::ConfigurePathActionControls(bool changed) {
    const int32_t action = MenuOf(10155)->GetSelectedValue();
    qvSlider* lean = SliderOf(10167);
    qvDirectionKnob* knob = Knob(*this, 10166);
    qvMenu* face = MenuOf(10171);
    // A common starting state comes first, with the lean slider shown and the three sliders
    // single. The cases below then alter what their action needs, so nothing carries over from the
    // previous action.
    SetShown(10170, false);
    lean->Show();
    if (action == AnimPathAction::kNone) SetEnabled(10107, true);
    for (int32_t id : {10167, 10168, 10169}) SliderOf(id)->SetDualValue(false);
    const bool offset = action == AnimPathAction::kPathWander;
    ShowKnobOrOffsets(offset, 10168, 10169, 10166, pathKnobBox, 10165);
    // Both states are taken before the switch enables or disables anything; afterwards they could
    // no longer tell whether a control is newly in use.
    const bool knobWasDisabled = knob->IsDisabled();
    const bool leanWasDisabled = lean->IsDisabled();
    auto configure = [](qvSlider* slider, const char* text, double minimum, double maximum) {
        slider->SetTitle(text);
        slider->SetRange(minimum, maximum, slider->GetDecimals());
    };
    // The angle returns to 0 when the user's choice brings a disabled knob back into use. Moving
    // between two actions that both use the knob keeps the angle.
    auto knobOn = [&](bool on) {
        if (!on) {
            knob->Disable();
            return;
        }
        knob->Enable();
        if (knobWasDisabled && changed) knob->SetAngle(0);
    };
    switch (action) {
        case AnimPathAction::kNone:
            configure(lean, GetAppString(487), 0, 100);
            // ReadPathActionControls reads this slider even when it is disabled, so the zero set
            // here is also what gets stored.
            lean->SetValue(0);
            lean->Disable();
            knob->SetAngle(0);
            knob->Disable();
            face->Disable();
            SetEnabled(10165, false);
            break;
        case AnimPathAction::kPitch:
        case AnimPathAction::kSpin:
        case AnimPathAction::kTwirl:
        case AnimPathAction::kFreeTumble:
            lean->Hide();
            configure(lean, "", 0, 100);
            lean->SetValue(0);
            lean->Disable();
            knobOn(true);
            face->Disable();
            SetShown(10170, true);
            break;
        case AnimPathAction::kFollow2D:
        case AnimPathAction::kFollow3D:
        case AnimPathAction::kFollow3DTwirl:
            configure(lean, GetAppString(490), 0, 100);
            lean->SetToolTip("Makes objects lean into the curves of the\rpath they are on.", true);
            lean->SetHelpText("The slider lets you decide how much lean the\robjects will have.", true);
            lean->Enable();
            // Coming from an action without lean, the slider starts at its full 100 and the face
            // menu at its first item. Changing from one follow action to another keeps both.
            if (leanWasDisabled && changed) {
                lean->SetValue(100);
                face->SelectIndex(0);
            }
            if (action == AnimPathAction::kFollow3DTwirl) {
                knobOn(true);
            } else {
                knob->SetAngle(0);
                knob->Disable();
            }
            face->Enable();
            break;
        case AnimPathAction::kFaceCamera:
            configure(lean, "", 0, 100);
            lean->SetValue(0);
            lean->Disable();
            knob->Disable();
            face->Disable();
            break;
        case AnimPathAction::kPathWander:
            // A minimum of -500 shows that the slider already holds offsets, which are then kept.
            // Coming from a range of 0 to 100, both values of the three sliders are cleared. The
            // test must precede configure, which sets the minimum to -500.
            if (changed && lean->GetMinimum() != -500)
                for (int32_t id : {10167, 10168, 10169}) SliderOf(id)->SetValue(0), SliderOf(id)->SetValue2(0);
            for (int32_t id : {10167, 10168, 10169}) {
                SliderOf(id)->SetDualValue(true);
                SliderOf(id)->SetIndependentValues(true);
            }
            configure(lean, "Offset Z", -500, 500);
            lean->SetToolTip("Sets the Z distance that objects will be\rmoved off of their path.", true);
            lean->Enable();
            knob->Disable();
            face->Disable();
            break;
        default:  // the free offsets
            // The same range test as for kPathWander, but here just the lean slider's first value
            // is cleared, as this action uses it as a single slider.
            if (changed && lean->GetMinimum() != -500) lean->SetValue(0);
            configure(lean, GetAppString(415), -500, 500);
            lean->SetToolTip("Sets the most an object will be randomly offset away from its path.", true);
            lean->Enable();
            knobOn(action != AnimPathAction::kPathFreeWander);
            face->Disable();
            break;
    }
    // The visibility time slider follows its own menu and does not depend on the path action,
    // which is why the handler also calls this method for id 10184.
    const int32_t visibility = MenuOf(10184)->GetSelectedValue();
    SetEnabled(10189, visibility == 10187 || visibility == 10188);
}

// Fills action from the controls and leaves the transition alone; the caller passes a copy and
// then sets it. Percentages become fractions, so a blending slider at 25 gives 0.25.
void DravAnimControlPanel::ReadPathActionControls(AnimPathAction& action, int32_t eventId) {
    action.blendingRange = SliderOf(10108)->GetValue() / 100.0;
    action.startTime = Single(SliderOf(10165)->GetValue());
    action.endTime = Single(SliderOf(10165)->GetValue2());
    action.amount[0] = Single(Knob(*this, 10166)->GetAngle());
    for (int32_t i = 0; i < 3; ++i) {
        action.amount[1 + i] = Single(SliderOf(10167 + i)->GetValue());
        action.amount[4 + i] = Single(SliderOf(10167 + i)->GetValue2());
    }
    action.useCommonCenter = CheckboxOf(10170)->IsChecked();
    // Choosing an action from the menu sets the seed to 1. Moving another control keeps the seed
    // that came with the copy.
    if (eventId == 10155) action.randomSeed = 1;
    action.actionType = MenuOf(10155)->GetSelectedValue();
    action.faceValue = MenuOf(10171)->GetSelectedValue();
}

// Works in two stages. The switch records undo and deals with ids that need special treatment,
// some of which return there. What remains is written by group: path action, visibility, or the
// sequence and path settings together. The result is false throughout.
bool DravAnimControlPanel::HandleTransitionCommand(qvEvent& event) {
    SyncTimelineToSegment();
    const int32_t id = event.id;
    const int32_t value = event.value;
    // These two buttons swap the motion and visibility pages, so they return before any undo step
    // or segment lookup.
    if (id == 10154 || id == 10182) {
        (id == 10154 ? pathVisibilityActionPage : pathMotionActionPage)->Show();
        (id == 10154 ? pathMotionActionPage : pathVisibilityActionPage)->Hide();
        return false;
    }
    // Menus, check boxes and buttons take their undo step with their change, not at the press.
    static constexpr int32_t kChoices[] = {10075, 10077, 10107, 10109, 10124, 10155, 10171, 10184, 10321, 10322, 10332, 10333};
    if (value == kPress && std::find(std::begin(kChoices), std::end(kChoices), id) != std::end(kChoices)) return false;
    DravTrackManager* tracks = Tracks();
    DravTrackControl* row = nullptr;
    int32_t index = -1;
    AnimTrackSegment* segment = PrimarySegment(&row, &index);
    // The cast is made after IsTransition confirms the type. Null means that no transition is
    // selected as primary, and the code below tests for it before writing.
    auto* transition = segment != nullptr && segment->IsTransition() ? static_cast<AnimTransition*>(segment) : nullptr;
    const bool press = value == kPress;
    auto update = [&] {
        UpdateSegment(row, index);
        FinishAtCurrentFrame();
    };
    bool pressOnly = false;
    switch (id) {
        case 10075: ChooseParent(event, true); return false;
        case 10077:
            RecordTracksUndo();
            if (transition == nullptr) return false;
            transition->ResetToDefaults();
            LoadTransitionControls(row, *transition);
            ConfigurePathActionControls(false);
            UpdateSegment(row, index);
            FinishAtCurrentFrame();
            return false;
        case 10332:
            RecordTracksUndo();
            return HandleTransitionPresetMenu(event);
        case 10333:
            RecordTracksUndo();
            return HandlePathActionPresetMenu(event);
        case 10124: {
            RecordTracksUndo();
            // Read once before the loop, because LoadTransitionControls sets this check box itself
            // from each transition it loads.
            const bool on = CheckboxOf(10124)->IsChecked();
            DravMultiTrackControl* timeline = tracks != nullptr ? tracks->GetTimeline() : nullptr;
            for (int32_t r = 0; timeline != nullptr && r < timeline->RowCount(); ++r) {
                AnimTrack* track = timeline->GetRow(r)->GetTrack();
                for (int32_t i = 0; track != nullptr && i < track->SegmentCount(); ++i) {
                    AnimTrackSegment* other = track->GetSegment(i);
                    // The setting goes to the selected transitions of every track, while the other
                    // controls on these pages write to the primary one.
                    if (!other->IsTransition() || !other->selected) continue;
                    static_cast<AnimTransition*>(other)->doAutoSmooth = on;
                    LoadTransitionControls(timeline->GetRow(r), *static_cast<AnimTransition*>(other));
                    UpdateSegment(timeline->GetRow(r), i);
                }
            }
            // The primary transition is handled last so that the pages end up showing its values
            // and not those of the last one in the loop.
            if (transition == nullptr) return false;
            transition->doAutoSmooth = on;
            LoadTransitionControls(row, *transition);
            update();
            return false;
        }
        case 10125:
        case 10128:
            // The press records the undo step and writes nothing; the events that follow write the
            // values.
            if (press) return RecordTracksUndo(), false;
            if (transition == nullptr) return false;
            RecordTracksUndoOnce();
            transition->GetSmoothing().startSmooth = SliderOf(10125)->GetValue();
            transition->GetSmoothing().endSmooth = SliderOf(10128)->GetValue();
            update();
            return false;
        case 10155:
            // Runs before the controls are read further down, so the starting values of the new
            // action are in place when ReadPathActionControls stores them.
            ConfigurePathActionControls(true);
            RecordTracksUndo();
            pressOnly = false;
            break;
        case 10171: RecordTracksUndo(); break;
        case 10184:
            RecordTracksUndo();
            ConfigurePathActionControls(false);
            break;
        case 10107:
        case 10109:
        case 10321:
        case 10322: RecordTracksUndo(); break;
        default:
            // Sliders and knobs land here. Their press records undo and goes no further, and later
            // events carry on to the writes below.
            if (press) {
                RecordTracksUndo();
                pressOnly = true;
            }
            break;
    }
    if (pressOnly || transition == nullptr) return false;
    RecordTracksUndoOnce();

    // Starts from a copy of the current action, so fields that have no control on the page survive
    // the change.
    if ((id >= 10165 && id <= 10171) || id == 10155) {
        AnimPathAction action;
        action.CopyFrom(transition->GetPathAction());
        ReadPathActionControls(action, id);
        transition->SetPathAction(action);
        update();
        return false;
    }
    // The visibility settings are built anew from the menu position and the slider, not copied
    // from the transition as the path action is.
    if (id == 10184 || id == 10189) {
        AnimVis vis;
        vis.visType = MenuOf(10184)->GetSelectedIndex();
        vis.startTime = Single(SliderOf(10189)->GetValue());
        vis.endTime = Single(SliderOf(10189)->GetValue2());
        transition->SetVis(vis);
        update();
        return false;
    }

    AnimSequenceParams& sequence = transition->GetSequence();
    if (id == 10109) {
        const int32_t order = MenuOf(10109)->GetSelectedValue();
        if (order == 10113) sequence.launchSeed = 1;
        if (order == 10114 || order == 10115) {
            SceneX* scene = tracks != nullptr ? tracks->Scene() : nullptr;
            // With objects selected in the scene, either order clears the stored launch order.
            // Without a selection, 10115 reverses it, while 10114 cannot proceed and shows a
            // message.
            const bool anySelected = scene != nullptr && scene->SelectionCount() > 0;
            if (anySelected) {
                transition->ClearLaunchOrder();
            } else if (order == 10114) {
                ShowAttentionMessage(GetAppString(455));
                // Puts the menu back to the stored launch type, since the return below leaves the
                // transition as it was.
                LoadTransitionControls(row, *transition);
                return false;
            } else {
                transition->ReverseLaunchOrder();
            }
        }
        sequence.launchType = order - kFirstLaunchOrder;
    }
    // From here on the sequence and path controls are read together, whichever of them sent the
    // event. They must therefore hold this transition's values, or an edit to one would overwrite
    // the others.
    sequence.minimizeRotations = CheckboxOf(10107)->IsChecked();
    sequence.blendingRange = SliderOf(10108)->GetValue() / 100.0;
    // Kept in both places, as LoadTransitionControls takes the slider's value from the path
    // action.
    transition->GetPathAction().blendingRange = sequence.blendingRange;
    sequence.overlap = SliderOf(10141)->GetValue();
    sequence.fragOverlapCheck = CheckboxOf(10142)->IsChecked();
    sequence.fragOverlap = SliderOf(10143)->GetValue();
    // These values are cut to whole numbers toward zero: 12.9 is stored as 12. For the end ease
    // the subtraction comes first, so a handle at 70.4 gives 29.6 and is stored as 29.
    sequence.startGaps = double(int32_t(SliderOf(10145)->GetValue()));
    sequence.endGaps = double(int32_t(SliderOf(10146)->GetValue()));
    sequence.clumps = double(int32_t(SliderOf(10147)->GetValue()));
    sequence.startEase = double(int32_t(SliderOf(10148)->GetValue()));
    sequence.endEase = double(int32_t(100.0 - SliderOf(10148)->GetValue2()));
    sequence.easeAmount = double(int32_t(SliderOf(10151)->GetValue()));

    AnimPath& path = transition->GetPath();
    if (id == 10321 || id == 10322) {
        qvSlider* arch = SliderOf(10131);
        const bool twoValues = MenuOf(10321)->GetSelectedValue() > 1;
        // The second value is set when the slider changes between one value and two, so switching
        // between two styles of the same sort keeps the user's spread. An arch of 30 gets 50 as
        // its second value.
        if (twoValues != arch->IsDualValue()) {
            arch->SetDualValue(twoValues);
            arch->SetValue2(arch->GetValue() + 20.0);
        }
        qvDirectionKnob* knob = Knob(*this, 10134);
        const bool twoAngles = MenuOf(10322)->GetSelectedValue() > 1;
        // The direction knob follows the same rule with a gap of 90: an angle of 45 gets a second
        // angle of 135.
        if (twoAngles != knob->IsArcMode()) {
            knob->SetArcMode(twoAngles);
            knob->SetSecondAngle(knob->GetAngle() + 90.0);
        }
        // A new style draws its spread again.
        if (id == 10321) path.amountOrder.clear();
        if (id == 10322) path.directionOrder.clear();
    }
    // Read after the style change above, so that the second values just set on the slider and knob
    // are stored by the same event.
    path.bowAmount = SliderOf(10131)->GetValue();
    path.bowAmount2 = SliderOf(10131)->GetValue2();
    path.bowAmountStyle = MenuOf(10321)->GetSelectedValue();
    path.bowCenter = SliderOf(10133)->GetValue();
    path.bowDirection = -Knob(*this, 10134)->GetAngle();
    path.bowDirection2 = -Knob(*this, 10134)->GetSecondAngle();
    path.bowDirectionStyle = MenuOf(10322)->GetSelectedValue();
    path.startOvershoot = SliderOf(10136)->GetValue();
    path.endOvershoot = SliderOf(10137)->GetValue();
    path.startPinch = SliderOf(10138)->GetValue();
    path.endPinch = SliderOf(10139)->GetValue();
    path.twist = SliderOf(10140)->GetValue();
    update();
    return false;
}
