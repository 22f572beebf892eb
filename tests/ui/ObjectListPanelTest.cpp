// The object list panel in the Set-Up Window: its rows rename, hide, lock and reorder what
// the scene holds, view sets store and restore the rows' states, and its saved state reads
// back without trusting the view-set indices of the text.
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"

#include "ui/controls/DravLayer.h"
#include "ui/controls/DravLayerList.h"
#include "ui/dialogs/DravTextDialog.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravObjectListPanel.h"
#include "ui/panels/DravObjectPanel.h"
#include "extrude/ObjectX.h"
#include "managers/DravFrameManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimTrack.h"
#include "ui/controls/DravToolShelf.h"
#include "ui/views/DravSceneView.h"
#include "scene/Camera.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/qvEvent.h"
#include "objects/ObjectP.h"
#include "text/TextBlock.h"

#include "platform/UIServices.h"
#include "platform/win/Win32CommonDialogs.h"
#include "platform/win/Win32Dialogs.h"
#include "platform/win/Win32Menus.h"
#include "platform/win/WindowInput.h"

#include "support/SceneTextStream.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

DravObjectListPanel* ListPanel() {
    return dynamic_cast<DravObjectListPanel*>(GetApp()->GetFrameManager()->GetPanel(15));
}

/// The Object List shown in the window, its rows made from the tracks.
DravObjectListPanel* ShownListPanel() {
    GetApp()->GetFrameManager()->ShowPanel(15);
    setupinput::PumpAll();
    DravObjectListPanel* panel = ListPanel();
    if (panel != nullptr) panel->Refresh(2);
    return panel;
}

Object* LetterT() {
    SceneX& scene = Scene();
    for (int32_t i = 0; i < scene.ObjectCount(); ++i)
        if (auto* letter = dynamic_cast<ObjectX*>(scene.GetObject(i)); letter != nullptr)
            if (std::string(letter->GetName()) == "TextBlock.1 T") return letter;
    return nullptr;
}

TEST_F(SetupWindowSession, ObjectListRowsRenameHideAndLockTheScene) {
    // The render after a session that changed nothing, to compare with.
    QueueSetupWindowScript([](DravFrameWindow& frame) { frame.PostNotify(0, 0, qvEvent::kOther); });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(host.RenderFrame(0), kHostErrNone);
    const double before = OutputCoverage(host);
    std::string renamed;
    bool hidden = false;
    bool rowShown = true;
    bool locked = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectListPanel* panel = ListPanel();
        ASSERT_NE(panel, nullptr) << "the frame manager builds panel 15";
        Object* letter = LetterT();
        ASSERT_NE(letter, nullptr);
        panel->Refresh(2);
        DravLayerList& list = *panel->LayerList();
        DravLayer* row = list.FindRowOfMember(letter);
        ASSERT_NE(row, nullptr) << "the letter has a row under its track";

        row->Rename("Tee");
        renamed = letter->GetName();
        row->SetVisible(false);
        panel->PostNotify(DravObjectListPanel::kLayerListId, DravLayerList::kNotifyChanged, qvEvent::kOther);
        hidden = !letter->IsVisible(false);
        rowShown = panel->IsMemberRowVisible(letter);
        row->SetLocked(true);
        locked = letter->IsLocked(false);

        frame.PostNotify(0, 0, qvEvent::kOther);  // OK
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(renamed, "Tee");
    EXPECT_TRUE(hidden);
    EXPECT_FALSE(rowShown);
    EXPECT_TRUE(locked);
    ASSERT_EQ(host.RenderFrame(0), kHostErrNone);
    EXPECT_LT(OutputCoverage(host), before * 0.9) << "the hidden letter leaves the render";
}

