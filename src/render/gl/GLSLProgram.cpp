/*
 * Builds the GLSL vertex and fragment shaders, links them into a general program and keeps
 * variants of it compiled for particular feature sets; the ids and switches live in the one state
 * that GLSL() returns. The order is UseGLSLProgram, which builds or rebinds the general program,
 * then UseGLSLProgramFor to switch to a variant, then GLSLUniform, which asks the program last put
 * in use. A failure while building the general program clears glslSupported, and the use functions
 * then return early. A variant whose fragment shader or link fails just leaves its draws to the
 * general program. Building needs a current OpenGL context.
 */
#include "render/gl/GLSLProgram.h"

#include "render/gl/GLDebugOutput.h"
#include "render/gl/GLSLSources.h"
#include "render/gl/GLSharedContexts.h"

#include <string>
#include <vector>

GLSLState& GLSL() {
    static GLSLState state;
    return state;
}

// Draft and final renders have separate switches, and neither counts once glslSupported has been
// cleared by a failed build.
bool GLSLEnabled(bool final) {
    const GLSLState& s = GLSL();
    return s.glslSupported && (final ? s.finalGLShaders : s.draftGLShaders);
}

// The shadow switch counts only together with the shader switch of the same mode: with shaders off
// the answer is false even if shadows are on.
bool ProgramReadsShadowMap(bool final) {
    const GLSLState& s = GLSL();
    return GLSLEnabled(final) && (final ? s.finalGLShaderShadows : s.draftGLShaderShadows);
}

// The two info-log entry points are not required here, so InfoLog tests for them itself and a
// driver without them still gets shaders.
static bool HaveShaderProcs() {
    const GLExtensionProcs& p = GLProcs();
    return p.createProgram && p.deleteProgram && p.deleteShader && p.attachShader && p.createShader &&
           p.shaderSource && p.compileShader && p.getShaderiv && p.getProgramiv && p.useProgram &&
           p.linkProgram && p.getUniformLocation && p.uniform1i && p.uniform1iv && p.uniform1f &&
           p.uniform1fv && p.uniform2f && p.uniform2fv && p.uniform4fv && p.uniform3f && p.uniformMatrix4fv;
}

// Creates the empty program object on first need and hands back the same id afterwards. Missing
// entry points or a zero id switch GLSL off, so the attempt is not repeated.
GLuint GLSLProgram() {
    GLSLState& s = GLSL();
    if (!s.glslSupported || s.glslProgram != 0) return s.glslProgram;
    if (!HaveShaderProcs()) {
        s.glslSupported = false;
        return 0;
    }
    s.glslProgram = GLProcs().createProgram();
    if (s.glslProgram == 0) s.glslSupported = false;
    return s.glslProgram;
}

static std::string InfoLog(GLuint object, bool program) {
    const GLExtensionProcs& p = GLProcs();
    GLint length = 0;
    if (program) {
        p.getProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        p.getShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    // The reported length counts the terminating zero, so 1 means an empty log.
    if (length <= 1) return {};
    // Filled with zeros and one byte longer than the log, so the text is terminated even when the
    // driver writes nothing; the result is then an empty string.
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    if (program && p.getProgramInfoLog != nullptr) p.getProgramInfoLog(object, length, nullptr, text.data());
    if (!program && p.getShaderInfoLog != nullptr) p.getShaderInfoLog(object, length, nullptr, text.data());
    return text.data();
}

// Returns the shader already in the slot unless a rebuild is asked for. The slot receives an id
// only after a successful compile, so a non-zero slot holds a usable shader; every failure after
// the first check clears glslSupported and returns 0.
static GLuint BuildShader(GLuint& slot, GLenum kind, const char* source, bool rebuild) {
    GLSLState& s = GLSL();
    if (!s.glslSupported) return 0;
    if (!HaveShaderProcs()) {
        s.glslSupported = false;
        return 0;
    }
    const GLExtensionProcs& p = GLProcs();
    if (slot != 0 && !rebuild) return slot;
    if (slot != 0) {
        p.deleteShader(slot);
        slot = 0;
    }
    const GLuint shader = p.createShader(kind);
    if (shader == 0) {
        s.glslSupported = false;
        return 0;
    }
    // Errors left by earlier calls are cleared first, so that the check below reports on
    // shaderSource alone.
    DrainGLErrors();
    p.shaderSource(shader, 1, &source, nullptr);
    if (glGetError() != GL_NO_ERROR) {
        p.deleteShader(shader);
        s.glslSupported = false;
        return 0;
    }
    p.compileShader(shader);
    GLint compiled = 0;
    p.getShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        WriteGLDebugOutput(std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                           " shader did not compile; fixed-function shading from now on:\n" +
                           InfoLog(shader, false) + "\n");
        p.deleteShader(shader);
        s.glslSupported = false;
        return 0;
    }
    slot = shader;
    return shader;
}

GLuint BuildVertexShader(bool rebuild) {
    return BuildShader(GLSL().vertexShader, GL_VERTEX_SHADER, glsl::kVertexShaderSource, rebuild);
}

