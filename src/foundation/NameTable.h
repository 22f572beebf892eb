#pragma once

#include "foundation/GrowArray.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

/// One interned name: the name (at most 255 characters), the value bound to it (a command
/// handler, a scene member, or null) and its reference count. An entry whose `forward` is
/// set was unlinked by a rename and lives on only through the references still on it.
///
/// Only the table makes entries: the name's characters sit in the same block, right after
/// the entry, sized to the name (a scene of thousands of letters names each of them and
/// its style; a fixed 256-byte buffer per name cost more than the rest of the entry).
struct NameEntry {
    static constexpr int32_t kMaxNameLength = 255;

    char* name = nullptr;          ///< the name, in the entry's own block
    const char* self = nullptr;    ///< the entry's own name
    void* value = nullptr;         ///< command handler, scene member, or null
    int32_t refCount = 0;          ///< NameRefs, registrations and forward links holding it
    NameEntry* next = nullptr;     ///< following entry of the same bucket
    NameEntry* forward = nullptr;  ///< the entry that took this one's place at a rename

    /// The block holds the name after the entry; it is given back whole.
    static void operator delete(void* block) { ::operator delete(block); }
};

/// The kinds of scene member a reference read from scene text may mean, a bit per kind
/// (`KindBit` of the member's kind number); any kind means the member first written with
/// the reference's name, whatever it is.
using MemberKinds = uint32_t;
inline constexpr MemberKinds kAnyMemberKind = ~MemberKinds(0);
constexpr MemberKinds KindBit(int32_t kind) { return kind >= 0 && kind < 32 ? MemberKinds(1) << kind : 0; }

/// The system's dictionary of interned names: a chained hash table of counted entries.
/// Names are compared byte for byte; Contains() can also compare without regard to case.
/// Names longer than 255 characters are cut to their first 255 characters everywhere
/// (Intern, Rename, Contains), so a long name and its cut form are the same name.
/// One thread only.
class NameTable {
public:
    static constexpr int32_t kDefaultBuckets = 4093;

    /// An empty table with the given number of buckets (at least 1).
    explicit NameTable(int32_t buckets = kDefaultBuckets);
    /// Deletes every entry still linked in a bucket.
    ~NameTable();
    NameTable(const NameTable&) = delete;
    NameTable& operator=(const NameTable&) = delete;

    /// The entry of that name with one more reference, created with count 1 when absent.
    /// A non-null value replaces the entry's value; null keeps it.
    NameEntry* Intern(const char* name, void* value);
    /// Drops one reference of entry. False for null or an unreferenced entry, and when the
    /// entry was deleted at zero; true while references remain.
    bool Release(NameEntry* entry);
    /// Interns newName with the entry's value (the new reference belongs to the forward
    /// link), unlinks the entry from its bucket and forwards it to the new entry. Answers 0.
    int32_t Rename(NameEntry* entry, const char* newName);
    /// 1 when an entry of that name exists, else 0. Case-blind lookup (caseSensitive
    /// false) finds any entry equal to the name after both pass through tolower; with
    /// onlyWithValue entries without a value do not count.
    int32_t Contains(const char* name, bool caseSensitive, bool onlyWithValue) const;

    /// The first entry (cursor set to it), or null for an empty table.
    NameEntry* First();
    /// The entry after the cursor, or null (cursor reset) past the last one.
    NameEntry* Next();
    /// Number of entries linked in all buckets.
    int32_t Count() const;
    int32_t BucketCount() const { return buckets.Count(); }
    /// The bucket a name belongs to.
    int32_t BucketOf(const char* name) const;

    /// Numbered names "<stem>.<n>" (`Scene::MakeUniqueNameAgainst`): the first counter
    /// worth trying for a lowered stem key (the stem and its dot); every lower counter
    /// named a member when last tried. 1 when nothing is known.
    int32_t CounterHint(const std::string& stemKey) const;
    /// Records that every counter below `counter` of the stem key names a member.
    void RememberCounter(const std::string& stemKey, int32_t counter) const;
    /// The name stops naming a member (its value cleared or its entry unlinked): its
    /// stem's counter hint falls back to the name's own counter.
    void ForgetCounter(const char* name) const;

