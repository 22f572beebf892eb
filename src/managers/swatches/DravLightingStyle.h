#pragma once

#include "managers/swatches/DravStyle.h"

/// The record of one lighting-style swatch: a whole set of lights, held in a scene of its
/// own (owned, named like the record). The record's name lives in its scene's name table
/// without a member. Written as the body of a ".qvi" library file: the thumbnail block,
/// "Description" and the block of its lighting scene.
class DravLightingStyle : public DravStyle {
public:
    static constexpr int kDescriptionSize = 256;

    /// A record named "New Lighting Style." (unique and file-name safe); with a source
    /// scene its lighting scene holds copies of the source's lights and its thumbnail is
    /// rendered at 110 x 73.
    DravLightingStyle(SceneX* scene, SceneX* sourceScene);
    /// A copy of the source's description, thumbnail and lighting scene under the name
    /// ("" for "New Lighting Style."), made unique when the scene uses it.
    DravLightingStyle(SceneX* scene, const DravLightingStyle& source, const char* name, int32_t mode);
    ~DravLightingStyle() override;

    int WriteBody(CommandIO& stream) override;
    int WriteRecordFields(CommandIO& stream) override { return WriteBody(stream); }
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "DravLightingStyle"; }
    bool Rename(char* name) override;
    qvPicture* RenderThumbnail(int32_t width, int32_t height) override;
    bool QueryContent() const override { return false; }
    void CopyContentTo(std::vector<std::string>&) const override {}

    virtual SceneX* GetLightingScene() const { return lightingScene.get(); }
    /// Takes the scene (null: none); its name becomes the record's name.
    void SetLightingScene(std::unique_ptr<SceneX> newScene);

    const char* Description() const { return description; }
    void SetDescription(const char* text);

private:
    void RegisterCommands();
    friend struct LightingStyleCommands;

    std::unique_ptr<SceneX> lightingScene;
    char description[kDescriptionSize] = {};
};
