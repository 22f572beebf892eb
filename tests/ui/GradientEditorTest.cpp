// The gradient editor run by a gradient shader with scripted input: stops added on the ramp,
// a preset saved and loaded again in a temporary library, undo kept per shader, the preview
// angle from Ctrl-drags (and none from the centre itself), preset names made unique and
// checked, a rename that cannot move its file, and a screenshot.

#include "ui/dialogs/DravGradientEditor.h"

#include "toolkit/controls/ControlTestSupport.h"

#include "ui/dialogs/ShaderEditorWindows.h"
#include "ui/controls/DravGradient.h"
#include "ui/controls/DravSwatchControl.h"
#include "managers/DravGradientManager.h"
#include "managers/swatches/DravPresetStyle.h"
#include "app/swatches/SwatchFolders.h"
#include "materials/ColorStop.h"
#include "materials/Gradient.h"
#include "materials/ShaderGradient.h"
#include "render/ImageBuffer.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/qvEvent.h"
#include "foundation/AttentionMessage.h"
#include "foundation/PathString.h"

#include "platform/UIServices.h"
#include "platform/win/WindowPresentation.h"

#include "support/FactoryInstall.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace tolbtest {
namespace {

constexpr const char* kLibrary = "Tolbrane Gradients";

class GradientEditorTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        setenv("XDG_DOCUMENTS_DIR", dir.File("Documents").c_str(), 1);
        DefaultHeadlessUIServices().Reset();
        SetAlertsSuppressed(false);
        ClearGradientEditorScripts();
        InstallShaderEditorWindows();
    }
    void TearDown() override {
        ClearGradientEditorScripts();
        unsetenv("XDG_DOCUMENTS_DIR");
        ControlsTest::TearDown();
    }
    std::unique_ptr<DravGradientEditor> OpenEditor(const GradientUnit& unit) {
        auto editor = std::make_unique<DravGradientEditor>(qvRect(0, 0, 544, 687), "Gradient Editor", 10, 10, unit,
                                                           kLibrary, false, 0);
        editor->Show();
        PumpAll();
        return editor;
    }
    // A press (and release) in the preview at window coordinates, with modifiers.
    static void PressPreview(DravGradientEditor& editor, int32_t x, int32_t y, bool control) {
        qvEvent down;
        down.kind = qvEvent::kMouseDown;
        down.position = qvPoint(x, y);
        down.control = control;
        editor.OnMouseDown(down);
        qvEvent up = down;
        up.kind = qvEvent::kMouseUp;
        editor.OnMouseUp(up);
    }
    std::filesystem::path LibraryFile(const std::string& file) {
        PathString path;
        EXPECT_TRUE(BuildLibraryPath(kLibrary, nullptr, file.c_str(), path));
        return path.CStr();
    }
    static size_t Messages() { return DefaultHeadlessUIServices().Messages().size(); }

    TempDir dir;
};

