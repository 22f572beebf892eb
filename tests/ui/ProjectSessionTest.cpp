// What a person sets in the Set-Up Window is what the host saves and renders: a lens chosen
// in a view's lens menu, through OK, the saved record and a render of it.
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"
#include "WindowDrag.h"

#include "ProjectWriteBack.h"

#include "ui/dialogs/DravLensDialog.h"
#include "ui/dialogs/DravTextDialog.h"
#include "ui/controls/DravLayerList.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravObjectListPanel.h"
#include "ui/controls/DravLayer.h"
#include "ui/controls/DravMultiTrackControl.h"
#include "ui/panels/Drav3DPanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/views/DravSceneView.h"
#include "ui/views/DravSceneViewTopMenu.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimTrack.h"
#include "objects/Object.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/qvEvent.h"

#include "platform/win/WindowInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The value of a key in the block of the named member of a saved record's text.
std::string MemberValue(const std::vector<uint8_t>& record, const std::string& member, const std::string& key) {
    const std::string text(record.begin(), record.end());
    const size_t named = text.find("name \"" + member + "\"");
    if (named == std::string::npos) return {};
    const size_t end = text.find("\n  end ", named);
    std::istringstream lines(text.substr(named, end - named));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string first, value;
        if (words >> first && first == key && std::getline(words >> std::ws, value)) return value;
    }
    return {};
}

// Main Camera view > lens menu > "Other...", 28, OK; then OK the window and the effects
// window's update buttons (which carry the Set-Up Window's camera to the render, and which
// tolbrane-setup presses for the person): the main camera keeps 28 mm in what the host
// saves, again after the host sets the instance up from it, and the render frames the
// text wider.
TEST_F(SetupWindowSession, ALensSetInAViewSurvivesOkReloadAndRender) {
    ASSERT_EQ(host.RenderFrame(0), kHostErrNone);
    const double before = OutputCoverage(host);
    bool chosen = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* panel = dynamic_cast<Drav3DPanel*>(GetApp()->GetFrameManager()->GetPanel(1));
        ASSERT_NE(panel, nullptr);
        DravSceneViewTopMenu* strip = nullptr;
        for (int32_t i = 0; i < 4 && strip == nullptr; ++i)
            if (DravSceneView* view = panel->View(i); view != nullptr && view->GetTopMenu() != nullptr &&
                                                        view->GetTopMenu()->IsMainCamera())
                strip = view->GetTopMenu();
        ASSERT_NE(strip, nullptr) << "no view shows the main camera";
        QueueLensDialogScript([&](DravLensDialog& dialog) {
            dialog.Field().SetText("28");
            dialog.PostNotify(DravLensDialog::kOkId, 0, qvEvent::kCommand);
            chosen = true;
        });
        // The lens menu's "Other..." as a person picks it.
        strip->PostNotify(2, DravSceneViewTopMenu::kLensOther, qvEvent::kOther);
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_TRUE(chosen) << "the lens dialog did not open";
    PressEffectUpdateButtons(host);
    const std::vector<uint8_t> saved = FlattenAndReload();
    EXPECT_EQ(MemberValue(saved, "dflt_cam", "lens"), "28.000000");
    const std::vector<uint8_t> again = FlattenAndReload();
    EXPECT_EQ(MemberValue(again, "dflt_cam", "lens"), "28.000000");
    ASSERT_EQ(host.RenderFrame(0), kHostErrNone);
    // A shorter lens shows more around the text: the letters cover less of the frame.
    EXPECT_LT(OutputCoverage(host), before * 0.9) << "before " << before;
}

