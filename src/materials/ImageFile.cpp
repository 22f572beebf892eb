/*
 * Ties a scene to the picture files it uses: each object holds a path, an optional thumbnail, a
 * texture entry and a flag for a picture that could not be found. Scene text fills the path and
 * thumbnail through registered commands, and WriteBody writes them back. DedupAndLoadImageFiles
 * works on the whole scene: it merges files of equal path, lets CheckFile open or locate each one
 * that remains, and relinks the materials last. The command table, the placeholder picture and the
 * text-thumbnail switch are shared by all image files.
 */
#include "materials/ImageFile.h"

#include "materials/ImageMap.h"
#include "materials/MaterialX.h"
#include "materials/MediaLinks.h"

#include "scene/SceneX.h"

#include "foundation/AFile.h"
#include "foundation/CommandIO.h"
#include "foundation/FilePaths.h"
#include "foundation/SceneTextValues.h"

#include <cstring>
#include <vector>

// The placeholder thumbnail, made at its first use.
static const ImageThumbnail& Placeholder() {
    static const ImageThumbnail placeholder = ImageThumbnail::FromResource(ImageFile::kPlaceholderResource);
    return placeholder;
}

// One switch for the whole program; WriteBody hands its negation to the thumbnail writer.
static bool textThumbnails = false;

const ImageThumbnail& ImageFile::PlaceholderThumbnail() { return Placeholder(); }
bool ImageFile::WriteTextThumbnails() { return textThumbnails; }
void ImageFile::SetWriteTextThumbnails(bool text) { textThumbnails = text; }

static NameTable& ImageFileCommands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* ImageFile::CommandTable() const { return &ImageFileCommands(); }

ImageFile::ImageFile(SceneX& scene, const char* name) : SceneMember(scene, kKindImageFile, name) {
    RegisterCommands();
}

// Takes only the path, thumbnail and missing flag from the source, under a new name; the next
// constructor also lets the base class copy its part.
ImageFile::ImageFile(SceneX& scene, const char* name, const ImageFile& source) : ImageFile(scene, name) {
    AssignFrom(source);
}

ImageFile::ImageFile(SceneX& scene, const ImageFile& source, int32_t copyMode)
    : SceneMember(scene, kKindImageFile, source, copyMode) {
    RegisterCommands();
    AssignFrom(source);
}

ImageFile::~ImageFile() {
    MediaEntry* entry = texture;
    // Cleared before the two calls, so nothing they reach can find the entry through this file.
    texture = nullptr;
    if (entry == nullptr) return;
    DisownMedia(entry, this);
    ReleaseMedia(entry);
}

// The thumbnail is copied deeply, so each file owns its own. The texture is not taken over: this
// file keeps whatever it had.
void ImageFile::AssignFrom(const ImageFile& source) {
    if (&source == this) return;
    missing = source.missing;
    path = source.path;
    thumbnail = source.thumbnail ? std::make_unique<ImageThumbnail>(*source.thumbnail) : nullptr;
}

void ImageFile::SetPath(const char* text) { path.ConstructFromCString(text); }

bool ImageFile::SamePath(const ImageFile& other) const { return SamePath(other.path.CStr()); }

// An exact, case-sensitive comparison of the stored text; two spellings of one location count as
// different, and null equals nothing.
bool ImageFile::SamePath(const char* other) const {
    return other != nullptr && std::strcmp(path.CStr(), other) == 0;
}

void ImageFile::DropTexture() {
    DisownMedia(texture, this);
    texture = nullptr;
}

// A null source, or one without size or pixels, clears the thumbnail.
void ImageFile::SetThumbnail(const ImageThumbnail* source) {
    // The source may be this file's own thumbnail: it is copied before it goes.
    const bool usable = source != nullptr && source->GetWidth() != 0 && source->GetHeight() != 0 &&
                        source->HasPixels();
    thumbnail = usable ? std::make_unique<ImageThumbnail>(*source) : nullptr;
}

// Compares pixels rather than addresses, because each missing file holds its own copy of the
// placeholder.
bool ImageFile::IsPlaceholderThumbnail() const {
    return thumbnail != nullptr && thumbnail->SamePixels(Placeholder());
}

void ImageFile::LoadThumbnailFromPath() {
    // A picture that cannot be read leaves an empty thumbnail, which is not written.
    thumbnail = std::make_unique<ImageThumbnail>();
    (void)LoadImageThumbnail(path.CStr(), kThumbnailWidth, kThumbnailHeight, *thumbnail);
}

