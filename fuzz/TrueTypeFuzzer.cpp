// TrueType and OpenType (CFF outlines) fonts and collections: the whole font is parsed,
// then its glyphs are converted to outlines.

#include "text/Font.h"
#include "text/TrueTypeFontParser.h"

#include "FuzzSupport.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return tolbfuzz::AtCommandBoundary([&] {
        if (size > (1u << 24)) return;
        tolbrane::Font font;
        font.fileKind = size >= 4 && std::memcmp(data, "OTTO", 4) == 0 ? tolbrane::Font::kOpenType : tolbrane::Font::kTrueType;
        std::strcpy(font.name, "Fuzz");
        {
            tolbrane::TrueTypeFontParser parser(font);
            (void)parser.ParseData(data, uint32_t(size));
        }
        (void)font.ConvertGlyphs();
    });
}
