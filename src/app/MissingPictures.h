#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ImageThumbnail;

/// The pictures the user located by hand during this process (full paths, no two alike).
/// Their folders are searched first for any further missing picture. Shared by every
/// effect instance; the list only grows.
const std::vector<std::string>& PictureSearchFolders();
void AddPictureSearchPath(const char* path);

/// Looks for a picture that is not where a material or object style says: in the folders
/// of the pictures located before, the open project's folder and its "Tolbrane Files", the
/// library's "Tolbrane Environments" and "Tolbrane Maps" (a name without an extension also
/// with ".tga"), and finally, with `ask`, by asking the user. `name` is a file name or a
/// path (only its last part is used). 0 when found: `outPath` (260 bytes) holds its path
/// and `outThumbnail` a 37 x 32 picture of it; -1 when not found or the user cancelled;
/// -3 when the user chose "Skip All". Fits `ImageFile::LocateCallback`.
int32_t FindMissingPicture(const char* name, char* outPath, std::unique_ptr<ImageThumbnail>& outThumbnail, bool ask);
