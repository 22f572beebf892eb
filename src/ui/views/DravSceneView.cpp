/*
 * Shows the scene through one named camera, with render settings of its own, and converts between
 * view pixels and scene units. The camera is found by name, and choosing one updates the
 * controller, the tool shelf and the strip above the view. A paint works on a copy of the
 * settings: the shared renderer prepares it, paths and notices are added, and it is then drawn by
 * the window's OpenGL context, by off-screen OpenGL or as a picture from the renderer. Flags
 * shared by all views let one paint run at a time and show the OpenGL notice once.
 */
#include "ui/views/DravSceneView.h"

#include "ui/views/DravSceneViewTopMenu.h"

#include "ui/panels/DravAnimTimelinePanel.h"

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravTrackManager.h"
#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "render/gl/GLWindowRender.h"
#include "scene/Camera.h"
#include "scene/SceneX.h"
#include "foundation/qvColor.h"
#include "toolkit/qvDevice.h"
#include "toolkit/qvDrawingItem.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPicture.h"
#include "foundation/AttentionMessage.h"

#include "platform/win/Win32Windows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

// The position in this table sets the camera type, which counts from 1: "|CamTop" is entry 7 and
// so type 8. The titles below follow the same order, so both tables have to change together.
const char* const DravSceneView::kStandardCameraNames[9] = {"dflt_cam",  "|CamAlt1", "|CamAlt2",
                                                            "|CamFront", "|CamBack", "|CamLeft",
                                                            "|CamRight", "|CamTop",  "|CamBottom"};
const char* const DravSceneView::kStandardCameraTitles[9] = {
    "Main Camera",  "User Camera 1", "User Camera 2", "Front Camera", "Back Camera",
    "Left Camera", "Right Camera",  "Top Camera",    "Bottom Camera"};

// One paint at a time across every view: a paint that starts while any view paints returns.
static bool paintingNow = false;

// Null until the application and its scene manager exist, so views can be made and resized before
// that.
static SceneX* CurrentScene() {
    TolbraneApp* app = GetApp();
    if (app == nullptr || app->GetSceneManager() == nullptr) return nullptr;
    return app->GetSceneManager()->GetScene();
}

// The renderer is reached through the scene manager and shared by all views; callers do not own
// the pointer.
static DravSceneRenderer* CurrentRenderer() {
    TolbraneApp* app = GetApp();
    if (app == nullptr || app->GetSceneManager() == nullptr) return nullptr;
    return &app->GetSceneManager()->GetRenderer();
}

// A view makes its OpenGL context at its first draw (a window holds many views and
// draws few of them). The shared-context hook is installed before that, so every view's
// context shares the renderer's programs and textures.
DravSceneView::DravSceneView(const qvRect& frame, qvWindow* parent, int32_t controlId, const char* name,
                             bool withGL)
    : qvGLWindow(frame, parent, "", controlId, false), drawsWithGL(withGL) {
    if (withGL) qvGLWindow::SetSharedContextHook(SharedContextForWindows);
    EnableHoverRedraw();
    // The name is kept even when no such camera exists yet. FindCamera looks again at each call,
    // so the view can pick the camera up later.
    cameraName = ByteString(name != nullptr ? name : "");
    SceneX* scene = CurrentScene();
    Camera* camera = scene != nullptr ? scene->FindCamera<Camera>(cameraName.CStr()) : nullptr;
    const DravSceneRenderer* renderer = CurrentRenderer();
    // The renderer's settings are taken over first and the view's own are written on top below;
    // the other way round they would be lost.
    if (renderer != nullptr) renderState.Assign(renderer->state);
    if (camera != nullptr) renderState.cameraName = cameraName;
    DravTrackManager* tracks = GetApp() != nullptr ? GetApp()->GetTrackManager() : nullptr;
    const bool setMode = tracks != nullptr && tracks->IsSetMode();
    // The frame lies in the parent's coordinates, so the controller is given a rectangle of the
    // same size that starts at 0, 0.
    qvRect local(0, 0, frame.GetWidth(), frame.GetHeight());
    controller = std::make_unique<SceneViewController>(&renderState, camera, ViewRect::FromRect(local), setMode);
    renderState.showViewBorder = true;
    renderState.borderActive = false;
    renderState.useMemberList = false;
    renderState.showNullMarkers = true;
    renderState.outputWidth = frame.GetWidth();
    renderState.outputHeight = frame.GetHeight();
    // Runs after the renderer's state was assigned, so that the view keeps the colors of its
    // scheme.
    SetColorScheme(1);
}

