#include "scene/SceneMember.h"

#include "scene/MemberNames.h"
#include "scene/PortNamePool.h"
#include "scene/SceneX.h"

#include "foundation/CommandIO.h"

#include <cstdio>
#include <cstring>
#include <string_view>

// Copies a name into a name buffer, cut to 255 characters.
static void CopyName(char (&buffer)[SceneMember::kNameSize], const char* name) {
    std::snprintf(buffer, sizeof buffer, "%s", name != nullptr ? name : "");
}

SceneMember::SceneMember(SceneX& scene, int32_t kind, const char* name) : scene(&scene), listKind(kind) {
    char buffer[kNameSize];
    CopyName(buffer, name);
    NameTable& table = scene.GetNameTable();
    nameRef.Adopt(&table, table.Intern(buffer, this));
    scene.AddMember(this, kind);
}

SceneMember::SceneMember(SceneX& scene, int32_t kind, const SceneMember& source, int32_t copyMode)
    : scene(&scene), listKind(source.listKind), state(source.state) {
    (void)kind;
    char buffer[kNameSize];
    CopyName(buffer, source.GetName());
    NameTable& table = scene.GetNameTable();
    nameRef.Adopt(&table, table.Intern(buffer, nullptr));
    NameEntry* entry = nameRef.Entry();
    bool taken = entry->value != nullptr;
    // Within its own scene a copy never takes the name from the member holding it (that
    // member would lose its name and the copy stay in no list): it gets a name of its own.
    const bool beside = taken && &scene == source.scene && copyMode >= 0 && copyMode <= 5;
    if (!beside && (buffer[0] == '|' || copyMode == 0 || copyMode == 4)) {
        if (!taken) scene.AddMember(this, listKind);
        entry->value = this;
        return;
    }
    if (beside || copyMode == 1 || copyMode == 2 || copyMode == 3 || copyMode == 5) {
        if (taken) {
            scene.MakeUniqueName(buffer);
            nameRef.Adopt(&table, table.Intern(buffer, this));
        } else {
            entry->value = this;
        }
        scene.AddMember(this, listKind);
    }
    // Any other mode: the caller completes the copy (name and registration).
}

SceneMember::~SceneMember() {
    scene->RemoveMember(this, listKind);
    scene->ForgetSelected(this);
    // A member that took this name over keeps it.
    if (NameEntry* entry = nameRef.Entry(); entry != nullptr && entry->value == this) {
        entry->value = nullptr;
        if (NameTable* table = nameRef.Table(); table != nullptr) table->ForgetCounter(entry->name);
    }
    nameRef.Release();
}

int SceneMember::WriteBody(CommandIO& stream) {
    char escaped[kNameSize];
    CopyName(escaped, GetName());
    EscapeQuotes(escaped);
    return stream.PrintLine("name \"%s\"\n", escaped) == 0 ? 0 : -1;
}

bool SceneMember::EqualValues(const SceneMember& other) const {
    (void)other;
    return true;
}

int SceneMember::SetName(const char* name) {
    char buffer[kNameSize];
    CopyName(buffer, name);
    SanitiseMemberName(buffer);
    if (std::strcmp(buffer, GetName()) == 0) return 0;
    NameEntry* entry = nameRef.Entry();
    NameTable& table = scene->GetNameTable();
    if (entry == nullptr) {
        nameRef.Adopt(&table, table.Intern(buffer, this));
        return 0;
    }
    // The renamed entry forwards to the new one, so every reference follows.
    table.Rename(entry, buffer);
    nameRef.Resolve();
    if (NameEntry* current = nameRef.Entry(); current != nullptr) current->value = this;
    return 0;
}

bool SceneMember::AddNamedPort(OutputPort* port, const char* name) {
    if (name == nullptr) return false;
    size_t length = std::strlen(name);
    if (length >= size_t(kPortNameSize)) return false;
    const ByteString* stored = &PortNamePool::Intern(name);
    for (NamedPort& entry : namedPorts) {
        if (entry.name == stored) {
            entry.port = port;
            return true;
        }
    }
    // A member registers its ports one at a time at construction and never again: the
    // table grows in small exact steps, so that each of thousands of letters does not
    // carry the half-empty tail the usual growth would leave it.
    if (namedPorts.Count() == namedPorts.Capacity()) namedPorts.Reserve(namedPorts.Count() + kNamedPortStep);
    namedPorts.Append(NamedPort{stored, port});
    return true;
}

