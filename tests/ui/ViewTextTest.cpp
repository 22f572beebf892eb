// The text the OpenGL views show: the view text's lines with the wind, the labels placed in
// the scene, both seen in a window; and which tracks' motion paths a view generates while
// tracks are soloed.

#include "ViewTestSupport.h"

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimElementCache.h"
#include "anim/AnimGlobals.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "render/gl/GLSharedContexts.h"
#include "render/gl/GLViewOverlays.h"
#include "render/gl/GLViewText.h"
#include "scene/NodeTransform.h"
#include "toolkit/qvEvent.h"

#include "platform/win/WindowPresentation.h"

#include <cmath>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

using ViewText = ViewFixture;

std::string Describe(const std::vector<ViewTextLine>& lines) {
    std::string out;
    for (const ViewTextLine& line : lines)
        out += line.text + " @" + std::to_string(int(line.x)) + "," + std::to_string(int(line.y)) + "\n";
    return out;
}

// The wind's three lines sit at the bottom left inside the letterbox, under the main and
// extra lines at the top; without the wind they are not there.
TEST_F(ViewText, TimeFrameAndWindLinesFollowTheWindSwitch) {
    auto* globals = dynamic_cast<AnimGlobals*>(Scene().GetAnimGlobals());
    ASSERT_NE(globals, nullptr);
    globals->SetFramesPerSecond(30.0f);
    globals->SetFrameEnd(300);
    globals->SetCurrentFrame(45.0);
    struct Case {
        bool wind;
        int32_t marginX, marginY;
        const char* hud;
        const char* extra;
        const char* lines;
    };
    const Case cases[] = {
        {false, 0, 0, "", "", ""},
        {false, 0, 0, "Busy", "More", "Busy @5,5\nMore @5,30\n"},
        {true, 0, 0, "", "",
         "Time: 01:15 @5,150\nFrame: 45 of 300 @5,165\nWind Speed: 11.50 @5,180\n"},
        {true, 20, 10, "Busy", "",
         "Busy @25,15\nTime: 01:15 @25,140\nFrame: 45 of 300 @25,155\nWind Speed: 11.50 @25,170\n"},
    };
    for (const Case& c : cases) {
        ViewRenderState state;
        state.showWind = c.wind;
        state.windSpeed = 11.5;
        state.frameMarginX = c.marginX;
        state.frameMarginY = c.marginY;
        state.hudMessage = ByteString(c.hud);
        state.hudExtraText = ByteString(c.extra);
        EXPECT_EQ(Describe(ViewTextLines(Scene(), state, 200.0)), c.lines) << c.wind << c.marginX << c.hud;
    }
}

