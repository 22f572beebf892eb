#include "render/gl/GLViewText.h"

#include "render/ImageBuffer.h"
#include "render/ViewRenderState.h"
#include "render/gl/GLTextureHelpers.h"
#include "scene/DAGNode.h"
#include "scene/SceneMember.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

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
        const int left = (code % 16) * 16, top = (code / 16) * 16;
        for (int y = top; y < top + 16 && y < image.GetHeight(); ++y)
            for (int x = left; x < left + 16 && x < image.GetWidth(); ++x)
                if (image.GetPixel(x, y).alpha > 0.2f) width = std::max(width, x - left + 1);
        cache.widths[code] = uint8_t(width > 0 ? width : 4);
    }
    cache.widthsMeasured = true;
}

}  // namespace

GLuint ViewFontTexture() {
    FontCache& cache = Font();
    if (cache.texture != 0 && glIsTexture(cache.texture)) {
        glBindTexture(GL_TEXTURE_2D, cache.texture);
        return cache.texture;
    }
    std::unique_ptr<ImageBuffer> image;
    try {
        image = ImageBuffer::ImageBufferFromPicture(kViewFontPicture, true);
    } catch (...) {
        return 0;
    }
    if (image == nullptr || image->GetWidth() <= 0) return 0;
    if (!cache.widthsMeasured) MeasureWidths(*image, cache);
    GenTextures(1, &cache.texture);
    UploadImageTexture(cache.texture, image.get());
    return cache.texture;
}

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
            cache.widthsMeasured = true;
        }
    }
    return cache.widths;
}

double MeasureViewText(const ViewRenderState& state, const char* text, bool worldUnits) {
    if (text == nullptr || text[0] == '\0') return 0.0;
    const uint8_t* widths = ViewFontWidths();
    double width = 0.0;
    for (const char* c = text; *c != '\0'; ++c) width += widths[uint8_t(*c)] + (c == text ? 0 : 2);
    return worldUnits ? width * state.orthoUnitsPerPixel : width;
}

void DrawScreenText(ViewRenderState&, const char* text, double x, double y, bool vertical, const StateColor* color) {
    if (text == nullptr || text[0] == '\0') return;
    if (ViewFontTexture() == 0) return;
    const uint8_t* widths = ViewFontWidths();
    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3], -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glDepthMask(GL_FALSE);
    if (color != nullptr)
        glColor4f(color->red, color->green, color->blue, color->alpha);
    else
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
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
        const double y0 = top - penY, y1 = top - penY - 16.0;
        // Image row 0 is the picture's top row and the texture's first row.
        glTexCoord2d(s, t);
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
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

void ViewTextMainLine(const ViewRenderState& state, char* out, int32_t size) {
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
        if (parent == nullptr || !parent->IsSelected()) ++tops;
    }
    if (tops > 1) std::snprintf(out, size_t(size), "multiple selected (%d)", int(selected));
}

void DrawViewText(SceneX&, ViewRenderState& state) {
    char main[512];
    ViewTextMainLine(state, main, sizeof main);
    const std::string extra(state.hudExtraText.View());
    if (main[0] == '\0' && extra.empty()) return;
    const StateColor& b = state.backgroundColor;
    const float brightness = (28.0f * b.red + 24.0f * b.green + 23.0f * b.blue) / 75.0f;
    const StateColor color = brightness < 0.5f ? StateColor{1.0f, 1.0f, 1.0f, 1.0f} : StateColor{0.15f, 0.15f, 0.15f, 1.0f};
    DrawScreenText(state, main, state.frameMarginX + 5, state.frameMarginY + 5, false, &color);
    DrawScreenText(state, extra.c_str(), state.frameMarginX + 5, state.frameMarginY + 30, false, &color);
}

void DeleteViewFontTexture() {
    FontCache& cache = Font();
    if (cache.texture != 0) DeleteTextures(1, &cache.texture);
    cache.texture = 0;
}
