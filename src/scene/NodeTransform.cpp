#include "scene/NodeTransform.h"

#include "foundation/CommandIO.h"
#include "foundation/MatrixDecompose.h"
#include "foundation/SceneTextValues.h"

#include <cmath>
#include <cstring>

// Angles and their search tolerance, as the math layer defines them.
static constexpr double kDecomposeTolerance = 1e-6;

static Point3 Zero3() { return {0.0, 0.0, 0.0}; }

static Matrix4 Identity4() {
    Matrix4 m;
    m.SetIdentity();
    return m;
}

static Matrix4 Translation4(const Point3& v) {
    Matrix4 m;
    m.SetTranslation(v.x, v.y, v.z);
    return m;
}

static Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    MultiplyMatrix4(r, a, b);
    return r;
}

/// T(-pivot) · inner · T(pivot): the inner transform acting about the pivot.
static Matrix4 AboutPivot(const Matrix4& inner, const Point3& pivot) {
    return Multiply(Multiply(Translation4(-pivot), inner), Translation4(pivot));
}

static void CopyOrder(char (&target)[NodeTransform::kOrderSize], const char* source) {
    // Orders come from scene text and parameters; a longer text must never run past the
    // four bytes of the field.
    std::memset(target, 0, sizeof(target));
    if (!source) return;
    for (int i = 0; i < NodeTransform::kOrderSize - 1 && source[i] != '\0'; ++i) target[i] = source[i];
}

static bool IsClosedFormOrder(const char* order) {
    static const char* const kOrders[] = {"xyz", "xzy", "yxz", "zxy", "zyx"};
    if (!order || order[0] == '\0') return true;
    for (const char* known : kOrders) {
        if (std::strncmp(order, known, 3) == 0) return true;
    }
    return false;
}

static double Length3(const Point3& v) {
    double sum = Dot(v, v);
    return sum > 0.0 ? std::sqrt(sum) : 0.0;
}

NodeTransform::NodeTransform(const char* transformOrderText, const char* rotateOrderText)
    : origin(Zero3()),
      translate(Zero3()),
      rotate(Zero3()),
      scale({1.0, 1.0, 1.0}),
      valuesStale(0),
      matrix(Identity4()),
      matrixStale(1) {
    CopyOrder(transformOrder, transformOrderText ? transformOrderText : "trs");
    CopyOrder(rotateOrder, rotateOrderText ? rotateOrderText : "xyz");
}

NodeTransform NodeTransform::FromMatrix(const Matrix4& source, const Point3& pivot,
                                        const char* transformOrderText, const char* rotateOrderText) {
    NodeTransform result(transformOrderText, rotateOrderText);
    result.origin = pivot;

    Matrix4 rotation;
    SplitScaleRotation(source, result.scale, rotation);
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    rotation.ToEulerAngles(x, y, z, result.rotateOrder);
    // The closed form knows five orders; for the others ("yzx" is offered by the effect's
    // menu) its angles would not rebuild the matrix, so refine them by the search.
    if (!IsClosedFormOrder(result.rotateOrder)) rotation.FitEulerAngles(x, y, z, result.rotateOrder, 1e-12);
    result.rotate = {x, y, z};
    result.valuesStale = 0;
    // The pivot turns and scales about itself, so the translate is what, with the pivot and
    // the steps after it, rebuilds the source's translation: its translation moves by
    // translate x A, where row i of A is what a unit translate along axis i adds.
    result.translate = Zero3();
    result.matrixStale = 1;
    const Point3 base = result.GetMatrix().Translation();
    Matrix4 along = Identity4();
    for (int i = 0; i < 3; ++i) {
        result.translate = Zero3();
        result.translate.Component(i) = 1.0;
        result.matrixStale = 1;
        const Point3 moved = result.GetMatrix().Translation() - base;
        for (int j = 0; j < 3; ++j) along.m[i][j] = moved.Component(j);
    }
    Matrix4 inverse = along;
    const Point3 wanted = source.Translation() - base;
    if (inverse.Invert() == 0)
        TransformPoint3(result.translate, inverse, wanted);
    else
        result.translate = wanted;
    result.matrixStale = 1;
    return result;
}

NodeTransform NodeTransform::Assign(const NodeTransform& other) {
    *this = other;
    return *this;
}

