/*
 * Keeps a light swatch as a name that refers to a light in a scene, looked up again at each use
 * instead of held by pointer. Constructors clone or find the light, take its name and mark it
 * always saved; reading a library resolves the name and joins the current light list. `GetLight`
 * is the gate for writing, copying and rendering, each of which stops when the name leads to no
 * light.
 */
#include "managers/swatches/DravLightStyle.h"

#include "managers/swatches/StyleList.h"
#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "render/ViewRenderState.h"
#include "app/DefaultScene.h"
#include "scene/LightX.h"
#include "scene/MemberNames.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "toolkit/qvPicture.h"
#include "foundation/CommandIO.h"
#include "foundation/Failure.h"
#include "foundation/SceneTextValues.h"

#include <cstring>

static NameTable& LightStyleCommands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* DravLightStyle::CommandTable() const { return &LightStyleCommands(); }

// The light must already be in the record's scene, since an unknown name fails the command before
// the record is named or listed.
static int ReadLightName(CommandIO& stream, CommandEnabler& object) {
    auto& record = static_cast<DravLightStyle&>(object);
    char name[CommandIO::kTokenSize];
    if (scenetext::ReadToken(stream, name) != kCommandOk || record.GetScene() == nullptr) return kCommandFailed;
    LightX* light = record.GetScene()->FindLight<LightX>(name);
    if (light == nullptr) return kCommandFailed;
    record.SetNameHandle(light->GetNameRef(), nullptr);
    if (StyleList* list = CurrentSwatchList(SwatchKind::Light)) list->AddAt(&record, -2, -2);
    return kCommandOk;
}

// The record leaves the reader's stack only once the class name matches, so a stray end does not
// close it.
static int ReadLightEnd(CommandIO& stream, CommandEnabler&) {
    char className[CommandIO::kTokenSize];
    if (scenetext::ReadToken(stream, className) != kCommandOk) return kCommandFailed;
    if (std::strcmp(className, "DravLightStyle") != 0) return kCommandFailed;
    stream.PopObject();
    return kCommandOk;
}

void DravLightStyle::RegisterCommands() {
    RegisterStyleCommands(*this);
    RegisterCommand("Name", ReadLightName);
    RegisterCommand("begin", ReadStyleSceneBegin);
    RegisterCommand("end", ReadLightEnd);
}

DravLightStyle::DravLightStyle(SceneX* scene) : DravStyle(scene) { RegisterCommands(); }

DravLightStyle::DravLightStyle(SceneX* scene, const DravStyle& source, const char* name, int32_t mode)
    : DravStyle(scene) {
    RegisterCommands();
    SceneMember* member = source.GetMember();
    // Checked before anything is cloned, so a source without a light leaves the scene as it was.
    if (member == nullptr || member->GetKind() != kKindLight || scene == nullptr) RaiseFailure();
    CopyThumbnailFrom(source);
    SceneMember* copy = scene->CloneMember(*member, mode, name != nullptr && name[0] != '\0' ? name : "New Light.");
    if (copy == nullptr) RaiseFailure();
    // Taken from the copy and not from `name`, so the record follows whatever name the clone ended
    // up with.
    nameRef.Assign(copy->GetNameRef());
    copy->SetAlwaysSaved(true);
}

DravLightStyle::DravLightStyle(SceneX* scene, LightX& light, int32_t mode) : DravStyle(scene) {
    RegisterCommands();
    if (scene == nullptr) RaiseFailure();
    SceneMember* member = &light;
    // Compares addresses, not just names: a different light of the same name in this scene does
    // not count, and the given one is cloned.
    if (scene->FindMember(light.GetName()) != &light) member = scene->CloneMember(light, mode);
    if (member == nullptr) RaiseFailure();
    nameRef.Assign(member->GetNameRef());
    member->SetAlwaysSaved(true);
}

DravLightStyle::~DravLightStyle() { ReleaseMember(); }

LightX* DravLightStyle::GetLight() const {
    SceneMember* member = GetMember();
    return member != nullptr && member->GetKind() == kKindLight ? static_cast<LightX*>(member) : nullptr;
}

int DravLightStyle::WriteBody(CommandIO& stream) {
    // Refuses before the thumbnail is written, so a record without a light leaves no partial body
    // in the stream.
    if (GetLight() == nullptr) return -1;
    DravStyle::WriteBody(stream);
    return WriteMemberScene(stream, "Light Swatch");
}

void DravLightStyle::CopyLightTo(DravLightStyle& other) const {
    LightX* target = other.GetLight();
    LightX* light = GetLight();
    if (target == nullptr || light == nullptr) return;
    // The undo step has to come before the assignment, while the target still has its old values.
    RecordUndoForMember(*target, false);
    const bool visible = target->IsVisible(false);
    target->AssignLight(*light);
    target->SetVisible(visible);
    // The old picture shows the replaced values, so it goes first; if no copy arrives, the flag
    // below marks the thumbnail stale.
    other.SetThumbnail(nullptr);
    other.CopyThumbnailFrom(*this);
    other.thumbnailStale = other.thumbnail == nullptr;
}

// Drops the old picture before looking for the light, so a record without one ends with no
// thumbnail. The light is cloned into a temporary scene, from which the preview scene is made, so
// the swatch's own scene is not altered. The record keeps ownership of the picture returned.
qvPicture* DravLightStyle::RenderThumbnail(int32_t width, int32_t height) {
    SetThumbnail(nullptr);
    LightX* light = GetLight();
    if (light == nullptr) return nullptr;
    StartThumbnail(width, height);
    SceneX lightScene("tempLightScene");
    if (lightScene.CloneMember(*light, 2, "renderlight") == nullptr) RaiseFailure();
    std::unique_ptr<SceneX> preview = NewMaterialPreviewScene("renderBalls", &lightScene, false);
    if (preview == nullptr) RaiseFailure();
    ViewRenderState state;
    DravSceneRenderer::PrepareThumbnailState(state, width, height);
    std::unique_ptr<ImageBuffer> image = RenderThumbnailScene(*preview, state);
    FinishThumbnail(image.get());
    return thumbnail.get();
}
