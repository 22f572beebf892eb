// What OK saves, opened again in a new window and kept with OK, saves the same bytes: the
// edits that make the state are given through the window's own menus, keys and clicks.
#include "SavedWorkText.h"
#include "SetupWindowFixture.h"
#include "LayerListInput.h"
#include "SetupWindowInput.h"

#include "ProjectWriteBack.h"

#include "ui/controls/DravLayerList.h"
#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravToolShelf.h"
#include "ui/panels/Drav3DPanel.h"
#include "ui/controls/DravTrackControl.h"
#include "ui/controls/DravTrackSegmentControl.h"
#include "ui/panels/DravAnimControlPanel.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "managers/DravTrackManager.h"
#include "scene/DAGNode.h"
#include "scene/SceneX.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvScrollbar.h"
#include "toolkit/controls/qvTimeline.h"

#include "platform/UIServices.h"
#include "platform/win/Win32Menus.h"
#include "platform/win/Win32Windows.h"
#include "platform/win/WindowInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace reopenedbytes {

using setupinput::PumpAll;

// Picks the command from a menu of the window's bar, opened with a click as a person opens it.
void ChooseFromBarMenu(int32_t menu, UINT command) {
    qvWindow& bar = *GetApp()->GetFrameManager()->BarMenu(menu);
    QueueMenuChoice(command);
    setupinput::ClickMiddleOf(bar);
    ClearMenuScripts();
    PumpAll();
    DefaultHeadlessUIServices().RunClockOn();
}

// Object > Create 3D Primitive > Sphere (Ctrl+P).
constexpr UINT kSphere = 7001;

// The Object List's toolbar menu of primitives, opened with a click: the n-th primitive.
void CreateFromObjectList(UINT primitive) {
    DravLayerList* rows = setupinput::ShowObjectList();
    ASSERT_NE(rows, nullptr);
    qvWindow* menu = rows->ToolbarControl(DravLayerList::kCreatePrimitiveId);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(setupinput::ClickMenuAndChoose(*menu, primitive));
    PumpAll();
}

// A member picked with a click on its name in the Object List (the row above it opened with
// its twirl).
void PickInObjectList(const char* name) {
    DravLayerList* list = setupinput::ShowObjectList();
    ASSERT_NE(list, nullptr);
    DravLayerList& rows = *list;
    auto* member = dynamic_cast<DAGNode*>(Scene().FindMember(name));
    ASSERT_NE(member, nullptr) << name;
    DAGNode* parent = member->GetParent();
    if (parent != nullptr && parent->GetKind() != kKindRoot && !parent->IsOpenHierarchy(false))
        ASSERT_TRUE(setupinput::ClickRowPartInView(rows, parent, DravLayer::kPartTwirl));
    PumpAll();
    DravLayer* row = rows.FindRowOfMember(member);
    ASSERT_NE(row, nullptr) << name;
    qvRect local;
    row->GetLocalBounds(local);
    setupinput::ClickAt(setupinput::ScreenPoint(*row, row->NameAreaLeft() + 20, local.GetHeight() / 2));
    PumpAll();
    ASSERT_TRUE(Scene().IsInSelection(member)) << name;
}

// A letter of the text picked in the Object List and deleted with Edit > Delete.
void DeleteLetter(const char* name) {
    PickInObjectList(name);
    ChooseFromBarMenu(2000, 2009);  // Edit > Delete
}

// The lines of a project whose own text starts with `key`, each after the name of the
// track it stands in.
std::string TrackLinesOf(const std::string& project, const std::string& key) {
    std::istringstream in(project);
    std::string out, track, previous;
    for (std::string line; std::getline(in, line); previous = line) {
        const size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        const std::string own = line.substr(first);
        if (previous.find("begin AnimTrack") != std::string::npos && own.rfind("name ", 0) == 0) track = own.substr(5);
        if (own.rfind(key + " ", 0) == 0) out += track + ": " + own + "\n";
    }
    return out;
}

// The names of a project's members of one class, in their order.
std::string NamesOf(const std::string& project, const std::string& className) {
    std::istringstream in(project);
    std::string out, previous;
    for (std::string line; std::getline(in, line); previous = line) {
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && previous.find("begin " + className) != std::string::npos &&
            line.compare(first, 5, "name ") == 0)
            out += line.substr(first + 5) + "\n";
    }
    return out;
}

