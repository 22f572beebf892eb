// The object drags and camera drags of the view controller: each prepare step records start
// values and axes at the press, each apply step computes the new transforms from them.

#include "ui/views/SceneViewController.h"

#include "app/TolbraneApp.h"
#include "objects/Object.h"
#include "scene/BoundingBox.h"
#include "scene/Camera.h"
#include "scene/DAGNode.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"

#include <algorithm>
#include <cmath>

// A value-returning form of NormalizePoint3, so that unit vectors can be used inside longer
// expressions. The axis code below relies on it to strip any scale that the rows of a node's
// matrix carry.
static Point3 Normalized(const Point3& v) {
    Point3 out;
    NormalizePoint3(out, v);
    return out;
}

static Matrix4 Translation(const Point3& p) {
    Matrix4 m;
    m.SetTranslation(p.x, p.y, p.z);
    return m;
}

static Matrix4 RotationVector(const Point3& v) {
    Matrix4 m;
    m.SetRotationVector(v);
    return m;
}

// Points are row vectors here, so a takes effect before b. A turn about a pivot therefore reads
// left to right: Product(Product(Translation(-pivot), rotation), Translation(pivot)). Swapping the
// arguments changes the result whenever the two matrices do not commute.
static Matrix4 Product(const Matrix4& a, const Matrix4& b) {
    Matrix4 out;
    MultiplyMatrix4(out, a, b);
    return out;
}

static Matrix4 Inverse(const Matrix4& m) {
    Matrix4 out;
    out.AssignInverse(m);
    return out;
}

// The kind check guards the static_cast: a member that is not a hierarchy node yields null. The
// drag steps skip such entries but keep their index, so the recorded vectors stay parallel to
// dragList.
static DAGNode* AsNode(SceneMember* member) {
    return IsHierarchyNodeKind(member) ? static_cast<DAGNode*>(member) : nullptr;
}

// A node without a parent, or with one that is no hierarchy node, gets the identity, which makes
// its world matrix and its local matrix the same thing for ApplyMatrices.
static Matrix4 ParentWorldMatrix(DAGNode& node) {
    Matrix4 m;
    m.SetIdentity();
    if (DAGNode* parent = node.GetParent(); parent != nullptr && IsHierarchyNodeKind(parent))
        m = parent->GetWorldMatrix();
    return m;
}

// Grows box to enclose other. An empty box is left out, because its marker values would otherwise
// enter the minimum and maximum and distort the centre taken later.
static void AddBox(BoundingBox& box, const BoundingBox& other) {
    if (other.IsEmpty()) return;
    box.minX = std::min(box.minX, other.minX);
    box.minY = std::min(box.minY, other.minY);
    box.minZ = std::min(box.minZ, other.minZ);
    box.maxX = std::max(box.maxX, other.maxX);
    box.maxY = std::max(box.maxY, other.maxY);
    box.maxZ = std::max(box.maxZ, other.maxZ);
}

// An empty box answers the origin, so a selection without extent still gives the depth
// calculations a finite point to measure to.
static Point3 BoxCentre(const BoundingBox& box) {
    if (box.IsEmpty()) return Point3{};
    return Point3{(box.minX + box.maxX) * 0.5, (box.minY + box.maxY) * 0.5, (box.minZ + box.maxZ) * 0.5};
}

// The diagonal of the scene's box; an empty scene's box spans the empty markers (about
// 3.5e20 across), which would throw the camera away: the camera's own distance stands in.
static double SceneDiagonal(Camera& camera) {
    BoundingBox box;
    if (SceneX* scene = camera.GetScene()) scene->GetSceneBounds(box);
    if (!box.IsEmpty()) {
        const double dx = box.maxX - box.minX, dy = box.maxY - box.minY, dz = box.maxZ - box.minZ;
        const double diagonal = std::sqrt(dx * dx + dy * dy + dz * dz);
        // A scene reduced to a single point has a diagonal of 0 and would make a drag do nothing,
        // so it falls through to the camera's distances, as does a size of 1e15 or more.
        if (diagonal > 0.0 && diagonal < 1e15) return diagonal;
    }
    const double distance = Point3::Distance(camera.GetEye(), camera.GetTarget());
    if (distance > 0.0) return distance;
    // The final 1.0 keeps the result above zero, so callers can use it as a drag length without a
    // check of their own.
    return camera.GetDistance() > 0.0 ? camera.GetDistance() : 1.0;
}

