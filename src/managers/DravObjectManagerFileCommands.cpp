// The object commands that go back to files or move whole selections: reload from the
// source files, replace a vector object's outline, import an Illustrator file as new
// objects, and move the selection to the middle of the world.

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"

#include "extrude/ObjectX.h"
#include "extrude/ProfileI.h"
#include "extrude/ProfileM.h"
#include "extrude/ProfileT.h"
#include "objects/ObjectP.h"
#include "scene/BoundingBox.h"
#include "scene/NodeTransform.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "text/TextBlock.h"
#include "toolkit/qvFilePath.h"
#include "toolkit/qvMessageLoop.h"
#include "foundation/AttentionMessage.h"
#include "foundation/BusyCursor.h"
#include "foundation/FilePaths.h"
#include "foundation/Matrix4.h"
#include "foundation/PathString.h"

#include "platform/UIServices.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// File-type code of the Illustrator filter and of "all files" in the open dialogs.
constexpr int32_t kIllustratorFiles = 14;
constexpr int32_t kAllFiles = 34;

// The error_code overload keeps is_regular_file from throwing, so a path that cannot be examined
// counts as missing. A folder at that path fails the test too.
bool FileExists(const char* path) {
    std::error_code error;
    return path != nullptr && path[0] != '\0' && std::filesystem::is_regular_file(path, error);
}

// The path of a source file, asked for when it is gone ("" when the person cancels).
std::string LocateFile(const char* path, bool illustrator) {
    // A path that still exists comes back unchanged and without a dialog, so callers compare the
    // result with the stored name to learn whether another place was chosen.
    if (FileExists(path)) return path;
    char name[260];
    GetFileNameOfPath(path != nullptr ? path : "", name, sizeof name);
    char prompt[400];
    // The longer prompt has 39 characters before the name, so a name of 259 characters still fits
    // in the 400 bytes with its terminator. snprintf would cut a longer one instead of
    // overrunning.
    std::snprintf(prompt, sizeof prompt,
                  illustrator ? "\rPlease locate Adobe Illustrator file: %s" : "\rPlease locate the file: %s", name);
    const int32_t code = illustrator ? kIllustratorFiles : kAllFiles;
    qvFileSpec spec;
    if (!spec.ChooseFileToOpen(1, &code, prompt, nullptr)) return std::string();
    PathString chosen;
    spec.CopyPathTo(chosen);
    return chosen.CStr();
}

// The file a layer cycle's layers came from: that of its first outline child.
ProfileI* FirstOutlineChild(ProfileM& cycle) {
    // Children of other types and outlines with an empty file name are passed over. A null result
    // means that the cycle has no file to be read from.
    for (int32_t i = 0; i < cycle.Children().Count(); ++i)
        if (auto* child = dynamic_cast<ProfileI*>(cycle.ChildAt(i)); child != nullptr && child->FileName()[0] != '\0')
            return child;
    return nullptr;
}

}  // namespace

