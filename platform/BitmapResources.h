#pragma once

#include <cstdint>
#include <vector>

/// A bitmap resource of the module as the picture code reads it: a 24-bit picture, rows
/// from the top, each padded to a multiple of 4 bytes, pixels in the order blue, green,
/// red. The module's RT_BITMAP resources: the pictures of the resource store
/// (platform/resources/ResourceStore.h) and the question mark drawn here.
struct BitmapResource {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitCount = 24;
    std::vector<uint8_t> rows;
};

/// The resource of that number; false (out untouched) when the module holds none.
/// Resource 1080 is the 37 × 32 question mark that stands for a missing image file.
bool FindBitmapResource(int32_t number, BitmapResource& out);