// The scene's background colour, which the 3D panel's colour swatch keeps in 16 bits, is
// the same after every save: sessions left with OK, each after an edit.
TEST_F(SetupWindowSession, TheBackgroundColourIsStableAcrossSaves) {
    std::vector<std::string> colours;
    for (int session = 0; session < 3; ++session) {
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            auto* panel = dynamic_cast<Drav3DPanel*>(GetApp()->GetFrameManager()->GetPanel(1));
            ASSERT_NE(panel, nullptr);
            // An edit: the first view's lens, Wide Angle and then Normal again.
            if (DravSceneViewTopMenu* strip = panel->View(0)->GetTopMenu()) {
                strip->PostNotify(2, 10505, qvEvent::kOther);
                strip->PostNotify(2, 10506, qvEvent::kOther);
            }
            frame.PostNotify(0, 0, qvEvent::kOther);
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        const std::vector<uint8_t> saved = FlattenAndReload();
        const std::string text(saved.begin(), saved.end());
        const size_t at = text.find("\n BackgroundColor ");
        ASSERT_NE(at, std::string::npos);
        colours.push_back(text.substr(at + 1, text.find('\n', at + 1) - at - 1));
    }
    EXPECT_EQ(colours[1], colours[0]);
    EXPECT_EQ(colours[2], colours[0]);
}

}  // namespace

namespace {

// Object > Create 3D Text: the new text gets a row of its own in the timeline and in the
// Object List, in the session that made it and after the host sets the instance up again.
TEST_F(SetupWindowSession, ANewTextGetsItsRowInTheTimelineAndTheObjectList) {
    std::vector<std::string> texts, tracked, listed;
    const auto look = [&] {
        SceneX& scene = Scene();
        DravTrackManager& tracks = *GetApp()->GetTrackManager();
        auto* list = dynamic_cast<DravObjectListPanel*>(GetApp()->GetFrameManager()->GetPanel(15));
        texts.clear(), tracked.clear(), listed.clear();
        for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
            Object* object = scene.GetObject(i);
            if (TextBlock::GetTextBlockOfObject(object) == nullptr || TextBlock::IsTextCharObject(object)) continue;
            texts.push_back(object->GetName());
            if (tracks.FindTrackOfObject(object) != nullptr) tracked.push_back(object->GetName());
            if (list != nullptr && list->LayerList()->FindRowOfMember(object) != nullptr) listed.push_back(object->GetName());
        }
    };
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        GetApp()->GetFrameManager()->ShowPanel(15);
        QueueTextDialogScript([](DravTextDialog& dialog) {
            SimulateKeyStroke('N');
            uitest::PumpWindowMessages();
            dialog.PostNotify(DravTextDialog::kOkId, 0, qvEvent::kCommand);
        });
        frame.PostNotify(3000, 3003, qvEvent::kOther);  // Object > Create 3D Text
        ClearTextDialogScripts();
        if (auto* list = dynamic_cast<DravObjectListPanel*>(GetApp()->GetFrameManager()->GetPanel(15))) list->Refresh(2);
        look();
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(texts.size(), 2u) << "the text and the new one";
    EXPECT_EQ(tracked, texts);
    EXPECT_EQ(listed, texts);
}

}  // namespace

