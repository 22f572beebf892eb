/*
 * Composites a channel's texture layers into one colour per shading sample, casts the reflection
 * and refraction rays of a sample, and reads and writes the channel as scene text. The block list
 * is the shared state: editing, copying, comparing, media upkeep and evaluation all walk it, top
 * layer first. Evaluation enters through EvaluateSample or EvaluateAt, both of which end in
 * EvaluateBlocks, where the layers are gathered from the top, blended from the bottom and finished
 * as grey or premultiplied colour. Reading runs the other way: a begin command appends a block and
 * makes it the stream's current object until it is ended. Ray casting uses no channel state, only
 * its arguments and a throttled abort check.
 */
#include "materials/MaterialChannel.h"

#include "materials/ShaderColor.h"
#include "materials/ShaderGrid.h"
#include "materials/ShaderImage.h"
#include "materials/ShaderLayerMap.h"
#include "materials/ShaderNoisePerlin.h"
#include "materials/ShadingSample.h"

#include "mesh/Ray.h"
#include "scene/Progress.h"
#include "scene/SceneX.h"
#include "foundation/CommandIO.h"
#include "foundation/Matrix4.h"

#include "platform/UIServices.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

// The weights add up to 1, so a grey colour keeps its value: 0.5 in all three components gives
// 0.5. Alpha is ignored, so callers that want coverage counted must premultiply first.
float MaterialLuminance(const FloatColor& color) {
    return 0.32f * color.green + 0.37333333f * color.red + 0.30666667f * color.blue;
}

MaterialChannel::MaterialChannel() { defaultBlock.SetRgbShader(std::make_unique<ShaderImage>()); }

MaterialChannel::~MaterialChannel() = default;

void MaterialChannel::SetSettingsColor(const FloatColor& color, double grey) {
    (void)grey;  // the constant-colour shader derives its grey value from the colour
    settingsBlock.SetRgbShader(std::make_unique<ShaderColor>(color));
}

// ---- Block list --------------------------------------------------------------------------

ShaderBlock* MaterialChannel::AddBlock(const ShaderBlock* block) {
    auto copy = std::make_unique<ShaderBlock>();
    if (block != nullptr) copy->AssignFrom(*block);
    blocks.push_back(std::move(copy));
    // Each block has its own heap allocation, so the returned pointer survives later growth of the
    // list. It dies when the list is cleared, as by AssignBlocks or ResetToDefaults.
    return blocks.back().get();
}

void MaterialChannel::AssignBlocks(const MaterialChannel& other) {
    // Without this test, assigning a channel to itself would clear the very blocks it is about to
    // copy.
    if (&other == this) return;
    blocks.clear();
    for (const auto& block : other.blocks) AddBlock(block.get());
}

ShaderBlock* MaterialChannel::GetBlock(int32_t index) const {
    return index >= 0 && index < BlockCount() ? blocks[size_t(index)].get() : nullptr;
}

// An RGB shader already in place is kept whatever its kind, so a caller must not assume the
// returned block holds a ShaderKind.
template <class ShaderKind>
static ShaderBlock* LastBlockWith(std::vector<std::unique_ptr<ShaderBlock>>& blocks) {
    if (blocks.empty()) return nullptr;
    ShaderBlock* last = blocks.back().get();
    if (last->GetRgbShader() == nullptr) last->SetRgbShader(std::make_unique<ShaderKind>());
    return last;
}

ShaderBlock* MaterialChannel::LastImageBlock() { return LastBlockWith<ShaderImage>(blocks); }
ShaderBlock* MaterialChannel::LastLayerMapBlock() { return LastBlockWith<ShaderLayerMap>(blocks); }
ShaderBlock* MaterialChannel::LastGridBlock() { return LastBlockWith<ShaderGrid>(blocks); }
ShaderBlock* MaterialChannel::LastNoiseBlock() { return LastBlockWith<ShaderNoisePerlin>(blocks); }

// Appending first guarantees a non-empty list, so the result is never null, unlike that of
// LastImageBlock.
ShaderBlock* MaterialChannel::ImageBlock(bool appendNew) {
    if (blocks.empty() || appendNew) AddBlock(nullptr);
    return LastImageBlock();
}

ShaderBlock* MaterialChannel::LayerMapBlock() {
    if (blocks.empty()) AddBlock(nullptr);
    return LastLayerMapBlock();
}

ShaderBlock* MaterialChannel::GridBlock() {
    if (blocks.empty()) AddBlock(nullptr);
    return LastGridBlock();
}

ShaderBlock* MaterialChannel::NoiseBlock() {
    if (blocks.empty()) AddBlock(nullptr);
    return LastNoiseBlock();
}

