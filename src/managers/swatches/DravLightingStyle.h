#pragma once

#include "managers/swatches/DravStyle.h"

/// The record of one lighting-style swatch: a whole set of lights, held in a scene of its
/// own (owned, named like the record). The record's name names no member: it is unique
/// among the lighting styles of the list it joins, whatever materials, object styles or
/// other members of the scene are called, and it is held apart from the scene's names so
/// that renaming a member never renames it. Written as the body of a ".qvi" library file:
/// the thumbnail block, "Description" and the block of its lighting scene.
class DravLightingStyle : public DravStyle {
public:
    static constexpr int kDescriptionSize = 256;

    /// A record named "New Lighting Style." (unique and file-name safe); with a source
    /// scene its lighting scene holds copies of the source's lights and its thumbnail is
    /// rendered at 110 x 73.
    DravLightingStyle(SceneX* scene, SceneX* sourceScene);
    /// A copy of the source's description, thumbnail and lighting scene under the name
    /// ("" for "New Lighting Style."), made unique when another lighting style of the
    /// current list holds it.
    DravLightingStyle(SceneX* scene, const DravLightingStyle& source, const char* name, int32_t mode);
    ~DravLightingStyle() override;

    int WriteBody(CommandIO& stream) override;
    int WriteRecordFields(CommandIO& stream) override { return WriteBody(stream); }
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "DravLightingStyle"; }
    /// False when another lighting style of the current list holds the name.
    bool Rename(char* name) override;
    /// Takes the reference's name (a name of its own, never the entry of a member).
    void SetNameHandle(const NameRef& reference, SceneX* newScene) override;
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
    /// Makes the name the record's own.
    void SetOwnName(const char* name);
    friend struct LightingStyleCommands;

    std::unique_ptr<SceneX> lightingScene;
    char description[kDescriptionSize] = {};
};
