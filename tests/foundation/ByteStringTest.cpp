/*
 * Fixes the observable rules of ByteString and ByteStringArray: how storage grows, which
 * operations keep zero bytes and which stop at them, how indexes are clamped, and what number
 * conversions and splits do with odd input. Larger groups of inputs sit in tables, and
 * SCOPED_TRACE attaches the row to a failure. The capacities and lengths are asserted exactly, so
 * a change of growth rule shows up here even when the text stays right.
 */
#include "foundation/ByteString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Goes by the stored length through View, so a zero byte kept by mistake makes the comparison fail
// instead of hiding the rest of the text.
std::string Text(const ByteString& s) { return std::string(s.View()); }

std::vector<std::string> Texts(const ByteStringArray& a) {
    std::vector<std::string> out;
    for (const ByteString& s : a) out.push_back(Text(s));
    return out;
}

}  // namespace

TEST(ByteString, GrowthFollowsTheArrayRule) {
    ByteString s;
    EXPECT_EQ(s.Capacity(), 0);
    // The result of an append is the length before it, which is the index where the new text
    // begins: 0 here, 5 for the next append.
    EXPECT_EQ(s.AppendCString("abcde"), 0);
    EXPECT_EQ(s.Capacity(), 128);
    const std::string more(129, 'x');
    EXPECT_EQ(s.AppendCString(more.c_str()), 5);
    EXPECT_EQ(s.Capacity(), 192);  // step 32 doubled: 64 * (134 / 64 + 1)
    EXPECT_EQ(s.Length(), 134);
}

TEST(ByteString, Constructions) {
    struct Case {
        const char* name;
        ByteString made;
        const char* expected;
    };
    // INT32_MIN has no positive counterpart in 32 bits, so a conversion that negates first would
    // break on it. With no decimals -1.75 is rounded to -2, not cut to -1. A zero character and a
    // null pointer both give an empty string.
    const Case cases[] = {
        {"int", ByteString::ConstructFromInt(-7), "-7"},
        {"int min", ByteString::ConstructFromInt(INT32_MIN), "-2147483648"},
        {"unsigned", ByteString::ConstructFromUnsigned(4294967295u), "4294967295"},
        {"double", ByteString::ConstructFromDouble(2.5, 3), "2.500"},
        {"double no decimals", ByteString::ConstructFromDouble(-1.75, 0), "-2"},
        {"char", ByteString::ConstructFromChar('q'), "q"},
        {"zero char", ByteString::ConstructFromChar(0), ""},
        {"c string", ByteString::ConstructFromCString("hello"), "hello"},
        {"null c string", ByteString::ConstructFromCString(nullptr), ""},
        {"platform", PlatformName(), "Win"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(c.made), c.expected);
    }
}

TEST(ByteString, HugeDoubleIsCutNotOverrun) {
    // Written out, 1e300 has 301 digits; with the point and 20 decimals that makes 322 characters,
    // of which 63 are kept.
    const ByteString s = ByteString::ConstructFromDouble(1e300, 20);
    EXPECT_EQ(s.Length(), 63);
    EXPECT_EQ(Text(s).substr(0, 4), "1000");
}

TEST(ByteString, BytesAndCopiesKeepZeroBytesButAssignStopsAtThem) {
    const char raw[] = {'a', 'b', 0, 'c'};
    const ByteString bytes = ByteString::ConstructFromBytes(raw, 4);
    EXPECT_EQ(bytes.Length(), 4);
    EXPECT_EQ(bytes.Capacity(), 8);  // grow step 4: 4 * (4 / 4 + 1)

    // A copy takes all 4 bytes, zero byte included, but its storage is exactly as long as the
    // text, without the spare step the source has.
    const ByteString copy(bytes);
    EXPECT_EQ(copy.Length(), 4);
    EXPECT_EQ(copy.Capacity(), 4);
    EXPECT_EQ(copy.View(), bytes.View());

    ByteString assigned("something longer");
    // Assign treats its source as a C string and stops at index 2, unlike the copy constructor
    // above.
    assigned.Assign(bytes);
    EXPECT_EQ(Text(assigned), "ab");
    EXPECT_STREQ(bytes.CStr(), "ab");
}

TEST(ByteString, AssignToItselfKeepsTheText) {
    ByteString s("keep me");
    s.Assign(s);
    EXPECT_EQ(Text(s), "keep me");
    // The reference makes this an assignment of the object to itself, so the old text may not be
    // released before it has been read.
    ByteString& alias = s;
    s = alias;
    EXPECT_EQ(Text(s), "keep me");
    s.AssignCString("abc");
    s.AssignCString(s.CStr());
    EXPECT_EQ(Text(s), "abc");

    const std::string hundred(100, 'h');
    ByteString twice(hundred.c_str());
    // The source bytes lie in the block being replaced (100 + 100 = 200 bytes needed), so that
    // block has to stay readable until they are copied.
    twice.AppendBytes(twice.Data(), twice.Length());  // grows past 128 while it is the source
    EXPECT_EQ(Text(twice), hundred + hundred);
}

