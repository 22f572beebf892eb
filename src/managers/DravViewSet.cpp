/*
 * Holds one list of member names and display words in two forms, one bound to the working scene's
 * name table and one of plain strings, and reads and writes both as the same command lines. Each
 * form has its own command table, shared by its instances, whose callbacks cast the object being
 * read back to that form and fill it. The scene-bound form keeps references, words and missing
 * marks in parallel, so items have to go in through AddItem. FromSet and FromFlat convert between
 * the two, one taking names as they would be written, the other interning them.
 */
#include "managers/DravViewSet.h"

#include "app/DravSceneManager.h"
#include "app/SceneTextValues.h"
#include "app/TolbraneApp.h"
#include "scene/SceneX.h"
#include "foundation/CommandEnabler.h"
#include "foundation/CommandIO.h"
#include "foundation/SceneTextValues.h"

#include <string>

// The name table that items are interned in: the current application's working scene's.
static NameTable* WorkingNameTable() {
    // Null when any link of the chain is absent, which AddItemByName takes as a reason to add
    // nothing.
    TolbraneApp* app = GetApp();
    DravSceneManager* manager = app != nullptr ? app->GetSceneManager() : nullptr;
    SceneX* scene = manager != nullptr ? manager->GetScene() : nullptr;
    return scene != nullptr ? &scene->GetNameTable() : nullptr;
}

// "SetItem "name" word", the name escaped as the reader takes it back whole (a backslash
// that stands before no quote stays single: the reader keeps it as it is).
static int PrintItem(CommandIO& stream, const char* memberName, int32_t state) {
    const std::string escaped = EscapeQuotedText(memberName != nullptr ? memberName : "");
    return stream.PrintLine("SetItem \"%s\" %d\n", escaped.c_str(), int(state));
}

// One item as the readers give it: the member's name and the word.
static int ReadItem(CommandIO& stream, std::string& outName, int32_t& outState) {
    char memberName[257];
    if (scenetext::ReadToken(stream, memberName) != kCommandOk) return kCommandFailed;
    int state = 0;
    if (stream.ReadSwitch(&state) != kCommandOk) return kCommandFailed;
    // The outputs are set only once both values were read, so a line that fails leaves them as
    // they were.
    outName = memberName;
    outState = state;
    return kCommandOk;
}

static int ReadName(CommandIO& stream, ByteString& out) {
    char text[257];
    if (scenetext::ReadToken(stream, text) != kCommandOk) return kCommandFailed;
    out = ByteString(text);
    return kCommandOk;
}

// ---- DravViewSet -----------------------------------------------------------------------

static NameTable& ViewSetCommands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

DravViewSet::DravViewSet() {
    // The table is shared, so only the first set constructed fills it. The callbacks therefore
    // capture nothing and work on the object handed to them.
    if (ViewSetCommands().Count() != 0) return;
    RegisterCommand("Name", [](CommandIO& s, CommandEnabler& o) { return ReadName(s, static_cast<DravViewSet&>(o).name); });
    RegisterCommand("SetItem", [](CommandIO& s, CommandEnabler& o) {
        std::string memberName;
        int32_t state = 0;
        if (ReadItem(s, memberName, state) != kCommandOk) return kCommandFailed;
        // A well-formed line counts as read even without a working scene; the item is then left
        // out and the reading goes on.
        static_cast<DravViewSet&>(o).AddItemByName(memberName.c_str(), state);
        return kCommandOk;
    });
    RegisterCommand("end", ReadBlockEnd);
}

NameTable* DravViewSet::CommandTable() const { return &ViewSetCommands(); }

int DravViewSet::WriteBody(CommandIO& stream) {
    int failed = scenetext::PrintQuoted(stream, "Name", std::string(name.View()).c_str());
    // Failures are gathered rather than returned at once, so the remaining items are still written
    // after one fails.
    for (int32_t i = 0; i < members.Count(); ++i) failed |= PrintItem(stream, GetItemNameToWrite(i), GetItemState(i));
    return failed != 0 ? -1 : 0;
}

void DravViewSet::Clear() {
    name = ByteString("");
    members.Clear();
    states.Clear();
    missingAtRead.clear();
}

void DravViewSet::Assign(const DravViewSet& other) {
    // Without this check, assigning a set to itself would empty its members before they are
    // copied.
    if (this == &other) return;
    name = other.name;
    members.Clear();
    for (const NameRef& ref : other.members) members.Append(ref);
    states.Assign(other.states);
    missingAtRead = other.missingAtRead;
}

