/*
 * Checks that ByteReader acts the same over a block of memory and over a file. The test parameter
 * picks the source: Open fills the reader one way or the other, and from there the test bodies use
 * only the reader, so each runs twice. A separate test covers clamped seeks in memory and the ways
 * of failing to open.
 */
#include "foundation/ByteReader.h"

#include "foundation/Failure.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each behaviour runs over memory and over a file holding the same bytes.
class ByteReaderBoth : public ::testing::TestWithParam<bool> {
protected:
    // The bytes are copied into the fixture first, so the memory behind the pointer given to
    // OpenMemory lasts for the whole test even when the argument is a temporary.
    void Open(const std::string& bytes) {
        data = bytes;
        if (GetParam()) {
            path = dir.File("bytes.bin");
            ASSERT_TRUE(tolbtest::WriteWholeFile(path, data));
            reader.OpenFileChecked(path.c_str());
        } else {
            reader.OpenMemory(data.data(), static_cast<int>(data.size()));
        }
    }

    // Members are destroyed in reverse order, so the reader goes before the folder that holds its
    // file.
    tolbtest::TempDir dir;
    std::string path;
    std::string data;
    ByteReader reader;
};

}  // namespace

TEST_P(ByteReaderBoth, ReadPastTheEnd) {
    Open("abc");
    char buffer[8] = {};
    EXPECT_EQ(reader.Read(buffer, 5), 3);
    EXPECT_EQ(std::string(buffer), "abc");
    EXPECT_FALSE(reader.HasMore());
    EXPECT_EQ(reader.ReadByte(), 0);
    EXPECT_EQ(reader.Read(buffer, 5), 0);
}

TEST_P(ByteReaderBoth, PushBackGivesTheByteAgain) {
    Open(std::string("\x01\xc8zz", 4));
    EXPECT_EQ(reader.ReadByte(), 1);
    int byte = reader.ReadByte();
    // 0xc8 must come back as 200 and not as a negative number, whatever the sign of char.
    EXPECT_EQ(byte, 200);
    reader.PushBack(byte);
    EXPECT_EQ(reader.Tell(), 1);
    char two[2] = {};
    EXPECT_EQ(reader.Read(two, 2), 2) << "the pushed byte goes first";
    EXPECT_EQ(static_cast<unsigned char>(two[0]), 200);
    EXPECT_EQ(two[1], 'z');
    reader.PushBack('q');
    reader.PushBack('r');
    EXPECT_EQ(reader.ReadByte(), 'r') << "a second push replaces the first";
    EXPECT_EQ(reader.ReadByte(), 'z');
}

TEST_P(ByteReaderBoth, WordsAndSkips) {
    // The explicit 12 keeps the zero byte inside the string. That byte separates words just as
    // spaces, tabs and line ends do.
    Open(std::string("  abc\n\0\tdef ", 12) + std::string(400, 'w') + " tail");
    std::string word;
    reader.ReadWordString(word);
    EXPECT_EQ(word, "abc");
    EXPECT_EQ(reader.ReadByte(), '\n') << "the delimiter is left to be read next";
    reader.ReadWordString(word);
    EXPECT_EQ(word, "def");
    reader.ReadWordString(word);
    EXPECT_EQ(word, std::string(255, 'w')) << "a long word is cut to 255 characters";
    reader.ReadWordString(word);
    EXPECT_EQ(word, "tail") << "the rest of the long word was dropped";
    reader.ReadWordString(word);
    EXPECT_EQ(word, "");
    reader.Seek(2);
    // The data is 12 + 400 + 5 = 417 bytes long, so the skip stops there and still returns 0.
    EXPECT_EQ(reader.Skip(1000), 0);
    EXPECT_FALSE(reader.HasMore());
    EXPECT_EQ(reader.Tell(), static_cast<int>(data.size()));
}

INSTANTIATE_TEST_SUITE_P(MemoryAndFile, ByteReaderBoth, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "File" : "Memory";
                         });

TEST(ByteReader, MemorySeekClampsAndFileFailures) {
    const char bytes[] = "0123456789";
    ByteReader reader;
    reader.OpenMemory(bytes, 10);
    struct Case {
        int offset;
        int tell;
    };
    // A seek outside the data is moved to the nearest end and still reports success.
    for (const Case& c : {Case{-5, 0}, Case{20, 10}, Case{4, 4}}) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(reader.Seek(c.offset), 0);
        EXPECT_EQ(reader.Tell(), c.tell);
    }

    tolbtest::TempDir dir;
    const std::string missing = dir.File("absent.ttf");
    ByteReader fromFile;
    // OpenFile does not throw for an absent file: the reader acts as empty but keeps the path.
    // OpenFileChecked is the one that throws.
    fromFile.OpenFile(missing.c_str());
    EXPECT_FALSE(fromFile.HasMore());
    EXPECT_EQ(fromFile.ReadByte(), 0);
    EXPECT_STREQ(fromFile.Path(), missing.c_str());

    ByteReader checked;
    EXPECT_THROW(checked.OpenFileChecked(nullptr), SystemFailure);
    EXPECT_THROW(checked.OpenMemory(nullptr, 3), SystemFailure);
}
