#pragma once

#include "foundation/PathString.h"

#include <cstdint>

/// Names one kind of document for the file dialogs and the image and movie writers.
/// Codes outside 1 to 34 name no type.
using FileTypeCode = std::int32_t;

/// The code's description for the file dialogs ("PNG", "Material Library", ...). For most codes
/// the text lives in one static buffer that the next call overwrites. An unknown code gives ""
/// and shows a debugging attention message.
const char* FileTypeDescription(FileTypeCode code);
/// The code's dialog filter ("*.png", "*.qvp;*.qva", ...); same buffer rule as the description.
const char* FileTypeFilter(FileTypeCode code);
/// True for the types saved with an alpha channel: Targa (7), PNG (10), TIFF (13).
bool FileTypeHasAlpha(FileTypeCode code);
/// Gives the path the extension of an image or movie type (codes 3 to 13); for other codes
/// the path keeps its extension.
void SetFileTypeExtension(PathString& path, FileTypeCode code);