GLuint BuildFragmentShader(bool rebuild) {
    return BuildShader(GLSL().fragmentShader, GL_FRAGMENT_SHADER, glsl::kFragmentShaderSource, rebuild);
}

// Points each sampler uniform at its fixed texture unit. uniform1i writes to the program in use,
// so the program must be made current first, and linking resets uniforms, so this has to run after
// each link.
static void BindSamplers(GLuint program) {
    const GLExtensionProcs& p = GLProcs();
    static constexpr struct {
        const char* name;
        int unit;
    } kSamplers[] = {{"color_texture", kColorUnit},
                     {"specular_texture", kSpecularUnit},
                     {"bump_texture", kBumpUnit},
                     {"reflection_texture", kReflectionUnit},
                     {"shadow_map", kShadowMapUnit},
                     {"color_texture2", kColorUnit2},
                     {"specular_texture2", kSpecularUnit2},
                     {"bump_texture2", kBumpUnit2},
                     {"reflection_texture2", kReflectionUnit2},
                     {"shadow_map1", kShadowMapUnit1},
                     {"shadow_map2", kShadowMapUnit2},
                     {"shadow_map3", kShadowMapUnit3}};
    for (const auto& sampler : kSamplers) {
        const GLint location = p.getUniformLocation(program, sampler.name);
        // A sampler the linked program does not use has location -1, which happens in variants
        // that compile a feature out.
        if (location >= 0) p.uniform1i(location, sampler.unit);
    }
}

// Links the program with the shaders attached. A program that does not link must not stay in
// use: its log goes to the debug output and GLSL is switched off, so every later draw takes
// the fixed-function path.
static bool LinkAndUse(GLuint program) {
    GLSLState& s = GLSL();
    const GLExtensionProcs& p = GLProcs();
    p.linkProgram(program);
    GLint linked = 0;
    p.getProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        WriteGLDebugOutput("GLSL program did not link; fixed-function shading from now on:\n" +
                           InfoLog(program, true) + "\n");
        // OpenGL puts off deleting a program that is in use, so it is released first.
        p.useProgram(0);
        DeleteGLSLProgram();
        s.glslSupported = false;
        return false;
    }
    p.useProgram(program);
    s.currentProgram = program;
    BindSamplers(program);
    return true;
}

// A null source stands for the module's own shader of that stage. A given source is compiled with
// rebuild forced, since the slot could hold a shader made from other text.
static void BuildAndUse(bool rebuild, const char* vertexSource, const char* fragmentSource) {
    GLSLState& s = GLSL();
    const GLuint program = GLSLProgram();
    if (program == 0) return;
    // True only when both stages are the module's. UseGLSLProgramFor relies on it, because
    // variants are made from the module's sources and would otherwise replace the caller's
    // shaders.
    s.moduleSources = vertexSource == nullptr && fragmentSource == nullptr;
    const GLuint vertex = vertexSource != nullptr
                              ? BuildShader(s.vertexShader, GL_VERTEX_SHADER, vertexSource, true)
                              : BuildVertexShader(rebuild);
    const GLuint fragment = fragmentSource != nullptr
                                ? BuildShader(s.fragmentShader, GL_FRAGMENT_SHADER, fragmentSource, true)
                                : BuildFragmentShader(rebuild);
    // One stage may have compiled: dropping everything leaves no half-built set behind.
    if (vertex == 0 || fragment == 0) {
        DeleteGLSLProgram();
        return;
    }
    GLProcs().attachShader(program, vertex);
    GLProcs().attachShader(program, fragment);
    LinkAndUse(program);
}

void UseGLSLProgram(bool rebuild) {
    GLSLState& s = GLSL();
    if (!s.glslSupported) return;
    // The quick path for repeated draws. It also brings back the general program after a variant
    // was in use, and keeps a program built from a caller's sources until a rebuild.
    if (!rebuild && s.glslProgram != 0 && s.vertexShader != 0 && s.fragmentShader != 0) {
        GLProcs().useProgram(s.glslProgram);
        s.currentProgram = s.glslProgram;
        return;
    }
    if (rebuild) DeleteGLSLProgram();
    BuildAndUse(rebuild, nullptr, nullptr);
}

// The text is both the code inserted into the shader and the key of the variant cache, so a
// feature that changes the shader must appear here, or two different feature sets would share one
// program.
std::string GLSLFeatures::Defines() const {
    std::string defines = "#define SPECIALISED\n";
    auto define = [&](const char* name, int value) {
        defines += "#define " + std::string(name) + " " + std::to_string(value) + "\n";
    };
    define("SHADOWS", shadows);
    define("CATCHER", catcher);
    define("FRESNEL", fresnel);
    define("LIGHTING", lighting);
    for (int set = 0; set < 2; ++set) {
        const std::string suffix = set == 0 ? "_1" : "_2";
        define(("BUMP" + suffix).c_str(), bump[set]);
        define(("SPECULAR" + suffix).c_str(), specular[set]);
        define(("SPECULAR_TEXTURE" + suffix).c_str(), specularTexture[set]);
        define(("REFLECTION" + suffix).c_str(), reflection[set]);
    }
    defines += "#define LIGHT_KINDS ";
    // Writes the eight kinds as one comma-separated list: lights of 1, 2 and six zeros give "1, 2,
    // 0, 0, 0, 0, 0, 0" and a line end.
    for (int i = 0; i < 8; ++i) defines += std::to_string(lights[i]) + (i < 7 ? ", " : "\n");
    return defines;
}

