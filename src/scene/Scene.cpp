#include "scene/Scene.h"

#include "foundation/NameTable.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

// Whether a candidate is held by a member of the table, compared in lower case.
static bool IsTaken(const Scene* scene, const char* candidate) {
    return scene != nullptr && scene->GetNameTable().Contains(candidate, false, true) != 0;
}

void Scene::MakeUniqueNameAgainst(const Scene* other, char* text) const {
    if (text == nullptr) return;
    constexpr int kMaxLength = kNameBufferSize - 1;
    char stem[kNameBufferSize];
    std::snprintf(stem, sizeof stem, "%s", text);
    int length = static_cast<int>(std::strlen(stem));

    // The counter goes after a dot: a trailing ".<digits>" (or a trailing dot) is
    // replaced, any other text keeps its digits and gets ".<counter>" appended. The stem
    // is the text before that dot. A first character is never taken for the suffix's
    // start, so "a12" and "12" keep their digits.
    int b = length - 1;
    while (b >= 0 && std::isdigit(static_cast<unsigned char>(stem[b]))) --b;
    int p = b > 0 ? b + 1 : length;
    bool dotBeforeCounter = true;
    if (p < 1) {
        // Empty name: the counter stands alone.
        stem[0] = '\0';
        dotBeforeCounter = false;
    } else if (stem[p - 1] == '.') {
        stem[p - 1] = '\0';
    }
    // Otherwise the whole text is the stem and ".<counter>" is appended.

    // Counters below the table's hint for the stem are known taken, so a text of many
    // equal letters does not try every earlier counter again. Stems so long that the
    // counter cuts them are tried from 1.
    std::string stemKey;
    const bool hinted = static_cast<int>(std::strlen(stem)) + 11 < kMaxLength;
    if (hinted) {
        stemKey = stem;
        if (dotBeforeCounter) stemKey += '.';
        for (char& c : stemKey) c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    const NameTable& table = GetNameTable();
    char candidate[kNameBufferSize];
    for (int counter = hinted ? table.CounterHint(stemKey) : 1;; ++counter) {
        char digits[16];
        int digitCount = std::snprintf(digits, sizeof digits, "%d", counter);
        // Cut the stem so that stem, dot and counter fit in 255 characters.
        int room = kMaxLength - digitCount - (dotBeforeCounter ? 1 : 0);
        std::snprintf(candidate, sizeof candidate, "%.*s%s%s", room, stem, dotBeforeCounter ? "." : "", digits);
        if (IsTaken(this, candidate)) continue;
        if (hinted && (other == nullptr || other == this)) table.RememberCounter(stemKey, counter);
        if (!IsTaken(other, candidate)) break;
    }
    std::memcpy(text, candidate, std::strlen(candidate) + 1);
}
