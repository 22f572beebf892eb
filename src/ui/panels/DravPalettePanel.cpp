/*
 * Shows the current object's materials in six docks and edits how the selected one is mapped and
 * tiled. RefreshDocks fills the docks from the object's stored stacks, and ShowDockMapping then
 * sets selectedDock and loads the pane. Which dock is selected is kept in the material styles, so
 * selectedDock must be worked out again after the selection changes; at -1 the mapping methods
 * write nothing. HandleEvent takes the undo step, changes docks or stacks, and then lays out and
 * refreshes other panels. Mapping edits go to the parts of the selected objects that share a
 * material, not just to one dock.
 */
#include "ui/panels/DravPalettePanel.h"

#include "ui/controls/DravSwatchControl.h"
#include "ui/panels/DravMaterialPanel.h"
#include "ui/panels/DravObjectStylePanel.h"
#include "ui/panels/DravProfilePanel.h"
#include "ui/views/DravProfileViewer.h"
#include "ui/views/ProfilePointEditor.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravFrameManager.h"
#include "managers/DravMaterialManager.h"
#include "managers/DravObjectManager.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "render/DravSceneRenderer.h"
#include "render/ViewRenderState.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "materials/MaterialStack.h"
#include "materials/MaterialX.h"
#include "scene/BoundingBox.h"
#include "scene/Camera.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvDivider.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvPictureFrame.h"
#include "toolkit/controls/qvTransform.h"
#include "toolkit/controls/qvTwirlyPane.h"
#include "foundation/qvColor.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvEvent.h"
#include "foundation/AttentionMessage.h"
#include "foundation/Matrix4.h"

#include "platform/UIServices.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The aspect of the rendered frame (pixel aspect times width over height), 1 without a renderer.
static double FrameAspect() {
    TolbraneApp* app = GetApp();
    DravSceneManager* scenes = app != nullptr ? app->GetSceneManager() : nullptr;
    if (scenes == nullptr) return 1.0;
    const ViewRenderState& state = scenes->GetRenderer().state;
    // The negated comparisons turn away zero, negative values and values that are not numbers. For
    // example, 1920 by 1080 with pixel aspect 1 gives about 1.78.
    if (!(state.outputHeight > 0.0) || !(state.outputWidth > 0.0) || !(state.pixelAspect > 0.0)) return 1.0;
    return state.pixelAspect * state.outputWidth / state.outputHeight;
}

// Stands for "no material": RefreshDocks shows an empty dock for a material of this name, and
// emptying a dock assigns it.
static constexpr const char* kDefaultMaterial = "defaultMtl";
// How often a dock's material may repeat across a part, each way.
static constexpr int32_t kMinTiles = 1;
static constexpr int32_t kMaxTiles = 100;

// The closed tiling menu's short names of the tiling styles.
static const char* TilingLabel(int32_t tiling) {
    if (tiling == 1) return "None - Last Color";
    // Any style other than 1 and 3 is labelled as repeating, unknown values included.
    return tiling == 3 ? "Tiling - Mirror" : "Tiling - Repeat";
}

static int32_t TilesOf(const qvEditField& field) {
    // Text that does not start with a number reads as 0 and becomes 1; 250 becomes 100.
    return std::clamp(std::atoi(field.GetText().c_str()), kMinTiles, kMaxTiles);
}

static DravObjectManager* Objects() { return GetApp() != nullptr ? GetApp()->GetObjectManager() : nullptr; }
static DravMaterialManager* Materials() { return GetApp() != nullptr ? GetApp()->GetMaterialManager() : nullptr; }

// Null when the app, the frame manager or the panel is missing. The dynamic casts on the result
// pass a null through, so callers need only one test.
static qvPanelChild* OpenPanel(int32_t number) {
    TolbraneApp* app = GetApp();
    DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    return frames != nullptr ? frames->GetPanel(number) : nullptr;
}

static void RefreshPanel(int32_t number, int32_t code) {
    if (qvPanelChild* panel = OpenPanel(number)) panel->Refresh(code);
}

static void RedrawEditorSwatch() {
    if (auto* editor = dynamic_cast<DravMaterialPanel*>(OpenPanel(6))) editor->RedrawSwatch();
}

// A row with null text becomes a separator, and its value is not used.
struct MappingEntry {
    int32_t value;
    const char* text;
};
// The values are what WriteMapping stores in an item's mappingStyle. Rows can change places
// freely, but a new number for a row would change what stored mappings mean.
static constexpr MappingEntry kMappings[] = {
    {2, "UV (proportional)"}, {1, "UV (fit)"}, {0, nullptr}, {3, "Spherical"}, {0, nullptr},
    {6, "Front (Planar Z+)"}, {9, "Back (Planar Z-)"}, {4, "Right (Planar X+)"}, {7, "Left (Planar X-)"},
    {5, "Top (Planar Y+)"}, {8, "Bottom (Planar Y-)"}, {0, nullptr}, {10, "Cylindrical X"}, {11, "Cylindrical Y"},
    {12, "Cylindrical Z"}, {0, nullptr}, {13, "Cubic"}, {0, nullptr}, {14, "Camera View"},
};

