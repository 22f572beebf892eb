// Gestures and commands of the Set-Up Window that must keep a person's work: each is given as a
// person gives it (keys, clicks, the window's menus), then taken back with Edit > Undo, saved,
// opened again and rendered where the work lives in the file.
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"
#include "TimelineWorld.h"

#include "ProjectWriteBack.h"

#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravSwatchControl.h"
#include "ui/controls/DravToolShelf.h"
#include "ui/controls/DravTrackControl.h"
#include "ui/controls/DravTrackSegmentControl.h"
#include "ui/panels/Drav3DPanel.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravLightPanel.h"
#include "ui/panels/DravMaterialPanel.h"
#include "ui/controls/DravMaterialChannel.h"
#include "ui/panels/DravObjectPanel.h"
#include "ui/panels/DravObjectStylePanel.h"
#include "managers/DravObjectStyleManager.h"
#include "managers/swatches/DravObjectStyle.h"
#include "ui/panels/DravObjectEditorPanel.h"
#include "ui/views/DravSceneView.h"
#include "ui/views/DravSceneViewVector.h"
#include "ui/dialogs/DravLensDialog.h"
#include "ui/dialogs/DravTextDialog.h"
#include "ui/views/DravSceneViewTopMenu.h"
#include "extrude/ObjectX.h"
#include "objects/ObjectP.h"
#include "extrude/ObjectXStyle.h"
#include "scene/LightX.h"
#include "materials/MaterialX.h"
#include "toolkit/controls/qvBackgroundChooser.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvSlider.h"
#include "scene/BoundingBox.h"
#include "scene/Camera.h"
#include "render/DravSceneRenderer.h"
#include "render/ViewRenderState.h"
#include "foundation/Matrix4.h"
#include "managers/DravFrameManager.h"
#include "managers/DravMaterialManager.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "text/TextBlock.h"
#include "toolkit/qvEvent.h"

#include "platform/win/Win32CommonDialogs.h"
#include "platform/win/Win32Dialogs.h"
#include "platform/win/WindowInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using setupinput::PumpAll;

DravTrackManager& Tracks() { return *GetApp()->GetTrackManager(); }

int32_t UndoSteps() {
    int32_t undo = 0, redo = 0;
    Scene().GetUndoState(undo, redo);
    return undo;
}

void EditUndo(DravFrameWindow& frame) {
    frame.PostNotify(2000, 2001, qvEvent::kOther);
    PumpAll();
}

// Every row shows its track's segments, one control each, on the same segments.
::testing::AssertionResult RowsShowTheirTracks(DravMultiTrackControl& rows) {
    if (rows.RowCount() != Tracks().TrackCount())
        return ::testing::AssertionFailure() << rows.RowCount() << " rows for " << Tracks().TrackCount() << " tracks";
    for (int32_t r = 0; r < rows.RowCount(); ++r) {
        DravTrackControl& row = *rows.GetRow(r);
        AnimTrack* track = row.GetTrack();
        if (track == nullptr || row.GetSegmentCount() != track->SegmentCount())
            return ::testing::AssertionFailure() << "row " << r << " has " << row.GetSegmentCount() << " segment controls";
        for (int32_t i = 0; i < track->SegmentCount(); ++i)
            if (row.GetSegment(i)->GetSegment() != track->GetSegment(i))
                return ::testing::AssertionFailure() << "row " << r << " control " << i << " shows another segment";
    }
    return ::testing::AssertionSuccess();
}

class KeptWork : public PrivateSettingsSession {
protected:
    // The project as the host saves it after OK, set up again in a new instance.
    std::string SaveAndReopen() {
        std::string text;
        EXPECT_TRUE(SaveInstanceProjectText(host, text));
        host.SequenceSetdown();
        host.SetSequenceBytes(FlatRecordOfProject(text));
        EXPECT_EQ(host.SequenceResetup(), kHostErrNone);
        return text;
    }
};
using FlyInKeptWork = FlyInSession<KeptWork>;

// ---- Deleting segments ------------------------------------------------------------------------

struct DeleteRoad {
    const char* name;
    bool alt;            // Alt+Delete
    bool pointerInView;  // the pointer moved into a 3D view before the key
};

