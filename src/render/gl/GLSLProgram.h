#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <map>
#include <string>

/// How many shadow-casting lights the program shadows at once.
constexpr int kMaxProgramShadows = 4;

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
    /// Draws use builds of the program specialised for their uniforms (`UseGLSLProgramFor`);
    /// off, every draw uses the full program.
    bool specializedPrograms = true;
    /// The program was built from the module's own sources (specialised builds need them).
    bool moduleSources = false;
    /// The specialised programs by their defines (0: that build failed; the full program
    /// stands in).
    std::map<std::string, GLuint> specialized;
    /// The program `GLSLUniform` looks in: the one last made current.
    GLuint currentProgram = 0;
};

/// The fragment shader's features one draw needs, read from the uniforms it sets: a feature is
/// left out only where those uniforms make it do nothing.
struct GLSLFeatures {
    /// The shadow slots in use (the first ones).
    int shadows = kMaxProgramShadows;
    bool catcher = true;
    bool fresnel = true;
    bool lighting = true;
    /// Per channel set (the second one is the Fresnel material's other side).
    bool bump[2] = {true, true};
    bool specular[2] = {true, true};
    bool specularTexture[2] = {true, true};
    bool reflection[2] = {true, true};
    /// Per light slot: 0 no light, 1 a light that is not a spot, 2 any light.
    int8_t lights[8] = {2, 2, 2, 2, 2, 2, 2, 2};

    /// The defines of the specialised build.
    std::string Defines() const;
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
    /// The depth maps of the second to fourth shadow-casting lights (the first is on
    /// kShadowMapUnit).
    kShadowMapUnit1 = 9,
    kShadowMapUnit2 = 10,
    kShadowMapUnit3 = 11,
};

/// The unit of each shadow slot's depth map.
constexpr int kShadowMapUnits[kMaxProgramShadows] = {kShadowMapUnit, kShadowMapUnit1, kShadowMapUnit2,
                                                      kShadowMapUnit3};
/// The most soft taps a shadow lookup takes along one axis.
constexpr int kMaxShadowTaps = 7;

/// GLSL shading is on for a render of this quality.
bool GLSLEnabled(bool final);
/// The program of a render of this quality looks up the shadow map (its shadow switch is on).
bool ProgramReadsShadowMap(bool final);
/// The program object, created when missing (0 when GLSL is off).
GLuint GLSLProgram();
GLuint BuildVertexShader(bool rebuild);
GLuint BuildFragmentShader(bool rebuild);
/// Makes the program current, building and linking it on first use (or with rebuild).
void UseGLSLProgram(bool rebuild);
/// Makes the program specialised for the features current, building it on first use; the
/// full program where specialised builds are off or one does not build. The full program
/// must be in use already (`UseGLSLProgram`).
void UseGLSLProgramFor(const GLSLFeatures& features);
/// The same from other sources than the module's own (a rebuild always).
void UseGLSLProgramFromSources(const char* vertexSource, const char* fragmentSource);
/// No program current.
void StopGLSLProgram();
/// Deletes the program, its specialised builds and its shaders (with a context of the module
/// current); the next use builds them again.
void DeleteGLSLProgram();
/// The location of a uniform of the program last made current; -1 when it has none of that
/// name.
GLint GLSLUniform(const char* name);
