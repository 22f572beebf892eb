#pragma once

#include "managers/swatches/DravStyle.h"

class MaterialX;

/// The record of one material swatch: its name names a `MaterialX` of its scene. Written
/// as the body of a ".qvm" library file: the thumbnail block and a scene block "Material
/// Swatch" holding a copy of the material.
class DravMaterialStyle : public DravStyle {
public:
    /// A record named "New Material." (unique and file-name safe) without a member.
    explicit DravMaterialStyle(SceneX* scene);
    /// A copy of the source's material (and thumbnail) in the scene under the name ("" for
    /// "New Material."), by the clone mode; raises the failure when the source names none.
    DravMaterialStyle(SceneX* scene, const DravStyle& source, const char* name, int32_t mode);
    /// A record of the material, copied into the scene first when it lives elsewhere.
    DravMaterialStyle(SceneX* scene, MaterialX& material, int32_t mode);
    /// Clears the material's always-saved flag.
    ~DravMaterialStyle() override;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "DravMaterialStyle"; }
    qvPicture* RenderThumbnail(int32_t width, int32_t height) override;
    bool QueryContent() const override;
    void CopyContentTo(std::vector<std::string>& outFiles) const override;

    MaterialX* GetMaterial() const;
    /// The material's style number (0 Standard .. 7 Fresnel); 0 without a material.
    int32_t GetMaterialStyle() const;
    /// Sets the material's style (an undo step) and marks the thumbnail stale.
    void SetMaterialStyle(int32_t style);
    /// Gives the other record's material this material's base colour, specular sharpness and
    /// brightness, transparency, reflectivity and bump amounts (an undo step), and the other
    /// record this thumbnail (or none). Nothing when the other names no material.
    void CopyMaterialTo(DravMaterialStyle& other) const;

private:
    void RegisterCommands();
};