DravPalettePanel::DravPalettePanel(const qvRect& frame, qvWindow* parentWindow)
    : qvPanelChild(frame, parentWindow, "DravPalettePanel") {
    Create();
    SetPanelToolTip("Show all materials applied to an object");
    SetPanelHelpText(
        "The primary selection is the object with\rthe red bounding box.  Secondary\rselections have green bounding "
        "boxes.\r\rMaterials for only the primary selection\rare shown in this palette; but if you\rchange the "
        "material, all selected objects\rare changed.");
    deleteButton = std::make_unique<qvPictureButton>(qvRect(0, 0, 15, 15), this, kDeleteId);
    deleteButton->SetButtonKind(5);
    deleteButton->SetNormalPicture(20828);
    deleteButton->SetHoverDownPicture(20828);
    deleteButton->SetToolTip("Delete the selected swatches", false);
    nameCaption = std::make_unique<qvCaption>(qvRect(10, 5, 130, 22), this, "");
    nameCaption->SetToolTip("The name of the primary selection", false);
    nameCaption->SetHelpText(GetPanelHelpText(), false);
    menu = std::make_unique<qvMenu>(qvRect(0, 5, 120, 22), this, kMenuId);
    menu->AddItem("Swap Materials", kSwap);
    menu->AddItem("Delete Selected Materials", kClear);
    menu->SetTitle("Palette Commands", false, false);
    menu->SetToolTip("These commands work on selected\rswatches in the Material Docks", false);
    headerLine = std::make_unique<qvFill>(qvRect(0, 24, 1, 25), this, qvColor(4), false);
    static constexpr int32_t kMarkerPictures[kDocks] = {185, 181, 182, 183, 184, 180};
    for (int32_t i = 0; i < kDocks; ++i) {
        // Dock ids run on from kFirstDockId, and HandleEvent subtracts that to get the index back.
        // The ids of the six docks must stay in one unbroken run.
        docks[size_t(i)] = std::make_unique<DravSwatchControl>(qvRect(0, 0, 60, 60), this, kFirstDockId + i, 1, true,
                                                               true, true, false);
        docks[size_t(i)]->SetFallbackPicture(28101);
        markers[size_t(i)] = std::make_unique<qvPictureButton>(qvRect(0, 0, 13, 13), this, kFirstMarkerId + i);
        markers[size_t(i)]->SetButtonKind(5);
        markers[size_t(i)]->SetNormalPicture(kMarkerPictures[i]);
        char tip[32];
        std::snprintf(tip, sizeof tip, "Material Dock %d", i + 1);
        markers[size_t(i)]->SetToolTip(tip, false);
        char help[512];
        std::snprintf(help, sizeof help,
                      "Double click a swatch to edit it in the\rMaterial Editor.\r\rAssign a material to an object "
                      "by\rdragging a swatch onto the green\rmarkers in the Material Set-up panel.\r\rAny place you "
                      "see a little green #%d\rmarker, the object will be colored\rwith the material in this "
                      "dock.\r\rChanging what's in the dock will\rchange what's applied to the object.",
                      i + 1);
        markers[size_t(i)]->SetHelpText(help, false);
    }
    qvRect local;
    GetLocalBounds(local);
    divider = std::make_unique<qvDivider>(qvRect(5, 145, local.GetWidth() - 5, 147), this,
                                          qvColor(0x6666, 0x6666, 0x6666, 0), false);
    pane = std::make_unique<qvTwirlyPane>(qvRect(5, 150, local.GetWidth() - 5, 350), this, kPaneId, "Material", true,
                                          false, qvTwirlyPane::kHeaderHeight);
    dockPicture = pane->AddPictureFrame(5, 5, 50, 50, 6);
    dockPicture->SetSelectable(false);
    static constexpr const char* kMappingTip = "Choose the way images are\rapplied to the object";
    pane->AddLabel(79, 7, "Mapping:")->SetToolTip(kMappingTip, false);
    mappingMenu = pane->AddMenu(132, 7, kMappingMenuId, 115);
    mappingMenu->SetToolTip(kMappingTip, false);
    for (const MappingEntry& entry : kMappings) {
        if (entry.text == nullptr) mappingMenu->AddSeparator();
        else mappingMenu->AddItem(entry.text, entry.value);
    }
    mappingMenu->SelectValue(2);
    pane->AddHorizontalDivider(74, 29, 235);
    mapTransform = pane->AddTransform(72, 36, local.GetWidth() - 20, kTransformId, false, true);
    pane->AddHorizontalDivider(62, 126, 247);
    tilingMenu = pane->AddMenu(67, 136, kTilingMenuId, 115);
    tilingMenu->AddItem("Tiling - Repeat", 2);
    tilingMenu->AddItem("Tiling - Mirror", 3);
    tilingMenu->AddItem("No Tiling - Use Last Color", 1);
    tilingMenu->SelectValue(2);
    tilingMenu->SetToolTip("Choose the method used to repeat\rthe material on the object", false);
    tilingMenu->SetHelpText(
        "- Repeating Tiling Ð each repeat looks the\rsame as the original\r\r- Mirror Tiling Ð flips each "
        "tile as it is\rrepeated\r\r- No Tiling Use Last Color Ð Applies the tile \ronce then uses the edge "
        "colors of the\rtiles for the rest of the object.",
        false);
    tilingXCapEd = pane->AddCapEd(198, 136, 8, kTilingXId, "X", 1, 1, 10);
    tilingYCapEd = pane->AddCapEd(257, 136, 8, kTilingYId, "Y", 1, 1, 10);
    for (qvCapEd* field : {tilingXCapEd, tilingYCapEd}) {
        field->GetField()->SetRange(kMinTiles, kMaxTiles);
        field->SetToolTip("Set how many times a material is repeated\racross the surface of the object.", false);
    }
    tilingX = tilingXCapEd->GetField();
    tilingY = tilingYCapEd->GetField();
    // Has to come last: it reaches the docks, the markers, the pane and its fields, and lays them
    // out through RefreshDocks.
    Refresh(0);
}

