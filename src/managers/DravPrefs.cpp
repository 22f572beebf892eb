/*
 * Keeps the preference values and lists in memory and passes the shared ones on to the program
 * settings, the toolkit and the current scene manager. The constructor takes its first texture and
 * bounce values from the program settings; after that the setters write both places, so a change
 * has to go through them to reach both. CreatePreviewScenes is a separate step that must run
 * before the edge style and preview scenes exist. The recent scenes and text styles are vectors
 * whose indexes shift on removal, and their index-taking methods treat a position outside the list
 * as nothing to do.
 */
#include "managers/DravPrefs.h"

#include "app/AppStrings.h"
#include "app/DravSceneManager.h"
#include "app/ProgramSettings.h"
#include "app/TolbraneApp.h"
#include "extrude/ProfileI.h"
#include "objects/Object.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "text/TextAttr.h"
#include "toolkit/qvSwitches.h"
#include "foundation/AFileIO.h"
#include "foundation/AttentionMessage.h"
#include "foundation/SettingsNotSaved.h"
#include "foundation/FilePaths.h"
#include "foundation/Folders.h"
#include "foundation/PathString.h"

#include <cstdio>
#include <cstring>
#include <string>

const char kTweakWarningMessage[] =
    "You are about to Tweak something. Using Tweaks may make it difficult to make changes or apply the animation to "
    "other objects. We recommend that you use the Pose controls for positioning objects. \r\r\r\rSee the User Guide "
    "for more about Tweaks.";

static constexpr char kUserDrawnBevelsFile[] = "Tolbrane User-Drawn Bevels";

DravPrefs::DravPrefs()
    : shaderTextureWidth(GetProgramSettings().shaderTextureWidth),
      shaderTextureHeight(GetProgramSettings().shaderTextureHeight),
      maxBounces(GetProgramSettings().maxBounces),
      maxShadowBounces(GetProgramSettings().maxShadowBounces) {
    userDrawnBevels = std::make_unique<SceneX>("UserDrawnBevelsStyles");
    ::SetRealtimeSliders(true);
}

// Defaulted here rather than in the header, because the unique_ptr members need the complete
// SceneX and TextAttr types to delete what they hold.
DravPrefs::~DravPrefs() = default;

void DravPrefs::CreatePreviewScenes() {
    materialPreview = NewMaterialPreviewScene("renderBalls", nullptr, true);
    directionPreview = NewDirectionPreviewScene("direction", nullptr);
    objectStylePreview = NewObjectStylePreviewScene("oStyleScene", nullptr);
    // All three scenes are tried before the check, so one failure covers whichever is missing.
    if (!materialPreview || !directionPreview || !objectStylePreview) RaiseFailure();
    ResetUserEdgeStyles();
    // This replaces the bevel scene made by the constructor together with anything put into it
    // since, so user bevels have to be loaded after this call.
    ResetUserDrawnBevels();
}

void DravPrefs::ResetUserEdgeStyles() {
    // The old scene is destroyed before its successor of the same name is built. A pointer taken
    // earlier from UserEdgeStyles() is dead from here on.
    userEdgeStyles.reset();
    userEdgeStyles = std::make_unique<SceneX>("UserEdgeStyles");
}

void DravPrefs::ResetUserDrawnBevels() {
    userDrawnBevels.reset();
    userDrawnBevels = std::make_unique<SceneX>("UserDrawnBevelsStyles");
}

ProfileI* DravPrefs::FindUserEdgeStyle(const char* key) const {
    // The edge style scene is null until CreatePreviewScenes has run, and a search before that
    // finds nothing.
    if (userEdgeStyles == nullptr || key == nullptr) return nullptr;
    for (int32_t i = 0; i < userEdgeStyles->ProfileCount(); ++i) {
        SceneMember* member = userEdgeStyles->GetProfile<SceneMember>(i);
        // The class name is checked before the cast, since the scene hands its profiles out as
        // SceneMember.
        if (member == nullptr || std::strcmp(member->ClassName(), "ProfileI") != 0) continue;
        auto* profile = static_cast<ProfileI*>(member);
        char fileName[ProfileI::kFileNameSize];
        GetFileNameOfPath(profile->FileName(), fileName, sizeof fileName);
        // The folder is not part of the key: layer "Rim" of logo.ai gives "logo.ai:Rim" wherever
        // the file lies, and the first profile with that key wins.
        std::string profileKey = std::string(fileName) + ":" + profile->LayerName();
        if (profileKey == key) return profile;
    }
    return nullptr;
}

