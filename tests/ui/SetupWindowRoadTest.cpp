// The Set-Up Window through the host's dialog command: the effect's entry runs in this
// process, a script works the window, and the renders and the saved instance data show
// what the window did to the scene.
#include "SetupWindowFixture.h"

#include "app/DravSceneManager.h"
#include "ui/dialogs/DravTextDialog.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/Drav3DPanelUIState.h"
#include "ui/panels/DravBinUIStates.h"
#include "host/DravonelPlug.h"
#include "host/HostCallFrame.h"
#include "managers/DravFrameManager.h"
#include "objects/Object.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"
#include "text/TextChar.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvFrameTree.h"
#include "toolkit/qvFrameWindow.h"
#include "toolkit/qvPanel.h"

#include "platform/StandInHost.h"
#include "platform/win/WindowInput.h"
#include "platform/win/WindowPresentation.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Coverage {
    double total = 0;
    double centreX = 0;
};

void PumpMessages() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

Coverage Measure(const StandInHost& host) {
    Coverage c;
    const HostWorld& world = host.Output();
    for (int32_t y = 0; y < world.height; ++y)
        for (int32_t x = 0; x < world.width; ++x) {
            const float a = host.OutputPixel(x, y).alpha;
            c.total += a;
            c.centreX += a * x;
        }
    if (c.total > 0) c.centreX /= c.total;
    return c;
}


TEST_F(SetupWindowSession, OkKeepsTheEditsAndCancelRevertsThem) {
    ASSERT_EQ(host.RenderFrame(0), kHostErrNone);
    const Coverage before = Measure(host);
    ASSERT_GT(before.total, 100.0);

    // First session: a new text typed through Object > Create 3D Text, a letter moved, OK.
    int32_t objectsBefore = 0;
    int32_t objectsAfter = 0;
    std::string title, typed;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        title = frame.GetTitle();
        SceneX& scene = Scene();
        objectsBefore = scene.ObjectCount();
        QueueTextDialogScript([](DravTextDialog& dialog) {
            SetKeyStateDown(VK_SHIFT, true);
            SimulateKeyStroke('H');
            PumpMessages();
            SetKeyStateDown(VK_SHIFT, false);
            SimulateKeyStroke('I');
            PumpMessages();
            dialog.PostNotify(DravTextDialog::kOkId, 0, qvEvent::kCommand);
        });
        frame.PostNotify(3000, 3003, qvEvent::kOther);  // Object > Create 3D Text
        ClearTextDialogScripts();
        objectsAfter = scene.ObjectCount();
        Object* letter = scene.FindObject("TextBlock.1 T");
        ASSERT_NE(letter, nullptr);
        Point3 at = letter->GetLocalTransform().GetTranslate();
        at.x += 40.0;
        letter->GetLocalTransform().SetTranslate(at);
        frame.PostNotify(0, 0, qvEvent::kOther);  // OK
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(title, "Tolbrane Dravonel Set-Up Window");
    EXPECT_GE(objectsAfter, objectsBefore + 3) << "a text object and its two letters";

    ASSERT_EQ(host.RenderFrame(0), kHostErrNone);
    const Coverage edited = Measure(host);
    EXPECT_GT(edited.total, before.total * 1.1) << "the new letters are rendered";
    EXPECT_NE(edited.centreX, before.centreX);

    FlattenAndReload();
    // Read back once, the scene is what the host holds before the next session.
    const std::vector<uint8_t> kept = FlattenAndReload();

    // Second session: another edit, then Cancel (answering the question with Yes).
    int32_t edits = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        SceneX& scene = Scene();
        for (int32_t i = 0; i < scene.TextBlockCount(); ++i) {
            const TextBlock& block = *scene.GetTextBlock(i);
            if (block.EditorBlock() == nullptr) continue;
            std::string text;
            for (int32_t c = 0; c < block.CharCount(); ++c) text += char(block.chars[size_t(c)]->Char);
            if (text != "Tol") typed = text;
        }
        scene.ClearSelection(true);
        // A letter (a track's node would only be copied: nodes are not duplicated).
        for (int32_t i = 0; i < scene.ObjectCount() && scene.SelectionCount() == 0; ++i)
            if (std::string(scene.GetObject(i)->GetName()).rfind("TextBlock.1 ", 0) == 0)
                scene.AddToSelection(scene.GetObject(i), true, false, false);
        frame.PostNotify(2000, 2014, qvEvent::kOther);
        edits = scene.ObjectCount();
        frame.PostNotify(1, 0, qvEvent::kOther);  // Cancel
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(typed, "Hi") << "the typed text came back with the instance";
    EXPECT_GT(edits, objectsAfter);
    // The drawing panel's shelf remembers the sub-tools a person used, Cancel or not: that
    // is the window's state, not the scene's. The record's text follows its 8-byte header,
    // whose size changes with it.
    const auto withoutSubTools = [](const std::vector<uint8_t>& bytes) {
        std::string text(bytes.begin() + std::min<size_t>(8, bytes.size()), bytes.end()), kept;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line.find("LastSubTool ") == std::string::npos) kept += line + "\n";
        return kept;
    };
    EXPECT_EQ(withoutSubTools(FlattenAndReload()), withoutSubTools(kept)) << "Cancel gives back the scene as it was";
}

