#pragma once

#include "foundation/ByteString.h"

#include <cstdint>

class SceneMember;
class SceneX;

// The scene's class tables: how a "begin" line makes a member and how members are copied
// between scenes. The scene declares them; the one registration file above every model
// folder (src/SceneRegistration.cpp) defines them, so that the scene includes none of the
// member classes built on top of it.

namespace scene {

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
/// Undo's last step on a member the restoring copy has just overwritten from its saved
/// copy: what that copy keeps of the target where the saved reference finds nothing (the
/// bevels of an extruded style) takes the saved reference, so the member is as it was saved.
void TakeUnresolvedReferencesOf(SceneMember& target, const SceneMember& saved);


// What the scene's selection, merge and keep-only steps need of the text model: the
// object of one character of a text, and that text's block (a member of kind 15).

/// True when the object is the object of one character of a text; block receives its
/// text block (null when the block is gone) and index the character's index in it.
bool FindTextCharacter(const SceneMember* object, SceneMember*& block, int32_t& index);
/// Whether the characters of the text block are selected as their whole text.
bool IsTextBlockLinked(const SceneMember& block);
/// The name of the text object that stands for the block (its official name).
ByteString TextObjectNameOf(const SceneMember& block);
/// Makes the name the block's official name.
void SetTextObjectName(SceneMember& block, const char* name);
/// Gives the object of a character another character index.
void SetTextCharacterIndex(SceneMember& object, int32_t index);
/// Takes the character out of its block: the characters left, or -1 (nothing taken)
/// when the index lies outside the block.
int32_t RemoveTextCharacter(SceneMember& block, int32_t index);

}  // namespace scene