// The module's fragment shader with the defines after its version line, linked with the
// module's vertex shader; 0 when it does not compile or link (the debug output says why).
static GLuint BuildSpecialized(const std::string& defines) {
    const GLExtensionProcs& p = GLProcs();
    const GLuint vertex = BuildVertexShader(false);
    if (vertex == 0) return 0;
    const std::string full = glsl::kFragmentShaderSource;
    // GLSL wants the version line ahead of other code, so the defines go in just after the first
    // line end.
    const size_t body = full.find('\n') + 1;
    const std::string text = full.substr(0, body) + defines + full.substr(body);
    const char* source = text.c_str();
    const GLuint fragment = p.createShader(GL_FRAGMENT_SHADER);
    if (fragment == 0) return 0;
    p.shaderSource(fragment, 1, &source, nullptr);
    p.compileShader(fragment);
    GLint compiled = 0;
    p.getShaderiv(fragment, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        WriteGLDebugOutput("specialised fragment shader did not compile:\n" + InfoLog(fragment, false) + "\n");
        p.deleteShader(fragment);
        return 0;
    }
    GLuint program = p.createProgram();
    if (program != 0) {
        p.attachShader(program, vertex);
        p.attachShader(program, fragment);
        p.linkProgram(program);
        GLint linked = 0;
        p.getProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            WriteGLDebugOutput("specialised program did not link:\n" + InfoLog(program, true) + "\n");
            p.deleteProgram(program);
            program = 0;
        }
    }
    // Deleted with the program that holds it.
    p.deleteShader(fragment);
    if (program == 0) return 0;
    p.useProgram(program);
    BindSamplers(program);
    return program;
}

// Does nothing for the default feature set, so the general program must already be in use: call
// UseGLSLProgram first, or the variant of an earlier draw stays bound.
void UseGLSLProgramFor(const GLSLFeatures& features) {
    GLSLState& s = GLSL();
    if (!s.glslSupported || s.glslProgram == 0 || !s.specializedPrograms || !s.moduleSources) return;
    const std::string defines = features.Defines();
    static const std::string everything = GLSLFeatures{}.Defines();
    if (defines == everything) return;
    auto found = s.specialized.find(defines);
    // A failed build is stored as 0 too, so the same feature set is not compiled again at every
    // draw; the next line turns that 0 into the general program.
    if (found == s.specialized.end()) found = s.specialized.emplace(defines, BuildSpecialized(defines)).first;
    const GLuint program = found->second != 0 ? found->second : s.glslProgram;
    GLProcs().useProgram(program);
    s.currentProgram = program;
}

void UseGLSLProgramFromSources(const char* vertexSource, const char* fragmentSource) {
    if (!GLSL().glslSupported) return;
    // Starts from a new program object, so the new shaders are not attached beside the old ones.
    DeleteGLSLProgram();
    BuildAndUse(true, vertexSource, fragmentSource);
}

// Leaves currentProgram as it was, so GLSLUniform goes on looking names up in the last program
// used.
void StopGLSLProgram() {
    if (GLProcs().useProgram != nullptr) GLProcs().useProgram(0);
}

// Forgets the ids in any case, but deletes the objects only with a context current, as OpenGL
// calls need one. glslSupported is untouched, so the next UseGLSLProgram can build again.
void DeleteGLSLProgram() {
    GLSLState& s = GLSL();
    const GLExtensionProcs& p = GLProcs();
    if (wglGetCurrentContext() != nullptr) {
        if (s.glslProgram != 0 && p.deleteProgram != nullptr) p.deleteProgram(s.glslProgram);
        if (s.vertexShader != 0 && p.deleteShader != nullptr) p.deleteShader(s.vertexShader);
        if (s.fragmentShader != 0 && p.deleteShader != nullptr) p.deleteShader(s.fragmentShader);
        for (const auto& [defines, program] : s.specialized)
            if (program != 0 && p.deleteProgram != nullptr) p.deleteProgram(program);
    }
    s.specialized.clear();
    s.currentProgram = 0;
    s.glslProgram = 0;
    s.vertexShader = 0;
    s.fragmentShader = 0;
}

// Locations belong to one program, so a location must be asked for again after a switch between
// the general program and a variant. The result is -1 without a program or for an unused name, and
// OpenGL ignores uniform writes to -1.
GLint GLSLUniform(const char* name) {
    const GLSLState& s = GLSL();
    const GLuint program = s.currentProgram != 0 ? s.currentProgram : s.glslProgram;
    if (program == 0 || GLProcs().getUniformLocation == nullptr) return -1;
    return GLProcs().getUniformLocation(program, name);
}
