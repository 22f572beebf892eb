#pragma once

// Paths of the user's swatch libraries: one folder per kind under "Tolbrane Swatches" in
// the program's library folder, one file per swatch and an index file per kind.

#include <cstdint>
#include <string>
#include <vector>

enum class SwatchKind : int32_t;
struct PathString;

/// What distinguishes one kind of swatch library.
struct SwatchKindInfo {
    const char* folder;     ///< sub-folder of the swatch root
    const char* extension;  ///< of each swatch file, with its dot
    const char* indexFile;  ///< the kind's index, in its folder
    int32_t thumbnailWidth;
    int32_t thumbnailHeight;
};
/// The kind's folder, extension, index and thumbnail size.
const SwatchKindInfo& GetSwatchKindInfo(SwatchKind kind);

/// library folder / top / sub-folder (created when missing) / file. False, with `out`
/// unchanged, when the library folder cannot be had or the path would not fit 259 bytes.
bool BuildLibraryPath(const char* top, const char* subFolder, const char* fileName, PathString& out);
/// `BuildLibraryPath` in "Tolbrane Swatches".
bool BuildSwatchPath(const char* subFolder, const char* fileName, PathString& out);
/// The path of the swatch file of that name: the name is made safe as one file name first
/// (so no name leads out of the kind's folder), then the extension follows. False when the
/// path cannot be built.
bool BuildSwatchFilePath(SwatchKind kind, const char* name, PathString& out);
/// The names of a folder's swatches: the index file's lines (at most 255 characters each)
/// in order, then the folder's files ending exactly in the extension that the index does
/// not name (not the index, nor names beginning with "."), in folder order.
void LoadLibraryFileList(const char* folder, const char* indexFile, const char* extension,
                         std::vector<std::string>& outNames);
/// Deletes the file at the path when it is a plain file; folders and links to them stay.
void DeletePlainFile(const char* path);
