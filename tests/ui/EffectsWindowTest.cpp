// The effects window: the host's dialog command and the custom UI reach it, it runs the
// Set-Up Window with the host's camera put aside, and it hands the host its data back.
#include "SetupWindowFixture.h"

#include "app/AppTestSupport.h"

#include "ui/dialogs/DravEffectsWindow.h"
#include "ui/dialogs/EffectControlsWindow.h"
#include "ui/views/DravSceneViewTopMenu.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravObjectPanel.h"
#include "ui/controls/DravToolShelf.h"
#include "host/DravonelPlug.h"
#include "host/TolbranePlug.h"
#include "managers/DravCameraManager.h"
#include "managers/DravFrameManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "extrude/ObjectX.h"
#include "toolkit/qvPanel.h"
#include "objects/Object.h"
#include "scene/Camera.h"
#include "scene/DAGNode.h"
#include "scene/LightX.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/qvEvent.h"

#include "platform/UIServices.h"
#include "platform/win/Win32CommonDialogs.h"
#include "platform/win/Win32Dialogs.h"
#include "platform/win/WindowPresentation.h"

#include "support/TestSupport.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The next file dialog gets the path typed into its name field and OK.
void AnswerFileDialogWith(const std::string& path) {
    QueueDialogScript([path](HWND dialog) {
        SetDlgItemTextA(dialog, kFileNameFieldId, path.c_str());
        ClickDialogButton(dialog, IDOK);
    });
}

// The object panel's button that puts the pivot of each selected object in the middle of
// its children.
constexpr int32_t kCentrePivotButton = 23;

std::string Tag(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.begin() + 4); }

// The instance's application, made current for the checks between host commands.
class AppOfHost {
public:
    explicit AppOfHost(const StandInHost& host) {
        const std::vector<uint8_t> bytes = host.SequenceBytes();
        LiveSequenceData live{};
        if (bytes.size() >= sizeof live) std::memcpy(&live, bytes.data(), sizeof live);
        app = live.plug != nullptr ? live.plug->GetApp() : nullptr;
        SetCurrentApp(app);
    }
    ~AppOfHost() { SetCurrentApp(nullptr); }
    TolbraneApp* app = nullptr;
    DravEffectsWindow* Window() const {
        return app != nullptr ? dynamic_cast<DravEffectsWindow*>(app->GetEffectsWindow()) : nullptr;
    }
};

double MainCameraDistance() { return DravCameraManager::GetSceneCamera()->GetDistance(); }

// Custom-UI events of the "Scene Preview" area, whose frame starts at (left, top) of the
// effect-controls window.
class PreviewArea {
public:
    static constexpr int32_t kLeft = 20, kTop = 40;
    explicit PreviewArea(StandInHost& host) : host(host) {
        canvas.width = kLeft + DravEffectsWindow::kWidth;
        canvas.height = kTop + DravEffectsWindow::kHeight;
        canvas.bgra.assign(size_t(canvas.width) * size_t(canvas.height) * 4, 0);
    }
    HostError Draw() { return Send(kEventDraw, 0, 0, false); }
    // A press and release on the point of the effects window.
    void Click(int32_t x, int32_t y) {
        Send(kEventClick, kLeft + x, kTop + y, false);
        Send(kEventDrag, kLeft + x, kTop + y, true);
    }
    const uint8_t* Pixel(int32_t x, int32_t y) const {
        return &canvas.bgra[(size_t(kTop + y) * size_t(canvas.width) + size_t(kLeft + x)) * 4];
    }
    bool SavePng(const std::string& path) {
        cairo_surface_t* surface =
            cairo_image_surface_create_for_data(canvas.bgra.data(), CAIRO_FORMAT_RGB24, canvas.width, canvas.height,
                                                canvas.width * 4);
        const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface);
        return ok;
    }