// ---- Copying and comparing ---------------------------------------------------------------

void MaterialChannel::CopyBase(const MaterialChannel& other) {
    active = other.active;
    componentCount = other.componentCount;
    // The settings and default blocks are not copied; only the layer list is.
    AssignBlocks(other);
}

// Blocks are compared position by position, so the same layers in another order count as
// different.
bool MaterialChannel::EqualsBase(const MaterialChannel& other) const {
    if (active != other.active || blocks.size() != other.blocks.size()) return false;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (!blocks[i]->EqualsSettings(*other.blocks[i])) return false;
    }
    return true;
}

bool MaterialChannel::EqualsSettings(const MaterialChannel& other) const {
    if (blocks.size() != other.blocks.size()) return false;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (!blocks[i]->EqualsTexture(*other.blocks[i])) return false;
    }
    return true;
}

void MaterialChannel::RelinkAfterImport(SceneX* target, SceneX* source, int32_t mode) {
    for (const auto& block : blocks) {
        block->RelinkAfterImport(target, source, mode);
        // The flag follows the kind of channel, not the imported data, so it is set again for each
        // block after relinking.
        block->useLumForAlpha = UsesLumForAlpha();
    }
}

// Pointers obtained earlier from AddBlock or GetBlock are invalid after this call.
void MaterialChannel::ResetToDefaults() {
    blocks.clear();
    active = true;
}

// A channel without blocks has no effect by this test; kinds whose own values matter override it.
bool MaterialChannel::HasNoEffect() const {
    for (const auto& block : blocks) {
        if (!block->IsEmpty()) return false;
    }
    return true;
}

// ---- Evaluation --------------------------------------------------------------------------

namespace {
/// One collected layer of `EvaluateBlocks`.
struct Layer {
    FloatColor color;
    int32_t style;
    double amount;
};
}  // namespace

// The composite of a channel's layers as the channel gives it: a grey channel's value is
// the luminance of the premultiplied colour, in alpha; a colour channel's colour is
// premultiplied by its alpha, which is at most 1 (unless its luminance is its alpha).
[[gnu::always_inline]] static inline FloatColor FinishedColour(FloatColor result, bool grey, bool lumForAlpha) {
    if (grey) {
        // White at alpha 0.5 becomes 0.5 in each component and so a grey value of 0.5. Alpha above
        // 1 is not capped here and scales the value up.
        if (result.alpha != 1.0f) {
            result.red *= result.alpha;
            result.green *= result.alpha;
            result.blue *= result.alpha;
        }
        result.alpha = MaterialLuminance(result);
    } else if (!lumForAlpha) {
        const float a = std::min(result.alpha, 1.0f);
        result.alpha = a;
        // The second limit keeps a premultiplied component from exceeding its alpha. With alpha
        // 0.5, red 0.8 gives 0.4, while red 1.5 would give 0.75 and is held at 0.5.
        result.red = std::min(result.red * a, a);
        result.green = std::min(result.green * a, a);
        result.blue = std::min(result.blue * a, a);
    }
    return result;
}

// Writes the colour with one 16-byte store: the shading reads the channel's colour whole
// right after the call, which the processor can forward only from a single store (a pair of
// halves, as a returned colour comes back in, makes the read wait).
static void StoreWhole(FloatColor& out, const FloatColor& colour) {
#if defined(__SSE2__)
    // This writes 16 bytes starting at red, so FloatColor must keep red, green, blue and alpha
    // adjacent and in that order. The unaligned store puts no alignment demand on out.
    _mm_storeu_ps(&out.red, _mm_setr_ps(colour.red, colour.green, colour.blue, colour.alpha));
#else
    out = colour;
#endif
}

// Finishing the base through the same function as a full composite keeps a channel whose layers
// are all switched off consistent with one that has layers.
FloatColor& MaterialChannel::StoreBaseAlone(FloatColor& out, const FloatColor* base, bool grey, bool lumForAlpha) {
    StoreWhole(out, FinishedColour(base != nullptr ? *base : FloatColor{0.0f, 0.0f, 0.0f, 0.0f}, grey, lumForAlpha));
    return out;
}

// Blocks per channel that are composited without touching the heap; more are rare.
static constexpr size_t kInlineLayers = 10;

