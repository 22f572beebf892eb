/*
 * Finds the data, documents and install folders, deletes, trashes and copies files, and brings
 * shipped support content into the user's folders. CreateLibraryFolders drives the last part:
 * CopySupportFolder walks a support folder recursively and hands each plain file to
 * CopyFileContents, while InstallAppDataFile places single files in the data folder. Support paths
 * depend on the install folder, which is shared by the whole process and is either set through
 * RememberInstallFolder or looked up on first need. Much of the work is best effort: folder
 * creation and deletion drop their errors, and a support path that cannot be built comes back
 * empty.
 */
#include "foundation/Folders.h"

#include "foundation/ByteString.h"
#include "foundation/FilePaths.h"
#include "foundation/FileReplacement.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

static constexpr const char* kLibraryFolderWord = "Libraries";
static constexpr const char* kWritableTestFileName = "_test file";
// The site is not part of the product's data; the lead sets the real one.
static constexpr const char* kDocumentationSite = "https://tolbrane.example/";
static constexpr const char* kManualFolder = "3D_Dravonel_AE";
static constexpr const char* kLibraryNames[] = {"Tolbrane Swatches", "Tolbrane Environments",
                                                "Tolbrane Maps"};
static constexpr const char* kGradientLibraryName = "Tolbrane Gradients";
static constexpr const char* kWorkspaceSuffixes[] = {"Button Workspaces", "System Workspaces",
                                                     "User Workspaces"};
static constexpr const char* kPreferencesSuffix = "Prefs";
// Copies are made in slices of this size so that a large file never needs one huge buffer.
static constexpr std::size_t kCopySliceBytes = 1 << 20;

// The install folder, found once per process.
static char installFolder[kPathBufferSize];
static bool installFolderKnown = false;

static std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return home;
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    // getpwuid_r returns 0 with a null result when the user has no entry, so both are checked. The
    // name points into the local buffer and is copied into the returned string.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        return found->pw_dir;
    return std::string();
}

// An XDG base folder: the variable when it holds an absolute path, else home/fallback.
static std::string XdgFolder(const char* variable, const char* homeRelative) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') return value;
    return HomeFolder() + "/" + homeRelative;
}

static std::string DataHomeFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

// The documents folder comes from the environment variable alone, or else is "Documents" in the
// home folder; no settings file is consulted.
static std::string DocumentsHomeFolder() { return XdgFolder("XDG_DOCUMENTS_DIR", "Documents"); }

// Makes missing parents as well. Errors are dropped, so a caller learns of a failure only when it
// later uses the folder.
static void MakeFolders(const std::string& folder) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
}

PathString& GetAppDataFolder(PathString& out, const char* subPath) {
    // The maker folder is made on each call, even for a null subPath; whatever subPath names is
    // only appended, not made.
    std::string folder = DataHomeFolder() + "/" + kMakerFolderName;
    MakeFolders(folder);
    if (subPath != nullptr) folder += std::string("/") + subPath;
    CopyPathForwardSlashes(out, folder.c_str());
    return out;
}

PathString& GetDocumentsFolder(PathString& out, const char* subFolder, const char* fileName,
                               FolderCreation create) {
    std::string folder = DocumentsHomeFolder();
    if (subFolder != nullptr) {
        std::string name = subFolder;
        // The word "Libraries" stays without a version, so that folder is shared between major
        // versions, while a product folder "X" becomes "X AE " plus the major version. With a null
        // subFolder the result is the documents folder itself, and create has no effect.
        if (name != kLibraryFolderWord) name += " AE " + std::to_string(kMajorVersion);
        const std::string makerFolder = folder + "/" + kMakerFolderName;
        folder = makerFolder + "/" + name;
        if (create == FolderCreation::Create) {
            MakeFolders(makerFolder);
            ::mkdir(folder.c_str(), 0777);
        }
    }
    if (fileName != nullptr) folder += std::string("/") + fileName;
    CopyPathForwardSlashes(out, folder.c_str());
    return out;
}

