#include "foundation/NameTable.h"

#include "foundation/MemberNameRule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

int valueA = 1;
int valueB = 2;

class NameTableTest : public ::testing::Test {
protected:
    /// A reference that holds its own count on the interned name.
    NameRef Ref(const char* name, void* value = nullptr) {
        NameRef r;
        r.Adopt(&table, table.Intern(name, value));
        return r;
    }

    NameTable table;
};

}  // namespace

TEST_F(NameTableTest, InternCountsAndReleaseDeletes) {
    NameEntry* first = table.Intern("Box", &valueA);
    NameEntry* second = table.Intern("Box", nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->refCount, 2);
    EXPECT_STREQ(first->name, "Box");
    EXPECT_EQ(first->self, first->name);
    EXPECT_EQ(first->value, &valueA);  // null keeps the value
    table.Intern("Box", &valueB);
    EXPECT_EQ(first->value, &valueB);  // non-null replaces it
    EXPECT_EQ(table.Count(), 1);

    EXPECT_TRUE(table.Release(first));
    EXPECT_TRUE(table.Release(first));
    EXPECT_FALSE(table.Release(first));  // deleted at zero
    EXPECT_EQ(table.Count(), 0);
    EXPECT_FALSE(table.Release(nullptr));
}

TEST_F(NameTableTest, NamesAreCaseSensitive) {
    NameEntry* upper = table.Intern("Box", nullptr);
    NameEntry* lower = table.Intern("box", nullptr);
    EXPECT_NE(upper, lower);
    EXPECT_EQ(table.Count(), 2);
}

TEST_F(NameTableTest, Contains) {
    table.Intern("Sphere", &valueA);
    table.Intern("Unbound", nullptr);
    ASSERT_NE(table.BucketOf("Sphere"), table.BucketOf("SPHERE"));  // the case variant lives elsewhere
    struct Case {
        const char* name;
        bool caseSensitive;
        bool onlyWithValue;
        int32_t expected;
    };
    const Case cases[] = {
        {"Sphere", true, false, 1},   {"sphere", true, false, 0},  {"SPHERE", false, false, 1},
        {"sPhErE", false, true, 1},   {"Unbound", true, false, 1}, {"Unbound", true, true, 0},
        {"unbound", false, false, 1}, {"unbound", false, true, 0}, {"Cube", false, false, 0},
        {"", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.caseSensitive ? " exact" : " blind") +
                     (c.onlyWithValue ? " bound" : ""));
        EXPECT_EQ(table.Contains(c.name, c.caseSensitive, c.onlyWithValue), c.expected);
    }
}

TEST_F(NameTableTest, BucketsUseUnsignedBytes) {
    // Hand-computed: one character c at index 0 hashes to c; "ab" to 97 ^ (98 << 1) = 165.
    EXPECT_EQ(table.BucketOf(""), 0);
    EXPECT_EQ(table.BucketOf("a"), 97);
    EXPECT_EQ(table.BucketOf("ab"), 165);
    EXPECT_EQ(table.BucketOf("\xe9"), 233);
    EXPECT_EQ(table.BucketOf("\xff\xff"), (255 ^ (255 << 1)) % 4093);  // 257
    NameEntry* accented = table.Intern("caf\xe9", &valueA);
    EXPECT_EQ(table.Contains("caf\xe9", true, true), 1);
    EXPECT_EQ(table.Contains("CAF\xe9", false, true), 1);
    EXPECT_FALSE(table.Release(accented));
}

TEST_F(NameTableTest, LongNamesAreCutAt255) {
    const std::string longName = std::string(250, 'n') + "0123456789";
    const std::string cut = longName.substr(0, 255);
    NameEntry* entry = table.Intern(longName.c_str(), &valueA);
    EXPECT_EQ(std::string(entry->name), cut);
    EXPECT_EQ(table.Intern(cut.c_str(), nullptr), entry);  // the same name
    EXPECT_EQ(table.Contains(longName.c_str(), true, false), 1);
    EXPECT_EQ(table.Contains(longName.c_str(), false, false), 1);
    NameRef r;
    r.Adopt(&table, table.Intern("short", nullptr));
    table.Rename(r.Entry(), (std::string(400, 'r')).c_str());
    EXPECT_EQ(std::string(r.Name()), std::string(255, 'r'));
    table.Release(entry);
    table.Release(entry);
}

