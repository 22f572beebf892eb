/*
 * Gives a shader its colours from an image file. The file path is what WriteBody stores; the
 * reference to an image map in a scene is derived from it and may be unbound at any time. Code
 * that needs pixels or media facts first goes through ResolveImageMap, and Evaluate builds a
 * missing map from the path on demand. Changing the path therefore means releasing the reference
 * too, or the old picture would stay in use. The media service behind GetShaderMedia may be
 * absent, which leaves the shader unbound.
 */
#include "materials/ShaderImage.h"

#include "materials/ShaderEditors.h"
#include "materials/ShaderMedia.h"

#include "foundation/CommandIO.h"
#include "foundation/FilePaths.h"
#include "foundation/SceneTextValues.h"

#include <cctype>
#include <cstdio>
#include <cstring>

// The media cache is asked with this time when no particular time is meant.
static constexpr double kAnyTime = -10.0;

// The table is a function-local static, so it is built on first use and is ready even for a shader
// constructed during static initialisation.
static NameTable& ShaderImageCommands() {
    static NameTable table(97);
    return table;
}

ShaderImage::ShaderImage() {
    kind = kKindImage;
    RegisterCommands();
}

ShaderImage::ShaderImage(const ShaderImage& other)
    : Shader(other), imagePath(other.imagePath), imageMap(other.imageMap) {}

NameTable* ShaderImage::CommandTable() const {
    return &ShaderImageCommands();
}

// The table is shared by the whole class, so the flag lets only the first construction fill it.
void ShaderImage::RegisterCommands() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterBaseCommands();
    RegisterCommand("image", [](CommandIO& stream, CommandEnabler& object) {
        char token[CommandIO::kTokenSize];
        if (stream.NextToken(token, sizeof token) != kCommandOk)
            return kCommandFailed;
        // The cast holds because this handler sits in the ShaderImage table. Only the path is set
        // here; no map is bound while reading.
        auto& shader = static_cast<ShaderImage&>(object);
        ToInternalPath(shader.imagePath, token, PathSource::Internal);
        return kCommandOk;
    });
    RegisterCommand("end", EndCommand);
}

int ShaderImage::WriteBody(CommandIO& stream) {
    const int result = Shader::WriteBody(stream);
    scenetext::PrintQuoted(stream, "image", imagePath.CStr());
    return result;
}

// Returns null when there is no media service, the reference is unbound, or the bound entry has no
// value. A non-null result thus implies a media service, which is why callers use GetShaderMedia()
// unchecked after testing the map.
ImageMap* ShaderImage::ResolveImageMap() const {
    ShaderMedia* media = GetShaderMedia();
    if (media == nullptr || !imageMap.IsBound())
        return nullptr;
    void* member = imageMap.Value();
    return member != nullptr ? media->AsImageMap(member) : nullptr;
}

// Binds through the name table of the scene that owns the map, not through the pointer itself. A
// null map releases the reference, so the result of a failed creation or copy can be passed
// straight in.
void ShaderImage::ReferTo(ImageMap* map) {
    ShaderMedia* media = GetShaderMedia();
    if (media == nullptr || map == nullptr) {
        imageMap.Release();
        return;
    }
    NameTable* table = media->SceneNameTable(media->SceneOf(map));
    const char* name = media->NameOf(map);
    if (table == nullptr || name == nullptr) {
        imageMap.Release();
        return;
    }
    imageMap.Adopt(table, table->Intern(name, nullptr));
}

// The path is always taken over, but the reference only when both shaders already resolve to maps
// of the same scene. Otherwise it is released, so that this shader does not point into another
// scene; Evaluate or RelinkImage binds it again from the path.
Shader& ShaderImage::AssignSameClass(const Shader& other) {
    Shader::AssignSameClass(other);
    const auto& source = static_cast<const ShaderImage&>(other);
    imagePath = source.imagePath;
    ShaderMedia* media = GetShaderMedia();
    ImageMap* mine = ResolveImageMap();
    ImageMap* theirs = source.ResolveImageMap();
    if (media != nullptr && mine != nullptr && theirs != nullptr && media->SceneOf(mine) == media->SceneOf(theirs))
        imageMap.Assign(source.imageMap);
    else
        imageMap.Release();
    return *this;
}