// ---- Object drags ------------------------------------------------------------------------

void SceneViewController::BeginScreenMove() {
    // Prepares ApplyMove for a drag in the screen plane. The result is one horizontal and one
    // vertical axis per member, each as long as half the view's extent at the selection's depth,
    // plus the start positions that the offsets are added to.
    if (camera == nullptr) return;
    const Matrix4 c = camera->GetWorldMatrix();
    const Matrix4 view = Inverse(c);
    const Point3 cameraPosition = c.Translation();
    // The rows of a world matrix hold the camera's axes. The camera looks along its negative z
    // axis, hence the minus sign.
    const Point3 viewDirection = Normalized(-c.Row(2));
    const size_t n = dragList.size();
    // All four lists get one entry per member of the drag list, including members that are skipped
    // below, so that ApplyMove can use the same index in each of them.
    horizontalAxes.assign(n, Point3{});
    verticalAxes.assign(n, Point3{});
    startPoints.assign(n, Point3{});
    startOrigins.assign(n, Point3{});
    BoundingBox box;
    // The first member supplies the axes for the whole selection, so all members move in the same
    // direction. If it is no hierarchy node, the loop records nothing for the others either.
    DAGNode* first = n > 0 ? AsNode(dragList[0]) : nullptr;
    for (size_t i = 0; i < n; ++i) {
        DAGNode* node = AsNode(dragList[i]);
        if (node == nullptr || first == nullptr) continue;
        BoundingBox bounds;
        // A node with children is measured by the bounds of its direct children, not by its own.
        // The box serves only to find the depth of the selection.
        if (node->CountChildren(false) >= 1) {
            for (int32_t k = 0; k < node->CountChildren(false); ++k)
                if (DAGNode* child = node->GetChild(k)) AddBox(box, child->GetWorldBounds(bounds));
        } else {
            AddBox(box, node->GetWorldBounds(bounds));
        }
        // Both the translation and the origin are recorded, because ApplyMove decides only later,
        // through moveOrigins, which of the two it changes.
        startPoints[i] = node->GetLocalTransform().GetTranslate();
        startOrigins[i] = node->GetLocalTransform().GetOrigin();
        Matrix4 axes;
        // With object axes the offset follows the first member's own rows. Otherwise parent world
        // times view leads from the parent's space to the camera's, and for a pure rotation the
        // transpose is the inverse, so its rows are the camera's right and up directions as seen
        // from the parent. That is the space in which the translation is stored.
        if (UsingObjectAxes())
            axes = first->GetLocalTransform().GetMatrix();
        else
            TransposeMatrix4(axes, Product(ParentWorldMatrix(*first), view));
        horizontalAxes[i] = axes.Row(0);
        verticalAxes[i] = axes.Row(1);
    }
    double s = 0.0;
    if (camera->GetProjection() != CameraProjection::Perspective) {
        s = camera->GetOrthoWidth() * 0.5;
    } else {
        // Depth is measured along the view direction, not as a straight distance, because the
        // visible width grows with that component alone.
        const double depth = Dot(BoxCentre(box) - cameraPosition, viewDirection);
        // Half the visible width at that depth, by similar triangles. An aperture of 36, a lens of
        // 50 and a depth of 100 give 36 * 100 * 0.5 / 50 = 36. A lens of 0 gives 0 instead of a
        // division by zero.
        s = camera->GetLens() != 0.0 ? camera->GetAperture() * depth * 0.5 / camera->GetLens() : 0.0;
    }
    // Half the visible height follows from the aspect ratio. With an aspect of 0 the width stands
    // in for it.
    const double t = camera->GetAspect() != 0.0 ? s / camera->GetAspect() : s;
    for (size_t i = 0; i < n; ++i) {
        // Normalizing first removes any scale in the matrix rows, so a scaled object does not move
        // faster than the cursor.
        horizontalAxes[i] = Normalized(horizontalAxes[i]) * s;
        verticalAxes[i] = Normalized(verticalAxes[i]) * t;
    }
}

