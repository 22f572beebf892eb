// What one light gives to one surface point (diffuse factor, specular highlight, shadow
// factor), the shared soft-shadow offset tables and the sample layouts behind them.

#include "scene/LightX.h"

#include "scene/DirectionalLightLanesFourWide.h"

#include "mesh/Ray.h"
#include "foundation/CpuFeatures.h"
#include "foundation/Point3Unit.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <iterator>

static constexpr double kPi = 3.141592653589793;
static constexpr double kHalfPi = 1.5707963267948966;
static constexpr double kQuarterPi = 0.7853981633974483;

// Constant-initialised; the shadow lookups read it here without a call.
static LightShadowSettings shadowSettings;

LightShadowSettings& ShadowSettings() { return shadowSettings; }

// ---- Sample layouts ----------------------------------------------------------------------

// The concentric square-to-disc mapping of Shirley and Chiu, with b as the first and a as
// the second square coordinate, both in [-1, 1]; the point on a disc of radius 0.5.
static Point3 DiscPoint(double a, double b) {
    // The centre of an odd grid would divide 0 by 0 below.
    if (a == 0.0 && b == 0.0) return {};
    double r = 0.0;
    double phi = 0.0;
    if (b >= -a) {
        if (b >= a) {
            r = b;
            phi = kQuarterPi * (a / b);
        } else {
            r = a;
            phi = kQuarterPi * (2.0 - b / a);
        }
    } else if (b <= a) {
        r = -b;
        phi = kQuarterPi * (4.0 + a / b);
    } else {
        r = -a;
        phi = kQuarterPi * (6.0 - b / a);
    }
    return {0.5 * r * std::cos(phi), 0.5 * r * std::sin(phi), 0.0};
}

void BuildSampleRayDirections(Point3Array& list, int32_t count, SampleLayout layout, double spread) {
    list.Resize(0);
    if (count < 1) return;
    const double c = spread * 0.001;
    const auto n = static_cast<int32_t>(std::sqrt(static_cast<float>(count)));
    // Reserve shrinks as well as grows; the list keeps storage it already has.
    if (list.Capacity() < n * n) list.Reserve(n * n);
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            Point3 point;
            if (layout == SampleLayout::Disc) {
                // A single sample has no grid to spread over: it sits at the centre.
                if (n == 1) {
                    list.Append(point);
                    continue;
                }
                double a = 2.0 * i / (n - 1) - 1.0;
                double b = 2.0 * j / (n - 1) - 1.0;
                list.Append(DiscPoint(a, b));
                continue;
            }
            if (count == 4) {
                static constexpr double kRoot2 = 0.7071067811865476;
                static constexpr double kRoot3 = 0.5773502691896258;
                static constexpr Point3 kFixed[4] = {{0.0, 1.0, 0.0},
                                                     {0.0, kRoot2, kRoot2},
                                                     {kRoot3, kRoot3, -kRoot3},
                                                     {-kRoot3, kRoot3, -kRoot3}};
                point = kFixed[i * 2 + j];
            } else {
                double theta = static_cast<double>(i + 1) / n * kHalfPi;
                double phi = 2.0 * kPi * j / n;
                if (i % 2 == 1) phi += kPi / n;
                point = {std::sin(theta) * std::sin(phi), 0.9 * std::cos(theta) + 0.1,
                         std::sin(theta) * std::cos(phi)};
            }
            if (spread > 0.0) NormalizePoint3Inline(point, Point3{c * point.x, 1.0, c * point.z});
            list.Append(point);
        }
    }
}

// ---- Shared soft-shadow tables -----------------------------------------------------------

static constexpr std::array<int32_t, 7> kTableCounts = {1, 4, 16, 36, 64, 144, 256};

static std::array<Point3Array, 7>& SampleTables() {
    static std::array<Point3Array, 7> tables;
    return tables;
}

void LightX::BuildShadowSampleTables() {
    static bool built = false;
    if (built) return;
    std::array<Point3Array, 7>& tables = SampleTables();
    tables[0].Resize(0);
    tables[0].Append(Point3{0.0, 1.0, 0.0});
    for (size_t t = 1; t < kTableCounts.size(); ++t)
        BuildSampleRayDirections(tables[t], kTableCounts[t], SampleLayout::Disc, 0.0);
    built = true;
}

const Point3Array& LightX::ShadowSampleTable(int32_t count) {
    BuildShadowSampleTables();
    for (size_t t = 0; t < kTableCounts.size(); ++t) {
        if (kTableCounts[t] == count) return SampleTables()[t];
    }
    return SampleTables()[3];
}

