// The 3D panel in the Set-Up Window and its saved state: views, layouts and their cameras,
// the render test, the grids, the clip range and the record written into workspaces.
#include "SetupWindowFixture.h"
#include "UIStateFiles.h"

#include "ui/panels/Drav3DPanel.h"
#include "ui/views/SceneViewController.h"
#include "ui/panels/Drav3DPanelUIState.h"
#include "ui/panels/DravOutputPanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/controls/DravToolShelf.h"
#include "ui/views/DravMultiSceneView.h"
#include "ui/views/DravSceneView.h"
#include "app/DravSceneManager.h"
#include "managers/DravFrameManager.h"
#include "materials/ImageMap.h"
#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "render/ViewRenderState.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPicture.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "foundation/AFileIO.h"
#include "foundation/CommandIO.h"

#include "platform/win/WindowPresentation.h"

#include "support/TestSupport.h"

#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// ---- The record alone ---------------------------------------------------------------------

using uistatefiles::ReadRecord;
using uistatefiles::WriteRecord;

// Fills a record, writes it, reads it into a new one and writes that again. The checks on single
// fields catch a value lost on reading; the two texts catch one that is written differently the
// second time.
TEST(Panel3DUIState, WritesReadsAndWritesTheSameText) {
    tolbtest::TempDir dir;
    Drav3DPanelUIState state;
    state.Mode = 1;
    state.Tool = 13;
    state.ViewQuality = 0;
    state.BackgroundColor = {0.25f, 0.5f, 0.75f, 0.5f};
    // The quotes inside the path check that the writer escapes them and that the reader undoes it.
    state.BackgroundImage = "/images/sky \"blue\".png";
    state.BackgroundOpacity = 0.25;
    state.BackgroundImageLocked = true;
    state.ViewsActive = 2;
    state.ViewsHorizPercent = 0.3;
    state.cameras[Drav3DPanel::kTwoVertCamera2] = "|CamBottom";
    state.GridTitleSafe = true;
    state.ShowFloor = false;
    // A small picture of one colour is enough: after the read only its presence and its width are
    // checked.
    auto picture = std::make_unique<qvPicture>(8, 6, 24);
    picture->FillRGB(0.2, 0.6, 0.4);
    state.SetThumbnail(std::move(picture));
    const std::string first = WriteRecord(state, dir);

    Drav3DPanelUIState read;
    EXPECT_TRUE(ReadRecord(read, first, dir));
    EXPECT_EQ(read.Mode, 1);
    EXPECT_EQ(read.Tool, 13);
    EXPECT_EQ(read.ViewQuality, 0);
    EXPECT_FLOAT_EQ(read.BackgroundColor[2], 0.75f);
    EXPECT_FLOAT_EQ(read.BackgroundColor[3], 0.5f);
    EXPECT_EQ(read.BackgroundImage, state.BackgroundImage);
    EXPECT_TRUE(read.BackgroundImageLocked);
    EXPECT_EQ(read.ViewsActive, 2);
    EXPECT_EQ(read.cameras, state.cameras);
    EXPECT_TRUE(read.GridTitleSafe);
    EXPECT_FALSE(read.ShowFloor);
    ASSERT_NE(read.Thumbnail(), nullptr);
    EXPECT_EQ(read.Thumbnail()->GetWidth(), 8);
    const std::string second = WriteRecord(read, dir);
    // The thumbnail is a JPEG made again from the decoded pixels: compare the text before it.
    EXPECT_EQ(first.substr(0, first.find("ThumbnailSize")), second.substr(0, second.find("ThumbnailSize")));
    // The rest of the text, from this key to the end, must match as well, so only the thumbnail's
    // part between the two cuts goes uncompared. A missing key would make substr throw, which
    // fails the test too.
    EXPECT_EQ(first.substr(first.find("BackgroundImageOn")), second.substr(second.find("BackgroundImageOn")));
}

