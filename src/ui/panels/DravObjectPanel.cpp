/*
 * Shows the primary selection's settings and refills them whenever the selection or the frame
 * changes. The constructor builds the panes for the kinds of object once, as hidden lists, and
 * Refresh picks the list that fits the selected object, shows it and copies the object's values
 * into its controls. The lists reuse control ids, so FindControl searches just the list named by
 * currentList; a list therefore has to be shown before its fill methods run. The bevel menus are
 * filled last, from built-in groups and the user's own styles, and are built again only on request
 * or when empty.
 */
#include "ui/panels/DravObjectPanel.h"

#include "ui/panels/internal/BevelMenuNames.h"
#include "ui/panels/internal/PanelAccess.h"

#include "app/AppStrings.h"
#include "app/TolbraneApp.h"
#include "effects/FlagCluster.h"
#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileI.h"
#include "extrude/ProfileM.h"
#include "extrude/ProfileT.h"
#include "managers/DravObjectManager.h"
#include "managers/DravPrefs.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimTrack.h"
#include "objects/ObjectC.h"
#include "objects/ObjectP.h"
#include "text/TextBlock.h"
#include "scene/SceneX.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvDirection.h"
#include "toolkit/controls/qvDivider.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/controls/qvTwirlyPane.h"
#include "foundation/qvColor.h"
#include "toolkit/qvEvent.h"
#include "foundation/AttentionMessage.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using panels::detail::AsControl;
using panels::detail::ObjectManager;
using panels::detail::SetChecked;
using panels::detail::SetNumber;
using panels::detail::SetModeOn;

// One value for the whole program, not one per panel or pane. BuildInfoPane reads it while
// building, to decide whether a new lock button starts pressed.
static bool scaleLock = true;

bool DravObjectPanel::ScaleLocked() { return scaleLock; }
void DravObjectPanel::SetScaleLocked(bool on) { scaleLock = on; }

// qvRect takes edges while the layout below is written as position and size: Sized(10, 35, 184,
// 20) gives left 10, top 35, right 194, bottom 55.
static qvRect Sized(int32_t x, int32_t y, int32_t w, int32_t h) { return qvRect(x, y, x + w, y + h); }

// An entry that is empty counts as missing too, so a title is blank only if the fallback itself
// is.
static const char* UiText(int32_t number, const char* fallback) {
    const char* text = GetAppString(number);
    return text != nullptr && text[0] != '\0' ? text : fallback;
}

// ---- Construction -----------------------------------------------------------------------

DravObjectPanel::DravObjectPanel(const qvRect& frame, qvWindow* parentWindow)
    : qvPanelChild(frame, parentWindow, "DravObjectPanel") {
    Create();
    SetPanelToolTip("This is where you find the settings to\rchange the shape of your object");
    SetPanelHelpText(
        "The controls in this panel will change based\ron which object is the primary selection.\r\rThe primary "
        "selection has a red bounding box;\rsecondary selections have green ones.\rA change applies to all "
        "selected objects.");
    const qvColor titleColor(8);
    kindTitle = std::make_unique<qvCaption>(Sized(0, 10, 340, 20), this, "Vector Object", 2, qvCaption::kAlignNone,
                                            &titleColor, false);
    kindTitle->SetId(kTitleId);
    const qvColor lineColor(7);
    topLine = std::make_unique<qvFill>(Sized(0, 9, 340, 1), this, lineColor, false);
    bottomLine = std::make_unique<qvFill>(Sized(0, 30, 340, 1), this, lineColor, false);
    // Stays enabled or disabled by selection: EmptyPanel disables it, and Refresh enables it again
    // as soon as it finds an object.
    nameField = std::make_unique<qvEditField>(Sized(10, 35, 184, 20), this, kNameId);
    selectChildrenButton = std::make_unique<qvPictureButton>(Sized(197, 35, 20, 20), this, kSelectChildrenId);
    selectChildrenButton->SetButtonKind(2);
    selectChildrenButton->SetNormalPicture(20805);
    selectChildrenButton->SetPressedPicture(20805);
    selectChildrenButton->SetDisabledPicture(20806);
    selectChildrenButton->SetToolTip("Select All Children", true);
    selectChildrenButton->Hide();
    // Reload (220 to 276) and Replace (281 to 337) fill the same strip as Edit Text and Convert to
    // Outlines (220 to 337 each). ShowHeader has to keep these groups apart, since two shown
    // together would lie on top of each other.
    reloadButton = std::make_unique<qvButton>(Sized(220, 35, 56, 20), this, "Reload", kReloadId);
    reloadButton->SetToolTip("Reload Layer", true);
    reloadButton->SetHelpText(
        "Reloads the vector paths of all selected\robjects from their Illustrator file by\rlayer names (only for "
        "objects opened\rwith Open By Layers).",
        true);
    replaceButton = std::make_unique<qvButton>(Sized(281, 35, 56, 20), this, "Replace", kReplaceId);
    replaceButton->SetToolTip("Replace Object", true);
    replaceButton->SetHelpText("Swaps a whole Illustrator file\rfor one vector object.", true);
    editTextButton = std::make_unique<qvButton>(Sized(220, 35, 117, 20), this, "Edit Text", kEditTextId);
    editTextButton->SetToolTip("Open the 3D Text window", true);
    editTextButton->SetHelpText(
        "You can also open the 3D Text window by\rdouble clicking on some text in either the\rObject Drawing panel "
        "or the 3D Preview panel.",
        true);
    // Hidden from the start because it shares its place with Reload and Replace; ShowHeader
    // decides later which of them appears.
    editTextButton->Hide();
    convertButton = std::make_unique<qvButton>(Sized(220, 35, 117, 20), this, "Convert to Outlines", kConvertId);
    convertButton->SetToolTip("Convert this text block to regular extruded objects.", true);
    convertButton->SetHelpText("Once converted, the text cannot be edited,\rbut the objects can be moved to other tracks.",
                               true);
    convertButton->Hide();
    fileLabel = std::make_unique<qvCaption>(Sized(26, 58, 55, 15), this, "Filename:");
    fileLabel->SetToolTip("The vector paths came from this file", true);
    fileName = std::make_unique<qvCaption>(Sized(81, 58, 250, 15), this, "Big fancy file.ai");
    separator = std::make_unique<qvFill>(Sized(15, 73, 326, 1), this, lineColor, false);

    qvRect local;
    GetLocalBounds(local);
    // Only the left edge, top and width matter here, so the height is zero. The width is at least
    // 326: a panel 300 wide still gets 326, one 400 wide gets 390.
    paneArea = Sized(15, 78, std::max(local.GetWidth() - 10, 326), 0);

    // In each list the Info pane is built first and so has index 0. OnFrameChanged relies on that
    // when it asks PaneAt for the first pane to see whether it is expanded.
    BuildInfoPane(kPrimitiveList, {false, true, false}, "Object Smoothness");
    BuildPrimitivePane(kPrimitiveList);
    BuildInfoPane(kNullList, {false, false, true}, nullptr);
    BuildInfoPane(kImportedList, {false, true, true}, nullptr);
    for (PaneList list : {kTextList, kVectorList}) {
        BuildInfoPane(list, {true, true, false}, "Object Smoothness");
        BuildExtrudePane(list);
    }
    BuildInfoPane(kLatheList, {true, true, false}, "Object Smoothness");
    BuildLathePane(kLatheList);
    BuildInfoPane(kLayerCyclingList, {true, true, false}, "Object Smoothness");
    BuildExtrudePane(kLayerCyclingList);
    BuildLayerCyclingPane(kLayerCyclingList);
    BuildInfoPane(kFlagList, {false, true, false}, "Flagpole Smoothness");
    BuildFlagPanes(kFlagList);
    // AddPane puts every pane at the same top edge, so the lists would cover one another if they
    // stayed visible. ShowPaneList gives the panes of the chosen list their real positions.
    for (int32_t list = 0; list < kPaneListCount; ++list) HidePaneList(static_cast<PaneList>(list));
}

