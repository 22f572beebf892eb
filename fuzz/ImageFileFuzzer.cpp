// Image files through the FreeImage glue into the image record (textures, image maps,
// backgrounds).

#include "io/ImageFileIO.h"
#include "render/ImageBuffer.h"

#include "FuzzSupport.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return tolbfuzz::AtCommandBoundary([&] {
        tolbfuzz::InstallHost();
        const std::string path = tolbfuzz::WriteScratchFile("image", data, size);
        if (path.empty()) return;
        ImageBuffer image;
        (void)LoadImageFile(image, path.c_str());
    });
}
