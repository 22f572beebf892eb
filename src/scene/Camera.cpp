#include "scene/Camera.h"

#include "foundation/CommandEnabler.h"
#include "foundation/CommandIO.h"
#include "foundation/SceneTextValues.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Words of the stored modes and projections, indexed by value.
static constexpr const char* kModeWords[] = {"ORBIT", "HANDHELD", "LOOKAT", "TRANSFORM"};

static const char* ModeWord(CameraMode mode) {
    auto index = static_cast<int32_t>(mode);
    // Any value outside the table places the camera like TRANSFORM and is written so.
    if (index < 0 || index > 3) index = 3;
    return kModeWords[index];
}

static const char* ProjectionWord(CameraProjection projection) {
    return projection == CameraProjection::Orthographic ? "ORTHOGRAPHIC" : "PERSPECTIVE";
}

// Copies at most size - 1 characters and always terminates the destination.
static void CopyBounded(char* out, size_t size, const char* text) {
    if (size == 0) return;
    size_t n = 0;
    if (text != nullptr) {
        while (n + 1 < size && text[n] != '\0') ++n;
        std::memcpy(out, text, n);
    }
    std::memset(out + n, 0, size - n);
}

// ---- Construction and copies -------------------------------------------------------------

Camera::Camera(SceneX& scene, int32_t kind, const char* name) : DAGNode(scene, kind, name) { SetDefaults(); }

Camera::Camera(SceneX& scene, int32_t kind, const char* name, const Camera& other)
    : DAGNode(scene, kind, name, other) {
    CopyAllValues(other);
}

Camera::Camera(SceneX& scene, int32_t kind, const Camera& other, int32_t copyMode)
    : DAGNode(scene, kind, other, copyMode) {
    CopyAllValues(other);
}

void Camera::CopyAllValues(const Camera& other) {
    CopyCameraValues(other);
    transformAimed = other.transformAimed;
    depthOfField = other.depthOfField;
    focusDistance = other.focusDistance;
    blurLevel = other.blurLevel;
}

void Camera::SetDefaults() {
    SetAperture(35.0);
    SetLens(50.0);
    SetAspect(1.0);
    SetOrthoWidth(400.0);
    SetEye({0.0, 0.0, 100.0});
    SetTarget({0.0, 0.0, 0.0});
    SetDistance(100.0);
    SetTumbleLeftRight(0.0);
    SetTumbleUpDown(0.0);
    SetRoll(0.0);
    SetClip(0.1, 30000.0);
    SetMode(CameraMode::Transform);
    SetProjection(CameraProjection::Perspective);
    SetLensType("3");
    SetUnderScan(0.0);
    SetScaleVertically(false);
    SetUnsavedFlag(false);
    SetUnsavedValueA(0.0);
    SetUnsavedValueB(0.0);
    StoredTransform().SetTransformOrder("trs");
    StoredTransform().SetRotateOrder("zyx");
}

void Camera::CopyCameraValues(const Camera& other) {
    mode = other.mode;
    std::memcpy(lensType, other.lensType, sizeof lensType);
    lensType[kLensTypeSize - 1] = '\0';
    projection = other.projection;
    lens = other.lens;
    aperture = other.aperture;
    aspect = other.aspect;
    clipNear = other.clipNear;
    clipFar = other.clipFar;
    orthoWidth = other.orthoWidth;
    eye = other.eye;
    target = other.target;
    distance = other.distance;
    tumbleLeftRight = other.tumbleLeftRight;
    tumbleUpDown = other.tumbleUpDown;
    roll = other.roll;
    underScan = other.underScan;
    scaleVertically = other.scaleVertically;
}

Camera& Camera::CopyFrom(const Camera& other) {
    if (&other == this) return *this;
    CopyNodeState(other);
    CopyCameraValues(other);
    return *this;
}

bool Camera::EqualValues(const SceneMember& other) const {
    (void)other;
    return true;
}

// ---- Values ------------------------------------------------------------------------------

void Camera::SetLensType(const char* text) { CopyBounded(lensType, sizeof lensType, text); }