// The children name this panel as their parent, so they are destroyed here, while it is still
// whole, in the reverse order of their creation: panes first, title last.
DravObjectPanel::~DravObjectPanel() {
    for (auto& list : paneLists) list.clear();
    separator.reset();
    fileName.reset();
    fileLabel.reset();
    convertButton.reset();
    editTextButton.reset();
    replaceButton.reset();
    reloadButton.reset();
    selectChildrenButton.reset();
    nameField.reset();
    bottomLine.reset();
    topLine.reset();
    kindTitle.reset();
}

// The pane belongs to paneLists; the returned pointer is only borrowed, for adding controls, and
// ends with the list. The frame is the content plus the header plus one pixel, and its top is
// provisional until ShowPaneList stacks the list.
qvTwirlyPane* DravObjectPanel::AddPane(PaneList list, const char* title, int32_t contentHeight, bool open) {
    const int32_t height = contentHeight + qvTwirlyPane::kHeaderHeight + 1;
    auto pane = std::make_unique<qvTwirlyPane>(Sized(paneArea.left, paneArea.top, paneArea.GetWidth(), height), this,
                                               1, title, open, false, 0);
    qvTwirlyPane* raw = pane.get();
    paneLists[static_cast<size_t>(list)].push_back(std::move(pane));
    return raw;
}

// The form decides which rows exist, so the fill methods must cope with controls that are absent
// from some lists. Ids are the same in every list, which lets one FillInfoPane serve them all.
void DravObjectPanel::BuildInfoPane(PaneList list, InfoForm form, const char* smoothnessTitle) {
    const int32_t height = form.meshing ? 223 : form.hardShading ? 150 : 128;
    qvTwirlyPane* pane = AddPane(list, "Info", height, form.open);
    // The hard shading row takes 22 pixels at the top, and d moves everything below it down by as
    // much. The heights agree: 128 without the row, 150 with it.
    const int32_t d = form.hardShading ? 22 : 0;
    if (form.hardShading) {
        pane->SetCaptionToolTip("Additional controls for the 3D objects");
        pane->SetCaptionHelpText(
            "The Position, Rotation and Scale data\rdisplayed here is an object's coordinates\rin 3D space.  It is not "
            "data from the\rObject Drawing panel.\r\rMoving objects in the Object Drawing panel will\rnot change these "
            "coordinates. ");
        pane->AddLabel(137, 5, "Hard Shading Angle");
        // The range covers numbers only; FillInfoPane can also put the words AUTO or FILE here
        // when the object has a negative angle.
        qvEditField* angle = pane->AddEditField(240, 5, 19, "40", 38);
        angle->SetRange(0, 180);
        angle->SetToolTip("Sets where surfaces\rappear smooth or with\ran edge", true);
    }
    struct Column {
        int32_t x;
        int32_t captionX;
        const char* caption;
        const char* toolTip;
        int32_t firstId;
        double value;
        double step;
        double shiftStep;
        int32_t resetId;
        const char* resetTip;
    };
    // Each column owns three consecutive ids for X, Y and Z plus one for its Reset button:
    // Position has 24, 25, 26 and 27. FillTransformFields repeats the first ids 20, 24, 28 and 33,
    // so a change here must be made there as well.
    static constexpr Column kColumns[] = {
        {16, 30, "Pivot", "The object's 3D center of rotation", 20, 0, 10, 50, 23,
         "Find the geometric center of the object or its children"},
        {93, 102, "Position", "The object's 3D location in space", 24, 0, 10, 50, 27, "Reset position values to zero"},
        {170, 178, "Rotation", "The 3D direction an object is facing", 28, 0, 10, 45, 31,
         "Reset rotation values to zero"},
        {247, 250, "Scale %", "The 3D scale of an object", 33, 100, 1, 5, 36, "Reset scale values to 100%"},
    };
    static constexpr const char* kAxes[] = {"X", "Y", "Z"};
    for (const Column& column : kColumns) {
        pane->AddLabel(column.captionX, d + 5, column.caption)->SetToolTip(column.toolTip, true);
        for (int32_t axis = 0; axis < 3; ++axis) {
            qvCapEd* field = pane->AddWideCapEd(column.x, d + 22 + 23 * axis, 12, column.firstId + axis, kAxes[axis],
                                                column.value, column.step, column.shiftStep);
            // Only the scale column is limited. It holds percent, and the lower end of 0.1 leaves
            // out zero and negative scales.
            if (column.firstId == 33) field->GetField()->SetRange(0.1, 10000);
        }
        pane->AddButton(column.x, d + 89, column.resetId, "Reset", false)->SetToolTip(column.resetTip, true);
    }
    // Id 32 sits between the Rotation reset (31) and the first Scale field (33), which is why the
    // scale ids don't continue the step of four.
    qvPictureButton* lock = pane->AddPictureButton(296, d + 5, 11, 15, 32);
    lock->SetButtonKind(5);
    lock->SetNormalPicture(20642);
    lock->SetPressedPicture(20641);
    lock->SetToolTip("Lock Scale", true);
    lock->SetHelpText("When clicked the three scale values\rare locked at their current proportions.", true);
    // Read once, when the pane is built; later calls of SetScaleLocked change the value but don't
    // touch this button.
    if (scaleLock) lock->Press();
    if (form.meshing) {
        qvCheckbox* meshing = pane->AddCheckbox(12, d + 119, 37, "Meshing", false);
        meshing->SetToolTip("Subdivide surfaces into smaller polygons", true);
        meshing->SetHelpText(
            "Used to keep a warped object smooth.\r\rSmaller values create more polygons.\r\rSet the Shading Mode to "
            "Wireframe to\rsee the meshing on an object.",
            true);
        pane->AddLabel(28, d + 138, "Preview")->SetToolTip("Set the mesh size for interactive previews", true);
        pane->AddLabel(28, d + 160, "Final")->SetToolTip("Set the mesh size for final rendering", true);
        static constexpr int32_t kMeshX[] = {84, 163, 242};
        for (int32_t row = 0; row < 2; ++row)
            for (int32_t axis = 0; axis < 3; ++axis) {
                // Row 0 is Preview and row 1 is Final, so the ids run 38 to 40 and 41 to 43: Final
                // Y is 38 + 3 + 1 = 42. FillInfoPane writes to the same numbers.
                qvCapEd* field = pane->AddCapEd(kMeshX[axis], d + 138 + 22 * row, 12, 38 + 3 * row + axis,
                                                kAxes[axis], 20, 1, 5);
                field->GetField()->SetRange(1, 100);
            }
    }
    // Without a title the list gets no smoothness pane, and sliders 44 and 45 don't exist in it.
    // The constructor uses this for null and imported objects.
    if (smoothnessTitle == nullptr) return;
    qvTwirlyPane* smooth = AddPane(list, smoothnessTitle, 57, true);
    smooth->SetCaptionToolTip("Control how many short lines are\rused to make curved 3D objects");
    smooth->SetCaptionHelpText(
        "Higher values makes smoother curves.\r\rObject smoothing is not pixel smoothing.\rPixel smoothing is called "
        "Anti-aliasing\rand is controlled in the Output Panel.");
    // Ids 44 and 45 take the object's smoothness for the preview and render modes; only the pane's
    // title differs from list to list.
    qvSlider* preview = smooth->AddSlider(5, 5, 44, "Preview", 0, 100, 10, 0);
    preview->SetToolTip("Set the smoothing for interactive previews", true);
    preview->SetHelpText("Keeping this number low will\rcreate fewer polygons, which keeps\rthe interaction speed fast.",
                         true);
    qvSlider* final = smooth->AddSlider(170, 5, 45, "Final", 0, 100, 50, 0);
    final->SetToolTip("Set the smoothing for final rendering", true);
    final->SetHelpText(
        "A high value is only needed for objects\rclose to the camera.  Changes show in\rpreviews and final renders "
        "only.",
        true);
}

