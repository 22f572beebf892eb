/*
 * Supplies the picture the host can ask for by resource number. The pixels are worked out on the
 * first lookup and then kept for the life of the process, so callers receive a pointer they must
 * not free.
 */
#include "host/EffectResources.h"

#include <array>
#include <cstddef>

// The "Online Documentation" button face (175 × 20): a raised grey button with a dark
// rim and a blue page mark at its left end, computed once into static storage.
static constexpr int32_t kButtonWidth = 175;
static constexpr int32_t kButtonHeight = 20;

static const std::array<uint8_t, kButtonWidth * kButtonHeight * 3>& ButtonPixels() {
    static const std::array<uint8_t, kButtonWidth * kButtonHeight * 3> pixels = [] {
        std::array<uint8_t, kButtonWidth * kButtonHeight * 3> p{};
        for (int32_t y = 0; y < kButtonHeight; ++y) {
            for (int32_t x = 0; x < kButtonWidth; ++x) {
                // The grey falls by 3 per row, from 215 in row 0 to 158 in row 19, and the rim
                // then replaces it on the outermost pixels.
                uint8_t grey = uint8_t(215 - y * 3);
                const bool rim = x == 0 || y == 0 || x == kButtonWidth - 1 || y == kButtonHeight - 1;
                if (rim) grey = 96;
                uint8_t* px = &p[std::size_t(y * kButtonWidth + x) * 3];
                px[0] = px[1] = px[2] = grey;
                const bool mark = x >= 6 && x < 18 && y >= 4 && y < 16;
                if (mark && !rim) {
                    // Bytes run blue, green, red, so 200, 120, 40 is a blue tone.
                    px[0] = 200;
                    px[1] = 120;
                    px[2] = 40;
                }
            }
        }
        return p;
    }();
    return pixels;
}

const ResourcePicture* FindResourcePicture(int32_t number) {
    static const ResourcePicture documentationButton = {20804, kButtonWidth, kButtonHeight, ButtonPixels().data()};
    if (number == documentationButton.number) return &documentationButton;
    return nullptr;
}
