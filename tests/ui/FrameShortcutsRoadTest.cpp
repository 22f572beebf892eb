// The Set-Up Window's Ctrl shortcuts typed on the keyboard with the window holding the keys:
// select and deselect all, group and ungroup in the Object List, undo and both redo chords,
// the Illustrator import with the Object Controls panel closed; the chords that ask (the
// preferences, collecting files, an image folder, object statistics, new, open and save)
// answered through their windows; and the workspace buttons' digits.
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"

#include "ui/dialogs/DravPrefsDialog.h"
#include "ui/dialogs/DravTextFileViewer.h"
#include "ui/panels/DravFrameWindow.h"
#include "managers/DravFrameManager.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "objects/PrimitiveMeshes.h"
#include "scene/DAGNode.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/qvPanel.h"
#include "toolkit/qvEvent.h"
#include "foundation/AttentionMessage.h"

#include "support/OnScreenQuestions.h"
#include "support/TestSupport.h"

#include "platform/UIServices.h"
#include "platform/win/Win32CommonDialogs.h"
#include "platform/win/Win32Dialogs.h"
#include "platform/win/WindowInput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using setupinput::PumpAll;

constexpr int32_t kObjectControls = 4, kObjectList = 15;

/// Types the chord on the keyboard where the keys are: Ctrl, Shift when asked, and the letter.
void TypeCtrlChord(int letter, bool shift) {
    SimulateKey(VK_CONTROL, true);
    if (shift) SimulateKey(VK_SHIFT, true);
    SimulateKeyStroke(letter);
    PumpAll();
    if (shift) SimulateKey(VK_SHIFT, false);
    SimulateKey(VK_CONTROL, false);
    PumpAll();
}

/// The same with the window holding the keys.
void TypeCtrl(DravFrameWindow& frame, int letter, bool shift) {
    SetFocus(frame.GetNativeHandle());
    PumpAll();
    TypeCtrlChord(letter, shift);
}

int32_t GroupCount() {
    int32_t groups = 0;
    for (int32_t i = 0; i < Scene().ObjectCount(); ++i)
        if (auto* primitive = dynamic_cast<ObjectP*>(Scene().GetObject(i));
            primitive != nullptr && primitive->PrimitiveType() == PrimitiveType::GroupNull)
            ++groups;
    return groups;
}

/// The scene's letters: extruded objects whose name holds the text block's name.
std::vector<Object*> Letters() {
    std::vector<Object*> letters;
    for (int32_t i = 0; i < Scene().ObjectCount(); ++i)
        if (Object* object = Scene().GetObject(i); std::string(object->GetName()).rfind("TextBlock.1 ", 0) == 0)
            letters.push_back(object);
    return letters;
}

