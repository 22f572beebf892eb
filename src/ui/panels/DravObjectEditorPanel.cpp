/*
 * Runs a drawing panel with a tool shelf along the top and a canvas view below it, and keeps its
 * settings in a record that goes to and from text. SaveUIState copies the controls into the record
 * and WriteBody prints it; when text is read, handlers in a shared name table fill a record, which
 * RestoreUIState puts back into the controls. The shelf and the views hold pointers to each other,
 * so the constructor links them in a set order and the destructor cuts the links first. Scene
 * changes come in through RebuildFromScene, Refresh and SceneClosing, which renew or drop what the
 * views show.
 */
#include "ui/panels/DravObjectEditorPanel.h"

#include "ui/panels/internal/PanelAccess.h"

#include "ui/controls/DravToolShelf.h"
#include "ui/views/DravMultiSceneView.h"
#include "ui/views/DravSceneViewVector.h"
#include "ui/views/SceneViewController.h"
#include "app/SceneTextValues.h"
#include "materials/ImageFile.h"
#include "toolkit/qvPicture.h"
#include "ui/panels/internal/ThumbnailKeys.h"
#include "managers/DravFrameManager.h"
#include "scene/CameraX.h"
#include "scene/NodeTransform.h"
#include "render/ViewRenderState.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "toolkit/controls/qvBackgroundChooser.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "foundation/AttentionMessage.h"
#include "objects/Object.h"
#include "scene/Root.h"
#include "foundation/CommandIO.h"
#include "foundation/SceneTextValues.h"

#include <algorithm>
#include <cstring>

using panels::detail::CurrentScene;
using panels::detail::ObjectManager;
using panels::detail::TrackManager;

// Both cameras are found in the scene by these names. SetUpCameras creates whichever is missing
// and points the canvas at the first.
static constexpr const char* kCanvasCamera = "|VectorCanvasCam";
static constexpr const char* kEdgeCamera = "|VectorEdgeCam";
// The longest picture path the record keeps.
static constexpr size_t kMaxPathLength = 259;

// ---- Saved state ------------------------------------------------------------------------

namespace {
// Handlers for the keywords of the saved record, registered by the record's constructor. Each
// reads its values from the stream and reports kCommandOk or kCommandFailed.
struct EditorStateCommands {
    // The cast is unchecked. It holds because the table with these handlers is the one this record
    // type returns from CommandTable, so the object passed in must be such a record.
    static DravObjectEditorPanelUIState& State(CommandEnabler& o) {
        return static_cast<DravObjectEditorPanelUIState&>(o);
    }
    // Any number other than 0 counts as on. If the read fails, the flag keeps the value it had.
    static int ReadFlag(CommandIO& s, bool& out) {
        int32_t value = 0;
        if (scenetext::ReadSwitchInt(s, value) != kCommandOk) return kCommandFailed;
        out = value != 0;
        return kCommandOk;
    }
    // "LastSubTool i name": the list grows to i + 1 only for an index the shelf can have,
    // and a line out of order sets its entry without dropping the entries after it.
    static int LastSubTool(CommandIO& s, CommandEnabler& o) {
        int32_t index = -1;
        int32_t subTool = 4;
        if (scenetext::ReadSwitchInt(s, index) != kCommandOk || ShelfPanelUIState::ReadToolName(s, subTool) != kCommandOk)
            return kCommandFailed;
        // The range test has to come before the casts to size_t below: an index of -1 would turn
        // into a huge number and the resize would ask for that many entries.
        if (index < 0 || index >= DravObjectEditorPanelUIState::kMaxToolSlots) return kCommandFailed;
        std::vector<int32_t>& list = State(o).lastSubTool;
        // New entries start at -1, the mark for a slot never set. With an empty list, a line for
        // index 2 makes three entries, -1, -1 and the tool read; a later line for index 0 then
        // only replaces the first.
        if (size_t(index) >= list.size()) list.resize(size_t(index) + 1, -1);
        list[size_t(index)] = subTool;
        return kCommandOk;
    }
    static int BackgroundColor(CommandIO& s, CommandEnabler& o) {
        std::array<float, 4>& color = State(o).backgroundColor;
        for (float& channel : color) {
            double value = 0;
            if (scenetext::ReadFiniteDouble(s, value) != kCommandOk) return kCommandFailed;
            // Values outside the range are pulled in rather than refused, so 1.7 is stored as 1
            // and -0.2 as 0. Each channel is stored as soon as it is read, so a line that breaks
            // off keeps the channels before the break.
            channel = float(std::clamp(value, 0.0, 1.0));
        }
        return kCommandOk;
    }
    static int Transform(CommandIO& s, CommandEnabler& o) {
        // The rows are gathered in a local array and stored only once all four have been read, so
        // a broken block leaves the old placement whole instead of mixing two.
        std::array<Point3, 4> rows;
        for (Point3& row : rows)
            if (scenetext::ReadFinitePoint3(s, row) != kCommandOk) return kCommandFailed;
        State(o).backgroundImageTransform = rows;
        return kCommandOk;
    }
    static int ColorScheme(CommandIO& s, CommandEnabler& o) {
        char word[32];
        if (scenetext::ReadToken(s, word) != kCommandOk) return kCommandFailed;
        static constexpr const char* kWords[] = {"Default", "Light", "Dark"};
        // The stored scheme is the word's position plus one, so "Dark" at index 2 gives 3, the
        // number WriteBody turns back into "Dark". An unknown word leaves the scheme as it was and
        // still counts as read.
        for (int32_t i = 0; i < 3; ++i)
            if (std::strcmp(word, kWords[i]) == 0) State(o).colorScheme = i + 1;
        return kCommandOk;
    }
};
}  // namespace

