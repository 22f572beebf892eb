// Projection, view rays, frustum planes, the frame rectangle and framing of a Camera.

#include "scene/Camera.h"

#include "scene/SceneX.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

// The program's value of pi in the field-of-view conversions.
static constexpr double kPi = 3.1415927;

// ---- Field of view and extents -----------------------------------------------------------

double Camera::GetFieldOfView() const { return 2.0 * std::atan2(aperture / 2.0, lens) * 180.0 / kPi; }

// Returns the result of SetLens, so a refused focal length is reported to the caller too. With a
// film width of 35, 90 degrees gives 17.5 / tan(45 degrees), a focal length of 17.5.
int Camera::SetFieldOfView(double degrees) {
    // Written as a negation so that a value that is not a number is refused as well; every
    // comparison with one is false.
    if (!(degrees > 0.0)) return -1;
    return SetLens((aperture / 2.0) / std::tan(degrees * kPi / 180.0 / 2.0));
}

// The under-scan is not applied here, unlike in BaseHalfExtent. With an ortho width of 400 and an
// aspect of 2 the window is -200 to 200 across and -100 to 100 up.
void Camera::GetOrthoExtents(double& outLeft, double& outRight, double& outBottom, double& outTop) const {
    outLeft = -orthoWidth / 2.0;
    outRight = orthoWidth / 2.0;
    outBottom = -orthoWidth / (2.0 * aspect);
    outTop = orthoWidth / (2.0 * aspect);
}

// ---- Projection matrices -----------------------------------------------------------------

double Camera::BaseHalfExtent() const {
    // An under-scan of 0.1 makes the window 1.1 times as large, so the same objects take up less
    // of the picture.
    double scale = 1.0 + underScan;
    if (projection == CameraProjection::Orthographic) return scale * orthoWidth / 2.0;
    // Similar triangles bring the film's half-width from the focal length to the near plane: 35 *
    // 0.1 / (2 * 50) = 0.035 with the default values.
    return scale * aperture * clipNear / (2.0 * lens);
}

void Camera::FillProjection(Matrix4& out, double left, double right, double bottom, double top) const {
    const double n = clipNear;
    const double f = clipFar;
    // The code below writes just the non-zero elements, so leftovers from an earlier use of the
    // matrix must be cleared first.
    out.SetZero();
    // OpenGL's glFrustum and glOrtho matrices, transposed to row vectors.
    if (projection == CameraProjection::Orthographic) {
        out.m[0][0] = 2.0 / (right - left);
        out.m[1][1] = 2.0 / (top - bottom);
        out.m[2][2] = -2.0 / (f - n);
        out.m[3][0] = -(right + left) / (right - left);
        out.m[3][1] = -(top + bottom) / (top - bottom);
        // Together with m[2][2] this takes z = -near to -1 and z = -far to 1.
        out.m[3][2] = -(f + n) / (f - n);
        out.m[3][3] = 1.0;
        return;
    }
    out.m[0][0] = 2.0 * n / (right - left);
    out.m[1][1] = 2.0 * n / (top - bottom);
    // The two off-centre terms are zero for a symmetric window and take effect when jitter has
    // shifted it.
    out.m[2][0] = (right + left) / (right - left);
    out.m[2][1] = (top + bottom) / (top - bottom);
    out.m[2][2] = -(f + n) / (f - n);
    // Makes the resulting w equal to -z, the depth in front of the camera, so the later division
    // by w produces the perspective.
    out.m[2][3] = -1.0;
    out.m[3][2] = -2.0 * f * n / (f - n);
}

Matrix4& Camera::FinishProjection(Matrix4& out, double halfWidth, double halfHeight, double jitterX,
                                  double jitterY, double* outLeft, double* outRight, double* outTop,
                                  double* outBottom) const {
    // Jitter is a fraction of the full window and moves both edges alike, so the size stays the
    // same. A half-width of 2 with a jitter of 0.25 gives -1 to 3, still 4 wide.
    const double left = -halfWidth + 2.0 * halfWidth * jitterX;
    const double right = halfWidth + 2.0 * halfWidth * jitterX;
    const double bottom = -halfHeight + 2.0 * halfHeight * jitterY;
    const double top = halfHeight + 2.0 * halfHeight * jitterY;
    FillProjection(out, left, right, bottom, top);
    if (outLeft != nullptr) *outLeft = left;
    if (outRight != nullptr) *outRight = right;
    if (outTop != nullptr) *outTop = top;
    if (outBottom != nullptr) *outBottom = bottom;
    return out;
}