class ReopenedBytes : public FlyInSession<PrivateSettingsSession> {
protected:
    // The edit given in a window left with OK: the project as OK writes it at that moment.
    std::string EditAndOk(const std::function<void(DravFrameWindow&)>& edit) {
        std::string saved;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            edit(frame);
            saved = savedwork::SavedText();
            frame.PostNotify(0, 0, qvEvent::kOther);  // OK
        });
        DefaultHeadlessUIServices().RunClockOn();
        EXPECT_EQ(host.DoDialog(), kHostErrNone);
        PressEffectUpdateButtons(host);  // as tolbrane-setup does after OK
        return saved;
    }
    // What the host keeps, set up in a new instance and opened in a new window: the project
    // as OK would write it there before any edit.
    // `look` sees the new window before its OK; `old` sees the old instance once what the
    // host keeps of it is taken.
    std::string Reopened(const std::function<void(DravFrameWindow&)>& look = [](DravFrameWindow&) {},
                         const std::function<void()>& old = [] {}) {
        std::string kept;
        EXPECT_TRUE(SaveInstanceProjectText(host, kept));
        old();
        host.SequenceSetdown();
        host.SetSequenceBytes(FlatRecordOfProject(kept));
        EXPECT_EQ(host.SequenceResetup(), kHostErrNone);
        return EditAndOk(look);
    }
};

// The letters fly in one after the other in the order their transition keeps. A new object
// put on another track takes no element from it: the transition keeps its order as it plays
// and saves it, and the reopened project saves the order it read. A letter taken out of the
// text builds the order again, and the reopened project saves that one.
TEST_F(ReopenedBytes, ATransitionsLaunchOrderReopensAsSaved) {
    struct Case {
        const char* name;
        std::function<void(DravFrameWindow&)> edit;
        const char* order;  // the text's transition's order as saved (null: built again, any)
    };
    const char* const kTrack = "\"Object Track.1_AnimTrack\": launchOrder ";
    const std::string kLetters = std::string(kTrack) + "2\n" + kTrack + "3\n" + kTrack + "4\n";
    const Case kCases[] = {
        {"Object > Create 3D Primitive > Sphere, then the Object List's Torus on its track",
         [](DravFrameWindow&) {
             ChooseFromBarMenu(3000, kSphere);
             CreateFromObjectList(8);
         },
         kLetters.c_str()},
        {"Object > Create 3D Primitive > Sphere", [](DravFrameWindow&) { ChooseFromBarMenu(3000, kSphere); }, kLetters.c_str()},
        {"Edit > Delete of a letter", [](DravFrameWindow&) { DeleteLetter("TextBlock.1 o"); }, nullptr},
    };
    const std::vector<uint8_t> start = FlattenAndReload();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string saved = EditAndOk(c.edit);
        ASSERT_NE(TrackLinesOf(saved, "launchOrder"), "") << "the text's letters fly in in an order";
        if (c.order != nullptr) EXPECT_EQ(TrackLinesOf(saved, "launchOrder"), c.order);
        EXPECT_EQ(TrackLinesOf(Reopened(), "launchOrder"), TrackLinesOf(saved, "launchOrder"));
        host.SequenceSetdown();
        host.SetSequenceBytes(start);
        ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
    }
}

// The window's own record in a project: its layout and the timeline beside it.
std::string WindowRecord(const std::string& project) {
    const size_t start = project.find(" begin DravFrameManager");
    const size_t end = project.find("  begin Drav3DPanelUIState", start);
    return start == std::string::npos ? std::string() : project.substr(start, end - start);
}