// Being local to the function, the table is built at the first call, so it exists by the time any
// record asks for it, even one made during static initialization.
static NameTable& EditorStateTable() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

// Only the first record fills the table; later ones find it filled and return at once. Sharing
// works because the handlers capture nothing and are given the record to change with each call. A
// new keyword needs a command here and a matching line in WriteBody.
DravObjectEditorPanelUIState::DravObjectEditorPanelUIState() {
    if (EditorStateTable().Count() != 0) return;
    using C = EditorStateCommands;
    RegisterShelfCommands();
    RegisterCommand("SubTool",
                    [](CommandIO& s, CommandEnabler& o) { return ReadToolName(s, C::State(o).subTool); });
    RegisterCommand("LastSubTool", C::LastSubTool);
    RegisterCommand("BackgroundColor", C::BackgroundColor);
    RegisterCommand("BackgroundOpacity", [](CommandIO& s, CommandEnabler& o) {
        return scenetext::ReadFiniteDouble(s, C::State(o).backgroundOpacity);
    });
    RegisterCommand("BackgroundImage", [](CommandIO& s, CommandEnabler& o) {
        return ReadTextValue(s, C::State(o).backgroundImage, 259);
    });
    RegisterCommand("ThumbnailSize", panels::detail::ReadThumbnailSize<DravObjectEditorPanelUIState>);
    RegisterCommand("JPEGThumbnail", panels::detail::ReadThumbnail<DravObjectEditorPanelUIState, false>);
    RegisterCommand("JPEGBinaryThumbnail", panels::detail::ReadThumbnail<DravObjectEditorPanelUIState, true>);
    RegisterCommand("BackgroundImageOn",
                    [](CommandIO& s, CommandEnabler& o) { return C::ReadFlag(s, C::State(o).backgroundImageOn); });
    RegisterCommand("BackgroundImageLocked",
                    [](CommandIO& s, CommandEnabler& o) { return C::ReadFlag(s, C::State(o).backgroundImageLocked); });
    RegisterCommand("BackgroundImageTransform", C::Transform);
    RegisterCommand("ColorScheme", C::ColorScheme);
    RegisterCommand("ColorSchemeSelectedOpacity", [](CommandIO& s, CommandEnabler& o) {
        return scenetext::ReadFiniteDouble(s, C::State(o).colorSchemeSelectedOpacity);
    });
    RegisterCommand("ColorSchemeUnselectedOpacity", [](CommandIO& s, CommandEnabler& o) {
        return scenetext::ReadFiniteDouble(s, C::State(o).colorSchemeUnselectedOpacity);
    });
    // A handler receives just the stream and the record, so each edge has its own lambda with a
    // fixed index: 0 left, 1 right, 2 top, 3 bottom. WriteBody prints them in the same order.
    static constexpr const char* kInsets[] = {"InsetViewLeft", "InsetViewRight", "InsetViewTop", "InsetViewBottom"};
    RegisterCommand(kInsets[0], [](CommandIO& s, CommandEnabler& o) {
        return scenetext::ReadFiniteDouble(s, C::State(o).insetView[0]);
    });
    RegisterCommand(kInsets[1], [](CommandIO& s, CommandEnabler& o) {
        return scenetext::ReadFiniteDouble(s, C::State(o).insetView[1]);
    });
    RegisterCommand(kInsets[2], [](CommandIO& s, CommandEnabler& o) {
        return scenetext::ReadFiniteDouble(s, C::State(o).insetView[2]);
    });
    RegisterCommand(kInsets[3], [](CommandIO& s, CommandEnabler& o) {
        return scenetext::ReadFiniteDouble(s, C::State(o).insetView[3]);
    });
    RegisterCommand("end", ReadBlockEnd);
}

