#pragma once

#include <GL/gl.h>

/// The GLSL material program: one vertex and one fragment shader built at first use, with the
/// sampler uniforms bound to fixed texture units. Any failure (no shader objects, a source or
/// compile error, a program that does not link) clears `glslSupported`, so the drawing takes
/// the fixed-function path from then on; compile and link logs go to the debug output.
struct GLSLState {
    bool glslSupported = true;
    /// GLSL shading in draft views and renders ("DraftGLShaders") and in final ones
    /// ("FinalGLShaders").
    bool draftGLShaders = true;
    bool finalGLShaders = true;
    /// Shadow-map lookups in the program ("DraftGLShaderShadows", "FinalGLShaderShadows").
    bool draftGLShaderShadows = false;
    bool finalGLShaderShadows = true;
    /// Depth bias of the shadow lookups in scene units ("GLSLShadowOffset").
    float glslShadowOffset = 10.0f;
    GLuint glslProgram = 0;
    GLuint vertexShader = 0;
    GLuint fragmentShader = 0;
};

GLSLState& GLSL();

/// Texture units of the program's samplers.
enum GLSLTextureUnit : int {
    kColorUnit = 0,
    kSpecularUnit = 1,
    kBumpUnit = 2,
    kReflectionUnit = 3,
    kShadowMapUnit = 4,
    kColorUnit2 = 5,
    kSpecularUnit2 = 6,
    kBumpUnit2 = 7,
    kReflectionUnit2 = 8,
};

/// GLSL shading is on for a render of this quality.
bool GLSLEnabled(bool final);
/// The program object, created when missing (0 when GLSL is off).
GLuint GLSLProgram();
GLuint BuildVertexShader(bool rebuild);
GLuint BuildFragmentShader(bool rebuild);
/// Makes the program current, building and linking it on first use (or with rebuild).
void UseGLSLProgram(bool rebuild);
/// The same from other sources than the module's own (a rebuild always).
void UseGLSLProgramFromSources(const char* vertexSource, const char* fragmentSource);
/// No program current.
void StopGLSLProgram();
/// Deletes the program and its shaders (with a context of the module current); the next use
/// builds them again.
void DeleteGLSLProgram();
/// The location of a uniform of the program; -1 when it has none of that name.
GLint GLSLUniform(const char* name);
