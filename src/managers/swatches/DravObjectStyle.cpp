/*
 * Ties a swatch record to an object style in a scene, with a description and two flags of its own,
 * and handles its reading, writing and thumbnail. The name is resolved against the record's scene,
 * so the scene block must supply the style first. A thumbnail is made by lending a temporary clone
 * of the style to an object in a shared preview scene, rendering, and then undoing the loan; with
 * the default-scene flag off, the preview scene is rendered as it stands. Materials matter twice:
 * they are cloned for the preview and searched for image files.
 */
#include "managers/swatches/DravObjectStyle.h"

#include "managers/swatches/StyleList.h"
#include "managers/DravPrefs.h"
#include "app/ProgramSettings.h"
#include "app/TolbraneApp.h"
#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "render/ViewRenderState.h"
#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "materials/MaterialX.h"
#include "scene/BoundingBox.h"
#include "app/DefaultScene.h"
#include "scene/MemberNames.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"
#include "toolkit/qvPicture.h"
#include "foundation/CommandIO.h"
#include "foundation/Failure.h"
#include "foundation/SceneTextValues.h"

#include <cstdio>
#include <cstring>

// The size of object-style swatches; a thumbnail read at the lighting-style width is cut to it.
static constexpr int32_t kThumbnailWidth = 64, kThumbnailHeight = 73, kWideThumbnailWidth = 110;
// Reserved in the preview scene for the clone being rendered; the object is given its style by
// this name, and a leftover clone is found by it.
static constexpr char kTempStyleName[] = "tempStyle";

static NameTable& ObjectStyleCommandTable() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* DravObjectStyle::CommandTable() const { return &ObjectStyleCommandTable(); }

// A friend of the record, which lets the flag handlers read straight into its private fields.
struct ObjectStyleCommands {
    static DravObjectStyle& Of(CommandEnabler& object) { return static_cast<DravObjectStyle&>(object); }

    static int Name(CommandIO& stream, CommandEnabler& object) {
        DravObjectStyle& record = Of(object);
        char name[CommandIO::kTokenSize];
        if (scenetext::ReadToken(stream, name) != kCommandOk || record.GetScene() == nullptr) return kCommandFailed;
        // Accepts a member of any kind; GetStyledObject does the kind check later and returns null
        // if the name belongs to something else.
        SceneMember* member = record.GetScene()->FindMember(name);
        if (member == nullptr) return kCommandFailed;
        record.SetNameHandle(member->GetNameRef(), nullptr);
        if (StyleList* list = CurrentSwatchList(SwatchKind::ObjectStyle)) list->AddAt(&record, -2, -2);
        return kCommandOk;
    }
    static int Description(CommandIO& stream, CommandEnabler& object) {
        char text[1024];
        if (scenetext::ReadToken(stream, text) != kCommandOk) return kCommandFailed;
        // A description too long for the field is dropped, not cut.
        if (std::strlen(text) < DravObjectStyle::kDescriptionSize - 1) Of(object).SetDescription(text);
        return kCommandOk;
    }
    static int UseDefaultScene(CommandIO& stream, CommandEnabler& object) {
        return scenetext::ReadSwitchFlag(stream, Of(object).useDefaultScene);
    }
    static int NeedsUpdate(CommandIO& stream, CommandEnabler& object) {
        return scenetext::ReadSwitchFlag(stream, Of(object).needsUpdate);
    }
    static int End(CommandIO& stream, CommandEnabler& object) {
        char className[CommandIO::kTokenSize];
        if (scenetext::ReadToken(stream, className) != kCommandOk) return kCommandFailed;
        if (std::strcmp(className, "DravObjectStyle") != 0) return kCommandFailed;
        stream.PopObject();
        DravObjectStyle& record = Of(object);
        qvPicture* picture = record.Thumbnail();
        // Going through SetThumbnail also discards the JPEG kept from the file. That matters here,
        // because those bytes describe the 110-wide picture and would otherwise be written again
        // under the new 64 x 73 size.
        if (picture != nullptr && picture->GetWidth() == kWideThumbnailWidth)
            record.SetThumbnail(std::make_unique<qvPicture>(*picture, kThumbnailWidth, kThumbnailHeight));
        return kCommandOk;
    }
};

void DravObjectStyle::RegisterCommands() {
    RegisterStyleCommands(*this);
    RegisterCommand("Name", ObjectStyleCommands::Name);
    RegisterCommand("Description", ObjectStyleCommands::Description);
    RegisterCommand("UseDefaultScene", ObjectStyleCommands::UseDefaultScene);
    RegisterCommand("NeedsUpdate", ObjectStyleCommands::NeedsUpdate);
    RegisterCommand("begin", ReadStyleSceneBegin);
    RegisterCommand("end", ObjectStyleCommands::End);
}

