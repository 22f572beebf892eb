/*
 * Draws and runs a docking frame: a bordered area with a row of tabs, where the selected tab's
 * panel fills the space below. Adding, removing or selecting a tab goes through LayOut, which
 * measures the tabs, sizes the panels and records where the frame sits in the whole layout. When
 * the tabs are wider than the row, a thumb above them holds the scroll position and the strip's
 * offset is worked out from it. A mouse press picks one kind of drag (border line, thumb or tab),
 * moves carry it on, and the release finishes it and clears the drag state. Border moves and
 * torn-off tabs are handed to the frame window, which may retire this frame during a drop.
 */
#include "toolkit/qvFrame.h"

#include "foundation/qvColor.h"
#include "toolkit/qvDevice.h"
#include "toolkit/qvDrawingItem.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvFrameTree.h"
#include "toolkit/qvFrameWindow.h"
#include "toolkit/qvPanel.h"
#include "toolkit/qvPicture.h"

#include "platform/UIServices.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

// Colours of the docking layout.
static const qvColor kStripColor(0x5A5A, 0x5A5A, 0x5A5A, 0);
static const qvColor kEmptyFrameColor(0x3C3C, 0x3C3C, 0x3C3C, 0);
static const qvColor kBorderColor(0x2A2A, 0x2A2A, 0x2A2A, 0);
static const qvColor kHighlightColor(0xF0F0, 0xA0A0, 0x2020, 0);

// Cursors of tab and border drags.
static constexpr int kMoveTabCursor = 360;
static constexpr int kTearTabCursor = 361;
static constexpr int kCornerCursor = 362;
static constexpr int kSideCursor = 363;
static constexpr int kTopBottomCursor = 364;
static constexpr int kArrowCursor = -1;
// A press this close to the layout's outer edges (border and margin) moves no line.
static constexpr int32_t kOuterGrab = 7;

// The eleven docking pictures, loaded once by number.
static std::array<std::unique_ptr<qvPicture>, 11>& DockingPictures() {
    // Shared by all frames and created on first use; a picture stays loaded until the program
    // ends.
    static std::array<std::unique_ptr<qvPicture>, 11> pictures;
    return pictures;
}

static const qvPicture* DockingPicture(int32_t number) {
    auto& pictures = DockingPictures();
    // A number below kThumbLeft wraps to a huge unsigned value, so the single size test rejects
    // numbers on both sides of the range.
    const size_t i = size_t(number - qvFrame::kThumbLeft);
    if (i >= pictures.size()) return nullptr;
    if (pictures[i] == nullptr) pictures[i] = std::make_unique<qvPicture>(number);
    // A picture that loaded without pixels stays in its slot and gives null from then on, so a
    // failed load is not tried again at each paint.
    return pictures[i]->HasPixels() ? pictures[i].get() : nullptr;
}

// Draw asks this first, because the drawing code uses the DockingPicture results without testing
// them for null.
bool qvFrame::PicturesLoaded() {
    for (int32_t n = kThumbLeft; n <= kCloseBoxPicture; ++n)
        if (DockingPicture(n) == nullptr) return false;
    return true;
}

static void SetCursorResource(int resource) { GetUIServices().SetCursor(resource); }

qvFrame::qvFrame(const qvRect& rect, qvWindow* parentWindow) : qvControl(rect, parentWindow, "", 0) {
    Create();
    LayOut(rect);
}

// Panels are not deleted with the frame. Those still parented here are hidden and handed to the
// layout area, since a native child window would be destroyed along with its parent. A panel that
// already has another parent is left alone.
qvFrame::~qvFrame() {
    qvWindow* area = LayoutArea();
    for (qvPanel* panel : tabs) {
        if (panel->GetParent() != this) continue;
        panel->Hide();
        panel->SetParentWindow(area);
    }
}

// The frame's parent is the layout area and the area's parent is the frame window. The result is
// null while the frame is detached or sits in some other kind of window, so callers test it.
qvFrameWindow* qvFrame::FrameWindow() const {
    qvWindow* area = GetParent();
    return area != nullptr ? dynamic_cast<qvFrameWindow*>(area->GetParent()) : nullptr;
}

qvWindow* qvFrame::LayoutArea() const { return GetParent(); }

qvRect qvFrame::LayoutRect() const { return frame; }

bool qvFrame::HandleEvent(qvEvent&) { return true; }

bool qvFrame::OnSize(qvEvent&) {
    LayOut(frame);
    RequestRedraw();
    layoutChanged = true;
    return true;
}

// ---- Tabs -------------------------------------------------------------------------------

