#pragma once

#include "foundation/CommandEnabler.h"
#include "foundation/NameTable.h"

#include <cstdint>
#include <memory>

class AFile;
class Camera;
class DravObjectStyle;
class DravSwatchControl;
class ViewRenderState;
class qvPoint;
class qvRect;
class SceneMember;
class SceneX;
class StyleList;

/// The keeper of the object-style library: a one-column `StyleList` of `DravObjectStyle`
/// records, each holding an extrusion style of the working scene. Reads and writes
/// object-style library files (an "ObjectStyleLib" scene block, then the placed records),
/// deletes swatches and flags styles whose thumbnails are out of date.
class DravObjectStyleManager : public CommandEnabler {
public:
    DravObjectStyleManager();
    ~DravObjectStyleManager() override;
    DravObjectStyleManager(const DravObjectStyleManager&) = delete;
    DravObjectStyleManager& operator=(const DravObjectStyleManager&) = delete;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "DravObjectStyleManager"; }

    StyleList& Styles() const { return *list; }

    /// Writes the placed swatches' styles and records into the open file; 0 or -1.
    [[nodiscard]] int WriteLibrary(AFile& file);
    /// Reads a library file and merges it into the working scene and the bin: styles whose
    /// names the scene holds are asked about once ("Replace old", "Rename new", "Ignore
    /// new"), and so are clashing materials. The file is read completely before anything
    /// changes: with `replaceAll` the bin's swatches and files go only once the file has
    /// been read, and a file that yields no style leaves the bin as it was. 0, or -1 when
    /// nothing could be read.
    [[nodiscard]] int ReadLibrary(AFile& file, bool replaceAll);
    /// The first record named exactly so, or null.
    DravObjectStyle* FindStyle(const char* name) const;
    void DeleteStyles(bool selectedOnly, bool deleteFiles);
    /// Flags the record of that name for a new thumbnail.
    void MarkNeedsUpdate(const char* name);
    /// An object-style swatch dropped on another (`target` null: double-clicked): moves it
    /// before the target, places it (a copy with `alt`) on an empty cell, or applies it to
    /// the selection. True when handled.
    bool HandleSwatchDrop(DravSwatchControl* source, DravSwatchControl* target, bool alt);
    /// A swatch dropped on a scene view: applied to the selection unless the point lies on
    /// an object that is not selected. True when the selection took it.
    bool ApplyToSelectionAtPoint(ViewRenderState* state, DravObjectStyle* style, const qvRect& rect,
                                 const qvPoint& point, bool alt, Camera* camera,
                                 const NameRefArray* candidates = nullptr);
    /// The object under the point takes the style (its own copy without `alt`). True when
    /// an object took it.
    bool ApplyToObjectAtPoint(ViewRenderState* state, DravObjectStyle* style, const qvRect& rect,
                              const qvPoint& point, bool alt, Camera* camera, const NameRefArray* candidates = nullptr);
    /// The merge's clash answer for an incoming member (asked once per read and kind).
    int32_t ResolveStyleNameClash(SceneMember* existing, SceneMember* incoming);

private:
    friend struct ObjectStyleManagerCommands;

    std::unique_ptr<StyleList> list;
    std::unique_ptr<SceneX> librarySceneTemp;
    class PendingStyles* pending = nullptr;
    int32_t styleAnswer = 0;
    int32_t materialAnswer = 0;
};
