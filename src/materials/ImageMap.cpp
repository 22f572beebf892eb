/*
 * Maps carry no pixels of their own: a map holds a name reference to an image file, and the media
 * entry linked to that file supplies size, length and pixels. Sampling fetches the entry for a
 * scene time, turns map coordinates into pixel positions through the domain, and hands the
 * rectangle to the media functions. The copy, merge and path-setting methods decide whether a map
 * shares an image file already in its scene or gets a new one, and the reference must come from
 * the name table of the map's own scene. Scene text is written by WriteBody and read back through
 * a command table shared by the maps, which the constructors fill.
 */
#include "materials/ImageMap.h"

#include "materials/ImageFile.h"

#include "materials/MediaLinks.h"
#include "scene/SceneX.h"
#include "foundation/CommandIO.h"
#include "foundation/FilePaths.h"
#include "foundation/SceneTime.h"
#include "foundation/SceneTextValues.h"

#include <cmath>
#include <cstring>

// Referred to when a map has no image file. The name needs no member behind it, and GetImageFile
// answers null while there is none.
static constexpr char kUnnamed[] = "unnamed";
// Copy modes of the image-file copy rules.
static constexpr int32_t kCopyModeOwnParts = 2;
static constexpr int32_t kCopyModeShare = 5;

// Built on first use, and filled by the first map constructed, so construction must come before
// reading.
static NameTable& ImageMapCommands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* ImageMap::CommandTable() const { return &ImageMapCommands(); }

ImageMap::ImageMap(SceneX& scene, const char* name) : SceneMember(scene, kKindImageMap, name) {
    RegisterCommands();
    ReferToUnnamed();
}

// The delegated constructor leaves a reference to "unnamed", which the end of this body replaces,
// or empties when the source's reference is unbound.
ImageMap::ImageMap(SceneX& scene, const char* name, const ImageMap& source) : ImageMap(scene, name) {
    CopyValues(source);
    premultiply = source.premultiply;
    // Into another scene the file is named in this scene's table: a reference into the
    // source's table would outlive that scene.
    if (source.GetScene() == &scene)
        imageFile.Assign(source.imageFile);
    else
        SetImageFileName(source.imageFile.IsBound() ? source.imageFile.Name() : nullptr);
}

// Leaves out premultiply and the image-file reference, which callers handle by their own rules.
// The scales are reciprocals of the domain's ranges, so they must travel together with its limits.
void ImageMap::CopyValues(const ImageMap& source) {
    uMin = source.uMin;
    uMax = source.uMax;
    vMin = source.vMin;
    vMax = source.vMax;
    uScale = source.uScale;
    vScale = source.vScale;
    transform.Assign(source.transform);
    startTime = source.startTime;
    holdFirstFrame = source.holdFirstFrame;
    holdLastFrame = source.holdLastFrame;
    loop = source.loop;
}

void ImageMap::ReferToUnnamed() { SetImageFileName(kUnnamed); }

// A name reference is shared only within one scene; for a member of another scene, just its name
// is taken and interned here.
void ImageMap::ReferToMember(const SceneMember& member) {
    if (member.GetScene() == GetScene())
        imageFile.Assign(member.GetNameRef());
    else
        SetImageFileName(member.GetName());
}

// A new image file in the scene under "ImageFile" made unique, with the source's values.
static ImageFile* NewUniqueImageFile(SceneX& scene, const ImageFile& source) {
    char name[SceneMember::kNameSize] = "ImageFile";
    scene.MakeUniqueName(name);
    return new ImageFile(scene, name, source);  // the scene owns it
}

