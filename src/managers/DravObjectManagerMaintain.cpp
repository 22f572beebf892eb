// The object manager's commands on objects already in the scene: the statistics of an
// object's mesh, extrusion styles made unique, reset or applied from a library, face
// outlines read again, and the import of pictures as flat objects.

#include "managers/DravObjectManager.h"

#include "managers/DravTrackManager.h"
#include "managers/internal/SwatchPanels.h"
#include "managers/internal/UserQuestions.h"
#include "managers/swatches/DravMaterialStyle.h"

#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "materials/ImageMap.h"
#include "materials/MaterialChannel.h"
#include "materials/MaterialX.h"
#include "mesh/PackedObjDB.h"
#include "objects/Object.h"
#include "objects/Profile.h"
#include "scene/BoundingBox.h"
#include "scene/MemberNames.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "foundation/AttentionMessage.h"
#include "foundation/Failure.h"
#include "toolkit/qvFilePath.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// ---- Statistics ---------------------------------------------------------------------------

static void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats into a 512-byte buffer, so a piece longer than 511 characters is cut, not overrun. Text
// of unknown length, such as an object's name, is added with += instead.
static void AppendFormat(std::string& out, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
}

// Writes one min,max pair per axis in x, y, z order. The caller passes the line ends, because the
// local box is followed by a blank line and the global one is not.
static void AppendBounds(std::string& out, const BoundingBox& b, const char* ending) {
    AppendFormat(out, "[%g,%g] [%g,%g] [%g,%g]%s", b.minX, b.maxX, b.minY, b.maxY, b.minZ, b.maxZ, ending);
}

std::string DravObjectManager::ObjectStatsText(Object& object) {
    std::string text = "Object: ";
    text += object.GetName();
    text += "\r\r";
    // All figures below come from the preview mesh. An object without one still gets a text, just
    // the name heading, so callers need no null case.
    const PackedObjDB* mesh = object.MeshForMode(DAGNode::kModePreview);
    if (mesh == nullptr) return text;
    AppendFormat(text, "  Verts: %d\r", int(mesh->VertexCount()));
    AppendFormat(text, "  Elems: %d\r\r", int(mesh->FaceCount()));
    BoundingBox local;
    object.GetLocalBounds(local, DAGNode::kModePreview);
    text += "  Local Bounds: ";
    AppendBounds(text, local, "\r\r");
    BoundingBox global;
    object.BoundsAtQuality(global, DAGNode::kModePreview);
    text += "  Global Bounds: ";
    AppendBounds(text, global, "\r");
    // The vertex and face totals above cover the whole mesh, but at most the first 20 faces are
    // listed: a mesh of 500 faces shows Elem 0 to Elem 19.
    const int32_t shown = std::min<int32_t>(mesh->FaceCount(), 20);
    for (int32_t e = 0; e < shown; ++e) {
        const PackedFace* face = mesh->FaceAt(e);
        if (face == nullptr) break;
        // A stored count of 0xFFFF is listed as zero vertices, which also keeps the loop below
        // from walking 65535 indices.
        const int32_t count = face->count == 0xFFFF ? 0 : int32_t(face->count);
        AppendFormat(text, "\r  Elem %d:\r    Verts: %d          Idx Start: %d\r", int(e), int(count), int(face->first));
        for (int32_t k = 0; k < count; ++k) {
            const int32_t at = face->first + k;
            // A position outside the index array ends this face's list, since the positions after
            // it cannot be relied on either. A bad vertex number further down skips just that one
            // corner.
            if (at < 0 || at >= mesh->indices.Count()) break;
            const int32_t v = mesh->indices[at];
            if (v < 0 || v >= mesh->vertices.Count()) continue;
            const PackedVertex& p = mesh->vertices[v];
            // Each line holds position, normal and texture coordinates as three triples. The mesh
            // keeps only u and v, so the third texture value is a constant 0.
            AppendFormat(text, "      (%g, %g, %g)  (%g, %g, %g)  (%g, %g, %g)\r", p.px, p.py, p.pz, p.nx, p.ny, p.nz,
                         p.u, p.v, 0.0);
        }
    }
    return text;
}