int32_t qvFrame::TabWidth(int32_t index) const {
    // Left cap, close box, title with 4 pixels on either side, right cap. Unselected tabs reserve
    // the close box's width too, so selecting a tab does not shift its neighbours. DrawTabs builds
    // the same sum from its pieces, so a change here has to be made there as well.
    const qvPanel* panel = GetPanel(index);
    return panel == nullptr ? 0 : kCapWidth + kCloseBox + 4 + panel->TitleWidth() + 4 + kCapWidth;
}

// Left edge in the frame's own pixels, with one pixel between tabs. With widths 80 and 60 and no
// scroll, tab 2 starts at kBorder + 142. A scrolled strip can give a negative result.
int32_t qvFrame::TabLeft(int32_t index) const {
    int32_t x = kBorder - stripScroll;
    for (int32_t i = 0; i < index; ++i) x += TabWidth(i) + 1;
    return x;
}

// Tests x only; callers check the row's height themselves. The one-pixel gap between two tabs
// belongs to neither and gives -1.
int32_t qvFrame::TabAt(int32_t x) const {
    for (int32_t i = 0; i < PanelCount(); ++i) {
        const int32_t left = TabLeft(i);
        if (x >= left && x < left + TabWidth(i)) return i;
    }
    return -1;
}

// Only the selected tab has a close box. As with TabAt, the vertical test is left to the caller.
bool qvFrame::OnCloseBox(int32_t x) const {
    if (selectedTab < 0) return false;
    const int32_t left = TabLeft(selectedTab);
    return x >= left + kCapWidth && x < left + kCapWidth + kCloseBox;
}

bool qvFrame::TabsOverflow() const { return frame.GetWidth() - 2 * kBorder < totalTabWidth; }

void qvFrame::ClampThumb() {
    const int32_t room = frame.GetWidth() - 2 * kBorder;
    // The inner max keeps the upper bound from falling below 0 when the thumb is longer than the
    // room, because std::clamp requires ordered bounds.
    thumbPosition = std::clamp(thumbPosition, 0, std::max(0, room - thumbLength));
}

void qvFrame::ComputeTabWidths() {
    totalTabWidth = 0;
    // The total has to be complete before TabsOverflow is asked, since that compares it with the
    // frame's width. One pixel is added for each gap, so n tabs add n - 1.
    for (int32_t i = 0; i < PanelCount(); ++i) totalTabWidth += TabWidth(i) + (i > 0 ? 1 : 0);
    const int32_t room = frame.GetWidth() - 2 * kBorder;
    if (!TabsOverflow() || totalTabWidth <= 0) {
        thumbLength = thumbPosition = stripScroll = 0;
        return;
    }
    // The thumb takes the share of the track that the visible part takes of the strip: room 200
    // and total 400 give a length of 100, unless kMinThumb is larger. The 64-bit product avoids
    // overflow.
    thumbLength = std::max(kMinThumb, int32_t(int64_t(room) * room / totalTabWidth));
    ClampThumb();
}

// The strip's scroll follows from the thumb.
static int32_t ScrollOfThumb(int32_t total, int32_t room, int32_t position, int32_t length) {
    // Nothing to scroll when the tabs fit. A thumb that fills its track is caught here too, which
    // also keeps the division below from dividing by zero.
    if (total <= room || room - length <= 0) return 0;
    // Maps the thumb's travel onto the hidden width. With total 400, room 200 and length 100,
    // position 50 gives 200 * 50 / 100 = 100 pixels of scroll.
    return int32_t(int64_t(total - room) * position / (room - length));
}

// Shifts the strip just far enough to bring the tab into the row, then moves the thumb to match.
// It relies on the totals from ComputeTabWidths, so that has to run first whenever tabs or widths
// have changed.
void qvFrame::ScrollTabIntoView(int32_t index) {
    if (!TabsOverflow()) {
        thumbPosition = stripScroll = 0;
        return;
    }
    const int32_t room = frame.GetWidth() - 2 * kBorder;
    const int32_t W = frame.GetWidth();
    // TabLeft subtracts the scroll, so the scroll is brought in line with the thumb before the tab
    // is measured.
    stripScroll = ScrollOfThumb(totalTabWidth, room, thumbPosition, thumbLength);
    const int32_t left = TabLeft(index);
    const int32_t right = left + TabWidth(index);
    if (right > W - 2 * kBorder)
        stripScroll += right - (W - 5);
    else if (left <= kBorder)
        stripScroll -= kBorder - left;
    stripScroll = std::clamp(stripScroll, 0, std::max(0, totalTabWidth - room));
    // The reverse of ScrollOfThumb, rounded to the nearest pixel: a scroll of 100 with total 400,
    // room 200 and length 100 puts the thumb back at 50. The thumb has to follow, because Draw
    // derives the scroll from it again.
    if (totalTabWidth - room > 0)
        thumbPosition = int32_t(double(room - thumbLength) * stripScroll / (totalTabWidth - room) + 0.5);
    ClampThumb();
}