TEST(Panel3DUIState, ValuesFromAFileAreBounded) {
    struct Case {
        const char* name;
        const char* text;
        bool thumbnail;
        int32_t viewsActive;
        int32_t mode;
    };
    // The refused thumbnails are followed by a ViewsActive line, whose value shows that the reader
    // found its place again after the bad lines. In the last case a size line alone already gives
    // the record a picture.
    const Case kCases[] = {
        {"a layout of 0 reads as 1", "ViewsActive 0\n", false, 1, 0},
        {"a negative layout reads as 1", "ViewsActive -3\n", false, 1, 0},
        {"an unknown mode reads as Tumble", "Mode \"Bogus\"\n", false, 4, 4},
        {"a huge thumbnail is refused and the keys after it still read",
         "ThumbnailSize 100000 100000\nJPEGThumbnail 4 FFD8FFD9\nViewsActive 3\n", false, 3, 0},
        {"a thumbnail without its size line is skipped", "JPEGThumbnail 4 FFD8FFD9\nViewsActive 2\n", false, 2, 0},
        {"a sane thumbnail is kept", "ThumbnailSize 16 9\nViewsActive 2\n", true, 2, 0},
    };
    tolbtest::TempDir dir;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Drav3DPanelUIState state;
        // The closing line is added here for each case, so even a record with bad values must be
        // read to its end and reported as complete.
        EXPECT_TRUE(ReadRecord(state, std::string(c.text) + "end Drav3DPanelUIState\n", dir));
        EXPECT_EQ(state.Thumbnail() != nullptr, c.thumbnail);
        // A viewsActive of 4 in the table means "compare the mode instead". The Bogus row
        // therefore checks Mode against 4, while a row such as "ViewsActive 0" checks ViewsActive
        // against 1 and leaves its mode column unused.
        EXPECT_EQ(c.viewsActive == 4 ? state.Mode : state.ViewsActive, c.viewsActive == 4 ? c.mode : c.viewsActive);
    }
    Drav3DPanelUIState other;
    EXPECT_FALSE(ReadRecord(other, "end SomethingElse\n", dir)) << "an end of another class does not close it";
}

// ---- The panel in the Set-Up Window -------------------------------------------------------

Drav3DPanel* Panel() { return dynamic_cast<Drav3DPanel*>(GetApp()->GetFrameManager()->GetPanel(1)); }
// Hands out the application's live render state by reference, so the tests see at once what a
// panel command has changed.
ViewRenderState& Renderer() { return GetApp()->GetSceneManager()->GetRenderer().state; }

// Joins the camera names of all four views with spaces, in view order. Views hidden by the layout
// are included, which lets the tests check what those hold as well.
std::string ViewCameras(const Drav3DPanel& panel) {
    std::string out;
    for (int32_t i = 0; i < 4; ++i) out += std::string(i > 0 ? " " : "") + panel.GetViewCameraName(i);
    return out;
}

// Gives the menu's entries in order, separated by commas, so one string comparison checks their
// number, order and wording together.
std::string RenderTestItems(const Drav3DPanel& panel) {
    std::string out;
    for (int32_t i = 0; i < panel.RenderTestMenu()->GetItemCount(); ++i) {
        std::string text;
        panel.RenderTestMenu()->GetItemText(i, text);
        out += (i > 0 ? ", " : "") + text;
    }
    return out;
}

