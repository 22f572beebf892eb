/*
 * Exercises the scene text format over its streams: AFileIO on files, MemCmdIO on host handles,
 * StringsIO on arrays of C strings and TerminalIO in place of standard input and output. Trees are
 * written as nested begin and end blocks, read back through ReadInto and written again, so a loss
 * shows up as a difference in the text. Other tests work on single tokens, raw bytes, typed
 * values, or the recovery from unknown keywords and the message it leaves in CommandEnabler. Tests
 * that attach a handle first create a HeapHost, which supplies the memory callbacks the stream
 * uses.
 */
#include "foundation/AFile.h"
#include "foundation/AFileIO.h"
#include "foundation/CommandEnabler.h"
#include "foundation/CommandIO.h"
#include "foundation/MemCmdIO.h"
#include "foundation/StringsIO.h"
#include "foundation/TerminalIO.h"

#include "platform/HostInData.h"

#include "SceneTextTestClasses.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using scenetest::ReadInto;
using scenetest::TestDocument;
using scenetest::TestLeaf;
using scenetest::TestNode;

namespace {

// A host whose memory callbacks run on the C heap, current for the test's lifetime.
class HeapHost {
public:
    // The scope is given the address of inData before utils is filled in. It works because the
    // data is looked up through that address later, which also lets a test swap utils afterwards.
    HeapHost() : scope(&inData) { inData.utils = HeapHostMemory::Callbacks(); }
    HostInData inData;

private:
    // Declared after inData and therefore destroyed before it, so the scope ends while the data it
    // was given still exists.
    ScopedHostInData scope;
};

std::string WriteTreeToFile(TestNode& tree, const std::string& path) {
    TestDocument document;
    AFileIO io(&document, 0);
    EXPECT_EQ(io.OpenOutput(path.c_str()), 0);
    EXPECT_EQ(tree.WriteBlock(io), 0);
    // The output is closed before the file is read back, so no text is left waiting in the
    // stream's buffer.
    EXPECT_EQ(io.CloseOutput(), 0);
    return tolbtest::ReadWholeFile(path);
}

// The text a MemCmdIO leaves in a handle, from the offset on, up to the bytes used.
std::string WriteTreeToMemory(TestNode& tree, int offset = 8) {
    const HostUtilityCallbacks* utils = HeapHostMemory::Callbacks();
    // Small on purpose: 64 bytes do not hold a real tree, so finishing has to resize the handle.
    HostHandle handle = utils->newHandle(64);
    std::string text;
    {
        TestDocument document;
        MemCmdIO io(&document);
        EXPECT_EQ(io.AttachForWriting(handle, offset), 0);
        EXPECT_EQ(tree.WriteBlock(io), 0);
        EXPECT_EQ(io.FinishWriting(), 0);
        // BytesWritten does not include the offset. With offset 8 and n bytes written, 8 + n are
        // used and the handle is one byte longer than that.
        int used = offset + io.BytesWritten();
        EXPECT_EQ(static_cast<int>(utils->getHandleSize(handle)), used + 1);
        auto* bytes = static_cast<const char*>(utils->lockHandle(handle));
        text.assign(bytes + offset, bytes + used);
        utils->unlockHandle(handle);
    }
    // Checked after the inner block, when the stream has been destroyed, so a lock still held by
    // then belongs to nobody and would be a leak.
    EXPECT_EQ(HeapHostMemory::LockCount(handle), 0);
    utils->disposeHandle(handle);
    return text;
}

std::unique_ptr<TestNode> ReadTreeFromFile(const std::string& path, int* outResult = nullptr) {
    TestDocument document;
    AFileIO io(&document, 0);
    EXPECT_EQ(io.OpenInput(path.c_str()), 0);
    int result = ReadInto(io, document);
    if (outResult != nullptr) *outResult = result;
    // The document dies with this function, so the tree has to be moved out. A member is not moved
    // implicitly on return, and a unique_ptr cannot be copied.
    return std::move(document.top);
}

std::unique_ptr<TestNode> ReadTreeFromMemory(const std::string& text, int* outResult = nullptr) {
    const HostUtilityCallbacks* utils = HeapHostMemory::Callbacks();
    // Sized to exactly the 8 leading bytes plus the text, with no terminator, so the reader must
    // find the end from the handle's size or the end mark.
    HostHandle handle = utils->newHandle(text.size() + 8);
    auto* bytes = static_cast<char*>(utils->lockHandle(handle));
    // Eight bytes that are not scene text stand in front. Reading starts at offset 8, the same
    // offset WriteTreeToMemory uses by default.
    std::memcpy(bytes, "FLAT\0\0\0\0", 8);
    std::memcpy(bytes + 8, text.data(), text.size());
    utils->unlockHandle(handle);
    TestDocument document;
    int result = 0;
    {
        MemCmdIO io(&document);
        EXPECT_EQ(io.AttachForReading(handle, 8), 0);
        result = ReadInto(io, document);
    }
    EXPECT_EQ(HeapHostMemory::LockCount(handle), 0);
    utils->disposeHandle(handle);
    if (outResult != nullptr) *outResult = result;
    return std::move(document.top);
}

// All tokens of a file as the file stream gives them.
std::vector<std::string> FileTokens(const std::string& path, int bufferSize = 2048,
                                    int* outLastCounter = nullptr) {
    TestDocument document;
    AFileIO io(&document, 0);
    EXPECT_EQ(io.OpenInput(path.c_str()), 0);
    std::vector<std::string> tokens;
    std::vector<char> buffer(static_cast<size_t>(bufferSize));
    // Any result other than 0 ends the loop, so the end of the input and a failure look alike
    // here; callers judge by the tokens collected.
    while (io.NextToken(buffer.data(), bufferSize) == 0) {
        tokens.emplace_back(buffer.data());
        // Overwritten for each token, so the caller is left with the position after the last one.
        // It stays as it was if there was no token at all.
        if (outLastCounter != nullptr) *outLastCounter = io.BytePosition();
    }
    return tokens;
}

// The leaf's text, written by hand: a hex line carries no line feed of its own.
constexpr char kSmallTreeFileText[] =
    " begin TestNode\n"
    "  name \"top\"\n"
    "  begin TestLeaf 0\n"
    "   label \"say \\\"hi\\\"\"\n"
    "   weight 1.5\n"
    "   on on\n"
    "   rgba 0.250000 0.500000 0.750000 1.000000\n"
    "   blob 3\n"
    "   000fff"
    "  end TestLeaf\n"
    " end TestNode\n";

// The memory stream ends each line once; a line without a line end of its own (the
// hex line) gets one.
constexpr char kSmallTreeMemoryText[] =
    " begin TestNode\n"
    "  name \"top\"\n"
    "  begin TestLeaf 0\n"
    "   label \"say \\\"hi\\\"\"\n"
    "   weight 1.5\n"
    "   on on\n"
    "   rgba 0.250000 0.500000 0.750000 1.000000\n"
    "   blob 3\n"
    "   000fff\n"
    "  end TestLeaf\n"
    " end TestNode\n"
    " **EndOfStream**\n";

std::unique_ptr<TestNode> MakeSmallTree() {
    auto top = std::make_unique<TestNode>();
    top->name = "top";
    auto leaf = std::make_unique<TestLeaf>();
    // The quotes force escaping in the written text, and the numbers below are exact in binary, so
    // their printed forms are certain.
    leaf->label = "say \"hi\"";
    leaf->weight = 1.5;
    leaf->on = 1;
    leaf->rgba[0] = 0.25f;
    leaf->rgba[1] = 0.5f;
    leaf->rgba[2] = 0.75f;
    leaf->rgba[3] = 1.0f;
    // 15 must be written as 0f; without the leading zero the digits of neighbouring bytes would
    // run together.
    leaf->blob = {0, 15, 255};
    top->children.push_back(std::move(leaf));
    return top;
}

}  // namespace

