#pragma once

#include "scene/Scene.h"
#include "scene/SceneMember.h"

#include "foundation/GrowArray.h"
#include "foundation/NameTable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

class AnimTrack;
class CameraX;
class CommandIO;
class DAGNode;
class Group;
class ImageFile;
class ImageMap;
class KdTree;
class Light;
class LightX;
class Material;
class Object;
class ObjectXStyle;
class Profile;
class Root;
class TextBlock;
class UndoHistory;

/// Deletes a scene's undo history where its class is complete, so this header needs
/// none of it.
struct UndoHistoryDeleter {
    void operator()(UndoHistory* history) const;
};

/// The clash resolver of a merge: asked with (existing member, incoming member) of the same
/// class, or with two nulls before a text block. Answers 1 ignore, 2 replace, 4 rename; plus
/// 16 when the answer holds for every later clash of the same merge.
using MergeResolver = std::function<int32_t(SceneMember* existing, SceneMember* incoming)>;
inline constexpr int32_t kMergeIgnore = 1;
inline constexpr int32_t kMergeReplace = 2;
inline constexpr int32_t kMergeRename = 4;
inline constexpr int32_t kMergeForAll = 16;

/// The container of one 3D scene: it owns every member in typed lists (one per kind
/// code), the name table in which their names are interned, the root node, the animation
/// globals and the ordered selection. Members reach the scene through their own pointer;
/// everything else reaches members through the scene, by kind and index or by name.
///
/// The typed accessors (`FindObject`, `GetCamera`, ...) are templates whose class argument
/// defaults to the list's class, so they answer that class once its header is included
/// by the caller, and this header needs none of them.
class SceneX : public Scene {
public:
    /// The scene's name is at most 255 characters.
    static constexpr int kSceneNameSize = 256;
    /// Buckets of the member name table (a prime).
    static constexpr int32_t kNameTableBuckets = 4093;
    /// The member name of every scene's root node.
    static constexpr char kRootName[] = "root";
    static constexpr char kGlobalsName[] = "Animation Globals";

    /// An empty scene named "scene" with its animation globals and root.
    SceneX();
    /// The same under the given name (cut to 255 characters).
    explicit SceneX(const char* name);
    /// Deletes every member: object styles, cameras, lights, tracks, text blocks, objects,
    /// profiles, groups, materials, image maps, image files, then the root.
    ~SceneX() override;
    SceneX(const SceneX&) = delete;
    SceneX& operator=(const SceneX&) = delete;