DravSceneView::~DravSceneView() = default;

// Searches by name each time, so a change of scene is followed. Without a current scene, the scene
// of the controller's camera is searched instead.
Camera* DravSceneView::FindCamera() const {
    SceneX* scene = CurrentScene();
    if (scene == nullptr && controller->GetCamera() != nullptr) scene = controller->GetCamera()->GetScene();
    return scene != nullptr ? scene->FindCamera<Camera>(cameraName.CStr()) : nullptr;
}

bool DravSceneView::IsMainCameraView() const { return std::strcmp(cameraName.CStr(), "dflt_cam") == 0; }

// The comparison is exact, including case and the leading bar; null is not a standard name.
bool DravSceneView::IsStandardCameraName(const char* name) {
    if (name == nullptr) return false;
    for (const char* standard : kStandardCameraNames)
        if (std::strcmp(name, standard) == 0) return true;
    return false;
}

// Null and unknown names give 1, the same as the main camera; use IsStandardCameraName to tell
// them apart. "|CamLeft" is entry 5 and gives 6.
int32_t DravSceneView::StandardCameraType(const char* name) {
    if (name == nullptr) return 1;
    for (int32_t i = 0; i < 9; ++i)
        if (std::strcmp(name, kStandardCameraNames[i]) == 0) return i + 1;
    return 1;
}

// The view takes over the strip and deletes the one it had.
void DravSceneView::SetTopMenu(DravSceneViewTopMenu* strip) { topMenu.reset(strip); }

// Undo recording follows editing, so camera moves in a view that is not for editing leave no undo
// steps.
void DravSceneView::SetEditingEnabled(bool on) {
    editingEnabled = on;
    controller->SetRecordsUndo(on);
}

ViewRect DravSceneView::LocalViewRect() {
    qvRect local;
    GetLocalBounds(local);
    return ViewRect::FromRect(local);
}

// The name is stored before the search. If the camera is missing, the user is told and the view
// keeps the new name, while the controller stays on its former camera.
void DravSceneView::SetCameraByName(SceneX* scene, const char* name) {
    cameraName = ByteString(name != nullptr ? name : "");
    renderState.cameraName = cameraName;
    const ViewRect rect = LocalViewRect();
    Camera* camera = scene != nullptr ? scene->FindCamera<Camera>(cameraName.CStr()) : nullptr;
    if (camera == nullptr) {
        const std::string message = std::string("Missing Camera: ") + cameraName.CStr();
        ShowAttentionMessage(message.c_str(), this);
        return;
    }
    // A view of no height would divide by zero, so the camera then keeps its aspect. A view of 800
    // by 400 gives 2.0.
    if (rect.Height() != 0) camera->SetAspect(double(rect.Width()) / rect.Height());
    controller->SetCamera(camera, rect);
}