/// A session on a machine where the window was never opened (as every session starts).
using FirstSetupWindowSession = SetupWindowSession;

TEST_F(FirstSetupWindowSession, ScreenshotOfTheOpenedWindow) {
    bool saved = false;
    int32_t shownPanels = 0, dockedPanels = 0;
    const std::string path = (std::filesystem::temp_directory_path() / "tolbrane-setup-window.png").string();
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        for (int32_t number = 0; number < DravFrameManager::kPanelCount; ++number)
            if (frames.IsPanelShown(number)) ++shownPanels;
        while (frames.DockedPanelNumberAt(dockedPanels) >= 0) ++dockedPanels;
        EXPECT_NE(frames.GetPanel(0), nullptr) << "the output panel is built";
        EXPECT_NE(frames.GetPanel(3), nullptr) << "the animation controls are built beside the timeline";
        saved = SaveWindowScreenshot(frame.GetNativeHandle(), path);
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(saved) << path;
    EXPECT_EQ(dockedPanels, 15);
    EXPECT_EQ(shownPanels, dockedPanels) << "every docked panel has its tab";
}

// The settings the window saves as it closes hold its panels' records; a program without the
// window (the stand-alone renderer) starts from them and still opens a new project.
TEST_F(SetupWindowSession, SettingsTheWindowSavedStartAProgramWithoutIt) {
    QueueSetupWindowScript([](DravFrameWindow& frame) { frame.PostNotify(0, 0, qvEvent::kOther); });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    std::string path, name;
    DravSceneManager::SettingsFilePath(path, name);
    ASSERT_NE(tolbtest::ReadWholeFile(path).find("begin Drav3DPanelUIState"), std::string::npos);

    TolbraneApp* effectApp = GetApp();
    DravFrameManager::RegisterUIState(1, nullptr);
    for (int32_t panel : {5, 6, 8, 10, 11}) DravFrameManager::RegisterUIState(panel, nullptr);
    int opened = -1;
    {
        TolbraneApp app;
        app.Initialise(false);
        EXPECT_EQ(app.GetFrameManager()->GetUIState(1), nullptr);
        opened = app.GetSceneManager()->OpenProject(nullptr, false, true, false, false, false, false);
    }
    DravFrameManager::RegisterUIState(1, CreateDrav3DPanelUIState);
    RegisterSwatchPanelUIStates();
    SetCurrentApp(effectApp);
    EXPECT_EQ(opened, 0);
}

TEST_F(SetupWindowSession, WithoutScriptOrScreenNoLoopRunsAndTheNextSessionRuns) {
    ASSERT_EQ(GetWindowPresenter(), nullptr);
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    // Closing the frame outside its loop leaves no quit behind that would end the next
    // session before its script ran.
    bool ran = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        ran = true;
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(ran);
    EXPECT_EQ(host.RenderFrame(0), kHostErrNone);
}

TEST_F(SetupWindowSession, TheHostHoldsTheFlatRecordWhileTheWindowRunsAndTheLiveOneAfter) {
    auto tag = [](const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.begin() + 4); };
    ASSERT_EQ(tag(host.SequenceBytes()), "LIVE");
    std::string during;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        during = tag(host.SequenceBytes());
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(during, "FLAT");
    EXPECT_EQ(tag(host.SequenceBytes()), "LIVE");

    // A failure while the flat record is swapped in still puts the live record back.
    std::vector<HostParamDef*> params;
    for (int32_t i = 0; i < host.ParamCount(); ++i) params.push_back(&host.Value(i));
    DravonelPlug plug(1);
    HostCallFrame call;
    call.inData = &host.InData();
    call.params = params.data();
    plug.StoreHostCall(call);
    const HostHandle live = host.InData().sequenceData;
    EXPECT_ANY_THROW(plug.RunWithFlatData([&] {
        EXPECT_NE(host.InData().sequenceData, live);
        throw 7;
    }));
    EXPECT_EQ(host.InData().sequenceData, live);
}

// The live frame's workspace menu is the frame manager's: a System workspace chosen there
// shows its panels and becomes the layout the next opening starts from.
TEST_F(SetupWindowSession, TheWorkspaceMenuAppliesTheManagersWorkspaces) {
    bool shownAfter = false;
    bool outputAfter = true;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        auto tree = std::make_unique<qvFrameTree>();
        tree->name = "Only Materials";
        tree->treeType = qvFrameTree::kSystem;
        tree->SetDefault(1, qvRect(0, 0, 600, 400));
        tree->root->panels = {1};
        frames.AddSystemWorkspace(std::move(tree));
        frame.BuildWorkspaceMenu();
        frame.PostNotify(qvFrameWindow::kWorkspaceMenuId,
                         qvFrameWindow::kSystemWorkspaceBase + frames.SystemWorkspaceCount() - 1, qvEvent::kOther);
        shownAfter = frames.IsPanelShown(1);
        outputAfter = frames.IsPanelShown(0);
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(shownAfter);
    EXPECT_FALSE(outputAfter) << "the workspace holds one panel only";
}

