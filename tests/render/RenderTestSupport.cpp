/*
 * Shades, moves, pictures and measures a small scene for renderer tests, so that results can be
 * checked against simple independent arithmetic. The shader and the frame source answer through
 * interfaces from plain maps and vectors that a test fills in. The ray helpers chain together:
 * view ray directions go into the nearest-triangle search over a flat point list, which gives a
 * reference distance for a pixel. The scene fixture changes the shared shadow settings on
 * construction and resets them on destruction, so one fixture should live at a time. Images are
 * premultiplied floats until the PNG writer divides the alpha out.
 */
#include "RenderTestSupport.h"

#include "render/DravSceneRenderer.h"

#include "materials/MaterialStack.h"
#include "materials/MaterialX.h"
#include "mesh/PackedObjDB.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace rendertest {

SurfaceTraits FlatShader::TraitsOf(Object& object, const MaterialStack* stack) {
    (void)stack;
    SurfaceTraits traits;
    auto it = transparent.find(&object);
    // Objects missing from the map, or mapped to false, are opaque. The alpha in `colours` has no
    // say here, so a see-through object needs an entry in both maps.
    traits.opaque = it == transparent.end() || !it->second;
    return traits;
}

FloatColor FlatShader::Shade(const FragmentSample& sample) {
    FloatColor base{0.5f, 0.5f, 0.5f, 1.0f};
    if (auto it = colours.find(sample.object); it != colours.end()) base = it->second;
    if (unlit) {
        // Even unlit colours leave premultiplied, as the lit path's do.
        return {base.red * base.alpha, base.green * base.alpha, base.blue * base.alpha, base.alpha};
    }
    double light = ambient;
    // An explicitly set scene wins over the object's own; with neither, the loop is skipped and
    // just the ambient share remains.
    SceneX* lit = scene != nullptr ? scene : sample.object->GetScene();
    for (int32_t i = 0; lit != nullptr && i < lit->LightCount(); ++i) {
        Light* source = lit->GetLight(i);
        // Hidden lights light nothing, as in the material shading.
        if (source == nullptr || !source->IsVisibleWithParents()) continue;
        const double diffuse = source->IntensityAt(sample.position, sample.normal);
        // Skipping here saves the shadow lookup and keeps a negative term from darkening what
        // other lights gave.
        if (diffuse <= 0.0) continue;
        light += diffuse * source->LightFactorAt(sample.position, sample.normal);
    }
    // The sum is capped before alpha is applied. With ambient 0.15, diffuse 0.6 and shadow factor
    // 0.5 the light is 0.45; at alpha 0.5, f is 0.225 and a red of 0.9 comes out as 0.2025.
    const float f = static_cast<float>(std::min(light, 1.0)) * base.alpha;
    return {base.red * f, base.green * f, base.blue * f, base.alpha};
}

void MovingFrames::GoToFrame(double t) {
    frame = t;
    // Positions are computed from the base, not from the last position, so frames may be visited
    // in any order, repeated or fractional: base 10 with velocity 2 at t = 1.5 gives 13.
    for (const Mover& m : movers) m.object->GetLocalTransform().SetTranslate(m.base + m.velocity * t);
}

bool MovingFrames::TakeMotionSnapshot() {
    std::vector<Point3> now;
    for (const Mover& m : movers) now.push_back(m.object->GetLocalTransform().GetTranslate());
    // A differing count is reported as motion, so the first call returns true as soon as there is
    // a mover. It also keeps the loop below from indexing past the old snapshot.
    bool moved = now.size() != snapshot.size();
    for (size_t i = 0; !moved && i < now.size(); ++i) {
        const Point3 d = now[i] - snapshot[i];
        // A change must exceed 0.1 on one axis to count.
        moved = std::fabs(d.x) > 0.1 || std::fabs(d.y) > 0.1 || std::fabs(d.z) > 0.1;
    }
    // The snapshot is replaced even when no motion is reported, so each call compares with the
    // previous call: steps of 0.06 between calls return false however far they add up.
    snapshot = now;
    return moved;
}

