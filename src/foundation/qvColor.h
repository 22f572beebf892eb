#pragma once

#include <cstdint>

/// The toolkit's colour value: 16-bit red, green and blue beside 16-bit hue, saturation
/// and value, the model it was last set in (0 RGB, 1 HSV) and which triple is up to date;
/// the other triple is computed on first demand. No alpha. Constructors are constexpr so
/// that colours made at load are constant-initialised and usable from any initialiser.
class qvColor {
public:
    static constexpr int32_t kModelRGB = 0;
    static constexpr int32_t kModelHSV = 1;
    /// Number of entries of the preset palette (indices 0..29).
    static constexpr int32_t kPresetCount = 30;

    /// Model 0 takes red, green, blue; model 1 hue, saturation, value; another model
    /// leaves every channel 0 and neither triple valid.
    constexpr qvColor(uint16_t first, uint16_t second, uint16_t third, int32_t model) : model(model) {
        if (model == kModelRGB) {
            rgbValid = true;
            red = first;
            green = second;
            blue = third;
        } else if (model == kModelHSV) {
            hsvValid = true;
            hue = first;
            saturation = second;
            value = third;
        }
    }
    /// A colour of the preset palette, in the RGB model (1 grey 0x8C8C, 6 black, 8 0xEEEE).
    /// An index outside 0..29 sets the model and flags but no channel.
    explicit constexpr qvColor(int32_t presetIndex) { ApplyPreset(presetIndex); }
    constexpr qvColor(const qvColor&) = default;
    constexpr qvColor& operator=(const qvColor&) = default;
    constexpr virtual ~qvColor() = default;

    /// The same as `SetFromPreset`, through its own slot.
    virtual void SetPreset(int32_t presetIndex) { SetFromPreset(presetIndex); }
    /// Model 0, RGB valid, HSV invalid, then the preset's channels.
    virtual void SetFromPreset(int32_t presetIndex) { ApplyPreset(presetIndex); }

    /// The 16-bit channels, converted from HSV first when RGB is not valid.
    uint16_t GetRed() const {
        if (!rgbValid)
            UpdateRGB();
        return red;
    }
    uint16_t GetGreen() const {
        if (!rgbValid)
            UpdateRGB();
        return green;
    }
    uint16_t GetBlue() const {
        if (!rgbValid)
            UpdateRGB();
        return blue;
    }

    /// HSV to RGB with rounding to the nearest 16-bit value; sets RGB valid, keeps the model.
    void UpdateRGB() const;
    /// RGB to HSV (hue 0..65535 over the six sectors) with rounding; sets HSV valid.
    void UpdateHSV() const;

    /// The HSV channels, converted from RGB first when HSV is not valid.
    uint16_t GetHue() const {
        if (!hsvValid)
            UpdateHSV();
        return hue;
    }
    uint16_t GetSaturation() const {
        if (!hsvValid)
            UpdateHSV();
        return saturation;
    }
    uint16_t GetValue() const {
        if (!hsvValid)
            UpdateHSV();
        return value;
    }

    /// The stored channels, unconverted.
    uint16_t RedChannel() const { return red; }
    uint16_t GreenChannel() const { return green; }
    uint16_t BlueChannel() const { return blue; }
    uint16_t HueChannel() const { return hue; }
    uint16_t SaturationChannel() const { return saturation; }
    uint16_t ValueChannel() const { return value; }

    /// Sets three channels and the model; the other model's channels become invalid.
    void SetRGB(uint16_t r, uint16_t g, uint16_t b) {
        model = kModelRGB;
        rgbValid = true;
        hsvValid = false;
        red = r;
        green = g;
        blue = b;
    }
    void SetHSV(uint16_t h, uint16_t s, uint16_t v) {
        model = kModelHSV;
        hsvValid = true;
        rgbValid = false;
        hue = h;
        saturation = s;
        value = v;
    }
    /// Copies model, flags and channels.
    void Assign(const qvColor& other) { *this = other; }
    /// In this colour's model only: this colour's triple of that model is valid and equal
    /// to the other colour's stored triple of the same model (the other colour is not
    /// converted). False for any other model.
    bool Equals(const qvColor& other) const;
    bool NotEquals(const qvColor& other) const { return !Equals(other); }

