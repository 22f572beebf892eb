// The object manager's file side: mesh import and export by model type, Illustrator
// outlines as extruded objects, and the catalogue of bevel profiles.

#include "managers/DravObjectManager.h"

#include "app/TolbraneApp.h"
#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileI.h"
#include "extrude/ProfileL.h"
#include "extrude/ProfileM.h"
#include "extrude/ProfileProperty.h"
#include "geometry2d/InputProfile2.h"
#include "geometry2d/Shape2DB.h"
#include "io/AIParser.h"
#include "io/C4dFile.h"
#include "io/DxfFile.h"
#include "io/FactFile.h"
#include "io/LwoFile.h"
#include "io/ObjFile.h"
#include "io/ObjectsFile.h"
#include "io/ThreeDsFile.h"
#include "managers/DravPrefs.h"
#include "materials/MaterialX.h"
#include "mesh/PackedObjDB.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "app/DefaultScene.h"
#include "scene/MemberNames.h"
#include "scene/NodeTransform.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "toolkit/qvFilePath.h"
#include "foundation/AttentionMessage.h"
#include "foundation/BusyCursor.h"
#include "foundation/Failure.h"
#include "foundation/FilePaths.h"
#include "foundation/FloatColor.h"
#include "foundation/PathString.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <memory>
#include <string>

namespace {

// Moves geometry between files and the scene. Mesh files are dispatched by a type number that is a
// position in kModelTypes and also a case in the reader and writer switches, so the three must
// agree. Illustrator files go through AIParser, whose records supply the profiles that become, or
// replace, the faces of extruded objects. The bevel functions at the end present two preference
// scenes and the built-in presets as one run of indices: edge styles first, then drawn bevels,
// then presets.
constexpr char kNoUsablePaths[] = "\rThere were no usable vector paths in this file.";
constexpr char kFbxNotSupported[] = "\rExporting to FBX is not supported.\rChoose another file type.";
constexpr char kLayerGone[] =
    "\rThe original layer is no longer available.\rCheck to see if it is now invisible or has been renamed.";

// A null tag marks a type whose extension is known but which can be neither read nor written; the
// import, export and path lookups each test for it.
struct ModelType {
    const char* tag;
    const char* extension;
};
// The order is the numbering used by ReadModel, ExportObjects and stored file types, so a new type
// belongs at the end, with its own case in both switches.
constexpr ModelType kModelTypes[] = {{"QVO", ".qvo"}, {"FACT", ".fac"}, {"C4D", ".c4d"}, {"OBJ", ".obj"},
                                     {"DXF", ".dxf"}, {"LWO", ".lwo"}, {"3DS", ".3ds"}, {nullptr, ".fbx"}};
constexpr int32_t kModelTypeCount = int32_t(sizeof kModelTypes / sizeof kModelTypes[0]);
// The import dialog's code of its "All formats" filter.
constexpr int32_t kAllImportFormats = 9;

// Supplies the crease value for the writers; 40 stands in when the app or its preferences are not
// there.
float HardShadingAngleOfPrefs() {
    const TolbraneApp* app = GetApp();
    const DravPrefs* prefs = app != nullptr ? app->GetPrefs() : nullptr;
    return float(prefs != nullptr ? prefs->HardShadingAngle() : 40.0);
}

}  // namespace

static int32_t ReadModel(int32_t type, const char* path, SceneMember& root, PointerArray& created) {
    // Only the LWO and 3DS readers get its address, and whatever they may store there is not read
    // back.
    float crease = float(DefaultHardShadingAngle());
    switch (type) {
        case 0: return importObjectsFile(path, root, created);
        case 1: return read_fact(path, root, created);
        case 2: return read_c4d(path, root, created);
        case 3: return read_obj(path, root, created);
        case 4: return read_dxf(path, root, created);
        case 5: return read_lwo(path, root, created, &crease);
        case 6: return read_3ds(path, root, created, &crease);
        default: return -1;
    }
}

// Meshes read without texture coordinates get spherical ones, so that image maps land
// on them; coordinates the file gave are kept.
static void EnsureTexCoords(const PointerArray& objects) {
    for (void* entry : objects)
        if (auto* object = dynamic_cast<ObjectP*>(static_cast<SceneMember*>(entry)); object != nullptr)
            object->AssignSphericalTexCoords();
}

