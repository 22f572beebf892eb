#pragma once

#include "foundation/qvColor.h"
#include "toolkit/qvControl.h"

#include <cstdint>
#include <string>

/// A check box or radio button with a label on either side. A click that toggles it
/// notifies the parent with -12345 and then 0; `Check` and `Uncheck` notify nothing.
class qvCheckbox : public qvControl {
public:
    static constexpr int32_t kBoxSize = 13;

    qvCheckbox(const qvRect& frame, qvWindow* parent, const char* label, int32_t id, bool boxOnLeft = true,
               bool radio = false, const qvColor* backgroundColor = nullptr, bool largeLabel = false);

    const char* GetTypeName() const override { return "qvCheckbox"; }
    void Show() override { qvWindow::Show(); }
    void Hide() override { qvWindow::Hide(); }
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnDoubleClick(qvEvent&) override { return true; }
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;
    void Init() override;
    virtual void Check();
    virtual void Uncheck();
    virtual bool IsChecked() const { return checked; }
    /// The whole label is kept, however long.
    virtual void SetLabel(const char* text);

    const char* GetLabel() const { return label.c_str(); }
    const qvRect& GetBox() const { return box; }
    const qvRect& GetLabelRect() const { return labelRect; }

private:
    std::string label;
    bool boxOnLeft = true;
    qvRect box;
    bool checked = false;
    qvRect labelRect;
    bool radio = false;
    bool hasColor = false;
    qvColor color{6};
    bool largeLabel = false;
};
