#pragma once

#include "objects/InputLink.h"
#include "objects/OutputPort.h"
#include "objects/Settings.h"

#include "scene/SceneMember.h"
#include "geometry2d/InputProfile2.h"
#include "geometry2d/Shape2DB.h"
#include "foundation/GrowArray.h"

#include <cstdint>
#include <memory>

class PackedObjDB;
class SceneX;

/// A flattened outline: the polygons of a profile's outlines (each polygon's part is its
/// outline's number plus 1) and, with the box-corners setting, two loose vertices. The
/// optional mesh is owned and copied with the geometry.
class ProfileGeometry : public Shape2DB {
public:
    ProfileGeometry();
    ProfileGeometry(const ProfileGeometry& other);
    ProfileGeometry& operator=(const ProfileGeometry& other);
    ~ProfileGeometry() override;

    std::unique_ptr<PackedObjDB> mesh;
};

/// The unsigned area of a polygon of the shape (its vertex indices, taken in order and
/// closing the loop); 0 for fewer than three corners or an index outside the vertices.
double PolygonArea(const IntArray& vertexIndices, const Shape2DB& shape);

/// The abstract scene member (kind 9) that delivers a set of 2D outlines: the face of an
/// extruded object, a bevel's cross-section, a lathe's path. Every concrete profile
/// registers seven ports: the outline ("Profile"), its flattening per quality level
/// ("Preview2DFlattenedProfile", "PreviewFlattenedProfile", "RenderFlattenedProfile") and
/// the 2D bounds of each flattening ("Preview2DBounds", "PreviewBounds", "RenderBounds").
/// Quality modes: 0 Preview, 1 Render, 2 Preview2D.
class Profile : public SceneMember {
public:
    /// The value every constructor gives the profile's own code.
    static constexpr int32_t kDefaultProfileCode = 2;

    /// Holds the outline. The profile writes it (`SetOutline`); computing does nothing.
    class ProfilePort : public OutputPort {
    public:
        ProfilePort(Profile& owner, const char* name);
        bool Compute(Settings* settings) override;
        void* Result() override { return &outline; }
        /// Copies the outline into the port and gives the port a new stamp, so that every
        /// flattening of it becomes outdated.
        void SetOutline(const InputProfile2& source);

        InputProfile2 outline;
    };

    /// How finely a flattening port flattens the outline.
    class FlattenedProfileSettings : public Settings {
    public:
        /// True when any field differs; a NaN in a double always differs.
        bool Differs(const Settings& other) const override;
        std::unique_ptr<Settings> Clone() const override;

        /// Subdivision tolerance of adaptive flattening.
        double tolerance = 0.0;
        /// Degrees: joints turning less than this share one vertex.
        double angle = 0.0;
        bool applyPointModifications = false;
        bool applyMirror = false;
        /// Reverse every outline whose first anchor lies above its last one first.
        bool runUpward = false;
        /// Polygons of more than two corners with less area are dropped (adaptive mode
        /// only); 0 keeps all.
        double minimumArea = 0.0;
        /// 1: a fixed number of segments per curve; anything else: adaptive.
        int32_t segmentMode = 0;
        int32_t segmentCount = 0;
        /// With fixed segments, straight segments are divided as well.
        bool segmentOption = false;
        /// Add the corners of the outline's anchor box as two loose vertices.
        bool boundingCorners = false;
    };

    /// Flattens the outline of its "Profile" input under its settings.
    class FlattenedProfilePort : public OutputPort {
    public:
        FlattenedProfilePort(Profile& owner, const char* name);
        /// False without settings or without an outline to read; otherwise true, keeping
        /// what a failing flattening wrote.
        bool Compute(Settings* settings) override;
        void* Result() override { return &geometry; }
        void ClearResult() override { geometry.Clear(); }

        ProfileGeometry geometry;
        InputLink profileInput;
    };

    /// The box of the flattened polygons of its "FlattenedProfile" input.
    class BoundsPort : public OutputPort {
    public:
        BoundsPort(Profile& owner, const char* name);
        /// The union of the polygons' boxes (empty for none). False, with the box empty,
        /// when the input is unconnected or delivers nothing.
        bool Compute(Settings* settings) override;
        void* Result() override { return &box; }

        /// Minimum x, maximum x, minimum y, maximum y.
        PolygonBox box;
        InputLink flattenedInput;
    };

    /// A new profile in the scene's profile list.
    Profile(SceneX& scene, const char* name);
    /// A copy of another scene's profile into this scene by the copy mode.
    Profile(SceneX& scene, const Profile& source, int32_t copyMode);
    ~Profile() override;

    int32_t GetKind() const override { return kKindProfile; }

    /// The version of the outline: the "Profile" port's stamp.
    virtual uint32_t OutlineStamp() = 0;
    /// Called after the outline was edited. Applies automatic handles when the outline's
    /// "autoHandle" is on and answers that result; false (nothing changed) when it is off.
    /// The concrete profiles then make their "Profile" port count as changed.
    virtual bool OutlineChanged();
    /// The outline: the "Profile" port's value.
    virtual InputProfile2* Outline() = 0;
    /// The outline flattened adaptively with these values through the Preview flattening
    /// port, which keeps them until the next request; the port's stamp to outStamp.
    virtual ProfileGeometry* FlattenedByTolerance(bool applyPointModifications, bool applyMirror, bool runUpward,
                                                  double tolerance, double angle, uint32_t* outStamp = nullptr) = 0;
    /// The same with a fixed number of segments per curve.
    virtual ProfileGeometry* FlattenedBySegments(bool applyPointModifications, bool applyMirror,
                                                 int32_t segmentCount, double angle, bool segmentOption,
                                                 uint32_t* outStamp = nullptr) = 0;
    /// The "PreviewBounds" value, or the empty box; written to out, which is answered.
    virtual PolygonBox& Bounds2D(PolygonBox& out) = 0;
    /// The flattening of the level: 2 Preview2D, 1 Render, anything else Preview.
    virtual ProfileGeometry* FlattenedForMode(int mode) = 0;

    /// The profile's own code (2 from every constructor; the shape loader sets it).
    int32_t ProfileCode() const { return profileCode; }
    void SetProfileCode(int32_t code) { profileCode = code; }

private:
    int32_t profileCode = kDefaultProfileCode;
};
