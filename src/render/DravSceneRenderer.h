#pragma once

#include "render/ViewRenderState.h"

#include <cstdint>
#include <memory>

class FragmentShader;
class Camera;
class GLRenderContext;
class LightX;
class ImageBuffer;
class RenderFrameSource;
class SceneX;
struct RenderTarget;

/// Turns the working scene at the current frame into float RGBA pixels: the software
/// renderer (render mode 1, every final-quality render) with motion blur by accumulated
/// sub-frames, field rendering and compositing over the background; the OpenGL path is
/// reached through one call. Holds the user's render settings in its own state, which
/// every render copies and prepares with one of the presets. Owned by the scene manager;
/// constructing it needs nothing else.
class DravSceneRenderer {
public:
    DravSceneRenderer();
    virtual ~DravSceneRenderer();
    DravSceneRenderer(const DravSceneRenderer&) = delete;
    DravSceneRenderer& operator=(const DravSceneRenderer&) = delete;

    /// The animation the renders read (borrowed; null: the scene as it stands).
    void SetFrameSource(RenderFrameSource* source) { frames = source; }
    RenderFrameSource* GetFrameSource() const { return frames; }
    /// The shading of the software renderer (borrowed; null: the materials).
    void SetFragmentShader(FragmentShader* shader) { customShader = shader; }
    FragmentShader& Shader();

    /// Renders the scene at the current frame into a new float RGBA image of the state's
    /// viewport size (premultiplied unless the state asks to un-premultiply): the software
    /// renderer when `renderMode` is 1 (which every final render takes), else the OpenGL
    /// path. Null when the render failed, was aborted, or drew nothing (no size, no
    /// camera, no OpenGL); raises the failure for no image memory or an exception inside the
    /// software renderer. elapsedMs receives the wall-clock milliseconds of the call.
    std::unique_ptr<ImageBuffer> RenderSceneToImage(SceneX& scene, ViewRenderState& renderState,
                                                    uint32_t* elapsedMs = nullptr);
    /// The draft path through OpenGL (off-screen frame buffers, multipass), then softening and
    /// flattening as the state asks. 0, or -1 when OpenGL could not render.
    virtual int RenderWithOpenGL(ImageBuffer& image, SceneX& scene, ViewRenderState& renderState);
    /// The lights panel's ball lit by the scene's lights and seen through the camera, with
    /// the light icons (the edited one highlighted), drawn with OpenGL into the image and
    /// flattened on the state's background when it asks. -1 when OpenGL cannot draw it.
    int RenderLightingPreview(ImageBuffer& image, SceneX& scene, Camera& camera, LightX* editedLight,
                              ViewRenderState& renderState);
    /// Deletes the OpenGL render context (made again by the next OpenGL render).
    void ReleaseGLContext();
    /// Whether OpenGL contexts of the process can share their objects (process-wide).
    static bool GLContextSharingAvailable();
    static void SetGLContextSharingAvailable(bool available);
    /// Deletes the process-wide shared OpenGL contexts and their cached objects.
    static void ReleaseSharedContexts();

    /// Software render with motion blur, fields and background into the target (the
    /// image's pixels, cleared to transparent black by the caller). 0 rendered, -1 failed
    /// or aborted, -4 an exception inside the software renderer.
    int SoftwareRenderWithMotionBlur(RenderTarget& target, SceneX& scene, ViewRenderState& state);

    /// Lays the premultiplied target over the background: the background image map's
    /// media when the state uses it (the colour where it has nothing to sample), else the
    /// background colour when the state flattens. Flattened pixels become opaque; over
    /// media the alpha is the media's laid under the render's.
    static void CompositeOverBackground(RenderTarget& target, const ViewRenderState& state);

    // Preparation presets (see each state field for what they mean).
    static void PrepareFinalRenderState(ViewRenderState& state, int32_t width, int32_t height, double pixelAspect);
    static void PrepareDraftRenderState(ViewRenderState& state, int32_t width, int32_t height, double pixelAspect);
    static void PrepareWindowRenderState(ViewRenderState& state, int32_t width, int32_t height);
    static void PrepareThumbnailState(ViewRenderState& state, int32_t width, int32_t height);
    static void PrepareControlThumbnailState(ViewRenderState& state, int32_t width, int32_t height);
    /// The interactive views, on a copy of this renderer's state (`Assign`): OpenGL at one
    /// pass each, with the views' overlays; shadows as this renderer's unless the views
    /// have them off.
    void PrepareViewState(ViewRenderState& viewState, int32_t width, int32_t height) const;
    /// `PrepareViewState` without frame guides, edit aids, light icons, point cloud, floor
    /// grid and safe-area guides.
    void PrepareCleanViewState(ViewRenderState& viewState, int32_t width, int32_t height) const;
    /// A view's final-quality OpenGL preview, on a copy of this renderer's state: its
    /// anti-aliasing and motion blur; the overlays only when asked.
    void PrepareViewFinalState(ViewRenderState& viewState, int32_t width, int32_t height, bool overlays) const;
    /// The bevel-profile viewer: a reset state drawn by OpenGL on opaque white.
    static void PrepareSwatchViewState(ViewRenderState& state, int32_t width, int32_t height);
    /// The lighting preview: a reset state drawn by OpenGL on the preview's dark grey.
    static void PrepareLightingViewState(ViewRenderState& state, int32_t width, int32_t height);

    /// Pixel-aspect presets 1..8; other numbers leave the aspect unchanged.
    void SetPixelAspectPreset(int32_t preset);
    /// The first preset within 0.03 of the state's pixel aspect, else 1.
    int32_t GetPixelAspectPreset() const;
    /// Anti-alias presets: 1 (and outside 2..17) level 1; 2..17 levels 2..5 with softness
    /// 0, 0.6, 1.0, 1.5.
    void SetAntiAliasPreset(int32_t preset);
    int32_t GetAntiAliasPreset() const;
    /// Converts w and h in place between units (0 pixels, 1 points, 2 inches, 3 mm) at
    /// the dpi; pixelW and pixelH receive the incoming values in pixels.
    static void ConvertRenderSize(int32_t fromUnit, int32_t toUnit, double dpi, double& w, double& h, double& pixelW,
                                  double& pixelH);

    ViewRenderState state;
    int32_t sizeUnit = 0;
    double renderDPI = 72.0;

private:
    RenderFrameSource* frames = nullptr;
    FragmentShader* customShader = nullptr;
    std::unique_ptr<FragmentShader> materialShader;
    std::unique_ptr<GLRenderContext> glContext;
};
