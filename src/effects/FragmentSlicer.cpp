// The fragment slicer: where the cut planes of each pass go, how many pieces there are, in
// which order they are appended and which pass cuts them next.

#include "effects/FragmentationParams.h"

#include "effects/internal/EffectReading.h"

#include "geometry2d/GeometryHelpers.h"
#include "mesh/CutFaceFill.h"
#include "mesh/MeshSlicer.h"
#include "mesh/PackedObjDB.h"
#include "scene/BoundingBox.h"
#include "foundation/RandomUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

/// The extent of a set of points along each axis.
struct Range {
    // The limits start crossed, so the first point added sets both, and min.x above max.x marks a
    // range that got no points.
    Point3 min{1e300, 1e300, 1e300};
    Point3 max{-1e300, -1e300, -1e300};

    void Add(const Point3& p) {
        min = Point3{std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = Point3{std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
    bool IsEmpty() const { return min.x > max.x; }
    Point3 Center() const { return IsEmpty() ? Point3{} : (min + max) * 0.5; }
};

/// Angles and number of the wedges a radial pass appends, one entry per appended piece.
struct Wedges {
    // Entry w belongs to the fragment at base + w, base being the fragment count when the pass
    // began. A radial first pass has to append and remove in both places alike, or angles end up
    // with the wrong piece.
    std::vector<double> start;
    std::vector<double> end;
    std::vector<double> number;

    void Add(double s, double e, double n) {
        start.push_back(s);
        end.push_back(e);
        number.push_back(n);
    }
    void RemoveAt(size_t i) {
        start.erase(start.begin() + long(i));
        end.erase(end.begin() + long(i));
        number.erase(number.begin() + long(i));
    }
    size_t Count() const { return start.size(); }
};

}  // namespace

using effects::detail::IdentityMatrix;

static Point3 Transformed(const Matrix4& m, const Point3& p) {
    Point3 result;
    TransformPoint3(result, m, p);
    return result;
}

static Matrix4 Product(const Matrix4& a, const Matrix4& b) {
    Matrix4 result;
    MultiplyMatrix4(result, a, b);
    return result;
}

static Matrix4 Translation(const Point3& t) {
    Matrix4 m;
    m.SetTranslation(t.x, t.y, t.z);
    return m;
}

static Matrix4 TurnAboutZ(double degrees) {
    Matrix4 m;
    m.SetEulerRotation(0.0, 0.0, degrees, "xyz");
    return m;
}

static Matrix4 Inverse(const Matrix4& m) {
    Matrix4 inverse;
    inverse.AssignInverse(m);
    return inverse;
}

// A seed made of the pattern's numbers; the generator takes 32 bits.
static int32_t Seed(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// Closes the openings a cut left (the cut faces of several loops and concave polygons
// become convex pieces) when there is something to close.
static void CloseCuts(PackedObjDB& half) {
    PackedObjDB closed;
    if (TriangulateConcaveFaces(half, closed, true)) half.Assign(closed);
}

// Works depth first: a linear or random pass hands each finished piece straight to the next pass,
// so its fragments are appended before the next slab is cut. A radial first pass cannot do that,
// since later planes still split earlier wedges; it gathers the wedges in fragments and recurses
// once its planes are done. Pieces that were in fragments on entry stay untouched.
void FragmentationParams::SliceIntoFragments(const PackedObjDB& mesh, PackedObjDBArray& fragments,
                                             const Point3& centre, const BoundingBox& box, int pass, int parentSlice,
                                             int objectNumber, double startAngle, double endAngle) {
    pass = std::clamp(pass, 0, kPassCount - 1);
    CompletePasses();
    // Built for all passes in the outermost call; the nested calls for passes 1 and 2 rely on
    // these matrices and do not rebuild them.
    if (pass == 0) {
        for (ChopParams& each : passes) {
            each.orientation.SetEulerRotation(each.direction.x, each.direction.y, each.direction.z, "xyz");
            each.inverseOrientation.AssignInverse(each.orientation);
        }
    }
    // This reference has to survive the recursion. It does because the list is already filled, so
    // CompletePasses in a nested call adds nothing that could reallocate it.
    const ChopParams& chop = passes[size_t(pass)];
    const bool radialStyle = style == kRadial;
    const bool randomStyle = style == kRandom;
    const bool radialMode = radialStyle && pass == 0;
    const bool toNextPass = !radialMode && pass < kPassCount - 1;
    int n = std::min(chop.numSlices, ChopParams::kMaxSlices);
    // The increase only changes a pass that already cuts: 3 slices with -5 give 0 and the piece
    // stays whole, 60 with 10 give 70 and are held to 64, and 0 stays 0. Later passes of the
    // radial style keep their own number.
    if (!(radialStyle && pass > 0)) n = n > 0 ? std::max(0, n + std::clamp(sliceIncrease, -kMaxSliceIncrease, kMaxSliceIncrease)) : 0;
    n = std::clamp(n, 0, ChopParams::kMaxSlices);

    const int32_t base = fragments.Count();
    Wedges wedges;
    // A finished piece: cut by the next pass, or appended.
    auto finish = [&](const PackedObjDB& piece, int slice, double s, double e, double number) {
        if (toNextPass) {
            SliceIntoFragments(piece, fragments, centre, box, pass + 1, slice, objectNumber, startAngle, endAngle);
            return;
        }
        fragments.Append(piece);
        wedges.Add(s, e, number);
    };
    auto passOnWhole = [&]() {
        if (toNextPass)
            SliceIntoFragments(mesh, fragments, centre, box, pass + 1, 0, objectNumber, startAngle, endAngle);
        else
            fragments.Append(mesh);
    };
    // The next pass still gets the whole piece, as slice 0. In a radial first pass toNextPass is
    // false, so the mesh is appended as it is and the later passes do not run.
    if (!chop.enabled || n == 0) {
        passOnWhole();
        return;
    }

    // The cutting frame maps the mesh to where every cut is a plane of constant x.
    const Point3 offset = centerOffset + chop.centerOffset;
    const int32_t vertexCount = mesh.VertexCount();
    Matrix4 frame;
    Range cut;
    Range centring;
    if (!radialStyle || pass == 0) {
        // A recursive division measures the piece itself; so does a call without a box.
        if (divisionType == kDivisionRecursive || box.IsEmpty()) {
            frame = Product(Translation(divisionType == kDivisionRecursive || !radialStyle ? offset : -offset),
                            chop.inverseOrientation);
            for (int32_t i = 0; i < vertexCount; ++i) cut.Add(Transformed(frame, mesh.Vertex(i)));
            centring = cut;
        } else {
            // The corners of the shared box set the range here, so the pieces of an earlier pass
            // get the same planes, apart from the brick shift, and their cuts line up. The piece
            // itself only supplies the centring.
            frame = Product(Translation(radialStyle ? -offset : offset), chop.inverseOrientation);
            for (int k = 0; k < 8; ++k) cut.Add(Transformed(frame, box.Corner(k)));
            for (int32_t i = 0; i < vertexCount; ++i) centring.Add(Transformed(chop.inverseOrientation, mesh.Vertex(i)));
            // Without this a mesh with no vertices would take its extent from the box and go
            // through the cuts; an empty range sends it to passOnWhole.
            if (vertexCount == 0) cut = Range();
        }
    } else {
        // The frame undoes a turn by the wedge's middle angle, plus a quarter turn for odd wedge
        // numbers: number 4 from 240 to 300 gives 270, number 1 from 60 to 120 gives 90 + 90 =
        // 180.
        const double a = (startAngle + endAngle) / 2.0 + (parentSlice % 2 != 0 ? 90.0 : 0.0);
        frame = Product(Translation(offset - centre), Inverse(TurnAboutZ(a)));
        for (int32_t i = 0; i < vertexCount; ++i) cut.Add(Transformed(frame, mesh.Vertex(i)));
        centring = cut;
    }
    const double extent = cut.IsEmpty() ? 0.0 : cut.max.x - cut.min.x;
    // The negated comparison also catches a NaN extent, which a plain "<= 0.0" would let through.
    if (!(extent > 0.0) || !std::isfinite(extent)) {
        passOnWhole();
        return;
    }

    // Planes through a common centre cut both sides, so they share half a turn: 3 planes stand 60
    // degrees apart and make 6 wedges. Parallel cuts leave n + 1 slabs: an extent of 8 with 3 cuts
    // gives a step of 2 and cuts 2, 4 and 6 from the low end.
    double step = radialMode ? 180.0 / n : extent / (n + 1);
    double firstCut = cut.min.x + step;
    if (!radialMode && divisionType == kDivisionBrick && parentSlice % 2 != 0) {
        // In the same example a piece from an odd slice is cut at 1, 3, 5 and 7; the additional
        // cut gives the far end a half slab as well.
        firstCut -= step / 2.0;
        n = std::min(n + 1, ChopParams::kMaxSlices + 1);
    }

    // The random draws of the whole pass, made before the cuts.
    const int64_t count = fragments.Count();
    // Drawn ahead because finish may start the next pass, which seeds the same generator again in
    // the middle of the cutting loop.
    std::vector<double> rotationDraws;
    std::vector<double> positionDraws;
    std::vector<double> skipDraws;
    if (!randomStyle) {
        RandomUnit(Seed(parentSlice * 2000LL + objectNumber * 1969LL + chop.rotationOffsetSeed + count));
        if (chop.rotationOffsetStyle == ChopParams::kOffsetRandom)
            for (int i = 0; i < n; ++i)
                rotationDraws.push_back(RandomUnit(0) * (chop.rotationOffset2 - chop.rotationOffset) + chop.rotationOffset);
        RandomUnit(Seed(parentSlice * 2003LL + objectNumber * 1975LL + chop.positionOffsetSeed + count));
        if (chop.positionOffsetStyle == ChopParams::kOffsetRandom)
            for (int i = 0; i < n; ++i)
                positionDraws.push_back(RandomUnit(0) * (chop.positionOffset2 - chop.positionOffset) + chop.positionOffset);
    }
    RandomUnit(Seed(parentSlice * 2011LL + objectNumber * 1941LL + chop.sliceSkipSeed + count));
    if (chop.sliceSkip > 0.0)
        for (int i = 0; i < n; ++i) skipDraws.push_back(RandomUnit(0));

    const bool solid = shellSolid == kSolid;
    const auto cutPart = int16_t(std::clamp(solidMtlIdx - 1, -1, int32_t(INT16_MAX)));
    const Matrix4 backFromFrame = Inverse(frame);
    PackedObjDB current(mesh);
    double previous = 180.0;
    for (int j = 0; j < n; ++j) {
        const bool last = j == n - 1;
        // A skipped cut leaves current as it is, so its slab becomes part of the next piece. On
        // the last turn the remainder has to be finished here, as no later cut will do it.
        if (!skipDraws.empty() && chop.sliceSkip >= skipDraws[size_t(j)]) {
            if (last && current.VertexCount() > 0) finish(current, j, j * step, j * step, j);
            continue;
        }
        // The plane x = 0 as three points. Their order decides where the normal points, and the
        // loop counts on SliceByPlane giving the slab to split off as first.
        Point3 points[3] = {{0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, -1.0}};
        double N = radialMode ? j * step : 0.0;
        auto moveAll = [&points](const Matrix4& m) {
            for (Point3& p : points) p = Transformed(m, p);
        };
        if (!randomStyle) {
            double added = 0.0;
            switch (chop.rotationOffsetStyle) {
                case ChopParams::kOffsetConstant: added = chop.rotationOffset; break;
                case ChopParams::kOffsetRandom: added = rotationDraws[size_t(j)]; break;
                case ChopParams::kOffsetAlternating:
                    added = j % 2 != 0 ? chop.rotationOffset2 : chop.rotationOffset;
                    break;
                default: break;
            }
            N += added;
            // Turned while still at the origin; after the shift along x, the turn would swing the
            // plane away from its place.
            if (N != 0.0) moveAll(TurnAboutZ(N));
        } else {
            // Seeded for each cut, with j in the sum, since finish may have reseeded the generator
            // after the previous cut.
            RandomUnit(Seed(j * 11LL + parentSlice * 1999LL + objectNumber * 1943LL + chop.rotationOffsetSeed + count));
            const double span = chop.rotationOffset2 - chop.rotationOffset;
            const double rx = RandomUnit(0) * span + chop.rotationOffset;
            const double ry = RandomUnit(0) * span + chop.rotationOffset;
            const double rz = RandomUnit(0) * span + chop.rotationOffset;
            Matrix4 turn;
            turn.SetEulerRotation(rx, ry, rz, "xyz");
            moveAll(turn);
        }
        if (!radialMode) moveAll(Translation(Point3{firstCut + j * step, 0.0, 0.0}));
        if (!randomStyle) {
            // Position offsets are fractions of the step, or of the whole extent for a radial
            // pass: 0.25 with a step of 2 moves the cut by 0.5.
            const double scale = radialMode ? extent : step;
            double d = 0.0;
            switch (chop.positionOffsetStyle) {
                case ChopParams::kOffsetConstant: d = chop.positionOffset * scale; break;
                case ChopParams::kOffsetRandom: d = positionDraws[size_t(j)] * scale; break;
                case ChopParams::kOffsetAlternating:
                    d = (j % 2 != 0 ? chop.positionOffset2 : chop.positionOffset) * scale;
                    break;
                default: break;
            }
            Point3 move{d, 0.0, 0.0};
            // Turned by the plane's own angle, the move runs along its normal; a move within the
            // plane would change nothing.
            if (radialMode) move = Transformed(TurnAboutZ(N), move);
            moveAll(Translation(move));
        }
        if (j == 0) previous = N + 180.0;

        // Centring, then back to object space.
        const Point3 middle = centring.Center();
        if (style == kLinear) {
            moveAll(Translation(Point3{0.0, middle.y, middle.z}));
            // Going back by the orientation alone keeps the offset that the frame added, which is
            // how centerOffset shifts the cuts; backFromFrame would cancel it.
            moveAll(chop.orientation);
        } else if (radialStyle) {
            if (pass > 0)
                moveAll(Translation(Point3{0.0, middle.y, middle.z}));
            else
                moveAll(Translation(globLoc == kGlobal ? centre : middle));
            moveAll(backFromFrame);
        } else {
            RandomUnit(Seed(parentSlice * 1999LL + j * 11LL + objectNumber * 1943LL + chop.rotationOffsetSeed + count));
            const double w = chop.positionOffset2 - chop.positionOffset;
            const double r1 = RandomUnit(0);
            const double r2 = RandomUnit(0);
            const double r3 = RandomUnit(0);
            moveAll(Translation(Point3{(r1 * w + chop.positionOffset) * step,
                                       (r2 * w + chop.positionOffset) * step + middle.y,
                                       (r3 * w + chop.positionOffset) * step + middle.z}));
            moveAll(chop.orientation);
        }
        if (globLoc == kGlobal) moveAll(inverseObjectMatrix);
        PlaneEquation plane;
        if (PlaneFromThreePoints(plane, points[0], points[1], points[2]) != 0) continue;

        if (radialMode) {
            // Every wedge made so far is split by the new plane through the centre.
            std::vector<size_t> setAside;
            // Counted beforehand, so the halves appended below are not cut by the same plane
            // again.
            const size_t made = wedges.Count();
            for (size_t w = 0; w < made; ++w) {
                PackedObjDB front;
                PackedObjDB back;
                SliceByPlane(fragments[base + int32_t(w)], solid, cutPart, plane, front, back);
                const bool frontUsable = front.VertexCount() > 0 && !IsMeshDegenerate(front);
                const bool backUsable = back.VertexCount() > 0 && !IsMeshDegenerate(back);
                if (frontUsable && backUsable) {
                    CloseCuts(front);
                    CloseCuts(back);
                    setAside.push_back(w);
                    const double end = wedges.end[w];
                    const double number = wedges.number[w];
                    fragments.Append(front);
                    // With 3 planes, the second (N = 60, previous = 0) splits wedge 180 to 360,
                    // number 3, into 240 to 360, number 4, and 180 to 240, number 3.
                    wedges.Add(N + 180.0, end, number + 1.0);
                    fragments.Append(back);
                    wedges.Add(previous + 180.0, N + 180.0, number);
                    continue;
                }
                double& s = wedges.start[w];
                if (frontUsable && (s == previous || s == previous + 180.0)) s = N + 180.0;
                if (backUsable && (s == previous || s == previous + 180.0)) wedges.end[w] = N + 180.0;
            }
            // Removed from the back so that the smaller indices still to come stay valid.
            for (auto it = setAside.rbegin(); it != setAside.rend(); ++it) {
                fragments.RemoveAt(base + int32_t(*it));
                wedges.RemoveAt(*it);
            }
        }

        PackedObjDB first;
        PackedObjDB second;
        SliceByPlane(current, solid, cutPart, plane, first, second);
        if (first.VertexCount() > 0) {
            CloseCuts(first);
            // With 3 planes and no skips or offsets, the first cut gives the far half, 180 to 360,
            // number 3. The next two give 0 to 60 and 60 to 120, numbers 0 and 1, and the rest
            // becomes 120 to 180, number 2.
            if (j > 0)
                finish(first, j, previous, N, j - 1);
            else
                finish(first, j, previous, previous + 180.0, n);
        }
        if (last) {
            if (second.VertexCount() > 0) {
                CloseCuts(second);
                finish(second, j + 1, N, 2.0 * N - previous, j);
            }
        } else {
            current = std::move(second);
        }
        previous = N;
    }

    if (!radialMode || int32_t(wedges.Count()) != fragments.Count() - base) return;
    // Each wedge is cut across by the next pass; its pieces take its place, in wedge order.
    std::vector<PackedObjDB> made;
    // Copied out first because the nested calls append to the same array. The wedge number goes in
    // as parentSlice, where its parity selects the quarter turn and the brick shift.
    for (int32_t i = base; i < fragments.Count(); ++i) made.emplace_back(fragments[i]);
    while (fragments.Count() > base) fragments.RemoveLast();
    for (size_t w = 0; w < made.size(); ++w)
        SliceIntoFragments(made[w], fragments, centre, box, 1, int(wedges.number[w]), objectNumber, wedges.start[w],
                           wedges.end[w]);
}
