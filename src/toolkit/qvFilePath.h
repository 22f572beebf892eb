#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

class qvPicture;
struct PathString;

/// One file named by its full path and its file-name part (each at most 259 characters).
class qvFileSpec {
public:
    static constexpr int kPathSize = 260;

    qvFileSpec();
    /// Keeps at most 259 characters of the path; the file name is the part after its last "/".
    explicit qvFileSpec(const char* path);
    qvFileSpec(const qvFileSpec& other) = default;
    qvFileSpec& operator=(const qvFileSpec& other) = default;
    virtual ~qvFileSpec() = default;

    /// Whether the path names something that exists.
    virtual bool Exists() const;
    virtual const char* GetPath() const { return path; }
    virtual const char* GetFileName() const { return fileName; }
    virtual void Clear();
    /// Code 1 gives ".bmp", 14 ".ai", 34 ".*"; other codes leave the output as it was.
    virtual void GetExtensionForType(int32_t code, char* outText) const;
    /// The path in the internal form (backslashes turned into slashes).
    void CopyPathTo(PathString& out) const;

private:
    char path[kPathSize];
    char fileName[kPathSize];
};

/// How reading an Illustrator thumbnail went.
enum class [[nodiscard]] ThumbnailResult {
    Ok,
    NoThumbnail,  ///< the file has no thumbnail block (or cannot be read)
    Malformed,    ///< the header or the data contradict themselves or the file
};

/// Decodes the thumbnail block of an Illustrator file's text into a 24-bit picture. Every
/// size, count and run is checked against the data that is there; 8-bit thumbnails (a
/// palette, then indices, plain or run-length coded) are decoded, other depths give a
/// black picture of the thumbnail's size.
ThumbnailResult DecodeIllustratorThumbnail(std::string_view file, std::unique_ptr<qvPicture>& outPicture);
/// The thumbnail of an Illustrator file; null for a missing file, a file without a
/// thumbnail or a corrupt one.
std::unique_ptr<qvPicture> ReadIllustratorThumbnail(const char* path);