// Answers the reader's result, or -1 with the tag "Unknown" for a type that has no reader. Texture
// coordinates are assigned in either case, over the whole list and not just the new entries.
int32_t importModelByType(int32_t type, char (&outTag)[8], const char* path, SceneMember& root,
                          PointerArray& created) {
    // Zeroed first because the copy below leaves out the terminator: "FACT" fills four bytes and
    // the remaining four stay zero. A tag may have at most seven characters.
    std::memset(outTag, 0, sizeof outTag);
    int32_t result = -1;
    if (type < 0 || type >= kModelTypeCount || kModelTypes[type].tag == nullptr) {
        std::snprintf(outTag, sizeof outTag, "Unknown");
    } else {
        std::memcpy(outTag, kModelTypes[type].tag, std::strlen(kModelTypes[type].tag));
        result = ReadModel(type, path, root, created);
    }
    // Whatever the reader answered, what it made (and what the list held) is usable.
    EnsureTexCoords(created);
    return result;
}

// The extension is matched without regard to case, so "chair.OBJ" gives 3. A path ending in ".fbx"
// gives -1 because that entry has no tag, and a null path counts as length 0, which matches
// nothing.
int32_t ModelTypeOfPath(const char* path) {
    const size_t length = path != nullptr ? std::strlen(path) : 0;
    for (int32_t t = 0; t < kModelTypeCount; ++t) {
        const size_t extension = std::strlen(kModelTypes[t].extension);
        if (kModelTypes[t].tag != nullptr && length >= extension &&
            strcasecmp(path + length - extension, kModelTypes[t].extension) == 0)
            return t;
    }
    return -1;
}

// Lets several objects from one file share a single read: the side scene is kept by the caller and
// reused while the object's stored file name stays the same. The comparison uses that name, while
// the reading uses the path argument.
int32_t DravObjectManager::ReloadCustomGeometry(ImportSideScene& side, const char* path, ObjectP* object) {
    if (object == nullptr || path == nullptr) return -1;
    if (side.scene == nullptr || side.fileName != object->FileName()) {
        // The side scene holds one file: another file is read into a fresh one.
        side.scene = std::make_unique<SceneX>();
        // Stored whatever the import answers, so a failed read is not repeated for the next object
        // of the same file; it shows up as a name that is not found.
        side.fileName = object->FileName();
        PointerArray created;
        char tag[8];
        importModelByType(object->FileType(), tag, path, *side.scene->GetRoot(), created);
    }
    auto* source = dynamic_cast<ObjectP*>(side.scene->FindObject(object->OrigName()));
    if (source == nullptr) return -1;
    // Recorded only once the source mesh is found, so a failed reload leaves no undo step.
    RecordUndoForMember(*object, false);
    object->CopyCustomMeshFrom(*source);
    return 0;
}

// Only the scene's first object is considered; 207 means that it is missing or is not an ObjectP,
// or that there is no target. No undo step is recorded here.
int32_t DravObjectManager::TakeMeshFromScene(SceneX& source, ObjectP* object) {
    auto* first = source.ObjectCount() > 0 ? dynamic_cast<ObjectP*>(source.GetObject(0)) : nullptr;
    if (first == nullptr || object == nullptr) return 207;
    object->CopyCustomMeshFrom(*first);
    return 0;
}

// ---- Export --------------------------------------------------------------------------------