// The letters' pose clicked in the timeline and deleted by a key. Each deletion is one undo step,
// the rows show the segments left, and a click at the same place and another Delete find the
// rows in step with the tracks.
TEST_F(FlyInKeptWork, DeletingSegmentsByKeyIsOneUndoStepAndKeepsTheRowsInStep) {
    const DeleteRoad kRoads[] = {{"Delete in the timeline", false, false}};
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* timeline = setupinput::ShowTimelinePanel();
        auto* views = dynamic_cast<Drav3DPanel*>(GetApp()->GetFrameManager()->GetPanel(1));
        ASSERT_NE(timeline, nullptr);
        ASSERT_NE(views, nullptr);
        DravMultiTrackControl& rows = *timeline->GetMultiTrackControl();
        for (const DeleteRoad& road : kRoads) {
            SCOPED_TRACE(road.name);
            DravTrackControl* letters = nullptr;
            for (int32_t r = 0; r < rows.RowCount(); ++r)
                if (rows.GetRow(r)->GetTrack()->SegmentCount() == 3) letters = rows.GetRow(r);
            ASSERT_NE(letters, nullptr);
            // Undo puts a copy of the track in its place: it is looked up by name each time.
            const std::string trackName = letters->GetTrack()->GetName();
            const auto segments = [&]() -> std::string {
                AnimTrack* track = Scene().FindAnimTrack(trackName.c_str());
                return track != nullptr ? tolbtest::DescribeSegments(*track) : "no track";
            };
            const std::string whole = segments();
            qvRect local;
            letters->GetSegment(2)->GetLocalBounds(local);
            const POINT pose =
                setupinput::ScreenPoint(*letters->GetSegment(2), local.GetWidth() / 2, local.GetHeight() / 2);
            setupinput::ClickAt(pose);
            ASSERT_TRUE(letters->GetSegment(2)->IsSelected());
            if (road.pointerInView) {
                DravSceneView& view = *views->View(0);
                view.GetLocalBounds(local);
                const POINT inside = setupinput::ScreenPoint(view, local.GetWidth() / 2, local.GetHeight() / 2);
                SimulateMouse(MouseAction::Move, inside.x, inside.y);
                PumpAll();
                // The timeline lets go of the keys: the frame window takes them.
                SetFocus(frame.GetNativeHandle());
                PumpAll();
            }
            const int32_t before = UndoSteps();
            if (road.alt) SimulateKey(VK_MENU, true);
            SimulateKeyStroke(VK_DELETE);
            if (road.alt) SimulateKey(VK_MENU, false);
            PumpAll();
            EXPECT_NE(segments(), whole) << "the key deleted the pose";
            EXPECT_EQ(UndoSteps(), before + 1);
            EXPECT_TRUE(RowsShowTheirTracks(rows));
            // The place where the pose was: whatever shows there now answers the click.
            setupinput::ClickAt(pose);
            SimulateKeyStroke(VK_DELETE);
            PumpAll();
            EXPECT_TRUE(RowsShowTheirTracks(rows));
            while (UndoSteps() > before) EditUndo(frame);
            EXPECT_EQ(segments(), whole) << "Edit > Undo gives every segment back";
            EXPECT_TRUE(RowsShowTheirTracks(rows));
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// ---- Undo in Object Drawing -------------------------------------------------------------------

struct DrawnGesture {
    const char* name;
    bool nudge;  // an arrow key instead of a handle dragged with the Selection tool
};

// Rectangles drawn with the Shape tool beside the flying letters, each then taken with the
// Selection tool by a handle and dragged, or nudged with an arrow key: one Edit > Undo takes the
// gesture back and nothing else, and so does undoing the drawings too. The letters' track, its
// node and the text stay; OK saves the animation, and the reopened project renders frame 40
// (letters in flight) as before the session.
TEST_F(FlyInKeptWork, UndoInObjectDrawingKeepsTheTextsAnimation) {
    const DrawnGesture kGestures[] = {{"a handle dragged", false}, {"an arrow key", true}};
    ASSERT_EQ(host.RenderFrame(40), kHostErrNone);
    const std::vector<float> inFlight = OutputAlpha(host);
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        ASSERT_NE(Scene().FindMember("Object Track.1_AnimTrack"), nullptr);
        ASSERT_NE(Scene().FindMember("TextBlock.1"), nullptr);
        const std::string lettersBefore =
            tolbtest::DescribeSegments(*Scene().FindAnimTrack("Object Track.1_AnimTrack"));
        const auto lettersKept = [&](const char* when) {
            SCOPED_TRACE(when);
            EXPECT_NE(Scene().FindMember("Object Track.1_AnimTrack"), nullptr) << "the letters' track stays";
            EXPECT_NE(Scene().FindMember("Object Track.1"), nullptr) << "and its node";
            EXPECT_NE(Scene().FindMember("TextBlock.1"), nullptr) << "and the text";
            if (AnimTrack* letters = Scene().FindAnimTrack("Object Track.1_AnimTrack"))
                EXPECT_EQ(tolbtest::DescribeSegments(*letters), lettersBefore);
        };
        const int32_t stepsBefore = UndoSteps();
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(14);
        PumpAll();
        auto* drawing = dynamic_cast<DravObjectEditorPanel*>(frames.GetPanel(14));
        ASSERT_NE(drawing, nullptr);
        DravSceneViewVector& canvas = *drawing->Canvas();
        DravToolShelf& shelf = *drawing->ToolShelf();
        ASSERT_NE(shelf.FindItem(17), nullptr);
        ASSERT_NE(shelf.FindItem(13), nullptr);
        qvRect local;
        canvas.GetLocalBounds(local);
        const int w = local.GetWidth(), h = local.GetHeight();
        const auto drag = [&](int x0, int y0, int x1, int y1) {
            setupinput::DragBetween(setupinput::ScreenPoint(canvas, x0, y0), setupinput::ScreenPoint(canvas, x1, y1));
        };
        int x = w / 8;  // each rectangle to the right of the one before
        for (const DrawnGesture& gesture : kGestures) {
            SCOPED_TRACE(gesture.name);
            setupinput::ClickMiddleOf(*shelf.FindItem(17));  // the Shape tool
            drag(x, h / 8, x + w / 6, h / 8 + w / 6);
            ObjectX* drawn = canvas.EditedObject();
            ASSERT_NE(drawn, nullptr) << "the Shape tool drew a rectangle";
            const std::string drawnName = drawn->GetName();
            setupinput::ClickMiddleOf(*shelf.FindItem(13));  // the Selection tool
            const int32_t stepsDrawn = UndoSteps();
            if (gesture.nudge) {
                // The rectangle's edge clicked to take it, then the key.
                setupinput::ClickAt(setupinput::ScreenPoint(canvas, x, h / 8 + w / 12));
                SimulateKeyStroke(VK_RIGHT);
                PumpAll();
            } else {
                // The rectangle's corner handle dragged to the right.
                drag(x, h / 8, x + w / 5, h / 8);
            }
            EXPECT_GT(UndoSteps(), stepsDrawn) << "the gesture is an undo step";
            EditUndo(frame);
            EXPECT_NE(Scene().FindMember(drawnName.c_str()), nullptr) << "one Undo leaves the rectangle";
            lettersKept("after one Undo");
            x += w / 3;
        }
        while (UndoSteps() > stepsBefore) EditUndo(frame);
        lettersKept("after the drawings are undone too");
        frame.PostNotify(0, 0, qvEvent::kOther);  // OK
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    const std::string saved = SaveAndReopen();
    EXPECT_NE(saved.find("name \"Object Track.1_AnimTrack\""), std::string::npos) << "OK saved the animation";
    ASSERT_EQ(host.RenderFrame(40), kHostErrNone);
    EXPECT_EQ(DifferingPixels(OutputAlpha(host), inFlight), 0) << "frame 40 shows the letters in flight as before";
}

// ---- A second text ---------------------------------------------------------------------------

// The world box of the letters of each text of the scene, in the order the texts were made
// (by their text objects' names: "TextBlock.1" first; the scene's list keeps the order the
// commands gave it).
std::vector<BoundingBox> LettersOfTexts() {
    std::map<std::string, BoundingBox> byName;
    for (int32_t i = 0; i < Scene().ObjectCount(); ++i) {
        Object* object = Scene().GetObject(i);
        const TextBlock* block = TextBlock::GetTextBlockOfObject(object);
        if (block == nullptr || TextBlock::IsTextCharObject(object)) continue;
        BoundingBox all;
        PointerArray letters;
        GetApp()->GetObjectManager()->CollectIndexedCharObjects(*block, letters);
        for (void* entry : letters)
            if (auto* letter = dynamic_cast<Object*>(static_cast<SceneMember*>(entry))) {
                BoundingBox box;
                all.Union(letter->BoundsWithoutMesh(box, DAGNode::kModePreview));
            }
        byName[object->GetName()] = all;
    }
    std::vector<BoundingBox> texts;
    for (const auto& [name, box] : byName) texts.push_back(box);
    return texts;
}

// Whether the second text's letters stand wholly under the first's.
::testing::AssertionResult SecondTextUnderTheFirst() {
    const std::vector<BoundingBox> texts = LettersOfTexts();
    if (texts.size() != 2) return ::testing::AssertionFailure() << texts.size() << " texts";
    const BoundingBox& first = texts[0];
    const BoundingBox& second = texts[1];
    if (first.IsEmpty() || second.IsEmpty()) return ::testing::AssertionFailure() << "a text without letters";
    if (second.maxY >= first.minY)
        return ::testing::AssertionFailure() << "the second text reaches up to " << second.maxY
                                             << ", the first text down to " << first.minY;
    return ::testing::AssertionSuccess();
}

// How far below the middle row of what an earlier frame covers the pixels that only a later
// frame covers lie on average, in heights of the earlier picture (0 when nothing is new).
double NewPixelsDrop(const std::vector<float>& before, const std::vector<float>& after, int32_t width) {
    const auto rows = [&](const std::vector<float>& alpha, const std::vector<float>* without) {
        double sum = 0.0;
        int32_t count = 0, top = INT32_MAX, bottom = -1;
        for (size_t i = 0; i < alpha.size() && i < before.size(); ++i) {
            if (alpha[i] <= 0.5f || (without != nullptr && (*without)[i] > 0.5f)) continue;
            const auto row = int32_t(i / size_t(width));
            sum += row;
            ++count;
            top = std::min(top, row);
            bottom = std::max(bottom, row);
        }
        return std::array<double, 3>{count > 0 ? sum / count : 0.0, double(count), double(bottom - top + 1)};
    };
    const std::array<double, 3> first = rows(before, nullptr), added = rows(after, &before);
    if (added[1] == 0.0 || first[2] <= 0.0) return 0.0;
    return (added[0] - first[0]) / first[2];
}

// Ctrl+T in the window, "Rise Up" typed and OK: the new text stands under the first, in the
// window, in a new window on the saved project and in the rendered frames, each text a line of
// its own.
TEST_F(KeptWork, ASecondTextFromCtrlTStaysUnderTheFirst) {
    ASSERT_EQ(host.RenderFrame(0), kHostErrNone);
    const std::vector<float> firstAlone = OutputAlpha(host);
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        QueueTextDialogScript([](DravTextDialog& dialog) {
            for (const char key : std::string("Rise Up")) {
                const bool capital = key >= 'A' && key <= 'Z';
                if (capital) SetKeyStateDown(VK_SHIFT, true);
                SimulateKeyStroke(key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key);
                PumpAll();
                if (capital) SetKeyStateDown(VK_SHIFT, false);
            }
            dialog.PostNotify(DravTextDialog::kOkId, 0, qvEvent::kCommand);
            PumpAll();
        });
        SetFocus(frame.GetNativeHandle());
        PumpAll();
        SimulateKey(VK_CONTROL, true);
        PumpAll();
        SimulateKeyStroke('T');
        PumpAll();
        SimulateKey(VK_CONTROL, false);
        PumpAll();
        ClearTextDialogScripts();
        EXPECT_TRUE(SecondTextUnderTheFirst()) << "in the window";
        frame.PostNotify(0, 0, qvEvent::kOther);  // OK
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    const std::string saved = SaveAndReopen();
    EXPECT_NE(saved.find("TextBlock.2"), std::string::npos) << "OK saved the second text";
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        EXPECT_TRUE(SecondTextUnderTheFirst()) << "in a new window on the saved project";
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    for (const int32_t at : {0, 29}) {
        SCOPED_TRACE(at);
        ASSERT_EQ(host.RenderFrame(at), kHostErrNone);
        // On the first text's line the second's pixels would centre on its middle; a line
        // lower, they lie about a line's height below it (partly out of the frame).
        EXPECT_GT(NewPixelsDrop(firstAlone, OutputAlpha(host), host.Output().width), 0.4)
            << "the rendered second text stands under the first";
    }
}

// ---- The background swatch ----------------------------------------------------------------------

// The shelf's background swatch in the 3D Preview turned to a colour, as its colour dialog
// leaves it.
void ChooseBackground(const std::array<double, 3>& rgb) {
    auto* panel = dynamic_cast<Drav3DPanel*>(GetApp()->GetFrameManager()->GetPanel(1));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->BackgroundChooser(), nullptr);
    qvBackgroundChooser& chooser = *panel->BackgroundChooser();
    chooser.SetColor(rgb[0], rgb[1], rgb[2]);
    chooser.PostNotify(qvBackgroundChooser::kSwatch, 0, qvEvent::kOther);  // the swatch's notice
    PumpAll();
}
void ChooseBlueBackground() { ChooseBackground({0.0, 0.0, 1.0}); }

// The red, green and blue the shelf's swatch shows, and those of the scene's background.
std::array<float, 3> SwatchBackground() {
    auto* panel = dynamic_cast<Drav3DPanel*>(GetApp()->GetFrameManager()->GetPanel(1));
    if (panel == nullptr || panel->BackgroundChooser() == nullptr) return {-1.0f, -1.0f, -1.0f};
    const std::array<float, 4> rgba = panel->BackgroundChooser()->GetColorAndOpacity();
    return {rgba[0], rgba[1], rgba[2]};
}
std::array<float, 3> SceneBackground() {
    const StateColor& colour = GetApp()->GetSceneManager()->GetRenderer().state.backgroundColor;
    return {colour.red, colour.green, colour.blue};
}

// The "BackgroundColor" line of a saved project.
std::string BackgroundLine(const std::string& project) {
    const size_t at = project.find("\n BackgroundColor ");
    return at == std::string::npos ? "none" : project.substr(at + 2, project.find('\n', at + 1) - at - 2);
}

// Blue chosen for the background in one project and OK: a window opened later on another
// project shows that project's background in the swatch and leaves it in the file; the blue
// project shows blue again.
TEST_F(KeptWork, TheBackgroundSwatchShowsTheScenesColour) {
    std::string other;
    ASSERT_TRUE(SaveInstanceProjectText(host, other));
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        ChooseBlueBackground();
        EXPECT_EQ(SceneBackground(), (std::array<float, 3>{0.0f, 0.0f, 1.0f})) << "the scene takes the chosen blue";
        frame.PostNotify(0, 0, qvEvent::kOther);  // OK
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    const std::string blue = SaveAndReopen();
    ASSERT_EQ(BackgroundLine(blue), "BackgroundColor 0 0 1");
    struct Opened {
        const char* name;
        const std::string& project;
    };
    const Opened kOpened[] = {{"another project", other}, {"the blue project", blue}};
    for (const Opened& opened : kOpened) {
        SCOPED_TRACE(opened.name);
        host.SequenceSetdown();
        host.SetSequenceBytes(FlatRecordOfProject(opened.project));
        ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
        std::array<float, 3> shown{}, scene{};
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            shown = SwatchBackground();
            scene = SceneBackground();
            frame.PostNotify(0, 0, qvEvent::kOther);  // OK
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(shown[size_t(i)], scene[size_t(i)], 1.0 / 65535) << "channel " << i;
        std::string saved;
        ASSERT_TRUE(SaveInstanceProjectText(host, saved));
        EXPECT_EQ(BackgroundLine(saved), BackgroundLine(opened.project)) << "OK keeps the project's background";
    }
}

// The lines of a saved project's block from the line holding `inside` to the block's "end"
// line, one space less indented; empty when there is none.
std::string BlockOf(const std::string& project, const std::string& inside) {
    const size_t at = project.find(inside);
    if (at == std::string::npos) return {};
    const size_t lineStart = project.rfind('\n', at) + 1;
    const size_t indent = project.find_first_not_of(' ', lineStart) - lineStart;
    if (indent == 0) return {};
    const size_t end = project.find("\n" + std::string(indent - 1, ' ') + "end ", at);
    return project.substr(lineStart, end == std::string::npos ? std::string::npos : end - lineStart);
}

// The first line of a text that starts with `start`; empty when there is none.
std::string LineOf(const std::string& text, const std::string& start) {
    const size_t at = text.find("\n" + start);
    if (at == std::string::npos) return {};
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

// Where two projects differ line by line: "N: old -> new" for each line changed in place, or
// the line counts when lines came or went.
std::vector<std::string> ChangedLines(const std::string& before, const std::string& after) {
    const auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find('\n', at), text.size());
            out.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return out;
    };
    const std::vector<std::string> old = lines(before), now = lines(after);
    if (old.size() != now.size()) return {std::to_string(old.size()) + " lines -> " + std::to_string(now.size())};
    std::vector<std::string> changed;
    for (size_t i = 0; i < old.size(); ++i)
        if (old[i] != now[i]) changed.push_back(std::to_string(i + 1) + ": " + old[i] + " -> " + now[i]);
    return changed;
}

