/*
 * Connects the application to the Set-Up Window: it builds the frame and its numbered panels,
 * passes scene changes on to them, and runs the window's loop and the dialogs. Almost nothing is
 * kept here; the frame and panels are looked up through the frame manager at each call and cast to
 * the type wanted, so a call that needs an absent one does nothing or gives a false or empty
 * answer. The panel numbers in MakePanel are the ones the look-ups rely on. Queued scripts are the
 * exception: RunSetupWindow takes the first, and RunPendingScript runs it inside the loop.
 */
#include "ui/SetupWindowHooksImpl.h"

#include "ui/controls/DravMultiTrackControl.h"
#include "ui/dialogs/DravAboutDialog.h"
#include "ui/dialogs/DravHelpDialog.h"
#include "ui/dialogs/DravFractureDialog.h"
#include "ui/dialogs/DravPrefsDialog.h"
#include "ui/dialogs/DravStartupDialog.h"
#include "ui/dialogs/DravTextDialog.h"
#include "ui/dialogs/DravTextFileViewer.h"
#include "ui/dialogs/ShaderEditorWindows.h"

#include "ui/panels/Drav3DPanel.h"
#include "ui/panels/Drav3DPanelUIState.h"
#include "ui/panels/DravAnimControlPanel.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravBinUIStates.h"
#include "ui/panels/DravForcesPanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravLightPanel.h"
#include "ui/panels/DravLightStylePanel.h"
#include "ui/panels/DravLightingStylePanel.h"
#include "ui/panels/DravMaterialPanel.h"
#include "ui/panels/DravMaterialStylePanel.h"
#include "ui/panels/DravObjectEditorPanel.h"
#include "ui/panels/DravObjectListPanel.h"
#include "ui/panels/DravObjectPanel.h"
#include "ui/panels/DravObjectStylePanel.h"
#include "ui/panels/DravOutputPanel.h"
#include "ui/panels/DravPalettePanel.h"
#include "ui/panels/DravProfilePanel.h"
#include "ui/panels/internal/SwatchBin.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "ui/controls/DravTrackControl.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "effects/FragmentationParams.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvFilePath.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/qvPanel.h"
#include "foundation/PathString.h"

#include "platform/win/WindowPresentation.h"

#include <deque>
#include <vector>

// The queue is built on first use, so a script can be queued even while another file's static
// objects are being set up.
static std::deque<SetupWindowScript>& Scripts() {
    static std::deque<SetupWindowScript> scripts;
    return scripts;
}

void QueueSetupWindowScript(SetupWindowScript script) { Scripts().push_back(std::move(script)); }
void ClearSetupWindowScripts() { Scripts().clear(); }

static DravFrameManager* Frames() {
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetFrameManager() : nullptr;
}

// A pointer from here can be outdated once a loop or script has run, so RunSetupWindow and
// RunPendingScript ask again and compare.
static DravFrameWindow* Frame() {
    DravFrameManager* frames = Frames();
    return frames != nullptr ? dynamic_cast<DravFrameWindow*>(frames->GetFrameWindow()) : nullptr;
}

SetupWindowHooksImpl::SetupWindowHooksImpl() {
    DravFrameManager::RegisterUIState(1, CreateDrav3DPanelUIState);
    RegisterSwatchPanelUIStates();
    InstallShaderEditorWindows();
}

bool SetupWindowHooksImpl::FrameExists() { return Frame() != nullptr; }

