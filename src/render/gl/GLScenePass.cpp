/*
 * Draws one pass of a scene through a named camera with OpenGL's matrix, light and attribute
 * state, for previews, final renders and shadow depth maps. The pass loads the camera, draws what
 * lies under the objects, loads the lights, picks and sorts the objects, then draws them depth
 * first, opaque, transparent and reflected, with markers and overlays last. ViewRenderState
 * carries the settings in and takes the eye position and orthographic scale that later steps read.
 * The camera has to be loaded before the lights, because OpenGL transforms a light's position by
 * the modelview matrix in force when it is set.
 */
#include "render/gl/GLScenePass.h"

#include "render/RenderFrameSource.h"
#include "render/ViewRenderState.h"
#include "render/gl/GLDebugOutput.h"
#include "render/gl/GLObjectDraw.h"
#include "render/gl/GLProfileViews.h"
#include "render/gl/GLSLProgram.h"
#include "render/gl/GLSharedContexts.h"
#include "render/gl/GLViewOverlays.h"

#include "foundation/Matrix4.h"
#include "objects/Object.h"
#include "objects/ObjectC.h"
#include "objects/ObjectP.h"
#include "scene/CameraX.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numeric>

// Null for an empty name as well as for one the scene does not find; both draw functions turn that
// into -1. The std::string copy supplies the terminating zero a view need not have, and it lives
// only until the call returns.
static CameraX* NamedCamera(SceneX& scene, const ViewRenderState& state) {
    if (state.cameraName.Length() == 0) return nullptr;
    return scene.FindCamera(std::string(state.cameraName.View()).c_str());
}

// Puts depth test, shading and light model into the state the later drawing counts on, then clears
// colour and depth. DrawScenePass calls it inside its glPushAttrib, so the settings are undone
// when the pass ends.
void BeginViewDraw(SceneX&, ViewRenderState& state) {
    StateColor clear{0, 0, 0, 0};
    if (state.setUpFrame) {
        clear = state.clearColor;
        if (state.profileEditMode) {
            // The weights add up to 1, so a grey keeps its value: grey 0.2 is below 0.5 and
            // becomes 0.25, grey 0.8 becomes 0.77. The profile editor's background thus always
            // differs a little from the plain one.
            const float luminance = 0.37333333f * clear.red + 0.32f * clear.green + 0.30666667f * clear.blue;
            const float shift = luminance < 0.5f ? 0.05f : -0.03f;
            clear.red += shift;
            clear.green += shift;
            clear.blue += shift;
        }
    }
    glClearColor(clear.red, clear.green, clear.blue, clear.alpha);
    glEnable(GL_DEPTH_TEST);
    // Lets a fragment pass at exactly the depth already stored, so an object drawn in an earlier
    // pass can be drawn again over itself; GL_LESS would reject it.
    glDepthFunc(GL_LEQUAL);
    glDepthRange(0.0, 1.0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    // Culling is off, so back faces are drawn too; this lights them with the reversed normal
    // instead of leaving them with the front side's shading.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    const GLfloat white[4] = {1, 1, 1, 1};
    // The lights' own ambient terms are set to zero in SetUpSceneLight, so this full white passes
    // a material's ambient colour through unscaled.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
    glDisable(GL_TEXTURE_RECTANGLE);
}

// Loads the projection and then the view matrix into OpenGL, and gives both to the camera for its
// frustum planes. It has to run before the lights are placed and before objects are culled, as
// both depend on its result. It leaves GL_MODELVIEW as the matrix mode, which SetUpSceneLight
// needs for its push and multiply.
bool SetUpViewCamera(SceneX&, ViewRenderState& state, Camera& camera) {
    // A size of 0 or less becomes 1, so the jitter and aspect divisions below stay finite.
    const double width = state.viewportWidth > 0.0 ? state.viewportWidth : 1.0;
    const double height = state.viewportHeight > 0.0 ? state.viewportHeight : 1.0;
    // Jitter comes in pixels and is passed on as a fraction of the viewport: half a pixel in a
    // width of 1000 is 0.0005.
    const double jx = state.jitterX / width;
    const double jy = state.jitterY / height;
    // The aspect of the finished picture, not of the window: square pixels at 1920 by 1080 give
    // 1.778. Without an output height the viewport's own shape is used.
    const double outputAspect = state.outputHeight > 0.0
                                    ? state.pixelAspect * state.outputWidth / state.outputHeight
                                    : width / height;
    Matrix4 projection;
    // Three ways to a projection: by output aspect alone with no jitter, fitted to the frame's
    // width, or fitted to the viewport with the pixel aspect.
    if (!state.useFrameProjection) {
        camera.ProjectionMatrixForAspect(projection, outputAspect);
    } else if (state.fitFrameAspect) {
        // The camera of this name takes the viewport's shape, others the output's. SetAspect acts
        // on the camera passed in, so the change outlasts this draw.
        if (std::string_view(camera.GetName()) == "dflt_cam")
            camera.SetAspect(width / height);
        else if (!state.shadowDepthPass)
            camera.SetAspect(outputAspect);
        // A shadow map's orthographic light camera keeps its width: the map covers exactly the
        // extents the lookups divide by.
        camera.ProjectionMatrixFitWidth(projection, 1.0, jx, jy, outputAspect, nullptr, nullptr, nullptr, nullptr,
                                        state.shadowDepthPass);
    } else {
        camera.ProjectionMatrixForViewport(projection, state.pixelAspect, width / height, jx, jy);
    }
    // Row-vector matrices have OpenGL's column-major memory order.
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(&projection.m[0][0]);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Matrix4 view;
    view = camera.GetWorldMatrix();
    // A result other than 0 means that the matrix has no usable inverse. The draw then goes on
    // with the world matrix itself as the view, after a line in the debug output.
    if (view.Invert() != 0) {
        WriteGLDebugOutput("BAD Camera INVERT!\n");
        view = camera.GetWorldMatrix();
    }
    // With row vectors these entries are the perspective terms, which a camera placement does not
    // have. Setting them to 0 removes rounding left by the inversion, which would otherwise change
    // w across the scene.
    view.m[0][3] = view.m[1][3] = view.m[2][3] = 0.0;
    glLoadMatrixd(&view.m[0][0]);
    GLfloat modelview[16];
    GLfloat projected[16];
    // Read back as floats, so the planes used for culling come from the matrices OpenGL holds and
    // not from the doubles they were made of.
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, projected);
    return camera.UpdateFrustumPlanes(modelview, projected);
}

