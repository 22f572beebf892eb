#pragma once

#include "toolkit/controls/qvPictureButton.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qvColor;
class qvSlider;

/// The marks of one menu item.
struct qvMenuItemRecord {
    int32_t value = 0;
    bool bold = false;
    bool italic = false;
    bool checked = false;
    bool disabled = false;
};

/// Called, when set, before a menu with the menu-bar style opens, with its bounds and the press.
using qvMenuPopupHook = void (*)(const qvRect& bounds, qvEvent& event);
extern qvMenuPopupHook MenuPopupHook;

/// The toolkit's drop-down choice: a closed control showing the current choice (or a title)
/// beside an up-and-down arrow, opening a pop-up menu of its items when pressed. Item values
/// are non-zero; 9999 with the text "---" is a separator and -12345 marks a sub-menu item
/// (one level). The parent hears the chosen item's value. Item texts are kept whole.
class qvMenu : public qvPictureButton {
public:
    static constexpr int32_t kSeparatorValue = 9999;
    static constexpr int32_t kSubMenuValue = -12345;
    static constexpr int32_t kTypeAheadSize = 19;

    qvMenu(const qvRect& frame, qvWindow* parent, int32_t id, bool largeLabel = false, bool hidden = false,
           const qvColor* faceColor = nullptr);
    ~qvMenu() override;

    const char* GetTypeName() const override { return "qvMenu"; }
    bool Draw(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent&) override { return false; }
    void OnSetFocus() override;
    void OnKillFocus() override;
    bool OnKeyDown(qvEvent& event) override;
    void OnIdle() override;
    /// Measures and draws the entries of its values that other code put into this window's
    /// pop-ups as owner-drawn entries.
    bool OnOtherMessage(qvEvent& event) override;
    void Init() override;

    virtual void SetSplitIndex(int32_t index) { splitIndex = index; }
    virtual void AddSeparator() { AddItem("---", kSeparatorValue); }
    virtual void AddItem(const char* text, int32_t value);
    /// Adds a sub-menu item; the menu owns the sub-menu.
    virtual void AddSubMenu(const char* text, qvMenu* menu);
    virtual void Clear();
    virtual qvMenuItemRecord* SetItemMarks(int32_t value, bool bold, bool italic, bool checked);
    virtual qvMenuItemRecord* SetItemMarksAt(int32_t index, bool bold, bool italic, bool checked);
    virtual void ClearItemMarks();
    virtual void EnableItem(int32_t value, bool enable);
    virtual bool IsItemEnabled(int32_t value);
    virtual int32_t IndexOfText(const char* text) const;
    virtual int32_t FindText(const char* text, bool& found) const;
    virtual void SetTextOfValue(int32_t value, const char* text);
    virtual void SetItemText(int32_t index, const char* text);
    virtual bool GetTextOfValue(int32_t value, std::string& out) const;
    virtual int32_t IndexOfValue(int32_t value) const;
    virtual void SelectIndex(int32_t index);
    virtual int32_t GetSelectedValue(int32_t* secondGroupValue = nullptr) const;
    virtual bool GetItemText(int32_t index, std::string& out) const;
    virtual void SetFocusable(bool flag) { focusable = flag; }
    using qvWindow::SetTitle;
    virtual void SetTitle(const char* text, bool markSelection, bool titleOnlyAtFirst);
    virtual void HideSelectionMark() { markSelection = false; }
    virtual void SetExtraFlag() { extraFlag = true; }
    virtual void SetMenuBarStyle();
    virtual bool GetMarkSelectedSubMenu() const { return markSelectedSubMenu; }
    virtual void SetMarkSelectedSubMenu(bool flag) { markSelectedSubMenu = flag; }
    virtual void SetMultiCheck(bool flag) { multiCheck = flag; }
    /// A menu of commands rather than of values: what its closed control shows (the last
    /// command chosen) is no setting of anything.
    void SetCommandMenu() { commandMenu = true; }
    bool IsCommandMenu() const { return commandMenu; }
    virtual void SetItemFlag(int32_t position, bool flag);
    virtual bool GetItemFlag(int32_t position) const;
    virtual qvMenuItemRecord* FindItemRecord(int32_t value);
    /// The record at an index of this menu (0 <= index < count), or null.
    virtual qvMenuItemRecord* ItemRecordAt(int32_t index);
    virtual qvMenuItemRecord* AddItemRecord(int32_t value);
    virtual int32_t IndexOfValue2(int32_t value) const { return IndexOfValue(value); }
    /// Disables (enable false) or enables the record at an index; false when there is none.
    virtual bool SetItemRecordFlag(int32_t index, bool enable);