// Appends the panel as the last tab and makes this frame its parent window; a null panel is
// ignored. The first panel becomes the selected one even when `select` is false, because an index
// of -1 is raised to 0.
void qvFrame::AddPanel(qvPanel* panel, bool select) {
    if (panel == nullptr) return;
    panel->SetParentWindow(this);
    tabs.push_back(panel);
    if (select) selectedTab = PanelCount() - 1;
    if (selectedTab < 0) selectedTab = 0;
    ComputeTabWidths();
    ScrollTabIntoView(selectedTab);
    // Covers the tabs before the new one; the new tab, being last, is shown or hidden just below.
    for (int32_t i = 0; i + 1 < PanelCount(); ++i)
        if (i != selectedTab) tabs[size_t(i)]->Hide();
    if (selectedTab == PanelCount() - 1) {
        panel->Show();
        if (panel->Child() != nullptr) panel->Child()->Show();
    } else {
        panel->Hide();
    }
    LayOut(frame);
}

// An index out of range means no selection: all panels are hidden and selectedTab becomes -1. With
// `refresh` false the page is still shown and sized, but neither it nor the frame is asked to
// repaint here.
void qvFrame::SelectTab(int32_t index, bool refresh) {
    if (index < 0 || index >= PanelCount()) {
        selectedTab = -1;
        for (qvPanel* p : tabs)
            if (!p->IsHidden()) p->Hide();
        return;
    }
    if (selectedTab >= 0 && selectedTab < PanelCount() && selectedTab != index) tabs[size_t(selectedTab)]->Hide();
    selectedTab = index;
    qvPanel* panel = tabs[size_t(index)];
    // Runs after selectedTab is set, because LayOut tells each panel whether it is the selected
    // one, and before Show, so the panel appears at its proper size.
    LayOut(frame);
    panel->Show();
    if (panel->Child() != nullptr) {
        // The page comes with its tab: a child left hidden would leave the panel's area to
        // whatever the tab before it drew there.
        panel->Child()->Show();
        if (refresh) panel->Child()->Refresh(0);
        // The child is told to fit itself again through a plain event that carries no mouse or key
        // data.
        qvEvent size;
        size.kind = qvEvent::kOther;
        panel->Child()->OnSize(size);
    }
    ScrollTabIntoView(index);
    for (int32_t i = 0; i < PanelCount(); ++i)
        if (i != index) tabs[size_t(i)]->Hide();
    if (refresh) Redraw();
}

void qvFrame::SelectPanel(qvPanel* panel) {
    for (int32_t i = 0; i < PanelCount(); ++i)
        if (tabs[size_t(i)] == panel) SelectTab(i, true);
}

// Takes the panel out and returns it hidden, with the layout area as its parent; it is not
// deleted. An index out of range gives null and changes nothing.
qvPanel* qvFrame::RemovePanelAt(int32_t index) {
    if (index < 0 || index >= PanelCount()) return nullptr;
    qvPanel* panel = tabs[size_t(index)];
    tabs.erase(tabs.begin() + index);
    panel->Hide();
    panel->SetParentWindow(LayoutArea());
    // Keeps the index within the shorter list: with the last of three tabs selected (2), removing
    // the first gives 1, which is still the same panel. Removing the only tab gives -1.
    selectedTab = std::min(selectedTab, PanelCount() - 1);
    ComputeTabWidths();
    LayOut(frame);
    if (selectedTab >= 0) {
        tabs[size_t(selectedTab)]->Show();
        ScrollTabIntoView(selectedTab);
    }
    return panel;
}

qvPanel* qvFrame::RemovePanel(qvPanel* panel) {
    for (int32_t i = 0; i < PanelCount(); ++i)
        if (tabs[size_t(i)] == panel) return RemovePanelAt(i);
    return nullptr;
}

qvPanel* qvFrame::GetPanel(int32_t index) const {
    return index >= 0 && index < PanelCount() ? tabs[size_t(index)] : nullptr;
}

bool qvFrame::HasPanel(const qvPanel* panel, bool* outSelected) const {
    for (int32_t i = 0; i < PanelCount(); ++i) {
        if (tabs[size_t(i)] != panel) continue;
        if (outSelected != nullptr) *outSelected = i == selectedTab;
        return true;
    }
    return false;
}

// ---- Layout -----------------------------------------------------------------------------