// The file of the module that holds this code: the shared object when the core is one, else
// the program.
static std::string ModuleFilePath() {
    // dladdr looks up the module that contains this function's own address. The name it gives can
    // be relative, as for a program started by a relative path, so only an absolute one is taken;
    // otherwise the running program's link is read.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModuleFilePath), &info) != 0 && info.dli_fname != nullptr &&
        info.dli_fname[0] == '/')
        return info.dli_fname;
    char program[kPathBufferSize * 4];
    ssize_t length = ::readlink("/proc/self/exe", program, sizeof(program) - 1);
    if (length <= 0) return std::string();
    return std::string(program, static_cast<std::size_t>(length));
}

// Keeps the folder part of a module path: "/opt/x/Tool.aex" gives "/opt/x". Anything after the
// extension is dropped first, so "/opt/x/Tool.aex/more" gives the same folder. A failed call
// leaves an earlier remembered folder as it was, and a successful one replaces it.
bool RememberInstallFolder(const char* modulePath) {
    if (modulePath == nullptr) return false;
    // The module name ends at its ".aex" extension when it has one.
    std::size_t length = strnlen(modulePath, 4096);
    for (std::size_t i = 0; i < length && i < 256; ++i) {
        if (std::strncmp(modulePath + i, ".aex", 4) == 0) {
            length = i + 4;
            break;
        }
    }
    std::size_t separator = length;
    while (separator > 0) {
        --separator;
        if (modulePath[separator] == '/' || modulePath[separator] == '\\') break;
    }
    // Zero means that no separator was found or that the only one is the leading slash, so a
    // module directly in the root folder is refused. The upper limit must be checked before the
    // copy into the fixed buffer.
    if (separator == 0 || separator > kMaxPathChars) return false;
    char folder[kPathBufferSize];
    std::memcpy(folder, modulePath, separator);
    folder[separator] = '\0';
    PathString converted;
    CopyPathForwardSlashes(converted, folder);
    std::memcpy(installFolder, converted.text, kPathBufferSize);
    installFolderKnown = true;
    return true;
}

PathString& GetInstallFolderPath(PathString& out, const char* name, const char* subFolder) {
    out.ConstructEmpty();
    if (name == nullptr) return out;
    // The lookup happens on the first request. A failure is not remembered, so the next call tries
    // again; this caller gets the empty path set above, as it does for a null name.
    if (!installFolderKnown && !RememberInstallFolder(ModuleFilePath().c_str())) return out;
    std::string path = installFolder;
    if (subFolder != nullptr) path += std::string("/") + subFolder;
    path += std::string("/") + name;
    // A cut path would name some other file.
    if (path.size() > kMaxPathChars) return out;
    CopyPathForwardSlashes(out, path.c_str());
    return out;
}

PathString& GetSupportFilePath(PathString& out, const char* name) {
    return GetInstallFolderPath(out, name, kSupportFolderName);
}

void MakeVersionedFolderName(ByteString& out, const char* product, const char* suffix) {
    char version[16];
    std::snprintf(version, sizeof(version), " %d ", kMajorVersion);
    out.AssignCString(kMakerFolderName);
    out.AppendChar(' ');
    out.AppendCString(product);
    out.AppendCString(version);
    out.AppendCString(suffix);
}

// n counts from 1 over the raw listing, "." and ".." included, so callers filter names themselves.
// The folder is opened and read from the start on each call, which makes a full walk quadratic and
// the numbering dependable only while the folder does not change. Null means either past the end
// or not opened; outOpened tells the two apart.
std::unique_ptr<PathString> GetFolderEntryPath(const char* folder, int n, bool* outOpened) {
    if (outOpened != nullptr) *outOpened = false;
    if (folder == nullptr || n < 1) return nullptr;
    DIR* listing = ::opendir(folder);
    if (listing == nullptr) return nullptr;
    if (outOpened != nullptr) *outOpened = true;
    std::unique_ptr<PathString> found;
    int index = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (++index < n) continue;
        found = std::make_unique<PathString>();
        JoinPath(folder, *found, entry->d_name);
        break;
    }
    ::closedir(listing);
    return found;
}

