/*
 * Runs a strip of buttons, menus, checkboxes and sliders that choose the mode, tool and sub-tool
 * of a 3D editor, and passes each choice on to the registered scene views. AddTool builds the
 * items from the tables below and AddSubTools gives a drawing tool its second row; LayOut places
 * both. A click arrives in HandleEvent as a control id, which leads to SetMode, SetTool,
 * SetSubTool or a direct call on the views, and ends with a notice to the parent. The current
 * mode, tool and sub-tool are shared state: the editing tests, the cursor choice and the layout
 * read the tool and sub-tool from there.
 */
#include "ui/controls/DravToolShelf.h"

#include "ui/dialogs/InputPrompts.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravLightPanel.h"
#include "ui/panels/DravObjectEditorPanel.h"
#include "ui/views/DravMultiSceneView.h"
#include "ui/views/DravSceneView.h"
#include "ui/views/LightDirectionTracker.h"
#include "ui/views/SceneViewController.h"
#include "managers/DravFlagUnitManager.h"
#include "managers/DravFrameManager.h"
#include "foundation/AttentionMessage.h"
#include "foundation/SystemUtilities.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvPanel.h"
#include "managers/DravCameraManager.h"
#include "managers/DravObjectManager.h"
#include "app/DravSceneManager.h"
#include "app/ProgramSettings.h"
#include "app/TolbraneApp.h"
#include "managers/DravTrackManager.h"
#include "render/gl/GLSLProgram.h"
#include "toolkit/controls/ControlPaint.h"
#include "toolkit/controls/qvBackgroundChooser.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvPictureSlider.h"
#include "toolkit/qvEvent.h"
#include "scene/Camera.h"
#include "scene/CameraX.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "app/DefaultScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

// The numbered help texts of the items (1-based).
const char* const kHelpTexts[] = {
    nullptr,
    /* 1 */ "Select this mode then use the\rmanipulation tools to change\rthe camera's view.",
    /* 2 */ "Select this mode then use the\rmanipulation tools to change the\rposition of the selected objects.",
    /* 3 */ "Select this mode then use the\rmanipulation tools to change the\rdirection of the lights.",
    /* 4 */ " Click on a corner and drag out\ra rounding circle.\r\rSelect multiple corners to round\rthem all at once.\r\rOnce a corner is rounded you can\rclick on other corners to round\rthem the same amount.\r\rRounding can be changed by\rdragging on the rounding circle\rafter reselecting the object.",
    /* 5 */ "Option/Alt dragging creates\rthe shape from the center.\r\rShift dragging constrains the\rshape to 1:1 proportions.",
    /* 6 */ "The position of the text in the\rdrawing window affects the\rposition of the 3D text in the\r3D scene, so it's best to create\rtext close to the origin.",
    /* 7 */ "Selects all paths on a single layer.\r\rUse the red bounding box to scale,\rmove and rotate the selected objects.\r\rDouble click inside the red bounding\rbox to scale, move and rotate by numbers.\r\rOption/Alt dragging will make copies\rof the objects.\r\rShift constrains drags to 45 and 90 degrees.\r\rDouble click this tool to Select All.",
    /* 8 */ "Selects a single path at a time.\r\rExample:\rThe letter O is made from two paths, so\rthe Path Selection tool will let you move\rthe hole independently from the outside.\r\rOption/Alt dragging makes copies of the path.",
    /* 9 */ "Lets you select and edit points\rand control handles.\r\rCommand/Control - constrains\rthe direction of a control handle.\r\rOption/Alt - gives you the Convert\rAnchor Point tool.\r\rShift - constrains drags to 45\rand 90 degrees.\r\rDouble click a point to delete it.\rDouble click a path to add a point.",
    /* 10 */ "Make straight lines by clicking without dragging.\r\rMake curves by clicking down to set an anchor\rpoint, dragging out a direction handle, then\rletting up on your mouse. Repeat to make more\ranchor points.\r\rChange the shape of the curves by dragging\rthe handles and moving the anchor points.\r\rDouble click a point to delete it.\rDouble click a path to add a point.\r\rCreate corners by holding Option/Alt then\rdragging one handle.\r\rTo draw a hole, select the outside path\rthen draw inside it.",
    /* 11 */ "Make curves by clicking to set anchor\rpoints. The shape of the curve depends\ron the position of the anchor points.\r\rDrag points to move them.\r\rMake a corner point by holding down the\rCmd/Control key and dragging on a point to\rloosen or tighten the curve.",
    /* 12 */ "Click on a path to add a point.\r\rHolding Shift with this tool deletes a point.\r\rYou can also add a point by double\rclicking on a path with the Pen tool\ror the Point Selection tool.",
    /* 13 */ "Click on a path to delete a point.\r\rHolding Shift with this tool adds a point.\r\rYou can also subtract a point by double\rclicking on a point with the Pen tool or\r the Point Selection tool.",
    /* 14 */ "Drag on a control handle to turn a smooth\rpoint into a corner point.\r\rDrag on an anchor point to turn a corner\rpoint into a smooth point.\r\rClick on an anchor point to remove both\rcontrol handles.\r\rYou can also get to the convert tool by\rholding down the Option/Alt key when\rusing a pen or point tool.",
    /* 15 */ "Drag with the Pencil tool to draw curves.\r\rStart drawing on the endpoint of an open\rpath to extend the path.\r\rEdit existing paths by beginning and ending\rthe pencil line anywhere along the path.\r\rDraw in the center of a selected path\rto make holes.",
    /* 16 */ "This button controls draft\rpreviews only.\r\rTo see final render quality click\rthe Render Preview button.",
    /* 17 */ "Use this option to move logo\relements forward or backward\rwhile keeping them in register.",
    /* 18 */ "Auto-Fit keeps objects centered in the\rpreview window. It refreshes after\revery change to the object's geometry\ror a change in what's selected.\r\rIf you do not see anything in the\rpreview window, turn Auto-Fit on.",
    /* 19 */ "You can use this command when tracing a background image.\r\rYou may also use the period '.' key to Transfer the Background when your mouse is in the drawing window.",
};

// The three numbers after the id are picture resources, and a disabled picture of 0 means that
// MakeButton sets none. The last field is an index into kHelpTexts, where 0 means no help text.
struct ItemSpec {
    int32_t id;
    int32_t normal, pressed, disabled;
    const char* tip;
    int32_t help;
};