void qvFrame::LayOut(const qvRect& rect) {
    // The frame is set first, because the tab widths and the overflow test read its width.
    SetFrame(rect);
    ComputeTabWidths();
    const int32_t W = rect.GetWidth();
    const int32_t H = rect.GetHeight();
    // The panel area is in the frame's own coordinates, below the header and inside the border. In
    // a frame too small to hold it the area shrinks to zero size instead of turning inside out.
    qvRect area(kBorder, HeaderHeight(), W - kBorder, H - kBorder);
    if (area.bottom < area.top) area.bottom = area.top;
    if (area.right < area.left) area.right = area.left;
    qvFrameWindow* window = FrameWindow();
    const qvRect layout = window != nullptr ? window->GetLayoutRect() : qvRect(0, 0, 1, 1);
    // The frame's edges as fractions of the whole layout: a frame from x 250 to 500 in a layout
    // 1000 wide gets 0.25 and 0.5. An empty layout, or an edge left of or above the layout, sets
    // all four to zero.
    std::array<double, 4> fractions{};
    if (layout.GetWidth() > 0 && layout.GetHeight() > 0) {
        fractions = {double(rect.left - layout.left) / layout.GetWidth(),
                     double(rect.top - layout.top) / layout.GetHeight(),
                     double(rect.right - layout.left) / layout.GetWidth(),
                     double(rect.bottom - layout.top) / layout.GetHeight()};
        for (double f : fractions)
            if (f < 0.0) fractions = {};
    }
    for (int32_t i = 0; i < PanelCount(); ++i) {
        qvPanel* panel = tabs[size_t(i)];
        // Hidden tabs get the new area as well, so they already fit when they are selected later.
        panel->SetFrameAndLayout(area, i == selectedTab);
        panel->locationFractions = fractions;
    }
}

// Puts the frame and its panels under a new parent window. The parent is set before LayOut, which
// looks up the frame window through it to work out the fractions.
void qvFrame::AttachTo(qvWindow* window) {
    SetParentWindow(window);
    for (qvPanel* panel : tabs) panel->SetParentWindow(this);
    LayOut(frame);
    Show();
    for (int32_t i = 0; i < PanelCount(); ++i) {
        if (i == selectedTab)
            tabs[size_t(i)]->Show();
        else
            tabs[size_t(i)]->Hide();
    }
}

void qvFrame::Redraw() {
    RequestRedraw();
    Invalidate();
    // The panel is a window of its own, so it is asked separately; with no tab selected GetPanel
    // gives null.
    if (qvPanel* panel = GetPanel(selectedTab)) panel->RequestRedraw();
}

// ---- Drawing ----------------------------------------------------------------------------

void qvFrame::DrawTabs(qvDevice& device, int32_t rowTop) {
    // `rowTop` is the top of the tab row in frame pixels. The three pictures of a tab (left cap,
    // stretched middle, right cap) differ between selected and unselected tabs. Expects the
    // pictures to be loaded.
    qvFont font(0);
    font.Select(device);
    qvBrush text(0x1818, 0x1818, 0x1818);
    text.Select(device);
    qvPen line(1, &kBorderColor);
    line.Select(device);
    const int32_t W = frame.GetWidth();
    int32_t x = kBorder - stripScroll;
    for (int32_t i = 0; i < PanelCount(); ++i) {
        const bool selected = i == selectedTab;
        const int32_t title = tabs[size_t(i)]->TitleWidth();
        const qvPicture* left = DockingPicture(selected ? kSelectedLeft : kTabLeft);
        const qvPicture* middle = DockingPicture(selected ? kSelectedMiddle : kTabMiddle);
        const qvPicture* right = DockingPicture(selected ? kSelectedRight : kTabRight);
        // Equals TabWidth less the two caps, so the right cap ends exactly where the next gap
        // starts.
        const int32_t middleWidth = kCloseBox + 8 + title;
        left->Draw(device, x, rowTop, 0);
        middle->Draw(device, x + kCapWidth, rowTop, middleWidth);
        if (selected) DockingPicture(kCloseBoxPicture)->Draw(device, x + kCapWidth, rowTop + 6, 0);
        device.DrawText(tabs[size_t(i)]->GetTitle(),
                        qvRect(x + kCapWidth + kCloseBox + 4, rowTop + 2, x + kCapWidth + kCloseBox + 4 + title,
                               rowTop + 2 + kTabHeight),
                        0);
        right->Draw(device, x + kCapWidth + middleWidth, rowTop, 0);
        x += TabWidth(i);
        // The row's bottom line fills the gaps between tabs and runs on to the right edge.
        device.MoveTo(x, rowTop + kTabHeight - 1);
        device.LineTo(i + 1 < PanelCount() ? x + 1 : W - kBorder, rowTop + kTabHeight - 1);
        x += 1;
    }
    device.EndLines();
}