// A background colour chosen and OK, on a project made by tolbrane-render and again on the
// projects as each OK saved it. Opening and laying out the window leaves the scene's data
// alone: the main camera (its aspect is the render's) and the render's background image
// switch, which the drawing window's trace picture switch does not reach. Once the window has
// added the records it keeps of its own (its layout, its panels' states, the drawing window's
// cameras, at the first two saves), the saved project differs from the opened one only in
// the chosen colour (the scene's and the swatch's).
class WindowKeptWork : public FlyInKeptWork {
protected:
    // As tolbrane-setup runs it, for a person.
    bool RunsAsRenderEngine() const override { return false; }
};

// The scene's first object with a style of its own (a letter of the text), or null.
ObjectX* FirstStyledObject() {
    for (int32_t i = 0; i < Scene().ObjectCount(); ++i) {
        auto* object = dynamic_cast<ObjectX*>(Scene().GetObject(i));
        if (object != nullptr && object->Style() != nullptr) return object;
    }
    return nullptr;
}

// The same, with an object style the person saved earlier in the user's library: the bin
// holds it in every session, and no OK puts it into a project whose scene does not use it.
class WindowKeptWorkBesideALibrary : public WindowKeptWork {
protected:
    void SetUp() override {
        setenv("XDG_DOCUMENTS_DIR", documents.File("Documents").c_str(), 1);
        WindowKeptWork::SetUp();
        // An earlier session saves a letter's style into the library and is cancelled.
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            DravFrameManager& frames = *GetApp()->GetFrameManager();
            frames.ShowPanel(5);
            PumpAll();
            auto* styles = dynamic_cast<DravObjectStylePanel*>(frames.GetPanel(5));
            ObjectX* letter = FirstStyledObject();
            if (styles != nullptr && letter != nullptr) {
                Scene().ClearSelection(true);
                Scene().AddToSelection(letter, true, false, false);
                GetApp()->GetObjectManager()->SelectionChanged(false);
                DefaultHeadlessUIServices().QueueTextAnswer("Kept Style");
                styles->HandleBinCommand(DravObjectStylePanel::kSaveStyle, false, false, false);
            }
            frame.PostNotify(1, 0, qvEvent::kOther);  // Cancel
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        std::string project;
        ASSERT_TRUE(SaveInstanceProjectText(host, project));
        ASSERT_EQ(project.find("Kept Style"), std::string::npos);
        ASSERT_TRUE(std::filesystem::exists(documents.File(kKeptStyleFile))) << "the library holds the saved style";
    }
    void TearDown() override {
        WindowKeptWork::TearDown();
        unsetenv("XDG_DOCUMENTS_DIR");
    }
    static constexpr const char* kKeptStyleFile =
        "Documents/Tolbrane/3D Dravonel Zoruzod AE 6/Tolbrane Swatches/Object Style Swatches/Kept Style.qvs";
    tolbtest::TempDir documents;
};