DravPalettePanel::~DravPalettePanel() = default;

// The one object whose stacks the docks and the pane show. It can be null; edits still go to the
// whole selection.
Object* DravPalettePanel::MaterialTarget() {
    DravObjectManager* objects = Objects();
    return objects != nullptr ? objects->CurrentOrFirstCharObject() : nullptr;
}

// How many docks a primitive has: one per material part its mesh carries.
static int32_t DocksOfPrimitive(const ObjectP& primitive) {
    // Tested before the type, because a fractured primitive has six docks whatever it is: a
    // cylinder goes from 3 to 6.
    if (primitive.HasStateFlags(Object::kStateHasFragments)) return 6;
    switch (primitive.PrimitiveType()) {
        case PrimitiveType::Custom:
        case PrimitiveType::Cube:
        case PrimitiveType::Slab: return 6;
        case PrimitiveType::Cylinder: return 3;
        case PrimitiveType::Cone: return 2;
        case PrimitiveType::Pyramid3: return 4;
        case PrimitiveType::Pyramid4: return 5;
        case PrimitiveType::Null:
        case PrimitiveType::GroupNull: return 0;
        default: return 1;
    }
}

// Lays out from top to bottom, with y carried from the dock rows to the divider and the pane. The
// pane keeps its height, which also enters the minimum height of the panel.
bool DravPalettePanel::OnSize(qvEvent&) {
    qvRect local;
    GetLocalBounds(local);
    const int32_t W = local.GetWidth();
    menu->SetFrame(qvRect(W - 125, 5, W - 5, 22));
    deleteButton->SetFrame(qvRect(W - 145, 6, W - 130, 21));
    headerLine->SetFrame(qvRect(0, 24, W, 25));
    int32_t x = 5, y = 30;
    for (int32_t i = 0; i < kDocks; ++i) {
        // A hidden dock takes up no cell, so the shown ones close up. This is why RefreshDocks
        // calls OnSize after showing and hiding.
        if (docks[size_t(i)]->IsHidden()) continue;
        docks[size_t(i)]->SetFrame(qvRect(x + 13, y, x + 73, y + 60));
        markers[size_t(i)]->SetFrame(qvRect(x, y + 45, x + 13, y + 58));
        x += 90;
        // Asks whether one more cell fits. At W = 300 the cells start at 5, 95 and 185; the next
        // would start at 275 and end at 358, so x goes back to 5 and y from 30 to 110.
        if (x + 83 > W) {
            x = 5;
            y += 80;
        }
    }
    divider->SetFrame(qvRect(5, y + 80, W - 5, y + 82));
    qvRect paneFrame;
    pane->GetFrame(paneFrame);
    pane->SetFrame(qvRect(5, y + 87, W - 5, y + 87 + paneFrame.GetHeight()));
    SetMinContentWidth(0, false);
    SetMinContentHeight(y + 87 + paneFrame.GetHeight() + 5, false);
    return true;
}

bool DravPalettePanel::OnMouseDown(qvEvent&) {
    // Selection is kept in the style list, so clearing it there leaves ShowDockMapping without a
    // selected dock, and the pane is hidden.
    if (DravMaterialManager* materials = Materials()) materials->Styles().DeselectAll();
    UpdateMappingPane();
    RedrawEditorSwatch();
    RefreshPanel(8, 0);
    return false;
}

