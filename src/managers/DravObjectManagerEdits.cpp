// Edits that the object panels apply to every selected object or style at once.

#include "managers/DravObjectManager.h"

#include "app/TolbraneApp.h"
#include "managers/DravMaterialManager.h"
#include "managers/DravObjectStyleManager.h"

#include "managers/DravTrackManager.h"
#include "managers/internal/ObjectPanels.h"
#include "extrude/ExtrudedObjects.h"
#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileProperty.h"
#include "objects/Object.h"
#include "objects/ObjectC.h"
#include "objects/ObjectP.h"
#include "materials/MaterialStack.h"
#include "scene/DAGNode.h"
#include "scene/Group.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"
#include "objects/SelectionSets.h"
#include "scene/UndoHistory.h"
#include "foundation/AttentionMessage.h"
#include "foundation/Point2.h"
#include "toolkit/qvAlert.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

// Tests the raw values instead of comparing matrices: translation and rotation must be near 0 and
// scale near 1. Entries that are not nodes are passed over, so an empty list, or one without
// nodes, answers true. The list must hold SceneMember pointers, as the cast from void* relies on
// it.
bool HaveIdentityTransforms(const PointerArray& members) {
    constexpr float kTolerance = 0.000001f;
    for (void* entry : members) {
        auto* node = dynamic_cast<DAGNode*>(static_cast<SceneMember*>(entry));
        if (node == nullptr) continue;
        NodeTransform& t = node->GetLocalTransform();
        const Point3& tr = t.GetTranslate();
        const Point3& ro = t.GetRotate();
        // Taking 1 off the scale lets one tolerance serve all nine values. A scale of 1.0000005
        // leaves 0.0000005 and passes, while 1.00001 leaves 0.00001 and fails. The subtraction
        // comes before the narrowing to float.
        const Point3& sc = t.GetScale();
        const float values[9] = {float(tr.x),       float(tr.y),       float(tr.z),       float(ro.x),      float(ro.y),
                                 float(ro.z),       float(sc.x - 1.0), float(sc.y - 1.0), float(sc.z - 1.0)};
        for (float v : values)
            if (std::fabs(v) > kTolerance) return false;
    }
    return true;
}

// A difference of 0.000001 or more on either axis counts, so rounding noise from a panel value
// does not start an edit in SetSelectionMeshing.
bool Point2Differs(const Point2& a, const Point2& b) {
    return std::fabs(a.x - b.x) >= 0.000001 || std::fabs(a.y - b.y) >= 0.000001;
}

// Must run before the edit, as it records the members as they stand. An empty selection records
// nothing. With styles, the styles found through the selected objects join the same record, so
// objects and styles come back together.
void DravObjectManager::RecordUndoForSelectedObjects(bool withStyles) {
    GrowArray<SceneMember*> members;
    int32_t cursor = 0;
    while (Object* object = NextSelectedObject(cursor)) members.Append(object);
    if (withStyles) {
        // The styles are gathered into a list of their own because the span points into the
        // storage of members, which may move when members grows. They are appended only after the
        // collecting is done.
        GrowArray<ObjectXStyle*> styles;
        CollectTextObjectStyles(std::span<SceneMember* const>(members.Data(), size_t(members.Count())), styles);
        for (ObjectXStyle* style : styles) members.Append(style);
    }
    if (members.Count() > 0) RecordUndoForMembers(members, false);
}

// Calls fn on the styles that NextSelectedStyle hands out and then marks the swatch of each by
// name. Pass false for changes when fn only reads, as SelectedStylesShareMaterials does. A return
// inside fn ends only that one call: the walk goes on and the swatch is still marked.
template <typename Fn>
void DravObjectManager::ForEachSelectedStyle(Fn&& fn, bool changes) {
    int32_t cursor = 0;
    bool end = false;
    while (true) {
        ObjectXStyle* style = NextSelectedStyle(cursor, end);
        // The end flag alone stops the walk. A null style without it is just a step that yields
        // nothing, so testing for null here would cut the walk short and leave later styles
        // unedited.
        if (end) break;
        if (style == nullptr) continue;
        fn(*style);
        // A changed style's swatch shows it anew.
        if (const TolbraneApp* app = GetApp(); changes && app != nullptr && app->GetObjectStyleManager() != nullptr)
            app->GetObjectStyleManager()->MarkNeedsUpdate(style->GetName());
    }
}

// Records the current style even when the selection does not reach it, since the split edit
// changes that one too. AppendUnique keeps a style from being recorded twice, for instance when
// the current one is also selected. Answers false when there was nothing to record.
bool DravObjectManager::RecordUndoForSplitEdit() {
    GrowArray<SceneMember*> members;
    if (currentStyle != nullptr) members.Append(currentStyle);
    int32_t cursor = 0;
    bool end = false;
    while (true) {
        ObjectXStyle* style = NextSelectedStyle(cursor, end);
        if (end) break;
        if (style != nullptr) members.AppendUnique(style);
    }
    // References kept, as the editor's own record of the edited style keeps them.
    return members.Count() > 0 && RecordUndoForMembers(members, true);
}

