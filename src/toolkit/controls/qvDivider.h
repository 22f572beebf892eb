#pragma once

#include "toolkit/qvControl.h"

#include <memory>

class qvColor;

/// A two-tone separator line: the first colour over (or left of) a second one 1.5 times
/// lighter, or, with `darker`, 0.666667 times as bright. It ignores the mouse, and the
/// window system's hit testing passes it over for a control under it.
class qvDivider : public qvControl {
public:
    qvDivider(const qvRect& frame, qvWindow* parent, const qvColor& color, bool darker);
    ~qvDivider() override;

    const char* GetTypeName() const override { return "qvDivider"; }
    bool Draw(qvEvent& event) override;
    bool OnMouseDown(qvEvent&) override { return true; }
    bool OnMouseUp(qvEvent&) override { return true; }
    bool OnMouseMove(qvEvent&) override { return true; }
    bool OnOtherMessage(qvEvent& event) override;
    void Init() override;
    virtual void SetColor(const qvColor& color);

    const qvColor* GetFirstColor() const { return first.get(); }
    const qvColor* GetSecondColor() const { return second.get(); }

private:
    std::unique_ptr<qvColor> first;
    std::unique_ptr<qvColor> second;
    bool darker = false;
};

/// A rectangle filled, or only framed, in one colour: a group's background or frame, a
/// line. It ignores the mouse, and the window system's hit testing passes it over for a
/// control under it, so the controls of a group made after its fill still take the mouse.
class qvFill : public qvControl {
public:
    qvFill(const qvRect& frame, qvWindow* parent, const qvColor& color, bool frameOnly);
    ~qvFill() override;

    const char* GetTypeName() const override { return "qvFill"; }
    bool Draw(qvEvent& event) override;
    bool OnMouseDown(qvEvent&) override { return true; }
    bool OnMouseUp(qvEvent&) override { return true; }
    bool OnMouseMove(qvEvent&) override { return true; }
    bool OnOtherMessage(qvEvent& event) override;
    void Init() override;
    virtual void SetColor(const qvColor& color);

    const qvColor* GetColor() const { return color.get(); }

private:
    std::unique_ptr<qvColor> color;
    bool frameOnly = false;
};

/// An invisible placeholder: it draws nothing and hands the mouse to its parent, moved into
/// the parent's coordinates; a release also notifies the parent with value 0.
class qvEmpty : public qvControl {
public:
    qvEmpty(const qvRect& frame, qvWindow* parent);

    const char* GetTypeName() const override { return "qvEmpty"; }
    bool Draw(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;
};