// Prepares ApplyMove for a move towards or away from the viewer. Only the vertical axis is filled,
// with the negated third row, so vertical cursor movement drives the depth, while the horizontal
// axes stay zero and sideways dragging adds nothing.
void SceneViewController::BeginDepthMove() {
    if (camera == nullptr) return;
    const Matrix4 c = camera->GetWorldMatrix();
    const Matrix4 view = Inverse(c);
    const Point3 cameraPosition = c.Translation();
    const Point3 viewDirection = Normalized(-c.Row(2));
    const size_t n = dragList.size();
    horizontalAxes.assign(n, Point3{});
    verticalAxes.assign(n, Point3{});
    startPoints.assign(n, Point3{});
    startOrigins.assign(n, Point3{});
    BoundingBox box;
    DAGNode* first = n > 0 ? AsNode(dragList[0]) : nullptr;
    for (size_t i = 0; i < n; ++i) {
        DAGNode* node = AsNode(dragList[i]);
        if (node == nullptr || first == nullptr) continue;
        BoundingBox bounds;
        AddBox(box, node->GetWorldBounds(bounds));
        startPoints[i] = node->GetLocalTransform().GetTranslate();
        startOrigins[i] = node->GetLocalTransform().GetOrigin();
        Matrix4 axes;
        if (UsingObjectAxes())
            axes = first->GetLocalTransform().GetMatrix();
        else
            TransposeMatrix4(axes, view);
        verticalAxes[i] = -axes.Row(2);
    }
    // The absolute value keeps the drag direction the same for a selection behind the camera, and
    // the floor of 50 keeps close objects movable. A centre 20 away counts as 50, one 300 behind
    // counts as 300.
    const double depth = std::max(std::fabs(Dot(BoxCentre(box) - cameraPosition, viewDirection)), 50.0);
    // The same half width as in a screen move. With an aperture of 36 and a lens of 50, the
    // smallest depth of 50 gives 36 * 50 * 0.5 / 50 = 18, the slowest such a drag can get.
    const double e = camera->GetLens() != 0.0 ? camera->GetAperture() * depth * 0.5 / camera->GetLens() : 0.0;
    for (size_t i = 0; i < n; ++i) {
        horizontalAxes[i] = Normalized(horizontalAxes[i]) * e;
        verticalAxes[i] = Normalized(verticalAxes[i]) * e;
    }
}

// Adds one offset to the values recorded at the press. Since it starts from those and not from the
// current position, repeated calls during a drag do not accumulate, and returning to the press
// point restores the start. For a nudge, x and y are distances along the unit axes; otherwise they
// are the cursor position.
void SceneViewController::ApplyMove(double x, double y, bool nudge, bool moveOrigins) {
    const double w = rect.x1 - rect.x0;
    const double h = rect.y1 - rect.y0;
    // The factor 2 pairs with the half extents stored in the axes, which keeps the object under
    // the cursor. In a view 800 wide, a drag of 200 gives 0.5; with a half width of 36 the object
    // moves 18, a quarter of the visible 72.
    const double cx = w != 0.0 ? 2.0 * (x - pressX) / w : 0.0;
    // In a ViewRect y1 - y0 is the negative height. With h = -400, a cursor 100 pixels above the
    // press has y - pressY = -100 and gives 2 * -100 / -400 = 0.5, so upward counts as positive.
    const double cy = h != 0.0 ? 2.0 * (y - pressY) / h : 0.0;
    // The shortest list sets the count, so a selection that has changed since the press cannot
    // lead to reads past the recorded values.
    const size_t n = std::min({dragList.size(), horizontalAxes.size(), startPoints.size()});
    for (size_t i = 0; i < n; ++i) {
        DAGNode* node = AsNode(dragList[i]);
        if (node == nullptr) continue;
        const Point3 m = nudge ? Normalized(horizontalAxes[i]) * x + Normalized(verticalAxes[i]) * y
                               : horizontalAxes[i] * cx + verticalAxes[i] * cy;
        if (moveOrigins)
            node->GetLocalTransform().SetOrigin(startOrigins[i] + m);
        else
            node->GetLocalTransform().SetTranslate(startPoints[i] + m);
        node->SetChanged(true);
    }
}