TEST(ByteString, AssignKeepsStorage) {
    ByteString s("0123456789");
    // Shorter text reuses the block, so the address stays the same, and even assigning an empty
    // string gives no capacity back.
    const char* storage = s.Data();
    s.AssignCString("xy");
    EXPECT_EQ(s.Data(), storage);
    EXPECT_EQ(Text(s), "xy");
    s.AssignCString("");
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.Capacity(), 128);
}

TEST(ByteString, SharedCStringBuffer) {
    ByteString empty;
    ByteString a("first");
    ByteString b("second");
    // CStr hands out one buffer shared by these strings, so the call for b overwrites what pa
    // points at. A caller that needs two texts at once must copy the first.
    const char* pa = a.CStr();
    const char* pb = b.CStr();
    EXPECT_EQ(pa, pb);
    EXPECT_STREQ(pa, "second");
    const char* pe = empty.CStr();
    EXPECT_EQ(pe[0], 0);

    // A string longer than the static buffer is given whole, not cut or overrun.
    const std::string longText(20000, 'L');
    ByteString big(longText.c_str());
    EXPECT_EQ(std::string(big.CStr()), longText);
    EXPECT_STREQ(a.CStr(), "first");
}

TEST(ByteString, Substring) {
    const ByteString s("abcdef");
    struct Case {
        int32_t first;
        int32_t last;
        const char* expected;
    };
    // Both indexes are inclusive. A negative first counts as 0, a last beyond the end is clamped,
    // and -1 as last means up to the end: {2, 100} takes indexes 2 to 5, {-5, 1} takes 0 and 1. A
    // first past the end gives an empty string.
    const Case cases[] = {
        {2, 100, "cdef"}, {-5, 1, "ab"}, {3, -1, "def"}, {0, -1, "abcdef"},
        {0, 0, "a"},      {5, 5, "f"},   {6, -1, ""},    {10, 20, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "," + std::to_string(c.last));
        const ByteString sub = s.Substring(c.first, c.last);
        EXPECT_EQ(Text(sub), c.expected);
    }
    EXPECT_TRUE(ByteString().Substring(0, -1).IsEmpty());
    EXPECT_EQ(s.Substring(1, 3).GrowStep(), 10);  // step 3 grew to 6, then reset
}