    void SelectValue(int32_t value);
    int32_t SelectText(const char* text, bool path, bool prefix);
    /// The index found (or -1); `out` gets the value or -1.
    int32_t FindItemByValue(int32_t value, int32_t& out);
    int32_t FindItemByText(const char* text, int32_t& out, bool path, bool prefix, const std::string& pathSoFar);
    bool SelectNext();
    bool SelectPrevious();

    int32_t GetItemCount() const { return static_cast<int32_t>(texts.size()); }
    int32_t GetSelectedIndex() const { return selectedIndex; }
    int32_t GetSelectedSubMenu() const { return selectedSubMenu; }
    qvMenu* GetSubMenu(int32_t index) const;
    bool IsFocused() const { return focused; }
    const std::string& GetTypeAhead() const { return typeAhead; }
    /// The text the closed menu shows ("" without items).
    std::string LabelText() const;
    /// The Win32 pop-up of the items (the caller destroys it).
    HMENU BuildPopupMenu(int32_t value, bool isSelectedSubMenu, bool mark);

private:
    bool Step(bool forward);
    void Record(int32_t index, int32_t subMenu, int32_t value);
    void SelectByCommand(int32_t command);

    std::vector<std::string> texts;
    std::unique_ptr<qvColor> faceColor;
    std::unique_ptr<qvColor> pressedFaceColor;
    int32_t selectedIndex = 0;
    int32_t selectedValue = 0;
    int32_t selectedSubMenu = -1;
    uint32_t blinkDeadline = 0;
    bool focused = false;
    bool focusable = false;
    bool blinkPhase = false;
    uint32_t typeAheadDeadline = 0;
    std::string typeAhead;
    bool largeLabel = false;
    std::vector<int32_t> values;
    bool markSelection = true;
    std::string menuTitle;
    std::vector<std::unique_ptr<qvMenuItemRecord>> records;
    std::vector<std::unique_ptr<qvMenu>> subMenus;
    bool extraFlag = false;
    bool hiddenMenu = false;
    bool commandMenu = false;
    bool titleOnlyAtFirst = false;
    bool markSelectedSubMenu = true;
    int32_t splitIndex = -1;
    int32_t secondIndex = 0;
    int32_t secondValue = 0;
    bool multiCheck = false;
    std::vector<uint8_t> checkFlags;
    bool menuBarStyle = false;
};

/// A menu with an optional slider above and below it, reporting as one control: the parent
/// hears the id of the child that changed (5000 top slider, 5001 menu, 5002 bottom slider),
/// or -12345 when the child sent that first.
class qvMenuSlider : public qvControl {
public:
    static constexpr int32_t kTopSliderId = 5000;
    static constexpr int32_t kMenuId = 5001;
    static constexpr int32_t kBottomSliderId = 5002;

    qvMenuSlider(const qvRect& frame, qvWindow* parent, int32_t id, double minimum, double maximum, double value,
                 bool top, bool bottom);
    ~qvMenuSlider() override;

    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    virtual double GetSliderValue(bool top) const;
    virtual void SetSliderValue(double value, bool top);
    virtual qvSlider* TopSlider() const { return topSlider; }
    virtual qvMenu* Menu() const { return menu; }
    virtual qvSlider* BottomSlider() const { return bottomSlider; }
    virtual void SetMinimum(double value);
    virtual void SetMaximum(double value);
    virtual void SetToolTipAll(const char* text);
    virtual void SetHelpTextAll(const char* text);

private:
    qvSlider* topSlider = nullptr;
    qvMenu* menu = nullptr;
    qvSlider* bottomSlider = nullptr;
};
