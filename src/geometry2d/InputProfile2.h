#pragma once

#include "geometry2d/CompositeCurve2.h"

#include "foundation/CommandEnabler.h"
#include "foundation/Point2.h"

#include <cstdint>

class CommandIO;
class Geo2Interface;
class Matrix4;
class NameTable;

/// The outline set that a profile delivers to extrusion: its outlines in order (the index
/// of an outline is the part number given to the flatteners), the switches for
/// automatic handles, corner treatments and mirroring, a rotation and the offset applied
/// when the outlines were placed. The set owns its outlines.
class InputProfile2 : public CommandEnabler {
public:
    /// Which ground the closed outlines cover: where an odd number of them wind around a
    /// point (drawn profiles), or where their windings do not sum to zero (font glyphs,
    /// whose contours may overlap or nest running the same way).
    enum class FillRule : uint8_t { EvenOdd, NonZero };

    uint8_t autoHandle = 0;
    uint8_t pointModification = 0;
    uint8_t mirror = 0;
    double rotAngle = 0.0; ///< degrees
    Point2 originalOffset;
    /// Set by the font conversion. Stored as "fillRule 1" only when non-zero, so a set
    /// without the line reads back even-odd; a character's profile, which stores its
    /// outline in its own lines, knows the rule again when read.
    FillRule fillRule = FillRule::EvenOdd;

    CompositeCurve2Array outlines{2};

    InputProfile2();
    /// CopyConstruct: switches, rotation, offset and a copy of every outline.
    InputProfile2(const InputProfile2& other);
    /// Assign: switches, rotation and offset, then `Clear` and a copy of every outline.
    InputProfile2& operator=(const InputProfile2& other);
    ~InputProfile2() override = default;

    /// The placeholder glyph for characters missing from a font: one outline of two
    /// closed squares.
    static InputProfile2 MakePlaceholder();

    // Stored-text interface.
    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "InputProfile2"; }

    /// Every outline's curves freed and the outline made CUSTOM; the count becomes 0 (the
    /// slots stay in the storage).
    void Clear();

    bool AutoHandle() const { return autoHandle != 0; }
    bool PointModification() const { return pointModification != 0; }
    bool Mirror() const { return mirror != 0; }
    /// Exact rotation, equal switches, offsets within 1e-6, equal outlines.
    bool Equals(const InputProfile2& other) const;
    /// Recomputes `pointModification` of the set and of each outline from the corner
    /// treatments of the points; returns the set's flag.
    bool UpdatePointModificationFlags();
    /// Parametric outlines become CUSTOM with their attachments updated.
    void MakeAllCustom();

    // Geometry of the `curves` of every outline.
    void Translate(double dx, double dy);
    void Scale(double sx, double sy);
    void ScaleUniform(double s) { Scale(s, s); }
    void ScaleAbout(double sx, double sy, const Point2& centre);

    // Editing helpers.
    /// The point of the set at p (within tolerance in x and y), or with nearest the
    /// nearest one (excluded skipped); outOutlineIndex is its outline's index or -1.
    CurvePoint* FindPoint(const Point2& p, double tolerance, bool selectedOnly, bool anchorsOnly, bool nearest,
                          const CurvePoint* excluded, int32_t& outOutlineIndex);
    CurvePoint* IncomingHandle(const CurvePoint* a, const CurvePoint* b);
    CurvePoint* OutgoingHandle(const CurvePoint* a, const CurvePoint* b);
    CurvePoint* NeighbourAnchor(const CurvePoint* a);
    CurvePoint* PreviousAnchor(const Point2& p);
    CurvePoint* NextAnchor(const Point2& p);
    /// The first selected outline, or null.
    CompositeCurve2* SelectedOutline();
    /// The selection flag of outline index; outParametric tells it is not CUSTOM. Both
    /// false for an index outside the set.
    bool OutlineState(int32_t index, bool& outParametric) const;
    /// The last point of the last curve of the last outline, or null.
    CurvePoint* LastPoint();
    /// Selects the end anchors of the open outlines (and their coincident neighbours).
    void SelectOpenEnds();
    // Direction, snapping and handle types (OutlineDirection.cpp).
    /// Reverses every outline whose first anchor lies above its last one.
    void MakeRunUpward();
    /// Reverses every outline when an open one runs downward, then snaps.
    void NormalizeDirection();
    /// Snaps points near (0, 0) and (0, 100) onto them; updates the curve lengths.
    void SnapPointsNearOrigin();
    /// Quadratic curves become cubic; handle pairs across anchors become HANDLE_FIXED
    /// (in line) or HANDLE_BROKEN.
    void NormalizeHandles();

    // Outline pipeline (OutlinePipeline.cpp).
    /// With `autoHandle` on, automatic handles on every outline; false when off.
    bool ApplyAutoHandles();
    /// With `pointModification` on, rebuilds every outline's modified curves; true when
    /// any outline built them.
    bool ApplyPointModifications();
    /// With `mirror` on, rebuilds every outline's mirrored curves.
    void BuildMirrors(bool useModified);
    /// Automatic handles (when on), then the attachments of every outline.
    void ApplyAutoHandlesAndAttachments();
    /// Flattens every outline into the geometry (outline i is part i); 0 or the first
    /// failure, with the polygons written before it kept.
    int FlattenAdaptive(bool useDerived, bool buildMirrors, double tolerance, double angle, Geo2Interface& geometry);
    int FlattenBySegments(bool useDerived, bool buildMirrors, int32_t n, double angle, bool keepAll,
                          Geo2Interface& geometry);
    /// Whether the flattenings above rebuild derived lists first with these switches; when
    /// not, the read-only ones below give the same polygons without changing the profile.
    bool FlattenRebuildsDerived(bool useDerived, bool buildMirrors) const {
        return (useDerived && pointModification != 0) || (buildMirrors && mirror != 0);
    }
    /// The flattenings over the derived lists as they are.
    int FlattenAdaptiveAsIs(bool useDerived, double tolerance, double angle, Geo2Interface& geometry) const;
    int FlattenBySegmentsAsIs(bool useDerived, int32_t n, double angle, bool keepAll, Geo2Interface& geometry) const;

    // Restructuring (OutlineRestructuring.cpp).
    /// `CompositeCurve2::ApplyTransform` on every outline.
    void ApplyMatrix(const Matrix4& m, bool addRotation, bool negateRotation);
    /// Appends, for each of other's outlines, a slot holding copies of its curves moved
    /// by (dx, dy).
    void AppendTranslated(const InputProfile2& other, double dx, double dy);

    // Pen and point editing (PenOperations.cpp).
    /// Gives the anchor handles (broken or in line); anchor follows the point when it
    /// moves to another curve.
    void SetPointSmooth(CurvePoint*& anchor, bool broken, bool keepHandles);
    /// Replaces the span of the last selected outline between the anchors at from and to
    /// by the new path's curves; the outline, or null when an anchor is missing.
    CompositeCurve2* ReplaceSpan(const CompositeCurve2& newPath, const CurvePoint* from, const CurvePoint* to);

    /// Joins the open end p of one outline to the open end q of the same or another one;
    /// false (nothing changed) when either end is not found.
    bool JoinEnds(CurvePoint* p, CurvePoint* q);
};
