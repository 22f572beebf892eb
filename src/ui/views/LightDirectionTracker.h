#pragma once

#include "ui/KeptMember.h"
#include "ui/views/ViewRect.h"

#include "foundation/Point3.h"

#include "scene/Light.h"

class Camera;

/// Turns a drag in a view into a new direction of one light: vertical motion changes the
/// elevation (180 degrees per view height, within -90..90), horizontal motion the azimuth
/// (360 degrees per view width, not wrapped). Each step works from the angles at the press.
class LightDirectionTracker {
public:
    LightDirectionTracker(Camera* viewCamera, const ViewRect& rect) : viewCamera(viewCamera), rect(rect) {}
    LightDirectionTracker(const LightDirectionTracker&) = delete;
    LightDirectionTracker& operator=(const LightDirectionTracker&) = delete;

    /// Rebinds camera and rectangle; keeps the light.
    void Reset(Camera* camera, const ViewRect& viewRect) {
        viewCamera = camera;
        rect = viewRect;
    }
    Light* GetLight() const { return light; }
    void SetLight(Light* value) { light = value; }

    void BeginDrag(double x, double y, bool shift);
    void Drag(double x, double y);
    void ReadStartAngles();
    void ApplyDrag(double x, double y);
    /// Puts the view camera 9 units from the origin, looking at it from the side the other
    /// camera looks from.
    void MatchCamera(Camera* camera);

private:
    bool CanDrag() const;

    KeptMember<Camera> viewCamera;  // by name, like the light
    ViewRect rect;
    KeptMember<Light> light;  // a scene change or a deleted light leaves nothing to drag
    Point3 startAngles;
    double pressX = 0.0;
    double pressY = 0.0;
    int undoRecorded = 0;
    int pressShift = 0;
};
