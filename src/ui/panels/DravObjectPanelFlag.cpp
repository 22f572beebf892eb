/*
 * Builds the four panes of flag controls, fills them from a flag's FlagUnit, and writes each edit
 * back to that unit. The control ids 601 to 632 tie the three stages together: the builder assigns
 * them, ShowFlagObject looks controls up by them, and HandleFlagCommand switches on them. Most
 * values live in the unit, but the pivot offset lives in the cluster's local transform. An edit
 * detaches the flag's children from their tracks, changes the unit, marks the flag, refreshes it
 * and then resyncs the children, and that order matters.
 */
#include "ui/panels/DravObjectPanel.h"

#include "ui/panels/internal/PanelAccess.h"

#include "effects/FlagCluster.h"
#include "effects/FlagUnit.h"
#include "managers/DravFlagUnitManager.h"
#include "managers/DravTrackManager.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/controls/qvTwirlyPane.h"
#include "toolkit/qvEvent.h"

#include <cmath>
#include <vector>

using panels::detail::AsControl;
using panels::detail::RefreshPanel;
using panels::detail::SetChecked;
using panels::detail::SetNumber;
using panels::detail::TrackManager;

// Each pair is the item text and its value. The value, not the position in the list, is what
// SelectValue takes and what the command handler reads from event.value, so items can be reordered
// freely but not renumbered.
static void AddMenuItems(qvMenu& menu, std::initializer_list<std::pair<const char*, int32_t>> items) {
    for (const auto& [text, value] : items) menu.AddItem(text, value);
}

// The ids are plain literals repeated in ShowFlagObject and HandleFlagCommand, so a control that
// is renumbered here must be renumbered there too. The menu values are likewise stored in the unit
// unchanged, apart from the two command menus, 606 and 621.
void DravObjectPanel::BuildFlagPanes(PaneList list) {
    qvTwirlyPane* settings = AddPane(list, "Flag Settings", 223, true);
    settings->AddSlider(5, 10, 601, "Width", 1, 200, 64, 0);
    settings->AddSlider(5, 48, 602, "Height", 1, 200, 48, 0);
    settings->AddLabel(12, 90, "Meshing Direction");
    AddMenuItems(*settings->AddMenu(12, 109, 603, 135), {{"Right", 1}, {"Left", 2}});
    settings->AddSlider(5, 133, 604, "Horiz Mesh Count", 2, 50, 21, 0);
    settings->AddSlider(5, 166, 605, "Vert Mesh Count", 2, 50, 21, 0);
    settings->AddVerticalDivider(160, 5, 198);
    settings->AddFill(167, 10, 145, 28);
    qvMenu* quick = settings->AddMenu(172, 16, 606, 135);
    AddMenuItems(*quick, {{"Small", 1}, {"Medium", 2}, {"Large", 3}, {"Huge", 4}});
    // This menu issues a command instead of holding a setting, so it shows a fixed title. The
    // handler sets the same title again after each pick.
    quick->SetTitle("Quick Size", false, false);
    settings->AddLabel(172, 45, "Lock Edges");
    AddMenuItems(*settings->AddMenu(172, 60, 607, 135), {{"Left", 2},
                                                         {"Right", 3},
                                                         {"Top", 4},
                                                         {"Bottom", 5},
                                                         {"Left And Right", 6},
                                                         {"Top And Bottom", 7},
                                                         {"All Sides", 8}});
    settings->AddLabel(172, 84, "Lock Points");
    AddMenuItems(*settings->AddMenu(172, 99, 608, 135), {{"None", 1},
                                                         {"All Edge Points", 2},
                                                         {"Corners Only", 3},
                                                         {"Corners And One Center", 4},
                                                         {"Corners And Two Centers", 5},
                                                         {"Two Centers", 6}});
    settings->AddLabel(172, 126, "Flag Alignment");
    static constexpr const char* kNudges[] = {"Nudge X", "Nudge Y", "Nudge Z"};
    // Gives ids 609, 610 and 611 for X, Y and Z, on rows at 141, 161 and 181.
    for (int32_t i = 0; i < 3; ++i) settings->AddCapEd(185, 141 + 20 * i, 45, 609 + i, kNudges[i], 0, 1, 10);

    qvTwirlyPane* pole = AddPane(list, "Flag Pole", 202, true);
    pole->AddCheckbox(12, 5, 612, "Show Flag Pole", true);
    pole->AddSlider(5, 30, 613, "Pole Length", 0, 500, 100, 0);
    pole->AddSlider(5, 89, 614, "Pole Radius", 0, 10, 5, 1);
    pole->AddSlider(5, 148, 615, "Pivot Offset", -500, 500, 50, 0);
    pole->AddVerticalDivider(160, 5, 176);
    pole->AddCheckbox(172, 5, 616, "Show End Caps", true);
    pole->AddLabel(172, 26, "Top Cap And Style");
    qvMenu* top = pole->AddMenu(172, 46, 617, 135);
    AddMenuItems(*top, {{"None", 1}, {"Ball", 2}, {"Cube", 3}});
    top->SelectValue(2);
    // Cap scales are shown as percentages: 200 here is a stored scale of 2.0.
    pole->AddSlider(172, 70, 618, "Cap Scale", 0, 500, 200, 0);
    pole->AddLabel(172, 104, "Bottom Cap And Style");
    qvMenu* bottom = pole->AddMenu(172, 124, 619, 135);
    AddMenuItems(*bottom, {{"None", 1}, {"Ball", 2}, {"Cube", 3}});
    bottom->SelectValue(1);
    pole->AddSlider(172, 148, 620, "Cap Scale", 0, 500, 200, 0);

    qvTwirlyPane* cloth = AddPane(list, "Cloth Settings", 117, true);
    qvMenu* presets = cloth->AddMenu(10, 10, 621, 135);
    AddMenuItems(*presets, {{"Stiff Flag", 1}, {"Loose Flag", 2}, {"Limp Flag", 3}, {"Rubbery Flag", 4}});
    presets->SetTitle("Cloth Presets", false, false);
    struct Field {
        int32_t id;
        const char* label;
        int32_t x;
        int32_t row;
        double value, step, shiftStep, maximum;
    };
    // Rows 0 to 2 land at y 36, 56 and 76, in two columns at x 17 and x 179. The last number is
    // the upper limit of the field's range, which starts at 0, so weight stops at 5 and the others
    // at 100.
    static constexpr Field kFields[] = {
        {622, "Cloth Stretch", 17, 0, 1, 0.1, 1, 100}, {623, "Cloth Bend", 17, 1, 1, 1, 10, 100},
        {624, "Cloth Shear", 17, 2, 1, 1, 10, 100},    {625, "Cloth Weight", 179, 0, 1, 0.1, 0.2, 5},
        {626, "Cloth Conform", 179, 1, 7, 1, 10, 100}, {627, "Air Friction", 179, 2, 5, 1, 10, 100},
    };
    for (const Field& field : kFields)
        cloth->AddCapEd(field.x, 36 + 20 * field.row, 70, field.id, field.label, field.value, field.step, field.shiftStep)
            ->GetField()
            ->SetRange(0, field.maximum);

    qvTwirlyPane* environment = AddPane(list, "Environmental Settings", 104, true);
    environment->AddSlider(5, 10, 628, "Pre-Roll (seconds)", 0, 10, 4, 1);
    // Also a percentage: 100 stands for a stored factor of 1.0, and the range 1 to 200 keeps the
    // factor above zero.
    environment->AddSlider(5, 51, 629, "Slow-Motion", 1, 200, 100, 0);
    environment->AddVerticalDivider(160, 5, 74);
    environment->AddSlider(165, 10, 630, "Wind Variation", -10, 10, 0, 0);
    environment->AddCheckbox(172, 44, 631, "Use Relative Forces", false);
    environment->AddCheckbox(172, 64, 632, "Prevent Self-Collision", false);
}