bool DravPalettePanel::OnKeyDown(qvEvent& event) {
    if (event.keyCode != 8 && event.keyCode != 1046) return qvPanelChild::OnKeyDown(event);  // the window's
    // Posts the menu's clear command instead of clearing here, so that the undo step and the
    // refreshes in HandleEvent are run for the key as well.
    PostNotify(kMenuId, kClear, qvEvent::kOther);
    return false;
}

void DravPalettePanel::Refresh(int32_t) {
    // The docks come first, since ShowDockMapping reads the styles they hold.
    RefreshDocks();
    UpdateMappingPane();
    char name[256] = "";
    if (DravObjectManager* objects = Objects()) objects->GetFirstSelectedName(name, sizeof name);
    nameCaption->SetTitle(name);
}

// Matches materials to styles by name and shows just the first material of each stack. A missing
// target empties and hides the docks.
void DravPalettePanel::RefreshDocks() {
    Object* target = MaterialTarget();
    DravMaterialManager* materials = Materials();
    for (int32_t i = 0; i < kDocks; ++i) {
        DravStyle* style = nullptr;
        MaterialStack* stack =
            target != nullptr && target->GetKind() == kKindObject ? target->StoredMaterialStack(i, true) : nullptr;
        auto* material = stack != nullptr ? dynamic_cast<MaterialX*>(stack->GetFirstMaterial()) : nullptr;
        if (material != nullptr && std::strcmp(material->GetName(), kDefaultMaterial) != 0 && materials != nullptr) {
            style = materials->Styles().FindByName(material->GetName());
            // A material the library does not know gets a style here, so a mere refresh can add to
            // the material list.
            if (style == nullptr) style = materials->AddStyleForMaterial(*material);
        }
        docks[size_t(i)]->SetStyle(style, true);
    }
    // An object that is not a primitive shows all six docks; a primitive shows as many as
    // DocksOfPrimitive allows.
    int32_t shown = target == nullptr ? 0 : kDocks;
    if (auto* primitive = dynamic_cast<ObjectP*>(target)) shown = DocksOfPrimitive(*primitive);
    for (int32_t i = 0; i < kDocks; ++i) {
        if (i < shown) {
            docks[size_t(i)]->Show();
            markers[size_t(i)]->Show();
        } else {
            docks[size_t(i)]->Hide();
            markers[size_t(i)]->Hide();
        }
    }
    qvEvent size;
    OnSize(size);
}

bool DravPalettePanel::IsDockMaterial(const char* name) const {
    if (name == nullptr) return false;
    for (const auto& dock : docks)
        if (dock->HeldStyle() != nullptr && std::strcmp(dock->HeldStyle()->GetName(), name) == 0) return true;
    return false;
}

// For a material that was edited but not replaced: the docks are redrawn, not filled again. If no
// dock holds the name, or it is null, the pane and the other panels are left alone.
void DravPalettePanel::RefreshDocksHolding(const char* name) {
    bool any = false;
    for (const auto& dock : docks) {
        if (dock->HeldStyle() == nullptr || name == nullptr || std::strcmp(dock->HeldStyle()->GetName(), name) != 0)
            continue;
        dock->Redraw();
        any = true;
    }
    if (!any) return;
    ShowDockMapping();
    RefreshPanel(1, 1);
    RerenderSplitsStyleSwatch();
}

// Changes the dock and then the selected objects. A null style empties the dock, which ApplyDock
// turns into the default material. An index out of range is ignored.
void DravPalettePanel::SetDockMaterial(int32_t dock, DravMaterialStyle* style) {
    if (dock < 0 || dock >= kDocks) return;
    docks[size_t(dock)]->SetStyle(style, true);
    ApplyDock(dock);
}

void DravPalettePanel::ApplyDock(int32_t dock) {
    DravObjectManager* objects = Objects();
    if (objects == nullptr || dock < 0 || dock >= kDocks) return;
    DravStyle* style = docks[size_t(dock)]->HeldStyle();
    if (style != nullptr)
        objects->AssignMaterialToSelection(dock, style->GetName(), false, true);
    else
        objects->AssignMaterialToSelection(dock, kDefaultMaterial, true, false);
    RefreshPanel(1, 1);
    RerenderSplitsStyleSwatch();
}

// The map transform as the transform control shows it, and back.
static qvPlacement PlacementOf(NodeTransform& transform) {
    qvPlacement placement;
    const Point3 parts[4] = {transform.GetOrigin(), transform.GetTranslate(), transform.GetRotate(),
                             transform.GetScale()};
    // Must list the fields in the same order as parts above, since the loop pairs them by index.
    double* fields[4] = {placement.origin, placement.translation, placement.rotation, placement.scale};
    for (int32_t i = 0; i < 4; ++i) {
        fields[i][0] = parts[i].x;
        fields[i][1] = parts[i].y;
        fields[i][2] = parts[i].z;
    }
    return placement;
}

