#include "render/gl/GLRenderContext.h"

#include "render/HalfFloat.h"
#include "render/ImageBuffer.h"
#include "render/MediaCache.h"
#include "render/RenderFrameSource.h"
#include "render/ShadowImages.h"
#include "render/ShadowMap.h"
#include "render/SoftwareRenderer.h"
#include "render/ViewRenderState.h"
#include "render/gl/GLDebugOutput.h"
#include "render/gl/GLLightingPreview.h"
#include "render/gl/GLRenderTarget.h"
#include "render/gl/GLSLProgram.h"
#include "render/gl/GLScenePass.h"
#include "render/gl/GLTextureHelpers.h"
#include "render/gl/GLViewTextures.h"

#include "platform/gdi/Gdi.h"

#include "foundation/SceneTime.h"
#include "materials/ImageMap.h"
#include "scene/CameraX.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// Fragment programs of the pass loop: the scale program multiplies the accumulated sum by
// 1 / passes; the composite program lays the render (premultiplied) over the background.
static constexpr const char* kScaleProgram =
    "!!ARBfp1.0\n"
    "TEMP t;\n"
    "TEX t, fragment.texcoord[0], texture[0], RECT;\n"
    "MUL result.color, t, program.local[0];\n"
    "END\n";
static constexpr const char* kCompositeProgram =
    "!!ARBfp1.0\n"
    "PARAM one = {1.0, 1.0, 1.0, 1.0};\n"
    "TEMP r, b, w;\n"
    "TEX r, fragment.texcoord[0], texture[0], RECT;\n"
    "TEX b, fragment.texcoord[2], texture[2], 2D;\n"
    "MUL b, b, program.local[0];\n"
    "SUB w, one, r.w;\n"
    "MAD result.color, b, w, r;\n"
    "END\n";

namespace {

struct ArbProgramProcs {
    PFNGLGENPROGRAMSARBPROC gen = nullptr;
    PFNGLBINDPROGRAMARBPROC bind = nullptr;
    PFNGLPROGRAMSTRINGARBPROC string = nullptr;
    PFNGLPROGRAMLOCALPARAMETER4FARBPROC local = nullptr;
    bool Usable() const { return gen && bind && string && local; }
};

}  // namespace

static const ArbProgramProcs& ArbProcs() {
    static const ArbProgramProcs procs = [] {
        ArbProgramProcs p;
        p.gen = reinterpret_cast<PFNGLGENPROGRAMSARBPROC>(wglGetProcAddress("glGenProgramsARB"));
        p.bind = reinterpret_cast<PFNGLBINDPROGRAMARBPROC>(wglGetProcAddress("glBindProgramARB"));
        p.string = reinterpret_cast<PFNGLPROGRAMSTRINGARBPROC>(wglGetProcAddress("glProgramStringARB"));
        p.local = reinterpret_cast<PFNGLPROGRAMLOCALPARAMETER4FARBPROC>(
            wglGetProcAddress("glProgramLocalParameter4fARB"));
        return p;
    }();
    return procs;
}

// Binds the target's program of that kind, loading it on first use; false when fragment
// programs are not available or the text does not load.
static bool BindFragmentProgram(GLuint& slot, const char* text) {
    const ArbProgramProcs& p = ArbProcs();
    if (!p.Usable()) return false;
    if (slot == 0) {
        p.gen(1, &slot);
        p.bind(GL_FRAGMENT_PROGRAM_ARB, slot);
        DrainGLErrors();
        p.string(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(std::strlen(text)), text);
        if (glGetError() != GL_NO_ERROR) {
            // The driver may give no error text at all.
            const auto* why = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
            WriteGLDebugOutput(std::string("fragment program did not load: ") + (why != nullptr ? why : "(no text)") +
                               "\n");
            return false;
        }
    } else {
        p.bind(GL_FRAGMENT_PROGRAM_ARB, slot);
    }
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    return true;
}

// A quad over 0..width × 0..height whose texture coordinates are the pixel coordinates (rows
// flipped when asked) and, on unit 2, 0..1 with (0, 0) at the top left.
static void DrawTargetQuad(int width, int height, bool flipRows) {
    const float w = float(width), h = float(height);
    const float corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    glBegin(GL_QUADS);
    for (const auto& c : corners) {
        const float v = flipRows ? h - c[1] : c[1];
        glTexCoord2f(c[0], v);
        glMultiTexCoord2f(GL_TEXTURE2, c[0] / w, 1.0f - c[1] / h);
        glVertex2f(c[0], c[1]);
    }
    glEnd();
}

