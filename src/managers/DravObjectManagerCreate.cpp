// The object manager's creation commands: primitives, nulls and extruded objects put on
// their tracks.

#include "managers/DravObjectManager.h"

#include "managers/DravTrackManager.h"
#include "managers/internal/ObjectPanels.h"

#include "app/TolbraneApp.h"
#include "anim/AnimTrack.h"
#include "effects/FlagCluster.h"
#include "effects/FlagUnit.h"
#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileI.h"
#include "managers/DravPrefs.h"
#include "objects/ObjectP.h"
#include "objects/PrimitiveMeshes.h"
#include "scene/MemberNames.h"
#include "scene/NodeTransform.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "foundation/BusyCursor.h"

#include <cstdio>
#include <vector>

namespace {

// The flags are apart from the values so that zero can be a real size. Types 12 and 13 have has1
// set with v1 at 0, so their first value is set to 0 while the other two are left alone.
struct PrimitiveSizes {
    double v1, v2, v3;
    bool has1, has2, has3;
};

// Sizes by primitive type; a missing value keeps the primitive's own default.
PrimitiveSizes SizesOf(int32_t type) {
    switch (type) {
        case 1: return {50, 0, 0, true, false, false};
        case 2: case 3: case 9: case 10: return {100, 100, 0, true, true, false};
        case 4: return {100, 100, 100, true, true, true};
        case 5: return {100, 5, 100, true, true, true};
        case 6: case 7: return {50, 100, 0, true, true, false};
        case 8: return {50, 50, 12, true, true, true};
        case 12: case 13: return {0, 0, 0, true, false, false};
        // Type 11 ends here too: CreatePrimitive accepts it as a type but sets no sizes for it.
        default: return {0, 0, 0, false, false, false};
    }
}

// Falls back to 40 when there is no application or it has no preferences, so callers need no check
// of their own.
double PrefsHardShadingAngle() {
    const TolbraneApp* app = GetApp();
    const DravPrefs* prefs = app != nullptr ? app->GetPrefs() : nullptr;
    return prefs != nullptr ? prefs->HardShadingAngle() : 40.0;
}

}  // namespace

// Brings the views in line after objects were added or moved. The object list comes first, then
// the removal of empty rows, then preview, timeline and selection, so the later steps see the
// final rows. Without a track manager it stops after the selection; the result is 0 on every path.
int32_t DravObjectManager::RefreshAfterEdit(bool removeEmptyRows, bool rebuildFragmentObjects) {
    const bool listOpen = managers::detail::RebuildObjectList();
    if (removeEmptyRows) {
        // Emptied groups go through the list's own silent delete, which comes back here
        // with nothing left to remove.
        bool removed = managers::detail::RemoveEmptyObjectListLayers();
        // RemoveEmptyTracks stands on the left of the || so that it runs even when the list has
        // already removed something; the other way round it would be skipped.
        if (trackManager != nullptr) removed = trackManager->RemoveEmptyTracks(false) || removed;
        if (removed && listOpen) managers::detail::RebuildObjectList();
    }
    managers::detail::RefreshPreviewAndTimeline();
    SelectionChanged(false);
    if (trackManager == nullptr) return 0;
    trackManager->GoToFrame(trackManager->GetCurrentFrame(), true, false, true);
    if (!rebuildFragmentObjects || scene == nullptr) return 0;
    // Objects that came onto a track which fragments its objects are cut like the others.
    std::vector<Object*> stale;
    // An object is picked when it carries kUpdateNeedsFragments and sits on a track whose
    // FirstSegmentFlag is set. The picked ones are gathered and rebuilt in one call after the
    // walk, so the scene is not rebuilt while it is being indexed.
    for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
        Object* object = scene->GetObject(i);
        if (object == nullptr || !object->HasUpdateFlags(Object::kUpdateNeedsFragments)) continue;
        const AnimTrack* track = trackManager->FindTrackOfObject(object);
        if (track == nullptr || !track->FirstSegmentFlag()) continue;
        object->SetStateFlags(Object::kStateHasFragments, true);
        stale.push_back(object);
    }
    if (!stale.empty()) trackManager->RebuildObjects(stale);
    return 0;
}