// Used by the text, vector and layer cycling lists, each with its own copies of the controls. The
// values given here are just starting values, replaced by FillExtrudePane when an object with a
// style is shown.
void DravObjectPanel::BuildExtrudePane(PaneList list) {
    qvTwirlyPane* pane = AddPane(list, "Extrude and Bevel Settings", 244, true);
    qvSlider* depth = pane->AddSlider(5, 15, 54, "Depth", 0, 100, 20, 1);
    depth->SetLogarithmic(true, 20);
    depth->SetToolTip("Set the thickness of the object", true);
    depth->SetHelpText(
        "Values above 100 can be typed into\rthe edit field.\r\rDepth also scales the bevels: use\rBevel Scale or "
        "Edge Offset to thin them.",
        true);
    qvSlider* spike = pane->AddSlider(5, 53, 55, "SpikeBuster", 0, 110, 0, 0);
    spike->SetToolTip("Remove long spikes sticking out of objects", true);
    spike->SetHelpText("When it does not help, look for kinks\rin the outline in wireframe.", true);
    pane->AddLabel(5, 91, "Outer Bevels");
    // Created without entries, as is the hole menu with id 50. FillBevelMenus fills them the first
    // time it finds them empty, which spares the work for lists that are not shown.
    qvMenu* perimeter = pane->AddMenu(5, 108, 46, 150);
    perimeter->SetToolTip("Assign a bevel to a vector object", true);
    // The slider works in percent while the style stores a factor, so a stored 1.0 appears as 100.
    // The same holds for the hole scale, id 53.
    qvSlider* scale = pane->AddSlider(5, 133, 47, "Bevel Scale", -100, 200, 100, 0);
    scale->SetToolTip("Adjust the thickness of the bevel", true);
    scale->SetHelpText("Depth influences the bevel's thickness;\rEdge Offset cuts into the faces.", true);
    qvSlider* offset = pane->AddSlider(5, 171, 48, "Edge Offset", -10, 10, 0, 2);
    offset->SetToolTip("Makes the bevel cut into the front face", true);
    offset->SetHelpText(
        "If you make Edge Offset too small\ryou may see spikes sticking out of\ryour 3D model.  If that happens\ryou "
        "can use the Spike Buster control\rto clip them off.",
        true);
    pane->AddVerticalDivider(160, 5, 219);
    pane->AddLabel(170, 5, "Object Parts")->SetToolTip("Turn parts of the object off", true);
    // Ids 56 to 59 stand in the order of the style's part bits 1, 2, 4 and 8. The lathe pane uses
    // the same ids in the same order, and FillLathePane computes them from the bit number.
    pane->AddCheckbox(163, 21, 56, "Front Face", true);
    pane->AddCheckbox(163, 39, 57, "Back Face", true);
    pane->AddCheckbox(238, 21, 58, "Outer Bevel", true);
    pane->AddCheckbox(238, 39, 59, "Hole Bevel", true);
    pane->AddLabel(170, 69, "Hole Bevels")
        ->SetToolTip("Controls the bevels created\rinside of holes. Like the holes\rin an A, B or O.", true);
    pane->AddTallCheckbox(175, 81, 49, "Use Same Profile\rfor Hole Bevels", true)
        ->SetToolTip("When OFF you can choose a different\rbevel for the holes in objects.", true);
    pane->AddMenu(170, 116, 50, 150);
    pane->AddTallCheckbox(175, 133, 51, "Use Same Materials\rfor Hole Bevels", true)
        ->SetToolTip("When OFF you can choose a different\rmaterial for the hole bevels", true);
    pane->AddTallCheckbox(175, 165, 52, "Use Same Scale\rfor Hole Bevels", true)
        ->SetToolTip("When OFF you can choose a different\rscale for the hole bevels", true);
    pane->AddSlider(170, 198, 53, "Bevel Scale", -100, 200, 100, 0);
}

// An entry's value is its place counted from 1, so "None" is 1 and "Flat", the starting choice, is
// 2. FillLathePane selects by the style's cap type directly, so reordering the names would show
// the wrong cap.
static void AddCapMenu(qvTwirlyPane& pane, int32_t x, int32_t y, int32_t id) {
    static constexpr const char* kCaps[] = {"None", "Flat", "Beveled", "Pointed", "Rounded", "Domed"};
    qvMenu* menu = pane.AddMenu(x, y, id, 135);
    for (int32_t i = 0; i < 6; ++i) menu->AddItem(kCaps[i], i + 1);
    menu->SelectValue(2);
    menu->SetToolTip("End caps are formed when the lathe\rprofile doesn't touch the axis", true);
}

// Ids 56 to 59 are shared with the extrude pane, the 700s belong to this pane alone. Both never
// sit in the same list, so FindControl can't confuse them.
void DravObjectPanel::BuildLathePane(PaneList list) {
    qvTwirlyPane* pane = AddPane(list, "Lathe Settings", 172, true);
    pane->SetCaptionToolTip("Controls how lathe objects are built");
    qvCaption* axisCaption = pane->AddLabel(5, 5, "Build Axis");
    axisCaption->SetToolTip("Select the axis around which a lathe profile is revolved", true);
    axisCaption->SetHelpText(
        "X axis creates lathe objects\r   that are lying down\rY axis creates lathe objects\r   that are standing "
        "up\rZ axis creates lathe objects\r   that are pointed toward you",
        true);
    // The values 1 to 3 are compared with the style's buildAxis as stored; Z is only the starting
    // choice until FillLathePane runs.
    qvMenu* axis = pane->AddMenu(12, 22, 701, 135);
    axis->AddItem("X Axis", 1);
    axis->AddItem("Y Axis", 2);
    axis->AddItem("Z Axis", 3);
    axis->SelectValue(3);
    pane->AddLabel(5, 47, "Object Parts");
    pane->AddCheckbox(3, 63, 56, "Front Face", true);
    pane->AddCheckbox(3, 81, 57, "Back Face", true);
    pane->AddCheckbox(78, 63, 58, "Outer Edge", true);
    pane->AddCheckbox(78, 81, 59, "Hole Edge", true);
    pane->AddDirectionKnob(5, 107, 702, "Build Angles", 0, 360, true);
    pane->AddVerticalDivider(160, 5, 146);
    pane->AddLabel(170, 5, "Front/Top End Cap");
    // Despite the numbering by position, FillLathePane puts the style's tail cap into 703 and 704
    // and its head cap into 705 and 706.
    AddCapMenu(*pane, 177, 22, 703);
    pane->AddSlider(170, 44, 704, "End Cap Size", 0, 100, 20, 0)
        ->SetToolTip("Set the size of the End Cap's point or rounding", true);
    pane->AddLabel(170, 79, "Back/Bottom End Cap");
    AddCapMenu(*pane, 177, 96, 705);
    pane->AddSlider(170, 118, 706, "End Cap Size", 0, 100, 20, 0)
        ->SetToolTip("Set the size of the End Cap's point or rounding", true);
}