// AddTool finds a row by its id, so the order of rows here does not affect the shelf. An id
// without a row falls through to the branches of AddTool that build other kinds of control.
const ItemSpec kToolItems[] = {
    {0, 104, 103, 356, "Camera Mode (C)", 1},
    {1, 109, 107, 0, "Object Mode (O)", 2},
    {2, 313, 314, 0, "Group Mode", 0},
    {3, 110, 108, 312, "Light Mode (L)", 3},
    {4, 127, 115, 128, "Tumble (T)", 0},
    {5, 122, 123, 121, "Roll (R)", 0},
    {6, 116, 117, 207, "Track (M) or Spacebar", 0},
    {7, 171, 189, 0, "Pan (M) or Spacebar", 0},
    {8, 119, 120, 118, "Dolly (D) or Control+Spacebar", 0},
    {9, 170, 190, 316, "Zoom (Z) Hold Option/Alt to zoom out", 0},
    {11, 125, 126, 124, "Scale (S)", 0},
    {12, 132, 130, 322, "Selection Tool (V)", 0},
    {13, 1600, 20627, 0, "Selection Tools (V)\rRepeat V to cycle through sub-tools", 0},
    {14, 1604, 20628, 0, "Pen Tools (P)\rRepeat P to cycle through sub-tools", 0},
    {15, 1612, 20631, 0, "Pencil Tool (N)", 0},
    {16, 1616, 20632, 0, "Cornering Tool (C) -\rRepeat C to cycle through sub-tools", 4},
    {17, 1620, 20633, 0, "Shape Tools (S) -\rRepeat S to cycle through sub-tools", 5},
    {18, 1636, 20634, 0, "Text Tool (T)", 6},
    {19, 1638, 1639, 0, "Split Tool (L)", 0},
};

// Every nonzero entry of kSubToolRows needs a row here, because AddSubTools uses the search result
// without testing for the end. The order is free: 47 stands between 43 and 44, and the order on
// screen comes from kSubToolRows.
const ItemSpec kSubToolItems[] = {
    {40, 1600, 1601, 0, "Object Selection (V)", 7},
    {41, 28318, 28319, 0, "Path Selection (O)", 8},
    {42, 1602, 1603, 0, "Point Selection (A)", 9},
    {43, 1604, 1605, 0, "Bezier Pen (P)", 10},
    {47, 20629, 20630, 0, "Auto-Curve Pen (P)", 11},
    {44, 1606, 1607, 0, "Add Point (P)", 12},
    {45, 1608, 1609, 0, "Subtract Point (P)", 13},
    {46, 1610, 1611, 0, "Convert Point (P)", 14},
    {48, 1612, 1613, 0, "Pencil (N) - The slider determines curve tightness.", 15},
    {50, 20598, 20599, 0, "Point Bevel (C)", 0},
    {51, 1616, 1617, 0, "Point Rounding (C)", 0},
    {52, 20600, 20601, 0, "Point Curvature (C)", 0},
    {53, 1620, 1621, 0, "Square Shape (S)", 0},
    {54, 1622, 1623, 0, "Rectangle Shape (S)", 0},
    {55, 1624, 1625, 0, "Rounded Rectangle Shape (S)", 0},
    {56, 1626, 1627, 0, "Circle Shape (S)", 0},
    {57, 1628, 1629, 0, "Ellipse Shape (S)", 0},
    {58, 1630, 1631, 0, "Polygon Shape (S)", 0},
    {59, 1632, 1633, 0, "Star Shape (S)", 0},
    {60, 1634, 1635, 0, "Cross Shape (S)", 0},
    {61, 20624, 20625, 0, "Gear Shape (S)", 0},
    {62, 1636, 1637, 0, "Text Tool (T)", 6},
    {64, 1638, 1639, 0, "Create and Edit Material Splits (L)", 0},
};

// The sub-tool rows of the drawing tools, in order; 0 is a 7-pixel gap.
struct SubToolRow {
    int32_t tool;
    // A 0 is a gap and not an end mark, so the used length must be given in count. The Pen row has
    // five tools and two gaps, hence 7. A row longer than 10 needs a larger array.
    int32_t entries[10];
    int32_t count;
};
// The first nonzero entry of a row is also the sub-tool that SetTool falls back on when none was
// asked for or remembered. Changing the order therefore changes the default as well as the look.
const SubToolRow kSubToolRows[] = {
    {13, {40, 41, 42}, 3},
    {14, {43, 0, 47, 0, 44, 45, 46}, 7},
    {15, {48}, 1},
    {16, {50, 51, 52}, 3},
    {17, {53, 54, 55, 56, 57, 58, 59, 60, 61}, 9},
    {18, {62}, 1},
    {19, {64}, 1},
};

// The position in the array is the tool id, from 0 for Camera to 19 for Split. Inserting a name in
// the middle would shift the ids of the names after it.
const char* const kToolNames[] = {
    "Camera", "Object", "Set", "Light", "Tumble", "Roll", "Track", "Hand", "Dolly", "Zoom", "ZoomOut", "Scale", "Pick",
    "Arrow", "Pen", "Pencil", "Corner", "Shape", "Text", "Split",
};
// The position plus 40 is the sub-tool id, so the array must keep its 25 entries to cover 40 to
// 64. ToolNameFromId checks the id against those two limits and not against the size of the array.
const char* const kSubToolNames[] = {
    "ObjectSelect", "CurveSelect", "PointSelect", "PenSub", "PenAdd", "PenSubtract", "PenConvert", "PenAuto",
    "PencilSub", "PencilMagnet", "BevelCorner", "RoundCorner", "RoundCorner2", "SquareShape", "RectangleShape",
    "RoundedRectangleShape", "CircleShape", "EllipseShape", "PolygonShape", "StarShape", "PlusShape", "",
    "TextBlockSub", "TextOutline", "SplitSub",
};

// The position is provisional: PlaceItem later moves the control and keeps just its width and
// height.
qvRect ItemFrame(int32_t width, int32_t height) { return qvRect(0, 5, width, 5 + height); }

// The caller owns the new button. The picture for hovering while down is the pressed one, so a
// chosen button looks the same with the mouse over it.
std::unique_ptr<qvPictureButton> MakeButton(const ItemSpec& spec, qvWindow* parent) {
    auto button = std::make_unique<qvPictureButton>(ItemFrame(24, 22), parent, spec.id);
    button->SetNormalPicture(spec.normal);
    button->SetPressedPicture(spec.pressed);
    button->SetHoverDownPicture(spec.pressed);
    if (spec.disabled != 0) button->SetDisabledPicture(spec.disabled);
    button->SetToolTip(spec.tip, false);
    if (spec.help > 0) button->SetHelpText(kHelpTexts[spec.help], false);
    return button;
}

// Controls that are not picture buttons are left alone. This lets SetSubTool pass each sub-tool
// control here, including the Pencil's slider, which has no down state.
void SetButtonDown(qvControl* item, bool down) {
    if (auto* button = dynamic_cast<qvPictureButton*>(item)) {
        if (down) button->Press();
        else button->Release();
    }
}

}  // namespace

// Ids 0 to 19 and 40 to 64 have table entries; other ids, negative ones included, give an empty
// string and not null.
const char* ToolNameFromId(int32_t id) {
    if (id >= 0 && id < int32_t(std::size(kToolNames))) return kToolNames[id];
    if (id >= 40 && id <= 64) return kSubToolNames[id - 40];
    return "";
}

// The comparison is exact, including case, and the main tools are searched before the sub-tools.
// "PenSub" is at position 3 of the second table and so gives 43. A null, empty or unknown name
// gives 4, the Tumble tool, so the caller gets a usable id but cannot tell that the name was not
// found.
int32_t ToolIdFromName(const char* name) {
    if (name == nullptr || *name == '\0') return 4;
    for (int32_t i = 0; i < int32_t(std::size(kToolNames)); ++i) {
        if (std::strcmp(kToolNames[i], name) == 0) return i;
    }
    for (int32_t i = 0; i < int32_t(std::size(kSubToolNames)); ++i) {
        if (std::strcmp(kSubToolNames[i], name) == 0) return 40 + i;
    }
    return 4;
}