// Finds the exponent for the fixed-function spot, whose brightness falls as the cosine of the
// angle to a power, so that 90% of the light is left halfway between the two cone angles. Inner 20
// and outer 40 give the cosine of 30, 0.866, and log(0.9) / log(0.866), about 0.73.
double SpotExponent(double innerDegrees, double outerDegrees) {
    const double half = std::cos((innerDegrees + outerDegrees) / 2.0 * M_PI / 180.0);
    // A cosine of 1 would divide by log(1), which is 0, and one of 0 or less has no logarithm;
    // both cases get an even cone with exponent 0.
    const double exponent = half > 0.0 && half < 1.0 ? std::log(0.9) / std::log(half) : 0.0;
    // 0 to 128 is the range OpenGL accepts. A mean angle of 1 degree asks for about 690 and is
    // held at 128.
    return std::clamp(exponent, 0.0, 128.0);
}

// Loads one scene light into the OpenGL light of the same number. The modelview matrix must hold
// the camera's view and nothing else; it is restored on return. Only a light that shines is
// enabled here, so the caller disables the slots beforehand. An index outside 0 to 7 is ignored,
// which lets the caller loop over any number of scene lights.
void SetUpSceneLight(LightX* light, int index, SceneX&, const ViewRenderState& state) {
    if (index < 0 || index > 7) return;
    const GLenum id = GLenum(GL_LIGHT0 + index);
    const GLfloat none[4] = {0, 0, 0, 0};
    if (light == nullptr || !light->IsVisibleWithParents() || light->GetLightType() == LightType::Ambient ||
        state.shadingMode == 0) {
        // The zero alpha matters as much as the black: the fragment shader reads it as the
        // intensity and skips a slot where it is not above 0.
        glLightfv(id, GL_DIFFUSE, none);
        glLightfv(id, GL_SPECULAR, none);
        return;
    }
    const bool glsl = GLSLEnabled(state.isFinal);
    glPushMatrix();
    Matrix4 world = light->GetWorldMatrix();
    // With the light's world matrix on top of the view, position and direction below can be given
    // in the light's own axes.
    glMultMatrixd(&world.m[0][0]);
    const LightType type = light->GetLightType();
    // A directional light shines along its -z axis; point and spot lights sit at their origin
    // (as the software renderer places them), not one unit behind it.
    const bool directional = type == LightType::Directional;
    // The last component tells the kinds apart. With 0 the vector is a direction towards the
    // light, here +z as the light shines along -z; with 1 it is a point, the light's origin.
    const GLfloat position[4] = {0, 0, directional ? 1.0f : 0.0f, directional ? 0.0f : 1.0f};
    glLightfv(id, GL_POSITION, position);
    if (type == LightType::Spot) {
        const GLfloat direction[3] = {0, 0, -1};
        glLightfv(id, GL_SPOT_DIRECTION, direction);
        double inner = 0.0, outer = 0.0;
        light->GetSpotAngles(AngleUnit::Degrees, inner, outer);
        // OpenGL takes cutoffs of 0 to 90 degrees, or 180. An outer angle of 120 is held at 89,
        // which also keeps the cosine the shader tests above 0.
        glLightf(id, GL_SPOT_CUTOFF, GLfloat(std::min(outer, 89.0)));
        // The program reads the inner cone angle from the exponent.
        glLightf(id, GL_SPOT_EXPONENT,
                 GLfloat(glsl ? std::clamp(inner, 0.0, 128.0) : SpotExponent(inner, outer)));
    } else {
        // 180 is OpenGL's value for a light that is not a spot; it also clears a cone an earlier
        // light left in this slot.
        glLightf(id, GL_SPOT_CUTOFF, 180.0f);
        glLightf(id, GL_SPOT_EXPONENT, 0.0f);
    }
    glLightfv(id, GL_AMBIENT, none);
    const FloatColor& c = light->GetColor();
    const GLfloat intensity = GLfloat(light->GetIntensity());
    // The program multiplies colour by alpha itself, so it gets them apart: red 0.5 at intensity 2
    // goes in as red 0.5 and alpha 2. Fixed-function lighting gets red 1.0 and alpha 1.
    // Multiplying here for the program too would count the intensity twice.
    const GLfloat diffuse[4] = {glsl ? c.red : c.red * intensity, glsl ? c.green : c.green * intensity,
                                glsl ? c.blue : c.blue * intensity, glsl ? intensity : 1.0f};
    glLightfv(id, GL_DIFFUSE, diffuse);
    glLightfv(id, GL_SPECULAR, diffuse);
    glEnable(id);
    glPopMatrix();
}