bool qvFrame::Draw(qvEvent&) {
    qvPaintDevice paint(this);
    if (paint.GetDC() == nullptr) return false;
    // Everything is composed off screen and copied to the window in one go, so the window does not
    // show half-drawn stages.
    qvOffscreenDevice device(this);
    if (device.GetDC() == nullptr) return false;
    DrawInheritedBackground(device);
    // Without a full set of pictures only the background is shown, and false is returned.
    if (!PicturesLoaded()) {
        device.CopyTo(paint);
        return false;
    }
    const int32_t W = frame.GetWidth();
    const int32_t H = frame.GetHeight();
    const qvBrush strip(kStripColor);
    int32_t rowTop = 5;
    if (TabsOverflow()) {
        device.FillRect(qvRect(kBorder, kBorder, W - kBorder, kBorder + 10), strip);
        // Dragging or paging the thumb changes only thumbPosition; the strip's scroll catches up
        // here, at the next paint.
        stripScroll = ScrollOfThumb(totalTabWidth, W - 2 * kBorder, thumbPosition, thumbLength);
        const int32_t x = kBorder + thumbPosition;
        const int32_t y = kBorder + 2;
        // The space beside the grip is split in two, the first half rounded down and the second
        // up, so that no pixel is lost: 25 pixels become 12 and 13.
        const int32_t firstPiece = int32_t((thumbLength - 2 * kThumbCap - kGripWidth) * 0.5);
        const int32_t secondPiece = int32_t((thumbLength - kGripWidth - 2 * kThumbCap) * 0.5 + 0.5);
        DockingPicture(kThumbLeft)->Draw(device, x, y, 0);
        DockingPicture(kThumbMiddle)->Draw(device, x + kThumbCap, y, firstPiece);
        DockingPicture(kThumbGrip)->Draw(device, x + kThumbCap + firstPiece, y, 0);
        DockingPicture(kThumbMiddle)->Draw(device, x + kThumbCap + firstPiece + kGripWidth, y, secondPiece);
        DockingPicture(kThumbRight)->Draw(device, x + kThumbCap + firstPiece + kGripWidth + secondPiece, y, 0);
        // The scroll bar pushes the tab row down by 8 pixels, from 5 to 13. Hit testing uses
        // TabRowTop, and the reorder band in OnMouseMove adds the same 8, so these have to change
        // together.
        rowTop = 13;
    } else {
        stripScroll = 0;
        device.FillRect(qvRect(kBorder, kBorder, W - kBorder, kBorder + 2), strip);
    }
    device.FillRect(qvRect(kBorder, rowTop, W - kBorder, rowTop + kTabHeight), strip);
    // Only a frame without tabs paints its page area; otherwise that area belongs to the panels.
    if (tabs.empty()) device.FillRect(qvRect(kBorder, rowTop + kTabHeight, W - kBorder, H - kBorder), qvBrush(kEmptyFrameColor));
    DrawTabs(device, rowTop);
    const qvBrush border(kBorderColor);
    // Painted after the tabs, so that the parts of a scrolled strip that run over the left or
    // right edge are covered.
    device.FillRect(qvRect(0, 0, W, kBorder), border);
    device.FillRect(qvRect(0, H - kBorder, W, H), border);
    device.FillRect(qvRect(0, 0, kBorder, H), border);
    device.FillRect(qvRect(W - kBorder, 0, W, H), border);
    const qvBrush highlight(kHighlightColor);
    // The values are those of UpdateDropHighlight: 1 outlines the header with three nested
    // rectangles, 2 to 5 colour the left, right, top and bottom border. They go over the border,
    // so they come after it.
    switch (dropHighlight) {
        case 1:
            for (int32_t i = 0; i < 3; ++i) device.FrameRect(qvRect(i, i, W - i, HeaderHeight() - i), highlight);
            break;
        case 2: device.FillRect(qvRect(0, 0, kBorder, H), highlight); break;
        case 3: device.FillRect(qvRect(W - kBorder, 0, W, H), highlight); break;
        case 4: device.FillRect(qvRect(0, 0, W, kBorder), highlight); break;
        case 5: device.FillRect(qvRect(0, H - kBorder, W, H), highlight); break;
        default: break;
    }
    device.CopyTo(paint);
    layoutChanged = false;
    return true;
}

// ---- Drop zones -------------------------------------------------------------------------

// The border a point (relative to the frame) lies on: 2 left, 3 right, 4 top, 5 bottom,
// 0 none.
static int32_t BorderSide(int32_t x, int32_t y, int32_t W, int32_t H) {
    // The left and right tests come first, so a corner counts as a side and not as top or bottom.
    if (x >= 0 && x <= qvFrame::kBorder && y >= 0 && y < H) return 2;
    if (x >= W - qvFrame::kBorder && x < W && y >= 0 && y < H) return 3;
    if (y >= 0 && y <= qvFrame::kBorder && x >= 0 && x < W) return 4;
    if (y >= H - qvFrame::kBorder && y < H && x >= 0 && x < W) return 5;
    return 0;
}