    int32_t Model() const { return model; }
    bool IsRGBValid() const { return rgbValid; }
    bool IsHSVValid() const { return hsvValid; }

private:
    struct PresetEntry {
        uint16_t red;
        uint16_t green;
        uint16_t blue;
    };
    static constexpr PresetEntry kPresets[kPresetCount] = {
        {0xE600, 0xE600, 0xE600}, {0x8C8C, 0x8C8C, 0x8C8C}, {0xDFDF, 0xDFDF, 0xDFDF}, {0x6464, 0x6464, 0x6464},
        {0x2828, 0x2828, 0x2828}, {0xA000, 0xA000, 0xA000}, {0x0000, 0x0000, 0x0000}, {0x8000, 0x8000, 0x8000},
        {0xEEEE, 0xEEEE, 0xEEEE}, {0x6464, 0x6464, 0x6464}, {0xFFFF, 0xFFFF, 0xFFFF}, {0x0000, 0x0000, 0x0000},
        {0x8D00, 0x8D00, 0xA900}, {0xC700, 0xC700, 0xC700}, {0xD600, 0xD600, 0xFE00}, {0xB4B4, 0xB4B4, 0xB4B4},
        {0xE1E1, 0xE1E1, 0xE1E1}, {0x7777, 0x7777, 0x7777}, {0x0000, 0x0000, 0x0000}, {0x0000, 0x0000, 0x0000},
        {0xB4B4, 0xB4B4, 0xB4B4}, {0x8888, 0x8888, 0x8888}, {0x8888, 0x8888, 0x8888}, {0x8080, 0x8080, 0x8080},
        {0x6666, 0x6666, 0x6666}, {0xFC00, 0x0000, 0x0000}, {0x0000, 0x0000, 0xFC00}, {0x0000, 0xFC00, 0x0000},
        {0xC2C2, 0xC2C2, 0xC2C2}, {0x6D00, 0x6D00, 0x6D00},
    };

    static constexpr uint16_t ToChannel(double unit) { return static_cast<uint16_t>(unit * 65535.0 + 0.5); }

    constexpr void ApplyPreset(int32_t presetIndex) {
        model = kModelRGB;
        rgbValid = true;
        hsvValid = false;
        if (presetIndex < 0 || presetIndex >= kPresetCount)
            return;
        red = kPresets[presetIndex].red;
        green = kPresets[presetIndex].green;
        blue = kPresets[presetIndex].blue;
    }

    int32_t model = kModelRGB;
    // The RGB triple is a cache while the colour is in the HSV model.
    mutable bool rgbValid = false;
    mutable bool hsvValid = false;
    mutable uint16_t red = 0;
    mutable uint16_t green = 0;
    mutable uint16_t blue = 0;
    mutable uint16_t hue = 0;
    mutable uint16_t saturation = 0;
    mutable uint16_t value = 0;
};

/// The colour as a 32-bit word blue8 × 65536 + green8 × 256 + red8 (a GDI colour
/// reference), each 8-bit channel being the 16-bit channel × 1/257, truncated. The
/// packed colours made at load come from their colours this way.
inline uint32_t PackedColorRef(const qvColor& color) {
    constexpr double kSixteenToEight = 0.0038910505836575876;  // 1/257
    const auto eight = [](uint16_t channel) { return static_cast<uint32_t>(channel * kSixteenToEight); };
    return eight(color.GetBlue()) * 65536u + eight(color.GetGreen()) * 256u + eight(color.GetRed());
}

/// The Win32 colour (0x00BBGGRR) of the shade table's entry for an index 0 to 19, with
/// which buttons, menus and track rows draw their faces and edges. The index is taken as a
/// signed 8-bit number; indices outside the table give black.
uint32_t GetShadeColorRef(int32_t index);