// A label's glyphs are 13 by 16 orthographic pixels times the scale, advance by the glyph's
// width plus 2 (or stack 12.8 pixels down), and follow a frame's place and axes.
TEST_F(ViewText, SceneLabelsAreSizedInOrthographicPixels) {
    ViewRenderState state;
    state.orthoUnitsPerPixel = 2.0;
    const uint8_t* widths = ViewFontWidths();
    const double wA = widths[uint8_t('A')];
    const double wB = widths[uint8_t('B')];
    const double wLow = widths[0xE9];
    auto near = [](const Point3& a, const Point3& b, double within = 1e-6) {
        return std::fabs(a.x - b.x) < within && std::fabs(a.y - b.y) < within && std::fabs(a.z - b.z) < within;
    };
    struct Case {
        const char* name;
        const char* text;
        bool vertical;
        double scale;
        size_t glyph;
        Point3 bottomLeft, topRight;
    };
    const Point3 at{10, 20, -1000};
    const Case cases[] = {
        {"first glyph", "AB", false, 1.0, 0, at, {36, 52, -1000}},
        {"second glyph advances by width + 2", "AB", false, 1.0, 1, {10 + (wA + 2) * 2, 20, -1000},
         {10 + (wA + 2) * 2 + 26, 52, -1000}},
        {"scaled", "AB", false, 0.5, 1, {10 + (wA + 2), 20, -1000}, {10 + (wA + 2) + 13, 36, -1000}},
        {"vertical centres in the cell", "AB", true, 1.0, 0, {10 + (8 - wA / 2) * 2, 20, -1000},
         {10 + (8 - wA / 2) * 2 + 26, 52, -1000}},
        {"vertical stacks downwards", "AB", true, 1.0, 1, {10 + (8 - wB / 2) * 2, 20 - 25.6, -1000},
         {10 + (8 - wB / 2) * 2 + 26, 20 - 25.6 + 32, -1000}},
        {"codes above 127 are glyphs too", "\xE9x", false, 1.0, 1, {10 + (wLow + 2) * 2, 20, -1000},
         {10 + (wLow + 2) * 2 + 26, 52, -1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<SceneGlyph> glyphs = SceneTextGlyphs(state, c.text, at, c.vertical, nullptr, c.scale);
        ASSERT_EQ(glyphs.size(), std::string(c.text).size());
        EXPECT_EQ(glyphs[c.glyph].code, uint8_t(c.text[c.glyph]));
        EXPECT_TRUE(near(glyphs[c.glyph].corners[0], c.bottomLeft));
        EXPECT_TRUE(near(glyphs[c.glyph].corners[2], c.topRight));
    }
    EXPECT_TRUE(SceneTextGlyphs(state, "", at, false, nullptr, 1.0).empty());
    EXPECT_TRUE(SceneTextGlyphs(state, nullptr, at, false, nullptr, 1.0).empty());

    // On a frame turned about z and moved, the label starts at the carried point and runs
    // along the frame's x axis with its glyphs standing along the frame's y axis (the turn
    // comes from the angles read back from the matrix: within a twentieth of a unit).
    NodeTransform place;
    place.SetTranslate({100, 50, 0});
    place.SetRotate({0, 0, 90});
    const Matrix4 frame = place.GetMatrix();
    const std::vector<SceneGlyph> turned = SceneTextGlyphs(state, "A", Point3{0, 0, 0}, false, &frame, 1.0);
    ASSERT_EQ(turned.size(), 1u);
    Point3 origin;
    TransformPoint3(origin, frame, Point3{0, 0, 0});
    EXPECT_TRUE(near(turned[0].corners[0], origin));
    const Point3 across = frame.Row(0), up = frame.Row(1);
    EXPECT_TRUE(near(turned[0].corners[1], origin + across * 26.0, 0.05));
    EXPECT_TRUE(near(turned[0].corners[3], origin + up * 32.0, 0.05));
}

// Counts the pixels of a window region that stand out from the colour at its first pixel.
int32_t InkIn(const std::vector<uint32_t>& pixels, int width, int x0, int y0, int x1, int y1) {
    const uint32_t background = pixels[size_t(y0) * size_t(width) + size_t(x0)] & 0xFFFFFF;
    int32_t ink = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            for (int shift : {0, 8, 16})
                if (std::abs(int((p >> shift) & 0xFF) - int((background >> shift) & 0xFF)) > 40) {
                    ++ink;
                    break;
                }
        }
    return ink;
}

/// A view that draws one scene label in white on dark grey with one orthographic pixel per
/// scene unit, in place of the scene.
class LabelView : public DravSceneView {
public:
    using DravSceneView::DravSceneView;
    const char* label = "LABEL";
    bool vertical = false;

protected:
    int DrawScene(SceneX&, ViewRenderState& state, int32_t width, int32_t height) override {
        const GLContextRecord record = GetGLContext();
        if (record.context == nullptr) return -1;
        GLContextSaver saver;
        if (!wglMakeCurrent(record.dc, record.context)) return -1;
        glViewport(0, 0, width, height);
        glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width, 0, height, -2000, 2000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        state.orthoUnitsPerPixel = 1.0;
        DrawSceneText(state, label, Point3{20, 40, -1000}, vertical, nullptr, nullptr, 1.0);
        glFinish();
        SwapBuffers(record.dc);
        return 0;
    }
};

// Through the view's own paint: the wind's lines appear at the bottom left only with the
// wind shown, and a scene label lands where its point is.
TEST_F(ViewText, WindLinesAndSceneLabelsShowInTheWindow) {
    constexpr int kW = 200;
    constexpr int kH = 150;
    ObjectP* cube = Cube("Box", 40, {0, 0, 0});
    ASSERT_NE(cube, nullptr);
    DravSceneView view(qvRect(10, 10, 10 + kW, 10 + kH), top.get(), 1, "|CamFront", true);
    view.SetCameraByName(&Scene(), "|CamFront");
    view.SetBorderShown(false);
    view.ClearOverlayFlags(false);
    view.GetRenderState().windSpeed = 7.25;
    int32_t inkWith = 0, inkWithout = 0;
    for (bool wind : {false, true}) {
        view.GetRenderState().showWind = wind;
        qvEvent paint;
        view.Draw(paint);
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        ASSERT_TRUE(CaptureWindowPixels(view.GetNativeHandle(), pixels, w, h));
        ASSERT_EQ(w, kW);
        // Time, frame and wind: from 50 to 4 pixels above the bottom, within the left third.
        (wind ? inkWith : inkWithout) = InkIn(pixels, w, 2, kH - 52, kW / 3, kH - 3);
        // On the light background the text is dark grey.
        int32_t dark = 0;
        for (int y = kH - 52; y < kH - 3; ++y)
            for (int x = 2; x < kW / 3; ++x) {
                const uint32_t p = pixels[size_t(y) * size_t(w) + size_t(x)];
                dark += ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60 ? 1 : 0;
            }
        EXPECT_EQ(dark > 50, wind);
        if (wind) {
            ASSERT_TRUE(SaveWindowScreenshot(view.GetNativeHandle(), OutputFolder() + "/view-wind-text.png"));
        }
    }
    EXPECT_EQ(inkWithout, 0);
    EXPECT_GT(inkWith, 100);

    LabelView labels(qvRect(10, 10, 10 + kW, 10 + kH), top.get(), 2, "|CamFront", true);
    labels.SetBorderShown(false);
    struct Case {
        bool vertical;
        int x0, y0, x1, y1;  // window pixels that hold the label
    };
    // The label's point (20, 40) is 40 pixels above the bottom: horizontal text runs right
    // and up from it, vertical text stacks down from it.
    for (const Case c : {Case{false, 20, kH - 56, 100, kH - 40}, Case{true, 20, kH - 56, 36, kH}}) {
        labels.vertical = c.vertical;
        qvEvent paint;
        labels.Draw(paint);
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        ASSERT_TRUE(CaptureWindowPixels(labels.GetNativeHandle(), pixels, w, h));
        const int32_t total = InkIn(pixels, w, 0, 0, kW, kH);
        const int32_t inside = InkIn(pixels, w, c.x0, c.y0, c.x1, c.y1);
        EXPECT_GT(inside, 40) << c.vertical;
        EXPECT_EQ(inside, total) << c.vertical << ": every glyph lies where the label was placed";
        if (!c.vertical) {
            ASSERT_TRUE(SaveWindowScreenshot(labels.GetNativeHandle(), OutputFolder() + "/scene-label.png"));
        }
    }
}

// While a track is soloed, the view generates motion paths only for the soloed tracks; a
// ghost keeps every track's paths.
TEST_F(ViewText, MotionPathsFollowTheTracksSoloStates) {
    Object* text = app->GetObjectManager()->MakeTextObjects("Go", "DejaVu Sans", 72.0);
    ASSERT_NE(text, nullptr);
    DravTrackManager& tracks = *app->GetTrackManager();
    const int32_t row = GlideOnLastTrack(tracks, *text, 0);
    ASSERT_GE(row, 0);
    AnimTrack* track = tracks.GetTrack(row);
    ASSERT_NE(track, nullptr);
    // A second text brings a second track.
    ASSERT_NE(app->GetObjectManager()->MakeTextObjects("Up", "DejaVu Sans", 72.0), nullptr);
    ASSERT_EQ(tracks.TrackCount(), 2);
    auto traced = [track] {
        size_t points = 0;
        for (int32_t i = 0; i < track->SegmentCount(); ++i)
            for (const auto& element : track->GetSegment(i)->GetElementCaches()) points += element->TraceList().size();
        return points;
    };
    class Quiet : public DravSceneView {
    public:
        using DravSceneView::DravSceneView;

    protected:
        int DrawScene(SceneX&, ViewRenderState&, int32_t, int32_t) override { return 0; }
    } view(qvRect(0, 0, 120, 90), top.get(), 1, "dflt_cam", false);
    view.SelectStandardCamera(1);
    view.GetRenderState().showEditAids = true;
    view.GetRenderState().motionPathStyle = 3;
    struct Case {
        const char* name;
        int32_t own, others;  // solo states: 0 soloed, 1 not, 2 ghost
        bool paths;
    };
    const Case cases[] = {
        {"no solo", 1, 1, true},
        {"another track soloed", 1, 0, false},
        {"this track soloed", 0, 1, true},
        {"another track a ghost", 1, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int32_t i = 0; i < track->SegmentCount(); ++i) track->GetSegment(i)->ClearTraces();
        for (int32_t t = 0; t < tracks.TrackCount(); ++t)
            if (AnimTrack* any = tracks.GetTrack(t)) any->SetSoloState(any == track ? c.own : c.others);
        EXPECT_EQ(TrackShowsMotionPaths(Scene(), *track), c.paths);
        qvEvent paint;
        view.Draw(paint);
        EXPECT_EQ(traced() > 0, c.paths);
    }
    for (int32_t t = 0; t < tracks.TrackCount(); ++t)
        if (AnimTrack* any = tracks.GetTrack(t)) any->SetSoloState(1);
}

}  // namespace
