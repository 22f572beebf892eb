#pragma once

#include "foundation/CommandEnabler.h"
#include "foundation/qvRect.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class NameTable;
class qvFrame;
class qvFrameTree;
class qvPanel;
class qvWindow;

/// One rectangle of a workspace layout: a leaf that holds panel numbers, or a two-way
/// split (1 side by side, 2 one above the other) whose children tile it, the first one
/// ending at the split line (`splitAmount` pixels from the left or top edge).
class qvFrameTreeNode : public CommandEnabler {
public:
    /// A leaf with no panels and an empty rectangle.
    qvFrameTreeNode();
    /// A copy of the source's subtree scaled by (sx, sy) about the origin rectangle's top
    /// left; edges within 4 pixels of the origin's edges snap onto them.
    qvFrameTreeNode(const qvFrameTreeNode& source, double sx, double sy, const qvRect& origin);
    /// The leaf of a live frame (owned from now on), with the frame's rectangle.
    explicit qvFrameTreeNode(qvFrame* liveFrame);
    /// Destroys the subtree with its frames.
    ~qvFrameTreeNode() override;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "qvFrameTreeNode"; }

    std::unique_ptr<qvFrame> frame;  ///< the live frame of a leaf; null in stored trees
    int32_t splitDirection = 0;
    qvRect frameRect;
    int32_t splitAmount = 0;
    std::unique_ptr<qvFrameTreeNode> first;
    std::unique_ptr<qvFrameTreeNode> second;
    std::vector<int32_t> panels;
    int32_t selectedPanel = 0;
    uint32_t dragEdges = 0;
    int32_t childBlocks = 0;     ///< child blocks read from text; more than two make the tree bad
    bool layoutChanged = false;  ///< the rectangle or split amount changed in a drag
    int32_t depth = 0;           ///< levels below the root, for a node read from text

    bool IsLeaf() const { return splitDirection == 0; }
    /// The rectangle, refreshed from the live frame when there is one.
    const qvRect& CurrentRect();
    /// Whether the leaf holds nothing: no stored panels and no panel in its frame.
    bool IsEmptyLeaf() const;
    /// Columns of the subtree: 1 for a leaf, summed across side-by-side splits and the
    /// larger of stacked children's; rows likewise the other way.
    int32_t Columns() const;
    int32_t Rows() const;
    /// Columns of the subtree left (right) of a line at x: the side-by-side split lines
    /// strictly on that side along its most crowded row, plus 1; rows above and below a
    /// line at y likewise.
    int32_t ColumnsLeftOf(int32_t x) const;
    int32_t ColumnsRightOf(int32_t x) const;
    int32_t RowsAbove(int32_t y) const;
    int32_t RowsBelow(int32_t y) const;

    /// Fits the subtree into a new rectangle when the layout changes size: edges that lay
    /// within the snap distance of the old layout's edges take the new layout's; split
    /// amounts scale with the size but leave each side its minimum.
    void FitToRect(const qvRect& rect, const qvRect& oldLayout, const qvRect& newLayout);
    /// A step of an edge drag (Ctrl held): keeps the shared point where this node's
    /// flagged edges and split line leave every side its minimum size.
    void ClampEdgeMove(qvPoint& point) const;
    /// Moves the flagged edges and split line to the point.
    void ApplyEdgeMove(const qvPoint& point);
    /// A step of a split-line drag: moves this node's split line towards the point, within
    /// what the rail's other columns (rows) need, pushing neighbouring lines along.
    /// False when the moves did not settle (the layout then shows a message).
    bool MoveRail(const qvPoint& point, qvFrameTree& tree);
};

/// Where a workspace read from text goes when its block ends: the frame manager files it
/// by its type (current layout, or a System, User or Button workspace).
class qvWorkspaceReceiver {
public:
    virtual ~qvWorkspaceReceiver() = default;
    /// Takes the tree (which the receiver made for the block) into its place.
    virtual void WorkspaceRead(qvFrameTree& tree) = 0;
};

/// A whole workspace: its name and type, the layout's root and the 3D panel's view
/// settings. Written as the header lines and the root's block.
class qvFrameTree : public CommandEnabler {
public:
    static constexpr int kNameSize = 256;
    enum TreeType : int32_t { kCurrent = 0, kSystem = 1, kUser = 2, kButton = 3 };