    /// Starts a read of scene text: the names noted from here on hold until ForgetReadNames.
    void BeginReadNames();
    /// True between BeginReadNames and ForgetReadNames.
    bool IsReadingNames() const { return readingNames; }
    /// While scene text is read: a member of the kind (a member kind number) had its name
    /// line write `written` and was given `given` (after the name rule and the duplicate
    /// rule). The first member written with a name keeps it, as a name lookup finds the
    /// first of two members so written; the references held for that name
    /// (InternHeldReference) whose kinds hold the member's kind now name `given`.
    void NoteReadName(const char* written, const char* given, int32_t kind = -1);
    /// The name given this read to the first member of the kinds written as `written`
    /// (cut to 255 characters), or null. A name that members of two kinds were written
    /// with means, to a reference of one kind, the member of that kind.
    const char* ReadNameOf(const char* written, MemberKinds kinds = kAnyMemberKind) const;
    /// True when this read gave `name` to one of its members.
    bool IsReadGivenName(const char* name) const;
    /// A member this read named `given` was renamed to `newName`: references read later
    /// under the name it was written with follow it.
    void MoveReadName(const char* given, const char* newName);
    /// A reference, without a value, that stands for the member of the kinds `written`
    /// names until that member's name line is read; the caller owns the returned
    /// reference. Its name is no member's name (it holds a control character).
    NameEntry* InternHeldReference(const char* written, MemberKinds kinds = kAnyMemberKind);
    /// Ends a read: the names it noted no longer apply, and every reference still held
    /// takes the name `ruled(written)` gives (ruled rewrites a 256-byte name in place).
    void ForgetReadNames(void (*ruled)(char* name));

private:
    /// Deletes an entry that nothing refers to any more, releasing its forward link.
    void DestroyUnlinked(NameEntry* entry);
    bool Unlink(NameEntry* entry);

    GrowArray<NameEntry*> buckets{10};
    /// The linked entries by lowered name, so that a case-blind lookup does not visit
    /// every bucket.
    std::unordered_map<std::string, std::vector<NameEntry*>> byLoweredName;
    /// Counter hints by lowered stem key; a cache, refreshed by MakeUniqueNameAgainst.
    mutable std::unordered_map<std::string, int32_t> counterHints;
    /// A name the read in progress gave a member, and the member's kind.
    struct ReadName {
        int32_t kind = -1;
        std::string given;
    };
    /// Names given by the read in progress, by the name the text wrote: the first member
    /// of each kind so written, in the order they were read.
    std::unordered_map<std::string, std::vector<ReadName>> readNames;
    /// The names the read in progress gave its members.
    std::unordered_set<std::string> givenNames;
    /// A reference held until a member of its kinds is written with its name.
    struct HeldName {
        MemberKinds kinds = kAnyMemberKind;
        std::string held;
    };
    /// The held references, by the name the text wrote.
    std::unordered_map<std::string, std::vector<HeldName>> heldNames;
    uint32_t heldCounter = 0;
    bool readingNames = false;
    int32_t iterBucket = -1;
    int32_t iterPosition = -1;
};

/// A counted reference to a NameTable entry. Resolving follows the forward links left by
/// renames, so a reference keeps naming the same member after it is renamed. Every
/// operation except Release() resolves first.
class NameRef {
public:
    NameRef() = default;
    /// CopyConstruct: interns other's current name in other's table with other's value
    /// (a new reference); an unbound source gives an unbound copy.
    NameRef(const NameRef& other);
    NameRef(NameRef&& other) noexcept : table(other.table), entry(other.entry) {
        other.table = nullptr;
        other.entry = nullptr;
    }
    /// Assign: see Assign().
    NameRef& operator=(const NameRef& other) {
        Assign(other);
        return *this;
    }
    NameRef& operator=(NameRef&& other) noexcept;
    ~NameRef() { Release(); }

    /// Takes over a reference the caller already holds on entry (as Intern() returns it),
    /// releasing the reference held before.
    void Adopt(NameTable* table, NameEntry* entry);
    /// Follows forward links, moving this reference onto the current entry; returns it
    /// (null when unbound).
    NameEntry* Resolve() const;
    /// The current name, or "" when unbound.
    const char* Name() const;
    /// The current entry's value, or null when unbound. Inline: the shading asks for its
    /// material by name per sample, and a reference not renamed since needs no walk.
    void* Value() const {
        if (entry != nullptr && entry->forward == nullptr) return entry->value;
        const NameEntry* current = Resolve();
        return current != nullptr ? current->value : nullptr;
    }
    NameTable* Table() const { return table; }
    /// The current entry (resolved), or null when unbound.
    NameEntry* Entry() const { return Resolve(); }
    bool IsBound() const { return entry != nullptr; }

    /// Refers to other's current entry, with a reference of its own.
    void Assign(const NameRef& other);
    /// Drops the reference; table and entry become null.
    void Release();
    /// Same table and same current entry.
    bool Equals(const NameRef& other) const;
    friend bool operator==(const NameRef& a, const NameRef& b) { return a.Equals(b); }

private:
    // Resolving moves the reference along the forward links without changing what the
    // reference names, so the const queries may do it.
    mutable NameTable* table = nullptr;
    mutable NameEntry* entry = nullptr;
};

static_assert(sizeof(NameRef) == 16, "a NameRef is its table and entry pointers");

/// A list of name references; each element holds its own reference.
using NameRefArray = GrowArray<NameRef>;