int32_t DravObjectManager::ExportObjects(const char* path, ExportOptions& options) {
    if (scene == nullptr || path == nullptr) return -1;
    const size_t length = std::strlen(path);
    int32_t type = -1;
    for (int32_t t = 0; t < kModelTypeCount; ++t) {
        const size_t extension = std::strlen(kModelTypes[t].extension);
        if (length >= extension && std::strcmp(path + length - extension, kModelTypes[t].extension) == 0) type = t;
    }
    if (type < 0) return -1;
    // Written back so that options kept by the caller remember the type that was really used.
    options.fileType = type;
    if (kModelTypes[type].tag == nullptr) {
        // FBX is offered by the dialog but has no writer: telling success would leave the
        // user looking for a file that was never written.
        ShowAttentionMessage(kFbxNotSupported);
        return -1;
    }
    BusyCursor wait;

    // The root's scale carries the export scale while the writer runs.
    NodeTransform& rootTransform = scene->GetRoot()->GetLocalTransform();
    const Point3 savedScale = rootTransform.GetScale();
    // With a saved scale of 1 and an export scale of 2.5, each axis of the root stands at 2.5
    // until restore runs.
    rootTransform.SetScale(Point3{savedScale.x * options.scale, savedScale.y * options.scale,
                                  savedScale.z * options.scale});
    // Each return below this point has to call this first, or the scene would stay scaled.
    const auto restore = [&] { rootTransform.SetScale(savedScale); };

    PointerArray candidates;
    // A value of 1 exports the selection and any other value starts from all objects; 2 then drops
    // those hidden by themselves or by a parent.
    if (options.which == 1) {
        for (int32_t i = 0; i < scene->SelectionCount(); ++i) candidates.Append(scene->GetSelected(i));
    } else {
        for (int32_t i = 0; i < scene->ObjectCount(); ++i) candidates.Append(scene->GetObject(i));
    }
    PointerArray list;
    for (void* entry : candidates) {
        auto* object = dynamic_cast<Object*>(static_cast<SceneMember*>(entry));
        if (object == nullptr || Object::IsTopLevelObject(object)) continue;
        if (options.which == 2 && !object->IsVisibleWithParents()) continue;
        list.Append(object);
    }
    if (list.IsEmpty()) {
        restore();
        return 203;
    }
    const int quality = options.quality == 0 ? 1 : 0;  // "Best" is the writers' true
    const float crease = HardShadingAngleOfPrefs();
    int32_t result = 0;
    // The writers do not agree on argument order: DXF takes the transform switch before the
    // quality, OBJ after it. The two convert silently into each other, so a swap would still
    // compile.
    switch (type) {
        case 0: result = exportObjectsFile(path, list); break;
        case 1: result = write_fact(path, list, quality); break;
        case 2: result = write_c4d(path, list, crease, quality); break;
        case 3: result = write_obj(path, list, quality, options.bakeTransforms, "\r\n"); break;
        case 4: result = write_dxf(path, list, options.bakeTransforms, quality, "\r\n"); break;
        case 5: result = write_lwo(path, list, crease, options.bakeTransforms, quality); break;
        case 6: result = write_3ds(path, list, crease, options.bakeTransforms, quality); break;
        default: result = -1; break;
    }
    restore();
    return result;
}

// One set of options for the whole run, made on first use. The reference lets the dialog and the
// export change what the next dialog starts with.
ExportOptions& DravObjectManager::RememberedExportOptions() {
    static ExportOptions options;
    return options;
}

// Declining the dialog answers 0, the same as a successful export.
int32_t DravObjectManager::ExportObjectsDialog() {
    ExportOptions& options = RememberedExportOptions();
    qvFileSpec file;
    // The dialog speaks of "Best" and "Draft" where a timeline renders drafts.
    if (!ChooseExportFile(file, "Export 3D Objects to:", options.fileType, options.which, options.quality,
                          options.bakeTransforms, options.scale, trackManager != nullptr))
        return 0;
    PathString path;
    file.CopyPathTo(path);
    return ExportObjects(path.CStr(), options);
}

// Handed out by reference so that callers can both read and replace the remembered choice; it
// starts at the filter for all formats.
int32_t& DravObjectManager::RememberedImportFileType() {
    static int32_t type = kAllImportFormats;
    return type;
}

int32_t DravObjectManager::ResetImportFileType() {
    RememberedImportFileType() = kAllImportFormats;
    return 209;
}

// True exactly when out holds a non-empty file name; out is emptied first, so an early return
// leaves an empty string.
bool DravObjectManager::CurrentObjectSourceFile(char (&out)[260]) const {
    out[0] = '\0';
    if (currentObject == nullptr) return false;
    const char* file = nullptr;
    // For an extruded object the file belongs to its face profile: an outline's own file, or the
    // current one of a layer cycle. Other kinds of face leave the pointer null and the answer
    // false.
    if (auto* extruded = dynamic_cast<ObjectX*>(currentObject); extruded != nullptr) {
        if (auto* outline = dynamic_cast<ProfileI*>(extruded->FaceProfile()); outline != nullptr)
            file = outline->FileName();
        else if (auto* cycle = dynamic_cast<ProfileM*>(extruded->FaceProfile()); cycle != nullptr)
            file = cycle->CurrentFileName();
    } else if (auto* primitive = dynamic_cast<ObjectP*>(currentObject); primitive != nullptr) {
        file = primitive->FileName();
    }
    if (file == nullptr || file[0] == '\0') return false;
    GetFileNameOfPath(file, out, sizeof out);
    return out[0] != '\0';
}

