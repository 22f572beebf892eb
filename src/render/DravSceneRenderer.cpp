/*
 * Renders a scene into a float image, in software or through OpenGL, and fills in the view states
 * for the different kinds of render. RenderSceneToImage checks the size, prepares the visible
 * objects and hands the image to one of the two paths. The software path wraps single renders in
 * motion blur, field and background steps, and puts time and transforms back afterwards. Both
 * paths use the optional frame source in `frames`. The preset functions only write state fields
 * and must run before the render that uses them.
 */
#include "render/DravSceneRenderer.h"

#include "render/FloatAccumBuffer.h"
#include "render/ImageBuffer.h"
#include "render/MaterialFragmentShader.h"
#include "render/RenderFrameSource.h"
#include "render/SoftwareRenderer.h"
#include "render/TileRenderer.h"
#include "render/gl/GLRenderContext.h"
#include "render/gl/GLSharedContexts.h"

#include "materials/ImageMap.h"
#include "materials/MaterialX.h"
#include "objects/Object.h"
#include "scene/Camera.h"
#include "scene/Progress.h"
#include "scene/SceneX.h"
#include "foundation/Failure.h"
#include "foundation/SceneTime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

DravSceneRenderer::DravSceneRenderer() : materialShader(std::make_unique<MaterialFragmentShader>()) {}

// Defined here, where the headers of the owned context and shader are included, because unique_ptr
// needs complete types to delete them.
DravSceneRenderer::~DravSceneRenderer() = default;

// The material shader is made in the constructor, so there is a shader to return even when no
// custom one is set.
FragmentShader& DravSceneRenderer::Shader() { return customShader != nullptr ? *customShader : *materialShader; }

// An OpenGL picture laid on the state's background colour.
static void FlattenOnBackground(ImageBuffer& image, const ViewRenderState& state) {
    // The picture arrives premultiplied, and its colours are made straight before they are
    // composited.
    image.Unpremultiply();
    const StateColor& b = state.backgroundColor;
    image.CompositeOverColor(FloatColor{b.red, b.green, b.blue, b.alpha}, true);
}

// The context is made at the first OpenGL render and kept for later ones. The frame source is
// handed over on each call because RenderSceneToImage may have set it aside for this scene.
// Exceptions pass through to the caller, which turns them into a result code.
int DravSceneRenderer::RenderWithOpenGL(ImageBuffer& image, SceneX& scene, ViewRenderState& renderState) {
    if (glContext == nullptr) glContext = std::make_unique<GLRenderContext>();
    glContext->SetFrameSource(frames);
    // A render that could not be made (no frame buffers, a target or shadow frame buffer that
    // is incomplete) is a failure, not an empty picture.
    if (glContext->RenderToImage(image, scene, renderState) != 0) return -1;
    // The blur works on straight colours. The image is premultiplied again afterwards because
    // FlattenOnBackground starts from a premultiplied picture.
    if (renderState.antiAliasSoftness > 0.0) {
        image.Unpremultiply();
        image.Blur(static_cast<float>(renderState.antiAliasSoftness), nullptr);
        image.Premultiply();
    }
    if (renderState.flattenOnBackground) FlattenOnBackground(image, renderState);
    return 0;
}

// Uses the same context as RenderWithOpenGL and makes it if this is the first use. No softness
// blur is applied, and the result is 0 or -1.
int DravSceneRenderer::RenderLightingPreview(ImageBuffer& image, SceneX& scene, Camera& camera, LightX* editedLight,
                                             ViewRenderState& renderState) {
    if (glContext == nullptr) glContext = std::make_unique<GLRenderContext>();
    if (glContext->RenderLightingPreview(image, scene, camera, editedLight, renderState) != 0) return -1;
    if (renderState.flattenOnBackground) FlattenOnBackground(image, renderState);
    return 0;
}

// The next OpenGL render or lighting preview makes a new context.
void DravSceneRenderer::ReleaseGLContext() {
    glContext.reset();
}

bool DravSceneRenderer::GLContextSharingAvailable() { return SharedGL().shareListsOK; }

// The flag lives in the state returned by SharedGL(), not in a member of this renderer.
void DravSceneRenderer::SetGLContextSharingAvailable(bool available) { SharedGL().shareListsOK = available; }

void DravSceneRenderer::ReleaseSharedContexts() { ReleaseSharedGLContexts(); }

