#include "app/ProgramSettings.h"

#include "render/gl/GLSLProgram.h"
#include "materials/MaterialX.h"

ProgramSettings& GetProgramSettings() {
    static ProgramSettings settings;
    return settings;
}

void ApplyProgramSettings() {
    const ProgramSettings& program = GetProgramSettings();
    GLSLState& glsl = GLSL();
    glsl.draftGLShaders = program.draftGLShaders;
    glsl.finalGLShaders = program.finalGLShaders;
    glsl.draftGLShaderShadows = program.draftGLShaderShadows;
    glsl.finalGLShaderShadows = program.finalGLShaderShadows;
    glsl.glslShadowOffset = program.glslShadowOffset;

    // Baking answers the same question the OpenGL drawing asks, so a texture is baked for the
    // path that will show it.
    MaterialRenderSettings& materials = RenderSettingsForMaterials();
    materials.glShadersDraft = glsl.glslSupported && program.draftGLShaders;
    materials.glShadersFinal = glsl.glslSupported && program.finalGLShaders;
    materials.shaderTextureWidth = program.shaderTextureWidth;
    materials.shaderTextureHeight = program.shaderTextureHeight;
}
