#pragma once

#include <cstdint>

/// The process-wide values of the user settings that the renderers and writers read
/// wherever they run, outside any one scene manager: set when the settings or a project
/// are read, and by the preferences.
struct ProgramSettings {
    bool shadowsOn = true;
    bool shadowsHaveTransparency = false;
    bool rayTraceShadows = false;
    int32_t numShadowRays = 36;
    /// Blend mode of reflectivity (6 "Add").
    int32_t reflectivityBlendingStyle = 6;
    int32_t maxBounces = 2;
    int32_t maxShadowBounces = 2;
    int32_t shaderTextureWidth = 256;
    int32_t shaderTextureHeight = 256;
    float glslShadowOffset = 10.0f;
    bool draftGLShaders = true;
    bool draftGLShaderShadows = false;
    bool finalGLShaders = true;
    bool finalGLShaderShadows = true;
    /// The picture encoding switch of the scene writers ("SaveMode").
    bool saveMode = false;
    bool timelineSync = true;
    int32_t gradientEditorPos = 0;
};

/// The one record of the process.
ProgramSettings& GetProgramSettings();
/// Hands the values the renderers read (the OpenGL shader and shadow-lookup switches, the
/// lookups' depth offset, the shader texture size) to the records they read them from; run
/// whenever one of them changes.
void ApplyProgramSettings();
