#pragma once

#include "toolkit/qvControl.h"

#include "managers/DravTextManager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qvMenu;
class qvScrollbar;

/// The font chooser of the text dialog: the font menu's choices as a scrolling list, one row
/// per family with the user's favourite fonts first, and the styles of the family in focus
/// in a second column left of a movable splitter. Driven by mouse, wheel and keys (with
/// type-ahead); every choice is reported to the parent and selected in the font menu. The
/// menu and the family list (the text manager's menu list, each family entry followed by its
/// style entries) are borrowed from the creator and must stay parallel: the n-th family
/// entry belongs to the n-th menu item.
class DravFontPane : public qvControl {
public:
    static constexpr int32_t kRowHeight = 20;
    static constexpr int32_t kFamilyBarId = 1;
    static constexpr int32_t kStyleBarId = 2;
    static constexpr int32_t kNotifyResized = 1000;
    static constexpr int32_t kNotifyCtrlTab = 1001;
    static constexpr int32_t kNotifyTab = 1002;
    static constexpr int32_t kNotifyFavouriteDeleted = 1003;
    static constexpr int32_t kNotifyUndo = 1004;
    static constexpr int32_t kNotifyRedo = 1005;

    DravFontPane(const qvRect& frame, qvWindow* parent, int32_t id, qvMenu* fontMenu, const FontList* families);
    ~DravFontPane() override;

    const char* GetTypeName() const override { return "DravFontPane"; }
    void SetFrame(const qvRect& rect) override;
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    void OnSetFocus() override;
    void OnKillFocus() override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;
    bool OnWheel(float dx, float dy) override;
    bool OnKeyDown(qvEvent& event) override;
    void OnIdle() override;
    void OnIdleAll() override { OnIdle(); }

    /// A 1-based flat index into the family list; 0 or less clears the choice.
    void SelectByIndex(int32_t flatIndex);
    /// The flat index of the committed choice, or -1.
    int32_t GetSelectedIndex() const;
    /// The committed entry's face name, or "multiple selected".
    std::string GetSelectedName() const;
    /// Commits favourite n (1-based); larger numbers do nothing.
    void SelectFavourite(int32_t n);
    void SetFavouriteCount(int32_t count, bool adjust);
    int32_t GetFavouriteCount() const { return favouriteCount; }
    void ScrollIntoView(bool focus);
    void UpdateScrollBars();
    /// Focuses and commits the first entry named so (or beginning so, ignoring case); the row
    /// or -1.
    int32_t FindRow(const char* text, bool prefix, bool skipFavourites);
    void SetPreviewFonts(bool flag) { previewFonts = flag; }
    bool PreviewsFonts() const { return previewFonts; }
    void SetMaxWidth(int32_t width) { maxWidth = width; }

    int32_t RowCount() const;
    /// The text of a row (favourites, separator, families), "<unknown font>" outside.
    std::string RowText(int32_t row) const;
    /// The style rows of a row's family: its style entries and the family itself; 0 without.
    int32_t StyleRowCount(int32_t row) const;
    std::string StyleText(int32_t row, int32_t style) const;
    int32_t SelectedRow() const { return selectedRow; }
    int32_t SelectedStyle() const { return selectedStyle; }
    int32_t FocusRow() const { return focusRow; }
    int32_t FocusStyle() const { return focusStyle; }
    const std::string& TypedText() const { return typed; }
    int32_t SplitterX() const { return styleColumnWidth; }
    bool FamilyColumnFocused() const { return familyColumnFocused; }

private:
    void Notify(int32_t value);
    void RebuildRows();
    int32_t FlatIndex(int32_t row, int32_t style) const;
    void Commit(bool userChoice);
    void AfterMove();
    void DeleteFavourite();
    int32_t VisibleRows() const;
    bool IsSeparatorRow(int32_t row) const;

    qvMenu* fontMenu = nullptr;
    const FontList* families = nullptr;
    std::vector<int32_t> rowFlat;  ///< the flat index of each row's family entry
    bool previewFonts = true;
    bool inactive = true;
    int32_t selectedRow = -1;
    int32_t selectedStyle = -1;
    int32_t focusRow = -1;
    int32_t focusStyle = -1;
    int32_t favouriteCount = 0;
    int32_t styleColumnWidth = 150;
    int32_t maxWidth = 2000;
    bool resizing = false;
    bool draggingSplitter = false;
    int32_t dragOffset = 0;
    bool familyColumnFocused = true;
    std::string typed;
    uint32_t typedExpiry = 0;
    std::unique_ptr<qvScrollbar> familyBar;
    std::unique_ptr<qvScrollbar> styleBar;
};
