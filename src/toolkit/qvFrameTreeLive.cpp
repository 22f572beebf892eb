/*
 * Keeps live frame windows in step with a binary layout tree. BuildFrames turns the panel numbers
 * stored in the leaves into frames filled with panels; from then on the frames, not the number
 * lists, say which panel sits where. Later work mostly walks the tree through ForEachFrame and
 * acts on nodes that have a frame. Placing a panel by rectangle or dropping a tab ends either in a
 * new tab on an existing frame or in InsertPanelAtEdge, which needs frameHolder set beforehand as
 * the parent of the new frame.
 */
#include "toolkit/qvFrameTree.h"

#include "toolkit/qvFrame.h"
#include "toolkit/qvPanel.h"

#include "foundation/AttentionMessage.h"
#include "foundation/Failure.h"

#include <cmath>
#include <cstdlib>

// The live half of the layout tree: the frames in its leaves, building them from a stored
// layout, and the docking operations that move panels between them.

qvFrameTreeNode::qvFrameTreeNode(qvFrame* liveFrame) : qvFrameTreeNode() {
    // The node takes ownership of the frame and starts from the rectangle the frame has now. With
    // null, frameRect keeps its default.
    frame.reset(liveFrame);
    if (liveFrame != nullptr) liveFrame->GetFrame(frameRect);
}

qvFrameTreeNode::~qvFrameTreeNode() {
    // Children go first, then the frame, so that no frame outlives a window it parents.
    first.reset();
    second.reset();
    frame.reset();
}

// Refreshes the cached frameRect from the live frame before returning it; a node without a frame,
// such as a split, returns the stored value. The result refers to the field itself, so copy it if
// the node may be laid out again while it is in use.
const qvRect& qvFrameTreeNode::CurrentRect() {
    if (frame != nullptr) frame->GetFrame(frameRect);
    return frameRect;
}

// Checks both forms a leaf can have: numbers before BuildFrames, tabs in a frame after it.
// Children are not looked at, so a split node with neither also gives true.
bool qvFrameTreeNode::IsEmptyLeaf() const {
    return panels.empty() && (frame == nullptr || frame->PanelCount() == 0);
}

// Makes a one-leaf tree that copies only panel numbers and the selected index; the source node
// keeps its frame. If the source is already built, its number list is empty, so the numbers are
// read from the tabs in tab order, which keeps the selected index valid. The new tree has no
// frames until BuildFrames runs.
qvFrameTree::qvFrameTree(qvFrameTreeNode& node, const qvRect& rect) : qvFrameTree(nullptr) {
    root = std::make_unique<qvFrameTreeNode>();
    root->frameRect = rect;
    if (node.frame != nullptr && node.panels.empty()) {
        for (int32_t i = 0; i < node.frame->PanelCount(); ++i)
            root->panels.push_back(node.frame->GetPanel(i)->PanelNumber());
        root->selectedPanel = node.frame->SelectedTab();
    } else {
        root->panels = node.panels;
        root->selectedPanel = node.selectedPanel;
    }
}

qvFrameTree::~qvFrameTree() {
    // The frames of the nodes go before the retired ones, all before the holder's panels.
    root.reset();
    DestroyRetiredFrames();
}

// Children are visited before their parent. The callback must not add or remove nodes, because the
// recursion still holds pointers into the tree.
static void VisitFrames(qvFrameTreeNode* node, const std::function<void(qvFrameTreeNode&)>& visit) {
    if (node == nullptr) return;
    VisitFrames(node->first.get(), visit);
    VisitFrames(node->second.get(), visit);
    if (node->frame != nullptr) visit(*node);
}

void qvFrameTree::ForEachFrame(const std::function<void(qvFrameTreeNode&)>& visit) const {
    VisitFrames(root.get(), visit);
}

// Pushes frameRect out to the windows, the reverse of CurrentRect, which would overwrite a newly
// computed rectangle with the old window position. The mark set here is what RedrawChangedFrames
// looks for.
void qvFrameTree::LayOutFrames(qvFrameTreeNode* node, bool onlyChanged) {
    VisitFrames(node, [onlyChanged](qvFrameTreeNode& n) {
        qvRect current;
        n.frame->GetFrame(current);
        if (onlyChanged && current.Equals(n.frameRect)) return;
        n.frame->LayOut(n.frameRect);
        n.frame->SetLayoutChanged(true);
    });
}

