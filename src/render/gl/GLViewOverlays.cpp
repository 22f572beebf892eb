/*
 * Draws what a view shows around its objects: the background picture, grids, motion paths,
 * selection boxes, markers, light and camera glyphs, the vector editor's frame and the pixel
 * overlays. `ViewRenderState` supplies the switches, colours and sizes. `DrawSceneUnderlays` and
 * `DrawSceneOverlays` draw in scene coordinates between `BeginAids` and `glPopAttrib`, so their
 * helpers may leave attributes changed. `DrawPixelOverlays` calls helpers that set up a
 * `PixelFrame` and draw in viewport pixels. `ComputeLetterboxMargins` must have run for the
 * current sizes before the background, guides, bands or masks read `frameMarginX` and
 * `frameMarginY`.
 */
#include "render/gl/GLViewOverlays.h"

#include "render/gl/GLMaterialTextures.h"
#include "render/gl/GLSharedContexts.h"
#include "render/gl/GLViewText.h"
#include "render/gl/GLViewTextures.h"

#include "render/ShapePanelLayout.h"
#include "render/ViewRenderState.h"
#include "materials/ImageMap.h"

#include "anim/AnimElementCache.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "effects/qvSpringSystem.h"
#include "geometry2d/Geo2Interface.h"
#include "geometry2d/InputProfile2.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "scene/BoundingBox.h"
#include "scene/Camera.h"
#include "scene/LightX.h"
#include "scene/NodeTransform.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "foundation/Matrix4.h"
#include "foundation/Point2.h"
#include "foundation/SceneTime.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

static void Color(const StateColor& c) { glColor4f(c.red, c.green, c.blue, c.alpha); }

// Width over height of the output as displayed, so the pixel aspect counts: 720 by 480 with pixels
// of 0.9 gives 1.35. Without a height the frame is taken as square.
static double FrameAspect(const ViewRenderState& state) {
    return state.outputHeight > 0.0 ? state.outputWidth * state.pixelAspect / state.outputHeight : 1.0;
}

// Viewport pixels are taken as square, so no pixel aspect enters here. Without a height the answer
// is 1.0.
static double ViewportAspect(const ViewRenderState& state) {
    return state.viewportHeight > 0.0 ? state.viewportWidth / state.viewportHeight : 1.0;
}

// Centres the output frame in the viewport and stores the strip left over on each side. A viewport
// of 1000 by 500 with a frame aspect of 1.5 holds a picture 750 wide, so `frameMarginX` is 125;
// one of 500 by 500 with aspect 2 holds a picture 250 high, so `frameMarginY` is 125. At most one
// margin is ever nonzero.
void ComputeLetterboxMargins(ViewRenderState& state) {
    const double a = ViewportAspect(state);
    const double g = FrameAspect(state);
    state.frameMarginX = state.frameMarginY = 0;
    // Aspects closer than 0.001 count as equal, which avoids hairline margins from rounding. A
    // frame aspect that is not positive would otherwise be divided by below.
    if (std::fabs(a - g) < 0.001 || !(g > 0.0)) return;
    if (a > g)
        state.frameMarginX = int32_t((state.viewportWidth - std::trunc(state.viewportHeight * g)) * 0.5);
    else
        state.frameMarginY = int32_t((state.viewportHeight - std::trunc(state.viewportWidth / g)) * 0.5);
}

// The picture behind the objects: the background media of the state's image map, or the
// alpha checkerboard over the frame; on a plane near the camera's far clip that fills its
// view, or on a fixed plane of the media's size.
void DrawSceneBackground(SceneX& scene, ViewRenderState& state) {
    // Final renders put the media under the finished picture, keeping the alpha the host gets.
    if (!state.drawBackground || state.isFinal || state.shadowDepthPass) return;
    if (!state.showAlphaCheckers && !state.useBackgroundMedia) return;
    // `hideCheckers` suppresses the checkerboard but not background media.
    if (state.showAlphaCheckers && !state.useBackgroundMedia && state.hideCheckers) return;
    Camera* camera = scene.FindCamera<Camera>(state.cameraName.CStr());
    if (camera == nullptr) return;
    auto* map = dynamic_cast<ImageMap*>(static_cast<SceneMember*>(state.backgroundImageMap.Value()));
    const double frameAspect = FrameAspect(state);
    const double viewAspect = ViewportAspect(state);
    double mediaWidth = 0.0, mediaHeight = 0.0;
    // Media is the source when a map is there and in use, or when the checkerboard is off. With
    // the checkerboard on, a missing map therefore falls through to the checkers instead of
    // drawing nothing.
    if ((map != nullptr && state.useBackgroundMedia) || !state.showAlphaCheckers) {
        if (map == nullptr || state.backgroundMediaWidth <= 0 || state.backgroundMediaHeight <= 0) return;
        if (BindImageMapTexture(map) == nullptr) return;
        mediaWidth = state.backgroundMediaWidth;
        mediaHeight = state.backgroundMediaHeight;
    } else {
        GLint viewport[4] = {0, 0, 1, 1};
        glGetIntegerv(GL_VIEWPORT, viewport);
        // The checkerboard is made for the frame without its margins: a viewport 1000 wide with
        // margins of 125 asks for 750 pixels. The comparison is the one that decided which margin
        // was set.
        const int marginX = viewAspect >= frameAspect ? state.frameMarginX : 0;
        const int marginY = viewAspect >= frameAspect ? 0 : state.frameMarginY;
        if (CheckerTexture(viewport[2] - 2 * marginX, viewport[3] - 2 * marginY, state.backgroundColor) == 0) return;
    }
    // Pushed after the last early return, so it is matched by the pop at the end. The texture bit
    // also covers the filters set further down.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_LEQUAL, 1.0f);
    glEnable(GL_BLEND);
    // Separate factors let coverage add up properly in the alpha channel. At opacity 0.5 over an
    // empty target this stores alpha 0.5, while the plain function multiplies the source alpha by
    // itself and stores 0.25.
    if (GLProcs().blendFuncSeparate != nullptr)
        GLProcs().blendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    Point3 corners[4];
    if (state.backgroundOnCamera) {
        // Just inside the far plane, so the picture is not clipped yet lies behind what is nearer.
        // In perspective the half width follows from similar triangles: aperture 36, lens 50 and
        // far clip 1000 give depth 950 and half width 342. An orthographic view is equally wide at
        // any depth. The lower bound on the lens prevents a division by zero.
        const double depth = 0.95 * camera->GetClipFar();
        const double halfWidth = camera->GetProjection() == CameraProjection::Orthographic
                                     ? camera->GetOrthoWidth() * 0.5
                                     : 0.5 * camera->GetAperture() * depth / std::max(camera->GetLens(), 1e-6);
        // The height comes from the frame's aspect rather than the viewport's, so the picture
        // keeps the proportions of the output when the view is letterboxed.
        const double halfHeight = halfWidth / frameAspect;
        const Point3 local[4] = {{-halfWidth, -halfHeight, -depth},
                                 {halfWidth, -halfHeight, -depth},
                                 {halfWidth, halfHeight, -depth},
                                 {-halfWidth, halfHeight, -depth}};
        // The corners are built in the camera's space, where the view runs along negative z, and
        // moved to world space here.
        const Matrix4 world = camera->GetWorldMatrix();
        for (int i = 0; i < 4; ++i) TransformPoint3(corners[i], world, local[i]);
    } else {
        // A picture placed in the scene lies in its own plane. Drawn first and without
        // depth, it stays behind everything else whatever the camera's clip distances.
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        // Centred on the origin of its own plane, one unit per media pixel, before the background
        // transform places it.
        const Point3 local[4] = {{-mediaWidth / 2, -mediaHeight / 2, 0.0},
                                 {mediaWidth / 2, -mediaHeight / 2, 0.0},
                                 {mediaWidth / 2, mediaHeight / 2, 0.0},
                                 {-mediaWidth / 2, mediaHeight / 2, 0.0}};
        NodeTransform placement = state.backgroundTransform;
        const Matrix4 matrix = placement.GetMatrix();
        for (int i = 0; i < 4; ++i) TransformPoint3(corners[i], matrix, local[i]);
    }
    glDisable(GL_LIGHTING);
    glColor4f(1.0f, 1.0f, 1.0f, float(state.backgroundOpacity));
    glEnable(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // In the same order as the corners, starting at the lower left, so the first texture row lies
    // along the bottom edge.
    static constexpr double kTexCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        glTexCoord2d(kTexCoords[i][0], kTexCoords[i][1]);
        glVertex3d(corners[i].x, corners[i].y, corners[i].z);
    }
    glEnd();
    glPopAttrib();
}

