#pragma once

#include "foundation/FloatColor.h"

#include <GL/gl.h>

#include <cstdint>

class MaterialStackItem;
class MaterialX;
class Object;
class SceneX;
class ViewRenderState;

/// What the object drawing hands to the material set-up of each part.
struct PartDrawContext {
    ViewRenderState* state = nullptr;
    const FloatColor* ambient = nullptr;
    /// Raised when a material of the object needs the reflection pass.
    bool reflectionPass = false;
};

/// The opacity an object is drawn with: the vector editor's opacities, the object's own in a
/// final render, else 1.
double ObjectDrawOpacity(Object& object, const ViewRenderState& state);

/// Questions of the scene pass about an object's material stacks (false without stacks).
bool UsesHiddenLineOrMatte(Object& object, const ViewRenderState& state);
bool NeedsTransparentPass(Object& object, const ViewRenderState& state);
bool IsTransparent(Object& object, const ViewRenderState& state);
bool UsesLineStyles(Object& object);

/// Asks the object for its display geometry for the state's drawing mode (faces sorted for a
/// transparent object, part outlines for line styles).
void PrepareDisplayGeometry(Object& object, SceneX& scene, const ViewRenderState& state);

/// Draws the object's surfaces for pass kind 2 (depth only), 3 (opaque) or 4 (transparent);
/// raises *reflectionFlag when one of its materials needs the reflection pass.
void DrawObjectPass(Object& object, ViewRenderState& state, int32_t layerIndex, const FloatColor* ambient,
                    int passKind, uint8_t* reflectionFlag);

/// The additive reflection pass of an object whose colour pass raised its reflection flag:
/// the reflection pictures of its materials added onto its faces, where the program did not
/// reflect them already.
void DrawObjectReflection(Object& object, ViewRenderState& state, int32_t layerIndex, const FloatColor* ambient);

/// The material set-up of one part of an object: true when the part is to be drawn.
using PartSetUp = bool (*)(Object& object, const MaterialStackItem* item, PartDrawContext& context);

/// The material state of one part: the GLSL program and its uniforms, or the fixed-function
/// material and colour; the part's colour texture. Raises the context's reflection flag for a
/// reflecting material in full shading. True: draw the part.
bool SetUpPartMaterial(Object& object, const MaterialStackItem* item, PartDrawContext& context);
/// The reflection pass's set-up of one part: its reflectivity picture at the material's
/// amount times the opacity; false (not drawn) without the picture, or for the program's
/// styles while the program shades the render (it reflects them itself).
bool SetUpReflectionPass(Object& object, const MaterialStackItem* item, PartDrawContext& context);
void ApplyMaterialState(Object& object, const MaterialStackItem* item, const FloatColor* ambient,
                        ViewRenderState& state);

/// The 32 × 32 screen-door stipple (four bytes a row, row 0 first) that shows an object of
/// the opacity as partly there in the interactive views: 4, 64, 128, 256 or 512 set bits
/// for opacity 0, below 0.25, 0.5, 0.75 and 1.
void ScreenDoorPattern(double opacity, uint8_t pattern[128]);
/// The diagonal-line stipple of ghosted members.
void GhostPattern(uint8_t pattern[128]);

/// A 1 × 1 texture of one colour (shared by every context; made once per colour).
GLuint SolidColorTexture(const FloatColor& color);
/// Forgets the colour textures (their context is gone).
void ForgetSolidColorTextures();
