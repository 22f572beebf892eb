/*
 * Runs the outline and profile editing operations on malformed input, where finishing cleanly
 * matters more than the resulting geometry. One helper builds the malformed outlines, with
 * rounding and selection switched on throughout. The first test applies one operation at a time,
 * twice in a row, to a separate copy of each outline. The second gathers them all in one profile,
 * runs the profile-level steps in sequence and then tries smoothing and span replacement on
 * further copies. Only one pair of values is compared; elsewhere a crash or a sanitizer report is
 * the failure.
 */
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/InputProfile2.h"
#include "geometry2d/OutlineDirection.h"
#include "geometry2d/Shape2DB.h"

#include "foundation/Matrix4.h"

#include "OutlineFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace outlinefix;

namespace {

/// Outlines that stored text can produce but the editors never make: curves without
/// points, Bezier curves of odd point counts, lone points, handles at the ends.
std::vector<CompositeCurve2> OddOutlines() {
    std::vector<CompositeCurve2> outlines;
    outlines.push_back(CompositeCurve2());
    outlines.push_back(Outline({Linear({})}));
    outlines.push_back(Outline({Bezier({})}));
    outlines.push_back(Outline({Bezier({{1, 1}})}));
    outlines.push_back(Outline({Bezier({Hb(0, 0), Hb(1, 1)})}));
    // Five points are one more than a four-point Bezier segment, so code that steps by whole
    // segments meets a remainder.
    outlines.push_back(Outline({Bezier({{0, 0}, {1, 2}, {2, 0}, {3, 3}, {4, 0}})}));
    // The empty curve sits between two curves that meet at (2, 2), so the neighbour by index has
    // no end point to compare with.
    outlines.push_back(Outline({Linear({{2, 2}}), Bezier({}), Linear({{2, 2}, {3, 3}})}));
    // The first curve has four points but no anchor; the second stops after its first handle.
    outlines.push_back(
        Outline({Bezier({Hb(0, 0), Hb(1, 1), Hb(2, 2), Hb(3, 3)}), Bezier({{3, 3}, Hb(4, 4)})}));
    // Coincident points give zero-length segments, where a direction between neighbours cannot be
    // normalised.
    outlines.push_back(Outline({Linear({{0, 0}, {0, 0}, {0, 0}})}));
    // A block cut off after two empty curves, then one whole curve.
    outlines.push_back(Outline({Bezier({}), Bezier({}), Bezier({{0, 0}, Hb(1, 1), Hb(2, 1), {3, 0}})}));
    outlines.push_back(Outline({Bezier({{0, 0}, Hb(1, 1), Hb(2, 1), {3, 0}}), Bezier({}), Bezier({})}));
    Curve2 empty;
    empty.type = Curve2::Empty;
    outlines.push_back(Outline({empty, Linear({{0, 0}, {1, 0}})}));
    // Rounding and selection go on every point, handles included, so operations that depend on
    // them have something to act on. The loops take references; copies would leave the stored
    // outlines unmarked.
    for (CompositeCurve2& outline : outlines) {
        for (Curve2& curve : outline.curves) {
            for (CurvePoint& point : curve.points) {
                point.pCornerType = CurvePoint::ROUND;
                point.pCornerRadius = 0.5;
                point.selected = 1;
            }
        }
        outline.pointModification = 1;
        outline.selected = 1;
    }
    return outlines;
}

}  // namespace