void ExpectOkAfterABackgroundColourRewritesOnlyTheColour(StandInHost& host,
                                                         const std::function<std::string()>& saveAndReopen) {
    struct Pass {
        const char* name;
        std::array<double, 3> rgb;
        const char* line;
        bool onlyTheColour;  // every other line of the project is kept
    };
    const Pass kPasses[] = {{"a project from tolbrane-render, blue", {0.0, 0.0, 1.0}, "BackgroundColor 0 0 1", false},
                            {"the project the window saved, red", {1.0, 0.0, 0.0}, "BackgroundColor 1 0 0", false},
                            {"saved again, green", {0.0, 1.0, 0.0}, "BackgroundColor 0 1 0", true}};
    for (const Pass& pass : kPasses) {
        SCOPED_TRACE(pass.name);
        std::string opened;
        ASSERT_TRUE(SaveInstanceProjectText(host, opened));
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            ChooseBackground(pass.rgb);
            frame.PostNotify(0, 0, qvEvent::kOther);  // OK
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        PressEffectUpdateButtons(host);  // as tolbrane-setup does after OK
        const std::string saved = saveAndReopen();
        ASSERT_EQ(BackgroundLine(saved), pass.line);
        EXPECT_EQ(saved.find("Kept Style"), std::string::npos) << "no library style joined the project";
        const std::string camera = BlockOf(opened, "name \"dflt_cam\"");
        ASSERT_NE(LineOf(camera, "   aspect "), "");
        EXPECT_EQ(LineOf(BlockOf(saved, "name \"dflt_cam\""), "   aspect "), LineOf(camera, "   aspect "))
            << "the main camera keeps the render's aspect";
        ASSERT_NE(LineOf(opened, " UseBackgroundMedia "), "");
        EXPECT_EQ(LineOf(saved, " UseBackgroundMedia "), LineOf(opened, " UseBackgroundMedia "))
            << "the background image switch is kept";
        if (!pass.onlyTheColour) continue;
        const std::vector<std::string> changed = ChangedLines(opened, saved);
        EXPECT_EQ(changed.size(), 2u);
        for (const std::string& line : changed) EXPECT_NE(line.find(pass.line), std::string::npos) << line;
    }
}

// The scene's lines of a project the host keeps, each named by the blocks it stands in (the
// block's kind and the name it gives), without the window's own records: its layout and its
// panels' states, the views' and editors' cameras, the drawing window's records and the
// Material Editor's working material, which the window makes as it opens. A pose record's
// start and tweak translate count as their sum, where they place the object: the window's run
// takes each pose at the current frame as its objects stand, its tweak going into its start.
std::multiset<std::string> SceneLines(const std::string& project) {
    struct Block {
        std::string name;
        double placed[3] = {0.0, 0.0, 0.0};
        bool moves = false;
    };
    std::multiset<std::string> lines;
    std::vector<Block> blocks;
    std::string skipUntil;
    const auto pathOf = [&blocks] {
        std::string path;
        for (const Block& block : blocks) path += block.name + " > ";
        return path;
    };
    for (size_t at = 0; at < project.size();) {
        const size_t end = std::min(project.find('\n', at), project.size());
        const std::string line = project.substr(at, end - at);
        at = end + 1;
        if (!skipUntil.empty()) {
            if (line == skipUntil) skipUntil.clear();
            continue;
        }
        const size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        const std::string trimmed = line.substr(first);
        if (trimmed == "begin DravFrameManager" || trimmed == "begin DravCameraView") {
            skipUntil = line.substr(0, first) + "end " + trimmed.substr(6);
            continue;
        }
        if (trimmed.rfind("begin ", 0) == 0) {
            blocks.push_back({trimmed.substr(6)});
            continue;
        }
        if (trimmed.rfind("end ", 0) == 0) {
            if (blocks.empty()) continue;
            const Block block = blocks.back();
            if (block.moves) {
                char sum[96];
                std::snprintf(sum, sizeof sum, "placedTranslate %g %g %g", block.placed[0], block.placed[1], block.placed[2]);
                lines.insert(pathOf() + sum);
            }
            blocks.pop_back();
            continue;
        }
        if (trimmed.rfind("name ", 0) == 0 && !blocks.empty()) {
            blocks.back().name += " " + trimmed.substr(5);
            continue;
        }
        const std::string path = pathOf();
        // The views' and editors' own cameras ("|CamFront", "|VectorCanvasCam"...).
        if (path.find("CameraX \"|") != std::string::npos || path.find("\"profile_cam\"") != std::string::npos ||
            path.find("\"lighting_cam\"") != std::string::npos || path.find("MaterialX \"New Material.1\"") != std::string::npos)
            continue;
        if (!blocks.empty() && (trimmed.rfind("startTranslate ", 0) == 0 || trimmed.rfind("tweakTranslate ", 0) == 0)) {
            double xyz[3] = {0.0, 0.0, 0.0};
            if (std::sscanf(trimmed.c_str() + 15, "%lf %lf %lf", &xyz[0], &xyz[1], &xyz[2]) == 3) {
                for (int i = 0; i < 3; ++i) blocks.back().placed[i] += xyz[i];
                blocks.back().moves = true;
                continue;
            }
        }
        lines.insert(path + trimmed);
    }
    return lines;
}

