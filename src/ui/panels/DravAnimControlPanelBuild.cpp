// The animation control panel's construction: the top bar, the segment column and every
// page with its controls, in the order the panel builds them.

#include "ui/panels/DravAnimControlPanel.h"

#include "ui/panels/DravAnimPane.h"
#include "ui/panels/internal/AnimControlDetail.h"
#include "ui/controls/DravAnimValueControls.h"
#include "app/AppStrings.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "foundation/qvColor.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvDivider.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvScrollButton.h"

using namespace panels::detail;


namespace {
// Each of these four colours has three equal components in the RGB model, so all of them are
// neutral greys. The group grey fills the boxes behind related controls, the divider grey the tall
// bars between the full pages' columns, and the last two make the paired strips of AddCellDivider.
const qvColor kGroupColor{43690, 43690, 43690, qvColor::kModelRGB};
const qvColor kDividerColor{30069, 30069, 30069, qvColor::kModelRGB};
const qvColor kCellDark{39321, 39321, 39321, qvColor::kModelRGB};
const qvColor kCellLight{26214, 26214, 26214, qvColor::kModelRGB};
}  // namespace


// Layout numbers in this construction code are a position and a size, while qvRect takes two
// corners. Box(8, 6, 85, 45) therefore becomes qvRect(8, 6, 93, 51). Passing a right or bottom
// edge where a width or height belongs makes the control too large by its own x or y.
static qvRect Box(int32_t x, int32_t y, int32_t width, int32_t height) { return qvRect(x, y, x + width, y + height); }

// The base of every slider setup here; the helpers below start from its result and change a few
// fields. The last argument decides whether the slider has entry fields. The limited pages pass
// false to save room, except for slider 10268, which keeps the default and so has its field.
static qvSliderSetup Range(double minimum, double maximum, double value, bool field = true) {
    qvSliderSetup setup;
    setup.minimum = minimum;
    setup.maximum = maximum;
    setup.value = value;
    setup.entryFields = field;
    return setup;
}

// For sliders with two arrows, such as the start and end of an action. TwoValues(0, 100, 0, 100)
// puts the first value at the minimum and the second at the maximum, so the pair covers the whole
// range. The second value is an integer, although the first is a double.
static qvSliderSetup TwoValues(double minimum, double maximum, double value, int32_t second, bool field = true) {
    qvSliderSetup setup = Range(minimum, maximum, value, field);
    setup.dualValue = true;
    setup.secondValue = second;
    return setup;
}

// Takes the setup by value and returns the changed copy, so these helpers can be nested without
// touching a setup the caller still holds. NonLinear(Range(0, 300, 0), 50) gives 50 as the middle
// value of a range whose arithmetic middle is 150. The middle has to lie between the setup's
// minimum and maximum to mean anything.
static qvSliderSetup NonLinear(qvSliderSetup setup, double middle) {
    setup.logarithmic = true;
    setup.middleValue = middle;
    return setup;
}

// Sets one field that the other helpers leave alone, so it can be applied before or after
// NonLinear with the same result. A setup that doesn't pass through here keeps the default number
// of decimals of qvSliderSetup.
static qvSliderSetup Decimals(qvSliderSetup setup, int32_t decimals) {
    setup.decimals = decimals;
    return setup;
}

// Prepares a second value but, unlike TwoValues, leaves dualValue at its default. The arch slider
// shows why: by its help text it has a second arrow just while a Spread Style is selected, so the
// second value must be ready before dual mode is switched on. It replaces any second value set
// earlier.
static qvSliderSetup Crossing(qvSliderSetup setup, int32_t second) {
    setup.independentValues = true;
    setup.secondValue = second;
    return setup;
}

// ---- Helpers -------------------------------------------------------------------------------

template <class T>
T* DravAnimControlPanel::Own(std::unique_ptr<T> window, int32_t id) {
    // The raw pointer is taken before the move, because the move leaves the unique_ptr empty. The
    // owned list then decides the window's lifetime, and the pointer returned here stays valid
    // until the panel is destroyed. An id of 0 keeps a window out of byId. For an id already
    // present, emplace changes nothing: the "Convert" id 10072 is used by two buttons, and byId
    // goes on pointing to the one built first.
    T* raw = window.get();
    owned.push_back(std::move(window));
    if (id > 0) byId.emplace(id, raw);
    return raw;
}

DravAnimPane* DravAnimControlPanel::AddPage(qvWindow* parentWindow, int32_t x, int32_t y, int32_t width,
                                            int32_t height) {
    // Pages are owned without an id, so the returned pointer is the way to reach one later; the
    // callers store it in a member. The rectangle is relative to the given parent, which is the
    // panel for limited pages, fullSetPage for full ones and a full page for action sub-pages.
    return Own(std::make_unique<DravAnimPane>(Box(x, y, width, height), parentWindow), 0);
}

qvCaption* DravAnimControlPanel::AddCaption(qvWindow* page, int32_t x, int32_t y, int32_t width, int32_t height,
                                            const char* text, int32_t kind, const qvColor* fill) {
    // The fill pointer controls three things at once. With a colour the text is centred and the
    // background is filled; with null there is neither alignment nor fill. A caller that wants a
    // filled caption with another alignment has to build the qvCaption itself, as the title bars
    // do.
    return Own(std::make_unique<qvCaption>(Box(x, y, width, height), page, text, kind,
                                           fill != nullptr ? qvCaption::kAlignCentre : qvCaption::kAlignNone, fill,
                                           fill != nullptr),
               0);
}

qvCaption* DravAnimControlPanel::AddTitleBar(qvWindow* page, int32_t x, int32_t width, const char* text,
                                             const qvColor& color, const char* toolTip) {
    // The bars share one vertical place, 5 down and 26 high, so their tops line up across a page's
    // columns. The pointer is returned because a bar has no id: a caller that wants help text on
    // it or a new title later must use this result.
    qvCaption* bar = Own(std::make_unique<qvCaption>(Box(x, 5, width, 26), page, text, 2, qvCaption::kAlignNone,
                                                     &color, true, 0, 5),
                         0);
    if (toolTip != nullptr) bar->SetToolTip(toolTip, false);
    return bar;
}

void DravAnimControlPanel::AddDivider(qvWindow* page, int32_t x, bool twoBars) {
    // Each bar is a separate window in the owned list, so one call adds one entry or two.
    // BuildCameraTransitionPage relies on this when it picks a bar from the end of the list. With
    // x at 591 the bars cover 591 to 593 and 596 to 598, and run from 5 down to 226.
    Own(std::make_unique<qvFill>(Box(x, 5, 2, 221), page, kDividerColor, false), 0);
    if (twoBars) Own(std::make_unique<qvFill>(Box(x + 5, 5, 2, 221), page, kDividerColor, false), 0);
}

void DravAnimControlPanel::AddCellDivider(qvWindow* page, int32_t x) {
    // Two strips, each one unit wide, stand side by side in different greys to give the line an
    // edge. They run from 2 to 48, which fits within the 55-high limited pages. As with the double
    // divider, a call adds two entries to the owned list.
    Own(std::make_unique<qvFill>(Box(x, 2, 1, 46), page, kCellDark, false), 0);
    Own(std::make_unique<qvFill>(Box(x + 1, 2, 1, 46), page, kCellLight, false), 0);
}

void DravAnimControlPanel::AddGroupBox(qvWindow* page, int32_t x, int32_t y, int32_t width, int32_t height) {
    // Returns nothing, so a caller that needs the box reads owned.back() immediately afterwards;
    // any window added in between would be taken instead. The boxes are made before the controls
    // that lie on them, in the same way that a title bar is made before the check box on it.
    Own(std::make_unique<qvFill>(Box(x, y, width, height), page, kGroupColor, false), 0);
}

qvSlider* DravAnimControlPanel::AddSlider(qvWindow* page, const char* label, int32_t x, int32_t y, int32_t width,
                                          int32_t id, const qvSliderSetup& setup, const char* toolTip) {
    // The height is fixed at 28, which the page layouts count on when they stack sliders. The
    // slider isn't put into a tab order here, since the page that should hold it may not be its
    // parent. The caller does that with the returned pointer, or leaves it out as the limited
    // object page does.
    auto slider = std::make_unique<DravSliderControl>(label, Box(x, y, width, 28), page, id, setup);
    if (toolTip != nullptr) slider->SetToolTip(toolTip, false);
    return Own(std::move(slider), id);
}

qvMenu* DravAnimControlPanel::AddMenu(qvWindow* page, int32_t x, int32_t y, int32_t width, int32_t id,
                                      const char* title, const char* const* items, const int32_t* values,
                                      int32_t count, const char* toolTip) {
    // Items and values are parallel arrays, and count must cover both. A null item becomes a
    // separator and its value is ignored, which is why the value arrays hold 0 at those places.
    // With a count of 0 the arrays are not read, so the two parent menus can pass null for both
    // and start out empty.
    auto menu = std::make_unique<DravMenuControl>(Box(x, y, width, 17), page, id);
    for (int32_t i = 0; i < count; ++i) {
        if (items[i] == nullptr)
            menu->AddSeparator();
        else
            menu->AddItem(items[i], values[i]);
    }
    // A null title leaves the menu without a title call. The menus that must keep a fixed caption
    // call SetTitle again after this with both flags false, as the face menus do, and so replace
    // what is set here.
    if (title != nullptr) menu->SetTitle(title, true, true);
    if (toolTip != nullptr) menu->SetToolTip(toolTip, false);
    return Own(std::move(menu), id);
}

qvCheckbox* DravAnimControlPanel::AddCheckbox(qvWindow* page, const char* label, int32_t x, int32_t y, int32_t width,
                                              int32_t height, int32_t id, bool boxLeft, bool radio,
                                              const char* toolTip) {
    // The radio flag affects the control itself; nothing here ties several radio boxes into a
    // group. The caller sets the starting state too, for instance by checking one of the two boxes
    // in the top bar.
    auto box = std::make_unique<DravCheckboxControl>(Box(x, y, width, height), page, label, id, boxLeft, radio);
    if (toolTip != nullptr) box->SetToolTip(toolTip, false);
    return Own(std::move(box), id);
}

