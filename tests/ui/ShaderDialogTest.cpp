// The shader dialog and its rows: a Perlin noise shader edited through its editor with
// scripted input (its render changes; Cancel gives it back), the rows' layout and ids, the
// three preview views, command menus, and rows deleted through their base.

#include "ui/dialogs/DravShaderDialog.h"

#include "toolkit/controls/ControlTestSupport.h"

#include "ui/dialogs/ShaderEditorWindows.h"
#include "materials/DravShaderParam.h"
#include "materials/ShaderColor.h"
#include "materials/ShaderGrid.h"
#include "materials/ShaderNoisePerlin.h"
#include "materials/ShaderNoiseWorley.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPicture.h"

#include "platform/UIServices.h"
#include "platform/win/WindowPresentation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tolbtest {
namespace {

// Drives shader editors and their dialogs without a person at the screen. Most tests queue a
// script first and then call RunEditor, which hands the open dialog to that script and returns
// true after OK and false after Cancel. A script sets a value on a row or its control, posts the
// row's id to the dialog as a command and serves the queue; from there the value goes to the
// shader, the preview and, for a preset, the other rows. What the scripts capture by reference is
// checked once RunEditor is back. Other tests build a dialog or bare rows directly and run no
// editor.
class ShaderDialogTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        DefaultHeadlessUIServices().Reset();  // a running clock: the scripts start on a timer
        // Scripts wait in a queue outside the fixture, so one left over from another test would
        // otherwise run in this test's first editor.
        ClearShaderDialogScripts();
        InstallShaderEditorWindows();
    }
    void TearDown() override {
        // A script still queued here holds references to locals of a test body that has already
        // ended, so it must go before another dialog can run it.
        ClearShaderDialogScripts();
        ControlsTest::TearDown();
    }
    // The shader's colours over a grid of texture points: what a material shows of it.
    static std::vector<float> Samples(Shader& shader) {
        // Holds 8 x 8 points with four channels each, 256 floats in a fixed order, so two results
        // can be compared directly as vectors.
        std::vector<float> out;
        for (int32_t i = 0; i < 8; ++i) {
            for (int32_t j = 0; j < 8; ++j) {
                FloatColor c{};
                // u runs from 0.05 to 0.82 and v from 0.07 to 0.84. The different offsets keep u
                // and v unequal at each point, also where i equals j.
                const double u = 0.05 + 0.11 * i, v = 0.07 + 0.11 * j;
                shader.Evaluate(c, false, u, v, u, v, 0.0, true);
                out.insert(out.end(), {c.red, c.green, c.blue, c.alpha});
            }
        }
        return out;
    }
    static void SetSlider(DravShaderDialog& dialog, size_t row, double value) {
        // The cast to a reference throws when the row is of another kind, so a wrong row index
        // stops the test instead of setting some other control.
        auto& slider = dynamic_cast<DravShaderParamSlider&>(dialog.Row(row));
        slider.Slider()->SetValue(value);
        // Row and RowIds share one index, so the command carries the id of the very row whose
        // slider was just set.
        dialog.PostNotify(dialog.RowIds()[row], 0, qvEvent::kCommand);
        PumpAll();
    }
};

// Indices into the editor's row list, counted from zero; a row inserted above one of them in the
// editor shifts it. The presets row is first in the Perlin, cellular and grid editors alike, while
// the other two indices fit the Perlin editor only.
constexpr size_t kSizeRow = 8, kComplexityRow = 9, kPresetsRow = 0;

TEST_F(ShaderDialogTest, PerlinEditorChangesTheShaderLiveAndOkKeepsIt) {
    ShaderNoisePerlin shader;
    const std::vector<float> before = Samples(shader);
    FloatColor previewBefore{}, previewLive{};
    QueueShaderDialogScript([&](DravShaderDialog& dialog) {
        EXPECT_FALSE(dialog.HasApplyButton()) << "no owner window";
        // The pixel is copied out before the first edit, because the same point of the preview is
        // read again after the edits.
        previewBefore = dialog.PreviewPicture().GetPixel(100, 100);
        SetSlider(dialog, kSizeRow, 3.0);
        SetSlider(dialog, kComplexityRow, 2.0);
        EXPECT_EQ(shader.Settings().size, 3.0) << "each change goes to the shader at once";
        previewLive = dialog.PreviewPicture().GetPixel(100, 100);
        dialog.PostNotify(DravShaderDialog::kOkId, 0, qvEvent::kCommand);
    });
    ASSERT_TRUE(shader.RunEditor(nullptr, 5, 0, false));
    // Checked again after the dialog has closed: the script saw the live value, this shows that OK
    // left it in place.
    EXPECT_EQ(shader.Settings().size, 3.0);
    EXPECT_EQ(shader.Settings().complexity, 2.0);
    EXPECT_NE(Samples(shader), before) << "the material's texture changed";
    // A difference in either red or green is enough to pass; blue is not compared.
    EXPECT_FALSE(previewBefore.red == previewLive.red && previewBefore.green == previewLive.green)
        << "the preview follows";
}