// Reads the panel as it first opens, changes one camera, goes to one view and back to four, and
// expects each layout to have kept its own cameras. A render test and a screenshot are taken along
// the way.
TEST_F(SetupWindowSession, The3DPanelShowsFourViewsAndKeepsTheCamerasOfEachLayout) {
    std::string fresh, afterRoundTrip, oneView, items4, items1, screenshot;
    bool buttonShownInOne = false, menuShownInFour = false;
    double splitH = 0, splitV = 0;
    int32_t mode = -1, tool = -1, layout = -1;
    bool rendered = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Drav3DPanel* panel = Panel();
        ASSERT_NE(panel, nullptr);
        GetApp()->GetFrameManager()->ShowPanel(1);
        // The starting values are read before any command is sent, since the later steps change
        // cameras and layout.
        fresh = ViewCameras(*panel);
        layout = panel->GetViewLayoutType();
        splitH = panel->GetHorizontalSplit();
        splitV = panel->GetVerticalSplit();
        mode = panel->ToolShelf()->GetMode();
        tool = panel->ToolShelf()->GetTool();
        items4 = RenderTestItems(*panel);
        // The menu and the button stand in for each other: with several views the menu offers a
        // choice of camera, and with one view the plain button is enough. Both are checked so that
        // they never show together.
        menuShownInFour = !panel->RenderTestMenu()->IsHidden() && panel->RenderTestButton()->IsHidden();

        // A camera changed in the four-view layout survives a trip through "No Split".
        panel->View(3)->SelectStandardCamera(6);
        // This is the notice on which the panel takes over a view's new camera. It has to come
        // before the layout change, because the cameras of the four-view layout are put back from
        // what the panel has kept.
        panel->PostNotify(Drav3DPanel::kMultiViewId, 0, qvEvent::kOther);
        panel->PostNotify(Drav3DPanel::kViewCountMenuId, 1, qvEvent::kOther);
        oneView = panel->GetViewCameraName(0);
        items1 = RenderTestItems(*panel);
        buttonShownInOne = !panel->RenderTestButton()->IsHidden() && panel->RenderTestMenu()->IsHidden();
        // A small view keeps the final render quick.
        panel->MultiView()->SetFrame(qvRect(0, 41, 160, 131));
        panel->MultiView()->Relayout();
        panel->PostNotify(Drav3DPanel::kRenderTestId, 0, qvEvent::kOther);
        rendered = panel->LastTestRender() != nullptr;
        qvEvent size;
        // Runs the panel's own size handling after the frame that was set by hand, before the
        // views are laid out again.
        panel->OnSize(size);
        panel->PostNotify(Drav3DPanel::kViewCountMenuId, 4, qvEvent::kOther);
        afterRoundTrip = ViewCameras(*panel);

        // The redraw and the message loop come before the screenshot so that waiting paints are
        // carried out first. The loop takes messages without blocking and ends when the queue is
        // empty.
        frame.RedrawDirty(true);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        screenshot = (std::filesystem::temp_directory_path() / "tolbrane-test-output" / "panel_3d.png").string();
        // Does nothing when the folder exists already, so repeated runs are fine.
        std::filesystem::create_directories(std::filesystem::path(screenshot).parent_path());
        EXPECT_TRUE(SaveWindowScreenshot(frame.GetNativeHandle(), screenshot));
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(fresh, "|CamTop dflt_cam |CamFront |CamRight");
    EXPECT_EQ(layout, 4);
    EXPECT_DOUBLE_EQ(splitH, 0.5);
    EXPECT_DOUBLE_EQ(splitV, 0.5);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(tool, 4);
    // The entries follow the views, so "|CamTop" in view 0 gives "Top Camera" first and dflt_cam
    // in view 1 gives "Main Camera" second.
    EXPECT_EQ(items4, "Top Camera, Main Camera, Front Camera, Right Camera");
    EXPECT_TRUE(menuShownInFour);
    // View 0 showed "|CamTop" in the four-view layout but shows the main camera here, since the
    // one-view layout has a camera of its own.
    EXPECT_EQ(oneView, "dflt_cam");
    EXPECT_EQ(items1, "Main Camera");
    EXPECT_TRUE(buttonShownInOne);
    EXPECT_TRUE(rendered) << "the render test renders view 0 through the output panel";
    // Only the last name differs from the fresh panel: standard camera 6, chosen for view 3, is
    // "|CamLeft", and it is still there after the trip.
    EXPECT_EQ(afterRoundTrip, "|CamTop dflt_cam |CamFront |CamLeft");
    std::printf("3D panel screenshot: %s\n", screenshot.c_str());
}

