/*
 * Keeps one linked entry per name in chained buckets and counts the references on it, with a
 * second index by lowered name for case-blind lookups. A rename makes or finds the entry of the
 * new name, unlinks the old one and leaves a forward link, which a NameRef follows when it next
 * resolves. During a read of scene text, InternHeldReference supplies placeholder entries, and
 * NoteReadName or ForgetReadNames later renames them through the same forwarding. Buckets and
 * lowered index must change together, which Intern and Unlink see to.
 */
#include "foundation/NameTable.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

/// The length of the part of a name that is stored: at most 255 characters.
static size_t StoredLength(const char* name) {
    size_t n = 0;
    if (name != nullptr)
        while (n < size_t(NameEntry::kMaxNameLength) && name[n] != 0) ++n;
    return n;
}

/// Copies at most 255 characters of name into out (room for them and the zero), cut at
/// the limit so that a long name never runs past an entry's name.
static void CopyName(char* out, const char* name) {
    const size_t n = StoredLength(name);
    // The name may be null when the length is 0, so memcpy is not called then.
    if (n > 0) std::memcpy(out, name, n);
    out[n] = 0;
}

static void LowerName(char* out, const char* name) {
    CopyName(out, name);
    // tolower is defined only for unsigned char values and EOF, so a negative char from 0x80-0xFF
    // must be converted first.
    for (char* p = out; *p != 0; ++p) *p = char(std::tolower(static_cast<unsigned char>(*p)));
}

static std::string LoweredKey(const char* name) {
    char lowered[NameEntry::kMaxNameLength + 1];
    LowerName(lowered, name);
    return lowered;
}

/// Hash over the name's bytes as unsigned values: h ^= c << (i mod 32). Only the first
/// 255 characters count, the part of a name that is stored.
static uint32_t HashName(const char* name) {
    // For "ab" this gives 0x61 ^ (0x62 << 1) = 0x61 ^ 0xC4 = 0xA5. From the 33rd character on, the
    // shift starts again at 0.
    uint32_t h = 0;
    if (name == nullptr) return h;
    for (uint32_t i = 0; i < uint32_t(NameEntry::kMaxNameLength) && name[i] != 0; ++i)
        h ^= uint32_t(static_cast<unsigned char>(name[i])) << (i % 32);
    return h;
}

/// Name equality over the stored part of the name (the first 255 characters).
static bool SameName(const char* stored, const char* name) {
    // The limit matches the one in HashName: a longer name finds the entry of its first 255
    // characters instead of getting a second one.
    return std::strncmp(stored, name != nullptr ? name : "", size_t(NameEntry::kMaxNameLength)) == 0;
}

// One allocation holds the entry, its characters and the closing zero: "Box" takes
// sizeof(NameEntry) + 4 bytes. The count starts at 1, which is the caller's reference.
static NameEntry* NewEntry(const char* name, void* value) {
    const size_t length = StoredLength(name);
    void* block = ::operator new(sizeof(NameEntry) + length + 1, std::nothrow);
    if (block == nullptr) RaiseFailure();
    NameEntry* entry = new (block) NameEntry;
    entry->name = reinterpret_cast<char*>(entry + 1);
    CopyName(entry->name, name);
    entry->self = entry->name;
    entry->value = value;
    entry->refCount = 1;
    return entry;
}

NameTable::NameTable(int32_t bucketCount) {
    if (bucketCount < 1) bucketCount = 1;
    // Reserves up to the next multiple of ten above the count: 4093 gives 4100.
    buckets.Reserve((bucketCount / 10) * 10 + 10);
    buckets.Resize(bucketCount);
    for (NameEntry*& head : buckets) head = nullptr;
}

// A NameRef keeps a plain pointer to its table and calls it on release, so the table must outlive
// its bound references.
NameTable::~NameTable() {
    for (NameEntry* head : buckets) {
        while (head != nullptr) {
            NameEntry* next = head->next;
            delete head;
            head = next;
        }
    }
}

int32_t NameTable::BucketOf(const char* name) const {
    // The remainder is taken unsigned, so a hash with its top bit set still gives an index from 0
    // to the bucket count less one.
    return int32_t(HashName(name) % uint32_t(buckets.Count()));
}

NameEntry* NameTable::Intern(const char* name, void* value) {
    const int32_t bucket = BucketOf(name);
    for (NameEntry* e = buckets[bucket]; e != nullptr; e = e->next) {
        if (!SameName(e->name, name)) continue;
        if (value != nullptr) e->value = value;
        ++e->refCount;
        return e;
    }
    NameEntry* entry = NewEntry(name, value);
    entry->next = buckets[bucket];
    buckets[bucket] = entry;
    // Entries that differ only in case share a key: "Box" and "BOX" both lie under "box".
    byLoweredName[LoweredKey(entry->name)].push_back(entry);
    return entry;
}