TEST(ByteString, Comparisons) {
    struct Case {
        const char* a;
        const char* b;
        int32_t compare;
        int32_t compareNoCase;
    };
    // Results are exactly -1, 0 or 1. Bytes compare as signed: 0xe9 is -23 and sorts before 'b'
    // (98), though as an unsigned 233 it would sort after. A prefix sorts before the longer
    // string.
    const Case cases[] = {
        {"Abc", "aBC", -1, 0}, {"ab", "abc", -1, -1},   {"abd", "abc", 1, 1},   {"", "", 0, 0},
        {"b", "", 1, 1},       {"a\xe9", "ab", -1, -1}, {"same", "same", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const ByteString a(c.a), b(c.b);
        EXPECT_EQ(a.Compare(b), c.compare);
        EXPECT_EQ(a.CompareNoCase(b), c.compareNoCase);
        EXPECT_EQ(b.Compare(a), -c.compare);
        EXPECT_EQ(a.Equals(b), c.compare == 0);
        EXPECT_EQ(a.Differs(b), c.compare != 0);
    }
}

TEST(ByteString, SearchAndSuffix) {
    const ByteString s("a/b/c");
    EXPECT_EQ(s.IndexOf('/'), 1);
    EXPECT_EQ(s.LastIndexOf('/'), 3);
    EXPECT_EQ(s.IndexOf('x'), -1);
    EXPECT_EQ(ByteString().IndexOf('a'), -1);
    EXPECT_EQ(ByteString().LastIndexOf('a'), -1);
    EXPECT_TRUE(s.EndsWith(ByteString("/c")));
    // An empty suffix matches, while a suffix longer than the string, as two lines below, does
    // not.
    EXPECT_TRUE(s.EndsWith(ByteString()));
    EXPECT_FALSE(s.EndsWith(ByteString("b")));
    EXPECT_FALSE(ByteString("c").EndsWith(s));
}

TEST(ByteString, NumberConversions) {
    struct Case {
        const char* text;
        int32_t asInt;
        double asDouble;
    };
    // Reading stops at the first character that does not fit, so "-17.5" is -17 as an integer. A
    // value too large for 32 bits is held at INT32_MAX, while the double keeps it.
    const Case cases[] = {
        {"  42xyz", 42, 42.0}, {"x", 0, 0.0},  {"-17.5", -17, -17.5},
        {"", 0, 0.0},          {"+8", 8, 8.0}, {"99999999999", INT32_MAX, 99999999999.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ByteString s(c.text);
        EXPECT_EQ(s.ToInt(), c.asInt);
        EXPECT_DOUBLE_EQ(s.ToDouble(), c.asDouble);
    }
    // Only the first 255 characters are read: a number starting at 256 is not seen.
    const std::string padded = std::string(255, ' ') + "7";
    EXPECT_EQ(ByteString(padded.c_str()).ToInt(), 0);
}

TEST(ByteString, AppendAndCase) {
    ByteString s("Ab");
    // Appending a zero character changes nothing, so the next character follows "Ab" directly.
    s.AppendChar(0);
    EXPECT_EQ(Text(s), "Ab");
    s.AppendChar('c');
    s.ToUpper();
    EXPECT_EQ(Text(s), "ABC");
    s.ToLower();
    EXPECT_EQ(Text(s), "abc");
    EXPECT_EQ(Text(ConcatCString(s, "de")), "abcde");
    const char raw[] = {'x', 0, 'y'};
    // The right operand holds 3 bytes, but joining stops at its zero byte and only the x arrives.
    EXPECT_EQ(Text(ConcatByteStrings(s, ByteString::ConstructFromBytes(raw, 3))), "abcx");
}

TEST(ByteString, CopyToAndNewCString) {
    const ByteString s("abcdef");
    char small[4] = {'#', '#', '#', '#'};
    // The size counts the terminator: 4 leaves room for three characters, 7 fits all six, and 0
    // writes nothing at all.
    s.CopyTo(small, 4);
    EXPECT_STREQ(small, "abc");
    char exact[7];
    s.CopyTo(exact, 7);
    EXPECT_STREQ(exact, "abcdef");
    char untouched = '#';
    s.CopyTo(&untouched, 0);
    EXPECT_EQ(untouched, '#');
    // The returned owner is a temporary that lives to the end of the statement, so the pointer
    // from get() may be used only inside it.
    EXPECT_STREQ(s.ToNewCString().get(), "abcdef");
    EXPECT_STREQ(ByteString().ToNewCString().get(), "");
}

TEST(ByteString, Splitting) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> expected;
    };
    // Each separator ends a field, so n separators give n + 1 fields, and empty text still gives
    // one empty field.
    const Case anyOf[] = {
        {"empty field between", "a,,b", {"a", "", "b"}},
        {"leading separator", ",a", {"", "a"}},
        {"trailing separator", "a,", {"a", ""}},
        {"empty string", "", {""}},
        {"no separator", "abc", {"abc"}},
        {"two kinds", "7/8;9", {"7", "8", "9"}},
    };
    // The same array serves every row below, so each split must replace the former contents rather
    // than add to them.
    ByteStringArray out(10);
    for (const Case& c : anyOf) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ByteString(c.text).SplitAtAnyOf(out, ByteString(",/;")), int32_t(c.expected.size()));
        EXPECT_EQ(Texts(out), c.expected);
    }
    // Here a run of separators counts as one and produces no empty fields. The carriage return is
    // not a separator and stays with its word.
    const Case white[] = {
        {"blanks and tab", "  ab\tc", {"ab", "c"}},
        {"carriage return stays", "a\r\nb ", {"a\r", "b"}},
        {"only separators", " \t\n", {}},
        {"empty", "", {}},
    };
    for (const Case& c : white) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ByteString(c.text).SplitAtWhiteSpace(out), int32_t(c.expected.size()));
        EXPECT_EQ(Texts(out), c.expected);
    }
}

TEST(ByteString, ArrayOfStrings) {
    ByteStringArray a(10);
    for (int32_t i = 0; i < 25; ++i) a.Append(ByteString::ConstructFromInt(i));
    // Index -1 means before the first element. The 25 numbers move up by one, so "24" ends at
    // index 25.
    a.InsertAfter(-1, ByteString("front"));
    EXPECT_EQ(Text(a[0]), "front");
    EXPECT_EQ(Text(a[25]), "24");
    ByteStringArray copy(a);
    // The copy holds strings of its own, so this change reaches it only through the Assign below.
    a[1].AssignCString("changed");
    EXPECT_EQ(Text(copy[1]), "0");
    copy.Assign(a);
    EXPECT_EQ(Text(copy[1]), "changed");
}
