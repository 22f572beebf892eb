/*
 * Common ground of the swatch records: a name handle into a scene, a cached thumbnail with its
 * JPEG bytes and a stale flag, and the file commands that records share. GetThumbnail decides
 * whether the cache will do and otherwise calls the derived RenderThumbnail, which brackets its
 * work with StartThumbnail and FinishThumbnail. Writing puts out the thumbnail block and then a
 * throwaway scene holding a clone of the member. Helpers for unique names, scene blocks and
 * rendering serve the derived records.
 */
#include "managers/swatches/DravStyle.h"

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravTrackManager.h"
#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "render/ViewRenderState.h"
#include "toolkit/qvPicture.h"
#include "scene/MemberNames.h"
#include "scene/SceneMember.h"
#include "scene/SceneX.h"
#include "foundation/CommandIO.h"
#include "foundation/Failure.h"
#include "foundation/FilePaths.h"
#include "foundation/PixelStore.h"
#include "foundation/SceneTextValues.h"

#include <cstdio>
#include <cstring>

DravStyle::DravStyle(SceneX* scene) : scene(scene) {}

DravStyle::~DravStyle() = default;

// The qualified call bypasses virtual dispatch: a derived WriteRecordFields does not run from
// here, so a record with extra fields has to override WriteBody too.
int DravStyle::WriteBody(CommandIO& stream) { return DravStyle::WriteRecordFields(stream); }

int DravStyle::WriteRecordFields(CommandIO& stream) {
    if (thumbnail != nullptr) WriteThumbnailKeepingJpeg(stream, true, *thumbnail, thumbnailJpeg);
    return 0;
}

// True only when the data was read, was not empty and decoded; callers drop their picture on
// false, as it may be only partly filled.
bool ReadThumbnailKeepingJpeg(CommandIO& stream, bool raw, qvPicture& picture, std::vector<uint8_t>& outJpeg) {
    if (picture.ReadThumbnail(stream, raw, &outJpeg) != 0 || outJpeg.empty()) return false;
    // The reader does not tell whether the data decoded; decoding again does.
    return picture.DecodeJPEG(outJpeg.data(), static_cast<uint32_t>(outJpeg.size())) == 0;
}

int WriteThumbnailKeepingJpeg(CommandIO& stream, bool raw, const qvPicture& picture, const std::vector<uint8_t>& jpeg) {
    // Bytes kept from a file are written as they are, which spares the picture another lossy JPEG
    // pass on each save. Only a picture without them is encoded anew.
    if (jpeg.empty()) return picture.WriteThumbnail(stream, raw);
    return qvPicture::WriteThumbnailBlock(stream, raw, picture.GetWidth(), picture.GetHeight(), jpeg);
}

int DravStyle::ReadThumbnailData(CommandIO& stream, bool raw) {
    if (thumbnail == nullptr) return SkipThumbnailData(stream, raw);
    if (!ReadThumbnailKeepingJpeg(stream, raw, *thumbnail, thumbnailJpeg)) {
        SetThumbnail(nullptr);
        return kCommandFailed;
    }
    return kCommandOk;
}

// Edits the caller's buffer in place, so it must hold kNameSize characters, and the cleaned name
// remains in it even when the result is false.
bool DravStyle::Rename(char* name) {
    SanitiseFileName(name, kNameSize);
    // An internal name ("__") would make the style's member one the save leaves out.
    DropInternalPrefix(name);
    if (scene == nullptr || scene->IsNameInUse(name, false)) return false;
    SceneMember* member = GetMember();
    if (member == nullptr) return false;
    // Needs the old name, so it has to run before SetName.
    scene->RecordUndoForRename(member->GetName(), name);
    member->SetName(name);
    // The kept swatch name would override the new name when the file is next written.
    swatchName.clear();
    return true;
}

void DravStyle::KeepSwatchName(const char* name) { swatchName = name != nullptr ? name : ""; }

void DravStyle::SetNameHandle(const NameRef& reference, SceneX* newScene) {
    nameRef.Assign(reference);
    if (newScene != nullptr) scene = newScene;
}

void DravStyle::SetNameText(const char* name) {
    if (scene == nullptr || name == nullptr) return;
    // Interned with a null value, so the record can carry a name before a member of that name
    // exists.
    NameEntry* entry = scene->GetNameTable().Intern(name, nullptr);
    nameRef.Adopt(&scene->GetNameTable(), entry);
}

SceneMember* DravStyle::GetMember() const { return static_cast<SceneMember*>(nameRef.Value()); }

