/*
 * Tells whether FreeImage can read a file, looking at its content first and falling back on the
 * name.
 */
#include "platform/ImageFileProbe.h"

#include <FreeImage.h>

bool ImageLibraryReadsFile(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path, 0);
    if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path);
    return format != FIF_UNKNOWN && FreeImage_FIFSupportsReading(format);
}
