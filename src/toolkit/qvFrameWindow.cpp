/*
 * Lays out a window of panels: a tree of frames between a top bar and a bottom bar of workspace
 * controls, with an optional strip for one more panel beneath the frames. The frames sit in a
 * holder window, which paints the margin around them and turns a drag on its lower edge into a new
 * strip height. OnSize does the placing, so methods that change the strip finish by calling it. A
 * torn tab needs two steps: TrackTornTab records the edge under the pointer, and DropTornTab acts
 * on it. HandleEvent routes menu and button commands to callbacks, each tested before it is
 * called.
 */
#include "toolkit/qvFrameWindow.h"

#include "toolkit/qvAlert.h"
#include "foundation/qvColor.h"
#include "toolkit/qvDevice.h"
#include "toolkit/qvDrawingItem.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvFrame.h"
#include "toolkit/qvFrameTree.h"
#include "toolkit/qvPicture.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvMenu.h"

#include "foundation/AttentionMessage.h"
#include "foundation/Failure.h"
#include "foundation/SystemUtilities.h"

#include "platform/UIServices.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

// Channels are 16 bits wide, with the 8-bit value repeated in both bytes: 0x30 becomes 0x3030, the
// same as 0x30 * 257. The constructor scales the bar's pixel in the same way.
static const qvColor kFrameWindowColor(0x3030, 0x3030, 0x3030, 0);
static const qvColor kHolderBorderColor(0x2A2A, 0x2A2A, 0x2A2A, 0);
static const qvColor kEdgeHighlightColor(0xF0F0, 0xA0A0, 0x2020, 0);
static constexpr const char* kButtonToolTip = "Arrange panel positions. Alt/Option click to clear.";
static constexpr const char* kUnassigned = "- unassigned -";
static constexpr const char* kNoRoomMessage = "\rThere is not enough room to split this frame here.";

// Bar heights shared by every frame window: the bottom bar is 16 pixels until a frame
// window has loaded its picture.
static int32_t bottomBarHeight = 16;
// Zero stands for no top bar: Draw then skips its picture and OnSize starts the layout area at the
// window's top.
static int32_t topBarHeight = 0;

int32_t qvFrameWindow::BottomBarHeight() { return bottomBarHeight; }
int32_t qvFrameWindow::TopBarHeight() { return topBarHeight; }

// A picture stretched over a rectangle of the device.
static void StretchPicture(qvDevice& device, const qvPicture& picture, const qvRect& rect) {
    // Without pixels or a device context nothing is drawn, so callers need not test for either.
    if (!picture.HasPixels() || device.GetDC() == nullptr) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = picture.GetWidth();
    // A negative height tells GDI that the first row in memory is the top one, which matches
    // passing the address of pixel 0, 0. A positive height would show the picture upside down.
    info.bmiHeader.biHeight = -picture.GetHeight();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = WORD(picture.BitCount());
    info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(device.GetDC(), rect.left, rect.top, rect.GetWidth(), rect.GetHeight(), 0, 0, picture.GetWidth(),
                  picture.GetHeight(), picture.PixelAddress(0, 0), &info, DIB_RGB_COLORS, SRCCOPY);
}

// ---- qvFrameHolderWindow --------------------------------------------------------------------

qvFrameHolderWindow::qvFrameHolderWindow(const qvRect& rect, qvFrameWindow* window)
    : qvPanel(rect, window, "Frame Holder", kFrameHolderNumber), frameWindow(window) {
    SetBackgroundColor(kHolderBorderColor, false);
}

// Only the four margin strips are painted, each kMargin thick. The top and bottom strips come
// after the side ones, so the corners take the colour of the top or bottom strip even while a side
// is highlighted.
bool qvFrameHolderWindow::Draw(qvEvent&) {
    qvPaintDevice device(this);
    if (device.GetDC() == nullptr) return true;
    qvRect local;
    GetLocalBounds(local);
    const int32_t W = local.GetWidth();
    const int32_t H = local.GetHeight();
    const qvBrush border(kHolderBorderColor);
    const qvBrush highlight(kEdgeHighlightColor);
    // Zones 2, 3, 4 and 5 are the left, right, top and bottom edges, as TrackTornTab sets them; 0
    // highlights nothing.
    const int32_t zone = frameWindow != nullptr ? frameWindow->EdgeZone() : 0;
    device.FillRect(qvRect(0, 0, kMargin, H), zone == 2 ? highlight : border);
    device.FillRect(qvRect(W - kMargin, 0, W, H), zone == 3 ? highlight : border);
    device.FillRect(qvRect(0, 0, W, kMargin), zone == 4 ? highlight : border);
    device.FillRect(qvRect(0, H - kMargin, W, H), zone == 5 ? highlight : border);
    return true;
}

// The resource of the cursor that shows a split can be dragged up and down.
static constexpr int kTopBottomCursor = 364;