GLRenderContext::GLRenderContext(HWND w) : window(w) { InitCapabilities(); }

GLRenderContext::~GLRenderContext() { ReleaseTargets(); }

void GLRenderContext::InitCapabilities() {
    GLSharedState& gl = SharedGL();
    if (!gl.extensionsLoaded) InitGLExtensions();
    CreateSharedContexts();
    InstallGLMediaTextureService();
}

void GLRenderContext::ReleaseTargets() {
    passList.clear();
    // Every frame buffer of the render lives in the main target's context.
    {
        GLContextSaver saved;
        const HGLRC owner = mainTarget != nullptr ? mainTarget->ownerContext : SharedGL().offscreenContext;
        if (owner != nullptr) wglMakeCurrent(nullptr, owner);
        compositeTarget.reset();
        antiAliasPass.reset();
        depthOfFieldPass.reset();
        motionBlurPass.reset();
        DeleteShadowFramebuffers();
    }
    mainTarget.reset();
}

void GLRenderContext::DeleteShadowFramebuffers() {
    for (int slot = 0; slot < kMaxProgramShadows; ++slot) {
        if (wglGetCurrentContext() != nullptr) {
            if (shadowDepthTextures[slot] != 0) glDeleteTextures(1, &shadowDepthTextures[slot]);
            if (shadowFramebuffers[slot] != 0 && GLProcs().deleteFramebuffers != nullptr)
                GLProcs().deleteFramebuffers(1, &shadowFramebuffers[slot]);
        }
        shadowDepthTextures[slot] = 0;
        shadowFramebuffers[slot] = 0;
    }
    shadowMapSizeInUse = 0;
}

int GLRenderContext::MakeShadowFramebuffer(int slot, int size) {
    const GLExtensionProcs& p = GLProcs();
    if (size == shadowMapSizeInUse && shadowFramebuffers[slot] != 0) return 0;
    // Without frame-buffer objects the depth pass has nowhere to go.
    if (!SharedGL().framebufferObjectSupported || p.genFramebuffers == nullptr) return -1;
    if (size != shadowMapSizeInUse) DeleteShadowFramebuffers();
    shadowMapSizeInUse = size;
    GLuint& texture = shadowDepthTextures[slot];
    GLuint& framebuffer = shadowFramebuffers[slot];
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The program's lookups compare with the stored depths: each answers the lit share of
    // the four texels around it, weighed by nearness. Beyond the map nothing is stored
    // (the far plane's depth), so nothing shadows there.
    SetTextureSampling(GL_TEXTURE_2D, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_BORDER);
    const GLfloat far[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, far);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    p.genFramebuffers(1, &framebuffer);
    p.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    p.framebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    const bool complete = p.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    p.bindFramebuffer(GL_FRAMEBUFFER, 0);
    if (complete) return 0;
    // An incomplete shadow frame buffer would draw the depth pass nowhere and shade with a
    // stale map: the render fails instead of reporting success.
    WriteGLDebugOutput("GL_FRAMEBUFFER_COMPLETE_EXT failed, CANNOT use FBO\n");
    DeleteShadowFramebuffers();
    return -1;
}

