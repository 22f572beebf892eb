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

class Matrix4;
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
        /// Every field equal.
        bool SameValues(const Settings& other) const override;
        bool operator==(const FlattenedProfileSettings&) const = default;

        /// Fixed-segment flattening (`FlattenedBySegments`): `segmentCount` segments per
        /// curve, the adaptive tolerance left at 1.5.
        static FlattenedProfileSettings BySegments(bool applyPointModifications, bool applyMirror,
                                                   int32_t segmentCount, double angle, bool segmentOption);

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
        /// False without settings of this class, without an outline to read (the input
        /// not linked to a "Profile" port) or when the flattening fails; a failing
        /// flattening keeps what it wrote.
        bool Compute(Settings* settings) override;
        /// The flattening; an empty one when none was made (or it was released) yet.
        void* Result() override;
        void ClearResult() override;
        bool FreeResult() override;

        /// Made by the first flattening: most levels of most profiles are never
        /// flattened, and every letter of a text has a profile with three levels.
        std::unique_ptr<ProfileGeometry> geometry;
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

    // Editing the outline (ProfileEditing.cpp). Every operation works on `Outline()` and
    // does nothing (false, null, -1) when the profile has none. Point and outline pointers
    // handed out go stale when the outline's arrays grow or shrink.

    // Whole-outline operations.
    /// `InputProfile2::ApplyMatrix` on the outline.
    void ApplyMatrix(const Matrix4& m, bool addRotation, bool negateRotation);
    /// Reverses every outline whose first anchor lies above its last one.
    void MakeRunUpward();
    /// Joins the outlines that end at p and q into one; false when nothing was joined.
    bool JoinEndPoints(CurvePoint* p, CurvePoint* q);
    /// Sets "autoHandle", then turns the Linear curves of every outline into Bezier ones.
    void SetAutoHandle(bool on);
    /// Moves each run of curves after a gap into an outline of its own, appended to the
    /// list; true (after `OutlineChanged`) when anything was split.
    bool SplitAtBreaks();
    /// Removes pen stubs at both ends of every outline; true (after `OutlineChanged`) when
    /// any outline changed.
    bool DropDegenerateEndCurves();
    /// Rotates each outline's curve list to start where its chain starts; true (after
    /// `OutlineChanged`) when any rotated.
    bool StartAtBreaks();

    // Selection.
    void ClearPointSelection();
    /// Selects every outline (only the selected ones with onlySelected) and every point of
    /// the custom ones, appending the points to the list; true when an outline was visited.
    bool SelectPoints(PointerArray& points, bool onlySelected);
    bool HasSelection();
    /// Every outline selected, and every point of every custom outline.
    bool AllSelected();
    /// Appends the selected outlines to outlines and the selected anchors (with their twins)
    /// and the points that move with them to anchors and partners.
    bool CollectSelection(PointerArray& anchors, PointerArray& partners, PointerArray& outlines);
    bool ContainsOutline(const CompositeCurve2* outline);

    // Measuring and picking. Rectangles are (low: minimum x and y, high: maximum x and y).
    /// The box of every point (anchors only with anchorsOnly); empty without points.
    PolygonBox& PointBounds(PolygonBox& out, bool anchorsOnly);
    /// The outline passing within tolerance of p on a fine flattening; outFraction is the
    /// hit's position along its outline (0..1), -1 without a hit.
    bool PickOutline(bool parametricToo, const Point2& p, double tolerance, CompositeCurve2*& outOutline,
                     int32_t& outIndex, double& outFraction);
    /// Splits the curve of the first outline whose Preview2D flattening crosses the
    /// rectangle at the picked position; outPoint is the new anchor. That outline becomes
    /// selected and every point selection is cleared.
    bool InsertPointAtPick(const Point2& position, const Point2& low, const Point2& high, bool exactHandles,
                           bool returnSecond, CurvePoint*& outPoint, bool brokenHandles);
    /// `InsertPointAtPick` with the square of half-size d around p.
    bool InsertPointNear(const Point2& p, double d, bool exactHandles, bool returnSecond, CurvePoint*& outPoint,
                         bool brokenHandles);
    /// Appends each outline whose Preview2D flattening crosses the rectangle (once, the
    /// first only with firstOnly) to outlines and its index to indices; outFraction (when
    /// given) is the first hit's position along its outline, -1 without one.
    bool SelectOutlinesInRect(bool parametricToo, const Point2& low, const Point2& high, PointerArray& outlines,
                              IntArray& indices, double* outFraction, bool firstOnly);
    /// The first outline found by `SelectOutlinesInRect`, or null; outIndex its index or -1.
    CompositeCurve2* FirstOutlineInRect(bool parametricToo, const Point2& low, const Point2& high,
                                        int32_t& outIndex);
    /// The innermost outline enclosing p (the nearest boundary to the right of p), or null;
    /// outDistance is the distance to that boundary, -1 without one.
    CompositeCurve2* OutlineAroundPoint(const Point2& p, double& outDistance);
    /// The first point in the rectangle, selected outlines first, with its anchor, the
    /// anchor's coincident partner and its handles; else the first outline crossing the
    /// rectangle (outOutline only).
    bool PickPoint(bool parametricToo, bool skipHandles, const Point2& low, const Point2& high,
                   CurvePoint*& outPoint, CurvePoint*& outAnchor, CurvePoint*& outPartner, CurvePoint*& outIncoming,
                   CurvePoint*& outOutgoing, CompositeCurve2*& outOutline, bool skipSelected);
    /// Selects the points in the rectangle (value, or toggled with toggle) and their
    /// handles; members gets this profile, points the selected points. The index of the
    /// first outline holding a selected point, or of an outline crossing the rectangle
    /// when no point was hit; -1 when nothing was hit.
    int32_t SelectPointsInRect(PointerArray& members, PointerArray& points, const Point2& low, const Point2& high,
                               bool value, bool toggle);
    /// Appends p (snapped to a multiple of 45 degrees from the last anchor with snap) to
    /// the first selected outline, or starts the first outline. outPoint (when given)
    /// receives the point appended. False when no open outline is selected. The second
    /// argument is not read; the editors pass it.
    bool AddPoint(const Point2& p, bool unused, bool pullStart, bool snap, Point2* outPoint = nullptr);

    // Outline editing of the profile views (extrude/ProfileEditing.cpp).
    /// Deletes the point within 1e-6 of `point`, or every selected point when it is null
    /// (with `join` the gaps are bridged); outlines left without curves are removed, the
    /// rest split at their breaks. True (after `OutlineChanged`) when anything was deleted.
    bool DeletePoints(const Point2* point, bool join);
    /// Removes the outline when it is one of this profile's (found by address); nothing
    /// is notified. False for any other outline.
    bool RemoveOutline(const CompositeCurve2* outline);
    /// Fits a pen stroke (profile coordinates) with Bezier curves and adds them as a new
    /// selected outline, or closes or extends the open outline its ends touch within
    /// `snapDistance`. `smoothing` is 0 .. 1. The outline that holds the stroke, or null
    /// for an empty stroke; valid until the outline list changes.
    CompositeCurve2* AddFreehandStroke(const Point2Array& stroke, double snapDistance, double smoothing);

    /// The profile's own code (2 from every constructor; the shape loader sets it).
    int32_t ProfileCode() const { return profileCode; }
    void SetProfileCode(int32_t code) { profileCode = code; }

private:
    int32_t profileCode = kDefaultProfileCode;
};
