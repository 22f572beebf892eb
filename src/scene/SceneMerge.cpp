// Members moving between scenes (undo snapshots, objects files, merges, copy and paste)
// and scenes read from scene-command text.

#include "scene/MemberNames.h"
#include "scene/SceneMerge.h"

#include "foundation/Diagnostics.h"
#include "scene/Group.h"
#include "scene/MemberRegistry.h"
#include "scene/SceneX.h"

#include "foundation/AFileIO.h"
#include "foundation/AttentionMessage.h"
#include "foundation/CommandEnabler.h"
#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

using scene::FindMemberCopier;
using scene::MemberCopier;

static bool HasPrefix(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

static const char* ClassOf(const SceneMember& member) {
    const char* className = member.ClassName();
    return className != nullptr ? className : "";
}

static bool SameClass(const SceneMember& a, const SceneMember& b) {
    return std::strcmp(ClassOf(a), ClassOf(b)) == 0;
}

// Members shared by name: copies reuse the target's member of that name.
static bool IsSharedByName(const SceneMember& member) {
    const char* name = member.GetName();
    return std::strcmp(ClassOf(member), "ProfileL") == 0 || std::strcmp(name, "defaultMtl") == 0 ||
           std::strcmp(name, "defaultObjXStyle") == 0;
}

// The copier of a class as the copy operations choose it: groups and gradients are never
// copied, any "I" class other than "ImageMap" is an image file, any "ObjectC" class a
// flag cluster (whose copier raises the failure for other cluster types), and for the
// named copies any "P" class other than the line, imported and mesh profiles is a text
// profile.
static const MemberCopier* CopierFor(const char* className, bool namedCopy) {
    if (std::strcmp(className, "Group") == 0 || std::strcmp(className, "Gradient") == 0) return nullptr;
    if (const MemberCopier* exact = FindMemberCopier(className); exact != nullptr) return exact;
    if (className[0] == 'I' && std::strcmp(className, "ImageMap") != 0) return FindMemberCopier("ImageFile");
    if (HasPrefix(className, "ObjectC")) return FindMemberCopier("ObjectC-FlagCluster");
    if (namedCopy && className[0] == 'P') return FindMemberCopier("ProfileT");
    return nullptr;
}

// Copies the source's values into the scene's own animation globals.
static SceneMember* CopyIntoGlobals(SceneX& scene, const SceneMember& source, const MemberCopier& copier) {
    SceneMember* globals = scene.GetAnimGlobals();
    if (globals == nullptr || globals == &source) return globals;
    copier.assign(*globals, source);
    return globals;
}

// A new copy; null when the source is not of the class its name claims.
static SceneMember* NewCopy(SceneX& scene, const MemberCopier& copier, const SceneMember& source, int32_t mode) {
    return copier.copyInto(scene, source, mode);
}

SceneMember* SceneX::CloneMember(const SceneMember& source, int32_t mode, const char* newName) {
    if (IsSharedByName(source)) mode = 1;
    const char* className = ClassOf(source);
    const MemberCopier* copier = CopierFor(className, false);
    if (copier == nullptr) return nullptr;
    if (std::strcmp(className, "AnimGlobals") == 0) return CopyIntoGlobals(*this, source, *copier);

    SceneMember* existing = FindMember(source.GetName());
    // A member of that name but of another class cannot take the source's values, nor
    // give its name up: the copy arrives beside it under a unique name.
    if (existing != nullptr && !SameClass(*existing, source)) {
        existing = nullptr;
        if (mode == 0 || mode == 1 || mode == 4) mode = 3;
    }
    SceneMember* result = nullptr;
    switch (mode) {
        case 0:
        case 4:
            if (existing == nullptr) {
                result = NewCopy(*this, *copier, source, mode);
            } else {
                if (existing != &source) (mode == 4 ? copier->restore : copier->assign)(*existing, source);
                result = existing;
            }
            break;
        case 1:
            result = existing != nullptr ? existing : NewCopy(*this, *copier, source, mode);
            break;
        case 2:
        case 3:
        case 5:
            result = NewCopy(*this, *copier, source, mode);
            break;
        default:
            return nullptr;
    }
    if (newName != nullptr && result != nullptr) RenameMember(result, newName);
    return result;
}

SceneMember* SceneX::FindOrCopyMember(const SceneMember& source, const char* name) {
    if (name == nullptr) return nullptr;
    if (SceneMember* existing = FindMember(name); existing != nullptr) return existing;
    const char* className = ClassOf(source);
    if (className[0] == 'G') {
        if (std::strcmp(className, "Gradient") == 0) return nullptr;
        return new Group(*this, name);
    }
    const MemberCopier* copier = CopierFor(className, true);
    if (copier == nullptr) return nullptr;
    if (std::strcmp(className, "AnimGlobals") == 0) return CopyIntoGlobals(*this, source, *copier);
    return copier->copyNamed(*this, name, source);
}

SceneMember* SceneX::CopyMemberUnique(const SceneMember& source) {
    char base[SceneMember::kNameSize];
    std::snprintf(base, sizeof base, "%s", source.GetName());
    int end = static_cast<int>(std::strlen(base));
    int b = end - 1;
    while (b >= 0 && std::isdigit(static_cast<unsigned char>(base[b]))) --b;
    // All digits, or only the first character is not a digit: the whole name is the base.
    if (b > 0) base[b + 1] = '\0';

    char candidate[SceneMember::kNameSize];
    std::snprintf(candidate, sizeof candidate, "%s", source.GetName());
    for (int counter = 0; GetNameTable().Contains(candidate, true, false) != 0; ++counter) {
        char digits[16];
        int digitCount = std::snprintf(digits, sizeof digits, "%d", counter);
        std::snprintf(candidate, sizeof candidate, "%.*s%s", SceneMember::kMaxNameLength - digitCount, base, digits);
    }
    return FindOrCopyMember(source, candidate);
}

void SceneX::RenameMember(SceneMember* member, const char* newName) {
    if (member == nullptr || newName == nullptr) return;
    char name[SceneMember::kNameSize];
    std::snprintf(name, sizeof name, "%s", newName);
    SanitiseMemberName(name);
    // A typed internal name would make the member one the save leaves out.
    DropInternalPrefix(name);
    const char* current = member->GetName();
    if (std::strcmp(name, current) == 0) return;
    if (FindMember(name) == nullptr) {
        member->SetName(name);
        return;
    }
    // "Cube.2" asked to become a held "Cube" is already a numbered form of it.
    if (const char* dot = std::strrchr(current, '.'); dot != nullptr && dot != current) {
        size_t stem = static_cast<size_t>(dot - current);
        if (std::strncmp(current, name, stem) == 0) return;
    }
    MakeUniqueName(name);
    member->SetName(name);
}

// The member to merge for `member`: the reference scene's member of the same name and
// class when there is one.
static SceneMember& MergeSourceOf(SceneMember& member, SceneX* reference) {
    if (reference == nullptr) return member;
    SceneMember* other = reference->FindMember(member.GetName());
    if (other == nullptr || other->GetKind() != member.GetKind() || !SameClass(*other, member)) return member;
    return *other;
}

int32_t SceneX::MergeMember(SceneX& source, SceneX* reference, const MergeResolver& resolver, SceneMember& member,
                            int32_t answer, bool copyFlag) {
    (void)source;
    (void)reference;
    if (IsSharedByName(member)) {
        CloneMember(member, 1);
        return answer;
    }
    int32_t copyMode = copyFlag ? 5 : 3;
    SceneMember* existing = FindMember(member.GetName());
    if (existing == nullptr) {
        CloneMember(member, copyMode);
        return answer;
    }
    int32_t choice = kMergeRename;
    // A clash between classes is always a rename: a carried "replace" would otherwise
    // overwrite a member of another class.
    if (SameClass(*existing, member)) {
        if ((answer & kMergeForAll) != 0)
            choice = answer;
        else if (resolver)
            choice = resolver(existing, &member);
    }
    switch (choice) {
        case kMergeReplace:
        case kMergeReplace | kMergeForAll:
            CloneMember(member, 4);
            break;
        case kMergeRename:
        case kMergeRename | kMergeForAll: {
            char name[SceneMember::kNameSize];
            std::snprintf(name, sizeof name, "%s", member.GetName());
            MakeUniqueNameAgainst(member.GetScene(), name);
            member.SetName(name);
            CloneMember(member, copyMode);
            break;
        }
        default:
            break;
    }
    return (choice & kMergeForAll) != 0 ? choice : answer;
}

// The name of the text block of a character object, or null for any other member.
static const char* TextBlockNameOf(const SceneMember* object) {
    SceneMember* block = nullptr;
    int32_t index = 0;
    if (!scene::FindTextCharacter(object, block, index) || block == nullptr) return nullptr;
    return block->GetName();
}

// Whether the scene holds an object of a character of the text block of that name.
static bool HoldsCharactersOf(const SceneX& scene, const char* blockName) {
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        const char* name = TextBlockNameOf(scene.MemberAt(kKindObject, i));
        if (name != nullptr && std::strcmp(name, blockName) == 0) return true;
    }
    return false;
}

