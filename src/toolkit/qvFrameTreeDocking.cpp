/*
 * Shapes the layout: cuts splits into their children's rectangles, adds and removes leaves, moves
 * lines in a drag, fits the tree to a new size and validates it. The methods work on each node's
 * rectangle and split amount, which have to agree: a child's rectangle is its parent's, cut at the
 * split line. Inserting and removing lay the affected live frames out themselves, while drags and
 * fitting change only the numbers, so the rectangles must be distributed afterwards. A drag starts
 * by collecting nodes; a split line then moves through MoveRail, an edge through ClampEdgeMove and
 * ApplyEdgeMove.
 */
#include "toolkit/qvFrameTree.h"

#include "toolkit/qvFrame.h"
#include "toolkit/qvPanel.h"

#include "foundation/AttentionMessage.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <string>

// Messages of the layout go to the person as the toolkit's attention messages do.
// Layout messages are attention messages: silent while alerts are suppressed or another
// one is open.
static void ShowLayoutMessage(const char* text) { ShowAttentionMessage(text); }

// ---- Columns and rows ------------------------------------------------------------------

int32_t qvFrameTreeNode::Columns() const {
    // A leaf beside a stack whose upper half is itself split side by side counts 1 + max(2, 1) = 3
    // columns. Multiplied by the minimum frame width of 50, that makes 150 pixels the least the
    // subtree can take.
    if (IsLeaf() || first == nullptr || second == nullptr) return 1;
    if (splitDirection == 1) return first->Columns() + second->Columns();
    return std::max(first->Columns(), second->Columns());
}

int32_t qvFrameTreeNode::Rows() const {
    // A split that lacks a child counts as one row, like a leaf, so the recursion never follows a
    // null pointer.
    if (IsLeaf() || first == nullptr || second == nullptr) return 1;
    if (splitDirection == 2) return first->Rows() + second->Rows();
    return std::max(first->Rows(), second->Rows());
}

// Split lines of `direction` strictly on one side of `at` along the most crowded row
// (column): summed through splits of that direction, the larger of the other's children.
static int32_t LinesBeside(const qvFrameTreeNode& node, int32_t direction, int32_t at, bool before) {
    if (node.IsLeaf() || node.first == nullptr || node.second == nullptr) return 0;
    const int32_t a = LinesBeside(*node.first, direction, at, before);
    const int32_t b = LinesBeside(*node.second, direction, at, before);
    if (node.splitDirection != direction) return std::max(a, b);
    // The amount counts from the node's own left or top edge, so the edge is added to compare the
    // line with `at` in layout coordinates.
    const int32_t line = (direction == 1 ? node.frameRect.left : node.frameRect.top) + node.splitAmount;
    // A line exactly at `at` counts on neither side. With lines at 100, 200 and 300 and `at` 200,
    // one line lies on each side.
    return a + b + ((before ? line < at : line > at) ? 1 : 0);
}

// N lines separate N + 1 columns, hence the 1 added here and in the three methods below.
int32_t qvFrameTreeNode::ColumnsLeftOf(int32_t x) const { return LinesBeside(*this, 1, x, true) + 1; }
int32_t qvFrameTreeNode::ColumnsRightOf(int32_t x) const { return LinesBeside(*this, 1, x, false) + 1; }
int32_t qvFrameTreeNode::RowsAbove(int32_t y) const { return LinesBeside(*this, 2, y, true) + 1; }
int32_t qvFrameTreeNode::RowsBelow(int32_t y) const { return LinesBeside(*this, 2, y, false) + 1; }

// ---- Walking the tree ------------------------------------------------------------------

template <class Visit>
static void PreOrder(qvFrameTreeNode* node, Visit visit) {
    // The parent is visited before its children are read, so a visitor can set the children's
    // rectangles and find them in place when the walk gets there.
    if (node == nullptr) return;
    visit(*node);
    PreOrder(node->first.get(), visit);
    PreOrder(node->second.get(), visit);
}

// Stops at the first visit that returns true and reads no node after it, so that visit may
// restructure its own node. A visitor that always returns false gets a full walk, children before
// parents.
template <class Visit>
static bool PostOrderUntil(qvFrameTreeNode* node, Visit visit) {
    if (node == nullptr) return false;
    if (PostOrderUntil(node->first.get(), visit) || PostOrderUntil(node->second.get(), visit)) return true;
    return visit(*node);
}

static qvFrameTreeNode* FindParent(qvFrameTreeNode* node, const qvFrameTreeNode* child) {
    if (node == nullptr) return nullptr;
    // `child` must not be null, because a leaf's empty slots would match it; ParentOf rules that
    // out first. Nodes keep no link to their parent, so each lookup searches from the root.
    if (node->first.get() == child || node->second.get() == child) return node;
    if (qvFrameTreeNode* found = FindParent(node->first.get(), child); found != nullptr) return found;
    return FindParent(node->second.get(), child);
}

