#pragma once

#include "toolkit/qvControl.h"

#include <cstdint>
#include <memory>

class qvEditField;
class qvPicture;

/// Three values edited at once.
struct qvTriple {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

/// Angles x, y and z (degrees) edited by dragging on a ball with three rings: the rim turns
/// z, the horizontal ring y, the vertical ring x, and the inside x and y together (z with
/// Ctrl). Optional number fields "X", "Y", "Z". A double click restores the initial values.
class qvRotation : public qvControl {
public:
    enum Part : int32_t { kNothing = 0, kFree = 1, kRingX = 2, kRingY = 3, kRim = 4 };

    qvRotation(const char* title, const qvRect& frame, qvWindow* parent, int32_t id, double x, double y, double z,
               int32_t labelWidth, bool entryFields);
    ~qvRotation() override;

    const char* GetTypeName() const override { return "qvRotation"; }
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnDoubleClick(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;
    bool AcceptFocusForward() override;
    bool AcceptFocusBackward() override;

    virtual void FocusFirstField();
    virtual double GetX() const { return values.x; }
    virtual double GetY() const { return values.y; }
    virtual double GetZ() const { return values.z; }
    virtual qvTriple GetValues() const { return values; }
    virtual void SetX(double v);
    virtual void SetY(double v);
    virtual void SetZ(double v);
    virtual void SetValues(double x, double y, double z);
    virtual void SetValuesFrom(const qvTriple& triple) { SetValues(triple.x, triple.y, triple.z); }
    virtual int32_t GetDragPart() const { return dragPart; }
    /// The part of the ball under a point of the control.
    virtual int32_t PickRing(int32_t x, int32_t y) const;
    void UpdateFields();

    int32_t Radius() const { return radius; }
    int32_t CentreX() const { return centreX; }
    int32_t CentreY() const { return centreY; }
    qvEditField* Field(int32_t axis) const { return fields[axis]; }

private:
    std::unique_ptr<qvPicture> pictures[5];
    qvEditField* fields[3] = {};
    qvTriple initial;
    qvTriple values;
    int32_t labelWidth = 0;
    int32_t radius = 0;
    int32_t centreX = 0;
    int32_t centreY = 0;
    bool moved = false;
    qvTriple start;
    int32_t pressX = 0;
    int32_t pressY = 0;
    int32_t dragPart = kNothing;
};

/// Scale factors x, y and z edited by dragging on a box drawn in oblique projection: an
/// edge scales its axis, the inside all three (uniformly with Ctrl); 200 pixels double a
/// factor, and dragging the other way shrinks it down to 0.
class qvScale : public qvControl {
public:
    enum Part : int32_t { kNothing = 0, kInside = 1, kHorizontalEdge = 2, kVerticalEdge = 3, kDepthEdge = 4 };

    qvScale(const char* title, const qvRect& frame, qvWindow* parent, int32_t id, double x, double y, double z,
            bool entryFields);
    ~qvScale() override;

    const char* GetTypeName() const override { return "qvScale"; }
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnDoubleClick(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;
    bool AcceptFocusForward() override;
    bool AcceptFocusBackward() override;

    virtual void FocusFirstField();
    virtual double GetX() const { return values.x; }
    virtual double GetY() const { return values.y; }
    virtual double GetZ() const { return values.z; }
    virtual qvTriple GetValues() const { return values; }
    virtual void SetX(double v);
    virtual void SetY(double v);
    virtual void SetZ(double v);
    virtual void SetValues(double x, double y, double z);
    virtual void SetValuesFrom(const qvTriple& triple) { SetValues(triple.x, triple.y, triple.z); }
    virtual int32_t GetDragPart() const { return dragPart; }
    virtual int32_t PickPart(int32_t x, int32_t y) const;
    void UpdateFields();

    const qvPoint& Corner(int32_t index) const { return corners[index]; }
    qvEditField* Field(int32_t axis) const { return fields[axis]; }

private:
    std::unique_ptr<qvPicture> pictures[5];
    qvEditField* fields[3] = {};
    qvTriple initial;
    qvTriple values;
    qvPoint corners[7];
    int32_t titleWidth = 0;
    int32_t fieldsX = 0;
    int32_t fieldsY = 0;
    int32_t boxSize = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    bool moved = false;
    qvTriple start;
    int32_t pressX = 0;
    int32_t pressY = 0;
    int32_t dragPart = kNothing;
};
