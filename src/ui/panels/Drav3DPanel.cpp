/*
 * Runs the 3D preview panel: a tool shelf on top, up to four scene views in the middle, and a row
 * with the layout, grid and render-test menus below. Display settings live in the renderer's
 * ViewRenderState; user changes are written there first, and HandViewSettings then copies them
 * into the views. The camera of each view is remembered per layout in cameraNames, so
 * StoreLayoutCameras has to run before a layout is left and PointViewsAtLayout after the new one
 * is set. A test render is drawn into one view as a preview picture until RedrawAllViews drops it.
 * SaveUIState and RestoreUIState move the same settings to and from a saved record.
 */
#include "ui/panels/Drav3DPanel.h"

#include "ui/panels/Drav3DPanelUIState.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravObjectListPanel.h"
#include "ui/panels/DravOutputPanel.h"
#include "ui/panels/internal/PanelServices.h"

#include "ui/controls/DravToolShelf.h"
#include "ui/controls/ThumbnailPicture.h"
#include "ui/views/DravMultiSceneView.h"
#include "ui/views/DravSceneView.h"
#include "ui/views/SceneViewController.h"
#include "ui/panels/DravLightPanel.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravCameraManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "materials/ImageMap.h"
#include "materials/ImageThumbnail.h"
#include "render/ImageBuffer.h"
#include "render/ViewRenderState.h"
#include "scene/Camera.h"
#include "scene/LightX.h"
#include "objects/Object.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "foundation/qvColor.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPicture.h"
#include "toolkit/controls/qvBackgroundChooser.h"
#include "toolkit/controls/qvColorControls.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvDivider.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvPictureButton.h"
#include "foundation/FilePaths.h"
#include "foundation/PathString.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace panels::detail;

// Position i means the same view here, in kInitialCameraTypes and in the slots from kFourCamera1
// on, so the three orders have to stay in step.
static constexpr int32_t kViewIds[4] = {8, 9, 10, 11};
// The standard camera each view starts with: Top, Main, Front, Right.
static constexpr int32_t kInitialCameraTypes[4] = {8, 1, 4, 7};
// A camera type is a number from 1 to 9 and its name sits at type - 1: type 8 is "|CamTop", at
// index 7. The first three have to stay the main and the two user cameras, because
// SetViewCameraClipRange walks exactly types 1 to 3.
static constexpr const char* kCameraTypeNames[9] = {"dflt_cam", "|CamAlt1",  "|CamAlt2", "|CamFront", "|CamBack",
                                                    "|CamLeft", "|CamRight", "|CamTop",  "|CamBottom"};
// Menu texts in the same order as kCameraTypeNames; a change to one list needs the same change in
// the other.
static constexpr const char* kCameraTypeTexts[9] = {"Main Camera",  "User Camera 1", "User Camera 2",
                                                    "Front Camera", "Back Camera",   "Left Camera",
                                                    "Right Camera", "Top Camera",    "Bottom Camera"};

// The first camera slot of each layout (1 to 4) and how many views it shows.
static constexpr int32_t kLayoutFirstSlot[5] = {0, Drav3DPanel::kOneCamera, Drav3DPanel::kTwoVertCamera1,
                                                Drav3DPanel::kTwoHorizCamera1, Drav3DPanel::kFourCamera1};
// Layouts count from 1, so entry 0 is only padding. Layout 3, for example, shows 2 views, whose
// names sit at kTwoHorizCamera1 and the slot after it.
static constexpr int32_t kLayoutViewCount[5] = {0, 1, 2, 2, 4};

// Null and empty paths both give false, so callers can pass a path that has not been set.
static bool IsCompositionPath(const char* path) { return path != nullptr && path[0] == '|'; }

// Gives null when there is no app, no scene manager or no map yet, and also when the default map
// is not an ImageMap, because of the dynamic_cast.
static ImageMap* DefaultBackgroundMap() {
    TolbraneApp* app = GetApp();
    DravSceneManager* scenes = app != nullptr ? app->GetSceneManager() : nullptr;
    return scenes != nullptr ? dynamic_cast<ImageMap*>(scenes->GetDefaultBackgroundImageMap()) : nullptr;
}

// Never gives null: a missing map or a missing path both read as "", so callers can compare the
// result with strcmp directly.
static const char* DefaultBackgroundPath() {
    const ImageMap* map = DefaultBackgroundMap();
    return map != nullptr && map->GetImagePath() != nullptr ? map->GetImagePath() : "";
}

// The scene's default background image takes the path and picture (both empty: cleared).
static void SetDefaultBackgroundImage(const char* path, const qvPicture* picture) {
    SceneX* scene = CurrentScene();
    if (scene == nullptr) return;
    ImageMap* map = DefaultBackgroundMap();
    const bool empty = path == nullptr || path[0] == '\0';
    // Clearing a background that has no map must not create one; a map is made only when there is
    // a path to hold.
    if (map == nullptr) {
        if (empty) return;
        map = new ImageMap(*scene, DravSceneManager::kBackgroundMapName);  // the scene owns it
    }
    map->SetImagePath(empty ? "" : path);
    map->SetThumbnail(ThumbnailOfPicture(picture).get());
    // Runs after path and thumbnail are set, and for a map created just above as well as for one
    // that was already there.
    if (TolbraneApp* app = GetApp(); app != nullptr && app->GetSceneManager() != nullptr)
        app->GetSceneManager()->BindBackgroundImageMap();
}

// The comparison is exact, and null or an unknown name falls back to 1, the main camera. A view
// showing a camera outside the list is therefore treated as showing the main one wherever its name
// passes through here.
int32_t Drav3DPanel::CameraTypeFromName(const char* name) {
    if (name == nullptr) return 1;
    for (int32_t i = 0; i < 9; ++i)
        if (std::strcmp(name, kCameraTypeNames[i]) == 0) return i + 1;
    return 1;
}

