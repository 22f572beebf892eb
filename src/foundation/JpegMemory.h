#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

/// libjpeg destination that writes the compressed bytes to a stdio file, to a memory
/// block, or to both, in 4096-byte chunks through a buffer of its own. The block grows as
/// the data needs (a noisy picture at quality 100 compresses to more than its raw size),
/// so nothing is written past its end. After `jpeg_finish_compress`, *outCount (when
/// given) holds the number of bytes written to the block; read it before the compressor
/// is destroyed. The block and the file stay the caller's.
void jpegMemoryDest(j_compress_ptr compressor, FILE* file, std::vector<uint8_t>* block, uint32_t** outCount);

/// libjpeg source that reads from a memory block (which wins when both are given) or a
/// stdio file in 4096-byte chunks. A block or file that ends early ends the image with
/// the end-of-image code after a premature-end warning; an empty input is an error. The
/// block must stay alive while the decompressor reads.
void jpegMemorySrc(j_decompress_ptr decompressor, FILE* file, const uint8_t* block, uint32_t size);