void DeleteFolderContents(const char* folder) {
    if (folder == nullptr) return;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return;
    for (const auto& entry : entries) {
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

int DeletePath(const char* path) {
    if (path == nullptr || path[0] == '\0') return 0;
    struct stat info;
    // lstat looks at a link itself, so a link to a folder goes to unlink below and the folder it
    // points to keeps its contents.
    if (::lstat(path, &info) != 0) return 0;
    if (S_ISDIR(info.st_mode)) {
        // rmdir removes only an empty folder, so the contents go first; if some entry could not be
        // removed, the folder stays and the result is still 0.
        DeleteFolderContents(path);
        ::rmdir(path);
        return 0;
    }
    ::unlink(path);
    return 0;
}

// The trash's Path= value: the absolute path with every byte but the unreserved ones and "/"
// percent-encoded.
static std::string TrashInfoPath(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    // The unsigned type keeps both hex digits within 0 to 15 for bytes above 127. A space, byte
    // 0x20, becomes "%20", so "/a b" is written as "/a%20b".
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("-._~/", c) != nullptr) {
            encoded += static_cast<char>(c);
            continue;
        }
        encoded += '%';
        encoded += kHex[c >> 4];
        encoded += kHex[c & 15];
    }
    return encoded;
}

// Moves the path into the freedesktop.org trash of the data folder; false when it could not.
static bool MoveIntoTrash(const char* path) {
    std::error_code error;
    // "." and ".." are resolved in the text only and links are not followed, so trashing a link
    // moves the link and not its target.
    std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
    if (error) return false;
    // A trailing slash leaves no file name, so "/a/b/" steps back to "/a/b". The root folder still
    // has none after this and is refused below.
    if (!absolute.has_filename()) absolute = absolute.parent_path();
    const std::string baseName = absolute.filename().string();
    if (baseName.empty() || baseName == "." || baseName == "..") return false;

    const std::string trash = DataHomeFolder() + "/Trash";
    const std::string filesFolder = trash + "/files";
    const std::string infoFolder = trash + "/info";
    MakeFolders(filesFolder);
    MakeFolders(infoFolder);

    char date[32];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof(date), "%Y-%m-%dT%H:%M:%S", &local);

    for (int attempt = 1; attempt <= 1000; ++attempt) {
        std::string name = attempt == 1 ? baseName : baseName + "." + std::to_string(attempt);
        std::string infoPath = infoFolder + "/" + name + ".trashinfo";
        std::string trashedPath = filesFolder + "/" + name;
        // The info file reserves the name: whoever creates it first owns it.
        int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            // Only a taken name is worth another try: "a.txt" is followed by "a.txt.2", up to
            // ".1000". Another error would most likely repeat for each name.
            if (errno == EEXIST) continue;
            return false;
        }
        struct stat existing;
        // An item can lie in the trash without its info file. The rename below could replace it,
        // so this name is given up and the reservation withdrawn.
        if (::lstat(trashedPath.c_str(), &existing) == 0) {
            ::close(fd);
            ::unlink(infoPath.c_str());
            continue;
        }
        std::string info =
            "[Trash Info]\nPath=" + TrashInfoPath(absolute.string()) + "\nDeletionDate=" + date + "\n";
        // The record is complete and closed before the item moves, so an item moved by this code
        // has its origin on file. close is checked too, because a write error may show up only
        // there.
        bool written = ::write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size());
        written = ::close(fd) == 0 && written;
        // rename cannot cross file systems, so an item on another volume than the data folder
        // fails here; the reserved info file is then removed again.
        if (written && std::rename(absolute.c_str(), trashedPath.c_str()) == 0) return true;
        ::unlink(infoPath.c_str());
        return false;
    }
    return false;
}

int MovePathToTrash(const char* path) {
    if (path == nullptr || !PathExists(path)) return 0;
    // When the trash cannot take the item it is deleted for good, so callers must not count on
    // getting it back.
    if (!MoveIntoTrash(path)) DeletePath(path);
    return 0;
}

