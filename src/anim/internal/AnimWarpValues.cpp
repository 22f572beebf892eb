#include "anim/internal/AnimWarpValues.h"

#include "anim/AnimRecordText.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace anim::detail {

namespace {
struct WarpValue {
    const char* key;
    int index;  ///< value position within the key's line
};
}  // namespace

// The numeric values of a warp record in their stored order (the centre has three).
static constexpr WarpValue kWarpValues[kWarpValueCount] = {
    {"Amount", 0}, {"Limits", 0}, {"Smoothing", 0}, {"WaveLength", 0}, {"Propagation", 0},
    {"Center", 0}, {"Center", 1}, {"Center", 2},   {"Direction", 0},  {"Rotation", 0},
};

void PackWarpValues(const AnimRecordText& warp, double frame, std::vector<Point3>& list) {
    for (const WarpValue& value : kWarpValues) {
        const std::string text = warp.Value(value.key, value.index);
        list.push_back(Point3{frame, std::strtod(text.c_str(), nullptr), 0.0});
    }
}

void ApplyWarpValues(AnimRecordText& warp, const std::vector<Point3>& list) {
    if (list.size() < size_t(kWarpValueCount)) return;
    auto number = [](double v) {
        char text[64];
        std::snprintf(text, sizeof text, "%g", v);
        return std::string(text);
    };
    for (int i = 0; i < kWarpValueCount;) {
        const char* key = kWarpValues[i].key;
        std::vector<std::string> values;
        while (i < kWarpValueCount && kWarpValues[i].key == key) values.push_back(number(list[size_t(i++)].y));
        warp.SetLine(key, std::move(values));
    }
}

}  // namespace anim::detail
