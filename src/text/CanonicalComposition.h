#pragma once

#include <cstdint>

class TextBlock;

/// The character that `first` followed by the combining mark `second` composes into
/// canonically (A and U+0302 give U+00C2, U+00C2 and U+0301 give U+1EA4), within the Basic
/// Multilingual Plane; 0 when they do not compose. The pairs come from the Unicode
/// Character Database at build time.
uint32_t CanonicalCompositionOf(uint32_t first, uint32_t second);

/// Sets every combining mark typed right after a letter it composes with as the
/// precomposed letter, mark after mark ("A" U+0302 U+0301 becomes U+1EA4): the text model
/// sets each mark alone where the font draws it over a small letter, so two marks typed
/// apart fell on each other. The letter keeps its attributes; characters of a variable
/// reference stay as typed. Answers how many marks were taken into their letters.
int32_t ComposeTypedMarks(TextBlock& block);