// ---- Illustrator outlines --------------------------------------------------------------------

// The material of a colour of the file: made on first use under the colour's "AIColor n"
// name (made unique when taken) with the colour as its base colour. Its name.
static std::string MaterialOfColor(SceneX& scene, AIParser& parser, const float color[4]) {
    AIColorEntry* entry = parser.ColorEntry(color);
    if (entry == nullptr) return std::string();
    // The entry keeps its material, so a colour met again shares it instead of getting a second
    // one.
    if (entry->material == nullptr) {
        char name[SceneMember::kNameSize];
        std::snprintf(name, sizeof name, "%s", entry->name);
        if (scene.FindMember(name) != nullptr) scene.MakeUniqueName(name);
        auto* material = new MaterialX(scene, name);  // the scene owns it
        material->SetBaseColor(FloatColor{entry->red, entry->green, entry->blue, entry->alpha});
        entry->material = material;
    }
    // Read back from the material because the name may have been changed to make it unique.
    return entry->material->GetName();
}

// A fill colours the faces (material 0); a stroke the whole perimeter (material 0 of a
// stroked path, 1 of a filled and stroked one).
static void ApplyPaintMaterials(ObjectXStyle& style, int32_t paintKind, const std::string& fill,
                                const std::string& stroke) {
    // A paint kind of 0 is stroke only, 1 fill only and 2 both. For 2 the fill takes material 0
    // and the stroke material 1; a stroke on its own takes material 0. An empty name leaves the
    // style's materials as they were.
    if (paintKind >= 1 && !fill.empty()) {
        style.AssignMaterial(0, fill.c_str(), true);
        style.SetFrontMtlIdx(0);
        style.SetBackMtlIdx(0);
    }
    const int32_t strokeIndex = paintKind == 0 ? 0 : (paintKind == 2 ? 1 : -1);
    if (strokeIndex < 0 || stroke.empty()) return;
    style.AssignMaterial(strokeIndex, stroke.c_str(), true);
    MaterialIntervalRow whole(0);
    whole.intervals[0].type = strokeIndex;
    ProfileProperty& rows = style.PerimProperties();
    // The loop below needs at least one row to work on; it then gives every row the same
    // intervals, so the stroke's material covers the whole perimeter.
    if (rows.RowCount() == 0) rows.AddRow(0);
    for (int32_t r = 0; r < rows.RowCount(); ++r) rows.RowAt(r).intervals = whole.intervals;
    style.SetPerimPropertyRows(-1, whole);
}

