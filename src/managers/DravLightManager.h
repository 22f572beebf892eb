#pragma once

#include "foundation/CommandEnabler.h"

#include <cstdint>
#include <memory>

class AFile;
class DravSwatchControl;
class DravLightStyle;
class LightX;
class SceneX;
class StyleList;

/// The keeper of the light library (the "Light Swatches" bin): a five-column `StyleList` of
/// `DravLightStyle` records whose lights live in the scene manager's light-bin scene. Reads
/// and writes light library files (the light-bin scene block, then the placed records),
/// deletes swatches with their lights, and copies the working scene's seven lights to and
/// from other scenes.
class DravLightManager : public CommandEnabler {
public:
    static constexpr int32_t kColumns = 5;
    /// The working scene's lighting uses lights 0 to 6.
    static constexpr int32_t kSceneLights = 7;

    DravLightManager();
    ~DravLightManager() override;
    DravLightManager(const DravLightManager&) = delete;
    DravLightManager& operator=(const DravLightManager&) = delete;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "DravLightManager"; }

    StyleList& Styles() const { return *list; }

    /// Writes the light-bin scene and the placed records into the open file; 0 or -1.
    [[nodiscard]] int SaveLibrary(AFile& file);
    /// Reads a library file; its lights join the light-bin scene (under new unique names
    /// when taken, without asking) and its swatches go below the existing rows. With
    /// `replace` the bin's swatches, their files and lights go first. 0 or the first
    /// failing command's result.
    [[nodiscard]] int LoadLibrary(AFile& file, bool replace);
    /// Deletes the (selected) swatches and their lights, with their files when asked.
    void DeleteStyles(bool selectedOnly, bool deleteFiles);
    void DeleteAllStyles();
    /// A new record for the light (copied into the light-bin scene when it lives
    /// elsewhere), placed at the cell.
    DravLightStyle* AddStyleForLight(LightX& light, int32_t row, int32_t column);
    /// The working scene's lights 0 to 6 into the scene's lights of the same names (made
    /// there when missing).
    void CopyLightsToScene(SceneX* scene);
    /// The scene's lights 0 to 6 into the working scene's lights by index; the working
    /// scene then keeps at most seven lights.
    void CopyLightsFromScene(SceneX* scene);

    /// A swatch of the bin dropped on another (`target` null: double-clicked). True when
    /// handled.
    bool DropStyle(DravSwatchControl* source, DravSwatchControl* target);

private:
    friend struct LightManagerCommands;

    std::unique_ptr<StyleList> list;
    SceneX* libraryScene = nullptr;
    std::unique_ptr<SceneX> ownedLibraryScene;
    class PendingStyles* pending = nullptr;
};