// ---- Falloff and cone --------------------------------------------------------------------

double LightX::ConeFactorAt(const Point3& lightPosition, const Point3& point) const {
    Point3 w;
    NormalizePoint3Inline(w, point - lightPosition);
    const double ca = -Dot(w, lightDirection);
    if (ca < cosOuter) return -1.0;
    if (ca >= cosInner) return 1.0;
    // cosOuter < cosInner here, so the division is safe.
    const double t = 1.0 - (ca - cosInner) / (cosOuter - cosInner);
    return 3.0 * t * t - 2.0 * t * t * t;
}

// ---- Diffuse and specular ----------------------------------------------------------------

float LightX::IntensityAt(const Point3& point, const Point3& normal) {
    // Ambient light has no direction; the shading adds it on its own.
    if (lightType == LightType::Ambient) return 0.0f;
    // Most lights are directional without falloff: they need no position.
    const bool placed = lightType != LightType::Directional || falloff != LightFalloff::None;
    const Point3 lightPosition = placed ? FrameWorldMatrix().Translation() : Point3{};
    double f = FalloffAt(lightPosition, point);
    if (!(f > 0.0)) return 0.0f;
    Point3 toLight;
    if (lightType == LightType::Directional) {
        toLight = lightDirection;
    } else {
        if (lightType == LightType::Spot) {
            const double cone = ConeFactorAt(lightPosition, point);
            if (cone < 0.0) return 0.0f;
            f *= cone;
        }
        NormalizePoint3Inline(toLight, lightPosition - point);
    }
    const auto facing = static_cast<float>(Dot(toLight, normal));
    const auto result = static_cast<float>(facing * f);
    return result > 0.0f ? result : 0.0f;
}

namespace {

/// The highlight terms of the last surface point asked about, with the question they
/// answer: the shading asks each light in turn about the same point, so they are worked
/// out once for it.
struct SurfaceTerms {
    Point3 viewer;
    Point3 point;
    Point3 normal;
    HighlightView view;
    bool valid;
};

}  // namespace

static const HighlightView& SurfaceTermsAt(const Point3& viewer, const Point3& point, const Point3& normal) {
    static thread_local SurfaceTerms terms{};
    // Bit for bit: equal inputs give equal terms, signed zeros and all.
    if (terms.valid && std::memcmp(&terms.viewer, &viewer, sizeof(Point3)) == 0 &&
        std::memcmp(&terms.point, &point, sizeof(Point3)) == 0 &&
        std::memcmp(&terms.normal, &normal, sizeof(Point3)) == 0)
        return terms.view;
    terms.viewer = viewer;
    terms.point = point;
    terms.normal = normal;
    terms.view = HighlightView::At(viewer, point, normal);
    terms.valid = true;
    return terms.view;
}

// The length of a halfway vector for the highlight: 1 where its sum of squares is not above
// zero (a zero vector then gives the cosine 0, and no highlight).
static inline double HalfwayLength(const Point3& h) {
    const double sum = h.x * h.x + h.y * h.y + h.z * h.z;
    return sum > 0.0 ? std::sqrt(sum) : 1.0;
}

FloatColor& LightX::ContributionAt(FloatColor& out, const Point3& viewer, const Point3& point,
                                   const Point3& normal, double exponent, const FloatColor* colour) {
    out = {0.0f, 0.0f, 0.0f, 0.0f};
    if (lightType == LightType::Ambient) return out;
    const bool placed = lightType != LightType::Directional || falloff != LightFalloff::None;
    const Point3 lightPosition = placed ? FrameWorldMatrix().Translation() : Point3{};
    double f = FalloffAt(lightPosition, point);
    if (!(f > 0.0)) return out;
    const HighlightView& terms = SurfaceTermsAt(viewer, point, normal);
    Point3 toLight;
    switch (lightType) {
        case LightType::Point:
            NormalizePoint3Inline(toLight, lightPosition - point);
            break;
        case LightType::Directional:
            toLight = lightDirection;
            break;
        case LightType::Spot: {
            const double cone = ConeFactorAt(lightPosition, point);
            if (cone < 0.0) return out;
            f *= cone;
            // The highlight of a spot follows its axis.
            toLight = lightDirection;
            break;
        }
        case LightType::Ambient:
            return out;
    }
    // Schlick's rational approximation of e to the power n, e being the cosine between the
    // normal and the halfway vector h: e / (n - n e + e). With e = d / |h| (d the normal's
    // dot product with h unscaled) that is d / (n |h| + (1 - n) d), which needs one
    // division after the square root instead of three (a zero h counts as of length 1).
    const Point3 halfway = terms.toViewer + toLight;
    const double d = Dot(terms.unitNormal, halfway);
    if (d <= 0.0) return out;
    f = f * d / (exponent * HalfwayLength(halfway) + (1.0 - exponent) * d);
    const FloatColor& base = colour != nullptr ? *colour : color;
    out.red = static_cast<float>(base.red * f);
    out.green = static_cast<float>(base.green * f);
    out.blue = static_cast<float>(base.blue * f);
    out.alpha = static_cast<float>(base.alpha * f);
    return out;
}