// Finds the panel by number and applies one step to it. A panel that is not built, or is not of
// the type the step needs, is passed over without a word to the caller. The flag has no single
// meaning: it is Refresh's argument in two steps, asks for a swatch redraw in RestyleMaterial,
// goes to GoToFrame in ShowCurrentFrame, and is ignored by the rest.
void SetupWindowHooksImpl::RunPanelChangeStep(int32_t number, PanelChangeStep step, bool flag) {
    DravFrameManager* frames = Frames();
    qvPanelChild* panel = frames != nullptr ? frames->GetPanel(number) : nullptr;
    if (panel == nullptr) return;
    switch (step) {
        case PanelChangeStep::Refresh:
            panel->Refresh(flag ? 1 : 0);
            return;
        case PanelChangeStep::RestyleMaterial:
            if (auto* editor = dynamic_cast<DravMaterialPanel*>(panel); editor != nullptr) {
                DravMaterialStyle* style = editor->CurrentStyle();
                if (style == nullptr) return;
                // The thumbnail is remade before the style is handed back, so what the editor
                // reads from the style is already current.
                style->RebuildThumbnail();
                editor->SetMaterialStyle(style);
                if (flag) editor->RedrawSwatch();
            }
            return;
        case PanelChangeStep::UpdateDrawing:
            if (auto* drawing = dynamic_cast<DravObjectEditorPanel*>(panel); drawing != nullptr) {
                drawing->Refresh(flag ? 1 : 0);
                drawing->ResetViews();
            }
            return;
        case PanelChangeStep::ReloadLights:
            if (auto* lights = dynamic_cast<DravLightPanel*>(panel); lights != nullptr) {
                // The selection is read before the refresh and set again afterwards. It is kept by
                // index: if light 2 was selected, whatever then stands at 2 is selected.
                const int32_t current = lights->SelectedIndex();
                lights->Refresh(0);
                lights->SelectLight(current);
            }
            return;
        case PanelChangeStep::RebuildList:
            if (auto* list = dynamic_cast<DravObjectListPanel*>(panel); list != nullptr) list->RebuildLayerList();
            return;
        case PanelChangeStep::ShowBackground:
            if (auto* view3D = dynamic_cast<Drav3DPanel*>(panel); view3D != nullptr) view3D->ShowSceneBackgroundInViews();
            return;
        case PanelChangeStep::ShowCurrentFrame:
            if (auto* timeline = dynamic_cast<DravAnimTimelinePanel*>(panel); timeline != nullptr) {
                DravTrackManager* tracks = GetApp() != nullptr ? GetApp()->GetTrackManager() : nullptr;
                if (tracks != nullptr) timeline->GoToFrame(int32_t(tracks->GetCurrentFrame()), flag);
            }
            return;
    }
}

void SetupWindowHooksImpl::StopTimelinePlayback() {
    DravFrameManager* frames = Frames();
    auto* timeline = frames != nullptr ? dynamic_cast<DravAnimTimelinePanel*>(frames->GetPanel(2)) : nullptr;
    if (timeline != nullptr && timeline->IsPlaying()) timeline->StopPlayback();
}

bool SetupWindowHooksImpl::IsPanelVisible(int32_t number) {
    DravFrameManager* frames = Frames();
    qvPanel* holder = frames != nullptr ? frames->GetPanelHolder(number, true) : nullptr;
    // A holder without a child counts as hidden, and IsWindowVisible also answers no when a window
    // above the holder is hidden.
    return holder != nullptr && holder->Child() != nullptr && IsWindowVisible(holder->GetNativeHandle());
}

void SetupWindowHooksImpl::RebuildPanels(bool newScene, bool keepWorkspace) {
    DravFrameManager* frames = Frames();
    if (frames == nullptr || !frames->IsFrameOpen()) return;
    // A loaded project brings its own arrangement of the panels.
    if (!keepWorkspace) frames->ApplyCurrentLayout();
    // The layout is applied first, so the panels are rebuilt in the arrangement they are to have.
    frames->RebuildPanels(newScene);
}

static Drav3DPanel* ThreeDPanel() {
    DravFrameManager* frames = Frames();
    return frames != nullptr ? dynamic_cast<Drav3DPanel*>(frames->GetPanel(1)) : nullptr;
}

