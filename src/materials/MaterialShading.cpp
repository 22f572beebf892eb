#include "materials/MaterialX.h"

#include "materials/MaterialStack.h"
#include "materials/ShadingSample.h"

#include "foundation/CpuFeatures.h"
#include "foundation/Matrix4.h"
#include "foundation/Point3Unit.h"
#include "foundation/SceneTime.h"
#include "mesh/Ray.h"
#include "objects/Object.h"
#include "scene/DirectionalLightLanesFourWide.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cassert>
#include <cmath>
#include <span>
#include <type_traits>

MaterialRenderSettings& RenderSettingsForMaterials() {
    static MaterialRenderSettings settings;
    return settings;
}

bool UsesGLShaders(bool final) {
    const MaterialRenderSettings& settings = RenderSettingsForMaterials();
    return final ? settings.glShadersFinal : settings.glShadersDraft;
}

namespace {
/// Four-component arithmetic of the shading, in the precision the colours are stored in.
struct Rgba {
    double r = 0.0, g = 0.0, b = 0.0, a = 0.0;

    static Rgba From(const FloatColor& c) { return {c.red, c.green, c.blue, c.alpha}; }
    FloatColor ToColor() const { return FloatColor{float(r), float(g), float(b), float(a)}; }
    Rgba Scaled(double f) const {
        // Products with a factor are taken in double precision and stored as floats.
        return From(FloatColor{float(r * f), float(g * f), float(b * f), float(a * f)});
    }
};
}  // namespace

namespace {
/// The four components of a colour in double precision, worked on together: two SSE2 pairs
/// where the processor has them, else one at a time. Every lane does the operation the
/// scalar code does to its component (no fused multiply-add), so the bits are the same.
struct Quad {
#if defined(__SSE2__)
    __m128d lo;  // red, green
    __m128d hi;  // blue, alpha
#else
    double v[4];
#endif
};
}  // namespace

#if defined(__SSE2__)
static Quad QuadOf(const Rgba& c) { return {_mm_setr_pd(c.r, c.g), _mm_setr_pd(c.b, c.a)}; }
static Quad QuadOf(const double (&c)[4]) { return {_mm_loadu_pd(c), _mm_loadu_pd(c + 2)}; }
static Quad QuadOfFloats(const FloatColor& c) {
    const __m128 v = _mm_setr_ps(c.red, c.green, c.blue, c.alpha);
    return {_mm_cvtps_pd(v), _mm_cvtps_pd(_mm_movehl_ps(v, v))};
}
static Quad Splat(double value) { return {_mm_set1_pd(value), _mm_set1_pd(value)}; }
static Quad operator*(const Quad& a, const Quad& b) { return {_mm_mul_pd(a.lo, b.lo), _mm_mul_pd(a.hi, b.hi)}; }
static Quad operator+(const Quad& a, const Quad& b) { return {_mm_add_pd(a.lo, b.lo), _mm_add_pd(a.hi, b.hi)}; }
/// Each component stored as a float and read back.
static Quad ThroughFloat(const Quad& a) {
    return {_mm_cvtps_pd(_mm_cvtpd_ps(a.lo)), _mm_cvtps_pd(_mm_cvtpd_ps(a.hi))};
}
static Rgba RgbaOf(const Quad& a) {
    Rgba c;
    _mm_storeu_pd(&c.r, a.lo);
    _mm_storeu_pd(&c.b, a.hi);
    return c;
}
#else
static Quad QuadOf(const Rgba& c) { return {{c.r, c.g, c.b, c.a}}; }
static Quad QuadOf(const double (&c)[4]) { return {{c[0], c[1], c[2], c[3]}}; }
static Quad QuadOfFloats(const FloatColor& c) { return {{c.red, c.green, c.blue, c.alpha}}; }
static Quad Splat(double value) { return {{value, value, value, value}}; }
static Quad operator*(const Quad& a, const Quad& b) {
    return {{a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3]}};
}
static Quad operator+(const Quad& a, const Quad& b) {
    return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}};
}
static Quad ThroughFloat(const Quad& a) {
    return {{float(a.v[0]), float(a.v[1]), float(a.v[2]), float(a.v[3])}};
}
static Rgba RgbaOf(const Quad& a) { return Rgba{a.v[0], a.v[1], a.v[2], a.v[3]}; }
#endif

static const FloatColor kClear{0.0f, 0.0f, 0.0f, 0.0f};

FloatColor CartoonShadowTone(const FloatColor& color) {
    const double v = std::max({color.red, color.green, color.blue});
    const double low = std::min({color.red, color.green, color.blue});
    const double s = v == low ? 0.0 : (v - low) / v;
    const double q = 1.0 - (0.5 - s) * 2.0;
    double f = 0.5;
    if (v <= 0.25) {
        f = 0.5;
    } else if (v <= 0.5) {
        const double t = 1.0 - (0.5 - v) * 4.0;
        f = 0.5 * (1.0 - t) + 0.67 * t;
    } else if (v <= 0.75) {
        const double t = 1.0 - (0.75 - v) * 4.0;
        f = s <= 0.5 ? (0.8 * (1.0 - q) + 0.67 * q) * t + 0.67 * (1.0 - t) : 0.67;
    } else {
        const double t = 1.0 - (1.0 - v) * 4.0;
        f = s <= 0.5 ? (0.67 * q + 0.8 * (1.0 - q)) * (1.0 - t) + (0.85 * (1.0 - q) + 0.75 * q) * t
                     : 0.67 * (1.0 - t) + 0.75 * t;
    }
    return FloatColor{float(color.red * f), float(color.green * f), float(color.blue * f), color.alpha};
}

void CartoonToneRamp(const FloatColor& color, int32_t count, float* outRgb) {
    if (outRgb == nullptr || count <= 0) return;
    const FloatColor shadow = CartoonShadowTone(color);
    for (int32_t i = 0; i < count; ++i) {
        const double x = count > 1 ? double(i) / (count - 1) : 0.0;
        float* rgb = outRgb + size_t(i) * 3u;
        if (x <= 0.4) {
            rgb[0] = shadow.red;
            rgb[1] = shadow.green;
            rgb[2] = shadow.blue;
        } else if (x <= 0.75) {
            rgb[0] = color.red;
            rgb[1] = color.green;
            rgb[2] = color.blue;
        } else {
            rgb[0] = 1.0f - (1.0f - color.red) * 0.5f;
            rgb[1] = 1.0f - (1.0f - color.green) * 0.5f;
            rgb[2] = 1.0f - (1.0f - color.blue) * 0.5f;
        }
    }
}

void MaterialX::AddRenderNeeds(ShadingSample& sample) {
    sample.depth = 0;
    sample.secondary = false;
    if (style == kStyleMatte || style == kStyleShadowCatcher) return;
    const bool bumpAll = style == kStyleStandard || style == kStyleAbsolute;
    const uint32_t bumpNeeds = bumpAll ? 7u : 3u;
    for (int32_t set = 0; set < (style == kStyleFresnel ? 2 : 1); ++set) {
        const bool first = set == 0;
        sample.needs |= kNeedTexCoords;  // the colour channel always has an effect
        if (style != kStyleAbsolute && !SpecularChannel(first)->HasNoEffect()) sample.needs |= 1u;
        if (!BumpChannel(first)->HasNoEffect()) sample.needs |= bumpNeeds;
        if (!TransparencyChannel(first)->HasNoEffect()) sample.needs |= 1u;
        if (!ReflectivityChannel(first)->HasNoEffect()) sample.needs |= 4u;
    }
}

static void TakeTransparency(Transmission& through, const MaterialChannelTransparency& channel) {
    if (!channel.active) {
        through.amount = 0.0;
        return;
    }
    through.refraction = channel.refraction;
    through.numRays = channel.numRays;
    through.spread = channel.spread;
    through.rays = &channel.rayDirections;
    through.amount = channel.amount;
}

// Whether every channel of the set gives the same at every sample: each takes the short way
// of its `Evaluate`, which reads nothing of the sample.
static bool ChannelsSameAtEverySample(MaterialX& material, bool first, bool lit) {
    return material.ColorChannel(first)->SameAtEverySample(lit) &&
           material.SpecularChannel(first)->SameAtEverySample(lit) &&
           material.BumpChannel(first)->SameAtEverySample(lit) &&
           material.TransparencyChannel(first)->SameAtEverySample(lit) &&
           material.ReflectivityChannel(first)->SameAtEverySample(lit);
}

