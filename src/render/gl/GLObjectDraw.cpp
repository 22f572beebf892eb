#include "render/gl/GLObjectDraw.h"

#include "render/MediaCache.h"
#include "render/RenderFrameSource.h"
#include "render/ShadowMap.h"
#include "render/ViewRenderState.h"
#include "render/gl/GLMaterialTextures.h"
#include "render/gl/GLSLProgram.h"
#include "render/gl/GLSharedContexts.h"
#include "render/gl/GLViewOverlays.h"

#include "extrude/ObjectX.h"
#include "foundation/Matrix4.h"
#include "materials/MaterialChannel.h"
#include "materials/MaterialStack.h"
#include "materials/MaterialX.h"
#include "mesh/PackedObjDB.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "objects/Profile.h"
#include "scene/CameraX.h"
#include "scene/LightX.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

double ObjectDrawOpacity(Object& object, const ViewRenderState& state) {
    if (state.vectorMode) return object.IsSelected() ? state.vectorSelectedOpacity : state.vectorOpacity;
    if (state.isFinal) return object.Opacity();
    return 1.0;
}

static MaterialStackArray* StacksOf(Object& object, bool front) {
    MaterialStackArray* stacks = object.AppliedMaterialStacks(front);
    if (!front && (stacks == nullptr || stacks->IsEmpty())) stacks = object.AppliedMaterialStacks(true);
    return stacks;
}

template <class Test>
static bool AnyStack(Object& object, Test test) {
    MaterialStackArray* stacks = StacksOf(object, true);
    if (stacks == nullptr) return false;
    for (int32_t i = 0; i < stacks->Count(); ++i)
        if (test((*stacks)[i])) return true;
    return false;
}

static bool StackHasTransparency(const MaterialStack& stack) { return stack.NeedsBlending(false, nullptr); }

bool UsesHiddenLineOrMatte(Object& object, const ViewRenderState& state) {
    return AnyStack(object, [&](const MaterialStack& s) {
        return s.UsesMaterialStyle(kStyleHiddenLine) || (state.isFinal && s.UsesMaterialStyle(kStyleMatte));
    });
}

bool NeedsTransparentPass(Object& object, const ViewRenderState& state) {
    const bool glsl = GLSLEnabled(state.isFinal);
    const bool faded = ObjectDrawOpacity(object, state) < 1.0;
    return AnyStack(object, [&](const MaterialStack& s) {
        if (glsl && s.UsesMaterialStyle(kStyleShadowCatcher)) return true;
        return (faded || StackHasTransparency(s)) && !s.UsesMaterialStyle(kStyleMatte) &&
               !s.UsesMaterialStyle(kStyleShadowCatcher);
    });
}

bool IsTransparent(Object& object, const ViewRenderState& state) {
    const bool faded = ObjectDrawOpacity(object, state) < 1.0;
    return AnyStack(object, [&](const MaterialStack& s) { return faded || StackHasTransparency(s); });
}

bool UsesLineStyles(Object& object) {
    return AnyStack(object, [](const MaterialStack& s) {
        return s.UsesMaterialStyle(kStyleWireframe) || s.UsesMaterialStyle(kStyleHiddenLine);
    });
}

static int DrawingMode(const ViewRenderState& state) {
    if (state.vectorMode) return DAGNode::kModePreview2D;
    return state.isFinal ? DAGNode::kModeRender : DAGNode::kModePreview;
}

void PrepareDisplayGeometry(Object& object, SceneX&, const ViewRenderState& state) {
    Object::DisplayGeometrySettings settings;
    if (UsesLineStyles(object)) settings.flags |= Object::DisplayGeometrySettings::kPartOutlines;
    settings.lightDirection = Point3{0.0, 0.0, 1.0};
    if (AnyStack(object, [](const MaterialStack& s) { return s.UsesMaterialStyle(kStyleCartoon); })) {
        // Cartoon parts take their ramp coordinate from the second light's side of the scene.
        settings.flags |= Object::DisplayGeometrySettings::kCartoon;
        SceneX* own = object.GetScene();
        if (Light* light = own != nullptr && own->LightCount() >= 2 ? own->GetLight(1) : nullptr) {
            Point3 direction;
            TransformPoint3(direction, light->GetWorldMatrix(), Point3{0.0, 0.0, 1.0});
            if (Dot(direction, direction) > 0.0) NormalizePoint3(direction, direction);
            settings.lightDirection = direction;
        }
    }
    if (IsTransparent(object, state)) {
        settings.flags |= Object::DisplayGeometrySettings::kBackToFront;
        SceneX* own = object.GetScene();
        CameraX* camera = own != nullptr && state.cameraName.Length() > 0
                              ? own->FindCamera(std::string(state.cameraName.View()).c_str())
                              : nullptr;
        if (camera != nullptr) settings.eyePoint = camera->GetLocalTransform().GetTranslate();
    }
    settings.matrix = object.GetWorldMatrix();
    settings.gridParameters = Point3{15.0, 15.0, 25.0};
    object.DisplayGeometryForMode(DrawingMode(state), &settings);
}

GLuint SolidColorTexture(const FloatColor& color) {
    auto byte = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    const uint8_t rgba[4] = {byte(color.red), byte(color.green), byte(color.blue), byte(color.alpha)};
    const uint32_t key =
        uint32_t(rgba[0]) | uint32_t(rgba[1]) << 8 | uint32_t(rgba[2]) << 16 | uint32_t(rgba[3]) << 24;
    static std::map<uint32_t, GLuint>& cache = *new std::map<uint32_t, GLuint>;
    if (auto found = cache.find(key); found != cache.end() && glIsTexture(found->second))
        return found->second;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    cache[key] = texture;
    return texture;
}

void ForgetSolidColorTextures() {
    // The names die with their contexts; glIsTexture tells a stale one on the next use.
}

static bool RespondsToLighting(const MaterialX& material) {
    const int32_t style = material.GetStyle();
    return !material.IgnoresLighting() && style != kStyleAbsolute && style != kStyleMatte;
}

