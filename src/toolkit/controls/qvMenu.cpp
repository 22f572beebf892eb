/*
 * Drives a drop-down menu button and a control that places such a menu between two optional
 * sliders. Items live in parallel lists of texts, values, records and sub-menus, all indexed by
 * position, and the selection is a pair: a sub-menu position (-1 for none) and an index inside
 * that menu. A press builds a native pop-up whose command ids are the item values; the returned id
 * is mapped back to a position, recorded, and then reported to the parent later. Keys change the
 * same selection by typed name or by stepping, and report at once. Drawing and the value getters
 * read that pair, so it must be changed consistently.
 */
#include "toolkit/controls/qvMenu.h"

#include "toolkit/controls/ControlPaint.h"
#include "toolkit/controls/qvSlider.h"
#include "foundation/AttentionMessage.h"
#include "foundation/qvColor.h"
#include "toolkit/qvDeferredNotices.h"
#include "toolkit/qvEvent.h"

#include "platform/win/Win32Menus.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

// May stay null. It is called on a press of a bar-style menu, before the disabled test and before
// the pop-up is built.
qvMenuPopupHook MenuPopupHook = nullptr;

// Compares without regard to case; a null b counts as the empty text.
static bool SameText(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b != nullptr ? b : "") == 0; }

// The face colour is copied, so the caller keeps its own. The pressed shade takes three quarters
// of each channel, truncated: 40000 becomes 30000. Without a face both pointers stay null and Draw
// paints the inherited background instead.
qvMenu::qvMenu(const qvRect& frame, qvWindow* parent, int32_t id, bool large, bool hidden, const qvColor* face)
    : qvPictureButton(frame, parent, id), largeLabel(large), hiddenMenu(hidden) {
    if (face != nullptr) {
        faceColor = std::make_unique<qvColor>(*face);
        const auto scaled = [](uint16_t channel) { return static_cast<uint16_t>(channel * 0.75); };
        pressedFaceColor = std::make_unique<qvColor>(scaled(face->GetRed()), scaled(face->GetGreen()),
                                                     scaled(face->GetBlue()), qvColor::kModelRGB);
    }
}

qvMenu::~qvMenu() { Clear(); }

// Puts the menu back to an empty state with the first item selected. This also drops the face
// colours given to the constructor, so they do not outlast a call made after it.
void qvMenu::Init() {
    qvPictureButton::Init();
    faceColor.reset();
    pressedFaceColor.reset();
    selectedIndex = selectedValue = 0;
    selectedSubMenu = -1;
    texts.clear();
    values.clear();
    records.clear();
    subMenus.clear();
    markSelection = true;
    menuTitle.clear();
    titleOnlyAtFirst = false;
    markSelectedSubMenu = true;
    focused = blinkPhase = false;
    typeAhead.clear();
    typeAheadDeadline = 0;
    splitIndex = -1;
    multiCheck = false;
    checkFlags.clear();
    menuBarStyle = false;
}

// ---- Items ------------------------------------------------------------------------------

void qvMenu::AddItem(const char* text, int32_t value) {
    // Zero is what TrackPopupMenu returns when nothing is chosen, so OnMouseDown could not tell
    // such an item from a cancelled pop-up. The alert does not stop the item from being added.
    if (value == 0) ShowAttentionMessage("\rALERT: 0-based menus aren't allowed. Contact Tolbrane Tech Support.");
    texts.emplace_back(text != nullptr ? text : "");
    values.push_back(value);
    // Keeps subMenus as long as texts, with an empty slot for a plain item. For kSubMenuValue the
    // slot is left to AddSubMenu, so that value must not be added through AddItem directly or
    // later positions would shift.
    if (value != kSubMenuValue) subMenus.emplace_back();
    AddItemRecord(value);
    // A flag is appended only while multi-check is on. Positions beyond the end of the list read
    // as unchecked.
    if (multiCheck) checkFlags.push_back(0);
}

// AddItem adds the text, value and record, and the slot is appended here, which keeps the lists in
// step. A null menu leaves an empty slot, and the item is then handled like a plain one.
void qvMenu::AddSubMenu(const char* text, qvMenu* menu) {
    AddItem(text, kSubMenuValue);
    // A sub-menu opens from its item in this menu's pop-up; its own closed control, which
    // would show the last entry chosen from it, is never a control of the window.
    if (menu != nullptr) menu->Hide();
    // Must come after AddItem, so that the menu lands at the same position as its text.
    subMenus.emplace_back(menu);
}

// Empties the sub-menus before dropping them from the list. The selection is not reset, but
// GetSelectedValue returns -1 while there are no items.
void qvMenu::Clear() {
    for (auto& sub : subMenus)
        if (sub != nullptr) sub->Clear();
    subMenus.clear();
    records.clear();
    texts.clear();
    values.clear();
}

// Null means either a position out of range or an item without a sub-menu, so callers need a
// single test for both.
qvMenu* qvMenu::GetSubMenu(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(subMenus.size())) return nullptr;
    return subMenus[static_cast<size_t>(index)].get();
}

// The record is allocated separately, so the returned pointer stays valid while further items are
// added, until Clear or Init drops the records.
qvMenuItemRecord* qvMenu::AddItemRecord(int32_t value) {
    records.push_back(std::make_unique<qvMenuItemRecord>());
    records.back()->value = value;
    return records.back().get();
}