// Built once for all ten types, so the size and face labels are placeholders. FillPrimitivePane
// renames, hides or shows them according to the type of the object.
void DravObjectPanel::BuildPrimitivePane(PaneList list) {
    qvTwirlyPane* pane = AddPane(list, "Primitive Settings", 150, true);
    static constexpr const char* kTypes[] = {"Sphere", "Plane (Wall)", "Plane (Floor)", "Cube",        "Slab",
                                             "Cylinder", "Cone",       "Torus",         "Pyramid (3)", "Pyramid (4)"};
    qvMenu* type = pane->AddMenu(12, 5, 301, 135);
    // The menu value equals the numeric PrimitiveType, from 1 for "Sphere" to 10 for "Pyramid
    // (4)". LayoutOfType's table depends on the same order.
    for (int32_t i = 0; i < 10; ++i) type->AddItem(kTypes[i], i + 1);
    pane->AddSlider(5, 27, 302, "Size 1", 1, 1000, 100, 0);
    pane->AddSlider(5, 63, 303, "Size 2", 1, 1000, 100, 0);
    pane->AddSlider(5, 99, 304, "Size 3", 1, 1000, 100, 0);
    pane->AddVerticalDivider(160, 5, 123);
    for (int32_t i = 0; i < 6; ++i) {
        const std::string label = "Face " + std::to_string(i + 1);
        pane->AddCheckbox(175, 5 + 20 * i, 305 + i, label.c_str(), true);
    }
}

void DravObjectPanel::BuildLayerCyclingPane(PaneList list) {
    qvTwirlyPane* pane = AddPane(list, "Layer Cycling Settings", 124, true);
    pane->AddCapEd(5, 21, 70, 201, "Start Frame", 0, 1, 10);
    pane->AddCapEd(5, 57, 70, 202, "Total Frames", 100, 1, 10);
    pane->AddCheckbox(5, 84, 203, "Show before Start frame", true);
    pane->AddLabel(170, 3, "Change every");
    qvMenu* every = pane->AddMenu(175, 21, 204, 135);
    static constexpr int32_t kCounts[] = {1, 2, 3, 4, 5, 7, 10, 12, 15, 20, 24, 25, 30};
    // The item's value is the frame count itself and not its position, so FillLayerCyclingPane can
    // select the stored counter directly: 12 finds "12 Frames". Only the label for 1 is singular.
    for (int32_t count : kCounts) {
        const std::string label = std::to_string(count) + (count == 1 ? " Frame" : " Frames");
        every->AddItem(label.c_str(), count);
    }
    pane->AddLabel(170, 39, "Sequence");
    qvMenu* sequence = pane->AddMenu(175, 57, 205, 135);
    static constexpr const char* kSequences[] = {"Play Once", "Play Once, Hold", "Loop",          "Ping Pong",
                                                 "Randomize", "Reverse Once",    "Reverse, Hold", "Reverse Loop"};
    // Here the value is the position counted from 1, so the starting choice 3 is "Loop".
    for (int32_t i = 0; i < 8; ++i) sequence->AddItem(kSequences[i], i + 1);
    sequence->SelectValue(3);
    pane->AddCapEd(170, 85, 81, 206, "Random Seed", 0, 1, 10);
}

// ---- Pane lists ---------------------------------------------------------------------------

qvTwirlyPane* DravObjectPanel::PaneAt(PaneList list, size_t index) const {
    // A list outside the valid range or an index past its end gives null, which spares callers a
    // check of how many panes a list has.
    if (list < 0 || list >= kPaneListCount) return nullptr;
    const auto& panes = paneLists[static_cast<size_t>(list)];
    return index < panes.size() ? panes[index].get() : nullptr;
}

// Stacks the list's panes from the top of the pane area and makes it the current one. Without
// force, an empty list or one whose first pane is already visible is left as it is; force lays it
// out again regardless. Other lists are not hidden here, so callers do that themselves.
void DravObjectPanel::ShowPaneList(PaneList list, bool force) {
    if (list < 0 || list >= kPaneListCount) return;
    auto& panes = paneLists[static_cast<size_t>(list)];
    if (!force && (panes.empty() || !panes.front()->IsHidden())) return;
    int32_t y = panes.empty() ? paneArea.top : paneArea.top;
    for (auto& pane : panes) {
        pane->SetTop(y);
        pane->Show();
        qvRect frame;
        pane->GetFrame(frame);
        // The frame height is read from the pane each time, since a collapsed pane may be shorter.
        // A first pane at 78 that is 100 high puts the next one at 183.
        y += frame.GetHeight() + 5;
    }
    SetMinContentHeight(y, true);
    // From here on FindControl looks in this list. Filling controls before this point would write
    // to those of the previous list.
    currentList = list;
}

// Leaves currentList alone: a caller that ends with no list visible has to set it to kNoList, as
// ShowTrackView does.
void DravObjectPanel::HidePaneList(PaneList list) {
    if (list < 0 || list >= kPaneListCount) return;
    for (auto& pane : paneLists[static_cast<size_t>(list)]) pane->Hide();
}

void DravObjectPanel::RelayoutPanes() {
    if (currentList == kNoList) return;
    // Forced because the list is already visible, and ShowPaneList would otherwise return without
    // moving the panes to fit their present heights.
    ShowPaneList(currentList, true);
    // The qualified name calls the window's own Refresh; this panel's Refresh(int32_t) would fill
    // everything from the selection again.
    qvWindow::Refresh();
}

// Returns the first control with the id among the panes of the current list, or null if no list is
// shown or it has no such control. Ids such as 20 or 56 occur in several lists, so searching them
// all could return a hidden one.
qvWindow* DravObjectPanel::FindControl(int32_t id) const {
    if (currentList == kNoList) return nullptr;
    for (const auto& pane : paneLists[static_cast<size_t>(currentList)])
        if (qvWindow* control = pane->FindChild(id)) return control;
    return nullptr;
}

const char* DravObjectPanel::KindTitle() const { return kindTitle->GetTitle(); }
const char* DravObjectPanel::FileNameText() const { return fileName->GetTitle(); }

// The buttons stay owned by the panel. An id that is not one of these header buttons gives null.
qvWindow* DravObjectPanel::HeaderButton(int32_t id) const {
    switch (id) {
        case kSelectChildrenId: return selectChildrenButton.get();
        case kReloadId: return reloadButton.get();
        case kReplaceId: return replaceButton.get();
        case kEditTextId: return editTextButton.get();
        case kConvertId: return convertButton.get();
        default: return nullptr;
    }
}

// ---- Showing the primary selection -------------------------------------------------------

static void ShowIf(qvWindow& window, bool shown) {
    if (shown)
        window.Show();
    else
        window.Hide();
}

// Sets the title, the buttons and the file row together, so nothing of the previous kind of object
// remains. A caller that wants something beyond these flags must do it after this call.
void DravObjectPanel::ShowHeader(const char* title, bool reload, bool replace, bool editText, bool fileRow,
                                 const char* file) {
    kindTitle->SetText(title);
    ShowIf(*reloadButton, reload);
    ShowIf(*replaceButton, replace);
    ShowIf(*editTextButton, editText);
    // Hidden for every kind first; ShowPrimitiveObject shows it again afterwards for the null of a
    // text block, which is why its Show comes after the header.
    convertButton->Hide();
    ShowIf(*fileLabel, fileRow);
    ShowIf(*fileName, fileRow);
    // A hidden row or a null name clears the text as well, so a later view can't bring back the
    // file of an earlier object.
    fileName->SetText(fileRow && file != nullptr ? file : "");
}

void DravObjectPanel::EmptyPanel() {
    nameField->SetText("");
    nameField->Disable();
    // With no object and keepName false this clears the name once more, hides the panes and leaves
    // the panel without a current list.
    ShowTrackView("", nullptr, false);
}