DravObjectEditorPanelUIState::~DravObjectEditorPanelUIState() = default;

void DravObjectEditorPanelUIState::SetThumbnail(std::unique_ptr<qvPicture> picture) { thumbnail = std::move(picture); }

NameTable* DravObjectEditorPanelUIState::CommandTable() const { return &EditorStateTable(); }

// Prints the record as keyword lines for the handlers above. Tools are written by name and not by
// number, which is why the readers go through ReadToolName.
int DravObjectEditorPanelUIState::WriteBody(CommandIO& stream) {
    WriteShelfTools(stream);
    PrintQuotedValue(stream, "SubTool", ToolNameFromId(subTool));
    // Slots never set (-1) are left out; each line names its slot.
    for (size_t i = 0; i < lastSubTool.size(); ++i)
        if (lastSubTool[i] >= 0)
            stream.PrintLine("LastSubTool %d \"%s\"\n", int32_t(i), ToolNameFromId(lastSubTool[i]));
    stream.PrintLine("ViewQuality %d\n", viewQuality);
    stream.PrintLine("BackgroundColor %g %g %g %g\n", backgroundColor[0], backgroundColor[1], backgroundColor[2],
                     backgroundColor[3]);
    stream.PrintLine("BackgroundOpacity %g\n", backgroundOpacity);
    SceneX* scene = CurrentScene();
    // The picture, its switches and its placement are left out while the scene is writing
    // settings. With no scene at all they are written.
    if (scene == nullptr || !scene->WritingSettings()) {
        // Without a picture the line is left out: an empty quoted token does not read back.
        if (!backgroundImage.empty()) PrintQuotedValue(stream, "BackgroundImage", backgroundImage.c_str());
        if (thumbnail != nullptr) (void)thumbnail->WriteThumbnail(stream, !ImageFile::WriteTextThumbnails());
        stream.PrintLine("BackgroundImageOn %d\n", backgroundImageOn ? 1 : 0);
        stream.PrintLine("BackgroundImageLocked %d\n", backgroundImageLocked ? 1 : 0);
        // Twelve numbers in four rows, in the order SaveUIState stores them: origin, translate,
        // rotate, scale. Transform reads the rows back by position, so the order must stay the
        // same in all these places.
        const auto& t = backgroundImageTransform;
        stream.PrintLine("BackgroundImageTransform\n\t%g %g %g\n\t%g %g %g\n\t%g %g %g\n\t%g %g %g\n", t[0].x, t[0].y,
                         t[0].z, t[1].x, t[1].y, t[1].z, t[2].x, t[2].y, t[2].z, t[3].x, t[3].y, t[3].z);
    }
    // Any value other than 2 or 3 is written as "Default" and therefore reads back as 1.
    stream.PrintLine("ColorScheme %s\n", colorScheme == 2 ? "Light" : colorScheme == 3 ? "Dark" : "Default");
    stream.PrintLine("ColorSchemeSelectedOpacity %g\n", colorSchemeSelectedOpacity);
    stream.PrintLine("ColorSchemeUnselectedOpacity %g\n", colorSchemeUnselectedOpacity);
    stream.PrintLine("InsetViewLeft %g\n", insetView[0]);
    stream.PrintLine("InsetViewRight %g\n", insetView[1]);
    stream.PrintLine("InsetViewTop %g\n", insetView[2]);
    stream.PrintLine("InsetViewBottom %g\n", insetView[3]);
    return 0;
}

