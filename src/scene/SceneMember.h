#pragma once

#include "foundation/CommandEnabler.h"
#include "foundation/GrowArray.h"
#include "foundation/MemberNameRule.h"
#include "foundation/NameTable.h"

#include <cstdint>
#include <string_view>

class ByteString;
class CommandIO;
class OutputPort;
class SceneX;

/// Kind codes: the typed list of the scene a member lives in. Codes 13 and 14 are not used;
/// registering under a code without a list (bare node, root, globals, ...) does nothing.
inline constexpr int32_t kKindBareNode = 0;
inline constexpr int32_t kKindObject = 1;
inline constexpr int32_t kKindObjectStyle = 2;
inline constexpr int32_t kKindLight = 3;
inline constexpr int32_t kKindCamera = 4;
inline constexpr int32_t kKindGroup = 5;
inline constexpr int32_t kKindImageMap = 6;
inline constexpr int32_t kKindImageFile = 7;
inline constexpr int32_t kKindMaterial = 8;
inline constexpr int32_t kKindProfile = 9;
inline constexpr int32_t kKindRoot = 10;
inline constexpr int32_t kKindAnimGlobals = 11;
inline constexpr int32_t kKindAnimTrack = 12;
inline constexpr int32_t kKindTextBlock = 15;

/// Copy modes of the member copy constructors: 0 and 4 keep the source's name; 1, 2, 3
/// and 5 make the name unique when it is taken; any other value leaves the copy
/// unregistered and its name unbound, for the caller to complete.
inline constexpr int32_t kCopyKeepName = 0;
inline constexpr int32_t kCopyUniqueName = 1;

/// Every named thing a scene holds. The member's name is an interned entry of its scene's
/// name table whose value is the member itself, so references held by other members follow
/// renames. A member registers in its scene's typed list for its kind at construction and
/// leaves it, its name and the selection when it is destroyed. The scene (`SceneX`) owns
/// its members and deletes them.
class SceneMember : public CommandEnabler {
public:
    /// Names are held in 256-character buffers: 255 characters and a terminator.
    static constexpr int kNameSize = 256;
    static constexpr int kMaxNameLength = kNameSize - 1;
    /// Port names are held in 64-character fields: 63 characters and a terminator.
    static constexpr int kPortNameSize = 64;
    /// The text appended to a name read from a file that another member already holds.
    static constexpr char kDuplicateSuffix[] = "_DUPLICATE_FOUND";
    /// Whether the name is one the program gives its own internal members ("__" names),
    /// which a scene never saves.
    static bool IsInternalName(const char* name) { return name != nullptr && name[0] == '_' && name[1] == '_'; }

    /// Interns the name in the scene's name table bound to the new member (taking the name
    /// over from a member that held it: the caller supplies a free name) and registers the
    /// member in the scene's list for the kind. Changed and always-saved start clear, the
    /// state at 1.
    SceneMember(SceneX& scene, int32_t kind, const char* name);
    /// CopyIntoScene: a copy of source's state and list kind under source's name in the
    /// target scene, by the copy mode (see `kCopyKeepName`); `kind` is not used.
    SceneMember(SceneX& scene, int32_t kind, const SceneMember& source, int32_t copyMode);
    /// Leaves the scene's typed list and selection, frees the name (when it is still bound
    /// to this member) and drops the name reference.
    ~SceneMember() override;
    SceneMember(const SceneMember&) = delete;
    SceneMember& operator=(const SceneMember&) = delete;

    /// The base body: the line `name "<name>"` with quotes escaped. 0.
    int WriteBody(CommandIO& stream) override;