// The view without panes, used for an empty selection and for tracks. With keepName the name field
// keeps whatever text it had, and the object is then not read at all.
void DravObjectPanel::ShowTrackView(const char* title, Object* object, bool keepName) {
    if (!keepName) nameField->SetText(object != nullptr ? object->GetName() : "");
    ShowHeader(title, false, false, false, false, nullptr);
    selectChildrenButton->Hide();
    for (int32_t list = 0; list < kPaneListCount; ++list) HidePaneList(static_cast<PaneList>(list));
    // With no list set, FindControl returns null and OnFrameChanged and RelayoutPanes return at
    // once, so nothing writes into hidden panes.
    currentList = kNoList;
    SetMinContentHeight(paneArea.top, true);
}

// The file part of a path (after the last '/' or '\'), at most 260 characters.
static std::string FilePart(const char* path) {
    if (path == nullptr) return std::string();
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    // One path may hold both separators, and the later one decides: "art/new\logo.ai" gives
    // "logo.ai". A path with neither is kept whole.
    const char* start = std::max(slash, backslash);
    std::string part = start != nullptr ? start + 1 : path;
    if (part.size() > 260) part.resize(260);
    return part;
}

// An extruded object stands for itself; another member of a text block is replaced by the block's
// first character, which has the style that the bevel controls show. The result is null without a
// text block or an object manager.
static ObjectX* FirstCharacterOf(Object& object) {
    if (auto* extruded = dynamic_cast<ObjectX*>(&object)) return extruded;
    const TextBlock* block = TextBlock::GetTextBlockOfObject(&object);
    DravObjectManager* objects = ObjectManager();
    return block != nullptr && objects != nullptr ? objects->FirstCharObjectOfTextBlock(*block) : nullptr;
}


// Order matters here: the header is set, the other lists are hidden, this list is shown, and only
// then are its controls filled, because the fill methods find them through currentList.
void DravObjectPanel::ShowView(PaneList list, Object& object) {
    nameField->SetText(object.GetName());
    const bool hasChildren = object.CountChildren(false) > 0;
    ShowIf(*selectChildrenButton, hasChildren);
    // Undoes the Disable that the text view below applies for a linked block; otherwise the button
    // would stay disabled for the next object.
    selectChildrenButton->Enable();
    auto* extruded = dynamic_cast<ObjectX*>(&object);
    switch (list) {
        case kTextList: {
            ShowHeader(UiText(39, "3D Text"), false, false, true, false, nullptr);
            const TextBlock* block = TextBlock::GetTextBlockOfObject(&object);
            if (block != nullptr && block->IsLinked == 1) selectChildrenButton->Disable();
            break;
        }
        case kVectorList: {
            auto* face = extruded != nullptr ? dynamic_cast<ProfileI*>(extruded->FaceProfile()) : nullptr;
            // The string made by FilePart is a temporary that lives until the call has ended, so
            // its c_str() is valid while ShowHeader copies it to the caption. A face that is not a
            // ProfileI gives an empty name.
            ShowHeader(UiText(35, "Vector Object"), true, true, false, true,
                       FilePart(face != nullptr ? face->FileName() : "").c_str());
            break;
        }
        case kLayerCyclingList: ShowHeader(UiText(38, "Layer Cycling Object"), true, true, false, true, ""); break;
        case kLatheList: {
            // The lathe view leaves the file row as the previous view left it.
            const std::string file = fileName->GetTitle();
            const bool fileShown = !fileName->IsHidden();
            // The title is passed as a copy made beforehand, because ShowHeader writes to the very
            // caption it came from.
            ShowHeader(UiText(40, "3D Lathe Object"), false, false, false, fileShown, file.c_str());
            break;
        }
        case kImportedList: {
            auto* primitive = dynamic_cast<ObjectP*>(&object);
            ShowHeader(UiText(36, "Imported Object"), true, true, false, true, primitive != nullptr ? primitive->FileName() : "");
            break;
        }
        case kFlagList: ShowHeader(UiText(34, "Marvane"), false, false, false, false, nullptr); break;
        default: break;
    }
    for (int32_t other = 0; other < kPaneListCount; ++other)
        if (other != list) HidePaneList(static_cast<PaneList>(other));
    // Forced so that the panes are stacked afresh and currentList is set even when this list was
    // already showing.
    ShowPaneList(list, true);

    // The Info pane and the style panes may read different objects. Outside the text list both
    // come from the selected object; a style source of null simply leaves the style panes
    // unfilled.
    Object* infoSource = &object;
    ObjectX* styleSource = extruded;
    if (list == kTextList) {
        styleSource = FirstCharacterOf(object);
        // In Set mode the Info pane of a text block's member shows the member itself, otherwise
        // the first character. OnFrameChanged makes the same choice, so the figures don't jump to
        // another object when the frame changes.
        if (!(SetModeOn() && IsTextObjectMember(&object)) && styleSource != nullptr) infoSource = styleSource;
    }
    FillInfoPane(*infoSource);
    // Primitives and imported objects are not extruded and have no style source, so they skip
    // this. The flag list is excluded because its panes are not those of an extruded object.
    if (styleSource != nullptr && styleSource->Style() != nullptr) {
        if (list == kLatheList)
            FillLathePane(*styleSource->Style());
        else if (list != kFlagList)
            FillExtrudePane(*styleSource->Style());
    }
    if (list == kLayerCyclingList && extruded != nullptr) FillLayerCyclingPane(*extruded);
}

// Treats null objects and real primitives apart. A null gets at most the Info pane, and a
// top-level null outside Set mode gets only the track view; a real primitive gets the Info,
// smoothness and primitive panes.
void DravObjectPanel::ShowPrimitiveObject(ObjectP& object) {
    nameField->SetText(object.GetName());
    ShowIf(*selectChildrenButton, object.CountChildren(false) > 0);
    const bool top = Object::IsTopLevelObject(&object);
    if (IsNullObject(&object)) {
        // The later tests override the earlier ones: a group null at top level is titled as a set
        // or a track, and a text block's member below top level loses "Group Object" for "Text
        // Block Object".
        const char* title = object.PrimitiveType() == PrimitiveType::GroupNull ? "Group Object" : "Null Object";
        if (top) title = SetModeOn() ? "Dravonel Set" : "Object Track";
        if (IsTextObjectMember(&object) && !top) title = "Text Block Object";
        ShowHeader(title, false, false, false, false, nullptr);
        if (IsTextObjectMember(&object)) convertButton->Show();
        // ShowTrackView sets the header a second time, which also hides the Convert button again,
        // so a track shows just its title and name.
        if (top && !SetModeOn()) {
            ShowTrackView("Object Track", &object, false);
            nameField->Enable();
            return;
        }
        for (int32_t other = 0; other < kPaneListCount; ++other)
            if (other != kNullList) HidePaneList(static_cast<PaneList>(other));
        ShowPaneList(kNullList, true);
        FillInfoPane(object);
        return;
    }
    ShowHeader(UiText(37, "3D Primitive"), false, false, false, false, nullptr);
    for (int32_t other = 0; other < kPaneListCount; ++other)
        if (other != kPrimitiveList) HidePaneList(static_cast<PaneList>(other));
    ShowPaneList(kPrimitiveList, true);
    FillInfoPane(object);
    FillPrimitivePane(object);
}