qvButton* DravAnimControlPanel::AddButton(qvWindow* page, const char* label, int32_t x, int32_t y, int32_t width,
                                          int32_t id, const char* toolTip) {
    // A button's id need not be unique: 10072, 10076 and 10077 are each given to a limited and a
    // full button, so that both copies report the same command. The full copies of 10072 and 10076
    // are kept in members, because a lookup by those ids finds the limited ones.
    auto button = std::make_unique<qvButton>(Box(x, y, width, 17), page, label, id);
    if (toolTip != nullptr) button->SetToolTip(toolTip, false);
    return Own(std::move(button), id);
}

qvMenu* DravAnimControlPanel::AddPresetMenu(qvWindow* page, int32_t x, int32_t y, int32_t width, int32_t id,
                                            const char* title, const char* toolTip) {
    // Created as a plain qvMenu, not a DravMenuControl, and without items. The result goes into
    // one slot of presetMenus: 0 pose, 1 pose action, 2 transition, 3 path action, 4
    // fragmentation. All five slots must be filled before the constructor calls
    // RebuildPresetMenus.
    auto menu = std::make_unique<qvMenu>(Box(x, y, width, 17), page, id);
    menu->SetTitle(title, false, false);
    if (toolTip != nullptr) menu->SetToolTip(toolTip, false);
    return Own(std::move(menu), id);
}

// The help texts shown under the tool tips, each for the control of its id and for its
// limited twin (0: none).
namespace {
// One text can serve two ids. A twin of 0 stands for no second control and matches nothing,
// because ApplyHelpTexts skips windows whose id is 0 or less before it compares.
struct HelpText {
    int32_t id;
    int32_t twin;
    const char* text;
};
// The twin is usually the copy on a limited page, as with 10191 and 10195, but not in every row.
// 10138 and 10139 are the two sliders that flatten the start and the end of a curve, and 10127 and
// 10130 are the start and end smoothing of the camera transition page. Before changing a text,
// look at both controls. The \r characters break the text into lines.
const HelpText kHelpTexts[] = {
    {10074, 0,
     "Choosing a parent locks this track\rto the motion of the parent object.\r\rParenting can be changed at every "
     "segment.\rHold Shift to parent for a single segment."},
    {10075, 0,
     "Choosing a parent locks this track to the\rmotion of the parent object.\r\rParenting can be changed at every "
     "segment.\rHold Shift to parent for a single segment."},
    {10076, 0, "Works only on the selected Pose(s)."},
    {10078, 0,
     "Works only on the selected Pose(s).\r\rThe Original Starting Position is where an\robject was located before "
     "using the Set As\rStarting Position command. This is usually\rwhere objects were located when they were\rcreated."},
    {10073, 0,
     "Use this button to remove tweaks for the\rselected Pose but still keep the Pose settings.\r\rTweaks are applied "
     "when you use the\rmanipulation tools in the 3D Preview window\rto change an object's position.\r\rIf you are "
     "creating an Object Animation\rPreset do NOT use tweaks or else objects\rwill not end up in the correct "
     "positions."},
    {10196, 10197,
     "Mix 2 shuffles objects in pairs of 2.\rMix 3 shuffles objects in groups of 3.\rMix It Up randomly shuffles all "
     "objects.\r\rHint: use low numbers to keep words sort of\rreadable. Use Mix It Up to totally scramble\rwords."},
    {10191, 10195, "This control doesn't work if you\rare also using a Distribution."},
    {10256, 10260, "The Randomize value sets the max\rdistance the objects will be moved."},
    {10240, 0, "Constrained faces will only be rotated about the face pointing up."},
    {10295, 0,
     "The timing bar represents the duration of\rthe pose segment.\r\rThe white arrow sets when the action "
     "starts.\r\rThe black arrow sets when the action finishes."},
    {10309, 0,
     "The timing bar represents the duration of\rthe pose segment.\r\rThe white arrow sets when the fade "
     "starts.\r\rThe black arrow sets when the fade finishes."},
    {10350, 0, "Local warping is locked to the objects.\r\rGlobal warping is locked to the world space."},
    {10351, 0,
     "Warp Geometry changes the shape of the\robjects.\r\rThe other options will change the object's\rlocation and "
     "orientation but leaves the base\rgeometry unwarped."},
    {10349, 10344, "When the pose is selected this axis appears\ras a yellow line in the 3D Preview window."},
    {10361, 0,
     "A value of 100 moves the wave\rone wave length.\r\rUse this control to smoothly keep\ra wave going without "
     "having to\ranimate the Warp Center Offsets."},
    {10362, 0, "If turned off, the waves won't ever die out."},
    {10269, 0,
     "Drag inside the circle to rotate the direction\rpointer.\r\rDouble click to point the arrow backwards.\r\rClick "
     "on the edge of the circle to point the\rarrow directly to the side."},
    {10300, 0, "When OFF sets the rotation pivot at the\rcenter of each object."},
    {10141, 0,
     "0 means no delay so all objects move at the\rsame time.\r\r100 means each object will fully complete "
     "its\rmotion before the next object starts to\rmove.\r\rLower values create a \"rope\" or \"chain\" type \rof "
     "animation.  Higher values create a \"type-\ron\" style of animation."},
    {10144, 0,
     "0 means no delay so all objects move at the\rsame time.\r\r100 means each object will fully complete "
     "its\rmotion before the next object starts to\rmove.\r\rLower values create a \"rope\" or \"chain\" type \rof "
     "animation.  Higher values create a \"type-\ron\" style of animation."},
    {10143, 0,
     "0 means no delay so all fragments move with the\robject timing.\r\r100 means each fragment will fully "
     "complete its\rmotion before the next fragment starts to\rmove.\r\rLower values create a \"rope\" or \"chain\" "
     "type \rof animation. Higher values create a \"type-\ron\" style of animation."},
    {10142, 0, "If this is unchecked, fragments will be controlled\rby the Cascade slider."},
    {10109, 10110,
     "This menu sets the order in which objects\rwill move during a cascade.\r\rTo use the Selection Order option, "
     "first\rselect the objects in the order you want\rthem to cascade, then choose Selection\rOrder from the menu."},
    {10151, 0,
     "0 produces no ease.  Objects start and stop\rwith no acceleration.\r\r100 produces a lot of ease, where "
     "objects\rstart and stop moving very slowly.\r\r50 is a typical, gentle ease."},
    {10152, 0,
     "0 produces no ease. The move starts and\rstops with no acceleration.\r\r100 produces a lot of ease, where the "
     "move\rstarts and stops very slowly.\r\r50 is a typical, gentle ease."},
    {10148, 10149,
     "The line represents the duration of the\rtransition segment.\r\rThe white arrow sets how long it takes "
     "the\robjects to ramp up to full speed.\r\rThe black arrow sets how long it takes the\robjects to slow down from "
     "full speed as they\rhit their next pose."},
    {10150, 0,
     "The line represents the duration of the\rtransition segment.\r\rThe white arrow sets how long it takes "
     "the\rmove to ramp up to full speed.\r\rThe black arrow sets how long it takes the\rmove to slow down from full "
     "speed as it gets\rto the next pose."},
    {10147, 0,
     "Used to make cascades less regular.\r\rThe Clump Size value is the maximum\rnumber of objects that will move as "
     "a clump."},
    {10124, 0,
     "When doing keyframe-based animation,\rposes are typically a single frame long.\r\rIt takes at least 3 poses to "
     "get a curved\rpath."},
    {10125, 10126, "A value of 0 gives you linear interpolation.\rHigher values give you curved interpolation."},
    {10128, 10129, "A value of 0 gives you linear interpolation.\rHigher values give you curved interpolation."},
    {10127, 10130, "A value of 0 gives you linear interpolation.\rHigher values give you curved interpolation."},
    {10133, 0,
     "Negative values move the belly toward the\rstart pose.  Positive values move the belly\rtoward the end pose."},
    {10138, 10139,
     "A value of 100 will completely flatten the\rcurve. A value of 200 will bend it in the\ropposite direction."},
    {10140, 0, "There must be some amount of Arch in\rorder to see the twisting."},
    {10321, 0,
     "Same For All gives the same amount of arch\rto every object on the track.\r\rA Spread Style gives each object a "
     "different\ramount of arch.\r\rWhen a Spread Style is selected the Arch\rslider will show two arrows for you to "
     "set\rthe range of arches."},
    {10322, 0,
     "Same For All uses the same arch direction\rfor every object on the track.\r\rA Spread Style gives each object "
     "a different\rarch direction.\r\rWhen a Spread Style is selected the Arch\rDirection knob will show two arrows "
     "for you\rto set the range of directions."},
    {10134, 10135, "An arch begins life pointing up."},
    {10165, 0,
     "The timing bar represents the duration of\rthe transition segment.\r\rThe white arrow sets when the action "
     "starts.\r\rThe black arrow sets when the action finishes."},
    {10170, 0, "Makes objects spin as a group instead of\rspinning on their own axes."},
};
}  // namespace

// Walks the owned windows instead of byId, so that every copy of a shared id gets its text: byId
// knows one 10076 button, while three are built. Example: slider 10195 matches the row of 10191
// through its twin and gets the Distribution text. It has to run after the last page is built,
// since later windows would be missed.
void DravAnimControlPanel::ApplyHelpTexts() {
    for (const auto& window : owned) {
        const int32_t id = window->GetId();
        // Without this test, each window with id 0 would match all rows whose twin is 0 and would
        // end up with the text of the last such row.
        if (id <= 0) continue;
        for (const HelpText& help : kHelpTexts)
            if (help.id == id || help.twin == id) window->SetHelpText(help.text, false);
    }
}

// ---- Construction --------------------------------------------------------------------------

