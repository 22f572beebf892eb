#pragma once

#include "foundation/qvColor.h"
#include "toolkit/qvControl.h"

#include <cstdint>
#include <memory>

class qvPicture;

/// A framed picture display showing its own copy of a picture. A click selects it (when it is
/// selectable), which draws a thicker red frame; the parent hears 1 before and 2 after the
/// selection, and 0 at a double click.
class qvPictureFrame : public qvControl {
public:
    static constexpr int32_t kDoubleClicked = 0;
    static constexpr int32_t kSelecting = 1;
    static constexpr int32_t kSelected = 2;

    qvPictureFrame(const qvRect& frame, qvWindow* parent, int32_t id);
    ~qvPictureFrame() override;

    const char* GetTypeName() const override { return "qvPictureFrame"; }
    bool HandleEvent(qvEvent&) override { return true; }
    bool Draw(qvEvent& event) override;
    bool OnDoubleClick(qvEvent& event) override;
    bool OnMouseDown(qvEvent&) override { return true; }
    bool OnMouseUp(qvEvent& event) override;
    bool OnMouseMove(qvEvent&) override { return true; }
    void Init() override;

    /// Shows a copy of the picture, or with none a blank black picture of the control's size.
    void SetPicture(const qvPicture* source);
    void SetFrameColor(const qvColor& color) { frameColor = color; }
    void SetFrameWidth(int32_t width) { frameWidth = width; }
    void SetSelectable(bool flag) { selectable = flag; }
    void SetSelected(bool flag, bool notify);
    void Select();

    bool IsSelected() const { return selected; }
    bool IsSelectable() const { return selectable; }
    int32_t GetFrameWidth() const { return frameWidth; }
    const qvColor& GetFrameColor() const { return frameColor; }
    const qvPicture* Picture() const { return picture.get(); }
    /// How many rings the frame draws now (two more while selected).
    int32_t RingCount() const { return selected ? frameWidth + 2 : frameWidth; }

private:
    qvColor frameColor{6};
    int32_t frameWidth = 1;
    bool selected = false;
    bool selectable = true;
    std::unique_ptr<qvPicture> picture;
};
