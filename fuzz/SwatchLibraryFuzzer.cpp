// Files of the swatch bins and the settings file, read through the application's managers
// from a scratch file; the first byte picks the reader:
//   0  a material library        1  a light library
//   2  a lighting-style library  3  an object-style library
//   4  a bin's index file (the swatch names, one a line)
//   5  the settings file, read into the scene manager as at start-up
// Each library read is written back, so the writers see whatever the readers accepted.

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "app/swatches/SwatchFolders.h"
#include "managers/DravLightManager.h"
#include "managers/DravLightingStyleManager.h"
#include "managers/DravMaterialManager.h"
#include "managers/DravObjectStyleManager.h"
#include "foundation/AFile.h"

#include "FuzzApp.h"
#include "FuzzSupport.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using tolbfuzz::FuzzApp;

// Reads the library with replacing (so the bins do not grow from input to input) and
// writes the bin back into a second scratch file.
template <class Manager, class Read, class Write>
void ReadAndWriteLibrary(Manager* manager, const std::string& path, Read read, Write write) {
    if (manager == nullptr) return;
    {
        AFile in(path.c_str());
        if (in.OpenRead() != 0) return;
        (void)(manager->*read)(in, true);
    }
    const std::string outPath = path + ".out";
    AFile out(outPath.c_str());
    if (out.OpenWrite() == 0) (void)(manager->*write)(out);
}

}  // namespace

// The application is made before the first input, so that what it keeps for the process
// is not taken for a leak of that input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzApp();
    mkdir(tolbfuzz::AppHome().c_str(), 0700);
    mkdir((tolbfuzz::AppHome() + "/index").c_str(), 0700);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t pick = 0;
    if (!tolbfuzz::TakePick(data, size, 6, pick)) return 0;
    TolbraneApp& app = FuzzApp();
    return tolbfuzz::AtCommandBoundary([&] {
        if (pick == 4) {
            const std::string folder = tolbfuzz::AppHome() + "/index";
            const std::string path = folder + "/_Material Swatches.idx";
            FILE* file = std::fopen(path.c_str(), "wb");
            if (file == nullptr) return;
            if (size > 0) std::fwrite(data, 1, size, file);
            std::fclose(file);
            std::vector<std::string> names;
            LoadLibraryFileList(folder.c_str(), "_Material Swatches.idx", ".qvm", names);
            return;
        }
        const std::string path = tolbfuzz::WriteScratchFile("swatches", data, size);
        if (path.empty()) return;
        switch (pick) {
        case 0:
            ReadAndWriteLibrary(app.GetMaterialManager(), path, &DravMaterialManager::LoadLibrary,
                                &DravMaterialManager::SaveLibrary);
            break;
        case 1:
            ReadAndWriteLibrary(app.GetLightManager(), path, &DravLightManager::LoadLibrary,
                                &DravLightManager::SaveLibrary);
            break;
        case 2:
            ReadAndWriteLibrary(app.GetLightingStyleManager(), path, &DravLightingStyleManager::LoadLibrary,
                                &DravLightingStyleManager::SaveLibrary);
            break;
        case 3:
            ReadAndWriteLibrary(app.GetObjectStyleManager(), path, &DravObjectStyleManager::ReadLibrary,
                                &DravObjectStyleManager::WriteLibrary);
            break;
        default: {
            DravSceneManager* manager = app.GetSceneManager();
            AFile settings(path.c_str());
            if (manager != nullptr && settings.OpenRead() == 0) (void)manager->ReadSceneFile(settings, false, true, true, false, false);
            break;
        }
        }
    });
}