TEST(SceneTextWrite, BlockLayoutMatchesHandWrittenText) {
    HeapHost host;
    tolbtest::TempDir dir;
    auto tree = MakeSmallTree();
    EXPECT_EQ(WriteTreeToFile(*tree, dir.File("small.txt")), kSmallTreeFileText);
    EXPECT_EQ(WriteTreeToMemory(*tree), kSmallTreeMemoryText);
}

TEST(SceneTextWrite, BodyFailureStillWritesEndLine) {
    struct Failing : CommandEnabler {
        // Writes one line and then fails, so the file shows whether the block was still closed.
        // The class is only written here, which is why a null command table is enough.
        int WriteBody(CommandIO& io) override {
            io.PrintLine("x 1\n");
            return -1;
        }
        NameTable* CommandTable() const override { return nullptr; }
        const char* ClassName() const override { return "Failing"; }
    } failing;
    tolbtest::TempDir dir;
    TestDocument document;
    {
        AFileIO io(&document, 0);
        ASSERT_EQ(io.OpenOutput(dir.File("f.txt").c_str()), 0);
        EXPECT_EQ(failing.WriteBlock(io), -1);
    }
    // Read after the stream is gone, so all its text has reached the file. The end line is there
    // although the body returned -1, which keeps the nesting intact.
    EXPECT_EQ(tolbtest::ReadWholeFile(dir.File("f.txt")), " begin Failing\n  x 1\n end Failing\n");
}

TEST(SceneTextRoundTrip, TreeReadsBackAndWritesAgainByteIdentical) {
    HeapHost host;
    tolbtest::TempDir dir;
    auto tree = scenetest::MakeSampleTree(6);

    std::string fileText = WriteTreeToFile(*tree, dir.File("a.txt"));
    // A value that the reads are not expected to return, so a result that was never stored cannot
    // pass for success.
    int result = -99;
    auto fromFile = ReadTreeFromFile(dir.File("a.txt"), &result);
    // ASSERT rather than EXPECT, because the tree is dereferenced next.
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(result, 0) << CommandEnabler::ReadingMessage();
    // EXPECT_TRUE on the comparison keeps both whole texts out of the failure output.
    EXPECT_TRUE(WriteTreeToFile(*fromFile, dir.File("b.txt")) == fileText);

    std::string memoryText = WriteTreeToMemory(*tree);
    auto fromMemory = ReadTreeFromMemory(memoryText, &result);
    ASSERT_NE(fromMemory, nullptr);
    EXPECT_EQ(result, 0) << "**EndOfStream** ends the input quietly";
    EXPECT_TRUE(WriteTreeToMemory(*fromMemory) == memoryText);

    // Values survive both streams: spot checks against the source tree.
    for (TestNode* read : {fromFile.get(), fromMemory.get()}) {
        ASSERT_EQ(read->children.size(), tree->children.size());
        // The casts are unchecked. They rely on the layout of the sample tree: leaves at indexes 0
        // and 5, and the inner node after the six leaves at index 6.
        auto& leaf0 = static_cast<TestLeaf&>(*read->children[0]);
        EXPECT_EQ(leaf0.label, "say \"hi\" #0");
        auto& leaf5 = static_cast<TestLeaf&>(*read->children[5]);
        EXPECT_EQ(leaf5.blob, static_cast<TestLeaf&>(*tree->children[5]).blob);
        EXPECT_DOUBLE_EQ(leaf5.weight, -6.249);
        EXPECT_EQ(leaf5.on, 1);
        auto& inner = static_cast<TestNode&>(*read->children[6]);
        EXPECT_EQ(inner.name, "inner");
        EXPECT_DOUBLE_EQ(static_cast<TestLeaf&>(*inner.children[0]).weight, 3e10);
    }
}

// Values that end in a backslash, hold backslashes before quotes or read like the memory
// stream's end mark come back whole through both streams, and the lines after them stay
// lines of their own.
TEST(SceneTextRoundTrip, QuotedValuesReadBackWhole) {
    HeapHost host;
    tolbtest::TempDir dir;
    const std::string labels[] = {
        "dir\\", "\\", "\\\\server\\share\\", "a\\\"b", "\"\\\"", "c:\\dir\\x", "**EndOfStream**", "",
    };
    for (const std::string& label : labels) {
        SCOPED_TRACE(label);
        auto tree = scenetest::MakeSampleTree(2);
        static_cast<TestLeaf&>(*tree->children[0]).label = label;
        WriteTreeToFile(*tree, dir.File("q.txt"));
        int result = -99;
        auto fromFile = ReadTreeFromFile(dir.File("q.txt"), &result);
        EXPECT_EQ(result, 0) << CommandEnabler::ReadingMessage();
        auto fromMemory = ReadTreeFromMemory(WriteTreeToMemory(*tree), &result);
        EXPECT_EQ(result, 0) << CommandEnabler::ReadingMessage();
        for (TestNode* read : {fromFile.get(), fromMemory.get()}) {
            ASSERT_NE(read, nullptr);
            ASSERT_EQ(read->children.size(), tree->children.size());
            EXPECT_EQ(static_cast<TestLeaf&>(*read->children[0]).label, label);
            // The following leaf shows that the label before it ended where it should and did not
            // swallow what came after.
            EXPECT_EQ(static_cast<TestLeaf&>(*read->children[1]).label, "plain 1");
        }
    }
}