DravAnimControlPanel::DravAnimControlPanel(const qvRect& frame, qvWindow* parentWindow)
    : qvPanelChild(frame, parentWindow, "AnimControls") {
    // The panel's own window is created first, because every control built below names the panel,
    // or a page within it, as its parent.
    Create();
    SetPanelToolTip("This panel contains all of the controls for\rposing and moving objects, and warping\robjects.");
    SetPanelHelpText(
        "Setting Camera poses must be done in the\r3D preview window.\r\rObjects can be posed by dragging them in\rthe "
        "3D preview window, but that's called\rtweaking and we recommend against that.");
    // The order of these steps matters in two ways. BuildSegmentColumn makes fullSetPage, the
    // parent of all full pages and segment buttons, so it must come before them. The limited pages
    // are built before the full controls that share ids 10076 and 10077, so byId holds the limited
    // buttons; swapping the steps would change which button a lookup by id returns.
    BuildTopBar();
    BuildSegmentColumn();
    BuildConversionPages();
    BuildLimitedPosePages();
    BuildSegmentButtons();
    BuildObjectPosePage();
    BuildCameraAndWarpPosePages();
    BuildLimitedTransitionPage();
    BuildObjectTransitionPage();
    BuildCameraTransitionPage();
    // Both calls need the finished panel: the help texts are matched against all owned windows,
    // and the preset menus are reached through presetMenus, whose last slot is filled while the
    // transition page is built.
    ApplyHelpTexts();
    RebuildPresetMenus();
    // Pages occupy the same places: the limited ones lie at (0, 16) on the panel, the full ones at
    // (110, 0) on fullSetPage. They are therefore hidden until a segment decides which one is
    // wanted. fullSetPage is then shown by itself, as it carries the segment column that the full
    // pages have in common, and the layout comes last.
    HidePages();
    fullSetPage->Show();
    LayOutPages();
}

// byId is emptied first, since its raw pointers would otherwise outlive their windows. The loop is
// written out because the destruction order of a vector's elements is not specified, while
// pop_back reliably releases the newest window first. This runs before the base class is
// destroyed, so the panel still exists as parent while its children go.
DravAnimControlPanel::~DravAnimControlPanel() {
    // Controls were made after their pages: release them the other way round.
    byId.clear();
    while (!owned.empty()) owned.pop_back();
}

void DravAnimControlPanel::BuildTopBar() {
    // The two radio boxes have the small ids 1 and 2 and sit directly on the panel, outside every
    // page, so that hiding pages doesn't affect them.
    easyButton = AddCheckbox(this, GetAppString(272), 15, 1, 50, 16, 1, false, true, "Show a limited set of controls");
    advancedButton =
        AddCheckbox(this, GetAppString(273), 83, 1, 75, 16, 2, false, true, "Show the complete set of controls");
    TolbraneApp* app = GetApp();
    // The pointers are tested from left to right, so the panel can be built before the application
    // or its scene manager exists; it then starts in Easy. One of the two boxes is checked in
    // either case.
    const bool full = app != nullptr && app->GetSceneManager() != nullptr &&
                      app->GetSceneManager()->IsAdvancedAnimationWindow();
    (full ? advancedButton : easyButton)->Check();
}

void DravAnimControlPanel::BuildSegmentColumn() {
    // The full set starts at 16, below the top bar. Its left column holds what all full pages
    // share: title, range fields and segment buttons. The column ends with the double bar at 99 to
    // 106, and that is why the full pages are placed at 110.
    fullSetPage = AddPage(this, 0, 16, kPageWidth, kFullPageHeight);
    const qvColor grey(1);
    segmentTitle = Own(std::make_unique<qvCaption>(Box(8, 6, 85, 45), fullSetPage, GetAppString(334), 2,
                                                   qvCaption::kAlignCentre, &grey, true, 0, 6),
                       0);
    segmentTitle->SetToolTip("An Object Pose sets the position\rof all objects on a track.", false);
    AddCaption(fullSetPage, 15, 61, 70, 12, GetAppString(312), 0, &grey);
    auto start = std::make_unique<qvEditField>(Box(11, 77, 77, 17), fullSetPage, 10069);
    start->SetText("0");
    start->SetToolTip("The time when this animation\rsegment begins.", false);
    // Own passes on the raw pointer, so the field can be registered and put into the tab order in
    // one step. Start is added before End, which sets the order of the Tab key. The texts "0" and
    // "50" are just starting contents.
    fullSetPage->AddToTabOrder(Own(std::move(start), 10069));
    AddCaption(fullSetPage, 15, 100, 70, 12, GetAppString(313), 0, &grey);
    auto end = std::make_unique<qvEditField>(Box(11, 116, 77, 17), fullSetPage, 10071);
    end->SetText("50");
    end->SetToolTip("The time when this animation\rsegment ends.", false);
    fullSetPage->AddToTabOrder(Own(std::move(end), 10071));
    AddDivider(fullSetPage, 99, true);
}

void DravAnimControlPanel::BuildConversionPages() {
    static constexpr const char* kMessage =
        "This track needs to be converted to the new animation format in order to edit it.\rConversion may cause "
        "slight changes in position.";
    // The conversion notice exists twice, once on the panel for the limited set and once on
    // fullSetPage. The limited page must not be a child of fullSetPage, because it has to remain
    // visible when the full set is hidden.
    limitedConversionPage = AddPage(this, 0, 16, kPageWidth, 55);
    AddButton(limitedConversionPage, GetAppString(316), 35, 20, 84, 10072, nullptr);
    AddCellDivider(limitedConversionPage, 150);
    AddCaption(limitedConversionPage, 170, 5, 582, 40, kMessage, 2, nullptr);
    conversionPage = AddPage(fullSetPage, 110, 0, 835, 240);
    AddCaption(conversionPage, 20, 5, 582, 40, kMessage, 2, nullptr);
    // Kept in a member because both buttons have id 10072 and the limited one was registered
    // first, so Control(10072) would not find this one.
    conversionButton = AddButton(conversionPage, GetAppString(316), 20, 47, 84, 10072, nullptr);
}

// Used by the full menu 10196 and the limited menu 10197, so a choice has the same value from
// either. Each name belongs to the value at the same index, and the callers pass the count of 6 by
// hand; a new entry needs a change in both arrays and both calls.
static constexpr const char* kShuffleItems[] = {"None", "Mix 2", "Mix 3", "Mix 4", "Mix 5", "Mix It Up"};
static constexpr int32_t kShuffleValues[] = {10198, 10199, 10200, 10201, 10202, 10203};
static constexpr const char* kWarpItems[] = {"None",
                                             "Adventure",
                                             "Bend From Center",
                                             "Bend One Side",
                                             "Bulge",
                                             "Fold From Center",
                                             "Fold One Side",
                                             "Hump",
                                             "Spherify",
                                             "Spherify With Clipping",
                                             "Taper 2D",
                                             "Taper 3D",
                                             "Twist From Center",
                                             "Twist One Side",
                                             "Wave Linear",
                                             "Wave Radial"};
// The names are sorted for the reader, the values are not: "Adventure" at index 1 is 17 and
// "Bulge" at index 4 is 8, while 15 doesn't occur. Moving a name without its value would make the
// menu select a different warp. Both warp menus pass the count of 16 themselves.
static constexpr int32_t kWarpValues[] = {1, 17, 2, 3, 8, 4, 5, 9, 14, 16, 10, 11, 6, 7, 12, 13};
static constexpr const char* kAxisItems[] = {"X Axis", "Y Axis", "Z Axis"};
static constexpr int32_t kAxisValues[] = {1, 2, 3};

// Sets four pictures from two, so a button looks the same with and without the mouse over it, both
// when released and when pressed. It is shared by the direction arrows and the tabs of the action
// pages.
static void ArrowPictures(qvPictureButton& button, int32_t normal, int32_t pressed) {
    button.SetButtonKind(5);
    button.SetNormalPicture(normal);
    button.SetHoverPicture(normal);
    button.SetPressedPicture(pressed);
    button.SetHoverDownPicture(pressed);
}

