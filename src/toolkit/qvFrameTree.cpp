/*
 * Reads and writes workspace layouts as nested text blocks, and makes scaled copies of them. The
 * command handlers act on the object the stream passes in: a "begin" makes a node and pushes it on
 * the stream, and the matching "end" pops it. The end of the tree's own block checks the finished
 * layout and passes it to the receiver. Writing goes the other way, header lines first and then
 * the root's block, with a live frame's present tabs standing in for stored panel numbers.
 */
#include "toolkit/qvFrameTree.h"

#include "toolkit/qvFrame.h"
#include "toolkit/qvPanel.h"

#include "foundation/CommandEnabler.h"
#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"
#include "foundation/SaturatingInt.h"
#include "foundation/SceneTextValues.h"

#include "foundation/AttentionMessage.h"

#include <cstdlib>
#include <cstring>

// ---- Nodes -------------------------------------------------------------------------

static NameTable& NodeCommands() {
    // One table serves all nodes. It outlives each of them, so its handlers must work on the
    // object they are given and capture nothing.
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

static qvFrameTreeNode& AsNode(CommandEnabler& object) { return static_cast<qvFrameTreeNode&>(object); }

// "end <class>" with a name token of up to `size` - 1 characters.
static int EndBlock(CommandIO& stream, CommandEnabler& object, int size) {
    // `size` must not exceed this buffer. The object is popped only after the name has matched, so
    // a mismatched "end" fails and leaves it on the stream's stack.
    char name[256];
    if (stream.NextToken(name, size) != kCommandOk) return kCommandFailed;
    if (std::strcmp(name, object.ClassName()) != 0) return kCommandFailed;
    stream.PopObject();
    return kCommandOk;
}

// `node` only gives access to RegisterCommand. The handlers run later for other nodes, which reach
// them as the second argument.
static void RegisterNodeCommands(qvFrameTreeNode& node) {
    node.RegisterCommand("SplitDirection",
                         [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadSwitchInt(s, AsNode(o).splitDirection); });
    node.RegisterCommand("SplitAmount", [](CommandIO& s, CommandEnabler& o) {
        int32_t amount = 0;
        if (scenetext::ReadSwitchInt(s, amount) != kCommandOk) return kCommandFailed;
        // A negative amount is read as 0, so -5 puts the line on the left or top edge. An amount
        // too large for its split is kept here and refused when the whole tree is validated.
        AsNode(o).splitAmount = amount < 0 ? 0 : amount;
        return kCommandOk;
    });
    node.RegisterCommand("FrameRect", [](CommandIO& s, CommandEnabler& o) {
        // The four numbers come in the order WriteBody prints them: left, top, right, bottom. The
        // rectangle is set after all four were read, so a failed read leaves the old one whole.
        int32_t edges[4];
        for (int32_t& edge : edges)
            if (scenetext::ReadSwitchInt(s, edge) != kCommandOk) return kCommandFailed;
        AsNode(o).frameRect.Set(edges[0], edges[1], edges[2], edges[3]);
        return kCommandOk;
    });
    node.RegisterCommand("Panel", [](CommandIO& s, CommandEnabler& o) {
        int32_t panel = 0;
        if (scenetext::ReadSwitchInt(s, panel) != kCommandOk) return kCommandFailed;
        // Each "Panel" line adds one number, so the order of the lines becomes the order of the
        // list.
        AsNode(o).panels.push_back(panel);
        return kCommandOk;
    });
    // This is an index into the panel list and not a panel number: WriteBody prints the frame's
    // selected tab here.
    node.RegisterCommand("SelectedPanel",
                         [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadSwitchInt(s, AsNode(o).selectedPanel); });
    node.RegisterCommand("begin", [](CommandIO& s, CommandEnabler& o) {
        char name[64];
        // The class name after "begin" has to be taken off the stream so that the next token read
        // is a command of the new block.
        if (s.NextToken(name, sizeof name) != kCommandOk) return kCommandFailed;
        qvFrameTreeNode& parent = AsNode(o);
        ++parent.childBlocks;
        // Nesting deeper than any layout refuses the tree (its check fails on the extra
        // count) and makes no node, so that a damaged file cannot build a chain of nodes
        // whose destruction would run out of stack.
        if (parent.depth >= qvFrameTree::kMaxDepth) {
            // Three is above the two that validation allows, so the tree is refused even when this
            // was the node's first child block.
            parent.childBlocks = 3;
            return kCommandFailed;
        }
        // A third child block replaces the second one; the count makes the tree fail its
        // check when the block ends.
        std::unique_ptr<qvFrameTreeNode>& slot = parent.first == nullptr ? parent.first : parent.second;
        slot = std::make_unique<qvFrameTreeNode>();
        // The root stays at depth 0, so a node at depth 64 can still be made, but it can hold no
        // children. Validation uses the same bound.
        slot->depth = parent.depth + 1;
        s.PushObject(slot.get());
        return kCommandOk;
    });
    node.RegisterCommand("end", [](CommandIO& s, CommandEnabler& o) { return EndBlock(s, o, 256); });
}

qvFrameTreeNode::qvFrameTreeNode() {
    // The first node constructed fills the shared table; later ones find it filled and skip the
    // work.
    if (NodeCommands().Count() == 0) RegisterNodeCommands(*this);
}

NameTable* qvFrameTreeNode::CommandTable() const { return &NodeCommands(); }

// Scales one coordinate about the origin's edge and snaps it onto that edge when within
// 4 pixels. The sums run in doubles and the result stops at the 32-bit limits: a tree
// copied before it was checked may hold any coordinates.
static int32_t ScaleEdge(int32_t value, int32_t originStart, double factor, int32_t snapTo) {
    // With an origin from 0 to 1000 and a factor of 1.25, a right edge at 800 gives 1000; one at
    // 798 lands about 997 and snaps to 1000; one at 796 gives 995, five pixels off, and stays
    // there.
    const int32_t scaled = SaturateToInt32(originStart + (double(value) - originStart) * factor);
    // The difference is taken in 64 bits because a result stopped at a 32-bit limit could overflow
    // when `snapTo` is subtracted.
    return std::abs(int64_t(scaled) - snapTo) <= 4 ? snapTo : scaled;
}

// The panel numbers of a node: its stored ones, or its live frame's tabs and selection.
static void CopyPanelsOf(const qvFrameTreeNode& node, std::vector<int32_t>& outPanels, int32_t& outSelected) {
    // Stored numbers win over the live frame when a node has both. With neither, the list is empty
    // and the selection is 0.
    if (!node.panels.empty() || node.frame == nullptr) {
        outPanels = node.panels;
        outSelected = node.panels.empty() ? 0 : node.selectedPanel;
        return;
    }
    outPanels.clear();
    // The numbers are taken in tab order, so the frame's selected index also fits the copied list.
    for (int32_t i = 0; i < node.frame->PanelCount(); ++i) outPanels.push_back(node.frame->GetPanel(i)->PanelNumber());
    outSelected = outPanels.empty() ? 0 : node.frame->SelectedTab();
}

// The copy holds panel numbers only and gets no live frame, so it can be kept or written while the
// source's frames go on changing.
qvFrameTreeNode::qvFrameTreeNode(const qvFrameTreeNode& source, double sx, double sy, const qvRect& origin)
    : qvFrameTreeNode() {
    // A live frame's own rectangle is the current one.
    qvRect from = source.frameRect;
    if (source.frame != nullptr) source.frame->GetFrame(from);
    frameRect.left = ScaleEdge(from.left, origin.left, sx, origin.left);
    frameRect.top = ScaleEdge(from.top, origin.top, sy, origin.top);
    frameRect.right = ScaleEdge(from.right, origin.left, sx, origin.right);
    frameRect.bottom = ScaleEdge(from.bottom, origin.top, sy, origin.bottom);
    CopyPanelsOf(source, panels, selectedPanel);
    splitDirection = source.splitDirection;
    // The amount is a length, so it is scaled without the origin: 200 with sx 1.5 becomes 300. A
    // direction other than 1 takes the vertical factor.
    splitAmount = SaturateToInt32(source.splitAmount * (source.splitDirection == 1 ? sx : sy));
    // The same origin is passed to every level. An edge shared by two nodes therefore goes through
    // the same sum in both and stays shared.
    if (source.first != nullptr) first = std::make_unique<qvFrameTreeNode>(*source.first, sx, sy, origin);
    if (source.second != nullptr) second = std::make_unique<qvFrameTreeNode>(*source.second, sx, sy, origin);
}

// The keywords must match those in RegisterNodeCommands for the text to read back. A split writes
// no panel lines, and the child blocks come after the node's own values.
int qvFrameTreeNode::WriteBody(CommandIO& stream) {
    stream.PrintLine("SplitDirection %d\n", splitDirection);
    stream.PrintLine("FrameRect %d %d %d %d\n", frameRect.left, frameRect.top, frameRect.right, frameRect.bottom);
    stream.PrintLine("SplitAmount %d\n", splitAmount);
    int result = 0;
    if (frame != nullptr) {
        for (int32_t i = 0; i < frame->PanelCount(); ++i) stream.PrintLine("Panel %d\n", frame->GetPanel(i)->PanelNumber());
        stream.PrintLine("SelectedPanel %d\n", frame->SelectedTab());
    } else if (splitDirection == 0) {
        for (int32_t panel : panels) stream.PrintLine("Panel %d\n", panel);
        stream.PrintLine("SelectedPanel %d\n", selectedPanel);
    }
    // A failed first child does not keep the second from being written; the result is -1 when
    // either fails.
    if (first != nullptr && first->WriteBlock(stream) != 0) result = -1;
    if (second != nullptr && second->WriteBlock(stream) != 0) result = -1;
    return result;
}

// ---- Trees -------------------------------------------------------------------------

static NameTable& TreeCommands() {
    // Trees need a table apart from the nodes' because both register "begin" and "end" with
    // different handlers.
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

static qvFrameTree& AsTree(CommandEnabler& object) { return static_cast<qvFrameTree&>(object); }

// The position of a name is the number stored in the tree, matching the TreeType values, so
// reordering this list would change what existing text means.
static constexpr const char* kTreeTypeNames[] = {"Current", "System", "User", "Button"};
static constexpr const char* kViewTypeNames[] = {"Undefined", "One", "Two Vertical", "Two Horizontal", "Four"};

static int ReadWord(CommandIO& stream, std::string& out, int size) {
    // `size` may be at most 256, the length of this buffer. `out` keeps its old value when no
    // token can be read.
    char word[256];
    if (stream.NextToken(word, size) != kCommandOk) return kCommandFailed;
    out = word;
    return kCommandOk;
}

// The index of the word among the names, or 0.
template <size_t N>
static int32_t IndexOfName(const std::string& word, const char* const (&names)[N]) {
    // "User" among the tree types gives 2. An unknown word gives 0, which reads as "Current" for a
    // type and "Undefined" for a view.
    for (size_t i = 0; i < N; ++i)
        if (word == names[i]) return static_cast<int32_t>(i);
    return 0;
}

static void RegisterTreeCommands(qvFrameTree& tree) {
    tree.RegisterCommand("Name", [](CommandIO& s, CommandEnabler& o) { return ReadWord(s, AsTree(o).name, 256); });
    tree.RegisterCommand("TreeType", [](CommandIO& s, CommandEnabler& o) {
        std::string word;
        if (ReadWord(s, word, 64) != kCommandOk) return kCommandFailed;
        AsTree(o).treeType = IndexOfName(word, kTreeTypeNames);
        return kCommandOk;
    });
    tree.RegisterCommand("ThreeDPanelViewType", [](CommandIO& s, CommandEnabler& o) {
        std::string word;
        if (ReadWord(s, word, 64) != kCommandOk) return kCommandFailed;
        AsTree(o).threeDViewType = IndexOfName(word, kViewTypeNames);
        return kCommandOk;
    });
    tree.RegisterCommand("ThreeDPanelHorizSplit", [](CommandIO& s, CommandEnabler& o) {
        return scenetext::ReadFiniteDouble(s, AsTree(o).threeDHorizSplit);
    });
    tree.RegisterCommand("ThreeDPanelVertSplit", [](CommandIO& s, CommandEnabler& o) {
        return scenetext::ReadFiniteDouble(s, AsTree(o).threeDVertSplit);
    });
    tree.RegisterCommand("ThreeDPanelCamera1",
                         [](CommandIO& s, CommandEnabler& o) { return ReadWord(s, AsTree(o).threeDCamera[0], 64); });
    tree.RegisterCommand("ThreeDPanelCamera2",
                         [](CommandIO& s, CommandEnabler& o) { return ReadWord(s, AsTree(o).threeDCamera[1], 64); });
    tree.RegisterCommand("ThreeDPanelCamera3",
                         [](CommandIO& s, CommandEnabler& o) { return ReadWord(s, AsTree(o).threeDCamera[2], 64); });
    tree.RegisterCommand("ThreeDPanelCamera4",
                         [](CommandIO& s, CommandEnabler& o) { return ReadWord(s, AsTree(o).threeDCamera[3], 64); });
    tree.RegisterCommand("begin", [](CommandIO& s, CommandEnabler& o) {
        char name[64];
        if (s.NextToken(name, sizeof name) != kCommandOk) return kCommandFailed;
        // A second root block would replace the first and destroy its nodes. The tree owns the
        // root; the stream gets a plain pointer.
        AsTree(o).root = std::make_unique<qvFrameTreeNode>();
        s.PushObject(AsTree(o).root.get());
        return kCommandOk;
    });
    tree.RegisterCommand("end", [](CommandIO& s, CommandEnabler& o) {
        qvFrameTree& ended = AsTree(o);
        // The tree is popped before it is checked or handed over, since the receiver may take it
        // away.
        if (EndBlock(s, o, 256) != kCommandOk) return kCommandFailed;
        // A damaged layout would be built into frames that overlap or go missing: it is
        // refused, and the rest of the file reads on.
        std::string problem;
        if (!ended.Validate(problem)) {
            const std::string message = "The workspace \"" + ended.name + "\" cannot be used: " + problem + ".";
            ShowAttentionMessage(message.c_str());
            return kCommandOk;
        }
        // The receiver may take the tree over: nothing touches it afterwards.
        if (ended.Receiver() != nullptr) ended.Receiver()->WorkspaceRead(ended);
        return kCommandOk;
    });
}

qvFrameTree::qvFrameTree(qvWorkspaceReceiver* receiver) : receiver(receiver) {
    if (TreeCommands().Count() == 0) RegisterTreeCommands(*this);
}

qvFrameTree::qvFrameTree(const qvFrameTree& source, double sx, double sy, const qvRect& origin)
    : qvFrameTree(nullptr) {
    // A source without a root gives an empty tree.
    if (source.root != nullptr) root = std::make_unique<qvFrameTreeNode>(*source.root, sx, sy, origin);
}

NameTable* qvFrameTree::CommandTable() const { return &TreeCommands(); }

// A name between double quotes, its own double quotes escaped so that it reads back whole.
static void PrintQuoted(CommandIO& stream, const char* key, const std::string& text) {
    // The text is cut to 255 characters before escaping, so the cut cannot fall inside an escape
    // sequence.
    stream.PrintLine("%s \"%s\"\n", key, EscapeQuotedText(text.substr(0, qvFrameTree::kNameSize - 1).c_str()).c_str());
}

int qvFrameTree::WriteBody(CommandIO& stream) {
    PrintQuoted(stream, "Name", name);
    // A number outside the table is written as "Current", which also keeps the index within the
    // array.
    stream.PrintLine("TreeType \"%s\"\n", treeType >= 0 && treeType <= 3 ? kTreeTypeNames[treeType] : "Current");
    stream.PrintLine("ThreeDPanelViewType \"%s\"\n",
                     threeDViewType >= 1 && threeDViewType <= 4 ? kViewTypeNames[threeDViewType] : "Undefined");
    stream.PrintLine("ThreeDPanelHorizSplit %g\n", threeDHorizSplit);
    stream.PrintLine("ThreeDPanelVertSplit %g\n", threeDVertSplit);
    for (int i = 0; i < 4; ++i) {
        char key[] = "ThreeDPanelCamera1";
        // `sizeof key` counts the closing zero, so minus 2 is the place of the final digit: i = 2
        // turns the key into ThreeDPanelCamera3.
        key[sizeof key - 2] = static_cast<char>('1' + i);
        PrintQuoted(stream, key, threeDCamera[i]);
    }
    return root != nullptr ? root->WriteBlock(stream) : 0;
}

void qvFrameTree::SetDefault(int32_t panelCount, const qvRect& rect) {
    // A layout that already exists is left as it is.
    if (root != nullptr) return;
    root = std::make_unique<qvFrameTreeNode>();
    root->frameRect = rect;
    // The node stays a leaf, since its direction is still 0; the amount is just a stored value,
    // 400 for a rectangle 800 wide.
    root->splitAmount = rect.GetWidth() / 2;
    for (int32_t panel = 0; panel < panelCount; ++panel) root->panels.push_back(panel);
}

static qvFrameTreeNode* FindIn(qvFrameTreeNode* node, const qvPoint& point) {
    if (node == nullptr) return nullptr;
    // Children are asked first so that a leaf wins over the split around it. On a shared border
    // the first child wins: with leaves from 0 to 100 and 100 to 200, x = 100 finds the left one.
    // A split is returned when it holds the point but neither child does.
    if (qvFrameTreeNode* found = FindIn(node->first.get(), point); found != nullptr) return found;
    if (qvFrameTreeNode* found = FindIn(node->second.get(), point); found != nullptr) return found;
    return node->frameRect.ContainsPoint(point) ? node : nullptr;
}

qvFrameTreeNode* qvFrameTree::FindNodeAt(const qvPoint& point) const { return FindIn(root.get(), point); }

static bool HoldsPanel(const qvFrameTreeNode* node, int32_t panel) {
    if (node == nullptr) return false;
    // Just the stored numbers are compared; the tabs of a live frame are not looked at.
    for (int32_t held : node->panels)
        if (held == panel) return true;
    return HoldsPanel(node->first.get(), panel) || HoldsPanel(node->second.get(), panel);
}

bool qvFrameTree::ContainsPanel(int32_t panel) const { return HoldsPanel(root.get(), panel); }
