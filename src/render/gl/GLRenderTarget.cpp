#include "render/gl/GLRenderTarget.h"

#include "render/gl/GLDebugOutput.h"
#include "render/gl/GLTextureHelpers.h"

#include "render/ViewRenderState.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

// Whether the driver makes multisample buffers of exactly that many samples (asked once
// per count: the driver stays the same for the life of the process).
static bool DriverGivesSamples(int samples) {
    static std::array<int8_t, 65> known{};  // 0 not asked yet, 1 exact, -1 rounded
    if (samples <= 0 || samples >= int(known.size())) return samples <= 0;
    int8_t& answer = known[size_t(samples)];
    if (answer == 0) {
        const GLExtensionProcs& p = GLProcs();
        GLuint probe = 0;
        p.genRenderbuffers(1, &probe);
        p.bindRenderbuffer(GL_RENDERBUFFER, probe);
        p.renderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA16F, 1, 1);
        GLint made = 0;
        if (p.getRenderbufferParameteriv != nullptr)
            p.getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &made);
        p.bindRenderbuffer(GL_RENDERBUFFER, 0);
        p.deleteRenderbuffers(1, &probe);
        // Without the query the count is taken as given.
        answer = p.getRenderbufferParameteriv == nullptr || made == samples ? 1 : -1;
    }
    return answer > 0;
}

namespace {

struct SampleMaskProcs {
    PFNGLSAMPLEMASKIPROC sampleMask = nullptr;
    PFNGLGETMULTISAMPLEFVPROC samplePosition = nullptr;
};

}  // namespace

static const SampleMaskProcs& MaskProcs() {
    static const SampleMaskProcs procs = [] {
        SampleMaskProcs p;
        p.sampleMask = reinterpret_cast<PFNGLSAMPLEMASKIPROC>(wglGetProcAddress("glSampleMaski"));
        p.samplePosition = reinterpret_cast<PFNGLGETMULTISAMPLEFVPROC>(wglGetProcAddress("glGetMultisamplefv"));
        return p;
    }();
    return procs;
}

// The mask of `wanted` of the bound multisample frame buffer's samples that stand for a
// pixel of that many samples best: their centre nearest the pixel's, then the widest spread
// across both axes (so that edges of every slope pass between them). 0 (every sample) when
// the driver cannot say where its samples lie or mask them.
static GLbitfield ChooseSampleMask(int wanted) {
    const SampleMaskProcs& procs = MaskProcs();
    GLint made = 0;
    glGetIntegerv(GL_SAMPLES, &made);
    if (procs.sampleMask == nullptr || procs.samplePosition == nullptr || made <= wanted || made > 16) return 0;
    float places[16][2] = {};
    for (int i = 0; i < made; ++i) procs.samplePosition(GL_SAMPLE_POSITION, GLuint(i), places[i]);
    GLbitfield best = 0;
    double bestOff = 0.0, bestSpread = 0.0;
    for (GLbitfield mask = 1; mask < (1u << made); ++mask) {
        if (std::popcount(mask) != wanted) continue;
        double cx = 0.0, cy = 0.0, lowX = 1.0, highX = 0.0, lowY = 1.0, highY = 0.0;
        for (int i = 0; i < made; ++i) {
            if ((mask & (1u << i)) == 0) continue;
            cx += places[i][0] / wanted;
            cy += places[i][1] / wanted;
            lowX = std::min(lowX, double(places[i][0]));
            highX = std::max(highX, double(places[i][0]));
            lowY = std::min(lowY, double(places[i][1]));
            highY = std::max(highY, double(places[i][1]));
        }
        const double off = std::hypot(cx - 0.5, cy - 0.5);
        const double spread = std::min(highX - lowX, highY - lowY);
        if (best == 0 || off < bestOff - 1e-6 || (off < bestOff + 1e-6 && spread > bestSpread + 1e-6)) {
            best = mask;
            bestOff = off;
            bestSpread = spread;
        }
    }
    return best;
}

// Draws a quad over the whole target with the current colour, in the target's pixels,
// nothing but the colour (the caller has pushed the state it changes).
static void FillTarget(int width, int height) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE);
    glDisable(GL_POLYGON_STIPPLE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_QUADS);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(float(width), 0.0f);
    glVertex2f(float(width), float(height));
    glVertex2f(0.0f, float(height));
    glEnd();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

