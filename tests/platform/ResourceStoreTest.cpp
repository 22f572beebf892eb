/*
 * Loads stored pictures by kind and number and checks their sizes, pixels and hot spots.
 * LoadResourceImage delivers 32-bit pixels with alpha in the top byte; FindBitmapResource delivers
 * the same bitmap as padded rows of three bytes a pixel, and one test compares the two forms.
 * ListResources supplies the numbers for the cursor checks and for the contact sheet, so what it
 * lists must also load. The sheet is drawn with cairo and left as a PNG in the temporary
 * directory.
 */
#include "platform/BitmapResources.h"
#include "platform/resources/ResourceStore.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace {

// Numbers and sizes that the windows and controls rely on.
TEST(ResourceStore, HoldsTheNumberedArtworkAtItsSizes) {
    struct Case {
        ResourceKind kind;
        int32_t number;
        int32_t width;
        int32_t height;
    };
    const Case cases[] = {
        {ResourceKind::Bitmap, 22004, 10, 16}, {ResourceKind::Bitmap, 22005, 49, 16},
        {ResourceKind::Bitmap, 22006, 10, 16}, {ResourceKind::Bitmap, 22007, 10, 16},
        {ResourceKind::Bitmap, 22008, 49, 16}, {ResourceKind::Bitmap, 22009, 10, 16},
        {ResourceKind::Bitmap, 22010, 6, 6},   {ResourceKind::Bitmap, 22000, 3, 6},
        {ResourceKind::Bitmap, 22002, 15, 6},  {ResourceKind::Bitmap, 22003, 3, 6},
        {ResourceKind::Bitmap, 22020, 16, 20}, {ResourceKind::Bitmap, 22021, 16, 20},
        {ResourceKind::Bitmap, 22022, 20, 25}, {ResourceKind::Bitmap, 1087, 14, 17},
        {ResourceKind::Bitmap, 1088, 14, 17},  {ResourceKind::Bitmap, 1089, 14, 17},
        {ResourceKind::Bitmap, 20635, 14, 17}, {ResourceKind::Bitmap, 1133, 176, 142},
        {ResourceKind::Bitmap, 20836, 36, 32}, {ResourceKind::Bitmap, 28100, 37, 32},
        {ResourceKind::Bitmap, 28103, 30, 22}, {ResourceKind::Bitmap, 358, 34, 30},
        {ResourceKind::Bitmap, 28102, 45, 45}, {ResourceKind::Bitmap, 20648, 8, 8},
        {ResourceKind::Bitmap, 20803, 850, 635}, {ResourceKind::Bitmap, 20800, 1000, 635},
        {ResourceKind::Bitmap, 1029, 36, 22},  {ResourceKind::Bitmap, 104, 24, 22},
        {ResourceKind::Bitmap, 20642, 11, 15}, {ResourceKind::Bitmap, 1651, 11, 15},
        {ResourceKind::Cursor, 208, 32, 32},   {ResourceKind::Cursor, 217, 32, 32},
        {ResourceKind::Cursor, 218, 32, 32},   {ResourceKind::Cursor, 360, 32, 32},
        {ResourceKind::Cursor, 364, 32, 32},   {ResourceKind::Cursor, 762, 32, 32},
        {ResourceKind::Icon, 209, 32, 32},
    };
    for (const Case& c : cases) {
        // The trace adds the resource number to a failure message, since the assertions below
        // would otherwise not tell which row of the table failed.
        SCOPED_TRACE(c.number);
        ResourceImage image;
        ASSERT_TRUE(LoadResourceImage(c.kind, c.number, image));
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        ASSERT_EQ(image.pixels.size(), size_t(c.width) * size_t(c.height));
        // Drawn, not blank: more than one colour.
        const std::set<uint32_t> colours(image.pixels.begin(), image.pixels.end());
        // A set keeps one copy of each pixel value, so a picture filled with a single value gives
        // size 1 and fails.
        EXPECT_GT(colours.size(), 1u);
    }
    ResourceImage untouched;
    // The 7 is a marker: a failed load must leave the caller's image as it was, so the width has
    // to read 7 afterwards.
    untouched.width = 7;
    EXPECT_FALSE(LoadResourceImage(ResourceKind::Bitmap, 4, untouched));
    EXPECT_EQ(untouched.width, 7);
    EXPECT_FALSE(HasResource(ResourceKind::Cursor, 22020));  // numbers belong to one kind
}