// ---- PNG -----------------------------------------------------------------------------------

static uint32_t Crc32(const uint8_t* data, size_t n, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // One table entry is the remainder of a single byte, worked out bit by bit in the
            // reflected order that PNG's CRC uses.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Inverting on entry and again on exit lets an earlier result be passed in as `crc` to
    // continue over more data.
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

static void Put32(std::vector<uint8_t>& out, uint32_t v) {
    // PNG integers, and the checksum that ends a zlib stream, are big-endian.
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

static void Chunk(std::vector<uint8_t>& file, const char* type, const std::vector<uint8_t>& data) {
    // The length counts the data alone, while the checksum below also covers the four type
    // letters. An empty chunk therefore has length 0 but still carries a checksum.
    Put32(file, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    file.insert(file.end(), body.begin(), body.end());
    Put32(file, Crc32(body.data(), body.size()));
}

bool WritePng(const std::string& path, const float* rgba, int32_t width, int32_t height) {
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(height) * (width * 4 + 1));
    for (int32_t y = 0; y < height; ++y) {
        // Each PNG row starts with a filter byte; 0 means the samples are stored unfiltered.
        raw.push_back(0);
        for (int32_t x = 0; x < width; ++x) {
            const float* p = rgba + (static_cast<size_t>(y) * width + x) * 4u;
            const float a = p[3];
            for (int c = 0; c < 4; ++c) {
                // Dividing by alpha undoes the premultiplication, and zero alpha gives black
                // instead of a division by zero. A stored 0.25 at alpha 0.5 becomes 0.5, which
                // rounds to 128.
                float v = c < 3 ? (a > 0.0f ? p[c] / a : 0.0f) : a;
                // Clamping must come before the cast, since converting an out-of-range float to a
                // byte is undefined.
                v = std::clamp(v, 0.0f, 1.0f);
                raw.push_back(static_cast<uint8_t>(v * 255.0f + 0.5f));
            }
        }
    }
    // zlib stream of stored blocks (no compression).
    std::vector<uint8_t> z{0x78, 0x01};
    // Adler-32 of the uncompressed bytes. Both sums stay below 65521, so they pack into one 32-bit
    // value at the end.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    size_t pos = 0;
    do {
        // A stored block's length field has 16 bits, hence the split. A 320 × 240 picture has 240
        // × 1281 = 307440 raw bytes: four full blocks and a last one of 45300.
        const size_t n = std::min<size_t>(65535, raw.size() - pos);
        // The flag marks the final block. As the loop runs at least once, empty input still yields
        // one final block of length 0.
        z.push_back(pos + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n & 0xFF));
        z.push_back(static_cast<uint8_t>(n >> 8));
        // The format repeats the length as its complement, low byte first like the length itself.
        z.push_back(static_cast<uint8_t>(~n & 0xFF));
        z.push_back(static_cast<uint8_t>((~n >> 8) & 0xFF));
        z.insert(z.end(), raw.begin() + static_cast<ptrdiff_t>(pos), raw.begin() + static_cast<ptrdiff_t>(pos + n));
        pos += n;
    } while (pos < raw.size());
    Put32(z, (b << 16) | a);

    std::vector<uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32(header, static_cast<uint32_t>(width));
    Put32(header, static_cast<uint32_t>(height));
    // Eight bits per channel, colour type 6 (RGBA), then the standard compression and filter
    // methods and no interlacing.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    Chunk(file, "IHDR", header);
    Chunk(file, "IDAT", z);
    Chunk(file, "IEND", {});
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // fclose stands first so that the file is closed even after a short write, and so that a
    // failed flush also returns false.
    return std::fclose(f) == 0 && ok;
}

std::string OutputFolder() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-render-tests";
    std::filesystem::create_directories(folder);
    return folder.string();
}

// ---- Reference geometry ------------------------------------------------------------------