TEST_F(ShaderDialogTest, CancelGivesTheShaderBackAfterLiveChangesAndPresets) {
    ShaderNoisePerlin shader;
    // A second default-built shader serves as the untouched reference, which relies on two new
    // shaders being equal.
    ShaderNoisePerlin original;
    QueueShaderDialogScript([&](DravShaderDialog& dialog) {
        SetSlider(dialog, kSizeRow, 150.0);
        EXPECT_FALSE(shader.Equals(original));
        auto& presets = dynamic_cast<DravShaderParamMenu&>(dialog.Row(kPresetsRow));
        // Preset menu values count from one and the preset table from zero, so value 3 is
        // Presets()[2].
        presets.Menu()->SelectValue(3);
        dialog.PostNotify(dialog.RowIds()[kPresetsRow], 0, qvEvent::kCommand);
        PumpAll();
        // -1 stands for no choice. If the 3 stayed in the row, a later event from another row
        // could be taken for the preset being chosen again.
        EXPECT_EQ(presets.selectedValue, -1) << "a command menu forgets its choice after the event";
        EXPECT_EQ(shader.Settings().size, ShaderNoisePerlin::Presets()[2].size) << "the preset went to the shader";
        dialog.PostNotify(DravShaderDialog::kCancelId, 0, qvEvent::kCommand);
    });
    EXPECT_FALSE(shader.RunEditor(nullptr, 5, 0, false));
    // Two changes were made, a slider and then a preset, so equality here means Cancel went back
    // to the state at opening and not just one step.
    EXPECT_TRUE(shader.Equals(original));
}

// The "Cellular Noise Editor": its menus, sliders and two-value slider reach the shader;
// a preset fills the rows; Cancel gives every value back.
constexpr size_t kTypeRow = 2, kMethodRow = 3, kCellSizeRow = 9, kPointsRow = 10, kRingsRow = 15, kSeedRow = 19;