TEST(ResourceStore, CursorsHaveHotSpotsAndTransparentGround) {
    for (int32_t number : ListResources(ResourceKind::Cursor)) {
        SCOPED_TRACE(number);
        ResourceImage cursor;
        ASSERT_TRUE(LoadResourceImage(ResourceKind::Cursor, number, cursor));
        // The hot spot is a pixel of the picture itself, so it runs from 0 to width - 1 and height
        // - 1; for a 32 by 32 cursor, 31 is the last valid value.
        EXPECT_GE(cursor.hotX, 0);
        EXPECT_LT(cursor.hotX, cursor.width);
        EXPECT_GE(cursor.hotY, 0);
        EXPECT_LT(cursor.hotY, cursor.height);
        const auto transparent = std::count_if(cursor.pixels.begin(), cursor.pixels.end(),
                                               [](uint32_t p) { return (p >> 24) == 0; });
        // Dark means at least half opaque with a blue byte below 128. The alpha test is needed
        // because a fully transparent pixel may hold zero colour bytes and would otherwise count
        // as black.
        const auto dark = std::count_if(cursor.pixels.begin(), cursor.pixels.end(),
                                        [](uint32_t p) { return (p >> 24) >= 128 && (p & 0xFF) < 128; });
        EXPECT_GT(transparent, 200);
        EXPECT_GT(dark, 10);  // a dark shape to see on a light ground
    }
    ResourceImage fourWay;
    ASSERT_TRUE(LoadResourceImage(ResourceKind::Cursor, 362, fourWay));
    EXPECT_EQ(fourWay.hotX, 16);
    EXPECT_EQ(fourWay.hotY, 16);
}

TEST(ResourceStore, BitmapResourcesComeFromTheStore) {
    BitmapResource bar;
    ASSERT_TRUE(FindBitmapResource(22020, bar));
    EXPECT_EQ(bar.width, 16);
    EXPECT_EQ(bar.height, 20);
    // Rows are padded to a multiple of 4 bytes: 16 pixels take 48 bytes, (48 + 3) & ~3 is still
    // 48, and 20 rows make 960 bytes.
    EXPECT_EQ(bar.rows.size(), size_t((16 * 3 + 3) & ~3) * 20u);
    ResourceImage image;
    ASSERT_TRUE(LoadResourceImage(ResourceKind::Bitmap, 22020, image));
    // Row 10, column 8 is pixel 168 here and byte 10 * 48 + 24 = 504 in the rows below. Both index
    // from the same end, so the two forms must store their rows in the same vertical order.
    const uint32_t centre = image.pixels[10 * 16 + 8];
    const uint8_t* p = &bar.rows[10 * 48 + 8 * 3];
    EXPECT_EQ(p[0], centre & 0xFF);  // blue, green, red
    EXPECT_EQ(p[2], (centre >> 16) & 0xFF);
    BitmapResource missing;
    EXPECT_FALSE(FindBitmapResource(3, missing));
    EXPECT_TRUE(FindBitmapResource(1080, missing));  // the missing-image question mark
}

// Digits 0 to 9, three by five cells each.
const char* const kDigits[10] = {"####.##.##.####", "..#..#..#..#..#", "###..#####..###", "###..####..####",
                                 "#.##.####..#..#", "####..###..####", "####..####.####", "###..#..#..#..#",
                                 "####.#####.####", "####.####..####"};

