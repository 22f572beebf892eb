// A transition's rebuild: where every element starts and ends, the launch order, the time
// windows and easing, the prepared paths, the smoothing curves and the follow rotations.

#include "anim/AnimTransition.h"

#include "anim/internal/AnimReading.h"
#include "anim/internal/AnimWarpValues.h"

#include "scene/BoundingBox.h"
#include "scene/Camera.h"
#include "scene/DAGNode.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "objects/Object.h"

#include "foundation/Matrix4.h"
#include "foundation/RandomUnit.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace anim::detail;

// Rebuilds the cached data of a transition that sits between two pose segments. Evaluate is the
// entry point: it poses the scene at the end of the previous segment to read the starts, then at
// the start of the next one to read the ends. From those it derives a launch order, an evaluation
// order with launch ranks, a time window per moving element, and then paths and follow rotations.
// The steps hand results on through member arrays, mostly indexed by element, so their order
// matters. Several steps also read or change the live scene, which is why it is posed again
// between them.
static Object* ElementObject(const AnimElementCache& element) { return element.GetObject(); }

static bool IsFragment(const Object* object) {
    return object != nullptr && object->HasStateFlags(Object::kStateIsFragment);
}

static bool HasFragments(const Object* object) {
    return object != nullptr && object->HasStateFlags(Object::kStateHasFragments);
}