static void StoreRgba(const Rgba& from, double (&to)[4]) {
    to[0] = from.r;
    to[1] = from.g;
    to[2] = from.b;
    to[3] = from.a;
}

static Rgba LoadRgba(const double (&from)[4]) { return Rgba{from[0], from[1], from[2], from[3]}; }

static SurfaceChannels ChannelValues(bool hasColour, const Rgba& colour, bool hasSpecular, const Rgba& specular,
                                     const Rgba& reflection, double opacity, const Transmission& through) {
    SurfaceChannels values;
    values.hasColour = hasColour;
    StoreRgba(colour, values.colour);
    values.hasSpecular = hasSpecular;
    StoreRgba(specular, values.specular);
    StoreRgba(reflection, values.reflection);
    values.opacity = opacity;
    values.through = through;
    return values;
}

namespace {
/// What the lights give one sample: the ambient sum, the diffuse and highlight colours and,
/// for the cartoon style, the sum of the diffuse factors. Lights are added in the scene's
/// order, up to four at a time, so that the directional ones among them are worked out
/// together in lanes. The record holds its inputs and sums by value, so that a sum's store
/// does not make the shading read its inputs again.
struct LightSums {
    // Each member is set once here (a record cleared whole and then filled costs a string
    // store per sample).
    LightSums(int32_t style, bool hasColour, bool hasSpecular, const Rgba& colour, const Rgba& specular,
              double alpha, double brightness, double sharpness, const Point3& toViewer)
        : style(style), hasColour(hasColour), hasSpecular(hasSpecular), colour(colour), specular(specular),
          highlights(hasSpecular && specular.a > 0.0), alpha(alpha), brightness(brightness), sharpness(sharpness),
          toViewer(toViewer) {}

    // What the channels gave the sample, the same for every light.
    const int32_t style;
    const bool hasColour;
    const bool hasSpecular;
    const Rgba colour;
    const Rgba specular;
    /// Whether the specular channel gives highlights at all; a light adds one where its
    /// shadow and the brightness leave some of it.
    const bool highlights;
    const double alpha;
    const double brightness;
    const double sharpness;
    bool shadowed = false;

    // The sums, starting at zero.
    Rgba ambient;
    Rgba diffuse;
    Rgba highlight;
    double dsum = 0.0;
    bool firstCartoonLight = true;
    /// The unit vector from the point toward the viewer, which the shading sets first.
    const Point3 toViewer;

    void AddLights(const LightGroup& group, const ShadingSample& sample);

private:
    /// How the lights' diffuse and highlight parts are summed: the cartoon and shadow
    /// catcher styles have rules of their own, every other style adds colours.
    enum class Summing { Colours, Cartoon, Catcher };
    template <Summing kSumming>
    void Add(const LightGroup& group, const ShadingSample& sample);
    /// The diffuse and highlight parts of the group's lights that are not ambient. When
    /// every such light has a lane, the loop calls nothing and keeps its values in
    /// registers.
    template <Summing kSumming, bool kLanesOnly>
    [[gnu::always_inline]] inline void AddColours(const LightGroup& group, const ShadingSample& sample,
                                                  const DirectionalLightLanes::Terms& terms, const double* shadow);
};
}  // namespace

// The diffuse factors and highlights of the group's lanes at the normal (none without
// lanes); highlights only with the vector toward the viewer.
static DirectionalLightLanes::Terms LaneTerms(const LightGroup& group, const Point3& normal, const Point3* toViewer,
                                              double sharpness) {
    return group.lanes.Count() > 0 ? group.lanes.AtKeepingNormal(normal, toViewer, sharpness)
                                   : DirectionalLightLanes::Terms{};
}

#if defined(__SSE2__)
// `LaneTerms` inline in a caller compiled for AVX.
__attribute__((target("avx"))) static inline DirectionalLightLanes::Terms LaneTermsFourWide(
    const LightGroup& group, const Point3& normal, const Point3* toViewer, double sharpness) {
    return group.lanes.Count() > 0 ? group.lanes.AtKeepingNormalFourWide(normal, toViewer, sharpness)
                                   : DirectionalLightLanes::Terms{};
}
#else
// Never asked for without SSE2.
static inline DirectionalLightLanes::Terms LaneTermsFourWide(const LightGroup& group, const Point3& normal,
                                                             const Point3* toViewer, double sharpness) {
    return LaneTerms(group, normal, toViewer, sharpness);
}
#endif

void LightSums::AddLights(const LightGroup& group, const ShadingSample& sample) {
    // One loop per way of summing, so that the loop over the lights asks nothing of the
    // style.
    switch (style) {
        case kStyleCartoon:
            Add<Summing::Cartoon>(group, sample);
            break;
        case kStyleShadowCatcher:
            Add<Summing::Catcher>(group, sample);
            break;
        default:
            Add<Summing::Colours>(group, sample);
            break;
    }
}

template <LightSums::Summing kSumming>
void LightSums::Add(const LightGroup& group, const ShadingSample& sample) {
    constexpr bool catcher = kSumming == Summing::Catcher;
    const int32_t count = group.count;
    // The lanes first: they need no shadow factor, so their divisions run while the shadow
    // lookups below are worked out. Their highlights are worked out whenever one may be
    // asked for; the shadow factors decide later which are.
    const bool laneHighlights = highlights && brightness != 0.0;
    const DirectionalLightLanes::Terms terms =
        hasColour ? LaneTerms(group, sample.normal, laneHighlights ? &toViewer : nullptr, sharpness)
                  : DirectionalLightLanes::Terms{};

    // Then each light's shadow factor, in the lights' order (a ray-traced shadow may shade
    // other surfaces).
    double shadow[LightGroup::kSize] = {};
    for (int32_t k = 0; k < count; ++k) {
        LightX* light = group.lights[k];
        if (group.type[k] == LightType::Ambient) {
            // Several ambient lights add up; the colour and the fade apply once later.
            if (!catcher) {
                const double intensity = light->GetIntensity();
                ambient.r += intensity * group.colour[k][0];
                ambient.g += intensity * group.colour[k][1];
                ambient.b += intensity * group.colour[k][2];
            }
            continue;
        }
        if (!hasColour) continue;
        shadow[k] = shadowed && !group.unshadowed[k] ? light->LightFactorAt(sample.point, sample.normal) : 1.0;
    }
    if (!hasColour) return;
    if (group.lanesOnly)
        AddColours<kSumming, true>(group, sample, terms, shadow);
    else
        AddColours<kSumming, false>(group, sample, terms, shadow);
}

template <LightSums::Summing kSumming, bool kLanesOnly>
inline void LightSums::AddColours(const LightGroup& group, const ShadingSample& sample,
                                  const DirectionalLightLanes::Terms& terms, const double* shadow) {
    constexpr bool cartoon = kSumming == Summing::Cartoon;
    constexpr bool catcher = kSumming == Summing::Catcher;
    const int32_t count = group.count;
    static const FloatColor kWhiteTint{1.0f, 1.0f, 1.0f, 1.0f};
    const FloatColor* tint = cartoon ? &kWhiteTint : nullptr;
    // The colour's components with the alpha the diffuse part takes, and the sums the other
    // styles add to, component by component.
    const Quad colourAlpha = QuadOf(Rgba{colour.r, colour.g, colour.b, alpha});
    const Quad specularQuad = QuadOf(specular);
    Quad diffuseSum = QuadOf(diffuse);
    Quad highlightSum = QuadOf(highlight);
    for (int32_t k = 0; k < count; ++k) {
        if (group.type[k] == LightType::Ambient) continue;
        LightX* light = group.lights[k];
        const Quad lc = QuadOf(group.colour[k]);
        const double sh = shadow[k];
        const int32_t i = group.lane[k];
        double d = 0.0;
        if (sh > 0.0)
            d = (kLanesOnly || i >= 0 ? terms.diffuse[i] : light->IntensityAt(sample.point, sample.normal)) * sh;
        if constexpr (cartoon) {
            dsum += d;
            if (firstCartoonLight) diffuse = Rgba{colour.r, colour.g, colour.b, alpha};
            firstCartoonLight = false;
        } else if constexpr (catcher) {
            if (sh < 1.0) diffuse.a += 1.0 - sh;
        } else if (d > 0.0) {
            // Each component's product rounded to a float before it is added.
            diffuseSum = diffuseSum + ThroughFloat(colourAlpha * lc * Splat(d));
        }
        const double s = sh * brightness;
        if (!(highlights && s > 0.0)) continue;
        // The light's highlight colour, as floats.
        Quad h = Splat(0.0);
        if (!kLanesOnly && i < 0) {
            FloatColor contribution{0.0f, 0.0f, 0.0f, 0.0f};
            light->ContributionAt(contribution, sample.eye, sample.point, sample.normal, sharpness, tint);
            h = QuadOfFloats(contribution);
        } else if ((terms.lit & (1u << i)) != 0) {
            h = ThroughFloat((cartoon ? Splat(1.0) : lc) * Splat(terms.highlight[i]));
        }
        const Quad hsQuad = specularQuad * h;
        if constexpr (cartoon) {
            const Rgba hs = RgbaOf(hsQuad);
            if (hs.r > 0.25) {
                highlight = Rgba{1.0, 1.0, 1.0, 1.0};
            } else if (hs.r >= 0.23) {
                const double t = std::clamp((0.25 - hs.r) * 50.0, 0.0, 1.0);
                const double value = (t * highlight.a + (1.0 - t)) * specular.a;
                highlight = Rgba{value, value, value, value};
            }
        } else {
            highlightSum = highlightSum + hsQuad * Splat(s);
        }
    }
    if constexpr (!cartoon && !catcher) diffuse = RgbaOf(diffuseSum);
    if constexpr (!cartoon) highlight = RgbaOf(highlightSum);
}