// Every picture, cursor and icon on one sheet, for a person to look at.
TEST(ResourceStore, ContactSheet) {
    const int cell = 64, columns = 16;
    std::vector<std::pair<ResourceKind, int32_t>> all;
    for (ResourceKind kind : {ResourceKind::Bitmap, ResourceKind::Cursor, ResourceKind::Icon})
        for (int32_t number : ListResources(kind)) all.push_back({kind, number});
    EXPECT_GT(all.size(), 300u);
    // Rounds up so that a partly filled last row gets its space: 301 pictures in 16 columns need
    // (301 + 15) / 16 = 19 rows.
    const int rows = static_cast<int>((all.size() + columns - 1) / columns);
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, columns * cell, rows * cell);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (size_t i = 0; i < all.size(); ++i) {
        ResourceImage image;
        ASSERT_TRUE(LoadResourceImage(all[i].first, all[i].second, image));
        // Small pictures are shown twice their size, large ones scaled down to their cell.
        const int longest = std::max(image.width, image.height);
        // The picture has 50 of the cell's 64 pixels, the rest being label and margin. A longest
        // side of 25 is doubled to 50, 26 stays at its own size, and 1000 is scaled by 0.05.
        const double scale = longest * 2 <= cell - 14 ? 2.0 : std::min(1.0, (cell - 14.0) / longest);
        // Cairo's ARGB32 format expects colours already multiplied by alpha, so a copy is
        // converted and the loaded image stays unchanged.
        std::vector<uint32_t> premultiplied(image.pixels);
        for (uint32_t& p : premultiplied) {
            const uint32_t a = p >> 24;
            // Adding 127 before the division rounds to the nearest value: colour 200 at alpha 128
            // gives (25600 + 127) / 255 = 100. Alpha 255 returns the colour unchanged and alpha 0
            // gives 0.
            const auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
            p = (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
        }
        // The surface borrows the vector's memory instead of copying it, so the vector must stay
        // alive and keep its size until the surface is destroyed further down.
        cairo_surface_t* picture = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(premultiplied.data()), CAIRO_FORMAT_ARGB32, image.width, image.height,
            image.width * 4);
        const int x = static_cast<int>(i % columns) * cell, y = static_cast<int>(i / columns) * cell;
        // Saving and restoring confines the shift and scale to this picture; without it they would
        // pile up from cell to cell and the label would be scaled too.
        cairo_save(cr);
        cairo_translate(cr, x + 2, y + 13);
        cairo_scale(cr, scale, scale);
        // The source is set after the transform because cairo fixes a pattern to the user space in
        // force at that moment; this is what makes the picture scale.
        cairo_set_source_surface(cr, picture, 0, 0);
        // Nearest sampling turns a doubled pixel into a sharp 2 by 2 block, where the default
        // filter would blur it.
        if (scale == 2.0) cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(picture);
        // The number under it in a tiny digit font: red for bitmaps, blue for cursors, green for
        // the icon.
        const std::string label = std::to_string(all[i].second);
        if (all[i].first == ResourceKind::Bitmap) cairo_set_source_rgb(cr, 0.7, 0, 0);
        else if (all[i].first == ResourceKind::Cursor) cairo_set_source_rgb(cr, 0, 0, 0.8);
        else cairo_set_source_rgb(cr, 0, 0.5, 0);
        // A digit is 3 cells of 2 pixels wide plus a gap of 2, hence the step of 8. A five-digit
        // number ends 38 pixels after its start, well within the cell.
        for (size_t d = 0; d < label.size(); ++d) {
            const char* glyph = kDigits[label[d] - '0'];
            for (int row = 0; row < 5; ++row)
                for (int column = 0; column < 3; ++column)
                    if (glyph[row * 3 + column] == '#')
                        cairo_rectangle(cr, x + 2 + int(d) * 8 + column * 2, y + 1 + row * 2, 2, 2);
        }
        // The rectangles of all digits were gathered in one path, so a single fill paints the
        // whole label and empties the path for the next one.
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    const std::string path = (std::filesystem::temp_directory_path() / "tolbrane-resources.png").string();
    EXPECT_EQ(cairo_surface_write_to_png(sheet, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(sheet);
}

}  // namespace