// The holder's bottom margin doubles as the handle of the split, because OnSize puts the strip
// directly below the holder. With no strip showing there is nothing to drag, so the margin then
// acts like the rest of the panel.
bool qvFrameHolderWindow::OnBottomSplit(int32_t y) const {
    return frameWindow != nullptr && frameWindow->ShownBottomPanelHeight() > 0 && y >= frame.GetHeight() - kMargin &&
           y < frame.GetHeight();
}

bool qvFrameHolderWindow::OnMouseDown(qvEvent& event) {
    if (!OnBottomSplit(event.position.y)) return qvPanel::OnMouseDown(event);
    draggingSplit = true;
    // The holder's top stays where it is while the split moves, so its coordinates serve.
    pressY = event.position.y;
    // Takes the height on screen, not the one asked for, which may be zero for an automatic height
    // and would make the split jump at the first move.
    pressHeight = frameWindow->ShownBottomPanelHeight();
    // Capture keeps the moves and the release coming here when the pointer leaves the thin margin;
    // OnMouseUp gives it back.
    CaptureMouse();
    return false;
}

bool qvFrameHolderWindow::OnMouseMove(qvEvent& event) {
    if (draggingSplit) {
        // Moving up makes the strip taller: pressed at y 400 with a height of 150, a move to y 380
        // asks for 150 + 400 - 380 = 170. Working from the press instead of the previous move
        // keeps errors from adding up when the height is limited.
        frameWindow->SetBottomPanelHeight(pressHeight + pressY - event.position.y);
        return false;
    }
    const bool onSplit = OnBottomSplit(event.position.y);
    // The cursor is set on each move, so it goes back to the arrow as soon as the pointer is off
    // the split.
    GetUIServices().SetCursor(onSplit ? kTopBottomCursor : kArrowCursor);
    return onSplit ? false : qvPanel::OnMouseMove(event);
}

bool qvFrameHolderWindow::OnMouseUp(qvEvent& event) {
    if (!draggingSplit) return qvPanel::OnMouseUp(event);
    // The flag is cleared before the capture is released, so a move arriving from then on is no
    // longer taken for part of the drag.
    draggingSplit = false;
    ReleaseMouse();
    GetUIServices().SetCursor(kArrowCursor);
    return false;
}

// ---- qvFrameWindow --------------------------------------------------------------------------

qvFrameWindow::qvFrameWindow(const qvRect& rect, qvWindow* parentWindow, const char* title, bool topBar,
                             const qvFrameTree* workspace)
    : qvWindow(rect, parentWindow, title, true, parentWindow == nullptr, false, false, true), showTopBar(topBar) {
    Create();
    SetBackgroundColor(kFrameWindowColor, false);
    bottomBarPicture = std::make_unique<qvPicture>(kBottomBarPicture);
    secondBottomPicture = std::make_unique<qvPicture>(kSecondBottomPicture);
    topBarPicture = std::make_unique<qvPicture>(kTopBarPicture);
    // All three pictures are required, even in a window without a top bar: BuildTopBar passes the
    // top picture on by reference, and the bottom one supplies the bar height and the caption
    // colour.
    if (!bottomBarPicture->HasPixels() || !secondBottomPicture->HasPixels() || !topBarPicture->HasPixels())
        RaiseFailure();
    bottomBarHeight = bottomBarPicture->GetHeight();
    topBarHeight = showTopBar ? topBarPicture->GetHeight() : 0;
    qvRect local;
    GetLocalBounds(local);
    // The holder starts at the window's full size and the controls below get placeholder
    // rectangles; the OnSize call that ends the constructor puts them where they belong.
    layoutArea = std::make_unique<qvFrameHolderWindow>(local, this);
    layoutArea->Show();
    // The caption takes the bar's own colour, that of its picture's centre pixel.
    const uint8_t* centre =
        bottomBarPicture->PixelAddress(bottomBarPicture->GetWidth() / 2, bottomBarPicture->GetHeight() / 2);
    // The pixel's bytes run blue, green, red, hence the reversed indexes. Multiplying by 257
    // spreads 0 to 255 over 0 to 65535. When there is no such pixel the window's own colour is
    // used.
    const qvColor barColor = centre != nullptr ? qvColor(uint16_t(centre[2] * 257), uint16_t(centre[1] * 257),
                                                         uint16_t(centre[0] * 257), 0)
                                               : kFrameWindowColor;
    workspaceCaption = std::make_unique<qvCaption>(qvRect(0, 0, 60, 15), this, "Workspace:", 0,
                                                   qvCaption::kAlignNone, &barColor, true);
    workspaceMenu = std::make_unique<qvMenu>(qvRect(0, 0, 75, 15), this, kWorkspaceMenuId);
    for (int32_t i = 0; i < kWorkspaceButtonCount; ++i) {
        // The ids are consecutive, which lets HandleEvent find the slot by subtracting
        // kFirstWorkspaceButtonId.
        workspaceButtons[i] = std::make_unique<qvButton>(qvRect(0, 0, 100, 15), this, "", kFirstWorkspaceButtonId + i);
        workspaceButtons[i]->SetToolTip(kButtonToolTip, true);
    }
    edgeZone = 0;
    if (workspace != nullptr && workspace->root != nullptr) {
        // The window works on a tree of its own, copied at scale 1, so later resizing and drops
        // leave the given workspace as it was. Without a usable workspace the window starts with
        // one empty frame.
        layout = std::make_unique<qvFrameTree>(*workspace, 1.0, 1.0, workspace->root->frameRect);
        layout->SetFrameHolder(layoutArea.get());
    } else {
        ResetLayout();
    }
    // OnSize takes nothing from its event, so a blank one is enough to run the layout from here
    // and from the bottom panel's methods.
    qvEvent size;
    OnSize(size);
}