// Returns null when the render fails and calls RaiseFailure when a render pass threw. The caller's
// state may come back with another renderMode, see below.
std::unique_ptr<ImageBuffer> DravSceneRenderer::RenderSceneToImage(SceneX& scene, ViewRenderState& renderState,
                                                                   uint32_t* elapsedMs) {
    const auto start = std::chrono::steady_clock::now();
    // The return statements go through here, so elapsedMs is filled in for a refused or failed
    // render as well.
    auto finish = [&](std::unique_ptr<ImageBuffer> image) {
        if (elapsedMs != nullptr) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            *elapsedMs = static_cast<uint32_t>(ms.count());
        }
        return image;
    };
    // Another scene than the animated one (a swatch's preview) renders as it stands and
    // leaves the animation where it is.
    struct FramesGuard {
        // A reference to the member itself, so the destructor puts the frame source back on early
        // returns and exceptions too.
        RenderFrameSource*& frames;
        RenderFrameSource* kept;
        ~FramesGuard() { frames = kept; }
    } guard{frames, frames};
    if (frames != nullptr && !frames->Animates(scene)) frames = nullptr;
    if (frames != nullptr) frames->MarkAnimatedObjects();
    // An image without pixels draws nothing: that is a failed render, not an empty success.
    constexpr double kMaxSide = 32768.0;
    const double w = renderState.viewportWidth;
    const double h = renderState.viewportHeight;
    // Written as a negation so that a NaN side, which fails every comparison, is refused as well.
    // Exactly 32768 is still accepted. The casts below drop fractions, so a side of 640.7 gives
    // 640 pixels.
    if (!(w >= 1.0 && h >= 1.0 && w <= kMaxSide && h <= kMaxSide)) return finish(nullptr);
    // A final render takes the software path even when the state asks for mode 2, and modes of 0
    // or less fall back to it. The choice is written into the caller's state, and the code below
    // relies on it.
    if (renderState.isFinal) renderState.renderMode = 1;
    if (renderState.renderMode <= 0) renderState.renderMode = 1;
    // An OpenGL render writes every pixel before it returns the image (a failed one returns
    // none), so its pixels need no zeroing first.
    const auto pixelStart =
        renderState.renderMode == 1 ? ImageBuffer::PixelStart::Zero : ImageBuffer::PixelStart::Unset;
    auto image = std::make_unique<ImageBuffer>(static_cast<int32_t>(w), static_cast<int32_t>(h), kPixelFloat, pixelStart);
    // This has to happen before the render, because the software target takes the buffer's pointer
    // as its holdout.
    if (renderState.allocateAuxBuffer) image->AllocateAuxBuffer();

    // Only a draft in mode 2 gets by with preview meshes; the other renders ask for render
    // quality.
    const bool renderMeshes = !(renderState.renderMode == 2 && !renderState.isFinal);
    // The bounds and meshes returned here are not used, so the calls matter only for what they do
    // to the objects before drawing starts. Hidden objects, and those the frame source does not
    // show, are skipped to save that work.
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        Object* object = scene.GetObject(i);
        if (object == nullptr || !object->IsVisibleWithParents()) continue;
        if (frames != nullptr && !frames->IsObjectShown(*object)) continue;
        BoundingBox box;
        object->GetLocalBounds(box, renderState.isFinal ? DAGNode::kModeRender : DAGNode::kModePreview);
        object->MeshForMode(renderMeshes ? DAGNode::kModeRender : DAGNode::kModePreview);
    }

    int result = 0;
    if (renderState.renderMode == 1) {
        RenderTarget target;
        // The image was made with float pixels, so the target can borrow its memory and the render
        // writes straight into the image. The image must outlive the target.
        target.pixels = reinterpret_cast<float*>(image->PixelData());
        target.width = image->GetWidth();
        target.height = image->GetHeight();
        target.holdout = image->AuxBuffer();
        result = SoftwareRenderWithMotionBlur(target, scene, renderState);
        image->SetHasPartialAlpha(target.partialAlpha);
    } else {
        try {
            result = RenderWithOpenGL(*image, scene, renderState);
        } catch (...) {
            // The same code that the software path returns for an exception, so both are handled
            // in one place below.
            result = -4;
        }
    }
    // Only -4, a pass that threw, raises a failure. Other nonzero results, such as a stopped
    // render, just give a null image.
    if (result == -4) RaiseFailure();
    if (result != 0) return finish(nullptr);
    if (renderState.unpremultiplyResult) image->Unpremultiply();
    return finish(std::move(image));
}

