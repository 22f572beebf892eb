#include "scene/Light.h"

Light::Light(SceneX& scene, const char* name) : Camera(scene, kKindLight, name) {
    // The camera's constructor ran its own defaults; run the light's now that the object
    // is a light.
    SetDefaults();
}

Light::Light(SceneX& scene, const char* name, const Light& other) : Camera(scene, kKindLight, name, other) {}

Light::Light(SceneX& scene, const Light& other, int32_t copyMode)
    : Camera(scene, kKindLight, other, copyMode) {}

void Light::SetDefaults() {
    Camera::SetDefaults();
    StoredTransform().SetRotateOrder("zyx");
    SetMode(CameraMode::Transform);
}