int GLRenderContext::DrawShadowMaps(SceneX& scene, ViewRenderState& state,
                                    std::vector<std::unique_ptr<ShadowMap>>& maps,
                                    std::vector<AttachedShadowImage>& attached) {
    // Only the program looks the maps up: where it does not (fixed-function shading, or its
    // shadows switched off for this quality) the maps and their depth passes would be made
    // for nothing.
    if (!state.renderShadows || !ProgramReadsShadowMap(state.isFinal) || state.shadowMapSize <= 0) return 0;
    std::vector<LightX*> lights;
    // The program has eight lights and a slot for each of the first shadow-casting ones.
    for (int i = 0; i < std::min(scene.LightCount(), 8) && int(lights.size()) < kMaxProgramShadows; ++i) {
        auto* light = dynamic_cast<LightX*>(scene.GetLight(i));
        if (light == nullptr || !light->IsVisibleWithParents() || !light->CastsShadow()) continue;
        const LightType type = light->GetLightType();
        if (type == LightType::Directional || type == LightType::Spot) lights.push_back(light);
    }
    if (lights.empty()) return 0;
    // The maps cover what the view sees, as the software renderer's do: the same texels,
    // so the same shadows.
    std::vector<Point3> focus;
    if (Camera* view = FindRenderCamera(scene, state)) focus = ViewedSceneRegion(scene, state, *view);
    const int size = std::clamp(state.shadowMapSize, 1, 4096);
    maps.reserve(lights.size());
    attached.reserve(lights.size());
    for (LightX* light : lights) {
        // The depths go to the GL texture: the map's own image is never written, and its
        // written bounds stay empty, so no lookup of the software's reads it.
        maps.push_back(std::make_unique<ShadowMap>(*light, size, size, 11, !state.isFinal, focus,
                                                    ShadowMap::ImageStart::Uncleared));
        attached.emplace_back(*light, maps.back().get());
    }
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    StopGLSLProgram();
    for (size_t slot = 0; slot < maps.size(); ++slot) {
        ShadowMap& map = *maps[slot];
        if (map.LightCamera() == nullptr) continue;
        if (MakeShadowFramebuffer(int(slot), size) != 0) return -1;
        GLProcs().bindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffers[slot]);
        ViewRenderState depthState(state);
        depthState.cameraName.AssignCString(map.LightCamera()->GetName());
        depthState.shadowDepthPass = true;
        depthState.fitFrameAspect = true;
        depthState.viewportWidth = depthState.outputWidth = size;
        depthState.viewportHeight = depthState.outputHeight = size;
        depthState.pixelAspect = 1.0;
        depthState.cropEnabled = false;
        depthState.jitterX = depthState.jitterY = 0.0;
        depthState.straightenPartialAlpha = false;
        depthState.pollEscape = false;
        depthState.shadingMode = 2;
        depthState.showFrameGuides = depthState.showLightIcons = depthState.showPointCloud = false;
        depthState.drawBackground = depthState.showAlphaCheckers = false;
        glViewport(0, 0, size, size);
        if (DrawSceneGL(scene, depthState) != 0) glClear(GL_DEPTH_BUFFER_BIT);
        state.shadowTextures[slot] = shadowDepthTextures[slot];
    }
    state.shadowTexture = state.shadowTextures[0];
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    GLProcs().bindFramebuffer(GL_FRAMEBUFFER, 0);
    return 0;
}

int GLRenderContext::DrawPass(SceneX& scene, ViewRenderState& state, GLRenderTarget* target) {
    state.shadowTexture = 0;
    std::fill(std::begin(state.shadowTextures), std::end(state.shadowTextures), 0u);
    // The animation answers the scene draw's questions about solo for this render.
    struct FrameSourceScope {
        ViewRenderState& state;
        RenderFrameSource* saved;
        FrameSourceScope(ViewRenderState& s, RenderFrameSource* frames) : state(s), saved(s.frameSource) {
            if (state.frameSource == nullptr) state.frameSource = frames;
        }
        ~FrameSourceScope() { state.frameSource = saved; }
    } frameSource(state, frames);
    // The maps are attached to their lights while the scene is drawn; the lights let go of
    // them first when this ends.
    std::vector<std::unique_ptr<ShadowMap>> maps;
    std::vector<AttachedShadowImage> attached;
    int result = DrawShadowMaps(scene, state, maps, attached);
    if (target != nullptr && result == 0) {
        target->Begin(true);
        if (DrawSceneGL(scene, state) != 0) glClear(GL_COLOR_BUFFER_BIT);
        target->End();
    } else if (target == nullptr && result == 0) {
        if (DrawSceneGL(scene, state) != 0) glClear(GL_COLOR_BUFFER_BIT);
    }
    state.drawPending = false;
    attached.clear();
    state.shadowTexture = 0;
    std::fill(std::begin(state.shadowTextures), std::end(state.shadowTextures), 0u);
    return result;
}

