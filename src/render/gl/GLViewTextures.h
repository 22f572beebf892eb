#pragma once

#include <GL/gl.h>

struct StateColor;

/// The alpha checkerboard behind transparent parts of a view: 8 × 8-pixel squares, light ones
/// in the colour and dark ones 40/255 darker (black and 40/255 grey for a colour darker than
/// 0.15), opaque, uploaded with mipmaps. Made again only when the size or colour changes;
/// returned bound to the 2D target of the current context.
GLuint CheckerTexture(int width, int height, const StateColor& color);
/// The picture number of the camera-lock badge.
inline constexpr int kCameraLockPicture = 1198;
/// The camera-lock badge (the caption of the camera-lock bands), made once from its picture
/// with nearest filtering and mipmaps; returned bound to the 2D target with its size. 0
/// (size 0) when the picture cannot be had.
GLuint LockTexture(int& outWidth, int& outHeight);
/// Deletes the shared view textures in the current context; the next use builds them again.
void DeleteSharedViewTextures();
