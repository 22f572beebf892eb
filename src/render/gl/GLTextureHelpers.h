#pragma once

#include <GL/gl.h>

#include <cstdint>

class ImageBuffer;

// The texture helpers of the OpenGL drawing. Each acts on the context current at the call.

void GenTextures(int count, GLuint* names);
/// Deletes the textures and sets every name to 0.
void DeleteTextures(int count, GLuint* names);
/// gluBuild2DMipmaps with these arguments; the OpenGL error flag is cleared afterwards.
void BuildMipmaps(GLenum target, GLint internalFormat, int width, int height, GLenum format, GLenum type,
                  const void* pixels);
/// Binds the 2D texture and uploads the image (8-bit or float RGBA, row 0 first) with a full
/// mipmap chain (GLU scales sides that are not powers of two). An empty image binds and
/// uploads nothing. 0, or -1 without an image.
int UploadImageTexture(GLuint texture, const ImageBuffer* image);
/// Sets how the texture bound to `target` is sampled: its minifying and magnifying filters
/// and its wrap mode on both axes.
void SetTextureSampling(GLenum target, GLint minFilter, GLint magFilter, GLint wrap);
/// Disables the 1D, 2D and rectangle texture targets.
void DisableTexturing();
/// Target selectors of `EnableTextureTarget`.
enum TextureTargetSelector : int { kTextureRectangle = 0, kTexture1D = 1, kTexture2D = 2 };
/// Enables exactly the selected target; any other selector changes nothing.
void EnableTextureTarget(int selector);

/// Installs the media cache's texture service over OpenGL (once per process): textures are
/// made in the current context with mipmaps and deleted in the scene renderer's off-screen
/// context.
void InstallGLMediaTextureService();
