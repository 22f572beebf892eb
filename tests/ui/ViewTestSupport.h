#pragma once

// The views' fixture: an application over a private settings folder with a new scene, a
// clean window system with a top window, and helpers that script the mouse on a view.

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravPrefs.h"
#include "managers/DravTrackManager.h"
#include "ui/views/DravSceneView.h"

#include "objects/ObjectP.h"
#include "scene/Camera.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"
#include "toolkit/qvControl.h"
#include "toolkit/qvWindow.h"
#include "foundation/AttentionMessage.h"

#include "platform/HostInData.h"
#include "platform/UIServices.h"
#include "platform/win/WindowInput.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace viewtest {

class ViewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWindowSystem();
        DefaultHeadlessUIServices().Reset();
        DefaultHeadlessUIServices().SetTickCount(10000);
        SetAlertsSuppressed(true);
        inData.utils = HeapHostMemory::Callbacks();
        setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", dir.File("Documents").c_str(), 1);
        app = std::make_unique<TolbraneApp>();
        app->Initialise(true);
        ASSERT_EQ(Manager().OpenProject(nullptr, false, true, false, true, true, false), 0);
        // The once-per-process tweak warning would end the first object drag; the test of
        // the warning switches it back on.
        app->GetPrefs()->alertAboutTweaks = false;
        top = std::make_unique<qvTabbedWindow>(qvRect(0, 0, 640, 480), nullptr, "top", true, true);
        top->Create();
    }
    void TearDown() override {
        top.reset();
        app.reset();
        SetAlertsSuppressed(false);
        // The clock runs again: a frozen one would keep the zero-delay timers of later
        // tests' dialog scripts from ever firing.
        DefaultHeadlessUIServices().Reset();
        ResetWindowSystem();
        // The frozen clock goes too: a later test's timers never come due under it.
        DefaultHeadlessUIServices().Reset();
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_DOCUMENTS_DIR");
    }

    DravSceneManager& Manager() { return *app->GetSceneManager(); }
    SceneX& Scene() { return *Manager().GetScene(); }

    /// Points the named camera straight down -z at the origin from z 1000: orthographic
    /// with the given width, or perspective with a 50 mm lens.
    Camera& FrontCamera(const char* name, bool orthographic, double orthoWidth = 400.0) {
        Camera* camera = Scene().FindCamera<Camera>(name);
        EXPECT_NE(camera, nullptr) << name;
        camera->SetMode(CameraMode::LookAt);
        camera->SetEye({0, 0, 1000});
        camera->SetTarget({0, 0, 0});
        camera->SetRoll(0.0);
        camera->SetDistance(1000.0);
        camera->SetProjection(orthographic ? CameraProjection::Orthographic : CameraProjection::Perspective);
        camera->SetOrthoWidth(orthoWidth);
        camera->SetLens(50.0);
        camera->SetClip(1.0, 5000.0);
        return *camera;
    }

    /// A cube under the scene's holder null (outside set mode, a primitive right under the
    /// scene root is not dragged on its own).
    ObjectP* Cube(const char* name, double size, const Point3& at) {
        if (holder == nullptr) holder = CreateNullPrimitive(Scene(), "Holder", 1);
        ObjectP* cube = CreateCubePrimitive(Scene(), name, size, size, size);
        cube->SetParentByName("Holder");
        cube->GetLocalTransform().SetTranslate(at);
        return cube;
    }
    ObjectP* holder = nullptr;

    /// Animates the object on the last track: it rests, glides 100 units right over frames
    /// 30..39 and rests there over 40..49; the scene is left at `frame`. The track's row, or
    /// -1 when a step fails.
    static int32_t GlideOnLastTrack(DravTrackManager& tracks, Object& object, double frame) {
        const int32_t row = tracks.TrackCount() - 1;
        if (tracks.InsertPose(row, 40, 49, -1, false) != 0) return -1;
        tracks.GoToFrame(40, true, false, true);
        object.GetLocalTransform().SetTranslate(object.GetLocalTransform().GetTranslate() + Point3{100.0, 0.0, 0.0});
        if (tracks.StoreTransformsAtCurrentPose(false, true, true, nullptr, nullptr, false) != 0) return -1;
        if (tracks.InsertTransition(row, 30, 39, nullptr) != 0) return -1;
        tracks.RebuildTracks();
        tracks.GoToFrame(frame, true, false, true);
        return row;
    }

    /// Presses, moves (in steps) and releases the left button at view pixels, as a person would.
    static void Click(DravSceneView& view, int x, int y) {
        int sx = 0, sy = 0;
        view.GetScreenPosition(sx, sy);
        DefaultHeadlessUIServices().AdvanceTickCount(1000);  // no double click
        SimulateMouse(MouseAction::Move, sx + x, sy + y);
        SimulateMouse(MouseAction::LeftDown, sx + x, sy + y);
        Pump();
        SimulateMouse(MouseAction::LeftUp, sx + x, sy + y);
        Pump();
    }
    static void Drag(DravSceneView& view, int x0, int y0, int x1, int y1, int modifierKey = 0) {
        int sx = 0, sy = 0;
        view.GetScreenPosition(sx, sy);
        if (modifierKey != 0) SetKeyStateDown(modifierKey, true);
        DefaultHeadlessUIServices().AdvanceTickCount(1000);
        SimulateMouse(MouseAction::Move, sx + x0, sy + y0);
        SimulateMouse(MouseAction::LeftDown, sx + x0, sy + y0);
        Pump();
        for (int step = 1; step <= 4; ++step)
            SimulateMouse(MouseAction::Move, sx + x0 + (x1 - x0) * step / 4, sy + y0 + (y1 - y0) * step / 4);
        Pump();
        SimulateMouse(MouseAction::LeftUp, sx + x1, sy + y1);
        Pump();
        if (modifierKey != 0) SetKeyStateDown(modifierKey, false);
    }
    static void Pump() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    static std::string OutputFolder() {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-view-tests";
        std::filesystem::create_directories(folder);
        return folder.string();
    }

    tolbtest::TempDir dir;
    HostInData inData;
    ScopedHostInData scopedInData{&inData};
    std::unique_ptr<TolbraneApp> app;
    std::unique_ptr<qvTabbedWindow> top;
};

}  // namespace viewtest