static std::unique_ptr<qvUIState> NewObjectEditorPanelUIState() {
    return std::make_unique<DravObjectEditorPanelUIState>();
}

// The lambda runs during static initialization and registers the factory under number 14. The
// variable exists to make that happen; its value carries no information, and the panel's
// constructor merely mentions it.
static const bool registered = [] {
    DravFrameManager::RegisterUIState(14, NewObjectEditorPanelUIState);
    return true;
}();

// ---- The panel --------------------------------------------------------------------------------

DravObjectEditorPanel::DravObjectEditorPanel(const qvRect& frame, qvWindow* parentWindow)
    : qvPanelChild(frame, parentWindow, "DravObjectEditorPanel") {
    (void)registered;
    Create();
    SetPanelToolTip("This is where you draw vector paths\rto create 3D objects");
    SetPanelHelpText(
        "This panel lets you draw and edit 3D vector\robjects, lathe objects, imported Adobe\rIllustrator files, and "
        "3D text.  It doesn't\rshow primitives or imported 3D objects\rthat were created in other programs.\r\rThe "
        "large drawing window is where you\rdraw the front faces of vector objects,\ror the profiles of lathe "
        "objects. The\rsmall drawing window is where you draw\rthe bevels of a vector object, or the cross\rsection of "
        "a lathe object.\r\rPut your cursor in the small drawing\rwindow and hit the tilde key (~) to make\rit snap to "
        "full screen.");
    qvRect local;
    GetLocalBounds(local);
    // The lower limits keep the rectangles below from turning inside out in a tiny window: with h
    // at least 80, the canvas still gets a height of 3 after the 77 taken off at the top.
    const int32_t w = std::max(local.GetWidth(), 20);
    const int32_t h = std::max(local.GetHeight(), 80);
    // Three of the ids added here are looked up again with FindItem when state is saved and
    // restored: 20 is expected to be a picture button, 25 the background chooser and 29 the menu
    // with sliders. The lookups test the type, so a changed id would silently skip those settings.
    toolShelf = std::make_unique<DravToolShelf>(qvRect(5, 5, w, 72), this, kToolShelfId, true, 0, 0, false);
    for (int32_t id : {13, 14, 15, 16, 17, 18}) toolShelf->AddTool(id, false);
    toolShelf->AddGap(10);
    for (int32_t id : {7, 8, 9}) toolShelf->AddTool(id, false);
    toolShelf->AddGap(10);
    toolShelf->AddTool(20, false);
    toolShelf->AddGap(10);
    toolShelf->AddTool(25, false);
    toolShelf->AddGap(10);
    toolShelf->AddTool(29, false);
    toolShelf->AddTool(36, false);
    toolShelf->SetManagers(ObjectManager(), TrackManager());
    multiView = std::make_unique<DravMultiSceneView>(qvRect(0, 77, w, h), this, kMultiViewId);
    toolShelf->SetMultiSceneView(multiView.get());
    // The canvas is kept as a plain pointer that this class does not delete; the destructor only
    // clears it before the multi view goes.
    canvas = new DravSceneViewVector(qvRect(0, 0, w, h - 77), multiView.get(), kCanvasCamera);
    multiView->AddView(canvas, false);
    toolShelf->AddSceneView(canvas);
    canvas->SetToolShelf(toolShelf.get());
    multiView->SetLayout(5, false);
    multiView->SetHorizontalSplit(0.5);
    multiView->SetVerticalSplit(0.5);
    // Mode and tool are set before the canvas is updated, since the update takes its values from
    // the shelf.
    toolShelf->SetMode(0);
    toolShelf->SetTool(13, -1, false);
    // The canvas draws with what the shelf shows.
    canvas->UpdateFromToolShelf(false, true, false);
    // The handler is called directly with a blank event, which it does not read, so that the first
    // layout follows the same rule as later resizes.
    qvEvent size;
    OnSize(size);
    // This comes last because the canvas must exist to be given its camera. Without a scene the
    // step is left to RebuildFromScene or Refresh.
    if (SceneX* scene = CurrentScene()) SetUpCameras(*scene);
}