// Finds the map for this path in the source (s) and in the target (t), then picks by import type.
// Without s the reference is released. Type 5 binds s, even if t is missing; type 2, or any other
// type without t, binds a fresh copy of s; the remaining non-zero types reuse t. Type 0 with a t
// binds s when both scenes are the same, else runs the settings copy on t and s and binds t. The
// order of the tests matters, as the later branches rely on t being non-null.
void ShaderImage::RelinkAfterImport(SceneX* target, SceneX* source, int32_t importType) {
    ShaderMedia* media = GetShaderMedia();
    if (media == nullptr) {
        imageMap.Release();
        return;
    }
    ImageMap* s = media->FindImageMapForFile(source, imagePath.CStr());
    if (s == nullptr) {
        imageMap.Release();
        return;
    }
    ImageMap* t = media->FindImageMapForFile(target, imagePath.CStr());
    if (importType == 5) {
        ReferTo(s);
    } else if (importType == 2 || t == nullptr) {
        ReferTo(media->CopyImageMap(target, s, importType));
    } else if (importType != 0) {
        ReferTo(t);
    } else if (target == source) {
        ReferTo(s);
    } else {
        media->CopyImageMapSettings(t, s);
        ReferTo(t);
    }
}

bool ShaderImage::Equals(const Shader& other) const {
    // The file is the texture: two shaders on different files must not pass as equal,
    // or a change of image goes unnoticed.
    return EqualsBase(other) != 0 &&
           std::strcmp(imagePath.CStr(), static_cast<const ShaderImage&>(other).imagePath.CStr()) == 0;
}

std::unique_ptr<Shader> ShaderImage::Clone() const {
    return std::make_unique<ShaderImage>(*this);
}

// The text lives in one static buffer shared by all image shaders, so the next call replaces what
// an earlier result points to.
const char* ShaderImage::ToolTip() const {
    static char text[512];
    if (imagePath.IsEmpty())
        return "Double-click to choose an image";
    char name[256];
    GetFileNameOfPath(imagePath.CStr(), name, sizeof name);
    std::snprintf(text, sizeof text, "%s\rDouble-click to choose a different image", name);
    return text;
}

void ShaderImage::ResetToDefaults() {
    imagePath.ConstructEmpty();
    imageMap.Release();
}

double ShaderImage::AspectRatio() const {
    ShaderMedia* media = GetShaderMedia();
    ImageMap* map = ResolveImageMap();
    ShaderMedia::MediaInfo info;
    if (map == nullptr || !media->GetMediaInfo(map, kAnyTime, info))
        return 1.0;
    // A picture without height has no shape to keep.
    if (info.width <= 0 || info.height <= 0)
        return 1.0;
    // The casts keep the fraction: 1920 by 1080 gives about 1.78, where integer division would
    // give 1.
    return static_cast<double>(info.width) / static_cast<double>(info.height);
}

bool ShaderImage::HasTransparency() const {
    ShaderMedia* media = GetShaderMedia();
    ImageMap* map = ResolveImageMap();
    ShaderMedia::MediaInfo info;
    if (map == nullptr || !media->GetMediaInfo(map, kAnyTime, info))
        return false;
    if (info.hasImage)
        return info.imageHasAlpha;
    if (info.hasSampler)
        return info.samplerHasAlpha;
    // With neither an image nor a sampler to ask, the map counts as transparent.
    return true;
}

// The result is cleared first, so each early return yields transparent black.
FloatColor& ShaderImage::Evaluate(FloatColor& out, bool alphaMode, double uMin, double vMin, double uMax,
                                  double vMax, double time, bool pointSample) {
    out = {0.0f, 0.0f, 0.0f, 0.0f};
    ShaderMedia* media = GetShaderMedia();
    if (media == nullptr)
        return out;
    ImageMap* map = ResolveImageMap();
    if (map == nullptr) {
        // Binds lazily, in the current scene, after a path change or a release. With an empty path
        // this binds nothing and the cleared colour is returned.
        CreateImageMap(media->CurrentScene());
        map = ResolveImageMap();
        if (map == nullptr)
            return out;
    }
    // Channel 4: alpha where the image has a usable alpha channel, else its luminance.
    constexpr int32_t kAlphaOrLuminance = 4;
    if (alphaMode) {
        float v = 0.0f;
        if (pointSample)
            media->SamplePointChannel(map, uMin, vMin, kAlphaOrLuminance, time, v);
        else
            media->SampleRectChannel(map, uMin, vMin, uMax, vMax, kAlphaOrLuminance, time, v);
        // The value goes into the three colour channels and alpha stays 1: 0.25 gives (0.25, 0.25,
        // 0.25, 1).
        out = {v, v, v, 1.0f};
        return out;
    }
    if (pointSample) {
        media->SamplePoint(map, uMin, vMin, time, out);
        return out;
    }
    media->SampleRect(map, uMin, vMin, uMax, vMax, time, out);
    out.Unpremultiply();
    return out;
}