// The workspaces record and restore the 3D panel's views; the panel is looked up at each
// use, since the frame's panels are built after its window.
static qvFrameWindow::ViewLayoutAccess ThreeDViewAccess() {
    qvFrameWindow::ViewLayoutAccess access;
    access.get = [](qvFrameWindow::ViewLayout& out) {
        const Drav3DPanel* panel = ThreeDPanel();
        if (panel == nullptr) return false;
        out.type = panel->GetViewLayoutType();
        out.horizSplit = panel->GetHorizontalSplit();
        out.vertSplit = panel->GetVerticalSplit();
        for (int32_t view = 0; view < 4; ++view) out.cameras[view] = panel->GetViewCameraName(view);
        return true;
    };
    access.setCameras = [](const std::string (&cameras)[4]) {
        Drav3DPanel* panel = ThreeDPanel();
        if (panel == nullptr) return;
        for (int32_t view = 0; view < 4; ++view) panel->SetViewCamera(view, cameras[view].c_str(), true);
        panel->Refresh(0);
    };
    access.apply = [](const qvFrameWindow::ViewLayout& views) {
        if (Drav3DPanel* panel = ThreeDPanel())
            panel->ApplyWorkspaceViews(views.type, views.horizSplit, views.vertSplit, views.cameras);
    };
    return access;
}

std::unique_ptr<qvFrameWindow> SetupWindowHooksImpl::MakeFrameWindow(const qvRect& rect, const char* title,
                                                                     bool hasMenuBar, bool modal,
                                                                     const qvFrameTree* layout) {
    if (TolbraneApp* app = GetApp(); app != nullptr && app->GetObjectManager() != nullptr)
        app->GetObjectManager()->SetTextFileViewer(&RunTextFileViewer);
    auto window = std::make_unique<DravFrameWindow>(rect, nullptr, title, hasMenuBar, modal, layout);
    window->SetViewLayoutAccess(ThreeDViewAccess());
    return window;
}

std::string SetupWindowHooksImpl::EditedMaterialName() {
    DravFrameManager* frames = Frames();
    const auto* editor = frames != nullptr ? dynamic_cast<DravMaterialPanel*>(frames->GetPanel(6)) : nullptr;
    const DravMaterialStyle* style = editor != nullptr ? editor->CurrentStyle() : nullptr;
    // A std::string must not be built from a null pointer, so a style without a name is turned
    // into an empty string here, as are a missing panel and a missing style.
    const char* name = style != nullptr ? style->GetName() : nullptr;
    return name != nullptr ? name : "";
}

// Each panel lets go separately, and a panel that is not built is skipped. Nothing here gives the
// panels their scene back. A panel or bin that comes to keep pointers to scene objects between
// calls needs its own line here, or it would hold on to a scene that is gone.
void SetupWindowHooksImpl::SceneClosing() {
    DravFrameManager* frames = Frames();
    if (frames == nullptr) return;
    if (auto* list = dynamic_cast<DravObjectListPanel*>(frames->GetPanel(15))) list->SceneClosing();
    if (auto* drawing = dynamic_cast<DravObjectEditorPanel*>(frames->GetPanel(14))) drawing->SceneClosing();
    if (auto* timeline = dynamic_cast<DravAnimTimelinePanel*>(frames->GetPanel(2)))
        if (DravMultiTrackControl* tracks = timeline->GetMultiTrackControl()) tracks->ForgetScene();
    if (auto* lights = dynamic_cast<DravLightPanel*>(frames->GetPanel(9))) lights->ReleaseLightStyle();
    if (auto* editor = dynamic_cast<DravMaterialPanel*>(frames->GetPanel(6))) editor->ForgetMaterial();
    if (auto* docks = dynamic_cast<DravPalettePanel*>(frames->GetPanel(7))) docks->ForgetDocks();
    if (auto* bin = dynamic_cast<DravObjectStylePanel*>(frames->GetPanel(5))) bin->Bin().DropSwatchControls();
    if (auto* bin = dynamic_cast<DravMaterialStylePanel*>(frames->GetPanel(8))) bin->Bin().DropSwatchControls();
    if (auto* bin = dynamic_cast<DravLightStylePanel*>(frames->GetPanel(10))) bin->Bin().DropSwatchControls();
    if (auto* bin = dynamic_cast<DravLightingStylePanel*>(frames->GetPanel(11))) bin->Bin().DropSwatchControls();
}

