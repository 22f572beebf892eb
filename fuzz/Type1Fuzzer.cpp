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
        // Half the inputs ask for characters beyond the encoding too, which are found by
        // glyph name.
        if (size % 2 == 1) {
            tolbrane::CodeList codes;
            for (uint16_t code : {uint16_t('A'), uint16_t(0xE9), uint16_t(0x141), uint16_t(0x3A9), uint16_t(0x416),
                                  uint16_t(0x4E2D)})
                codes.Append(code);
            tolbrane::Font::PrepareCodeList(codes);
            font.InitGlyphStore(codes.Count(), &codes);
        }
        {
            tolbrane::Type1FontParser parser(font);
            (void)parser.ParseData(data, uint32_t(size));
        }
        (void)font.ConvertGlyphs();
    });
}