void Camera::GetLensType(char* out, size_t outSize) const {
    if (out == nullptr) return;
    CopyBounded(out, outSize, lensType);
}

int Camera::SetLens(double value) {
    // Written so that a value that is not a number is refused too.
    if (!(value > 0.0)) return -1;
    lens = value;
    return 0;
}

int Camera::SetAperture(double value) {
    if (!(value > 0.0)) return -1;
    aperture = value;
    return 0;
}

int Camera::SetOrthoWidth(double value) {
    orthoWidth = value;
    return 0;
}

void Camera::SetClip(double nearDistance, double farDistance) {
    clipNear = nearDistance;
    clipFar = farDistance;
}

// ---- Local transform ---------------------------------------------------------------------

static Matrix4 EulerMatrix(double x, double y, double z, const char* order) {
    Matrix4 m;
    m.SetEulerRotation(x, y, z, order);
    return m;
}

static Matrix4 Translation(const Point3& v) {
    Matrix4 m;
    m.SetTranslation(v.x, v.y, v.z);
    return m;
}

static Matrix4 Product(const Matrix4& a, const Matrix4& b) {
    Matrix4 m;
    MultiplyMatrix4(m, a, b);
    return m;
}

// The local matrix of an aiming mode from its values; false in TRANSFORM mode.
static bool AimMatrix(CameraMode mode, const Point3& eye, const Point3& target, double distance,
                      double tumbleLeftRight, double tumbleUpDown, double roll, Matrix4& out) {
    Matrix4 rollMatrix = EulerMatrix(0.0, 0.0, roll, nullptr);
    // The tilt about x is applied first, then the turn about y.
    Matrix4 tumble = EulerMatrix(tumbleUpDown, tumbleLeftRight, 0.0, "zyx");
    switch (mode) {
        case CameraMode::Orbit:
            out = Product(Product(Product(rollMatrix, Translation({0.0, 0.0, distance})), tumble),
                          Translation(target));
            return true;
        case CameraMode::Handheld:
            out = Product(Product(rollMatrix, tumble), Translation(eye));
            return true;
        case CameraMode::LookAt: {
            Point3 z;
            NormalizePoint3(z, eye - target);
            if (Dot(z, z) < 1e-5) z = {0.0, 0.0, 1.0};
            Point3 x;
            NormalizePoint3(x, Cross({0.0, 1.0, 0.0}, z));
            if (Dot(x, x) < 1e-5) x = {1.0, 0.0, 0.0};
            Point3 y;
            NormalizePoint3(y, Cross(z, x));
            Matrix4 axes;
            axes.SetFromAxes(eye, x, y, z);
            out = roll != 0.0 ? Product(rollMatrix, axes) : axes;
            return true;
        }
        case CameraMode::Transform:
            break;
    }
    return false;
}

bool Camera::BuildModeMatrix(Matrix4& out) const {
    return AimMatrix(mode, eye, target, distance, tumbleLeftRight, tumbleUpDown, roll, out);
}

NodeTransform& Camera::GetLocalTransform() {
    NodeTransform& transform = StoredTransform();
    Matrix4 local;
    if (BuildModeMatrix(local)) {
        transform.SetMatrix(local);
        transformAimed = true;
    }
    return transform;
}

NodeTransform& Camera::TransformBeingRead() {
    transformAimed = false;
    return StoredTransform();
}

const Matrix4& Camera::GetWorldMatrix() {
    GetLocalTransform();
    return DAGNode::GetWorldMatrix();
}

// ---- Scene text --------------------------------------------------------------------------

// "%lf" keeps six decimals, which hold a lens of a few millimetres and up to seven digits
// and more; a smaller one would lose its digits (1e-7 reads back as 0, which the reader
// ignores), so it is written with all of them.
static int PrintLens(CommandIO& stream, double lens) {
    char text[64];
    std::snprintf(text, sizeof text, "%lf", lens);
    if (std::fabs(std::strtod(text, nullptr) - lens) > 1e-7 * std::fabs(lens))
        std::snprintf(text, sizeof text, "%.17g", lens);
    return stream.PrintLine("lens %s\n", text);
}

