/*
 * Turns pixel rows into JPEG data and back, and carries that data through a scene-command stream
 * as raw bytes or hex text. Writing goes from blue-green-red rows through EncodeThumbnailJpeg to
 * WriteThumbnailJpegBlock, which prints size, keyword, count and data. Reading starts at the
 * count, gathers the bytes, undoes the hex and hands them to DecodeThumbnailJpeg. libjpeg reports
 * fatal errors by a long jump back into the coding function, which frees the codec and returns -1.
 */
#include "foundation/ThumbnailBlock.h"

#include "foundation/CommandIO.h"
#include "foundation/JpegMemory.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// ---- JPEG coding -------------------------------------------------------------------------

namespace {
/// libjpeg's standard error manager whose error exit returns to the coder instead of
/// ending the process.
struct JpegErrorTrap {
    // Must stay the first member: libjpeg hands back a pointer to the manager, and JpegErrorExit
    // casts it to the whole trap.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};
}  // namespace

[[noreturn]] static void JpegErrorExit(j_common_ptr info) {
    auto* trap = reinterpret_cast<JpegErrorTrap*>(info->err);
    // libjpeg requires that its error exit does not return. The jump lands in the setjmp of the
    // function that owns the trap, so that function must still be running.
    std::longjmp(trap->jump, 1);
}

// Messages of damaged data stay quiet: the caller reports the failure.
static void JpegQuietMessage(j_common_ptr) {}

// Compresses rows (3 bytes a pixel, RGB) prepared by the caller. Kept apart with only
// plain locals, since the error exit jumps back into it.
static int32_t CompressRows(const uint8_t* rgb, int32_t w, int32_t h, int32_t quality, std::vector<uint8_t>& out) {
    jpeg_compress_struct compressor;
    JpegErrorTrap trap;
    compressor.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = JpegErrorExit;
    trap.manager.output_message = JpegQuietMessage;
    // Has to be set before the first libjpeg call that can fail, or the error exit would jump to a
    // buffer never filled.
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_compress(&compressor);
        return -1;
    }
    jpeg_create_compress(&compressor);
    uint32_t* written = nullptr;
    jpegMemoryDest(&compressor, nullptr, &out, &written);
    compressor.image_width = JDIMENSION(w);
    compressor.image_height = JDIMENSION(h);
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compressor);
    jpeg_set_quality(&compressor, quality, TRUE);
    jpeg_start_compress(&compressor, TRUE);
    while (compressor.next_scanline < compressor.image_height) {
        // libjpeg takes a non-const row pointer but only reads from it when compressing. The rows
        // are packed, w * 3 bytes apart with no padding.
        JSAMPROW row = const_cast<JSAMPROW>(rgb + size_t(compressor.next_scanline) * size_t(w) * 3u);
        jpeg_write_scanlines(&compressor, &row, 1);
    }
    jpeg_finish_compress(&compressor);
    // The byte count is read after finishing, since that step still writes the end of the JPEG.
    out.resize(*written);
    jpeg_destroy_compress(&compressor);
    return 0;
}

// Repacks the rows into a tight RGB buffer and compresses that. The buffer belongs to this
// function and not to CompressRows, so an error jump there never passes over its destructor. `out`
// is emptied even when the rows are refused.
int32_t EncodeThumbnailJpeg(const ThumbnailRows& pixels, std::vector<uint8_t>& out, int32_t quality) {
    out.clear();
    const int32_t width = pixels.width;
    const int32_t height = pixels.height;
    if (width <= 0 || height <= 0 || pixels.rows == nullptr) return -1;
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3u);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* source = pixels.rows + size_t(y) * size_t(pixels.rowBytes);
        uint8_t* target = rgb.data() + size_t(y) * size_t(width) * 3u;
        // Stepping by `step` passes over the fourth byte of 4-byte pixels, so it does not reach
        // the JPEG.
        for (int32_t x = 0; x < width; ++x, source += pixels.step, target += 3) {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
        }
    }
    return CompressRows(rgb.data(), width, height, quality, out);
}

int32_t DecodeThumbnailJpeg(const uint8_t* data, uint32_t length, const ThumbnailRows& target) {
    if (target.width <= 0 || target.height <= 0 || target.rows == nullptr || data == nullptr) return -1;
    jpeg_decompress_struct decompressor;
    JpegErrorTrap trap;
    decompressor.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = JpegErrorExit;
    trap.manager.output_message = JpegQuietMessage;
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_decompress(&decompressor);
        return -1;
    }
    jpeg_create_decompress(&decompressor);
    jpegMemorySrc(&decompressor, nullptr, data, length);
    jpeg_read_header(&decompressor, TRUE);
    // Grey or CMYK data is turned into RGB by the library, or refused.
    decompressor.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decompressor);
    if (decompressor.output_components != 3) {
        jpeg_destroy_decompress(&decompressor);
        return -1;
    }
    const JDIMENSION outWidth = decompressor.output_width;
    // Taken from the decompressor's image pool, so that destroying the decompressor frees it on
    // the error path as well.
    JSAMPARRAY line = (*decompressor.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decompressor), JPOOL_IMAGE,
                                                         outWidth * 3u, 1);
    // A picture narrower than the target leaves the remaining columns as they were, just as a
    // fourth byte in each pixel is left alone.
    const int32_t columns = std::min<int32_t>(target.width, int32_t(outWidth));
    while (decompressor.output_scanline < decompressor.output_height) {
        // Taken before the read, which advances output_scanline.
        const int32_t i = int32_t(decompressor.output_scanline);
        jpeg_read_scanlines(&decompressor, line, 1);
        // Surplus rows are still read and dropped, because jpeg_finish_decompress raises an error
        // when scanlines are left over.
        if (i >= target.height) continue;
        uint8_t* row = target.rows + size_t(i) * size_t(target.rowBytes);
        const uint8_t* source = line[0];
        for (int32_t x = 0; x < columns; ++x, row += target.step, source += 3) {
            row[0] = source[2];
            row[1] = source[1];
            row[2] = source[0];
        }
    }
    jpeg_finish_decompress(&decompressor);
    jpeg_destroy_decompress(&decompressor);
    return 0;
}