qvFrameTreeNode* qvFrameTree::ParentOf(const qvFrameTreeNode* node) const {
    if (node == nullptr || node == root.get()) return nullptr;
    return FindParent(root.get(), node);
}

void qvFrameTree::DistributeRects() {
    // Parents come first because a child's rectangle must be set before it is cut in turn. A split
    // from 0 to 800 with amount 300 gives 0 to 300 and 300 to 800: both children share the line,
    // with no gap. The root's rectangle is the input and stays unchanged.
    PreOrder(root.get(), [](qvFrameTreeNode& node) {
        if (node.IsLeaf() || node.first == nullptr || node.second == nullptr) return;
        const qvRect& r = node.frameRect;
        if (node.splitDirection == 1) {
            node.first->frameRect.Set(r.left, r.top, r.left + node.splitAmount, r.bottom);
            node.second->frameRect.Set(r.left + node.splitAmount, r.top, r.right, r.bottom);
        } else {
            node.first->frameRect.Set(r.left, r.top, r.right, r.top + node.splitAmount);
            node.second->frameRect.Set(r.left, r.top + node.splitAmount, r.right, r.bottom);
        }
    });
    LayOutFrames(root.get(), false);
}

void qvFrameTree::DistributeChangedRects() {
    PreOrder(root.get(), [](qvFrameTreeNode& node) {
        if (node.IsLeaf() || node.first == nullptr || node.second == nullptr) return;
        const qvRect& r = node.frameRect;
        // Both start as the parent's rectangle, and only the edge at the split line differs, which
        // gives the same result as DistributeRects.
        qvRect a = r;
        qvRect b = r;
        if (node.splitDirection == 1)
            a.right = b.left = r.left + node.splitAmount;
        else
            a.bottom = b.top = r.top + node.splitAmount;
        if (!node.first->frameRect.Equals(a)) node.first->frameRect = a;
        if (!node.second->frameRect.Equals(b)) node.second->frameRect = b;
    });
    LayOutFrames(root.get(), true);
}

// ---- Inserting at an edge --------------------------------------------------------------

// Maps every coordinate along one axis of the subtree, snaps edges within the snap
// distance onto the layout's edges and takes each split's amount from its first child.
template <class Map>
static void RescaleSubtree(qvFrameTreeNode& subtree, bool vertical, const qvRect& layout, Map map) {
    // The first pass maps edges and the second sets amounts. An edge that two nodes share goes
    // through the same map in both, so they still touch afterwards.
    PreOrder(&subtree, [&](qvFrameTreeNode& node) {
        qvRect& r = node.frameRect;
        auto snap = [](int32_t value, int32_t edge) {
            return std::abs(value - edge) <= qvFrameTree::kSnapDistance ? edge : value;
        };
        if (vertical) {
            r.top = snap(map(r.top), layout.top);
            r.bottom = snap(map(r.bottom), layout.bottom);
        } else {
            r.left = snap(map(r.left), layout.left);
            r.right = snap(map(r.right), layout.right);
        }
    });
    // The amounts are read off the first children once those have their final rectangles. Scaling
    // them separately could round differently and move the line away from the child's edge.
    PreOrder(&subtree, [](qvFrameTreeNode& node) {
        if (node.IsLeaf() || node.first == nullptr || node.second == nullptr) return;
        node.splitAmount = node.splitDirection == 1 ? node.first->frameRect.GetWidth() : node.first->frameRect.GetHeight();
    });
}