// At namespace scope so that the lambda in the next test can count without capturing anything.
int resizeCount = 0;

TEST(SceneTextRoundTrip, MemoryHandleIsSizedOnceAndKeepsText) {
    HeapHost host;
    HostUtilityCallbacks counting = *HeapHostMemory::Callbacks();
    counting.resizeHandle = [](uint64_t size, HostHandle* handle) {
        ++resizeCount;
        return HeapHostMemory::Callbacks()->resizeHandle(size, handle);
    };
    // The helpers take their own handles from the plain callbacks, so only resizes the stream
    // makes through the host data reach the counter.
    host.inData.utils = &counting;
    auto tree = scenetest::MakeSampleTree(4000);
    // Set back here rather than relied on to be 0, so the test also holds when it runs repeatedly
    // in one process.
    resizeCount = 0;
    std::string text = WriteTreeToMemory(*tree, 8);
    // The text gathers apart and the 64-byte handle is resized once, to the text's size.
    ASSERT_GT(text.size(), 300000u);
    EXPECT_EQ(resizeCount, 1);
    int result = 0;
    auto back = ReadTreeFromMemory(text, &result);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->children.size(), tree->children.size());
    EXPECT_TRUE(WriteTreeToMemory(*back, 8) == text);
    // Each helper disposes the handle it created, so after two writes and a read none may be left.
    EXPECT_EQ(HeapHostMemory::LiveHandleCount(), 0);
}

// Items placed so that they straddle the file stream's 49,999-byte refill at every
// offset read the same tokens as anywhere else.
TEST(SceneTextFileStream, ItemsStraddlingTheRefillReadTheSame) {
    struct Case {
        const char* name;
        std::string item;
        std::vector<std::string> tokens;
    };
    // Longer than the stream's token limit, so it has to come back cut, and its unread rest must
    // not turn up as another token.
    const std::string longWord(3000, 'w');
    // Before a quote, two backslashes stand for one and an odd one left over escapes the quote:
    // three before a quote give one backslash and a quote, and forty before the closing quote give
    // twenty. Elsewhere backslashes are plain text. Items holding a zero byte state their length,
    // because a string built from the bare literal would stop at that byte.
    const Case cases[] = {
        {"unquoted token", "abcdefgh", {"abcdefgh"}},
        {"quoted token with blanks and #", "\"a b # c\"", {"a b # c"}},
        {"escaped quote", "\"x\\\"y\\\"z\"", {"x\"y\"z"}},
        {"backslash not before a quote", "\"c:\\dir\\x\"", {"c:\\dir\\x"}},
        {"doubled backslash before the closing quote", "\"dir\\\\\" x", {"dir\\", "x"}},
        {"odd run of backslashes before a quote", "\"a\\\\\\\"b\"", {"a\\\"b"}},
        {"backslash pairs elsewhere stand for themselves", "\"\\\\srv\\x\"", {"\\\\srv\\x"}},
        {"long run of backslashes", "\"" + std::string(40, '\\') + "\" q", {std::string(20, '\\'), "q"}},
        {"quoted over a line end", "\"one\ntwo\"", {"one\ntwo"}},
        {"comment", "# skip \"me\" please\nafter", {"after"}},
        {"two comment lines", "#a\n#bb\nz", {"z"}},
        {"hash inside a token", "ab#cd", {"ab#cd"}},
        {"empty quoted", "\"\" q", {"", "q"}},
        {"crlf separated", "k1\r\nk2", {"k1", "k2"}},
        {"long token over the refill", longWord, {longWord.substr(0, AFileIO::kMaxTokenChars)}},
        // A zero byte ends its line's text, as in the memory stream, wherever the refill falls.
        {"zero byte ends its line", std::string("ab\0cd ef\ngh", 11), {"ab", "gh"}},
        {"zero byte in a quoted token", std::string("\"ab\0cd\" x\ny", 11), {"ab", "y"}},
        {"zero byte in a comment", std::string("#a\0b\nz", 6), {"z"}},
        {"zero byte alone on a line", std::string("\0\nq", 3), {"q"}},
    };
    tolbtest::TempDir dir;
    const std::string path = dir.File("straddle.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The words around the item prove that the stream is in step again after it, not only that
        // the item itself was read.
        std::vector<std::string> expected = {"start"};
        expected.insert(expected.end(), c.tokens.begin(), c.tokens.end());
        expected.push_back("tail");
        const int length = static_cast<int>(c.item.size());
        std::vector<int> offsets;
        // From one byte behind the refill to a start early enough for the whole item and the blank
        // after it to lie in front of it.
        for (int back = -1; back <= length + 1; ++back) {
            // Each offset writes and reads a file of about 50,000 bytes, so the middle of a long
            // item is left out: the 3000-character word is tried at 30 offsets (-1 to 24 and 2998
            // to 3001) instead of 3003.
            if (back <= 24 || back >= length - 2) offsets.push_back(back);
        }
        for (int back : offsets) {
            SCOPED_TRACE("item starts " + std::to_string(back) + " bytes before the refill");
            std::string text = "start";
            // Pads with blanks so that the item starts at kInputChunk - back: with back 0 it
            // begins exactly at the refill, with back 3 three of its bytes come before it.
            text.resize(static_cast<size_t>(AFileIO::kInputChunk - back), ' ');
            text += c.item;
            text += " tail\n";
            ASSERT_TRUE(tolbtest::WriteWholeFile(path, text));
            // Not -1, which is the position reported before anything is read, so a counter that
            // was never set is told apart from it.
            int counter = -2;
            // The buffer is larger than the longest item, so a cut can only come from the stream's
            // own limit.
            EXPECT_EQ(FileTokens(path, 4096, &counter), expected);
            // The counter is the offset of the last byte consumed: the final line feed.
            EXPECT_EQ(counter, static_cast<int>(text.size()) - 1);
        }
    }
}