Matrix4 NodeTransform::StepMatrix(char step, const Point3& pivot) const {
    switch (step) {
        case 't':
        case 'T':
            return Translation4(translate);
        case 'r':
        case 'R': {
            Matrix4 rotation;
            rotation.SetEulerRotation(rotate.x, rotate.y, rotate.z, rotateOrder);
            return AboutPivot(rotation, pivot);
        }
        case 's':
        case 'S': {
            Matrix4 scaling;
            scaling.SetScale(scale.x, scale.y, scale.z);
            return AboutPivot(scaling, pivot);
        }
        default:
            return Identity4();
    }
}

const Matrix4& NodeTransform::GetMatrix() {
    if (!matrixStale) return matrix;
    Point3 pivot = origin;
    Matrix4 accumulated = Identity4();
    for (int i = static_cast<int>(std::strlen(transformOrder)) - 1; i >= 0; --i) {
        accumulated = Multiply(accumulated, StepMatrix(transformOrder[i], pivot));
        // A later pivot follows what the earlier steps did to the origin.
        TransformPoint3(pivot, accumulated, origin);
    }
    matrix = accumulated;
    matrixStale = 0;
    return matrix;
}

void NodeTransform::SetMatrix(const Matrix4& value) {
    matrix = value;
    matrixStale = 0;
    valuesStale = 1;
}

void NodeTransform::Decompose() {
    Point3 rows[3];
    for (int i = 0; i < 3; ++i) {
        double length = 0.0;
        NormalizePoint3(rows[i], matrix.Row(i), &length);
        scale.Component(i) = length;
    }

    // Rebuild the two shorter axes from the others so that the longest keeps its
    // direction; a mirrored matrix thus comes out as positive scales and a rotation.
    auto rebuild = [&rows](int axis) {
        Point3 product = Cross(rows[(axis + 1) % 3], rows[(axis + 2) % 3]);
        double length = Length3(product);
        rows[axis] = length > 0.0 ? product * (1.0 / length) : product;
    };
    int smaller = scale.x > scale.y ? 1 : 0;
    int smallest = scale.z < scale.Component(smaller) ? 2 : smaller;
    rebuild(smallest);
    int first = (smallest + 1) % 3;
    int second = (smallest + 2) % 3;
    rebuild(scale.Component(first) > scale.Component(second) ? second : first);

    Matrix4 rotation;
    rotation.SetFromAxes(Zero3(), rows[0], rows[1], rows[2]);
    rotation.FitEulerAngles(rotate.x, rotate.y, rotate.z, rotateOrder, kDecomposeTolerance);

    // Translation: the steps after 't' (P) and before it (D) are known from the new
    // values, so translate = row 3 of P⁻¹ · M · D⁻¹.
    Point3 pivot = origin;
    Matrix4 before = Identity4();
    Matrix4 after = Identity4();
    Matrix4 sinceT = Identity4();
    bool metT = false;
    for (int i = static_cast<int>(std::strlen(transformOrder)) - 1; i >= 0; --i) {
        char step = transformOrder[i];
        if (step == 't' || step == 'T') {
            before = sinceT;
            sinceT = Identity4();
            metT = true;
            continue;
        }
        sinceT = Multiply(sinceT, StepMatrix(step, pivot));
        TransformPoint3(pivot, Multiply(before, sinceT), origin);
    }
    if (metT)
        after = sinceT;
    else
        before = sinceT;
    Matrix4 beforeInverse;
    beforeInverse.AssignInverse(before);
    Matrix4 afterInverse;
    afterInverse.AssignInverse(after);
    Matrix4 rest = Multiply(Multiply(beforeInverse, matrix), afterInverse);
    translate = metT ? rest.Translation() : Zero3();
    valuesStale = 0;
}

const Point3& NodeTransform::GetOrigin() {
    DecomposeIfStale();
    return origin;
}

const Point3& NodeTransform::GetTranslate() {
    DecomposeIfStale();
    return translate;
}

const Point3& NodeTransform::GetRotate() {
    DecomposeIfStale();
    return rotate;
}

const Point3& NodeTransform::GetScale() {
    DecomposeIfStale();
    return scale;
}

void NodeTransform::SetOrigin(const Point3& value) {
    DecomposeIfStale();
    origin = value;
    matrixStale = 1;
}