static NodeTransform TransformOf(const qvPlacement& placement) {
    // Built afresh with fixed orders, so only origin, translation, rotation and scale come over
    // from the control.
    NodeTransform transform("trs", "xyz");
    const auto point = [](const double (&v)[3]) { return Point3{v[0], v[1], v[2]}; };
    transform.SetOrigin(point(placement.origin));
    transform.SetTranslate(point(placement.translation));
    transform.SetRotate(point(placement.rotation));
    transform.SetScale(point(placement.scale));
    return transform;
}

void DravPalettePanel::UpdateMappingPane() {
    // All docks are redrawn, not just one, because a click can change the selection of more than
    // one style.
    for (const auto& dock : docks) dock->Redraw();
    ShowDockMapping();
}

void DravPalettePanel::ShowDockMapping() {
    selectedDock = -1;
    // Takes the lowest dock whose style has select state 1. If two docks hold the same style, both
    // count as selected and the first one wins.
    for (int32_t i = 0; i < kDocks && selectedDock < 0; ++i)
        if (docks[size_t(i)]->HeldStyle() != nullptr && docks[size_t(i)]->HeldStyle()->GetSelectState() == 1)
            selectedDock = i;
    Object* target = MaterialTarget();
    MaterialStack* stack = target != nullptr && selectedDock >= 0 ? target->StoredMaterialStack(selectedDock, true) : nullptr;
    MaterialStackItem* item = stack != nullptr ? stack->FirstItem() : nullptr;
    if (item == nullptr) {
        pane->Hide();
        return;
    }
    // Needs no null test: an item was found, so selectedDock is valid, and the loop above chose it
    // for holding a style.
    DravStyle* style = docks[size_t(selectedDock)]->HeldStyle();
    pane->SetCaptionText(style->GetName());
    dockPicture->SetPicture(style->GetThumbnail(50, 50));
    mappingMenu->SelectValue(item->mappingStyle);
    mapTransform->LoadTransform(PlacementOf(item->mapTransform));
    tilingMenu->SelectValue(item->tilingStyle);
    tilingMenu->SetTitle(TilingLabel(item->tilingStyle), true, false);
    // The cast drops any fraction, so the field shows whole repeats.
    tilingX->SetText(std::to_string(int32_t(item->tilingX)).c_str());
    tilingY->SetText(std::to_string(int32_t(item->tilingY)).c_str());
    // Style 1 lays the image once, so the repeat counts have no use and are switched off.
    if (item->tilingStyle == 1) {
        tilingXCapEd->Disable();
        tilingYCapEd->Disable();
    } else {
        tilingXCapEd->Enable();
        tilingYCapEd->Enable();
    }
    pane->Show();
}

// Takes its values from the controls, not from an argument. The pane must therefore already show
// the selected dock, or another dock's settings would be written. Only the first item of the stack
// is changed, and an empty stack is left as it is.
void DravPalettePanel::WriteMapping(MaterialStack& stack) {
    MaterialStackItem* item = stack.FirstItem();
    if (item == nullptr) return;
    item->mappingStyle = mappingMenu->GetSelectedValue();
    item->SetMapTransform(TransformOf(mapTransform->Transform()));
    item->tilingStyle = tilingMenu->GetSelectedValue();
    tilingMenu->SetTitle(TilingLabel(item->tilingStyle), true, false);
    item->tilingX = TilesOf(*tilingX);
    item->tilingY = TilesOf(*tilingY);
}

// Lets go of the style pointers without assigning anything, so the objects keep their materials;
// SetDockMaterial, by contrast, changes the objects too.
void DravPalettePanel::ForgetDocks() {
    for (auto& dock : docks) dock->SetStyle(nullptr, false);
    selectedDock = -1;
}

void DravPalettePanel::SwapDockMaterials() {
    int32_t primary = -1, secondary = -1;
    for (int32_t i = 0; i < kDocks && (primary < 0 || secondary < 0); ++i) {
        DravStyle* style = docks[size_t(i)]->HeldStyle();
        if (style == nullptr) continue;
        if (style->GetSelectState() == 1 && secondary < 0) primary = i;
        if (style->GetSelectState() == 2) secondary = i;
    }
    if (primary < 0 || secondary < 0) {
        ShowAttentionMessage("\rPrimary and secondary materials must be selected in the palette for swapping.");
        return;
    }
    // Both styles are read before either dock changes, because the first SetDockMaterial
    // overwrites the style held by the primary dock.
    auto* first = static_cast<DravMaterialStyle*>(docks[size_t(primary)]->HeldStyle());
    auto* second = static_cast<DravMaterialStyle*>(docks[size_t(secondary)]->HeldStyle());
    SetDockMaterial(primary, second);
    SetDockMaterial(secondary, first);
}

