#pragma once

#include "toolkit/qvWindow.h"

#include <cstdint>
#include <vector>

class qvControl;
class qvPicture;

/// A window that keeps a tab order of controls and moves the keyboard focus through it when
/// one of them reports the Tab key (a command with value 2).
class qvTabbedWindow : public qvWindow {
public:
    qvTabbedWindow(const qvRect& frame, qvWindow* parent, const char* title, bool visible = true, bool popup = false,
                   bool mdiChild = false, bool windowless = false, bool resizable = false);
    ~qvTabbedWindow() override = default;

    virtual void ClearTabOrder() { tabOrder.clear(); }
    virtual void RemoveFromTabOrder(qvControl* control);
    /// 0, or -1 for a null control or one whose two ids match a listed control's.
    virtual int32_t AddToTabOrder(qvControl* control);
    /// Moves the focus on from the control that sent a Tab; true when a source was found.
    bool HandleEvent(qvEvent& event) override;

    const std::vector<qvControl*>& TabOrder() const { return tabOrder; }

private:
    std::vector<qvControl*> tabOrder;
};

/// The base of every control: a control id, pressed and highlighted state, enabling, hover
/// tracking with an optional hover message, and `NotifyParent`, the one way a control
/// reports to its parent (a command with the control id and a value: 0 click, 1 double
/// click, 2 Tab, 12345 hover enter or leave, -12345 before a change).
class qvControl : public qvTabbedWindow {
public:
    static constexpr int32_t kClick = 0;
    static constexpr int32_t kDoubleClickValue = 1;
    static constexpr int32_t kTabValue = 2;
    static constexpr int32_t kHoverValue = 12345;
    static constexpr int32_t kBeforeChangeValue = -12345;
    static constexpr int32_t kHoverMessageSize = 256;

    qvControl(const qvRect& frame, qvWindow* parent, const char* title, int32_t controlId);
    /// Leaves the parent's tab order, so that no later Tab reaches a dead control.
    ~qvControl() override;

    bool GetHoverRedraw() const override { return hoverRedraw; }
    const char* GetTypeName() const override { return "qvControl"; }
    int32_t GetId() const override { return controlId; }
    bool OnDoubleClick(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;
    void OnEnter(const qvPoint& point) override;
    void OnLeave(const qvPoint& point) override;
    void Init() override;

    /// Whether the point (top-window coordinates for a windowless control, local otherwise)
    /// is on the control and no native child lies over it there.
    virtual bool HitTest(const qvPoint& point);
    virtual void Redraw() { Refresh(); }
    virtual void SetControlId(int32_t newId) { controlId = newId; }
    virtual void Disable();
    virtual void Enable();
    virtual bool IsDisabled() const { return disabled; }
    virtual bool AcceptFocusForward();
    virtual bool AcceptFocusBackward();
    /// A text turns hover notification on; null empties the message and turns it off.
    virtual void SetHoverMessage(const char* text);
    virtual const char* GetHoverMessage() const { return hoverMessage; }
    virtual void SetHoverNotify(bool flag) { hoverNotify = flag; }
    virtual bool GetHoverNotify() const { return hoverNotify; }
    virtual void SetHovering(bool flag) { hovering = flag; }
    virtual bool IsHovering() const { return hovering; }
    virtual void SetAuxFlag(bool flag) { auxFlag = flag; }
    virtual bool GetAuxFlag() const { return auxFlag; }
    virtual bool IsHighlighted() const { return highlighted; }
    virtual bool IsHighlightedAndDown() const { return highlighted && IsMouseDown(); }
    virtual bool IsMouseDown() const { return pressed; }
    virtual void EnableHoverRedraw() { hoverRedraw = true; }
    virtual void DisableHoverRedraw() { hoverRedraw = false; }
    /// Unless disabled: the parent's `PostNotify` with the control id.
    virtual void NotifyParent(int32_t value, int32_t kind);

    void SetSuppressClick(bool flag) { suppressClick = flag; }

protected:
    bool pressed = false;
    char hoverMessage[kHoverMessageSize] = {};
    bool hoverNotify = false;
    bool hovering = false;
    bool auxFlag = false;
    bool disabled = false;
    int32_t controlId = 0;
    bool highlighted = false;
    bool hoverRedraw = false;
    bool suppressClick = false;
};

/// The picture of bitmap resource `number`, loaded on first request and kept until
/// `ReleaseSharedPictures`.
qvPicture* GetSharedPicture(int32_t number);
void ReleaseSharedPictures();