// ---- Thumbnail block ---------------------------------------------------------------------

// The hex text of one line holds at most this many JPEG bytes (the line buffer's size).
static constexpr int32_t kMaxHexBytes = (CommandIO::kLineBufferSize - 1) / 2;

int32_t WriteThumbnailPixels(CommandIO& io, bool raw, const ThumbnailRows& pixels) {
    std::vector<uint8_t> jpeg;
    if (EncodeThumbnailJpeg(pixels, jpeg, 100) != 0) return -1;
    // A picture too large for one line of hex text at full quality is stored at the
    // best quality that fits rather than cut.
    for (int32_t quality = 90; !raw && int32_t(jpeg.size()) > kMaxHexBytes && quality > 0; quality -= 15) {
        // Tries 90, 75, 60, 45, 30 and 15 until one fits. If even 15 is too large, the block
        // writer refuses it and nothing is written.
        if (EncodeThumbnailJpeg(pixels, jpeg, quality) != 0) return -1;
    }
    return WriteThumbnailJpegBlock(io, raw, pixels.width, pixels.height, jpeg);
}

int32_t WriteThumbnailJpegBlock(CommandIO& io, bool raw, int32_t width, int32_t height,
                                const std::vector<uint8_t>& jpeg) {
    // Tested before the first line is printed, so a refusal leaves no half-written block in the
    // stream.
    if (!raw && int32_t(jpeg.size()) > kMaxHexBytes) return -1;
    io.PrintLine("ThumbnailSize %d %d\n", width, height);
    io.PrintLine(raw ? "JPEGBinaryThumbnail\n" : "JPEGThumbnail\n");
    const int32_t n = int32_t(jpeg.size());
    if (raw) {
        io.PrintLine("%d\n", n);
        io.WriteBytes(jpeg.data(), n);
        return 0;
    }
    // Hex text is counted in characters, not bytes: 300 JPEG bytes are announced as 600, and the
    // reader halves the number again.
    io.PrintLine("%d\n", 2 * n);
    io.FormatHex(jpeg.data(), n);
    io.WriteLine();
    return 0;
}

static int HexDigit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Expects the stream to stand just before the count. A failed decode is ignored on purpose: the
// block has been consumed, so reading can go on after it, and `outJpeg` still receives the bytes.
int32_t ReadThumbnailPixels(CommandIO& io, bool raw, const ThumbnailRows& pixels, std::vector<uint8_t>* outJpeg) {
    if (outJpeg != nullptr) outJpeg->clear();
    const int32_t width = pixels.width;
    const int32_t height = pixels.height;
    if (width <= 0 || height <= 0 || pixels.rows == nullptr) return -1;
    int count = 0;
    if (io.ReadSwitch(&count) != 0) return -1;
    // A JPEG of this picture is never larger than a few times its raw pixels plus its
    // headers; a larger count is damage, and would make the reader allocate without bound.
    const int64_t limit = int64_t(width) * height * 3 * 4 + 65536;
    // Doubled because hex text takes two characters a byte. For 100 x 80 pixels the limit is 96000
    // + 65536 = 161536, so counts up to 323072 pass.
    if (count <= 0 || count > limit * 2) return -1;
    // The spare bytes take the up to 19 that the raw branch may read beyond `count`.
    std::vector<uint8_t> buffer(size_t(count) + 32u);
    if (raw) {
        if (io.ReadBytes(buffer.data(), count) != 0) return -1;
        // Newlines ahead of the data are not part of the JPEG, which begins with FF D8. With one
        // newline and a count of 500, the first read holds 499 JPEG bytes, one more is read behind
        // them, and decoding starts at offset 1. A run of 20 is taken as data and nothing is
        // skipped.
        int32_t k = 0;
        while (k < 20 && k < count && buffer[size_t(k)] == '\n') ++k;
        if (k == 20) k = 0;
        if (k > 0) {
            if (io.ReadBytes(buffer.data() + count, k) != 0) return -1;
        }
        (void)DecodeThumbnailJpeg(buffer.data() + k, uint32_t(count), pixels);
        if (outJpeg != nullptr) outJpeg->assign(buffer.begin() + k, buffer.begin() + k + count);
        return 0;
    }
    uint8_t first = ' ';
    do {
        if (io.ReadBytes(&first, 1) != 0) return -1;
    } while (first == ' ');
    // The character that ended the run of spaces is already the first hex digit, so only count - 1
    // are left to read.
    buffer[0] = first;
    if (count > 1 && io.ReadBytes(buffer.data() + 1, count - 1) != 0) return -1;
    const int32_t bytes = count / 2;
    for (int32_t i = 0; i < bytes; ++i) {
        const int high = HexDigit(buffer[size_t(2 * i)]);
        const int low = HexDigit(buffer[size_t(2 * i + 1)]);
        // Decoding in place works because byte i is stored only after digits 2i and 2i + 1 are
        // read, and i never passes 2i. A pair with a non-hex character becomes 0, which keeps the
        // later bytes in position.
        buffer[size_t(i)] = uint8_t(high < 0 || low < 0 ? 0 : (high << 4) | low);
    }
    (void)DecodeThumbnailJpeg(buffer.data(), uint32_t(bytes), pixels);
    if (outJpeg != nullptr) outJpeg->assign(buffer.begin(), buffer.begin() + bytes);
    return 0;
}