// A typed name of the program's own kind ("__") is taken without its first underscores: the
// scene never saves such members, so the renamed letter would be gone at the next opening.
TEST_F(SetupWindowSession, ATypedInternalNameKeepsTheRenamedLetterInTheSave) {
    QueueSetupWindowScript([](DravFrameWindow& frame) { frame.PostNotify(0, 0, qvEvent::kOther); });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(host.RenderFrame(0), kHostErrNone);
    const double before = OutputCoverage(host);
    struct Road {
        const char* label;
        const char* letter;  // the letter renamed, by the end of its name
        const char* typed;
        const char* kept;
        bool objectPanel;    // the Object panel's name field, else the Object List row
    };
    const Road kRoads[] = {
        {"Object List row", " T", "__Tee", "_Tee", false},
        {"Object panel name field", " o", "___Oh", "_Oh", true},
    };
    for (const Road& road : kRoads) {
        SCOPED_TRACE(road.label);
        std::string renamed;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            SceneX& scene = Scene();
            Object* letter = nullptr;
            for (int32_t i = 0; i < scene.ObjectCount() && letter == nullptr; ++i) {
                const std::string name = scene.GetObject(i)->GetName();
                if (name.rfind("TextBlock.1", 0) == 0 && name.size() > 2 &&
                    name.compare(name.size() - 2, 2, road.letter) == 0)
                    letter = scene.GetObject(i);
            }
            ASSERT_NE(letter, nullptr);
            if (road.objectPanel) {
                auto* panel = dynamic_cast<DravObjectPanel*>(GetApp()->GetFrameManager()->GetPanel(4));
                ASSERT_NE(panel, nullptr);
                scene.ClearSelection(true);
                scene.AddToSelection(letter, true, false, false);
                GetApp()->GetObjectManager()->SelectionChanged(true);
                panel->Refresh(0);
                panel->NameField()->SetText(road.typed);
                panel->PostNotify(DravObjectPanel::kNameId, 0, qvEvent::kOther);
            } else {
                DravObjectListPanel* panel = ShownListPanel();
                ASSERT_NE(panel, nullptr);
                DravLayer* row = panel->LayerList()->FindRowOfMember(letter);
                ASSERT_NE(row, nullptr);
                row->Rename(road.typed);
            }
            renamed = letter->GetName();
            frame.PostNotify(0, 0, qvEvent::kOther);  // OK
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        EXPECT_EQ(renamed, road.kept);
        // A new window reads what OK stored.
        bool found = false;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            found = Scene().FindMember(road.kept) != nullptr;
            frame.PostNotify(0, 0, qvEvent::kOther);
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        EXPECT_TRUE(found) << "the letter is kept under " << road.kept;
        ASSERT_EQ(host.RenderFrame(0), kHostErrNone);
        EXPECT_NEAR(OutputCoverage(host), before, before * 0.01) << "every letter still renders";
    }
}