// Returns -3 when the callback answered so, and otherwise 0 even if the picture is missing, so
// callers must ask IsMissing. A file already marked missing is not tried again until that flag is
// cleared. outMissing is only ever set to true here, so the caller has to initialise it.
int32_t ImageFile::CheckFile(const LocateCallback& locate, bool* outMissing, bool ask) {
    if (missing || path.CStr()[0] == '|') return 0;
    AFile file(path.CStr());
    if (file.OpenRead() != 0) {
        if (outMissing != nullptr) *outMissing = true;
        const char* slash = std::strrchr(path.CStr(), '/');
        char fileName[kPathBufferSize];
        std::strncpy(fileName, slash != nullptr ? slash + 1 : path.CStr(), sizeof fileName - 1);
        // strncpy adds no terminator when the name fills the space.
        fileName[sizeof fileName - 1] = '\0';
        // Emptied first, so that a thumbnail present after the callback is one the callback
        // supplied.
        thumbnail.reset();
        int32_t answer = -1;
        if (locate) {
            char buffer[kPathBufferSize];
            // Copies the full buffer size whatever the text length, so the path's storage must be
            // at least that long.
            std::memcpy(buffer, path.CStr(), kPathBufferSize);
            answer = locate(fileName, buffer, thumbnail, ask);
            buffer[kPathBufferSize - 1] = '\0';
            // The buffer becomes the path whatever the answer was, so a callback that declines
            // should leave it unchanged.
            path.ConstructFromCString(buffer);
        }
        if (answer == 0) {
            // The new path is accepted without being opened again here. The texture goes because
            // it belonged to the old path.
            if (!thumbnail || thumbnail->GetWidth() <= 0) LoadThumbnailFromPath();
            DropTexture();
            missing = false;
            return 0;
        }
        // Reached without a callback too, since the answer then stays -1.
        thumbnail = std::make_unique<ImageThumbnail>(Placeholder());
        missing = true;
        return answer == -3 ? -3 : 0;
    }
    (void)file.Close();  // opened only to see that the picture is there
    // The picture opens although the thumbnail is still the placeholder, as for a file that was
    // missing earlier and is back, so the real thumbnail is made now.
    if (IsPlaceholderThumbnail()) {
        DropTexture();
        missing = false;
        LoadThumbnailFromPath();
    }
    return 0;
}

int ImageFile::WriteBody(CommandIO& stream) {
    const int result = SceneMember::WriteBody(stream);
    char buffer[kPathBufferSize];
    std::memcpy(buffer, path.CStr(), kPathBufferSize);
    buffer[kPathBufferSize - 1] = '\0';
    scenetext::PrintQuoted(stream, "image", buffer);
    // A failure to write the thumbnail does not change the result, which is the base class's
    // alone.
    if (thumbnail) (void)thumbnail->WriteBlock(stream, !textThumbnails);
    return result;
}

// The cast is unchecked: these handlers may only be run on an ImageFile, the class whose
// CommandTable hands out their table.
static ImageFile& AsFile(CommandEnabler& object) { return static_cast<ImageFile&>(object); }

int ImageFile::ReadThumbnailCommand(CommandIO& stream, bool raw) {
    // Data with no thumbnail to fill is read on as further commands, which are skipped.
    if (!thumbnail) return kCommandOk;
    // Data that cannot be decoded costs only the thumbnail; the command still succeeds, so reading
    // goes on.
    if (thumbnail->ReadBlock(stream, raw) != 0) thumbnail.reset();
    return kCommandOk;
}

