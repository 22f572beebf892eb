#pragma once

// The rule every scene member's name follows, and how a name read from scene text finds
// the member it means when the read had to change that member's name. Every reader of a
// reference (parents, materials, image maps, profiles, text blocks, animation records)
// goes through ResolveReferenceName, so that a reference and the name line it points at
// are changed alike within one read.

class NameTable;
struct NameEntry;

/// Replaces, in place, every byte 0x00-0x1F and 0x7F, the backslash and the double quote
/// of a zero-terminated name by '_'. Code-page characters (0x80-0xFF) stay: the scene text
/// holds them, and an object called "Café" keeps its name.
void SanitiseMemberName(char* text);

/// Turns a member name read from scene text into the name of the member it means, in
/// place (`name` holds 256 characters): the name this read gave the first member whose
/// name line was written so (NameTable::NoteReadName), else the name after the rule.
void ResolveReferenceName(const NameTable& table, char* name);

/// Interns, without binding it, the name a reference read from scene text means
/// (ResolveReferenceName); the caller owns the returned reference.
NameEntry* InternMemberReference(NameTable& table, const char* name);
/// Interns, without binding it, the name after the rule alone: for a name the program
/// gives, which means the member so named, not one a read renamed.
NameEntry* InternRuledName(NameTable& table, const char* name);