// The panels' layout fills the room the timeline leaves. With the timeline hidden by Window >
// Animation Timeline, or shown, a window opened on the saved project shows it so, and the
// reopened project saves the same layout.
TEST_F(ReopenedBytes, TheLayoutReopensWithTheTimelineAsLeft) {
    for (const bool hide : {true, false}) {
        SCOPED_TRACE(hide ? "timeline hidden" : "timeline shown");
        const std::string saved = EditAndOk([hide](DravFrameWindow&) {
            if (hide) ChooseFromBarMenu(5000, DravFrameManager::kTimelineWindowCommand);
            EXPECT_EQ(GetApp()->GetFrameManager()->IsTimelineShown(), !hide);
        });
        ASSERT_NE(WindowRecord(saved), "");
        EXPECT_NE(WindowRecord(saved).find("FrameRect"), std::string::npos);
        std::string kept;
        ASSERT_TRUE(SaveInstanceProjectText(host, kept));
        host.SequenceSetdown();
        host.SetSequenceBytes(FlatRecordOfProject(kept));
        ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
        bool shown = !hide;
        const std::string again = EditAndOk([&](DravFrameWindow&) { shown = GetApp()->GetFrameManager()->IsTimelineShown(); });
        EXPECT_EQ(shown, !hide) << "a fresh window shows the timeline as it was left";
        EXPECT_EQ(WindowRecord(again), WindowRecord(saved));
        if (!shown) {
            // Shown again for the next case.
            EditAndOk([](DravFrameWindow&) { ChooseFromBarMenu(5000, DravFrameManager::kTimelineWindowCommand); });
        }
    }
}

// Edit > Clear Objects on a project whose camera moves on a track of its own: the objects and
// their track go, the camera's track keeps its node, and the reopened project saves the same
// tracks with the same nodes (a track that lost its node was given a new one, renamed, at the
// read, before the objects after it).
TEST_F(ReopenedBytes, ClearObjectsKeepsTheCameraTrackAsTheReopeningReadsIt) {
    const std::string saved = EditAndOk([](DravFrameWindow&) {
        DravAnimTimelinePanel* timeline = setupinput::ShowTimelinePanel();
        ASSERT_NE(timeline, nullptr);
        EXPECT_TRUE(setupinput::ClickMenuAndChoose(*timeline->TrackCommandsMenu(), DravAnimTimelinePanel::kAddCameraTrack));
        PumpAll();
        ChooseFromBarMenu(2000, 2010);  // Edit > Clear Objects
    });
    EXPECT_EQ(TrackLinesOf(saved, "trackNode"), "\"Camera Track_AnimTrack\": trackNode \"Camera Track\"\n");
    const std::string again = Reopened();
    EXPECT_EQ(TrackLinesOf(again, "trackNode"), TrackLinesOf(saved, "trackNode"));
    EXPECT_EQ(TrackLinesOf(again, "object"), TrackLinesOf(saved, "object"));
    EXPECT_EQ(NamesOf(again, "ProfileT"), NamesOf(saved, "ProfileT")) << "the outlines";
}

// The Object List's rows, top to bottom, each as the name it shows.
std::string ObjectListRows() {
    DravLayerList* list = setupinput::ShowObjectList();
    if (list == nullptr) return "(no Object List)";
    std::vector<DravLayer*> rows;
    list->CollectAllLayers(rows);
    std::string out;
    for (DravLayer* row : rows) out += std::string(row->GetMember() != nullptr ? row->GetMember()->GetName() : "?") + "\n";
    return out;
}