private:
    HostError Send(int32_t type, int32_t h, int32_t v, bool last) {
        HostEventExtra event;
        event.context = type == kEventDraw ? &canvas : nullptr;
        event.eType = type;
        event.effectWin.index = EffectParams::kScenePreview;
        event.effectWin.currentFrame = {kLeft, kTop, kLeft + DravEffectsWindow::kWidth,
                                        kTop + DravEffectsWindow::kHeight};
        event.doClick.h = h;
        event.doClick.v = v;
        event.doClick.lastTime = last ? 1 : 0;
        return host.Event(event);
    }

    StandInHost& host;
    StandInCanvasImage canvas{0, 0, {}};
};

// The camera moved in the Set-Up Window stays there: the effect renders the host's camera
// until the update-camera button carries the Set-Up Window's camera over into the
// parameters.
TEST_F(SetupWindowSession, TheSetupWindowsCameraReachesTheRenderOnlyThroughTheUpdateButton) {
    const double hostDistance = host.Value(EffectParams::kCameraDistance).floatSlider.value;
    double distanceInWindow = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        distanceInWindow = MainCameraDistance() * 2.0;
        DravCameraManager::GetSceneCamera()->SetDistance(distanceInWindow);
        frame.PostNotify(0, 0, qvEvent::kOther);  // OK
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    {
        AppOfHost current(host);
        ASSERT_NE(current.Window(), nullptr) << "the dialog made the effects window";
        EXPECT_TRUE(current.Window()->SelectionExpanded());
        EXPECT_DOUBLE_EQ(MainCameraDistance(), hostDistance) << "the host's camera is back";
        EXPECT_DOUBLE_EQ(current.app->GetOptionsPushPopScene()->GetCamera<Camera>(0)->GetDistance(),
                         distanceInWindow);
    }
    EXPECT_DOUBLE_EQ(host.Value(EffectParams::kCameraDistance).floatSlider.value, hostDistance);

    PreviewArea area(host);
    ASSERT_EQ(area.Draw(), kHostErrNone);
    area.Click(255 + 9, 250 + 8);  // update camera
    EXPECT_NEAR(host.Value(EffectParams::kCameraDistance).floatSlider.value, distanceInWindow, 1e-3)
        << "the release re-reads the scene into the parameters";
}

TEST_F(SetupWindowSession, TheSetupButtonOfTheDrawnPreviewOpensTheSetupWindow) {
    PreviewArea area(host);
    ASSERT_EQ(area.Draw(), kHostErrNone);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-test-output";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "effects_window.png").string();
    ASSERT_TRUE(area.SavePng(path));
    std::printf("effects window screenshot: %s\n", path.c_str());
    // The window's light grey background around the view, the view's black outline.
    EXPECT_EQ(area.Pixel(2, 2)[0], area.Pixel(360, 262)[0]);
    EXPECT_EQ(area.Pixel(8, 3)[0], 0);

    bool ran = false;
    std::string during;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        ran = true;
        during = Tag(host.SequenceBytes());
        frame.PostNotify(1, 0, qvEvent::kOther);  // Cancel
    });
    area.Click(327 + 9, 250 + 8);
    EXPECT_TRUE(ran);
    EXPECT_EQ(during, "FLAT");
    EXPECT_EQ(Tag(host.SequenceBytes()), "LIVE");
}

