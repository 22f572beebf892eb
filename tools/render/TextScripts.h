#pragma once

#include <cstdint>
#include <optional>

/// A script whose text the text model cannot lay out: it sets one glyph per character from
/// left to right and neither reorders, joins nor shapes.
struct UnlaidScript {
    /// The script's Unicode name with spaces ("Hebrew", "Old Turkic").
    const char* name;
    /// What the script's text needs, as `UnlaidScriptNeed` bits.
    unsigned needs;
};

/// What a script's text needs that the text model does not do.
enum UnlaidScriptNeed : unsigned { kNeedsRightToLeft = 1, kNeedsJoining = 2, kNeedsShaping = 4 };

/// The script of a character when the text model cannot lay out that script (from the
/// Unicode Character Database at build time); none for the scripts it lays out and for
/// the characters many scripts share (punctuation, digits, combining marks).
std::optional<UnlaidScript> UnlaidScriptOf(uint32_t codePoint);

/// Why a script cannot be laid out, for a message: "is written right to left", ...
const char* DescribeUnlaidNeeds(unsigned needs);
