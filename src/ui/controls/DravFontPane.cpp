/*
 * Turns mouse, wheel and key input on a two-column font list into one committed choice, passed to
 * the parent as notifications and to the font menu as its selected value. Input first moves a
 * focus (row and style), and Commit then copies that focus to the selection, so code that changes
 * the selection through Commit must set the focus beforehand. Rows are mapped to entries of the
 * flat family list through a table built once in the constructor, which means that list must keep
 * its layout while the pane lives. The two scroll bars hold the scroll positions that drawing and
 * hit testing both start from, and the style bar's range depends on the focused family.
 */
#include "ui/controls/DravFontPane.h"

#include "ui/controls/internal/ToolkitKeys.h"

#include "managers/DravPrefs.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "text/TextAttr.h"
#include "toolkit/controls/ControlPaint.h"
#include "toolkit/controls/qvMenu.h"
#include "foundation/AttentionMessage.h"
#include "foundation/qvColor.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvScrollbar.h"

#include "platform/UIServices.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

using namespace controls::detail;

namespace {

// Characters beyond this length are dropped from the type-ahead text, though they still renew its
// deadline.
constexpr int32_t kTypedSize = 19;
constexpr uint32_t kTypeAheadMilliseconds = 1000;
constexpr int32_t kBand = 5;
constexpr int32_t kBarWidth = 16;
constexpr int32_t kMinStyleWidth = 66;
constexpr int32_t kMinFamilyWidth = 76;
// The sum of the two column minimums, 66 + 76, so that a pane of least width still fits both.
constexpr int32_t kMinWidth = 142;
constexpr int32_t kSizeCursor = 363;


// Null when there is no application object; the callers test for it and do without the favourites'
// data.
DravPrefs* Prefs() {
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetPrefs() : nullptr;
}

// An empty prefix matches any text. The casts to uint8_t matter because tolower is undefined for
// negative char values, which accented letters can give.
bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    if (prefix.size() > text.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(uint8_t(text[i])) != std::tolower(uint8_t(prefix[i]))) return false;
    return true;
}

/// A 14-pixel font of that typeface (regular weight), Arial when none is named.
HFONT RowFont(const char* face) {
    // The caller owns the returned font and has to delete it.
    return CreateFontA(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       ANTIALIASED_QUALITY, 0, face != nullptr && face[0] != '\0' ? face : "Arial");
}

