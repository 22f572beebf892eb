// The edits made to one text of a project carried into another text of it: the file keeps
// every line of its own except those the edits changed, and an edit that cannot be placed in
// the file is refused rather than guessed.
#include "LineEdits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Carried {
    const char* name;
    const char* file;      // the file as it was opened
    const char* base;      // the same content as the window showed it first
    const char* edited;    // as the window left it
    const char* expected;  // null: refused
};

void PrintTo(const Carried& c, std::ostream* os) { *os << c.name; }

class LineEdits : public ::testing::TestWithParam<Carried> {};

TEST_P(LineEdits, TheFileTakesTheEditsAndKeepsItsOwnLines) {
    const Carried& c = GetParam();
    std::string out = "untouched";
    const bool carried = CarryLineEdits(c.file, c.base, c.edited, out);
    if (c.expected == nullptr) {
        EXPECT_FALSE(carried);
        EXPECT_EQ(out, "untouched") << "a refused carry leaves the output alone";
        return;
    }
    ASSERT_TRUE(carried);
    EXPECT_EQ(out, c.expected);
}

const Carried kCases[] = {
    {"nothing edited", "a\nb 1.5\nc\n", "a\nb 1.500000\nc\n", "a\nb 1.500000\nc\n", "a\nb 1.5\nc\n"},
    {"a line changed beside lines the file writes otherwise", "v 0.9\nx\ncolour 0.9\ny\nw 1\n",
     "v 0.898\nx\ncolour 0.898\ny\nw 1.000\n", "v 0.898\nx\ncolour 0 0 1\ny\nw 1.000\n",
     "v 0.9\nx\ncolour 0 0 1\ny\nw 1\n"},
    {"a line the file holds otherwise, changed again", "a\ncolour 0.9\nb\n", "a\ncolour 0.898\nb\n",
     "a\ncolour 1 0 0\nb\n", "a\ncolour 1 0 0\nb\n"},
    {"records the window added, left out; an edit beside them", "head\nend scene\ntail\n",
     "head\nbegin cam\n name c\nend cam\nend scene\ntail\n",
     "head\nbegin cam\n name c\nend cam\nend scene\ntail 2\n", "head\nend scene\ntail 2\n"},
    {"a record added by the edit", "one\ntwo\n", "one\ntwo\n", "one\nbegin mat\nend mat\ntwo\n",
     "one\nbegin mat\nend mat\ntwo\n"},
    {"a record taken away by the edit", "one\nbegin letter\n name o\nend letter\ntwo\n",
     "one\nbegin letter\n name o\nend letter\ntwo\n", "one\ntwo\n", "one\ntwo\n"},
    {"edits at the first and the last line", "first\nmiddle\nlast", "first\nmiddle\nlast",
     "First\nmiddle\nLast\n", "First\nmiddle\nLast\n"},
    {"the window's lines removed where the file never had them", "a\nb\n", "a\nwindow 1\nwindow 2\nb\n",
     "a\nb\n", "a\nb\n"},
    // The unchanged line after the edit is one the window wrote otherwise at opening, and the
    // file holds a line of its own between: joining the two is not guessed.
    {"an edit beside lines both changed", "a\nown\nold tail\n", "a\nwindow tail\n", "a\nedit\nwindow tail\n",
     nullptr},
};

INSTANTIATE_TEST_SUITE_P(Texts, LineEdits, ::testing::ValuesIn(kCases));

}  // namespace
