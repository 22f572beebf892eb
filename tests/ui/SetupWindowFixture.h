#pragma once

#include "RenderJob.h"

#include "ui/SetupWindowHooksImpl.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "host/EffectMain.h"
#include "host/EffectParamSet.h"
#include "scene/SceneX.h"

#include "platform/StandInHost.h"
#include "platform/UIServices.h"

#include "support/TestSupport.h"
#include "support/TimeLimit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

/// An effect instance on the stand-in host, set up from a project of the text "Tol"; the
/// effect's entry runs in this process, so that Set-Up Window scripts reach its windows.
/// Each test starts on a machine where the window was never opened: the settings an earlier
/// test's window saved at OK (its place on the screen, its workspace, its panels' records)
/// would otherwise lay out this test's window by whatever ran before it in the program.
class SetupWindowSession : public ::testing::Test {
protected:
    // A question that no script answers keeps the window's modal loop waiting: the session
    // then fails once the loop has waited a minute with nothing to take (or has used this
    // many seconds of processor time) instead of holding the run up.
    static constexpr int kSessionSeconds = 240;
    std::unique_ptr<tolbtest::TimeLimit> timeLimit;
    /// How long the test may run; a test that sweeps many sessions asks for more.
    virtual int SessionSeconds() const { return kSessionSeconds; }

    void SetUp() override {
        timeLimit = std::make_unique<tolbtest::TimeLimit>(SessionSeconds());
        ClearSetupWindowScripts();
        std::string settingsPath, settingsName;
        DravSceneManager::SettingsFilePath(settingsPath, settingsName);
        std::error_code ignored;
        std::filesystem::remove(settingsPath, ignored);
        // A clock an earlier test froze would keep the session's script timer from firing.
        DefaultHeadlessUIServices().Reset();
        host.UseEntry(&EffectMain);
        host.SetLayerSize(240, 135);
        host.SetTiming(1, 30, 30);
        host.SetSmartRender(true);
        // Most sessions run the instance as a render engine, which keeps it quiet (no media
        // loads, no questions about missing pictures); a fixture that tests those runs as a
        // person's Set-Up Window does.
        host.SetRenderEngine(RunsAsRenderEngine());
        ASSERT_EQ(host.GlobalSetup(), kHostErrNone);
        ASSERT_EQ(host.ParamsSetup(), kHostErrNone);
        RenderJob job;
        job.text = "Tol";
        ConfigureJob(job);
        std::string project;
        std::string error;
        ASSERT_TRUE(BuildProjectText(job, project, error)) << error;
        host.SetSequenceBytes(FlatRecordOfProject(project));
        ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
        host.UserChangedParam(EffectParams::kScenePreview);
    }
    /// A derived fixture changes the project's job here (an animation, another text).
    virtual void ConfigureJob(RenderJob&) {}
    /// Whether the host runs the instance as a render engine (quiet) rather than for a person.
    virtual bool RunsAsRenderEngine() const { return true; }
    void TearDown() override {
        host.SequenceSetdown();
        host.GlobalSetdown();
        ClearSetupWindowScripts();
    }
    // The instance's scene as the host keeps it between sessions; the instance is set up
    // again from it, as the host does after saving.
    std::vector<uint8_t> FlattenAndReload() {
        EXPECT_EQ(host.SequenceFlatten(), kHostErrNone);
        std::vector<uint8_t> bytes = host.SequenceBytes();
        EXPECT_EQ(host.SequenceResetup(), kHostErrNone);
        return bytes;
    }

    StandInHost host;
};

/// A session whose settings, workspaces and libraries live in a folder of its own, so that
/// what an earlier session saved at OK does not reach it.
class PrivateSettingsSession : public SetupWindowSession {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_DATA_HOME");
        hadOld = old != nullptr;
        if (hadOld) oldValue = old;
        setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);
        SetupWindowSession::SetUp();
    }
    void TearDown() override {
        SetupWindowSession::TearDown();
        if (hadOld)
            setenv("XDG_DATA_HOME", oldValue.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    tolbtest::TempDir folder;

private:
    bool hadOld = false;
    std::string oldValue;
};

/// A session whose project's letters fly in: a pose over frames 0..29, a transition over
/// 30..59 and the layout pose from frame 60 on, so the timeline has segments and a range.
template <class Session>
class FlyInSession : public Session {
protected:
    void ConfigureJob(RenderJob& job) override {
        job.flyIn = true;
        job.flyInStart = 30;
        job.flyInLength = 30;
    }
};

/// The working scene of the current application (inside a Set-Up Window script).
inline SceneX& Scene() { return *GetApp()->GetSceneManager()->GetScene(); }

/// The sum of the alpha of the host's output frame: how much of it the render covers.
inline double OutputCoverage(const StandInHost& host) {
    double total = 0;
    const HostWorld& world = host.Output();
    for (int32_t y = 0; y < world.height; ++y)
        for (int32_t x = 0; x < world.width; ++x) total += host.OutputPixel(x, y).alpha;
    return total;
}

// The alpha of every pixel of the host's last output frame.
inline std::vector<float> OutputAlpha(const StandInHost& host) {
    std::vector<float> alpha;
    const HostWorld& world = host.Output();
    for (int32_t y = 0; y < world.height; ++y)
        for (int32_t x = 0; x < world.width; ++x) alpha.push_back(host.OutputPixel(x, y).alpha);
    return alpha;
}

// How many pixels of two frames differ in alpha by more than a step of 8-bit output.
inline int32_t DifferingPixels(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return -1;
    int32_t count = 0;
    for (size_t i = 0; i < a.size(); ++i) count += std::abs(a[i] - b[i]) > 1.5f / 255.0f;
    return count;
}
