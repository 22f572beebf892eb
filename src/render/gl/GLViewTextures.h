#pragma once

#include <GL/gl.h>

struct StateColor;

/// The alpha checkerboard behind transparent parts of a view: 8 × 8-pixel squares, light ones
/// in the colour and dark ones 40/255 darker (black and 40/255 grey for a colour darker than
/// 0.15), opaque, uploaded with mipmaps. Made again only when the size or colour changes;
/// returned bound to the 2D target of the current context.
GLuint CheckerTexture(int width, int height, const StateColor& color);
/// Deletes the shared view textures in the current context; the next use builds them again.
void DeleteSharedViewTextures();