DravObjectStyle::DravObjectStyle(SceneX* scene) : DravStyle(scene) {
    RegisterCommands();
    if (scene == nullptr) return;
    char name[kNameSize];
    MakeNewStyleName(*scene, "New Object Style.", name);
    SetNameText(name);
}

DravObjectStyle::DravObjectStyle(SceneX* scene, const DravStyle& source, const char* name, int32_t mode)
    : DravStyle(scene) {
    RegisterCommands();
    SceneMember* member = source.GetMember();
    if (member == nullptr || scene == nullptr) RaiseFailure();
    CopyThumbnailFrom(source);
    // The source may be another type of record. Then the description stays empty and the
    // default-scene flag stays true, as the field initialisers set them. The needs-update flag is
    // not carried over in either case.
    if (const auto* other = dynamic_cast<const DravObjectStyle*>(&source)) {
        SetDescription(other->description);
        useDefaultScene = other->useDefaultScene;
    }
    SceneMember* copy =
        scene->CloneMember(*member, mode, name != nullptr && name[0] != '\0' ? name : "New Object Style.");
    if (copy == nullptr) RaiseFailure();
    nameRef.Assign(copy->GetNameRef());
    copy->SetAlwaysSaved(true);
}

DravObjectStyle::DravObjectStyle(SceneX* scene, ObjectXStyle& style, int32_t mode, bool useDefaultScene)
    : DravStyle(scene), useDefaultScene(useDefaultScene) {
    RegisterCommands();
    if (scene == nullptr) RaiseFailure();
    SceneMember* member = &style;
    // An address comparison: a namesake in the target scene is not taken for this style, which is
    // then cloned.
    if (scene->FindMember(style.GetName()) != &style) member = scene->CloneMember(style, mode);
    if (member == nullptr) RaiseFailure();
    nameRef.Assign(member->GetNameRef());
    member->SetAlwaysSaved(true);
    // Must come last, since rendering reads both the name handle and useDefaultScene. Called from
    // a constructor, it runs this class's RenderThumbnail even when a derived record is being
    // built.
    RenderThumbnail(kThumbnailWidth, kThumbnailHeight);
}

DravObjectStyle::~DravObjectStyle() { ReleaseMember(); }

void DravObjectStyle::SetDescription(const char* text) {
    // Cuts to 255 characters and always terminates; null becomes the empty text.
    std::snprintf(description, sizeof description, "%s", text != nullptr ? text : "");
}

ObjectXStyle* DravObjectStyle::GetStyledObject() const {
    SceneMember* member = GetMember();
    return member != nullptr && member->GetKind() == kKindObjectStyle ? static_cast<ObjectXStyle*>(member) : nullptr;
}

int DravObjectStyle::WriteBody(CommandIO& stream) {
    if (GetStyledObject() == nullptr) return -1;
    // Called directly because DravStyle::WriteBody is bound to the base version of the fields and
    // would leave out the description and the flags.
    WriteRecordFields(stream);
    return WriteMemberScene(stream, "Object Style Swatch");
}

int DravObjectStyle::WriteRecordFields(CommandIO& stream) {
    DravStyle::WriteRecordFields(stream);
    scenetext::PrintQuoted(stream, "Description", description);
    stream.PrintLine("UseDefaultScene %d\n", useDefaultScene ? 1 : 0);
    stream.PrintLine("NeedsUpdate %d\n", needsUpdate ? 1 : 0);
    return 0;
}

static bool CollectStyleImages(const ObjectXStyle& style, std::vector<std::string>& files) {
    bool missing = false;
    NameRefArray materials = style.CollectMaterials(true);
    for (const NameRef& reference : materials) {
        auto* member = static_cast<SceneMember*>(reference.Value());
        // The call stands on the right of |=, which does not short-circuit, so files are gathered
        // from each material even after one has already answered true. References whose member is
        // gone are passed over.
        if (member != nullptr && member->GetKind() == kKindMaterial)
            missing |= CollectMaterialImageFiles(*static_cast<MaterialX*>(member), files);
    }
    return missing;
}

bool DravObjectStyle::QueryContent() const {
    std::vector<std::string> files;
    ObjectXStyle* style = GetStyledObject();
    return style != nullptr && CollectStyleImages(*style, files);
}

void DravObjectStyle::CopyContentTo(std::vector<std::string>& outFiles) const {
    outFiles.clear();
    if (ObjectXStyle* style = GetStyledObject()) CollectStyleImages(*style, outFiles);
}

