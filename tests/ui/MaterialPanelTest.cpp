// The Material Editor and the Material Docks: a channel edited in the editor changes how
// the letters render; the docks show the primary selection's materials; the saved states
// read only what they can hold; the mapping extent stays finite.
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"

#include "ui/controls/DravMaterialChannel.h"
#include "ui/controls/DravShaderBlock.h"
#include "ui/controls/DravSwatchControl.h"
#include "ui/panels/DravBinUIStates.h"
#include "toolkit/controls/qvEditField.h"
#include "ui/panels/Drav3DPanel.h"
#include "ui/views/DravSceneView.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravMaterialPanel.h"
#include "ui/panels/DravPalettePanel.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/StyleList.h"
#include "host/TolbranePlug.h"
#include "managers/DravFrameManager.h"
#include "managers/DravMaterialManager.h"
#include "managers/DravObjectManager.h"
#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "render/ViewRenderState.h"
#include "extrude/ObjectX.h"
#include "objects/ObjectP.h"
#include "scene/NodeTransform.h"
#include "platform/UIServices.h"
#include "materials/MaterialChannel.h"
#include "objects/Object.h"
#include "materials/MaterialStack.h"
#include "materials/MaterialX.h"
#include "materials/ShaderBlock.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/qvPicture.h"
#include "toolkit/controls/qvDragCtl.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureFrame.h"
#include "toolkit/controls/qvTransform.h"
#include "toolkit/controls/qvTwirlyPane.h"
#include "scene/SceneX.h"
#include "toolkit/qvEvent.h"
#include "foundation/FloatColor.h"

#include "platform/win/Win32Menus.h"
#include "platform/win/WindowInput.h"
#include "platform/win/WindowPresentation.h"

#include "support/SceneTextStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// The mean colour of the covered pixels of a render of the working scene.
FloatColor MeanColour(const std::string& png) {
    SceneX& scene = Scene();
    DravSceneRenderer& renderer = GetApp()->GetSceneManager()->GetRenderer();
    ViewRenderState state;
    state.Assign(renderer.state);
    DravSceneRenderer::PrepareDraftRenderState(state, 240, 135, 1.0);
    std::unique_ptr<ImageBuffer> image = renderer.RenderSceneToImage(scene, state);
    FloatColor sum{0, 0, 0, 0};
    if (image == nullptr) return sum;
    if (!png.empty()) {
        EXPECT_EQ(image->SaveToFile(png.c_str(), false), 0);
    }
    // The letters are the pixels that differ from the background in the corner.
    const FloatColor corner = image->GetPixel(0, 0);
    double count = 0;
    for (int32_t y = 0; y < image->GetHeight(); ++y)
        for (int32_t x = 0; x < image->GetWidth(); ++x) {
            const FloatColor p = image->GetPixel(x, y);
            if (std::fabs(p.red - corner.red) + std::fabs(p.green - corner.green) + std::fabs(p.blue - corner.blue) < 0.05f)
                continue;
            sum.red += p.red, sum.green += p.green, sum.blue += p.blue;
            ++count;
        }
    if (count > 0) sum.red /= float(count), sum.green /= float(count), sum.blue /= float(count);
    sum.alpha = float(count);
    return sum;
}

