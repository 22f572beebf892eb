#include "render/TileRenderer.h"

#include "render/HemisphereOcclusion.h"
#include "render/ScreenTileGrid.h"
#include "render/ViewRenderState.h"

#include "foundation/CpuFeatures.h"
#include "foundation/Point3Unit.h"
#include "objects/Object.h"
#include "scene/Progress.h"
#include "scene/SceneX.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// The object-state bit of a member of a faded group (a fragment of a fading whole).
static constexpr uint32_t kStateFadedGroupMember = 0x40;
// How far a pixel's summed alpha may stray from 1 by rounding alone: a few dozen weighted
// floats' worth, below the step of a 16-bit output (1 / 65535).
static constexpr float kOpaqueRounding = 1e-5f;

static Point3 Widened(const Float3& v) { return {v.x, v.y, v.z}; }

static CornerTripleD Widened(const CornerTriple& triple) {
    return {Widened(triple.aMinusC), Widened(triple.bMinusC), Widened(triple.c)};
}

static Point3 At(const CornerTripleD& triple, double s, double t) {
    return {triple.c.x + s * triple.aMinusC.x + t * triple.bMinusC.x,
            triple.c.y + s * triple.aMinusC.y + t * triple.bMinusC.y,
            triple.c.z + s * triple.aMinusC.z + t * triple.bMinusC.z};
}

static bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

static Point3 Unit(const Point3& v) {
    const double length = std::sqrt(Dot(v, v));
    return length > 0.0 ? v * (1.0 / length) : v;
}

void TriangleShadingTable::Reset(size_t count) {
    slots.assign(count, -1);
    used = 0;
}

TriangleShading& TriangleShadingTable::Add(size_t t) {
    assert(slots[t] < 0 && "one entry per triangle");
    slots[t] = static_cast<int32_t>(used);
    if (used == entries.size())
        entries.emplace_back();
    else
        entries[used] = TriangleShading{};
    return entries[used++];
}

void TileShadingContext::PrepareTriangles() {
    // Face indices name other triangles in another tile.
    rightCorners = RightCorners{};
    sampleFace = -1;
    triangles.Reset(static_cast<size_t>(tile->TriangleCount()));
}

void TileShadingContext::SetUpTriangle(int32_t t) {
    const FaceRecord& face = tile->Face(t);
    TriangleShading& shading = triangles.Add(static_cast<size_t>(t));
    shading.object = scene->GetObject(face.objectIndex);
    if (shading.object == nullptr) return;
    const bool back = (face.flags & FaceRecord::kBackSide) != 0;
    shading.front = !back;
    shading.reads = shader->SurfaceReads(*shading.object, static_cast<int32_t>(face.element), !back);
    ElementHit hit;
    hit.element = static_cast<int32_t>(face.element);
    hit.triangle = static_cast<int32_t>(face.fan);
    hit.backFacing = back ? 1 : 0;
    hit.renderNeeds = ElementHit::kNeedsTexCoords;
    if ((shading.reads & kReadsTangents) != 0) hit.renderNeeds |= ElementHit::kNeedsGradients;
    shading.valid = shading.object->SetUpShadingSample(hit, shading.sample) == 0;
    if (!shading.valid) return;
    const ElementShadingSample& sample = shading.sample;
    shading.worldPosition = Widened(sample.worldPosition);
    shading.worldNormal = Widened(sample.worldNormal);
    shading.objectPosition = Widened(sample.objectPosition);
    shading.objectNormal = Widened(sample.objectNormal);
    shading.texture = Widened(sample.texture);
    shading.uGradient = Widened(sample.uGradient);
    shading.vGradient = Widened(sample.vGradient);
}

// The fields of the sample that belong to the face alone, written when the face changes
// (the shader does not change the sample).
static void FillSampleFace(TileShadingContext& context, int32_t face, FragmentSample& out) {
    if (context.sampleFace == face) return;
    const TriangleShading& shading = context.triangles[static_cast<size_t>(face)];
    const FaceRecord& record = context.tile->Face(face);
    out.object = shading.object;
    out.objectIndex = record.objectIndex;
    out.element = static_cast<int32_t>(record.element);
    out.triangle = static_cast<int32_t>(record.fan);
    out.front = shading.front;
    out.materialStack = shading.sample.materialStack;
    out.eye = context.eye;
    out.shadeFlag = context.shadeFlag;
    out.shadowPass = context.shadowPass;
    out.reads = shading.reads;
    if ((shading.reads & kReadsTangents) == 0) out.tangentU = out.tangentV = Point3{};
    context.sampleFace = face;
}