// The stand-in host's effect controls on the screen show the effect's "Scene Preview", and
// its Set-Up button opens the Set-Up Window as the host's own controls would.
TEST_F(SetupWindowSession, TheEffectControlsWindowShowsThePreviewAndItsSetupButtonWorks) {
    EffectControlsWindow controls(host, EffectParams::kScenePreview, 40, 40, DravEffectsWindow::kWidth,
                                  DravEffectsWindow::kHeight);
    controls.Show();
    ASSERT_EQ(controls.DrawParameter(), kHostErrNone);
    const StandInCanvasImage& canvas = controls.Canvas();
    const auto pixel = [&](int32_t x, int32_t y) {
        return &canvas.bgra[(size_t(y) * size_t(canvas.width) + size_t(x)) * 4];
    };
    const int32_t m = EffectControlsWindow::kMargin;
    EXPECT_EQ(pixel(m + 8, m + 3)[0], 0) << "the view's black outline inside the area";
    EXPECT_NE(pixel(2, 2)[0], 0) << "the host's panel round it";
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-test-output";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "effect_controls_window.png").string();
    controls.RedrawDirty(true);
    EXPECT_TRUE(SaveWindowScreenshot(controls.GetNativeHandle(), path));
    std::printf("effect controls screenshot: %s\n", path.c_str());

    bool ran = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        ran = true;
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    controls.Press(m + 327 + 9, m + 250 + 8);
    controls.Release(m + 327 + 9, m + 250 + 8);
    EXPECT_TRUE(ran);
}