// Works in two passes: active blocks are evaluated from the top down into a layer list, which
// allows an early stop, and the list is then blended from the bottom up over the base.
FloatColor& MaterialChannel::EvaluateBlocks(FloatColor& out, bool grey, double u, double v, double uMax,
                                            double vMax, double time, const FloatColor* base, bool lumForAlpha,
                                            bool evaluateAll, bool bake) {
    // A switched-off channel gives transparent black even when a base is supplied.
    if (!active) {
        out = FloatColor{0.0f, 0.0f, 0.0f, 0.0f};
        return out;
    }
    // Without an active block the result is the base alone: the same for every sample.
    if (!HasActiveBlocks()) return StoreBaseAlone(out, base, grey, lumForAlpha);
    Layer inlineLayers[kInlineLayers];
    std::vector<Layer> moreLayers;
    size_t n = 0;
    // Hides the split storage: indices 0 to 9 are in the inline array, and index 10 is the first
    // element of the vector.
    auto at = [&](size_t i) -> Layer& { return i < kInlineLayers ? inlineLayers[i] : moreLayers[i - kInlineLayers]; };
    for (const auto& block : blocks) {
        if (!block->active) continue;
        Layer layer;
        block->evaluateShaderBlock(layer.color, grey, u, v, uMax, vMax, time, lumForAlpha, evaluateAll, bake);
        layer.style = block->blendingStyle;
        layer.amount = block->blendingAmount;
        if (n < kInlineLayers)
            inlineLayers[n] = layer;
        else
            moreLayers.push_back(layer);
        ++n;
        // A style 1 layer whose alpha times amount reaches 1 hides what lies below, so the
        // remaining blocks need no evaluation. Alpha 1 at amount 1 stops here; alpha 1 at amount
        // 0.5 goes on. With evaluateAll set, every active block is evaluated regardless.
        if (!evaluateAll && layer.style == 1 && double(layer.color.alpha) * layer.amount >= 1.0) break;
    }

    FloatColor result = base != nullptr ? *base : FloatColor{0.0f, 0.0f, 0.0f, 0.0f};
    // The common case of one full-strength layer gives the same result as the loop below, without
    // its copy and tests.
    if (n == 1 && at(0).style == 1 && at(0).amount >= 1.0) {
        if (base != nullptr)
            at(0).color.BlendWithMode(1, result, true);
        else
            result = at(0).color;
    } else {
        // The test comes before the decrement, so the unsigned index runs from n - 1 down to 0
        // without wrapping. With three layers it visits 2, 1, 0, the topmost last.
        for (size_t k = n; k-- > 0;) {
            FloatColor c = at(k).color;
            if (at(k).amount < 1.0) c.alpha = float(c.alpha * at(k).amount);
            // The lowest layer has nothing beneath it when there is no base, so it is taken as it
            // is and its blending style plays no part. In the other case the composite accumulates
            // in result, while c is a throwaway copy.
            if (k == n - 1 && base == nullptr)
                result = c;
            else
                c.BlendWithMode(at(k).style, result, true);
        }
    }

    StoreWhole(out, FinishedColour(result, grey, lumForAlpha));
    return out;
}

// The first footprint entry supplies u and v, the second uMax and vMax. The sample's
// surfaceCoordinates flag is passed on as the bake argument.
FloatColor& MaterialChannel::EvaluateSample(FloatColor& out, const ShadingSample& sample, double time,
                                            const FloatColor* base, bool lumForAlpha) {
    return EvaluateBlocks(out, componentCount == 1, sample.footprint[0].x, sample.footprint[0].y,
                          sample.footprint[1].x, sample.footprint[1].y, time, base, lumForAlpha,
                          sample.evaluateAllBlocks, sample.surfaceCoordinates);
}

// Passing the point as both ends of the footprint gives it zero extent. There is no base, and
// layers hidden by an opaque one are skipped.
FloatColor& MaterialChannel::EvaluateAt(FloatColor& out, bool grey, double u, double v, double time) {
    return EvaluateBlocks(out, grey, u, v, u, v, time, nullptr, UsesLumForAlpha(), false, true);
}

// ---- Media upkeep ------------------------------------------------------------------------

void MaterialChannel::NativeResolution(int32_t& width, int32_t& height) const {
    // The arguments are only ever raised, so the caller must initialise them and can pass the same
    // pair through several channels to get the overall maximum.
    if (!active) return;
    for (const auto& block : blocks) {
        int32_t w = 0, h = 0;
        block->NativeResolution(w, h);
        width = std::max(width, w);
        height = std::max(height, h);
    }
}

// The result is the maximum over the blocks, not their sum, and 0 for an empty list. The channel's
// own active flag is not consulted.
double MaterialChannel::MediaTime() const {
    double longest = 0.0;
    for (const auto& block : blocks) longest = std::max(longest, block->MediaTime());
    return longest;
}