// Creates and destroys a font for each call. The old font must go back into the device context
// before DeleteObject, since GDI fonts must not be deleted while selected.
void DrawRowText(HDC dc, const std::string& text, const char* face, const RECT& box, COLORREF colour) {
    HFONT font = RowFont(face);
    const HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
    RECT r = box;
    DrawTextA(dc, text.c_str(), int(text.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
    DeleteObject(font);
}

}  // namespace

// The window is created before the bars, which are its children. The rows are built before
// UpdateScrollBars, whose ranges come from the row count. The 21 pixels at the right are the bar's
// 16 plus the 5 of the resize band.
DravFontPane::DravFontPane(const qvRect& frame, qvWindow* parent, int32_t id, qvMenu* fontMenu,
                           const FontList* families)
    : qvControl(frame, parent, "", id), fontMenu(fontMenu), families(families) {
    Create();
    SetBackgroundColor(qvColor(1), false);
    const int32_t width = frame.GetWidth(), height = frame.GetHeight();
    familyBar = std::make_unique<qvScrollbar>(qvRect(width - 21, 0, width - kBand, height), this, kFamilyBarId, true,
                                              0, 0, 0);
    styleBar = std::make_unique<qvScrollbar>(
        qvRect(styleColumnWidth - kBarWidth, 0, styleColumnWidth, height), this, kStyleBarId, true, 0, 0, 0);
    RebuildRows();
    UpdateScrollBars();
}

// Frees the bars while the pane is still whole, and here, where qvScrollbar is a complete type,
// which the header does not offer.
DravFontPane::~DravFontPane() {
    familyBar.reset();
    styleBar.reset();
}

void DravFontPane::Notify(int32_t value) { NotifyParent(value, qvEvent::kOther); }

// Steps from family entry to family entry, over the styles in between. With style counts 0, 2 and
// 0 the entries are family 0, family 1 with styles 2 and 3, and family 4, giving rowFlat = {0, 1,
// 4}.
void DravFontPane::RebuildRows() {
    rowFlat.clear();
    if (families == nullptr) return;
    // The max keeps the step at 1 or more, so a negative style count cannot stall the loop.
    for (size_t i = 0; i < families->size(); i += size_t(1 + std::max(0, (*families)[i]->styleCount)))
        rowFlat.push_back(int32_t(i));
}

// The smaller of the two counts, so a row below it is valid both in the menu and in rowFlat.
int32_t DravFontPane::RowCount() const {
    if (fontMenu == nullptr) return 0;
    return std::min(fontMenu->GetItemCount(), int32_t(rowFlat.size()));
}

std::string DravFontPane::RowText(int32_t row) const {
    std::string text;
    if (fontMenu == nullptr || row < 0 || row >= RowCount() || !fontMenu->GetItemText(row, text))
        return "<unknown font>";
    return text;
}

// The separator is known by its menu text alone, not by its place after the favourites.
bool DravFontPane::IsSeparatorRow(int32_t row) const { return RowText(row) == "---"; }

// Style row 0 is the family entry itself, hence the extra one: a family with 2 styles has 3 style
// rows. A family without styles has none, and its style column stays empty.
int32_t DravFontPane::StyleRowCount(int32_t row) const {
    if (row < 0 || row >= RowCount()) return 0;
    const int32_t styles = (*families)[size_t(rowFlat[size_t(row)])]->styleCount;
    return styles > 0 ? styles + 1 : 0;
}

// Clamps the style instead of rejecting it, so style -1 means the family entry. For a family at
// flat index 4 with 3 style rows, style 5 gives 4 + 2 = 6. Only a bad row gives -1.
int32_t DravFontPane::FlatIndex(int32_t row, int32_t style) const {
    if (row < 0 || row >= RowCount()) return -1;
    return rowFlat[size_t(row)] + std::clamp(style, 0, std::max(0, StyleRowCount(row) - 1));
}

std::string DravFontPane::StyleText(int32_t row, int32_t style) const {
    std::string text;
    const int32_t flat = FlatIndex(row, style);
    // The menu's values are flat indices counted from 1, hence the + 1 here and in Commit.
    if (flat < 0 || fontMenu == nullptr || !fontMenu->GetTextOfValue(flat + 1, text)) return "<unknown font>";
    return text;
}

// ---- Choice.

void DravFontPane::Commit(bool userChoice) {
    // Makes the focus the committed choice. The parent is told the row number for a favourite and
    // -1 for a family, and nothing for the separator; the menu selection follows at the end.
    selectedRow = focusRow;
    selectedStyle = focusStyle;
    if (selectedRow >= 0 && selectedRow < favouriteCount) {
        Notify(selectedRow);
    } else if (selectedRow >= 0) {
        const std::string name = GetSelectedName();
        if (name != "---") {
            Notify(-1);
            // With 3 favourites, rows 0 to 2 are theirs and row 3 is the separator, so the search
            // starts at row 4. The first row holding the same face wins, which can move the choice
            // away from the row the user picked.
            if (userChoice) {
                // The same face among the families, so that the choice shows its family.
                for (int32_t row = favouriteCount + (favouriteCount > 0 ? 1 : 0); row < RowCount(); ++row) {
                    bool found = false;
                    // At least one pass, so that a family without style rows still has its own
                    // face compared.
                    for (int32_t style = 0; style < std::max(1, StyleRowCount(row)) && !found; ++style) {
                        if ((*families)[size_t(FlatIndex(row, style))]->faceName != name) continue;
                        selectedRow = focusRow = row;
                        selectedStyle = focusStyle = style;
                        found = true;
                    }
                    if (found) break;
                }
                ScrollIntoView(false);
            }
        }
    }
    // Done after the search above, so that the menu gets the row and style finally settled on.
    if (fontMenu != nullptr && GetSelectedIndex() >= 0) fontMenu->SelectValue(GetSelectedIndex() + 1);
    Redraw();
}

// Sets the choice without telling the parent or the menu, unlike Commit. Clearing leaves the focus
// where it was.
void DravFontPane::SelectByIndex(int32_t flatIndex) {
    if (flatIndex <= 0) {
        selectedRow = selectedStyle = -1;
        Redraw();
        return;
    }
    const int32_t flat = flatIndex - 1;
    // Looks from the end for the last family starting at or before the entry. With rowFlat = {0,
    // 1, 4}, flatIndex 4 means entry 3: row 2 starts too late, row 1 fits, and the style is 3 - 1
    // = 2.
    for (int32_t row = RowCount() - 1; row >= 0; --row) {
        if (rowFlat[size_t(row)] > flat) continue;
        selectedRow = focusRow = row;
        selectedStyle = focusStyle = flat - rowFlat[size_t(row)];
        break;
    }
    Redraw();
}

// Counts from 0, while SelectByIndex counts from 1; passing this result plus 1 restores the
// choice, and -1 plus 1 clears it.
int32_t DravFontPane::GetSelectedIndex() const {
    if (selectedRow < 0) return -1;
    return FlatIndex(selectedRow, selectedStyle);
}

std::string DravFontPane::GetSelectedName() const {
    const int32_t flat = GetSelectedIndex();
    if (flat < 0 || families == nullptr || flat >= int32_t(families->size())) return "multiple selected";
    return (*families)[size_t(flat)]->faceName;
}

void DravFontPane::SelectFavourite(int32_t n) {
    if (n < 1 || n > favouriteCount) return;
    focusRow = n - 1;
    focusStyle = 0;
    // Commit sends the favourite's row, and the -1 follows at once, so the parent gets two
    // notifications in this order.
    Commit(false);
    Notify(-1);
    ScrollIntoView(false);
}

void DravFontPane::SetFavouriteCount(int32_t count, bool adjust) {
    const int32_t old = favouriteCount;
    favouriteCount = std::max(0, count);
    // Without adjust only the count changes, and the caller has to put the selection right, for
    // instance with SelectByIndex.
    if (!adjust || old == favouriteCount) return;
    // Rows below the favourites keep their family: the separator comes and goes with them.
    int32_t shift = favouriteCount - old;
    // The first favourites bring the separator along: going from 0 to 2 moves the families down by
    // 3, and from 2 back to 0 up by 3. From 3 to 2 the separator stays and the shift is -1.
    if (old == 0) shift = favouriteCount + 1;
    if (favouriteCount == 0) shift = -(old + 1);
    if (selectedRow >= 0) selectedRow += shift;
    if (focusRow >= 0) focusRow += shift;
    // Commit copies the focus over the selection, so the focus must take the shifted selection
    // first or the choice would be lost.
    focusRow = selectedRow;
    focusStyle = selectedStyle;
    Commit(false);
}

// Tries each row's family entry and then its styles, in list order, so an earlier prefix match
// beats a later exact one. A hit notifies the parent through Commit; a miss changes nothing.
int32_t DravFontPane::FindRow(const char* text, bool prefix, bool skipFavourites) {
    if (text == nullptr || families == nullptr) return -1;
    const std::string wanted = text;
    const int32_t first = skipFavourites && favouriteCount > 0 ? favouriteCount + 1 : 0;
    for (int32_t row = first; row < RowCount(); ++row) {
        for (int32_t style = 0; style < std::max(1, StyleRowCount(row)); ++style) {
            const std::string& face = (*families)[size_t(FlatIndex(row, style))]->faceName;
            if (face != wanted && !(prefix && StartsWithIgnoringCase(face, wanted))) continue;
            focusRow = row;
            focusStyle = style;
            Commit(false);
            return row;
        }
    }
    return -1;
}

// ---- Scrolling.

int32_t DravFontPane::VisibleRows() const { return (frame.GetHeight() + kRowHeight - 1) / kRowHeight; }

// VisibleRows counts a cut-off last row, hence the + 1. At a height of 210 it gives 11, and 40
// rows get the upper limit 30, from where rows 30 to 39 fit whole. The style range follows the
// focused family, so this has to run again after the focus changes family.
void DravFontPane::UpdateScrollBars() {
    const int32_t v = std::max(1, VisibleRows());
    familyBar->SetRange(0, std::max(0, RowCount() - v + 1));
    familyBar->SetPageSize(v);
    familyBar->ClampPosition();
    styleBar->SetRange(0, std::max(0, StyleRowCount(focusRow) - v + 1));
    styleBar->SetPageSize(v);
    styleBar->ClampPosition();
}

void DravFontPane::ScrollIntoView(bool focus) {
    const int32_t row = focus ? focusRow : selectedRow;
    const int32_t style = focus ? focusStyle : selectedStyle;
    // One less than VisibleRows, so that a row cut off at the bottom counts as out of view.
    const int32_t v = std::max(1, VisibleRows() - 1);
    // A row out of view goes to the top, or as near as the end of the list allows: with 40 rows
    // and v = 10, row 35 sets the position to 30.
    if (row >= 0 && (row < familyBar->GetPosition() || row >= familyBar->GetPosition() + v))
        familyBar->SetPosition(std::min(row, std::max(0, RowCount() - v)));
    UpdateScrollBars();
    if (style >= 0 && (style < styleBar->GetPosition() || style >= styleBar->GetPosition() + v))
        styleBar->SetPosition(std::min(style, std::max(0, StyleRowCount(row) - v)));
    Redraw();
}

void DravFontPane::SetFrame(const qvRect& rect) {
    qvControl::SetFrame(rect);
    const int32_t width = rect.GetWidth(), height = rect.GetHeight();
    // A narrower pane takes the width from the style column first. At a width of 200 the column
    // shrinks from 150 to 124, and at the least drag width of 142 to 66.
    if (width - styleColumnWidth < kMinFamilyWidth) styleColumnWidth = width - kMinFamilyWidth;
    familyBar->SetFrame(qvRect(width - 21, 0, width - kBand, height));
    styleBar->SetFrame(qvRect(styleColumnWidth - kBarWidth, 0, styleColumnWidth, height));
    UpdateScrollBars();
}

// Returns true for events of other controls and false for those of its own two bars.
bool DravFontPane::HandleEvent(qvEvent& event) {
    qvScrollbar* bar = event.id == kFamilyBarId ? familyBar.get() : event.id == kStyleBarId ? styleBar.get() : nullptr;
    if (bar == nullptr) return true;
    switch (event.kind) {
    case qvEvent::kScrollLineDown: bar->ScrollBy(1); break;
    case qvEvent::kScrollLineUp: bar->ScrollBy(-1); break;
    case qvEvent::kScrollPageDown: bar->ScrollByPages(1); break;
    case qvEvent::kScrollPageUp: bar->ScrollByPages(-1); break;
    case qvEvent::kScrollThumb:
    case qvEvent::kScrollAltThumb: bar->SetPosition(event.value); break;
    default: break;
    }
    Redraw();
    return false;
}

// ---- Keys.

void DravFontPane::AfterMove() {
    // A key move is committed at once, but not as a user choice, so the focus does not jump to
    // another row with the same face while the user steps through the list.
    Commit(false);
    ScrollIntoView(true);
    UpdateScrollBars();
}

void DravFontPane::DeleteFavourite() {
    DravPrefs* prefs = Prefs();
    // Works on the committed row, not the focused one, and only when that row is a favourite.
    if (selectedRow < 0 || selectedRow >= favouriteCount || prefs == nullptr) return;
    const TextAttr* favourite = prefs->GetTextAttr(selectedRow);
    if (favourite == nullptr) return;
    char question[512];
    std::snprintf(question, sizeof(question), "\rAre you sure you want to delete the Font Favorite:\r%s",
                  favourite->DisplayName);
    if (ShowAlert(this, question, "Yes", "No", nullptr, 0, kAttentionCaption) != 1) return;
    // Copied before the removal, because the name is still needed to find the font's family
    // afterwards.
    const std::string font = favourite->Name;
    prefs->RemoveTextAttr(selectedRow);
    Notify(kNotifyFavouriteDeleted);
    // Skips the favourites and asks for an exact match, so the choice moves to the family entry of
    // the deleted favourite's font. The favourite count itself is changed only by
    // SetFavouriteCount.
    FindRow(font.c_str(), false, true);
    if (TolbraneApp* app = GetApp(); app != nullptr && app->GetSceneManager() != nullptr)
        app->GetSceneManager()->SavePrefs();
}

bool DravFontPane::OnKeyDown(qvEvent& event) {
    const bool ctrl = GetAsyncKeyState(VK_CONTROL) < 0;
    const int32_t code = event.keyCode;
    // Letters count as type-ahead only without Ctrl, which leaves Ctrl+Z and Ctrl+Y for the
    // commands below. Digits are not part of it.
    const bool typeAhead = !ctrl && ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || code == ' ' ||
                                     code == '(' || code == ')' || code == '-' || code == '_');
    if (typeAhead) {
        if (int32_t(typed.size()) < kTypedSize) typed += char(std::tolower(code));
        typedExpiry = GetUIServices().TickCount() + kTypeAheadMilliseconds;
        // FindRow has already moved and committed the choice on a hit. On a miss the typed text
        // stays until OnIdle clears it.
        if (FindRow(typed.c_str(), true, true) >= 0) ScrollIntoView(true);
        Redraw();
        return false;
    }
    const int32_t rows = RowCount();
    const int32_t styles = StyleRowCount(focusRow);
    const int32_t page = std::max(1, familyBar->GetPageSize());
    if (ctrl && code == 'z') {
        Notify(kNotifyUndo);
    } else if (ctrl && code == 'y') {
        Notify(kNotifyRedo);
    } else if (code == 8 || code == kKeyDelete) {
        // Backspace also comes here; it does not shorten the type-ahead text.
        DeleteFavourite();
    } else if (code == 9 || code == kKeyTab || code == 13) {
        // Tab and Enter confirm the focus as a user choice before the parent hears of them; with
        // Ctrl the parent is told without a commit.
        if (!ctrl) Commit(true);
        Notify(ctrl ? kNotifyCtrlTab : kNotifyTab);
    } else if (code == kKeyPageUp || code == kKeyPageDown) {
        const int32_t step = code == kKeyPageUp ? -page : page;
        if (familyColumnFocused)
            focusRow = std::clamp(focusRow + step, 0, std::max(0, rows - 1));
        else
            focusStyle = std::clamp(focusStyle + step, 0, std::max(0, styles - 1));
        AfterMove();
    } else if (code == kKeyEnd) {
        if (familyColumnFocused)
            focusRow = std::max(0, rows - 1);
        else
            focusStyle = std::max(0, styles - 1);
        AfterMove();
    } else if (code == kKeyHome) {
        if (familyColumnFocused) focusRow = 0;
        focusStyle = 0;
        AfterMove();
    } else if (code == kKeyLeft || code == kKeyRight) {
        // The family column lies to the right of the styles, so the right key goes to it.
        familyColumnFocused = code == kKeyRight;
        Redraw();
    } else if (code == kKeyUp || code == kKeyDown) {
        const int32_t step = code == kKeyUp ? -1 : 1;
        if (familyColumnFocused) {
            int32_t row = std::clamp(focusRow + step, 0, std::max(0, rows - 1));
            // Steps over the separator: with it at row 2, Down from row 1 lands on 3. If the clamp
            // leads back to the separator, the focus stays where it was.
            if (IsSeparatorRow(row)) row = std::clamp(row + step, 0, std::max(0, rows - 1));
            if (IsSeparatorRow(row)) row = focusRow;
            // Another family starts at its own entry, as the old style number belongs to the old
            // family.
            if (row != focusRow) focusStyle = 0;
            focusRow = row;
        } else {
            focusStyle = std::clamp(focusStyle + step, 0, std::max(0, styles - 1));
        }
        AfterMove();
    } else {
        return true;
    }
    return false;
}