// The values at the pixel's centre that the face reads beyond its point and normal.
static void FillOptionalCentreValues(const TriangleShading& shading, double u, double v, FragmentSample& out) {
    if ((shading.reads & kReadsObjectGeometry) != 0) {
        out.objectPosition = At(shading.objectPosition, u, v);
        out.objectNormal = Unit(At(shading.objectNormal, u, v));
    }
    if ((shading.reads & kReadsTangents) != 0) {
        out.tangentU = Unit(At(shading.uGradient, u, v));
        out.tangentV = Unit(At(shading.vGradient, u, v));
    }
}

// The surface values of a node: barycentric weights s (first corner) and t (second).
// Every field of out is written but the corner positions and normals and the object-space
// values when the face's shading does not read them.
static void FillSample(TileShadingContext& context, const FragmentNode& node, int32_t face, FragmentSample& out) {
    const TriangleShading& shading = context.triangles[static_cast<size_t>(face)];
    FillSampleFace(context, face, out);
    out.fragmentCode = node.code;
    out.position = At(shading.worldPosition, node.u, node.v);
    out.normal = Unit(At(shading.worldNormal, node.u, node.v));
    NormalizePoint3Inline(out.toViewer, out.eye - out.position);
    FillOptionalCentreValues(shading, node.u, node.v, out);
    const bool corners = (shading.reads & kReadsCorners) != 0;
    // The pixel's first two corners are the last two of the pixel to its left; where the
    // same triangle covered it at the very same weights, its values are taken over.
    TileShadingContext::RightCorners& shared = context.rightCorners;
    int first = 0;
    if (shared.face == face && SameBits(shared.u[1], node.cornerU[0]) && SameBits(shared.v[1], node.cornerV[0]) &&
        SameBits(shared.u[0], node.cornerU[1]) && SameBits(shared.v[0], node.cornerV[1])) {
        for (int c = 0; c < 2; ++c) {
            if (corners) {
                out.cornerPositions[c] = shared.positions[1 - c];
                out.cornerNormals[c] = shared.normals[1 - c];
            }
            out.cornerTexCoords[c] = shared.texCoords[1 - c];
        }
        first = 2;
    }
    for (int c = first; c < 4; ++c) {
        if (corners) {
            out.cornerPositions[c] = At(shading.worldPosition, node.cornerU[c], node.cornerV[c]);
            out.cornerNormals[c] = Unit(At(shading.worldNormal, node.cornerU[c], node.cornerV[c]));
        }
        out.cornerTexCoords[c] = At(shading.texture, node.cornerU[c], node.cornerV[c]);
    }
    shared.face = face;
    for (int c = 0; c < 2; ++c) {
        shared.u[c] = node.cornerU[2 + c];
        shared.v[c] = node.cornerV[2 + c];
        if (corners) {
            shared.positions[c] = out.cornerPositions[2 + c];
            shared.normals[c] = out.cornerNormals[2 + c];
        }
        shared.texCoords[c] = out.cornerTexCoords[2 + c];
    }
}

// The mesh's per-vertex occlusion interpolated at the node; negative when it has none.
static double VertexOcclusionAt(const ElementShadingSample& s, const FragmentNode& node) {
    const bool hasValue = !(s.vertexValue[0] == -1.0 && s.vertexValue[1] == 0.0 && s.vertexValue[2] == 0.0);
    return hasValue ? s.vertexValue[2] + node.u * s.vertexValue[0] + node.v * s.vertexValue[1] : -1.0;
}

static bool Listed(const PointerArray& list, const void* item) {
    for (int32_t i = 0; i < list.Count(); ++i) {
        if (list[i] == item) return true;
    }
    return false;
}

