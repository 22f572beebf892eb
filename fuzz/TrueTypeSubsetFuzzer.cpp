// TrueType fonts read for a text's subset: the font is written to a file and loaded with a
// short code list, so the reader fetches only the tables and glyph ranges the codes need
// (and composite components as it meets them) instead of reading the whole file.

#include "text/Font.h"

#include "FuzzSupport.h"

#include <cstdio>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return tolbfuzz::AtCommandBoundary([&] {
        if (size > (1u << 24)) return;
        const std::string path = tolbfuzz::WriteScratchFile("subset.ttf", data, size);
        if (path.empty()) return;
        const int32_t kind = size >= 4 && std::memcmp(data, "OTTO", 4) == 0 ? tolbrane::Font::kOpenType
                                                                           : tolbrane::Font::kTrueType;
        tolbrane::CodeList codes;
        for (const char c : std::string("Ag4\xe9"))
            codes.Append(uint16_t(static_cast<unsigned char>(c)));
        tolbrane::Font font(false, kind, "Fuzz", path.c_str(), &codes);
        std::remove(path.c_str());
    });
}