TEST(SceneTextFileStream, LogLinesEndWithALineFeed) {
    tolbtest::TempDir dir;
    TestDocument document;
    {
        AFileIO io(&document, 0);
        ASSERT_EQ(io.OpenLog(dir.File("log.txt").c_str()), 0);
        // Blocks on a fresh stream start with one blank; with one more object on the stack the
        // line gets two.
        io.PushObject(&document);
        // Lines may also be formatted straight into the line buffer. The text has no line feed,
        // and WriteLogLine adds it.
        std::snprintf(io.LineBuffer(), CommandIO::LineBufferSize(), "note %d", 7);
        EXPECT_EQ(io.WriteLogLine(), 0);
        EXPECT_EQ(io.WriteLine(), -1) << "no output attached";
    }
    EXPECT_EQ(tolbtest::ReadWholeFile(dir.File("log.txt")), "  note 7\n");
}

TEST(SceneTextFileStream, ByteCounterAfterFirstTokenIsItsDelimiter) {
    tolbtest::TempDir dir;
    ASSERT_TRUE(tolbtest::WriteWholeFile(dir.File("b.txt"), "begin TestNode\n"));
    TestDocument document;
    AFileIO io(&document, 0);
    EXPECT_EQ(io.BytePosition(), -1);
    ASSERT_EQ(io.OpenInput(dir.File("b.txt").c_str()), 0);
    char token[256];
    ASSERT_EQ(io.NextToken(token, sizeof token), 0);
    EXPECT_STREQ(token, "begin");
    // "begin" fills bytes 0 to 4, so the position is 5, the blank that ended the token. It is not
    // the start of the next one.
    EXPECT_EQ(io.BytePosition(), 5);
}

TEST(SceneTextFileStream, TokensAreCutToTheCallersBuffer) {
    struct Case {
        const char* name;
        std::string text;
        int size;
        std::vector<std::string> tokens;
    };
    // The part of a token that does not fit is dropped and does not come back as the next token:
    // with size 4, "abcdefgh next" gives "abc" and then "nex". A quote that is never closed ends
    // the input without a partial token.
    const Case cases[] = {
        {"cut to size - 1", "abcdefgh next", 4, {"abc", "nex"}},
        {"huge token cut to 1023 then to the buffer",
         std::string(100000, 'x') + " y",
         2000,
         {std::string(1023, 'x'), "y"}},
        {"huge quoted token", "\"" + std::string(70000, 'q') + "\" z", 300, {std::string(299, 'q'), "z"}},
        {"last token without line feed", "a b", 16, {"a", "b"}},
        {"unclosed quote at the end gives nothing", "a \"open", 16, {"a"}},
        {"zero byte ends the chunk's data", std::string("a\0b", 3) + " c", 16, {"a"}},
    };
    tolbtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tolbtest::WriteWholeFile(dir.File("t.txt"), c.text));
        EXPECT_EQ(FileTokens(dir.File("t.txt"), c.size), c.tokens);
    }
}

TEST(SceneTextFileStream, RawBytesFollowTheLastDelimiterAcrossRefills) {
    tolbtest::TempDir dir;
    std::string payload;
    // Since 7 is odd, i * 7 + 1 runs through all 256 byte values, so the payload holds zero bytes,
    // quotes and line feeds that raw reading must pass on untouched.
    for (int i = 0; i < 60000; ++i) payload += static_cast<char>(i * 7 + 1);
    std::string text = "count 60000\n" + payload + "after\n";
    ASSERT_TRUE(tolbtest::WriteWholeFile(dir.File("r.txt"), text));
    TestDocument document;
    AFileIO io(&document, 0);
    ASSERT_EQ(io.OpenInput(dir.File("r.txt").c_str()), 0);
    char token[64];
    ASSERT_EQ(io.NextToken(token, sizeof token), 0);
    ASSERT_EQ(io.NextToken(token, sizeof token), 0);
    std::string bytes(60000, '\0');
    // Starts right behind the line feed that ended "60000". With 60,000 bytes to fetch and a
    // refill at 49,999, the data has to be joined from more than one chunk.
    ASSERT_EQ(io.ReadBytes(bytes.data(), 60000), 0);
    EXPECT_EQ(bytes, payload);
    // Tokens go on exactly where the raw bytes stopped. A count wrong by one would show in this
    // word.
    ASSERT_EQ(io.NextToken(token, sizeof token), 0);
    EXPECT_STREQ(token, "after");
    EXPECT_EQ(io.ReadBytes(bytes.data(), 10), -1) << "past the end";
}

TEST(SceneTextFileStream, SyncInputPositionPutsTheFileAfterTheText) {
    tolbtest::TempDir dir;
    const std::string path = dir.File("s.bin");
    ASSERT_TRUE(tolbtest::WriteWholeFile(path, "HDR!size 4\n\r\nRAWBYTES"));
    // Opened by the test and only lent to the stream. Being declared before io, it also outlives
    // it.
    AFile file(path.c_str());
    ASSERT_EQ(file.OpenRead(), 0);
    char header[4];
    ASSERT_EQ(file.Read(header, 4), 4);
    TestDocument document;
    AFileIO io(&document, 0);
    ASSERT_EQ(io.AttachInputFile(&file), 0);
    // The 4 header bytes were read from the file directly, so the text starts at offset 4, and the
    // base has to be set there before the first token.
    ASSERT_EQ(io.SetInputBase(), 0);
    char token[64];
    ASSERT_EQ(io.NextToken(token, sizeof token), 0);
    ASSERT_EQ(io.NextToken(token, sizeof token), 0);
    EXPECT_STREQ(token, "4");
    // The stream reads ahead, so the file's own position is beyond the tokens delivered. Syncing
    // moves it back and also past the empty line: the text's line feed is at 10, the carriage
    // return and line feed at 11 and 12, and the raw bytes start at 13.
    ASSERT_EQ(io.SyncInputPosition(), 0);
    // Zero-filled and one longer than the data, so the 8 bytes read form a terminated string.
    char raw[9] = {};
    ASSERT_EQ(file.Read(raw, 8), 8);
    EXPECT_STREQ(raw, "RAWBYTES");
}