// Takes the entry out of its bucket and the lowered index, and lets the counter hint fall back.
// False, with nothing changed, when the entry is not in its chain. The reference count plays no
// part, and deleting is left to the caller.
bool NameTable::Unlink(NameEntry* entry) {
    // Walking the links rather than the entries lets the bucket head and a later `next` be
    // rewritten in the same way.
    NameEntry** link = &buckets[BucketOf(entry->name)];
    while (*link != nullptr && *link != entry) link = &(*link)->next;
    if (*link == nullptr) return false;
    *link = entry->next;
    entry->next = nullptr;
    const std::string key = LoweredKey(entry->name);
    if (auto found = byLoweredName.find(key); found != byLoweredName.end()) {
        std::vector<NameEntry*>& same = found->second;
        same.erase(std::remove(same.begin(), same.end(), entry), same.end());
        if (same.empty()) byLoweredName.erase(found);
    }
    ForgetCounter(key.c_str());
    return true;
}

void NameTable::DestroyUnlinked(NameEntry* entry) {
    // An entry unlinked by a rename holds a reference on its successor through the
    // forward link; that reference goes when the entry goes.
    while (entry != nullptr) {
        // The entry's own count is already zero here. With A forwarded to B and B to C, each held
        // only by the link before it, A is deleted, B falls to 0 and is deleted in the next round,
        // and C, still linked, is unlinked and deleted.
        NameEntry* forward = entry->forward;
        delete entry;
        if (forward == nullptr) return;
        if (--forward->refCount > 0) return;
        if (forward->forward == nullptr) {
            if (Unlink(forward)) delete forward;
            return;
        }
        entry = forward;
    }
}

bool NameTable::Release(NameEntry* entry) {
    if (entry == nullptr || entry->refCount <= 0) return false;
    if (--entry->refCount > 0) return true;
    // A forwarded entry left its bucket at the rename, so it goes without Unlink, together with
    // the reference its link holds.
    if (entry->forward != nullptr) {
        DestroyUnlinked(entry);
        return false;
    }
    if (!Unlink(entry)) return true;
    delete entry;
    return false;
}

int32_t NameTable::Rename(NameEntry* entry, const char* newName) {
    if (entry == nullptr) return 0;
    // A stale entry (renamed before) renames the entry that took its place.
    while (entry->forward != nullptr) entry = entry->forward;
    // If the new name already has an entry, the two merge: old references follow the link to it,
    // and its value is replaced when the old entry has one. The renamed entry's own count stays as
    // it is, so callers still release what they held.
    NameEntry* successor = Intern(newName, entry->value);
    if (successor == entry) {
        // Renamed to its own name: nothing moves; drop the reference just taken.
        --entry->refCount;
        return 0;
    }
    Unlink(entry);
    entry->forward = successor;
    return 0;
}

int32_t NameTable::Contains(const char* name, bool caseSensitive, bool onlyWithValue) const {
    const int32_t home = BucketOf(name);
    if (caseSensitive) {
        for (const NameEntry* e = buckets[home]; e != nullptr; e = e->next) {
            if (SameName(e->name, name) && (!onlyWithValue || e->value != nullptr)) return 1;
        }
        return 0;
    }
    // A case variant hashes to its own bucket; the index by lowered name finds them all.
    const auto found = byLoweredName.find(LoweredKey(name));
    if (found == byLoweredName.end()) return 0;
    for (const NameEntry* e : found->second)
        if (!onlyWithValue || e->value != nullptr) return 1;
    return 0;
}

int32_t NameTable::CounterHint(const std::string& stemKey) const {
    const auto found = counterHints.find(stemKey);
    return found != counterHints.end() ? found->second : 1;
}

void NameTable::RememberCounter(const std::string& stemKey, int32_t counter) const {
    // CounterHint answers 1 when nothing is stored, so a counter of 1 needs no record.
    if (counter > 1) counterHints[stemKey] = counter;
}

void NameTable::ForgetCounter(const char* name) const {
    if (counterHints.empty() || name == nullptr) return;
    // "<stem>.<digits>" or all digits (the numbered names of an empty stem).
    const std::string key = LoweredKey(name);
    size_t digits = key.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(key[digits - 1]))) --digits;
    // At most nine digits pass, so the largest number is 999999999 and std::stoi stays in range. A
    // name without digits at its end has no counter.
    if (digits == key.size() || key.size() - digits > 9) return;
    if (digits > 0 && key[digits - 1] != '.') return;
    const auto found = counterHints.find(key.substr(0, digits));
    if (found == counterHints.end()) return;
    const int32_t counter = std::stoi(key.substr(digits));
    // "Box.12" gives the stem key "box." and counter 12: a hint of 20 falls to 12, a hint of 7
    // stays. A counter of 0 is stored as 1.
    if (counter < found->second) found->second = std::max(counter, 1);
}