// Except in share mode, the image file follows by name. A name not used in the target scene brings
// a copy under that name; a copy within one scene shares the file. Across scenes, a taken name is
// reused only for an image file with the same path that is no movie, and not in the own-parts
// mode. So if both scenes have "ImageFile" but with different paths, the copy gets a new, uniquely
// named file.
ImageMap::ImageMap(SceneX& scene, const ImageMap& source, int32_t copyMode)
    : SceneMember(scene, kKindImageMap, source, copyMode) {
    RegisterCommands();
    CopyValues(source);
    premultiply = source.premultiply;
    if (copyMode == kCopyModeShare) {
        imageFile.Assign(source.imageFile);
        return;
    }
    const ImageFile* file = source.GetImageFile();
    if (file == nullptr) {
        ReferToUnnamed();
        return;
    }
    // Looked up in the target scene, so across scenes the member found may be an unrelated one,
    // even of another kind.
    SceneMember* existing = scene.FindMember(file->GetName());
    if (existing == nullptr) {
        ReferToMember(*new ImageFile(scene, *file, kCopyKeepName));  // the scene owns it
        return;
    }
    if (&scene == source.GetScene()) {
        imageFile.Assign(source.imageFile);
        return;
    }
    auto* target = existing->GetKind() == kKindImageFile ? static_cast<ImageFile*>(existing) : nullptr;
    if (copyMode == kCopyModeOwnParts || target == nullptr || !target->SamePath(*file) ||
        IsMovFileName(file->GetPath())) {
        ReferToMember(*NewUniqueImageFile(scene, *file));
        return;
    }
    // The paths are already equal here, so this brings over the missing flag and the thumbnail.
    target->AssignFrom(*file);
    ReferToMember(*target);
}

// Premultiply keeps its value. Unlike the constructor that takes a copy mode, this does not
// compare paths: across scenes, an image file that has the name already is overwritten with the
// source's values, which other maps naming it then see too.
void ImageMap::CopyFrom(const ImageMap& source) {
    if (&source == this) return;
    CopyValues(source);
    const ImageFile* file = source.GetImageFile();
    if (file == nullptr) {
        ReferToUnnamed();
        return;
    }
    SceneX& scene = *GetScene();
    if (SceneMember* existing = scene.FindMember(file->GetName()); existing != nullptr) {
        if (source.GetScene() == GetScene()) {
            imageFile.Assign(source.imageFile);
            return;
        }
        if (existing->GetKind() == kKindImageFile) static_cast<ImageFile*>(existing)->AssignFrom(*file);
        ReferToMember(*existing);
        return;
    }
    ReferToMember(*new ImageFile(scene, *file, kCopyKeepName));  // the scene owns it
}

// Timing and premultiply stay as they are. A member that already has the file's name wins and is
// left untouched; otherwise the file is copied in with the unique-name mode.
void ImageMap::MergeFrom(const ImageMap& source) {
    if (&source == this) return;
    uMin = source.uMin;
    uMax = source.uMax;
    vMin = source.vMin;
    vMax = source.vMax;
    uScale = source.uScale;
    vScale = source.vScale;
    transform.Assign(source.transform);
    const ImageFile* file = source.GetImageFile();
    if (file == nullptr) {
        ReferToUnnamed();
        return;
    }
    SceneX& scene = *GetScene();
    if (scene.FindMember(file->GetName()) != nullptr) {
        SetImageFileName(file->GetName());
        return;
    }
    ReferToMember(*new ImageFile(scene, *file, kCopyUniqueName));  // the scene owns it
}

// The reference is by name, so it can lead to no member or to one of another kind; the kind must
// be checked before the downcast.
ImageFile* ImageMap::GetImageFile() const {
    auto* member = static_cast<SceneMember*>(imageFile.Value());
    if (member == nullptr || member->GetKind() != kKindImageFile) return nullptr;
    return static_cast<ImageFile*>(member);
}

const char* ImageMap::GetImagePath() const {
    const ImageFile* file = GetImageFile();
    return file != nullptr ? file->GetPath() : nullptr;
}

void ImageMap::SetImageFileName(const char* name) {
    if (name == nullptr) {
        imageFile.Release();
        return;
    }
    NameTable& names = GetScene()->GetNameTable();
    imageFile.Adopt(&names, names.Intern(name, nullptr));
}

