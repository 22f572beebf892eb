#pragma once

#include "scene/NodeTransform.h"
#include "scene/SceneMember.h"
#include "foundation/FloatColor.h"

#include <cstdint>
#include <utility>

class ImageBuffer;
class ImageFile;
class ImageThumbnail;

/// A scene member (kind 6) that puts an image file to use: the image file by member
/// name, the rectangle of the image used (the domain, in map coordinates), the timing
/// that picks the frame of time-varying media, and whether the media is premultiplied on
/// loading. Pixels come through the current application's media cache.
class ImageMap : public SceneMember {
public:
    ImageMap(SceneX& scene, const char* name);
    /// Shares the source's image-file reference and copies every other value.
    ImageMap(SceneX& scene, const char* name, const ImageMap& source);
    /// The member copy into a scene by the copy mode (the image file is carried along by
    /// the copy rules).
    ImageMap(SceneX& scene, const ImageMap& source, int32_t copyMode);
    ~ImageMap() override = default;

    /// Overwrites this map (of any scene) from the source: domain, transform and timing,
    /// then the image file by the copy rules.
    void CopyFrom(const ImageMap& source);
    /// Domain and transform only, then the image file by the merge rules.
    void MergeFrom(const ImageMap& source);

    ImageFile* GetImageFile() const;
    /// The image file's path, or null without a file.
    const char* GetImagePath() const;
    /// Names a member of the map's scene (interned without a member when absent); null
    /// empties the reference.
    void SetImageFileName(const char* name);
    /// Names the member the reference a read made names.
    void SetImageFile(NameRef reference) { imageFile = std::move(reference); }
    /// Points the map at a file path, sharing an image file of that path (movies always
    /// get one of their own).
    void SetImagePath(const char* path);
    const ImageThumbnail* GetThumbnail() const;
    void SetThumbnail(const ImageThumbnail* source);

    /// Sets both to 0, then asks the media cache for the media's size at the current
    /// scene time.
    void GetMediaSize(int32_t& outWidth, int32_t& outHeight, bool allowMissing);
    /// The time within the media to show at scene time t; -1 when nothing shows then.
    double MediaTime(double t) const;
    /// The media at the current scene time, loaded on demand, or null.
    ImageBuffer* GetImage();
    /// Box-filtered average over the map rectangle (ua, va)-(ub, vb). 0, or -1 without
    /// media (colour (0, 0, 0, 1)).
    int32_t AverageColor(double ua, double va, double ub, double vb, double time, int32_t& ok, FloatColor& out);
    int32_t AverageChannel(double ua, double va, double ub, double vb, int32_t channel, double time, int32_t& ok,
                           float& out);
    /// The colour at one point (u, v in 0..1, the domain not applied while the image is
    /// in memory). 0, or -1 outside 0..1 or without media.
    int32_t SamplePoint(double u, double v, double time, int32_t& ok, FloatColor& out);
    int32_t SampleChannel(double u, double v, int32_t channel, double time, int32_t& ok, float& out);

    bool Premultiply() const { return premultiply; }
    void SetPremultiply(bool flag) { premultiply = flag; }
    /// umin, umax, vmin, vmax. An empty range (min = max) or one that is not finite is
    /// refused: the domain stays as it was (false).
    bool SetDomain(double uMin, double uMax, double vMin, double vMax);
    void GetDomain(double& uMin, double& uMax, double& vMin, double& vMax) const;
    NodeTransform& Transform() { return transform; }

    double startTime = 0.0;
    bool holdFirstFrame = true;
    bool holdLastFrame = false;
    bool loop = true;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "ImageMap"; }
    int32_t GetKind() const override { return kKindImageMap; }
    bool EqualValues(const SceneMember&) const override { return true; }
    /// Marks the map and its image file changed.
    void MarkChanged() override;

private:
    void RegisterCommands();
    void CopyValues(const ImageMap& source);
    void ReferToMember(const SceneMember& member);
    /// Refers to the name "unnamed" in this map's scene.
    void ReferToUnnamed();

    NameRef imageFile;
    double uMin = 0.0, uMax = 1.0, vMin = 0.0, vMax = 1.0;
    double uScale = 1.0, vScale = 1.0;
    NodeTransform transform{"trs", "xyz"};
    bool premultiply = false;
};
