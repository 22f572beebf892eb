// The Set-Up Window's Ctrl shortcuts typed on the keyboard with the window holding the keys:
// select and deselect all, group and ungroup in the Object List, undo and both redo chords,
// and the Illustrator import with the Object Controls panel closed.
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"

#include "ui/panels/DravFrameWindow.h"
#include "managers/DravFrameManager.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "objects/PrimitiveMeshes.h"
#include "scene/DAGNode.h"
#include "toolkit/qvEvent.h"

#include "platform/UIServices.h"
#include "platform/win/Win32CommonDialogs.h"
#include "platform/win/Win32Dialogs.h"
#include "platform/win/WindowInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using setupinput::PumpAll;

constexpr int32_t kObjectControls = 4, kObjectList = 15;

/// Types the chord on the keyboard: Ctrl, Shift when asked, and the letter.
void TypeCtrl(DravFrameWindow& frame, int letter, bool shift) {
    SetFocus(frame.GetNativeHandle());
    PumpAll();
    SimulateKey(VK_CONTROL, true);
    if (shift) SimulateKey(VK_SHIFT, true);
    SimulateKeyStroke(letter);
    PumpAll();
    if (shift) SimulateKey(VK_SHIFT, false);
    SimulateKey(VK_CONTROL, false);
    PumpAll();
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

}  // namespace