qvFrameTreeNode* qvFrameTree::InsertPanelAtEdge(int32_t edge, qvFrameTreeNode* target, int32_t panel, double fraction) {
    if (target == nullptr || edge < kTopEdge || edge > kRightEdge) return nullptr;
    // Written as a negated test so that a NaN also falls back to one half.
    if (!(fraction > 0.0 && fraction < 1.0)) fraction = 0.5;
    const qvRect t = target->frameRect;
    const double w = t.GetWidth();
    const double h = t.GetHeight();

    // The old content moves into a new node; the target keeps its place in the tree.
    auto old = std::make_unique<qvFrameTreeNode>();
    // The live frame moves along with its node's content, so it survives the split and keeps its
    // tabs.
    old->frame = std::move(target->frame);
    old->splitDirection = target->splitDirection;
    old->frameRect = t;
    old->splitAmount = target->splitAmount;
    old->first = std::move(target->first);
    old->second = std::move(target->second);
    old->panels = std::move(target->panels);
    old->selectedPanel = target->selectedPanel;
    // A moved-from vector has no guaranteed content. The target becomes a split and must list no
    // panels, or a search by panel number could still find them there.
    target->panels.clear();
    target->selectedPanel = 0;

    qvRect fresh = t;
    qvRect rest = t;
    // `rest` begins where `fresh` ends, so the two tile the target. For a height of 0 to 400 and a
    // fraction of 0.25, the top edge gives 0 to 100 and 100 to 400, and the bottom edge gives 300
    // to 400 and 0 to 300.
    switch (edge) {
        case kTopEdge:
            fresh.bottom = t.top + int32_t(h * fraction);
            rest.top = fresh.bottom;
            break;
        case kBottomEdge:
            fresh.top = int32_t(t.top + h * (1.0 - fraction));
            rest.bottom = fresh.top;
            break;
        case kLeftEdge:
            fresh.right = t.left + int32_t(w * fraction);
            rest.left = fresh.right;
            break;
        default:
            fresh.left = int32_t(t.left + w * (1.0 - fraction));
            rest.right = fresh.left;
            break;
    }
    auto leaf = std::make_unique<qvFrameTreeNode>();
    leaf->frameRect = fresh;
    leaf->panels.push_back(panel);
    leaf->selectedPanel = 0;

    if (old->IsLeaf()) {
        old->frameRect = rest;
    } else {
        // A split target (the root) squeezes its whole subtree towards the far side.
        const double s = 1.0 - fraction;
        const bool vertical = edge == kTopEdge || edge == kBottomEdge;
        switch (edge) {
            case kTopEdge:
                RescaleSubtree(*old, vertical, t, [&](int32_t y) { return int32_t(t.bottom - (t.bottom - y) * s); });
                break;
            case kBottomEdge:
                RescaleSubtree(*old, vertical, t, [&](int32_t y) { return int32_t(t.top + (y - t.top) * s); });
                break;
            case kLeftEdge:
                RescaleSubtree(*old, vertical, t, [&](int32_t x) { return int32_t(t.right - (t.right - x) * s); });
                break;
            default:
                RescaleSubtree(*old, vertical, t, [&](int32_t x) { return int32_t(t.left + (x - t.left) * s); });
                break;
        }
    }

    // Taken before the unique pointer is moved from, which leaves it null; the node itself keeps
    // its address.
    qvFrameTreeNode* created = leaf.get();
    // The first child is the one on the left or top, ending at the split line, so a new leaf at
    // those edges has to go first.
    const bool newFirst = edge == kTopEdge || edge == kLeftEdge;
    target->splitDirection = (edge == kTopEdge || edge == kBottomEdge) ? 2 : 1;
    target->first = newFirst ? std::move(leaf) : std::move(old);
    target->second = newFirst ? std::move(old) : std::move(leaf);
    // Measured on the first child, so the line falls exactly on the border between the two
    // children after rounding or snapping.
    target->splitAmount = target->splitDirection == 2 ? target->first->frameRect.GetHeight()
                                                      : target->first->frameRect.GetWidth();
    // Nothing outside the target changed size, so only its subtree is laid out.
    LayOutFrames(target, false);
    return created;
}

// ---- Removing empty frames -------------------------------------------------------------

// Grows the sibling's leaves over the emptied rectangle: every leaf edge within 6 pixels
// of E's opposite edge goes to E's far edge; splits then cover their children again.
static void AbsorbArea(qvFrameTreeNode& sibling, const qvRect& e) {
    constexpr int32_t kReach = 6;
    // Only leaves are stretched here. With an emptied area from 0 to 100 beside a sibling leaf
    // from 100 to 300, the leaf's left edge meets the area's right edge and goes to 0. Differences
    // of up to 5 pixels count as touching.
    PreOrder(&sibling, [&](qvFrameTreeNode& node) {
        if (!node.IsLeaf()) return;
        qvRect& r = node.frameRect;
        if (std::abs(r.bottom - e.top) < kReach) r.bottom = e.bottom;
        if (std::abs(r.top - e.bottom) < kReach) r.top = e.top;
        if (std::abs(r.right - e.left) < kReach) r.right = e.right;
        if (std::abs(r.left - e.right) < kReach) r.left = e.left;
    });
    // Runs bottom up because each split is the union of its children, which must already have
    // their final size.
    PostOrderUntil(&sibling, [](qvFrameTreeNode& node) {
        if (node.IsLeaf() || node.first == nullptr || node.second == nullptr) return false;
        const qvRect old = node.frameRect;
        qvRect united = node.first->frameRect;
        united.UnionWith(node.second->frameRect);
        node.frameRect = united;
        // Keeps the split line on the same pixel when the low edge moves. With the left edge going
        // from 100 to 0, an amount of 80 becomes 180, and the line stays at 180.
        node.splitAmount += node.splitDirection == 1 ? old.left - united.left : old.top - united.top;
        node.splitAmount = std::max(node.splitAmount, 0);
        return false;
    });
}

