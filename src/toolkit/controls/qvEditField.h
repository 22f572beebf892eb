#pragma once

#include "toolkit/qvControl.h"

#include "platform/gdi/Gdi.h"

#include <cstdint>
#include <string>

class qvCaption;
class qvScrollButton;

/// The toolkit's text and number entry: a child window of the system class "EDIT" whose
/// keys pass through `EditFieldProc` first. It reports to its parent with its notification
/// id: -12345 before a text is taken, 1 when it was taken, 0 last (and alone for focus-loss
/// reports and Esc), 2 for Tab. Texts of any length are kept whole.
class qvEditField : public qvControl {
public:
    static constexpr int32_t kTakenValue = 1;

    qvEditField(const qvRect& frame, qvWindow* parent, int32_t notificationId, bool digitsOnly = false,
                bool multiLine = false, bool upperCase = false, bool allowEmpty = false, bool holdFocus = false);
    ~qvEditField() override;

    const char* GetTypeName() const override { return "qvEditField"; }
    void SetFrame(const qvRect& rect) override;
    void SetKeyboardFocus(bool flag) override;
    bool OnKeyDown(qvEvent&) override { return true; }
    DWORD GetExStyle() const override;
    DWORD GetStyle() const override;
    const char* GetWindowClassName() const override { return "EDIT"; }
    int32_t GetSecondaryId() const override { return notificationId; }
    void Init() override;
    void Redraw() override { MarkDirty(); }
    void Disable() override;
    void Enable() override;
    bool AcceptFocusForward() override;
    bool AcceptFocusBackward() override;
    /// Reaches the parent with the notification id, also while disabled.
    void NotifyParent(int32_t value, int32_t kind) override;

    virtual void SetRange(double newMinimum, double newMaximum) {
        minimum = newMinimum;
        maximum = newMaximum;
    }
    virtual void SetMinimum(double v) { minimum = v; }
    virtual void SetMaximum(double v) { maximum = v; }
    /// Stores the three step sizes (the second given is kept third).
    virtual void SetSteps(double first, double second, double third);
    virtual void SetText(const char* text);
    virtual void SetInt(int32_t v);
    virtual void SetDouble(double v);
    /// The whole text of the field.
    virtual std::string GetText() const;
    virtual int32_t GetInt() const;
    virtual double GetDouble() const;
    virtual void NotifyChanged();
    virtual void Commit();
    virtual void Revert();
    virtual bool HasFocus() const;
    /// Shows a text that a control's drawing gives, unless the field has the keyboard focus:
    /// what the user is typing is not overwritten by a redraw. True when the text was set.
    bool ShowTextUnlessFocused(const std::string& text);
    virtual void SetNotifyOnFocusLoss(bool flag) { notifyOnFocusLoss = flag; }
    virtual void SetMaxLines(int32_t count) {
        lineLimitSet = true;
        lineLimit = count;
    }
    virtual int32_t GetMaxLines() const { return lineLimitSet ? lineLimit : 0; }
    virtual void OnFocusLost();
    virtual void SetSpaceToParent(bool flag) { spaceToParent = flag; }
    virtual bool GetSpaceToParent() const { return spaceToParent; }
    /// In a dialog's only field, Return (after taking the value) and Escape (after going back
    /// to it) also reach the dialog as its keys, so they work the dialog's OK and Cancel.
    void SetDialogKeysToParent(bool flag) { dialogKeysToParent = flag; }
    virtual void SetUserFlag(bool flag) { userFlag = flag; }
    virtual bool GetUserFlag() const { return userFlag; }

    double GetMinimumValue() const { return minimum; }
    double GetMaximumValue() const { return maximum; }
    double GetStep(int32_t index) const { return steps[index < 0 || index > 2 ? 0 : index]; }
    const std::string& GetCommittedText() const { return committedText; }
    const std::string& GetPreviousText() const { return previousText; }
    bool IsDigitsOnly() const { return digitsOnly; }

    /// The filter in front of the EDIT control's own window procedure.
    static LRESULT EditFieldProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    LRESULT Filter(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleCharacter(HWND window, WPARAM wParam, LPARAM lParam);

    WNDPROC systemProc = nullptr;
    HFONT font = nullptr;
    double minimum = 0.0;
    double maximum = 0.0;
    double steps[3] = {1.0, 10.0, 1.0};
    bool digitsOnly = false;
    bool multiLine = false;
    bool upperCase = false;
    bool lineLimitSet = false;
    int32_t lineLimit = 0;
    bool holdFocus = false;
    bool notifyOnFocusLoss = false;
    bool allowEmpty = false;
    std::string previousText;
    std::string committedText;
    bool spaceToParent = false;
    bool dialogKeysToParent = false;
    bool userFlag = false;
    int32_t notificationId = 0;
};

/// The usual numeric setting of a panel: a caption left of (or above) a number field with a
/// spin button on its right. The three parts are children of the caption-edit's parent.
class qvCapEd : public qvControl {
public:
    qvCapEd(qvWindow* parent, int32_t id, const char* caption, bool captionAbove, int32_t x, int32_t y,
            int32_t captionWidth, double initialValue, double step, double shiftStep, int32_t fieldWidth,
            bool digitsOnly);
    ~qvCapEd() override;

    const char* GetTypeName() const override { return "qvCapEd"; }
    void SetToolTip(const char* text, bool force) override;
    void SetHelpText(const char* text, bool force) override;
    void SetBackgroundColor(const qvColor& color, bool forChildren) override;
    void Disable() override;
    void Enable() override;
    void SetKeyboardFocus(bool flag) override;
    bool AcceptFocusForward() override;
    bool AcceptFocusBackward() override;
    void Redraw() override;
    bool IsHidden() override;
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    void MoveParts(int32_t x, int32_t y);

    qvCaption* GetCaption() const { return caption; }
    qvEditField* GetField() const { return field; }
    qvScrollButton* GetSpinButton() const { return spin; }

private:
    bool captionAbove = false;
    int32_t captionWidth = 0;
    int32_t fieldWidth = 0;
    qvCaption* caption = nullptr;
    qvEditField* field = nullptr;
    qvScrollButton* spin = nullptr;
};