// Translates a shelf mode into the view controller's own numbering: 0 becomes 2, 3 becomes 1, and
// both 1 and 2 become 0. SetMode passes the result to SetControllerMode.
int32_t DravToolShelf::ControllerModeForMode(int32_t id) {
    switch (id) {
    case 0: return 2;
    case 3: return 1;
    default: return 0;
    }
}

// Several shelf tools share one controller tool: 6 and 7 both give 2, 9 and 10 both give 4. The
// selection and drawing tools 12 to 18 take the default, 5, so the controller cannot tell them
// apart and must be told more through the shelf's state.
int32_t DravToolShelf::ControllerToolForTool(int32_t id) {
    switch (id) {
    case 4: return 0;
    case 5: return 1;
    case 6: case 7: return 2;
    case 8: return 3;
    case 9: case 10: return 4;
    case 11: return 6;
    case 19: return 7;
    default: return 5;
    }
}

// The camera options and the preferences switch are taken for the callers' sake; no tool
// of the shelf depends on them.
DravToolShelf::DravToolShelf(const qvRect& frame, qvWindow* parent, int32_t id, bool withSubTools,
                             uint8_t optionA, uint8_t optionB, bool /*prefs*/)
    : qvControl(frame, parent, "Toolbar", id), showSubTools(withSubTools), cameraOptionA(optionA != 0),
      cameraOptionB(optionB != 0) {
    // The initializer list has run by now, so tools added during this call see the final
    // showSubTools, which decides in AddTool whether a sub-tool row is made.
    Create();
}

DravToolShelf::~DravToolShelf() {
    // Sub-tool entries hold plain pointers to their owning items, so they go first and no entry is
    // left pointing at a deleted item.
    subTools.clear();
    items.clear();
}

// The shelf keeps a plain pointer and its destructor does not delete the view, so the view must
// stay alive while the shelf may call it. The order of adding matters: ColorsChanged reads its
// colours back from the first view, and SaveNamedView takes the camera from there. A view added
// twice is updated twice.
void DravToolShelf::AddSceneView(DravToolShelfView* view) {
    if (view != nullptr) views.push_back(view);
}

// The search uses the control's own id, which can differ from the one given to AddTool: the
// chooser built for 26 has id 25 and is found under 25. The result is null when the shelf was
// built without the item, so callers must test it.
qvControl* DravToolShelf::FindItem(int32_t id) const {
    for (const auto& item : items) {
        if (item->GetId() == id) return item.get();
    }
    return nullptr;
}

// Gap entries have no control and must be skipped before the id is read.
qvControl* DravToolShelf::FindSubToolItem(int32_t id) const {
    for (const auto& entry : subTools) {
        if (entry.control != nullptr && entry.control->GetId() == id) return entry.control.get();
    }
    return nullptr;
}

// The index is the key into lastSubTool, which runs parallel to items. The -1 for an item that is
// not found is accepted by both SetLastSubTool and LastSubTool.
int32_t DravToolShelf::IndexOfItem(const qvControl* item) const {
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].get() == item) return int32_t(i);
    }
    return -1;
}

// Appends the row of the given tool to the one flat list that holds the sub-tools of all tools;
// the owner pointer is what tells the rows apart later. A tool without a row, such as 4, adds
// nothing.
void DravToolShelf::AddSubTools(int32_t toolId, qvControl* owner) {
    for (const SubToolRow& row : kSubToolRows) {
        if (row.tool != toolId) continue;
        for (int32_t k = 0; k < row.count; ++k) {
            const int32_t sub = row.entries[k];
            SubToolEntry entry;
            entry.owner = owner;
            if (sub != 0) {
                const auto spec = std::find_if(std::begin(kSubToolItems), std::end(kSubToolItems),
                                               [sub](const ItemSpec& s) { return s.id == sub; });
                // The Pencil's sub-tool is a slider instead of a button: choosing it and setting
                // its tightness happen in the same control, and HandleEvent reads the value from
                // here.
                if (sub == 48) {
                    auto slider = std::make_unique<qvPictureSlider>(ItemFrame(34, 27), this, sub, 1.0, 100.0, 50.0);
                    slider->SetToolTip(spec->tip, false);
                    slider->SetHelpText(kHelpTexts[spec->help], false);
                    entry.control = std::move(slider);
                } else {
                    entry.control = MakeButton(*spec, this);
                }
                // Sub-tools start hidden because their tool may not be the current one; LayOut
                // shows the row that belongs to the current tool.
                entry.control->Hide();
            }
            // A gap is stored too, as an entry with an owner and no control, so that LayOut can
            // leave the space at the right place in the row.
            subTools.push_back(std::move(entry));
        }
    }
}

