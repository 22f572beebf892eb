#include "ui/views/LightDirectionTracker.h"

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
    if (height == 0.0 || width == 0.0) return;
    double elevation = startAngles.x - (y - pressY) * 180.0 / height;
    const double azimuth = (x - pressX) * 360.0 / width + startAngles.y;
    elevation = std::clamp(elevation, -90.0, 90.0);
    light->GetLocalTransform().SetRotate(Point3{elevation, azimuth, 0.0});
}

void LightDirectionTracker::MatchCamera(Camera* camera) {
    if (viewCamera == nullptr || camera == nullptr) return;
    Point3 dir;
    if (camera->GetMode() != CameraMode::Transform) {
        NormalizePoint3(dir, camera->GetEye() - camera->GetTarget());
        viewCamera->SetMode(camera->GetMode());
        viewCamera->SetRoll(camera->GetRoll());
        viewCamera->SetTumbleLeftRight(camera->GetTumbleLeftRight());
        viewCamera->SetTumbleUpDown(camera->GetTumbleUpDown());
    } else {
        Point3 carried;
        TransformPoint3(carried, camera->GetLocalTransform().GetMatrix(), Point3{0.0, 0.0, 1.0});
        NormalizePoint3(dir, carried);
        viewCamera->SetMode(CameraMode::LookAt);
        viewCamera->SetRoll(0.0);
    }
    viewCamera->SetProjection(CameraProjection::Perspective);
    viewCamera->SetEye(dir * 9.0);
    viewCamera->SetTarget(Point3{});
    viewCamera->SetDistance(9.0);
}