// Records the world matrices, the optional object axes and the pivot that RotateObjects works
// from. Without object axes the two axis lists are left alone, since the turn then uses cameraX
// and the y axis.
void SceneViewController::BeginRotate() {
    DAGNode* first = dragList.empty() ? nullptr : AsNode(dragList[0]);
    if (dragList.size() == 1) {
        if (first == nullptr) return;
        if (UsingObjectAxes()) {
            const Matrix4& local = first->GetLocalTransform().GetMatrix();
            horizontalAxes.assign(1, local.Row(0));
            verticalAxes.assign(1, local.Row(1));
        }
        startWorldMatrices.assign(1, first->GetWorldMatrix());
    } else {
        const size_t n = dragList.size();
        startWorldMatrices.assign(n, Matrix4{});
        if (UsingObjectAxes()) {
            horizontalAxes.assign(n, Point3{});
            verticalAxes.assign(n, Point3{});
        }
        for (size_t j = 0; j < n; ++j) {
            DAGNode* node = AsNode(dragList[j]);
            if (node == nullptr) continue;
            startWorldMatrices[j] = node->GetWorldMatrix();
            // Each entry receives the axes of the first member, not its own, so the selection
            // turns as one body.
            if (UsingObjectAxes() && first != nullptr) {
                const Matrix4& local = first->GetLocalTransform().GetMatrix();
                horizontalAxes[j] = Normalized(local.Row(0));
                verticalAxes[j] = Normalized(local.Row(1));
            }
        }
    }
    // The pivot is taken once, at the press. Taking it again during the drag would let it shift
    // along with the objects that are being turned.
    pivot = SelectionPivot(dragList);
}

// horizontalAxes doubles as storage for the roll axis, the first member's world z row. RollObjects
// reads it only with object axes on, and uses cameraZ otherwise.
void SceneViewController::BeginRoll() {
    DAGNode* first = dragList.empty() ? nullptr : AsNode(dragList[0]);
    if (UsingObjectAxes() && first != nullptr) horizontalAxes.assign(1, first->GetWorldMatrix().Row(2));
    startWorldMatrices.assign(dragList.size(), Matrix4{});
    for (size_t j = 0; j < dragList.size(); ++j)
        if (DAGNode* node = AsNode(dragList[j])) startWorldMatrices[j] = node->GetWorldMatrix();
    pivot = SelectionPivot(dragList);
}

void SceneViewController::BeginScale() {
    if (dragList.empty()) return;
    // The mode is fixed at the press, so letting go of a key during the drag does not change the
    // axes. Mode 2 (shift and ctrl) scales uniformly, mode 1 (ctrl) scales z, and mode 0 scales x
    // and y; shift alone gives mode 0.
    if (dragList[0]->GetKind() == kKindGroup && GetApp() == nullptr)
        scaleAxisMode = 1;
    else
        scaleAxisMode = shift && ctrl ? 2 : ctrl ? 1 : 0;
    startWorldMatrices.assign(dragList.size(), Matrix4{});
    for (size_t j = 0; j < dragList.size(); ++j)
        if (DAGNode* node = AsNode(dragList[j])) startWorldMatrices[j] = node->GetWorldMatrix();
    pivot = SelectionPivot(dragList);
}

// Places each member at its start world matrix followed by its own extra matrix, then converts the
// result to local space. Working from the start matrices keeps rounding errors from building up
// over a long drag.
void SceneViewController::ApplyMatrices(const std::vector<Matrix4>& perMember) {
    const size_t n = std::min({dragList.size(), startWorldMatrices.size(), perMember.size()});
    for (size_t i = 0; i < n; ++i) {
        DAGNode* node = AsNode(dragList[i]);
        if (node == nullptr) continue;
        const Matrix4 world = Product(startWorldMatrices[i], perMember[i]);
        // World is local times parent world, so multiplying by the parent's inverse on the right
        // recovers the local matrix. For an unrotated parent at x = 10, a world position of x = 15
        // is stored as x = 5.
        node->GetLocalTransform().SetMatrix(Product(world, Inverse(ParentWorldMatrix(*node))));
        node->SetChanged(true);
    }
}

void SceneViewController::ApplyMatrix(const Matrix4& m) { ApplyMatrices(std::vector<Matrix4>(dragList.size(), m)); }