// Gives 203 without a scene or current object, 204 when the current object has no source, and 209
// on Cancel. A failed read sets -1 for a mesh or 205 for an outline or cycle, but the loop goes on
// to the next object, so a later failure replaces the code of an earlier one.
int32_t DravObjectManager::ReloadSelectedObjects() {
    if (currentObject == nullptr || scene == nullptr) return 203;
    // Only objects that remember where they came from can be read again.
    const auto reloadable = [](Object* object) {
        // An ObjectP is decided here for good: a null object or one without a file name is refused
        // and not tried as an extrusion.
        if (auto* mesh = dynamic_cast<ObjectP*>(object)) return mesh->FileName()[0] != '\0' && !IsNullObject(mesh);
        auto* extruded = dynamic_cast<ObjectX*>(object);
        if (extruded == nullptr) return false;
        // A single outline needs its layer name as well as its file, because ReplaceLayerOutline
        // is given that name along with the path.
        if (auto* outline = dynamic_cast<ProfileI*>(extruded->FaceProfile()))
            return outline->FileName()[0] != '\0' && outline->LayerName()[0] != '\0';
        auto* cycle = dynamic_cast<ProfileM*>(extruded->FaceProfile());
        return cycle != nullptr && FirstOutlineChild(*cycle) != nullptr;
    };
    // The current object alone decides whether the command runs. Other selected objects that fail
    // the same test are skipped later without an error.
    if (!reloadable(currentObject)) return 204;
    BusyCursor wait;
    ImportSideScene side;
    int32_t result = 0;
    int32_t cursor = 0;
    // The selection is walked to its end before anything is reread, so replacing geometry cannot
    // disturb the walk.
    std::vector<Object*> objects;
    while (Object* object = NextSelectedObject(cursor)) objects.push_back(object);
    for (Object* object : objects) {
        if (!reloadable(object)) continue;
        if (auto* mesh = dynamic_cast<ObjectP*>(object)) {
            const std::string path = LocateFile(mesh->FileName(), false);
            // Cancel ends the whole command here and the remaining objects are not read, whereas
            // LocateMissingFiles goes on with the next object.
            if (path.empty()) return 209;
            // The new place is stored before the read, so it is remembered even if the read then
            // fails.
            if (path != mesh->FileName()) mesh->SetFileName(path.c_str());
            if (ReloadCustomGeometry(side, path.c_str(), mesh) != 0) result = -1;
            continue;
        }
        // This cast relies on reloadable, which accepts nothing but ObjectP and ObjectX, and the
        // ObjectP case has already continued.
        auto* extruded = static_cast<ObjectX*>(object);
        if (auto* outline = dynamic_cast<ProfileI*>(extruded->FaceProfile())) {
            const std::string path = LocateFile(outline->FileName(), true);
            if (path.empty()) return 209;
            if (path != outline->FileName()) outline->SetFileName(path.c_str());
            if (ReplaceLayerOutline(path.c_str(), extruded, outline->LayerName()) != 0) result = 205;
        } else if (auto* cycle = dynamic_cast<ProfileM*>(extruded->FaceProfile())) {
            // The first outline child needs no null check, because reloadable accepts a cycle only
            // when it has one.
            const std::string path = LocateFile(FirstOutlineChild(*cycle)->FileName(), true);
            if (path.empty()) return 209;
            if (ReplaceLayerCycle(path.c_str(), *cycle) != 0) result = 205;
        }
        extruded->MarkChanged();
    }
    RefreshAfterEdit(false, true);
    return result;
}

// Returns 204 when no object was reread, otherwise the outcome of the last read attempted. Objects
// skipped by a continue leave that outcome as it was.
int32_t DravObjectManager::LocateMissingFiles() {
    if (currentObject == nullptr || scene == nullptr) return 203;
    auto* current = dynamic_cast<ObjectX*>(currentObject);
    // An extrusion must have a face, and anything else must be an ObjectP. Whether it has a file
    // name is not asked until the loop reaches it.
    if (current != nullptr ? current->FaceProfile() == nullptr : dynamic_cast<ObjectP*>(currentObject) == nullptr)
        return 204;
    ImportSideScene side;
    int32_t reread = 0, result = 204;
    int32_t cursor = 0;
    std::vector<Object*> objects;
    while (Object* object = NextSelectedObject(cursor)) objects.push_back(object);
    // A file that cannot be found is asked for; Cancel skips the object.
    for (Object* object : objects) {
        int32_t read = -1;
        if (auto* mesh = dynamic_cast<ObjectP*>(object)) {
            if (IsNullObject(mesh) || mesh->FileName()[0] == '\0') continue;
            const std::string path = LocateFile(mesh->FileName(), false);
            if (path.empty()) continue;
            if (path != mesh->FileName()) mesh->SetFileName(path.c_str());
            read = ReloadCustomGeometry(side, path.c_str(), mesh);
        } else if (auto* extruded = dynamic_cast<ObjectX*>(object)) {
            if (auto* cycle = dynamic_cast<ProfileM*>(extruded->FaceProfile())) {
                ProfileI* first = FirstOutlineChild(*cycle);
                if (first == nullptr) continue;
                const std::string path = LocateFile(first->FileName(), true);
                if (path.empty()) continue;
                read = ReplaceLayerCycle(path.c_str(), *cycle);
            } else if (auto* outline = dynamic_cast<ProfileI*>(extruded->FaceProfile());
                       outline != nullptr && outline->LayerName()[0] != '\0') {
                const std::string path = LocateFile(outline->FileName(), true);
                if (path.empty()) continue;
                if (path != outline->FileName()) outline->SetFileName(path.c_str());
                read = ReplaceLayerOutline(path.c_str(), extruded, outline->LayerName());
            } else {
                continue;
            }
            // Unlike ReloadSelectedObjects, this marks an extrusion as changed only when its read
            // succeeded.
            if (read == 0) extruded->MarkChanged();
        }
        result = read;
        if (read == 0) ++reread;
    }
    // With nothing reread there is nothing to redraw, so the refresh and the selection notice are
    // left out.
    if (reread == 0) return 204;
    RefreshAfterEdit(false, true);
    SelectionChanged(false);
    return result;
}