    // Stored form (scene commands, class factory and writer).
    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "SceneX"; }
    /// Hangs under the root every node whose parent is of a kind written after the node's
    /// own (an object under a light, a camera under an object): reading the scene's save
    /// meets such a parent only after the node's "parent" line, which it then ignores. Run
    /// once a text is read, so that what it made is what the next read of its save makes.
    void HangNodesWrittenBeforeTheirParents();

    NameTable& GetNameTable() override { return nameTable; }
    const NameTable& GetNameTable() const override { return nameTable; }
    const char* GetSceneName() const override { return sceneName; }
    int SetSceneName(const char* name) override;
    Root* GetRoot() const override { return root.get(); }
    /// The animation globals (kind 11), held apart from the lists; null until the
    /// animation model provides their class. Their changed flag is their modified flag:
    /// the scene writes their block only while it is set.
    SceneMember* GetAnimGlobals() const { return animGlobals.get(); }

    /// When set, the writers write every member, not only changed ones.
    void SetWriteAll(bool on) { writeAll = on; }
    bool WriteAll() const { return writeAll; }
    /// Set by the scene manager while it writes the settings file; not read here.
    void SetWritingSettings(bool on) { writingSettings = on; }
    bool WritingSettings() const { return writingSettings; }

    // Selection (in selection order, each member at most once).
    int32_t SelectionCount() const override { return selection.Count(); }
    SceneMember* GetSelected(int32_t index) const override;
    bool IsInSelection(const SceneMember* member) const override;
    void SelectOnly(SceneMember* member, bool notify) override;
    void ToggleSelection(SceneMember* member, bool notify) override;
    void AddToSelection(SceneMember* member, bool notify, bool useAncestor, bool promote) override;
    void MakePrimarySelection(SceneMember* member) override;
    void ClearSelection(bool notify) override;
    /// Deletes the selected objects (and, when all is set or they sit under the root,
    /// their descendants) and the children of selected groups, each member once; then
    /// empties the selection.
    void DeleteSelection(bool all) override;
    /// Moves an object to the front of the selection (inserting its selectable ancestor
    /// when the object is not selected).
    void BringToFrontOfSelection(SceneMember* object);
    /// Replaces selected characters of a linked text by its text object (put first) and fragments
    /// of a node with link children by that node, each with its descendants; true when changed.
    bool PromoteLinkedSelection();
    /// For an object, the nearest object at or above it that can be selected by itself;
    /// any other member (and null) is answered unchanged.
    SceneMember* SelectableAncestor(SceneMember* member) const;
    /// Drops a member from the selection without notices (members leaving the scene).
    void ForgetSelected(const SceneMember* member);
    /// The process-wide switch of `PromoteLinkedSelection` (on from the start).
    static void SetSelectionPromotion(bool on);
    static bool SelectionPromotion();

    BoundingBox& GetSceneBounds(BoundingBox& out) override;
    void BindAllPorts() override;

    void AddMember(SceneMember* member, int32_t kind) override;
    void InsertMember(SceneMember* member, int32_t kind, int32_t index) override;
    void RemoveMember(SceneMember* member, int32_t kind) override;

    // Kind-generic list access.
    /// Whether the kind code has a typed list.
    static bool HasList(int32_t kind);
    /// The members of the kind's list (0 for kinds without a list).
    int32_t MemberCount(int32_t kind) const;
    /// The member at the index of the kind's list; null outside the list.
    SceneMember* MemberAt(int32_t kind, int32_t index) const;
    /// The member bound to the name when its kind is `kind`, else null.
    SceneMember* FindMemberOfKind(int32_t kind, const char* name) const;
    /// The member bound to the name, of any kind, or null.
    SceneMember* FindMember(const char* name) const;
    /// The position of the member in its kind's list, or -1.
    int32_t IndexOfMember(const SceneMember* member, int32_t kind) const;
    /// Whether the name table holds the name with a member attached.
    bool IsNameInUse(const char* name, bool lowerCase) const;

    // Typed lists. Counts and indexes as the generic forms.
    int32_t CameraCount() const { return MemberCount(kKindCamera); }
    template <class T = CameraX> T* FindCamera(const char* name) const { return Typed<T>(FindMemberOfKind(kKindCamera, name)); }
    template <class T = CameraX> T* GetCamera(int32_t i) const { return Typed<T>(MemberAt(kKindCamera, i)); }
    int32_t IndexOfCamera(const char* name) const;

    int32_t ObjectCount() const { return MemberCount(kKindObject); }
    template <class T = Object> T* FindObject(const char* name) const { return Typed<T>(FindMemberOfKind(kKindObject, name)); }
    template <class T = Object> T* GetObject(int32_t i) const { return Typed<T>(MemberAt(kKindObject, i)); }
    /// Takes the object of that name out of the object list (it keeps its name and place
    /// in the hierarchy; the caller owns it now); null when there is none.
    SceneMember* RemoveObjectByName(const char* name);
    void InsertObject(SceneMember* object, int32_t index) { InsertMember(object, kKindObject, index); }
    int32_t IndexOfObject(const char* name) const;
    int32_t IndexOfObjectPointer(const SceneMember* object) const { return IndexOfMember(object, kKindObject); }

    int32_t LightCount() const { return MemberCount(kKindLight); }
    template <class T = Light> T* FindLight(const char* name) const { return Typed<T>(FindMemberOfKind(kKindLight, name)); }
    template <class T = Light> T* GetLight(int32_t i) const { return Typed<T>(MemberAt(kKindLight, i)); }
    /// A renderer's frame: the lights it resolved (visible, in list order) shade every sample
    /// until `EndFrameLights`, so shading need not look each light up per sample.
    void BeginFrameLights(std::vector<LightX*> lights) {
        frameLights = std::move(lights);
        inLightFrame = true;
    }
    void EndFrameLights() {
        frameLights.clear();
        inLightFrame = false;
    }
    /// Whether a frame's lights are set, and those lights.
    bool InLightFrame() const { return inLightFrame; }
    std::span<LightX* const> FrameLights() const { return frameLights; }

    int32_t GroupCount() const { return MemberCount(kKindGroup); }
    Group* FindGroup(const char* name) const;
    Group* GetGroup(int32_t i) const;

    int32_t ProfileCount() const { return MemberCount(kKindProfile); }
    template <class T = Profile> T* FindProfile(const char* name) const { return Typed<T>(FindMemberOfKind(kKindProfile, name)); }
    template <class T = Profile> T* GetProfile(int32_t i) const { return Typed<T>(MemberAt(kKindProfile, i)); }

    int32_t MaterialCount() const { return MemberCount(kKindMaterial); }
    template <class T = Material> T* FindMaterial(const char* name) const { return Typed<T>(FindMemberOfKind(kKindMaterial, name)); }
    template <class T = Material> T* GetMaterial(int32_t i) const { return Typed<T>(MemberAt(kKindMaterial, i)); }

    int32_t ImageMapCount() const { return MemberCount(kKindImageMap); }
    template <class T = ImageMap> T* FindImageMap(const char* name) const { return Typed<T>(FindMemberOfKind(kKindImageMap, name)); }
    template <class T = ImageMap> T* GetImageMap(int32_t i) const { return Typed<T>(MemberAt(kKindImageMap, i)); }

    int32_t ImageFileCount() const { return MemberCount(kKindImageFile); }
    template <class T = ImageFile> T* FindImageFile(const char* name) const { return Typed<T>(FindMemberOfKind(kKindImageFile, name)); }
    template <class T = ImageFile> T* GetImageFile(int32_t i) const { return Typed<T>(MemberAt(kKindImageFile, i)); }

    int32_t ObjectStyleCount() const { return MemberCount(kKindObjectStyle); }
    template <class T = ObjectXStyle> T* FindObjectStyle(const char* name) const { return Typed<T>(FindMemberOfKind(kKindObjectStyle, name)); }
    template <class T = ObjectXStyle> T* GetObjectStyle(int32_t i) const { return Typed<T>(MemberAt(kKindObjectStyle, i)); }

    int32_t AnimTrackCount() const { return MemberCount(kKindAnimTrack); }
    template <class T = AnimTrack> T* FindAnimTrack(const char* name) const { return Typed<T>(FindMemberOfKind(kKindAnimTrack, name)); }
    template <class T = AnimTrack> T* GetAnimTrack(int32_t i) const { return Typed<T>(MemberAt(kKindAnimTrack, i)); }
    /// Takes the first track whose name equals `name` out of the track list; null when none.
    SceneMember* RemoveAnimTrackByName(const char* name);
    void InsertAnimTrack(SceneMember* track, int32_t index) { InsertMember(track, kKindAnimTrack, index); }
    int32_t IndexOfAnimTrack(const char* name) const;

    int32_t TextBlockCount() const { return MemberCount(kKindTextBlock); }
    template <class T = TextBlock> T* FindTextBlock(const char* name) const { return Typed<T>(FindMemberOfKind(kKindTextBlock, name)); }
    template <class T = TextBlock> T* GetTextBlock(int32_t i) const { return Typed<T>(MemberAt(kKindTextBlock, i)); }

    /// Deletes the member when its kind and class may be deleted by the editing code:
    /// lights, cameras, groups, tracks, text blocks, the objects "ObjectX", "ObjectP" and
    /// "ObjectC..." and the profiles "ProfileI/M/L/T". Others are left alone. 0.
    int DeleteMember(SceneMember* member);

    /// The automatic-name counter of the class factory: process-wide, incremented before
    /// each use, never reset.
    static int32_t NextAutomaticNumber();

    // Change marking and pruning: the changed flags say which members the next save writes.
    /// Clears the changed flag of every member of the eleven lists (globals and root keep theirs).
    void ClearChangedFlags();
    /// `MarkChanged` of every listed member whose name begins with "|" or that is always saved.
    void MarkAlwaysSavedChanged();
    /// Rebuilds the marks from the roots: bit 0 marks objects, profiles, tracks and text
    /// blocks; groups, cameras, lights and the default members are always roots.
    void MarkSceneChanged(int32_t roots, bool alwaysSaved);
    /// Rebuilds the marks from the members that can refer to `member`; answers whether it is
    /// referred to (true for members nothing refers to by design, false for unknown classes).
    bool MarkDependentsChanged(SceneMember* member);
    /// Marks from the roots (bit 0 objects and tracks, bit 1 object styles, bit 2 materials),
    /// then deletes the unmarked objects, object styles, materials, image files, image maps
    /// and profiles ("|" names stay).
    void MarkListsChanged(int32_t roots, bool alwaysSaved);
    /// The sweep of the kind's list, from its end: members that are neither marked nor
    /// "|"-named leave the list and are deleted (members of unknown classes only leave it).
    void PruneUnchanged(int32_t kind);
    /// Deletes every object whose name is none of the members' names, then re-marks.
    void KeepOnlyObjects(const GrowArray<SceneMember*>& members);
    /// `SetState` then `SetChanged` with the value, for every object / track / text block.
    void SetObjectsState(uint8_t value) { SetListStateAndChanged(kKindObject, value); }
    void SetAnimTracksState(uint8_t value) { SetListStateAndChanged(kKindAnimTrack, value); }
    void SetTextBlocksState(uint8_t value) { SetListStateAndChanged(kKindTextBlock, value); }
    /// `SetState` on every member of the kind's list.
    void SetListState(int32_t kind, uint8_t value);
    /// `SetChanged` on every member of the kind's list, or of all eleven lists.
    void SetListChanged(int32_t kind, bool flag);
    void SetAllChanged(bool flag);
    /// `MarkChanged` of the members of the kind's list that are "|"-named or always saved.
    void MarkListAlwaysSavedChanged(int32_t kind);
    /// `BindPorts` on every member of the kind's list.
    void BindListPorts(int32_t kind);
    /// Empties the object list without deleting its members (their new owner deletes them).
    void ForgetObjects();
    /// The member blocks of an objects file: image files, image maps, materials, text
    /// blocks, object styles, objects, profiles whose state is non-zero (all with write-all).
    int WriteObjectsFileMembers(CommandIO& stream);

    // Ray casting.
    /// Deletes the current kd-tree and builds one over the listed objects (indices in the
    /// object list), keeps it and answers it; null (no tree) for an empty list.
    KdTree* RebuildKdTree(std::span<const int32_t> objectIndices);
    /// The same over every object of the scene.
    KdTree* RebuildKdTree();
    /// Deletes the kd-tree; the scene has none until the next rebuild.
    void DropKdTree();
    /// The kd-tree `Ray::CastThroughScene` walks, or null.
    KdTree* GetKdTree() const { return kdTree.get(); }

    // Names.
    /// The largest n among the names (bound or not) that are `prefix` followed by decimal
    /// digits only; 0 when there is none. Digit runs beyond the 32-bit range are skipped.
    int32_t HighestNameNumber(const char* prefix);

    // Copying and merging members between scenes.
    /// Copies the source (of any scene) into this scene by the copy mode and answers the
    /// member that now holds its values, or null for classes that are not copied (groups,
    /// gradients, unknown classes). A member of that name of another class is never
    /// overwritten: the copy then arrives under a unique name. With `newName`, the result
    /// is renamed (`RenameMember`).
    SceneMember* CloneMember(const SceneMember& source, int32_t mode, const char* newName = nullptr);
    /// This scene's member of that name, else a copy of the source under it.
    SceneMember* FindOrCopyMember(const SceneMember& source, const char* name);
    SceneMember* FindOrCopyMemberByName(const SceneMember& source) { return FindOrCopyMember(source, source.GetName()); }
    /// A copy under the first name without an entry among the source's name, then its base
    /// (trailing digits cut) followed by 0, 1, 2 ...
    SceneMember* CopyMemberUnique(const SceneMember& source);
    /// Gives the member the new name, made unique when another member holds it; a member
    /// named like "Cube.2" asked to become a held "Cube" keeps its name.
    void RenameMember(SceneMember* member, const char* newName);
    /// Copies the source's members into this scene, list by list, asking the resolver on
    /// clashes between members of the same class (without one, or between classes: rename).
    /// With a reference scene, its member of the same name and class is copied instead.
    /// Answers the last answer carried.
    int32_t MergeScene(SceneX& source, const MergeResolver& resolver, SceneX* reference, bool copyFlag);
    /// One member of a merge; receives and answers the carried answer.
    int32_t MergeMember(SceneX& source, SceneX* reference, const MergeResolver& resolver, SceneMember& member,
                        int32_t answer, bool copyFlag);

    // Undo (the history is made with its defaults on first use and deleted with the scene).
    UndoHistory& GetUndoHistory();
    /// Records a rename step (first name, then second name) in this scene's history.
    bool RecordUndoForRename(const char* firstName, const char* secondName);
    /// Restores the previous step; -1 when there is none, else a change code.
    int Undo();
    /// Re-applies the step undone last; -1 when there is none, else a change code.
    int Redo();
    /// The steps that can be undone and redone (0 and 0 while the scene has no history).
    void GetUndoState(int32_t& outUndoCount, int32_t& outRedoCount) const;
    /// Keeps n undo steps from now on, discarding the history ("NumberUndos").
    void SetUndoLimit(int32_t n);
    /// Discards every step when the scene has a history.
    void ClearUndoHistory();