// Every operation on every odd outline must finish without touching memory it does not
// own (the sanitizers watch) and leave an outline the next operation can take.
TEST(OutlineRobustness, OddOutlinesSurviveEveryOperation) {
    Matrix4 turn;
    turn.SetEulerRotation(0, 0, 30, "xyz");
    const std::vector<std::pair<const char*, std::function<void(CompositeCurve2&)>>> operations = {
        {"Reverse", [](CompositeCurve2& o) { o.Reverse(); }},
        {"MakeRunUpward", [](CompositeCurve2& o) { o.MakeRunUpward(); }},
        {"NormalizeToUnitSquare", [](CompositeCurve2& o) { o.NormalizeToUnitSquare(); }},
        {"ConvertToBezier", [](CompositeCurve2& o) { o.ConvertToBezier(); }},
        {"ApplyAutoHandles", [](CompositeCurve2& o) { o.ApplyAutoHandles(); }},
        {"BuildModifiedCurves", [](CompositeCurve2& o) { o.BuildModifiedCurves(); }},
        {"BuildMirroredCurves", [](CompositeCurve2& o) { o.BuildMirroredCurves(false); }},
        {"BuildMirroredCurves modified",
         [](CompositeCurve2& o) {
             // The mirror step is asked for the modified curves, so they are built first within
             // the same operation.
             o.BuildModifiedCurves();
             o.BuildMirroredCurves(true);
         }},
        {"StartAtBreak", [](CompositeCurve2& o) { o.StartAtBreak(); }},
        {"SplitAtBreak",
         [](CompositeCurve2& o) {
             CompositeCurve2 other;
             o.SplitAtBreak(other);
         }},
        {"RemoveStubCurves", [](CompositeCurve2& o) { o.RemoveStubCurves(); }},
        {"CleanUpImported", [](CompositeCurve2& o) { o.CleanUpImported(); }},
        {"DeletePoints join", [](CompositeCurve2& o) { o.DeletePoints(nullptr, true); }},
        {"DeletePoints split", [](CompositeCurve2& o) { o.DeletePoints(nullptr, false); }},
        {"PenClick",
         [](CompositeCurve2& o) {
             // The first click draws with handles and the second a straight segment, so both ways
             // of continuing meet the odd last curve.
             o.PenClick({1, 1}, true, true);
             o.PenClick({0, 0}, true, false);
         }},
        {"JoinOrClose self",
         [](CompositeCurve2& o) {
             // Passing the outline as its own partner asks for a close instead of a join.
             bool deleteOther = false;
             o.JoinOrClose(o, {0, 0}, false, deleteOther);
         }},
        {"JoinOrClose other",
         [](CompositeCurve2& o) {
             bool deleteOther = false;
             CompositeCurve2 other = Outline({Bezier({{9, 9}, Hb(9, 9)})});
             o.JoinOrClose(other, {9, 9}, true, deleteOther);
         }},
        {"CollectSelectedAnchors",
         [](CompositeCurve2& o) {
             PointerArray anchors;
             PointerArray points;
             o.CollectSelectedAnchors(anchors, points);
         }},
        {"SplitCurveAtPoint",
         [](CompositeCurve2& o) {
             CurvePoint* anchor = nullptr;
             o.SplitCurveAtPoint({1, 1}, {0, 0}, {2, 2}, true, true, anchor, true);
         }},
        {"ApplyTransform", [&turn](CompositeCurve2& o) { o.ApplyTransform(turn, true, true); }},
        {"Flatten",
         [](CompositeCurve2& o) {
             Shape2DB geometry;
             o.FlattenAdaptive(false, 0.1, 30, 0, geometry);
         }},
    };
    for (const auto& [name, operation] : operations) {
        // The set is built afresh for each operation and the loop variable is a copy, so no
        // operation starts from what another one left.
        for (CompositeCurve2 outline : OddOutlines()) {
            SCOPED_TRACE(name);
            operation(outline);
            // A second round on the result must be just as safe.
            operation(outline);
        }
    }
}

TEST(OutlineRobustness, OddProfilesSurviveTheSetOperations) {
    InputProfile2 profile;
    for (const CompositeCurve2& outline : OddOutlines()) profile.outlines.Append(outline);
    profile.autoHandle = 1;
    profile.pointModification = 1;
    profile.mirror = 1;
    // The steps below change copy in place; profile stays as built for the span replacement at the
    // end.
    InputProfile2 copy = profile;
    copy.NormalizeHandles();
    copy.NormalizeDirection();
    copy.MakeRunUpward();
    Point2Array starts;
    Point2Array ends;
    CollectOpenPathEnds(&copy, starts, ends);
    // An open path has one start and one end, so unequal counts would mean that the two lists no
    // longer correspond by index.
    EXPECT_EQ(starts.Count(), ends.Count());
    copy.ApplyAutoHandlesAndAttachments();
    Shape2DB geometry;
    copy.FlattenBySegments(true, true, 4, 30, false, geometry);
    for (int32_t i = 0; i < copy.outlines.Count(); ++i) {
        for (int32_t c = 0; c < copy.outlines[i].curves.Count(); ++c) {
            for (int32_t k = 0; k < copy.outlines[i].curves[c].PointCount(); ++k) {
                // SetPointSmooth can insert curves and redirect the anchor pointer, so a new
                // scratch per point keeps i, c and k valid against copy.
                InputProfile2 scratch = copy;
                CurvePoint* anchor = &scratch.outlines[i].curves[c].PointAt(k);
                // The remainders vary the two flags with k: 0 gives true and true, 1 false and
                // false, 2 true and false, 3 false and true. Handles are passed as well as
                // anchors.
                scratch.SetPointSmooth(anchor, k % 2 == 0, k % 3 == 0);
            }
        }
    }
    InputProfile2 spans = profile;
    const CurvePoint from = CurvePoint::FromPoint({0, 0});
    const CurvePoint to = CurvePoint::FromPoint({2, 2});
    for (CompositeCurve2& outline : spans.outlines) {
        outline.selected = 1;
        // Some of these outlines have no anchor at (0, 0) or (2, 2), so a null result is
        // acceptable and the returned pointer is ignored.
        spans.ReplaceSpan(Outline({Linear({{0, 0}, {2, 2}})}), &from, &to);
        outline.selected = 0;
    }
}
