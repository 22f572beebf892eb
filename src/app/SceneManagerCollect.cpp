#include "app/DravSceneManager.h"

#include "app/SetupWindowHooks.h"
#include "app/TolbraneApp.h"
#include "materials/ImageFile.h"
#include "materials/ImageMap.h"
#include "materials/MaterialChannel.h"
#include "materials/MaterialStack.h"
#include "materials/MaterialX.h"
#include "materials/ShaderBlock.h"
#include "materials/ShaderImage.h"
#include "objects/Object.h"
#include "scene/SceneX.h"
#include "foundation/AFile.h"
#include "foundation/BusyCursor.h"
#include "foundation/FilePaths.h"
#include "foundation/Folders.h"
#include "foundation/PathString.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

static constexpr char kCollectedFolderName[] = "Tolbrane Files";
static constexpr char kProjectFolderComponent[] = "Tolbrane Project";
// The save dialog's file type of a folder.
static constexpr int32_t kFolderFileType = 34;

namespace {
/// One file reference of the scene: its path and how it is pointed somewhere else.
struct FileReference {
    std::string path;
    std::function<void(const char*)> rewrite;
};
}  // namespace

static void ShowCollectMessage(const std::string& text) {
    if (TolbraneApp* app = GetApp(); app != nullptr) app->ShowMessage(text.c_str(), false);
}

// A shader whose map already shows the new path (its image file was collected first) keeps
// the map with its placement and timing; otherwise it takes the path on its own.
static void RewriteImageShader(ShaderImage& shader, const char* path) {
    const ImageMap* map = shader.ResolveImageMap();
    const char* mapPath = map != nullptr ? map->GetImagePath() : nullptr;
    if (mapPath != nullptr && std::strcmp(mapPath, path) == 0) {
        const NameRef reference = shader.ImageMapRef();
        shader.SetImageMap(reference);
        return;
    }
    shader.SetFromRecord(path);
}

// The image files with their changed flag set, then the image shaders of the materials the
// objects use (each material once, in the order first met), then the text-variable file.
static std::vector<FileReference> GatherReferences(SceneX& scene, std::string& textVariableFile) {
    std::vector<FileReference> references;
    for (int32_t i = 0; i < scene.ImageFileCount(); ++i) {
        ImageFile* file = scene.GetImageFile(i);
        if (file == nullptr || !file->IsChanged()) continue;
        references.push_back({file->GetPath(), [file](const char* path) { file->SetPath(path); }});
    }
    std::vector<MaterialX*> materials;
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        Object* object = scene.GetObject(i);
        if (object == nullptr) continue;
        for (bool front : {true, false}) {
            MaterialStackArray* stacks = object->MaterialStacks(front);
            if (stacks == nullptr) continue;
            for (const MaterialStack& stack : *stacks) {
                for (int32_t k = 0; k < stack.ItemCount(); ++k) {
                    auto* material = dynamic_cast<MaterialX*>(stack.GetItem(k)->GetMaterial());
                    if (material != nullptr && std::find(materials.begin(), materials.end(), material) == materials.end())
                        materials.push_back(material);
                }
            }
        }
    }
    for (MaterialX* material : materials) {
        for (int32_t c = 0; c < MaterialX::kChannelCount; ++c) {
            MaterialChannel* channel = material->Channel(c);
            if (channel == nullptr) continue;
            for (int32_t b = 0; b < channel->BlockCount(); ++b) {
                ShaderBlock* block = channel->GetBlock(b);
                for (Shader* shader : {block->GetRgbShader(), block->GetAlphaShader()}) {
                    auto* image = dynamic_cast<ShaderImage*>(shader);
                    if (image == nullptr) continue;
                    references.push_back({image->ImagePath(), [image](const char* path) { RewriteImageShader(*image, path); }});
                }
            }
        }
    }
    if (!textVariableFile.empty())
        references.push_back({textVariableFile, [&textVariableFile](const char* path) { textVariableFile = path; }});
    return references;
}

// The name a file takes in the collected folder: its own, unless a different file took
// that name before in this collection; then "_2", "_3", ... before its extension.
static std::string CollectedName(const std::string& name, const std::string& source,
                                 std::map<std::string, std::string>& takenBy) {
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    std::string candidate = name;
    for (int n = 2;; ++n) {
        auto it = takenBy.find(candidate);
        if (it == takenBy.end()) {
            takenBy.emplace(candidate, source);
            return candidate;
        }
        if (it->second == source) return candidate;
        candidate = stem + "_" + std::to_string(n) + extension;
    }
}

