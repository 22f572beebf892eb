#pragma once

#include "materials/ImageThumbnail.h"

#include "scene/SceneMember.h"
#include "foundation/PathString.h"

#include <cstdint>
#include <functional>
#include <memory>

class MediaEntry;

/// A scene member (kind 7) naming one image file, movie or host-supplied image ("|"
/// paths, resolved by name by the media cache and never opened here). It carries a small
/// thumbnail, remembers that its file was not found, and links to the media-cache entry
/// built from it (not owned; the entry links back, and either side unlinks the other
/// when it goes).
class ImageFile : public SceneMember {
public:
    /// Thumbnails made from files are fitted into the placeholder's size.
    static constexpr int32_t kThumbnailWidth = 37;
    static constexpr int32_t kThumbnailHeight = 32;
    /// The bitmap resource of the placeholder thumbnail (a question mark).
    static constexpr int32_t kPlaceholderResource = 1080;

    /// Called for a file that does not open: (file name, the path buffer of 260 bytes,
    /// the thumbnail slot, ask flag). 0: located (the path may be rewritten and the slot
    /// filled); -3: stop asking; anything else: the file stays missing.
    using LocateCallback = std::function<int32_t(const char* fileName, char* pathBuffer,
                                                 std::unique_ptr<ImageThumbnail>& thumbnail, bool ask)>;

    ImageFile(SceneX& scene, const char* name);
    /// As above, then the source's missing flag, path and a copy of its thumbnail.
    ImageFile(SceneX& scene, const char* name, const ImageFile& source);
    /// The member copy into a scene by the copy mode.
    ImageFile(SceneX& scene, const ImageFile& source, int32_t copyMode);
    /// Unlinks and releases the linked media entry.
    ~ImageFile() override;

    /// Missing flag, path and a copy of the thumbnail of the source.
    void AssignFrom(const ImageFile& source);

    const char* GetPath() const { return path.CStr(); }
    void SetPath(const char* text);
    /// Byte-for-byte equal paths (letter case counts).
    bool SamePath(const ImageFile& other) const;
    bool SamePath(const char* other) const;

    MediaEntry* GetTexture() const { return texture; }
    /// Stores the link (the media cache keeps the entry's side).
    void SetTexture(MediaEntry* entry) { texture = entry; }
    /// Drops the link and the entry's link back to this file (the entry stays cached).
    void DropTexture();

    bool IsMissing() const { return missing; }
    void SetMissing(bool flag) { missing = flag; }

    const ImageThumbnail* GetThumbnail() const { return thumbnail.get(); }
    /// Replaces the thumbnail by a copy of a usable one (pixels, nonzero size); an
    /// unusable one leaves none.
    void SetThumbnail(const ImageThumbnail* source);
    /// The thumbnail has the placeholder's size and pixels.
    bool IsPlaceholderThumbnail() const;
    /// Checks that the file still exists and refreshes the thumbnail. 0, or -3 when the
    /// locate callback asked to stop.
    int32_t CheckFile(const LocateCallback& locate, bool* outMissing, bool ask);

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "ImageFile"; }
    int32_t GetKind() const override { return kKindImageFile; }
    /// Two image files never count as different.
    bool EqualValues(const SceneMember&) const override { return true; }
    void MarkChanged() override { SetChanged(true); }

    /// The process-wide placeholder thumbnail (made at the first image file).
    static const ImageThumbnail& PlaceholderThumbnail();
    /// Whether thumbnails are written as hex text (else raw bytes); process-wide.
    static bool WriteTextThumbnails();
    static void SetWriteTextThumbnails(bool text);

private:
    void RegisterCommands();
    void LoadThumbnailFromPath();
    int ReadThumbnailCommand(CommandIO& stream, bool raw);

    PathString path;
    std::unique_ptr<ImageThumbnail> thumbnail;
    bool missing = false;
    MediaEntry* texture = nullptr;
};

/// Loads the scene's image files as a project's opening does. Files that name one picture
/// (equal paths; movies and files without a path keep their own) are merged first: every
/// image map of a later one names the earliest, and the later ones leave the scene, so the
/// picture is read and held once. Then every file is checked (`ImageFile::CheckFile`, the
/// locate callback asked while `ask` holds and until it answers -3); with `retryMissing` a
/// file marked missing is looked for again. When a file was found elsewhere or files were
/// merged, the materials relink their image shaders. `outLocated` (optional) tells whether
/// a file was found elsewhere. Answers 0, or -1 when a file stays missing.
int32_t DedupAndLoadImageFiles(SceneX& scene, const ImageFile::LocateCallback& locate, bool ask, bool retryMissing,
                               bool* outLocated = nullptr);