// Each entry keeps its name in a block sized to it: names of every length, up to the cut,
// come back whole through lookups, renames in both directions and the references.
TEST_F(NameTableTest, NamesOfEveryLengthKeepTheirCharacters) {
    const int kLengths[] = {0, 1, 7, 8, 9, 15, 16, 17, 31, 100, 254, 255, 256, 400};
    std::vector<NameRef> refs;
    for (int length : kLengths) {
        SCOPED_TRACE(length);
        std::string name(size_t(length), 'a');
        for (size_t i = 0; i < name.size(); ++i) name[i] = char('a' + i % 26);
        const std::string stored = name.substr(0, 255);
        NameRef ref = Ref(name.c_str(), &valueA);
        EXPECT_EQ(std::string(ref.Name()), stored);
        EXPECT_EQ(table.Contains(stored.c_str(), true, true), 1);
        // Renamed to a name much longer, then much shorter, then back.
        const std::string longer = stored + std::string(300, 'Z');
        table.Rename(ref.Entry(), longer.c_str());
        EXPECT_EQ(std::string(ref.Name()), longer.substr(0, 255));
        table.Rename(ref.Entry(), "s");
        EXPECT_STREQ(ref.Name(), "s");
        table.Rename(ref.Entry(), name.c_str());
        EXPECT_EQ(std::string(ref.Name()), stored);
        EXPECT_EQ(ref.Value(), &valueA);
        refs.push_back(std::move(ref));
    }
    for (NameEntry* e = table.First(); e != nullptr; e = table.Next()) EXPECT_EQ(e->self, e->name);
    refs.clear();
    EXPECT_EQ(table.Count(), 0);
}

TEST_F(NameTableTest, Iteration) {
    EXPECT_EQ(table.First(), nullptr);
    EXPECT_EQ(table.Next(), nullptr);
    std::set<std::string> names = {"a", "b", "Box", "box", "x1", "x2", "\xe9t\xe9"};
    // Names sharing a bucket: a chain longer than one must be walked too.
    NameTable small(3);
    for (const std::string& n : names) {
        table.Intern(n.c_str(), nullptr);
        small.Intern(n.c_str(), nullptr);
    }
    for (NameTable* t : {&table, &small}) {
        SCOPED_TRACE(t->BucketCount());
        std::set<std::string> seen;
        for (NameEntry* e = t->First(); e != nullptr; e = t->Next()) EXPECT_TRUE(seen.insert(e->name).second);
        EXPECT_EQ(seen, names);
        EXPECT_EQ(t->Next(), nullptr);
        EXPECT_EQ(t->Count(), int32_t(names.size()));
    }
}

TEST_F(NameTableTest, RenameForwardsEveryReference) {
    NameRef first = Ref("Old", &valueA);
    NameRef second = first;  // copy: one more count on "Old"
    NameEntry* old = first.Entry();
    ASSERT_EQ(old->refCount, 2);

    table.Rename(old, "New");
    EXPECT_EQ(table.Contains("Old", true, false), 0);
    NameEntry* renamed = table.Intern("New", nullptr);
    table.Release(renamed);           // looked up only
    EXPECT_EQ(renamed->refCount, 1);  // the forward link's reference

    EXPECT_STREQ(first.Name(), "New");
    EXPECT_EQ(old->refCount, 1);
    EXPECT_EQ(renamed->refCount, 2);
    EXPECT_EQ(second.Entry(), renamed);  // the old entry is deleted now
    EXPECT_EQ(renamed->refCount, 2);
    EXPECT_EQ(second.Value(), &valueA);
    EXPECT_TRUE(first.Equals(second));
}

TEST_F(NameTableTest, RenamesInARowResolveToTheLast) {
    NameRef r = Ref("A", &valueA);
    table.Rename(r.Entry(), "B");
    NameEntry* b = table.Intern("B", nullptr);
    table.Release(b);
    table.Rename(b, "C");
    EXPECT_STREQ(r.Name(), "C");
    EXPECT_EQ(r.Value(), &valueA);
    r.Release();
    EXPECT_EQ(table.Count(), 0);  // the reference had moved onto "C" and was its only holder
}

TEST_F(NameTableTest, RenameToTheSameNameChangesNothing) {
    NameRef r = Ref("Same", &valueA);
    EXPECT_EQ(table.Rename(r.Entry(), "Same"), 0);
    EXPECT_EQ(r.Entry()->forward, nullptr);
    EXPECT_EQ(r.Entry()->refCount, 1);
    EXPECT_STREQ(r.Name(), "Same");
    EXPECT_EQ(table.Contains("Same", true, true), 1);
}

