#pragma once

#include <cstddef>
#include <string>

/// Writes the bytes to a temporary name beside `path` and renames it to `path` when every
/// byte is on disk: a failed or interrupted write leaves no partial file under the name.
/// False with a message (the system's reason) when any step fails.
bool WriteFileWhole(const std::string& path, const void* bytes, size_t size, std::string& outError);

/// The temporary name a file is written under before it takes its own: hidden, beside it.
std::string TemporaryNameFor(const std::string& path);

/// The file being written now: removed if the program is interrupted (Ctrl-C, a
/// termination) before `EndPendingFile`. False with a message for a path too long to keep.
bool BeginPendingFile(const std::string& tempPath, std::string& outError);
void EndPendingFile();

/// A folder of the program's own, removed with all it holds if the program is interrupted
/// before `EndPendingFolder` (its owner removes it on every other way out). False with a
/// message for a path too long to keep.
bool BeginPendingFolder(const std::string& folder, std::string& outError);
void EndPendingFolder();

/// "what: the system's reason" for the last failed system call.
std::string SystemError(const std::string& what);