// Most limited controls have ids of their own, such as 10195 for the spread that the full page
// sets with 10191, so a command tells which copy it came from. The reset button is an exception
// and keeps 10076. The cell dividers are drawn first, and each group of controls is placed between
// two of them.
void DravAnimControlPanel::BuildLimitedPosePages() {
    limitedObjectPosePage = AddPage(this, 0, 16, kPageWidth, 55);
    DravAnimPane* page = limitedObjectPosePage;
    for (int32_t x : {150, 311, 471, 632, 748}) AddCellDivider(page, x);
    AddButton(page, GetAppString(319), 35, 20, 84, 10076,
              "Remove tweaks and returns all Pose\rsettings to their default state.");
    AddSlider(page, GetAppString(350), 158, 20, 143, 10195, Range(-200, 300, 0, false),
              "Moves objects closer together\ror farther apart");
    AddSlider(page, GetAppString(385), 320, 20, 143, 10260, NonLinear(Range(0, 300, 0, false), 50),
              "Moves objects away from their\rstarting position.");
    AddMenu(page, 486, 20, 128, 10197, "Shuffle", kShuffleItems, kShuffleValues, 6, "Exchanges object positions");
    auto rotation = std::make_unique<DravRotationControl>(GetAppString(394), Box(652, 2, 87, 115), page, 10277, 0.0,
                                                          0.0, 0.0, 45, false);
    rotation->SetToolTip("Rotates each object individually around its\rown center.", false);
    Own(std::move(rotation), 10277);
    AddSlider(page, GetAppString(392), 758, 20, 141, 10268, Range(0, 2000, 0),
              "Sets how far objects will be moved away\rfrom their starting positions.");
    struct Arrow {
        int32_t id, x, y, normal, pressed;
        const char* toolTip;
    };
    // The five buttons form a cross without gaps. Each is 14 by 14, and the middle one lies at
    // (916, 19), so its neighbours are 14 away: 5 and 33 vertically, 902 and 930 horizontally. A
    // change of size has to be made to the positions as well.
    static constexpr Arrow kArrows[] = {
        {10270, 916, 5, 1044, 1045, "Click this arrow to move objects up."},
        {10271, 902, 19, 1046, 1055, "Click this arrow to move objects to the left."},
        {10272, 916, 33, 1056, 1057, "Click this arrow to move objects down."},
        {10273, 930, 19, 1058, 1059, "Click this arrow to move objects to the right."},
        {10274, 916, 19, 1051, 1052,
         "Click this arrow to move objects forwards and\rbackwards.\r\rSingle click to move objects "
         "forward.\r\rDouble click to move objects backwards."},
    };
    for (const Arrow& arrow : kArrows) {
        auto button = std::make_unique<qvPictureButton>(Box(arrow.x, arrow.y, 14, 14), page, arrow.id);
        ArrowPictures(*button, arrow.normal, arrow.pressed);
        button->SetToolTip(arrow.toolTip, false);
        // Of the five, the middle button alone starts pressed. It is set before ownership moves
        // into the list, because the local pointer is empty after that.
        if (arrow.id == 10274) button->Press();
        Own(std::move(button), arrow.id);
    }

    // Contains a text but no inputs, since camera poses are set in the 3D preview window. The page
    // still exists so that the limited set has something to show for a camera pose.
    limitedCameraPosePage = AddPage(this, 0, 16, kPageWidth, 55);
    AddCaption(limitedCameraPosePage, 150, 15, 582, 26, GetAppString(347), 2, nullptr);

    // Offers five of the warp page's controls under ids 10343 to 10347, with the same item arrays
    // and the same ranges and starting values as the full ones. If a range changes here, change it
    // in the full page too, or the same segment will be limited differently in the two sets. Its
    // sliders join this page's tab order, unlike those of the limited object page.
    limitedWarpPosePage = AddPage(this, 0, 16, kPageWidth, 55);
    page = limitedWarpPosePage;
    for (int32_t x : {150, 306, 462, 618, 774}) AddCellDivider(page, x);
    AddButton(page, GetAppString(319), 35, 20, 84, 10076, "Resets the Pose to default state.");
    AddMenu(page, 164, 20, 128, 10343, nullptr, kWarpItems, kWarpValues, 16, "Choose the type of warp.");
    AddMenu(page, 320, 20, 128, 10344, nullptr, kAxisItems, kAxisValues, 3,
            "Set the axis around which the warp will\rhappen.");
    page->AddToTabOrder(
        AddSlider(page, "Warp Amount", 476, 20, 128, 10345, Range(-100, 100, 25, false), "Sets how much a warp affects the\robjects."));
    page->AddToTabOrder(AddSlider(page, "Warp Limits", 632, 20, 128, 10346, Range(0, 2000, 600, false),
                                  "Sets the size of a warp's area\rof influence."));
    page->AddToTabOrder(AddSlider(page, "Limit Smoothing", 788, 20, 128, 10347, Range(-100, 100, 0, false),
                                  "Smooths the transition between warped\rand unwarped geometry."));
}

void DravAnimControlPanel::BuildSegmentButtons() {
    // The menu gets no items here because the possible parents depend on the scene. This menu and
    // the three buttons lie in the segment column, not on a pose page, so they don't disappear
    // with a page and have to be shown and hidden separately.
    AddMenu(fullSetPage, 5, 140, 90, 10074, nullptr, nullptr, nullptr, 0, "Parenting Menu");
    AddButton(fullSetPage, GetAppString(317), 5, 160, 90, 10073,
              "Removes any custom tweaks that have\rbeen applied to objects in the 3D preview\rwindow.");
    // The pointer is stored since two limited pages have already used id 10076, and byId keeps the
    // first of them. The button at this place can be reached through resetPoseButton.
    resetPoseButton = AddButton(fullSetPage, GetAppString(319), 5, 179, 90, 10076,
                                "Remove tweaks and returns all Pose\rsettings to their default state.");
    AddButton(fullSetPage, GetAppString(320), 5, 198, 90, 10078,
              "Removes tweaks, sets the Pose to default\rstate, and returns objects to their Original\rStarting "
              "Positions.");
}

void DravAnimControlPanel::BuildObjectPosePage() {
    objectPosePage = AddPage(fullSetPage, 110, 0, 835, 251);
    DravAnimPane* page = objectPosePage;
    // Rows are x, y, width and height. All boxes are made before the first control, so that they
    // lie behind the controls placed over them. Moving a group of controls means moving its row
    // here as well.
    static constexpr int32_t kBoxes[][4] = {{4, 35, 128, 28},    {4, 67, 128, 57},   {4, 129, 128, 56},
                                            {4, 190, 128, 32},   {145, 35, 126, 187}, {283, 35, 98, 187},
                                            {390, 35, 195, 53},  {390, 96, 195, 126}};
    for (const auto& box : kBoxes)
        AddGroupBox(page, box[0], box[1], box[2], box[3]);
    AddTitleBar(page, 3, 582, GetAppString(345), kObjectPoseColor, "Puts objects into position.");
    presetMenus[0] = AddPresetMenu(page, 397, 9, 147, 10330, GetAppString(348), nullptr);
    AddCheckbox(page, GetAppString(349), 17, 40, 107, 17, 10190, false, false,
                "Moves all objects on the track to the\rcenter of the world");
    qvSliderSetup spread = Range(-200, 300, 0);
    page->AddToTabOrder(AddSlider(page, GetAppString(350), 6, 74, 125, 10191, spread,
                                  "Moves objects closer together\ror farther apart"));
    static constexpr const char* kXYZ[] = {"X", "Y", "Z"};
    // The ids follow the axis: 10192, 10193 and 10194 for X, Y and Z, at 14, 56 and 98. The second
    // row does the same from 10257. Code that works with axes can thus add an index to the first
    // id, which holds as long as the three stay consecutive.
    for (int32_t i = 0; i < 3; ++i) AddCheckbox(page, kXYZ[i], 14 + 42 * i, 104, 25, 14, 10192 + i, true, false, nullptr);
    page->AddToTabOrder(AddSlider(page, GetAppString(385), 6, 136, 125, 10256, NonLinear(Range(0, 300, 0), 50),
                                  "Moves objects away from their\rstarting position."));
    for (int32_t i = 0; i < 3; ++i) AddCheckbox(page, kXYZ[i], 14 + 42 * i, 166, 25, 14, 10257 + i, true, false, nullptr);
    AddMenu(page, 15, 199, 105, 10196, GetAppString(351), kShuffleItems, kShuffleValues, 6,
            "Exchanges object positions");

    static constexpr const char* kShapes[] = {"None",           "Horizontal Line", "Vertical Line",  "Depth Line",
                                              nullptr,          "Circle - Ring",   "Circle - Filled", "Square - Ring",
                                              "Square - Filled", nullptr,          "Cylinder Wrap",  nullptr,
                                              "Push Out",       "Spread On Ground", "Spread On Wall"};
    // The null names at indexes 4, 9 and 11 are separators, and the zeros here keep the later
    // values aligned with their names. The values are not in menu order: "Depth Line" at index 3
    // is 10235. They also come from the same series as control ids, with 10208 to 10210 taken by
    // the axis buttons built next, so new values must avoid those.
    static constexpr int32_t kShapeValues[] = {10205, 10206, 10207, 10235, 0,     10211, 10215, 10219,
                                               10223, 0,     10234, 0,     10230, 10231, 10232};
    AddMenu(page, 148, 51, 120, 10204, GetAppString(358), kShapes, kShapeValues, 15,
            "Spreads objects across a base shape.");
    for (int32_t i = 0; i < 3; ++i) AddCheckbox(page, kXYZ[i], 166 + 30 * i, 71, 25, 28, 10208 + i, false, true, nullptr);
    // The three sliders for the shape share string 359 as a first label and have no tool tip, as
    // they carry no meaning until a shape is chosen. They are disabled below for the same reason.
    qvSlider* size = AddSlider(page, GetAppString(359), 146, 101, 124, 10236, NonLinear(Range(100, 1000, 100), 190),
                               nullptr);
    qvSlider* param1 = AddSlider(page, GetAppString(359), 146, 144, 124, 10237, Range(0, 100, 50), nullptr);
    static constexpr const char* kBends[] = {"Horizontal Bend", "Vertical Bend"};
    static constexpr int32_t kBendValues[] = {10243, 10242};
    // The cylinder controls share the space of the lower two shape sliders: this menu covers 139
    // to 156, and slider 10237 begins at 144. Collecting them in cylinderControls lets the whole
    // set be exchanged for the sliders in one loop. They start hidden.
    cylinderControls.push_back(AddMenu(page, 151, 139, 114, 10239, nullptr, kBends, kBendValues, 2, "The Bend Direction"));
    static constexpr const char* kFaces[] = {"Top",  "Top Constrained",  "Bottom", "Bottom Constrained",
                                             "Front", "Front Constrained", "Back",   "Back Constrained",
                                             "Left", "Left Constrained", "Right",  "Right Constrained"};
    static constexpr int32_t kFaceValues[] = {10244, 10245, 10246, 10247, 10248, 10249,
                                              10250, 10251, 10252, 10253, 10254, 10255};
    qvMenu* face = AddMenu(page, 151, 80, 114, 10240, "Face Up", kFaces, kFaceValues, 12,
                           "Determines which face is pointing up before rotation.");
    // The second title call replaces the flags given by AddMenu. The menu lies over the axis
    // buttons and so starts hidden, but it is not part of cylinderControls: code that shows or
    // hides that group must treat this menu separately.
    face->SetTitle("Face Up", false, false);
    face->Hide();
    qvCheckbox* slide = AddCheckbox(page, "", 198, 174, 20, 17, 10241, false, false,
                                    "When using a Pose Action this option will\rmake the objects appear to slide "
                                    "along\rthe surface of the cylinder.");
    slide->Check();
    cylinderControls.push_back(slide);
    cylinderControls.push_back(AddCaption(page, 151, 191, 114, 17, GetAppString(383), 0, nullptr));
    cylinderControls.push_back(AddCaption(page, 151, 206, 114, 14, GetAppString(384), 0, nullptr));
    for (qvWindow* control : cylinderControls) control->Hide();
    qvSliderSetup p2 = Range(1, 10, 1);
    p2.rangeDrag = true;
    qvSlider* param2 = AddSlider(page, GetAppString(359), 146, 189, 124, 10238, p2, nullptr);
    // One loop fixes both the tab order, from top to bottom, and the disabled start of the three
    // sliders. A disabled slider still has its place in the order, so nothing needs to be inserted
    // when it is enabled later.
    for (qvSlider* slider : {size, param1, param2}) {
        page->AddToTabOrder(slider);
        slider->Disable();
    }

    auto global = std::make_unique<DravScaleControl>(GetAppString(387), Box(289, 41, 86, 77), page, 10262, 100.0,
                                                     100.0, 100.0, true);
    global->SetToolTip("Scales all objects on the track as though\rthey were one big group.", false);
    page->AddToTabOrder(Own(std::move(global), 10262));
    // A group box with a height of 1 serves as a thin line between the two scale controls, which
    // end at 118 and begin at 130.
    AddGroupBox(page, 288, 124, 87, 1);
    auto local = std::make_unique<DravScaleControl>(GetAppString(386), Box(289, 130, 86, 77), page, 10261, 100.0,
                                                    100.0, 100.0, true);
    local->SetToolTip("Scales each object individually around its\rown center.", false);
    page->AddToTabOrder(Own(std::move(local), 10261));

    AddCaption(page, 400, 40, 35, 17, GetAppString(392), 0, nullptr);
    AddCheckbox(page, GetAppString(388), 439, 38, 40, 17, 10263, true, false, "Reveals the XYZ value fields.");
    static constexpr const char* kMoveTips[] = {"Moves objects along the X-axis.", "Moves objects along the Y-axis.",
                                                "Moves objects along the Z-axis."};
    // Each axis gets a caption, a field and a spin button, 63 apart: the Y field covers 457 to 501
    // and its spin button starts at 501. All nine windows go into moveNumberEntries so they can be
    // shown together, while moveFields holds just the three fields in X, Y, Z order for reading
    // and writing values.
    for (int32_t i = 0; i < 3; ++i) {
        moveNumberEntries.push_back(AddCaption(page, 415 + 63 * i, 54, 8, 12, GetAppString(389 + i), 0, nullptr));
        auto field = std::make_unique<qvEditField>(Box(394 + 63 * i, 67, 44, 17), page, 10264 + i);
        field->SetToolTip(kMoveTips[i], false);
        field->SetText("0");
        qvEditField* raw = Own(std::move(field), 10264 + i);
        page->AddToTabOrder(raw);
        moveFields.push_back(raw);
        moveNumberEntries.push_back(raw);
        auto spin = std::make_unique<qvScrollButton>(Box(438 + 63 * i, 67, 14, 17), page, 10264 + i, raw, 1.0, -1.0, 10.0, -10.0);
        // The spin button is built with the same id as its field but owned with 0, so that byId
        // leads to the field. It also works on the field through the raw pointer; releasing
        // windows in reverse order removes the button before that field.
        moveNumberEntries.push_back(Own(std::move(spin), 0));
    }
    // The number fields and the pair of distance slider and direction control below take the same
    // area of the page: the fields lie at 67 to 84, the slider at 55 to 83. The fields start
    // hidden, and check box 10263 is there to reveal them.
    for (qvWindow* entry : moveNumberEntries) entry->Hide();
    page->AddToTabOrder(AddSlider(page, "", 391, 55, 141, 10267, Range(0, 2000, 0),
                                  "Sets how far objects will be moved away\rfrom their starting positions."));
    auto direction = std::make_unique<DravDirectionControl>("", Box(533, 39, 45, 45), page, 10269, 0.0, 0.0, true);
    direction->SetToolTip("Direction pointer.", false);
    Own(std::move(direction), 10269);
    auto common = std::make_unique<DravRotationControl>(GetAppString(393), Box(398, 103, 94, 115), page, 10275, 0.0,
                                                        0.0, 0.0, 45, true);
    common->SetToolTip("Rotates all objects on the track as though\rthey were one big group.", false);
    page->AddToTabOrder(Own(std::move(common), 10275));
    auto localRotation = std::make_unique<DravRotationControl>(GetAppString(394), Box(490, 103, 94, 115), page, 10276,
                                                               0.0, 0.0, 0.0, 45, true);
    localRotation->SetToolTip("Rotates each object individually around its\rown center.", false);
    page->AddToTabOrder(Own(std::move(localRotation), 10276));
    AddDivider(page, 591, true);

    // The help text is attached here because a title bar has no id, so a row in the help table
    // could not refer to it.
    AddTitleBar(page, 604, 229, GetAppString(396), kObjectPoseColor,
                "Pose actions are little motions you can\rgive objects to \"keep them alive\" while\rbasically sitting "
                "at a pose.")
        ->SetHelpText("An action lasts for the length of the pose.", false);
    presetMenus[1] = AddPresetMenu(page, 704, 9, 125, 10331, GetAppString(395), "Presets for individual Pose Actions");
    BuildPoseActionPages();
}