// The colour of a node's own surface from the sample filled for it (premultiplied, the
// object's opacity and occlusion applied); nodeHoldout becomes 1 where the shader asks
// for a holdout.
// `ShadeSurface` from the colour the shader gave the sample.
static inline FloatColor SurfaceColour(TileShadingContext& context, const TriangleShading& shading,
                                       const FragmentNode& node, int32_t* firstCode, PointerArray& exclusion,
                                       double& nodeHoldout, FloatColor colour) {
    const FragmentSample& sample = context.sample;
    if (colour.alpha == -1.0f) {
        nodeHoldout = 1.0;
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    Object* object = shading.object;
    const double opacity = object->Opacity();
    if (colour.alpha >= 1.0f && opacity < 1.0 && object->HasStateFlags(kStateFadedGroupMember) &&
        !Listed(exclusion, object->GetParent()))
        exclusion.Append(object->GetParent());
    if (opacity < 1.0) {
        const float o = static_cast<float>(std::max(opacity, 0.0));
        colour = {colour.red * o, colour.green * o, colour.blue * o, colour.alpha * o};
    }
    if (context.shadowPass && colour.alpha > 0.0f && firstCode != nullptr && *firstCode < 0) *firstCode = node.code;
    const ViewRenderState& state = *context.state;
    double factor = 1.0;
    if (state.occlusionMode == 3) {
        const double v = SampleHemisphereOcclusion(state.occlusionRayCount, state.occlusionDistance, object,
                                                   sample.position, sample.normal, -1);
        if (v < 1.0) factor = 1.0 - state.occlusionDarkness + state.occlusionDarkness * v;
    } else if (state.occlusionMode == 2) {
        const double v = VertexOcclusionAt(shading.sample, node);
        if (v >= 0.0) factor = 1.0 - state.occlusionDarkness + state.occlusionDarkness * v;
    }
    if (factor != 1.0) {
        const float f = static_cast<float>(factor);
        colour.red *= f;
        colour.green *= f;
        colour.blue *= f;
    }
    return colour;
}

static inline FloatColor ShadeSurface(TileShadingContext& context, const TriangleShading& shading,
                                      const FragmentNode& node, int32_t* firstCode, PointerArray& exclusion,
                                      double& nodeHoldout) {
    return SurfaceColour(context, shading, node, firstCode, exclusion, nodeHoldout,
                         context.shader->Shade(context.sample));
}

// result += colour × the node's covering weight.
static void AddWeighted(FloatColor& result, const FloatColor& colour, double weight) {
    const float w = static_cast<float>(weight);
    result.red += colour.red * w;
    result.green += colour.green * w;
    result.blue += colour.blue * w;
    result.alpha += colour.alpha * w;
}

FloatColor ShadeFragmentTree(TileShadingContext& context, int32_t node, double& holdout, bool& shaded,
                             int32_t* firstCode, int32_t depth, PointerArray& exclusion) {
    FloatColor result{0.0f, 0.0f, 0.0f, 0.0f};
    const int32_t faceCount = context.tile->TriangleCount();
    for (int32_t index = node; index >= 0; index = context.nodes[static_cast<size_t>(index)].other) {
        // Shading appends no node, so the reference stays valid through the deeper levels.
        const FragmentNode& current = context.nodes[static_cast<size_t>(index)];
        FloatColor colour{0.0f, 0.0f, 0.0f, 0.0f};
        double nodeHoldout = 0.0;
        if (current.code != -1 && faceCount > 0) {
            int32_t face = current.code >= 0 ? current.code : -current.code - 2;
            face = std::clamp(face, 0, faceCount - 1);
            const TriangleShading& shading = context.Shading(face);
            Object* object = shading.object;
            if (object != nullptr) {
                shaded = true;
                const bool faded = object->HasStateFlags(kStateFadedGroupMember) && object->Opacity() < 1.0 &&
                                   Listed(exclusion, object->GetParent());
                if (!faded) {
                    if (shading.valid) {
                        // Read before the tree goes deeper, which refills it.
                        FillSample(context, current, face, context.sample);
                        colour = ShadeSurface(context, shading, current, firstCode, exclusion, nodeHoldout);
                    } else {
                        // Geometry the object could not set up shades as the fallback grey.
                        colour = {0.5f, 0.5f, 0.5f, 1.0f};
                    }
                }
            }
        }
        if (nodeHoldout == 0.0 && !context.shadowPass && current.behind >= 0 && colour.alpha < 1.0f) {
            double behindHoldout = 0.0;
            FloatColor behind = ShadeFragmentTree(context, current.behind, behindHoldout, shaded, firstCode, depth + 1,
                                                  exclusion);
            if (current.weight > 1e-10) {
                const float w = static_cast<float>(1.0 / current.weight);
                behind = {behind.red * w, behind.green * w, behind.blue * w, behind.alpha * w};
                behindHoldout /= current.weight;
                nodeHoldout = (1.0 - colour.alpha) * behindHoldout + colour.alpha * nodeHoldout;
                colour.AccumulateBehind(behind);
            }
        }
        AddWeighted(result, colour, current.weight);
        holdout += nodeHoldout * current.weight;
        if (depth == 0) exclusion.Resize(0);
    }
    return result;
}

#if defined(__SSE2__)
// Two vectors, lane by lane, made unit length as `Unit` and `NormalizePoint3Inline` make
// one: the same operations in each lane, so the same values (a zero or NaN length leaves
// the vector as it is).
static inline void UnitPair(__m128d& x, __m128d& y, __m128d& z) {
    const __m128d length =
        _mm_sqrt_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(x, x), _mm_mul_pd(y, y)), _mm_mul_pd(z, z)));
    const __m128d scale = _mm_div_pd(_mm_set1_pd(1.0), length);
    const __m128d scaled = _mm_cmpgt_pd(length, _mm_setzero_pd());
    x = _mm_or_pd(_mm_and_pd(scaled, _mm_mul_pd(x, scale)), _mm_andnot_pd(scaled, x));
    y = _mm_or_pd(_mm_and_pd(scaled, _mm_mul_pd(y, scale)), _mm_andnot_pd(scaled, y));
    z = _mm_or_pd(_mm_and_pd(scaled, _mm_mul_pd(z, scale)), _mm_andnot_pd(scaled, z));
}

