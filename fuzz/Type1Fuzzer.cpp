// Type 1 fonts (PFA and PFB): parsed whole, then converted to outlines.

#include "text/Font.h"
#include "text/Type1FontParser.h"

#include "FuzzSupport.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return tolbfuzz::AtCommandBoundary([&] {
        if (size > (1u << 24)) return;
        tolbrane::Font font;
        font.fileKind = tolbrane::Font::kType1;
        std::strcpy(font.name, "Fuzz");
        {
            tolbrane::Type1FontParser parser(font);
            (void)parser.ParseData(data, uint32_t(size));
        }
        (void)font.ConvertGlyphs();
    });
}
