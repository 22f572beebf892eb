#include "ui/SetupWindowHooksImpl.h"

#include "ui/dialogs/DravAboutDialog.h"
#include "ui/dialogs/DravStartupDialog.h"
#include "ui/dialogs/DravTextDialog.h"

#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravOutputPanel.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvFilePath.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/qvPanel.h"
#include "foundation/PathString.h"

#include "platform/win/WindowPresentation.h"

#include <deque>
#include <vector>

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

static DravFrameWindow* Frame() {
    DravFrameManager* frames = Frames();
    return frames != nullptr ? dynamic_cast<DravFrameWindow*>(frames->GetFrameWindow()) : nullptr;
}

bool SetupWindowHooksImpl::FrameExists() { return Frame() != nullptr; }

namespace {
// A panel refresh of the change broadcast: the panel's number and the refresh flag.
struct PanelRefresh {
    int32_t panel;
    int32_t flag;
};
}  // namespace

// The panels each change code refreshes, in order (object, material and general edits;
// lights; scene range; tracks; track structure); other codes refresh nothing.
static std::vector<PanelRefresh> PanelsOfChange(int32_t changeCode) {
    switch (changeCode) {
        case 1: case 2: case 4: case 5: case 6: case 8: case 9: return {{7, 0}, {3, 0}, {2, 0}, {15, 1}};
        case 3: return {{9, 0}, {15, 1}};
        case 11: return {{2, 0}, {3, 0}};
        case 12: return {{3, 0}, {2, 0}, {4, 0}, {15, 1}, {1, 0}};
        case 15: return {{3, 0}, {2, 0}, {4, 0}, {15, 1}};
        default: return {};
    }
}

void SetupWindowHooksImpl::SceneChanged(int32_t changeCode) {
    DravFrameManager* frames = Frames();
    if (frames == nullptr || !frames->IsFrameOpen()) return;
    const std::vector<PanelRefresh> refreshes = PanelsOfChange(changeCode);
    if (refreshes.empty()) return;
    for (const PanelRefresh& refresh : refreshes)
        if (qvPanelChild* panel = frames->GetPanel(refresh.panel)) panel->Refresh(refresh.flag);
    // Every handled change ends with the 3D view drawn again.
    if (qvPanelChild* view = frames->GetPanel(1)) view->Refresh(1);
}

void SetupWindowHooksImpl::RebuildPanels(bool newScene, bool) {
    if (DravFrameManager* frames = Frames(); frames != nullptr && frames->IsFrameOpen()) frames->RebuildPanels(newScene);
}

std::unique_ptr<qvFrameWindow> SetupWindowHooksImpl::MakeFrameWindow(const qvRect& rect, const char* title,
                                                                     bool hasMenuBar, bool modal,
                                                                     const qvFrameTree* layout) {
    return std::make_unique<DravFrameWindow>(rect, nullptr, title, hasMenuBar, modal, layout);
}

qvPanelChild* SetupWindowHooksImpl::MakePanel(int32_t number, const qvRect& rect, qvWindow* holder) {
    switch (number) {
        case 0: return new DravOutputPanel(rect, holder);
        default: return nullptr;
    }
}

// The script waiting for the loop that is about to run; a zero-delay timer starts it once
// the loop dispatches.
static SetupWindowScript pendingScript;
static constexpr UINT_PTR kScriptTimer = 0x5E7;

static void RunPendingScript(HWND window, UINT, UINT_PTR id, DWORD) {
    KillTimer(window, id);
    SetupWindowScript script = std::move(pendingScript);
    pendingScript = nullptr;
    DravFrameWindow* frame = Frame();
    DravFrameManager* frames = Frames();
    if (frame == nullptr || frames == nullptr) return;
    if (script) script(*frame);
    // A window the script left open is cancelled, as a person pressing Cancel would.
    if (Frame() == frame && !frames->IsClosing()) frame->PostNotify(1, 0, qvEvent::kOther);
}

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
    frame->SetLoopRunning(true);
    if (modal)
        RunModalLoop(frame);
    else
        RunMainLoop(frame);
    if (Frame() == frame) frame->SetLoopRunning(false);
    return true;
}

bool SetupWindowHooksImpl::RunTextDialog(TextDialogSession& session) { return ::RunTextDialog(session); }

bool SetupWindowHooksImpl::RunStartupDialog(const char* title, int32_t& outChoice, int32_t& outValue,
                                            int32_t& outRecentIndex) {
    StartupDialogResult result;
    if (!::RunStartupDialog(title, result)) return false;
    outChoice = result.choice;
    outValue = result.value;
    outRecentIndex = result.recentIndex;
    return true;
}

bool SetupWindowHooksImpl::RunAboutDialog() { return ::RunAboutDialog(); }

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
    if (!spec.ChooseFileToSave(1, &fileType, title, nullptr, &chosenType, nullptr)) return false;
    PathString path;
    spec.CopyPathTo(path);
    outPath = path.CStr();
    return true;
}