// Turns the selection about the pivot: sideways movement about the vertical axis, vertical
// movement about the horizontal one. Does nothing until BeginRotate has recorded matrices.
void SceneViewController::RotateObjects(double x, double y, bool nudge) {
    if (dragList.empty() || startWorldMatrices.empty()) return;
    const double w = rect.x1 - rect.x0;
    const double h = rect.y1 - rect.y0;
    // Crossing half the view gives 100, and the factor 0.015 below turns that into a rotation
    // vector 1.5 times its axis. The vector's direction is the axis and its length the amount of
    // turn.
    const double bigX = w != 0.0 ? 200.0 * (x - pressX) / w : 0.0;
    const double bigY = h != 0.0 ? 200.0 * (y - pressY) / h : 0.0;
    Point3 a, b;
    if (UsingObjectAxes() && !horizontalAxes.empty() && !verticalAxes.empty()) {
        a = nudge ? Normalized(horizontalAxes[0]) * -y : horizontalAxes[0] * (-bigY * 0.015);
        b = nudge ? Normalized(verticalAxes[0]) * x : verticalAxes[0] * (bigX * 0.015);
    } else {
        a = nudge ? Normalized(cameraX) * -y : cameraX * (-bigY * 0.015);
        // Without object axes the sideways turn is about the world's y axis, not the camera's up
        // direction, so objects do not tilt when seen from above.
        b = nudge ? Point3{0.0, x, 0.0} : Point3{0.0, bigX * 0.015, 0.0};
    }
    // Moves the pivot to the origin, turns about the vertical axis, then the horizontal one, and
    // moves back. Without the two translations the selection would swing around the world origin.
    ApplyMatrix(Product(Product(Product(Translation(-pivot), RotationVector(b)), RotationVector(a)),
                        Translation(pivot)));
}

void SceneViewController::RollObjects(double x, bool nudge) {
    if (dragList.empty()) return;
    const double w = rect.x1 - rect.x0;
    const double bigX = w != 0.0 ? 200.0 * (x - pressX) / w : 0.0;
    const Point3 axis = UsingObjectAxes() && !horizontalAxes.empty() ? horizontalAxes[0] : cameraZ;
    // The minus sign sets the direction of the roll: 400 pixels to the right in a view 800 wide
    // give bigX = 100 and a factor of -1.5.
    const Point3 v = nudge ? Normalized(axis) * -x : axis * (-bigX * 0.015);
    ApplyMatrix(Product(Product(Translation(-pivot), RotationVector(v)), Translation(pivot)));
}

// Scales every member about the shared pivot but along its own rotated axes, which is why each
// needs a matrix of its own and ApplyMatrix would not do.
void SceneViewController::ScaleObjects(double x, double y, bool nudge) {
    if (dragList.empty()) return;
    const double w = rect.x1 - rect.x0;
    const double h = rect.y1 - rect.y0;
    const double a = w != 0.0 ? 2.0 * (x - pressX) / w : 0.0;
    const double b = h != 0.0 ? 2.0 * (y - pressY) / h : 0.0;
    Point3 s;
    // The exponential keeps drag factors above zero and makes opposite drags cancel. Half a view
    // to the right gives exp(1), about 2.72; half a view to the left gives about 0.37, and the
    // press point gives 1. A nudge adds its amount to 1 instead.
    switch (scaleAxisMode) {
    case 1:
        s = nudge ? Point3{1, 1, 1 + y} : Point3{1, 1, std::exp(b)};
        break;
    case 2:
        s = nudge ? Point3{1 + x, 1 + x, 1 + x} : Point3{std::exp(a), std::exp(a), std::exp(a)};
        break;
    default:
        s = nudge ? Point3{1 + x, 1 + y, 1} : Point3{std::exp(a), std::exp(b), 1};
        break;
    }
    std::vector<Matrix4> perMember(dragList.size());
    for (size_t i = 0; i < dragList.size() && i < startWorldMatrices.size(); ++i) {
        // A scratch transform that splits the start matrix into rotation angles. Its rotate order
        // has to match the "xyz" used to build the rotation below, or the angles would describe
        // another orientation.
        NodeTransform temporary;
        temporary.SetTransformOrder("trs");
        temporary.SetRotateOrder("xyz");
        temporary.SetMatrix(startWorldMatrices[i]);
        temporary.SetOrigin(pivot);
        const Point3 r = temporary.GetRotate();
        Matrix4 unrotate, scale, rotate;
        // Negated angles in the opposite order undo the rotation, because the inverse of a product
        // reverses its factors.
        unrotate.SetEulerRotation(-r.x, -r.y, -r.z, "zyx");
        scale.SetScale(s.x, s.y, s.z);
        rotate.SetEulerRotation(r.x, r.y, r.z, "xyz");
        // Centre on the pivot, undo the rotation, scale, rotate again, move back. Scaling a tilted
        // object without undoing its rotation first would shear it.
        perMember[i] = Product(Product(Product(Product(Translation(-pivot), unrotate), scale), rotate),
                               Translation(pivot));
    }
    ApplyMatrices(perMember);
}

// ---- Camera drags --------------------------------------------------------------------------

