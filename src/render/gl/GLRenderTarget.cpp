#include "render/gl/GLRenderTarget.h"

#include "render/gl/GLDebugOutput.h"
#include "render/gl/GLTextureHelpers.h"

#include "render/ViewRenderState.h"

#include <algorithm>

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
    glFlush();
    needsFlush = true;
    p.bindFramebuffer(GL_FRAMEBUFFER, 0);
    if (multisampleFramebuffer != 0) {
        p.bindFramebuffer(GL_READ_FRAMEBUFFER, multisampleFramebuffer);
        p.bindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        p.blitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    p.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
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
