// The "Fragmentation Options" dialog run by the object manager with scripted input: OK
// writes the edited record back (typed values brought into range), Cancel leaves it and
// selects the objects again, the place of the dialog is remembered, and a screenshot.

#include "ui/dialogs/DravFractureDialog.h"

#include "toolkit/controls/ControlTestSupport.h"

#include "ui/SetupWindowHooksImpl.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravObjectManager.h"
#include "objects/Object.h"
#include "scene/SceneX.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/qvEvent.h"

#include "platform/UIServices.h"
#include "platform/win/WindowPresentation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tolbtest {
namespace {

// Drives the dialog in two ways against an application with a one-cube scene. The OK and Cancel
// tests queue a script and then call the object manager, which opens the dialog, lets the script
// act on its controls and hands back the record. The preset and screenshot tests build the dialog
// themselves and call it directly. Every test shares the fixture's application, which is
// registered as the current one for as long as the test lasts. A script has to be queued before
// the call that opens the dialog.
class FractureDialogTest : public ControlsTest {
public:
    void SetUp() override {
        ControlsTest::SetUp();
        DefaultHeadlessUIServices().Reset();
        // A script left over from an earlier test would otherwise drive the first dialog opened
        // here.
        ClearFractureDialogScripts();
        app = std::make_unique<TolbraneApp>();
        app->SetSetupWindowHooks(std::make_unique<SetupWindowHooksImpl>());
        SetCurrentApp(app.get());
        ASSERT_TRUE(app->Initialise(true));
        app->GetSceneManager()->EnsureSceneBasics();
        scene = app->GetSceneManager()->GetScene();
        ASSERT_NE(scene, nullptr);
        objects = app->GetObjectManager();
        Object* out = nullptr;
        // Zero means success. The name matters, because the OK test selects the object by it.
        ASSERT_EQ(objects->CreatePrimitive(scene, true, 4, true, false, nullptr, nullptr, &out, "Cube"), 0);
        cube = out;
    }
    void TearDown() override {
        // Also runs when an assertion ended SetUp early, so nothing here may count on the scene or
        // the cube being there.
        ClearFractureDialogScripts();
        // Cleared before the application is destroyed, so the current-application pointer never
        // refers to a dead object.
        SetCurrentApp(nullptr);
        app.reset();
        ControlsTest::TearDown();
    }
    static void Type(DravFractureDialog& dialog, int32_t id, const char* text) {
        // Only the text is set and no event is sent, so the dialog has to pick the value up by
        // itself later.
        dialog.Field(id)->GetField()->SetText(text);
    }
    static void Click(DravFractureDialog& dialog, int32_t id) {
        qvEvent notice;
        notice.kind = qvEvent::kOther;
        notice.id = id;
        notice.value = qvControl::kClick;
        // The box is checked before the notice goes out, so the dialog handles the click with the
        // new state already in place.
        dialog.Box(id)->Check();
        dialog.HandleEvent(notice);
    }
    PointerArray CubeList() const {
        PointerArray list;
        list.Append(cube);
        return list;
    }