namespace {

// The material program's uniforms of one draw, gathered before the program is chosen: the
// values tell which specialised build of the program the draw needs, and are then set on it.
class ProgramUniforms {
public:
    void Float(const char* name, double value) { Add(name, kFloat, {GLfloat(value)}); }
    void Int(const char* name, int value) { Add(name, kInt, {}, {value}); }
    void Vec2(const char* name, double x, double y) { Add(name, kVec2, {GLfloat(x), GLfloat(y)}); }
    void Vec3(const char* name, double x, double y, double z) {
        Add(name, kVec3, {GLfloat(x), GLfloat(y), GLfloat(z)});
    }
    void Matrix(const char* name, const Matrix4& m) {
        std::vector<GLfloat> values(16);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) values[size_t(r * 4 + c)] = GLfloat(m.m[r][c]);
        Add(name, kMatrix, std::move(values));
    }
    void Floats(const char* name, const GLfloat* values, int count) {
        Add(name, kFloats, std::vector<GLfloat>(values, values + count));
    }
    void Ints(const char* name, const GLint* values, int count) {
        Add(name, kInts, {}, std::vector<GLint>(values, values + count));
    }
    void Vec2s(const char* name, const GLfloat* values, int count) {
        Add(name, kVec2s, std::vector<GLfloat>(values, values + 2 * count));
    }
    void Vec4s(const char* name, const GLfloat* values, int count) {
        Add(name, kVec4s, std::vector<GLfloat>(values, values + 4 * count));
    }
    /// Row-vector matrices, 16 values each, in OpenGL's column-major order.
    void Matrices(const char* name, const GLfloat* values, int count) {
        Add(name, kMatrices, std::vector<GLfloat>(values, values + 16 * count));
    }

    /// The features the values leave the fragment shader to compute; a value this draw did
    /// not set leaves its feature in.
    GLSLFeatures Features() const {
        GLSLFeatures f;
        auto number = [&](const char* name, auto test) {
            const Entry* entry = Find(name);
            if (entry == nullptr) return true;
            return bool(entry->kind == kInt ? test(float(entry->ints[0])) : test(entry->floats[0]));
        };
        f.shadows = 0;
        if (const Entry* slots = Find("shad_light_index"); slots == nullptr)
            f.shadows = kMaxProgramShadows;
        else
            while (f.shadows < int(slots->ints.size()) && slots->ints[size_t(f.shadows)] >= 0) ++f.shadows;
        f.catcher = number("color_amount", [](float v) { return v != 1.0f; });
        f.fresnel = number("fresnel_falloff_start", [](float v) { return v >= 0.0f; });
        f.lighting = number("lighting_amount", [](float v) { return v > 0.0f; });
        auto positive = [](float v) { return v > 0.0f; };
        for (int set = 0; set < 2; ++set) {
            const std::string suffix = set == 0 ? "" : "2";
            f.bump[set] = number(("bump_amount" + suffix).c_str(), [](float v) { return v != 0.0f; });
            f.specular[set] = number(("specular_amount" + suffix).c_str(), positive);
            f.specularTexture[set] = number(("specular_texture_amount" + suffix).c_str(), positive);
            f.reflection[set] = number(("reflection_amount" + suffix).c_str(), positive);
        }
        if (const Entry* types = Find("light_types"); types != nullptr && types->ints.size() == 8) {
            for (int i = 0; i < 8; ++i) {
                const GLint type = types->ints[size_t(i)];
                f.lights[i] = int8_t(type < 0 ? 0 : type == int(LightType::Spot) ? 2 : 1);
            }
        }
        return f;
    }

    /// Sets every value on the program current.
    void Apply() const {
        const GLExtensionProcs& p = GLProcs();
        for (const Entry& entry : entries) {
            const GLint location = GLSLUniform(entry.name.c_str());
            if (location < 0) continue;
            const GLfloat* f = entry.floats.data();
            switch (entry.kind) {
                case kFloat: p.uniform1f(location, f[0]); break;
                case kInt: p.uniform1i(location, entry.ints[0]); break;
                case kVec2: p.uniform2f(location, f[0], f[1]); break;
                case kVec3: p.uniform3f(location, f[0], f[1], f[2]); break;
                case kMatrix: p.uniformMatrix4fv(location, 1, GL_FALSE, f); break;
                case kFloats: p.uniform1fv(location, GLsizei(entry.floats.size()), f); break;
                case kInts: p.uniform1iv(location, GLsizei(entry.ints.size()), entry.ints.data()); break;
                case kVec2s: p.uniform2fv(location, GLsizei(entry.floats.size() / 2), f); break;
                case kVec4s: p.uniform4fv(location, GLsizei(entry.floats.size() / 4), f); break;
                case kMatrices:
                    p.uniformMatrix4fv(location, GLsizei(entry.floats.size() / 16), GL_FALSE, f);
                    break;
            }
        }
    }

private:
    enum Kind { kFloat, kInt, kVec2, kVec3, kMatrix, kFloats, kInts, kVec2s, kVec4s, kMatrices };
    struct Entry {
        std::string name;
        Kind kind;
        std::vector<GLfloat> floats;
        std::vector<GLint> ints;
    };
    void Add(const char* name, Kind kind, std::vector<GLfloat> floats, std::vector<GLint> ints = {}) {
        entries.push_back(Entry{name, kind, std::move(floats), std::move(ints)});
    }
    // The last value set under the name.
    const Entry* Find(const char* name) const {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }
    std::vector<Entry> entries;
};

}  // namespace

