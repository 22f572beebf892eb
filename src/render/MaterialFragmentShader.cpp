#include "render/MaterialFragmentShader.h"

SurfaceTraits MaterialFragmentShader::TraitsOf(Object& object, const MaterialStack* stack) {
    (void)object;
    (void)stack;
    return SurfaceTraits{};
}

FloatColor MaterialFragmentShader::Shade(FragmentSample& sample) {
    (void)sample;
    // A surface without material shading is mid-grey.
    return {0.5f, 0.5f, 0.5f, 1.0f};
}