// A null path changes nothing, and neither does the path the map already shows, which also keeps a
// movie's own file from being replaced by a second one.
void ImageMap::SetImagePath(const char* path) {
    if (path == nullptr) return;
    if (const ImageFile* current = GetImageFile(); current != nullptr && current->SamePath(path)) return;
    SceneX& scene = *GetScene();
    // Movies skip the search for a shared file: the media entry hangs on the image file while
    // start time, looping and holding belong to each map.
    if (!IsMovFileName(path)) {
        for (int32_t i = 0; i < scene.ImageFileCount(); ++i) {
            const ImageFile* file = scene.GetImageFile(i);
            if (file != nullptr && file->SamePath(path)) {
                ReferToMember(*file);
                return;
            }
        }
    }
    char name[SceneMember::kNameSize] = "ImageFile";
    scene.MakeUniqueName(name);
    auto* file = new ImageFile(scene, name);  // the scene owns it
    file->SetPath(path);
    ReferToMember(*file);
}

const ImageThumbnail* ImageMap::GetThumbnail() const {
    const ImageFile* file = GetImageFile();
    return file != nullptr ? file->GetThumbnail() : nullptr;
}

void ImageMap::SetThumbnail(const ImageThumbnail* source) {
    if (ImageFile* file = GetImageFile(); file != nullptr) file->SetThumbnail(source);
}

void ImageMap::GetMediaSize(int32_t& outWidth, int32_t& outHeight, bool allowMissing) {
    MediaSizeAt(*this, CurrentSceneTime(), outWidth, outHeight, allowMissing);
}

// Without a media entry, t comes back unchanged. Two values of t are special: -10, like a negative
// startTime, gives the entry's own time, and -2 gives the middle of the media. Otherwise, with
// startTime 2, length 5 and t = 9, x is 7: looping gives 2, holding the last frame without looping
// gives 5, and neither gives -1.
double ImageMap::MediaTime(double t) const {
    const ImageFile* file = GetImageFile();
    const MediaEntry* entry = file != nullptr ? file->GetTexture() : nullptr;
    if (entry == nullptr) return t;
    const double d = MediaLengthOf(*entry);
    const double s = startTime;
    if (s < 0.0 || t == -10.0) return MediaTimeOf(*entry);
    if (t == -2.0) return d * 0.5;
    double x = t - s;
    // Absorbs rounding at the start: t = 1.9995 with startTime 2 would otherwise count as before
    // the start and give -1 when the first frame is not held.
    if (std::fabs(x) < 0.001) x = 0.0;
    // Media without length show at 0 whatever the hold flags say; this must precede the tests
    // below, where x >= 0 would count as past the end.
    if (d == 0.0) return 0.0;
    // Looping takes whole lengths off at once: a huge or infinite time must not spin.
    if (loop && x >= d) x = std::isfinite(x) && d > 0.0 ? std::fmod(x, d) : 0.0;
    // Looping does not wrap times before the start; only holdFirstFrame makes them show, at 0.
    if (x < 0.0 && !holdFirstFrame) return -1.0;
    if (x >= d && !holdLastFrame) return -1.0;
    if (x < 0.0) x = 0.0;
    if (x >= d) x = d;
    return x;
}

ImageBuffer* ImageMap::GetImage() {
    MediaEntry* entry = MediaTextureAt(*this, CurrentSceneTime(), true);
    return entry != nullptr ? MediaImageOf(*entry, true) : nullptr;
}

// The result and ok are separate: ok turns 1 once the sampler's size is known, while the result is
// that of the averaging itself.
int32_t ImageMap::AverageColor(double ua, double va, double ub, double vb, double time, int32_t& ok,
                               FloatColor& out) {
    MediaEntry* entry = MediaTextureAt(*this, time, true);
    ok = 0;
    if (!MediaHasSamples(entry)) {
        out = FloatColor{0.0f, 0.0f, 0.0f, 1.0f};
        return -1;
    }
    // With a domain of 0.25 to 0.75 the scale is 2, so u = 0.5 becomes 0.5; for a width of 101
    // that is pixel position 50.
    ua = (ua - uMin) * uScale;
    ub = (ub - uMin) * uScale;
    va = (va - vMin) * vScale;
    vb = (vb - vMin) * vScale;
    int32_t w = 0, h = 0;
    // On this way out ok stays 0 and the colour is left as the caller passed it.
    if (MediaSamplerSize(*entry, w, h) != 0) return -1;
    ok = 1;
    // One less than the size, so that 1.0 lands on the last pixel and not one beyond it.
    const double sx = float(w - 1), sy = float(h - 1);
    return MediaAverageRect(*entry, sx * ua, sy * va, sx * ub, sy * vb, out);
}