qvFrameWindow::~qvFrameWindow() {
    // Frames hand their panels back to the layout area, which goes last.
    layout.reset();
    for (auto& button : workspaceButtons) button.reset();
    workspaceMenu.reset();
    workspaceCaption.reset();
    barMenus.clear();
    barButtons.clear();
    layoutArea.reset();
}

// The builder puts its controls into barButtons and barMenus, which belong to this window and are
// emptied in its destructor. An empty builder only causes a redraw.
void qvFrameWindow::BuildTopBar(const TopBarBuilder& builder) {
    if (builder) builder(*this, 5, 2, *topBarPicture, barButtons, barMenus);
    RequestRedraw();
}

// An index outside the row of buttons gives null instead of reading past the array.
qvButton* qvFrameWindow::WorkspaceButton(int32_t index) const {
    return index >= 0 && index < kWorkspaceButtonCount ? workspaceButtons[index].get() : nullptr;
}

// Rebuilds the menu and the button labels from the current names, so it can be called after any
// change to them. Each group of items has its own base value, and HandleEvent tells the commands
// apart by these ranges. Both the system and the user items must lie at or above
// kSystemWorkspaceBase, since that is the one test that leads to applying a workspace.
void qvFrameWindow::BuildWorkspaceMenu() {
    const WorkspaceNames names = namesSource ? namesSource() : WorkspaceNames{};
    workspaceMenu->Clear();
    workspaceMenu->AddItem("Select", kSelectValue);
    workspaceMenu->AddSeparator();
    workspaceMenu->AddItem("Save User Workspace...", kSaveUserWorkspaceValue);
    workspaceMenu->AddSeparator();
    auto assign = std::make_unique<qvMenu>(qvRect(0, 0, 75, 15), this, kWorkspaceMenuId, false, true);
    for (int32_t i = 0; i < kWorkspaceButtonCount; ++i)
        assign->AddItem(("Button " + std::to_string(i + 1)).c_str(), kAssignButtonBase + 1 + i);
    // Only an observing pointer is kept, since release gives the submenu away in the next step.
    // The same goes for deleteMenu.
    assignMenu = assign.get();
    workspaceMenu->AddSubMenu("Assign Current Workspace To", assign.release());
    auto remove = std::make_unique<qvMenu>(qvRect(0, 0, 75, 15), this, kWorkspaceMenuId, false, true);
    for (size_t i = 0; i < names.user.size(); ++i)
        remove->AddItem(names.user[i].c_str(), kDeleteUserBase + int32_t(i));
    // A delete item carries its position in names.user, and HandleEvent passes that position on,
    // so the receiver of deleteUserWorkspace has to number the workspaces in the same order.
    deleteMenu = remove.get();
    workspaceMenu->AddSubMenu("Delete User Workspace", remove.release());
    if (!names.system.empty()) {
        workspaceMenu->AddSeparator();
        for (size_t i = 0; i < names.system.size(); ++i)
            workspaceMenu->AddItem(names.system[i].c_str(), kSystemWorkspaceBase + int32_t(i));
    }
    if (!names.user.empty()) {
        workspaceMenu->AddSeparator();
        for (size_t i = 0; i < names.user.size(); ++i)
            workspaceMenu->AddItem(names.user[i].c_str(), kUserWorkspaceBase + int32_t(i));
    }
    for (int32_t i = 0; i < kWorkspaceButtonCount; ++i) {
        // The list of button names may be shorter than the row of buttons; a missing name and an
        // empty one both count as unassigned.
        const bool assigned = size_t(i) < names.buttons.size() && !names.buttons[size_t(i)].empty();
        workspaceButtons[i]->SetLabel(assigned ? names.buttons[size_t(i)].c_str() : kUnassigned);
    }
    workspaceMenu->SetTitle("Select", false, false);
}

// Replaces the tree with a single frame that holds no panel and fills the holder inside its
// margin. The new tree has no root yet, so the node goes in with no neighbour to split.
void qvFrameWindow::ResetLayout() {
    layout = std::make_unique<qvFrameTree>();
    layout->SetFrameHolder(layoutArea.get());
    qvRect area;
    layoutArea->GetLocalBounds(area);
    area.Inset(qvFrameHolderWindow::kMargin, qvFrameHolderWindow::kMargin);
    auto* node = new qvFrameTreeNode(new qvFrame(area, layoutArea.get()));
    layout->InsertPanelAtEdge(0, node, nullptr, 0.0);
}

