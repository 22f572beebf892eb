#include "toolkit/qvStringTable.h"

#include "foundation/Failure.h"

#include <cstring>
#include <new>

void qvStringTable::AddText(int32_t key, const char* text) {
    if (text == nullptr) text = "";
    size_t length = std::strlen(text);
    try {
        std::unique_ptr<char[]> copy(new char[length + 1]);
        std::memcpy(copy.get(), text, length + 1);
        entries.push_back(Entry{key, std::move(copy)});
    } catch (const std::bad_alloc&) {
        RaiseFailure();
    }
}

const char* qvStringTable::FindText(int32_t key, char* outText) const {
    if (outText != nullptr) outText[0] = '\0';
    for (const Entry& entry : entries) {
        if (entry.key != key) continue;
        if (outText != nullptr) {
            size_t length = strnlen(entry.text.get(), kFindBufferSize - 1);
            std::memcpy(outText, entry.text.get(), length);
            outText[length] = '\0';
        }
        return entry.text.get();
    }
    return nullptr;
}
