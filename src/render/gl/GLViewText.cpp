/*
 * Turns strings into textured quads from a single font picture, either in viewport pixels or at a
 * point in the scene. The picture is decoded on demand into a texture and a table of glyph widths,
 * both held in one shared cache that measuring, layout and drawing all read. Layout is kept apart
 * from drawing: one pair of functions works out the overlay's lines and their positions and hands
 * them to the pixel path, another works out the label quads that the scene path draws. Whatever
 * draws or touches the texture needs a current GL context. The widths outlive the texture, so
 * deleting it costs only a new upload.
 */
#include "render/gl/GLViewText.h"

#include "render/ImageBuffer.h"
#include "render/ViewRenderState.h"
#include "render/gl/GLTextureHelpers.h"
#include "anim/AnimGlobals.h"
#include "scene/DAGNode.h"
#include "scene/NodeTransform.h"
#include "scene/SceneMember.h"
#include "scene/SceneX.h"
#include "foundation/Matrix4.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

// A `texture` of 0 means none has been made. `widthsMeasured` is also set when the picture could
// not be read and fallback widths were filled in.
struct FontCache {
    GLuint texture = 0;
    bool widthsMeasured = false;
    uint8_t widths[256] = {};
};

FontCache& Font() {
    static FontCache cache;
    return cache;
}

// Widths from the picture's ink: the rightmost column of a cell with any alpha, plus one.
void MeasureWidths(const ImageBuffer& image, FontCache& cache) {
    for (int code = 0; code < 256; ++code) {
        int width = 0;
        // Cells run row by row: code 65 is column 1, row 4, so its cell starts at pixel (16, 64).
        const int left = (code % 16) * 16, top = (code / 16) * 16;
        // The image bounds keep a picture smaller than 256 x 256 from being read outside; cells
        // beyond it count as inkless. Blank columns left of the ink are part of the width: ink in
        // columns 3 to 9 gives 10.
        for (int y = top; y < top + 16 && y < image.GetHeight(); ++y)
            for (int x = left; x < left + 16 && x < image.GetWidth(); ++x)
                if (image.GetPixel(x, y).alpha > 0.2f) width = std::max(width, x - left + 1);
        // The width is at most 16, so it fits the byte. The 4 lets a blank such as the space still
        // advance the pen.
        cache.widths[code] = uint8_t(width > 0 ? width : 4);
    }
    cache.widthsMeasured = true;
}

// Blended, untested, unlit glyphs of the bound font texture in the colour (white without one).
void BeginGlyphs(const StateColor* color) {
    // Callers save the attribute groups and bind the font texture first: the filter calls below
    // act on whichever texture is bound, and nothing here is undone.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    // An alpha test could discard the faint pixels at the glyphs' soft edges.
    glDisable(GL_ALPHA_TEST);
    glDepthMask(GL_FALSE);
    if (color != nullptr)
        glColor4f(color->red, color->green, color->blue, color->alpha);
    else
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The glyphs take the colour; the object passes may leave another texture mode behind.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

}  // namespace

GLuint ViewFontTexture() {
    FontCache& cache = Font();
    // The cached name may no longer be a texture in the current context, for instance after the
    // context was replaced; then it is made anew below.
    if (cache.texture != 0 && glIsTexture(cache.texture)) {
        glBindTexture(GL_TEXTURE_2D, cache.texture);
        return cache.texture;
    }
    std::unique_ptr<ImageBuffer> image;
    try {
        image = ImageBuffer::ImageBufferFromPicture(kViewFontPicture, true);
    } catch (...) {
        // The cache is left as it was, so the next call tries the picture again.
        return 0;
    }
    if (image == nullptr || image->GetWidth() <= 0) return 0;
    // The picture is already decoded here, which spares `ViewFontWidths` from decoding it a second
    // time.
    if (!cache.widthsMeasured) MeasureWidths(*image, cache);
    GenTextures(1, &cache.texture);
    UploadImageTexture(cache.texture, image.get());
    return cache.texture;
}

