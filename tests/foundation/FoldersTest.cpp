#include "foundation/ByteString.h"
#include "foundation/FilePaths.h"
#include "foundation/Folders.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name(name) {
        if (const char* old = std::getenv(name)) previous = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (previous)
            setenv(name, previous->c_str(), 1);
        else
            unsetenv(name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};

std::string Read(const fs::path& file) { return tolbtest::ReadWholeFile(file); }

void Write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(tolbtest::WriteWholeFile(file, bytes)) << file;
}

// A temporary home with its own data and documents folders, and an install folder with a
// support folder holding the four libraries and the four versioned files.
class FoldersFixture : public testing::Test {
protected:
    FoldersFixture()
        : home(temp.Path() / "home"),
          data(home / "data"),
          documents(home / "docs"),
          install(temp.Path() / "install"),
          support(install / "Support Files - Do not edit"),
          homeEnv("HOME", home.string()),
          dataEnv("XDG_DATA_HOME", data.string()),
          documentsEnv("XDG_DOCUMENTS_DIR", documents.string()) {}

    void SetUp() override {
        fs::create_directories(home);
        ASSERT_TRUE(RememberInstallFolder((install / "Tolbrane.aex").c_str()));
        Write(support / "Tolbrane Swatches" / "a.qvm", "swatch a");
        Write(support / "Tolbrane Swatches" / "Sub" / "b.qvm", "swatch b");
        Write(support / "Tolbrane Swatches" / ".hidden", "not copied");
        Write(support / "Tolbrane Environments" / "env.jpg", "environment");
        Write(support / "Tolbrane Maps" / "map.png", "map");
        Write(support / "Tolbrane Gradients" / "g.qvg", "gradient v1");
        for (const char* suffix : {"Button Workspaces", "System Workspaces", "User Workspaces", "Prefs"})
            Write(support / VersionedName(suffix), std::string("support ") + suffix);
    }

    static std::string VersionedName(const char* suffix) {
        ByteString name;
        MakeVersionedFolderName(name, kProductFolderName, suffix);
        return std::string(name.View());
    }

    fs::path Library() const { return documents / "Tolbrane" / "3D Dravonel Zoruzod AE 6"; }
    fs::path AppData() const { return data / "Tolbrane"; }

    tolbtest::TempDir temp;
    fs::path home;
    fs::path data;
    fs::path documents;
    fs::path install;
    fs::path support;
    ScopedEnv homeEnv;
    ScopedEnv dataEnv;
    ScopedEnv documentsEnv;
};

TEST_F(FoldersFixture, FirstRunCopiesOnceAndNeverAgain) {
    CreateLibraryFolders(kProductFolderName, LibraryReinstall{});

    EXPECT_EQ(Read(Library() / "Tolbrane Swatches" / "a.qvm"), "swatch a");
    EXPECT_EQ(Read(Library() / "Tolbrane Swatches" / "Sub" / "b.qvm"), "swatch b");
    EXPECT_FALSE(fs::exists(Library() / "Tolbrane Swatches" / ".hidden"));
    EXPECT_EQ(Read(Library() / "Tolbrane Environments" / "env.jpg"), "environment");
    EXPECT_EQ(Read(Library() / "Tolbrane Maps" / "map.png"), "map");
    EXPECT_EQ(Read(Library() / "Tolbrane Gradients" / "g.qvg"), "gradient v1");
    EXPECT_EQ(Read(AppData() / "Tolbrane 3D Dravonel Zoruzod 6 Prefs"), "support Prefs");
    EXPECT_EQ(Read(AppData() / "Tolbrane 3D Dravonel Zoruzod 6 User Workspaces"), "support User Workspaces");
    EXPECT_FALSE(fs::exists(Library() / "_test file"));

    // The user edits copies and deletes one; the installation changes its support files.
    Write(Library() / "Tolbrane Swatches" / "a.qvm", "user swatch");
    fs::remove(Library() / "Tolbrane Maps" / "map.png");
    Write(Library() / "Tolbrane Maps" / "mine.png", "user map");
    Write(AppData() / "Tolbrane 3D Dravonel Zoruzod 6 Prefs", "user prefs");
    Write(support / "Tolbrane Swatches" / "a.qvm", "swatch a v2");
    Write(support / "Tolbrane Gradients" / "g.qvg", "gradient v2");

    CreateLibraryFolders(kProductFolderName, LibraryReinstall{});

    EXPECT_EQ(Read(Library() / "Tolbrane Swatches" / "a.qvm"), "user swatch");
    EXPECT_FALSE(fs::exists(Library() / "Tolbrane Maps" / "map.png"));
    EXPECT_EQ(Read(Library() / "Tolbrane Maps" / "mine.png"), "user map");
    EXPECT_EQ(Read(Library() / "Tolbrane Gradients" / "g.qvg"), "gradient v1");
    EXPECT_EQ(Read(AppData() / "Tolbrane 3D Dravonel Zoruzod 6 Prefs"), "user prefs");

    // A missing application-data file comes back on the next start.
    fs::remove(AppData() / "Tolbrane 3D Dravonel Zoruzod 6 System Workspaces");
    CreateLibraryFolders(kProductFolderName, LibraryReinstall{});
    EXPECT_EQ(Read(AppData() / "Tolbrane 3D Dravonel Zoruzod 6 System Workspaces"),
              "support System Workspaces");
}

