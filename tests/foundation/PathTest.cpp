/*
 * Checks the path, file name, file type and folder helpers by comparing their output text with
 * expected strings. Table tests run each row through the call under a SCOPED_TRACE, so a failure
 * names its row, and separate checks push long input against the kMaxPathChars limit of
 * PathString. The conversion tests go through both ConvertNativePath and ToInternalPath, which
 * have to agree. The last tests leave pure text handling: one reads the messages recorded by the
 * shared headless UI object, the other creates and moves real entries in a temporary folder.
 */
#include "foundation/AttentionMessage.h"
#include "foundation/FilePaths.h"
#include "foundation/FileTypes.h"
#include "foundation/PathString.h"

#include "platform/UIServices.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Copies the text with its terminator straight into the buffer and checks no length, so the caller
// must pass text that fits. It bypasses the PathString constructor, which cuts long text.
PathString MakePath(const std::string& text) {
    PathString path;
    std::memcpy(path.text, text.c_str(), text.size() + 1);
    return path;
}

TEST(ConvertNativePath, WindowsAndOldMacForms) {
    struct Case {
        const char* name;
        const char* native;
        const char* expected;
    };
    // The separator met last picks the form. In "C:\\odd:name\\f" it is a backslash, so
    // backslashes turn and the inner colon stays; in "Disk:dir\\x:f" it is a colon, so colons
    // turn, the backslash stays and /Volumes/ goes in front. A ",number,number" tail is dropped
    // first, and a volume path that had one gets its colons turned but no prefix.
    const Case kCases[] = {
        {"volume form", "Macintosh HD:Users:me:file.ai", "/Volumes/Macintosh HD/Users/me/file.ai"},
        {"backslash form", "C:\\Data\\file.ai", "C:/Data/file.ai"},
        {"drive colon only", "C:file", "C:file"},
        {"position suffix dropped", "/Users/me/pic.jpg,12,34", "/Users/me/pic.jpg"},
        {"leading comma", ",12,34", ""},
        {"empty", "", ""},
        {"volume form with suffix gets no /Volumes", "Disk:Folder:file,3,4", "Disk/Folder/file"},
        {"suffix that is no number pair stays", "C:\\a\\b,x,4", "C:/a/b,x,4"},
        {"only the second comma from the end is tried", "a,b,1,2", "a,b"},
        {"backslash met last decides", "C:\\odd:name\\f", "C:/odd:name/f"},
        {"colon met last decides", "Disk:dir\\x:f", "/Volumes/Disk/dir\\x/f"},
        {"volume form already rooted", "/abs:colon", "/abs/colon"},
        {"unix path unchanged", "/home/me/a b/c.qvp", "/home/me/a b/c.qvp"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Starting from old text shows that the empty results are really written and not just left
        // over from a fresh buffer.
        PathString out = MakePath("stale");
        ConvertNativePath(out, c.native);
        EXPECT_STREQ(out.text, c.expected);
        PathString viaEntry;
        ToInternalPath(viaEntry, c.native, PathSource::Native);
        EXPECT_STREQ(viaEntry.text, c.expected);
    }
}

TEST(ConvertNativePath, OverLongPathKeepsItsEndWithinTheBuffer) {
    // The input has 3 + 300 + 8 = 311 characters. The end is kept because it holds the file name:
    // 8 characters of "/file.ai" leave room for 251 of the x's, 259 in all, and the drive is lost.
    const std::string native = "C:\\" + std::string(300, 'x') + "\\file.ai";
    PathString out;
    ConvertNativePath(out, native.c_str());
    const std::string expected = std::string(251, 'x') + "/file.ai";  // the last 259 characters
    EXPECT_EQ(std::string(out.text), expected);

    // The /Volumes/ prefix must not push a long volume path past the buffer either.
    const std::string volume = "Disk:" + std::string(300, 'y');
    // Here 305 characters come in and the prefix adds more, so the body has to give way: the
    // result is exactly full and still starts with the 9 characters of /Volumes/.
    ConvertNativePath(out, volume.c_str());
    EXPECT_EQ(std::strlen(out.text), kMaxPathChars);
    EXPECT_EQ(std::string(out.text, 9), "/Volumes/");
}

TEST(PathBuffers, CopiesAreCutAt259Characters) {
    const std::string longText(400, 'a');
    PathString fromText(longText.c_str());
    EXPECT_EQ(std::strlen(fromText.text), kMaxPathChars);

    PathString copied;
    // Plain copying cuts at the other end from ConvertNativePath: the start survives, so the two
    // turned backslashes are still found in the first four characters.
    CopyPathForwardSlashes(copied, ("a\\b\\" + longText).c_str());
    EXPECT_EQ(std::strlen(copied.text), kMaxPathChars);
    EXPECT_EQ(std::string(copied.text, 4), "a/b/");

    PathString internal;
    ToInternalPath(internal, "C:\\Data\\x.qvp", PathSource::Internal);
    EXPECT_STREQ(internal.text, "C:/Data/x.qvp");

    // Converting a path in place reads it before writing it.
    PathString inPlace("Disk:Folder:file");
    // Source and destination are the same buffer, and the result grows from 16 to 25 characters.
    // Writing the prefix first would destroy text that has not been read yet.
    ToInternalPath(inPlace, inPlace.text, PathSource::Native);
    EXPECT_STREQ(inPlace.text, "/Volumes/Disk/Folder/file");
}

TEST(AppendPathComponent, Table) {
    struct Case {
        const char* name;
        const char* path;
        const char* component;
        const char* expected;
    };
    // Joining puts exactly one slash between the parts and turns backslashes in both of them. A
    // null name returns before any of that, which is why its row keeps the backslash in the path.
    const Case kCases[] = {
        {"empty path gives the bare name", "", "name", "name"},
        {"no doubled slash", "C:/a/", "b", "C:/a/b"},
        {"slash added", "C:/a", "b", "C:/a/b"},
        {"backslashes turned", "C:\\a", "b\\c", "C:/a/b/c"},
        {"null name changes nothing", "C:\\a", nullptr, "C:\\a"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PathString path(c.path);
        AppendPathComponent(path, c.component);
        EXPECT_STREQ(path.text, c.expected);
    }

    // 250 characters plus the slash leave 8 of the 259 for the name, so the component is cut to
    // "a-name-o" and the folder part stays whole.
    PathString longPath(std::string(250, 'p').c_str());
    AppendPathComponent(longPath, "a-name-of-twenty-chr");
    EXPECT_EQ(std::string(longPath.text), std::string(250, 'p') + "/a-name-o");

    // JoinPath takes the output between its two inputs and replaces what was there, whereas
    // AppendPathComponent extends it.
    PathString joined("stale");
    EXPECT_TRUE(JoinPath("/data/lib", joined, "file.qvm"));
    EXPECT_STREQ(joined.text, "/data/lib/file.qvm");
}

TEST(FileNameParts, NameSlashAndReplacement) {
    char name[16];
    GetFileNameOfPath("C:/a/", name, sizeof(name));
    EXPECT_STREQ(name, "");
    GetFileNameOfPath("file.txt", name, sizeof(name));
    EXPECT_STREQ(name, "file.txt");
    // The size counts the terminator, so 5 bytes hold four characters. A path ending in a slash
    // gives an empty name, and one without a slash is taken as a name in full.
    GetFileNameOfPath("/x/averylongfilename.txt", name, 5);
    EXPECT_STREQ(name, "aver");
    GetFileNameOfPath("/x/y", nullptr, 10);  // no output: nothing happens

    // The return value is the index of the slash, 4 in "C:/a/b.txt", whether or not that slash is
    // kept. With no slash it is -1 and the path is left alone, so -1 must not be used as a cut
    // position.
    PathString noSlash("abc");
    EXPECT_EQ(CutAtLastSlash(noSlash, KeepSlash::Yes), -1);
    EXPECT_STREQ(noSlash.text, "abc");
    PathString keep("C:/a/b.txt");
    EXPECT_EQ(CutAtLastSlash(keep, KeepSlash::Yes), 4);
    EXPECT_STREQ(keep.text, "C:/a/");
    PathString drop("C:/a/b.txt");
    EXPECT_EQ(CutAtLastSlash(drop, KeepSlash::No), 4);
    EXPECT_STREQ(drop.text, "C:/a");

    PathString replaced("C:/a/b.txt");
    ReplaceFileNameOfPath(replaced, "c.qvp");
    EXPECT_STREQ(replaced.text, "C:/a/c.qvp");
    PathString bare("b.txt");
    ReplaceFileNameOfPath(bare, "c");
    EXPECT_STREQ(bare.text, "c");
    // The folder with its slash takes 204 characters, so only 55 of the 100 new ones fit.
    PathString tooLong(("/f/" + std::string(200, 'd') + "/x").c_str());
    ReplaceFileNameOfPath(tooLong, std::string(100, 'n').c_str());
    EXPECT_EQ(std::strlen(tooLong.text), kMaxPathChars);
}

TEST(Extensions, ReplaceAndOverwrite) {
    struct Case {
        const char* name;
        const char* path;
        const char* replaced;     // ReplaceExtension with "log"
        const char* overwritten;  // OverwriteBaseNameTail with "####"
    };
    // Both calls look for the last dot after the last slash, and a dot in last place does not
    // count. OverwriteBaseNameTail writes over the end of the base name without changing the
    // length: "scene" with "####" becomes "s####". It does nothing when there is no extension or
    // the base is shorter than the text. ReplaceExtension appends when it finds no extension,
    // except that the three-character name "abc" stays as it is.
    const Case kCases[] = {
        {"three-character name", "C:/x/abc", "C:/x/abc", "C:/x/abc"},
        {"no extension", "C:/x/scene", "C:/x/scene.log", "C:/x/scene"},
        {"three-letter extension", "C:/x/scene.qvp", "C:/x/scene.log", "C:/x/s####.qvp"},
        {"four-letter extension", "C:/x/photo.jpeg", "C:/x/photo.log", "C:/x/p####.jpeg"},
        {"frame number", "shot0001.tif", "shot0001.log", "shot####.tif"},
        {"base shorter than the text", "C:/r/ab.tif", "C:/r/ab.log", "C:/r/ab.tif"},
        {"dot in last place is no extension", "C:/x/name.", "C:/x/name..log", "C:/x/name."},
        {"nearest dot wins", "C:/x/a.b.c", "C:/x/a.b.log", "C:/x/a.b.c"},
        {"folder dot ignored", "C:/x.y/abcdef", "C:/x.y/abcdef.log", "C:/x.y/abcdef"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PathString replaced(c.path);
        ReplaceExtension(replaced, "log");
        EXPECT_STREQ(replaced.text, c.replaced);
        PathString overwritten(c.path);
        OverwriteBaseNameTail(overwritten, "####");
        EXPECT_STREQ(overwritten.text, c.overwritten);
    }

    // A file name longer than 254 characters is looked at only up to there, and the path
    // never grows past its buffer.
    PathString longName(("/" + std::string(258, 'n')).c_str());
    ReplaceExtension(longName, "log");
    EXPECT_LE(std::strlen(longName.text), kMaxPathChars);
}

TEST(SetFileTypeExtension, Table) {
    struct Case {
        const char* path;
        FileTypeCode code;
        const char* expected;
    };
    // A short extension is swapped, but "photo.jpeg" gets ".png" added behind its four-letter one,
    // unlike in ReplaceExtension. A dot in a folder name or at the very start of the path is not
    // taken as an extension, so ".tga" becomes ".tga.tga". The unknown code 99 leaves the path
    // untouched.
    const Case kCases[] = {
        {"C:/a/render.tif", 10, "C:/a/render.png"},
        {"C:/a/render.tif", 14, "C:/a/render.tif"},
        {"C:/a/render", 8, "C:/a/render.jpg"},
        {"C:/a/archive.tar.gz", 5, "C:/a/archive.tar.psd"},
        {"C:/x.y/a", 8, "C:/x.y/a.jpg"},
        {"C:/a/photo.jpeg", 10, "C:/a/photo.jpeg.png"},
        {"C:/a/movie.avi", 3, "C:/a/movie.mov"},
        {"C:/a/x.tif", 99, "C:/a/x.tif"},
        {".tga", 7, ".tga.tga"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.path) + " code " + std::to_string(c.code));
        PathString path(c.path);
        SetFileTypeExtension(path, c.code);
        EXPECT_STREQ(path.text, c.expected);
    }

    // A path that already fills the buffer has no room for ".png", and its length must stay at the
    // limit.
    PathString full(std::string(kMaxPathChars, 'f').c_str());
    SetFileTypeExtension(full, 10);
    EXPECT_EQ(std::strlen(full.text), kMaxPathChars);
}

TEST(SanitiseFileName, Table) {
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    // Replacement works byte by byte, so the two UTF-8 bytes of the accented letter give two
    // underscores. Only a dot in first place is replaced: "../../etc/passwd" becomes
    // "_._.._etc_passwd", where the later dots are harmless because the slashes around them are
    // gone. Reserved names are matched with their exact case and swapped whole.
    const Case kCases[] = {
        {"leading dot", ".hidden", "_hidden"},
        {"slash and colon", "a/b:c", "a_b_c"},
        {"accented letter", "caf\xC3\xA9", "caf__"},
        {"reserved name", "defaultMtl", "Pick_A_Different_Name"},
        {"reserved style name", "defaultObjXStyle", "Pick_A_Different_Name"},
        {"reserved profile name", "defaultProfileI", "Pick_A_Different_Name"},
        {"capital D is not reserved", "DefaultMtl", "DefaultMtl"},
        {"every forbidden sign", "\\/:*?\"<>|", "_________"},
        {"control characters", "x\ty\rz", "x_y_z"},
        {"parent folder", "..", "_."},
        {"current folder", ".", "_"},
        {"climbing path", "../../etc/passwd", "_._.._etc_passwd"},
        {"empty name", "", "_"},
        {"inner dots stay", "my.scene.v2", "my.scene.v2"},
        {"over-long name cut to 255", std::string(300, 'a'), std::string(255, 'a')},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Must hold the longest input, 300 characters and a terminator.
        char buffer[400] = {};
        std::memcpy(buffer, c.input.c_str(), c.input.size() + 1);
        EXPECT_EQ(SanitiseFileName(buffer), 0);
        EXPECT_EQ(std::string(buffer), c.expected);

        // Whatever was typed, the name stays one entry inside the folder it is joined to.
        PathString joined;
        JoinPath("/library/swatches", joined, buffer);
        // Normalising resolves ".." and splits at slashes, so a name that kept either would end up
        // with a different parent folder.
        std::filesystem::path normal = std::filesystem::path(joined.text).lexically_normal();
        EXPECT_EQ(normal.parent_path(), std::filesystem::path("/library/swatches"));
    }
}

TEST(SanitiseFileName, StaysWithinItsBuffer) {
    // No terminator is present, so the call must stop at the size of the array. It gets no size
    // argument, yet 30 bytes give 29 characters here while the 400-byte buffer above gives 255.
    char unterminated[30];
    std::memset(unterminated, 'a', sizeof(unterminated));
    SanitiseFileName(unterminated);
    EXPECT_EQ(std::string(unterminated), std::string(29, 'a'));

    // The replacement name has 21 characters, longer than the reserved one it stands in for, so
    // this size has to be at least 22 for the full text to fit.
    char exact[kMinSanitiseBufferSize];
    std::strcpy(exact, "defaultMtl");
    SanitiseFileName(exact);
    EXPECT_STREQ(exact, "Pick_A_Different_Name");

    // Exactly enough for the 10 characters of "defaultMtl" and the terminator. The size is passed
    // explicitly here.
    char small[11];
    std::strcpy(small, "defaultMtl");
    SanitiseFileName(small, sizeof(small));
    EXPECT_STREQ(small, "Pick_A_Dif");  // the replacement is cut to the buffer, never past it
}

TEST(CStringHelpers, BoundedCopyAndMovName) {
    char out[4];
    CopyCStringBounded("abcdef", out, sizeof(out));
    EXPECT_STREQ(out, "abc");
    CopyCStringBounded("ab", out, sizeof(out));
    EXPECT_STREQ(out, "ab");
    EXPECT_TRUE(CStringsEqual("x", "x"));
    EXPECT_FALSE(CStringsEqual("x", "X"));
    EXPECT_TRUE(IsEmptyCString(""));

    struct Case {
        const char* name;
        bool mov;
    };
    // The test is for a ".mov" ending in lower case, dot included. A name that is nothing but the
    // ending counts, and one shorter than it must give false.
    const Case kCases[] = {{"a.mov", true},  {".mov", true},    {"mov", false},
                           {"A.MOV", false}, {"a.mov2", false}, {"", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsMovFileName(c.name), c.mov);
    }
}

TEST(FileTypes, DescriptionsFiltersAndAlpha) {
    EXPECT_STREQ(FileTypeDescription(32), "PDF FIle (.pdf)");
    EXPECT_STREQ(FileTypeDescription(1), "Image Files");
    EXPECT_STREQ(FileTypeDescription(34), "All Files (*.*)");
    EXPECT_STREQ(FileTypeFilter(22), "*.qvp;*.qva");
    EXPECT_STREQ(FileTypeFilter(8), "*.jpg;*.jpeg");
    EXPECT_STREQ(FileTypeFilter(34), "*.*");
    // The range runs one past the known codes at both ends, as 0 and 35 have no description or
    // filter, so unknown codes must report no alpha.
    for (FileTypeCode code = 0; code <= 35; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(FileTypeHasAlpha(code), code == 7 || code == 10 || code == 13);
    }
}

TEST(FileTypes, UnknownCodeGivesEmptyTextAndTellsTheDeveloper) {
    HeadlessUIServices& ui = DefaultHeadlessUIServices();
    // The UI object is shared, so messages left by earlier calls would upset the count below.
    ui.Reset();
    EXPECT_STREQ(FileTypeDescription(0), "");
    EXPECT_STREQ(FileTypeFilter(35), "");
    // Each of the two failed lookups must record one message. ASSERT stops the test here because
    // the next lines index into the list.
    ASSERT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(ui.Messages()[0].caption, "Attention !");
    EXPECT_EQ(ui.Messages()[0].text, "\rDEBUG!!! Unknown File Description - fix this in AFile!!!");

    // The setting is not tied to this test, so it is switched back right after the call; left on,
    // it would silence alerts in later tests. The count staying at 2 shows the lookup for -5
    // recorded nothing.
    SetAlertsSuppressed(true);
    FileTypeDescription(-5);
    SetAlertsSuppressed(false);
    EXPECT_EQ(ui.Messages().size(), 2u);
}

TEST(FileSystemPaths, CreateExistMove) {
    tolbtest::TempDir temp;
    const std::string parent = temp.Path().string();
    EXPECT_TRUE(CreateFolder(parent.c_str(), "made"));
    EXPECT_FALSE(CreateFolder(parent.c_str(), "made"));  // exists already
    EXPECT_TRUE(PathExists(temp.File("made").c_str()));
    // With a null name the first argument is the whole path of the folder to create.
    EXPECT_TRUE(CreateFolder(temp.File("whole").c_str(), nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(temp.File("whole")));
    EXPECT_FALSE(PathExists(temp.File("missing").c_str()));

    // A folder path that would have to be cut is refused, not created under another name.
    const std::string longName(300, 'n');
    EXPECT_FALSE(CreateFolder(parent.c_str(), longName.c_str()));

    ASSERT_TRUE(tolbtest::WriteWholeFile(temp.File("a.txt"), "moved"));
    PathString destination(temp.File("b.txt").c_str());
    EXPECT_EQ(MovePath(temp.File("a.txt").c_str(), destination), 0);
    EXPECT_FALSE(PathExists(temp.File("a.txt").c_str()));
    EXPECT_EQ(tolbtest::ReadWholeFile(temp.File("b.txt")), "moved");
    PathString nowhere(temp.File("c.txt").c_str());
    // The first move took a.txt away, so this one has no source and must report -1.
    EXPECT_EQ(MovePath(temp.File("a.txt").c_str(), nowhere), -1);
}

}  // namespace