// Returns 0 both when the text was written and when nothing is selected, and -1 when the temporary
// file could not be made or fully written. A missing viewer does not count as a failure.
int32_t DravObjectManager::ShowObjectStats() {
    Object* object = FirstSelectedObject();
    if (object == nullptr) return 0;
    const std::string text = ObjectStatsText(*object);
    // A file of our own in the temporary folder: a fixed name could be someone else's
    // file, and only a file this call made is deleted afterwards.
    std::string path = (std::filesystem::temp_directory_path() / "tolbrane-stats-XXXXXX").string();
    // mkstemp creates the file and overwrites the six X's in place, so path must be a writable
    // string and holds the real name only after this call.
    const int handle = ::mkstemp(path.data());
    if (handle < 0) return -1;
    std::FILE* file = ::fdopen(handle, "w");
    bool written = false;
    if (file != nullptr) {
        written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        // fclose stands first in the condition so that it runs even after a short write. It also
        // flushes, so a full disk may show up only here and must still clear the flag.
        written = std::fclose(file) == 0 && written;
    } else {
        ::close(handle);
    }
    // The file is removed as soon as this callback returns, so a viewer has to finish reading it
    // before it returns.
    if (written && textFileViewer != nullptr) textFileViewer("Object Stats", path.c_str());
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return written ? 0 : -1;
}

// ---- Styles -------------------------------------------------------------------------------

// "%s-style.1" with the object's name, made unique.
static std::string ProposedStyleName(const SceneX& scene, const Object& object) {
    // The 16 extra characters leave room for the suffix after a name of full length. The result is
    // brought back to member name size by the call that makes it unique.
    char proposed[SceneMember::kNameSize + 16];
    std::snprintf(proposed, sizeof proposed, "%s-style.1", object.GetName());
    char name[SceneMember::kNameSize];
    MakeUniqueMemberName(scene, proposed, name, nullptr);
    return name;
}

// Copies the selection into a list of its own, in selection order, for the undo calls that take a
// list of members.
static GrowArray<SceneMember*> SelectionMembers(const SceneX& scene) {
    GrowArray<SceneMember*> members;
    for (int32_t i = 0; i < scene.SelectionCount(); ++i) members.Append(scene.GetSelected(i));
    return members;
}

// Gives each selected extruded object a copy of the style it uses now, so objects that shared a
// style can be edited apart. An object that was the sole user of its style gets a new copy too;
// objects without a style are passed over.
void DravObjectManager::MakeStylesUnique() {
    if (scene == nullptr || currentObject == nullptr) return;
    SceneX& sc = *scene;
    const GrowArray<SceneMember*> selection = SelectionMembers(sc);
    RecordUndoForMembers(GrowArray<SceneMember*>(selection), false);
    RecordUndoForMembers(selection, false);
    int32_t cursor = 0;
    while (Object* object = NextSelectedObject(cursor)) {
        auto* extruded = dynamic_cast<ObjectX*>(object);
        if (extruded == nullptr || extruded->Style() == nullptr) continue;
        // Worked out inside the loop, after the style of the previous pass has joined the scene,
        // so the uniqueness check takes that one into account.
        const std::string name = ProposedStyleName(sc, *extruded);
        auto* own = new ObjectXStyle(sc, name.c_str(), *extruded->Style());  // the scene owns it
        // Objects refer to styles by name, so the name is read back from the new style itself.
        extruded->SetStyle(own->GetName());
        SelectionChanged(false);
    }
}

// Each selected extruded object gets its own copy of the default style, not the default itself, so
// that a later edit of one object's style leaves the others and the default as they are.
void DravObjectManager::ResetStylesToDefault() {
    if (scene == nullptr || currentObject == nullptr) return;
    SceneX& sc = *scene;
    RecordUndoForMembers(SelectionMembers(sc), false);
    const ObjectXStyle* model = sc.FindObjectStyle(ObjectX::kDefaultStyleName);
    // Checked ahead of the loop, so a scene without the default style raises the failure before
    // any object has changed its style.
    if (model == nullptr) RaiseFailure();
    int32_t cursor = 0;
    while (Object* object = NextSelectedObject(cursor)) {
        auto* extruded = dynamic_cast<ObjectX*>(object);
        if (extruded == nullptr) continue;
        const std::string name = ProposedStyleName(sc, *extruded);
        auto* fresh = new ObjectXStyle(sc, name.c_str(), *model);  // the scene owns it
        extruded->SetStyle(fresh->GetName());
    }
    SelectionChanged(false);
}

