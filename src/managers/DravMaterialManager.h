#pragma once

#include "foundation/CommandEnabler.h"

#include <cstdint>
#include <memory>

class AFile;
class DravMaterialStyle;
class MaterialX;
class SceneX;
class StyleList;

/// The keeper of the material library (the "Material Swatches" bin): a five-column
/// `StyleList` of `DravMaterialStyle` records, each bound by name to a material of the
/// working scene. Reads and writes material library files (a "MaterialLib" scene block,
/// then the placed records) and deletes swatches.
class DravMaterialManager : public CommandEnabler {
public:
    static constexpr int32_t kColumns = 5;

    DravMaterialManager();
    ~DravMaterialManager() override;
    DravMaterialManager(const DravMaterialManager&) = delete;
    DravMaterialManager& operator=(const DravMaterialManager&) = delete;

    /// The library scene's block (while a library is written), then the placed records.
    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "DravMaterialManager"; }

    /// The list records are placed in (a fresh one while a library is read).
    StyleList& Styles() const { return *list; }

    /// Writes the placed swatches' materials and records into the open file; 0 or -1.
    int SaveLibrary(AFile& file);
    /// Reads a library file into the bin below the existing rows; with `replace` the bin's
    /// swatches and their files go first. Name clashes with the working scene's materials
    /// are asked once ("Replace old", "Rename new", "Ignore new"). 0, or the first failing
    /// command's result (what was read before it is merged).
    int LoadLibrary(AFile& file, bool replace);
    /// Deletes the (selected) swatches from the last to the first, with their files when
    /// asked; with deleted files the bin closes its gaps and the index is rewritten.
    void DeleteStyles(bool selectedOnly, bool deleteFiles);
    /// A record for a material of the working scene, off the grid.
    DravMaterialStyle* AddStyleForMaterial(MaterialX& material);
    /// The first record whose material is that very member, or null.
    DravMaterialStyle* FindStyleForMaterial(const MaterialX& material) const;

private:
    friend struct MaterialManagerCommands;

    std::unique_ptr<StyleList> list;
    std::unique_ptr<SceneX> libraryScene;
    class PendingStyles* pending = nullptr;
};