// A member picked in the Object List and deleted by a person's road: the list's delete button
// or Edit > Delete, each question answered Yes. The camera track's own row, "Camera Track": the
// question says its track goes with it, and it does, so the saved project keeps no track
// without its node (one was given a new null at the read, named "Camera Track_AnimTrack", and
// renamed "..._AnimTrack_AnimTrack"). A window opened on the saved project shows the same
// Object List and saves the same tracks and objects. The neighbour: a letter deleted so leaves
// the camera's track and its node as they were.
TEST_F(ReopenedBytes, ADeletedCameraTrackRowTakesItsTrackAndReopensAsLeft) {
    struct Case {
        const char* name;
        const char* picked;
        bool editMenu;  // Edit > Delete, else the Object List's delete button
        bool cameraTrackStays;
    };
    const Case kCases[] = {
        {"the camera track's row, the Object List's delete button", "Camera Track", false, false},
        {"the camera track's row, Edit > Delete", "Camera Track", true, false},
        {"a letter, the Object List's delete button", "TextBlock.1 o", false, true},
    };
    const std::vector<uint8_t> start = FlattenAndReload();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string rows, freshRows;
        const std::string saved = EditAndOk([&](DravFrameWindow&) {
            DravAnimTimelinePanel* timeline = setupinput::ShowTimelinePanel();
            ASSERT_NE(timeline, nullptr);
            EXPECT_TRUE(setupinput::ClickMenuAndChoose(*timeline->TrackCommandsMenu(), DravAnimTimelinePanel::kAddCameraTrack));
            PumpAll();
            PickInObjectList(c.picked);
            if (c.editMenu) {
                ChooseFromBarMenu(2000, 2009);  // Edit > Delete
            } else {
                setupinput::ClickMiddleOf(*setupinput::ShowObjectList()->ToolbarControl(DravLayerList::kDeleteId));
                PumpAll();
            }
            ASSERT_EQ(Scene().FindMember(c.picked), nullptr) << "deleted";
            rows = ObjectListRows();
        });
        const std::string nodes = TrackLinesOf(saved, "trackNode");
        EXPECT_EQ(nodes.find("Camera Track_AnimTrack") != std::string::npos, c.cameraTrackStays) << nodes;
        EXPECT_EQ(nodes.find("trackNode \"\""), std::string::npos) << "a track without its node: " << nodes;
        const std::string again = Reopened([&](DravFrameWindow&) { freshRows = ObjectListRows(); });
        EXPECT_EQ(freshRows, rows) << "the fresh window's Object List";
        EXPECT_EQ(TrackLinesOf(again, "trackNode"), nodes);
        EXPECT_EQ(NamesOf(again, "ObjectP"), NamesOf(saved, "ObjectP"));
        host.SequenceSetdown();
        host.SetSequenceBytes(start);
        ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
    }
}

// The strip's child of that id (its bars and buttons), or null.
qvWindow* StripChild(int32_t id) {
    DravAnimTimelinePanel* timeline = setupinput::ShowTimelinePanel();
    if (timeline == nullptr) return nullptr;
    for (qvWindow* child : timeline->GetMultiTrackControl()->Children())
        if (child->GetId() == id) return child;
    return nullptr;
}

// The timeline's sideways scroll bar: where its thumb stands and how far it reaches, and the
// frames the ruler shows from and to.
std::string TimelineAlongItsFrames() {
    DravAnimTimelinePanel* timeline = setupinput::ShowTimelinePanel();
    if (timeline == nullptr) return "(no timeline)";
    DravMultiTrackControl& strip = *timeline->GetMultiTrackControl();
    auto* bar = dynamic_cast<qvScrollbar*>(StripChild(DravMultiTrackControl::kHorizontalBarId));
    if (bar == nullptr) return "(no sideways bar)";
    return "bar " + std::to_string(bar->GetPosition()) + " of " + std::to_string(bar->GetMaximum()) + ", frames " +
           std::to_string(strip.Ruler()->GetVisibleStart()) + " to " + std::to_string(strip.Ruler()->GetVisibleEnd());
}

// The timeline moved along its frames by a person's clicks: the project keeps the frames it
// shows, and the sideways bar's thumb stands at the first of them in the open window and in a
// window opened on the saved project alike. A window opening showed the bar at its first frame
// over a range of 10, as if nothing were scrolled, and a zoom left the open window's bar over
// the range from before it.
TEST_F(ReopenedBytes, TheTimelineMovedAlongItsFramesShowsItsBarWhereTheFramesStand) {
    struct Case {
        const char* name;
        std::function<void()> gesture;
    };
    const auto clickRightArrow = [] {
        qvWindow* bar = StripChild(DravMultiTrackControl::kHorizontalBarId);
        ASSERT_NE(bar, nullptr);
        qvRect local;
        bar->GetLocalBounds(local);
        for (int i = 0; i < 3; ++i) {
            setupinput::ClickAt(setupinput::ScreenPoint(*bar, local.GetWidth() - 4, local.GetHeight() / 2));
            PumpAll();
        }
    };
    const Case kCases[] = {
        {"three clicks on the sideways bar's right arrow", clickRightArrow},
        {"the zoom-in button",
         [] {
             qvWindow* zoomIn = StripChild(DravAnimTimelinePanel::kZoomInId);
             ASSERT_NE(zoomIn, nullptr);
             setupinput::ClickMiddleOf(*zoomIn);
             PumpAll();
         }},
    };
    const std::vector<uint8_t> start = FlattenAndReload();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string moved, fresh;
        EditAndOk([&](DravFrameWindow&) {
            const std::string before = TimelineAlongItsFrames();
            c.gesture();
            moved = TimelineAlongItsFrames();
            EXPECT_NE(moved, before);
        });
        Reopened([&](DravFrameWindow&) { fresh = TimelineAlongItsFrames(); });
        EXPECT_EQ(fresh, moved) << "a window opened on the saved project";
        host.SequenceSetdown();
        host.SetSequenceBytes(start);
        ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
    }
}

