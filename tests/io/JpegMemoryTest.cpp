// The JPEG memory destination and source against libjpeg's own memory managers.

#include "foundation/JpegMemory.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Runs the JPEG memory destination and source through real libjpeg calls. Seeded noise is
// compressed once through jpegMemoryDest and once through jpeg_mem_dest, and the two outputs must
// be byte for byte equal. Compressed blocks are then decoded through jpegMemorySrc whole, halved
// and with size zero. While decoding, libjpeg sees only the jpeg_error_mgr, and the handlers cast
// that pointer back to Trap, so manager has to stay the first member.
struct Trap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    int warnings = 0;
};

[[noreturn]] void TrapExit(j_common_ptr info) { std::longjmp(reinterpret_cast<Trap*>(info->err)->jump, 1); }
void CountWarning(j_common_ptr info, int level) {
    // Negative levels are libjpeg's corrupt-data warnings; levels from zero up are trace messages
    // and are not counted.
    if (level < 0) ++reinterpret_cast<Trap*>(info->err)->warnings;
}

// The fixed seed makes the pixels repeatable, and noise leaves the compressor little to save.
std::vector<uint8_t> NoisyRgb(int w, int h) {
    std::mt19937 random(3);
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (uint8_t& b : rgb) b = uint8_t(random());
    return rgb;
}

// Compresses with either our destination or libjpeg's jpeg_mem_dest, same settings.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& rgb, int w, int h, bool ours) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    std::vector<uint8_t> block;
    uint32_t* count = nullptr;
    unsigned char* libraryBuffer = nullptr;
    unsigned long librarySize = 0;
    if (ours)
        jpegMemoryDest(&c, nullptr, &block, &count);
    else
        jpeg_mem_dest(&c, &libraryBuffer, &librarySize);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    // jpeg_set_defaults picks its settings from the input colour space, so this must be set before
    // it.
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + size_t(c.next_scanline) * w * 3);
        jpeg_write_scanlines(&c, &row, 1);
    }
    // Finishing flushes the last bytes, and jpeg_mem_dest stores its final pointer and size only
    // then, so the results are read after this call.
    jpeg_finish_compress(&c);
    std::vector<uint8_t> result;
    if (ours) {
        EXPECT_EQ(*count, block.size());
        result = block;
    } else {
        result.assign(libraryBuffer, libraryBuffer + librarySize);
    }
    jpeg_destroy_compress(&c);
    // jpeg_mem_dest leaves its malloc'd buffer to the caller; with our destination the pointer is
    // still null and free does nothing.
    std::free(libraryBuffer);
    return result;
}

TEST(JpegMemory, DestinationMatchesLibraryMemoryDestination) {
    // A small picture at quality 100 compresses to more than its raw size (its headers
    // alone take some 600 bytes): the block grows instead of overrunning.
    for (auto [w, h] : {std::pair{8, 8}, std::pair{37, 32}, std::pair{200, 150}}) {
        SCOPED_TRACE(w);
        const std::vector<uint8_t> rgb = NoisyRgb(w, h);
        const std::vector<uint8_t> ours = Compress(rgb, w, h, true);
        const std::vector<uint8_t> library = Compress(rgb, w, h, false);
        EXPECT_EQ(ours, library);
        ASSERT_GE(ours.size(), 2u);
        EXPECT_EQ(ours[0], 0xFF);
        EXPECT_EQ(ours[1], 0xD8);
        // The raw 8 by 8 picture is only 8 * 8 * 3 = 192 bytes, less than the headers alone.
        if (w == 8) {
            EXPECT_GT(ours.size(), size_t(w) * h * 3);
        }
    }
}

// Decodes the block; answers the rows read (-1 on an error exit) and counts warnings.
int Decode(const std::vector<uint8_t>& data, uint32_t size, int& outWarnings, std::vector<uint8_t>* outPixels) {
    jpeg_decompress_struct d;
    Trap trap;
    d.err = jpeg_std_error(&trap.manager);
    // jpeg_std_error fills in every handler, so the replacements must come after it.
    trap.manager.error_exit = TrapExit;
    trap.manager.emit_message = CountWarning;
    // The jump target must be set before the first libjpeg call that can fail, since TrapExit
    // jumps here.
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_decompress(&d);
        outWarnings = trap.warnings;
        return -1;
    }
    jpeg_create_decompress(&d);
    jpegMemorySrc(&d, nullptr, data.data(), size);
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    // The output dimensions are settled by jpeg_start_decompress, so the row is sized only now.
    std::vector<uint8_t> row(size_t(d.output_width) * d.output_components);
    int rows = 0;
    while (d.output_scanline < d.output_height) {
        JSAMPROW line = row.data();
        jpeg_read_scanlines(&d, &line, 1);
        if (outPixels != nullptr) outPixels->insert(outPixels->end(), row.begin(), row.end());
        ++rows;
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    outWarnings = trap.warnings;
    return rows;
}

TEST(JpegMemory, SourceReadsWholeCutAndEmptyBlocks) {
    const int w = 120, h = 90;
    const std::vector<uint8_t> jpeg = Compress(NoisyRgb(w, h), w, h, true);
    int warnings = 0;
    std::vector<uint8_t> pixels;
    EXPECT_EQ(Decode(jpeg, uint32_t(jpeg.size()), warnings, &pixels), h);
    EXPECT_EQ(warnings, 0);
    EXPECT_EQ(pixels.size(), size_t(w) * h * 3);

    // Cut short: every row still comes out, with one premature-end warning.
    EXPECT_EQ(Decode(jpeg, uint32_t(jpeg.size() / 2), warnings, nullptr), h);
    // Decode overwrites the count with that of its own run, so the zero from the whole block does
    // not carry over.
    EXPECT_GE(warnings, 1);
    // Nothing at all: the empty-input error.
    EXPECT_EQ(Decode(jpeg, 0, warnings, nullptr), -1);
}

}  // namespace