void DravFontPane::OnIdle() {
    // The signed difference keeps working when the tick count wraps: at tick 5 with the deadline
    // 0xFFFFFFFB it is 10, so the text has expired.
    if (typed.empty() || int32_t(GetUIServices().TickCount() - typedExpiry) <= 0) return;
    typed.clear();
    Redraw();
}

// ---- Mouse.

bool DravFontPane::OnMouseDown(qvEvent& event) {
    // A press only starts the drag of the splitter or the right edge; rows and styles are chosen
    // on release.
    const int32_t x = event.position.x;
    const int32_t width = frame.GetWidth();
    if (x >= styleColumnWidth && x < styleColumnWidth + kBand) {
        draggingSplitter = true;
        // Keeps the grabbed point under the pointer: a press at 152 on a splitter at 150 stores
        // -2, and moving to 180 puts the splitter at 178.
        dragOffset = styleColumnWidth - x;
    } else if (x >= width - kBand) {
        resizing = true;
        dragOffset = width - x;
    } else {
        return false;
    }
    SetKeyboardFocusTo(this);
    CaptureMouse();
    return false;
}

bool DravFontPane::OnMouseMove(qvEvent& event) {
    const int32_t x = event.position.x;
    const int32_t width = frame.GetWidth();
    const bool onBand = (x >= styleColumnWidth && x < styleColumnWidth + kBand) || x >= width - kBand;
    GetUIServices().SetCursor(onBand || draggingSplitter || resizing ? kSizeCursor : -1);
    if (draggingSplitter) {
        // The max keeps the upper bound from falling below the lower one, for which std::clamp is
        // undefined.
        styleColumnWidth = std::clamp(x + dragOffset, kMinStyleWidth, std::max(kMinStyleWidth, width - kMinFamilyWidth));
        styleBar->SetFrame(qvRect(styleColumnWidth - kBarWidth, 0, styleColumnWidth, frame.GetHeight()));
        Redraw();
    } else if (resizing) {
        const int32_t newWidth = std::clamp(x + dragOffset, kMinWidth, std::max(kMinWidth, maxWidth));
        // Only the right edge moves. SetFrame lays out both bars again before the parent is told
        // of the new size.
        SetFrame(qvRect(frame.left, frame.top, frame.left + newWidth, frame.bottom));
        Notify(kNotifyResized);
    }
    return false;
}

