/*
 * Converts, mixes and blends colours held as four floats. Bytes come in through one scale factor
 * and leave through UnitToByte, which gives back the same value for each of the 256 bytes. In the
 * kernels whose destination has an alpha, straight colours are weighted by their alphas, blended
 * and divided by the resulting alpha; premultiplied input gets weights of 1 and skips that
 * division. BlendWithMode leads a mode number to its kernel, and the composed modes run several
 * kernels in turn on one destination. The destination is overwritten in place, so its old alpha
 * must be read before the new one is stored.
 */
#include "foundation/FloatColor.h"

#include "foundation/BlendModes.h"

#include "foundation/internal/ByteRounding.h"

#include <algorithm>
#include <cmath>

// Slightly above 1/255 in single precision: 255 converts to about 1.0000002. Images and
// colours stored by earlier versions were made with this factor, so it is kept.
static constexpr float kByteToUnit = 0.00392157f;

// Component to byte: × 256 in single precision, truncated, clamped to 0..255. The clamp
// happens before the conversion so that huge values and NaN cannot overflow the integer.
static uint8_t UnitToByte(float value) {
    // A component of 0.5 gives 128, and 1.0 gives 256, which the upper clamp turns into 255. Byte
    // 100 comes back from its float as about 100.39 and truncates to 100 again.
    const float scaled = value * 256.0f;
    // The test is negated because comparisons with NaN are false: NaN gives 0 here, where a plain
    // scaled <= 0 would let it reach the cast.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<uint8_t>(static_cast<int>(scaled));
}

void FloatColor::FromBytes(const uint8_t* rgba) {
    red = rgba[0] * kByteToUnit;
    green = rgba[1] * kByteToUnit;
    blue = rgba[2] * kByteToUnit;
    alpha = rgba[3] * kByteToUnit;
}

void FloatColor::FromArgbBytes(const uint8_t* argb) {
    alpha = argb[0] * kByteToUnit;
    red = argb[1] * kByteToUnit;
    green = argb[2] * kByteToUnit;
    blue = argb[3] * kByteToUnit;
}

void FloatColor::FromRgbBytes(const uint8_t* rgb) {
    red = rgb[0] * kByteToUnit;
    green = rgb[1] * kByteToUnit;
    blue = rgb[2] * kByteToUnit;
    alpha = 1.0f;
}

void FloatColor::ToBytes(uint8_t* outRgba) const {
    outRgba[0] = UnitToByte(red);
    outRgba[1] = UnitToByte(green);
    outRgba[2] = UnitToByte(blue);
    outRgba[3] = UnitToByte(alpha);
}

void FloatColor::ToArgbBytes(uint8_t* outArgb) const {
    outArgb[0] = UnitToByte(alpha);
    outArgb[1] = UnitToByte(red);
    outArgb[2] = UnitToByte(green);
    outArgb[3] = UnitToByte(blue);
}

void ColorToRgbBytes(const float* rgb, uint8_t* outRgb) {
    for (int c = 0; c < 3; ++c)
        outRgb[c] = UnitToByte(rgb[c]);
}

void FloatColor::Premultiply() {
    // This also catches the alpha made from byte 255, which lies just above 1 and would brighten
    // the colour slightly. At alpha 0 the colour becomes 0, and Unpremultiply cannot bring it
    // back.
    if (alpha >= 1.0f)
        return;
    red *= alpha;
    green *= alpha;
    blue *= alpha;
}

void FloatColor::Unpremultiply() {
    if (!(alpha > 0.0f && alpha < 1.0f))
        return;
    // The division runs in single precision and is widened afterwards; a double constant here
    // would change the last bits of results.
    const double reciprocal = 1.0f / alpha;
    red = static_cast<float>(red * reciprocal);
    green = static_cast<float>(green * reciprocal);
    blue = static_cast<float>(blue * reciprocal);
}

void FloatColor::AccumulateBehind(const FloatColor& other) {
    // k is the share this colour still lets through. With alpha 0.5 in front of a premultiplied
    // red 0.5 at alpha 0.5, red grows by 0.25 and alpha reaches 0.75.
    const double k = 1.0 - alpha;
    if (k <= 0.0)
        return;
    red = static_cast<float>(red + k * other.red);
    green = static_cast<float>(green + k * other.green);
    blue = static_cast<float>(blue + k * other.blue);
    alpha = static_cast<float>(alpha + k * other.alpha);
}