Matrix4& Camera::ProjectionMatrixFitWidth(Matrix4& out, double pixelAspect, double jitterX, double jitterY,
                                          double displayAspect, double* outLeft, double* outRight,
                                          double* outTop, double* outBottom, bool keepOrthoWidth) {
    // A display narrower than the frame widens the view so the whole frame stays visible.
    const double widen = (displayAspect > 0.0 && displayAspect < aspect) ? aspect / displayAspect : 1.0;
    const double base = BaseHalfExtent();
    const bool keep = keepOrthoWidth && projection == CameraProjection::Orthographic;
    // With an aspect of 2 on a display of aspect 1, widen is 2: the half-width doubles, and the
    // half-height derived from it doubles too. An orthographic caller can ask to keep its width
    // unchanged; for a perspective camera the request has no effect.
    const double halfWidth = keep ? base : base * widen;
    const double halfHeight = halfWidth / (aspect * pixelAspect);
    return FinishProjection(out, halfWidth, halfHeight, jitterX, jitterY, outLeft, outRight, outTop,
                            outBottom);
}

Matrix4& Camera::ProjectionMatrixFitHeight(Matrix4& out, double pixelAspect, double jitterX, double jitterY,
                                           double displayAspect, double* outLeft, double* outRight,
                                           double* outTop, double* outBottom) {
    const double widen = (displayAspect > 0.0 && displayAspect < aspect) ? aspect / displayAspect : 1.0;
    // The base extent, which FitWidth uses across, is used upwards here and the width follows from
    // it. A base of 0.035 with an aspect of 2 and square pixels gives a half-width of 0.07.
    const double halfHeight = BaseHalfExtent() * widen;
    const double halfWidth = halfHeight * aspect * pixelAspect;
    return FinishProjection(out, halfWidth, halfHeight, jitterX, jitterY, outLeft, outRight, outTop,
                            outBottom);
}

Matrix4& Camera::ProjectionMatrixForImage(Matrix4& out, double pixelAspect, double imageRatio, double jitterX,
                                          double jitterY, double* outLeft, double* outRight, double* outTop,
                                          double* outBottom) {
    const double halfWidth = BaseHalfExtent();
    // The height follows from the image ratio alone, so an image whose ratio differs from the
    // camera's aspect keeps the horizontal view and gains or loses height.
    const double halfHeight = halfWidth / (pixelAspect * imageRatio);
    return FinishProjection(out, halfWidth, halfHeight, jitterX, jitterY, outLeft, outRight, outTop,
                            outBottom);
}

Matrix4& Camera::ProjectionMatrixForViewport(Matrix4& out, double pixelAspect, double viewportRatio,
                                             double jitterX, double jitterY) {
    const double base = BaseHalfExtent();
    double halfWidth = 0.0;
    double halfHeight = 0.0;
    if (projection != CameraProjection::Orthographic) {
        halfHeight = base / (pixelAspect * viewportRatio);
        halfWidth = halfHeight * aspect;
    } else if (viewportRatio >= aspect) {
        // A viewport at least as wide as the frame keeps the full ortho width and shows less
        // height. With a base of 200, an aspect of 1 and a viewport ratio of 2, the half-extents
        // are 200 by 100.
        halfWidth = base;
        halfHeight = base / (pixelAspect * viewportRatio);
    } else {
        // A narrower viewport keeps the frame's height and cuts its sides. With a base of 200, an
        // aspect of 2 and a viewport ratio of 1, the half-extents are 100 by 100. At equal ratios
        // both branches give the same window.
        halfHeight = base / (aspect * pixelAspect);
        halfWidth = halfHeight * pixelAspect * viewportRatio;
    }
    return FinishProjection(out, halfWidth, halfHeight, jitterX, jitterY, nullptr, nullptr, nullptr, nullptr);
}

Matrix4& Camera::ProjectionMatrixForAspect(Matrix4& out, double aspectRatio) {
    // Computed here rather than through BaseHalfExtent because that would add the under-scan.
    const double halfWidth =
        projection == CameraProjection::Orthographic ? orthoWidth / 2.0 : aperture * clipNear / (2.0 * lens);
    const double halfHeight = halfWidth / aspectRatio;
    FillProjection(out, -halfWidth, halfWidth, -halfHeight, halfHeight);
    return out;
}

// ---- View rays ---------------------------------------------------------------------------