// Averages the whole colour first, then lets the media pick the channel. On failure the channel
// reads 1, not the black that AverageColor reports.
int32_t ImageMap::AverageChannel(double ua, double va, double ub, double vb, int32_t channel, double time,
                                 int32_t& ok, float& out) {
    FloatColor color{0.0f, 0.0f, 0.0f, 0.0f};
    if (AverageColor(ua, va, ub, vb, time, ok, color) == 0)
        return MediaChannel(MediaTextureAt(*this, time, true), color, channel, out);
    out = 1.0f;
    return -1;
}

// Tries the pixel held in memory first. An answer of 1 passes the point on to AverageColor as a
// rectangle of no area, and there the domain does apply.
int32_t ImageMap::SamplePoint(double u, double v, double time, int32_t& ok, FloatColor& out) {
    const int32_t held = MediaHeldPixel(MediaTextureAt(*this, time, false), u, v, out);
    if (held == 1) return AverageColor(u, v, u, v, time, ok, out);
    ok = held == 0 ? 1 : 0;
    return held;
}

int32_t ImageMap::SampleChannel(double u, double v, int32_t channel, double time, int32_t& ok, float& out) {
    FloatColor color{0.0f, 0.0f, 0.0f, 0.0f};
    if (SamplePoint(u, v, time, ok, color) == 0)
        return MediaChannel(MediaTextureAt(*this, time, true), color, channel, out);
    out = 1.0f;
    return -1;
}

bool ImageMap::SetDomain(double newUMin, double newUMax, double newVMin, double newVMax) {
    // An empty or unreadable range would give an infinite or undefined scale.
    const double du = newUMax - newUMin;
    const double dv = newVMax - newVMin;
    if (!std::isfinite(du) || !std::isfinite(dv) || du == 0.0 || dv == 0.0) return false;
    // A range can be nonzero and still too small: 1e-310 has a reciprocal beyond the range of a
    // double.
    if (!std::isfinite(1.0 / du) || !std::isfinite(1.0 / dv)) return false;
    uMin = newUMin;
    uMax = newUMax;
    vMin = newVMin;
    vMax = newVMax;
    // A reversed range is accepted and mirrors the image: from 1 to 0 the scale is -1, so u = 0.25
    // becomes 0.75.
    uScale = 1.0 / du;
    vScale = 1.0 / dv;
    return true;
}

void ImageMap::GetDomain(double& outUMin, double& outUMax, double& outVMin, double& outVMax) const {
    outUMin = uMin;
    outUMax = uMax;
    outVMin = vMin;
    outVMax = vMax;
}

void ImageMap::MarkChanged() {
    SetChanged(true);
    if (ImageFile* file = GetImageFile(); file != nullptr) file->MarkChanged();
}

// The domain line holds uMin, vMin, uMax, vMax, an order differing from SetDomain's; the "domain"
// command must match it.
int ImageMap::WriteBody(CommandIO& stream) {
    const int result = SceneMember::WriteBody(stream);
    // A name without an image file behind it, such as "unnamed", is not written.
    if (const ImageFile* file = GetImageFile(); file != nullptr)
        scenetext::PrintQuoted(stream, "imageFile", imageFile.Name());
    // The domain and the transform are written only when they differ from their
    // defaults, so a plain map keeps its short form.
    if (uMin != 0.0 || uMax != 1.0 || vMin != 0.0 || vMax != 1.0)
        stream.PrintLine("domain %.17g %.17g %.17g %.17g\n", uMin, vMin, uMax, vMax);
    NodeTransform& values = transform;
    const Point3 translate = values.GetTranslate();
    const Point3 rotate = values.GetRotate();
    const Point3 scale = values.GetScale();
    // Seventeen significant digits bring a double back exactly when the text is read.
    if (translate.x != 0.0 || translate.y != 0.0 || translate.z != 0.0)
        stream.PrintLine("translate %.17g %.17g %.17g\n", translate.x, translate.y, translate.z);
    if (rotate.x != 0.0 || rotate.y != 0.0 || rotate.z != 0.0)
        stream.PrintLine("rotate %.17g %.17g %.17g\n", rotate.x, rotate.y, rotate.z);
    if (scale.x != 1.0 || scale.y != 1.0 || scale.z != 1.0)
        stream.PrintLine("scale %.17g %.17g %.17g\n", scale.x, scale.y, scale.z);
    // The timing lines are written even at their defaults.
    stream.PrintLine("startTime %lf\n", startTime);
    stream.PrintLine("holdFirstFrame %d\n", holdFirstFrame ? 1 : 0);
    stream.PrintLine("holdLastFrame %d\n", holdLastFrame ? 1 : 0);
    stream.PrintLine("loop %d\n", loop ? 1 : 0);
    return result;
}