// The surface's colour held within the material's colour, its alpha at most 1.
[[gnu::always_inline]] static inline void CapByColour(Rgba& surface, const Rgba& colour) {
    surface.r = std::min(surface.r, colour.r);
    surface.g = std::min(surface.g, colour.g);
    surface.b = std::min(surface.b, colour.b);
    surface.a = std::min(surface.a, 1.0);
}

// The highlight added at the material's opacity (each component adds at most 1), then the
// sum capped at 1, colours only unless brighter than white is kept.
[[gnu::always_inline]] static inline Rgba WithHighlight(Rgba out, const Rgba& highlight, double opacity,
                                                         const MaterialRenderSettings& settings) {
    if (highlight.a > 0.0) {
        const double t = opacity;
        out.r += std::min(t * highlight.r, 1.0);
        out.g += std::min(t * highlight.g, 1.0);
        out.b += std::min(t * highlight.b, 1.0);
        out.a += std::min(t * highlight.a, 1.0);
    }
    const double cap = settings.keepOverbright ? HUGE_VAL : 1.0;
    return Rgba{std::min(out.r, cap), std::min(out.g, cap), std::min(out.b, cap), std::min(out.a, 1.0)};
}

// Whether the frame's light groups give every light that is not ambient a lane.
static bool GroupsInLanes(const ShadingSample& sample) {
    for (int32_t i = 0; i < sample.lightGroupCount; ++i) {
        if (!sample.lightGroups[i].lanesOnly) return false;
    }
    return true;
}

// Whether `LitColour` takes `LitColourInLanes`: a lit sample with a colour and no
// reflection to show, in a style that adds the lights' colours, under the frame's light
// groups whose lights all have lanes.
static bool LitInLanes(const MaterialX& material, const ShadingSample& sample, const LitChannelTerms& terms,
                       int32_t st, bool lit) {
    const SceneX* scene = material.GetScene();
    return lit && scene != nullptr && terms.scaled.hasColour && st != kStyleCartoon && st != kStyleShadowCatcher &&
           !(float(terms.scaled.reflection[3] * terms.scaled.specular[3]) > 0.0f) && sample.lightGroups != nullptr &&
           scene->InLightFrame() && GroupsInLanes(sample);
}

static_assert(std::extent_v<decltype(LanesPlan::lights)> == size_t(LightGroup::kSize), "a plan holds a group's lights");

// What `LitColourInLanes` asks of each light of the sample's only group at every sample of a
// face, once.
static void PlanLights(const LightGroup& group, LanesPlan& plan) {
    const double colourAlpha[4] = {plan.colour[0], plan.colour[1], plan.colour[2], plan.alpha};
    plan.lightCount = 0;
    for (int32_t k = 0; k < group.count; ++k) {
        if (group.type[k] == LightType::Ambient) continue;
        PlannedLight& light = plan.lights[plan.lightCount++];
        light.light = group.lights[k];
        light.lane = group.lane[k];
        light.turnedAwayFactor = group.turnedAwayFactor[k];
        if (!plan.shadowed || group.unshadowed[k])
            light.shadow = PlannedLight::Shadow::None;
        else if (group.turnedAway[k])
            light.shadow = PlannedLight::Shadow::TurnedAway;
        else
            light.shadow = PlannedLight::Shadow::Lookup;
        for (int32_t c = 0; c < 4; ++c) {
            light.colour[c] = group.colour[k][c];
            light.colourOnFace[c] = colourAlpha[c] * group.colour[k][c];
        }
    }
}

static void PlanInLanes(const MaterialX& material, const ShadingSample& sample, const LitChannelTerms& terms,
                        LanesPlan& plan) {
    const MaterialRenderSettings& settings = RenderSettingsForMaterials();
    // Read before the lights, as in `LitColour`.
    std::copy(std::begin(terms.scaled.colour), std::end(terms.scaled.colour), plan.colour);
    std::copy(std::begin(terms.scaled.specular), std::end(terms.scaled.specular), plan.specular);
    plan.alpha = terms.alpha;
    const double fadeTerm = terms.fade;
    plan.opacity = terms.scaled.opacity;
    plan.brightness = terms.brightness;
    plan.sharpness = terms.sharpness;
    plan.highlights = terms.scaled.hasSpecular && plan.specular[3] > 0.0;
    plan.laneHighlights = plan.highlights && plan.brightness != 0.0;
    plan.shadowed = !sample.noShadows && sample.depth < settings.maxShadowBounces + 1 && material.IsLit(-1);
    // The ambient lights add up in the groups' order.
    Rgba ambientSum;
    for (int32_t g = 0; g < sample.lightGroupCount; ++g) {
        const LightGroup& group = sample.lightGroups[g];
        for (int32_t k = 0; k < group.count; ++k) {
            if (group.type[k] != LightType::Ambient) continue;
            const double intensity = group.lights[k]->GetIntensity();
            ambientSum.r += intensity * group.colour[k][0];
            ambientSum.g += intensity * group.colour[k][1];
            ambientSum.b += intensity * group.colour[k][2];
        }
    }
    const double fade = fadeTerm < 1.0 ? fadeTerm : 1.0;
    plan.ambient[0] = ambientSum.r * plan.colour[0] * fade;
    plan.ambient[1] = ambientSum.g * plan.colour[1] * fade;
    plan.ambient[2] = ambientSum.b * plan.colour[2] * fade;
    plan.ambient[3] = 0.0;
    plan.lightCount = 0;
    if (sample.lightGroupCount == 1) PlanLights(sample.lightGroups[0], plan);
}

// The face's plan for a sample its kept terms answer, worked out at the first sample of the
// terms under the sample's light groups and shadow settings; null where such samples are
// not lit in lanes (`LitInLanes`).
static const LanesPlan* KeptPlan(const MaterialX& material, const ShadingSample& sample) {
    FaceChannelValues& kept = *sample.faceChannels;
    const int32_t bounces = RenderSettingsForMaterials().maxShadowBounces;
    const bool same = kept.planReady && kept.planGroups == sample.lightGroups &&
                      kept.planGroupCount == sample.lightGroupCount && kept.planNoShadows == sample.noShadows &&
                      kept.planDepth == sample.depth && kept.planShadowBounces == bounces;
    if (!same) {
        kept.planReady = true;
        kept.planGroups = sample.lightGroups;
        kept.planGroupCount = sample.lightGroupCount;
        kept.planNoShadows = sample.noShadows;
        kept.planDepth = sample.depth;
        kept.planShadowBounces = bounces;
        kept.inLanes = LitInLanes(material, sample, kept.terms, material.GetStyle(), kept.lit);
        if (kept.inLanes) PlanInLanes(material, sample, kept.terms, kept.plan);
    }
    // The frame the groups were built for may have ended.
    const SceneX* scene = material.GetScene();
    if (!kept.inLanes || scene == nullptr || !scene->InLightFrame()) return nullptr;
    return &kept.plan;
}

