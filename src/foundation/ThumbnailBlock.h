#pragma once

#include <cstdint>
#include <vector>

class CommandIO;

/// Pixel rows as the thumbnail coder reads and fills them: rows from the top, `rowBytes`
/// apart, `step` bytes a pixel (3 or 4) in the order blue, green, red. The rows stay the
/// caller's.
struct ThumbnailRows {
    uint8_t* rows = nullptr;
    int32_t rowBytes = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t step = 3;
};

// Thumbnails travel inside scene text as a block: a size line ("ThumbnailSize w h"), a
// keyword line and the picture as a JPEG, raw ("JPEGBinaryThumbnail") or as hex text
// ("JPEGThumbnail"). The toolkit's picture and the materials' image thumbnails share this
// coder, so that both write and read the same bytes.

/// The rows as an RGB JPEG (libjpeg defaults, the quality given). 0, or -1 for empty rows.
int32_t EncodeThumbnailJpeg(const ThumbnailRows& pixels, std::vector<uint8_t>& out, int32_t quality);
/// Decodes a three-component JPEG into the rows, row i into row i; columns and rows
/// beyond them are dropped. Rows decoded before an error stay. 0 when the whole image
/// decoded, -1 otherwise.
int32_t DecodeThumbnailJpeg(const uint8_t* data, uint32_t length, const ThumbnailRows& pixels);
/// Writes the block of the rows (raw or hex text; hex text at the best quality that fits
/// one line). 0, or -1 (nothing written) for empty rows or a JPEG that cannot be made.
[[nodiscard]] int32_t WriteThumbnailPixels(CommandIO& io, bool raw, const ThumbnailRows& pixels);
/// Writes a block of that size holding JPEG bytes already made. 0, or -1 (nothing
/// written) when hex text of them would not fit one line.
[[nodiscard]] int32_t WriteThumbnailJpegBlock(CommandIO& io, bool raw, int32_t width, int32_t height,
                                              const std::vector<uint8_t>& jpeg);
/// Reads the block's count and JPEG data (after its keyword) into the rows; the JPEG
/// bytes read are also kept in `outJpeg` when given (emptied first). 0 when the data
/// could be read (whether or not it decoded); -1 for empty rows, a count that is not a
/// sane size or data that cannot be read.
[[nodiscard]] int32_t ReadThumbnailPixels(CommandIO& io, bool raw, const ThumbnailRows& pixels,
                                          std::vector<uint8_t>* outJpeg);