void DravStyle::SetGridPosition(int32_t newRow, int32_t newColumn) {
    row = static_cast<int16_t>(newRow);
    column = static_cast<int16_t>(newColumn);
    // Being in the grid is what keeps the member saved: position 0, 0 sets the flag, while -1 in
    // either direction clears it.
    if (SceneMember* member = GetMember()) member->SetAlwaysSaved(row >= 0 && column >= 0);
}

void DravStyle::RebuildThumbnail() {
    // Asks for the size already held, so a picture that is not stale stays as it is and nothing is
    // rendered.
    if (thumbnail != nullptr) GetThumbnail(thumbnail->GetWidth(), thumbnail->GetHeight());
}

qvPicture* DravStyle::GetThumbnail(int32_t width, int32_t height, bool* outRendered) {
    if (outRendered != nullptr) *outRendered = false;
    // A side of -1 means "whatever is there": the cached picture is returned without rendering,
    // even if it is stale or null.
    if (width == -1 || height == -1) return thumbnail.get();
    // The cache serves one size only. With 64 x 73 held, a request for 110 x 73 renders again and
    // replaces it.
    if (thumbnail != nullptr && !thumbnailStale && thumbnail->GetWidth() == width && thumbnail->GetHeight() == height)
        return thumbnail.get();
    RenderThumbnail(width, height);
    if (outRendered != nullptr && row > 0 && column > 0) *outRendered = true;
    return thumbnail.get();
}

void DravStyle::SetThumbnail(std::unique_ptr<qvPicture> picture) {
    thumbnail = std::move(picture);
    thumbnailJpeg.clear();
    // Having no picture counts as stale; a picture handed in counts as current.
    thumbnailStale = thumbnail == nullptr;
}

void DravStyle::CopyThumbnailFrom(const DravStyle& other) {
    if (other.thumbnail == nullptr) return;
    thumbnail = std::make_unique<qvPicture>(*other.thumbnail);
    thumbnailJpeg = other.thumbnailJpeg;
    thumbnailStale = false;
}

qvPicture& DravStyle::StartThumbnail(int32_t width, int32_t height) {
    // The old picture goes before the size is checked, so a refused size leaves the record without
    // a thumbnail.
    thumbnail.reset();
    thumbnailJpeg.clear();
    if (width <= 0 || height <= 0 || width > qvPicture::kMaxThumbnailSide || height > qvPicture::kMaxThumbnailSide)
        RaiseFailure();
    thumbnail = std::make_unique<qvPicture>(width, height, 24);
    return *thumbnail;
}

static uint8_t ChannelByte(float value) {
    // Renders may overshoot 0..1 (bright highlights); clamp rather than wrap.
    const float scaled = value * 255.0f;
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up as
    // 0. Values in range are cut, not rounded: 0.5 gives 127.5 and so 127.
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<uint8_t>(scaled);
}

void DravStyle::FinishThumbnail(const ImageBuffer* image) {
    if (thumbnail == nullptr) return;
    const PixelStore* store = image != nullptr ? image->GetPixelStore() : nullptr;
    const bool floatPixels = image != nullptr && image->PixelFormat() == 0;
    // Stays opaque black when there is no image, which is how a null argument yields a black
    // thumbnail.
    FloatColor color{0.0f, 0.0f, 0.0f, 1.0f};
    const int32_t width = thumbnail->GetWidth();
    const int32_t height = thumbnail->GetHeight();
    for (int32_t y = 0; y < height; ++y) {
        // The address is fetched afresh for each row, so the loop does not depend on rows lying
        // end to end in memory.
        uint8_t* pixel = thumbnail->PixelAddress(0, y);
        for (int32_t x = 0; x < width; ++x, pixel += 3) {
            if (store != nullptr) {
                if (floatPixels)
                    store->GetPixelFloat(x, y, color);
                else
                    store->GetPixelBytes(x, y, color);
            }
            // The 24-bit picture holds blue first, then green and red, three bytes to a pixel.
            pixel[0] = ChannelByte(color.blue);
            pixel[1] = ChannelByte(color.green);
            pixel[2] = ChannelByte(color.red);
        }
    }
    thumbnailStale = false;
}

void DravStyle::ReleaseMember() {
    if (SceneMember* member = GetMember()) member->SetAlwaysSaved(false);
}