// The end of `LitColourInLanes`, from the sums of the lights' diffuse and highlight parts.
[[gnu::always_inline]] static inline Rgba LitFromLaneSums(const LanesPlan& plan, Rgba diffuse, const Rgba& highlight,
                                                          const MaterialRenderSettings& settings) {
    diffuse.a = plan.alpha;
    Rgba out;
    if (diffuse.a > 0.0) {
        Rgba surface = diffuse;
        surface.r += plan.ambient[0];
        surface.g += plan.ambient[1];
        surface.b += plan.ambient[2];
        CapByColour(surface, LoadRgba(plan.colour));
        out = surface;
    }
    return WithHighlight(out, highlight, plan.opacity, settings);
}

// `LitColour` for the styles that add the lights' colours, lit, with a colour and without
// a reflection to show, under the frame's light groups whose lights all have lanes, from
// the face's plan: the same operations in the same order, without the sums' record, so
// that what a sample keeps between the lights' shadow lookups stays in few registers.
// Inline in the loop over a run's samples, which reads the settings once.
template <bool kFourWide>
[[gnu::always_inline]] static inline Rgba LitColourInLanes(const LanesPlan& plan, const ShadingSample& sample,
                                                           const Point3& toViewer,
                                                           const MaterialRenderSettings& settings) {
    const Rgba colour = LoadRgba(plan.colour);
    const double brightness = plan.brightness;
    const bool highlights = plan.highlights;
    Quad diffuseSum = Splat(0.0);
    Quad highlightSum = Splat(0.0);
    for (int32_t g = 0; g < sample.lightGroupCount; ++g) {
        const LightGroup& group = sample.lightGroups[g];
        const int32_t count = group.count;
        const Point3* viewer = plan.laneHighlights ? &toViewer : nullptr;
        // Built in place: a copy of the record would read its highlights back through
        // memory before their division had finished.
        const DirectionalLightLanes::Terms lanes = kFourWide
                                                       ? LaneTermsFourWide(group, sample.normal, viewer, plan.sharpness)
                                                       : LaneTerms(group, sample.normal, viewer, plan.sharpness);
        double shadow[LightGroup::kSize] = {};
        for (int32_t k = 0; k < count; ++k) {
            if (group.type[k] == LightType::Ambient) continue;
            LightX* light = group.lights[k];
            if (!plan.shadowed || group.unshadowed[k]) {
                shadow[k] = 1.0;
            } else if (group.turnedAway[k] && Dot(light->GetLightDirection(), sample.normal) <= 0.0) {
                // As the light would answer, without the call.
                shadow[k] = group.turnedAwayFactor[k];
            } else {
                shadow[k] = light->LightFactorAt(sample.point, sample.normal);
            }
        }
        const Quad colourAlpha = QuadOf(Rgba{colour.r, colour.g, colour.b, plan.alpha});
        const Quad specularQuad = QuadOf(plan.specular);
        for (int32_t k = 0; k < count; ++k) {
            if (group.type[k] == LightType::Ambient) continue;
            const Quad lc = QuadOf(group.colour[k]);
            const double sh = shadow[k];
            const int32_t i = group.lane[k];
            double d = 0.0;
            if (sh > 0.0) d = lanes.diffuse[i] * sh;
            if (d > 0.0) diffuseSum = diffuseSum + ThroughFloat(colourAlpha * lc * Splat(d));
            const double s = sh * brightness;
            if (!(highlights && s > 0.0)) continue;
            Quad h = Splat(0.0);
            if ((lanes.lit & (1u << i)) != 0) h = ThroughFloat(lc * Splat(lanes.highlight[i]));
            highlightSum = highlightSum + specularQuad * h * Splat(s);
        }
    }
    return LitFromLaneSums(plan, RgbaOf(diffuseSum), RgbaOf(highlightSum), settings);
}

// The lit colour of a sample from its terms in style st (capped, before the fresnel blend
// and what the transparency lets through): the lights' ambient, diffuse and highlight
// parts, and the reflection. toViewer is the unit vector from the sample's point toward its
// eye. kFourWide: inline in a caller compiled for AVX, which runs only where the processor
// has it.
template <bool kFourWide>
[[gnu::always_inline]] static inline Rgba LitColourInline(const MaterialX& material,
                                                          const ShadingSample& sample,
                                                          const LitChannelTerms& terms, int32_t st, bool lit,
                                                          const Point3& toViewer) {
    SceneX* scene = material.GetScene();
    if (LitInLanes(material, sample, terms, st, lit)) {
        LanesPlan plan;
        PlanInLanes(material, sample, terms, plan);
        return LitColourInLanes<kFourWide>(plan, sample, toViewer, RenderSettingsForMaterials());
    }
    const MaterialRenderSettings& settings = RenderSettingsForMaterials();
    const bool hasColour = terms.scaled.hasColour;
    const Rgba colour = LoadRgba(terms.scaled.colour);
    const Rgba specular = LoadRgba(terms.scaled.specular);
    const Rgba reflection = LoadRgba(terms.scaled.reflection);
    const double alpha = terms.alpha;
    // Read before the lights: a ray-traced shadow shades other surfaces meanwhile, and the
    // terms may be a record that such shading could refill.
    const double fadeTerm = terms.fade;
    const double throughAmount = terms.scaled.through.amount;
    const double coverAlpha = terms.coverAlpha;
    const double opacity = terms.scaled.opacity;
    LightSums sums(st, hasColour, terms.scaled.hasSpecular, colour, specular, alpha, terms.brightness, terms.sharpness,
                   toViewer);
    if (lit && scene != nullptr) {
        // Whether the point asks the lights for their shadows: the same for every light.
        sums.shadowed = !sample.noShadows && sample.depth < settings.maxShadowBounces + 1 && material.IsLit(-1);
        if (scene->InLightFrame() && sample.lightGroups != nullptr) {
            for (int32_t i = 0; i < sample.lightGroupCount; ++i) sums.AddLights(sample.lightGroups[i], sample);
        } else if (scene->InLightFrame()) {
            LightGroup::ForEachGroup(scene->FrameLights(),
                                     [&](const LightGroup& group) { sums.AddLights(group, sample); });
        } else {
            LightX* group[DirectionalLightLanes::kLanes];
            size_t grouped = 0;
            const int32_t lightCount = scene->LightCount();
            for (int32_t i = 0; i < lightCount; ++i) {
                Light* member = scene->GetLight(i);
                LightX* light = member != nullptr ? member->AsLightX() : nullptr;
                if (light == nullptr || !light->IsVisibleInFrame()) continue;
                group[grouped++] = light;
                if (grouped < std::size(group)) continue;
                sums.AddLights(LightGroup({group, grouped}), sample);
                grouped = 0;
            }
            if (grouped > 0) sums.AddLights(LightGroup({group, grouped}), sample);
        }
    } else {
        sums.diffuse = Rgba{colour.r, colour.g, colour.b, alpha};
    }
    const Rgba& ambientSum = sums.ambient;
    Rgba& diffuse = sums.diffuse;
    Rgba& highlight = sums.highlight;
    const double dsum = sums.dsum;
    const double brightness = sums.brightness;
    Rgba ambient;
    if (lit) {
        const double fade = fadeTerm < 1.0 ? fadeTerm : 1.0;
        ambient = Rgba{ambientSum.r * colour.r * fade, ambientSum.g * colour.g * fade,
                       ambientSum.b * colour.b * fade, 0.0};
    }
    if (st != kStyleShadowCatcher) diffuse.a = alpha;

    Rgba surface = diffuse;
    if (st == kStyleCartoon) {
        if (highlight.a > 0.0) {
            const double f = 1.0 - highlight.a * brightness;
            highlight = Rgba{1.0 - (1.0 - diffuse.r) * f, 1.0 - (1.0 - diffuse.g) * f, 1.0 - (1.0 - diffuse.b) * f,
                             diffuse.a};
        }
        constexpr double kShadowEdge = 0.42000000000000004;
        if (dsum >= 0.75) {
            const Rgba light{1.0 - (1.0 - diffuse.r) * 0.5, 1.0 - (1.0 - diffuse.g) * 0.5,
                             1.0 - (1.0 - diffuse.b) * 0.5, 1.0};
            if (dsum <= 0.76) {
                const double t = std::clamp((0.76 - dsum) * 100.0, 0.0, 1.0);
                surface = Rgba{light.r * (1.0 - t) + diffuse.r * t, light.g * (1.0 - t) + diffuse.g * t,
                               light.b * (1.0 - t) + diffuse.b * t, diffuse.a * t + (1.0 - t)};
            } else {
                surface = light;
            }
        } else if (dsum < kShadowEdge) {
            const double t = std::min((kShadowEdge - dsum) * 50.0, 1.0);
            const Rgba tone = Rgba::From(CartoonShadowTone(diffuse.ToColor()));
            surface = Rgba{diffuse.r * (1.0 - t) + tone.r * t, diffuse.g * (1.0 - t) + tone.g * t,
                           diffuse.b * (1.0 - t) + tone.b * t, diffuse.a * (1.0 - t) + tone.a * t};
        }
    }

    Rgba out;
    if (hasColour && surface.a > 0.0) {
        surface.r += ambient.r;
        surface.g += ambient.g;
        surface.b += ambient.b;
        if (st != kStyleCartoon) CapByColour(surface, colour);
        out = surface;
    }

    // The reflection shows only where its scaled alpha is above zero; only then is the
    // rest of it scaled.
    if (float(reflection.a * specular.a) > 0.0f) {
        Rgba reflected = reflection.Scaled(specular.a);
        FloatColor premultiplied = reflected.ToColor();
        premultiplied.Premultiply();
        const double w = throughAmount;
        const Rgba pm = Rgba::From(premultiplied);
        reflected = Rgba{reflected.r * (1.0 - w) + pm.r * w, reflected.g * (1.0 - w) + pm.g * w,
                         reflected.b * (1.0 - w) + pm.b * w, reflected.a * (1.0 - w) + pm.a * w};
        if (coverAlpha < 1.0) reflected = reflected.Scaled(coverAlpha);
        FloatColor target = out.ToColor();
        reflected.ToColor().BlendWithMode(settings.reflectivityBlendingStyle, target, false);
        out = Rgba::From(target);
    }
    return WithHighlight(out, highlight, opacity, settings);
}