bool qvFrameTree::RemoveEmptyFrames() {
    // At most one leaf goes per call, so clearing several takes repeated calls until the result is
    // false. The walk ends with the removal, as the node's children have been replaced by then.
    return PostOrderUntil(root.get(), [this](qvFrameTreeNode& node) {
        if (node.IsLeaf() || node.first == nullptr || node.second == nullptr) return false;
        auto emptyLeaf = [](const qvFrameTreeNode& child) { return child.IsLeaf() && child.IsEmptyLeaf(); };
        std::unique_ptr<qvFrameTreeNode>* empty = nullptr;
        std::unique_ptr<qvFrameTreeNode>* sibling = nullptr;
        // When both children are empty, the first goes and the node takes over the second's
        // content. It is then an empty leaf itself, which a later call can remove from its own
        // parent.
        if (emptyLeaf(*node.first)) {
            empty = &node.first;
            sibling = &node.second;
        } else if (emptyLeaf(*node.second)) {
            empty = &node.second;
            sibling = &node.first;
        } else {
            return false;
        }
        // Must come before anything is moved, since it needs the emptied leaf's rectangle and the
        // sibling still in place.
        AbsorbArea(**sibling, (*empty)->CurrentRect());
        // The emptied frame may be the one whose handler asked for this: it is retired.
        if ((*empty)->frame != nullptr) RetireFrame(std::move((*empty)->frame));
        // The parent takes the sibling's content; both children go.
        std::unique_ptr<qvFrameTreeNode> kept = std::move(*sibling);
        // The sibling's content moves up into this node, so the parent's link to the node holds.
        // Pointers to either child must not be used after this call.
        node.frame = std::move(kept->frame);
        // The sibling's slot is already null and `kept` owns it, so these resets destroy only the
        // emptied leaf and make room for the grandchildren.
        node.first.reset();
        node.second.reset();
        node.splitDirection = kept->splitDirection;
        node.frameRect = kept->frameRect;
        node.splitAmount = kept->splitAmount;
        node.panels = std::move(kept->panels);
        node.selectedPanel = kept->selectedPanel;
        node.first = std::move(kept->first);
        node.second = std::move(kept->second);
        node.layoutChanged = true;
        LayOutFrames(&node, false);
        return true;
    });
}

// ---- Line drags ------------------------------------------------------------------------

void qvFrameTree::CollectSplitLines(const qvPoint& point, std::vector<qvFrameTreeNode*>& outList) const {
    // Several nodes can match, parents listed before children: lines that lie on each other, or a
    // crossing of a vertical and a horizontal one. A line at x = 300 is caught from 297 to 303.
    // Leaves have direction 0 and match neither test.
    PreOrder(root.get(), [&](qvFrameTreeNode& node) {
        const qvRect& r = node.frameRect;
        if (node.splitDirection == 1 && std::abs(point.x - (r.left + node.splitAmount)) <= kLineGrab &&
            r.top <= point.y && point.y <= r.bottom)
            outList.push_back(&node);
        if (node.splitDirection == 2 && std::abs(point.y - (r.top + node.splitAmount)) <= kLineGrab &&
            r.left <= point.x && point.x <= r.right)
            outList.push_back(&node);
    });
}

namespace {

// One pending step of a rail drag: edges and split lines at `from` go to `to`. The direction
// decides which neighbours get pushed when a side becomes too small.
struct LineMove {
    bool towardsLower;
    int32_t from;
    int32_t to;
};

// One axis of the layout: x with widths and columns for side-by-side lines, y with
// heights and rows for stacked ones.
struct Axis {
    // Low and High return references into the node's rectangle, so MoveRail can move edges through
    // them with the same code for both directions.
    int32_t direction;  // 1 or 2
    int32_t minimum;    // 50 or 25 pixels a column or row
    int32_t& Low(qvFrameTreeNode& n) const { return direction == 1 ? n.frameRect.left : n.frameRect.top; }
    int32_t& High(qvFrameTreeNode& n) const { return direction == 1 ? n.frameRect.right : n.frameRect.bottom; }
    int32_t Count(const qvFrameTreeNode& n) const { return direction == 1 ? n.Columns() : n.Rows(); }
};

}  // namespace

