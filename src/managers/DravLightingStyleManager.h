#pragma once

#include "foundation/CommandEnabler.h"

#include <cstdint>
#include <memory>

class AFile;
class DravSwatchControl;
class DravLightingStyle;
class SceneX;
class StyleList;

/// The keeper of the lighting-style library (the "Lighting Style Swatches" bin): a
/// one-column `StyleList` of `DravLightingStyle` records, each a saved set of lights in a
/// scene of its own. Applies a lighting style to a scene, reads and writes lighting-style
/// library files (the placed records' blocks) and deletes swatches.
class DravLightingStyleManager : public CommandEnabler {
public:
    DravLightingStyleManager();
    ~DravLightingStyleManager() override;
    DravLightingStyleManager(const DravLightingStyleManager&) = delete;
    DravLightingStyleManager& operator=(const DravLightingStyleManager&) = delete;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "DravLightingStyleManager"; }

    StyleList& Styles() const { return *list; }

    /// Writes the placed records into the open file, the working scene as root; 0 or -1.
    [[nodiscard]] int SaveLibrary(AFile& file);
    /// Reads a library file below the existing rows; a name the bin already has is asked
    /// about once per load ("Replace old" takes the old swatch's cell, "Ignore new" skips,
    /// otherwise the new one comes under a unique name). 0 or the first failing result.
    [[nodiscard]] int LoadLibrary(AFile& file, bool replace);
    /// Puts the style's lights into the scene index by index, keeping the scene lights'
    /// names, as one undo step. False (no light changed) when the style has fewer lights.
    bool ApplyLightingStyle(DravLightingStyle* style, SceneX* scene);
    void DeleteStyles(bool selectedOnly, bool deleteFiles);

    /// A swatch of the bin dropped on another (`target` null: double-clicked). True when
    /// handled.
    bool DropStyle(DravSwatchControl* source, DravSwatchControl* target);

private:
    friend struct LightingStyleManagerCommands;

    std::unique_ptr<StyleList> list;
    std::unique_ptr<SceneX> libraryScene;
    class PendingStyles* pending = nullptr;
};