TEST_F(SetupWindowSession, TheMaterialEditorsColourChannelChangesHowTheLettersRender) {
    FloatColor before, after;
    std::vector<int32_t> shownChannels;
    std::string editedName;
    bool saved = false;
    const auto folder = std::filesystem::temp_directory_path();
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectManager& objects = *GetApp()->GetObjectManager();
        for (int32_t i = 0; i < Scene().ObjectCount(); ++i)
            if (dynamic_cast<ObjectX*>(Scene().GetObject(i)) != nullptr)
                Scene().AddToSelection(Scene().GetObject(i), false, false, false);
        objects.SelectionChanged(true);
        auto* paint = new MaterialX(Scene(), "Paint");
        paint->SetBaseColor(FloatColor{0.9f, 0.1f, 0.1f, 1.0f});
        for (int32_t part = 0; part < 6; ++part) objects.AssignMaterialToSelection(part, "Paint", false, false);
        before = MeanColour("");

        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(6);
        auto* editor = dynamic_cast<DravMaterialPanel*>(frames.GetPanel(6));
        ASSERT_NE(editor, nullptr);
        DravMaterialStyle* style = GetApp()->GetMaterialManager()->AddStyleForMaterial(*paint);
        editor->SetMaterialStyle(style);
        editedName = editor->CurrentStyle()->GetName();
        shownChannels = editor->ShownChannels();
        auto* colour = dynamic_cast<DravMaterialChannelColor*>(editor->Pane(0));
        ASSERT_NE(colour, nullptr);
        colour->SetBaseColor(0.1, 0.9, 0.1);
        editor->PostNotify(DravMaterialPanel::kFirstPaneId, DravMaterialChannel::kNotifyValue, qvEvent::kOther);
        after = MeanColour((folder / "tolbrane-material-edit-render.png").string());
        saved = SaveWindowScreenshot(editor->GetNativeHandle(), (folder / "tolbrane-material-panel.png").string());
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(editedName, "Paint");
    EXPECT_EQ(shownChannels, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    ASSERT_GT(before.alpha, 50.0f) << "the letters cover the picture";
    EXPECT_GT(before.red, before.green + 0.05f);
    EXPECT_GT(after.green, before.green + 0.05f) << "the letters turned green";
    EXPECT_LT(after.red, before.red - 0.05f);
    EXPECT_TRUE(saved);
}

// Every edit in the Material Editor writes the colour pane's colour back into the material:
// a colour comes back as the nearest 16-bit value and stays there however often it is
// written (cut off, it darkened a little at every edit and every save).
TEST_F(SetupWindowSession, TheMaterialEditorsColourDoesNotDriftWithEachEdit) {
    struct Case {
        const char* name;
        float red, green, blue;
    };
    // 0.898451 × 65535 = 58879.99: cut off it lost a step at the first write; 0.2 and 0.7
    // lie between steps as well.
    const Case kCases[] = {{"grey of the scene background", 0.898451f, 0.898451f, 0.898451f},
                           {"between steps", 0.2f, 0.7f, 0.333333f},
                           {"the ends", 0.0f, 1.0f, 1.0f}};
    std::vector<std::vector<FloatColor>> written(std::size(kCases));
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(6);
        auto* editor = dynamic_cast<DravMaterialPanel*>(frames.GetPanel(6));
        ASSERT_NE(editor, nullptr);
        auto* paint = new MaterialX(Scene(), "Drift Paint");  // the scene owns it
        editor->SetMaterialStyle(GetApp()->GetMaterialManager()->AddStyleForMaterial(*paint));
        MaterialX* shown = editor->CurrentStyle()->GetMaterial();
        ASSERT_NE(shown, nullptr);
        for (size_t i = 0; i < std::size(kCases); ++i) {
            const Case& c = kCases[i];
            shown->SetBaseColor(FloatColor{c.red, c.green, c.blue, 1.0f});
            for (int edit = 0; edit < 3; ++edit) {
                editor->LoadChannels();  // the panes show the material as it is now
                editor->PostNotify(DravMaterialPanel::kFirstPaneId, DravMaterialChannel::kNotifyValue,
                                   qvEvent::kOther);
                written[i].push_back(shown->GetBaseColor());
            }
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        ASSERT_EQ(written[i].size(), 3u);
        // Half a 16-bit step, and a little for the float the material keeps.
        constexpr float kHalfStep = 0.5f / 65535.0f + 1e-7f;
        EXPECT_NEAR(written[i][0].red, c.red, kHalfStep);
        EXPECT_NEAR(written[i][0].green, c.green, kHalfStep);
        EXPECT_NEAR(written[i][0].blue, c.blue, kHalfStep);
        for (size_t edit = 1; edit < written[i].size(); ++edit) {
            EXPECT_EQ(written[i][edit].red, written[i][0].red) << "edit " << edit;
            EXPECT_EQ(written[i][edit].green, written[i][0].green) << "edit " << edit;
            EXPECT_EQ(written[i][edit].blue, written[i][0].blue) << "edit " << edit;
        }
    }
}

// The material the editor shows when the window closes is kept for the next opening.
TEST_F(SetupWindowSession, TheMaterialEditorsMaterialIsKeptWhenTheWindowCloses) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* paint = new MaterialX(Scene(), "Kept Paint");  // the scene owns it
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(6);
        auto* editor = dynamic_cast<DravMaterialPanel*>(frames.GetPanel(6));
        ASSERT_NE(editor, nullptr);
        editor->SetMaterialStyle(GetApp()->GetMaterialManager()->AddStyleForMaterial(*paint));
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    // The instance's application, through the live record the host holds.
    const std::vector<uint8_t> bytes = host.SequenceBytes();
    LiveSequenceData live{};
    ASSERT_GE(bytes.size(), sizeof live);
    std::memcpy(&live, bytes.data(), sizeof live);
    ASSERT_NE(live.plug, nullptr);
    EXPECT_EQ(live.plug->GetApp()->GetSceneManager()->LastEditedMaterialName(), "Kept Paint");
}

// A name typed into the editor's name field is handed over whole, not cut to 63 characters.
TEST_F(SetupWindowSession, TheMaterialEditorRenamesWithTheWholeTypedName) {
    const std::string longName(100, 'M');
    std::string styleName, materialName;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* paint = new MaterialX(Scene(), "Paint");  // the scene owns it
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(6);
        auto* editor = dynamic_cast<DravMaterialPanel*>(frames.GetPanel(6));
        ASSERT_NE(editor, nullptr);
        DravMaterialStyle* style = GetApp()->GetMaterialManager()->AddStyleForMaterial(*paint);
        editor->SetMaterialStyle(style);
        editor->NameField().SetText(longName.c_str());
        editor->PostNotify(DravMaterialPanel::kNameId, 0, qvEvent::kOther);
        styleName = editor->CurrentStyle()->GetName();
        if (MaterialX* material = style->GetMaterial()) materialName = material->GetName();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(styleName, longName);
    EXPECT_EQ(materialName, longName);
}