// The six cloth fields (ids 622 to 627) show the unit's values.
static void ShowClothFields(const DravObjectPanel& panel, const FlagUnit& unit) {
    // The order must follow the ids, since the loop pairs entry i with control 622 + i. Weight
    // shows mass and Conform shows accuracySteps, which needs the explicit cast because a braced
    // list of doubles rejects a narrowing integer.
    const double values[] = {unit.stretch, unit.bend, unit.shear, unit.mass, double(unit.accuracySteps),
                             unit.airFriction};
    for (int32_t i = 0; i < 6; ++i) SetNumber(panel.FindControl(622 + i), values[i]);
}

// Copies the flag's current state into the controls. The Quick Size and Cloth Presets menus are
// left out because the unit does not record which item was last picked.
void DravObjectPanel::ShowFlagObject(FlagCluster& flag) {
    ShowView(kFlagList, flag);
    const FlagUnit& unit = flag.Unit();
    // Width and height are shown as whole numbers, so 64.7 reads 64. The unit keeps its fraction
    // until that size is edited or a quick size is applied.
    SetNumber(FindControl(601), std::trunc(unit.width));
    SetNumber(FindControl(602), std::trunc(unit.height));
    if (auto* menu = AsControl<qvMenu>(FindControl(603))) menu->SelectValue(unit.meshType);
    SetNumber(FindControl(604), unit.nu);
    SetNumber(FindControl(605), unit.nv);
    if (auto* menu = AsControl<qvMenu>(FindControl(607))) menu->SelectValue(unit.lockEdge);
    if (auto* menu = AsControl<qvMenu>(FindControl(608))) menu->SelectValue(unit.lockPoints);
    SetNumber(FindControl(609), unit.flagNudge.x);
    SetNumber(FindControl(610), unit.flagNudge.y);
    SetNumber(FindControl(611), unit.flagNudge.z);
    SetChecked(FindControl(612), unit.showFlagpole != 0);
    SetNumber(FindControl(613), unit.flagpoleLength);
    SetNumber(FindControl(614), unit.flagpoleRadius);
    // The pivot offset is not a unit field; it is the y of the cluster's local origin, which the
    // handler writes for the same control.
    SetNumber(FindControl(615), flag.GetLocalTransform().GetOrigin().y);
    SetChecked(FindControl(616), unit.showFlagpoleCap != 0);
    if (auto* menu = AsControl<qvMenu>(FindControl(617))) menu->SelectValue(unit.flagpoleTopCapStyle);
    SetNumber(FindControl(618), unit.flagpoleTopCapScale * 100.0);
    if (auto* menu = AsControl<qvMenu>(FindControl(619))) menu->SelectValue(unit.flagpoleBottomCapStyle);
    SetNumber(FindControl(620), unit.flagpoleBottomCapScale * 100.0);
    ShowClothFields(*this, unit);
    SetNumber(FindControl(628), unit.preRollTime);
    SetNumber(FindControl(629), unit.sloMo * 100.0);
    SetNumber(FindControl(630), unit.windVariation);
    SetChecked(FindControl(631), unit.useLocalForces != 0);
    // Any mode other than kCollisionNone ticks the box. The handler stores 2 for ticked and 1 for
    // unticked, so the round trip relies on kCollisionNone being 1.
    SetChecked(FindControl(632), unit.selfCollision != FlagUnit::kCollisionNone);
}