// The shadow slots of the program: one per light with a depth map of this pass, in the
// lights' order (the order the pass made the maps and their textures in).
static void SetShadowUniforms(SceneX& scene, const ViewRenderState& state, ProgramUniforms& u) {
    GLint index[kMaxProgramShadows] = {-1, -1, -1, -1};
    GLfloat matrices[kMaxProgramShadows * 16] = {};
    GLfloat darkness[kMaxProgramShadows] = {};
    GLfloat extents[kMaxProgramShadows * 4] = {};
    GLfloat image[kMaxProgramShadows * 4] = {};
    GLfloat clip[kMaxProgramShadows * 2] = {};
    GLint taps[kMaxProgramShadows] = {};
    GLfloat step[kMaxProgramShadows] = {};
    GLfloat weights[kMaxProgramShadows * kMaxShadowTaps] = {};
    int slot = 0;
    const bool wanted = ProgramReadsShadowMap(state.isFinal);
    for (int i = 0; wanted && i < std::min(scene.LightCount(), 8) && slot < kMaxProgramShadows; ++i) {
        auto* light = dynamic_cast<LightX*>(scene.GetLight(i));
        auto* map = light != nullptr ? dynamic_cast<ShadowMap*>(light->GetShadowImage()) : nullptr;
        if (map == nullptr || map->LightCamera() == nullptr || state.shadowTextures[slot] == 0) continue;
        const Matrix4& m = map->GetLightMatrix();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) matrices[slot * 16 + r * 4 + c] = GLfloat(m.m[r][c]);
        index[slot] = i;
        darkness[slot] = GLfloat(1.0 - light->GetShadowDarkness());
        double e[6];
        map->GetExtents(e);
        const GLfloat box[4] = {GLfloat(e[0]), GLfloat(e[1]), GLfloat(e[3] - e[0]), GLfloat(e[4] - e[1])};
        std::copy(box, box + 4, extents + slot * 4);
        const GLfloat sizes[4] = {GLfloat(map->GetWidth()), GLfloat(map->GetHeight()),
                                  GLfloat(map->IsDirectional() ? 0.0 : map->GetPerspectiveScale()),
                                  GLfloat(map->TexelSize())};
        std::copy(sizes, sizes + 4, image + slot * 4);
        clip[slot * 2] = GLfloat(map->LightCamera()->GetClipNear());
        clip[slot * 2 + 1] = GLfloat(map->LightCamera()->GetClipFar());
        const std::vector<double>& soft = map->SoftWeights();
        if (soft.size() >= 3 && soft.size() <= size_t(kMaxShadowTaps)) {
            taps[slot] = GLint(soft.size() / 2);
            // A draft map's filter, and a final one capped in size, has fewer texels than the
            // light's softness asks for: its taps spread out to reach as far, so the soft
            // edges are as wide as a full filter's.
            const double wanted = 2.0 * light->GetShadowSoftness() - 1.0;
            const double spread = std::max(1.0, wanted / std::max(map->FilterSize(), 1));
            step[slot] = GLfloat(map->SoftStep() * spread);
            for (size_t k = 0; k < soft.size(); ++k) weights[slot * kMaxShadowTaps + int(k)] = GLfloat(soft[k]);
        } else {
            weights[slot * kMaxShadowTaps] = 1.0f;
        }
        ++slot;
    }
    u.Ints("shad_light_index", index, kMaxProgramShadows);
    if (slot == 0) return;
    u.Matrices("shad_matrix", matrices, kMaxProgramShadows);
    u.Floats("shad_darkness", darkness, kMaxProgramShadows);
    u.Vec4s("shad_extents", extents, kMaxProgramShadows);
    u.Vec4s("shad_image", image, kMaxProgramShadows);
    u.Vec2s("shad_clip", clip, kMaxProgramShadows);
    u.Ints("shad_taps", taps, kMaxProgramShadows);
    u.Floats("shad_step", step, kMaxProgramShadows);
    u.Floats("shad_weights", weights, kMaxProgramShadows * kMaxShadowTaps);
    u.Float("shadOffset", GLSL().glslShadowOffset);
}

static void SetMaterialUniforms(Object& object, const MaterialX& material, double visibility, SceneX& scene,
                                const ViewRenderState& state, ProgramUniforms& u) {
    const int32_t style = material.GetStyle();
    CameraX* camera = state.cameraName.Length() > 0
                          ? scene.FindCamera(std::string(state.cameraName.View()).c_str())
                          : nullptr;
    const Point3 eye = camera != nullptr ? camera->GetLocalTransform().GetTranslate() : Point3{};
    u.Vec3("camera_position", eye.x, eye.y, eye.z);
    const Matrix4& world = object.GetWorldMatrix();
    u.Matrix("modelview_matrix", world);
    NodeTransform decomposed = NodeTransform::FromMatrix(world, Point3{}, "trs", "xyz");
    u.Matrix("normal_matrix", decomposed.GetRotationMatrix());
    u.Int("lighting_amount", RespondsToLighting(material) ? 1 : 0);
    u.Float("object_visibility", visibility);
    u.Float("color_amount", style == kStyleShadowCatcher ? (state.isFinal ? 0.0 : 0.5) : 1.0);
    u.Float("opacity_amount", 1.0 - material.GetTransparencyAmount(true));
    double sharpness = 0.0, brightness = 0.0;
    material.GetSpecular(sharpness, brightness, true);
    u.Float("specular_amount", brightness);
    // The channel textures the program reads on units 1 to 3.
    const bool textured = MaterialUsesTextures(&material, state);
    // The texture amounts of one channel set; the second set's names end in "2".
    auto setTextureUniforms = [&](bool firstSet) {
        const int32_t channel = firstSet ? 0 : 5;
        const std::string suffix = firstSet ? "" : "2";
        const MediaEntry* specularTexture = textured ? material.GetChannelTexture(channel + 1) : nullptr;
        const MediaEntry* bumpTexture = textured ? material.GetChannelTexture(channel + 2) : nullptr;
        u.Float(("specular_texture_amount" + suffix).c_str(), specularTexture != nullptr ? 1.0 : 0.0);
        const double bumpX = bumpTexture != nullptr && bumpTexture->Width() > 0 ? 1.0 / bumpTexture->Width() : 0.0;
        const double bumpY = bumpTexture != nullptr && bumpTexture->Height() > 0 ? 1.0 / bumpTexture->Height() : 0.0;
        u.Vec2(("bump_offset" + suffix).c_str(), bumpX, bumpY);
        u.Float(("bump_amount" + suffix).c_str(), bumpX != 0.0 ? material.GetBumpAmount(firstSet) : 0.0);
        const bool reflects =
            textured && material.GetChannelTexture(channel + 4) != nullptr && material.ReflectivityHasEffect(firstSet);
        u.Float(("reflection_amount" + suffix).c_str(), reflects ? material.GetReflectivityAmount(firstSet) : 0.0);
    };
    setTextureUniforms(true);
    GLint types[8];
    for (int i = 0; i < 8; ++i) {
        types[i] = -1;
        if (i < scene.LightCount() && glIsEnabled(GLenum(GL_LIGHT0 + i)))
            if (Light* light = scene.GetLight(i)) types[i] = int(light->GetLightType());
    }
    u.Ints("light_types", types, 8);
    const bool fresnel = style == kStyleFresnel;
    u.Float("fresnel_falloff_start", fresnel ? material.GetFresnelStart() : -1.0);
    u.Float("fresnel_falloff_end", material.GetFresnelEnd());
    u.Float("fresnel_falloff_tightness", material.GetFresnelBlend());
    if (fresnel) {
        u.Float("opacity_amount2", 1.0 - material.GetTransparencyAmount(false));
        material.GetSpecular(sharpness, brightness, false);
        u.Float("specular_amount2", brightness);
        setTextureUniforms(false);
    }
    SetShadowUniforms(scene, state, u);
}