// The shelf drives all four views: a tool and a mode chosen on it reach every view's
// controller; the views' light trackers move the light the panel names.
// The render test's frame takes the place of the view's drawing until a command of the
// panel asks for an ordinary paint again; while shown, the view ignores the mouse.
TEST_F(SetupWindowSession, The3DPanelShowsTheRenderTestInItsView) {
    // The last flag starts as true because false is expected of it; the other two start as false
    // for the same reason.
    bool shownAfterRender = false, pictureSized = false, shownAfterLayout = true;
    std::string screenshot;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Drav3DPanel* panel = Panel();
        ASSERT_NE(panel, nullptr);
        GetApp()->GetFrameManager()->ShowPanel(1);
        panel->PostNotify(Drav3DPanel::kViewCountMenuId, 1, qvEvent::kOther);
        panel->MultiView()->SetFrame(qvRect(0, 41, 160, 131));
        panel->MultiView()->Relayout();
        panel->PostNotify(Drav3DPanel::kRenderTestId, 0, qvEvent::kOther);
        // The pointer is kept across the layout change below, so the very view that showed the
        // render is asked again whether it still does.
        DravSceneView* view = panel->View(0);
        shownAfterRender = view->IsPreviewShown();
        qvRect bounds;
        view->GetLocalBounds(bounds);
        const ImageBuffer* render = panel->LastTestRender();
        // The main camera's picture is letterboxed in the view at the output's aspect.
        const ViewRenderState& output = GetApp()->GetSceneManager()->GetRenderer().state;
        // The expected size is worked out from the view's real bounds and the current output
        // settings, so the check holds whatever size the layout gives the view.
        const DravOutputPanel::ViewImage place = DravOutputPanel::FitImageToView(
            bounds.GetWidth(), bounds.GetHeight(), output.outputWidth * output.pixelAspect / output.outputHeight);
        // The null test must stay first, as a render that failed leaves nothing to measure.
        pictureSized = render != nullptr && render->GetWidth() == place.width && render->GetHeight() == place.height;
        frame.RedrawDirty(true);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        screenshot = (std::filesystem::temp_directory_path() / "tolbrane-test-output" / "panel_3d_render_test.png").string();
        std::filesystem::create_directories(std::filesystem::path(screenshot).parent_path());
        EXPECT_TRUE(SaveWindowScreenshot(frame.GetNativeHandle(), screenshot));
        // Any layout command would do here; what matters is that it comes after the screenshot,
        // which needs the rendered frame still on show.
        panel->PostNotify(Drav3DPanel::kViewCountMenuId, 4, qvEvent::kOther);
        shownAfterLayout = view->IsPreviewShown();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(shownAfterRender) << "the rendered frame is shown in the view it was rendered for";
    EXPECT_TRUE(pictureSized);
    EXPECT_FALSE(shownAfterLayout) << "a new layout goes back to the draft drawing";
    std::printf("3D panel render test screenshot: %s\n", screenshot.c_str());
}

