#pragma once

#include "toolkit/qvControl.h"

#include <cstdint>

/// A small triangular marker dragged along a strip to set a value in pixels between a
/// minimum and a maximum; the marker's x is the value minus an offset. The parent hears 1
/// when a drag begins and 0 after every step and at the release (none when Shift is held).
class qvWidthMarker : public qvControl {
public:
    qvWidthMarker(const qvRect& frame, qvWindow* parent, int32_t id, double minimum, double maximum,
                  double initialValue);

    const char* GetTypeName() const override { return "qvWidthMarker"; }
    bool HandleEvent(qvEvent&) override { return false; }
    bool Draw(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;
    void Init() override;

    virtual double GetValue() const { return value; }
    virtual void SetValue(double v);
    virtual void SetMinimum(double v);
    virtual void SetMaximum(double v);
    virtual void SetOffset(int32_t newOffset) { offset = newOffset; }
    virtual int32_t MarkerLeft() const { return MarkerX() - 6; }
    virtual int32_t MarkerRight() const { return MarkerX() + 6; }
    virtual int32_t MarkerX() const { return static_cast<int32_t>(value) - offset; }
    virtual int32_t GetHeight() const { return frame.GetHeight(); }

    bool IsDragging() const { return dragging; }

private:
    double minimum = 0.0;
    double maximum = 0.0;
    double initialValue = 0.0;
    int32_t offset = 0;
    double value = 0.0;
    int32_t pressX = 0;
    bool dragging = false;
};
