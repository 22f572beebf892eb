// Paths and UTF conversion: every UTF converter in both modes with short and ample
// targets, and the path helpers on the bytes as a file name or path text.

#include "foundation/FilePaths.h"
#include "foundation/PathString.h"
#include "foundation/TextEncoding.h"

#include "FuzzSupport.h"

#include <cstring>
#include <string>
#include <vector>

template <class From, class To, class Convert>
static void ConvertAll(const std::vector<From>& source, size_t targetSize, Convert convert) {
    for (UtfMode mode : {UtfMode::Strict, UtfMode::Lenient}) {
        // Exact-size buffers: the sanitizers see any write or read past the end.
        std::vector<To> target(targetSize);
        // Both pointers are set afresh for each mode, so the lenient pass starts from the
        // beginning of the source and of a new target, wherever the strict pass left them.
        const From* from = source.data();
        To* to = target.data();
        (void)convert(from, source.data() + source.size(), to, target.data() + target.size(), mode);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return tolbfuzz::AtCommandBoundary([&] {
        const std::vector<uint8_t> bytes(data, data + size);
        // Division drops a trailing partial unit: 7 bytes give three 16-bit units and one 32-bit
        // unit. The bytes are copied because data need not be aligned for wider types.
        std::vector<char16_t> units16(size / 2);
        if (!units16.empty()) std::memcpy(units16.data(), data, units16.size() * 2);
        std::vector<char32_t> units32(size / 4);
        if (!units32.empty()) std::memcpy(units32.data(), data, units32.size() * 4);

        // For 10 input bytes the targets hold 1, 6 and 44 units; for an empty input 1, 1 and 4, so
        // a target is never empty.
        for (size_t target : {size_t(1), size / 2 + 1, size * 4 + 4}) {
            ConvertAll<uint8_t, char16_t>(bytes, target, Utf8ToUtf16);
            ConvertAll<uint8_t, char32_t>(bytes, target, Utf8ToUtf32);
            ConvertAll<char16_t, uint8_t>(units16, target, Utf16ToUtf8);
            ConvertAll<char16_t, char32_t>(units16, target, Utf16ToUtf32);
            ConvertAll<char32_t, char16_t>(units32, target, Utf32ToUtf16);
            ConvertAll<char32_t, uint8_t>(units32, target, Utf32ToUtf8);
        }
        // Starting at every offset also covers starts in the middle of a sequence and sequences
        // cut off by the end of the input.
        for (size_t i = 0; i < size; ++i) (void)IsLegalUtf8Sequence(data + i, data + size);
        // The length stops at size, so a 2-byte input is tried with lengths 1 and 2 only.
        for (int length = 1; length <= 4 && size_t(length) <= size; ++length) (void)IsLegalUtf8(data, length);

        const std::string text(reinterpret_cast<const char*>(data), size);  // cut at the first zero
        const char* cText = text.c_str();
        PathString path;
        for (PathSource source : {PathSource::Internal, PathSource::Native}) {
            ToInternalPath(path, cText, source);
            // The edits below build on one another in this copy, while path keeps the converted
            // text.
            PathString copy = path;
            (void)CutAtLastSlash(copy, KeepSlash::Yes);
            ReplaceExtension(copy, ".qvp");
            ReplaceFileNameOfPath(copy, cText);
            OverwriteBaseNameTail(copy, cText);
            AppendPathComponent(copy, cText);
        }
        ConvertNativePath(path, cText);
        CopyPathForwardSlashes(path, cText);
        char name[260];
        GetFileNameOfPath(cText, name, sizeof name);
        char sanitised[300];
        // Longer text is cut to 299 bytes plus the terminating zero.
        std::snprintf(sanitised, sizeof sanitised, "%s", cText);
        (void)SanitiseFileName(sanitised);
        PathString joined;
        (void)JoinPath(cText, joined, cText);
        (void)IsMovFileName(cText);
    });
}