// The Render Test of the main camera renders what the output gets: an image of the output's
// aspect (render width × pixel aspect / render height) letterboxed in the view; any other
// camera fills its view.
TEST_F(SetupWindowSession, TheRenderTestLetterboxesTheMainCameraAtTheOutputsAspect) {
    struct Case {
        const char* name;
        int32_t viewWidth, viewHeight;
        double outputWidth, outputHeight, pixelAspect;
        const char* camera;
        int32_t width, height, borderX, borderY;
    };
    // At 1920 x 1080 the height in a 160 wide view is 160 * 1080 / 1920 = 90, and the border (133
    // - 90) / 2 = 21. With pixels of 0.9 the aspect is 720 * 0.9 / 480 = 1.35, so a view 100 high
    // gets a width of 135 and a border of 65 / 2 = 32. The last case ignores the output's 4:3,
    // because its camera is not the main one.
    const Case kCases[] = {
        {"wide output in a squarer view", 160, 133, 1920, 1080, 1.0, "dflt_cam", 160, 90, 0, 21},
        {"4:3 output in a wide view", 400, 200, 640, 480, 1.0, "dflt_cam", 266, 200, 67, 0},
        {"4:3 output in a tall view", 300, 400, 640, 480, 1.0, "dflt_cam", 300, 225, 0, 87},
        {"non-square pixels", 200, 100, 720, 480, 0.9, "dflt_cam", 135, 100, 32, 0},
        {"another camera fills the view", 400, 300, 640, 480, 1.0, "|CamTop", 400, 300, 0, 0},
    };
    std::string screenshot;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Drav3DPanel* panel = Panel();
        ASSERT_NE(panel, nullptr);
        panel->PostNotify(Drav3DPanel::kViewCountMenuId, 1, qvEvent::kOther);
        ViewRenderState& output = GetApp()->GetSceneManager()->GetRenderer().state;
        DravSceneView* view = panel->View(0);
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.name);
            // The output settings are written straight into the live state, and must be in place
            // before the render test is asked for, which reads them then.
            output.outputWidth = c.outputWidth;
            output.outputHeight = c.outputHeight;
            output.pixelAspect = c.pixelAspect;
            panel->SetViewCamera(0, c.camera, false);
            // The rectangle is given by its edges, so the top offset of 27 is added to the bottom
            // as well. A view of 160 x 133 becomes (0, 27, 160, 160).
            view->SetFrame(qvRect(0, 27, c.viewWidth, 27 + c.viewHeight));
            panel->PostNotify(Drav3DPanel::kRenderTestId, 0, qvEvent::kOther);
            const ImageBuffer* render = panel->LastTestRender();
            ASSERT_NE(render, nullptr);
            EXPECT_EQ(render->GetWidth(), c.width);
            EXPECT_EQ(render->GetHeight(), c.height);
            // The borders are asked of the view and not of the image: the image holds just the
            // picture, and the view places it.
            EXPECT_EQ(view->PreviewBorderX(), c.borderX);
            EXPECT_EQ(view->PreviewBorderY(), c.borderY);
        }
        // As a person sees it: the first case in a view laid out by the panel.
        output.outputWidth = 1920;
        output.outputHeight = 1080;
        output.pixelAspect = 1.0;
        panel->SetViewCamera(0, "dflt_cam", false);
        // The height is made up of the same 27 above the view and 133 for the view itself, so the
        // panel's own layout arrives at the size of the first case.
        panel->MultiView()->SetFrame(qvRect(0, 41, 160, 41 + 27 + 133));
        panel->PostNotify(Drav3DPanel::kRenderTestId, 0, qvEvent::kOther);
        panel->MultiView()->SetFrame(qvRect(0, 41, 160, 41 + 27 + 133));
        frame.RedrawDirty(true);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        screenshot = (std::filesystem::temp_directory_path() / "tolbrane-test-output" / "render_test_letterbox.png").string();
        std::filesystem::create_directories(std::filesystem::path(screenshot).parent_path());
        EXPECT_TRUE(SaveWindowScreenshot(frame.GetNativeHandle(), screenshot));
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    std::printf("render test letterbox screenshot: %s\n", screenshot.c_str());
}

