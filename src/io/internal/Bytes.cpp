/*
 * Moves whole files between disk and a string in memory, reporting failure as a plain false.
 */
#include "io/internal/Bytes.h"

#include "foundation/AFile.h"

namespace io::detail {

bool ReadWholeFile(const char* path, std::string& outBytes, int64_t maxBytes) {
    outBytes.clear();
    AFile file(path);
    if (file.OpenRead() != 0) return false;
    const int size = file.Size();
    // A file of exactly maxBytes still passes.
    if (size < 0 || size > maxBytes) return false;
    outBytes.resize(size_t(size));
    if (size > 0 && file.Read(outBytes.data(), size) != size) return false;
    (void)file.Close();  // read only: nothing to lose
    return true;
}

bool WriteWholeFile(const char* path, const std::string& bytes, const char* fileType) {
    AFile file(path);
    if (file.OpenWrite(fileType) != 0) return false;
    const int size = int(bytes.size());
    const bool written = bytes.empty() || file.Write(bytes.data(), size) == size;
    // Close comes first in the test so that it runs even after a short write; its own failure also
    // counts.
    return file.Close() == 0 && written;
}

}  // namespace io::detail