// Before an incoming text block: the objects of this scene's characters of the block of
// that name give way to the incoming text's own, unless the resolver renames incoming
// members (asked with no members), which keeps both texts. Only when the incoming text
// brings character objects: otherwise deleting these would leave the text without any.
static void ClearTextCharactersFor(SceneX& target, const SceneX& source, const SceneMember& block,
                                   const MergeResolver& resolver) {
    if (!resolver || (resolver(nullptr, nullptr) & ~kMergeForAll) == kMergeRename) return;
    const char* blockName = block.GetName();
    if (!HoldsCharactersOf(source, blockName)) return;
    for (int32_t i = target.ObjectCount() - 1; i >= 0; --i) {
        if (i >= target.ObjectCount()) continue;
        SceneMember* object = target.MemberAt(kKindObject, i);
        const char* name = TextBlockNameOf(object);
        if (name != nullptr && std::strcmp(name, blockName) == 0) target.DeleteMember(object);
    }
}

int32_t SceneX::MergeScene(SceneX& source, const MergeResolver& resolver, SceneX* reference, bool copyFlag) {
    if (&source == this) return 0;
    int32_t answer = 0;
    // The globals always replace this scene's values.
    if (SceneMember* globals = source.GetAnimGlobals(); globals != nullptr && globals->IsChanged())
        MergeMember(source, reference, resolver, MergeSourceOf(*globals, reference), kMergeReplace | kMergeForAll,
                    copyFlag);

    static constexpr int32_t kMergeOrder[] = {kKindTextBlock, kKindCamera,      kKindLight,  kKindImageFile,
                                              kKindImageMap,  kKindMaterial,    kKindProfile, kKindObjectStyle,
                                              kKindObject,    kKindAnimTrack};
    for (int32_t kind : kMergeOrder) {
        SceneX* from = &source;
        if (kind == kKindAnimTrack) {
            if (source.AnimTrackCount() == 0) continue;
            // The incoming tracks replace every track of this scene.
            while (AnimTrackCount() > 0) {
                int32_t before = AnimTrackCount();
                DeleteMember(GetAnimTrack<SceneMember>(before - 1));
                if (AnimTrackCount() == before) RemoveMember(GetAnimTrack<SceneMember>(before - 1), kKindAnimTrack);
            }
            if (reference != nullptr) from = reference;
        }
        for (int32_t i = 0; i < from->MemberCount(kind); ++i) {
            SceneMember* member = from->MemberAt(kind, i);
            SceneMember& incoming = from == reference ? *member : MergeSourceOf(*member, reference);
            if (kind == kKindTextBlock) {
                ClearSelection(false);
                ClearTextCharactersFor(*this, source, incoming, resolver);
            }
            answer = MergeMember(source, reference, resolver, incoming, answer, copyFlag);
        }
    }
    return answer;
}

