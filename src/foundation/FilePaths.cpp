#include "foundation/FilePaths.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

// Names that stand for the scene's default material, extrusion style and profile; a style
// record must never be renamed to one of them.
static constexpr const char* kReservedMemberNames[] = {"defaultMtl", "defaultObjXStyle", "defaultProfileI"};
static constexpr const char* kReservedNameReplacement = "Pick_A_Different_Name";

// The longest file name the extension operations look at.
static constexpr std::size_t kMaxExtensionFileNameChars = 254;

static void SlashesForward(char* text) {
    for (; *text != '\0'; ++text) {
        if (*text == '\\') *text = '/';
    }
}

// Copies at most kMaxPathChars characters of `source` into the path and ends it with NUL.
static void SetPathBounded(PathString& path, const char* source, std::size_t length) {
    if (length > kMaxPathChars) length = kMaxPathChars;
    std::memmove(path.text, source, length);
    path.text[length] = '\0';
}

// Index just after the last "/", or 0 when the path has none.
static std::size_t FileNameStart(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash == nullptr ? 0 : static_cast<std::size_t>(slash - path) + 1;
}

PathString& ToInternalPath(PathString& out, const char* text, PathSource source) {
    if (source == PathSource::Native)
        ConvertNativePath(out, text);
    else
        CopyPathForwardSlashes(out, text);
    return out;
}

PathString& ToInternalPath(PathString& out, const char* text, int nativeFlag) {
    return ToInternalPath(out, text, nativeFlag != 0 ? PathSource::Native : PathSource::Internal);
}

void CopyPathForwardSlashes(PathString& out, const char* text) {
    if (text == nullptr) {
        out.text[0] = '\0';
        return;
    }
    SetPathBounded(out, text, strnlen(text, kMaxPathChars));
    SlashesForward(out.text);
}

void ConvertNativePath(PathString& out, const char* source) {
    // The text may be the output buffer itself.
    const std::string copy = source != nullptr ? source : "";
    const char* text = copy.c_str();
    out.text[0] = '\0';
    if (text[0] == '\0' || text[0] == ',') return;

    const std::size_t length = copy.size();

    // The separator met last in the text decides the form: a colon beyond a drive letter
    // means the old volume form, a backslash the Windows form.
    enum class Form { Neither, Colon, Backslash } form = Form::Neither;
    for (std::size_t i = length; i-- > 0;) {
        if (text[i] == ':') {
            form = i >= 2 ? Form::Colon : Form::Neither;
            break;
        }
        if (text[i] == '\\') {
            form = Form::Backslash;
            break;
        }
    }

    // A ",x,y" position suffix: only the second comma from the end is tried.
    std::size_t keptLength = length;
    bool suffixDropped = false;
    int commasSeen = 0;
    for (std::size_t i = length; i-- > 0;) {
        if (text[i] != ',') continue;
        if (++commasSeen < 2) continue;
        int x = 0;
        int y = 0;
        if (std::sscanf(text + i + 1, "%d,%d", &x, &y) == 2) {
            keptLength = i;
            suffixDropped = true;
        }
        break;
    }

    // An over-long path keeps its end, where the file name is.
    const char* kept = text;
    if (keptLength > kMaxPathChars) {
        kept = text + (keptLength - kMaxPathChars);
        keptLength = kMaxPathChars;
    }
    char converted[kPathBufferSize];
    std::memcpy(converted, kept, keptLength);
    converted[keptLength] = '\0';

    const char separator = form == Form::Colon ? ':' : '\\';
    if (form != Form::Neither) {
        for (char* c = converted; *c != '\0'; ++c) {
            if (*c == separator) *c = '/';
        }
    }

    if (form == Form::Colon && !suffixDropped && converted[0] != '/') {
        static constexpr char kVolumes[] = "/Volumes/";
        constexpr std::size_t kVolumesLength = sizeof(kVolumes) - 1;
        std::memcpy(out.text, kVolumes, kVolumesLength);
        std::size_t rest = keptLength;
        if (rest > kMaxPathChars - kVolumesLength) rest = kMaxPathChars - kVolumesLength;
        std::memcpy(out.text + kVolumesLength, converted, rest);
        out.text[kVolumesLength + rest] = '\0';
        return;
    }
    SetPathBounded(out, converted, keptLength);
}

void AppendPathComponent(PathString& path, const char* name) {
    if (name == nullptr) return;
    std::size_t length = path.Length();
    char joined[kPathBufferSize];
    std::size_t used = 0;
    auto put = [&](const char* text, std::size_t count) {
        std::size_t room = kMaxPathChars - used;
        if (count > room) count = room;
        std::memcpy(joined + used, text, count);
        used += count;
    };
    put(path.text, length);
    if (length > 0 && path.text[length - 1] != '/') put("/", 1);
    put(name, strnlen(name, kMaxPathChars));
    joined[used] = '\0';
    SlashesForward(joined);
    std::memcpy(path.text, joined, used + 1);
}

bool JoinPath(const char* folder, PathString& out, const char* name) {
    if (folder != out.text) out.ConstructFromCString(folder);
    AppendPathComponent(out, name);
    return true;
}

void GetFileNameOfPath(const char* path, char* out, std::size_t outSize) {
    CopyCStringBounded(path == nullptr ? nullptr : path + FileNameStart(path), out, outSize);
}

int CutAtLastSlash(char* path, KeepSlash keep) {
    char* slash = std::strrchr(path, '/');
    if (slash == nullptr) return -1;
    if (keep == KeepSlash::Yes)
        slash[1] = '\0';
    else
        slash[0] = '\0';
    return static_cast<int>(slash - path);
}

