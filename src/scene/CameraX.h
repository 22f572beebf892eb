#pragma once

#include "scene/Camera.h"

class NameTable;

/// The scene's camera member (kind 4, class "CameraX"): a `Camera` with the camera
/// defaults in ORBIT mode and its own command table.
class CameraX : public Camera {
public:
    /// A new camera of the scene under the name, a child of the root, in ORBIT mode.
    CameraX(SceneX& scene, const char* name);
    /// A copy of `other` under the name (depth-of-field values included).
    CameraX(SceneX& scene, const char* name, const CameraX& other);
    /// A copy of `other` into the scene by the copy mode.
    CameraX(SceneX& scene, const CameraX& other, int32_t copyMode);
    ~CameraX() override = default;
    /// `CopyFrom` the other camera.
    CameraX& operator=(const CameraX& other);

    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "CameraX"; }
    int32_t GetKind() const override { return kKindCamera; }
    void MarkChanged() override { SetChanged(true); }
    /// The camera defaults, then mode ORBIT.
    void SetDefaults() override;
};