int DravStyle::WriteMemberScene(CommandIO& stream, const char* sceneName) {
    SceneMember* member = GetMember();
    if (member == nullptr) return -1;
    // A scene of its own limits the file to the clone and what comes with it, and lets the clone
    // be renamed without touching the working scene.
    SceneX temporary(sceneName);
    SceneMember* copy = temporary.CloneMember(*member, 1);
    if (copy == nullptr) return -1;
    // The file keeps the swatch's own name where the scene gave the member another.
    if (!swatchName.empty()) temporary.RenameMember(copy, swatchName.c_str());
    temporary.SetWriteAll(true);
    return temporary.WriteBlock(stream);
}

// ---- Keys common to every record ---------------------------------------------------------

static DravStyle& AsStyle(CommandEnabler& object) { return static_cast<DravStyle&>(object); }

// Both numbers are read to move past them and then discarded; a record's grid position is not
// taken from the file.
static int ReadBinPosition(CommandIO& stream, CommandEnabler&) {
    int32_t ignored[2];
    if (scenetext::ReadWholeInt(stream, ignored[0]) != kCommandOk) return kCommandFailed;
    return scenetext::ReadWholeInt(stream, ignored[1]);
}

static int ReadThumbnailSize(CommandIO& stream, CommandEnabler& object) {
    int32_t width = 0, height = 0;
    if (scenetext::ReadWholeInt(stream, width) != kCommandOk || scenetext::ReadWholeInt(stream, height) != kCommandOk)
        return kCommandFailed;
    if (width <= 0 || height <= 0 || width > qvPicture::kMaxThumbnailSide || height > qvPicture::kMaxThumbnailSide)
        return kCommandFailed;
    // Makes the empty picture that the data command fills; without it that data is skipped.
    AsStyle(object).SetThumbnail(std::make_unique<qvPicture>(width, height, 24));
    return kCommandOk;
}

// Data of a thumbnail block that arrives without a picture is read into a scratch one and
// dropped, so that the reader stays in step with the text.
int SkipThumbnailData(CommandIO& stream, bool raw) {
    qvPicture scratch(qvPicture::kMaxThumbnailSide / 16, qvPicture::kMaxThumbnailSide / 16, 24);
    return scratch.ReadThumbnail(stream, raw) == 0 ? kCommandOk : kCommandFailed;
}

template <bool Raw>
static int ReadThumbnailCommand(CommandIO& stream, CommandEnabler& object) {
    return AsStyle(object).ReadThumbnailData(stream, Raw);
}

void DravStyle::RegisterStyleCommands(DravStyle& record) {
    record.RegisterCommand("BinPosition", ReadBinPosition);
    record.RegisterCommand("ThumbnailSize", ReadThumbnailSize);
    record.RegisterCommand("JPEGThumbnail", ReadThumbnailCommand<false>);
    record.RegisterCommand("JPEGBinaryThumbnail", ReadThumbnailCommand<true>);
}

// ---- Helpers of the records --------------------------------------------------------------

void MakeNewStyleName(const SceneX& scene, const char* proposal, char* out) {
    // The name is made unique twice because cleaning it for use as a file name can turn it into
    // one already taken. If cleaning changes nothing, the first result stands.
    MakeUniqueMemberName(scene, proposal, out, nullptr);
    char safe[DravStyle::kNameSize];
    std::snprintf(safe, sizeof safe, "%s", out);
    SanitiseFileName(safe);
    if (std::strcmp(safe, out) == 0) return;
    MakeUniqueMemberName(scene, safe, out, nullptr);
}

int ReadStyleSceneBegin(CommandIO& stream, CommandEnabler& object) {
    char className[CommandIO::kTokenSize];
    if (scenetext::ReadToken(stream, className) != kCommandOk) return kCommandFailed;
    SceneX* scene = AsStyle(object).GetScene();
    if (scene == nullptr || std::strcmp(className, "SceneX") != 0) return kCommandFailed;
    // From here the stream's commands go to the record's own scene, so the members of the block
    // land there, where a later "Name" can find them.
    stream.PushObject(scene);
    return kCommandOk;
}

std::unique_ptr<ImageBuffer> RenderThumbnailScene(SceneX& scene, ViewRenderState& state) {
    TolbraneApp* app = GetApp();
    if (app != nullptr && app->GetSceneManager() != nullptr) {
        // The working scene shows as the current frame evaluates it.
        DravTrackManager* tracks = app->GetTrackManager();
        if (tracks != nullptr && &scene == app->GetSceneManager()->GetScene()) tracks->GoToFrame(-1, true, false, true);
        return app->GetSceneManager()->GetRenderer().RenderSceneToImage(scene, state);
    }
    // Without a running application a local renderer does the work; the image is returned as an
    // owned object and outlives it.
    DravSceneRenderer renderer;
    return renderer.RenderSceneToImage(scene, state);
}