    /// An empty tree; a tree read from text reports to the receiver when its block ends.
    explicit qvFrameTree(qvWorkspaceReceiver* receiver = nullptr);
    /// A tree whose root is the scaled copy of the source's root; name empty, type and
    /// view settings at their defaults.
    qvFrameTree(const qvFrameTree& source, double sx, double sy, const qvRect& origin);
    /// A tree of one stored leaf with the node's panels (its frame's tabs, or its stored
    /// panels) and the rectangle.
    qvFrameTree(qvFrameTreeNode& node, const qvRect& rect);
    ~qvFrameTree() override;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "qvFrameTree"; }

    /// Only on an empty tree: one leaf with the rectangle, split amount half its width and
    /// the panels 0 to count - 1.
    void SetDefault(int32_t panelCount, const qvRect& rect);
    /// Destroys every node with its frames.
    void Clear() { root.reset(); }
    /// The first node (children before their parent, first before second) whose
    /// rectangle contains the point, edges included; null when none.
    qvFrameTreeNode* FindNodeAt(const qvPoint& point) const;
    /// Whether a stored leaf lists the panel.
    bool ContainsPanel(int32_t panel) const;

    /// The deepest nesting of nodes a layout may have; deeper text is refused.
    static constexpr int32_t kMaxDepth = 64;
    /// The farthest any frame edge may lie from the origin: a layout fills one window on
    /// one screen, so an edge beyond this comes from a damaged file and the tree is refused.
    static constexpr int32_t kMaxCoordinate = 1 << 20;

    // Docking metrics, pixels.
    static constexpr int32_t kMinFrameWidth = 50;
    static constexpr int32_t kMinFrameHeight = 25;
    static constexpr int32_t kSnapDistance = 4;
    static constexpr int32_t kLineGrab = 3;
    static constexpr int32_t kMaxRailMoves = 100;
    enum Edge : int32_t { kTopEdge = 1, kBottomEdge = 2, kLeftEdge = 3, kRightEdge = 4 };

    /// Splits the target and puts the panel into a new leaf on that side, taking the
    /// fraction of the target's height (top, bottom) or width (left, right); a fraction
    /// not strictly between 0 and 1 is 0.5. The new leaf; null for a bad edge or target.
    qvFrameTreeNode* InsertPanelAtEdge(int32_t edge, qvFrameTreeNode* target, int32_t panel, double fraction);
    /// Takes out the first leaf without panels (children before parents) and gives its
    /// area to its sibling; the root is never taken out. Whether one was removed.
    bool RemoveEmptyFrames();
    /// The split nodes whose split line lies within 3 pixels of the point and whose
    /// extent across the line holds it (the start of a split-line drag).
    void CollectSplitLines(const qvPoint& point, std::vector<qvFrameTreeNode*>& outList) const;
    /// The split nodes with an edge or split line on the line through the point (the
    /// start of an edge drag), each flagged with what moves.
    void CollectEdgeNodes(const qvPoint& point, std::vector<qvFrameTreeNode*>& outList) const;
    /// Gives each split node's children its rectangle cut at the split line, top down, and
    /// lays every live frame out in its node's rectangle.
    void DistributeRects();
    /// As `DistributeRects`, laying out only the frames whose rectangle changed.
    void DistributeChangedRects();

    // ---- The live layout (frames on screen) -------------------------------------------

    /// Panels by number, or null for one that is not available.
    using PanelLookup = std::function<qvPanel*(int32_t number)>;
    /// Makes the frames of the stored leaves inside the window and attaches every frame.
    void BuildFrames(qvWindow* window, const PanelLookup& lookup);
    /// The window the live frames are in (the layout area).
    qvWindow* FrameHolder() const { return frameHolder; }
    void SetFrameHolder(qvWindow* window) { frameHolder = window; }
    bool ContainsPanel(const qvPanel* panel, bool* outSelected) const;
    void SelectPanel(qvPanel* panel);
    void RemovePanel(qvPanel* panel);
    void RedrawFrames(bool clearHighlights);
    void RedrawChangedFrames(bool clearHighlights);
    /// Hides the frame and keeps it until `DestroyRetiredFrames` (a handler of it may
    /// still be running).
    void RetireFrame(std::unique_ptr<qvFrame> frame);
    void DestroyRetiredFrames();
    int32_t RetiredFrameCount() const { return static_cast<int32_t>(retiredFrames.size()); }
    /// Splits the target and puts the panel into a new frame on that side; with a null
    /// panel, only makes the target the root of an empty tree. The new leaf or null.
    qvFrameTreeNode* InsertPanelAtEdge(int32_t edge, qvFrameTreeNode* target, qvPanel* panel, double fraction);
    /// Puts the panel where the rectangle (layout coordinates) says: as a tab of the frame
    /// it covers, beside it, or along a whole side of the layout.
    void PlacePanelByRect(qvPanel* panel, const qvRect& rect, qvWindow* window);
    /// Moves a torn tab's panel into or beside the frame under the point.
    void DropTabOnFrame(qvFrame* source, int32_t tab, const qvPoint& point);
    /// The minimum content size of a panel's child; 0 for what it does not set.
    static void PanelMinimumSize(const qvPanel* panel, int32_t& outWidth, int32_t& outHeight);
    /// Every live frame, children before parents, first before second.
    void ForEachFrame(const std::function<void(qvFrameTreeNode&)>& visit) const;
    /// The node's parent; null for the root or a node not in the tree.
    qvFrameTreeNode* ParentOf(const qvFrameTreeNode* node) const;
    /// Whether the tree keeps the layout's rules: every node a leaf without children or a
    /// split of direction 1 or 2 with two children, no extra child blocks, split amounts
    /// within the node, children inside their parent. `outProblem` says what is wrong.
    bool Validate(std::string& outProblem) const;

    std::string name;
    int32_t treeType = kCurrent;
    std::unique_ptr<qvFrameTreeNode> root;
    int32_t threeDViewType = 0;
    double threeDHorizSplit = 0.5;
    double threeDVertSplit = 0.5;
    std::string threeDCamera[4];

    qvWorkspaceReceiver* Receiver() const { return receiver; }

private:
    /// Lays every live frame of the subtree out in its node's rectangle (only those whose
    /// rectangle differs with `onlyChanged`).
    void LayOutFrames(qvFrameTreeNode* node, bool onlyChanged);

    qvWorkspaceReceiver* receiver;
    qvWindow* frameHolder = nullptr;
    std::vector<std::unique_ptr<qvFrame>> retiredFrames;
};
