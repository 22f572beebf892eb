#pragma once

#include "foundation/Point3.h"

#include <cstdint>
#include <vector>

class AnimTrack;
class Geo2Interface;
class InputProfile2;
class Camera;
class Matrix4;
class Object;
class SceneX;
class ViewRenderState;

// The overlays the scene pass draws around the objects of an interactive view: the floor
// grid, the selection boxes, the light glyphs, and the frame overlays drawn in pixels (view
// border, safe-area and composition guides, drop box and marquee, letterbox masks). Each
// tests its own switches of the render state; all run with the view's context current and
// restore the matrices and enable bits they change.

/// The letterbox margins of the frame inside the viewport, stored into the state's
/// `frameMarginX` and `frameMarginY`.
void ComputeLetterboxMargins(ViewRenderState& state);
/// The aids drawn under the objects, after the background: the editors' grid, the motion
/// paths and the floor grid; the camera's matrices are loaded.
void DrawSceneUnderlays(SceneX& scene, ViewRenderState& state);
/// The overlays drawn in the camera's space over the objects (selection boxes of the drawn
/// objects, light glyphs, the vector editor's box and path); the camera's matrices are loaded.
void DrawSceneOverlays(SceneX& scene, ViewRenderState& state, const std::vector<Object*>& drawn);
/// Three lines through the point along the axes, reaching 10 units (large) or 2 from it,
/// under the matrix when given, in `colorA` when highlighted, else `colorD`; depth off.
void DrawAxisCross(const ViewRenderState& state, const Matrix4* matrix, const Point3& point, bool large, bool thick,
                   bool highlighted);
/// The markers of selected drawn objects, with the edit aids on: a large axis cross at the
/// origin of each selected null that carries something or sits below the top level (in
/// `colorA` when its parent is selected too), and with pivot markers a small one at every
/// selected object's origin; text members and top-level objects only when every object is
/// marked.
void DrawObjectMarkers(SceneX& scene, ViewRenderState& state, const std::vector<Object*>& drawn);
/// With `showDefaultCamera`, the glyph of the main camera "dflt_cam" (a body, a lens and two
/// film reels under its world matrix) in the highlight colour, unless the view looks
/// through it.
void DrawDefaultCamera(SceneX& scene, ViewRenderState& state);
/// A faint wavy arrow 100 units long through the scene origin, pointing along the direction.
void DrawWindArrow(const ViewRenderState& state, const Point3& direction);
/// The overlays drawn in the viewport's pixels (border, guides, drop box and marquee,
/// letterbox masks).
void DrawPixelOverlays(SceneX& scene, ViewRenderState& state);

/// The picture behind the objects: the state's background media, or the alpha checkerboard;
/// drawn after the camera's matrices are loaded and before any object.
void DrawSceneBackground(SceneX& scene, ViewRenderState& state);
/// The recorded motion paths of the animation's segments: points, lines or both by the
/// state's path style (4: none).
void DrawMotionPaths(SceneX& scene, ViewRenderState& state);
/// Whether a track's segments show motion paths: it is not hidden, and while some track of
/// the scene is soloed without a ghost, it is one of the soloed tracks.
bool TrackShowsMotionPaths(const SceneX& scene, const AnimTrack& track);
void DrawFloorGrid(SceneX& scene, ViewRenderState& state);
/// The 2D editors' grid over the orthographic camera's visible rectangle.
void DrawOrthoGrid(ViewRenderState& state);
/// With `showPointCloud`, the cloud's points joined in pairs by 2-pixel lines, yellow or
/// each in its own colour when every point has one; depth off.
void DrawPointCloud(ViewRenderState& state);
/// The path being drawn: a square on its first point and a line through its points.
void DrawPolyline(ViewRenderState& state);
/// The vector editor's transform box with its handles.
void DrawVectorFrame(ViewRenderState& state);
/// The box of every drawn object that is selected (`primarySelectedColor` for the scene's
/// first selected member, else `selectedColor`) or lies under a selected node
/// (`childOfSelectedColor`): a text around what its letters draw, any other object around
/// its local bounds under its world matrix, a null's box moved by its pivot.
void DrawSelectionBoxes(SceneX& scene, ViewRenderState& state, const std::vector<Object*>& drawn);
void DrawLightGlyphs(SceneX& scene, ViewRenderState& state);
void DrawViewBorder(ViewRenderState& state);
/// While the view's camera is locked: translucent red bands along the viewport's four
/// edges (inside the letterbox margins) with the camera-lock badge in the top and bottom
/// ones.
void DrawCameraLockBands(ViewRenderState& state);
void DrawFrameGuides(ViewRenderState& state);
void DrawDropBoxAndMarquee(ViewRenderState& state);
void DrawLetterboxMasks(ViewRenderState& state);

/// The flattened outline of an extrusion's shape in the vector editor, at z = 0 of the
/// object: each polygon as an open chain through its vertices, coloured by whether the
/// object, the outline the polygon came from (its part less 1) and the object's parent are
/// selected, and whether the outline is a parametric shape; unselected outlines fade with
/// the opacity (in their alpha). Blending, depth test and writes off while drawing; depth
/// back on afterwards, blending (with the alpha test) and lighting as they were.
void DrawPolygonOutlines(const InputProfile2* outlineSet, const Geo2Interface* shape, const ViewRenderState& state,
                         double opacity, bool selected, bool firstSelected, bool parentSelected);
/// The particles of an object's spring system as 5-pixel points (blue where a particle is
/// locked while the system is not rebuilding, else `colorD`) and its springs as lines in
/// `primarySelectedColor`; nothing for an object without one.
void DrawSpringSystemMarks(const ViewRenderState& state, const Object& object);
