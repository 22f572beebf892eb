// The 3D Preview's Render Test shows the finished frame in the view it was rendered for,
// the same way up as the view's own drawing of the scene.
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"

#include "ui/panels/Drav3DPanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/views/DravMultiSceneView.h"
#include "ui/views/DravSceneView.h"
#include "managers/DravFrameManager.h"
#include "objects/Object.h"
#include "scene/BoundingBox.h"
#include "scene/Camera.h"
#include "text/TextBlock.h"
#include "toolkit/qvEvent.h"

#include "platform/UIServices.h"
#include "platform/win/WindowPresentation.h"

#include "support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using setupinput::PumpAll;

/// The picture's edges: pixels whose colour differs clearly from the pixel to their right or
/// below (the outlines of the letters against whatever lies behind them), leaving out the
/// frame of two pixels where the view draws its border.
std::vector<bool> Edges(const std::vector<uint32_t>& pixels, int width, int height) {
    std::vector<bool> mask(pixels.size(), false);
    const auto difference = [&](size_t a, size_t b) {
        int d = 0;
        for (int shift : {0, 8, 16}) d += std::abs(int((pixels[a] >> shift) & 0xFF) - int((pixels[b] >> shift) & 0xFF));
        return d;
    };
    for (int y = 2; y < height - 3; ++y)
        for (int x = 2; x < width - 3; ++x) {
            const size_t i = size_t(y * width + x);
            mask[i] = difference(i, i + 1) + difference(i, i + size_t(width)) > 90;
        }
    return mask;
}

/// How many edges of `a` have an edge of `b` within two pixels, `b` turned upside down
/// first when asked (the draft and the render do not put an outline on the same pixel).
int Matched(const std::vector<bool>& a, const std::vector<bool>& b, int width, int height, bool flipSecond) {
    int matched = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!a[size_t(y * width + x)]) continue;
            bool found = false;
            for (int dy = -2; dy <= 2 && !found; ++dy)
                for (int dx = -2; dx <= 2 && !found; ++dx) {
                    const int bx = x + dx, by = (flipSecond ? height - 1 - y : y) + dy;
                    found = bx >= 0 && by >= 0 && bx < width && by < height && b[size_t(by * width + bx)];
                }
            matched += found ? 1 : 0;
        }
    return matched;
}

int Count(const std::vector<bool>& mask) {
    int n = 0;
    for (bool on : mask) n += on ? 1 : 0;
    return n;
}

// The front camera looks at the text "Tol" from straight ahead and fills its view (only the
// main camera is letterboxed): the render's letters lie where the view drew them.
TEST_F(PrivateSettingsSession, TheRenderTestPictureStandsUprightLikeTheView) {
    std::vector<bool> drawn, rendered;
    int width = 0, height = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(1);
        auto* panel = dynamic_cast<Drav3DPanel*>(frames.GetPanel(1));
        ASSERT_NE(panel, nullptr);
        panel->PostNotify(Drav3DPanel::kViewCountMenuId, 1, qvEvent::kOther);
        panel->SetViewCamera(0, "|CamFront", false);
        DravSceneView* view = panel->View(0);
        ASSERT_NE(view, nullptr);
        // A small view keeps the final render quick; the panel lays it out.
        panel->MultiView()->SetFrame(qvRect(0, 41, 240, 41 + 27 + 160));
        panel->MultiView()->Relayout();
        // Every letter's box: the text as the view shows it.
        BoundingBox text;
        for (int32_t i = 0; i < Scene().ObjectCount(); ++i) {
            if (!TextBlock::IsTextCharObject(Scene().GetObject(i))) continue;
            BoundingBox box;
            Scene().GetObject(i)->GetWorldBounds(box);
            if (!box.IsEmpty()) text.Union(box);
        }
        ASSERT_FALSE(text.IsEmpty());
        Camera* camera = Scene().FindCamera<Camera>("|CamFront");
        ASSERT_NE(camera, nullptr);
        setupinput::LookStraightAt(*camera, text, 1.4);
        view->SetCameraByName(&Scene(), "|CamFront");
        // What the window shows where the view is: the frame window's pixels, cut to the
        // view's rectangle.
        const auto capture = [&](const char* name, std::vector<bool>& out) {
            view->MarkDirty();
            frame.RedrawDirty(true);
            PumpAll();
            std::vector<uint32_t> whole;
            int frameWidth = 0, frameHeight = 0;
            ASSERT_TRUE(CaptureWindowPixels(frame.GetNativeHandle(), whole, frameWidth, frameHeight));
            int fx = 0, fy = 0, vx = 0, vy = 0;
            frame.GetScreenPosition(fx, fy);
            view->GetScreenPosition(vx, vy);
            qvRect local;
            view->GetLocalBounds(local);
            width = local.GetWidth();
            height = local.GetHeight();
            // The frame's pixels start at its client area; the screen positions are of the
            // windows' outer corners.
            POINT client{0, 0};
            ClientToScreen(frame.GetNativeHandle(), &client);
            const int left = vx - client.x, top = vy - client.y;
            ASSERT_GE(left, 0);
            ASSERT_GE(top, 0);
            ASSERT_LE(left + width, frameWidth);
            ASSERT_LE(top + height, frameHeight);
            std::vector<uint32_t> pixels(size_t(width) * size_t(height));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    pixels[size_t(y * width + x)] = whole[size_t((top + y) * frameWidth + left + x)];
            const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-test-output";
            std::filesystem::create_directories(folder);
            ASSERT_TRUE(SaveWindowScreenshot(frame.GetNativeHandle(), (folder / name).string()));
            out = Edges(pixels, width, height);
        };
        capture("render_test_view.png", drawn);
        panel->PostNotify(Drav3DPanel::kRenderTestId, 0, qvEvent::kOther);
        ASSERT_TRUE(view->IsPreviewShown());
        capture("render_test_picture.png", rendered);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_FALSE(drawn.empty());
    ASSERT_EQ(drawn.size(), rendered.size());
    const int outline = Count(drawn);
    ASSERT_GT(outline, 300) << "the view shows the letters";
    EXPECT_GT(Count(rendered), outline / 3) << "the render shows them too";
    const int upright = Matched(drawn, rendered, width, height, false);
    const int flipped = Matched(drawn, rendered, width, height, true);
    // The T's bar and the l's top lie where the view drew them only the right way up.
    // "o" and "l" look alike either way up, so about half the outline matches a flipped
    // picture too; an upright one matches nearly all of it.
    EXPECT_GT(upright, outline * 9 / 10) << "upright " << upright << ", flipped " << flipped << " of " << outline;
    EXPECT_GT(upright, flipped + outline / 4) << "upright " << upright << ", flipped " << flipped << " of " << outline;
}

}  // namespace