// Builds the same set of controls for poses and paths, with ids, places and texts taken from the
// layout. The controls are children of the sub-page but join the tab order of the surrounding full
// page, so the Tab key can go on from that page's other controls. The returned box lies behind the
// knob, and the caller keeps it so that it can be hidden along with the knob.
qvWindow* DravAnimControlPanel::AddMotionActionControls(qvWindow* page, qvTabbedWindow* tabOwner,
                                                        const MotionActionLayout& layout) {
    // The layout supplies the first timing value and the second starts at 100. A pose passes 100,
    // so its two values start together; a path passes 0, so its values start at the two ends of
    // the range.
    qvSliderSetup timing = TwoValues(0, 100, layout.timingValue, 100);
    timing.rangeDrag = true;
    const int32_t x = layout.x;
    tabOwner->AddToTabOrder(AddSlider(page, GetAppString(315), x, 64, 154, layout.timing, timing, layout.toolTips[0]));
    AddGroupBox(page, x + 10, layout.boxY, 136, 50);
    // Must directly follow AddGroupBox, which returns nothing. After the knob is added, the last
    // entry would be the knob instead of its box.
    qvWindow* box = owned.back().get();
    auto knob = std::make_unique<DravDirectionKnobControl>(GetAppString(414), Box(x + 11, layout.knobY, 134, 40), page,
                                                           layout.knob, 0.0, 360.0, false, true, false);
    knob->SetToolTip(layout.toolTips[1], false);
    knob->Disable();
    tabOwner->AddToTabOrder(Own(std::move(knob), layout.knob));
    const qvSliderSetup offsets = Crossing(Range(-500, 500, 0), 0);
    // Three sliders are stacked 28 apart: for the pose layout at 108, 136 and 164, ending at 192,
    // exactly the height of the sub-page. The first two overlap the knob's box at 102 to 152, so
    // they start hidden and the knob takes their place. Mind the tips: index 4 is for X and index
    // 3 for Y, since the layout names offsetY first.
    qvSlider* offsetX = AddSlider(page, "Offset X", x, layout.slidersY, 154, layout.offsetX, offsets, layout.toolTips[4]);
    qvSlider* offsetY =
        AddSlider(page, "Offset Y", x, layout.slidersY + 28, 154, layout.offsetY, offsets, layout.toolTips[3]);
    qvSlider* amount = AddSlider(page, GetAppString(487), x, layout.slidersY + 56, 154, layout.amount,
                                 Crossing(Range(0, 100, 0), 0), layout.toolTips[2]);
    for (qvSlider* slider : {offsetX, offsetY, amount}) tabOwner->AddToTabOrder(slider);
    offsetX->Hide();
    offsetY->Hide();
    amount->Disable();
    // Lies in exactly the same rectangle as the amount slider, so the two cannot be used at once.
    // The slider is the one visible at the start, though disabled, and this box is hidden.
    AddCheckbox(page, "Use Common Center", x, layout.slidersY + 56, 154, 28, layout.commonCenter, false, false,
                layout.toolTips[5])
        ->Hide();
    return box;
}

// The visibility menu's items follow its own id: Visible, Invisible, Fade On, Fade Off.
void DravAnimControlPanel::AddVisibilityControls(qvWindow* page, qvTabbedWindow* tabOwner, int32_t menuId,
                                                 int32_t timingId, int32_t x, const char* timingTip) {
    static constexpr const char* kVisibility[] = {"Visible", "Invisible", "Fade On", "Fade Off"};
    // Computed from the menu's id, so the four ids after it must stay free. Menu 10304 yields
    // 10305 to 10308, and its timing slider follows with 10309; menu 10184 yields 10185 to 10188
    // before timing 10189. The menu starts at the first value, Visible.
    const int32_t values[] = {menuId + 1, menuId + 2, menuId + 3, menuId + 4};
    AddMenu(page, x + 10, 35, 138, menuId, nullptr, kVisibility, values, 4, "Choose what this visibility action will do.")
        ->SelectValue(menuId + 1);
    tabOwner->AddToTabOrder(AddSlider(page, GetAppString(315), x, 64, 154, timingId, TwoValues(0, 100, 0, 100), timingTip));
}