// Gives the text shown to the user, not the scene name that CameraTypeFromName reads. Type 1 has a
// second text while the scene manager reports the camera as locked; a type outside 1 to 9 gives
// "".
const char* Drav3DPanel::CameraTypeName(int32_t type) {
    if (type < 1 || type > 9) return "";
    if (type == 1) {
        TolbraneApp* app = GetApp();
        DravSceneManager* scenes = app != nullptr ? app->GetSceneManager() : nullptr;
        if (scenes != nullptr && scenes->IsCameraLocked()) return "Comp Camera (Locked)";
    }
    return kCameraTypeTexts[type - 1];
}

// Corrects the two distances until 0 < near < far, then sets them on the main and user cameras;
// the six fixed side cameras keep their own. With near 50 and far 50, near becomes min(0.1, 25) =
// 0.1; with near 0.1 and far 0.05 it becomes min(0.1, 0.025) = 0.025.
ViewClipRange SetViewCameraClipRange(double nearClip, double farClip) {
    // Written as a negated test so that NaN is replaced too, along with zero and negative
    // distances; a plain "<= 0.0" would let NaN through.
    if (!(nearClip > 0.0)) nearClip = 0.1;
    if (!(farClip > 0.0)) farClip = 30000.0;
    // Equal distances would leave the camera no depth to draw in.
    if (nearClip >= farClip) nearClip = std::min(0.1, farClip * 0.5);
    if (SceneX* scene = CurrentScene())
        for (int32_t type = 1; type <= 3; ++type)
            if (auto* camera = scene->FindCamera<Camera>(kCameraTypeNames[type - 1])) camera->SetClip(nearClip, farClip);
    // The caller gets the distances after correction, even when there was no scene to set them on.
    return {nearClip, farClip};
}

// ---- Construction and layout ---------------------------------------------------------------

static qvRect Box(int32_t left, int32_t top, int32_t width, int32_t height) {
    // qvRect takes edges, not sizes: Box(5, 45, 100, 17) has its right edge at 105 and its bottom
    // edge at 62.
    return qvRect(left, top, left + width, top + height);
}

// Builds the shelf before the views, since each view is handed the shelf and registered with it.
// The frames given here are provisional: ResetForScene at the end runs OnSize, which touches every
// control and so needs all of them to exist.
Drav3DPanel::Drav3DPanel(const qvRect& frame, qvWindow* parentWindow)
    : qvPanelChild(frame, parentWindow, "Drav3DPanel") {
    Create();
    SetPanelToolTip("This is where you get your 3D scene ready for rendering");
    SetPanelHelpText(
        "The 3D Preview panel is where you position your\robjects in 3D space.\r\rThis panel operates in draft "
        "mode.  Click the Render\rPreview button to look at a test rendering of the final\routput.\r\rFor more "
        "control you can split this window into 2 or 4\rviews so you can look at the top, front and side all "
        "at\rthe same time.");
    toolShelf = std::make_unique<DravToolShelf>(qvRect(5, 5, std::max(frame.GetWidth(), 400), 36), this,
                                                kToolShelfId, false, 0, 0, false);
    for (int32_t mode : {0, 3, 1}) toolShelf->AddTool(mode, false);
    toolShelf->AddGap(10);
    for (int32_t tool : {4, 5, 6, 8, 11}) toolShelf->AddTool(tool, false);
    toolShelf->AddGap(10);
    toolShelf->AddTool(13, false);
    if (qvControl* selection = toolShelf->FindItem(13)) selection->SetToolTip("Selection Tool (V)", false);
    toolShelf->AddTool(9, false);
    toolShelf->AddGap(10);
    toolShelf->AddTool(20, false);
    toolShelf->AddGap(10);
    // The choice between items 25 and 26 is made once, from the default background at
    // construction. Later changes of the background are followed through the chooser's lock in
    // Refresh.
    toolShelf->AddTool(IsCompositionPath(DefaultBackgroundPath()) ? 25 : 26, false);
    toolShelf->AddGap(10);
    toolShelf->AddTool(32, false);

    // Colour channels are 16 bits wide: 0.237 * 65535 is 15531.8, cut to 15531.
    const auto grey = uint16_t(0.237 * 65535);
    separator = std::make_unique<qvFill>(Box(0, 40, frame.GetWidth(), 1), this,
                                         qvColor(grey, grey, grey, qvColor::kModelRGB), false);

    // The item values are the layout numbers themselves, 1 to 4; they go unchanged to
    // DravMultiSceneView::SetLayout and index the kLayout tables.
    viewCountMenu = std::make_unique<qvMenu>(Box(5, 45, 100, 17), this, kViewCountMenuId);
    viewCountMenu->AddItem("No Split", 1);
    viewCountMenu->AddItem("Two Vertical ", 2);
    viewCountMenu->AddItem("Two Horizontal", 3);
    viewCountMenu->AddItem("Four Views", 4);
    // Index 3 is "Four Views", whose value is 4, in line with the SetLayout(4) further down.
    viewCountMenu->SelectIndex(3);
    viewCountMenu->SetToolTip("Splits the screen into multiple views", false);
    viewCountMenu->SetHelpText("Once the screen has been split, you can adjust the\rcamera and the view for each "
                               "sub-screen.",
                               false);

    // Other methods address these items by position: 0 is the floor, 1 the checkers, 2 the
    // separator and 3 to 8 the six overlay grids. That is why their index lists skip 2, and why
    // inserting an item here means changing those lists.
    gridMenu = std::make_unique<qvMenu>(Box(110, 45, 100, 17), this, kGridMenuId);
    gridMenu->SetMultiCheck(true);
    gridMenu->AddItem(UiText(260, "Floor"), 10003);
    gridMenu->AddItem(UiText(261, "Alpha Checkers"), 10004);
    gridMenu->AddSeparator();
    static constexpr const char* kGridTexts[6] = {"Action Safe", "Title Safe",   "Lower Third",
                                                  "Upper Third", "12 Field Grid", "4:3 Inside 16:9"};
    for (int32_t i = 0; i < 6; ++i) gridMenu->AddItem(UiText(262 + i, kGridTexts[i]), 10005 + i);
    gridMenu->SetTitle(UiText(259, "Grids"), false, false);
    gridMenu->SetToolTip("Enables various overlay grids", false);
    if (const ViewRenderState* state = RendererState()) gridMenu->SetItemFlag(0, state->showFloorGrid);

    // The button and the menu after it share one place and one id. RebuildRenderTestMenu shows one
    // and hides the other, and HandleEvent sends both to RenderTest.
    renderTestButton = std::make_unique<qvButton>(Box(215, 45, 100, 17), this, "Render Test", kRenderTestId);
    renderTestButton->SetToolTip("Renders the Main Camera at full quality", false);
    renderTestMenu = std::make_unique<qvMenu>(Box(215, 45, 100, 17), this, kRenderTestId);
    renderTestMenu->SetTitle("Render Test", false, false);
    renderTestMenu->SetToolTip("Renders the Main Camera at full quality", false);

    multiView = std::make_unique<DravMultiSceneView>(Box(0, 41, frame.GetWidth(), 100), this, kMultiViewId);
    toolShelf->SetMultiSceneView(multiView.get());  // the "object's axes" box reaches every view
    // The defaults have to be in place before the loop below, which creates the views with the
    // names from the four-view slots.
    for (size_t i = 0; i < cameraNames.size(); ++i) cameraNames[i] = Drav3DPanelUIState::DefaultCameras()[i];
    for (int32_t i = 0; i < 4; ++i) {
        const std::string& name = cameraNames[size_t(kFourCamera1 + i)];
        auto* view = new DravSceneView(qvRect(0, 0, 10, 10), multiView.get(), kViewIds[i], name.c_str(), true);
        multiView->AddView(view, true);  // the multi view owns it
        view->SelectStandardCamera(kInitialCameraTypes[i]);
        view->SetSelectionEnabled(true);
        view->SetToolShelf(toolShelf.get());
        toolShelf->AddSceneView(view);
        view->UpdateToolsForCamera();
    }
    multiView->SetLayout(4, false);
    multiView->SetHorizontalSplit(0.5);
    multiView->SetVerticalSplit(0.5);
    toolShelf->SetMode(0);
    toolShelf->SetTool(4, -1, false);
    // The views were created with a 10 by 10 frame; this call gives the panel its real layout and
    // the views the renderer's settings.
    ResetForScene();
}