// Each entry of the effects window's menus changes the scene or the view as its twin
// elsewhere in the product does: a view header's menu, the object panel's pivot command
// and the frame's Object menu.
TEST_F(SetupWindowSession, EachMenuEntryOfTheEffectsWindowDoesWhatItsTwinDoes) {
    tolbtest::TempDir folder;
    const std::string artwork = (folder.Path() / "two.ai").string();
    ASSERT_TRUE(tolbtest::WriteWholeFile(
        artwork, "%!PS-Adobe-3.0\n%%Creator: test\n%%EndProlog\n%%BeginSetup\n%%EndSetup\n0 0 m\n100 0 l\n50 80 l\nf\n"
                 "200 0 m\n240 0 l\n240 40 l\nf\n%%EOF\n"));
    PreviewArea area(host);
    ASSERT_EQ(area.Draw(), kHostErrNone);
    AppOfHost current(host);
    DravEffectsWindow* window = current.Window();
    ASSERT_NE(window, nullptr);
    SceneX& scene = *current.app->GetSceneManager()->GetScene();
    DravCameraManager& cameras = *current.app->GetCameraManager();
    Camera& main = *DravCameraManager::GetSceneCamera();
    DravSceneViewTopMenu header(qvRect(0, 0, 100, 27), window, "dflt_cam", window->SceneView());
    auto* set = dynamic_cast<DAGNode*>(scene.FindMember("Set 1"));
    if (set == nullptr) {
        // A set group over the text, as objects made in Set 1 have.
        Object* text = scene.GetObject(0);
        ASSERT_NE(text, nullptr);
        ASSERT_EQ(current.app->GetObjectManager()->CreateNull(&scene, false, false, false), 0);
        Object* group = scene.GetObject(scene.ObjectCount() - 1);
        scene.RenameMember(group, "Set 1");
        // Moved under it in every pose of its track, so that the poses keep it there.
        ASSERT_EQ(current.app->GetTrackManager()->ReparentAcrossPoses(group, text), 0);
        set = group;
    }
    ASSERT_GT(set->CountChildren(false), 0);

    // What an entry changes, as numbers to compare.
    using Measure = std::function<std::vector<double>()>;
    const Measure camera = [&] {
        return std::vector<double>{main.GetDistance(), main.GetTarget().x, main.GetTarget().y, main.GetTarget().z};
    };
    const Measure savedViews = [&] { return std::vector<double>{double(cameras.ViewCount())}; };
    const Measure objects = [&] { return std::vector<double>{double(scene.ObjectCount())}; };
    const Measure setPivot = [&] {
        NodeTransform& t = set->GetLocalTransform();
        return std::vector<double>{t.GetOrigin().x, t.GetOrigin().y, t.GetOrigin().z,
                                   t.GetTranslate().x, t.GetTranslate().y, t.GetTranslate().z};
    };
    // The set's pivot far from the middle of its members.
    const auto pivotAside = [&] { set->GetLocalTransform().SetOrigin(Point3{400.0, -300.0, 120.0}); };
    // Back to a start that every entry changes.
    const auto farCamera = [&] {
        cameras.ApplyViewPreset(0, true, &main, true);
        main.SetDistance(20000);
    };
    const auto selectFirstLetter = [&] {
        farCamera();
        scene.ClearSelection(true);
        scene.AddToSelection(set->GetChild(0), false, false, false);
    };
    // The Set-Up Window puts the host's object positions back when it closes: what its
    // twin did is measured while it is open.
    const auto inSetupWindow = [&](const std::function<void(DravFrameWindow&)>& action, const Measure& measure) {
        std::vector<double> seen;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            action(frame);
            seen = measure();
            frame.PostNotify(0, 0, qvEvent::kOther);
        });
        EXPECT_EQ(host.DoDialog(), kHostErrNone);
        SetCurrentApp(current.app);
        return seen;
    };
    struct Case {
        const char* entry;
        int32_t menu, value;
        std::function<void()> start;
        std::function<std::vector<double>()> twin;  // carried out and measured
        Measure measure;
        bool delta;  // compare what changed rather than where it ends
    };
    const Case kCases[] = {
        {"Fit All", DravEffectsWindow::kViewsMenuId, 10522, farCamera,
         [&] {
             header.OnViewMenu(10522);
             return camera();
         },
         camera, false},
        {"Fit Selected", DravEffectsWindow::kViewsMenuId, 10523, selectFirstLetter,
         [&] {
             header.OnViewMenu(10523);
             return camera();
         },
         camera, false},
        {"Save View...", DravEffectsWindow::kViewsMenuId, 10524,
         [&] { DefaultHeadlessUIServices().QueueTextAnswer("View " + std::to_string(cameras.ViewCount())); },
         [&] {
             header.OnViewMenu(10524);
             return savedViews();
         },
         savedViews, true},
        // Its twin is the object panel's pivot button for the set selected.
        {"Recenter Pivot", DravEffectsWindow::kSetMenuId, 18, pivotAside,
         [&] {
             return inSetupWindow(
                 [&](DravFrameWindow&) {
                     scene.ClearSelection(true);
                     scene.AddToSelection(set, false, false, false);
                     auto* panel = dynamic_cast<DravObjectPanel*>(current.app->GetFrameManager()->GetPanel(4));
                     ASSERT_NE(panel, nullptr);
                     panel->PostNotify(kCentrePivotButton, 0, qvEvent::kOther);
                 },
                 setPivot);
         },
         setPivot, false},
        {"Import Illustrator File...", DravEffectsWindow::kObjectMenuId, 2, [&] { AnswerFileDialogWith(artwork); },
         [&] {
             return inSetupWindow([](DravFrameWindow& frame) { frame.PostNotify(3000, 3009, qvEvent::kOther); },
                                  objects);
         },
         objects, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.entry);
        c.start();
        const std::vector<double> before = c.measure();
        window->PostNotify(c.menu, c.value, qvEvent::kCommand);
        std::vector<double> byMenu = c.measure();
        c.start();
        const std::vector<double> beforeTwin = c.measure();
        std::vector<double> byTwin = c.twin();
        ASSERT_EQ(byMenu.size(), byTwin.size());
        bool changed = false;
        for (size_t i = 0; i < byMenu.size(); ++i) {
            if (c.delta) {
                byMenu[i] -= before[i];
                byTwin[i] -= beforeTwin[i];
            }
            changed = changed || (c.delta ? byMenu[i] != 0 : byMenu[i] != before[i]);
            EXPECT_NEAR(byMenu[i], byTwin[i], 1e-6) << i;
        }
        EXPECT_TRUE(changed) << "the entry did something";
    }

    // "Recenter Pivot" leaves the shown set as it is in the menu.
    const int32_t shownSet = window->CurrentSetItem();
    window->PostNotify(DravEffectsWindow::kSetMenuId, 18, qvEvent::kCommand);
    EXPECT_EQ(window->CurrentSetItem(), shownSet);
}