TEST_F(NameTableTest, ReleasingAStaleReferenceFreesTheOldEntry) {
    NameRef keep = Ref("Target");
    NameRef stale = Ref("Before", &valueA);
    NameEntry* target = keep.Entry();
    table.Rename(stale.Entry(), "Target");
    EXPECT_EQ(target->refCount, 2);  // keep + the forward link
    stale.Release();                 // never resolved: the old entry goes, and its link
    EXPECT_EQ(target->refCount, 1);
    EXPECT_EQ(target->value, &valueA);
}

TEST_F(NameTableTest, AssignAndCopy) {
    NameRef only = Ref("Solo", &valueA);
    NameEntry* entry = only.Entry();
    only.Assign(only);  // its only reference: must not delete the entry on the way
    EXPECT_EQ(only.Entry(), entry);
    EXPECT_EQ(entry->refCount, 1);
    NameRef same;
    same.Adopt(&table, table.Intern("Solo", nullptr));
    only = same;
    EXPECT_EQ(entry->refCount, 2);

    NameRef other = Ref("Other");
    other = only;  // "Other" loses its last reference
    EXPECT_EQ(table.Contains("Other", true, false), 0);
    EXPECT_EQ(entry->refCount, 3);

    NameRef unbound;
    NameRef copy(unbound);
    EXPECT_FALSE(copy.IsBound());
    EXPECT_STREQ(copy.Name(), "");
    EXPECT_EQ(copy.Value(), nullptr);
    other = unbound;
    EXPECT_EQ(entry->refCount, 2);
    EXPECT_FALSE(other.IsBound());
    EXPECT_TRUE(other.Equals(unbound));
    EXPECT_FALSE(other.Equals(only));
}

TEST_F(NameTableTest, NameRefArrayHoldsAndReleasesReferences) {
    NameRef r = Ref("Member", &valueA);
    NameEntry* entry = r.Entry();
    {
        NameRefArray list(10);
        for (int32_t i = 0; i < 12; ++i)  // grows once: references move, none is lost
            list.Append(r);
        EXPECT_EQ(entry->refCount, 13);
        NameRefArray copy(10);
        copy.Assign(list);
        EXPECT_EQ(entry->refCount, 25);
        copy.Clear();
        EXPECT_EQ(entry->refCount, 13);
        list.RemoveLast();
        EXPECT_EQ(entry->refCount, 12);
        NameRefArray shorter(10);
        shorter.Append(r);
        list.Assign(shorter);  // reuses the storage; the dropped slots let go
        EXPECT_EQ(list.Count(), 1);
        EXPECT_EQ(entry->refCount, 3);
    }
    EXPECT_EQ(entry->refCount, 1);
}