// The edited style already holds the new values; this hands them to the other selected styles.
// Front and back pass on only a material index, while perimeter and hole pass on the rows of the
// given outline. A negative outline leaves source null, so those two parts then copy nothing. The
// undo record is taken before the first style is written.
void DravObjectManager::CopySplitsToSelection(int32_t outline, int32_t part, bool undo, int32_t split) {
    if (!managers::detail::ProfileEditorIsOpen() || currentObject == nullptr || currentStyle == nullptr) return;
    ObjectXStyle& edited = *currentStyle;
    if (undo) RecordUndoForSplitEdit();
    const bool perimeter = part == kPartPerimeter;
    const MaterialIntervalRow* source = nullptr;
    if ((perimeter || part == kPartHole) && outline >= 0)
        source = perimeter ? edited.PerimProperty(outline) : edited.HoleProperty(outline);
    // A copy: setting the rows of a style that shares the edited one's list must not read
    // from what it overwrites.
    const MaterialIntervalRow intervals = source != nullptr ? *source : MaterialIntervalRow(outline);
    ForEachSelectedStyle([&](ObjectXStyle& style) {
        if (&style == &edited) return;
        if (part == kPartFront) {
            style.SetFrontMtlIdx(edited.FrontMtlIdx());
        } else if (part == kPartBack) {
            style.SetBackMtlIdx(edited.BackMtlIdx());
        } else if (source != nullptr) {
            if (perimeter)
                style.SetPerimPropertyRows(outline, intervals);
            else
                style.SetHolePropertyRows(outline, intervals);
            // The row is looked up anew in the receiving style after its rows were set, because
            // dragBoundary has to go into that style's own row and not into the local copy.
            MaterialIntervalRow* row = perimeter ? style.PerimProperty(outline) : style.HoleProperty(outline);
            if (row != nullptr) row->dragBoundary = split;
        }
    });
    // The edited style need not be among the selected ones, so its swatch is marked here instead
    // of relying on the walk.
    if (const TolbraneApp* app = GetApp(); app != nullptr && app->GetObjectStyleManager() != nullptr)
        app->GetObjectStyleManager()->MarkNeedsUpdate(edited.GetName());
}

// Used ahead of edits to transforms and pivots, and records every animation track in the scene
// along with the selected objects. The scene is tested in the loop condition, so without a scene
// the selected objects are still recorded.
void DravObjectManager::RecordUndoForTrackedAndSelected() {
    GrowArray<SceneMember*> members;
    for (int32_t i = 0; scene != nullptr && i < scene->AnimTrackCount(); ++i) members.Append(scene->GetAnimTrack<SceneMember>(i));
    int32_t cursor = 0;
    while (Object* object = NextSelectedObject(cursor)) members.AppendUnique(object);
    if (members.Count() > 0) RecordUndoForMembers(members, false);
}

void DravObjectManager::RecordUndoForSelectedTextStyles() {
    // The members whose styles a style edit reaches (NextSelectedStyle walks the same list).
    RebuildCursorList(false);
    // The cursor list has to be rebuilt before this loop, which reads it by index. Only the styles
    // found are recorded, not their owners, so this suits edits that change nothing on the objects
    // themselves.
    std::vector<SceneMember*> owners;
    for (int32_t i = 0; i < int32_t(cursorList.size()); ++i) owners.push_back(CursorMember(i));
    GrowArray<ObjectXStyle*> styles;
    CollectTextObjectStyles(owners, styles);
    GrowArray<SceneMember*> members;
    for (ObjectXStyle* style : styles) members.Append(style);
    if (members.Count() > 0) RecordUndoForMembers(members, false);
}

// ---- Style values ------------------------------------------------------------------------

double DravObjectManager::CurrentStyleValue(int32_t selector) const {
    // The selector numbers are those of SetSelectionValue: 3 to 7 read the style, 8 and 9 the
    // current object's smoothness. Even 8 and 9 give 0 when there is no current style, and so does
    // an unknown selector.
    if (currentStyle == nullptr) return 0.0;
    switch (selector) {
        case 3: return currentStyle->frontFaceOffset;
        case 4: return currentStyle->perimXScale;
        case 5: return currentStyle->holeXScale;
        case 6: return currentStyle->depth;
        case 7: return currentStyle->spikeAngle;
        case 8: return currentObject != nullptr ? currentObject->Smoothness(DAGNode::kModePreview) : 0.0;
        case 9: return currentObject != nullptr ? currentObject->Smoothness(DAGNode::kModeRender) : 0.0;
        default: return 0.0;
    }
}