// ---- Directional lights in lanes ------------------------------------------------------

// The lanes below repeat the operations of `LightX::IntensityAt` and
// `LightX::ContributionAt` for a directional light without fall-off, in the same order and
// without fused multiply-adds, so that every lane gives the scalar code's bits. Lanes past
// `count` are unset: they are read as zeros and answer zeros.

using LaneRows = double[DirectionalLightLanes::kRows][DirectionalLightLanes::kLanes];

static void DiffuseOneWide(const LaneRows& lights, int32_t count, const Point3& normal, float* diffuse) {
    for (int32_t i = 0; i < DirectionalLightLanes::kLanes; ++i) {
        diffuse[i] = 0.0f;
        if (i >= count) continue;
        const Point3 toLight{lights[DirectionalLightLanes::kX][i], lights[DirectionalLightLanes::kY][i],
                             lights[DirectionalLightLanes::kZ][i]};
        const auto facing = static_cast<float>(Dot(toLight, normal));
        const auto result = static_cast<float>(facing * lights[DirectionalLightLanes::kIntensity][i]);
        diffuse[i] = result > 0.0f ? result : 0.0f;
    }
}

// Out of line, so that the dispatch before it needs no stack frame.
[[gnu::noinline]] static void HighlightsOneWide(const LaneRows& lights, int32_t count, const Point3& toViewer,
                                                const Point3& unitNormal, double exponent,
                                                DirectionalLightLanes::Terms& out) {
    out.lit = 0;
    for (int32_t i = 0; i < DirectionalLightLanes::kLanes; ++i) {
        out.highlight[i] = 0.0;
        if (i >= count) continue;
        const Point3 toLight{lights[DirectionalLightLanes::kX][i], lights[DirectionalLightLanes::kY][i],
                             lights[DirectionalLightLanes::kZ][i]};
        const Point3 halfway = toViewer + toLight;
        const double d = Dot(unitNormal, halfway);
        if (d <= 0.0) continue;
        out.highlight[i] = lights[DirectionalLightLanes::kIntensity][i] * d /
                           (exponent * HalfwayLength(halfway) + (1.0 - exponent) * d);
        out.lit |= 1u << i;
    }
}

#if defined(__SSE2__)
__attribute__((target("avx"))) static void DiffuseFourWide(const LaneRows& lights, int32_t count,
                                                           const Point3& normal, float* diffuse) {
    const DirectionalSetLanes l = LoadDirectionalLanes(lights, count);
    // Dot(toLight, normal) as a float, times the intensity, as a float, not below zero
    // (maxps answers its second operand for NaN and for two zeros, as `r > 0 ? r : 0`).
    const __m256d dot = _mm256_add_pd(
        _mm256_add_pd(_mm256_mul_pd(l.x, _mm256_set1_pd(normal.x)), _mm256_mul_pd(l.y, _mm256_set1_pd(normal.y))),
        _mm256_mul_pd(l.z, _mm256_set1_pd(normal.z)));
    const __m128 facing = _mm256_cvtpd_ps(dot);
    const __m128 result = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtps_pd(facing), l.intensity));
    _mm_storeu_ps(diffuse, _mm_max_ps(result, _mm_setzero_ps()));
}

static const bool kFourWideLanes = CpuHasAvx();
#else
static const bool kFourWideLanes = false;
#endif

DirectionalLightLanes::Width DirectionalLightLanes::Widest() { return kFourWideLanes ? Width::Four : Width::One; }

void DirectionalLightLanes::Diffuse(const Point3& normal, float* out) const {
#if defined(__SSE2__)
    if (width == Width::Four && kFourWideLanes) {
        DiffuseFourWide(lights, count, normal, out);
        return;
    }
#endif
    DiffuseOneWide(lights, count, normal, out);
}