// The settings that belong to the main camera are switched off first and come back only for type
// 1, so no other view inherits them. A type outside 1 to 9 keeps the present camera but still
// loses these settings.
void DravSceneView::SelectStandardCamera(int32_t type) {
    renderState.pixelAspect = 1.0;
    renderState.drawBackground = false;
    mainCameraDecor = false;
    renderState.showFrameGuides = false;
    if (type >= 1 && type <= 9) {
        SetCameraByName(CurrentScene(), kStandardCameraNames[type - 1]);
        if (type == 1) {
            renderState.drawBackground = mainCameraDecor = renderState.showFrameGuides = true;
            // The main camera shows the final picture's frame, so its pixel aspect and output size
            // come from the renderer and not from the view.
            if (const DravSceneRenderer* renderer = CurrentRenderer()) {
                renderState.pixelAspect = renderer->state.pixelAspect;
                renderState.outputWidth = renderer->state.outputWidth;
                renderState.outputHeight = renderer->state.outputHeight;
            }
        }
    }
    // Has to follow the camera change, because it looks at the new camera's name and projection.
    UpdateToolsForCamera();
    if (topMenu) topMenu->SelectCamera(type);
}

void DravSceneView::UpdateToolsForCamera() {
    Camera* camera = FindCamera();
    if (camera == nullptr) return;
    const char* name = cameraName.CStr();
    // These three cameras may be turned freely. In an orthographic view any other camera is fixed,
    // so "|CamFront" is locked while "|CamAlt1" is not; a camera with perspective is never fixed.
    const bool free = std::strcmp(name, "dflt_cam") == 0 || std::strcmp(name, "|CamAlt1") == 0 ||
                      std::strcmp(name, "|CamAlt2") == 0;
    if (camera->GetProjection() == CameraProjection::Orthographic) {
        controller->SetFixedView(!free);
    } else {
        // Items 4 and 5 are enabled only for a camera with perspective in the view with the active
        // border, and not while the shelf is in mode 3.
        if (toolShelf != nullptr && renderState.borderActive && toolShelf->GetMode() != 3) {
            toolShelf->EnableItem(4);
            toolShelf->EnableItem(5);
        }
        controller->SetFixedView(false);
    }
    // Sets the shelf's present tool again, now that the fixed view and the items may have changed.
    if (toolShelf != nullptr) toolShelf->SetTool(toolShelf->GetTool(), -1, false);
}

// The window is resized first, since LocalViewRect reads the new bounds. Without a camera the
// controller still gets the new size.
void DravSceneView::SetFrame(const qvRect& rect) {
    qvWindow::SetFrame(rect);
    const ViewRect local = LocalViewRect();
    if (Camera* camera = FindCamera()) {
        controller->SetCamera(camera, local);
        if (local.Height() != 0) camera->SetAspect(double(local.Width()) / local.Height());
    } else {
        controller->SetCamera(nullptr, local);
    }
    // A windowed view of another camera renders at its own size with square pixels, so 400 by 300
    // stays 400 by 300. The main camera and windowless views keep the renderer's output size,
    // whatever the size of the view.
    if (!IsWindowless() && !IsMainCameraView()) {
        renderState.outputWidth = local.Width();
        renderState.outputHeight = local.Height();
        renderState.pixelAspect = 1.0;
    } else if (const DravSceneRenderer* renderer = CurrentRenderer()) {
        renderState.outputWidth = renderer->state.outputWidth;
        renderState.outputHeight = renderer->state.outputHeight;
        renderState.pixelAspect = renderer->state.pixelAspect;
    }
}