namespace {

struct ReadCase {
    const char* name;
    std::string text;
    int result;
    std::string message;  // expected reading message after the last command
};

// Reads text (into a document) with the file stream and compares the last message left
// by a command; the byte positions in the expected messages are offsets of the delimiter
// after the token named.
void RunReadCase(const ReadCase& c, std::string* outName = nullptr) {
    tolbtest::TempDir dir;
    ASSERT_TRUE(tolbtest::WriteWholeFile(dir.File("in.txt"), c.text));
    TestDocument document;
    AFileIO io(&document, 0);
    ASSERT_EQ(io.OpenInput(dir.File("in.txt").c_str()), 0);
    std::vector<std::string> messages;
    int result = ReadInto(io, document, &messages);
    EXPECT_EQ(result, c.result);
    // An empty expected message stands for a run in which no command left one.
    EXPECT_EQ(messages.empty() ? std::string() : messages.back(), c.message);
    EXPECT_LE(messages.size(), 1u) << "one message per command at most, and only one command here goes wrong";
    if (outName != nullptr && document.top) *outName = document.top->name;
}

// The format must take a string, a string and an integer in that order, as the three constants
// below do. The offset is narrowed to int to match %d.
std::string Message(const char* format, const std::string& token, const char* className, size_t at) {
    char text[512];
    std::snprintf(text, sizeof text, format, token.c_str(), className, static_cast<int>(at));
    return text;
}

constexpr char kWarning[] =
    "Warning: Recovering from scene data error for command <<%s>> for class <<%s>> at byte %d.";
constexpr char kError[] = "Error processing scene command <<%s>> for class <<%s>> at byte %d.";
constexpr char kUnknown[] = "Scene error: unknown command <<%s>> for class <<%s>> at byte %d.";

std::string Unknowns(int n) {
    std::string text;
    // Every word is followed by a blank, so further text can be attached directly, and "bogus1" is
    // found first at its own place, ahead of "bogus10".
    for (int i = 1; i <= n; ++i) text += "bogus" + std::to_string(i) + " ";
    return text;
}

}  // namespace

TEST(SceneTextReading, RecoveryWarningsAndErrors) {
    const std::string threeBefore = "begin TestNode\n bogus1 bogus2 bogus3 name \"n\"\n";
    // These two texts sit on either side of the limit: after 99 unknown words the 100th try finds
    // a known one and reading goes on, while a 100th unknown word ends it.
    const std::string ninetyNine = "begin TestNode\n" + Unknowns(99) + "name \"n\"\n";
    const std::string hundred = "begin TestNode\n" + Unknowns(100) + "name \"n\"\n";
    const std::string wrongEnd = "begin TestNode\n end TestLeaf\n";
    // Positions count from the start of the file: in the first text "bogus1" starts at 16 and is 6
    // long, so the message says byte 22. Several texts have no end line and still give 0, because
    // running out of input where a keyword is due is not an error. Running out where a value is
    // due is, and with no delimiter left the position is then that of the last byte.
    const ReadCase cases[] = {
        // The first unknown keyword leaves the warning; the known one still runs and the
        // message stays with that command.
        {"three unknown before a known keyword", threeBefore, 0,
         Message(kWarning, "bogus1", "TestNode", threeBefore.find("bogus1") + 6)},
        {"99 unknown, the 100th attempt is known", ninetyNine, 0,
         Message(kWarning, "bogus1", "TestNode", ninetyNine.find("bogus1") + 6)},
        {"100 unknown give up", hundred, -1,
         Message(kUnknown, "bogus100", "TestNode", hundred.find("bogus100") + 8)},
        {"end naming another class", wrongEnd, -1, Message(kError, "end", "TestNode", wrongEnd.size() - 1)},
        {"end of stream token", "begin TestNode\n**EndOfStream**\n", -3, ""},
        {"comment line and trailing comment",
         "begin TestNode\n# a comment line\nname \"n\" #trailing words\nend TestNode\n", 0, ""},
        {"keyword before a comment token", "begin TestNode\nname n#x\nend TestNode\n", 0, ""},
        {"bad begin class", "begin TestNode\nbegin Nonsense\n", -1,
         Message(kError, "begin", "TestNode", std::string("begin TestNode\nbegin Nonsense").size())},
        {"bad number", "begin TestNode\nbegin TestLeaf 0\nweight abc\n", -1,
         Message(kError, "weight", "TestLeaf",
                 std::string("begin TestNode\nbegin TestLeaf 0\nweight abc").size())},
        {"truncated inside a block", "begin TestNode\nname", -1,
         Message(kError, "name", "TestNode", std::string("begin TestNode\nname").size() - 1)},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunReadCase(c);
    }
}

TEST(SceneTextReading, UnknownKeywordsLeaveTheCommandTableAsItWas) {
    TestNode node;
    int before = scenetest::nodeTable.Count();
    tolbtest::TempDir dir;
    ASSERT_TRUE(tolbtest::WriteWholeFile(dir.File("u.txt"), "begin TestNode\n" + Unknowns(150)));
    TestDocument document;
    AFileIO io(&document, 0);
    ASSERT_EQ(io.OpenInput(dir.File("u.txt").c_str()), 0);
    // The 150 unknown words are past the limit, so this read gives up with -1. Looking them up
    // must not have added entries to the table, which the count below checks.
    EXPECT_EQ(ReadInto(io, document), -1);
    EXPECT_EQ(scenetest::nodeTable.Count(), before);
}

