/*
 * Shared behaviour of the shaders: reading, writing, copying and comparing the placement
 * transform, plus neutral answers to the optional queries. SetTransform is where a placement
 * becomes a matrix; the "transform" command ends there too, while the copy paths take the finished
 * matrix along with its source values. Through hasTransform the result decides both whether
 * WriteBody writes anything and whether a ShaderBlock moves its footprint at all.
 */
#include "materials/Shader.h"

#include "foundation/CommandIO.h"
#include "foundation/Point3.h"

#include <cmath>
#include <cstring>

// A NaN component makes its comparison false, so a colour holding one is not nearly equal even to
// itself.
bool NearlyEquals(const FloatColor& a, const FloatColor& b) {
    constexpr float kTolerance = 0.001f;
    return std::fabs(a.red - b.red) <= kTolerance && std::fabs(a.green - b.green) <= kTolerance &&
           std::fabs(a.blue - b.blue) <= kTolerance && std::fabs(a.alpha - b.alpha) <= kTolerance;
}

const char* InterpolationName(int32_t code) {
    return code == 2 ? "Smooth" : "Linear";
}

int32_t InterpolationFromName(const char* text) {
    return text != nullptr && std::strcmp(text, "Smooth") == 0 ? 2 : 1;
}

Shader::Shader() {
    textureMatrix.SetIdentity();
}

// The matrix and hasTransform are copied with the transform they were derived from, so the three
// stay in step without a rebuild.
Shader::Shader(const Shader& other)
    : CommandEnabler(other),
      kind(other.kind),
      hasTransform(other.hasTransform),
      transform(other.transform),
      textureMatrix(other.textureMatrix) {}

int Shader::WriteBody(CommandIO& stream) {
    if (!hasTransform)
        return 0;
    const Point3& pivot = transform.GetOrigin();
    const Point3& translate = transform.GetTranslate();
    const Point3& rotate = transform.GetRotate();
    const Point3& scale = transform.GetScale();
    // The order is pivot, translate, rotate, scale, and ReadTransformCommand depends on it. %g
    // keeps six significant digits, so 0.12345678 is stored as 0.123457.
    stream.PrintLine("transform\n\t%g %g %g\n\t%g %g %g\n\t%g %g %g\n\t%g %g %g\n", pivot.x, pivot.y, pivot.z,
                     translate.x, translate.y, translate.z, rotate.x, rotate.y, rotate.z, scale.x, scale.y,
                     scale.z);
    return 0;
}

Shader& Shader::AssignSameClass(const Shader& other) {
    kind = other.kind;
    hasTransform = other.hasTransform;
    transform = other.transform;
    textureMatrix = other.textureMatrix;
    return *this;
}

// The matrix is not compared because it follows from the transform.
int32_t Shader::EqualsBase(const Shader& other) const {
    return kind == other.kind && hasTransform == other.hasTransform && transform.Equals(other.transform) ? 1 : 0;
}

void Shader::RelinkAfterImport(SceneX*, SceneX*, int32_t) {}

// Reads all four vectors before touching the shader, so a failed read leaves the old placement
// whole. It goes through SetTransform so that the matrix is rebuilt as well.
static int ReadTransformCommand(CommandIO& stream, CommandEnabler& object) {
    Point3 values[4];
    for (Point3& value : values) {
        double xyz[3];
        if (stream.ReadPoint3(xyz) != kCommandOk)
            return kCommandFailed;
        value = {xyz[0], xyz[1], xyz[2]};
    }
    NodeTransform fresh("trs", "xyz");
    fresh.SetOrigin(values[0]);
    fresh.SetTranslate(values[1]);
    fresh.SetRotate(values[2]);
    fresh.SetScale(values[3]);
    static_cast<Shader&>(object).SetTransform(fresh);
    return kCommandOk;
}

// The object is popped only after the name matches; on a wrong name it stays the receiver.
int Shader::EndCommand(CommandIO& stream, CommandEnabler& object) {
    char token[CommandIO::kTokenSize];
    if (stream.NextToken(token, sizeof token) != kCommandOk || std::strcmp(token, object.ClassName()) != 0)
        return kCommandFailed;
    stream.PopObject();
    return kCommandOk;
}

void Shader::RegisterBaseCommands() {
    RegisterCommand("transform", ReadTransformCommand);
    RegisterCommand("end", EndCommand);
}

bool Shader::Equals(const Shader& other) const {
    return EqualsBase(other) != 0;
}

void Shader::ResetToDefaults() {}

void Shader::ApplyEditorValues(std::span<DravShaderParam* const>) {}

bool Shader::RunEditor(qvWindow*, int32_t, int32_t, bool) {
    return false;
}

double Shader::AspectRatio() const {
    return 1.0;
}

double Shader::BlurReferenceSize() const {
    return 200.0;
}

// ShaderBlock takes the larger size of its two shaders, so one shader with this default outweighs
// a picture's smaller size.
void Shader::NativeResolution(int32_t& outWidth, int32_t& outHeight) const {
    outWidth = kUnlimitedResolution;
    outHeight = kUnlimitedResolution;
}

double Shader::MediaTime() const {
    return 0.0;
}

bool Shader::UsesHostLayer() const {
    return false;
}

bool Shader::UsesHostLayerIndex(int32_t) const {
    return false;
}

bool Shader::UsesBackgroundMedia() const {
    return false;
}

void Shader::CollectMedia(PointerArray&) {}

void Shader::RelinkImage(SceneX*) {}

void Shader::RefreshMedia() {}

void Shader::SetTransform(const NodeTransform& value) {
    transform = value;
    const Point3& translate = transform.GetTranslate();
    const Point3& rotate = transform.GetRotate();
    const Point3& scale = transform.GetScale();

    // The placement turns about the middle of the texture, not about the pivot: the
    // pivot is stored for the editors only.
    Matrix4 step;
    Matrix4 result;
    // Points are row vectors, so the first factor acts first: move the texture's middle to the
    // origin, turn, scale, move back. With scale 2 alone, u = 0.75 becomes 0.25, then 0.5, then
    // 1.0.
    result.SetTranslation(-0.5 + translate.x, -0.5 + translate.y, translate.z);
    step.SetEulerRotation(-rotate.x, -rotate.y, -rotate.z, "xyz");
    MultiplyMatrix4(result, result, step);
    step.SetScale(scale.x, scale.y, scale.z);
    MultiplyMatrix4(result, result, step);
    step.SetTranslation(0.5, 0.5, 0.0);
    MultiplyMatrix4(result, result, step);
    textureMatrix = result;
    // Judged by the matrix, not the values: a transform that sets only a pivot counts as none.
    hasTransform = !textureMatrix.IsIdentity();
}