// Schemes 2 and 3 use the second and third rows, and any other number uses the first; colorScheme
// still keeps the number as given. The background, grid line and axis entries are single greys,
// used for red, green and blue alike.
void DravSceneView::SetColorScheme(int32_t n) {
    colorScheme = n;
    struct Scheme {
        float background, selectedOpacity, unselectedOpacity;
        StateColor highlight;
        float gridLine, gridAxis;
        StateColor drawnPath;
    };
    static const Scheme kSchemes[3] = {
        {0.63f, 0.5f, 0.2f, {0.66f, 0.09f, 0.07f, 1}, 0.73f, 0.83f, {0.42f, 0.29f, 0.05f, 1}},
        {0.93f, 0.8f, 0.3f, {0.82f, 0.11f, 0.09f, 1}, 0.77f, 0.65f, {0.42f, 0.29f, 0.05f, 1}},
        {0.1f, 0.5f, 0.17f, {0.41f, 0.05f, 0.04f, 1}, 0.28f, 0.36f, {0.53f, 0.36f, 0.07f, 1}},
    };
    const Scheme& s = kSchemes[n == 2 ? 1 : n == 3 ? 2 : 0];
    renderState.backgroundColor = StateColor{s.background, s.background, s.background, 1.0f};
    // The clear color is kept equal to the background here and in SetBackgroundColor; a new way of
    // setting one has to set both.
    renderState.clearColor = renderState.backgroundColor;
    renderState.vectorSelectedOpacity = s.selectedOpacity;
    renderState.vectorOpacity = s.unselectedOpacity;
    renderState.highlightColor = s.highlight;
    renderState.gridLineColor = StateColor{s.gridLine, s.gridLine, s.gridLine, 1.0f};
    renderState.gridAxesColor = StateColor{s.gridAxis, s.gridAxis, s.gridAxis, 1.0f};
    renderState.polylineColor = s.drawnPath;
}

void DravSceneView::SetColorScheme(int32_t scheme, bool showGrid) {
    SetColorScheme(scheme);
    renderState.showEditorGrid = showGrid;
}

void DravSceneView::SetObjectOpacity(bool selected, double opacity) {
    (selected ? renderState.vectorSelectedOpacity : renderState.vectorOpacity) = std::clamp(opacity, 0.0, 1.0);
}

bool DravSceneView::GetColors(Colors& out) const {
    // Fills all four values, so the opacity has to be written after it. The color's own alpha is
    // not the background opacity, which is kept apart.
    GetBackgroundColor(out.background.data());
    out.background[3] = float(renderState.backgroundOpacity);
    out.selectedOpacity = renderState.vectorSelectedOpacity;
    out.unselectedOpacity = renderState.vectorOpacity;
    return true;
}

void DravSceneView::SetBackground(const Background& background) {
    SetBackgroundColor(background.rgba.data());
    SetBackgroundImage(background.imagePath, background.picture, background.shown, background.locked,
                       background.composition);
}

// The fourth value is the color's alpha, which SetBackgroundColor sets to 1; GetColors is the way
// to read the opacity.
void DravSceneView::GetBackgroundColor(float out[4]) const {
    out[0] = renderState.backgroundColor.red;
    out[1] = renderState.backgroundColor.green;
    out[2] = renderState.backgroundColor.blue;
    out[3] = renderState.backgroundColor.alpha;
}

// The alpha is split off: 0.2, 0.4, 0.6, 0.5 stores an opaque color and an opacity of 0.5.
void DravSceneView::SetBackgroundColor(const float rgba[4]) {
    renderState.backgroundColor = StateColor{rgba[0], rgba[1], rgba[2], 1.0f};
    renderState.clearColor = renderState.backgroundColor;
    renderState.backgroundOpacity = double(rgba[3]);
}

void DravSceneView::ClearOverlayFlags(bool keep) {
    if (keep) return;
    renderState.showFrameGuides = false;
    renderState.showEditAids = false;
    renderState.showLightIcons = false;
    renderState.showFloorGrid = false;
    renderState.showActionSafe = renderState.showTitleSafe = renderState.showLowerThird = false;
    renderState.showUpperThird = renderState.show12FieldGrid = renderState.show4x3Inside16x9 = false;
}

// Gives the direction from the middle of the rectangle to the point, in degrees clockwise from
// straight up: above is 0, right 90, below 180, left 270. Screen y grows downward, so dy is turned
// round. A point exactly in the middle has no direction and gives 90, from the arc cosine of 0.
double DravSceneView::AngleOfPoints(const qvPoint& point, const qvRect& rect) {
    double dx = point.x - (rect.GetLeft() + rect.GetRight()) / 2.0;
    double dy = (rect.GetTop() + rect.GetBottom()) / 2.0 - point.y;
    const double squared = dx * dx + dy * dy;
    if (squared > 0.0) {
        const double length = std::sqrt(squared);
        dx /= length;
        dy /= length;
    }
    // Rounding can push the quotient slightly past 1, where acos has no result.
    const double v = std::clamp(dy, -1.0, 1.0);
    const double angle = std::acos(v) * 57.2957786667;
    // The arc cosine covers only 0 to 180, so points on the left are mirrored: straight left gives
    // 360 - 90 = 270.
    return dx < 0.0 ? 360.0 - angle : angle;
}