TEST_F(ShaderDialogTest, CellularEditorRowsReachTheShader) {
    ShaderNoiseWorley shader;
    const std::vector<float> before = Samples(shader);
    std::string title;
    QueueShaderDialogScript([&](DravShaderDialog& dialog) {
        title = dialog.GetTitle();
        // A failed ASSERT inside the script returns from the lambda only: the remaining edits and
        // the OK are skipped, and the test body goes on after RunEditor.
        ASSERT_EQ(dialog.RowIds().size(), 20u);
        for (auto [row, value] : {std::pair{kTypeRow, 2}, std::pair{kMethodRow, 3}}) {
            auto& menu = dynamic_cast<DravShaderParamMenu&>(dialog.Row(row));
            menu.Menu()->SelectValue(value);
            dialog.PostNotify(dialog.RowIds()[row], 0, qvEvent::kCommand);
            PumpAll();
        }
        SetSlider(dialog, kCellSizeRow, 12.0);
        SetSlider(dialog, kRingsRow, 7.0);
        SetSlider(dialog, kSeedRow, 42.0);
        // One row carries two values. Both are set before its single command, so the lower one
        // arrives as blackPoint and the upper one as whitePoint from the same event.
        auto& points = dynamic_cast<DravShaderParamDoubleSlider&>(dialog.Row(kPointsRow));
        points.Slider()->SetValue(0.2);
        points.Slider()->SetValue2(0.7);
        dialog.PostNotify(dialog.RowIds()[kPointsRow], 0, qvEvent::kCommand);
        PumpAll();
        // The edits are drawn before the window is captured, so the picture shows the new values.
        dialog.RedrawDirty(true);
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-test-output";
        std::filesystem::create_directories(folder);
        const std::string path = (folder / "cellular_editor.png").string();
        ASSERT_TRUE(SaveWindowScreenshot(dialog.GetNativeHandle(), path));
        std::printf("cellular editor screenshot: %s\n", path.c_str());
        dialog.PostNotify(DravShaderDialog::kOkId, 0, qvEvent::kCommand);
    });
    ASSERT_TRUE(shader.RunEditor(nullptr, 5, 0, false));
    EXPECT_EQ(title, "Cellular Noise Editor");
    const WorleyNoiseSettings& s = shader.Settings();
    EXPECT_EQ(s.type, 2);
    EXPECT_EQ(s.method, 3);
    EXPECT_NEAR(s.size, 12.0, 0.05) << "one decimal";
    // The slider works in doubles, yet the ring count and the seed are whole numbers in the
    // settings, so they are compared exactly and without a tolerance.
    EXPECT_EQ(s.ringComplexity, 7);
    EXPECT_EQ(s.seed, 42u);
    EXPECT_NEAR(s.blackPoint, 0.2, 0.005);
    EXPECT_NEAR(s.whitePoint, 0.7, 0.005);
    EXPECT_NE(Samples(shader), before);

    // The reference is a copy of the shader as the first session left it. Cancel in the second
    // session must return to those edits, not to a new shader's defaults.
    ShaderNoiseWorley edited(shader);
    QueueShaderDialogScript([&](DravShaderDialog& dialog) {
        auto& presets = dynamic_cast<DravShaderParamMenu&>(dialog.Row(kPresetsRow));
        presets.Menu()->SelectValue(4);
        dialog.PostNotify(dialog.RowIds()[kPresetsRow], 0, qvEvent::kCommand);
        PumpAll();
        EXPECT_EQ(shader.Settings().type, ShaderNoiseWorley::Presets()[3].type) << "the preset went to the shader";
        // Reads the value held by the row, which shows that choosing a preset also refreshes the
        // rows; otherwise the next event could send their old values back to the shader.
        EXPECT_EQ(dynamic_cast<DravShaderParamSlider&>(dialog.Row(kSeedRow)).value,
                  double(ShaderNoiseWorley::Presets()[3].seed))
            << "and to the rows";
        dialog.PostNotify(DravShaderDialog::kCancelId, 0, qvEvent::kCommand);
    });
    EXPECT_FALSE(shader.RunEditor(nullptr, 5, 0, false));
    EXPECT_TRUE(shader.Equals(edited));
}

// The "Grid Editor": the layout menu, the visibility boxes, a colour's opacity and the
// rotation reach the shader (its texture changes); a preset fills the rows but keeps the
// grid size; Cancel gives every value back.
TEST_F(ShaderDialogTest, GridEditorRowsReachTheShader) {
    // These indices belong to the grid editor alone; row 2, for example, is its style menu here
    // and the type menu in the cellular editor.
    constexpr size_t kStyleRow = 2, kHVisibleRow = 4, kHOpacityRow = 6, kRotationRow = 23;
    ShaderGrid shader;
    const std::vector<float> before = Samples(shader);
    QueueShaderDialogScript([&](DravShaderDialog& dialog) {
        EXPECT_STREQ(dialog.GetTitle(), "Grid Editor");
        ASSERT_EQ(dialog.RowIds().size(), 24u);
        auto& style = dynamic_cast<DravShaderParamMenu&>(dialog.Row(kStyleRow));
        style.Menu()->SelectValue(GridPreset::kRadialCircles);
        dialog.PostNotify(dialog.RowIds()[kStyleRow], 0, qvEvent::kCommand);
        PumpAll();
        auto& hVisible = dynamic_cast<DravShaderParamCheckbox&>(dialog.Row(kHVisibleRow));
        // Unlike the sliders and menus, which are set on their control, the box is set on the row,
        // and ShowValue is called before the command is posted.
        hVisible.checked = false;
        hVisible.ShowValue();
        dialog.PostNotify(dialog.RowIds()[kHVisibleRow], 0, qvEvent::kCommand);
        PumpAll();
        SetSlider(dialog, kHOpacityRow, 0.5);
        SetSlider(dialog, kRotationRow, 30.0);
        EXPECT_EQ(shader.GetRecord().style, GridPreset::kRadialCircles) << "each change goes to the shader at once";
        dialog.RedrawDirty(true);
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-test-output";
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(SaveWindowScreenshot(dialog.GetNativeHandle(), (folder / "grid_editor.png").string()));
        dialog.PostNotify(DravShaderDialog::kOkId, 0, qvEvent::kCommand);
    });
    ASSERT_TRUE(shader.RunEditor(nullptr, 5, 0, false));
    const GridPreset& g = shader.GetRecord();
    EXPECT_EQ(g.style, GridPreset::kRadialCircles);
    EXPECT_FALSE(g.HVisible);
    EXPECT_NEAR(g.HColor.alpha, 0.5, 0.005);
    EXPECT_NEAR(g.LineRotation, 30.0, 0.05);
    EXPECT_NE(Samples(shader), before);

    ShaderGrid edited(shader);
    // Copied as a number because g may refer to the shader's own record, which the preset rewrites
    // in the next session; comparing against g itself could then prove nothing.
    const double gridWidth = g.gridWidth;
    QueueShaderDialogScript([&](DravShaderDialog& dialog) {
        auto& presets = dynamic_cast<DravShaderParamMenu&>(dialog.Row(kPresetsRow));
        presets.Menu()->SelectValue(2);
        dialog.PostNotify(dialog.RowIds()[kPresetsRow], 0, qvEvent::kCommand);
        PumpAll();
        // Menu value 2 is the second preset, index 1 in the table.
        EXPECT_EQ(shader.GetRecord().style, ShaderGrid::Presets()[1].style) << "the preset went to the shader";
        EXPECT_EQ(shader.GetRecord().gridWidth, gridWidth) << "but not its grid size";
        dialog.PostNotify(DravShaderDialog::kCancelId, 0, qvEvent::kCommand);
    });
    EXPECT_FALSE(shader.RunEditor(nullptr, 5, 0, false));
    EXPECT_TRUE(shader.Equals(edited));
}