void DravPalettePanel::ClearSelectedDocks() {
    DravObjectManager* objects = Objects();
    DravMaterialManager* materials = Materials();
    for (int32_t i = 0; i < kDocks; ++i) {
        DravStyle* style = docks[size_t(i)]->HeldStyle();
        // Takes any selected state, primary or secondary. Only the objects change here; the docks
        // empty when RefreshDocks reads the stacks again.
        if (style != nullptr && style->GetSelectState() != 0 && objects != nullptr)
            objects->AssignMaterialToSelection(i, kDefaultMaterial, false, true);
    }
    // Has to follow the loop, which reads the select states that this clears.
    if (materials != nullptr) materials->Styles().DeselectAll();
    RefreshDocks();
    RedrawEditorSwatch();
    RefreshPanel(1, 1);
    RerenderSplitsStyleSwatch();
}

// Makes width / height equal tilesX / tilesY by enlarging one side and never shrinking the other.
// A box of 200 by 100 with 1 by 1 tiles has aspect 2 and becomes 200 by 200; with 4 by 1 tiles the
// aspect is 0.5 and it becomes 400 by 100.
void DravPalettePanel::AspectCorrectedExtent(double width, double height, int32_t tilesX, int32_t tilesY,
                                             double& outWidth, double& outHeight) {
    outWidth = width;
    outHeight = height;
    // A mapping without a planar extent, or a flat box, has a zero side: the ratio below
    // would divide by it.
    if (!(width > 0.0) || !(height > 0.0)) {
        // A side that is not positive becomes 0, and the other keeps its length.
        outWidth = width > 0.0 ? width : 0.0;
        outHeight = height > 0.0 ? height : 0.0;
        return;
    }
    // Tile counts that are not both positive are treated as one to one.
    const double tiles = tilesX > 0 && tilesY > 0 ? double(tilesX) / tilesY : 1.0;
    const double aspect = (width / height) / tiles;
    if (aspect < 1.0)
        outWidth = width / aspect;
    else
        outHeight = height * aspect;
}

// The object a selected piece stands for: a fragment whose whole object is selected
// stands for that object.
static Object* PieceOwner(Object& object) {
    auto* parent = dynamic_cast<Object*>(object.GetParent());
    return object.HasStateFlags(Object::kStateIsFragment) && parent != nullptr && parent->IsSelected() ? parent : &object;
}

static Point3 BoxCentre(const BoundingBox& box) {
    return Point3{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, (box.minZ + box.maxZ) / 2};
}

// Writes where a mapping sits: its style, matrix, centre and extent. With spread, one world box
// around the selection serves every object; without it, each object uses the bounds of the piece
// owner. Transform and tiling are left to WriteMappingToSelection.
void DravPalettePanel::ApplyMappingToSelection(int32_t mapping, bool spread) {
    DravObjectManager* objects = Objects();
    SceneX* scene = objects != nullptr ? objects->Scene() : nullptr;
    if (selectedDock < 0 || scene == nullptr) return;
    // Collected once because the list is walked twice: first for the common box, which must be
    // complete, and then to write the items.
    std::vector<Object*> selected;
    int32_t cursor = 0;
    while (Object* object = objects->NextSelectedObject(cursor))
        if (!IsTextObjectMember(object)) selected.push_back(object);
    BoundingBox all;
    if (spread)
        for (Object* object : selected) {
            if (!object->IsActivePiece()) continue;
            const BoundingBox box = object->WorldBoundingBox(0);
            // An empty box would pull its meaningless corners into the common box. For the others,
            // two opposite corners are enough to enclose them.
            if (box.IsEmpty()) continue;
            all.AddPoint(Point3{box.minX, box.minY, box.minZ});
            all.AddPoint(Point3{box.maxX, box.maxY, box.maxZ});
        }
    auto* camera = scene->GetCamera<Camera>(0);
    for (Object* object : selected) {
        BoundingBox box = all;
        if (!spread) {
            const BoundingBox* own = PieceOwner(*object)->PortBoundsForMode(0);
            box = own != nullptr ? *own : BoundingBox::Zero();
        }
        // Stay 0 for an empty box, which AspectCorrectedExtent accepts.
        int32_t w = 0, h = 0;
        if (!box.IsEmpty()) PlanarMappingExtent(mapping, box, w, h);
        // The material is read from each object's own dock, so selected objects with different
        // materials there are all mapped. An object with nothing in that dock is skipped.
        MaterialStack* docked = object->StoredMaterialStack(selectedDock, true);
        MaterialStackItem* first = docked != nullptr ? docked->FirstItem() : nullptr;
        SceneMember* material = first != nullptr ? first->GetMaterial() : nullptr;
        if (material == nullptr) continue;
        for (int32_t part = 0; part < kDocks; ++part) {
            MaterialStack* stack = object->MaterialStackAt(part, true);
            MaterialStackItem* item = stack != nullptr ? stack->FirstItem() : nullptr;
            // Parts other than the selected dock change too if their first item has the same
            // material.
            if (item == nullptr || item->GetMaterial() != material) continue;
            item->applySpread = spread;
            item->mappingStyle = mapping;
            // Without a camera this mapping falls to the branch below and is placed by the box
            // like the others.
            if (mapping == kMappingCamera && camera != nullptr) {
                // Set whatever the caller chose, since this mapping is placed by the camera and
                // not by each object's box.
                item->applySpread = true;
                Matrix4 inverse;
                inverse.AssignInverse(camera->GetWorldMatrix());
                // Joins the object's world matrix with the inverse of the camera's, which relates
                // the object to the camera's own space.
                MultiplyMatrix4(item->applyObjectMatrix, object->GetWorldMatrix(), inverse);
                const double aspect = FrameAspect();
                // Here applyCenter holds lens data, not a centre: x is the zoom, y the frame
                // aspect, and z is 1 for perspective or 0 for any other projection. A lens of 50
                // with an aperture of 25 gives x = 2.
                item->applyCenter = camera->GetProjection() == CameraProjection::Perspective
                                        ? Point3{camera->GetLens() / camera->GetAperture(), aspect, 1.0}
                                        : Point3{1.0 / camera->GetOrthoWidth(), aspect, 0.0};
            } else {
                item->applyObjectMatrix = object->GetWorldMatrix();
                item->applyCenter = BoxCentre(box);
            }
            int32_t tx = 1, ty = 1;
            object->PartTiling(part, tx, ty, false);
            AspectCorrectedExtent(w, h, tx, ty, item->applyWidth, item->applyHeight);
        }
        // Called once per object, after its parts have been written.
        object->SyncMaterialStacks();
    }
}