ViewSegment& Camera::GetViewPlanePoint(ViewSegment& out, double u, double v) const {
    const double n = clipNear;
    const double f = clipFar;
    if (projection == CameraProjection::Orthographic) {
        double left = 0.0;
        double right = 0.0;
        double bottom = 0.0;
        double top = 0.0;
        GetOrthoExtents(left, right, bottom, top);
        // Linear blend between the edges: u = 0 gives left, 0.5 the middle, 1 right. Values
        // outside 0 to 1 are not clamped and land outside the window.
        const double x = (1.0 - u) * left + u * right;
        const double y = (1.0 - v) * bottom + v * top;
        out.start = {x, y, -n};
        out.end = {x, y, -f};
        return out;
    }
    // The half-width grows in proportion to the depth, so the near and far points for one (u, v)
    // lie on a line through the eye. The returned z is negative because the camera looks down -z.
    auto atDepth = [&](double z) {
        const double hw = z * aperture / (2.0 * lens);
        const double hh = hw / aspect;
        return Point3{(1.0 - u) * -hw + u * hw, (1.0 - v) * -hh + v * hh, -z};
    };
    out.start = atDepth(n);
    out.end = atDepth(f);
    return out;
}

ViewSegment& Camera::GetViewRay(ViewSegment& out, double u, double v) {
    ViewSegment local;
    GetViewPlanePoint(local, u, v);
    // GetWorldMatrix rebuilds the transform from the aiming values first, so the ray follows
    // changes made since the last query; this is also why the method is not const.
    const Matrix4& world = GetWorldMatrix();
    TransformPoint3(out.start, world, local.start);
    TransformPoint3(out.end, world, local.end);
    return out;
}

// ---- Frustum planes ----------------------------------------------------------------------

bool Camera::UpdateFrustumPlanes(const float* modelview, const float* projectionMatrix) {
    // Column-major arrays for column vectors read the same as row-major arrays for row vectors, so
    // this product is modelview times projection in row-vector order.
    float c[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += double(modelview[4 * i + k]) * double(projectionMatrix[4 * k + j]);
            c[4 * i + j] = float(sum);
        }
    }
    // Gribb and Hartmann: each plane is the fourth column of the combined matrix plus or
    // minus one of the first three. Components are formed in single precision.
    static constexpr struct {
        int column;
        float sign;
    } kPlanes[6] = {{0, -1.0f}, {0, 1.0f}, {1, 1.0f}, {1, -1.0f}, {2, 1.0f}, {2, -1.0f}};
    for (int p = 0; p < 6; ++p) {
        for (int row = 0; row < 4; ++row) {
            // For the first entry the plane evaluates to w - x of the clip position, which is
            // negative beyond the right edge. The planes are not normalised: their values give a
            // side, not a distance.
            const float value = c[4 * row + 3] + kPlanes[p].sign * c[4 * row + kPlanes[p].column];
            frustumPlanes[p][row] = double(value);
        }
    }
    return true;
}

bool Camera::IsBoxInFrustum(const BoundingBox& box) const {
    Point3 corners[8];
    for (int k = 0; k < 8; ++k) corners[k] = box.Corner(k);
    // The planes start as zeros, so until UpdateFrustumPlanes has run no corner counts as outside
    // and every box is reported inside.
    for (const auto& plane : frustumPlanes) {
        int outside = 0;
        for (const Point3& p : corners) {
            if (plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3] < 0.0) ++outside;
        }
        // Corners outside different planes prove nothing, since the box may still cross the view;
        // all eight must fail the same plane.
        if (outside == 8) return false;
    }
    return true;
}

// ---- Frame rectangle ---------------------------------------------------------------------

