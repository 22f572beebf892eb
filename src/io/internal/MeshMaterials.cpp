#include "io/internal/MeshFrame.h"

#include "scene/SceneX.h"

// Materials carry no colour or shading values yet: exports write the defaults and imports
// make no material, so faces keep the scene's default material.
namespace io::detail {

MaterialValues MaterialValuesOf(SceneX* scene, const char* name) {
    (void)scene;
    (void)name;
    return MaterialValues{};
}

void CreateImportMaterial(SceneX& scene, const char* name, const MaterialValues& values) {
    (void)scene;
    (void)name;
    (void)values;
}

}  // namespace io::detail
