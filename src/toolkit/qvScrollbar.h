#pragma once

#include "toolkit/qvControl.h"

#include <cstdint>

/// The toolkit's own scroll bar: a track with a proportional thumb between two 16-pixel
/// arrow buttons, horizontal or vertical, over an integer range. It scrolls nothing itself:
/// presses and drags reach the parent as scroll events (kinds 14 to 19, the position as the
/// value); the parent moves its content and, for arrows and the track, the position.
class qvScrollbar : public qvControl {
public:
    enum Part : int32_t { kNone = 0, kTrackBefore = 1, kTrackAfter = 2, kThumb = 3, kFirstArrow = 4, kSecondArrow = 5 };
    static constexpr int32_t kArrowLength = 16;
    static constexpr uint32_t kRepeatMilliseconds = 250;

    qvScrollbar(const qvRect& frame, qvWindow* parent, int32_t id, bool vertical, int32_t minimum, int32_t maximum,
                int32_t position);
    ~qvScrollbar() override = default;

    bool HandleEvent(qvEvent&) override { return false; }
    bool Draw(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;
    void OnIdle() override;
    void Init() override;

    virtual void SetMinimum(int32_t value);
    virtual void SetMaximum(int32_t value);
    virtual void SetPosition(int32_t value);
    virtual int32_t GetMinimum() const { return minimum; }
    virtual int32_t GetMaximum() const { return maximum; }
    virtual int32_t GetPosition() const { return position; }
    virtual void SetPageSize(int32_t value) { pageSize = value; }
    virtual int32_t GetPageSize() const { return pageSize; }
    virtual void ScrollByPages(int32_t pages) { SetPosition(position + pages * pageSize); }
    virtual void ScrollBy(int32_t steps) { SetPosition(position + steps); }
    virtual void SetRange(int32_t newMinimum, int32_t newMaximum);
    virtual void SetRangeAndPosition(int32_t newMinimum, int32_t newMaximum, int32_t newPosition);
    /// Reports the position to the parent as a thumb-position event (kind 18).
    virtual void NotifyPosition();
    /// Lowers the position to the maximum, then raises it to the minimum.
    virtual void ClampPosition();

    bool IsVertical() const { return vertical; }
    int32_t PressedPart() const { return pressedPart; }
    /// The thumb's start and length along the bar; false when there is no thumb.
    bool ThumbGeometry(int32_t& outStart, int32_t& outLength) const;

private:
    int32_t Length() const;
    /// Pixels per unit of the range (the thumb's geometry); 0 for an empty range.
    double PixelsPerUnit() const;
    int32_t PixelToPosition(int32_t pixel) const;
    int32_t Along(const qvPoint& point) const { return vertical ? point.y : point.x; }
    void Report(int32_t kind);

    bool vertical = false;
    bool tooShort = false;
    int32_t pressedPart = kNone;
    int32_t pressCoordinate = 0;
    int32_t grabOffset = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t position = 0;
    int32_t pageSize = 1;
};
