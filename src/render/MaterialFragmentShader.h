#pragma once

#include "render/FragmentShader.h"

/// The software renderer's shading through the objects' material stacks: a fragment is
/// shaded by the first item of its face's stack; a face without one by the scene's
/// "defaultMtl", else mid-grey.
class MaterialFragmentShader : public FragmentShader {
public:
    SurfaceTraits TraitsOf(Object& object, const MaterialStack* stack) override;
    bool NeedsRayTracing(Object& object) override;
    void PrepareObjects(Object* const* objects, int32_t count) override;
    FloatColor Shade(FragmentSample& sample) override;
};