qvMenuItemRecord* qvMenu::ItemRecordAt(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(records.size())) return nullptr;
    return records[static_cast<size_t>(index)].get();
}

// Works by position in this menu alone and returns false when there is no such item; EnableItem
// works by value and also reaches into sub-menus.
bool qvMenu::SetItemRecordFlag(int32_t index, bool enable) {
    qvMenuItemRecord* record = ItemRecordAt(index);
    if (record == nullptr) return false;
    record->disabled = !enable;
    return true;
}

// Searches this menu's own records first, then each sub-menu in depth. When a value occurs twice,
// the first one found in that order wins.
qvMenuItemRecord* qvMenu::FindItemRecord(int32_t value) {
    for (auto& record : records)
        if (record->value == value) return record.get();
    for (auto& sub : subMenus)
        if (sub != nullptr)
            if (qvMenuItemRecord* found = sub->FindItemRecord(value)) return found;
    return nullptr;
}

// Returns null when no item has the value. The checked mark lasts only until the next pop-up is
// built, because BuildPopupMenu writes its own result into the record; bold and italic stay.
qvMenuItemRecord* qvMenu::SetItemMarks(int32_t value, bool bold, bool italic, bool checked) {
    qvMenuItemRecord* record = FindItemRecord(value);
    if (record != nullptr) {
        record->bold = bold;
        record->italic = italic;
        record->checked = checked;
    }
    return record;
}

qvMenuItemRecord* qvMenu::SetItemMarksAt(int32_t index, bool bold, bool italic, bool checked) {
    qvMenuItemRecord* record = ItemRecordAt(index);
    if (record != nullptr) {
        record->bold = bold;
        record->italic = italic;
        record->checked = checked;
    }
    return record;
}

// Touches this menu's own records and leaves their checked and disabled states, as well as the
// sub-menus, unchanged.
void qvMenu::ClearItemMarks() {
    for (auto& record : records) record->bold = record->italic = false;
}

void qvMenu::EnableItem(int32_t value, bool enable) {
    if (qvMenuItemRecord* record = FindItemRecord(value)) record->disabled = !enable;
}

// A value that no item has counts as enabled.
bool qvMenu::IsItemEnabled(int32_t value) {
    const qvMenuItemRecord* record = FindItemRecord(value);
    return record == nullptr || !record->disabled;
}

int32_t qvMenu::IndexOfText(const char* text) const {
    for (size_t i = 0; i < texts.size(); ++i)
        if (SameText(texts[i], text)) return static_cast<int32_t>(i);
    return -1;
}

// Returns the item's value, with found telling a hit from a miss. Items of this menu are tried
// before those of the sub-menus, and the title of a sub-menu item matches too, giving
// kSubMenuValue.
int32_t qvMenu::FindText(const char* text, bool& found) const {
    const int32_t index = IndexOfText(text);
    if (index >= 0) {
        found = true;
        return values[static_cast<size_t>(index)];
    }
    for (const auto& sub : subMenus) {
        if (sub == nullptr) continue;
        // The nested call sets found to false itself on a miss, so the caller need not initialise
        // it.
        const int32_t value = sub->FindText(text, found);
        if (found) return value;
    }
    found = false;
    return -1;
}

// Renames all items that carry the value, here and in the sub-menus, not just the first. Nothing
// is redrawn, so a closed button showing the text needs its own Redraw.
void qvMenu::SetTextOfValue(int32_t value, const char* text) {
    for (size_t i = 0; i < texts.size(); ++i)
        if (values[i] == value) texts[i] = text != nullptr ? text : "";
    for (auto& sub : subMenus)
        if (sub != nullptr) sub->SetTextOfValue(value, text);
}

void qvMenu::SetItemText(int32_t index, const char* text) {
    if (index < 0 || index >= GetItemCount()) return;
    texts[static_cast<size_t>(index)] = text != nullptr ? text : "";
}

// Looks into the sub-menu at each position before comparing the item itself, so the first match in
// display order wins. On a miss out is left as it was.
bool qvMenu::GetTextOfValue(int32_t value, std::string& out) const {
    for (size_t i = 0; i < texts.size(); ++i) {
        const qvMenu* sub = GetSubMenu(static_cast<int32_t>(i));
        if (sub != nullptr && sub->GetTextOfValue(value, out)) return true;
        if (values[i] == value) {
            out = texts[i];
            return true;
        }
    }
    return false;
}

bool qvMenu::GetItemText(int32_t index, std::string& out) const {
    if (index < 0 || index >= GetItemCount()) return false;
    out = texts[static_cast<size_t>(index)];
    return true;
}

int32_t qvMenu::IndexOfValue(int32_t value) const {
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == value) return static_cast<int32_t>(i);
    return -1;
}

// Positions outside the flag list are ignored, which includes every position while the list is
// empty.
void qvMenu::SetItemFlag(int32_t position, bool flag) {
    if (position >= 0 && position < static_cast<int32_t>(checkFlags.size()))
        checkFlags[static_cast<size_t>(position)] = flag ? 1 : 0;
}

bool qvMenu::GetItemFlag(int32_t position) const {
    return position >= 0 && position < static_cast<int32_t>(checkFlags.size()) &&
           checkFlags[static_cast<size_t>(position)] != 0;
}

