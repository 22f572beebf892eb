#pragma once

#include "foundation/CommandEnabler.h"
#include "foundation/qvRect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class NameTable;
class qvFrameTree;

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
    ~qvFrameTreeNode() override = default;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "qvFrameTreeNode"; }

    int32_t splitDirection = 0;
    qvRect frameRect;
    int32_t splitAmount = 0;
    std::unique_ptr<qvFrameTreeNode> first;
    std::unique_ptr<qvFrameTreeNode> second;
    std::vector<int32_t> panels;
    int32_t selectedPanel = 0;
    uint32_t dragEdges = 0;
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
    ~qvFrameTree() override = default;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "qvFrameTree"; }

    /// Only on an empty tree: one leaf with the rectangle, split amount half its width and
    /// the panels 0 to count - 1.
    void SetDefault(int32_t panelCount, const qvRect& rect);
    /// Destroys every node.
    void Clear() { root.reset(); }
    /// The first node (children before their parent, first before second) whose
    /// rectangle contains the point, edges included; null when none.
    qvFrameTreeNode* FindNodeAt(const qvPoint& point) const;
    /// Whether a stored leaf lists the panel.
    bool ContainsPanel(int32_t panel) const;

    std::string name;
    int32_t treeType = kCurrent;
    std::unique_ptr<qvFrameTreeNode> root;
    int32_t threeDViewType = 0;
    double threeDHorizSplit = 0.5;
    double threeDVertSplit = 0.5;
    std::string threeDCamera[4];

    qvWorkspaceReceiver* Receiver() const { return receiver; }

private:
    qvWorkspaceReceiver* receiver;
};