// The orthographic mapping between view pixels and scene units of the view's camera.
struct OrthoMapping {
    // Height is in pixels and orthoWidth in scene units. A view of 400 by 200 with an orthoWidth
    // of 100 has aspect 2 and 0.25 units per pixel, and shows 100 / 2 = 50 units from top to
    // bottom.
    double height = 0.0, aspect = 1.0, orthoWidth = 0.0, unitsPerPixel = 0.0;
    Point3 translation;
};

// Fails for a missing camera, a camera with perspective, an empty view or an orthographic width of
// zero, so callers can divide by unitsPerPixel after a true result.
static bool OrthoMappingOf(Camera* camera, const qvRect& local, OrthoMapping& out) {
    const double w = local.GetWidth(), h = local.GetHeight();
    if (camera == nullptr || camera->GetProjection() != CameraProjection::Orthographic || !(w > 0.0) || !(h > 0.0))
        return false;
    out.height = h;
    out.aspect = w / h;
    out.translation = camera->GetWorldMatrix().Translation();
    out.orthoWidth = camera->GetOrthoWidth();
    out.unitsPerPixel = out.orthoWidth / w;
    return out.unitsPerPixel > 0.0;
}

// The camera's x and y position is the middle of the view, and z is returned as 0. With 400 by 200
// pixels, an orthographic width of 100 and the camera at 0, 0, pixel 200, 100 gives 0, 0 and pixel
// 0, 200 gives -50, -25. Without a mapping the result is the origin and outUnitsPerPixel is left
// untouched.
Point3 DravSceneView::ScreenToScene(const qvPoint& point, double* outUnitsPerPixel) {
    qvRect local;
    GetLocalBounds(local);
    OrthoMapping o;
    if (!OrthoMappingOf(controller->GetCamera(), local, o)) return Point3{};
    if (outUnitsPerPixel != nullptr) *outUnitsPerPixel = o.unitsPerPixel;
    return Point3{point.x * o.unitsPerPixel + (o.translation.x - o.orthoWidth * 0.5),
                  (o.height - point.y) * o.unitsPerPixel + (o.translation.y - (o.orthoWidth / o.aspect) * 0.5), 0.0};
}

// The reverse of ScreenToScene: in the same 400 by 200 view, scene point 0, 0 gives pixel 200,
// 100. Fractions are cut off, so a round trip can be a pixel out. A failed mapping gives 0, 0,
// which is also a real corner, so it cannot be told from the result.
qvPoint DravSceneView::SceneToScreen(const Point3& point, double* outUnitsPerPixel) {
    qvRect local;
    GetLocalBounds(local);
    OrthoMapping o;
    if (!OrthoMappingOf(controller->GetCamera(), local, o)) return qvPoint(0, 0);
    if (outUnitsPerPixel != nullptr) *outUnitsPerPixel = o.unitsPerPixel;
    return qvPoint(int32_t((point.x + (o.orthoWidth * 0.5 - o.translation.x)) / o.unitsPerPixel),
                   int32_t(o.height) -
                       int32_t((point.y + ((o.orthoWidth / o.aspect) * 0.5 - o.translation.y)) / o.unitsPerPixel));
}

