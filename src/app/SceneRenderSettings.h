#pragma once

#include <cstdint>

/// The render settings of a scene manager that the settings file and projects carry
/// beside the scene renderer's view state: the OpenGL render mode, the alpha-mask switch,
/// the ground plane and the texture quality of the OpenGL views.
struct SceneRenderSettings {
    int32_t glRenderMode = 2;
    bool useAlphaMask = true;
    bool groundPlaneOn = true;
    int32_t groundPlaneValue = 0;
    bool highQualityGLTextures = true;
};