private:
    template <class T>
    static T* Typed(SceneMember* member) {
        return static_cast<T*>(member);
    }
    GrowArray<SceneMember*>* ListOf(int32_t kind);
    const GrowArray<SceneMember*>* ListOf(int32_t kind) const;
    void Construct(const char* name);
    void PromoteInto(SceneMember* replacement);
    void SetListStateAndChanged(int32_t kind, uint8_t value);

    static int NameSceneCommand(CommandIO& stream, CommandEnabler& object);
    static int SelectCommand(CommandIO& stream, CommandEnabler& object);
    static int SelectToggleCommand(CommandIO& stream, CommandEnabler& object);
    static int BeginCommand(CommandIO& stream, CommandEnabler& object);
    static int EndSceneCommand(CommandIO& stream, CommandEnabler& object);
    static int DeleteCommand(CommandIO& stream, CommandEnabler& object);
    static int QueryCommand(CommandIO& stream, CommandEnabler& object);
    static int DumpCommand(CommandIO& stream, CommandEnabler& object);

    /// Typed lists, one per list slot (see `ListSlot` in SceneX.cpp).
    static constexpr int kListCount = 11;

    char sceneName[kSceneNameSize] = {};
    std::unique_ptr<Root> root;
    GrowArray<SceneMember*> selection{10};
    NameTable nameTable{kNameTableBuckets};
    GrowArray<SceneMember*> lists[kListCount];
    std::unique_ptr<SceneMember> animGlobals;
    /// Deletes through the full type, so this header needs only the declaration.
    struct KdTreeDeleter {
        void operator()(KdTree* tree) const;
    };
    std::unique_ptr<KdTree, KdTreeDeleter> kdTree;
    std::vector<LightX*> frameLights;
    bool inLightFrame = false;
    bool writingSettings = false;
    bool writeAll = false;
    /// Declared after the name table: selection records hold references into it.
    std::unique_ptr<UndoHistory, UndoHistoryDeleter> undoHistory;
};