// A value as the reader gets it back from its "%lf" line.
static double AsWritten(double value) {
    // "%lf" of the largest double is over 300 characters: the text must hold it whole, or a
    // far value would be placed from a cut number other than the one its line holds.
    char text[512];
    std::snprintf(text, sizeof text, "%lf", value);
    return std::strtod(text, nullptr);
}

static Point3 AsWritten(const Point3& value) { return {AsWritten(value.x), AsWritten(value.y), AsWritten(value.z)}; }

int Camera::WriteBody(CommandIO& stream) {
    // A camera placed by its aiming values stands where they put it, and the next read
    // places it from them as written, six decimals each: its node lines are built from them
    // the same way. Written from the values as they stand, a save of what was read moved
    // the camera in its last digit; written from the stored transform, a framing that had
    // changed the values only was saved where the camera stood before it. A transform read
    // and not placed since is written as read.
    NodeTransform& stored = StoredTransform();
    const NodeTransform kept = stored;
    Matrix4 aimed;
    if (transformAimed && AimMatrix(mode, AsWritten(eye), AsWritten(target), AsWritten(distance),
                                    AsWritten(tumbleLeftRight), AsWritten(tumbleUpDown), AsWritten(roll), aimed))
        stored.SetMatrix(aimed);
    int result = DAGNode::WriteBody(stream);
    stored = kept;
    auto line = [&result](int written) {
        if (written != 0) result = -1;
    };
    line(stream.PrintLine("mode %s\n", ModeWord(mode)));
    line(scenetext::PrintToken(stream, "lens-type", lensType));
    line(stream.PrintLine("projection %s\n", ProjectionWord(projection)));
    line(stream.PrintLine("aspect %lf\n", aspect));
    line(PrintLens(stream, lens));
    line(stream.PrintLine("aperture %lf\n", aperture));
    line(stream.PrintLine("clip %lf %lf\n", clipNear, clipFar));
    line(stream.PrintLine("eye %lf %lf %lf\n", eye.x, eye.y, eye.z));
    line(stream.PrintLine("target %lf %lf %lf\n", target.x, target.y, target.z));
    line(stream.PrintLine("distance %lf\n", distance));
    line(stream.PrintLine("tumble-left-right %lf\n", tumbleLeftRight));
    line(stream.PrintLine("tumble-up-down %lf\n", tumbleUpDown));
    line(stream.PrintLine("roll %lf\n", roll));
    line(stream.PrintLine("ortho-width %lf\n", orthoWidth));
    line(stream.PrintLine("under-scan %lf\n", underScan));
    line(stream.PrintLine("scale-vertically %i\n", scaleVertically ? 1 : 0));
    return result;
}

// Handlers of the camera keywords. A value that cannot be read fails the line (the reader
// reports it) and leaves the field as it was.

template <NodeTransform::StoredKey Key>
static int StoredTransformCommand(CommandIO& stream, CommandEnabler& object) {
    // The stored lines go into the node transform as read: rebuilding it from camera
    // values not read yet would throw away the lines before them.
    auto& camera = static_cast<Camera&>(object);
    return camera.TransformBeingRead().ReadStoredValue(stream, Key) == 0 ? kCommandOk : kCommandFailed;
}

static int ModeCommand(CommandIO& stream, CommandEnabler& object) {
    char word[CommandIO::kTokenSize] = {};
    if (stream.NextToken(word, sizeof word) != kCommandOk) return kCommandFailed;
    word[sizeof word - 1] = '\0';
    static constexpr struct {
        const char* word;
        CameraMode mode;
    } kWords[] = {{"TRANSFORM", CameraMode::Transform},
                  {"HANDHELD", CameraMode::Handheld},
                  {"LOOKAT", CameraMode::LookAt},
                  {"ORBIT", CameraMode::Orbit}};
    for (const auto& entry : kWords) {
        if (std::strcmp(word, entry.word) == 0) {
            static_cast<Camera&>(object).SetMode(entry.mode);
            return kCommandOk;
        }
    }
    // A word the camera does not know (a mode in lower case, say) is not worth losing the
    // whole scene over: warn and keep the mode.
    char message[CommandEnabler::kReadingMessageSize];
    std::snprintf(
        message, sizeof message,
        "Warning: Recovering from scene data error for command <<mode>> for class <<%s>> at byte %d.",
        object.ClassName(), stream.BytePosition());
    CommandEnabler::SetReadingMessage(message);
    return kCommandOk;
}