// The count and type are checked before the dialog opens, so nobody is asked for a file that could
// not be used: 202 means more than one object is selected, 204 that the current one is not an
// extrusion.
int32_t DravObjectManager::ReplaceVectorObject() {
    if (currentObject == nullptr) return 203;
    if (SelectedObjectCount() > 1) return 202;
    if (dynamic_cast<ObjectX*>(currentObject) == nullptr) return 204;
    PathString path;
    if (ChooseIllustratorFile(path) != 0) return 209;
    const int32_t result = ReplaceFaceFromFile(path.CStr());
    if (result == 0) RefreshAfterEdit(false, true);
    return result;
}

int32_t DravObjectManager::ChooseIllustratorFile(PathString& outPath) {
    qvFileSpec spec;
    // The dialog call takes these options, but nothing reads them afterwards; the caller gets the
    // path alone, and outPath is written only when a file was chosen.
    bool layers = false, cycle = false, colors = false, dismantle = false, centre = true;
    if (!spec.ChooseIllustratorFile(nullptr, true, false, layers, cycle, colors, dismantle, centre, 0, nullptr))
        return 209;
    spec.CopyPathTo(outPath);
    return 0;
}

int32_t DravObjectManager::ImportIllustratorObject(bool openAsLayers, bool forceCentre, bool newTrack) {
    if (scene == nullptr) return -1;
    SceneX& sc = *scene;
    // Taken before anything is imported, because the track code below is given this starting
    // state, including its object count.
    CreationStart start = BeginCreation(sc, true);
    qvFileSpec spec;
    // The layer-cycle box is not offered here, so it starts (and stays) off: a cycle would
    // fold every layer into one object.
    bool layers = openAsLayers, cycle = false, colors = false, dismantle = false, centre = true;
    if (!spec.ChooseIllustratorFile("\rSelect an Illustrator format vector file.", false, false, layers, cycle, colors,
                                    dismantle, centre, 0, nullptr))
        return 209;
    PathString path;
    spec.CopyPathTo(path);
    BusyCursor wait;
    // The selection is dropped only after the dialog is accepted, so Cancel leaves it alone. The
    // current object and style are reset with it so that they don't keep pointing at the former
    // selection.
    sc.ClearSelection(true);
    currentObject = nullptr;
    currentStyle = nullptr;
    PointerArray made;
    const PathsMode mode = layers ? PathsMode::PerLayer : PathsMode::PerPath;
    // A cycle is passed on only together with layers, and forceCentre overrides the box: with
    // centre false and forceCentre true the paths are still centred.
    if (ImportIllustratorPaths(path.CStr(), mode, cycle && layers, colors, dismantle, centre || forceCentre, &made) != 0)
        return -1;
    if (trackManager != nullptr) {
        std::vector<SceneMember*> objects;
        for (void* entry : made) objects.push_back(static_cast<SceneMember*>(entry));
        // In set mode a request for a new track goes to PutNewObjectOnTrack instead, which
        // receives newTrack and the whole list.
        if (newTrack && !trackManager->IsSetMode())
            // Asked for a track of their own, the paths share one new track, or while Shift is
            // held get one each.
            trackManager->CreateTracksForObjects(start.objectCount, IsShiftKeyDown());
        else
            PutNewObjectOnTrack(start, objects.empty() ? nullptr : static_cast<Object*>(objects.front()), newTrack,
                                false, &objects);
        // One object without a track is enough to undo the import. The return must follow the
        // deletions at once, since this loop runs over the same list whose members are then gone.
        for (SceneMember* object : objects)
            if (trackManager->FindTrackOfObject(object) == nullptr) {
                // Not placed: nothing the import made stays.
                for (SceneMember* gone : objects) sc.DeleteMember(gone);
                return -1;
            }
    }
    RefreshAfterEdit(true, true);
    FrameNewObjects(false, false);
    SelectionChanged(false);
    return 0;
}