// An unknown selector, or no current style, returns before undo is recorded, so no empty undo step
// is left behind. Selectors 3 to 7 write to the selected styles and 8 and 9 to the selected
// objects.
void DravObjectManager::SetSelectionValue(int32_t selector, double value, bool recordUndo) {
    if (currentStyle == nullptr || selector < 3 || selector > 9) return;
    // Smoothness lives on the object, so styles join the record only below 8: selector 6 (depth)
    // records objects and styles, selector 8 objects alone.
    if (recordUndo) RecordUndoForSelectedObjects(selector < 8);
    if (selector >= 8) {
        int32_t cursor = 0;
        while (Object* object = NextSelectedObject(cursor)) {
            const int32_t type = object->ObjectType();
            // A range test on the type numbers, so it depends on the order of the type constants:
            // a type numbered from kTypeP to kTypeC takes the value, others are skipped.
            // Renumbering the types changes which objects this edit reaches.
            if (type < Object::kTypeP || type > Object::kTypeC) continue;
            if (selector == 8)
                object->SetPreviewSmoothness(value);
            else
                object->SetRenderSmoothness(value);
        }
        return;
    }
    ForEachSelectedStyle([&](ObjectXStyle& style) {
        switch (selector) {
            case 3: style.SetFrontFaceOffset(value); break;
            case 4: style.SetPerimXScale(value); break;
            case 5: style.SetHoleXScale(value); break;
            case 6: style.SetDepth(value); break;
            case 7: style.SetSpikeAngle(value); break;
            default: break;
        }
    });
}

// One shared bit is enough. With flags 5 and mask 6 the common bit is 4 and the answer is true; to
// learn whether all of several parts are on, ask for them one at a time.
bool DravObjectManager::CurrentStyleHasParts(uint16_t mask) const {
    return currentStyle != nullptr && (currentStyle->PartFlags() & mask) != 0;
}

void DravObjectManager::SetSelectedParts(uint16_t mask, bool on) {
    if (currentStyle == nullptr) return;
    RecordUndoForSelectedObjects(true);
    ForEachSelectedStyle([&](ObjectXStyle& style) { style.SetPartFlag(on, mask); });
}

// Switching on the profile (0) or the x scale (2) also copies the perimeter's value to the hole at
// once, so the two agree from the start. Switching off leaves the hole with the value it has. For
// the properties (1) only the flag is set here.
void DravObjectManager::SetSelectedStyleTracking(int32_t which, bool on) {
    if (currentStyle == nullptr) return;
    RecordUndoForSelectedObjects(true);
    ForEachSelectedStyle([&](ObjectXStyle& style) {
        if (which == 0) {
            style.SetTrackProfile(on);
            if (on) style.SetHoleProfile(style.PerimName());
        } else if (which == 1) {
            style.SetTrackProperties(on);
        } else if (which == 2) {
            style.SetTrackXScale(on);
            if (on) style.SetHoleXScale(style.perimXScale);
        }
    });
    // The hole's values may just have been overwritten by the perimeter's, so the panels are
    // refreshed after the walk.
    ShowCurrentStyleInPanels();
}

// ---- Materials ----------------------------------------------------------------------------

// Whether two objects have equal material stacks in every dock of both sides.
static bool SameMaterialDocks(Object& a, Object& b) {
    for (bool front : {true, false}) {
        const MaterialStackArray* x = a.MaterialStacks(front);
        const MaterialStackArray* y = b.MaterialStacks(front);
        // A missing stack list equals only another missing one: if exactly one of the two is null
        // the pointers differ and the answer is false.
        if (x == nullptr || y == nullptr) {
            if (x != y) return false;
            continue;
        }
        // Unequal counts are settled before the loop, which uses the same index for both lists and
        // would otherwise run past the shorter one.
        if (x->Count() != y->Count()) return false;
        for (int32_t i = 0; i < x->Count(); ++i)
            if (!(*x)[i].Equals((*y)[i])) return false;
    }
    return true;
}

// The object that owns the materials of a piece: the first ancestor that stands alone, the
// dock mapped on the way. A non-object on the way leaves the object as its own owner.
static Object* MaterialOwner(Object* object, int32_t& dock) {
    // An object that already stands alone is its own owner, and its dock stays as given. The limit
    // of 256 steps keeps the loop finite even if the parent links formed a ring.
    Object* owner = object;
    for (int depth = 0; depth < 256 && (owner->StateFlags() & Object::kStateStandsAlone) == 0; ++depth) {
        auto* parent = dynamic_cast<Object*>(owner->GetParent());
        if (parent == nullptr) return object;
        // The dock is translated one level at a time, so this must come before owner moves up: the
        // call needs the child together with the dock number as that child knows it.
        dock = parent->MapDescendantPart(owner, dock);
        owner = parent;
    }
    return owner;
}

