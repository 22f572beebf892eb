// The software renderer's coverage against Mesa's rasteriser: the fixture's triangles are
// drawn by OpenGL with the same projection at three times the size and box-downsampled,
// which samples the same subpixel centres as the renderer's 3 × 3 grid. The alpha masks
// must agree (intersection over union at least 0.99, mean alpha error at most 0.02).

#include "RenderTestSupport.h"

#include "render/SoftwareRenderer.h"

#include "mesh/PackedObjDB.h"
#include "support/OffscreenGlContext.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <vector>

using namespace rendertest;

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr int32_t kLevel = 3;

/// Mesa's coverage of the triangles, box-downsampled to the output size; row 0 at the top.
std::vector<float> MesaAlpha(CameraX& camera, const std::vector<Point3>& triangles) {
    const int32_t w = kWidth * kLevel, h = kHeight * kLevel;
    GLuint framebuffer = 0, colour = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);

    // The renderer's projection: the aperture spans the width at the lens distance.
    const double nearClip = camera.GetClipNear();
    const double right = nearClip * camera.GetAperture() / (2.0 * camera.GetLens());
    const double top = right * h / w;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-right, right, -top, top, nearClip, camera.GetClipFar());
    Matrix4 view;
    view.AssignInverse(camera.GetWorldMatrix());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(&view.m[0][0]);  // a row-vector matrix row by row is OpenGL's column order
    glColor4f(1, 1, 1, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_DOUBLE, sizeof(Point3), triangles.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(triangles.size()));
    glDisableClientState(GL_VERTEX_ARRAY);
    glFinish();

    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4u);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &colour);
    glDeleteFramebuffers(1, &framebuffer);

    std::vector<float> alpha(static_cast<size_t>(kWidth) * kHeight, 0.0f);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            int covered = 0;
            for (int32_t i = 0; i < kLevel; ++i)
                for (int32_t j = 0; j < kLevel; ++j)
                    covered += pixels[((static_cast<size_t>(y) * kLevel + i) * w + x * kLevel + j) * 4u + 3] > 127;
            alpha[static_cast<size_t>(kHeight - 1 - y) * kWidth + x] = covered / float(kLevel * kLevel);
        }
    }
    return alpha;
}

struct CoverageCase {
    const char* name;
    bool withGround;
};

}  // namespace

/// MesaAlpha in a child process: Mesa's drawing keeps a few allocations to the end of the
/// process, which the leak checker would report; the child leaves with _exit. Empty when
/// no OpenGL context could be made (the child reports why on standard error).
std::vector<float> MesaAlphaInChild(CameraX& camera, const std::vector<Point3>& triangles) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        OffscreenGlContext gl;
        if (!gl.IsCurrent()) {
            std::fprintf(stderr, "cannot make an off-screen OpenGL context through EGL: %s\n", gl.Error().c_str());
            _exit(1);
        }
        const std::vector<float> alpha = MesaAlpha(camera, triangles);
        const char* bytes = reinterpret_cast<const char*>(alpha.data());
        size_t left = alpha.size() * sizeof(float);
        while (left > 0) {
            const ssize_t n = write(fds[1], bytes, left);
            if (n <= 0) _exit(1);
            bytes += n;
            left -= static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::vector<float> alpha(static_cast<size_t>(kWidth) * kHeight);
    char* bytes = reinterpret_cast<char*>(alpha.data());
    size_t left = alpha.size() * sizeof(float);
    while (left > 0) {
        const ssize_t n = read(fds[0], bytes, left);
        if (n <= 0) break;
        bytes += n;
        left -= static_cast<size_t>(n);
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (left != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return alpha;
}

TEST(MesaCoverage, AlphaMaskMatchesOpenGL) {
    const CoverageCase cases[] = {{"cube alone", false}, {"cube over the ground", true}};
    for (const CoverageCase& c : cases) {
        SCOPED_TRACE(c.name);
        CubeScene fixture;
        std::vector<Object*> drawn{fixture.cube};
        if (c.withGround) {
            drawn.push_back(fixture.ground);
        } else {
            fixture.ground->SetOpacity(0.0);
        }
        ViewRenderState state = fixture.State(kWidth, kHeight, kLevel);
        TestImage image(kWidth, kHeight);
        RenderTarget target = image.Target();
        ASSERT_EQ(SoftwareRenderScene(target, fixture.scene, state, fixture.shader, nullptr), 0);
        const std::vector<float> reference = MesaAlphaInChild(*fixture.camera, WorldTriangles(drawn));
        // A machine without a usable OpenGL is a broken test machine, not a reason to skip.
        ASSERT_FALSE(reference.empty()) << "Mesa's EGL and software drivers (libegl-mesa0, libgl1-mesa-dri) are needed";

        double intersection = 0.0, unionSum = 0.0, error = 0.0;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const double ours = image.At(x, y)[3];
                const double theirs = reference[static_cast<size_t>(y) * kWidth + x];
                intersection += std::min(ours, theirs);
                unionSum += std::max(ours, theirs);
                error += std::fabs(ours - theirs);
            }
        }
        ASSERT_GT(unionSum, 100.0) << "nothing drawn";
        EXPECT_GE(intersection / unionSum, 0.99);
        EXPECT_LE(error / (kWidth * kHeight), 0.02);
        std::vector<float> mask(static_cast<size_t>(kWidth) * kHeight * 4u);
        for (size_t i = 0; i < reference.size(); ++i) {
            const float d = image.pixels[i * 4 + 3] - reference[i];
            mask[i * 4 + 0] = d > 0 ? d : 0.0f;
            mask[i * 4 + 1] = d < 0 ? -d : 0.0f;
            mask[i * 4 + 2] = reference[i] * 0.5f;
            mask[i * 4 + 3] = 1.0f;
        }
        WritePng(OutputFolder() + "/mesa-difference-" + std::to_string(c.withGround) + ".png", mask.data(), kWidth,
                 kHeight);
    }
}
