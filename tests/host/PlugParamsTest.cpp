// The instance's typed parameter access, parameter reads of a refusing host, the dialog's
// frame count, double-click timing and the host-call frame stack.
#include "host/CustomEffectUI.h"
#include "host/DravonelPlug.h"
#include "host/EffectMain.h"
#include "host/EffectParamSet.h"
#include "host/HostParamValues.h"
#include "host/qvParam.h"

#include "render/DravSceneRenderer.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "objects/ObjectP.h"
#include "scene/SceneX.h"

#include "platform/StandInHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class PlugParams : public ::testing::Test {
protected:
    void SetUp() override {
        host.UseEntry(&EffectMain);
        ASSERT_EQ(host.GlobalSetup(), 0);
        ASSERT_EQ(host.ParamsSetup(), 0);
        // The parameters exist only after the set-up call above. The vector is filled before its
        // `data()` goes into the call frame, since later growth could move the array and leave the
        // frame with a stale pointer.
        for (int32_t i = 0; i < host.ParamCount(); ++i) params.push_back(&host.Value(i));
        plug = std::make_unique<DravonelPlug>(1);
        HostCallFrame call;
        call.inData = &host.InData();
        call.params = params.data();
        plug->StoreHostCall(call);
    }
    void TearDown() override { host.GlobalSetdown(); }
    StandInHost host;
    std::vector<HostParamDef*> params;
    std::unique_ptr<DravonelPlug> plug;
};