// Parses the file, optionally centres all outlines together, then builds one extruded object and
// one style per record. A layer cycle builds a single object instead and gives it all records as
// its face. Answers -1 when no object could be kept.
int32_t DravObjectManager::ImportIllustratorPaths(const char* path, PathsMode mode, bool layerCycle,
                                                  bool makeMaterials, bool ignoreGroups, bool centre,
                                                  PointerArray* outObjects) {
    if (scene == nullptr) return -1;
    SceneX& sc = *scene;
    // Every new style is a copy of this one, so its absence raises a failure before anything is
    // created.
    const ObjectXStyle* defaultStyle = sc.FindObjectStyle(ObjectX::kDefaultStyleName);
    if (defaultStyle == nullptr) RaiseFailure();
    AIParser parser(sc);
    parser.SetPath(path);
    // A file that cannot be read gives no records: "no usable paths" is shown below.
    (void)parser.Parse(mode == PathsMode::PerLayer, nullptr, mode == PathsMode::WholeFile, ignoreGroups);

    if (centre) {
        PolygonBox all;
        bool any = false;
        for (const auto& record : parser.Records()) {
            PolygonBox box;
            record->profile->Bounds2D(box);
            // Minimum above maximum marks a profile without extent; counting it would distort the
            // common box.
            if (box.minX > box.maxX) continue;
            any = true;
            all.minX = std::min(all.minX, box.minX);
            all.maxX = std::max(all.maxX, box.maxX);
            all.minY = std::min(all.minY, box.minY);
            all.maxY = std::max(all.maxY, box.maxY);
        }
        if (any) {
            // The centre of the common box moves to the origin: with minX 100 and maxX 300, dx is
            // -200. All records get the same shift, so they keep their places relative to each
            // other.
            const double dx = -(all.minX + all.maxX) * 0.5;
            const double dy = -(all.minY + all.maxY) * 0.5;
            for (const auto& record : parser.Records()) {
                InputProfile2 moved = *record->profile->Outline();
                moved.Translate(dx, dy);
                // Kept with the outline because ReplaceLayerOutline applies the same shift to an
                // outline read again later.
                moved.originalOffset = Point2{dx, dy};
                record->profile->SetOutline(moved);
                record->profile->OutlineChanged();
            }
        }
    }

    ObjectX* kept = nullptr;
    bool first = true;
    // The materials last given to a fill and to a stroke serve the paths that carry no
    // colour of their own for that role.
    std::string fillMaterial;
    std::string strokeMaterial;
    for (const auto& record : parser.Records()) {
        char name[SceneMember::kNameSize];
        std::snprintf(name, sizeof name, "%s", record->name[0] != '\0' ? record->name : "Vector Object");
        if (sc.FindMember(name) != nullptr) sc.MakeUniqueName(name);
        auto* object = new ObjectX(sc, name);  // the scene owns it
        // An outline that cannot be flattened gives no object. A layer cycle skips this test and
        // the mesh test below, as its object only carries the cycle that becomes its face.
        if (!layerCycle && record->profile->FlattenedByTolerance(true, true, false, 1.5, object->HardShadingAngle()) ==
                               nullptr) {
            // The scene has owned the object since its construction, so dropping the record means
            // deleting the member.
            sc.DeleteMember(object);
            continue;
        }
        char proposed[SceneMember::kNameSize + 8];  // cut to a member name below
        std::snprintf(proposed, sizeof proposed, "%s-style", name);
        char styleName[SceneMember::kNameSize];
        std::snprintf(styleName, sizeof styleName, "%.255s", proposed);
        // A record named "Logo" asks for "Logo-style"; the check is made on the cut name, since
        // that is the one the style would get.
        if (sc.FindMember(styleName) != nullptr) MakeUniqueMemberName(sc, proposed, styleName, nullptr);
        auto* style = new ObjectXStyle(sc, styleName, *defaultStyle);
        if (record->paintKind == 0) {
            style->SetPartFlag(false, 3);
            style->SetPartFlag(true, 12);
        }
        // Style and face are linked by name, so the names are read back from the members after any
        // change for uniqueness. Both must be set before the mesh is asked for.
        object->SetStyle(style->GetName());
        object->SetFace(record->profile->GetName());

        PackedObjDB* mesh = object->MeshForMode(DAGNode::kModePreview);
        // Even a flattened outline may yield no faces or vertices. The style made for the object
        // is then deleted with it, or it would stay in the scene unused.
        if (!layerCycle && (mesh == nullptr || mesh->FaceCount() == 0 || mesh->VertexCount() == 0)) {
            sc.DeleteMember(object);
            sc.DeleteMember(style);
            continue;
        }
        if (makeMaterials) {
            // Updated only when the record has the colour; otherwise the name from an earlier
            // record carries over.
            if (record->noFill == 0) fillMaterial = MaterialOfColor(sc, parser, record->fill);
            if (record->noStroke == 0) strokeMaterial = MaterialOfColor(sc, parser, record->stroke);
            ApplyPaintMaterials(*style, record->paintKind, fillMaterial, strokeMaterial);
        }
        BoundingBox local;
        object->GetLocalBounds(local, DAGNode::kModePreview);
        if (!local.IsEmpty()) object->GetLocalTransform().SetOrigin(local.Center());
        if (outObjects != nullptr) outObjects->Append(object);
        // The first object replaces the selection and the later ones are toggled into it, so the
        // import ends with all its objects selected.
        if (first)
            sc.SelectOnly(object, true);
        else
            sc.ToggleSelection(object, true);
        first = false;
        kept = object;
        // One object is enough for a cycle; the remaining records join as children of its face
        // below.
        if (layerCycle) break;
    }
    if (kept == nullptr) {
        ShowAttentionMessage(kNoUsablePaths);
        return -1;
    }
    if (layerCycle) {
        char cycleName[SceneMember::kNameSize];
        MakeUniqueMemberName(sc, "Layer Cycle ", cycleName, nullptr);
        auto* cycle = new ProfileM(sc, cycleName);  // the scene owns it
        // All records go in, the first one included, because the cycle takes the place of the face
        // the object was built with.
        for (const auto& record : parser.Records()) cycle->AddChild(*record->profile);
        kept->SetFace(cycle->GetName());
    }
    return 0;
}