// The 3D panel's shelf, shown.
DravToolShelf& Shelf() {
    GetApp()->GetFrameManager()->ShowPanel(1);
    PumpAll();
    auto* panel = dynamic_cast<Drav3DPanel*>(GetApp()->GetFrameManager()->GetPanel(1));
    EXPECT_NE(panel, nullptr);
    return *panel->ToolShelf();
}

// A tool and then a mode chosen with clicks on the 3D panel's shelf: a mode that disables the
// tool (Light mode: Roll, Track, Dolly, Scale; Camera mode: Scale) leaves it the current tool.
// OK saves both, and the reopened window shows the same mode and tool and saves them again.
TEST_F(ReopenedBytes, TheShelfsModeAndToolReopenAsLeft) {
    constexpr int32_t kCameraMode = 0, kObjectMode = 1, kLightMode = 3, kTumble = 4, kTrack = 6, kScale = 11;
    struct Case {
        const char* name;
        int32_t mode, tool;
    };
    const Case kCases[] = {
        {"Light mode with Track", kLightMode, kTrack},
        {"Camera mode with Scale", kCameraMode, kScale},
        {"Light mode with Tumble", kLightMode, kTumble},
        {"Object mode with Track", kObjectMode, kTrack},
    };
    const std::vector<uint8_t> start = FlattenAndReload();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string saved = EditAndOk([&](DravFrameWindow&) {
            DravToolShelf& shelf = Shelf();
            for (int32_t id : {kObjectMode, c.tool, c.mode}) {
                ASSERT_NE(shelf.FindItem(id), nullptr);
                setupinput::ClickMiddleOf(*shelf.FindItem(id));
                PumpAll();
            }
            EXPECT_EQ(shelf.GetMode(), c.mode);
            EXPECT_EQ(shelf.GetTool(), c.tool);
        });
        EXPECT_NE(saved.find("Tool \"" + std::string(ToolNameFromId(c.tool)) + "\""), std::string::npos) << "saved";
        int32_t mode = -1, tool = -1;
        const std::string again = Reopened([&](DravFrameWindow&) {
            mode = Shelf().GetMode();
            tool = Shelf().GetTool();
        });
        EXPECT_EQ(mode, c.mode) << "the reopened window's mode";
        EXPECT_EQ(tool, c.tool) << "the reopened window's tool";
        EXPECT_EQ(TrackLinesOf(again, "Tool"), TrackLinesOf(saved, "Tool"));
        EXPECT_EQ(TrackLinesOf(again, "Mode"), TrackLinesOf(saved, "Mode"));
        host.SequenceSetdown();
        host.SetSequenceBytes(start);
        ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
    }
}

// The alpha of the frame the host renders from the instance as it stands.
std::vector<float> RenderedAlpha(StandInHost& host, int32_t frame) {
    EXPECT_EQ(host.RenderFrame(frame), kHostErrNone);
    return OutputAlpha(host);
}

