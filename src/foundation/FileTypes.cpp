/*
 * Keeps one table of file types and answers questions about a type by its code. FindFileType turns
 * a code into a row or null, and the other functions build on it. Description and filter lookups
 * show a message for an unknown code and return an empty string, while the alpha query and the
 * extension change handle it silently. SetFileTypeExtension cuts the old extension off the path
 * and then appends either the type's own or the one it removed.
 */
#include "foundation/FileTypes.h"

#include "foundation/AttentionMessage.h"
#include "foundation/FilePaths.h"

#include <cstring>

namespace {
struct FileTypeRow {
    const char* description;
    const char* filter;
    const char* extension;  // null: the path keeps its extension
    bool alpha;
};
}  // namespace

static constexpr FileTypeCode kFirstFileType = 1;
static constexpr FileTypeCode kLastFileType = 34;
// Image and movie types whose extension `SetFileTypeExtension` sets.
static constexpr FileTypeCode kFirstExtensionType = 3;
// Every row in this range must have a non-null extension, since SetFileTypeExtension copies it
// without a further check.
static constexpr FileTypeCode kLastExtensionType = 13;

// The order is part of the meaning: a row's code is its index plus one, so code 3 is "Quicktime
// Movie" at index 2 and code 13 is "TIFF" at index 12. Inserting a row shifts the codes after it.
static constexpr FileTypeRow kFileTypes[] = {
    {"Image Files", "*.psd;*.pct;*.tga;*.png;*.jpg;*.jpeg;*.jp2;*.bmp;*.gif;*.tif", nullptr, false},
    {"Movie and Image Files", "*.mov;*.psd;*.pct;*.tga;*.png;*.jpg;*.jpeg;*.jp2;*.bmp;*.gif;*.tif", nullptr,
     false},
    {"Quicktime Movie", "*.mov", ".mov", false},
    {"AVI Movie", "*.avi", ".avi", false},
    {"Photoshop", "*.psd", ".psd", false},
    {"PICT", "*.pct", ".pct", false},
    {"Targa", "*.tga", ".tga", true},
    {"JPEG", "*.jpg;*.jpeg", ".jpg", false},
    {"BMP", "*.bmp", ".bmp", false},
    {"PNG", "*.png", ".png", true},
    {"JPEG 2000", "*.jp2", ".jp2", false},
    {"GIF", "*.gif", ".gif", false},
    {"TIFF", "*.tif", ".tif", true},
    {"Illustrator File (.ai)", "*.ai", nullptr, false},
    {"Material Library", "*.qvm", nullptr, false},
    {"Object Style Library", "*.qvs", nullptr, false},
    {"Light Library", "*.qvl", nullptr, false},
    {"Light Style Library", "*.qvi", nullptr, false},
    {"Formavel Project (.qvp)", "*.qvp", nullptr, false},
    {"Kinetrove Project (.qva)", "*.qva", nullptr, false},
    {"Marvane Project (.qvf)", "*.qvf", nullptr, false},
    {"Tolbrane Project", "*.qvp;*.qva", nullptr, false},
    {"FACT File (.fac)", "*.fac", nullptr, false},
    {"C4D File (.c4d)", "*.c4d", nullptr, false},
    {"OBJ File (.obj)", "*.obj", nullptr, false},
    {"DXF File (.dxf)", "*.dxf", nullptr, false},
    {"Lightwave File (.lwo)", "*.lwo", nullptr, false},
    {"3DS File (.3ds)", "*.3ds", nullptr, false},
    {"Tolbrane Objects (.qvo)", "*.qvo", nullptr, false},
    {"Font File", "*.ttf;*.pfb;*.pfa", nullptr, false},
    {"Text File (.txt)", "*.txt", nullptr, false},
    {"PDF FIle (.pdf)", "*.pdf", nullptr, false},
    {"FBX File (.fbx)", "*.fbx", nullptr, false},
    {"All Files (*.*)", "*.*", nullptr, false},
};
// Stops the build when a row is added or removed without moving the last code, which would leave
// lookups out of step with the table.
static_assert(sizeof(kFileTypes) / sizeof(kFileTypes[0]) == kLastFileType - kFirstFileType + 1);

static const FileTypeRow* FindFileType(FileTypeCode code) {
    if (code < kFirstFileType || code > kLastFileType) return nullptr;
    return &kFileTypes[code - kFirstFileType];
}

static void ReportUnknownFileType() {
    ShowAttentionMessage("\rDEBUG!!! Unknown File Description - fix this in AFile!!!");
}

const char* FileTypeDescription(FileTypeCode code) {
    const FileTypeRow* row = FindFileType(code);
    if (row != nullptr) return row->description;
    ReportUnknownFileType();
    return "";
}

const char* FileTypeFilter(FileTypeCode code) {
    const FileTypeRow* row = FindFileType(code);
    if (row != nullptr) return row->filter;
    ReportUnknownFileType();
    return "";
}

bool FileTypeHasAlpha(FileTypeCode code) {
    const FileTypeRow* row = FindFileType(code);
    return row != nullptr && row->alpha;
}

void SetFileTypeExtension(PathString& path, FileTypeCode code) {
    // Only a dot of the file name, within the last four characters of the path, starts an
    // extension: "photo.jpeg" has none here, and "C:/x.y/a" has none at all.
    const std::size_t length = path.Length();
    // Searching from the file name on keeps a dot in a folder name from being taken for an
    // extension.
    const char* slash = std::strrchr(path.text, '/');
    const std::size_t nameStart = slash == nullptr ? 0 : static_cast<std::size_t>(slash - path.text) + 1;
    const char* dot = std::strrchr(path.text + nameStart, '.');
    char oldExtension[8] = "";
    // The difference counts the dot and what follows: "photo.tif" gives 9 - 5 = 4 and is cut,
    // "photo.jpeg" gives 5 and stays, so the JPEG type makes it "photo.jpeg.jpg". A path whose
    // only dot is its first character is left whole.
    if (dot != nullptr && dot != path.text && length - static_cast<std::size_t>(dot - path.text) < 5) {
        // At most four characters and the NUL are copied, so eight bytes suffice.
        CopyCStringBounded(dot, oldExtension, sizeof(oldExtension));
        path.text[dot - path.text] = '\0';
    }

    const FileTypeRow* row = FindFileType(code);
    // For codes outside the extension range, the removed text is put back and the path ends as it
    // began.
    const char* extension = oldExtension;
    if (row != nullptr && code >= kFirstExtensionType && code <= kLastExtensionType)
        extension = row->extension;

    // Measured again because the cut may have shortened the path; the copy below is limited to the
    // room left and may shorten the extension.
    std::size_t kept = path.Length();
    CopyCStringBounded(extension, path.text + kept, kPathBufferSize - kept);
}