// The shelf and the views point at each other, so the order matters: the views first let go of the
// shelf, then the shelf is destroyed while the views it was given still exist, and the multi view
// follows with the views it owns.
Drav3DPanel::~Drav3DPanel() {
    for (int32_t i = 0; i < multiView->ViewCount(); ++i) View(i)->SetToolShelf(nullptr);
    toolShelf.reset();
    separator.reset();
    multiView.reset();
    viewCountMenu.reset();
    gridMenu.reset();
    renderTestButton.reset();
    renderTestMenu.reset();
}

// Lays the panel out from its local bounds and ignores the event. In an 800 by 600 panel the views
// span y 41 to 574, the menu row starts at 579 and the render-test control at x 695.
bool Drav3DPanel::OnSize(qvEvent&) {
    qvRect local;
    GetLocalBounds(local);
    const int32_t W = local.GetWidth();
    const int32_t H = local.GetHeight();
    toolShelf->SetFrame(qvRect(5, 5, W, 36));
    separator->SetFrame(Box(0, 40, W, 1));
    // The lower bound keeps the bottom edge from rising above the top one: at a height of 50 the
    // views get an empty frame instead of a reversed one.
    multiView->SetFrame(qvRect(0, 41, W, std::max(41, H - 26)));
    const int32_t row = std::max(45, H - 21);
    viewCountMenu->SetFrame(Box(5, row, 100, 17));
    gridMenu->SetFrame(Box(110, row, 100, 17));
    // In a narrow panel the control stops at 215, just right of the grid menu, which ends at 210.
    const int32_t right = std::max(215, W - 105);
    renderTestButton->SetFrame(Box(right, row, 100, 17));
    renderTestMenu->SetFrame(Box(right, row, 100, 17));
    HandViewSettings();
    return true;
}

DravSceneView* Drav3DPanel::View(int32_t index) const { return multiView->GetView(index); }

// Gives null when the shelf's item is missing or is of another type, so callers test the result
// before using it.
qvBackgroundChooser* Drav3DPanel::BackgroundChooser() const {
    return dynamic_cast<qvBackgroundChooser*>(toolShelf->FindItem(kChooserItem));
}

// Every view draws with the renderer's display settings.
void Drav3DPanel::HandViewSettings() {
    const ViewRenderState* state = RendererState();
    if (state == nullptr) return;
    for (int32_t i = 0; i < multiView->ViewCount(); ++i) {
        // This is a reference into the view, and the fields are copied one by one. Background
        // colour and opacity are not among them; they reach the views through
        // ShowSceneBackgroundInViews. A new display flag has to be added here, or the views will
        // not follow it.
        ViewRenderState& view = View(i)->GetRenderState();
        view.shadingMode = state->shadingMode;
        view.showFloorGrid = state->showFloorGrid;
        view.floorGridHeight = state->floorGridHeight;
        view.showAlphaCheckers = state->showAlphaCheckers;
        view.showActionSafe = state->showActionSafe;
        view.showTitleSafe = state->showTitleSafe;
        view.showLowerThird = state->showLowerThird;
        view.showUpperThird = state->showUpperThird;
        view.show12FieldGrid = state->show12FieldGrid;
        view.show4x3Inside16x9 = state->show4x3Inside16x9;
        view.motionPathStyle = state->motionPathStyle;
    }
}

// Carries the background from the scene to the shelf; TakeShownBackground is the way back. The
// image's path and picture are not set here, only whether the image is on.
void Drav3DPanel::ShowSceneBackground() {
    qvBackgroundChooser* chooser = BackgroundChooser();
    const ViewRenderState* state = RendererState();
    if (chooser == nullptr || state == nullptr) return;
    chooser->SetColor(state->backgroundColor.red, state->backgroundColor.green, state->backgroundColor.blue);
    chooser->SetOpacity(state->backgroundOpacity);
    chooser->SetImageShown(state->useBackgroundMedia);
}