// Limits the wished position to what the rail can give, then works through a queue of line moves.
// Each move is applied to the whole rail and may queue others for the lines it pushes, until none
// are left.
bool qvFrameTreeNode::MoveRail(const qvPoint& point, qvFrameTree& tree) {
    if (IsLeaf() || first == nullptr || second == nullptr) return true;
    const Axis axis{splitDirection, splitDirection == 1 ? qvFrameTree::kMinFrameWidth : qvFrameTree::kMinFrameHeight};
    // The rail: the highest ancestor spanning exactly this node's extent across the line.
    qvFrameTreeNode* rail = this;
    for (qvFrameTreeNode* up = tree.ParentOf(this); up != nullptr; up = tree.ParentOf(up)) {
        const bool same = splitDirection == 1
                              ? up->frameRect.top == frameRect.top && up->frameRect.bottom == frameRect.bottom
                              : up->frameRect.left == frameRect.left && up->frameRect.right == frameRect.right;
        if (!same) break;
        rail = up;
    }
    // The columns or rows are counted before anything moves, while the line is still at its old
    // position.
    const int32_t line = axis.Low(*this) + splitAmount;
    const int32_t before = splitDirection == 1 ? rail->ColumnsLeftOf(line) : rail->RowsAbove(line);
    const int32_t after = splitDirection == 1 ? rail->ColumnsRightOf(line) : rail->RowsBelow(line);
    const int32_t wanted = splitDirection == 1 ? point.x : point.y;
    // Each column or row on either side keeps its minimum. In a rail from 0 to 600 with lines at
    // 200 and 400, dragging the first leaves one column before it and two after, so it can go from
    // 50 to 500.
    const int32_t target = std::min(std::max(wanted, axis.Low(*rail) + axis.minimum * before),
                                    axis.High(*rail) - axis.minimum * after);
    // A pointer that asks for no change, or is held at a limit the line already reached, marks no
    // node as changed.
    if (target == line) return true;

    std::deque<LineMove> queue{{target < line, line, target}};
    int worked = 0;
    while (!queue.empty()) {
        // After 100 moves with more still waiting, the drag is given up. The moves already made
        // are not undone.
        if (worked == qvFrameTree::kMaxRailMoves) {
            const std::string message = std::string("ERROR: Infinitely looping over ") +
                                        (splitDirection == 1 ? "horizontal" : "vertical") +
                                        " rails.\rPlease report this to support@tolbrane.example." +
                                        "\r\rThen select a different workspace to continue working.";
            ShowLayoutMessage(message.c_str());
            return false;
        }
        // Copied out before the pop, because the walk below still uses it while adding to the
        // queue.
        const LineMove move = queue.front();
        queue.pop_front();
        ++worked;
        // A line is stored several times, as the edge of nodes on both sides and as the amount of
        // a split, so each move has to pass over the whole rail.
        PreOrder(rail, [&](qvFrameTreeNode& node) {
            const qvRect oldRect = node.frameRect;
            const int32_t oldAmount = node.splitAmount;
            int32_t& low = axis.Low(node);
            int32_t& high = axis.High(node);
            const bool alongAxis = node.splitDirection == axis.direction && node.first && node.second;
            if (low == move.from) {
                low = move.to;
                // The split line stays where it is while the edge moves.
                if (alongAxis) node.splitAmount += move.from - move.to;
            }
            if (high == move.from) high = move.to;
            if (alongAxis) {
                // Needs the low edge already updated, since the line's position is computed from
                // it.
                if (low + node.splitAmount == move.from) node.splitAmount = move.to - low;
                const int32_t firstMin = axis.minimum * axis.Count(*node.first);
                const int32_t secondMin = axis.minimum * axis.Count(*node.second);
                if (node.splitAmount < firstMin) {
                    const int32_t shortfall = firstMin - node.splitAmount;
                    const int32_t oldLine = low + node.splitAmount;
                    node.splitAmount = firstMin;
                    if (move.towardsLower) {
                        // Moving down, the line keeps its place and the low edge gives way. With
                        // low 80 and the line at 100, an amount of 20 becomes 50 and low goes to
                        // 50. The move is queued first because it needs the old low edge.
                        queue.push_back({true, low, low - shortfall});
                        low -= shortfall;
                    } else {
                        // Moving up, the low edge stays and the line goes ahead of it; the queued
                        // move brings along the edges that still lie on the old line.
                        queue.push_back({false, oldLine, low + firstMin});
                    }
                } else if (high - (low + node.splitAmount) < secondMin) {
                    const int32_t oldLine = low + node.splitAmount;
                    if (move.towardsLower) {
                        // Here the high edge came down on the line, so the line retreats. With low
                        // 0, the line at 280, high 300 and a minimum of 50, the amount becomes 250
                        // and a move from 280 to 250 is queued.
                        node.splitAmount = high - secondMin - low;
                        queue.push_back({true, oldLine, low + node.splitAmount});
                    } else {
                        // Here the line came up against the high edge, so the edge is pushed on.
                        // With the line at 280, high 300 and a minimum of 50, the edge goes to
                        // 330, and its old position must be queued before it is overwritten.
                        queue.push_back({false, high, oldLine + secondMin});
                        high = oldLine + secondMin;
                    }
                }
                node.splitAmount = std::max(node.splitAmount, 0);
            }
            // The flag is set but not cleared here, so a change made by an earlier move in the
            // queue stays marked.
            if (node.frameRect.NotEquals(oldRect) || node.splitAmount != oldAmount) node.layoutChanged = true;
        });
    }
    return true;
}

