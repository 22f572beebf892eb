/*
 * Blends one four-byte pixel into another in place, and maps blend mode numbers to their stored
 * names and back. The public kernels choose a byte order for each pixel and pass it, directly or
 * through a shared static kernel, to a BytePair, which fixes both alphas as fractions before
 * anything is written. Where a kernel leaves colours multiplied by alpha, it stores the new alpha
 * first and then divides by it, so those steps cannot be swapped. The MagicGlue kernels chain
 * others, each reading the pixel its predecessor left.
 */
#include "foundation/BlendModes.h"

#include "foundation/internal/ByteRounding.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>

namespace {

/// Where alpha and the three colours sit in a four-byte pixel.
struct PixelLayout {
    int alpha;
    int color[3];
};

struct BlendModeEntry {
    int mode;
    const char* name;
};

enum class ContrastTerm { Overlay, SoftLight };
enum class LightenOrDarken { Lighten, Darken };

}  // namespace

// Both layouts list the colours in the same order, so index c means the same colour in either and
// only the byte offset differs. The kernels rely on this when source and destination have
// different byte orders.
static constexpr PixelLayout kRgba = {3, {0, 1, 2}};
static constexpr PixelLayout kArgb = {0, {1, 2, 3}};

// Both lookups scan this table, so one entry serves number to name and name to number. Changing a
// name here makes scene text holding the former one read as Normal.
static constexpr BlendModeEntry kBlendModes[] = {
    {kBlendModeNormal, "Normal"},         {kBlendModeScreen, "Screen"},         {kBlendModeMultiply, "Multiply"},
    {kBlendModeOverlay, "Overlay"},       {kBlendModeSoftLight, "SoftLight"},   {kBlendModeAdd, "Add"},
    {kBlendModeMagicGlue1, "MagicGlue1"}, {kBlendModeMagicGlue2, "MagicGlue2"}, {kBlendModeMagicGlue3, "MagicGlue3"},
};

const char* BlendModeName(int mode) {
    for (const BlendModeEntry& entry : kBlendModes) {
        if (entry.mode == mode)
            return entry.name;
    }
    return "Normal";
}

int BlendModeFromName(const char* text) {
    // strcmp needs a real string, so null is settled before the scan.
    if (!text)
        return kBlendModeNormal;
    for (const BlendModeEntry& entry : kBlendModes) {
        if (std::strcmp(entry.name, text) == 0)
            return entry.mode;
    }
    // Older scenes wrote the soft-light mode with a space.
    if (std::strcmp(text, "Soft Light") == 0)
        return kBlendModeSoftLight;
    return kBlendModeNormal;
}

// The table is built once, on the first call. An index outside 0..511 stops a build with
// assertions; without them it is clamped, so 600 gives 1/511 and -3 gives 0.
double ReciprocalTable(int index) {
    assert(index >= 0 && index < 512 && "reciprocal table index out of range");
    static const auto table = [] {
        std::array<double, 512> values{};
        values[0] = 0.0;
        for (int i = 1; i < 512; ++i)
            values[i] = 1.0 / i;
        return values;
    }();
    return table[static_cast<size_t>(std::clamp(index, 0, 511))];
}

using foundation::detail::RoundedByte;
using foundation::detail::TruncatedByte;

static void UnpremultiplyBytes(uint8_t* pixel, const PixelLayout& layout) {
    const int a = pixel[layout.alpha];
    if (a == 0 || a == 255)
        return;
    const double factor = ReciprocalTable(a) * 255.0;
    for (int c : layout.color)
        pixel[c] = TruncatedByte(pixel[c] * factor);
}

void UnpremultiplyArgbBytes(uint8_t* argb) {
    UnpremultiplyBytes(argb, kArgb);
}

void UnpremultiplyRgbaBytes(uint8_t* rgba) {
    UnpremultiplyBytes(rgba, kRgba);
}

// Copies the four bytes as they stand, so both pixels must use the same byte order; memcpy also
// requires that they do not partly overlap.
void CopyPixelBytes(uint8_t* destination, const uint8_t* source) {
    std::memcpy(destination, source, 4);
}

// Weighting by alpha makes the colours of fully transparent pixels irrelevant: two of them differ
// by 0. Colour 200 at alpha 255 against 200 at alpha 128 gives (51000 - 25600) / 255 = 99.6. Alpha
// is not compared by itself, so two black pixels of different alpha also differ by 0.
bool BytesDifferPremultiplied(const uint8_t* firstRgba, const uint8_t* secondRgba, double threshold) {
    for (int c = 0; c < 3; ++c) {
        const double first = static_cast<double>(firstRgba[c]) * firstRgba[3];
        const double second = static_cast<double>(secondRgba[c]) * secondRgba[3];
        if (std::fabs(first - second) / 255.0 >= threshold)
            return true;
    }
    return false;
}