// Puts the material into the owner's dock through the model: the style's material list for
// an extruded object (whatever panel is open), the object's own stacks otherwise.
static bool AssignThroughModel(Object* object, int32_t dock, const char* materialName) {
    // The mapping works on a copy, because the dock number on the owner may differ from the one on
    // the piece. From here on only mapped is right for the owner.
    int32_t mapped = dock;
    Object* owner = MaterialOwner(object, mapped);
    if (auto* extruded = dynamic_cast<ObjectX*>(owner); extruded != nullptr) {
        ObjectXStyle* style = extruded->Style();
        if (style == nullptr) return false;
        // Undo is recorded here for the one member about to change, before it changes, so
        // AssignMaterialToObject needs no record of its own. For an extruded object that member is
        // the style, so other objects using the same style take the material too.
        RecordUndoForMember(*style, false);
        style->AssignMaterial(mapped, materialName, true);
    } else if (auto* primitive = dynamic_cast<ObjectP*>(owner); primitive != nullptr) {
        RecordUndoForMember(*primitive, false);
        primitive->AssignMaterial(mapped, materialName, true);
    } else if (auto* cluster = dynamic_cast<ObjectC*>(owner); cluster != nullptr) {
        RecordUndoForMember(*cluster, false);
        cluster->AssignMaterial(mapped, materialName, true);
    } else {
        return false;
    }
    // Both calls go to the owner and not to the piece passed in, since the owner is where the
    // material went. They follow the assignment so that they work from the new material.
    owner->SyncMaterialStacks();
    owner->AddFlags(Object::kUpdateGeometry);
    return true;
}

// Docks run from 0 to 5. The result is 1 when the material was put in place, and 0 for a bad
// argument, an extruded owner without a style or an owner of another type.
int32_t DravObjectManager::AssignMaterialToObject(Object* object, int32_t dock, const char* materialName) {
    if (object == nullptr || dock < 0 || dock > 5 || materialName == nullptr) return 0;
    return AssignThroughModel(object, dock, materialName) ? 1 : 0;
}

// With confirm set, asks only if a selected object's materials differ from those of the first one
// that is not a null object. Answering "No" returns 0 before undo or any change. Otherwise the
// result is 1 as soon as one object took the material, even if others could not.
int32_t DravObjectManager::AssignMaterialToSelection(int32_t dock, const char* materialName, bool recordUndo,
                                                     bool confirm) {
    if (dock < 0 || dock > 5 || materialName == nullptr) return 0;
    if (confirm) {
        Object* first = nullptr;
        int32_t cursor = 0;
        while (Object* object = NextSelectedObject(cursor)) {
            // Null objects stay out of the comparison, so one at the head of the selection does
            // not become the yardstick for the others.
            if (IsNullObject(object)) continue;
            if (first == nullptr) {
                first = object;
                continue;
            }
            if (SameMaterialDocks(*object, *first)) continue;
            char message[128];
            // Docks count from 0 in the code and from 1 in the message, so dock 0 is shown as
            // number 1.
            std::snprintf(message, sizeof message, "\rReplace the material in dock number %d for all selected objects?",
                          dock + 1);
            // Suppressed alerts skip the question and count as consent, because the test for
            // suppression comes first. Button 2 is "No".
            if (!AlertsSuppressed() && ShowAlert(nullptr, message, "Yes", "No", nullptr, 0, "") == 2)
                return 0;
            // One differing object is enough to ask, so the question appears at most once.
            break;
        }
    }
    if (recordUndo) RecordUndoForSelectedObjects(true);
    int32_t handled = 0;
    // A fresh cursor: the comparison above may have stopped partway, and the assignment has to
    // start again at the first selected object.
    int32_t cursor = 0;
    while (Object* object = NextSelectedObject(cursor))
        if (AssignThroughModel(object, dock, materialName)) ++handled;
    return handled > 0 ? 1 : 0;
}

// Each object is reset through its own class and not through the owner that AssignThroughModel
// would look up. Objects of other classes are left alone.
void DravObjectManager::ResetSelectedMaterials() {
    if (currentObject == nullptr) return;
    RecordUndoForSelectedObjects(true);
    int32_t cursor = 0;
    while (Object* object = NextSelectedObject(cursor)) {
        if (auto* extruded = dynamic_cast<ObjectX*>(object); extruded != nullptr)
            extruded->ResetMaterials();
        else if (auto* primitive = dynamic_cast<ObjectP*>(object); primitive != nullptr)
            primitive->ResetMaterials();
        else if (auto* cluster = dynamic_cast<ObjectC*>(object); cluster != nullptr)
            cluster->ResetMaterials();
    }
}

void DravObjectManager::ApplyMaterialDocksToSelection() {
    TolbraneApp* app = GetApp();
    DravMaterialManager* materials = app != nullptr ? app->GetMaterialManager() : nullptr;
    if (currentObject == nullptr || materials == nullptr) return;
    RecordUndoForSelectedObjects(true);
    int32_t cursor = 0;
    bool anyStyle = false;
    while (Object* object = NextSelectedObject(cursor)) {
        materials->ApplyDocksToObject(object);
        // Remembers whether an extruded object was met, as those are the ones with styles. The
        // walk after the loop then runs with an empty function, purely for the swatch marking that
        // ForEachSelectedStyle does.
        anyStyle = anyStyle || dynamic_cast<ObjectX*>(object) != nullptr;
    }
    // The styles that took materials show them on their swatches.
    if (anyStyle) ForEachSelectedStyle([](ObjectXStyle&) {});
}