void qvFrameTree::CollectEdgeNodes(const qvPoint& point, std::vector<qvFrameTreeNode*>& outList) const {
    // The extent of the line through the point: along x for a vertical line, along y for
    // a horizontal one, grown by every split that has the point on such an edge or line.
    int32_t yLow = point.y, yHigh = point.y, xLow = point.x, xHigh = point.x;
    // This pass has to finish before any node is flagged, because a split found late can still
    // lengthen the line that the second pass tests against.
    PreOrder(root.get(), [&](qvFrameTreeNode& node) {
        if (node.IsLeaf()) return;
        const qvRect& r = node.frameRect;
        const bool onVertical = (point.x == r.left || point.x == r.right ||
                                 (node.splitDirection == 1 && point.x == r.left + node.splitAmount)) &&
                                r.top <= point.y && point.y <= r.bottom;
        const bool onHorizontal = (point.y == r.top || point.y == r.bottom ||
                                   (node.splitDirection == 2 && point.y == r.top + node.splitAmount)) &&
                                  r.left <= point.x && point.x <= r.right;
        if (onVertical) {
            // Drawn in by one pixel so that a split which merely touches the end of the line is
            // not taken along: a split from 0 to 300 gives 1 to 299, and one starting at 300 stays
            // out.
            yLow = std::min(yLow, r.top + 1);
            yHigh = std::max(yHigh, r.bottom - 1);
        }
        if (onHorizontal) {
            xLow = std::min(xLow, r.left + 1);
            xHigh = std::max(xHigh, r.right - 1);
        }
    });
    PostOrderUntil(root.get(), [&](qvFrameTreeNode& node) {
        // Cleared on leaves too, so no flags remain from an earlier drag. Leaves are not listed
        // themselves; they get their rectangles from the split above when rectangles are
        // distributed.
        node.dragEdges = 0;
        if (node.IsLeaf()) return false;
        const qvRect& r = node.frameRect;
        const bool spansY = r.top <= yHigh && yLow <= r.bottom;
        const bool spansX = r.left <= xHigh && xLow <= r.right;
        // The bits are 1 top, 2 bottom, 4 left, 8 right and 0x100 the split line. ClampEdgeMove
        // and ApplyEdgeMove read the same values.
        if (r.left == point.x && spansY) node.dragEdges |= 4;
        if (r.right == point.x && spansY) node.dragEdges |= 8;
        if (r.top == point.y && spansX) node.dragEdges |= 1;
        if (r.bottom == point.y && spansX) node.dragEdges |= 2;
        // Edges must lie exactly on the point, while a split line may be up to 3 pixels away and
        // is still taken along.
        if (node.splitDirection == 1 && std::abs(r.left + node.splitAmount - point.x) <= kLineGrab && spansY)
            node.dragEdges |= 0x100;
        if (node.splitDirection == 2 && std::abs(r.top + node.splitAmount - point.y) <= kLineGrab && spansX)
            node.dragEdges |= 0x100;
        if (node.dragEdges != 0) outList.push_back(&node);
        return false;
    });
}

// The point is narrowed in place, so passing it through all collected nodes adds up their limits.
// That has to be done before the first node is moved.
void qvFrameTreeNode::ClampEdgeMove(qvPoint& point) const {
    const qvRect& r = frameRect;
    constexpr int32_t w = qvFrameTree::kMinFrameWidth;
    constexpr int32_t h = qvFrameTree::kMinFrameHeight;
    const int32_t along2 = splitDirection == 2 ? splitAmount : 0;
    const int32_t along1 = splitDirection == 1 ? splitAmount : 0;
    // The amount stays the same when the top edge moves, so the split line moves with it and the
    // second part pays. With top 0, bottom 300 and amount 100, y stops at 175: the line is then at
    // 275 and 25 pixels remain.
    if (dragEdges & 1) point.y = std::min(point.y, r.bottom - along2 - h);
    // Moving the bottom edge leaves the line where it is, so the second part must keep its 25
    // pixels below it: y is at least 125 for top 0 and amount 100.
    if (dragEdges & 2) point.y = std::max(point.y, r.top + along2 + h);
    if (dragEdges & 4) point.x = std::min(point.x, r.right - along1 - w);
    if (dragEdges & 8) point.x = std::max(point.x, r.left + along1 + w);
    // With a leaf on either side, the line stays one minimum frame away from both edges: between
    // 50 and 350 for a split from 0 to 400.
    if ((dragEdges & 0x100) && first != nullptr && second != nullptr && (first->IsLeaf() || second->IsLeaf())) {
        if (splitDirection == 1) point.x = std::min(std::max(point.x, r.left + w), r.right - w);
        if (splitDirection == 2) point.y = std::min(std::max(point.y, r.top + h), r.bottom - h);
    }
}