// The canvas and the shelf drop their pointers first, the canvas to the shelf and the shelf to the
// multi view. The shelf is then destroyed while the views it was given still exist, and the multi
// view goes last.
DravObjectEditorPanel::~DravObjectEditorPanel() {
    if (canvas != nullptr) canvas->SetToolShelf(nullptr);
    toolShelf->SetMultiSceneView(nullptr);
    toolShelf.reset();
    canvas = nullptr;
    multiView.reset();
}

// The shelf keeps its height and the views take what is below it. In a panel 300 wide and 400
// high, the shelf runs from 5, 5 to 300, 72 and the views from 0, 77 to 300, 400. The limits of 6,
// 1 and 78 leave each rectangle at least one unit wide and high when the panel has shrunk to
// nothing.
bool DravObjectEditorPanel::OnSize(qvEvent&) {
    qvRect local;
    GetLocalBounds(local);
    toolShelf->SetFrame(qvRect(5, 5, std::max(local.right, 6), 72));
    multiView->SetFrame(qvRect(0, 77, std::max(local.right, 1), std::max(local.bottom, 78)));
    return true;
}

// A camera that already has this name is left untouched, with whatever view the user gave it. That
// makes repeated calls harmless, and both RebuildFromScene and Refresh rely on it.
static void MakeCameraIfMissing(SceneX& scene, const char* name) {
    if (scene.FindCamera(name) != nullptr) return;
    auto* camera = new CameraX(scene, name);  // the scene owns it
    SetCameraPreset(camera, 0, true, false, false, false);
    SetCameraLensPreset(camera, 0);
}

void DravObjectEditorPanel::SetUpCameras(SceneX& scene) {
    MakeCameraIfMissing(scene, kCanvasCamera);
    MakeCameraIfMissing(scene, kEdgeCamera);
    // The canvas finds its camera by name, so this has to follow the creation above.
    if (canvas != nullptr) canvas->SetCameraByName(&scene, kCanvasCamera);
}

void DravObjectEditorPanel::RebuildFromScene(int32_t) {
    if (SceneX* scene = CurrentScene()) SetUpCameras(*scene);
    // A scene set up anew starts without the trace picture of the last one.
    auto* chooser = dynamic_cast<qvBackgroundChooser*>(toolShelf->FindItem(25));
    if (chooser != nullptr) chooser->SetImage(nullptr, nullptr);
    if (canvas == nullptr) return;
    // The picture is gone but its switches are passed on as the chooser has them, so they apply to
    // the next picture. Without a chooser the canvas is told shown and not locked.
    const bool shown = chooser == nullptr || chooser->IsImageShown();
    const bool locked = chooser != nullptr && chooser->IsImageLocked();
    canvas->SetBackgroundImage(nullptr, nullptr, shown, locked, false);
    // The placement is reset along with the picture; otherwise the next one would be drawn where
    // the last had been moved.
    canvas->GetRenderState().backgroundTransform = NodeTransform("trs", "xyz");
}