// Each road that deletes objects, given through the window: the outlines only the deleted
// objects were built from go with them, and so do the entries of the tracks' object lists
// that named them, so the project OK saves, reopened in a new window, saves the same
// outlines and track objects (a leftover outline, and an empty entry, were saved at the OK
// and dropped by the read) and renders the same frame.
TEST_F(ReopenedBytes, WhatADeletionLeavesReopensAsSaved) {
    struct Case {
        const char* name;
        std::function<void()> deletion;
        const char* gone;  // a member the deletion takes
    };
    const auto pickThen = [](const char* name, std::function<void()> command) {
        return [name, command] {
            PickInObjectList(name);
            command();
        };
    };
    const Case kCases[] = {
        {"Edit > Delete of a letter", pickThen("TextBlock.1 o", [] { ChooseFromBarMenu(2000, 2009); }), "TextBlock.1 o"},
        {"Edit > Cut of a letter", pickThen("TextBlock.1 T", [] { ChooseFromBarMenu(2000, 2004); }), "TextBlock.1 T"},
        {"the Object List's delete button",
         pickThen("TextBlock.1 l",
                  [] {
                      DravLayerList* rows = setupinput::ShowObjectList();
                      ASSERT_NE(rows, nullptr);
                      setupinput::ClickMiddleOf(*rows->ToolbarControl(DravLayerList::kDeleteId));
                      PumpAll();
                  }),
         "TextBlock.1 l"},
        {"the Delete key in the Object List", pickThen("TextBlock.1 o",
                                                       [] {
                                                           SimulateKeyStroke(VK_DELETE);
                                                           PumpAll();
                                                       }),
         "TextBlock.1 o"},
        {"Edit > Delete of a torus on the track of a sphere",
         [] {
             ChooseFromBarMenu(3000, kSphere);
             CreateFromObjectList(8);
             PickInObjectList("Primitive.2");
             ChooseFromBarMenu(2000, 2009);
         },
         "Primitive.2"},
        {"Track Commands > Delete Track", pickThen("Object Track.1",
                                                   [] {
                                                       DravAnimTimelinePanel* timeline = setupinput::ShowTimelinePanel();
                                                       ASSERT_NE(timeline, nullptr);
                                                       DefaultHeadlessUIServices().QueueAlertAnswer(1);  // Yes
                                                       EXPECT_TRUE(setupinput::ClickMenuAndChoose(
                                                           *timeline->TrackCommandsMenu(), DravAnimTimelinePanel::kDeleteTrack));
                                                       PumpAll();
                                                   }),
         "TextBlock.1"},
    };
    const std::vector<uint8_t> start = FlattenAndReload();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string saved = EditAndOk([&](DravFrameWindow&) {
            c.deletion();
            EXPECT_EQ(Scene().FindMember(c.gone), nullptr) << "the deletion took place";
        });
        std::vector<float> shown;
        const std::string again = Reopened([](DravFrameWindow&) {}, [&] { shown = RenderedAlpha(host, 40); });
        EXPECT_EQ(NamesOf(again, "ProfileT"), NamesOf(saved, "ProfileT")) << "the outlines";
        EXPECT_EQ(TrackLinesOf(again, "associatedObject"), TrackLinesOf(saved, "associatedObject")) << "the tracks' objects";
        EXPECT_EQ(DifferingPixels(RenderedAlpha(host, 40), shown), 0) << "the reopened project renders the same frame";
        host.SequenceSetdown();
        host.SetSequenceBytes(start);
        ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
    }
}

// Object > Create 3D Primitive > Cone from the menu bar.
constexpr UINT kCone = 7007;

// A chord of Ctrl and a letter typed into the window.
void TypeCtrl(DravFrameWindow& frame, int letter) {
    SetFocus(frame.GetNativeHandle());
    PumpAll();
    SimulateKey(VK_CONTROL, true);
    SimulateKeyStroke(letter);
    PumpAll();
    SimulateKey(VK_CONTROL, false);
    PumpAll();
}

// The letters' track hidden with the eye of its row in the Object List.
void HideLetterTrack() {
    DravLayerList* rows = setupinput::ShowObjectList();
    ASSERT_NE(rows, nullptr);
    auto* node = static_cast<DAGNode*>(Scene().FindMember("Object Track.1"));
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(setupinput::ClickRowPartInView(*rows, node, DravLayer::kPartVisible));
    PumpAll();
    ASSERT_FALSE(node->IsVisible(false)) << "the letters' track is hidden";
}

// Two letters grouped with Ctrl+G, the letters' track hidden, the time marker inside the
// letters' first pose.
void GroupAndHideLetters(DravFrameWindow& frame) {
    SceneX& scene = Scene();
    scene.ClearSelection(true);
    for (const char* name : {"TextBlock.1 T", "TextBlock.1 o"}) scene.AddToSelection(scene.FindMember(name), true, false, false);
    TypeCtrl(frame, 'G');
    const DAGNode* group = static_cast<DAGNode*>(scene.FindMember("TextBlock.1 T"))->GetParent();
    ASSERT_TRUE(group != nullptr && group->GetKind() == kKindObject) << "the letters are grouped";
    scene.ClearSelection(true);
    HideLetterTrack();
    GetApp()->GetTrackManager()->GoToFrame(1, true, false, true);
    PumpAll();
}

