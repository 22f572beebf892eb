#pragma once

#include "foundation/CommandEnabler.h"
#include "foundation/NameTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ImageBuffer;
class SceneMember;
class SceneX;
class ViewRenderState;
class qvPicture;

/// The base of the swatch records of the material, object-style, light and lighting-style
/// bins. A record names a member of its scene through a name reference (the member is what
/// the swatch stands for) and adds what only the bin needs: its grid cell, its selection
/// state and a cached thumbnail. The record owns the thumbnail, never the member.
class DravStyle : public CommandEnabler {
public:
    /// Bytes of a record's name buffer (names are at most 255 characters).
    static constexpr int kNameSize = 256;

    /// A record of that scene: no name, no thumbnail (stale), cell (-2, -2), not selected.
    explicit DravStyle(SceneX* scene);
    /// Deletes the thumbnail and releases the name; the member stays.
    ~DravStyle() override;
    DravStyle(const DravStyle&) = delete;
    DravStyle& operator=(const DravStyle&) = delete;

    /// The thumbnail block (binary JPEG), when there is a thumbnail; 0.
    int WriteBody(CommandIO& stream) override;
    /// The record's own lines without the member it names: what a library file of the
    /// whole bin holds for the record after its "Name" line. The thumbnail block here.
    virtual int WriteRecordFields(CommandIO& stream);

    virtual SceneX* GetScene() const { return scene; }
    /// The current name of the named entry, "" when the reference is empty.
    virtual const char* GetName() const { return nameRef.Name(); }
    /// Renames the named member to the name (made file-name safe in place, `kNameSize`
    /// bytes) with an undo step. False when the scene uses the name or no member is named.
    virtual bool Rename(char* name);
    virtual const NameRef& GetNameHandle() const { return nameRef; }
    /// Refers to the reference's entry; a scene given becomes the record's scene.
    virtual void SetNameHandle(const NameRef& reference, SceneX* newScene);
    /// Enters the name in the scene's name table (bound to the member of that name, when
    /// there is one) and makes it the record's reference. Nothing without a scene.
    void SetNameText(const char* name);
    /// The member the name is bound to, or null.
    SceneMember* GetMember() const;
    /// The name of the record's swatch file in its library, which the index lists: the
    /// record's name, unless the member had to take another one in the scene while the
    /// swatch came from or stayed in its library (a member of another kind holds the
    /// name there). A rename of the swatch makes its new name the file's.
    const char* SwatchName() const { return swatchName.empty() ? GetName() : swatchName.c_str(); }
    /// Keeps the name as the swatch file's name, whatever the member is called later
    /// (null: none kept).
    void KeepSwatchName(const char* name);
    bool KeepsSwatchName() const { return !swatchName.empty(); }

    virtual uint8_t GetSelectState() const { return selectState; }
    virtual int16_t GetRow() const { return row; }
    virtual int16_t GetColumn() const { return column; }
    /// Stores the cell; a named member is always saved exactly while its swatch is on the grid.
    virtual void SetGridPosition(int32_t newRow, int32_t newColumn);
    bool IsPlaced() const { return row >= 0 && column >= 0; }

    /// Renders a new thumbnail of that size, keeps it and answers it (null when there is
    /// nothing to render).
    virtual qvPicture* RenderThumbnail(int32_t width, int32_t height) = 0;
    /// Renders a stale thumbnail again at its own size.
    virtual void RebuildThumbnail();
    /// The thumbnail at that size, rendered when missing, stale or of another size; -1 for
    /// either side answers the thumbnail as it is. `outRendered` is set when a placed record
    /// (row and column above 0) had to be rendered.
    virtual qvPicture* GetThumbnail(int32_t width, int32_t height, bool* outRendered = nullptr);
    /// Takes the picture (null: none, and the record is stale).
    virtual void SetThumbnail(std::unique_ptr<qvPicture> picture);
    /// Reads a thumbnail block's data into the current picture; a block that does not
    /// decode drops the thumbnail (-1). Data without a picture is read and dropped.
    int ReadThumbnailData(CommandIO& stream, bool raw);
    virtual void SetThumbnailStale(bool stale) { thumbnailStale = stale; }
    bool IsThumbnailStale() const { return thumbnailStale; }
    qvPicture* Thumbnail() const { return thumbnail.get(); }