// The panel is kept by plain pointer, and a replaced one is hidden, not deleted. A new panel stays
// hidden until ShowBottomPanel(true); null takes the strip away, and OnSize returns its room to
// the frames.
void qvFrameWindow::SetBottomPanel(qvPanel* panel) {
    if (bottomPanel != nullptr && bottomPanel != panel) bottomPanel->Hide();
    bottomPanel = panel;
    bottomPanelShown = false;
    if (panel != nullptr) panel->Hide();
    qvEvent size;
    OnSize(size);
}

void qvFrameWindow::SetBottomPanelHeight(int32_t height) {
    // Zero, which negative values also become, means no fixed height: BottomStripHeight then picks
    // one from the room and the content.
    bottomPanelHeight = std::max(0, height);
    qvEvent size;
    OnSize(size);
    // The height kept is the one given, within what the window allows now.
    if (bottomPanelHeight > 0 && IsBottomPanelShown()) bottomPanelHeight = ShownBottomPanelHeight();
}

// The bottom panel's height in a window whose room between the bars is `room`.
static int32_t BottomStripHeight(int32_t room, int32_t asked, int32_t useful, int32_t minimum) {
    // The content's minimum may claim at most half of the room. With a room of 500 and a minimum
    // of 300, floor is 250.
    const int32_t floor = std::min(std::max(minimum, 0), room / 2);
    // An unset height becomes a fifth of the room, or the useful content height if that is larger:
    // a room of 500 and useful content of 80 give 100.
    const int32_t wanted = asked > 0 ? asked : std::max(room / 5, useful);
    // The frames keep kMinLayoutHeight as long as floor allows it. The inner max stops the upper
    // limit from falling below floor in a small window, because std::clamp is undefined when its
    // limits cross.
    return std::clamp(wanted, floor, std::max(floor, room - qvFrameWindow::kMinLayoutHeight));
}

int32_t qvFrameWindow::ShownBottomPanelHeight() const {
    if (!IsBottomPanelShown()) return 0;
    // Must come to the same room as OnSize computes, which holds because OnSize stores the client
    // size in frame before it asks for this height.
    const int32_t room = std::max(0, frame.GetHeight() - topBarHeight - bottomBarHeight);
    const qvPanelChild* child = bottomPanel->Child();
    // A panel without a child has no content to measure, so only the asked height or a fifth of
    // the room counts.
    if (child == nullptr) return BottomStripHeight(room, bottomPanelHeight, 0, 0);
    return BottomStripHeight(room, bottomPanelHeight, child->GetUsefulContentHeight(), child->GetMinContentHeight());
}

void qvFrameWindow::ShowBottomPanel(bool show) {
    // With no panel set the call does nothing, and bottomPanelShown keeps its value.
    if (bottomPanel == nullptr) return;
    bottomPanelShown = show;
    if (show) {
        bottomPanel->Show();
        if (bottomPanel->Child() != nullptr) bottomPanel->Child()->Show();
    } else {
        bottomPanel->Hide();
    }
    qvEvent size;
    OnSize(size);
}

// Every node holds its rectangle in the same coordinates, not relative to its parent, so the whole
// subtree moves by one offset.
static void OffsetNodes(qvFrameTreeNode* node, int32_t dx, int32_t dy) {
    if (node == nullptr) return;
    node->frameRect.Offset(dx, dy);
    OffsetNodes(node->first.get(), dx, dy);
    OffsetNodes(node->second.get(), dx, dy);
}

void qvFrameWindow::ApplyWorkspace(const qvFrameTree& tree) {
    if (tree.root == nullptr) return;
    qvRect area;
    layoutArea->GetLocalBounds(area);
    area.Inset(qvFrameHolderWindow::kMargin, qvFrameHolderWindow::kMargin);
    const qvRect s = tree.root->frameRect;
    // An empty root rectangle cannot be scaled, as its size is the divisor below. Returning here
    // leaves the present layout untouched.
    if (s.GetWidth() <= 0 || s.GetHeight() <= 0) return;
    // Scaling works about the area's corner, so the workspace's root is first moved onto
    // it: a workspace whose root starts elsewhere (made for another window, or written at
    // 0, 0) would otherwise spread past the area's edges, where no press reaches it.
    qvFrameTree placed(tree, 1.0, 1.0, s);
    OffsetNodes(placed.root.get(), area.left - s.left, area.top - s.top);
    // The old frames go before the new ones take the panels.
    layout.reset();
    // Width and height scale separately. A root of 800 by 600 put into an area of 1200 by 900
    // gives 1.5 for both, so a split 400 from the root's left edge ends up 600 from the area's.
    // Reading from placed, not tree, means the argument is no longer needed once the old layout is
    // gone.
    layout = std::make_unique<qvFrameTree>(placed, double(area.GetWidth()) / s.GetWidth(),
                                           double(area.GetHeight()) / s.GetHeight(), area);
    layout->SetFrameHolder(layoutArea.get());
    // The holder is set before the frames are built in it, and panelSource is what the tree gets
    // its panels from.
    layout->BuildFrames(layoutArea.get(), panelSource);
    RedrawAllFrames();
    RequestRedraw();
}