// Takes down what the creation needs before the new object exists. The undo step precedes any
// change, and the target track is looked up before the selection is cleared. A trackIndex of -1
// means no target. objectCount marks where the new objects begin: with 7 objects in the scene it
// is 7, and CreateTracksForObjects later receives that number.
DravObjectManager::CreationStart DravObjectManager::BeginCreation(SceneX& sc, bool recordUndo) {
    if (recordUndo) RecordUndoForScene(sc, true);
    CreationStart start;
    start.trackIndex = trackManager != nullptr ? trackManager->FindTargetTrack(&start.targetObject) : -1;
    start.objectCount = sc.ObjectCount();
    sc.ClearSelection(true);
    // The selection has just been emptied, so the current object and style must not go on pointing
    // at what was selected before.
    currentObject = nullptr;
    currentStyle = nullptr;
    return start;
}

// Needs a track manager; the callers check for one. There are three outcomes: tracks made for the
// new objects when newTrack is asked for outside set mode, one fresh track when there is no target
// or newTrack comes in set mode, and otherwise the target track found by BeginCreation. A null
// objects list stands for the single object.
void DravObjectManager::PutNewObjectOnTrack(CreationStart& start, Object* object, bool newTrack, bool isFragment,
                                            const std::vector<SceneMember*>* objects) {
    // Asked for tracks of their own (outside set mode), the new objects get them below; a
    // track made for them here first would count its own node among the new objects and
    // end up as a stray track for that node.
    const bool ownTracks = newTrack && !trackManager->IsSetMode();
    if ((start.trackIndex < 0 || newTrack) && !ownTracks) {
        trackManager->NewTrack("Object Track.1", {}, DravTrackManager::kObjectTrack, true, false, true, false, -1,
                               false);
        // The fresh track is taken to be the last one: with 4 tracks after the call, the index is
        // 3.
        start.trackIndex = trackManager->TrackCount() - 1;
    }
    // Without ownTracks the index can be negative here only if the track count is still 0 after
    // NewTrack; the objects then get tracks by the other route.
    if (ownTracks || start.trackIndex < 0)
        trackManager->CreateTracksForObjects(start.objectCount, true);
    else
        trackManager->PutObjectsOnTrack(start.trackIndex,
                                        objects != nullptr ? *objects : std::vector<SceneMember*>{object},
                                        start.targetObject, true, isFragment);
}

