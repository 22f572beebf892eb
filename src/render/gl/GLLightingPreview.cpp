/*
 * Draws a small scene for judging lights: a sphere under fixed-function OpenGL lights, with an
 * icon at each light shown. DrawLightingPreview builds the display lists on first use, sets up the
 * view, walks the lights once for lighting and once for icons, then draws the sphere. The lists
 * sit in one static record shared by building, drawing and deleting, where an icon name of 0 means
 * nothing is built. Ambient lights take no OpenGL light; their summed colour goes into the
 * sphere's ambient material. Building, drawing and deleting need a current context.
 */
#include "render/gl/GLLightingPreview.h"

#include "render/ViewRenderState.h"
#include "render/gl/GLScenePass.h"

#include "foundation/Matrix4.h"
#include "materials/MaterialX.h"
#include "mesh/PackedObjDB.h"
#include "objects/Object.h"
#include "scene/BuiltinBevelScene.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

struct LightIconLists {
    GLuint icon = 0;
    GLuint box = 0;
    GLuint sphere = 0;
};

LightIconLists& Lists() {
    static LightIconLists lists;
    return lists;
}

}  // namespace

// One object's polygons as lit triangles (fans from each face's first vertex); widens box.
static void CompileObjectFaces(const char* name, double box[6]) {
    Object* object = FindBuiltinObject(name);
    PackedObjDB* mesh = object != nullptr ? object->MeshForMode(DAGNode::kModePreview) : nullptr;
    if (mesh == nullptr) return;
    const int32_t vertexCount = mesh->vertices.Count();
    for (int32_t f = 0; f < mesh->faces.Count(); ++f) {
        const PackedFace& face = mesh->faces[f];
        // The 64-bit sum keeps a large first plus count from wrapping past the bounds check. A
        // face that fails here or names a vertex outside the mesh is dropped whole.
        if (face.kind != 0 || face.count < 3 || face.first < 0 ||
            int64_t(face.first) + face.count > mesh->indices.Count())
            continue;
        const int32_t* corners = mesh->indices.Data() + face.first;
        bool valid = true;
        for (int32_t k = 0; k < face.count && valid; ++k) valid = corners[k] >= 0 && corners[k] < vertexCount;
        if (!valid) continue;
        glBegin(GL_TRIANGLES);
        // Five corners give the triangles 0-1-2, 0-2-3 and 0-3-4, so n corners give n - 2.
        for (int32_t k = 1; k + 1 < face.count; ++k) {
            for (int32_t corner : {corners[0], corners[k], corners[k + 1]}) {
                const PackedVertex& v = mesh->vertices[corner];
                glNormal3f(v.nx, v.ny, v.nz);
                glVertex3f(v.px, v.py, v.pz);
                const double p[3] = {v.px, v.py, v.pz};
                for (int axis = 0; axis < 3; ++axis) {
                    box[axis] = std::min(box[axis], p[axis]);
                    box[axis + 3] = std::max(box[axis + 3], p[axis]);
                }
            }
        }
        glEnd();
    }
}