int GLRenderContext::RunPassLoop(size_t depth, SceneX& scene, ViewRenderState& state, GLRenderTarget& outer) {
    if (depth >= passList.size()) return 0;
    MultiPassGL& pass = *passList[depth];
    pass.Begin(scene, state);
    pass.accumTarget->Begin(true);
    pass.accumTarget->End();
    int result = 0;
    for (int row = 0; row < pass.rows && result == 0; ++row) {
        for (int column = 0; column < pass.columns && result == 0; ++column) {
            pass.SetUpPass(scene, state, column, row);
            if (depth + 1 == passList.size()) {
                result = DrawPass(scene, state, pass.passTarget.get());
            } else {
                result = RunPassLoop(depth + 1, scene, state, *pass.passTarget);
            }
            pass.accumTarget->Begin(false);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            pass.passTarget->BindAsTexture();
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            DrawTargetQuad(pass.width, pass.height, false);
            glDisable(GL_TEXTURE_RECTANGLE);
            pass.accumTarget->End();
        }
    }
    pass.End(scene, state);
    outer.Begin(true);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const float scale = 1.0f / float(pass.columns * pass.rows);
    if (BindFragmentProgram(outer.scaleProgram, kScaleProgram)) {
        ArbProcs().local(GL_FRAGMENT_PROGRAM_ARB, 0, scale, scale, scale, scale);
    } else {
        glColor4f(scale, scale, scale, scale);
    }
    pass.accumTarget->BindAsTexture();
    DrawTargetQuad(pass.width, pass.height, false);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glDisable(GL_TEXTURE_RECTANGLE);
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    outer.End();
    return result;
}

int GLRenderContext::Composite(ViewRenderState& state) {
    const int width = mainTarget->width, height = mainTarget->height;
    pictureInMainTarget = false;
    // The background media under the render, where the state asks for it and its picture
    // has a size now; the scene views draw their own.
    MediaCache* cache = GetMediaCache();
    auto* map = state.useBackgroundMedia && !state.viewRender && cache != nullptr
                    ? dynamic_cast<ImageMap*>(static_cast<SceneMember*>(state.backgroundImageMap.Value()))
                    : nullptr;
    MediaEntry* media = map != nullptr ? cache->GetTexture(map, CurrentSceneTime(), false, false) : nullptr;
    const bool underlay = media != nullptr && (media->Width() > 0 || media->Height() > 0);
    if (!state.setUpFrame || underlay) mainTarget->ApplyPendingScale();
    if (state.setUpFrame && !underlay) {
        // Without media the composite would only copy the render, rows flipped, into a
        // second target: a full-frame pass that costs a software rasteriser as much as a
        // tenth of the frame. The read-back takes the render where it is and flips the rows.
        pictureInMainTarget = true;
        return 0;
    }
    if (state.setUpFrame) {
        // The composite's quad covers every sample of every pixel alike: multisampling it
        // would only make the same colour twice over.
        if (compositeTarget == nullptr)
            compositeTarget = std::make_unique<GLRenderTarget>(&state, SharedGL().offscreenContext,
                                                               SharedGL().queryDC, width, height, 8, false, false);
        if (!compositeTarget->IsComplete()) return -1;
        compositeTarget->Begin(true);
    }
    const GLExtensionProcs& p = GLProcs();
    if (p.activeTexture != nullptr) {
        p.activeTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
        p.activeTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, 0);
        p.activeTexture(GL_TEXTURE0);
    }
    // The background media on unit 2.
    float weight = 0.0f;
    if (underlay) {
        weight = 1.0f;
        const GLuint texture = media->GetTexture();
        if (texture != 0 && p.activeTexture != nullptr) {
            p.activeTexture(GL_TEXTURE2);
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glEnable(GL_TEXTURE_2D);
            p.activeTexture(GL_TEXTURE0);
        }
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const bool programmed = BindFragmentProgram(mainTarget->compositeProgram, kCompositeProgram);
    if (programmed) ArbProcs().local(GL_FRAGMENT_PROGRAM_ARB, 0, weight, weight, weight, weight);
    mainTarget->BindAsTexture();
    DrawTargetQuad(width, height, true);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glDisable(GL_TEXTURE_RECTANGLE);
    if (weight > 0.0f && p.activeTexture != nullptr) {
        p.activeTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        p.activeTexture(GL_TEXTURE0);
    }
    if (compositeTarget != nullptr && state.setUpFrame) compositeTarget->End();
    return 0;
}

