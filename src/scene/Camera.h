#pragma once

#include "scene/BoundingBox.h"
#include "scene/DAGNode.h"

#include "foundation/Matrix4.h"
#include "foundation/Point3.h"

#include <cstddef>
#include <cstdint>
#include <span>

class CommandIO;

/// How a camera's local transform is produced; the words of scene text are "ORBIT",
/// "HANDHELD", "LOOKAT" and "TRANSFORM". Values are stored unchecked: any value other
/// than the first three places the camera by its node transform alone.
enum class CameraMode : int32_t { Orbit = 0, Handheld = 1, LookAt = 2, Transform = 3 };

/// "PERSPECTIVE" or "ORTHOGRAPHIC"; any other stored value projects as perspective.
enum class CameraProjection : int32_t { Perspective = 0, Orthographic = 1 };

/// Two points of a view ray: on the near plane and on the far plane.
struct ViewSegment {
    Point3 start;
    Point3 end;
};

/// An integer rectangle in the order x0, x1 (horizontal edges), y0, y1 (vertical edges).
struct CameraRect {
    int32_t x0 = 0;
    int32_t x1 = 0;
    int32_t y0 = 0;
    int32_t y1 = 0;
};

/// A point of view in the node hierarchy: aiming (by one of four modes), perspective or
/// orthographic projection, frame aspect, clip planes, under-scan and the host camera's
/// depth-of-field values. In the ORBIT, HANDHELD and LOOKAT modes every query of the local
/// transform rebuilds the node transform from the camera values; in TRANSFORM mode the
/// node transform places the camera. The camera looks down its local -z axis with +y up.
/// Lengths are scene units, angles degrees, matrices row-vector matrices.
class Camera : public DAGNode {
public:
    /// The lens-type field: 7 characters and a terminator.
    static constexpr int kLensTypeSize = 8;

    /// A new camera of the concrete class's kind under the name, with the camera defaults.
    Camera(SceneX& scene, int32_t kind, const char* name);
    /// A copy of `other` under the name: node part and every camera value (the
    /// depth-of-field values included, the frustum planes not).
    Camera(SceneX& scene, int32_t kind, const char* name, const Camera& other);
    /// A copy of `other` into the scene by the copy mode, camera values as above.
    Camera(SceneX& scene, int32_t kind, const Camera& other, int32_t copyMode);
    ~Camera() override = default;

    /// The node lines, then the camera lines.
    int WriteBody(CommandIO& stream) override;
    /// Rebuilds the node transform from the camera values by mode (TRANSFORM: unchanged)
    /// and returns it.
    NodeTransform& GetLocalTransform() override;
    /// The stored transform for the reader's node lines: kept as read (and written so) until
    /// the next rebuild from the aiming values.
    NodeTransform& TransformBeingRead();
    /// The world matrix of the rebuilt local transform.
    const Matrix4& GetWorldMatrix() override;
    /// Two cameras always count as equal.
    bool EqualValues(const SceneMember& other) const override;
    /// The node keywords, then the camera keywords and "end".
    void RegisterCommands() override;

    /// Sets every camera value to its default through the setters, then the transform
    /// order "trs" and the rotation order "zyx".
    virtual void SetDefaults();
    /// Copies the lens, aiming, clip, under-scan and scale-vertically values; not the
    /// depth-of-field values, not the frustum planes.
    virtual void CopyCameraValues(const Camera& other);
    /// The node's flags and transform, then `CopyCameraValues`.
    virtual Camera& CopyFrom(const Camera& other);