bool DravFontPane::OnMouseUp(qvEvent& event) {
    // The release that ends a drag chooses nothing.
    if (draggingSplitter || resizing) {
        draggingSplitter = resizing = false;
        ReleaseMouse();
        return false;
    }
    SetKeyboardFocusTo(this);
    const int32_t x = event.position.x, y = std::max(0, event.position.y);
    const int32_t width = frame.GetWidth();
    // Both bars and the splitter band lie outside the two hit ranges, so a release there leaves
    // the choice alone.
    if (x < styleColumnWidth - kBarWidth) {
        const int32_t style = styleBar->GetPosition() + y / kRowHeight;
        if (StyleRowCount(focusRow) == 0 || style >= StyleRowCount(focusRow)) return false;
        focusStyle = style;
        familyColumnFocused = false;
    } else if (x >= styleColumnWidth + kBand && x < width - 21) {
        const int32_t row = familyBar->GetPosition() + y / kRowHeight;
        if (IsSeparatorRow(row) && row < RowCount()) {
            Commit(false);
            return false;
        }
        familyColumnFocused = true;
        if (row >= RowCount()) {
            // Below the last row the focused family is kept, and style -1 resolves to its own
            // entry in FlatIndex.
            focusStyle = -1;
        } else {
            focusRow = row;
            focusStyle = 0;
        }
    } else {
        return false;
    }
    Commit(true);
    return false;
}