TEST_F(SetupWindowSession, TheDocksShowThePrimarySelectionsMaterials) {
    std::string docked;
    int32_t shownDocks = 0;
    bool saved = false;
    const auto path = (std::filesystem::temp_directory_path() / "tolbrane-material-docks.png").string();
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectManager& objects = *GetApp()->GetObjectManager();
        // The first letter alone is the primary selection.
        for (int32_t i = 0; i < Scene().ObjectCount(); ++i)
            if (dynamic_cast<ObjectX*>(Scene().GetObject(i)) != nullptr) {
                Scene().SelectOnly(Scene().GetObject(i), true);
                break;
            }
        objects.SelectionChanged(true);
        auto* paint = new MaterialX(Scene(), "Paint");
        paint->SetBaseColor(FloatColor{0.2f, 0.3f, 0.9f, 1.0f});
        objects.AssignMaterialToSelection(1, "Paint", false, false);
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(7);
        auto* docks = dynamic_cast<DravPalettePanel*>(frames.GetPanel(7));
        ASSERT_NE(docks, nullptr);
        docks->Refresh(0);
        for (int32_t i = 0; i < DravPalettePanel::kDocks; ++i) shownDocks += docks->Dock(i).IsHidden() ? 0 : 1;
        if (docks->Dock(1).HeldStyle() != nullptr) docked = docks->Dock(1).HeldStyle()->GetName();
        saved = SaveWindowScreenshot(docks->GetNativeHandle(), path);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(docked, "Paint");
    EXPECT_EQ(shownDocks, 6) << "a letter has six parts";
    EXPECT_TRUE(saved);
}

// The road to colour a letter: the Material Editor's material dropped on a Material Dock
// dresses the selected letter's part; an edit in the editor then reaches the letter; and a
// double-click on the dock brings the letter's material back into the editor.
TEST_F(SetupWindowSession, TheEditorsMaterialDroppedOnADockColoursTheSelectedLetter) {
    std::string dockedBefore = "?", edited, letterMaterial, docked, reopened;
    FloatColor letterColour{0, 0, 0, 0};
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectManager& objects = *GetApp()->GetObjectManager();
        Object* letter = Scene().FindObject("TextBlock.1 T");
        ASSERT_NE(letter, nullptr);
        Scene().SelectOnly(letter, true);
        objects.SelectionChanged(true);
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(7);
        auto* docks = dynamic_cast<DravPalettePanel*>(frames.GetPanel(7));
        frames.ShowPanel(6);
        auto* editor = dynamic_cast<DravMaterialPanel*>(frames.GetPanel(6));
        ASSERT_NE(docks, nullptr);
        ASSERT_NE(editor, nullptr);
        docks->Refresh(0);
        dockedBefore = docks->Dock(0).HeldStyle() != nullptr ? docks->Dock(0).HeldStyle()->GetName() : "";
        ASSERT_NE(editor->CurrentStyle(), nullptr);
        edited = editor->CurrentStyle()->GetName();

        // What the toolkit hands the material manager when the editor's swatch is dropped
        // on dock 1.
        CurrentDragData = editor->CurrentStyle();
        GetApp()->GetMaterialManager()->DropStyle(&editor->Swatch(), &docks->Dock(0));
        CurrentDragData = nullptr;
        const auto firstMaterial = [letter] {
            MaterialStack* stack = letter->MaterialStackAt(0, true);
            return stack != nullptr ? dynamic_cast<MaterialX*>(stack->GetFirstMaterial()) : nullptr;
        };
        if (MaterialX* material = firstMaterial()) letterMaterial = material->GetName();
        docks->Refresh(0);
        if (docks->Dock(0).HeldStyle() != nullptr) docked = docks->Dock(0).HeldStyle()->GetName();

        auto* colour = dynamic_cast<DravMaterialChannelColor*>(editor->Pane(0));
        ASSERT_NE(colour, nullptr);
        colour->SetBaseColor(0.1, 0.8, 0.2);
        editor->PostNotify(DravMaterialPanel::kFirstPaneId, DravMaterialChannel::kNotifyValue, qvEvent::kOther);
        if (MaterialX* material = firstMaterial()) letterColour = material->GetBaseColor();

        // Another material in the editor; the dock's double-click opens the letter's again.
        editor->PostNotify(DravMaterialPanel::kMenuId, 1, qvEvent::kOther);  // "New Material"
        qvEvent click;
        docks->Dock(0).OnDoubleClick(click);
        if (DravMaterialStyle* style = editor->CurrentStyle(); style != nullptr && style->GetMaterial() != nullptr)
            reopened = style->GetMaterial()->GetName();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(dockedBefore, "") << "a new letter wears the scene's default material";
    EXPECT_EQ(letterMaterial, edited) << "the dock gives the letter the editor's own material";
    EXPECT_EQ(docked, edited);
    EXPECT_NEAR(letterColour.green, 0.8f, 0.01f) << "the editor's edit reaches the letter";
    EXPECT_NEAR(letterColour.red, 0.1f, 0.01f);
    EXPECT_EQ(reopened, edited);
}

/// The panel of that number shown in the window and refreshed, or null.
template <typename PanelT>
PanelT* ShownAndRefreshed(int32_t number) {
    GetApp()->GetFrameManager()->ShowPanel(number);
    setupinput::PumpAll();
    auto* panel = dynamic_cast<PanelT*>(GetApp()->GetFrameManager()->GetPanel(number));
    if (panel != nullptr) panel->Refresh(0);
    setupinput::PumpAll();
    return panel;
}

/// The scene's first extruded object (a letter of the session's text), or null.
Object* FirstExtrudedObject() {
    for (int32_t i = 0; i < Scene().ObjectCount(); ++i)
        if (dynamic_cast<ObjectX*>(Scene().GetObject(i)) != nullptr) return Scene().GetObject(i);
    return nullptr;
}

