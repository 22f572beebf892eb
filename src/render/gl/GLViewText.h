#pragma once

#include "foundation/Point3.h"

#include <GL/gl.h>

#include <cstdint>
#include <string>
#include <vector>

class Matrix4;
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

/// One line of the view text: what it says and where its glyphs' top left corner lies, in
/// pixels from the viewport's left and top.
struct ViewTextLine {
    std::string text;
    double x = 0.0, y = 0.0;
};
/// The non-empty lines of the view text in a viewport of the given height: the main and
/// extra lines at the top left, and with the wind shown the time, frame and wind speed lines
/// at the bottom left, all inside the letterbox.
std::vector<ViewTextLine> ViewTextLines(const SceneX& scene, const ViewRenderState& state, double viewportHeight);

/// One glyph of a scene label: its character code and the quad's corners in the scene, in
/// the order bottom left, bottom right, top right, top left.
struct SceneGlyph {
    uint8_t code = 0;
    Point3 corners[4];
};
/// The glyph quads of a label at `point` sized in orthographic pixels (the state's units
/// per pixel) times `scale`; with a frame matrix the point is carried through it and the
/// label turned by its rotation. Vertical labels stack their glyphs downwards.
std::vector<SceneGlyph> SceneTextGlyphs(const ViewRenderState& state, const char* text, const Point3& point,
                                        bool vertical, const Matrix4* frame, double scale);
/// Draws a label placed in the scene (see `SceneTextGlyphs`) in the colour, white without
/// one; depth test and lighting off while it draws.
void DrawSceneText(ViewRenderState& state, const char* text, const Point3& point, bool vertical,
                   const Matrix4* frame, const StateColor* color, double scale);
