#pragma once

#include "toolkit/qvControl.h"

#include <cstdint>
#include <string>
#include <vector>

/// True from a press on a timeline ruler to its release (the timeline panel also sets it).
extern bool TimelineScrubbing;

/// The construction settings of a timeline ruler.
struct qvTimelineSetup {
    int32_t current = 0;
    int32_t start = 0;
    int32_t end = 150;
    int32_t workStart = 0;
    int32_t workEnd = 150;
    int32_t visibleStart = 0;
    int32_t visibleEnd = 150;
    bool showFrameNumbers = false;
    double framesPerSecond = 30.0;
    bool bounded = false;
};

/// The time ruler over the animation timeline: a window onto a frame range with labelled
/// ticks (frame numbers or time codes), the work area between a green start flag and a red
/// end flag, and the current frame as a yellow pointer. Dragging a handle moves it and
/// scrolls the view when it leaves it; the parent hears 1 after a step that scrolled, else 0.
class qvTimeline : public qvControl {
public:
    enum Target : int32_t { kNoTarget = 0, kCurrentFrame = 1, kWorkStart = 2, kWorkEnd = 3 };

    qvTimeline(const char* title, const qvRect& frame, qvWindow* parent, int32_t id, const qvTimelineSetup& setup);

    const char* GetTypeName() const override { return "qvTimeline"; }
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;
    void Init() override;

    virtual void SetExtent(int32_t frame) { extent = frame; }
    virtual int32_t GetCurrentFrame() const { return current; }
    virtual void SetCurrentFrame(int32_t frame);
    virtual bool GetShowFrameNumbers() const { return showFrameNumbers; }
    virtual void SetShowFrameNumbers(bool flag);
    virtual double GetFramesPerSecond() const { return framesPerSecond; }
    virtual void SetFramesPerSecond(double fps);
    virtual int32_t GetStartFrame() const { return start; }
    virtual void SetStartFrame(int32_t frame);
    virtual int32_t GetEndFrame() const { return end; }
    virtual void SetEndFrame(int32_t frame);
    virtual int32_t GetWorkStart() const { return workStart; }
    virtual void SetWorkStart(int32_t frame);
    virtual int32_t GetWorkEnd() const { return workEnd; }
    virtual void SetWorkEnd(int32_t frame);
    virtual int32_t GetVisibleStart() const { return visibleStart; }
    virtual void SetVisibleStart(int32_t frame);
    virtual int32_t GetVisibleEnd() const { return visibleEnd; }
    virtual void SetVisibleEnd(int32_t frame);
    virtual int32_t GetDragTarget() const { return dragTarget; }
    /// How many presses the ruler has taken: tells one drag from the next.
    int32_t PressCount() const { return pressCount; }
    /// Halves the visible range about a frame (-1: the current frame).
    virtual void ZoomIn(int32_t centre);
    virtual void ZoomOut(int32_t centre);
    /// -1 as the first frame shows the whole range.
    virtual void SetVisibleRange(int32_t first, int32_t last);
    /// Picks the handle under a press (x from the ruler area's left); may move the current frame.
    virtual int32_t PickHandle(int32_t x);

    /// A frame's x from the ruler area's left edge.
    int32_t FrameToPixel(int32_t frame) const;
    /// The nearest frame to an x of the control.
    int32_t PixelToFrame(int32_t x) const;
    int32_t PixelToFrameOffset(int32_t x) const { return PixelToFrame(x + 5); }
    /// "h:mm:ss:ff", "mm:ss:ff" or "ss:ff" of a frame at the ruler's frame rate.
    std::string TimeCodeText(int32_t frame, bool forceHours) const;
    /// The label step in frames for a ruler area `width` wide whose widest label is `labelWidth`.
    int32_t TickStep(int32_t width, int32_t labelWidth) const;
    qvRect RulerArea() const;

    /// One tick of the ruler and the box of its label, in the control's coordinates.
    struct Tick {
        int32_t frame = 0;
        int32_t x = 0;
        std::string text;
        RECT label{};
        bool labelled = false;
    };
    /// The ticks as they are drawn, labels measured through `dc` (null: the screen). A label
    /// is drawn only inside the ruler area and clear of the label before it.
    std::vector<Tick> Ticks(HDC dc) const;

private:
    void Step(int32_t mouseX);

    bool showFrameNumbers = false;
    bool bounded = false;
    int32_t extent = 0;
    double framesPerSecond = 30.0;
    int32_t current = 0;
    int32_t start = 0;
    int32_t end = 150;
    int32_t workStart = 0;
    int32_t workEnd = 150;
    int32_t visibleStart = 0;
    int32_t visibleEnd = 150;
    int32_t pressX = 0;
    int32_t pressY = 0;
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    int32_t dragTarget = kNoTarget;
    int32_t pressCount = 0;
    int32_t grabOffset = 0;
    bool moved = false;
};