// The multi view paints its dividers in the divider grey with grip lines on them, and a
// view's notice reaches the 3D panel, which keeps the view's new camera.
TEST_F(PrivateSettingsSession, TheMultiViewPaintsItsDividersAndPassesTheViewsNoticesOn) {
    std::string path;
    std::string stored;
    qvRect placed;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Drav3DPanel* panel = Panel();
        ASSERT_NE(panel, nullptr);
        GetApp()->GetFrameManager()->ShowPanel(1);
        panel->PostNotify(Drav3DPanel::kViewCountMenuId, 4, qvEvent::kOther);
        panel->MultiView()->SetFrame(qvRect(0, 41, 400, 341));
        panel->MultiView()->Relayout();
        panel->View(0)->SelectStandardCamera(6);  // "|CamLeft"
        // The notice is sent under the view's own id, as if the view had raised it. The multi view
        // has to pass it on, for it is the panel that is asked for the stored camera next.
        panel->MultiView()->PostNotify(panel->View(0)->GetId(), 0, qvEvent::kOther);
        stored = panel->CameraName(Drav3DPanel::kFourCamera1);
        panel->MultiView()->SetFrame(qvRect(0, 41, 400, 341));
        // The frame is read back just before the picture is taken, because the sample points below
        // are counted from its corner.
        panel->MultiView()->GetFrame(placed);
        frame.RedrawDirty(true);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        path = (std::filesystem::temp_directory_path() / "tolbrane-test-output" / "multi_view_dividers.png").string();
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // This picture is taken of the panel's window and not of the whole frame, so that the
        // multi view's position within the panel can be used directly as a pixel position.
        EXPECT_TRUE(SaveWindowScreenshot(panel->GetNativeHandle(), path));
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(stored, "|CamLeft");
    std::printf("multi view screenshot: %s\n", path.c_str());
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    // Cairo returns a surface even when the file cannot be read and reports the failure only in
    // its status, so the status has to be checked before any pixel is touched.
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    // Reads the green level of one pixel. Rows are stride bytes apart, which may be more than
    // width * 4, and each pixel takes four bytes with blue first on a little-endian machine, so
    // green is byte 1. The flush is needed before the data is read directly.
    const auto green = [&](int32_t x, int32_t y) {
        cairo_surface_flush(image);
        const uint8_t* row = cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
        return int(row[x * 4 + 1]);
    };
    // The container is 400 × 300 at y 41: dividers through (200, 150), grips 10 long on
    // each half of each divider, one pixel off its centre line.
    struct Case {
        const char* what;
        int32_t x, y, level;
    };
    // The sample points hold for exactly this size, so another size stops the test here instead of
    // giving misleading grey levels.
    ASSERT_EQ(placed.GetWidth(), 400);
    ASSERT_EQ(placed.GetHeight(), 300);
    // 60 is the divider's grey and 160 that of the grips. The halves of the horizontal divider
    // have their middles at x 100 and 300, those of the vertical one at y 75 and 225. At x 100 the
    // grip lies on row 149, one above the centre line, while row 150 between the grip lines still
    // shows the divider.
    const Case kCases[] = {{"horizontal divider", 10, 150, 60},  {"its grip", 100, 149, 160},
                           {"between its grips", 100, 150, 60}, {"right half's grip", 300, 151, 160},
                           {"vertical divider", 200, 10, 60},    {"its grip", 199, 75, 160},
                           {"lower grip", 201, 225, 160}};
    const int32_t width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    for (const Case& c : kCases) {
        // Moves the point from the multi view's own coordinates to those of the panel's picture.
        const int32_t x = placed.left + c.x, y = placed.top + c.y;
        // Must come before the colour is read, since the lambda does no bounds check and would
        // read past the pixel data.
        ASSERT_TRUE(x < width && y < height) << c.what << ": the panel shows the whole multi view";
        // A difference of 2 levels is allowed for rounding on the way through drawing and PNG.
        EXPECT_NEAR(green(x, y), c.level, 2) << c.what;
    }
    cairo_surface_destroy(image);
}

