/*
 * Translates pixels, matrices and the background colour between the host's conventions and the
 * scene's. Single-pixel reads and writes share one rule for locating a pixel, and the world copy
 * is built on the read, adding a wrapped shift and a vertical flip. The camera set-up passes the
 * host matrix through the change of axes and origin before storing it as the camera's own
 * transform. Nothing is kept between calls.
 */
#include "host/HostLayerSpace.h"

#include "host/HostSuiteCache.h"

#include "scene/Camera.h"
#include "scene/NodeTransform.h"
#include "foundation/PixelStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int32_t HostPixelBytes(uint32_t pixelFormat) {
    if (pixelFormat == kHostPixelFormatArgb128) return 16;
    if (pixelFormat == kHostPixelFormatArgb64) return 8;
    return 4;
}

void ReadHostPixel(const uint8_t* pixels, int64_t rowBytes, uint32_t pixelFormat, int32_t x, int32_t y,
                   FloatColor& outColor) {
    // Rows are stepped by rowBytes and not by width times pixel size, because a host row may carry
    // padding. The products are 64-bit, so large worlds do not overflow.
    const uint8_t* p = pixels + y * rowBytes + int64_t(x) * HostPixelBytes(pixelFormat);
    if (pixelFormat == kHostPixelFormatArgb128) {
        float argb[4];
        // Copying the bytes avoids any demand on the alignment of the host's block.
        std::memcpy(argb, p, sizeof argb);
        outColor = {argb[1], argb[2], argb[3], argb[0]};
        return;
    }
    if (pixelFormat == kHostPixelFormatArgb64) {
        uint16_t argb[4];
        std::memcpy(argb, p, sizeof argb);
        // Full scale is 32768 and not 65535, so a stored 16384 reads as 0.5.
        constexpr float kScale = 1.0f / 32768.0f;
        outColor = {argb[1] * kScale, argb[2] * kScale, argb[3] * kScale, argb[0] * kScale};
        return;
    }
    constexpr float kScale = 1.0f / 255.0f;
    outColor = {p[1] * kScale, p[2] * kScale, p[3] * kScale, p[0] * kScale};
}

// Colours a little above 1 come out of the renderer (and NaN from broken shading); an
// integer channel must not wrap round, so clamp before truncating.
static double ClampUnit(float channel) {
    // The test is negated so that NaN, for which every comparison is false, also ends up as 0.
    if (!(channel > 0.0f)) return 0.0;
    return channel > 1.0f ? 1.0 : double(channel);
}

void WriteHostPixel(uint8_t* pixels, int64_t rowBytes, uint32_t pixelFormat, int32_t x, int32_t y,
                    const FloatColor& color) {
    uint8_t* p = pixels + y * rowBytes + int64_t(x) * HostPixelBytes(pixelFormat);
    if (pixelFormat == kHostPixelFormatArgb128) {
        const float argb[4] = {color.alpha, color.red, color.green, color.blue};
        std::memcpy(p, argb, sizeof argb);
        return;
    }
    if (pixelFormat == kHostPixelFormatArgb64) {
        // A channel of 1 becomes 32768, which still fits 16 unsigned bits; the clamp must come
        // before the cast.
        const uint16_t argb[4] = {uint16_t(ClampUnit(color.alpha) * 32768.0), uint16_t(ClampUnit(color.red) * 32768.0),
                                  uint16_t(ClampUnit(color.green) * 32768.0),
                                  uint16_t(ClampUnit(color.blue) * 32768.0)};
        std::memcpy(p, argb, sizeof argb);
        return;
    }
    p[0] = uint8_t(ClampUnit(color.alpha) * 255.0);
    p[1] = uint8_t(ClampUnit(color.red) * 255.0);
    p[2] = uint8_t(ClampUnit(color.green) * 255.0);
    p[3] = uint8_t(ClampUnit(color.blue) * 255.0);
}

Matrix4 HostToSceneMatrix(const Matrix4& hostMatrix, double width, double height, double pixelAspect) {
    Matrix4 m = hostMatrix;
    // Row 3 holds the translation. In a 1920 × 1080 frame the host position (1060, 440, -2000)
    // becomes (100, 100, 2000); the aspect is applied to x at the end, after the centring, so an
    // aspect of 2 gives x = 200.
    m.m[3][0] = m.m[3][0] - width * 0.5;
    m.m[3][1] = -(m.m[3][1] - height * 0.5);
    m.m[3][2] = -m.m[3][2];
    // F · M · F with F = diag(1, -1, -1, 1): the terms coupling x with y or z turn round.
    m.m[0][1] = -m.m[0][1];
    // The diagonal and the two y–z terms keep their signs, since the two flips cancel there.
    m.m[0][2] = -m.m[0][2];
    m.m[1][0] = -m.m[1][0];
    m.m[2][0] = -m.m[2][0];
    // × diag(A, 1, 1, 1): every transformed x is scaled by the aspect.
    for (auto& row : m.m) row[0] *= pixelAspect;
    return m;
}