static void BuildNodeFrames(qvFrameTreeNode* node, qvWindow* window, const qvFrameTree::PanelLookup& lookup) {
    if (node == nullptr) return;
    // Existing frames are left alone, so a second run only attaches them again.
    if (node->frame == nullptr && node->IsLeaf() && !node->panels.empty()) {
        node->frame = std::make_unique<qvFrame>(node->frameRect, window);
        qvFrame& frame = *node->frame;
        for (int32_t number : node->panels) {
            qvPanel* panel = lookup ? lookup(number) : nullptr;
            if (panel == nullptr || !panel->available) continue;
            frame.AddPanel(panel, false);
            panel->Show();
            if (panel->Child() != nullptr) panel->Child()->Show();
        }
        frame.ComputeTabWidths();
        // The stored index is applied to the tabs actually added. With three stored numbers, index
        // 2 and one panel skipped, PanelCount is 2, so tab 0 is selected instead.
        if (frame.PanelCount() > 0)
            frame.SelectTab(node->selectedPanel >= 0 && node->selectedPanel < frame.PanelCount() ? node->selectedPanel : 0,
                            false);
        else
            frame.SelectTab(-1, false);
    }
    // From here the frame is the only record of the leaf's panels; numbers of skipped panels are
    // dropped too.
    node->panels.clear();
    if (node->frame != nullptr) node->frame->AttachTo(window);
    BuildNodeFrames(node->first.get(), window, lookup);
    BuildNodeFrames(node->second.get(), window, lookup);
}

void qvFrameTree::BuildFrames(qvWindow* window, const PanelLookup& lookup) {
    frameHolder = window;
    BuildNodeFrames(root.get(), window, lookup);
}

// The walk cannot stop early, so the found flag makes later frames do nothing. outSelected is left
// untouched when no frame has the panel.
bool qvFrameTree::ContainsPanel(const qvPanel* panel, bool* outSelected) const {
    bool found = false;
    ForEachFrame([&](qvFrameTreeNode& node) {
        bool selected = false;
        if (found || !node.frame->HasPanel(panel, &selected)) return;
        found = true;
        if (outSelected != nullptr) *outSelected = selected;
    });
    return found;
}

void qvFrameTree::SelectPanel(qvPanel* panel) {
    ForEachFrame([&](qvFrameTreeNode& node) {
        if (node.frame->HasPanel(panel, nullptr)) node.frame->SelectPanel(panel);
    });
}

void qvFrameTree::RemovePanel(qvPanel* panel) {
    ForEachFrame([&](qvFrameTreeNode& node) {
        if (node.frame->HasPanel(panel, nullptr)) node.frame->RemovePanel(panel);
    });
    // Pruning waits until the walk is over, since it changes the tree, and repeats until a pass
    // reports nothing removed.
    while (RemoveEmptyFrames()) {
    }
}

void qvFrameTree::RedrawFrames(bool clearHighlights) {
    ForEachFrame([&](qvFrameTreeNode& node) {
        if (clearHighlights) node.frame->ClearDropHighlight();
        node.frame->Redraw();
    });
}

void qvFrameTree::RedrawChangedFrames(bool clearHighlights) {
    ForEachFrame([&](qvFrameTreeNode& node) {
        if (clearHighlights) node.frame->ClearDropHighlight();
        if (node.frame->LayoutChanged()) node.frame->Redraw();
    });
}

// Hides the frame but keeps it alive until DestroyRetiredFrames, so code still holding a pointer
// to it does not lose it in the middle of a call.
void qvFrameTree::RetireFrame(std::unique_ptr<qvFrame> frame) {
    if (frame == nullptr) return;
    frame->Hide();
    retiredFrames.push_back(std::move(frame));
}

void qvFrameTree::DestroyRetiredFrames() {
    while (!retiredFrames.empty()) retiredFrames.pop_back();
}

