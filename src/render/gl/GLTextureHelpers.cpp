/*
 * Wraps the texture calls of the OpenGL drawing and offers them to the media cache as a
 * `MediaTextureService`. The service makes a texture name, then hands the image to
 * `UploadImageTexture`, which builds the mipmaps. The helpers work on whichever context is
 * current, so the caller must make the right one current first.
 */
#include "render/gl/GLTextureHelpers.h"

#include "render/ImageBuffer.h"
#include "render/MediaCache.h"
#include "render/gl/GLSharedContexts.h"

#include <GL/glu.h>

void GenTextures(int count, GLuint* names) { glGenTextures(count, names); }

void SetTextureSampling(GLenum target, GLint minFilter, GLint magFilter, GLint wrap) {
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
}

// Zeroing the names keeps a second call from deleting textures that have since been given the same
// names; OpenGL ignores name 0.
void DeleteTextures(int count, GLuint* names) {
    if (names == nullptr || count <= 0) return;
    glDeleteTextures(count, names);
    for (int i = 0; i < count; ++i) names[i] = 0;
}

void BuildMipmaps(GLenum target, GLint internalFormat, int width, int height, GLenum format, GLenum type,
                  const void* pixels) {
    gluBuild2DMipmaps(target, internalFormat, width, height, format, type, pixels);
    // Takes the error flag a failed build may leave, so a later check does not blame another call.
    glGetError();
}

int UploadImageTexture(GLuint texture, const ImageBuffer* image) {
    if (image == nullptr) return -1;
    glBindTexture(GL_TEXTURE_2D, texture);
    // The texture is already bound here and stays bound, though it receives no pixels; the result
    // is still 0.
    if (image->PixelFormat() == kPixelEmpty || image->PixelData() == nullptr || image->GetWidth() <= 0 ||
        image->GetHeight() <= 0)
        return 0;
    const GLenum type = image->PixelFormat() == kPixelFloat ? GL_FLOAT : GL_UNSIGNED_BYTE;
    // Rows are read without padding between them. The setting stays in the context after the
    // upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    BuildMipmaps(GL_TEXTURE_2D, GL_RGBA, image->GetWidth(), image->GetHeight(), GL_RGBA, type,
                 image->PixelData());
    return 0;
}

void DisableTexturing() {
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE);
}

void EnableTextureTarget(int selector) {
    // The order matches `TextureTargetSelector`, whose values index this array.
    const GLenum targets[3] = {GL_TEXTURE_RECTANGLE, GL_TEXTURE_1D, GL_TEXTURE_2D};
    if (selector < 0 || selector > 2) return;
    for (int i = 0; i < 3; ++i) {
        if (i == selector)
            glEnable(targets[i]);
        else
            glDisable(targets[i]);
    }
}

namespace {

class GLMediaTextureService : public MediaTextureService {
public:
    void* CurrentContext() override { return wglGetCurrentContext(); }
    void MakeContextCurrent(void* context) override {
        // A null context releases the current one, and takes a null device context with it.
        wglMakeCurrent(context != nullptr ? SharedGL().queryDC : nullptr, static_cast<HGLRC>(context));
    }
    void* RendererContext() override { return SharedGL().offscreenContext; }
    uint32_t CreateTexture(const ImageBuffer* image) override {
        // 0 stands for no texture, both without a current context and when no name could be made.
        if (wglGetCurrentContext() == nullptr) return 0;
        GLuint texture = 0;
        GenTextures(1, &texture);
        if (texture == 0) return 0;
        if (image != nullptr) UploadImageTexture(texture, image);
        return texture;
    }
    void DeleteTexture(uint32_t texture) override {
        // `DeleteTextures` zeroes what it is given, so it works on a local copy.
        GLuint name = texture;
        if (wglGetCurrentContext() != nullptr) DeleteTextures(1, &name);
    }
};

}  // namespace

void InstallGLMediaTextureService() {
    static GLMediaTextureService service;
    // A service set earlier is kept. The static object outlives the call, as the cache holds its
    // address.
    if (GetMediaTextureService() == nullptr) SetMediaTextureService(&service);
}