    std::unique_ptr<TolbraneApp> app;
    // This and the two pointers below are borrowed; only the application is owned here.
    SceneX* scene = nullptr;
    DravObjectManager* objects = nullptr;
    Object* cube = nullptr;
};

TEST_F(FractureDialogTest, OkWritesTheEditedRecordWithTypedValuesInRange) {
    FragmentationParams params;
    // The script never touches this value, so finding 12 again at the end shows that OK carries it
    // through.
    params.trackFrame = 12;
    // Pass ids lie ten apart: +10 is the second pass, passes[1], and +20 the third, passes[2]. The
    // field offsets are added to that base.
    const int32_t pass2 = DravFractureDialog::kPassId + 10;
    QueueFractureDialogScript([&](DravFractureDialog& dialog) {
        Click(dialog, DravFractureDialog::kStyleId + 2);      // Random
        Click(dialog, DravFractureDialog::kPlacementId + 1);  // Global
        Click(dialog, DravFractureDialog::kShellSolidId);     // Shell
        EXPECT_FALSE(dialog.Box(DravFractureDialog::kStyleId)->IsChecked()) << "one choice per row";
        Type(dialog, DravFractureDialog::kSliceIncreaseId, "2");
        Type(dialog, DravFractureDialog::kSolidMaterialId, "9");  // six slots
        Type(dialog, DravFractureDialog::kCentreYId, "4.5");
        // Far too large on purpose: 1000 comes back as kMaxSlices, just as the material 9 above
        // comes back as 6.
        Type(dialog, pass2 + DravFractureDialog::kPassSlices, "1000");
        Type(dialog, pass2 + DravFractureDialog::kPassDirectionX, "30");
        Type(dialog, pass2 + DravFractureDialog::kPassSkip, "nonsense");
        dialog.Box(DravFractureDialog::kPassId + 20)->Check();  // the third pass on
        // Without this command the dialog would count as cancelled, which is what the Cancel test
        // relies on.
        dialog.PostNotify(DravFractureDialog::kOkId, 0, qvEvent::kCommand);
    });
    objects->SelectObjectByName("Cube", false);
    int32_t undoBefore = 0, redo = 0, undoAfter = 0;
    // Read after the cube was made and selected, so undo steps from those are not taken for the
    // dialog's.
    scene->GetUndoState(undoBefore, redo);
    EXPECT_TRUE(objects->ShowFragmentationOptions(CubeList(), false, params));
    EXPECT_EQ(params.style, FragmentationParams::kRandom);
    EXPECT_EQ(params.globLoc, FragmentationParams::kGlobal);
    EXPECT_EQ(params.shellSolid, FragmentationParams::kShell);
    EXPECT_EQ(params.sliceIncrease, 2);
    EXPECT_EQ(params.solidMtlIdx, 6);
    EXPECT_DOUBLE_EQ(params.centerOffset.y, 4.5);
    EXPECT_EQ(params.passes[1].numSlices, ChopParams::kMaxSlices);
    EXPECT_DOUBLE_EQ(params.passes[1].direction.x, 30.0);
    EXPECT_DOUBLE_EQ(params.passes[1].direction.z, 90.0) << "untouched fields keep their values";
    EXPECT_DOUBLE_EQ(params.passes[1].sliceSkip, 0.0) << "text that is no number keeps the value";
    EXPECT_TRUE(params.passes[2].enabled);
    EXPECT_DOUBLE_EQ(params.trackFrame, 12.0);
    EXPECT_FALSE(params.enabled) << "the caller turns fragmentation on";
    scene->GetUndoState(undoAfter, redo);
    EXPECT_GT(undoAfter, undoBefore) << "one undo step of the scene";
}

TEST_F(FractureDialogTest, CancelLeavesTheRecordSelectsTheObjectsAndKeepsThePlace) {
    app->GetSceneManager()->SetFragDialogPos(40, -30);
    FragmentationParams params;
    // Starts at -1 so that a script that never ran cannot pass for a dialog shown at 0.
    int32_t shownTop = -1;
    QueueFractureDialogScript([&](DravFractureDialog& dialog) {
        int32_t x = 0;
        dialog.GetScreenPosition(x, shownTop);
        Click(dialog, DravFractureDialog::kStyleId + 1);
        Type(dialog, DravFractureDialog::kSliceIncreaseId, "5");
        // The new place must be remembered even though the dialog is then cancelled.
        dialog.MoveTo(60, 70);
        // Left open: the dialog is cancelled.
    });
    // With nothing selected beforehand, the cube found selected at the end can only come from the
    // cancelled call.
    scene->ClearSelection(true);
    EXPECT_FALSE(objects->ShowFragmentationOptions(CubeList(), false, params));
    EXPECT_EQ(shownTop, 0) << "a place above the screen comes down to its top";
    EXPECT_EQ(params.style, FragmentationParams::kLinear);
    EXPECT_EQ(params.sliceIncrease, 0);
    ASSERT_EQ(scene->SelectionCount(), 1);
    EXPECT_EQ(scene->GetSelected(0), cube);
    int32_t x = 0, y = 0;
    app->GetSceneManager()->GetFragDialogPos(x, y);
    EXPECT_EQ(x, 60);
    EXPECT_EQ(y, 70);
}

// The preset menu lists the names it is given; a choice is handed on as the apply value
// plus 5000 (apply without refreshing), and the controls then show the record that came
// back, so that OK keeps the preset. A forward that applied nothing changes nothing.
TEST_F(FractureDialogTest, PresetMenuHandsTheChoiceOnAndShowsTheAppliedRecord) {
    DravFractureDialog dialog(qvRect(0, 0, DravFractureDialog::kWidth, DravFractureDialog::kHeight),
                              "Fragmentation Options", FragmentationParams());
    std::vector<int32_t> forwarded;
    // Captured by reference, so changing it later alters the answer of the forward already
    // installed.
    bool applies = true;
    dialog.SetPresets({"Shards", "Slabs"}, [&](int32_t value, FragmentationParams& inOut) {
        forwarded.push_back(value);
        if (!applies) return false;
        inOut.style = FragmentationParams::kRadial;
        inOut.sliceIncrease = 4;
        return true;
    });
    ASSERT_NE(dialog.PresetMenu(), nullptr);
    ASSERT_EQ(dialog.PresetMenu()->GetItemCount(), 2);
    std::string text;
    ASSERT_TRUE(dialog.PresetMenu()->GetItemText(1, text));
    EXPECT_EQ(text, "Slabs");

    qvEvent choice;
    choice.kind = qvEvent::kCommand;
    choice.id = DravFractureDialog::kPresetMenuId;
    // The second preset, counting from zero. It arrives as 20001: kApplyPreset is 15000, plus 1
    // for the entry, plus the 5000.
    choice.value = DravFractureDialog::kApplyPreset + 1;
    dialog.HandleEvent(choice);
    EXPECT_EQ(forwarded, (std::vector<int32_t>{20001}));
    EXPECT_EQ(dialog.Edited().style, FragmentationParams::kRadial);
    EXPECT_EQ(dialog.Edited().sliceIncrease, 4);

    applies = false;
    // Replaces the 4 that the preset put in the field. If the refused choice refreshed the
    // controls from the record, 4 would come back instead of 2.
    Type(dialog, DravFractureDialog::kSliceIncreaseId, "2");
    dialog.HandleEvent(choice);
    EXPECT_EQ(dialog.Edited().sliceIncrease, 2) << "nothing applied: the typed value stays";
}

TEST_F(FractureDialogTest, Screenshot) {
    FragmentationParams params;
    params.globLoc = FragmentationParams::kGlobal;
    DravFractureDialog dialog(qvRect(0, 0, DravFractureDialog::kWidth, DravFractureDialog::kHeight),
                              "Fragmentation Options", params);
    // No forward is needed, since the menu is only drawn and nothing is chosen from it.
    dialog.SetPresets({"Shards", "Slabs"}, nullptr);
    dialog.Show();
    PumpAll();
    // Pending messages are handled first and the redraw follows, so the window has its contents
    // before it is captured.
    dialog.RedrawDirty(true);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-test-output";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "fracture_dialog.png").string();
    // Only a failed save fails the test; the picture is not compared with anything, and its path
    // is printed for whoever wants to look.
    ASSERT_TRUE(SaveWindowScreenshot(dialog.GetNativeHandle(), path));
    std::printf("fracture dialog screenshot: %s\n", path.c_str());
}

}  // namespace
}  // namespace tolbtest
