// The camera's projection matrices against the matrices OpenGL itself builds: the view
// set-up hands the camera's window to glFrustum (perspective) or loads the camera's matrix
// in place of glOrtho (orthographic), and both must give the same projection. The context
// is an off-screen Mesa context made through EGL, so the test needs no display.

#include "scene/CameraX.h"

#include "scene/SceneX.h"

#include "foundation/Matrix4.h"

#include "support/OffscreenGlContext.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class GlFrustum : public ::testing::Test {
protected:
    void SetUp() override {
        // A machine without a usable OpenGL is a broken test machine, not a reason to skip.
        ASSERT_TRUE(gl.IsCurrent()) << "cannot make an off-screen OpenGL context through EGL: " << gl.Error()
                                    << ". Mesa's EGL and software drivers (libegl-mesa0, libgl1-mesa-dri) "
                                       "are needed.";
        ASSERT_NE(glGetString(GL_VERSION), nullptr);
    }

    OffscreenGlContext gl;
};

enum class Variant { FitWidth, FitHeight, ForImage };

struct ProjectionCase {
    const char* name;
    Variant variant;
    CameraProjection projection;
    double aspect, lens, aperture, clipNear, clipFar, orthoWidth, underScan;
    double pixelAspect, ratio, jitterX, jitterY;  // ratio: display aspect, or image ratio
    bool keepOrthoWidth;
};

// The camera's window for the case and its matrix; the window in the order of the
// out-values (left, right, top, bottom).
Matrix4 CameraMatrix(const ProjectionCase& c, double (&window)[4]) {
    SceneX scene;
    CameraX camera(scene, "cam");
    camera.SetProjection(c.projection);
    camera.SetAspect(c.aspect);
    EXPECT_EQ(camera.SetLens(c.lens), 0);
    EXPECT_EQ(camera.SetAperture(c.aperture), 0);
    camera.SetClip(c.clipNear, c.clipFar);
    camera.SetOrthoWidth(c.orthoWidth);
    camera.SetUnderScan(c.underScan);
    Matrix4 m;
    double* w = window;
    switch (c.variant) {
        case Variant::FitWidth:
            camera.ProjectionMatrixFitWidth(m, c.pixelAspect, c.jitterX, c.jitterY, c.ratio, &w[0], &w[1],
                                            &w[2], &w[3], c.keepOrthoWidth);
            break;
        case Variant::FitHeight:
            camera.ProjectionMatrixFitHeight(m, c.pixelAspect, c.jitterX, c.jitterY, c.ratio, &w[0], &w[1],
                                             &w[2], &w[3]);
            break;
        case Variant::ForImage:
            camera.ProjectionMatrixForImage(m, c.pixelAspect, c.ratio, c.jitterX, c.jitterY, &w[0], &w[1],
                                            &w[2], &w[3]);
            break;
    }
    return m;
}

