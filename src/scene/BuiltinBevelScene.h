#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Object;
class Profile;
class SceneMember;
class SceneX;

/// The process-wide scene of ready-made resources read from the scene text compiled into
/// the program: the bevel profile library (in library order), the preview meshes
/// "sphere", "lightIcon" and "directionIcon", and the default material and object style
/// with their preview object "defaultObjXStyleObject". It is never saved. One thread
/// builds, reads and frees it.
class BuiltinBevelScene {
public:
    /// A top-level block of the text whose class this program cannot make yet: it is
    /// passed over, with a warning, instead of failing the whole build.
    struct SkippedBlock {
        std::string className;
        std::string name;  ///< the block's "name" value, or "" when it has none
    };

    BuiltinBevelScene() = delete;

    /// The scene, or null before the build and after `Free`.
    static SceneX* Scene();
    /// Deletes the scene (when built) and clears the global.
    static void Free();
    /// The number of library profiles (those of the library table; profiles that later
    /// tables add are no library entries); 0 when the scene is not built.
    static int32_t Count();
    /// The name of the library profile at the index; null when the scene is not built or
    /// the index is outside 0 .. Count() - 1.
    static const char* NameAt(int32_t index);
    /// The blocks the last build passed over, in text order.
    static const std::vector<SkippedBlock>& SkippedBlocks();
};

/// Reads the compiled-in tables into a new global `BuiltinBevelScene`. 0 on success; -1
/// when the scene already exists (it is left unchanged) or a table cannot be read (the
/// partly read scene is deleted). Blocks of classes the program cannot make are skipped
/// with a warning on the standard error and listed in `BuiltinBevelScene::SkippedBlocks`.
int BuildBuiltinBevelScene();

/// The library profile at the index, with the guards of `BuiltinBevelScene::NameAt`.
SceneMember* BuiltinBevelMember(int32_t index);
/// The object (kind 1) of the built-in scene with exactly that name, or null when the
/// scene is not built or has no such object.
SceneMember* FindBuiltinObjectMember(const char* name);

/// The same, typed: like the scene's typed accessors these answer their class once the
/// caller includes its header, so this header needs none of them.
template <class T = Profile>
T* GetBuiltinBevel(int32_t index) {
    return static_cast<T*>(BuiltinBevelMember(index));
}
template <class T = Object>
T* FindBuiltinObject(const char* name) {
    return static_cast<T*>(FindBuiltinObjectMember(name));
}
