/*
 * Turns names from scene text into counted entries of the NameTable. The lookup by the name as
 * written runs before the character rule, because the table notes names in their written form. A
 * reference whose member has not come yet gets a held entry, which the table later renames to the
 * member's name.
 */
#include "foundation/MemberNameRule.h"

#include <cstdio>

void SanitiseMemberName(char* text) {
    if (text == nullptr) return;
    // Bytes are read unsigned: as a signed char, 0xE9 would be -23, pass the `< 0x20` test and be
    // replaced.
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p != '\0'; ++p) {
        if (*p < 0x20 || *p == 0x7F || *p == '\\' || *p == '"') *p = '_';
    }
}

bool ResolveReferenceName(const NameTable& table, char* name, MemberKinds kinds) {
    if (name == nullptr) return true;
    if (const char* given = table.ReadNameOf(name, kinds); given != nullptr) {
        std::snprintf(name, NameEntry::kMaxNameLength + 1, "%s", given);
        return true;
    }
    SanitiseMemberName(name);
    // No member was written so yet; one that was written otherwise holds the ruled name.
    return !table.IsReadGivenName(name);
}

NameEntry* InternMemberReference(NameTable& table, const char* name, MemberKinds kinds) {
    char resolved[NameEntry::kMaxNameLength + 1];
    std::snprintf(resolved, sizeof resolved, "%s", name != nullptr ? name : "");
    if (table.IsReadingNames() && table.ReadNameOf(resolved, kinds) == nullptr) {
        char ruled[NameEntry::kMaxNameLength + 1];
        std::snprintf(ruled, sizeof ruled, "%s", resolved);
        SanitiseMemberName(ruled);
        // A value marks a bound entry. A bound name that this read did not give out comes from
        // before the read, so the reference may take it now instead of being held.
        const bool heldFromBefore = table.Contains(ruled, true, true) != 0 && !table.IsReadGivenName(ruled);
        if (!heldFromBefore) return table.InternHeldReference(resolved, kinds);
    }
    ResolveReferenceName(table, resolved, kinds);
    return table.Intern(resolved, nullptr);
}

NameRef MemberReference(NameTable& table, const char* name, MemberKinds kinds) {
    NameRef reference;
    reference.Adopt(&table, InternMemberReference(table, name, kinds));
    return reference;
}

NameEntry* InternRuledName(NameTable& table, const char* name) {
    char ruled[NameEntry::kMaxNameLength + 1];
    std::snprintf(ruled, sizeof ruled, "%s", name != nullptr ? name : "");
    SanitiseMemberName(ruled);
    return table.Intern(ruled, nullptr);
}