// A system workspace of the 3D view alone, applied by the frame manager.
void ApplyOnlyTheView(DravFrameManager& frames) {
    auto tree = std::make_unique<qvFrameTree>();
    tree->name = "Only The View";
    tree->treeType = qvFrameTree::kSystem;
    tree->SetDefault(1, qvRect(0, 0, 600, 400));
    tree->root->panels = {1};
    frames.AddSystemWorkspace(std::move(tree));
    frames.ApplySystemWorkspace(frames.SystemWorkspaceCount() - 1);
}

// The manager's own workspace choice rearranges the open frame at once, and the current
// layout applied again keeps that arrangement.
TEST_F(SetupWindowSession, AWorkspaceAppliedByTheManagerRearrangesTheOpenFrame) {
    bool viewAfter = false, outputAfter = true, viewAgain = false, outputAgain = true;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        ApplyOnlyTheView(frames);
        viewAfter = frames.IsPanelShown(1);
        outputAfter = frames.IsPanelShown(0);
        frames.ApplyCurrentLayout();
        viewAgain = frames.IsPanelShown(1);
        outputAgain = frames.IsPanelShown(0);
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(viewAfter);
    EXPECT_FALSE(outputAfter);
    EXPECT_TRUE(viewAgain);
    EXPECT_FALSE(outputAgain);
}

// A project opened in the window brings back the arrangement of the panels it was saved
// with, whatever the frame shows at the time; kept, the workspace stays as it is.
TEST_F(SetupWindowSession, AnOpenedProjectArrangesTheOpenFrameAsItWasSaved) {
    const tolbtest::TempDir folder;
    const std::string path = (folder.Path() / "arranged.qvp").string();
    bool outputKept = false, viewAfterOpen = false, outputAfterOpen = true;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        DravSceneManager& scenes = *GetApp()->GetSceneManager();
        ApplyOnlyTheView(frames);
        ASSERT_EQ(scenes.SaveProject(path.c_str(), true), 0);
        // The frame shows another arrangement than the one saved.
        qvFrameTree wide;
        wide.SetDefault(2, qvRect(0, 0, 600, 400));
        frame.ApplyWorkspace(wide);
        ASSERT_TRUE(frames.IsPanelShown(0));
        ASSERT_EQ(scenes.OpenProject(path.c_str(), true, false, false, true, true, true), 0);
        outputKept = frames.IsPanelShown(0);
        ASSERT_EQ(scenes.OpenProject(path.c_str(), true, false, false, true, true, false), 0);
        viewAfterOpen = frames.IsPanelShown(1);
        outputAfterOpen = frames.IsPanelShown(0);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(outputKept) << "keepWorkspace leaves the frame as it is";
    EXPECT_TRUE(viewAfterOpen);
    EXPECT_FALSE(outputAfterOpen) << "the saved arrangement holds the view alone";
}

// OK with no edit gives the host the scene it had: the next render covers the same
// pixels. The lights after the first keep their kind and aim through every opening.
TEST_F(SetupWindowSession, OkWithoutAnEditKeepsTheRenderAndTheLights) {
    ASSERT_EQ(host.RenderFrame(0), kHostErrNone);
    const Coverage before = Measure(host);
    ASSERT_GT(before.total, 100.0);
    QueueSetupWindowScript([&](DravFrameWindow& frame) { frame.PostNotify(0, 0, qvEvent::kOther); });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(host.RenderFrame(0), kHostErrNone);
    const Coverage after = Measure(host);
    EXPECT_NEAR(after.total, before.total, before.total * 0.01);
    EXPECT_NEAR(after.centreX, before.centreX, 0.5);

    const Point3 aim{15.0, 25.0, 0.0};
    int32_t lights = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        SceneX& scene = Scene();
        lights = scene.LightCount();
        if (lights >= 2) {
            auto* light = scene.GetLight<LightX>(1);
            light->SetType(LightType::Point);
            light->GetLocalTransform().SetRotate(aim);
        }
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_GE(lights, 2) << "the project has a second light";
    LightType type = LightType::Directional;
    Point3 rotation{};
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* light = Scene().GetLight<LightX>(1);
        type = light->GetLightType();
        rotation = light->GetLocalTransform().GetRotate();
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(type, LightType::Point) << "opening the window leaves a light's kind alone";
    EXPECT_DOUBLE_EQ(rotation.x, aim.x);
    EXPECT_DOUBLE_EQ(rotation.y, aim.y);
}

}  // namespace