// The id decides which kind of control is made and how it starts. Items appear in the order of the
// calls. With endsGroup the item closes a group that LayOut keeps together when it wraps.
void DravToolShelf::AddTool(int32_t id, bool endsGroup) {
    std::unique_ptr<qvControl> item;
    const auto spec = std::find_if(std::begin(kToolItems), std::end(kToolItems),
                                   [id](const ItemSpec& s) { return s.id == id; });
    if (spec != std::end(kToolItems)) {
        auto button = MakeButton(*spec, this);
        if (id == 4) button->Press();
        if (id == 9) button->SetUserValue(1);
        item = std::move(button);
    } else if (id == 20) {
        auto button = std::make_unique<qvPictureButton>(ItemFrame(24, 22), this, id);
        button->SetButtonKind(1);
        button->SetNormalPicture(208);
        button->SetPressedPicture(1021);
        button->Press();
        button->SetToolTip("Click to change Shading Mode", false);
        button->SetHelpText(kHelpTexts[16], false);
        item = std::move(button);
    } else if (id == 21 || id == 22) {
        auto button = std::make_unique<qvTriPictureButton>(ItemFrame(24, 22), this, id);
        button->SetButtonKind(1);
        button->SetNormalPicture(28312);
        button->SetStateOnePicture(28313);
        button->SetStateTwoPicture(28314);
        // The starting state is within the cycle that HandleEvent runs for each button: 21 steps
        // through 0, 1 and 2, while 22 alternates between 0 and 1.
        button->SetState(id == 21 ? 2 : 0);
        button->SetToolTip("Drawing Quality", false);
        item = std::move(button);
    } else if (id == 25 || id == 26) {
        // The background chooser (control id 25 either way); item 25 carries the lock button
        // that a composition background needs.
        item = std::make_unique<qvBackgroundChooser>(ItemFrame(82, 27), this, 25, id == 25);
        item->SetToolTip("Background Color and Image", false);
    } else if (id == 30 || id == 31) {
        auto menu = std::make_unique<qvMenu>(ItemFrame(80, 17), this, id);
        if (id == 30) {
            menu->SetToolTip("Set The Number of Views", false);
            menu->AddItem("No Split", 1);
            menu->AddItem("Two Views Vertical", 2);
            menu->AddItem("Two Views Horizontal", 3);
            menu->AddItem("Four Views", 4);
            menu->SelectValue(4);
        } else {
            menu->SetToolTip("Set Canvas Split Direction", false);
            // The values are the same as for these two layouts in menu 30, so HandleEvent can give
            // the value of either menu straight to SetLayout.
            menu->AddItem("Split Vertical", 2);
            menu->AddItem("Split Horizontal", 3);
            menu->SelectValue(2);
        }
        menu->SetTitle("Multi-View", false, false);
        item = std::move(menu);
    } else if (id >= 32 && id <= 35) {
        struct Box {
            const char* label;
            int32_t width;
            bool checked;
            const char* tip;
            int32_t help;
        };
        // The rows must stay in the order of the ids 32 to 35, since the id minus 32 is the index:
        // 34 takes row 2, Auto-Fit.
        const Box boxes[] = {
            {"Drag Using Object's Axes", 150, false, "Change the object's transform\rusing its local orientation", 17},
            {"Simulation On", 83, true, "Activate any dynamic simulations", 0},
            {"Auto-Fit", 60, true, "Object List Auto-Fit", 18},
            {"Offline Camera", 84, false, "Use an offline camera in the 3D view.", 0},
        };
        const Box& b = boxes[id - 32];
        auto box = std::make_unique<qvCheckbox>(ItemFrame(b.width, 17), this, b.label, id);
        if (b.checked) box->Check();
        box->SetToolTip(b.tip, false);
        if (b.help > 0) box->SetHelpText(kHelpTexts[b.help], false);
        item = std::move(box);
    } else if (id == 27 || id == 28) {
        auto menu = std::make_unique<qvMenu>(ItemFrame(id == 27 ? 70 : 60, 17), this, id);
        menu->SetToolTip(id == 27 ? "Set Camera View" : "Change Camera View", false);
        // Without an application or camera manager the menu is still made, just without the
        // entries that FillViewMenu would add.
        if (TolbraneApp* app = GetApp(); app != nullptr && app->GetCameraManager() != nullptr)
            app->GetCameraManager()->FillViewMenu(*menu, id == 27);
        menu->SetTitle("Views", false, false);
        item = std::move(menu);
    } else if (id == 29) {
        auto colors = std::make_unique<qvMenuSlider>(ItemFrame(98, 31), this, id, 0.0, 100.0, 100.0, true, true);
        qvMenu& menu = *colors->Menu();
        menu.SetToolTip("Set Color of Lines and Paths", false);
        menu.AddItem("Light", 2);
        menu.AddItem("Medium", 1);
        menu.AddItem("Dark", 3);
        menu.AddSeparator();
        menu.AddItem("Show Grid", 100);
        menu.AddItem("Hide Grid", 101);
        menu.SetSplitIndex(3);  // the colours, then the grid
        // The two selections belong to the two parts of the split menu: 1 is the Medium scheme and
        // 100 is Show Grid. ColorsChanged later reads both at once through GetSelectedValue.
        menu.SelectValue(1);
        menu.SelectValue(100);
        menu.SetTitle("Grid Color", false, false);
        colors->TopSlider()->SetToolTip("Set the Selected Object Opacity", false);
        colors->BottomSlider()->SetToolTip("Set the Unselected Object Opacity", false);
        item = std::move(colors);
    } else if (id == 36) {
        auto button = std::make_unique<qvButton>(ItemFrame(115, 17), this, "Transfer Background", id);
        button->SetToolTip("Apply the background in the Object Drawing Window as a map on the selected objects.", false);
        button->SetHelpText(kHelpTexts[19], false);
        item = std::move(button);
    } else if (id == 37) {
        auto button = std::make_unique<qvButton>(ItemFrame(84, 17), this, "Find Loop", id);
        button->SetToolTip("For debugging.", false);
        item = std::move(button);
    } else if (id == 38 || id == 39) {
        auto box = std::make_unique<qvCheckbox>(ItemFrame(84, 17), this, id == 38 ? "Use GLSL" : "Final Quality", id);
        if (id == 38 && GLSLEnabled(false)) box->Check();
        box->SetToolTip("For debugging.", false);
        item = std::move(box);
    }
    // An id that matched no branch leaves here before the parallel arrays are touched, so no index
    // in them shifts.
    if (item == nullptr) return;
    // The pointer is taken before ownership moves into items. It stays valid when that vector
    // grows, because the control itself does not move, and so it can serve as the owner of the
    // sub-tools.
    qvControl* raw = item.get();
    items.push_back(std::move(item));
    // Must grow together with items, as both share one index. The -1 means that no sub-tool is
    // remembered yet, and SetTool tests for it.
    lastSubTool.push_back(-1);
    if (endsGroup) groupEnds.push_back(int32_t(items.size()) - 1);
    if (showSubTools) AddSubTools(id, raw);
}

// The gap follows the item added last, so the call must come right after that AddTool. Before the
// first item there is nothing to attach it to and the call has no effect. Two calls after the same
// item add their widths together.
void DravToolShelf::AddGap(int32_t width) {
    if (items.empty()) return;
    gapPositions.push_back(int32_t(items.size()) - 1);
    gapWidths.push_back(width);
}

void DravToolShelf::SetLastSubTool(int32_t itemIndex, int32_t value) {
    if (itemIndex < 0) return;
    if (size_t(itemIndex) >= lastSubTool.size()) lastSubTool.resize(size_t(itemIndex) + 1, 0);
    lastSubTool[size_t(itemIndex)] = value;
}

// An index outside the array answers -1, the same as an item with nothing remembered, so SetTool
// needs one test for both.
int32_t DravToolShelf::LastSubTool(int32_t itemIndex) const {
    return itemIndex >= 0 && size_t(itemIndex) < lastSubTool.size() ? lastSubTool[size_t(itemIndex)] : -1;
}

// True means that the item was disabled and is now enabled; a missing item and one that was
// already enabled both give false.
bool DravToolShelf::EnableItem(int32_t id) {
    qvControl* item = FindItem(id);
    if (item == nullptr || !item->IsDisabled()) return false;
    item->Enable();
    return true;
}

// A negative argument stands for the current tool. The range runs from Tumble to the Selection
// Tool, so 12 counts as a view tool although it selects objects.
bool DravToolShelf::IsViewTool(int32_t forTool) const {
    const int32_t t = forTool < 0 ? tool : forTool;
    return t >= 4 && t <= 12;
}

// Negative arguments stand for the current tool and sub-tool. Tools 14 to 16 edit points whatever
// the sub-tool, and the view tools 4 to 12 do not, even if a point sub-tool is still set from
// before. For other tools the sub-tool decides: tool 13 with 42 gives true, with 40 false.
bool DravToolShelf::IsPointEditing(int32_t forTool, int32_t forSubTool) const {
    const int32_t t = forTool < 0 ? tool : forTool;
    const int32_t s = forSubTool < 0 ? subTool : forSubTool;
    if (t >= 4 && t <= 12) return false;
    if (t >= 14 && t <= 16) return true;
    return s >= 42 && s <= 52;
}

// The Shape tool counts with any sub-tool, while the Arrow and Text tools depend on theirs.
// SetTool and SetSubTool compare this answer before and after a change to see whether the views
// must switch context.
bool DravToolShelf::IsPathEditing(int32_t forTool, int32_t forSubTool) const {
    const int32_t t = forTool < 0 ? tool : forTool;
    const int32_t s = forSubTool < 0 ? subTool : forSubTool;
    return (t == 13 && s == 41) || t == 17 || (t == 18 && (s == 63 || s == 41));
}