// The product's road: the shader opens the editor, a person adds a stop on the ramp and
// saves the gradient as a preset, OK gives the shader the new ramp; the next opening finds
// the preset and a double click on it loads it.
TEST_F(GradientEditorTest, StopsAddedOnTheRampAndAPresetSavedAndLoadedAgain) {
    ShaderGradient shader;
    const int32_t stopsBefore = shader.GetGradientUnit().GetGradient().colorStops.Count();
    QueueGradientEditorScript([this](DravGradientEditor& editor) {
        // It opens over the middle of the window that asks.
        RECT over{}, placed{};
        GetWindowRect(top->GetNativeHandle(), &over);
        GetWindowRect(editor.GetNativeHandle(), &placed);
        EXPECT_NEAR((placed.left + placed.right) / 2, (over.left + over.right) / 2, 1);
        EXPECT_NEAR((placed.top + placed.bottom) / 2, (over.top + over.bottom) / 2, 1);
        DravGradient& ramp = editor.Ramp();
        Click(ramp, ramp.MarkerX(0.1), 25);  // the row above the ramp makes colour stops
        Click(ramp, ramp.MarkerX(0.9), 25);
        DefaultHeadlessUIServices().QueueTextAnswer("Sunset");
        editor.PresetCommand(1);
        PumpAll();
        ASSERT_EQ(editor.Presets().size(), 1u);
        EXPECT_STREQ(editor.Presets()[0]->GetName(), "Sunset");
        EXPECT_EQ(editor.SelectedPreset(), 0);
        EXPECT_EQ(editor.NameField().GetText(), "Sunset");
        editor.PostNotify(DravGradientEditor::kOkId, 0, qvEvent::kCommand);
    });
    ASSERT_TRUE(shader.RunEditor(top.get(), 5, 0, false));
    const Gradient saved = shader.GetGradientUnit().GetGradient();
    EXPECT_EQ(saved.colorStops.Count(), stopsBefore + 2);
    EXPECT_TRUE(std::filesystem::exists(LibraryFile("Sunset.qgr")));
    EXPECT_EQ(ReadWholeFile(LibraryFile("Gradient List.idx")), "Sunset\n");

    DefaultHeadlessUIServices().UseRealClock();  // the clicks froze it; the script timer needs it
    shader.GetGradientUnit().GetGradient().SetWhiteToBlack();
    bool loaded = false;
    QueueGradientEditorScript([&](DravGradientEditor& editor) {
        ASSERT_EQ(editor.Presets().size(), 1u) << "the saved preset is read from the folder";
        for (int i = 0; i < 2; ++i) {  // a double click on the preset's swatch
            Press(editor.Swatch(0), 30, 30);
            Release(editor.Swatch(0), 30, 30);
        }
        PumpAll();
        // The file keeps positions to a few decimals: the stops come back, not their last bits.
        const Gradient& edited = editor.EditedGradient();
        loaded = edited.colorStops.Count() == saved.colorStops.Count() && edited.type == saved.type;
        for (int32_t i = 0; loaded && i < saved.colorStops.Count(); ++i)
            loaded = std::fabs(edited.colorStops[i].position - saved.colorStops[i].position) < 1e-4;
        EXPECT_EQ(editor.RememberedName(), "") << "the first preset is not remembered";
        editor.PostNotify(DravGradientEditor::kOkId, 0, qvEvent::kCommand);
    });
    ASSERT_TRUE(shader.RunEditor(top.get(), 5, 0, false));
    EXPECT_TRUE(loaded);
    const Gradient reloaded = shader.GetGradientUnit().GetGradient();
    EXPECT_EQ(reloaded.colorStops.Count(), saved.colorStops.Count());

    QueueGradientEditorScript([](DravGradientEditor& editor) {
        editor.EditedGradient().type = Gradient::kSquare;
        editor.PostNotify(DravGradientEditor::kCancelId, 0, qvEvent::kCommand);
    });
    EXPECT_FALSE(shader.RunEditor(top.get(), 5, 0, false));
    EXPECT_TRUE(shader.GetGradientUnit().GetGradient().Equals(reloaded)) << "Cancel changes nothing";
}

TEST_F(GradientEditorTest, EachShaderHasItsOwnUndoHistory) {
    ShaderGradient first, second;
    const Gradient secondBefore = second.GetGradientUnit().GetGradient();
    QueueGradientEditorScript([](DravGradientEditor& editor) {
        editor.PostNotify(DravGradientEditor::kFirstTypeId + 6, 0, qvEvent::kCommand);  // Circle
        PumpAll();
        editor.PostNotify(DravGradientEditor::kOkId, 0, qvEvent::kCommand);
    });
    ASSERT_TRUE(first.RunEditor(top.get(), 5, 0, false));
    EXPECT_EQ(first.GetGradientUnit().GetGradient().type, Gradient::kCircle);
    EXPECT_EQ(first.EditHistory().snapshots.size(), 1u);

    QueueGradientEditorScript([](DravGradientEditor& editor) {
        qvEvent key;
        key.kind = qvEvent::kKeyDown;
        key.keyCode = 'Z';
        key.control = true;
        editor.OnKeyDown(key);
        editor.PostNotify(DravGradientEditor::kOkId, 0, qvEvent::kCommand);
    });
    ASSERT_TRUE(second.RunEditor(top.get(), 5, 0, false));
    EXPECT_TRUE(second.GetGradientUnit().GetGradient().Equals(secondBefore))
        << "Ctrl+Z in another shader's editor does not bring the first shader's gradient";
    EXPECT_TRUE(second.EditHistory().snapshots.empty());
}

TEST_F(GradientEditorTest, UndoKeepsTwentySnapshotsAndDropsRedoAfterAnEdit) {
    GradientUnit unit;
    auto editor = OpenEditor(unit);
    GradientEditHistory history;
    editor->SetHistory(&history);
    Gradient& gradient = editor->EditedGradient();
    for (int32_t i = 0; i < 21; ++i) {
        editor->PushUndo();
        gradient.AddColorStop(ColorStop(0.01 * (i + 1), 0, 0, 0));
    }
    EXPECT_EQ(history.snapshots.size(), 20u);
    EXPECT_EQ(history.position, 19);
    const int32_t stops = gradient.colorStops.Count();
    editor->Undo();
    editor->Undo();
    EXPECT_EQ(gradient.colorStops.Count(), stops - 2);
    editor->Redo();
    EXPECT_EQ(gradient.colorStops.Count(), stops - 1);
    editor->PushUndo();  // a new edit after the undos
    EXPECT_EQ(history.position, int32_t(history.snapshots.size()) - 1);
    const size_t kept = history.snapshots.size();
    editor->Redo();
    EXPECT_EQ(history.snapshots.size(), kept) << "nothing is left to redo";

    // Undo after a change of type brings the stops back but keeps the new type.
    editor->PushUndo();
    editor->PostNotify(DravGradientEditor::kFirstTypeId + 8, 0, qvEvent::kCommand);  // Square
    PumpAll();
    gradient.AddColorStop(ColorStop(0.99, 1, 2, 3));
    editor->Undo();
    EXPECT_EQ(gradient.type, Gradient::kSquare);
}

