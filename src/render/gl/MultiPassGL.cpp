/*
 * Varies the view for each sub-pass of a multi-pass render and puts it back afterwards. The calls
 * go in the order Begin, SetUpPass for each cell of the grid, then End: Begin records what the
 * passes will disturb, and End restores it. Jitter changes only the render state, depth of field
 * changes the scene's camera, and motion blur moves the time.
 */
#include "render/gl/MultiPassGL.h"

#include "render/RenderFrameSource.h"
#include "render/SoftwareRenderer.h"
#include "render/ViewRenderState.h"

#include "foundation/RandomUnit.h"
#include "scene/CameraX.h"
#include "scene/SceneX.h"

// The caller owns the returned target. A share context set in the state wins over the common
// offscreen one.
static GLRenderTarget* MakePassTarget(const ViewRenderState& state, int width, int height) {
    const HGLRC shareContext = state.shareRenderContext != nullptr
                                   ? static_cast<HGLRC>(state.shareRenderContext)
                                   : SharedGL().offscreenContext;
    return new GLRenderTarget(&state, shareContext, SharedGL().queryDC, width, height, 16, false);
}

MultiPassGL::MultiPassGL(int w, int h, int c, int r, const ViewRenderState& state)
    : passTarget(MakePassTarget(state, w, h)),
      accumTarget(MakePassTarget(state, w, h)),
      width(w),
      height(h),
      columns(c),
      rows(r) {}

void AntiAliasMultiPassGL::Begin(SceneX&, ViewRenderState&) {}

void AntiAliasMultiPassGL::SetUpPass(SceneX&, ViewRenderState& state, int column, int row) {
    // With 4 columns the offsets are -0.5, -0.25, 0 and 0.25 pixels; +0.5 is not reached.
    state.jitterX = double(column) / columns - 0.5;
    state.jitterY = double(row) / rows - 0.5;
}

void AntiAliasMultiPassGL::End(SceneX&, ViewRenderState& state) {
    state.jitterX = 0.0;
    state.jitterY = 0.0;
}

void DepthOfFieldMultiPassGL::Begin(SceneX& scene, ViewRenderState&) {
    if (CameraX* camera = scene.GetCamera(0)) {
        savedTumbleLeftRight = camera->GetTumbleLeftRight();
        savedTumbleUpDown = camera->GetTumbleUpDown();
    }
    // Reseeded for every render, so two renders of the same scene are identical.
    RandomUnit(12345);
}

void DepthOfFieldMultiPassGL::SetUpPass(SceneX& scene, ViewRenderState&, int, int) {
    // Both numbers are drawn before the camera is checked, so each pass uses up two. A draw of 0
    // turns the view by -0.25 and a draw of 1 by +0.25.
    const double r1 = RandomUnit(0);
    const double r2 = RandomUnit(0);
    CameraX* camera = scene.GetCamera(0);
    if (camera == nullptr) return;
    // Each pass turns the camera about its saved view; adding to the current values would
    // walk the view further with every pass.
    camera->SetTumbleLeftRight(savedTumbleLeftRight + r1 * 0.5 - 0.25);
    camera->SetTumbleUpDown(savedTumbleUpDown + r2 * 0.5 - 0.25);
}

// Needs an earlier Begin: without it the saved angles are still 0 and would overwrite the camera's
// own.
void DepthOfFieldMultiPassGL::End(SceneX& scene, ViewRenderState&) {
    if (CameraX* camera = scene.GetCamera(0)) {
        camera->SetTumbleLeftRight(savedTumbleLeftRight);
        camera->SetTumbleUpDown(savedTumbleUpDown);
    }
}

// The result is used as a divisor, so a missing source or a rate that is not positive falls back
// to 30.
static double FramesPerSecond(RenderFrameSource* frames) {
    const double fps = frames != nullptr ? frames->GetFramesPerSecond() : 30.0;
    return fps > 0.0 ? fps : 30.0;
}

void MotionBlurMultiPassGL::Begin(SceneX&, ViewRenderState& state) {
    baseFrame = frames != nullptr ? frames->GetCurrentFrame() : 0.0;
    if (state.setTimeHook != nullptr && state.getTimeHook != nullptr)
        baseFrame = state.getTimeHook(state.hookData);
}

void MotionBlurMultiPassGL::SetUpPass(SceneX& scene, ViewRenderState& state, int column, int row) {
    // With 4 columns, a shutter of 0.5, no offset and base frame 10, the passes fall on frames 10,
    // 10.125, 10.25 and 10.375. The row does not enter.
    const double t = double(column) / columns * state.motionBlurShutter + state.motionBlurOffset + baseFrame;
    const double fps = FramesPerSecond(frames);
    if (frames != nullptr) frames->GoToFrame(t);
    if (state.setTimeHook != nullptr) state.setTimeHook(t / fps, state.hookData);
    // Done after the time has moved. Sub-frames are numbered row by row: with 4 columns, row 1 and
    // column 2 give 6.
    if (Camera* camera = FindRenderCamera(scene, state)) (void)camera->ApplySubFrameTransform(columns * row + column);
}

void MotionBlurMultiPassGL::End(SceneX&, ViewRenderState& state) {
    if (frames != nullptr) frames->GoToFrame(baseFrame);
    if (state.setTimeHook != nullptr) state.setTimeHook(baseFrame / FramesPerSecond(frames), state.hookData);
}