// The mark argument decides whether the pop-up ticks the selected item. With onlyAtFirst the title
// gives way to the item's text as soon as the selected index is not 0; see LabelText.
void qvMenu::SetTitle(const char* text, bool mark, bool onlyAtFirst) {
    menuTitle = text != nullptr ? text : "";
    markSelection = mark;
    titleOnlyAtFirst = onlyAtFirst;
    Redraw();
}

void qvMenu::SetMenuBarStyle() {
    menuBarStyle = true;
    Redraw();
}

// ---- Selection --------------------------------------------------------------------------

void qvMenu::Record(int32_t index, int32_t subMenu, int32_t value) {
    // The group is decided by the top-level position: that of the sub-menu if the item is inside
    // one, otherwise the item's own. With splitIndex 5, plain item 6 goes to the second group and
    // leaves the first selection alone, while item 7 inside the sub-menu at position 2 belongs to
    // the first.
    const int32_t top = subMenu >= 0 ? subMenu : index;
    if (splitIndex > 0 && top >= splitIndex) {
        secondIndex = index;
        secondValue = value;
    } else {
        selectedIndex = index;
        selectedValue = value;
    }
    selectedSubMenu = subMenu;
}

// Selects a top-level item without notifying the parent. An index out of range is stored as given
// with the value 0, and GetSelectedValue then returns -1 for it if it falls in the first group.
void qvMenu::SelectIndex(int32_t index) {
    const int32_t value = index >= 0 && index < GetItemCount() ? values[static_cast<size_t>(index)] : 0;
    Record(index, -1, value);
    if (!hiddenMenu) Redraw();
}

// Reads the value from the lists through the stored position. With a selected sub-menu at 2 and a
// selected index of 1, the result is the second value of that sub-menu. An empty menu or a stale
// index gives -1.
int32_t qvMenu::GetSelectedValue(int32_t* secondGroupValue) const {
    if (values.empty()) return -1;
    // The second value is written only when the menu is split and its index is valid; otherwise
    // the caller's variable keeps its content.
    if (secondGroupValue != nullptr && splitIndex > 0 && secondIndex >= 0 && secondIndex < GetItemCount())
        *secondGroupValue = values[static_cast<size_t>(secondIndex)];
    if (selectedSubMenu < 0)
        return selectedIndex >= 0 && selectedIndex < GetItemCount() ? values[static_cast<size_t>(selectedIndex)] : -1;
    const qvMenu* sub = GetSubMenu(selectedSubMenu);
    if (sub == nullptr || selectedIndex < 0 || selectedIndex >= sub->GetItemCount()) return -1;
    return sub->values[static_cast<size_t>(selectedIndex)];
}

// Records the selection as well as finding it. The returned index is relative to the sub-menu when
// the match lies in one, so it needs selectedSubMenu to be understood; out holds the value, or -1
// on a miss. The search goes one sub-menu level deep.
int32_t qvMenu::FindItemByValue(int32_t value, int32_t& out) {
    out = -1;
    for (int32_t i = 0; i < GetItemCount(); ++i) {
        qvMenu* sub = values[static_cast<size_t>(i)] == kSubMenuValue ? GetSubMenu(i) : nullptr;
        if (sub != nullptr) {
            for (int32_t j = 0; j < sub->GetItemCount(); ++j) {
                // Entries that open a further menu are not selectable, so they never match even
                // when kSubMenuValue itself is asked for.
                if (sub->values[static_cast<size_t>(j)] != value || value == kSubMenuValue) continue;
                Record(j, i, value);
                out = value;
                return j;
            }
            continue;
        }
        if (values[static_cast<size_t>(i)] == value) {
            Record(i, -1, value);
            out = value;
            return i;
        }
    }
    return -1;
}

// A value that is not found selects the first top-level item instead of keeping the former
// selection. No notification is sent.
void qvMenu::SelectValue(int32_t value) {
    int32_t out = -1;
    FindItemByValue(value, out);
    if (out == -1) {
        selectedIndex = 0;
        selectedSubMenu = -1;
    }
    if (!hiddenMenu) Redraw();
}

// Without path the item's own text is compared; with it, the sub-menu's title, a space and the
// item's text. Item "Soft" in sub-menu "Blur" has the path "Blur Soft", which "blur s" matches
// only when prefix is set. Like FindItemByValue it records the match and returns an index relative
// to the menu that holds it.
int32_t qvMenu::FindItemByText(const char* text, int32_t& out, bool path, bool prefix, const std::string& pathSoFar) {
    out = -1;
    const std::string wanted = text != nullptr ? text : "";
    const auto matches = [&](const std::string& itemText, const std::string& itemPath) {
        // The prefix flag has no effect here, as it applies to paths alone.
        if (!path) return SameText(itemText, wanted.c_str());
        if (prefix) return itemPath.size() >= wanted.size() && SameText(itemPath.substr(0, wanted.size()), wanted.c_str());
        return SameText(itemPath, wanted.c_str());
    };
    for (int32_t i = 0; i < GetItemCount(); ++i) {
        const std::string& itemText = texts[static_cast<size_t>(i)];
        qvMenu* sub = values[static_cast<size_t>(i)] == kSubMenuValue ? GetSubMenu(i) : nullptr;
        if (sub != nullptr) {
            const std::string subPath = pathSoFar + itemText + " ";
            for (int32_t j = 0; j < sub->GetItemCount(); ++j) {
                const int32_t v = sub->values[static_cast<size_t>(j)];
                if (v == kSubMenuValue) continue;
                const std::string& t = sub->texts[static_cast<size_t>(j)];
                if (!matches(t, subPath + t)) continue;
                Record(j, i, v);
                out = v;
                return j;
            }
            continue;
        }
        if (matches(itemText, pathSoFar + itemText)) {
            Record(i, -1, values[static_cast<size_t>(i)]);
            out = values[static_cast<size_t>(i)];
            return i;
        }
    }
    return -1;
}