// Brings shelf, views and grid menu in line with the renderer's state, for when that state was
// changed from elsewhere. Nothing is written back to the state.
void Drav3DPanel::ShowSceneBackgroundInViews() {
    const ViewRenderState* state = RendererState();
    if (state == nullptr) return;
    ShowSceneBackground();
    const float rgba[4] = {state->backgroundColor.red, state->backgroundColor.green, state->backgroundColor.blue,
                           float(state->backgroundOpacity)};
    for (int32_t i = 0; i < multiView->ViewCount(); ++i) View(i)->SetBackgroundColor(rgba);
    const bool overlays[7] = {state->showAlphaCheckers, state->showActionSafe,  state->showTitleSafe,
                              state->showLowerThird,    state->showUpperThird,  state->show12FieldGrid,
                              state->show4x3Inside16x9};
    // Menu positions matching overlays entry by entry. The floor item, position 0, is not updated
    // here.
    static constexpr int32_t kOverlayItems[7] = {1, 3, 4, 5, 6, 7, 8};
    for (int32_t i = 0; i < 7; ++i) gridMenu->SetItemFlag(kOverlayItems[i], overlays[i]);
    HandViewSettings();
    if (qvPanelChild* objectList = PanelNumber(15)) objectList->Refresh(1);
    RedrawAllViews();
}

// Sets the panel up for a scene: the chooser's image is emptied first, then colour, opacity and
// the image switch are read from the renderer. The remembered cameras and the layout stay as they
// are.
void Drav3DPanel::ResetForScene() {
    HandViewSettings();
    if (qvBackgroundChooser* chooser = BackgroundChooser()) chooser->SetImage(nullptr, nullptr);
    ShowSceneBackground();
    RebuildRenderTestMenu();
    // OnSize does not read its event, so a blank one is enough to run the layout.
    qvEvent size;
    OnSize(size);
}

void Drav3DPanel::RebuildFromScene(int32_t) { ResetForScene(); }

// The kind sets how much is redone: 2 only copies the display settings to the views, 1 also lays
// the views out again and passes on the active light, and other values first update the background
// lock and select each view's camera again.
void Drav3DPanel::Refresh(int32_t kind) {
    if (kind == 2) {
        HandViewSettings();
        return;
    }
    if (kind != 1) {
        const char* background = DefaultBackgroundPath();
        if (qvBackgroundChooser* chooser = BackgroundChooser()) {
            chooser->SetLockForced(IsCompositionPath(background));
            if (IsCompositionPath(background)) chooser->SetImage(background, nullptr);
        }
        // Selects again the camera each view already names. A name outside the standard list turns
        // into the main camera here.
        for (int32_t i = 0; i < multiView->ViewCount(); ++i)
            View(i)->SelectStandardCamera(CameraTypeFromName(View(i)->GetCameraName()));
    }
    HandViewSettings();
    multiView->Relayout();
    // The light panel's light is the one the views' light trackers move.
    if (const auto* lights = dynamic_cast<DravLightPanel*>(PanelNumber(9)); lights != nullptr) {
        const SceneX* scene = CurrentScene();
        // The views want the light's index while the panel holds the light itself, so the scene's
        // lights are searched for it. Without a scene or a current light the views keep the light
        // they had.
        for (int32_t i = 0; scene != nullptr && i < scene->LightCount(); ++i)
            if (lights->CurrentLight() != nullptr && scene->GetLight<LightX>(i) == lights->CurrentLight())
                SetActiveLightInViews(i);
    }
}

// n is the position of the light among the scene's lights, as counted in Refresh.
void Drav3DPanel::SetActiveLightInViews(int32_t n) {
    for (int32_t i = 0; i < multiView->ViewCount(); ++i) {
        SceneViewController& controller = View(i)->GetController();
        controller.SetCamera(controller.GetCamera(), controller.GetViewRect());
        controller.SetActiveLight(n);
    }
}

// ---- Views and cameras -----------------------------------------------------------------------

DravSceneView* Drav3DPanel::FindMainCameraView() const {
    // The lowest view index wins when several views show the main camera. The layout is not asked,
    // so the result does not tell whether the view is visible.
    for (int32_t i = 0; i < multiView->ViewCount(); ++i)
        if (std::strcmp(View(i)->GetCameraName(), "dflt_cam") == 0) return View(i);
    return nullptr;
}

// Reads the menu, not the multi view. The two differ for a moment while a menu choice is handled,
// because the menu already holds the new layout; StoreLayoutCameras therefore asks the multi view.
int32_t Drav3DPanel::GetViewLayoutType() const {
    return viewCountMenu->GetItemCount() > 0 ? viewCountMenu->GetSelectedValue() : -1;
}

// The layout changes at once rather than through a posted notice: a workspace applied
// next points the views at its cameras, which a later layout change would overwrite
// with the new layout's remembered ones.
void Drav3DPanel::SetViewLayoutType(int32_t layout) {
    viewCountMenu->SelectValue(layout);
    ChangeViewLayout(layout);
}

// The order is what keeps the cameras: going from layout 4 to 2 first saves four names from
// kFourCamera1 on, then switches, then points views 0 and 1 at the names from kTwoVertCamera1 on.
// Storing after SetLayout would write the old cameras into the new layout's slots.
void Drav3DPanel::ChangeViewLayout(int32_t layout) {
    StoreLayoutCameras();
    multiView->SetLayout(layout, true);
    PointViewsAtLayout(layout, false);
    RebuildRenderTestMenu();
    RedrawAllViews();
}

void Drav3DPanel::ApplyWorkspaceViews(int32_t layout, double horizSplit, double vertSplit,
                                      const std::string (&cameras)[4]) {
    SetViewLayoutType(layout);
    SetHorizontalSplit(horizSplit);
    SetVerticalSplit(vertSplit);
    // An empty name leaves the view on the camera the layout remembered. Without force, names for
    // hidden views have no effect: in layout 2 entries 2 and 3 are passed over.
    for (int32_t view = 0; view < 4; ++view)
        if (!cameras[view].empty()) SetViewCamera(view, cameras[view].c_str(), false);
    // SetViewCamera changes the views but not cameraNames, so the new cameras are stored here;
    // otherwise the next return to this layout would bring the old ones back.
    StoreLayoutCameras();
    RebuildRenderTestMenu();
    Refresh(0);
}

