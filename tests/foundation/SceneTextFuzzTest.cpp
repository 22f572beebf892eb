/*
 * Feeds cut, damaged and random scene-command text to the memory, file and string-list readers and
 * checks that reading ends with an accepted result code. The fixture writes a valid sample tree as
 * text; one test cuts that text at each length, the other flips its bytes or builds new text from
 * syntax pieces or random bytes. Three helpers open the text in their own kind of input and share
 * one bounded reading loop. The tests check for failures after each text and end at the first bad
 * one.
 */
#include "foundation/AFileIO.h"
#include "foundation/CommandEnabler.h"
#include "foundation/MemCmdIO.h"
#include "foundation/StringsIO.h"

#include "platform/HostInData.h"

#include "SceneTextTestClasses.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>

using scenetest::TestDocument;

namespace {

// The reading loop with a bound on the commands run: every command consumes at least one
// token, so more commands than bytes would mean the reader stopped making progress.
// Returns the result; fails the test on a hang or an unexpected result.
int ReadBounded(CommandIO& io, size_t textSize) {
    TestDocument document;
    // Taken before the push, because the document is local and io outlives this call: the last
    // loop pops back to this level, so io keeps no pointer to a dead object.
    int depth = io.StackDepth();
    io.PushObject(&document);
    int result = 0;
    size_t commands = 0;
    while (io.HasInput() && io.StackDepth() > depth) {
        result = io.ProcessNextCommand();
        // Checked before the result is looked at, so the message of a failing command is measured
        // too.
        EXPECT_LT(std::strlen(CommandEnabler::ReadingMessage()), 272u);
        if (result != 0) break;
        // The margin of 2 matters for tiny texts: an empty one may still run two commands, and a
        // third counts as a hang.
        if (++commands > textSize + 2) {
            ADD_FAILURE() << "the reader makes no progress";
            break;
        }
    }
    while (io.StackDepth() > depth) io.PopObject();
    EXPECT_TRUE(result == 0 || result == -1 || result == -3) << result;
    return result;
}

void ReadWithFile(const std::string& path, const std::string& text) {
    ASSERT_TRUE(tolbtest::WriteWholeFile(path, text));
    TestDocument root;
    AFileIO io(&root, 0);
    ASSERT_EQ(io.OpenInput(path.c_str()), 0);
    ReadBounded(io, text.size());
}

void ReadWithMemory(const std::string& text) {
    const HostUtilityCallbacks* utils = HeapHostMemory::Callbacks();
    // An exact-size handle, so that the sanitizers see any read past its end.
    HostHandle handle = utils->newHandle(text.size());
    if (!text.empty()) std::memcpy(utils->lockHandle(handle), text.data(), text.size());
    utils->unlockHandle(handle);
    {
        // The inner scope ends the reader before the handle it is attached to is disposed.
        TestDocument root;
        MemCmdIO io(&root);
        ASSERT_EQ(io.AttachForReading(handle, 0), 0);
        ReadBounded(io, text.size());
    }
    utils->disposeHandle(handle);
}

void ReadWithStrings(const std::string& text) {
    // One string per line, as compiled-in strings are kept.
    std::vector<std::string> lines;
    size_t start = 0;
    // The comparison includes equality, so an empty text gives one empty line and a text ending in
    // a newline gives a last empty one. For "a\nb", start goes 0, 2, 4 and the lines are "a" and
    // "b".
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<const char*> strings;
    // Pointers are taken once all lines are stored, since a growing vector could move the strings
    // and leave earlier pointers dangling. A line with a zero byte ends there for this reader.
    for (const std::string& line : lines) strings.push_back(line.c_str());
    strings.push_back(nullptr);
    TestDocument root;
    StringsIO io(&root);
    // A refused list is accepted here, unlike a failed open in the other two helpers.
    if (io.SetStrings(strings.data(), 0) == 0) ReadBounded(io, text.size());
}

class SceneTextFuzz : public ::testing::Test {
protected:
    // inData is declared before scope, so it exists when scope takes its address and is destroyed
    // after it.
    SceneTextFuzz() : scope(&inData) { inData.utils = HeapHostMemory::Callbacks(); }

