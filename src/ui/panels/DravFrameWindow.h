#pragma once

#include "toolkit/qvFrameWindow.h"

#include "platform/Win32Types.h"

#include <cstdint>

class Object;
class SceneX;

/// The Set-Up Window's frame: the docked panels, the workspace buttons and the menu bar
/// (built by the frame manager), with the whole window's keyboard shortcuts, OK and
/// Cancel, and the scene-level Cut, Copy, Paste and Duplicate through the application's
/// scene clipboard. While it exists it owns the message boxes and alerts that name no
/// window. Destroying it saves the settings and ends the window's loop.
class DravFrameWindow : public qvFrameWindow {
public:
    DravFrameWindow(const qvRect& rect, qvWindow* parent, const char* title, bool hasMenuBar, bool modal,
                    const qvFrameTree* layout);
    /// Gives message boxes and alerts that name no window back to their owner before the
    /// frame.
    ~DravFrameWindow() override;

    const char* GetTypeName() const override { return "DravFrameWindow"; }
    /// Workspace commands, OK (0), Cancel (1) and the bar menus (1000 ... 6000); always true.
    bool HandleEvent(qvEvent& event) override;
    bool OnDestroy(qvEvent& event) override;
    /// Every key press that reaches the frame is used up (false).
    bool OnKeyDown(qvEvent& event) override;
    bool OnKeyUp(qvEvent&) override { return false; }
    void OnIdleAll() override { RunIdle(); }
    bool TakesEditCommands() override { return true; }
    /// Something is selected in the working scene.
    bool CanCopy() override;
    /// The clipboard holds objects or outlines.
    bool CanPaste() override;
    bool Cut() override;
    bool Copy() override;
    bool Paste() override { return Paste(false, false); }
    bool Duplicate() override { return DuplicateSelection(true); }
    /// Pastes the clipboard into the working scene, moved by the duplication offset with
    /// `withOffset`; false when there was nothing to paste.
    virtual bool Paste(bool withOffset, bool onNewLayer);
    /// Copy, then paste on a new layer; a set group first in the selection is copied only.
    virtual bool DuplicateSelection(bool withOffset);
    /// The keys that work without Ctrl; true when the key was used.
    bool HandlePlainKey(qvEvent& event);
    /// Set while the window's message loop runs: only then does destroying the window end
    /// it (a quit posted after the loop would end the next one at once).
    void SetLoopRunning(bool running) { loopRunning = running; }

private:
    bool loopRunning = false;
    HWND previousAlertOwner = nullptr;
    bool HandleControlKey(qvEvent& event);
    void ToggleZoomUnderCursor();
    void SendToPanel(int32_t panel, int32_t id, int32_t value);
};

/// Whether a member's name makes it a set group: "Set " and then a decimal digit.
bool IsSetGroupName(const char* name);
