/*
 * Cuts the plane recursively by the lines of stored segments and finds the nearest segment by
 * branch and bound. Insert carries a segment down from node 0 and cuts it where it crosses a
 * node's line, so one id can own several nodes. Nearest walks the same tree, near side first, and
 * relies on Evaluate giving a signed distance in the same unit as the radius.
 */
#include "geometry2d/SegmentTree2.h"

#include <cmath>
#include <vector>

// Segments shorter than this (squared) do not split the plane for their subtree.
static constexpr double kShortSegment = 0.001;

// Clamps the parameter to the segment, so beyond an end the distance is to that end: for (0,0) to
// (4,0) and the point (6,0), t is 1.5 and the result 2.
static double DistanceToNodeSegment(const Line2& line, const Point2& point)
{
    const double t = line.ParameterOf(point);
    Point2 nearest;
    if (t <= 0.0)
        nearest = Point2{line.originX, line.originY};
    else if (t >= 1.0)
        nearest = Point2{line.originX + line.dirX, line.originY + line.dirY};
    else
        nearest = line.PointAt(t);
    const double dx = point.x - nearest.x;
    const double dy = point.y - nearest.y;
    return std::sqrt(dx * dx + dy * dy);
}

void SegmentTree2::Insert(int32_t id, const Point2& p, const Point2& q)
{
    if (nodes.Count() == 0) {
        nodes.Append(Node{Line2(p, q), id, -1, -1});
        return;
    }
    enum class Side { Unknown, Front, Back };
    struct Pending {
        int32_t node;
        Point2 p;
        Point2 q;
        Side side;  // known for the halves of a split, whose split end lies on the line
    };
    // Pieces waiting to be placed; the half at p's side of a split goes first.
    std::vector<Pending> pending{{0, p, q, Side::Unknown}};
    while (!pending.empty()) {
        Pending piece = pending.back();
        pending.pop_back();
        int32_t at = piece.node;
        for (;;) {
            const Line2& line = nodes[at].line;
            bool toFront;
            if (line.LengthSquared() < kShortSegment) {
                // Too short to partition reliably: keep the segment (under the front
                // child, unsplit); the search looks on both sides of such a node.
                toFront = true;
                piece.side = Side::Unknown;
            } else if (piece.side != Side::Unknown) {
                toFront = piece.side == Side::Front;
                // The preset side holds only for the node that made the cut; deeper nodes must
                // test the ends afresh.
                piece.side = Side::Unknown;
            } else {
                const double c = line.Evaluate(piece.p);
                const double d = line.Evaluate(piece.q);
                if (c == d) {
                    toFront = c > 0.0;
                } else if (c > 0.0 && d > 0.0) {
                    toFront = true;
                } else if (!(c > 0.0) && !(d > 0.0)) {
                    toFront = false;
                } else {
                    // With c = 3 and d = -1, t is 0.75, three quarters of the way from p to q.
                    const double t = c / (c - d);
                    const Point2 split{piece.p.x + (piece.q.x - piece.p.x) * t,
                                       piece.p.y + (piece.q.y - piece.p.y) * t};
                    const Side pSide = c > 0.0 ? Side::Front : Side::Back;
                    const Side qSide = c > 0.0 ? Side::Back : Side::Front;
                    // Both halves return to this node with their side preset, because testing the
                    // split point again could round to the wrong side and cut once more.
                    pending.push_back(Pending{at, split, piece.q, qSide});
                    pending.push_back(Pending{at, piece.p, split, pSide});
                    break;
                }
            }
            const int32_t child = toFront ? nodes[at].front : nodes[at].back;
            if (child >= 0) {
                at = child;
                continue;
            }
            // The parent is reached by index after Append, as growth may move the nodes.
            const int32_t added = nodes.Append(Node{Line2(piece.p, piece.q), id, -1, -1});
            if (toFront)
                nodes[at].front = added;
            else
                nodes[at].back = added;
            break;
        }
    }
}

bool SegmentTree2::Nearest(const Point2& point, double radius, int32_t& outId) const
{
    if (nodes.Count() == 0)
        return false;
    struct Frame {
        int32_t node;
        double s;
        bool nearDone;
    };
    // Comparisons with best are strict: a segment at exactly the radius is not found, and outId
    // stays untouched when nothing is.
    double best = radius;
    bool found = false;
    std::vector<Frame> stack;
    const auto enter = [&](int32_t index) {
        const Node& node = nodes[index];
        // A short node does not partition: s = 0 makes the search visit both children.
        const double s = node.line.LengthSquared() < kShortSegment ? 0.0 : node.line.Evaluate(point);
        if (std::fabs(node.line.Evaluate(point)) < best) {
            const double distance = DistanceToNodeSegment(node.line, point);
            if (distance < best) {
                best = distance;
                outId = node.id;
                found = true;
            }
        }
        stack.push_back(Frame{index, s, false});
    };
    enter(0);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const Node& node = nodes[frame.node];
        const int32_t nearChild = frame.s > 0.0 ? node.front : node.back;
        const int32_t farChild = frame.s > 0.0 ? node.back : node.front;
        if (!frame.nearDone) {
            // Set before enter, whose push may move the frames and invalidate this reference.
            frame.nearDone = true;
            if (nearChild >= 0)
                enter(nearChild);
            continue;
        }
        const double s = frame.s;
        stack.pop_back();
        // Anything across the line is at least |s| away: with s = 0.4 and best already down to 0.3
        // from the near side, the far child is skipped.
        if (farChild >= 0 && std::fabs(s) < best)
            enter(farChild);
    }
    return found;
}