// Works without the texture, so text can be measured before anything is drawn. The returned table
// is static and stays valid.
const uint8_t* ViewFontWidths() {
    FontCache& cache = Font();
    if (!cache.widthsMeasured) {
        std::unique_ptr<ImageBuffer> image;
        try {
            image = ImageBuffer::ImageBufferFromPicture(kViewFontPicture, true);
        } catch (...) {
            image.reset();
        }
        if (image != nullptr) {
            MeasureWidths(*image, cache);
        } else {
            std::fill(std::begin(cache.widths), std::end(cache.widths), uint8_t(8));
            // Marked as measured so that an unreadable picture is not decoded again on every call.
            cache.widthsMeasured = true;
        }
    }
    return cache.widths;
}

double MeasureViewText(const ViewRenderState& state, const char* text, bool worldUnits) {
    if (text == nullptr || text[0] == '\0') return 0.0;
    const uint8_t* widths = ViewFontWidths();
    double width = 0.0;
    // The gap goes before every glyph but the first: widths 10, 4 and 7 give 10 + 6 + 9 = 25. The
    // cast keeps codes above 127 from becoming negative indices where `char` is signed.
    for (const char* c = text; *c != '\0'; ++c) width += widths[uint8_t(*c)] + (c == text ? 0 : 2);
    return worldUnits ? width * state.orthoUnitsPerPixel : width;
}