// Library folders that an earlier start made before the install was known are empty: an
// ordinary start fills every factory folder that holds nothing (hidden names aside), and
// never adds to a folder that holds something of the user's, nor brings back a folder the
// user removed from one.
struct EmptyFolderCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> before;  // library file, its bytes ("" a folder)
    std::vector<std::pair<const char*, const char*>> after;   // library file, its bytes ("" absent)
};

TEST_F(FoldersFixture, EmptyFactoryFoldersAreFilledAndTheUsersAreNot) {
    const EmptyFolderCase kCases[] = {
        {"empty library folder",
         {{"Tolbrane Swatches", ""}},
         {{"Tolbrane Swatches/a.qvm", "swatch a"}, {"Tolbrane Swatches/Sub/b.qvm", "swatch b"}}},
        {"empty kind folder in a library the user keeps things in",
         {{"Tolbrane Swatches/mine.qvm", "user swatch"}, {"Tolbrane Swatches/Sub", ""}},
         {{"Tolbrane Swatches/mine.qvm", "user swatch"},
          {"Tolbrane Swatches/a.qvm", ""},
          {"Tolbrane Swatches/Sub/b.qvm", "swatch b"}}},
        {"kind folder the user removed from a library the user keeps things in",
         {{"Tolbrane Swatches/a.qvm", "user swatch"}},
         {{"Tolbrane Swatches/a.qvm", "user swatch"}, {"Tolbrane Swatches/Sub", ""}}},
        {"folder holding only a hidden file",
         {{"Tolbrane Maps/.directory", "desktop"}},
         {{"Tolbrane Maps/map.png", "map"}, {"Tolbrane Maps/.directory", "desktop"}}},
        {"kind folder holding a file of the user's",
         {{"Tolbrane Swatches/Sub/mine.qvm", "user swatch"}},
         {{"Tolbrane Swatches/Sub/mine.qvm", "user swatch"},
          {"Tolbrane Swatches/Sub/b.qvm", ""},
          {"Tolbrane Swatches/a.qvm", ""}}},
    };
    for (const EmptyFolderCase& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(documents);
        for (const auto& [path, bytes] : c.before) {
            if (bytes[0] == '\0')
                fs::create_directories(Library() / path);
            else
                Write(Library() / path, bytes);
        }
        CreateLibraryFolders(kProductFolderName, LibraryReinstall{});
        for (const auto& [path, bytes] : c.after) {
            SCOPED_TRACE(path);
            if (bytes[0] == '\0')
                EXPECT_FALSE(fs::exists(Library() / path));
            else
                EXPECT_EQ(Read(Library() / path), bytes);
        }
    }
}

