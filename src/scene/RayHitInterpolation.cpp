/*
 * Evaluates a triangle's prepared affine attributes at a ray hit and stores the surface values for
 * shading. Parameters are narrowed to float, each attribute is computed from its three rows, some
 * directions are brought to unit length, and the result is widened into the sample. The attribute
 * flags choose the optional parts. The parameter pair converted last carries through to the depth
 * at the end, so the order of the blocks affects the result.
 */
#include "scene/RayHitInterpolation.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

/// A parameter pair as the interpolation uses it: converted to single precision once.
struct FloatUV {
    float u;
    float v;
};

}  // namespace

static FloatUV ToFloat(double u, double v) { return {static_cast<float>(u), static_cast<float>(v)}; }

// The renderer shades in single precision; the result is widened only when stored.
static ShadingRow Evaluate(const ShadingRows& rows, FloatUV p) {
    return {p.u * rows.uRow.x + p.v * rows.vRow.x + rows.constant.x,
            p.u * rows.uRow.y + p.v * rows.vRow.y + rows.constant.y,
            p.u * rows.uRow.z + p.v * rows.vRow.z + rows.constant.z};
}

// A zero (or underflowing) vector is kept as it is rather than turned into NaNs.
static ShadingRow MakeUnit(ShadingRow r) {
    const float square = r.x * r.x + r.y * r.y + r.z * r.z;
    // The negated test also catches a NaN square, which a plain comparison with zero would let
    // through. For (3, 0, 4) the square is 25 and the inverse 0.2, giving (0.6, 0, 0.8).
    if (!(square > 0.0f)) return r;
    const float root = std::sqrt(square);
    if (root == 0.0f) return r;
    const float inverse = 1.0f / root;
    return {r.x * inverse, r.y * inverse, r.z * inverse};
}

static Point3 ToPoint(ShadingRow r) {
    return {static_cast<double>(r.x), static_cast<double>(r.y), static_cast<double>(r.z)};
}

void InterpolateHitSample(const TriangleShadingSetup& setup, HitShadingSample& sample, double u, double v,
                          const double (&cornerU)[4], const double (&cornerV)[4]) {
    const uint32_t flags = setup.attributeFlags;
    const bool texCoords = (flags & TriangleShadingSetup::kTexCoords) != 0;
    const bool tangents = (flags & TriangleShadingSetup::kTangents) != 0;
    const bool footprint = (flags & TriangleShadingSetup::kFootprint) != 0;
    const bool vectors = (flags & TriangleShadingSetup::kVectors) != 0;

    sample.status = 0;
    sample.statusByte = 0;
    sample.setupByte = setup.sampleByte;

    const FloatUV hit = ToFloat(u, v);
    // The depth is taken at the last parameter pair converted below.
    FloatUV last = hit;
    if (footprint || vectors) {
        sample.vectorA = ToPoint(Evaluate(setup.vectorA, hit));
        sample.vectorB = ToPoint(MakeUnit(Evaluate(setup.vectorB, hit)));
    }
    sample.position = ToPoint(Evaluate(setup.position, hit));
    sample.normal = ToPoint(MakeUnit(Evaluate(setup.normal, hit)));
    if (tangents) {
        sample.tangent1 = ToPoint(Evaluate(setup.tangent1, hit));
        sample.tangent2 = ToPoint(Evaluate(setup.tangent2, hit));
    }

    if (texCoords) {
        // From here the depth no longer uses the hit itself: without a footprint it is taken at
        // corner 0, and the box shrinks to that one point, minimum equal to maximum.
        last = ToFloat(cornerU[0], cornerV[0]);
        const ShadingRow first = Evaluate(setup.texture, last);
        float sMin = first.x, sMax = first.x, tMin = first.y, tMax = first.y;
        if (footprint) {
            for (int i = 1; i < 4; ++i) {
                last = ToFloat(cornerU[i], cornerV[i]);
                const ShadingRow st = Evaluate(setup.texture, last);
                sMin = std::min(sMin, st.x);
                sMax = std::max(sMax, st.x);
                tMin = std::min(tMin, st.y);
                tMax = std::max(tMax, st.y);
            }
        }
        sample.textureBox[0] = sMin;
        sample.textureBox[1] = tMin;
        sample.textureBox[2] = 0.0;
        sample.textureBox[3] = sMax;
        sample.textureBox[4] = tMax;
    } else {
        std::fill(std::begin(sample.textureBox), std::end(sample.textureBox), 0.0);
    }
    sample.textureExtra = 0.0;

    if (footprint) {
        for (int i = 0; i < 4; ++i) {
            // Ends with the last pair at corner 3, whether or not texture coordinates were asked
            // for.
            last = ToFloat(cornerU[i], cornerV[i]);
            sample.cornerPositions[i] = ToPoint(Evaluate(setup.position, last));
            sample.cornerNormals[i] = ToPoint(MakeUnit(Evaluate(setup.normal, last)));
        }
    }

    if (setup.depthPlane[0] == TriangleShadingSetup::kNoDepth) {
        sample.depth = -1.0;
        return;
    }
    // The float pair is widened before multiplying, so the sum is formed in double. With plane (2,
    // 4, 1) and last pair (0.25, 0.5) the depth is 0.5 + 2 + 1 = 3.5.
    sample.depth = static_cast<double>(last.u) * setup.depthPlane[0] + static_cast<double>(last.v) * setup.depthPlane[1] +
                   setup.depthPlane[2];
}