int DravPrefs::SaveUserDrawnBevels() {
    // With no outlines the file is not opened, so one saved earlier stays as it is, and the answer
    // is 0 as for a success.
    if (userDrawnBevels == nullptr || userDrawnBevels->ProfileCount() == 0) return 0;
    PathString path;
    GetAppDataFolder(path, kUserDrawnBevelsFile);
    AFileIO writer(nullptr, 0);
    if (writer.OpenOutput(path.CStr()) != 0) {
        ShowAttentionMessage(SettingsNotSavedMessage(kUserDrawnBevelsFile, false).c_str());
        return -1;
    }
    ProgramSettings& program = GetProgramSettings();
    // The blocks are written with the process-wide save mode forced on. The earlier value is put
    // back before the close, so it is restored whether or not CloseOutput succeeds.
    bool savedMode = program.saveMode;
    program.saveMode = true;
    for (int32_t i = 0; i < userDrawnBevels->ProfileCount(); ++i) {
        SceneMember* profile = userDrawnBevels->GetProfile<SceneMember>(i);
        if (profile != nullptr) profile->WriteBlock(writer);
    }
    program.saveMode = savedMode;
    if (writer.CloseOutput() == 0) return 0;
    ShowAttentionMessage(SettingsNotSavedMessage(kUserDrawnBevelsFile, true).c_str());
    return -1;
}

void DravPrefs::SetShaderTextureWidth(int32_t width) {
    shaderTextureWidth = width;
    GetProgramSettings().shaderTextureWidth = width;
    ApplyProgramSettings();
}

void DravPrefs::SetShaderTextureHeight(int32_t height) {
    shaderTextureHeight = height;
    GetProgramSettings().shaderTextureHeight = height;
    ApplyProgramSettings();
}

void DravPrefs::SetMaxBounces(int32_t bounces) {
    // Unlike the texture sizes, the bounce limits are just stored; ApplyProgramSettings is not
    // called for them.
    maxBounces = bounces;
    GetProgramSettings().maxBounces = bounces;
}

void DravPrefs::SetMaxShadowBounces(int32_t bounces) {
    maxShadowBounces = bounces;
    GetProgramSettings().maxShadowBounces = bounces;
}

void DravPrefs::SetHardShadingAngle(double degrees) {
    hardShadingAngle = degrees;
    SetDefaultHardShadingAngle(degrees);
}

void DravPrefs::SetRealtimeSliders(bool on) {
    // The call below needs its leading :: to reach the toolkit's function; without it the method
    // would call itself without end.
    realtimeSliders = on;
    ::SetRealtimeSliders(on);
}

void DravPrefs::SetShowToolTips(bool on) {
    showToolTips = on;
    ::SetShowToolTips(on);
}

void DravPrefs::SetSaveMode(bool on) {
    saveMode = on;
    GetProgramSettings().saveMode = on;
}

const char* DravPrefs::GetRecentScenePath(int32_t index) const {
    if (index < 0 || index >= GetRecentSceneCount()) return nullptr;
    return recentScenes[static_cast<size_t>(index)].c_str();
}

// Paths are kept in 260-byte entries: longer ones are cut.
static std::string RecentEntry(const char* path) {
    // strnlen stops at 259 bytes, which leaves one of the 260 for the zero.
    return std::string(path, strnlen(path, DravPrefs::kRecentPathSize - 1));
}

void DravPrefs::AddRecentSceneFromSettings(const char* path) {
    if (path == nullptr || GetRecentSceneCount() >= kMaxRecentScenesFromSettings) return;
    recentScenes.push_back(RecentEntry(path));
}

