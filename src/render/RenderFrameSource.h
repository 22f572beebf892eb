#pragma once

class Object;
class SceneX;

/// What the renderer asks of the animation while it renders a frame: the current frame,
/// re-evaluating the scene at another frame, whether anything moved since the last
/// snapshot, and whether an object is shown. The application's track manager answers;
/// without one the scene is rendered as it stands and nothing moves.
class RenderFrameSource {
public:
    virtual ~RenderFrameSource() = default;
    virtual double GetCurrentFrame() = 0;
    /// Sets the current frame and re-evaluates every track, object, camera and light.
    virtual void GoToFrame(double frame) = 0;
    virtual double GetFramesPerSecond() = 0;
    /// Compares the camera's and the objects' transforms with the previous snapshot and
    /// stores the new one; true when anything moved.
    virtual bool TakeMotionSnapshot() = 0;
    /// Before a render: flags the objects the tracks animate.
    virtual void MarkAnimatedObjects() {}
    /// Whether these are the animation of that scene; a render of any other scene (a
    /// swatch's preview) neither moves nor asks them.
    virtual bool Animates(const SceneX& scene) {
        (void)scene;
        return true;
    }
    /// Whether the tracks' visibility and solo states show the object.
    virtual bool IsObjectShown(Object& object) {
        (void)object;
        return true;
    }
    /// Whether solo is in use and the object's track is not soloed: shown only as a ghost
    /// (where a track ghosts) in the interactive views and drafts.
    virtual bool IsObjectGhosted(Object& object) {
        (void)object;
        return false;
    }
};