OutputPort* SceneMember::FindNamedPort(const char* name) {
    if (name == nullptr) return nullptr;
    if (OutputPort* entered = FindEnteredPort(name); entered != nullptr) return entered;
    return MakePortOnFirstUse(name);
}

OutputPort* SceneMember::FindEnteredPort(const char* name) const {
    if (name == nullptr) return nullptr;
    const std::string_view wanted(name);
    for (const NamedPort& entry : namedPorts) {
        if (entry.name->View() == wanted) return entry.port;
    }
    return nullptr;
}

bool SceneMember::IsSelected() const { return scene->IsInSelection(this); }

bool SceneMember::IsFirstSelected() const {
    return scene->SelectionCount() > 0 && scene->GetSelected(0) == this;
}

// The name a member read with a name another member holds is given: the name, cut to keep
// room for the suffix and a unique-name counter of up to four digits (so a long name loses
// characters of its own rather than of the suffix), the suffix, made unique.
static void MakeDuplicateName(SceneX& scene, char (&name)[SceneMember::kNameSize]) {
    constexpr size_t kSuffixLength = sizeof SceneMember::kDuplicateSuffix - 1;
    constexpr size_t kStemLimit = size_t(SceneMember::kMaxNameLength) - kSuffixLength - 5;
    if (std::strlen(name) > kStemLimit) name[kStemLimit] = '\0';
    std::strcat(name, SceneMember::kDuplicateSuffix);
    scene.MakeUniqueName(name);
}

int SceneMember::NameCommand(CommandIO& stream, CommandEnabler& object) {
    auto& member = static_cast<SceneMember&>(object);
    char name[kNameSize] = {};
    if (stream.NextToken(name, sizeof name) != kCommandOk) return kCommandFailed;
    name[kNameSize - 1] = '\0';
    char written[kNameSize];
    std::memcpy(written, name, sizeof written);
    // The name as SetName would store it, so that the duplicate test sees the same text.
    SanitiseMemberName(name);
    // A name the program keeps for its own members, which the scene never saves: the member
    // read under it would vanish from the save while what names it kept the name. It takes
    // the name without its first underscores instead ("__Ambient" is read as "_Ambient").
    DropInternalPrefix(name);
    SceneX& scene = *member.scene;
    NameTable& names = scene.GetNameTable();
    if (SceneMember* holder = scene.FindMember(name); holder != nullptr) {
        // A member this read named so only through the rule gives the name up to the one
        // written with it, so that both read back as the file wrote them; otherwise the
        // member read later is the one renamed.
        const bool legal = std::strcmp(name, written) == 0;
        if (holder != &member && legal && names.IsReadGivenName(name) && names.ReadNameOf(name) == nullptr) {
            char moved[kNameSize];
            std::memcpy(moved, name, sizeof moved);
            MakeDuplicateName(scene, moved);
            holder->SetName(moved);
            names.MoveReadName(name, moved);
        } else {
            MakeDuplicateName(scene, name);
        }
    }
    member.SetName(name);
    // References later in the same text name the member as this line wrote it.
    scene.GetNameTable().NoteReadName(written, member.GetName(), member.GetKind());
    return kCommandOk;
}

int SceneMember::EndCommand(CommandIO& stream, CommandEnabler& object) {
    char token[kPortNameSize] = {};
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    const char* className = object.ClassName();
    if (className == nullptr || std::strcmp(token, className) != 0) return kCommandFailed;
    stream.PopObject();
    return kCommandOk;
}

bool IsHierarchyNodeKind(const SceneMember* member) {
    if (member == nullptr) return false;
    int32_t kind = member->GetKind();
    return kind == kKindObject || kind == kKindLight || kind == kKindCamera || kind == kKindGroup;
}

bool IsRootNode(const SceneMember* member) { return member != nullptr && member->GetKind() == kKindRoot; }

void StripNameSuffix(char* text) {
    if (text == nullptr) return;
    char* dot = std::strrchr(text, '.');
    if (dot != nullptr && dot != text) *dot = '\0';
}