int DravSceneManager::CollectFiles(bool keepReferences) {
    TolbraneApp* app = GetApp();
    if (app == nullptr || scene == nullptr) return -1;
    BusyCursor busy;

    PathString start;
    const std::string projectPath = app->ProjectPath();
    if (keepReferences) {
        GetDocumentsFolder(start, nullptr, nullptr, FolderCreation::None);
        AppendPathComponent(start, kMakerFolderName);
        AppendPathComponent(start, kProjectFolderComponent);
    } else {
        if (projectPath.empty()) {
            ShowCollectMessage("You must save your scene before Collecting Files.");
            return -1;
        }
        // The project is read back at the end: what could not be saved must not be lost.
        if (SaveProject(projectPath.c_str(), false) != 0) {
            ShowCollectMessage("Collection failed.\r\rThe project could not be saved: " + projectPath);
            return -1;
        }
        CopyPathForwardSlashes(start, projectPath.c_str());
    }
    // Reopens the saved project, so that the working scene keeps its former references.
    const auto reopen = [&] {
        // A project that cannot be read again shows why, and the open scene is kept.
        if (!keepReferences) (void)OpenProject(projectPath.c_str(), true, true, true, true, true, false);
    };

    char startName[256];
    GetFileNameOfPath(start.CStr(), startName, sizeof startName);
    std::string proposedName = startName;
    if (proposedName.size() >= 4 && proposedName[proposedName.size() - 4] == '.')
        proposedName.resize(proposedName.size() - 4);
    proposedName += " Folder";
    PathString proposed(start.CStr());
    ReplaceFileNameOfPath(proposed, proposedName.c_str());

    SetupWindowHooks& hooks = app->SetupWindow();
    std::string chosenText;
    if (!hooks.ChooseFileToSave("Collect Files Into A Folder", kFolderFileType, proposed.CStr(), chosenText))
        return -1;
    PathString chosen;
    CopyPathForwardSlashes(chosen, chosenText.c_str());
    CreateFolder(chosen.CStr(), nullptr);

    scene->MarkListsChanged(1, keepReferences);
    scene->MarkSceneChanged(1, false);

    std::vector<FileReference> references = GatherReferences(*scene, textVariableFile);
    std::map<std::string, std::string> takenBy;
    bool externalMaps = false;
    for (FileReference& reference : references) {
        busy.Step();
        char name[256];
        GetFileNameOfPath(reference.path.c_str(), name, sizeof name);
        if (name[0] == '\0') continue;
        if (name[0] == '|') {
            externalMaps = true;
            continue;
        }
        const std::string folder = std::string(chosen.CStr()) + "/" + kCollectedFolderName;
        if (!PathExists(folder.c_str())) CreateFolder(chosen.CStr(), kCollectedFolderName);
        const std::string destination = folder + "/" + CollectedName(name, reference.path, takenBy);
        // The references keep their paths in 260-byte buffers: a longer destination would be
        // cut and point at another file.
        if (destination.size() >= size_t(kPathSize)) {
            ShowCollectMessage("Collection failed.\r\rThe path of the collected file is too long: " + destination);
            reopen();
            return -1;
        }
        if (!CopyFileContents(reference.path.c_str(), destination.c_str())) {
            ShowCollectMessage("Collection failed.\r\rUnable to copy the file: " + reference.path);
            reopen();
            return -1;
        }
        reference.rewrite(destination.c_str());
    }
    const std::string note =
        externalMaps ? "\r\rThis project has external map references that were not collected." : "";

    if (keepReferences) {
        ShowCollectMessage(std::string("Files were successfully collected in the folder:\r") + chosen.CStr() + note +
                           "\r\rThis project now references the files in the collected folder.");
        return 0;
    }
    char projectName[256];
    GetFileNameOfPath(projectPath.c_str(), projectName, sizeof projectName);
    const std::string copyPath = std::string(chosen.CStr()) + "/" + projectName;
    AFile file(copyPath.c_str());
    int result = file.OpenWrite();
    if (result == 0) {
        result = WriteSettingsFile(file, true);
        if (result != 0) file.Abandon();
        if (file.Close() != 0 && result == 0) result = -1;
    }
    if (result != 0)
        ShowCollectMessage("Error while saving the scene file.\r\rCollection failed.");
    else
        ShowCollectMessage(std::string("Files were successfully collected in the folder:\r") + chosen.CStr() + note);
    reopen();
    return result;
}