double Drav3DPanel::GetHorizontalSplit() const { return multiView->GetHorizontalSplit(); }
double Drav3DPanel::GetVerticalSplit() const { return multiView->GetVerticalSplit(); }
void Drav3DPanel::SetHorizontalSplit(double fraction) { multiView->SetHorizontalSplit(fraction); }
void Drav3DPanel::SetVerticalSplit(double fraction) { multiView->SetVerticalSplit(fraction); }

// An index outside the views gives "" instead of null.
const char* Drav3DPanel::GetViewCameraName(int32_t view) const {
    const DravSceneView* shown = view >= 0 && view < multiView->ViewCount() ? View(view) : nullptr;
    return shown != nullptr ? shown->GetCameraName() : "";
}

// Points one view at a camera, with an unknown or null name meaning the main camera. A view the
// layout hides is left alone unless force is set, and the caller has to store the cameras if the
// layout is to remember the change.
void Drav3DPanel::SetViewCamera(int32_t view, const char* name, bool force) {
    const int32_t layout = GetViewLayoutType();
    if (view < 0 || view >= multiView->ViewCount() || layout < 1 || layout > 4) return;
    // Visible views are the first ones by index: in layout 3, which shows 2, view 1 counts as
    // shown and view 2 does not.
    const bool shown = view < kLayoutViewCount[layout];
    if (!shown && !force) return;
    View(view)->SelectStandardCamera(CameraTypeFromName(name));
}

// The names of the current layout take the cameras its views show.
void Drav3DPanel::StoreLayoutCameras() {
    // Asks the multi view which layout is on screen, since the menu may already show the next one.
    const int32_t layout = multiView->GetLayout();
    if (layout < 1 || layout > 4) return;
    // Writes only the slots of this layout; the names remembered for the other three stay
    // untouched.
    for (int32_t i = 0; i < kLayoutViewCount[layout]; ++i)
        cameraNames[size_t(kLayoutFirstSlot[layout] + i)] = View(i)->GetCameraName();
}

// The views of the layout show the cameras of its names; a one-view layout may also point
// the hidden views at the four-view names.
void Drav3DPanel::PointViewsAtLayout(int32_t layout, bool hiddenToo) {
    if (layout < 1 || layout > 4) return;
    for (int32_t i = 0; i < kLayoutViewCount[layout]; ++i)
        View(i)->SelectStandardCamera(CameraTypeFromName(cameraNames[size_t(kLayoutFirstSlot[layout] + i)].c_str()));
    // View 0 keeps the one-view camera set above; views 1 to 3 take the second to fourth four-view
    // names, so the hidden views already have their cameras.
    if (hiddenToo && layout == 1)
        for (int32_t i = 1; i < 4; ++i)
            View(i)->SelectStandardCamera(CameraTypeFromName(cameraNames[size_t(kFourCamera1 + i)].c_str()));
}

// Lists one entry per visible view, named after its camera. It has to be called after a change of
// layout or camera, since the texts are fixed when the items are added.
void Drav3DPanel::RebuildRenderTestMenu() {
    renderTestMenu->Clear();
    renderTestMenu->Show();
    renderTestButton->Hide();
    const int32_t layout = multiView->GetLayout();
    // A layout outside 1 to 4 is treated as a single view, which keeps the index within the table.
    const int32_t count = layout >= 1 && layout <= 4 ? kLayoutViewCount[layout] : 1;
    for (int32_t i = 0; i < count; ++i)
        renderTestMenu->AddItem(CameraTypeName(CameraTypeFromName(View(i)->GetCameraName())), i + 1);
    // With one view there is nothing to choose, so the plain button takes the menu's place.
    if (count == 1) {
        renderTestMenu->Hide();
        renderTestButton->Show();
    }
}

// Also ends a test render: turning the preview off makes the views draw the scene again in place
// of the finished frame.
void Drav3DPanel::RedrawAllViews() {
    for (int32_t i = 0; i < multiView->ViewCount(); ++i) {
        View(i)->SetPreviewShown(false);
        View(i)->MarkDirty();
    }
    multiView->MarkDirty();
}

// With no views the result stays all zeros, from the value initialisation.
std::array<float, 4> Drav3DPanel::GetFirstViewBackgroundColor() const {
    std::array<float, 4> rgba{};
    if (multiView->ViewCount() > 0) View(0)->GetBackgroundColor(rgba.data());
    return rgba;
}

// Looks at the path alone: an image that is set but switched off still counts.
bool Drav3DPanel::HasBackgroundImage() const {
    const qvBackgroundChooser* chooser = BackgroundChooser();
    return chooser != nullptr && chooser->GetImagePath() != nullptr && chooser->GetImagePath()[0] != '\0';
}

// ---- Commands --------------------------------------------------------------------------------

bool Drav3DPanel::HandleEvent(qvEvent& event) {
    // The notice sent ahead of a change is answered here, so that none of the cases below acts on
    // it.
    if (event.value == qvControl::kBeforeChangeValue) return true;
    switch (event.id) {
        case kToolShelfId:
            // The background swatch and the colour scheme set the scene's background; any
            // other item, and a view's header, leave it be.
            ShelfChanged(toolShelf->ChangedItem() == kChooserItem || toolShelf->ChangedItem() == kColorSchemeItem);
            StoreLayoutCameras();
            return false;
        case kMultiViewId:
            StoreLayoutCameras();
            return false;
        case kViewCountMenuId:
            // The event's value is the chosen menu item's value, which is the layout number.
            ChangeViewLayout(event.value);
            return true;
        case kGridMenuId:
            GridChanged();
            return true;
        case kRenderTestId:
            RenderTest();
            return false;
        case kClearBackgroundId:
            // The chooser has to be emptied first: ShelfChanged then reads an empty path from it
            // and clears the scene's default background, unless that is a composition path.
            if (qvBackgroundChooser* chooser = BackgroundChooser()) chooser->SetImage(nullptr, nullptr);
            ShelfChanged(true);
            return false;
        default:
            return false;
    }
}

