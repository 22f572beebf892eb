#pragma once

#include "toolkit/controls/qvDragCtl.h"
#include "toolkit/qvEvent.h"

#include <cstdint>

class DravPresetStyle;
class DravStyle;

/// One cell of a swatch bin: the thumbnail of a swatch record (`DravStyle`) or of a preset
/// (`DravPresetStyle`), neither owned, inside a five-pixel frame that shows the selection and
/// drag state. The drag kind says what it holds: 1 material, 3 object style, 4 lighting style,
/// 5 light, 6 gradient preset. It can be dragged while it holds a record; a swatch of its kind
/// dragged over it highlights it (empty or always-highlighting cells) or previews the
/// replacement (filled cells that offer it).
class DravSwatchControl : public qvDragCtl {
public:
    static constexpr int32_t kFrameWidth = 5;
    static constexpr int32_t kBadgePicture = 1194;

    DravSwatchControl(const qvRect& frame, qvWindow* parent, int32_t id, int32_t dragKind, bool showSelection,
                      bool highlightAlways, bool offersReplace, bool splitAcross);

    const char* GetTypeName() const override { return "DravSwatchControl"; }
    bool HandleEvent(qvEvent& event) override;
    bool OnKeyDown(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnDoubleClick(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnDragEnter(qvEvent& event) override;
    bool OnDragLeave(qvEvent& event) override;
    bool OnDragOver(qvEvent& event) override;
    bool OnDrop(qvEvent& event) override;
    bool CanDrag() override { return style != nullptr; }
    void* DragData() override;

    virtual void SetFallbackPicture(int32_t resource);
    virtual void UpdateToolTip();
    virtual void SetStyle(DravStyle* record, bool redraw);
    virtual void SetPreset(DravPresetStyle* newPreset, bool redraw);
    virtual void SetCell(int32_t newRow, int32_t newColumn);
    virtual void GetCell(int32_t& outRow, int32_t& outColumn) const;
    virtual DravStyle* HeldStyle() const { return style; }
    virtual DravPresetStyle* GetPreset() const { return preset; }
    virtual void RedrawUnlessHidden();
    virtual bool ShowsSelection() const { return showSelection; }
    virtual void SetSplitAcross(bool on) { splitAcross = on; }
    /// Draws the five frame rings in the pen set of the state; answers the frame's width.
    virtual int32_t DrawFrame(HDC dc);

    bool IsDragHighlighted() const { return dragHighlight; }
    bool ShowsReplacePreview() const { return replacePreview; }

private:
    /// A press on the missing-picture badge: the user repairs the swatch or deletes it.
    void AskToRepair();

    bool showSelection = false;
    bool highlightAlways = false;
    bool offersReplace = false;
    bool splitAcross = false;
    bool dragHighlight = false;
    bool replacePreview = false;
    int32_t row = -1;
    int32_t column = -1;
    int32_t fallbackPicture = 0;
    DravStyle* style = nullptr;
    DravPresetStyle* preset = nullptr;
};