static void BindTexture2D(int unit, GLuint texture) {
    if (GLProcs().activeTexture != nullptr) GLProcs().activeTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture);
}

void ApplyMaterialState(Object& object, const MaterialStackItem* item, const FloatColor* ambient,
                        ViewRenderState& state) {
    const MaterialX* material = item != nullptr ? item->GetMaterialX() : nullptr;
    if (material == nullptr) return;
    PrepareTextures(*item, state.isFinal);
    const bool glsl = GLSLEnabled(state.isFinal);
    const int32_t style = material->GetStyle();
    const double visibility = ObjectDrawOpacity(object, state);
    const double transparency = material->GetTransparencyAmount(true);
    const FloatColor base = material->GetBaseColor();
    const bool responds = RespondsToLighting(*material);
    const bool flat = state.vectorMode || (!responds && !(glsl && style == kStyleAbsolute)) ||
                      style == kStyleMatte || (style == kStyleShadowCatcher && !glsl) ||
                      style == kStyleCartoon;
    if (flat) {
        if (glsl) StopGLSLProgram();
        glDisable(GL_LIGHTING);
        const GLfloat black[4] = {0, 0, 0, 1};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
        const float faded = float((1.0 - transparency) * visibility);
        if (style == kStyleMatte)
            glColor4f(1, 1, 1, 1);
        else if (style == kStyleShadowCatcher)
            glColor4f(0, 0, 0, 1);
        else if (style == kStyleWireframe || style == kStyleHiddenLine)
            glColor4f(base.red, base.green, base.blue, faded);
        else if (style == kStyleCartoon || state.shadingMode == 2)
            glColor4f(base.alpha, base.alpha, base.alpha, faded);
        else
            glColor4f(base.red * base.alpha, base.green * base.alpha, base.blue * base.alpha,
                      float(visibility));
        return;
    }
    SceneX* scene = object.GetScene();
    const bool programStyle = style == kStyleStandard || style == kStyleAbsolute ||
                              style == kStyleShadowCatcher || style == kStyleFresnel;
    if (!state.shadowDepthPass && programStyle && glsl && scene != nullptr) {
        UseGLSLProgram(false);
        if (GLSL().glslProgram != 0 && GLSLEnabled(state.isFinal)) {
            ProgramUniforms uniforms;
            SetMaterialUniforms(object, *material, visibility, *scene, state, uniforms);
            UseGLSLProgramFor(uniforms.Features());
            uniforms.Apply();
        }
    }
    if (responds)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
    const float alpha = float((1.0 - transparency) * visibility);
    const GLfloat ambientMaterial[4] = {ambient != nullptr ? ambient->red : 0.0f,
                                        ambient != nullptr ? ambient->green : 0.0f,
                                        ambient != nullptr ? ambient->blue : 0.0f, alpha};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambientMaterial);
    const GLfloat diffuse[4] = {1, 1, 1, float(visibility)};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    double sharpness = 0.0, brightness = 0.0;
    material->GetSpecular(sharpness, brightness, true);
    const GLfloat specular[4] = {GLfloat(brightness), GLfloat(brightness), GLfloat(brightness),
                                 GLfloat(brightness)};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, GLfloat(std::clamp(sharpness, 1.0, 128.0)));
}