namespace {

// Where a new text shows: its text object's track, its row in the timeline's object column
// and in the Object List (as they are, without a refresh by hand).
struct NewTextRows {
    std::string name;
    bool tracked = false, inTimeline = false, listed = false;
};

// The text objects of the scene, in scene order.
std::vector<Object*> TextObjects() {
    std::vector<Object*> texts;
    for (int32_t i = 0; i < Scene().ObjectCount(); ++i) {
        Object* object = Scene().GetObject(i);
        if (TextBlock::GetTextBlockOfObject(object) != nullptr && !TextBlock::IsTextCharObject(object))
            texts.push_back(object);
    }
    return texts;
}

NewTextRows RowsOf(Object& text) {
    NewTextRows rows;
    rows.name = text.GetName();
    // A track moves the text object itself, not only the node it hangs under.
    DravTrackManager& tracks = *GetApp()->GetTrackManager();
    for (int32_t i = 0; i < tracks.TrackCount(); ++i) {
        const std::vector<SceneMember*> moved = tracks.GetTrack(i)->CollectAssociatedObjects(-1.0, true);
        rows.tracked = rows.tracked || std::find(moved.begin(), moved.end(), &text) != moved.end();
    }
    auto* timeline = dynamic_cast<DravAnimTimelinePanel*>(GetApp()->GetFrameManager()->GetPanel(2));
    DravLayerList* column = timeline != nullptr ? timeline->GetMultiTrackControl()->ObjectColumn() : nullptr;
    rows.inTimeline = column != nullptr && column->FindRowOfMember(&text) != nullptr;
    auto* list = dynamic_cast<DravObjectListPanel*>(GetApp()->GetFrameManager()->GetPanel(15));
    rows.listed = list != nullptr && list->LayerList()->FindRowOfMember(&text) != nullptr;
    return rows;
}

// The tracks that move nothing but their own node.
int32_t EmptyTracks() {
    DravTrackManager& tracks = *GetApp()->GetTrackManager();
    int32_t empty = 0;
    for (int32_t i = 0; i < tracks.TrackCount(); ++i) {
        const AnimTrack* track = tracks.GetTrack(i);
        bool moves = false;
        for (SceneMember* member : track->CollectAssociatedObjects(-1.0, true))
            moves = moves || (member != nullptr && member != track->GetTargetObject());
        empty += moves ? 0 : 1;
    }
    return empty;
}

DravObjectListPanel& ShownObjectList() {
    DravFrameManager& frames = *GetApp()->GetFrameManager();
    frames.ShowPanel(15);
    setupinput::PumpAll();
    return *dynamic_cast<DravObjectListPanel*>(frames.GetPanel(15));
}

// Clicks the twirl of a row of the Object List (left of its name), as a person opens a text.
// The click steps a clock of its own (no double click); the dialogs' scripts run on the
// real one again.
void ClickTwirl(DravLayer& row) {
    setupinput::ClickAt(setupinput::ScreenPoint(row, row.NameAreaLeft() - 7, DravLayer::kRowHeight / 2));
    DefaultHeadlessUIServices().UseRealClock();
}

// Clicks the name of a row of the Object List (by default as ClickAt clicks).
void ClickName(DravLayer& row, void (*click)(POINT) = setupinput::ClickAt) {
    click(setupinput::ScreenPoint(row, row.NameAreaLeft() + 20, DravLayer::kRowHeight / 2));
    DefaultHeadlessUIServices().UseRealClock();
}

// Object > Create 3D Text (or Ctrl+T), a letter typed, OK.
void MakeText(DravFrameWindow& frame, bool byKey, char letter) {
    QueueTextDialogScript([letter](DravTextDialog& dialog) {
        SimulateKeyStroke(letter);
        uitest::PumpWindowMessages();
        dialog.PostNotify(DravTextDialog::kOkId, 0, qvEvent::kCommand);
    });
    if (byKey) {
        qvEvent key;
        key.kind = qvEvent::kKeyDown;
        key.keyCode = 't';
        key.control = true;
        frame.OnKeyDown(key);
    } else {
        frame.PostNotify(3000, 3003, qvEvent::kOther);  // Object > Create 3D Text
    }
    ClearTextDialogScripts();
}

// The twirl left of the text's name in the Object List opens the text and closes it again;
// its track's row stays open all the while, also once the list has been made again: as the
// window opened, with the text selected, and after every panel was closed and opened again
// from the Panels menu.
TEST_F(PrivateSettingsSession, TheTextsTwirlOpensAndClosesTheTextAlone) {
    struct Shown {
        bool text = false, track = false, letterShown = false;
    };
    struct State {
        const char* name;
        std::function<void(DravObjectListPanel&, Object&)> before;
    };
    const State kStates[] = {
        {"as the window opened", [](DravObjectListPanel&, Object&) {}},
        {"the text selected",
         [](DravObjectListPanel& list, Object& text) {
             if (DravLayer* row = list.LayerList()->FindRowOfMember(&text)) ClickName(*row);
         }},
        {"every panel closed and opened again",
         [](DravObjectListPanel&, Object&) {
             DravFrameManager& frames = *GetApp()->GetFrameManager();
             for (int32_t panel : {0, 1, 15, 4, 14, 5, 6, 7, 12, 8, 9, 10, 11}) {
                 frames.TogglePanel(panel);
                 if (!frames.IsPanelShown(panel)) frames.TogglePanel(panel);
             }
             setupinput::PumpAll();
         }},
    };
    for (const State& state : kStates) {
        SCOPED_TRACE(state.name);
        std::vector<Shown> shown;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            Object* text = TextObjects().front();
            const DAGNode* track = text->GetParent();
            state.before(ShownObjectList(), *text);
            DravObjectListPanel& list = ShownObjectList();
            PointerArray letters;
            GetApp()->GetObjectManager()->CollectIndexedCharObjects(*TextBlock::GetTextBlockOfObject(text),
                                                                    letters);
            const auto look = [&] {
                DravLayer* textRow = list.LayerList()->FindRowOfMember(text);
                DravLayer* trackRow = list.LayerList()->FindRowOfMember(track);
                DravLayer* letterRow = list.LayerList()->FindRowOfMember(static_cast<DAGNode*>(letters[0]));
                qvRect place;
                if (letterRow != nullptr) letterRow->GetFrame(place);
                shown.push_back({textRow != nullptr && textRow->IsExpanded(),
                                 trackRow != nullptr && trackRow->IsExpanded(),
                                 letterRow != nullptr && place.top >= 0});
            };
            look();
            for (int click = 0; click < 2; ++click) {
                if (DravLayer* row = list.LayerList()->FindRowOfMember(text)) ClickTwirl(*row);
                list.OnIdle();  // the list is made again from the tracks
                setupinput::PumpAll();
                look();
            }
            frame.PostNotify(1, 0, qvEvent::kOther);
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        ASSERT_EQ(shown.size(), 3u);
        const char* const kSteps[] = {"at first", "after one click", "after a second click"};
        const bool kOpen[] = {false, true, false};
        for (size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(kSteps[i]);
            EXPECT_EQ(shown[i].text, kOpen[i]);
            EXPECT_EQ(shown[i].letterShown, kOpen[i]);
            EXPECT_TRUE(shown[i].track);
        }
    }
}

// New texts made one after another through Object > Create 3D Text or Ctrl+T from the states
// a person is in get their rows: with nothing selected, after a letter's or the text's row
// was clicked in the Object List, after the Object List and the timeline were closed and
// opened again, and so again in the project opened again with its texts.
TEST_F(PrivateSettingsSession, ANewTextGetsItsRowsWhateverIsSelected) {
    struct Case {
        const char* name;
        bool byKey;
        std::function<void(DravFrameWindow&)> before;
    };
    const auto openFirstText = [] {
        DravObjectListPanel& list = ShownObjectList();
        DravLayer* row = list.LayerList()->FindRowOfMember(TextObjects().front());
        if (row != nullptr && !row->IsExpanded()) ClickTwirl(*row);
        return list.LayerList();
    };
    const Case kCases[] = {
        {"nothing selected, the Object menu", false, [](DravFrameWindow&) { Scene().ClearSelection(true); }},
        {"a letter's row clicked, Ctrl+T", true,
         [&](DravFrameWindow&) {
             DravLayerList* list = openFirstText();
             PointerArray letters;
             GetApp()->GetObjectManager()->CollectIndexedCharObjects(
                 *TextBlock::GetTextBlockOfObject(TextObjects().front()), letters);
             if (DravLayer* row = list->FindRowOfMember(static_cast<DAGNode*>(letters[0]))) ClickName(*row);
         }},
        {"the text's row clicked, the Object menu", false,
         [&](DravFrameWindow&) {
             if (DravLayer* row = openFirstText()->FindRowOfMember(TextObjects().front())) ClickName(*row);
         }},
        {"the panels closed and opened again", true,
         [](DravFrameWindow&) {
             // As the Panels and Window menus do: a panel in front closes, then opens again.
             DravFrameManager& frames = *GetApp()->GetFrameManager();
             frames.TogglePanel(15);
             frames.ToggleTimeline();
             if (frames.GetPanel(15) == nullptr) frames.TogglePanel(15);
             if (!frames.IsTimelineShown()) frames.ToggleTimeline();
         }},
    };
    struct Seen {
        std::string state, selected;  // the case, and what was selected when the text was made
        std::vector<NewTextRows> texts;
        int32_t emptyTracks = 0;
    };
    std::vector<Seen> seen;
    // One text from each state in turn, each new text one more beside the earlier ones.
    const auto makeTexts = [&](DravFrameWindow& frame, char letter) {
        for (const Case& c : kCases) {
            c.before(frame);
            Seen s;
            s.state = c.name;
            s.selected = Scene().SelectionCount() > 0 ? Scene().GetSelected(0)->GetName() : "";
            MakeText(frame, c.byKey, letter++);
            for (Object* text : TextObjects()) s.texts.push_back(RowsOf(*text));
            s.emptyTracks = EmptyTracks();
            seen.push_back(s);
        }
    };
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        ShownObjectList();
        if (!GetApp()->GetFrameManager()->IsTimelineShown()) GetApp()->GetFrameManager()->ToggleTimeline();
        makeTexts(frame, 'M');
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    // The project opened again with its texts: as many more.
    FlattenAndReload();
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        ShownObjectList();
        makeTexts(frame, 'W');
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(seen.size(), 2 * std::size(kCases));
    for (size_t step = 0; step < seen.size(); ++step) {
        SCOPED_TRACE(std::string(step < std::size(kCases) ? "" : "reopened, ") + seen[step].state +
                     ", made with " + seen[step].selected + " selected");
        ASSERT_EQ(seen[step].texts.size(), step + 2);
        for (const NewTextRows& rows : seen[step].texts) {
            EXPECT_TRUE(rows.tracked) << rows.name;
            EXPECT_TRUE(rows.inTimeline) << rows.name;
            EXPECT_TRUE(rows.listed) << rows.name;
        }
        EXPECT_EQ(seen[step].emptyTracks, 0);
    }
}

}  // namespace

