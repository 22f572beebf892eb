#pragma once

#include <string>

/// The one way a file the system writes takes its name: the bytes go to a hidden file
/// beside it (same folder, so the final rename cannot cross file systems), which replaces
/// the old file only once it is written, flushed to disk and closed. A failed or abandoned
/// write removes the hidden file and leaves the old one, byte for byte. A path naming a
/// device or a pipe (a link to "/dev/full", "/dev/stdout") cannot be replaced and is
/// written in place. A path that is a link is followed, so the link stays a link.
class FileReplacement {
public:
    FileReplacement() = default;
    /// Abandons a write still open.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    /// Opens the file the bytes for `path` are written to; the descriptor, or -1 with
    /// errno set. A new file takes the permissions a plain create would give it, a
    /// replaced one keeps its own. A given `onHidden` hears the hidden file's path before
    /// the file is made (so a program interrupted at any moment knows what to remove) and
    /// null when none was made.
    int Open(const char* path, void (*onHidden)(const char* hiddenPath) = nullptr);
    /// Flushes and closes the descriptor from `Open` and, when `written` is true and that
    /// succeeded, puts the new file in place of the old one. True when the path now holds
    /// the new bytes; false (errno set) when it still holds what it held before `Open`.
    bool Finish(bool written);
    /// Closes the descriptor and removes the hidden file; the old file stays.
    void Abandon();

    bool IsOpen() const { return fd >= 0; }
    /// The hidden file being written ("" when writing in place or not open).
    const std::string& TemporaryPath() const { return temporary; }

private:
    int fd = -1;
    bool inPlace = false;
    std::string target;     // the file replaced (a link resolved)
    std::string temporary;  // written now, renamed to `target` at the end
};

/// Writes the bytes to `path` through a `FileReplacement`. False with a message (what
/// failed and the system's reason) when the path does not hold them afterwards. A given
/// `onHidden` hears the hidden file's path before it is made and null once it is gone (for
/// a program that removes it when interrupted).
bool ReplaceFileWith(const std::string& path, const void* bytes, size_t size, std::string& outError,
                     void (*onHidden)(const char* hiddenPath) = nullptr);