// Neither this query nor the two after it tests an active flag here: blocks of a switched-off
// channel are asked as well.
bool MaterialChannel::UsesHostLayer() const {
    for (const auto& block : blocks) {
        if (block->UsesHostLayer()) return true;
    }
    return false;
}

bool MaterialChannel::UsesHostLayerIndex(int32_t layerIndex) const {
    for (const auto& block : blocks) {
        if (block->UsesHostLayerIndex(layerIndex)) return true;
    }
    return false;
}

bool MaterialChannel::UsesBackgroundMedia() const {
    for (const auto& block : blocks) {
        if (block->UsesBackgroundMedia()) return true;
    }
    return false;
}

void MaterialChannel::CollectMedia(PointerArray& list) {
    for (const auto& block : blocks) block->CollectMedia(list);
}

void MaterialChannel::RelinkImages(SceneX* scene) {
    for (const auto& block : blocks) block->RelinkImages(scene);
}

void MaterialChannel::RefreshMedia() {
    for (const auto& block : blocks) block->RefreshMedia();
}

// ---- Secondary rays ----------------------------------------------------------------------

// The abort check runs at most every 10000 checks or 200 ms, not per ray.
static uint32_t abortCheckCounter = 0;
static uint32_t lastAbortCheck = 0;

static bool AbortRequested() {
    const uint32_t now = GetUIServices().TickCount();
    // Either condition is enough, and the counter starts at 0, so the very first call asks. The
    // unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32.
    if (abortCheckCounter % 10000 == 0 || now - lastAbortCheck > 200) {
        lastAbortCheck = now;
        if (ReportProgress(0, 0) != 0) return true;
    }
    ++abortCheckCounter;
    return false;
}

static Point3 Normalized(const Point3& p) {
    Point3 out;
    double length = 0.0;
    NormalizePoint3(out, p, &length);
    // A zero-length vector has no direction and is handed back unchanged.
    return length != 0.0 ? out : p;
}

// Pass 0 handles reflection and pass 1 refraction; each works out a direction, casts one ray and
// adds the shaded hit to the sum. A pass that hits nothing adds nothing, so the result may be
// transparent black.
FloatColor& MaterialChannel::CastSecondaryRays(FloatColor& out, SceneX* scene, ShadingSample& sample,
                                               double reflectWeight, double refractWeight, double refractionIndex,
                                               double falloffStart, double falloffEnd,
                                               const Point3* sampleDirection, const Point3* incoming) {
    out = FloatColor{0.0f, 0.0f, 0.0f, 0.0f};
    if (reflectWeight <= 0.0 && refractWeight <= 0.0) return out;
    if (AbortRequested()) return out;
    FloatColor sum{0.0f, 0.0f, 0.0f, 0.0f};
    for (int pass = 0; pass < 2; ++pass) {
        const bool reflection = pass == 0;
        // Written as a negated comparison so that a NaN weight, which gets past the earlier test,
        // also skips its pass.
        if (reflection ? !(reflectWeight > 0.0) : !(refractWeight > 0.0)) continue;
        // The direction runs from the eye towards the surface. A supplied incoming direction is
        // used without normalising, so it must have unit length for c to be a cosine.
        const Point3 d = incoming != nullptr ? *incoming : Normalized(sample.point - sample.eye);
        Point3 n = sample.normal;
        // Positive when the ray meets the side the normal points to, negative when it comes from
        // behind.
        double c = -Dot(n, d);
        Point3 direction;
        if (reflection) {
            // Mirrors the direction about the normal: going straight down onto an upward normal, c
            // is 1 and the result points straight up. From behind, the ray continues undeflected.
            direction = c >= 0.0 ? Normalized(d + (2.0 * c) * n) : d;
        } else {
            double eta = refractionIndex <= 0.0 ? 1.0 : refractionIndex;
            if (eta == 1.0) {
                direction = sampleDirection != nullptr ? *sampleDirection : d;
            } else {
                double ratio = 1.0 / eta;
                // The ray is leaving the material, so the index ratio is inverted and the normal
                // turned to face the ray. With an index of 1.5 the ratio is 0.667 on entry and 1.5
                // on exit.
                if (c < 0.0) {
                    ratio = eta;
                    n = -n;
                    c = -c;
                }
                // No total internal reflection: the magnitude of k is used.
                const double k = 1.0 - ratio * ratio * (1.0 - c * c);
                direction = Normalized(ratio * d + (ratio * c - std::sqrt(std::fabs(k))) * n);
                if (sampleDirection != nullptr) {
                    Matrix4 turn;
                    // The sample direction is given relative to the +y axis, so the rotation that
                    // takes +y to the refracted direction carries it into place. It must be built
                    // before direction is overwritten.
                    Point3{0.0, 1.0, 0.0}.RotationTo(direction, turn);
                    TransformPoint3(direction, turn, *sampleDirection);
                }
            }
        }
        if (scene == nullptr) continue;
        Ray ray;
        ray.depth = sample.depth + 1;
        // A reflected ray always sets this flag, while a refracted ray inherits the sample's
        // state.
        ray.flagA = reflection ? 1 : (sample.secondary ? 1 : 0);
        ray.distanceOnly = 0;
        ray.flagC = sample.noShadows ? 1 : 0;
        // Starting 0.1 units along the ray keeps it from hitting the surface it leaves. The offset
        // is absolute and does not scale with the scene.
        ray.origin = sample.point + 0.1 * direction;
        ray.direction = direction;
        ray.ClearHit();
        if (!reflection) {
            // Only refracted rays skip the sample's listed objects; a reflection can still hit
            // them.
            for (int32_t i = 0; i < sample.skipObjects.Count(); ++i) ray.exclude.Append(sample.skipObjects[i]);
        }
        if (!ray.CastThroughScene(*scene, falloffEnd > 0.0 ? falloffEnd : 0.0) || ray.hitObject == nullptr) continue;
        SurfaceHit hit = SurfaceHit::FromRay(ray);
        FloatColor h = SurfaceHit::Shade(hit);
        // The negated form drops NaN as well as negative alpha, either of which would spoil the
        // sum.
        if (!(h.alpha >= 0.0f)) continue;
        // Fades linearly from full strength at the start to zero at the end: with 100 and 300, a
        // hit at 150 keeps 0.75. Equal limits are excluded because they would divide by zero.
        if (falloffEnd > 0.0 && falloffEnd != falloffStart && ray.hitDistance > falloffStart) {
            const double w = 1.0 - (ray.hitDistance - falloffStart) / (falloffEnd - falloffStart);
            h.red = float(h.red * w);
            h.green = float(h.green * w);
            h.blue = float(h.blue * w);
            h.alpha = float(h.alpha * w);
        }
        // Contributions are added without weighting or clamping, so two opaque hits give an alpha
        // of 2. Applying the weights is left to the caller.
        sum.red += h.red;
        sum.green += h.green;
        sum.blue += h.blue;
        sum.alpha += h.alpha;
    }
    out = sum;
    return out;
}