// Vector mode takes precedence: a final render in vector mode still uses the 2D preview mode.
// Bounds, meshes and sorting all use this one answer, so they refer to the same quality.
static int DrawingMode(const ViewRenderState& state) {
    if (state.vectorMode) return DAGNode::kModePreview2D;
    return state.isFinal ? DAGNode::kModeRender : DAGNode::kModePreview;
}

// Fills the three lists with indices into drawn, so they hold only while drawn is unchanged. An
// object can be in more than one list. A shadow depth pass fills depthFirst alone, and vector mode
// keeps the drawn order and leaves the distances at 0.
void SortObjectsForPasses(const std::vector<Object*>& drawn, std::vector<int32_t>& depthFirst,
                          std::vector<int32_t>& opaque, std::vector<int32_t>& transparent, SceneX&,
                          const ViewRenderState& state) {
    depthFirst.clear();
    opaque.clear();
    transparent.clear();
    const bool glsl = GLSLEnabled(state.isFinal);
    const int mode = DrawingMode(state);
    // An object with empty bounds keeps distance 0 and so counts as nearest: first among the
    // opaque objects, last among the transparent ones.
    std::vector<double> distance(drawn.size(), 0.0);
    const Point3 eye = state.eyePosition;
    for (size_t k = 0; k < drawn.size(); ++k) {
        Object& object = *drawn[k];
        // With GLSL on, a null object gets into none of the lists and is not drawn by any of the
        // passes.
        if (glsl && IsNullObject(&object)) continue;
        if (!state.vectorMode) {
            BoundingBox box;
            object.BoundsAtQuality(box, mode);
            if (!box.IsEmpty()) {
                const Point3 centre{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2,
                                    (box.minZ + box.maxZ) / 2};
                const Point3 d = centre - eye;
                const double squared = d.x * d.x + d.y * d.y + d.z * d.z;
                // The test also turns a NaN into 0, since no comparison with NaN holds; a NaN
                // among the distances would break the ordering the sorts rely on.
                distance[k] = squared > 0.0 ? std::sqrt(squared) : 0.0;
            }
        }
        const int32_t index = int32_t(k);
        if (state.shadowDepthPass || UsesHiddenLineOrMatte(object, state)) depthFirst.push_back(index);
        if (state.shadowDepthPass) continue;
        opaque.push_back(index);
        // Such an object stays in the opaque list too: its solid fragments are drawn there and the
        // see-through ones in the transparent pass, parted by the alpha tests in DrawScenePass.
        if (NeedsTransparentPass(object, state)) transparent.push_back(index);
    }
    if (state.vectorMode) return;
    // Stable sorts keep the drawn order among equal distances; the transparent list takes
    // equal distances in reverse drawn order, as insertion before the first farther entry did.
    auto nearer = [&](int32_t a, int32_t b) { return distance[size_t(a)] < distance[size_t(b)]; };
    // Nearest first, so the depth test can turn away fragments of farther objects before they are
    // written.
    std::stable_sort(depthFirst.begin(), depthFirst.end(), nearer);
    std::stable_sort(opaque.begin(), opaque.end(), nearer);
    // Distances 5, 5 and 9 for objects 0, 1 and 2 come out as 2, 1, 0: the farthest first, as
    // blending needs, then the tied pair reversed. Without this step the tie would stay 0, 1.
    std::reverse(transparent.begin(), transparent.end());
    std::stable_sort(transparent.begin(), transparent.end(),
                     [&](int32_t a, int32_t b) { return distance[size_t(a)] > distance[size_t(b)]; });
}