// View sets, and rows dragged into another order.
TEST_F(SetupWindowSession, ViewSetsStoreApplyAndProposeAndRowsReorderTheTracks) {
    bool storedPressed = false;
    bool hiddenBetween = false;
    bool shownAfterApply = false;
    std::string proposal;
    std::string tip;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectListPanel* panel = ListPanel();
        ASSERT_NE(panel, nullptr);
        panel->Refresh(2);
        Object* letter = LetterT();
        ASSERT_NE(letter, nullptr);
        auto& ui = DefaultHeadlessUIServices();
        ui.QueueTextAnswer("All shown");
        panel->PostNotify(DravObjectListPanel::kFirstViewSetId, 0, qvEvent::kOther);
        storedPressed = panel->ViewSetButton(0)->IsPressed();
        tip = panel->ViewSetButton(0)->GetToolTip();
        letter->SetVisible(false);
        hiddenBetween = !letter->IsVisible(false);
        panel->PostNotify(DravObjectListPanel::kFirstViewSetId, 0, qvEvent::kOther);
        shownAfterApply = letter->IsVisible(false);
        // An empty third button proposes its number; a cancelled prompt stores nothing.
        ui.QueueTextCancel();
        panel->PostNotify(DravObjectListPanel::kFirstViewSetId + 2, 0, qvEvent::kOther);
        if (!ui.Prompts().empty()) proposal = ui.Prompts().back().defaultText;
        EXPECT_FALSE(panel->ViewSetButton(2)->IsPressed());

        Object* box = nullptr;
        GetApp()->GetObjectManager()->CreatePrimitive(&Scene(), true, 4, true, false, nullptr, nullptr, &box, "Box");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(Scene().IsInSelection(box)) << "the new box stays selected";
        panel->Refresh(2);
        DravLayerList& list = *panel->LayerList();
        std::string firstTrackTarget;
        std::string firstObject;
        // The box's track row dragged above the first row: the tracks and the scene's
        // object list follow the rows.
        DravLayer* boxTrack = list.ParentRowOf(list.FindRowOfMember(box));
        ASSERT_NE(boxTrack, nullptr);
        DravLayer* first = list.RowAt(0);
        ASSERT_NE(first, boxTrack);
        list.DeselectAllRows();
        boxTrack->SetSelected(true, false);
        list.DropSelectedRows(first, true, false, false);
        panel->PostNotify(DravObjectListPanel::kLayerListId, DravLayerList::kNotifyMoved, qvEvent::kOther);
        DravTrackManager& tracks = *GetApp()->GetTrackManager();
        if (Object* target = tracks.GetTrack(0)->GetTargetObject()) firstTrackTarget = target->GetName();
        firstObject = Scene().GetObject(0)->GetName();
        const std::string expectedFirst = boxTrack->GetMember()->GetName();
        EXPECT_EQ(firstTrackTarget, expectedFirst);
        EXPECT_EQ(firstObject, expectedFirst);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(storedPressed);
    EXPECT_EQ(tip, "Click to activate 'All shown' (reset by Option clicking)");
    EXPECT_TRUE(hiddenBetween);
    EXPECT_TRUE(shownAfterApply);
    EXPECT_EQ(proposal, "ViewSet 3");
}