// Reads the named layer into a temporary scene, so the live scene gains no members. A missing
// layer answers 205; an object that is not extruded, or whose face is not a single outline,
// answers 0 and keeps its face.
int32_t DravObjectManager::ReplaceLayerOutline(const char* path, Object* object, const char* layerName) {
    SceneX side("TempReplaceScene");
    AIParser parser(side);
    parser.SetPath(path);
    (void)parser.Parse(true, layerName, false, false);  // no records is shown below
    if (parser.Records().empty()) {
        ShowAttentionMessage(kLayerGone);
        return 205;
    }
    auto* extruded = dynamic_cast<ObjectX*>(object);
    if (extruded == nullptr) return 0;
    RecordUndoForMember(*extruded, false);
    auto* face = dynamic_cast<ProfileI*>(extruded->FaceProfile());
    if (face == nullptr) return 0;
    // Copied by value because the profile belongs to the temporary scene, which ends with this
    // function.
    InputProfile2 outline = *parser.Records().front()->profile->Outline();
    // The new outline has the file's coordinates, so it gets the shift remembered from the import:
    // with an offset of (-200, 50), a point at (250, 10) lands on (50, 60). The offset is stored
    // again for the next replacement.
    const Point2 offset = face->Outline()->originalOffset;
    outline.originalOffset = offset;
    outline.Translate(offset.x, offset.y);
    outline.NormalizeHandles();
    face->SetOutline(outline);
    face->OutlineChanged();
    return 0;
}

// Parses straight into the live scene, since the profiles become the cycle's children. The old
// children are cleared only after records were found and the undo step recorded, so a file without
// paths leaves the cycle as it was.
int32_t DravObjectManager::ReplaceLayerCycle(const char* path, Profile& layerCycle) {
    auto* cycle = dynamic_cast<ProfileM*>(&layerCycle);
    if (scene == nullptr || cycle == nullptr) return 205;
    AIParser parser(*scene);
    parser.SetPath(path);
    (void)parser.Parse(true, nullptr, false, false);  // no records is shown below
    if (parser.Records().empty()) {
        ShowAttentionMessage(kNoUsablePaths);
        return 205;
    }
    RecordUndoForMember(*cycle, false);
    cycle->ClearChildren();
    for (const auto& record : parser.Records()) cycle->AddChild(*record->profile);
    // The cycle may have no outline at this point, while the change notice is due either way.
    if (InputProfile2* outline = cycle->Outline(); outline != nullptr) outline->NormalizeHandles();
    cycle->OutlineChanged();
    return 0;
}

// Reads the file as a whole and uses only the first record. Unlike ReplaceLayerOutline, it swaps
// the face for the new profile instead of changing the old one, so the profile has to live in the
// same scene as the object.
int32_t DravObjectManager::ReplaceOutlineFromFile(const char* path, Object* object) {
    auto* extruded = dynamic_cast<ObjectX*>(object);
    if (scene == nullptr || extruded == nullptr) return 207;
    AIParser parser(*scene);
    parser.SetPath(path);
    (void)parser.Parse(false, nullptr, true, false);  // no records is shown below
    if (parser.Records().empty()) {
        ShowAttentionMessage(kNoUsablePaths);
        return 207;
    }
    RecordUndoForMember(*extruded, false);
    ProfileI* fresh = parser.Records().front()->profile;
    // The layer name moves over from the old outline before the face is replaced and the link to
    // it is lost.
    if (auto* old = dynamic_cast<ProfileI*>(extruded->FaceProfile()); old != nullptr)
        fresh->SetLayerName(old->LayerName());
    extruded->SetFace(fresh->GetName());
    return 0;
}

// ---- Bevel catalogue --------------------------------------------------------------------------

static SceneX* PrefsScene(bool userDrawn) {
    const TolbraneApp* app = GetApp();
    const DravPrefs* prefs = app != nullptr ? app->GetPrefs() : nullptr;
    if (prefs == nullptr) return nullptr;
    return userDrawn ? prefs->UserDrawnBevels() : prefs->UserEdgeStyles();
}