qvFrameTreeNode* qvFrameTree::InsertPanelAtEdge(int32_t edge, qvFrameTreeNode* target, qvPanel* panel,
                                                double fraction) {
    // Without a panel, target becomes the root of an empty tree, which then owns it; edge and
    // fraction are ignored.
    if (panel == nullptr) {
        if (root != nullptr) {
            ShowAttentionMessage("Bad Tree Top!");
            RaiseFailure();
        }
        root.reset(target);
        RedrawFrames(true);
        return target;
    }
    qvFrameTreeNode* leaf = InsertPanelAtEdge(edge, target, panel->PanelNumber(), fraction);
    if (leaf == nullptr) return nullptr;
    // The number-based overload did the split and left the panel's number in the leaf; the frame
    // replaces that record.
    leaf->panels.clear();
    leaf->frame = std::make_unique<qvFrame>(leaf->frameRect, frameHolder);
    leaf->frame->AddPanelAndSelect(panel);
    RedrawFrames(false);
    return leaf;
}

// ---- Placing a panel by a rectangle ---------------------------------------------------------

static int64_t Area(const qvRect& r) { return int64_t(std::max(0, r.GetWidth())) * std::max(0, r.GetHeight()); }

// Zero means no known minimum, and PlacePanelByRect then falls back to an even split.
void qvFrameTree::PanelMinimumSize(const qvPanel* panel, int32_t& outWidth, int32_t& outHeight) {
    outWidth = outHeight = 0;
    if (panel == nullptr || panel->Child() == nullptr) return;
    outWidth = panel->Child()->GetMinContentWidth();
    outHeight = panel->Child()->GetMinContentHeight();
}

// Tries in order: a sole frame for an empty tree, the frame that holds nearly the whole rectangle,
// a full-width or full-height strip along the root, and last the best-overlapping frame.
void qvFrameTree::PlacePanelByRect(qvPanel* panel, const qvRect& rect, qvWindow* window) {
    if (panel == nullptr) return;
    if (window != nullptr) frameHolder = window;
    if (root == nullptr || (root->IsLeaf() && root->frame == nullptr && root->first == nullptr)) {
        auto frame = std::make_unique<qvFrame>(rect, frameHolder);
        frame->AddPanelAndSelect(panel);
        root = std::make_unique<qvFrameTreeNode>(frame.release());
        return;
    }
    enum Placement { kTabs, kTop, kBottom, kLeft, kRight };
    qvFrameTreeNode* best = nullptr;
    Placement placement = kTabs;
    double bestFraction = 0.5;
    int64_t bestOverlap = 0;
    int32_t minWidth = 0;
    int32_t minHeight = 0;
    PanelMinimumSize(panel, minWidth, minHeight);
    if (root->frame != nullptr && root->frame->PanelCount() == 0) {
        best = root.get();
        bestOverlap = Area(root->CurrentRect());
    } else {
        std::function<void(qvFrameTreeNode*)> rate = [&](qvFrameTreeNode* node) {
            if (node == nullptr) return;
            if (node->frame != nullptr) {
                const qvRect f = node->CurrentRect();
                qvRect overlap = rect;
                overlap.IntersectWith(f);
                const int64_t area = overlap.GetWidth() > 0 && overlap.GetHeight() > 0 ? Area(overlap) : 0;
                // The first frame is taken even with no overlap, so the last fallback has a
                // target. Ties keep the earlier frame.
                if (area > bestOverlap || best == nullptr) {
                    if (area > bestOverlap) bestOverlap = area;
                    best = node;
                    // Covering more than 60% of the frame means a tab: 84000 of 120000 is 0.7.
                    // Below that, the larger centre offset picks the side, so dx -120 and dy 40
                    // give kLeft.
                    if (Area(f) > 0 && double(area) / double(Area(f)) > 0.6) {
                        placement = kTabs;
                    } else {
                        const int32_t dx = rect.GetCentreX() - f.GetCentreX();
                        const int32_t dy = rect.GetCentreY() - f.GetCentreY();
                        const int32_t header = node->frame->HeaderHeight();
                        if (std::abs(dx) < std::abs(dy)) {
                            placement = dy < 0 ? kTop : kBottom;
                            // The minimum is used only if the rest of the frame stays larger than
                            // it. With minimum 100, header 20 and height 400, 220 is below 400,
                            // giving 120 / 400 = 0.3 and leaving 280.
                            bestFraction = minHeight > 0 && header + 2 * minHeight < f.GetHeight()
                                               ? double(minHeight + header) / f.GetHeight()
                                               : 0.5;
                        } else {
                            placement = dx < 0 ? kLeft : kRight;
                            bestFraction = minWidth > 0 && 2 * (minWidth + 3) < f.GetWidth()
                                               ? double(minWidth + 6) / f.GetWidth()
                                               : 0.5;
                        }
                    }
                }
            }
            rate(node->first.get());
            rate(node->second.get());
        };
        rate(root.get());
    }
    auto carryOut = [&] {
        if (placement == kTabs) {
            best->frame->AddPanelAndSelect(panel);
            return;
        }
        const int32_t edge = placement == kTop      ? kTopEdge
                             : placement == kBottom ? kBottomEdge
                             : placement == kLeft   ? kLeftEdge
                                                    : kRightEdge;
        InsertPanelAtEdge(edge, best, panel, bestFraction);
    };
    // Passes when the overlap is more than about 91% of the rectangle: 100000 against 95000
    // differs by 0.05, against 80000 by 0.25.
    if (best != nullptr && bestOverlap > 0 && std::abs(1.0 - double(Area(rect)) / double(bestOverlap)) < 0.1) {
        carryOut();
        return;
    }
    const qvRect o = root->CurrentRect();
    // A rectangle 960 wide over a root of 1000 gives 0.96 and spans the whole tree, so the root is
    // split rather than one frame. The nearer edge wins, and a tie goes to the top.
    if (o.GetWidth() > 0 && double(rect.GetWidth()) / o.GetWidth() >= 0.95) {
        const double f = minHeight > 0 ? double(minHeight + 4) / o.GetHeight() : 0.5;
        InsertPanelAtEdge(std::abs(rect.bottom - o.bottom) < std::abs(rect.top - o.top) ? kBottomEdge : kTopEdge,
                          root.get(), panel, f);
        return;
    }
    if (o.GetHeight() > 0 && double(rect.GetHeight()) / o.GetHeight() >= 0.95) {
        const double f = minWidth > 0 ? double(minWidth + 8) / o.GetWidth() : 0.5;
        InsertPanelAtEdge(std::abs(rect.left - o.left) < std::abs(rect.right - o.right) ? kLeftEdge : kRightEdge,
                          root.get(), panel, f);
        return;
    }
    if (best != nullptr) {
        carryOut();
        return;
    }
    ShowAttentionMessage("\rInsert Panel Error. Please contact Tolbrane. And try again.");
}

