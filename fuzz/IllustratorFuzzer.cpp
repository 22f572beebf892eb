// Illustrator outlines, PostScript-based and PDF-based (the container, its cross-reference
// table and inflated streams), read into outline profiles.

#include "io/AIParser.h"
#include "scene/SceneX.h"

#include "FuzzSupport.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return tolbfuzz::AtCommandBoundary([&] {
        tolbfuzz::InstallHost();
        const std::string path = tolbfuzz::WriteScratchFile("outline.ai", data, size);
        if (path.empty()) return;
        SceneX scene;
        AIParser parser(scene);
        parser.SetPath(path.c_str());
        (void)parser.Parse(false, nullptr, false, false);
    });
}