// Opens a regular file for reading without blocking on special files; -1 for folders and
// everything that is not a plain file.
static int OpenRegularFile(const char* path) {
    // Without O_NONBLOCK, opening a named pipe that has no writer would hang. The type is then
    // checked on the open descriptor, so it describes the very file that will be read. The caller
    // closes the descriptor.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

static bool WriteAll(int fd, const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        // write may take only part of the bytes, so the loop goes on with the rest. A result of 0
        // counts as failure, since retrying it could loop forever.
        ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool CopyFileContents(const char* source, const char* destination) {
    if (source == nullptr || destination == nullptr) return false;
    // Equal paths count as copied without a look at the file, so true does not prove that it
    // exists.
    if (std::strcmp(source, destination) == 0) return true;
    int in = OpenRegularFile(source);
    if (in < 0) return false;
    // The replacement is opened only after the source, so a missing or unsuitable source leaves
    // the destination untouched. Finish is told whether each slice was read and written, and its
    // answer is the result.
    FileReplacement replacement;
    const int out = replacement.Open(destination);
    if (out < 0) {
        ::close(in);
        return false;
    }
    auto slice = std::make_unique<unsigned char[]>(kCopySliceBytes);
    bool copied = true;
    for (;;) {
        ssize_t got = ::read(in, slice.get(), kCopySliceBytes);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            copied = false;
            break;
        }
        if (got == 0) break;
        if (!WriteAll(out, slice.get(), static_cast<std::size_t>(got))) {
            copied = false;
            break;
        }
    }
    ::close(in);
    return replacement.Finish(copied);
}

bool IsLibraryFolderWritable(const char* product) {
    PathString testFile;
    // The test really creates a file in the product's documents folder and removes it again.
    // FolderCreation::None keeps the test from making the folder, so a missing one also gives
    // false.
    GetDocumentsFolder(testFile, product, kWritableTestFileName, FolderCreation::None);
    int fd = ::open(testFile.text, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(testFile.text);
    return true;
}

void InstallAppDataFile(const char* name, Reinstall reinstall) {
    if (name == nullptr) return;
    PathString destination;
    GetAppDataFolder(destination, name);
    // With any other value an existing file is overwritten. GetAppDataFolder has already made the
    // folder around it, and a name that is not a plain file in the support folder is not copied.
    if (reinstall == Reinstall::IfMissing && PathExists(destination.text)) return;
    PathString source;
    GetSupportFilePath(source, name);
    if (source.IsEmpty()) return;
    CopyFileContents(source.text, destination.text);
}

// Joins folder and name, refusing a result that would not fit: a cut path names some other
// file and, in a tree walk, could lead the walk around in circles.
static bool JoinWithin(const char* folder, const char* name, PathString& out) {
    if (std::strlen(folder) + 1 + std::strlen(name) > kMaxPathChars) return false;
    JoinPath(folder, out, name);
    return true;
}

// Whether the folder lists anything but "." and hidden names (which the copies skip too).
static bool HoldsVisibleEntries(const char* folder) {
    DIR* listing = ::opendir(folder);
    if (listing == nullptr) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(listing)) {
        if (entry->d_name[0] == '.') continue;
        found = true;
        break;
    }
    ::closedir(listing);
    return found;
}

// Null folders select the defaults, the support folder's entry and the product's documents folder;
// the recursive calls name both, so product matters only for the default destination. IfMissing
// respects what the user has, Refill overwrites files of the same name and keeps the others, and
// Force first clears the destination.
void CopySupportFolder(const char* product, const char* name, const char* sourceFolder,
                       const char* destinationFolder, Reinstall reinstall) {
    if (name == nullptr) return;
    PathString source;
    if (sourceFolder != nullptr)
        source.ConstructFromCString(sourceFolder);
    else
        GetSupportFilePath(source, name);
    PathString destination;
    if (destinationFolder != nullptr)
        destination.ConstructFromCString(destinationFolder);
    else
        GetDocumentsFolder(destination, product, name, FolderCreation::Create);
    // This must come before the Force step: while the install folder is unknown, source is empty
    // and the user's copy stays in place.
    if (source.IsEmpty() || destination.IsEmpty()) return;

    if (reinstall == Reinstall::Force) {
        MovePathToTrash(destination.text);
        DeletePath(destination.text);
    }
    // What a library holds belongs to the user: its files come from the support folder
    // only when the folder is made now, holds nothing (an earlier start made it before the
    // install was known, leaving the person with empty bins for good) or a restore asks.
    // A folder the user keeps things in is still walked, so that the factory folders in it
    // that are empty are filled in turn; one the user removed stays away.
    const bool fill = CreateFolder(destination.text, nullptr) || reinstall != Reinstall::IfMissing ||
                      !HoldsVisibleEntries(destination.text);

    PathArray subFolders;
    for (int n = 1;; ++n) {
        std::unique_ptr<PathString> entry = GetFolderEntryPath(source.text, n);
        if (entry == nullptr) break;
        char entryName[kPathBufferSize];
        GetFileNameOfPath(entry->text, entryName, sizeof(entryName));
        // Skipping dot names also drops "." and "..", which would otherwise be taken for
        // subfolders and send the recursion round in circles or up the tree.
        if (entryName[0] == '\0' || entryName[0] == '.') continue;
        // Opening serves only as the test for a plain file, so the descriptor is closed at once;
        // CopyFileContents opens the file again itself. Folders end up in the list and are walked
        // after the files.
        int fd = OpenRegularFile(entry->text);
        if (fd < 0) {
            subFolders.Append(*entry);
            continue;
        }
        ::close(fd);
        PathString target;
        if (fill && JoinWithin(destination.text, entryName, target)) CopyFileContents(entry->text, target.text);
    }

    for (const PathString& subFolder : subFolders) {
        char subName[kPathBufferSize];
        GetFileNameOfPath(subFolder.text, subName, sizeof(subName));
        PathString subDestination;
        if (!JoinWithin(destination.text, subName, subDestination)) continue;
        // A nested folder the user deleted is not made again. One that is still there is visited,
        // and the nested call decides anew, from that folder's own contents, whether to fill it.
        if (!fill && !PathExists(subDestination.text)) continue;
        CopySupportFolder(product, subName, subFolder.text, subDestination.text, reinstall);
    }
}

void CreateLibraryFolders(const char* product, const LibraryReinstall& reinstall) {
    if (product == nullptr) return;
    // The write test makes no folder, so on a first start it fails and the product folder is made
    // here, before the copies below need it as a parent.
    if (!IsLibraryFolderWritable(product)) {
        PathString libraryFolder;
        GetDocumentsFolder(libraryFolder, product, nullptr, FolderCreation::Create);
    }

    const Reinstall libraries = reinstall.libraries ? Reinstall::Force : Reinstall::IfMissing;
    for (const char* library : kLibraryNames)
        CopySupportFolder(product, library, nullptr, nullptr, libraries);
    const Reinstall gradients = reinstall.gradients ? Reinstall::Force : Reinstall::IfMissing;
    CopySupportFolder(product, kGradientLibraryName, nullptr, nullptr, gradients);
    // The preset folders are made only from factory content: an empty one made early would
    // keep a later install's presets out.
    PathString source;
    if (PathExists(GetSupportFilePath(source, kGradientPresetsFolderName).text))
        CopySupportFolder(product, kGradientPresetsFolderName, nullptr, nullptr, gradients);
    // The user's own animation presets live among the factory ones: a restore brings the
    // factory ones back and never takes the user's away.
    if (PathExists(GetSupportFilePath(source, kAnimatorPresetsFolderName).text)) {
        // These presets go under "Libraries", outside the versioned product folder, so the
        // destination is passed explicitly. Only the folder above them is made here;
        // CopySupportFolder makes the presets folder and can thereby tell that it is new.
        PathString animatorPresets;
        GetDocumentsFolder(animatorPresets, kLibraryFolderWord, kAnimatorPresetsFolderName, FolderCreation::Create);
        CopySupportFolder(product, kAnimatorPresetsFolderName, nullptr, animatorPresets.text,
                          reinstall.libraries ? Reinstall::Refill : Reinstall::IfMissing);
    }

    ByteString name;
    const Reinstall workspaces = reinstall.workspaces ? Reinstall::Force : Reinstall::IfMissing;
    for (const char* suffix : kWorkspaceSuffixes) {
        MakeVersionedFolderName(name, product, suffix);
        InstallAppDataFile(name.CStr(), workspaces);
    }
    // The buffer is reused, because MakeVersionedFolderName starts it afresh; the name reads
    // maker, product, major version and "Prefs", separated by spaces.
    MakeVersionedFolderName(name, product, kPreferencesSuffix);
    InstallAppDataFile(name.CStr(), reinstall.preferences ? Reinstall::Force : Reinstall::IfMissing);
}

void BuildOnlineManualAddress(ByteString& out) {
    char version[32];
    std::snprintf(version, sizeof(version), "%d.%d", kMajorVersion, kMinorVersion);
    out.AssignCString(kDocumentationSite);
    out.AppendCString("online_docs/");
    out.AppendCString(kManualFolder);
    out.AppendChar('/');
    out.AppendCString(version);
    // Runs over the finished address, so a space from any of its parts would become an underscore.
    for (int32_t i = 0; i < out.Length(); ++i) {
        if (out[i] == ' ') out[i] = '_';
    }
}
