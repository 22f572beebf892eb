/*
 * Keeps a set of lights as a swatch, in a scene the record owns. Names are settled first, against
 * the current lighting style list and the file name rules, and then given to both the scene and
 * the record. Reading runs through the command handlers, which fill in name, description and scene
 * as their commands arrive; writing emits the same parts from `WriteBody`. The thumbnail is drawn
 * from the application's working scene, not from the stored lights.
 */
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

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

static constexpr int32_t kThumbnailWidth = 110, kThumbnailHeight = 73;

static NameTable& LightingStyleCommandTable() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* DravLightingStyle::CommandTable() const { return &LightingStyleCommandTable(); }

// A struct and not free functions, so that one friend declaration lets the handlers call the
// private `SetOwnName`.
struct LightingStyleCommands {
    static DravLightingStyle& Of(CommandEnabler& object) { return static_cast<DravLightingStyle&>(object); }

    // The name is set before the record joins the list, so the list never receives it unnamed from
    // here. The name read is taken as it stands, without a uniqueness check.
    static int Name(CommandIO& stream, CommandEnabler& object) {
        char name[CommandIO::kTokenSize];
        if (scenetext::ReadToken(stream, name) != kCommandOk) return kCommandFailed;
        DravLightingStyle& record = Of(object);
        record.SetOwnName(name);
        if (StyleList* list = CurrentSwatchList(SwatchKind::LightingStyle)) list->AddAt(&record, -2, -2);
        return kCommandOk;
    }
    static int Description(CommandIO& stream, CommandEnabler& object) {
        char text[1024];
        if (scenetext::ReadToken(stream, text) != kCommandOk) return kCommandFailed;
        // Up to 254 characters are taken. A longer text is left out whole, not cut, and the
        // reading goes on as if it had succeeded.
        if (std::strlen(text) < DravLightingStyle::kDescriptionSize - 1) Of(object).SetDescription(text);
        return kCommandOk;
    }
    static int Begin(CommandIO& stream, CommandEnabler& object) {
        char className[CommandIO::kTokenSize];
        if (scenetext::ReadToken(stream, className) != kCommandOk) return kCommandFailed;
        if (std::strcmp(className, "SceneX") != 0) return kCommandFailed;
        std::unique_ptr<SceneX> scene(LoadScene(stream, nullptr));
        if (scene == nullptr) return kCommandFailed;
        // Also renames the record after the scene, replacing what an earlier "Name" command set.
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

// The names of lighting styles, apart from any scene's: a lighting style names no member,
// and sharing a scene's entry with a member of the same name would make the record follow
// that member's renames. Made once and kept for the process (records release their names
// as they go, whenever that is).
static NameTable& LightingStyleNames() {
    static NameTable* table = new NameTable(61);
    return *table;
}

// Null leaves the present name in place. Interning in the separate table keeps the record clear of
// the scene's own name entries.
void DravLightingStyle::SetOwnName(const char* name) {
    if (name == nullptr) return;
    NameTable& names = LightingStyleNames();
    nameRef.Adopt(&names, names.Intern(name, nullptr));
}

// Only the text of the reference is used, so later renames through it do not reach this record. A
// null scene keeps the current one.
void DravLightingStyle::SetNameHandle(const NameRef& reference, SceneX* newScene) {
    if (newScene != nullptr) scene = newScene;
    SetOwnName(reference.Name());
}

// True when a lighting style of the current list other than `self` is called `name`.
static bool ListHoldsName(const char* name, const DravStyle* self) {
    const StyleList* list = CurrentSwatchList(SwatchKind::LightingStyle);
    // Without a current list no name is taken, so a proposal that is not empty passes unchanged.
    if (list == nullptr) return false;
    for (int32_t i = 0; i < list->Count(); ++i) {
        const DravStyle* other = list->At(i);
        // Skipping `self` lets a record already in the list keep its own name.
        if (other != nullptr && other != self && std::strcmp(other->GetName(), name) == 0) return true;
    }
    return false;
}

// The proposal, or when a lighting style of the current list holds it, its stem (the text
// before a trailing "." and digits) with the first ".<n>" that no one holds, as members
// are numbered. `out` holds `DravStyle::kNameSize` bytes.
static void MakeUniqueInList(const char* proposal, char* out, const DravStyle* self) {
    std::snprintf(out, DravStyle::kNameSize, "%s", proposal != nullptr ? proposal : "");
    // An empty name is never accepted as it is; it goes on to numbering and becomes ".1" if that
    // is free.
    if (out[0] != '\0' && !ListHoldsName(out, self)) return;
    std::string stem = out;
    size_t digits = stem.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(stem[digits - 1]))) --digits;
    // With "Key.7" taken the stem is "Key", and "Key.1", "Key.2" and so on are tried. "Key7" has
    // no dot before its digits, so it stays whole and leads to "Key7.1". The test for more than 1
    // keeps a name such as ".5" from losing its whole stem.
    if (digits > 1 && stem[digits - 1] == '.') stem.resize(digits - 1);
    for (int32_t counter = 1; counter < 1000000; ++counter) {
        const std::string suffix = "." + std::to_string(counter);
        // The stem is shortened to make room for the suffix and the closing zero. Were the number
        // cut off instead, successive candidates could come out equal.
        const size_t room = size_t(DravStyle::kNameSize - 1) - suffix.size();
        std::snprintf(out, DravStyle::kNameSize, "%s%s", stem.substr(0, room).c_str(), suffix.c_str());
        if (!ListHoldsName(out, self)) return;
    }
}