// Makes either a primitive by type or, when mesh is given, an object from that geometry, which is
// a fragment if sourceObject is given as well. A null target means the manager's own scene.
// Returns -1 without a scene, leaving outObject untouched, and 0 otherwise. With place false the
// object is added to the scene but gets no track and no selection, although BeginCreation has
// already cleared the old one.
int32_t DravObjectManager::CreatePrimitive(SceneX* target, bool place, int32_t primitiveType, bool newTrack,
                                           bool recordUndo, const PackedObjDB* mesh, Object* sourceObject,
                                           Object** outObject, const char* name) {
    SceneX* sc = target != nullptr ? target : scene;
    if (sc == nullptr) return -1;
    CreationStart start = BeginCreation(*sc, recordUndo);
    BusyCursor wait;

    char objectName[SceneMember::kNameSize];
    // A name from the caller is used as given, cut to the buffer, and does not pass through
    // MakeUniqueMemberName as the proposed names do.
    if (name != nullptr) {
        std::snprintf(objectName, sizeof objectName, "%s", name);
    } else {
        const char* proposed = primitiveType == 12 ? "Null.1" : primitiveType == 13 ? "Group.1" : "Primitive.1";
        MakeUniqueMemberName(*sc, proposed, objectName, nullptr);
    }
    ObjectP* object = mesh != nullptr ? new ObjectP(*sc, objectName, *mesh) : new ObjectP(*sc, objectName);
    if (mesh != nullptr) object->SetHardShadingAngle(-1.0, false);
    if (sourceObject != nullptr) {
        sourceObject->SetStateFlags(Object::kStateHasFragments, true);
        object->SetStateFlags(Object::kStateIsFragment, true);
        // A target that is already a fragment is kept; any other target, or none, gives way to the
        // source object.
        if (start.targetObject == nullptr || !start.targetObject->HasStateFlags(Object::kStateIsFragment))
            start.targetObject = sourceObject;
        // A fragment joins the track of the object it was cut from.
        if (start.trackIndex < 0 && trackManager != nullptr)
            start.trackIndex = trackManager->IndexOfTrackOfObject(sourceObject);
    }
    // The range check guards the cast to PrimitiveType. A type outside 1 to 13 leaves the object's
    // own type and sizes as they are.
    if (primitiveType >= 1 && primitiveType <= 13) {
        object->SetPrimitiveType(PrimitiveType(primitiveType));
        const PrimitiveSizes sizes = SizesOf(primitiveType);
        if (sizes.has1) object->SetPrimVal1(sizes.v1);
        if (sizes.has2) object->SetPrimVal2(sizes.v2);
        if (sizes.has3) object->SetPrimVal3(sizes.v3);
    }
    object->SetParent(sc->GetRoot()->GetNameRef());
    // A placed mesh gets its origin at the middle of its bounds: bounds from 0 to 10 along x give
    // an origin of 5 there. Empty bounds have no usable centre, so the origin then stays.
    if (place && mesh != nullptr) {
        BoundingBox bounds;
        object->GetLocalBounds(bounds, DAGNode::kModePreview);
        if (!bounds.IsEmpty()) object->GetLocalTransform().SetOrigin(bounds.Center());
    }
    // The origin is read first because the whole transform is replaced after the change of parent.
    // The fragment thus hangs under its source with a fresh transform that keeps nothing but that
    // origin.
    if (mesh != nullptr && sourceObject != nullptr) {
        const Point3 pivot = object->GetLocalTransform().GetOrigin();
        object->SetParent(sourceObject->GetNameRef());
        object->GetLocalTransform() = NodeTransform("trs", "xyz");
        object->GetLocalTransform().SetOrigin(pivot);
    }
    if (place && trackManager != nullptr) PutNewObjectOnTrack(start, object, newTrack, sourceObject != nullptr);
    if (place) {
        sc->ClearSelection(true);
        sc->AddToSelection(object, true, true, true);
        // Mesh objects return without a refresh, so a caller that adds several can run
        // RefreshAfterEdit once at the end.
        if (mesh == nullptr) {
            // Types 12 and 13 skip the removal of empty rows; the other types allow it.
            RefreshAfterEdit(primitiveType != 12 && primitiveType != 13, true);
            FrameNewObjects(false, false);  // the panels show it and its row is selected
            SelectionChanged(false);
        }
    }
    if (outObject != nullptr) *outObject = object;
    return 0;
}

// Type 12 brings the proposed name Null.1, a first size of 0 and a refresh that leaves empty rows
// standing. The new object is not handed back, just the result code.
int32_t DravObjectManager::CreateNull(SceneX* target, bool place, bool newTrack, bool recordUndo) {
    return CreatePrimitive(target, place, 12, newTrack, recordUndo, nullptr, nullptr, nullptr, nullptr);
}

// Differs from CreateNull in the type, 13, which changes the proposed name to Group.1.
int32_t DravObjectManager::CreateGroupNull(SceneX* target, bool place, bool newTrack, bool recordUndo) {
    return CreatePrimitive(target, place, 13, newTrack, recordUndo, nullptr, nullptr, nullptr, nullptr);
}