    virtual void SetListKind(int32_t code) { listKind = code; }
    /// The class's kind code.
    virtual int32_t GetKind() const = 0;
    /// Whether another member of the same class holds equal values; true here.
    virtual bool EqualValues(const SceneMember& other) const;
    /// Sanitises the name (cut to 255 characters) and renames the member's entry, so every
    /// reference follows. Does not check that the name is free: callers make names unique
    /// first. 0.
    virtual int SetName(const char* name);
    virtual void SetState(uint8_t value) { state = value; }
    /// Sets the changed flag and marks every member this one refers to.
    virtual void MarkChanged() = 0;
    virtual void SetAlwaysSaved(bool flag) { alwaysSaved = flag; }
    /// Links the member's input ports to the ports of the members it refers to.
    virtual void BindPorts() {}
    /// Rebuilds the member's settings records and hands them to its ports.
    virtual void Rebuild() {}
    /// Selection notices, sent by the scene's selection to objects (kind 1) only.
    virtual void OnSelected(bool notify) { (void)notify; }
    virtual void OnDeselected(bool notify) { (void)notify; }

    /// The current name, following renames; "" without a name entry. Valid while the name
    /// is unchanged.
    const char* GetName() const { return nameRef.Name(); }
    /// The reference to the member's own name entry.
    const NameRef& GetNameRef() const { return nameRef; }
    SceneX* GetScene() const { return scene; }
    int32_t ListKind() const { return listKind; }

    void SetChanged(bool flag) { changed = flag; }
    bool IsChanged() const { return changed; }
    bool IsAlwaysSaved() const { return alwaysSaved; }
    uint8_t GetState() const { return state; }

    /// Enters a port under a name (replacing the port of an entry with exactly that
    /// name). The table does not own the port. A name longer than 63 characters is
    /// refused (false): it could never be found again under its full name.
    bool AddNamedPort(OutputPort* port, const char* name);
    /// The port of the first entry whose name equals `name` exactly; else the port of that
    /// name the member makes on first use (`MakePortOnFirstUse`), made now; else null.
    OutputPort* FindNamedPort(const char* name);
    /// The port of the first entry whose name equals `name` exactly, or null; makes none.
    OutputPort* FindEnteredPort(const char* name) const;
    int32_t NamedPortCount() const { return namedPorts.Count(); }

    /// Whether the member is in its scene's selection.
    bool IsSelected() const;
    /// Whether the selection is not empty and this member is its first element.
    bool IsFirstSelected() const;

    /// The handler of "name": reads a name token, applies the duplicate rule (a name bound
    /// to any member gets "_DUPLICATE_FOUND" and is made unique) and renames the member.
    /// -1 when no token can be read.
    static int NameCommand(CommandIO& stream, CommandEnabler& object);
    /// The handler of "end" of every member class: reads a class-name token and pops the
    /// member off the reader when it is the member's class name; -1 otherwise.
    static int EndCommand(CommandIO& stream, CommandEnabler& object);

protected:
    /// Enters "name" with `NameCommand` in the calling class's command table; member
    /// classes that are not nodes call it when they set up their table.
    void RegisterNameCommand() { RegisterCommand("name", &NameCommand); }
    /// Enters "end" with `EndCommand` in the calling class's command table.
    void RegisterEndCommand() { RegisterCommand("end", &EndCommand); }
    /// Makes and enters the port of that name when the member makes it only on first use;
    /// null when it has no such port.
    virtual OutputPort* MakePortOnFirstUse(std::string_view name) {
        (void)name;
        return nullptr;
    }

private:
    /// One entry of the named-port table. The name is held once for the whole process
    /// (`PortNamePool`): every object of a text carries thirty entries with the same names.
    struct NamedPort {
        const ByteString* name;
        OutputPort* port;
    };

    static constexpr int32_t kNamedPortStep = 4;

    NameRef nameRef;
    SceneX* scene;
    int32_t listKind;
    bool changed = false;
    bool alwaysSaved = false;
    GrowArray<NamedPort> namedPorts{10};
    uint8_t state = 1;
};

/// True for objects, lights, cameras and groups: the kinds of the node hierarchy.
bool IsHierarchyNodeKind(const SceneMember* member);
/// True for the scene's root node (kind 10).
bool IsRootNode(const SceneMember* member);

/// Cuts the text at its last '.' when that dot is not the first character ("Gold.12"
/// gives "Gold").
void StripNameSuffix(char* text);