std::vector<Point3> WorldTriangles(const std::vector<Object*>& objects) {
    std::vector<Point3> points;
    for (Object* object : objects) {
        const PackedObjDB* mesh = object->MeshForMode(DAGNode::kModeRender);
        if (mesh == nullptr) continue;
        const Matrix4 world = object->GetWorldMatrix();
        for (int32_t f = 0; f < mesh->faces.Count(); ++f) {
            const PackedFace& face = mesh->faces[f];
            // Faces of another kind, or with fewer than three corners, add no triangles.
            if (face.kind != 0 || face.count < 3) continue;
            const int32_t* c = mesh->indices.Data() + face.first;
            auto at = [&](int32_t k) {
                const PackedVertex& v = mesh->vertices[c[k]];
                Point3 p;
                TransformPoint3(p, world, Point3{v.px, v.py, v.pz});
                return p;
            };
            // The fan turns on corner 0, so a quad gives (0, 1, 2) and (0, 2, 3). This covers the
            // face exactly when it is convex.
            for (int32_t k = 0; k + 2 < face.count; ++k) {
                points.push_back(at(0));
                points.push_back(at(k + 1));
                points.push_back(at(k + 2));
            }
        }
    }
    return points;
}

double NearestTriangle(const std::vector<Point3>& triangles, const Point3& origin, const Point3& direction,
                       double minT) {
    // A negative value means no hit so far, which is why `minT` should not be negative.
    double best = -1.0;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const Point3 e1 = triangles[i + 1] - triangles[i];
        const Point3 e2 = triangles[i + 2] - triangles[i];
        const Point3 p = Cross(direction, e2);
        const double det = Dot(e1, p);
        // A determinant near zero means that the ray runs parallel to the triangle or the triangle
        // is degenerate. Taking the absolute value keeps hits from both sides.
        if (std::fabs(det) < 1e-12) continue;
        const Point3 s = origin - triangles[i];
        const double u = Dot(s, p) / det;
        if (u < 0.0 || u > 1.0) continue;
        const Point3 q = Cross(s, e1);
        const double v = Dot(direction, q) / det;
        if (v < 0.0 || u + v > 1.0) continue;
        // `t` is in units of the direction's length, so it is a distance only for a unit
        // direction.
        const double t = Dot(e2, q) / det;
        if (t > minT && (best < 0.0 || t < best)) best = t;
    }
    return best;
}

Point3 ViewRayDirection(Camera& camera, int32_t width, int32_t height, double x, double y) {
    const double scale = camera.GetAperture() / (width * camera.GetLens());
    // Rays pass through pixel centres, and y is flipped because row 0 is at the top. At 320 × 240,
    // pixel (0, 0) has offsets -159.5 and +119.5 before scaling. The one scale comes from the
    // width, so pixels are square.
    const Point3 local{(x + 0.5 - width / 2.0) * scale, (height - 1 - y + 0.5 - height / 2.0) * scale, -1.0};
    const Matrix4& m = camera.GetWorldMatrix();
    // Row-vector product with the upper three rows; the translation row is left out because this
    // is a direction.
    Point3 d{local.x * m.m[0][0] + local.y * m.m[1][0] + local.z * m.m[2][0],
             local.x * m.m[0][1] + local.y * m.m[1][1] + local.z * m.m[2][1],
             local.x * m.m[0][2] + local.y * m.m[1][2] + local.z * m.m[2][2]};
    return d * (1.0 / std::sqrt(Dot(d, d)));
}

// ---- Fixture -------------------------------------------------------------------------------

void CubeScene::ApplyMaterials(MaterialX& cubeMaterial, MaterialX& groundMaterial) {
    const MaterialStack cubeStack = Object::MakeSingleMaterialStack(cubeMaterial);
    const MaterialStack groundStack = Object::MakeSingleMaterialStack(groundMaterial);
    for (int32_t part = 0; part < Object::kMaxMaterialParts; ++part) {
        cube->SetMaterialStackAt(part, &cubeStack, true);
        ground->SetMaterialStackAt(part, &groundStack, true);
    }
    cube->SyncMaterialStacks();
    ground->SyncMaterialStacks();
}

