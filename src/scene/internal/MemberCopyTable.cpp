#include "scene/internal/MemberCopyTable.h"

#include "scene/CameraX.h"
#include "scene/SceneX.h"

#include "objects/ObjectP.h"

#include <cstring>

namespace scene::detail {

template <class T>
static SceneMember* CopyInto(SceneX& scene, const SceneMember& source, int32_t copyMode) {
    return new T(scene, static_cast<const T&>(source), copyMode);
}

template <class T>
static SceneMember* CopyNamed(SceneX& scene, const char* name, const SceneMember& source) {
    return new T(scene, name, static_cast<const T&>(source));
}

static void AssignCamera(SceneMember& target, const SceneMember& source) {
    static_cast<CameraX&>(target).CopyFrom(static_cast<const CameraX&>(source));
}

static void AssignObjectP(SceneMember& target, const SceneMember& source) {
    static_cast<ObjectP&>(target).AssignFrom(static_cast<const ObjectP&>(source));
}

// Restores come from another scene (an undo snapshot or a merged scene).
static void RestoreObjectP(SceneMember& target, const SceneMember& source) {
    static_cast<ObjectP&>(target).AssignFromScene(static_cast<const ObjectP&>(source));
}

// The classes copied between scenes. A member class joins with one line: its class name,
// its two copy constructors and its plain and restoring in-place copies (the same
// function when the class has one). Groups and gradients are never copied.
static const MemberCopier kMemberCopiers[] = {
    {"CameraX", &CopyInto<CameraX>, &CopyNamed<CameraX>, &AssignCamera, &AssignCamera},
    {"ObjectP", &CopyInto<ObjectP>, &CopyNamed<ObjectP>, &AssignObjectP, &RestoreObjectP},
};

const MemberCopier* FindMemberCopier(const char* className) {
    if (className == nullptr) return nullptr;
    for (const MemberCopier& entry : kMemberCopiers) {
        if (std::strcmp(entry.className, className) == 0) return &entry;
    }
    return nullptr;
}

}  // namespace scene::detail
