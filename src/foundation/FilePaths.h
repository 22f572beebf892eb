#pragma once

#include "foundation/PathString.h"

#include <cstddef>

/// How `ToInternalPath` reads its text.
enum class PathSource {
    Internal,  ///< already in the system's form apart from backslashes
    Native,    ///< a native path: backslash, drive or colon-volume form, maybe with a ",x,y" suffix
};

/// Fills `out` from outside text: native texts through `ConvertNativePath`, others through
/// `CopyPathForwardSlashes`. Returns `out`.
PathString& ToInternalPath(PathString& out, const char* text, PathSource source);
/// Compatibility form: a non-zero flag means a native path.
PathString& ToInternalPath(PathString& out, const char* text, int nativeFlag);

/// Copies the first 259 characters of the text with every "\" turned into "/".
void CopyPathForwardSlashes(PathString& out, const char* text);

/// Converts a native path (backslash form "C:\a\b", old volume form "Disk:Folder:file",
/// optionally followed by a ",x,y" position suffix) into the forward-slash form.
/// An empty text or one that begins with "," gives an empty path.
void ConvertNativePath(PathString& out, const char* text);

/// Appends "/" (when the path is not empty and does not end in one) and the name; the result
/// is cut to 259 characters and backslashes become slashes. Nothing happens for a null name.
void AppendPathComponent(PathString& path, const char* name);

/// Copies the folder into `out`, then appends the name with `AppendPathComponent`. Returns true.
bool JoinPath(const char* folder, PathString& out, const char* name);

/// Writes the text after the last "/" (the whole path when it has none) into `out`, cut to
/// `outSize` - 1 characters. Nothing happens when `out` is null or `outSize` is 0.
void GetFileNameOfPath(const char* path, char* out, std::size_t outSize);

/// How `CutAtLastSlash` ends the path.
enum class KeepSlash { No, Yes };
/// Ends the path just after (Yes) or at (No) its last "/". Returns the slash's index, or -1
/// with the path unchanged when it has no "/".
int CutAtLastSlash(PathString& path, KeepSlash keep);
int CutAtLastSlash(char* path, KeepSlash keep);

/// Replaces the file name (text after the last "/") by the name; the folder part stays.
/// The result is cut to 259 characters. Nothing happens for a null name.
void ReplaceFileNameOfPath(PathString& path, const char* name);

/// Replaces the file name's extension (one to four characters after a dot) by `extension`,
/// given without its dot, or appends "." and it when the name has none. File names of four
/// characters or fewer stay unchanged.
void ReplaceExtension(PathString& path, const char* extension);

/// Overwrites the last characters of the file name's base (before its extension) with the
/// text, keeping the length: "shot0001.tif" with "####" gives "shot####.tif".
void OverwriteBaseNameTail(PathString& path, const char* text);

/// True when the last four characters are exactly ".mov" (case matters).
bool IsMovFileName(const char* name);

/// Longest file name the file system takes for one folder entry.
inline constexpr std::size_t kMaxFileNameChars = 255;
/// Buffer size that always holds the reserved-name replacement "Pick_A_Different_Name".
inline constexpr std::size_t kMinSanitiseBufferSize = 22;

/// Makes a user-typed name safe as one file name, in place: a leading "." and every "\", "/",
/// ":", "*", "?", '"', "<", ">", "|", control character and byte above 127 become "_"; an empty
/// name becomes "_"; the name is cut to 255 characters (and to the buffer); the reserved member
/// names "defaultMtl", "defaultObjXStyle" and "defaultProfileI" become "Pick_A_Different_Name".
/// The result never names a parent folder or leaves the folder it is joined to. Returns 0.
int SanitiseFileName(char* name, std::size_t bufferSize);
template <std::size_t N>
int SanitiseFileName(char (&name)[N]) {
    static_assert(N >= kMinSanitiseBufferSize, "name buffer too small for the replacement name");
    return SanitiseFileName(name, N);
}

/// Creates the folder parent/name, or the folder named by `parent` when the name is null.
/// True only when the folder was created now (false when it existed or the call failed).
bool CreateFolder(const char* parent, const char* name);

/// True when a file or folder exists at the path.
bool PathExists(const char* path);

/// Moves or renames a file or folder: 0 on success, -1 on failure (the source stays).
/// The destination buffer is put into the forward-slash form as a side effect.
int MovePath(const char* source, PathString& destination);

/// Copies at most `size` - 1 characters and always ends the destination with NUL.
void CopyCStringBounded(const char* source, char* destination, std::size_t size);
/// Copies the text; returns the destination. The caller guarantees the room.
char* CopyCString(char* destination, const char* source);
/// Byte-for-byte equality.
bool CStringsEqual(const char* first, const char* second);
/// True when the first byte is NUL.
bool IsEmptyCString(const char* text);