// Takes a point in the layout area's coordinates and answers one bit: 1 inside, 2 left, 4 right, 8
// top, 16 bottom, or 0 for no drop. A border side s from BorderSide becomes 1 << (s - 1), so the
// right side, 3, gives 4.
int32_t qvFrame::DropZoneAt(const qvPoint& point) const {
    const int32_t x = point.x - frame.left;
    const int32_t y = point.y - frame.top;
    const int32_t W = frame.GetWidth();
    const int32_t H = frame.GetHeight();
    switch (BorderSide(x, y, W, H)) {
        case 2: return 2;
        case 3: return 4;
        case 4: return 8;
        case 5: return 16;
        default: break;
    }
    // While one of this frame's own tabs is torn off, the frame's inside is no target; its borders
    // still are.
    if (tabTorn) return 0;
    return x >= 0 && y >= 0 && x < W && y < H ? 1 : 0;
}

bool qvFrame::IsOnTabRow(const qvPoint& point) const {
    const int32_t x = point.x - frame.left;
    const int32_t y = point.y - frame.top;
    return x > kBorder && x < frame.GetWidth() - kBorder && y >= TabRowTop() && y < TabRowTop() + kTabHeight;
}

// Called with the pointer in the layout area's coordinates. For a tab torn from this same frame
// the inside lights up only over the tab row. Nothing is repainted while the value stays the same,
// which keeps a long drag from redrawing at each move.
void qvFrame::UpdateDropHighlight(const qvPoint& point) {
    const int32_t x = point.x - frame.left;
    const int32_t y = point.y - frame.top;
    const int32_t W = frame.GetWidth();
    const int32_t H = frame.GetHeight();
    int32_t value = BorderSide(x, y, W, H);
    if (value == 0 && x >= 0 && y >= 0 && x < W && y < H && (!tabTorn || IsOnTabRow(point))) value = 1;
    if (value == dropHighlight) return;
    dropHighlight = value;
    Redraw();
}

void qvFrame::ClearDropHighlight() {
    if (dropHighlight == 0) return;
    dropHighlight = 0;
    Redraw();
}

// ---- Mouse ------------------------------------------------------------------------------

void qvFrame::ClearDrags() {
    // Ends whichever drag is under way and forgets the pressed tab. The drop highlight is not
    // touched, so callers that set it have to reset it themselves.
    thumbDragging = tabMoving = tabTorn = tabPressed = edgeDragging = false;
    pressedTab = -1;
    dragList.clear();
}

int32_t qvFrame::BorderAt(int32_t x, int32_t y) const {
    const int32_t W = frame.GetWidth();
    const int32_t H = frame.GetHeight();
    // Corners are tested before sides, since a corner point also satisfies the side tests. Callers
    // treat codes from kTopRight upward as corners, so the side codes have to stay below it.
    if (x < kBorder && y < kBorder) return kTopLeft;
    if (x < kBorder && y > H - kBorder) return kBottomLeft;
    if (x > W - kBorder && y < kBorder) return kTopRight;
    if (x > W - kBorder && y > H - kBorder) return kBottomRight;
    if (x < kBorder) return kLeft;
    if (x > W - kBorder) return kRight;
    if (y < kBorder) return kTop;
    if (y > H - kBorder) return kBottom;
    return 0;
}

// Whether a point of the frame lies near the layout's outer edges, where no line moves.
static bool NearOuterEdges(const qvRect& frameRect, const qvRect& layout, int32_t x, int32_t y) {
    // The point is moved from the frame's pixels to the layout's before it is compared with the
    // layout's edges.
    const int32_t lx = frameRect.left + x;
    const int32_t ly = frameRect.top + y;
    return lx < layout.left + kOuterGrab - qvFrame::kBorder - 1 || ly < layout.top + kOuterGrab - qvFrame::kBorder - 1 ||
           lx >= layout.right - (kOuterGrab - qvFrame::kBorder - 1) ||
           ly >= layout.bottom - (kOuterGrab - qvFrame::kBorder - 1);
}