// The cursor is a bucket and a position in its chain, kept in the table itself, so only one walk
// can run at a time. An empty table leaves the cursor as it was.
NameEntry* NameTable::First() {
    for (int32_t b = 0; b < buckets.Count(); ++b) {
        if (buckets[b] == nullptr) continue;
        iterBucket = b;
        iterPosition = 0;
        return buckets[b];
    }
    return nullptr;
}

NameEntry* NameTable::Next() {
    if (iterBucket < 0 || iterBucket >= buckets.Count()) {
        iterBucket = -1;
        iterPosition = -1;
        return nullptr;
    }
    NameEntry* e = buckets[iterBucket];
    // The position is counted again from the head of the chain. Interning or unlinking in this
    // bucket shifts the positions, so a walk relies on the chain staying the same.
    for (int32_t i = 0; e != nullptr && i < iterPosition; ++i) e = e->next;
    if (e != nullptr && e->next != nullptr) {
        ++iterPosition;
        return e->next;
    }
    for (int32_t b = iterBucket + 1; b < buckets.Count(); ++b) {
        if (buckets[b] == nullptr) continue;
        iterBucket = b;
        iterPosition = 0;
        return buckets[b];
    }
    iterBucket = -1;
    iterPosition = -1;
    return nullptr;
}

// Visits every chain, so the cost grows with the table. Entries unlinked by a rename are not
// counted.
int32_t NameTable::Count() const {
    int32_t n = 0;
    for (const NameEntry* head : buckets) {
        for (const NameEntry* e = head; e != nullptr; e = e->next) ++n;
    }
    return n;
}

NameRef::NameRef(const NameRef& other) {
    NameEntry* current = other.Resolve();
    if (other.table == nullptr || current == nullptr) return;
    table = other.table;
    // The resolved entry is still linked under its name, so Intern finds that same entry and adds
    // one count for this copy.
    entry = table->Intern(current->name, current->value);
}

NameRef& NameRef::operator=(NameRef&& other) noexcept {
    // Without this test, Release would drop the very reference that is being assigned.
    if (this == &other) return *this;
    Release();
    table = other.table;
    entry = other.entry;
    other.table = nullptr;
    other.entry = nullptr;
    return *this;
}

void NameRef::Adopt(NameTable* newTable, NameEntry* newEntry) {
    NameTable* oldTable = table;
    NameEntry* oldEntry = entry;
    table = newTable;
    entry = newEntry;
    // Released last: if the new entry is the one already held, the caller's extra count keeps it
    // alive, falling from 2 to 1.
    if (oldTable != nullptr && oldEntry != nullptr) oldTable->Release(oldEntry);
}

// Each step trades a count on the old entry for one on its successor. Suppose two references hold
// an entry when it is renamed to a new name: the successor starts at 1, for the link. The first to
// resolve brings the old entry to 1 and the successor to 2; the second deletes the old entry and
// inherits the link's count, leaving 2 for two references.
NameEntry* NameRef::Resolve() const {
    while (entry != nullptr && entry->forward != nullptr) {
        NameEntry* forward = entry->forward;
        if (--entry->refCount > 0) {
            ++forward->refCount;
        } else {
            // The old entry goes; the reference its forward link held passes to us.
            delete entry;
        }
        entry = forward;
    }
    return entry;
}

const char* NameRef::Name() const {
    const NameEntry* current = Resolve();
    return current != nullptr ? current->name : "";
}

void NameRef::Assign(const NameRef& other) {
    NameEntry* current = other.Resolve();
    NameTable* otherTable = other.table;
    // The new reference is taken before the old one is dropped, so assigning a reference
    // to its own entry never lets the count touch zero.
    if (otherTable != nullptr && current != nullptr) ++current->refCount;
    NameTable* oldTable = table;
    NameEntry* oldEntry = entry;
    table = otherTable;
    entry = otherTable != nullptr ? current : nullptr;
    if (oldTable != nullptr && oldEntry != nullptr) oldTable->Release(oldEntry);
}

void NameRef::Release() {
    if (table != nullptr && entry != nullptr) table->Release(entry);
    table = nullptr;
    entry = nullptr;
}

bool NameRef::Equals(const NameRef& other) const {
    Resolve();
    other.Resolve();
    // A table has one linked entry per name, so after resolving, comparing pointers compares
    // names. Two default references are equal.
    return table == other.table && entry == other.entry;
}

void NameTable::BeginReadNames() {
    readNames.clear();
    givenNames.clear();
    // heldCounter is not set back here, so a later read does not reuse the placeholder names of an
    // earlier one.
    heldNames.clear();
    readingNames = true;
}