// ---- Dropping a torn tab --------------------------------------------------------------------

void qvFrameTree::DropTabOnFrame(qvFrame* source, int32_t tab, const qvPoint& point) {
    if (source == nullptr) return;
    qvFrameTreeNode* target = nullptr;
    int32_t zone = 0;
    ForEachFrame([&](qvFrameTreeNode& node) {
        if (target != nullptr) return;
        node.frame->ClearDropHighlight();
        const int32_t z = node.frame->DropZoneAt(point);
        // Zone 0 is a miss, and zone 1 on the source would put the tab back where it is. The
        // source's own edge zones are accepted, so a frame can be split with its own tab.
        if (z == 0 || (z == 1 && node.frame.get() == source)) return;
        target = &node;
        zone = z;
    });
    if (target == nullptr) return;
    const qvRect f = target->CurrentRect();
    // Only the dimension being split matters, and exactly twice the minimum is refused. This must
    // come before RemovePanelAt, so that a refused drop leaves the tab in its source.
    if (((zone == 2 || zone == 4) && f.GetWidth() <= 2 * kMinFrameWidth) ||
        ((zone == 8 || zone == 16) && f.GetHeight() <= 2 * kMinFrameHeight)) {
        ShowAttentionMessage("\rThere is not enough room to split this frame here.");
        return;
    }
    qvPanel* panel = source->RemovePanelAt(tab);
    if (panel == nullptr) return;
    if (zone == 1) {
        target->frame->AddPanelAndSelect(panel);
        return;
    }
    const int32_t edge = zone == 2 ? kLeftEdge : zone == 4 ? kRightEdge : zone == 8 ? kTopEdge : kBottomEdge;
    InsertPanelAtEdge(edge, target, panel, 0.5);
}