static Rgba LitColour(const MaterialX& material, const ShadingSample& sample, const LitChannelTerms& terms,
                      int32_t st, bool lit, const Point3& toViewer) {
    return LitColourInline<false>(material, sample, terms, st, lit, toViewer);
}

// Premultiplied colour stays within its alpha, unless brighter than white is kept. Inline
// in the shading of every camera sample: a call passed the colour through memory.
[[gnu::always_inline]] static inline FloatColor Finished(
    Rgba out, const MaterialRenderSettings& settings = RenderSettingsForMaterials()) {
    if (!settings.keepOverbright) {
        out.r = std::min(out.r, out.a);
        out.g = std::min(out.g, out.a);
        out.b = std::min(out.b, out.a);
    }
    return out.ToColor();
}

#if defined(__SSE2__)
static const bool kAvxShading = CpuHasAvx();

// `Finished(LitColour(...))` compiled for a processor with AVX: the same operations in its
// encodings, which need fewer register copies.
__attribute__((target("avx"))) static FloatColor FinishedLitColourAvx(const MaterialX& material,
                                                                      const ShadingSample& sample,
                                                                      const LitChannelTerms& terms,
                                                                      int32_t st, bool lit,
                                                                      const Point3& toViewer) {
    return Finished(LitColourInline<true>(material, sample, terms, st, lit, toViewer));
}
#endif

// Whether the style shades a camera sample through a kept record of channel values: the
// styles that evaluate their channels but the fresnel blend, which shades its second set
// per sample.
static bool ShadesFromKeptChannels(int32_t style) {
    return style != kStyleAbsolute && style != kStyleShadowCatcher && style != kStyleMatte && style != kStyleFresnel;
}

// Whether a camera sample of the material in its own style takes its channel values from
// the face's kept record (`ShadeSample` without an override, a mask, a second set or baking).
[[gnu::always_inline]] inline bool MaterialX::ShadesFromKeptRecord(const ShadingSample& sample) const {
    const FaceChannelValues* kept = sample.faceChannels;
    return kept != nullptr && kept->material == this && ShadesFromKeptChannels(style) &&
           !(style == kStyleHiddenLine && sample.fragment < 0) &&
           kept->lit == (IsLit(style) && sample.fragment >= 0);
}

// Whether the kept record's terms answer such a sample: a sample before left them, at the
// same fade, and this one casts no ray.
[[gnu::always_inline]] inline bool MaterialX::KeptTermsAnswer(const ShadingSample& sample) const {
    const FaceChannelValues* kept = sample.faceChannels;
    return kept->termsReady && kept->terms.fade == sample.opacity && !sample.secondary;
}

FloatColor MaterialX::ShadeSample(ShadingSample& sample, bool fixedTime, int32_t styleOverride, int32_t channelMask,
                                  int32_t channelSet, void* const* colourArgs, bool bake) {
    (void)colourArgs;  // the shaders' own arguments; no channel reads them
    // The unit vector toward the viewer, which the highlights need, is worked out first: its
    // square root and division then run while the rest is set up instead of holding up the
    // lights (nothing moves the sample's eye or point).
    Point3 toViewer;
    NormalizePoint3Inline(toViewer, sample.eye - sample.point);
    // A camera sample of a material whose channel values are kept goes straight to its
    // lights, as the full path below takes it there; once a sample has left the values as
    // the lights take them, from those.
    FaceChannelValues* kept = sample.faceChannels;
    if (styleOverride == -1 && (channelMask == 0 || channelMask == 31) && channelSet == 0 && !bake &&
        ShadesFromKeptRecord(sample)) {
        if (KeptTermsAnswer(sample)) {
            if (kept->clear) return kClear;
            return Finished(LitColour(*this, sample, kept->terms, style, kept->lit, toViewer));
        }
        return ShadeChannels(sample, kept->values, toViewer, style, 31, -1, 0, fixedTime, FloatColor{}, kept);
    }
    return ShadeSampleInFull(sample, toViewer, fixedTime, styleOverride, channelMask, channelSet, bake);
}

#if defined(__SSE2__)
__attribute__((target("avx"))) static FloatColor FinishedLitColourOfPlanAvx(const LanesPlan& plan,
                                                                            const ShadingSample& sample,
                                                                            const Point3& toViewer);
#endif

bool MaterialX::ShadeFromKeptTerms(ShadingSample& sample, const Point3& toViewer, FloatColor& out) {
    if (!ShadesFromKeptRecord(sample) || !KeptTermsAnswer(sample)) return false;
    const FaceChannelValues& kept = *sample.faceChannels;
    if (kept.clear) {
        out = kClear;
        return true;
    }
    if (const LanesPlan* plan = KeptPlan(*this, sample)) {
#if defined(__SSE2__)
        if (kAvxShading) {
            out = FinishedLitColourOfPlanAvx(*plan, sample, toViewer);
            return true;
        }
#endif
        const MaterialRenderSettings& settings = RenderSettingsForMaterials();
        out = Finished(LitColourInLanes<false>(*plan, sample, toViewer, settings), settings);
        return true;
    }
#if defined(__SSE2__)
    if (kAvxShading) {
        out = FinishedLitColourAvx(*this, sample, kept.terms, style, kept.lit, toViewer);
        return true;
    }
#endif
    out = Finished(LitColour(*this, sample, kept.terms, style, kept.lit, toViewer));
    return true;
}

bool MaterialX::KeptTermsLitInGroups(const ShadingSample& sample) const {
    if (!ShadesFromKeptRecord(sample) || !KeptTermsAnswer(sample)) return false;
    const FaceChannelValues& kept = *sample.faceChannels;
    return !kept.clear && KeptPlan(*this, sample) != nullptr;
}

namespace {
/// What the samples of a run lit in the frame's light groups are shaded from: the face's
/// plan, the settings and the run's surface values.
struct KeptTermsRun {
    const LanesPlan& plan;
    const MaterialRenderSettings& settings;
    int32_t count;
    const Point3* points;
    const Point3* normals;
    const Point3* toViewers;
    const Point3* bottom;
    const Point3* top;
    FloatColor* out;
};
}  // namespace

// Puts the run's sample k into the record when its footprint stays in the first tile;
// false where it does not (the run's shading stops there).
[[gnu::always_inline]] static inline bool PlaceRunSample(const KeptTermsRun& run, int32_t k, ShadingSample& sample) {
    sample.surfaceFootprint[0] = run.bottom[k];
    sample.surfaceFootprint[1] = run.top[k + 1];
    if (!FootprintInsideFirstTile(sample.surfaceFootprint[0], sample.surfaceFootprint[1])) return false;
    sample.point = run.points[k];
    sample.normal = run.normals[k];
    return true;
}