static void ClearTarget(RenderTarget& target) {
    // The cast comes first so that the product is computed in size_t: 32768 x 32768 x 4 is
    // 4294967296, which does not fit in 32 bits.
    std::fill(target.pixels, target.pixels + static_cast<size_t>(target.width) * target.height * 4u, 0.0f);
}

// The background image map the state names, when its media has a size now.
static ImageMap* BackgroundMedia(const ViewRenderState& renderState, int32_t& outWidth, int32_t& outHeight) {
    outWidth = outHeight = 0;
    if (!renderState.useBackgroundMedia) return nullptr;
    // The cast gives null both for an empty reference and for a member that is not an image map.
    auto* map = dynamic_cast<ImageMap*>(static_cast<SceneMember*>(renderState.backgroundImageMap.Value()));
    if (map == nullptr) return nullptr;
    map->GetMediaSize(outWidth, outHeight, false);
    return outWidth > 0 && outHeight > 0 ? map : nullptr;
}

// Lays the background under premultiplied pixels. A pixel with red 0.2 and alpha 0.5 over a
// background red of 0.8 becomes 0.8 * 0.5 + 0.2 = 0.6. With neither usable media nor flattening
// asked for, the target keeps its transparency untouched.
void DravSceneRenderer::CompositeOverBackground(RenderTarget& target, const ViewRenderState& renderState) {
    int32_t mediaWidth = 0, mediaHeight = 0;
    ImageMap* media = BackgroundMedia(renderState, mediaWidth, mediaHeight);
    if (media == nullptr && !renderState.flattenOnBackground) return;
    const StateColor& colour = renderState.backgroundColor;
    const double time = CurrentSceneTime();
    const int32_t width = target.width, height = target.height;
    // Equal sizes take the media's own pixels; other sizes average the pixel's footprint.
    const bool pointSample = mediaWidth == width && mediaHeight == height;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            float* p = target.pixels + (static_cast<size_t>(y) * width + x) * 4u;
            FloatColor b{colour.red, colour.green, colour.blue, colour.alpha};
            if (media != nullptr) {
                FloatColor sample;
                int32_t ok = 0;
                // The vertical coordinate runs upwards while rows run downwards, so row 0 reads
                // the top of the media. Point sampling divides by size - 1 so that the first and
                // last pixels hit 0 and 1 exactly, and a side of one pixel uses 0 to avoid
                // dividing by zero. Averaging passes the pixel's edges: column 1 of 4 covers 0.25
                // to 0.5.
                const int32_t result =
                    pointSample
                        ? media->SamplePoint(mediaWidth > 1 ? double(x) / (mediaWidth - 1) : 0.0,
                                             mediaHeight > 1 ? double(mediaHeight - 1 - y) / (mediaHeight - 1) : 0.0,
                                             time, ok, sample)
                        : media->AverageColor(double(x) / width, double(height - 1 - y) / height,
                                              double(x + 1) / width, double(height - y) / height, time, ok, sample);
                // When sampling fails, the pixel falls back to the plain background colour.
                if (result == 0 && ok != 0) b = sample;
            }
            const float rest = 1.0f - p[3];
            const float under[3] = {b.red, b.green, b.blue};
            for (int c = 0; c < 3; ++c) p[c] = under[c] * rest + p[c];
            // Over a plain colour, or when flattening is asked for, the pixel ends up opaque
            // whatever alpha the background has.
            if (media == nullptr || renderState.flattenOnBackground) {
                p[3] = 1.0f;
                continue;
            }
            // Media that is not flattened keeps its own transparency. With a media alpha of 0.5
            // under a pixel alpha of 0.5 the result is 0.75, and a summed colour of 0.6 is divided
            // to 0.8. The test leaves out alpha 0, which cannot divide, and alpha 1, which needs
            // no division.
            const float alpha = b.alpha * rest + p[3];
            if (alpha > 0.0f && alpha < 1.0f)
                for (int c = 0; c < 3; ++c) p[c] = std::min(p[c] / alpha, 1.0f);
            p[3] = alpha;
        }
    }
}