// Truncates toward zero into the 32-bit range; a value that is not a number gives 0.
static int32_t TruncToInt(double value) {
    if (!(value == value)) return 0;
    // Clamping comes before the cast because converting a double outside the integer's range is
    // undefined behaviour in C++.
    if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

void Camera::FitAspectRect(const CameraRect& rect, double aspectRatio, CameraRect& out) const {
    // The subtraction is done in 64 bits because the difference of two 32-bit edges can overflow
    // 32 bits.
    const int64_t width = std::llabs(int64_t(rect.x1) - int64_t(rect.x0));
    const int64_t height = std::llabs(int64_t(rect.y1) - int64_t(rect.y0));
    // A 0 by 0 rectangle gives a ratio that is not a number; both comparisons below are then false
    // and the rectangle is passed through.
    const double ratio = double(width) / double(height);
    if (ratio > aspectRatio) {
        // Too wide, so the sides are cut. For 0 to 200 by 0 to 100 and an aspect of 1 the margin
        // is (200 - 100) / 2 = 50, and x runs from 50 to 149.
        const int64_t margin = (width - TruncToInt(double(height) * aspectRatio)) / 2;
        out = {int32_t(margin), int32_t(width - margin - 1), rect.y0, rect.y1};
    } else if (ratio < aspectRatio) {
        const int64_t margin = (height - TruncToInt(double(width) / aspectRatio)) / 2;
        out = {rect.x0, rect.x1, int32_t(margin), int32_t(height - margin - 1)};
    } else {
        // A rectangle of exactly the aspect (or one without area) is the frame already.
        out = rect;
    }
    if (underScan > 0.0) {
        // The inset is measured on the whole rectangle, not on the fitted frame, and half goes to
        // each side: 0.1 of a width of 200 moves each vertical edge by 10.
        const int32_t dx = TruncToInt(underScan * double(width)) / 2;
        const int32_t dy = TruncToInt(underScan * double(height)) / 2;
        out.x0 += dx;
        out.x1 -= dx;
        out.y0 += dy;
        out.y1 -= dy;
    }
}

// ---- Framing -----------------------------------------------------------------------------

void Camera::FrameBox(const BoundingBox& box, const Point3Array& points, double margin, bool orthoByHeight) {
    // All three axes must be empty to stop here, so a flat box, such as that of a plane, is still
    // framed.
    if (box.minX >= box.maxX && box.minY >= box.maxY && box.minZ >= box.maxZ) return;
    // Without points there is nothing to fit (the backing would stay at -1e20).
    if (points.Count() == 0) return;
    const Point3 centre = box.Center();
    // Kept by value because the setters below move the camera, while the axes and position are
    // needed as they were.
    const Matrix4 before = GetWorldMatrix();

    switch (mode) {
        case CameraMode::Orbit:
            SetTarget(centre);
            break;
        case CameraMode::Handheld: {
            Point3 xAxis;
            Point3 yAxis;
            // The rows are brought to unit length so that scale in the world matrix does not
            // distort the projections onto them.
            NormalizePoint3(xAxis, before.Row(0));
            NormalizePoint3(yAxis, before.Row(1));
            const Point3 offset = centre - before.Translation();
            // Slide the eye in its own plane until the centre lies on the view axis.
            SetEye(eye + xAxis * Dot(offset, xAxis) + yAxis * Dot(offset, yAxis));
            break;
        }
        case CameraMode::LookAt:
            SetTarget(centre);
            // Row 2 is the camera's backward axis, so placing the eye along it from the new target
            // keeps the viewing direction. The final distance is set further down.
            SetEye(centre + before.Row(2));
            break;
        case CameraMode::Transform:
            break;
    }

    // Fetched again after the aim has changed: the points must be measured in the space of the
    // re-aimed camera.
    const Matrix4 after = GetWorldMatrix();
    Matrix4 inverse = after;
    if (inverse.Invert() != 0) return;

    // Depth needed per unit of distance from the view axis. With a lens of 50, a film width of 35
    // and no margin it is about 2.857, so a point 10 off the axis needs a depth of about 28.57.
    const double backingScale = (1.0 + margin) * (2.0 * lens / aperture);
    double backing = -1e20;
    double minX = 1e20;
    double maxX = -1e20;
    double minY = 1e20;
    double maxY = -1e20;
    for (const Point3& point : points) {
        Point3 p;
        TransformPoint3(p, inverse, point);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        const double extent = scaleVertically ? std::max(std::fabs(p.y), std::fabs(p.x) / aspect)
                                              : std::max(std::fabs(p.x), std::fabs(p.y) * aspect);
        // Adding p.z turns the needed depth into a camera movement. The point 10 off the axis at z
        // = -100 gives 28.57 - 100, about -71.43, so the camera moves forward; the largest value
        // wins because it fits every point.
        backing = std::max(backing, backingScale * extent + p.z);
    }

    switch (mode) {
        case CameraMode::Orbit:
            SetDistance(distance + backing);
            break;
        case CameraMode::Handheld:
        case CameraMode::LookAt:
            SetEye(eye + after.Row(2) * backing);
            break;
        case CameraMode::Transform:
            break;
    }

    // The view is symmetric about its axis, so the farthest side decides. With x from -10 to 30,
    // smaller heights and a margin of 0.1, the width is 30 * 2 * 1.1 = 66. It is stored in
    // perspective and TRANSFORM mode as well.
    double width =
        std::max({std::fabs(minX), std::fabs(maxX), std::fabs(maxY) * aspect, std::fabs(minY) * aspect});
    width *= 2.0 * (1.0 + margin);
    if (orthoByHeight) width /= aspect;
    SetOrthoWidth(width);
}

void Camera::FrameObjects(std::span<DAGNode* const> nodes, double margin, bool boxesInWorld,
                          bool useDisplayBounds, const Point3Array* extra) {
    if (nodes.empty()) return;
    BoundingBox combined;
    if (extra != nullptr) {
        // Extra points can shift the centre that FrameBox aims at, but they are not among the
        // points it fits into the view.
        for (const Point3& p : *extra) combined.AddPoint(p);
    }
    Point3Array points;
    points.Reserve(int32_t(nodes.size() * 8));
    for (size_t i = nodes.size(); i-- > 0;) {
        DAGNode* node = nodes[i];
        if (node == nullptr) continue;
        BoundingBox box;
        if (useDisplayBounds)
            node->GetDisplayBounds(box, kModePreview2D);
        else
            node->GetLocalBounds(box, kModePreview);
        const Matrix4* world = boxesInWorld ? nullptr : &node->GetWorldMatrix();
        for (int k = 0; k < 8; ++k) {
            // Each bit of k picks the minimum or maximum on one axis: k = 5 gives minX, maxY,
            // minZ. Corners are moved one by one, so a rotated box is fitted by its real corners.
            Point3 corner{(k & 1) ? box.minX : box.maxX, (k & 2) ? box.minY : box.maxY,
                          (k & 4) ? box.minZ : box.maxZ};
            if (world != nullptr) {
                Point3 moved;
                TransformPoint3(moved, *world, corner);
                corner = moved;
            }
            points.Append(corner);
            combined.AddPoint(corner);
        }
    }
    FrameBox(combined, points, margin, false);
}

void Camera::FrameAllObjects(double margin, bool boxesInWorld, bool useDisplayBounds, bool force) {
    SceneX* scene = GetScene();
    std::vector<DAGNode*> list;
    bool worthFraming = false;
    for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
        auto* object = dynamic_cast<DAGNode*>(scene->MemberAt(kKindObject, i));
        if (object == nullptr || object->ObjectType() == kTypeNone) continue;
        const bool underRoot = IsRootNode(object->GetParent());
        if (object->ObjectType() == kTypeP) {
            if (object->IsNullPrimitive() && (underRoot || object->IsTextBlockNull())) continue;
            worthFraming = true;
        } else if (!underRoot) {
            // An object directly under the root does not count as worth framing by itself here,
            // yet it still joins the list below and is framed once something else qualifies or
            // force is set.
            worthFraming = true;
        }
        // A hidden object can mark the scene as worth framing without being listed; if the list
        // ends up empty, FrameObjects leaves the camera alone.
        if (object->IsVisibleWithParents()) list.push_back(object);
    }
    if (force || worthFraming) FrameObjects(list, margin, boxesInWorld, useDisplayBounds, nullptr);
}

