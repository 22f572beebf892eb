/*
 * Converts a colour between its RGB and HSV triples, compares colours and looks up packed shades.
 * The conversions are const and fill mutable members, so a getter can bring the missing triple up
 * to date on demand.
 */
#include "foundation/qvColor.h"

// Reads the HSV triple as it stands, so that triple must be valid beforehand.
void qvColor::UpdateRGB() const {
    const double s = saturation * (1.0 / 65535.0);
    const double v = value * (1.0 / 65535.0);
    rgbValid = true;
    if (s == 0.0) {
        red = green = blue = ToChannel(v);
        return;
    }
    const double f = hue * (1.0 / 65535.0) * 6.0;
    // Hue 16384 gives f of about 1.5, so sector 1 and fraction 0.5; at full saturation and value,
    // red is about half, green full and blue 0.
    const int sector = static_cast<int>(f);  // 0..6; 6 only for hue 65535, same as 0
    const double fraction = f - sector;
    const double p = (1.0 - s) * v;
    const double q = (1.0 - fraction * s) * v;
    const double t = (1.0 - (1.0 - fraction) * s) * v;
    double r = v;
    double g = t;
    double b = p;
    switch (sector) {
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    case 5: r = v; g = p; b = q; break;
    default: break;
    }
    red = ToChannel(r);
    green = ToChannel(g);
    blue = ToChannel(b);
}

void qvColor::UpdateHSV() const {
    const int maxChannel = red > green ? (red > blue ? red : blue) : (green > blue ? green : blue);
    const int minChannel = red < green ? (red < blue ? red : blue) : (green < blue ? green : blue);
    hsvValid = true;
    value = static_cast<uint16_t>(maxChannel);
    const int delta = maxChannel - minChannel;
    // Greys have no hue, and leaving here also avoids dividing by zero below.
    if (maxChannel == 0 || delta == 0) {
        saturation = 0;
        hue = 0;
        return;
    }
    saturation = ToChannel(static_cast<double>(delta) / maxChannel);
    double sector;  // position on the six hue sectors, 0..6
    if (red == maxChannel)
        sector = static_cast<double>(green - blue) / delta;
    else if (green == maxChannel)
        sector = 2.0 + static_cast<double>(blue - red) / delta;
    else
        sector = 4.0 + static_cast<double>(red - green) / delta;
    // Happens when red is largest and blue exceeds green: full red and blue with no green give -1,
    // which becomes 5.
    if (sector < 0.0)
        sector += 6.0;
    const double h = sector / 6.0 * 65535.0 + 0.5;
    hue = h >= 65535.0 ? 65535 : static_cast<uint16_t>(h);
}

// The left colour's model decides which triple is compared, so swapping the two can change the
// result.
bool qvColor::Equals(const qvColor& other) const {
    if (model == kModelHSV) {
        return hsvValid && hue == other.HueChannel() && saturation == other.SaturationChannel() &&
               value == other.ValueChannel();
    }
    if (model == kModelRGB)
        return rgbValid && red == other.RedChannel() && green == other.GreenChannel() && blue == other.BlueChannel();
    return false;
}

namespace {
struct Shade {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};
}  // namespace

static constexpr Shade kShades[20] = {
    {0xFF, 0xFF, 0xFF}, {0xEE, 0xEE, 0xEE}, {0xB4, 0xB4, 0xB4}, {0xCC, 0xCC, 0xCC}, {0xBB, 0xBB, 0xBB},
    {0xAA, 0xAA, 0xAA}, {0x99, 0x99, 0x99}, {0x88, 0x88, 0x88}, {0x77, 0x77, 0x77}, {0x66, 0x66, 0x66},
    {0x55, 0x55, 0x55}, {0x44, 0x44, 0x44}, {0x22, 0x22, 0x22}, {0x00, 0x00, 0x00}, {0x33, 0x33, 0x33},
    {0x11, 0x11, 0x11}, {0xCC, 0xCC, 0xFF}, {0x99, 0x99, 0xFF}, {0x66, 0x66, 0xCC}, {0x33, 0x33, 0x99},
};

uint32_t GetShadeColorRef(int32_t index) {
    // Only the low eight bits count: 261 selects entry 5, while 200 becomes -56 and gives black.
    const int32_t entry = static_cast<int8_t>(index);
    if (entry < 0 || entry >= 20) return 0;
    const Shade& shade = kShades[entry];
    // Red goes in the lowest byte: entry 16 (CC, CC, FF) becomes 0x00FFCCCC.
    return static_cast<uint32_t>(shade.blue) << 16 | static_cast<uint32_t>(shade.green) << 8 | shade.red;
}