// Without a map both outputs are left untouched, so the caller must set them beforehand.
void ShaderImage::NativeResolution(int32_t& outWidth, int32_t& outHeight) const {
    ImageMap* map = ResolveImageMap();
    if (map != nullptr)
        GetShaderMedia()->GetMediaSize(map, outWidth, outHeight);
}

double ShaderImage::MediaTime() const {
    ShaderMedia* media = GetShaderMedia();
    ImageMap* map = ResolveImageMap();
    ShaderMedia::MediaInfo info;
    if (map == nullptr || !media->GetMediaInfo(map, kAnyTime, info))
        return 0.0;
    return info.length;
}

bool ShaderImage::UsesBackgroundMedia() const {
    ImageMap* map = ResolveImageMap();
    return map != nullptr && GetShaderMedia()->BackgroundMediaOf(map) != nullptr;
}

void ShaderImage::CollectMedia(PointerArray& list) {
    ImageMap* map = ResolveImageMap();
    if (map == nullptr)
        return;
    if (ImageFile* file = GetShaderMedia()->BackgroundMediaOf(map))
        list.Append(file);
}

// Tries three sources in order. A map already bound in this scene wins, and the path is updated
// from it; next comes a map the scene already has for the path; only then is a new one created. A
// bound map that reports no path falls through to the search.
void ShaderImage::RelinkImage(SceneX* scene) {
    ShaderMedia* media = GetShaderMedia();
    if (media == nullptr)
        return;
    ImageMap* map = ResolveImageMap();
    if (map != nullptr && media->SceneOf(map) == scene) {
        if (const char* path = media->ImagePathOf(map)) {
            imagePath.ConstructFromCString(path);
            return;
        }
    }
    if (ImageMap* found = media->FindImageMapForFile(scene, imagePath.CStr())) {
        ReferTo(found);
        return;
    }
    CreateImageMap(scene);
}

void ShaderImage::RefreshMedia() {
    if (ImageMap* map = ResolveImageMap())
        GetShaderMedia()->MarkChanged(map);
}

// Releasing the old map is what makes the new path take effect, since Evaluate creates a map only
// when none resolves.
void ShaderImage::SetFromRecord(const char* nativePath) {
    ToInternalPath(imagePath, nativePath, PathSource::Native);
    imageMap.Release();
}

// Here the reference leads and the path follows. If the map does not resolve or has no path, the
// old path stays.
void ShaderImage::SetImageMap(const NameRef& map) {
    imageMap.Assign(map);
    ImageMap* resolved = ResolveImageMap();
    if (resolved == nullptr)
        return;
    if (const char* path = GetShaderMedia()->ImagePathOf(resolved))
        imagePath.ConstructFromCString(path);
}

// Always makes a new map, without looking for an existing one as RelinkImage does. Afterwards the
// reference is either bound to that map or released.
void ShaderImage::CreateImageMap(SceneX* scene) {
    ShaderMedia* media = GetShaderMedia();
    if (imagePath.IsEmpty() || media == nullptr || scene == nullptr) {
        imageMap.Release();
        return;
    }
    // The name must be free in the scene that receives the map.
    char name[256] = "ImageMap.1";
    media->MakeUniqueName(scene, name);
    ReferTo(media->CreateImageMap(scene, name, imagePath.CStr()));
}

bool ShaderImage::IsMovie() const {
    char name[256];
    GetFileNameOfPath(imagePath.CStr(), name, sizeof name);
    const size_t length = std::strlen(name);
    // Requires a dot fourth from the end with at least one character before it: "a.mov" passes,
    // while ".mov" and "clip.mpeg" do not.
    if (length < 5 || name[length - 4] != '.')
        return false;
    char extension[4];
    // Lowercases the last three characters, so "CLIP.MOV" gives "mov". The cast to unsigned char
    // is needed because tolower is undefined for negative values other than EOF.
    for (int i = 0; i < 3; ++i)
        extension[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[length - 3 + i])));
    extension[3] = '\0';
    return std::strcmp(extension, "mov") == 0 || std::strcmp(extension, "avi") == 0;
}

// The movie options open only for a resolved movie map, with reserved at 0 and not from a swatch;
// all other cases go to the base editor. A movie returns true even when no hook is installed.
bool ShaderImage::RunEditor(qvWindow* parent, int32_t which, int32_t reserved, bool fromSwatch) {
    ImageMap* map = reserved == 0 && !fromSwatch ? ResolveImageMap() : nullptr;
    if (map == nullptr || !IsMovie()) return Shader::RunEditor(parent, which, reserved, fromSwatch);
    if (const auto runMovieOptions = GetShaderEditorHooks().runMovieOptions) runMovieOptions(*map);
    return true;
}
