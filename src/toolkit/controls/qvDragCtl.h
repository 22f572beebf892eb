#pragma once

#include "toolkit/qvControl.h"

#include <cstdint>

class qvDragCtl;

/// The payload of the drag in progress (set at a press, cleared at the release), or null.
extern void* CurrentDragData;
/// The control being dragged while a target's drag operation runs, or null. Targets read
/// its drag kind, `DragData` and `WasAltAtPress` to tell what is dropped and how.
qvDragCtl* CurrentDragSource();
/// Called by a target from `OnDragOver` to hide the dotted outline (it draws its own).
void HideDragOutline();

/// The base of every control that can be picked up with the mouse and dropped on another
/// window of the same top window. A drag starts on the first movement after a press; each
/// window under the pointer is asked (`OnDragEnter`) whether it accepts; a release 5 pixels
/// or more from the press over an accepting window drops there (`OnDrop`), any other
/// release is an ordinary click.
class qvDragCtl : public qvControl {
public:
    static constexpr int32_t kDropDistance = 5;

    qvDragCtl(const qvRect& frame, qvWindow* parent, const char* title, int32_t id, int32_t dragKind);
    ~qvDragCtl() override;

    bool OnDoubleClick(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;

    virtual void SetNotifyOnPress(bool flag) { notifyOnPress = flag; }
    virtual bool CanDrag() { return true; }
    virtual void* DragData() { return nullptr; }
    /// Draws (or, drawn again, erases) the dotted outline at the drag point.
    virtual void DrawDragFeedback();

    void SetCurrentDragData() { CurrentDragData = DragData(); }
    int32_t GetDragKind() const { return dragKind; }
    bool GetNotifyOnPress() const { return notifyOnPress; }
    bool IsDragging() const { return dragging; }
    bool WasAltAtPress() const { return altAtPress; }
    qvWindow* GetCurrentTarget() const { return currentTarget.Get(); }
    int32_t GetRowStep() const { return rowStep; }

protected:
    bool notifyOnPress = false;

private:
    void ResetDrag();

    int32_t dragKind = 0;
    bool dragging = false;
    bool targetAccepts = false;
    /// The window under the drag, kept from move to move: a rebuilt panel may destroy it.
    qvWindowRef currentTarget;
    qvPoint dragPoint;
    bool outlineShown = false;
    bool altAtPress = false;
    bool moved = false;
    int32_t pressX = -1;
    int32_t pressY = -1;
    int32_t rowStep = 0;
};