void DirectionalLightLanes::Highlights(const Point3* toViewer, const Point3& unitNormal, double exponent,
                                       Terms& out) const {
    if (toViewer == nullptr) {
        std::fill(std::begin(out.highlight), std::end(out.highlight), 0.0);
        out.lit = 0;
        return;
    }
#if defined(__SSE2__)
    if (width == Width::Four && kFourWideLanes) {
        DirectionalHighlightsFourWide(lights, count, *toViewer, unitNormal, exponent, out);
        return;
    }
#endif
    HighlightsOneWide(lights, count, *toViewer, unitNormal, exponent, out);
}

DirectionalLightLanes::Terms DirectionalLightLanes::At(const Point3& normal, const HighlightView* view,
                                                       double exponent) const {
    Terms terms;
    Diffuse(normal, terms.diffuse);
    Highlights(view != nullptr ? &view->toViewer : nullptr, view != nullptr ? view->unitNormal : normal, exponent,
               terms);
    return terms;
}

void DirectionalLightLanes::KeepNormal(const Point3& normal) const {
    keptNormal = normal;
    NormalizePoint3Inline(keptUnitNormal, normal);
    Diffuse(normal, keptDiffuse);
    normalKept = true;
}

LightGroup::LightGroup(std::span<LightX* const> members) {
    assert(members.size() <= size_t(kSize) && "at most one light per lane");
    count = static_cast<int32_t>(members.size());
    for (int32_t k = 0; k < count; ++k) {
        LightX* light = members[size_t(k)];
        lights[k] = light;
        type[k] = light->TypeInFrame();
        unshadowed[k] = light->UnshadowedInFrame();
        lane[k] = light->FitsLaneInFrame() ? lanes.Add(*light) : -1;
        turnedAwayFactor[k] = 1.0f;
        turnedAway[k] = light->TurnedAwayFactor(turnedAwayFactor[k]);
        if (lane[k] < 0 && type[k] != LightType::Ambient) lanesOnly = false;
        const FloatColor& c = light->GetColor();
        colour[k][0] = c.red;
        colour[k][1] = c.green;
        colour[k][2] = c.blue;
        colour[k][3] = c.alpha;
    }
}

// ---- Shadows -----------------------------------------------------------------------------

// The vector through the rotation-and-scale part of the matrix (row vectors).
static Point3 RotateVector(const Matrix4& m, const Point3& v) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

// The pixel index of a coordinate rounded by truncation, when it lies in [0, size); the
// coordinate may be huge or not a number when the map's extents are degenerate, so it is
// compared before any conversion.
static bool PixelIndex(double coordinate, int32_t size, int32_t& out) {
    const double index = std::trunc(coordinate);
    if (!(index >= 0.0 && index < static_cast<double>(size))) return false;
    out = static_cast<int32_t>(index);
    return true;
}

// A hard shadow takes one ray; a soft one the configured count when a table of that size
// exists, else 36.
static int32_t ShadowSampleCount(int32_t softness, int32_t rayCount) {
    if (softness < 2) return 1;
    for (int32_t count : {1, 4, 16, 64, 144, 256}) {
        if (count == rayCount) return count;
    }
    return 36;
}

double ShadowImage::ShadowFactorOnSurface(double x, double y, double depth, double, double) const {
    int32_t column = 0;
    int32_t row = 0;
    if (!PixelIndex(x + 0.5, GetWidth(), column) || !PixelIndex(y + 0.5, GetHeight(), row)) return 1.0;
    return ShadowFactorAt(column, row, depth);
}

void LightX::SetShadowImage(ShadowImage* image) {
    shadowImage = image;
    // The kept slopes belong to the image they were worked out for.
    shadowLookup.slopesKept = false;
    if (image == nullptr) return;
    shadowLookup.width = image->GetWidth();
    shadowLookup.height = image->GetHeight();
    shadowLookup.toImage = image->GetLightMatrix();
    image->GetExtents(shadowLookup.extents);
    shadowLookup.perspectiveScale = image->GetPerspectiveScale();
    shadowLookup.spanX = shadowLookup.extents[3] - shadowLookup.extents[0];
    shadowLookup.spanY = shadowLookup.extents[4] - shadowLookup.extents[1];
    // Read only for an image with pixels.
    if (shadowLookup.width > 0 && shadowLookup.height > 0) {
        shadowLookup.texelX = shadowLookup.spanX / shadowLookup.width;
        shadowLookup.texelY = shadowLookup.spanY / shadowLookup.height;
    }
}