// Builds an ObjectX with its own face profile and style, linked by member name, plus a perimeter
// profile for a lathe with the default shape. Returns null without a scene or when the object
// found no track, and outObject is then null too. With place false the object stays selected in
// the scene, but no track, refresh or shading angle from the preferences is applied.
ObjectX* DravObjectManager::CreateVectorObject(bool lathe, SceneX* target, bool place, Object* sourceObject,
                                               bool defaultShape, bool newTrack, bool recordUndo, bool customSize,
                                               double width, double height, ObjectX** outObject) {
    if (outObject != nullptr) *outObject = nullptr;
    SceneX* sc = target != nullptr ? target : scene;
    if (sc == nullptr) return nullptr;
    CreationStart start = BeginCreation(*sc, recordUndo);
    BusyCursor wait;

    char name[SceneMember::kNameSize];
    MakeUniqueMemberName(*sc, lathe ? "Lathe Object.1" : "Vector Object.1", name, nullptr);
    auto* object = new ObjectX(*sc, name);  // the scene owns it
    // The longest suffix, -perimProfile, has 13 characters. With a full name and the terminator
    // that needs 13 more than kNameSize, so the 16 extra are enough and the suffix is not cut
    // here.
    char proposed[SceneMember::kNameSize + 16];  // cut to a member name below
    char memberName[SceneMember::kNameSize];
    std::snprintf(proposed, sizeof proposed, "%s-faceProfile", name);
    MakeUniqueMemberName(*sc, proposed, memberName, nullptr);
    auto* face = new ProfileI(*sc, memberName);
    // customSize wins over the other two, and lathe wins over defaultShape. A lathe therefore gets
    // the 50 by 50 face whether or not defaultShape is set; with none of the three, the face stays
    // as constructed.
    if (customSize)
        face->SetShape(5, width, height);
    else if (lathe)
        face->SetShape(6, 50, 50);
    else if (defaultShape)
        face->SetShape(6, 100, 100);
    object->SetFace(face->GetName());

    std::snprintf(proposed, sizeof proposed, "%s-style", name);
    MakeUniqueMemberName(*sc, proposed, memberName, nullptr);
    const ObjectXStyle* model = sc->FindObjectStyle(ObjectX::kDefaultStyleName);
    // The source's style serves as the model only if its extrusion style matches that of the
    // default style. Otherwise the default is copied, and when the scene has no default style the
    // source is ignored and a new style is built without a model.
    if (auto* source = dynamic_cast<ObjectX*>(sourceObject); source != nullptr && source->Style() != nullptr &&
                                                             model != nullptr &&
                                                             source->Style()->extrusionStyle == model->extrusionStyle)
        model = source->Style();
    ObjectXStyle* style = model != nullptr ? new ObjectXStyle(*sc, memberName, *model) : new ObjectXStyle(*sc, memberName, 15);
    // The style is a new member with its own name, so this depth of 0 does not reach the model it
    // was made from.
    if (customSize) style->SetDepth(0.0);
    object->SetStyle(style->GetName());
    ProfileI* perimeter = nullptr;
    if (lathe) {
        object->SetExtrusionStyle(2);
        std::snprintf(proposed, sizeof proposed, "%s-perimProfile", name);
        MakeUniqueMemberName(*sc, proposed, memberName, nullptr);
        // Without defaultShape a lathe is left with no perimeter set here, and the pointer stays
        // null, which the cleanup below checks.
        if (defaultShape) {
            perimeter = new ProfileI(*sc, memberName);
            perimeter->SetShape(1, 20, 100);
            // The outline is moved by 10, half of its width of 20. It is edited directly, behind
            // the profile's back, so OutlineChanged has to follow these edits.
            if (InputProfile2* outline = perimeter->Outline(); outline != nullptr) {
                outline->mirror = 1;
                outline->Translate(10.0, 0.0);
            }
            perimeter->OutlineChanged();
            style->SetPerimProfile(perimeter->GetName());
        }
        style->SetBuildAxis(2);
    }
    object->SetParent(sc->GetRoot()->GetNameRef());
    if (place) object->SetHardShadingAngle(PrefsHardShadingAngle(), true);
    sc->SelectOnly(object, true);

    if (place && trackManager != nullptr) {
        PutNewObjectOnTrack(start, object, newTrack, false);
        // The object goes before the style and profiles it refers to by name, so it does not
        // outlive them. Without a track manager this check is not made and the object stays in the
        // scene without a track.
        if (trackManager->FindTrackOfObject(object) == nullptr) {
            // Not placed: nothing of it stays, and nobody holds it.
            sc->DeleteMember(object);
            sc->DeleteMember(style);
            sc->DeleteMember(face);
            if (perimeter != nullptr) sc->DeleteMember(perimeter);
            return nullptr;
        }
    }
    if (place) {
        // The flag is raised before the refresh so that it is already pending when
        // RefreshAfterEdit goes to the current frame.
        object->AddFlags(Object::kUpdateWarps);
        sc->ClearSelection(true);
        sc->AddToSelection(object, true, true, true);
        RefreshAfterEdit(true, true);
        FrameNewObjects(false, false);
        SelectionChanged(false);
    }
    if (outObject != nullptr) *outObject = object;
    return object;
}

