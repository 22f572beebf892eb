#pragma once

#include "render/gl/GLSharedContexts.h"

class ViewRenderState;

/// An off-screen target that is drawn into and then bound as a rectangle texture: a
/// frame-buffer object with a colour texture (8-bit RGBA when `eightBit`, else half-float
/// RGBA), with multisample colour and depth renderbuffers resolved by a blit when blits are
/// supported. An eight-bit target has a context of its own (sharing objects with the share
/// pair's); the others draw in the context current when they were made, and every later use
/// must happen in that context (frame-buffer objects are not shared between contexts).
/// Pbuffers do not exist here: a target whose frame buffer cannot be made reports it through
/// `IsComplete`.
class GLRenderTarget {
public:
    /// multisample: with blit support the target draws through multisample buffers of the
    /// state's anti-alias level less one samples (level 1 asks for none: straight into its
    /// texture; a count the driver does not give exactly, see `sampleMask`);
    /// off, straight into its texture (for drawing that covers whole pixels, whose samples
    /// would all be the same).
    GLRenderTarget(const ViewRenderState* state, HGLRC shareContext, HDC shareDC, int width, int height,
                   int channelBits, bool eightBit, bool multisample = true);
    ~GLRenderTarget();
    GLRenderTarget(const GLRenderTarget&) = delete;
    GLRenderTarget& operator=(const GLRenderTarget&) = delete;

    /// The frame buffer (and its multisample twin) was made and is complete.
    bool IsComplete() const { return complete; }
    /// Makes the target current and ready for 2D drawing over 0..width × 0..height; clear
    /// clears it to transparent black (colour and depth).
    void Begin(bool clear);
    /// Finishes drawing: resolves the multisample buffer (see `pendingScale`) and leaves
    /// `framebuffer` bound (the state it sets and the current program stay as they were).
    void End();
    /// Enables rectangle texturing and binds the colour texture on the active unit.
    void BindAsTexture();
    /// Multiplies the colour texture by `pendingScale` and sets it to 1.
    void ApplyPendingScale();
    /// What the colour texture must be multiplied by to hold the picture (a masked target's
    /// resolve leaves its drawn samples' sum over the driver's count); 1 once `End` has
    /// scaled it, unless `deferScale` leaves that to a read-back, which multiplies as it
    /// converts.
    float pendingScale = 1.0f;
    bool deferScale = false;
    /// Samples of the multisample colour buffer as the driver made it (0 without one).
    int SampleCount() const;
    /// The samples asked for when the target was made.
    int requestedSamples = 0;
    /// Where the driver gives more samples than were asked for, the ones drawn into (as
    /// many as were asked for; `End` resolves their mean); 0: every sample.
    GLbitfield sampleMask = 0;
    /// The samples the driver made for a masked target.
    GLint driverSamples = 0;

    bool eightBit = false;
    HGLRC context = nullptr;
    HDC deviceContext = nullptr;
    /// The context the target's frame buffers belong to (its own, or the one current when made).
    HGLRC ownerContext = nullptr;
    GLuint framebuffer = 0;
    GLuint multisampleFramebuffer = 0;
    GLuint multisampleColor = 0;
    GLuint depthBuffer = 0;
    int width = 0;
    int height = 0;
    int channelBits = 8;
    GLuint colorTexture = 0;
    GLuint sumProgram = 0;
    GLuint scaleProgram = 0;
    GLuint compositeProgram = 0;
    HGLRC savedContext = nullptr;
    HDC savedDeviceContext = nullptr;
    bool clearOnBegin = true;
    bool needsFlush = false;

private:
    bool complete = false;
};