void DravSceneView::PaintBackgroundOnly() {
    qvPaintDevice device(this);
    if (device.GetDC() == nullptr) return;
    const StateColor& c = renderState.backgroundColor;
    // Color parts go to 16 bits by way of 8: 1.0 becomes 255 and then 65535, 0.5 becomes 127 and
    // then 32639. Clamping first keeps values outside 0 to 1 from wrapping round in the cast.
    auto byte = [](float v) { return uint16_t(uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f)) * 257; };
    qvRect local;
    GetLocalBounds(local);
    device.FillRect(local, qvBrush(qvColor(byte(c.red), byte(c.green), byte(c.blue), qvColor::kModelRGB)));
}

// Whether the "not available" notice was shown in this process.
static bool glNoticeShown = false;
// The render state's mode that draws with OpenGL (1 is the software renderer).
static constexpr int32_t kOpenGLDraftMode = 2;

static void ShowGLNoticeOnce(const qvWindow* owner) {
    if (glNoticeShown) return;
    // Set before the message appears, so a paint that happens while it is open does not bring up a
    // second one.
    glNoticeShown = true;
    ShowAttentionMessage("\rOpenGL rendering is not available with your system.\r\rDraft rendering will be used "
                         "instead.",
                         owner);
}

// The renderer draws a picture, which the view shows at its top left corner; false when no
// picture came (a failure leaves the view as it was).
static bool DrawRenderedPicture(qvWindow& view, DravSceneRenderer& renderer, SceneX& scene,
                                ViewRenderState& working) {
    // An exception passing through Draw would skip the line that clears paintingNow, and no view
    // would paint again, so a failure here becomes a plain false.
    try {
        std::unique_ptr<ImageBuffer> image = renderer.RenderSceneToImage(scene, working);
        if (image == nullptr) return false;
        std::unique_ptr<qvPicture> picture = image->ToPicture(nullptr, false, 0, 0);
        if (picture == nullptr) return false;
        qvPaintDevice device(&view);
        if (device.GetDC() != nullptr) picture->Draw(device, 0, 0, 0);
    } catch (...) {
        return false;
    }
    return true;
}

// Returns 0 when the scene was drawn. The window's own OpenGL context is tried first, then
// off-screen OpenGL for a windowless view, and last the renderer in the mode the state asks for.
int DravSceneView::DrawScene(SceneX& scene, ViewRenderState& working, int32_t width, int32_t height) {
    // A windowless view (the effects window's compact view) has no window of its own to
    // make a context on: it draws through the renderer's off-screen OpenGL, and only when
    // that fails is OpenGL missing.
    const bool offscreenGL = drawsWithGL && IsWindowless();
    if (drawsWithGL && !offscreenGL) {
        const GLContextRecord record = GetGLContext();
        // With a context, its result is final: a failed render is not tried again through the
        // renderer.
        if (record.context != nullptr) return RenderSceneToWindow(record.dc, record.context, scene, working, width, height);
        ShowGLNoticeOnce(this);
    }
    DravSceneRenderer* renderer = CurrentRenderer();
    if (renderer == nullptr) return -1;
    if (Camera* camera = FindCamera()) camera->SetAspect(double(width) / height);
    // The picture is drawn without scaling, so it is rendered at exactly the size of the view.
    working.outputWidth = working.viewportWidth = width;
    working.outputHeight = working.viewportHeight = height;
    if (offscreenGL) {
        // The draft settings go into a second copy, so that the fallback below still renders with
        // the mode the caller asked for.
        ViewRenderState drawn = working;
        drawn.isFinal = false;
        drawn.renderMode = kOpenGLDraftMode;
        if (DrawRenderedPicture(*this, *renderer, scene, drawn)) return 0;
        ShowGLNoticeOnce(this);
    }
    return DrawRenderedPicture(*this, *renderer, scene, working) ? 0 : -1;
}

