#pragma once

#include <cstdint>

class SceneMember;
class SceneX;

namespace scene::detail {

/// How one member class is copied between scenes: its copy constructors and its in-place
/// copies. The merge and clone code picks the entry by class name and calls nothing else
/// of the class.
struct MemberCopier {
    const char* className;  ///< compared exactly
    /// The copy constructor (scene, source, copy mode): a new member of the scene.
    SceneMember* (*copyInto)(SceneX& scene, const SceneMember& source, int32_t copyMode);
    /// The named copy constructor (scene, name, source).
    SceneMember* (*copyNamed)(SceneX& scene, const char* name, const SceneMember& source);
    /// The plain in-place copy (copy mode 0): the target, of the same class, takes the
    /// source's values.
    void (*assign)(SceneMember& target, const SceneMember& source);
    /// The restoring in-place copy (copy mode 4, undo and replace).
    void (*restore)(SceneMember& target, const SceneMember& source);
};

/// The entry of exactly that class name, or null.
const MemberCopier* FindMemberCopier(const char* className);

}  // namespace scene::detail