// The wheel moves the family column wherever the pointer is.
bool DravFontPane::OnWheel(float, float dy) {
    familyBar->ScrollBy(int32_t(dy));
    Redraw();
    return false;
}

void DravFontPane::OnSetFocus() {
    inactive = false;
    Redraw();
}

void DravFontPane::OnKillFocus() {
    inactive = true;
    Redraw();
}

// ---- Drawing.

bool DravFontPane::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    if (!canvas.IsValid()) return false;
    HDC dc = canvas.Context();
    qvRect r;
    GetLocalBounds(r);
    FillBox(dc, r.left, r.top, r.right, r.bottom, PresetRef(1));
    // The splitter and the right edge, in the grey of the frame's splitters.
    const COLORREF band = PresetRef(7), edge = PresetRef(5);
    for (int32_t x : {styleColumnWidth, r.right - kBand}) {
        FillBox(dc, x, r.top, x + kBand, r.bottom, band);
        PenPath(dc, edge, {{x, r.top}, {x, r.bottom}});
        PenPath(dc, edge, {{x + kBand - 1, r.top}, {x + kBand - 1, r.bottom}});
    }
    const COLORREF ink = inactive ? RGB(90, 90, 90) : RGB(0, 0, 0);
    const COLORREF committed = RGB(127, 127, 255);
    const int32_t left = styleColumnWidth + kBand, right = r.right - kBarWidth - kBand;
    DravPrefs* prefs = Prefs();
    // Starts at the scrolled row and stops at the bottom edge, so only rows in view cost a font
    // each.
    for (int32_t row = familyBar->GetPosition(), y = 0; row < RowCount() && y < r.bottom; ++row, y += kRowHeight) {
        const RECT box{left, y, right, y + kRowHeight};
        // The committed colour wins over the focus colour when both fall on one row.
        if (row == selectedRow)
            FillBox(dc, box.left, box.top, box.right, box.bottom, committed);
        else if (row == focusRow && !inactive)
            FillBox(dc, box.left, box.top, box.right, box.bottom, PresetRef(23));
        if (row == focusRow && familyColumnFocused && !inactive)
            FrameBox(dc, box.left, box.top, box.right, box.bottom, RGB(0, 0, 0));
        if (IsSeparatorRow(row)) {
            PenPath(dc, RGB(64, 64, 64), {{box.left, y + kRowHeight / 2}, {box.right, y + kRowHeight / 2}});
            continue;
        }
        if (StyleRowCount(row) > 0)
            FilledPolygon(dc, ink, ink, {{left + 3, y + 6}, {left + 8, y + 10}, {left + 3, y + 14}});
        const RECT text{left + 12, y, right, y + kRowHeight};
        // A favourite's label and its typeface are separate strings; for a family row the menu
        // text serves as both.
        const TextAttr* favourite = row < favouriteCount && prefs != nullptr ? prefs->GetTextAttr(row) : nullptr;
        if (favourite != nullptr) {
            DrawRowText(dc, favourite->DisplayName, previewFonts ? favourite->Name : nullptr, text, ink);
        } else {
            const std::string name = RowText(row);
            DrawRowText(dc, name, previewFonts ? name.c_str() : nullptr, text, ink);
        }
    }
    // Without keyboard focus the styles shown are those of the committed family, otherwise those
    // of the focused one. With nothing committed the row is -1, StyleRowCount gives 0 and the loop
    // draws nothing.
    const int32_t shownFamily = selectedRow == focusRow || inactive ? selectedRow : focusRow;
    for (int32_t style = styleBar->GetPosition(), y = 0; style < StyleRowCount(shownFamily) && y < r.bottom;
         ++style, y += kRowHeight) {
        const RECT box{0, y, styleColumnWidth - kBarWidth, y + kRowHeight};
        if (shownFamily == selectedRow && style == selectedStyle)
            FillBox(dc, box.left, box.top, box.right, box.bottom, committed);
        else if (style == focusStyle)
            FillBox(dc, box.left, box.top, box.right, box.bottom, PresetRef(23));
        if (style == focusStyle && !familyColumnFocused && !inactive)
            FrameBox(dc, box.left, box.top, box.right, box.bottom, RGB(0, 0, 0));
        const int32_t flat = FlatIndex(shownFamily, style);
        const char* face = previewFonts ? (*families)[size_t(flat)]->faceName.c_str() : nullptr;
        DrawRowText(dc, StyleText(shownFamily, style), face, RECT{box.left + 4, y, box.right, y + kRowHeight}, ink);
    }
    return false;
}