// An empty destination takes the source unblended, copied channel by channel between
// the byte orders. True when that settled the pixel.
static bool CopiedIntoEmpty(const uint8_t* source, const PixelLayout& from, uint8_t* destination,
                            const PixelLayout& to) {
    if (destination[to.alpha] != 0)
        return false;
    destination[to.alpha] = source[from.alpha];
    for (int c = 0; c < 3; ++c)
        destination[to.color[c]] = source[from.color[c]];
    return true;
}

namespace {

/// One call of an 8-bit kernel: both pixels, their layouts and the alphas before the call.
struct BytePair {
    const uint8_t* s;
    uint8_t* d;
    const PixelLayout& sl;
    const PixelLayout& dl;
    // Both fractions (0 to 1) keep the values from before the call. Multiply and the contrast
    // modes still need the old destination alpha after BlendAlpha has replaced the stored byte.
    double sa;
    double da;

    BytePair(const uint8_t* source, const PixelLayout& sourceLayout, uint8_t* destination,
             const PixelLayout& destinationLayout)
        : s(source), d(destination), sl(sourceLayout), dl(destinationLayout), sa(source[sourceLayout.alpha] / 255.0),
          da(destination[destinationLayout.alpha] / 255.0) {}

    double S(int c) const { return s[sl.color[c]]; }
    // Reads the byte as it is now, so after a write through DRef it returns the new colour, unlike
    // da, which stays fixed.
    double D(int c) const { return d[dl.color[c]]; }
    uint8_t& DRef(int c) { return d[dl.color[c]]; }
    double SAlpha() const { return s[sl.alpha]; }
    uint8_t& DAlpha() { return d[dl.alpha]; }
    /// D alpha × (1 - sa) + S alpha, rounded: the alpha of Normal and of the contrast modes.
    void BlendAlpha() { DAlpha() = RoundedByte(DAlpha() * (1.0 - sa) + SAlpha()); }
    // Divides by the destination alpha as currently stored, so the blended alpha has to be written
    // before this is called.
    void Unpremultiply() { UnpremultiplyBytes(d, dl); }
};

}  // namespace

// Mixes premultiplied colours, then divides by the blended alpha. Colour 200 at alpha 128 over an
// opaque 100 gives 100 × 127/255 + 200 × 128/255 = 150.2, and the alpha is 127 + 128 = 255, so the
// final division changes nothing.
static void OverBytes(const uint8_t* source, const PixelLayout& sl, uint8_t* destination, const PixelLayout& dl) {
    // The copy comes first, so an empty destination takes even a transparent source's colours.
    // Otherwise a transparent source returns here, which spares the destination a needless
    // multiply, divide and rounding.
    if (CopiedIntoEmpty(source, sl, destination, dl) || source[sl.alpha] == 0)
        return;
    BytePair p(source, sl, destination, dl);
    for (int c = 0; c < 3; ++c)
        p.DRef(c) = RoundedByte(p.da * p.D(c) * (1.0 - p.sa) + p.S(c) * p.sa);
    p.BlendAlpha();
    p.Unpremultiply();
}

// Mirrors OverBytes with the destination in front: the source only fills the share the destination
// leaves open. An opaque source of 200 behind 100 at alpha 128 gives 200 × 127/255 + 100 × 128/255
// = 149.8 and alpha 255. Behind an opaque destination the source weighs nothing.
static void BehindBytes(const uint8_t* source, const PixelLayout& sl, uint8_t* destination, const PixelLayout& dl) {
    if (CopiedIntoEmpty(source, sl, destination, dl) || source[sl.alpha] == 0)
        return;
    BytePair p(source, sl, destination, dl);
    for (int c = 0; c < 3; ++c)
        p.DRef(c) = RoundedByte(p.sa * p.S(c) * (1.0 - p.da) + p.D(c) * p.da);
    p.DAlpha() = RoundedByte(p.SAlpha() * (1.0 - p.da) + p.DAlpha());
    p.Unpremultiply();
}

void BlendOverBytes(const uint8_t* sourceRgba, uint8_t* destinationArgb) {
    OverBytes(sourceRgba, kRgba, destinationArgb, kArgb);
}

