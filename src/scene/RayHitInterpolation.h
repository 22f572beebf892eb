#pragma once

#include "foundation/Point3.h"

#include <cstdint>

/// One coefficient of an affine function of a hit's barycentric parameters (u, v), for
/// three components at once, in single precision.
struct ShadingRow {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

/// An attribute over a triangle: its value at (u, v) is u × uRow + v × vRow + constant.
struct ShadingRows {
    ShadingRow uRow;
    ShadingRow vRow;
    ShadingRow constant;
};

/// What the software renderer prepares once per triangle so that a hit on it can be
/// shaded: every attribute as an affine function of the hit's (u, v).
struct TriangleShadingSetup {
    /// Bits of `attributeFlags`.
    static constexpr uint32_t kTexCoords = 0x1;
    static constexpr uint32_t kTangents = 0x2;
    /// The four footprint corners are wanted (their positions, normals and the texture
    /// box over them); also asks for vectors A and B.
    static constexpr uint32_t kFootprint = 0x4;
    static constexpr uint32_t kVectors = 0x8;
    /// A depth-plane u coefficient of exactly this value means the triangle has no depth.
    static constexpr double kNoDepth = -1.0;

    ShadingRows position;
    ShadingRows normal;
    ShadingRows vectorA;
    ShadingRows vectorB;
    /// Handed through to the sample unchanged.
    uint8_t sampleByte = 0;
    /// x is the texture coordinate s, y is t; z is not read.
    ShadingRows texture;
    ShadingRows tangent1;
    ShadingRows tangent2;
    /// Depth as u coefficient, v coefficient, constant (double precision).
    double depthPlane[3] = {kNoDepth, 0.0, 0.0};
    uint32_t attributeFlags = 0;
};

/// The surface values at a ray hit that the renderer's material shading reads; the
/// renderer owns the rest of its shading state.
struct HitShadingSample {
    /// Cleared for every hit.
    int32_t status = 0;
    uint8_t statusByte = 0;
    /// -1 when the triangle has no depth.
    double depth = 0.0;
    /// The set-up's `sampleByte`.
    int32_t setupByte = 0;
    Point3 vectorA;
    /// Unit length (unless it is zero).
    Point3 vectorB;
    Point3 position;
    /// Unit length (unless it is zero).
    Point3 normal;
    /// s minimum, t minimum, 0, s maximum, t maximum over the footprint points.
    double textureBox[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    double textureExtra = 0.0;
    /// Not normalised.
    Point3 tangent1;
    Point3 tangent2;
    Point3 cornerPositions[4];
    /// Unit length (unless zero).
    Point3 cornerNormals[4];
};

/// Fills the sample from the set-up at the hit's parameters (u, v); cornerU/cornerV are
/// the parameters of the pixel footprint's four sample points, the first of which gives
/// the texture coordinate. Interpolation is in single precision, the depth in double.
/// Fields the set-up's flags do not ask for keep their values.
void InterpolateHitSample(const TriangleShadingSetup& setup, HitShadingSample& sample, double u, double v,
                          const double (&cornerU)[4], const double (&cornerV)[4]);