// A hidden track shows nothing, and a soloed or ghost track shows its own path. Any other track
// depends on the rest of the scene: with solo states 0, 1, 1 just the first track is shown, with
// 1, 1, 1 all are, and with 0, 1, 2 the ghost brings all of them back.
bool TrackShowsMotionPaths(const SceneX& scene, const AnimTrack& track) {
    if (track.IsHidden() != 0) return false;
    if (track.GetSoloState() != 1) return true;
    // Solo states: 0 soloed, 1 not, 2 ghost. A ghost keeps every track's path.
    bool soloInUse = false;
    for (int32_t t = 0; t < scene.AnimTrackCount(); ++t) {
        const AnimTrack* other = scene.GetAnimTrack(t);
        if (other == nullptr) continue;
        // A ghost settles the answer even if a soloed track was met before it, so the soloed case
        // can be decided only after the loop.
        if (other->GetSoloState() == 2) return true;
        soloInUse = soloInUse || other->GetSoloState() == 0;
    }
    return !soloInUse;
}

void DrawMotionPaths(SceneX& scene, ViewRenderState& state) {
    if (!state.showMotionPaths || state.motionPathStyle == 4) return;
    // Style 1 draws points, 2 lines, 3 and 5 both; 4 has already returned, and other values match
    // neither test.
    const bool points = state.motionPathStyle == 1 || state.motionPathStyle == 3 || state.motionPathStyle == 5;
    const bool lines = state.motionPathStyle == 2 || state.motionPathStyle == 3 || state.motionPathStyle == 5;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POINT_BIT | GL_LINE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glPointSize(2.0f);
    for (int32_t t = 0; t < scene.AnimTrackCount(); ++t) {
        AnimTrack* track = scene.GetAnimTrack(t);
        if (track == nullptr || !TrackShowsMotionPaths(scene, *track)) continue;
        for (int32_t s = 0; s < track->SegmentCount(); ++s) {
            AnimTrackSegment* segment = track->GetSegment(s);
            if (segment == nullptr) continue;
            for (const auto& element : segment->GetElementCaches()) {
                // The trace is sent without a matrix of its own, so its points are taken in the
                // coordinates of the current modelview matrix.
                const std::vector<Point3>& trace = element->TraceList();
                SceneMember* member = element->GetObjectMember();
                // An element may animate an object or a camera; the object is preferred.
                if (member == nullptr) member = element->GetCamera();
                auto* node = dynamic_cast<DAGNode*>(member);
                if (trace.empty() || node == nullptr) continue;
                // A path of something that carries others is drawn in the first pair.
                auto* object = dynamic_cast<Object*>(node);
                bool carries = node->CountChildren(false) > 0;
                // For an object with children and this flag, `IsActivePiece` decides the colour
                // pair instead of the child count.
                if (carries && object != nullptr && object->HasStateFlags(Object::kStateHasFragments))
                    carries = !object->IsActivePiece();
                if (lines) {
                    Color(carries ? state.pathLineSelectedColor : state.pathLineColor);
                    glBegin(GL_LINE_STRIP);
                    for (const Point3& p : trace) glVertex3d(p.x, p.y, p.z);
                    glEnd();
                }
                if (points) {
                    Color(carries ? state.pathPointSelectedColor : state.pathPointColor);
                    glBegin(GL_POINTS);
                    for (const Point3& p : trace) glVertex3d(p.x, p.y, p.z);
                    glEnd();
                }
            }
        }
    }
    glPopAttrib();
}

void DrawFloorGrid(SceneX&, ViewRenderState& state) {
    if (!state.showEditAids || !state.showFloorGrid) return;
    const double spacing = state.floorGridSpacing;
    const double extent = state.floorGridExtent;
    // The negated comparisons also reject NaN. The ratio is the number of passes of the loop
    // below, so the last test caps the work when the spacing is tiny compared with the extent.
    if (!(spacing > 0.0) || !(extent > 0.0) || extent / spacing > 10000.0) return;
    const double y = state.floorGridHeight;
    glDisable(GL_LIGHTING);
    Color(state.floorGridColor);
    glBegin(GL_LINES);
    // Starts one step out, as the two centre lines are drawn separately below. Spacing 50 and
    // extent 200 give passes at 50, 100, 150 and 200, each with a line on either side in both
    // directions: 16 lines.
    for (double v = spacing; v <= extent; v += spacing) {
        for (double s : {v, -v}) {
            glVertex3d(s, y, -extent);
            glVertex3d(s, y, extent);
            glVertex3d(-extent, y, s);
            glVertex3d(extent, y, s);
        }
    }
    glEnd();
    // OpenGL does not accept a line width between `glBegin` and `glEnd`, so the thicker axes need
    // a batch of their own.
    glLineWidth(2.0f);
    Color(state.floorAxesColor);
    glBegin(GL_LINES);
    glVertex3d(0.0, y, -extent);
    glVertex3d(0.0, y, extent);
    glVertex3d(-extent, y, 0.0);
    glVertex3d(extent, y, 0.0);
    glEnd();
    glLineWidth(1.0f);
}

// Corner k takes its maximum in x, y and z from bits 1, 2 and 4 of k, so corner 5 is at maxX,
// minY, maxZ. The two loops and four connecting lines make up the twelve edges.
static void DrawBox(const BoundingBox& box) {
    Point3 corners[8];
    for (int k = 0; k < 8; ++k)
        corners[k] = Point3{(k & 1) ? box.maxX : box.minX, (k & 2) ? box.maxY : box.minY, (k & 4) ? box.maxZ : box.minZ};
    // Neighbours in a loop differ in a single bit, which keeps to the edges; going 0, 1, 2, 3
    // would cut across the face.
    static const int kLoops[2][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}};
    for (const auto& loop : kLoops) {
        glBegin(GL_LINE_LOOP);
        for (int k : loop) glVertex3d(corners[k].x, corners[k].y, corners[k].z);
        glEnd();
    }
    glBegin(GL_LINES);
    // Corners k and k + 4 differ in z alone, so these lines join the two loops.
    for (int k = 0; k < 4; ++k) {
        glVertex3d(corners[k].x, corners[k].y, corners[k].z);
        glVertex3d(corners[k + 4].x, corners[k + 4].y, corners[k + 4].z);
    }
    glEnd();
}