// Counting a null scene as 0 lets the range checks below reject it too, so they need no null test
// of their own before GetProfile.
static int32_t ProfileCountOf(const SceneX* scene) { return scene != nullptr ? scene->ProfileCount() : 0; }

Profile* DravObjectManager::UserEdgeStyleAt(int32_t index) const {
    SceneX* styles = PrefsScene(false);
    if (index < 0 || index >= ProfileCountOf(styles)) return nullptr;
    return styles->GetProfile(index);
}

// Drawn bevels continue the numbering after the edge styles: with 3 edge styles and 2 bevels,
// indices 3 and 4 stand for bevels 0 and 1.
Profile* DravObjectManager::UserDrawnBevelAt(int32_t index) const {
    SceneX* bevels = PrefsScene(true);
    const int32_t e = ProfileCountOf(PrefsScene(false));
    if (index < e || index >= e + ProfileCountOf(bevels)) return nullptr;
    return bevels->GetProfile(index - e);
}

// Called repeatedly with a cursor starting at 0 until it answers false; the cursor advances only
// on success.
bool DravObjectManager::NextUserEdgeStyleName(int32_t& cursor, char (&out)[256]) const {
    Profile* profile = UserEdgeStyleAt(cursor);
    if (profile == nullptr) return false;
    std::snprintf(out, sizeof out, "%s", profile->GetName());
    ++cursor;
    return true;
}

// This cursor counts from 0 within the presets alone, so it is not the combined index
// BevelProfileInstance takes.
bool DravObjectManager::NextPresetBevelName(int32_t& cursor, char (&out)[256]) const {
    if (cursor < 0 || cursor >= BuiltinBevelCount()) return false;
    std::snprintf(out, sizeof out, "%s", BuiltinBevelName(cursor));
    ++cursor;
    return true;
}

// Gives "file:layer", for example "shapes.ai:Edge", or an empty string for a profile that is not a
// ProfileI. BevelProfileInstance uses the label as a member name to find earlier copies, so a
// changed format would no longer match them.
void DravObjectManager::UserEdgeStyleLabel(Profile& profile, char (&out)[256]) {
    const auto* outline = dynamic_cast<const ProfileI*>(&profile);
    if (outline == nullptr) {
        out[0] = '\0';
        return;
    }
    char file[260];
    GetFileNameOfPath(outline->FileName(), file, sizeof file);
    const std::string label = std::string(file) + ":" + outline->LayerName();
    std::snprintf(out, sizeof out, "%.255s", label.c_str());
}

// Drawn bevels are labelled by layer name alone, cut to 255 characters to leave room for the
// terminator.
void DravObjectManager::UserBevelLabel(Profile& profile, char (&out)[256]) {
    const auto* outline = dynamic_cast<const ProfileI*>(&profile);
    std::snprintf(out, sizeof out, "%.255s", outline != nullptr ? outline->LayerName() : "");
}

// Turns a combined index into a profile that lives in the target scene. User profiles are tried
// first and copied under their label; an index beyond them falls through to the presets, and one
// outside every range gives null.
Profile* DravObjectManager::BevelProfileInstance(SceneX& target, int32_t index) const {
    const int32_t e = ProfileCountOf(PrefsScene(false));
    const int32_t d = ProfileCountOf(PrefsScene(true));
    Profile* source = UserDrawnBevelAt(index);
    char label[256] = "";
    if (source != nullptr) {
        UserBevelLabel(*source, label);
    } else if ((source = UserEdgeStyleAt(index)) != nullptr) {
        UserEdgeStyleLabel(*source, label);
    }
    if (source != nullptr) {
        // A copy made earlier is handed out again, so using the same bevel repeatedly does not
        // fill the scene with duplicates.
        if (Profile* existing = target.FindProfile(label); existing != nullptr) return existing;
        auto* outline = dynamic_cast<ProfileI*>(source);
        if (outline == nullptr) return nullptr;
        auto* copy = new ProfileI(target, label, *outline);  // the scene owns it
        copy->NormalizeDirection();
        return copy;
    }
    // With 3 edge styles and 2 drawn bevels, index 6 is preset 1. A negative index stays negative
    // here and is turned away by the next check.
    const int32_t preset = index - d - e;
    if (preset < 0 || preset >= BuiltinBevelCount()) return nullptr;
    return GetOrCopyBuiltinBevel(&target, preset);
}