bool LightX::TurnedAwayFactor(float& outFactor) const {
    // The conditions `LightFactorAt` passes before its test of the surface's side.
    const LightShadowSettings& settings = shadowSettings;
    if (!settings.renderShadows || !CastsShadow() || lightType != LightType::Directional ||
        settings.rayTraceShadows || shadowImage == nullptr || shadowLookup.width <= 0 || shadowLookup.height <= 0 ||
        typeid(*this) != typeid(LightX))
        return false;
    outFactor = static_cast<float>(1.0 - shadowDarkness);
    return true;
}

float LightX::LightFactorAt(const Point3& point, const Point3& normal) {
    const LightShadowSettings& settings = shadowSettings;
    if (!settings.renderShadows || !CastsShadow() || lightType == LightType::Ambient) return 1.0f;
    if (settings.rayTraceShadows) return RayTracedFactorAt(point, normal, settings);
    if (shadowImage == nullptr) return 1.0f;
    const ShadowLookup& lookup = shadowLookup;
    const int32_t width = lookup.width;
    const int32_t height = lookup.height;
    if (width <= 0 || height <= 0) return 1.0f;
    // A surface turned away from the light gets none of it, whatever the image holds
    // (its depth may lie in front of a thin caster's midpoint).
    Point3 toLight = lightDirection;
    if (lightType != LightType::Directional)
        NormalizePoint3Inline(toLight, FrameWorldMatrix().Translation() - point);
    if (Dot(toLight, normal) <= 0.0) return static_cast<float>(1.0 - shadowDarkness);

    // `TransformPoint3`'s sums, here where most lookups end after a few more steps: the
    // light-space point's coordinate along axis a.
    const auto& m = lookup.toImage.m;
    auto along = [&point, &m](int a) {
        return point.x * m[0][a] + point.y * m[1][a] + point.z * m[2][a] + m[3][a];
    };
    // Image coordinates of a light-space point. Most of a frame lies beside what the image
    // holds: lit without the surface's slopes.
    const double* extents = lookup.extents;
    if (lightType == LightType::Directional) {
        // Parallel rays: each image coordinate comes from one light-space axis, and a
        // lookup beside the image's columns ends before its row is worked out.
        const double px = along(0);
        const double x = width * (px - extents[0]) / lookup.spanX;
        if (!std::isfinite(x) || shadowImage->IsAlwaysLitInColumn(x)) return 1.0f;
        const double py = along(1);
        const double y = height * (py - extents[1]) / lookup.spanY;
        if (!std::isfinite(y) || shadowImage->IsAlwaysLitAt(x, y)) return 1.0f;
        return ImageFactorOnSurface({px, py, along(2)}, normal, x, y);
    }
    const Point3 p{along(0), along(1), along(2)};
    const double depth = -p.z;
    double k = lookup.perspectiveScale;
    if (depth > 0.001) k /= depth;
    const double x = width * k * p.x + width * 0.5;
    const double y = height * k * p.y + height * 0.5;
    if (!std::isfinite(x) || !std::isfinite(y)) return 1.0f;
    if (shadowImage->IsAlwaysLitAt(x, y)) return 1.0f;
    return ImageFactorOnSurface(p, normal, x, y);
}