bool qvFrame::OnMouseDown(qvEvent& event) {
    SetKeyboardFocusTo(this);
    const int32_t x = event.position.x;
    const int32_t y = event.position.y;
    pressPoint.Set(x, y);
    ClearDrags();
    // Without Control the press moves whole split lines (MoveRail); with Control held it moves the
    // edges collected at the point. The choice holds until the next press.
    railMode = !event.control;
    qvFrameWindow* window = FrameWindow();
    const qvRect layout = window != nullptr ? window->GetLayoutRect() : frame;
    // OnMouseMove makes the same test for the cursor, so a resize cursor appears just where a
    // press would grab a line.
    edgeCode = NearOuterEdges(frame, layout, x, y) ? 0 : BorderAt(x, y);
    if (edgeCode != 0 && window != nullptr) {
        const bool corner = edgeCode >= kTopRight;
        const bool left = edgeCode == kLeft || edgeCode == kTopLeft || edgeCode == kBottomLeft;
        const bool right = edgeCode == kRight || edgeCode == kTopRight || edgeCode == kBottomRight;
        const bool top = edgeCode == kTop || edgeCode == kTopLeft || edgeCode == kTopRight;
        const bool bottom = edgeCode == kBottom || edgeCode == kBottomLeft || edgeCode == kBottomRight;
        // The grabbed point is snapped onto the frame's edge, in layout coordinates, so it lies on
        // the line wherever within the border the press fell. In a frame with left 300 and top
        // 100, a press in the left border at y 40 gives (300, 140).
        edgePointX = left ? frame.left : right ? frame.right : frame.left + x;
        edgePointY = top ? frame.top : bottom ? frame.bottom : frame.top + y;
        if (!corner && (left || right)) edgePointY = frame.top + y;
        if (!corner && (top || bottom)) edgePointX = frame.left + x;
        edgeDragging = true;
        // The press's own point: the pointer may have moved on by the time it is handled.
        POINT screen{x, y};
        ClientToScreen(GetNativeHandle(), &screen);
        dragScreenX = screen.x;
        dragScreenY = screen.y;
        const qvPoint point(edgePointX, edgePointY);
        if (railMode)
            window->CollectSplitLines(point, dragList);
        else
            window->CollectEdgeNodes(point, dragList);
    } else {
        const int32_t room = frame.GetWidth() - 2 * kBorder;
        if (TabsOverflow() && y >= 5 && y <= 11) {
            // A press on the thumb starts a drag; beside it, the thumb jumps one thumb length
            // towards the pointer.
            if (x >= kBorder + thumbPosition && x <= kBorder + thumbPosition + thumbLength) {
                thumbDragging = true;
                thumbDragStart = thumbPosition;
                thumbDragOffset = x - kBorder;
            } else {
                thumbPosition += x < kBorder + thumbPosition ? -thumbLength : thumbLength;
                thumbPosition = std::clamp(thumbPosition, 0, std::max(0, room - thumbLength));
                Redraw();
            }
        }
        const int32_t rowTop = TabRowTop();
        // A press on the close box starts no tab drag; the release decides whether the tab is
        // closed.
        if (y >= rowTop && y < rowTop + kTabHeight && !OnCloseBox(x)) {
            const int32_t tab = TabAt(x);
            if (tab >= 0) {
                tabPressed = true;
                pressedTab = tab;
                pressX = x;
            }
        }
    }
    // With the mouse captured, the moves and the release still arrive here when the pointer leaves
    // the frame.
    CaptureMouse();
    return false;
}