qvRect qvFrameWindow::GetLayoutRect() const {
    // One pixel each way instead of an empty rectangle, so code that divides by the layout's size
    // does not divide by zero.
    if (layout == nullptr || layout->root == nullptr) return qvRect(0, 0, 1, 1);
    return layout->root->CurrentRect();
}

bool qvFrameWindow::ContainsPanel(const qvPanel* panel, bool* outSelected) const {
    return layout != nullptr && layout->ContainsPanel(panel, outSelected);
}

void qvFrameWindow::SelectPanel(qvPanel* panel) {
    if (layout != nullptr) layout->SelectPanel(panel);
}

qvFrameTreeNode* qvFrameWindow::FindNodeAt(const qvPoint& point) const {
    return layout != nullptr ? layout->FindNodeAt(point) : nullptr;
}

void qvFrameWindow::RemovePanel(qvPanel* panel) {
    if (layout == nullptr) return;
    layout->RemovePanel(panel);
    Refresh();
    RedrawAllFrames();
}

// Puts the panel back at its remembered place, held as fractions of the layout's left, top, right
// and bottom. In a layout 1000 wide starting at 3, a left fraction of 0.25 gives 3 + 250 = 253;
// the conversion drops any remainder.
void qvFrameWindow::OpenPanel(qvPanel* panel) {
    if (layout == nullptr || panel == nullptr) return;
    const qvRect o = GetLayoutRect();
    const auto& f = panel->locationFractions;
    const qvRect rect(int32_t(o.left + o.GetWidth() * f[0]), int32_t(o.top + o.GetHeight() * f[1]),
                      int32_t(o.left + o.GetWidth() * f[2]), int32_t(o.top + o.GetHeight() * f[3]));
    layout->PlacePanelByRect(panel, rect, layoutArea.get());
    Refresh();
    RedrawAllFrames();
}

void qvFrameWindow::RemoveEmptyFrames() {
    if (layout == nullptr) return;
    layout->RemoveEmptyFrames();
    RedrawAllFrames();
}

void qvFrameWindow::DistributeRects() {
    if (layout != nullptr) layout->DistributeRects();
}

void qvFrameWindow::DistributeChangedRects() {
    if (layout != nullptr) layout->DistributeChangedRects();
}

void qvFrameWindow::RedrawChangedFrames() {
    RequestRedraw();
    if (layout != nullptr) layout->RedrawChangedFrames(true);
}

void qvFrameWindow::RedrawAllFrames() {
    if (layout != nullptr) layout->RedrawFrames(true);
}

void qvFrameWindow::CollectSplitLines(const qvPoint& point, std::vector<qvFrameTreeNode*>& list) const {
    if (layout != nullptr) layout->CollectSplitLines(point, list);
}

void qvFrameWindow::CollectEdgeNodes(const qvPoint& point, std::vector<qvFrameTreeNode*>& list) const {
    if (layout != nullptr) layout->CollectEdgeNodes(point, list);
}

bool qvFrameWindow::IsOnLayoutBorder(const qvPoint& point) const {
    qvRect area;
    layoutArea->GetLocalBounds(area);
    constexpr int32_t kGrab = qvFrame::kBorder + qvFrameHolderWindow::kMargin;
    // The test is the negation of being well inside, so points beyond the holder count as on the
    // border too. The point is in the holder's coordinates.
    return !(point.x >= kGrab && point.x < area.GetWidth() - kGrab && point.y >= kGrab &&
             point.y < area.GetHeight() - kGrab);
}

void qvFrameWindow::TrackTornTab(qvFrame*, int32_t, const qvPoint& point) {
    qvRect area;
    layoutArea->GetLocalBounds(area);
    const int32_t W = area.GetWidth();
    const int32_t H = area.GetHeight();
    constexpr int32_t m = qvFrameHolderWindow::kMargin;
    // The earlier zone is kept so that the holder is redrawn once more when the pointer leaves an
    // edge; otherwise its highlight would stay on screen.
    const int32_t before = edgeZone;
    // The sides are tested before top and bottom, so a corner belongs to the left or right edge.
    // Each test is open outwards: a point past the holder still picks the edge it went over.
    if (point.x < m)
        edgeZone = 2;
    else if (point.x > W - m - 1)
        edgeZone = 3;
    else if (point.y < m)
        edgeZone = 4;
    else if (point.y > H - m - 1)
        edgeZone = 5;
    else
        edgeZone = 0;
    if (before != 0 || edgeZone != 0) layoutArea->Refresh();
    // Frames hear of the point in the edge zones as well, which lets them drop a highlight from an
    // earlier position.
    if (layout != nullptr)
        layout->ForEachFrame([&](qvFrameTreeNode& node) { node.frame->UpdateDropHighlight(point); });
}