void CubeScene::ApplyRedOnGrey() {
    auto* red = new MaterialX(scene, "red");  // the scene owns it
    red->SetBaseColor(FloatColor{0.9f, 0.1f, 0.1f, 1.0f});
    red->SetSpecular(10.0, 0.0);
    auto* grey = new MaterialX(scene, "grey");
    grey->SetBaseColor(FloatColor{0.8f, 0.8f, 0.8f, 1.0f});
    grey->SetSpecular(10.0, 0.0);
    ApplyMaterials(*red, *grey);
}

CubeScene::CubeScene() {
    // The settings outlive any one scene, so they start from defaults here whatever ran before.
    ShadowSettings() = LightShadowSettings{};
    ShadowSettings().renderShadows = true;
    ground = CreateFloorPrimitive(scene, "Ground", 400, 400, 0);
    ground->SetPlaneGrid(4, 4);
    cube = CreateCubePrimitive(scene, "Cube", kCubeSize, kCubeSize, kCubeSize);
    // The height is 40 / 2 + 0.5 = 20.5: half the edge plus a small lift.
    cube->GetLocalTransform().SetTranslate({0, kCubeSize / 2 + 0.5, 0});
    cube->GetLocalTransform().SetRotate({0, 25, 0});
    cube->SetRenderSmoothness(0.0);

    camera = std::make_unique<CameraX>(scene, "Camera");
    camera->SetMode(CameraMode::LookAt);
    camera->SetEye({60, 110, 220});
    camera->SetTarget({0, 10, 0});
    camera->SetLens(35.0);
    camera->SetAspect(320.0 / 240.0);
    camera->SetClip(1.0, 2000.0);

    light = std::make_unique<LightX>(scene, "Sun");
    light->SetType(LightType::Directional);
    light->SetMode(CameraMode::LookAt);
    light->SetEye({-120, 200, 80});
    light->SetTarget({0, 0, 0});
    light->SetCastsShadow(true);
    light->SetShadowSoftness(1);
    light->SetShadowDarkness(1.0);

    // These match the colours of `ApplyRedOnGrey`, so flat and material shading start from the
    // same ones.
    shader.colours[cube] = {0.9f, 0.1f, 0.1f, 1.0f};
    shader.colours[ground] = {0.8f, 0.8f, 0.8f, 1.0f};
    shader.scene = &scene;
}

CubeScene::~CubeScene() {
    // The light and camera were built on the scene and go first, while it still exists.
    light.reset();
    camera.reset();
    ShadowSettings() = LightShadowSettings{};
}

ViewRenderState CubeScene::State(int32_t width, int32_t height, int32_t level) const {
    ViewRenderState state;
    // Must equal the name given to the camera in the constructor.
    state.cameraName.AssignCString("Camera");
    state.isFinal = true;
    state.viewportWidth = state.outputWidth = width;
    state.viewportHeight = state.outputHeight = height;
    state.antiAliasLevel = level;
    state.renderShadows = true;
    state.shadowMapSize = 512;
    return state;
}

ViewRenderState CameraViewState(RenderKind kind, int32_t width, int32_t height, const char* camera, int32_t level) {
    ViewRenderState state;
    if (kind == RenderKind::Draft)
        DravSceneRenderer::PrepareDraftRenderState(state, width, height, 1.0);
    else
        DravSceneRenderer::PrepareFinalRenderState(state, width, height, 1.0);
    // The fields from here on are set after the prepare call, so they override whatever it chose.
    state.cameraName.AssignCString(camera);
    state.outputWidth = width;
    state.outputHeight = height;
    state.renderMode = kind == RenderKind::Draft ? 2 : 1;
    state.fitFrameAspect = true;
    state.antiAliasLevel = level;
    state.renderShadows = false;
    state.unpremultiplyResult = false;
    return state;
}

}  // namespace rendertest