// Renders the frame once, then averages further sub-frames and weaves in a second field as the
// state asks. Returns 0, -1 for a failed or stopped render, or -4 when a pass threw.
int DravSceneRenderer::SoftwareRenderWithMotionBlur(RenderTarget& target, SceneX& scene, ViewRenderState& renderState) {
    if (target.pixels == nullptr || target.width <= 0 || target.height <= 0) return -1;
    FragmentShader& shader = Shader();
    // Remembered so that the animation can be returned to this frame at the end.
    const double t0 = frames != nullptr ? frames->GetCurrentFrame() : 0.0;
    bool failed = false;
    bool threw = false;

    auto renderOnce = [&]() {
        // Exceptions are held back here so that the clean-up at the end still restores the time
        // and the transforms.
        try {
            if (SoftwareRenderScene(target, scene, renderState, shader, frames) != 0) failed = true;
        } catch (...) {
            failed = true;
            threw = true;
        }
    };

    // The camera and the objects that carry their own sub-frame transforms start the
    // frame at entry 0 (the frame itself) and are left there afterwards.
    std::vector<DAGNode*> subFrameNodes;
    if (Camera* camera = FindRenderCamera(scene, renderState); camera != nullptr && camera->SubFrameCount() > 0)
        subFrameNodes.push_back(camera);
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        Object* object = scene.GetObject(i);
        if (object != nullptr && object->SubFrameCount() > 0) subFrameNodes.push_back(object);
    }
    // True when any node took a transform of its own for sub-frame k.
    auto applySubFrame = [&](int32_t k) {
        bool applied = false;
        // The |= operator does not short-circuit, so every node takes sub-frame k even after an
        // earlier one has answered true.
        for (DAGNode* node : subFrameNodes) applied |= node->ApplySubFrameTransform(k);
        return applied;
    };
    applySubFrame(0);

    renderOnce();
    // A nonzero answer stops the render like a failure: the remaining passes are skipped, but the
    // restoring steps at the end still run.
    if (ReportProgress(0, 0) != 0) failed = true;
    // Records the state of the frame just drawn. The answer is not needed here; those of the later
    // calls decide whether a pass is drawn again.
    if (frames != nullptr) frames->TakeMotionSnapshot();
    double tb = frames != nullptr ? frames->GetCurrentFrame() : 0.0;
    if (renderState.setTimeHook != nullptr && renderState.getTimeHook != nullptr)
        tb = renderState.getTimeHook(renderState.hookData);
    // Falls back to 30 so that the division by fps below cannot be by zero.
    const double fps = frames != nullptr && frames->GetFramesPerSecond() > 0.0 ? frames->GetFramesPerSecond() : 30.0;

    const int32_t passes = renderState.motionBlurPasses;
    const double shutter = renderState.motionBlurShutter;
    // Averages the sub-frames from tb + offset into the target.
    auto blur = [&](double offset) {
        FloatAccumBuffer accumulator(target.width, target.height, target.pixels);
        accumulator.keepOverbright = RenderSettingsForMaterials().keepOverbright;
        for (int32_t k = 0; k < passes && !failed; ++k) {
            // Pass 0 is the picture already in the target, so only the later passes move time and
            // render.
            if (k > 0) {
                // The passes divide the shutter evenly and stop short of its end. With tb 10,
                // offset 0, shutter 0.5 and 4 passes, they lie at 10, 10.125, 10.25 and 10.375.
                const double t = tb + offset + k * shutter / passes;
                if (frames != nullptr) frames->GoToFrame(t);
                const bool ownMotion = applySubFrame(k);
                if (renderState.setTimeHook != nullptr) renderState.setTimeHook(t / fps, renderState.hookData);
                // Without an animation nothing takes snapshots; the nodes' own sub-frames
                // still move.
                const bool moved = frames != nullptr ? frames->TakeMotionSnapshot() : ownMotion;
                // When nothing moved, the target still holds the previous pass. It is accumulated
                // again without a new render, so that the still picture keeps its share of the
                // average.
                if (moved) {
                    ClearTarget(target);
                    renderOnce();
                }
            }
            if (ReportProgress(0, 0) != 0) failed = true;
            if (!failed) accumulator.Accumulate(target.pixels, 0);
        }
        accumulator.Resolve(false);
    };

    // One pass or a closed shutter leaves the first render as it is.
    const bool motionBlur = passes > 1 && shutter > 0.0;
    if (!failed && motionBlur) blur(0.0);

    // The value 4 means no fields. For other values the finished picture is saved as the first
    // field, and the target is reused for the second, half a frame later.
    if (!failed && renderState.renderFields != 4) {
        std::vector<float> firstField(target.pixels, target.pixels + static_cast<size_t>(target.width) * target.height * 4u);
        if (frames != nullptr) {
            frames->GoToFrame(tb + 0.5);
            // Without motion in that half frame the target already shows the right picture.
            if (frames->TakeMotionSnapshot()) {
                ClearTarget(target);
                renderOnce();
            }
        }
        if (!failed && motionBlur) blur(0.5);
        // The first field keeps the odd rows with mode 6, the even rows otherwise.
        const int32_t keep = renderState.renderFields == 6 ? 1 : 0;
        const size_t rowFloats = static_cast<size_t>(target.width) * 4u;
        // The first field's rows are copied over the second field's picture. With mode 6 and a
        // height of 4, rows 1 and 3 come from the first field and rows 0 and 2 from the second.
        for (int32_t y = keep; y < target.height; y += 2)
            std::memcpy(target.pixels + y * rowFloats, firstField.data() + y * rowFloats, rowFloats * sizeof(float));
    }
    if (ReportProgress(0, 0) != 0) failed = true;

    // The background goes in once, after averaging and weaving, because it is weighted by the
    // finished alpha of each pixel.
    if (!failed) CompositeOverBackground(target, renderState);
    // Runs after failures too, so that a stopped render does not leave the scene at a sub-frame.
    if (frames != nullptr) frames->GoToFrame(t0);
    applySubFrame(0);
    if (!failed) return 0;
    return threw ? -4 : -1;
}