// Returns true when at least one object took the style, and also when the selection holds no
// extruded object other than lathes. False means no scene or current object, a null style, a style
// that could not be brought into the scene, or no object left to change.
bool DravObjectManager::ApplyObjectStyle(const ObjectXStyle* style, bool shared) {
    if (scene == nullptr || currentObject == nullptr) return false;
    SceneX& sc = *scene;
    bool fragmented = false, lathe = false, vector = false;
    std::vector<Object*> selected;
    int32_t cursor = 0;
    while (Object* object = NextSelectedObject(cursor)) {
        selected.push_back(object);
        fragmented = fragmented || object->HasStateFlags(Object::kStateHasFragments);
        // The conditional picks which of the two flags is set, so a mixed selection sets both.
        if (auto* extruded = dynamic_cast<ObjectX*>(object); extruded != nullptr)
            (extruded->IsLathe() ? lathe : vector) = true;
    }
    // The notice does not end the call: with one lathe and two other extruded objects selected, it
    // is shown and the two still take the style.
    if (lathe)
        ShowAttentionMessage("\rObject Styles cannot be applied to Lathe Objects. Only materials can be applied to "
                             "Lathe Objects.");
    if (!vector) return true;
    if (style == nullptr) return false;
    // The style may come from a library outside this scene. The cast turns a result of another
    // kind into null, and no object has been touched by then.
    auto* found = dynamic_cast<ObjectXStyle*>(sc.FindOrCopyMember(*style, style->GetName()));
    if (found == nullptr) return false;
    ObjectXStyle* applied = found;
    // When not shared, one new copy is made for the whole selection, not one per object: the
    // objects changed here share it with each other, but not with earlier users of the found
    // style.
    if (!shared) {
        char name[SceneMember::kNameSize];
        MakeUniqueMemberName(sc, found->GetName(), name, nullptr);
        applied = new ObjectXStyle(sc, name, *found);  // the scene owns it
    }
    if (fragmented)
        RecordUndoForScene(sc, true);
    else
        RecordUndoForMembers(SelectionMembers(sc), false);
    PointerArray changed;
    for (Object* object : selected) {
        // A fragment stands for the object it was cut from, unless that is selected too.
        if (object->HasStateFlags(Object::kStateIsFragment)) {
            // If a fragment and its parent are both selected, the fragment is skipped and the
            // parent handled on its own turn. If two fragments of an unselected parent are
            // selected, both lead to that parent, and AppendUnique lists it once.
            auto* parent = dynamic_cast<Object*>(object->GetParent());
            if (parent == nullptr || sc.IsInSelection(parent)) continue;
            object = parent;
        }
        auto* extruded = dynamic_cast<ObjectX*>(object);
        // Tested again because a parent reached through a fragment was not part of the selection
        // that set the flags above.
        if (extruded == nullptr || extruded->IsLathe()) continue;
        extruded->SetStyle(applied->GetName());
        changed.AppendUnique(extruded);
    }
    if (changed.IsEmpty()) return false;
    // Runs after the loop, so the fragments are updated once, with all styles already in place.
    if (fragmented) UpdateFragmentedObjects(changed);
    SelectionChanged(false);
    return true;
}

// ---- Files --------------------------------------------------------------------------------

int32_t DravObjectManager::ReplaceFaceFromFile(const char* path) {
    // Error codes: 203 for no current object, 204 for one that is not extruded, 206 for one
    // without a face. Codes other than 0 from ReplaceOutlineFromFile are passed on unchanged.
    if (currentObject == nullptr) return 203;
    auto* extruded = dynamic_cast<ObjectX*>(currentObject);
    if (extruded == nullptr) return 204;
    Profile* face = extruded->FaceProfile();
    if (face == nullptr) return 206;
    // Copied as a string because the old face may no longer exist once the outline has been
    // replaced.
    const std::string faceName = face->GetName();
    const int32_t result = ReplaceOutlineFromFile(path, extruded);
    if (result != 0) return result;
    Profile* replaced = extruded->FaceProfile();
    if (replaced != face && scene != nullptr) {
        // The old face is looked up by name and only its address compared, so the pointer is not
        // followed if the face is already gone. Deleting it first frees its name for the new face.
        if (scene->FindMember(faceName.c_str()) == face) scene->DeleteMember(face);
        scene->RenameMember(replaced, faceName.c_str());
    }
    SelectionChanged(false);
    return 0;
}

int32_t DravObjectManager::Import3DModel() {
    if (scene != nullptr) RecordUndoForScene(*scene, true);
    return 209;
}

int32_t DravObjectManager::ReplaceMeshObjectFile() {
    if (currentObject == nullptr) return 203;
    // These checks come before Import3DModel, which records an undo step, so a refused call leaves
    // the undo list alone.
    if (SelectedObjectCount() > 1) return 202;
    if (currentObject->ObjectType() != Object::kTypeP) return 204;
    const int32_t result = Import3DModel();
    SelectionChanged(false);
    return result;
}

// ---- Pictures -----------------------------------------------------------------------------

