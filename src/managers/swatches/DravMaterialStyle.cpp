/*
 * Keeps a swatch record tied by name to a material in a scene, and reads, writes and draws it. The
 * constructors that receive a member clone it where needed, point the name handle at the result
 * and mark it always saved; the destructor takes that mark off again. On reading, the scene block
 * goes into the record's scene and "Name" then looks the material up there. Thumbnails come from a
 * shared preview scene whose ball material takes on the swatch's values, or from a stored picture
 * for two of the styles.
 */
#include "managers/swatches/DravMaterialStyle.h"

#include "managers/swatches/StyleList.h"
#include "managers/DravPrefs.h"
#include "app/ProgramSettings.h"
#include "app/TolbraneApp.h"
#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "render/ViewRenderState.h"
#include "materials/MaterialChannel.h"
#include "materials/MaterialX.h"
#include "scene/DAGNode.h"
#include "app/DefaultScene.h"
#include "scene/Light.h"
#include "scene/MemberNames.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "toolkit/qvPicture.h"
#include "foundation/CommandIO.h"
#include "foundation/Failure.h"
#include "foundation/SceneTextValues.h"

#include <cstring>

static NameTable& MaterialStyleCommands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* DravMaterialStyle::CommandTable() const { return &MaterialStyleCommands(); }

// Succeeds only when the record's scene already holds a material of that name, so a scene block
// that brings the material has to be read before this command.
static int ReadMaterialName(CommandIO& stream, CommandEnabler& object) {
    auto& record = static_cast<DravMaterialStyle&>(object);
    char name[CommandIO::kTokenSize];
    if (scenetext::ReadToken(stream, name) != kCommandOk || record.GetScene() == nullptr) return kCommandFailed;
    MaterialX* material = record.GetScene()->FindMaterial<MaterialX>(name);
    if (material == nullptr) return kCommandFailed;
    // The null scene leaves the record's current scene in place; only the handle changes.
    record.SetNameHandle(material->GetNameRef(), nullptr);
    if (StyleList* list = CurrentSwatchList(SwatchKind::Material)) list->AddAt(&record, -2, -2);
    return kCommandOk;
}

static int ReadRecordEnd(CommandIO& stream, CommandEnabler& object) {
    char className[CommandIO::kTokenSize];
    if (scenetext::ReadToken(stream, className) != kCommandOk) return kCommandFailed;
    // The class name is checked before the pop, so a mismatched "end" leaves the object stack as
    // it was.
    if (std::strcmp(className, object.ClassName()) != 0) return kCommandFailed;
    stream.PopObject();
    return kCommandOk;
}

void DravMaterialStyle::RegisterCommands() {
    RegisterStyleCommands(*this);
    RegisterCommand("Name", ReadMaterialName);
    RegisterCommand("begin", ReadStyleSceneBegin);
    RegisterCommand("end", ReadRecordEnd);
}

DravMaterialStyle::DravMaterialStyle(SceneX* scene) : DravStyle(scene) {
    RegisterCommands();
    if (scene == nullptr) return;
    char name[kNameSize];
    MakeNewStyleName(*scene, "New Material.", name);
    SetNameText(name);
}

DravMaterialStyle::DravMaterialStyle(SceneX* scene, const DravStyle& source, const char* name, int32_t mode)
    : DravStyle(scene) {
    RegisterCommands();
    SceneMember* member = source.GetMember();
    if (member == nullptr || scene == nullptr) RaiseFailure();
    CopyThumbnailFrom(source);
    // The handle is taken from the clone below, not from the requested text, so the record follows
    // the clone whatever name it ended up with.
    SceneMember* copy = scene->CloneMember(*member, mode, name != nullptr && name[0] != '\0' ? name : "New Material.");
    if (copy == nullptr) RaiseFailure();
    nameRef.Assign(copy->GetNameRef());
    copy->SetAlwaysSaved(true);
}

DravMaterialStyle::DravMaterialStyle(SceneX* scene, MaterialX& material, int32_t mode) : DravStyle(scene) {
    RegisterCommands();
    if (scene == nullptr) RaiseFailure();
    SceneMember* member = &material;
    // Compares addresses, not just names: a different material that happens to share the name in
    // this scene does not count as present, and the given one is still cloned.
    if (scene->FindMember(material.GetName()) != &material) member = scene->CloneMember(material, mode);
    if (member == nullptr) RaiseFailure();
    nameRef.Assign(member->GetNameRef());
    member->SetAlwaysSaved(true);
}

DravMaterialStyle::~DravMaterialStyle() { ReleaseMember(); }

MaterialX* DravMaterialStyle::GetMaterial() const {
    SceneMember* member = GetMember();
    // The handle can name a member of another kind, so the kind is tested before the cast; callers
    // see null in that case as well as for a name without a member.
    return member != nullptr && member->GetKind() == kKindMaterial ? static_cast<MaterialX*>(member) : nullptr;
}

int32_t DravMaterialStyle::GetMaterialStyle() const {
    MaterialX* material = GetMaterial();
    return material != nullptr ? material->GetStyle() : 0;
}

