#pragma once

#include <cstdint>
#include <memory>
#include <string>

class FragmentationParams;
class qvFrameTree;
class qvFrameWindow;
class qvPanelChild;
class qvRect;
class qvWindow;
struct TextDialogSession;

/// What the application and its scene manager ask of the Set-Up Window: its panels, its
/// frame window and its dialogs. The window is built on the toolkit; until it is there,
/// this interface does nothing visible and answers "not open", so that the scene code
/// runs the same with and without a window. The application owns the hooks in use.
class SetupWindowHooks {
public:
    virtual ~SetupWindowHooks() = default;

    /// Whether the Set-Up Window's frame window exists.
    virtual bool FrameExists() { return false; }
    /// Whether the frame window is shown maximised (only asked while it exists).
    virtual bool FrameMaximized() { return false; }
    /// Shows the frame's inner window maximised.
    virtual void MaximizeInnerWindow() {}
    /// Whether the 3D panel is open and its tool shelf names a background image.
    virtual bool PanelShowsBackgroundImage() { return false; }
    /// A panel's part in the scene-change broadcast; the scene manager runs the parts in
    /// their order among its managers' steps. A panel that is not open skips its part.
    enum class PanelChangeStep {
        Refresh,           ///< the panel's refresh with the flag
        RestyleMaterial,   ///< material editor: its edited style's thumbnail made again, the
                           ///< style edited again and shown in the swatch
        UpdateDrawing,     ///< object drawing: refreshed, its views drawn again
        ReloadLights,      ///< light editor: its light list read again at the current light
        RebuildList,       ///< object list: its rows made again (no flag)
        ShowCurrentFrame,  ///< timeline: its marker to the current frame (flag: notify)
        ShowBackground,    ///< 3D view: its shelf's swatch and its views show the scene's background
    };
    virtual void RunPanelChangeStep(int32_t /*panel*/, PanelChangeStep /*step*/, bool /*flag*/) {}
    /// Stops the timeline's playback when the timeline is open.
    virtual void StopTimelinePlayback() {}
    /// Whether the panel is open and shown (a panel the person hid is not).
    virtual bool IsPanelVisible(int32_t /*panel*/) { return false; }
    /// Rebuilds every open panel from a scene that has just been read.
    virtual void RebuildPanels(bool /*newScene*/, bool /*keepWorkspace*/) {}
    /// The panels forget what they showed of a scene being closed.
    virtual void SceneClosing() {}
    /// Runs the message loop of the frame window the frame manager built (modal or main);
    /// false when no loop ran (no window, or nobody to work it).
    virtual bool RunSetupWindow(bool /*modal*/) { return false; }
    virtual bool SetupWindowAvailable() { return false; }
    /// The Set-Up Window's frame window, as the frame manager builds it (null: no window).
    virtual std::unique_ptr<qvFrameWindow> MakeFrameWindow(const qvRect& rect, const char* title, bool hasMenuBar,
                                                           bool modal, const qvFrameTree* layout);
    /// The panel of a number as a child of its holder, or null for a panel not built.
    virtual qvPanelChild* MakePanel(int32_t /*number*/, const qvRect& /*rect*/, qvWindow* /*holder*/) {
        return nullptr;
    }
    /// The name of the material the Material Editor shows; empty when it shows none or is
    /// not open.
    virtual std::string EditedMaterialName() { return {}; }
    /// Runs the "3D Text" dialog on the session's block until OK or Cancel and fills in
    /// the session's answers; false when no dialog could be run (nobody to work it).
    virtual bool RunTextDialog(TextDialogSession& /*session*/) { return false; }
    /// Runs the "User Preferences" dialog with the frame window disabled meanwhile; false
    /// when no dialog could be run.
    virtual bool RunPreferences() { return false; }
    /// Runs the start-up dialog with the title and gives its choice, the choice's value and
    /// the recent-scene index; false when no dialog could be run (nobody to work it).
    virtual bool RunStartupDialog(const char* /*title*/, int32_t& /*outChoice*/, int32_t& /*outValue*/,
                                  int32_t& /*outRecentIndex*/) {
        return false;
    }
    /// Runs the "Fragmentation Options" dialog at the position (given back as the dialog
    /// was left) on the record, which OK changes; false when no dialog could be run.
    virtual bool RunFragmentationOptions(FragmentationParams& /*params*/, int32_t& /*x*/, int32_t& /*y*/,
                                         bool& outAccepted) {
        outAccepted = false;
        return false;
    }
    /// Runs the About box until it is closed; false when it could not run.
    virtual bool RunAboutDialog() { return false; }
    /// Shows a help picture in a help page of that size and title until it is closed; false
    /// when it could not run.
    virtual bool RunHelpDialog(const char* /*title*/, int32_t /*width*/, int32_t /*height*/, int32_t /*picture*/) {
        return false;
    }
    /// Carries out an Edit command on the frame window: Cut 2004, Copy 2005, Paste 2006,
    /// Paste On New Layer 2007, Duplicate 2014; false when there is no frame.
    virtual bool FrameEditCommand(int32_t /*command*/) { return false; }
    /// The toolkit's save dialog with its title, one file type and a proposed path; true
    /// and the chosen path (forward-slash form), false when the user cancelled or there is
    /// no dialog.
    virtual bool ChooseFileToSave(const char* /*title*/, int32_t /*fileType*/, const char* /*proposedPath*/,
                                  std::string& /*outPath*/) {
        return false;
    }
};