// The order of the tests matters. The sure cases come first, then path editing rules the tool out,
// then the tool ranges decide, and the sub-tool is the last resort. Tool 13 with 40 is true at
// once; with 41 it is stopped by the path test; with 42 it reaches the last line and is false.
bool DravToolShelf::IsObjectEditing(int32_t forTool, int32_t forSubTool) const {
    const int32_t t = forTool < 0 ? tool : forTool;
    const int32_t s = forSubTool < 0 ? subTool : forSubTool;
    if ((t == 13 && s == 40) || (t == 18 && s == 62) || t == 19) return true;
    if (IsPathEditing(t, s)) return false;
    if (t >= 4 && t <= 12) return true;
    if (t >= 14 && t <= 16) return false;
    return s < 42 || s > 52;
}

// The result tells whether the shelf has the item, not whether the mode changed. The modes 0 to 3
// act as radio buttons, and the chosen mode also decides which view tools can be used.
bool DravToolShelf::SetMode(int32_t id) {
    qvControl* chosen = FindItem(id);
    if (chosen == nullptr) return false;
    if (id >= 0 && id <= 3 && !chosen->IsDisabled()) {
        const bool point = IsPointEditing();
        const bool path = IsPathEditing();
        for (int32_t m = 0; m <= 3; ++m) {
            qvControl* item = FindItem(m);
            if (item == nullptr || item->IsDisabled()) continue;
            SetButtonDown(item, m == id);
            if (m == id) mode = id;
        }
        const bool contextChanged = point != IsPointEditing() || path != IsPathEditing();
        for (DravToolShelfView* view : views) {
            view->SetControllerMode(ControllerModeForMode(id));
            view->UpdateFromToolShelf(contextChanged, true, true);
        }
    }
    // Items that this shelf was built without are skipped, so the lists below can name tools
    // regardless of which ones were added.
    auto enable = [this](std::initializer_list<int32_t> ids, bool on) {
        for (int32_t t : ids) {
            qvControl* item = FindItem(t);
            if (item == nullptr) continue;
            if (on) item->Enable();
            else item->Disable();
        }
    };
    // Camera mode has no use of Scale, and Light mode leaves just Tumble of the tools named here.
    // Tools that appear in no list, such as 7 and 9, keep their state in each mode.
    switch (id) {
    case 0:
        enable({4, 5, 6, 8}, true);
        enable({11}, false);
        break;
    case 1:
    case 2:
        enable({4, 5, 6, 8, 11}, true);
        break;
    case 3:
        enable({4}, true);
        enable({5, 6, 8, 11}, false);
        break;
    default:
        break;
    }
    return true;
}

// Makes one of the tools 4 to 19 current, settles its sub-tool and then tells the views once. It
// answers false when the shelf lacks the item; a disabled item or an id outside the range answers
// true and leaves the tool unchanged. Pass -1 as newSubTool to return to the sub-tool last used
// with this tool.
bool DravToolShelf::SetTool(int32_t id, int32_t newSubTool, bool notify) {
    qvControl* chosen = FindItem(id);
    if (chosen == nullptr) return false;
    // The outgoing tool's sub-tool must be stored before the loop below overwrites it. Leaving Pen
    // with 44 active stores 44, and a later SetTool(14, -1, ...) brings it back. Choosing the
    // current tool again works too: its sub-tool is stored here and restored further down.
    if (qvControl* current = FindItem(tool)) SetLastSubTool(IndexOfItem(current), subTool);
    if (id < 4 || id > 19 || chosen->IsDisabled()) {
        if (notify) UpdateCursor();
        Relayout();
        return true;
    }
    // The three answers are taken before the tool changes, to be compared afterwards with those
    // for the new state.
    const bool point = IsPointEditing();
    const bool path = IsPathEditing();
    const bool object = IsObjectEditing();
    int32_t noted = -1;
    for (int32_t t = 4; t <= 19; ++t) {
        qvControl* item = FindItem(t);
        if (item == nullptr || item->IsDisabled()) continue;
        if (t != id) {
            SetButtonDown(item, false);
            continue;
        }
        tool = id;
        SetButtonDown(item, true);
        noted = IndexOfItem(item);
        if (showSubTools) {
            for (const SubToolEntry& entry : subTools) {
                if (entry.owner == item && entry.control != nullptr) {
                    // The row's first tool is set as a fallback, 43 for the Pen, in case nothing
                    // better follows. It is set without notice, since the final sub-tool is not
                    // yet known and the views would otherwise be updated in between.
                    SetSubTool(entry.control->GetId(), false);
                    break;
                }
            }
        }
    }
    // A sub-tool that the caller names comes before the remembered one, which comes before the
    // fallback set in the loop. SetSubTool searches the rows of all tools, so the caller must name
    // one that belongs to this tool.
    if (noted < 0) SetSubTool(newSubTool, false);
    else if (newSubTool >= 0) SetSubTool(newSubTool, false);
    else if (LastSubTool(noted) != -1) SetSubTool(LastSubTool(noted), false);
    if (notify) {
        // Changing to a view tool is not reported as a change of editing context, so the flag
        // stays false for 4 to 12. Going from tool 13 with 40 to the Pen turns point editing on
        // and gives true.
        bool changed = false;
        if (!IsViewTool(id)) {
            changed = point != IsPointEditing() || path != IsPathEditing();
            if (!changed) changed = object != IsObjectEditing();
        }
        for (DravToolShelfView* view : views) {
            view->SetControllerTool(ControllerToolForTool(id));
            view->UpdateFromToolShelf(changed, true, true);
        }
        UpdateCursor();
    }
    Relayout();
    return true;
}

// Ids outside 40 to 64, and sub-tools that are missing or disabled, leave the current one as it
// was and answer false. The entry's owner is not compared with the current tool. SetTool calls
// this without notice and informs the views itself.
bool DravToolShelf::SetSubTool(int32_t id, bool notify) {
    qvControl* chosen = id >= 40 && id <= 64 ? FindSubToolItem(id) : nullptr;
    if (chosen == nullptr || chosen->IsDisabled()) {
        if (notify) UpdateCursor();
        Relayout();
        return false;
    }
    const bool point = IsPointEditing();
    const bool path = IsPathEditing();
    const int32_t before = subTool;
    for (const SubToolEntry& entry : subTools) {
        if (entry.control == nullptr) continue;
        const int32_t sub = entry.control->GetId();
        if (sub == id) subTool = id;
        // The current sub-tool is released and the new one pressed in the same pass over all rows,
        // so buttons of hidden rows are brought up to date as well. Disabled ones keep their look.
        if (!entry.control->IsDisabled()) SetButtonDown(entry.control.get(), sub == id);
    }
    if (notify) {
        // The pens 43 and 47 are both point editing, so the comparison of the two tests would miss
        // a swap between them. It is reported as a change on its own account.
        const bool penSwap = (before == 43 && id == 47) || (before == 47 && id == 43);
        const bool changed = penSwap || point != IsPointEditing() || path != IsPathEditing();
        for (DravToolShelfView* view : views) view->UpdateFromToolShelf(changed, true, true);
        UpdateCursor();
    }
    Relayout();
    return true;
}