// The two vectors' lanes into out[0] and out[1].
static inline void StorePair(__m128d x, __m128d y, __m128d z, Point3* out) {
    _mm_storel_pd(&out[0].x, x);
    _mm_storel_pd(&out[0].y, y);
    _mm_storel_pd(&out[0].z, z);
    _mm_storeh_pd(&out[1].x, x);
    _mm_storeh_pd(&out[1].y, y);
    _mm_storeh_pd(&out[1].z, z);
}
#endif

#if defined(__SSE2__)
// `UnitPair` four lanes wide.
__attribute__((target("avx"))) static inline void UnitQuad(__m256d& x, __m256d& y, __m256d& z) {
    const __m256d length = _mm256_sqrt_pd(
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, x), _mm256_mul_pd(y, y)), _mm256_mul_pd(z, z)));
    const __m256d scale = _mm256_div_pd(_mm256_set1_pd(1.0), length);
    const __m256d scaled = _mm256_cmp_pd(length, _mm256_setzero_pd(), _CMP_GT_OQ);
    x = _mm256_or_pd(_mm256_and_pd(scaled, _mm256_mul_pd(x, scale)), _mm256_andnot_pd(scaled, x));
    y = _mm256_or_pd(_mm256_and_pd(scaled, _mm256_mul_pd(y, scale)), _mm256_andnot_pd(scaled, y));
    z = _mm256_or_pd(_mm256_and_pd(scaled, _mm256_mul_pd(z, scale)), _mm256_andnot_pd(scaled, z));
}

// The four vectors' lanes into out[0] to out[3].
__attribute__((target("avx"))) static inline void StoreQuad(__m256d x, __m256d y, __m256d z, Point3* out) {
    StorePair(_mm256_castpd256_pd128(x), _mm256_castpd256_pd128(y), _mm256_castpd256_pd128(z), out);
    StorePair(_mm256_extractf128_pd(x, 1), _mm256_extractf128_pd(y, 1), _mm256_extractf128_pd(z, 1), out + 2);
}