TEST(SceneTextReading, EmptyStackAndLongMessages) {
    TestDocument document;
    MemCmdIO io(&document);
    io.PopObject();
    EXPECT_EQ(io.StackDepth(), 0);
    // With nothing on the stack there is no object to take a command, so the call fails with its
    // own message before any input matters; none is attached here.
    EXPECT_EQ(io.ProcessNextCommand(), -1);
    EXPECT_STREQ(CommandEnabler::ReadingMessage(), "Error processing command stack while loading scene.");

    // A 255-character unknown keyword and a 200-character class name: the message is
    // cut to 271 characters.
    struct LongName : CommandEnabler {
        std::string name = std::string(200, 'C');
        int WriteBody(CommandIO&) override { return 0; }
        NameTable* CommandTable() const override { return nullptr; }
        const char* ClassName() const override { return name.c_str(); }
    } longName;
    tolbtest::TempDir dir;
    ASSERT_TRUE(tolbtest::WriteWholeFile(dir.File("l.txt"), std::string(600, 'k') + "\n"));
    AFileIO file(&longName, 0);
    ASSERT_EQ(file.OpenInput(dir.File("l.txt").c_str()), 0);
    EXPECT_EQ(file.ProcessNextCommand(), 0) << "end of input while looking for a keyword";
    std::string message = CommandEnabler::ReadingMessage();
    // The fixed text up to << takes 56 characters, so 215 of the k's fit and the cut falls inside
    // the keyword. The class name and position are lost.
    EXPECT_EQ(message.size(), 271u);
    EXPECT_EQ(message.substr(0, 57), "Warning: Recovering from scene data error for command <<k");
}