// The state is not reset first: fields not named here, among them the render mode, the pass counts
// and the background, keep the caller's values.
void DravSceneRenderer::PrepareFinalRenderState(ViewRenderState& s, int32_t width, int32_t height, double pixelAspect) {
    s.isFinal = true;
    s.showBusyCursor = false;
    s.cropEnabled = false;
    s.viewportHeight = height;
    s.straightenPartialAlpha = false;
    s.pollEscape = true;
    s.presetSwitchA = s.presetSwitchB = true;
    s.jitterX = s.jitterY = 0.0;
    s.shadingMode = 2;
    s.viewportWidth = width;
    s.pixelAspect = pixelAspect;
    s.showFrameGuides = s.showEditAids = s.showLightIcons = s.showMotionPaths = s.showViewBorder = false;
    s.showPointCloud = false;
    s.showAlphaCheckers = false;
    if (s.renderMode == 2) s.clearColor = {0.0f, 0.0f, 0.0f, 0.0f};
}

// Cuts anti-aliasing, motion blur and depth of field to a single pass for speed, and replaces the
// caller's background with transparent black. The render mode stays the caller's.
void DravSceneRenderer::PrepareDraftRenderState(ViewRenderState& s, int32_t width, int32_t height, double pixelAspect) {
    s.isFinal = false;
    s.cropEnabled = false;
    s.antiAliasLevel = 1;
    s.motionBlurPasses = 1;
    s.depthOfFieldPasses = 1;
    s.viewportHeight = height;
    s.straightenPartialAlpha = false;
    s.pollEscape = true;
    s.presetSwitchA = s.presetSwitchB = true;
    s.viewportWidth = width;
    s.showFrameGuides = s.showEditAids = false;
    s.showMotionPaths = s.showViewBorder = false;
    s.showPointCloud = true;
    s.pixelAspect = pixelAspect;
    s.useBackgroundMedia = false;
    s.showAlphaCheckers = false;
    s.jitterX = s.jitterY = 0.0;
    s.backgroundColor = s.clearColor = {0.0f, 0.0f, 0.0f, 0.0f};
}

// Builds on the final preset, so its own settings must come after that call, which turns the busy
// cursor off and sets the viewport size copied here.
void DravSceneRenderer::PrepareWindowRenderState(ViewRenderState& s, int32_t width, int32_t height) {
    PrepareFinalRenderState(s, width, height, 1.0);
    s.showBusyCursor = true;
    s.flattenOnBackground = true;
    s.outputWidth = s.viewportWidth;
    s.outputHeight = s.viewportHeight;
}

void DravSceneRenderer::PrepareThumbnailState(ViewRenderState& s, int32_t width, int32_t height) {
    PrepareControlThumbnailState(s, width, height);
    // Set after the call, because the shared preset resets the whole state.
    s.occlusionMode = 1;
}

