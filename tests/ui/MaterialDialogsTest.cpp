// The dialogs the Material Editor opens: the preview-texture size of the edited material,
// and the editors of a channel's shaders (the gradient editor and the shader dialog), whose
// changes reach the material the letters wear.
#include "SetupWindowFixture.h"

#include "ui/controls/DravMaterialChannel.h"
#include "ui/controls/DravShaderBlock.h"
#include "ui/dialogs/DravGradientEditor.h"
#include "ui/dialogs/DravMaterialPrefsDialog.h"
#include "ui/dialogs/DravShaderDialog.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravMaterialPanel.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/DravFrameManager.h"
#include "managers/DravMaterialManager.h"
#include "app/ProgramSettings.h"
#include "materials/DravShaderParam.h"
#include "materials/MaterialChannel.h"
#include "materials/MaterialX.h"
#include "materials/ShaderBlock.h"
#include "materials/ShaderGradient.h"
#include "materials/ShaderNoisePerlin.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/qvEvent.h"

#include "platform/win/WindowPresentation.h"

#include <filesystem>
#include <memory>
#include <string>

namespace {

// The tests here run the setup window for real: a script queued beforehand runs inside
// host.DoDialog(), drives the window and copies what it sees into locals, which are checked once
// the window has closed. A dialog opened from the editor has its own script, which must be queued
// before the notice or click that opens it. Results are read straight after that call, so the
// tests count on the dialog having run to its end by then. The helper puts a material into the
// Material Editor, panel 6, through a style made for it, because the panel is set to styles and
// not to bare materials.
DravMaterialPanel& OpenEditor(MaterialX& material) {
    DravFrameManager& frames = *GetApp()->GetFrameManager();
    frames.ShowPanel(6);
    auto* editor = dynamic_cast<DravMaterialPanel*>(frames.GetPanel(6));
    EXPECT_NE(editor, nullptr);
    editor->SetMaterialStyle(GetApp()->GetMaterialManager()->AddStyleForMaterial(material));
    return *editor;
}

// A material without a size of its own shows the program-wide size and "Don't Set" / "Set";
// "Set" gives it the size shown, after which the dialog offers Cancel and OK, and Cancel
// keeps the size.
TEST_F(SetupWindowSession, ThePreviewTextureButtonSetsTheMaterialsOwnSize) {
    // What one opening of the dialog showed, copied out because the dialog is gone when the checks
    // run.
    struct Seen {
        std::string cancel, ok;
        double width = 0, height = 0;
    };
    std::vector<Seen> seen;
    int32_t widthAfterSet = 0, heightAfterSet = 0, widthAfterCancel = 0;
    int32_t global = 0;
    bool shot = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* material = new MaterialX(Scene(), "Preview");  // the scene owns it
        DravMaterialPanel& editor = OpenEditor(*material);
        // Read before the dialog opens, as the size a material without its own should show.
        global = GetProgramSettings().shaderTextureWidth;
        // Called first in each dialog script, before a slider moves, so it records the values the
        // dialog opened with.
        const auto look = [&](DravMaterialPrefsDialog& dialog) {
            seen.push_back({dialog.CancelButton().GetTitle(), dialog.OkButton().GetTitle(),
                            dialog.WidthSlider().GetValue(), dialog.HeightSlider().GetValue()});
        };
        QueueMaterialPrefsDialogScript([&](DravMaterialPrefsDialog& dialog) {
            look(dialog);
            const auto path = std::filesystem::temp_directory_path() / "tolbrane-test-output";
            std::filesystem::create_directories(path);
            dialog.RedrawDirty(true);
            shot = SaveWindowScreenshot(dialog.GetNativeHandle(), (path / "material_prefs_dialog.png").string());
            // The fraction shows how the size is stored: 512.7 must become 512, not 513. The
            // height differs from the width, so a mix-up of the two would show.
            dialog.WidthSlider().SetValue(512.7);
            dialog.HeightSlider().SetValue(128);
            dialog.PostNotify(DravMaterialPrefsDialog::kOkId, 0, qvEvent::kCommand);
        });
        editor.PostNotify(DravMaterialPanel::kPreviewId, 0, qvEvent::kOther);
        widthAfterSet = material->ShaderTextureWidth();
        heightAfterSet = material->ShaderTextureHeight();
        QueueMaterialPrefsDialogScript([&](DravMaterialPrefsDialog& dialog) {
            look(dialog);
            // Differs from the stored 512, so a Cancel that stored the slider would read back as
            // 64.
            dialog.WidthSlider().SetValue(64);
            dialog.PostNotify(DravMaterialPrefsDialog::kCancelId, 0, qvEvent::kCommand);
        });
        editor.PostNotify(DravMaterialPanel::kPreviewId, 0, qvEvent::kOther);
        widthAfterCancel = material->ShaderTextureWidth();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    // Both openings must have run their script before seen[0] and seen[1] are read.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].cancel, "Don't Set");
    EXPECT_EQ(seen[0].ok, "Set");
    EXPECT_EQ(seen[0].width, global) << "the program-wide size is shown";
    EXPECT_EQ(widthAfterSet, 512) << "whole pixels";
    EXPECT_EQ(heightAfterSet, 128);
    EXPECT_EQ(seen[1].cancel, "Cancel");
    EXPECT_EQ(seen[1].ok, "OK");
    // The second opening shows the material's stored 512, neither the 512.7 typed before nor the
    // program-wide size.
    EXPECT_EQ(seen[1].width, 512);
    EXPECT_EQ(widthAfterCancel, 512) << "Cancel stores nothing";
    EXPECT_TRUE(shot);
}

// The settings button of a colour-channel shader opens that shader's editor: a Perlin
// shader's dialog and a gradient's editor each change the material's shader.
TEST_F(SetupWindowSession, TheMaterialEditorOpensTheShaderDialogAndTheGradientEditor) {
    // Neither starting value can pass for a result: they remain if a dialog never runs or the
    // block holds another kind of shader.
    double perlinSize = 0;
    int32_t gradientType = -1;
    bool dialogShown = false, editorShown = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* material = new MaterialX(Scene(), "Procedural");  // the scene owns it
        MaterialChannel& colour = *material->Channel(0);
        // Empties the channel so that the Perlin block gets index 0 and the gradient block index
        // 1, which the rows and GetBlock calls below rely on.
        colour.ForgetBlocks();
        ShaderBlock perlin, gradient;
        perlin.SetRgbShader(std::make_unique<ShaderNoisePerlin>());
        gradient.SetRgbShader(std::make_unique<ShaderGradient>());
        colour.AddBlock(&perlin);
        colour.AddBlock(&gradient);
        // Opened only after the blocks are added, so that the pane has a row for each.
        DravMaterialPanel& editor = OpenEditor(*material);
        ASSERT_GE(editor.Pane(0)->EntryCount(), 2);
        // Hands the settings button's command directly to the block row, without a mouse click.
        const auto press = [&](int32_t row) {
            qvEvent click;
            click.kind = qvEvent::kCommand;
            click.id = DravShaderBlock::kRgbSettings;
            click.value = 0;
            editor.Pane(0)->Entry(row)->HandleEvent(click);
        };

        QueueShaderDialogScript([&](DravShaderDialog& dialog) {
            dialogShown = true;
            constexpr size_t kSizeRow = 8;  // the Perlin dialog's "Size" row
            // Index 8 needs at least nine rows.
            ASSERT_GT(dialog.RowIds().size(), kSizeRow);
            auto* slider = dynamic_cast<DravShaderParamSlider*>(&dialog.Row(kSizeRow));
            ASSERT_NE(slider, nullptr);
            slider->Slider()->SetValue(7.0);
            // The row's notice follows the new slider value and comes before OK, so the dialog
            // hears of the change while it is still open.
            dialog.PostNotify(dialog.RowIds()[kSizeRow], 0, qvEvent::kCommand);
            dialog.PostNotify(DravShaderDialog::kOkId, 0, qvEvent::kCommand);
        });
        press(0);
        // Read from the channel's own block, not from the local one it was added from.
        if (auto* shader = dynamic_cast<ShaderNoisePerlin*>(colour.GetBlock(0)->GetRgbShader()))
            perlinSize = shader->Settings().size;

        QueueGradientEditorScript([&](DravGradientEditor& gradientEditor) {
            editorShown = true;
            // Sets the ramp type on the editor's gradient directly, with no control involved; OK
            // then has to carry it to the material's shader.
            gradientEditor.EditedGradient().type = Gradient::kSquare;
            gradientEditor.PostNotify(DravGradientEditor::kOkId, 0, qvEvent::kCommand);
        });
        press(1);
        if (auto* shader = dynamic_cast<ShaderGradient*>(colour.GetBlock(1)->GetRgbShader()))
            gradientType = shader->GetGradientUnit().GetGradient().type;
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    // Checked apart from the size, so a dialog that never opened can be told from one whose value
    // was not stored.
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(perlinSize, 7.0) << "the material's Perlin shader took the dialog's size";
    EXPECT_TRUE(editorShown);
    EXPECT_EQ(gradientType, Gradient::kSquare) << "the material's gradient took the editor's ramp";
}

}  // namespace