// The run's samples in turn, as long as each one's footprint stays in the first tile;
// returns how many were shaded.
template <bool kFourWide>
[[gnu::always_inline]] static inline int32_t ShadeKeptTermsLoop(const KeptTermsRun& run,
                                                                ShadingSample& sample) {
    int32_t k = 0;
    for (; k < run.count && PlaceRunSample(run, k, sample); ++k)
        run.out[k] = Finished(LitColourInLanes<kFourWide>(run.plan, sample, run.toViewers[k], run.settings),
                              run.settings);
    return k;
}

static int32_t ShadeKeptTermsOneWide(const KeptTermsRun& run, ShadingSample& sample) {
    return ShadeKeptTermsLoop<false>(run, sample);
}

#if defined(__SSE2__)
// Each component stored as a float and read back.
[[gnu::always_inline]] __attribute__((target("avx"))) static inline __m256d ThroughFloatFourWide(__m256d a) {
    return _mm256_cvtps_pd(_mm256_cvtpd_ps(a));
}

// `Finished(LitFromLaneSums(...))` on the sums in AVX registers: the same operations on
// each component. Each `std::min(x, y)` is `_mm256_min_pd(y, x)`, which answers x as it does
// where y < x does not hold (a NaN included).
[[gnu::always_inline]] __attribute__((target("avx"))) static inline FloatColor FinishedFromLaneSums(
    const LanesPlan& plan, __m256d diffuseSum, __m256d highlightSum, const MaterialRenderSettings& settings) {
    constexpr int kAlphaLane = 0b1000;
    const __m256d one = _mm256_set1_pd(1.0);
    __m256d out = _mm256_setzero_pd();
    if (plan.alpha > 0.0) {
        // The ambient part added to the colours, the alpha the face's; held within the
        // colour, the alpha within 1.
        const __m256d ambient = _mm256_setr_pd(plan.ambient[0], plan.ambient[1], plan.ambient[2], 0.0);
        const __m256d surface =
            _mm256_blend_pd(_mm256_add_pd(diffuseSum, ambient), _mm256_set1_pd(plan.alpha), kAlphaLane);
        const __m256d cap = _mm256_setr_pd(plan.colour[0], plan.colour[1], plan.colour[2], 1.0);
        out = _mm256_min_pd(cap, surface);
    }
    alignas(32) double highlight[4];
    _mm256_store_pd(highlight, highlightSum);
    if (highlight[3] > 0.0)
        out = _mm256_add_pd(out, _mm256_min_pd(one, _mm256_mul_pd(_mm256_set1_pd(plan.opacity), highlightSum)));
    const double cap = settings.keepOverbright ? HUGE_VAL : 1.0;
    out = _mm256_min_pd(_mm256_blend_pd(_mm256_set1_pd(cap), one, kAlphaLane), out);
    // The colours within the alpha (the alpha stays as it is).
    if (!settings.keepOverbright) {
        const __m256d alpha = _mm256_permute_pd(_mm256_permute2f128_pd(out, out, 0x11), 0b1111);
        out = _mm256_min_pd(alpha, out);
    }
    FloatColor colour;
    _mm_storeu_ps(&colour.red, _mm256_cvtpd_ps(out));
    return colour;
}

// `LitColourInLanes` under one light group whose lights the plan has sorted out, its sums in
// one AVX register each: the same operations on each component, in the same order.
[[gnu::always_inline]] __attribute__((target("avx"))) static inline FloatColor FinishedLitColourOfPlan(
    const LanesPlan& plan, const LightGroup& group, const ShadingSample& sample, const Point3& toViewer,
    const MaterialRenderSettings& settings) {
    const Point3* viewer = plan.laneHighlights ? &toViewer : nullptr;
    // Built in place: a copy of the record would read its highlights back through memory
    // before their division had finished.
    const DirectionalLightLanes::Terms lanes = LaneTermsFourWide(group, sample.normal, viewer, plan.sharpness);
    double shadow[LightGroup::kSize];
    for (int32_t k = 0; k < plan.lightCount; ++k) {
        const PlannedLight& light = plan.lights[k];
        if (light.shadow == PlannedLight::Shadow::None) {
            shadow[k] = 1.0;
        } else if (light.shadow == PlannedLight::Shadow::TurnedAway &&
                   Dot(light.light->GetLightDirection(), sample.normal) <= 0.0) {
            // As the light would answer, without the call.
            shadow[k] = light.turnedAwayFactor;
        } else {
            shadow[k] = light.light->LightFactorAt(sample.point, sample.normal);
        }
    }
    const double brightness = plan.brightness;
    const bool highlights = plan.highlights;
    const __m256d specular = _mm256_loadu_pd(plan.specular);
    __m256d diffuseSum = _mm256_setzero_pd();
    __m256d highlightSum = _mm256_setzero_pd();
    for (int32_t k = 0; k < plan.lightCount; ++k) {
        const PlannedLight& light = plan.lights[k];
        const double sh = shadow[k];
        const int32_t i = light.lane;
        double d = 0.0;
        if (sh > 0.0) d = lanes.diffuse[i] * sh;
        if (d > 0.0)
            diffuseSum = _mm256_add_pd(
                diffuseSum, ThroughFloatFourWide(_mm256_mul_pd(_mm256_load_pd(light.colourOnFace), _mm256_set1_pd(d))));
        const double s = sh * brightness;
        if (!(highlights && s > 0.0)) continue;
        __m256d h = _mm256_setzero_pd();
        if ((lanes.lit & (1u << i)) != 0)
            h = ThroughFloatFourWide(_mm256_mul_pd(_mm256_load_pd(light.colour), _mm256_set1_pd(lanes.highlight[i])));
        highlightSum = _mm256_add_pd(highlightSum, _mm256_mul_pd(_mm256_mul_pd(specular, h), _mm256_set1_pd(s)));
    }
    return FinishedFromLaneSums(plan, diffuseSum, highlightSum, settings);
}

// The same loop where the processor has AVX: the same operations, in its encodings, which
// need fewer register copies. Under one light group, the plan has sorted out what each
// light asks.
__attribute__((target("avx"))) static int32_t ShadeKeptTermsAvx(const KeptTermsRun& run,
                                                                ShadingSample& sample) {
    if (sample.lightGroupCount != 1) return ShadeKeptTermsLoop<true>(run, sample);
    const LightGroup& group = sample.lightGroups[0];
    int32_t k = 0;
    for (; k < run.count && PlaceRunSample(run, k, sample); ++k)
        run.out[k] = FinishedLitColourOfPlan(run.plan, group, sample, run.toViewers[k], run.settings);
    return k;
}

// One sample from the face's plan where the processor has AVX.
__attribute__((target("avx"))) static FloatColor FinishedLitColourOfPlanAvx(const LanesPlan& plan,
                                                                            const ShadingSample& sample,
                                                                            const Point3& toViewer) {
    const MaterialRenderSettings& settings = RenderSettingsForMaterials();
    if (sample.lightGroupCount != 1)
        return Finished(LitColourInLanes<true>(plan, sample, toViewer, settings), settings);
    return FinishedLitColourOfPlan(plan, sample.lightGroups[0], sample, toViewer, settings);
}
#endif

int32_t MaterialX::ShadeKeptTermsInGroups(ShadingSample& sample, int32_t count, const Point3* points,
                                          const Point3* normals, const Point3* toViewers, const Point3* bottom,
                                          const Point3* top, FloatColor* out) const {
    // The face's plan: nothing the lights do while a sample is shaded changes the kept record
    // or the frame's groups.
    const LanesPlan* plan = KeptPlan(*this, sample);
    if (plan == nullptr) return 0;
    const KeptTermsRun run{*plan, RenderSettingsForMaterials(), count, points, normals, toViewers, bottom, top,
                           out};
#if defined(__SSE2__)
    if (kAvxShading) return ShadeKeptTermsAvx(run, sample);
#endif
    return ShadeKeptTermsOneWide(run, sample);
}