// Works on the current selection and does nothing without a current object, so a caller must
// select the objects first. ImportObjectsFile passes false for recordUndo.
void DravObjectManager::MoveSelectionTo3DCenter(bool recordUndo) {
    if (scene == nullptr || currentObject == nullptr) return;
    // The selected objects none of whose parents is selected move together, so that the
    // middle of what they show lands on the world's origin.
    std::vector<Object*> moving;
    BoundingBox all;
    int32_t cursor = 0;
    while (Object* object = NextSelectedObject(cursor)) {
        bool underSelected = false;
        // The walk goes up through all ancestors, not just the direct parent. A child of a moved
        // object is carried along, and moving it as well would shift it twice.
        for (const DAGNode* up = object->GetParent(); up != nullptr; up = up->GetParent())
            if (up->IsSelected()) underSelected = true;
        if (underSelected) continue;
        moving.push_back(object);
        const BoundingBox box = object->DrawnTreeBounds(DAGNode::kModePreview, false);
        // Objects that show nothing are left out of the box but still move with the others.
        if (!box.IsEmpty()) all.Union(box);
    }
    if (moving.empty() || all.IsEmpty()) return;
    // Recorded after the early returns and before the first move, so a call that moves nothing
    // leaves no undo step and the step holds the old positions.
    if (recordUndo) RecordUndoForTrackedAndSelected();
    const Point3 centre = all.Center();
    for (Object* object : moving) {
        // The world offset expressed in the parent's frame.
        Matrix4 toParent;
        toParent.SetIdentity();
        // An object without a parent keeps the identity, so its local shift equals the world
        // shift.
        if (DAGNode* parent = object->GetParent(); parent != nullptr)
            toParent.AssignInverse(parent->GetWorldMatrix());
        Point3 origin;
        Point3 shifted;
        // Subtracting the transformed origin removes the parent's translation and leaves its
        // rotation and scale. With a parent at x = 10 and the centre at x = 4, the origin maps to
        // -10 and -4 maps to -14, so the object moves by -4. If the parent also scales by 2, the
        // values are -5 and -7, and the local move of -2 is again -4 in the world.
        TransformPoint3(origin, toParent, Point3{0.0, 0.0, 0.0});
        TransformPoint3(shifted, toParent, Point3{-centre.x, -centre.y, -centre.z});
        NodeTransform& local = object->GetLocalTransform();
        const Point3 at = local.GetTranslate();
        local.SetTranslate(Point3{at.x + shifted.x - origin.x, at.y + shifted.y - origin.y, at.z + shifted.z - origin.z});
        object->MarkChanged();
    }
}

