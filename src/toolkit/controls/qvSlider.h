#pragma once

#include "toolkit/qvControl.h"

#include <cstdint>
#include <memory>

class qvEditField;

/// The real-time rule for a drag step with the Shift state given: with the process-wide
/// real-time switch (`qvRealtimeSliders`, from the "RealtimeSliders" setting) on, a step is
/// reported unless Shift is held; with it off, only while Shift is held.
bool ReportsDragStep(bool shiftDown);
/// After a drag step changed a control's value: the change notice (0) by the real-time rule.
void NotifyDragStep(qvControl& control);
/// At the release of a drag: the change notice (0) when Shift kept real-time steps back, or
/// when the pointer was released outside the control after moving.
void NotifyDragEnd(qvControl& control, bool shiftDown, bool leftAfterDrag);

/// The construction settings of a value slider (all given, in the order of the fields).
struct qvSliderSetup {
    double minimum = 0.0;
    double maximum = 100.0;
    double value = 0.0;
    int32_t decimals = 0;
    int32_t labelMode = 0;
    bool entryFields = false;
    bool logarithmic = false;
    double middleValue = 0.0;
    bool dualValue = false;
    bool independentValues = false;
    int32_t secondValue = 0;
    bool rangeDrag = false;
};

/// The horizontal value slider: a label, a one-pixel track with one or two triangular thumbs
/// and optionally one or two number fields in the top right corner. It edits one value, or a
/// low and a high value, linearly or through a two-part curve that gives the lower part of
/// the range (up to the middle value) half the track. Notifications: -12345 when a change
/// begins, 0 for a drag step (real-time rule) and at the release, and the field's own value
/// after a typed value was taken.
class qvSlider : public qvControl {
public:
    static constexpr double kNoSpread = -10000.0;
    enum DragState : int32_t { kNoDrag = 0, kFirstThumb = 1, kSecondThumb = 2, kBothThumbs = 3 };

    qvSlider(const char* title, const qvRect& frame, qvWindow* parent, int32_t id, const qvSliderSetup& setup);
    ~qvSlider() override;

    const char* GetTypeName() const override { return "qvSlider"; }
    void SetFrame(const qvRect& rect) override;
    void SetKeyboardFocus(bool flag) override;
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;
    void Init() override;
    void Disable() override;
    void Enable() override;
    bool AcceptFocusForward() override;
    bool AcceptFocusBackward() override;

    virtual double GetRange() const { return maximum - minimum; }
    virtual void SetThumbsBelow(bool flag) { thumbsBelow = flag; }
    virtual bool GetThumbsBelow() const { return thumbsBelow; }
    virtual void SetDualValue(bool flag);
    virtual bool IsDualValue() const { return dualValue; }
    virtual void SetMaxSpread(double spread);
    virtual double GetMaxSpread() const { return maxSpread; }
    virtual void SetIndependentValues(bool flag) { independentValues = flag; }
    virtual bool GetIndependentValues() const { return independentValues; }
    virtual void SetRangeDrag(bool flag) { rangeDrag = flag; }
    virtual bool GetRangeDrag() const { return rangeDrag; }
    virtual double GetValue() const { return value; }
    virtual void SetValue(double v);
    virtual double GetValue2() const { return value2; }
    virtual void SetValue2(double v);
    virtual void EnableLimits(bool flag) { lowerLimitOn = upperLimitOn = flag; }
    virtual void EnableLowerLimit(bool flag);
    virtual void EnableUpperLimit(bool flag);
    virtual void SetLimits(double lower, double upper);
    virtual void SetLowerLimit(double lower);
    virtual void SetUpperLimit(double upper);
    virtual void SetLogarithmic(bool flag, double middle);
    virtual void SetSnapValue(int32_t snap);
    virtual void SetMinimum(double v);
    virtual void SetMaximum(double v);
    virtual void SetDecimals(int32_t count);
    virtual void SetRange(double newMinimum, double newMaximum, int32_t newDecimals);
    virtual double GetMinimum() const { return minimum; }
    virtual double GetMaximum() const { return maximum; }
    virtual int32_t TrackRight();
    virtual int32_t TrackLeft();
    virtual int32_t TrackY();
    virtual int32_t TrackLength() { return TrackRight() - TrackLeft(); }
    virtual int32_t ThumbLeft(int32_t which) { return ValueToPixel(which) - (thumbsBelow ? 5 : 4); }
    virtual int32_t ThumbRight(int32_t which) { return ValueToPixel(which) + (thumbsBelow ? 6 : 5); }
    /// The pixel x of the first (1) or second (2) value on the track.
    virtual int32_t ValueToPixel(int32_t which);
    virtual int32_t ThumbBase();
    /// Turns the drag position of the first (1) or second (2) thumb into its value.
    virtual void DragTo(int32_t which);
    virtual void ApplyLimits();
    /// Writes the values into the number fields (integers rounded and stored back).
    void UpdateFields();
    /// The fields show the values in the slider's decimals; one being typed in keeps its text.
    void ShowFieldValues();

    /// The track fraction (0 to 1) of a value, and its inverse: one monotonic mapping.
    double ValueToFraction(double v) const;
    double FractionToValue(double fraction) const;
    int32_t GetDragState() const { return dragState; }
    int32_t GetLabelWidth() const { return labelWidth; }
    int32_t GetDecimals() const { return decimals; }
    qvEditField* GetField(int32_t which) const { return which == 2 ? field2 : field1; }

private:
    void ComputeLabelWidth(HDC dc);
    void MakeFields(int32_t count, int32_t width);
    void DeleteFields();
    void PullWithinSpread(bool keepFirst);
    void DrawThumb(HDC dc, int32_t which);
    void DrawRangeHandle(HDC dc);

    qvEditField* field1 = nullptr;
    qvEditField* field2 = nullptr;
    double minimum = 0.0;
    double maximum = 0.0;
    double initialValue = 0.0;
    double initialValue2 = 0.0;
    bool lowerLimitOn = true;
    bool upperLimitOn = true;
    double lowerLimit = 0.0;
    double upperLimit = 0.0;
    int32_t labelMode = 0;
    int32_t labelWidth = -1;
    double value = 0.0;
    double value2 = 0.0;
    int32_t dragPosition1 = 0;
    int32_t dragPosition2 = 0;
    int32_t mouseX = 0;
    int32_t pressX = 0;
    bool moved = false;
    int32_t grabOffset1 = 0;
    int32_t grabOffset2 = 0;
    int32_t decimals = 0;
    bool logarithmic = false;
    double middleValue = 0.0;
    bool snap = false;
    int32_t snapValue = 0;
    bool thumbsBelow = true;
    bool dualValue = false;
    bool independentValues = false;
    double maxSpread = kNoSpread;
    bool rangeDrag = false;
    int32_t dragState = kNoDrag;
    // The values as last written into the fields, to tell which field a person edited.
    double shownValue = 0.0;
    double shownValue2 = 0.0;
};