TEST_F(GlFrustum, ProjectionMatricesEqualOpenGlsOwn) {
    const auto persp = CameraProjection::Perspective;
    const auto ortho = CameraProjection::Orthographic;
    const ProjectionCase kCases[] = {
        // name, variant, projection, aspect, lens, aperture, near, far, ortho width, under-scan,
        // pixel aspect, ratio, jitter x, jitter y, keep ortho width
        {"default camera", Variant::FitWidth, persp, 1, 50, 35, 0.1, 30000, 400, 0, 1, 1, 0, 0, false},
        {"wide frame", Variant::FitWidth, persp, 16.0 / 9.0, 35, 36, 1, 5000, 400, 0, 1, 16.0 / 9.0, 0, 0,
         false},
        {"narrow display widens", Variant::FitWidth, persp, 1.5, 50, 35, 0.5, 800, 400, 0, 1, 1, 0, 0, false},
        {"jittered", Variant::FitWidth, persp, 4.0 / 3.0, 50, 35, 0.1, 1000, 400, 0, 1, 4.0 / 3.0, 0.13,
         -0.27, false},
        {"under-scan and pixel aspect", Variant::FitWidth, persp, 1.5, 28, 35, 2, 20000, 400, 0.1, 0.9, 1.5,
         0.01, 0.02, false},
        {"fit height", Variant::FitHeight, persp, 2, 50, 35, 0.1, 30000, 400, 0, 1, 2, 0.25, 0, false},
        {"for image", Variant::ForImage, persp, 1, 85, 24, 3, 300, 400, 0.05, 1, 0.75, -0.1, 0.4, false},
        {"ortho", Variant::FitWidth, ortho, 2, 50, 35, 0.1, 30000, 400, 0, 1, 2, 0, 0, false},
        {"ortho jittered", Variant::FitWidth, ortho, 1.25, 50, 35, -500, 700, 120, 0.2, 1.1, 1.25, 0.3, -0.2,
         false},
        {"ortho narrow display", Variant::FitWidth, ortho, 2, 50, 35, 1, 1000, 400, 0, 1, 1, 0, 0, false},
        {"ortho keeps width", Variant::FitWidth, ortho, 2, 50, 35, 1, 1000, 400, 0, 1, 1, 0, 0, true},
        {"ortho fit height", Variant::FitHeight, ortho, 0.8, 50, 35, 10, 100, 50, 0, 1, 0.8, 0, 0.1, false},
    };
    for (const ProjectionCase& c : kCases) {
        SCOPED_TRACE(c.name);
        double window[4] = {};
        const Matrix4 ours = CameraMatrix(c, window);
        const double left = window[0], right = window[1], top = window[2], bottom = window[3];
        ASSERT_LT(left, right);
        ASSERT_LT(bottom, top);

        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        if (c.projection == CameraProjection::Perspective)
            glFrustum(left, right, bottom, top, c.clipNear, c.clipFar);
        else
            glOrtho(left, right, bottom, top, c.clipNear, c.clipFar);
        double theirs[16];
        std::fill(std::begin(theirs), std::end(theirs), -12345.0);
        glGetDoublev(GL_PROJECTION_MATRIX, theirs);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        // Our row-vector matrix stored row by row and OpenGL's column-vector matrix stored
        // column by column hold the same sixteen numbers in the same order. OpenGL keeps
        // its matrices in single precision, so agreement is to float rounding of values
        // of order one (and of the window's ends before the quotients are formed).
        for (int k = 0; k < 16; ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(ours.Data()[k], theirs[k], 2e-6 * std::max(1.0, std::fabs(theirs[k])));
        }
    }
}

// The view set-up loads the inverse of the camera's world matrix as OpenGL's modelview
// matrix and hands both matrices, read back from OpenGL, to `UpdateFrustumPlanes`. Boxes
// placed by hand around the camera's view must then be kept or culled.
TEST_F(GlFrustum, PlanesFromOpenGlsMatricesCullBoxes) {
    SceneX scene;
    CameraX camera(scene, "cam");
    camera.SetMode(CameraMode::Transform);
    camera.SetAspect(1);
    camera.SetClip(1, 1000);
    // The camera stands at (0, 0, 100) looking down -z; film 35, lens 50: at distance d
    // the view reaches 0.35 d to either side.
    camera.GetLocalTransform().SetTranslate({0, 0, 100});
    Matrix4 view = camera.GetWorldMatrix();
    ASSERT_EQ(view.Invert(), 0);
    Matrix4 projection;
    double l = 0, r = 0, t = 0, b = 0;
    camera.ProjectionMatrixFitWidth(projection, 1, 0, 0, 1, &l, &r, &t, &b);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(l, r, b, t, camera.GetClipNear(), camera.GetClipFar());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(view.Data());
    float modelview[16], projected[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, projected);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    ASSERT_TRUE(camera.UpdateFrustumPlanes(modelview, projected));

    struct Case {
        const char* name;
        Point3 min, max;
        bool inside;
    };
    // At the world origin the camera is 100 away: the view spans x and y from -35 to 35.
    const Case kCases[] = {
        {"at the target", {-1, -1, -1}, {1, 1, 1}, true},
        {"just inside the right edge", {33, -1, -1}, {34, 1, 1}, true},
        {"just beyond the right edge", {36, -1, -1}, {40, 1, 1}, false},
        {"beyond the left edge", {-40, -1, -1}, {-36, 1, 1}, false},
        {"above the top", {-1, 36, -1}, {1, 40, 1}, false},
        {"below the bottom", {-1, -40, -1}, {1, -36, 1}, false},
        {"straddling the top", {-1, 30, -1}, {1, 40, 1}, true},
        {"behind the camera", {-1, -1, 101}, {1, 1, 120}, false},
        {"closer than the near plane", {-0.1, -0.1, 99.5}, {0.1, 0.1, 99.8}, false},
        {"beyond the far plane", {-1, -1, -950}, {1, 1, -920}, false},
        {"reaching into the far plane", {-1, -1, -950}, {1, 1, -880}, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BoundingBox box;
        box.AddPoint(c.min);
        box.AddPoint(c.max);
        EXPECT_EQ(camera.IsBoxInFrustum(box), c.inside);
    }
}

}  // namespace