void DravPrefs::AddRecentScene(const char* path) {
    if (path == nullptr) return;
    // The cut form is compared, so a path over the limit still finds its earlier entry instead of
    // being listed twice.
    std::string entry = RecentEntry(path);
    for (auto it = recentScenes.begin(); it != recentScenes.end(); ++it) {
        if (*it == entry) {
            recentScenes.erase(it);
            break;
        }
    }
    recentScenes.insert(recentScenes.begin(), entry);
    // The settings can bring back ten paths, so the first insert may leave eleven; the resize
    // drops the oldest ones at the end.
    if (recentScenes.size() > static_cast<size_t>(kMaxRecentScenes)) recentScenes.resize(kMaxRecentScenes);
}

void DravPrefs::RemoveRecentScene(int32_t index) {
    if (index < 0 || index >= GetRecentSceneCount()) return;
    recentScenes.erase(recentScenes.begin() + index);
}

TextAttr* DravPrefs::GetTextAttr(int32_t index) const {
    if (index < 0 || index >= GetTextAttrCount()) return nullptr;
    return textAttrs[static_cast<size_t>(index)].get();
}

bool DravPrefs::HasTextAttrNamed(const char* name) const {
    for (const auto& record : textAttrs)
        if (std::strcmp(record->DisplayName, name) == 0) return true;
    return false;
}

int32_t DravPrefs::IndexOfTextAttr(const TextAttr& attribute) const {
    // Equals ignores the display name; the alignment of stored records is always -1.
    for (size_t i = 0; i < textAttrs.size(); ++i) {
        // A copy is compared, because the caller's attribute is const and its own alignment could
        // make otherwise equal styles differ.
        TextAttr probe;
        probe.Assign(attribute);
        probe.Alignment = -1;
        if (textAttrs[i]->Equals(probe)) return static_cast<int32_t>(i);
    }
    return -1;
}

TextAttr* DravPrefs::AddTextAttr(const TextAttr& attribute) {
    auto record = std::make_unique<TextAttr>();
    record->Assign(attribute);
    record->Alignment = -1;
    textAttrs.push_back(std::move(record));
    // The record lives on the heap, so this pointer survives growth of the vector and ends when
    // the record is removed.
    return textAttrs.back().get();
}

int32_t DravPrefs::StoreTextAttr(const char* name, const TextAttr& attribute) {
    for (size_t i = 0; i < textAttrs.size(); ++i) {
        TextAttr& record = *textAttrs[i];
        if (std::strcmp(record.DisplayName, name) != 0) continue;
        record.Assign(attribute);
        // The name is written after Assign, so it holds whatever display name the attribute
        // brought along.
        std::snprintf(record.DisplayName, sizeof record.DisplayName, "%s", name);
        record.Alignment = -1;
        return static_cast<int32_t>(i);
    }
    TextAttr* record = AddTextAttr(attribute);
    std::snprintf(record->DisplayName, sizeof record->DisplayName, "%s", name);
    return GetTextAttrCount() - 1;
}

void DravPrefs::RemoveTextAttr(int32_t index) {
    if (index < 0 || index >= GetTextAttrCount()) return;
    textAttrs.erase(textAttrs.begin() + index);
}

void DravPrefs::GetAnimatorPresetPath(const char* folder, const char* file, char* outPath) const {
    PathString path;
    GetDocumentsFolder(path, "Libraries", nullptr, FolderCreation::None);
    const char* presets = GetAppString(338);
    AppendPathComponent(path, presets != nullptr ? presets : "Animator Presets");
    AppendPathComponent(path, folder);
    AppendPathComponent(path, file);
    // The size is not passed in, so outPath must offer kRecentPathSize bytes.
    CopyCStringBounded(path.CStr(), outPath, kRecentPathSize);
}

void DravPrefs::ClearTextAttrs() { textAttrs.clear(); }

void DravPrefs::SetGroundPlane(bool on, int32_t value) {
    groundPlaneOn = on;
    groundPlaneOption = value;
    TolbraneApp* app = GetApp();
    // Without an application or a scene manager the values are kept here alone.
    if (DravSceneManager* scenes = app != nullptr ? app->GetSceneManager() : nullptr; scenes != nullptr) {
        scenes->RenderSettings().groundPlaneOn = on;
        scenes->RenderSettings().groundPlaneValue = value;
    }
}
