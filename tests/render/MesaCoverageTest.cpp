// The software renderer's coverage against Mesa's rasteriser: the fixture's triangles are
// drawn by OpenGL with the same projection at three times the size and box-downsampled,
// which samples the same subpixel centres as the renderer's 3 × 3 grid. The alpha masks
// must agree (intersection over union at least 0.99, mean alpha error at most 0.02).

// Before any header that may bring in OpenGL's: the frame-buffer calls are called directly.
#define GL_GLEXT_PROTOTYPES

#include "RenderTestSupport.h"

#include "render/SoftwareRenderer.h"
#include "render/gl/GLRenderContext.h"

#include "mesh/PackedObjDB.h"
#include "support/OffscreenGlContext.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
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

// The child's side: set in the environment of the program started by MesaAlphaInChild.
constexpr const char* kChildCaseVariable = "TOLB_MESA_CHILD_CASE";
constexpr const char* kChildOutputVariable = "TOLB_MESA_CHILD_OUTPUT";

/// The drawn triangles of a case of the fixture (the ground too when asked).
std::vector<Point3> CaseTriangles(CubeScene& fixture, bool withGround) {
    std::vector<Object*> drawn{fixture.cube};
    if (withGround) drawn.push_back(fixture.ground);
    return WorldTriangles(drawn);
}

/// MesaAlpha in a fresh run of this test program: a forked copy of a process whose
/// OpenGL driver already runs threads can wait forever on a lock one of them held, and
/// Mesa's drawing keeps a few allocations to the end of the process, which the leak
/// checker would report (the child leaves with _exit). The child rebuilds the case's
/// triangles from the fixture and writes the alpha to a file. Empty when the child failed
/// (it reports why on standard error).
std::vector<float> MesaAlphaInChild(bool withGround) {
    char outputPath[] = "/tmp/tolbrane-mesa-XXXXXX";
    const int fd = mkstemp(outputPath);
    if (fd < 0) return {};
    close(fd);
    // The child runs only its own test, unsharded, and writes no test report.
    std::vector<std::string> variables;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("GTEST_", 0) == 0 || entry.rfind(kChildCaseVariable, 0) == 0) continue;
        variables.push_back(entry);
    }
    variables.push_back(std::string(kChildCaseVariable) + "=" + (withGround ? "1" : "0"));
    variables.push_back(std::string(kChildOutputVariable) + "=" + outputPath);
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=MesaCoverageChild.WriteAlpha";
    char* argv[] = {program.data(), filter.data(), nullptr};
    pid_t child = 0;
    std::vector<float> alpha;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()) == 0) {
        int status = 0;
        waitpid(child, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            alpha.resize(static_cast<size_t>(kWidth) * kHeight);
            FILE* file = std::fopen(outputPath, "rb");
            const size_t read = file != nullptr ? std::fread(alpha.data(), sizeof(float), alpha.size(), file) : 0;
            if (file != nullptr) std::fclose(file);
            if (read != alpha.size()) alpha.clear();
        }
    }
    std::remove(outputPath);
    return alpha;
}

// Only does its work in the child started by MesaAlphaInChild.
TEST(MesaCoverageChild, WriteAlpha) {
    const char* which = std::getenv(kChildCaseVariable);
    const char* output = std::getenv(kChildOutputVariable);
    if (which == nullptr || output == nullptr) return;
    OffscreenGlContext gl;
    if (!gl.IsCurrent()) {
        std::fprintf(stderr, "cannot make an off-screen OpenGL context through EGL: %s\n", gl.Error().c_str());
        _exit(1);
    }
    CubeScene fixture;
    const std::vector<float> alpha = MesaAlpha(*fixture.camera, CaseTriangles(fixture, which[0] == '1'));
    FILE* file = std::fopen(output, "wb");
    if (file == nullptr) _exit(1);
    const bool written = std::fwrite(alpha.data(), sizeof(float), alpha.size(), file) == alpha.size();
    _exit(std::fclose(file) == 0 && written ? 0 : 1);
}

TEST(MesaCoverage, AlphaMaskMatchesOpenGL) {
    // This process's OpenGL driver runs its threads already, as after the OpenGL tests of
    // this program: the comparison must still finish.
    {
        auto context = std::make_unique<GLRenderContext>();
        MakeSharedContextCurrent(nullptr);
        ASSERT_NE(glGetString(GL_VERSION), nullptr) << "no OpenGL context";
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        wglMakeCurrent(nullptr, nullptr);
    }

    const CoverageCase cases[] = {{"cube alone", false}, {"cube over the ground", true}};
    for (const CoverageCase& c : cases) {
        SCOPED_TRACE(c.name);
        CubeScene fixture;
        if (!c.withGround) fixture.ground->SetOpacity(0.0);
        ViewRenderState state = fixture.State(kWidth, kHeight, kLevel);
        TestImage image(kWidth, kHeight);
        RenderTarget target = image.Target();
        ASSERT_EQ(SoftwareRenderScene(target, fixture.scene, state, fixture.shader, nullptr), 0);
        const std::vector<float> reference = MesaAlphaInChild(c.withGround);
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