// The selected dock's material goes to every selected object, a cube as well as the
// letter the docks show; the docks' other materials stay where they are.
TEST_F(SetupWindowSession, TheSelectedDocksDressEverySelectedObject) {
    std::string cubeMaterial, cubeOtherDock;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectManager& objects = *GetApp()->GetObjectManager();
        Object* letter = FirstExtrudedObject();
        ASSERT_NE(letter, nullptr);
        Object* cube = nullptr;
        ASSERT_EQ(objects.CreatePrimitive(&Scene(), true, 4, true, false, nullptr, nullptr, &cube, "Cube"), 0);
        auto* paint = new MaterialX(Scene(), "Paint");
        paint->SetBaseColor(FloatColor{0.9f, 0.3f, 0.2f, 1.0f});
        Scene().SelectOnly(letter, true);
        objects.SelectionChanged(true);
        objects.AssignMaterialToSelection(1, "Paint", false, false);
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(7);
        auto* docks = dynamic_cast<DravPalettePanel*>(frames.GetPanel(7));
        ASSERT_NE(docks, nullptr);
        docks->Refresh(0);
        ASSERT_NE(docks->Dock(1).HeldStyle(), nullptr);
        GetApp()->GetMaterialManager()->Styles().ClickSelect(docks->Dock(1).HeldStyle(), false);

        Scene().AddToSelection(cube, true, false, false);  // the letter stays the primary selection
        objects.SelectionChanged(true);
        objects.ApplyMaterialDocksToSelection();
        objects.SetCurrentObject(cube);
        const NameRef* name = objects.CurrentMaterialName(1);
        if (name != nullptr && name->Value() != nullptr)
            cubeMaterial = static_cast<SceneMember*>(name->Value())->GetName();
        const NameRef* other = objects.CurrentMaterialName(0);
        if (other != nullptr && other->Value() != nullptr)
            cubeOtherDock = static_cast<SceneMember*>(other->Value())->GetName();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(cubeMaterial.rfind("Paint", 0), 0u) << cubeMaterial;
    EXPECT_EQ(cubeOtherDock.rfind("Paint", 0), std::string::npos) << "an unselected dock is not applied";
}

// The docks clicked as a person clicks them: a click selects the dock's material alone in the
// material list, a click with Shift held adds it to what is selected.
TEST_F(SetupWindowSession, AShiftClickOnADockAddsItsMaterialToTheSelection) {
    struct Case {
        bool shift;
        bool firstStaysSelected;
    };
    const Case kCases[] = {{false, false}, {true, true}};
    std::vector<std::pair<bool, bool>> seen;  // dock 0, dock 1 selected after the second click
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectManager& objects = *GetApp()->GetObjectManager();
        Object* letter = FirstExtrudedObject();
        ASSERT_NE(letter, nullptr);
        Scene().SelectOnly(letter, true);
        objects.SelectionChanged(true);
        for (const char* name : {"Coat", "Paint"}) {
            new MaterialX(Scene(), name);
            objects.AssignMaterialToSelection(name[0] == 'C' ? 0 : 1, name, false, false);
        }
        auto* docks = ShownAndRefreshed<DravPalettePanel>(7);
        ASSERT_NE(docks, nullptr);
        ASSERT_TRUE(docks->Dock(0).HeldStyle() != nullptr && docks->Dock(1).HeldStyle() != nullptr);
        ASSERT_NE(docks->Dock(0).HeldStyle(), docks->Dock(1).HeldStyle());
        for (const Case& c : kCases) {
            setupinput::ClickMiddleOf(docks->Dock(0));
            SetKeyStateDown(VK_SHIFT, c.shift);
            setupinput::ClickMiddleOf(docks->Dock(1));
            SetKeyStateDown(VK_SHIFT, false);
            seen.emplace_back(docks->Dock(0).HeldStyle()->GetSelectState() != 0,
                              docks->Dock(1).HeldStyle()->GetSelectState() != 0);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(seen.size(), std::size(kCases));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(kCases[i].shift ? "with Shift" : "without Shift");
        EXPECT_EQ(seen[i].first, kCases[i].firstStaysSelected);
        EXPECT_TRUE(seen[i].second);
    }
}

