#pragma once

#include "toolkit/qvControl.h"

#include <cstdint>
#include <memory>

class qvEditField;
class qvPicture;

/// A knob with a pointer for one compass angle (0 up, clockwise, degrees, not wrapped), or
/// in arc mode two pointers and the arc between them; optional number fields beside it.
/// Drags snap to the quarter turns unless Shift is held.
class qvDirectionKnob : public qvControl {
public:
    enum Handle : int32_t { kNoHandle = 0, kFirstAngle = 1, kSecondAngle = 2, kWholeArc = 3 };

    qvDirectionKnob(const char* title, const qvRect& frame, qvWindow* parent, int32_t id, double firstAngle,
                    double secondAngle, bool arcMode, bool withFields, bool smallKnob);
    ~qvDirectionKnob() override;

    const char* GetTypeName() const override { return "qvDirectionKnob"; }
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;
    void Disable() override;
    void Enable() override;
    bool AcceptFocusForward() override;
    bool AcceptFocusBackward() override;

    virtual void FocusFirstField();
    virtual double GetAngle() const { return angle1; }
    virtual double GetSecondAngle() const { return angle2; }
    virtual void SetAngle(double degrees);
    virtual void SetSecondAngle(double degrees);
    virtual void SetArcMode(bool flag);
    virtual bool IsArcMode() const { return arcMode; }
    void UpdateFields();

    /// The compass angle of a point of the control as seen from the knob's centre.
    double AngleOfPointer(int32_t x, int32_t y) const;
    int32_t GetDragHandle() const { return dragHandle; }
    double GetGrabOffset() const { return grabOffset; }
    int32_t CentreX() const { return centreX; }
    int32_t CentreY() const { return centreY; }
    int32_t Radius() const { return radius; }
    qvEditField* Field(int32_t index) const { return index == 1 ? field2 : field1; }

private:
    void ComputeGeometry();
    void MakeFields();
    void DeleteFields();
    double AdjustAngle(double& angle, bool snap);

    std::unique_ptr<qvPicture> knobPicture;
    std::unique_ptr<qvPicture> disabledPicture;
    bool withFields = false;
    qvEditField* field1 = nullptr;
    qvEditField* field2 = nullptr;
    double angle1 = 0.0;
    double angle2 = 0.0;
    bool arcMode = false;
    int32_t centreX = 0;
    int32_t centreY = 0;
    int32_t radius = 0;
    bool dragStarted = false;
    int32_t pressX = 0;
    int32_t pressY = 0;
    int32_t pointerX = 0;
    int32_t pointerY = 0;
    int32_t dragHandle = kNoHandle;
    double grabOffset = 0.0;
};

/// The direction ball: an elevation (-90 to 90) and an azimuth in three dimensions, or one
/// angle in two. Drags turn one degree per pixel; a click on one of nine hot spots, or
/// anywhere else on the ball, points the direction there. The ball draws only its
/// background; the application's subclass draws the ball from the angles.
class qvDirection : public qvControl {
public:
    qvDirection(const char* title, const qvRect& frame, qvWindow* parent, int32_t id, double elevation, double azimuth,
                bool threeD);

    const char* GetTypeName() const override { return "qvDirection"; }
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnDoubleClick(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;

    virtual void GetAngles(double* outElevation, double* outAzimuth) const;
    virtual void SetAngles(double newElevation, double newAzimuth);
    virtual bool IsThreeD() const { return threeD; }
    virtual void GetDirection(double* x, double* y, double* z) const;
    virtual void SetDirection(double x, double y, double z);
    /// Points the angles at the hot spot under a click; false when there is none.
    virtual bool HitHotSpot(double& outElevation, double& outAzimuth, int32_t x, int32_t y, int32_t cx, int32_t cy,
                            bool doubleClick) const;

private:
    void CentreOf(int32_t& cx, int32_t& cy) const;

    bool threeD = true;
    double elevation = 0.0;
    double azimuth = 0.0;
    bool dragStarted = false;
    int32_t pressX = 0;
    int32_t pressY = 0;
    int32_t hoverX = 0;
    int32_t hoverY = 0;
    double elevationAtPress = 0.0;
    double azimuthAtPress = 0.0;
    bool backSide = false;
};