const NameRef* DravViewSet::GetItemRef(int32_t index) const {
    return index >= 0 && index < members.Count() ? &members[index] : nullptr;
}

int32_t DravViewSet::GetItemState(int32_t index) const {
    return index >= 0 && index < states.Count() ? states[index] : 0;
}

const char* DravViewSet::GetItemNameToWrite(int32_t index) const {
    if (index < 0 || index >= members.Count()) return "";
    // An item read as "Box" while no such member existed has no value but is marked, so "Box" is
    // written again; an unmarked item whose member was deleted gives "".
    const bool kept = size_t(index) < missingAtRead.size() && missingAtRead[size_t(index)];
    return members[index].Value() != nullptr || kept ? members[index].Name() : "";
}

void DravViewSet::AddItem(const NameRef& reference, int32_t state) {
    members.Append(reference);
    states.Append(state);
    // Keeps one mark per item; an item added by reference starts out as not missing.
    missingAtRead.resize(size_t(members.Count()), false);
}

void DravViewSet::AddItemByName(const char* memberName, int32_t state) {
    NameTable* table = WorkingNameTable();
    if (table == nullptr) return;
    NameRef ref;
    ref.Adopt(table, table->Intern(memberName != nullptr ? memberName : "", nullptr));
    // Interned without a value, the name resolves only if the table already has a member for it.
    // The mark goes in after AddItem, which has just appended a false one.
    const bool missing = ref.Value() == nullptr;
    AddItem(ref, state);
    missingAtRead.back() = missing;
}

void DravViewSet::FromFlat(const DravViewSetFlat& flat) {
    name = flat.name;
    members.Clear();
    states.Clear();
    // Names without a word of their own get 0: three names with two words leave the third item at
    // 0.
    for (size_t i = 0; i < flat.memberNames.size(); ++i)
        AddItemByName(flat.memberNames[i].c_str(), int32_t(i) < flat.states.Count() ? flat.states[int32_t(i)] : 0);
}

// ---- DravViewSetFlat -------------------------------------------------------------------

static NameTable& FlatCommands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

DravViewSetFlat::DravViewSetFlat() {
    // Filled once like the other form's table, but kept apart because these callbacks cast to the
    // flat type.
    if (FlatCommands().Count() != 0) return;
    RegisterCommand("Name",
                    [](CommandIO& s, CommandEnabler& o) { return ReadName(s, static_cast<DravViewSetFlat&>(o).name); });
    RegisterCommand("SetItem", [](CommandIO& s, CommandEnabler& o) {
        std::string memberName;
        int32_t state = 0;
        if (ReadItem(s, memberName, state) != kCommandOk) return kCommandFailed;
        static_cast<DravViewSetFlat&>(o).AddItem(memberName.c_str(), state);
        return kCommandOk;
    });
    RegisterCommand("end", ReadBlockEnd);
}

NameTable* DravViewSetFlat::CommandTable() const { return &FlatCommands(); }

int DravViewSetFlat::WriteBody(CommandIO& stream) {
    int failed = scenetext::PrintQuoted(stream, "Name", std::string(name.View()).c_str());
    for (size_t i = 0; i < memberNames.size(); ++i)
        failed |= PrintItem(stream, memberNames[i].c_str(), int32_t(i) < states.Count() ? states[int32_t(i)] : 0);
    return failed != 0 ? -1 : 0;
}

void DravViewSetFlat::Clear() {
    name = ByteString("");
    memberNames.clear();
    states.Clear();
}

void DravViewSetFlat::Assign(const DravViewSetFlat& other) {
    if (this == &other) return;
    name = other.name;
    memberNames = other.memberNames;
    states.Assign(other.states);
}

void DravViewSetFlat::FromSet(const DravViewSet& set) {
    name = set.Name();
    memberNames.clear();
    states.Clear();
    // Taking the names as they would be written makes both forms print the same items.
    for (int32_t i = 0; i < set.ItemCount(); ++i) AddItem(set.GetItemNameToWrite(i), set.GetItemState(i));
}

void DravViewSetFlat::AddItem(const char* memberName, int32_t state) {
    // Names and words grow together here, but both lists are public, so the readers of this set
    // still check the word count.
    memberNames.emplace_back(memberName != nullptr ? memberName : "");
    states.Append(state);
}