// Starts from a reset, so anything the caller wants to change must be set afterwards. The picture
// is not flattened, which keeps its transparent parts.
void DravSceneRenderer::PrepareControlThumbnailState(ViewRenderState& s, int32_t width, int32_t height) {
    s.Reset();
    s.renderMode = 1;
    s.isFinal = true;
    s.shadeFlag = true;
    s.viewportHeight = s.outputHeight = height;
    s.pixelAspect = 1.0;
    s.flattenOnBackground = false;
    s.antiAliasLevel = 3;
    s.viewportWidth = s.outputWidth = width;
}

// The part the two view presets share: OpenGL at one pass each, shadows as the
// renderer's unless the views have them off, cleared with the background.
static void PrepareViewCommon(ViewRenderState& s, const ViewRenderState& renderer, int32_t width, int32_t height) {
    s.renderMode = 2;
    // The value that makes the software path skip the second field.
    s.renderFields = 4;
    s.isFinal = false;
    s.viewportHeight = height;
    s.fitFrameAspect = true;
    s.antiAliasLevel = 1;
    s.motionBlurPasses = 1;
    s.depthOfFieldPasses = 1;
    s.viewportWidth = width;
    s.straightenPartialAlpha = false;
    s.antiAliasSoftness = 0.0;
    s.jitterX = s.jitterY = 0.0;
    // The view's own switch wins: with noViewShadows set, shadows stay off even when the renderer
    // has them on.
    s.renderShadows = renderer.noViewShadows ? false : renderer.renderShadows;
    s.shadowMapSize = renderer.shadowMapSize;
    s.shadowsHaveTransparency = renderer.shadowsHaveTransparency;
    s.viewRender = true;
    s.presetSwitchA = false;
    // The caller must have chosen the background colour before this, since it is copied here and
    // not followed later.
    s.clearColor = s.backgroundColor;
}

// The working view: the common part comes first, then the guides, edit aids and markers are
// switched on.
void DravSceneRenderer::PrepareViewState(ViewRenderState& s, int32_t width, int32_t height) const {
    PrepareViewCommon(s, state, width, height);
    s.showLightIcons = false;
    s.showPlaybackNotice = true;
    s.showFrameGuides = s.showEditAids = true;
    s.showNullMarkers = s.showPivotMarkers = true;
    s.showPointCloud = true;
}

// The same view without guides, grids and safe areas. The shared settings are the ones
// PrepareViewState uses, so a change to them reaches both.
void DravSceneRenderer::PrepareCleanViewState(ViewRenderState& s, int32_t width, int32_t height) const {
    PrepareViewCommon(s, state, width, height);
    s.showFrameGuides = s.showEditAids = false;
    s.showLightIcons = false;
    s.showPointCloud = false;
    s.showFloorGrid = false;
    s.showActionSafe = s.showTitleSafe = false;
    s.showLowerThird = s.showUpperThird = false;
    s.show12FieldGrid = s.show4x3Inside16x9 = false;
}

// Unlike the two presets above, this one takes the anti-aliasing level and motion blur settings
// from the renderer's own state instead of forcing one pass. `overlays` switches the guides and
// edit aids together, and the checkers with them.
void DravSceneRenderer::PrepareViewFinalState(ViewRenderState& s, int32_t width, int32_t height, bool overlays) const {
    s.renderMode = 2;
    s.isFinal = true;
    s.fitFrameAspect = true;
    s.viewportHeight = height;
    s.viewportWidth = width;
    s.jitterX = s.jitterY = 0.0;
    s.antiAliasLevel = state.antiAliasLevel;
    s.motionBlurPasses = state.motionBlurPasses;
    s.motionBlurShutter = state.motionBlurShutter;
    s.motionBlurOffset = state.motionBlurOffset;
    s.straightenPartialAlpha = false;
    s.viewRender = true;
    s.presetSwitchA = false;
    s.hideCheckers = !overlays;
    s.clearColor = s.backgroundColor;
    s.showFrameGuides = s.showEditAids = overlays;
    s.showLightIcons = false;
    s.showPointCloud = false;
}

// Resets the state, then asks for a draft in mode 2 on opaque white with square pixels.
void DravSceneRenderer::PrepareSwatchViewState(ViewRenderState& s, int32_t width, int32_t height) {
    s.Reset();
    s.renderMode = 2;
    s.isFinal = false;
    s.fitFrameAspect = true;
    s.useFrameProjection = false;
    s.viewportHeight = s.outputHeight = height;
    s.pixelAspect = 1.0;
    s.viewportWidth = s.outputWidth = width;
    s.backgroundColor = s.clearColor = {1.0f, 1.0f, 1.0f, 1.0f};
    s.shadingMode = 0;
}