FloatColor MaterialX::ShadeSampleInFull(ShadingSample& sample, const Point3& toViewer, bool fixedTime,
                                        int32_t styleOverride, int32_t channelMask, int32_t channelSet, bool bake) {
    const int32_t st = styleOverride >= 0 ? styleOverride : style;
    const double time = fixedTime ? -10.0 : CurrentSceneTime();
    SceneX* scene = GetScene();
    if (st == kStyleMatte) return FloatColor{0.0f, 0.0f, 0.0f, -1.0f};

    FloatColor second{0.0f, 0.0f, 0.0f, 0.0f};
    if (style == kStyleFresnel && channelSet == 0 && !bake) {
        const Point3 savedObjectNormal = sample.objectNormal;
        const Point3 savedNormal = sample.normal;
        Point3 savedCorners[4];
        std::copy(std::begin(sample.cornerNormals), std::end(sample.cornerNormals), savedCorners);
        second = ShadeSample(sample, fixedTime, styleOverride, channelMask, 1, nullptr, false);
        sample.objectNormal = savedObjectNormal;
        sample.normal = savedNormal;
        std::copy(std::begin(savedCorners), std::end(savedCorners), sample.cornerNormals);
    }
    const int32_t mask = channelMask == 0 ? 31 : channelMask;
    const bool firstSet = !(st == kStyleFresnel && channelSet == 1);
    const bool lit = IsLit(st) && sample.fragment >= 0;

    // The values the channels give the sample before lighting.
    Rgba colour;
    bool hasColour = false;
    Rgba specular;
    bool hasSpecular = false;
    Rgba reflection;
    double opacity = 1.0;  // T
    Transmission through;
    FloatColor c;
    MaterialChannelColor& colourChannel = *ColorChannel(firstSet);
    MaterialChannelSpecular& specularChannel = *SpecularChannel(firstSet);
    MaterialChannelBump& bumpChannel = *BumpChannel(firstSet);
    MaterialChannelTransparency& transparencyChannel = *TransparencyChannel(firstSet);
    MaterialChannelReflectivity& reflectivityChannel = *ReflectivityChannel(firstSet);

    if (bake && st == kStyleAbsolute) {
        const double u = sample.footprint[0].x, w = sample.footprint[0].y;
        const bool glDraft = UsesGLShaders(false);
        auto bakeSet = [&](bool first, int32_t colourBit, int32_t specBit, int32_t bumpBit,
                           int32_t reflBit) -> bool {
            if ((mask & colourBit) != 0) {
                colour = Rgba::From(ColorChannel(first)->EvaluateAt(c, false, u, w, time));
                hasColour = true;
                opacity = TransparencyChannel(first)->EvaluateAt(c, true, u, w, time).alpha;
                if (!glDraft)
                    TakeTransparency(through, *TransparencyChannel(first));
                else
                    through.amount = 0.0;
            }
            if ((mask & specBit) != 0) {
                colour = Rgba::From(SpecularChannel(first)->EvaluateAt(c, false, u, w, time));
                hasColour = true;
            }
            if ((mask & bumpBit) != 0) {
                colour = Rgba::From(BumpChannel(first)->EvaluateAt(c, true, u, w, time));
                hasColour = true;
            }
            if ((mask & reflBit) != 0) {
                Rgba r = Rgba::From(ReflectivityChannel(first)->EvaluateAt(c, false, u, w, time));
                const double weight = through.amount;
                if (!glDraft && weight > 0.0) {
                    const double l = MaterialLuminance(r.ToColor());
                    const Rgba grey{std::min(l, r.r), std::min(l, r.g), std::min(l, r.b), l};
                    r = Rgba{r.r * (1.0 - weight) + grey.r * weight, r.g * (1.0 - weight) + grey.g * weight,
                             r.b * (1.0 - weight) + grey.b * weight, r.a * (1.0 - weight) + grey.a * weight};
                }
                reflection = r;
                return true;
            }
            return false;
        };
        if (bakeSet(true, kMaskColor, kMaskSpecular, kMaskBump, kMaskReflectivity))
            return reflection.ToColor();
        if ((mask & kMaskReflectivity) == 0 &&
            bakeSet(false, kMaskColor1, kMaskSpecular1, kMaskBump1, kMaskReflectivity1))
            return reflection.ToColor();
    } else {
        switch (st) {
            case kStyleShadowCatcher:
                hasColour = true;
                through.amount = 1.0;
                break;
            case kStyleAbsolute:
                if ((mask & kMaskBump) != 0) bumpChannel.Evaluate(c, scene, sample, time, lit);
                if ((mask & kMaskColor) != 0) {
                    colour = Rgba::From(colourChannel.Evaluate(c, scene, sample, time, lit));
                    hasColour = true;
                    opacity = transparencyChannel.Evaluate(c, scene, sample, time, lit).alpha;
                    TakeTransparency(through, transparencyChannel);
                }
                if (mask == 31) {
                    reflection = Rgba::From(reflectivityChannel.Evaluate(c, scene, sample, time, lit));
                    specular = Rgba{1.0, 1.0, 1.0, 1.0};
                }
                break;
            default: {
                const bool hiddenFill = st == kStyleHiddenLine && sample.fragment < 0;
                // A face whose channels give the same at every sample evaluates them once.
                FaceChannelValues* kept =
                    styleOverride == -1 && mask == 31 && channelSet == 0 && !hiddenFill ? sample.faceChannels : nullptr;
                if (kept != nullptr && kept->material == this && kept->lit == lit)
                    return ShadeChannels(sample, kept->values, toViewer, st, mask, styleOverride, channelSet, fixedTime,
                                         second, kept);
                if ((mask & kMaskBump) != 0) bumpChannel.Evaluate(c, scene, sample, time, lit);
                if ((mask & kMaskColor) != 0) {
                    colour = Rgba::From(hiddenFill ? hiddenFillColor
                                                     : colourChannel.Evaluate(c, scene, sample, time, lit));
                    hasColour = true;
                }
                if ((mask & kMaskSpecular) != 0) {
                    specular = Rgba::From(specularChannel.Evaluate(c, scene, sample, time, lit));
                    hasSpecular = true;
                    if (st != kStyleStandard || !specularChannel.HasActiveBlocks())
                        specular.a = float(specular.a * colour.a);
                }
                if ((mask & kMaskColor) != 0) {
                    if (hiddenFill) {
                        opacity = hiddenFillColor.alpha;
                        through.amount = 0.0;
                    } else {
                        opacity = transparencyChannel.Evaluate(c, scene, sample, time, lit).alpha;
                        TakeTransparency(through, transparencyChannel);
                    }
                }
                if ((mask & kMaskReflectivity) != 0)
                    reflection = Rgba::From(reflectivityChannel.Evaluate(c, scene, sample, time, lit));
                if (kept != nullptr && ChannelsSameAtEverySample(*this, firstSet, lit)) {
                    *kept = FaceChannelValues{};
                    kept->material = this;
                    kept->lit = lit;
                    kept->values = ChannelValues(hasColour, colour, hasSpecular, specular, reflection, opacity, through);
                    return ShadeChannels(sample, kept->values, toViewer, st, mask, styleOverride, channelSet, fixedTime,
                                         second, kept);
                }
                break;
            }
        }
    }

    return ShadeChannels(sample, ChannelValues(hasColour, colour, hasSpecular, specular, reflection, opacity, through),
                         toViewer, st, mask, styleOverride, channelSet, fixedTime, second, nullptr);
}