// The lines one multiset holds more often than the other.
std::vector<std::string> LinesNotIn(const std::multiset<std::string>& a, const std::multiset<std::string>& b) {
    std::vector<std::string> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

DravSceneViewTopMenu* MainCameraStrip();

struct HostEdit {
    const char* name;
    std::function<void()> edit;
    std::function<bool(const std::string&)> changes;  // whether a scene line is one the edit may change
};

// What the host keeps, as the instance reads it: the window's run takes the pose at the current
// frame as its objects stand (its tweak goes into its start) and a read moves a text's start
// back into its tweak, the same place written two ways; a read and a save give the one way.
std::string HostProjectAsRead(StandInHost& host) {
    std::string once, twice;
    EXPECT_TRUE(SaveInstanceProjectText(host, once));
    EXPECT_TRUE(SaveInstanceProjectText(host, twice));
    return twice;
}

// One edit in the Set-Up Window and OK through the host, as the host's Options command runs it,
// then the effect's update buttons, as tolbrane-setup presses them, on a project made by
// tolbrane-render: the scene the host keeps differs from the one it kept before only in the
// edit's lines. The window's opening and layout change no scene value (the issue saw one swatch
// applied rewrite the main camera's aspect and the background image switch); the window's own
// records may come and go, and so may the Material Editor's working material, which the window
// makes as it opens.
TEST_F(WindowKeptWork, OkThroughTheHostChangesNoSceneValueButTheEdit) {
    // The keys are copied: a list given in braces lives only as long as the call that takes it.
    const auto in = [](const char* block, std::initializer_list<const char*> given) {
        return [block, keys = std::vector<const char*>(given)](const std::string& line) {
            if (line.find(block) == std::string::npos) return false;
            const std::string own = line.substr(line.rfind(" > ") + 3);
            for (const char* key : keys)
                if (own.rfind(std::string(key) + " ", 0) == 0) return true;
            return false;
        };
    };
    const HostEdit kEdits[] = {
        {"a background colour", [] { ChooseBackground({0.0, 0.5, 1.0}); },
         [](const std::string& line) { return line.find("BackgroundColor ") != std::string::npos; }},
        {"the Main Camera's lens menu > Portrait (85mm)",
         [] {
             DravSceneViewTopMenu* strip = MainCameraStrip();
             ASSERT_NE(strip, nullptr);
             EXPECT_TRUE(setupinput::ClickMenuAndChoose(*strip->LensMenu(), 10507));
         },
         in("CameraX \"dflt_cam\"", {"lens-type", "lens", "aperture", "projection"})},
        {"the Light Editor's Shadow Casting",
         [] {
             DravFrameManager& frames = *GetApp()->GetFrameManager();
             frames.ShowPanel(9);  // Light Editor
             PumpAll();
             auto* panel = dynamic_cast<DravLightPanel*>(frames.GetPanel(9));
             ASSERT_NE(panel, nullptr);
             for (qvWindow* child : panel->Children())
                 if (auto* box = dynamic_cast<qvCheckbox*>(child); box != nullptr && box->GetId() == DravLightPanel::kShadowsId)
                     setupinput::ClickMiddleOf(*box);
             PumpAll();
         },
         in("LightX", {"shadow"})}};
    // A first OK without an edit: it evaluates the main camera of the project tolbrane-render
    // made, whose translate was written from its view's values before they were rounded, and
    // takes the translate its view gives, a last digit away.
    QueueSetupWindowScript([](DravFrameWindow& frame) { frame.PostNotify(0, 0, qvEvent::kOther); });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    PressEffectUpdateButtons(host);
    for (const HostEdit& edit : kEdits) {
        SCOPED_TRACE(edit.name);
        const std::string before = HostProjectAsRead(host);
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            edit.edit();
            frame.PostNotify(0, 0, qvEvent::kOther);  // OK
        });
        DefaultHeadlessUIServices().RunClockOn();
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        PressEffectUpdateButtons(host);
        const std::string after = HostProjectAsRead(host);
        const std::multiset<std::string> old = SceneLines(before), now = SceneLines(after);
        const std::vector<std::string> gone = LinesNotIn(old, now), came = LinesNotIn(now, old);
        EXPECT_FALSE(came.empty()) << "the edit reached the host's data";
        for (const std::string& line : gone) EXPECT_TRUE(edit.changes(line)) << "gone: " << line;
        for (const std::string& line : came) EXPECT_TRUE(edit.changes(line)) << "came: " << line;
    }
}

// The project as tolbrane-render made it, opened in the window and OK pressed without an edit
// (with the effect's update buttons, as tolbrane-setup presses them), then reopened and OK
// pressed again: the main camera is saved with the same bytes each time. Its translate was
// written from its view's values before they were rounded, and the window, placing the camera
// from the values as read, saved it a last digit away.
TEST_F(WindowKeptWork, OkWithoutAnEditKeepsTheMainCamerasBytes) {
    std::string made;
    ASSERT_TRUE(SaveInstanceProjectText(host, made));
    const std::string camera = BlockOf(made, "name \"dflt_cam\"");
    ASSERT_NE(camera, "");
    for (const char* pass : {"first OK", "OK after the reopening"}) {
        SCOPED_TRACE(pass);
        QueueSetupWindowScript([](DravFrameWindow& frame) { frame.PostNotify(0, 0, qvEvent::kOther); });
        DefaultHeadlessUIServices().RunClockOn();
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        PressEffectUpdateButtons(host);
        const std::string saved = SaveAndReopen();
        EXPECT_EQ(BlockOf(saved, "name \"dflt_cam\""), camera);
    }
}

TEST_F(WindowKeptWork, OkAfterABackgroundColourRewritesOnlyTheColour) {
    ExpectOkAfterABackgroundColourRewritesOnlyTheColour(host, [this] { return SaveAndReopen(); });
}

TEST_F(WindowKeptWorkBesideALibrary, OkAfterABackgroundColourRewritesOnlyTheColour) {
    ExpectOkAfterABackgroundColourRewritesOnlyTheColour(host, [this] { return SaveAndReopen(); });
}