void BlendBehindBytes(const uint8_t* sourceRgba, uint8_t* destinationArgb) {
    BehindBytes(sourceRgba, kRgba, destinationArgb, kArgb);
}

void BlendOverRgba(const uint8_t* sourceRgba, uint8_t* destinationRgba) {
    OverBytes(sourceRgba, kRgba, destinationRgba, kRgba);
}

void BlendOverArgbToRgba(const uint8_t* sourceArgb, uint8_t* destinationRgba) {
    OverBytes(sourceArgb, kArgb, destinationRgba, kRgba);
}

void BlendBehindRgba(const uint8_t* sourceRgba, uint8_t* destinationRgba) {
    BehindBytes(sourceRgba, kRgba, destinationRgba, kRgba);
}

// Needs no special case for an empty destination: with da = 0 the formula reduces to S × sa, the
// alpha becomes the source's, and the division restores the source colour apart from rounding. For
// two opaque pixels, 100 on 200 gives 255 - 55 × 155 / 255 = 221.6.
void BlendScreenBytes(const uint8_t* sourceRgba, uint8_t* destinationArgb) {
    BytePair p(sourceRgba, kRgba, destinationArgb, kArgb);
    for (int c = 0; c < 3; ++c)
        p.DRef(c) = TruncatedByte(255.0 - (255.0 - p.D(c) * p.da) * (255.0 - p.S(c) * p.sa) / 255.0);
    p.BlendAlpha();
    p.Unpremultiply();
}

void BlendMultiplyBytes(const uint8_t* sourceRgba, uint8_t* destinationArgb) {
    if (CopiedIntoEmpty(sourceRgba, kRgba, destinationArgb, kArgb))
        return;
    BytePair p(sourceRgba, kRgba, destinationArgb, kArgb);
    // This pass works on the destination's straight colour, without da: an opaque 100 on 200 gives
    // 100 × 200 / 255 = 78.4.
    for (int c = 0; c < 3; ++c)
        p.DRef(c) = TruncatedByte(p.S(c) * p.sa * p.D(c) / 255.0 + p.D(c) * (1.0 - p.sa));
    p.BlendAlpha();
    // The product counts only where the destination already covered the pixel, hence the weight
    // da, and the plain source fills the rest. The sum is premultiplied, so the division by the
    // new alpha follows.
    for (int c = 0; c < 3; ++c)
        p.DRef(c) = RoundedByte(p.S(c) * p.sa * (1.0 - p.da) + p.D(c) * p.da);
    p.Unpremultiply();
}

// Takes and returns straight colours on the 0..255 scale. Overlay picks its branch by the
// destination, SoftLight by the source. For Overlay with s = 100, d = 64 gives 100 × 2/255 × 64 =
// 50.2, and d = 192 gives 255 - 155 × 2/255 × 63 = 178.4.
static double ContrastBlendBytes(ContrastTerm term, double s, double d) {
    if (term == ContrastTerm::Overlay) {
        if (d > 128.0)
            return 255.0 - (255.0 - s) * 2.0 / 255.0 * (255.0 - d);
        return s * 2.0 / 255.0 * d;
    }
    // A bright source pulls the result towards the square root of d, a dark one towards its
    // square: for d = 64, s = 255 gives 127.7 and s = 0 gives 16.1.
    if (s > 128.0)
        return std::sqrt(d / 255.0) * (2.0 * s - 255.0) + (255.0 - s) * d * 2.0 / 255.0;
    return (255.0 - 2.0 * s) * (d / 255.0 * d) / 255.0 + s * 2.0 / 255.0 * d;
}

static void ContrastBytes(ContrastTerm term, const uint8_t* sourceRgba, uint8_t* destinationArgb) {
    if (CopiedIntoEmpty(sourceRgba, kRgba, destinationArgb, kArgb))
        return;
    BytePair p(sourceRgba, kRgba, destinationArgb, kArgb);
    for (int c = 0; c < 3; ++c) {
        const double o = ContrastBlendBytes(term, p.S(c), p.D(c));
        p.DRef(c) = RoundedByte(p.D(c) * p.da * (1.0 - p.sa) + o * p.sa);
    }
    // The first pass left premultiplied colours. They must be straight again before the second
    // pass weights them by the old da and adds the source's uncovered share, which in turn calls
    // for the second division. For an opaque destination both divisions and the second pass change
    // nothing.
    p.BlendAlpha();
    p.Unpremultiply();
    for (int c = 0; c < 3; ++c)
        p.DRef(c) = RoundedByte(p.S(c) * p.sa * (1.0 - p.da) + p.D(c) * p.da);
    p.Unpremultiply();
}