void DravAnimControlPanel::BuildPoseActionPages() {
    static constexpr const char* kTabTips[] = {"Displays actions that cause objects to\rmove during the pose.",
                                               "Displays actions that make objects\rvisible or invisible.",
                                               "Displays actions for fragmenting objects."};
    static constexpr int32_t kTabPictures[][2] = {{1182, 1183}, {1184, 1185}, {20833, 20834}};
    // Holds the addresses of the page members, not their values, so that the loop can assign each
    // member as it creates the page. At this moment the members themselves are still null.
    DravAnimPane** pages[] = {&poseMotionActionPage, &poseVisibilityActionPage, &poseFragmentationPage};
    static constexpr int32_t kTabIds[][3] = {{10278, 10279, 10280}, {10301, 10302, 10303}, {10310, 10311, 10312}};
    // The three sub-pages cover the same rectangle, and each one brings its own complete row of
    // tabs. On page p the tab p is pressed from the start, so a page displays the right tab
    // whenever it is shown and no tab state has to be carried over. Page 1, for example, has tabs
    // 10301 to 10303 with 10302 pressed.
    for (int32_t p = 0; p < 3; ++p) {
        *pages[p] = AddPage(objectPosePage, 604, 31, 229, 192);
        for (int32_t t = 0; t < 3; ++t) {
            auto tab = std::make_unique<qvPictureButton>(Box(24 * t, 0, 24, 24), *pages[p], kTabIds[p][t]);
            ArrowPictures(*tab, kTabPictures[t][0], kTabPictures[t][1]);
            tab->SetToolTip(kTabTips[t], false);
            if (t == p) tab->Press();
            Own(std::move(tab), kTabIds[p][t]);
        }
    }
    DravAnimPane* page = poseMotionActionPage;
    static constexpr const char* kActions[] = {"Hold Still", "Title Roll Up", "Title Roll Down", "Title Crawl Right",
                                               "Title Crawl Left", "Pitch X", "Spin Y", "Roll Z", "Free Tumble",
                                               "Offset", "Free Offset", "Free Offset w/ Tumble", "Free Arches"};
    // The values run from 10282 to 10294 without a gap, directly after the menu's own id 10281.
    // The next id, 10295, is the timing slider, so a further action would need a value from
    // elsewhere, as the path actions show.
    static constexpr int32_t kActionValues[] = {10282, 10283, 10284, 10285, 10286, 10287, 10288,
                                                10289, 10290, 10291, 10292, 10293, 10294};
    AddMenu(page, 55, 35, 138, 10281, GetAppString(397), kActions, kActionValues, 13, "Choose the type of action.");
    // Positional: six ids in the order timing, knob, amount, offset Y, offset X, common centre,
    // then x and the three vertical places, then the first timing value. The tips follow the order
    // of the ids. Exchanging two numbers would still compile but would give a control another
    // one's commands.
    static constexpr MotionActionLayout kPoseLayout = {
        10295, 10296, 10297, 10298, 10299, 10300, 45, 102, 107, 108, 100,
        {"Sets how far through the pose the action\rwill start and finish.",
         "Sets the amount of rotation in degrees\rfor the selected action.",
         "Sets the distance that the objects will\rmove per second.",
         "Sets the Y distance that objects will be\rmoved away from the pose.",
         "Sets the X distance that objects will be\rmoved away from the pose.",
         "Sets the rotation pivot at the center of\rall the objects on the track."}};
    poseKnobBox = AddMotionActionControls(page, objectPosePage, kPoseLayout);

    AddVisibilityControls(poseVisibilityActionPage, objectPosePage, 10304, 10309, 45,
                          "Sets how far through the pose the fade\rwill start and finish.");

    page = poseFragmentationPage;
    presetMenus[4] = AddPresetMenu(page, 55, 35, 138, 10313, "Fragmentation Presets",
                                   "Presets for different fragmentation styles.");
    Own(std::make_unique<qvCheckbox>(Box(35, 54, 20, 20), page, "", 10314, true), 10314)
        ->SetToolTip("Turn fragmentation on or off.", false);
    AddButton(page, "Options...", 55, 57, 138, 10315, "Set fragmentation parameters.");
    AddGroupBox(page, 32, 80, 184, 74);
    auto slices = std::make_unique<qvCapEd>(page, 10316, "Increase Slices", false, 113, 88, 75, 0.0, 1.0, 5.0, 34, true);
    slices->SetToolTip("Increase the slice count for the Fractures\rin the current fragmentation.", false);
    page->AddToTabOrder(slices->GetField());
    // Gathers the controls for the details of a fragmentation: slice count, centre offsets, dock
    // number and their captions. The preset menu, the on/off check box and the Options button are
    // left out, since they must remain usable while fragmentation is off.
    fragmentationControls.push_back(Own(std::move(slices), 0));
    // A qvCapEd combines a caption and a field, so it is owned without an id and its inner field
    // is registered in its place. A lookup of 10316 then gives an edit field that can be read. The
    // cast is needed because the list stores plain windows; the entry just added is known to be a
    // qvCapEd.
    byId.emplace(10316, static_cast<qvCapEd*>(fragmentationControls.back())->GetField());
    fragmentationControls.push_back(AddCaption(page, 38, 111, 75, 17, "Center Offset", 0, nullptr));
    for (int32_t i = 0; i < 3; ++i) {
        auto offset = std::make_unique<qvCapEd>(page, 10317 + i, i == 0 ? "X" : i == 1 ? "Y" : "Z", false, 46 + 60 * i,
                                                128, 8, 0.0, 1.0, 10.0, 30, true);
        offset->SetToolTip("Adjust the center of fragmentation\rfor the current fragmentation.", false);
        page->AddToTabOrder(offset->GetField());
        // Registration has to come before Own here, because moving the pointer into Own leaves
        // offset empty and GetField could no longer be called through it.
        byId.emplace(10317 + i, offset->GetField());
        fragmentationControls.push_back(Own(std::move(offset), 0));
    }
    fragmentationControls.push_back(AddCaption(page, 34, 160, 115, 17, "Inner Surface Dock #", 0, nullptr));
    static constexpr const char* kDocks[] = {"1", "2", "3", "4", "5", "6"};
    static constexpr int32_t kDockValues[] = {1, 2, 3, 4, 5, 6};
    auto dock = std::make_unique<qvMenu>(Box(149, 159, 45, 17), page, 10320);
    for (int32_t i = 0; i < 6; ++i) dock->AddItem(kDocks[i], kDockValues[i]);
    dock->SetToolTip("Set the material dock number used for\rthe inner surfaces created during fragmentation.", false);
    fragmentationControls.push_back(Own(std::move(dock), 10320));
    // Leaves the motion page as the one visible sub-page, which agrees with the tab pressed on it.
    poseVisibilityActionPage->Hide();
    poseFragmentationPage->Hide();
}

void DravAnimControlPanel::BuildCameraAndWarpPosePages() {
    // The camera page has no inputs, but it has the same title bars and dividers as the object
    // page, including an empty bar on the right, so the frame of the panel stays the same when the
    // selection moves between tracks.
    cameraPosePage = AddPage(fullSetPage, 110, 0, 835, 240);
    AddTitleBar(cameraPosePage, 3, 582, GetAppString(346), kCameraPoseColor, nullptr);
    AddCaption(cameraPosePage, 3, 45, 582, 26, GetAppString(347), 2, nullptr);
    AddDivider(cameraPosePage, 591, true);
    AddTitleBar(cameraPosePage, 604, 229, "", kCameraPoseColor, nullptr);

    warpPosePage = AddPage(fullSetPage, 110, 0, 835, 240);
    DravAnimPane* page = warpPosePage;
    // The four boxes are 46 apart and 39 high, and the four menus follow at the same distance from
    // 46 on. A menu is 17 high and starts 11 below its box's top, which leaves 11 below it as
    // well: 11 + 17 + 11 = 39.
    for (int32_t k = 0; k < 4; ++k) AddGroupBox(page, 4, 35 + 46 * k, 138, 39);
    AddGroupBox(page, 147, 35, 138, 177);
    AddGroupBox(page, 290, 35, 192, 57);
    AddGroupBox(page, 290, 96, 192, 116);
    AddTitleBar(page, 3, 481, "     Warp Controls", kWarpColor, "These controls let you set up\rthe look of the warp.")
        ->SetHelpText("ATTENTION:\rNone of the menu choices in the\rwarp controls can be animated.\rChanging a menu "
                      "choice for any\rsegment will change that menu\ritem for the entire track.\r\rTo create "
                      "Multi-Warp effects,\radd multiple Warp Tracks to the\rsame Object Track, then set each\rwarp "
                      "track to use a different\rwarp style.",
                      false);
    // The four menus have the ids 10348 to 10351. As the help text above says, their choices apply
    // to the whole track and can't be animated, in contrast to the sliders of this page, which
    // makes them a different kind of edit.
    AddMenu(page, 10, 46, 126, 10348, nullptr, kWarpItems, kWarpValues, 16, "Choose the type of warp.");
    AddMenu(page, 10, 92, 126, 10349, nullptr, kAxisItems, kAxisValues, 3,
            "Set the axis around which the warp will\rhappen.");
    static constexpr const char* kPlaces[] = {"Warp Locally", "Warp Globally"};
    static constexpr int32_t kPlaceValues[] = {1, 2};
    AddMenu(page, 10, 138, 126, 10350, nullptr, kPlaces, kPlaceValues, 2, "Warps the geometry in local or global space.");
    static constexpr const char* kWhat[] = {"Warp Geometry", "Warp Position", "Warp Pos+Rot", "Warp Pos+Rot+Scale"};
    static constexpr int32_t kWhatValues[] = {1, 2, 3, 4};
    AddMenu(page, 10, 184, 126, 10351, nullptr, kWhat, kWhatValues, 4, "Choose how a warp will affect the objects.");
    page->AddToTabOrder(AddSlider(page, "Warp Amount", 150, 54, 128, 10352, Decimals(Range(-100, 100, 25), 1),
                                  "Sets how much a warp affects the\robjects."));
    page->AddToTabOrder(AddSlider(page, "Warp Limits", 150, 112, 128, 10353, Range(0, 2000, 600),
                                  "Sets the size of a warp's area\rof influence."));
    page->AddToTabOrder(AddSlider(page, "Limit Smoothing", 150, 170, 128, 10354, Range(-100, 100, 0),
                                  "Smooths the transition between warped\rand unwarped geometry."));
    AddCaption(page, 297, 38, 180, 12, "Warp Center Offset", 0, nullptr);
    // Three caption-and-field pairs at 295, 357 and 419. The inner field is what gets registered,
    // under 10355 to 10357, and this is done while offset still holds the object. The pair itself
    // is owned without an id.
    for (int32_t i = 0; i < 3; ++i) {
        auto offset = std::make_unique<qvCapEd>(page, 10355 + i, i == 0 ? "X" : i == 1 ? "Y" : "Z", true, 295 + 62 * i,
                                                68, 58, 0.0, 10.0, 100.0, 44, true);
        offset->SetToolTip("Sets where the center of a warp is located.", false);
        page->AddToTabOrder(offset->GetField());
        byId.emplace(10355 + i, offset->GetField());
        Own(std::move(offset), 0);
    }
    page->AddToTabOrder(AddSlider(page, "Warp Direction", 319, 113, 128, 10358, Decimals(Range(-360, 360, 0), 1),
                                  "Rotates the warp's axis so it's pointing in\ra different direction."));
    page->AddToTabOrder(AddSlider(page, "Warp Rotation", 319, 167, 128, 10359, Decimals(Range(-360, 360, 0), 1),
                                  "Rotates the warp's axis in a different way\rthan the Warp Direction control."));
    AddDivider(page, 490, true);
    AddTitleBar(page, 503, 155, "Wave Controls", kWarpColor,
                "These controls are for both the\rlinear and radial wave types.");
    page->AddToTabOrder(AddSlider(page, "Warp Length", 512, 47, 128, 10360, Decimals(Range(1, 500, 100), 1),
                                  "Sets the distance between wave peaks."));
    page->AddToTabOrder(AddSlider(page, "Propagation", 512, 80, 128, 10361, Range(-1000, 1000, 0),
                                  "Moves the wave in the direction\rof the yellow line."));
    AddCheckbox(page, "Use Ripple Controls", 522, 120, 128, 17, 10362, true, false, "Makes the wave die out.");
    // The starting values of 5 waves and 3 fading ones agree with the rule in the second tip that
    // the fade count must be lower. The ranges don't express that rule, since both sliders run
    // from 0 to 10.
    page->AddToTabOrder(
        AddSlider(page, "Num Waves", 512, 145, 128, 10363, Range(0, 10, 5), "Sets the total number of\rwaves in the ripple."));
    page->AddToTabOrder(AddSlider(page, "Fade Waves", 512, 178, 128, 10364, Range(0, 10, 3),
                                  "Sets how many waves it takes\rfor the ripple to die out.\r\rThis number must be "
                                  "lower\rthan the Num Waves value."));
    AddDivider(page, 664, true);
    AddTitleBar(page, 677, 156, "Spherify Clipping", kWarpColor,
                "Spherify Clipping lets you create\rarcs and sections of spheres.");
    page->AddToTabOrder(AddSlider(page, "Clip Width", 686, 47, 128, 10365, Decimals(Range(1, 2000, 800), 1),
                                  "Creates only part of a sphere."));
    page->AddToTabOrder(
        AddSlider(page, "Clip Height", 686, 80, 128, 10366, Range(1, 2000, 600), "Creates only part of a sphere."));
}

