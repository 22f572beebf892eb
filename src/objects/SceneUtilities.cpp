/*
 * Walks a scene's lists, or a given span of objects, to measure, refresh or collect their entries.
 * The functions keep no state and do not depend on one another, apart from the two collectors,
 * which share AppendList.
 */
#include "objects/SceneUtilities.h"

#include "objects/Object.h"
#include "objects/Profile.h"

#include "scene/SceneX.h"

#include <cstring>

Point3 ComputeNodesCenter(std::span<Object* const> objects, BoundingBox* outBox) {
    BoundingBox all;
    for (Object* object : objects) {
        if (object == nullptr || object->IsBlankTextCharacter()) continue;
        BoundingBox box;
        object->BoundsWithoutMesh(box, DAGNode::kModePreview);
        all.Union(box);
    }
    // Handed out before the empty test, so the caller receives the empty box as well.
    if (outBox != nullptr) *outBox = all;
    if (all.IsEmpty()) return {0.0, 0.0, 0.0};
    // The middle of the union, not the mean of the centres: boxes spanning 0 to 2 and 4 to 10 in x
    // give 5, not 4.
    return all.Center();
}

void RefreshProfileOutlines(SceneX& scene) {
    for (int32_t i = 0; i < scene.ProfileCount(); ++i) {
        Profile* profile = scene.GetProfile(i);
        if (profile == nullptr) continue;
        const char* name = profile->ClassName();
        if (std::strcmp(name, "ProfileI") == 0 || std::strcmp(name, "ProfileL") == 0 ||
            std::strcmp(name, "ProfileT") == 0)
            profile->OutlineChanged();
    }
}

void ClearAllWarps(SceneX& scene) {
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        Object* object = scene.GetObject(i);
        if (object == nullptr) continue;
        object->ClearWarps();
        // Notified after the clearing, so the object reacts to a list that is already empty.
        object->WarpsChanged();
    }
}

// Adds to what the list already holds, in scene order and without filtering.
static void AppendList(const SceneX& scene, int32_t kind, PointerArray& list) {
    const int32_t count = scene.MemberCount(kind);
    for (int32_t i = 0; i < count; ++i) list.Append(scene.MemberAt(kind, i));
}

void AppendTextBlocksTo(const SceneX& scene, PointerArray& list) { AppendList(scene, kKindTextBlock, list); }

void AppendMembersTo(const SceneX& scene, PointerArray& list) {
    AppendList(scene, kKindAnimTrack, list);
    AppendList(scene, kKindObject, list);
    AppendList(scene, kKindObjectStyle, list);
    AppendList(scene, kKindMaterial, list);
}