// The name a character object takes before a merge: its block's member name followed by
// the object's own name from its first blank on ("?" when it has none).
static void CharacterMergeName(const SceneMember& object, const char* blockName, char (&name)[SceneMember::kNameSize]) {
    const char* blank = std::strchr(object.GetName(), ' ');
    std::snprintf(name, sizeof name, "%s%s", blockName, blank != nullptr ? blank : "?");
}

void PrepareMergeNames(SceneX& source, SceneX& target) {
    char name[SceneMember::kNameSize];
    // Text objects are named by their blocks' official names: an official name the target
    // holds is made unique, so the merged text finds its own object.
    for (int32_t i = 0; i < source.TextBlockCount(); ++i) {
        SceneMember* block = source.MemberAt(kKindTextBlock, i);
        scene::TextObjectNameOf(*block).CopyTo(name, sizeof name);
        if (name[0] == '\0' || !target.IsNameInUse(name, true)) continue;
        source.MakeUniqueNameAgainst(&target, name);
        scene::SetTextObjectName(*block, name);
    }
    for (int32_t kind : {kKindAnimTrack, kKindObject, kKindObjectStyle, kKindMaterial}) {
        for (int32_t i = 0; i < source.MemberCount(kind); ++i) {
            SceneMember* member = source.MemberAt(kind, i);
            if (const char* blockName = TextBlockNameOf(member); blockName != nullptr) {
                CharacterMergeName(*member, blockName, name);
                // Two members of one scene never share a name.
                if (SceneMember* holder = source.FindMember(name); holder != nullptr && holder != member)
                    source.MakeUniqueName(name);
                member->SetName(name);
                continue;
            }
            if (IsSharedByName(*member) || !target.IsNameInUse(member->GetName(), true)) continue;
            std::snprintf(name, sizeof name, "%s", member->GetName());
            source.MakeUniqueNameAgainst(&target, name);
            member->SetName(name);
        }
    }
}