// Stores the number of the cursor for a tool and sub-tool; negative arguments stand for the
// current ones. A hidden shelf keeps the number it had. Tools with a cursor of their own return
// from the switch, and the others are decided by the sub-tool.
void DravToolShelf::UpdateCursor(int32_t forTool, int32_t forSubTool) {
    if (IsHidden()) return;
    const int32_t t = forTool < 0 ? tool : forTool;
    const int32_t s = forSubTool < 0 ? subTool : forSubTool;
    switch (t) {
    case 4: cursorResource = 762; return;
    case 5: cursorResource = 763; return;
    case 6: case 7: cursorResource = 760; return;
    case 8: cursorResource = 761; return;
    case 9: cursorResource = 764; return;
    case 10: cursorResource = 765; return;
    case 11: cursorResource = 766; return;
    case 19: cursorResource = 770; return;
    default: break;
    }
    // Within the first three ranges the cursor numbers follow the sub-tool ids: 41 gives 701, 47
    // gives 714 and 49 gives 721. The later ranges share one cursor each, and -1 means that no
    // cursor was chosen.
    if (s >= 40 && s <= 42) cursorResource = 700 + (s - 40);
    else if (s >= 43 && s <= 47) cursorResource = 710 + (s - 43);
    else if (s == 48 || s == 49) cursorResource = 720 + (s - 48);
    else if (s == 50) cursorResource = 731;
    else if (s == 51 || s == 52) cursorResource = 730;
    else if (s >= 53 && s <= 60) cursorResource = 740;
    else if (s == 62 || s == 63) cursorResource = 750;
    else cursorResource = -1;
}

// The base class must take the new rectangle first, because LayOut reads the frame's width to
// decide where rows wrap.
void DravToolShelf::SetFrame(const qvRect& rect) {
    qvControl::SetFrame(rect);
    LayOut();
}

static int32_t WidthOf(const qvControl& control) {
    qvRect r;
    control.GetFrame(r);
    return r.GetWidth();
}

// Controls are aligned by their lower edge, so items of different heights stand on one line: with
// a bottom of 29, one 22 pixels high starts at 7 and one 17 high at 12.
static void PlaceItem(qvControl& control, int32_t x, int32_t bottom) {
    qvRect r;
    control.GetFrame(r);
    control.SetFrame(qvRect(x, bottom - r.GetHeight(), x + r.GetWidth(), bottom));
}

// Places the items from left to right and wraps whole groups, then shows the row of the current
// tool's sub-tools and hides the others. It relies on groupEnds being in rising order, which
// AddTool ensures by appending indexes as items are added.
void DravToolShelf::LayOut() {
    int32_t x = 5;
    int32_t rowOffset = 0;
    size_t groupIndex = 0;
    bool groupStart = true;
    for (size_t i = 0; i < items.size(); ++i) {
        qvControl& item = *items[i];
        if (groupStart && !groupEnds.empty() && groupIndex < groupEnds.size()) {
            int32_t width = 0;
            for (size_t k = i; k <= size_t(groupEnds[groupIndex]) && k < items.size(); ++k) width += WidthOf(*items[k]);
            // With a frame 300 wide, a group of three 24-pixel buttons at x = 250 would end at
            // 322, past the limit of 295, so it starts the next row at x = 0, 36 pixels lower.
            // Items after the last group end are not tested and continue on their row.
            if (x + width > frame.GetWidth() - 5) {
                x = 0;
                rowOffset += 36;
            }
        }
        // The item that ends a group makes the next item a group start, and the index then moves
        // on to the next group's end.
        groupStart = groupIndex < groupEnds.size() && int32_t(i) == groupEnds[groupIndex];
        if (groupStart) ++groupIndex;
        // Item 29 holds a menu and two sliders and is made 31 pixels high. Lowering its bottom by
        // 7 to 36 puts its top at 5 in the first row, close to that of its neighbours.
        PlaceItem(item, x, rowOffset + 29 + (item.GetId() == 29 ? 7 : 0));
        x += WidthOf(item);
        for (size_t g = 0; g < gapPositions.size(); ++g) {
            if (gapPositions[g] == int32_t(i)) x += gapWidths[g];
        }
    }
    if (!showSubTools) return;
    qvControl* current = FindItem(tool);
    // The Pencil's row, which holds its slider, starts at the left edge; the other rows are set in
    // by 5.
    x = tool == 15 ? 0 : 5;
    for (SubToolEntry& entry : subTools) {
        if (entry.owner != current || current == nullptr) {
            if (entry.control != nullptr) entry.control->Hide();
            continue;
        }
        if (entry.control == nullptr) {
            // With 24-pixel buttons the Pen row puts 43 at 5, 47 at 36 and 44 at 67: each gap adds
            // 7 to the width of the button before it.
            x += 7;
            continue;
        }
        // The bottom of 65 is one row height of 36 below the first row's 29.
        PlaceItem(*entry.control, x, 65);
        entry.control->Show();
        x += WidthOf(*entry.control);
    }
}

// The action is a plain function pointer, so the lambdas passed here cannot capture anything; what
// they need travels in the one integer.
void DravToolShelf::ForEachView(void (*action)(DravToolShelfView&, int32_t), int32_t value) {
    for (DravToolShelfView* view : views) action(*view, value);
}

// An undo step of the scene's settings, which hold its background.
static void RecordBackgroundUndo() {
    // Without an application, scene manager or scene no step is recorded. Call this before the
    // views are changed, since the step must hold the settings as they were.
    TolbraneApp* app = GetApp();
    DravSceneManager* scenes = app != nullptr ? app->GetSceneManager() : nullptr;
    if (SceneX* scene = scenes != nullptr ? scenes->GetScene() : nullptr) RecordUndoForSettings(*scene);
}

