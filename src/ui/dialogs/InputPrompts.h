#pragma once

#include <cstdint>

class qvTabbedWindow;

/// The one-line prompts of the Set-Up Window: a small modal dialog (template 1084) over the
/// parent's client area that shows the prompt and the default text selected. The title and
/// the length hint are not shown (the dialog's caption stays empty).

/// True, with the confirmed text (at most 255 characters) in `outText` (256 bytes), when
/// the person pressed OK on a non-empty text; otherwise false and `outText` unchanged.
/// `defaultText` and `outText` may be the same buffer.
bool AskForText(qvTabbedWindow* parent, const char* title, const char* prompt, int32_t lengthHint,
                const char* defaultText, char* outText);
/// The default is shown in "%g" form; the answer is read as atof reads (0 without a
/// number). On false the default is stored. No range test: callers test their own limits.
bool AskForNumber(qvTabbedWindow* parent, const char* title, const char* prompt, int32_t lengthHint,
                  double defaultValue, double* outValue);
/// As `AskForNumber` with "%d" and a base-10 reading that clamps to the 32-bit range.
bool AskForInteger(qvTabbedWindow* parent, const char* title, const char* prompt, int32_t lengthHint,
                   int32_t defaultValue, int32_t* outValue);