// Moves the held reference of that name, if any reference still holds it, onto newName.
static void MoveHeldEntry(NameTable& table, const std::string& held, const char* newName) {
    // Intern would create the placeholder afresh if its last reference had already gone.
    if (table.Contains(held.c_str(), true, false) == 0) return;
    // This extra reference keeps the placeholder alive through the rename. Its value is null, so a
    // member already bound to newName keeps its value.
    NameEntry* entry = table.Intern(held.c_str(), nullptr);
    table.Rename(entry, newName);
    table.Release(entry);
}

void NameTable::NoteReadName(const char* written, const char* given, int32_t kind) {
    if (written == nullptr || given == nullptr) return;
    char key[NameEntry::kMaxNameLength + 1];
    CopyName(key, written);
    char name[NameEntry::kMaxNameLength + 1];
    CopyName(name, given);
    // Noted before the first-of-kind test: a second member written "Box" and given "Box.2" is not
    // what "Box" refers to, but "Box.2" still counts as given by this read.
    givenNames.insert(name);
    std::vector<ReadName>& named = readNames[key];
    const bool firstOfKind =
        std::none_of(named.begin(), named.end(), [kind](const ReadName& read) { return read.kind == kind; });
    if (!firstOfKind) return;
    named.push_back({kind, name});
    const auto held = heldNames.find(key);
    if (held == heldNames.end()) return;
    std::vector<HeldName>& waiting = held->second;
    for (auto it = waiting.begin(); it != waiting.end();) {
        // KindBit(-1) is 0, so a member noted without a kind satisfies only references that accept
        // any kind.
        if (it->kinds == kAnyMemberKind || (it->kinds & KindBit(kind)) != 0) {
            MoveHeldEntry(*this, it->held, name);
            // The placeholder is no longer needed: later references to the written name get the
            // given name from ReadNameOf.
            it = waiting.erase(it);
        } else {
            ++it;
        }
    }
    if (waiting.empty()) heldNames.erase(held);
}

bool NameTable::IsReadGivenName(const char* name) const {
    if (name == nullptr || givenNames.empty()) return false;
    char key[NameEntry::kMaxNameLength + 1];
    CopyName(key, name);
    return givenNames.count(key) != 0;
}

void NameTable::MoveReadName(const char* given, const char* newName) {
    if (given == nullptr || newName == nullptr) return;
    char from[NameEntry::kMaxNameLength + 1];
    CopyName(from, given);
    char to[NameEntry::kMaxNameLength + 1];
    CopyName(to, newName);
    // A name this read did not give has no entries to move.
    if (givenNames.erase(from) == 0) return;
    givenNames.insert(to);
    for (auto& [written, named] : readNames)
        for (ReadName& read : named)
            if (read.given == from) read.given = to;
}

NameEntry* NameTable::InternHeldReference(const char* written, MemberKinds kinds) {
    char key[NameEntry::kMaxNameLength + 1];
    CopyName(key, written);
    std::vector<HeldName>& waiting = heldNames[key];
    auto held = std::find_if(waiting.begin(), waiting.end(), [kinds](const HeldName& h) { return h.kinds == kinds; });
    // References with the same written name and the same kinds share one placeholder. Other kinds
    // get their own, because the same written name may turn out to mean a different member for
    // them.
    if (held == waiting.end()) {
        // The leading control character keeps it apart from every member's name.
        waiting.push_back({kinds, "\x01" "held reference " + std::to_string(++heldCounter)});
        held = waiting.end() - 1;
    }
    return Intern(held->held.c_str(), nullptr);
}

void NameTable::ForgetReadNames(void (*ruled)(char* name)) {
    // This must run before heldNames is cleared, since the placeholder names are found only there.
    // A null `ruled` leaves the written name as it is.
    for (const auto& [written, waiting] : heldNames) {
        char name[NameEntry::kMaxNameLength + 1];
        CopyName(name, written.c_str());
        if (ruled != nullptr) ruled(name);
        for (const HeldName& held : waiting) MoveHeldEntry(*this, held.held, name);
    }
    readNames.clear();
    givenNames.clear();
    heldNames.clear();
    readingNames = false;
}

// The answer points into readNames, so copy it before another name is noted or moved or the read
// ends.
const char* NameTable::ReadNameOf(const char* written, MemberKinds kinds) const {
    if (written == nullptr || readNames.empty()) return nullptr;
    char key[NameEntry::kMaxNameLength + 1];
    CopyName(key, written);
    const auto found = readNames.find(key);
    if (found == readNames.end()) return nullptr;
    for (const ReadName& read : found->second)
        if (kinds == kAnyMemberKind || (kinds & KindBit(read.kind)) != 0) return read.given.c_str();
    return nullptr;
}