// Returns the value of the item, not its index. A miss gives -1 and moves the selection to the
// first item, so a caller that wants to keep the old one has to save it first, as OnKeyDown does.
int32_t qvMenu::SelectText(const char* text, bool path, bool prefix) {
    int32_t out = -1;
    FindItemByText(text, out, path, prefix, std::string());
    if (out == -1) {
        selectedIndex = 0;
        selectedSubMenu = -1;
    }
    if (!hiddenMenu) Redraw();
    return out;
}

// Moves the selection by one place and returns false at either end, without wrapping round and
// without changing it. With items A, a sub-menu holding B and C, then D, the places are (-1,0),
// (1,0), (1,1), (-1,2), so a step forward from C reaches D.
bool qvMenu::Step(bool forward) {
    // The items in display order, a sub-menu's items standing in place of its item.
    struct Place {
        // Position of the sub-menu in this menu, or -1 for an item of this menu itself; the same
        // convention as selectedSubMenu.
        int32_t subMenu;
        int32_t index;
        int32_t value;
    };
    std::vector<Place> places;
    for (int32_t i = 0; i < GetItemCount(); ++i) {
        const qvMenu* sub = values[static_cast<size_t>(i)] == kSubMenuValue ? GetSubMenu(i) : nullptr;
        if (sub == nullptr) {
            places.push_back({-1, i, values[static_cast<size_t>(i)]});
            continue;
        }
        for (int32_t j = 0; j < sub->GetItemCount(); ++j) places.push_back({i, j, sub->values[static_cast<size_t>(j)]});
    }
    int32_t at = -1;
    for (size_t k = 0; k < places.size(); ++k)
        if (places[k].subMenu == selectedSubMenu && places[k].index == selectedIndex) at = static_cast<int32_t>(k);
    // The current selection matches no place, for example in an empty menu, so there is nothing to
    // step from.
    if (at < 0) return false;
    for (int32_t k = at + (forward ? 1 : -1); k >= 0 && k < static_cast<int32_t>(places.size()); k += forward ? 1 : -1) {
        const Place& p = places[static_cast<size_t>(k)];
        // Separators are recognised by value here but by the text "---" in BuildPopupMenu, so a
        // separator item needs both.
        if (p.value == kSeparatorValue) continue;
        Record(p.index, p.subMenu, p.value);
        return true;
    }
    return false;
}

bool qvMenu::SelectNext() { return Step(true); }

bool qvMenu::SelectPrevious() { return Step(false); }

// ---- Pop-up -----------------------------------------------------------------------------

HMENU qvMenu::BuildPopupMenu(int32_t value, bool inSelection, bool mark) {
    // Builds a fresh native menu for each opening, so changes to texts and states show up without
    // further work. The inSelection argument tells whether this menu lies on the way to the
    // selected item.
    HMENU popup = CreatePopupMenu();
    for (int32_t i = 0; i < GetItemCount(); ++i) {
        const std::string& text = texts[static_cast<size_t>(i)];
        const int32_t itemValue = values[static_cast<size_t>(i)];
        qvMenu* sub = itemValue == kSubMenuValue ? GetSubMenu(i) : nullptr;
        if (sub != nullptr) {
            const bool selected = inSelection && i == selectedSubMenu;
            const std::string entry = selected && markSelectedSubMenu ? ">" + text : text;
            // A sub-menu that does not hold the selection gets -1 and no marking, so an equal
            // value elsewhere is not ticked as well. Once attached with MF_POPUP, the inner menu
            // is destroyed together with the outer one.
            HMENU inner = sub->BuildPopupMenu(selected ? value : -1, selected, selected && mark);
            AppendMenuA(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), entry.c_str());
            continue;
        }
        if (text == "---") {
            AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        qvMenuItemRecord* record = ItemRecordAt(i);
        bool checked = false;
        if (multiCheck) {
            checked = GetItemFlag(i);
        } else {
            checked = mark && inSelection && itemValue == value;
            // In a split menu each group has its own choice, so a second item can be ticked beside
            // the selected one.
            if (mark && splitIndex > 0 && itemValue == secondValue) checked = true;
        }
        // Kept in the record because the owner-drawn path in OnOtherMessage reads the mark from
        // there.
        if (record != nullptr) record->checked = checked;
        UINT flags = MF_STRING;
        if (record != nullptr && record->disabled) flags |= MF_GRAYED;
        if (checked) flags |= MF_CHECKED;
        // The item's value becomes its command id. Going through uint32_t avoids sign extension to
        // 64 bits, and casting the id back to int32_t restores a negative value.
        AppendMenuA(popup, flags, static_cast<UINT_PTR>(static_cast<uint32_t>(itemValue)), text.c_str());
    }
    return popup;
}