    virtual void SetMode(CameraMode value) { mode = value; }
    virtual CameraMode GetMode() const { return mode; }
    /// Keeps at most the first 7 characters (null gives an empty text).
    virtual void SetLensType(const char* text);
    /// Copies the lens type into `out`, cut to fit `outSize` bytes and always terminated
    /// (nothing is written when outSize is 0).
    virtual void GetLensType(char* out, size_t outSize = kLensTypeSize) const;
    virtual void SetProjection(CameraProjection value) { projection = value; }
    virtual CameraProjection GetProjection() const { return projection; }
    virtual void SetAspect(double value) { aspect = value; }
    virtual double GetAspect() const { return aspect; }
    virtual void SetEye(const Point3& value) { eye = value; }
    virtual void SetTarget(const Point3& value) { target = value; }
    virtual void SetDistance(double value) { distance = value; }
    virtual void SetTumbleLeftRight(double degrees) { tumbleLeftRight = degrees; }
    virtual void SetTumbleUpDown(double degrees) { tumbleUpDown = degrees; }
    virtual void SetRoll(double degrees) { roll = degrees; }
    virtual const Point3& GetEye() const { return eye; }
    virtual const Point3& GetTarget() const { return target; }
    virtual double GetDistance() const { return distance; }
    virtual double GetTumbleLeftRight() const { return tumbleLeftRight; }
    virtual double GetTumbleUpDown() const { return tumbleUpDown; }
    virtual double GetRoll() const { return roll; }
    /// Focal length; 0, or -1 for a value <= 0 (not a number too), which changes nothing.
    virtual int SetLens(double value);
    virtual double GetLens() const { return lens; }
    /// Film width; 0, or -1 for a value <= 0 (not a number too), which changes nothing.
    virtual int SetAperture(double value);
    virtual double GetAperture() const { return aperture; }
    virtual int SetOrthoWidth(double value);
    virtual double GetOrthoWidth() const { return orthoWidth; }
    /// Horizontal field of view in degrees; sets the focal length for the film width.
    /// 0, or -1 for degrees <= 0 (nothing changes).
    virtual int SetFieldOfView(double degrees);
    virtual double GetFieldOfView() const;
    /// The orthographic view's window: +-orthoWidth / 2 across, divided by the aspect up.
    virtual void GetOrthoExtents(double& outLeft, double& outRight, double& outBottom, double& outTop) const;
    virtual void SetClip(double nearDistance, double farDistance);
    virtual double GetClipNear() const { return clipNear; }
    virtual double GetClipFar() const { return clipFar; }
    /// Extracts the six frustum planes (right, left, bottom, top, near, far) from OpenGL's
    /// modelview and projection matrices (16 floats each, column-major). True.
    virtual bool UpdateFrustumPlanes(const float* modelview, const float* projectionMatrix);
    /// False only when all eight corners of the box lie outside one frustum plane
    /// (conservative: a box near a frustum corner may be reported inside).
    virtual bool IsBoxInFrustum(const BoundingBox& box) const;
    virtual void SetUnderScan(double value) { underScan = value; }
    virtual double GetUnderScan() const { return underScan; }
    virtual void SetScaleVertically(bool on) { scaleVertically = on; }
    virtual bool GetScaleVertically() const { return scaleVertically; }
    /// Depth of field on at the host's camera (set by the host bridge, never saved).
    virtual bool GetUnsavedFlag() const { return depthOfField; }
    virtual void SetUnsavedFlag(bool on) { depthOfField = on; }
    /// The host camera's focus distance.
    virtual double GetUnsavedValueA() const { return focusDistance; }
    virtual void SetUnsavedValueA(double value) { focusDistance = value; }
    /// The host camera's blur level as a fraction.
    virtual double GetUnsavedValueB() const { return blurLevel; }
    virtual void SetUnsavedValueB(double value) { blurLevel = value; }
    /// The part of `rect` (a client area starting at 0) that the camera frame of the
    /// aspect occupies, inset by the under-scan. A rectangle of exactly the aspect is
    /// kept whole.
    virtual void FitAspectRect(const CameraRect& rect, double aspectRatio, CameraRect& out) const;
    /// Frames the visible objects of the scene (nulls under the root and text-block nulls
    /// left out) when force is set or the scene holds something worth framing.
    virtual void FrameAllObjects(double margin, bool boxesInWorld, bool useDisplayBounds, bool force);
    /// Frames the first selected node; nothing when the selection is empty.
    virtual void FrameFirstSelected(double margin, bool boxesInWorld, bool useDisplayBounds);
    /// Frames the selected nodes (a selected node with children by its direct children).
    virtual void FrameSelection(double margin, bool boxesInWorld, bool useDisplayBounds);
    /// Frames the boxes of the nodes (display bounds of the 2D preview or local bounds of
    /// the preview, taken to the world unless boxesInWorld); `extra` points widen the
    /// combined box only. An empty list changes nothing.
    virtual void FrameObjects(std::span<DAGNode* const> nodes, double margin, bool boxesInWorld,
                              bool useDisplayBounds, const Point3Array* extra = nullptr);
    /// Moves and re-aims the camera by its mode so that the points fill the view with the
    /// margin, and sets the ortho width to match. A box with min >= max on every axis, or
    /// no points, changes nothing.
    virtual void FrameBox(const BoundingBox& box, const Point3Array& points, double margin,
                          bool orthoByHeight);
    /// Perspective or orthographic matrix whose window fits the film (or view) width;
    /// d is the display aspect, p the pixel aspect, jitter in fractions of the view. The
    /// window goes to each out-value given, in the order left, right, top, bottom.
    virtual Matrix4& ProjectionMatrixFitWidth(Matrix4& out, double pixelAspect, double jitterX,
                                              double jitterY, double displayAspect, double* outLeft = nullptr,
                                              double* outRight = nullptr, double* outTop = nullptr,
                                              double* outBottom = nullptr, bool keepOrthoWidth = false);
    /// The same with the film size applied to the frame's height.
    virtual Matrix4& ProjectionMatrixFitHeight(Matrix4& out, double pixelAspect, double jitterX,
                                               double jitterY, double displayAspect,
                                               double* outLeft = nullptr, double* outRight = nullptr,
                                               double* outTop = nullptr, double* outBottom = nullptr);
    /// The matrix for an image of ratio q; the camera's aspect is not used.
    virtual Matrix4& ProjectionMatrixForImage(Matrix4& out, double pixelAspect, double imageRatio,
                                              double jitterX, double jitterY, double* outLeft = nullptr,
                                              double* outRight = nullptr, double* outTop = nullptr,
                                              double* outBottom = nullptr);
    /// The matrix for a viewport of ratio q.
    virtual Matrix4& ProjectionMatrixForViewport(Matrix4& out, double pixelAspect, double viewportRatio,
                                                 double jitterX, double jitterY);
    /// The matrix for an aspect, without under-scan or jitter.
    virtual Matrix4& ProjectionMatrixForAspect(Matrix4& out, double aspectRatio);
    /// The world-space points on the near and far planes for the view position (u, v):
    /// u from the left edge (0) to the right (1), v from the bottom (0) to the top (1).
    virtual ViewSegment& GetViewRay(ViewSegment& out, double u, double v);
    /// The same in camera space.
    virtual ViewSegment& GetViewPlanePoint(ViewSegment& out, double u, double v) const;

