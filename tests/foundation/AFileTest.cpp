/*
 * Checks AFile against real files on disk, along with ReplaceFileWith and a few path helpers. A
 * typical test seeds a file with WriteWholeFile, drives it through an AFile and compares the raw
 * bytes with ReadWholeFile, so a mistake made alike in AFile's reading and writing still shows.
 * Writes are buffered, and a file opened with OpenWrite takes its name only at the close, so
 * finished contents are compared after Close or after a scope has destroyed the AFile. The heard
 * list is the one state kept outside the tests, and the hook test empties it for each case.
 */
#include "foundation/AFile.h"
#include "foundation/FileReplacement.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

// The result tells the kind of failure apart: reading and appending give -1, while OpenWrite and
// OpenReadWrite give 1 when the file cannot be made. Appending to an absent file is a failure, so
// OpenAppend never stands in for creating one here.
TEST(AFileOpen, ResultsOfTheFourOpens) {
    tolbtest::TempDir dir;
    const std::string existing = dir.File("there.bin");
    const std::string missing = dir.File("absent.bin");
    const std::string noFolder = dir.File("no/folder/x.bin");
    const std::string folder = dir.Path().string();
    ASSERT_TRUE(tolbtest::WriteWholeFile(existing, "abc"));
    struct Case {
        const char* name;
        const std::string* path;
        // One member pointer type serves the whole table, so the four opens have to keep the same
        // parameter list.
        int (AFile::*open)(const char*, const char*, int);
        int result;
    };
    const Case cases[] = {
        {"read existing", &existing, &AFile::OpenRead, 0},
        {"read missing", &missing, &AFile::OpenRead, -1},
        {"read a folder", &folder, &AFile::OpenRead, -1},
        {"append existing", &existing, &AFile::OpenAppend, 0},
        {"append missing", &missing, &AFile::OpenAppend, -1},
        {"write into a missing folder", &noFolder, &AFile::OpenWrite, 1},
        {"read-write into a missing folder", &noFolder, &AFile::OpenReadWrite, 1},
        {"write a folder", &folder, &AFile::OpenWrite, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AFile file(c.path->c_str());
        // Default arguments do not travel through a member pointer, so all three are spelled out
        // here although other tests leave them off.
        EXPECT_EQ((file.*c.open)(nullptr, nullptr, 512000), c.result);
        EXPECT_EQ(file.IsOpen(), c.result == 0);
        if (c.result != 0) {
            // Nothing is left for the destructor to close, and the file behaves as closed.
            EXPECT_EQ(file.Size(), 0);
            EXPECT_EQ(file.Write("x", 1), 0);
            EXPECT_EQ(file.Close(), 0);
        }
    }
    // The append case opened and closed this file without writing, which must not shorten or touch
    // it.
    EXPECT_EQ(tolbtest::ReadWholeFile(existing), "abc");
}

// A written file takes its name only whole: until the close (and for ever after a
// failure, an abandon or an exception) the path holds the old bytes, with the old file's
// permissions, a link stays a link, and no hidden file is left beside it.
TEST(AFileReplace, TheOldFileStaysUntilTheNewOneIsWhole) {
    enum class End { Close, Abandon, Exception };
    struct Case {
        const char* name;
        bool throughLink;
        End end;
        const char* expected;
    };
    const Case kCases[] = {
        {"closed", false, End::Close, "new bytes"},
        {"abandoned", false, End::Abandon, "old"},
        {"left by an exception", false, End::Exception, "old"},
        {"closed through a link", true, End::Close, "new bytes"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tolbtest::TempDir dir;
        const std::string target = dir.File("kept.txt");
        const std::string link = dir.File("link.txt");
        ASSERT_TRUE(tolbtest::WriteWholeFile(target, "old"));
        // 0640 differs from the 0644 that a new file gets under the common umask of 022, so a
        // replacement made with default permissions would be noticed.
        ASSERT_EQ(chmod(target.c_str(), 0640), 0);
        if (c.throughLink) ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        const std::string& path = c.throughLink ? link : target;
        try {
            AFile file(path.c_str());
            ASSERT_EQ(file.OpenWrite(), 0);
            ASSERT_EQ(file.Write("new bytes", 9), 9);
            // Flush empties the buffer first. Without it, the next check would pass merely because
            // the new bytes were still in memory, and would say nothing about where they are
            // written.
            ASSERT_EQ(file.Flush(), 0);
            EXPECT_EQ(tolbtest::ReadWholeFile(target), "old") << "nothing replaced before the close";
            if (c.end == End::Close) EXPECT_EQ(file.Close(), 0);
            // The destructor still runs after this at the end of the block, and it must not bring
            // the abandoned bytes back.
            if (c.end == End::Abandon) file.Abandon();
            // Unwinding destroys file without a Close call. The destructor has to tell this from
            // an ordinary scope exit, which does put the file in place, as the tests that write in
            // an inner scope rely on.
            if (c.end == End::Exception) throw 1;
        } catch (int) {
        }
        EXPECT_EQ(tolbtest::ReadWholeFile(target), c.expected);
        struct stat info {};
        ASSERT_EQ(stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0640u) << "the replacement keeps the old permissions";
        if (c.throughLink) {
            struct stat linkInfo {};
            // lstat looks at the link itself; stat would follow it and report a regular file even
            // where the link was intact.
            ASSERT_EQ(lstat(link.c_str(), &linkInfo), 0);
            EXPECT_TRUE(S_ISLNK(linkInfo.st_mode)) << "the link still points at its file";
        }
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            names.push_back(entry.path().filename().string());
        // The directory iterator leaves out only the dot and dot-dot entries, so a leftover with a
        // hidden name would be counted. What should remain is the target, plus the link in the
        // case that made one.
        EXPECT_EQ(names.size(), c.throughLink ? 2u : 1u) << "no hidden file is left";
    }
}

// A program that removes its hidden file when interrupted hears the file's path before the
// file is made, so no moment of its life is unknown to it, and null once it is gone: in
// place after a write, and at once when the file could not be made.
namespace {
// A default HeardPath, with its empty path, stands for a call with null. Whether the file existed
// is recorded during the call, because by the time the test looks the hidden file has already
// gone.
struct HeardPath {
    std::string path;
    bool existedWhenHeard = false;
};
// The hook receives nothing but the path, so what it hears has to be gathered outside the test
// body.
std::vector<HeardPath> heard;
void HearHiddenFile(const char* hiddenPath) {
    heard.push_back(hiddenPath == nullptr ? HeardPath{} : HeardPath{hiddenPath, std::filesystem::exists(hiddenPath)});
}
}  // namespace

// Both cases expect exactly two calls, a name and then null, so a listener that stores the path is
// told to drop it even when the write never got as far as a file.
TEST(FileReplacementHook, TheHiddenFileIsNamedBeforeItIsMadeAndForgottenOnceGone) {
    struct Case {
        const char* name;
        const char* file;  // within the test's folder
        bool written;
    };
    const Case kCases[] = {
        {"written", "out.png", true},
        {"its folder missing", "no/such/folder/out.png", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tolbtest::TempDir dir;
        // Entries from the previous case would otherwise break the count of two and shift the
        // indexes below.
        heard.clear();
        std::string error;
        EXPECT_EQ(ReplaceFileWith(dir.File(c.file), "bytes", 5, error, HearHiddenFile), c.written) << error;
        // This must stop the test on failure, since the lines below index both entries.
        ASSERT_EQ(heard.size(), 2u);
        EXPECT_NE(heard[0].path.find(".part"), std::string::npos) << heard[0].path;
        EXPECT_FALSE(heard[0].existedWhenHeard) << "named before it is made";
        EXPECT_TRUE(heard[1].path.empty()) << "forgotten at the end";
        EXPECT_FALSE(std::filesystem::exists(heard[0].path));
        EXPECT_EQ(std::filesystem::exists(dir.File(c.file)), c.written);
    }
}

// POSIX hands out the lowest free descriptor number. If the failed AFile kept a number it does not
// own, survivor could be given that same one, and closing file would then cut survivor off before
// its Read.
TEST(AFileOpen, FailedReopenDoesNotCloseAStrangersDescriptor) {
    tolbtest::TempDir dir;
    const std::string missing = dir.File("absent.bin");
    const std::string other = dir.File("other.bin");
    ASSERT_TRUE(tolbtest::WriteWholeFile(other, "data"));
    AFile file(missing.c_str());
    EXPECT_EQ(file.OpenRead(), -1);
    // A descriptor opened after the failure (it may take any number) must survive the
    // failed file's destruction.
    AFile survivor(other.c_str());
    ASSERT_EQ(survivor.OpenRead(), 0);
    EXPECT_EQ(file.Close(), 0);
    // The fifth byte stays zero, so the four bytes read form a terminated string for the
    // comparison.
    char bytes[5] = {};
    EXPECT_EQ(survivor.Read(bytes, 4), 4);
    EXPECT_STREQ(bytes, "data");
}

TEST(AFileReadWrite, AppendSeekBaseAndBufferedPositions) {
    tolbtest::TempDir dir;
    const std::string path = dir.File("f.bin");
    ASSERT_TRUE(tolbtest::WriteWholeFile(path, "0123456789"));
    {
        AFile file(path.c_str());
        ASSERT_EQ(file.OpenAppend(), 0);
        EXPECT_EQ(file.Tell(), 10);
        // Nothing has been flushed yet, so Tell and Size must add the 2 waiting bytes to the 10 on
        // disk.
        EXPECT_EQ(file.Write("AB", 2), 2);
        EXPECT_EQ(file.Tell(), 12) << "buffered bytes count as written";
        EXPECT_EQ(file.Size(), 12);
        EXPECT_EQ(file.Close(), 0);
    }
    EXPECT_EQ(tolbtest::ReadWholeFile(path), "0123456789AB");

    std::string big(300, 'x');
    // The letters repeat every 26 bytes, so a read that is off by a few positions gives a
    // different letter: index 100 holds 'w' and index 103 holds 'z'. The capital Z written later
    // occurs nowhere in the pattern.
    for (int i = 0; i < 300; ++i) big[static_cast<size_t>(i)] = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(tolbtest::WriteWholeFile(path, big));
    AFile file(path.c_str());
    ASSERT_EQ(file.OpenReadWrite(), 0);
    ASSERT_EQ(file.Seek(100), 0);
    // The base is taken from the current position, 100, so the later Seek(0) returns to byte 100
    // and not to the start of the file.
    ASSERT_EQ(file.SetSeekBase(), 0);
    char c = 0;
    ASSERT_EQ(file.Read(&c, 1), 1);
    EXPECT_EQ(c, big[100]);
    ASSERT_EQ(file.Seek(0), 0);
    EXPECT_EQ(file.Tell(), 100) << "Seek is relative to the base, Tell is absolute";
    ASSERT_EQ(file.Read(&c, 1), 1);
    EXPECT_EQ(c, big[100]);
    // A write after read-ahead lands at the logical position, not after the buffer.
    EXPECT_EQ(file.Write("ZZ", 2), 2);
    // The one-byte read left the position at 101, and the two written bytes fill 101 and 102. The
    // next read must therefore give the untouched byte 103, although the read-ahead was loaded
    // before the write.
    EXPECT_EQ(file.Tell(), 103);
    ASSERT_EQ(file.Read(&c, 1), 1);
    EXPECT_EQ(c, big[103]);
    // Measured from the base, this aims at 100 - 101 = -1.
    EXPECT_EQ(file.Seek(-101), -1) << "before the start of the file";
    EXPECT_EQ(file.Close(), 0);
    std::string after = big;
    after[101] = 'Z';
    after[102] = 'Z';
    EXPECT_EQ(tolbtest::ReadWholeFile(path), after);
}

// Reads at an offset come from the seek base, see bytes still buffered for writing, stop
// short at the end and leave the position (and what the next Read gives) alone.
TEST(AFileReadWrite, ReadAtLeavesThePositionAlone) {
    tolbtest::TempDir dir;
    const std::string path = dir.File("f.bin");
    ASSERT_TRUE(tolbtest::WriteWholeFile(path, "0123456789"));
    AFile file(path.c_str());
    ASSERT_EQ(file.OpenReadWrite(), 0);
    ASSERT_EQ(file.Seek(2), 0);
    // With the base at 2, offset n in the ReadAt calls below means byte 2 + n of the file.
    ASSERT_EQ(file.SetSeekBase(), 0);
    char c = 0;
    ASSERT_EQ(file.Read(&c, 1), 1);
    EXPECT_EQ(c, '2');
    EXPECT_EQ(file.Write("AB", 2), 2);  // buffered: bytes 3 and 4
    char block[8] = {};
    EXPECT_EQ(file.ReadAt(0, block, 4), 4);
    // The file now reads 012AB56789 as far as AFile is concerned, and offset 0 is byte 2. Seeing
    // "2345" here would mean that ReadAt went past the write buffer to the old bytes.
    EXPECT_EQ(std::string(block, 4), "2AB5");
    // Offset 5 is byte 7 of 10, which leaves 3 of the 8 bytes asked for.
    EXPECT_EQ(file.ReadAt(5, block, 8), 3) << "short at the end of the file";
    EXPECT_EQ(std::string(block, 3), "789");
    EXPECT_EQ(file.ReadAt(8, block, 1), 0);
    // Byte 1 does exist, but it lies before the base, so a negative offset reads nothing.
    EXPECT_EQ(file.ReadAt(-1, block, 1), 0);
    // One byte read at 2 and two written at 3 and 4 put the position at 5; none of the ReadAt
    // calls moved it.
    EXPECT_EQ(file.Tell(), 5);
    ASSERT_EQ(file.Read(&c, 1), 1);
    EXPECT_EQ(c, '5');
    EXPECT_EQ(file.Close(), 0);
}

TEST(AFileReadWrite, LargeBlocksAndManySmallWritesReadBack) {
    tolbtest::TempDir dir;
    const std::string path = dir.File("big.bin");
    std::vector<unsigned char> block(200000);
    // Since 31 is odd, the values run through all 256 bytes before repeating, so a block put down
    // at a slightly wrong place does not compare equal.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 31 + 7);
    {
        AFile file(path.c_str());
        // The size checked below is exactly the bytes written, so the text passed here adds
        // nothing to the file.
        ASSERT_EQ(file.OpenWrite("QVO "), 0);
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(file.Write(block.data() + i, 1), 1);
        // This large block follows 1000 single bytes, and whatever is still buffered from them has
        // to reach the file ahead of it. The destructor at the end of the scope then closes the
        // file and puts it in place.
        ASSERT_EQ(file.Write(block.data() + 1000, 199000), 199000);
    }
    AFile file(path.c_str());
    ASSERT_EQ(file.OpenRead(), 0);
    EXPECT_EQ(file.Size(), 200000);
    std::vector<unsigned char> back(200000);
    // A read of 7 makes the big one start at an odd place: it must join the rest of any read-ahead
    // to bytes taken straight from the file, 7 + 199993 = 200000.
    ASSERT_EQ(file.Read(back.data(), 7), 7);
    ASSERT_EQ(file.Read(back.data() + 7, 199993), 199993);
    EXPECT_EQ(back, block);
    EXPECT_EQ(file.Read(back.data(), 10), 0) << "at the end";
}

TEST(AFileReadWrite, WriteFailureIsReported) {
    // /dev/full is a Linux device that opens normally but answers each write with "no space left",
    // which gives a dependable write error.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this system";
    AFile file("/dev/full");
    ASSERT_EQ(file.OpenWrite(), 0);
    EXPECT_EQ(file.Write("abc", 3), 3) << "buffered";
    // Write could only report that it buffered the bytes, so the error first appears here. It then
    // sticks: WriteFailed stays set and Close returns -1 too, so a caller that checks only Close
    // still learns of it.
    EXPECT_EQ(file.Flush(), -1);
    EXPECT_TRUE(file.WriteFailed());
    EXPECT_EQ(file.Close(), -1);
}

// A carriage return and a line feed each end a line on their own. After "first", the first return
// closes that line and the three characters left before "second" give three empty lines.
// ReadLineKeepEmpty hands those out as a single space, which keeps a length of 0 free to mean the
// end of the file.
TEST(AFileLines, ReadLineAndReadLineKeepEmpty) {
    tolbtest::TempDir dir;
    const std::string path = dir.File("lines.txt");
    ASSERT_TRUE(tolbtest::WriteWholeFile(path, "first\r\n\r\nsecond"));
    struct Case {
        const char* name;
        bool keepEmpty;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"ReadLine skips empty lines", false, {"first", "second"}},
        {"ReadLineKeepEmpty gives blanks", true, {"first", " ", " ", " ", "second"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AFile file(path.c_str());
        ASSERT_EQ(file.OpenRead(), 0);
        std::vector<std::string> lines;
        char buffer[64];
        for (;;) {
            int n = c.keepEmpty ? file.ReadLineKeepEmpty(buffer, 63) : file.ReadLine(buffer, 63);
            if (n == 0) break;
            EXPECT_EQ(n, static_cast<int>(std::strlen(buffer)));
            lines.emplace_back(buffer);
        }
        EXPECT_EQ(lines, c.lines);
    }
    // A line longer than the count is cut; the rest comes with the next call.
    ASSERT_TRUE(tolbtest::WriteWholeFile(path, "abcdefgh\n"));
    AFile file(path.c_str());
    ASSERT_EQ(file.OpenRead(), 0);
    // The count leaves out the terminator, so a count of 3 needs a buffer of 4, just as 63 went
    // with 64 above.
    char buffer[4];
    EXPECT_EQ(file.ReadLine(buffer, 3), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(file.ReadLine(buffer, 3), 3);
    EXPECT_STREQ(buffer, "def");
}

TEST(AFileValues, BigEndianHelpers) {
    tolbtest::TempDir dir;
    const std::string path = dir.File("be.bin");
    {
        AFile file(path.c_str());
        ASSERT_EQ(file.OpenWrite(), 0);
        file.WriteI32BE(1);
        // Only the low 16 bits are kept, so 0x12345 is stored as 23 45. WriteByte narrows in the
        // same way: -1 becomes ff and 0x1AB becomes ab.
        file.WriteU16BE(0x12345);
        file.WriteByte(-1);
        file.WriteByte(0x1ABu);
        file.WriteFloatBE(1.0f);
        file.WriteI32BE(-2);
    }
    // The length has to be given, because the literal starts with a zero byte and would otherwise
    // make an empty string. The parts add up to 4 + 2 + 1 + 1 + 4 + 4 = 16.
    const std::string expected("\x00\x00\x00\x01\x23\x45\xff\xab\x3f\x80\x00\x00\xff\xff\xff\xfe", 16);
    EXPECT_EQ(tolbtest::ReadWholeFile(path), expected);

    ASSERT_TRUE(tolbtest::WriteWholeFile(
        path, std::string("\x01\x02\x00\x05\x3f\x80\x00\x00\x80\x00\x00\x00\x07", 13)));
    AFile file(path.c_str());
    ASSERT_EQ(file.OpenRead(), 0);
    uint16_t u16 = 0;
    // It starts as true so that the first ReadBool has to store false. The second reads the byte
    // 5, and any value but zero counts as true.
    bool flag = true;
    uint8_t byte = 0;
    float real = 0;
    int32_t i32 = 0;
    file.ReadU16BE(&u16);
    EXPECT_EQ(u16, 258);
    file.ReadBool(&flag);
    EXPECT_FALSE(flag);
    file.ReadBool(&flag);
    EXPECT_TRUE(flag);
    file.ReadFloatBE(&real);
    EXPECT_EQ(real, 1.0f);
    file.ReadI32BE(&i32);
    EXPECT_EQ(i32, INT32_MIN);
    // Twelve of the 13 bytes are used up, so only 07 is left, and it lands in the highest byte.
    file.ReadI32BE(&i32);
    EXPECT_EQ(i32, 0x07000000) << "a short read takes zero for the missing bytes";
    file.ReadByte(&byte);
    EXPECT_EQ(byte, 0);
}

TEST(AFileHelpers, BlanksParentFolderAndRemoval) {
    char text[] = "a b  c";
    ReplaceBlanksWithUnderscores(text);
    EXPECT_STREQ(text, "a_b__c");

    struct Case {
        const char* name;
        std::string path;
        std::string parent;
    };
    const Case cases[] = {
        {"cut at the last slash", "C:/a/b/file.txt", "C:/a/b"},
        {"backslashes turned after the cut", "C:\\a\\b/file", "C:/a/b"},
        {"no slash keeps the text", "name", "name"},
        {"long path cut to 259", std::string(300, 'p'), std::string(259, 'p')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char out[260];
        // With the buffer full of 'z', a missing terminator would show up as extra letters in the
        // comparison. 260 bytes hold the longest result, 259 characters, and its terminator.
        std::memset(out, 'z', sizeof out);
        ParentFolderPath(c.path.c_str(), out);
        EXPECT_EQ(std::string(out), c.parent);
    }

    tolbtest::TempDir dir;
    const std::string folder = dir.File("tree");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_TRUE(tolbtest::WriteWholeFile(folder + "/f.txt", "x"));
    // RemoveFolder returns non-zero on success, the reverse of mkdir and stat here. The folder
    // holds a file, so removing it means emptying it first.
    EXPECT_NE(RemoveFolder(folder.c_str()), 0);
    struct stat info;
    EXPECT_NE(stat(folder.c_str(), &info), 0);
}