int CutAtLastSlash(PathString& path, KeepSlash keep) { return CutAtLastSlash(path.text, keep); }

void ReplaceFileNameOfPath(PathString& path, const char* name) {
    if (name == nullptr) return;
    std::size_t start = FileNameStart(path.text);
    std::size_t nameLength = strnlen(name, kMaxPathChars);
    if (nameLength > kMaxPathChars - start) nameLength = kMaxPathChars - start;
    std::memmove(path.text + start, name, nameLength);
    path.text[start + nameLength] = '\0';
}

// Position of an extension's dot in a file name: the second to fifth position from the end,
// nearest the end first; -1 when there is none or the name is four characters or fewer.
static int FindExtensionDot(const char* name, std::size_t length) {
    if (length <= 4) return -1;
    for (std::size_t back = 2; back <= 5; ++back) {
        if (name[length - back] == '.') return static_cast<int>(length - back);
    }
    return -1;
}

// Puts a new file name behind the path's folder part, cut to the path's limit.
static void SetFileName(PathString& path, std::size_t start, const char* name) {
    std::size_t length = std::strlen(name);
    if (length > kMaxPathChars - start) length = kMaxPathChars - start;
    std::memcpy(path.text + start, name, length);
    path.text[start + length] = '\0';
}

void ReplaceExtension(PathString& path, const char* extension) {
    if (extension == nullptr) return;
    std::size_t start = FileNameStart(path.text);
    char name[kMaxExtensionFileNameChars + 1];
    CopyCStringBounded(path.text + start, name, sizeof(name));
    std::size_t length = std::strlen(name);
    if (length <= 4) return;

    int dot = FindExtensionDot(name, length);
    std::size_t baseEnd = dot >= 0 ? static_cast<std::size_t>(dot) : length;
    char renamed[kPathBufferSize];
    std::snprintf(renamed, sizeof(renamed), "%.*s.%s", static_cast<int>(baseEnd), name, extension);
    SetFileName(path, start, renamed);
}

void OverwriteBaseNameTail(PathString& path, const char* text) {
    if (text == nullptr) return;
    std::size_t start = FileNameStart(path.text);
    char name[kMaxExtensionFileNameChars + 1];
    CopyCStringBounded(path.text + start, name, sizeof(name));
    std::size_t length = std::strlen(name);
    int dot = FindExtensionDot(name, length);
    if (dot < 0) return;
    std::size_t baseLength = static_cast<std::size_t>(dot);
    std::size_t textLength = std::strlen(text);
    if (baseLength == 0 || textLength == 0 || baseLength < textLength) return;
    std::memcpy(name + baseLength - textLength, text, textLength);
    SetFileName(path, start, name);
}

bool IsMovFileName(const char* name) {
    if (name == nullptr) return false;
    std::size_t length = std::strlen(name);
    return length >= 4 && std::memcmp(name + length - 4, ".mov", 4) == 0;
}

static bool IsUnsafeFileNameByte(unsigned char c) {
    if (c < 32 || c >= 128) return true;
    return std::strchr("\\/:*?\"<>|", c) != nullptr;
}

int SanitiseFileName(char* name, std::size_t bufferSize) {
    if (name == nullptr || bufferSize == 0) return 0;

    // A name from a dialog or a scene file may fill its buffer without a NUL, or be longer
    // than one folder entry can be: cut it rather than read or write past either limit.
    std::size_t limit = bufferSize - 1;
    if (limit > kMaxFileNameChars) limit = kMaxFileNameChars;
    std::size_t length = strnlen(name, limit);
    name[length] = '\0';

    // An empty name would name the folder it is joined to.
    if (length == 0 && bufferSize >= 2) {
        name[0] = '_';
        name[1] = '\0';
        length = 1;
    }

    for (std::size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if ((i == 0 && c == '.') || IsUnsafeFileNameByte(c)) name[i] = '_';
    }

    for (const char* reserved : kReservedMemberNames) {
        if (std::strcmp(name, reserved) == 0) {
            CopyCStringBounded(kReservedNameReplacement, name, bufferSize);
            break;
        }
    }
    return 0;
}

bool CreateFolder(const char* parent, const char* name) {
    if (parent == nullptr) return false;
    char folder[kPathBufferSize];
    int written = name != nullptr ? std::snprintf(folder, sizeof(folder), "%s%c%s", parent, '/', name)
                                  : std::snprintf(folder, sizeof(folder), "%s", parent);
    // A cut path would name some other folder: refuse it.
    if (written < 0 || static_cast<std::size_t>(written) > kMaxPathChars) return false;
    return ::mkdir(folder, 0777) == 0;
}

bool PathExists(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    struct stat info;
    return ::lstat(path, &info) == 0;
}

int MovePath(const char* source, PathString& destination) {
    int result = -1;
    if (source != nullptr && destination.text[0] != '\0')
        result = std::rename(source, destination.text) == 0 ? 0 : -1;
    CopyPathForwardSlashes(destination, destination.text);
    return result;
}

void CopyCStringBounded(const char* source, char* destination, std::size_t size) {
    if (destination == nullptr || size == 0) return;
    if (source == nullptr) {
        destination[0] = '\0';
        return;
    }
    std::size_t length = strnlen(source, size - 1);
    std::memmove(destination, source, length);
    destination[length] = '\0';
}

char* CopyCString(char* destination, const char* source) { return std::strcpy(destination, source); }

bool CStringsEqual(const char* first, const char* second) { return std::strcmp(first, second) == 0; }

bool IsEmptyCString(const char* text) { return text[0] == '\0'; }