void Camera::FrameFirstSelected(double margin, bool boxesInWorld, bool useDisplayBounds) {
    SceneX* scene = GetScene();
    // An empty selection has no first member to frame.
    if (scene->SelectionCount() == 0) return;
    SceneMember* first = scene->GetSelected(0);
    std::vector<DAGNode*> list;
    // A first member of another kind leaves the list empty, so nothing is framed, even if later
    // members are nodes.
    if (IsHierarchyNodeKind(first)) {
        if (auto* node = dynamic_cast<DAGNode*>(first); node != nullptr) list.push_back(node);
    }
    FrameObjects(list, margin, boxesInWorld, useDisplayBounds, nullptr);
}

void Camera::FrameSelection(double margin, bool boxesInWorld, bool useDisplayBounds) {
    SceneX* scene = GetScene();
    std::vector<DAGNode*> list;
    for (int32_t i = 0; i < scene->SelectionCount(); ++i) {
        SceneMember* member = scene->GetSelected(i);
        if (!IsHierarchyNodeKind(member)) continue;
        auto* node = dynamic_cast<DAGNode*>(member);
        if (node == nullptr) continue;
        if (node->CountChildren(false) == 0) {
            list.push_back(node);
            continue;
        }
        // Goes one level down: the parent's own box and its grandchildren are not listed. A child
        // that is also selected may appear twice, which is harmless because framing takes just
        // minima and maxima.
        for (int32_t c = 0; c < node->CountChildren(false); ++c) {
            DAGNode* child = node->GetChild(c);
            if (child != nullptr && IsHierarchyNodeKind(child)) list.push_back(child);
        }
    }
    FrameObjects(list, margin, boxesInWorld, useDisplayBounds, nullptr);
}