TEST_F(ShaderDialogTest, RowsTakeTheNextIdsAndStackFivePixelsApart) {
    ShaderNoisePerlin shader;
    // Declared before the dialog, so the rows are destroyed after it; the dialog gets only plain
    // pointers to them.
    std::vector<std::unique_ptr<DravShaderParam>> owned;
    for (int32_t i = 0; i < 10; ++i) owned.push_back(std::make_unique<DravShaderParamCheckbox>());
    // The colour row goes in at index 3 among ten checkboxes, so the lists below show how a row of
    // another size and id count moves those after it.
    owned.insert(owned.begin() + 3, std::make_unique<DravShaderParamColor>());
    std::vector<DravShaderParam*> rows;
    for (const auto& row : owned) rows.push_back(row.get());
    DravShaderDialog dialog(qvRect(0, 0, 485, 620), "Rows", shader, rows, top.get(), 77);
    EXPECT_TRUE(dialog.HasApplyButton());
    // The colour row takes two ids, 103 and 104, so the row after it starts at 105; a checkbox
    // takes one.
    const std::vector<int32_t> ids = {100, 101, 102, 103, 105, 106, 107, 108, 109, 110, 111};
    // The first row starts at 5. Checkboxes are 25 high, so with the gap of 5 their tops step by
    // 30; the colour row is 30 high, which puts the next top at 95 + 35 = 130.
    const std::vector<int32_t> tops = {5, 35, 65, 95, 130, 160, 190, 220, 250, 280, 310};
    EXPECT_EQ(dialog.RowIds(), ids);
    EXPECT_EQ(dialog.RowTops(), tops);
    // Apply hands the values to the owner without closing.
    dialog.PostNotify(DravShaderDialog::kApplyId, 0, qvEvent::kCommand);
    PumpAll();
    // Must stop the test when no notice came, since back() on an empty vector is undefined.
    ASSERT_FALSE(top->notices.empty());
    // 77 is the number given to the dialog as its last constructor argument; it comes back as the
    // id of the notice.
    EXPECT_EQ(top->notices.back().id, 77);
}