GLRenderTarget::GLRenderTarget(const ViewRenderState* state, HGLRC shareContext, HDC shareDC, int w, int h,
                               int bits, bool eight, bool multisample)
    : eightBit(eight), width(w), height(h), channelBits(bits) {
    const GLSharedState& gl = SharedGL();
    const GLExtensionProcs& p = gl.procs;
    const bool allowed = state != nullptr && state->useFramebufferObject;
    if (!allowed || !gl.framebufferObjectSupported || width <= 0 || height <= 0) return;
    if (eightBit) {
        context = wglCreateContext(shareDC);
        if (context == nullptr) return;
        if (shareContext != nullptr) wglShareLists(shareContext, context);
        deviceContext = nullptr;
        if (!wglMakeCurrent(nullptr, context)) return;
    }
    ownerContext = wglGetCurrentContext();
    if (ownerContext == nullptr) return;
    DrainGLErrors();
    glViewport(0, 0, width, height);
    p.genFramebuffers(1, &framebuffer);
    p.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenTextures(1, &colorTexture);
    glBindTexture(GL_TEXTURE_RECTANGLE, colorTexture);
    SetTextureSampling(GL_TEXTURE_RECTANGLE, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE);
    if (eightBit)
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    else
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA16F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    p.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, colorTexture, 0);
    bool ok = p.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    int samples = 0;
    if (gl.framebufferBlitSupported && multisample) {
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        samples = std::clamp(state->antiAliasLevel - 1, 0, std::max(0, int(maxSamples)));
        requestedSamples = samples;
    }
    // A driver rounds a sample count up to one it has (Mesa's software rasteriser has only
    // four), which would give every level the same edges. One sample a pixel is no
    // multisampling at all; more are drawn into the driver's buffers through a sample mask
    // of that many of its samples.
    const bool exact = samples <= 0 || DriverGivesSamples(samples);
    if (samples == 1 && !exact) samples = 0;
    // Without samples to resolve, a second buffer would only be copied into the texture after
    // every frame: the target then draws straight into its texture.
    if (samples > 0) {
        p.genFramebuffers(1, &multisampleFramebuffer);
        p.bindFramebuffer(GL_FRAMEBUFFER, multisampleFramebuffer);
        p.genRenderbuffers(1, &multisampleColor);
        p.bindRenderbuffer(GL_RENDERBUFFER, multisampleColor);
        p.renderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA16F, width, height);
        p.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, multisampleColor);
        p.genRenderbuffers(1, &depthBuffer);
        p.bindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        p.renderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
        p.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
        ok = ok && p.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // A driver that cannot mask its samples draws into all of them.
        if (ok && !exact) {
            sampleMask = ChooseSampleMask(samples);
            glGetIntegerv(GL_SAMPLES, &driverSamples);
        }
    } else {
        p.genRenderbuffers(1, &depthBuffer);
        p.bindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        p.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        p.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
        ok = ok && p.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    p.bindRenderbuffer(GL_RENDERBUFFER, 0);
    p.bindFramebuffer(GL_FRAMEBUFFER, 0);
    complete = ok && glGetError() == GL_NO_ERROR;
}

GLRenderTarget::~GLRenderTarget() {
    const GLExtensionProcs& p = GLProcs();
    if (ownerContext != nullptr) {
        GLContextSaver saved;
        if (wglGetCurrentContext() != ownerContext) wglMakeCurrent(nullptr, ownerContext);
        if (wglGetCurrentContext() == ownerContext) {
            if (colorTexture != 0) glDeleteTextures(1, &colorTexture);
            p.bindFramebuffer(GL_FRAMEBUFFER, 0);
            if (framebuffer != 0) p.deleteFramebuffers(1, &framebuffer);
            if (multisampleFramebuffer != 0) p.deleteFramebuffers(1, &multisampleFramebuffer);
            if (multisampleColor != 0) p.deleteRenderbuffers(1, &multisampleColor);
            if (depthBuffer != 0) p.deleteRenderbuffers(1, &depthBuffer);
            auto deletePrograms =
                reinterpret_cast<PFNGLDELETEPROGRAMSARBPROC>(wglGetProcAddress("glDeleteProgramsARB"));
            for (GLuint program : {sumProgram, scaleProgram, compositeProgram})
                if (program != 0 && deletePrograms != nullptr) deletePrograms(1, &program);
        }
    }
    if (context != nullptr) wglDeleteContext(context);
}

