/*
 * Each text goes to stderr and onto one program-wide string; readers get a reference to that
 * string, so a later write or clear changes what they see.
 */
#include "render/gl/GLDebugOutput.h"

#include <GL/gl.h>

#include <cstdio>

static std::string& Kept() {
    static std::string text;
    return text;
}

void WriteGLDebugOutput(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    constexpr size_t kKeep = 64 * 1024;
    std::string& kept = Kept();
    kept += text;
    if (kept.size() > kKeep) kept.erase(0, kept.size() - kKeep);
}

const std::string& GLDebugOutputText() { return Kept(); }

void ClearGLDebugOutput() { Kept().clear(); }

void DrainGLErrors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}
