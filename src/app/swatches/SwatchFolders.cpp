#include "app/swatches/SwatchFolders.h"

#include "scene/MemberNames.h"
#include "foundation/AFile.h"
#include "foundation/FilePaths.h"
#include "foundation/Folders.h"
#include "foundation/PathString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

static constexpr char kSwatchRoot[] = "Tolbrane Swatches";

const SwatchKindInfo& GetSwatchKindInfo(SwatchKind kind) {
    static const SwatchKindInfo kKinds[] = {
        {"Material Swatches", ".qvm", "_Material Swatches.idx", 50, 50},
        {"Object Style Swatches", ".qvs", "_Object Style Swatches.idx", 64, 73},
        {"Light Swatches", ".qvl", "_Light Swatches.idx", 50, 50},
        {"Lighting Style Swatches", ".qvi", "_Lighting Style Swatches.idx", 110, 73},
    };
    switch (kind) {
        case SwatchKind::ObjectStyle:
            return kKinds[1];
        case SwatchKind::Light:
            return kKinds[2];
        case SwatchKind::LightingStyle:
            return kKinds[3];
        default:
            return kKinds[0];
    }
}

bool BuildLibraryPath(const char* top, const char* subFolder, const char* fileName, PathString& out) {
    PathString library;
    GetDocumentsFolder(library, kProductFolderName, nullptr, FolderCreation::Create);
    if (library.IsEmpty() || !PathExists(library.CStr())) return false;
    std::string path = library.CStr();
    path += '/';
    path += top;
    if (subFolder != nullptr) {
        const std::string sub = path + '/' + subFolder;
        // A library made here is filled from the install's factory copy at once: whatever
        // road makes it first (a render, the host, the Set-Up Window), the person's bins
        // never start empty.
        if (!PathExists(sub.c_str())) {
            if (!PathExists(path.c_str())) CopySupportFolder(kProductFolderName, top, nullptr, nullptr, Reinstall::IfMissing);
            PathString source;
            GetSupportFilePath(source, (std::string(top) + '/' + subFolder).c_str());
            if (!source.IsEmpty()) CopySupportFolder(kProductFolderName, subFolder, source.CStr(), sub.c_str(), Reinstall::IfMissing);
        }
        CreateFolder(path.c_str(), nullptr);
        CreateFolder(sub.c_str(), nullptr);
        path = sub;
    }
    if (fileName != nullptr) {
        path += '/';
        path += fileName;
    }
    // A cut path would name another file (or the folder itself): refuse it instead.
    if (path.size() > kMaxPathChars) return false;
    CopyPathForwardSlashes(out, path.c_str());
    return true;
}

bool BuildSwatchPath(const char* subFolder, const char* fileName, PathString& out) {
    return BuildLibraryPath(kSwatchRoot, subFolder, fileName, out);
}

// The file name of a swatch without its extension: the name made safe as one file name
// and cut so that the extension still fits.
static std::string SwatchFileStem(const char* name, const char* extension) {
    char fileName[kMaxFileNameChars + 1];
    std::snprintf(fileName, sizeof fileName, "%s", name != nullptr ? name : "");
    SanitiseFileName(fileName);
    const size_t room = kMaxFileNameChars - std::strlen(extension);
    if (std::strlen(fileName) > room) fileName[room] = '\0';
    return fileName;
}

bool BuildSwatchFilePath(SwatchKind kind, const char* name, PathString& out) {
    const SwatchKindInfo& info = GetSwatchKindInfo(kind);
    const std::string fileName = SwatchFileStem(name, info.extension) + info.extension;
    return BuildSwatchPath(info.folder, fileName.c_str(), out);
}

void LoadLibraryFileList(const char* folder, const char* indexFile, const char* extension,
                         std::vector<std::string>& outNames) {
    outNames.clear();
    std::string indexPath = std::string(folder) + "/" + indexFile;
    {
        AFile index(indexPath.c_str());
        if (index.OpenRead() == 0) {
            char line[256];
            while (index.ReadLine(line, 255) > 0) outNames.emplace_back(line);
        }
    }
    // A file that is the file of an indexed name (whose characters a file name could not
    // hold) is that swatch's, not one more.
    std::set<std::string> indexedFiles;
    for (const std::string& indexed : outNames) indexedFiles.insert(SwatchFileStem(indexed.c_str(), extension));
    const size_t extensionLength = std::strlen(extension);
    for (int n = 1;; ++n) {
        std::unique_ptr<PathString> entry = GetFolderEntryPath(folder, n);
        if (entry == nullptr) break;
        char name[256];
        GetFileNameOfPath(entry->CStr(), name, sizeof name);
        const size_t length = std::strlen(name);
        if (name[0] == '.' || std::strcmp(name, indexFile) == 0 || length <= 4 || length < extensionLength) continue;
        if (std::strcmp(name + length - extensionLength, extension) != 0) continue;
        name[length - extensionLength] = '\0';
        if (indexedFiles.count(name) == 0 && std::find(outNames.begin(), outNames.end(), name) == outNames.end())
            outNames.emplace_back(name);
    }
}

void DeletePlainFile(const char* path) {
    std::error_code error;
    if (std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::regular) return;
    std::filesystem::remove(path, error);
}
