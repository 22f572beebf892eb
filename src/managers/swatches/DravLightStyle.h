#pragma once

#include "managers/swatches/DravStyle.h"

class LightX;

/// The record of one light swatch: its name names a `LightX` of its scene (the light-bin
/// scene). Written as the body of a ".qvl" library file: the thumbnail block and a scene
/// block "Light Swatch" holding a copy of the light.
class DravLightStyle : public DravStyle {
public:
    /// A record without a name (the root of a library read).
    explicit DravLightStyle(SceneX* scene);
    /// A copy of the source's light (and thumbnail) in the scene under the name ("" for
    /// "New Light."), by the clone mode; raises the failure when the source names none.
    DravLightStyle(SceneX* scene, const DravStyle& source, const char* name, int32_t mode);
    /// A record of the light, copied into the scene first when it lives elsewhere.
    DravLightStyle(SceneX* scene, LightX& light, int32_t mode);
    ~DravLightStyle() override;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "DravLightStyle"; }
    qvPicture* RenderThumbnail(int32_t width, int32_t height) override;
    bool QueryContent() const override { return false; }
    void CopyContentTo(std::vector<std::string>&) const override {}

    LightX* GetLight() const;
    /// Copies this record's light values into the other record's light (which keeps its
    /// own visibility) and gives it a copy of the thumbnail; an undo step is recorded.
    void CopyLightTo(DravLightStyle& other) const;

private:
    void RegisterCommands();
};