FloatColor MaterialX::ShadeChannels(ShadingSample& sample, const SurfaceChannels& channels, const Point3& toViewer,
                                     int32_t st, int32_t mask, int32_t styleOverride, int32_t channelSet,
                                     bool fixedTime, const FloatColor& secondSet, FaceChannelValues* keep) {
    SceneX* scene = GetScene();
    const bool firstSet = !(st == kStyleFresnel && channelSet == 1);
    const bool lit = IsLit(st) && sample.fragment >= 0;
    const bool hasColour = channels.hasColour;
    const bool hasSpecular = channels.hasSpecular;
    Rgba colour = LoadRgba(channels.colour);
    Rgba specular = LoadRgba(channels.specular);
    Rgba reflection = LoadRgba(channels.reflection);
    const double opacity = channels.opacity;
    const Transmission through = channels.through;

    // Object fade, then opacity.
    const double k = sample.opacity;
    if (k < 1.0) {
        colour = colour.Scaled(k);
        specular = specular.Scaled(k);
        reflection = reflection.Scaled(k);
    }
    const double coverAlpha = opacity * colour.a;
    const double x = opacity * (1.0 - through.amount);
    double alpha = x;
    if (hasColour) {
        // The colour holds float values, which a factor of exactly 1 leaves as they are.
        if (x != 1.0) colour = colour.Scaled(x);
        alpha = colour.a;
    }

    bool castRay = false;
    if (st == kStyleShadowCatcher) {
        castRay = sample.secondary;
    } else {
        castRay = (mask & kMaskColor) != 0 &&
                  (sample.secondary || through.refraction != 1.0 || (through.numRays > 1 && through.spread > 0.0)) &&
                  (k < 1.0 || alpha < 1.0) && styleOverride == -1;
    }
    // The direction of the view, for the rays and the fresnel blend only.
    const bool blendsSets = st == kStyleFresnel && channelSet == 0;
    Point3 view = sample.point - sample.eye;
    if (castRay || blendsSets) {
        Point3 unit;
        double length = 0.0;
        NormalizePoint3Inline(unit, view, &length);
        if (length != 0.0) view = unit;
    }
    const Point3 unbentView = view;
    if (castRay && st != kStyleShadowCatcher && (mask & kMaskBump) != 0)
        BumpChannel(firstSet)->PerturbNormal(scene, sample, fixedTime ? -10.0 : CurrentSceneTime(), view);

    Rgba transmitted;
    if (castRay) {
        const double refractWeight = 1.0 - alpha;
        FloatColor one;
        // The ray table holds a square number of directions; the loop covers exactly it.
        if (through.numRays > 1 && through.spread > 0.0 && through.rays != nullptr && through.rays->Count() > 0) {
            Matrix4 turn;
            if (through.refraction == 1.0) Point3{0.0, 1.0, 0.0}.RotationTo(unbentView, turn);
            const int32_t rays = through.rays->Count();
            for (int32_t i = 0; i < rays; ++i) {
                Point3 d = through.rays->Direction(i);
                if (through.refraction == 1.0) TransformPoint3(d, turn, through.rays->Direction(i));
                MaterialChannel::CastSecondaryRays(one, scene, sample, 0.0, refractWeight, through.refraction, 0.0, 0.0,
                                                   &d, &view);
                transmitted.r += one.red;
                transmitted.g += one.green;
                transmitted.b += one.blue;
                transmitted.a += one.alpha;
            }
            transmitted = transmitted.Scaled(1.0 / rays);
        } else {
            MaterialChannel::CastSecondaryRays(one, scene, sample, 0.0, refractWeight, through.refraction, 0.0, 0.0,
                                               nullptr, &view);
            transmitted = Rgba::From(one);
        }
    }

    bool clear = false;
    if (st != kStyleFresnel && st != kStyleShadowCatcher) {
        const bool nothing = !hasColour || (alpha <= 0.0 && reflection.a <= 0.0 && transmitted.a <= 0.0);
        clear = nothing && ((!lit && (mask & kMaskReflectivity) == 0) || (specular.a == 0.0 && reflection.a == 0.0));
    }

    LitChannelTerms terms;
    terms.scaled = ChannelValues(hasColour, colour, hasSpecular, specular, reflection, opacity, through);
    terms.alpha = alpha;
    terms.coverAlpha = coverAlpha;
    terms.fade = k;
    if (hasSpecular) {
        const MaterialChannelSpecular& specularChannel = *SpecularChannel(firstSet);
        terms.brightness = specularChannel.brightness;
        terms.sharpness = specularChannel.sharpness;
    }
    // A record of channel values keeps these too, for later samples that cast no ray.
    if (keep != nullptr && !castRay && !blendsSets && !sample.secondary) {
        keep->terms = terms;
        keep->planReady = false;
        keep->clear = clear;
        keep->termsReady = true;
    }
    if (clear) return kClear;
    Rgba out = LitColour(*this, sample, terms, st, lit, toViewer);

    if (blendsSets) {
        const Rgba second = Rgba::From(secondSet);
        double cosine = Dot(unbentView, sample.normal);
        cosine = std::clamp(cosine, -1.0, 1.0);
        double angle = std::acos(cosine) * 57.2957786667;
        if (angle > 90.0) angle = 180.0 - angle;
        double f = angle / 90.0;
        if (fresnelScale != 1.0) f = std::clamp((f - fresnelStart) * fresnelScale, 0.0, 1.0);
        if (fresnelBlend > 0.0) f = std::pow(f, fresnelBlend * 10.0);
        out = Rgba{out.r * (1.0 - f) + second.r * f, out.g * (1.0 - f) + second.g * f,
                   out.b * (1.0 - f) + second.b * f, out.a * (1.0 - f) + second.a * f};
    }
    if (transmitted.a > 0.0) {
        if (out.a <= 0.0) {
            out = transmitted;
        } else {
            const double m = 1.0 - out.a;
            out = Rgba{transmitted.r * m + out.r, transmitted.g * m + out.g, transmitted.b * m + out.b,
                       transmitted.a * m + out.a};
        }
    }
    return Finished(out);
}


// ---- Ray hits ----------------------------------------------------------------------------

SurfaceHit SurfaceHit::FromRay(const Ray& ray) {
    SurfaceHit hit;
    hit.depth = ray.depth;
    hit.secondary = ray.flagA != 0;
    hit.noShadows = ray.flagC != 0;
    hit.origin = ray.origin;
    hit.direction = ray.direction;
    hit.distance = ray.hitDistance;
    hit.object = ray.hitObject;
    hit.element = ray.hitFace;
    hit.point = ray.hitPoint;
    Point3 normal;
    double length = 0.0;
    NormalizePoint3(normal, ray.hitNormal, &length);
    hit.normal = length != 0.0 ? normal : ray.hitNormal;
    hit.uvw = ray.hitTexCoord;
    hit.tangentU = ray.hitGradientU;
    hit.tangentV = ray.hitGradientV;
    for (int32_t i = 0; i < ray.exclude.Count(); ++i) hit.skipObjects.Append(ray.exclude[i]);
    return hit;
}

FloatColor SurfaceHit::Shade(SurfaceHit& hit) {
    if (hit.object == nullptr) return kClear;
    Object& object = *hit.object;
    const MaterialStack* stack = object.MaterialStackForElement(hit.element, true, true);
    const MaterialStackItem* item = stack != nullptr ? stack->FirstItem() : nullptr;
    if (item == nullptr) return kClear;

    ShadingSample sample;
    sample.depth = hit.depth;
    sample.secondary = hit.secondary;
    sample.noShadows = hit.noShadows;
    sample.element = hit.element;
    sample.face = hit.element;
    sample.eye = hit.origin;
    sample.footprint[0] = sample.footprint[1] = hit.uvw;
    sample.surfaceFootprint[0] = sample.surfaceFootprint[1] = hit.uvw;
    sample.point = hit.point;
    sample.normal = Dot(hit.normal, hit.direction) > 0.0 ? -hit.normal : hit.normal;
    sample.tangentU = hit.tangentU;
    sample.tangentV = hit.tangentV;
    for (int32_t i = 0; i < 4; ++i) {
        sample.cornerPoints[i] = hit.point;
        sample.cornerNormals[i] = sample.normal;
    }
    if (IsProjectedMapping(item->mappingStyle)) {
        Matrix4 toObject;
        toObject.AssignInverse(object.GetWorldMatrix());
        TransformPoint3(sample.objectPoint, toObject, hit.point);
        Matrix4 normalMatrix = toObject;
        normalMatrix.m[3][0] = normalMatrix.m[3][1] = normalMatrix.m[3][2] = 0.0;
        TransformPoint3(sample.objectNormal, normalMatrix, hit.normal);
    }
    sample.opacity = object.Opacity();
    if (sample.opacity < 1.0) {
        SceneMember* skip = &object;
        if (object.HasStateFlags(Object::kStateIsFragment)) {
            if (DAGNode* parent = object.GetParent(); parent != nullptr) skip = parent;
        }
        hit.skipObjects.Append(skip);
    }
    for (int32_t i = 0; i < hit.skipObjects.Count(); ++i) sample.skipObjects.Append(hit.skipObjects[i]);
    return item->Evaluate(sample, false, -1, 0, nullptr, false);
}

static void ShadeShadowBlocker(Ray& ray, FloatColor& out) {
    SurfaceHit hit = SurfaceHit::FromRay(ray);
    out = SurfaceHit::Shade(hit);
}

void InstallShadowHitShading() { ShadowSettings().shadeHit = &ShadeShadowBlocker; }