void NodeTransform::SetTranslate(const Point3& value) {
    DecomposeIfStale();
    translate = value;
    matrixStale = 1;
}

void NodeTransform::SetRotate(const Point3& value) {
    DecomposeIfStale();
    rotate = value;
    matrixStale = 1;
}

void NodeTransform::SetScale(const Point3& value) {
    DecomposeIfStale();
    scale = value;
    matrixStale = 1;
}

void NodeTransform::SetTransformOrder(const char* order) { CopyOrder(transformOrder, order); }

void NodeTransform::SetRotateOrder(const char* order) { CopyOrder(rotateOrder, order); }

Matrix4 NodeTransform::GetRotationMatrix() {
    DecomposeIfStale();
    Matrix4 rotation;
    rotation.SetEulerRotation(rotate.x, rotate.y, rotate.z, "xyz");
    return rotation;
}

/// The angle brought into [0, 360). fmod instead of repeated steps of 360, so that a
/// huge or non-finite angle from scene text cannot stall the loop.
static double WrapDegrees(double angle) {
    double wrapped = std::fmod(angle, 360.0);
    if (wrapped < 0.0) wrapped += 360.0;
    if (wrapped >= 360.0) wrapped = 0.0;
    return wrapped;
}

void NodeTransform::Interpolate(NodeTransform& result, NodeTransform& other, double t, bool wrapAngles) {
    DecomposeIfStale();
    other.DecomposeIfStale();
    Point3 a = rotate;
    Point3 b = other.rotate;
    if (wrapAngles) {
        for (int i = 0; i < 3; ++i) {
            double& ai = a.Component(i);
            double& bi = b.Component(i);
            ai = WrapDegrees(ai);
            bi = WrapDegrees(bi);
            if (std::fabs(ai - bi) > 180.0) {
                if (ai < 180.0)
                    ai += 360.0;
                else
                    bi += 360.0;
            }
        }
        if (std::fabs(a.x - b.x) > 175.0 && std::fabs(a.y - b.y) < 175.0 && std::fabs(a.z - b.z) > 175.0) {
            // x and z both flipping by about 180 is the same orientation as the
            // other triple of angles; blend against that one instead.
            a = rotate;
            b = other.rotate;
            b.x = b.x > a.x ? b.x - 180.0 : b.x + 180.0;
            b.z = b.z > a.z ? b.z - 180.0 : b.z + 180.0;
        }
    }
    NodeTransform blended("trs", "xyz");
    blended.origin = origin + (other.origin - origin) * t;
    blended.scale = scale + (other.scale - scale) * t;
    blended.translate = translate + (other.translate - translate) * t;
    blended.rotate = a + (b - a) * t;
    result = blended;
}