// Dispatches on the control id, and the order of the branches matters: the ids with special
// handling come before the general tool range. The meaning of event.value depends on the control:
// a double click for tools, the chosen value for menus, the changed part for item 29. The parent
// is notified for each id, and the answer is false in each case.
bool DravToolShelf::HandleEvent(qvEvent& event) {
    const int32_t id = event.id;
    // The flag can also be set by a menu, as "No Split" has the value 1, so it must be used
    // together with a test of the id, as the zoom and selection cases do.
    const bool doubleClick = event.value == 1 && id >= 4 && id <= 64 && id != 20 && id != 21 && id != 22;
    if (id >= 0 && id <= 3) {
        SetMode(id);
    } else if (id == 9 || id == 10) {
        SetTool(id, -1, true);
        if (doubleClick) ForEachView([](DravToolShelfView& v, int32_t) { v.FitView(); v.RedrawView(); }, 0);
    } else if (id == 20) {
        auto* button = dynamic_cast<qvPictureButton*>(FindItem(20));
        if (button != nullptr) button->TogglePressed();
        const bool pressedNow = button != nullptr && button->IsPressed();
        ForEachView([](DravToolShelfView& v, int32_t shaded) { v.SetShadingMode(shaded ? 2 : 0); v.RedrawView(); },
                    pressedNow ? 1 : 0);
    } else if (id == 21 || id == 22) {
        auto* button = dynamic_cast<qvTriPictureButton*>(FindItem(id));
        if (button != nullptr) {
            // Item 21 goes 2, 0, 1, 2, while 22 skips state 2 and goes 0, 1, 0. The views get the
            // state as two flags: 0 is false and false, 1 is true and true, 2 is true and false.
            int32_t next = (button->GetState() + 1) % 3;
            if (id == 22 && next == 2) next = 0;
            button->SetState(next);
            ForEachView([](DravToolShelfView& v, int32_t state) {
                v.SetDrawingQuality(state != 0, state == 1);
                v.RedrawView();
            }, next);
        }
    } else if (id == 25) {
        // The chooser's colour, opacity and image go to every view, and from the views into
        // the scene: the scene's background as it was is the step (a choice that changes
        // nothing leaves none once the command ends).
        RecordBackgroundUndo();
        if (auto* chooser = dynamic_cast<qvBackgroundChooser*>(FindItem(25))) {
            const char* path = chooser->GetImagePath();
            // The chooser's image is cleared before the path and picture are read below, so an
            // empty path is not sent with a picture set earlier.
            if (path == nullptr || path[0] == '\0') chooser->SetImage(nullptr, nullptr);
            DravToolShelfView::Background background;
            background.rgba = chooser->GetColorAndOpacity();
            background.imagePath = chooser->GetImagePath();
            background.picture = chooser->GetImagePicture();
            background.shown = chooser->IsImageShown();
            background.locked = chooser->IsImageLocked();
            background.composition = event.value == 2;
            for (DravToolShelfView* view : views) {
                view->SetBackground(background);
                view->RedrawView();
            }
            chooser->Redraw();
        }
    } else if (id == 27 || id == 28) {
        ApplyViewMenuChoice(event.value, id == 27);
    } else if (id == 29) {
        ColorsChanged(event.value);
    } else if (id == 30 || id == 31) {
        if (multiView != nullptr) {
            multiView->SetLayout(event.value, true);
            multiView->Redraw();
        }
    } else if (id == 32) {
        // Object drags follow the objects' own axes in every view of the multi-view.
        auto* box = dynamic_cast<qvCheckbox*>(FindItem(32));
        const bool on = box != nullptr && box->IsChecked();
        for (int32_t i = 0; multiView != nullptr && i < multiView->ViewCount(); ++i)
            if (DravSceneView* view = multiView->GetView(i)) view->GetController().SetDragUsingObjectAxes(on);
    } else if (id == 33) {
        auto* box = dynamic_cast<qvCheckbox*>(FindItem(33));
        if (trackManager != nullptr && box != nullptr) {
            trackManager->SetSimulationOn(box->IsChecked());
            // The frame asked for is the current one, so the switch takes effect without moving in
            // time.
            trackManager->GoToFrame(trackManager->GetCurrentFrame(), true, false, true);
        }
    } else if (id == 38) {
        // The box is the "DraftGLShaders" setting (saved with the others); the views and the
        // textures they bake follow it and draw again with or without GLSL.
        auto* box = dynamic_cast<qvCheckbox*>(FindItem(38));
        // The setting must be stored and applied before the views redraw, or they would draw once
        // more with the former choice. A missing box counts as off.
        GetProgramSettings().draftGLShaders = box != nullptr && box->IsChecked();
        ApplyProgramSettings();
        ForEachView([](DravToolShelfView& v, int32_t) { v.RedrawView(); }, 0);
    } else if (id == 34 || id == 39) {
        auto* box = dynamic_cast<qvCheckbox*>(FindItem(id));
        const int32_t on = box != nullptr && box->IsChecked() ? 1 : 0;
        if (id == 34) {
            ForEachView([](DravToolShelfView& v, int32_t state) { v.SetAutoFit(state != 0); }, on);
            // Auto-Fit also concerns the panel numbered 15, which is refreshed if it exists.
            if (qvPanelChild* list = OpenPanel(15)) list->Refresh(3);
        } else {
            ForEachView([](DravToolShelfView& v, int32_t state) { v.SetFinalQuality(state != 0); }, on);
        }
    } else if (id == 35) {
        SwitchOfflineCamera(event.value);
    } else if (id == 36) {
        if (auto* drawing = dynamic_cast<DravObjectEditorPanel*>(OpenPanel(14))) drawing->TransferBackground();
    } else if (id == 37) {
        FindFlagLoop(event.shift);
    } else if (id >= 4 && id <= 39 && !(id >= 23 && id <= 32) && (id < 35 || id > 37)) {
        // After the branches above, the ids that arrive here are 4 to 8 and 11 to 19. The -1 lets
        // SetTool restore the sub-tool last used with the tool.
        SetTool(id, -1, true);
    } else if (id >= 40 && id <= 64) {
        // The Pencil's item is its tightness slider: the views draw with what it shows.
        if (auto* slider = id == 48 ? dynamic_cast<qvPictureSlider*>(FindSubToolItem(id)) : nullptr)
            ForEachView([](DravToolShelfView& v, int32_t value) { v.SetPencilTightness(value); },
                        int32_t(std::lround(slider->GetValue())));
        SetSubTool(id, true);
    }
    // A double click on a selection tool selects every object.
    if (doubleClick && objectManager != nullptr && (id == 12 || id == 13 || (id >= 40 && id <= 42))) {
        objectManager->SelectAllObjects(true, false);
        objectManager->SelectionChanged(false);
    }
    // Must be set before the parent is notified, so that the parent can ask which item changed
    // while it handles the notice.
    changedItem = id;
    NotifyParent(0, qvEvent::kOther);
    return false;
}

// Applies the state of checkbox 35 to the scene manager and then brings the views and the light
// panel into line. A scene without cameras ends the call early, which also protects the use of
// camera 0 below. The value 111 leaves the light panel out.
void DravToolShelf::SwitchOfflineCamera(int32_t value) {
    TolbraneApp* app = GetApp();
    DravSceneManager* scenes = app != nullptr ? app->GetSceneManager() : nullptr;
    SceneX* scene = scenes != nullptr ? scenes->GetScene() : nullptr;
    if (scene == nullptr || scene->CameraCount() == 0) return;
    auto* box = dynamic_cast<qvCheckbox*>(FindItem(35));
    scenes->SetOfflineCamera(box != nullptr && box->IsChecked());
    // Going to the frame again comes after the switch and before the redraws, so the views draw
    // with the new camera state.
    if (trackManager != nullptr) trackManager->GoToFrame(trackManager->GetCurrentFrame(), true, false, true);
    if (multiView != nullptr) multiView->Redraw();
    ForEachView([](DravToolShelfView& v, int32_t) { v.RedrawView(); }, 0);
    // The light panel's viewer looks from where the camera now stands.
    if (value == 111) return;
    if (auto* lights = dynamic_cast<DravLightPanel*>(OpenPanel(9))) {
        if (LightDirectionTracker* tracker = lights->Viewer().Tracker()) tracker->MatchCamera(scene->GetCamera(0));
        lights->Refresh(1);
    }
}

// The result is null when the application or its frame manager is missing. Callers can hand it
// straight to dynamic_cast, which gives null for null, and test just once.
qvPanelChild* DravToolShelf::OpenPanel(int32_t number) {
    TolbraneApp* app = GetApp();
    DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    return frames != nullptr ? frames->GetPanel(number) : nullptr;
}