void DrawScreenText(ViewRenderState&, const char* text, double x, double y, bool vertical, const StateColor* color) {
    if (text == nullptr || text[0] == '\0') return;
    if (ViewFontTexture() == 0) return;
    const uint8_t* widths = ViewFontWidths();
    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // These groups cover everything `BeginGlyphs` changes: the enables, colour, depth mask, blend
    // function, filters and texture mode.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit becomes one window pixel, with the viewport's own offset included: a viewport at x
    // = 100 and 400 wide spans 100 to 500.
    glOrtho(viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3], -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    BeginGlyphs(color);
    // Window rows grow downward from the viewport's top; GL rows upward from its bottom.
    const double top = viewport[1] + viewport[3];
    double penX = viewport[0] + x, penY = y;
    constexpr double kCell = 1.0 / 16.0;
    glBegin(GL_QUADS);
    for (const char* c = text; *c != '\0'; ++c) {
        const int code = uint8_t(*c);
        const int w = widths[code];
        const double gx = vertical ? penX + 8.0 - w / 2.0 : penX;
        const double s = (code % 16) * kCell, t = (code / 16) * kCell;
        // With a viewport from 0 to 600 and y = 5, the quad reaches from 595 down to 579.
        const double y0 = top - penY, y1 = top - penY - 16.0;
        // Image row 0 is the picture's top row and the texture's first row.
        glTexCoord2d(s, t);
        // The whole 16-pixel cell is drawn although the pen may move less: a glyph 10 wide is
        // followed 12 pixels on, so the quads overlap by 4 in columns without ink, which blending
        // leaves unseen.
        glVertex2d(gx, y0);
        glTexCoord2d(s + kCell, t);
        glVertex2d(gx + 16.0, y0);
        glTexCoord2d(s + kCell, t + kCell);
        glVertex2d(gx + 16.0, y1);
        glTexCoord2d(s, t + kCell);
        glVertex2d(gx, y1);
        if (vertical)
            penY += 12.8;
        else
            penX += w + 2;
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
    // Each stack is popped in its own matrix mode. The mode itself is not among the saved groups,
    // so modelview is current on return.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

void ViewTextMainLine(const ViewRenderState& state, char* out, int32_t size) {
    // Without room for the terminator nothing may be written.
    if (size <= 0) return;
    out[0] = '\0';
    auto copy = [out, size](const ByteString& text) {
        const std::string_view view = text.View();
        const size_t n = std::min(view.size(), size_t(size - 1));
        std::memcpy(out, view.data(), n);
        out[n] = '\0';
    };
    if (state.hudMessage.Length() > 0) {
        copy(state.hudMessage);
        return;
    }
    // A switched-on title wins even when it is empty; the selection name is then not tried.
    if (state.showViewTitle) {
        copy(state.viewTitle);
        return;
    }
    if (!state.showSelectionName) return;
    // The first selected member names the selection; several selected tops count them.
    int32_t selected = 0, tops = 0;
    for (int32_t i = 0; i < state.memberList.Count(); ++i) {
        auto* member = static_cast<SceneMember*>(state.memberList[i].Value());
        if (member == nullptr || !member->IsSelected()) continue;
        if (selected == 0) std::snprintf(out, size_t(size), "%s", state.memberList[i].Name());
        ++selected;
        auto* node = dynamic_cast<DAGNode*>(member);
        DAGNode* parent = node != nullptr ? node->GetParent() : nullptr;
        // A member that is no `DAGNode` has no parent here and counts as a top. A selected parent
        // with two selected children is one top, so the parent or child listed first keeps its
        // name on the line; two separate objects make two tops.
        if (parent == nullptr || !parent->IsSelected()) ++tops;
    }
    // The number shown counts all selected members, children included, not just the tops.
    if (tops > 1) std::snprintf(out, size_t(size), "multiple selected (%d)", int(selected));
}

std::vector<ViewTextLine> ViewTextLines(const SceneX& scene, const ViewRenderState& state, double viewportHeight) {
    std::vector<ViewTextLine> lines;
    const double left = state.frameMarginX + 5.0;
    auto add = [&](std::string text, double y) {
        if (!text.empty()) lines.push_back(ViewTextLine{std::move(text), left, y});
    };
    // A longer main line is cut to 511 bytes.
    char main[512];
    ViewTextMainLine(state, main, sizeof main);
    add(main, state.frameMarginY + 5.0);
    add(std::string(state.hudExtraText.View()), state.frameMarginY + 30.0);
    if (!state.showWind) return lines;
    const auto* globals = dynamic_cast<const AnimGlobals*>(scene.GetAnimGlobals());
    if (globals != nullptr) {
        const int32_t frame = int32_t(globals->GetCurrentFrame());
        char timecode[AnimGlobals::kTimecodeSize];
        globals->FrameToTimecode(frame, timecode, sizeof timecode, false);
        // With a height of 600 and a margin of 40, bottom is 560: time sits at 510, frame at 525
        // and wind at 540, whose 16-pixel glyphs end at 556.
        const double bottom = viewportHeight - state.frameMarginY;
        add(std::string("Time: ") + timecode, bottom - 50.0);
        add("Frame: " + std::to_string(frame) + " of " + std::to_string(globals->GetFrameEnd()), bottom - 35.0);
    }
    char wind[64];
    std::snprintf(wind, sizeof wind, "Wind Speed: %.2f", state.windSpeed);
    add(wind, viewportHeight - state.frameMarginY - 20.0);
    return lines;
}

void DrawViewText(SceneX& scene, ViewRenderState& state) {
    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const std::vector<ViewTextLine> lines = ViewTextLines(scene, state, viewport[3]);
    if (lines.empty()) return;
    const StateColor& b = state.backgroundColor;
    // The weights add up to 75, so white gives 1. Pure red gives about 0.37 and gets white text; a
    // mid grey of exactly 0.5 gets dark text.
    const float brightness = (28.0f * b.red + 24.0f * b.green + 23.0f * b.blue) / 75.0f;
    const StateColor color = brightness < 0.5f ? StateColor{1.0f, 1.0f, 1.0f, 1.0f} : StateColor{0.15f, 0.15f, 0.15f, 1.0f};
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    for (const ViewTextLine& line : lines) DrawScreenText(state, line.text.c_str(), line.x, line.y, false, &color);
    // These are fixed values, not the ones found on entry: after drawing, blending is off and
    // depth writes, depth test, lighting and alpha test are on. With no lines the early return
    // leaves the state alone.
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_ALPHA_TEST);
    glPopMatrix();
}

std::vector<SceneGlyph> SceneTextGlyphs(const ViewRenderState& state, const char* text, const Point3& point,
                                        bool vertical, const Matrix4* frame, double scale) {
    std::vector<SceneGlyph> glyphs;
    if (text == nullptr) return glyphs;
    const double u = state.orthoUnitsPerPixel, s = scale;
    Point3 origin = point;
    Matrix4 turn;
    turn.SetIdentity();
    if (frame != nullptr) {
        // The point takes the full matrix, but the label's directions are rebuilt from the
        // rotation angles alone, so a scale in the frame moves the label without resizing it.
        TransformPoint3(origin, *frame, point);
        NodeTransform placed;
        placed.SetMatrix(*frame);
        const Point3 angles = placed.GetRotate();
        turn.SetEulerRotation(angles.x, angles.y, angles.z, "xyz");
    }
    // Offsets along the label, turned with the frame's rotation (a matrix without translation).
    auto along = [&](double x, double y) {
        Point3 turned;
        TransformPoint3(turned, turn, Point3{x, y, 0.0});
        return turned;
    };
    const uint8_t* widths = ViewFontWidths();
    for (const char* c = text; *c != '\0'; ++c) {
        SceneGlyph glyph;
        glyph.code = uint8_t(*c);
        const double w = widths[glyph.code];
        const double offset = vertical ? (8.0 - w / 2.0) * u : 0.0;
        // At 0.01 units per pixel and scale 2, the quad is 0.26 wide and 0.32 high. It rises from
        // the point, unlike screen text, which hangs below its y.
        const double x0 = offset * s, x1 = (offset + 13.0 * u) * s, top = 16.0 * u * s;
        glyph.corners[0] = origin + along(x0, 0.0);
        glyph.corners[1] = origin + along(x1, 0.0);
        glyph.corners[2] = origin + along(x1, top);
        glyph.corners[3] = origin + along(x0, top);
        glyphs.push_back(glyph);
        // The step is turned like the corners, so the label stays straight under a rotated frame.
        // With the same numbers, a glyph 10 wide advances 0.24 and a vertical one drops 0.256.
        origin = origin + (vertical ? along(0.0, -12.8 * u * s) : along((w + 2.0) * u * s, 0.0));
    }
    return glyphs;
}

void DrawSceneText(ViewRenderState& state, const char* text, const Point3& point, bool vertical,
                   const Matrix4* frame, const StateColor* color, double scale) {
    if (text == nullptr || text[0] == '\0' || ViewFontTexture() == 0) return;
    const std::vector<SceneGlyph> glyphs = SceneTextGlyphs(state, text, point, vertical, frame, scale);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT);
    // The quads go through the caller's current matrices; with the depth test off, they show over
    // geometry already drawn.
    BeginGlyphs(color);
    // The left 13 of the cell's 16 columns; image row 0 is the cell's top.
    constexpr double kCell = 1.0 / 16.0, kInk = 13.0 / 256.0;
    glBegin(GL_QUADS);
    for (const SceneGlyph& glyph : glyphs) {
        const double s = (glyph.code % 16) * kCell, t = (glyph.code / 16) * kCell;
        // Follows the corner order, starting bottom left; t grows downward in the picture, so the
        // bottom corners take t + kCell.
        const double texture[4][2] = {{s, t + kCell}, {s + kInk, t + kCell}, {s + kInk, t}, {s, t}};
        for (int i = 0; i < 4; ++i) {
            glTexCoord2d(texture[i][0], texture[i][1]);
            glVertex3d(glyph.corners[i].x, glyph.corners[i].y, glyph.corners[i].z);
        }
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glPopAttrib();
}

void DeleteViewFontTexture() {
    FontCache& cache = Font();
    if (cache.texture != 0) DeleteTextures(1, &cache.texture);
    // Zero makes `ViewFontTexture` build a new texture. The widths stay, since they depend on the
    // picture and not on the context.
    cache.texture = 0;
}
