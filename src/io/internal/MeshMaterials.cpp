/*
 * Translates between scene materials and the plain MaterialValues record: one function reads a
 * named material into it, the other makes a new material from it.
 */
#include "io/internal/MeshFrame.h"

#include "materials/MaterialX.h"
#include "scene/SceneX.h"
#include "foundation/FloatColor.h"

namespace io::detail {

MaterialValues MaterialValuesOf(SceneX* scene, const char* name) {
    MaterialValues values;
    if (scene == nullptr || name == nullptr) return values;
    // A name that is not found and a material of another class both end as null here, so the
    // caller gets the defaults.
    const auto* material = dynamic_cast<const MaterialX*>(scene->FindMaterial<SceneMember>(name));
    if (material == nullptr) return values;
    const FloatColor color = material->GetBaseColor();
    values.red = color.red;
    values.green = color.green;
    values.blue = color.blue;
    values.alpha = color.alpha;
    material->GetSpecular(values.sharpness, values.brightness, true);
    values.transparency = material->GetTransparencyAmount(true);
    values.reflectivity = material->GetReflectivityAmount(true);
    return values;
}

void CreateImportMaterial(SceneX& scene, const char* name, const MaterialValues& values) {
    auto* material = new MaterialX(scene, name);  // the scene owns its members
    // The base colour is stored opaque whatever values.alpha holds; see-through materials rely on
    // the transparency amount.
    material->SetBaseColor(FloatColor{values.red, values.green, values.blue, 1.0f});
    material->SetTransparencyAmount(values.transparency);
    material->SetReflectivityAmount(values.reflectivity);
    material->SetSpecular(values.sharpness, values.brightness);
}

}  // namespace io::detail