void FloatColor::AccumulateBehindStraight(const FloatColor& other) {
    const double k = 1.0 - alpha;
    if (k <= 0.0)
        return;
    const double a = alpha;
    const double newAlpha = k * other.alpha + a;
    double rgb[3] = {other.alpha * other.red * k + red * a, other.alpha * other.green * k + green * a,
                     other.alpha * other.blue * k + blue * a};
    // When both alphas are 0 the sums are 0 too, and skipping the division leaves a colour of 0
    // instead of NaN.
    if (newAlpha > 0.0 && newAlpha < 1.0) {
        for (double& c : rgb)
            c /= newAlpha;
    }
    red = static_cast<float>(rgb[0]);
    green = static_cast<float>(rgb[1]);
    blue = static_cast<float>(rgb[2]);
    alpha = static_cast<float>(newAlpha);
}

void FloatColor::Lerp(FloatColor& result, const FloatColor& other, double t) const {
    const double s = 1.0 - t;
    result.red = static_cast<float>(red * s + other.red * t);
    result.green = static_cast<float>(green * s + other.green * t);
    result.blue = static_cast<float>(blue * s + other.blue * t);
    result.alpha = static_cast<float>(alpha * s + other.alpha * t);
}

// Red 1 at alpha 0.5 equals red 0.5 at alpha 1 here. Alpha is not compared by itself, so black at
// two different alphas stays below any positive threshold; with threshold 0 even equal colours
// count as different.
bool FloatColor::DiffersPremultiplied(const FloatColor& other, double threshold) const {
    const float mine[3] = {red, green, blue};
    const float theirs[3] = {other.red, other.green, other.blue};
    for (int c = 0; c < 3; ++c) {
        if (std::fabs(static_cast<double>(alpha) * mine[c] - static_cast<double>(other.alpha) * theirs[c]) >=
            threshold)
            return true;
    }
    return false;
}

// --- Float blend kernels -----------------------------------------------------------
//
// S is the source, D the destination, a0 D's alpha before the call; with straight colours
// sa = S alpha and da = a0, with premultiplied ones both are 1. Sums and products are
// formed in double precision and stored as floats (BlendOver alone works in floats).

static float* Channels(FloatColor& color) {
    // Lets the kernels index red, green and blue as 0 to 2, which relies on those fields staying
    // adjacent and in this order in FloatColor.
    return &color.red;
}

static const float* Channels(const FloatColor& color) {
    return &color.red;
}

void BlendOver(const FloatColor& source, FloatColor& destination, bool premultiply, bool unpremultiply) {
    const float k = 1.0f - source.alpha;
    if (k >= 1.0f)
        return;
    float* d = Channels(destination);
    const float* s = Channels(source);
    if (premultiply) {
        for (int c = 0; c < 3; ++c)
            d[c] = destination.alpha * d[c] * k + s[c] * source.alpha;
        destination.alpha = destination.alpha * k + source.alpha;
    } else {
        for (int c = 0; c < 3; ++c)
            d[c] = k * d[c] + s[c];
        destination.alpha = k * destination.alpha + source.alpha;
    }
    if (unpremultiply)
        destination.Unpremultiply();
}

static void UnpremultiplyIfStraight(FloatColor& color, bool straight) {
    if (straight)
        color.Unpremultiply();
}

void BlendScreen(const FloatColor& source, FloatColor& destination, bool straight) {
    // A clear destination needs no special case with straight colours: da is 0, the product leaves
    // s × sa, and dividing by the new alpha restores the source. Opaque 0.5 on opaque 0.5 gives 1
    // - 0.5 × 0.5 = 0.75.
    const double a0 = destination.alpha;
    const double sa = straight ? source.alpha : 1.0;
    const double da = straight ? a0 : 1.0;
    float* d = Channels(destination);
    const float* s = Channels(source);
    for (int c = 0; c < 3; ++c)
        d[c] = static_cast<float>(1.0 - (1.0 - d[c] * da) * (1.0 - s[c] * sa));
    destination.alpha = static_cast<float>(a0 * (1.0 - source.alpha) + source.alpha);
    UnpremultiplyIfStraight(destination, straight);
}