// Draws particles as points and springs as lines, in the coordinates of the current matrix. The
// colour is left at the primary selection colour, so a caller sets its own afterwards.
void DrawSpringSystemMarks(const ViewRenderState& state, const Object& object) {
    const qvSpringSystem* system = object.SpringSystem();
    if (system == nullptr) return;
    const ParticleArray& particles = system->particles;
    const int32_t count = particles.Count();
    glPointSize(5.0f);
    glBegin(GL_POINTS);
    for (int32_t i = 0; i < count; ++i) {
        const qvParticle& p = particles[i];
        // Locked particles are blue, except while the system is being rebuilt, when they look like
        // the others.
        if (p.locked != 0 && system->rebuilding == 0)
            glColor4f(0.0f, 0.0f, 1.0f, 1.0f);
        else
            Color(state.colorD);
        glVertex3d(p.position.x, p.position.y, p.position.z);
    }
    glEnd();
    glPointSize(1.0f);
    Color(state.primarySelectedColor);
    glLineWidth(1.0f);
    glBegin(GL_LINES);
    for (const qvSpring& spring : system->springs) {
        // A spring whose ends lie outside the particles (a system being rebuilt) is left out.
        if (spring.first < 0 || spring.first >= count || spring.second < 0 || spring.second >= count) continue;
        const Point3& a = particles[spring.first].position;
        const Point3& b = particles[spring.second].position;
        glVertex3d(a.x, a.y, a.z);
        glVertex3d(b.x, b.y, b.z);
    }
    glEnd();
}

// Whether some ancestor below the scene root is selected.
static bool IsChildOfSelection(const DAGNode& node) {
    // The walk stops at the root without testing it, so a selected root does not make the whole
    // scene count as selected.
    for (const DAGNode* p = node.GetParent(); p != nullptr && p->GetKind() != kKindRoot; p = p->GetParent())
        if (p->IsSelected()) return true;
    return false;
}

// Boxes the selected objects and those below a selected ancestor. During timeline playback
// `showEditAids` is not enough; `showSelection` must be set as well.
void DrawSelectionBoxes(SceneX& scene, ViewRenderState& state, const std::vector<Object*>& drawn) {
    if (state.vectorMode || (!state.showEditAids && !state.showSelection)) return;
    if (state.timelinePlaying && !state.showSelection) return;
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    // The first member of the selection gets the primary colour, the other selected objects the
    // ordinary one.
    const SceneMember* first = scene.SelectionCount() > 0 ? scene.GetSelected(0) : nullptr;
    constexpr uint32_t kNoFaces = 0x02 | 0x04;  // both face passes suppressed: never drawn
    for (Object* object : drawn) {
        // Both bits must be set to skip the object; with one of them it is still boxed.
        if ((object->StateFlags() & kNoFaces) == kNoFaces) continue;
        if (state.isFinal && !object->IsDrawable()) continue;
        const bool selected = object->IsSelected();
        const bool text = IsTextObjectMember(object);
        if (!selected) {
            if (!IsChildOfSelection(*object)) continue;
            // What a cluster or a deformer owns is boxed with its owner, not on its own.
            if (!text && !object->HasStateFlags(Object::kStateStandsAlone)) continue;
        }
        BoundingBox box;
        glPushMatrix();
        // The particles and springs lie in world space.
        DrawSpringSystemMarks(state, *object);
        Color(!selected ? state.childOfSelectedColor
                        : (object == first ? state.primarySelectedColor : state.selectedColor));
        if (text) {
            // A text is boxed by what its letters draw, in world space.
            box = object->DrawnTreeBounds(DAGNode::kModePreview, false);
        } else {
            // The matrix and the bounds go together: local bounds need the world matrix, while the
            // display bounds are drawn without it.
            if (!state.objectSpaceDisplay) glMultMatrixd(object->GetWorldMatrix().Data());
            if (state.objectSpaceDisplay)
                object->GetDisplayBounds(box, DAGNode::kModePreview);
            else
                object->GetLocalBounds(box, DAGNode::kModePreview);
            // A null's box stands where its pivot is.
            if (IsNullObject(object) && !box.IsEmpty()) {
                // Shifts both ends of each axis by the local origin. A box from -5 to 5 in x with
                // its origin at 20 becomes 15 to 25.
                const Point3 origin = object->GetLocalTransform().GetOrigin();
                box = BoundingBox{box.minX + origin.x, box.maxX + origin.x, box.minY + origin.y,
                                  box.maxY + origin.y, box.minZ + origin.z, box.maxZ + origin.z};
            }
        }
        if (!box.IsEmpty()) DrawBox(box);
        glPopMatrix();
    }
}

// Draws three lines through the point, one along each axis. With a matrix the point and the
// lengths are in that matrix's space, so its scale also changes the size of the cross; with null
// they are in the current space. Matrix and attributes are both restored.
void DrawAxisCross(const ViewRenderState& state, const Matrix4* matrix, const Point3& point, bool large, bool thick,
                   bool highlighted) {
    glPushMatrix();
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    // Without the depth test the cross shows through whatever lies in front of it, and without
    // depth writes it hides nothing drawn later.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    Color(highlighted ? state.colorA : state.colorD);
    if (matrix != nullptr) glMultMatrixd(matrix->Data());
    glLineWidth(thick ? 2.0f : 1.0f);
    // Half the length of a line: a large cross spans 20 units, a small one 4.
    const double r = large ? 10.0 : 2.0;
    glBegin(GL_LINES);
    for (int axis = 0; axis < 3; ++axis) {
        Point3 a = point, b = point;
        (axis == 0 ? a.x : axis == 1 ? a.y : a.z) -= r;
        (axis == 0 ? b.x : axis == 1 ? b.y : b.z) += r;
        glVertex3d(a.x, a.y, a.z);
        glVertex3d(b.x, b.y, b.z);
    }
    glEnd();
    glPopAttrib();
    glPopMatrix();
}

// Whether a selected object gets a marker: text members and top-level objects only when
// every object is marked.
static bool MarkedObject(const ViewRenderState& state, Object& object) {
    if (!object.IsSelected()) return false;
    return state.markAllObjects || (!IsTextObjectMember(&object) && !Object::IsTopLevelObject(&object));
}

void DrawObjectMarkers(SceneX& scene, ViewRenderState& state, const std::vector<Object*>& drawn) {
    if (state.shadowDepthPass || !state.showEditAids) return;
    for (Object* object : drawn) {
        // In object-space display the origin is drawn without a world matrix, which
        // `DrawAxisCross` expects as null.
        const Matrix4* world = state.objectSpaceDisplay ? nullptr : &object->GetWorldMatrix();
        const Point3 origin = object->GetLocalTransform().GetOrigin();
        DAGNode* parent = object->GetParent();
        if (state.showNullMarkers && (!state.profileEditMode || state.showPerimeterProfile) &&
            IsNullObject(object)) {
            // A null directly under the root with no children carries nothing and gets no large
            // cross. The pivot marker below does not depend on this.
            const bool lone = object->CountChildren(false) == 0 && parent == static_cast<DAGNode*>(scene.GetRoot());
            if (!lone && MarkedObject(state, *object)) {
                // A selected parent turns the cross from `colorD` to `colorA`.
                const bool parentSelected = parent != nullptr && parent->IsSelected();
                DrawAxisCross(state, world, origin, true, false, parentSelected);
            }
        }
        if (state.showPivotMarkers && MarkedObject(state, *object)) DrawAxisCross(state, world, origin, false, false, false);
    }
}

