#pragma once

#include "foundation/PathString.h"

#include <memory>

class ByteString;

/// The maker's folder name in the application-data and documents folders.
inline constexpr const char* kMakerFolderName = "Tolbrane";
/// The product folder name handed to the folder operations as their product.
inline constexpr const char* kProductFolderName = "3D Dravonel Zoruzod";
inline constexpr int kMajorVersion = 6;
inline constexpr int kMinorVersion = 0;
/// The read-only folder of support files inside the install folder.
inline constexpr const char* kSupportFolderName = "Support Files - Do not edit";
/// The start-up scene file in the install folder.
inline constexpr const char* kStartupSceneName = "Tolbrane Dravonel Startup";

/// Whether a folder operation creates the folders it names.
enum class FolderCreation { None, Create };
/// Whether user copies of support files are replaced when they exist: `Force` replaces the
/// whole folder (the old one goes to the trash), `Refill` copies the support files over their
/// namesakes and keeps every other file.
enum class Reinstall { IfMissing, Force, Refill };
/// The support folder's factory presets of the timeline, installed as the user's
/// "Animator Presets" in documents/Tolbrane/Libraries.
inline constexpr const char* kAnimatorPresetsFolderName = "Animator Presets";
/// The support folder's gradient preset files, installed in the library folder.
inline constexpr const char* kGradientPresetsFolderName = "Tintavore Presets";

/// Which user copies `CreateLibraryFolders` replaces even when they exist.
struct LibraryReinstall {
    bool libraries = false;   ///< swatches, environments and maps
    bool workspaces = false;  ///< the three workspace files
    bool gradients = false;
    bool preferences = false;
};

/// The user's application-data folder ($XDG_DATA_HOME, else ~/.local/share) followed by
/// "/Tolbrane", which is created when missing, then "/" and the sub-path when one is given
/// (not created). Cut to 259 characters, forward-slash form. Returns `out`.
PathString& GetAppDataFolder(PathString& out, const char* subPath);

/// The user's documents folder ($XDG_DOCUMENTS_DIR, else ~/Documents). With a sub-folder:
/// documents/Tolbrane/<sub-folder> AE <major> ("Libraries" stays without the suffix). Then
/// "/" and the file name when one is given. With `Create`, documents/Tolbrane and the
/// sub-folder are created when missing. Returns `out`.
PathString& GetDocumentsFolder(PathString& out, const char* subFolder, const char* fileName,
                               FolderCreation create);

/// The install folder (the folder of the module that holds the system), then "/" and the
/// sub-folder when one is given, then "/" and the name. Empty when the module's folder is
/// unknown or the result would be longer than 259 characters. Returns `out`.
PathString& GetInstallFolderPath(PathString& out, const char* name, const char* subFolder);
/// `GetInstallFolderPath` in the support folder.
PathString& GetSupportFilePath(PathString& out, const char* name);
/// Remembers the install folder as the folder of the module file at `modulePath` (a host
/// may know the plug-in's path better than the loader does). False, with nothing
/// remembered, when the path has no folder part.
bool RememberInstallFolder(const char* modulePath);

/// "Tolbrane <product> <major> <suffix>", for example "Tolbrane 3D Dravonel Zoruzod 6 Prefs".
void MakeVersionedFolderName(ByteString& out, const char* product, const char* suffix);

/// The folder joined with the name of its n-th entry (n from 1, in the system's listing order;
/// "." and ".." count), or null when the folder cannot be listed or has fewer entries.
/// `outOpened`, when given, tells whether the folder could be listed.
std::unique_ptr<PathString> GetFolderEntryPath(const char* folder, int n, bool* outOpened = nullptr);

/// Deletes everything inside the folder; the folder itself stays. Symbolic links are removed,
/// never followed.
void DeleteFolderContents(const char* folder);
/// Deletes the file, or the folder with everything in it, at the path; nothing when nothing
/// is there. Returns 0.
int DeletePath(const char* path);
/// Moves the file or folder to the user's trash (the freedesktop.org trash in the data
/// folder); when it cannot be moved there it is deleted. Returns 0.
int MovePathToTrash(const char* path);

/// Copies one file. True on success, and at once when both texts are equal. A failed copy
/// leaves no destination behind.
bool CopyFileContents(const char* source, const char* destination);

/// True when a file can be created in the library folder of the product (not created here).
bool IsLibraryFolderWritable(const char* product);
/// Copies the support folder's file of that name into the application-data folder when it
/// is missing there, or always with `Force`.
void InstallAppDataFile(const char* name, Reinstall reinstall);
/// Copies a folder tree from the support folder (or `sourceFolder`) into the product's
/// library folder (or `destinationFolder`). The files of a folder that exists and holds
/// something (hidden names aside) stay untouched unless forced or refilled, while the
/// folders that exist under it are walked alike: an empty one is filled. Forcing moves the
/// old destination to the trash first. Files that cannot be copied are skipped.
void CopySupportFolder(const char* product, const char* name, const char* sourceFolder,
                       const char* destinationFolder, Reinstall reinstall);
/// Makes sure the user's library folders and versioned workspace and preference files exist,
/// copying them from the support folder when missing, empty or forced. The factory animation
/// presets go with the libraries and the gradient preset files with the gradients; forcing
/// the libraries copies the factory animation presets back over their namesakes and keeps
/// the presets the user saved.
void CreateLibraryFolders(const char* product, const LibraryReinstall& reinstall);

/// The address of the online manual: the documentation site, "online_docs/3D_Dravonel_AE/"
/// and the version "6.0", with every blank turned into "_".
void BuildOnlineManualAddress(ByteString& out);