// The kind picks what is copied from the current style: 1 front material, 2 back material, 4 a
// perimeter row, 8 a hole row. Other kinds, and a row that does not exist, return before undo is
// recorded.
void DravObjectManager::ApplyStyleSettingToSelection(int32_t row, int32_t kind, bool recordUndo, double value) {
    if (currentObject == nullptr || currentStyle == nullptr) return;
    const ObjectXStyle& source = *currentStyle;
    // The row is copied first: the current style may be among those it goes to.
    MaterialIntervalRow intervals;
    if (kind == 4 || kind == 8) {
        if (row < 0) return;
        const MaterialIntervalRow* found = kind == 4 ? source.PerimProperty(row) : source.HoleProperty(row);
        if (found == nullptr) return;
        intervals = *found;
    } else if (kind != 1 && kind != 2) {
        return;
    }
    const int32_t front = source.FrontMtlIdx(), back = source.BackMtlIdx();
    // For kinds 4 and 8, row names the source row and value the row it goes to, and the two may
    // differ: row 0 with value 2.0 copies row 0 onto row 2. Rounding instead of truncating turns
    // 1.9999 into 2. The other kinds ignore it.
    const int32_t target = int32_t(std::lround(value));
    if (recordUndo) RecordUndoForSelectedTextStyles();
    ForEachSelectedStyle([&](ObjectXStyle& style) {
        switch (kind) {
            case 1: style.SetFrontMtlIdx(front); break;
            case 2: style.SetBackMtlIdx(back); break;
            case 4: style.SetPerimPropertyRows(target, intervals); break;
            case 8: style.SetHolePropertyRows(target, intervals); break;
            default: break;
        }
    });
}

// ---- Meshing and shading -------------------------------------------------------------------

bool DravObjectManager::CurrentMeshing(bool draft, Point2& outResolution, double& outEdge,
                                       bool& outMeshingOn) const {
    // The cast also gives null when there is no current object, so that case and an object that is
    // not extruded both answer false, with the outputs untouched.
    const auto* extruded = dynamic_cast<const ObjectX*>(currentObject);
    if (extruded == nullptr) return false;
    outResolution = draft ? extruded->DraftTileResolution() : extruded->BestTileResolution();
    outEdge = draft ? extruded->DraftEdgeMeshing() : extruded->BestEdgeMeshing();
    outMeshingOn = extruded->MeshingOn();
    return true;
}

// The new settings are compared with those of the current object, and only the ones that differ
// are written to the selection. If just the edge value was changed, each extruded object keeps its
// own resolution and its own on/off state, even where these differ from the current object's.
void DravObjectManager::SetSelectionMeshing(bool draft, const Point2& resolution, double edge, bool meshingOn) {
    Point2 currentResolution;
    double currentEdge = 0.0;
    bool currentOn = false;
    if (!CurrentMeshing(draft, currentResolution, currentEdge, currentOn)) return;
    const bool resolutionDiffers = Point2Differs(resolution, currentResolution);
    const bool edgeDiffers = edge != currentEdge;
    const bool onDiffers = meshingOn != currentOn;
    // Nothing differs from the current object, so there is no undo step and no rebuild, even if
    // other selected objects have different settings.
    if (!resolutionDiffers && !edgeDiffers && !onDiffers) return;
    RecordUndoForSelectedObjects(false);
    int32_t cursor = 0;
    while (Object* object = NextSelectedObject(cursor)) {
        auto* extruded = dynamic_cast<ObjectX*>(object);
        if (extruded == nullptr) continue;
        if (resolutionDiffers) {
            if (draft)
                extruded->SetDraftTileResolution(resolution);
            else
                extruded->SetBestTileResolution(resolution);
        }
        if (edgeDiffers) {
            if (draft)
                extruded->SetDraftEdgeMeshing(edge);
            else
                extruded->SetBestEdgeMeshing(edge);
        }
        if (onDiffers) extruded->SetMeshingOn(meshingOn);
        // Comes after all the setters, so an object is rebuilt once with its complete new
        // settings.
        extruded->Rebuild();
    }
}

bool DravObjectManager::CurrentHardShadingAngle(double& outAngle) const {
    if (currentObject == nullptr) return false;
    outAngle = currentObject->HardShadingAngle();
    return true;
}

void DravObjectManager::SetSelectionHardShadingAngle(double angle) {
    if (currentObject == nullptr) return;
    RecordUndoForSelectedObjects(false);
    int32_t cursor = 0;
    while (Object* object = NextSelectedObject(cursor)) object->SetHardShadingAngle(angle, true);
}

// ---- Transforms and visibility -------------------------------------------------------------