// Checks that the place to draw into is visible, then hands over to CreateVectorObject. A null
// result from these checks comes before the undo step, so a refused drawing leaves no entry in the
// history, though the default group's row may have become selected.
ObjectX* DravObjectManager::CreateVectorObjectFromDrawing(bool defaultShape, bool lathe) {
    if (scene == nullptr) return nullptr;
    if (trackManager != nullptr) {
        Object* targetObject = nullptr;
        int32_t row = trackManager->FindTargetTrack(&targetObject);
        const TolbraneApp* app = GetApp();
        const DravPrefs* prefs = app != nullptr ? app->GetPrefs() : nullptr;
        // With no target row, the default group from the preferences is selected and the lookup is
        // repeated. A negative defaultGroup means none is set.
        if (row < 0 && prefs != nullptr && prefs->defaultGroup >= 0) {
            trackManager->SelectTrackRowByIndex(prefs->defaultGroup);
            row = trackManager->FindTargetTrack(&targetObject);
        }
        // Nothing is drawn into what the person cannot see.
        if (targetObject != nullptr && !targetObject->IsVisible(true)) return nullptr;
        // Both the target object and the track's own node must be visible. If there is still no
        // row, this test is passed over and the object gets a new track later.
        const AnimTrack* track = row >= 0 ? trackManager->GetTrack(row) : nullptr;
        const Object* node = track != nullptr ? track->GetTargetObject() : nullptr;
        if (node != nullptr && !node->IsVisible(true)) return nullptr;
    }
    // The undo step is recorded here, so the call below passes false for recordUndo; with true,
    // one drawing would record two steps.
    RecordUndoForScene(*scene, true);
    return CreateVectorObject(lathe, nullptr, true, nullptr, defaultShape, false, false, false, 0.0, 0.0, nullptr);
}

// Returns -1 without a scene, when the FlagCluster constructor throws, or when the flag ends up on
// no track. Unlike the other creators it has no switch for undo and records a step whenever there
// is a scene.
int32_t DravObjectManager::CreateFlagObject(SceneX* target, bool place, bool newTrack, double scale,
                                            const FlagUnit* unitTemplate) {
    SceneX* sc = target != nullptr ? target : scene;
    if (sc == nullptr) return -1;
    CreationStart start = BeginCreation(*sc, true);
    BusyCursor wait;

    char name[SceneMember::kNameSize];
    MakeUniqueMemberName(*sc, "Flag.1", name, nullptr);
    FlagCluster* flag = nullptr;
    // If the constructor throws, the language frees the memory and flag is still null, so there is
    // nothing to delete here.
    try {
        flag = new FlagCluster(*sc, name, unitTemplate);  // the scene owns it
    } catch (const std::exception&) {
        return -1;
    }
    // One factor goes to both axes, so the proportions hold: a scale of 2 sets scaleX and scaleY
    // to 2.
    flag->Unit().scaleX = scale;
    flag->Unit().scaleY = scale;
    flag->SetParent(sc->GetRoot()->GetNameRef());
    // An unplaced flag returns here, before the shading angle, track, simulation flag and
    // selection are dealt with.
    if (!place) return 0;
    flag->SetHardShadingAngle(PrefsHardShadingAngle(), true);
    if (trackManager != nullptr) {
        // The flag goes first, followed by its descendants, so that they share its track;
        // references that resolve to nothing are skipped. The list matters only when an existing
        // or single fresh track is used, since CreateTracksForObjects works from the object count.
        std::vector<SceneMember*> members{flag};
        NameRefArray descendants;
        flag->CollectDescendants(descendants, false);
        for (const NameRef& ref : descendants)
            if (auto* member = static_cast<SceneMember*>(ref.Value()); member != nullptr) members.push_back(member);
        PutNewObjectOnTrack(start, flag, newTrack, false, &members);
        if (trackManager->FindTrackOfObject(flag) == nullptr) {
            sc->DeleteMember(flag);  // not placed: nothing of it stays
            return -1;
        }
    }
    // Like the warp flag of a vector object, this is set ahead of the refresh so that the refresh
    // finds it.
    flag->AddFlags(FlagCluster::kUpdateSimulate);
    sc->ClearSelection(true);
    sc->AddToSelection(flag, true, true, true);
    RefreshAfterEdit(true, true);
    FrameNewObjects(false, false);
    SelectionChanged(false);
    return 0;
}