TEST_F(GradientEditorTest, CtrlClicksTurnThePreviewAndTheCentreLeavesItAlone) {
    const qvRect r = DravGradientEditor::PreviewRect();
    const int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    struct Case {
        const char* what;
        int32_t type;
        int32_t x, y;
        double angle;
    };
    const Case kCases[] = {
        {"circle, level and right", Gradient::kCircle, cx + 30, cy, 90},
        {"linear, level and right", Gradient::kLinear, cx + 30, cy, 270},
        {"circle, above", Gradient::kCircle, cx, cy - 30, 360},
        {"linear, above", Gradient::kLinear, cx, cy - 30, 540},
        {"circle, below", Gradient::kCircle, cx, cy + 30, 180},
        {"linear, below", Gradient::kLinear, cx, cy + 30, 360},
        {"circle, the centre itself", Gradient::kCircle, cx, cy, 360},
    };
    // One editor serves every case: the type decides only the 180 degrees added.
    GradientUnit unit;
    auto editor = OpenEditor(unit);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        editor->EditedGradient().type = c.type;
        if (c.x == cx && c.y == cy) PressPreview(*editor, cx, cy - 30, true);  // a known angle first
        PressPreview(*editor, c.x, c.y, true);
        EXPECT_TRUE(std::isfinite(DravGradientEditor::PreviewAngle()));
        // Degrees come from the radians with a constant of nine digits.
        EXPECT_NEAR(DravGradientEditor::PreviewAngle(), c.angle, 1e-5);
        EXPECT_TRUE(std::isfinite(editor->EditedUnit().rotation));
    }
}

TEST_F(GradientEditorTest, UniquePresetNames) {
    const std::vector<std::string> sky = {"Sky 1", "Sky 7", "Cloud_3"};
    struct Case {
        const char* name;
        std::vector<std::string> existing;
        std::string expected;
    };
    const Case kCases[] = {
        {"", {}, "Gradient 1"},
        {"Gradient", {"Gradient 4"}, "Gradient 5"},
        {"12345", {}, "Gradient 1"},
        {"Sky", sky, "Sky 8"},
        {"Sky 3", sky, "Sky 8"},
        {"Sky 3", {"Skyline 9"}, "Sky 1"},
        {"Cloud_9", sky, "Cloud_4"},
        {"Dot.", {"Dot.2"}, "Dot.3"},
        // Endless digits are not read as a number; the largest readable one counts.
        {"Big", {"Big 99999999999999999999999", "Big 41"}, "Big 42"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DravGradientEditor::MakeUniquePresetName(c.name, c.existing), c.expected);
    }
    const std::string longName(400, 'x');
    const std::string made = DravGradientEditor::MakeUniquePresetName(longName.c_str(), {});
    EXPECT_LE(made.size(), DravGradientManager::kMaxRecordNameChars);
    EXPECT_TRUE(IsUsableRecordName(made.c_str()));
}