int GLRenderContext::RenderPasses(SceneX& scene, ViewRenderState& state) {
    GLSharedState& gl = SharedGL();
    if (!gl.extensionsLoaded || gl.offscreenContext == nullptr) InitCapabilities();
    if (!gl.framebufferObjectSupported || gl.offscreenContext == nullptr) return -1;
    const int width = int(state.viewportWidth), height = int(state.viewportHeight);
    if (width <= 0 || height <= 0) return -1;

    bool keep = mainTarget != nullptr && mainTarget->width == width && mainTarget->height == height;
    if (keep && gl.framebufferBlitSupported) {
        wglMakeCurrent(nullptr, mainTarget->ownerContext);
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        const int wanted = std::min(std::max(state.antiAliasLevel - 1, 0), int(maxSamples));
        // Compared with what was asked for: a driver may round the sample count up, and the
        // targets would then be made again for every frame.
        keep = !state.isFinal && mainTarget->requestedSamples == wanted;
    }
    if (keep && state.setUpFrame && compositeTarget != nullptr)
        keep = compositeTarget->width == width && compositeTarget->height == height;
    if (!keep) ReleaseTargets();

    if (motionBlurPass != nullptr && (state.motionBlurPasses < 2 || state.motionBlurShutter <= 0.0))
        motionBlurPass.reset();
    if (depthOfFieldPass != nullptr && state.depthOfFieldPasses <= 1) depthOfFieldPass.reset();
    if (antiAliasPass != nullptr && state.antiAliasLevel <= 1) antiAliasPass.reset();

    wglMakeCurrent(gl.queryDC, gl.offscreenContext);
    if (mainTarget == nullptr) {
        mainTarget =
            std::make_unique<GLRenderTarget>(&state, gl.offscreenContext, gl.queryDC, width, height, 8, false);
        if (!mainTarget->IsComplete()) {
            ReleaseTargets();
            return -1;
        }
    }
    wglMakeCurrent(nullptr, mainTarget->ownerContext);

    passList.clear();
    auto ready = [](MultiPassGL* pass) { return pass == nullptr || pass->IsComplete(); };
    if (state.motionBlurPasses > 1 && state.motionBlurShutter > 0.0) {
        if (motionBlurPass == nullptr)
            motionBlurPass = std::make_unique<MotionBlurMultiPassGL>(width, height, state.motionBlurPasses, 1,
                                                                     state, frames);
        motionBlurPass->columns = state.motionBlurPasses;
        motionBlurPass->rows = 1;
        motionBlurPass->frames = frames;
        passList.push_back(motionBlurPass.get());
    }
    if (state.depthOfFieldPasses > 1) {
        const int m = state.depthOfFieldPasses;
        if (depthOfFieldPass == nullptr)
            depthOfFieldPass = std::make_unique<DepthOfFieldMultiPassGL>(width, height, m, m, state);
        depthOfFieldPass->columns = depthOfFieldPass->rows = m;
        passList.push_back(depthOfFieldPass.get());
    }
    if ((state.isFinal || !gl.framebufferBlitSupported) && state.antiAliasLevel > 1) {
        const int n = state.antiAliasLevel;
        if (antiAliasPass == nullptr)
            antiAliasPass = std::make_unique<AntiAliasMultiPassGL>(width, height, n, n, state);
        antiAliasPass->columns = antiAliasPass->rows = n;
        passList.push_back(antiAliasPass.get());
    }
    for (MultiPassGL* pass : passList) {
        if (!ready(pass)) {
            ReleaseTargets();
            return -1;
        }
    }

    int result = 0;
    // Drawn straight into the main target, the picture is most often read back from it.
    mainTarget->deferScale = passList.empty();
    if (passList.empty()) {
        result = DrawPass(scene, state, mainTarget.get());
    } else {
        mainTarget->Begin(true);
        mainTarget->End();
        passList.front()->accumTarget->Begin(true);
        passList.front()->accumTarget->End();
        result = RunPassLoop(0, scene, state, *mainTarget);
    }
    if (result != 0) return -1;
    if (Composite(state) != 0) return -1;
    // Everything drawn has landed in the targets before anyone reads them: Mesa's threaded
    // rasteriser may otherwise hand a read-back the previous frame's pixels.
    glFinish();
    return 0;
}