// Puts a cluster's members before the cluster itself and skips null ones. It goes one level deep:
// a member that is a cluster is added as it is, without its own members.
static void AddDrawnObject(Object& object, std::vector<Object*>& drawn) {
    if (auto* cluster = dynamic_cast<ObjectC*>(&object)) {
        for (int32_t i = 0; i < cluster->MemberList().Count(); ++i) {
            if (Object* member = cluster->MemberObject(i)) drawn.push_back(member);
        }
    }
    drawn.push_back(&object);
}

// An object with empty bounds is not culled, as there is no box to test. The answer depends on the
// frustum planes SetUpViewCamera last gave this camera.
static bool CulledFromView(Object& object, Camera& camera, int mode) {
    BoundingBox box;
    object.BoundsAtQuality(box, mode);
    if (box.IsEmpty()) return false;
    return !camera.IsBoxInFrustum(box);
}

// Stores the camera's position for the distance sort and then draws the pass. DrawScenePass does
// not set eyePosition, so whoever calls it directly must have filled it in.
int DrawSceneGL(SceneX& scene, ViewRenderState& state) {
    CameraX* camera = NamedCamera(scene, state);
    if (camera == nullptr) return -1;
    state.eyePosition = camera->GetLocalTransform().GetTranslate();
    return DrawScenePass(scene, state);
}