void SceneViewController::BeginTrackCamera() {
    if (camera == nullptr) return;
    const CameraMode cameraMode = camera->GetMode();
    // A camera in Transform mode is not tracked; TrackCamera makes the same check.
    if (cameraMode == CameraMode::Transform) return;
    double s = 0.0;
    // The drag length is half the width for an orthographic camera, half the visible width at the
    // target for an orbiting one, and the scene's diagonal for the rest, which thus move in
    // proportion to the scene.
    if (camera->GetProjection() == CameraProjection::Orthographic)
        s = camera->GetOrthoWidth() * 0.5;
    else if (cameraMode == CameraMode::Orbit)
        s = camera->GetLens() != 0.0 ? camera->GetDistance() * 0.5 * camera->GetAperture() / camera->GetLens() : 0.0;
    else
        s = SceneDiagonal(*camera);
    const Matrix4& local = camera->GetLocalTransform().GetMatrix();
    const double aspect = camera->GetAspect() != 0.0 ? camera->GetAspect() : 1.0;
    // The negative lengths move the camera against the cursor, so the scene appears to follow it.
    horizontalAxes.assign(1, local.Row(0) * -s);
    verticalAxes.assign(1, local.Row(1) * -(s / aspect));
    // The layout of startPoints depends on the mode: the target alone for Orbit, the eye alone for
    // Handheld, otherwise the eye followed by the target. TrackCamera reads the entries by the
    // same rule.
    if (cameraMode == CameraMode::Orbit)
        startPoints.assign(1, camera->GetTarget());
    else if (cameraMode == CameraMode::Handheld)
        startPoints.assign(1, camera->GetEye());
    else
        startPoints = {camera->GetEye(), camera->GetTarget()};
}

void SceneViewController::TrackCamera(double x, double y, bool nudge) {
    if (camera == nullptr || horizontalAxes.empty() || verticalAxes.empty() || startPoints.empty()) return;
    const CameraMode cameraMode = camera->GetMode();
    if (cameraMode == CameraMode::Transform) return;
    // Orbit's factor of 2 matches the half width stored at the press, so the target plane follows
    // the cursor. The smaller factors temper the scene diagonal: for a diagonal of 1000, half a
    // view in Handheld mode moves 0.52 * 0.5 * 1000 = 260.
    const double k = cameraMode == CameraMode::Handheld ? 0.52 : cameraMode == CameraMode::LookAt ? 0.67 : 2.0;
    const double w = rect.x1 - rect.x0;
    const double h = rect.y1 - rect.y0;
    const double e = w != 0.0 ? k * (x - pressX) / w : 0.0;
    const double f = h != 0.0 ? k * (y - pressY) / h : 0.0;
    const Point3 m = nudge ? Normalized(horizontalAxes[0]) * x + Normalized(verticalAxes[0]) * y
                           : horizontalAxes[0] * e + verticalAxes[0] * f;
    if (cameraMode == CameraMode::Orbit) {
        camera->SetTarget(startPoints[0] + m);
    } else if (cameraMode == CameraMode::Handheld) {
        camera->SetEye(startPoints[0] + m);
    } else if (startPoints.size() >= 2) {
        // Eye and target shift by the same offset, which keeps both the view direction and the
        // distance between them.
        camera->SetEye(startPoints[0] + m);
        camera->SetTarget(startPoints[1] + m);
    }
    camera->SetChanged(true);
}

void SceneViewController::BeginDollyCamera() {
    if (camera == nullptr) return;
    startOrthoWidth = camera->GetOrthoWidth();
    const CameraMode cameraMode = camera->GetMode();
    if (cameraMode == CameraMode::Orbit) {
        // The start distance of an orbiting camera travels in the z component of startPoints[0];
        // DollyCamera reads it back from there.
        startPoints.assign(1, Point3{0.0, 0.0, camera->GetDistance()});
    } else if (cameraMode == CameraMode::Handheld || cameraMode == CameraMode::LookAt) {
        const Matrix4& local = camera->GetLocalTransform().GetMatrix();
        // Points along the camera's view direction, so a positive amount moves forward, with the
        // scene's diagonal as the length of a full unit.
        horizontalAxes.assign(1, local.Row(2) * -SceneDiagonal(*camera));
        if (cameraMode == CameraMode::Handheld)
            startPoints.assign(1, camera->GetEye());
        else
            startPoints = {camera->GetEye(), camera->GetTarget()};
    }
}

