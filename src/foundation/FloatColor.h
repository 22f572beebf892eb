#pragma once

#include <cstdint>

/// The colour value of renderers, materials and float pixels: red, green, blue and alpha
/// as 32-bit floats, nominally 0..1, straight (not premultiplied) unless an operation says
/// otherwise. Blend kernels take this colour as the source and update a destination in
/// place; a "straight" flag treats both colours as straight, clear as premultiplied.
struct FloatColor {
    float red;
    float green;
    float blue;
    float alpha;

    /// Each component = byte × 0.00392157 in single precision (255 gives slightly above 1).
    void FromBytes(const uint8_t* rgba);
    void FromArgbBytes(const uint8_t* argb);
    /// Red, green and blue from three bytes, alpha 1.
    void FromRgbBytes(const uint8_t* rgb);
    /// Each component × 256 in single precision, truncated, clamped to 0..255.
    void ToBytes(uint8_t* outRgba) const;
    void ToArgbBytes(uint8_t* outArgb) const;
    void CopyTo(FloatColor& other) const { other = *this; }

    /// Multiplies red, green and blue by alpha when alpha is below 1.
    void Premultiply();
    /// Divides red, green and blue by alpha when alpha lies strictly between 0 and 1.
    void Unpremultiply();

    /// Front-to-back compositing of premultiplied colours: other goes behind this one.
    void AccumulateBehind(const FloatColor& other);
    /// The same for straight colours.
    void AccumulateBehindStraight(const FloatColor& other);
    /// result = this × (1 - t) + other × t, all four components.
    void Lerp(FloatColor& result, const FloatColor& other, double t) const;
    /// True when any premultiplied colour component differs by at least the threshold.
    bool DiffersPremultiplied(const FloatColor& other, double threshold) const;

    /// Blends this colour into destination by blend mode number 1..9 (any other is 1).
    void BlendWithMode(int mode, FloatColor& destination, bool straight) const;
    void BlendMultiply(FloatColor& destination, bool straight) const;
    void BlendOverlay(FloatColor& destination, bool straight) const;
    void BlendSoftLight(FloatColor& destination, bool straight) const;
    /// Screen, then Multiply.
    void BlendMagicGlue1(FloatColor& destination, bool straight) const;
    /// Screen, then Overlay, then Multiply.
    void BlendMagicGlue2(FloatColor& destination, bool straight) const;
    /// Multiply, then Screen.
    void BlendMagicGlue3(FloatColor& destination, bool straight) const;

    /// Blends this colour over an ARGB pixel with straight or premultiplied colours;
    /// nothing happens when this alpha is 0 or below.
    void BlendOverBytes(uint8_t* destinationArgb, bool straight, bool unpremultiply) const;
};

/// Normal blending in single precision. With premultiply the destination's colour is
/// weighted by its alpha and the source's by its own; with unpremultiply the result is
/// unpremultiplied afterwards. Nothing changes when the source alpha is 0 or below.
void BlendOver(const FloatColor& source, FloatColor& destination, bool premultiply, bool unpremultiply);
void BlendScreen(const FloatColor& source, FloatColor& destination, bool straight);
/// Sums the colours, each limited to 1.
void BlendAdd(const FloatColor& source, FloatColor& destination, bool straight);

/// Kernels into a colour without alpha (three floats, red, green, blue).
void BlendLinearLight3(const FloatColor& source, float* destinationRgb, bool straight);
void BlendLighten3(const FloatColor& source, float* destinationRgb, bool straight);
void BlendDarken3(const FloatColor& source, float* destinationRgb, bool straight);

/// Three float components to bytes as `FloatColor::ToBytes` does.
void ColorToRgbBytes(const float* rgb, uint8_t* outRgb);
