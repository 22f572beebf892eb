#pragma once

#include "render/RenderFrameSource.h"

#include "foundation/Matrix4.h"

#include <vector>

class DravSceneManager;
class DravTrackManager;
class SceneX;

/// The scene renderer's view of scene time through the application's track manager:
/// every sub-frame of a render moves the scene with `DravTrackManager::GoToFrame`, and
/// the motion snapshot compares the scene camera's and the objects' world matrices with
/// those of the previous snapshot and runs the track manager's motion check.
class TrackFrameSource : public RenderFrameSource {
public:
    TrackFrameSource(const DravSceneManager& manager, DravTrackManager& tracks) : manager(manager), tracks(tracks) {}

    double GetCurrentFrame() override;
    void GoToFrame(double frame) override;
    double GetFramesPerSecond() override;
    bool TakeMotionSnapshot() override;
    /// Only the scene manager's working scene moves with the track manager.
    bool Animates(const SceneX& scene) override;
    /// Objects that hidden or soloed-away tracks leave out are not drawn.
    void MarkAnimatedObjects() override;
    bool IsObjectShown(Object& object) override;
    bool IsObjectGhosted(Object& object) override;

private:
    /// The track manager on the manager's scene as it is now, or null without a scene.
    DravTrackManager* Tracks();

    const DravSceneManager& manager;
    DravTrackManager& tracks;
    std::vector<Matrix4> snapshot;
};