// The new panel is neither stored nor deleted here, so the caller has to take charge of it. A
// number outside 0 to 15 gives null. The numbers have to stay in step with the GetPanel calls in
// this code: making 6 something other than a DravMaterialPanel would leave EditedMaterialName
// answering an empty string.
qvPanelChild* SetupWindowHooksImpl::MakePanel(int32_t number, const qvRect& rect, qvWindow* holder) {
    switch (number) {
        case 0: return new DravOutputPanel(rect, holder);
        case 1: return new Drav3DPanel(rect, holder);
        case 2: return new DravAnimTimelinePanel(rect, holder);
        case 3: return new DravAnimControlPanel(rect, holder);
        case 4: return new DravObjectPanel(rect, holder);
        case 5: return new DravObjectStylePanel(rect, holder);
        case 6: return new DravMaterialPanel(rect, holder);
        case 7: return new DravPalettePanel(rect, holder);
        case 8: return new DravMaterialStylePanel(rect, holder);
        case 9: return new DravLightPanel(rect, holder);
        case 10: return new DravLightStylePanel(rect, holder);
        case 11: return new DravLightingStylePanel(rect, holder);
        case 12: return new DravProfilePanel(rect, holder);
        case 13: return new DravForcesPanel(rect, holder);
        case 14: return new DravObjectEditorPanel(rect, holder);
        case 15: return new DravObjectListPanel(rect, holder);
        default: return nullptr;
    }
}

// The script waiting for the loop that is about to run; a zero-delay timer starts it once
// the loop dispatches.
static SetupWindowScript pendingScript;
static constexpr UINT_PTR kScriptTimer = 0x5E7;

static void RunPendingScript(HWND window, UINT, UINT_PTR id, DWORD) {
    // A window timer goes on firing until it is killed, so this comes first; otherwise messages
    // handled during the script could start this function again.
    KillTimer(window, id);
    // The script is moved to a local and the shared slot emptied before it runs, so a second
    // window opened by the script can fill the slot with its own. A moved-from function has no
    // certain content, hence the explicit null.
    SetupWindowScript script = std::move(pendingScript);
    pendingScript = nullptr;
    DravFrameWindow* frame = Frame();
    DravFrameManager* frames = Frames();
    if (frame == nullptr || frames == nullptr) return;
    if (script) script(*frame);
    // A window the script left open is cancelled, as a person pressing Cancel would.
    if (Frame() == frame && !frames->IsClosing()) frame->PostNotify(1, 0, qvEvent::kOther);
}

// Answers true once a loop has run, which does not tell whether OK was chosen. One queued script
// is used for each call, and it is taken even when a presenter exists, so a script comes before a
// person.
bool SetupWindowHooksImpl::RunSetupWindow(bool modal) {
    DravFrameWindow* frame = Frame();
    if (frame == nullptr) return false;
    if (!Scripts().empty()) {
        pendingScript = std::move(Scripts().front());
        Scripts().pop_front();
        SetTimer(frame->GetNativeHandle(), kScriptTimer, 0, RunPendingScript);
    } else if (GetWindowPresenter() == nullptr) {
        return false;  // nobody is there to work the window
    }
    // The window lays itself out and draws once before anyone works it: what that does to
    // the scene (its views' cameras take their aspects) is the window's own, and the scene
    // as it then stands is what OK compares with.
    frame->RedrawDirty(true);
    if (TolbraneApp* app = GetApp(); app != nullptr && app->GetFrameManager() != nullptr)
        app->GetFrameManager()->NoteOpenedScene();
    frame->SetLoopRunning(true);
    if (modal)
        RunModalLoop(frame);
    else
        RunMainLoop(frame);
    // The loop may end with the frame destroyed, so it is touched again only if it is still the
    // current one.
    if (Frame() == frame) frame->SetLoopRunning(false);
    return true;
}

// The leading :: picks the free function. Without it the name would find this method, which takes
// the same argument, and call itself without end.
bool SetupWindowHooksImpl::RunTextDialog(TextDialogSession& session) { return ::RunTextDialog(session); }

bool SetupWindowHooksImpl::RunPreferences() {
    DravFrameWindow* frame = Frame();
    // A disabled window takes no mouse or keyboard input, so the frame cannot be worked behind the
    // dialog. Without a frame the dialog still runs.
    if (frame != nullptr) EnableWindow(frame->GetNativeHandle(), FALSE);
    const bool ran = RunPrefsDialog();
    if (frame != nullptr) EnableWindow(frame->GetNativeHandle(), TRUE);
    return ran;
}

