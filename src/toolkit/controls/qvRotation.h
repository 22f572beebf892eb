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

/// What the rotation and scale controls share: three values with the initial ones a double
/// click restores, three optional number fields "X", "Y", "Z" (Tab moves through them), the
/// drag from a press, and the change notices (-12345 when a change begins, 0 after it). The
/// two differ in their picture, their hit test and how a drag maps to the values.
class qvTripleControl : public qvControl {
public:
    qvTripleControl(const char* title, const qvRect& frame, qvWindow* parent, int32_t id, double x, double y,
                    double z);
    ~qvTripleControl() override;

    bool OnDoubleClick(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool AcceptFocusForward() override;
    bool AcceptFocusBackward() override;

    virtual void FocusFirstField();
    virtual double GetX() const { return values.x; }
    virtual double GetY() const { return values.y; }
    virtual double GetZ() const { return values.z; }
    virtual qvTriple GetValues() const { return values; }
    /// Store, redraw and show the values in the fields.
    virtual void SetX(double v);
    virtual void SetY(double v);
    virtual void SetZ(double v);
    virtual void SetValues(double x, double y, double z);
    virtual void SetValuesFrom(const qvTriple& triple) { SetValues(triple.x, triple.y, triple.z); }
    virtual int32_t GetDragPart() const { return dragPart; }
    /// Each field shows its value truncated to a whole number.
    void UpdateFields();
    qvEditField* Field(int32_t axis) const { return fields[axis]; }

protected:
    /// The five pictures of the drag parts, numbered from `first`.
    void LoadPictures(int32_t first);
    /// Makes the three fields (with the control's id) in the rectangles given.
    void MakeFields(const qvRect (&rects)[3]);
    /// Reads each field's typed number into its value; true when one changed.
    bool ReadFields();
    /// As `UpdateFields` at drawing: a field the user is typing in keeps its text.
    void ShowFieldValues();
    /// A press starts a change: -12345, then the press point, the part and the values it
    /// starts from; the base's press and a first move follow.
    void BeginDrag(qvEvent& event, int32_t part);
    /// Whether the pointer moved since the press (it counts from the first move on).
    bool TrackMove(const qvEvent& event);
    /// A drag step changed the values: redraw, the fields, the notice by the real-time rule.
    void DragStepDone();
    const qvPicture* DragPicture() const;

    qvEditField* fields[3] = {};
    qvTriple initial;
    qvTriple values;
    qvTriple start;
    int32_t pressX = 0;
    int32_t pressY = 0;
    int32_t dragPart = 0;

private:
    std::unique_ptr<qvPicture> pictures[5];
    bool moved = false;
};

/// Angles x, y and z (degrees) edited by dragging on a ball with three rings: the rim turns
/// z, the horizontal ring y, the vertical ring x, and the inside x and y together (z with
/// Ctrl). Optional number fields "X", "Y", "Z". A double click restores the initial values.
class qvRotation : public qvTripleControl {
public:
    enum Part : int32_t { kNothing = 0, kFree = 1, kRingX = 2, kRingY = 3, kRim = 4 };

    qvRotation(const char* title, const qvRect& frame, qvWindow* parent, int32_t id, double x, double y, double z,
               int32_t labelWidth, bool entryFields);

    const char* GetTypeName() const override { return "qvRotation"; }
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;

    /// The part of the ball under a point of the control.
    virtual int32_t PickRing(int32_t x, int32_t y) const;

    int32_t Radius() const { return radius; }
    int32_t CentreX() const { return centreX; }
    int32_t CentreY() const { return centreY; }

private:
    int32_t labelWidth = 0;
    int32_t radius = 0;
    int32_t centreX = 0;
    int32_t centreY = 0;
};

/// Scale factors x, y and z edited by dragging on a box drawn in oblique projection: an
/// edge scales its axis, the inside all three (uniformly with Ctrl); 200 pixels double a
/// factor, and dragging the other way shrinks it down to 0.
class qvScale : public qvTripleControl {
public:
    enum Part : int32_t { kNothing = 0, kInside = 1, kHorizontalEdge = 2, kVerticalEdge = 3, kDepthEdge = 4 };

    qvScale(const char* title, const qvRect& frame, qvWindow* parent, int32_t id, double x, double y, double z,
            bool entryFields);

    const char* GetTypeName() const override { return "qvScale"; }
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;

    virtual int32_t PickPart(int32_t x, int32_t y) const;

    const qvPoint& Corner(int32_t index) const { return corners[index]; }

private:
    qvPoint corners[7];
    int32_t titleWidth = 0;
    int32_t fieldsX = 0;
    int32_t fieldsY = 0;
    int32_t boxSize = 0;
    int32_t originX = 0;
    int32_t originY = 0;
};
