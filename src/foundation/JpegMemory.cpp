/*
 * Connects libjpeg's data managers to a stdio file or memory. The two public functions install
 * callbacks in the codec object, and libjpeg then drives them: compressed output collects in a
 * chunk buffer that Deliver passes on when it is full and once more at the end, while input is
 * refilled chunk by chunk on demand. The state sits in structs allocated from the codec's own
 * pools, so nothing here frees it.
 */
#include "foundation/JpegMemory.h"

#include <cstring>

#include <jerror.h>

static constexpr size_t kChunk = 4096;

namespace {
// pub has to stay the first member: libjpeg holds a pointer to it, which the callbacks cast back
// to the whole struct.
struct JpegMemoryDestination {
    jpeg_destination_mgr pub;
    FILE* file;
    std::vector<uint8_t>* block;
    uint32_t written;
    JOCTET* buffer;
};

struct JpegMemorySource {
    jpeg_source_mgr pub;
    FILE* file;
    const uint8_t* block;
    uint32_t size;
    uint32_t offset;
    JOCTET* buffer;
    // Set until the first refill is done; tells an empty input from one that ends early.
    bool startOfFile;
};
}  // namespace

// ---- Destination -------------------------------------------------------------------------

static void Deliver(j_compress_ptr compressor, JpegMemoryDestination* dest, size_t count) {
    if (count == 0) return;
    if (dest->file != nullptr && std::fwrite(dest->buffer, 1, count, dest->file) != count)
        ERREXIT(compressor, JERR_FILE_WRITE);
    if (dest->block != nullptr) {
        dest->block->resize(size_t(dest->written) + count);
        std::memcpy(dest->block->data() + dest->written, dest->buffer, count);
        dest->written += uint32_t(count);
    }
}

static void InitDestination(j_compress_ptr compressor) {
    auto* dest = reinterpret_cast<JpegMemoryDestination*>(compressor->dest);
    // The image pool is freed when the image ends, so the buffer is taken anew for each image.
    dest->buffer = static_cast<JOCTET*>(
        (*compressor->mem->alloc_small)(reinterpret_cast<j_common_ptr>(compressor), JPOOL_IMAGE, kChunk));
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kChunk;
}

static boolean EmptyOutputBuffer(j_compress_ptr compressor) {
    auto* dest = reinterpret_cast<JpegMemoryDestination*>(compressor->dest);
    // libjpeg calls this with the buffer full and its counters possibly stale, so the whole chunk
    // goes out whatever free_in_buffer says.
    Deliver(compressor, dest, kChunk);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kChunk;
    return TRUE;
}

static void TermDestination(j_compress_ptr compressor) {
    auto* dest = reinterpret_cast<JpegMemoryDestination*>(compressor->dest);
    // What is left of the last chunk: with 4000 bytes free, 96 are delivered.
    Deliver(compressor, dest, kChunk - dest->pub.free_in_buffer);
    if (dest->file == nullptr) return;
    std::fflush(dest->file);
    if (std::ferror(dest->file)) ERREXIT(compressor, JERR_FILE_WRITE);
}

void jpegMemoryDest(j_compress_ptr compressor, FILE* file, std::vector<uint8_t>* block, uint32_t** outCount) {
    // A manager already present is reused, so it must come from this function: the cast below
    // takes it for this struct.
    if (compressor->dest == nullptr) {
        compressor->dest = static_cast<jpeg_destination_mgr*>((*compressor->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(compressor), JPOOL_PERMANENT, sizeof(JpegMemoryDestination)));
    }
    auto* dest = reinterpret_cast<JpegMemoryDestination*>(compressor->dest);
    dest->pub.init_destination = InitDestination;
    dest->pub.empty_output_buffer = EmptyOutputBuffer;
    dest->pub.term_destination = TermDestination;
    dest->file = file;
    dest->block = block;
    dest->written = 0;
    dest->buffer = nullptr;
    if (block != nullptr) block->clear();
    if (outCount != nullptr) *outCount = &dest->written;
}

// ---- Source ------------------------------------------------------------------------------

static void InitSource(j_decompress_ptr decompressor) {
    reinterpret_cast<JpegMemorySource*>(decompressor->src)->startOfFile = true;
}

static boolean FillInputBuffer(j_decompress_ptr decompressor) {
    auto* src = reinterpret_cast<JpegMemorySource*>(decompressor->src);
    size_t count = 0;
    if (src->block != nullptr) {
        // offset stays at or below size, so this cannot wrap. A block of 10000 bytes arrives as
        // 4096, 4096 and 1808, then 0.
        const uint32_t left = src->size - src->offset;
        count = left < kChunk ? left : kChunk;
        std::memcpy(src->buffer, src->block + src->offset, count);
        src->offset += uint32_t(count);
    } else if (src->file != nullptr) {
        count = std::fread(src->buffer, 1, kChunk, src->file);
    }
    if (count == 0) {
        if (src->startOfFile) ERREXIT(decompressor, JERR_INPUT_EMPTY);
        WARNMS(decompressor, JWRN_JPEG_EOF);
        // A made-up end marker lets libjpeg finish the picture instead of asking for data without
        // end.
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        count = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = count;
    src->startOfFile = false;
    return TRUE;
}

static void SkipInputData(j_decompress_ptr decompressor, long count) {
    if (count <= 0) return;
    auto* src = reinterpret_cast<JpegMemorySource*>(decompressor->src);
    // Ends even past the end of input, as a refill that returns yields at least the two marker
    // bytes. Skipping 5000 with 1000 buffered refills once, then moves 4000 into the new chunk.
    while (count > long(src->pub.bytes_in_buffer)) {
        count -= long(src->pub.bytes_in_buffer);
        (void)FillInputBuffer(decompressor);
    }
    src->pub.next_input_byte += size_t(count);
    src->pub.bytes_in_buffer -= size_t(count);
}

// libjpeg calls this through the pointer, so it must exist; the file may by then be read beyond
// the image.
static void TermSource(j_decompress_ptr) {}

void jpegMemorySrc(j_decompress_ptr decompressor, FILE* file, const uint8_t* block, uint32_t size) {
    if (decompressor->src == nullptr) {
        auto* created = static_cast<JpegMemorySource*>((*decompressor->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(decompressor), JPOOL_PERMANENT, sizeof(JpegMemorySource)));
        created->buffer = static_cast<JOCTET*>((*decompressor->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(decompressor), JPOOL_PERMANENT, kChunk));
        decompressor->src = &created->pub;
    }
    auto* src = reinterpret_cast<JpegMemorySource*>(decompressor->src);
    src->pub.init_source = InitSource;
    src->pub.fill_input_buffer = FillInputBuffer;
    src->pub.skip_input_data = SkipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = TermSource;
    src->pub.next_input_byte = nullptr;
    src->pub.bytes_in_buffer = 0;
    src->file = file;
    src->block = block;
    src->size = block != nullptr ? size : 0;
    src->offset = 0;
}
