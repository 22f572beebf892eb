/*
 * Draws a direction control as a rendered ball and ties animated value controls to the open
 * timeline. The control renders a small scene, turned to its current angles, into a preview
 * picture at every Draw, and lets the base class draw when no preview could be made. The two
 * animcontrols functions act on the timeline's edit mark and time marker, and do nothing when no
 * timeline is open.
 */
#include "ui/controls/DravAnimValueControls.h"

#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravTrackSegmentControl.h"

#include "managers/DravPrefs.h"
#include "managers/DravTrackManager.h"
#include "app/DravSceneManager.h"
#include "app/ProgramSettings.h"
#include "app/TolbraneApp.h"
#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "render/ViewRenderState.h"
#include "anim/AnimTrackSegment.h"
#include "scene/Group.h"
#include "scene/SceneX.h"
#include "toolkit/controls/ControlPaint.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPicture.h"
#include "toolkit/qvWindow.h"

#include "platform/UIServices.h"

namespace {

constexpr int32_t kBackgroundBitmap = 28102;

DravMultiTrackControl* OpenTimeline() {
    TolbraneApp* app = GetApp();
    DravTrackManager* tracks = app != nullptr ? app->GetTrackManager() : nullptr;
    return tracks != nullptr ? tracks->GetTimeline() : nullptr;
}

}  // namespace

void animcontrols::MarkControlEdit(bool inProgress) {
    if (DravMultiTrackControl* timeline = OpenTimeline()) timeline->SetControlEditInProgress(inProgress);
}

// Moves only when the marker is elsewhere: a segment starting at 30 with the marker at 12 sets it
// to 30, and at 30 no call is made.
void animcontrols::SyncMarkerToSegment() {
    DravMultiTrackControl* timeline = OpenTimeline();
    if (timeline == nullptr || !GetProgramSettings().timelineSync) return;
    const DravTrackSegmentControl* primary = timeline->Manager().CurrentSegmentControl();
    if (primary == nullptr || primary->GetSegment() == nullptr) return;
    const int32_t start = primary->GetSegment()->GetFrameStart();
    if (int32_t(timeline->Manager().GetCurrentFrame()) != start) timeline->SetTimeMarker(start);
}

DravDirectionControl::DravDirectionControl(const char* title, const qvRect& frame, qvWindow* parent, int32_t id,
                                           double elevation, double azimuth, bool threeD)
    : DravTimelineValueControl<qvDirection>(title, frame, parent, id, elevation, azimuth, threeD),
      backgroundImage(ImageBuffer::ImageBufferFromPicture(kBackgroundBitmap, false)) {
    // The image is kept as well as the picture, since RenderPreview composites over it.
    if (backgroundImage != nullptr) backgroundPicture = std::make_unique<qvPicture>(*backgroundImage);
}

DravDirectionControl::~DravDirectionControl() = default;

void DravDirectionControl::RenderPreview() {
    // Cleared first, so each early return below leaves no preview, and Draw then falls back to the
    // base class instead of showing an old direction.
    preview.reset();
    TolbraneApp* app = GetApp();
    SceneX* scene = app != nullptr && app->GetPrefs() != nullptr ? app->GetPrefs()->DirectionPreviewScene() : nullptr;
    if (scene == nullptr || app->GetSceneManager() == nullptr) return;
    qvRect local;
    GetLocalBounds(local);
    const int32_t width = local.GetWidth(), height = local.GetHeight();
    if (width <= 0 || height <= 0) return;
    double a = 0.0, b = 0.0;
    GetAngles(&a, &b);
    if (Group* group = scene->GetGroup(0)) {
        NodeTransform& transform = group->GetLocalTransform();
        transform.SetRotateOrder("zyx");
        // With angles 30 and 45 the 3D form gives -30, -45, 0; the flat form gives -90, 30, 0 and
        // leaves the second angle out.
        transform.SetRotate(IsThreeD() ? Point3{-a, -b, 0.0} : Point3{-90.0, a, 0.0});
        group->MarkChanged();
    }
    ViewRenderState state;
    DravSceneRenderer::PrepareControlThumbnailState(state, width, height);
    std::unique_ptr<ImageBuffer> image = app->GetSceneManager()->GetRenderer().RenderSceneToImage(*scene, state);
    if (image == nullptr) return;
    // Over the background bitmap when the control has its size; else the ball alone.
    if (backgroundImage != nullptr && backgroundImage->GetWidth() == width && backgroundImage->GetHeight() == height)
        image->CompositeOver(*backgroundImage, true, false);
    preview = std::make_unique<qvPicture>(*image);
}

bool DravDirectionControl::Draw(qvEvent& event) {
    RenderPreview();
    if (preview == nullptr) return qvDirection::Draw(event);
    ControlCanvas canvas(*this);
    if (canvas.IsValid()) DrawPictureAt(canvas.Context(), *preview, 0, 0);
    return false;
}

bool DravDirectionControl::HandleEvent(qvEvent& event) {
    const bool result = qvDirection::HandleEvent(event);
    // Draws straight away, after the base class has handled the event, so the ball follows the new
    // angles. The blank event keeps the caller's own event out of the drawing, and the base's
    // answer is returned.
    qvEvent paint;
    Draw(paint);
    return result;
}

bool DravDirectionControl::OnMouseMove(qvEvent& event) {
    const bool result = qvDirection::OnMouseMove(event);
    // Each Draw renders a scene, so moves with no button held ask for none.
    if (IsAnyMouseButtonDown()) Redraw();
    return result;
}