bool SetupWindowHooksImpl::RunStartupDialog(const char* title, int32_t& outChoice, int32_t& outValue,
                                            int32_t& outRecentIndex) {
    StartupDialogResult result;
    // The results go to the caller only when the dialog succeeds; a false answer leaves all three
    // arguments as they were.
    if (!::RunStartupDialog(title, result)) return false;
    outChoice = result.choice;
    outValue = result.value;
    outRecentIndex = result.recentIndex;
    return true;
}

bool SetupWindowHooksImpl::RunHelpDialog(const char* title, int32_t width, int32_t height, int32_t picture) {
    return ::RunHelpDialog(title, width, height, picture);
}

bool SetupWindowHooksImpl::RunFragmentationOptions(FragmentationParams& params, int32_t& x, int32_t& y,
                                                   bool& outAccepted) {
    // The dialog's preset menu lists the fragmentation presets; a choice goes to the
    // Animation Controls panel, which applies it to the primary segment's track.
    TolbraneApp* app = GetApp();
    DravTrackManager* tracks = app != nullptr ? app->GetTrackManager() : nullptr;
    if (tracks == nullptr) return RunFractureDialog(params, x, y, outAccepted);
    const std::vector<std::string> names = tracks->ListSegmentPresets(DravTrackManager::PresetKind::Fragmentation);
    // Turns a menu choice into new parameters for the dialog. False means no panel or no segment
    // was found, and the dialog's parameters are then unchanged.
    const auto forward = [app, tracks](int32_t value, FragmentationParams& inOut) {
        DravFrameManager* frames = app->GetFrameManager();
        qvPanelChild* panel = frames != nullptr ? frames->GetPanel(3) : nullptr;
        if (panel == nullptr) return false;
        qvEvent event;
        event.kind = qvEvent::kCommand;
        event.id = DravFractureDialog::kPresetMenuId;
        event.value = value;
        // The panel has to handle the command first: the parameters read below are taken from the
        // segment after the preset has been applied.
        panel->HandleEvent(event);
        int32_t row = -1, index = -1;
        DravTrackControl* control = tracks->FindPrimarySegment(&row, &index);
        AnimTrack* track = control != nullptr ? control->GetTrack() : nullptr;
        AnimTrackSegment* segment = track != nullptr ? track->GetSegment(index) : nullptr;
        if (segment == nullptr) return false;
        inOut = segment->GetFragmentationParams();
        return true;
    };
    // The names are passed by address, which works because the list lives until the dialog
    // returns.
    return RunFractureDialog(params, x, y, outAccepted, &names, forward);
}

bool SetupWindowHooksImpl::RunAboutDialog() { return ::RunAboutDialog(); }

bool SetupWindowHooksImpl::PanelShowsBackgroundImage() {
    TolbraneApp* app = GetApp();
    DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    const auto* panel = frames != nullptr ? dynamic_cast<Drav3DPanel*>(frames->GetPanel(1)) : nullptr;
    return panel != nullptr && panel->HasBackgroundImage();
}

// The result is the frame's own answer. Both 2006 and 2007 paste and differ only in the second
// argument; a command not listed answers false.
bool SetupWindowHooksImpl::FrameEditCommand(int32_t command) {
    DravFrameWindow* frame = Frame();
    if (frame == nullptr) return false;
    switch (command) {
        case 2004: return frame->Cut();
        case 2005: return frame->Copy();
        case 2006: return frame->Paste(false, false);
        case 2007: return frame->Paste(false, true);
        case 2014: return frame->DuplicateSelection(true);
        default: return false;
    }
}

bool SetupWindowHooksImpl::ChooseFileToSave(const char* title, int32_t fileType, const char* proposedPath,
                                            std::string& outPath) {
    qvFileSpec spec(proposedPath != nullptr ? proposedPath : "");
    int32_t chosenType = fileType;
    // Whatever comes back in chosenType is not passed on, and a false answer leaves outPath as it
    // was.
    if (!spec.ChooseFileToSave(1, &fileType, title, nullptr, &chosenType, nullptr)) return false;
    PathString path;
    spec.CopyPathTo(path);
    outPath = path.CStr();
    return true;
}