// Searches for a loop frame of "Flag.1" relative to the current frame, shows the result and
// answers with the same text; the text is empty when nothing was found. Holding Shift in
// HandleEvent sets `here`, which passes 0 instead of 30 to the search. The shelf's own track
// manager is preferred to the application's.
std::string DravToolShelf::FindFlagLoop(bool here) {
    TolbraneApp* app = GetApp();
    DravFlagUnitManager* flags = app != nullptr ? app->GetFlagUnitManager() : nullptr;
    DravTrackManager* tracks = trackManager != nullptr ? trackManager : app != nullptr ? app->GetTrackManager() : nullptr;
    if (flags == nullptr || tracks == nullptr) return {};
    const int32_t current = int32_t(tracks->GetCurrentFrame());
    double best = 0;
    const int32_t frame = flags->FindFlagLoopFrame("Flag.1", 0, current, here ? 0 : 30, true, best);
    if (frame < 0) {
        // No flag, no cloth, or a start before the reference: there is no loop frame to report.
        Beep();
        return {};
    }
    // Both buffers have a fixed size and their sizes are passed along, so the report is cut off if
    // it does not fit in 256 bytes.
    char timecode[64] = "";
    tracks->FormatTimecode(frame, timecode, int(sizeof timecode), false);
    char report[256];
    std::snprintf(report, sizeof report, "Loop Frame: %.2f\r\rLoop Timecode: %s\r\rBest Value: %.2f", double(frame),
                  timecode, best);
    qvPanelChild* view3D = OpenPanel(1);
    ShowAttentionMessage(report, view3D);
    if (view3D != nullptr) view3D->Refresh(0);
    if (auto* timeline = dynamic_cast<DravAnimTimelinePanel*>(OpenPanel(2))) timeline->GoToFrame(frame, true);
    return report;
}

// The part tells which control of item 29 was moved, and just that property is sent to the views;
// sending the others too would overwrite values that a view set for itself.
void DravToolShelf::ColorsChanged(int32_t part) {
    auto* colors = dynamic_cast<qvMenuSlider*>(FindItem(29));
    if (colors == nullptr) return;
    // A scheme sets the swatch, which gives the scene its background.
    if (part == qvMenuSlider::kMenuId) RecordBackgroundUndo();
    // The sliders show percent and the views take fractions, so 50 becomes 0.5. True reads the
    // upper slider, for selected objects, and false the lower one.
    const double selected = colors->GetSliderValue(true) * 0.01, unselected = colors->GetSliderValue(false) * 0.01;
    int32_t grid = 0;
    const int32_t scheme = colors->Menu()->GetSelectedValue(&grid);
    for (DravToolShelfView* view : views) {
        if (part == qvMenuSlider::kTopSliderId) view->SetObjectOpacity(true, selected);
        if (part == qvMenuSlider::kBottomSliderId) view->SetObjectOpacity(false, unselected);
        if (part == qvMenuSlider::kMenuId) view->SetColorScheme(scheme, grid == 100);
        view->RedrawView();
    }
    // The controls show what the first view took from the scheme.
    DravToolShelfView::Colors taken;
    // Reading back is needed for a scheme alone, since a scheme can change the background and both
    // opacities in the views. The first view stands for the others. After a slider move the slider
    // already shows the right value.
    if (part != qvMenuSlider::kMenuId || views.empty() || !views.front()->GetColors(taken)) return;
    if (auto* chooser = dynamic_cast<qvBackgroundChooser*>(FindItem(25))) {
        chooser->SetColor(taken.background[0], taken.background[1], taken.background[2]);
        chooser->SetOpacity(taken.background[3]);
    }
    colors->SetSliderValue(taken.selectedOpacity * 100.0, true);
    colors->SetSliderValue(taken.unselectedOpacity * 100.0, false);
}

// Values 10512 to 10521 are presets, 10522 frames all objects, 10523 frames the selection and
// 10524 saves a view. Other values go to the camera manager less 10514, so 10525 arrives as 11.
// Negative values mean no choice and are ignored.
void DravToolShelf::ApplyViewMenuChoice(int32_t value, bool menuFlag) {
    if (value < 0) return;
    // Saving is handled before the loop because it takes one camera, that of the first view, and
    // must ask for a name just once.
    if (value == 10524) {
        SaveNamedView(menuFlag);
        return;
    }
    // Turns the order of the menu into the numbers that SetCameraPreset takes: 10513 is index 1
    // and gives 8. The table has ten entries to match the range tested in the loop, so the two
    // must change together.
    static constexpr int32_t kPresets[10] = {0, 8, 4, 6, 5, 7, 1, 2, 3, 9};
    TolbraneApp* app = GetApp();
    DravCameraManager* cameras = app != nullptr ? app->GetCameraManager() : nullptr;
    for (DravToolShelfView* view : views) {
        Camera* camera = view->ViewCamera();
        // A view without a camera is passed over and not redrawn; the views after it still get the
        // choice.
        if (camera == nullptr) continue;
        if (value >= 10512 && value <= 10521)
            SetCameraPreset(camera, kPresets[value - 10512], menuFlag, cameraOptionA, cameraOptionB, true);
        else if (value == 10522)
            camera->FrameAllObjects(0.1, cameraOptionA, cameraOptionB, false);
        else if (value == 10523)
            camera->FrameSelection(0.1, cameraOptionA, cameraOptionB);
        else if (cameras != nullptr)
            cameras->ApplyViewPreset(value - 10514, true, camera, false);
        view->RedrawView();
    }
}

// Stores the first view's camera under a name the user types and refills the menu that asked for
// it. The menu, manager and camera are checked before the prompt, so the user is not asked for a
// name that could not be saved.
void DravToolShelf::SaveNamedView(bool menuFlag) {
    auto* menu = dynamic_cast<qvMenu*>(FindItem(menuFlag ? 27 : 28));
    TolbraneApp* app = GetApp();
    DravCameraManager* cameras = app != nullptr ? app->GetCameraManager() : nullptr;
    Camera* camera = views.empty() ? nullptr : views.front()->ViewCamera();
    if (menu == nullptr || cameras == nullptr || camera == nullptr) return;
    char name[256] = {};
    if (!AskForText(nullptr, "View Name", "Enter View Name:", 20, "", name)) return;
    // A name in use is replaced only if the alert answers 1, the Yes button; otherwise the call
    // ends with the old view kept. The old view is deleted before the new one is saved, so the
    // name does not stand for two views.
    if (cameras->FindView(name) != nullptr) {
        if (ShowAlert(this, "That name is in use. Do you want to replace this view?", "Yes", "No", nullptr, 0, "") != 1)
            return;
        cameras->DeleteView(name);
    }
    cameras->SaveCurrentView(name, camera);
    cameras->FillViewMenu(*menu, true);
    menu->SetTitle("Views", false, false);
}

// Paints the plain background across the frame. Without a device context nothing is painted, and
// the answer is still true.
bool DravToolShelf::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc != nullptr) FillBox(dc, 0, 0, frame.GetWidth(), frame.GetHeight(), PresetRef(1));
    return true;
}
