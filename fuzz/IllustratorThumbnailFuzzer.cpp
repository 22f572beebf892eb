// The thumbnail of an Illustrator file's header comments (size, palette, hex and
// run-length data), as the file dialogs read it for their previews.

#include "toolkit/qvFilePath.h"
#include "toolkit/qvPicture.h"

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return tolbfuzz::AtCommandBoundary([&] {
        if (size > (1u << 20)) return;
        std::unique_ptr<qvPicture> picture;
        (void)DecodeIllustratorThumbnail(std::string_view(reinterpret_cast<const char*>(data), size), picture);
    });
}
