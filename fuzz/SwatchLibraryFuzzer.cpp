// Files of the swatch bins and the settings file, read through the application's managers
// from a scratch file; the first byte picks the reader:
//   0  a material library        1  a light library
//   2  a lighting-style library  3  an object-style library
//   4  a bin's index file (the swatch names, one a line)
//   5  the settings file, read into a new scene as at start-up
//   6+ two libraries of different kinds, one after the other into the same scene (the
//      next byte picks the kinds; the first zero byte ends the first library): the
//      second is written back, and what was written read and written again must be the
//      same bytes, while each bin keeps one swatch a name
// Each library read is written back, so the writers see whatever the readers accepted.

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "app/swatches/SwatchFolders.h"
#include "managers/DravLightManager.h"
#include "managers/DravLightingStyleManager.h"
#include "managers/DravMaterialManager.h"
#include "managers/DravObjectStyleManager.h"
#include "managers/swatches/DravStyle.h"
#include "managers/swatches/StyleList.h"
#include "foundation/AFile.h"

#include "FuzzApp.h"
#include "FuzzSupport.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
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

// Reads the library file as one of the four kinds (replacing that bin) and answers what
// the bin then writes ("" when nothing was written).
std::string ReadAndWriteKind(TolbraneApp& app, uint8_t kind, const std::string& path) {
    switch (kind) {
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
        default:
            ReadAndWriteLibrary(app.GetObjectStyleManager(), path, &DravObjectStyleManager::ReadLibrary,
                                &DravObjectStyleManager::WriteLibrary);
            break;
    }
    std::string written;
    if (FILE* file = std::fopen((path + ".out").c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) written.append(buffer, n);
        std::fclose(file);
    }
    return written;
}

// No bin lists two swatches of one name.
void ExpectOneSwatchAName(TolbraneApp& app) {
    StyleList* lists[] = {app.GetMaterialManager() ? &app.GetMaterialManager()->Styles() : nullptr,
                          app.GetObjectStyleManager() ? &app.GetObjectStyleManager()->Styles() : nullptr,
                          app.GetLightManager() ? &app.GetLightManager()->Styles() : nullptr,
                          app.GetLightingStyleManager() ? &app.GetLightingStyleManager()->Styles() : nullptr};
    for (StyleList* list : lists) {
        std::set<std::string> names;
        for (int32_t i = 0; list != nullptr && i < list->Count(); ++i) {
            if (list->At(i) == nullptr || names.insert(list->At(i)->GetName()).second) continue;
            std::fprintf(stderr, "a bin lists two swatches named \"%s\"\n", list->At(i)->GetName());
            std::abort();
        }
    }
}

// Two libraries of different kinds into one scene; the second one's save must read back
// to the same save.
void ReadTwoLibraries(TolbraneApp& app, const uint8_t* data, size_t size) {
    uint8_t kinds = 0;
    if (!tolbfuzz::TakePick(data, size, 12, kinds)) return;
    const uint8_t first = kinds % 4, second = uint8_t((first + 1 + kinds / 4) % 4);
    const auto* end = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t firstSize = end != nullptr ? size_t(end - data) : size;
    const std::string firstPath = tolbfuzz::WriteScratchFile("first-library", data, firstSize);
    const size_t rest = end != nullptr ? size - firstSize - 1 : 0;
    const std::string secondPath = tolbfuzz::WriteScratchFile("second-library", data + size - rest, rest);
    if (firstPath.empty() || secondPath.empty()) return;
    (void)ReadAndWriteKind(app, first, firstPath);
    const std::string saved = ReadAndWriteKind(app, second, secondPath);
    ExpectOneSwatchAName(app);
    if (saved.empty()) return;
    const std::string againPath = tolbfuzz::WriteScratchFile(
        "second-library-again", reinterpret_cast<const uint8_t*>(saved.data()), saved.size());
    tolbfuzz::ExpectSameSave(saved, ReadAndWriteKind(app, second, againPath), "swatch library");
    ExpectOneSwatchAName(app);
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
    // Twelve picks, so that the inputs' digits "0" to "5" keep their readers.
    if (!tolbfuzz::TakePick(data, size, 12, pick)) return 0;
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
        if (pick >= 6) {
            ReadTwoLibraries(app, data, size);
            return;
        }
        const std::string path = tolbfuzz::WriteScratchFile("swatches", data, size);
        if (path.empty()) return;
        switch (pick) {
        case 0:
        case 1:
        case 2:
        case 3:
            (void)ReadAndWriteKind(app, pick, path);
            break;
        default: {
            // As at start-up and at File > New: a new scene, the settings file read into it.
            DravSceneManager* manager = app.GetSceneManager();
            std::string settingsPath, settingsName;
            DravSceneManager::SettingsFilePath(settingsPath, settingsName);
            std::error_code ignored;
            std::filesystem::create_directories(std::filesystem::path(settingsPath).parent_path(), ignored);
            if (manager == nullptr || !std::filesystem::copy_file(path, settingsPath,
                                                                  std::filesystem::copy_options::overwrite_existing,
                                                                  ignored))
                break;
            (void)manager->OpenProject(nullptr, false, true, false, true, true, false);
            std::filesystem::remove(settingsPath, ignored);
            break;
        }
        }
    });
}