// Finds the object behind the first selected member and picks its view by class: extruded, then
// primitive or null, then flag. The argument is ignored, so each call refills the whole view.
void DravObjectPanel::Refresh(int32_t) {
    TolbraneApp* app = GetApp();
    SceneX* scene = panels::detail::CurrentScene();
    DravObjectManager* objects = ObjectManager();
    // Without a scene or an object manager the panel is left as it is, not emptied.
    if (scene == nullptr || objects == nullptr) return;
    SceneMember* member = scene->SelectionCount() > 0 ? scene->GetSelected(0) : nullptr;
    // A group is represented by its first child. Only one level is followed: if that child is
    // itself a group, the kind test below fails and the panel is emptied.
    if (member != nullptr && member->GetKind() == kKindGroup) {
        auto* group = dynamic_cast<DAGNode*>(member);
        member = group != nullptr ? group->GetChild(0) : nullptr;
    }
    auto* object = member != nullptr && member->GetKind() == kKindObject ? dynamic_cast<Object*>(member) : nullptr;
    if (object == nullptr) {
        EmptyPanel();
        return;
    }
    // Comes before any view is filled, because FillBevelMenus later asks the manager, not this
    // method, for the current style.
    objects->SetCurrentObject(object);
    nameField->Enable();
    if (auto* extruded = dynamic_cast<ObjectX*>(object)) {
        Profile* face = extruded->FaceProfile();
        // The face profile is what tells the kinds apart, so without one no view can be chosen and
        // the previous panes remain.
        if (face == nullptr) return;
        // The profile's class is tested before IsLathe, so a layer cycling or text object keeps
        // its own view even if it is also a lathe.
        if (dynamic_cast<ProfileM*>(face) != nullptr)
            ShowView(kLayerCyclingList, *object);
        else if (dynamic_cast<ProfileT*>(face) != nullptr)
            ShowView(kTextList, *object);
        else if (extruded->IsLathe())
            ShowView(kLatheList, *object);
        else
            ShowView(kVectorList, *object);
        // Must follow ShowView, since the menus are looked up in the current list. The lathe list
        // has none, and the call then returns early.
        FillBevelMenus(false, false);
        return;
    }
    if (auto* primitive = dynamic_cast<ObjectP*>(object)) {
        if (Object::IsTopLevelObject(primitive)) {
            // A top-level object and its track are linked by name alone: an object "Spot" is
            // looked up as "Spot_AnimTrack". If no such track exists, the object is handled like
            // any other primitive.
            const std::string trackName = std::string(primitive->GetName()) + "_AnimTrack";
            if (const AnimTrack* track = scene->FindAnimTrack(trackName.c_str())) {
                const int32_t type = track->GetTrackType();
                // Types 1 and 2 get a title. Type 3 gets an empty one and keeps the text of the
                // name field, and any other type falls through to the object views.
                if (type >= 1 && type <= 3) {
                    ShowTrackView(type == 1 ? "Camera Track" : type == 2 ? "Light Track" : "", primitive, type == 3);
                    return;
                }
            }
        }
        // Custom is tested first, so an imported object that belongs to a text block still gets
        // the imported view.
        if (primitive->PrimitiveType() == PrimitiveType::Custom)
            ShowView(kImportedList, *object);
        else if (IsTextObjectMember(primitive)) {
            ShowView(kTextList, *object);
            FillBevelMenus(false, false);
        } else
            ShowPrimitiveObject(*primitive);
        return;
    }
    if (auto* flag = dynamic_cast<FlagCluster*>(object)) {
        ShowFlagObject(*flag);
        return;
    }
    (void)app;
    // Reached only by an object that is neither extruded, a primitive nor a flag. The controls
    // still show the previous view at this point.
    ShowAttentionMessage("Unknown object type. Please alert support@tolbrane.example");
}

// A lighter path than Refresh for a moving timeline: it finds the object in the same way but
// rewrites only the transform values, leaving lists, menus and header alone.
void DravObjectPanel::OnFrameChanged() {
    SceneX* scene = panels::detail::CurrentScene();
    if (currentList == kNoList || scene == nullptr || scene->SelectionCount() == 0) return;
    SceneMember* member = scene->GetSelected(0);
    if (member != nullptr && member->GetKind() == kKindGroup) {
        auto* group = dynamic_cast<DAGNode*>(member);
        member = group != nullptr ? group->GetChild(0) : nullptr;
    }
    auto* object = member != nullptr && member->GetKind() == kKindObject ? dynamic_cast<Object*>(member) : nullptr;
    qvTwirlyPane* first = PaneAt(currentList, 0);
    // A collapsed Info pane is not updated, which saves the work on each frame.
    if (object == nullptr || first == nullptr || !first->IsExpanded()) return;
    if (IsTextObjectMember(object) && !SetModeOn())
        if (ObjectX* character = FirstCharacterOf(*object)) object = character;
    FillTransformFields(*object);
}

// ---- Filling the panes ----------------------------------------------------------------------

void DravObjectPanel::FillTransformFields(Object& shown) {
    // The first Pivot field serves as a probe: if the current list doesn't have it, or no list is
    // shown, there is nothing to fill.
    if (FindControl(20) == nullptr) return;
    Object* object = &shown;
    // An object in fragments that is not itself an active piece shows the transform of its first
    // child instead of its own.
    if (object->HasStateFlags(Object::kStateHasFragments) && !object->IsActivePiece() &&
        object->CountChildren(false) > 0)
        if (auto* child = dynamic_cast<Object*>(object->GetChild(0))) object = child;
    NodeTransform& transform = object->GetLocalTransform();
    // The order must match kFirstIds below: pivot, position, rotation, scale. Scale is stored as a
    // factor and shown in percent, so 1.5 becomes 150.
    const Point3 triples[] = {transform.GetOrigin(), transform.GetTranslate(), transform.GetRotate(),
                              transform.GetScale() * 100.0};
    static constexpr int32_t kFirstIds[] = {20, 24, 28, 33};
    for (int32_t t = 0; t < 4; ++t) {
        SetNumber(FindControl(kFirstIds[t]), triples[t].x);
        SetNumber(FindControl(kFirstIds[t] + 1), triples[t].y);
        SetNumber(FindControl(kFirstIds[t] + 2), triples[t].z);
    }
}

void DravObjectPanel::FillInfoPane(Object& object) {
    // Null objects have no such field in their list, so the lookup may fail, and the angle is then
    // skipped.
    if (auto* angle = AsControl<qvEditField>(FindControl(19))) {
        if (object.HardShadingAngle() >= 0) {
            angle->SetInt(static_cast<int32_t>(object.HardShadingAngle()));
        } else {
            // A negative angle means that the object has no fixed one. Built-in primitives then
            // show AUTO; everything else, including imported and extruded objects, shows FILE.
            auto* primitive = dynamic_cast<ObjectP*>(&object);
            angle->SetText(primitive != nullptr && primitive->PrimitiveType() != PrimitiveType::Custom ? "AUTO" : "FILE");
        }
    }
    FillTransformFields(object);
    // Only extruded objects carry mesh settings. The draft values go to the Preview row and the
    // best ones to the Final row; the third field of each row is the edge meshing, not part of the
    // tile resolution.
    if (auto* extruded = dynamic_cast<ObjectX*>(&object)) {
        SetChecked(FindControl(37), extruded->MeshingOn());
        SetNumber(FindControl(38), extruded->DraftTileResolution().x);
        SetNumber(FindControl(39), extruded->DraftTileResolution().y);
        SetNumber(FindControl(40), extruded->DraftEdgeMeshing());
        SetNumber(FindControl(41), extruded->BestTileResolution().x);
        SetNumber(FindControl(42), extruded->BestTileResolution().y);
        SetNumber(FindControl(43), extruded->BestEdgeMeshing());
    }
    SetNumber(FindControl(44), object.Smoothness(DAGNode::kModePreview));
    SetNumber(FindControl(45), object.Smoothness(DAGNode::kModeRender));
}

static void EnableIf(qvWindow* window, bool on) {
    // The cast of a null window is null too, so callers can pass a FindControl result unchecked
    // and a missing control is skipped.
    auto* control = dynamic_cast<qvControl*>(window);
    if (control == nullptr) return;
    if (on)
        control->Enable();
    else
        control->Disable();
}

