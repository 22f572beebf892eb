#pragma once

#include "app/SetupWindowHooks.h"

#include <functional>
#include <memory>

class DravFrameWindow;

/// The Set-Up Window as the application asks for it: the frame window and the panels the
/// frame manager builds, the window's loop, the frame's edit commands and the panels'
/// refreshes after scene changes.
class SetupWindowHooksImpl : public SetupWindowHooks {
public:
    /// Gives the frame manager the panels' saved-state records and lets the shaders open
    /// their editor windows.
    SetupWindowHooksImpl();
    bool FrameExists() override;
    void RunPanelChangeStep(int32_t panel, PanelChangeStep step, bool flag) override;
    bool IsPanelVisible(int32_t panel) override;
    void StopTimelinePlayback() override;
    void RebuildPanels(bool newScene, bool keepWorkspace) override;
    /// The panels let go of the swatch records and members of the scene that goes.
    void SceneClosing() override;
    bool SetupWindowAvailable() override { return true; }
    std::unique_ptr<qvFrameWindow> MakeFrameWindow(const qvRect& rect, const char* title, bool hasMenuBar, bool modal,
                                                   const qvFrameTree* layout) override;
    qvPanelChild* MakePanel(int32_t number, const qvRect& rect, qvWindow* holder) override;
    std::string EditedMaterialName() override;
    void ShowEditedMaterial(const std::string& name) override;
    /// Runs the frame window's loop when a person can work it (a screen) or a script
    /// answers it; without either no loop runs and false is answered.
    bool RunSetupWindow(bool modal) override;
    bool RunTextDialog(TextDialogSession& session) override;
    bool RunPreferences() override;
    bool RunStartupDialog(const char* title, int32_t& outChoice, int32_t& outValue, int32_t& outRecentIndex) override;
    bool RunFragmentationOptions(FragmentationParams& params, int32_t& x, int32_t& y, bool& outAccepted) override;
    bool RunAboutDialog() override;
    bool RunHelpDialog(const char* title, int32_t width, int32_t height, int32_t picture) override;
    bool FrameEditCommand(int32_t command) override;
    bool PanelShowsBackgroundImage() override;
    bool ChooseFileToSave(const char* title, int32_t fileType, const char* proposedPath,
                          std::string& outPath) override;
};

/// Works the next Set-Up Window without a person: called with the frame once its loop
/// runs; it may send keys, menu commands and edits, and ends the window with OK or
/// Cancel. A window the script leaves open is cancelled. Scripts are used in the order
/// queued.
using SetupWindowScript = std::function<void(DravFrameWindow& frame)>;
void QueueSetupWindowScript(SetupWindowScript script);
void ClearSetupWindowScripts();