namespace {
// The member order differs from the on-screen order: mass comes first here, while the panel starts
// with stretch. Rows of the table are positional, so they must follow this order.
struct ClothPreset {
    double mass, stretch, bend, shear, airFriction;
    int32_t accuracySteps;
};
// One row per Cloth Presets item, indexed by menu value minus 1. Item 2, Loose Flag, takes the
// second row: bend 20, shear 1, air friction 5 and 7 accuracy steps.
constexpr ClothPreset kClothPresets[] = {
    {1, 1, 1, 1, 5, 7}, {1, 1, 20, 1, 5, 7}, {1, 1, 20, 20, 5, 7}, {1, 1, 1, 50, 5, 2}};
}  // namespace

// Applies one control's change to the flag. Sliders and number fields are read through
// ControlValue, menus through event.value and checkboxes through ControlChecked. Each case also
// picks the flags that are added before the refresh.
void DravObjectPanel::HandleFlagCommand(qvEvent& event, FlagCluster& flag) {
    DravTrackManager* tracks = TrackManager();
    std::vector<SceneMember*> members;
    // Children that are not SceneMembers are skipped. The list is completed before anything is
    // detached, so the loop never walks the children while their track links change.
    for (int32_t i = 0; i < flag.CountChildren(false); ++i)
        if (auto* child = dynamic_cast<SceneMember*>(flag.GetChild(i))) members.push_back(child);
    if (tracks != nullptr && !members.empty()) tracks->DetachObjectsFromTracks(members);
    FlagUnit& unit = flag.Unit();
    const int32_t id = event.id;
    const double value = ControlValue(id);
    // Stays 0 for an unhandled id or an out-of-range preset; the refresh and resync below still
    // run then.
    uint32_t flags = 0;
    NodeTransform& transform = flag.GetLocalTransform();
    switch (id) {
        case 601: unit.width = std::trunc(value); flags = 2048; break;
        case 602: unit.height = std::trunc(value); flags = 2048; break;
        case 603: unit.meshType = event.value; flags = 2048; break;
        case 604: unit.nu = static_cast<int32_t>(value); flags = 2048; break;
        case 605: unit.nv = static_cast<int32_t>(value); flags = 2048; break;
        // 6144 is 2048 + 4096, joining the bit used by the size and mesh cases with the one used
        // by the pole cases.
        case 607: unit.lockEdge = event.value; flags = 6144; break;
        case 608: unit.lockPoints = event.value; flags = 6144; break;
        case 609: unit.flagNudge.x = value; flags = 2080; break;
        case 610: unit.flagNudge.y = value; flags = 2080; break;
        case 611: unit.flagNudge.z = value; flags = 2080; break;
        case 612: unit.showFlagpole = ControlChecked(612) ? 1 : 0; flags = 4096; break;
        case 616: unit.showFlagpoleCap = ControlChecked(616) ? 1 : 0; flags = 4096; break;
        case 613: unit.flagpoleLength = value; flags = 4096; break;
        case 614: unit.flagpoleRadius = value; flags = 4096; break;
        // Replaces the whole origin, so x and z become 0 and the pivot stays on the local y axis.
        case 615: transform.SetOrigin(Point3{0, value, 0}); flags = 4096; break;
        case 617: unit.flagpoleTopCapStyle = event.value; flags = 4096; break;
        case 619: unit.flagpoleBottomCapStyle = event.value; flags = 4096; break;
        case 618: unit.flagpoleTopCapScale = value * 0.01; flags = 4096; break;
        case 620: unit.flagpoleBottomCapScale = value * 0.01; flags = 4096; break;
        case 622: unit.stretch = value; flags = 2048; break;
        case 623: unit.bend = value; flags = 2048; break;
        case 624: unit.shear = value; flags = 2048; break;
        case 625: unit.mass = value; flags = 2048; break;
        case 626: unit.accuracySteps = static_cast<int32_t>(value); flags = 2048; break;
        case 627: unit.airFriction = value; flags = 2048; break;
        case 621: {
            // Guards the table index: only values 1 to 4 map to rows 0 to 3.
            if (event.value < 1 || event.value > 4) break;
            const ClothPreset& preset = kClothPresets[event.value - 1];
            unit.mass = preset.mass;
            unit.stretch = preset.stretch;
            unit.bend = preset.bend;
            unit.shear = preset.shear;
            unit.airFriction = preset.airFriction;
            unit.accuracySteps = preset.accuracySteps;
            // The preset changed the unit directly, so the six fields must be refilled to match
            // it.
            ShowClothFields(*this, unit);
            flags = 2048;
            break;
        }
        case 628:
            unit.preRollTime = value;
            // The frame count is derived from the seconds and must be updated with them. The cast
            // drops any fraction: 2.5 seconds at 25 frames per second gives 62.
            unit.preRollFrames = static_cast<int32_t>(value * unit.frameRate);
            flags = 2080;
            break;
        case 629: unit.sloMo = value * 0.01; flags = 2080; break;
        case 630: unit.windVariation = value; flags = 2080; break;
        case 631: unit.useLocalForces = ControlChecked(631) ? 1 : 0; flags = 2080; break;
        case 632: unit.selfCollision = ControlChecked(632) ? 2 : 1; flags = 2080; break;
        case 606: {
            // Width, height and radius start from the unit's values and are read back after the
            // call, so whatever the call leaves alone is kept. The nudge starts at zero, so an
            // earlier nudge is not carried over.
            double width = unit.width;
            double height = unit.height;
            double radius = unit.flagpoleRadius;
            Point3 nudge{0, 0, 0};
            DravFlagUnitManager::QuickSizeFlag(event.value, unit.lockEdge, width, height, unit.flagpoleLength, radius,
                                               nudge);
            unit.width = std::trunc(width);
            unit.height = std::trunc(height);
            unit.flagpoleRadius = radius;
            unit.flagNudge = nudge;
            SetNumber(FindControl(601), unit.width);
            SetNumber(FindControl(602), unit.height);
            SetNumber(FindControl(614), radius);
            SetNumber(FindControl(609), nudge.x);
            SetNumber(FindControl(610), nudge.y);
            SetNumber(FindControl(611), nudge.z);
            const int32_t edge = unit.lockEdge;
            // Edges 2, 3 and 6 are Left, Right, and Left And Right in the Lock Edges menu. For
            // these the pivot goes to half the pole length, so a length of 100 gives y 50; for any
            // other edge it goes to 0.
            const bool sideEdge = edge == 2 || edge == 3 || edge == 6;
            transform.SetOrigin(Point3{0, sideEdge ? unit.flagpoleLength * 0.5 : 0.0, 0});
            SetNumber(FindControl(615), transform.GetOrigin().y);
            if (auto* menu = AsControl<qvMenu>(FindControl(606))) menu->SetTitle("Quick Size", false, false);
            // 6176 is 4096 + 2048 + 32, the union of the bits used by the pole, size and nudge
            // cases, since a quick size touches all three groups.
            flags = 6176;
            break;
        }
        default: break;
    }
    flag.AddFlags(flags);
    // A new pivot is part of the flag's pose, or the next evaluation puts the old one back.
    if ((id == 615 || id == 606) && tracks != nullptr)
        tracks->StoreTransformsAtCurrentPose(false, true, false, nullptr, nullptr, false);
    flag.Refresh(DAGNode::kModePreview);
    // Counterpart of the detach at the top; it comes after the refresh so that it works on the
    // updated flag. Without a track manager both steps are skipped, but the flag itself is still
    // updated.
    if (tracks != nullptr) tracks->ResyncObjectChildren(&flag);
    RefreshPanel(2, 0);
    RefreshPanel(15, 2);
}