// Brings the views in line with the scene, to a depth set by the code. Code 1 only lays the views
// out again; the others give each view a fresh member list and redraw the canvas. Code 2 also
// tells the views when nested objects were found, and code 3 also rebuilds the selection box.
void DravObjectEditorPanel::Refresh(int32_t code) {
    SceneX* scene = CurrentScene();
    if (scene == nullptr) return;
    // The cameras come back (an undo took them) without the picture going.
    if (scene->FindCamera(kCanvasCamera) == nullptr) SetUpCameras(*scene);
    if (code == 1) {
        multiView->Relayout();
        return;
    }
    bool nested = false;
    const std::vector<SceneMember*> members = CanvasMembers(*scene, nested);
    for (int32_t i = 0; i < multiView->ViewCount(); ++i)
        if (DravSceneView* view = multiView->GetView(i)) view->SetShownMembers(members, code == 2 && nested);
    multiView->Relayout();
    if (code == 3 && canvas != nullptr) canvas->RebuildSelectionBox(true);
    // The qualified name calls the window's own Refresh directly and passes by any override in the
    // view classes.
    if (canvas != nullptr) canvas->qvWindow::Refresh();
}

// Collects the objects the canvas may show: those not directly under the root, of type X and
// flagged as standing alone. The nested flag is wider than the list, since any object below the
// first level sets it. A scene with one deeper object of another type gives an empty list and
// nested true.
std::vector<SceneMember*> DravObjectEditorPanel::CanvasMembers(SceneX& scene, bool& nested) {
    std::vector<SceneMember*> members;
    nested = false;
    const DAGNode* root = scene.GetRoot();
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        Object* object = scene.GetObject(i);
        if (object == nullptr || object->GetParent() == root) continue;  // the track nodes
        nested = true;
        if (object->ObjectType() == Object::kTypeX && object->HasStateFlags(Object::kStateStandsAlone))
            members.push_back(object);
    }
    return members;
}

// The message appears only when the canvas exists and could not do the transfer; without a canvas
// the result is a quiet false.
bool DravObjectEditorPanel::TransferBackground() {
    if (canvas == nullptr) return false;
    if (canvas->TransferBackground()) return true;
    ShowAttentionMessage(
        "Make sure you have a background image loaded in the Object Drawing Panel.\r\rThen select outlines in the "
        "drawing window and try again.",
        GetTopWindow());
    return false;
}

// The views and their controllers hold pointers to scene members. Both the member lists and the
// pick list are emptied here so that none of them is used once the scene's objects are gone.
void DravObjectEditorPanel::SceneClosing() {
    for (int32_t i = 0; i < multiView->ViewCount(); ++i)
        if (DravSceneView* view = multiView->GetView(i)) {
            view->ReleaseMemberLists();
            view->GetController().SetPickList({});
        }
}

void DravObjectEditorPanel::OnSelectionChanged() {
    Refresh(0);
    // Code 0 does not rebuild the selection box, so it is done here. It also runs when there is no
    // scene and Refresh has returned early.
    if (canvas != nullptr) canvas->RebuildSelectionBox(true);
}

void DravObjectEditorPanel::ShowStyle(ObjectXStyle*) {
    // The style's outlines are those of the selected objects, which the edit takes up.
    if (canvas == nullptr) return;
    canvas->ReleaseUnselectedEditedObject();
    canvas->RebuildSelectionBox(true);
    canvas->qvWindow::Refresh();
}