TEST_F(ShaderDialogTest, PreviewViewsOfATransparentShader) {
    // With an alpha of zero the colour adds nothing to the blended view, so the checkerboard
    // behind it can be measured exactly.
    ShaderColor shader(FloatColor{0.2f, 0.4f, 0.6f, 0.0f});
    std::vector<DravShaderParam*> rows;
    DravShaderDialog dialog(qvRect(0, 0, 485, 300), "Views", shader, rows, nullptr, 0);
    // The reference is kept across the view changes below, so the dialog has to redraw into this
    // same picture rather than replace it.
    const qvPicture& picture = dialog.PreviewPicture();
    // A cell is white when x / 8 + y / 8, in whole numbers, is even: (9, 0) gives 1 and is grey
    // 0.8, (9, 9) gives 2 and (0, 17) gives 2, both white.
    struct Probe {
        int32_t x, y;
        float grey;
    };
    // 8-pixel cells, white in the top-left corner.
    for (const Probe& p : {Probe{0, 0, 1.0f}, Probe{9, 0, 0.8f}, Probe{9, 9, 1.0f}, Probe{0, 17, 1.0f}}) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_NEAR(picture.GetPixel(p.x, p.y).red, p.grey, 1.0 / 255);
    }
    dialog.PostNotify(DravShaderDialog::kShowAlphaId, 0, qvEvent::kCommand);
    PumpAll();
    // The alpha view shows opacity as brightness, so the pixel that was 0.8 in the checkerboard
    // turns black.
    EXPECT_NEAR(picture.GetPixel(9, 0).red, 0.0f, 1.0 / 255);
    dialog.PostNotify(DravShaderDialog::kShowRgbId, 0, qvEvent::kCommand);
    PumpAll();
    // The RGB view leaves opacity out: the full blue of 0.6 appears although the shader is
    // transparent.
    EXPECT_NEAR(picture.GetPixel(9, 0).blue, 0.6f, 1.0 / 255);
}

// Rows live in lists of the base and are deleted through it with their controls alive:
// the sanitizers report a mismatched delete or leaked controls if the base does not hand
// the deletion on to each kind.
TEST_F(ShaderDialogTest, EveryRowKindIsDeletedThroughItsBase) {
    std::vector<std::unique_ptr<DravShaderParam>> prototypes;
    prototypes.push_back(std::make_unique<DravShaderParamDivider>());
    prototypes.push_back(std::make_unique<DravShaderParamColor>());
    prototypes.push_back(std::make_unique<DravShaderParamSlider>());
    prototypes.push_back(std::make_unique<DravShaderParamDoubleSlider>());
    prototypes.push_back(std::make_unique<DravShaderParamMenu>());
    prototypes.push_back(std::make_unique<DravShaderParamCheckbox>());
    std::vector<std::unique_ptr<DravShaderParam>> rows;
    int32_t y = 0;
    for (const auto& prototype : prototypes) {
        // NewRow is called through the base and must give a row of the prototype's own kind; only
        // these new rows get controls.
        rows.push_back(prototype->NewRow());
        rows.back()->toolTip.AssignCString("a tip");
        rows.back()->CreateControls(*top, 100 + y, 0, y, 200);
        EXPECT_NE(rows.back()->FocusControl(), nullptr);
        // Each row's height moves the next one down, and the same sum keeps the number 100 + y
        // growing from row to row.
        y += rows.back()->height;
    }
    // The rows go while their parent window still exists, so their controls are alive at the
    // moment of deletion.
    rows.clear();
    prototypes.clear();
}

TEST_F(ShaderDialogTest, ACommandMenuReportsItsChoiceOnlyDuringItsEvent) {
    ShaderNoisePerlin shader;
    // The menu lives on the stack and is declared before the dialog, so it outlives it; the dialog
    // must not delete the rows it is given.
    DravShaderParamMenu menu;
    menu.label.AssignCString("Presets");
    menu.AddItem("One", 1);
    menu.AddItem("Two", 2);
    std::vector<DravShaderParam*> rows = {&menu};
    DravShaderDialog dialog(qvRect(0, 0, 485, 300), "Menu", shader, rows, nullptr, 0);
    menu.Menu()->SelectValue(2);
    menu.ReadValue(DravShaderDialog::kFirstRowId);
    EXPECT_EQ(menu.selectedValue, 2);
    // Reset by hand, because ReadValue is called directly here and no dialog event runs to forget
    // the choice.
    menu.selectedValue = -1;
    menu.Menu()->SelectValue(1);
    // The control now stands at 1, but the id is not this row's, so the field must stay at -1.
    menu.ReadValue(55);  // another row's event
    EXPECT_EQ(menu.selectedValue, -1);
}

TEST_F(ShaderDialogTest, Screenshot) {
    ShaderNoisePerlin shader;
    // The script presses neither OK nor Cancel and edits nothing; it only captures the window,
    // which is why the result of RunEditor goes unchecked.
    QueueShaderDialogScript([](DravShaderDialog& dialog) {
        dialog.RedrawDirty(true);
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-test-output";
        std::filesystem::create_directories(folder);
        const std::string path = (folder / "shader_dialog.png").string();
        ASSERT_TRUE(SaveWindowScreenshot(dialog.GetNativeHandle(), path));
        std::printf("shader dialog screenshot: %s\n", path.c_str());
    });
    shader.RunEditor(nullptr, 5, 0, false);
}

}  // namespace
}  // namespace tolbtest