void FloatColor::BlendMultiply(FloatColor& destination, bool straight) const {
    const double a0 = destination.alpha;
    if (a0 == 0.0) {
        destination = *this;
        return;
    }
    // Two passes follow: the first multiplies where the source covers, the second weights that by
    // the old alpha and adds plain source where the destination was clear. Straight, an opaque 0.5
    // on 0.5 at alpha 0.5 gives 0.25, then 0.25 × 0.5 + 0.5 × 0.5 = 0.375. Alpha changes between
    // the passes, hence the saved a0.
    const double sa = straight ? alpha : 1.0;
    const double da = straight ? a0 : 1.0;
    float* d = Channels(destination);
    const float* s = Channels(*this);
    for (int c = 0; c < 3; ++c)
        d[c] = static_cast<float>(s[c] * sa * d[c] + d[c] * (1.0 - alpha));
    destination.alpha = static_cast<float>(a0 * (1.0 - alpha) + alpha);
    for (int c = 0; c < 3; ++c)
        d[c] = static_cast<float>(d[c] * da + s[c] * sa * (1.0 - a0));
    UnpremultiplyIfStraight(destination, straight);
}

namespace {

enum class ContrastTerm { Overlay, SoftLight };
enum class LightenOrDarken { Lighten, Darken };

}  // namespace

// The blend term of overlay and soft light, in single precision.
static float ContrastBlend(ContrastTerm term, float s, float d) {
    if (term == ContrastTerm::Overlay) {
        if (d <= 0.5f)
            return 2.0f * s * d;
        return 1.0f - 2.0f * (1.0f - s) * (1.0f - d);
    }
    // At s = 0.5 both formulas give d, so there is no step between them and a middle source value
    // keeps the destination. For d within 0..1, lower values darken and higher ones brighten.
    if (s <= 0.5f)
        return 2.0f * s * d + (1.0f - 2.0f * s) * d * d;
    return std::sqrt(d) * (2.0f * s - 1.0f) + 2.0f * d * (1.0f - s);
}

static void BlendContrast(ContrastTerm term, const FloatColor& source, FloatColor& destination, bool straight) {
    const double a0 = destination.alpha;
    if (a0 == 0.0) {
        destination = source;
        return;
    }
    const double sa = straight ? source.alpha : 1.0;
    const double da = straight ? a0 : 1.0;
    float* d = Channels(destination);
    const float* s = Channels(source);
    // The term comes from the unweighted components and is then mixed in by the source's alpha.
    // The second loop adds source colour where the destination was partly clear; for an opaque
    // destination it changes nothing, since da is 1 and 1 - a0 is 0.
    for (int c = 0; c < 3; ++c) {
        const float b = ContrastBlend(term, s[c], d[c]);
        d[c] = static_cast<float>(d[c] * da * (1.0 - source.alpha) + b * sa);
    }
    destination.alpha = static_cast<float>(a0 * (1.0 - source.alpha) + source.alpha);
    UnpremultiplyIfStraight(destination, straight);
    for (int c = 0; c < 3; ++c)
        d[c] = static_cast<float>(d[c] * da + s[c] * sa * (1.0 - a0));
    UnpremultiplyIfStraight(destination, straight);
}

void FloatColor::BlendOverlay(FloatColor& destination, bool straight) const {
    BlendContrast(ContrastTerm::Overlay, *this, destination, straight);
}

void FloatColor::BlendSoftLight(FloatColor& destination, bool straight) const {
    BlendContrast(ContrastTerm::SoftLight, *this, destination, straight);
}

void BlendAdd(const FloatColor& source, FloatColor& destination, bool straight) {
    const double a0 = destination.alpha;
    if (a0 == 0.0) {
        destination = source;
        return;
    }
    if (source.alpha <= 0.0f)
        return;
    // Both alphas are nonzero by now, which keeps n finite for alphas within 0..1. Two straight
    // 0.6 values at alpha 0.5 give (0.3 + 0.3) / 0.75 = 0.8 and alpha 0.75; premultiplied alphas
    // are simply added, up to 1.
    const double combinedAlpha = a0 * (1.0 - source.alpha) + source.alpha;
    const double n = straight ? 1.0 / combinedAlpha : 1.0;
    const double sa = straight ? source.alpha : 1.0;
    const double da = straight ? a0 : 1.0;
    float* d = Channels(destination);
    const float* s = Channels(source);
    for (int c = 0; c < 3; ++c)
        d[c] = static_cast<float>(std::min((d[c] * da + s[c] * sa) * n, 1.0));
    destination.alpha = static_cast<float>(straight ? combinedAlpha : std::min(a0 + source.alpha, 1.0));
}

// The second kernel starts from what the first left, alpha included: a source alpha of 0.5 on
// alpha 0.5 gives 0.75 after Screen and 0.875 after Multiply.
void FloatColor::BlendMagicGlue1(FloatColor& destination, bool straight) const {
    BlendScreen(*this, destination, straight);
    BlendMultiply(destination, straight);
}

