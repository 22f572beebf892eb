#pragma once

#include "foundation/NameTable.h"

// The rule every scene member's name follows, and how a name read from scene text finds
// the member it means when the read had to change that member's name. Every reader of a
// reference (parents, materials, image maps, profiles, text blocks, animation records)
// goes through ResolveReferenceName or MemberReference, so that a reference and the name
// line it points at are changed alike within one read, whichever of the two comes first.

/// Replaces, in place, every byte 0x00-0x1F and 0x7F, the backslash and the double quote
/// of a zero-terminated name by '_'. Code-page characters (0x80-0xFF) stay: the scene text
/// holds them, and an object called "Café" keeps its name.
void SanitiseMemberName(char* text);

/// Turns a member name read from scene text into the name of the member of the kinds it
/// means, in place (`name` holds 256 characters): the name this read gave the first member
/// of those kinds whose name line was written so (NameTable::NoteReadName), else the name
/// after the rule. False when that member is not read yet while another member of this
/// read holds the ruled name: the name then means no member so far, and a lookup must not
/// be made.
bool ResolveReferenceName(const NameTable& table, char* name, MemberKinds kinds = kAnyMemberKind);

/// Interns, without binding it, the name a reference read from scene text means
/// (ResolveReferenceName); the caller owns the returned reference. While a read runs, a
/// reference to a member of the kinds not read yet is held (NameTable::InternHeldReference)
/// unless a member from before the read holds the ruled name: it follows the member when
/// its name line comes, whatever name that member is given.
NameEntry* InternMemberReference(NameTable& table, const char* name, MemberKinds kinds = kAnyMemberKind);
/// InternMemberReference as a reference of its own.
NameRef MemberReference(NameTable& table, const char* name, MemberKinds kinds = kAnyMemberKind);
/// Interns, without binding it, the name after the rule alone: for a name the program
/// gives, which means the member so named, not one a read renamed.
NameEntry* InternRuledName(NameTable& table, const char* name);