// ---- Scene text --------------------------------------------------------------------------

int MaterialChannel::WriteBody(CommandIO& stream) {
    stream.PrintLine("active %d\n", active ? 1 : 0);
    int result = kCommandOk;
    for (const auto& block : blocks) {
        // A failed block does not stop the loop: the remaining blocks are still written and the
        // failure is reported at the end. List order is kept, and since reading appends, the
        // layers come back in the same order.
        if (block->WriteBlock(stream) != kCommandOk) result = kCommandFailed;
    }
    return result;
}

// A channel read from a file holds at most this many layers: more than any editor makes,
// and a bound on what a damaged file can make the reader allocate.
static constexpr int32_t kMaxBlocks = 256;

// Accepts only a nested ShaderBlock. The new block becomes the stream's current object, so the
// commands that follow apply to it rather than to the channel.
int MaterialChannel::BeginCommand(CommandIO& stream, CommandEnabler& object) {
    char token[CommandIO::kTokenSize];
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    if (std::strcmp(token, "ShaderBlock") != 0) return kCommandFailed;
    auto& channel = static_cast<MaterialChannel&>(object);
    // Tested before appending, so the 256th block is accepted and the next one refused.
    if (channel.BlockCount() >= kMaxBlocks) return kCommandFailed;
    stream.PushObject(channel.AddBlock(nullptr));
    return kCommandOk;
}

int MaterialChannel::EndCommand(CommandIO& stream, CommandEnabler& object) {
    char token[CommandIO::kTokenSize];
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    // ClassName is virtual, so a colour channel must be closed with its own name,
    // MaterialChannelColor. On a mismatch the object stays on the stack and the command fails.
    if (std::strcmp(token, object.ClassName()) != 0) return kCommandFailed;
    stream.PopObject();
    return kCommandOk;
}

void MaterialChannel::RegisterBaseCommands() {
    RegisterCommand("active", [](CommandIO& stream, CommandEnabler& object) {
        int value = 0;
        // A value that cannot be read leaves the flag as it was.
        if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
        static_cast<MaterialChannel&>(object).active = value != 0;
        return kCommandOk;
    });
    RegisterCommand("begin", &BeginCommand);
    RegisterCommand("end", &EndCommand);
}