// A reference read from scene text means the member its name line named so: the name the
// read gave that member (the first one when two were written alike), else the name after
// the rule. Once the read ends only the rule applies.
TEST_F(NameTableTest, ReferencesFollowTheNamesTheReadGave) {
    table.NoteReadName("a\\b", "a_b_DUPLICATE_FOUND.1");
    table.NoteReadName("Box", "Box");
    table.NoteReadName("Box", "Box_DUPLICATE_FOUND.1");
    const std::string longName(300, 'q');
    table.NoteReadName(longName.c_str(), "Long");
    struct Case {
        const char* what;
        std::string written;
        std::string meant;
    };
    const Case kCases[] = {
        {"renamed by the read", "a\\b", "a_b_DUPLICATE_FOUND.1"},
        {"the first of two written alike", "Box", "Box"},
        {"not named by the read: the rule", "c\\d\"e", "c_d_e"},
        {"a code-page character stays", "Caf\xE9", "Caf\xE9"},
        {"cut to 255 like every name", std::string(280, 'q'), "Long"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        char name[NameEntry::kMaxNameLength + 1];
        std::snprintf(name, sizeof name, "%s", c.written.c_str());
        ResolveReferenceName(table, name);
        EXPECT_EQ(std::string(name), c.meant);
        NameEntry* entry = InternMemberReference(table, c.written.c_str());
        EXPECT_EQ(std::string(entry->name), c.meant);
        EXPECT_EQ(entry->value, nullptr);
        table.Release(entry);
    }
    table.ForgetReadNames(&SanitiseMemberName);
    char name[NameEntry::kMaxNameLength + 1] = "a\\b";
    ResolveReferenceName(table, name);
    EXPECT_STREQ(name, "a_b");
}

// While a read runs, a reference to a member whose name line is still to come is held
// under a name of its own: it takes the name that member is given, however the rule and
// the duplicate rule changed it, or, when no such line comes, the name after the rule. A
// member from before the read is found at once.
TEST_F(NameTableTest, ReferencesReadBeforeTheirMemberWaitForItsName) {
    int before = 0;
    NameRef old = Ref("Lamp", &before);
    int holder = 0;
    table.BeginReadNames();
    NameRef held = MemberReference(table, "a\\b");
    NameRef legal = MemberReference(table, "a_b");
    NameRef missing = MemberReference(table, "c\\d");
    NameRef lamp = MemberReference(table, "Lamp");
    EXPECT_EQ(lamp.Value(), &before) << "a member from before the read";
    for (const NameRef* r : {&held, &legal, &missing}) {
        EXPECT_EQ(r->Value(), nullptr);
        EXPECT_LT(static_cast<unsigned char>(r->Name()[0]), 0x20) << "no member can hold a held name";
    }
    EXPECT_STREQ(held.Name(), MemberReference(table, "a\\b").Name()) << "one held name per written name";

    // "a\b" is read first and given the ruled name; "a_b" comes later under another name.
    NameRef holderName = Ref("a_b", &holder);
    table.NoteReadName("a\\b", "a_b");
    EXPECT_EQ(held.Value(), &holder);
    EXPECT_EQ(legal.Value(), nullptr) << "the member written \"a_b\" is not read yet";
    char name[NameEntry::kMaxNameLength + 1] = "a_b";
    EXPECT_FALSE(ResolveReferenceName(table, name)) << "the ruled name belongs to another member of the read";
    int second = 0;
    NameRef secondName = Ref("a_b_DUPLICATE_FOUND.1", &second);
    table.NoteReadName("a_b", "a_b_DUPLICATE_FOUND.1");
    EXPECT_EQ(legal.Value(), &second);
    EXPECT_EQ(held.Value(), &holder);

    table.ForgetReadNames(&SanitiseMemberName);
    EXPECT_STREQ(missing.Name(), "c_d") << "never named by the read: the rule";
    EXPECT_FALSE(table.IsReadingNames());
    std::snprintf(name, sizeof name, "%s", "a_b");
    EXPECT_TRUE(ResolveReferenceName(table, name));
}

// A name that members of two kinds were written with means, to a reference of one kind,
// the member of that kind: a text block read first keeps the name, a style read later is
// renamed, and a style reference finds the style whether it is read before the style,
// between the two members or after both. A reference of any kind finds the first.
TEST_F(NameTableTest, AReferenceOfOneKindFindsTheMemberOfThatKind) {
    constexpr int32_t kBlock = 15, kStyle = 2;
    int block = 0, style = 0;
    table.BeginReadNames();
    NameRef styleBeforeBoth = MemberReference(table, "S", KindBit(kStyle));
    NameRef anyBeforeBoth = MemberReference(table, "S");
    NameRef blockName = Ref("S", &block);
    table.NoteReadName("S", "S", kBlock);
    EXPECT_EQ(anyBeforeBoth.Value(), &block);
    EXPECT_EQ(styleBeforeBoth.Value(), nullptr) << "still waits for a style";
    NameRef styleBetween = MemberReference(table, "S", KindBit(kStyle));
    NameRef styleName = Ref("S_DUPLICATE_FOUND.1", &style);
    table.NoteReadName("S", "S_DUPLICATE_FOUND.1", kStyle);
    NameRef styleAfterBoth = MemberReference(table, "S", KindBit(kStyle));
    for (const NameRef* r : {&styleBeforeBoth, &styleBetween, &styleAfterBoth}) EXPECT_EQ(r->Value(), &style);
    EXPECT_EQ(MemberReference(table, "S", KindBit(kBlock)).Value(), &block);
    EXPECT_EQ(MemberReference(table, "S").Value(), &block);
    char name[NameEntry::kMaxNameLength + 1] = "S";
    EXPECT_TRUE(ResolveReferenceName(table, name, KindBit(kStyle) | KindBit(kBlock)));
    EXPECT_STREQ(name, "S") << "of two kinds asked for, the first read";
    std::snprintf(name, sizeof name, "S");
    EXPECT_FALSE(ResolveReferenceName(table, name, KindBit(8))) << "no member of the kind: none so far";
    table.ForgetReadNames(&SanitiseMemberName);
}