// The foundation's reader gives up on text in which it finds no keyword at all; every
// other failure is one bad line.
static bool IsUnreadableText(int result) {
    return result == kCommandFailed && HasPrefix(CommandEnabler::ReadingMessage(), "Scene error: unknown command");
}

namespace {
// The names one read gives its members hold for the references of that read only.
class ReadNamesScope {
public:
    explicit ReadNamesScope(NameTable& table) : table(table) { table.BeginReadNames(); }
    ~ReadNamesScope() { table.ForgetReadNames(&SanitiseMemberName); }
    ReadNamesScope(const ReadNamesScope&) = delete;
    ReadNamesScope& operator=(const ReadNamesScope&) = delete;

private:
    NameTable& table;
};
}  // namespace

namespace {
enum class ReadOutcome { Read, Unreadable, Refused };
}  // namespace

// Runs the reader until `receiver` leaves its stack or the input ends. A failing line is
// reported (when `report` is set) and skipped, unless its value refuses the whole text
// (CommandEnabler::RefuseRead): the reading then stops and its message stays for the
// caller, who refuses the scene naming that line.
static ReadOutcome ReadInto(CommandIO& reader, SceneX& receiver, bool report) {
    ReadNamesScope names(receiver.GetNameTable());
    int depth = reader.StackDepth();
    reader.PushObject(&receiver);
    ReadOutcome outcome = ReadOutcome::Read;
    while (reader.StackDepth() > depth && reader.HasInput()) {
        int result = reader.ProcessNextCommand();
        if (IsUnreadableText(result)) {
            outcome = ReadOutcome::Unreadable;
            break;
        }
        if (result == kCommandFailed && CommandEnabler::ReadRefused()) {
            outcome = ReadOutcome::Refused;
            break;
        }
        if (report && CommandEnabler::ReadingMessage()[0] != '\0') ShowAttentionMessage(CommandEnabler::ReadingMessage());
        if (result == kCommandEndOfInput) break;
    }
    // A truncated text leaves blocks open: their members keep what was read, completed as
    // their end lines would have completed them (a save writes those lines, and what the
    // next read of that save makes must be what this read made).
    while (reader.StackDepth() > depth) {
        CommandEnabler* open = reader.TopObject();
        if (open == &receiver)
            receiver.BindAllPorts();  // what the scene's own end line does
        else if (open != nullptr)
            open->FinishCutShortRead();
        reader.PopObject();
    }
    return outcome;
}