// Sets a mode, a tool and an active light once on the panel and then asks each of the four views,
// since a change that reaches only the visible or the first view would otherwise go unnoticed.
TEST_F(SetupWindowSession, The3DPanelShelfDrivesEveryViewAndTheActiveLight) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Drav3DPanel* panel = Panel();
        ASSERT_NE(panel, nullptr);
        // Runs one check on the controller of each view in turn; the trace adds the view's index
        // to a failure message.
        const auto controllers = [&](const std::function<void(SceneViewController&)>& check) {
            for (int32_t i = 0; i < 4; ++i) {
                SCOPED_TRACE(i);
                check(panel->View(i)->GetController());
            }
        };
        panel->ToolShelf()->SetMode(1);
        panel->ToolShelf()->SetTool(11, -1, true);
        controllers([](SceneViewController& c) {
            // The shelf and the controllers number their modes and tools separately, so the
            // expected values go through the shelf's own mapping and are not the raw 1 and 11.
            EXPECT_EQ(c.GetMode(), ControllerMode(DravToolShelf::ControllerModeForMode(1)));
            EXPECT_EQ(c.GetTool(), ControllerTool(DravToolShelf::ControllerToolForTool(11)));
        });
        SceneX& scene = *GetApp()->GetSceneManager()->GetScene();
        // With fewer than two lights the loop below would name the same light twice and could not
        // show that the trackers change over.
        ASSERT_GE(scene.LightCount(), 2);
        for (int32_t n : {0, scene.LightCount() - 1}) {
            panel->SetActiveLightInViews(n);
            controllers([&](SceneViewController& c) {
                // An assert inside the lambda leaves only the check of this one view, before the
                // null tracker would be used.
                ASSERT_NE(c.GetLightTracker(), nullptr);
                // Compares addresses: the tracker must hold the scene's own light, not an equal
                // one.
                EXPECT_EQ(c.GetLightTracker()->GetLight(), scene.GetLight(n));
            });
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

TEST_F(SetupWindowSession, The3DPanelGridsAndClipRange) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Drav3DPanel* panel = Panel();
        ASSERT_NE(panel, nullptr);
        // The flags are set by hand first and the command is sent after them, because the panel
        // takes the grid settings from the menu's flags when the command arrives.
        panel->GridMenu()->SetItemFlag(0, false);
        panel->GridMenu()->SetItemFlag(4, true);
        panel->PostNotify(Drav3DPanel::kGridMenuId, 10006, qvEvent::kOther);
        EXPECT_FALSE(Renderer().showFloorGrid);
        EXPECT_TRUE(Renderer().showTitleSafe);
        // An item that was not touched must stay off, which shows that each flag goes to its own
        // setting.
        EXPECT_FALSE(Renderer().showActionSafe);
        EXPECT_TRUE(panel->View(2)->GetRenderState().showTitleSafe) << "the views draw with the settings";

        struct Case {
            double nearIn, farIn, nearOut, farOut;
        };
        // A far of 0 becomes 30000, and a near of 0 or less becomes 0.1. When near is not below
        // far, far is kept and near gives way: 500 and 100 turn into 0.1 and 100. In the last row
        // 0.1 would equal far, so near becomes half of it, 0.05.
        const Case kCases[] = {{0, 0, 0.1, 30000}, {-5, 200, 0.1, 200}, {2, 500, 2, 500},
                               // Near beyond far would leave no depth: near goes back before far.
                               {500, 100, 0.1, 100}, {100, 100, 0.1, 100}, {1, 0.1, 0.05, 0.1}};
        for (const Case& c : kCases) {
            const ViewClipRange range = SetViewCameraClipRange(c.nearIn, c.farIn);
            EXPECT_DOUBLE_EQ(range.nearClip, c.nearOut) << c.nearIn << " " << c.farIn;
            EXPECT_DOUBLE_EQ(range.farClip, c.farOut) << c.nearIn << " " << c.farIn;
            // The rule behind all the cases, stated on its own: near always ends up strictly
            // before far.
            EXPECT_LT(range.nearClip, range.farClip);
            // The range is not only returned but also written to the main camera, so both places
            // must agree.
            if (auto* camera = Scene().FindCamera<Camera>("dflt_cam")) {
                EXPECT_DOUBLE_EQ(camera->GetClipNear(), c.nearOut);
                EXPECT_DOUBLE_EQ(camera->GetClipFar(), c.farOut);
            }
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// Saving the panel's state keeps a composition background; restoring a record with shading 1
// and a one-view layout points the hidden views at the four-view cameras; the frame manager's
// record goes through a workspace text and reads back equal.
TEST_F(SetupWindowSession, The3DPanelStateSavesRestoresAndKeepsACompositionBackground) {
    tolbtest::TempDir dir;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Drav3DPanel* panel = Panel();
        ASSERT_NE(panel, nullptr);
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        auto* state = dynamic_cast<Drav3DPanelUIState*>(frames.GetUIState(1));
        ASSERT_NE(state, nullptr) << "the frame manager keeps the 3D panel's record";

        auto* map = new ImageMap(Scene(), DravSceneManager::kBackgroundMapName);  // the scene owns it
        map->SetImagePath("|Composition");
        // The map is bound after its path has been set, so that the save below already finds the
        // composition as the background.
        GetApp()->GetSceneManager()->BindBackgroundImageMap();
        panel->SaveUIState(state);
        auto* kept = dynamic_cast<ImageMap*>(GetApp()->GetSceneManager()->GetDefaultBackgroundImageMap());
        ASSERT_NE(kept, nullptr);
        EXPECT_STREQ(kept->GetImagePath(), "|Composition") << "saving leaves the composition background";
        // The composition's path is not a file that could be loaded again, so the record leaves
        // its image empty.
        EXPECT_TRUE(state->BackgroundImage.empty());

        Drav3DPanelUIState restored;
        restored.ViewQuality = 1;
        restored.ViewsActive = 1;
        // Only the one-view camera is changed in this record; the four-view cameras keep their
        // defaults, and the hidden views are expected to take theirs from there.
        restored.cameras[Drav3DPanel::kOneCamera] = "|CamFront";
        restored.ShowFloor = false;
        panel->RestoreUIState(&restored);
        EXPECT_EQ(Renderer().shadingMode, 1);
        EXPECT_FALSE(Renderer().showFloorGrid);
        // View 0 takes the one-view camera, and views 1 to 3 take theirs from the four-view set.
        // "|CamFront" therefore appears twice, once for each layout.
        EXPECT_EQ(ViewCameras(*panel), "|CamFront dflt_cam |CamFront |CamRight");
        EXPECT_EQ(panel->FindMainCameraView(), panel->View(1)) << "the hidden view shows the main camera";
        panel->SaveUIState(state);
        // The shading restored from quality 1 is saved as quality 2, so the number that comes back
        // is not the one that went in. The file check below expects 2 for the same reason.
        EXPECT_EQ(state->ViewQuality, 2);
        EXPECT_EQ(state->ViewsActive, 1);
        EXPECT_EQ(state->cameras[Drav3DPanel::kOneCamera], "|CamFront");

        // Through the frame manager's text, as a workspace or project keeps it.
        const std::string path = dir.File("frames.txt");
        AFileIO writer(nullptr, 1);
        ASSERT_EQ(writer.OpenOutput(path.c_str()), 0);
        // The manager is on the writer's stack only while its body is written, and is popped again
        // before the file is closed.
        writer.PushObject(&frames);
        frames.WriteBody(writer);
        // The closing line is printed here by the test after the body; the reader needs it to know
        // that the manager's record is over.
        writer.PrintLine("end DravFrameManager\n");
        writer.PopObject();
        ASSERT_EQ(writer.CloseOutput(), 0);
        // Reading goes into a separate manager, so the values found there can only have come from
        // the file.
        DravFrameManager copy;
        AFileIO reader(nullptr, 1);
        ASSERT_EQ(reader.OpenInput(path.c_str()), 0);
        // Noted before the push, so that a return to this depth means the closing line has taken
        // the manager off the stack.
        const int depth = reader.StackDepth();
        reader.PushObject(&copy);
        // Reads command by command until the record is closed or the input ends. The limit of 200
        // lines keeps a record that is never closed from holding up the test.
        for (int lines = 0; reader.StackDepth() > depth && reader.HasInput() && lines < 200; ++lines)
            if (reader.ProcessNextCommand() == kCommandEndOfInput) break;
        // The record is looked up under the same panel number as in the live manager; the cast
        // gives null if the file did not bring back a 3D panel record there.
        auto* read = dynamic_cast<Drav3DPanelUIState*>(copy.GetUIState(1));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->ViewsActive, 1);
        EXPECT_EQ(read->ViewQuality, 2);
        EXPECT_EQ(read->cameras, state->cameras);
        EXPECT_EQ(read->ShowFloor, state->ShowFloor);
        EXPECT_TRUE(read->selectedNames.empty()) << "the selection is never written";
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

}  // namespace