void DravMaterialStyle::SetMaterialStyle(int32_t style) {
    MaterialX* material = GetMaterial();
    if (material == nullptr) return;
    // Recorded before the change, while the material still has its old style.
    RecordUndoForMember(*material, false);
    material->SetStyle(style);
    SetThumbnailStale(true);
}

void DravMaterialStyle::CopyMaterialTo(DravMaterialStyle& other) const {
    MaterialX* from = GetMaterial();
    MaterialX* into = other.GetMaterial();
    if (into == nullptr) return;
    RecordUndoForMember(*into, false);
    // Without a source material the target keeps its values, yet the thumbnail step below still
    // runs.
    if (from != nullptr) {
        into->SetBaseColor(from->GetBaseColor());
        double sharpness = 0.0, brightness = 0.0;
        from->GetSpecular(sharpness, brightness, true);
        into->SetSpecular(sharpness, brightness);
        into->SetTransparencyAmount(from->TransparencyChannel(true)->amount);
        into->SetReflectivityAmount(from->ReflectivityChannel(true)->amount);
        into->SetBumpAmount(from->BumpChannel(true)->amount);
    }
    // CopyThumbnailFrom does nothing when its source has no picture, so the empty case must clear
    // the other record's thumbnail explicitly.
    if (Thumbnail() == nullptr)
        other.SetThumbnail(nullptr);
    else
        other.CopyThumbnailFrom(*this);
}

int DravMaterialStyle::WriteBody(CommandIO& stream) {
    // Tested before the thumbnail block goes out, so a record without a material writes nothing.
    if (GetMaterial() == nullptr) return -1;
    DravStyle::WriteBody(stream);
    return WriteMemberScene(stream, "Material Swatch");
}

// The answer is the collector's return value; the file list is needed only for the call and is
// thrown away.
bool DravMaterialStyle::QueryContent() const {
    std::vector<std::string> files;
    MaterialX* material = GetMaterial();
    return material != nullptr && CollectMaterialImageFiles(*material, files);
}

void DravMaterialStyle::CopyContentTo(std::vector<std::string>& outFiles) const {
    outFiles.clear();
    if (MaterialX* material = GetMaterial()) CollectMaterialImageFiles(*material, outFiles);
}

// The preview scene of the preferences, or one of our own while no application runs.
static SceneX* MaterialPreviewScene() {
    TolbraneApp* app = GetApp();
    if (app != nullptr && app->GetPrefs() != nullptr && app->GetPrefs()->MaterialPreviewScene() != nullptr)
        return app->GetPrefs()->MaterialPreviewScene();
    // Built on the first call that finds no preferences scene, then reused by later calls, so
    // changes made to it for one thumbnail are still there for the next.
    static std::unique_ptr<SceneX> fallback = NewMaterialPreviewScene("renderBalls", nullptr, true);
    return fallback.get();
}

qvPicture* DravMaterialStyle::RenderThumbnail(int32_t width, int32_t height) {
    // Drops the old picture before the material is looked up: a record without a material ends
    // with no thumbnail, marked stale, instead of showing an outdated one.
    SetThumbnail(nullptr);
    MaterialX* material = GetMaterial();
    if (material == nullptr) return nullptr;
    StartThumbnail(width, height);
    SceneX* preview = MaterialPreviewScene();
    if (preview == nullptr) RaiseFailure();
    MaterialX* ball = preview->FindMaterial<MaterialX>("ballMtl");
    if (ball == nullptr) ball = new MaterialX(*preview, "ballMtl");  // the scene owns it
    // Works on the preview's own ball material, so the rays and the line width set below do not
    // touch the swatch's material.
    ball->Assign(*material);
    ball->BuildReflectionRays(4);

    std::unique_ptr<ImageBuffer> image;
    const int32_t style = material->GetStyle();
    // These two styles are not rendered but copied from a picture resource. If it has no pixels,
    // image stays null and FinishThumbnail fills the thumbnail with black.
    if (style == kStyleMatte || style == kStyleShadowCatcher) {
        qvPicture resource(style == kStyleMatte ? 1150 : 1151);
        if (resource.HasPixels()) {
            image = std::make_unique<ImageBuffer>(resource.GetWidth(), resource.GetHeight(), 0);
            for (int32_t y = 0; y < resource.GetHeight(); ++y) {
                for (int32_t x = 0; x < resource.GetWidth(); ++x)
                    image->GetPixelStore()->SetPixelFloat(x, y, resource.GetPixel(x, y));
            }
        }
    } else {
        // Set on each render, not just for cartoon: the preview scene is shared, and a light
        // hidden for one swatch would otherwise stay hidden for the next.
        if (auto* third = preview->GetLight<DAGNode>(2)) third->SetVisible(style != kStyleCartoon);
        if (style == kStyleWireframe || style == kStyleHiddenLine) ball->SetLineWidth(1.0);
        ViewRenderState state;
        DravSceneRenderer::PrepareThumbnailState(state, width, height);
        ProgramSettings& settings = GetProgramSettings();
        // The bounce limit belongs to the program-wide settings, so it is lowered for this render
        // only and then put back.
        const int32_t savedBounces = settings.maxBounces;
        settings.maxBounces = 3;
        image = RenderThumbnailScene(*preview, state);
        settings.maxBounces = savedBounces;
    }
    FinishThumbnail(image.get());
    return thumbnail.get();
}