// Drawing the preview reads the composition's lights into the scene when "Use Comp Lights"
// is on, as a render does; with it off the scene keeps its own lights.
TEST_F(SetupWindowSession, TheDrawnPreviewTakesTheCompositionsLightsWhenAsked) {
    StandInHost::Layer ambient;
    ambient.objectType = kLayerObjectLight;
    ambient.lightType = kHostLightAmbient;
    HostStreamValue color;
    color.color[0] = color.color[1] = color.color[2] = color.color[3] = 0.25f;
    ambient.streams[kStreamColor] = color;
    ambient.streams[kStreamIntensity].one = 100;
    for (int32_t stream : {kStreamConeAngle, kStreamConeFeather, kStreamShadowDiffusion, kStreamShadowDarkness,
                           kStreamCastsShadows})
        ambient.streams[stream].one = 0;
    host.AddLayer(ambient);
    host.AddLayer(ambient);
    struct Case {
        const char* name;
        int32_t useCompLights;
        bool takesComp;
    };
    const Case kCases[] = {{"own lights", 0, false}, {"composition lights", 1, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        host.Value(EffectParams::kUseCompLights).checkbox.value = c.useCompLights;
        host.UserChangedParam(EffectParams::kUseCompLights);
        PreviewArea area(host);
        ASSERT_EQ(area.Draw(), kHostErrNone);
        AppOfHost current(host);
        ASSERT_NE(current.app, nullptr);
        SceneX* scene = current.app->GetSceneManager()->GetScene();
        auto* light0 = dynamic_cast<LightX*>(scene->GetLight(0));
        ASSERT_NE(light0, nullptr);
        const bool compAmbient = std::abs(light0->GetColor().red - 0.5f) < 1e-5f;
        EXPECT_EQ(compAmbient, c.takesComp) << "light 0 is the sum of the two ambient layers";
    }
}

// ---- The window on its own, with an application that fails inside the Set-Up Window.

struct RecordingPlug : DravEffectsWindowPlug {
    void RefreshLayerMaps() override { calls += "maps "; }
    void PutFlatDataInHost() override { calls += "flat "; }
    void RestoreLiveData() override { calls += "live "; }
    void MarkHostSetParamsStale() override { calls += "stale "; }
    std::string calls;
};

class FailingSetupApp : public TolbraneApp {
public:
    bool OpenSetupWindow(bool) override {
        DravCameraManager::GetSceneCamera()->SetDistance(12345.0);
        throw std::runtime_error("failure inside the Set-Up Window");
    }
};

class EffectsWindowAlone : public apptest::AppFixture {
protected:
    void SetUp() override {
        apptest::AppFixture::SetUp();
        app.reset();
        app = std::make_unique<FailingSetupApp>();
        app->Initialise(false);
        OpenNewScene();
        window = std::make_unique<DravEffectsWindow>(qvRect(0, 0, DravEffectsWindow::kWidth, DravEffectsWindow::kHeight),
                                                     nullptr, 0, nullptr);
        window->SetPlug(&plug);
    }
    void TearDown() override {
        window.reset();
        apptest::AppFixture::TearDown();
    }
    RecordingPlug plug;
    std::unique_ptr<DravEffectsWindow> window;
};

TEST_F(EffectsWindowAlone, AFailureInsideTheRunPutsTheHostsDataAndCameraBack) {
    const double before = MainCameraDistance();
    EXPECT_ANY_THROW(window->OpenSetupWindow());
    EXPECT_EQ(plug.calls, "maps flat live ") << "the live record goes back on the way out";
    EXPECT_DOUBLE_EQ(MainCameraDistance(), before) << "the host's camera comes back from HostPushPop";
}

TEST_F(EffectsWindowAlone, ModesShowTheirMenuAndCaption) {
    struct Case {
        int32_t mode;
        int32_t shownMenu;
        const char* caption;
    };
    const Case cases[] = {{0, DravEffectsWindow::kViewsMenuId, "Camera Mode"},
                          {2, DravEffectsWindow::kSetMenuId, "Set Mode"},
                          {3, DravEffectsWindow::kLightMenuId, "Light Mode"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        window->ToolShelf()->PostNotify(c.mode, 0, qvEvent::kCommand);
        for (int32_t menu : {DravEffectsWindow::kViewsMenuId, DravEffectsWindow::kSetMenuId,
                             DravEffectsWindow::kLightMenuId})
            EXPECT_EQ(window->Menu(menu)->IsHidden(), menu != c.shownMenu) << menu;
        EXPECT_STREQ(window->ModeCaption(), c.caption);
    }
    // Without the own camera, Camera mode goes and the shelf moves to Set mode.
    window->ToolShelf()->PostNotify(0, 0, qvEvent::kCommand);
    window->SetOwnCameraEnabled(false);
    EXPECT_EQ(window->ToolShelf()->GetMode(), 2);
    EXPECT_TRUE(window->Button(DravEffectsWindow::kUpdateCameraId)->IsDisabled());
    window->SetOwnCameraEnabled(true);
    EXPECT_FALSE(window->Button(DravEffectsWindow::kUpdateCameraId)->IsDisabled());
}

TEST_F(EffectsWindowAlone, TheSetMenuShowsTheChosenSet) {
    window->PostNotify(DravEffectsWindow::kSetMenuId, 4, qvEvent::kCommand);  // "Set 3"
    EXPECT_EQ(window->CurrentSetItem(), 4);
    std::string title = window->Menu(DravEffectsWindow::kSetMenuId)->LabelText();
    EXPECT_EQ(title, "Set 3");
    window->PostNotify(DravEffectsWindow::kSetMenuId, 1, qvEvent::kCommand);  // "None"
    EXPECT_EQ(window->CurrentSetItem(), 1);
    EXPECT_EQ(window->Menu(DravEffectsWindow::kSetMenuId)->LabelText(), "None");
}

// Running the Set-Up Window puts the top-level objects' states aside in scenes of the
// application's own, which keep copies of them. Those copies outlive the working scene, which
// the next opening of the window reads from its backup anew: a copy's face and style must name
// members in the copy's own scene, never in the working scene's table, which goes with that
// scene (the sanitizer build reads the freed table when the copies go at the end).
TEST_F(SetupWindowSession, ObjectStatesPutAsideOutliveTheWorkingScene) {
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        QueueSetupWindowScript([opening](DravFrameWindow& frame) {
            // A letter standing at the top level, as after its text's track node went.
            if (opening == 0) {
                auto* letter = dynamic_cast<DAGNode*>(Scene().FindMember("TextBlock.1 T"));
                EXPECT_TRUE(letter != nullptr && letter->SetParentByName("root"));
            }
            frame.PostNotify(0, 0, qvEvent::kOther);  // OK
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        AppOfHost current(host);
        ASSERT_NE(current.app, nullptr);
        int32_t copies = 0;
        for (SceneX* aside : {current.app->GetHostPushPopScene(), current.app->GetOptionsPushPopScene()}) {
            for (int32_t i = 0; i < aside->ObjectCount(); ++i) {
                const auto* object = dynamic_cast<const ObjectX*>(aside->MemberAt(kKindObject, i));
                if (object == nullptr) continue;
                ++copies;
                for (const NameRef* ref : {&object->FaceRef(), &object->StyleRef()})
                    EXPECT_TRUE(!ref->IsBound() || ref->Table() == &aside->GetNameTable())
                        << object->GetName() << " in " << aside->GetSceneName() << " refers into another scene";
            }
        }
        EXPECT_GT(copies, 0) << "the letter at the top level was put aside";
    }
}

}  // namespace