static bool Within(const Point3& a, const Point3& b, double tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

bool NodeTransform::NearlyEqual(const NodeTransform& other, bool compareOrigin, double tolerance) const {
    NodeTransform mine = *this;
    NodeTransform theirs = other;
    mine.DecomposeIfStale();
    theirs.DecomposeIfStale();
    if (compareOrigin && !Within(mine.origin, theirs.origin, tolerance)) return false;
    return Within(mine.translate, theirs.translate, tolerance) &&
           Within(mine.rotate, theirs.rotate, tolerance) && Within(mine.scale, theirs.scale, tolerance);
}

bool NodeTransform::Equals(const NodeTransform& other) const { return NearlyEqual(other, true, 0.0); }

void NodeTransform::AimAt(NodeTransform& result, NodeTransform& target, bool useOrigin, bool setScale) {
    DecomposeIfStale();
    target.DecomposeIfStale();
    Point3 own = useOrigin ? origin + translate : translate;
    Point3 aim = useOrigin ? target.origin + target.translate : target.translate;
    Point3 d = aim - own;
    double dist = Length3(d);
    Point3 dir = dist != 0.0 ? d * (1.0 / dist) : d;
    Point3 back = -dir;

    Point3 angles;
    if (std::fabs(back.x) < 1e-4 && std::fabs(back.z) < 1e-4 && std::fabs(back.y) >= 1e-4) {
        angles = back.y > 0.0 ? Point3{-90.0, 0.0, 0.0} : Point3{90.0, 0.0, 0.0};
    } else {
        const Point3 up = {0.0, 1.0, 0.0};
        Point3 side = Cross(back, up);
        NormalizePoint3(side, side);
        Point3 up2 = Cross(back, side);
        NormalizePoint3(up2, up2);
        Matrix4 axes;
        axes.SetFromAxes(Zero3(), side, up2, back);
        double ex = 0.0;
        double ey = 0.0;
        double ez = 0.0;
        axes.ToEulerAngles(ex, ey, ez, "xyz");
        angles = {ex, ey, ez + 180.0};
    }
    NodeTransform aimed("trs", "xyz");
    aimed.rotate = angles;
    if (setScale) aimed.scale = {dist, dist, dist};
    result = aimed;
}

void NodeTransform::AimFromMatrices(NodeTransform& result, NodeTransform& first, NodeTransform& second) {
    Point3 p1;
    Point3 p2;
    TransformPoint3(p1, first.GetMatrix(), Zero3());
    TransformPoint3(p2, second.GetMatrix(), Zero3());
    Point3 z;
    NormalizePoint3(z, p1 - p2);
    if (Dot(z, z) < 1e-5) z = {0.0, 0.0, 1.0};
    Point3 x;
    NormalizePoint3(x, Point3{z.z, 0.0, -z.x});
    if (Dot(x, x) < 1e-5) x = {1.0, 0.0, 0.0};
    Point3 y;
    NormalizePoint3(y, Cross(z, x));
    Matrix4 axes;
    axes.SetFromAxes(Zero3(), x, y, z);
    NodeTransform aimed("trs", "xyz");
    aimed.SetMatrix(axes);
    aimed.Decompose();
    result = aimed;
}

void NodeTransform::Reset() {
    origin = Zero3();
    translate = Zero3();
    rotate = Zero3();
    scale = {1.0, 1.0, 1.0};
    valuesStale = 0;
    matrixStale = 1;
}

// The point as its lines write it at six decimals, with a value that would come out as
// "-0.000000" made 0: a decomposition that gives a tiny negative value on one read and 0 on
// the next (a text object's turn taken from its letters) saves the same.
static Point3 WithoutSignedZeros(const Point3& p) {
    auto value = [](double v) { return std::fabs(v) <= 5e-7 ? 0.0 : v; };
    return Point3{value(p.x), value(p.y), value(p.z)};
}

int NodeTransform::WriteStoredLines(CommandIO& stream) const {
    NodeTransform current = *this;
    current.DecomposeIfStale();
    const Point3 t = WithoutSignedZeros(current.translate);
    const Point3 r = WithoutSignedZeros(current.rotate);
    const Point3 s = WithoutSignedZeros(current.scale);
    const Point3 o = WithoutSignedZeros(current.origin);
    int result = 0;
    if (stream.PrintLine("translate %lf %lf %lf\n", t.x, t.y, t.z) != 0) result = -1;
    if (stream.PrintLine("rotate %lf %lf %lf\n", r.x, r.y, r.z) != 0) result = -1;
    if (scenetext::PrintToken(stream, "rotateOrder", current.rotateOrder) != 0) result = -1;
    if (stream.PrintLine("scale %lf %lf %lf\n", s.x, s.y, s.z) != 0) result = -1;
    if (stream.PrintLine("origin %lf %lf %lf\n", o.x, o.y, o.z) != 0) result = -1;
    return result;
}

int NodeTransform::ReadStoredValue(CommandIO& stream, StoredKey key) {
    if (key == StoredKey::RotateOrder) {
        // A token of at most six characters, of which the field keeps three.
        char token[7] = {};
        if (stream.NextToken(token, sizeof(token)) != 0) return -1;
        if (token[0] != '\0') SetRotateOrder(token);
        return 0;
    }
    // Read into scratch first: the point read stops at the first bad number and must not
    // leave a half-written field behind.
    double values[3] = {0.0, 0.0, 0.0};
    if (stream.ReadPoint3(values) != 0) return -1;
    Point3 value = {values[0], values[1], values[2]};
    switch (key) {
        case StoredKey::Translate:
            SetTranslate(value);
            break;
        case StoredKey::Rotate:
            SetRotate(value);
            break;
        case StoredKey::Scale:
            SetScale(value);
            break;
        case StoredKey::Origin:
            SetOrigin(value);
            break;
        case StoredKey::RotateOrder:
            break;
    }
    return 0;
}