static int LensTypeCommand(CommandIO& stream, CommandEnabler& object) {
    char token[CommandIO::kTokenSize] = {};
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    token[sizeof token - 1] = '\0';
    static_cast<Camera&>(object).SetLensType(token);
    return kCommandOk;
}

static int ProjectionCommand(CommandIO& stream, CommandEnabler& object) {
    char word[CommandIO::kTokenSize] = {};
    if (stream.NextToken(word, sizeof word) != kCommandOk) return kCommandFailed;
    word[sizeof word - 1] = '\0';
    auto& camera = static_cast<Camera&>(object);
    if (std::strcmp(word, "ORTHOGRAPHIC") == 0) {
        camera.SetProjection(CameraProjection::Orthographic);
        return kCommandOk;
    }
    if (std::strcmp(word, "PERSPECTIVE") == 0) {
        camera.SetProjection(CameraProjection::Perspective);
        return kCommandOk;
    }
    return kCommandFailed;
}

template <auto Setter>
static int DoubleCommand(CommandIO& stream, CommandEnabler& object) {
    double value = 0.0;
    if (stream.ReadDouble(&value) != kCommandOk) return kCommandFailed;
    (static_cast<Camera&>(object).*Setter)(value);
    return kCommandOk;
}

// The focal lengths a camera can project with, and the film widths it projects them on, in
// one unit: a lens of 1e-7 turns the view inside out, and one of 4294967295 shows a single
// point of the scene; a film width of 1e-7 does the same from the other side (and its six
// decimals save as 0, which the reader ignores). The lower bound keeps the saved "%lf"
// (six decimals) exact to the value read back.
static constexpr double kMinLens = 0.01;
static constexpr double kMaxLens = 100000.0;

// A lens or film width of 0 or below is ignored, as the setter refuses it; a positive one
// outside what the camera can project fails the line.
template <auto Setter>
static int LensCommand(CommandIO& stream, CommandEnabler& object) {
    double value = 0.0;
    if (stream.ReadDouble(&value) != kCommandOk) return kCommandFailed;
    if (value > 0.0 && (value < kMinLens || value > kMaxLens)) {
        CommandEnabler::RefuseRead();
        return kCommandFailed;
    }
    (static_cast<Camera&>(object).*Setter)(value);
    return kCommandOk;
}

static int ClipCommand(CommandIO& stream, CommandEnabler& object) {
    double nearDistance = 0.0;
    double farDistance = 0.0;
    if (stream.ReadDouble(&nearDistance) != kCommandOk || stream.ReadDouble(&farDistance) != kCommandOk)
        return kCommandFailed;
    static_cast<Camera&>(object).SetClip(nearDistance, farDistance);
    return kCommandOk;
}

template <auto Setter>
static int PointCommand(CommandIO& stream, CommandEnabler& object) {
    double xyz[3] = {0.0, 0.0, 0.0};
    if (stream.ReadPoint3(xyz) != kCommandOk) return kCommandFailed;
    (static_cast<Camera&>(object).*Setter)(Point3{xyz[0], xyz[1], xyz[2]});
    return kCommandOk;
}

static int ScaleVerticallyCommand(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
    static_cast<Camera&>(object).SetScaleVertically(value != 0);
    return kCommandOk;
}