// Turns a command id back into a position, taking the first item in display order that has it.
// Sub-menus are searched one level deep, and a multi-check item has its flag toggled as part of
// being chosen.
void qvMenu::SelectByCommand(int32_t command) {
    for (int32_t i = 0; i < GetItemCount(); ++i) {
        qvMenu* sub = values[static_cast<size_t>(i)] == kSubMenuValue ? GetSubMenu(i) : nullptr;
        if (sub == nullptr) {
            if (values[static_cast<size_t>(i)] != command) continue;
            Record(i, -1, command);
            if (multiCheck) SetItemFlag(i, !GetItemFlag(i));
            return;
        }
        const int32_t j = sub->IndexOfValue(command);
        if (j < 0) continue;
        Record(j, -1, command);
        if (sub->multiCheck) sub->SetItemFlag(j, !sub->GetItemFlag(j));
        // Has to follow Record, which has just set this to -1.
        selectedSubMenu = i;
        // The sub-menu remembers its own choice too, as an index in its own list.
        sub->SelectIndex(j);
        return;
    }
}

bool qvMenu::OnMouseDown(qvEvent& event) {
    if (menuBarStyle && MenuPopupHook != nullptr) {
        qvRect bounds;
        GetBoundsInTopWindow(bounds, false);
        MenuPopupHook(bounds, event);
    }
    Press();
    if (!IsDisabled()) {
        // A bar menu leaves the keyboard where it was, as a window's menu bar does: the Edit
        // commands it runs then reach the view that has the keyboard, as their shortcuts do.
        // Where nothing had it, the window takes it: a bar menu keeping it would step through
        // its commands, and run them, at the arrow keys and letters of the window's shortcuts.
        qvWindow* keyboard = menuBarStyle ? GetFocusWindow() : nullptr;
        qvControl::OnMouseDown(event);
        if (menuBarStyle) SetKeyboardFocusTo(keyboard != nullptr && keyboard != this ? keyboard : GetTopWindow());
        // One pixel in from the left edge and just below the button, in client coordinates for a
        // control with its own window. ClientToScreen converts it, as TrackPopupMenu expects
        // screen coordinates.
        POINT at{1, frame.GetHeight()};
        if (IsWindowless()) {
            qvRect bounds;
            GetBoundsInTopWindow(bounds, false);
            qvWindow* top = GetTopWindow();
            // Without a window of its own the control starts from its bounds in the top window.
            // With left 40, bottom 60 and screen offsets 100 and 200, the pop-up opens at (141,
            // 260).
            at = POINT{bounds.left + 1 + (top != nullptr ? top->GetScreenOffsetX() : 0),
                       bounds.bottom + (top != nullptr ? top->GetScreenOffsetY() : 0)};
        } else {
            ClientToScreen(GetNativeHandle(), &at);
        }
        HMENU popup = BuildPopupMenu(GetSelectedValue(), true, markSelection);
        // TPM_RETURNCMD makes the call wait and return the chosen id instead of sending a command
        // message; 0 means that nothing was chosen.
        const int32_t command = static_cast<int32_t>(
            TrackPopupMenu(popup, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_NONOTIFY, at.x, at.y, 0, GetNativeHandle(), nullptr));
        DestroyMenu(popup);
        if (command != 0) SelectByCommand(command);
        // The pop-up's own message loop takes the button release, so the release is passed on by
        // hand here. The suppress flag is set just for that call and then put back to what it was.
        const bool wasSuppressed = suppressClick;
        SetSuppressClick(true);
        qvControl::OnMouseUp(event);
        SetSuppressClick(wasSuppressed);
        ReleaseMouse();
        Redraw();
        // The command runs once the press that opened the pop-up has been handled, as one
        // started from a button does: a prompt or dialog it opens then draws and answers.
        if (command != 0) NotifyParentLater(*this, command, qvEvent::kOther);
        if (focusable) {
            focused = true;
            SetKeyboardFocusTo(this);
            Redraw();
        }
    }
    Release();
    return false;
}

// ---- Keys and focus ---------------------------------------------------------------------

void qvMenu::OnSetFocus() {
    // A menu that is not focusable ignores the focus, so OnIdle does not blink its arrow.
    if (!focusable) return;
    focused = true;
    Redraw();
}

void qvMenu::OnKillFocus() {
    focused = false;
    Redraw();
}

