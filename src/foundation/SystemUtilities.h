#pragma once

/// The cursor resource number that stands for the standard arrow.
inline constexpr int kArrowCursor = -1;

/// The load address of the system's own module (the shared object or program that holds the
/// core); null when the query fails.
void* GetModuleInstance();
/// The warning sound.
void Beep();
/// Opens a document or web address with its associated application. Its users ignore the
/// outcome; a failure shows nothing.
void OpenWithShell(const char* target);
/// Shows the module's cursor resource of that number (low 16 bits); `kArrowCursor` shows
/// the standard arrow.
void SetCursorResource(int resource);