void SetCameraFromHostMatrix(Camera& camera, double width, double height, const Matrix4& hostMatrix,
                             double pixelAspect) {
    camera.SetMode(CameraMode::Transform);
    camera.GetLocalTransform().SetMatrix(HostToSceneMatrix(hostMatrix, width, height, pixelAspect));
    camera.SetProjection(CameraProjection::Perspective);
    camera.SetUnderScan(0.0);
}

// Brings a shift into [0, size).
static double WrapShift(double shift, double size) {
    // An empty size or a non-finite offset counts as no shift, which keeps the later integer casts
    // defined.
    if (!(size > 0.0) || !std::isfinite(shift)) return 0.0;
    // fmod keeps the sign of the shift: -108 in a size of 1080 stays -108 and becomes 972 by the
    // next line.
    shift = std::fmod(shift, size);
    if (shift < 0.0) shift += size;
    // A tiny negative shift plus size can round to size itself, which would fall outside the
    // range.
    return shift >= size ? 0.0 : shift;
}

static int32_t WrapIndex(int64_t i, int32_t size) {
    // The remainder of a negative index is negative, so -1 in a size of 4 gives -1 and then 3.
    int64_t r = i % size;
    return int32_t(r < 0 ? r + size : r);
}

bool CopyHostWorldToPixels(const HostWorld& world, uint32_t pixelFormat, PixelStore& store, bool floatStore,
                           double horizontalOffset, double verticalOffset) {
    const int32_t w = world.width;
    const int32_t h = world.height;
    // On a missing or mismatched world the store is left untouched, and false is returned.
    if (world.data == nullptr || w <= 0 || h <= 0 || store.width != w || store.height != h) return false;
    const double g = WrapShift(w * horizontalOffset, w);
    // Host rows count downwards, hence the minus: a vertical offset of 0.25 in 100 rows gives a
    // shift of 75, which moves the picture up by 25 rows.
    const double hShift = WrapShift(-h * verticalOffset, h);
    const int64_t gi = int64_t(g);
    const int64_t hi = int64_t(hShift);
    // The shift is split into whole pixels and a fraction. With g = 2.25, column 10 blends source
    // column 7 at weight 0.25 with column 8 at 0.75, which is position 7.75.
    const float fx = float(g - double(gi));
    const float fy = float(hShift - double(hi));
    const bool shifted = g != 0.0 || hShift != 0.0;

    bool transparent = false;
    for (int32_t row = h - 1; row >= 0; --row) {
        for (int32_t column = 0; column < w; ++column) {
            FloatColor c;
            if (!shifted) {
                ReadHostPixel(world.data, world.rowBytes, pixelFormat, column, row, c);
            } else {
                // Both neighbours are wrapped separately, so a blend at an edge takes its other
                // half from the opposite edge.
                const int32_t x0 = WrapIndex(column - gi - 1, w), x1 = WrapIndex(column - gi, w);
                const int32_t y0 = WrapIndex(row - hi - 1, h), y1 = WrapIndex(row - hi, h);
                FloatColor p00, p10, p01, p11;
                ReadHostPixel(world.data, world.rowBytes, pixelFormat, x0, y0, p00);
                ReadHostPixel(world.data, world.rowBytes, pixelFormat, x1, y0, p10);
                ReadHostPixel(world.data, world.rowBytes, pixelFormat, x0, y1, p01);
                ReadHostPixel(world.data, world.rowBytes, pixelFormat, x1, y1, p11);
                const float w00 = fx * fy, w10 = (1 - fx) * fy, w01 = fx * (1 - fy), w11 = (1 - fx) * (1 - fy);
                c.red = p00.red * w00 + p10.red * w10 + p01.red * w01 + p11.red * w11;
                c.green = p00.green * w00 + p10.green * w10 + p01.green * w01 + p11.green * w11;
                c.blue = p00.blue * w00 + p10.blue * w10 + p01.blue * w01 + p11.blue * w11;
                c.alpha = p00.alpha * w00 + p10.alpha * w10 + p01.alpha * w01 + p11.alpha * w11;
            }
            // Alpha is judged after the blend, so one see-through neighbour with a non-zero weight
            // can be enough.
            if (c.alpha < 1.0f) transparent = true;
            if (floatStore)
                store.SetPixelFloat(column, h - 1 - row, c);
            else
                store.SetPixelBytes(column, h - 1 - row, c);
        }
    }
    return transparent;
}

HostError GetHostBackgroundColor(const HostInData& inData, HostColor16& outColor) {
    HostSuiteCache suites(inData.basicSuite);
    HostColor16 color;
    // The answer goes into a local first, so a host error cannot leave outColor half written.
    // App6() throws when the suite is missing, so that case does not come back as an error code.
    const HostError error = suites.App6().getBackgroundColor(&color);
    if (error != kHostErrNone) return error;
    outColor.red = color.red;
    outColor.green = color.green;
    outColor.blue = color.blue;
    return kHostErrNone;
}