// Relies on edgeZone as the last TrackTornTab left it. An edge zone splits the whole layout and
// puts the panel along that side; zone 0 leaves the drop to the tree, which works from the point.
void qvFrameWindow::DropTornTab(qvFrame* frame, int32_t tab, const qvPoint& point) {
    if (layout == nullptr || frame == nullptr) return;
    if (edgeZone != 0) {
        // The parameter named frame hides the window's own member, hence this->frame.
        const int32_t W = this->frame.GetWidth();
        const int32_t H = this->frame.GetHeight();
        const bool across = edgeZone == 2 || edgeZone == 3;
        // Splitting needs room for two frames of minimum size in the direction of the split: width
        // for a side edge, height for top or bottom.
        if ((across && W <= 2 * qvFrameTree::kMinFrameWidth) || (!across && H <= 2 * qvFrameTree::kMinFrameHeight)) {
            ShowAttentionMessage(kNoRoomMessage);
        } else if (qvPanel* panel = frame->GetPanel(tab)) {
            int32_t m = 0;
            int32_t n = 0;
            qvFrameTree::PanelMinimumSize(panel, m, n);
            const qvRect o = GetLayoutRect();
            // The new frame gets the panel's minimum width plus 8 when twice that fits in the
            // layout, otherwise half. A minimum of 192 in a layout 1000 wide gives 200 / 1000 =
            // 0.2, while 600 gives 0.5 because 2 * 608 exceeds 1000. Height works alike, with 20
            // added.
            const double widthFraction = m >= 1 && 2 * (m + 8) < o.GetWidth() ? double(m + 8) / o.GetWidth() : 0.5;
            const double heightFraction =
                n >= 1 && 2 * (n + 20) < o.GetHeight() ? double(n + 16 + 4) / o.GetHeight() : 0.5;
            // The panel leaves its old frame before it is inserted, so it is not held by two
            // frames at once.
            frame->RemovePanelAt(tab);
            const int32_t edge = edgeZone == 2   ? qvFrameTree::kLeftEdge
                                 : edgeZone == 3 ? qvFrameTree::kRightEdge
                                 : edgeZone == 4 ? qvFrameTree::kTopEdge
                                                 : qvFrameTree::kBottomEdge;
            layout->InsertPanelAtEdge(edge, layout->root.get(), panel, across ? widthFraction : heightFraction);
        }
        // Cleared after a refused drop too, so that the holder's highlight goes away and the next
        // drop starts fresh.
        edgeZone = 0;
        layoutArea->Refresh();
        RequestRedraw();
    } else {
        layout->DropTabOnFrame(frame, tab, point);
    }
    // Repeats until the tree reports that no more was removed, as one pass need not be enough.
    while (layout->RemoveEmptyFrames()) {
    }
    RedrawAllFrames();
    RequestRedraw();
}

bool qvFrameWindow::OnSize(qvEvent&) {
    // The holder is made partway through the constructor; a size event before that has nothing to
    // place.
    if (layoutArea == nullptr) return true;
    RECT client;
    // Keeps the frame's origin but takes its size from the client area. This has to come first,
    // because ShownBottomPanelHeight below reads the height from frame.
    if (GetClientRect(GetNativeHandle(), &client)) StoreFrame(qvRect(frame.left, frame.top, frame.left + client.right,
                                                                      frame.top + client.bottom));
    qvRect local;
    GetLocalBounds(local);
    const int32_t W = local.GetWidth();
    const int32_t H = local.GetHeight();
    const int32_t room = std::max(0, H - topBarHeight - bottomBarHeight);
    qvRect area;
    // A panel may change its minimum height when it is first laid out with a parent (the
    // timeline does): the strip is then placed once more at the height that allows.
    for (int32_t pass = 0, placed = -1; pass < 2 && placed != ShownBottomPanelHeight(); ++pass) {
        const int32_t bottomHeight = placed = ShownBottomPanelHeight();
        area.SetFromOriginSize(0, topBarHeight, W, room - bottomHeight);
        layoutArea->SetFrameAndLayout(area, true);
        if (bottomHeight > 0) {
            qvRect strip;
            // Starts exactly where the holder ends, which puts the holder's bottom margin, the
            // drag handle, along the strip's upper edge.
            strip.SetFromOriginSize(0, area.bottom, W, bottomHeight);
            bottomPanel->SetFrameAndLayout(strip, true);
        }
    }
    qvRect inner(0, 0, area.GetWidth(), area.GetHeight());
    inner.Inset(qvFrameHolderWindow::kMargin, qvFrameHolderWindow::kMargin);
    if (layout != nullptr && layout->root != nullptr) {
        // The root's rectangle is read before FitToRect changes it, since the fit needs the old
        // extent beside the new one.
        const qvRect old = layout->root->CurrentRect();
        layout->root->FitToRect(inner, old, inner);
        layout->DistributeRects();
    }
    if (workspaceCaption != nullptr) workspaceCaption->SetFrame(qvRect(5, H - 16, 5 + 60, H - 16 + 15));
    if (workspaceMenu != nullptr) workspaceMenu->SetFrame(qvRect(75, H - 17, 75 + 75, H - 17 + 15));
    for (int32_t i = 0; i < kWorkspaceButtonCount; ++i) {
        // The controls are created after the holder, so a size event between the two finds some of
        // them still null.
        if (workspaceButtons[i] == nullptr) continue;
        // Buttons are 100 wide with gaps of 10, so they start at 170, 280, 390 and so on; y counts
        // up from the bottom, which keeps them on the bar at any window height.
        const int32_t x = 170 + 110 * i;
        workspaceButtons[i]->SetFrame(qvRect(x, H - 17, x + 100, H - 17 + 15));
    }
    RequestRedraw();
    return true;
}

