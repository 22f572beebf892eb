#pragma once

#include <cstdint>

class SceneMember;
class SceneX;

namespace scene::detail {

/// One class the scene's class factory can make from a "begin" line.
struct MemberClass {
    const char* className;         ///< the word after "begin", compared exactly
    int32_t kind;                  ///< the kind code the member registers under
    const char* autoNamePrefix;    ///< the automatic name is this prefix and the counter
    bool makeUnique;               ///< the automatic name passes through MakeUniqueName
    SceneMember* (*create)(SceneX& scene, const char* name);  ///< makes and registers it
};

/// The entry of that class name, or null.
const MemberClass* FindMemberClass(const char* className);
/// The first entry of that kind, or null (the scene makes its animation globals with it).
const MemberClass* FindMemberClassOfKind(int32_t kind);

}  // namespace scene::detail