void DravSceneRenderer::PrepareLightingViewState(ViewRenderState& s, int32_t width, int32_t height) {
    s.Reset();
    s.renderMode = 2;
    s.pixelAspect = 1.0;
    s.viewportHeight = s.outputHeight = height;
    s.viewportWidth = s.outputWidth = width;
    s.isFinal = false;
    s.fitFrameAspect = true;
    s.shadingMode = 0;
    // The lit ball shows best on an opaque dark grey.
    s.backgroundColor = s.clearColor = {0.2f, 0.2f, 0.2f, 1.0f};
}

// Indexed by preset - 1. The closest two entries, 1.46 and 1.5, are 0.04 apart, which limits how
// wide the tolerance of the lookup below can be.
static constexpr double kPixelAspects[8] = {1.0, 0.91, 1.21, 1.09, 1.46, 1.33, 1.5, 2.0};

void DravSceneRenderer::SetPixelAspectPreset(int32_t preset) {
    // A preset outside 1 to 8 leaves the current aspect alone.
    if (preset >= 1 && preset <= 8) state.pixelAspect = kPixelAspects[preset - 1];
}

int32_t DravSceneRenderer::GetPixelAspectPreset() const {
    for (int32_t k = 0; k < 8; ++k) {
        // The first match wins, which matters where tolerances overlap: 1.48 lies within 0.03 of
        // both 1.46 and 1.5 and gives preset 5. An aspect near no entry, such as 1.7, reports
        // preset 1.
        if (std::fabs(state.pixelAspect - kPixelAspects[k]) < 0.03) return k + 1;
    }
    return 1;
}

static constexpr double kSoftness[4] = {0.0, 0.6, 1.0, 1.5};

// Presets 2 to 17 combine four levels with four softness values, the softness changing fastest.
// Preset 8 gives level 2 + 6 / 4 = 3 and softness entry 6 % 4 = 2, which is 1.0. Any other number
// turns both off.
void DravSceneRenderer::SetAntiAliasPreset(int32_t preset) {
    if (preset < 2 || preset > 17) {
        state.antiAliasLevel = 1;
        state.antiAliasSoftness = 0.0;
        return;
    }
    state.antiAliasLevel = 2 + (preset - 2) / 4;
    state.antiAliasSoftness = kSoftness[(preset - 2) % 4];
}

// The inverse of SetAntiAliasPreset: level 3 with softness 1.0 gives 2 + 1 * 4 + 2 = 8. A level
// outside 2 to 5, or a softness that is not near an entry, reports 1.
int32_t DravSceneRenderer::GetAntiAliasPreset() const {
    if (state.antiAliasLevel < 2 || state.antiAliasLevel > 5) return 1;
    for (int32_t k = 0; k < 4; ++k) {
        if (std::fabs(state.antiAliasSoftness - kSoftness[k]) < 0.03) return 2 + (state.antiAliasLevel - 2) * 4 + k;
    }
    return 1;
}

// Converts w and h in place and also returns the size in pixels. Converting from pixels divides by
// dpi, which must then not be zero.
void DravSceneRenderer::ConvertRenderSize(int32_t fromUnit, int32_t toUnit, double dpi, double& w, double& h,
                                          double& pixelW, double& pixelH) {
    if (fromUnit == toUnit) {
        pixelW = w;
        pixelH = h;
        return;
    }
    // Units per inch: pixels dpi, points 72, inches 1, millimetres 25.4.
    auto perInch = [&](int32_t unit) {
        switch (unit) {
            case 1: return 72.0;
            case 2: return 1.0;
            case 3: return 25.4;
            default: return dpi;
        }
    };
    // For 8.5 inches to points at 300 dpi the factor is 72 and an inch holds 300 pixels, so w
    // becomes 612 and pixelW 2550.
    const double factor = perInch(toUnit) / perInch(fromUnit);
    const double pixelsPerUnit = dpi / perInch(fromUnit);
    // The pixel sizes must be taken before w and h are overwritten below.
    pixelW = w * pixelsPerUnit;
    pixelH = h * pixelsPerUnit;
    // The lower limit of 1 counts in the target unit: 10 points are about 0.14 inches and come
    // back as 1. The pixel sizes are not limited.
    w = std::max(w * factor, 1.0);
    h = std::max(h * factor, 1.0);
}
