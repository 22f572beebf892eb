/*
 * Loads a font file into memory under a size limit. The reported length only sizes the first read;
 * a loop then collects whatever the reader still has, so a missing or outdated length does not cut
 * the data short.
 */
#include "text/internal/FontFileBytes.h"

#include "foundation/ByteReader.h"

#include <filesystem>
#include <system_error>

namespace text::detail {

FontFileRead ReadFontFileBytes(const char* path, size_t maxSize, FontFileBuffer& bytes) {
    bytes.clear();
    ByteReader reader;
    reader.OpenFileChecked(path);
    std::error_code error;
    const std::uintmax_t length = std::filesystem::file_size(path, error);
    if (!error && length > 0) {
        if (length > maxSize) {
            reader.Close();
            return FontFileRead::kTooLarge;
        }
        bytes.resize(size_t(length));
        const int n = reader.Read(bytes.data(), int(length));
        // Growing the buffer left its bytes uninitialised, so it is trimmed to what was really
        // read.
        bytes.resize(n > 0 ? size_t(n) : 0);
    }
    // The rest, when the length was unknown or the file grew.
    uint8_t chunk[1 << 12];
    while (reader.HasMore()) {
        const int n = reader.Read(chunk, int(sizeof chunk));
        if (n <= 0) break;
        // Checked before appending, so the buffer never outgrows maxSize.
        if (bytes.size() + size_t(n) > maxSize) {
            reader.Close();
            bytes.clear();
            return FontFileRead::kTooLarge;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    reader.Close();
    return FontFileRead::kRead;
}

}  // namespace text::detail
