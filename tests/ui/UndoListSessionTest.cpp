// The undo list as a person sees it in the Set-Up Window: a command that ends changing
// nothing leaves the undo and redo lists as they were, and one that changes the project takes
// one step that Edit > Undo gives back.
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"

#include "ui/dialogs/DravTextDialog.h"
#include "ui/panels/DravFrameWindow.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "scene/SceneX.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvWindow.h"

#include "platform/UIServices.h"
#include "platform/win/Win32Menus.h"
#include "platform/win/Win32Windows.h"
#include "platform/win/WindowInput.h"

#include <string>

namespace {

using setupinput::PumpAll;

struct UndoState {
    int32_t undo = 0, redo = 0;
    bool operator==(const UndoState& other) const { return undo == other.undo && redo == other.redo; }
};

UndoState UndoStateNow() {
    UndoState state;
    Scene().GetUndoState(state.undo, state.redo);
    return state;
}

void PressCtrl(int key) {
    SimulateKey(VK_CONTROL, true);
    PumpAll();
    SimulateKeyStroke(key);
    PumpAll();
    SimulateKey(VK_CONTROL, false);
    PumpAll();
}

// Edit > Undo or Redo, picked from the menu bar's Edit menu with the mouse.
void ChooseEdit(UINT command) {
    qvWindow& edit = *GetApp()->GetFrameManager()->BarMenu(2000);
    RECT r{};
    GetWindowRect(edit.GetNativeHandle(), &r);
    QueueMenuChoice(command);
    setupinput::ClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    ClearMenuScripts();
    PumpAll();
    // The click froze the clock; the text dialog's script starts on a timer.
    DefaultHeadlessUIServices().RunClockOn();
}

constexpr UINT kEditUndo = 2001, kEditRedo = 2002;

// Ctrl+T opens the text dialog on a new text; the script types and accepts it, or cancels.
void NewTextFromCtrlT(const std::string& typed, bool accept) {
    QueueTextDialogScript([typed, accept](DravTextDialog& dialog) {
        for (const char key : typed) {
            SimulateKeyStroke(key);
            PumpAll();
        }
        dialog.PostNotify(accept ? DravTextDialog::kOkId : DravTextDialog::kCancelId, 0, qvEvent::kCommand);
        PumpAll();
    });
    PressCtrl('T');
    ClearTextDialogScripts();
}

class UndoListSession : public FlyInSession<PrivateSettingsSession> {};

// A step undone waits on the redo list; a new text cancelled in its dialog must leave it
// there (and take no step of its own), while a new text accepted takes one step.
TEST_F(UndoListSession, ANewTextCancelledLeavesTheUndoAndRedoListsAlone) {
    struct Case {
        const char* name;
        bool accept;
        UndoState expected;  // after the second text, from one step undone and waiting
        bool secondStands;   // the second text is in the scene afterwards
    };
    const Case kCases[] = {{"cancelled", false, {0, 1}, false}, {"accepted", true, {1, 0}, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        UndoState afterFirst, afterUndo, afterSecond;
        int32_t textsAtFirst = -1, textsWithOne = -1, textsAfterSecond = -1, textsAfterRedo = -1;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            textsAtFirst = Scene().TextBlockCount();
            NewTextFromCtrlT("RISE", true);
            textsWithOne = Scene().TextBlockCount();
            afterFirst = UndoStateNow();
            ChooseEdit(kEditUndo);
            afterUndo = UndoStateNow();
            NewTextFromCtrlT("GONE", c.accept);
            afterSecond = UndoStateNow();
            textsAfterSecond = Scene().TextBlockCount();
            if (!c.accept) {
                // The step still waiting brings the first new text back.
                ChooseEdit(kEditRedo);
                textsAfterRedo = Scene().TextBlockCount();
            }
            frame.PostNotify(1, 0, qvEvent::kOther);
        });
        DefaultHeadlessUIServices().RunClockOn();
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        EXPECT_EQ(afterFirst.undo, 1) << "the first new text takes one step";
        EXPECT_TRUE((afterUndo == UndoState{0, 1}));
        EXPECT_EQ(afterSecond.undo, c.expected.undo);
        EXPECT_EQ(afterSecond.redo, c.expected.redo);
        EXPECT_GT(textsWithOne, textsAtFirst);
        EXPECT_EQ(textsAfterSecond, c.secondStands ? textsWithOne : textsAtFirst);
        if (!c.accept) EXPECT_EQ(textsAfterRedo, textsWithOne) << "Redo brings the first new text back";
    }
}

}  // namespace