void qvFrameTreeNode::ApplyEdgeMove(const qvPoint& point) {
    const qvRect oldRect = frameRect;
    const int32_t oldAmount = splitAmount;
    if (dragEdges & 1) frameRect.top = point.y;
    if (dragEdges & 2) frameRect.bottom = point.y;
    if (dragEdges & 4) frameRect.left = point.x;
    if (dragEdges & 8) frameRect.right = point.x;
    // The amount is measured from the left or top edge as it now stands, so the edges have to be
    // moved first.
    if (dragEdges & 0x100)
        splitAmount = std::max(0, splitDirection == 1 ? point.x - frameRect.left : point.y - frameRect.top);
    if (frameRect.NotEquals(oldRect) || splitAmount != oldAmount) layoutChanged = true;
}

// ---- Fitting to a new size -------------------------------------------------------------

// The height a leaf's frame needs to show its panel whole: the tab header, the panel's
// minimum content height, the bottom border and the bar a sideways scroll puts under the
// content in a frame `width` wide. 0 for a panel that has no minimum height (the views
// stretch to any height) and for a leaf without a live frame.
static int32_t WholePanelHeight(const qvFrameTreeNode& node, int32_t width) {
    if (!node.IsLeaf() || node.frame == nullptr) return 0;
    const qvPanel* panel = node.frame->GetPanel(node.frame->SelectedTab());
    int32_t minWidth = 0;
    int32_t minHeight = 0;
    qvFrameTree::PanelMinimumSize(panel, minWidth, minHeight);
    // Returns before the panel pointer is used directly below.
    if (minHeight <= 0) return 0;
    // The content is narrower than the frame by a 3-pixel border on each side: a frame 200 wide
    // offers 194, so a minimum width of 195 brings the bar.
    const bool sidewaysBar = panel->HorizontalScrollAllowed() && minWidth > width - 2 * qvFrame::kBorder;
    // With a single tab row the header is 3 + 2 + 16 = 21 pixels, so a minimum height of 60 needs
    // 21 + 60 + 3 = 84, plus the bar if there is one.
    return node.frame->HeaderHeight() + minHeight + qvFrame::kBorder + (sidewaysBar ? qvPanel::kBarThickness : 0);
}