bool qvFrameWindow::Draw(qvEvent& event) {
    // Retired frames are destroyed before anything is painted, and ahead of the device check, so
    // this happens even when no painting can be done.
    if (layout != nullptr) layout->DestroyRetiredFrames();
    qvPaintDevice device(this);
    if (device.GetDC() == nullptr) return false;
    qvRect local;
    GetLocalBounds(local);
    PaintBackground(device, false);
    // The bars' pictures are stretched across the window.
    if (topBarHeight > 0) StretchPicture(device, *topBarPicture, qvRect(0, 0, local.GetWidth(), topBarHeight));
    StretchPicture(device, *bottomBarPicture,
                   qvRect(0, local.GetHeight() - bottomBarHeight, local.GetWidth(), local.GetHeight()));
    (void)event;
    return false;
}

bool qvFrameWindow::OnMouseUp(qvEvent&) {
    RequestRedraw();
    return true;
}

// The name goes in as the suggested text and comes back as the answer. On cancel or an empty
// answer it returns false and leaves the name unchanged.
bool qvFrameWindow::AskWorkspaceName(std::string& name) {
    qvInputDialog dialog(1084, nullptr, "Set workspace name:", 1004, 1003, name.c_str(), nullptr);
    char text[qvInputDialog::kTextSize] = "";
    if (dialog.AskText(text) != 0 || text[0] == '\0') return false;
    name = text;
    return true;
}

// Switching workspaces keeps the cameras the user looks through: between a one- or two-view
// layout (1, 2) and a three- or four-view one (3, 4) the first two views trade cameras.
void qvFrameWindow::ApplyButtonKeepingCameras(int32_t slot) {
    ViewLayout views;
    // Read before the workspace is applied, because applying it may change the views and their
    // cameras.
    const bool hasViews = viewAccess.get && viewAccess.get(views);
    const qvFrameTree* target = workspaceCommands.buttonWorkspace ? workspaceCommands.buttonWorkspace(slot) : nullptr;
    if (hasViews && target != nullptr) {
        const auto few = [](int32_t type) { return type == 1 || type == 2; };
        const auto many = [](int32_t type) { return type == 3 || type == 4; };
        const int32_t next = target->threeDViewType;
        // Going from type 1 to type 4 swaps the first two cameras; going from 1 to 2, or from 3 to
        // 4, leaves them in place.
        if ((few(views.type) && many(next)) || (many(views.type) && few(next)))
            std::swap(views.cameras[0], views.cameras[1]);
    }
    if (workspaceCommands.applyButton) workspaceCommands.applyButton(slot);
    // Done after applyButton so that the user's cameras replace whatever the workspace brought,
    // whether or not they were swapped.
    if (hasViews && viewAccess.setCameras) viewAccess.setCameras(views.cameras);
    SetCursorResource(kArrowCursor);
}

// Alt is tested first and only ever clears. Next, an unassigned button, Shift or a value of 1
// stores the current layout in the slot, and a plain click on an assigned button applies it. The
// slot must be in range, which HandleEvent checks before calling.
bool qvFrameWindow::HandleWorkspaceButton(int32_t slot, const qvEvent& event) {
    qvButton* button = workspaceButtons[slot].get();
    const WorkspaceNames names = namesSource ? namesSource() : WorkspaceNames{};
    const std::string current = size_t(slot) < names.buttons.size() ? names.buttons[size_t(slot)] : std::string();
    const bool assigned = !current.empty();
    if (event.alt && assigned) {
        char message[512];
        // snprintf cuts off a title too long for the buffer, so the question stays terminated.
        std::snprintf(message, sizeof message, "\rWould you like to clear this button?\r\rCurrently named: %s",
                      button->GetTitle());
        if (ShowAlert(nullptr, message, "Yes", "No", nullptr, 0, nullptr) == 1) {
            if (workspaceCommands.clearButton) workspaceCommands.clearButton(slot);
            button->SetLabel(kUnassigned);
        }
    } else if (event.alt) {
        // Clearing a button that holds nothing does nothing.
    } else if (!assigned || event.shift || event.value == 1) {
        std::string name = assigned ? current : std::string("Workspace");
        if (AskWorkspaceName(name) && layout != nullptr && layout->root != nullptr) {
            // A copy at scale 1, so later changes to the layout do not reach the stored workspace.
            // It is handed over to assignButton by move and must not be used after that.
            auto tree = std::make_unique<qvFrameTree>(*layout, 1.0, 1.0, layout->root->frameRect);
            tree->treeType = qvFrameTree::kButton;
            tree->name = name;
            ViewLayout views;
            if (viewAccess.get && viewAccess.get(views)) {
                tree->threeDViewType = views.type;
                tree->threeDHorizSplit = views.horizSplit;
                tree->threeDVertSplit = views.vertSplit;
                for (int32_t i = 0; i < 4; ++i) tree->threeDCamera[i] = views.cameras[i];
            }
            button->SetLabel(name.c_str());
            if (workspaceCommands.assignButton) workspaceCommands.assignButton(slot, std::move(tree));
        }
    } else {
        ApplyButtonKeepingCameras(slot);
    }
    button->RequestRedraw();
    return false;
}