// Only asks for a redraw; member lists, cameras and settings stay as they are.
void DravObjectEditorPanel::ResetViews() {
    for (int32_t i = 0; i < multiView->ViewCount(); ++i)
        if (DravSceneView* view = multiView->GetView(i)) view->qvWindow::Refresh();
    toolShelf->qvWindow::Refresh();
}

// ---- Saved state --------------------------------------------------------------------------------

void DravObjectEditorPanel::ResetUIState(qvUIState* state) {
    auto* record = dynamic_cast<DravObjectEditorPanelUIState*>(state);
    if (record == nullptr) return;
    // Only the picture is forgotten. Colors, tools and the other settings in the record stay.
    record->backgroundImage.clear();
    record->SetThumbnail(nullptr);
}

void DravObjectEditorPanel::SaveUIState(qvUIState* state) {
    auto* record = dynamic_cast<DravObjectEditorPanelUIState*>(state);
    if (record == nullptr) return;
    record->mode = toolShelf->GetMode();
    record->tool = toolShelf->GetTool();
    record->subTool = toolShelf->GetSubTool();
    record->lastSubTool.clear();
    // The list is cut after the last slot in use, while gaps before it are kept so that positions
    // still match the shelf. With only slots 0 and 3 set, four entries are stored, the middle two
    // negative. With none set, last stays -1 and the list stays empty.
    int32_t last = -1;
    for (int32_t i = 0; i < DravObjectEditorPanelUIState::kMaxToolSlots; ++i)
        if (toolShelf->LastSubTool(i) >= 0) last = i;
    for (int32_t i = 0; i <= last; ++i) record->lastSubTool.push_back(toolShelf->LastSubTool(i));
    auto* quality = dynamic_cast<qvPictureButton*>(toolShelf->FindItem(20));
    // A shelf without the button saves 2, the same as a pressed one. RestoreUIState treats any
    // value but 0 as pressed.
    record->viewQuality = quality == nullptr || quality->IsPressed() ? 2 : 0;
    if (auto* chooser = dynamic_cast<qvBackgroundChooser*>(toolShelf->FindItem(25))) {
        record->backgroundColor = chooser->GetColorAndOpacity();
        const char* path = chooser->GetImagePath();
        // The null test is needed because a std::string must not be built from a null pointer. The
        // cut matches the limit of 259 used when the path is read back.
        record->backgroundImage = path != nullptr ? std::string(path).substr(0, kMaxPathLength) : std::string();
        // The thumbnail shows the picture while its file is away.
        const qvPicture* shown = record->backgroundImage.empty() ? nullptr : chooser->GetImagePicture();
        // The record gets its own copy, so it does not depend on how long the chooser keeps its
        // picture.
        record->SetThumbnail(shown != nullptr ? std::make_unique<qvPicture>(*shown) : nullptr);
        record->backgroundOpacity = chooser->GetOpacity();
        record->backgroundImageOn = chooser->IsImageShown();
        record->backgroundImageLocked = chooser->IsImageLocked();
    } else if (canvas != nullptr) {
        // Without a chooser the canvas supplies the color, and the picture fields of the record
        // keep what they held.
        float color[4];
        canvas->GetBackgroundColor(color);
        record->backgroundColor = {color[0], color[1], color[2], color[3]};
    }
    if (auto* colors = dynamic_cast<qvMenuSlider*>(toolShelf->FindItem(29))) {
        const int32_t scheme = colors->Menu()->GetSelectedValue(nullptr);
        // A menu value outside 1 to 3 is saved as 1. The sliders work in percent and the record in
        // fractions, so 75 is stored as 0.75 and multiplied by 100 again on restoring.
        record->colorScheme = scheme >= 1 && scheme <= 3 ? scheme : 1;
        record->colorSchemeSelectedOpacity = colors->GetSliderValue(true) * 0.01;
        record->colorSchemeUnselectedOpacity = colors->GetSliderValue(false) * 0.01;
    } else if (canvas != nullptr) {
        record->colorScheme = canvas->GetColorScheme();
    }
    if (canvas != nullptr) {
        NodeTransform& placement = canvas->GetRenderState().backgroundTransform;
        record->backgroundImageTransform = {placement.GetOrigin(), placement.GetTranslate(), placement.GetRotate(),
                                            placement.GetScale()};
    }
}