// Works from the top down and changes only rectangles and split amounts; live frames are not laid
// out here.
void qvFrameTreeNode::FitToRect(const qvRect& rect, const qvRect& oldLayout, const qvRect& newLayout) {
    constexpr int32_t snap = qvFrameTree::kSnapDistance;
    // Kept because the snap tests and the scale factor below still need the rectangle that is
    // about to be replaced.
    const qvRect old = frameRect;
    frameRect = rect;
    // An edge that lay on the layout's rim takes the new rim exactly, so rounding in the scaled
    // amounts cannot open a gap along the window's border.
    if (std::abs(old.left - oldLayout.left) <= snap) frameRect.left = newLayout.left;
    if (std::abs(old.top - oldLayout.top) <= snap) frameRect.top = newLayout.top;
    if (std::abs(old.right - oldLayout.right) <= snap) frameRect.right = newLayout.right;
    if (std::abs(old.bottom - oldLayout.bottom) <= snap) frameRect.bottom = newLayout.bottom;
    if (IsLeaf() || first == nullptr || second == nullptr) return;
    const bool across = splitDirection == 1;
    const double oldSize = across ? old.GetWidth() : old.GetHeight();
    const int32_t newSize = across ? frameRect.GetWidth() : frameRect.GetHeight();
    const int32_t minimum = across ? qvFrameTree::kMinFrameWidth : qvFrameTree::kMinFrameHeight;
    const int32_t oldAmount = splitAmount;
    // A width going from 800 to 1200 turns an amount of 200 into 300. With an old size of 0 there
    // is no ratio, and the amount is kept until the limits below apply.
    if (oldSize > 0) splitAmount = int32_t(splitAmount * (newSize / oldSize));
    if (!across && first->IsLeaf() && second->IsLeaf()) {
        // A strip of controls over or under panels that stretch (the animation controls under
        // the views) is not squeezed below the height that shows its panel whole when the
        // window gets lower: the stretching side gives the room, down to half the split. A
        // strip a person dragged lower than that is not made taller.
        const int32_t width = frameRect.GetWidth();
        const int32_t firstNeeds = WholePanelHeight(*first, width);
        const int32_t secondNeeds = WholePanelHeight(*second, width);
        if (secondNeeds > 0 && firstNeeds == 0) {
            // For a height going from 600 to 300 and an amount of 500, scaling gives 250 and
            // leaves the strip 50. If it needs 84 and had 100, it keeps min(84, 100, 150) = 84, so
            // the amount becomes 216.
            const int32_t kept = std::min({secondNeeds, int32_t(oldSize) - oldAmount, newSize / 2});
            splitAmount = std::min(splitAmount, newSize - kept);
        } else if (firstNeeds > 0 && secondNeeds == 0) {
            // The same with the strip on top, where the amount is the strip's own height. Taking
            // the larger value means a scaled height above the need is left alone.
            splitAmount = std::max(splitAmount, std::min({firstNeeds, oldAmount, newSize / 2}));
        }
    }
    // The order decides who gives way when both minimums do not fit: the second part's limit comes
    // later and wins. At a new width of 80 with one column on each side, an amount of 40 rises to
    // 50 and then drops to 30. The last step keeps it from going negative.
    splitAmount = std::max(splitAmount, minimum * (across ? first->Columns() : first->Rows()));
    splitAmount = std::min(splitAmount, newSize - minimum * (across ? second->Columns() : second->Rows()));
    splitAmount = std::max(splitAmount, 0);
    qvRect a = frameRect;
    qvRect b = frameRect;
    if (across) {
        a.right = b.left = frameRect.left + splitAmount;
    } else {
        a.bottom = b.top = frameRect.top + splitAmount;
    }
    // The children get the layouts unchanged and not this node's rectangles, so their own outer
    // edges snap to the window's rim as well.
    first->FitToRect(a, oldLayout, newLayout);
    second->FitToRect(b, oldLayout, newLayout);
}

// ---- Validation ------------------------------------------------------------------------

static bool ValidNode(const qvFrameTreeNode& node, const qvRect* parent, int depth, std::string& outProblem) {
    // A layout of every panel in its own frame is far shallower; deeper trees come from
    // damaged files.
    if (depth > qvFrameTree::kMaxDepth) return outProblem = "the layout is nested too deeply", false;
    const qvRect& r = node.frameRect;
    constexpr int32_t limit = qvFrameTree::kMaxCoordinate;
    // Checked ahead of any subtraction: with edges within 1048576 of the origin, widths and
    // heights cannot overflow 32 bits. Each failing test sets the text and returns false through
    // the comma expression.
    for (int32_t edge : {r.left, r.top, r.right, r.bottom})
        if (edge < -limit || edge > limit) return outProblem = "a frame lies beyond any screen", false;
    // This applies to leaves too, whose amount the comparison with the extent further down never
    // sees.
    if (node.splitAmount > limit) return outProblem = "a split line lies outside its split", false;
    // A rectangle with no width or height passes; only reversed edges are refused.
    if (r.right < r.left || r.bottom < r.top) return outProblem = "a frame rectangle is inside out", false;
    if (parent != nullptr && (r.left < parent->left || r.top < parent->top || r.right > parent->right ||
                              r.bottom > parent->bottom))
        return outProblem = "a frame lies outside the split that holds it", false;
    // A third block replaced the second while reading, so the two child pointers look complete and
    // just this count shows the damage.
    if (node.childBlocks > 2) return outProblem = "a split has more than two parts", false;
    if (node.splitDirection == 0) {
        if (node.first != nullptr || node.second != nullptr) return outProblem = "a frame also holds parts", false;
        return true;
    }
    if (node.splitDirection != 1 && node.splitDirection != 2) return outProblem = "a split has no direction", false;
    if (node.first == nullptr || node.second == nullptr) return outProblem = "a split lacks one of its parts", false;
    // The line may lie exactly on the far edge, leaving the second part with no room, but not
    // beyond it.
    const int32_t extent = node.splitDirection == 1 ? r.GetWidth() : r.GetHeight();
    if (node.splitAmount > extent) return outProblem = "a split line lies outside its split", false;
    // The second part is not checked once the first has failed, so the text describes the first
    // problem met.
    return ValidNode(*node.first, &r, depth + 1, outProblem) && ValidNode(*node.second, &r, depth + 1, outProblem);
}

bool qvFrameTree::Validate(std::string& outProblem) const {
    // Cleared first so that the text is empty whenever the result is true. A tree without a root
    // passes.
    outProblem.clear();
    return root == nullptr || ValidNode(*root, nullptr, 0, outProblem);
}