namespace {

using FlyInTextSession = FlyInSession<PrivateSettingsSession>;

// The text opened with its twirl in the Object List, one of its letters clicked there, then
// Object > Create 3D Text: the timeline shows the letter's track selected, and the new text
// joins that track; no track of its own. The twirl leaves the list to be made again at its
// next refresh, which the letter's click may set off while its press is served; a quick
// click's release then finds that row gone.
TEST_F(FlyInTextSession, ANewTextJoinsTheTrackOfTheLetterClickedInTheObjectList) {
    struct Case {
        const char* name;
        void (*click)(POINT);
    };
    const Case kCases[] = {{"a click", setupinput::ClickAt}, {"a quick click", setupinput::QuickClickAt}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            DravTrackManager& tracks = *GetApp()->GetTrackManager();
            Object* text = TextObjects().front();
            PointerArray letters;
            GetApp()->GetObjectManager()->CollectIndexedCharObjects(*TextBlock::GetTextBlockOfObject(text), letters);
            ASSERT_GE(letters.Count(), 2);
            auto* letter = static_cast<Object*>(letters[letters.Count() - 1]);
            AnimTrack* letterTrack = tracks.FindTrackOfObject(letter);
            ASSERT_NE(letterTrack, nullptr);
            const int32_t trackCount = tracks.TrackCount();
            if (DravLayer* row = ShownObjectList().LayerList()->FindRowOfMember(text); row != nullptr && !row->IsExpanded())
                ClickTwirl(*row);
            DravLayer* letterRow = ShownObjectList().LayerList()->FindRowOfMember(letter);
            ASSERT_NE(letterRow, nullptr);
            ClickName(*letterRow, c.click);
            EXPECT_EQ(Scene().SelectionCount() > 0 ? Scene().GetSelected(0) : nullptr, letter);
            letterRow = ShownObjectList().LayerList()->FindRowOfMember(letter);
            EXPECT_TRUE(letterRow != nullptr && letterRow->IsSelected()) << "the list shows the letter selected";
            EXPECT_TRUE(letterTrack->IsSelected()) << "the timeline shows the letter's track";
            MakeText(frame, false, 'N');
            const std::vector<Object*> texts = TextObjects();
            ASSERT_EQ(texts.size(), 2u);
            EXPECT_EQ(tracks.FindTrackOfObject(texts.back()), letterTrack);
            EXPECT_EQ(tracks.TrackCount(), trackCount);
            frame.PostNotify(1, 0, qvEvent::kOther);  // Cancel: the next case starts again
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
    }
}

// An Alt-click on a row of the Object List selects everything under the track's row that holds
// it (the text and its letters, not the track's node), the clicked row's node first; a plain
// click on a letter's row then selects that letter alone.
TEST_F(FlyInTextSession, AnAltClickInTheObjectListSelectsTheRowsUnderItsTopLevelRow) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Object* text = TextObjects().front();
        PointerArray letters;
        GetApp()->GetObjectManager()->CollectIndexedCharObjects(*TextBlock::GetTextBlockOfObject(text), letters);
        ASSERT_GE(letters.Count(), 2);
        DravLayerList& list = *ShownObjectList().LayerList();
        DravLayer* textRow = list.FindRowOfMember(text);
        ASSERT_NE(textRow, nullptr);
        if (!textRow->IsExpanded()) ClickTwirl(*textRow);
        DravLayer* top = nullptr;
        for (int32_t i = 0; i < list.RowCount(); ++i)
            if (list.RowAt(i)->HasDescendant(list.FindRowOfMember(text))) top = list.RowAt(i);
        ASSERT_NE(top, nullptr) << "the text's row hangs under its track's row";
        DAGNode* trackNode = top->GetMember();  // the rows are made again by the clicks
        ASSERT_NE(trackNode, nullptr);

