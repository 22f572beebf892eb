#pragma once

#include "platform/gl/WGL.h"

#include <cstdint>

class SceneX;
class ViewRenderState;

/// The context every view's context shares its display lists, textures and programs with
/// (made when missing). Handed to the toolkit's OpenGL windows as their shared-context hook.
HGLRC SharedContextForWindows();

/// Draws the scene through the state's camera into a window's context (made current on dc
/// for the call): the viewport is the whole drawable (width × height), then the scene pass
/// with its overlays, then the pixel overlays, then the buffers are swapped, which copies
/// the picture into the window. 0 drawn; -1 when the context cannot be made current or the
/// state names no camera of the scene (the window keeps its old contents).
int RenderSceneToWindow(HDC dc, HGLRC context, SceneX& scene, ViewRenderState& state, int32_t width,
                        int32_t height);
