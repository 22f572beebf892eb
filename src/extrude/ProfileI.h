#pragma once

#include "objects/Profile.h"

#include <cstdint>
#include <memory>
#include <string_view>

class CommandIO;
class NameTable;
class SceneX;

namespace extrude::detail {
struct ProfilePorts;
}

/// The everyday profile: an outline that came from a layer of an Illustrator file, from
/// a built-in shape or from editing. It remembers the file and layer it came from but
/// stores the outline itself in the scene text, so a scene opens without the file.
/// Profile type code 1.
class ProfileI : public Profile {
public:
    static constexpr int32_t kTypeCode = 1;
    /// The file name holds 260 characters and its terminator.
    static constexpr int kFileNameSize = 261;
    /// The layer name holds 256 characters and its terminator.
    static constexpr int kLayerNameSize = 257;

    /// A new profile: empty file and layer names, empty outline, ports bound.
    ProfileI(SceneX& scene, const char* name);
    /// CopyConstruct: a profile of a new name with other's file and layer names and a copy
    /// of its outline (the outline takes a new stamp).
    ProfileI(SceneX& scene, const char* name, const ProfileI& other);
    /// CloneConstruct: the same, the scene member copied into the scene by the copy mode.
    ProfileI(SceneX& scene, const ProfileI& other, int32_t copyMode);
    ~ProfileI() override;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "ProfileI"; }
    void MarkChanged() override { SetChanged(true); }
    void BindPorts() override;

    uint32_t OutlineStamp() override;
    /// The base behaviour, then points near the origin snapped and the outline port
    /// marked dirty.
    bool OutlineChanged() override;
    InputProfile2* Outline() override;
    ProfileGeometry* FlattenedByTolerance(bool applyPointModifications, bool applyMirror, bool runUpward,
                                          double tolerance, double angle, uint32_t* outStamp = nullptr) override;
    ProfileGeometry* FlattenedBySegments(bool applyPointModifications, bool applyMirror, int32_t segmentCount,
                                         double angle, bool segmentOption, uint32_t* outStamp = nullptr) override;
    PolygonBox& Bounds2D(PolygonBox& out) override;
    ProfileGeometry* FlattenedForMode(int mode) override;

    /// Copies file name, layer name and outline of another profile; the outline port
    /// takes a new stamp and is marked dirty.
    void AssignFrom(const ProfileI& other);

    /// Stores the text as passed, cut to 260 characters (null: empty).
    void SetFileName(const char* text);
    const char* FileName() const { return fileName; }
    /// Stores a native path in the forward-slash form.
    void SetFileNameFromNativePath(const char* path);
    /// Stores the text, cut to 256 characters (null: empty).
    void SetLayerName(const char* text);
    const char* LayerName() const { return layerName; }

    /// Replaces the outline by a built-in shape of the type (1 arch or side curve, 2 line,
    /// 3 line as a Bezier curve, 4 rectangle, 5 rounded rectangle, 6 ellipse, 7 triangle,
    /// 8 hexagon, 9 star, 10 plus); any other type leaves an empty outline.
    void SetShape(int32_t type, double width, double height);
    /// Whether the import found no usable paths; an Illustrator profile always has some.
    bool LacksPaths() const { return false; }
    /// Runs `InputProfile2::NormalizeDirection` / `SnapPointsNearOrigin` on the outline.
    void NormalizeDirection();
    void SnapPointsNearOrigin();

    /// Copies the outline into the "Profile" port and gives the port a new stamp.
    void SetOutline(const InputProfile2& outline);
    ProfilePort& OutlinePort();

protected:
    /// The flat editing level's flattening and bounds, made when first asked for.
    OutputPort* MakePortOnFirstUse(std::string_view name) override;

private:
    void SetUp();

    char fileName[kFileNameSize] = {};
    char layerName[kLayerNameSize] = {};
    std::unique_ptr<extrude::detail::ProfilePorts> ports;
};
