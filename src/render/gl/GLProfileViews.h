#pragma once

#include "foundation/Point2.h"
#include "render/ViewRenderState.h"

#include "platform/gl/WGL.h"

#include <cstdint>
#include <vector>

class Camera;
class CompositeCurve2;
class ObjectX;
class ObjectXStyle;
class SceneX;

/// What the profile viewer shows of the profile point editor's state: the edited style,
/// the display flags, the pointer's hover and the face levels the drawing stores back.
struct ProfileViewMarks {
    // Display flags.
    static constexpr int32_t kShowPoints = 1;
    static constexpr int32_t kShowMarkers = 2;
    static constexpr int32_t kOnCurve = 4;
    static constexpr int32_t kMaterialDrag = 8;

    ObjectXStyle* style = nullptr;
    int32_t flags = kShowPoints | kShowMarkers;
    int32_t side = 2;  ///< 0 perimeter, 1 hole, 2 none
    Point2 hoverPoint;
    Point2 hoverNormal;
    double hoverFraction = -1.0;
    int32_t hoverOutline = -1;
    int32_t currentMaterial = 0;
    /// Written by the drawing: the depths of the front and back faces.
    double frontFaceY = 0.0;
    double backFaceY = 100.0;
};

/// The x of a perimeter-profile point in the viewer's plane: mirrored about x = -16.5.
inline double MirroredProfileX(double x) { return -(x + 33.0); }

/// Samples along an outline (made to run upward), the length fraction of sample k being
/// k / (kProfileSamples - 1); the viewer draws and the point editor hit-tests them.
constexpr int32_t kProfileSamples = 241;

/// The outline sampled at those fractions (profile coordinates), with the normals there,
/// and the fractions at which its curves begin.
struct SampledOutline {
    std::vector<Point2> points;
    std::vector<Point2> normals;
    std::vector<double> anchorFractions;
};
SampledOutline SampleProfileOutline(const CompositeCurve2& outline);

struct MaterialInterval;
/// Where an interval's material marker stands (profile coordinates): 9.5 pixels of u
/// units out from the middle of the interval on the outline made to run upward.
Point2 IntervalMarkerAnchor(const CompositeCurve2& upward, const MaterialInterval& interval, double u);

/// The whole picture of the profile viewer through its orthographic camera: the frame
/// (dashed axis lines, face limit lines), the perimeter profile mirrored to the left, the
/// hole profile (dashed while it follows the perimeter's splits), anchors, split arrows,
/// the material marker of every interval and of both faces, and the pointer's hover mark.
/// Stores the face levels into the marks. 0.
int DrawProfileViewerScene(SceneX& scene, ViewRenderState& state, Camera& camera, ObjectX* extrusion,
                           ProfileViewMarks& marks);

/// The bevel editor's grid, frame lines and side labels over a scene view in profile edit
/// mode (with its editor grid on): a grid that leaves the band between the two profiles
/// clear, the face lines, and FRONT, BACK, OUTSIDE and HOLES. Without the hole profile
/// shown, the ordinary orthographic grid and no labels.
void DrawBevelEditorGrid(SceneX& scene, ViewRenderState& state);
/// The scale of the bevel editor's labels: 1, or less once the 40-unit profile band is
/// narrower than 75 pixels, in proportion.
double BevelGridLabelScale(double unitsPerPixel);
/// One side label of the bevel editor: its text, where its first glyph's bottom left corner
/// lies, whether its glyphs stack downward, and its scale.
struct BevelGridLabel {
    const char* text;
    Point3 point;
    bool vertical;
    double scale;
};
/// FRONT, BACK, OUTSIDE and HOLES as the bevel editor grid places them for the state's
/// layout and zoom.
std::vector<BevelGridLabel> BevelGridLabels(const ViewRenderState& state);
/// The scale of the profile viewer's labels: for a lathe 1, or 1/u once a unit is wider
/// than a pixel (and the depth extent is positive); otherwise 1, or less once the 33 units
/// between the two profiles' axes are narrower than 75 pixels, in proportion.
double ProfileViewerLabelScale(double unitsPerPixel, bool lathe, double depthExtent);
/// The profile viewer's labels at the state's units per pixel: FRONT and BACK at the face
/// depths (centred on the axis of a lathe), HOLES and OUTSIDE down the two profiles' sides.
std::vector<BevelGridLabel> ProfileViewerLabels(const ViewRenderState& state, bool lathe, double front, double back);

/// Makes the window's context current, draws the viewer's picture at width × height and
/// swaps it into the window. 0 drawn; -1 without a usable context.
int RenderProfileViewerToWindow(HDC dc, HGLRC context, SceneX& scene, ViewRenderState& state, Camera& camera,
                                ObjectX* extrusion, ProfileViewMarks& marks, int32_t width, int32_t height);
