// The object drawing panel: its cameras in the scene through the Set-Up Window, and its saved
// state read back with the remembered sub-tools bounded.
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"
#include "UIStateFiles.h"

#include "ui/controls/DravToolShelf.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravObjectEditorPanel.h"
#include "managers/DravFrameManager.h"
#include "scene/CameraX.h"
#include "scene/NodeTransform.h"
#include "render/ViewRenderState.h"
#include "ui/views/DravSceneViewVector.h"
#include "toolkit/controls/qvBackgroundChooser.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPicture.h"
#include "render/ImageBuffer.h"
#include "foundation/FloatColor.h"

#include "support/SceneTextStream.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Wraps field lines in the begin and end lines of one record. The end line is appended directly,
// so each line passed in must bring its own newline; an empty string gives a record without
// fields.
std::string StateText(const std::string& lines) {
    return "begin DravObjectEditorPanelUIState\n" + lines + "end DravObjectEditorPanelUIState\n";
}

// Each case is read into a new record and compared with the whole expected list, length included,
// so a slot that is wrongly added or dropped shows as well as a wrong id.
TEST(ObjectEditorPanelState, RememberedSubToolsAreReadWithinTheShelf) {
    // The names come from the ids 45 and 52 instead of being spelled out, so the text that is read
    // follows the program's own tool names, whatever they are.
    const std::string pen = ToolNameFromId(45);
    const std::string corner = ToolNameFromId(52);
    struct Case {
        const char* name;
        std::string lines;
        std::vector<int32_t> expected;
    };
    // Slots that no line names read as -1: lines for slots 0 and 2 give 45, -1, 52. In the second
    // case slot 3 comes first and makes the list four long; slot 1 is then filled in without
    // cutting it. A refused slot must not lengthen the list, so after 2147483647 only slot 0
    // remains, and after -4 the list stays empty.
    const Case kCases[] = {
        {"in order", "LastSubTool 0 \"" + pen + "\"\nLastSubTool 2 \"" + corner + "\"\n", {45, -1, 52}},
        {"a line out of order keeps the later slots", "LastSubTool 3 \"" + corner + "\"\nLastSubTool 1 \"" + pen + "\"\n",
         {-1, 45, -1, 52}},
        {"a huge slot is refused", "LastSubTool 2147483647 \"" + pen + "\"\nLastSubTool 0 \"" + corner + "\"\n", {52}},
        {"a negative slot is refused", "LastSubTool -4 \"" + pen + "\"\n", {}},
        {"an unknown name reads as Tumble", "LastSubTool 0 \"Nothing\"\n", {4}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new record for each case, since slots read by the case before would otherwise still be
        // in the list.
        DravObjectEditorPanelUIState state;
        tolbtest::ReadText(state, StateText(c.lines));
        EXPECT_EQ(state.lastSubTool, c.expected);
        // The accepted state is written, read into another record and written again. Both texts
        // must match, so the first write already has the form that the reader and writer keep.
        const std::string written = tolbtest::WriteText(state);
        DravObjectEditorPanelUIState again;
        tolbtest::ReadText(again, written);
        EXPECT_EQ(tolbtest::WriteText(again), written);
    }
}

TEST(ObjectEditorPanelState, AWrittenRecordReadsBackWithoutAFailure) {
    DravObjectEditorPanelUIState state;
    state.lastSubTool = {45};
    const std::string written = tolbtest::WriteText(state);
    DravObjectEditorPanelUIState again;
    // Comparing texts alone can miss a refused line whose field holds its default anyway, so the
    // reader's own failure count is checked here.
    const tolbtest::ReadOutcome outcome = tolbtest::ReadText(again, written);
    EXPECT_EQ(outcome.failures, 0) << written;
    EXPECT_TRUE(outcome.closed);
}

TEST(ObjectEditorPanelState, SchemeWordsAndInsetsRoundTrip) {
    DravObjectEditorPanelUIState state;
    tolbtest::ReadText(state, StateText("ColorScheme Default\nInsetViewLeft 0.3\nInsetViewBottom 0.8\n"
                                        "BackgroundColor 0.1 0.2 0.3 0.5\n"));
    // The scheme is a word in the text and a number in memory: Default reads as 1. The insets are
    // named in the text and indexed in memory, Left being 0 and Bottom 3.
    EXPECT_EQ(state.colorScheme, 1);
    EXPECT_DOUBLE_EQ(state.insetView[0], 0.3);
    EXPECT_DOUBLE_EQ(state.insetView[3], 0.8);
    const std::string written = tolbtest::WriteText(state);
    EXPECT_NE(written.find("ColorScheme Default\n"), std::string::npos) << written;
    // The newline in the searched text makes the number end there, so a value written as
    // 0.30000001 would not be found.
    EXPECT_NE(written.find("InsetViewLeft 0.3\n"), std::string::npos) << written;
    EXPECT_NE(written.find("BackgroundColor 0.1 0.2 0.3 0.5\n"), std::string::npos) << written;
    // Nothing has been set on this record, so the 2 expected below is the value it starts with.
    DravObjectEditorPanelUIState unknown;
    tolbtest::ReadText(unknown, StateText("ColorScheme Purple\n"));
    EXPECT_EQ(unknown.colorScheme, 2) << "another word leaves the value";
}

TEST_F(SetupWindowSession, ObjectDrawingPanelMakesItsCamerasAndRestoresItsQuality) {
    // The script fills these locals and the checks run after the dialog returns. Each starts at a
    // value its check rejects, so a script that stops early cannot pass.
    bool canvasCamera = false;
    bool edgeCamera = false;
    bool pressedAfterRestore = true;
    std::vector<int32_t> savedSlots;
    double savedInset = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* panel = dynamic_cast<DravObjectEditorPanel*>(GetApp()->GetFrameManager()->GetPanel(14));
        ASSERT_NE(panel, nullptr) << "the frame manager builds panel 14";
        // Both cameras are looked up before anything is restored, so they must exist once the
        // panel does.
        canvasCamera = Scene().FindCamera("|VectorCanvasCam") != nullptr;
        edgeCamera = Scene().FindCamera("|VectorEdgeCam") != nullptr;
        DravObjectEditorPanelUIState record;
        record.viewQuality = 0;
        record.lastSubTool = {-1, 45};
        record.insetView[0] = 0.4;
        panel->RestoreUIState(&record);
        auto* quality = dynamic_cast<qvPictureButton*>(panel->ToolShelf()->FindItem(20));
        ASSERT_NE(quality, nullptr);
        pressedAfterRestore = quality->IsPressed();
        // The record that was restored is also the one saved into, so a field SaveUIState does not
        // write still holds what was put there, here the inset of 0.4.
        panel->SaveUIState(&record);
        savedSlots = record.lastSubTool;
        savedInset = record.insetView[0];
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(canvasCamera);
    EXPECT_TRUE(edgeCamera);
    EXPECT_FALSE(pressedAfterRestore) << "quality 0 releases the shading-mode button";
    // Guards the index below. The saved list may be longer than the two slots restored.
    ASSERT_GE(savedSlots.size(), 2u);
    EXPECT_EQ(savedSlots[1], 45);
    EXPECT_DOUBLE_EQ(savedInset, 0.4) << "without an edge view the record keeps its insets";
}

// The shelf drives the canvas; the canvas shows the letters (not the track nodes); the line
// colours and the background chooser are saved from the shelf and restored into it.
TEST_F(SetupWindowSession, ObjectDrawingShelfDrivesTheCanvasAndItsColoursRoundTrip) {
    int32_t canvasTool = -1;
    std::vector<std::string> shown;
    DravObjectEditorPanelUIState saved;
    int32_t menuScheme = -1;
    double chooserOpacity = -1;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* panel = dynamic_cast<DravObjectEditorPanel*>(GetApp()->GetFrameManager()->GetPanel(14));
        ASSERT_NE(panel, nullptr);
        DravToolShelf& shelf = *panel->ToolShelf();
        shelf.SetTool(14, -1, true);  // Pen Tools
        // No call here sets the canvas's tool, so a 14 read from it must have come through the
        // shelf.
        canvasTool = panel->Canvas()->GetTool();

        panel->Refresh(2);
        const NameRefArray& members = panel->Canvas()->ShownMembers();
        // The names are copied into strings because they are compared after the dialog has
        // returned.
        for (int32_t i = 0; i < members.Count(); ++i) shown.emplace_back(members[i].Name());

        DravObjectEditorPanelUIState record;
        record.colorScheme = 3;
        record.colorSchemeSelectedOpacity = 0.4;
        record.colorSchemeUnselectedOpacity = 0.1;
        record.backgroundColor = {0.2f, 0.4f, 0.6f, 1.0f};
        record.backgroundOpacity = 0.5;
        panel->RestoreUIState(&record);
        auto* colors = dynamic_cast<qvMenuSlider*>(shelf.FindItem(29));
        auto* chooser = dynamic_cast<qvBackgroundChooser*>(shelf.FindItem(25));
        ASSERT_NE(colors, nullptr);
        ASSERT_NE(chooser, nullptr);
        menuScheme = colors->Menu()->GetSelectedValue(nullptr);
        chooserOpacity = chooser->GetOpacity();
        // Saved into a record that was never restored from, so the values checked below come from
        // the panel and not from leftovers.
        panel->SaveUIState(&saved);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(canvasTool, 14) << "the canvas takes the shelf's tool";
    EXPECT_EQ(shown, (std::vector<std::string>{"TextBlock.1 T", "TextBlock.1 o", "TextBlock.1 l"}));
    EXPECT_EQ(menuScheme, 3);
    EXPECT_NEAR(chooserOpacity, 0.5, 1e-6);
    EXPECT_EQ(saved.colorScheme, 3);
    EXPECT_NEAR(saved.colorSchemeSelectedOpacity, 0.4, 1e-6);
    EXPECT_NEAR(saved.colorSchemeUnselectedOpacity, 0.1, 1e-6);
    // The colour was given as floats and is compared with a double, so exact equality would fail:
    // 0.4f is about 0.400000006.
    EXPECT_NEAR(saved.backgroundColor[1], 0.4, 1e-3);
    EXPECT_NEAR(saved.backgroundOpacity, 0.5, 1e-6);
    EXPECT_TRUE(saved.backgroundImage.empty());
}

// A picture chosen in the shelf and dragged with the Selection tool: where it lies, its
// thumbnail and how opaque it is are saved with the panel, written and read back, and come
// back with the thumbnail shown although its file went; a scene set up anew starts without
// the picture and with it back in place.
TEST_F(SetupWindowSession, ObjectDrawingPanelKeepsThePlaceOfItsTracePicture) {
    // The process id in the name keeps test runs going on at the same time from sharing the file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("tolbrane-placed-" + std::to_string(getpid()) + ".png")).string();
    ImageBuffer image(40, 30, kPixelFloat);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) image.SetPixel(x, y, FloatColor{0.9f, 0.1f, 0.1f, 1.0f});
    ASSERT_EQ(image.SaveToFile(path.c_str(), false), 0);
    const tolbtest::TempDir dir;
    DravObjectEditorPanelUIState saved;
    std::string written;
    // The rebuilt position starts at 1, 1, 1 because the check expects zeros; a script that never
    // got there would otherwise pass.
    Point3 fitted, dragged, restoredTranslate, restoredScale, rebuiltTranslate{1, 1, 1};
    double restoredOpacity = 0, unitsPerPixel = 0;
    float restoredRed = 0;
    bool thumbnailRead = false;
    std::string pathAfterRebuild = "unset";
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(14);
        auto* panel = dynamic_cast<DravObjectEditorPanel*>(frames.GetPanel(14));
        ASSERT_NE(panel, nullptr);
        DravSceneViewVector& canvas = *panel->Canvas();
        DravToolShelf& shelf = *panel->ToolShelf();
        auto* chooser = dynamic_cast<qvBackgroundChooser*>(shelf.FindItem(25));
        ASSERT_NE(chooser, nullptr);
        setupinput::PumpAll();
        // The person picked the picture in the chooser: it is fitted to the canvas.
        chooser->SetImage(path.c_str(), nullptr);
        chooser->SetImageShown(true);
        qvEvent chosen;
        // The event carries 25, the id the chooser was found by, and is handed to the shelf
        // directly.
        chosen.id = 25;
        chosen.value = 2;
        shelf.HandleEvent(chosen);
        chooser->SetColor(0.2, 0.3, 0.4);
        chooser->SetOpacity(0.5);
        // Taken before the drag, as the position from which the movement is measured.
        fitted = NodeTransform(canvas.TraceImageTransform()).GetTranslate();
        ASSERT_NE(shelf.FindItem(13), nullptr);
        setupinput::ClickMiddleOf(*shelf.FindItem(13));  // the Selection tool
        // The fitted picture spans 200 by 150 units about the origin: a click near its lower
        // left corner, clear of the letters, selects it, and a drag moves it.
        const qvPoint at = canvas.SceneToScreen(Point3{-85.0, -60.0, 0.0}, &unitsPerPixel);
        // The half sizes are 100 and 75 units, so the point -85, -60 lies 15 units inside both the
        // left and the lower edge.
        setupinput::ClickAt(setupinput::ScreenPoint(canvas, at.x, at.y));
        ASSERT_TRUE(canvas.TraceImageSelected());
        // The pointer goes from 5, 3 to 45, -17 off the click: 40 pixels right and 20 up, as
        // screen y grows downwards. In the scene that is plus 40 and plus 20 times the units per
        // pixel.
        setupinput::DragBetween(setupinput::ScreenPoint(canvas, at.x + 5, at.y + 3),
                                setupinput::ScreenPoint(canvas, at.x + 45, at.y - 17));
        dragged = NodeTransform(canvas.TraceImageTransform()).GetTranslate();
        panel->SaveUIState(&saved);
        written = uistatefiles::WriteRecord(saved, dir);

        // The file goes; the record read back from its text brings picture and place back.
        std::filesystem::remove(path);
        DravObjectEditorPanelUIState read;
        EXPECT_TRUE(uistatefiles::ReadRecord(read, written, dir));
        thumbnailRead = read.Thumbnail() != nullptr;
        // Transform, opacity and picture are cleared first, so what is read after the restore can
        // only come from the record.
        canvas.GetRenderState().backgroundTransform = NodeTransform("trs", "xyz");
        canvas.GetRenderState().backgroundOpacity = 1.0;
        chooser->SetImage(nullptr, nullptr);
        panel->RestoreUIState(&read);
        NodeTransform& restored = canvas.GetRenderState().backgroundTransform;
        restoredTranslate = restored.GetTranslate();
        restoredScale = restored.GetScale();
        restoredOpacity = canvas.GetRenderState().backgroundOpacity;
        if (const qvPicture* shown = chooser->GetImagePicture(); shown != nullptr && shown->HasPixels())
            restoredRed = shown->GetPixel(shown->GetWidth() / 2, shown->GetHeight() / 2).red;

        // The rebuild resets the same transform that the reference above points to, so the
        // restored values had to be copied before this call.
        panel->RebuildFromScene(0);
        rebuiltTranslate = canvas.GetRenderState().backgroundTransform.GetTranslate();
        const char* left = chooser->GetImagePath();
        // A null path becomes an empty string, since a std::string must not be built from a null
        // pointer.
        pathAfterRebuild = left != nullptr ? left : "";
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    // Cleans up when the script stopped before its own removal; for a file already gone, remove
    // just returns false.
    std::filesystem::remove(path);
    EXPECT_NEAR(dragged.x - fitted.x, 40.0 * unitsPerPixel, 2.0 * unitsPerPixel) << "the drag moved the picture right";
    EXPECT_NEAR(dragged.y - fitted.y, 20.0 * unitsPerPixel, 2.0 * unitsPerPixel) << "and up";
    // Entry 1 of the saved transform is the translation and entry 3 the scale.
    EXPECT_NEAR(saved.backgroundImageTransform[1].x, dragged.x, 1e-9);
    EXPECT_NEAR(saved.backgroundImageTransform[1].y, dragged.y, 1e-9);
    EXPECT_NE(saved.Thumbnail(), nullptr) << "the chooser's picture is kept";
    EXPECT_NE(written.find("ThumbnailSize "), std::string::npos) << written;
    EXPECT_NE(written.find("BackgroundImageTransform\n\t0 0 0\n"), std::string::npos) << written;
    EXPECT_TRUE(thumbnailRead);
    // Looser than the 1e-9 above because this position has been through the written text.
    EXPECT_NEAR(restoredTranslate.x, dragged.x, 1e-4) << "the picture lies where it was dragged";
    EXPECT_NEAR(restoredTranslate.y, dragged.y, 1e-4);
    EXPECT_NEAR(restoredScale.x, saved.backgroundImageTransform[3].x, 1e-4);
    EXPECT_NEAR(restoredOpacity, 0.5, 1e-6) << "the opacity the chooser had";
    EXPECT_GT(restoredRed, 0.6f) << "the chooser shows the saved thumbnail, the file being gone";
    EXPECT_EQ(rebuiltTranslate.x, 0.0) << "a new scene puts the picture back in place";
    EXPECT_EQ(rebuiltTranslate.y, 0.0);
    EXPECT_EQ(pathAfterRebuild, "");
}

}  // namespace