// The letters' first pose turned with a drag across its page's rotation control, then the
// letters' track hidden.
void TurnAndHideLetters(DravFrameWindow&) {
    DravFrameManager& frames = *GetApp()->GetFrameManager();
    frames.ShowPanel(2);
    frames.ShowPanel(3);
    PumpAll();
    auto* timeline = dynamic_cast<DravAnimTimelinePanel*>(frames.GetPanel(2));
    auto* controls = dynamic_cast<DravAnimControlPanel*>(frames.GetPanel(3));
    ASSERT_TRUE(timeline != nullptr && controls != nullptr);
    DravTrackControl* row = GetApp()->GetTrackManager()->FindTrackControlOfObject(Scene().FindMember("TextBlock.1"), nullptr);
    ASSERT_NE(row, nullptr);
    setupinput::ClickMiddleOf(*row->GetSegment(0));
    qvWindow* rotation = controls->Control(10277);
    ASSERT_NE(rotation, nullptr);
    qvRect local;
    rotation->GetLocalBounds(local);
    const std::string before = savedwork::SavedText();
    setupinput::DragBetween(setupinput::ScreenPoint(*rotation, local.GetWidth() / 2, local.GetHeight() / 2),
                            setupinput::ScreenPoint(*rotation, local.GetWidth() * 3 / 4, local.GetHeight() / 3));
    ASSERT_TRUE(savedwork::SavedText() != before) << "the pose is turned";
    HideLetterTrack();
}

// What the letters' poses start from stays as it was through an edit beside them, OK, and a
// reopening in a new window: with two letters grouped by Ctrl+G, their track hidden and the
// time marker inside their first pose, an object made by the menu or by Ctrl+P leaves their
// starts; a pose turned by its rotation and hidden reopens as saved. Both projects render the
// same frame.
TEST_F(ReopenedBytes, AHiddenAnimatedTextKeepsItsPosesThroughEditsAndReopening) {
    struct Case {
        const char* name;
        std::function<void(DravFrameWindow&)> prepare;
        std::function<void(DravFrameWindow&)> edit;
    };
    const auto makes = [](std::function<void(DravFrameWindow&)> command) {
        return [command](DravFrameWindow& frame) {
            const int32_t objects = Scene().ObjectCount();
            command(frame);
            EXPECT_GT(Scene().ObjectCount(), objects) << "an object was made";
        };
    };
    const Case kCases[] = {
        {"grouped letters, Object > Create 3D Primitive > Cone", GroupAndHideLetters,
         makes([](DravFrameWindow&) { ChooseFromBarMenu(3000, kCone); })},
        {"grouped letters, Ctrl+P", GroupAndHideLetters, makes([](DravFrameWindow& frame) { TypeCtrl(frame, 'P'); })},
        {"the first pose turned", TurnAndHideLetters, [](DravFrameWindow&) {}},
    };
    // The letters' own track: a new object's track comes after it.
    const auto letters = [](const std::string& project, const char* key) {
        std::istringstream in(TrackLinesOf(project, key));
        std::string out;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("\"Object Track.1_AnimTrack\"", 0) == 0) out += line + "\n";
        return out;
    };
    const std::vector<uint8_t> start = FlattenAndReload();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string before;
        const std::string saved = EditAndOk([&](DravFrameWindow& frame) {
            c.prepare(frame);
            before = savedwork::SavedText();
            c.edit(frame);
        });
        std::vector<float> shown;
        const std::string again = Reopened([](DravFrameWindow&) {}, [&] { shown = RenderedAlpha(host, 40); });
        for (const char* key : {"startTranslate", "startOrigin", "startRotate"}) {
            ASSERT_NE(letters(before, key), "") << key;
            EXPECT_EQ(letters(saved, key), letters(before, key)) << key;
            EXPECT_EQ(letters(again, key), letters(saved, key)) << "reopened: " << key;
        }
        EXPECT_EQ(DifferingPixels(RenderedAlpha(host, 40), shown), 0) << "the reopened project renders the same frame";
        host.SequenceSetdown();
        host.SetSequenceBytes(start);
        ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
    }
}

}  // namespace reopenedbytes