TEST_F(GradientEditorTest, RenamesKeepTheListAsTheFolderIs) {
    GradientUnit unit;
    auto editor = OpenEditor(unit);
    DefaultHeadlessUIServices().QueueTextAnswer("Dawn");
    editor->PresetCommand(1);
    DefaultHeadlessUIServices().QueueTextAnswer("Dusk");
    editor->PresetCommand(1);
    PumpAll();
    ASSERT_EQ(editor->Presets().size(), 2u);
    ASSERT_EQ(editor->SelectedPreset(), 1);
    auto rename = [&](const char* text) {
        editor->NameField().SetText(text);
        editor->PostNotify(DravGradientEditor::kNameFieldId, 0, qvEvent::kCommand);
        PumpAll();
    };
    struct Case {
        const char* what;
        const char* text;
        const char* nameAfter;
        bool message;
    };
    const Case kCases[] = {
        {"a path", "../Elsewhere", "Dusk", true},
        {"a separator", "a/b", "Dusk", true},
        {"taken", "Dawn", "Dusk", true},
        {"a leading blank", " Night", "Dusk", false},
        {"fine", "Night", "Night", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const size_t before = Messages();
        rename(c.text);
        EXPECT_STREQ(editor->Presets()[1]->GetName(), c.nameAfter);
        EXPECT_EQ(Messages(), before + (c.message ? 1 : 0));
    }
    EXPECT_TRUE(std::filesystem::exists(LibraryFile("Night.qgr")));
    EXPECT_FALSE(std::filesystem::exists(LibraryFile("Dusk.qgr")));

    // The file went away behind the editor's back: the move fails, the person is told, and
    // the preset keeps the name its folder knows.
    std::filesystem::remove(LibraryFile("Night.qgr"));
    const size_t before = Messages();
    rename("Evening");
    EXPECT_EQ(Messages(), before + 1);
    EXPECT_STREQ(editor->Presets()[1]->GetName(), "Night");
    EXPECT_EQ(editor->NameField().GetText(), "Night");
    EXPECT_FALSE(std::filesystem::exists(LibraryFile("Evening.qgr")));
}

TEST_F(GradientEditorTest, SavingUnderATakenNameAsksToReplaceOrTakesTheNextNumber) {
    GradientUnit unit;
    auto editor = OpenEditor(unit);
    HeadlessUIServices& ui = DefaultHeadlessUIServices();
    for (const char* name : {"Sky 1", "Sea"}) {
        ui.QueueTextAnswer(name);
        editor->PresetCommand(1);
    }
    // "No" proposes the next number; the person takes it.
    ui.QueueTextAnswer("Sky 1");
    ui.QueueAlertAnswer(2);
    ui.QueueTextAnswer("Sky 2");
    editor->PresetCommand(1);
    EXPECT_EQ(ui.Prompts().back().defaultText, "Sky 2");
    // "Yes" replaces the preset in its place.
    editor->EditedGradient().type = Gradient::kTriangle;
    ui.QueueTextAnswer("Sky 1");
    ui.QueueAlertAnswer(1);
    editor->PresetCommand(1);
    PumpAll();
    ASSERT_EQ(editor->Presets().size(), 3u);
    EXPECT_STREQ(editor->Presets()[0]->GetName(), "Sky 1");
    EXPECT_EQ(static_cast<const Gradient*>(editor->Presets()[0]->Data())->type, Gradient::kTriangle);
    EXPECT_EQ(ReadWholeFile(LibraryFile("Gradient List.idx")), "Sky 1\nSea\nSky 2\n");
    // A name that cannot be a file name is refused and asked for again.
    ui.QueueTextAnswer("../up");
    ui.QueueTextCancel();
    editor->PresetCommand(1);
    EXPECT_EQ(editor->Presets().size(), 3u);
    EXPECT_NE(ui.Messages().back().text.find("cannot name a preset file"), std::string::npos);
}

TEST_F(GradientEditorTest, Screenshot) {
    GradientUnit unit;
    unit.GetGradient().type = Gradient::kCircle;
    auto editor = OpenEditor(unit);
    for (const char* name : {"Glow", "Ring"}) {
        DefaultHeadlessUIServices().QueueTextAnswer(name);
        editor->PresetCommand(1);
        editor->EditedGradient().type = Gradient::kLinear;
    }
    editor->ShowGradient(true);
    PumpAll();
    editor->RedrawDirty(true);
    // The preview shows the ramp over the checkerboard: not one flat colour.
    const ImageBuffer& preview = editor->PreviewImage();
    EXPECT_NE(preview.GetPixel(88, 10).red, preview.GetPixel(88, 70).red);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-test-output";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "gradient_editor.png").string();
    ASSERT_TRUE(SaveWindowScreenshot(editor->GetNativeHandle(), path));
    std::printf("gradient editor screenshot: %s\n", path.c_str());
}

// A new user's editor lists the factory gradients of the library the first start installed.
TEST_F(GradientEditorTest, ANewUserFindsTheFactoryGradients) {
    FactoryInstall install;
    CreateLibraryFolders(kProductFolderName, LibraryReinstall{});
    GradientUnit unit;
    auto editor = OpenEditor(unit);
    std::vector<std::string> names;
    for (const auto& preset : editor->Presets()) names.emplace_back(preset->GetName());
    EXPECT_GE(names.size(), 12u);
    EXPECT_NE(std::find(names.begin(), names.end(), "Sunset"), names.end());
    for (const auto& preset : editor->Presets()) EXPECT_NE(preset->Thumbnail(), nullptr) << preset->GetName();
    editor->RedrawDirty(true);
    const std::string path = (std::filesystem::temp_directory_path() / "tolbrane-factory-gradients.png").string();
    EXPECT_TRUE(SaveWindowScreenshot(editor->GetNativeHandle(), path)) << path;
}

}  // namespace
}  // namespace tolbtest