static SceneX* ObjectStylePreviewScene() {
    TolbraneApp* app = GetApp();
    if (app != nullptr && app->GetPrefs() != nullptr && app->GetPrefs()->ObjectStylePreviewScene() != nullptr)
        return app->GetPrefs()->ObjectStylePreviewScene();
    // Created once, on the first call without a preferences scene, and kept; RenderThumbnail
    // therefore has to leave it ready for the next style.
    static std::unique_ptr<SceneX> fallback = NewObjectStylePreviewScene("oStyleScene", nullptr);
    return fallback.get();
}

qvPicture* DravObjectStyle::RenderThumbnail(int32_t width, int32_t height) {
    StartThumbnail(width, height);
    SceneX* preview = ObjectStylePreviewScene();
    ObjectXStyle* style = GetStyledObject();
    if (preview == nullptr || style == nullptr) {
        // Gives a black picture that counts as up to date, so GetThumbnail returns it again at
        // this size until the record is marked stale.
        FinishThumbnail(nullptr);
        return thumbnail.get();
    }
    ProgramSettings& settings = GetProgramSettings();
    // Program-wide setting: saved here and restored right after the render, so other renders keep
    // their own limit.
    const int32_t savedBounces = settings.maxBounces;
    settings.maxBounces = 3;

    ObjectXStyle* temporary = nullptr;
    ViewRenderState state;
    DravSceneRenderer::PrepareThumbnailState(state, width, height);
    // A light grey: 0.902 * 255 is about 230.01, which ChannelByte turns into 230.
    state.backgroundColor = {0.902f, 0.902f, 0.902f, 1.0f};
    state.flattenOnBackground = true;
    if (useDefaultScene) {
        auto* object = preview->FindObject<ObjectX>("oStyleObject");
        // Frees the temporary name before it is used again, so that SetStyle below cannot pick up
        // an earlier clone. RemoveMember only takes the member out of the scene; deleting it is a
        // separate step.
        if (SceneMember* old = preview->FindMember(kTempStyleName)) {
            preview->RemoveMember(old, old->ListKind());
            delete old;
        }
        // The clone refers to its materials by name: the preview scene gets the style's own
        // (values brought up to date when an earlier thumbnail left one of the same name),
        // or every style would show the preview's default material.
        for (bool front : {true, false}) {
            // A style that already lives in the preview scene has its materials there, so neither
            // pass has anything to clone.
            if (style->GetScene() == preview) break;
            for (const NameRef& reference : style->CollectMaterials(front)) {
                auto* member = static_cast<SceneMember*>(reference.Value());
                if (member != nullptr && member->GetKind() == kKindMaterial) (void)preview->CloneMember(*member, 0);
            }
        }
        temporary = new ObjectXStyle(*preview, *style, 2);  // the preview scene owns it
        temporary->SetName(kTempStyleName);
        // Goes through the temporary style's references, not the source's, so the rays are built
        // on the materials this render uses.
        for (const NameRef& reference : temporary->CollectMaterials(true)) {
            auto* member = static_cast<SceneMember*>(reference.Value());
            if (member != nullptr && member->GetKind() == kKindMaterial)
                static_cast<MaterialX*>(member)->BuildReflectionRays(4);
        }
        if (object != nullptr) {
            object->SetStyle(kTempStyleName);
            BoundingBox bounds;
            // Measured after the style is set, because the style can change the object's extent.
            object->GetLocalBounds(bounds, 1);
            if (!bounds.IsEmpty()) {
                NodeTransform& transform = object->GetLocalTransform();
                const Point3 centre{(bounds.minX + bounds.maxX) / 2, (bounds.minY + bounds.maxY) / 2,
                                    (bounds.minZ + bounds.maxZ) / 2};
                transform.SetOrigin(centre);
                // Centres the object in x and y and brings its largest z to 0. With z from 2 to 10
                // the centre is 6 and half the depth 4, so the shift is -6 - 4 = -10, which is
                // -maxZ.
                transform.SetTranslate(Point3{-centre.x, -centre.y, -centre.z - (bounds.maxZ - bounds.minZ) / 2});
            }
        }
    } else {
        // With nothing selected the whole preview scene is rendered.
        state.selectedOnly = preview->SelectionCount() > 0;
    }
    std::unique_ptr<ImageBuffer> image = RenderThumbnailScene(*preview, state);
    settings.maxBounces = savedBounces;
    FinishThumbnail(image.get());
    if (temporary != nullptr) {
        // The object goes back to its default style before the temporary one is deleted, so it is
        // not left naming a style that no longer exists.
        if (auto* object = preview->FindObject<ObjectX>("oStyleObject")) object->SetStyle("defaultObjXStyle");
        preview->RemoveMember(temporary, temporary->ListKind());
        delete temporary;
    }
    return thumbnail.get();
}