// The library's style applied to a letter as the swatch's own (Alt): OK saves it with the
// letter, and the reopened project's letter wears it.
TEST_F(WindowKeptWorkBesideALibrary, AnAppliedLibraryStyleIsSavedWithTheLetter) {
    std::string letterName;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectStyle* kept = GetApp()->GetObjectStyleManager()->FindStyle("Kept Style");
        ObjectX* letter = FirstStyledObject();
        if (kept != nullptr && kept->GetStyledObject() != nullptr && letter != nullptr) {
            letterName = letter->GetName();
            Scene().ClearSelection(true);
            Scene().AddToSelection(letter, true, false, false);
            GetApp()->GetObjectManager()->SelectionChanged(false);
            EXPECT_TRUE(GetApp()->GetObjectManager()->ApplyObjectStyle(kept->GetStyledObject(), true));
            EXPECT_STREQ(letter->Style()->GetName(), "Kept Style");
        }
        frame.PostNotify(0, 0, qvEvent::kOther);  // OK
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_FALSE(letterName.empty()) << "the bin holds the library's style";
    const std::string saved = SaveAndReopen();
    EXPECT_NE(saved.find("name \"Kept Style\""), std::string::npos) << "the project holds the applied style";
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* letter = Scene().FindObject<ObjectX>(letterName.c_str());
        ASSERT_NE(letter, nullptr);
        ASSERT_NE(letter->Style(), nullptr);
        EXPECT_STREQ(letter->Style()->GetName(), "Kept Style");
        frame.PostNotify(1, 0, qvEvent::kOther);  // Cancel
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// File > Save (Ctrl+S) to a project file, with the library's style in its bin: the file holds
// the style only where a letter wears it (applied as the swatch's own), and the project opened
// again with Ctrl+O puts it back on that letter.
TEST_F(WindowKeptWorkBesideALibrary, CtrlSSavesALibraryStyleOnlyWhereALetterWearsIt) {
    struct Case {
        const char* name;
        bool apply;
    };
    const tolbtest::TempDir folder;
    for (const Case& c : {Case{"the style unused", false}, Case{"the style on a letter", true}}) {
        SCOPED_TRACE(c.name);
        const std::string project = (folder.Path() / (std::string(c.apply ? "worn" : "unused") + ".qvp")).string();
        std::string letterName, reopenedStyle;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            ObjectX* letter = FirstStyledObject();
            ASSERT_NE(letter, nullptr);
            letterName = letter->GetName();
            DravObjectStyle* kept = GetApp()->GetObjectStyleManager()->FindStyle("Kept Style");
            ASSERT_TRUE(kept != nullptr && kept->GetStyledObject() != nullptr) << "the bin holds the library's style";
            if (c.apply) {
                Scene().ClearSelection(true);
                Scene().AddToSelection(letter, true, false, false);
                GetApp()->GetObjectManager()->SelectionChanged(false);
                ASSERT_TRUE(GetApp()->GetObjectManager()->ApplyObjectStyle(kept->GetStyledObject(), true));
            }
            const auto typeCtrl = [&frame](int letterKey, const std::string& path) {
                QueueDialogScript([path](HWND dialog) {
                    SetDlgItemTextA(dialog, kFileNameFieldId, path.c_str());
                    ClickDialogButton(dialog, IDOK);
                });
                SetFocus(frame.GetNativeHandle());
                PumpAll();
                SimulateKey(VK_CONTROL, true);
                SimulateKeyStroke(letterKey);
                PumpAll();
                SimulateKey(VK_CONTROL, false);
                PumpAll();
                ClearDialogScripts();
            };
            typeCtrl('S', project);
            ASSERT_TRUE(std::filesystem::exists(project)) << "Ctrl+S wrote the file";
            typeCtrl('O', project);
            EXPECT_EQ(GetApp()->ProjectPath(), project) << "Ctrl+O opened the saved project";
            if (auto* reopened = Scene().FindObject<ObjectX>(letterName.c_str());
                reopened != nullptr && reopened->Style() != nullptr)
                reopenedStyle = reopened->Style()->GetName();
            frame.PostNotify(1, 0, qvEvent::kOther);  // Cancel
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        const std::string saved = tolbtest::ReadWholeFile(project);
        ASSERT_FALSE(saved.empty());
        EXPECT_EQ(saved.find("name \"Kept Style\"") != std::string::npos, c.apply)
            << "the file holds the library's style only where a letter wears it";
        EXPECT_EQ(reopenedStyle == "Kept Style", c.apply) << "the reopened letter wears " << reopenedStyle;
    }
}

// ---- Letters in flight -------------------------------------------------------------------------

// The letters of texts that no longer hang under their text, with the frame: a letter stands
// under its text, directly or through the groups made of its letters.
std::string StrayLettersAt(double frame) {
    std::string stray;
    SceneX& scene = Scene();
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        Object* letter = scene.GetObject(i);
        if (letter == nullptr || !IsTextCharObject(letter)) continue;
        const DAGNode* up = letter->GetParent();
        while (up != nullptr && !IsTextObjectMember(up)) up = up->GetParent();
        if (up != nullptr) continue;
        stray += " " + std::string(letter->GetName()) + " under " +
                 (letter->GetParent() != nullptr ? letter->GetParent()->GetName() : "nothing") + " at frame " +
                 std::to_string(int(frame)) + ";";
    }
    return stray;
}

// The timeline stepped with Ctrl+Right through the letters' first pose, their flight and the
// pose they land in, then the letters' row dragged, Edit > Undo and Edit > Redo: at every step
// each letter hangs under its text (the track's evaluation hung every object of the track under
// the track's node first, and a segment that does not place its objects again, as the restored
// track's at Redo, left the letters there; OK then saved them there). OK saves them under the
// text, and the reopened project keeps them there.
TEST_F(FlyInKeptWork, LettersStayUnderTheirTextAsTheTimelineSteps) {
    std::string stray;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        GetApp()->GetFrameManager()->ShowPanel(2);
        PumpAll();
        SimulateKey(VK_CONTROL, true);
        for (int32_t step = 1; step <= 70; ++step) {
            SimulateKeyStroke(VK_RIGHT);
            PumpAll();
            stray += StrayLettersAt(Tracks().GetCurrentFrame());
        }
        SimulateKey(VK_CONTROL, false);
        PumpAll();
        EXPECT_GE(Tracks().GetCurrentFrame(), 60.0) << "the steps reached the landed pose";
        // The letters' row dragged as a person drags it (a segment made longer), then Edit >
        // Undo and Edit > Redo: the timeline shows the frame again from the restored track.
        auto* timeline = dynamic_cast<DravAnimTimelinePanel*>(GetApp()->GetFrameManager()->GetPanel(2));
        DravMultiTrackControl* rows = timeline != nullptr ? timeline->GetMultiTrackControl() : nullptr;
        if (rows == nullptr || rows->RowCount() == 0) {
            ADD_FAILURE() << "no timeline rows";
            frame.PostNotify(1, 0, qvEvent::kOther);
            return;
        }
        DravTrackControl& row = *rows->GetRow(0);
        qvRect local;
        row.GetLocalBounds(local);
        const int w = local.GetWidth(), h = local.GetHeight();
        const int32_t stepsBefore = UndoSteps();
        setupinput::DragBetween(setupinput::ScreenPoint(row, w / 2, h / 2),
                                setupinput::ScreenPoint(row, std::min(w / 2 + w / 5, w - 2), std::min(h / 2 + h / 6, h - 2)));
        PumpAll();
        stray += StrayLettersAt(Tracks().GetCurrentFrame());
        EXPECT_GT(UndoSteps(), stepsBefore) << "the drag changed the track";
        EditUndo(frame);
        stray += StrayLettersAt(Tracks().GetCurrentFrame());
        frame.PostNotify(2000, 2002, qvEvent::kOther);  // Edit > Redo
        PumpAll();
        stray += StrayLettersAt(Tracks().GetCurrentFrame());
        frame.PostNotify(0, 0, qvEvent::kOther);  // OK
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(stray, "");
    const std::string saved = SaveAndReopen();
    for (const char* letter : {"TextBlock.1 T", "TextBlock.1 o", "TextBlock.1 l"}) {
        const std::string block = BlockOf(saved, std::string("name \"") + letter + "\"");
        EXPECT_EQ(LineOf(block, "   parent "), "   parent \"TextBlock.1\"") << letter;
    }
    // The drag froze the stand-in's clock; the next window's script starts on a timer.
    DefaultHeadlessUIServices().RunClockOn();
    std::string strayReopened = "not opened";
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        strayReopened = StrayLettersAt(Tracks().GetCurrentFrame());
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(strayReopened, "");
}

// ---- A lens typed under "Other..." ---------------------------------------------------------------

DravSceneViewTopMenu* MainCameraStrip() {
    auto* panel = dynamic_cast<Drav3DPanel*>(GetApp()->GetFrameManager()->GetPanel(1));
    for (int32_t i = 0; panel != nullptr && i < 4; ++i)
        if (DravSceneView* view = panel->View(i);
            view != nullptr && view->GetTopMenu() != nullptr && view->GetTopMenu()->IsMainCamera())
            return view->GetTopMenu();
    return nullptr;
}