// An unchecked downcast: it relies on these commands standing only in the table that ImageMap
// hands out.
static ImageMap& AsMap(CommandEnabler& object) { return static_cast<ImageMap&>(object); }

template <void (NodeTransform::*Setter)(const Point3&)>
static int ReadTransformPart(CommandIO& stream, CommandEnabler& object) {
    // All three numbers are read before the setter runs, so a failed read leaves that part of the
    // transform alone.
    double xyz[3];
    if (stream.ReadPoint3(xyz) != kCommandOk) return kCommandFailed;
    (AsMap(object).Transform().*Setter)(Point3{xyz[0], xyz[1], xyz[2]});
    return kCommandOk;
}

template <bool ImageMap::*Field>
static int ReadFlag(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
    AsMap(object).*Field = value != 0;
    return kCommandOk;
}

// The table is shared, so a filled one means an earlier map has registered everything.
void ImageMap::RegisterCommands() {
    if (ImageMapCommands().Count() != 0) return;
    RegisterNameCommand();
    RegisterCommand("imageFile", [](CommandIO& stream, CommandEnabler& object) {
        char token[CommandIO::kTokenSize];
        if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
        token[sizeof token - 1] = '\0';
        // The reference is limited to the image-file kind and may still lack a member at this
        // point; "end" settles that.
        AsMap(object).SetImageFile(
            MemberReference(AsMap(object).GetScene()->GetNameTable(), token, KindBit(kKindImageFile)));
        return kCommandOk;
    });
    // The text gives both minima first, hence the swapped indices: "domain 0 0.25 1 0.75" means u
    // from 0 to 1 and v from 0.25 to 0.75.
    RegisterCommand("domain", [](CommandIO& stream, CommandEnabler& object) {
        double values[4];
        for (double& value : values) {
            if (stream.ReadDouble(&value) != kCommandOk) return kCommandFailed;
        }
        // An empty range is damage; the map keeps its domain rather than divide by zero.
        (void)AsMap(object).SetDomain(values[0], values[2], values[1], values[3]);
        return kCommandOk;
    });
    RegisterCommand("translate", ReadTransformPart<&NodeTransform::SetTranslate>);
    RegisterCommand("rotate", ReadTransformPart<&NodeTransform::SetRotate>);
    RegisterCommand("scale", ReadTransformPart<&NodeTransform::SetScale>);
    RegisterCommand("startTime", [](CommandIO& stream, CommandEnabler& object) {
        return stream.ReadDouble(&AsMap(object).startTime) == kCommandOk ? kCommandOk : kCommandFailed;
    });
    RegisterCommand("holdFirstFrame", ReadFlag<&ImageMap::holdFirstFrame>);
    RegisterCommand("holdLastFrame", ReadFlag<&ImageMap::holdLastFrame>);
    RegisterCommand("loop", ReadFlag<&ImageMap::loop>);
    RegisterCommand("end", [](CommandIO& stream, CommandEnabler& object) {
        char token[CommandIO::kTokenSize];
        if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
        // A block closed under another class name fails before the object is popped.
        if (std::strcmp(token, "ImageMap") != 0) return kCommandFailed;
        stream.PopObject();
        ImageMap& map = AsMap(object);
        // A name still without a member at the block's end is dropped, so the image file must be
        // in the scene by then.
        if (map.imageFile.Value() == nullptr) map.imageFile.Release();
        return kCommandOk;
    });
}