SceneX* LoadScene(CommandIO& reader, SceneX* target, const char* fileName) {
    std::unique_ptr<SceneX> made;
    if (target == nullptr) {
        made = std::make_unique<SceneX>();
        target = made.get();
    }
    const ReadOutcome outcome = ReadInto(reader, *target, true);
    if (outcome == ReadOutcome::Refused) return nullptr;
    if (outcome == ReadOutcome::Unreadable) {
        char message[CommandEnabler::kReadingMessageSize + 64];
        std::snprintf(message, sizeof message, "\rError loading scene data in file:\r  %s",
                      fileName != nullptr ? fileName : "");
        ShowAttentionMessage(message);
        return nullptr;
    }
    target->HangNodesWrittenBeforeTheirParents();
    SetDefaultsAlwaysSaved(*target);
    made.release();
    return target;
}

SceneX* LoadSceneFile(const char* path) {
    if (path == nullptr) return nullptr;
    auto scene = std::make_unique<SceneX>();
    AFileIO reader(nullptr, 0);
    if (reader.OpenInput(path) != 0) return nullptr;
    if (ReadInto(reader, *scene, false) != ReadOutcome::Read) return nullptr;
    SetDefaultsAlwaysSaved(*scene);
    return scene.release();
}

int LoadCommandFile(const char* path, CommandEnabler& target) {
    if (path == nullptr) return -1;
    AFileIO reader(nullptr, 0);
    if (reader.OpenInput(path) != 0) return -1;
    int depth = reader.StackDepth();
    reader.PushObject(&target);
    int outcome = 0;
    while (reader.StackDepth() > depth && reader.HasInput()) {
        int result = reader.ProcessNextCommand();
        if (result == kCommandEndOfInput) break;
        if (result != kCommandOk) {
            outcome = -1;
            break;
        }
    }
    while (reader.StackDepth() > depth) reader.PopObject();
    return outcome;
}

int WriteBodyToFile(const char* path, CommandEnabler& object) {
    if (path == nullptr) return -1;
    AFileIO writer(nullptr, 0);
    if (writer.OpenOutput(path) != 0) return -1;
    int result = object.WriteBody(writer);
    if (writer.CloseOutput() != 0) result = -1;
    return result;
}

void SetDefaultsAlwaysSaved(SceneX& scene) {
    if (SceneMember* material = scene.FindMemberOfKind(kKindMaterial, "defaultMtl"); material != nullptr)
        material->SetAlwaysSaved(true);
    if (SceneMember* style = scene.FindMemberOfKind(kKindObjectStyle, "defaultObjXStyle"); style != nullptr)
        style->SetAlwaysSaved(true);
}

int ReportMissingMap(const char* imageMapName) {
    ReportDiagnostic("\rDRAVONEL: Skipping Missing Map '%s'\n", imageMapName != nullptr ? imageMapName : "");
    return 0;
}

void DestroyIfAny(CommandEnabler* object) { delete object; }

int WriteBodyOf(CommandEnabler& object, CommandIO& writer) { return object.WriteBody(writer); }
