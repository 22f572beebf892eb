#include "managers/swatches/DravLightingStyle.h"

#include "managers/swatches/StyleList.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "render/ViewRenderState.h"
#include "scene/MemberNames.h"
#include "scene/SceneMerge.h"
#include "scene/SceneX.h"
#include "toolkit/qvPicture.h"
#include "foundation/CommandIO.h"
#include "foundation/Failure.h"
#include "foundation/FilePaths.h"
#include "foundation/SceneTextValues.h"

#include <cstdio>
#include <cstring>

static constexpr int32_t kThumbnailWidth = 110, kThumbnailHeight = 73;

static NameTable& LightingStyleCommandTable() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* DravLightingStyle::CommandTable() const { return &LightingStyleCommandTable(); }

struct LightingStyleCommands {
    static DravLightingStyle& Of(CommandEnabler& object) { return static_cast<DravLightingStyle&>(object); }

    static int Name(CommandIO& stream, CommandEnabler& object) {
        char name[CommandIO::kTokenSize];
        if (scenetext::ReadToken(stream, name) != kCommandOk) return kCommandFailed;
        DravLightingStyle& record = Of(object);
        record.SetNameText(name);
        if (StyleList* list = CurrentSwatchList(SwatchKind::LightingStyle)) list->AddAt(&record, -2, -2);
        return kCommandOk;
    }
    static int Description(CommandIO& stream, CommandEnabler& object) {
        char text[1024];
        if (scenetext::ReadToken(stream, text) != kCommandOk) return kCommandFailed;
        if (std::strlen(text) < DravLightingStyle::kDescriptionSize - 1) Of(object).SetDescription(text);
        return kCommandOk;
    }
    static int Begin(CommandIO& stream, CommandEnabler& object) {
        char className[CommandIO::kTokenSize];
        if (scenetext::ReadToken(stream, className) != kCommandOk) return kCommandFailed;
        if (std::strcmp(className, "SceneX") != 0) return kCommandFailed;
        std::unique_ptr<SceneX> scene(LoadScene(stream, nullptr));
        if (scene == nullptr) return kCommandFailed;
        Of(object).SetLightingScene(std::move(scene));
        return kCommandOk;
    }
    static int End(CommandIO& stream, CommandEnabler&) {
        char className[CommandIO::kTokenSize];
        if (scenetext::ReadToken(stream, className) != kCommandOk) return kCommandFailed;
        if (std::strcmp(className, "DravLightingStyle") != 0) return kCommandFailed;
        stream.PopObject();
        return kCommandOk;
    }
};

void DravLightingStyle::RegisterCommands() {
    RegisterStyleCommands(*this);
    RegisterCommand("Name", LightingStyleCommands::Name);
    RegisterCommand("Description", LightingStyleCommands::Description);
    RegisterCommand("begin", LightingStyleCommands::Begin);
    RegisterCommand("end", LightingStyleCommands::End);
}

// A copy of every light of the source, in its order, into a new scene of that name.
static std::unique_ptr<SceneX> CopyLights(const SceneX& source, const char* name, int32_t mode) {
    auto scene = std::make_unique<SceneX>(name);
    for (int32_t i = 0; i < source.LightCount(); ++i) {
        if (scene->CloneMember(*source.MemberAt(kKindLight, i), mode) == nullptr) RaiseFailure();
    }
    return scene;
}

DravLightingStyle::DravLightingStyle(SceneX* scene, SceneX* sourceScene) : DravStyle(scene) {
    RegisterCommands();
    if (scene == nullptr) return;
    char name[kNameSize];
    MakeNewStyleName(*scene, "New Lighting Style.", name);
    if (sourceScene != nullptr) {
        lightingScene = CopyLights(*sourceScene, name, 2);
        RenderThumbnail(kThumbnailWidth, kThumbnailHeight);
    }
    SetNameText(name);
}

DravLightingStyle::DravLightingStyle(SceneX* scene, const DravLightingStyle& source, const char* name, int32_t mode)
    : DravStyle(scene) {
    RegisterCommands();
    if (scene == nullptr) RaiseFailure();
    SetDescription(source.description);
    CopyThumbnailFrom(source);
    char finalName[kNameSize];
    if (name == nullptr || name[0] == '\0')
        MakeUniqueMemberName(*scene, "New Lighting Style.", finalName, nullptr);
    else if (scene->GetNameTable().Contains(name, true, false) != 0)
        MakeUniqueMemberName(*scene, name, finalName, nullptr);
    else
        std::snprintf(finalName, sizeof finalName, "%s", name);
    SanitiseFileName(finalName);
    if (source.lightingScene != nullptr) {
        lightingScene = CopyLights(*source.lightingScene, finalName, mode);
        if (thumbnailStale) RenderThumbnail(kThumbnailWidth, kThumbnailHeight);
    }
    SetNameText(finalName);
}

DravLightingStyle::~DravLightingStyle() = default;

void DravLightingStyle::SetDescription(const char* text) {
    std::snprintf(description, sizeof description, "%s", text != nullptr ? text : "");
}

void DravLightingStyle::SetLightingScene(std::unique_ptr<SceneX> newScene) {
    lightingScene = std::move(newScene);
    if (lightingScene != nullptr) SetNameText(lightingScene->GetSceneName());
}

bool DravLightingStyle::Rename(char* name) {
    if (scene == nullptr || name == nullptr || scene->IsNameInUse(name, false)) return false;
    if (lightingScene != nullptr) lightingScene->SetSceneName(name);
    SetNameText(name);
    return true;
}

int DravLightingStyle::WriteBody(CommandIO& stream) {
    if (lightingScene == nullptr) return -1;
    DravStyle::WriteBody(stream);
    scenetext::PrintQuoted(stream, "Description", description);
    lightingScene->SetWriteAll(true);
    const int result = lightingScene->WriteBlock(stream);
    lightingScene->SetWriteAll(false);
    return result < 0 ? result : 0;
}

qvPicture* DravLightingStyle::RenderThumbnail(int32_t width, int32_t height) {
    StartThumbnail(width, height);
    TolbraneApp* app = GetApp();
    SceneX* working = app != nullptr && app->GetSceneManager() != nullptr ? app->GetSceneManager()->GetScene() : nullptr;
    std::unique_ptr<ImageBuffer> image;
    if (working != nullptr) {
        ViewRenderState state;
        DravSceneRenderer::PrepareThumbnailState(state, width, height);
        state.flattenOnBackground = true;
        image = RenderThumbnailScene(*working, state);
    }
    FinishThumbnail(image.get());
    return thumbnail.get();
}
