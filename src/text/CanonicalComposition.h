#pragma once

#include <cstdint>

class TextBlock;

/// The character that `first` followed by the combining mark `second` composes into
/// canonically (A and U+0302 give U+00C2, U+00C2 and U+0301 give U+1EA4), within the Basic
/// Multilingual Plane; 0 when they do not compose. The pairs come from the Unicode
/// Character Database at build time.
uint32_t CanonicalCompositionOf(uint32_t first, uint32_t second);

/// Whether the character is a combining mark that composes with some letter (the second of
/// a pair `CanonicalCompositionOf` knows).
bool IsComposingMark(uint32_t code);

/// Sets a letter typed with a run of such marks after it as the precomposed letter when
/// the letter and every mark of the run compose, mark after mark ("A" U+0302 U+0301
/// becomes U+1EA4); a run that does not compose whole stays as typed ("a" U+0303 U+0301),
/// whose marks the letters' builder stacks over the letter, where a precomposed letter
/// with the rest of its marks would draw them over its own. The letter keeps its
/// attributes; characters of a variable reference stay as typed. Answers how many marks
/// were taken into their letters.
int32_t ComposeTypedMarks(TextBlock& block);