void ImageFile::RegisterCommands() {
    // The table is shared, so the first object constructed fills it and later ones return here.
    // The handlers get their object as an argument and capture none.
    if (ImageFileCommands().Count() != 0) return;
    RegisterNameCommand();
    RegisterCommand("image", [](CommandIO& stream, CommandEnabler& object) {
        // One more byte than a path holds: a longer token is cut by the path itself.
        char token[kPathBufferSize + 1];
        if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
        ToInternalPath(AsFile(object).path, token, 1);
        return kCommandOk;
    });
    RegisterCommand("ThumbnailSize", [](CommandIO& stream, CommandEnabler& object) {
        int w = 0, h = 0;
        // Both numbers are read before the old thumbnail is dropped, so a failed read leaves it in
        // place.
        if (stream.ReadSwitch(&w) != kCommandOk || stream.ReadSwitch(&h) != kCommandOk) return kCommandFailed;
        ImageFile& file = AsFile(object);
        file.thumbnail.reset();
        // A size from a file is checked before anything is allocated for it.
        if (w <= 0 || h <= 0 || w > ImageThumbnail::kMaxSide || h > ImageThumbnail::kMaxSide) return kCommandOk;
        // Allocates the thumbnail that a following data command fills; after a rejected size there
        // is none, and that command returns at once.
        file.thumbnail = std::make_unique<ImageThumbnail>(w, h);
        return kCommandOk;
    });
    RegisterCommand("JPEGThumbnail", [](CommandIO& stream, CommandEnabler& object) {
        return AsFile(object).ReadThumbnailCommand(stream, false);
    });
    RegisterCommand("JPEGBinaryThumbnail", [](CommandIO& stream, CommandEnabler& object) {
        return AsFile(object).ReadThumbnailCommand(stream, true);
    });
    RegisterEndCommand();
}

// Movies keep an image file each (their frames move with each map's timing); a file
// without a path names no picture.
static bool MayShareFile(const ImageFile& file) { return file.GetPath()[0] != '\0' && !IsMovFileName(file.GetPath()); }

// Returns -1 when any file ends up missing, including one missing from before that was not
// retried, and 0 otherwise.
int32_t DedupAndLoadImageFiles(SceneX& scene, const ImageFile::LocateCallback& locate, bool ask, bool retryMissing,
                               bool* outLocated) {
    if (outLocated != nullptr) *outLocated = false;
    // Later files of an earlier one's path are redundant: their maps turn to the earlier.
    std::vector<ImageFile*> redundant;
    const int32_t count = scene.ImageFileCount();
    std::vector<bool> merged(size_t(count > 0 ? count : 0), false);
    for (int32_t i = 0; i + 1 < count; ++i) {
        ImageFile* kept = scene.GetImageFile(i);
        if (kept == nullptr || merged[size_t(i)] || !MayShareFile(*kept)) continue;
        // Files are only marked in this pass, so indices stay valid. For paths a, b, a, a, file 0
        // absorbs 3 and then 2, and the merged marks keep 2 from being considered again.
        for (int32_t j = count - 1; j > i; --j) {
            ImageFile* other = scene.GetImageFile(j);
            if (other == nullptr || merged[size_t(j)] || !kept->SamePath(*other)) continue;
            for (int32_t m = 0; m < scene.ImageMapCount(); ++m) {
                ImageMap* map = scene.GetImageMap(m);
                // Maps are turned to the kept file by name, which has to happen before the other
                // file is deleted.
                if (map != nullptr && map->GetImageFile() == other) map->SetImageFileName(kept->GetName());
            }
            merged[size_t(j)] = true;
            redundant.push_back(other);
        }
    }
    for (auto it = redundant.rbegin(); it != redundant.rend(); ++it) delete *it;  // the scene lets go of it

    bool askNow = ask;
    bool located = false;
    int32_t result = 0;
    // The count is read afresh because the deletions above have shortened the list.
    for (int32_t i = 0; i < scene.ImageFileCount(); ++i) {
        ImageFile* file = scene.GetImageFile(i);
        if (file == nullptr) continue;
        if (retryMissing && file->IsMissing()) {
            // CheckFile returns at once for a file marked missing, so the flag must go before the
            // retry.
            file->SetMissing(false);
            file->DropTexture();
        }
        // "Skip All" stops the asking for the files that follow.
        bool didNotOpen = false;
        if (file->CheckFile(locate, &didNotOpen, askNow) == -3) askNow = false;
        if (file->IsMissing()) result = -1;
        // Failing to open and yet not being missing means that the callback found the picture
        // elsewhere.
        if (didNotOpen && !file->IsMissing()) located = true;
    }
    // The materials' image shaders name the pictures' new places too, so that the scene
    // and its swatches are saved with them.
    if (located || !redundant.empty()) {
        for (int32_t i = 0; i < scene.MaterialCount(); ++i)
            if (auto* material = dynamic_cast<MaterialX*>(scene.GetMaterial(i))) material->RelinkChannelImages();
    }
    // Reports only pictures found in a new place; merging alone leaves it false.
    if (outLocated != nullptr) *outLocated = located;
    return result;
}