// Shared by the full menu 10109 and the limited menu 10110. Of the 15 entries 13 are real orders;
// the null names at indexes 3 and 6 divide the menu into groups.
static constexpr const char* kCascadeOrders[] = {
    "Birth Order", "Reverse Birth", "Random",        nullptr,         "Selection Order", "Reverse Selection", nullptr,
    "Top to Bottom", "Bottom to Top", "Left to Right", "Right to Left", "Front to Back", "Back to Front", "Inside Out",
    "Outside In"};
// The numbers continue across the separators: 10113 at index 2, 0 at index 3, 10114 at index 4.
// When an order is added, the zeros must move together with the null names, and the count of 15 in
// both AddMenu calls has to follow.
static constexpr int32_t kCascadeValues[] = {10111, 10112, 10113, 0,     10114, 10115, 0,    10116,
                                             10117, 10118, 10119, 10120, 10121, 10122, 10123};

// The limited copies have separate ids from the full controls, apart from the reset button 10077.
// No divider is drawn to the right of 632, because the controls placed there come in two
// alternative sets that divide the space differently.
void DravAnimControlPanel::BuildLimitedTransitionPage() {
    limitedTransitionPage = AddPage(this, 0, 16, kPageWidth, 55);
    DravAnimPane* page = limitedTransitionPage;
    for (int32_t x : {150, 311, 632}) AddCellDivider(page, x);
    AddButton(page, GetAppString(318), 33, 20, 88, 10077, "Sets all transition controls back\rto default values.");
    AddSlider(page, GetAppString(461), 158, 20, 143, 10149, TwoValues(0, 100, 0, 100, false),
              "Sets the start ease and end ease for the\rselected transition.");
    // The nested helpers add up: a range of 0 to 100 starting at 100 without entry field, one
    // decimal, and a middle value of 20 instead of 50. The full slider 10141 differs in having its
    // field.
    AddSlider(page, GetAppString(457), 320, 20, 143, 10144, NonLinear(Decimals(Range(0, 100, 100, false), 1), 20),
              "Sets the amount of time delay between\reach object on the track.");
    AddMenu(page, 486, 20, 128, 10110, "Cascade Order", kCascadeOrders, kCascadeValues, 15,
            "Cascade is a sequenced animation where\reach object moves at a different time.");
    AddSlider(page, GetAppString(466), 650, 20, 139, 10132, Crossing(Range(0, 100, 0, false), 100),
              "Sets how much arch a path is given.");
    Own(std::make_unique<DravDirectionKnobControl>(GetAppString(468), Box(810, 10, 128, 40), page, 10135, 0.0, 360.0,
                                                   false, false, false),
        10135)
        ->SetToolTip("Controls whether a path arches up, down\ror to the side.", false);
    // The two smoothing sliders take the places of the arch slider and its knob: 10126 has the
    // same rectangle as 10132, and 10129 at 805 overlaps the knob at 810. All four exist from the
    // start, and just one pair can sensibly be shown, depending on how the path is shaped.
    AddSlider(page, GetAppString(464), 650, 20, 139, 10126, Crossing(Range(0, 100, 100, false), 100),
              "Adds smoothing to the beginning of the\rtransition segment.");
    AddSlider(page, GetAppString(465), 805, 20, 139, 10129, Crossing(Range(0, 100, 100, false), 100),
              "Adds smoothing to the end of the\rtransition segment.");
}

void DravAnimControlPanel::BuildObjectTransitionPage() {
    objectTransitionPage = AddPage(fullSetPage, 110, 0, 835, 240);
    // The menu and the button are children of fullSetPage, not of the transition page, because
    // they belong to the segment column. They overlap the pose buttons there, 156 and 176 against
    // 160 and 179, so the two sets have to be switched explicitly whenever the kind of segment
    // changes.
    AddMenu(fullSetPage, 6, 156, 88, 10075, nullptr, nullptr, nullptr, 0, "Parenting Menu");
    AddButton(fullSetPage, GetAppString(318), 6, 176, 88, 10077, "Sets all transition controls back\rto default values.");
    DravAnimPane* page = objectTransitionPage;
    AddGroupBox(page, 287, 41, 142, 69);
    // Read straight after each AddGroupBox, which returns nothing. The two boxes frame the arch
    // controls, and keeping them in pathGroupBoxes allows them to be hidden together with those
    // controls.
    pathGroupBoxes.push_back(owned.back().get());
    AddGroupBox(page, 443, 41, 142, 69);
    pathGroupBoxes.push_back(owned.back().get());
    AddTitleBar(page, 3, 269, GetAppString(420), kTransitionColor,
                "These settings control when objects\rstart moving within their transition.");
    presetMenus[2] = AddPresetMenu(page, 129, 9, 130, 10332, GetAppString(443), "Presets for transitions.");
    AddCheckbox(page, GetAppString(444), 4, 43, 127, 17, 10107, false, false,
                "Reduces object rotations to the minimum\rneeded to move to the next pose.")
        ->Check();
    page->AddToTabOrder(AddSlider(page, "Blending Range", 132, 43, 143, 10108, Range(0, 50, 0),
                                  "Sets how far, as a percentage into the Transition,\rthat we blend object "
                                  "orientations."));
    AddMenu(page, 4, 65, 130, 10109, GetAppString(445), kCascadeOrders, kCascadeValues, 15,
            "Cascade is a sequenced animation where\reach object moves at a different time.");
    // The column's left controls start at the page's edge: a control left of it would lose its
    // label's first letters and the thumb at its minimum.
    page->AddToTabOrder(AddSlider(page, GetAppString(457), 0, 87, 135, 10141,
                                  NonLinear(Decimals(Range(0, 100, 100), 1), 20),
                                  "Sets the amount of time delay between\reach object on the track."));
    // The small check box and the slider share one row: 14 for the box and 121 for the slider make
    // 135, the width of the sliders above and below. The box starts checked, so fragments use
    // their own cascade value; unchecked, they follow the Cascade slider.
    AddCheckbox(page, "", 0, 120, 14, 14, 10142, false, false, "Use separate timing for fragments.")->Check();
    page->AddToTabOrder(AddSlider(page, "Frag Cascade", 14, 120, 121, 10143,
                                  NonLinear(Decimals(Range(0, 100, 100), 1), 20),
                                  "Sets the amount of time delay between\reach fragment for an object on the track."));
    page->AddToTabOrder(AddSlider(page, GetAppString(461), 0, 153, 135, 10148, TwoValues(0, 100, 0, 100),
                                  "Sets the start ease and end ease for the\rselected transition."));
    page->AddToTabOrder(
        AddSlider(page, GetAppString(462), 0, 186, 135, 10151, Range(-100, 100, 0), "Sets how extreme the ease is."));
    page->AddToTabOrder(
        AddSlider(page, GetAppString(458), 132, 106, 141, 10145, Range(0, 100, 0), "Adds random timing irregularities."));
    page->AddToTabOrder(
        AddSlider(page, GetAppString(459), 132, 146, 141, 10146, Range(0, 100, 0), "Adds random timing irregularities."));
    page->AddToTabOrder(AddSlider(page, GetAppString(460), 132, 186, 141, 10147, Range(0, 25, 0),
                                  "Makes objects cascade in little groups."));
    // A single bar here, not a double one, as it separates two groups of the same page and the
    // title bar on its right starts at 286.
    AddDivider(page, 278, false);
    AddTitleBar(page, 286, 299, GetAppString(456), kTransitionColor,
                "These settings control the curve and\rdirection of the motion paths.");
    // The check box sits on the title bar, so it comes after it.
    AddCheckbox(page, GetAppString(463), 450, 10, 110, 17, 10124, true, false,
                "When this is on, the shape of the path is\rcreated based on an object's position at\reach pose.");
    // These two smoothing sliders occupy the same rectangles as the belly slider 10133 and the
    // twist slider 10140 added further on. They are not put into pathControls, so that list can be
    // shown while these are hidden, and the other way round.
    page->AddToTabOrder(AddSlider(page, GetAppString(464), 287, 114, 143, 10125, Range(0, 100, 100),
                                  "Adds smoothing to the beginning of the\rtransition segment."));
    page->AddToTabOrder(AddSlider(page, GetAppString(465), 443, 114, 143, 10128, Range(0, 100, 100),
                                  "Adds smoothing to the end of the\rtransition segment."));
    // The values start at 0 and 100 but are independent, with the second one meant for the Spread
    // Styles. rangeDrag is set by hand because none of the setup helpers covers it.
    qvSliderSetup arch = Crossing(Range(0, 100, 0), 100);
    arch.rangeDrag = true;
    // From here on, pathControls collects the ten controls that describe an arched path: eight
    // sliders and knobs and the two style menus. A new arch control belongs in this list, or it
    // will stay behind when the others are hidden.
    pathControls.push_back(AddSlider(page, GetAppString(466), 288, 49, 139, 10131, arch, "Sets how much arch a path is given."));
    static constexpr const char* kStyles[] = {"Same For All", "Even Spread", "Reverse Spread", "Two Point Spread",
                                              "Three Point Spread", "Random Spread"};
    static constexpr int32_t kStyleValues[] = {1, 2, 3, 4, 5, 6};
    pathControls.push_back(AddMenu(page, 294, 85, 128, 10321, GetAppString(498), kStyles, kStyleValues, 6,
                                   "Choose how the arches are applied to\reach object on the track."));
    pathControls.push_back(AddSlider(page, GetAppString(467), 287, 114, 143, 10133, Range(-100, 100, 0),
                                     "Moves the \"belly\" of the arch."));
    pathControls.push_back(AddSlider(page, GetAppString(469), 287, 146, 143, 10136, Range(0, 360, 0),
                                     "Makes the path bend in the opposite\rdirection at the beginning of the transition."));
    pathControls.push_back(AddSlider(page, GetAppString(471), 287, 178, 143, 10138, Range(0, 200, 0),
                                     "Removes the curve at the beginning of\rthe path."));
    auto knob = std::make_unique<DravDirectionKnobControl>(GetAppString(468), Box(450, 43, 128, 40), page, 10134, 0.0,
                                                           360.0, false, true, false);
    knob->SetToolTip("Controls whether a path arches up, down\ror to the side.", false);
    pathControls.push_back(Own(std::move(knob), 10134));
    pathControls.push_back(AddMenu(page, 450, 85, 128, 10322, GetAppString(499), kStyles, kStyleValues, 6,
                                   "Choose how the direction angles are\rapplied to each object on the track."));
    pathControls.push_back(
        AddSlider(page, GetAppString(473), 443, 114, 143, 10140, Range(0, 360, 0), "Turns a path into a corkscrew."));
    pathControls.push_back(AddSlider(page, GetAppString(470), 443, 146, 143, 10137, Range(0, 360, 0),
                                     "Makes the path bend in the opposite\rdirection at the end of the transition."));
    pathControls.push_back(
        AddSlider(page, GetAppString(472), 443, 178, 143, 10139, Range(0, 200, 0), "Removes the curve at the end of the path."));
    // The tab order is set afterwards so that it goes down the left column and then down the right
    // one; the two style menus are left out. Control finds the windows by id, so all eight must be
    // registered by now. The static_cast is not checked at run time, so an id listed here must
    // belong to a class derived from qvControl.
    for (int32_t id : {10131, 10133, 10136, 10138, 10134, 10140, 10137, 10139})
        page->AddToTabOrder(static_cast<qvControl*>(Control(id)));
    AddDivider(page, 591, true);
    AddTitleBar(page, 604, 229, GetAppString(475), kTransitionColor,
                "Path Actions are motions that objects \rmake while they are moving along their\rpaths.");
    presetMenus[3] = AddPresetMenu(page, 706, 9, 123, 10333, GetAppString(474), "Presets for path actions.");
    BuildPathActionPages();
}