int GLRenderContext::RenderToImage(ImageBuffer& image, SceneX& scene, ViewRenderState& state) {
    const int width = image.GetWidth(), height = image.GetHeight();
    // The composite target holds half floats: read back as floats, so that colours keep
    // their precision (and values above white) instead of being cut to bytes.
    // A float image takes the pixels straight (GL row r is image row r); else they pass
    // through `pixels`.
    float* const direct =
        image.PixelFormat() == kPixelFloat ? reinterpret_cast<float*>(image.PixelData()) : nullptr;
    // The targets hold half floats: they are read as they are stored and widened here, which
    // gives the driver's float read-back's values at a fraction of its time. A read-back
    // that fails (the image would keep whatever it held) fails the render.
    auto readPicture = [&](std::vector<float>& pixels, float* into) {
        // The main target holds the picture bottom row first; the composite's rows are flipped.
        const GLRenderTarget& picture = pictureInMainTarget ? *mainTarget : *compositeTarget;
        GLProcs().bindFramebuffer(GL_READ_FRAMEBUFFER, picture.framebuffer);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        const size_t rowValues = size_t(width) * 4u;
        const size_t count = rowValues * size_t(height);
        if (into == nullptr) {
            pixels.resize(count);
            into = pixels.data();
        }
        halfPixels.resize(count);
        DrainGLErrors();
        glReadPixels(0, 0, width, height, GL_RGBA, GL_HALF_FLOAT, halfPixels.data());
        if (glGetError() != GL_NO_ERROR) return -1;
        if (!pictureInMainTarget) {
            HalfsToFloats(halfPixels, into);
            return 0;
        }
        const std::span<const uint16_t> halves(halfPixels);
        const float scale = picture.pendingScale;
        for (int row = 0; row < height; ++row) {
            const size_t from = size_t(height - 1 - row) * rowValues;
            float* to = into + size_t(row) * rowValues;
            HalfsToFloats(halves.subspan(from, rowValues), to);
            if (scale != 1.0f) std::transform(to, to + rowValues, to, [scale](float v) { return v * scale; });
        }
        return 0;
    };
    auto store = [&](const std::vector<float>& pixels, int onlyParity) {
        float* floats = direct;
        for (int row = 0; row < height; ++row) {
            if (onlyParity >= 0 && (row & 1) != onlyParity) continue;
            const float* from = &pixels[size_t(row) * size_t(width) * 4u];
            if (floats != nullptr) {
                std::copy(from, from + size_t(width) * 4u, floats + size_t(row) * size_t(width) * 4u);
                continue;
            }
            for (int x = 0; x < width; ++x) {
                const float* p = from + size_t(x) * 4u;
                image.SetPixel(x, row, FloatColor{p[0], p[1], p[2], p[3]});
            }
        }
    };
    const bool offscreen = SharedGL().framebufferObjectSupported && state.useFramebufferObject;
    // into: where the pixels go straight, or null for `pixels`.
    auto render = [&](std::vector<float>& pixels, float* into) {
        if (!offscreen) return RenderSinglePass(scene, state, width, height, pixels);
        if (RenderPasses(scene, state) != 0 || (!pictureInMainTarget && compositeTarget == nullptr)) return -1;
        return readPicture(pixels, into);
    };
    int result = -1;
    if (width > 0 && height > 0 && width == int(state.viewportWidth) && height == int(state.viewportHeight)) {
        std::vector<float> pixels;
        // The image stays as it was when the render fails: only an off-screen render, which
        // fails before it reads back, writes into it straight.
        float* into = offscreen ? direct : nullptr;
        result = render(pixels, into);
        if (result == 0 && into == nullptr) store(pixels, -1);
        if (result == 0 && state.renderFields != 4 && frames != nullptr) {
            // The second field, half a frame later, on every other row.
            frames->GoToFrame(frames->GetCurrentFrame() + 0.5);
            result = render(pixels, nullptr);
            if (result == 0) store(pixels, state.renderFields == 6 ? 0 : 1);
        }
    }
    if (wglGetCurrentContext() != nullptr && GLProcs().bindFramebuffer != nullptr) {
        GLProcs().bindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    wglMakeCurrent(nullptr, nullptr);
    return result;
}

int GLRenderContext::RenderSinglePass(SceneX& scene, ViewRenderState& state, int width, int height,
                                      std::vector<float>& pixels) {
    const GLSharedState& gl = SharedGL();
    // Frame buffers are not shared between contexts: the ones of earlier renders go first.
    ReleaseTargets();
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) return -1;
    // A bitmap's format where the system draws into bitmaps, else the device's own drawable.
    PIXELFORMATDESCRIPTOR format;
    format.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cAlphaBits = 8;
    format.cDepthBits = 32;
    int chosen = ChoosePixelFormat(dc, &format);
    if (chosen == 0) {
        format.dwFlags = PFD_SUPPORT_OPENGL;
        chosen = ChoosePixelFormat(dc, &format);
    }
    int result = -1;
    HGLRC context = nullptr;
    if (chosen != 0 && SetPixelFormat(dc, chosen, &format) && GLSetDrawableSize(dc, width, height))
        context = wglCreateContext(dc);
    if (context != nullptr) {
        if (gl.offscreenContext != nullptr && !wglShareLists(gl.offscreenContext, context))
            SharedGL().shareListsOK = false;
        wglMakeCurrent(dc, context);
        glViewport(0, 0, width, height);
        // The shadow map needs a frame buffer of its own: without one the picture has none.
        ViewRenderState single(state);
        if (!gl.framebufferObjectSupported) single.renderShadows = false;
        if (DrawPass(scene, single, nullptr) != 0) glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        std::vector<float> drawn(size_t(width) * size_t(height) * 4u, 0.0f);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, drawn.data());
        // OpenGL's first row is the bottom one.
        pixels.resize(drawn.size());
        const size_t rowFloats = size_t(width) * 4u;
        for (int row = 0; row < height; ++row)
            std::copy_n(&drawn[size_t(height - 1 - row) * rowFloats], rowFloats, &pixels[size_t(row) * rowFloats]);
        result = 0;
        // The shadow frame buffers and their textures were made in this context.
        DeleteShadowFramebuffers();
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context);
    }
    GLReleaseDrawable(dc);
    DeleteDC(dc);
    return result;
}

