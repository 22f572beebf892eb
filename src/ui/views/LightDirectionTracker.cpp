/*
 * Turns pointer movement into the rotation of one light, and aims a small view camera along
 * another camera's line of sight. BeginDrag must come before Drag: it stores the press position
 * and start angles that the drag steps measure from, and rearms the undo record. A light that
 * cannot be dragged makes both return without changing anything.
 */
#include "ui/views/LightDirectionTracker.h"

#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/NodeTransform.h"
#include "scene/UndoHistory.h"
#include "foundation/Matrix4.h"

#include <algorithm>

bool LightDirectionTracker::CanDrag() const {
    return light != nullptr && light->IsVisibleWithParents() && light->GetLightType() != LightType::Ambient;
}

void LightDirectionTracker::BeginDrag(double x, double y, bool shift) {
    if (!CanDrag()) return;
    pressX = x;
    pressY = y;
    undoRecorded = 0;
    pressShift = shift ? 1 : 0;
    ReadStartAngles();
}

void LightDirectionTracker::Drag(double x, double y) {
    if (!CanDrag()) return;
    // Recorded before the first change after a press, so one undo brings back the angles the light
    // had when the drag began.
    if (undoRecorded == 0) RecordUndoForMember(*light, false);
    ApplyDrag(x, y);
    undoRecorded = 1;
}

void LightDirectionTracker::ReadStartAngles() {
    if (light != nullptr) startAngles = light->GetLocalTransform().GetRotate();
}

void LightDirectionTracker::ApplyDrag(double x, double y) {
    if (light == nullptr) return;
    const double height = rect.y1 - rect.y0;
    const double width = rect.x1 - rect.x0;
    // An empty rectangle would divide by zero below, so the light keeps its angles.
    if (height == 0.0 || width == 0.0) return;
    double elevation = startAngles.x - (y - pressY) * 180.0 / height;
    const double azimuth = (x - pressX) * 360.0 / width + startAngles.y;
    // In a view 200 high, moving 50 down from elevation 80 gives 80 - 45 = 35, while moving 50 up
    // gives 125, held to 90.
    elevation = std::clamp(elevation, -90.0, 90.0);
    light->GetLocalTransform().SetRotate(Point3{elevation, azimuth, 0.0});
}

void LightDirectionTracker::MatchCamera(Camera* camera) {
    Camera* own = viewCamera.Get();
    if (own == nullptr || camera == nullptr) return;
    Point3 dir;
    if (camera->GetMode() != CameraMode::Transform) {
        NormalizePoint3(dir, camera->GetEye() - camera->GetTarget());
        own->SetMode(camera->GetMode());
        own->SetRoll(camera->GetRoll());
        own->SetTumbleLeftRight(camera->GetTumbleLeftRight());
        own->SetTumbleUpDown(camera->GetTumbleUpDown());
    } else {
        Point3 carried;
        TransformPoint3(carried, camera->GetLocalTransform().GetMatrix(), Point3{0.0, 0.0, 1.0});
        NormalizePoint3(dir, carried);
        own->SetMode(CameraMode::LookAt);
        own->SetRoll(0.0);
    }
    own->SetProjection(CameraProjection::Perspective);
    own->SetEye(dir * 9.0);
    own->SetTarget(Point3{});
    own->SetDistance(9.0);
}
