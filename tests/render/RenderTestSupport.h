#pragma once

// Test doubles of the software renderer's tests: a flat shader that stands in for the
// material shading, a frame source that stands in for the track manager, a small PNG
// writer, and the fixture scene (a cube over a ground plane, one shadow-casting
// directional light, a 35 mm camera).

#include "render/FragmentShader.h"
#include "render/RenderFrameSource.h"
#include "render/TileRenderer.h"
#include "render/ViewRenderState.h"

#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "scene/CameraX.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class MaterialX;

namespace rendertest {

/// Flat materials: each object has one colour (grey by default), lit by the scene's shown lights
/// (Lambert term times the light's shadow factor) plus an ambient share. Optionally
/// unlit (the colour itself), or with a fixed alpha.
class FlatShader : public FragmentShader {
public:
    SurfaceTraits TraitsOf(Object& object, const MaterialStack* stack) override;
    FloatColor Shade(const FragmentSample& sample) override;

    std::map<const Object*, FloatColor> colours;
    double ambient = 0.15;
    bool unlit = false;
    /// Objects whose faces hide nothing behind them.
    std::map<const Object*, bool> transparent;
    SceneX* scene = nullptr;
};

/// A track manager stand-in: frame t places each moving object at its base translation
/// plus t × its velocity; the snapshot reports motion when any translation changed.
class MovingFrames : public RenderFrameSource {
public:
    double GetCurrentFrame() override { return frame; }
    void GoToFrame(double t) override;
    double GetFramesPerSecond() override { return 30.0; }
    bool TakeMotionSnapshot() override;

    struct Mover {
        Object* object;
        Point3 base;
        Point3 velocity;
    };
    std::vector<Mover> movers;
    double frame = 0.0;
    std::vector<Point3> snapshot;
};

/// A float RGBA image the renderer writes into.
struct TestImage {
    TestImage(int32_t w, int32_t h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4u, 0.0f) {}
    RenderTarget Target() {
        RenderTarget t;
        t.pixels = pixels.data();
        t.width = width;
        t.height = height;
        return t;
    }
    const float* At(int32_t x, int32_t y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4u; }
    int32_t width;
    int32_t height;
    std::vector<float> pixels;
};

/// Writes premultiplied RGBA floats (row 0 at the top) as an 8-bit RGBA PNG, straight
/// alpha; false when the file cannot be written.
bool WritePng(const std::string& path, const float* rgba, int32_t width, int32_t height);
/// The folder for pictures the tests write (created when missing).
std::string OutputFolder();

/// The world-space triangles of the objects' render meshes (fan triangulation), three
/// points per triangle.
std::vector<Point3> WorldTriangles(const std::vector<Object*>& objects);
/// The distance along the ray to the nearest triangle of the list (three points each), or
/// a negative value when none is met beyond minT.
double NearestTriangle(const std::vector<Point3>& triangles, const Point3& origin, const Point3& direction,
                       double minT = 1e-6);
/// The world-space unit direction of the view ray through output pixel (x, y) (row 0 at
/// the top) of a perspective render of the given size through the camera.
Point3 ViewRayDirection(Camera& camera, int32_t width, int32_t height, double x, double y);

/// A render of the named camera's view at the size, fitted to the frame, at the anti-alias
/// level, premultiplied, without shadows: the OpenGL draft (render mode 2) or the software
/// renderer's final render.
enum class RenderKind { Draft, Final };
ViewRenderState CameraViewState(RenderKind kind, int32_t width, int32_t height, const char* camera, int32_t level);

/// The fixture scene.
struct CubeScene {
    static constexpr double kCubeSize = 40.0;
    CubeScene();
    ~CubeScene();
    SceneX scene;
    ObjectP* ground = nullptr;
    ObjectP* cube = nullptr;
    std::unique_ptr<CameraX> camera;
    std::unique_ptr<LightX> light;
    FlatShader shader;
    /// Gives every part of the cube and of the ground one material each.
    void ApplyMaterials(MaterialX& cubeMaterial, MaterialX& groundMaterial);
    /// Materials of the scene's own: a red cube on a light grey ground, no specular
    /// highlight, so both renderers shade the same diffuse colours.
    void ApplyRedOnGrey();
    /// The state of a final 320 × 240 render at level 3 through the fixture camera.
    ViewRenderState State(int32_t width = 320, int32_t height = 240, int32_t level = 3) const;
};

}  // namespace rendertest