// `AtEach` four weight pairs at a time, from k on; returns where it stopped.
__attribute__((target("avx"))) static int32_t AtEachFourWide(const CornerTripleD& triple, const double* s,
                                                             const double* t, int32_t count, Point3* out,
                                                             bool unit) {
    const __m256d ax = _mm256_set1_pd(triple.aMinusC.x), ay = _mm256_set1_pd(triple.aMinusC.y),
                  az = _mm256_set1_pd(triple.aMinusC.z);
    const __m256d bx = _mm256_set1_pd(triple.bMinusC.x), by = _mm256_set1_pd(triple.bMinusC.y),
                  bz = _mm256_set1_pd(triple.bMinusC.z);
    const __m256d cx = _mm256_set1_pd(triple.c.x), cy = _mm256_set1_pd(triple.c.y),
                  cz = _mm256_set1_pd(triple.c.z);
    int32_t k = 0;
    for (; k + 4 <= count; k += 4) {
        const __m256d sk = _mm256_loadu_pd(s + k);
        const __m256d tk = _mm256_loadu_pd(t + k);
        __m256d x = _mm256_add_pd(_mm256_add_pd(cx, _mm256_mul_pd(sk, ax)), _mm256_mul_pd(tk, bx));
        __m256d y = _mm256_add_pd(_mm256_add_pd(cy, _mm256_mul_pd(sk, ay)), _mm256_mul_pd(tk, by));
        __m256d z = _mm256_add_pd(_mm256_add_pd(cz, _mm256_mul_pd(sk, az)), _mm256_mul_pd(tk, bz));
        if (unit) UnitQuad(x, y, z);
        StoreQuad(x, y, z, out + k);
    }
    return k;
}

// `TowardEach` four points at a time; returns where it stopped.
__attribute__((target("avx"))) static int32_t TowardEachFourWide(const Point3& eye, const Point3* points,
                                                                 int32_t count, Point3* out) {
    const __m256d ex = _mm256_set1_pd(eye.x), ey = _mm256_set1_pd(eye.y), ez = _mm256_set1_pd(eye.z);
    int32_t k = 0;
    for (; k + 4 <= count; k += 4) {
        const Point3* p = points + k;
        __m256d x = _mm256_sub_pd(ex, _mm256_setr_pd(p[0].x, p[1].x, p[2].x, p[3].x));
        __m256d y = _mm256_sub_pd(ey, _mm256_setr_pd(p[0].y, p[1].y, p[2].y, p[3].y));
        __m256d z = _mm256_sub_pd(ez, _mm256_setr_pd(p[0].z, p[1].z, p[2].z, p[3].z));
        UnitQuad(x, y, z);
        StoreQuad(x, y, z, out + k);
    }
    return k;
}

static const bool kFourWideRuns = CpuHasAvx();
#endif

// triple's value at each of count weight pairs, made unit length (Unit) when asked: At's
// and Unit's arithmetic, four or two pairs at a time where AVX or SSE2 is there (the same
// operations in each lane, so the same values). Where AVX is there, the last block of four
// is worked out whole, as the run's weights were (`PixelRunWeights::WholeBlocks`): s, t
// and out have room for it.
static void AtEach(const CornerTripleD& triple, const double* s, const double* t, int32_t count, Point3* out,
                   bool unit) {
    int32_t k = 0;
#if defined(__SSE2__)
    if (kFourWideRuns) {
        AtEachFourWide(triple, s, t, PixelRunWeights::WholeBlocks(count), out, unit);
        return;
    }
    const __m128d ax = _mm_set1_pd(triple.aMinusC.x), ay = _mm_set1_pd(triple.aMinusC.y),
                  az = _mm_set1_pd(triple.aMinusC.z);
    const __m128d bx = _mm_set1_pd(triple.bMinusC.x), by = _mm_set1_pd(triple.bMinusC.y),
                  bz = _mm_set1_pd(triple.bMinusC.z);
    const __m128d cx = _mm_set1_pd(triple.c.x), cy = _mm_set1_pd(triple.c.y), cz = _mm_set1_pd(triple.c.z);
    for (; k + 2 <= count; k += 2) {
        const __m128d sk = _mm_loadu_pd(s + k);
        const __m128d tk = _mm_loadu_pd(t + k);
        __m128d x = _mm_add_pd(_mm_add_pd(cx, _mm_mul_pd(sk, ax)), _mm_mul_pd(tk, bx));
        __m128d y = _mm_add_pd(_mm_add_pd(cy, _mm_mul_pd(sk, ay)), _mm_mul_pd(tk, by));
        __m128d z = _mm_add_pd(_mm_add_pd(cz, _mm_mul_pd(sk, az)), _mm_mul_pd(tk, bz));
        if (unit) UnitPair(x, y, z);
        StorePair(x, y, z, out + k);
    }
#endif
    for (; k < count; ++k) out[k] = unit ? Unit(At(triple, s[k], t[k])) : At(triple, s[k], t[k]);
}

