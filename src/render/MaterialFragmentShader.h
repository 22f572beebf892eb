#pragma once

#include "render/FragmentShader.h"

/// The software renderer's shading through the objects' material stacks.
class MaterialFragmentShader : public FragmentShader {
public:
    SurfaceTraits TraitsOf(Object& object, const MaterialStack* stack) override;
    FloatColor Shade(FragmentSample& sample) override;
};