// Handles typed names and stepping; other keys go to the parent. Both ways notify the parent at
// once, unlike a choice from the pop-up.
bool qvMenu::OnKeyDown(qvEvent& event) {
    const int32_t key = event.keyCode;
    // A space belongs to a name only once typing has begun; before that it is a key for the
    // parent.
    if (typeAhead.empty() && key == ' ') return parent != nullptr ? parent->OnKeyDown(event) : true;
    const bool typed = (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z') || key == ' ' || key == '(' ||
                       key == ')' || key == '-' || key == '_';
    if (typed) {
        // Characters beyond kTypeAheadSize are dropped, but the search below still runs with what
        // was collected.
        if (static_cast<int32_t>(typeAhead.size()) < kTypeAheadSize)
            typeAhead.push_back(static_cast<char>(std::tolower(key)));
        // SelectText moves to the first item on a miss, so the position is saved to be put back.
        const int32_t oldIndex = selectedIndex;
        const int32_t oldSubMenu = selectedSubMenu;
        // The full path has to match, not just its beginning: "Soft" in sub-menu "Blur" is reached
        // by typing "blur soft".
        const int32_t found = SelectText(typeAhead.c_str(), true, false);
        typeAheadDeadline = GetTickCount() + 1000;
        if (found != -1) {
            NotifyParent(GetSelectedValue(), qvEvent::kOther);
            if (focusable) {
                focused = true;
                SetKeyboardFocusTo(this);
            }
            if (NormalPicture() != nullptr) Release();
            Redraw();
            return false;
        }
        // Nothing matched: the selection stays as it was.
        selectedIndex = oldIndex;
        selectedSubMenu = oldSubMenu;
    }
    const bool back = key == 1037 || key == 1038;
    const bool forward = key == 1039 || key == 1040;
    if (back || forward) {
        // Stepping skips separators but does stop on disabled items, so the loop goes on until an
        // enabled one is reached. The parent is then told once, and not about the items passed
        // over.
        while (forward ? SelectNext() : SelectPrevious()) {
            const int32_t value = GetSelectedValue();
            if (!IsItemEnabled(value)) continue;
            Redraw();
            NotifyParent(value, qvEvent::kOther);
            return false;
        }
        // Stepping keys are used up here even at the end of the list; they do not go on to the
        // parent.
        return false;
    }
    // Also reached by typed characters that matched nothing: the parent then gets both the
    // keyboard focus and the key.
    if (parent == nullptr) return true;
    SetKeyboardFocusTo(parent);
    return parent->OnKeyDown(event);
}

// Runs the two timers of a focused menu: the arrow blinks every 500 ms, and typed characters are
// forgotten about a second after the last one. A redraw is asked for only when something visible
// or typed has changed.
void qvMenu::OnIdle() {
    if (!focused) return;
    const uint32_t now = GetTickCount();
    bool changed = false;
    if (now >= blinkDeadline) {
        blinkPhase = !blinkPhase;
        blinkDeadline = now + 500;
        changed = true;
    }
    if (now >= typeAheadDeadline) {
        changed = changed || !typeAhead.empty();
        typeAhead.clear();
        typeAheadDeadline = now + 1000;
    }
    if (changed) Redraw();
}

// ---- Drawing ----------------------------------------------------------------------------

std::string qvMenu::LabelText() const {
    if (texts.empty()) return {};
    // The title takes the place of the item's text, except when it is meant for the first item
    // only and another index is selected.
    if (!menuTitle.empty() && !(titleOnlyAtFirst && selectedIndex != 0)) return menuTitle;
    std::string text;
    const qvMenu* sub = selectedSubMenu >= 0 ? GetSubMenu(selectedSubMenu) : nullptr;
    if (sub != nullptr)
        sub->GetItemText(selectedIndex, text);
    else
        GetItemText(selectedIndex, text);
    // Everything up to the first colon is shown in the pop-up but not on the button: "Mode:Add" is
    // labelled "Add", and "a:b:c" becomes "b:c".
    const size_t colon = text.find(':');
    return colon == std::string::npos ? text : text.substr(colon + 1);
}

bool qvMenu::Draw(qvEvent& event) {
    if (hiddenMenu) return true;
    if (NormalPicture() != nullptr) return qvPictureButton::Draw(event);
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return true;
    qvRect local;
    GetLocalBounds(local);
    const int l = local.left, t = local.top, r = local.right, b = local.bottom, h = b - t;
    const bool down = IsHighlightedAndDown();
    // In the normal style the rectangle drawn below covers this whole area, so the face colour,
    // and its pressed shade, show in the bar style alone.
    if (faceColor != nullptr)
        FillBox(dc, l, t, r, b, ColorRef(menuBarStyle && down ? *pressedFaceColor : *faceColor));
    else
        PaintInheritedBackground(dc);
    // Buttons lower than 18 pixels use a narrower arrow part and smaller arrows; c is the width of
    // that part, measured from the right edge.
    const bool small = h < 18;
    const int c = small ? 19 : 22;
    if (!menuBarStyle) {
        const bool disabled = !down && IsDisabled();
        HBRUSH brush = CreateSolidBrush(GetShadeColorRef(down ? 9 : 2));
        HPEN pen = CreatePen(PS_SOLID, 1, disabled ? PresetRef(7) : RGB(0x40, 0x40, 0x40));
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        Rectangle(dc, l, t, r, b);
        // The old objects go back into the context first, because a brush or pen must not be
        // deleted while it is selected.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(brush);
        DeleteObject(pen);
        if (disabled) {
            FrameBox(dc, l + 1, t + 1, r - 1, b - 1, GetShadeColorRef(2));
            PenPath(dc, GetShadeColorRef(5), {{r - 1 - c, t + 3}, {r - 1 - c, b - 3}});
        } else {
            PenPath(dc, down ? GetShadeColorRef(8) : RGB(255, 255, 255), {{l + 1, b - 2}, {l + 1, t + 1}, {r - 1, t + 1}});
            PenPath(dc, GetShadeColorRef(down ? 7 : 8), {{l + 1, b - 2}, {r - 2, b - 2}, {r - 2, t + 1}});
            PenPath(dc, GetShadeColorRef(down ? 7 : 1), {{r - c, t + (down ? 1 : 2)}, {r - c, b - 2}});
            PenPath(dc, GetShadeColorRef(down ? 8 : 5), {{r - c - 1, t + (down ? 1 : 2)}, {r - c - 1, b - 2}});
        }
        const int n = small ? 2 : 3;
        const int g = small ? 12 : 15;
        const int f = small ? 8 : 9;
        const int e = small ? 5 : 6;
        // Centres the arrow pair, which is e + n + 1 rows high, the same as 2n + 4 for both sizes.
        // At height 20, n is 3 and d is (20 - 10) / 2 = 5, so the upper arrow takes rows 5 to 8
        // and the lower one rows 11 to 14.
        const int d = (h - (2 * n + 4)) / 2;
        COLORREF arrow = RGB(0, 0, 0);
        // The order matters: disabled wins over pressed, and pressed over the focus blink.
        if (IsDisabled())
            arrow = GetShadeColorRef(7);
        else if (down)
            arrow = RGB(255, 255, 255);
        else if (focused && blinkPhase)
            arrow = RGB(0xCC, 0x66, 0x66);
        // Each pass draws one row of both arrows, the upper widening downwards and the lower
        // narrowing. In the large size the upper runs from r - 12 - i to r - 12 + i, the lower
        // from r - 15 + i to r - 9 - i.
        for (int i = 0; i <= n; ++i) {
            PenPath(dc, arrow, {{r - g + n - i, t + d + i}, {r - f - n + i, t + d + i}});
            PenPath(dc, arrow, {{r - g + i, t + d + e + i}, {r - f - i, t + d + e + i}});
        }
    }
    const std::string label = LabelText();
    if (!label.empty()) {
        const int32_t kind = largeLabel ? 2 : 0;
        // The height of a fixed letter is used, so labels sit at the same level whatever
        // characters they contain.
        const int cy = MeasureLabel(dc, "X", kind).cy;
        RECT text{5, t + (h - cy) / 2 - 1, r - (small ? 24 : 27), t + (h - cy) / 2 + cy};
        // The bar style has no arrow part, so the label may use the full width.
        if (menuBarStyle) text = RECT{l, t + 3, r, b + 3};
        DrawLabel(dc, label.c_str(), text, kind, IsDisabled() ? PresetRef(3) : RGB(0, 0, 0), DT_SINGLELINE);
    }
    return true;
}

// ---- Menu slider ------------------------------------------------------------------------

qvMenuSlider::qvMenuSlider(const qvRect& frame, qvWindow* parent, int32_t id, double minimum, double maximum,
                           double value, bool top, bool bottom)
    : qvControl(frame, parent, "qvMenuSlider", id) {
    // The control's own window comes first, as the parts below are given this control as their
    // parent.
    Create();
    const int32_t w = frame.GetWidth();
    int32_t y = 0;
    // Both sliders start with the same range and value.
    const qvSliderSetup setup{.minimum = minimum, .maximum = maximum, .value = value};
    if (top) {
        topSlider = new qvSlider("", qvRect(0, 0, w, 7), this, kTopSliderId, setup);
        topSlider->SetThumbsBelow(false);
        y = 7;
    }
    // With a top slider the rows are 0 to 7, 7 to 24 for the menu and 24 to 31 for the bottom
    // slider; without it the menu starts at 0 and the bottom slider at 17. The menu is inset by 3
    // pixels on either side.
    menu = new qvMenu(qvRect(3, y, w - 3, y + 17), this, kMenuId);
    if (bottom) bottomSlider = new qvSlider("", qvRect(0, y + 17, w, y + 24), this, kBottomSliderId, setup);
}

// The parts belong to this control. A slider that was not asked for is null, which delete accepts.
qvMenuSlider::~qvMenuSlider() {
    delete bottomSlider;
    delete menu;
    delete topSlider;
}

// Passes on which part reported rather than its value: the parent receives the part's id and reads
// the value itself. The announcement before a change keeps its own code.
bool qvMenuSlider::HandleEvent(qvEvent& event) {
    NotifyParent(event.value == kBeforeChangeValue ? kBeforeChangeValue : event.id, qvEvent::kOther);
    return false;
}

bool qvMenuSlider::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    if (canvas.Context() != nullptr) PaintInheritedBackground(canvas.Context());
    // The background has just been painted across the area of the parts, so each existing one has
    // to draw again.
    for (qvWindow* child : {static_cast<qvWindow*>(topSlider), static_cast<qvWindow*>(menu),
                            static_cast<qvWindow*>(bottomSlider)})
        if (child != nullptr) child->MarkDirty();
    return true;
}

// A slider that does not exist reads as 0.0, which can also be a real value.
double qvMenuSlider::GetSliderValue(bool top) const {
    const qvSlider* slider = top ? topSlider : bottomSlider;
    return slider != nullptr ? slider->GetValue() : 0.0;
}

void qvMenuSlider::SetSliderValue(double value, bool top) {
    qvSlider* slider = top ? topSlider : bottomSlider;
    if (slider != nullptr)
        slider->SetValue(value);
    else
        Redraw();
}

void qvMenuSlider::SetMinimum(double value) {
    // Both sliders get the same limit, so their ranges stay equal.
    for (qvSlider* slider : {topSlider, bottomSlider})
        if (slider != nullptr) slider->SetMinimum(value);
    Redraw();
}

void qvMenuSlider::SetMaximum(double value) {
    for (qvSlider* slider : {topSlider, bottomSlider})
        if (slider != nullptr) slider->SetMaximum(value);
    Redraw();
}

void qvMenuSlider::SetToolTipAll(const char* text) {
    for (qvWindow* child : {static_cast<qvWindow*>(topSlider), static_cast<qvWindow*>(menu),
                            static_cast<qvWindow*>(bottomSlider)})
        if (child != nullptr) child->SetToolTip(text, false);
}

void qvMenuSlider::SetHelpTextAll(const char* text) {
    for (qvWindow* child : {static_cast<qvWindow*>(topSlider), static_cast<qvWindow*>(menu),
                            static_cast<qvWindow*>(bottomSlider)})
        if (child != nullptr) child->SetHelpText(text, false);
}

// ---- Owner-drawn entries ----------------------------------------------------------------

namespace {
/// A GDI font made for one measure or drawing, freed when it goes.
struct ScopedFont {
    ScopedFont(int height, bool bold, bool italic)
        : font(CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic ? 1 : 0, 0, 0, ANSI_CHARSET, 0, 0,
                           ANTIALIASED_QUALITY, 0, "MS Sans Serif")) {}
    ~ScopedFont() {
        if (font != nullptr) DeleteObject(font);
    }
    // A copy would free the same font handle a second time.
    ScopedFont(const ScopedFont&) = delete;
    ScopedFont& operator=(const ScopedFont&) = delete;
    HFONT font;
};
}  // namespace