// The unit vector from each of count points toward the eye, as `NormalizePoint3Inline` of
// eye - point gives it, four or two points at a time where AVX or SSE2 is there (with AVX,
// the last block of four whole, as `AtEach`).
static void TowardEach(const Point3& eye, const Point3* points, int32_t count, Point3* out) {
    int32_t k = 0;
#if defined(__SSE2__)
    if (kFourWideRuns) {
        TowardEachFourWide(eye, points, PixelRunWeights::WholeBlocks(count), out);
        return;
    }
    const __m128d ex = _mm_set1_pd(eye.x), ey = _mm_set1_pd(eye.y), ez = _mm_set1_pd(eye.z);
    for (; k + 2 <= count; k += 2) {
        __m128d x = _mm_sub_pd(ex, _mm_setr_pd(points[k].x, points[k + 1].x));
        __m128d y = _mm_sub_pd(ey, _mm_setr_pd(points[k].y, points[k + 1].y));
        __m128d z = _mm_sub_pd(ez, _mm_setr_pd(points[k].z, points[k + 1].z));
        UnitPair(x, y, z);
        StorePair(x, y, z, out + k);
    }
#endif
    for (; k < count; ++k) NormalizePoint3Inline(out[k], eye - points[k]);
}

// Writes a shaded pixel of row y (bottom-up) into the target.
static void WritePixel(RenderTarget& target, const ViewRenderState& state, int32_t x, int32_t y, FloatColor colour,
                       double holdout) {
    // The covering weights of a wholly covered pixel add up to 1 only up to the floats'
    // rounding (1.0000001, 0.99999994): an opaque pixel is written exactly opaque, as the
    // host's 8-bit copy truncates 0.99999994 to 254 and a float output keeps 1.0000001.
    if (std::fabs(colour.alpha - 1.0f) < kOpaqueRounding) colour.alpha = 1.0f;
    if (state.straightenPartialAlpha && colour.alpha > 0.0f && colour.alpha < 1.0f) {
        colour.red /= colour.alpha;
        colour.green /= colour.alpha;
        colour.blue /= colour.alpha;
    }
    const int32_t row = target.height - 1 - y;
    float* pixel = target.PixelAt(x, row);
    pixel[0] = colour.red;
    pixel[1] = colour.green;
    pixel[2] = colour.blue;
    pixel[3] = colour.alpha;
    if (colour.alpha < 1.0f) target.partialAlpha = true;
    if (target.holdout != nullptr) target.holdout[static_cast<size_t>(row) * target.width + x] = holdout;
}

// Whether uniform pixels of fragment code `code` can be shaded as a run: a triangle of
// the tile whose object set its shading up. Other codes (hidden-line fills, objects gone,
// geometry that could not be set up) take the tree's way.
static bool ShadesAsRun(TileShadingContext& context, int32_t code) {
    if (code < 0 || code >= static_cast<int32_t>(context.triangles.size())) return false;
    const TriangleShading& shading = context.Shading(code);
    return shading.object != nullptr && shading.valid;
}