bool qvFrame::OnMouseMove(qvEvent& event) {
    const int32_t x = event.position.x;
    const int32_t y = event.position.y;
    const int32_t W = frame.GetWidth();
    const int32_t H = frame.GetHeight();
    qvFrameWindow* window = FrameWindow();
    if (GetParent() == nullptr) {
        SetCursorResource(kArrowCursor);
        return true;
    }
    const bool dragging = edgeDragging || tabPressed || thumbDragging;
    // Only a drag is followed outside the frame.
    if (!dragging && (x < 0 || y < 0 || x >= W || y >= H)) {
        SetCursorResource(kArrowCursor);
        return false;
    }
    if (edgeDragging && window != nullptr) {
        // The frame pressed may itself move as the line moves (a top or left edge), and the
        // moves queued meanwhile are in its old place's pixels: the pointer's way on the
        // screen since the press is what the line follows.
        POINT screen{};
        GetCursorPos(&screen);
        // The line's start plus the pointer's way on the screen: grabbed at x 300 and moved 25
        // pixels right, the target is 325. Starting from the press each time keeps rounding or
        // clamping from adding up over many moves.
        qvPoint target(edgePointX + screen.x - dragScreenX, edgePointY + screen.y - dragScreenY);
        if (railMode) {
            for (qvFrameTreeNode* node : dragList) node->MoveRail(target, *window->Layout());
        } else {
            // The clamping pass goes over the whole list before any edge is moved, so the limits
            // of all nodes are asked for first.
            for (qvFrameTreeNode* node : dragList) node->ClampEdgeMove(target);
            for (qvFrameTreeNode* node : dragList) node->ApplyEdgeMove(target);
        }
        window->DistributeChangedRects();
        window->RedrawChangedFrames();
        return false;
    }
    // A drag starts once x differs from the press, so a plain click does not reorder tabs. After
    // that, a return to the starting x does not stop it.
    if (tabPressed && (tabMoving || tabTorn || x != pressX)) {
        const int32_t band = kBorder + 2 + kTabHeight + (TabsOverflow() ? 8 : 0);
        const bool inBand = x >= kBorder && x <= W - kBorder && y >= kBorder && y <= band;
        // Inside the header band the tab changes places within its row. Once it has been torn off
        // it stays torn, even when the pointer comes back to the band.
        if (inBand && !tabTorn) {
            SetCursorResource(kMoveTabCursor);
            tabMoving = true;
            if (dropHighlight != 1) {
                dropHighlight = 1;
                Redraw();
            }
            for (int32_t i = 0; i < PanelCount(); ++i) {
                if (i == pressedTab) continue;
                const int32_t left = TabLeft(i);
                const int32_t middle = left + TabWidth(i) / 2;
                int32_t to = -1;
                // `to` is the place after the pressed tab has been taken out, so tabs to its right
                // count one less. With A, B, C, D and A pressed, the left half of C gives 1 (B, A,
                // C, D) and the right half gives 2 (B, C, A, D).
                if (x >= left && x < middle) to = i < pressedTab ? i : i - 1;
                if (x >= middle && x < left + TabWidth(i)) to = i < pressedTab ? i + 1 : i;
                if (to < 0 || to == pressedTab) continue;
                qvPanel* selected = GetPanel(selectedTab);
                qvPanel* moved = tabs[size_t(pressedTab)];
                tabs.erase(tabs.begin() + pressedTab);
                tabs.insert(tabs.begin() + to, moved);
                pressedTab = to;
                // The selection follows the panel, not the index, so it is looked up again in the
                // new order.
                for (int32_t k = 0; k < PanelCount(); ++k)
                    if (tabs[size_t(k)] == selected) selectedTab = k;
                ComputeTabWidths();
                ScrollTabIntoView(pressedTab);
                thumbDragStart = thumbPosition;
                Redraw();
                // The positions and pressedTab have changed, so the loop may not go on with its
                // old values; a further step waits for the next move.
                break;
            }
            return false;
        }
        SetCursorResource(kTearTabCursor);
        tabTorn = true;
        tabMoving = false;
        // The point is passed in the layout area's coordinates, because the target may be another
        // frame.
        if (window != nullptr) window->TrackTornTab(this, pressedTab, qvPoint(frame.left + x, frame.top + y));
        return false;
    }
    if (thumbDragging) {
        // Works out as the starting position plus the distance moved: started at 30, pressed at
        // kBorder + 40 and now at kBorder + 55, the thumb goes to 45.
        thumbPosition = x + thumbDragStart - kBorder - thumbDragOffset;
        ClampThumb();
        Redraw();
        SetCursorResource(kArrowCursor);
        return false;
    }
    const qvRect layout = window != nullptr ? window->GetLayoutRect() : frame;
    const int32_t border = NearOuterEdges(frame, layout, x, y) ? 0 : BorderAt(x, y);
    if (border >= kTopRight)
        SetCursorResource(kCornerCursor);
    else if (border == kLeft || border == kRight)
        SetCursorResource(kSideCursor);
    else if (border == kTop || border == kBottom)
        SetCursorResource(kTopBottomCursor);
    else
        SetCursorResource(kArrowCursor);
    return false;
}

// Finishes the drag: a torn tab is dropped, a reordered row only loses its highlight, and a plain
// click closes or selects a tab. Border and thumb drags already took effect while moving and need
// only the clean-up.
bool qvFrame::OnMouseUp(qvEvent& event) {
    ReleaseMouse();
    SetCursorResource(kArrowCursor);
    const int32_t x = event.position.x;
    const int32_t y = event.position.y;
    qvFrameWindow* window = FrameWindow();
    if (!edgeDragging) {
        if (tabTorn && window != nullptr) {
            // Saved first, because ClearDrags resets pressedTab to -1.
            const int32_t tab = pressedTab;
            ClearDrags();
            // The drop may retire this frame: nothing of it is touched afterwards.
            window->DropTornTab(this, tab, qvPoint(frame.left + x, frame.top + y));
            return false;
        }
        if (tabMoving) {
            dropHighlight = 0;
            Redraw();
        } else if (!thumbDragging) {
            const int32_t rowTop = TabRowTop();
            // Press and release both have to be over the close box horizontally, so sliding onto
            // it from elsewhere does not close the tab. The release also has to fall within the
            // six rows from rowTop + 6, where the box is drawn.
            if (OnCloseBox(x) && OnCloseBox(pressPoint.x) && y >= rowTop + 6 && y < rowTop + 12) {
                RemovePanelAt(selectedTab);
                Redraw();
                if (tabs.empty() && window != nullptr) {
                    // The drags are cleared before the call and the method returns right after it,
                    // because this frame is now empty and may itself be removed.
                    ClearDrags();
                    window->RemoveEmptyFrames();
                    return false;
                }
            } else if (y >= rowTop && y < rowTop + kTabHeight) {
                // Tabs are selected on release, by the tab under the pointer then; a click on the
                // one already selected does nothing.
                const int32_t tab = TabAt(x);
                if (tab >= 0 && tab != selectedTab) SelectTab(tab, true);
            }
        }
    }
    ClearDrags();
    return false;
}