TEST_F(FoldersFixture, ForcingGradientsReinstallsOnlyThemAndKeepsTheOldInTheTrash) {
    CreateLibraryFolders(kProductFolderName, LibraryReinstall{});
    Write(Library() / "Tolbrane Gradients" / "mine.qvg", "user gradient");
    Write(Library() / "Tolbrane Swatches" / "a.qvm", "user swatch");
    Write(support / "Tolbrane Gradients" / "g.qvg", "gradient v2");
    Write(AppData() / "Tolbrane 3D Dravonel Zoruzod 6 Prefs", "user prefs");

    LibraryReinstall reinstall;
    reinstall.gradients = true;
    CreateLibraryFolders(kProductFolderName, reinstall);

    EXPECT_EQ(Read(Library() / "Tolbrane Gradients" / "g.qvg"), "gradient v2");
    EXPECT_FALSE(fs::exists(Library() / "Tolbrane Gradients" / "mine.qvg"));
    EXPECT_EQ(Read(Library() / "Tolbrane Swatches" / "a.qvm"), "user swatch");
    EXPECT_EQ(Read(AppData() / "Tolbrane 3D Dravonel Zoruzod 6 Prefs"), "user prefs");

    const fs::path trash = data / "Trash";
    EXPECT_EQ(Read(trash / "files" / "Tolbrane Gradients" / "mine.qvg"), "user gradient");
    const std::string info = Read(trash / "info" / "Tolbrane Gradients.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
    EXPECT_NE(info.find("/Tolbrane%20Gradients\n"), std::string::npos) << info;

    // Forcing the preferences replaces the user's file.
    reinstall = LibraryReinstall{};
    reinstall.preferences = true;
    CreateLibraryFolders(kProductFolderName, reinstall);
    EXPECT_EQ(Read(AppData() / "Tolbrane 3D Dravonel Zoruzod 6 Prefs"), "support Prefs");
}

TEST_F(FoldersFixture, FolderNames) {
    PathString out;
    GetDocumentsFolder(out, "Libraries", nullptr, FolderCreation::None);
    EXPECT_EQ(fs::path(out.text), documents / "Tolbrane" / "Libraries");
    GetDocumentsFolder(out, kProductFolderName, nullptr, FolderCreation::None);
    EXPECT_EQ(fs::path(out.text), Library());
    EXPECT_FALSE(fs::exists(Library()));
    GetDocumentsFolder(out, nullptr, "x.txt", FolderCreation::None);
    EXPECT_EQ(fs::path(out.text), documents / "x.txt");

    EXPECT_FALSE(IsLibraryFolderWritable(kProductFolderName));
    GetDocumentsFolder(out, kProductFolderName, "file.qvm", FolderCreation::Create);
    EXPECT_EQ(fs::path(out.text), Library() / "file.qvm");
    EXPECT_TRUE(fs::is_directory(Library()));
    EXPECT_TRUE(IsLibraryFolderWritable(kProductFolderName));
    EXPECT_FALSE(fs::exists(Library() / "_test file"));

    GetAppDataFolder(out, "Tolbrane 3D Dravonel Zoruzod 6 Prefs");
    EXPECT_EQ(fs::path(out.text), AppData() / "Tolbrane 3D Dravonel Zoruzod 6 Prefs");
    EXPECT_TRUE(fs::is_directory(AppData()));

    EXPECT_EQ(VersionedName("Prefs"), "Tolbrane 3D Dravonel Zoruzod 6 Prefs");

    ByteString address;
    BuildOnlineManualAddress(address);
    const std::string text(address.View());
    EXPECT_TRUE(text.ends_with("/online_docs/3D_Dravonel_AE/6.0")) << text;
    EXPECT_EQ(text.find(' '), std::string::npos);
}

TEST_F(FoldersFixture, DataFolderFallsBackToHomeWhenVariablesAreUnset) {
    unsetenv("XDG_DATA_HOME");
    ScopedEnv relative("XDG_DOCUMENTS_DIR", "relative/docs");  // not absolute: ignored
    PathString out;
    GetAppDataFolder(out, nullptr);
    EXPECT_EQ(fs::path(out.text), home / ".local/share/Tolbrane");
    EXPECT_TRUE(fs::is_directory(home / ".local/share/Tolbrane"));
    GetDocumentsFolder(out, nullptr, nullptr, FolderCreation::None);
    EXPECT_EQ(fs::path(out.text), home / "Documents");
}

TEST(InstallFolder, FromModulePath) {
    struct Case {
        const char* name;
        const char* modulePath;
        bool remembered;
        const char* supportFile;  // GetSupportFilePath of "x"
    };
    const Case kCases[] = {
        {"plug-in module", "/opt/host/Plug-ins/Tolbrane.aex", true,
         "/opt/host/Plug-ins/Support Files - Do not edit/x"},
        {"text after .aex ignored", "/opt/p/Tolbrane.aex/junk/more", true,
         "/opt/p/Support Files - Do not edit/x"},
        {"windows path from a host", "C:\\Host\\Plug-ins\\T.aex", true,
         "C:/Host/Plug-ins/Support Files - Do not edit/x"},
        {"shared object", "/usr/lib/tolbrane/libtolbrane.so", true,
         "/usr/lib/tolbrane/Support Files - Do not edit/x"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RememberInstallFolder(c.modulePath), c.remembered);
        PathString out;
        GetSupportFilePath(out, "x");
        EXPECT_STREQ(out.text, c.supportFile);
    }

    // No folder part: nothing is remembered, the last good folder stays.
    EXPECT_FALSE(RememberInstallFolder("Tolbrane.aex"));
    EXPECT_FALSE(RememberInstallFolder("/Tolbrane.aex"));
    PathString out;
    GetInstallFolderPath(out, "scene", nullptr);
    EXPECT_STREQ(out.text, "/usr/lib/tolbrane/scene");

    // A name that would not fit gives an empty path, not a cut one.
    GetInstallFolderPath(out, std::string(250, 'n').c_str(), "sub");
    EXPECT_STREQ(out.text, "");
}

TEST(InstallFolderDeathTest, DefaultsToTheFolderOfTheLoadedModule) {
    // In a fresh process nothing is remembered yet, so the loader is asked for the file
    // that holds the code: this program, or the shared core library when it links one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&GetInstallFolderPath), &info), 0);
    const fs::path expected = fs::canonical(info.dli_fname).parent_path() / "x";
    EXPECT_EXIT(
        {
            PathString out;
            GetInstallFolderPath(out, "x", nullptr);
            std::exit(fs::path(out.text) == expected ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(FolderOperations, EntriesCopiesAndDeletion) {
    tolbtest::TempDir temp;
    const fs::path folder = temp.Path() / "list";
    Write(folder / "a", "A");
    Write(folder / "b", "B");

    std::set<std::string> names;
    bool opened = false;
    for (int n = 1; n <= 5; ++n) {
        std::unique_ptr<PathString> entry = GetFolderEntryPath(folder.c_str(), n, &opened);
        EXPECT_TRUE(opened);
        if (n == 5) {
            EXPECT_EQ(entry, nullptr);
            break;
        }
        ASSERT_NE(entry, nullptr);
        names.insert(fs::path(entry->text).filename().string());
        EXPECT_EQ(fs::path(entry->text).parent_path(), folder);
    }
    EXPECT_EQ(names, (std::set<std::string>{".", "..", "a", "b"}));
    EXPECT_EQ(GetFolderEntryPath((temp.Path() / "none").c_str(), 1, &opened), nullptr);
    EXPECT_FALSE(opened);

    // Copies.
    const std::string a = (folder / "a").string();
    EXPECT_TRUE(CopyFileContents(a.c_str(), a.c_str()));
    EXPECT_EQ(Read(folder / "a"), "A");
    EXPECT_TRUE(CopyFileContents(a.c_str(), (folder / "c").c_str()));
    EXPECT_EQ(Read(folder / "c"), "A");
    Write(folder / "empty", "");
    EXPECT_TRUE(CopyFileContents((folder / "empty").c_str(), (folder / "empty2").c_str()));
    EXPECT_TRUE(fs::exists(folder / "empty2"));
    EXPECT_FALSE(CopyFileContents((folder / "missing").c_str(), (folder / "d").c_str()));
    EXPECT_FALSE(fs::exists(folder / "d"));
    EXPECT_FALSE(CopyFileContents(folder.c_str(), (folder / "e").c_str()));  // a folder is no file
    EXPECT_FALSE(fs::exists(folder / "e"));

    // Deletion removes a tree but never follows a link out of it.
    const fs::path outside = temp.Path() / "outside";
    Write(outside / "keep.txt", "kept");
    Write(folder / "sub" / "deep" / "f", "x");
    fs::create_directory_symlink(outside, folder / "sub" / "link");
    EXPECT_EQ(DeletePath((temp.Path() / "nothing-here").c_str()), 0);
    EXPECT_EQ(DeletePath((folder / "c").c_str()), 0);
    EXPECT_FALSE(fs::exists(folder / "c"));
    EXPECT_EQ(DeletePath(folder.c_str()), 0);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(Read(outside / "keep.txt"), "kept");
}

}  // namespace
