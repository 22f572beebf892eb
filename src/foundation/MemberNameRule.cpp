#include "foundation/MemberNameRule.h"

#include "foundation/NameTable.h"

#include <cstdio>

void SanitiseMemberName(char* text) {
    if (text == nullptr) return;
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p != '\0'; ++p) {
        if (*p < 0x20 || *p == 0x7F || *p == '\\' || *p == '"') *p = '_';
    }
}

void ResolveReferenceName(const NameTable& table, char* name) {
    if (name == nullptr) return;
    if (const char* given = table.ReadNameOf(name); given != nullptr) {
        std::snprintf(name, NameEntry::kMaxNameLength + 1, "%s", given);
        return;
    }
    SanitiseMemberName(name);
}

NameEntry* InternMemberReference(NameTable& table, const char* name) {
    char resolved[NameEntry::kMaxNameLength + 1];
    std::snprintf(resolved, sizeof resolved, "%s", name != nullptr ? name : "");
    ResolveReferenceName(table, resolved);
    return table.Intern(resolved, nullptr);
}

NameEntry* InternRuledName(NameTable& table, const char* name) {
    char ruled[NameEntry::kMaxNameLength + 1];
    std::snprintf(ruled, sizeof ruled, "%s", name != nullptr ? name : "");
    SanitiseMemberName(ruled);
    return table.Intern(ruled, nullptr);
}