// The object passed in survives: its characters become outlines, the text block is deleted, and
// the object itself turns into a plain 3D null. Anything without a text block gives -1 before undo
// is recorded.
int32_t DravObjectManager::ConvertTextToOutlines(Object& textNull) {
    auto* null = dynamic_cast<ObjectP*>(&textNull);
    TextBlock* block = IsTextObjectMember(null) ? TextBlock::GetTextBlockOfObject(null) : nullptr;
    if (scene == nullptr || block == nullptr) return -1;
    SceneX& sc = *scene;
    RecordUndoForScene(sc, true);
    PointerArray characters;
    block->CollectCharObjects(characters);
    // The characters' text profiles go with the block once every character has an outline
    // of its own.
    std::vector<SceneMember*> textFaces;
    for (void* entry : characters) {
        auto* character = dynamic_cast<ObjectX*>(static_cast<SceneMember*>(entry));
        if (character == nullptr) continue;
        // The profile is fetched before the conversion, while the character still has it, and is
        // only noted here for deletion after the loop.
        if (ProfileT* face = TextBlock::CharProfileOf(character)) textFaces.push_back(face);
        character->ConvertToOutline();
        character->MarkChanged();
    }
    for (SceneMember* face : textFaces) sc.DeleteMember(face);
    sc.DeleteMember(block);
    null->SetNullType(ObjectP::kNull3D);
    if (trackManager != nullptr) {
        // The tracks are rebuilt first, then the frame that is already current is set again so
        // that it is worked out from the rebuilt tracks.
        trackManager->RebuildTracks();
        trackManager->GoToFrame(trackManager->GetCurrentFrame(), true, false, true);
    }
    RefreshAfterEdit(false, true);
    SelectionChanged(true);
    return 0;
}

// Reads the file under the scene root, scales and selects its top objects, centres them if asked,
// and then places them on a track. Cancel gives 209; an unknown type, a file without objects or a
// failed placement gives -1.
int32_t DravObjectManager::ImportObjectsFile(bool newTrack) {
    if (scene == nullptr) return -1;
    SceneX& sc = *scene;
    CreationStart start = BeginCreation(sc, true);
    // The choices of the dialog are kept from one import to the next.
    static int32_t formatCode = 9;
    static double scale = 1.0;
    static bool centre = true;
    qvFileSpec spec;
    if (!ChooseImportFile(spec, nullptr, formatCode, scale, centre)) return 209;
    PathString path;
    spec.CopyPathTo(path);
    const int32_t type = ModelTypeOfPath(path.CStr());
    if (type < 0) {
        ShowAttentionMessage("\rThis type of file cannot be imported.");
        return -1;
    }
    BusyCursor wait;
    PointerArray created;
    char tag[8];
    importModelByType(type, tag, path.CStr(), *sc.GetRoot(), created);
    // The file's top objects carry the rest with them.
    std::vector<SceneMember*> tops;
    // Members that are not objects, and objects with a parent other than the root, are passed
    // over. A parent with three children therefore adds one entry, not four.
    for (void* entry : created) {
        auto* object = dynamic_cast<Object*>(static_cast<SceneMember*>(entry));
        if (object != nullptr && object->GetParent() == static_cast<DAGNode*>(sc.GetRoot())) tops.push_back(object);
    }
    if (tops.empty()) {
        // Whatever the reader did create is removed again, last made first, so a file without top
        // objects leaves none of its members behind.
        for (int32_t i = created.Count() - 1; i >= 0; --i) sc.DeleteMember(static_cast<SceneMember*>(created[i]));
        ShowAttentionMessage("\rThere were no objects in this file.");
        return -1;
    }
    sc.ClearSelection(true);
    for (SceneMember* top : tops) {
        auto* object = static_cast<Object*>(top);
        const Point3 size = object->GetLocalTransform().GetScale();
        // The factor multiplies the scale read from the file: 0.5 on a scale of 2 gives 1. Only
        // the top objects get it, since their children inherit it and would otherwise be scaled
        // twice.
        object->GetLocalTransform().SetScale(Point3{size.x * scale, size.y * scale, size.z * scale});
        sc.AddToSelection(object, true, false, false);
    }
    SelectionChanged(true);
    // Must come after scaling and selecting: the move acts on the selection, and its box has to
    // show the final size.
    if (centre) MoveSelectionTo3DCenter(false);
    if (trackManager != nullptr) {
        PutNewObjectOnTrack(start, static_cast<Object*>(tops.front()), newTrack, false, &tops);
        // The first top object stands for the whole import: if it has no track, everything created
        // is deleted, including children and members that are not objects.
        if (trackManager->FindTrackOfObject(tops.front()) == nullptr) {
            for (int32_t i = created.Count() - 1; i >= 0; --i) sc.DeleteMember(static_cast<SceneMember*>(created[i]));
            return -1;
        }
    }
    RefreshAfterEdit(true, true);
    FrameNewObjects(false, false);
    SelectionChanged(false);
    return 0;
}