    /// The frustum planes (a, b, c, d) of the last `UpdateFrustumPlanes`.
    const double (&FrustumPlanes() const)[6][4] { return frustumPlanes; }

protected:
    /// The node's own transform, without the rebuild by mode.
    NodeTransform& StoredTransform() { return DAGNode::GetLocalTransform(); }

private:
    void CopyAllValues(const Camera& other);
    /// Builds the local matrix of the aiming mode; false in TRANSFORM mode.
    bool BuildModeMatrix(Matrix4& out) const;
    /// Fills `out` with the OpenGL frustum or orthographic matrix of the window.
    void FillProjection(Matrix4& out, double left, double right, double bottom, double top) const;
    /// Jitters the half-extents into a window, fills the matrix, hands out the window.
    Matrix4& FinishProjection(Matrix4& out, double halfWidth, double halfHeight, double jitterX,
                              double jitterY, double* outLeft, double* outRight, double* outTop,
                              double* outBottom) const;
    /// The base half-extent: the film's half-width at the near plane, or half the ortho
    /// width, enlarged by the under-scan.
    double BaseHalfExtent() const;

    CameraMode mode = CameraMode::Transform;
    CameraProjection projection = CameraProjection::Perspective;
    char lensType[kLensTypeSize] = "3";
    double lens = 50.0;
    double aperture = 35.0;
    double aspect = 1.0;
    double clipNear = 0.1;
    double clipFar = 30000.0;
    double orthoWidth = 400.0;
    Point3 eye{0.0, 0.0, 100.0};
    Point3 target;
    double distance = 100.0;
    double tumbleLeftRight = 0.0;
    double tumbleUpDown = 0.0;
    double roll = 0.0;
    double underScan = 0.0;
    bool scaleVertically = false;
    bool depthOfField = false;
    double focusDistance = 0.0;
    double blurLevel = 0.0;
    double frustumPlanes[6][4] = {};
    /// The stored transform was last built from the aiming values (not read as lines since).
    bool transformAimed = false;
};

/// A snapshot of a camera for the animation model. The view part (eye, target, distance,
/// tumbles, roll, depth-of-field values) is set by the constructor and copied by
/// assignment; the lens part (mode, projection, lens type, film width, ortho width) is
/// only filled by `Capture` with the lens and kept by assignment.
struct CameraState {
    // Lens part.
    int32_t mode = 0;
    int32_t projection = 0;
    char lensType[Camera::kLensTypeSize] = {};
    double aperture = 0.0;
    double orthoWidth = 0.0;
    // View part.
    Point3 eye{0.0, 0.0, 100.0};
    Point3 target;
    double distance = 100.0;
    double tumbleLeftRight = 0.0;
    double tumbleUpDown = 0.0;
    double roll = 0.0;
    bool depthOfField = false;
    double focusDistance = 0.0;
    double blurLevel = 0.0;

    CameraState() = default;
    CameraState(const CameraState&) = default;
    /// Copies the view part only.
    CameraState& operator=(const CameraState& other);

    /// Fills the view part from the camera and, with withLens, the lens part.
    static void Capture(const Camera& camera, CameraState& state, bool withLens);
    /// Sets the camera from the view part and, with withLens, the lens part.
    static void ApplyTo(Camera& camera, const CameraState& state, bool withLens);
    static void CaptureAll(CameraState& state, const Camera& camera) { Capture(camera, state, true); }
    static void ApplyAll(const CameraState& state, Camera& camera) { ApplyTo(camera, state, true); }
};