// The Main Camera's lens menu > "Other...", 28 typed and OK: what OK saves reads back whole.
// The camera stays a 28 mm perspective camera in the reopened window, and saving that again
// gives the same text.
TEST_F(KeptWork, ALensTypedUnderOtherIsSavedAsTheReaderTakesIt) {
    bool opened = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravSceneViewTopMenu* strip = MainCameraStrip();
        ASSERT_NE(strip, nullptr);
        QueueLensDialogScript([&](DravLensDialog& dialog) {
            opened = true;
            dialog.Field().SetText("28");
            dialog.PostNotify(DravLensDialog::kOkId, 0, qvEvent::kCommand);
        });
        strip->PostNotify(2, DravSceneViewTopMenu::kLensOther, qvEvent::kOther);
        frame.PostNotify(0, 0, qvEvent::kOther);  // OK
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_TRUE(opened) << "the lens dialog opened";
    PressEffectUpdateButtons(host);
    const std::string saved = SaveAndReopen();
    EXPECT_EQ(saved.find("lens-type #"), std::string::npos) << "no lens is written as a comment";
    EXPECT_NE(saved.find("lens-type \"#28\""), std::string::npos);
    double lens = 0.0;
    bool perspective = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const Camera* camera = Scene().GetCamera<Camera>(0);
        ASSERT_NE(camera, nullptr);
        lens = camera->GetLens();
        perspective = camera->GetProjection() == CameraProjection::Perspective;
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(perspective) << "the reopened camera keeps its projection";
    EXPECT_NEAR(lens, 28.0, 1e-9);
    std::string again;
    ASSERT_TRUE(SaveInstanceProjectText(host, again));
    EXPECT_NE(again.find("lens-type \"#28\""), std::string::npos) << "the reopened project saves the lens again";
    ASSERT_EQ(host.RenderFrame(0), kHostErrNone);
    EXPECT_GT(OutputCoverage(host), 0.0) << "the reopened project renders";
}

struct LensKey {
    const char* name;
    int key;     // the key that ends the dialog
    bool taken;  // whether the typed lens is taken
};

// The Focal Length dialog ends with Return (OK) and Escape (Cancel) typed in its field; a dialog
// a key leaves open is cancelled when its script ends, so Return shows whether the key took it.
TEST_F(KeptWork, TheFocalLengthDialogAnswersReturnAndEscape) {
    const LensKey kKeys[] = {{"Escape", VK_ESCAPE, false}, {"Return", VK_RETURN, true}};
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravSceneViewTopMenu* strip = MainCameraStrip();
        ASSERT_NE(strip, nullptr);
        for (const LensKey& road : kKeys) {
            SCOPED_TRACE(road.name);
            QueueLensDialogScript([&](DravLensDialog& dialog) {
                dialog.Field().SetText("28");
                dialog.Field().SetKeyboardFocus(true);
                PumpAll();
                SimulateKeyStroke(road.key);
                PumpAll();
            });
            strip->PostNotify(2, DravSceneViewTopMenu::kLensOther, qvEvent::kOther);
            const Camera* camera = Scene().GetCamera<Camera>(0);
            ASSERT_NE(camera, nullptr);
            if (road.taken) EXPECT_NEAR(camera->GetLens(), 28.0, 1e-9);
            if (!road.taken) EXPECT_NE(camera->GetLens(), 28.0);
        }
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// ---- A camera track -----------------------------------------------------------------------------

// The main camera's world matrix, row by row.
std::vector<double> MainCameraPlace() {
    std::vector<double> place;
    Camera* camera = Scene().GetCamera<Camera>(0);
    if (camera == nullptr) return place;
    const Matrix4& world = camera->GetWorldMatrix();
    for (const auto& row : world.m)
        for (const double value : row) place.push_back(value);
    return place;
}

::testing::AssertionResult SamePlace(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size() || a.empty()) return ::testing::AssertionFailure() << "no camera";
    for (size_t i = 0; i < a.size(); ++i)
        // The camera is saved in six decimals.
        if (std::abs(a[i] - b[i]) > 1e-4)
            return ::testing::AssertionFailure() << "element " << i << ": " << a[i] << " became " << b[i];
    return ::testing::AssertionSuccess();
}

// Track Commands > Add Camera Track keeps the main camera where the person framed it: its first
// pose holds the camera as it stands, Edit > Undo takes the track back and leaves the camera,
// and OK saves a camera track that the reopened project plays with the camera in place.
TEST_F(KeptWork, AddingACameraTrackKeepsTheCamerasFraming) {
    std::vector<double> framed;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* timeline = setupinput::ShowTimelinePanel();
        ASSERT_NE(timeline, nullptr);
        framed = MainCameraPlace();
        const int32_t before = UndoSteps();
        timeline->PostNotify(DravAnimTimelinePanel::kTrackCommandsId, DravAnimTimelinePanel::kAddCameraTrack,
                             qvEvent::kOther);
        PumpAll();
        ASSERT_NE(Tracks().GetCameraTrack(), nullptr);
        EXPECT_EQ(UndoSteps(), before + 1);
        EXPECT_TRUE(SamePlace(framed, MainCameraPlace())) << "the new track's first pose holds the camera";
        EditUndo(frame);
        EXPECT_EQ(Tracks().GetCameraTrack(), nullptr) << "Edit > Undo takes the track back";
        EXPECT_TRUE(SamePlace(framed, MainCameraPlace()));
        timeline->PostNotify(DravAnimTimelinePanel::kTrackCommandsId, DravAnimTimelinePanel::kAddCameraTrack,
                             qvEvent::kOther);
        PumpAll();
        EXPECT_TRUE(SamePlace(framed, MainCameraPlace()));
        frame.PostNotify(0, 0, qvEvent::kOther);  // OK
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    PressEffectUpdateButtons(host);
    SaveAndReopen();
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        EXPECT_NE(Tracks().GetCameraTrack(), nullptr);
        EXPECT_TRUE(SamePlace(framed, MainCameraPlace())) << "the reopened project plays the camera in place";
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

struct CameraCommand {
    const char* name;
    bool lens;         // the strip's lens menu, else its view menu
    UINT command;
};

// The Main Camera's lens and view commands chosen from its view's strip on a project with a
// camera track, then OK (with the effect's update buttons, as tolbrane-setup presses them): the
// project reopened in a new window saves the camera as it was saved, and the fresh window's lens
// menu names the lens the open one named. A view command stores the camera into the track's
// pose, whose lines keep six significant digits: the reopened camera stood where that pose put
// it, a last digit away, and moved again at each OK.
TEST_F(KeptWork, TheMainCamerasLensAndViewReopenAsSaved) {
    const CameraCommand kCommands[] = {{"View > Left", false, 10519},
                                       {"View > High Left", false, 10515},
                                       {"Lens > Portrait (85mm)", true, 10507},
                                       {"Lens > Wildlife (1000mm)", true, 10509},
                                       {"View > Fit All", false, 10522}};
    bool trackAdded = false;
    for (const CameraCommand& command : kCommands) {
        SCOPED_TRACE(command.name);
        std::string shownLens;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            if (!trackAdded) {
                auto* timeline = setupinput::ShowTimelinePanel();
                ASSERT_NE(timeline, nullptr);
                EXPECT_TRUE(setupinput::ClickMenuAndChoose(*timeline->TrackCommandsMenu(), DravAnimTimelinePanel::kAddCameraTrack));
                trackAdded = Tracks().GetCameraTrack() != nullptr;
                ASSERT_TRUE(trackAdded);
            }
            DravSceneViewTopMenu* strip = MainCameraStrip();
            ASSERT_NE(strip, nullptr);
            EXPECT_TRUE(setupinput::ClickMenuAndChoose(command.lens ? *strip->LensMenu() : *strip->ViewMenu(), command.command));
            shownLens = strip->LensMenu()->LabelText();
            frame.PostNotify(0, 0, qvEvent::kOther);  // OK
        });
        DefaultHeadlessUIServices().RunClockOn();
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        PressEffectUpdateButtons(host);
        const std::string saved = SaveAndReopen();
        std::string freshLens;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            DravSceneViewTopMenu* strip = MainCameraStrip();
            ASSERT_NE(strip, nullptr);
            freshLens = strip->LensMenu()->LabelText();
            frame.PostNotify(0, 0, qvEvent::kOther);  // OK
        });
        DefaultHeadlessUIServices().RunClockOn();
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        PressEffectUpdateButtons(host);
        std::string again;
        ASSERT_TRUE(SaveInstanceProjectText(host, again));
        const std::string camera = BlockOf(saved, "name \"dflt_cam\"");
        ASSERT_NE(camera, "");
        EXPECT_EQ(BlockOf(again, "name \"dflt_cam\""), camera) << "the reopened project saves the camera again";
        const std::string currentView = "Name \"##DravCurrentCameraView##\"";
        EXPECT_EQ(BlockOf(again, currentView), BlockOf(saved, currentView)) << "and the view the camera manager keeps of it";
        EXPECT_EQ(freshLens, shownLens) << "a fresh window names the lens";
    }
}

