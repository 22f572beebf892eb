#include "text/TextBlock.h"

#include "text/Font.h"
#include "text/TextAttr.h"
#include "text/TextChar.h"

#include "foundation/Failure.h"

#include "platform/FontCatalog.h"

#include <cstring>
#include <memory>
#include <set>

void TextBlock::RebuildFonts() {
    fonts.clear();
    // The attributes' indices name the application's font list until each one is moved
    // onto its font here; later attributes are compared by their list index.
    std::vector<int32_t> listIndex;
    listIndex.reserve(attrs.size());
    for (const auto& attr : attrs) listIndex.push_back(attr->Index);

    for (size_t a = 0; a < attrs.size(); ++a) {
        TextAttr& attr = *attrs[a];
        const FontCatalogEntry* entry = TextAttr::FontEntry(listIndex[a]);
        if (entry == nullptr) RaiseFailure();

        tolbrane::Font* existing = nullptr;
        for (size_t f = 0; f < fonts.size(); ++f) {
            if (entry->name != fonts[f]->name) continue;
            existing = fonts[f].get();
            attr.Index = int32_t(f);
            break;
        }
        if (existing != nullptr && existing->filePath[0] != '\0') continue;

        std::set<uint16_t> used;
        for (const auto& character : chars) {
            const int32_t ai = character->AttrIndex;
            if (ai >= int32_t(a) && size_t(ai) < attrs.size() && listIndex[size_t(ai)] == listIndex[a])
                used.insert(character->Char);
        }
        // A Type 1 font's codes come from its encoding; with the text's code list it also
        // finds by glyph name the characters beyond them, and those its own encoding leaves
        // empty (a font of euro signs whose vector names none at the euro's code).
        const bool coded = entry->kind == tolbrane::Font::kTrueType || entry->kind == tolbrane::Font::kOpenType ||
                           (entry->kind == tolbrane::Font::kType1 && !used.empty());
        std::unique_ptr<tolbrane::Font> loaded;
        if (coded) {
            tolbrane::CodeList codes;
            for (uint16_t code : used) codes.Append(code);
            loaded = std::make_unique<tolbrane::Font>(false, entry->kind, entry->name.c_str(),
                                                      entry->filePath.c_str(), &codes);
        } else {
            loaded = std::make_unique<tolbrane::Font>(false, entry->kind, entry->name.c_str(),
                                                      entry->filePath.c_str(), nullptr);
        }
        if (loaded->errorCode != 0) RaiseFailure();

        if (existing != nullptr) {
            existing->Assign(*loaded);
            continue;
        }
        fonts.push_back(std::move(loaded));
        attr.Index = int32_t(fonts.size() - 1);
    }
}

tolbrane::Font* TextBlock::FontOfChar(int32_t index) const {
    const TextAttr* attr = CharAttr(index);
    if (attr == nullptr || attr->Index < 0 || size_t(attr->Index) >= fonts.size()) return nullptr;
    return fonts[size_t(attr->Index)].get();
}