// Takes a background colour shown on the shelf into the scene. The swatch holds 16 bits a
// channel: a colour it shows unchanged keeps the scene's own value, so that looking at the
// shelf changes nothing in the project.
static void TakeShownBackground(ViewRenderState& state, const std::array<float, 4>& rgba) {
    const StateColor& kept = state.backgroundColor;
    // Both colours go through the same conversion to swatch precision, so a scene value that only
    // lost digits on its way to the swatch compares as equal.
    const qvColor shown = SwatchColorFromUnitRGB(rgba[0], rgba[1], rgba[2]);
    const qvColor scene = SwatchColorFromUnitRGB(kept.red, kept.green, kept.blue);
    // If one channel differs all three are replaced, with alpha set to 1; the opacity is kept in
    // its own field and handled separately below.
    if (shown.GetRed() != scene.GetRed() || shown.GetGreen() != scene.GetGreen() || shown.GetBlue() != scene.GetBlue())
        state.backgroundColor = {rgba[0], rgba[1], rgba[2], 1.0f};
    // The tolerance does the same for opacity: with 0.50 in the scene, a shown 0.503 is ignored
    // and 0.51 is taken.
    if (std::abs(state.backgroundOpacity - double(rgba[3])) > 0.005) state.backgroundOpacity = rgba[3];
}

// Takes the shelf's state into the renderer and then updates everything that shows it. With
// backgroundChanged false the scene's background is left alone, so picking a tool does not touch
// it.
void Drav3DPanel::ShelfChanged(bool backgroundChanged) {
    ViewRenderState* state = RendererState();
    qvBackgroundChooser* chooser = BackgroundChooser();
    if (state == nullptr) return;
    const auto* shading = dynamic_cast<const qvPictureButton*>(toolShelf->FindItem(20));
    // The shelf has a single shading button, so only modes 0 and 2 come from here; a missing
    // button counts as not pressed.
    state->shadingMode = shading != nullptr && shading->IsPressed() ? 2 : 0;
    if (chooser != nullptr && backgroundChanged) {
        // The shelf took the change's undo step before it handed the views the background.
        state->useBackgroundMedia = chooser->IsImageShown();
        TakeShownBackground(*state, chooser->GetColorAndOpacity());
        // A composition background belongs to the host: the shelf never replaces it.
        if (!IsCompositionPath(DefaultBackgroundPath()) && chooser->LockButton() == nullptr) {
            const char* path = chooser->GetImagePath() != nullptr ? chooser->GetImagePath() : "";
            // An unchanged path is skipped, which leaves the map and its thumbnail as they are. An
            // empty path goes through even when the default is empty too; without a map that call
            // does nothing.
            if (std::strcmp(path, DefaultBackgroundPath()) != 0 || path[0] == '\0')
                SetDefaultBackgroundImage(path, chooser->GetImagePicture());
        }
    }
    RebuildRenderTestMenu();
    HandViewSettings();
    // The object list shows its rows over the first view's background (a view's own colour:
    // the scene's stays as the swatch set it).
    if (qvPanelChild* objectList = PanelNumber(15); objectList != nullptr && multiView->ViewCount() > 0)
        objectList->Refresh(1);
    RedrawAllViews();
}

// Moves the grid menu's ticks into the renderer's state and on to the views. The undo step is
// recorded before the first write, so that it holds the settings from before the choice.
void Drav3DPanel::GridChanged() {
    ViewRenderState* state = RendererState();
    if (state == nullptr) return;
    // The overlays are saved with the project: a choice is an undo step of the scene's
    // settings (the floor grid alone, which is not saved, leaves none once it ends).
    if (SceneX* scene = CurrentScene()) RecordUndoForSettings(*scene);
    state->showFloorGrid = gridMenu->GetItemFlag(0);
    // Pointers into the state, in the same order as kOverlayItems below: entry i of one belongs to
    // entry i of the other.
    bool* overlays[7] = {&state->showAlphaCheckers, &state->showActionSafe, &state->showTitleSafe,
                         &state->showLowerThird,    &state->showUpperThird, &state->show12FieldGrid,
                         &state->show4x3Inside16x9};
    static constexpr int32_t kOverlayItems[7] = {1, 3, 4, 5, 6, 7, 8};
    for (int32_t i = 0; i < 7; ++i) *overlays[i] = gridMenu->GetItemFlag(kOverlayItems[i]);
    HandViewSettings();
    RedrawAllViews();
}

// Gives width over height as the picture is seen, with the pixel shape counted in: 720 by 480 with
// a pixel aspect of 0.9 gives 1.35. A height of zero makes the quotient infinite or NaN, which the
// test below turns into the view's own aspect.
double OutputImageAspect(const ViewRenderState& renderer, double viewAspect) {
    const double aspect = renderer.outputWidth * renderer.pixelAspect / renderer.outputHeight;
    // A damaged render size would give no picture at all: the view's shape is used then.
    return std::isfinite(aspect) && aspect > 0.0 ? aspect : viewAspect;
}

