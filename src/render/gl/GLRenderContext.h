#pragma once

#include "render/gl/MultiPassGL.h"

#include <cstdint>
#include <memory>
#include <vector>

class Camera;
class ImageBuffer;
class LightX;
class RenderFrameSource;
class AttachedShadowImage;
class SceneX;
class ShadowMap;
class ViewRenderState;

/// The OpenGL renders of one owner (the scene renderer): the targets and pass objects of the
/// multipass loop, kept from render to render while the size, anti-alias level and pass
/// settings allow, and the shadow map's depth texture and frame buffer. Renders go to
/// frame-buffer objects; without them (or where the state does not allow them) an image
/// render draws once, without the multipass effects, into a device of the image's size.
class GLRenderContext {
public:
    /// window: the window the context renders into, or none.
    explicit GLRenderContext(HWND window = nullptr);
    ~GLRenderContext();
    GLRenderContext(const GLRenderContext&) = delete;
    GLRenderContext& operator=(const GLRenderContext&) = delete;

    /// Starts OpenGL when needed and reads the frame-buffer capabilities.
    void InitCapabilities();
    /// Deletes the composite and main targets, the pass objects and the shadow frame buffer.
    void ReleaseTargets();

    /// The multipass render into `mainTarget`, composited into `compositeTarget` when the state
    /// sets up a frame over background media (else the picture stays in `mainTarget`). 0, or -1 when a target or the shadow frame buffer could not be made or
    /// OpenGL is not available.
    int RenderPasses(SceneX& scene, ViewRenderState& state);
    /// One scene draw with the shadow-map pre-pass into target (none: the current frame
    /// buffer). The scene draw's result (non-zero: failed), or -1 when the shadow frame buffer
    /// is incomplete.
    int DrawPass(SceneX& scene, ViewRenderState& state, GLRenderTarget* target);
    /// Deletes the shadow maps' depth textures and frame buffers in the current context: a
    /// window's draw makes them in the window's own context, which frame buffers are not
    /// shared with.
    void ReleaseShadowMaps() { DeleteShadowFramebuffers(); }
    /// Renders into the float image (row 0 the top row, premultiplied colour). 0, or -1 when
    /// nothing could be rendered (the image then stays as it was). Ends with no current context.
    int RenderToImage(ImageBuffer& image, SceneX& scene, ViewRenderState& state);
    /// The lights panel's ball (`DrawLightingPreview`) drawn off-screen at the image's size
    /// into the float image (row 0 the top row). 0, or -1 when OpenGL or a frame buffer is
    /// missing (the image then stays as it was). Ends with no current context.
    int RenderLightingPreview(ImageBuffer& image, SceneX& scene, Camera& camera, LightX* editedLight,
                              ViewRenderState& state);

    /// The animation the passes move through (borrowed; null: nothing moves).
    void SetFrameSource(RenderFrameSource* source) { frames = source; }

    std::unique_ptr<GLRenderTarget> compositeTarget;
    std::unique_ptr<GLRenderTarget> mainTarget;
    /// The depth textures and frame buffers of the shadow-casting lights' maps, one per slot
    /// of the program (0 until a pass needs the slot), all of one size.
    GLuint shadowDepthTextures[4] = {0, 0, 0, 0};
    GLuint shadowFramebuffers[4] = {0, 0, 0, 0};
    int shadowMapSizeInUse = 0;
    std::unique_ptr<AntiAliasMultiPassGL> antiAliasPass;
    std::unique_ptr<DepthOfFieldMultiPassGL> depthOfFieldPass;
    std::unique_ptr<MotionBlurMultiPassGL> motionBlurPass;
    /// The passes of the current render, outermost first.
    std::vector<MultiPassGL*> passList;

private:
    int RunPassLoop(size_t depth, SceneX& scene, ViewRenderState& state, GLRenderTarget& outer);
    /// Makes the depth texture and frame buffer of a shadow slot at the size (all slots are
    /// made again at a new size). 0, or -1 when they cannot be made.
    int MakeShadowFramebuffer(int slot, int size);
    /// Deletes the shadow slots' objects (in the context they were made in, when current).
    void DeleteShadowFramebuffers();
    /// Renders the depth maps of the scene's shadow-casting lights the program will shadow
    /// and attaches them to their lights; the state's shadow textures name them. 0, or -1
    /// when a frame buffer could not be made.
    int DrawShadowMaps(SceneX& scene, ViewRenderState& state, std::vector<std::unique_ptr<ShadowMap>>& maps,
                       std::vector<AttachedShadowImage>& attached);
    /// The fallback without frame-buffer objects: one scene draw into a device context of
    /// the size with a context of its own, read back into pixels (row 0 the top row).
    int RenderSinglePass(SceneX& scene, ViewRenderState& state, int width, int height, std::vector<float>& pixels);
    int Composite(ViewRenderState& state);

    HWND window = nullptr;
    RenderFrameSource* frames = nullptr;
    /// The read-back's half floats, kept from frame to frame.
    std::vector<uint16_t> halfPixels;
    /// The last composite left the picture in `mainTarget` (nothing to lay it over).
    bool pictureInMainTarget = false;
};