// Shades count uniform pixels of row y from x on, all showing triangle `face` whole, as
// their single-node trees would: the same sample values, colour, weight and holdout.
static void ShadeRun(TileShadingContext& context, RenderTarget& target, int32_t face, int32_t x, int32_t y,
                     int32_t count, PointerArray& exclusion) {
    PixelRunSurface& run = context.run;
    const PixelRunWeights& weights = run.weights;
    context.tile->FillRunWeights(face, x, y, count, run.weights);
    const TriangleShading& shading = context.triangles[static_cast<size_t>(face)];
    AtEach(shading.worldPosition, weights.centreU, weights.centreV, count, run.position, false);
    AtEach(shading.worldNormal, weights.centreU, weights.centreV, count, run.normal, true);
    TowardEach(context.eye, run.position, count, run.toViewer);
    AtEach(shading.texture, weights.bottomU, weights.bottomV, count + 1, run.bottomTexture, false);
    AtEach(shading.texture, weights.topU, weights.topV, count + 1, run.topTexture, false);

    FragmentSample& sample = context.sample;
    FillSampleFace(context, face, sample);
    sample.fragmentCode = face;
    const bool corners = (shading.reads & kReadsCorners) != 0;
    const bool optional = (shading.reads & (kReadsObjectGeometry | kReadsTangents)) != 0;
    // The node the tree would hold, for what reads its weights (per-vertex occlusion).
    FragmentNode node;
    node.code = face;
    node.weight = 1.0;
    // Samples the shader shades as a run (for a face whose shading reads nothing optional
    // and needs no sample's own position for occlusion) skip the sample's filling; a sample
    // the run stops at is shaded alone, and the run is tried again after it (a face's first
    // sample leaves what its others need), until it stops at once twice in a row.
    FloatColor shadedInRun[PixelRunWeights::kMaxPixels];
    // Whether `SurfaceColour` leaves the colours the shader gives as they are but for a
    // holdout: an object at full opacity (none of its group's fading), no occlusion.
    const ViewRenderState& state = *context.state;
    const bool plainColours =
        !(shading.object->Opacity() < 1.0) && state.occlusionMode != 2 && state.occlusionMode != 3;
    int32_t shadedUpTo = 0;
    int32_t nextTry = !optional && !corners && context.state->occlusionMode != 3 ? 0 : count;
    bool missed = false;
    for (int32_t k = 0; k < count; ++k) {
        node.u = weights.centreU[k];
        node.v = weights.centreV[k];
        if (k == nextTry) {
            const int32_t shaded = context.shader->ShadeRun(sample, count - k, run.position + k, run.normal + k,
                                                            run.toViewer + k, run.bottomTexture + k,
                                                            run.topTexture + k, shadedInRun + k);
            shadedUpTo = k + shaded;
            nextTry = shaded == 0 && missed ? count : shadedUpTo + 1;
            missed = shaded == 0;
        }
        if (k < shadedUpTo && plainColours) {
            // The stretch the shader shaded as a run, each pixel written as `SurfaceColour` and
            // a node of weight 1 leave it: its colour added to nothing (a negative zero comes
            // out positive), or no colour and a holdout where the shader asks for one.
            for (; k < shadedUpTo; ++k) {
                const FloatColor colour = shadedInRun[k];
                const bool holdout = colour.alpha == -1.0f;
                const FloatColor result = holdout ? FloatColor{0.0f, 0.0f, 0.0f, 0.0f}
                                                  : FloatColor{0.0f + colour.red, 0.0f + colour.green,
                                                               0.0f + colour.blue, 0.0f + colour.alpha};
                WritePixel(target, state, x + k, y, result, holdout ? 1.0 : 0.0);
            }
            --k;  // the loop's step follows
            continue;
        }
        double nodeHoldout = 0.0;
        FloatColor colour;
        if (k < shadedUpTo) {
            colour = SurfaceColour(context, shading, node, nullptr, exclusion, nodeHoldout, shadedInRun[k]);
        } else {
            sample.position = run.position[k];
            sample.normal = run.normal[k];
            sample.toViewer = run.toViewer[k];
            if (optional) FillOptionalCentreValues(shading, node.u, node.v, sample);
            // Corners (0, 0), (0, n), (n, n), (n, 0) of the pixel: points k and k + 1.
            const int32_t left = k, right = k + 1;
            sample.cornerTexCoords[0] = run.bottomTexture[left];
            sample.cornerTexCoords[1] = run.topTexture[left];
            sample.cornerTexCoords[2] = run.topTexture[right];
            sample.cornerTexCoords[3] = run.bottomTexture[right];
            if (corners) {
                // The left corners are the right ones of the pixel before.
                if (k == 0) {
                    sample.cornerPositions[0] = At(shading.worldPosition, weights.bottomU[left], weights.bottomV[left]);
                    sample.cornerNormals[0] = Unit(At(shading.worldNormal, weights.bottomU[left], weights.bottomV[left]));
                    sample.cornerPositions[1] = At(shading.worldPosition, weights.topU[left], weights.topV[left]);
                    sample.cornerNormals[1] = Unit(At(shading.worldNormal, weights.topU[left], weights.topV[left]));
                } else {
                    sample.cornerPositions[0] = sample.cornerPositions[3];
                    sample.cornerNormals[0] = sample.cornerNormals[3];
                    sample.cornerPositions[1] = sample.cornerPositions[2];
                    sample.cornerNormals[1] = sample.cornerNormals[2];
                }
                sample.cornerPositions[2] = At(shading.worldPosition, weights.topU[right], weights.topV[right]);
                sample.cornerNormals[2] = Unit(At(shading.worldNormal, weights.topU[right], weights.topV[right]));
                sample.cornerPositions[3] = At(shading.worldPosition, weights.bottomU[right], weights.bottomV[right]);
                sample.cornerNormals[3] = Unit(At(shading.worldNormal, weights.bottomU[right], weights.bottomV[right]));
            }
            colour = ShadeSurface(context, shading, node, nullptr, exclusion, nodeHoldout);
        }
        if (exclusion.Count() != 0) exclusion.Resize(0);
        FloatColor result{0.0f, 0.0f, 0.0f, 0.0f};
        AddWeighted(result, colour, node.weight);
        double holdout = 0.0;
        holdout += nodeHoldout * node.weight;
        WritePixel(target, *context.state, x + k, y, result, holdout);
    }
}

