/*
 * Works out red, green and blue from a 16-bit hue, saturation and value, and marks them valid.
 */
#include "toolkit/qvColor.h"

void qvColor::UpdateRGB() const {
    const double s = saturation * (1.0 / 65535.0);
    const double v = value * (1.0 / 65535.0);
    rgbValid = true;
    if (s == 0.0) {
        red = green = blue = ToChannel(v);
        return;
    }
    // The hue circle has six sectors: 32768 gives f just above 3, so sector 3 with a fraction near
    // 0; at full saturation p is 0 and q about v, which is cyan.
    const double f = hue * (1.0 / 65535.0) * 6.0;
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
