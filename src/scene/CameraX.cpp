/*
 * Defines the camera's constructors, assignment and defaults. One command table serves every
 * instance, and a constructor fills it only while it is empty.
 */
#include "scene/CameraX.h"

#include "foundation/NameTable.h"

CameraX::CameraX(SceneX& scene, const char* name) : Camera(scene, kKindCamera, name) {
    // Only a camera created by name takes the defaults here; the copying constructors leave the
    // values to the base class.
    SetDefaults();
    if (CommandTable()->Count() == 0) RegisterCommands();
}

CameraX::CameraX(SceneX& scene, const char* name, const CameraX& other)
    : Camera(scene, kKindCamera, name, other) {
    if (CommandTable()->Count() == 0) RegisterCommands();
}

CameraX::CameraX(SceneX& scene, const CameraX& other, int32_t copyMode)
    : Camera(scene, kKindCamera, other, copyMode) {
    if (CommandTable()->Count() == 0) RegisterCommands();
}

CameraX& CameraX::operator=(const CameraX& other) {
    CopyFrom(other);
    return *this;
}

NameTable* CameraX::CommandTable() const {
    static NameTable table(NameTable::kDefaultBuckets);
    return &table;
}

void CameraX::SetDefaults() {
    Camera::SetDefaults();
    SetMode(CameraMode::Orbit);
}
