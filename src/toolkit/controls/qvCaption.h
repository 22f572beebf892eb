#pragma once

#include "foundation/qvColor.h"
#include "toolkit/qvControl.h"

#include <cstdint>
#include <string>

/// A text label (the window title), optionally on a coloured fill, in one of three sizes:
/// caption kind 0, 1 or 2 draws in font kind 0, 2 or 3. It ignores the mouse, and the window
/// system's hit testing passes it over for a control under it (a menu on a title bar), so
/// only its own empty part shows its tool tip.
class qvCaption : public qvControl {
public:
    /// Alignment bits: 2 centres horizontally, 4 vertically; 1 asks for neither.
    static constexpr int32_t kAlignNone = 1;
    static constexpr int32_t kAlignCentre = 2;
    static constexpr int32_t kAlignMiddle = 4;

    qvCaption(const qvRect& frame, qvWindow* parent, const char* text, int32_t captionKind = 0,
              int32_t alignment = kAlignNone, const qvColor* fillColor = nullptr, bool filled = false,
              int32_t offsetX = 0, int32_t offsetY = 0, const char* fontFace = nullptr, int32_t fontHeight = 0);

    const char* GetTypeName() const override { return "qvCaption"; }
    bool Draw(qvEvent& event) override;
    bool DrawInto(HDC) override { return false; }
    bool OnMouseDown(qvEvent&) override { return false; }
    bool OnMouseUp(qvEvent&) override { return false; }
    bool OnMouseMove(qvEvent&) override { return false; }
    bool OnOtherMessage(qvEvent& event) override;
    void SetBackgroundColor(const qvColor& color, bool forChildren) override;
    void Init() override;
    virtual void SetFontKind(int32_t captionKind);
    virtual void SetText(const char* text);
    virtual void SetFillColor(const qvColor* color);

    int32_t GetFontKind() const { return fontKind; }
    bool IsFilled() const { return filled; }
    const qvColor& GetFillColor() const { return fillColor; }

private:
    int32_t fontKind = 0;
    std::string fontFace;
    int32_t fontHeight = 0;
    bool bold = false;
    bool filled = false;
    int32_t alignment = kAlignNone;
    qvColor fillColor{1};
    int32_t offsetX = 0;
    int32_t offsetY = 0;
};
