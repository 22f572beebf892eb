#pragma once

/// Whether the image library can read the file: its format found by content (else by its
/// name) and one the library reads. The file is only probed, not loaded. Kept apart from
/// the Win32 stand-ins, whose bitmap types the library also declares.
bool ImageLibraryReadsFile(const char* path);