bool DravObjectManager::CopyCurrentTransform(NodeTransform& out) const {
    // Without a current object the output keeps whatever the caller had in it, so the result has
    // to be checked before out is used.
    if (currentObject == nullptr) return false;
    out.Assign(currentObject->GetLocalTransform());
    return true;
}

namespace {
// Marks, axis by axis (0 is x, 1 is y, 2 is z), which values an edit changes. Axes left false keep
// each object's own value, which is what lets one edit run over objects with different transforms.
struct TransformMasks {
    bool translate[3] = {false, false, false};
    bool rotate[3] = {false, false, false};
    bool scale[3] = {false, false, false};
    bool Any() const {
        for (int i = 0; i < 3; ++i)
            if (translate[i] || rotate[i] || scale[i]) return true;
        return false;
    }
};

double Component(const Point3& p, int i) { return i == 0 ? p.x : (i == 1 ? p.y : p.z); }
// The conditional yields the member itself and not a copy, so the assignment writes into p. Any
// index other than 0 or 1 means z, as in Component.
void SetComponent(Point3& p, int i, double v) { (i == 0 ? p.x : (i == 1 ? p.y : p.z)) = v; }

// The translation in transform is a position in the world for the object's centre, while its
// rotation and scale are local values. That is why the first goes through MoveOriginToWorldPoint
// and the others are set directly.
void ApplyTransformParts(Object& object, NodeTransform& transform, const TransformMasks& masks) {
    NodeTransform& local = object.GetLocalTransform();
    if (masks.translate[0] || masks.translate[1] || masks.translate[2]) {
        // Starts from the object's own centre so that unmarked axes stay put. With the centre at
        // (10, 20, 5), x alone marked and 30 given for x, the target is (30, 20, 5).
        Point3 target = ObjectCenterWorld(object);
        for (int i = 0; i < 3; ++i)
            if (masks.translate[i]) SetComponent(target, i, Component(transform.GetTranslate(), i));
        MoveOriginToWorldPoint(object, target);
    }
    // Rotation and scale are changed in copies and written back once, and only if an axis was
    // marked, so untouched parts are not set again.
    Point3 rotate = local.GetRotate();
    Point3 scale = local.GetScale();
    bool rotated = false, scaled = false;
    for (int i = 0; i < 3; ++i) {
        if (masks.rotate[i]) {
            SetComponent(rotate, i, Component(transform.GetRotate(), i));
            rotated = true;
        }
        if (masks.scale[i]) {
            SetComponent(scale, i, Component(transform.GetScale(), i));
            scaled = true;
        }
    }
    if (rotated) local.SetRotate(rotate);
    if (scaled) local.SetScale(scale);
}
}  // namespace

// The changed axes are worked out against one object, the given one or else the current one. With
// an object given, only that one is recorded and changed. Without one, the selected objects all
// take the same values on the marked axes, so a changed x lines their centres up on that x instead
// of shifting them by a common amount.
void DravObjectManager::ApplyTransformToSelection(NodeTransform& transform, Object* object) {
    Object* target = object != nullptr ? object : currentObject;
    if (target == nullptr) return;
    TransformMasks masks;
    const Point3 pivot = ObjectCenterWorld(*target);
    NodeTransform& local = target->GetLocalTransform();
    for (int i = 0; i < 3; ++i) {
        // Compared with the centre in the world and not with the local translation, to match what
        // ApplyTransformParts does with it. The margin of 0.001 hides display rounding: 10.0005
        // against 10 is no change, 10.002 is one.
        masks.translate[i] = std::fabs(Component(transform.GetTranslate(), i) - Component(pivot, i)) > 0.001;
        masks.rotate[i] = std::fabs(Component(transform.GetRotate(), i) - Component(local.GetRotate(), i)) > 0.001;
        masks.scale[i] = std::fabs(Component(transform.GetScale(), i) - Component(local.GetScale(), i)) > 0.001;
    }
    // No axis changed, so nothing is recorded and the objects are not touched.
    if (!masks.Any()) return;
    if (object != nullptr) {
        RecordUndoForMember(*object, false);
        ApplyTransformParts(*object, transform, masks);
        return;
    }
    RecordUndoForTrackedAndSelected();
    int32_t cursor = 0;
    while (Object* selected = NextSelectedObject(cursor)) ApplyTransformParts(*selected, transform, masks);
}

void DravObjectManager::ResetSelectionTransforms() {
    if (currentObject == nullptr) return;
    RecordUndoForTrackedAndSelected();
    int32_t cursor = 0;
    while (Object* object = NextSelectedObject(cursor)) {
        NodeTransform& local = object->GetLocalTransform();
        // These are the values HaveIdentityTransforms looks for: zero translation and rotation,
        // and a scale of 1, not 0.
        local.SetTranslate(Point3{0.0, 0.0, 0.0});
        local.SetRotate(Point3{0.0, 0.0, 0.0});
        local.SetScale(Point3{1.0, 1.0, 1.0});
    }
}