// Out of line: the lookups that end above need none of its registers.
[[gnu::noinline]] float LightX::ImageFactorOnSurface(const Point3& p, const Point3& normal, double x,
                                                     double y) {
    const ShadowLookup& lookup = shadowLookup;
    const int32_t width = lookup.width;
    const int32_t height = lookup.height;
    const double depth = -p.z;
    // The depth along the image ray through the image point that meets the receiving
    // surface's tangent plane, and how it changes from one texel to the next.
    double perColumn = 0.0;
    double perRow = 0.0;
    if (lightType == LightType::Directional) {
        // Image columns and rows are parallel rays: the receiving plane's depth changes by
        // the same step from each texel to the next, the plane's slope times the texel's
        // size (without the two depths' difference, which loses the step's digits to the
        // depth's). They depend on the normal alone: kept for the next sample of the face.
        ShadowLookup& kept = shadowLookup;
        if (!kept.IsSlopesNormal(normal)) {
            const Point3 n = RotateVector(lookup.toImage, normal);
            kept.keptPerColumn = 0.0;
            kept.keptPerRow = 0.0;
            if (std::fabs(n.z) > 1e-9) {
                kept.keptPerColumn = n.x * lookup.texelX / n.z;
                kept.keptPerRow = n.y * lookup.texelY / n.z;
                if (!std::isfinite(kept.keptPerColumn) || !std::isfinite(kept.keptPerRow))
                    kept.keptPerColumn = kept.keptPerRow = 0.0;
            }
            kept.slopesNormal = normal;
            kept.slopesKept = true;
        }
        perColumn = kept.keptPerColumn;
        perRow = kept.keptPerRow;
    } else if (const Point3 n = RotateVector(lookup.toImage, normal); std::fabs(n.z) > 1e-9) {
        // The depth along the image ray through (ix, iy) that meets the plane.
        const double planeValue = n.x * p.x + n.y * p.y + n.z * p.z;
        const double focal = lookup.perspectiveScale;
        auto depthAt = [&](double ix, double iy) {
            const Point3 d{(ix - width * 0.5) / (width * focal), (iy - height * 0.5) / (height * focal), -1.0};
            return planeValue / Dot(n, d);
        };
        const double here = depthAt(x, y);
        perColumn = depthAt(x + 1.0, y) - here;
        perRow = depthAt(x, y + 1.0) - here;
        if (!std::isfinite(perColumn) || !std::isfinite(perRow)) perColumn = perRow = 0.0;
    }
    double lit = shadowImage->ShadowFactorInside(x, y, depth, perColumn, perRow);
    if (lit < 1.0) lit = 1.0 - (1.0 - lit) * shadowDarkness;
    return static_cast<float>(lit);
}

[[gnu::noinline]] float LightX::RayTracedFactorAt(const Point3& point, const Point3& normal,
                                                  const LightShadowSettings& settings) {
    const double shadowed = 1.0 - shadowDarkness;

    // Soft shadows spread the samples over a disc of 5 × softness units across the light;
    // in doubles, so that a huge softness read from a file cannot overflow.
    const double spreadSize = 5.0 * static_cast<double>(shadowSoftness);
    const int32_t samples = ShadowSampleCount(shadowSoftness, settings.shadowRayCount);
    const Point3Array& table = ShadowSampleTable(samples);
    // A copy: the scene walk below may recompute other nodes' matrices.
    const Matrix4 world = FrameWorldMatrix();
    const Point3 lightPosition = world.Translation();

    double sum = 0.0;
    Ray ray;
    for (int32_t k = 0; k < samples; ++k) {
        Point3 position = lightPosition;
        Point3 direction = lightDirection;
        if (samples >= 2) {
            const Point3& offset = table[k];
            if (lightType == LightType::Directional) {
                NormalizePoint3Inline(direction,
                                RotateVector(world, {spreadSize * offset.x, spreadSize * offset.y, 1000.0}));
            } else {
                position = lightPosition + RotateVector(world, offset * spreadSize);
            }
        }
        double cone = 1.0;
        Point3 toLight;
        double distance = 0.0;
        if (lightType == LightType::Directional) {
            toLight = direction;
        } else {
            if (lightType == LightType::Spot) {
                cone = ConeFactorAt(position, point);
                if (cone < 0.0) return static_cast<float>(shadowed);
            }
            NormalizePoint3Inline(toLight, position - point, &distance);
        }
        // A surface facing away from the light is in its own shadow.
        if (Dot(toLight, normal) <= 0.0) return static_cast<float>(shadowed);

        ray.ClearHit();
        ray.depth = 0;
        ray.flagA = 1;
        ray.distanceOnly = settings.shadowsHaveTransparency ? 0 : 1;
        ray.flagC = 1;
        ray.origin = point + 0.1 * toLight;
        ray.direction = toLight;
        ray.exclude.Resize(0);
        const bool hit = GetScene() != nullptr && ray.CastThroughScene(*GetScene(), distance);

        double value = 1.0;
        if (hit) {
            if (lightType == LightType::Directional)
                value = shadowed;
            else if (distance > ray.hitDistance)
                value = lightType == LightType::Spot ? shadowed * cone : shadowed;
        }
        if (value < 1.0 && settings.shadowsHaveTransparency) {
            FloatColor blocker{0.0f, 0.0f, 0.0f, 0.0f};
            if (settings.shadeHit != nullptr) settings.shadeHit(ray, blocker);
            const double alpha = blocker.alpha;
            // A fully transparent blocker casts no shadow.
            value = alpha > 0.0 ? value + (1.0 - alpha) * (1.0 - value) : 1.0;
        }
        sum += value;
    }
    return static_cast<float>(sum / samples);
}
