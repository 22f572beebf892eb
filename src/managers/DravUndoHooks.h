#pragma once

#include "scene/UndoHooks.h"

/// The application's answers to the scene's undo, picking and rename calls: they go to the
/// current application's object and track managers when those work on the scene asked
/// about, else the scene-only defaults apply. One process-wide instance serves every
/// effect instance; `Install` puts it in force (once is enough).
class DravUndoHooks : public UndoHooks {
public:
    static void Install();

    void DeselectAll(SceneX& scene) override;
    bool HasTrackManager() const override;
    void CollectTracks(SceneX& scene, GrowArray<SceneMember*>& out) override;
    void RefreshAfterSceneChange(bool reresolve) override;
    bool IsObjectDisplayed(const Object& object) override;
    void StoreTransformsAtCurrentPose() override;
    bool RenameTrackWithTarget(SceneMember& track, const char* newName) override;
    /// The background's colour, opacity and "image on", the render overlays and
    /// anti-aliasing, and the forces' wind, gravity and wind curve, while the current
    /// application works on the scene.
    std::string SceneSettings(SceneX& scene) override;
    void RestoreSceneSettings(SceneX& scene, const std::string& settings) override;
};