void Camera::RegisterCommands() {
    using Key = NodeTransform::StoredKey;
    DAGNode::RegisterCommands();
    RegisterCommand("translate", &StoredTransformCommand<Key::Translate>);
    RegisterCommand("rotate", &StoredTransformCommand<Key::Rotate>);
    RegisterCommand("rotateOrder", &StoredTransformCommand<Key::RotateOrder>);
    RegisterCommand("scale", &StoredTransformCommand<Key::Scale>);
    RegisterCommand("origin", &StoredTransformCommand<Key::Origin>);
    RegisterCommand("mode", &ModeCommand);
    RegisterCommand("lens-type", &LensTypeCommand);
    RegisterCommand("projection", &ProjectionCommand);
    RegisterCommand("aspect", &DoubleCommand<&Camera::SetAspect>);
    RegisterCommand("lens", &LensCommand<&Camera::SetLens>);
    RegisterCommand("aperture", &LensCommand<&Camera::SetAperture>);
    RegisterCommand("clip", &ClipCommand);
    RegisterCommand("eye", &PointCommand<&Camera::SetEye>);
    RegisterCommand("target", &PointCommand<&Camera::SetTarget>);
    RegisterCommand("distance", &DoubleCommand<&Camera::SetDistance>);
    RegisterCommand("tumble-left-right", &DoubleCommand<&Camera::SetTumbleLeftRight>);
    RegisterCommand("tumble-up-down", &DoubleCommand<&Camera::SetTumbleUpDown>);
    RegisterCommand("roll", &DoubleCommand<&Camera::SetRoll>);
    RegisterCommand("ortho-width", &DoubleCommand<&Camera::SetOrthoWidth>);
    RegisterCommand("under-scan", &DoubleCommand<&Camera::SetUnderScan>);
    RegisterCommand("scale-vertically", &ScaleVerticallyCommand);
    RegisterEndCommand();
}

// ---- Camera state ------------------------------------------------------------------------

CameraState& CameraState::operator=(const CameraState& other) {
    eye = other.eye;
    target = other.target;
    distance = other.distance;
    tumbleLeftRight = other.tumbleLeftRight;
    tumbleUpDown = other.tumbleUpDown;
    roll = other.roll;
    depthOfField = other.depthOfField;
    focusDistance = other.focusDistance;
    blurLevel = other.blurLevel;
    return *this;
}

void CameraState::Capture(const Camera& camera, CameraState& state, bool withLens) {
    state.eye = camera.GetEye();
    state.target = camera.GetTarget();
    state.distance = camera.GetDistance();
    state.tumbleLeftRight = camera.GetTumbleLeftRight();
    state.tumbleUpDown = camera.GetTumbleUpDown();
    state.roll = camera.GetRoll();
    state.depthOfField = camera.GetUnsavedFlag();
    state.focusDistance = camera.GetUnsavedValueA();
    state.blurLevel = camera.GetUnsavedValueB();
    if (!withLens) return;
    state.mode = static_cast<int32_t>(camera.GetMode());
    state.projection = static_cast<int32_t>(camera.GetProjection());
    camera.GetLensType(state.lensType, sizeof state.lensType);
    state.aperture = camera.GetAperture();
    state.orthoWidth = camera.GetOrthoWidth();
}

void CameraState::ApplyTo(Camera& camera, const CameraState& state, bool withLens) {
    camera.SetEye(state.eye);
    camera.SetTarget(state.target);
    camera.SetDistance(state.distance);
    camera.SetTumbleLeftRight(state.tumbleLeftRight);
    camera.SetTumbleUpDown(state.tumbleUpDown);
    camera.SetRoll(state.roll);
    camera.SetUnsavedFlag(state.depthOfField);
    camera.SetUnsavedValueA(state.focusDistance);
    camera.SetUnsavedValueB(state.blurLevel);
    if (!withLens) return;
    camera.SetMode(static_cast<CameraMode>(state.mode));
    camera.SetProjection(static_cast<CameraProjection>(state.projection));
    // The state's field may come from anywhere; never read past its 8 bytes.
    char text[Camera::kLensTypeSize + 1] = {};
    std::memcpy(text, state.lensType, sizeof state.lensType);
    camera.SetLensType(text);
    camera.SetAperture(state.aperture);
    camera.SetOrthoWidth(state.orthoWidth);
}