// Selects the entry of the menu that matches a profile, after translating its name to the one used
// in the menu. A negative result from SelectText means no entry matches, and the name is then
// shown as the menu's title.
void DravObjectPanel::SelectBevelEntry(qvMenu& menu, const char* profileName) {
    const char* name = profileName != nullptr ? profileName : "";
    const char* menuName = panels::detail::MenuNameOfBevel(name);
    if (menu.SelectText(menuName, true, false) >= 0) {
        menu.SetTitle(nullptr, true, false);
        return;
    }
    // A name of the form "file:entry" is cut to its entry, so "Edges.ai:Round" shows as "Round". A
    // name without a colon is shown in full.
    const char* colon = std::strchr(name, ':');
    menu.SetTitle(colon != nullptr ? colon + 1 : name, false, false);
}

void DravObjectPanel::FillExtrudePane(ObjectXStyle& style) {
    SetNumber(FindControl(54), style.depth);
    SetNumber(FindControl(55), style.spikeAngle);
    if (auto* menu = AsControl<qvMenu>(FindControl(46))) SelectBevelEntry(*menu, style.PerimName());
    SetNumber(FindControl(47), style.perimXScale * 100.0);
    SetNumber(FindControl(48), style.frontFaceOffset);
    SetChecked(FindControl(49), style.trackProfile != 0);
    // Sharing the perimeter's profile turns off the hole's own menu and turns on the materials
    // box; with a separate profile it is the other way round.
    EnableIf(FindControl(50), style.trackProfile == 0);
    EnableIf(FindControl(51), style.trackProfile != 0);
    // While the profile is shared, the disabled hole menu shows the perimeter's bevel, which is
    // the one the hole uses, and not the hole's own stored name.
    if (auto* menu = AsControl<qvMenu>(FindControl(50)))
        SelectBevelEntry(*menu, style.trackProfile != 0 ? style.PerimName() : style.HoleName());
    SetChecked(FindControl(51), style.trackProperties != 0);
    SetChecked(FindControl(52), style.trackXScale != 0);
    // The hole's scale is written even when the slider is disabled, so its own value is there to
    // see once the box is unticked.
    EnableIf(FindControl(53), style.trackXScale == 0);
    SetNumber(FindControl(53), style.holeXScale * 100.0);
    // One bit per part: flags of 5 (binary 0101) tick Front Face and Outer Bevel and leave Back
    // Face and Hole Bevel empty.
    const uint16_t parts = style.PartFlags();
    SetChecked(FindControl(56), (parts & 1) != 0);
    SetChecked(FindControl(57), (parts & 2) != 0);
    SetChecked(FindControl(58), (parts & 4) != 0);
    SetChecked(FindControl(59), (parts & 8) != 0);
}

void DravObjectPanel::FillLathePane(ObjectXStyle& style) {
    if (auto* menu = AsControl<qvMenu>(FindControl(701))) menu->SelectValue(style.buildAxis);
    const uint16_t parts = style.PartFlags();
    // The box is 56 plus the bit number: bit 2 has mask 4 and belongs to box 58, "Outer Edge".
    for (int32_t bit = 0; bit < 4; ++bit) SetChecked(FindControl(56 + bit), (parts & (1 << bit)) != 0);
    if (auto* menu = AsControl<qvMenu>(FindControl(703))) menu->SelectValue(style.tailCapType);
    SetNumber(FindControl(704), style.tailCapScale);
    if (auto* menu = AsControl<qvMenu>(FindControl(705))) menu->SelectValue(style.headCapType);
    SetNumber(FindControl(706), style.headCapScale);
    if (auto* knob = AsControl<qvDirectionKnob>(FindControl(702))) {
        // One knob shows both ends of the lathe's sweep, the start on its first hand and the end
        // on its second.
        knob->SetAngle(style.buildAngleStart);
        knob->SetSecondAngle(style.buildAngleEnd);
    }
}

void DravObjectPanel::FillLayerCyclingPane(ObjectX& object) {
    auto* cycle = dynamic_cast<ProfileM*>(object.FaceProfile());
    if (cycle == nullptr) return;
    // The start frame is stored counting from 0 and shown counting from 1: a stored 0 appears as
    // 1. Code that reads the field back has to subtract the 1 again.
    SetNumber(FindControl(201), cycle->StartFrame() + 1);
    SetNumber(FindControl(202), ProfileTotalFrames);
    SetChecked(FindControl(203), cycle->ShowBeforeStart() != 0);
    if (auto* menu = AsControl<qvMenu>(FindControl(204))) menu->SelectValue(cycle->ChangeCounter());
    if (auto* menu = AsControl<qvMenu>(FindControl(205))) menu->SelectValue(cycle->CycleOption());
    SetNumber(FindControl(206), cycle->RandomSeed());
}

namespace {
// How the primitive pane looks for one type: the size labels (null hides), and the face
// boxes shown with their labels and face indices.
struct PrimitiveLayout {
    const char* sizes[3];
    int32_t faceCount;
    const char* faces[6];
    // The boxes stand in display order, which is not always the object's own order of faces. For a
    // cube the second box, "Back", reads face 3.
    int32_t faceIndex[6];
};
}  // namespace

static const PrimitiveLayout& LayoutOfType(int32_t type) {
    // Cube and slab share this layout. It is declared ahead of the table because the table copies
    // it when first initialised.
    static const PrimitiveLayout kCubeLike = {
        {"Width", "Height", "Depth"}, 6, {"Front", "Back", "Top", "Bottom", "Right", "Left"}, {0, 3, 1, 4, 5, 2}};
    // One row per type, in the order of the type menu and of PrimitiveType. A new type needs a row
    // at the matching place, or later types get the labels of their neighbours.
    static const PrimitiveLayout kLayouts[] = {
        {{"Radius", nullptr, nullptr}, 0, {}, {}},
        {{"Width", "Height", nullptr}, 0, {}, {}},
        {{"Width", "Depth", nullptr}, 0, {}, {}},
        kCubeLike,
        kCubeLike,
        {{"Radius", "Height", nullptr}, 3, {"Sides", "Top", "Bottom"}, {0, 1, 2}},
        {{"Radius", "Height", nullptr}, 2, {"Sides", "Bottom"}, {0, 1}},
        {{"Width", "Depth", "Radius"}, 0, {}, {}},
        {{"Width", "Height", nullptr}, 4, {"Right", "Left", "Back", "Bottom"}, {0, 1, 2, 3}},
        {{"Width", "Height", nullptr}, 5, {"Front", "Back", "Right", "Left", "Bottom"}, {0, 1, 2, 3, 4}},
    };
    // The clamp keeps the index inside the ten rows, so 0 gives the sphere's and 14 the last one;
    // the subtraction turns a type counted from 1 into an index.
    return kLayouts[std::clamp(type, 1, 10) - 1];
}

