#pragma once

#include "geometry2d/Curve2.h"

#include "foundation/CommandEnabler.h"
#include "foundation/GrowArray.h"
#include "foundation/Point2.h"

#include <cstdint>

class CommandIO;
class ByteString;
class Geo2Interface;
class Matrix4;
class NameTable;

/// One outline: a chain of curves joined end to end, open or closed, drawn freely
/// (CUSTOM) or generated from a parametric shape whose parameters it keeps. Besides the
/// curves as drawn it owns two derived lists, rebuilt by their users and never stored:
/// the corner-treated curves and the mirrored outline.
class CompositeCurve2 : public CommandEnabler {
public:
    // Shape kinds (`shapeType`).
    static constexpr int32_t CUSTOM = 0;
    static constexpr int32_t SQUARE = 1;
    static constexpr int32_t RECT = 2;
    static constexpr int32_t ROUND_RECT = 3;
    static constexpr int32_t CIRCLE = 4;
    static constexpr int32_t ELLIPSE = 5;
    static constexpr int32_t POLY = 6;
    static constexpr int32_t STAR = 7;
    static constexpr int32_t PLUS = 8;
    static constexpr int32_t GEAR = 9;

    /// Bit 0: the outline closes on itself.
    int32_t closed = 0;
    int32_t shapeType = CUSTOM;
    double shapeX = 0.0;
    double shapeY = 0.0;
    double shapeWidth = 0.0;
    double shapeHeight = 0.0;
    /// Shape parameters; their meaning depends on `shapeType` (see the shape generators).
    double p1 = 0.0;
    double p2 = 0.0;
    double p3 = 0.0;
    double p4 = 0.0;
    uint8_t pointModification = 0;
    uint8_t mirror = 0;
    double rotAngle = 0.0; ///< degrees about the shape's centre
    uint8_t selected = 0;  ///< editor selection; not stored
    Curve2Array curves{2};
    Curve2Array modifiedCurves{10};
    Curve2Array mirroredCurves{10};

    CompositeCurve2();
    /// CopyConstruct: every scalar field and copies of the three lists.
    CompositeCurve2(const CompositeCurve2& other);
    /// Assign: every scalar field, then the three lists emptied (storage kept) and refilled.
    CompositeCurve2& operator=(const CompositeCurve2& other);
    ~CompositeCurve2() override = default;