void SceneViewController::DollyCamera(double x, double y, bool nudge) {
    if (camera == nullptr) return;
    const CameraMode cameraMode = camera->GetMode();
    const double k = cameraMode == CameraMode::Handheld ? 0.67 : cameraMode == CameraMode::LookAt ? 1.0 : 2.0;
    const double h = rect.y1 - rect.y0;
    const double e = h != 0.0 ? k * (y - pressY) / h : 0.0;
    // An upward drag shrinks the width and so enlarges the picture. In Orbit mode half the view's
    // height gives e = 1, so a width of 100 becomes about 36.8, and the same drag downward gives
    // about 272.
    const double width = nudge ? startOrthoWidth - y : startOrthoWidth * std::exp(-e);
    camera->SetOrthoWidth(std::max(width, minimumOrthoWidth));
    if (cameraMode == CameraMode::Orbit && !startPoints.empty()) {
        // The distance shrinks by the same factor as the width. The lower limit keeps the eye from
        // reaching or passing the target.
        const double distance = nudge ? startPoints[0].z - y : startPoints[0].z * std::exp(-e);
        camera->SetDistance(std::max(distance, minimumDistance));
    } else if ((cameraMode == CameraMode::Handheld || cameraMode == CameraMode::LookAt) && !horizontalAxes.empty() &&
               !startPoints.empty()) {
        const Point3 m = nudge ? Normalized(horizontalAxes[0]) * x : horizontalAxes[0] * e;
        camera->SetEye(startPoints[0] + m);
        // LookAt carries its target along, so the camera travels through the scene without
        // changing its distance to the target.
        if (cameraMode == CameraMode::LookAt && startPoints.size() >= 2) camera->SetTarget(startPoints[1] + m);
    }
    camera->SetChanged(true);
}

void SceneViewController::BeginTumbleCamera() {
    if (camera == nullptr) return;
    const CameraMode cameraMode = camera->GetMode();
    if (cameraMode == CameraMode::Orbit || cameraMode == CameraMode::Handheld) {
        // z is passed through unchanged because that component holds the start roll, which belongs
        // to BeginRollCamera.
        startAngles = Point3{camera->GetTumbleLeftRight(), camera->GetTumbleUpDown(), startAngles.z};
    } else if (cameraMode == CameraMode::LookAt) {
        // In LookAt mode startAngles holds no angles but the vector from the target to the eye,
        // which TumbleCamera rotates. The meaning depends on the mode, so the mode has to stay the
        // same from press to apply.
        startAngles = camera->GetEye() - camera->GetTarget();
        const Matrix4& local = camera->GetLocalTransform().GetMatrix();
        horizontalAxes.assign(1, local.Row(0));
        verticalAxes.assign(1, local.Row(1));
    }
}

void SceneViewController::TumbleCamera(double x, double y, bool nudge) {
    if (camera == nullptr) return;
    const CameraMode cameraMode = camera->GetMode();
    const double k = cameraMode == CameraMode::Handheld ? 67.0 : 200.0;
    const double w = rect.x1 - rect.x0;
    const double h = rect.y1 - rect.y0;
    const double bigX = w != 0.0 ? k * (x - pressX) / w : 0.0;
    const double bigY = h != 0.0 ? k * (y - pressY) / h : 0.0;
    if (cameraMode == CameraMode::Orbit || cameraMode == CameraMode::Handheld) {
        // Angles are set from the start value, not added to the current one. In Orbit mode, with a
        // start of 30, 200 pixels to the right in a view 800 wide give 200 * 200 / 800 = 50 and an
        // angle of -20.
        camera->SetTumbleLeftRight(startAngles.x - (nudge ? x : bigX));
        camera->SetTumbleUpDown(startAngles.y + (nudge ? y : bigY));
    } else if (cameraMode == CameraMode::LookAt && !horizontalAxes.empty() && !verticalAxes.empty()) {
        const Point3 v = nudge ? Normalized(horizontalAxes[0]) * x - Normalized(verticalAxes[0]) * y
                               : horizontalAxes[0] * (bigY * 0.01) + verticalAxes[0] * (-bigX * 0.01);
        Point3 offset;
        // Rotating the offset and adding the target moves the eye over a sphere around it, so the
        // distance to the target stays as it was at the press.
        TransformPoint3(offset, RotationVector(v), startAngles);
        camera->SetEye(offset + camera->GetTarget());
    }
    camera->SetChanged(true);
}