// Brings the tiling controls into line first, then writes the pane to the selection. The material
// comes from the current target's dock, so objects that do not use that material keep their
// mapping.
void DravPalettePanel::WriteMappingToSelection() {
    tilingMenu->SetTitle(TilingLabel(tilingMenu->GetSelectedValue()), true, false);
    if (tilingMenu->GetSelectedValue() == 1) {
        tilingXCapEd->Disable();
        tilingYCapEd->Disable();
    } else {
        tilingXCapEd->Enable();
        tilingYCapEd->Enable();
    }
    // The text is replaced only when the limits change the number: 150 becomes 100, while 12 is
    // left as typed.
    for (qvEditField* field : {tilingX, tilingY})
        if (TilesOf(*field) != std::atoi(field->GetText().c_str())) field->SetInt(TilesOf(*field));
    DravObjectManager* objects = Objects();
    Object* target = MaterialTarget();
    MaterialStack* docked = target != nullptr && selectedDock >= 0 ? target->StoredMaterialStack(selectedDock, true) : nullptr;
    SceneMember* material = docked != nullptr && docked->FirstItem() != nullptr ? docked->FirstItem()->GetMaterial()
                                                                                : nullptr;
    int32_t cursor = 0;
    // Without a material nothing is written to the objects, though the controls above have already
    // been updated.
    while (material != nullptr && objects != nullptr) {
        Object* object = objects->NextSelectedObject(cursor);
        if (object == nullptr) break;
        for (int32_t part = 0; part < kDocks; ++part) {
            MaterialStack* stack = object->MaterialStackAt(part, true);
            if (stack != nullptr && stack->FirstItem() != nullptr && stack->FirstItem()->GetMaterial() == material)
                WriteMapping(*stack);
        }
        object->SyncMaterialStacks();
    }
}

// Settles the spread in steps where a later one wins. Pieces of one fractured object spread
// without a question, other groups of two or more may be asked about, a UV mapping cancels the
// spread, and the key test at the end turns it on again even for UV.
bool DravPalettePanel::DecideSpread(int32_t mapping) {
    DravObjectManager* objects = Objects();
    std::vector<Object*> members;
    int32_t cursor = 0;
    while (objects != nullptr) {
        Object* object = objects->NextSelectedObject(cursor);
        if (object == nullptr) break;
        if (!IsTextObjectMember(object)) members.push_back(object);
    }
    const bool uv = mapping == 1 || mapping == 2;
    bool spread = false;
    // One fractured object selected with its own pieces is mapped as one.
    const bool onePiecedObject =
        !members.empty() && std::all_of(members.begin(), members.end(), [&](Object* m) {
            return PieceOwner(*m) == PieceOwner(*members.front()) &&
                   m->HasStateFlags(Object::kStateIsFragment | Object::kStateHasFragments);
        });
    if (onePiecedObject)
        spread = true;
    else if (members.size() >= 2 && !uv && selectedDock >= 0 && !AlertsSuppressed())
        spread = ShowAlert(this, "\rWould you like to spread this mapping across all selected objects?", "Yes", "No",
                           nullptr, 0, "") == 1;
    // Needed for the fractured case above, which sets spread without looking at the mapping.
    if (uv) spread = false;
    if (GetUIServices().IsKeyDown(0x10)) spread = true;
    return spread;
}