int GLRenderContext::RenderLightingPreview(ImageBuffer& image, SceneX& scene, Camera& camera, LightX* editedLight,
                                           ViewRenderState& state) {
    const int width = image.GetWidth(), height = image.GetHeight();
    const GLSharedState& gl = SharedGL();
    if (width <= 0 || height <= 0 || gl.offscreenContext == nullptr || !gl.framebufferObjectSupported) return -1;
    wglMakeCurrent(gl.queryDC, gl.offscreenContext);
    state.viewportWidth = state.outputWidth = width;
    state.viewportHeight = state.outputHeight = height;
    int result = -1;
    {
        GLRenderTarget target(&state, gl.offscreenContext, gl.queryDC, width, height, 8, false);
        if (target.IsComplete()) {
            target.Begin(true);
            glViewport(0, 0, width, height);
            // The preview's lights, materials and matrices stay out of the context's renders.
            glPushAttrib(GL_ALL_ATTRIB_BITS);
            glMatrixMode(GL_PROJECTION);
            glPushMatrix();
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            result = DrawLightingPreview(scene, state, camera, editedLight);
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
            glPopAttrib();
            target.End();
            std::vector<float> pixels(size_t(width) * size_t(height) * 4u, 0.0f);
            GLProcs().bindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
            glReadBuffer(GL_COLOR_ATTACHMENT0);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, pixels.data());
            // OpenGL's first row is the bottom one.
            for (int row = 0; result == 0 && row < height; ++row) {
                const float* from = &pixels[size_t(height - 1 - row) * size_t(width) * 4u];
                for (int x = 0; x < width; ++x) {
                    const float* p = from + size_t(x) * 4u;
                    image.SetPixel(x, row, FloatColor{p[0], p[1], p[2], p[3]});
                }
            }
            GLProcs().bindFramebuffer(GL_FRAMEBUFFER, 0);
        }
    }
    wglMakeCurrent(nullptr, nullptr);
    return result;
}