void DrawDefaultCamera(SceneX& scene, ViewRenderState& state) {
    if (!state.showDefaultCamera) return;
    Camera* camera = scene.FindCamera<Camera>("dflt_cam");
    // The camera is not drawn in the view that looks through it, where its outline would surround
    // the eye.
    if (camera == nullptr || std::strcmp(state.cameraName.CStr(), "dflt_cam") == 0) return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    Color(state.highlightColor);
    glPushMatrix();
    // From here on the coordinates are the camera's own, so the fixed sizes follow its position,
    // rotation and scale.
    glMultMatrixd(camera->GetWorldMatrix().Data());
    auto square = [](double h, double z) {
        glBegin(GL_LINE_LOOP);
        glVertex3d(-h, -h, z);
        glVertex3d(h, -h, z);
        glVertex3d(h, h, z);
        glVertex3d(-h, h, z);
        glEnd();
    };
    // The body, a box of section 20 from z 0 to 40, and the lens, a pyramid from the origin.
    square(10.0, 0.0);
    square(10.0, 40.0);
    square(10.0, -20.0);
    glBegin(GL_LINES);
    for (const double x : {-10.0, 10.0})
        for (const double y : {-10.0, 10.0}) {
            glVertex3d(x, y, 0.0);
            glVertex3d(x, y, 40.0);
            glVertex3d(0.0, 0.0, 0.0);
            glVertex3d(x, y, -20.0);
        }
    glEnd();
    // Two film reels on top, each a circle joined to the body's other side by a zigzag.
    for (const double z : {4.0, 36.0}) {
        // Sixteen steps of 22.5 degrees around a circle of radius 15 centred at y 25. Its lowest
        // point is y 10, the top of the body. With centres at z 4 and 36 the reels end at 19 and
        // begin at 21, so they do not touch.
        auto at = [z](int k) {
            const double a = k * M_PI / 8.0;
            return Point3{0.0, 25.0 + 15.0 * std::cos(a), z + 15.0 * std::sin(a)};
        };
        glBegin(GL_LINE_LOOP);
        for (int k = 0; k < 16; ++k) glVertex3d(5.0, at(k).y, at(k).z);
        glEnd();
        glBegin(GL_LINE_LOOP);
        // Even steps lie at x 5 and odd ones at -5, so the closed loop runs back and forth across
        // the thickness of the reel.
        for (int k = 0; k < 16; ++k) glVertex3d(k % 2 == 0 ? 5.0 : -5.0, at(k).y, at(k).z);
        glEnd();
    }
    glPopMatrix();
    glPopAttrib();
}

void DrawWindArrow(const ViewRenderState&, const Point3& direction) {
    // The frame whose third row is the direction; the arrow stands at the scene origin.
    const double x = direction.x, y = direction.y, z = direction.z;
    Point3 rows[3];
    // For a unit direction the first row is the z axis with its part along the direction removed,
    // scaled to length 1. Direction (1, 0, 0) gives (0, 0, 1). The nearer the direction is to the
    // z axis, the shorter that remainder, so the other branch takes fixed rows there instead of
    // dividing by almost nothing.
    if (z > -0.999999999 && z < 0.999999999) {
        rows[0] = Point3{-x * z, -y * z, 1.0 - z * z};
        const double length = std::sqrt(Dot(rows[0], rows[0]));
        if (length > 0.0) rows[0] = rows[0] * (1.0 / length);
        rows[1] = Cross(direction, rows[0]);
    } else {
        rows[0] = Point3{z, 0.0, -x};
        rows[1] = Point3{0.0, 1.0, 0.0};
    }
    rows[2] = direction;
    // Takes coordinates in the arrow's frame, where c runs along the wind and a and b lie across
    // it.
    auto vertex = [&](double a, double b, double c) {
        const Point3 p = rows[0] * a + rows[1] * b + rows[2] * c;
        glVertex3d(p.x, p.y, p.z);
    };
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT | GL_LINE_BIT | GL_COLOR_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glLineWidth(2.0f);
    glColor4f(0.7f, 0.7f, 1.0f, 0.25f);
    glBegin(GL_LINE_STRIP);
    // The shaft is a sine wave of amplitude 2 over 100 units. The steps add up to 1080 degrees,
    // three full periods, so it ends at height 0 exactly where the barbs start.
    for (int k = 0; k <= 100; ++k) vertex(0.0, 2.0 * std::sin(10.8 * k * M_PI / 180.0), k - 50.0);
    glEnd();
    glBegin(GL_LINES);
    // Each barb runs from the tip at 50 to a point 5 aside and 5 back.
    for (const Point2 barb : {Point2{-5.0, 0.0}, Point2{5.0, 0.0}, Point2{0.0, 5.0}, Point2{0.0, -5.0}}) {
        vertex(0.0, 0.0, 50.0);
        vertex(barb.x, barb.y, 45.0);
    }
    glEnd();
    glPopAttrib();
}

// The loop closes itself, so the last step stops one segment short of the full turn. The circle
// lies across the z axis of the current matrix.
static void CircleXY(double radius, int segments, double z) {
    glBegin(GL_LINE_LOOP);
    for (int k = 0; k < segments; ++k) {
        const double a = 2.0 * M_PI * k / segments;
        glVertex3d(std::cos(a) * radius, std::sin(a) * radius, z);
    }
    glEnd();
}