void BuildLightIconLists() {
    // The meshes come from the built-in scene, read once for the whole program.
    if (BuiltinBevelScene::Scene() == nullptr) BuildBuiltinBevelScene();
    // The names below overwrite the held ones without freeing them, so lists that exist must go
    // through DeleteLightIconLists first.
    LightIconLists& lists = Lists();
    // The box starts inside out so that the first vertex sets both ends. If the icon yields no
    // faces it stays that way, minimum 1e30 above maximum -1e30, and the box list is left empty.
    double iconBox[6] = {1e30, 1e30, 1e30, -1e30, -1e30, -1e30};
    lists.icon = glGenLists(1);
    glNewList(lists.icon, GL_COMPILE);
    CompileObjectFaces("lightIcon", iconBox);
    glEndList();
    lists.box = glGenLists(1);
    glNewList(lists.box, GL_COMPILE);
    if (iconBox[0] <= iconBox[3]) {
        double corner[8][3];
        for (int k = 0; k < 8; ++k) {
            for (int axis = 0; axis < 3; ++axis) {
                const double lo = iconBox[axis], hi = iconBox[axis + 3], centre = (lo + hi) / 2;
                // Bit n of k picks the high side on axis n: corner 5 (binary 101) is high x, low
                // y, high z. The 1.5 scales about the centre, so a side from 0 to 4 becomes -1 to
                // 5.
                const double value = (k >> axis) & 1 ? hi : lo;
                corner[k][axis] = centre + 1.5 * (value - centre);
            }
        }
        for (int z = 0; z < 2; ++z) {
            glBegin(GL_LINE_LOOP);
            // Neighbours in 0, 1, 3, 2 differ by one bit, so the loop follows the rectangle's
            // edges and not its diagonals; adding 4 moves to the high z side.
            for (int k : {0, 1, 3, 2}) glVertex3dv(corner[k + 4 * z]);
            glEnd();
        }
        glBegin(GL_LINES);
        for (int k = 0; k < 4; ++k) {
            glVertex3dv(corner[k]);
            glVertex3dv(corner[k + 4]);
        }
        glEnd();
    }
    glEndList();
    double sphereBox[6] = {1e30, 1e30, 1e30, -1e30, -1e30, -1e30};
    lists.sphere = glGenLists(1);
    glNewList(lists.sphere, GL_COMPILE);
    CompileObjectFaces("sphere", sphereBox);
    glEndList();
}

void DeleteLightIconLists() {
    LightIconLists& lists = Lists();
    for (GLuint list : {lists.icon, lists.box, lists.sphere})
        if (list != 0) glDeleteLists(list, 1);
    // Zeroed names make the next preview build again and a second delete do nothing.
    lists = LightIconLists{};
}

void SetUpPreviewLight(LightX& light, int index) {
    const LightType type = light.GetLightType();
    if (type == LightType::Ambient || index < 0 || index > 7) return;
    const GLenum id = GLenum(GL_LIGHT0 + index);
    const bool directional = type == LightType::Directional;
    // As in the scene pass: point and spot lights at their origin.
    const GLfloat position[4] = {0, 0, directional ? 1.0f : 0.0f, directional ? 0.0f : 1.0f};
    // OpenGL transforms the position and spot direction by the modelview matrix current at this
    // call, so the light's world matrix must already be multiplied in, as DrawPreviewLight does.
    // With w = 0 the position is a direction along the light's +z.
    glLightfv(id, GL_POSITION, position);
    if (type == LightType::Spot) {
        const GLfloat direction[3] = {0, 0, -1};
        glLightfv(id, GL_SPOT_DIRECTION, direction);
        double inner = 0.0, outer = 0.0;
        light.GetSpotAngles(AngleUnit::Degrees, inner, outer);
        glLightf(id, GL_SPOT_EXPONENT, GLfloat(SpotExponent(inner, outer)));
        // OpenGL takes a cutoff of 0 to 90 degrees, or 180 for no cone. The cap keeps the sum in
        // range: an outer angle of 40 gives 41, one of 120 gives 90.
        glLightf(id, GL_SPOT_CUTOFF, GLfloat(std::min(outer, 89.0) + 1.0));
    } else {
        glLightf(id, GL_SPOT_CUTOFF, 180.0f);
    }
    const GLfloat none[4] = {0, 0, 0, 0};
    glLightfv(id, GL_AMBIENT, none);
    const FloatColor& c = light.GetColor();
    const GLfloat intensity = GLfloat(light.GetIntensity());
    const GLfloat colour[4] = {c.red * intensity, c.green * intensity, c.blue * intensity, 1.0f};
    glLightfv(id, GL_DIFFUSE, colour);
    glLightfv(id, GL_SPECULAR, colour);
    glEnable(id);
}