// Asks for the name of a workspace to save until the user gives one that may be used or
// cancels: a System workspace's name is refused, a User workspace's name is overwritten
// only when the user agrees.
void qvFrameWindow::SaveWorkspaceAs(int32_t value, const qvEvent& event) {
    const WorkspaceNames names = namesSource ? namesSource() : WorkspaceNames{};
    const auto isIn = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    char suggested[64];
    // The number is one more than the count of user workspaces: with three saved it suggests
    // Workspace 4. That name may already be taken after deletions, in which case the overwrite
    // question below comes up.
    std::snprintf(suggested, sizeof suggested, value == kSaveSystemWorkspaceValue ? "Sys Workspace %d" : "Workspace %d",
                  int32_t(names.user.size()) + 1);
    std::string name = suggested;
    while (AskWorkspaceName(name)) {
        if (isIn(names.system, name)) {
            ShowAlert(nullptr, "\rThat is the name of a System Workspace and cannot be used.", "OK", nullptr, nullptr,
                      0, nullptr);
            // The refused name stays in the variable, so the dialog opens again with it for the
            // user to edit.
            continue;
        }
        if (isIn(names.user, name)) {
            std::string question = "\rWould you like to overwrite '" + name + "'?";
            if (ShowAlert(nullptr, question.c_str(), "Yes", "No", nullptr, 0, nullptr) != 1) continue;
        }
        // There are two ways to save as a system workspace: the system command itself, or Shift
        // and Control held with the user command.
        const bool toSystem = value == kSaveSystemWorkspaceValue || (event.shift && event.control);
        if (workspaceCommands.saveWorkspace) workspaceCommands.saveWorkspace(name, toSystem);
        return;
    }
}

bool qvFrameWindow::HandleEvent(qvEvent& event) {
    // Checked before any id, so an event with this value is left unhandled whichever control sent
    // it.
    if (event.value == -12345) return false;
    if (event.id >= kFirstWorkspaceButtonId && event.id < kFirstWorkspaceButtonId + kWorkspaceButtonCount)
        return HandleWorkspaceButton(event.id - kFirstWorkspaceButtonId, event);
    if (event.id == 0) {
        if (closeCommands.accept) closeCommands.accept();
        return true;
    }
    if (event.id == 1) {
        // The question is asked only when sceneChanged reports a change. Any answer but Yes keeps
        // the window open, and the event still counts as handled.
        if (closeCommands.sceneChanged && closeCommands.sceneChanged() &&
            ShowAlert(nullptr, "\rAre you sure you want to cancel any changes\ryou've made and revert to your previous scene?",
                      "Yes", "No", nullptr, 0, nullptr) != 1)
            return true;
        // Set before close is called, so code run by the closing can already see that the user
        // cancelled.
        cancelled = true;
        if (closeCommands.close) closeCommands.close();
        return true;
    }
    if (IsBarMenuId(event.id)) {
        if (barMenuCommand) barMenuCommand(event.id, event.value);
        return true;
    }
    if (event.id != kWorkspaceMenuId) return false;
    int32_t v = event.value;
    workspaceMenu->SetTitle("Select", false, false);
    if (v == kSaveUserWorkspaceValue && event.control && event.alt) v = kSaveSystemWorkspaceValue;
    // The ranges are tested from the highest base down, so the order of the bases matters: system
    // above assign, assign above delete, and delete above the two save values. A new group of
    // items has to fit into this order.
    if (v >= kSystemWorkspaceBase) {
        if (const qvFrameTree* tree = workspaceSource ? workspaceSource(v) : nullptr) ApplyWorkspace(*tree);
    } else if (v >= kAssignButtonBase) {
        // Turns the menu item into a press of its button. Button 3 carries kAssignButtonBase + 3,
        // which becomes kFirstWorkspaceButtonId + 2, the third slot. The value 1 makes
        // HandleWorkspaceButton store the layout even when the button is already assigned.
        PostNotify(v + kFirstWorkspaceButtonId - kAssignButtonBase - 1, 1, qvEvent::kOther);
    } else if (v >= kDeleteUserBase) {
        if (workspaceCommands.deleteUserWorkspace) workspaceCommands.deleteUserWorkspace(v - kDeleteUserBase);
    } else if (v == kSaveSystemWorkspaceValue || v == kSaveUserWorkspaceValue) {
        SaveWorkspaceAs(v, event);
    }
    // The menu shows what the command changed, under its title.
    BuildWorkspaceMenu();
    return true;
}