bool DravSceneView::Draw(qvEvent&) {
    if (IsHidden()) return false;
    // A shown preview replaces the scene altogether. With no picture yet, nothing is painted and
    // the view keeps what it had.
    if (previewShown) {
        if (previewPicture != nullptr) {
            qvPaintDevice device(this);
            if (device.GetDC() != nullptr) {
                if (previewBorderX > 0 || previewBorderY > 0) {
                    qvRect bounds;
                    GetLocalBounds(bounds);
                    // Dark grey bars, which a black render background stands out from.
                    device.FillRect(bounds, qvBrush(0x3C3C, 0x3C3C, 0x3C3C));
                }
                previewPicture->Draw(device, previewBorderX, previewBorderY, 0);
            }
        }
        return false;
    }
    // Reached only when no preview is shown, so a picture left from an earlier one is dropped.
    SetPreviewPicture(nullptr);
    if (paintingNow) return false;
    // From here on each way out has to clear the flag, or every view stops painting.
    paintingNow = true;
    if (!drawingEnabled) {
        PaintBackgroundOnly();
        paintingNow = false;
        return false;
    }
    qvRect local;
    GetLocalBounds(local);
    const int32_t w = local.GetWidth(), h = local.GetHeight();
    SceneX* scene = nullptr;
    if (Camera* camera = FindCamera()) scene = camera->GetScene();
    // When the named camera is not found, the scene of the controller's camera is still drawn. An
    // empty view is skipped, which also keeps DrawScene from dividing by a height of zero.
    if (scene == nullptr && controller->GetCamera() != nullptr) scene = controller->GetCamera()->GetScene();
    if (scene != nullptr && w > 0 && h > 0) {
        // What is changed for this paint, such as overlays, notice and camera lock, goes into the
        // copy, so the view's own settings do not build up changes from paint to paint.
        ViewRenderState working = renderState;
        working.cameraName = cameraName;
        if (const DravSceneRenderer* renderer = CurrentRenderer()) {
            // The renderer's interactive settings: a view with either overlay flag draws
            // every interactive overlay (guides, floor grid, selection boxes, paths), one
            // with neither draws none; lights, floor and selection are the view's own choice.
            if (renderState.showFrameGuides || renderState.showEditAids)
                renderer->PrepareViewState(working, w, h);
            else
                renderer->PrepareCleanViewState(working, w, h);
            working.showLightIcons = renderState.showLightIcons;
            working.showFloorGrid = renderState.showFloorGrid;
            working.showSelection = renderState.showSelection;
        }
        // The locked main camera frames its views with the camera-lock bands.
        if (TolbraneApp* app = GetApp(); app != nullptr && app->GetSceneManager() != nullptr) {
            const DravSceneManager& scenes = *app->GetSceneManager();
            // The null test matters: without it, a view with no camera would match a scene with no
            // main camera.
            working.cameraLocked = scenes.IsCameraLocked() && FindCamera() != nullptr &&
                                   FindCamera() == scenes.GetMainCamera();
        }
        // While the timeline plays the notice takes the place of the title.
        auto* timeline = dynamic_cast<DravAnimTimelinePanel*>(OpenPanel(2));
        working.timelinePlaying = timeline != nullptr && timeline->IsPlaying();
        // A message the state already carries is kept; the notice fills only an empty one.
        if (renderState.showPlaybackNotice && working.hudMessage.Length() == 0 && timeline != nullptr &&
            timeline->IsPlaying())
            working.hudMessage = ByteString("Animation Playing...");
        // The timeline's motion-path menu chooses the style; style 4 shows none.
        working.showMotionPaths = working.showEditAids && working.motionPathStyle != 4;
        // Comes after the path style and flag are settled, since it is given the same state, and
        // runs once for both attempts.
        GenerateMotionPaths(*scene, working);
        // The renderer may ask for a second paint (media still loading): one retry only, so
        // a renderer that keeps asking cannot keep the view painting for ever.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Cleared before each attempt, so a request left from before does not cause a retry.
            // When both attempts succeed, drawCount goes up by two.
            working.drawPending = false;
            if (DrawScene(*scene, working, w, h) == 0) ++drawCount;
            if (!working.drawPending) break;
        }
    }
    paintingNow = false;
    return false;
}