// Puts a record back into the controls, the reverse of SaveUIState. The shelf comes first because
// the canvas update reads it, then the chooser and the canvas each receive the background, since
// both keep their own. A state of another type is ignored.
void DravObjectEditorPanel::RestoreUIState(qvUIState* state) {
    auto* record = dynamic_cast<DravObjectEditorPanelUIState*>(state);
    if (record == nullptr) return;
    toolShelf->SetMode(record->mode);
    toolShelf->SetTool(record->tool, -1, false);
    toolShelf->SetSubTool(record->subTool, false);
    // The record's list may be shorter than the shelf's slots, and the slots beyond it are then
    // left alone. The upper limit keeps a longer list from reaching past them.
    const size_t slots = std::min(record->lastSubTool.size(), size_t(DravObjectEditorPanelUIState::kMaxToolSlots));
    for (size_t i = 0; i < slots; ++i) toolShelf->SetLastSubTool(int32_t(i), record->lastSubTool[i]);
    if (canvas != nullptr) canvas->UpdateFromToolShelf(false, true, false);
    if (auto* quality = dynamic_cast<qvPictureButton*>(toolShelf->FindItem(20))) {
        if (record->viewQuality != 0)
            quality->Press();
        else
            quality->Release();
    }
    const std::array<float, 4>& color = record->backgroundColor;
    auto* chooser = dynamic_cast<qvBackgroundChooser*>(toolShelf->FindItem(25));
    if (chooser != nullptr) {
        chooser->SetColor(color[0], color[1], color[2]);
        chooser->SetOpacity(record->backgroundOpacity);
        // The thumbnail is passed only together with a path, so one left in a record without a
        // path is not shown. The canvas below follows the same rule.
        chooser->SetImage(record->backgroundImage.empty() ? nullptr : record->backgroundImage.c_str(),
                          record->backgroundImage.empty() ? nullptr : record->Thumbnail());
        chooser->SetImageShown(record->backgroundImageOn);
        chooser->SetImageLocked(record->backgroundImageLocked);
    }
    if (canvas != nullptr) {
        canvas->SetColorScheme(record->colorScheme);
        canvas->SetBackgroundColor(color.data());
        const char* path = record->backgroundImage.empty() ? nullptr : record->backgroundImage.c_str();
        canvas->SetBackgroundImage(path, path != nullptr ? record->Thumbnail() : nullptr, record->backgroundImageOn,
                                   record->backgroundImageLocked, false);
        canvas->SetObjectOpacity(true, record->colorSchemeSelectedOpacity);
        canvas->SetObjectOpacity(false, record->colorSchemeUnselectedOpacity);
        // The picture lies where it was placed, as opaque as it was.
        const std::array<Point3, 4>& parts = record->backgroundImageTransform;
        // The placement is put together in a local, with the same order strings as in
        // RebuildFromScene, and then assigned whole.
        NodeTransform placement("trs", "xyz");
        placement.SetOrigin(parts[0]);
        placement.SetTranslate(parts[1]);
        placement.SetRotate(parts[2]);
        placement.SetScale(parts[3]);
        canvas->GetRenderState().backgroundTransform = placement;
        canvas->GetRenderState().backgroundOpacity = color[3];
        canvas->RebuildSelectionBox(true);
    }
    if (auto* colors = dynamic_cast<qvMenuSlider*>(toolShelf->FindItem(29))) {
        colors->Menu()->SelectValue(record->colorScheme);
        colors->SetSliderValue(record->colorSchemeSelectedOpacity * 100.0, true);
        colors->SetSliderValue(record->colorSchemeUnselectedOpacity * 100.0, false);
    }
    multiView->Relayout();
}
