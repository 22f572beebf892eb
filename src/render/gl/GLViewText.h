#pragma once

#include <GL/gl.h>

#include <cstdint>

class SceneX;
class ViewRenderState;
struct StateColor;

// The text the OpenGL views show, drawn with the views' own font: a picture of the module
// (a 16 x 16 grid of 16 x 16-pixel cells, one per 8-bit character code, white on black)
// made into one alpha texture per context, with each glyph's width measured from its ink.

/// The picture number of the view font in the module's resources.
inline constexpr int32_t kViewFontPicture = 29500;

/// Binds the view font texture to the 2D target of the current context (made on first use);
/// 0 when the font picture is missing.
GLuint ViewFontTexture();
/// Deletes the font texture in the current context; the next use makes it again.
void DeleteViewFontTexture();
/// The width in pixels of each character code's glyph (4 for codes without ink).
const uint8_t* ViewFontWidths();
/// The view text overlay: the main line (the state's HUD message, else the view title, else
/// the name of the selection) and the extra line, in the viewport's top left corner inside
/// the letterbox, white on a dark background and dark grey on a light one.
void DrawViewText(SceneX& scene, ViewRenderState& state);
/// One line in viewport pixels, the glyphs' top edge y pixels below the viewport's top;
/// vertical text stacks the glyphs downwards, centred in their cells. No colour: white.
void DrawScreenText(ViewRenderState& state, const char* text, double x, double y, bool vertical,
                    const StateColor* color);
/// The width of a line: the glyph widths and 2 pixels between neighbours; in scene units
/// (times the orthographic units per pixel) when asked.
double MeasureViewText(const ViewRenderState& state, const char* text, bool worldUnits);
/// The main line of the view text for the state ("" when it shows none).
void ViewTextMainLine(const ViewRenderState& state, char* out, int32_t size);
