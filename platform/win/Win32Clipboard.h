#pragma once

#include "platform/Win32Resources.h"
#include "platform/win/Win32Windows.h"

// The system clipboard: one store shared by every window of the process, holding one data
// block (a global memory block) per format. It is opened by one window at a time; the
// blocks handed to SetClipboardData belong to the clipboard from then on.

inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_UNICODETEXT = 13;

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
/// Frees every block; the caller must have the clipboard open.
BOOL EmptyClipboard();
/// Puts a block under the format (replacing one that was there); answers the block, or
/// null when the clipboard is not open.
HANDLE SetClipboardData(UINT format, HANDLE data);
/// The block of the format (still the clipboard's), or null. Text asked for in one of the
/// two text formats is made from the other when only that one is there.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
/// A private format of that name (the same number for the same name, ignoring case);
/// numbers start at 0xC000. 0 for an empty name.
UINT RegisterClipboardFormatA(const char* name);