// Each chord typed in turn on the window of the session's text; what it did afterwards.
TEST_F(SetupWindowSession, CtrlShortcutsTypedOnTheKeyboardDoWhatTheirMenusDo) {
    // The letter typed with Ctrl (and Shift), what the chord should do, the scene made ready
    // for it (may be empty) and the check of its result.
    struct Chord {
        int letter;
        bool shift;
        const char* name;
        std::function<void()> before, check;
    };
    int32_t objects = 0, groups = 0;
    bool fileAsked = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(kObjectList);
        PumpAll();
        ASSERT_GE(Letters().size(), 2u);
        const Chord kChords[] = {
            {'A', false, "Ctrl+A selects every object", [] { Scene().ClearSelection(true); },
             [] { EXPECT_GE(Scene().SelectionCount(), int32_t(Letters().size())); }},
            {'A', true, "Ctrl+Shift+A deselects", nullptr, [] { EXPECT_EQ(Scene().SelectionCount(), 0); }},
            {'P', false, "Ctrl+P makes a sphere", [&] { objects = Scene().ObjectCount(); },
             [&] { EXPECT_GT(Scene().ObjectCount(), objects); }},
            {'Z', false, "Ctrl+Z takes it back", nullptr, [&] { EXPECT_EQ(Scene().ObjectCount(), objects); }},
            {'Y', false, "Ctrl+Y brings it again", nullptr, [&] { EXPECT_GT(Scene().ObjectCount(), objects); }},
            {'Z', true, "Ctrl+Shift+Z brings it again after another Ctrl+Z",
             [&] {
                 TypeCtrl(frame, 'Z', false);
                 ASSERT_EQ(Scene().ObjectCount(), objects);
             },
             [&] { EXPECT_GT(Scene().ObjectCount(), objects); }},
            {'G', false, "Ctrl+G groups two letters",
             [&] {
                 groups = GroupCount();
                 Scene().ClearSelection(true);
                 for (size_t i = 0; i < 2; ++i) Scene().AddToSelection(Letters()[i], true, false, false);
             },
             [&] {
                 EXPECT_EQ(GroupCount(), groups + 1);
                 const DAGNode* parent = Letters()[0]->GetParent();
                 EXPECT_TRUE(parent != nullptr && parent == Letters()[1]->GetParent() &&
                             dynamic_cast<const ObjectP*>(parent) != nullptr);
             }},
            {'G', true, "Ctrl+Shift+G ungroups them", nullptr, [&] { EXPECT_EQ(GroupCount(), groups); }},
            {'F', false, "Ctrl+F with the Object Controls closed asks for an Illustrator file",
             [&] {
                 // The Panels menu's entry: brings the panel to the front, then closes it.
                 for (int i = 0; i < 2 && frames.IsPanelShown(kObjectControls); ++i) frames.TogglePanel(kObjectControls);
                 PumpAll();
                 ASSERT_FALSE(frames.IsPanelShown(kObjectControls));
                 QueueDialogScript([&fileAsked](HWND dialog) {
                     fileAsked = true;
                     ClickDialogButton(dialog, IDCANCEL);
                 });
             },
             [&] {
                 EXPECT_TRUE(fileAsked);
                 ClearDialogScripts();
             }},
        };
        for (const Chord& chord : kChords) {
            SCOPED_TRACE(chord.name);
            if (chord.before) chord.before();
            TypeCtrl(frame, chord.letter, chord.shift);
            chord.check();
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// The Set-Up Window run for a person: its questions come as dialogs on the screen.
class AskingSession : public SetupWindowSession {
protected:
    bool RunsAsRenderEngine() const override { return false; }
    void SetUp() override {
        SetAlertsSuppressed(false);
        SetupWindowSession::SetUp();
    }
};

// The chords that ask something, each typed in turn and answered through the window it
// opens, and what came of the answer: the preferences, a folder of collected files, an image
// folder declined, the object statistics, the project saved, cleared, opened again; Ctrl+1
// to Ctrl+8 name an empty workspace button, Ctrl+9 asks nothing.
TEST_F(AskingSession, CtrlShortcutsThatAskAreAnsweredThroughTheirWindows) {
    struct Chord {
        int key;
        bool shift;
        std::string name;
        std::function<void()> before, check;
    };
    const tolbtest::TempDir folder;
    const std::string project = (folder.Path() / "keys.qvp").string();
    const std::string collected = (folder.Path() / "Collected").string();
    OnScreenQuestionsOnly onScreen;
    int32_t objects = 0;
    int dialogs = 0;
    std::string asked;
    questions::Seen cleared;
    // The next file window: its title noted, the path typed and OK pressed, or Cancel.
    const auto answerFile = [&](const std::string& path) {
        QueueDialogScript([&, path](HWND dialog) {
            ++dialogs;
            asked = questions::TextOf(dialog);
            if (path.empty()) {
                ClickDialogButton(dialog, IDCANCEL);
                return;
            }
            SetDlgItemTextA(dialog, kFileNameFieldId, path.c_str());
            ClickDialogButton(dialog, IDOK);
        });
    };
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        std::vector<Chord> chords = {
            {VK_OEM_COMMA, false, "Ctrl+comma opens the preferences",
             [&] {
                 QueuePrefsDialogScript([&](DravPrefsDialog& dialog) {
                     ++dialogs;
                     dialog.PostNotify(DravPrefsDialog::kOkId, 0, qvEvent::kCommand);
                 });
             },
             [&] {
                 ClearPrefsDialogScripts();
                 EXPECT_EQ(dialogs, 1);
             }},
            {'C', true, "Ctrl+Shift+C collects the project's files into a folder",
             [&] { answerFile(collected); },
             [&] {
                 EXPECT_EQ(dialogs, 1);
                 EXPECT_TRUE(std::filesystem::is_directory(collected)) << "the folder takes the typed name";
                 ASSERT_FALSE(onScreen.Messages().empty());
                 EXPECT_NE(onScreen.Messages().back().text.find("successfully collected in the folder:\r" + collected),
                           std::string::npos)
                     << onScreen.Messages().back().text;
             }},
            {'F', true, "Ctrl+Shift+F asks for a folder of images; Cancel imports nothing",
             [&] {
                 objects = Scene().ObjectCount();
                 answerFile("");
             },
             [&] {
                 EXPECT_EQ(dialogs, 1);
                 EXPECT_EQ(Scene().ObjectCount(), objects);
             }},
            {'P', true, "Ctrl+Shift+P shows the selected letter's statistics",
             [&] {
                 Scene().SelectOnly(Scene().FindObject("TextBlock.1 T"), true);
                 QueueTextFileViewerScript([&](DravTextFileViewer& viewer) {
                     ++dialogs;
                     asked = viewer.GetTitle();
                     EXPECT_FALSE(viewer.Lines().empty());
                     viewer.PostNotify(DravTextFileViewer::kCloseId, 0, qvEvent::kCommand);
                 });
             },
             [&] {
                 ClearTextFileViewerScripts();
                 EXPECT_EQ(dialogs, 1);
                 EXPECT_EQ(asked, "Object Stats");
             }},
            {'S', false, "Ctrl+S saves the project where the person says",
             [&] {
                 objects = Scene().ObjectCount();
                 answerFile(project);
             },
             [&] { EXPECT_TRUE(std::filesystem::exists(project)); }},
            {'N', false, "Ctrl+N clears the scene once the person says Yes",
             [&] { questions::AnswerAlert(1, cleared); },
             [&] {
                 EXPECT_TRUE(cleared.shown);
                 EXPECT_LT(Scene().ObjectCount(), objects);
             }},
            {'O', false, "Ctrl+O opens the saved project again",
             [&] { answerFile(project); },
             [&] { EXPECT_EQ(Scene().ObjectCount(), objects); }},
        };
        for (int digit = 1; digit <= 9; ++digit) {
            const std::string label = "Layout " + std::to_string(digit);
            Chord chord{'0' + digit, false, "Ctrl+" + std::to_string(digit), nullptr, nullptr};
            if (digit <= 8) {
                chord.before = [label] {
                    QueueDialogScript([label](HWND dialog) {
                        SetDlgItemTextA(dialog, 1003, label.c_str());
                        ClickDialogButton(dialog, IDOK);
                    });
                };
                chord.check = [&frame, digit, label] {
                    const qvButton* button = frame.WorkspaceButton(digit - 1);
                    ASSERT_NE(button, nullptr);
                    EXPECT_EQ(std::string(button->GetTitle()), label);
                };
            } else {
                chord.before = [&dialogs] {
                    QueueDialogScript([&dialogs](HWND dialog) {
                        ++dialogs;
                        ClickDialogButton(dialog, IDCANCEL);
                    });
                };
                chord.check = [&frame, &dialogs] {
                    EXPECT_EQ(dialogs, 0) << "Ctrl+9 asks nothing";
                    for (int32_t i = 0; i < 8; ++i)
                        EXPECT_EQ(std::string(frame.WorkspaceButton(i)->GetTitle()), "Layout " + std::to_string(i + 1));
                };
            }
            chords.push_back(chord);
        }
        for (const Chord& chord : chords) {
            SCOPED_TRACE(chord.name);
            dialogs = 0;
            asked.clear();
            if (chord.before) chord.before();
            TypeCtrl(frame, chord.key, chord.shift);
            ClearDialogScripts();
            chord.check();
        }
        frame.PostNotify(0, 0, qvEvent::kOther);  // OK: Cancel would ask about the edits
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// The first text field a window shows, among its children's too.
qvEditField* FirstShownField(qvWindow& window) {
    for (qvWindow* child : window.Children()) {
        if (auto* field = dynamic_cast<qvEditField*>(child); field != nullptr && !field->IsHidden()) return field;
        if (qvEditField* found = FirstShownField(*child)) return found;
    }
    return nullptr;
}

// Ctrl+comma opens the preferences wherever the keys are: on a panel, also the swatch panels
// and the material docks, which keep Delete and Backspace for their swatches and docks (Delete
// there leaves the selected letter), and in a panel's text field, which types no comma for it.
TEST_F(AskingSession, CtrlCommaOpensThePreferencesFromEveryPanel) {
    struct Road {
        const char* name;
        int32_t panel;
        bool field;       // the keys in the panel's first text field
        bool keepsDelete;  // Delete typed there is the panel's own
    };
    const Road roads[] = {
        {"the Object Controls", kObjectControls, false, false},
        {"the Object Style Swatches", 5, false, true},
        {"the Material Docks", 7, false, true},
        {"the Material Swatches", 8, false, true},
        {"the Light Swatches", 10, false, true},
        {"the Lighting Style Swatches", 11, false, true},
        {"a text field of the Animation Timeline", 2, true, false},
    };
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        for (const Road& road : roads) {
            SCOPED_TRACE(road.name);
            frames.ShowPanel(road.panel);
            PumpAll();
            qvPanelChild* panel = frames.GetPanel(road.panel);
            ASSERT_NE(panel, nullptr);
            qvEditField* field = road.field ? FirstShownField(*panel) : nullptr;
            ASSERT_EQ(field != nullptr, road.field);
            const std::string text = field != nullptr ? field->GetText() : "";
            const auto focus = [&] {
                if (field != nullptr)
                    field->SetKeyboardFocus(true);
                else
                    SetFocus(panel->GetNativeHandle());
                PumpAll();
            };
            int dialogs = 0;
            QueuePrefsDialogScript([&](DravPrefsDialog& dialog) {
                ++dialogs;
                dialog.PostNotify(DravPrefsDialog::kOkId, 0, qvEvent::kCommand);
            });
            focus();
            TypeCtrlChord(VK_OEM_COMMA, false);
            ClearPrefsDialogScripts();
            EXPECT_EQ(dialogs, 1) << "the preferences opened";
            if (field != nullptr) EXPECT_EQ(field->GetText(), text) << "the field typed nothing";
            if (!road.keepsDelete) continue;
            Scene().SelectOnly(Scene().FindObject("TextBlock.1 T"), true);
            const int32_t objects = Scene().ObjectCount();
            focus();
            SimulateKeyStroke(VK_DELETE);
            PumpAll();
            EXPECT_EQ(Scene().ObjectCount(), objects) << "Delete took a letter";
        }
        frame.PostNotify(0, 0, qvEvent::kOther);  // OK
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

}  // namespace