void SceneViewController::BeginRollCamera() {
    if (camera != nullptr) startAngles.z = camera->GetRoll();
}

void SceneViewController::RollCamera(double x, bool nudge) {
    if (camera == nullptr) return;
    const double w = rect.x1 - rect.x0;
    // Dragging across half the view adds 100 to the roll recorded at the press.
    camera->SetRoll(startAngles.z + (nudge ? x : (w != 0.0 ? 200.0 * (x - pressX) / w : 0.0)));
    camera->SetChanged(true);
}

// Zooms one step in, or out with alt held, at the current cursor position. It needs no begin step
// and works from the camera's present state, so each call zooms further.
void SceneViewController::ZoomAtPoint() {
    if (camera == nullptr) return;
    const double w = rect.x1 - rect.x0;
    const double h = rect.y1 - rect.y0;
    if (w == 0.0 || h == 0.0) return;
    // The cursor's offset from the view's centre as a share of its size, from -0.5 at the left or
    // bottom edge to 0.5 at the right or top.
    const double m = (currentX - rect.x0) / w - 0.5;
    const double o = (currentY - rect.y0) / h - 0.5;
    const bool zoomOut = alt;
    const double aspect = camera->GetAspect() != 0.0 ? camera->GetAspect() : 1.0;
    const Matrix4 world = camera->GetWorldMatrix();
    if (camera->GetProjection() == CameraProjection::Orthographic) {
        // The two factors are reciprocal, so one step in and one step out restore the width: 100
        // becomes 60 and then 100 again.
        const double t = zoomOut ? 1.6666666666666667 : 0.6;
        // The centre has to move by this share of the cursor's offset for the point under the
        // cursor to stay put. Zooming in with width 100 and m = 0.5, the point lies 50 from the
        // centre; the centre moves 20, and 0.5 * 60 = 30 covers the rest.
        const double l = std::fabs(1.0 - t);
        const double width = camera->GetOrthoWidth();
        const Point3 p{width * m * l, width * o * l / aspect, 0.0};
        const Point3 q{p.x, p.y, -camera->GetDistance()};
        Point3 bigP, bigQ;
        TransformPoint3(bigP, world, p);
        TransformPoint3(bigQ, world, q);
        if (zoomOut) {
            const Point3 eye = camera->GetEye(), target = camera->GetTarget();
            // Zooming out moves the other way: 2 * eye - bigP mirrors the shifted point at the old
            // eye, and the target is treated alike, so the view direction is kept.
            camera->SetEye(eye * 2.0 - bigP);
            camera->SetTarget(target * 2.0 - bigQ);
        } else {
            camera->SetEye(bigP);
            camera->SetTarget(bigQ);
        }
        camera->SetOrthoWidth(width * t);
    } else {
        // Zooming in stops once the distance is no larger than the lens value, which bounds how
        // close repeated steps can get. Zooming out is not limited.
        if (!zoomOut && !(camera->GetDistance() > camera->GetLens())) return;
        double t = camera->GetMode() == CameraMode::Handheld ? Point3::Distance(camera->GetEye(), camera->GetTarget())
                                                              : camera->GetDistance();
        // Zooming in advances half the distance, zooming out backs off by the whole of it, so the
        // steps undo each other: 100 becomes 50, and backing off by 50 gives 100 again.
        if (!zoomOut) t *= 0.5;
        const double g = camera->GetLens() != 0.0 ? t / camera->GetLens() : 0.0;
        const double a = camera->GetAperture();
        // The aperture times g is the visible width at depth t, so p is the point under the cursor
        // at that depth. Moving the eye there follows the cursor's ray; zooming out takes the same
        // line backwards, with the signs reversed.
        const Point3 p = zoomOut ? Point3{-a * g * m, -a * g * o / aspect, t} : Point3{a * g * m, a * g * o / aspect, -t};
        // The target gets the same sideways offset as the eye, so the camera shifts without
        // turning.
        const Point3 q{p.x, p.y, -camera->GetDistance()};
        Point3 eye, target;
        TransformPoint3(eye, world, p);
        TransformPoint3(target, world, q);
        camera->SetEye(eye);
        camera->SetTarget(target);
        // The distance is measured again from the new points, so that the next step and the orbit
        // functions start from a value that agrees with them.
        camera->SetDistance(Point3::Distance(eye, target));
    }
    camera->SetChanged(true);
}