    virtual void Select() { selectState = 1; }
    virtual void SelectAlso() { selectState = 2; }
    virtual void Deselect() { selectState = 0; }

    /// True when the content uses texture maps whose image files are missing.
    virtual bool QueryContent() const = 0;
    /// Empties the list and adds the image files that the content uses.
    virtual void CopyContentTo(std::vector<std::string>& outFiles) const = 0;

    /// Registers "BinPosition", "ThumbnailSize", "JPEGThumbnail" and "JPEGBinaryThumbnail"
    /// in the record's command table.
    static void RegisterStyleCommands(DravStyle& record);

protected:
    /// A copy of the other record's thumbnail (not stale), or nothing when it has none.
    void CopyThumbnailFrom(const DravStyle& other);
    /// A blank thumbnail of that size in place of the current one.
    qvPicture& StartThumbnail(int32_t width, int32_t height);
    /// Copies the rendered image into the thumbnail (blue, green, red bytes, each channel
    /// × 255 truncated) and marks it current.
    void FinishThumbnail(const ImageBuffer* image);
    /// Clears the named member's always-saved flag (the subclasses' destructors).
    void ReleaseMember();
    /// Writes a temporary scene of that name holding a copy of the member (mode 1), every
    /// member written; -1 without a member.
    int WriteMemberScene(CommandIO& stream, const char* sceneName);

    SceneX* scene;
    NameRef nameRef;
    /// The swatch file's name when the member's differs from it (see `SwatchName`).
    std::string swatchName;
    bool thumbnailStale = true;
    std::unique_ptr<qvPicture> thumbnail;
    /// The JPEG the thumbnail was read from, written back as it came while the thumbnail
    /// stays (each new encoding of a decoded JPEG would lose a little more).
    std::vector<uint8_t> thumbnailJpeg;
    int16_t row = -2;
    int16_t column = -2;
    uint8_t selectState = 0;
};

/// A name for a new record: the proposal made unique in the scene, made file-name safe, and
/// made unique once more when the safe form is taken. `out` holds `DravStyle::kNameSize`.
void MakeNewStyleName(const SceneX& scene, const char* proposal, char* out);
/// The "begin" handler of the member records: a "SceneX" block is read into the record's
/// scene; -1 otherwise.
int ReadStyleSceneBegin(CommandIO& stream, CommandEnabler& object);
/// Renders the scene with a prepared thumbnail state through the scene manager's renderer
/// (a renderer of its own when no application is current). Null when nothing was drawn.
std::unique_ptr<ImageBuffer> RenderThumbnailScene(SceneX& scene, ViewRenderState& state);
/// Reads the data of a thumbnail block that has no picture to go into and drops it.
int SkipThumbnailData(CommandIO& stream, bool raw);
/// Reads a thumbnail block into the picture, keeping its JPEG bytes; false (picture and
/// bytes to be dropped) when the data cannot be read or does not decode.
bool ReadThumbnailKeepingJpeg(CommandIO& stream, bool raw, qvPicture& picture, std::vector<uint8_t>& outJpeg);
/// The thumbnail block of the picture: its kept JPEG bytes when there are some, else a new
/// encoding.
int WriteThumbnailKeepingJpeg(CommandIO& stream, bool raw, const qvPicture& picture, const std::vector<uint8_t>& jpeg);
enum class SwatchKind : int32_t;
class StyleList;
/// The style list of the current application's manager of that swatch kind (the list a
/// library read is filling), or null without an application or manager.
StyleList* CurrentSwatchList(SwatchKind kind);
/// Adds the image files of the material's image shaders to the list (each once); true when
/// one of them names a file that does not exist.
bool CollectMaterialImageFiles(const class MaterialX& material, std::vector<std::string>& files);