int32_t DravObjectManager::ImportImageFiles(const std::vector<std::string>& files, const MaterialX* templateMaterial,
                                            PointerArray& outCreated) {
    if (scene == nullptr) return 0;
    SceneX& sc = *scene;
    // One step for the whole batch, recorded before the first material is made.
    RecordUndoForScene(sc, true);
    for (const std::string& path : files) {
        // Matches a dot at position 0 only: ".hidden.png" is skipped, "photo.png" is not.
        if (std::filesystem::path(path).filename().string().rfind('.', 0) == 0) continue;
        char materialName[SceneMember::kNameSize];
        MakeUniqueMemberName(sc, "ImageMaterial.1", materialName, nullptr);
        char mapName[SceneMember::kNameSize];
        MakeUniqueMemberName(sc, "ImageMap.1", mapName, nullptr);
        auto* material = templateMaterial != nullptr ? new MaterialX(sc, materialName, *templateMaterial)
                                                     : new MaterialX(sc, materialName);  // the scene owns both
        auto* map = new ImageMap(sc, mapName);
        map->SetImagePath(path.c_str());
        int32_t width = 0, height = 0;
        map->GetMediaSize(width, height, true);
        // A side below 1 means there is no usable picture. The map and material made for it are
        // removed again, and the division below never sees a zero height.
        if (width < 1 || height < 1) {
            sc.DeleteMember(map);
            sc.DeleteMember(material);
            continue;
        }
        // The longer side 200, the shorter one keeping the picture's aspect.
        const double aspect = double(width) / double(height);
        // The shorter side is cut to a whole number: 900 by 300 has aspect 3 and becomes 200 by
        // 66, while 600 by 800 has aspect 0.75 and becomes 150 by 200.
        const double w = aspect >= 1.0 ? 200.0 : double(int32_t(200.0 * aspect));
        const double h = aspect >= 1.0 ? double(int32_t(200.0 / aspect)) : 200.0;
        // Channel 0 is given the new picture with or without a template, so a copied template
        // contributes its other channels.
        material->SetChannelMap(0, map->GetName(), 1.0, true, true);
        ObjectX* object = nullptr;
        // The new object comes back through the last argument, which starts as null so that a
        // creation without a result can be told apart.
        CreateVectorObject(false, &sc, true, nullptr, false, false, false, true, w, h, &object);
        if (object == nullptr) continue;
        char objectName[SceneMember::kNameSize];
        MakeUniqueMemberName(sc, "Image.1", objectName, nullptr);
        sc.RenameMember(object, objectName);
        object->AddFlags(3);
        object->AssignMaterial(0, material->GetName(), true);
        outCreated.Append(object);
    }
    SelectionChanged(true);
    // Pictures placed on a track whose first pose fragments its objects are cut at once;
    // none made means none to cut.
    UpdateFragmentedObjects(outCreated, false);
    return 0;
}

int32_t DravObjectManager::ImportImageObjects(bool fromFolder, bool useTemplate, const MaterialX* templateMaterial) {
    std::vector<std::string> files;
    qvFileSpec spec;
    if (fromFolder) {
        // A cancelled chooser, here or in the single file case, leaves the list empty, and the
        // call then ends with 0.
        if (spec.ChooseFolder("Select a Folder of Images to Import", 0, 0, false, "Import Image Object", "Import")) {
            std::error_code error;
            // With the error code, a folder that cannot be opened yields no entries instead of an
            // exception. Subfolders are not searched.
            for (const auto& entry : std::filesystem::directory_iterator(spec.GetPath(), error))
                if (entry.is_regular_file(error)) files.push_back(entry.path().string());
            // Directory order is unspecified, and the numbered names are given out in list order,
            // so sorting makes the result repeatable. It compares characters: "img10.png" comes
            // before "img2.png".
            std::sort(files.begin(), files.end());
        }
    } else {
        static const int32_t kImageTypes[] = {1, 10, 7, 8, 11, 9, 13};
        // The 7 is the number of entries in kImageTypes and has to change along with it.
        if (spec.ChooseFileToOpen(7, kImageTypes, "Select an Image to Import", "Import Image Object"))
            files.emplace_back(spec.GetPath());
    }
    // The question is put only when there is something to import and the caller has not already
    // asked for a template.
    if (!files.empty() && !useTemplate) {
        const int answer = managers::detail::AskUser(
            "Would you like to use the material in the Material Editor as a template when creating the material "
            "for the imported image(s)? This will add the material editor's transparency, specular, reflectivity, "
            "and bump channels (but not the color) to the new imported picture.",
            "Yes", "No", "Cancel");
        // Answers count the buttons from 1, so 3 is Cancel. Leaving here comes before the undo
        // step and before any new member.
        if (answer == 3) return 0;
        useTemplate = answer == 1;
    }
    PointerArray created;
    if (files.empty()) {
        UpdateFragmentedObjects(created, false);
        return 0;
    }
    // The template is the material the Material Editor shows, unless the caller gave one.
    if (useTemplate && templateMaterial == nullptr)
        if (DravMaterialStyle* edited = managers::detail::EditedMaterialStyle()) templateMaterial = edited->GetMaterial();
    // A template given by the caller is dropped when the answer was No. With no material in the
    // editor the pointer stays null, and plain materials are made.
    return ImportImageFiles(files, useTemplate ? templateMaterial : nullptr, created);
}
