// The scene manager's care for the Set-Up Window's windows: bringing back windows that
// lie off the screen.

#include "app/DravSceneManager.h"

#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "managers/DravPrefs.h"
#include "managers/DravTextManager.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvFrameWindow.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/qvPanel.h"
#include "foundation/AttentionMessage.h"

#include "platform/Win32Screen.h"

// Off the screen: a rectangle (origin and size) whose left edge is known (within ±9999)
// and past the right margin, or whose right, top or bottom edge leaves too little on it.
static bool IsOffscreen(int32_t left, int32_t top, int32_t width, int32_t height, int32_t screenWidth,
                        int32_t screenHeight, int32_t lowestTop) {
    const int32_t right = left + width;
    const int32_t bottom = top + height;
    // On a 1920 wide screen a left edge of 1896 is off and 1895 is not; a window at left -800 and
    // 820 wide ends at 20, under the 25 pixels required, and is off too.
    return (left >= -9999 && left <= 9999 && left > screenWidth - 25) || right < 25 || top < lowestTop ||
           top > screenHeight || bottom < 25;
}

// Resets the windows to fixed places for one of two reasons: the check, which runs once per scene
// manager while the preference is on, found one off the screen, or Control alone is held. The
// check asks the user first; Control alone resets without asking, whatever the check found.
void DravSceneManager::CheckOffscreenWindows() {
    TolbraneApp* app = GetApp();
    if (app == nullptr) return;
    DravPrefs* prefs = app->GetPrefs();
    DravFrameManager* frames = app->GetFrameManager();
    qvFrameWindow* frame = frames != nullptr ? frames->GetFrameWindow() : nullptr;
    DravTextManager* text = app->GetTextManager();
    const int32_t screenWidth = GetSystemMetrics(SM_CXSCREEN);
    // These metrics cover the primary monitor only. A height of 1080 becomes 1055, the lowest top
    // edge that still passes.
    const int32_t screenHeight = GetSystemMetrics(SM_CYSCREEN) - 25;
    bool frameOff = false;
    bool fix = false;
    if (!offscreenCheckDone && prefs != nullptr && prefs->alertUsersOfOffscreenWindows && frame != nullptr) {
        // Set only once the check can really run, so a call made before the frame window exists
        // does not use it up.
        offscreenCheckDone = true;
        // The place the frame was built at: its window is put there only when it is shown.
        qvRect place;
        frame->GetFrame(place);
        // Kept apart from fix, which the text dialog's result overwrites below; the two are joined
        // after the keys are read. The frame may start up to 20 pixels above the screen, the text
        // dialog not at all.
        frameOff = IsOffscreen(place.left, place.top, place.GetWidth(), place.GetHeight(), screenWidth, screenHeight,
                               -20);
        int32_t x = 0, y = 0, w = 0, h = 0;
        if (text != nullptr) {
            text->GetTextDialogPos(x, y);
            text->GetTextDialogSize(w, h);
            fix = IsOffscreen(x, y, w, h, screenWidth, screenHeight, 0);
        }
    }
    const bool control = IsControlKeyDown();
    const bool shift = IsShiftKeyDown();
    const bool alt = IsAltKeyDown();
    if (!fix) fix = frameOff || (!alt && control && !shift);
    if (!fix || frame == nullptr) return;
    if (!(control && !alt && !shift)) {
        const int32_t answer = ShowAlert(nullptr,
                                         "\rOne or more windows may be offscreen.\r\rWould you like to Continue, Reset "
                                         "the Window Sizes, or Stop Showing This Alert?",
                                         "Continue", "Reset", "Stop Asking", 0, "Offscreen Windows");
        if (answer == 3) {
            if (prefs != nullptr) prefs->alertUsersOfOffscreenWindows = false;
            ShowAttentionMessage("\rYou can always reset the windows by holding down the Control key while a project "
                                 "is loading.");
            return;
        }
        // Continue, like any answer other than Reset, leaves every position as it is.
        if (answer != 2) return;
    }
    // A 1920 by 1080 screen gives 1880 by 1040 at 20, 20, which leaves a margin of 20 on each
    // side.
    outerWindowKnown = true;
    outerWindowX = 20;
    outerWindowY = 20;
    if (GetSystemMetrics(SM_CXSCREEN) - 40 > -10000) {
        outerWindowWidth = GetSystemMetrics(SM_CXSCREEN) - 40;
        outerWindowHeight = GetSystemMetrics(SM_CYSCREEN) - 40;
    }
    frame->SetFrame(qvRect(0, 0, 950, 560));
    frame->MoveTo(10, 50);
    frame->SetClientSize(950, 560);
    qvEvent size;
    // Called after the place and size are set, so that the handler works with the final size.
    frame->OnSize(size);
    if (text != nullptr) {
        text->SetTextDialogPos(50, 100);
        text->SetTextDialogSize(960, 500);
    }
    // This position is not tested above, but it is reset along with the others.
    fragDialogX = 50;
    fragDialogY = 100;
}

// Refreshes a fixed list of panels in the order given; a number for which the frame manager has no
// panel is skipped.
void DravSceneManager::RefreshMainPanels() {
    TolbraneApp* app = GetApp();
    DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    if (frames == nullptr) return;
    for (int32_t number : {1, 0, 6, 10, 11, 5, 14, 15})
        if (qvPanelChild* panel = frames->GetPanel(number)) panel->Refresh(0);
}