// The Material Editor's swatch clicked as a person clicks it, another material selected in the
// material list before: a click selects the edited material alone, a click with Shift held
// adds it to the selection.
TEST_F(SetupWindowSession, AShiftClickOnTheMaterialEditorsSwatchAddsItsMaterial) {
    std::vector<bool> otherSelected, editedSelected;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* editor = ShownAndRefreshed<DravMaterialPanel>(6);
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(editor->CurrentStyle(), nullptr);
        StyleList& list = GetApp()->GetMaterialManager()->Styles();
        auto* brick = new DravMaterialStyle(&Scene(), *new MaterialX(Scene(), "Brick"), 1);
        list.AddAt(brick, -2, -2);
        for (const bool shift : {false, true}) {
            list.ClickSelect(brick, false);
            SetKeyStateDown(VK_SHIFT, shift);
            setupinput::ClickMiddleOf(editor->Swatch());
            SetKeyStateDown(VK_SHIFT, false);
            otherSelected.push_back(brick->GetSelectState() != 0);
            editedSelected.push_back(editor->CurrentStyle()->GetSelectState() != 0);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(otherSelected, (std::vector<bool>{false, true})) << "the material selected before: click, Shift-click";
    EXPECT_EQ(editedSelected, (std::vector<bool>{true, true}));
}

TEST(MaterialPanelState, ChannelOpenTakesOnlyTheEditorsChannels) {
    DravMaterialPanelUIState state;
    const tolbtest::ReadOutcome outcome = tolbtest::ReadText(
        state, "ChannelOpen 3 on\nChannelOpen 2147483647 1\nChannelOpen -4 1\nChannelOpen 9 1\nChannelOpen 10 1\n"
               "CurrentMaterial \"Gold\"\nend DravMaterialPanelUIState\n");
    EXPECT_TRUE(outcome.closed);
    EXPECT_EQ(outcome.failures, 3) << "indices outside the ten panes are refused";
    ASSERT_EQ(state.openFlags.size(), 10u);
    EXPECT_EQ(state.openFlags[3], 1);
    EXPECT_EQ(state.openFlags[9], 1);
    EXPECT_EQ(state.openFlags[0], 0);
    EXPECT_EQ(state.materialName, "Gold");
}

TEST(MaterialPanelState, BinStatesCloseOnlyOnTheirOwnName) {
    std::unique_ptr<qvUIState> state = NewObjectStylePanelUIState();
    const tolbtest::ReadOutcome wrong = tolbtest::ReadText(
        *state, "BinScrollPos 4\nShowStyleNamesAndNotes 1\nend " + std::string(300, 'D') + "\n");
    EXPECT_FALSE(wrong.closed) << "a long or foreign name does not close the block";
    const tolbtest::ReadOutcome right = tolbtest::ReadText(*state, "BinScrollPos -3\nend DravObjectStylePanelUIState\n");
    EXPECT_TRUE(right.closed);
    EXPECT_EQ(tolbtest::WriteText(*state),
              "begin DravObjectStylePanelUIState\n BinScrollPos 0\n ShowStyleNamesAndNotes 1\nend DravObjectStylePanelUIState\n");
}

TEST(MaterialDocks, TheMappingExtentStaysFinite) {
    struct Case {
        const char* name;
        double width, height;
        int32_t tilesX, tilesY;
        double expectedWidth, expectedHeight;
    };
    const Case kCases[] = {
        {"square part, square tiles", 100, 100, 1, 1, 100, 100},
        {"wide extent, square tiles", 200, 100, 1, 1, 200, 200},
        {"tall extent, square tiles", 100, 200, 1, 1, 200, 200},
        {"two tiles across", 200, 100, 2, 1, 200, 100},
        {"UV, spherical and camera mappings have no extent", 0, 0, 1, 1, 0, 0},
        {"a flat box", 150, 0, 1, 1, 150, 0},
        {"no tiles", 100, 50, 0, 0, 100, 100},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        double w = -1, h = -1;
        DravPalettePanel::AspectCorrectedExtent(c.width, c.height, c.tilesX, c.tilesY, w, h);
        EXPECT_TRUE(std::isfinite(w) && std::isfinite(h));
        EXPECT_DOUBLE_EQ(w, c.expectedWidth);
        EXPECT_DOUBLE_EQ(h, c.expectedHeight);
    }
}

// Copy and paste in the Material Editor: a channel's whole block list onto another
// material's channel, one block onto a selected row; the menu offers only what the
// selection takes.
TEST_F(SetupWindowSession, TheMaterialEditorCopiesAndPastesBlocks) {
    struct MenuState {
        bool copy, paste;
    };
    std::vector<MenuState> menus;
    int32_t listPasted = 0, rowPasted = 0;
    double pastedBlend = 0, rowBlend = 0, untouchedBlend = 0;
    bool refused = true;
    int32_t kindAfterSwitch = -1;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto make = [](const char* name, int32_t blocks) {
            auto* material = new MaterialX(Scene(), name);
            MaterialChannel* colour = material->Channel(0);
            colour->ForgetBlocks();
            for (int32_t i = 0; i < blocks; ++i) {
                ShaderBlock block;
                block.blendingAmount = i == 1 ? 0.25 : 1.0;
                colour->AddBlock(&block);
            }
            return GetApp()->GetMaterialManager()->AddStyleForMaterial(*material);
        };
        DravMaterialStyle* source = make("Source", 2);
        DravMaterialStyle* target = make("Target", 1);
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(6);
        auto* editor = dynamic_cast<DravMaterialPanel*>(frames.GetPanel(6));
        ASSERT_NE(editor, nullptr);
        auto menuState = [&] {
            editor->UpdateCommandMenu();
            qvMenu& menu = editor->CommandMenu();
            menus.push_back({menu.IsItemEnabled(6), menu.IsItemEnabled(7)});
        };
        editor->SetMaterialStyle(source);
        menuState();  // nothing selected
        editor->Pane(0)->Thumbnail()->SetSelected(true, false);
        menuState();
        editor->PostNotify(DravMaterialPanel::kMenuId, 6, qvEvent::kOther);

        editor->SetMaterialStyle(target);
        kindAfterSwitch = editor->SelectionKind();  // the source's selection stays behind
        editor->DeselectAllBlocks();
        refused = !editor->PasteSelection();  // nothing selected takes the list
        editor->Pane(0)->Thumbnail()->SetSelected(true, false);
        menuState();
        editor->PostNotify(DravMaterialPanel::kMenuId, 7, qvEvent::kOther);
        MaterialChannel& pasted = *target->GetMaterial()->Channel(0);
        listPasted = pasted.BlockCount();
        pastedBlend = pasted.BlockCount() > 1 ? pasted.GetBlock(1)->blendingAmount : 0;

        // One block: row 1 of the source onto row 0 of the target.
        editor->SetMaterialStyle(source);
        editor->DeselectAllBlocks();
        editor->Pane(0)->Entry(1)->CombinedThumbnail()->SetSelected(true, false);
        editor->PostNotify(DravMaterialPanel::kMenuId, 6, qvEvent::kOther);
        editor->SetMaterialStyle(target);
        editor->DeselectAllBlocks();
        pasted.GetBlock(1)->blendingAmount = 0.5;
        editor->SetMaterialStyle(target);
        editor->Pane(0)->Entry(0)->CombinedThumbnail()->SetSelected(true, false);
        editor->PostNotify(DravMaterialPanel::kMenuId, 7, qvEvent::kOther);
        rowPasted = pasted.BlockCount();
        rowBlend = pasted.GetBlock(0)->blendingAmount;
        untouchedBlend = pasted.GetBlock(1)->blendingAmount;
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_FALSE(menus[0].copy) << "nothing selected: nothing to copy";
    EXPECT_FALSE(menus[0].paste);
    EXPECT_TRUE(menus[1].copy);
    EXPECT_FALSE(menus[1].paste) << "the clipboard holds no block list yet";
    EXPECT_TRUE(menus[2].paste);
    EXPECT_EQ(kindAfterSwitch, 0) << "another material starts without a selection";
    EXPECT_TRUE(refused);
    EXPECT_EQ(listPasted, 2) << "the whole list replaces the target's";
    EXPECT_DOUBLE_EQ(pastedBlend, 0.25);
    EXPECT_EQ(rowPasted, 2) << "a row paste keeps the stack's length";
    EXPECT_DOUBLE_EQ(rowBlend, 0.25);
    EXPECT_DOUBLE_EQ(untouchedBlend, 0.5);
}

// The docks' mapping pane: its transform control moves the map of every selected object
// that wears the dock's material; a planar mapping asks whether to spread over several
// objects, the UV mappings never ask, and a fractured object with its own pieces spreads
// without asking.
// The first `count` letters selected and dressed in "Paint" on part 0, and the Material
// Docks open with dock 1 selected; null when the window lacks something for it.
DravPalettePanel* DocksOfPaintedLetters(size_t count, std::vector<Object*>& outLetters) {
    DravObjectManager& objects = *GetApp()->GetObjectManager();
    outLetters.clear();
    for (int32_t i = 0; i < Scene().ObjectCount(); ++i)
        if (dynamic_cast<ObjectX*>(Scene().GetObject(i)) != nullptr) outLetters.push_back(Scene().GetObject(i));
    if (outLetters.size() < count) return nullptr;
    outLetters.resize(count);
    Scene().ClearSelection(true);
    for (Object* letter : outLetters) Scene().AddToSelection(letter, true, false, false);
    objects.SelectionChanged(true);
    new MaterialX(Scene(), "Paint");  // the scene owns it
    objects.AssignMaterialToSelection(0, "Paint", false, false);
    DravFrameManager& frames = *GetApp()->GetFrameManager();
    frames.ShowPanel(7);
    auto* docks = dynamic_cast<DravPalettePanel*>(frames.GetPanel(7));
    if (docks == nullptr) return nullptr;
    docks->Refresh(0);
    docks->PostNotify(DravPalettePanel::kFirstDockId, 0, qvEvent::kOther);  // selects dock 1
    return docks->SelectedDock() == 0 ? docks : nullptr;
}

TEST_F(SetupWindowSession, TheDocksMappingPaneTransformsAndSpreads) {
    std::vector<double> moved;
    int32_t asked = 0, askedForUV = 0, askedForPieces = 0;
    bool spreadBoth = false, sameCentre = false, uvSpread = true, piecesSpread = false, saved = false;
    double cameraAspect = 0, frameAspect = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravObjectManager& objects = *GetApp()->GetObjectManager();
        std::vector<Object*> letters;
        DravPalettePanel* docks = DocksOfPaintedLetters(2, letters);
        ASSERT_NE(docks, nullptr);
        auto item = [&](size_t letter) { return letters[letter]->MaterialStackAt(0, true)->FirstItem(); };

        qvPlacement placement;
        placement.translation[0] = 25.0;
        placement.scale[0] = placement.scale[1] = 2.0;
        docks->MapTransform().LoadTransform(placement);
        docks->PostNotify(DravPalettePanel::kTransformId, 0, qvEvent::kOther);
        for (size_t i = 0; i < 2; ++i) moved.push_back(item(i)->mapTransform.GetTranslate().x);
        saved = SaveWindowScreenshot(docks->GetNativeHandle(),
                                     (std::filesystem::temp_directory_path() / "tolbrane-docks-mapping.png").string());

        auto& ui = DefaultHeadlessUIServices();
        size_t before = ui.Alerts().size();
        ui.QueueAlertAnswer(1);
        auto* mappings = dynamic_cast<qvMenu*>(docks->MappingPane().FindChild(DravPalettePanel::kMappingMenuId));
        ASSERT_NE(mappings, nullptr);
        QueueMenuChoice(6);  // "Front (Planar Z+)", picked from the menu the mouse opened
        setupinput::ClickMiddleOf(*mappings);
        ASSERT_EQ(mappings->GetSelectedValue(), 6);
        asked = int32_t(ui.Alerts().size() - before);
        spreadBoth = item(0)->applySpread && item(1)->applySpread;
        sameCentre = item(0)->applyCenter.x == item(1)->applyCenter.x;
        // The camera mapping keeps the rendered frame's aspect, not a square one: a wide frame,
        // as the host's layer gives it (set here, so that no earlier render decides it).
        {
            ViewRenderState& wide = GetApp()->GetSceneManager()->GetRenderer().state;
            wide.outputWidth = 640.0;
            wide.outputHeight = 360.0;
            wide.pixelAspect = 1.0;
        }
        ui.QueueAlertAnswer(1);
        mappings->SelectValue(14);  // "Camera View"
        docks->PostNotify(DravPalettePanel::kMappingMenuId, 14, qvEvent::kOther);
        cameraAspect = item(0)->applyCenter.y;
        const ViewRenderState& rendered = GetApp()->GetSceneManager()->GetRenderer().state;
        frameAspect = rendered.pixelAspect * rendered.outputWidth / rendered.outputHeight;
        before = ui.Alerts().size();
        uvSpread = docks->DecideSpread(1);
        askedForUV = int32_t(ui.Alerts().size() - before);

        // A fractured box selected with one of its own pieces.
        Object* whole = nullptr;
        Object* piece = nullptr;
        objects.CreatePrimitive(&Scene(), false, 4, false, false, nullptr, nullptr, &whole, "Whole");
        objects.CreatePrimitive(&Scene(), false, 4, false, false, nullptr, nullptr, &piece, "Piece");
        ASSERT_NE(whole, nullptr);
        ASSERT_NE(piece, nullptr);
        piece->SetParent(whole->GetNameRef());
        whole->SetStateFlags(Object::kStateHasFragments, true);
        piece->SetStateFlags(Object::kStateIsFragment, true);
        Scene().ClearSelection(true);
        Scene().AddToSelection(whole, true, false, false);
        Scene().AddToSelection(piece, true, false, false);
        objects.SelectionChanged(true);
        before = ui.Alerts().size();
        piecesSpread = docks->DecideSpread(6);
        askedForPieces = int32_t(ui.Alerts().size() - before);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(moved, (std::vector<double>{25.0, 25.0})) << "both letters wear the moved map";
    EXPECT_TRUE(saved);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(spreadBoth);
    EXPECT_TRUE(sameCentre) << "spread maps through the box of both";
    EXPECT_GT(frameAspect, 1.2) << "the host's layer is wider than high";
    EXPECT_NEAR(cameraAspect, frameAspect, 1e-9);
    EXPECT_FALSE(uvSpread);
    EXPECT_EQ(askedForUV, 0);
    EXPECT_TRUE(piecesSpread);
    EXPECT_EQ(askedForPieces, 0);
}

// The mapping and tiling menus are one undo step each: Edit > Undo takes the mapping back
// and leaves the material assignment before it. X and Y keep to 1..100 under their
// captions, tiling 1 reads "None - Last Color", and the pane shows the dock's thumbnail.
TEST_F(SetupWindowSession, TheDocksMappingMenusUndoAndTheTilingFieldsKeepTheirLimits) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        std::vector<Object*> letters;
        DravPalettePanel* docks = DocksOfPaintedLetters(1, letters);
        ASSERT_NE(docks, nullptr);
        Object* letter = letters[0];
        MaterialStackItem* item = letter->MaterialStackAt(0, true)->FirstItem();
        ASSERT_NE(item, nullptr);
        const int32_t mappingBefore = item->mappingStyle;
        ASSERT_NE(mappingBefore, 6);

        // The pane's picture is the dock's thumbnail, not a black square.
        const qvPicture* shown = docks->DockPicture().Picture();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetWidth(), 50);
        EXPECT_EQ(shown->GetHeight(), 50);
        float brightest = 0.0f;
        for (int32_t y = 0; y < shown->GetHeight(); ++y)
            for (int32_t x = 0; x < shown->GetWidth(); ++x) {
                const FloatColor c = shown->GetPixel(x, y);
                brightest = std::max({brightest, c.red, c.green, c.blue});
            }
        EXPECT_GT(brightest, 0.2f) << "the material's swatch, not a black square";

        auto* mappings = dynamic_cast<qvMenu*>(docks->MappingPane().FindChild(DravPalettePanel::kMappingMenuId));
        auto* tiling = dynamic_cast<qvMenu*>(docks->MappingPane().FindChild(DravPalettePanel::kTilingMenuId));
        ASSERT_NE(mappings, nullptr);
        ASSERT_NE(tiling, nullptr);
        QueueMenuChoice(6);  // "Front (Planar Z+)", picked from the menu the mouse opened
        setupinput::ClickMiddleOf(*mappings);
        ASSERT_EQ(mappings->GetSelectedValue(), 6);
        EXPECT_EQ(letter->MaterialStackAt(0, true)->FirstItem()->mappingStyle, 6);
        frame.PostNotify(2000, 2001, qvEvent::kOther);  // Edit > Undo
        MaterialStackItem* undone = letter->MaterialStackAt(0, true)->FirstItem();
        ASSERT_NE(undone, nullptr);
        EXPECT_EQ(undone->mappingStyle, mappingBefore) << "the undo takes the mapping back";
        ASSERT_NE(undone->GetMaterial(), nullptr);
        EXPECT_STREQ(undone->GetMaterial()->GetName(), "Paint") << "and leaves the material";

        docks->Refresh(0);
        docks->PostNotify(DravPalettePanel::kFirstDockId, 0, qvEvent::kOther);
        QueueMenuChoice(3);
        setupinput::ClickMiddleOf(*tiling);
        EXPECT_EQ(letter->MaterialStackAt(0, true)->FirstItem()->tilingStyle, 3);
        frame.PostNotify(2000, 2001, qvEvent::kOther);
        EXPECT_NE(letter->MaterialStackAt(0, true)->FirstItem()->tilingStyle, 3) << "the tiling menu undoes too";

        // X and Y: captioned, and a typed 500 is stored as 100, a 0 as 1.
        docks->Refresh(0);
        docks->PostNotify(DravPalettePanel::kFirstDockId, 0, qvEvent::kOther);
        struct Typed {
            int32_t id;
            const char* text;
            double stored;
        };
        for (const Typed t : {Typed{DravPalettePanel::kTilingXId, "500", 100.0},
                              Typed{DravPalettePanel::kTilingYId, "0", 1.0},
                              Typed{DravPalettePanel::kTilingXId, "7", 7.0}}) {
            SCOPED_TRACE(t.text);
            auto* field = dynamic_cast<qvCapEd*>(docks->MappingPane().FindChild(t.id));
            ASSERT_NE(field, nullptr);
            EXPECT_STREQ(field->GetCaption()->GetTitle(), t.id == DravPalettePanel::kTilingXId ? "X" : "Y");
            field->GetField()->SetText(t.text);
            field->GetField()->Commit();
            const MaterialStackItem& written = *letter->MaterialStackAt(0, true)->FirstItem();
            EXPECT_EQ(t.id == DravPalettePanel::kTilingXId ? written.tilingX : written.tilingY, t.stored);
        }
        QueueMenuChoice(1);
        setupinput::ClickMiddleOf(*tiling);
        EXPECT_EQ(tiling->LabelText(), "None - Last Color");
        EXPECT_TRUE(SaveWindowScreenshot(
            docks->GetNativeHandle(),
            (std::filesystem::temp_directory_path() / "tolbrane-docks-tiling.png").string()));
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// Entering a view lets go of the Material Editor's blocks, also while the view shows the
// Render Test picture: Delete then takes the selected letter, not the selected block.
TEST_F(SetupWindowSession, DeleteInAViewShowingTheRenderTestTakesTheLetterNotTheBlock) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(1);
        frames.ShowPanel(4);
        frames.ShowPanel(6);
        auto* material = new MaterialX(Scene(), "Layers");  // the scene owns it
        material->SetAlwaysSaved(true);
        MaterialChannel* colour = material->Channel(0);
        colour->ForgetBlocks();
        for (int i = 0; i < 2; ++i) {
            ShaderBlock block;
            colour->AddBlock(&block);
        }
        auto* editor = dynamic_cast<DravMaterialPanel*>(frames.GetPanel(6));
        auto* preview = dynamic_cast<Drav3DPanel*>(frames.GetPanel(1));
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(preview, nullptr);
        editor->SetMaterialStyle(GetApp()->GetMaterialManager()->AddStyleForMaterial(*material));
        editor->Pane(0)->Entry(0)->SelectEntry();
        ASSERT_EQ(editor->SelectionKind(), DravMaterialPanel::kRowSelected);
        SceneMember* letter = Scene().FindMember("TextBlock.1 o");
        ASSERT_NE(letter, nullptr);
        Scene().ClearSelection(true);
        Scene().AddToSelection(letter, true, false, false);

        DravSceneView& view = *preview->View(0);
        view.SetPreviewShown(true);  // the Render Test picture is on show
        SetKeyboardFocusTo(&view);   // the view was clicked before
        qvRect local;
        view.GetLocalBounds(local);
        // 3D Preview's tab comes to the front and the mouse comes from its shelf into the view.
        frames.ShowPanel(1);
        setupinput::PumpAll();
        const POINT outside = setupinput::ScreenPoint(*preview, 3, 3);
        const POINT inside = setupinput::ScreenPoint(view, local.GetWidth() / 2, local.GetHeight() / 2);
        SimulateMouse(MouseAction::Move, outside.x, outside.y);
        setupinput::PumpAll();
        ASSERT_EQ(editor->SelectionKind(), DravMaterialPanel::kRowSelected);
        SimulateMouse(MouseAction::Move, inside.x, inside.y);
        setupinput::PumpAll();
        EXPECT_NE(editor->SelectionKind(), DravMaterialPanel::kRowSelected) << "entering let go of the block";
        EXPECT_TRUE(view.IsPreviewShown()) << "the Render Test picture stays on show";
        SimulateKeyStroke(VK_DELETE);
        setupinput::PumpAll();
        EXPECT_EQ(colour->BlockCount(), 2) << "the block stays";
        EXPECT_EQ(Scene().FindMember("TextBlock.1 o"), nullptr) << "the letter went";
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

}  // namespace