// Returns 0 when the pass was drawn and -1 without a camera. That check comes before glPushAttrib,
// and nothing returns between push and pop, so the attribute stack stays balanced.
int DrawScenePass(SceneX& scene, ViewRenderState& state) {
    CameraX* camera = NamedCamera(scene, state);
    if (camera == nullptr) return -1;
    // Restores enables, masks, blend and light settings at the end. The matrices are not part of
    // it: the projection and view loaded by SetUpViewCamera are still in place after the pass.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    if (camera->GetProjection() == CameraProjection::Orthographic) {
        const Matrix4& world = camera->GetWorldMatrix();
        GLint viewport[4] = {0, 0, 1, 1};
        glGetIntegerv(GL_VIEWPORT, viewport);
        const double aspect = viewport[3] > 0 ? double(viewport[2]) / viewport[3] : 1.0;
        // Width 400 in a 200 by 100 viewport has aspect 2 and height 200, so with a viewportHeight
        // of 100 one pixel covers 2 units. A camera at the origin then sees x from -200 to 200 and
        // y from -100 to 100.
        const double w = camera->GetOrthoWidth();
        const double h = w / aspect;
        state.orthoUnitsPerPixel = state.viewportHeight > 0.0 ? h / state.viewportHeight : 0.0;
        // Row-vector matrices keep the translation in the last row.
        const double px = world.m[3][0], py = world.m[3][1];
        state.orthoVisibleRect[0] = px - w / 2;
        state.orthoVisibleRect[1] = px + w / 2;
        state.orthoVisibleRect[2] = py - h / 2;
        state.orthoVisibleRect[3] = py + h / 2;
    } else {
        // Zeros replace what an earlier orthographic view left in the state.
        state.orthoUnitsPerPixel = 0.0;
        for (double& v : state.orthoVisibleRect) v = 0.0;
    }
    glDisable(GL_BLEND);
    // With setUpFrame off nothing is cleared and the matrices stay as the caller loaded them, so
    // the pass draws over the existing picture.
    if (state.setUpFrame) {
        BeginViewDraw(scene, state);
        SetUpViewCamera(scene, state, *camera);
    }
    // Scaled objects would otherwise reach the lighting with normals that are not of unit length,
    // and come out too bright or too dark.
    glEnable(GL_NORMALIZE);
    glDisable(GL_LIGHTING);
    DrawSceneBackground(scene, state);
    // The grids and paths lie under the objects, which cover them.
    DrawBevelEditorGrid(scene, state);
    DrawSceneUnderlays(scene, state);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE);

    // Lights: GL light i is scene light i; ambient lights are summed for the materials.
    for (int i = 0; i < 8; ++i) glDisable(GLenum(GL_LIGHT0 + i));
    // Stays empty without a visible ambient light, and the passes then get a null pointer; this
    // tells no ambient light apart from a black one.
    std::optional<FloatColor> ambient;
    const int lightCount = scene.LightCount();
    // Runs over every scene light, so ambient ones beyond the eighth still count towards the sum,
    // although SetUpSceneLight drops their index.
    for (int i = 0; i < lightCount; ++i) {
        auto* light = dynamic_cast<LightX*>(scene.GetLight(i));
        if (light != nullptr && light->IsVisibleWithParents() &&
            light->GetLightType() == LightType::Ambient) {
            if (!ambient) ambient = FloatColor{0, 0, 0, 0};
            const FloatColor& c = light->GetColor();
            const float intensity = float(light->GetIntensity());
            // Red 0.2 at intensity 1 and red 0.3 at 0.5 add up to 0.35. The sum is not clamped
            // here.
            ambient->red += c.red * intensity;
            ambient->green += c.green * intensity;
            ambient->blue += c.blue * intensity;
            ambient->alpha += c.alpha * intensity;
        }
        SetUpSceneLight(light, i, scene, state);
    }
    for (int i = lightCount; i < 8; ++i) glDisable(GLenum(GL_LIGHT0 + i));

    const int mode = DrawingMode(state);
    std::vector<Object*> candidates;
    // A member list names the objects to draw, ghosts after the others, and skips names the scene
    // does not find. The frame source's IsObjectShown is not asked on this path.
    if (state.useMemberList) {
        for (const NameRefArray* list : {&state.memberList, &state.ghostMemberList}) {
            for (int32_t i = 0; i < list->Count(); ++i)
                if (Object* object = scene.FindObject((*list)[i].Name())) candidates.push_back(object);
        }
    } else {
        // The tracks' visibility and solo states leave objects out.
        RenderFrameSource* frames = state.frameSource;
        for (int32_t i = 0; i < scene.ObjectCount(); ++i)
            if (Object* object = scene.GetObject(i); object != nullptr && (frames == nullptr || frames->IsObjectShown(*object)))
                candidates.push_back(object);
    }
    // Runs for every cluster before culling asks for bounds and before members are added. The
    // result is dropped, as the call is made for its effect on the object.
    for (Object* object : candidates)
        if (dynamic_cast<ObjectC*>(object) != nullptr) object->MeshForMode(mode);
    std::vector<Object*> drawn;
    for (Object* object : candidates) {
        if (!state.vectorMode && !object->IsActivePiece()) continue;
        // A cluster is tested before its members are added, so they are left out or kept with it
        // and not tested here one by one.
        if (!state.vectorMode && !state.profileEditMode && CulledFromView(*object, *camera, mode)) continue;
        AddDrawnObject(*object, drawn);
    }

    std::vector<int32_t> depthFirst, opaque, transparent;
    // Shading mode 0 needs no sorting: every object goes into the opaque list in drawn order, and
    // the other two lists stay empty.
    if (state.shadingMode != 0) {
        SortObjectsForPasses(drawn, depthFirst, opaque, transparent, scene, state);
    } else {
        opaque.resize(drawn.size());
        std::iota(opaque.begin(), opaque.end(), 0);
    }

    if (state.drawObjects) {
        // Adds highlights after texturing, so a dark texture does not dim them.
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        // Done for all objects before the first pass, since one object may be drawn in several
        // passes.
        for (Object* object : drawn) PrepareDisplayGeometry(*object, scene, state);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_EQUAL, 1.0f);
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        // One flag per drawn object, set through the pointer given to the opaque and transparent
        // passes and read by the reflection loop below.
        std::vector<uint8_t> reflection(drawn.size(), 0);
        const FloatColor* ambientSum = ambient ? &*ambient : nullptr;
        // Writes depth only. The alpha test is off so that see-through parts count too, and no
        // reflection flag is passed. In a shadow depth pass this is the only list with entries.
        if (!depthFirst.empty()) {
            glDisable(GL_ALPHA_TEST);
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            for (int32_t k : depthFirst) DrawObjectPass(*drawn[size_t(k)], state, k, ambientSum, 2, nullptr);
            // Without this the colour passes that follow would write nothing.
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        }
        if (!opaque.empty()) {
            // A fragment of alpha 0.5 is rejected here and left to the transparent pass; one of
            // 1.0 passes here and fails the GL_LESS test there. Alpha 0.995 passes both.
            glAlphaFunc(GL_GREATER, 0.99f);
            if (state.vectorMode)
                glDisable(GL_ALPHA_TEST);
            else
                glEnable(GL_ALPHA_TEST);
            for (int32_t k : opaque) {
                reflection[size_t(k)] = 0;
                DrawObjectPass(*drawn[size_t(k)], state, k, ambientSum, 3, &reflection[size_t(k)]);
            }
        }
        if (!transparent.empty()) {
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_LESS, 1.0f);
            glEnable(GL_BLEND);
            // Colour is weighted by alpha, but alpha itself builds up as coverage: 0.5 over 0.5
            // gives 0.5 + 0.5 * 0.5 = 0.75. The plain function in the other branch weights alpha
            // by itself too and gives 0.5.
            if (GLProcs().blendFuncSeparate != nullptr)
                GLProcs().blendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                            GL_ONE_MINUS_SRC_ALPHA);
            else
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            for (int32_t k : transparent)
                DrawObjectPass(*drawn[size_t(k)], state, k, ambientSum, 4, &reflection[size_t(k)]);
        }
        // Every object whose colour pass asked for it gets its reflection, whatever its
        // place among the drawn objects.
        bool reflecting = false;
        for (size_t j = 0; j < drawn.size(); ++j) {
            if (reflection[j] == 0) continue;
            // The switch of state happens once, at the first object that reflects, and undoes the
            // alpha test and blending the transparent pass may have left on.
            if (!reflecting) {
                StopGLSLProgram();
                glDisable(GL_ALPHA_TEST);
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
                glEnable(GL_DEPTH_TEST);
                reflecting = true;
            }
            DrawObjectReflection(*drawn[j], state, int32_t(j), ambientSum);
        }
        StopGLSLProgram();
    }
    // Also reached when drawObjects is off and the block above was skipped, so the markers and
    // overlays start with no program current.
    if (GLSLEnabled(state.isFinal)) StopGLSLProgram();
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    DrawObjectMarkers(scene, state, drawn);
    // Left out of a shadow depth pass, where the arrow would enter the map as if it were an object
    // casting a shadow.
    if (state.showWind && !state.shadowDepthPass) DrawWindArrow(state, state.windDirection);
    DrawSceneOverlays(scene, state, drawn);
    glPopAttrib();
    return 0;
}
