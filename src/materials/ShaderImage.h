#pragma once

#include "materials/Shader.h"

#include "foundation/NameTable.h"
#include "foundation/PathString.h"

class ImageMap;

/// An image or movie file on the surface, sampled through an `ImageMap` scene member that
/// holds the file, its placement and timing. The path and the map reference stay in step:
/// binding to a map takes its path; a path set from outside drops the reference, which
/// is bound again (or a map created) at the next use.
class ShaderImage : public Shader {
public:
    ShaderImage();
    ShaderImage(const ShaderImage& other);

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "ShaderImage"; }
    /// The base values and the path; the map is shared only when both maps resolve in
    /// the same scene.
    Shader& AssignSameClass(const Shader& other) override;
    /// Moves the map reference from the source scene to the target by the copy mode.
    void RelinkAfterImport(SceneX* target, SceneX* source, int32_t importType) override;
    /// The base values and the image path: shaders on different files differ.
    bool Equals(const Shader& other) const override;
    std::unique_ptr<Shader> Clone() const override;
    const char* ShortName() const override { return "Image"; }
    const char* MenuName() const override { return "Image Texture"; }
    /// Built in one shared buffer, valid until the next call.
    const char* ToolTip() const override;
    void ResetToDefaults() override;
    bool IsEditable() const override { return true; }
    /// A movie's editor is its timing (the movie-options dialog): true once it ran.
    bool RunEditor(qvWindow* parent, int32_t which, int32_t reserved, bool fromSwatch) override;
    double AspectRatio() const override;
    bool HasTransparency() const override;
    FloatColor& Evaluate(FloatColor& out, bool alphaMode, double uMin, double vMin, double uMax, double vMax,
                         double time, bool pointSample) override;
    /// The media size; the outputs stay unchanged without a map.
    void NativeResolution(int32_t& outWidth, int32_t& outHeight) const override;
    double MediaTime() const override;
    bool UsesBackgroundMedia() const override;
    void CollectMedia(PointerArray& list) override;
    void RelinkImage(SceneX* scene) override;
    void RefreshMedia() override;

    /// The path from a native path; the map reference is dropped.
    void SetFromRecord(const char* nativePath);
    /// Refers to the map the reference names and takes its path when it has one.
    void SetImageMap(const NameRef& map);
    /// With an empty path the reference is dropped; otherwise a new map on the path,
    /// named from "ImageMap.1" made unique in that same scene, is created in the scene
    /// and referred to.
    void CreateImageMap(SceneX* scene);
    /// The file name is at least 5 characters and ends in ".mov" or ".avi" (any case).
    bool IsMovie() const;

    const char* ImagePath() const { return imagePath.CStr(); }
    const NameRef& ImageMapRef() const { return imageMap; }
    /// The map the reference resolves to, or null.
    ImageMap* ResolveImageMap() const;

private:
    void RegisterCommands();
    void ReferTo(ImageMap* map);

    PathString imagePath;
    NameRef imageMap;
};