// A name unique in the current list and safe as a file name, made unique once more when
// the safe form is taken.
static void MakeListStyleName(const char* proposal, char* out, const DravStyle* self) {
    MakeUniqueInList(proposal, out, self);
    char safe[DravStyle::kNameSize];
    std::snprintf(safe, sizeof safe, "%s", out);
    SanitiseFileName(safe);
    // An unchanged name has already been checked against the list; a changed one has not, and may
    // now match another style.
    if (std::strcmp(safe, out) == 0) return;
    MakeUniqueInList(safe, out, self);
}

// A copy of every light of the source, in its order, into a new scene of that name.
static std::unique_ptr<SceneX> CopyLights(const SceneX& source, const char* name, int32_t mode) {
    // A source without lights gives an empty scene, not null, so the record still counts as having
    // a lighting scene.
    auto scene = std::make_unique<SceneX>(name);
    for (int32_t i = 0; i < source.LightCount(); ++i) {
        if (scene->CloneMember(*source.MemberAt(kKindLight, i), mode) == nullptr) RaiseFailure();
    }
    return scene;
}

DravLightingStyle::DravLightingStyle(SceneX* scene, SceneX* sourceScene) : DravStyle(scene) {
    RegisterCommands();
    // A record made without a scene stays unnamed and without lights, and can be filled by the
    // read commands.
    if (scene == nullptr) return;
    char name[kNameSize];
    MakeListStyleName("New Lighting Style.", name, this);
    if (sourceScene != nullptr) {
        lightingScene = CopyLights(*sourceScene, name, 2);
        RenderThumbnail(kThumbnailWidth, kThumbnailHeight);
    }
    // Without a source scene the record still gets its name, but `WriteBody` refuses it until it
    // is given a lighting scene.
    SetOwnName(name);
}

// Unlike the constructor above, a null scene is a failure here. The copied lights go into a scene
// of the record's own, so later changes to either style do not reach the other.
DravLightingStyle::DravLightingStyle(SceneX* scene, const DravLightingStyle& source, const char* name, int32_t mode)
    : DravStyle(scene) {
    RegisterCommands();
    if (scene == nullptr) RaiseFailure();
    SetDescription(source.description);
    CopyThumbnailFrom(source);
    char finalName[kNameSize];
    MakeListStyleName(name == nullptr || name[0] == '\0' ? "New Lighting Style." : name, finalName, this);
    if (source.lightingScene != nullptr) {
        lightingScene = CopyLights(*source.lightingScene, finalName, mode);
        // A usable thumbnail came with the copy; only a stale one is rendered again.
        if (thumbnailStale) RenderThumbnail(kThumbnailWidth, kThumbnailHeight);
    }
    SetOwnName(finalName);
}

// Defined here, where `SceneX` is a complete type, as the owning pointer needs to delete it.
DravLightingStyle::~DravLightingStyle() = default;

// Cuts the text to 255 characters, and null clears it.
void DravLightingStyle::SetDescription(const char* text) {
    std::snprintf(description, sizeof description, "%s", text != nullptr ? text : "");
}

// The previous scene is deleted, so pointers from `GetLightingScene` end here. Null leaves the
// record's name as it was.
void DravLightingStyle::SetLightingScene(std::unique_ptr<SceneX> newScene) {
    lightingScene = std::move(newScene);
    if (lightingScene != nullptr) SetOwnName(lightingScene->GetSceneName());
}

bool DravLightingStyle::Rename(char* name) {
    if (scene == nullptr || name == nullptr || ListHoldsName(name, this)) return false;
    // Scene and record are renamed together: reading takes the record's name from its scene, so a
    // scene left behind would bring the old name back.
    if (lightingScene != nullptr) lightingScene->SetSceneName(name);
    SetOwnName(name);
    return true;
}

int DravLightingStyle::WriteBody(CommandIO& stream) {
    if (lightingScene == nullptr) return -1;
    DravStyle::WriteBody(stream);
    scenetext::PrintQuoted(stream, "Description", description);
    // Switched on only around the block and off again before the result is looked at, so a failed
    // write does not leave it on.
    lightingScene->SetWriteAll(true);
    const int result = lightingScene->WriteBlock(stream);
    lightingScene->SetWriteAll(false);
    // Callers see a negative error or 0; a positive result is not passed on.
    return result < 0 ? result : 0;
}

// Shows the working scene as it is at the time of the call, so the same record can get a different
// picture later. Without an application, scene manager or working scene, the thumbnail is finished
// with a null image. The picture returned stays the record's.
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