// The colour texture of the part: the program reads it on unit 0 (with the shadow map on
// unit 4); the fixed-function path modulates the lit white material with it. The baked
// colour channel (image maps and all) where the material's textures are used, else one
// texel of the base colour.
static void BindMaterialTextures(Object& object, const MaterialStackItem* item,
                                 const ViewRenderState& state) {
    const MaterialX* material = item != nullptr ? item->GetMaterialX() : nullptr;
    const double visibility = ObjectDrawOpacity(object, state);
    glDisable(GL_TEXTURE_1D);
    if (material == nullptr || material->GetStyle() == kStyleMatte) {
        glDisable(GL_TEXTURE_2D);
        return;
    }
    FloatColor base = material->GetBaseColor();
    if (material->GetStyle() == kStyleCartoon) {
        // The ramp's tones by the vertices' light coordinate, unlit.
        MediaEntry* ramp = MaterialUsesTextures(material, state) ? material->GetChannelTexture(0) : nullptr;
        if (ramp != nullptr && ramp->GetTexture() != 0) {
            const float alpha = float((1.0 - material->GetTransparencyAmount(true)) * visibility);
            glDisable(GL_TEXTURE_2D);
            glEnable(GL_TEXTURE_1D);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glColor4f(1, 1, 1, alpha);
            const GLfloat diffuse[4] = {1, 1, 1, alpha};
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
            glBindTexture(GL_TEXTURE_1D, ramp->GetTexture());
            glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            return;
        }
    }
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(1, 1, 1, float(visibility));
    // A set's colour: its baked channel, else one texel of its base colour.
    auto bindColour = [&](int unit, int32_t channel, const FloatColor& baseColour) {
        MediaEntry* colour = MaterialUsesTextures(material, state) ? material->GetChannelTexture(channel) : nullptr;
        if (colour != nullptr && colour->GetTexture() != 0)
            BindChannelTexture(item, unit, colour, true);
        else
            BindTexture2D(unit, SolidColorTexture(baseColour));
    };
    bindColour(0, 0, base);
    const int32_t style = material->GetStyle();
    const bool programStyle = style == kStyleStandard || style == kStyleAbsolute || style == kStyleShadowCatcher ||
                              style == kStyleFresnel;
    if (!state.vectorMode && programStyle && GLSLEnabled(state.isFinal) && GLSL().glslProgram != 0 &&
        MaterialUsesTextures(material, state)) {
        BindChannelTexture(item, 1, material->GetChannelTexture(1), true);
        BindChannelTexture(item, 2, material->GetChannelTexture(2), true);
        BindChannelTexture(item, 3, material->GetChannelTexture(4), true);
        if (style == kStyleFresnel) {
            // The second set on units 5 to 8.
            const MaterialChannelColor* second = material->ColorChannel(false);
            bindColour(5, 5, second != nullptr && second->useBaseColor ? second->color : FloatColor{0, 0, 0, 0});
            BindChannelTexture(item, 6, material->GetChannelTexture(6), true);
            BindChannelTexture(item, 7, material->GetChannelTexture(7), true);
            BindChannelTexture(item, 8, material->GetChannelTexture(9), true);
        }
    }
    for (int slot = 0; slot < kMaxProgramShadows && GLSLEnabled(state.isFinal) && GLSL().glslProgram != 0; ++slot)
        if (state.shadowTextures[slot] != 0) BindTexture2D(kShadowMapUnits[slot], state.shadowTextures[slot]);
    if (GLProcs().activeTexture != nullptr) GLProcs().activeTexture(GL_TEXTURE0);
}

bool SetUpPartMaterial(Object& object, const MaterialStackItem* item, PartDrawContext& context) {
    ApplyMaterialState(object, item, context.ambient, *context.state);
    const MaterialX* material = item != nullptr ? item->GetMaterialX() : nullptr;
    if (material == nullptr || material->GetStyle() != kStyleMatte ||
        !(context.state->isFinal && context.state->shadowDepthPass))
        BindMaterialTextures(object, item, *context.state);
    if (!context.reflectionPass)
        context.reflectionPass =
            material != nullptr && context.state->shadingMode == 2 && material->ReflectivityHasEffect(true);
    return true;
}

// Styles the program draws with their reflections while GLSL shades the render.
static bool ProgramStyle(int32_t style) {
    return style == kStyleStandard || style == kStyleAbsolute || style == kStyleShadowCatcher ||
           style == kStyleFresnel;
}