// A view-set button clicked as a person clicks it: empty, it stores; stored, a click applies
// it, Shift held stores it again under a new name, Alt held asks to clear it ("No" keeps it,
// "Yes" clears it).
TEST_F(SetupWindowSession, AViewSetButtonClickedWithShiftOrAltStoresAgainOrClears) {
    struct Step {
        const char* name;
        int key;                // held while clicking: 0, VK_SHIFT or VK_MENU
        const char* typedName;  // the answer to the name prompt, or null: no prompt expected
        int alertAnswer;        // the answer to the clear question (1 Yes, 2 No), or 0: none expected
        bool hiddenAfter;       // the letter T afterwards
        const char* tipName;    // the set's name in the button's tip, or null: the store tip
    };
    const Step kSteps[] = {
        {"a click on the empty button stores the shown letter", 0, "Shown", 0, false, "Shown"},
        {"a click applies it", 0, nullptr, 0, false, "Shown"},
        {"with Shift it stores the hidden letter", VK_SHIFT, "Hidden", 0, true, "Hidden"},
        {"with Alt, No keeps it", VK_MENU, nullptr, 2, false, "Hidden"},
        {"with Alt, Yes clears it", VK_MENU, nullptr, 1, false, nullptr},
    };
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectListPanel* panel = ShownListPanel();
        Object* letter = LetterT();
        ASSERT_TRUE(panel != nullptr && letter != nullptr);
        auto& ui = DefaultHeadlessUIServices();
        for (const Step& step : kSteps) {
            SCOPED_TRACE(step.name);
            // The letter is shown before each click but the one that stores it hidden.
            letter->SetVisible(step.key == VK_SHIFT ? false : true);
            const size_t prompts = ui.Prompts().size(), alerts = ui.Alerts().size();
            if (step.typedName != nullptr) ui.QueueTextAnswer(step.typedName);
            if (step.alertAnswer != 0) ui.QueueAlertAnswer(step.alertAnswer);
            if (step.key != 0) SetKeyStateDown(step.key, true);
            setupinput::ClickMiddleOf(*panel->ViewSetButton(0));
            setupinput::PumpAll();
            if (step.key != 0) SetKeyStateDown(step.key, false);
            EXPECT_EQ(ui.Prompts().size(), prompts + (step.typedName != nullptr ? 1 : 0));
            EXPECT_EQ(ui.Alerts().size(), alerts + (step.alertAnswer != 0 ? 1 : 0));
            if (step.key == VK_SHIFT) {
                letter->SetVisible(true);
                setupinput::ClickMiddleOf(*panel->ViewSetButton(0));  // applies the set stored hidden
                setupinput::PumpAll();
            }
            EXPECT_EQ(!letter->IsVisible(false), step.hiddenAfter);
            EXPECT_EQ(panel->ViewSetButton(0)->IsPressed(), step.tipName != nullptr);
            EXPECT_EQ(panel->ViewSetButton(0)->GetToolTip(),
                      step.tipName != nullptr
                          ? "Click to activate '" + std::string(step.tipName) + "' (reset by Option clicking)"
                          : std::string("Click to store the current view and\nlock state for the Object List."));
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// The band between the preview and the rows dragged with the mouse: the preview grows and
// shrinks with the drag, never below 20 pixels nor so far that less than 121 are left under it.
TEST_F(SetupWindowSession, TheBandUnderTheObjectListPreviewIsDraggedWithinItsLimits) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectListPanel* panel = ShownListPanel();
        ASSERT_NE(panel, nullptr);
        qvRect local;
        panel->GetLocalBounds(local);
        const int32_t highest = std::max(DravObjectListPanel::kMinPreviewHeight, local.GetHeight() - 121);
        ASSERT_GT(highest, 80) << "the panel leaves the preview room to grow";
        struct Drag {
            const char* name;
            int dy;        // from the band's middle
            int expected;  // preview height afterwards; -1: 30 more than before
        };
        const Drag kDrags[] = {{"down by 30", 30, -1},
                               {"far up", -5000, DravObjectListPanel::kMinPreviewHeight},
                               {"far down", 5000, highest}};
        for (const Drag& drag : kDrags) {
            SCOPED_TRACE(drag.name);
            const int32_t before = panel->PreviewHeight();
            const int band = 41 + before + 3;
            setupinput::DragBetween(setupinput::ScreenPoint(*panel, local.GetWidth() / 2, band),
                                    setupinput::ScreenPoint(*panel, local.GetWidth() / 2, band + drag.dy));
            EXPECT_EQ(panel->PreviewHeight(), drag.expected < 0 ? before + 30 : drag.expected);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

TEST(ObjectListPanelState, AWrittenRecordReadsBackWithoutAFailure) {
    DravObjectListPanelUIState state;
    state.viewSets.resize(8);
    state.viewSets[3].name = ByteString("Three");
    state.viewSets[3].AddItem("A", 16);
    const std::string written = tolbtest::WriteText(state);
    DravObjectListPanelUIState again;
    const tolbtest::ReadOutcome outcome = tolbtest::ReadText(again, written);
    EXPECT_EQ(outcome.failures, 0) << written;
    EXPECT_TRUE(outcome.closed);
    EXPECT_EQ(tolbtest::WriteText(again), written);
}

TEST(ObjectListPanelState, ViewSetIndicesFromTheTextAreChecked) {
    struct Case {
        const char* name;
        const char* index;
    };
    const Case kCases[] = {{"past the eight sets", "8"}, {"negative", "-1"}, {"huge", "2147483647"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string text = std::string("begin DravObjectListPanelUIState\nPreviewHeight 150\nViewSet ") + c.index +
                                 "\nbegin DravViewSetFlat\nName \"Stray\"\nSetItem \"A\" 16\nend DravViewSetFlat\n"
                                 "ViewSet 1\nbegin DravViewSetFlat\nName \"Kept\"\nSetItem \"B\" 144\n"
                                 "end DravViewSetFlat\nAutoFit 0\nend DravObjectListPanelUIState\n";
        DravObjectListPanelUIState state;
        tolbtest::ReadText(state, text);
        EXPECT_EQ(state.previewHeight, 150);
        EXPECT_FALSE(state.autoFit) << "the lines after the stray block still reach the record";
        ASSERT_EQ(state.viewSets.size(), 8u);
        EXPECT_STREQ(state.viewSets[1].name.CStr(), "Kept");
        ASSERT_EQ(state.viewSets[1].memberNames.size(), 1u);
        EXPECT_EQ(state.viewSets[1].memberNames[0], "B");
        for (size_t i = 0; i < state.viewSets.size(); ++i) {
            if (i != 1) {
                EXPECT_TRUE(state.viewSets[i].name.IsEmpty()) << i;
            }
        }
        // Written again, the record reads back to the same text.
        const std::string written = tolbtest::WriteText(state);
        DravObjectListPanelUIState again;
        tolbtest::ReadText(again, written);
        EXPECT_EQ(tolbtest::WriteText(again), written);
    }
}

// The preview above the list shows the scene's objects but no nulls (the tracks' and the
// text block's); the list it was given follows the scene.
TEST_F(SetupWindowSession, TheObjectListPreviewLeavesOutNulls) {
    std::vector<std::string> shown;
    bool followsScene = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectListPanel* panel = ListPanel();
        ASSERT_NE(panel, nullptr);
        panel->Refresh(0);
        for (int32_t i = 0; i < panel->ShownMembers().Count(); ++i) shown.emplace_back(panel->ShownMembers()[i].Name());
        GetApp()->GetObjectManager()->CreatePrimitive(&Scene(), true, 4, true, false, nullptr, nullptr, nullptr, "Box");
        panel->Refresh(0);
        for (int32_t i = 0; i < panel->ShownMembers().Count(); ++i)
            followsScene = followsScene || std::string(panel->ShownMembers()[i].Name()) == "Box";
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    int32_t letters = 0;
    for (const std::string& name : shown) {
        letters += name.rfind("TextBlock.1 ", 0) == 0 ? 1 : 0;
        EXPECT_NE(name, "TextBlock.1") << "the text block's null is left out";
    }
    EXPECT_EQ(letters, 3);
    EXPECT_EQ(shown.size(), 3u) << "nothing but the letters";
    EXPECT_TRUE(followsScene);
}

size_t LettersAmong(const NameRefArray& members) {
    size_t letters = 0;
    for (int32_t i = 0; i < members.Count(); ++i)
        letters += std::string(members[i].Name()).rfind("TextBlock.1 ", 0) == 0 ? 1 : 0;
    return letters;
}

// The preview is handed the listed members and fits its camera to them after a change of
// geometry while the shelf's Auto-Fit box is ticked; unticked, only a forced fit moves it, and the saved state
// keeps the box's and the shading button's states.
TEST_F(SetupWindowSession, TheObjectListPreviewFitsOnlyWhileAutoFitIsOn) {
    size_t previewShown = 0, listShown = 0, previewAfterBox = 0;
    bool fittedAtFirst = false, keptWithoutAutoFit = false, movedByForce = false;
    DravObjectListPanelUIState saved;
    bool restoredTicked = true;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectListPanel* panel = ListPanel();
        ASSERT_NE(panel, nullptr);
        DravSceneView& preview = *panel->Preview();
        Camera* camera = preview.FindCamera();
        ASSERT_NE(camera, nullptr);
        const Point3 away{9000, 9000, 9000};
        auto atAway = [&] {
            const Point3& t = camera->GetTarget();
            return t.x == away.x && t.y == away.y && t.z == away.z;
        };
        camera->SetTarget(away);
        panel->Refresh(3);  // after a change of geometry
        previewShown = LettersAmong(preview.ShownMembers());
        listShown = LettersAmong(panel->ShownMembers());
        fittedAtFirst = !atAway();

        // Auto-Fit unticked through the shelf: the preview stays where it is put.
        DravToolShelf& shelf = *panel->ToolShelf();
        auto* autoFit = dynamic_cast<qvCheckbox*>(shelf.FindItem(34));
        ASSERT_NE(autoFit, nullptr);
        autoFit->Uncheck();
        qvEvent untick;
        untick.id = 34;
        untick.value = 0;
        shelf.HandleEvent(untick);
        camera->SetTarget(away);
        GetApp()->GetObjectManager()->CreatePrimitive(&Scene(), true, 4, true, false, nullptr, nullptr, nullptr, "Box");
        panel->Refresh(3);
        panel->FitPreview(false);
        previewAfterBox = size_t(panel->ShownMembers().Count());
        keptWithoutAutoFit = atAway();
        panel->FitPreview(true);
        movedByForce = !atAway();

        panel->SaveUIState(&saved);
        DravObjectListPanelUIState ticked;
        panel->RestoreUIState(&ticked);
        restoredTicked = autoFit->IsChecked();
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(listShown, 3u);
    EXPECT_EQ(previewShown, 3u) << "the three letters reach the preview";
    EXPECT_TRUE(fittedAtFirst) << "a geometry refresh frames while Auto-Fit is on";
    EXPECT_EQ(previewAfterBox, 4u);
    EXPECT_TRUE(keptWithoutAutoFit);
    EXPECT_TRUE(movedByForce);
    EXPECT_FALSE(saved.autoFit);
    EXPECT_EQ(saved.viewQuality, 2) << "the shading button is pressed from the start";
    EXPECT_TRUE(restoredTicked);
}

}  // namespace

// A saved preview height from a damaged record is kept between the smallest one and one
// taller than any screen, so that the panel's layout sums stay in range.
TEST_F(SetupWindowSession, ASavedPreviewHeightIsBounded) {
    struct Case {
        int32_t saved;
        int32_t shown;
    };
    const Case cases[] = {{150, 150},
                          {-5, DravObjectListPanel::kMinPreviewHeight},
                          {2147483647, DravObjectListPanel::kMaxPreviewHeight}};
    std::vector<int32_t> shown;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectListPanel* panel = ListPanel();
        ASSERT_NE(panel, nullptr);
        for (const Case& c : cases) {
            DravObjectListPanelUIState record;
            record.previewHeight = c.saved;
            panel->RestoreUIState(&record);
            shown.push_back(panel->PreviewHeight());
        }
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(shown.size(), std::size(cases));
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], cases[i].shown) << cases[i].saved;
}

namespace {

// The texts of the scene: each text object's name and its letters' count.
std::vector<std::string> SceneTexts() {
    SceneX& scene = Scene();
    std::vector<std::string> texts;
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        Object* object = scene.GetObject(i);
        if (TextBlock::GetTextBlockOfObject(object) == nullptr || TextBlock::IsTextCharObject(object)) continue;
        texts.push_back(object->GetName());
    }
    return texts;
}

// The Object List's buttons that make objects, clicked with and without Ctrl, the new-track
// choice, while the text's track is the target: a text typed into the dialog and confirmed
// stays in the scene either way; a primitive or an Illustrator file's paths join the target
// track, or with Ctrl get a new track, which the paths share unless Shift is held too.
TEST_F(SetupWindowSession, TheObjectListsCreateButtonsTakeCtrlAsTheNewTrackChoice) {
    struct Case {
        int32_t button;
        bool ctrl, shift;
        int32_t newTexts, newObjects, newTracks;
    };
    // A text is its text object and its letters N and O; the Illustrator file's two paths are
    // two objects; a new track brings its node.
    const Case cases[] = {{DravLayerList::kCreateTextId, false, false, 1, 3, 0},
                          {DravLayerList::kCreateTextId, true, false, 1, 3, 0},
                          {DravLayerList::kCreatePrimitiveId, false, false, 0, 1, 0},
                          {DravLayerList::kCreatePrimitiveId, true, false, 0, 2, 1},
                          {DravLayerList::kImportIllustratorId, false, false, 0, 2, 0},
                          {DravLayerList::kImportIllustratorId, true, false, 0, 3, 1},
                          {DravLayerList::kImportIllustratorId, true, true, 0, 4, 2}};
    tolbtest::TempDir folder;
    const std::string artwork = (folder.Path() / "two.ai").string();
    ASSERT_TRUE(tolbtest::WriteWholeFile(
        artwork, "%!PS-Adobe-3.0\n%%Creator: test\n%%EndProlog\n%%BeginSetup\n%%EndSetup\n0 0 m\n100 0 l\n50 80 l\nf\n"
                 "200 0 m\n240 0 l\n240 40 l\nf\n%%EOF\n"));
    struct Seen {
        int32_t newTexts = 0, newObjects = 0, newTracks = 0;
        bool allTracked = true;
    };
    std::vector<Seen> seen;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        GetApp()->GetFrameManager()->ShowPanel(15);
        DravObjectListPanel* panel = ListPanel();
        ASSERT_NE(panel, nullptr);
        DravTrackManager& tracks = *GetApp()->GetTrackManager();
        const std::vector<std::string> firstTexts = SceneTexts();
        ASSERT_FALSE(firstTexts.empty());
        for (const Case& c : cases) {
            // The first text is selected: its track is where new objects go.
            Scene().ClearSelection(true);
            Scene().AddToSelection(Scene().FindObject(firstTexts.front().c_str()), true, true, true);
            GetApp()->GetObjectManager()->SelectionChanged(true);
            tracks.SelectRowsOfSelectedObjects();
            const std::vector<std::string> textsBefore = SceneTexts();
            const int32_t objectsBefore = Scene().ObjectCount(), tracksBefore = tracks.TrackCount();
            qvWindow* button = panel->LayerList()->ToolbarControl(c.button);
            ASSERT_NE(button, nullptr);
            if (c.button == DravLayerList::kCreateTextId) {
                QueueTextDialogScript([](DravTextDialog& dialog) {
                    for (const char key : {'N', 'O'}) SimulateKeyStroke(key);
                    setupinput::PumpAll();
                    dialog.PostNotify(DravTextDialog::kOkId, 0, qvEvent::kCommand);
                });
            } else if (c.button == DravLayerList::kCreatePrimitiveId) {
                QueueMenuChoice(4);  // "Cube", from the menu the click opens
            } else {
                QueueDialogScript([&artwork](HWND dialog) {
                    SetDlgItemTextA(dialog, kFileNameFieldId, artwork.c_str());
                    ClickDialogButton(dialog, IDOK);
                });
            }
            // The dialog's script runs on a running clock, which a click's advanced one stops.
            DefaultHeadlessUIServices().Reset();
            const POINT at = setupinput::ScreenPoint(*button, 12, 12);
            if (c.ctrl) SimulateKey(VK_CONTROL, true);
            if (c.shift) SimulateKey(VK_SHIFT, true);
            SimulateMouse(MouseAction::Move, at.x, at.y);
            SimulateMouse(MouseAction::LeftDown, at.x, at.y);
            setupinput::PumpAll();
            SimulateMouse(MouseAction::LeftUp, at.x, at.y);
            setupinput::PumpAll();
            if (c.shift) SimulateKey(VK_SHIFT, false);
            if (c.ctrl) SimulateKey(VK_CONTROL, false);
            ClearTextDialogScripts();
            Seen now;
            now.newTexts = int32_t(SceneTexts().size() - textsBefore.size());
            now.newObjects = Scene().ObjectCount() - objectsBefore;
            now.newTracks = tracks.TrackCount() - tracksBefore;
            for (int32_t i = objectsBefore; i < Scene().ObjectCount(); ++i)
                now.allTracked = now.allTracked && tracks.FindTrackOfObject(Scene().GetObject(i)) != nullptr;
            seen.push_back(now);
        }
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.button == DravLayerList::kCreateTextId        ? "text"
                                 : c.button == DravLayerList::kCreatePrimitiveId ? "cube"
                                                                                 : "Illustrator file") +
                     (c.ctrl ? " with Ctrl" : " without Ctrl") + (c.shift ? " and Shift" : ""));
        EXPECT_EQ(seen[i].newTexts, c.newTexts) << "the typed text stays a text of the scene";
        EXPECT_EQ(seen[i].newObjects, c.newObjects);
        EXPECT_EQ(seen[i].newTracks, c.newTracks);
        EXPECT_TRUE(seen[i].allTracked);
    }
}

}  // namespace