void FloatColor::BlendMagicGlue2(FloatColor& destination, bool straight) const {
    BlendScreen(*this, destination, straight);
    BlendOverlay(destination, straight);
    BlendMultiply(destination, straight);
}

// Order matters on a destination that is all 0: Multiply copies the source and Screen then applies
// it to that copy, so an opaque 0.5 ends at 0.75, where BlendMagicGlue1 ends at 0.25.
void FloatColor::BlendMagicGlue3(FloatColor& destination, bool straight) const {
    BlendMultiply(destination, straight);
    BlendScreen(*this, destination, straight);
}

void FloatColor::BlendWithMode(int mode, FloatColor& destination, bool straight) const {
    switch (mode) {
    case kBlendModeScreen:
        BlendScreen(*this, destination, straight);
        return;
    case kBlendModeMultiply:
        BlendMultiply(destination, straight);
        return;
    case kBlendModeOverlay:
        BlendOverlay(destination, straight);
        return;
    case kBlendModeSoftLight:
        BlendSoftLight(destination, straight);
        return;
    case kBlendModeAdd:
        BlendAdd(*this, destination, straight);
        return;
    case kBlendModeMagicGlue1:
        BlendMagicGlue1(destination, straight);
        return;
    case kBlendModeMagicGlue2:
        BlendMagicGlue2(destination, straight);
        return;
    case kBlendModeMagicGlue3:
        BlendMagicGlue3(destination, straight);
        return;
    default:
        BlendOver(*this, destination, straight, straight);
        return;
    }
}

// --- Kernels into colours without alpha ----------------------------------------------

void BlendLinearLight3(const FloatColor& source, float* destinationRgb, bool straight) {
    // With straight colours a source value of 0.5 keeps the destination. Results are not limited:
    // an opaque 1 on 0.5 gives 1.5, and an opaque 0 on 0.25 gives -0.75.
    const double w = straight ? source.alpha : 1.0;
    const float* s = Channels(source);
    for (int c = 0; c < 3; ++c) {
        const double d = destinationRgb[c];
        destinationRgb[c] = static_cast<float>((2.0 * s[c] + d - 1.0) * w + d * (1.0 - source.alpha));
    }
}

static void BlendLightenOrDarken3(LightenOrDarken kind, const FloatColor& source, float* destinationRgb,
                                  bool straight) {
    const double w = straight ? source.alpha : 1.0;
    const float* s = Channels(source);
    for (int c = 0; c < 3; ++c) {
        const float d = destinationRgb[c];
        // Each component is decided separately, on the unweighted source value. Lighten with a
        // straight 0.8 at alpha 0.5 over 0.4 gives 0.2 + 0.4 = 0.6; a component that is not taken
        // keeps its value whatever the alpha.
        const bool takes = kind == LightenOrDarken::Lighten ? s[c] > d : s[c] <= d;
        if (takes)
            destinationRgb[c] = static_cast<float>(d * (1.0 - source.alpha) + s[c] * w);
    }
}

void BlendLighten3(const FloatColor& source, float* destinationRgb, bool straight) {
    BlendLightenOrDarken3(LightenOrDarken::Lighten, source, destinationRgb, straight);
}

void BlendDarken3(const FloatColor& source, float* destinationRgb, bool straight) {
    BlendLightenOrDarken3(LightenOrDarken::Darken, source, destinationRgb, straight);
}

// --- Over an 8-bit pixel ---------------------------------------------------------------

using foundation::detail::TruncatedByte;

void FloatColor::BlendOverBytes(uint8_t* destinationArgb, bool straight, bool unpremultiply) const {
    if (alpha <= 0.0f)
        return;
    const double da = destinationArgb[0] / 255.0;
    const double k = 1.0 - alpha;
    const float* s = Channels(*this);
    for (int c = 0; c < 3; ++c) {
        const double d = destinationArgb[1 + c];
        const double value = straight ? d * da * k + alpha * 255.0 * s[c] : d * k + s[c] * 255.0;
        destinationArgb[1 + c] = TruncatedByte(value);
    }
    // The old alpha byte is still needed here, so it is replaced in this one step, and before the
    // call below, which gets the pixel with its new alpha in place.
    destinationArgb[0] = TruncatedByte(destinationArgb[0] * k + alpha * 255.0);
    if (unpremultiply)
        UnpremultiplyArgbBytes(destinationArgb);
}
