#pragma once

#include <cstdint>
#include <string>

class ImageBuffer;

/// Whether the image-file reader can read the file: its format by content, else by its
/// name, and whether that format is readable.
bool CanReadImageFile(const char* path);

/// Loads an image file into the record as float RGBA, FreeImage's first scan line (the
/// bottom of the picture) becoming row 0. 8-bit grey, 24- and 32-bit files are read
/// directly; paletted and 16-bit (RGB555/565) files through the library's own
/// conversion to 32 bits. The alpha-channel flag is set for files that carry alpha, the
/// partial-alpha flag when a loaded alpha is below 1. 0, or -1 (record unchanged) for a
/// file that cannot be read or has another pixel type (48-bit, floating point, ...).
/// A header declaring more pixels than the file's bytes can hold in its format is
/// refused before anything is allocated for them. `whyRefused`, when given, receives the
/// reason of a -1.
[[nodiscard]] int32_t LoadImageFile(ImageBuffer& image, const char* path, std::string* whyRefused = nullptr);

/// Saves the record's float pixels as a 24-bit (or with alpha 32-bit) file of the format
/// the file name gives; row 0 becomes the top of the saved picture. 0, or -1 when the
/// name gives no writable format, the record is not float, or the save fails.
[[nodiscard]] int32_t SaveImageFile(const ImageBuffer& image, const char* path, bool withAlpha);
