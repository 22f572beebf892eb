#pragma once

#include "foundation/CommandEnabler.h"
#include "foundation/NameTable.h"

#include <cstdint>
#include <memory>
#include <vector>

class AFile;
class Camera;
class DravMaterialStyle;
class DravSwatchControl;
class MaterialX;

class SceneX;
class Shader;
class ShaderBlock;
class ShaderColor;
class ShaderGrid;
class ShaderImage;
class ShaderLayerMap;
class StyleList;
class DravStyle;
class ViewRenderState;
class Object;
class qvPoint;
class qvRect;
struct FloatColor;
struct GridPreset;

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
    [[nodiscard]] int SaveLibrary(AFile& file);
    /// Reads a library file into the bin below the existing rows; with `replace` the bin's
    /// swatches and their files go first. Name clashes with the working scene's materials
    /// are asked once ("Replace old", "Rename new", "Ignore new"). 0, or the first failing
    /// command's result (what was read before it is merged).
    [[nodiscard]] int LoadLibrary(AFile& file, bool replace);
    /// Deletes the (selected) swatches from the last to the first, with their files when
    /// asked; with deleted files the bin closes its gaps and the index is rewritten.
    void DeleteStyles(bool selectedOnly, bool deleteFiles);
    /// A record for a material of the working scene, off the grid.
    DravMaterialStyle* AddStyleForMaterial(MaterialX& material);
    /// The first record whose material is that very member, or null.
    DravMaterialStyle* FindStyleForMaterial(const MaterialX& material) const;

    /// Swatch ids of the bin (11200 + the n-th placed swatch) and of the Material Docks
    /// (10801 + dock).
    static constexpr int32_t kBinSwatchId = 11200;
    static constexpr int32_t kDockSwatchId = 10801;

    /// A material swatch dropped on another swatch (the bin, a dock, the editor's swatch),
    /// or double-clicked (no target). True when handled.
    bool DropStyle(DravSwatchControl* source, DravSwatchControl* target);
    /// A material swatch dropped on a scene view at the point (view pixels, y down): the
    /// part of the object under it (every selected object when it is selected) gets a copy
    /// of the material, or with Alt the swatch's own material. True when assigned.
    bool ApplyStyleAtPoint(ViewRenderState* state, DravMaterialStyle* style, const qvRect& rect,
                           const qvPoint& point, bool alt, Camera* camera, const NameRefArray* candidates = nullptr);
    /// The style, or, when the bin already shows a swatch of its name and the user asks for
    /// one, a copy of it (not listed).
    DravMaterialStyle* OfferCopyIfInBin(DravMaterialStyle* style);
    /// An edited material that is in no bin and no object: asks whether to keep it, and
    /// places it in the bin on "Yes". True when it was placed.
    bool OfferToKeepEditedMaterial(DravMaterialStyle* style);
    /// Selects the swatches whose materials nothing uses (not the docks' nor the editor's).
    void SelectUnusedStyles();
    /// Each dock whose swatch is selected gives the object a copy of its material.
    void ApplyDocksToObject(Object* object);
    void RefreshMaterialDocks();

    static std::unique_ptr<ShaderColor> MakeColorShader(const FloatColor& color);
    static std::unique_ptr<ShaderGrid> MakeGridShader(const GridPreset& grid);
    static std::unique_ptr<ShaderImage> MakeImageShader(const char* path);
    static std::unique_ptr<ShaderLayerMap> MakeLayerMapShader(int32_t layerIndex, uint8_t flag);
    static ShaderBlock& SetBlockShaders(ShaderBlock& block, std::unique_ptr<Shader> rgb, std::unique_ptr<Shader> alpha);
    /// A material of that name in the scene whose first colour, specular, transparency and
    /// reflectivity channels take the blocks (empty lists are skipped). Null without scene.
    static MaterialX* MakeMaterial(SceneX* scene, const char* name, const std::vector<const ShaderBlock*>* color,
                                   const std::vector<const ShaderBlock*>* specular,
                                   const std::vector<const ShaderBlock*>* transparency,
                                   const std::vector<const ShaderBlock*>* reflectivity);

private:
    friend struct MaterialManagerCommands;
    /// Whether the swatch's style must stay listed: a dock or the editor shows it (every
    /// style while the docks are closed).
    bool StyleInUse(const DravStyle& style) const;

    std::unique_ptr<StyleList> list;
    std::unique_ptr<SceneX> libraryScene;
    class PendingStyles* pending = nullptr;
};