// ---- Edits and their undo steps -------------------------------------------------------------------

// A value typed into Object Controls' Depth field and taken with Return is one undo step, taken
// while the old depth stood: Edit > Undo gives it back. A field left as it was takes none.
TEST_F(KeptWork, ATypedDepthIsOneUndoStep) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(4);
        PumpAll();
        auto* panel = dynamic_cast<DravObjectPanel*>(frames.GetPanel(4));
        ASSERT_NE(panel, nullptr);
        ObjectX* letter = nullptr;
        for (int32_t i = 0; i < Scene().ObjectCount() && letter == nullptr; ++i)
            if (auto* object = dynamic_cast<ObjectX*>(Scene().GetObject(i)); object != nullptr && object->Style() != nullptr)
                letter = object;
        ASSERT_NE(letter, nullptr);
        Scene().ClearSelection(true);
        Scene().AddToSelection(letter, true, false, false);
        panel->Refresh(0);
        PumpAll();
        auto* depth = dynamic_cast<qvSlider*>(panel->FindControl(54));
        ASSERT_NE(depth, nullptr);
        const double old = letter->Style()->depth;
        ASSERT_NE(old, 40.0);
        const int32_t before = UndoSteps();
        // Return in the field as it is: nothing changes, no step.
        setupinput::ClickMiddleOf(*depth->GetField(1));
        SimulateKeyStroke(VK_RETURN);
        PumpAll();
        EXPECT_EQ(UndoSteps(), before) << "an unchanged field takes no undo step";
        setupinput::ClickMiddleOf(*depth->GetField(1));
        SimulateKeyStroke('4');
        SimulateKeyStroke('0');
        SimulateKeyStroke(VK_RETURN);
        PumpAll();
        EXPECT_EQ(letter->Style()->depth, 40.0) << "the typed depth is taken";
        EXPECT_EQ(UndoSteps(), before + 1);
        EditUndo(frame);
        ObjectX* after = dynamic_cast<ObjectX*>(Scene().FindObject(letter->GetName()));
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->Style()->depth, old) << "Edit > Undo gives the old depth back";
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

struct LightBox {
    const char* name;
    int32_t id;
};

// "Turn On This Light" and "Shadow Casting" clicked in the Lights panel: one undo step each, taken
// before the change, so Edit > Undo turns the switch back.
TEST_F(KeptWork, TheLightSwitchesAreOneUndoStepEach) {
    const LightBox kBoxes[] = {{"Turn On This Light", DravLightPanel::kOnId},
                               {"Shadow Casting", DravLightPanel::kShadowsId}};
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(9);
        PumpAll();
        auto* panel = dynamic_cast<DravLightPanel*>(frames.GetPanel(9));
        ASSERT_NE(panel, nullptr);
        for (const LightBox& box : kBoxes) {
            SCOPED_TRACE(box.name);
            LightX* light = panel->CurrentLight();
            ASSERT_NE(light, nullptr);
            const std::string name = light->GetName();
            const auto state = [&] {
                auto* live = dynamic_cast<LightX*>(Scene().FindMember(name.c_str()));
                if (live == nullptr) return -1;
                return box.id == DravLightPanel::kOnId ? int(live->HasFlags(DAGNode::kFlagVisible))
                                                       : int(live->CastsShadow());
            };
            qvCheckbox* check = nullptr;
            for (qvWindow* child : panel->Children())
                if (auto* each = dynamic_cast<qvCheckbox*>(child); each != nullptr && each->GetId() == box.id) check = each;
            ASSERT_NE(check, nullptr);
            const int was = state();
            const int32_t before = UndoSteps();
            qvRect local;
            check->GetLocalBounds(local);
            qvEvent click;
            click.position = qvPoint(local.GetWidth() / 2, local.GetHeight() / 2);
            check->OnMouseDown(click);
            check->OnMouseUp(click);
            PumpAll();
            EXPECT_NE(state(), was) << "the click changed the light";
            EXPECT_EQ(UndoSteps(), before + 1);
            EditUndo(frame);
            EXPECT_EQ(state(), was) << "Edit > Undo turns it back";
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

}  // namespace

// ---- A material made in the Material Editor ----------------------------------------------------

// A material made with the editor's "New Material" and left in the editor, used by no object,
// is saved by OK and is there again in a window opened on the saved project, and after its OK.
TEST_F(KeptWork, AMaterialMadeInTheEditorIsThereAfterTheReopening) {
    struct Case {
        const char* name;
        bool coloured;  // the person gave it a colour
    };
    const Case kCases[] = {{"as made", false}, {"coloured", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string made;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            GetApp()->GetFrameManager()->ShowPanel(6);
            auto* editor = dynamic_cast<DravMaterialPanel*>(GetApp()->GetFrameManager()->GetPanel(6));
            ASSERT_NE(editor, nullptr);
            editor->PostNotify(DravMaterialPanel::kMenuId, 1, qvEvent::kOther);  // "New Material"
            setupinput::PumpAll();
            ASSERT_NE(editor->CurrentStyle(), nullptr);
            made = editor->CurrentStyle()->GetName();
            if (c.coloured) {
                auto* colour = dynamic_cast<DravMaterialChannelColor*>(editor->Pane(0));
                ASSERT_NE(colour, nullptr);
                colour->SetBaseColor(0.2, 0.7, 0.3);
                editor->PostNotify(DravMaterialPanel::kFirstPaneId, DravMaterialChannel::kNotifyValue, qvEvent::kOther);
            }
            frame.PostNotify(0, 0, qvEvent::kOther);  // OK
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        PressEffectUpdateButtons(host);
        ASSERT_FALSE(made.empty());
        const std::string quoted = "name \"" + made + "\"";
        EXPECT_NE(SaveAndReopen().find(quoted), std::string::npos) << "OK saved " << made;
        bool inScene = false;
        std::string shown;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            inScene = Scene().FindMaterial<MaterialX>(made.c_str()) != nullptr;
            auto* editor = dynamic_cast<DravMaterialPanel*>(GetApp()->GetFrameManager()->GetPanel(6));
            if (editor != nullptr && editor->CurrentStyle() != nullptr) shown = editor->CurrentStyle()->GetName();
            frame.PostNotify(0, 0, qvEvent::kOther);  // OK
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        PressEffectUpdateButtons(host);
        EXPECT_TRUE(inScene) << "a new window on the saved project holds " << made;
        EXPECT_EQ(shown, made) << "the editor shows it again";
        EXPECT_NE(SaveAndReopen().find(quoted), std::string::npos) << "its OK saved " << made << " again";
    }
}
