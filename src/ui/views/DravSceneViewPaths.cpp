/*
 * Fills in the motion-path traces a view lacks by running the animation frame by frame and
 * sampling objects on the way. PathElements picks the elements of a segment that take part, and
 * GenerateMotionPaths walks tracks, segments and frames, recording those without a trace. Stepping
 * changes the shared animation, so the frame and then the camera are put back. A stop, or a Yes to
 * the slow-generation question, ends in style 4, at which the generator returns at once.
 */
#include "ui/views/DravSceneView.h"

#include "ui/panels/DravAnimTimelinePanel.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimElementCache.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "objects/Object.h"
#include "scene/Camera.h"
#include "render/DravSceneRenderer.h"
#include "render/gl/GLViewOverlays.h"
#include "scene/SceneX.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvMessageLoop.h"

#include "platform/win/Win32Windows.h"

#include <vector>

// Which elements of a segment show a path: those that move an object (the first also
// without one when every object is marked), later ones only when their object stands on its
// own for animation; style 5 keeps the first such element only.
static std::vector<uint8_t> PathElements(AnimTrackSegment& segment, const ViewRenderState& state) {
    AnimElementList& elements = segment.GetElementCaches();
    std::vector<uint8_t> taking(elements.size(), 0);
    bool first = true;
    for (size_t k = 0; k < elements.size(); ++k) {
        SceneMember* member = elements[k]->GetObjectMember();
        if (member == nullptr && !(k == 0 && state.markAllObjects)) continue;
        // The cast matters only after the first element: element 0 may hold a member that is not
        // an Object, while a later one is dropped for it.
        auto* object = dynamic_cast<Object*>(member);
        if (k > 0 && (object == nullptr || !object->IsTopLevelForAnimation(false))) continue;
        if (state.motionPathStyle == 5 && !first) continue;
        taking[k] = 1;
        // Cleared only by a taken element, so with style 5 a skipped element 0 still leaves room
        // for, say, element 2.
        first = false;
    }
    return taking;
}

void DravSceneView::GenerateMotionPaths(SceneX& scene, ViewRenderState& state) {
    if (!state.showMotionPaths || !state.showEditAids || state.motionPathStyle == 4) return;
    TolbraneApp* app = GetApp();
    DravTrackManager* tracks = app != nullptr ? app->GetTrackManager() : nullptr;
    if (tracks == nullptr) return;
    auto* timeline = dynamic_cast<DravAnimTimelinePanel*>(OpenPanel(2));
    if (!state.motionPathsWhilePlaying && timeline != nullptr && timeline->IsPlaying()) return;
    // Stepping the animation moves cameras: the view's camera gets its place back.
    Camera* camera = FindCamera();
    CameraState saved;
    if (camera != nullptr) CameraState::Capture(*camera, saved, true);
    const double frameBefore = tracks->GetCurrentFrame();
    const uint32_t start = GetTickCount();
    bool stepped = false, stopped = false;
    for (int32_t t = 0; t < scene.AnimTrackCount() && !stopped; ++t) {
        AnimTrack* track = scene.GetAnimTrack(t);
        if (track == nullptr || !TrackShowsMotionPaths(scene, *track)) continue;
        for (int32_t s = 0; s < track->SegmentCount() && !stopped; ++s) {
            AnimTrackSegment* segment = track->GetSegment(s);
            if (segment == nullptr) continue;
            const std::vector<uint8_t> taking = PathElements(*segment, state);
            std::vector<uint8_t> missing(taking.size(), 0);
            bool any = false;
            for (size_t k = 0; k < taking.size(); ++k) {
                // Only elements without a trace are sampled, so a segment recorded earlier costs
                // no stepping.
                missing[k] = taking[k] != 0 && !segment->HasTrace(int32_t(k)) ? 1 : 0;
                any = any || missing[k] != 0;
            }
            if (!any) continue;
            for (int32_t f = segment->GetFrameStart(); f <= segment->GetFrameEnd(); ++f) {
                // A long generation can be stopped with Escape, checked every tenth frame.
                if (f % 10 == 0 && GetTickCount() - start > 1000 && IsEscapeKeyDown()) stopped = true;
                if (!stopped) {
                    tracks->GoToFrame(f, true, false, true);
                    stepped = true;
                    stopped = !segment->RecordTraceSample(f, missing, missing, false);
                }
                if (stopped) {
                    // Half-recorded traces must go, or HasTrace could take them for finished ones
                    // on the next call.
                    segment->ClearTraces();
                    break;
                }
            }
        }
    }
    // The frame goes back before the camera, because this step may move the camera again.
    if (stepped) tracks->GoToFrame(frameBefore, true, false, true);
    if (camera != nullptr) CameraState::ApplyTo(*camera, saved, true);
    DravSceneManager* manager = app->GetSceneManager();
    bool hide = stopped;
    if (!stopped && GetTickCount() - start > 5000 && manager != nullptr && !manager->IsMotionPathWarningShown()) {
        // Set before the alert opens, so that a call arriving while it is up does not ask a second
        // time.
        manager->SetMotionPathWarningShown(true);
        hide = ShowAlert(this, "It is taking a long time to generate the motion paths. Would you like to Hide the "
                               "Motion Paths?",
                         "Yes", "No", nullptr, 0, "") == 1;
    }
    // Sticky, and set by a stop alone: answering Yes hides the paths without marking them
    // cancelled.
    state.motionPathsCancelled = state.motionPathsCancelled || stopped;
    if (!hide) return;
    // Hiding goes through the timeline's motion-path menu when it is open.
    if (timeline != nullptr)
        timeline->HideMotionPaths();
    else if (manager != nullptr)
        manager->GetRenderer().state.motionPathStyle = 4;
    renderState.motionPathStyle = state.motionPathStyle = 4;
}
