#pragma once

#include "render/gl/GLRenderTarget.h"

#include <memory>

class RenderFrameSource;
class SceneX;
class ViewRenderState;

/// One kind of repeated drawing of an OpenGL render (anti-aliasing, depth of field, motion
/// blur): a grid of `columns` × `rows` sub-passes, each changing the view a little, drawn into
/// `passTarget` and added into `accumTarget` (both half-float targets of the pass's size,
/// drawn in the context current when the pass was made).
class MultiPassGL {
public:
    MultiPassGL(int width, int height, int columns, int rows, const ViewRenderState& state);
    virtual ~MultiPassGL() = default;
    MultiPassGL(const MultiPassGL&) = delete;
    MultiPassGL& operator=(const MultiPassGL&) = delete;

    virtual void Begin(SceneX& scene, ViewRenderState& state) = 0;
    virtual void SetUpPass(SceneX& scene, ViewRenderState& state, int column, int row) = 0;
    virtual void End(SceneX& scene, ViewRenderState& state) = 0;

    /// Both targets were made and are complete.
    bool IsComplete() const { return passTarget->IsComplete() && accumTarget->IsComplete(); }

    std::unique_ptr<GLRenderTarget> passTarget;
    std::unique_ptr<GLRenderTarget> accumTarget;
    int width = 0;
    int height = 0;
    int columns = 1;
    int rows = 1;
};

/// N × N sub-pixel jitters: column / N − 0.5 and row / N − 0.5 pixels.
class AntiAliasMultiPassGL : public MultiPassGL {
public:
    using MultiPassGL::MultiPassGL;
    void Begin(SceneX& scene, ViewRenderState& state) override;
    void SetUpPass(SceneX& scene, ViewRenderState& state, int column, int row) override;
    void End(SceneX& scene, ViewRenderState& state) override;
};

/// M × M small turns of the scene's first camera, drawn from a generator reseeded with 12345
/// at `Begin`, each one about the camera's saved view (so the passes do not drift).
class DepthOfFieldMultiPassGL : public MultiPassGL {
public:
    using MultiPassGL::MultiPassGL;
    void Begin(SceneX& scene, ViewRenderState& state) override;
    void SetUpPass(SceneX& scene, ViewRenderState& state, int column, int row) override;
    void End(SceneX& scene, ViewRenderState& state) override;

    double savedTumbleLeftRight = 0.0;
    double savedTumbleUpDown = 0.0;
};

/// `columns` sub-frames spread over the shutter: frame = column / columns × shutter + offset
/// + the base frame, through the frame source (null: nothing moves).
class MotionBlurMultiPassGL : public MultiPassGL {
public:
    MotionBlurMultiPassGL(int width, int height, int columns, int rows, const ViewRenderState& state,
                          RenderFrameSource* frames)
        : MultiPassGL(width, height, columns, rows, state), frames(frames) {}
    void Begin(SceneX& scene, ViewRenderState& state) override;
    void SetUpPass(SceneX& scene, ViewRenderState& state, int column, int row) override;
    void End(SceneX& scene, ViewRenderState& state) override;

    double baseFrame = 0.0;
    RenderFrameSource* frames = nullptr;
};
