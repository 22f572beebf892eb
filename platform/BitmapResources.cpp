/*
 * Fills a BitmapResource from one of two sources: number 1080 is painted from the character grid
 * below, and other numbers are looked up in the resource store. Both paths build the rows with the
 * same layout, so a caller handles either result alike. Nothing is kept between calls; the pixels
 * are built anew each time.
 */
#include "platform/BitmapResources.h"

#include "platform/resources/ResourceStore.h"

#include <cstring>

// The question mark of resource 1080: a dark glyph on a light grey ground, 37 × 32.
static const char* const kQuestionMark[32] = {
    "                                     ",
    "                                     ",
    "                                     ",
    "              #########              ",
    "            #############            ",
    "           ###############           ",
    "          #####       #####          ",
    "          ####         ####          ",
    "          ####         ####          ",
    "                       ####          ",
    "                      #####          ",
    "                    ######           ",
    "                  #######            ",
    "                 ######              ",
    "                #####                ",
    "                ####                 ",
    "                ####                 ",
    "                ####                 ",
    "                ####                 ",
    "                                     ",
    "                                     ",
    "                                     ",
    "                ####                 ",
    "               ######                ",
    "               ######                ",
    "                ####                 ",
    "                                     ",
    "                                     ",
    "                                     ",
    "                                     ",
    "                                     ",
    "                                     ",
};

// Loads into a local image first, so a failed lookup returns before any field of out is written.
static bool FromStore(int32_t number, BitmapResource& out) {
    ResourceImage image;
    if (!LoadResourceImage(ResourceKind::Bitmap, number, image)) return false;
    out.width = image.width;
    out.height = image.height;
    out.bitCount = 24;
    // Rounds the row up to a multiple of 4: a width of 5 needs 15 bytes and gets 16.
    const int32_t rowBytes = (out.width * 3 + 3) & ~3;
    out.rows.assign(size_t(rowBytes) * size_t(out.height), 0);
    for (int32_t y = 0; y < out.height; ++y) {
        for (int32_t x = 0; x < out.width; ++x) {
            // The source is indexed by width alone, without row padding, while the destination
            // steps by rowBytes; the two strides must not be mixed.
            const uint32_t pixel = image.pixels[size_t(y) * size_t(out.width) + size_t(x)];
            uint8_t* p = &out.rows[size_t(y) * size_t(rowBytes) + size_t(x) * 3u];
            // The low byte goes first and the top byte is dropped: 0x00112233 is stored as 33, 22,
            // 11.
            p[0] = uint8_t(pixel);
            p[1] = uint8_t(pixel >> 8);
            p[2] = uint8_t(pixel >> 16);
        }
    }
    return true;
}

bool FindBitmapResource(int32_t number, BitmapResource& out) {
    if (number != 1080) return FromStore(number, out);
    // Both sizes must match the grid, since the loops index it without a check.
    out.width = 37;
    out.height = 32;
    out.bitCount = 24;
    // 37 pixels take 111 bytes, so each row ends in one pad byte, left zero.
    const int32_t rowBytes = (out.width * 3 + 3) & ~3;
    out.rows.assign(size_t(rowBytes) * size_t(out.height), 0);
    for (int32_t y = 0; y < out.height; ++y) {
        for (int32_t x = 0; x < out.width; ++x) {
            const bool ink = kQuestionMark[y][x] == '#';
            uint8_t* p = &out.rows[size_t(y) * size_t(rowBytes) + size_t(x) * 3u];
            // A '#' is stored as 160, 40, 40 and a blank as 210 three times.
            const uint8_t value = ink ? 40 : 210;
            p[0] = ink ? 160 : value;  // a blue-grey glyph
            p[1] = value;
            p[2] = value;
        }
    }
    return true;
}