    // Stored-text interface.
    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "CompositeCurve2"; }

    /// Frees `curves` (count and capacity 0) and makes the outline CUSTOM; the derived
    /// lists stay.
    void ClearCurves();

    // Queries.
    /// The mirrored curves when useMirror, `mirror` is on and they exist; else
    /// `WorkingCurvesNoMirror`.
    Curve2Array& WorkingCurves(bool useMirror = true);
    const Curve2Array& WorkingCurves(bool useMirror = true) const;
    /// `modifiedCurves` when `pointModification` is on, else `curves`.
    Curve2Array& WorkingCurvesNoMirror();
    const Curve2Array& WorkingCurvesNoMirror() const;
    CurvePoint* FirstAnchor();
    CurvePoint* LastAnchor();
    CurvePoint* LastPoint();
    bool HasLinearCurve() const;
    bool HasSegment() const;
    /// Shape fields exactly, switches and curves (P1 to P4 and derived lists not compared).
    bool Equals(const CompositeCurve2& other) const;
    /// Snaps p to a vertex of `curves` within tolerance; outFraction is the vertex's
    /// position as a fraction of the outline's length. False when no vertex is near.
    bool VertexFraction(Point2& p, double tolerance, double& outFraction) const;

    // Searches on a curve list (`curves` when list is null); each gives a point of that
    // list or null.
    CurvePoint* IncomingHandle(const CurvePoint* a, const CurvePoint* b, Curve2Array* list = nullptr);
    CurvePoint* OutgoingHandle(const CurvePoint* a, const CurvePoint* b, Curve2Array* list = nullptr);
    CurvePoint* NeighbourAnchor(const CurvePoint* a, Curve2Array* list = nullptr);
    CurvePoint* PreviousAnchor(const Point2& p, Curve2Array* list = nullptr);
    CurvePoint* NextAnchor(const Point2& p, Curve2Array* list = nullptr);

    // Measurement.
    /// The point at fraction f of the working list's total length (the local fraction is
    /// the curve's own parameter); (0, 0) without curves.
    Point2 PointAtFraction(bool useMirror, double f, Point2* outNormal = nullptr) const;
    /// Appends the fractions of the total length at which the anchors of `curves` lie.
    void AnchorFractions(GrowArray<double>& out) const;
    /// The y of the first curve spanning x (outlines running left to right); 0 when none.
    double HeightAtX(bool useMirror, double x, Point2* outNormal = nullptr) const;

    // Changes.
    /// Recomputes the attachment and closed flags of a curve list (`curves` when null) and,
    /// for `curves`, bit 0 of `closed`. Curves without points are passed over; a curve of a
    /// longer list that joins neither neighbour but closes on itself keeps its closed flag.
    void UpdateAttachments(Curve2Array* list = nullptr);
    /// A parametric outline becomes CUSTOM with its attachments updated.
    void MakeCustom();
    void Translate(double dx, double dy);
    void ClearPointSelection();
    void CollapseShortHandles(double minLength);
    /// Removes every curve of `curves` that has no points or is of the Empty type.
    void RemoveEmptyCurves();

    // Direction (OutlineDirection.cpp).
    /// Reverses the order of the curves of a list (`curves` when null) and every curve.
    void Reverse(Curve2Array* list = nullptr);
    /// Reverses `curves` when the first anchor lies above the last one.
    void MakeRunUpward();
    /// Maps `curves` into the unit square, running left to right.
    void NormalizeToUnitSquare();

    // Point selection (CurvePointEditing.cpp). Point lists hold `CurvePoint*` into
    // `curves`; they go stale when a point array grows or shrinks.
    /// Sets every point's selection; when on, also appends every point's address.
    void SelectAllPoints(PointerArray& list, bool on);
    /// Collects the selected anchors with their coincident twins (anchors) and the
    /// points that move with them when they are dragged (points); false when nothing
    /// may be collected.
    bool CollectSelectedAnchors(PointerArray& anchors, PointerArray& points);
    /// Removes from the list every entry that points into this outline's `curves`.
    void ForgetPointRefs(PointerArray& list) const;

    // Parametric shapes (ParametricShapes.cpp). Each generator empties `curves` (the
    // outline becomes CUSTOM), builds the shape centred on the origin and updates the
    // attachments.
    void MakeArch(double width, double height);
    void MakeLine(double width, double height, bool bezier);
    void MakeRectangle(double width, double height);
    void MakeRoundRectangle(double width, double height, double roundness);
    void MakeEllipse(double width, double height);
    void MakeTriangle(double width, double height);
    /// Fewer than 3 sides are raised to 3.
    void MakePolygon(double width, double height, int32_t sides);
    /// Fewer than 3 points are raised to 3.
    void MakeStar(double width, double height, int32_t points, double valley, double tipRoundness,
                  double valleyRoundness);
    void MakePlus(double width, double height, double horizontalThickness, double verticalThickness,
                  double horizontalOffset, double verticalOffset);
    /// Fewer than 1 tooth is raised to 1.
    void MakeGear(double width, double height, int32_t teeth, double outerThickness, double innerThickness,
                  double valleyDepth);
    /// Regenerates `curves` from the shape fields, rotated by `rotAngle` and moved to
    /// (`shapeX`, `shapeY`); other fields stay.
    void RebuildShape();
    /// The shape's slider values (0..1) and labels; -1 for sliders the shape lacks.
    void GetShapeSliders(double& value1, ByteString& label1, double& value2, ByteString& label2, double& value3,
                         ByteString& label3, double& value4, ByteString& label4) const;
    /// Stores slider values into the shape parameters; a value of exactly -1 stores nothing.
    void SetShapeSliders(double value1, double value2, double value3, double value4);

    // Corner treatment and mirroring (CornerTreatment.cpp).
    /// Every Linear curve becomes one-segment Bezier curves with handles on the anchors.
    void ConvertToBezier();
    /// Places the handles of one-segment curves from the neighbouring anchors; true.
    bool ApplyAutoHandles();
    /// Rebuilds `modifiedCurves` with the anchors' corner treatments; false when
    /// `pointModification` is off (the list is then empty).
    bool BuildModifiedCurves();
    /// Rebuilds `mirroredCurves`: the source (modified curves when useModified) followed
    /// by its reflection in the y axis, bridged across the axis when the outline is open.
    void BuildMirroredCurves(bool useModified);

    // Restructuring (OutlineRestructuring.cpp).
    /// Moves the outline by a matrix: the points of a CUSTOM outline, the shape fields of
    /// a parametric one (which is then rebuilt).
    void ApplyTransform(const Matrix4& m, bool addRotation, bool negateRotation);
    /// Splits the first curve the pick lies on; outAnchor is the new anchor (the second
    /// half's first point with returnSecond, else the first half's last), or null.
    bool SplitCurveAtPoint(const Point2& p, const Point2& low, const Point2& high, bool exactHandles,
                           bool returnSecond, CurvePoint*& outAnchor, bool brokenHandles);
    /// Rotates the curve list so that an open chain starts at its real beginning.
    bool StartAtBreak();
    /// Moves the curves from the first gap on into other; true when any moved.
    bool SplitAtBreak(CompositeCurve2& other);
    /// Removes pen stubs (two points closer than sqrt(0.001)) at both ends.
    bool RemoveStubCurves();
    /// Appends copies of source's curves moved by (dx, dy).
    void AppendCurvesOf(const CompositeCurve2& source, double dx, double dy);
    /// Drops short segments and closes gaps below 0.1 of imported outlines.
    void CleanUpImported();

    // Pen and point editing (PenOperations.cpp).
    /// Adds the pen's next point at p; true.
    bool PenClick(const Point2& p, bool pullStart, bool withHandles);
    /// Deletes the points within 1e-6 of point, or the selected points when point is
    /// null; with join the gaps are healed. True when any point was deleted.
    bool DeletePoints(const Point2* point, bool join);
    /// Replaces Linear curve index by one-segment Bezier curves; the anchor at the given
    /// anchor's position, or null when the index is out of range or already Bezier.
    CurvePoint* ConvertCurveToBezier(int32_t index, const CurvePoint* anchor);
    /// Closes this outline (other is this one) or appends other to its end; false when
    /// nothing was done. outDeleteOther tells the caller to remove other.
    bool JoinOrClose(CompositeCurve2& other, const Point2& pick, bool corner, bool& outDeleteOther);

    /// "CUSTOM" .. "GEAR" for 0 to 9, "CUSTOM" otherwise.
    static const char* ShapeTypeName(int32_t kind);
    /// The kind of an exactly equal name; CUSTOM for any other text.
    static int32_t ShapeTypeFromName(const char* name);

    // Flattening into polygons (one per run of attached curves; part + 1 is each
    // polygon's part). 0, or -1 at a curve of unknown type (earlier polygons stay).
    int FlattenAdaptive(bool useMirror, double tolerance, double angle, int32_t part, Geo2Interface& geometry) const;
    int FlattenBySegments(bool useMirror, int32_t n, double angle, bool keepAll, int32_t part,
                          Geo2Interface& geometry) const;
};

/// A list of outlines; elements are copied by outline assignment.
using CompositeCurve2Array = GrowArray<CompositeCurve2>;

/// Removes n outlines from start on, moving the later ones down; with shrink the storage
/// shrinks to exactly the new count.
void RemoveOutlinesAt(CompositeCurve2Array& list, int32_t start, int32_t n, bool shrink);