// A finite value, or the fallback for NaN and infinities read from a file.
static double Finite(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// A carried element moves with its ancestor, so it is given no time window and no prepared path of
// its own.
bool AnimTransition::IsCarried(AnimElementCache& element) const { return element.HasMovingAncestor(); }

// Launch order.

static bool IsSelectionType(int32_t type) {
    return type == AnimSequenceParams::kSelection || type == AnimSequenceParams::kRevSelection;
}

static bool IsCandidate(const AnimElementCache& element) {
    return element.GetObject() != nullptr && element.IsTopLevel(false);
}

// Keeps the entries that name an element, each once.
static void DropStaleEntries(std::vector<int32_t>& order, size_t count) {
    std::vector<uint8_t> seen(count, 0);
    // The range test comes before the lookup in seen, so a negative or too large entry never
    // indexes it. With a count of 4, the order 3, 3, -1, 1 becomes 3, 1.
    std::erase_if(order, [&](int32_t entry) {
        if (entry < 0 || size_t(entry) >= count || seen[size_t(entry)] != 0) return true;
        seen[size_t(entry)] = 1;
        return false;
    });
}

// The box of an element's object for the geometric orders: its world box, or the pivot
// when the object has no geometry.
static BoundingBox LaunchBox(Object& object) {
    BoundingBox box;
    object.BoundsAtQuality(box, DAGNode::kModeRender);
    if (!box.IsEmpty()) return box;
    Point3 p;
    TransformPoint3(p, object.GetWorldMatrix(), object.GetLocalTransform().GetOrigin());
    // A box of zero size at the pivot has equal minimum and maximum on each axis, so all the sort
    // keys still work for it.
    return BoundingBox{p.x, p.x, p.y, p.y, p.z, p.z};
}

// Measures each box once, then sorts with pairwise swaps. The boxes are world boxes, so the result
// depends on the pose the scene is in when this runs.
static void SortGeometrically(std::vector<int32_t>& order, AnimElementList& elements, int32_t type) {
    const size_t n = order.size();
    std::vector<BoundingBox> boxes;
    boxes.reserve(n);
    BoundingBox all;
    for (int32_t entry : order) {
        boxes.push_back(LaunchBox(*elements[size_t(entry)]->GetObject()));
        all.Union(boxes.back());
    }
    const Point3 centre = all.IsEmpty() ? Point3{} : all.Center();
    // The fixed number makes the tie values the same at every rebuild, so elements at equal
    // positions don't change order from one rebuild to the next.
    RandomUnit(1122455);
    std::vector<double> tie(n);
    for (double& value : tie) value = double(RandomUnit(0));
    auto key = [&](const BoundingBox& box) {
        switch (type) {
            case AnimSequenceParams::kTopBottom: return box.maxY;
            case AnimSequenceParams::kBottomTop: return box.minY;
            case AnimSequenceParams::kLeftRight: return box.minX;
            case AnimSequenceParams::kRightLeft: return box.maxX;
            case AnimSequenceParams::kFrontBack: return box.maxZ;
            case AnimSequenceParams::kBackFront: return box.minZ;
            default: return Point3::Distance(box.Center(), centre);
        }
    };
    // Top, right and front orders launch the greatest coordinate first; the others here launch the
    // smallest key first, apart from kOutIn, which has its own test below.
    const bool greatestFirst = type == AnimSequenceParams::kTopBottom || type == AnimSequenceParams::kRightLeft ||
                               type == AnimSequenceParams::kFrontBack;
    // The bound is written i + 1 < n because n is unsigned: n - 1 would wrap around for an empty
    // order.
    for (size_t i = 0; i + 1 < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            const double d = key(boxes[j]) - key(boxes[i]);
            // Keys closer than 0.01 count as equal and the random values decide. Keys of 2.000 and
            // 2.005 are tied, while 2.00 and 2.02 are not.
            const bool tied = std::fabs(d) < 0.01;
            bool swap;
            // The farthest from the common centre goes first: the pair stays only if the earlier
            // one is clearly farther, or is tied and holds the greater tie value.
            if (type == AnimSequenceParams::kOutIn)
                swap = !(d <= -0.01 || (tied && tie[i] > tie[j]));
            else if (greatestFirst)
                swap = d >= 0.01 || (tied && tie[i] > tie[j]);
            else
                swap = d <= -0.01 || (tied && tie[i] > tie[j]);
            if (!swap) continue;
            // Order and boxes are swapped together, so boxes[i] stays the box of the element named
            // by order[i].
            std::swap(order[i], order[j]);
            std::swap(boxes[i], boxes[j]);
        }
}

// Fills launchOrder with element indices. The geometric types measure the live scene and the
// selection types read the current selection, so the caller must have posed the scene first.
void AnimTransition::BuildLaunchOrder() {
    ReattachElementObjects();
    const int32_t type = sequence.launchType;
    const size_t n = elements.size();
    if (!launchOrder.empty() && IsSelectionType(type)) {
        // A selection order stays once made; entries that no longer name an element go.
        DropStaleEntries(launchOrder, n);
        if (!launchOrder.empty()) return;
    }
    // The replacement seed is stored in the sequence, so a random order made from it comes out the
    // same at later rebuilds instead of being shuffled anew.
    if (sequence.launchSeed <= 1) sequence.launchSeed = FreshSeed();
    launchOrder.clear();
    // The selection types start from an empty list and add their own entries in the switch, where
    // groups qualify as well.
    if (!IsSelectionType(type))
        for (size_t i = 0; i < n; ++i)
            if (IsCandidate(*elements[i])) launchOrder.push_back(int32_t(i));

    switch (type) {
        case AnimSequenceParams::kBirth: break;
        case AnimSequenceParams::kRevBirth: std::reverse(launchOrder.begin(), launchOrder.end()); break;
        case AnimSequenceParams::kRandom: {
            RandomUnit(SeedPlus(sequence.launchSeed, 1));
            for (size_t l = 1; l < launchOrder.size(); ++l) {
                const float r = RandomUnit(0);
                // The product picks how many places to step back, from 0 to l, and the minimum
                // guards against rounding up to l + 1. With l = 3 and r = 0.6, 2.4 is cut to 2 and
                // slots 3 and 1 change places.
                const auto k = std::min(size_t(float(r * float(l + 1))), l);
                if (k != 0) std::swap(launchOrder[l], launchOrder[l - k]);
            }
            break;
        }
        case AnimSequenceParams::kSelection:
        case AnimSequenceParams::kRevSelection: {
            const bool reversed = type == AnimSequenceParams::kRevSelection;
            auto qualifies = [&](size_t i) { return IsCandidate(*elements[i]) || elements[i]->GetGroupMember() != nullptr; };
            std::vector<uint8_t> taken(n, 0);
            const int32_t count = scene->SelectionCount();
            for (int32_t s = 0; s < count; ++s) {
                SceneMember* member = scene->GetSelected(reversed ? count - 1 - s : s);
                if (member == nullptr) continue;
                int32_t index = -1;
                if (member->GetKind() == kKindGroup)
                    FindElementByGroupNode(elements, member, &index);
                else
                    FindElementCache(elements, member, &index);
                // One element can be reached through more than one selected member, so taken keeps
                // its first place and ignores later hits.
                if (index < 0 || taken[size_t(index)] != 0 || !qualifies(size_t(index))) continue;
                taken[size_t(index)] = 1;
                launchOrder.push_back(index);
            }
            // Unselected elements follow the selected ones. With five qualifying elements and 3
            // then 1 selected, the order is 3, 1, 0, 2, 4; reversed it is 1, 3, 4, 2, 0.
            for (size_t step = 0; step < n; ++step) {
                const size_t i = reversed ? n - 1 - step : step;
                if (taken[i] == 0 && qualifies(i)) launchOrder.push_back(int32_t(i));
            }
            break;
        }
        default: SortGeometrically(launchOrder, elements, type); break;
    }
}

// Evaluation order and launch ranks.

void AnimTransition::BuildEvaluationOrder() {
    const size_t n = elements.size();
    std::vector<int32_t> valid = launchOrder;
    DropStaleEntries(valid, n);
    evalOrder.assign(n, 0);
    size_t used = 0;
    for (size_t i = 0; i < n; ++i) {
        // Top-level positions take the launch entries in turn and the other positions keep their
        // own element. If element 1 of three is not top-level and the launch order is 2, 0, the
        // result is 2, 1, 0.
        if (!valid.empty() && elements[i]->IsTopLevel(false) && used < valid.size())
            evalOrder[i] = valid[used++];
        else
            evalOrder[i] = int32_t(i);
    }
    // Pairing the order with the top-level positions can name an element twice and leave
    // another out (group entries of a selection order): every element gets one position.
    std::vector<uint8_t> seen(n, 0);
    std::vector<size_t> repeated;
    for (size_t i = 0; i < n; ++i) {
        const auto k = size_t(evalOrder[i]);
        if (seen[k] != 0) repeated.push_back(i);
        seen[k] = 1;
    }
    size_t missing = 0;
    // There are as many unused elements as repeated positions, so the search for the next one
    // stays within range. An order of 1, 1, 2 becomes 1, 0, 2.
    for (size_t position : repeated) {
        while (seen[missing] != 0) ++missing;
        seen[missing] = 1;
        evalOrder[position] = int32_t(missing);
    }

    const bool fragmentTiming = sequence.fragOverlapCheck && fragmentation.enabled;
    if (fragmentTiming) {
        // Each broken object is moved to just before the first of its pieces in the order.
        for (size_t e = 0; e < n; ++e) {
            Object* whole = ElementObject(*elements[e]);
            if (!HasFragments(whole)) continue;
            auto self = std::find(evalOrder.begin(), evalOrder.end(), int32_t(e));
            auto first = std::find_if(evalOrder.begin(), evalOrder.end(), [&](int32_t k) {
                Object* object = ElementObject(*elements[size_t(k)]);
                return object != nullptr && object != whole && object->GetParent() == whole;
            });
            if (first == evalOrder.end() || self == evalOrder.end()) continue;
            // Positions are taken as numbers before the erase, which invalidates the iterators.
            // Erasing an earlier entry shifts the target down by one: with whole 0 and first piece
            // 2, the order 0, 1, 2, 3 becomes 1, 0, 2, 3.
            const auto target = first - evalOrder.begin();
            const auto from = self - evalOrder.begin();
            evalOrder.erase(self);
            evalOrder.insert(evalOrder.begin() + (from < target ? target - 1 : target), int32_t(e));
        }
    }

    // Ranks count only animated elements that move, in evaluation order; the rest keep -1. The
    // moves array must be filled before this runs.
    launchRank.assign(n, -1);
    launchedCount = 0;
    for (int32_t k : evalOrder)
        if (elements[size_t(k)]->IsAnimated() && moves[size_t(k)] != 0) launchRank[size_t(k)] = launchedCount++;

    // The list stays empty unless fragment timing is on, and an empty list is what switches the
    // fragment windows off in BuildElementWindows.
    fragmentUnits.clear();
    if (fragmentTiming)
        for (int32_t k : evalOrder)
            if (elements[size_t(k)]->IsTopLevel(true)) fragmentUnits.push_back(elements[size_t(k)]->GetObjectMember());
}

// An element without a rank borrows that of the nearest lower index that has one. With ranks 0,
// -1, -1, 1, element 2 gets 0. If there is none down to index 0, the result is -1.
int32_t AnimTransition::WindowRank(int32_t i) const {
    if (i < 0 || size_t(i) >= launchRank.size()) return -1;
    for (int32_t j = i; j >= 0; --j)
        if (launchRank[size_t(j)] >= 0) return launchRank[size_t(j)];
    return launchRank.empty() ? -1 : launchRank[0];
}

// Element windows.

void AnimTransition::BuildElementWindows() {
    const double N = double(length) + 1.0;
    // Overlap outside 0 .. 100 % would let the duration's denominator reach 0.
    const double overlap = std::clamp(Finite(sequence.overlap, 0.0), 0.0, 100.0);
    // K is the share of a window that the next rank's window also covers: a setting of 0 gives K =
    // 1 and all windows coincide, while 100 gives K = 0 and they run one after another.
    const double K = (100.0 - overlap) * 0.01;
    int32_t movingCount = 0;
    for (uint8_t m : moves) movingCount += m != 0 ? 1 : 0;
    // The duration d is chosen so that the last window ends at 1. With length 99, four movers and
    // an overlap setting of 50, K is 0.5 and d is 100 / 2.5 = 40; the windows are 0 to 0.4, 0.2 to
    // 0.6, 0.4 to 0.8 and 0.6 to 1.
    const double d = N / ((1.0 - K) * double(std::max(movingCount, 1)) + K);
    const double b = std::min(Finite(sequence.blendingRange, 0.25), 0.49);
    // The cap keeps the later conversion of the clump size to a 32-bit integer in range.
    const double clumps = std::min(Finite(sequence.clumps, 0.0), 1e6);
    const double startGaps = Finite(sequence.startGaps, 0.0);
    const double endGaps = Finite(sequence.endGaps, 0.0);
    const int32_t unitCount = int32_t(fragmentUnits.size());

    int32_t clumpCounter = -1;
    double anchor = 0.0;
    for (size_t j = 0; j < evalOrder.size(); ++j) {
        const auto k = size_t(evalOrder[j]);
        AnimElementCache& element = *elements[k];
        if (!element.IsAnimated() || IsCarried(element)) continue;
        // Without a rank the window is the whole transition.
        double start = 0.0, end = 1.0;
        const int32_t L = WindowRank(int32_t(k));
        if (L >= 0) {
            start = (d - d * K) * L / N;
            end = ((L + 1) * d - L * d * K) / N;
            Object* object = ElementObject(element);
            // Pieces are timed in two levels: the broken object gets a window among the units, and
            // its pieces share that window in evaluation order.
            if (unitCount > 0 && IsFragment(object)) {
                DAGNode* whole = object->GetParent();
                const auto unit = std::find(fragmentUnits.begin(), fragmentUnits.end(), whole);
                const double f = unit == fragmentUnits.end() ? 0.0 : double(unit - fragmentUnits.begin());
                int32_t before = 0;
                for (size_t e = 0; e < j; ++e) {
                    Object* other = ElementObject(*elements[size_t(evalOrder[e])]);
                    if (other != nullptr && other->GetParent() == whole) ++before;
                }
                int32_t pieces = 1;
                if (whole != nullptr && whole->GetKind() == kKindObject)
                    pieces = std::max(static_cast<Object*>(whole)->NumFragments(), 1);
                const double s = overlap * 0.01;
                // With two units and four pieces and both settings at 100, du is 0.5 and df is
                // 0.25. The third piece of the second unit then runs from 0.5 + 0.5 * 0.5 = 0.75
                // to 0.875.
                const double du = 1.0 / (s * unitCount + 1.0 - s);
                const double unitStart = s * du * f;
                const double sF = std::clamp(Finite(sequence.fragOverlap, 0.0), 0.0, 100.0) * 0.01;
                const double df = 1.0 / (sF * pieces + 1.0 - sF);
                start = unitStart + sF * df * before * du;
                end = unitStart + (sF * df * before + df) * du;
            }
        }
        // The shift is a part of the shared stretch d * K / N, so windows that don't overlap
        // aren't moved. Seeding by position keeps it repeatable, and the clamp keeps it inside the
        // transition. With a shared stretch of 0.2, a setting of 100 and r = 0.25, the start moves
        // by 0.05.
        if (startGaps > 0.0) {
            RandomUnit(int32_t(j) + 1000);
            const double r = RandomUnit(0);
            start = std::clamp(start + (0.5 - r * startGaps * 0.01) * d * K / N, 0.0, 1.0);
        }
        if (endGaps > 0.0) {
            RandomUnit(int32_t(j) + 2000);
            const double r = RandomUnit(0);
            end = std::clamp(end + (0.5 - r * endGaps * 0.01) * d * K / N, 0.0, 1.0);
        }
        // A clump opens with an anchor element that keeps its start, and the next elements have
        // their starts pulled toward it. With b = 0.25, a start 0.2 after the anchor ends up 0.05
        // after it; the ends are left as they are.
        if (clumps > 1.0) {
            if (clumpCounter > 0) {
                start = anchor + (start - anchor) * b;
            } else {
                RandomUnit(int32_t(j) + 100000);
                const double r = RandomUnit(0);
                // The size varies between about 0.75 and 1.25 times the setting and includes the
                // anchor. A setting of 4 with r = 0.5 gives 4: the anchor and three followers.
                clumpCounter = int32_t((r * 0.5 + 0.75) * clumps);
                anchor = start;
            }
            --clumpCounter;
        }
        // Windows are stored by element, not by position in the evaluation order.
        startFraction[k] = start;
        endFraction[k] = end;
    }
}

// Easing.

void AnimTransition::BuildEaseCurve() {
    easeCurve.ClearPoints();
    easeCurve.type = Curve2::Bezier;
    // The factor turns percentages into fractions and keeps 100 at 0.99, so one ease at full
    // strength still leaves a short stretch beside it.
    const double S = Finite(sequence.startEase, 0.0) * 0.0099;
    const double E = Finite(sequence.endEase, 0.0) * 0.0099;
    const double A = Finite(sequence.easeAmount, 0.0) * 0.0099;
    if (!(S > 0.0) && !(E > 0.0)) return;
    const double absA = std::fabs(A);
    const double f = absA * S;
    const double Dn = 1.0 - absA * E;
    const double l = 1.0 - E;
    // 1 - |A|(S + E) reaches 0 for strong eases over the whole way: no easing then.
    if (std::fabs(Dn - f) < 1e-6) return;
    const double k = absA <= 0.5 ? 0.33333 : (absA >= 0.66666 ? 0.25 : 0.33333 - (absA - 0.5) * 0.5);
    double h, mv;
    // h and mv are the heights at which the straight middle part begins and ends, at times S and
    // l. With S = 0.4, E = 0.2 and A = 0.5, f is 0.2 and Dn is 0.9, so h is about 0.286, mv about
    // 0.857 and the slope r about 1.43.
    if (A >= 0.0) {
        h = (S - f) / (Dn - f);
        mv = (l - f) / (Dn - f);
    } else {
        h = f + S * (Dn - f);
        mv = f + l * (Dn - f);
    }
    // When the eases meet, the middle has no width, and a slope of 1 avoids dividing by zero.
    const double r = std::fabs(l - S) < 0.00001 ? 1.0 : (mv - h) / (l - S);
    const double t = h - r * S;
    if (S > 0.0) {
        easeCurve.AppendPoint(0.0, 0.0);
        if (A >= 0.0) easeCurve.AppendPoint(f, 0.0);
        else easeCurve.AppendPoint(0.0, f);
        easeCurve.AppendPoint(S - (S - f) * k, r * f + t);
        easeCurve.AppendPoint(S, h);
    }
    // Neighbouring Bezier pieces share their end point, so it is added only once: (S, h) comes
    // from the ease in, or here if there is none, and (l, mv) from the ease out, or here. With
    // both eases and a middle, the curve has 10 points for three pieces.
    if (l - S > 0.0) {
        if (S == 0.0) easeCurve.AppendPoint(0.0, h);
        const double o = (l - S) * 0.33333333;
        easeCurve.AppendPoint(S + o, (S + o) * r + t);
        easeCurve.AppendPoint(l - o, (l - o) * r + t);
        if (E == 0.0) easeCurve.AppendPoint(l, mv);
    }
    if (E > 0.0) {
        easeCurve.AppendPoint(l, mv);
        const double x = l + (Dn - l) * k;
        easeCurve.AppendPoint(x, x * r + t);
        if (A >= 0.0) easeCurve.AppendPoint(Dn, 1.0);
        else easeCurve.AppendPoint(1.0, Dn);
        easeCurve.AppendPoint(1.0, 1.0);
    }
}

// Smoothing.

static Point3 Unit(const Point3& v) {
    Point3 out;
    NormalizePoint3(out, v);
    return out;
}

// v turned by -theta about unit(d2 x d1), theta the angle between d1 and d2.
static Point3 TurnBetween(const Point3& v, const Point3& d1, const Point3& d2) {
    // Rounding can push the dot product of unit vectors just past 1, where acos would return NaN;
    // the clamp prevents that.
    const double theta = std::acos(std::clamp(Dot(d1, d2), -1.0, 1.0));
    Matrix4 turn;
    turn.SetRotationVector(Unit(Cross(d2, d1)) * -theta);
    // Clearing the translation row leaves a pure rotation, so the handle is turned and not moved.
    turn.m[3][0] = turn.m[3][1] = turn.m[3][2] = 0.0;
    Point3 out;
    TransformPoint3(out, turn, v);
    return out;
}

// Builds one cubic per packed value of each element, or per warp value in warp mode, from the
// poses around the transition. It applies those poses to the scene and doesn't restore it, so the
// caller has to pose the scene again.
void AnimTransition::BuildSmoothCurves(std::vector<AnimTrackSegment*>& segments, int32_t index) {
    BuildEaseCurve();
    smoothCurves.clear();
    const auto count = int32_t(segments.size());
    auto poseAt = [&](int32_t i) -> AnimTrackSegment* {
        return i >= 0 && i < count && !segments[size_t(i)]->IsTransition() ? segments[size_t(i)] : nullptr;
    };
    AnimTrackSegment* prev = poseAt(index - 1);
    AnimTrackSegment* next = poseAt(index + 1);
    if (prev == nullptr || next == nullptr) return;
    // The neighbouring place is often a transition, for which poseAt gives null, so the one beyond
    // it is tried. For index 5 that means segment 3, then segment 2.
    AnimTrackSegment* before = poseAt(index - 2);
    if (before == nullptr) before = poseAt(index - 3);
    // The pose after next is looked for only short of the track's last segment.
    AnimTrackSegment* after = index + 2 < count - 1 ? poseAt(index + 2) : nullptr;
    if (after == nullptr) after = poseAt(index + 3);

    const bool warpMode = warpCurrent != nullptr;
    const size_t lists = warpMode ? 1 : elements.size();
    // Captures by pose (before, prev, next, after), then by list.
    std::vector<std::vector<Point3>> captured[4];
    AnimTrackSegment* poses[4] = {before, prev, next, after};
    for (int c = 0; c < 4; ++c) {
        AnimTrackSegment* pose = poses[c];
        if (pose == nullptr) continue;
        // Earlier poses are read at their last frame and later ones at their first, the moments
        // nearest to the transition.
        const double frame = c < 2 ? pose->GetFrameEnd() : pose->GetFrameStart();
        pose->ApplyAtFrame(frame, false, false);
        ReattachElementObjects();
        captured[c].assign(lists, {});
        if (warpMode) {
            if (WarpInstance* warp = pose->GetWarpInstance(); warp != nullptr)
                PackWarpValues(*warp, frame, captured[c][0]);
            continue;
        }
        for (size_t e = 0; e < lists; ++e) elements[e]->PackValues(captured[c][e]);
    }

    // A smoothing setting of 100 gives a handle of 0.3875 times the chord: 3.875 for a chord of
    // 10.
    constexpr double kHandle = 0.01 * 0.3875;
    smoothCurves.assign(lists, {});
    for (size_t e = 0; e < lists; ++e) {
        const std::vector<Point3>& p0s = captured[1][e];
        for (size_t j = 0; j < p0s.size(); ++j) {
            // Poses can hold lists of different lengths, so each value is checked for existence
            // before it is read.
            auto valueAt = [&](int c, bool& has) {
                has = poses[c] != nullptr && e < captured[c].size() && j < captured[c][e].size();
                return has ? captured[c][e][j] : Point3{};
            };
            bool hasNext, hasB, hasA;
            const Point3 P0 = p0s[j];
            Point3 P3 = valueAt(2, hasNext);
            // Without a matching end value the curve stays at its start point, and the zero chord
            // makes both handles zero.
            if (!hasNext) P3 = P0;
            const Point3 B = valueAt(0, hasB);
            const Point3 A = valueAt(3, hasA);
            const double chord = Point3::Distance(P0, P3);
            const double hs = smoothing.startSmooth * kHandle * chord;
            const double he = smoothing.endSmooth * kHandle * chord;
            SmoothCurve curve;
            curve.SetControlPoint(0, P0);
            curve.SetControlPoint(3, P3);
            // With an earlier pose, the handle leaves parallel to the line from that pose to the
            // end, so the motion passes through P0 without a corner. With only a later pose, the
            // straight handle is turned by the bend found at the other end; with neither it points
            // straight at the end.
            if (hasB)
                curve.SetControlPoint(1, P0 + Unit(P3 - B) * hs);
            else if (hasA)
                curve.SetControlPoint(1, P0 + TurnBetween(Unit(P3 - P0) * hs, Unit(P0 - A), Unit(P0 - P3)));
            else
                curve.SetControlPoint(1, P0 + Unit(P3 - P0) * hs);
            // The same choice mirrored for the arrival, with the later pose preferred over the
            // earlier one.
            if (hasA)
                curve.SetControlPoint(2, P3 + Unit(P0 - A) * he);
            else if (hasB)
                curve.SetControlPoint(2, P3 + TurnBetween(Unit(P0 - P3) * he, Unit(P3 - B), Unit(P3 - P0)));
            else
                curve.SetControlPoint(2, P3 + Unit(P0 - P3) * he);
            curve.BuildTable(length);
            smoothCurves[e].push_back(std::move(curve));
        }
    }
}

// The rebuild.

// The transform an element starts or ends with, by the fragment rules.
static NodeTransform FragmentAwareTransform(Object& object, const NodeTransform& live) {
    NodeTransform out = live;
    if (IsFragment(&object)) {
        if (!object.IsActivePiece()) return out;
        DAGNode* whole = object.GetParent();
        if (whole == nullptr) return out;
        // An active piece also takes in the whole's local transform, so its result includes where
        // the whole stands.
        Matrix4 product;
        MultiplyMatrix4(product, out.GetMatrix(), whole->GetLocalTransform().GetMatrix());
        out.SetMatrix(product);
        return out;
    }
    if (HasFragments(&object) && !object.IsActivePiece()) return NodeTransform("trs", "xyz");
    return out;
}

// Half turns about both x and z equal a single turn about y. Rewriting them stops the blend from
// sweeping through the half turns: (-180, -170, -180) becomes (0, -10, 0).
static void RewriteFlippedRotation(NodeTransform& t) {
    const Point3 r = t.GetRotate();
    if (std::fabs(r.x + 180.0) <= 0.001 && std::fabs(r.z + 180.0) <= 0.001)
        t.SetRotate(Point3{0.0, -AnimPathAction::WrapAngle(r.y + 180.0), 0.0});
}

static void MinimizeRotations(NodeTransform& from, NodeTransform& to) {
    Point3 a = from.GetRotate(), b = to.GetRotate();
    for (int axis = 0; axis < 3; ++axis) {
        double& s = a.Component(axis);
        double& e = b.Component(axis);
        s = AnimPathAction::WrapAngle(s);
        e = AnimPathAction::WrapAngle(e);
        // Only the end angle is shifted, by a full turn, so the axis goes the short way. From 170
        // to -170 the end becomes 190, a turn of 20 degrees instead of 340.
        if (std::fabs(e - s) >= 180.0) e += e > s ? -360.0 : 360.0;
    }
    from.SetRotate(a);
    to.SetRotate(b);
}

static bool IsFollowType(int32_t type) {
    return type == AnimPathAction::kFollow2D || type == AnimPathAction::kFollow3D ||
           type == AnimPathAction::kFollow3DTwirl || type == AnimPathAction::kFaceCamera;
}

static Camera* FirstCamera(SceneX& scene) {
    return scene.CameraCount() > 0 ? scene.GetCamera<Camera>(0) : nullptr;
}

// Finds the rotations a follow action should have where its blend in ends and its blend out
// begins. The element's from and to transforms, both aim transforms and the launch ranks must be
// set already. Besides storing the two rotations, it may shift the end rotation in toTransforms.
void AnimTransition::BuildBlendRotations(int32_t i, int32_t rank) {
    const auto k = size_t(i);
    const int32_t type = pathAction.actionType;
    Camera* camera = FirstCamera(*scene);
    // Facing a camera the scene does not have leaves the rotation alone.
    if (type == AnimPathAction::kFaceCamera && camera == nullptr) return;
    const double a = pathAction.startTime / 100.0;
    const double e = pathAction.endTime / 100.0;
    const double b = std::min(Finite(sequence.blendingRange, 0.25), 0.49);
    const bool reverse = elements[k]->reverseArch;
    // Because b stays below one half, the first point comes before the second when the action ends
    // after it starts. With action times of 20 and 80 and b = 0.25, the points are 0.35 and 0.65.
    const double points[2] = {a + (e - a) * b, a + (e - a) * (1.0 - b)};
    for (int which = 0; which < 2; ++which) {
        const double c = points[which];
        NodeTransform w("trs", "xyz");
        fromTransforms[k].Interpolate(w, toTransforms[k], c, false);
        w.SetRotate(Point3{});
        pathActionScale = pathAction.amount[1] / 100.0;
        NodeTransform D("trs", "xyz");
        Point3 up, forward;
        PathPosition(D, i, c, up, forward, type == AnimPathAction::kFollow2D, pathActionScale, moves[k] != 0, rank,
                     launchedCount, reverse);
        NodeTransform v = w;
        // With smoothing, the path's translation is used as the position directly. Otherwise the
        // path's point is carried through aimScaled and added to the element's start.
        if (doAutoSmooth && k < smoothCurves.size()) {
            NodeTransform s = CurveSetTransform(smoothCurves[k], true);
            NodeTransform t = CurveSetTransform(smoothCurves[k], false);
            s.Interpolate(v, t, c, false);
            v.SetTranslate(D.GetTranslate());
        } else {
            Point3 local, moved;
            TransformPoint3(local, D.GetMatrix(), Point3{});
            TransformPoint3(moved, aimScaled[k].GetMatrix(), local);
            v.SetTranslate(fromTransforms[k].GetTranslate() + moved);
        }
        Point3 R;
        if (type == AnimPathAction::kFaceCamera) {
            NodeTransform eye = camera->GetLocalTransform();
            NodeTransform aimed("trs", "xyz");
            eye.AimAt(aimed, v, true, true);
            R = aimed.GetRotate();
        } else {
            R = pathAction.FaceAngles(v, aim[k], up, forward, which == 0 ? b : 1.0 - b,
                                      type == AnimPathAction::kFollow3DTwirl ? pathAction.amount[0] : 0.0);
        }
        if (which == 0) {
            actionStartRotate[k] = AnimPathAction::AnglesToward(AnimPathAction::WrapAngles(R), AnimPathAction::WrapAngles(fromTransforms[k].GetRotate()));
        } else {
            const Point3 T = AnimPathAction::WrapAngles(toTransforms[k].GetRotate());
            const Point3 W = AnimPathAction::AnglesToward(AnimPathAction::WrapAngles(R), T);
            // The end rotation moves by the same amount as R differs from W, so the turn from R to
            // the end equals the turn from W to T. If W is R plus 360, the end drops by 360 and no
            // extra full turn appears.
            toTransforms[k].SetRotate(T + (R - W));
            actionEndRotate[k] = R;
        }
    }
}

// Returns 0 when there is nothing to do or the rebuild is done, and -1 when the transition lacks a
// pose segment on either side. In the second case the changed flag stays set, so a later call
// tries again.
int AnimTransition::Evaluate(std::vector<AnimTrackSegment*>& segments, int32_t index, bool) {
    if (!changed || length < 1) return 0;
    ClearTraces();
    ClearElementWarps();
    const auto count = int32_t(segments.size());
    if (index <= 0 || index >= count - 1) return -1;
    AnimTrackSegment* prev = segments[size_t(index - 1)];
    AnimTrackSegment* next = segments[size_t(index + 1)];
    if (prev->IsTransition() || next->IsTransition()) return -1;
    const size_t n = elements.size();

    if (doAutoSmooth && prev->GetWarpInstance() != nullptr) {
        if (warpFrom == nullptr) {
            // A non-null warpCurrent is what puts BuildSmoothCurves into warp mode, so it must
            // exist before that call. The single window spans the whole transition.
            warpCurrent = std::make_unique<WarpInstance>();
            warpFrom = std::make_unique<WarpInstance>();
            warpTo = std::make_unique<WarpInstance>();
            startFraction.assign(1, 0.0);
            endFraction.assign(1, 1.0);
        }
        *warpCurrent = *prev->GetWarpInstance();
        *warpFrom = *prev->GetWarpInstance();
        if (WarpInstance* nextWarp = next->GetWarpInstance(); nextWarp != nullptr) *warpTo = *nextWarp;
        BuildSmoothCurves(segments, index);
        // A warp transition is built again at every call: the changed flag stays set.
        return 0;
    }
    if (doAutoSmooth)
        BuildSmoothCurves(segments, index);
    else
        smoothCurves.assign(n, {});

    // The per-element arrays are sized here for the current elements, because the later steps
    // index them without checking. Carried and unanimated elements keep these defaults for their
    // windows.
    elementPaths.assign(n, AnimPath());
    evalOrder.clear();
    startFraction.assign(n, 0.0);
    endFraction.assign(n, 0.0);
    fromTransforms.assign(n, NodeTransform("trs", "xyz"));
    toTransforms.assign(n, NodeTransform("trs", "xyz"));
    moves.clear();
    launchRank.assign(n, -1);
    aimScaled.assign(n, NodeTransform("trs", "xyz"));
    aim.assign(n, NodeTransform("trs", "xyz"));
    actionCapture.assign(n, Point3{});
    actionStartRotate.assign(n, Point3{});
    actionEndRotate.assign(n, Point3{});
    actionCaptured.assign(n, 0);

    BuildEaseCurve();
    // Smoothing may have left the scene in another pose, and the geometric launch orders measure
    // world boxes, so the previous segment's last frame is applied first.
    prev->ApplyAtFrame(prev->GetFrameEnd(), false, false);
    BuildLaunchOrder();
    prev->ApplyAtFrame(prev->GetFrameEnd(), false, false);

    // An element without an object member doesn't count as missing.
    auto missingIn = [](AnimTrackSegment* segment, AnimElementCache& element) {
        SceneMember* member = element.GetObjectMember();
        return member != nullptr && FindElementCache(segment->GetElementCaches(), member, nullptr) == nullptr;
    };
    for (auto& element : elements)
        if (Object* object = ElementObject(*element); object != nullptr && missingIn(prev, *element))
            object->GetLocalTransform() = NodeTransform("trs", "xyz");
    ReattachElementObjects();
    // The resets above are finished for all elements before any bounds are measured, so no box is
    // taken while another object still has its old transform. An object that enters here gets its
    // pivot at the centre of its bounds.
    for (auto& element : elements)
        if (Object* object = ElementObject(*element); object != nullptr && missingIn(prev, *element)) {
            const BoundingBox box = object->LocalTreeBounds(DAGNode::kModePreview, false);
            object->GetLocalTransform().SetOrigin(box.IsEmpty() ? Point3{} : box.Center());
        }
    for (auto& element : elements) {
        Object* object = ElementObject(*element);
        if (object == nullptr) continue;
        NodeTransform start = FragmentAwareTransform(*object, object->GetLocalTransform());
        // The start is stored now because the scene is about to be moved to the next segment; the
        // ends and the final loop below read it back.
        element->SetStartTransform(start);
    }

    std::vector<NodeTransform> ends(n, NodeTransform("trs", "xyz"));
    next->ApplyAtFrame(next->GetFrameStart(), false, false);
    for (auto& element : elements)
        if (Object* object = ElementObject(*element); object != nullptr && missingIn(next, *element))
            object->GetLocalTransform() = NodeTransform("trs", "xyz");
    ReattachElementObjects();
    Root* root = scene->GetRoot();
    for (size_t i = 0; i < n; ++i) {
        AnimElementCache& element = *elements[i];
        Object* object = ElementObject(element);
        if (object == nullptr) continue;
        if (!missingIn(next, element)) {
            // An element with a moving ancestor ends with its own start transform, as the ancestor
            // supplies the motion.
            const NodeTransform& taken = element.HasMovingAncestor() ? element.StartTransform() : object->GetLocalTransform();
            ends[i] = FragmentAwareTransform(*object, taken);
            continue;
        }
        // The object leaves the animation: its pivot stays where it started and it stands
        // at the centre of its bounds, while its children keep their world placement.
        std::vector<std::pair<DAGNode*, NodeTransform>> children;
        // The children are listed up front with their transforms, because changing parents below
        // alters the child list.
        for (int32_t c = 0; c < object->CountChildren(false); ++c)
            if (DAGNode* child = object->GetChild(c); child != nullptr)
                children.emplace_back(child, child->GetLocalTransform());
        const Point3 origin = element.StartTransform().GetOrigin();
        const BoundingBox box = object->LocalTreeBounds(DAGNode::kModePreview, false);
        object->GetLocalTransform().SetOrigin(origin);
        // The pivot ends up on the centre: with a centre at x = 4 and an origin at x = 1, the
        // translation is 3. An empty box counts as centred at zero.
        object->GetLocalTransform().SetTranslate((box.IsEmpty() ? Point3{} : box.Center()) - origin);
        ends[i] = object->GetLocalTransform();
        if (root == nullptr) continue;
        // Each child gets its saved transform back while under the root, and only then returns to
        // the object, which already stands at its new place.
        for (auto& [child, transform] : children) {
            child->SetParentByName(root->GetName());
            child->GetLocalTransform() = transform;
            child->SetParentByName(object->GetName());
        }
    }
    ReattachElementObjects();

    // Elements below a top-level one are not counted as movers. This has to come before the
    // evaluation order, which ranks by it, and the windows, which count it.
    moves.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        AnimElementCache& element = *elements[i];
        moves[i] = element.IsAnimated() && (element.GetObjectMember() == nullptr || element.IsTopLevel(false)) ? 1 : 0;
    }
    // These three calls depend on each other: the evaluation order sets the ranks and the launched
    // count, the path is prepared with that count, and the windows need the ranks and the fragment
    // units.
    BuildEvaluationOrder();
    path.Prepare(0, launchedCount, false);
    BuildElementWindows();

    const int32_t type = pathAction.actionType;
    for (size_t j = 0; j < n; ++j) {
        const int32_t i = evalOrder[j];
        const auto k = size_t(i);
        AnimElementCache& element = *elements[k];
        fromTransforms[k] = element.StartTransform();
        toTransforms[k] = ends[k];
        // With smoothing, both ends come from the curves and replace the transforms read from the
        // scene.
        if (doAutoSmooth && k < smoothCurves.size()) {
            fromTransforms[k] = CurveSetTransform(smoothCurves[k], true);
            toTransforms[k] = CurveSetTransform(smoothCurves[k], false);
        }
        RewriteFlippedRotation(fromTransforms[k]);
        RewriteFlippedRotation(toTransforms[k]);
        const bool carried = element.HasMovingAncestor();
        // A carried element keeps one pivot throughout, so its pivot doesn't drift during the
        // blend.
        if (carried) toTransforms[k].SetOrigin(fromTransforms[k].GetOrigin());
        if (sequence.minimizeRotations) MinimizeRotations(fromTransforms[k], toTransforms[k]);
        // The aims are taken after the rotations are settled, and BuildBlendRotations reads both
        // of them.
        fromTransforms[k].AimAt(aimScaled[k], toTransforms[k], false, true);
        fromTransforms[k].AimAt(aim[k], toTransforms[k], false, false);
        element.ClearPoseTransforms();
        if (!element.IsAnimated() || carried) continue;
        const int32_t rank = WindowRank(i);
        // Each element prepares its own path from the shared one, using its rank among the
        // launched elements.
        elementPaths[k].Assign(path);
        elementPaths[k].Prepare(rank, launchedCount, false);
        // BuildBlendRotations changes this member, so it is set back to 1 for each element.
        pathActionScale = 1.0;
        if (IsFollowType(type)) BuildBlendRotations(i, rank);
    }
    // The flag is cleared only after a complete rebuild; until something sets it again, Evaluate
    // returns at once.
    changed = false;
    return 0;
}
