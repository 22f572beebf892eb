#pragma once

#include "managers/swatches/DravStyle.h"

class ObjectXStyle;

/// The record of one object-style swatch: its name names an `ObjectXStyle` of its scene.
/// Written as the body of a ".qvs" library file: the thumbnail block, "Description",
/// "UseDefaultScene", "NeedsUpdate" and a scene block "Object Style Swatch" holding a copy
/// of the style.
class DravObjectStyle : public DravStyle {
public:
    static constexpr int kDescriptionSize = 256;

    /// A record named "New Object Style." (unique and file-name safe) without a member.
    explicit DravObjectStyle(SceneX* scene);
    /// A copy of the source's style, thumbnail, description and default-scene flag in the
    /// scene under the name ("" for "New Object Style."), by the clone mode; raises the
    /// failure when the source names no member.
    DravObjectStyle(SceneX* scene, const DravStyle& source, const char* name, int32_t mode);
    /// A record of the style (copied into the scene first when it lives elsewhere); its
    /// thumbnail is rendered at 64 x 73.
    DravObjectStyle(SceneX* scene, ObjectXStyle& style, int32_t mode, bool useDefaultScene);
    ~DravObjectStyle() override;

    int WriteBody(CommandIO& stream) override;
    int WriteRecordFields(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "DravObjectStyle"; }
    qvPicture* RenderThumbnail(int32_t width, int32_t height) override;
    bool QueryContent() const override;
    void CopyContentTo(std::vector<std::string>& outFiles) const override;

    /// The styled `ObjectXStyle`, or null.
    virtual ObjectXStyle* GetStyledObject() const;

    const char* Description() const { return description; }
    void SetDescription(const char* text);
    bool NeedsUpdate() const { return needsUpdate; }
    void SetNeedsUpdate(bool on) { needsUpdate = on; }
    bool UseDefaultScene() const { return useDefaultScene; }
    void SetUseDefaultScene(bool on) { useDefaultScene = on; }

private:
    void RegisterCommands();
    friend struct ObjectStyleCommands;

    char description[kDescriptionSize] = {};
    bool needsUpdate = false;
    bool useDefaultScene = true;
};