// Draws an outline for each visible light in a shade of the light's own colour; ambient lights
// have no glyph. Depth testing is off, so lights behind or inside objects can still be found.
void DrawLightGlyphs(SceneX& scene, ViewRenderState& state) {
    if (!state.showLightIcons) return;
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glDisable(GL_TEXTURE_2D);
    for (int32_t i = 0; i < scene.LightCount(); ++i) {
        auto* light = scene.GetLight<LightX>(i);
        if (light == nullptr || !light->IsVisibleWithParents()) continue;
        const LightType type = light->GetLightType();
        if (type == LightType::Ambient) continue;
        const FloatColor& c = light->GetColor();
        const float intensity = float(light->GetIntensity());
        float r = c.red * intensity, g = c.green * intensity, b = c.blue * intensity;
        // Limits are applied when all three channels pass them together, which keeps hues: (2, 2,
        // 2) becomes a 0.95 grey, while (2, 0, 0) is left as it is. The lower limit keeps a dim or
        // switched-down light visible.
        if (r > 0.95f && g > 0.95f && b > 0.95f) r = g = b = 0.95f;
        if (r < 0.1f && g < 0.1f && b < 0.1f) r = g = b = 0.1f;
        glColor4f(r, g, b, 1.0f);
        glPushMatrix();
        if (type == LightType::Point) {
            const Point3 t = light->GetLocalTransform().GetTranslate();
            // The rotation is not applied, so the two circles stay aligned with the axes of the
            // scene.
            glTranslated(t.x, t.y, t.z);
            CircleXY(35.0, 32, 0.0);
            glBegin(GL_LINES);
            // Step 16 falls on step 0 again, so there are 16 distinct rays in each of the two
            // planes, running from radius 42 to 49 outside the circle of 35.
            for (int k = 0; k <= 16; ++k) {
                const double a = k * 22.5 * M_PI / 180.0;
                glVertex3d(std::cos(a) * 42.0, std::sin(a) * 42.0, 0.0);
                glVertex3d(std::cos(a) * 49.0, std::sin(a) * 49.0, 0.0);
                glVertex3d(0.0, std::cos(a) * 42.0, std::sin(a) * 42.0);
                glVertex3d(0.0, std::cos(a) * 49.0, std::sin(a) * 49.0);
            }
            glEnd();
            glBegin(GL_LINE_LOOP);
            for (int k = 0; k < 16; ++k) {
                const double a = k * 22.5 * M_PI / 180.0;
                glVertex3d(0.0, std::cos(a) * 35.0, std::sin(a) * 35.0);
            }
            glEnd();
        } else if (type == LightType::Directional) {
            // The glyph is built along the light's z axis: the circle at 150, short rays from 140
            // to 120 and a centre line from 150 to -50.
            glMultMatrixd(light->GetWorldMatrix().Data());
            CircleXY(20.0, 16, 150.0);
            glBegin(GL_LINES);
            for (int k = 0; k <= 16; ++k) {
                const double a = k * 22.5 * M_PI / 180.0;
                glVertex3d(std::cos(a) * 20.0, std::sin(a) * 20.0, 140.0);
                glVertex3d(std::cos(a) * 20.0, std::sin(a) * 20.0, 120.0);
            }
            glVertex3d(0.0, 0.0, 150.0);
            glVertex3d(0.0, 0.0, -50.0);
            glEnd();
        } else if (type == LightType::Spot) {
            glMultMatrixd(light->GetWorldMatrix().Data());
            double inner = 0.0, outer = 0.0;
            light->GetSpotAngles(AngleUnit::Degrees, inner, outer);
            const double o = outer * M_PI / 180.0;
            // A point on the cone at the given distance from its tip, the cone opening along
            // negative z. With an outer angle of 30 degrees and radius 100 it lies 50 off the axis
            // at z -86.6.
            auto edge = [&](double theta, double radius) {
                glVertex3d(std::sin(theta) * std::sin(o) * radius, std::cos(theta) * std::sin(o) * radius,
                           -std::cos(o) * radius);
            };
            glBegin(GL_LINES);
            for (int k = 0; k < 8; ++k) {
                const double theta = k * M_PI / 4.0;
                // The four vertices make two lines: the tip to 100, then a separate dash from 110
                // to 120, with a gap between them.
                glVertex3d(0.0, 0.0, 0.0);
                edge(theta, 100.0);
                edge(theta, 110.0);
                edge(theta, 120.0);
            }
            glVertex3d(0.0, 0.0, 0.0);
            glVertex3d(0.0, 0.0, -350.0);
            glEnd();
            glBegin(GL_LINE_LOOP);
            // Thirty-six steps of 10 degrees, through the ends of the solid lines above.
            for (int k = 0; k < 36; ++k) edge(k * M_PI / 18.0, 100.0);
            glEnd();
        }
        glPopMatrix();
    }
    // These are set on rather than put back to what they were; `DrawSceneOverlays` restores the
    // caller's values with its attribute pop.
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

void DrawOrthoGrid(ViewRenderState& state) {
    if (!state.showEditorGrid || state.profileEditMode) return;
    const double spacing = state.editorGridSpacing;
    // The rectangle is stored as minimum and maximum x, then minimum and maximum y.
    const double* r = state.orthoVisibleRect;
    if (!(spacing > 0.0) || !(r[1] > r[0]) || !(r[3] > r[2])) return;
    // Caps the lines in each direction at about 2000, which matters when the view is zoomed far
    // out over a fine grid.
    if ((r[1] - r[0]) / spacing > 2000.0 || (r[3] - r[2]) / spacing > 2000.0) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    const float alpha = float(state.editorGridAlpha);
    const StateColor& line = state.gridLineColor;
    glColor4f(line.red, line.green, line.blue, alpha);
    glBegin(GL_LINES);
    // Starts at the first multiple of the spacing inside the view, so the lines stay put while the
    // view is panned. A left edge of -130 with spacing 50 starts at -100.
    for (double x = std::ceil(r[0] / spacing) * spacing; x <= r[1]; x += spacing) {
        glVertex3d(x, r[2], 0.0);
        glVertex3d(x, r[3], 0.0);
    }
    for (double y = std::ceil(r[2] / spacing) * spacing; y <= r[3]; y += spacing) {
        glVertex3d(r[0], y, 0.0);
        glVertex3d(r[1], y, 0.0);
    }
    glEnd();
    const StateColor& axes = state.gridAxesColor;
    // The axes get twice the opacity of the grid, capped at 1: 0.3 becomes 0.6.
    glColor4f(axes.red, axes.green, axes.blue, std::min(1.0f, alpha * 2.0f));
    glBegin(GL_LINES);
    glVertex3d(0.0, r[2], 0.0);
    glVertex3d(0.0, r[3], 0.0);
    glVertex3d(r[0], 0.0, 0.0);
    glVertex3d(r[1], 0.0, 0.0);
    glEnd();
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

void DrawPointCloud(ViewRenderState& state) {
    const int32_t count = state.cloudPoints.Count();
    if (!state.showPointCloud || count == 0) return;
    // The colours are used when there is exactly one per point; otherwise the whole cloud is drawn
    // in the yellow set below, and no colour is read past the end of the array.
    const bool ownColours = state.cloudColors.Count() == count;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT | GL_LINE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
    glLineWidth(2.0f);
    // The points joined in pairs; a last point without a partner draws nothing.
    glBegin(GL_LINES);
    for (int32_t i = 0; i + 1 < count; i += 2)
        for (int32_t k = i; k < i + 2; ++k) {
            if (ownColours) Color(state.cloudColors[k]);
            const Point3& p = state.cloudPoints[k];
            glVertex3d(p.x, p.y, p.z);
        }
    glEnd();
    glPopAttrib();
}

void DrawPolyline(ViewRenderState& state) {
    if (state.polylinePoints.IsEmpty()) return;
    // Scales the marker by the zoom so that it keeps its size on screen. Without a known scale one
    // unit is taken as one pixel.
    const double u = state.orthoUnitsPerPixel > 0.0 ? state.orthoUnitsPerPixel : 1.0;
    const double e = 3.0 * u;
    glDisable(GL_DEPTH_TEST);
    Color(state.polylineColor);
    const Point2& first = state.polylinePoints[0];
    // Marks the first point with a square 7 pixels wide: 3 to one side, 3 to the other and 1 for
    // the middle.
    glRectd(first.x - e, first.y - e - u, first.x + e + u, first.y + e);
    glBegin(GL_LINE_STRIP);
    for (const Point2& p : state.polylinePoints) glVertex3d(p.x, p.y, 0.0);
    glEnd();
    glEnable(GL_DEPTH_TEST);
}

// The shape-parameter panel beside the transform box: a dark title strip, a translucent
// body with a gauge per parameter (label, bar, knob at the value) and the convert check box.
void DrawShapePanel(ViewRenderState& state, double u) {
    // The areas and positions below come from the layout functions, so drawing and layout agree as
    // long as the same u, the units per pixel, is passed to them.
    if (!ShapePanelShown(state)) return;
    ShapePanelBox title, panel, body;
    ShapePanelAreas(state, u, title, panel, body);
    constexpr double z = 0.06;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    auto rect = [](const ShapePanelBox& b, double z) {
        glBegin(GL_QUADS);
        glVertex3d(b.minX, b.minY, z);
        glVertex3d(b.maxX, b.minY, z);
        glVertex3d(b.maxX, b.maxY, z);
        glVertex3d(b.minX, b.maxY, z);
        glEnd();
    };
    glColor4f(0.0f, 0.0f, 0.0f, 0.6f);
    rect(title, z);
    glColor4f(0.337f, 0.337f, 0.337f, 0.6f);
    // The strip between the top of the body and the bottom of the title, as wide as the title.
    rect(ShapePanelBox{title.minX, body.maxY, title.maxX, title.minY}, z);
    glColor4f(0.168f, 0.168f, 0.168f, 0.6f);
    rect(body, z);
    const StateColor white{1.0f, 1.0f, 1.0f, 1.0f};
    for (int32_t k = 1; k <= 4; ++k) {
        const DimensionLabel& gauge = state.dimensionLabels[k - 1];
        // A value of -1 marks a slot without a gauge. The others keep their rows, as the position
        // depends on k and not on how many have been drawn.
        if (gauge.value == -1.0) continue;
        DrawSceneText(state, gauge.label.CStr(), ShapePanelLabelPosition(k, state, u), false, nullptr, &white, 1.0);
        // The slider positions for 0 and 1 are the ends of the bar, so the knob for 0.5 is asked
        // for on the same scale.
        const Point3 start = ShapePanelSliderPosition(k, state, 0.0, u);
        const Point3 end = ShapePanelSliderPosition(k, state, 1.0, u);
        Color(state.labelFrameColor);
        rect(ShapePanelBox{start.x, start.y - 0.75 * u, end.x, start.y + 0.75 * u}, z + 0.01);
        const Point3 knob = ShapePanelSliderPosition(k, state, gauge.value, u);
        Color(state.labelFillColor);
        glBegin(GL_TRIANGLE_FAN);
        glVertex3d(knob.x, knob.y, z + 0.02);
        // The ninth point repeats the first, which closes the fan into a full octagon.
        for (int i = 0; i <= 8; ++i) {
            const double a = i * 2.0 * M_PI / 8.0;
            glVertex3d(knob.x + std::cos(a) * kShapePanelKnobRadius * u, knob.y + std::sin(a) * kShapePanelKnobRadius * u,
                       z + 0.02);
        }
        glEnd();
    }
    if (state.showConvertButton) {
        const int32_t row = ShapePanelLastSlider(state) + 1;
        const Point3 point = ShapePanelSliderPosition(row, state, 0.0, u);
        // The check box is 12.32 pixels wide and sits about 3.7 to 16 pixels above its row's y.
        // The caption starts at 16 pixels, clear of the box.
        const double side = 16.0 * 0.77 * u;
        const ShapePanelBox box{point.x, point.y + 0.3 * side, point.x + side, point.y + 1.3 * side};
        if (state.convertButtonFilled) {
            Color(state.labelFillColor);
            rect(box, z + 0.01);
        }
        Color(state.labelFrameColor);
        glLineWidth(2.0f);
        glBegin(GL_LINE_LOOP);
        glVertex3d(box.minX, box.minY, z + 0.02);
        glVertex3d(box.maxX, box.minY, z + 0.02);
        glVertex3d(box.maxX, box.maxY, z + 0.02);
        glVertex3d(box.minX, box.maxY, z + 0.02);
        glEnd();
        glLineWidth(1.0f);
        DrawSceneText(state, " Convert To Paths", Point3{point.x + 16.0 * u, point.y, 0.0}, false, nullptr, &white,
                      1.0);
    }
    glDisable(GL_BLEND);
}

// Draws the transform frame of the vector editor with its eight handles, then the shape panel
// beside it. The depth test is off for both, so later drawing covers earlier drawing and the order
// of the calls matters.
void DrawVectorFrame(ViewRenderState& state) {
    if (!state.vectorMode || !state.showVectorFrame || state.profileHandlesAll) return;
    if (state.timelinePlaying && !state.showSelection) return;
    const double u = state.orthoUnitsPerPixel > 0.0 ? state.orthoUnitsPerPixel : 1.0;
    const double h = 3.0 * u;
    Point3 c[8];
    for (int k = 0; k < 8; ++k) TransformPoint3(c[k], state.vectorFrameMatrix, state.vectorFrameCorners[k]);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    Color(state.highlightColor);
    glLineWidth(2.0f);
    // The corners are numbered by rows, so going around the frame means 0, 1, 3, 2. The right side
    // and the side through corners 2 and 3 are moved out by one pixel.
    glBegin(GL_LINE_LOOP);
    glVertex3d(c[0].x, c[0].y, 0.0);
    glVertex3d(c[1].x + u, c[1].y, 0.0);
    glVertex3d(c[3].x + u, c[3].y + u, 0.0);
    glVertex3d(c[2].x, c[2].y + u, 0.0);
    glEnd();
    glLineWidth(1.0f);
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    // A square of 7 pixels, from 3 below to 4 above in x and from 4 below to 3 above in y.
    auto handle = [&](const Point3& p) { glRectd(p.x - h, p.y - h - u, p.x + h + u, p.y + h); };
    auto middle = [](const Point3& a, const Point3& b) { return Point3{(a.x + b.x) / 2, (a.y + b.y) / 2, 0.0}; };
    // Four handles on the corners, followed by four on the middles of the sides; diagonal pairs
    // such as 0 and 3 are not joined.
    for (int k : {0, 1, 3, 2}) handle(c[k]);
    handle(middle(c[0], c[1]));
    handle(middle(c[1], c[3]));
    handle(middle(c[2], c[3]));
    handle(middle(c[0], c[2]));
    DrawShapePanel(state, u);
    glEnable(GL_DEPTH_TEST);
}

// Blending, alpha test and texturing off for the aids, whatever the pass left behind.
static void BeginAids() {
    // Saves the whole attribute state, so a function that calls this must end with `glPopAttrib`,
    // and may not return between the two.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
}

void DrawSceneUnderlays(SceneX& scene, ViewRenderState& state) {
    if (state.shadowDepthPass) return;
    BeginAids();
    // The helpers set the state they need themselves, since this one leaves the depth test and
    // depth writes on.
    DrawOrthoGrid(state);
    // `DrawMotionPaths` does not look at `showEditAids` itself, so the test is made here.
    if (state.showEditAids) DrawMotionPaths(scene, state);
    DrawFloorGrid(scene, state);
    DrawDefaultCamera(scene, state);
    glPopAttrib();
}

// Later aids are painted over earlier ones: boxes first, then lights, the vector frame, the
// polyline and the point cloud. Shadow depth passes are skipped, as an aid would otherwise be
// recorded as something that casts a shadow.
void DrawSceneOverlays(SceneX& scene, ViewRenderState& state, const std::vector<Object*>& drawn) {
    if (state.shadowDepthPass) return;
    BeginAids();
    DrawSelectionBoxes(scene, state, drawn);
    DrawLightGlyphs(scene, state);
    DrawVectorFrame(state);
    DrawPolyline(state);
    DrawPointCloud(state);
    glPopAttrib();
}

// The pixel overlay frame: one unit per pixel of the viewport, origin at its bottom left.
class PixelFrame {
public:
    // Saves both matrices and the attributes, and the destructor puts them back, so a function may
    // return at any point while a frame lives. OpenGL guarantees room for just two projection
    // matrices, so frames should not be nested; the functions below each make one and drop it
    // before the next is made.
    explicit PixelFrame(const ViewRenderState& state) {
        glGetIntegerv(GL_VIEWPORT, viewport);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0.0, viewport[2], 0.0, viewport[3], -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_ALPHA_TEST);
        // The projection uses the real viewport, while the layout uses the state's size when it
        // has one. The two agree when that size is in the same pixels.
        width = state.viewportWidth > 0.0 ? state.viewportWidth : viewport[2];
        height = state.viewportHeight > 0.0 ? state.viewportHeight : viewport[3];
    }
    ~PixelFrame() {
        glPopAttrib();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        // The modelview matrix comes last, which also leaves it as the current matrix mode for the
        // drawing that follows.
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    PixelFrame(const PixelFrame&) = delete;
    PixelFrame& operator=(const PixelFrame&) = delete;

    GLint viewport[4] = {0, 0, 1, 1};
    double width = 1.0;
    double height = 1.0;
};

static void Rectangle(double x0, double y0, double x1, double y1) {
    glBegin(GL_LINE_LOOP);
    glVertex2d(x0, y0);
    glVertex2d(x1, y0);
    glVertex2d(x1, y1);
    glVertex2d(x0, y1);
    glEnd();
}

static void Line(double x0, double y0, double x1, double y1) {
    glBegin(GL_LINES);
    glVertex2d(x0, y0);
    glVertex2d(x1, y1);
    glEnd();
}

// Draws the outline of the view, with more rings and grey corner squares when highlighted.
void DrawViewBorder(ViewRenderState& state) {
    if (!state.showViewBorder) return;
    PixelFrame frame(state);
    glDisable(GL_BLEND);
    const double w = frame.width, h = frame.height;
    // The clamp keeps a zero or negative width at one ring and a huge one at 64.
    const int rings = state.borderHighlight ? std::clamp(state.borderWidth, 1, 64) : 1;
    for (int i = 0; i < rings; ++i) {
        if (i == 0 && state.borderActive)
            glColor4f(1.0f, 0.91f, 0.0f, 1.0f);
        else
            glColor4f(0.237f, 0.237f, 0.237f, 1.0f);
        // The half pixel puts the lines on pixel centres, so each ring covers one row of pixels.
        // Width 3 gives rings at 0.5, 1.5 and 2.5, the outermost alone being yellow when the view
        // is active.
        Rectangle(0.5 + i, 0.5 + i, w - 0.5 - i, h - 0.5 - i);
    }
    if (state.borderHighlight) {
        const double s = std::clamp(state.borderWidth, 1, 64) + 2.0;
        glColor4f(0.5f, 0.5f, 0.5f, 1.0f);
        glRectd(0.0, 0.0, s, s);
        glRectd(w - s, 0.0, w, s);
        glRectd(0.0, h - s, s, h);
        glRectd(w - s, h - s, w, h);
    }
}

void DrawCameraLockBands(ViewRenderState& state) {
    if (!state.cameraLocked) return;
    PixelFrame frame(state);
    const double w = frame.width, h = frame.height;
    const double my = state.frameMarginY;
    constexpr double kBand = 27.0;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 0.0f, 0.0f, 0.1f);
    // The upper and lower bands lie inside the letterbox margins, while the side bands follow the
    // edges of the viewport.
    const double bottom = my + 1.0;
    const double top = h - my;
    glRectd(0.0, bottom, w, bottom + kBand);
    glRectd(0.0, top - kBand, w, top);
    // The side bands run between the other two, so no corner is tinted twice.
    glRectd(0.0, bottom + kBand, kBand, top - kBand);
    glRectd(w - kBand, bottom + kBand, w, top - kBand);

    int pictureWidth = 0, pictureHeight = 0;
    // Without a picture the tinted bands are still drawn, just without the caption.
    if (LockTexture(pictureWidth, pictureHeight) != 0) {
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        // Rounded down to whole pixels, so the picture is not blurred by falling between them.
        const double x0 = std::floor((w - pictureWidth) / 2.0);
        // The picture's first row is its top.
        auto caption = [&](double bandBottom) {
            // Centres the picture in the height of the band: one 13 pixels high starts 7 above the
            // band's lower edge.
            const double y0 = std::floor(bandBottom + (kBand - pictureHeight) / 2.0);
            glBegin(GL_QUADS);
            glTexCoord2d(0.0, 1.0);
            glVertex2d(x0, y0);
            glTexCoord2d(1.0, 1.0);
            glVertex2d(x0 + pictureWidth, y0);
            glTexCoord2d(1.0, 0.0);
            glVertex2d(x0 + pictureWidth, y0 + pictureHeight);
            glTexCoord2d(0.0, 0.0);
            glVertex2d(x0, y0 + pictureHeight);
            glEnd();
        };
        caption(bottom);
        caption(top - kBand);
        glDisable(GL_TEXTURE_2D);
    }
    glDisable(GL_BLEND);
}

void DrawFrameGuides(ViewRenderState& state) {
    const bool any = state.showActionSafe || state.showTitleSafe || state.showLowerThird || state.showUpperThird ||
                     state.show12FieldGrid || state.show4x3Inside16x9;
    // Leaves before the frame is set up when there is nothing to draw.
    if (!any) return;
    PixelFrame frame(state);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const double g = FrameAspect(state);
    // c and d are the width and height of the picture, f and e its left and lower edge. In a
    // viewport of 1000 by 500 with a frame aspect of 1.5 they are 750, 500, 125 and 0, so the
    // guides follow the picture and not the viewport.
    double c = frame.width, d = frame.height, f = 0.0, e = 0.0;
    if (ViewportAspect(state) >= g) {
        c = frame.height * g;
        f = state.frameMarginX;
    } else {
        d = frame.width / g;
        e = state.frameMarginY;
    }
    glColor4f(0.5f, 0.5f, 0.5f, 0.3f);
    if (state.showActionSafe) Rectangle(f + c * 0.05, e + d * 0.05, f + c * 0.95, e + d * 0.95);
    if (state.showTitleSafe) Rectangle(f + c * 0.1, e + d * 0.1, f + c * 0.9, e + d * 0.9);
    if (state.showLowerThird) Line(f, e + d / 3.0, f + c, e + d / 3.0);
    if (state.showUpperThird) Line(f, e + d * 2.0 / 3.0, f + c, e + d * 2.0 / 3.0);
    if (state.show12FieldGrid) {
        // Eleven lines in each direction divide the picture into twelve equal fields. The lines at
        // 3, 6 and 9 are stronger than the rest, to mark the quarters and the middle.
        for (int i = 1; i <= 11; ++i) {
            if (i == 3 || i == 9)
                glColor4f(0.6f, 0.6f, 0.6f, 0.3f);
            else if (i == 6)
                glColor4f(0.5f, 0.5f, 0.5f, 0.3f);
            else
                glColor4f(0.7f, 0.7f, 0.7f, 0.1f);
            Line(f, e + d * i / 12.0, f + c, e + d * i / 12.0);
            Line(f + c * i / 12.0, e, f + c * i / 12.0, e + d);
        }
    }
    if (state.show4x3Inside16x9) {
        glColor4f(0.5f, 0.5f, 0.5f, 0.3f);
        // A 4:3 picture takes three quarters of the width of a 16:9 one, which leaves an eighth on
        // each side. At 1600 by 900 the inset is 200 and the inner picture 1200 wide.
        const double inset = c / 8.0;
        Line(f + inset, e, f + inset, e + d);
        Line(f + c - inset, e, f + c - inset, e + d);
        // A tenth of the inner width, so the rectangle keeps a tenth clear on all sides. In the
        // 1600 by 900 example it runs from 320 to 1280 and from 90 to 810.
        const double inner = (c - 2.0 * inset) / 10.0;
        Rectangle(f + inset + inner, e + d / 10.0, f + c - inset - inner, e + d - d / 10.0);
    }
    // A small cross at the centre. The twelve-field grid does not ask for it, as its sixth lines
    // already meet there.
    if (state.show4x3Inside16x9 || state.showActionSafe || state.showTitleSafe || state.showLowerThird ||
        state.showUpperThird) {
        glColor4f(0.7f, 0.7f, 0.7f, 0.1f);
        const double cx = frame.width / 2.0, cy = frame.height / 2.0;
        Line(cx - c / 12.0, cy, cx + c / 12.0, cy);
        Line(cx, cy - d / 12.0, cx, cy + d / 12.0);
    }
    glDisable(GL_BLEND);
}

void DrawDropBoxAndMarquee(ViewRenderState& state) {
    // A negative position means that there is no drop box; the marquee test below treats its left
    // and top the same way and also leaves out a marquee of no size.
    const bool drop = state.dropBoxX >= 0 && state.dropBoxY >= 0;
    const bool marquee = state.marqueeLeft >= 0 && state.marqueeTop >= 0 &&
                         (state.marqueeLeft != state.marqueeRight || state.marqueeTop != state.marqueeBottom);
    if (!drop && !marquee) return;
    PixelFrame frame(state);
    glDisable(GL_BLEND);
    // Window rows grow downward, the frame's rows upward.
    auto row = [&](double y) { return frame.height - y; };
    if (drop) {
        glColor4f(0.75f, 0.75f, 0.75f, 0.25f);
        // The stored value is halved again, so the box is `dropBoxHalfWidth` wide in all: 40
        // reaches 20 to either side of the position. Negative sizes count as 0.
        const double hw = std::max(state.dropBoxHalfWidth, 0) / 2.0, hh = std::max(state.dropBoxHalfHeight, 0) / 2.0;
        Rectangle(state.dropBoxX - hw, row(state.dropBoxY - hh), state.dropBoxX + hw, row(state.dropBoxY + hh));
    }
    if (marquee) {
        glColor4f(0.9f, 0.2f, 0.2f, 0.8f);
        Rectangle(state.marqueeLeft, row(state.marqueeTop), state.marqueeRight, row(state.marqueeBottom));
    }
}

// Marks the parts of the viewport that lie outside the output frame: a line along each inner edge,
// then a tinted or solid area over the margin.
void DrawLetterboxMasks(ViewRenderState& state) {
    if (state.frameMarginX == 0 && state.frameMarginY == 0) return;
    PixelFrame frame(state);
    const StateColor& bg = state.backgroundColor;
    // A weighted brightness whose weights add up to 1, so a grey background gives its own level:
    // 0.1 counts as dark, 0.2 does not. Dark backgrounds get light lines and tint, as black would
    // not show on them.
    const bool dark = 0.37333333f * bg.red + 0.32f * bg.green + 0.30666667f * bg.blue < 0.13f;
    const double w = frame.width, h = frame.height;
    const double mx = state.frameMarginX, my = state.frameMarginY;
    // Picks the pair of margins by the same comparison as the margins themselves; the other pair
    // has no width.
    const bool sideMasks = ViewportAspect(state) >= FrameAspect(state);
    if (dark)
        glColor4f(0.39f, 0.39f, 0.39f, 1.0f);
    else
        glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    if (sideMasks) {
        // The line runs one pixel past both ends of the view, so it reaches the edges without a
        // gap.
        Line(mx + 0.5, -1.0, mx + 0.5, h + 1.0);
        Line(w - mx - 0.5, -1.0, w - mx - 0.5, h + 1.0);
    } else {
        Line(0.0, my + 0.5, w, my + 0.5);
        Line(0.0, h - my - 0.5, w, h - my - 0.5);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Opaque black hides what lies outside the frame completely; the other two let it show through
    // at 30 percent.
    if (state.hideCheckers)
        glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    else if (dark)
        glColor4f(0.78f, 0.78f, 0.78f, 0.3f);
    else
        glColor4f(0.0f, 0.0f, 0.0f, 0.3f);
    if (sideMasks) {
        glRectd(0.0, 0.0, mx, h);
        glRectd(w - mx, 0.0, w, h);
    } else {
        glRectd(0.0, 0.0, w, my);
        glRectd(0.0, h - my, w, h);
    }
    glDisable(GL_BLEND);
}

// Draws the pixel aids from the bottom up: the masks come after the border and guides and cover
// them where they overlap, and the text comes last so that nothing here is painted over it.
void DrawPixelOverlays(SceneX& scene, ViewRenderState& state) {
    if (state.shadowDepthPass) return;
    DrawViewBorder(state);
    // The lock bands are also drawn for a view render, even with the frame guides off.
    if (state.showFrameGuides || state.viewRender) DrawCameraLockBands(state);
    if (state.showFrameGuides) DrawFrameGuides(state);
    DrawDropBoxAndMarquee(state);
    // `hideCheckers` asks for the masks on its own, because they then have to cover the margins in
    // solid black.
    if (state.showFrameGuides || state.hideCheckers) DrawLetterboxMasks(state);
    if (state.showSelectionName || state.showViewTitle || state.showPlaybackNotice || state.showWind ||
        state.hudMessage.Length() > 0 || state.hudExtraText.Length() > 0)
        DrawViewText(scene, state);
}

// The colour of one polygon of a shape outline in the vector editor.
static StateColor PolygonOutlineColour(const InputProfile2* outlineSet, int32_t part, const ViewRenderState& state,
                                       double opacity, bool selected, bool firstSelected, bool parentSelected) {
    const StateColor* overlay = state.overlayColors;  // overlay colour n is overlay[n - 1]
    // The opacity reaches the resting colours alone; the colours of selected outlines below keep
    // their own alpha.
    auto faded = [opacity](StateColor c) {
        c.alpha = float(c.alpha * opacity);
        return c;
    };
    if (!selected) return faded(overlay[6]);
    bool parametric = false;
    // Parts are numbered from 1, the outline set's entries from 0. The call also sets
    // `parametric`; without an outline set it stays false and the outline counts as not selected.
    const bool outlineSelected = outlineSet != nullptr && outlineSet->OutlineState(part - 1, parametric);
    if (!outlineSelected) return faded(parametric ? overlay[9] : overlay[6]);
    if (parametric) {
        StateColor c = firstSelected ? overlay[10] : overlay[11];
        // The first selected shape and the others differ in hue but share one alpha, so both show
        // equally strongly. The same holds for the plain outlines below.
        c.alpha = overlay[10].alpha;
        return c;
    }
    // Applies to a selected outline that is not parametric; a parametric one has already returned
    // its own colour.
    if (parentSelected) return state.colorA;
    StateColor c = firstSelected ? overlay[7] : overlay[8];
    c.alpha = overlay[7].alpha;
    return c;
}

// Draws the polygons of a shape as open line strips at z 0, without depth, so their order alone
// decides which is on top. A null shape draws nothing and changes no state.
void DrawPolygonOutlines(const InputProfile2* outlineSet, const Geo2Interface* shape, const ViewRenderState& state,
                         double opacity, bool selected, bool firstSelected, bool parentSelected) {
    if (shape == nullptr) return;
    // Read before the switches below, as they decide what is turned on again at the end.
    const bool blending = glIsEnabled(GL_BLEND) != 0;
    const bool lighting = glIsEnabled(GL_LIGHTING) != 0;
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_TEXTURE_2D);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Declared outside the loop so that the arrays can be reused from one polygon to the next.
    IntArray vertices, texCoords, normals;
    const int32_t vertexCount = shape->VertexCount();
    for (int32_t i = 0; i < shape->PolygonCount(); ++i) {
        int32_t kind = -1, part = -1;
        shape->GetPolygon(i, kind, part, vertices, texCoords, normals);
        // Very long chains are not drawn (as their flattening hands them back empty).
        if (vertices.Count() < 2 || vertices.Count() > 4096) continue;
        Color(PolygonOutlineColour(outlineSet, part, state, opacity, selected, firstSelected, parentSelected));
        glBegin(GL_LINE_STRIP);
        for (int32_t k = 0; k < vertices.Count(); ++k) {
            const int32_t v = vertices[k];
            // An index outside the shape is passed over, and the strip then joins the vertices on
            // either side of it.
            if (v < 0 || v >= vertexCount) continue;
            const Point2& p = shape->Vertex(v);
            glVertex3d(p.x, p.y, 0.0);
        }
        glEnd();
    }
    // Depth writes and the depth test are turned on whatever they were before, so a caller that
    // wants them off has to set that again.
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    // The alpha test follows the blending state found at the start and is not queried on its own;
    // without blending it stays off.
    if (blending) {
        glEnable(GL_BLEND);
        glEnable(GL_ALPHA_TEST);
    } else {
        glDisable(GL_BLEND);
    }
    if (lighting) glEnable(GL_LIGHTING);
}