int RenderTile(ScreenTileGrid& grid, int32_t i, RenderTarget& target, SceneX& scene, const ViewRenderState& state,
               FragmentShader& shader, const Point3& eye, TileShadingContext& context) {
    ScreenTile& tile = grid.TakeTile(i);
    context.scene = &scene;
    context.state = &state;
    context.shader = &shader;
    context.tile = &tile;
    context.eye = eye;
    context.shadeFlag = state.shadeFlag;
    context.shadowPass = false;
    context.PrepareTriangles();

    const int32_t n = grid.antiAliasLevel;
    int32_t left = tile.x0 / n, right = tile.x1 / n;
    int32_t bottom = tile.y0 / n, top = tile.y1 / n;
    if (state.cropEnabled) {
        left = std::max(left, state.cropRect.GetLeft());
        right = std::min(right, state.cropRect.GetRight());
        const int32_t low = std::min(state.cropRect.GetTop(), state.cropRect.GetBottom());
        const int32_t high = std::max(state.cropRect.GetTop(), state.cropRect.GetBottom());
        bottom = std::max(bottom, low);
        top = std::min(top, high);
    }
    right = std::min(right, target.width - 1);
    top = std::min(top, target.height - 1);

    int result = 0;
    PointerArray exclusion{10};
    for (int32_t y = bottom; y <= top && result == 0; ++y) {
        if (const auto [done, total] = grid.PassProgress(i); ReportProgress(done, total) != 0) {
            result = -1;
            break;
        }
        for (int32_t x = left; x <= right;) {
            // Most pixels show one face whole: those of a face side by side are shaded as a
            // run; the others walk their trees.
            int32_t code = 0;
            const int32_t length = tile.UniformRun(x, y, std::min(right - x + 1, PixelRunSurface::kMaxPixels), code);
            if (length > 0 && ShadesAsRun(context, code)) {
                ShadeRun(context, target, code, x, y, length, exclusion);
                x += length;
                continue;
            }
            // A pixel that starts no run is not uniform.
            const int32_t root = length == 0 ? tile.GatherMixedPixel(x, y, context.nodes)
                                             : tile.GatherPixel(x, y, context.nodes);
            ++x;
            if (root < 0) continue;
            double holdout = 0.0;
            bool shaded = false;
            exclusion.Resize(0);
            const FloatColor colour = ShadeFragmentTree(context, root, holdout, shaded, nullptr, 0, exclusion);
            WritePixel(target, state, x - 1, y, colour, holdout);
        }
    }
    grid.ReleaseTile(i);
    if (const auto [done, total] = grid.PassProgress(i); result == 0 && ReportProgress(done, total) != 0) result = -1;
    return result;
}