void DravObjectPanel::FillPrimitivePane(ObjectP& object) {
    const int32_t type = static_cast<int32_t>(object.PrimitiveType());
    // A type without a layout of its own leaves the pane as it was, before any control has been
    // touched.
    if (type < 1 || type > 10) return;
    if (auto* menu = AsControl<qvMenu>(FindControl(301))) menu->SelectValue(type);
    const PrimitiveLayout& layout = LayoutOfType(type);
    const double values[] = {object.PrimVal1(), object.PrimVal2(), object.PrimVal3()};
    for (int32_t i = 0; i < 3; ++i) {
        auto* slider = AsControl<qvSlider>(FindControl(302 + i));
        if (slider == nullptr) continue;
        // The slider is made linear before its range changes, and then gets the curve that suits
        // the new range. The same slider serves every type, so nothing may remain from the last
        // one.
        slider->SetLogarithmic(false, 0);
        if (layout.sizes[i] == nullptr) {
            slider->Hide();
            continue;
        }
        slider->SetTitle(layout.sizes[i]);
        slider->Show();
        // Type 8 is the torus, whose third size is a radius: it runs to 100 where the other sizes
        // run to 1000, with a curve to match.
        if (i == 2 && type == 8) {
            slider->SetRange(1, 100, 0);
            slider->SetLogarithmic(true, 10);
        } else {
            slider->SetRange(1, 1000, 0);
            slider->SetLogarithmic(true, 200);
        }
        // Set after the range, so that the value is taken against the limits of this type and not
        // those of the one shown before.
        slider->SetValue(values[i]);
        slider->UpdateFields();
    }
    for (int32_t i = 0; i < 6; ++i) {
        auto* box = AsControl<qvCheckbox>(FindControl(305 + i));
        if (box == nullptr) continue;
        // Unused boxes are hidden before their label is read, since the table holds null there. A
        // cylinder shows three boxes, a sphere none.
        if (i >= layout.faceCount) {
            box->Hide();
            continue;
        }
        box->SetLabel(layout.faces[i]);
        box->Show();
        SetChecked(box, object.FaceOn(layout.faceIndex[i]));
    }
}

// ---- Bevel menus -----------------------------------------------------------------------------

void DravObjectPanel::BuildBevelMenu(qvMenu& menu) {
    menu.Clear();
    // The numbering runs on through the submenus, so each built-in entry has its own value: after
    // a first group of six, the second starts at 1006.
    int32_t value = 1000;
    for (const panels::detail::BevelMenuGroup& group : panels::detail::BevelMenuGroups()) {
        auto* sub = new qvMenu(qvRect(0, 0, 0, 0), this, menu.GetId(), false, true);
        for (const char* entry : group.entries) sub->AddItem(entry, value++);
        menu.AddSubMenu(group.title, sub);
    }
    DravObjectManager* objects = ObjectManager();
    // Without the object manager the menu holds just the built-in groups.
    if (objects == nullptr) return;
    // The user's edge styles (values from 1) and user-drawn bevels (menu values from 1 past
    // them; their delete entries from 20001).
    int32_t index = 0;
    bool first = true;
    while (Profile* profile = objects->UserEdgeStyleAt(index)) {
        if (first) menu.AddSeparator();
        first = false;
        char label[256];
        DravObjectManager::UserEdgeStyleLabel(*profile, label);
        // The increment both moves the loop on and makes the value count from 1, so the style at
        // index 0 gets value 1. Afterwards index equals the number of edge styles.
        menu.AddItem(label, ++index);
    }
    const int32_t edgeStyles = index;
    int32_t drawn = 0;
    // The manager numbers drawn bevels on from the edge styles: with three styles, the first drawn
    // bevel is at index 3 and gets menu value 4. Its value minus 1 is thus its index again.
    while (Profile* profile = objects->UserDrawnBevelAt(edgeStyles + drawn)) {
        if (drawn == 0) menu.AddSeparator();
        char label[256];
        DravObjectManager::UserBevelLabel(*profile, label);
        menu.AddItem(label, edgeStyles + drawn + 1);
        ++drawn;
    }
    if (drawn == 0) return;
    auto* deletes = new qvMenu(qvRect(0, 0, 0, 0), this, menu.GetId(), false, true);
    for (int32_t i = 0; i < drawn; ++i) {
        char label[256];
        DravObjectManager::UserBevelLabel(*objects->UserDrawnBevelAt(edgeStyles + i), label);
        // Delete values count from the first drawn bevel and leave the edge styles out: with three
        // styles, 20001 means the bevel at index 3.
        deletes->AddItem(label, 20001 + i);
    }
    menu.AddSubMenu("Delete User-Drawn Bevel", deletes);
}

// The scene's copies of the user's bevels take the outlines the preferences hold now: a
// user-drawn bevel by its name, an edge style by "file:entry".
static void RefreshBevelsFromPreferences(DravObjectManager& objects, SceneX& scene) {
    auto refresh = [&scene](Profile* source, const char* label) {
        auto* from = dynamic_cast<ProfileI*>(source);
        auto* copy = dynamic_cast<ProfileI*>(scene.FindProfile(label));
        // Nothing is copied when the scene doesn't use the bevel, when either profile is not a
        // ProfileI, or when both are the same object.
        if (from == nullptr || copy == nullptr || copy == from) return;
        // The scene's profile is overwritten in place and not exchanged, so styles that refer to
        // it keep their reference and get the new outline.
        copy->AssignFrom(*from);
        copy->MarkChanged();
    };
    // Declared outside the loop because the drawn bevels begin at the index where the edge styles
    // end.
    int32_t index = 0;
    for (; Profile* style = objects.UserEdgeStyleAt(index); ++index) {
        char label[256];
        DravObjectManager::UserEdgeStyleLabel(*style, label);
        refresh(style, label);
    }
    for (int32_t drawn = index; Profile* bevel = objects.UserDrawnBevelAt(drawn); ++drawn) {
        char label[256];
        DravObjectManager::UserBevelLabel(*bevel, label);
        refresh(bevel, label);
    }
}

// Brings the two bevel menus of the current list up to date and selects the current style's bevels
// in them. With rebuild the entries are made again; with allStyles the outlines of every style in
// the scene are normalised too.
void DravObjectPanel::FillBevelMenus(bool rebuild, bool allStyles) {
    auto* perimeter = AsControl<qvMenu>(FindControl(46));
    auto* hole = AsControl<qvMenu>(FindControl(50));
    if (perimeter == nullptr || hole == nullptr) {
        // The current list has no bevel menus, so the request is remembered and carried out by the
        // next call that finds both.
        if (rebuild) bevelMenusNeedRebuild = true;
        return;
    }
    if (bevelMenusNeedRebuild || rebuild) {
        bevelMenusNeedRebuild = false;
        BuildBevelMenu(*perimeter);
        BuildBevelMenu(*hole);
    } else {
        // Each list has its own pair of menus, created empty, so the first visit to a list fills
        // them without being asked.
        if (perimeter->GetItemCount() == 0) BuildBevelMenu(*perimeter);
        if (hole->GetItemCount() == 0) BuildBevelMenu(*hole);
    }
    DravObjectManager* objects = ObjectManager();
    SceneX* scene = panels::detail::CurrentScene();
    if (objects == nullptr || scene == nullptr) return;
    // Runs before the styles are shown, so the outlines normalised below are already the ones
    // taken from the preferences.
    RefreshBevelsFromPreferences(*objects, *scene);
    auto showStyle = [&](ObjectXStyle& style) {
        SelectBevelEntry(*perimeter, style.PerimName());
        SelectBevelEntry(*hole, style.trackProfile != 0 ? style.PerimName() : style.HoleName());
        if (auto* outline = dynamic_cast<ProfileI*>(style.PerimProfile())) outline->NormalizeDirection();
        // The hole's outline is handled only if the style uses it and it is not the perimeter's,
        // so the same outline isn't normalised twice for one style.
        if (style.trackProfile == 0 && style.HoleProfile() != style.PerimProfile())
            if (auto* outline = dynamic_cast<ProfileI*>(style.HoleProfile())) outline->NormalizeDirection();
    };
    if (allStyles)
        for (int32_t i = 0; i < scene->ObjectStyleCount(); ++i)
            if (auto* style = scene->GetObjectStyle(i)) showStyle(*style);
    // Done last, because the loop above changes the menus for each style it visits; they must end
    // on the entries of the current one.
    if (ObjectXStyle* style = objects->CurrentStyle()) showStyle(*style);
}