// A write closer than the tolerance must report no change and leave the flags alone. 907.000009 is
// 9e-6 away and counts as equal; 907.0001 is 1e-4 away and is written.
TEST_F(PlugParams, FloatWritesChangeOnlyBeyondTheTolerance) {
    const int32_t index = EffectParams::kCameraDistance;
    host.Value(index).floatSlider.value = 907.0;
    host.Value(index).changeFlags = 0;
    struct Case {
        const char* name;
        double value;
        bool changes;
    };
    const Case cases[] = {{"same", 907.0, false}, {"within 1e-5", 907.000009, false}, {"beyond", 907.0001, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set back for each case, or a value or flag left by the case before would decide this
        // one.
        host.Value(index).floatSlider.value = 907.0;
        host.Value(index).changeFlags = 0;
        EXPECT_EQ(plug->SetFloatParam(index, c.value), c.changes);
        EXPECT_EQ(host.Value(index).changeFlags, c.changes ? kParamChangedValue : 0);
    }
}

TEST_F(PlugParams, ColourWritesAgreeWithTheDefinitions) {
    // The definitions and the write-back convert channels the same way: writing a light's
    // default colour back changes nothing.
    for (int32_t k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        // A light's colour parameter lies directly before the index that `LightBase` gives.
        const int32_t index = EffectParams::LightBase(k) - 1;
        const FloatColor read = plug->GetColorParam(index);
        EXPECT_FALSE(plug->SetColorParam(index, read));
        EXPECT_EQ(host.Value(index).changeFlags, 0);
    }
    const int32_t index = EffectParams::LightBase(1) - 1;
    EXPECT_TRUE(plug->SetColorParam(index, {1.0f, 0.5f, 0.0f, 1.0f}));
    EXPECT_EQ(host.Value(index).color.red, 255);
    // 0.5 * 255 = 127.5 rounds up to 128 here, whereas the pixel writers of the output copy turn
    // 0.5 into 127.
    EXPECT_EQ(host.Value(index).color.green, 128);
    EXPECT_EQ(host.Value(index).color.blue, 0);
    EXPECT_EQ(ColorChannelToByte(1.2f), 255);
    EXPECT_EQ(ColorChannelToByte(-0.1f), 0);

    EXPECT_TRUE(plug->SetPopupParam(EffectParams::kCameraType, 2));
    // The caller counts popup entries from 0 and the host from 1, so 2 is stored as 3. Writing 2
    // again must compare in the same counting, or it would report a change each time.
    EXPECT_EQ(host.Value(EffectParams::kCameraType).popup.value, 3);
    EXPECT_FALSE(plug->SetPopupParam(EffectParams::kCameraType, 2));
}

TEST_F(PlugParams, RefusedCheckoutsReadTheDefaultAndCheckNothingIn) {
    host.Value(EffectParams::kCameraDistance).floatSlider.value = 1234.0;
    {
        StandInHost::ActiveScope active(host);
        EXPECT_EQ(ReadFloatParam(host.InData(), EffectParams::kCameraDistance, -5), 1234.0);  // time 0
        host.SetRefuseCheckouts(true);
        // The value set above is still 1234, so 907 can only come from the parameter's definition.
        // The popup's 0 below is likewise counted from 0, and green 222 is light 2's defined
        // colour.
        EXPECT_EQ(ReadFloatParam(host.InData(), EffectParams::kCameraDistance, 0), 907.0);
        EXPECT_EQ(ReadPopupParam(host.InData(), EffectParams::kCameraType, 0), 0);
        EXPECT_FALSE(ReadCheckboxParam(host.InData(), EffectParams::kUseCompCamera, 0));
        const FloatColor color = ReadColorParam(host.InData(), EffectParams::LightBase(2) - 1, 0);
        EXPECT_NEAR(color.green, 222.0f / 255.0f, 1e-6);
    }
    // The one granted checkout was handed back and the refused ones were not; a check-in for a
    // refused read would upset this balance.
    EXPECT_EQ(host.OpenCheckouts(), 0);
}

TEST_F(PlugParams, HostCallFramesNest) {
    HostOutData outer, inner;
    // Starts from the frame stored in `SetUp`, so the outer and inner frames share the host data
    // and parameters and differ only in `outData`, which tells them apart below.
    HostCallFrame call = plug->Call();
    call.outData = &outer;
    plug->StoreHostCall(call);
    // Pushing saves the outer frame before the next store replaces it; without it the pop would
    // have nothing to bring back.
    plug->PushHostCall();
    call.outData = &inner;
    plug->StoreHostCall(call);
    EXPECT_EQ(plug->Call().outData, &inner);
    plug->PopHostCall();
    EXPECT_EQ(plug->Call().outData, &outer);
    plug->PopHostCall();  // an empty stack leaves the frame
    EXPECT_EQ(plug->Call().outData, &outer);
}

// The end of a sequence set-up keeps only the set of the first selected member that lies
// in one (nothing when none does), switches the renderer's path overlay on and takes
// the host's frame at full size.
TEST_F(PlugParams, SequenceSetUpSelectsTheSetAndTakesTheHostFrame) {
    // The layer size is the reduced one: at a downsample of 1/2, 320 x 180 stands for a full frame
    // of 320 / 0.5 = 640 by 180 / 0.5 = 360. The pixel aspect 9/10 becomes 0.9.
    host.SetLayerSize(320, 180);
    host.SetDownsample(1, 2);
    host.SetPixelAspect(9, 10);
    ASSERT_EQ(plug->StartApp(nullptr, false), 0);
    TolbraneApp* app = plug->GetApp();
    ASSERT_NE(app, nullptr);
    SetCurrentApp(app);
    SceneX& scene = *app->GetSceneManager()->GetScene();
    ObjectP* set = CreateNullPrimitive(scene, "Set 2", 0);
    ObjectP* inner = CreateNullPrimitive(scene, "Inner", 0);
    ASSERT_TRUE(inner->SetParentByName("Set 2"));
    ObjectP* loose = CreateNullPrimitive(scene, "Loose", 0);

    struct Case {
        const char* name;
        std::vector<SceneMember*> selected;
        SceneMember* kept;
    };
    // The loose member comes first and is passed over; `inner` lies in a set, so that set alone
    // ends up selected, not `inner` itself.
    const Case kCases[] = {{"member of a set after a loose one", {loose, inner}, set},
                           {"no set", {loose}, nullptr}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The case before leaves its set selected, which would otherwise be carried into this one.
        scene.ClearSelection(false);
        for (SceneMember* member : c.selected) scene.AddToSelection(member, false, false, false);
        EXPECT_EQ(plug->OnSequenceSetup(), 0);
        ASSERT_EQ(scene.SelectionCount(), c.kept != nullptr ? 1 : 0);
        if (c.kept != nullptr) {
            EXPECT_EQ(scene.GetSelected(0), c.kept);
        }
    }
    EXPECT_TRUE(app->GetSceneManager()->GetRenderer().state.showMotionPaths);
    const DravonelPlug::FrameSize& size = plug->GetFrameSize();
    EXPECT_EQ(size.downsampleX, 0.5);
    EXPECT_EQ(size.downsampleY, 0.5);
    EXPECT_EQ(size.fullWidth, 640.0);
    EXPECT_EQ(size.fullHeight, 360.0);
    EXPECT_DOUBLE_EQ(size.pixelAspect, 0.9);
    // The current application is global to the process; left set, it would still point at this
    // test's application in the tests that follow.
    SetCurrentApp(nullptr);
}

// Times are value and scale pairs: 300/30 is 10 seconds, which at 30 frames per second makes 300
// frames.
TEST(DialogFrames, LayerFramesAgreeWithTheRender) {
    // In-point 0, duration 300 at 30 frames per second: 300 frames, as the render counts.
    EXPECT_EQ(DialogFrameCount({0, 30}, {300, 30}, 30.0), 300);
    // An in-point one second later shifts the layer without changing its count. A zero frame rate
    // or a zero time scale gives 0 frames.
    EXPECT_EQ(DialogFrameCount({30, 30}, {300, 30}, 30.0), 300);
    EXPECT_EQ(DialogFrameCount({0, 30}, {300, 30}, 0.0), 0);
    EXPECT_EQ(DialogFrameCount({0, 0}, {300, 30}, 30.0), 0);
}

// Each click is judged against the one before it, so the rows form one sequence through a single
// parameter and their order matters. Both time and distance must be small: 800 ms on the same spot
// fails, and so does 100 ms with 6 pixels of movement.
TEST(CustomUIClicks, DoubleClickTiming) {
    qvWindowParam param("Scene Preview", 1, 1);
    struct Click {
        uint32_t ticks;
        int32_t h, v;
        bool doubleClick;
    };
    // The first click of each pair comes more than 3 seconds after the previous row, so it cannot
    // pair up with it.
    const Click clicks[] = {{1000, 10, 10, false}, {1300, 13, 12, true},   // 300 ms, 3 px
                            {5000, 10, 10, false}, {5800, 10, 10, false},  // 800 ms
                            {9000, 10, 10, false}, {9100, 16, 10, false}}; // 6 px away
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.ticks);
        EXPECT_EQ(IsDoubleClick(param, c.ticks, c.h, c.v), c.doubleClick);
    }
}

}  // namespace