void BlendOverlayBytes(const uint8_t* sourceRgba, uint8_t* destinationArgb) {
    ContrastBytes(ContrastTerm::Overlay, sourceRgba, destinationArgb);
}

void BlendSoftLightBytes(const uint8_t* sourceRgba, uint8_t* destinationArgb) {
    ContrastBytes(ContrastTerm::SoftLight, sourceRgba, destinationArgb);
}

void BlendAddBytes(const uint8_t* sourceRgba, uint8_t* destinationArgb) {
    if (CopiedIntoEmpty(sourceRgba, kRgba, destinationArgb, kArgb) || sourceRgba[kRgba.alpha] == 0)
        return;
    BytePair p(sourceRgba, kRgba, destinationArgb, kArgb);
    // At least the source alpha (1 or more), so the division is safe.
    const uint8_t n = RoundedByte(p.DAlpha() * (1.0 - p.sa) + p.SAlpha());
    // The factor 255 / n divides by the new alpha within the same expression, so this kernel
    // converts to bytes once and has no Unpremultiply step. Source 200 at alpha 128 on an opaque
    // 100 gives 100 + 100.4 = 200.4.
    for (int c = 0; c < 3; ++c)
        p.DRef(c) = TruncatedByte((p.D(c) * p.da + p.S(c) * p.sa) * 255.0 / n);
    p.DAlpha() = n;
}

// Changes colours only: the destination alpha is neither read nor written. With an opaque source,
// S = 150 on D = 100 gives 300 + 100 - 255 = 145, while S = 50 gives -55, which is clamped to 0.
void BlendLinearLightBytes(const uint8_t* sourceRgba, uint8_t* destinationArgb) {
    BytePair p(sourceRgba, kRgba, destinationArgb, kArgb);
    for (int c = 0; c < 3; ++c) {
        const double light = std::clamp(2.0 * p.S(c) + p.D(c) - 255.0, 0.0, 255.0);
        p.DRef(c) = RoundedByte(p.D(c) * (1.0 - p.sa) + light * p.sa);
    }
}

// Decides for each colour separately, so one pixel can mix both origins: an opaque source (200,
// 50) lightening (100, 100) gives (200, 100). The destination alpha stays as it was, so an empty
// pixel stays empty.
static void LightenOrDarkenBytes(LightenOrDarken kind, const uint8_t* sourceRgba, uint8_t* destinationArgb) {
    BytePair p(sourceRgba, kRgba, destinationArgb, kArgb);
    for (int c = 0; c < 3; ++c) {
        const bool takes = kind == LightenOrDarken::Lighten ? p.D(c) < p.S(c) : p.D(c) >= p.S(c);
        if (takes)
            p.DRef(c) = TruncatedByte(p.D(c) * (1.0 - p.sa) + p.S(c) * p.sa);
    }
}

void BlendLightenBytes(const uint8_t* sourceRgba, uint8_t* destinationArgb) {
    LightenOrDarkenBytes(LightenOrDarken::Lighten, sourceRgba, destinationArgb);
}

void BlendDarkenBytes(const uint8_t* sourceRgba, uint8_t* destinationArgb) {
    LightenOrDarkenBytes(LightenOrDarken::Darken, sourceRgba, destinationArgb);
}

// Multiply works on the result of Screen, alpha included, so the order shows: an opaque 100 on 200
// is screened to about 221 and multiplied down to about 87, where MagicGlue3 gives 78 and then
// about 147.
void BlendMagicGlue1Bytes(const uint8_t* sourceRgba, uint8_t* destinationArgb) {
    BlendScreenBytes(sourceRgba, destinationArgb);
    BlendMultiplyBytes(sourceRgba, destinationArgb);
}

void BlendMagicGlue2Bytes(const uint8_t* sourceRgba, uint8_t* destinationArgb) {
    BlendScreenBytes(sourceRgba, destinationArgb);
    BlendOverlayBytes(sourceRgba, destinationArgb);
    BlendMultiplyBytes(sourceRgba, destinationArgb);
}

// An empty destination first receives a copy of the source, which Screen then blends with the
// source itself: an opaque 100 ends at 255 - 155 × 155 / 255 = 160.8.
void BlendMagicGlue3Bytes(const uint8_t* sourceRgba, uint8_t* destinationArgb) {
    BlendMultiplyBytes(sourceRgba, destinationArgb);
    BlendScreenBytes(sourceRgba, destinationArgb);
}