    std::string SampleText() {
        auto tree = scenetest::MakeSampleTree(4);
        const std::string path = dir.File("sample.txt");
        TestDocument root;
        AFileIO io(&root, 0);
        // EXPECT is used because gtest's ASSERT macros return without a value and so do not
        // compile in a function that returns a string.
        EXPECT_EQ(io.OpenOutput(path.c_str()), 0);
        EXPECT_EQ(tree->WriteBlock(io), 0);
        EXPECT_EQ(io.CloseOutput(), 0);
        return tolbtest::ReadWholeFile(path);
    }

    HostInData inData;
    ScopedHostInData scope;
    tolbtest::TempDir dir;
};

}  // namespace

TEST_F(SceneTextFuzz, EveryPrefixOfAValidTextStopsCleanly) {
    const std::string text = SampleText();
    ASSERT_GT(text.size(), 500u);
    for (size_t length = 0; length <= text.size(); ++length) {
        SCOPED_TRACE("prefix of " + std::to_string(length) + " bytes");
        const std::string prefix = text.substr(0, length);
        ReadWithMemory(prefix);
        // Lengths divisible by 5 also go through a file and those divisible by 11 through strings;
        // length 0 is in both groups.
        if (length % 5 == 0) ReadWithFile(dir.File("prefix.txt"), prefix);
        if (length % 11 == 0) ReadWithStrings(prefix);
        // A failed ASSERT in a helper leaves just that helper, so the test has to ask for failures
        // itself.
        if (HasFailure()) return;
    }
}

TEST_F(SceneTextFuzz, FlippedAndRandomBytesNeverCrash) {
    const std::string sample = SampleText();
    // The seed is fixed and mt19937 gives the same numbers on every platform, so the round number
    // in the trace is enough to find a failing text again.
    std::mt19937 random(20261213);
    // Pieces that steer random text into the tokenizers' interesting states.
    const std::vector<std::string> pieces = {
        "begin ",
        "TestNode ",
        "TestLeaf ",
        "end ",
        "name ",
        "label ",
        "weight ",
        "blob ",
        "rgba ",
        "on ",
        "\"",
        "\\\"",
        "\\",
        "#",
        "\n",
        "\r\n",
        "\t",
        " ",
        std::string(1, '\0'),
        "**EndOfStream**",
        "12",
        "-3.5e9",
        "ff00",
        std::string(300, 'k'),
        std::string(2000, '"'),
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int rounds = 0;
    for (; rounds < 400 && std::chrono::steady_clock::now() < deadline; ++rounds) {
        SCOPED_TRACE("round " + std::to_string(rounds));
        std::string text;
        switch (rounds % 3) {
            case 0: {  // a valid text with flipped bytes
                text = sample;
                int flips = 1 + static_cast<int>(random() % 8);
                for (int i = 0; i < flips; ++i)
                    text[random() % text.size()] = static_cast<char>(random() & 0xff);
                break;
            }
            case 1: {  // pieces of the syntax in random order
                int count = static_cast<int>(random() % 400);
                for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
                break;
            }
            default: {  // plain random bytes, some long enough to cross the file refill
                // One text in four has 49000 to 51999 bytes, the others 0 to 1999.
                size_t length = random() % 4 == 0 ? 49000 + random() % 3000 : random() % 2000;
                text.resize(length);
                for (char& c : text) c = static_cast<char>(random() & 0xff);
                break;
            }
        }
        ReadWithMemory(text);
        ReadWithFile(dir.File("fuzz.txt"), text);
        ReadWithStrings(text);
        if (HasFailure()) return;
    }
    // Thirty rounds mean ten of each kind of text, so a slow machine cannot pass after hardly
    // testing anything.
    EXPECT_GE(rounds, 30) << "too few rounds ran in the time allowed";
}