// Measures and draws menu entries that Windows leaves to the owner. Other messages, other control
// types and values not in this menu's own list go to the base class; entries of sub-menus are not
// looked up here.
bool qvMenu::OnOtherMessage(qvEvent& event) {
    if (event.message != WM_MEASUREITEM && event.message != WM_DRAWITEM) return qvPictureButton::OnOtherMessage(event);
    const bool measure = event.message == WM_MEASUREITEM;
    auto* size = measure ? reinterpret_cast<MEASUREITEMSTRUCT*>(event.lParam) : nullptr;
    auto* draw = measure ? nullptr : reinterpret_cast<DRAWITEMSTRUCT*>(event.lParam);
    const UINT type = measure ? (size != nullptr ? size->CtlType : 0) : (draw != nullptr ? draw->CtlType : 0);
    const int32_t value = static_cast<int32_t>(measure ? (size != nullptr ? size->itemID : 0)
                                                       : (draw != nullptr ? draw->itemID : 0));
    // For a menu the item id in the structure is the command id, which is the item's value and not
    // its position.
    const int32_t index = type == ODT_MENU ? IndexOfValue(value) : -1;
    if (index < 0) return qvPictureButton::OnOtherMessage(event);
    const std::string& text = texts[static_cast<size_t>(index)];
    if (measure) {
        ScopedFont measuring(14, false, false);
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, measuring.font);
        SIZE extent{};
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        // The font is taken out of the context before ScopedFont deletes it at the end of the
        // block.
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        // The extra 10 pixels match the column left of the text, where the mark is drawn.
        size->itemWidth = static_cast<UINT>(std::max<LONG>(0, extent.cx) + 10);
        size->itemHeight = static_cast<UINT>(std::max<LONG>(0, extent.cy));
        event.SetResult(1);
        return false;
    }
    HDC dc = draw->hDC;
    const RECT r = draw->rcItem;
    if (dc != nullptr && (draw->itemAction & ODA_DRAWENTIRE)) {
        const qvMenuItemRecord* record = FindItemRecord(value);
        ScopedFont font(12, record != nullptr && record->bold, record != nullptr && record->italic);
        FillBox(dc, r.left, r.top, r.right, r.bottom, RGB(255, 255, 255));
        // A leading '-' is enough to get a line here, so "---" is drawn as one.
        if (!text.empty() && text[0] == '-') {
            const int y = (r.top + r.bottom) / 2;
            PenPath(dc, RGB(0, 0, 0), {{r.left, y}, {r.right, y}});
        } else {
            // In multi-check mode the flags alone decide; otherwise the mark stored by
            // BuildPopupMenu or a match with the current selection does, provided that marking is
            // on.
            const bool marked = multiCheck ? GetItemFlag(index)
                                           : markSelection && ((record != nullptr && record->checked) ||
                                                               value == GetSelectedValue());
            HGDIOBJ old = SelectObject(dc, font.font);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(0, 0, 0));
            SIZE extent{};
            GetTextExtentPoint32A(dc, "X", 1, &extent);
            const int y = r.top + (r.bottom - r.top - extent.cy) / 2;
            if (marked) TextOutA(dc, r.left + 1, y, "\x95", 1);
            TextOutA(dc, r.left + 10, y, text.c_str(), static_cast<int>(text.size()));
            SelectObject(dc, old);
        }
    }
    // Inverting twice restores the entry, so a selection change without a full redraw can both set
    // and remove the highlight. After a full redraw the entry is plain again and is inverted only
    // if selected.
    if (dc != nullptr && ((draw->itemState & ODS_SELECTED) || (draw->itemAction & ODA_SELECT))) InvertRect(dc, &r);
    event.SetResult(1);
    return false;
}