void DravObjectManager::SetSelectionVisible(bool on) {
    if (currentObject == nullptr || scene == nullptr) return;
    RecordUndoForSelection(*scene);
    int32_t cursor = 0;
    while (Object* object = NextSelectedObject(cursor)) object->SetVisible(on);
}

// ---- Scene-wide ---------------------------------------------------------------------------

void DravObjectManager::DeleteAllObjects() {
    // The selection is dropped before the objects it refers to are deleted.
    DeselectAll();
    if (scene == nullptr) return;
    // Runs from the end because deleting shortens the list, and an upward walk would skip the
    // object that moves into the freed place.
    for (int32_t i = scene->ObjectCount() - 1; i >= 0; --i) {
        Object* object = scene->GetObject(i);
        if (object == nullptr) break;
        scene->DeleteMember(object);
        // Deleting one object may take others with it, so the index is brought back to the new
        // count before the loop steps down. With 10 objects and i at 9, a deletion that leaves 6
        // sets i to 6, and the next step looks at 5, the last one left.
        i = std::min(i, scene->ObjectCount());
    }
    // Called once after the whole run and not after each deletion.
    scene->MarkListsChanged(0, false);
}

void DravObjectManager::RefreshAllMeshes(int mode) {
    if (scene == nullptr) return;
    for (int32_t i = 0; i < scene->ObjectCount(); ++i)
        if (Object* object = scene->GetObject(i); object != nullptr) object->MeshForMode(mode);
}

// One object of another kind settles the answer. No scene, or a scene without objects, counts as
// true.
bool DravObjectManager::OnlyNullObjects() const {
    if (scene == nullptr) return true;
    for (int32_t i = 0; i < scene->ObjectCount(); ++i)
        if (!IsNullObject(scene->GetObject(i))) return false;
    return true;
}

// ---- Docks, sets, bevel profiles and pivots -----------------------------------------------

int32_t DravObjectManager::ResolveMaterialDock(Object* object, int32_t dock) {
    // Called for its effect on dock, which it changes by reference on the way up; the owner it
    // returns is not needed. A null object leaves the number as given.
    if (object != nullptr) MaterialOwner(object, dock);
    return dock;
}

// Looks at the front stacks only and takes the first item of the dock. The result points at the
// item's own reference, so it should be used at once and not kept across a change of materials.
// Null means no object, no such dock or an empty one.
const NameRef* DravObjectManager::CurrentMaterialName(int32_t dock) const {
    Object* object = CurrentOrFirstCharObject();
    if (object == nullptr || dock < 0 || dock > 5) return nullptr;
    MaterialStackArray* stacks = object->MaterialStacks(true);
    if (stacks == nullptr || dock >= stacks->Count()) return nullptr;
    const MaterialStackItem* item = (*stacks)[dock].FirstItem();
    return item != nullptr ? &item->MaterialRef() : nullptr;
}

// Each style is compared with the first one found, so an empty selection or a single style answers
// true.
bool DravObjectManager::SelectedStylesShareMaterials() {
    const ObjectXStyle* first = nullptr;
    bool same = true;
    ForEachSelectedStyle(
        [&](ObjectXStyle& style) {
            if (first == nullptr)
                first = &style;
            else if (same && !style.EqualPart(4, *first))
                same = false;
        },
        false);
    return same;
}

// The node of set n: a group or an object directly under the root named after the set.
static DAGNode* FindSetNode(const SceneX* scene, int32_t number) {
    if (scene == nullptr) return nullptr;
    char name[SceneMember::kNameSize];
    FormatSetName(number, name, sizeof name);
    // A group with the set's name wins; an object is looked for only when there is no such group.
    // Null means that the set has no node.
    DAGNode* node = scene->FindGroup(name);
    if (node == nullptr) node = scene->FindObject(name);
    return node;
}

bool DravObjectManager::GetSetTransform(int32_t number, NodeTransform& out) const {
    DAGNode* node = FindSetNode(scene, number);
    if (node == nullptr) return false;
    out = node->GetLocalTransform();
    return true;
}

void DravObjectManager::SetSetTransform(int32_t number, NodeTransform& transform, bool recordUndo) {
    DAGNode* node = FindSetNode(scene, number);
    if (node == nullptr) return;
    if (recordUndo) RecordUndoForMember(*node, false);
    // Only translation, rotation and scale are taken over, in contrast to GetSetTransform, which
    // hands out the whole transform. The node's pivot is not copied from the given one.
    NodeTransform& local = node->GetLocalTransform();
    local.SetTranslate(transform.GetTranslate());
    local.SetRotate(transform.GetRotate());
    local.SetScale(transform.GetScale());
}

