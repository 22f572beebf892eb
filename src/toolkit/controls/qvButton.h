#pragma once

#include "toolkit/qvControl.h"

#include <cstdint>
#include <memory>

class qvColor;

/// A push button with a text label (the window title) and an optional face colour; a click
/// reaches the parent as the control base's notification with value 0.
class qvButton : public qvControl {
public:
    /// Dialog buttons use ids 1 "OK", 2 "Cancel" and 3 "Apply".
    qvButton(const qvRect& frame, qvWindow* parent, const char* label, int32_t id, bool largeLabel = false,
             const qvColor* faceColor = nullptr);
    ~qvButton() override;

    const char* GetTypeName() const override { return "qvButton"; }
    bool Draw(qvEvent& event) override;
    bool OnDoubleClick(qvEvent& event) override;
    virtual void SetLabel(const char* text);

    const qvColor* GetFaceColor() const { return faceColor.get(); }
    const qvColor* GetPressedFaceColor() const { return pressedFaceColor.get(); }

private:
    bool largeLabel = false;
    std::unique_ptr<qvColor> faceColor;
    std::unique_ptr<qvColor> pressedFaceColor;
};