// Renders the chosen view's camera through the output panel and shows the result in that view. The
// selection snapshot taken first is restored at the end on every path, also when there is no
// output panel to render with.
void Drav3DPanel::RenderTest() {
    DravTrackManager* tracks = Tracks();
    if (tracks != nullptr) tracks->SaveSelectionSnapshot();
    const int32_t layout = multiView->GetLayout();
    // Menu values are view index plus 1, so value 3 means view 2. The clamp turns a missing
    // choice, such as 0, into view 0. In the one-view layout the button is used and the menu is
    // not read.
    const int32_t viewIndex = layout == 1 ? 0 : std::clamp(renderTestMenu->GetSelectedValue() - 1, 0, 3);
    if (auto* output = dynamic_cast<DravOutputPanel*>(PanelNumber(0)); output != nullptr && tracks != nullptr) {
        // Playback is stopped before the current frame is read, since that frame is the one gone
        // back to after rendering.
        if (auto* timeline = dynamic_cast<DravAnimTimelinePanel*>(PanelNumber(2))) timeline->StopPlayback();
        const double frame = tracks->GetCurrentFrame();
        DravSceneView* view = View(viewIndex);
        qvRect bounds;
        view->GetLocalBounds(bounds);
        // At least 1 in each direction, so that a collapsed view does not lead to a division by
        // zero in the aspect below.
        const int32_t viewWidth = std::max(bounds.GetWidth(), 1);
        const int32_t viewHeight = std::max(bounds.GetHeight(), 1);
        // The main camera renders what the output gets, letterboxed in the view; any
        // other camera fills the view.
        double aspect = double(viewWidth) / viewHeight;
        // The cameras are compared as pointers with the scene camera, after a null check:
        // otherwise a view without a camera would match a missing scene camera and take the
        // output's shape.
        const ViewRenderState* renderer = RendererState();
        if (renderer != nullptr && view->FindCamera() != nullptr && view->FindCamera() == DravCameraManager::GetSceneCamera())
            aspect = OutputImageAspect(*renderer, aspect);
        const DravOutputPanel::ViewImage place = DravOutputPanel::FitImageToView(viewWidth, viewHeight, aspect);
        testRender = output->RenderViewImage(view->GetCameraName(), std::max(place.width, 1), std::max(place.height, 1));
        tracks->SetClampToRange(true);
        // Goes back to the frame noted before the render, so the timeline stands where the user
        // left it.
        tracks->GoToFrame(frame, true, true, true);
        // Rendering pulled the render meshes: the views and the list go back to theirs.
        auto* objectList = dynamic_cast<DravObjectListPanel*>(PanelNumber(15));
        // The meshes are refreshed before the list applies its layer order again.
        if (objectList != nullptr) {
            if (DravObjectManager* objects = GetApp()->GetObjectManager()) objects->RefreshAllMeshes(0);
            objectList->ApplyLayerOrderToTracks();
        }
        // Comes before the preview is put up: it selects the cameras again and lays out the views,
        // while the finished frame should be the last thing given to the view.
        Refresh(0);
        // The view shows the finished frame until the next ordinary paint is asked for.
        if (testRender != nullptr) {
            if (objectList != nullptr) objectList->Refresh(0);
            view->SetPreviewShown(true);
            // Converted as the views convert their own pictures, so that it stands upright.
            view->SetPreviewPicture(testRender->ToPicture(nullptr, false, 0, 0).release(), place.borderX,
                                    place.borderY);
            view->MarkDirty();
        }
    }
    // The menu serves as a button with choices, so its title is set back to the same text
    // whichever view was picked.
    renderTestMenu->SetTitle("Render Test", false, false);
    if (tracks != nullptr) tracks->RestoreSelectionSnapshot(false);
}

// ---- Saved state ---------------------------------------------------------------------------

void Drav3DPanel::ResetUIState(qvUIState* record) {
    // A record of another panel's type is ignored. Only the image path and the selected names are
    // cleared; the other fields keep their values.
    auto* state = dynamic_cast<Drav3DPanelUIState*>(record);
    if (state == nullptr) return;
    state->BackgroundImage.clear();
    state->selectedNames.clear();
}

// The background's colour, opacity and "image on" belong to the scene (its project saves them):
// the shelf's record only lays out the window, so it leaves them alone.
static void ApplyUIStateToRenderer(const Drav3DPanelUIState& state) {
    ViewRenderState* renderer = RendererState();
    if (renderer == nullptr) return;
    // 0 and 1 are taken as they are and all other values become 2, so an odd number in a record
    // still gives a known mode.
    renderer->shadingMode = state.ViewQuality == 0 ? 0 : state.ViewQuality == 1 ? 1 : 2;
    renderer->showFloorGrid = state.ShowFloor;
    renderer->showAlphaCheckers = state.AlphaCheckers;
    renderer->showActionSafe = state.GridActionSafe;
    renderer->showTitleSafe = state.GridTitleSafe;
    renderer->showLowerThird = state.GridLowerThird;
    renderer->showUpperThird = state.GridUpperThird;
    renderer->show12FieldGrid = state.Grid12Field;
    renderer->show4x3Inside16x9 = state.Grid4x3Inside16x9;
}

// Fills the record from the controls, but also writes shading, grid flags and the shown background
// back into the renderer, so that the state and the controls agree when the record is taken.
void Drav3DPanel::SaveUIState(qvUIState* record) {
    auto* state = dynamic_cast<Drav3DPanelUIState*>(record);
    if (state == nullptr) return;
    state->selectedNames.clear();
    state->Mode = toolShelf->GetMode();
    state->Tool = toolShelf->GetTool();
    state->SubTool = toolShelf->GetSubTool();
    const auto* shading = dynamic_cast<const qvPictureButton*>(toolShelf->FindItem(20));
    state->ViewQuality = shading != nullptr && shading->IsPressed() ? 2 : 0;
    if (const qvBackgroundChooser* chooser = BackgroundChooser()) {
        state->BackgroundColor = chooser->GetColorAndOpacity();
        const char* path = chooser->GetImagePath() != nullptr ? chooser->GetImagePath() : "";
        const bool composition = IsCompositionPath(DefaultBackgroundPath());
        // A composition background is not written to the record: the path and thumbnail are
        // emptied, just as when no image is set.
        if (composition || path[0] == '\0') {
            state->BackgroundImage.clear();
            state->SetThumbnail(nullptr);
        } else {
            state->BackgroundImage = path;
            const qvPicture* picture = chooser->GetImagePicture();
            // The record gets its own copy of the picture and does not depend on the chooser
            // keeping its one.
            state->SetThumbnail(picture != nullptr ? std::make_unique<qvPicture>(*picture) : nullptr);
        }
        // Saving must not change the scene: a composition background stays as it is, and
        // the default background only follows the chooser outside that state.
        if (!composition) SetDefaultBackgroundImage(state->BackgroundImage.c_str(), state->Thumbnail());
        state->BackgroundOpacity = chooser->GetOpacity();
        state->BackgroundImageOn = chooser->IsImageShown();
        state->BackgroundImageLocked = chooser->IsImageLocked();
    }
    if (const auto* axes = dynamic_cast<const qvCheckbox*>(toolShelf->FindItem(32))) state->ObjectAxisMode = axes->IsChecked();
    state->ViewsActive = GetViewLayoutType();
    state->ViewsHorizPercent = multiView->GetHorizontalSplit();
    state->ViewsVertPercent = multiView->GetVerticalSplit();
    // Has to come before the copy below, or a camera changed since the last store would be missing
    // from the record.
    StoreLayoutCameras();
    state->cameras = cameraNames;
    bool* flags[8] = {&state->ShowFloor,      &state->AlphaCheckers,  &state->GridActionSafe, &state->GridTitleSafe,
                      &state->GridLowerThird, &state->GridUpperThird, &state->Grid12Field,    &state->Grid4x3Inside16x9};
    static constexpr int32_t kItems[8] = {0, 1, 3, 4, 5, 6, 7, 8};
    for (int32_t i = 0; i < 8; ++i) *flags[i] = gridMenu->GetItemFlag(kItems[i]);
    // Reads ViewQuality and the grid flags from the record, so it can only run once those have
    // been filled in above.
    ApplyUIStateToRenderer(*state);
    // The swatch shows the scene's background, or what the person chose for it since.
    if (ViewRenderState* renderer = RendererState(); renderer != nullptr && BackgroundChooser() != nullptr) {
        TakeShownBackground(*renderer, {float(state->BackgroundColor[0]), float(state->BackgroundColor[1]),
                                        float(state->BackgroundColor[2]), float(state->BackgroundColor[3])});
        renderer->useBackgroundMedia = state->BackgroundImageOn;
    }
    // The selection is saved by name, in selection order, and RestoreUIState looks the names up
    // again.
    if (SceneX* scene = CurrentScene())
        for (int32_t i = 0; i < scene->SelectionCount(); ++i)
            if (const SceneMember* member = scene->GetSelected(i)) state->selectedNames.emplace_back(member->GetName());
}