// Relies on selectedDock as the last ShowDockMapping left it, and gives null when the dock has
// been emptied or its stack has no item.
SceneMember* DravPalettePanel::SelectedDockMaterial() {
    Object* target = MaterialTarget();
    if (target == nullptr || selectedDock < 0 || docks[size_t(selectedDock)]->HeldStyle() == nullptr) return nullptr;
    MaterialStack* stack = target->StoredMaterialStack(selectedDock, true);
    MaterialStackItem* item = stack != nullptr ? stack->FirstItem() : nullptr;
    return item != nullptr ? item->GetMaterial() : nullptr;
}

void DravPalettePanel::RecordUndoForSelection(SceneMember* material) {
    DravObjectManager* objects = Objects();
    if (objects == nullptr) return;
    GrowArray<SceneMember*> members(10);
    int32_t cursor = 0;
    while (Object* object = objects->NextSelectedObject(cursor)) members.Append(object);
    // The material goes into the same list as the objects, so one undo step covers both. With
    // nothing selected and no material, no step is recorded.
    if (material != nullptr) members.Append(material);
    if (members.Count() > 0) RecordUndoForMembers(members, false);
}

void DravPalettePanel::RerenderSplitsStyleSwatch() {
    auto* styles = dynamic_cast<DravObjectStylePanel*>(OpenPanel(5));
    auto* splits = dynamic_cast<DravProfilePanel*>(OpenPanel(12));
    // Both panels are needed: the style being edited comes from the editor in panel 12, and its
    // swatch is in panel 5. The bin ignores a style it does not hold.
    if (styles == nullptr || splits == nullptr || splits->Toolbar() == nullptr) return;
    if (ProfilePointEditor* editor = splits->Toolbar()->Editor()) styles->UpdateSwatchOfStyledObject(editor->GetStyle());
}

bool DravPalettePanel::HandleEvent(qvEvent& event) {
    const int32_t id = event.id, value = event.value;
    DravObjectManager* objects = Objects();
    // What the selected dock holds, before the event changes it.
    SceneMember* material = SelectedDockMaterial();
    // This value asks for an undo step and nothing else, so it returns before the layout and the
    // refreshes below.
    if (value == -12345) {
        RecordUndoForSelection(material);
        return true;
    }
    // The menus say nothing before they change: their undo step is taken here.
    if ((id == kMenuId || id == kMappingMenuId || id == kTilingMenuId) && material != nullptr)
        RecordUndoForSelection(material);
    if (id == kMenuId) {
        if (value == kSwap) SwapDockMaterials();
        if (value == kClear) ClearSelectedDocks();
        RefreshPanel(12, 0);
        RerenderSplitsStyleSwatch();
        Refresh(0);
    } else if (id == kDeleteId) {
        // Only posts the menu's command. The undo step and the clearing happen when that event
        // comes back through this method.
        PostNotify(kMenuId, kClear, qvEvent::kOther);
    } else if (id == kMappingMenuId) {
        const int32_t mapping = mappingMenu->GetSelectedValue();
        // Decided once and kept for both passes below, so the user is not asked a second time.
        const bool spread = DecideSpread(mapping);
        ApplyMappingToSelection(mapping, spread);
        // Fractured objects build their pieces again, which then take the mapping too.
        PointerArray fractured(10);
        int32_t cursor = 0;
        while (objects != nullptr) {
            Object* object = objects->NextSelectedObject(cursor);
            if (object == nullptr) break;
            if (object->HasStateFlags(Object::kStateHasFragments)) fractured.Append(object);
        }
        // The array is filled only inside the loop that tests objects, so a count above 0 means
        // objects is not null. Rebuilding comes between the two passes because the new pieces have
        // to exist before they can be mapped.
        if (fractured.Count() > 0) {
            objects->UpdateFragmentedObjects(fractured, false);
            ApplyMappingToSelection(mapping, spread);
        }
        // Comes after the placement is written and adds the transform and tiling from the pane,
        // which ApplyMappingToSelection does not set.
        WriteMappingToSelection();
    } else if (id == kTransformId || id == kTilingMenuId || id == kTilingXId || id == kTilingYId) {
        WriteMappingToSelection();
    } else if (id >= kFirstDockId && id < kFirstDockId + kDocks) {
        // The click changes the style list and not the dock, so the pane, the editor's swatch and
        // panel 8 are then brought up to date from it.
        if (DravMaterialManager* materials = Materials())
            materials->Styles().ClickSelect(docks[size_t(id - kFirstDockId)]->HeldStyle(), event.shift);
        UpdateMappingPane();
        RedrawEditorSwatch();
        RefreshPanel(8, 0);
        RerenderSplitsStyleSwatch();
    }
    // Reached by every event except the one that only asks for an undo step, ids not handled above
    // included.
    qvEvent size;
    OnSize(size);
    RefreshPanel(1, 1);
    RefreshPanel(14, 4);
    return false;
}
