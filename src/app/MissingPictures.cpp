#include "app/MissingPictures.h"

#include "app/TolbraneApp.h"
#include "toolkit/qvFilePath.h"
#include "materials/ImageThumbnail.h"
#include "foundation/Folders.h"
#include "foundation/PathString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

static std::vector<std::string>& SearchList() {
    static std::vector<std::string> list;
    return list;
}

const std::vector<std::string>& PictureSearchFolders() { return SearchList(); }

void AddPictureSearchPath(const char* path) {
    if (path == nullptr || path[0] == '\0' || std::strlen(path) > kMaxPathChars) return;
    std::vector<std::string>& list = SearchList();
    if (std::find(list.begin(), list.end(), path) == list.end()) list.emplace_back(path);
}

// The last part of a name or path; empty for names that would leave a folder.
static std::string PictureFileName(const char* name) {
    if (name == nullptr) return {};
    std::string text(name);
    const size_t cut = text.find_last_of("/\\");
    if (cut != std::string::npos) text.erase(0, cut + 1);
    if (text == "." || text == ".." || text.size() > kMaxPathChars) return {};
    return text;
}

// A candidate counts when it is a file that opens; its path and thumbnail go out.
static bool TakeCandidate(const std::string& path, char* outPath, std::unique_ptr<ImageThumbnail>& outThumbnail) {
    if (path.size() > kMaxPathChars) return false;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    std::memcpy(outPath, path.c_str(), path.size() + 1);
    // A picture that cannot be read leaves an empty thumbnail.
    outThumbnail = std::make_unique<ImageThumbnail>();
    (void)LoadImageThumbnail(path.c_str(), 37, 32, *outThumbnail);
    return true;
}

// The library folder of the product under the user's documents, then the sub-folder.
static std::string LibraryFolder(const char* subFolder) {
    PathString folder;
    GetDocumentsFolder(folder, kProductFolderName, subFolder, FolderCreation::None);
    return folder.CStr();
}

static std::vector<std::string> CandidatePaths(const std::string& name) {
    std::vector<std::string> out;
    // 1. The folders of the pictures the user located before.
    for (const std::string& located : PictureSearchFolders()) {
        const size_t slash = located.rfind('/');
        out.push_back((slash != std::string::npos ? located.substr(0, slash + 1) : std::string()) + name);
    }
    // 2. The open project's folder, and the folder its files were collected into.
    if (TolbraneApp* app = GetApp(); app != nullptr && !app->ProjectPath().empty()) {
        const std::string& project = app->ProjectPath();
        const size_t slash = project.rfind('/');
        const std::string folder = slash != std::string::npos ? project.substr(0, slash + 1) : std::string();
        out.push_back(folder + name);
        out.push_back(folder + "Tolbrane Files/" + name);
    }
    // 3. and 4. The library's environments and maps, a bare name also as a Targa file.
    const std::string environments = LibraryFolder("Tolbrane Environments") + "/";
    const std::string maps = LibraryFolder("Tolbrane Maps") + "/";
    out.push_back(environments + name);
    out.push_back(maps + name);
    if (name.find('.') == std::string::npos) {
        out.push_back(environments + name + ".tga");
        out.push_back(maps + name + ".tga");
    }
    return out;
}

int32_t FindMissingPicture(const char* name, char* outPath, std::unique_ptr<ImageThumbnail>& outThumbnail, bool ask) {
    const std::string fileName = PictureFileName(name);
    if (fileName.empty() || outPath == nullptr) return -1;
    for (const std::string& candidate : CandidatePaths(fileName))
        if (TakeCandidate(candidate, outPath, outThumbnail)) return 0;
    if (!ask) return -1;

    static constexpr int32_t kImageTypes[] = {1, 10, 7, 8, 11, 9, 13};
    char prompt[kPathBufferSize + 96];
    std::snprintf(prompt, sizeof prompt,
                  "A picture is missing from one of your materials or object styles. Please locate image: %s",
                  fileName.c_str());
    // The dialog starts in the folder of the picture located last.
    std::string startFolder = PictureSearchFolders().empty() ? std::string() : PictureSearchFolders().back();
    startFolder.resize(std::min(startFolder.size(), startFolder.rfind('/')));
    qvFileSpec spec;
    bool skipAll = false;
    if (!spec.ChooseFileToOpenWithSkip(int32_t(std::size(kImageTypes)), kImageTypes,
                                       startFolder.empty() ? nullptr : startFolder.c_str(), skipAll, prompt))
        return skipAll ? -3 : -1;
    PathString chosen;
    spec.CopyPathTo(chosen);
    if (!TakeCandidate(chosen.CStr(), outPath, outThumbnail)) return -1;
    AddPictureSearchPath(chosen.CStr());
    return 0;
}