void Drav3DPanel::RestoreUIState(qvUIState* record) {
    auto* state = dynamic_cast<Drav3DPanelUIState*>(record);
    if (state == nullptr) return;
    // The tool is taken before the mode, as the person took them: a mode that disables the
    // tool (Light mode and Track) keeps it current and shown, and so does the reopened shelf.
    // Only the tools the modes switch are enabled for it; the mode then sets them again.
    static constexpr int32_t kModeTools[] = {4, 5, 6, 8, 11};
    // Enables the saved tool only if it is one of those the modes switch; another tool number from
    // the record enables nothing.
    for (int32_t tool : kModeTools)
        if (tool == state->Tool) toolShelf->EnableItem(tool);
    toolShelf->SetTool(state->Tool, state->SubTool, false);
    toolShelf->SetMode(state->Mode);
    if (auto* shading = dynamic_cast<qvPictureButton*>(toolShelf->FindItem(20))) {
        // The button has two states, so a saved quality of 1 presses it as 2 does; the renderer
        // still gets the exact value from ApplyUIStateToRenderer below.
        if (state->ViewQuality != 0)
            shading->Press();
        else
            shading->Release();
    }
    if (qvBackgroundChooser* chooser = BackgroundChooser()) {
        if (!IsCompositionPath(DefaultBackgroundPath())) {
            if (!state->BackgroundImage.empty()) {
                PathString path;
                // Backslashes are turned round before the chooser gets the path, and the scene
                // then takes the path as the chooser holds it, so the comparison in ShelfChanged
                // sees the same text on both sides.
                CopyPathForwardSlashes(path, state->BackgroundImage.c_str());
                chooser->SetImage(path.CStr(), state->Thumbnail());
                SetDefaultBackgroundImage(chooser->GetImagePath(), state->Thumbnail());
            } else {
                SetDefaultBackgroundImage("", nullptr);
            }
            chooser->SetImageLocked(state->BackgroundImageLocked);
        }
        // Colour, opacity and the image switch are taken from the scene, not from the record's own
        // background fields.
        ShowSceneBackground();
    }
    if (auto* axes = dynamic_cast<qvCheckbox*>(toolShelf->FindItem(32))) {
        if (state->ObjectAxisMode)
            axes->Check();
        else
            axes->Uncheck();
    }
    if (DravTrackManager* tracks = Tracks()) tracks->SetSimulationOn(state->SimulationOn);
    viewCountMenu->SelectValue(state->ViewsActive);
    cameraNames = state->cameras;
    if (state->ViewsActive >= 1 && state->ViewsActive <= 4) {
        // ChangeViewLayout is not used here, because it would first store the cameras now on
        // screen over the names just read from the record. A layout outside 1 to 4 leaves the
        // views and their arrangement unchanged.
        PointViewsAtLayout(state->ViewsActive, true);
        multiView->SetLayout(state->ViewsActive, false);
    }
    multiView->SetHorizontalSplit(state->ViewsHorizPercent);
    multiView->SetVerticalSplit(state->ViewsVertPercent);
    // Every view drags as the restored "Drag Using Object's Axes" box says.
    for (int32_t i = 0; i < multiView->ViewCount(); ++i)
        if (DravSceneView* view = multiView->GetView(i)) view->GetController().SetDragUsingObjectAxes(state->ObjectAxisMode);
    const bool flags[8] = {state->ShowFloor,      state->AlphaCheckers,  state->GridActionSafe, state->GridTitleSafe,
                           state->GridLowerThird, state->GridUpperThird, state->Grid12Field,    state->Grid4x3Inside16x9};
    static constexpr int32_t kItems[8] = {0, 1, 3, 4, 5, 6, 7, 8};
    for (int32_t i = 0; i < 8; ++i) gridMenu->SetItemFlag(kItems[i], flags[i]);
    // The record goes into the renderer first and from there to the views; the other way round the
    // views would be given the old settings.
    ApplyUIStateToRenderer(*state);
    HandViewSettings();
    multiView->Relayout();
    // Without saved names the present selection is kept. Otherwise it is replaced, and names the
    // scene no longer has are passed over.
    if (SceneX* scene = CurrentScene(); scene != nullptr && !state->selectedNames.empty()) {
        scene->ClearSelection(false);
        for (const std::string& name : state->selectedNames)
            if (SceneMember* member = scene->FindObject(name.c_str())) scene->AddToSelection(member, false, false, false);
    }
    // Last, because its entries depend on the layout and cameras restored above.
    RebuildRenderTestMenu();
}