TEST(SceneTextReading, EscapeQuotes) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    // The text is rewritten in place in 256 bytes, so at most 255 characters remain. An escape
    // that does not fit whole is left out: after 254 characters a quote would need two more. In
    // the last row the two backslashes land at 254 and 255 with no room to double them, and the
    // run is removed, as it would otherwise escape the closing quote.
    const Case cases[] = {
        {"no quotes untouched", "plain \\ text", "plain \\ text"},
        {"quotes escaped", "a\"b\"", "a\\\"b\\\""},
        {"only a quote", "\"", "\\\""},
        {"cut before a quote that does not fit", std::string(254, 'x') + "\"", std::string(254, 'x')},
        {"cut at 255 characters", std::string(200, 'y') + "\"" + std::string(54, 'y'),
         std::string(200, 'y') + "\\\"" + std::string(53, 'y')},
        {"backslash at the end doubled", "dir\\", "dir\\\\"},
        {"backslashes before a quote doubled", "a\\\"b", "a\\\\\\\"b"},
        {"backslashes elsewhere single", "c:\\x\\y", "c:\\x\\y"},
        {"single run cut at the end goes", "\"\"" + std::string(249, 'x') + "\\\\" + "zz",
         "\\\"\\\"" + std::string(249, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[256] = {};
        // Copies the terminator too. The longest inputs have 255 characters and just fit.
        std::memcpy(buffer, c.in.c_str(), c.in.size() + 1);
        EscapeQuotes(buffer);
        EXPECT_EQ(std::string(buffer), c.out);
    }
}

TEST(SceneTextValues, TypedReads) {
    struct Case {
        const char* name;
        const char* text;
        const char* kind;
        int result;
        double value;
    };
    // Switches and unsigned numbers must use up the whole token, so "192ion" and "25px" fail,
    // while a double accepts "1.5abc" as 1.5. A switch is not limited to 0 and 1: "-7" comes back
    // as -7. For unsigned, -1 wraps to 4294967295, but 4294967296 is refused.
    const Case cases[] = {
        {"switch on", "on", "switch", 0, 1},
        {"switch off", "off", "switch", 0, 0},
        {"switch number", "-7", "switch", 0, -7},
        {"switch capitalised fails", "On", "switch", -1, 0},
        {"switch garbage fails", "x1", "switch", -1, 0},
        {"switch with letters after the number fails", "192ion", "switch", -1, 0},
        {"quoted number with a leading blank", "\" 5\"", "switch", 0, 5},
        {"double", "2.5e3", "double", 0, 2500},
        {"double with sign", "+0.5", "double", 0, 0.5},
        {"double trailing text accepted as sscanf does", "1.5abc", "double", 0, 1.5},
        {"double garbage fails", "abc", "double", -1, 0},
        {"double at the end of input fails", "", "double", -1, 0},
        {"unsigned", "4294967295", "unsigned", 0, 4294967295.0},
        {"unsigned out of range fails", "4294967296", "unsigned", -1, 0},
        {"unsigned negative wraps like %u", "-1", "unsigned", 0, 4294967295.0},
        {"unsigned with letters after the number fails", "25px", "unsigned", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* strings[] = {c.text, nullptr};
        TestDocument document;
        StringsIO io(&document);
        io.SetStrings(strings, 0);
        double got = 0;
        int result = -99;
        // A kind other than "switch" and "double" falls through to ReadUnsigned, so a misspelt one
        // tests the wrong method without complaint.
        if (std::strcmp(c.kind, "switch") == 0) {
            int value = 0;
            result = io.ReadSwitch(&value);
            got = value;
        } else if (std::strcmp(c.kind, "double") == 0) {
            result = io.ReadDouble(&got);
        } else {
            uint32_t value = 0;
            result = io.ReadUnsigned(&value);
            got = value;
        }
        EXPECT_EQ(result, c.result);
        // On failure the output is not checked, so the value column of failing rows has no
        // meaning.
        if (result == 0) {
            EXPECT_EQ(got, c.value);
        }
    }
}

TEST(SceneTextValues, ColorsPointsAndHex) {
    // One string per read below; the x in the last makes its third number fail.
    const char* strings[] = {"0.5 0.25 1", "1 2 3 4 5 6", "7 8 x", nullptr};
    TestDocument document;
    StringsIO io(&document);
    ASSERT_EQ(io.SetStrings(strings, 0), 0);
    float rgba[4] = {9, 9, 9, 9};
    ASSERT_EQ(io.ReadColor(rgba, 3), 0);
    EXPECT_EQ(rgba[0], 0.5f);
    EXPECT_EQ(rgba[2], 1.0f);
    EXPECT_EQ(rgba[3], 9.0f) << "count 3 leaves the fourth float untouched";
    double six[6] = {};
    ASSERT_EQ(io.ReadSixDoubles(six), 0);
    EXPECT_EQ(six[5], 6.0);
    // Values are stored one by one as they are read, so a caller cannot count on its old point
    // surviving a failed read.
    double three[3] = {0, 0, -1};
    EXPECT_EQ(io.ReadPoint3(three), -1);
    EXPECT_EQ(three[0], 7.0) << "values before the failure stay written";
    EXPECT_EQ(three[1], 8.0);

    const unsigned char bytes[] = {0, 15, 255};
    EXPECT_EQ(io.FormatHex(bytes, 3), 0);
    EXPECT_STREQ(io.LineBuffer(), "000fff");
    // 30,000 bytes would need 60,000 digits. The text is cut at whole bytes, 24,999 * 2 = 49,998
    // digits, so no byte is left with half its digits.
    std::vector<unsigned char> many(30000, 0xab);
    io.FormatHex(many.data(), static_cast<int>(many.size()));
    EXPECT_EQ(std::strlen(io.LineBuffer()), 49998u) << "at most 24,999 bytes fit the line buffer";
}

TEST(SceneTextStrings, TokenizerOfCompiledStrings) {
    struct Case {
        const char* name;
        std::vector<const char*> strings;
        int stride;
        std::vector<std::string> tokens;
    };
    // Strings of a fixed 8 bytes each, laid end to end. The second uses all of them, 7 characters
    // and the terminator, and the empty third one ends the list.
    static const char block[3][8] = {"a b", "\"q r\" s", ""};
    // SetStrings takes a pointer to string pointers. With a stride it needs just this one, and
    // finds the others 8 bytes apart.
    static const char* blockStart = block[0];
    const Case cases[] = {
        {"stops at the first empty string", {"x y", "", "never"}, 0, {"x", "y"}},
        {"stops at a null string", {"x", nullptr}, 0, {"x"}},
        {"comment drops the rest of the line", {"a # b c", "d"}, 0, {"a", "d"}},
        {"unclosed quote drops the line", {"a \"b c", "d"}, 0, {"a", "d"}},
        {"no escape in quotes", {"\"a\\\"b\" c"}, 0, {"a\\", "b\"", "c"}},
        {"strings of one block", {}, 8, {"a", "b", "q r", "s"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const char*> strings = c.strings;
        // Without a stride the list is ended by a null pointer, so every row gets one, including
        // those that already stop earlier.
        strings.push_back(nullptr);
        TestDocument document;
        StringsIO io(&document);
        const char* const* source = c.stride == 0 ? strings.data() : &blockStart;
        ASSERT_EQ(io.SetStrings(source, c.stride), 0);
        std::vector<std::string> tokens;
        char token[64];
        while (io.NextToken(token, sizeof token) == 0) tokens.emplace_back(token);
        EXPECT_EQ(tokens, c.tokens);
        EXPECT_FALSE(io.HasInput());
    }
    const char* none[] = {nullptr};
    TestDocument document;
    StringsIO io(&document);
    // A list whose first string is null is refused at once instead of giving an empty input.
    EXPECT_EQ(io.SetStrings(none, 0), -1);
}

namespace {

// Runs the writer with the process's standard output sent to a file.
std::string CaptureStdout(const std::string& path, const std::function<void()>& write) {
    // Text already buffered must leave before descriptor 1 is switched, or it would end up in the
    // file.
    std::fflush(stdout);
    int saved = dup(1);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Descriptor 1 is now a second reference to the file, so fd itself can be closed.
    dup2(fd, 1);
    ::close(fd);
    write();
    // Has to come before the old descriptor is put back; otherwise the buffered lines would go to
    // the real output and be missing from the file.
    std::fflush(stdout);
    dup2(saved, 1);
    ::close(saved);
    return tolbtest::ReadWholeFile(path);
}

}  // namespace

TEST(SceneTextStrings, WritesLinesAsCStringLiterals) {
    tolbtest::TempDir dir;
    // The 30,000 characters check that escaping works on long lines too, where the result is
    // longer than the text in the line buffer.
    const std::string longLine = "name \"" + std::string(30000, 'v') + "\\\"q\\\"" + "\"\n";
    std::string written = CaptureStdout(dir.File("out.txt"), [&] {
        TestDocument document;
        StringsIO io(&document);
        io.PrintLine("weight %g\n", 2.5);
        // Only the text up to the first line feed is written. Backslashes and quotes are both
        // escaped, so each line is a valid C literal followed by a comma.
        io.PrintLine("path \"C:\\dir\" next\nignored");
        std::snprintf(io.LineBuffer(), CommandIO::LineBufferSize(), "%s", longLine.c_str());
        io.WriteLine();
    });
    std::string expectedLong = " \"name \\\"" + std::string(30000, 'v') + "\\\\\\\"q\\\\\\\"\\\"\",\n";
    EXPECT_EQ(written, " \"weight 2.5\",\n \"path \\\"C:\\\\dir\\\" next\",\n" + expectedLong);
}

TEST(SceneTextTerminal, FilesInPlaceOfTheStandardStreams) {
    tolbtest::TempDir dir;
    ASSERT_TRUE(tolbtest::WriteWholeFile(dir.File("in.txt"), "begin TestNode\nname \"n m\"\nend TestNode\n"));
    TestDocument document;
    {
        TerminalIO io(&document);
        // A failed open must leave the stream usable, since the next line opens another file on
        // the same object.
        EXPECT_EQ(io.OpenInput(dir.File("missing/in.txt").c_str()), -1);
        ASSERT_EQ(io.OpenInput(dir.File("in.txt").c_str()), 0);
        ASSERT_EQ(io.OpenOutput(dir.File("out.txt").c_str()), 0);
        EXPECT_EQ(ReadInto(io, document), 0);
        EXPECT_EQ(io.LineCount(), 3);
        ASSERT_NE(document.top, nullptr);
        EXPECT_EQ(document.top->name, "n m");
        // Uses the tree just read, so input and output files are in use on one stream together.
        EXPECT_EQ(document.top->WriteBlock(io), 0);
    }
    EXPECT_EQ(tolbtest::ReadWholeFile(dir.File("out.txt")),
              " begin TestNode\n  name \"n m\"\n end TestNode\n");
}

TEST(SceneTextMemory, EndOfStreamPeekAndRawBytes) {
    HeapHost host;
    const HostUtilityCallbacks* utils = HeapHostMemory::Callbacks();
    // Ten bytes are fewer than the text needs, so FinishWriting has to enlarge the handle.
    HostHandle handle = utils->newHandle(10);
    {
        TestDocument document;
        MemCmdIO io(&document);
        ASSERT_EQ(io.AttachForWriting(handle, 0), 0);
        io.PushObject(&document);
        io.PrintLine("count %d\n", 4);
        // Raw bytes get no indentation and no line end of their own, so the next line starts
        // directly behind the \x04.
        ASSERT_EQ(io.WriteBytes("\x01\x02\n\x04", 4), 0);
        io.PrintLine("\"quoted \\\" \" rest\n");
        // Adds the end mark as a line of its own, indented for the current depth, and sizes the
        // handle to the text plus one byte.
        ASSERT_EQ(io.FinishWriting(), 0);
    }
    const std::string expected = "  count 4\n\x01\x02\n\x04  \"quoted \\\" \" rest\n  **EndOfStream**\n";
    ASSERT_EQ(utils->getHandleSize(handle), expected.size() + 1);
    auto* bytes = static_cast<const char*>(utils->lockHandle(handle));
    EXPECT_EQ(std::string(bytes, expected.size()), expected);
    utils->unlockHandle(handle);

    {
        TestDocument document;
        MemCmdIO io(&document);
        ASSERT_EQ(io.AttachForReading(handle, 0), 0);
        char token[64];
        ASSERT_EQ(io.PeekToken(token, sizeof token), 0);
        EXPECT_STREQ(token, "count");
        ASSERT_EQ(io.NextToken(token, sizeof token), 0);
        EXPECT_STREQ(token, "count") << "a peek at a line's start leaves the line to read again";
        ASSERT_EQ(io.NextToken(token, sizeof token), 0);
        EXPECT_STREQ(token, "4");
        // The raw bytes follow the line feed that ended the count's line, as in a file.
        char raw[5] = {};
        // The line feed inside the raw bytes is data here; reading by count keeps it from ending
        // anything.
        ASSERT_EQ(io.ReadBytes(raw, 4), 0);
        EXPECT_EQ(std::string(raw, 4), std::string("\x01\x02\n\x04", 4));
        ASSERT_EQ(io.NextToken(token, sizeof token), 0);
        EXPECT_STREQ(token, "quoted \" ");
        ASSERT_EQ(io.NextToken(token, sizeof token), 0);
        EXPECT_STREQ(token, "rest");
        // The end mark still lies ahead, so the stream reports input although no token is left.
        // Once the mark is met, both tokens and raw bytes return -3.
        EXPECT_TRUE(io.HasInput());
        EXPECT_EQ(io.NextToken(token, sizeof token), -3);
        EXPECT_FALSE(io.HasInput());
        EXPECT_EQ(io.ReadBytes(raw, 1), -3);
    }
    EXPECT_EQ(HeapHostMemory::LockCount(handle), 0);
    utils->disposeHandle(handle);
}

TEST(SceneTextMemory, LineTokenizerLimits) {
    HeapHost host;
    struct Case {
        const char* name;
        std::string text;
        int size;
        std::vector<std::string> tokens;
    };
    // Unlike in a file, a quoted token here cannot run over a line end: the line end closes it and
    // the text so far is the token. A line longer than the line buffer is still read to its end,
    // so the word after 70,000 characters is found.
    const Case cases[] = {
        {"quoted token ends at the line end", "\"open to end\nnext", 64, {"open to end", "next"}},
        {"empty lines skipped", "\n\n\na\n\n", 64, {"a"}},
        {"line longer than the line buffer",
         std::string(70000, 'L') + " tail",
         64,
         {std::string(63, 'L'), "tail"}},
        // A value (an object's name) that reads like the mark is data: only the bare mark ends.
        {"quoted end-of-stream is a value", "a \"**EndOfStream**\" b", 64, {"a", "**EndOfStream**", "b"}},
        {"bare end-of-stream ends", "a **EndOfStream** b", 64, {"a"}},
        {"zero byte ends the line text", std::string("a\0b c\nd", 7), 64, {"a", "d"}},
    };
    const HostUtilityCallbacks* utils = HeapHostMemory::Callbacks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No byte is added for a terminator, so reading past the text would leave the handle.
        HostHandle handle = utils->newHandle(c.text.size());
        std::memcpy(utils->lockHandle(handle), c.text.data(), c.text.size());
        utils->unlockHandle(handle);
        {
            TestDocument document;
            MemCmdIO io(&document);
            ASSERT_EQ(io.AttachForReading(handle, 0), 0);
            std::vector<std::string> tokens;
            std::vector<char> token(static_cast<size_t>(c.size));
            while (io.NextToken(token.data(), c.size) == 0) tokens.emplace_back(token.data());
            EXPECT_EQ(tokens, c.tokens);
        }
        utils->disposeHandle(handle);
    }
}

TEST(SceneTextSaveFailures, UnwritablePlacesReportFailure) {
    tolbtest::TempDir dir;
    auto tree = MakeSmallTree();
    {
        SCOPED_TRACE("missing folder");
        TestDocument document;
        AFileIO io(&document, 0);
        EXPECT_EQ(io.OpenOutput(dir.File("no/such/folder/x.txt").c_str()), -1);
        // With no output open, writing and closing must both report failure rather than pass
        // quietly, so a caller that ignored the failed open still learns that nothing was saved.
        EXPECT_EQ(tree->WriteBlock(io), -1);
        EXPECT_EQ(io.CloseOutput(), -1);
    }
    {
        SCOPED_TRACE("log in a missing folder");
        TestDocument document;
        AFileIO io(&document, 0);
        EXPECT_EQ(io.OpenLog(dir.File("no/log.txt").c_str()), -1);
    }
    // This device opens normally and then refuses every write for lack of space. It does not exist
    // on all systems, so the block is skipped where it cannot be written.
    if (access("/dev/full", W_OK) == 0) {
        SCOPED_TRACE("device without space");
        TestDocument document;
        AFileIO io(&document, 0);
        ASSERT_EQ(io.OpenOutput("/dev/full"), 0);
        EXPECT_EQ(tree->WriteBlock(io), -1) << "the top-level block pushes its text out";
        // The failure was already reported by WriteBlock, yet closing must report it too, for
        // callers that check only the last step.
        EXPECT_EQ(io.CloseOutput(), -1);
    }
}