void DrawPreviewLight(const ViewRenderState& state, LightX& light, int index, bool asIcon, bool selected) {
    const LightType type = light.GetLightType();
    if (!light.IsVisibleWithParents() || index >= 8 || type == LightType::Ambient) return;
    // Slot 0 takes part only when its light is directional; a point or spot light there gets
    // neither lighting nor icon.
    if (index == 0 && type != LightType::Directional) return;
    glPushMatrix();
    const Matrix4& world = light.GetWorldMatrix();
    glMultMatrixd(&world.m[0][0]);
    if (!asIcon) {
        SetUpPreviewLight(light, index);
        glPopMatrix();
        return;
    }
    glPushMatrix();
    glScaled(0.008, 0.008, 0.008);
    // Matrix calls reach the vertices in reverse: the icon is turned first, then shrunk, then
    // placed by the world matrix. The quarter turn about x carries the icon's +y onto the light's
    // +z.
    glRotated(90.0, 1.0, 0.0, 0.0);
    glDisable(GL_LIGHTING);
    if (selected)
        glColor3f(1, 1, 1);
    else
        glColor3f(0.5f, 0.5f, 0.5f);
    const GLfloat grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    const GLfloat black[4] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, grey);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, grey);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 80.0f);
    glCallList(Lists().icon);
    if (selected) {
        glLineWidth(1.0f);
        const StateColor& c = state.primarySelectedColor;
        glColor4f(c.red, c.green, c.blue, c.alpha);
        glCallList(Lists().box);
    }
    glEnable(GL_LIGHTING);
    glPopMatrix();
    glPopMatrix();
}

int DrawLightingPreview(SceneX& scene, ViewRenderState& state, Camera& camera, LightX* editedLight) {
    if (Lists().icon == 0) BuildLightIconLists();
    BeginViewDraw(scene, state);
    SetUpViewCamera(scene, state, camera);
    glEnable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
    // OpenGL lights stay enabled between draws, so a light since hidden or removed would still
    // shine on the sphere.
    for (int i = 0; i < 8; ++i) glDisable(GLenum(GL_LIGHT0 + i));
    float ambient[4] = {0, 0, 0, 0};
    bool haveAmbient = false;
    const int count = scene.LightCount();
    for (int i = 0; i < count; ++i) {
        auto* light = dynamic_cast<LightX*>(scene.GetLight(i));
        if (light == nullptr || !light->IsVisibleWithParents()) continue;
        if (light->GetLightType() == LightType::Ambient) {
            const FloatColor& c = light->GetColor();
            const float intensity = float(light->GetIntensity());
            ambient[0] += c.red * intensity;
            ambient[1] += c.green * intensity;
            ambient[2] += c.blue * intensity;
            ambient[3] += c.alpha * intensity;
            haveAmbient = true;
            continue;
        }
        // The scene index is also the OpenGL light number, so ambient and hidden lights leave
        // gaps, and lights from index 8 on are not drawn.
        DrawPreviewLight(state, *light, i, false, false);
    }
    for (int i = 0; i < count; ++i) {
        if (auto* light = dynamic_cast<LightX*>(scene.GetLight(i)))
            DrawPreviewLight(state, *light, i, true, light == editedLight);
    }
    glPushMatrix();
    if (auto* material = dynamic_cast<MaterialX*>(scene.GetMaterial(0))) {
        const FloatColor base = material->GetBaseColor();
        const GLfloat ambientMaterial[4] = {
            haveAmbient ? base.red * ambient[0] : 0.0f, haveAmbient ? base.green * ambient[1] : 0.0f,
            haveAmbient ? base.blue * ambient[2] : 0.0f, haveAmbient ? 1.0f : 0.0f};
        const GLfloat diffuse[4] = {0.6f, 0.6f, 0.6f, 1.0f};
        const GLfloat specular[4] = {0.75f, 0.75f, 0.75f, 0.75f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambientMaterial);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 128.0f);
    }
    glCallList(Lists().sphere);
    glPopMatrix();
    return 0;
}