bool SetUpReflectionPass(Object& object, const MaterialStackItem* item, PartDrawContext& context) {
    const ViewRenderState& state = *context.state;
    MaterialX* material = item != nullptr ? item->GetMaterialX() : nullptr;
    if (material == nullptr) return false;
    if (!state.vectorMode && ProgramStyle(material->GetStyle()) && GLSLEnabled(state.isFinal)) return false;
    MediaEntry* reflection = material->GetChannelTexture(4);
    if (reflection == nullptr) return false;
    if (const GLuint texture = reflection->GetTexture(); texture != 0) {
        glEnable(GL_TEXTURE_2D);
        const auto amount = GLfloat(material->GetReflectivityAmount(true) * ObjectDrawOpacity(object, state));
        glColor4f(amount, amount, amount, amount);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    return true;
}

// The corners of a polygon of the part with at least minCorners corners, all naming vertices
// of the mesh; null for any other face.
static const int32_t* PolygonCorners(const PackedObjDB& mesh, const PackedFace& face, int32_t part,
                                     int32_t minCorners) {
    if (face.kind != 0 || face.part != part || face.count < minCorners || face.first < 0 ||
        int64_t(face.first) + face.count > mesh.indices.Count())
        return nullptr;
    const int32_t* corners = mesh.indices.Data() + face.first;
    for (int32_t k = 0; k < face.count; ++k)
        if (corners[k] < 0 || corners[k] >= mesh.vertices.Count()) return nullptr;
    return corners;
}

// The faces of one part side as triangles (fans of the polygons), in the mesh's order.
static void GatherTriangles(const PackedObjDB& mesh, int32_t part, std::vector<GLuint>& out) {
    out.clear();
    for (int32_t f = 0; f < mesh.faces.Count(); ++f) {
        const PackedFace& face = mesh.faces[f];
        const int32_t* corners = PolygonCorners(mesh, face, part, 3);
        if (corners == nullptr) continue;
        for (int32_t k = 1; k + 1 < face.count; ++k) {
            out.push_back(GLuint(corners[0]));
            out.push_back(GLuint(corners[k]));
            out.push_back(GLuint(corners[k + 1]));
        }
    }
}

// The closed ring of every face of one part, as line segments (the faces' outlines, as the
// software renderer draws them for the line styles).
static void GatherFaceEdges(const PackedObjDB& mesh, int32_t part, std::vector<GLuint>& out) {
    out.clear();
    for (int32_t f = 0; f < mesh.faces.Count(); ++f) {
        const PackedFace& face = mesh.faces[f];
        const int32_t* corners = PolygonCorners(mesh, face, part, 2);
        if (corners == nullptr) continue;
        for (int32_t k = 0; k < face.count; ++k) {
            const int32_t a = corners[k], b = corners[(k + 1) % face.count];
            if (a == b) continue;
            out.push_back(GLuint(a));
            out.push_back(GLuint(b));
        }
    }
}

// Wireframe and HiddenLine edges at the material's line width, lit by the fixed-function
// lights (the program shades faces only): the part's outline edges when the display geometry
// has them, else the ring of each of its faces.
static void DrawPartEdges(const DisplayRecord& record, int32_t part, const MaterialX& material,
                          std::vector<GLuint>& edges) {
    const PackedObjDB& mesh = *record.meshToDraw;
    const VertexPairArray* outline = record.PartEdges(part);
    if (outline != nullptr && !outline->IsEmpty()) {
        edges.clear();
        const int32_t vertexCount = mesh.vertices.Count();
        for (const VertexPair& pair : *outline) {
            if (pair.first < 0 || pair.second < 0 || pair.first >= vertexCount || pair.second >= vertexCount)
                continue;
            edges.push_back(GLuint(pair.first));
            edges.push_back(GLuint(pair.second));
        }
    } else {
        GatherFaceEdges(mesh, part, edges);
    }
    if (edges.empty()) return;
    StopGLSLProgram();
    glLineWidth(GLfloat(std::max(material.GetLineWidth(), 1.0)));
    glDrawElements(GL_LINES, GLsizei(edges.size()), GL_UNSIGNED_INT, edges.data());
    glLineWidth(1.0f);
}

// The depth-first fill of a HiddenLine part, pushed back behind its own edges; with the
// material's hidden fill it also paints the fill colour.
static void DrawHiddenLineFill(const MaterialX& material, const ViewRenderState& state,
                               const std::vector<GLuint>& triangles) {
    const bool paint = material.UseHiddenFillMaterial() && !state.shadowDepthPass;
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 2.0f);
    if (paint) {
        StopGLSLProgram();
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        const FloatColor& fill = material.GetHiddenFillColor();
        glColor4f(fill.red, fill.green, fill.blue, fill.alpha);
    } else {
        glColor4f(1, 1, 1, 1);
    }
    glDrawElements(GL_TRIANGLES, GLsizei(triangles.size()), GL_UNSIGNED_INT, triangles.data());
    if (paint) glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void ScreenDoorPattern(double opacity, uint8_t pattern[128]) {
    std::fill(pattern, pattern + 128, uint8_t(0));
    auto row = [&](int r, uint8_t value) { std::fill(pattern + 4 * r, pattern + 4 * r + 4, value); };
    if (opacity <= 0.0) {
        // One bit in each quarter: the object is barely there.
        pattern[0] = pattern[8 * 4 + 1] = pattern[16 * 4 + 2] = pattern[24 * 4 + 3] = 0x80;
        return;
    }
    for (int r = 0; r < 32; ++r) {
        if (opacity < 0.25) {
            if (r % 4 == 0) row(r, 0x88);
        } else if (opacity < 0.5) {
            if (r % 4 == 1) row(r, 0x22);
            if (r % 4 == 3) row(r, 0x88);
        } else if (opacity < 0.75) {
            if (r % 4 == 0) row(r, 0x55);
            if (r % 4 == 2) row(r, 0xAA);
        } else {
            row(r, r % 2 == 0 ? 0xAA : 0x55);
        }
    }
}

void GhostPattern(uint8_t pattern[128]) {
    static constexpr uint8_t kRows[4] = {0x11, 0x22, 0x44, 0x88};
    for (int r = 0; r < 32; ++r) std::fill(pattern + 4 * r, pattern + 4 * r + 4, kRows[r % 4]);
}

// Whether the object is among the state's ghost members (drawn beside its members), or,
// without members, solo leaves it a ghost.
static bool IsGhostMember(Object& object, const ViewRenderState& state) {
    if (state.memberList.IsEmpty()) return state.frameSource != nullptr && state.frameSource->IsObjectGhosted(object);
    for (int32_t i = 0; i < state.ghostMemberList.Count(); ++i) {
        SceneX* scene = object.GetScene();
        if (scene != nullptr && scene->FindObject(state.ghostMemberList[i].Name()) == &object) return true;
    }
    return false;
}

// The colour of an object's face outlines when it is drawn without shading.
static StateColor OutlineColour(const Object& object, const ViewRenderState& state) {
    if (!state.showEditAids && !state.showSelection) return state.objectWireColor;
    auto scaled = [](const StateColor& c) { return StateColor{0.75f * c.red, 0.75f * c.green, 0.75f * c.blue, 0.75f * c.alpha}; };
    for (const DAGNode* up = object.GetParent(); up != nullptr && up->GetParent() != nullptr; up = up->GetParent())
        if (up->IsSelected()) return scaled(state.childOfSelectedColor);
    if (!object.IsSelected()) return state.objectWireColor;
    SceneX* scene = object.GetScene();
    const bool first = scene != nullptr && scene->SelectionCount() > 0 && scene->GetSelected(0) == &object;
    return scaled(first ? state.primarySelectedColor : state.selectedColor);
}

// Every polygon of the mesh as a closed line loop (the face outlines of a draw without
// shading).
static void DrawFaceOutlines(const PackedObjDB& mesh) {
    const int32_t vertexCount = mesh.vertices.Count();
    for (int32_t f = 0; f < mesh.faces.Count(); ++f) {
        const PackedFace& face = mesh.faces[f];
        if (face.kind != 0 || face.count < 2) continue;
        const int32_t* corners = mesh.indices.Data() + face.first;
        bool valid = true;
        for (int32_t k = 0; k < face.count && valid; ++k) valid = corners[k] >= 0 && corners[k] < vertexCount;
        if (!valid) continue;
        glDrawElements(GL_LINE_LOOP, GLsizei(face.count), GL_UNSIGNED_INT, corners);
    }
}

// A part's triangles. Where both sides of the faces are drawn in one go (`frontOnTop`), the
// faces turned away from the eye are pushed back a little: along a solid's silhouette the
// face behind meets the face in front at their shared edge, where the depth buffer cannot
// tell them apart, and the one drawn later (a later part's back face) won there, leaving
// lone dark pixels along the letters' edges. A face seen from behind that nothing covers
// keeps its place but for that hair. Opaque faces turned to the eye go first, so that the
// depth test turns away the back faces they cover before these are shaded (a solid's back
// faces are as many as its front faces and lie wholly behind them); blended faces
// (`backFirst`) go after the back faces they are laid over.
static void DrawPartTriangles(const std::vector<GLuint>& triangles, bool frontOnTop, bool backFirst) {
    const auto draw = [&triangles] {
        glDrawElements(GL_TRIANGLES, GLsizei(triangles.size()), GL_UNSIGNED_INT, triangles.data());
    };
    if (!frontOnTop) {
        draw();
        return;
    }
    const auto drawBack = [&draw] {
        glCullFace(GL_FRONT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 1.0f);
        draw();
        glDisable(GL_POLYGON_OFFSET_FILL);
    };
    glEnable(GL_CULL_FACE);
    if (backFirst) drawBack();
    glCullFace(GL_BACK);
    draw();
    if (!backFirst) drawBack();
    glDisable(GL_CULL_FACE);
}

// The object's faces, side by side, layer by layer and part by part, each part with its
// material (edges for the line styles); true when a material asks for the reflection pass.
static bool DrawObjectSurfaces(Object& object, ViewRenderState& state, const DisplayRecord* record,
                               const FloatColor* ambient, int passKind, PartSetUp setUp = SetUpPartMaterial) {
    const PackedObjDB& mesh = *record->meshToDraw;
    const bool cullSides =
        object.HasStateFlags(0x1) || object.HasStateFlags(0x2) || object.HasStateFlags(0x4);
    const int sidePasses = object.HasStateFlags(0x1) ? 2 : 1;
    if (cullSides) glEnable(GL_CULL_FACE);
    // The light's depth pass keeps the faces where they are: the shadows are measured
    // against them.
    const bool frontOnTop = !cullSides && !state.shadowDepthPass;
    const double opacity = passKind == 2 && !state.vectorMode ? 1.0 : ObjectDrawOpacity(object, state);
    PartDrawContext context;
    context.state = &state;
    context.ambient = ambient;
    std::vector<GLuint> triangles, edges;
    for (int side = 0; side < sidePasses; ++side) {
        if (side == 0 && object.HasStateFlags(0x2)) continue;
        if (side == 1 && object.HasStateFlags(0x4)) continue;
        const bool front = side == 0;
        if (cullSides) {
            const bool cullFront = (object.HasStateFlags(0x1) && side == 1) || object.HasStateFlags(0x2);
            const bool cullBack = (object.HasStateFlags(0x1) && side == 0) || object.HasStateFlags(0x4);
            glCullFace(cullFront && cullBack ? GL_FRONT_AND_BACK : cullFront ? GL_FRONT : GL_BACK);
        }
        MaterialStackArray* stacks = StacksOf(object, front);
        int32_t layers = 1;
        for (int32_t i = 0; stacks != nullptr && i < stacks->Count(); ++i)
            layers = std::max(layers, (*stacks)[i].ItemCount());
        for (int32_t layer = 0; layer < layers; ++layer) {
            for (int32_t part = -1; part < Object::kMaxMaterialParts; ++part) {
                const MaterialStack* stack =
                    stacks != nullptr && part >= 0 && part < stacks->Count() ? &(*stacks)[part] : nullptr;
                const MaterialStackItem* item = stack != nullptr ? stack->GetItem(layer) : nullptr;
                const MaterialX* material =
                    item != nullptr ? item->GetMaterialX() : nullptr;
                // Faces without a material draw once, in the first layer, in the renderers'
                // unlit fallback grey.
                if (material == nullptr && (layer > 0 || stack != nullptr)) continue;
                if (passKind == 3 && material != nullptr &&
                    (opacity < 1.0 || material->GetTransparencyAmount(true) > 0.0))
                    continue;
                GatherTriangles(mesh, part, triangles);
                if (triangles.empty()) continue;
                if (passKind == 5) {
                    // The reflection pass adds onto the faces of reflecting materials only.
                    const int32_t style = material != nullptr ? material->GetStyle() : kStyleStandard;
                    const bool faces = style != kStyleWireframe && style != kStyleHiddenLine && style != kStyleMatte;
                    if (material != nullptr && faces && setUp(object, item, context))
                        DrawPartTriangles(triangles, frontOnTop, passKind == 4);
                    continue;
                }
                if (passKind != 2 && material != nullptr) {
                    setUp(object, item, context);
                } else if (passKind != 2) {
                    StopGLSLProgram();
                    glDisable(GL_LIGHTING);
                    glDisable(GL_TEXTURE_1D);
                    glDisable(GL_TEXTURE_2D);
                    glColor4f(0.5f, 0.5f, 0.5f, 1.0f);
                }
                const int32_t style = material != nullptr ? material->GetStyle() : kStyleStandard;
                if (style == kStyleMatte && state.isFinal && passKind != 2) continue;
                if (style == kStyleWireframe || (style == kStyleHiddenLine && passKind != 2)) {
                    DrawPartEdges(*record, part, *material, edges);
                    continue;
                }
                if (style == kStyleHiddenLine) {
                    DrawHiddenLineFill(*material, state, triangles);
                    continue;
                }
                DrawPartTriangles(triangles, frontOnTop, passKind == 4);
            }
        }
    }
    if (cullSides) glDisable(GL_CULL_FACE);
    return context.reflectionPass;
}

// The steps every pass of one object shares: nothing for an object the state leaves out;
// else its world matrix, lighting, the screen-door and ghost stipples of the interactive
// views and the display geometry's arrays around `draw`, all undone afterwards.
template <class Draw>
static void DrawObjectWith(Object& object, ViewRenderState& state, Draw draw) {
    if (object.HasStateFlags(0x2) && object.HasStateFlags(0x4)) return;
    if (state.isFinal && !object.IsDrawable()) return;
    if (IsNullObject(&object)) return;
    if (!object.IsVisibleWithParents() && !state.drawHiddenMembers) return;
    DisplayRecord* record = object.DisplayGeometryForMode(DrawingMode(state));
    if (record == nullptr || record->meshToDraw == nullptr) return;
    const PackedObjDB& mesh = *record->meshToDraw;
    if (mesh.vertices.IsEmpty() || mesh.faces.IsEmpty()) return;

    glPushMatrix();
    if (!state.objectSpaceDisplay) {
        const Matrix4& world = object.GetWorldMatrix();
        glMultMatrixd(&world.m[0][0]);
    }
    if (state.shadingMode != 0) {
        glEnable(GL_LIGHTING);
        glShadeModel(GL_SMOOTH);
    } else {
        glDisable(GL_LIGHTING);
    }
    // Screen-door transparency and ghosting of the interactive views.
    bool stippled = false;
    uint8_t pattern[128];
    if (!state.isFinal && !state.objectSpaceDisplay && !state.noOpacityStipple && object.Opacity() < 1.0) {
        ScreenDoorPattern(object.Opacity(), pattern);
        glPolygonStipple(pattern);
        glEnable(GL_POLYGON_STIPPLE);
        stippled = true;
    }
    if (!state.isFinal && IsGhostMember(object, state)) {
        GhostPattern(pattern);
        glPolygonStipple(pattern);
        glEnable(GL_POLYGON_STIPPLE);
        glLineStipple(1, 0xAAAA);
        glEnable(GL_LINE_STIPPLE);
        stippled = true;
    }
    glColor4f(1, 1, 1, 1);
    glInterleavedArrays(GL_T2F_N3F_V3F, sizeof(PackedVertex), mesh.vertices.Data());
    draw(*record);
    if (stippled) {
        glDisable(GL_POLYGON_STIPPLE);
        glDisable(GL_LINE_STIPPLE);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glPopMatrix();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
}

// The vector editor draws an extrusion's shape as the flattened outline of its shape
// profile over its faces (an open outline that has no faces yet included).
static void DrawVectorShapeOutline(Object& object, ViewRenderState& state) {
    auto* extrusion = dynamic_cast<ObjectX*>(&object);
    Profile* profile = extrusion != nullptr ? extrusion->ShapeProfile() : nullptr;
    if (profile == nullptr) return;
    if (object.HasStateFlags(0x2) && object.HasStateFlags(0x4)) return;
    if (state.isFinal && !object.IsDrawable()) return;
    if (!object.IsVisibleWithParents() && !state.drawHiddenMembers) return;
    const bool selected = object.IsSelected();
    SceneX* scene = object.GetScene();
    const bool first = selected && scene != nullptr && scene->SelectionCount() > 0 && scene->GetSelected(0) == &object;
    const DAGNode* parent = object.GetParent();
    const bool parentSelected = parent != nullptr && parent->IsSelected();
    StopGLSLProgram();
    glPushMatrix();
    if (!state.objectSpaceDisplay) glMultMatrixd(&object.GetWorldMatrix().m[0][0]);
    const bool lighting = glIsEnabled(GL_LIGHTING) != 0;
    const bool blending = glIsEnabled(GL_BLEND) != 0;
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glLineWidth(selected ? 2.0f : 1.0f);
    DrawPolygonOutlines(profile->Outline(), extrusion->Preview2DShapeOutline(true, true), state,
                        ObjectDrawOpacity(object, state), selected, first, parentSelected);
    glLineWidth(1.0f);
    if (blending)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    if (lighting) glEnable(GL_LIGHTING);
    glPopMatrix();
}

void DrawObjectPass(Object& object, ViewRenderState& state, int32_t layerIndex, const FloatColor* ambient,
                    int passKind, uint8_t* reflectionFlag) {
    (void)layerIndex;
    DrawObjectWith(object, state, [&](const DisplayRecord& record) {
        if (state.shadingMode == 0) {
            // Without shading the faces are drawn as their outlines; the vector editor
            // draws them flat, as nothing but its shape outlines below.
            if (state.vectorMode) return;
            StopGLSLProgram();
            glDisable(GL_TEXTURE_2D);
            const StateColor c = OutlineColour(object, state);
            glColor4f(c.red, c.green, c.blue, c.alpha);
            DrawFaceOutlines(*record.meshToDraw);
            return;
        }
        const bool reflection = DrawObjectSurfaces(object, state, &record, ambient, passKind);
        if (reflectionFlag != nullptr && reflection) *reflectionFlag = 1;
    });
    // Every object of the vector editor is in the opaque pass once: its outline is drawn
    // there, and not again over itself in the transparent pass.
    if (state.vectorMode && passKind == 3) DrawVectorShapeOutline(object, state);
}

// The reflection pass's GL state around the faces: added onto what the colour passes drew
// at the same depth, the reflection picture mapped by the sphere-map coordinates of the
// faces' normals, alpha left as it is.
static void DrawReflectionFaces(const DisplayRecord& record, Object& object, ViewRenderState& state) {
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glPushAttrib(GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT);
    glDepthFunc(GL_EQUAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    DrawObjectSurfaces(object, state, &record, nullptr, 5, SetUpReflectionPass);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPopAttrib();
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
}

void DrawObjectReflection(Object& object, ViewRenderState& state, int32_t layerIndex, const FloatColor* ambient) {
    (void)layerIndex;
    (void)ambient;
    DrawObjectWith(object, state, [&](const DisplayRecord& record) {
        if (state.shadingMode != 0) DrawReflectionFaces(record, object, state);
    });
}