void DravAnimControlPanel::BuildPathActionPages() {
    static constexpr const char* kTabTips[] = {
        "Motion Actions add secondary motion\rwhile objects are moving along their\rpaths.",
        "Displays actions that make objects\rvisible or invisible."};
    static constexpr int32_t kTabPictures[][2] = {{1188, 1189}, {1190, 1191}};
    static constexpr int32_t kTabIds[][2] = {{10153, 10154}, {10182, 10183}};
    DravAnimPane** pages[] = {&pathMotionActionPage, &pathVisibilityActionPage};
    // Follows the same scheme as the pose action pages with two sub-pages: both lie in one
    // rectangle, each has its own pair of tabs, and the tab of the page itself is pressed. Hence
    // the visibility page has 10182 and 10183, with 10183 pressed.
    for (int32_t p = 0; p < 2; ++p) {
        *pages[p] = AddPage(objectTransitionPage, 604, 31, 229, 192);
        for (int32_t t = 0; t < 2; ++t) {
            auto tab = std::make_unique<qvPictureButton>(Box(24 * t, 0, 24, 24), *pages[p], kTabIds[p][t]);
            ArrowPictures(*tab, kTabPictures[t][0], kTabPictures[t][1]);
            tab->SetToolTip(kTabTips[t], false);
            if (t == p) tab->Press();
            Own(std::move(tab), kTabIds[p][t]);
        }
    }
    DravAnimPane* page = pathMotionActionPage;
    static constexpr const char* kActions[] = {"None",      "Pitch X",     "Spin Y",   "Roll Z",
                                               "Free Tumble", "Follow 2D", "Follow 3D", "Follow 3D w/ Roll Z",
                                               "Face Camera", "Offset",    "Free Offset", "Free Offset w/ Tumble"};
    // The values jump from 10164 to 10178 because the numbers between them are in use: 10165 to
    // 10170 by the motion controls, 10171 by the face menu and 10172 to 10177 by its items. Code
    // that tests for an action can't use a single range from 10156 to 10180.
    static constexpr int32_t kActionValues[] = {10156, 10157, 10158, 10159, 10160, 10161,
                                                10162, 10163, 10164, 10178, 10179, 10180};
    AddMenu(page, 60, 10, 138, 10155, GetAppString(476), kActions, kActionValues, 12,
            "Choose the motion you'd like to create.");
    static constexpr const char* kFaces[] = {"Front", "Back", "Top", "Bottom", "Left", "Right"};
    static constexpr int32_t kFaceValues[] = {10172, 10173, 10174, 10175, 10176, 10177};
    qvMenu* face = AddMenu(page, 92, 35, 64, 10171, GetAppString(491), kFaces, kFaceValues, 6,
                           "Choose which side of an object faces the\rpath direction.");
    // Replaces the title flags set by AddMenu and then disables the menu. Choosing the side that
    // faces the path makes sense for actions that follow it, and the action menu starts without
    // such a choice.
    face->SetTitle(GetAppString(491), false, false);
    face->Disable();
    // Same order of fields as the pose layout, but the third slider has another purpose: by its
    // tip it makes objects lean into curves, whereas for a pose it sets a distance per second. The
    // sliders start at 98 here, so they lie at 98, 126 and 154 and end at 182, within the 192 of
    // the page.
    static constexpr MotionActionLayout kPathLayout = {
        10165, 10166, 10167, 10168, 10169, 10170, 50, 99, 104, 98, 0,
        {"Sets how far through the transition the\rpath action will start and finish.",
         "Sets the maximum amount of rotation\rused by the action.",
         "Makes objects lean into the curves of the\rpath they are on.",
         "Sets the Y distance that objects will be\rmoved off of their path.",
         "Sets the X distance that objects will be\rmoved off of their path.",
         "Uses the center of all objects on the track\ras the pivot point for rotations."}};
    pathKnobBox = AddMotionActionControls(page, objectTransitionPage, kPathLayout);

    AddVisibilityControls(pathVisibilityActionPage, objectTransitionPage, 10184, 10189, 50,
                          "Sets how far through the transition the fade\rwill start and finish.");
    pathVisibilityActionPage->Hide();
}

void DravAnimControlPanel::BuildCameraTransitionPage() {
    cameraTransitionPage = AddPage(fullSetPage, 110, 0, 835, 240);
    DravAnimPane* page = cameraTransitionPage;
    // The page's three title bars are kept in members because RelabelCameraTransitionPage changes
    // the page between its camera and its warp use. The texts given here are those for a camera.
    cameraTimingCaption = AddTitleBar(page, 3, 269, GetAppString(421), kCameraTransitionColor,
                                      "The length of the transition segment sets\rthe time to move between poses.");
    page->AddToTabOrder(AddSlider(page, GetAppString(461), 4, 41, 130, 10150, TwoValues(0, 100, 0, 100),
                                  "Sets the start ease and end ease for the\rselected transition."));
    page->AddToTabOrder(
        AddSlider(page, GetAppString(462), 139, 41, 130, 10152, Range(-100, 100, 0), "Sets how extreme the ease is."));
    AddDivider(page, 278, false);
    // AddDivider was called for a single bar, so the last entry of the owned list is that bar.
    cameraTransitionDividers.push_back(owned.back().get());
    cameraPathCaption = AddTitleBar(page, 286, 299, GetAppString(422), kCameraTransitionColor,
                                    "Sets the smoothing for how the\rparameters change.");
    page->AddToTabOrder(AddSlider(page, GetAppString(464), 287, 41, 143, 10127, Range(0, 100, 100),
                                  "Adds smoothing to the beginning of the\rtransition segment."));
    page->AddToTabOrder(AddSlider(page, GetAppString(465), 443, 41, 143, 10130, Range(0, 100, 100),
                                  "Adds smoothing to the end of the\rtransition segment."));
    AddDivider(page, 591, true);
    // A double divider adds two entries, so the left bar, at 591, is the second from the end; the
    // right one at 596 is not recorded. The expression depends on no other window being added
    // between the two statements and on AddDivider creating the left bar first.
    cameraTransitionDividers.push_back(owned[owned.size() - 2].get());
    cameraThirdCaption = AddTitleBar(page, 604, 229, "", kCameraTransitionColor, nullptr);
}