void DravObjectManager::SetSelectedBevelProfile(bool hole, int32_t index) {
    if (currentStyle == nullptr || scene == nullptr) return;
    // The index is turned into a profile of this scene before anything is recorded, so an index
    // without a profile changes nothing and leaves no undo step.
    Profile* profile = BevelProfileInstance(*scene, index);
    if (profile == nullptr) return;
    RecordUndoForSelectedTextStyles();
    // The styles refer to the profile by name, so a copy of the name is all the walk needs.
    const std::string name = profile->GetName();
    ForEachSelectedStyle([&](ObjectXStyle& style) {
        if (hole) {
            style.SetHoleProfile(name.c_str());
            style.ExtendHoleProperties();
        } else {
            style.SetPerimProfile(name.c_str());
            style.ExtendPerimProperties();
        }
    });
    ShowCurrentStyleInPanels();
}

// Clears the rows one by one and then sets them from a single fresh row, passing -1 instead of an
// outline number.
void DravObjectManager::ResetSelectedBevelProperties() {
    if (currentStyle == nullptr) return;
    RecordUndoForSelectedTextStyles();
    const MaterialIntervalRow single(0);
    ForEachSelectedStyle([&](ObjectXStyle& style) {
        for (int32_t r = 0; r < style.PerimProperties().RowCount(); ++r) style.PerimProperties().RowAt(r).Reset();
        style.SetPerimPropertyRows(-1, single);
        // A hole that follows the perimeter's profile keeps its rows. The return leaves only this
        // style's hole part out; the walk continues with the next style.
        if (style.trackProfile != 0) return;
        for (int32_t r = 0; r < style.HoleProperties().RowCount(); ++r) style.HoleProperties().RowAt(r).Reset();
        style.SetHolePropertyRows(-1, single);
    });
}

// Moves the node's pivot onto the world point without moving the node.
static void PutPivotAt(DAGNode& node, const Point3& world, bool flatten) {
    // The inverse world matrix brings the point into the node's own space, where the pivot is
    // kept. A node scaled to 0 on an axis has no inverse and is left as it is.
    Matrix4 inverse = node.GetWorldMatrix();
    if (inverse.Invert() != 0) return;
    Point3 centre;
    TransformPoint3(centre, inverse, world);
    // Flattening happens in the node's own space, not the world's. For an unrotated, unscaled node
    // at (10, 0, 0) with its pivot at its origin, the world point (12, 3, 4) becomes (2, 3, 4),
    // and then (2, 3, 0).
    if (flatten) centre.z = 0.0;
    NodeTransform& local = node.GetLocalTransform();
    // The matrix is saved before the pivot changes and put back afterwards. Without this the node
    // would turn and scale about the new pivot with its old values and so shift on screen.
    const Matrix4 keep = local.GetMatrix();
    local.SetOrigin(centre);
    local.SetMatrix(keep);
}

// Gives the chosen objects one common pivot point, the centre of the box around all of them and
// their descendants. Two objects spanning x from 0 to 10 and from 30 to 40 both get their pivot at
// x 20, not each at its own middle.
void DravObjectManager::CentreSelectionPivots(bool flatten) {
    if (scene == nullptr) return;
    RecordUndoForTrackedAndSelected();
    // Text objects stand for their letters outside the set mode: they neither move nor
    // hide a selected letter below them.
    const bool sets = trackManager != nullptr && trackManager->IsSetMode();
    std::vector<Object*> chosen;
    int32_t cursor = 0;
    while (Object* object = NextSelectedObject(cursor)) {
        if (!sets && IsTextObjectMember(object)) continue;
        // An object below another selected one is left out: its ancestor is chosen for it, and its
        // bounds still count as part of that ancestor's tree.
        bool belowSelected = false;
        for (DAGNode* up = object->GetParent(); up != nullptr && !belowSelected; up = up->GetParent())
            belowSelected = (sets || !IsTextObjectMember(up)) && scene->IsInSelection(up);
        if (!belowSelected) chosen.push_back(object);
    }
    BoundingBox all;
    for (Object* object : chosen) {
        NameRefArray tree;
        // The object itself is put in first, so that its own bounds count along with those of its
        // descendants.
        tree.Append(object->GetNameRef());
        object->CollectDescendants(tree, false);
        for (const NameRef& ref : tree)
            if (auto* node = dynamic_cast<DAGNode*>(static_cast<SceneMember*>(ref.Value())); node != nullptr) {
                BoundingBox box;
                all.Union(node->GetWorldBounds(box));
            }
    }
    // An empty box has no meaningful centre, so the pivots stay as they are. The box is finished
    // before the first pivot is set, which gives all the objects the same point.
    if (all.IsEmpty()) return;
    for (Object* object : chosen) PutPivotAt(*object, all.Center(), flatten);
}

void DravObjectManager::CentreTopLevelPivot() {
    // Applies to the current object alone, whatever else is selected, and only if it is a
    // top-level object. Here the children decide the pivot, not the common box that
    // CentreSelectionPivots builds.
    if (currentObject == nullptr || !Object::IsTopLevelObject(currentObject)) return;
    currentObject->CenterPivotOnChildren(false);
}