        auto* letter = static_cast<Object*>(letters[1]);
        const auto altClick = [&](DAGNode* node) {
            SetKeyStateDown(VK_MENU, true);
            ClickName(*list.FindRowOfMember(node));
            SetKeyStateDown(VK_MENU, false);
        };
        // On a letter: its neighbours and the text come with it (a plain click takes it alone).
        // On the text: the text is first.
        for (DAGNode* clicked : {static_cast<DAGNode*>(letter), static_cast<DAGNode*>(text)}) {
            SCOPED_TRACE(clicked == text ? "the text's row" : "a letter's row");
            altClick(clicked);
            ASSERT_GT(Scene().SelectionCount(), 0);
            EXPECT_TRUE(Scene().IsInSelection(text));
            for (int32_t i = 0; i < letters.Count(); ++i)
                EXPECT_TRUE(Scene().IsInSelection(static_cast<Object*>(letters[i]))) << "letter " << i;
            EXPECT_FALSE(Scene().IsInSelection(trackNode)) << "the track's own node";
        }
        EXPECT_EQ(Scene().GetSelected(0), text) << "the clicked row's node is the primary selection";

        DravLayer* letterRow = list.FindRowOfMember(letter);
        ASSERT_NE(letterRow, nullptr);
        ClickName(*letterRow);
        EXPECT_EQ(Scene().SelectionCount(), 1);
        EXPECT_EQ(Scene().SelectionCount() > 0 ? Scene().GetSelected(0) : nullptr, letter);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

}  // namespace