void GLRenderTarget::Begin(bool clear) {
    const GLExtensionProcs& p = GLProcs();
    savedContext = wglGetCurrentContext();
    savedDeviceContext = wglGetCurrentDC();
    if (context != nullptr) wglMakeCurrent(deviceContext, context);
    p.bindFramebuffer(GL_FRAMEBUFFER, multisampleFramebuffer != 0 ? multisampleFramebuffer : framebuffer);
    if (sampleMask != 0) {
        glEnable(GL_SAMPLE_MASK);
        MaskProcs().sampleMask(0, sampleMask);
    }
    glViewport(0, 0, width, height);
    if (clear) {
        glClearColor(0, 0, 0, 0);
        glClear(clearOnBegin ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glColor4f(1, 1, 1, 1);
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    if (p.activeTexture != nullptr) p.activeTexture(GL_TEXTURE0);
    // A frame-buffer object draws into its colour attachment, not a window buffer.
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
}

void GLRenderTarget::End() {
    const GLExtensionProcs& p = GLProcs();
    // The samples outside the mask hold whatever clears put there (a clear writes every
    // sample): they are made transparent black, so that the resolve, which averages all the
    // driver's samples, gives the masked samples' sum over the driver's count; that sum is
    // scaled up to the masked samples' mean (`pendingScale`).
    GLint current = 0;
    if (sampleMask != 0) {
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        if (current != 0) p.useProgram(0);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        MaskProcs().sampleMask(0, ~sampleMask);
        glDisable(GL_BLEND);
        glColor4f(0.0f, 0.0f, 0.0f, 0.0f);
        FillTarget(width, height);
        glDisable(GL_SAMPLE_MASK);
    }
    glFlush();
    needsFlush = true;
    p.bindFramebuffer(GL_FRAMEBUFFER, 0);
    if (multisampleFramebuffer != 0) {
        p.bindFramebuffer(GL_READ_FRAMEBUFFER, multisampleFramebuffer);
        p.bindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        p.blitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    p.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (sampleMask != 0) {
        glPopAttrib();
        // Other targets draw in this context too.
        glDisable(GL_SAMPLE_MASK);
        if (current != 0) p.useProgram(GLuint(current));
        pendingScale = float(driverSamples) / float(std::popcount(sampleMask));
        // A picture read straight back is scaled as it is converted.
        if (!deferScale) ApplyPendingScale();
    }
}

void GLRenderTarget::ApplyPendingScale() {
    if (pendingScale == 1.0f) return;
    const GLExtensionProcs& p = GLProcs();
    GLint drawing = 0, viewport[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawing);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    if (current != 0) p.useProgram(0);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    p.bindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glDisable(GL_SAMPLE_MASK);
    // destination × (1 + f) = destination × the scale.
    const float f = pendingScale - 1.0f;
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_DST_COLOR, GL_ONE);
    glColor4f(f, f, f, f);
    FillTarget(width, height);
    glPopAttrib();
    p.bindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawing));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (current != 0) p.useProgram(GLuint(current));
    pendingScale = 1.0f;
}

void GLRenderTarget::BindAsTexture() {
    if (needsFlush && context != nullptr) glFlush();
    needsFlush = false;
    glEnable(GL_TEXTURE_RECTANGLE);
    glBindTexture(GL_TEXTURE_RECTANGLE, colorTexture);
}

int GLRenderTarget::SampleCount() const {
    const GLExtensionProcs& p = GLProcs();
    if (multisampleColor == 0 || p.getRenderbufferParameteriv == nullptr) return 0;
    GLint samples = 0;
    p.bindRenderbuffer(GL_RENDERBUFFER, multisampleColor);
    p.getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
    p.bindRenderbuffer(GL_RENDERBUFFER, 0);
    return samples;
}
